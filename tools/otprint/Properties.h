#pragma once
// `otprint properties`: opens the printer's real property sheet headless,
// as the printers folder does, lets a scripted user visit every tab, lists
// what each page shows, and cancels: nothing is saved.

#include <string>

#include <windows.h>
#include "tools/otprint/SheetView.h"

namespace otprint {

enum class PropertiesScope {
  User,      // the printing preferences (document sheet, the user's own settings)
  Defaults,  // the printer's Printing Defaults (document sheet, for everyone)
  Printer,   // the printer properties (device sheet)
};

// "user", "defaults" or "printer"; false for anything else.
bool ParsePropertiesScope(const std::string& text, PropertiesScope& scope);

// The sheet of the scope for an open printer, every tab read. False with the
// reason when no sheet could be shown.
bool ShowProperties(HANDLE printer, PropertiesScope scope, SheetView& view, std::string& error);

}  // namespace otprint
