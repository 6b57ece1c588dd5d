#pragma once
// The layout handler: the user interface's entry to the dialog layout of
// the device description. Initialised once with the description and the
// device model, it indexes every layout item by name and the items each
// property sheet's "*LayoutHierarchy:" names, and answers by item name
// through the interpreter that serves the item's kind (DXDInterpreter.h).
//
// A name that is not in the index raises std::invalid_argument
// ("CLayoutHandler::GetInterpreter()", "CLayoutHandler::GetLayoutTypeID()");
// a hierarchy that nests an item inside itself raises it from
// CollectLayouts ("CLayoutHandler::CollectLayouts()"). The handler's state is
// unchanged by an error.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/layout/DXDInterpreter.h"
#include "pf/layout/DXDLayoutAccess.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

class ILayoutHandler {
 public:
  virtual ~ILayoutHandler() = default;
  // Builds the index once; false without a description. The model manager
  // answers the options that pick a switch's case.
  virtual bool Initialize(CDeviceDescription_PlugIn* description, ICurrentOptions* modelManager) = 0;
  virtual bool EnumResourceDlls(std::list<std::string>& names) = 0;
  virtual bool GetDefaultResourceDll(const std::string& kind, WString& list) = 0;
  virtual bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool EnumTabs(const std::string& sheet, std::list<std::string>& names) = 0;
  // Every hierarchy item below `name` ("Root" for both sheets), depth first;
  // with sortUnique sorted ascending without duplicates. True.
  virtual bool FindLayouts(const std::string& name, std::list<std::string>& names, bool sortUnique) = 0;
  virtual bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) = 0;
  virtual bool GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) = 0;
  virtual bool GetFeature(const std::string& name, std::string& feature) = 0;
  virtual bool GetFeatures(const std::string& name, std::vector<std::string>& features) = 0;
  virtual INT32 GetLayoutTypeID(const std::string& name) = 0;
  // The item's attribute of that keyword, following switches; "" when absent.
  virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;
  virtual INT32 GetLayoutLevel(const std::string& name) = 0;
};

// One item named in a "*LayoutHierarchy:" statement.
struct LayoutHierarchyEntry {
  std::string name;
  std::string parentName;  // "Root" for an item directly in the hierarchy
  INT32 sheetKind;         // 1 "DOCPROP", 2 "DEVPROP"
};

class CLayoutHandler : public ILayoutHandler {
 public:
  CLayoutHandler() = default;
  ~CLayoutHandler() override;
  CLayoutHandler(const CLayoutHandler&) = delete;
  CLayoutHandler& operator=(const CLayoutHandler&) = delete;

  bool Initialize(CDeviceDescription_PlugIn* description, ICurrentOptions* modelManager) override;
  bool EnumResourceDlls(std::list<std::string>& names) override;
  bool GetDefaultResourceDll(const std::string& kind, WString& list) override;
  bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) override;
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override;
  bool FindLayouts(const std::string& name, std::list<std::string>& names, bool sortUnique) override;
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) override;
  bool GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) override;
  bool GetFeature(const std::string& name, std::string& feature) override;
  bool GetFeatures(const std::string& name, std::vector<std::string>& features) override;
  INT32 GetLayoutTypeID(const std::string& name) override;
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
  INT32 GetLayoutLevel(const std::string& name) override;
  // Appends the hierarchy items below `name`, depth first. True.
  virtual bool CollectLayouts(const std::string& name, std::list<std::string>& names);

  const std::vector<LayoutHierarchyEntry>& GetHierarchy() const { return m_hierarchy; }

 private:
  using WorkList = std::vector<std::unique_ptr<CLayoutInfo>>;

  size_t AddLayoutItems(CLayoutInfo* parent, INT32 level, WorkList& work);
  void IndexLayoutItems();
  void IndexHierarchy();
  size_t IndexHierarchyItems(const DxdNodeRef& node, INT32 kind, const std::string& parentName);
  void CollectBelow(const std::string& name, std::list<std::string>& names);
  const CLayoutInfo* FindItem(const std::string& name) const;
  std::pair<CDXDInterpreter*, const CLayoutInfo*> GetInterpreter(const std::string& name);

  std::unique_ptr<CDXDLayoutAccess> m_access;
  std::unique_ptr<CRootInterpreter> m_root;
  std::unique_ptr<CDlgInterpreter> m_dialogs;
  std::unique_ptr<CCtrlInterpreter> m_controls;
  std::map<std::string, std::unique_ptr<CLayoutInfo>> m_index;
  std::vector<LayoutHierarchyEntry> m_hierarchy;
  // Parent name -> the entries of m_hierarchy below it, in list order.
  std::map<std::string, std::vector<size_t>> m_children;
};

}  // namespace Otpf
