#pragma once
// Thin readers of the spooler for the engine: printer information of
// level 5, driver information of any level, and forms by name or position
// with their sizes in tenths of a millimetre. "printer" is the spooler
// handle of the device context's printer; blocks are global memory that
// the caller frees with GlobalFree.

#include <windows.h>
#include <winspool.h>

namespace Otrender {

// Form reader results.
inline constexpr int kFormOk = 1;
inline constexpr int kFormNotFound = 2;
inline constexpr int kFormSpoolerFailed = 3;
inline constexpr int kFormBadArgument = 10;

// Form sizes in tenths of a millimetre (the spooler's thousandths / 100).
struct FormSizes {
  SHORT width;
  SHORT height;
  SHORT left;
  SHORT top;
  SHORT right;
  SHORT bottom;
  WCHAR name[32];
};

PRINTER_INFO_5W* PrnGetPrinterInfo5(HANDLE printer);
BYTE* PrnGetDriverInfo(HANDLE printer, DWORD level);
int PrnEnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);
// By name when formName is given, else by 1-based position.
int FormGetInfo(HANDLE printer, LPCWSTR formName, DWORD index, FormSizes* out);
int FormGetByName(HANDLE printer, LPCWSTR formName, FORM_INFO_1W** form);
// A copy of the entry with its name (32 characters) in the same block.
int FormGetByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form);

}  // namespace Otrender
