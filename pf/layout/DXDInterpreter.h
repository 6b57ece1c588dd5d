#pragma once
// The interpreters of layout items: each answers questions about one item
// of the layout index (LayoutHandler.h): its child items, its resource
// references, its feature or features, any attribute, and its depth.
//
// Attributes and features may depend on the current settings: a "*Switch:"
// statement inside an item names a feature, its "*Case:" blocks name options
// of it and hold the attributes that apply while the feature has that
// option; a "*Default:" block applies when no case matches.

#include <list>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/layout/CurrentOptions.h"
#include "pf/layout/DXDLayoutAccess.h"

namespace Otpf {

class CDXDInterpreter {
 public:
  // Borrows the access and the manager, which answers the current options
  // that switches read (an unknown feature fails).
  CDXDInterpreter(CDXDLayoutAccess* access, ICurrentOptions* model) : m_access(access), m_model(model) {}
  virtual ~CDXDInterpreter() = default;
  CDXDInterpreter(const CDXDInterpreter&) = delete;
  CDXDInterpreter& operator=(const CDXDInterpreter&) = delete;

  // Appends the names of the item's direct child items of levels 2 and 3,
  // grouped by keyword in table order or in description order. True.
  virtual bool EnumLayout(const CLayoutInfo* item, std::list<std::string>& names, bool documentOrder);
  // The item's resource reference of a kind: "Resource", "Title", "Name"
  // ("*rcNameID:"), "SubResource", "FavoriteName"; `id` is 0 unless found.
  // std::invalid_argument for any other kind.
  virtual bool GetResource(const CLayoutInfo* item, const std::string& kind, WString& module, UINT32& id);
  // The item's "*Feature:", following switches.
  virtual bool GetFeature(const CLayoutInfo* item, std::string& feature);
  // Every feature the item may show under any option, appended; the vector
  // is then sorted and made unique. True.
  virtual bool GetFeatures(const CLayoutInfo* item, std::vector<std::string>& features);
  // The value of the keyword, following switches; "" when there is none.
  virtual std::string GetAttribute(const std::string& keyword, const CLayoutInfo* item);
  virtual bool CanInterpret(const CLayoutInfo* item);
  // 1 for a top-level item, one more for each item it is nested in.
  virtual INT32 GetLayoutLevel(const CLayoutInfo* item);

 protected:
  // The block a switch chooses for the current option: its matching
  // "*Case:", else its first "*Default:". Nothing when the model cannot
  // read the feature.
  bool SelectSwitchCase(const DxdNodeRef& switchNode, DxdNodeRef& chosen);
  bool FindWithSwitch(const DxdNodeRef& node, const std::string& keyword, std::string& value);
  void CollectWithSwitch(const DxdNodeRef& node, const std::string& keyword, std::vector<std::string>& values);
  // The children of a keyword one by one (keeps children that share a value
  // apart).
  std::vector<DxdNodeRef> Children(const DxdNodeRef& node, const char* keyword);

  CDXDLayoutAccess* m_access;
  ICurrentOptions* m_model;
};

// The root of the layout: the resource modules and the property sheets.
class CRootInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;

  bool CanInterpret(const CLayoutInfo* item) override;
  // The "*Name:" of every option of "RESDLL", sorted, without duplicates.
  // False without the feature.
  virtual bool EnumResourceDlls(std::list<std::string>& names);
  // The default module list of kind "String" or "Layout".
  virtual bool GetDefaultResourceDll(const std::string& kind, WString& list);
  // Every item named in the sheet's "*LayoutHierarchy:" ("DOCPROP" or
  // "DEVPROP"), sorted, without duplicates. False without the hierarchy;
  // std::invalid_argument for another sheet name.
  virtual bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names);
  // The sheet's tabs in description order.
  virtual bool EnumTabs(const std::string& sheet, std::list<std::string>& names);

 private:
  bool FindHierarchy(const std::string& sheet, const char* operation, DxdNodeRef& hierarchy);
};

// Tabs, dialogs, property sheets and property pages.
class CDlgInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool CanInterpret(const CLayoutInfo* item) override;
};

// Menus, trees and every item below level 1.
class CCtrlInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool CanInterpret(const CLayoutInfo* item) override;
};

}  // namespace Otpf
