/*
 * Works out which local IPv4 address a destination is reached from, and reads the system's route,
 * interface and address tables. A query enters through one process-wide instance under its lock,
 * selects a provider the first time, fetches the routes afresh, matches them to the destination
 * and looks up the address of the chosen route's interface. Two providers fill the same row types,
 * one from the IP Helper functions and one by walking an SNMP extension agent's tables. Addresses
 * and masks are turned into host order on the way in, so they can be compared as numbers.
 */
#include "mgmt/common/PmcLocalNetInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmcSocketApi.h"

namespace {

void free_route_row(CPmcIpRouteRow* row) { delete row; }
void free_addr_row(CPmcIpAddrRow* row) { delete row; }
// The description comes from copy_text and so goes back through pmc_free, before the row that
// points to it.
void free_if_row(CPmcIfRow* row) {
  pmc_free(row->description);
  delete row;
}

// Adds a new row that `fill` sets; -3 (and no row) when memory is short.
template <class Row, class Table, class Fill>
int push_new_row(Table* table, Fill fill) {
  // Fits rows that own nothing further, since a failure ends in a plain delete. Interface rows own
  // a description and are built without this helper.
  Row* row = pmc_new<Row>();
  if (row == nullptr) return -3;
  fill(row);
  // The table owns the row only once push_back returns 0; until then it must be deleted here.
  if (table->push_back(row) != 0) {
    delete row;
    return -3;
  }
  return 0;
}

// Each entry holds an id, the number of arcs and the arcs. The count must match the arcs, because
// copies and prefix comparisons rely on it; the order of entries does not matter, as they are
// found by id.
constexpr PmcLocalMibOid kLocalMibOids[] = {
    {PMC_MIB_IF_NUMBER, 8, {1, 3, 6, 1, 2, 1, 2, 1}},
    {PMC_MIB_IF_INDEX, 10, {1, 3, 6, 1, 2, 1, 2, 2, 1, 1}},
    {PMC_MIB_IF_DESCR, 10, {1, 3, 6, 1, 2, 1, 2, 2, 1, 2}},
    {PMC_MIB_IF_TYPE, 10, {1, 3, 6, 1, 2, 1, 2, 2, 1, 3}},
    {PMC_MIB_IP_AD_ENT_ADDR, 10, {1, 3, 6, 1, 2, 1, 4, 20, 1, 1}},
    {PMC_MIB_IP_AD_ENT_IF_INDEX, 10, {1, 3, 6, 1, 2, 1, 4, 20, 1, 2}},
    {PMC_MIB_IP_AD_ENT_NET_MASK, 10, {1, 3, 6, 1, 2, 1, 4, 20, 1, 3}},
    {PMC_MIB_IP_AD_ENT_BCAST_ADDR, 10, {1, 3, 6, 1, 2, 1, 4, 20, 1, 4}},
    {PMC_MIB_IP_ROUTE_DEST, 10, {1, 3, 6, 1, 2, 1, 4, 21, 1, 1}},
    {PMC_MIB_IP_ROUTE_IF_INDEX, 10, {1, 3, 6, 1, 2, 1, 4, 21, 1, 2}},
    {PMC_MIB_IP_ROUTE_NEXT_HOP, 10, {1, 3, 6, 1, 2, 1, 4, 21, 1, 7}},
    {PMC_MIB_IP_ROUTE_TYPE, 10, {1, 3, 6, 1, 2, 1, 4, 21, 1, 8}},
    {PMC_MIB_IP_ROUTE_MASK, 10, {1, 3, 6, 1, 2, 1, 4, 21, 1, 11}},
};

// The order fixes the binding numbers in get_route_table: b[0] is the destination and b[4] the
// mask. The first column also decides where a walk ends, and PMC_MIB_END closes the list.
constexpr int kRouteColumns[] = {PMC_MIB_IP_ROUTE_DEST, PMC_MIB_IP_ROUTE_IF_INDEX, PMC_MIB_IP_ROUTE_NEXT_HOP,
                                 PMC_MIB_IP_ROUTE_TYPE, PMC_MIB_IP_ROUTE_MASK, PMC_MIB_END};
constexpr int kIfColumns[] = {PMC_MIB_IF_INDEX, PMC_MIB_IF_DESCR, PMC_MIB_IF_TYPE, PMC_MIB_END};
// Read back by position in get_ip_addr_table, so a column moved here must be moved there too.
constexpr int kAddrColumns[] = {PMC_MIB_IP_AD_ENT_ADDR, PMC_MIB_IP_AD_ENT_IF_INDEX, PMC_MIB_IP_AD_ENT_NET_MASK,
                                PMC_MIB_IP_AD_ENT_BCAST_ADDR, PMC_MIB_END};
constexpr int kIfNumber[] = {PMC_MIB_IF_NUMBER, PMC_MIB_END};

// A table walk ends at the end of its column; this many rows at most, so a
// misbehaving agent cannot keep it going.
constexpr int kMaxWalkRows = 65536;

uint32_t network_to_host(DWORD value) { return __builtin_bswap32(value); }

uint32_t ip_value(const AsnAny& value) {
  if (value.asnValue.address.stream == nullptr || value.asnValue.address.length < 4) return 0;
  const BYTE* b = value.asnValue.address.stream;
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

uint32_t int_value(const AsnAny& value) { return static_cast<uint32_t>(value.asnValue.number); }

// A copy of `length` bytes plus a NUL, from the library's allocator.
char* copy_text(const void* bytes, size_t length) {
  // A length of 0 still yields a block holding "", so callers can take null to mean that memory is
  // short.
  auto* text = static_cast<char*>(pmc_alloc(length + 1));
  if (text == nullptr) return nullptr;
  if (length != 0) std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

// Two calls of a table function: the size, then the rows.
template <class Table, class Fn>
int fetch_table(Fn fn, Table** out) {
  ULONG size = 0;
  // The sizing call must fail with ERROR_INSUFFICIENT_BUFFER; other answers, success included,
  // count as failure -10. `out` is written only once the rows have been read.
  if (fn(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER) return -10;
  auto* table = size != 0 ? static_cast<Table*>(pmc_alloc(size)) : nullptr;
  if (table == nullptr) return -3;
  if (fn(table, &size, TRUE) != NO_ERROR) {
    pmc_free(table);
    return -10;
  }
  *out = table;
  return 0;
}

CPmcLocalNetInfo* g_instance = nullptr;  // made under g_pmcLocalNetInfoLock

// atexit wants a function without a result, and the shutdown returns a bool.
void shutdown_at_unload() { pmc_local_net_info_shutdown(); }

}  // namespace

// Each table is created with the function that frees its own kind of row.
CPmcIpRouteTable* pmc_create_ip_route_table() { return pmc_new<CPmcIpRouteTable>(&free_route_row); }
CPmcIfTable* pmc_create_if_table() { return pmc_new<CPmcIfTable>(&free_if_row); }
CPmcIpAddrTable* pmc_create_ip_addr_table() { return pmc_new<CPmcIpAddrTable>(&free_addr_row); }

// The OID table -------------------------------------------------------------------------------------

const PmcLocalMibOid* local_mib_oid(int id) {
  // The entry returned lives in a constant table, so callers may keep the pointer and must not
  // free it.
  for (const auto& entry : kLocalMibOids)
    if (entry.id == id) return &entry;
  return nullptr;
}

// Compares up to `n` arcs and no further than the shorter identifier, so a prefix counts as equal.
// 1.3.6.1.2.1.4.21.1.1.10.0.0.0 against the ten arcs of its column gives 0; callers who care about
// length must check it themselves.
int local_mib_oid_compare(const AsnObjectIdentifier& a, const AsnObjectIdentifier& b, UINT n) {
  UINT count = n;
  if (a.idLength < count) count = a.idLength;
  if (b.idLength < count) count = b.idLength;
  for (UINT i = 0; i < count; ++i)
    if (a.ids[i] != b.ids[i]) return static_cast<int>(a.ids[i]) - static_cast<int>(b.ids[i]);
  return 0;
}

int local_mib_oid_copy(int id, AsnObjectIdentifier* out) {
  const PmcLocalMibOid* entry = local_mib_oid(id);
  if (entry == nullptr || out == nullptr) return -2;
  // From GlobalAlloc because local_mib_free_varbind_list returns it with GlobalFree. `out` is
  // untouched unless the allocation succeeds.
  auto* ids = static_cast<UINT*>(GlobalAlloc(GPTR, entry->length * sizeof(UINT)));
  if (ids == nullptr) return -3;
  std::memcpy(ids, entry->ids, entry->length * sizeof(UINT));
  out->ids = ids;
  out->idLength = entry->length;
  return 0;
}

SnmpVarBindList* local_mib_make_varbind_list(const int* ids, int* err) {
  int dummy = 0;
  // Lets the rest of the function write through `err` without testing it each time.
  if (err == nullptr) err = &dummy;
  UINT count = 0;
  while (ids[count] != PMC_MIB_END) ++count;
  // GPTR memory is zeroed, so `len` starts at 0 and the list can be freed at any later point.
  auto* list = static_cast<SnmpVarBindList*>(GlobalAlloc(GPTR, sizeof(SnmpVarBindList)));
  if (list == nullptr) {
    *err = -3;
    return nullptr;
  }
  list->list = static_cast<SnmpVarBind*>(GlobalAlloc(GPTR, count * sizeof(SnmpVarBind)));
  if (list->list == nullptr) {
    GlobalFree(list);
    *err = -3;
    return nullptr;
  }
  for (UINT i = 0; i < count; ++i) {
    // A request carries no value, and ASN_NULL also tells the freeing code that there is nothing
    // to release.
    list->list[i].value.asnType = ASN_NULL;
    const int rc = local_mib_oid_copy(ids[i], &list->list[i].name);
    if (rc != 0) {
      // `len` counts finished bindings only: when the third copy fails it is 2, so two names are
      // freed and then both blocks.
      local_mib_free_varbind_list(list);
      *err = rc;
      return nullptr;
    }
    // Raised only after the name is in place, which keeps the early exit above correct.
    list->len = i + 1;
  }
  *err = 0;
  return list;
}

void local_mib_free_varbind_list(SnmpVarBindList* list) {
  if (list == nullptr) return;
  for (UINT i = 0; i < list->len; ++i) {
    SnmpVarBind& binding = list->list[i];
    if (binding.name.ids != nullptr) GlobalFree(binding.name.ids);
    AsnAny& value = binding.value;
    // After a query the values are the agent's. The four string-like types share one layout, so
    // `string` reads them all, and their bytes are freed only when marked dynamic. Numbers fall to
    // the default, as they hold no memory.
    switch (value.asnType) {
      case ASN_OCTETSTRING:
      case ASN_IPADDRESS:
      case ASN_OPAQUE:
      case ASN_SEQUENCE:
        if (value.asnValue.string.dynamic && value.asnValue.string.stream != nullptr)
          GlobalFree(value.asnValue.string.stream);
        break;
      case ASN_OBJECTIDENTIFIER:
        if (value.asnValue.object.ids != nullptr) GlobalFree(value.asnValue.object.ids);
        break;
      default:
        break;
    }
  }
  if (list->list != nullptr) GlobalFree(list->list);
  GlobalFree(list);
}

uint32_t pmc_ipv4_text_to_int(const char* text) {
  int parts[4] = {};
  // sscanf stops at the first mismatch and leaves the other parts 0, so "10.1" becomes 0x0A010000
  // and null text 0. The masks below keep the low eight bits of each part, so 256 counts as 0.
  if (text != nullptr) std::sscanf(text, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
  return static_cast<uint32_t>(parts[0] & 0xFF) << 24 | static_cast<uint32_t>(parts[1] & 0xFF) << 16 |
         static_cast<uint32_t>(parts[2] & 0xFF) << 8 | static_cast<uint32_t>(parts[3] & 0xFF);
}

void pmc_ipv4_int_to_text(uint32_t value, char (&text)[16]) {
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
                static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

// Providers ---------------------------------------------------------------------------------------------

CPmcLibrary::~CPmcLibrary() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

int CPmcLibrary::load() {
  // Set only after bind succeeded. When bind fails the module stays loaded, and another call goes
  // straight to binding.
  if (m_loaded) return 0;
  if (m_module == nullptr) {
    // From the system folder only, by full path.
    WCHAR folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    char narrow[MAX_PATH * 3];
    // GetSystemDirectoryW returns 0 on failure and the size it needs when the buffer is too small,
    // so only a length between the two is a path.
    const int bytes = length != 0 && length < MAX_PATH
                          ? WideCharToMultiByte(CP_ACP, 0, folder, static_cast<int>(length), narrow,
                                                sizeof narrow - 1, nullptr, nullptr)
                          : 0;
    if (bytes <= 0) return -10;
    // The conversion was given an explicit length and writes no NUL, so the string is built from
    // the byte count.
    const std::string path = std::string(narrow, static_cast<size_t>(bytes)) + "\\" + get_library_name();
    m_module = LoadLibraryExA(path.c_str(), nullptr, 0);
    if (m_module == nullptr) return -10;
  }
  const int rc = bind();
  if (rc == 0) m_loaded = true;
  return rc;
}

int CPmcIpHelpProvider::bind() {
  m_getIpForwardTable = pal::ProcCast<LPFN_GETIPFORWARDTABLE>(GetProcAddress(m_module, "GetIpForwardTable"));
  m_getNumberOfInterfaces =
      pal::ProcCast<LPFN_GETNUMBEROFINTERFACES>(GetProcAddress(m_module, "GetNumberOfInterfaces"));
  m_getIfTable = pal::ProcCast<LPFN_GETIFTABLE>(GetProcAddress(m_module, "GetIfTable"));
  m_getIpAddrTable = pal::ProcCast<LPFN_GETIPADDRTABLE>(GetProcAddress(m_module, "GetIpAddrTable"));
  // All four must be found, or the load fails with -10; this is why the methods below call them
  // without a test.
  return m_getIpForwardTable && m_getNumberOfInterfaces && m_getIfTable && m_getIpAddrTable ? 0 : -10;
}

// `err` is written without a test and so must not be null; this holds for the other table methods
// too.
CPmcIpRouteTable* CPmcIpHelpProvider::get_route_table(int* err) {
  MIB_IPFORWARDTABLE* raw = nullptr;
  *err = fetch_table(m_getIpForwardTable, &raw);
  if (*err != 0) return nullptr;
  CPmcIpRouteTable* table = pmc_create_ip_route_table();
  // A null table, whether never created or released in the loop, ends the loop, so the raw rows
  // are freed and -3 is set in one place below.
  for (DWORD i = 0; table != nullptr && i < raw->dwNumEntries; ++i) {
    const MIB_IPFORWARDROW& source = raw->table[i];
    CPmcIpRouteRow* row = pmc_new<CPmcIpRouteRow>();
    // The row goes into the table before its fields are set; the table keeps the pointer, so the
    // writes below reach the stored row. On failure the table does not own it, and it is deleted
    // separately.
    if (row == nullptr || table->push_back(row) != 0) {
      delete row;
      table->release();
      table = nullptr;
      break;
    }
    row->destination = network_to_host(source.dwForwardDest);
    row->mask = network_to_host(source.dwForwardMask);
    row->nextHop = network_to_host(source.dwForwardNextHop);
    row->routeType = source.dwForwardType;
    row->interfaceIndex = source.dwForwardIfIndex;
  }
  pmc_free(raw);
  if (table == nullptr) *err = -3;
  return table;
}

uint32_t CPmcIpHelpProvider::get_number_of_interfaces(int* err) {
  DWORD count = 0;
  *err = m_getNumberOfInterfaces(&count) == NO_ERROR ? 0 : -10;
  return *err == 0 ? count : 0;
}

CPmcIfTable* CPmcIpHelpProvider::get_if_table(int* err) {
  MIB_IFTABLE* raw = nullptr;
  *err = fetch_table(m_getIfTable, &raw);
  if (*err != 0) return nullptr;
  CPmcIfTable* table = pmc_create_if_table();
  for (DWORD i = 0; table != nullptr && i < raw->dwNumEntries; ++i) {
    const MIB_IFROW& source = raw->table[i];
    CPmcIfRow* row = pmc_new<CPmcIfRow>();
    // The description is a counted field of at most MAXLEN_IFDESCR bytes, so it is copied by
    // length and cut off at the field's end.
    const DWORD length = source.dwDescrLen < MAXLEN_IFDESCR ? source.dwDescrLen : MAXLEN_IFDESCR;
    char* description = row != nullptr ? copy_text(source.bDescr, length) : nullptr;
    // Stored before the test, so that free_if_row disposes of the row and its text together. A
    // null description stands for either allocation having failed.
    if (row != nullptr) row->description = description;
    if (description == nullptr || table->push_back(row) != 0) {
      if (row != nullptr) free_if_row(row);
      table->release();
      table = nullptr;
      break;
    }
    row->interfaceIndex = source.dwIndex;
    row->interfaceType = source.dwType;
  }
  pmc_free(raw);
  if (table == nullptr) *err = -3;
  return table;
}

CPmcIpAddrTable* CPmcIpHelpProvider::get_ip_addr_table(int* err) {
  MIB_IPADDRTABLE* raw = nullptr;
  *err = fetch_table(m_getIpAddrTable, &raw);
  if (*err != 0) return nullptr;
  CPmcIpAddrTable* table = pmc_create_ip_addr_table();
  for (DWORD i = 0; table != nullptr && i < raw->dwNumEntries; ++i) {
    const MIB_IPADDRROW& source = raw->table[i];
    CPmcIpAddrRow* row = pmc_new<CPmcIpAddrRow>();
    if (row == nullptr || table->push_back(row) != 0) {
      delete row;
      table->release();
      table = nullptr;
      break;
    }
    row->interfaceIndex = source.dwIndex;
    row->mask = network_to_host(source.dwMask);
    // Not swapped like its neighbours: this is a plain number, the lowest bit of the broadcast
    // address, and the other provider reads it with int_value.
    row->broadcast = source.dwBCastAddr;
    row->address = network_to_host(source.dwAddr);
  }
  pmc_free(raw);
  if (table == nullptr) *err = -3;
  return table;
}

int CPmcInetMibProvider::bind() {
  m_init = pal::ProcCast<PFNSNMPEXTENSIONINIT>(GetProcAddress(m_module, "SnmpExtensionInit"));
  m_initEx = pal::ProcCast<PFNSNMPEXTENSIONINITEX>(GetProcAddress(m_module, "SnmpExtensionInitEx"));
  m_query = pal::ProcCast<PFNSNMPEXTENSIONQUERY>(GetProcAddress(m_module, "SnmpExtensionQuery"));
  m_trap = pal::ProcCast<PFNSNMPEXTENSIONTRAP>(GetProcAddress(m_module, "SnmpExtensionTrap"));
  if (!m_init || !m_initEx || !m_query || !m_trap) return -10;
  HANDLE trapEvent = nullptr;
  AsnObjectIdentifier view{};
  // The agent has to be initialised before its first query, so this is part of binding, and a
  // refusal makes the whole load fail. The event and the view are outputs the call requires; they
  // are dropped afterwards.
  return m_init(GetTickCount(), &trapEvent, &view) ? 0 : -10;
}

// Takes over `table`: it comes back filled on success and is released on every failure. Each round
// asks for the next row of all the columns in `ids` at once and passes the bindings to `makeRow`,
// which returns 0 or an error that ends the walk.
template <class Table, class MakeRow>
Table* CPmcInetMibProvider::walk(const int* ids, Table* table, MakeRow makeRow, int* err) {
  if (table == nullptr) {
    *err = -3;
    return nullptr;
  }
  SnmpVarBindList* list = local_mib_make_varbind_list(ids, err);
  if (list == nullptr) {
    table->release();
    return nullptr;
  }
  AsnObjectIdentifier column{};
  const PmcLocalMibOid* first = local_mib_oid(ids[0]);
  column.idLength = first->length;
  // Borrows the constant arcs; the cast only satisfies the field's type, and this identifier is
  // not freed.
  column.ids = const_cast<UINT*>(first->ids);
  *err = 0;
  for (int rows = 0; rows < kMaxWalkRows; ++rows) {
    AsnInteger32 status = 0;
    AsnInteger32 index = 0;
    // The agent overwrites the names and values in `list` with those it found, so the same list
    // sent again asks for the row after.
    if (!m_query(SNMP_PDU_GETNEXT, list, &status, &index)) {
      *err = -10;
      break;
    }
    // The end of the agent's view ends the walk as well.
    const AsnObjectIdentifier& name = list->list[0].name;
    // A name belongs to the column if it is longer and starts with the same arcs. After the last
    // ...4.21.1.1.x comes ...4.21.1.2.x, which differs in the tenth arc. The error stays 0, so the
    // rows gathered so far are the result.
    if (status != SNMP_ERRORSTATUS_NOERROR || name.idLength <= column.idLength ||
        local_mib_oid_compare(name, column, column.idLength) != 0)
      break;
    // makeRow has to copy what it keeps, because the next query replaces these values.
    if ((*err = makeRow(table, list->list)) != 0) break;
  }
  local_mib_free_varbind_list(list);
  // A walk that broke off with an error hands out no partial table.
  if (*err != 0) {
    table->release();
    return nullptr;
  }
  return table;
}

CPmcIpRouteTable* CPmcInetMibProvider::get_route_table(int* err) {
  // The binding numbers follow kRouteColumns.
  return walk(kRouteColumns, pmc_create_ip_route_table(), [](CPmcIpRouteTable* table, const SnmpVarBind* b) {
    return push_new_row<CPmcIpRouteRow>(table, [b](CPmcIpRouteRow* row) {
      row->destination = ip_value(b[0].value);
      row->interfaceIndex = int_value(b[1].value);
      row->nextHop = ip_value(b[2].value);
      row->routeType = int_value(b[3].value);
      row->mask = ip_value(b[4].value);
    });
  }, err);
}

uint32_t CPmcInetMibProvider::get_number_of_interfaces(int* err) {
  SnmpVarBindList* list = local_mib_make_varbind_list(kIfNumber, err);
  if (list == nullptr) return 0;
  AsnInteger32 status = 0;
  AsnInteger32 index = 0;
  uint32_t count = 0;
  // GETNEXT on the bare object finds its single instance, so no .0 has to be appended. On success
  // `err` keeps the 0 set when the list was made.
  if (!m_query(SNMP_PDU_GETNEXT, list, &status, &index) || status != SNMP_ERRORSTATUS_NOERROR)
    *err = -10;
  else
    count = int_value(list->list[0].value);
  local_mib_free_varbind_list(list);
  return count;
}

CPmcIfTable* CPmcInetMibProvider::get_if_table(int* err) {
  return walk(kIfColumns, pmc_create_if_table(), [](CPmcIfTable* table, const SnmpVarBind* b) {
    CPmcIfRow* row = pmc_new<CPmcIfRow>();
    if (row == nullptr) return -3;
    const AsnOctetString& text = b[1].value.asnValue.string;
    // A missing stream is copied as an empty text, so a null description below can only mean that
    // memory is short.
    row->description = copy_text(text.stream, text.stream != nullptr ? text.length : 0);
    row->interfaceIndex = int_value(b[0].value);
    row->interfaceType = int_value(b[2].value);
    if (row->description == nullptr || table->push_back(row) != 0) {
      free_if_row(row);
      return -3;
    }
    return 0;
  }, err);
}

CPmcIpAddrTable* CPmcInetMibProvider::get_ip_addr_table(int* err) {
  return walk(kAddrColumns, pmc_create_ip_addr_table(), [](CPmcIpAddrTable* table, const SnmpVarBind* b) {
    return push_new_row<CPmcIpAddrRow>(table, [b](CPmcIpAddrRow* row) {
      row->address = ip_value(b[0].value);
      row->interfaceIndex = int_value(b[1].value);
      row->mask = ip_value(b[2].value);
      row->broadcast = int_value(b[3].value);
    });
  }, err);
}

// CPmcLocalNetInfo ---------------------------------------------------------------------------------------

CPmcLocalNetInfo::~CPmcLocalNetInfo() {
  // Deleting the provider also unloads its library, through the base destructor.
  release_tables();
  delete m_provider;
}

CPmcIpRouteTable* CPmcLocalNetInfo::get_route_table(int* err) {
  // -8 until a provider has been selected; the three methods below answer in the same way, and
  // refresh_route_table selects one before it asks for routes.
  if (m_provider == nullptr) {
    *err = -8;
    return nullptr;
  }
  return m_provider->get_route_table(err);
}

uint32_t CPmcLocalNetInfo::get_number_of_interfaces(int* err) {
  if (m_provider == nullptr) {
    *err = -8;
    return 0;
  }
  return m_provider->get_number_of_interfaces(err);
}

CPmcIfTable* CPmcLocalNetInfo::get_if_table(int* err) {
  if (m_provider == nullptr) {
    *err = -8;
    return nullptr;
  }
  return m_provider->get_if_table(err);
}

CPmcIpAddrTable* CPmcLocalNetInfo::get_ip_addr_table(int* err) {
  if (m_provider == nullptr) {
    *err = -8;
    return nullptr;
  }
  return m_provider->get_ip_addr_table(err);
}

// The first provider that loads stays for the object's life, and later calls return 0 whatever
// kind they name. Kind 0 tries IP Helper (2) and then the SNMP agent (1), and reports the second
// result if both fail.
int CPmcLocalNetInfo::select_provider(int kind) {
  if (m_provider != nullptr) return 0;
  if (kind == 0) {
    if (select_provider(2) == 0) return 0;
    return select_provider(1);
  }
  int rc = 0;
  if (kind == 1) {
    CPmcInetMibProvider* provider = pmc_new<CPmcInetMibProvider>();
    if (provider == nullptr) return -3;
    if ((rc = provider->load()) != 0) {
      // `m_provider` is set only after a successful load, so a failure leaves the way open for
      // another kind.
      delete provider;
      return rc;
    }
    m_provider = provider;
    return 0;
  }
  if (kind == 2) {
    CPmcIpHelpProvider* provider = pmc_new<CPmcIpHelpProvider>();
    if (provider == nullptr) return -3;
    if ((rc = provider->load()) != 0) {
      delete provider;
      return rc;
    }
    m_provider = provider;
    return 0;
  }
  return -2;
}

int CPmcLocalNetInfo::refresh_locked(int kind) {
  // The lock covers the selection alone; the tables are guarded by the lock that the process-wide
  // entry point holds.
  CPmcLock lock(m_lock);
  return select_provider(kind);
}

void CPmcLocalNetInfo::release_tables() {
  if (m_addressTable != nullptr) m_addressTable->release();
  if (m_routeTable != nullptr) m_routeTable->release();
  // Cleared so that a second release does nothing and interface_address fetches the address table
  // again.
  m_addressTable = nullptr;
  m_routeTable = nullptr;
}

int CPmcLocalNetInfo::refresh_route_table() {
  // Drops the address table as well, so that routes and addresses used together come from the same
  // query.
  release_tables();
  int rc = refresh_locked(0);
  if (rc != 0) return rc;
  m_routeTable = get_route_table(&rc);
  return m_routeTable != nullptr ? 0 : rc;
}

int CPmcLocalNetInfo::get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out) {
  // Done before the checks, so that every failure leaves the caller with null.
  if (out != nullptr) *out = nullptr;
  if (destination == nullptr || out == nullptr || !destination->is_valid()) return -2;
  // The tables hold IPv4 routes only, so a valid address of another protocol gets -5, not the -2
  // of a bad argument.
  if (destination->get_protocol() != IPmcNetworkAddress::PROTOCOL_IPV4) return -5;
  int rc = refresh_route_table();
  if (rc != 0) return rc;
  IPmcNetworkAddress* result = pmc_create_network_address(&rc);
  if (result != nullptr) {
    // On success the filled address passes to the caller, who must release it; on failure it is
    // released here.
    rc = find_local_address(destination, result);
    if (rc == 0)
      *out = result;
    else
      result->release();
  }
  // Tables last for one query, so the next one sees routes as they are by then.
  release_tables();
  return rc;
}

int CPmcLocalNetInfo::interface_address(uint32_t interfaceIndex, uint32_t* address) {
  // Fetched on first need and kept until release_tables, so several candidate routes in one query
  // cost a single fetch.
  if (m_addressTable == nullptr) {
    int rc = 0;
    m_addressTable = get_ip_addr_table(&rc);
    if (m_addressTable == nullptr) return rc;
  }
  for (size_t i = 0; i < m_addressTable->count(); ++i) {
    const CPmcIpAddrRow* row = m_addressTable->get(i);
    // The first row for the interface wins when it has several addresses; an interface without one
    // gives -2.
    if (row->interfaceIndex == interfaceIndex) {
      *address = row->address;
      return 0;
    }
  }
  return -2;
}

// Needs the route table in place. Tries an exact destination, then the longest covering mask, then
// the default route; once a route is picked, a failed address lookup ends the search with its
// error and no other route is tried.
int CPmcLocalNetInfo::find_local_address(IPmcNetworkAddress* destination, IPmcNetworkAddress* result) {
  const uint32_t target = pmc_ipv4_text_to_int(destination->get_text());
  uint32_t address = 0;
  bool found = false;
  int rc = 0;
  // A host route to the destination decides alone.
  for (size_t i = 0; i < m_routeTable->count() && !found; ++i) {
    const CPmcIpRouteRow* row = m_routeTable->get(i);
    if (row->destination != target) continue;
    if ((rc = interface_address(row->interfaceIndex, &address)) != 0) return rc;
    found = true;
  }
  // Else the route with the longest mask that covers it.
  if (!found) {
    uint32_t bestMask = 0;
    for (size_t i = 0; i < m_routeTable->count(); ++i) {
      const CPmcIpRouteRow* row = m_routeTable->get(i);
      if (row->mask <= bestMask || (row->mask & row->destination) != (row->mask & target)) continue;
      if ((rc = interface_address(row->interfaceIndex, &address)) != 0) return rc;
      bestMask = row->mask;
      found = true;
    }
  }
  // Else the default route.
  for (size_t i = 0; i < m_routeTable->count() && !found; ++i) {
    const CPmcIpRouteRow* row = m_routeTable->get(i);
    if (row->destination != 0) continue;
    if ((rc = interface_address(row->interfaceIndex, &address)) != 0) return rc;
    found = true;
  }
  if (!found) return -1;
  char text[16];
  pmc_ipv4_int_to_text(address, text);
  // The result carries the destination's protocol and port together with the local address.
  return result->set(text, destination->get_protocol(), destination->get_port());
}

// The process-wide instance ------------------------------------------------------------------------------

int pmc_local_net_info_get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out) {
  // Held for the whole query, so that a shutdown on another thread cannot delete the instance
  // while it is in use, and queries run one at a time.
  CPmcLock lock(g_pmcLocalNetInfoLock);
  if (g_instance == nullptr) {
    g_instance = pmc_new<CPmcLocalNetInfo>();
    if (g_instance == nullptr) {
      if (out != nullptr) *out = nullptr;
      return -3;
    }
    // Torn down when the module unloads, before the load-time objects.
    static bool registered = false;
    // Registered once, even if the instance is shut down and made again; if atexit refuses, the
    // next creation tries again.
    if (!registered) registered = std::atexit(&shutdown_at_unload) == 0;
  }
  return g_instance->get_local_address_for(destination, out);
}

bool pmc_local_net_info_shutdown() {
  CPmcLock lock(g_pmcLocalNetInfoLock);
  if (g_instance == nullptr) return false;
  delete g_instance;
  // Reset so that a later query makes a new instance and a second shutdown returns false.
  g_instance = nullptr;
  return true;
}
