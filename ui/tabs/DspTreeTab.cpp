/*
 * Presents a layout's settings as a tree page of the Windows common property sheet UI. Init finds
 * the layout's tree child and walks its nodes into a flat array of OPTITEM records, each owning a
 * TreeItemData that ties it back to a feature; Create then hands that array to the sheet. User
 * actions come back through one static callback, which writes the new value to the data manager
 * and calls RefreshItems to copy values and constraint states back into the items. The window
 * subclasses add context menu, help and button sizing, and must be detached before the tab's
 * members are destroyed.
 */
#include "ui/tabs/DspTreeTab.h"

#include <algorithm>
#include <exception>
#include <list>
#include <new>
#include <set>
#include <string>

#include <commctrl.h>
#include <htmlhelp.h>
#include <prsht.h>
#include "pal/base/utf.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/manager/FeatureStore.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/Menu.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/display/UICommandDefault.h"
#include "ui/settings/WatermarkSelection.h"

namespace Otpf {
namespace {

// Layout type codes of the tree's items.
constexpr INT32 kTreeLayoutTree = 29;
constexpr INT32 kTreeLayoutNode = 30;
constexpr INT32 kTreeLayoutSubNode = 31;
// AddFeatureItems uses this node's name for the level and the text key of the rows it adds, and
// CDspPlainTreeTab::AddNode appends those rows when it meets the node.
constexpr char kDetailNode[] = "ND_T007_Detail";

// Input types of the data manager; equal to the common UI's option types.
constexpr DWORD kTreeInputPickOne = TVOT_COMBOBOX;
constexpr DWORD kTreeInputInteger = TVOT_UDARROW;
constexpr DWORD kTreeInputAction = TVOT_PUSHBUTTON;

// Feature states of the constraint handler.
constexpr DWORD kTreeStateNormal = 0;
// The dimmed and hidden values do double duty: UpdateOptionStates also compares them with the
// codes of single options, next to the kTreeCode values below. The two sets therefore must not
// overlap.
constexpr DWORD kTreeStateDimmed = 9;
constexpr DWORD kTreeStateHidden = 10;

// Option action codes of the constraint handler.
constexpr DWORD kTreeCodeChange = 2;
constexpr DWORD kTreeCodeSelectionChange = 3;
constexpr DWORD kTreeCodeSelection = 4;
constexpr DWORD kTreeCodeMarked = 5;
constexpr DWORD kTreeCodeNotAllow = 6;

// Icons and strings of the common UI's own sets.
constexpr ULONG_PTR kTreeIconHeader = 64077;
constexpr ULONG_PTR kTreeIconOption = 64072;
constexpr ULONG_PTR kTreeIconNotAllowed = 64002;
constexpr ULONG_PTR kTreeIconPage = 64062;
constexpr UINT kTreeSeparatorString = 64710;

// Icons of the "Layout" resource modules.
constexpr UINT kTreeIconMarked = 28709;
constexpr UINT kTreeIconWarning = 7018;
constexpr UINT kTreeIconWarningBeforeVista = 7019;

// The description string appended to a push button's caption on focus.
constexpr UINT kTreeCaptionSuffix = 4;

// Deeper than any dialog layout goes; an item's level is a byte.
constexpr int kTreeMaxDepth = 64;

// The flags UpdateOptionStates takes off an option that no constraint entry marks any more. Flags
// outside this mask survive a refresh.
constexpr BYTE kTreeLowParamFlags = OPTPF_HIDE | OPTPF_DISABLED | OPTPF_ICONID_AS_HICON | OPTPF_OVERLAY_WARNING_ICON;

// The caption's extent in the dialog font: the average character of the
// system's dialog base units, two more for the button's margins.
// The caption's size in the button's own font; zero when it cannot be
// measured, which leaves the button as it is.
void TreeMeasureCaption(HWND button, const WString& caption, SIZE& size) {
  size = SIZE{0, 0};
  HDC dc = GetDC(button);
  if (dc == nullptr) return;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT rect{};
  // DT_CALCRECT only measures: nothing is drawn, and the rectangle grows from zero to the text's
  // size.
  if (DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect, DT_CALCRECT) != 0)
    size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  // The button's font is selected out again before the device context is released, since the font
  // belongs to the button and not to this function.
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(button, dc);
}

// The first child of the window of the class, or null.
HWND TreeFindChildOfClass(HWND parent, const WCHAR* className) {
  // Walks direct children only, in z-order, so a matching window nested deeper is not found.
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[64] = {};
    if (GetClassNameW(child, name, 64) > 0 && WString(name) == className) return child;
  }
  return nullptr;
}

// Two spellings count as on; any other value, the empty string included, counts as off.
// OnCheckChanged uses the same test to find the option that a ticked box stands for.
bool TreeIsOnValue(const std::string& value) { return value == "On" || value == "True"; }

std::vector<std::string> TreeToVector(const std::list<std::string>& list) { return {list.begin(), list.end()}; }

// A feature the model lacks: the model lists features and this one is not
// among them. A model that lists none (or cannot read its list) lacks
// nothing, so its items all stay.
bool LacksFeature(IDataMgr& dataMgr, const std::string& feature) {
  if (IsFeatureListed(dataMgr, feature.c_str())) return false;
  const char* const* list = nullptr;
  DWORD count = 0;
  return dataMgr.GetFeatureList(&list, &count) == S_OK && list != nullptr &&
         std::any_of(list, list + count, [](const char* name) { return name != nullptr; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window subclasses

LRESULT CButtonSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // One object serves all the buttons attached to it, so m_text is common to them; the window
  // argument says which button a message is for.
  switch (message) {
    case WM_DESTROY:
      m_text.clear();
      break;
    case WM_SIZE: {
      RECT client{};
      GetClientRect(window, &client);
      // SWP_SHOWWINDOW matters here: this call raises WM_WINDOWPOSCHANGING, and the handler below
      // acts only when that flag is set. That is how a resized button gets checked against its
      // caption again.
      SetWindowPos(window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
      break;
    }
    case WM_SETTEXT:
      // The button always shows the tab's caption.
      if (!m_text.empty()) lParam = reinterpret_cast<LPARAM>(m_text.c_str());
      break;
    case WM_WINDOWPOSCHANGING: {
      auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
      if (position == nullptr || (position->flags & SWP_SHOWWINDOW) == 0 || m_text.empty()) break;
      SIZE text{};
      TreeMeasureCaption(window, m_text, text);
      RECT own{};
      GetWindowRect(window, &own);
      POINT topLeft{own.left, own.top};
      if (HWND parent = GetParent(window)) ScreenToClient(parent, &topLeft);
      const int width = own.right - own.left;
      const int height = own.bottom - own.top;
      // Five pixels on top of the text height leave room for the button's edges. A caption of 120
      // by 16 in a button of 75 by 20 asks for 120 by 21.
      const int textHeight = text.cy + 5;
      if (width < text.cx || height < textHeight) {
        // Each dimension can only grow: a button that is wide enough but too low keeps its width
        // and gains height.
        position->cx = std::max(width, static_cast<int>(text.cx));
        position->cy = std::max(height, textHeight);
        position->x = topLeft.x;
        position->y = topLeft.y;
        // Without clearing SWP_NOSIZE the system would ignore the cx and cy just written, as the
        // WM_SIZE call above or another caller may have asked for no size change.
        position->flags = (position->flags & ~SWP_NOSIZE) | SWP_FRAMECHANGED;
      }
      break;
    }
    default:
      break;
  }
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

// The handle is also kept in m_buttons, because DetachAll needs to take each window back one by
// one.
void CButtonSubClass::AttachButton(HWND window) {
  if (window == nullptr) return;
  Attach(window);
  m_buttons.push_back(window);
}

// Clearing the list makes a second call harmless to the buttons: none is left to detach.
void CButtonSubClass::DetachAll() {
  for (HWND button : m_buttons) DetachFrom(button);
  m_buttons.clear();
  Detach();
}

// Constructor and destructor are defined here, where CContextMenu is a complete type; the
// unique_ptr to the menu needs that to delete it.
CTreeViewSubClass::CTreeViewSubClass() = default;
CTreeViewSubClass::~CTreeViewSubClass() = default;

void CTreeViewSubClass::SetMenu(std::unique_ptr<CContextMenu> menu) { m_menu = std::move(menu); }

LRESULT CTreeViewSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // The menu goes with the window; the tree view's own clean-up still
      // runs.
      m_menu.reset();
      break;
    case WM_HELP:
      // The help message is answered even when no path is set, so it is not passed on to the tree
      // view's own handling.
      if (!m_helpPath.empty()) HtmlHelpW(GetDesktopWindow(), m_helpPath.c_str(), HH_DISPLAY_TOPIC, 0);
      return 0;
    case WM_CONTEXTMENU:
      // The casts to SHORT keep the sign of screen coordinates, which are negative on a monitor
      // left of or above the primary one: 0xFFF6 becomes -10, not 65526.
      if (m_menu) m_menu->TrackPopup(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    // The tree view does not get to see the right button going down, so its own right-click
    // handling does not compete with the menu opened for WM_CONTEXTMENU.
    case WM_RBUTTONDOWN:
      return 0;
    default:
      break;
  }
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

// Window enumeration callback; `tab` carries the CDspTreeTab. It returns TRUE on every path, as
// FALSE would end the enumeration and leave later buttons without a subclass.
BOOL CALLBACK AttachButtonSubClassProc(HWND window, LPARAM tab) {
  auto* owner = reinterpret_cast<CDspTreeTab*>(tab);
  WCHAR name[16] = {};
  if (owner == nullptr || GetClassNameW(window, name, 16) <= 0 || WString(name) != W("Button")) return TRUE;
  CTreeTabSubClass* subClass = owner->GetTabSubClass();
  // Push buttons that the tab's own subclass already claims are left to it. While there is no tab
  // subclass yet, each window of class Button is attached.
  if (subClass == nullptr || !subClass->IsPushButtonItem(window)) owner->GetButtonSubClass()->AttachButton(window);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The tab

CDspTreeTab::CDspTreeTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspBase(info, dataMgr, std::move(name), permission), m_cstHandler(dataMgr->GetConstraintHandler()) {}

CDspTreeTab::~CDspTreeTab() {
  // Every window the tab subclassed names one of its members: each is
  // taken back before the members go, whichever of page and tab goes first.
  if (m_tabSubClass) {
    m_tabSubClass->Detach();
    m_tabSubClass.reset();
  }
  m_treeViewSubClass.Detach();
  m_buttonSubClass.DetachAll();
  // OPTITEM is a plain C structure with raw pointers, so clearing the vector alone would leak what
  // the items own.
  for (OPTITEM& item : m_items) FreeItem(item);
  m_items.clear();
}

// Releases what AddNode or AddFeatureItems allocated for one item: the option type with its
// parameters, the check box or button beside it, and the item data. The option texts in pOptParam
// are not freed, since CreateListOptType only borrows them from the data manager.
void CDspTreeTab::FreeItem(OPTITEM& item) {
  if (item.pOptType != nullptr) {
    // Must go before the delete: m_unranged identifies types by address, and a later allocation at
    // the same address would otherwise pass for a number without a range.
    m_unranged.erase(item.pOptType);
    delete[] item.pOptType->pOptParam;
    delete item.pOptType;
    item.pOptType = nullptr;
  }
  // pExtPush and pExtChkBox share one union member of OPTITEM, and the flag alone tells which
  // structure was allocated. Deleting through the wrong one would be undefined behaviour; clearing
  // one pointer afterwards clears both.
  if (item.Flags & OPTIF_EXT_IS_EXTPUSH)
    delete item.pExtPush;
  else
    delete item.pExtChkBox;
  item.pExtChkBox = nullptr;
  delete DataOf(item);
  item.UserData = 0;
}

// The common UI calls this for the page and for the push buttons alike, with UserData holding the
// tab pointer that Create stored. Standard exceptions are stopped here so that they do not unwind
// through the common UI's C code; the action then counts as having no effect.
LONG CALLBACK CDspTreeTab::CpsuiCallback(PCPSUICBPARAM block) {
  if (block == nullptr || block->UserData == 0) return CPSUICB_ACTION_NONE;
  try {
    return reinterpret_cast<CDspTreeTab*>(block->UserData)->OnCallback(block);
  } catch (const std::exception&) {
    return CPSUICB_ACTION_NONE;
  }
}

// Yields an empty string when the layout names no resource, or whatever the failed load left in
// the text, so callers need no error path.
WString CDspTreeTab::LoadLayoutName(const std::string& name) {
  WString module;
  UINT32 id = 0;
  WString text;
  if (m_dataMgr->GetResource(name, "Name", module, id)) m_dataMgr->LoadStringFromList(module, id, text);
  return text;
}

// An empty result means there is no topic. OnPushButton then opens no help, and SubclassTreeView
// leaves the topic off the help path.
std::string CDspTreeTab::HelpTopic() {
  try {
    return m_dataMgr->GetLayoutAttrID("*HelpTopic:", m_name);
  } catch (const std::exception&) {
    return std::string();
  }
}

// Reports success even if building fails half way: items added before the exception stay, and
// Create decides by m_rootName and m_items whether there is a page to register.
bool CDspTreeTab::Init() {
  try {
    FindTreeRoot();
    m_tabName = LoadLayoutName(m_name);
    m_callerName.clear();
    // Without a Tree child there is nothing to show: no items, and Create
    // registers no page.
    if (m_rootName.empty()) return true;
    m_itemTreeName = LoadLayoutName(m_rootName);
    // Comes before BuildTree because that ends with RefreshItems, which reads the data manager's
    // current values into the new items.
    m_dataMgr->LoadPreservedValues(m_dataMgr->GetPrinter(), kLoadPrinterProperties, false, 1);
    BuildTree();
  } catch (const std::exception&) {
  }
  return true;
}

// The first child of the tree type wins. If there is none, m_rootName is left as it was, and an
// empty name is what Init and Create take as "no tree".
bool CDspTreeTab::FindTreeRoot() {
  std::list<std::string> children;
  m_dataMgr->EnumLayout(m_name, children, false);
  for (const std::string& child : children) {
    if (m_dataMgr->GetLayoutTypeID(child) == kTreeLayoutTree) {
      m_rootName = child;
      return true;
    }
  }
  return false;
}

bool CDspTreeTab::BuildTree() {
  std::list<std::string> children;
  m_dataMgr->EnumLayout(m_rootName, children, true);
  for (const std::string& child : children) AddNode(child, false);
  // A single refresh after the whole walk fills in selections and states; the items leave AddNode
  // without them.
  RefreshItems();
  return true;
}

// Adds the item for one layout node, then recurses into its children. The array is flat and depth
// is told by Level alone, so a parent has to be stored directly before its descendants. `forced`
// skips the node type test for this layout and is handed down to its children. A true result does
// not mean an item was added: a lacking feature also returns true.
bool CDspTreeTab::AddNode(const std::string& name, bool forced) {
  if (!forced && m_dataMgr->GetLayoutTypeID(name) != kTreeLayoutNode) return false;
  // The tree nests as deep as its description does: a bound keeps a
  // runaway layout from exhausting the stack (items below it are left out).
  if (m_addDepth >= kTreeMaxDepth) return false;
  // The counter is a member because it spans the recursion. The guard gives the level back on each
  // early return and on an exception, so a failed branch does not use up depth for its siblings.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(m_addDepth);
  OPTITEM item{};
  item.cbSize = sizeof(OPTITEM);
  // The tree's top nodes sit two levels down in the layout, so level 2 becomes 0 and level 3
  // becomes 1. Level 1 would give -1 and is held at 0, as a byte would turn it into 255.
  item.Level = static_cast<BYTE>(std::max(0, m_dataMgr->GetLayoutLevel(name) - 2));
  item.Flags = OPTIF_CALLBACK;
  TreeItemData* data = CreateItemData(name);
  item.UserData = reinterpret_cast<ULONG_PTR>(data);
  // The item points into the string's own buffer. That stays valid while m_items grows because the
  // data lives on the heap, but displayName must not be changed once the item exists.
  item.pName = data->displayName.data();
  std::string feature;
  if (m_dataMgr->GetFeature(name, feature) && !feature.empty()) {
    if (LacksFeature(*m_dataMgr, feature)) {
      // A feature the model lacks takes its whole subtree along.
      delete data;
      return true;
    }
    item.pOptType = CreateOptType(feature);
    // Three outcomes for the feature that sits beside the setting. Without an action it is a check
    // box. With an action it is a push button, unless the setting itself is locked: then nothing
    // is put beside it, and `forced` lets the sub node, which the type test would turn away,
    // appear as an item of its own.
    if (!data->checkBoxFeatureName.empty()) {
      std::vector<std::string> action;
      m_dataMgr->GetFeatureAttributeValues(data->checkBoxFeatureName, "*Action:", action);
      if (action.empty()) {
        item.pExtChkBox = CreateExtCheckBox(*data);
      } else if (!CCustomizeInfo(m_dataMgr->GetDeviceModelMgr()).IsLocked(feature)) {
        item.Flags = OPTIF_CALLBACK | OPTIF_EXT_IS_EXTPUSH;
        item.pExtPush = CreateExtPush(*data);
      } else {
        forced = true;
      }
    }
  } else {
    // With no pOptType, the common UI reads Sel as the icon of a heading and not as a selection.
    item.Sel = static_cast<LONG>(kTreeIconHeader);
  }
  // Has to precede the recursion below, or the children would come before their parent in the flat
  // array.
  AddOptItem(item);
  std::list<std::string> children;
  m_dataMgr->EnumLayout(name, children, true);
  for (const std::string& child : children) AddNode(child, forced);
  return true;
}

// Builds the data behind an item; the caller owns the result and normally passes it on through
// UserData, from where FreeItem deletes it. A layout with a feature gets that feature's name and
// option keys, one without becomes a heading with just a text.
TreeItemData* CDspTreeTab::CreateItemData(const std::string& name) {
  auto* data = new TreeItemData();
  std::string feature;
  if (m_dataMgr->GetFeature(name, feature) && !feature.empty()) {
    data->featureName = feature;
    WString display;
    GetFeatureDisplayNameString(*m_dataMgr, feature, display);
    data->displayName = SelectKeyedText(name, RemoveMnemonics(display));
    std::list<std::string> options;
    GetOptionNameList(*m_dataMgr, feature, options, 0);
    // The order of the keys is a contract: CreateListOptType reads the same option list, so an
    // index in Sel stands for the same option in optionKeys and in pOptParam.
    data->optionKeys = TreeToVector(options);
    std::list<std::string> children;
    m_dataMgr->EnumLayout(name, children, false);
    std::string checkBox;
    // Only the first child is looked at. It supplies the check box or button beside the setting if
    // it is a sub node and has a feature of its own.
    if (!children.empty() && m_dataMgr->GetLayoutTypeID(children.front()) == kTreeLayoutSubNode &&
        m_dataMgr->GetFeature(children.front(), checkBox) && !checkBox.empty()) {
      data->checkBoxFeatureName = checkBox;
      GetFeatureDisplayNameString(*m_dataMgr, checkBox, data->checkBoxDisplayName);
    }
  } else {
    data->displayName = LoadLayoutName(name);
  }
  return data;
}

// Picks the control by the feature's input type. A null result is allowed: the item then has no
// control, and RefreshItems skips its selection.
OPTTYPE* CDspTreeTab::CreateOptType(const std::string& feature) {
  switch (GetInputTypeString(*m_dataMgr, feature)) {
    case kTreeInputPickOne:
      return CreateListOptType(feature);
    case kTreeInputInteger:
      return CreateNumberOptType(feature);
    case kTreeInputAction:
      return CreatePushButtonOptType(feature);
    default:
      return nullptr;
  }
}

// One OPTPARAM per option, in the order of the option list. A feature without options gets no
// control at all rather than an empty list.
OPTTYPE* CDspTreeTab::CreateListOptType(const std::string& feature) {
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*m_dataMgr, feature, options, 0)) || options.empty()) return nullptr;
  auto* type = new OPTTYPE{};
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_COMBOBOX;
  type->Count = static_cast<WORD>(options.size());
  type->pOptParam = new OPTPARAM[options.size()]{};
  size_t i = 0;
  for (const std::string& option : options) {
    OPTPARAM& param = type->pOptParam[i++];
    param.cbSize = sizeof(OPTPARAM);
    // The pointer is stored and not copied, so the text must outlive the item. If the lookup
    // fails, pData stays null.
    const WCHAR* text = nullptr;
    if (SUCCEEDED(m_dataMgr->GetOptionDisplayName(feature.c_str(), option.c_str(), &text)))
      param.pData = const_cast<LPWSTR>(text);
  }
  return type;
}

OPTTYPE* CDspTreeTab::CreateNumberOptType(const std::string& feature) {
  auto* type = new OPTTYPE{};
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_UDARROW;
  // The up-down control takes exactly two parameters, and the second one carries the range: IconID
  // is the lower limit and lParam the upper.
  type->Count = 2;
  type->pOptParam = new OPTPARAM[2]{};
  type->pOptParam[0].cbSize = sizeof(OPTPARAM);
  type->pOptParam[1].cbSize = sizeof(OPTPARAM);
  std::vector<std::string> range;
  m_dataMgr->GetFeatureAttributeValues(feature, "*MinValue:", range);
  const size_t minimumCount = range.size();
  // Relies on the values being appended to the same vector, so minimumCount marks where the
  // maximum begins. With "1" read first and "99" second, the vector is {"1", "99"}, and the limits
  // are range[0] and range[1]. An unchanged size means that no maximum was found.
  m_dataMgr->GetFeatureAttributeValues(feature, "*MaxValue:", range);
  if (minimumCount == 0 || range.size() == minimumCount) {
    // Without both bounds no range can be offered: the item shows its value
    // and cannot be changed.
    m_unranged.insert(type);
    return type;
  }
  try {
    // Going through LONG_PTR extends the sign before the value becomes unsigned, so a minimum of
    // -5 keeps its meaning on 64-bit builds. std::stol throws on text that is no number or does
    // not fit; the item is then treated like one without bounds.
    type->pOptParam[1].IconID = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(std::stol(range.front())));
    type->pOptParam[1].lParam = static_cast<LPARAM>(std::stol(range[minimumCount]));
  } catch (const std::exception&) {
    m_unranged.insert(type);
  }
  return type;
}

OPTTYPE* CDspTreeTab::CreatePushButtonOptType(const std::string&) {
  auto* type = new OPTTYPE{};
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_PUSHBUTTON;
  type->Count = 1;
  type->pOptParam = new OPTPARAM[1]{};
  type->pOptParam[0].cbSize = sizeof(OPTPARAM);
  type->pOptParam[0].Style = PUSHBUTTON_TYPE_CALLBACK;
  // For this button style pData is the function to call and not a text. Presses therefore arrive
  // in CpsuiCallback and go on to OnPushButton.
  type->pOptParam[0].pData = reinterpret_cast<LPWSTR>(&CDspTreeTab::CpsuiCallback);
  return type;
}

// Both texts point into the item data, so the box must not outlive it; FreeItem releases them
// together.
EXTCHKBOX* CDspTreeTab::CreateExtCheckBox(TreeItemData& data) {
  auto* box = new EXTCHKBOX{};
  box->cbSize = sizeof(EXTCHKBOX);
  box->pTitle = data.checkBoxDisplayName.data();
  box->pCheckedName = data.checkBoxDisplayName.data();
  box->pSeparator = MAKEINTRESOURCEW(kTreeSeparatorString);
  return box;
}

// The item must also carry OPTIF_EXT_IS_EXTPUSH, as AddNode sets it; without the flag, this
// structure would be read and freed as a check box.
EXTPUSH* CDspTreeTab::CreateExtPush(TreeItemData& data) {
  auto* push = new EXTPUSH{};
  push->cbSize = sizeof(EXTPUSH);
  push->pTitle = data.checkBoxDisplayName.data();
  return push;
}

// The copy is shallow, and the stored element takes over the pointers. Items may be added only
// before Create: the sheet is given the address of the array, which a growing vector may move.
void CDspTreeTab::AddOptItem(const OPTITEM& item) { m_items.push_back(item); }

namespace {

// The feature's "*Action:" values open a dialog: its name in `dialog`.
bool ReadsOpenDialog(const std::vector<std::string>& action, std::string& dialog) {
  // The values {"OpenDialog", "X"} yield "X", and further values are ignored. On false, `dialog`
  // is left untouched.
  if (action.size() < 2 || action.front() != "OpenDialog") return false;
  dialog = action[1];
  return true;
}

// Every feature a layout shows below it, and those of the menus its
// controls drop down.
void CollectPlacedFeatures(IDataMgr& dataMgr, const std::string& name, std::vector<std::string>& features) {
  // Depth first with an explicit stack: a layout nests as deep as its
  // description does.
  std::vector<std::string> stack{name};
  // Menus are pushed by name and may lead back to a layout already visited; the set ends such a
  // cycle and keeps a layout reached twice from being collected twice.
  std::set<std::string> seen;
  while (!stack.empty()) {
    const std::string current = stack.back();
    stack.pop_back();
    if (!seen.insert(current).second) continue;
    std::list<std::string> children;
    dataMgr.EnumLayout(current, children, false);
    // Pushed in reverse so that the first child is popped first and the features come out in
    // layout order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    // A control shows every feature its switch may choose, and a display
    // keeps some features behind its controls: all of them are the
    // display's, not settings the tree lists again.
    if (current != name) {
      std::vector<std::string> own;
      dataMgr.GetFeatures(current, own);
      features.insert(features.end(), own.begin(), own.end());
      // A menu that a control drops down is part of that control's display:
      // its items are reached there, whether or not the sheet lists it.
      for (const std::string& feature : own) {
        std::vector<std::string> action;
        dataMgr.GetFeatureAttributeValues(feature, "*Action:", action);
        if (action.size() >= 2 && action.front() == "OpenMenu") stack.push_back(action[1]);
      }
    }
    AppendExtraLayoutFeatures(current, features);
  }
}

// Decides whether a feature deserves a row on this kind of sheet: it needs a readable name, a
// control that can show it and a place where its value is kept. Without a device model manager
// none of this can be judged, and the feature is accepted.
bool KeptBySheet(IDataMgr& dataMgr, int sheetKind, const std::string& feature) {
  IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  if (manager == nullptr) return true;
  // A row a person reads by its name: without one it says nothing.
  WString display;
  if (!GetFeatureDisplayNameString(dataMgr, feature, display) || RemoveMnemonics(display).empty()) return false;
  // The plug-ins' own switches are no settings, and a value that no store
  // of the sheet keeps would be lost on OK.
  if (IsInternalFeature(*manager, feature)) return false;
  const DWORD scope = StoreScopeOfFeature(*manager, feature, manager->GetPrinter());
  // A row offers its value in a list or a number, or a button that opens a
  // dialog; a text it cannot show and a button that would do nothing here
  // invite a change that does nothing.
  switch (GetInputTypeString(dataMgr, feature)) {
    case kTreeInputPickOne: {
      std::list<std::string> options;
      if (FAILED(GetOptionNameList(dataMgr, feature, options, 0)) || options.empty()) return false;
      break;
    }
    case kTreeInputInteger:
      break;
    case kTreeInputAction: {
      std::vector<std::string> action;
      std::string dialog;
      dataMgr.GetFeatureAttributeValues(feature, "*Action:", action);
      // Buttons are settled here, before the scope is looked at: they hold no value, so it only
      // matters that they open a dialog.
      return ReadsOpenDialog(action, dialog);
    }
    default:
      return false;
  }
  // A scope at or beyond kScopeCount means that none of the listed stores holds the feature, so
  // its description has to tell. No node for it means yes; with a node, one of the three keywords
  // must have a value.
  if (scope >= kScopeCount) {
    // The core's own features and those mapped onto them are held by the
    // core; a word the dialogs show holds no setting.
    CDeviceDescription_PlugIn* description = manager->GetDescriptionAccess();
    DxdNodeRef node;
    if (description == nullptr || description->FindNodeByValue(nullptr, &node, "*Feature:", feature.c_str()) != S_OK)
      return true;
    for (const char* held : {"*OEMDataType:", "*GPDKeywordMap:", "*PPDKeywordMap:"}) {
      std::vector<std::string> values;
      if (SUCCEEDED(dataMgr.GetFeatureAttributeValues(feature, held, values)) && !values.empty()) return true;
    }
    return false;
  }
  // A value in the devmode is accepted for either kind of sheet; other scopes depend on which save
  // events the sheet can raise.
  if (scope == kScopeDevmode) return true;
  const bool device = sheetKind == Otui::kSheetKindDevice;
  // A document sheet is the printing defaults, the preferences or an
  // application's document properties: one of their saves must keep it.
  static constexpr DWORD kDocumentEvents[] = {kLoadPrintingDefaults, kLoadPrintingPreferences, kLoadDocumentProperties};
  if (device) return SaveEventKeepsScope(kLoadPrinterProperties, scope);
  for (const DWORD event : kDocumentEvents)
    if (SaveEventKeepsScope(event, scope)) return true;
  return false;
}

}  // namespace

// Finds the features that no layout of the sheet displays: everything placed below the top levels
// is collected first, then the full feature list is filtered against it. With A, B and C known and
// B placed, A and C remain if their type fits the sheet and KeptBySheet accepts them. The result
// follows the order of the full list.
std::vector<std::string> DetailsTreeFeatures(IDataMgr& dataMgr, int sheetKind) {
  const bool document = sheetKind == Otui::kSheetKindDocument;
  std::list<std::string> topLevels;
  // If the enumeration throws, the work goes on with the layouts gathered so far; fewer features
  // then count as placed, and more rows may be listed.
  try {
    dataMgr.EnumTopLevels(document ? "DOCPROP" : "DEVPROP", topLevels);
  } catch (const std::exception&) {
  }
  std::vector<std::string> placed;
  for (const std::string& layout : topLevels) CollectPlacedFeatures(dataMgr, layout, placed);
  const std::set<std::string> shown(placed.begin(), placed.end());
  std::vector<std::string> all;
  GetFeatureNameVector(dataMgr, all);
  const DWORD wanted = document ? 1 : 2;
  std::vector<std::string> features;
  for (const std::string& feature : all)
    if (shown.count(feature) == 0 && GetFeatureTypeString(dataMgr, feature) == wanted &&
        KeptBySheet(dataMgr, sheetKind, feature))
      features.push_back(feature);
  return features;
}

bool HoldsDetailsNode(IDataMgr& dataMgr, const std::string& layout) {
  std::list<std::string> nodes;
  return dataMgr.EnumLayout(layout, nodes, true) && std::find(nodes.begin(), nodes.end(), kDetailNode) != nodes.end();
}

// Appends to what the caller already has. Without sheet information the document kind is assumed.
bool CDspTreeTab::CollectUnplacedFeatures(std::vector<std::string>& features) {
  const std::vector<std::string> listed =
      DetailsTreeFeatures(*m_dataMgr, m_info != nullptr ? m_info->sheetKind : Otui::kSheetKindDocument);
  features.insert(features.end(), listed.begin(), listed.end());
  return true;
}

// Adds one row per feature under the detail node. Unlike AddNode, it works from feature names and
// not from layouts, so these rows have no check box or button beside them and no children.
bool CDspTreeTab::AddFeatureItems(const std::vector<std::string>& features) {
  // One less than the layout level, where AddNode takes off two: with the detail node at layout
  // level 3, its own item has Level 1 and these rows have Level 2, which makes them its children.
  const int level = m_dataMgr->GetLayoutLevel(kDetailNode) - 1;
  for (const std::string& feature : features) {
    auto* data = new TreeItemData();
    data->featureName = feature;
    // A tree view shows its items' text as it stands: the name without the
    // key marks a caption carries.
    WString display;
    GetFeatureDisplayNameString(*m_dataMgr, feature, display);
    // Keyed by the detail node they sit under: a button named for its place
    // in a dialog says there which dialog it opens.
    data->displayName = SelectKeyedText(kDetailNode, RemoveMnemonics(display));
    std::list<std::string> options;
    GetOptionNameList(*m_dataMgr, feature, options, 0);
    data->optionKeys = TreeToVector(options);
    OPTITEM item{};
    item.cbSize = sizeof(OPTITEM);
    item.Level = static_cast<BYTE>(std::max(0, level));
    item.Flags = OPTIF_CALLBACK;
    item.UserData = reinterpret_cast<ULONG_PTR>(data);
    item.pName = data->displayName.data();
    item.pOptType = CreateOptType(feature);
    AddOptItem(item);
  }
  return true;
}

// Registers the page with the common UI. The page and sheet structures are members, not locals,
// because the common UI goes on using them, and the items and strings they point to, after this
// call. None of those may be moved or reallocated while the page lives.
LONG CDspTreeTab::Create() {
  HANDLE page = nullptr;
  if (!m_rootName.empty() && !m_items.empty() && m_info != nullptr && m_info->hasBlock &&
      m_info->sheetFunction != nullptr) {
    m_dlgPage = DLGPAGE{};
    m_dlgPage.cbSize = sizeof(DLGPAGE);
    m_dlgPage.pTabName = m_tabName.data();
    m_dlgPage.DlgTemplateID = DP_STD_TREEVIEWPAGE;
    m_sheet = COMPROPSHEETUI{};
    m_sheet.cbSize = sizeof(COMPROPSHEETUI);
    // Update permission is granted to the page as a whole, even for a user who lacks it.
    // UpdateItemState disables the single items instead, which lets buttons for help and dialogs
    // stay usable.
    m_sheet.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
    m_sheet.hInstCaller = GetModuleHandleW(nullptr);
    m_sheet.pCallerName = m_callerName.data();
    m_sheet.UserData = reinterpret_cast<ULONG_PTR>(this);
    m_sheet.pfnCallBack = &CDspTreeTab::CpsuiCallback;
    m_sheet.pOptItem = m_items.data();
    m_sheet.cOptItem = static_cast<WORD>(m_items.size());
    m_sheet.pDlgPage = &m_dlgPage;
    m_sheet.cDlgPage = 1;
    m_sheet.IconID = kTreeIconPage;
    m_sheet.pOptItemName = m_itemTreeName.data();
    m_sheet.CallerVersion = 0x100;
    m_sheet.OptItemVersion = 0x100;
    page = reinterpret_cast<HANDLE>(m_info->sheetFunction(m_info->comPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                          reinterpret_cast<LPARAM>(&m_sheet), 0));
  }
  // A null handle is recorded as well, so a failed registration does not leave an earlier page
  // behind.
  SetPageHandle(reinterpret_cast<HPROPSHEETPAGE>(page));
  return page != nullptr ? 0 : E_FAIL;
}

// Creates the dialog, runs it and destroys it on return. Zero means that it could not be created;
// callers compare with IDOK, so this counts as not confirmed.
INT64 CDspTreeTab::OpenDialogByName(const std::string& dialog, HWND parent) {
  CDspCreator creator;
  std::unique_ptr<CDspDlg> display =
      creator.CreateDialog(m_info, m_dataMgr, m_info != nullptr ? m_info->permission : m_permission, dialog);
  if (!display) return 0;
  display->SetParentWnd(parent);
  return RunTreeTabDialogCommand(display.get(), m_dataMgr, dialog);
}

// ---------------------------------------------------------------------------------------------
// Refreshing the items

bool CDspTreeTab::RefreshItems() {
  // The handler's states are brought up to date first, because the item updates below only query
  // them.
  if (m_cstHandler != nullptr) m_cstHandler->UpdateFeatureStates();
  bool changed = false;
  for (OPTITEM& item : m_items) {
    // The results are joined with |= and not with ||, so each update runs even when a change has
    // already been noted.
    changed |= UpdateItemState(item);
    TreeItemData* data = DataOf(item);
    if (data == nullptr) continue;
    if (item.pOptType != nullptr) changed |= SyncItemSelection(item);
    // The flag has to be tested along with the pointer: the union makes pExtPush non-null for a
    // check box too.
    if (item.pExtPush != nullptr && (item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0) {
      // A button beside a setting greys where the setting's current value
      // has nothing to open (the job type's details for a normal print).
      changed |= UpdateCheckBoxState(item);
    } else if (item.pExtChkBox != nullptr) {
      std::string value;
      m_dataMgr->GetOptionString(data->checkBoxFeatureName, value);
      // The flag is what the box shows now and the option string is what the model holds. Only a
      // difference marks the item as changed, which keeps an unchanged box from asking for a
      // repaint by itself.
      const bool checked = (item.Flags & OPTIF_ECB_CHECKED) != 0;
      if (TreeIsOnValue(value) && !checked) {
        item.Flags |= OPTIF_ECB_CHECKED | OPTIF_CHANGED;
        changed = true;
      } else if (!TreeIsOnValue(value) && checked) {
        item.Flags = (item.Flags & ~OPTIF_ECB_CHECKED) | OPTIF_CHANGED;
        changed = true;
      }
      changed |= UpdateCheckBoxState(item);
    }
  }
  return changed;
}

// Copies the model's value into Sel and reports whether it moved. If the value cannot be read, or
// the option is not in the list, the present selection stays.
bool CDspTreeTab::SyncItemSelection(OPTITEM& item) {
  TreeItemData* data = DataOf(item);
  if (data == nullptr || item.pOptType == nullptr) return false;
  LONG value = item.Sel;
  if (item.pOptType->Type == TVOT_UDARROW) {
    if (FAILED(GetOptionInt(*m_dataMgr, data->featureName, value))) return false;
  } else if (item.pOptType->Type == TVOT_COMBOBOX) {
    std::string option;
    if (FAILED(m_dataMgr->GetOptionString(data->featureName, option))) return false;
    const DWORD index = GetOptionIndexString(*m_dataMgr, data->featureName, option);
    // Also catches an option that was not found, as long as the lookup answers with an index past
    // the end.
    if (index >= item.pOptType->Count) return false;
    value = static_cast<LONG>(index);
  } else {
    return false;
  }
  if (value == item.Sel) return false;
  item.Sel = value;
  item.Flags |= OPTIF_CHANGED;
  return true;
}

// Applies the constraint state to the item's flags, then the restrictions that hold regardless of
// it. A dimmed or hidden item, and a list with options, reports true on each call, even if its
// flags already matched.
bool CDspTreeTab::UpdateItemState(OPTITEM& item) {
  TreeItemData* data = DataOf(item);
  const std::string feature = data != nullptr ? data->featureName : std::string();
  const DWORD state = data != nullptr && m_cstHandler != nullptr ? m_cstHandler->GetFeatureState(feature) : 0;
  bool result = false;
  switch (state) {
    case kTreeStateDimmed:
      if ((item.Flags & OPTIF_DISABLED) == 0) item.Flags |= OPTIF_DISABLED | OPTIF_CHANGED;
      result = true;
      break;
    case kTreeStateHidden:
      if ((item.Flags & OPTIF_HIDE) == 0) item.Flags |= OPTIF_HIDE | OPTIF_CHANGED;
      result = true;
      break;
    case kTreeStateNormal:
      if (item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) {
        item.Flags = (item.Flags & ~(OPTIF_DISABLED | OPTIF_HIDE)) | OPTIF_CHANGED;
        result = true;
      }
      break;
    default:
      break;
  }
  if (item.pOptType != nullptr && item.pOptType->Type == TVOT_COMBOBOX && UpdateOptionStates(item)) {
    item.Flags |= OPTIF_CHANGED;
    result = true;
  }
  // This and the permission check must follow the switch, because the normal state has just
  // cleared OPTIF_DISABLED and would otherwise free items that have to stay locked.
  if (item.pOptType != nullptr && m_unranged.count(item.pOptType) != 0) item.Flags |= OPTIF_DISABLED;
  const bool permission = m_info != nullptr ? m_info->permission : m_permission;
  if (!permission && item.pOptType != nullptr) item.Flags |= GetNoPermissionFlags(feature, state, item.pOptType->Type);
  return result;
}

// Flags for a user without permission. Dimmed (9) and hidden (10) lie above 7 and add nothing, as
// UpdateItemState has dealt with them. In other states everything is disabled except the Help
// button and buttons that open a dialog, so settings can still be looked at.
DWORD CDspTreeTab::GetNoPermissionFlags(const std::string& feature, DWORD state, BYTE type) {
  if (state > 7) return 0;
  if (type == TVOT_PUSHBUTTON) {
    if (feature == "Help") return 0;
    std::vector<std::string> action;
    m_dataMgr->GetFeatureAttributeValues(feature, "*Action:", action);
    if (!action.empty() && action.front() == "OpenDialog") return 0;
  }
  return OPTIF_DISABLED;
}

// Works for the check box and the push button alike, since the OPTIF_EXT flags apply to whichever
// of the two the item has. A state outside the three leaves the item alone.
bool CDspTreeTab::UpdateCheckBoxState(OPTITEM& item) {
  TreeItemData* data = DataOf(item);
  if (data == nullptr || data->checkBoxFeatureName.empty() || m_cstHandler == nullptr) return false;
  switch (m_cstHandler->GetFeatureState(data->checkBoxFeatureName)) {
    case kTreeStateDimmed:
      item.Flags |= OPTIF_EXT_DISABLED;
      break;
    case kTreeStateHidden:
      item.Flags |= OPTIF_EXT_HIDE;
      break;
    case kTreeStateNormal:
      item.Flags &= ~(OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE);
      break;
    default:
      return false;
  }
  item.Flags |= OPTIF_CHANGED;
  return true;
}

// Rewrites icon and flags of each list option from the constraint handler's entries. They are
// fetched once for the feature and matched by option name, through the key at the same index.
bool CDspTreeTab::UpdateOptionStates(OPTITEM& item) {
  TreeItemData* data = DataOf(item);
  if (data == nullptr || item.pOptType == nullptr || item.pOptType->pOptParam == nullptr) return false;
  CCstOptionsInfo states;
  if (m_cstHandler != nullptr) m_cstHandler->CollectOptionStates(0, 0, data->featureName, states);
  for (WORD i = 0; i < item.pOptType->Count; ++i) {
    OPTPARAM& param = item.pOptType->pOptParam[i];
    // The ordinary icon is put back first, so a warning from the last refresh does not linger on
    // an option that is now free.
    param.IconID = kTreeIconOption;
    bool marked = false;
    for (const CstOptionEntry& entry : states.GetList()) {
      if (i >= data->optionKeys.size() || entry.option != data->optionKeys[i]) continue;
      param.Flags = 0;
      switch (entry.code) {
        case kTreeStateHidden:
          param.Flags = OPTPF_HIDE;
          marked = true;
          break;
        case kTreeStateDimmed:
          param.Flags = OPTPF_DISABLED;
          marked = true;
          break;
        case kTreeCodeNotAllow:
          param.IconID = kTreeIconNotAllowed;
          marked = true;
          break;
        case kTreeCodeSelection:
          SetWarningIcon(param);
          marked = true;
          break;
        // These two codes show a warning only if the model asks for it. If it does not, `marked`
        // stays false, and the option ends up looking ordinary.
        case kTreeCodeChange:
        case kTreeCodeSelectionChange:
          if (IsWarningDisplayShown(m_dataMgr->GetDeviceModelMgr())) {
            SetWarningIcon(param);
            marked = true;
          }
          break;
        case kTreeCodeMarked:
          // Here IconID receives an icon handle; without this flag the common UI would take the
          // number for a resource identifier.
          param.Flags = OPTPF_ICONID_AS_HICON;
          param.IconID = reinterpret_cast<ULONG_PTR>(LoadLayoutIcon(kTreeIconMarked));
          marked = true;
          break;
        default:
          break;
      }
    }
    if (!marked) param.Flags &= static_cast<BYTE>(~kTreeLowParamFlags);
  }
  // True for a list with any options, because their flags and icons have been written again and
  // the item has to be redrawn.
  return item.pOptType->Count > 0;
}

void CDspTreeTab::SetWarningIcon(OPTPARAM& param) {
  param.Flags |= OPTPF_ICONID_AS_HICON;
  param.IconID =
      reinterpret_cast<ULONG_PTR>(LoadLayoutIcon(IsVistaOrGreater() ? kTreeIconWarning : kTreeIconWarningBeforeVista));
}

// The qualification is needed: an unqualified call would find this member and not the namespace's
// function.
HANDLE CDspTreeTab::LoadLayoutIcon(UINT id) { return Otpf::LoadLayoutIcon(m_dataMgr, id); }

// All values are set first and the items refreshed once at the end, so constraints are evaluated
// for the complete set of defaults.
bool CDspTreeTab::ResetToDefaults() {
  for (const OPTITEM& item : m_items) {
    TreeItemData* data = DataOf(item);
    if (data == nullptr || data->featureName.empty()) continue;
    SetToFirstDefault(data->featureName);
    // Only a real check box holds a value to reset. A push button uses the same pointer and is
    // told apart by the flag.
    if (item.pExtChkBox != nullptr && (item.Flags & OPTIF_EXT_IS_EXTPUSH) == 0 && !data->checkBoxFeatureName.empty())
      SetToFirstDefault(data->checkBoxFeatureName);
  }
  return RefreshItems();
}

// ---------------------------------------------------------------------------------------------
// The page's callbacks

LONG CDspTreeTab::OnCallback(PCPSUICBPARAM block) {
  switch (block->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      return OnSelChanged(block);
    case CPSUICB_REASON_PUSHBUTTON:
      return OnPushButton(block);
    case CPSUICB_REASON_ECB_CHANGED:
      return OnCheckChanged(block);
    case CPSUICB_REASON_EXTPUSH:
      return OnExtPush(block);
    case CPSUICB_REASON_APPLYNOW:
      return OnApplyNow(block);
    case CPSUICB_REASON_OPTITEM_SETFOCUS:
      return OnItemFocus(block);
    // Runs each time the page is activated, not just the first time, so the steps behind it have
    // to bear repetition.
    case CPSUICB_REASON_SETACTIVE:
      Open(true, TreeFindChildOfClass(block->hDlg, WC_TREEVIEWW));
      return OnInitTreeView(block);
    default:
      return CPSUICB_ACTION_NONE;
  }
}

// On entry Sel already has the user's choice while the model still has the old value. The choice
// is turned into an option name, or into digits for a number, and offered to the model, which may
// refuse or alter it.
LONG CDspTreeTab::OnSelChanged(PCPSUICBPARAM block) {
  OPTITEM* item = block->pCurItem;
  TreeItemData* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data == nullptr || item->pOptType == nullptr) return CPSUICB_ACTION_NONE;
  std::string value;
  if (item->pOptType->Type == TVOT_UDARROW) {
    value = std::to_string(item->Sel);
  } else if (item->Sel >= 0 && static_cast<size_t>(item->Sel) < data->optionKeys.size()) {
    value = data->optionKeys[static_cast<size_t>(item->Sel)];
  } else {
    // An index without an option cannot be passed on, so the item is set back to the model's
    // value.
    return SyncItemSelection(*item) ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  }
  LONG result = CPSUICB_ACTION_NONE;
  if (m_dataMgr->ExecuteConstraintActionWithMessages(data->featureName, value, m_cstHandler, block->hDlg)) {
    std::vector<std::string> action;
    std::string dialog;
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues(data->featureName, value, "*Action:", action)) &&
        ReadsOpenDialog(action, dialog))
      OpenDialogByName(dialog, block->hDlg);
    // An accepted choice can change other settings through constraints, so all the items are
    // refreshed and a change is reported.
    RefreshItems();
    result = CPSUICB_ACTION_OPTIF_CHANGED;
  }
  // A refused or altered choice shows the model's value again.
  if (SyncItemSelection(*item)) result = CPSUICB_ACTION_OPTIF_CHANGED;
  return result;
}

LONG CDspTreeTab::OnCheckChanged(PCPSUICBPARAM block) {
  OPTITEM* item = block->pCurItem;
  TreeItemData* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data == nullptr || data->checkBoxFeatureName.empty()) return CPSUICB_ACTION_NONE;
  std::vector<std::string> options;
  GetOptionNameVector(*m_dataMgr, data->checkBoxFeatureName, options, 0);
  // The common UI has already switched the flag, so it is the state wanted and not the one before
  // the click.
  const bool checked = (item->Flags & OPTIF_ECB_CHECKED) != 0;
  std::string value;
  // The feature may spell its options On and Off or True and False, so the list is searched for
  // the one that fits; if several do, the last is taken.
  for (const std::string& option : options)
    if (checked ? TreeIsOnValue(option) : (option == "Off" || option == "False")) value = option;
  if (FAILED(m_dataMgr->SetOptionString(data->checkBoxFeatureName, value))) return CPSUICB_ACTION_NONE;
  RefreshItems();
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

LONG CDspTreeTab::OnExtPush(PCPSUICBPARAM block) {
  OPTITEM* item = block->pCurItem;
  TreeItemData* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data == nullptr || data->checkBoxFeatureName.empty()) return CPSUICB_ACTION_NONE;
  // The state is asked for again at the time of the click, so that a dimmed feature opens nothing
  // whatever the button looks like.
  if (m_cstHandler != nullptr && m_cstHandler->GetFeatureState(data->checkBoxFeatureName) == kTreeStateDimmed)
    return CPSUICB_ACTION_NONE;
  std::vector<std::string> action;
  std::string dialog;
  m_dataMgr->GetFeatureAttributeValues(data->checkBoxFeatureName, "*Action:", action);
  // PSM_CHANGED tells the property sheet that the page has unsaved changes, which enables Apply. A
  // cancelled dialog sends nothing.
  if (ReadsOpenDialog(action, dialog) && OpenDialogByName(dialog, block->hDlg) == IDOK)
    SendMessageW(GetParent(block->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(block->hDlg), 0);
  return CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnPushButton(PCPSUICBPARAM block) {
  OPTITEM* item = block->pCurItem;
  TreeItemData* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data == nullptr) return CPSUICB_ACTION_NONE;
  // Help and Defaults are recognised by feature name and handled in place; other buttons must have
  // an action that opens a dialog.
  if (data->featureName == "Help") {
    WString file;
    const std::string topic = HelpTopic();
    if (m_info != nullptr && m_info->GetHelpFileName(file) && !topic.empty()) {
      // HTML Help takes the compiled file and the topic inside it as one path, joined by "::".
      const WString path = file + W("::") + pal::utf::ToUtf16(topic);
      HtmlHelpW(GetDesktopWindow(), path.c_str(), HH_DISPLAY_TOPIC, 0);
    }
    return CPSUICB_ACTION_NONE;
  }
  if (data->featureName == "Defaults") return ResetToDefaults() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  std::vector<std::string> action;
  std::string dialog;
  m_dataMgr->GetFeatureAttributeValues(data->featureName, "*Action:", action);
  if (!ReadsOpenDialog(action, dialog)) return CPSUICB_ACTION_NONE;
  // The watermark editor's rows say, as the tab's buttons do, whether it
  // makes a new watermark or edits the current one.
  if (data->featureName == "NewWatermark") {
    std::unique_ptr<CWaterMarkList> own;
    if (!StartNewWatermark(*m_dataMgr, SheetWaterMarkList(m_info, m_dataMgr, own), block->hDlg))
      return CPSUICB_ACTION_NONE;
  } else if (data->featureName == "EditWatermark") {
    StartWatermarkEdit(*m_dataMgr);
  }
  if (OpenDialogByName(dialog, block->hDlg) != IDOK) return CPSUICB_ACTION_NONE;
  HWND sheet = GetParent(block->hDlg);
  if (RefreshItems()) {
    // Posted and not sent: the message waits until this callback has returned, so the common UI
    // receives the changed items first. Where no item changed, there is nothing to wait for, and
    // it is sent directly.
    PostMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(block->hDlg), 0);
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(block->hDlg), 0);
  return CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnApplyNow(PCPSUICBPARAM) {
  // A user without permission has nothing to store, so the sheet function is not called.
  if (m_info == nullptr || !m_info->permission) return CPSUICB_ACTION_NONE;
  if (m_info->hasBlock) {
    // CPSUICB_ACTION_NO_APPLY_EXIT refuses the apply and keeps the sheet open, so the user's
    // changes are not lost silently.
    if (m_info->sheetFunction == nullptr) return CPSUICB_ACTION_NO_APPLY_EXIT;
    // The sheet function answers how many callers it told; whether the
    // sheet took the settings is the sheet's own result.
    m_info->lastResult = 0;
    const LONG_PTR told = m_info->sheetFunction(m_info->comPropSheet, CPSFUNC_SET_RESULT,
                                                reinterpret_cast<LPARAM>(GetPageHandle()), CPSUI_OK);
    if (told <= 0 || m_info->lastResult < 0) return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  RefreshItems();
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG CDspTreeTab::OnItemFocus(PCPSUICBPARAM block) {
  OPTITEM* item = block->pCurItem;
  TreeItemData* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_PUSHBUTTON ||
      data->featureName == "OpenVersions" || data->featureName == "Defaults")
    return CPSUICB_ACTION_NONE;
  WString suffix;
  if (m_dataMgr->LoadDescriptionString(kTreeCaptionSuffix, suffix))
    m_buttonSubClass.SetText(m_buttonSubClass.GetText() + suffix);
  return CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnInitTreeView(PCPSUICBPARAM block) {
  // Created once and kept, since this runs on each activation.
  if (!m_tabSubClass) CreateTabSubClass(block->hDlg);
  HWND tree = TreeFindChildOfClass(block->hDlg, WC_TREEVIEWW);
  if (tree != nullptr) {
    SubclassTreeView(tree);
    // Equal margins all round the page.
    RECT own{};
    RECT client{};
    // The window rectangle is in screen coordinates and has to be converted to the page's before
    // it can serve as a margin.
    GetWindowRect(tree, &own);
    GetClientRect(block->hDlg, &client);
    POINT topLeft{own.left, own.top};
    ScreenToClient(block->hDlg, &topLeft);
    // The left and top offsets are used for the right and bottom too: in a page of 400 by 300 with
    // the tree at (7, 7), it becomes 386 by 286. A second pass finds the same corner and changes
    // nothing.
    MoveWindow(tree, topLeft.x, topLeft.y, client.right - 2 * topLeft.x, client.bottom - 2 * topLeft.y, TRUE);
  }
  return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

// Equips the tree view with its menu and help path. On a later activation the new menu replaces
// the old one, which the unique_ptr deletes.
void CDspTreeTab::SubclassTreeView(HWND treeView) {
  WString help;
  if (m_info != nullptr) m_info->GetHelpFileName(help);
  const std::string topic = HelpTopic();
  auto menu = std::make_unique<CContextMenu>(m_info, m_dataMgr, treeView, "MN_AdvancedContextMenu", 1, topic);
  menu->Build();
  if (!topic.empty()) help += W("::") + pal::utf::ToUtf16(topic);
  m_treeViewSubClass.SetHelpPath(help);
  m_treeViewSubClass.SetMenu(std::move(menu));
  // Attached last, so that a message reaching the subclass finds path and menu already set.
  m_treeViewSubClass.Attach(treeView);
}

// ---------------------------------------------------------------------------------------------

bool CDspPlainTreeTab::AddNode(const std::string& name, bool forced) {
  const bool result = CDspTreeTab::AddNode(name, forced);
  // The detail node's own subtree has been added by now, so the features with no place elsewhere
  // follow it in the flat array, and their level makes them its last children.
  if (name == kDetailNode) {
    std::vector<std::string> unplaced;
    CollectUnplacedFeatures(unplaced);
    AddFeatureItems(unplaced);
  }
  return result;
}

void CDspPlainTreeTab::CreateTabSubClass(HWND page) {
  auto subClass = std::make_unique<CTreeTabSubClass>(m_info, m_dataMgr, m_name);
  // Attaching before the hand-over is fine: moving the unique_ptr leaves the object at its
  // address. From then on the tab owns it, and its destructor detaches it from the page.
  subClass->Attach(page);
  SetTabSubClass(std::move(subClass));
}

}  // namespace Otpf
