#pragma once
// The dialog layout as the device description writes it: the built-in
// table of layout keywords, the access object that enumerates layout
// statements in that table's order, and one indexed layout item.
//
// A layout item is a statement whose keyword is in the table; its value is
// the item's name. Level 1 items (tabs, dialogs, property sheets and pages,
// menus, trees) stand at the top level; level 2 items (groups, menu and
// tree entries) nest in level 1 or 2 items; level 3 items (single controls)
// nest in items of any level. "*LayoutHierarchy:" statements ("DOCPROP",
// "DEVPROP") name the items of each property sheet.

#include <array>
#include <list>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DXDAccess.h"

namespace Otpf {

// Kinds of layout items: stable numbers that the user interface switches on.
enum LayoutTypeID : INT32 {
  LayoutType_Root = 0,
  LayoutType_Tab = 1,
  LayoutType_Dialog = 2,
  LayoutType_PropSheet = 3,
  LayoutType_PropPage = 4,
  LayoutType_StaticText = 5,
  LayoutType_StaticTextWithGroup = 6,
  LayoutType_StaticTextTitle = 7,
  LayoutType_StaticTextDescription = 8,
  LayoutType_ComboBox = 9,
  LayoutType_IconicComboBox = 10,
  LayoutType_ListBox = 11,
  LayoutType_EditBox = 12,
  LayoutType_EditComboBox = 13,
  LayoutType_PushButton = 14,
  LayoutType_RadioButtons = 15,
  LayoutType_RadioButtonsWithGroup = 16,
  LayoutType_RadioButton = 17,
  LayoutType_CheckBox = 18,
  LayoutType_SpinEditBox = 19,
  LayoutType_Bitmap = 20,
  LayoutType_ClickBitmap = 21,
  LayoutType_Icon = 22,
  LayoutType_ClickIcon = 23,
  LayoutType_DateTime = 24,
  LayoutType_Slider = 25,
  LayoutType_Menu = 26,
  LayoutType_MenuItem = 27,
  LayoutType_MenuSeparator = 28,
  LayoutType_Tree = 29,
  LayoutType_Node = 30,
  LayoutType_SubNode = 31,
  LayoutType_StaticControl = 32,
};

struct LayoutKeyword {
  INT32 typeId;  // LayoutTypeID
  INT32 level;
  const char* keyword;
};

// Every enumeration of layout statements visits keywords in this order.
// "*Menu:" and "*Tree:" appear at level 1 (defined at the top level) and at
// level 2 (nested in another item).
inline constexpr std::array<LayoutKeyword, 35> LayoutKeywordTable = {{
    {LayoutType_Root, 0, "Root"},
    {LayoutType_Tab, 1, "*Tab:"},
    {LayoutType_Dialog, 1, "*Dialog:"},
    {LayoutType_PropSheet, 1, "*PropSheet:"},
    {LayoutType_PropPage, 1, "*PropPage:"},
    {LayoutType_Menu, 1, "*Menu:"},
    {LayoutType_Tree, 1, "*Tree:"},
    {LayoutType_Menu, 2, "*Menu:"},
    {LayoutType_MenuItem, 2, "*MenuItem:"},
    {LayoutType_MenuSeparator, 2, "*MenuSeparator:"},
    {LayoutType_Tree, 2, "*Tree:"},
    {LayoutType_Node, 2, "*Node:"},
    {LayoutType_RadioButtons, 2, "*RadioButtons:"},
    {LayoutType_RadioButtonsWithGroup, 2, "*RadioButtonsWithGroup:"},
    {LayoutType_StaticTextWithGroup, 2, "*StaticTextWithGroup:"},
    {LayoutType_StaticText, 3, "*StaticText:"},
    {LayoutType_StaticTextTitle, 3, "*StaticTextTitle:"},
    {LayoutType_StaticTextDescription, 3, "*StaticTextDescription:"},
    {LayoutType_ComboBox, 3, "*ComboBox:"},
    {LayoutType_IconicComboBox, 3, "*IconicComboBox:"},
    {LayoutType_ListBox, 3, "*ListBox:"},
    {LayoutType_EditBox, 3, "*EditBox:"},
    {LayoutType_EditComboBox, 3, "*EditComboBox:"},
    {LayoutType_PushButton, 3, "*PushButton:"},
    {LayoutType_RadioButton, 3, "*RadioButton:"},
    {LayoutType_CheckBox, 3, "*CheckBox:"},
    {LayoutType_SpinEditBox, 3, "*SpinEditBox:"},
    {LayoutType_Bitmap, 3, "*Bitmap:"},
    {LayoutType_ClickBitmap, 3, "*ClickBitmap:"},
    {LayoutType_Icon, 3, "*Icon:"},
    {LayoutType_ClickIcon, 3, "*ClickIcon:"},
    {LayoutType_DateTime, 3, "*DateTime:"},
    {LayoutType_Slider, 3, "*Slider:"},
    {LayoutType_SubNode, 3, "*SubNode:"},
    {LayoutType_StaticControl, 3, "*StaticControl:"},
}};

class CDXDLayoutAccess : public CDXDAccess {
 public:
  explicit CDXDLayoutAccess(CDeviceDescription_PlugIn* description) : CDXDAccess(description) {}
  ~CDXDLayoutAccess() override = default;

  // Appends the parent's children of every table row whose level equals
  // `level` (or, with `deeper`, is above it), in table order and then
  // description order; answers how many were appended.
  virtual DWORD EnumLayoutNodes(const DxdNodeRef* parent, INT32 level, std::list<DxdNodeRef>& nodes, bool deeper);
  // A child that EnumLayoutNodes finds, with the table row that finds it.
  struct RowNode {
    const LayoutKeyword* row;
    DxdNodeRef node;
  };
  // What EnumLayoutNodes appends, in the same order, each with its row.
  DWORD EnumLayoutRowNodes(const DxdNodeRef* parent, INT32 level, std::vector<RowNode>& nodes, bool deeper);
  // Appends the names (values) of those children: grouped by keyword in
  // table order, or with `documentOrder` in the order the description
  // writes them. True.
  virtual bool EnumLayoutNames(const DxdNodeRef* parent, INT32 level, std::list<std::string>& names, bool deeper,
                               bool documentOrder);
};

// One indexed layout item.
class CLayoutInfo {
 public:
  CLayoutInfo(const DxdNodeRef& node, CLayoutInfo* parent, const LayoutKeyword* row, std::string name)
      : m_node(node), m_parent(parent), m_row(row), m_name(std::move(name)) {}
  virtual ~CLayoutInfo() = default;

  // The table row it was found through: its LayoutTypeID and level.
  virtual const LayoutKeyword* GetKeywordRow() const { return m_row; }
  virtual const std::string& GetName() const { return m_name; }

  const DxdNodeRef& GetNode() const { return m_node; }
  // The item it is nested in; null for a top-level item.
  CLayoutInfo* GetParent() const { return m_parent; }

 private:
  DxdNodeRef m_node;
  CLayoutInfo* m_parent;
  const LayoutKeyword* m_row;
  std::string m_name;
};

}  // namespace Otpf
