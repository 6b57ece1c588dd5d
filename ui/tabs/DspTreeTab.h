#pragma once
// A tree tab: a page whose settings the common property-sheet UI draws on
// its standard tree-view page from an array of option items that the tab
// builds from its Tree layout (Node and SubNode items below it). The tab
// binds each item to its feature, keeps values, states and option icons in
// step with the model and its constraints, and answers the page's callback
// when the user selects, checks, pushes or applies. The common UI reads the
// item array in place: it never grows once the page is registered.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <compstui.h>
#include <windows.h>
#include "ui/display/CtrlBase.h"
#include "ui/display/DspBase.h"

namespace Otpf {

class CContextMenu;
class ICstHandler;

// What one option item stands for.
struct TreeItemData {
  std::string featureName;  // empty for a pure header
  WString displayName;
  std::vector<std::string> optionKeys;  // the item's Sel indexes these for a list
  std::string checkBoxFeatureName;      // the SubNode's feature, when there is one
  WString checkBoxDisplayName;
};

// Keeps the tab's caption on the common UI's push buttons and lets them
// grow to fit it. One object may serve several buttons.
class CButtonSubClass : public CSubClassBase {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  const WString& GetText() const { return m_text; }
  void SetText(WString text) { m_text = std::move(text); }
  // Subclasses one more button; DetachAll takes every one back.
  void AttachButton(HWND window);
  void DetachAll();

 private:
  WString m_text;
  std::vector<HWND> m_buttons;
};

// The tree view's help (F1) and context menu.
class CTreeViewSubClass : public CSubClassBase {
 public:
  CTreeViewSubClass();
  ~CTreeViewSubClass() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetHelpPath(WString path) { m_helpPath = std::move(path); }
  const WString& GetHelpPath() const { return m_helpPath; }
  // Takes the menu; the previous one is deleted.
  void SetMenu(std::unique_ptr<CContextMenu> menu);
  CContextMenu* GetMenu() const { return m_menu.get(); }

 private:
  std::unique_ptr<CContextMenu> m_menu;
  WString m_helpPath;
};

// The base of the page-window subclass that each concrete tree tab makes.
class CTreeTabSubClass : public CSubClassBase {
 public:
  CTreeTabSubClass(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name)
      : m_info(info), m_dataMgr(dataMgr), m_name(std::move(name)) {}
  // One of the tab's own buttons, which keep their captions.
  virtual bool IsPushButtonItem(HWND) { return false; }

 protected:
  Otui::CSystemUIInfo* m_info;
  IDataMgr* m_dataMgr;
  std::string m_name;
};

class CDspTreeTab : public CDspBase {
 public:
  CDspTreeTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDspTreeTab() override;

  // Registers the standard tree-view page with the core's sheet: 0 when it
  // was added, E_FAIL when the sheet gave no page (or there is no tree).
  LONG Create() override;

  // The one function given to the common UI, for the page and every push
  // button item: the tab travels in the block's UserData.
  static LONG CALLBACK CpsuiCallback(PCPSUICBPARAM block);

  virtual CButtonSubClass* GetButtonSubClass() { return &m_buttonSubClass; }
  virtual CTreeTabSubClass* GetTabSubClass() { return m_tabSubClass.get(); }
  virtual LONG OnCallback(PCPSUICBPARAM block);
  virtual LONG OnApplyNow(PCPSUICBPARAM block);
  virtual LONG OnSelChanged(PCPSUICBPARAM block);
  virtual LONG OnCheckChanged(PCPSUICBPARAM block);
  virtual LONG OnExtPush(PCPSUICBPARAM block);
  virtual LONG OnPushButton(PCPSUICBPARAM block);
  virtual LONG OnInitTreeView(PCPSUICBPARAM block);
  virtual LONG OnItemFocus(PCPSUICBPARAM block);
  virtual bool Init();
  virtual bool BuildTree();
  virtual OPTTYPE* CreateOptType(const std::string& feature);
  virtual OPTTYPE* CreateListOptType(const std::string& feature);
  virtual OPTTYPE* CreateNumberOptType(const std::string& feature);
  virtual OPTTYPE* CreatePushButtonOptType(const std::string& feature);
  virtual bool FindTreeRoot();
  virtual bool AddNode(const std::string& name, bool forced);
  virtual bool CollectUnplacedFeatures(std::vector<std::string>& features);
  virtual bool AddFeatureItems(const std::vector<std::string>& features);
  virtual bool RefreshItems();
  virtual bool ResetToDefaults();
  virtual bool UpdateItemState(OPTITEM& item);
  virtual bool UpdateCheckBoxState(OPTITEM& item);
  virtual bool UpdateOptionStates(OPTITEM& item);
  virtual void SetWarningIcon(OPTPARAM& param);
  virtual const std::string& GetRootName() const { return m_rootName; }
  virtual void SetRootName(std::string name) { m_rootName = std::move(name); }
  virtual void AddOptItem(const OPTITEM& item);
  virtual std::vector<OPTITEM>& GetOptItems() { return m_items; }
  virtual TreeItemData* CreateItemData(const std::string& name);
  virtual EXTCHKBOX* CreateExtCheckBox(TreeItemData& data);
  virtual EXTPUSH* CreateExtPush(TreeItemData& data);
  virtual void SetOptItemName(WString name) { m_itemTreeName = std::move(name); }
  virtual INT64 OpenDialogByName(const std::string& dialog, HWND parent);
  virtual void SetConstraintHandler(ICstHandler* handler) { m_cstHandler = handler; }
  virtual CTreeViewSubClass* GetTreeViewSubClass() { return &m_treeViewSubClass; }
  virtual void SubclassTreeView(HWND treeView);
  virtual DWORD GetNoPermissionFlags(const std::string& feature, DWORD state, BYTE type);
  virtual bool SyncItemSelection(OPTITEM& item);
  virtual void SetTabSubClass(std::unique_ptr<CTreeTabSubClass> subClass) { m_tabSubClass = std::move(subClass); }
  virtual void CreateTabSubClass(HWND page) = 0;

  const WString& GetTabName() const { return m_tabName; }
  const WString& GetOptItemName() const { return m_itemTreeName; }
  ICstHandler* GetConstraintHandler() const { return m_cstHandler; }

 protected:
  // The item's data, null for an item that stands for nothing.
  static TreeItemData* DataOf(const OPTITEM& item) { return reinterpret_cast<TreeItemData*>(item.UserData); }
  // The option icon of the "Layout" modules by id; null when none holds it.
  HANDLE LoadLayoutIcon(UINT id);
  WString LoadLayoutName(const std::string& name);
  std::string HelpTopic();

  std::vector<OPTITEM> m_items;
  std::string m_rootName;
  WString m_tabName;
  WString m_callerName;
  WString m_itemTreeName;
  ICstHandler* m_cstHandler;
  CButtonSubClass m_buttonSubClass;
  CTreeViewSubClass m_treeViewSubClass;
  std::unique_ptr<CTreeTabSubClass> m_tabSubClass;
  // Number items whose feature gives no range: shown, never changed.
  std::set<const OPTTYPE*> m_unranged;

 private:
  void FreeItem(OPTITEM& item);
  COMPROPSHEETUI m_sheet{};
  DLGPAGE m_dlgPage{};
  int m_addDepth = 0;  // nodes being added, one inside the other
};

// What the tree of a sheet of the kind lists below its details node, the
// one rule the tree and those who ask what it offers share: the named
// settings of the sheet's kind that no layout of the sheet shows (nor a menu
// one of its controls drops down) and a store of the sheet keeps, and the
// buttons that open a dialog.
std::vector<std::string> DetailsTreeFeatures(IDataMgr& dataMgr, int sheetKind);

// Whether the layout (a tab's tree) holds the details node, below which the
// tree lists them.
bool HoldsDetailsNode(IDataMgr& dataMgr, const std::string& layout);

// The tree tab of a layout that has no tab class of its own yet: the tree
// of its layout, with the features that no layout of the sheet shows below
// the detail node ("ND_T007_Detail"), and a plain page-window subclass.
class CDspPlainTreeTab : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
  bool AddNode(const std::string& name, bool forced) override;
  void CreateTabSubClass(HWND page) override;
};

// The child-window enumeration of the concrete tabs: every "Button" of the
// page that is not one of the tab's own gets the tab's push-button subclass.
BOOL CALLBACK AttachButtonSubClassProc(HWND window, LPARAM tab);

}  // namespace Otpf
