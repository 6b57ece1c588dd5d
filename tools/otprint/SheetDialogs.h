#pragma once
// The dialogs a person reaches from a sheet's tabs: each enabled button
// whose caption promises a window ("..."), and each such item of a menu a
// button drops down, is pressed in turn; the dialog or nested sheet that
// opens is read as it shows and cancelled, so nothing changes. The
// dialogs opened from a dialog are reached the same way, one level down.

#include <windows.h>
#include "pal/user32/scripteduser.h"
#include "tools/otprint/SheetView.h"

namespace otprint {

// Adds each dialog reached from the sheet's tabs to `view.dialogs`, its
// opener the action that `--do` plays to open it ("TAB/CAPTION=click", or
// the menu item's text for a menu button).
void OpenTabDialogs(pal::ScriptedUser& person, HWND sheet, SheetView& view);

}  // namespace otprint
