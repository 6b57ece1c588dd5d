#pragma once
// What a person sees of a property sheet, read from its windows with Win32
// calls only: each tab's title and the controls of its page, each with its
// kind, id, caption, the value the window holds, whether it is enabled and
// shown, where it sits on the page and the tool tip the page gives it.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>
#include "pal/gdi32/raster.h"
#include "tools/otprint/PropertiesTree.h"
#include "tools/otprint/SheetChoices.h"
#include "tools/otprint/SheetDrawnRows.h"
#include "tools/otprint/SheetMenus.h"
#include "tools/otprint/SheetViewItems.h"

namespace otprint {

struct ControlView {
  std::string type;  // "push button", "check box", "combo box", ...
  int id = 0;
  std::string caption;
  std::string value;  // empty for a control that holds none; a secret edit's mask
  bool secret = false;  // an edit that shows password characters
  bool multiline = false;  // an edit of several lines (a summary), its value's lines joined by "\n"
  bool editable = false;   // a combo box with a field to type in (not a drop-down list only)
  // A trackbar's or up-down's range, its ends included.
  int rangeMin = 0;
  int rangeMax = 0;
  bool enabled = true;
  bool shown = true;
  RECT rect{};      // in pixels, in the page's client area
  std::string tip;  // the tool-tip text; empty when the page gives none
  // A combo box's or list box's list as it offers it, and the position of
  // the current item (-1: none shown).
  std::vector<std::string> items;
  int current = -1;
  // A picture's module bitmaps as its last paint loaded them, and what it
  // showed as a "data:" URL of a PNG image.
  std::vector<UINT> bitmaps;
  std::string picture;
  // A static that is a picture box (its style a bitmap's), and whether its
  // last paint left it of one colour only: a picture that shows nothing.
  bool pictureBox = false;
  bool blank = false;
  // A composed picture's layers in drawing order: each module bitmap with
  // the place of its top left corner in the picture.
  std::vector<pal::PlacedBitmap> layers;
  // What an owner-drawn list paints of each item (its name, the columns
  // beside it such as a tray's paper or an option's installed value, its
  // indent and state icon), one entry per item; empty when the system draws
  // the list.
  std::vector<DrawnRow> rows;
  bool opensMenu = false;          // a button that drops down a menu
  std::vector<MenuItemView> menu;  // its items as the menu showed them
  std::vector<ViewItemView> viewItems;  // a list view's rows, a tree view's items
};

// "normal", "disabled" or "hidden", as the control's wrapper left it.
const char* ControlState(const ControlView& control);

// An item of a list or combo box as its row shows it: the name an
// owner-drawn row paints, else the list's own text.
const std::string& ItemText(const ControlView& control, size_t item);
// The texts an owner-drawn row paints beside its name; none for another.
const std::vector<std::string>& ItemColumns(const ControlView& control, size_t item);
// How far an owner-drawn row's name starts to the right of the list's
// least indented row, in pixels; 0 for another.
int ItemIndent(const ControlView& control, size_t item);
// Whether an owner-drawn row paints an icon beside its name.
bool ItemIcon(const ControlView& control, size_t item);

struct TabView {
  std::string title;
  std::vector<ControlView> controls;
  // The page's client size in pixels, and the font its controls draw text
  // in (face and em height in pixels) at the display's dots per inch.
  SIZE size{};
  std::string fontFace;
  int fontPixels = 0;
  int dpi = 96;
  std::vector<TreeItemView> tree;  // the option items of a tree tab
  std::vector<ChoiceView> choices;  // its radio groups and check boxes
};

// A window that an action opened over the sheet (a dialog, or a nested
// sheet with its pages), as it was just before it closed.
struct DialogView {
  std::string caption;
  std::string opener;  // the action that opened it ("Details...=click")
  bool nestedSheet = false;
  std::vector<TabView> pages;  // a dialog's one page (titled by its caption), a nested sheet's tabs
};

struct SheetView {
  std::string name;     // "DOCPROP" or "DEVPROP"
  std::string caption;  // the sheet window's
  std::vector<TabView> tabs;
  std::vector<DialogView> dialogs;  // in the order they opened (only `--do` opens any)
};

// The controls of a page, in the order of its windows.
std::vector<ControlView> ListControls(HWND page);
// One control of a page (or dialog) as the listing shows it.
ControlView DescribeControl(HWND page, HWND window);
// The page's tool-tip text for a control: asked of the page as its tool tip
// asks when it is about to show.
std::string ToolTipText(HWND page, HWND window);
// Selects each tab of the sheet window in turn, as the user does, and
// reads its page.
void ReadSheet(HWND sheet, SheetView& view);

// Reads a modal window an action opened: a dialog's controls, or each tab
// of a nested sheet.
void ReadDialog(HWND root, DialogView& view);

void WriteSheetText(std::ostream& out, const SheetView& view);
void WriteSheetJson(std::ostream& out, const SheetView& view);
// A dialog as its lines ("Dialog "CAPTION"", unless `header` is false, and
// its controls), each line after `indent`.
void WriteDialogText(std::ostream& out, const DialogView& view, const std::string& indent, bool header = true);
// The "dialogs" array's value.
void WriteDialogsJson(std::ostream& out, const std::vector<DialogView>& dialogs);

}  // namespace otprint
