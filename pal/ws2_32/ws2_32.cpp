// The built-in socket library "ws2_32.dll" (also "wsock32.dll"): start-up,
// the last error, and the name and address services, with Windows' layouts,
// values and error codes over the host's resolver (ws2_32_host.cpp). The
// socket calls themselves join as further rows of the export table below.

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "pal/base/immortal.h"
#include "pal/base/module_internal.h"
#include <windows.h>
#include "pal/base/utf.h"
#include <winbase.h>
#include "pal/ws2_32/ws2_32_host.h"
#include "pal/ws2_32/ws2_32_internal.h"
#include "pal/ws2_32/ws2_32_sockhost.h"

namespace {

using pal::ws2::Fail;
using pal::ws2host::AddressEntry;
using pal::ws2host::SocketAddress;

// The low byte is the major version and the high byte the minor one.
constexpr WORD kHighestVersion = MAKEWORD(2, 2);

// Counts successful WSAStartup calls not yet matched by WSACleanup. The library counts as started
// while this is above zero, and it never drops below zero.
std::atomic<int> g_startups{0};

// Scripted hosts -------------------------------------------------------------------------

struct Script {
  // Held for every read or change of hosts, and released before a result is used.
  std::mutex lock;
  // Empty and absent mean different things. Without a value, lookups go to the host's resolver;
  // with an empty list, a script is in force that knows no names.
  std::optional<std::vector<pal::ScriptedHost>> hosts;
};

Script& TheScript() {
  // Built on first use, which the language makes thread-safe, so callers need no set-up step.
  static pal::detail::Immortal<Script> script;
  return script.Get();
}

// Folds only A to Z, whatever the locale, by adding 32. Bytes above 0x7F must match exactly, and
// the casts keep them from turning negative.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

// NotFound is a final answer from a script. Only NoScript lets a caller go on to the host's
// resolver.
enum class ScriptAnswer { NoScript, NotFound, Found };

// Copies the entry out while the lock is held, so the caller can go on using it after another
// thread replaces the script. The first host whose name or alias matches wins, in list order.
ScriptAnswer FindScriptedHost(std::string_view name, pal::ScriptedHost& found) {
  Script& script = TheScript();
  std::lock_guard guard(script.lock);
  if (!script.hosts) return ScriptAnswer::NoScript;
  for (const auto& host : *script.hosts) {
    bool matches = EqualNoCase(host.name, name);
    for (const auto& alias : host.aliases) matches = matches || EqualNoCase(alias, name);
    if (matches) {
      found = host;
      return ScriptAnswer::Found;
    }
  }
  return ScriptAnswer::NotFound;
}

bool SameAddress(const SocketAddress& a, const SocketAddress& b) {
  // IPv4 uses the first 4 bytes and IPv6 all 16. The families are compared before the bytes, and
  // port and scope play no part.
  const size_t size = a.family == AF_INET ? 4 : 16;
  return a.family == b.family && std::memcmp(a.bytes, b.bytes, size) == 0;
}

// The reverse lookup: each address text is parsed and compared in binary form, so different
// spellings of one IPv6 address match. Text that does not parse is passed over. The result is the
// host's main name, never an alias.
ScriptAnswer FindScriptedName(const SocketAddress& address, std::string& name) {
  Script& script = TheScript();
  std::lock_guard guard(script.lock);
  if (!script.hosts) return ScriptAnswer::NoScript;
  for (const auto& host : *script.hosts) {
    for (const auto& text : host.addresses) {
      SocketAddress known;
      if (pal::ws2host::ParseNumericAddress(text.c_str(), 0, known) && SameAddress(known, address)) {
        name = host.name;
        return ScriptAnswer::Found;
      }
    }
  }
  return ScriptAnswer::NotFound;
}

// Both name lookups test this before they consult the script, so a script cannot give "localhost"
// other addresses.
bool IsLocalhost(std::string_view name) { return EqualNoCase(name, "localhost"); }

std::string OwnHostName() { return pal::utf::ToUtf8(WStringView(pal::HostDnsName())); }

// Dotted IPv4 text ----------------------------------------------------------------------

// The forms inet_addr takes: "a.b.c.d", "a.b.c" (c fills 16 bits), "a.b" (b
// fills 24 bits) and "a", each part decimal, octal (leading 0) or hexadecimal
// (0x). The result is in network byte order.
bool ParseDottedIPv4(const char* text, ULONG& networkOrder) {
  // networkOrder is written only on success. For example, "10.1.2" gives the parts 10, 1 and 2.
  // The first two go to bits 24 and 16 and the last fills the low 16 bits, so the address is
  // 10.1.0.2.
  if (!text || !*text) return false;
  uint64_t parts[4] = {};
  int count = 0;
  const char* p = text;
  while (true) {
    if (count == 4) return false;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      // The leading zero is not skipped, so a plain "0" still has a digit to read. In "08" the
      // loop stops at the 8, which is no octal digit, and the text is refused further down.
      base = 8;
    }
    const char* start = p;
    uint64_t value = 0;
    while (true) {
      const char c = *p;
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0 || digit >= base) break;
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
      if (value > 0xFFFFFFFFu) return false;
      ++p;
    }
    // Turns down a part without digits, such as the gap in "1..2" or a bare "0x".
    if (p == start && base != 8) return false;
    parts[count++] = value;
    if (*p != '.') break;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Trailing blanks and tabs are accepted; anything else after the last part makes the text
  // invalid.
  if (*p != '\0') return false;
  // Indexed by the number of parts less one: a single part may fill 32 bits, the last of two 24,
  // of three 16 and of four 8.
  constexpr uint64_t kLastPartLimit[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  uint64_t value = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xFF) return false;
    value |= parts[i] << (24 - 8 * i);
  }
  if (parts[count - 1] > kLastPartLimit[count - 1]) return false;
  value |= parts[count - 1];
  // Taking the bytes from the top down gives network order whatever the host's own byte order is.
  const BYTE bytes[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value)};
  std::memcpy(&networkOrder, bytes, 4);
  return true;
}

// Host entries: one per thread, as Winsock keeps them --------------------------------------

struct HostEntryStore {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::array<char, 4>> addresses;
  // These two lists point into the strings and arrays above, so they have to be rebuilt whenever
  // those change.
  std::vector<char*> aliasList;
  std::vector<char*> addressList;
  hostent entry{};
};

// gethostbyname and gethostbyaddr share this, so an answer from either lasts until the thread's
// next successful call to one of them. Callers must not free it.
thread_local HostEntryStore t_hostEntry;

hostent* FillHostEntry(std::string name, std::vector<std::string> aliases,
                       const std::vector<std::array<char, 4>>& addresses) {
  // The data is put in place before any pointer to it is taken, because moving or growing a vector
  // afterwards could leave the lists pointing at old storage.
  HostEntryStore& store = t_hostEntry;
  store.name = std::move(name);
  store.aliases = std::move(aliases);
  store.addresses = addresses;
  store.aliasList.clear();
  for (auto& alias : store.aliases) store.aliasList.push_back(alias.data());
  // Callers walk both lists up to a null pointer. A host without aliases therefore gets a list
  // holding only the null, not a null list.
  store.aliasList.push_back(nullptr);
  store.addressList.clear();
  for (auto& address : store.addresses) store.addressList.push_back(address.data());
  store.addressList.push_back(nullptr);
  store.entry.h_name = store.name.data();
  store.entry.h_aliases = store.aliasList.data();
  store.entry.h_addrtype = static_cast<SHORT>(AF_INET);
  store.entry.h_length = 4;
  store.entry.h_addr_list = store.addressList.data();
  return &store.entry;
}

std::array<char, 4> Ipv4Bytes(const SocketAddress& address) {
  // Takes the first 4 bytes without looking at the family, so callers must pass IPv4 addresses
  // only.
  std::array<char, 4> bytes{};
  std::memcpy(bytes.data(), address.bytes, 4);
  return bytes;
}

// Socket addresses -----------------------------------------------------------------------------

SocketAddress LoopbackAddress(int family) {
  SocketAddress address;
  address.family = family;
  if (family == AF_INET) {
    address.bytes[0] = 127;
    address.bytes[3] = 1;
  } else {
    address.bytes[15] = 1;
  }
  return address;
}

// Returns the number of bytes the family uses, which becomes ai_addrlen. The port is copied
// without swapping, as LoadSockaddr does in the other direction. Any family other than AF_INET is
// stored as IPv6.
size_t StoreSockaddr(const SocketAddress& address, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  if (address.family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = address.port;
    std::memcpy(&in->sin_addr, address.bytes, 4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = address.port;
  in6->sin6_flowinfo = address.flowInfo;
  std::memcpy(&in6->sin6_addr, address.bytes, 16);
  in6->sin6_scope_id = address.scopeId;
  return sizeof(sockaddr_in6);
}

// Reads a Windows socket address; a Winsock error code when it cannot.
int LoadSockaddr(const SOCKADDR* sa, int length, SocketAddress& address) {
  // The family can be read only once the length covers it. Each branch then checks the length of
  // its full structure before touching the rest.
  if (!sa || length < static_cast<int>(sizeof(ADDRESS_FAMILY))) return WSAEFAULT;
  // Clears what an earlier value may have left, so an IPv4 address carries no flow label or scope.
  address = SocketAddress{};
  if (sa->sa_family == AF_INET) {
    if (length < static_cast<int>(sizeof(sockaddr_in))) return WSAEFAULT;
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    address.family = AF_INET;
    address.port = in->sin_port;
    std::memcpy(address.bytes, &in->sin_addr, 4);
    return 0;
  }
  if (sa->sa_family == AF_INET6) {
    if (length < static_cast<int>(sizeof(sockaddr_in6))) return WSAEFAULT;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    address.family = AF_INET6;
    address.port = in6->sin6_port;
    address.flowInfo = in6->sin6_flowinfo;
    std::memcpy(address.bytes, &in6->sin6_addr, 16);
    address.scopeId = in6->sin6_scope_id;
    return 0;
  }
  return WSAEAFNOSUPPORT;
}

// Address lists ----------------------------------------------------------------------------------

// One node of a getaddrinfo answer: the entry and its address in one block.
struct AddrInfoNode {
  // This has to stay the first member: the list is freed through addrinfo pointers, which must
  // equal the address calloc returned.
  addrinfo info;
  sockaddr_storage address;
};

void FreeAddrInfoList(PADDRINFOA list) {
  while (list) {
    // The link is read before its node is freed. The address needs no free of its own because it
    // shares the node's block, and a null list is simply a list with nothing to do.
    PADDRINFOA next = list->ai_next;
    std::free(list->ai_canonname);
    std::free(list);
    list = next;
  }
}

int BuildAddrInfoList(const std::vector<AddressEntry>& entries, const char* canonicalName, PADDRINFOA* result) {
  PADDRINFOA head = nullptr;
  // Points at the link to fill next, first the head and then each node's ai_next, so the entries
  // keep their order without a special case for the first.
  PADDRINFOA* tail = &head;
  for (const auto& entry : entries) {
    // Zeroed memory leaves ai_next and ai_canonname null, so the list is properly ended after
    // every step and can be freed halfway through.
    auto* node = static_cast<AddrInfoNode*>(std::calloc(1, sizeof(AddrInfoNode)));
    if (!node) {
      FreeAddrInfoList(head);
      return WSA_NOT_ENOUGH_MEMORY;
    }
    node->info.ai_family = entry.address.family;
    node->info.ai_socktype = entry.socktype;
    node->info.ai_protocol = entry.protocol;
    node->info.ai_addrlen = StoreSockaddr(entry.address, node->address);
    node->info.ai_addr = reinterpret_cast<sockaddr*>(&node->address);
    *tail = &node->info;
    tail = &node->info.ai_next;
  }
  // Only the first entry carries the canonical name. It is a strdup copy because FreeAddrInfoList
  // releases it with free.
  if (head && canonicalName) {
    head->ai_canonname = ::strdup(canonicalName);
    if (!head->ai_canonname) {
      FreeAddrInfoList(head);
      return WSA_NOT_ENOUGH_MEMORY;
    }
  }
  *result = head;
  return 0;
}

// Addresses of a name from the script, or loopback for "localhost".
int AddressesOf(const std::vector<SocketAddress>& candidates, const char* service, int flags, int family,
                int socktype, int protocol, std::vector<AddressEntry>& entries) {
  uint16_t port = 0;
  // The service is resolved before the addresses are filtered, so an unknown service is reported
  // even when no address would fit.
  if (const int rc = pal::ws2host::ResolveService(service, socktype, (flags & AI_NUMERICSERV) != 0, port)) return rc;
  // Each candidate is taken by value, so setting the port leaves the caller's list alone.
  for (SocketAddress address : candidates) {
    if (family != AF_UNSPEC && address.family != family) continue;
    address.port = port;
    entries.push_back(AddressEntry{address, socktype, protocol});
  }
  // The name exists but has no address of the wanted family, as when AF_INET6 is asked of a host
  // listed only with IPv4.
  return entries.empty() ? WSANO_DATA : 0;
}

// Winsock entry points ------------------------------------------------------------------------

int WSAAPI Ws2GetHostName(char* name, int namelen) {
  if (!pal::ws2::IsStarted()) return Fail(WSANOTINITIALISED, SOCKET_ERROR);
  const std::string host = OwnHostName();
  // The terminating NUL needs room as well: a 5-character name takes a buffer of 6. The sign is
  // tested before the cast, which would turn a negative length into a huge one. Nothing is written
  // on failure.
  if (!name || namelen <= 0 || host.size() + 1 > static_cast<size_t>(namelen)) return Fail(WSAEFAULT, SOCKET_ERROR);
  std::memcpy(name, host.c_str(), host.size() + 1);
  return 0;
}

hostent* WSAAPI Ws2GetHostByName(const char* name) {
  // The sources are tried in a fixed order: dotted text, "localhost", the script, then the host's
  // resolver. The first that applies gives the final answer.
  if (!pal::ws2::IsStarted()) return Fail(WSANOTINITIALISED, static_cast<hostent*>(nullptr));
  try {
    // No name asks for this machine, as gethostname names it.
    const std::string wanted = name && *name ? std::string(name) : OwnHostName();
    ULONG numeric = 0;
    // An address written as text is its own answer, with no lookup. The short forms count too, so
    // the name "1" yields 0.0.0.1.
    if (ParseDottedIPv4(wanted.c_str(), numeric)) {
      std::array<char, 4> bytes{};
      std::memcpy(bytes.data(), &numeric, 4);
      return FillHostEntry(wanted, {}, {bytes});
    }
    if (IsLocalhost(wanted)) return FillHostEntry(wanted, {}, {Ipv4Bytes(LoopbackAddress(AF_INET))});

    std::vector<std::array<char, 4>> addresses;
    pal::ScriptedHost scripted;
    switch (FindScriptedHost(wanted, scripted)) {
      case ScriptAnswer::Found: {
        for (const auto& text : scripted.addresses) {
          SocketAddress address;
          // Only IPv4 text parses with AF_INET, so IPv6 entries drop out. If nothing is left, the
          // host is known but has no usable data, which is WSANO_DATA and not "not found".
          if (pal::ws2host::ParseNumericAddress(text.c_str(), AF_INET, address))
            addresses.push_back(Ipv4Bytes(address));
        }
        if (addresses.empty()) return Fail(WSANO_DATA, static_cast<hostent*>(nullptr));
        return FillHostEntry(scripted.name, scripted.aliases, addresses);
      }
      case ScriptAnswer::NotFound:
        return Fail(WSAHOST_NOT_FOUND, static_cast<hostent*>(nullptr));
      case ScriptAnswer::NoScript:
        break;
    }
    std::vector<AddressEntry> entries;
    std::string canonical;
    // AF_INET keeps the answer to addresses that Ipv4Bytes can copy, and AI_CANONNAME asks for the
    // name that becomes h_name.
    if (const int rc = pal::ws2host::ResolveAddresses(wanted.c_str(), nullptr, AI_CANONNAME, AF_INET, 0, 0, entries,
                                                      canonical))
      return Fail(rc, static_cast<hostent*>(nullptr));
    for (const auto& entry : entries) addresses.push_back(Ipv4Bytes(entry.address));
    return FillHostEntry(canonical.empty() ? wanted : canonical, {}, addresses);
  } catch (const std::bad_alloc&) {
    return Fail(WSAENOBUFS, static_cast<hostent*>(nullptr));
  }
}

hostent* WSAAPI Ws2GetHostByAddr(const char* addr, int len, int type) {
  if (!pal::ws2::IsStarted()) return Fail(WSANOTINITIALISED, static_cast<hostent*>(nullptr));
  if (!addr) return Fail(WSAEFAULT, static_cast<hostent*>(nullptr));
  // Host entries here carry IPv4 addresses only.
  if (type != AF_INET) return Fail(WSAEAFNOSUPPORT, static_cast<hostent*>(nullptr));
  // A longer length is accepted, and only the first 4 bytes are read. They are a binary address in
  // network order, not text.
  if (len < 4) return Fail(WSAEFAULT, static_cast<hostent*>(nullptr));
  try {
    SocketAddress address;
    address.family = AF_INET;
    std::memcpy(address.bytes, addr, 4);
    std::string name;
    switch (FindScriptedName(address, name)) {
      case ScriptAnswer::Found:
        break;
      case ScriptAnswer::NotFound:
        // Under a script, a 127.x.x.x address it does not list is still "localhost"; any other
        // unlisted address is unknown.
        if (address.bytes[0] != 127) return Fail(WSAHOST_NOT_FOUND, static_cast<hostent*>(nullptr));
        name = "localhost";
        break;
      case ScriptAnswer::NoScript: {
        std::string unused;
        // NI_NAMEREQD makes an address without a name an error; otherwise its numeric text could
        // come back as if it were a host name.
        if (const int rc = pal::ws2host::ResolveNameInfo(address, true, false, NI_NAMEREQD, name, unused))
          return Fail(rc, static_cast<hostent*>(nullptr));
        break;
      }
    }
    return FillHostEntry(name, {}, {Ipv4Bytes(address)});
  } catch (const std::bad_alloc&) {
    return Fail(WSAENOBUFS, static_cast<hostent*>(nullptr));
  }
}

// Service entries: one per thread, as host entries.
struct ServiceEntryStore {
  // Owns the strings that the alias list and the entry below point into.
  pal::ws2host::ServiceEntry service;
  std::vector<char*> aliasList;
  servent entry{};
};

// Each successful getservbyname overwrites this, so a result lasts until the same thread's next
// one.
thread_local ServiceEntryStore t_serviceEntry;

servent* WSAAPI Ws2GetServByName(const char* name, const char* proto) {
  if (!pal::ws2::IsStarted()) return Fail(WSANOTINITIALISED, static_cast<servent*>(nullptr));
  if (!name) return Fail(WSAEFAULT, static_cast<servent*>(nullptr));
  try {
    ServiceEntryStore& store = t_serviceEntry;
    // The lookup fills a local first, so a failed call leaves the thread's previous entry as it
    // was.
    pal::ws2host::ServiceEntry found;
    if (const int rc = pal::ws2host::LookupService(name, proto, found)) {
      // Windows answers an unknown service with WSANO_DATA.
      return Fail(rc == WSATYPE_NOT_FOUND ? WSANO_DATA : rc, static_cast<servent*>(nullptr));
    }
    // Moved into its final place before the pointers are taken, as in FillHostEntry.
    store.service = std::move(found);
    store.aliasList.clear();
    for (auto& alias : store.service.aliases) store.aliasList.push_back(alias.data());
    store.aliasList.push_back(nullptr);
    store.entry.s_name = store.service.name.data();
    store.entry.s_aliases = store.aliasList.data();
    store.entry.s_proto = store.service.protocol.data();
    // s_port is signed, so a value above 32767 shows as negative, but its 16 bits are unchanged.
    store.entry.s_port = static_cast<SHORT>(store.service.port);
    return &store.entry;
  } catch (const std::bad_alloc&) {
    return Fail(WSAENOBUFS, static_cast<servent*>(nullptr));
  }
}

ULONG WSAAPI Ws2InetAddr(const char* cp) {
  ULONG address = INADDR_NONE;
  if (!ParseDottedIPv4(cp, address)) return INADDR_NONE;
  return address;
}

char* WSAAPI Ws2InetNtoa(in_addr in) {
  thread_local char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2, in.S_un.S_un_b.s_b3,
                in.S_un.S_un_b.s_b4);
  return text;
}

// Swapping twice restores the value, so this one function is exported as both htons and ntohs.
// Port 80, 0x0050, becomes 0x5000; the cast drops the bits that the shift pushed above 16.
USHORT WSAAPI Ws2Htons(USHORT value) { return static_cast<USHORT>((value << 8) | (value >> 8)); }

// Exported as htonl and ntohl for the same reason: 0x7F000001 becomes 0x0100007F and back.
ULONG WSAAPI Ws2Htonl(ULONG value) { return __builtin_bswap32(value); }

INT WSAAPI Ws2GetAddrInfo(PCSTR node, PCSTR service, const ADDRINFOA* hints, PADDRINFOA* result) {
  // Cleared before anything can fail, so the caller never finds a stale list after an error. The
  // failures below pass their code to Fail twice because getaddrinfo returns the error itself and
  // not SOCKET_ERROR.
  if (result) *result = nullptr;
  if (!pal::ws2::IsStarted()) return Fail(WSANOTINITIALISED, WSANOTINITIALISED);
  if (!result) return Fail(WSAEINVAL, WSAEINVAL);
  if (!node && !service) return Fail(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
  int flags = 0, family = AF_UNSPEC, socktype = 0, protocol = 0;
  if (hints) {
    // Only the first four hint fields are input. The others describe answers and must be zero or
    // null.
    if (hints->ai_addrlen || hints->ai_canonname || hints->ai_addr || hints->ai_next)
      return Fail(WSANO_RECOVERY, WSANO_RECOVERY);
    flags = hints->ai_flags;
    family = hints->ai_family;
    socktype = hints->ai_socktype;
    protocol = hints->ai_protocol;
  }
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) return Fail(WSAEAFNOSUPPORT, WSAEAFNOSUPPORT);
  // Zero means any type, and SOCK_SEQPACKET is the highest type number accepted.
  if (socktype < 0 || socktype > SOCK_SEQPACKET) return Fail(WSAESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT);
  // Without a node there is no name whose canonical form could be returned.
  if ((flags & AI_CANONNAME) && !node) return Fail(WSAEINVAL, WSAEINVAL);
  try {
    // An empty name asks for this machine's own addresses.
    const std::string wanted = node ? (*node ? std::string(node) : OwnHostName()) : std::string();
    std::vector<AddressEntry> entries;
    // Starts as the name asked for, and stays so for "localhost", whose branch sets no other.
    std::string canonical = wanted;
    int rc = 0;
    SocketAddress numeric;
    pal::ScriptedHost scripted;
    // Neither case needs a name looked up, so both go to the host's resolver even while a script
    // is set.
    if (!node || pal::ws2host::ParseNumericAddress(wanted.c_str(), 0, numeric)) {
      rc = pal::ws2host::ResolveAddresses(node ? wanted.c_str() : nullptr, service, flags, family, socktype, protocol,
                                          entries, canonical);
    } else if (flags & AI_NUMERICHOST) {
      // The text is not a numeric address, and this flag forbids looking it up as a name.
      rc = WSAHOST_NOT_FOUND;
    } else if (IsLocalhost(wanted)) {
      rc = AddressesOf({LoopbackAddress(AF_INET6), LoopbackAddress(AF_INET)}, service, flags, family, socktype,
                       protocol, entries);
    } else {
      switch (FindScriptedHost(wanted, scripted)) {
        case ScriptAnswer::Found: {
          std::vector<SocketAddress> candidates;
          for (const auto& text : scripted.addresses) {
            SocketAddress address;
            if (pal::ws2host::ParseNumericAddress(text.c_str(), 0, address)) candidates.push_back(address);
          }
          // A host found through an alias is reported under its main name.
          canonical = scripted.name;
          rc = AddressesOf(candidates, service, flags, family, socktype, protocol, entries);
          break;
        }
        case ScriptAnswer::NotFound:
          rc = WSAHOST_NOT_FOUND;
          break;
        case ScriptAnswer::NoScript:
          rc = pal::ws2host::ResolveAddresses(wanted.c_str(), service, flags, family, socktype, protocol, entries,
                                              canonical);
          break;
      }
    }
    if (rc == 0)
      rc = BuildAddrInfoList(entries, (flags & AI_CANONNAME) ? canonical.c_str() : nullptr, result);
    // The list is stored only when it is complete, so on every error path the caller's pointer is
    // still null.
    if (rc != 0) return Fail(rc, rc);
    return 0;
  } catch (const std::bad_alloc&) {
    return Fail(WSA_NOT_ENOUGH_MEMORY, WSA_NOT_ENOUGH_MEMORY);
  }
}

void WSAAPI Ws2FreeAddrInfo(PADDRINFOA list) { FreeAddrInfoList(list); }

bool CopyOut(const std::string& text, PCHAR buffer, DWORD size) {
  // All or nothing: the text is never cut short. The size must include the NUL, so "http" needs 5
  // bytes.
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

INT WSAAPI Ws2GetNameInfo(const SOCKADDR* sa, int salen, PCHAR host, DWORD hostlen, PCHAR serv, DWORD servlen,
                          INT flags) {
  if (!pal::ws2::IsStarted()) return Fail(WSANOTINITIALISED, WSANOTINITIALISED);
  SocketAddress address;
  if (const int rc = LoadSockaddr(sa, salen, address)) return Fail(rc, rc);
  // A null buffer or a zero length means that half is not wanted, but at least one half must be.
  const bool wantHost = host && hostlen > 0;
  const bool wantService = serv && servlen > 0;
  if (!wantHost && !wantService) return Fail(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
  try {
    std::string hostText;
    if (wantHost) {
      std::string name;
      // Starting from NotFound lets NI_NUMERICHOST skip the lookup and fall through to the numeric
      // text. With NI_NAMEREQD set as well, the same path ends in WSAHOST_NOT_FOUND.
      ScriptAnswer answer = ScriptAnswer::NotFound;
      if (!(flags & NI_NUMERICHOST)) answer = FindScriptedName(address, name);
      if (answer == ScriptAnswer::NoScript) {
        std::string unused;
        if (const int rc = pal::ws2host::ResolveNameInfo(address, true, false, flags, hostText, unused))
          return Fail(rc, rc);
      } else if (answer == ScriptAnswer::Found) {
        // NI_NOFQDN keeps the part before the first dot: "pc.example" becomes "pc". A name without
        // a dot is kept whole, since find then gives npos.
        hostText = (flags & NI_NOFQDN) ? name.substr(0, name.find('.')) : name;
      } else if (flags & NI_NAMEREQD) {
        return Fail(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
      } else {
        hostText = pal::ws2host::FormatNumericAddress(address);
      }
    }
    // Both texts are ready before either is copied. The host is copied first, so its buffer may
    // already be filled when the service's turns out too small.
    const std::string serviceText =
        wantService ? pal::ws2host::FormatService(address.port, (flags & NI_DGRAM) != 0, (flags & NI_NUMERICSERV) != 0)
                    : std::string();
    // A buffer too small for the answer is a fault of the caller's arguments.
    if ((wantHost && !CopyOut(hostText, host, hostlen)) || (wantService && !CopyOut(serviceText, serv, servlen)))
      return Fail(WSAEFAULT, WSAEFAULT);
    return 0;
  } catch (const std::bad_alloc&) {
    return Fail(WSA_NOT_ENOUGH_MEMORY, WSA_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

// Start-up and the last error -------------------------------------------------------------

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  // The version word holds the major number in its low byte, so 0x0202 is version 2.2.
  const BYTE major = LOBYTE(wVersionRequested);
  const BYTE minor = HIBYTE(wVersionRequested);
  // Errors here are plain return values and do not go through Fail.
  if (!lpWSAData) return WSAEFAULT;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  lpWSAData->wHighVersion = kHighestVersion;
  std::snprintf(lpWSAData->szDescription, sizeof lpWSAData->szDescription, "WinSock 2.0");
  std::snprintf(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
  // Versions 1.0 to 2.2 are served; a later one is answered with 2.2, which
  // the caller may take or refuse.
  if (major == 0) {
    // The structure is filled in, but the count is not raised, so a refused caller owes no
    // WSACleanup.
    lpWSAData->wVersion = kHighestVersion;
    return WSAVERNOTSUPPORTED;
  }
  // The minor number is capped within its major version: 1.5 is answered with 1.1, 2.0 stays 2.0
  // and 2.9 becomes 2.2. A request for 3.0 falls to the last branch and gets 2.2.
  if (major == 1)
    lpWSAData->wVersion = MAKEWORD(1, minor > 1 ? 1 : minor);
  else if (major == 2)
    lpWSAData->wVersion = MAKEWORD(2, minor > 2 ? 2 : minor);
  else
    lpWSAData->wVersion = kHighestVersion;
  if (major == 1) {
    // Winsock 1.1 callers still read these limits.
    lpWSAData->iMaxSockets = 32767;
    lpWSAData->iMaxUdpDg = 65467;
  }
  // Reached only on success, so each successful start needs one WSACleanup of its own.
  ++g_startups;
  return 0;
}

int WSACleanup() {
  int current = g_startups.load();
  // Lowers the count only while it is positive. A failed exchange reloads current and tries again.
  // If two threads clean up a count of 1, one takes it to 0 and the other sees 0 and fails. A
  // plain decrement could reach -1 and cancel out a later start. After a successful exchange
  // current still holds the old, positive value, which the next test relies on.
  while (current > 0 && !g_startups.compare_exchange_weak(current, current - 1)) {
  }
  if (current <= 0) return Fail(WSANOTINITIALISED, SOCKET_ERROR);
  return 0;
}

// Winsock keeps its error in the thread's last-error slot, as GetLastError.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }

// The slot is shared with SetLastError, so any later call that sets a Win32 error replaces this
// one.
void WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

namespace pal {

namespace ws2 {
// The answer holds for the moment of the call only; another thread may start or clean up right
// after it.
bool IsStarted() { return g_startups.load() > 0; }
}  // namespace ws2

// Replaces the whole script rather than adding to it. An empty list still counts as a script,
// under which unlisted names are not found.
void SetScriptedHosts(std::vector<ScriptedHost> hosts) {
  Script& script = TheScript();
  std::lock_guard guard(script.lock);
  script.hosts = std::move(hosts);
}

void ClearScriptedHosts() {
  Script& script = TheScript();
  std::lock_guard guard(script.lock);
  // Removes the value itself, which sends lookups back to the host's resolver; assigning an empty
  // list would not.
  script.hosts.reset();
}

namespace detail {

// Entry points with the ordinals Winsock has always given them (name-only
// entry points have none).
std::vector<ModuleExport> Ws2_32Exports() {
  // Callers may import by name or by ordinal, so a row's number is as much a part of the interface
  // as its name. Both directions of each byte-order conversion share one function, and the socket
  // calls come from pal::ws2.
  return {
      Export("WSAStartup", &WSAStartup, 115),
      Export("WSACleanup", &WSACleanup, 116),
      Export("WSAGetLastError", &WSAGetLastError, 111),
      Export("WSASetLastError", &WSASetLastError, 112),
      Export("gethostname", &Ws2GetHostName, 57),
      Export("gethostbyname", &Ws2GetHostByName, 52),
      Export("inet_addr", &Ws2InetAddr, 11),
      Export("inet_ntoa", &Ws2InetNtoa, 12),
      Export("htons", &Ws2Htons, 9),
      Export("ntohs", &Ws2Htons, 15),
      Export("htonl", &Ws2Htonl, 8),
      Export("ntohl", &Ws2Htonl, 14),
      Export("getaddrinfo", &Ws2GetAddrInfo),
      Export("getnameinfo", &Ws2GetNameInfo),
      Export("freeaddrinfo", &Ws2FreeAddrInfo),
      Export("gethostbyaddr", &Ws2GetHostByAddr, 51),
      Export("getservbyname", &Ws2GetServByName, 55),
      Export("socket", &pal::ws2::Socket, 23),
      Export("bind", &pal::ws2::Bind, 2),
      Export("getsockname", &pal::ws2::GetSockName, 6),
      Export("getsockopt", &pal::ws2::GetSockOpt, 7),
      Export("setsockopt", &pal::ws2::SetSockOpt, 21),
      Export("sendto", &pal::ws2::SendTo, 20),
      Export("recvfrom", &pal::ws2::RecvFrom, 17),
      Export("select", &pal::ws2::Select, 18),
      Export("closesocket", &pal::ws2::CloseSocket, 3),
      Export("connect", &pal::ws2::Connect, 4),
      Export("listen", &pal::ws2::Listen, 13),
      Export("ioctlsocket", &pal::ws2::IoctlSocket, 10),
      Export("recv", &pal::ws2::Recv, 16),
      Export("send", &pal::ws2::Send, 19),
      Export("accept", &pal::ws2::Accept, 1),
      Export("__WSAFDIsSet", &__WSAFDIsSet, 151),
  };
}

}  // namespace detail
}  // namespace pal
