#pragma once
// The situations in which preserved values are saved or loaded. The manager
// keeps the last one it loaded with, the value store turns each into one save
// or load mode per storage scope, and the sheets, the print path and the
// escapes pass theirs. The numbers are kept in stored state and tables
// indexed by them, so they never change.

#include <windows.h>

namespace Otpf {

enum LoadEvent : DWORD {
  kLoadPrinterProperties = 0,      // the printer-properties sheet; also devmode requests and capability queries
  kLoadPrintingDefaults = 1,       // the printer's printing defaults
  kLoadPrintingPreferences = 2,    // the user's printing preferences
  kLoadDocumentProperties = 3,     // document properties opened by an application
  kLoadPrintTime = 4,              // work without a sheet: print time, the final solutions
  kLoadNamedSetting = 5,           // the saved setting named by "SettingName"
  kLoadDocPropFile = 6,            // the document-property file of an escape
  kLoadPrinterInitialization = 7,  // printer initialisation
  kLoadUpgrade = 8,                // driver upgrade
  kLoadDeviceQuery = 9,            // the save after the device-configuration query
  kLoadNone = 10,                  // nothing loaded yet
};

inline constexpr DWORD kLoadEventCount = kLoadNone + 1;

}  // namespace Otpf
