#pragma once
// The core printer drivers' interface to their plug-ins: the parameter block
// of the devmode requests and the request codes.

#include <wingdi.h>
#include <wintypes.h>

constexpr DWORD OEMDM_SIZE = 1;
constexpr DWORD OEMDM_DEFAULT = 2;
constexpr DWORD OEMDM_CONVERT = 3;
constexpr DWORD OEMDM_MERGE = 4;

struct OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;
static_assert(sizeof(OEMDMPARAM) == 72);

// What the core hands its user-interface plug-in to name the property sheet
// session in IPrintCoreUI2 calls.
struct OEMUIPROCS;
struct OEMUIOBJ {
  DWORD cbSize;
  OEMUIPROCS* pOemUIProcs;
};
using POEMUIOBJ = OEMUIOBJ*;
static_assert(sizeof(OEMUIOBJ) == 16);
