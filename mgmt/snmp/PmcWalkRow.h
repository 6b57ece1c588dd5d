#pragma once
// Reading table walks by name. A walk answers one PDU per row; a row's
// values are found by their names, the column followed by the row's index,
// never by their position in the PDU, so a device that leaves a cell out (or
// answers the columns in another order) cannot shift one column's value into
// another's field.

#include <cstddef>
#include <cstdint>
#include <vector>

class IPmsObjectId;
class IPmsPdu;
class IPmsSnmpValue;
class IPmsVarBind;

using PmcSubids = std::vector<uint32_t>;

// The sub-identifiers of a dotted text; false for a text that is not one.
bool pmc_parse_subids(const char* text, PmcSubids* out);
PmcSubids pmc_oid_subids(const IPmsObjectId* oid);
// -1, 0 or 1 in the order of SNMP names (sub-identifiers compared as numbers).
int pmc_compare_subids(const PmcSubids& a, const PmcSubids& b);
// True when `name` lies strictly below `prefix`.
bool pmc_is_below(const PmcSubids& prefix, const PmcSubids& name);

// True for a value that carries data: not missing, not NULL, not one of the
// exceptions noSuchObject, noSuchInstance and endOfMibView.
bool pmc_has_value(const IPmsSnmpValue* value);
bool pmc_is_exception(const IPmsSnmpValue* value);

// The signed 32-bit reading of an INTEGER; `fallback` for any other value.
int32_t pmc_value_int32(const IPmsSnmpValue* value, int32_t fallback = -1);
// The unsigned 32-bit reading (Gauge32, Counter32, TimeTicks, a non-negative
// INTEGER); `fallback` for any other value.
uint32_t pmc_value_uint32(const IPmsSnmpValue* value, uint32_t fallback = 0xFFFFFFFFu);
// The text form up to its first zero octet (raw octets of an OCTET STRING,
// dotted text of an identifier), cut to the field; empty without a value.
void pmc_value_text(const IPmsSnmpValue* value, char* field, size_t width);
template <size_t N>
inline void pmc_value_text(const IPmsSnmpValue* value, char (&field)[N]) {
  pmc_value_text(value, field, N);
}
// The raw octets of an octet-string value (at most `max`); empty otherwise.
std::vector<uint8_t> pmc_value_octets(const IPmsSnmpValue* value, size_t max);

// One row of a walk.
class CPmcWalkRow {
 public:
  // Takes the row index from the first binding below `guide`; -7 when the
  // PDU has none. The PDU must outlive the row.
  int init(const IPmsPdu* row, const PmcSubids& guide);

  const PmcSubids& index() const { return m_index; }
  // The binding named column.index; null when the row has none.
  IPmsVarBind* binding(const PmcSubids& column) const;
  // Its value when it carries data, else null.
  IPmsSnmpValue* value(const PmcSubids& column) const;
  // The binding of the column whose index begins with the row's (a table
  // that indexes its rows further, below the row's own index); null when
  // the row has none. `extra`, when given, receives the index's rest.
  IPmsVarBind* binding_below(const PmcSubids& column, PmcSubids* extra = nullptr) const;
  IPmsSnmpValue* value_below(const PmcSubids& column) const;

 private:
  const IPmsPdu* m_row = nullptr;
  PmcSubids m_index;
};

// A table's columns, parsed once.
class CPmcColumns {
 public:
  // The texts must be valid dotted identifiers (the library's own constants).
  CPmcColumns(const char* const* texts, size_t count);
  template <size_t N>
  explicit CPmcColumns(const char* const (&texts)[N]) : CPmcColumns(texts, N) {}

  size_t size() const { return m_columns.size(); }
  const PmcSubids& operator[](size_t i) const { return m_columns[i]; }

 private:
  std::vector<PmcSubids> m_columns;
};
