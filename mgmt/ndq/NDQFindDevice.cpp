/*
 * Runs one device discovery in three stages. init_request builds a fresh request object for the
 * destination and empties the found list; find_devices sends the query, walks the answers and
 * stores those that pass both the model table and the filters; get_device_next reads the list
 * through m_cursor. m_hasFoundList links the stages: it turns true only when init_request
 * succeeds, and without it the other two refuse to work. The community is read in init_request and
 * the filters in find_devices, so each must be set before that call.
 */
#include "mgmt/ndq/NDQFindDevice.h"

#include <cstring>

#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/ndq/PmcFindDeviceSnmp.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/ndq/NDQLog.h"
#include "mgmt/snmp/PmcWalkRow.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {


constexpr char kSysObjectIDColumn[] = "1.3.6.1.2.1.1.2";

}  // namespace

CNDQFindDevice::CNDQFindDevice() : m_filters{}, m_community{} {}

CNDQFindDevice::~CNDQFindDevice() {
  if (m_pFindDeviceSnmp != nullptr) m_pFindDeviceSnmp->release();
}

void CNDQFindDevice::set_community(const char* community) {
  if (community != nullptr) ndq_copy_text(m_community, community);
}

// Slots fill from the front and are emptied only all together, so an empty slot 0 means there are
// no filters at all; passes_filters relies on this.
void CNDQFindDevice::add_filter(const char* filter) {
  if (filter == nullptr) return;
  for (auto& slot : m_filters) {
    if (slot[0] == '\0') {
      ndq_copy_text(slot, filter);
      return;
    }
  }
}

void CNDQFindDevice::clear_filters() { std::memset(m_filters, 0, sizeof(m_filters)); }

void CNDQFindDevice::reset_position() {
  if (m_hasFoundList) m_cursor = 0;
}

bool CNDQFindDevice::get_device_next(char* address, char* modelName, uint8_t* flag, char* sysObjectID) {
  if (address == nullptr || modelName == nullptr || flag == nullptr || sysObjectID == nullptr) return false;
  // An exhausted list and a missing one both give false, and the output buffers stay untouched.
  if (!m_hasFoundList || m_cursor < 0 || static_cast<size_t>(m_cursor) >= m_found.size()) return false;
  const Entry& entry = m_found[static_cast<size_t>(m_cursor)];
  ndq_copy_text(address, 64, entry.address);
  ndq_copy_text(modelName, 64, entry.modelName);
  ndq_copy_text(sysObjectID, 64, entry.sysObjectID);
  *flag = 0;
  ++m_cursor;
  return true;
}

int CNDQFindDevice::init_request(IPmcNetworkAddress::EProtocol protocol, const char* destination,
                                 const INDQPluginUSM* usm, uint32_t timeout, uint32_t retries,
                                 uint32_t maxMessageSize) {
  // The old request and its results go before the arguments are checked, so a failed call leaves
  // no stale list to read.
  if (m_pFindDeviceSnmp != nullptr) m_pFindDeviceSnmp->release();
  m_pFindDeviceSnmp = nullptr;
  m_found.clear();
  m_hasFoundList = false;
  m_cursor = 0;
  if (destination == nullptr || usm == nullptr) return -2;

  int err = 0;
  m_pFindDeviceSnmp = pmc_create_find_device_snmp(&err);
  if (m_pFindDeviceSnmp == nullptr) {
    ndq_log_failure("pmc_create_find_device_snmp()");
    return err != 0 ? err : -3;
  }
  // The destination text must itself belong to the named protocol: an IPv4 text passed with
  // PROTOCOL_IPV6 ends in -2.
  IPmcNetworkAddress::EProtocol textProtocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  err = m_pFindDeviceSnmp->get_address_protocol(destination, &textProtocol);
  if (err != 0) return err;
  if (textProtocol != protocol) return -2;

  // The record given to init() below holds pointers into this local, so it has to live until that
  // call returns.
  NDQBoundUsm values;
  values.copy_from(usm);
  // IPX ignores the holder's port. For IP, a holder port of 1161 is used as it is, and 0 falls
  // back to 161, the standard SNMP port.
  const uint16_t port = protocol == IPmcNetworkAddress::PROTOCOL_IPX ? 36879
                        : usm->get_agent_port() != 0                   ? usm->get_agent_port()
                                                                       : 161;
  if (m_community[0] != '\0') m_pFindDeviceSnmp->set_community(m_community);
  err = m_pFindDeviceSnmp->init(destination, protocol, port, values.securityModel, values.values(), timeout, retries,
                                maxMessageSize);
  if (err != 0) {
    ndq_log_failure("m_pFindDeviceSnmp->init()");
    return err;
  }
  m_hasFoundList = true;
  return 0;
}

bool CNDQFindDevice::passes_filters(const char* sysObjectID) const {
  if (m_filters[0][0] == '\0') return true;
  for (const auto& filter : m_filters) {
    // One matching filter is enough, and a match is a text prefix: "1.3.6.1.4.1" accepts
    // "1.3.6.1.4.1.9.1".
    if (filter[0] != '\0' && std::strncmp(sysObjectID, filter, strnlen(filter, sizeof(filter))) == 0) return true;
  }
  return false;
}

// Entries add up until the next init_request, so the count is the size of the whole list. No
// matching answer is still a success, with a count of 0.
int CNDQFindDevice::find_devices(const NDQSupportedModel* modelTable, int32_t* count) {
  if (count == nullptr) return -2;
  *count = 0;
  m_modelTable = modelTable;
  if (m_pFindDeviceSnmp == nullptr || !m_hasFoundList) return -8;
  int err = m_pFindDeviceSnmp->add_oid_string(kSysObjectIDColumn);
  if (err != 0) {
    ndq_log_failure("m_pFindDeviceSnmp->add_oid_string()");
    return err;
  }
  IPmsSnmpPacketList* packets = nullptr;
  err = m_pFindDeviceSnmp->send_broad_cast(&packets);
  if (err != 0) {
    ndq_log_failure("m_pFindDeviceSnmp->send_broad_cast()");
    return err;
  }
  CPmsListPosition* position = packets->create_position(&err);
  if (position == nullptr) {
    packets->release();
    return err != 0 ? err : -3;
  }
  // The step to the next packet sits in the loop header, so a `continue` on an unusable answer
  // still advances.
  for (IPmsSnmpPacket* packet = packets->get(position); packet != nullptr;
       packets->next(position), packet = packets->get(position)) {
    IPmsSnmpTarget* target = packet->get_target();
    IPmcNetworkAddress* source = target != nullptr ? target->get_address() : nullptr;
    IPmsPdu* pdu = packet->get_pdu();
    IPmsVarBindList* bindings = pdu != nullptr ? pdu->get_varbind_list() : nullptr;
    // Only the first binding of an answer is examined; a missing target, PDU or binding turns into
    // a null here and the answer is skipped.
    IPmsVarBind* first = bindings != nullptr && bindings->count() != 0 ? bindings->get(0) : nullptr;
    if (source == nullptr || first == nullptr || !pmc_has_value(first->get_value())) continue;
    Entry entry = {};
    char sysObjectID[256];
    pmc_value_text(first->get_value(), sysObjectID);
    const NDQSupportedModel* model = ndq_find_supported_model(m_modelTable, sysObjectID);
    if (model == nullptr || !passes_filters(sysObjectID)) continue;
    ndq_copy_text(entry.sysObjectID, sysObjectID);
    ndq_copy_text(entry.modelName, model->modelName);
    ndq_copy_text(entry.address, source->get_text());
    // Answers A, B, C end up as C, B, A, the order in which get_device_next returns them.
    m_found.insert(m_found.begin(), entry);
  }
  // The position was created from the list, so it is given back while the list still exists.
  packets->release_position(position);
  packets->release();
  *count = static_cast<int32_t>(m_found.size());
  return 0;
}
