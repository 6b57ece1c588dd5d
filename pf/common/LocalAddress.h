#pragma once
// The local machine's network address as job information carries it: IPv4
// as dotted decimal text, IPv6 as 32 lower-case hex digits (two per address
// byte, network order, no separators). The socket library "Ws2_32" is bound
// at run time and unloaded again on every call.

#include <cstddef>

#include <windows.h>

namespace Otpf {

// Error codes of the address functions (0 = success).
inline constexpr WORD kAddressOk = 0;
inline constexpr WORD kAddressNoWinsock = 5;      // not started, or not version 2.2
inline constexpr WORD kAddressNoHostName = 6;     // the host name could not be read
inline constexpr WORD kAddressHostLookup = 7;     // the host look-up (IPv4) failed
inline constexpr WORD kAddressNoLibrary = 8;      // "Ws2_32" or an entry point is missing
inline constexpr WORD kAddressNotFound = 9;       // no address was found
inline constexpr WORD kAddressLoopbackOnly = 10;  // only loopback (or reserved link-local)
inline constexpr WORD kAddressIPv6Lookup = 113;   // the IPv6 look-up or its conversion failed
// The caller's buffer is null or smaller than kLocalAddressBufferSize; as
// Win32's ERROR_INSUFFICIENT_BUFFER.
inline constexpr WORD kAddressBufferTooSmall = 122;

// The least buffer either function writes into: 32 hex digits and the zero.
inline constexpr size_t kLocalAddressBufferSize = 33;

// 1 with the address text in `buffer`; 0 with an empty text (when the buffer
// has room for it) and the reason in `*code`. Never writes more than
// `bufferSize` bytes. `code` may be null.
int GetLocalIPv4Address(char* buffer, size_t bufferSize, WORD* code);
int GetLocalIPv6Address(char* buffer, size_t bufferSize, WORD* code);

}  // namespace Otpf
