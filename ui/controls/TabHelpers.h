#pragma once
// What the dialogs of the tabs share: the window of a layout name in a
// dialog, the member of an account feature pair that the account mode
// picks, the passcode check of the password boxes and the update of lists
// that draw their rows in columns.

#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/controls/ListBox.h"

namespace Otpf {

// The dialog's window of the layout attribute ("Resource" or "Title") of a
// control name; null when the layout does not resolve it or the dialog has
// no such window.
HWND LayoutItemWindow(IDataMgr* dataMgr, HWND dialog, const std::string& name, const char* attribute);

// Enables or disables a control's window and its title's together, only
// when both exist.
void EnableWithTitle(IDataMgr* dataMgr, HWND dialog, const std::string& name, bool enable);

// The menu a summary box drops down: `menu`, or empty while the layout's
// button of the box (the other way to the same menu) is there and disabled.
std::string SummaryMenuName(IDataMgr* dataMgr, HWND dialog, const std::string& button, const char* menu);

// "<stem>_Admin" when "AccountMode" reads "Administrator", else
// "<stem>_User" (also when the mode cannot be read).
std::string AccountModeFeature(IDataMgr* dataMgr, const std::string& stem);

// The "String" resource modules that the numbered messages read.
WString StringModulesOf(IDataMgr* dataMgr);

// A text of white space only (the C library's wide space class); an empty
// text is.
bool IsWhiteSpaceOnly(const WString& text);

// Sets the window's text unless it reads so already (a summary rebuilt at
// every refresh redraws only when it changed); nothing for no window.
void SetWindowTextWhenChanged(HWND window, const WString& text);

// The text of a window, at most 256 characters, as the dialogs' OK reads it.
WString ShortWindowText(HWND window);

// The update of an owner-drawn list whose rows show more than their option
// texts: the base update, then the whole list drawn again, so that every
// column follows the model.
LRESULT UpdateWholeList(CListBox& list);

}  // namespace Otpf
