/*
 * Builds pop-up menus from the layout, shows them and runs the chosen item. A menu makes entries
 * for its layout children, and an entry turns its feature's state and options into item records
 * with consecutive command ids. The menu starts each new entry at its next free id and moves that
 * id past the entry's range on adopting it. TrackPopup creates the Win32 menus from the records
 * and passes the chosen id down the tree to the entry whose range holds it, so a menu must be
 * built before it is tracked.
 */
#include "ui/display/Menu.h"

#include <list>
#include <stdexcept>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/LayoutQueries.h"
#include "ui/display/CtrCreator.h"

namespace Otpf {
namespace {

// The window DC with the menu font selected; undone in reverse order.
class MenuFontDc {
 public:
  explicit MenuFontDc(HWND window) : m_window(window), m_dc(GetDC(window)) {
    if (m_dc == nullptr) return;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return;
    m_font = CreateFontIndirectW(&metrics.lfMenuFont);
    if (m_font != nullptr) m_oldFont = SelectObject(m_dc, m_font);
  }
  ~MenuFontDc() {
    if (m_dc == nullptr) return;
    // The old font goes back first, since a font must not be deleted while it is selected into a
    // DC.
    if (m_oldFont != nullptr) SelectObject(m_dc, m_oldFont);
    if (m_font != nullptr) DeleteObject(m_font);
    ReleaseDC(m_window, m_dc);
  }
  MenuFontDc(const MenuFontDc&) = delete;
  MenuFontDc& operator=(const MenuFontDc&) = delete;

  bool Ready() const { return m_dc != nullptr && m_font != nullptr; }
  // The width of a text in the menu font; false when it cannot be measured.
  bool Measure(const WString& text, int& width) const {
    RECT rect{};
    if (DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE) == 0)
      return false;
    width = rect.right - rect.left;
    return true;
  }

 private:
  HWND m_window;
  HDC m_dc;
  HFONT m_font = nullptr;
  HGDIOBJ m_oldFont = nullptr;
};

}  // namespace

// Entries -----------------------------------------------------------------------------------------

CMenuEntry::CMenuEntry(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                       WORD firstCommandId)
    : CCtrlBase(info, dataMgr, parent, std::move(name), 0),
      m_firstCommandId(firstCommandId),
      m_nextCommandId(firstCommandId) {
  if (m_dataMgr != nullptr) ReadInfo();
}

void CMenuEntry::ReadInfo() {
  const std::string feature = LayoutFeature();
  if (!m_info) m_info = CDspInfo::Create(m_dataMgr, feature, nullptr);
  m_info->UpdateAll(feature);
  m_info->ReadValue();
}

// Each record takes one id, separators included, so record n has the id first + n. The counter is
// wider than a WORD: after id 0xFFFF it holds 0x10000, which the test below refuses, where a
// 16-bit counter would wrap to 0.
bool CMenuEntry::AddItem(UINT mask, UINT type, UINT state, const WString* text) {
  // Id 0 is "nothing chosen", and wrapping would land on another entry's
  // ids: an entry that runs out of ids is left out whole.
  if (m_nextCommandId == 0 || m_nextCommandId > kLastMenuCommandId) {
    m_overflowed = true;
    return false;
  }
  ItemRecord record;
  record.info.cbSize = sizeof(MENUITEMINFOW);
  record.info.fMask = mask;
  record.info.fType = type;
  record.info.fState = state;
  record.info.wID = m_nextCommandId;
  if (text != nullptr) {
    record.text = *text;
    record.hasText = true;
  }
  m_records.push_back(std::move(record));
  ++m_nextCommandId;
  return true;
}

// Hidden gives 0 as well, which is an enabled item without a mark, so CMenu::Build and
// CMenuItems::SetUp test for hidden beforehand.
UINT CMenuEntry::StateToMenuState(int state) const {
  switch (state) {
    case kCtrlStateChecked: return MFS_CHECKED;
    case kCtrlStateDisabled: return MFS_DISABLED;
    default: return 0;
  }
}

BOOL CMenuEntry::InsertInto(HMENU menu) {
  BOOL result = FALSE;
  for (ItemRecord& record : m_records) {
    // The pointer is set at insertion, not in AddItem, since the text's buffer can move while
    // m_records grows and PadToWidth can replace the text.
    record.info.dwTypeData = record.hasText ? record.text.data() : nullptr;
    // The id as the position: ids grow through the whole tree, so every
    // item lands at the end, in the order made.
    result = InsertMenuItemW(menu, record.info.wID, TRUE, &record.info);
  }
  return result;
}

// True means that the entry has a first item, even if it could not be padded, and ends the search
// in TrackBelow; false sends TrackBelow on to the next entry.
bool CMenuEntry::PadToWidth(HWND window, int width) {
  (void)window;
  if (m_records.empty()) return false;
  MenuFontDc dc(GetParentWnd());
  m_text = m_records.front().text;
  int spaceWidth = 0;
  int textWidth = 0;
  // Nothing can be padded without measures, nor with a space of no width.
  if (!dc.Ready() || !dc.Measure(W(" "), spaceWidth) || spaceWidth <= 0 || !dc.Measure(m_text, textWidth)) return true;
  // With a width of 200, a check mark of 15, a text of 80 and a space of 4, 125 are available and
  // 45 / 4 gives 11 spaces. Rounding down keeps the text within the available width.
  const int available = width - 5 * GetSystemMetrics(SM_CXMENUCHECK);
  if (available >= textWidth) {
    m_text.append(static_cast<size_t>((available - textWidth) / spaceWidth), u' ');
    m_records.front().text = m_text;
  }
  return true;
}

// Menus -------------------------------------------------------------------------------------------

CMenu::~CMenu() { DeleteItems(); }

void CMenu::DeleteItems() { m_entries.clear(); }

void CMenu::AddEntry(std::unique_ptr<CMenuEntry> entry) { m_entries.push_back(std::move(entry)); }

WString CMenu::GetTitle() {
  WString source;
  if (!GetFeatureName().empty()) {
    source = GetValueText();
  } else {
    WString modules;
    UINT32 id = 0;
    try {
      if (!m_dataMgr->GetResource(m_name, "Name", modules, id) || !m_dataMgr->LoadStringFromList(modules, id, source))
        return {};
    } catch (const std::exception&) {
      return {};
    }
  }
  // The entry's text in a parent menu: the keyed variant, without marks.
  WString text;
  GetOptionText(text, source);
  return RemoveMnemonics(text);
}

void CMenu::SetUp() {
  m_title = GetTitle();
  // The title must be the first record, where InsertInto looks for it; it takes the menu's first
  // id, so the children start at the next one. The mask includes MIIM_SUBMENU, but hSubMenu stays
  // null until InsertInto makes the popup.
  AddItem(kMenuTitleMask, MFT_STRING, StateToMenuState(GetState()), &m_title);
}

void CMenu::Build() {
  // A hidden menu makes no record and uses no id, so InsertInto adds nothing and the parent's
  // separator logic does not count it.
  if (GetState() == kCtrlStateHidden) return;
  SetUp();
  if (m_overflowed) return;
  CreateItems();
}

std::vector<std::string> CMenu::LayoutChildren() {
  std::list<std::string> names;
  try {
    if (!m_dataMgr->EnumLayout(m_name, names, true)) names.clear();
  } catch (const std::exception&) {
    names.clear();
  }
  return {names.begin(), names.end()};
}

std::unique_ptr<CMenuEntry> CMenu::MakeChild(const std::string& child, INT32 kind) {
  // Tested before the cast to WORD below, which would turn 0x10000 into id 0.
  if (m_nextCommandId > kLastMenuCommandId) return nullptr;
  CCtrCreator creator(m_uiInfo, m_dataMgr);
  std::unique_ptr<CMenuEntry> entry =
      creator.CreateMenuEntry(GetParentWnd(), kind, child, static_cast<WORD>(m_nextCommandId));
  if (entry && entry->IsOverflowed()) entry.reset();
  return entry;
}

void CMenu::Adopt(std::unique_ptr<CMenuEntry> entry) {
  // The end of the range is read before the move empties the pointer. The entry must have been
  // made from the current m_nextCommandId, or the ranges would overlap or leave gaps; an entry
  // without items leaves the counter as it was.
  m_nextCommandId = entry->GetNextCommandId();
  AddEntry(std::move(entry));
}

void CMenu::CreateItems() {
  // A separator only between two entries that show something: none at the
  // start, none doubled, none at the end (entries that show nothing do not
  // count).
  bool afterSeparator = true;
  size_t separatorIndex = 0;
  UINT beforeSeparator = m_nextCommandId;
  // For example, from id 10 with a separator, an item, a separator and a hidden menu: the first
  // separator is skipped, the item takes 10, the second separator takes 11 at index 1, and the
  // hidden menu takes no id. afterSeparator is still true at the end, so index 1 is erased and the
  // counter goes back to 11.
  for (const std::string& child : LayoutChildren()) {
    const INT32 kind = QueryLayoutType(m_dataMgr, child);
    if (kind == LayoutType_MenuSeparator && afterSeparator) continue;
    const UINT before = m_nextCommandId;
    std::unique_ptr<CMenuEntry> entry = MakeChild(child, kind);
    if (!entry) continue;
    if (kind == LayoutType_MenuSeparator) {
      afterSeparator = true;
      separatorIndex = m_entries.size();
      beforeSeparator = before;
    } else if (entry->GetNextCommandId() != before) {
      afterSeparator = false;
    }
    Adopt(std::move(entry));
  }
  // A separator that nothing shown follows goes, with its id; what came
  // after it holds no ids.
  if (afterSeparator && separatorIndex < m_entries.size() &&
      dynamic_cast<CMenuSeparator*>(m_entries[separatorIndex].get()) != nullptr) {
    // The type test covers the case where no separator was kept: separatorIndex is then still 0
    // and may name an entry that shows nothing, which stays.
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(separatorIndex));
    m_nextCommandId = beforeSeparator;
  }
}

BOOL CMenu::InsertInto(HMENU menu) {
  if (m_records.empty()) return FALSE;
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return FALSE;
  for (const auto& entry : m_entries) entry->InsertInto(popup);
  ItemRecord& title = m_records.front();
  title.info.hSubMenu = popup;
  title.info.dwTypeData = title.hasText ? title.text.data() : nullptr;
  const BOOL inserted = InsertMenuItemW(menu, title.info.wID, TRUE, &title.info);
  // Once inserted, the popup belongs to the parent menu and is destroyed with it; one that was
  // refused has no owner and must be destroyed here.
  if (!inserted) DestroyMenu(popup);
  return inserted;
}

bool CMenu::OnCommand(UINT commandId) {
  for (const auto& entry : m_entries)
    if (entry->OnCommand(commandId)) return true;
  return false;
}

bool CMenu::TrackPopup(POINT point) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return false;
  for (const auto& entry : m_entries) entry->InsertInto(popup);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, so the
  // command runs from here and not through a window message.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_NONOTIFY | TPM_RETURNCMD, point.x, point.y, 0,
                                                       GetParentWnd(), nullptr));
  bool taken = false;
  try {
    taken = chosen != 0 && OnCommand(chosen);
  } catch (const std::exception&) {
    taken = false;
  }
  DestroyMenu(popup);
  return taken;
}

bool CMenu::TrackBelow(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // A popup is as wide as its widest item, so padding the first item found widens the whole menu.
  if (m_title.empty())
    for (const auto& entry : m_entries)
      if (entry->PadToWidth(window, rect.right - rect.left)) break;
  return TrackPopup(POINT{rect.left, rect.bottom});
}

// Context menus -----------------------------------------------------------------------------------

CContextMenu::CContextMenu(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                           WORD firstCommandId, std::string topic)
    : CMenu(info, dataMgr, parent, std::move(name), firstCommandId), m_topic(std::move(topic)) {}

// No title record is made here, so the first item takes the menu's own first id. Nested menus and
// other layout types are skipped.
void CContextMenu::CreateItems() {
  // Only doubled separators go; one at either end stays.
  bool afterSeparator = false;
  for (const std::string& child : LayoutChildren()) {
    if (m_nextCommandId > kLastMenuCommandId) break;
    const WORD first = static_cast<WORD>(m_nextCommandId);
    std::unique_ptr<CMenuEntry> entry;
    switch (QueryLayoutType(m_dataMgr, child)) {
      case LayoutType_MenuItem: {
        const std::string feature = QueryLayoutFeature(m_dataMgr, child);
        if (feature == "Help" || feature == "ContextHelp")
          entry = std::make_unique<CMenuActionHelp>(m_uiInfo, m_dataMgr, GetParentWnd(), child, first, m_topic);
        else if (feature == "OpenVersions")
          entry = std::make_unique<CMenuAction_OpenVersions>(m_uiInfo, m_dataMgr, GetParentWnd(), child, first);
        else
          entry = std::make_unique<CMenuAction>(m_uiInfo, m_dataMgr, GetParentWnd(), child, first);
        afterSeparator = false;
        break;
      }
      case LayoutType_MenuSeparator:
        if (afterSeparator) continue;
        entry = std::make_unique<CMenuSeparator>(m_uiInfo, m_dataMgr, GetParentWnd(), child, first);
        afterSeparator = true;
        break;
      default: continue;
    }
    entry->Build();
    if (entry->IsOverflowed()) continue;
    Adopt(std::move(entry));
  }
}

// Option items ------------------------------------------------------------------------------------

WString CMenuItems::GetItemText(UINT index) {
  WString text;
  GetOptionText(text, m_info->GetOptionText(index));
  return text;
}

void CMenuItems::SetUp() {
  if (!m_info) return;
  const bool permission = HasPermission();
  const bool entryDisabled = GetState() == kCtrlStateDisabled;
  for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
    const int optionState = m_info->GetOptionState(i);
    if (optionState == kCtrlStateHidden) continue;
    int state = kCtrlStateChecked;
    // The selected option stays checked whatever its own state or the permission; the others keep
    // their state or, without permission, are disabled. A disabled entry then disables the checked
    // item as well, without removing its mark.
    if (i != m_info->GetSelIndex()) state = permission ? optionState : kCtrlStateDisabled;
    UINT menuState = StateToMenuState(state);
    if (entryDisabled) menuState |= MFS_DISABLED;
    const WString text = GetItemText(i);
    if (!AddItem(kMenuItemMask, MFT_STRING, menuState, &text)) return;
    if (NeedsSeparatorAfter(i) && !AddItem(kMenuItemMask, MFT_SEPARATOR, 0, nullptr)) return;
  }
}

bool CMenuItems::OnCommand(UINT commandId) {
  if (!InRange(commandId) || !m_info) return false;
  // The position counts shown options, because SetUp gives hidden ones no id. With first id 20 and
  // options A (hidden), B and C, id 21 gives position 1, which stands for C at option index 2. A
  // subclass that adds separators must override CommandToIndex, since they take ids too.
  const UINT position = CommandToIndex(commandId);
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, GetParentWnd());
  m_info->SelectByCtrlIndex(&creator, static_cast<int>(position));
  const UINT option = m_info->VisibleToIndex(static_cast<int>(position));
  // The selection is read back, so the option's action runs just when the choice took effect. The
  // command counts as taken either way.
  if (option < m_info->GetOptionCount() && option == m_info->GetSelIndex()) RunOptionAction(option);
  return true;
}

// Action items ------------------------------------------------------------------------------------

void CMenuAction::SetUp() {
  // The style must be set before GetText, which calls MakeDisplayText; that is where
  // CMenuAction_OpenVersions puts it back to 0.
  if (HasOpenAction()) SetStyle(4);
  m_itemText = GetText();
  AddItem(kMenuItemMask, MFT_STRING, GetMenuState(), &m_itemText);
}

bool CMenuAction::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  std::vector<std::string> values;
  // The action needs two values, "OpenDialog" and its argument. Otherwise nothing opens, yet the
  // command counts as taken because the id belongs to this entry.
  if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*Action:", values)) && values.size() >= 2 &&
      values.front() == "OpenDialog")
    OpenDialog(values[1]);
  return true;
}

bool CMenuActionHelp::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  // The topic given at construction decides what opens; the feature's "*Action:" is not read.
  OpenHelpTopic(m_uiInfo, m_topic);
  return true;
}

WString CMenuAction_OpenVersions::MakeDisplayText() {
  SetStyle(0);
  return CMenuAction::MakeDisplayText();
}

}  // namespace Otpf
