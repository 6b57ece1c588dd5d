#pragma once
// The input controls of a sheet as a person meets them: an edit shows its
// text as the box formats it (units and decimal separator included), an
// edit with an up-down beside it is a spin box, a date and time picker shows
// its time. And the other way round, a value set as a person sets it:
// typed into a box that is then left with Tab (so the box checks it), the
// thumb of a trackbar moved, the hour and minute of a picker chosen.

#include <string>

#include <windows.h>
#include "pal/user32/scripteduser.h"
#include "tools/otprint/SheetView.h"

namespace otprint {

// An edit that shows its text as password characters (ES_PASSWORD or a
// password character set): what a person sees of it, and all that otprint
// ever writes of it, is one mask character per character of the text.
bool IsSecretEdit(HWND window);
// The mask of a text as the edit shows it.
std::string MaskedText(HWND window, const std::string& text);

// A value as a message names it: quoted, and cut after 40 characters, with
// its length.
std::string Shortened(const std::string& text);

// "the box refused VALUE": a box that kept the focus after the person left
// it, the value named as the box shows it (a secret edit's by its mask).
std::string BoxRefusal(HWND box, const std::string& value);

// Fills the type and value of an edit, spin box or time picker; false for
// any other window (`kind` is its class name).
bool DescribeInput(HWND window, const std::string& kind, ControlView& control);

// Sets the value of an edit or spin box (typed text; a secret edit's text
// is named by its mask only, also in the reasons), a trackbar (a
// position) or a time picker ("HH:MM", 24-hour). False with the reason when
// the control is of another kind, the value has the wrong form, the
// person's action was refused, or the box refused the value (it showed its
// message and kept the focus); the caller then cancels rather than saves.
//
// `leave` is how a person leaves an edit or spin box after typing: '\t' by
// Tab; a letter or digit by Alt and that key; 0 not at all (the person's
// next press, Cancel say, leaves it). Left by Alt or not at all, a box that
// keeps the focus is no failure here: the caller says where the focus is.
bool SetInputValue(pal::ScriptedUser& person, HWND control, const std::string& value, std::string& error,
                   char leave = '\t');

// "HH:MM" with hour 0 to 23 and minute 0 to 59.
bool ParseTimeOfDay(const std::string& text, int& hour, int& minute);

}  // namespace otprint
