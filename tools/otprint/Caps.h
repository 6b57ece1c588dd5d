#pragma once
// `otprint caps`: what an application gets from DeviceCapabilitiesW for a
// printer, capability by capability, and who answered: the driver's
// user-interface plug-in or the core driver from its GPD or PPD.

#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

struct CapabilityLine {
  std::string name;    // "DC_PAPERS"
  std::string answer;  // the return value, then the entries ("-1" when not answered)
  std::string source;  // "plug-in", "core" or "none"
};

// The capabilities named (DC_ names, with or without the "DC_", any case),
// else every one the core or the plug-in may answer, in index order. False
// with the reason for a name that is no capability.
bool QueryCapabilities(HANDLE printer, const WString& printerName, const std::vector<std::string>& names,
                       std::vector<CapabilityLine>& lines, std::string& error);

// One line per capability: "DC_PAPERS = 9: 1, 9, ... (core)".
std::string FormatCapabilities(const std::vector<CapabilityLine>& lines);

}  // namespace otprint
