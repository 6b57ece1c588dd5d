#include "mgmt/ndq/PmcGetData.h"

#include <algorithm>

#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/ndq/PmcAnswerCache.h"
#include "mgmt/ndq/PmcRequestCore.h"
#include "mgmt/snmp/PmcWalkRow.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSessionDispatcher.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

constexpr int32_t kNoSuchName = 2;
// A walk the device answered with an error status.
constexpr int kDeviceError = -200;

class CPmcGetData : public IPmcGetData, public CPmcHeapObject {
 public:
  void release() override { delete this; }
  int set_community(const char* community) override { return m_core.set_community(community); }
  int init(const char* address, IPmcNetworkAddress::EProtocol protocol, uint16_t port, int32_t securityModel,
           const PmcUsmValues& usm, uint32_t timeout, uint32_t retries, uint32_t maxMessageSize) override {
    return m_core.init(address, protocol, port, securityModel, usm, timeout, retries, maxMessageSize);
  }
  int add_oid_string(const char* oid, bool instance) override { return m_core.add_binding(oid, instance); }
  int add_oid_integer(const char* oid, const char* index, int32_t value) override {
    return m_core.add_integer_binding(oid, index, value);
  }
  int set_data() override { return exchange(PMS_PDU_SET); }
  int get_data(IPmsPduList* list, const char* guide) override;
  int get_string(char* out, size_t width) override;
  int get_integers(int32_t* out, size_t count) override;
  int get_integer(int32_t* out) override { return get_integers(out, 1); }
  int get_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) override {
    return pmc_address_protocol(text, protocol);
  }
  IPmsSnmpTarget* get_target() const override { return m_core.target(); }
  IPmsPdu* get_pdu() const override { return m_core.pdu(); }

 private:
  ~CPmcGetData() override = default;

  // One GET or SET; a device error status of any kind fails it.
  int exchange(int32_t type);
  // One GET or GETNEXT of the PDU's bindings. Within a snapshot the kept
  // answers serve it without a packet when they answer every binding, and
  // a GETNEXT asks for the `companions` besides, kept for later reads; the
  // PDU ends as the device's answer to its own bindings either way.
  int ask(IPmsRequestSession* session, int32_t type, const std::vector<PmcSubids>& companions);
  // Replaces the PDU's bindings by column.index for every column.
  int name_next_row(const std::vector<PmcSubids>& columns, const PmcSubids& index);

  CPmcRequestCore m_core;
};

struct DispatcherHolder {
  IPmsRequestSession* session = nullptr;
  ~DispatcherHolder() {
    if (session != nullptr) session->release();
  }
};

// The PDU's bindings replaced by these names without values.
int set_request_names(IPmsPdu* pdu, const std::vector<PmcSubids>& names) {
  IPmsVarBindList* old = pdu->take_varbind_list();
  if (old != nullptr) old->release();
  for (const PmcSubids& name : names) {
    int err = 0;
    IPmsObjectId* oid = pms_create_oid(&err);
    if (oid == nullptr) return -3;
    err = oid->set_subids(name.data(), name.size());
    if (err == 0) err = pdu->add_varbind(oid, nullptr);
    if (err != 0) {
      oid->release();
      return err;
    }
  }
  return 0;
}

std::vector<PmcSubids> binding_names(const IPmsPdu* pdu) {
  std::vector<PmcSubids> names;
  IPmsVarBindList* list = pdu->get_varbind_list();
  for (size_t i = 0; list != nullptr && i < list->count(); ++i) names.push_back(pmc_oid_subids(list->get(i)->get_name()));
  return names;
}

int CPmcGetData::exchange(int32_t type) {
  IPmsPdu* pdu = m_core.pdu();
  IPmsSnmpTarget* target = m_core.target();
  if (pdu == nullptr || target == nullptr) return -8;
  DispatcherHolder dispatcher;
  int err = 0;
  dispatcher.session = pmc_create_session_dispatcher(&err);
  if (dispatcher.session == nullptr) return err != 0 ? err : -3;
  if (type == PMS_PDU_SET) {
    // What the device answered before may change with the SET.
    if (CPmcAnswerCache* cache = pmc_current_answer_cache()) cache->clear();
    pdu->set_type(type);
    err = dispatcher.session->send_sync(pdu, target);
  } else {
    err = ask(dispatcher.session, type, {});
  }
  if (err != 0) return err;
  return pdu->get_error_status() == 0 ? 0 : -7;
}

int CPmcGetData::ask(IPmsRequestSession* session, int32_t type, const std::vector<PmcSubids>& companions) {
  IPmsPdu* pdu = m_core.pdu();
  IPmsSnmpTarget* target = m_core.target();
  pdu->set_type(type);
  CPmcAnswerCache* cache = pmc_current_answer_cache();
  if (cache == nullptr || !cache->enabled()) return session->send_sync(pdu, target);
  const std::string agent = pmc_answer_cache_agent_key(target);
  const std::vector<PmcSubids> names = binding_names(pdu);
  if (names.empty()) return session->send_sync(pdu, target);

  std::vector<const IPmsVarBind*> kept;
  for (const PmcSubids& name : names) {
    const IPmsVarBind* answer = cache->find(agent, type, name);
    if (answer == nullptr) break;
    kept.push_back(answer);
  }
  int err = 0;
  if (kept.size() == names.size()) {
    IPmsVarBindList* old = pdu->take_varbind_list();
    if (old != nullptr) old->release();
    for (const IPmsVarBind* answer : kept) {
      IPmsVarBind* copy = answer->clone(&err);
      if (copy == nullptr) return err != 0 ? err : -3;
      err = pdu->append_varbind(copy);
      if (err != 0) {
        copy->release();
        return err;
      }
    }
    pdu->set_type(PMS_PDU_RESPONSE);
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    return 0;
  }

  // Keeps the answer to `asked` when the device answered every binding.
  auto keep = [&](const std::vector<PmcSubids>& asked) {
    IPmsVarBindList* answer = pdu->get_varbind_list();
    if (pdu->get_error_status() != 0 || answer == nullptr || answer->count() != asked.size()) return false;
    for (size_t i = 0; i < asked.size(); ++i) cache->keep(agent, type, asked[i], answer->get(i));
    return true;
  };
  std::vector<PmcSubids> asked = names;
  for (const PmcSubids& companion : companions) {
    if (cache->find(agent, type, companion) == nullptr && std::find(asked.begin(), asked.end(), companion) == asked.end())
      asked.push_back(companion);
  }
  if (asked.size() > names.size()) {
    err = set_request_names(pdu, asked);
    if (err != 0) return err;
    err = session->send_sync(pdu, target);
    if (err == 0 && keep(asked)) {
      IPmsVarBindList* answer = pdu->get_varbind_list();
      for (size_t i = answer->count(); i > names.size(); --i) {
        IPmsVarBind* extra = nullptr;
        answer->remove(i - 1, &extra);
        if (extra != nullptr) extra->release();
      }
      return 0;
    }
    // The device would not answer the companions along: the request as it
    // was, and no companions for the rest of the snapshot.
    cache->drop_companions();
    err = set_request_names(pdu, names);
    if (err != 0) return err;
    pdu->set_type(type);
    pdu->set_error_status(0);
    pdu->set_error_index(0);
  }
  err = session->send_sync(pdu, target);
  if (err == 0) keep(names);
  return err;
}

int CPmcGetData::get_integers(int32_t* out, size_t count) {
  if (out == nullptr) return -2;
  int err = exchange(PMS_PDU_GET);
  if (err != 0) return err;
  IPmsPdu* pdu = m_core.pdu();
  for (size_t i = 0; i < count; ++i) {
    IPmsObjectId* name = nullptr;
    IPmsSnmpValue* value = nullptr;
    if (!pdu->take_front_varbind_parts(&name, &value)) return -7;
    const bool integer = pmc_has_value(value) && value->get_type() == PMS_TYPE_INTEGER;
    if (integer) out[i] = value->get_int32(&err);
    if (name != nullptr) name->release();
    if (value != nullptr) value->release();
    if (!integer) return -7;
  }
  return 0;
}

int CPmcGetData::get_string(char* out, size_t width) {
  if (out == nullptr || width == 0) return -2;
  const int err = exchange(PMS_PDU_GET);
  if (err != 0) return err;
  IPmsObjectId* name = nullptr;
  IPmsSnmpValue* value = nullptr;
  if (!m_core.pdu()->take_front_varbind_parts(&name, &value)) return -7;
  const bool present = pmc_has_value(value);
  if (present) pmc_value_text(value, out, width);
  if (name != nullptr) name->release();
  if (value != nullptr) value->release();
  return present ? 0 : -7;
}

int CPmcGetData::name_next_row(const std::vector<PmcSubids>& columns, const PmcSubids& index) {
  IPmsPdu* pdu = m_core.pdu();
  IPmsVarBindList* list = pdu->take_varbind_list();
  // A column whose table indexes the row further (column.index.more)
  // goes on from the name it answered, so that its next answer is the
  // next row's and not this one's again.
  std::vector<PmcSubids> answered(columns.size());
  for (size_t i = 0; list != nullptr && i < list->count() && i < columns.size(); ++i)
    answered[i] = pmc_oid_subids(list->get(i)->get_name());
  if (list != nullptr) list->release();
  for (size_t i = 0; i < columns.size(); ++i) {
    PmcSubids name = columns[i];
    name.insert(name.end(), index.begin(), index.end());
    const bool further = answered[i].size() > name.size() && std::equal(name.begin(), name.end(), answered[i].begin());
    if (!further) answered[i] = std::move(name);
  }
  return set_request_names(pdu, answered);
}

// The companions of the walk's columns (the other columns of their tables
// that other reads walk) for the row with this index.
std::vector<PmcSubids> companion_names(const std::vector<PmcSubids>& columns, const PmcSubids& index) {
  std::vector<PmcSubids> names;
  CPmcAnswerCache* cache = pmc_current_answer_cache();
  if (cache == nullptr) return names;
  for (const PmcSubids& column : columns) {
    const std::vector<PmcSubids>* companions = cache->companions(column);
    for (size_t i = 0; companions != nullptr && i < companions->size(); ++i) {
      const PmcSubids& companion = (*companions)[i];
      if (std::find(columns.begin(), columns.end(), companion) != columns.end()) continue;
      PmcSubids name = companion;
      name.insert(name.end(), index.begin(), index.end());
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
  }
  return names;
}

int CPmcGetData::get_data(IPmsPduList* list, const char* guideText) {
  IPmsPdu* pdu = m_core.pdu();
  IPmsSnmpTarget* target = m_core.target();
  if (list == nullptr || guideText == nullptr) return -2;
  if (pdu == nullptr || target == nullptr) return -8;
  PmcSubids guide;
  if (!pmc_parse_subids(guideText, &guide) || guide.empty()) return -2;

  // The columns are the names the caller added; every row is asked for by
  // column.index, so a cell the device leaves out cannot shift the walk.
  std::vector<PmcSubids> columns;
  IPmsVarBindList* bindings = pdu->get_varbind_list();
  for (size_t i = 0; bindings != nullptr && i < bindings->count(); ++i)
    columns.push_back(pmc_oid_subids(bindings->get(i)->get_name()));
  if (columns.empty()) return -2;

  DispatcherHolder dispatcher;
  int err = 0;
  dispatcher.session = pmc_create_session_dispatcher(&err);
  if (dispatcher.session == nullptr) return err != 0 ? err : -3;

  PmcSubids asked = columns[0];
  PmcSubids index;  // of the row asked for; none before the first
  for (size_t rows = 0; rows < kPmcMaxWalkRows; ++rows) {
    err = ask(dispatcher.session, PMS_PDU_GET_NEXT, companion_names(columns, index));
    if (err != 0) return err;
    // SNMPv1 reports the end of the view with noSuchName; any other error
    // status is the device failing the walk, not an empty table.
    const int32_t status = pdu->get_error_status();
    if (status == kNoSuchName && target->get_version() == PMS_SNMP_V1) return 0;
    if (status != 0) {
      pmc_log_printf("snmp", PMC_LOG_ERROR, "walk of %s: the device answered error status %d.", guideText,
                     static_cast<int>(status));
      return kDeviceError;
    }
    IPmsVarBindList* answer = pdu->get_varbind_list();
    IPmsVarBind* first = answer != nullptr && answer->count() != 0 ? answer->get(0) : nullptr;
    if (first == nullptr) return -7;
    if (pmc_is_exception(first->get_value())) return 0;
    const PmcSubids name = pmc_oid_subids(first->get_name());
    if (!pmc_is_below(guide, name)) return 0;
    // A device that does not move forward would keep the walk going for ever.
    if (pmc_compare_subids(name, asked) <= 0) return 0;

    IPmsPdu* row = pdu->clone(&err);
    if (row == nullptr) return err != 0 ? err : -3;
    err = list->push_back(row);
    if (err != 0) {
      row->release();
      return err;
    }
    index.assign(name.begin() + static_cast<ptrdiff_t>(guide.size()), name.end());
    err = name_next_row(columns, index);
    if (err != 0) return err;
    asked = name;
  }
  return 0;
}

}  // namespace

IPmcGetData* pmc_create_get_data(int* err) {
  CPmcGetData* request = pmc_new<CPmcGetData>();
  if (err != nullptr) *err = request != nullptr ? 0 : -3;
  return request;
}
