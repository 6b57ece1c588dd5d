/*
 * Turns the answers of a table walk into plain numbers, text and octets. CPmcWalkRow::init cuts
 * the row's index out of its first binding's name, and the lookups append that index to a column
 * to find a cell, so init must have succeeded before they are used. The row keeps just a pointer
 * to the PDU. The pmc_value functions then read the value found, and give a fallback or an empty
 * result when it is missing, NULL, an exception or of an unsuitable type.
 */
#include "mgmt/snmp/PmcWalkRow.h"

#include <algorithm>
#include <cstring>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

// One leading dot is allowed, and an empty text or a lone dot gives an empty list and true. A
// trailing dot fails, since a digit must follow each separator. After false, `out` may hold the
// sub-identifiers read before the bad spot.
bool pmc_parse_subids(const char* text, PmcSubids* out) {
  if (text == nullptr || out == nullptr) return false;
  out->clear();
  const char* p = text;
  if (*p == '.') ++p;
  if (*p == '\0') return true;
  for (;;) {
    if (*p < '0' || *p > '9') return false;
    uint64_t value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<uint64_t>(*p - '0');
      // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
      // 4294967295 passes and 4294967296 is refused.
      if (value > 0xFFFFFFFFu) return false;
      ++p;
    }
    out->push_back(static_cast<uint32_t>(value));
    if (*p == '\0') return true;
    if (*p != '.') return false;
    ++p;
  }
}

PmcSubids pmc_oid_subids(const IPmsObjectId* oid) {
  PmcSubids subids;
  if (oid == nullptr) return subids;
  size_t count = 0;
  int err = 0;
  const uint32_t* ids = oid->get_subids(&count, &err);
  if (ids != nullptr) subids.assign(ids, ids + count);
  return subids;
}

// When one name is the beginning of the other, the shorter comes first: 1.3 sorts before 1.3.0,
// and 1.3.9 before 1.3.10.
int pmc_compare_subids(const PmcSubids& a, const PmcSubids& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool pmc_is_below(const PmcSubids& prefix, const PmcSubids& name) {
  // Refuses equal names and also keeps std::equal from reading past the end of `name`.
  if (name.size() <= prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), name.begin());
}

bool pmc_is_exception(const IPmsSnmpValue* value) {
  if (value == nullptr) return false;
  const int type = value->get_type();
  return type == PMS_TYPE_NO_SUCH_OBJECT || type == PMS_TYPE_NO_SUCH_INSTANCE || type == PMS_TYPE_END_OF_MIB_VIEW;
}

bool pmc_has_value(const IPmsSnmpValue* value) {
  return value != nullptr && value->get_type() != PMS_TYPE_NULL && !pmc_is_exception(value);
}

int32_t pmc_value_int32(const IPmsSnmpValue* value, int32_t fallback) {
  if (!pmc_has_value(value) || value->get_type() != PMS_TYPE_INTEGER) return fallback;
  int err = 0;
  const int32_t reading = value->get_int32(&err);
  return err == 0 ? reading : fallback;
}

uint32_t pmc_value_uint32(const IPmsSnmpValue* value, uint32_t fallback) {
  if (!pmc_has_value(value)) return fallback;
  int err = 0;
  switch (value->get_type()) {
    case PMS_TYPE_INTEGER: {
      const int32_t reading = value->get_int32(&err);
      // A negative reading gives the fallback; a plain cast would turn -2 into 4294967294.
      return err == 0 && reading >= 0 ? static_cast<uint32_t>(reading) : fallback;
    }
    case PMS_TYPE_GAUGE32:
    case PMS_TYPE_COUNTER32:
    case PMS_TYPE_TIME_TICKS: {
      const uint32_t reading = value->get_uint32(&err);
      return err == 0 ? reading : fallback;
    }
    default:
      return fallback;
  }
}

void pmc_value_text(const IPmsSnmpValue* value, char* field, size_t width) {
  if (field == nullptr || width == 0) return;
  // Clearing the whole field first leaves it empty on every early return and zero-filled after the
  // text.
  std::memset(field, 0, width);
  if (!pmc_has_value(value)) return;
  int err = 0;
  CPmcByteString* text = value->to_string(&err);
  if (text == nullptr) return;
  // The text ends at its first zero octet, and never beyond the field.
  const char* data = text->c_str();
  // One byte is kept back for the closing zero, so a field of 8 takes at most 7 characters.
  size_t length = 0;
  while (length < text->length() && length + 1 < width && data[length] != '\0') ++length;
  std::memcpy(field, data, length);
  text->release();
}

std::vector<uint8_t> pmc_value_octets(const IPmsSnmpValue* value, size_t max) {
  std::vector<uint8_t> octets;
  if (!pmc_has_value(value)) return octets;
  const int type = value->get_type();
  if (type != PMS_TYPE_OCTET_STRING && type != PMS_TYPE_OPAQUE) return octets;
  size_t length = 0;
  int err = 0;
  const uint8_t* data = value->get_data(&length, &err);
  if (data == nullptr || err != 0) return octets;
  octets.assign(data, data + (length < max ? length : max));
  return octets;
}

// With guide 1.3.6.1.4.1.99 and a first name 1.3.6.1.4.1.99.5.0 the index becomes 5.0. After -7
// the index is empty, and a lookup would search for the bare column.
int CPmcWalkRow::init(const IPmsPdu* row, const PmcSubids& guide) {
  m_row = row;
  m_index.clear();
  IPmsVarBindList* list = row != nullptr ? row->get_varbind_list() : nullptr;
  if (list == nullptr || list->count() == 0) return -7;
  IPmsVarBind* first = list->get(0);
  const PmcSubids name = pmc_oid_subids(first != nullptr ? first->get_name() : nullptr);
  if (!pmc_is_below(guide, name)) return -7;
  m_index.assign(name.begin() + static_cast<ptrdiff_t>(guide.size()), name.end());
  return 0;
}

IPmsVarBind* CPmcWalkRow::binding(const PmcSubids& column) const {
  IPmsVarBindList* list = m_row != nullptr ? m_row->get_varbind_list() : nullptr;
  if (list == nullptr) return nullptr;
  PmcSubids wanted = column;
  wanted.insert(wanted.end(), m_index.begin(), m_index.end());
  for (size_t i = 0; i < list->count(); ++i) {
    IPmsVarBind* binding = list->get(i);
    if (binding == nullptr || binding->get_name() == nullptr) continue;
    size_t count = 0;
    int err = 0;
    const uint32_t* ids = binding->get_name()->get_subids(&count, &err);
    if (ids != nullptr && count == wanted.size() && std::equal(wanted.begin(), wanted.end(), ids)) return binding;
  }
  return nullptr;
}

IPmsVarBind* CPmcWalkRow::binding_below(const PmcSubids& column, PmcSubids* extra) const {
  IPmsVarBindList* list = m_row != nullptr ? m_row->get_varbind_list() : nullptr;
  if (list == nullptr) return nullptr;
  PmcSubids prefix = column;
  prefix.insert(prefix.end(), m_index.begin(), m_index.end());
  for (size_t i = 0; i < list->count(); ++i) {
    IPmsVarBind* binding = list->get(i);
    if (binding == nullptr || binding->get_name() == nullptr) continue;
    const PmcSubids name = pmc_oid_subids(binding->get_name());
    // A name equal to the prefix is accepted too, and then leaves `extra` empty. The first match
    // in PDU order wins; without one, `extra` is not touched.
    if (name.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), name.begin())) continue;
    if (extra != nullptr) extra->assign(name.begin() + static_cast<ptrdiff_t>(prefix.size()), name.end());
    return binding;
  }
  return nullptr;
}

IPmsSnmpValue* CPmcWalkRow::value_below(const PmcSubids& column) const {
  IPmsVarBind* found = binding_below(column);
  IPmsSnmpValue* value = found != nullptr ? found->get_value() : nullptr;
  return pmc_has_value(value) ? value : nullptr;
}

IPmsSnmpValue* CPmcWalkRow::value(const PmcSubids& column) const {
  IPmsVarBind* found = binding(column);
  IPmsSnmpValue* value = found != nullptr ? found->get_value() : nullptr;
  return pmc_has_value(value) ? value : nullptr;
}

CPmcColumns::CPmcColumns(const char* const* texts, size_t count) {
  // Sized before parsing, so the element addresses stay valid and column i keeps the position of
  // text i.
  m_columns.resize(count);
  for (size_t i = 0; i < count; ++i) pmc_parse_subids(texts[i], &m_columns[i]);
}
