#pragma once
// Private to the built-in socket library, shared by its source files (the
// name services here; the socket calls join them as further files).

#include <ws2tcpip.h>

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

#include <winsock2.h>

namespace pal::ws2 {

// The socket calls (ws2_32_socket.cpp) and the service and address look-ups
// that join the name services, as the export table lists them.
SOCKET WSAAPI Socket(int af, int type, int protocol);
int WSAAPI Bind(SOCKET s, const sockaddr* name, int namelen);
int WSAAPI GetSockName(SOCKET s, sockaddr* name, int* namelen);
int WSAAPI GetSockOpt(SOCKET s, int level, int optname, char* optval, int* optlen);
int WSAAPI SetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen);
int WSAAPI SendTo(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int WSAAPI RecvFrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int WSAAPI Select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
int WSAAPI CloseSocket(SOCKET s);
int WSAAPI Connect(SOCKET s, const sockaddr* name, int namelen);
int WSAAPI Listen(SOCKET s, int backlog);
int WSAAPI IoctlSocket(SOCKET s, LONG cmd, ULONG* argp);
int WSAAPI Recv(SOCKET s, char* buf, int len, int flags);
int WSAAPI Send(SOCKET s, const char* buf, int len, int flags);
SOCKET WSAAPI Accept(SOCKET s, sockaddr* addr, int* addrlen);

}  // namespace pal::ws2
