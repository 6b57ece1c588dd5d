#pragma once
// IPX addresses of Windows Sockets. This machine has no IPX transport: the
// socket library refuses to open IPX sockets (WSAEAFNOSUPPORT), as Windows
// does where the protocol is not installed.

#include <winsock2.h>

constexpr int NSPROTO_IPX = 1000;
constexpr int NSPROTO_SPX = 1256;
constexpr int NSPROTO_SPXII = 1257;

struct sockaddr_ipx {
  SHORT sa_family;
  char sa_netnum[4];
  char sa_nodenum[6];
  USHORT sa_socket;  // network byte order
};
using SOCKADDR_IPX = sockaddr_ipx;
using PSOCKADDR_IPX = sockaddr_ipx*;
static_assert(sizeof(sockaddr_ipx) == 14 && offsetof(sockaddr_ipx, sa_socket) == 12);
