/*
 * Finds this machine's own address by looking its host name up through a socket library that is
 * loaded for the one call. Both functions let CAddressResult clear the answer and check the
 * buffer, then load the library, bind entry points, start Winsock, read the host name and walk the
 * addresses found. Objects are declared in the order they depend on each other, so their
 * destructors free the address lists first, then end Winsock, then unload the library. Failures
 * leave through Fail, which keeps the empty text and the code in step.
 */
#include "pf/common/LocalAddress.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <libloaderapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace Otpf {

namespace {

constexpr int kHostNameBuffer = 260;
constexpr char kIPv4Loopback[] = "127.0.0.1";
constexpr char kIPv6Loopback[] = "::1";

// "Ws2_32" for the length of one call; unloaded whatever the outcome.
class CSocketLibrary {
 public:
  // A failed load leaves m_module null; Bind then answers false for every name, so callers need no
  // separate check.
  CSocketLibrary() : m_module(LoadLibraryW(W("Ws2_32"))) {}
  ~CSocketLibrary() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  CSocketLibrary(const CSocketLibrary&) = delete;
  CSocketLibrary& operator=(const CSocketLibrary&) = delete;

  // Binds an entry point; false (and the pointer null) when it is missing.
  template <class Fn>
  bool Bind(LPCSTR name, Fn& fn) const {
    fn = m_module != nullptr ? pal::ProcCast<Fn>(GetProcAddress(m_module, name)) : nullptr;
    return fn != nullptr;
  }

 private:
  HMODULE m_module;
};

// Winsock started for one call; cleaned up when its start-up succeeded.
class CWinsockSession {
 public:
  // Started and usable are kept apart because WSAStartup can succeed and still offer a version
  // below 2.2. Such a session is refused, but it still owes its WSACleanup.
  CWinsockSession(LPFN_WSASTARTUP startup, LPFN_WSACLEANUP cleanup) : m_cleanup(cleanup) {
    WSADATA data{};
    if (startup(MAKEWORD(2, 2), &data) != 0) return;
    m_started = true;
    m_usable = LOBYTE(data.wVersion) == 2 && HIBYTE(data.wVersion) == 2;
  }
  ~CWinsockSession() {
    if (m_started) m_cleanup();
  }
  CWinsockSession(const CWinsockSession&) = delete;
  CWinsockSession& operator=(const CWinsockSession&) = delete;

  bool IsUsable() const { return m_usable; }

 private:
  LPFN_WSACLEANUP m_cleanup;
  bool m_started = false;
  bool m_usable = false;
};

// Winsock started and this machine's host name read, for one look-up. The
// caller binds its own entry points first: every entry point of the look-up
// must be there, or none is used.
class CLocalHostSession {
 public:
  // kAddressOk, or the code of the step that failed.
  WORD Open(const CSocketLibrary& library, bool callerBound) {
    LPFN_WSASTARTUP startup = nullptr;
    LPFN_WSACLEANUP cleanup = nullptr;
    LPFN_GETHOSTNAME getHostName = nullptr;
    // The chain stops at the first missing name, and nothing has been started by then, so this
    // exit has no Winsock clean-up to do.
    const bool bound = callerBound && library.Bind("WSAStartup", startup) && library.Bind("WSACleanup", cleanup) &&
                       library.Bind("gethostname", getHostName);
    if (!bound) return kAddressNoLibrary;
    // Built in place because the entry points are known only now and a session cannot be copied.
    // It stays in m_session when a later step fails, so the destructor still cleans up.
    m_session.emplace(startup, cleanup);
    if (!m_session->IsUsable()) return kAddressNoWinsock;
    if (getHostName(m_hostName, kHostNameBuffer) != 0) return kAddressNoHostName;
    m_hostName[kHostNameBuffer - 1] = '\0';
    return kAddressOk;
  }

  const char* HostName() const { return m_hostName; }

 private:
  std::optional<CWinsockSession> m_session;
  char m_hostName[kHostNameBuffer] = {};
};

// Sets the code and the empty answer; a buffer too small for any address
// text is refused before anything is loaded, and nothing beyond its size is
// ever written.
class CAddressResult {
 public:
  // The success code is stored up front and Succeed relies on it, since Succeed writes just the
  // text.
  CAddressResult(char* buffer, size_t size, WORD* code) : m_buffer(buffer), m_size(size), m_code(code) {
    if (m_buffer != nullptr && m_size > 0) m_buffer[0] = '\0';
    SetCode(kAddressOk);
  }

  bool HasRoom() const { return m_buffer != nullptr && m_size >= kLocalAddressBufferSize; }

  int Fail(WORD code) {
    if (m_buffer != nullptr && m_size > 0) m_buffer[0] = '\0';
    SetCode(code);
    return 0;
  }

  // The size test counts the closing zero: 32 hex digits need 33 bytes. Text that does not fit is
  // refused, not cut.
  int Succeed(const std::string& text) {
    if (m_buffer == nullptr || text.size() + 1 > m_size) return Fail(kAddressBufferTooSmall);
    std::memcpy(m_buffer, text.c_str(), text.size() + 1);
    return 1;
  }

 private:
  void SetCode(WORD code) {
    if (m_code != nullptr) *m_code = code;
  }

  char* m_buffer;
  size_t m_size;
  WORD* m_code;
};

bool IsIPv4LinkLocal(const unsigned char* address) { return address[0] == 169 && address[1] == 254; }

bool IsIPv6LinkLocal(const in6_addr& address) { return address.s6_addr[0] == 0xFE && address.s6_addr[1] == 0x80; }

// fe80::1 and fe80::ffff:ffff:ffff:fffd are reserved and never name this
// machine to others.
bool IsReservedLinkLocal(const in6_addr& address) {
  static constexpr BYTE kOne[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr BYTE kFffd[16] = {0xFE, 0x80, 0,    0,    0,    0,    0,    0,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD};
  return std::memcmp(address.s6_addr, kOne, 16) == 0 || std::memcmp(address.s6_addr, kFffd, 16) == 0;
}

// The high four bits come first, so 0xFE becomes "fe", and a byte below 16 keeps its leading zero.
// That is what makes the length a fixed 32.
std::string HexOf(const BYTE (&bytes)[16]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (BYTE b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Frees an address list when the scope ends.
class CAddressList {
 public:
  explicit CAddressList(LPFN_FREEADDRINFO freeList) : m_free(freeList) {}
  ~CAddressList() {
    if (m_list != nullptr) m_free(m_list);
  }
  CAddressList(const CAddressList&) = delete;
  CAddressList& operator=(const CAddressList&) = delete;

  // Gives the look-up the place for its list. Use it for one look-up per object: a second would
  // overwrite m_list, and the first list would no longer be freed.
  PADDRINFOA* Out() { return &m_list; }
  const addrinfo* Get() const { return m_list; }

 private:
  LPFN_FREEADDRINFO m_free;
  PADDRINFOA m_list = nullptr;
};

}  // namespace

int GetLocalIPv4Address(char* buffer, size_t bufferSize, WORD* code) {
  CAddressResult result(buffer, bufferSize, code);
  if (!result.HasRoom()) return result.Fail(kAddressBufferTooSmall);
  try {
    // Must be declared before local: destruction runs backwards, and WSACleanup has to be called
    // while the library holding it is still loaded.
    const CSocketLibrary library;
    LPFN_GETHOSTBYNAME getHostByName = nullptr;
    LPFN_INET_NTOA inetNtoa = nullptr;
    LPFN_INET_ADDR inetAddr = nullptr;
    CLocalHostSession local;
    const WORD opened = local.Open(library, library.Bind("gethostbyname", getHostByName) &&
                                                library.Bind("inet_ntoa", inetNtoa) &&
                                                library.Bind("inet_addr", inetAddr));
    if (opened != kAddressOk) return result.Fail(opened);
    const hostent* host = getHostByName(local.HostName());
    if (host == nullptr) return result.Fail(kAddressHostLookup);

    // The first address other than loopback wins; a link-local address only
    // stands in when nothing better is listed.
    std::string primary;
    std::string fallback;
    for (int i = 0; host->h_addr_list != nullptr && host->h_addr_list[i] != nullptr; ++i) {
      in_addr address{};
      std::memcpy(&address, host->h_addr_list[i], sizeof address);
      // inet_ntoa reuses its own buffer, so the text is copied into current before the next call.
      const char* text = inetNtoa(address);
      const std::string current = text != nullptr ? text : "";
      if (fallback.empty() && IsIPv4LinkLocal(reinterpret_cast<const unsigned char*>(host->h_addr_list[i]))) {
        fallback = current;
        continue;
      }
      primary = current;
      if (primary != kIPv4Loopback) break;
    }
    if (primary == kIPv4Loopback) {
      if (fallback.empty()) return result.Fail(kAddressLoopbackOnly);
      primary = fallback;
    } else if (primary.empty()) {
      if (fallback.empty()) return result.Fail(kAddressNotFound);
      primary = fallback;
    }
    return result.Succeed(primary);
  } catch (const std::exception&) {
    return result.Fail(kAddressNotFound);
  }
}

int GetLocalIPv6Address(char* buffer, size_t bufferSize, WORD* code) {
  CAddressResult result(buffer, bufferSize, code);
  if (!result.HasRoom()) return result.Fail(kAddressBufferTooSmall);
  try {
    const CSocketLibrary library;
    LPFN_GETADDRINFO getAddrInfo = nullptr;
    LPFN_GETNAMEINFO getNameInfo = nullptr;
    LPFN_FREEADDRINFO freeAddrInfo = nullptr;
    CLocalHostSession local;
    const WORD opened = local.Open(library, library.Bind("getaddrinfo", getAddrInfo) &&
                                                library.Bind("getnameinfo", getNameInfo) &&
                                                library.Bind("freeaddrinfo", freeAddrInfo));
    if (opened != kAddressOk) return result.Fail(opened);

    // Declared after local so that the list is freed before Winsock ends and the library goes.
    CAddressList addresses(freeAddrInfo);
    ADDRINFOA hints{};
    hints.ai_flags = AI_PASSIVE;
    // This asks for both families, so the loop below has to pass over the IPv4 entries.
    hints.ai_family = AF_UNSPEC;
    if (getAddrInfo(local.HostName(), nullptr, &hints, addresses.Out()) != 0) return result.Fail(kAddressIPv6Lookup);

    // A global address wins; a usable link-local address stands in for it.
    std::string global;
    std::string linkLocal;
    bool reservedSeen = false;
    for (const addrinfo* entry = addresses.Get(); entry != nullptr; entry = entry->ai_next) {
      if (entry->ai_family != AF_INET6 || entry->ai_addr == nullptr || entry->ai_addrlen < sizeof(sockaddr_in6)) {
        continue;
      }
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      char text[NI_MAXHOST] = {};
      const auto format = [&] {
        const bool ok = getNameInfo(entry->ai_addr, static_cast<int>(entry->ai_addrlen), text, sizeof text, nullptr,
                                    0, NI_NUMERICHOST) == 0;
        text[sizeof text - 1] = '\0';
        return ok;
      };
      // Loopback is stored but does not stop the walk: ::1 followed by 2001:db8::2 still answers
      // the second.
      if (!IsIPv6LinkLocal(in6->sin6_addr)) {
        const bool ok = format();
        global = ok ? text : "";
        if (ok && global != kIPv6Loopback) break;
      } else if (linkLocal.empty()) {
        if (IsReservedLinkLocal(in6->sin6_addr)) {
          // The flag counts until a usable link-local address turns up. fe80::1 alone ends as
          // kAddressLoopbackOnly; with fe80::abcd after it the flag is cleared and the latter is
          // used.
          reservedSeen = true;
        } else if (format()) {
          linkLocal = text;
          reservedSeen = false;
        }
      }
    }
    if (global == kIPv6Loopback) {
      if (linkLocal.empty()) return result.Fail(kAddressLoopbackOnly);
      global = linkLocal;
    }
    if (global.empty()) {
      if (reservedSeen) return result.Fail(kAddressLoopbackOnly);
      if (linkLocal.empty()) return result.Fail(kAddressNotFound);
      global = linkLocal;
    }

    // The chosen text, read back as a numeric IPv6 address, gives the bytes.
    CAddressList chosen(freeAddrInfo);
    ADDRINFOA numeric{};
    // AI_NUMERICHOST makes this a conversion with no name look-up. A scope suffix is dropped on
    // the way: fe80::1234%3 parses with its scope, but HexOf takes just the 16 address bytes.
    numeric.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    numeric.ai_family = AF_INET6;
    if (getAddrInfo(global.c_str(), nullptr, &numeric, chosen.Out()) != 0 || chosen.Get() == nullptr ||
        chosen.Get()->ai_addr == nullptr || chosen.Get()->ai_addrlen < sizeof(sockaddr_in6)) {
      return result.Fail(kAddressIPv6Lookup);
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(chosen.Get()->ai_addr);
    return result.Succeed(HexOf(in6->sin6_addr.s6_addr));
  } catch (const std::exception&) {
    return result.Fail(kAddressNotFound);
  }
}

}  // namespace Otpf
