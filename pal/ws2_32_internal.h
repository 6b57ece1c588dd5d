#pragma once
// Private to the built-in socket library, shared by its source files (the
// name services here; the socket calls join them as further files).

#include "pal/ws2tcpip.h"

namespace pal::ws2 {

// True while WSAStartup calls outnumber WSACleanup calls. Every call that
// needs the library started fails with WSANOTINITIALISED otherwise.
bool IsStarted();

// Sets the Winsock last error and answers `result`.
template <class T>
T Fail(int error, T result) {
  WSASetLastError(error);
  return result;
}

}  // namespace pal::ws2
