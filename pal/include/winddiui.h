#pragma once
// The driver's configuration module as the print core calls it for the
// document events of its printer device contexts (DrvDocumentEvent), with
// the event numbers, answers and the blocks the events carry.

#include <cstddef>

#include <wingdi.h>
#include <wintypes.h>

constexpr int DOCUMENTEVENT_FIRST = 1;
constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
constexpr int DOCUMENTEVENT_STARTDOC = 5;
constexpr int DOCUMENTEVENT_STARTPAGE = 6;
constexpr int DOCUMENTEVENT_ENDPAGE = 7;
constexpr int DOCUMENTEVENT_ENDDOC = 8;
constexpr int DOCUMENTEVENT_ABORTDOC = 9;
constexpr int DOCUMENTEVENT_DELETEDC = 10;
constexpr int DOCUMENTEVENT_ESCAPE = 11;
constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
constexpr int DOCUMENTEVENT_QUERYFILTER = 14;
constexpr int DOCUMENTEVENT_LAST = 15;

constexpr int DOCUMENTEVENT_SUCCESS = 1;
constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
constexpr int DOCUMENTEVENT_FAILURE = -1;

// QUERYFILTER's output: the events the module wants; the core allocates
// cElementsAllocated entries of aDocEventCall.
struct DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];
};
using PDOCEVENT_FILTER = DOCEVENT_FILTER*;
static_assert(offsetof(DOCEVENT_FILTER, aDocEventCall) == 16 && sizeof(DOCEVENT_FILTER) == 20);

// CREATEDCPRE's input; its output is a PDEVMODEW that the module may set to
// a devmode of its own for the new context.
struct DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
};
using PDOCEVENT_CREATEDCPRE = DOCEVENT_CREATEDCPRE*;
static_assert(offsetof(DOCEVENT_CREATEDCPRE, pdm) == 16 && sizeof(DOCEVENT_CREATEDCPRE) == 32);

// ESCAPE's input: the application's escape with its input buffer (the
// application's own memory); the output is the application's output buffer.
struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
};
using PDOCEVENT_ESCAPE = DOCEVENT_ESCAPE*;
static_assert(offsetof(DOCEVENT_ESCAPE, pvInData) == 8 && sizeof(DOCEVENT_ESCAPE) == 16);

extern "C" {
using PFN_DrvDocumentEvent = int (*)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut);
}

// Flags of the document and device sheets a driver's user interface gets
// (DOCUMENTPROPERTYHEADER fMode, DEVICEPROPERTYHEADER Flags).
constexpr DWORD DM_ADVANCED = 0x10;
constexpr DWORD DM_NOPERMISSION = 0x20;
constexpr DWORD DM_USER_DEFAULT = 0x40;
constexpr DWORD DPS_NOPERMISSION = 0x1;

// The spooler's printer events for the driver's user interface.
constexpr int PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
constexpr int PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr int PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr int PRINTER_EVENT_INITIALIZE = 3;
constexpr int PRINTER_EVENT_DELETE = 4;
constexpr int PRINTER_EVENT_CACHE_REFRESH = 5;
constexpr int PRINTER_EVENT_CACHE_DELETE = 6;
constexpr int PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;

// UpgradePrinter's block at level 1.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};
using PDRIVER_UPGRADE_INFO_1 = DRIVER_UPGRADE_INFO_1*;

// How the spooler is to lay out a job (QueryJobAttributes); each level
// extends the one before it.
struct ATTRIBUTE_INFO_4 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;  // level 2 on
  short dmPrintQuality;       // level 3 on
  short dmYResolution;
  DWORD dwDuplexFlags;  // level 4
  DWORD dwNupDirection;
  DWORD dwBookletFlags;
  DWORD dwScalingPercentX;
  DWORD dwScalingPercentY;
};
using PATTRIBUTE_INFO_4 = ATTRIBUTE_INFO_4*;
static_assert(offsetof(ATTRIBUTE_INFO_4, dwDrvNumberOfCopies) == 24 && offsetof(ATTRIBUTE_INFO_4, dwDuplexFlags) == 36);

constexpr DWORD DONT_SEND_EXTRA_PAGES_FOR_DUPLEX = 0x00000002;
