#pragma once
// Local network information: which of this computer's IPv4 addresses faces a
// given destination, answered from the local MIB-II tables (IP route table,
// IP address table, interface table). The tables come from the IP helper
// ("iphlpapi.dll") when it can be loaded and bound, else from the SNMP
// extension agent of the Windows SNMP service ("inetmib1.dll") queried
// in-process.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcMemory.h"
#include <iphlpapi.h>
#include <snmp.h>
#include <windows.h>

class IPmcNetworkAddress;

// An owning list of element pointers with a release rule for its elements.
template <class T>
class CPmcPtrVector : public CPmcHeapObject {
 public:
  using ReleaseRule = void (*)(T* element);

  explicit CPmcPtrVector(ReleaseRule rule) : m_rule(rule) {}
  CPmcPtrVector(const CPmcPtrVector&) = delete;
  CPmcPtrVector& operator=(const CPmcPtrVector&) = delete;
  virtual ~CPmcPtrVector() { clear(); }

  // Releases every element, last first, and the list.
  virtual void release() { delete this; }
  virtual bool is_empty() const { return m_items.empty(); }
  virtual size_t count() const { return m_items.size(); }
  virtual T* get(size_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }
  virtual T* front() const { return m_items.empty() ? nullptr : m_items.front(); }
  virtual void clear() {
    while (!m_items.empty()) pop_back();
  }
  virtual void pop_back() {
    if (m_items.empty()) return;
    T* last = m_items.back();
    m_items.pop_back();
    if (m_rule != nullptr) m_rule(last);
  }
  // Appends (a null element is ignored): 0, or -3 when the list cannot grow
  // (the element then stays the caller's).
  virtual int push_back(T* element) {
    if (element == nullptr) return 0;
    try {
      m_items.push_back(element);
    } catch (const std::bad_alloc&) {
      return -3;
    }
    return 0;
  }

 private:
  std::vector<T*> m_items;
  ReleaseRule m_rule;
};

// Rows of the local MIB-II tables; numbers in host byte order, so the first
// byte of a dotted address is the most significant.
struct CPmcIpRouteRow : CPmcHeapObject {
  uint32_t destination = 0;
  uint32_t mask = 0;
  uint32_t nextHop = 0;
  uint32_t routeType = 0;  // ipRouteType
  uint32_t interfaceIndex = 0;
};

struct CPmcIfRow : CPmcHeapObject {
  char* description = nullptr;  // own NUL-terminated copy (pmc_alloc)
  uint32_t interfaceIndex = 0;
  uint32_t interfaceType = 0;  // ifType
};

struct CPmcIpAddrRow : CPmcHeapObject {
  uint32_t interfaceIndex = 0;
  uint32_t mask = 0;
  uint32_t broadcast = 0;  // ipAdEntBcastAddr
  uint32_t address = 0;
};

using CPmcIpRouteTable = CPmcPtrVector<CPmcIpRouteRow>;
using CPmcIfTable = CPmcPtrVector<CPmcIfRow>;
using CPmcIpAddrTable = CPmcPtrVector<CPmcIpAddrRow>;

CPmcIpRouteTable* pmc_create_ip_route_table();
CPmcIfTable* pmc_create_if_table();
CPmcIpAddrTable* pmc_create_ip_addr_table();

// A source of the three tables. Each call reads fresh data; the caller owns
// and releases what it gets.
class IPmcLocalMib {
 public:
  virtual ~IPmcLocalMib() = default;
  virtual CPmcIpRouteTable* get_route_table(int* err) = 0;
  virtual uint32_t get_number_of_interfaces(int* err) = 0;
  virtual CPmcIfTable* get_if_table(int* err) = 0;
  virtual CPmcIpAddrTable* get_ip_addr_table(int* err) = 0;
};

// A system library that a provider loads from the system folder.
class CPmcLibrary {
 public:
  CPmcLibrary() = default;
  CPmcLibrary(const CPmcLibrary&) = delete;
  CPmcLibrary& operator=(const CPmcLibrary&) = delete;
  virtual ~CPmcLibrary();
  virtual const char* get_library_name() const = 0;
  virtual int bind() = 0;
  // 0, -10 when the library does not load, or the binding's code.
  int load();

 protected:
  HMODULE m_module = nullptr;
  bool m_loaded = false;
};

class CPmcIpHelpProvider final : public CPmcLibrary, public IPmcLocalMib, public CPmcHeapObject {
 public:
  const char* get_library_name() const override { return "iphlpapi.dll"; }
  int bind() override;
  CPmcIpRouteTable* get_route_table(int* err) override;
  uint32_t get_number_of_interfaces(int* err) override;
  CPmcIfTable* get_if_table(int* err) override;
  CPmcIpAddrTable* get_ip_addr_table(int* err) override;

 private:
  LPFN_GETIPFORWARDTABLE m_getIpForwardTable = nullptr;
  LPFN_GETNUMBEROFINTERFACES m_getNumberOfInterfaces = nullptr;
  LPFN_GETIFTABLE m_getIfTable = nullptr;
  LPFN_GETIPADDRTABLE m_getIpAddrTable = nullptr;
};

class CPmcInetMibProvider final : public CPmcLibrary, public IPmcLocalMib, public CPmcHeapObject {
 public:
  const char* get_library_name() const override { return "inetmib1.dll"; }
  int bind() override;
  CPmcIpRouteTable* get_route_table(int* err) override;
  uint32_t get_number_of_interfaces(int* err) override;
  CPmcIfTable* get_if_table(int* err) override;
  CPmcIpAddrTable* get_ip_addr_table(int* err) override;

 private:
  // GETNEXT over the columns (ids of the OID table, ended by 14) until the
  // first column is left; `row` takes each row's bindings.
  template <class Table, class MakeRow>
  Table* walk(const int* ids, Table* table, MakeRow makeRow, int* err);

  PFNSNMPEXTENSIONINIT m_init = nullptr;
  PFNSNMPEXTENSIONINITEX m_initEx = nullptr;
  PFNSNMPEXTENSIONQUERY m_query = nullptr;
  PFNSNMPEXTENSIONTRAP m_trap = nullptr;
};

// The local MIB-II objects the extension agent is asked for, by id.
enum : int {
  PMC_MIB_IF_NUMBER = 1,
  PMC_MIB_IF_INDEX,
  PMC_MIB_IF_DESCR,
  PMC_MIB_IF_TYPE,
  PMC_MIB_IP_AD_ENT_ADDR,
  PMC_MIB_IP_AD_ENT_IF_INDEX,
  PMC_MIB_IP_AD_ENT_NET_MASK,
  PMC_MIB_IP_AD_ENT_BCAST_ADDR,
  PMC_MIB_IP_ROUTE_DEST,
  PMC_MIB_IP_ROUTE_IF_INDEX,
  PMC_MIB_IP_ROUTE_NEXT_HOP,
  PMC_MIB_IP_ROUTE_TYPE,
  PMC_MIB_IP_ROUTE_MASK,
  PMC_MIB_END,  // ends an id list
};

struct PmcLocalMibOid {
  int id;
  UINT length;
  UINT ids[10];
};

// The entry of an id, or null.
const PmcLocalMibOid* local_mib_oid(int id);
// The difference of the first unequal pair among the first min(n, both
// lengths) sub-identifiers, or 0.
int local_mib_oid_compare(const AsnObjectIdentifier& a, const AsnObjectIdentifier& b, UINT n);
// A GlobalAlloc copy of an entry, as the extension agent requires: 0 or -3.
int local_mib_oid_copy(int id, AsnObjectIdentifier* out);
// One binding per id (ended by PMC_MIB_END) with a NULL value; null with -3
// when memory is short.
SnmpVarBindList* local_mib_make_varbind_list(const int* ids, int* err);
void local_mib_free_varbind_list(SnmpVarBindList* list);

// "%d.%d.%d.%d" as one 32-bit value (first number most significant) and back.
uint32_t pmc_ipv4_text_to_int(const char* text);
void pmc_ipv4_int_to_text(uint32_t value, char (&text)[16]);

class CPmcLocalNetInfo final : public IPmcLocalMib, public CPmcHeapObject {
 public:
  CPmcLocalNetInfo() = default;
  ~CPmcLocalNetInfo() override;

  CPmcIpRouteTable* get_route_table(int* err) override;
  uint32_t get_number_of_interfaces(int* err) override;
  CPmcIfTable* get_if_table(int* err) override;
  CPmcIpAddrTable* get_ip_addr_table(int* err) override;

  // The local IPv4 address that faces the destination: 0, -1 (no route
  // gives an interface with an address), -2, -3, -5 (not IPv4), -10.
  int get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out);

  // 1 the extension agent, 2 the IP helper, 0 the IP helper and else the agent.
  int select_provider(int kind);

 private:
  int refresh_route_table();
  int refresh_locked(int kind);
  int find_local_address(IPmcNetworkAddress* destination, IPmcNetworkAddress* result);
  // The address of the first address-table row of an interface (the table
  // is read on first need): 0 with the address, -2 none, or the table's error.
  int interface_address(uint32_t interfaceIndex, uint32_t* address);
  void release_tables();

  CPmcCriticalSection m_lock;
  IPmcLocalMib* m_provider = nullptr;  // owned
  CPmcIpAddrTable* m_addressTable = nullptr;
  CPmcIpRouteTable* m_routeTable = nullptr;
};

// The process-wide instance answers, made on first use under
// g_pmcLocalNetInfoLock and torn down at module unload.
int pmc_local_net_info_get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out);
// Tears the instance down (its provider and tables); true when there was one.
bool pmc_local_net_info_shutdown();
extern CPmcCriticalSection g_pmcLocalNetInfoLock;
