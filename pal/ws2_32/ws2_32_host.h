#pragma once
// Private to the built-in socket library: the host (Linux) side of it. The
// host's socket headers and Winsock's cannot meet in one source file (the
// same struct names with other layouts), so this interface carries neutral
// records with Windows values only: families 2 / 23, AI_* and NI_* flags as
// Windows numbers them, results as Winsock error codes.

#include <cstdint>
#include <string>
#include <vector>

namespace pal::ws2host {

struct SocketAddress {
  int family = 0;          // AF_INET (2) or AF_INET6 (23)
  uint16_t port = 0;       // network byte order
  uint32_t flowInfo = 0;   // IPv6 only, network byte order
  uint8_t bytes[16] = {};  // IPv4 uses the first 4; network byte order
  uint32_t scopeId = 0;    // IPv6 only
};

struct AddressEntry {
  SocketAddress address;
  int socktype = 0;  // Windows SOCK_* (same numbers as the host's for these)
  int protocol = 0;
};

// The host resolver's getaddrinfo with Windows flags and family. A request
// without a socket type and protocol answers one entry per address (socket
// type 0), as Windows does.
int ResolveAddresses(const char* node, const char* service, int flags, int family, int socktype, int protocol,
                     std::vector<AddressEntry>& entries, std::string& canonicalName);

// The host's getnameinfo with Windows flags.
int ResolveNameInfo(const SocketAddress& address, bool wantHost, bool wantService, int flags, std::string& host,
                    std::string& service);

// A numeric address text of the given family (0: either) in `address`;
// false when the text is not numeric.
bool ParseNumericAddress(const char* text, int family, SocketAddress& address);

// The numeric text of an address (IPv6 with "%scope" when it has one).
std::string FormatNumericAddress(const SocketAddress& address);

// The port of a service name or number for a socket type; a Winsock error
// code (WSATYPE_NOT_FOUND) when it is unknown.
int ResolveService(const char* service, int socktype, bool numericOnly, uint16_t& port);

// The service text of a port (its name unless numeric is asked or none is known).
std::string FormatService(uint16_t port, bool datagram, bool numeric);

// The host's name (as uname gives it).
std::string HostNodeName();

// A Winsock error code for a host errno value.
int WsaErrorFromErrno(int error);

}  // namespace pal::ws2host
