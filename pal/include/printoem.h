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

// The user-interface plug-in's blocks. The option items and the sheet
// callback's block belong to the common property-sheet interface
// (<compstui.h>); here they are only pointed at.
struct _OPTITEM;
struct _CPSUICBPARAM;

struct OEMCUIPPARAM;
using OEMCUIPCALLBACK = LONG (*)(_CPSUICBPARAM* callbackParam, OEMCUIPPARAM* param);

// CommonUIProp's block (OEMCUIP_DOCPROP, OEMCUIP_PRNPROP).
struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  _OPTITEM* pDrvOptItems;
  DWORD cDrvOptItems;
  _OPTITEM* pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

constexpr DWORD OEMCUIP_DOCPROP = 1;
constexpr DWORD OEMCUIP_PRNPROP = 2;

// The sheet methods' block, handed over in PROPSHEETUI_INFO's lParamInit.
struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PVOID pOEMUserData;
  DWORD dwFlags;
  PVOID pOemEntry;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;
