#pragma once
// `otprint properties --html DIR`: each tab of a sheet as a static page a
// person can open in a browser, every shown control placed from its pixel
// rectangle (at the display's dots per inch) in the page's own size and
// font, drawn as its kind draws (a spin box's arrows, a tree's items by
// level, a list's rows, a check box's state, a picture), with its caption
// and value, the disabled ones greyed, and an index page that links the
// tabs (and the dialogs `--do` opened).

#include <string>

#include "tools/otprint/SheetView.h"

namespace otprint {

// Writes "index.html", "tab-N.html" (N from 1, in tab order) and, for each
// dialog an action opened, "dialog-N.html" ("dialog-N-P.html" for the
// pages of a nested sheet) into the folder, which must exist. A secret
// edit shows its mask, never its text. False with the reason when a file
// cannot be written.
bool WriteSheetHtml(const std::string& folder, const SheetView& view, std::string& error);

// A list's row as the page draws it: the item's name, then the texts the
// row paints beside it (a tray's paper, an option's installed value), an
// empty column left out (a header item's position while it is not printed).
std::string RowText(const ControlView& control, size_t item);

// The page of one tab, as WriteSheetHtml writes it.
std::string TabPageHtml(const SheetView& view, size_t tab);
// A page of the window `owner` names (the sheet's caption).
std::string PageHtml(const std::string& owner, const TabView& page);

}  // namespace otprint
