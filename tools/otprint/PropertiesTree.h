#pragma once
// The option-item tree that the common property-sheet UI shows on a tree
// tab ("Advanced"): read as a person reads it, by selecting each item and
// looking at the control shown for it, and changed as a person changes it.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace pal {
class ScriptedUser;
}

namespace otprint {

struct TreeItemView {
  int level = 0;  // 0 for the tree's top item
  std::string name;
  std::string value;  // empty for a heading or a push button
  std::string kind;   // "list", "number", "push button" or "" for a heading
  bool enabled = true;
  bool warning = false;  // the current option carries a warning or mark
  // The extended check box or push button below the item, when it has one.
  std::string extension;  // "check box", "push button" or ""
  std::string extensionCaption;
  bool extensionChecked = false;
  bool extensionEnabled = true;
  std::vector<TreeItemView> children;
};

// The tree of a page that has one (empty otherwise); every item is
// selected in turn. Without a scripted user nothing is read.
void ReadTreeItems(HWND page, std::vector<TreeItemView>& items);

void WriteTreeText(std::ostream& out, const std::vector<TreeItemView>& items, int indent);
// A JSON array of the items, each with its "items".
void WriteTreeJson(std::ostream& out, const std::vector<TreeItemView>& items);

// "TAB/PATH/ITEM=VALUE" (choose VALUE in the item's list or type it into
// its number), "TAB/PATH/ITEM+=on|off" (its check box), "TAB/PATH/ITEM"
// (push its button, or its extended push button with a trailing "+"),
// "TAB/CAPTION" (push a button of the page's own, below the tree).
bool IsTreeAction(const std::string& action);
// Plays one tree action on the sheet. False with the reason when a step
// was refused; `line` tells what the item reads afterwards.
bool PlayTreeAction(pal::ScriptedUser& person, HWND sheet, const std::string& action, std::string& line,
                    std::string& error);

}  // namespace otprint
