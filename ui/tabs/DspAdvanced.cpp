/*
 * Builds an option tree page with a row of extra push buttons beneath it. Init puts a hiding
 * constraint handler in front of the existing one and loads the copies unit before the base builds
 * the items, since the build uses both. On the first tree initialisation the page gets a window
 * subclass, which creates the buttons and routes their commands and context menus. Selection and
 * push callbacks read and write options in the shared data manager and open the offset dialogs.
 * The destructor hands the wrapped handler back before the hiding one dies.
 */
#include "ui/tabs/DspAdvanced.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <list>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include "pf/common/DocMon.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/ddm/SwbHandler.h"
#include "pf/model/DataQueries.h"
#include "ui/display/Menu.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr DWORD kAdvStateHidden = 10;
// The icon of the document-option heading, of the common UI's own set.
constexpr LONG kAdvIconDocumentOption = 64066;
// The unit text behind the number of copies.
constexpr UINT kAdvCopiesUnitString = 8235;

// Push buttons whose caption is the text of "ActSetup".
constexpr const char* kAdvSetupButtons[] = {"OpenMargins",         "OpenMarginShift",         "OpenSealwrightSettings",
                                            "OpenTabStockSetup",   "OpenTabStockSetupMargin", "OpenSpecifyFont",
                                            "OpenOutputOption"};

// Pairs a value of "OffsetStacking" with the dialog for its details: "OffsetPerCollate" gives
// "DLG_D044_SpecifyCollate". A value that is not in the table opens no dialog.
struct AdvOffsetDialog {
  const char* option;
  const char* dialog;
};
constexpr AdvOffsetDialog kAdvOffsetDialogs[] = {
    {"OffsetPerPage", "DLG_D043_SpecifyPage"},
    {"OffsetPerCollate", "DLG_D044_SpecifyCollate"},
};

// The tab's own buttons, left to right, in dialog units from the page's
// bottom and sides.
constexpr char kAdvVersionsButton[] = "BTN_T007_Versions";
constexpr char kAdvDefaultsButton[] = "BTN_T007_Defaults";
constexpr char kAdvHelpButton[] = "BTN_T007_Help";
constexpr LONG kAdvMargin = 7;
constexpr LONG kAdvButtonWidth = 50;
constexpr LONG kAdvButtonHeight = 14;
// The row starts 21 units above the page's bottom and is 14 high, so 7 units, the same as
// kAdvMargin, stay free below it.
constexpr LONG kAdvButtonsFromBottom = 21;
// Defaults spans 111 to 61 units from the right edge and Help 57 to 7, which leaves a gap of 4
// between them and the usual margin of 7 at the side.
constexpr LONG kAdvDefaultsFromRight = 111;
constexpr LONG kAdvHelpFromRight = 57;

// Looks at direct children only and returns the first whose window class is the common tree view;
// null when the page has none.
HWND AdvFindTreeView(HWND page) {
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[64] = {};
    if (GetClassNameW(child, name, 64) > 0 && WString(name) == WC_TREEVIEWW) return child;
  }
  return nullptr;
}

// Returning TRUE keeps the enumeration going. EnumChildWindows also descends into nested children,
// so their ids are collected too.
BOOL CALLBACK AdvCollectChildIdProc(HWND window, LPARAM ids) {
  reinterpret_cast<std::vector<int>*>(ids)->push_back(GetDlgCtrlID(window));
  return TRUE;
}

// An item without feature data gives an empty name, which matches none of the features the
// callbacks compare it with.
std::string AdvFeatureOf(const OPTITEM* item) {
  const auto* data = item != nullptr ? reinterpret_cast<const TreeItemData*>(item->UserData) : nullptr;
  return data != nullptr ? data->featureName : std::string();
}

// Dialog units of the page in pixels; false when the page is no dialog.
bool AdvMapRect(HWND page, RECT& rect) { return MapDialogRect(page, &rect) != FALSE; }

POINT AdvMapPoint(HWND page, LONG x, LONG y) {
  RECT rect{x, y, 0, 0};
  AdvMapRect(page, rect);
  return POINT{rect.left, rect.top};
}

// Turns pixels back into dialog units, given how many pixels 1000 units take. If 1000 units map to
// 1500 pixels, 378 pixels are 252 units. Measuring 1000 units instead of one keeps the fraction of
// the scale. The divisor must not be zero; CreateButtons checks that.
LONG AdvRoundedRatio(LONG pixels, LONG mappedThousand) {
  return static_cast<LONG>(std::lround(static_cast<double>(pixels) * 1000.0 / static_cast<double>(mappedThousand)));
}

// The width of the caption in the page's font, on the page's device context.
LONG AdvTextWidth(HWND page, const WString& text) {
  HDC dc = GetDC(page);
  if (dc == nullptr) return 0;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(page, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT rect{};
  LONG width = 0;
  // DT_CALCRECT measures without drawing. On failure the width stays 0, and the caller's std::max
  // then falls back to the standard button width.
  if (DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE) != 0)
    width = rect.right - rect.left;
  // The page's font is taken out again before the device context is given back, as the font
  // belongs to the page and not to this function.
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(page, dc);
  return width;
}

void AdvTrackContextMenu(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND window, const std::string& tab,
                         LPARAM lParam) {
  std::string topic;
  // A failed topic lookup costs only the help topic; the menu is still shown.
  try {
    topic = dataMgr->GetLayoutAttrID("*HelpTopic:", tab);
  } catch (const std::exception&) {
    topic.clear();
  }
  CContextMenu menu(info, dataMgr, window, "MN_AdvancedContextMenu", 1, topic);
  menu.Build();
  // Screen coordinates are signed: on a monitor left of the primary one a low word of 0xFFF6 means
  // -10, and without the SHORT cast it would become 65526.
  menu.TrackPopup(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The hiding handler

CCstHandler_Brindle::~CCstHandler_Brindle() = default;

// The hidden features are decided before the wrapped handler is asked, so it cannot bring them
// back. With no wrapped handler the remaining features get state 0.
DWORD CCstHandler_Brindle::GetFeatureState(const std::string& feature) {
  if (feature == "RESDLL" || feature == "PageRegion") return kAdvStateHidden;
  if (feature == "UseDocumentMonitor" && !m_docMonAvailable) return kAdvStateHidden;
  return GetWrappedHandler() != nullptr ? CCstHandler_Override::GetFeatureState(feature) : 0;
}

// ---------------------------------------------------------------------------------------------
// The tab's own buttons

CButton_Advanced::CButton_Advanced(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND page, std::string name,
                                   std::string owner, int ctrlId, HWND window)
    : CButton(info, dataMgr, page, std::move(name), 0, std::move(owner)), m_ownCtrlId(ctrlId), m_ownWindow(window) {
  // The control base's own operations work on the window as well.
  m_window = window;
  m_ctrlId = ctrlId;
}

CButton_Advanced::~CButton_Advanced() = default;

// The language is read at each reset, so a change made in the tree counts. Another language, or a
// failed read, takes the base's ordinary reset.
INT64 CButton_Advanced::RunDefault() {
  std::string language;
  if (SUCCEEDED(m_dataMgr->GetOptionString("PDLKind", language)) && (language == "PS" || language == "PCL"))
    return CButton::RunDefaultFuncID1646();
  return CButton::RunDefault();
}

// The buttons are made before CDspAdvanced attaches this object to the page, so WindowProc does
// not yet run for messages sent while they are created.
CAdvancedTabSubClass::CAdvancedTabSubClass(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, HWND page)
    : CTreeTabSubClass(info, dataMgr, std::move(name)), m_page(page) {
  CreateButtons();
}

// Each button object goes before its window. A page that is being torn down may have destroyed its
// children already, hence the IsWindow test.
CAdvancedTabSubClass::~CAdvancedTabSubClass() {
  for (auto& [window, button] : m_buttons) {
    button.reset();
    if (IsWindow(window)) DestroyWindow(window);
  }
  m_buttons.clear();
}

// Lays the row out in dialog units and maps each position to pixels only at the end, so it follows
// the page's font. The windows are created first, then bound to their button objects, and the
// permission rule is applied last.
void CAdvancedTabSubClass::CreateButtons() {
  if (m_page == nullptr) return;
  RECT button{kAdvMargin, kAdvMargin, kAdvButtonWidth, kAdvButtonHeight};
  RECT thousand{0, 0, 1000, 1000};
  // Only a dialog page has dialog units to lay the buttons out in.
  if (!AdvMapRect(m_page, button) || !AdvMapRect(m_page, thousand) || thousand.right <= 0 || thousand.bottom <= 0)
    return;
  RECT client{};
  GetClientRect(m_page, &client);
  // The page size is taken back to dialog units so the fixed offsets can be subtracted. On a page
  // 252 units wide Help starts at 252 - 57 = 195 and ends at 245.
  const LONG pageWidth = AdvRoundedRatio(client.right - client.left, thousand.right);
  const LONG pageHeight = AdvRoundedRatio(client.bottom - client.top, thousand.bottom);

  std::vector<int> ids;
  EnumChildWindows(m_page, &AdvCollectChildIdProc, reinterpret_cast<LPARAM>(&ids));
  // Sorting puts the highest existing id last; numbering upward from it keeps the new ids apart
  // from those already on the page.
  if (ids.size() > 1) std::sort(ids.begin(), ids.end());
  // A page without children numbers its buttons from 1.
  const int base = ids.empty() ? 0 : ids.back();

  WString versions;
  GetFeatureDisplayNameString(*m_dataMgr, "OpenVersions", versions);
  // The Versions caption is measured in advance because the width is fixed when the window is
  // created; the button grows if the text is wider than 50 units.
  const LONG textWidth = AdvTextWidth(m_page, SelectKeyedText(kAdvVersionsButton, versions));
  const LONG top = pageHeight - kAdvButtonsFromBottom;
  CreateButton(kAdvVersionsButton, AdvMapPoint(m_page, kAdvMargin, top), std::max(button.right, textWidth),
               button.bottom, base + 1);
  CreateButton(kAdvDefaultsButton, AdvMapPoint(m_page, pageWidth - kAdvDefaultsFromRight, top), button.right,
               button.bottom, base + 2);
  CreateButton(kAdvHelpButton, AdvMapPoint(m_page, pageWidth - kAdvHelpFromRight, top), button.right, button.bottom,
               base + 3);
  for (const auto& [window, each] : m_buttons)
    if (each->Create(nullptr)) each->Update();
  // Without permission nothing is reset; the button's own state refresh
  // above would enable it again, so this comes last.
  if (m_info != nullptr && !m_info->permission) {
    for (const auto& [window, each] : m_buttons)
      if (each->GetCtrlId() == base + 2) EnableWindow(window, FALSE);
  }
}

void CAdvancedTabSubClass::CreateButton(const std::string& control, const POINT& at, int width, int height,
                                        int ctrlId) {
  // For a child window the menu argument carries the control id. WS_EX_NOPARENTNOTIFY keeps the
  // page from being notified when the button is created or destroyed.
  HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, W("Button"), W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, at.x,
                                at.y, width, height, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ctrlId)),
                                GetModuleHandleW(nullptr), nullptr);
  // A button whose window cannot be made is left out of the map; the others still work.
  if (window == nullptr) return;
  // A new control does not take over its parent's font. Without this the caption would not match
  // the width measured with the page's font.
  SendMessageW(window, WM_SETFONT, static_cast<WPARAM>(SendMessageW(m_page, WM_GETFONT, 0, 0)), FALSE);
  m_buttons[window] = std::make_unique<CButton_Advanced>(m_info, m_dataMgr, m_page, control, m_name, ctrlId, window);
}

CButton_Advanced* CAdvancedTabSubClass::FindButton(HWND window) const {
  const auto it = m_buttons.find(window);
  return it == m_buttons.end() ? nullptr : it->second.get();
}

// Handles commands from the tab's own buttons and context menus; other messages, and commands from
// other controls, go on to the base procedure.
LRESULT CAdvancedTabSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMsgInfo msg(message, wParam, lParam, window);
  try {
    if (message == WM_COMMAND) {
      if (CButton_Advanced* button = FindButton(msg.GetTargetWnd())) {
        const LRESULT result = button->OnCommand(&msg);
        // Versions and Help end here with their own result. Only Defaults goes on, because it has
        // changed the model behind the tree.
        if (button->GetFeatureName() != "Defaults") return result;
        // The common UI activates the page again and so shows the reset
        // model in the tree.
        NMHDR header{};
        // The header imitates the notification that a property sheet sends on activation. It can
        // live on the stack because the call below returns before it goes out of scope.
        header.hwndFrom = m_page;
        header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_page));
        header.code = static_cast<UINT>(PSN_SETACTIVE);
        return CSubClassBase::WindowProc(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
      }
    } else if (message == WM_CONTEXTMENU) {
      if (CButton_Advanced* button = FindButton(msg.GetTargetWnd())) {
        // This branch does not return, so the message still reaches the base procedure after the
        // button has seen it.
        button->OnContextMenu(&msg);
      } else {
        AdvTrackContextMenu(m_info, m_dataMgr, window, "TAB_T007_Advanced", lParam);
        return 1;
      }
    }
  } catch (const std::exception&) {
    // Exceptions stop here, since they must not travel through the window system's callback.
    return 0;
  }
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// The tab

CDspAdvanced::CDspAdvanced(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspTreeTab(info, dataMgr, std::move(name), permission) {}

CDspAdvanced::~CDspAdvanced() {
  // The items were read through the hiding handler, which goes first.
  if (m_hidingHandler) SetConstraintHandler(m_hidingHandler->GetWrappedHandler());
}

bool CDspAdvanced::Init() {
  // The client is opened only to learn whether it is there and is closed again at once; the answer
  // is kept for the life of the handler.
  DocMonHandle client = DocMonInitializeSimple(0);
  const bool available = client != nullptr;
  DocMonUninitialize(client);
  m_hidingHandler = std::make_unique<CCstHandler_Brindle>(m_dataMgr->GetConstraintHandler(), available);
  SetConstraintHandler(m_hidingHandler.get());
  // The unit is read before the tree is built: the copies item points at it.
  m_copiesUnit.clear();
  m_dataMgr->LoadDescriptionString(kAdvCopiesUnitString, m_copiesUnit);
  // The base's result is not used; Init reports success in every case.
  CDspTreeTab::Init();
  return true;
}

// For a number item the common UI shows the first parameter's text behind the value. The parameter
// points into m_copiesUnit, so that string must not change while the items exist.
OPTTYPE* CDspAdvanced::CreateNumberOptType(const std::string& feature) {
  OPTTYPE* type = CDspTreeTab::CreateNumberOptType(feature);
  if (type != nullptr && feature == "Copies" && type->pOptParam != nullptr)
    type->pOptParam[0].pData = m_copiesUnit.data();
  return type;
}

bool CDspAdvanced::AddNode(const std::string& name, bool forced) {
  if (name == "ND_T007_DocumentOption") {
    // A heading whatever its layout names.
    TreeItemData* data = CreateItemData(name);
    OPTITEM item{};
    item.cbSize = sizeof(OPTITEM);
    // Layout level 3 becomes tree level 1. Levels below 2 are held at 0, because a negative number
    // cast to BYTE would turn into a very deep level.
    item.Level = static_cast<BYTE>(std::max(0, m_dataMgr->GetLayoutLevel(name) - 2));
    item.Flags = OPTIF_CALLBACK;
    item.UserData = reinterpret_cast<ULONG_PTR>(data);
    // The item keeps a bare pointer to this text, so the item data must live as long as the item.
    item.pName = data->displayName.data();
    // An item without an option type has no selection, and the common UI reads Sel as its icon.
    item.Sel = kAdvIconDocumentOption;
    AddOptItem(item);
    std::list<std::string> children;
    m_dataMgr->EnumLayout(name, children, true);
    // The children follow their heading in the flat item list and pass through this same override,
    // so nested nodes get the same treatment.
    for (const std::string& child : children) AddNode(child, false);
    return true;
  }
  const bool result = CDspTreeTab::AddNode(name, forced);
  if (name == "ND_T007_Detail") {
    std::vector<std::string> unplaced;
    // Collected only after the base has added the detail node, so the extra features come after it
    // in the list.
    CollectUnplacedFeatures(unplaced);
    AddFeatureItems(unplaced);
  }
  return result;
}

LONG CDspAdvanced::OnItemFocus(PCPSUICBPARAM block) {
  // Cleared first, so that the caption of the item focused before does not stay on the button.
  m_buttonSubClass.SetText(WString());
  OPTITEM* item = block->pCurItem;
  const auto* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data != nullptr && item->pOptType != nullptr && item->pOptType->Type == TVOT_PUSHBUTTON) {
    WString caption = data->displayName;
    // These features share one general caption; other push buttons show their own display name.
    if (std::find(std::begin(kAdvSetupButtons), std::end(kAdvSetupButtons), data->featureName) !=
        std::end(kAdvSetupButtons))
      GetFeatureDisplayNameString(*m_dataMgr, "ActSetup", caption);
    m_buttonSubClass.SetText(caption);
    if (block->hDlg != nullptr)
      EnumChildWindows(block->hDlg, &AttachButtonSubClassProc, reinterpret_cast<LPARAM>(static_cast<CDspTreeTab*>(this)));
    // Help ends here; other items, push buttons included, go on to the base.
    if (data->featureName == "Help") return CPSUICB_ACTION_NONE;
  }
  return CDspTreeTab::OnItemFocus(block);
}

std::string CDspAdvanced::OffsetStackingDialog() {
  std::string value;
  if (FAILED(m_dataMgr->GetOptionString("OffsetStacking", value))) return std::string();
  for (const AdvOffsetDialog& entry : kAdvOffsetDialogs)
    if (value == entry.option) return entry.dialog;
  return std::string();
}

LONG CDspAdvanced::OnSelChanged(PCPSUICBPARAM block) {
  // The base goes first because OffsetStackingDialog reads the stored value and not the selection
  // in the tree.
  CDspTreeTab::OnSelChanged(block);
  const std::string feature = AdvFeatureOf(block->pCurItem);
  if (feature == "OffsetStacking") {
    const std::string dialog = OffsetStackingDialog();
    // Cancelling the dialog also takes back the choice that opened it. OldSel is a position in the
    // option list: 1 writes the second name back. The range check leaves the new value in place
    // when the old position does not fit the list.
    if (!dialog.empty() && OpenDialogByName(dialog, block->hDlg) == IDCANCEL) {
      std::list<std::string> options;
      if (SUCCEEDED(GetOptionNameList(*m_dataMgr, feature, options, 0)) && block->OldSel >= 0 &&
          static_cast<size_t>(block->OldSel) < options.size()) {
        m_dataMgr->SetOptionString(feature, *std::next(options.begin(), block->OldSel));
        RefreshItems();
      }
    }
  }
  if (feature == "PaperTraySelectionMethod") ApplyPaperSourceRule(block->hDlg);
  // One choice can affect other rows, so the common UI is told to read the items again whatever
  // the base returned.
  return CPSUICB_ACTION_REINIT_ITEMS;
}

// Sets "InputBin" to "Auto" when the language is not "PS", the sheet shows document properties,
// the default source is "FormSource" and the application selects the tray. A failed read of the
// language counts as not "PS"; a failed read of either other option ends the rule.
void CDspAdvanced::ApplyPaperSourceRule(HWND page) {
  std::string language;
  if (SUCCEEDED(m_dataMgr->GetOptionString("PDLKind", language)) && language == "PS") return;
  if (m_info == nullptr) return;
  // This stays set after the call: the shared information goes on naming this page as its window.
  m_info->window = page;
  if (m_info->GetUIMode(page) != Otpf::kLoadDocumentProperties) return;
  std::string source;
  std::string method;
  if (FAILED(m_dataMgr->GetOptionString("DefaultSource", source)) || source != "FormSource") return;
  if (FAILED(m_dataMgr->GetOptionString("PaperTraySelectionMethod", method)) || method != "Application") return;
  m_dataMgr->SetOptionString("InputBin", "Auto");
}

// Only a dialog closed with OK ends the push here. A cancelled dialog, or a value without one,
// goes on to the base.
LONG CDspAdvanced::OnExtPush(PCPSUICBPARAM block) {
  if (AdvFeatureOf(block->pCurItem) == "OffsetStacking") {
    const std::string dialog = OffsetStackingDialog();
    if (!dialog.empty() && OpenDialogByName(dialog, block->hDlg) == IDOK) {
      // The sheet is the page's parent; this message marks the page as changed and so enables
      // Apply.
      SendMessageW(GetParent(block->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(block->hDlg), 0);
      return CPSUICB_ACTION_NONE;
    }
  }
  return CDspTreeTab::OnExtPush(block);
}

LONG CDspAdvanced::OnInitTreeView(PCPSUICBPARAM block) {
  HWND page = block->hDlg;
  m_dataMgr->SetOptionString("CurrentDisplay", m_name);
  if (HWND tree = page != nullptr ? AdvFindTreeView(page) : nullptr) {
    SubclassTreeView(tree);
    RECT own{};
    RECT client{};
    GetWindowRect(tree, &own);
    GetClientRect(page, &client);
    // GetWindowRect gives screen coordinates, while MoveWindow wants them relative to the page.
    POINT topLeft{own.left, own.top};
    ScreenToClient(page, &topLeft);
    // The tree stops above the row of buttons.
    RECT row{0, kAdvMargin, 0, kAdvButtonHeight};
    // If the page cannot map dialog units no space is reserved, and CreateButtons makes no buttons
    // then either.
    if (!AdvMapRect(page, row)) row = RECT{};
    // The left and top gaps are repeated at the right and bottom. With a client area of 400 by
    // 500, a corner at 10,10 and a row of 12 + 23 pixels, the tree becomes 380 by 445. As the size
    // comes from the page and not from the tree, repeated calls do not shrink it further.
    MoveWindow(tree, topLeft.x, topLeft.y, client.right - 2 * topLeft.x,
               client.bottom - 2 * topLeft.y - row.top - row.bottom, TRUE);
  }
  // The subclass also marks the first activation. The Sealwright check comes before RefreshItems,
  // so a value it turns off is already in the model when the rows are refreshed.
  if (!m_tabSubClass && page != nullptr) {
    CreateTabSubClass(page);
    CheckSealwrightPlugin();
  }
  return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

// Only a stored "On" needs the check; a failed read or another value leaves the option alone.
void CDspAdvanced::CheckSealwrightPlugin() {
  std::string value;
  if (FAILED(m_dataMgr->GetOptionString("Sealwright", value)) || value != "On") return;
  CSwbHandler handler(m_info != nullptr ? m_info->printer : m_dataMgr->GetPrinter(), m_dataMgr->GetDeviceModelMgr());
  if (!handler.IsEnabled()) m_dataMgr->SetOptionString("Sealwright", "Off");
}

// Attached only once fully built; ownership then passes to the base.
void CDspAdvanced::CreateTabSubClass(HWND page) {
  auto subClass = std::make_unique<CAdvancedTabSubClass>(m_info, m_dataMgr, m_name, page);
  subClass->Attach(page);
  SetTabSubClass(std::move(subClass));
}

}  // namespace Otpf
