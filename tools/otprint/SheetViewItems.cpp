/*
 * Reads the rows of a list view or the items of a tree view by window messages and writes them as
 * indented text or as JSON. ReadViewItems picks the reader by window class, and both readers
 * flatten what they find into one vector in display order. The level number alone carries the
 * nesting, so the two writers need neither the window nor recursion.
 */
#include "tools/otprint/SheetViewItems.h"

#include <utility>

#include <commctrl.h>
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

// A page shows a few hundred items at most; a window claiming more is read
// up to this many.
constexpr size_t kMaxViewItems = 10000;

// LVM_GETITEMTEXTW takes the row as its WPARAM and the column from iSubItem. A text longer than
// 511 characters is cut to leave room for the terminator, and the zeroed buffer gives an empty
// string if nothing is written.
std::string ListViewCell(HWND list, int row, int column) {
  WCHAR buffer[512] = {};
  LVITEMW query{};
  query.iSubItem = column;
  query.pszText = buffer;
  query.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&query));
  return pal::utf::ToUtf8(WStringView(buffer));
}

int ListViewColumns(HWND list) {
  int columns = 0;
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  // Counts by asking for each index until the control refuses one. Only the width is asked for, so
  // no text buffer is needed.
  while (columns < 64 && SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(columns), reinterpret_cast<LPARAM>(&column)))
    ++columns;
  return columns;
}

void ReadListView(HWND list, std::vector<ViewItemView>& items) {
  const LRESULT rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  // A list view without columns still has each item's own text at column 0, so at least one cell
  // is read per row.
  const int columns = std::max(ListViewColumns(list), 1);
  for (LRESULT row = 0; row < rows && items.size() < kMaxViewItems; ++row) {
    ViewItemView item;
    for (int column = 0; column < columns; ++column) {
      item.columns.push_back(ListViewCell(list, static_cast<int>(row), column));
      item.text += (column == 0 ? "" : " | ") + item.columns.back();
    }
    item.selected = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
    items.push_back(std::move(item));
  }
}

HTREEITEM TreeViewNext(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

std::string TreeViewText(HWND tree, HTREEITEM item) {
  WCHAR buffer[512] = {};
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_TEXT;
  query.hItem = item;
  query.pszText = buffer;
  query.cchTextMax = 512;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return pal::utf::ToUtf8(WStringView(buffer));
}

// Depth first in the tree's order, with a stack of the next sibling to
// visit at each level.
void ReadTreeView(HWND tree, std::vector<ViewItemView>& items) {
  // An empty tree gives a null root, which the loop pops at once and so ends.
  std::vector<HTREEITEM> pending{TreeViewNext(tree, TVGN_ROOT, nullptr)};
  while (!pending.empty() && items.size() < kMaxViewItems) {
    HTREEITEM item = pending.back();
    if (item == nullptr) {
      pending.pop_back();
      continue;
    }
    // The stack holds one entry per open level: at a grandchild of a top item it has three, so the
    // level is 2.
    const int level = static_cast<int>(pending.size()) - 1;
    items.push_back({level, TreeViewText(tree, item), {}, false});
    // The sibling must replace this item before the child is pushed, since afterwards back() is
    // the child's entry. Either may be null; the null check above then drops that level.
    pending.back() = TreeViewNext(tree, TVGN_NEXT, item);
    pending.push_back(TreeViewNext(tree, TVGN_CHILD, item));
  }
}

}  // namespace

std::vector<ViewItemView> ReadViewItems(HWND window) {
  std::vector<ViewItemView> items;
  const std::string kind = ClassNameOf(window);
  if (ClassNameIs(kind, "SysListView32")) ReadListView(window, items);
  if (ClassNameIs(kind, "SysTreeView32")) ReadTreeView(window, items);
  return items;
}

void WriteViewItemsText(std::ostream& out, const std::vector<ViewItemView>& items, const std::string& indent) {
  for (const ViewItemView& item : items)
    out << indent << std::string(static_cast<size_t>(item.level) * 2, ' ') << "- " << item.text
        << (item.selected ? " (selected)" : "") << "\n";
}

void WriteViewItemsJson(std::ostream& out, const std::vector<ViewItemView>& items) {
  out << "[";
  for (size_t i = 0; i < items.size(); ++i) {
    out << (i == 0 ? "" : ", ") << "{\"level\": " << items[i].level << ", \"text\": " << JsonString(items[i].text);
    // Tree items leave their columns empty while a list view row has at least one cell, so this
    // tells the two kinds apart.
    if (!items[i].columns.empty()) {
      out << ", \"columns\": [";
      for (size_t c = 0; c < items[i].columns.size(); ++c) out << (c == 0 ? "" : ", ") << JsonString(items[i].columns[c]);
      out << "], \"selected\": " << (items[i].selected ? "true" : "false");
    }
    out << "}";
  }
  out << "]";
}

}  // namespace otprint
