#pragma once
// Stand-in only: the common UI's standard tree-view page (DP_STD_TREEVIEWPAGE)
// of one COMPROPSHEETUI. The page shows the caller's option items as a
// "SysTreeView32" tree (the item-tree name at the top, each item nested
// under the item before it with a lower Level, hidden items left out), and
// below it the edit control of the selected item (a combo box for a list,
// an edit with an up-down for a number, a push button) and its extended
// check box or push button. What the user does reaches the caller's
// callback with the reasons the common UI sends; the callback's action tells
// the page to show the items again.

#include <memory>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include "pal/user32/dlgtemplate.h"

namespace pal::cpsui {

// Control ids of the page's windows.
constexpr int kTreeId = 1000;
constexpr int kComboId = 1001;
constexpr int kEditId = 1002;
constexpr int kUpDownId = 1003;
constexpr int kPushId = 1004;
constexpr int kExtCheckId = 1005;
constexpr int kExtPushId = 1006;

// The tree item of the item-tree name carries this as its lParam; an
// option item's tree item carries its index.
constexpr LPARAM kRootParam = -1;

// A tree item's overlay (TVIS_OVERLAYMASK): the item's current option
// carries an icon of the caller's (a warning or a mark).
constexpr UINT kWarningOverlay = 1;

class TreePage {
 public:
  TreePage(const COMPROPSHEETUI& sheet, WORD dlgPage, HANDLE handle);
  TreePage(const TreePage&) = delete;
  TreePage& operator=(const TreePage&) = delete;

  // The page for the property sheet; null when it cannot be made.
  HPROPSHEETPAGE CreatePage();

 private:
  static INT_PTR CALLBACK DialogProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnNotify(const NMHDR& header);
  void OnCommand(int id, WORD code);

  LONG Callback(WORD reason, POPTITEM item, LONG oldSel);
  void Act(LONG action);
  void BuildTree();
  void ShowItemTexts();
  std::vector<bool> ShownItems() const;
  void ShowControls();
  void Commit();
  void SetNumber(const WString& text);
  POPTITEM Selected() const;
  int IndexOf(HTREEITEM handle) const;

  COMPROPSHEETUI m_sheet;
  WORD m_dlgPage;
  HANDLE m_handle;
  std::vector<BYTE> m_template;
  HWND m_page = nullptr;
  HWND m_tree = nullptr;
  std::vector<HTREEITEM> m_nodes;  // by item index; null for a hidden item
  bool m_editPending = false;
  bool m_showing = false;
};

}  // namespace pal::cpsui
