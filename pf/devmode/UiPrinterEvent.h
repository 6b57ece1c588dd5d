#pragma once
// The user-interface plug-in's printer event for a new printer
// (PRINTER_EVENT_INITIALIZE), kept here for the front ends until the plug-in
// module exists: the spooler sends it once a printer is added, and it is the
// only place where the printer's stored settings get their first values.
//
// In order: the user entry path ("UserEntrySubPath"), the stored default
// private devmode (from the ".dxdm" file, else built by the core's default
// request), the stored settings loaded and saved for printer
// initialisation (event kind 7, which resets the stored group to the
// defaults computed for the installing user: "RegionalPaperSetting" by
// country, "FormFolder", ...), the driver's customisation kind
// ("CustomizedDriver") with the PostScript core's customised defaults, and
// the name of the default string module ("ResourseStringdll"). The font
// substitution table and the device-capability cache are not made here.

#include <string>

#include <windows.h>

namespace Otpf {

// False, with nothing done, when the printer cannot be opened with full
// access; false with the reason when the device model cannot be set up.
bool InitializeUiPrinter(const WString& printerName, std::string* error = nullptr);

}  // namespace Otpf
