/*
 * Answers questions about address texts, host names, services and adapters through one shared
 * helper. It is made on first use: the dual variant when the bound socket library is ready for
 * IPv6, else the legacy one. The free functions fetch the helper and pass the call on; the base
 * class holds the adapter queries, and the variants supply the name and text operations, which the
 * base partly calls back into. Small guard objects pair each start of the socket library with its
 * clean-up and free lookup results on every way out. Results are 0 or a negative code, and objects
 * handed out belong to the caller.
 */
#include "mgmt/common/PmcNetworkHelper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mgmt/common/DataGramSocket.h"
#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcLocalNetInfo.h"
#include "mgmt/common/PmcSocketApi.h"

namespace {

IPmcNetworkHelper* g_helper = nullptr;  // made under g_pmcNetworkHelperLock

constexpr int kHostBufferSize = NI_MAXHOST;  // 1,025
constexpr int kServiceBufferSize = NI_MAXSERV;  // 32

// One start of the socket library for one helper operation.
class CSocketLibraryUse {
 public:
  // Takes the result of a start that has already been tried. A failed start must not be balanced
  // by a clean-up, so the destructor acts on 0 alone. Uses may nest, since each one balances its
  // own start.
  explicit CSocketLibraryUse(int startResult) : m_result(startResult) {}
  ~CSocketLibraryUse() {
    if (m_result == 0) pmc_socket_cleanup();
  }
  CSocketLibraryUse(const CSocketLibraryUse&) = delete;
  CSocketLibraryUse& operator=(const CSocketLibraryUse&) = delete;
  int result() const { return m_result; }

 private:
  int m_result;
};

// Frees a getaddrinfo answer through the bound entry point.
class CAddrInfo {
 public:
  CAddrInfo() = default;
  ~CAddrInfo() {
    // Declare this object after the CSocketLibraryUse of the same function: locals are destroyed
    // in reverse, so the answer is freed while the socket library is still started.
    if (m_list != nullptr) NPmcSocketAPI::freeaddrinfo(m_list);
  }
  CAddrInfo(const CAddrInfo&) = delete;
  CAddrInfo& operator=(const CAddrInfo&) = delete;
  // For one lookup per object; a second answer written here would overwrite the first, which would
  // then never be freed.
  addrinfo** out() { return &m_list; }
  addrinfo* get() const { return m_list; }

 private:
  addrinfo* m_list = nullptr;
};

// The address list a resolve_host hands out, filled one address at a time.
// The first failure stops the filling and is the answer; the list is then
// released.
class CResolvedList {
 public:
  // The constructor writes its error into m_rc while m_list is being initialised. That works
  // because m_rc is declared first; with the two members swapped, the initial 0 would overwrite
  // the error.
  CResolvedList() : m_list(pmc_create_network_address_list(&m_rc)) {}
  ~CResolvedList() {
    if (m_list != nullptr) m_list->release();
  }
  CResolvedList(const CResolvedList&) = delete;
  CResolvedList& operator=(const CResolvedList&) = delete;

  bool filling() const { return m_rc == 0; }
  void fail(int rc) { m_rc = rc; }
  // Call only while filling() is true: after a failed creation m_list is null.
  void add(const char* host, IPmcNetworkAddress::EProtocol protocol, uint16_t port) {
    IPmcNetworkAddress* address = pmc_create_network_address(&m_rc);
    if (address == nullptr) return;
    m_rc = address->set(host, protocol, port);
    // Once the list has accepted the address it is no longer ours. If set or push_back failed, it
    // still is and is released on the next line.
    if (m_rc == 0) m_rc = m_list->push_back(address);
    if (m_rc != 0) address->release();
  }
  // On success the list passes to the caller, and m_list is cleared so that the destructor leaves
  // it alone. A list with no entries still counts as success.
  int hand_out(IPmcNetworkAddressList** out) {
    if (m_rc != 0) return m_rc;
    *out = m_list;
    m_list = nullptr;
    return 0;
  }

 private:
  int m_rc = 0;
  IPmcNetworkAddressList* m_list;
};

// Turns a numeric text into a socket address without asking a name server: AI_NUMERICHOST makes a
// name such as "printer1" fail at once. The datagram type keeps the answer from repeating an
// address for each socket type. The socket library must be started and getaddrinfo bound.
int lookup_numeric(const char* text, CAddrInfo& list) {
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  if (NPmcSocketAPI::getaddrinfo(text, nullptr, &hints, list.out()) != 0 || list.get() == nullptr) return -1;
  return 0;
}

// Writes to out on success only; a string that could not be filled is released here.
int new_byte_string(const char* text, CPmcByteString** out) {
  CPmcByteString* string = pmc_create_byte_string();
  if (string == nullptr) return -3;
  const int rc = string->set_text(text);
  if (rc != 0) {
    string->release();
    return rc;
  }
  *out = string;
  return 0;
}

// "%02X-%02X-%02X-%02X-%02X-%02X" of the first six bytes.
void format_mac(const BYTE* bytes, char (&text)[18]) {
  // Six pairs of digits and five dashes make 17 characters, and the terminator fills the 18th.
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
}

// Folds ASCII letters alone, so the result does not depend on the locale.
bool equals_no_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // The loop ends as soon as either text does, so they are equal only if both ended here: "ab"
  // against "abc" compares the terminator with 'c' and fails.
  return *a == *b;
}

// True for the address "::", where all 16 bytes are 0. A null address or one of another family
// gives false, so callers that need an IPv6 address check the family themselves.
bool is_unspecified_ipv6(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET6) return false;
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
  for (BYTE b : in6->sin6_addr.s6_addr)
    if (b != 0) return false;
  return true;
}

// An adapter of the IPv6 list that the library counts: one with a unicast
// address that is neither the loopback nor a tunnel.
bool is_counted_ipv6_adapter(const IP_ADAPTER_ADDRESSES* adapter) {
  // The null test also lets callers follow FirstUnicastAddress once an adapter has passed.
  return adapter->FirstUnicastAddress != nullptr && adapter->IfType != IF_TYPE_SOFTWARE_LOOPBACK &&
         adapter->IfType != IF_TYPE_TUNNEL;
}

}  // namespace

// The helper itself ------------------------------------------------------------------------------

IPmcNetworkHelper* pmc_get_network_helper(int* err) {
  {
    // This block ends before the socket library is asked, which is what lets the lock go in time.
    CPmcLock lock(g_pmcNetworkHelperLock);
    if (g_helper != nullptr) {
      if (err != nullptr) *err = 0;
      return g_helper;
    }
  }
  // Which helper fits is known once the socket library is bound, and binding
  // it takes the loader's lock. The loader holds that lock while it unloads
  // this library, whose shutdown takes ours: so never call the loader while
  // holding ours.
  const bool dual = pmc_socket_api_ipv6_ready();
  CPmcLock lock(g_pmcNetworkHelperLock);
  // Checked again because another thread may have made the helper while no lock was held; that one
  // is then used.
  if (g_helper == nullptr) {
    if (dual)
      g_helper = pmc_new<CPmcNetworkHelperDual>();
    else
      g_helper = pmc_new<CPmcNetworkHelperLegacy>();
  }
  // A failed allocation leaves g_helper null, so a later call tries again.
  if (err != nullptr) *err = g_helper != nullptr ? 0 : -3;
  return g_helper;
}

// Answers whether there was a helper to delete. The pointer is taken out under the lock and
// deleted after it. Callers of pmc_get_network_helper use the helper without the lock, so none may
// still be at work when this runs. A later call there would make a new helper.
bool pmc_release_network_helper() {
  CPmcNetworkHelperBase* helper = nullptr;
  {
    CPmcLock lock(g_pmcNetworkHelperLock);
    helper = static_cast<CPmcNetworkHelperBase*>(g_helper);
    g_helper = nullptr;
  }
  delete helper;
  return helper != nullptr;
}

int pmc_normalize_address_text(const char* text, CPmcByteString** out) {
  int rc = 0;
  IPmcNetworkHelper* helper = pmc_get_network_helper(&rc);
  return helper != nullptr ? helper->normalize_address(text, out) : rc;
}

// A text that is no address comes back as an error from the helper, -1 from the dual and -7 from
// the legacy one, with isAddress false. Callers need both the result and the flag.
int pmc_is_address_text(const char* text, bool* isAddress) {
  if (isAddress == nullptr) return -2;
  *isAddress = false;
  IPmcNetworkAddress::EProtocol protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  const int rc = pmc_get_address_protocol(text, &protocol);
  if (rc != 0) return rc;
  *isAddress = protocol != IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  return 0;
}

int pmc_get_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) {
  int rc = 0;
  IPmcNetworkHelper* helper = pmc_get_network_helper(&rc);
  return helper != nullptr ? helper->get_protocol(text, protocol) : rc;
}

int pmc_compare_address_texts(const char* a, const char* b, bool* equal) {
  if (equal == nullptr) return -2;
  *equal = false;
  CPmcByteString* first = nullptr;
  CPmcByteString* second = nullptr;
  int rc = pmc_normalize_address_text(a, &first);
  if (rc == 0) rc = pmc_normalize_address_text(b, &second);
  if (rc == 0) *equal = first->equals_string(second);
  if (first != nullptr) first->release();
  if (second != nullptr) second->release();
  return rc;
}

int pmc_transport_available(int protocol, bool* available) {
  int rc = 0;
  IPmcNetworkHelper* helper = pmc_get_network_helper(&rc);
  return helper != nullptr ? helper->is_transport_available(protocol, available) : rc;
}

int pmc_create_datagram_socket(int protocol, DataGramSocket** out) {
  return pmc_create_datagram_socket_ex(protocol, 0, out);
}

int pmc_create_datagram_socket_on_port(int protocol, uint16_t port, DataGramSocket** out) {
  return pmc_create_datagram_socket_ex(protocol, port, out);
}

// What both variants share ---------------------------------------------------------------------------

bool CPmcNetworkHelperBase::is_ipx_text(const char* text) {
  // Eight digits, a colon and twelve digits make 21. The length is checked separately because
  // sscanf would ignore anything after the tenth pair.
  if (text == nullptr || std::strlen(text) != 21) return false;
  unsigned fields[10];
  return std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &fields[0], &fields[1], &fields[2], &fields[3],
                     &fields[4], &fields[5], &fields[6], &fields[7], &fields[8], &fields[9]) == 10;
}

// Finds the local address from which the destination would be reached. IPv4 and IPX are answered
// by the local network information, IPv6 by the adapter search below.
int CPmcNetworkHelperBase::get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out) {
  if (destination == nullptr || out == nullptr) return -2;
  *out = nullptr;
  switch (destination->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
    case IPmcNetworkAddress::PROTOCOL_IPX:
      return pmc_local_net_info_get_local_address_for(destination, out);
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      return local_address_for_ipv6(destination, out);
    default:
      return -2;
  }
}

// Asks the system which interface leads to the destination, then looks for the adapter with that
// index and hands out its first unicast address as text.
int CPmcNetworkHelperBase::local_address_for_ipv6(IPmcNetworkAddress* destination, IPmcNetworkAddress** out) {
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  // These entry points are bound at run time and may be null, so they are checked before use; -5
  // says that the system lacks them.
  if (pmc_ip_help_api_load() != 0 || NPmcIpHelpAPI::GetBestInterfaceEx == nullptr ||
      NPmcIpHelpAPI::GetAdaptersAddresses == nullptr || NPmcSocketAPI::getaddrinfo == nullptr)
    return -5;
  if (destination->get_text_string() == nullptr) return -2;
  CAddrInfo target;
  if (lookup_numeric(destination->get_text(), target) != 0) return -1;
  DWORD index = 0;
  if (NPmcIpHelpAPI::GetBestInterfaceEx(target.get()->ai_addr, &index) != NO_ERROR) return -5;
  const int family = target.get()->ai_family;
  ULONG size = 0;
  // The first call passes no buffer and just asks for the size, so the expected answer is the
  // overflow error. Anything else, including "no data", ends the search.
  if (NPmcIpHelpAPI::GetAdaptersAddresses(static_cast<ULONG>(family), CPmcAdapterInfo::kIpv6Flags, nullptr, nullptr,
                                          &size) != ERROR_BUFFER_OVERFLOW)
    return -1;
  auto* adapters = size != 0 ? static_cast<IP_ADAPTER_ADDRESSES*>(pmc_alloc(size)) : nullptr;
  if (adapters == nullptr) return -3;
  // Stays -1 when no adapter has the wanted index, or when the second read fails, for example
  // because the list has grown since the size was taken.
  int rc = -1;
  if (NPmcIpHelpAPI::GetAdaptersAddresses(static_cast<ULONG>(family), CPmcAdapterInfo::kIpv6Flags, nullptr, adapters,
                                          &size) == ERROR_SUCCESS) {
    for (const IP_ADAPTER_ADDRESSES* adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
      const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
      // Only the first unicast address of an adapter is considered; if it belongs to another
      // family, the adapter is passed over.
      if (unicast == nullptr || unicast->Address.lpSockaddr == nullptr ||
          unicast->Address.lpSockaddr->sa_family != family)
        continue;
      // Windows gives an adapter separate interface indexes for IPv4 and IPv6, and the two can
      // differ.
      const ULONG adapterIndex = family == AF_INET6 ? adapter->Ipv6IfIndex : adapter->IfIndex;
      if (adapterIndex != index) continue;
      char host[kHostBufferSize];
      // From here on, failures break out of the loop and do not return, because the adapter buffer
      // has to be freed below it.
      if (NPmcSocketAPI::getnameinfo(unicast->Address.lpSockaddr, unicast->Address.iSockaddrLength, host, sizeof host,
                                     nullptr, 0, NI_NUMERICHOST) != 0)
        break;
      IPmcNetworkAddress* address = pmc_create_network_address(&rc);
      if (address == nullptr) break;
      // The local address takes over the destination's protocol and port, so the port is not one
      // that is bound locally.
      rc = address->set(host, destination->get_protocol(), destination->get_port());
      if (rc != 0) {
        address->release();
        break;
      }
      *out = address;
      break;
    }
  }
  pmc_free(adapters);
  return rc;
}

// IPv4 is judged by the adapter list, with a trial socket as the fallback; IPv6 by its adapter
// list alone; other protocols by the trial socket alone. A transport that is missing is no error:
// the result is 0 with available false.
int CPmcNetworkHelperBase::is_transport_available(int protocol, bool* available) {
  if (available == nullptr) return -2;
  *available = false;
  if (protocol == IPmcNetworkAddress::PROTOCOL_IPV4) {
    if (pmc_ip_help_api_load() == 0 && NPmcIpHelpAPI::GetAdaptersInfo != nullptr) {
      ULONG size = 0;
      const ULONG answer = NPmcIpHelpAPI::GetAdaptersInfo(nullptr, &size);
      // The system says that there are no adapters. That is a definite answer, so the trial socket
      // is not needed.
      if (answer == ERROR_NO_DATA) return 0;
      if (answer == ERROR_BUFFER_OVERFLOW) {
        auto* list = size != 0 ? static_cast<IP_ADAPTER_INFO*>(pmc_alloc(size)) : nullptr;
        if (list == nullptr) return -3;
        // The list may have changed since its size was read. If this read fails, the buffer is
        // freed and the trial socket decides.
        const bool read = NPmcIpHelpAPI::GetAdaptersInfo(list, &size) == ERROR_SUCCESS;
        if (read) {
          // Only the first address of each adapter is looked at.
          for (const IP_ADAPTER_INFO* adapter = list; adapter != nullptr; adapter = adapter->Next)
            if (adapter->Type != MIB_IF_TYPE_LOOPBACK &&
                std::strcmp(adapter->IpAddressList.IpAddress.String, "0.0.0.0") != 0)
              *available = true;
        }
        pmc_free(list);
        if (read) return 0;
      }
    }
    // Without the adapter list: whether an IPv4 socket can be had.
  } else if (protocol == IPmcNetworkAddress::PROTOCOL_IPV6) {
    // Without the function there is no way to see IPv6 adapters, so IPv6 counts as not available.
    if (pmc_ip_help_api_load() != 0 || NPmcIpHelpAPI::GetAdaptersAddresses == nullptr) return 0;
    ULONG size = 0;
    if (NPmcIpHelpAPI::GetAdaptersAddresses(AF_INET6, CPmcAdapterInfo::kIpv6Flags, nullptr, nullptr, &size) !=
        ERROR_BUFFER_OVERFLOW)
      return 0;
    auto* list = size != 0 ? static_cast<IP_ADAPTER_ADDRESSES*>(pmc_alloc(size)) : nullptr;
    if (list == nullptr) return -3;
    if (NPmcIpHelpAPI::GetAdaptersAddresses(AF_INET6, CPmcAdapterInfo::kIpv6Flags, nullptr, list, &size) ==
        ERROR_SUCCESS) {
      for (const IP_ADAPTER_ADDRESSES* adapter = list; adapter != nullptr; adapter = adapter->Next)
        if (is_counted_ipv6_adapter(adapter) && !is_unspecified_ipv6(adapter->FirstUnicastAddress->Address.lpSockaddr))
          *available = true;
    }
    pmc_free(list);
    return 0;
  }
  // Creating the socket is the whole test. It is released straight away, and why a creation failed
  // is not passed on.
  DataGramSocket* socket = nullptr;
  *available = pmc_create_datagram_socket(protocol, &socket) == 0;
  if (socket != nullptr) socket->release();
  return 0;
}

int CPmcNetworkHelperBase::count_adapters(int protocol, uint32_t* count) {
  if (count == nullptr) return -2;
  *count = 0;
  if (protocol != IPmcNetworkAddress::PROTOCOL_IPV4 && protocol != IPmcNetworkAddress::PROTOCOL_IPV6) return -2;
  CPmcAdapterInfo info;
  int rc = info.is_available();
  if (rc != 0) return rc;
  if (protocol == IPmcNetworkAddress::PROTOCOL_IPV4) {
    IP_ADAPTER_INFO* first = nullptr;
    if ((rc = info.get_adapters_info(&first)) != 0) return rc;
    for (const IP_ADAPTER_INFO* adapter = first; adapter != nullptr; adapter = adapter->Next)
      if (adapter->Type != MIB_IF_TYPE_LOOPBACK) ++*count;
    return 0;
  }
  IP_ADAPTER_ADDRESSES* first = nullptr;
  if ((rc = info.get_adapter_addresses(&first)) != 0) return rc;
  for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter != nullptr; adapter = adapter->Next)
    if (is_counted_ipv6_adapter(adapter)) ++*count;
  return 0;
}

// Finds the adapter that has the given address and hands out its hardware address as text. An
// empty address text means the first adapter that qualifies. No match gives -7.
int CPmcNetworkHelperBase::get_adapter_mac(int protocol, const char* addressText, CPmcByteString** out) {
  if (addressText == nullptr || out == nullptr) return -2;
  *out = nullptr;
  if (protocol != IPmcNetworkAddress::PROTOCOL_IPV4 && protocol != IPmcNetworkAddress::PROTOCOL_IPV6) return -2;
  CPmcAdapterInfo info;
  int rc = info.is_available();
  if (rc != 0) return rc;
  char mac[18];
  if (protocol == IPmcNetworkAddress::PROTOCOL_IPV4) {
    IP_ADAPTER_INFO* first = nullptr;
    if ((rc = info.get_adapters_info(&first)) != 0) return rc;
    for (const IP_ADAPTER_INFO* adapter = first; adapter != nullptr; adapter = adapter->Next) {
      if (adapter->Type == MIB_IF_TYPE_LOOPBACK) continue;
      if (*addressText != '\0' && std::strcmp(adapter->IpAddressList.IpAddress.String, addressText) != 0) continue;
      format_mac(adapter->Address, mac);
      return new_byte_string(mac, out);
    }
    return -7;
  }
  IP_ADAPTER_ADDRESSES* first = nullptr;
  if ((rc = info.get_adapter_addresses(&first)) != 0) return rc;
  for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter != nullptr; adapter = adapter->Next) {
    if (!is_counted_ipv6_adapter(adapter)) continue;
    // Here each unicast address of the adapter is tried, whereas the IPv4 search above looks at
    // the first one alone.
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET6 || is_unspecified_ipv6(address)) continue;
      bool matches = *addressText == '\0';
      if (!matches) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        const BYTE* b = in6->sin6_addr.s6_addr;
        // Eight groups of four digits and seven colons make 39 characters, plus the terminator.
        char full[40];
        std::snprintf(full, sizeof full, "%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x", b[0],
                      b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        CPmcByteString* normalized = nullptr;
        // The full form is shortened by the helper itself, so the caller's text has to be in
        // normal form, letter case aside. For fe80::1 the full text "fe80:0000:...:0001" becomes
        // "fe80::1". The legacy helper does not know IPv6 texts and answers -7, which ends the
        // search.
        if ((rc = normalize_address(full, &normalized)) != 0) return rc;
        matches = equals_no_case(normalized->c_str(), addressText);
        // Link-local addresses are often written with their scope, so a second try adds it: scope
        // 3 turns "fe80::1" into "fe80::1%3". Either spelling is accepted.
        if (!matches && in6->sin6_scope_id != 0) {
          const std::string scoped = std::string(normalized->c_str()) + "%" + std::to_string(in6->sin6_scope_id);
          matches = equals_no_case(scoped.c_str(), addressText);
        }
        // Released before the result is looked at, because a match returns from the method.
        normalized->release();
      }
      if (matches) {
        format_mac(adapter->PhysicalAddress, mac);
        return new_byte_string(mac, out);
      }
    }
  }
  return -7;
}

// Compares the text with the hardware addresses of the adapters. It must be written as format_mac
// writes it, with dashes as in "00-A0-B0-C0-D0-E0"; capital and small letters are equal, but
// colons do not match.
int CPmcNetworkHelperBase::is_local_mac(const char* macText, bool* isLocal) {
  if (macText == nullptr || isLocal == nullptr) return -2;
  *isLocal = false;
  CPmcAdapterInfo info;
  int rc = info.is_available();
  if (rc != 0) return rc;
  char mac[18];
  IP_ADAPTER_INFO* first = nullptr;
  // The code of this call is not kept, since a failure merely leads on to the IPv6 list. Once the
  // IPv4 list has been read, its answer is final, even if it is "not local".
  if (info.get_adapters_info(&first) == 0) {
    for (const IP_ADAPTER_INFO* adapter = first; adapter != nullptr; adapter = adapter->Next) {
      if (adapter->Type == MIB_IF_TYPE_LOOPBACK) continue;
      format_mac(adapter->Address, mac);
      if (equals_no_case(mac, macText)) *isLocal = true;
    }
    return 0;
  }
  // Only when the IPv4 list cannot be read does the IPv6 list answer.
  IP_ADAPTER_ADDRESSES* addresses = nullptr;
  if ((rc = info.get_adapter_addresses(&addresses)) != 0) return rc;
  for (const IP_ADAPTER_ADDRESSES* adapter = addresses; adapter != nullptr; adapter = adapter->Next) {
    if (!is_counted_ipv6_adapter(adapter)) continue;
    format_mac(adapter->PhysicalAddress, mac);
    if (equals_no_case(mac, macText)) *isLocal = true;
  }
  return 0;
}

// The dual helper ----------------------------------------------------------------------------------------

int CPmcNetworkHelperDual::start_socket_library() { return pmc_socket_startup_v22(); }

// Tells the protocol from the text alone. The result is set to unknown first, so it has a defined
// value on each failure after the null check.
int CPmcNetworkHelperDual::get_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) {
  if (text == nullptr || protocol == nullptr) return -2;
  *protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  // IPX comes first because its pattern can be checked without the socket library.
  if (is_ipx_text(text)) {
    *protocol = IPmcNetworkAddress::PROTOCOL_IPX;
    return 0;
  }
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  CAddrInfo list;
  if (lookup_numeric(text, list) != 0) return -1;
  *protocol = pmc_protocol_from_family(list.get()->ai_family);
  return 0;
}

// Gives the normal spelling by turning the text into a socket address and back:
// "2001:0DB8:0000::0001" becomes "2001:db8::1". An IPX text is copied as it stands, capitals
// included.
int CPmcNetworkHelperDual::normalize_address(const char* text, CPmcByteString** out) {
  if (text == nullptr || out == nullptr) return -2;
  *out = nullptr;
  IPmcNetworkAddress::EProtocol protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  int rc = get_protocol(text, &protocol);
  if (rc != 0) return rc;
  if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) return new_byte_string(text, out);
  // The start made inside get_protocol was balanced when that call returned, so this lookup needs
  // one of its own.
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  CAddrInfo list;
  if (lookup_numeric(text, list) != 0) return -1;
  char host[kHostBufferSize];
  // NI_NUMERICHOST asks for digits; without it the system could answer with a host name.
  if (NPmcSocketAPI::getnameinfo(list.get()->ai_addr, static_cast<int>(list.get()->ai_addrlen), host, sizeof host,
                                 nullptr, 0, NI_NUMERICHOST) != 0)
    return -1;
  return new_byte_string(host, out);
}

// Looks the name up and hands out one address for each answer that can be written as a number. An
// entry that cannot be written is skipped, while a failure to store one ends the filling and
// becomes the result.
int CPmcNetworkHelperDual::resolve_host(const char* name, IPmcNetworkAddressList** out) {
  if (name == nullptr || out == nullptr) return -2;
  *out = nullptr;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  CAddrInfo results;
  if (NPmcSocketAPI::getaddrinfo(name, nullptr, &hints, results.out()) != 0) return -1;
  CResolvedList list;
  for (const addrinfo* entry = results.get(); entry != nullptr && list.filling(); entry = entry->ai_next) {
    char host[kHostBufferSize];
    char service[kServiceBufferSize];
    if (NPmcSocketAPI::getnameinfo(entry->ai_addr, static_cast<int>(entry->ai_addrlen), host, sizeof host, service,
                                   sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      continue;
    // No service was asked for in the lookup, so the port reads as "0". The new address has port 0
    // already, and set leaves it so.
    list.add(host, pmc_protocol_from_family(entry->ai_family),
             static_cast<uint16_t>(std::strtoul(service, nullptr, 10)));
  }
  return list.hand_out(out);
}

int CPmcNetworkHelperDual::get_host_name(const char* text, CPmcByteString** out) {
  if (text == nullptr || out == nullptr) return -2;
  *out = nullptr;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  CAddrInfo list;
  if (lookup_numeric(text, list) != 0) return -1;
  char host[kHostBufferSize];
  // NI_NAMEREQD makes an address without a name fail. Without it the call would succeed and return
  // the number again.
  if (NPmcSocketAPI::getnameinfo(list.get()->ai_addr, static_cast<int>(list.get()->ai_addrlen), host, sizeof host,
                                 nullptr, 0, NI_NAMEREQD) != 0)
    return -1;
  return new_byte_string(host, out);
}

// Looks up this machine's own host name and hands out the first address found, in numeric form.
int CPmcNetworkHelperDual::get_local_host_address(int protocol, IPmcNetworkAddress** out) {
  if (out == nullptr) return -2;
  *out = nullptr;
  if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) return -5;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  char name[kHostBufferSize];
  if (NPmcSocketAPI::gethostname(name, sizeof name) != 0) return -1;
  addrinfo hints{};
  // For the unknown protocol the family is 0, which is AF_UNSPEC, so the first answer may be of
  // either IP family.
  hints.ai_family = pmc_family_from_protocol(protocol);
  CAddrInfo list;
  if (NPmcSocketAPI::getaddrinfo(name, nullptr, &hints, list.out()) != 0 || list.get() == nullptr) return -1;
  char host[kHostBufferSize];
  char service[kServiceBufferSize];
  if (NPmcSocketAPI::getnameinfo(list.get()->ai_addr, static_cast<int>(list.get()->ai_addrlen), host, sizeof host,
                                 service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return -1;
  int rc = 0;
  IPmcNetworkAddress* address = pmc_create_network_address(&rc);
  if (address == nullptr) return rc;
  rc = address->set(host, pmc_protocol_from_family(list.get()->ai_family),
                    static_cast<uint16_t>(std::strtoul(service, nullptr, 10)));
  if (rc != 0) {
    address->release();
    return rc;
  }
  *out = address;
  return 0;
}

// Finds the port of a service by looking it up without a host and reading the port back as decimal
// text. That avoids taking the port out of a socket address whose layout depends on the family.
int CPmcNetworkHelperDual::get_service_port(const char* service, int protocol, uint16_t* port) {
  if (service == nullptr || port == nullptr) return -2;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = pmc_family_from_protocol(protocol);
  // Names are looked up as datagram services, in line with the datagram sockets made for this
  // library.
  hints.ai_socktype = SOCK_DGRAM;
  CAddrInfo list;
  if (NPmcSocketAPI::getaddrinfo(nullptr, service, &hints, list.out()) != 0 || list.get() == nullptr) return -1;
  char text[kServiceBufferSize];
  // The host part is left out by passing null and 0, so the text holds nothing but the port.
  if (NPmcSocketAPI::getnameinfo(list.get()->ai_addr, static_cast<int>(list.get()->ai_addrlen), nullptr, 0, text,
                                 sizeof text, NI_NUMERICSERV) != 0)
    return -1;
  *port = static_cast<uint16_t>(std::strtoul(text, nullptr, 10));
  return 0;
}

// The legacy helper ------------------------------------------------------------------------------------------

int CPmcNetworkHelperLegacy::start_socket_library() { return pmc_socket_startup_v11(); }

namespace {

// "%u.%u.%u.%u" with nothing after and every number below 256.
bool read_ipv4(const char* text, unsigned (&parts)[4]) {
  char extra = 0;
  if (std::sscanf(text, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &extra) != 4) return false;
  for (unsigned part : parts)
    if (part > 255) return false;
  return true;
}

}  // namespace

// Works by pattern alone, without the socket library. Texts that are neither dotted IPv4 nor IPX,
// IPv6 among them, are unknown and give -7.
int CPmcNetworkHelperLegacy::get_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) {
  if (text == nullptr || protocol == nullptr) return -2;
  unsigned parts[4];
  if (read_ipv4(text, parts)) {
    *protocol = IPmcNetworkAddress::PROTOCOL_IPV4;
    return 0;
  }
  if (is_ipx_text(text)) {
    *protocol = IPmcNetworkAddress::PROTOCOL_IPX;
    return 0;
  }
  *protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  return -7;
}

int CPmcNetworkHelperLegacy::normalize_address(const char* text, CPmcByteString** out) {
  if (text == nullptr || out == nullptr) return -2;
  *out = nullptr;
  unsigned parts[4];
  if (read_ipv4(text, parts)) {
    char rebuilt[16];
    std::snprintf(rebuilt, sizeof rebuilt, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return new_byte_string(rebuilt, out);
  }
  if (is_ipx_text(text)) return new_byte_string(text, out);
  return -7;
}

int CPmcNetworkHelperLegacy::resolve_host(const char* name, IPmcNetworkAddressList** out) {
  if (name == nullptr || out == nullptr) return -2;
  *out = nullptr;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  // The answer lives in storage that belongs to the socket library. It is not freed here and has
  // to be read before the next lookup on this thread.
  const hostent* host = NPmcSocketAPI::gethostbyname(name);
  if (host == nullptr) return -1;
  CResolvedList list;
  for (int i = 0; list.filling() && host->h_addr_list != nullptr && host->h_addr_list[i] != nullptr; ++i) {
    in_addr raw{};
    // The list holds plain byte pointers, so the address is copied into a proper structure and not
    // read through a cast.
    std::memcpy(&raw, host->h_addr_list[i], sizeof raw);
    // The text sits in a buffer that the next call overwrites. That is fine here, because add
    // stores a copy before the loop goes on.
    const char* text = NPmcSocketAPI::inet_ntoa(raw);
    if (text == nullptr)
      list.fail(-1);
    else
      list.add(text, pmc_protocol_from_family(host->h_addrtype), 0);
  }
  return list.hand_out(out);
}

int CPmcNetworkHelperLegacy::get_host_name(const char* text, CPmcByteString** out) {
  if (text == nullptr || out == nullptr) return -2;
  *out = nullptr;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  const ULONG address = NPmcSocketAPI::inet_addr(text);
  // inet_addr gives the same value for an unreadable text and for the broadcast address, so the
  // text itself has to tell the two apart.
  if (address == INADDR_NONE && std::strncmp(text, "255.255.255.255", 15) != 0) return -1;
  const hostent* host = NPmcSocketAPI::gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
  if (host == nullptr || host->h_name == nullptr) return -1;
  return new_byte_string(host->h_name, out);
}

int CPmcNetworkHelperLegacy::get_local_host_address(int protocol, IPmcNetworkAddress** out) {
  if (out == nullptr) return -2;
  *out = nullptr;
  // Apart from this refusal the protocol plays no part: the address and its protocol come from
  // what the host lookup returns.
  if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) return -5;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  char name[kHostBufferSize];
  if (NPmcSocketAPI::gethostname(name, sizeof name) != 0) return -1;
  const hostent* host = NPmcSocketAPI::gethostbyname(name);
  // An entry without addresses is treated like a failed lookup; otherwise the first address is
  // taken.
  if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr) return -1;
  in_addr raw{};
  std::memcpy(&raw, host->h_addr_list[0], sizeof raw);
  const char* text = NPmcSocketAPI::inet_ntoa(raw);
  if (text == nullptr) return -1;
  int rc = 0;
  IPmcNetworkAddress* address = pmc_create_network_address(&rc);
  if (address == nullptr) return rc;
  // The address takes its own copy of the text, so it does not depend on the socket library's
  // buffer after this.
  rc = address->set(text, pmc_protocol_from_family(host->h_addrtype), 0);
  if (rc != 0) {
    address->release();
    return rc;
  }
  *out = address;
  return 0;
}

// The protocol parameter has no name because it is not used: the lookup is for "udp" whatever the
// caller passes.
int CPmcNetworkHelperLegacy::get_service_port(const char* service, int, uint16_t* port) {
  if (service == nullptr || port == nullptr) return -2;
  CSocketLibraryUse use(start_socket_library());
  if (use.result() != 0) return use.result();
  const servent* entry = NPmcSocketAPI::getservbyname(service, "udp");
  if (entry == nullptr) return -1;
  // As the services database holds it: in network byte order.
  *port = static_cast<uint16_t>(entry->s_port);
  return 0;
}
