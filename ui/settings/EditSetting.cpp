/*
 * Runs the dialog in which a user edits saved print settings: name, comment, order, deletion, and
 * import from or export to a file. The dialog owns a CFavoriteDataCache and hands it to its
 * controls as user data; the list, the two fields and the buttons work on the cache's entries and
 * its current index, then post an update so the others reread them. Renames, new entries, comments
 * and the order reach the store when OK calls Commit, which carries out the steps worked out by
 * PlanFavoriteCommit. The rules without side effects (plan, shared names, control states, file
 * names) are free functions, so they need no window.
 */
#include "ui/settings/EditSetting.h"

#include <algorithm>
#include <list>
#include <utility>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/SharedFolders.h"
#include "ui/controls/CommFileDlg.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/settings/FavoriteDataCache.h"
#include "ui/settings/FavoriteFile.h"
#include "ui/settings/SaveLoadSetting.h"
#include "ui/settings/FavoriteFeatures.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

constexpr char kEditNameFeature[] = "FavoriteNameEdit";
constexpr char kEditCommentFeature[] = "FavoriteCommentEdit";
constexpr char kEditMessageFeature[] = "Favorites";
// The number of options this feature offers is the limit on the user's own settings;
// GetFeatureState counts them to decide whether import is enabled.
constexpr char kEditLimitFeature[] = "SelectFavoriteName";
// Layout item of the name field. OnOK and Import look up its window to put the focus there when
// two entries share a name.
constexpr char kEditNameItem[] = "EDT_D048_FavoriteNameEdit";
constexpr char kBuiltInListFeature[] = "FavoriteDefaultList";
// The icon of a user's own setting, and the icon group whose layout module
// holds the list's icons.
constexpr UINT kUserSettingIcon = 20642;
constexpr UINT kListIconGroup = 20503;
// The folder below the shared documents that the import starts in.
constexpr DWORD kFavoriteFolderString = 26106;
// With these flags the open dialog itself turns down a path or file that does not exist, so Import
// gets the name of a file that was there when it was chosen.
constexpr DWORD kImportFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
// The save dialog asks before an existing file is replaced; Export does no check of its own.
constexpr DWORD kExportFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
constexpr UINT kForeignFileCaption = 4093;
constexpr UINT kForeignFileText = 4094;

// Flag i belongs to entry i, so the result holds for the present order alone. Build it anew after
// a move, an import or a deletion instead of keeping it.
std::vector<bool> BuiltInFlags(CFavoriteDataCache& cache) {
  std::vector<bool> flags;
  for (const auto& entry : cache.Entries()) flags.push_back(cache.Command().IsInList(entry->keyName));
  return flags;
}

// A failed query counts as no options. As a limit, 0 keeps import disabled, since no count of own
// settings is below it.
size_t OptionCount(IDataMgr* dataMgr, const char* feature) {
  std::list<std::string> options;
  return SUCCEEDED(GetOptionNameList(*dataMgr, feature, options, 0)) ? options.size() : 0;
}

WString FeatureText(IDataMgr* dataMgr, const char* feature) {
  WString text;
  if (!GetFeatureDisplayNameString(*dataMgr, feature, text)) text.clear();
  return text;
}

// The one filter of the saved-settings files: the type's text with the
// pattern in place of its "%s", and the pattern.
template <class Dialog>
void AddFavoriteFilter(IDataMgr* dataMgr, Dialog& dialog) {
  const WString pattern = FeatureText(dataMgr, "FavoriteFileFilter");
  WString description = FeatureText(dataMgr, "FavoriteFileType");
  // Replaces the two characters "%s" once: "Settings (%s)" with the pattern "*.abc" becomes
  // "Settings (*.abc)". A text without the placeholder is used unchanged.
  if (const size_t at = description.find(W("%s")); at != WString::npos) description.replace(at, 2, pattern);
  dialog.AddFilter(description, pattern);
}

// The current entry is left out, so a name that was not changed does not clash with itself. The
// comparison is made on keyName, the edited name, and not on the name the store still holds.
bool IsKeyOfAnother(CFavoriteDataCache& cache, const WString& name) {
  const auto& entries = cache.Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (static_cast<INT32>(i) != cache.GetCurrentIndex() && entries[i]->keyName == name) return true;
  return false;
}

void ShowWriteFailure(IDataMgr* dataMgr, HWND owner, const WString& name) {
  CCstMessage_97(dataMgr, StringModulesOf(dataMgr), owner).ShowWithArgs(kSaveFailedCaption, kSaveFailedText, name);
}

}  // namespace

// Pure rules
// ---------------------------------------------------------------------------------------

std::vector<FavoriteCommitStep> PlanFavoriteCommit(const std::vector<std::unique_ptr<CFavoriteEntry>>& entries,
                                                   const std::vector<WString>& stored,
                                                   const std::vector<bool>& builtIn) {
  using Kind = FavoriteCommitStep::Kind;
  const auto isStored = [&](const WString& name) {
    return std::find(stored.begin(), stored.end(), name) != stored.end();
  };
  // An index past the end of the flags counts as the user's own setting.
  const auto isBuiltIn = [&](size_t i) { return i < builtIn.size() && builtIn[i]; };
  std::vector<FavoriteCommitStep> steps;
  // Renames come before creations because a rename may free the name a new entry needs. If stored
  // "A" is now "B" and an import is called "A", creating first would meet the old "A" in the
  // store. An entry has two names for this: name is the one in the store, keyName the one the user
  // sees, and a difference between them calls for a rename.
  for (size_t i = 0; i < entries.size(); ++i) {
    const CFavoriteEntry& entry = *entries[i];
    if (entry.fromStore && !isBuiltIn(i) && entry.keyName != entry.name && isStored(entry.name))
      steps.push_back({Kind::Rename, entry.name, entry.keyName, i});
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i]->fromStore) steps.push_back({Kind::Create, entries[i]->keyName, {}, i});
  for (size_t i = 0; i < entries.size(); ++i) {
    const CFavoriteEntry& entry = *entries[i];
    // A stored setting that has gone from the store meanwhile gets nothing.
    if (isBuiltIn(i) || (entry.fromStore && !isStored(entry.name))) continue;
    // The step carries keyName because the renames and creations before it have already put the
    // setting under that name.
    steps.push_back({Kind::Comment, entry.keyName, {}, i});
  }
  // There is one order step, placed last, when the names it depends on exist in the store.
  steps.push_back({Kind::Order, {}, {}, 0});
  return steps;
}

// Returns the name of the earliest entry that has a later twin: for "A", "B", "C", "B" the result
// is "B". An empty result means that no clash was found.
WString FindSharedKeyName(const std::vector<std::unique_ptr<CFavoriteEntry>>& entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      if (entries[i]->keyName == entries[j]->keyName) return entries[i]->keyName;
  return {};
}

// Gives the constraint state of one control from plain data. An unknown feature is left enabled.
DWORD EditSettingFeatureState(const std::string& feature, const std::vector<std::unique_ptr<CFavoriteEntry>>& entries,
                              INT32 current, size_t limit, const std::vector<bool>& builtIn) {
  constexpr DWORD kNormal = 0;
  const bool valid = current >= 0 && static_cast<size_t>(current) < entries.size();
  // With no valid current entry the answer is the same as for a built-in one, so the name,
  // comment, delete and export controls are dimmed in both cases.
  const bool currentBuiltIn = !valid || (static_cast<size_t>(current) < builtIn.size() && builtIn[current]);
  if (feature == kEditNameFeature || feature == kEditCommentFeature || feature == "FavoriteDelete" ||
      feature == "OpenFavoriteFileSave")
    return currentBuiltIn ? CST_DIMOUT : kNormal;
  if (feature == "OpenFavoriteFileRead") {
    // Built-in settings do not use up the limit. With a limit of 3, two own entries and five
    // built-in ones, import is enabled; a third own entry dims it.
    size_t own = 0;
    for (size_t i = 0; i < entries.size(); ++i)
      if (i >= builtIn.size() || !builtIn[i]) ++own;
    return own < limit ? kNormal : CST_DIMOUT;
  }
  if (feature == "FavoriteUp") return valid && current > 0 ? kNormal : CST_DIMOUT;
  // The last entry cannot move down: with 4 entries, index 2 gives 3 < 4 and is enabled, index 3
  // gives 4 < 4 and is dimmed.
  if (feature == "FavoriteDown")
    return valid && static_cast<size_t>(current) + 1 < entries.size() ? kNormal : CST_DIMOUT;
  return kNormal;
}

// Turns a setting's name into a proposal for the save dialog. Outer spaces go first, then the
// listed characters wherever they stand: "  Draft: A/B " becomes "Draft AB". A name of spaces
// alone, or of removed characters alone, gives an empty proposal.
WString MakeFavoriteFileName(const WString& name) {
  const size_t first = name.find_first_not_of(u' ');
  if (first == WString::npos) return {};
  WString trimmed = name.substr(first, name.find_last_not_of(u' ') - first + 1);
  static constexpr WCHAR kRemoved[] = u"\\/:,;*?\"<>|";
  // The 11 is the number of characters in kRemoved without its terminator; change both together.
  std::erase_if(trimmed, [](WCHAR c) { return std::char_traits<WCHAR>::find(kRemoved, 11, c) != nullptr; });
  return trimmed;
}

DWORD CCstHandler_EditSetting::GetFeatureState(const std::string& feature) {
  if (m_cache == nullptr) return CST_DIMOUT;
  // The option count and the built-in flags are worked out on each call, so the state follows
  // moves, imports and deletions without anything having to be reset.
  return EditSettingFeatureState(feature, m_cache->Entries(), m_cache->GetCurrentIndex(),
                                 OptionCount(m_dataMgr, kEditLimitFeature), BuiltInFlags(*m_cache));
}

// The dialog
// -------------------------------------------------------------------------------------

CDlgEditSetting::CDlgEditSetting(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspDlg(info, dataMgr, std::move(name), permission),
      m_cache(m_dataMgr != nullptr ? std::make_unique<CFavoriteDataCache>(m_dataMgr) : nullptr) {
  // Every control of the dialog that keeps user data reads this cache.
  SetUserData(m_cache.get());
}

CDlgEditSetting::~CDlgEditSetting() = default;

// Returning 0 keeps the dialog open with the cache as it is, so the user can correct a name or try
// again after a failed write. EndDialog is reached after a successful Commit.
INT_PTR CDlgEditSetting::OnOK(CMsgInfo* msg) {
  if (m_cache == nullptr || !Validate(msg)) return 0;
  // Two settings cannot share a name in the store.
  if (const WString shared = FindSharedKeyName(m_cache->Entries()); !shared.empty()) {
    CCstMessage_57(m_dataMgr, StringModulesOf(m_dataMgr), m_window, kEditMessageFeature, shared).Show();
    if (HWND field = LayoutItemWindow(m_dataMgr, m_window, kEditNameItem, "Resource")) SetFocus(field);
    return 0;
  }
  m_committed = true;
  if (!Commit()) return 0;
  return EndDialog(m_window, IDOK);
}

INT_PTR CDlgEditSetting::OnDestroy(CMsgInfo* msg) {
  // Commit clears m_committed on success and on failure, so a run that has finished is not
  // repeated when the window goes.
  if (m_committed) Commit();
  return CDspDlg::OnDestroy(msg);
}

bool CDlgEditSetting::Commit() {
  using Kind = FavoriteCommitStep::Kind;
  CUICmd_Favorite& command = m_cache->Command();
  auto& entries = m_cache->Entries();
  CUICmd_Favorite::NameList stored;
  // The stored names are read once, before anything is changed, and the whole plan rests on this
  // snapshot. The rename loop asks the store itself with HasEntry, since its contents change with
  // each step.
  command.ReadOrderedList(stored);
  const std::vector<FavoriteCommitStep> steps = PlanFavoriteCommit(entries, stored, BuiltInFlags(*m_cache));
  // Clears the flag before the message is shown, and its false result keeps the dialog open.
  // Nothing is rolled back: renames already made are recorded in entry->name, so the next OK plans
  // from the names the store then holds.
  const auto fail = [&](const WString& name) {
    m_committed = false;
    ShowWriteFailure(m_dataMgr, m_window, name);
    return false;
  };

  // Renames in an order that frees each new name first; a cycle goes
  // through a free name of its own.
  std::vector<FavoriteCommitStep> renames;
  for (const FavoriteCommitStep& step : steps)
    if (step.kind == Kind::Rename) renames.push_back(step);
  // A rename is carried out once its new name is free in the store. For "A" to "B" and "B" to "C",
  // the second goes first, which frees "B" for the first.
  while (!renames.empty()) {
    const auto ready = std::find_if(renames.begin(), renames.end(),
                                    [&](const FavoriteCommitStep& step) { return !command.HasEntry(step.keyName); });
    if (ready == renames.end()) {
      FavoriteCommitStep& first = renames.front();
      // No rename is ready when names are swapped. For "A" to "B" and "B" to "A", "A" is parked as
      // "A~", "B" then becomes "A", and "A~" becomes "B". Further "~" are added while the parked
      // name is taken.
      WString parked = first.name + W("~");
      while (command.HasEntry(parked)) parked += W("~");
      if (!command.RenameEntry(first.name, parked)) return fail(first.name);
      // Both the step and the entry take the parked name: the step so that its final rename starts
      // from it, the entry so that a failure further on leaves it pointing at the name in the
      // store.
      entries[first.entry]->name = first.name = parked;
      continue;
    }
    if (!command.RenameEntry(ready->name, ready->keyName)) return fail(ready->keyName);
    entries[ready->entry]->name = ready->keyName;
    renames.erase(ready);
  }

  std::vector<WString> order;
  for (const FavoriteCommitStep& step : steps) {
    CFavoriteEntry& entry = *entries[step.entry];
    if (step.kind == Kind::Create) {
      bool written = command.AddEntry(step.name);
      // Password features are passed over without counting as a failure. After the first failed
      // write, written stays false and the remaining values are not attempted.
      for (const auto& [feature, value] : entry.values)
        written = written && (command.IsPasswordFeature(feature) || command.WriteValue(step.name, feature, value));
      if (!written) return fail(step.name);
      // The store holds it now, under its name.
      entry.name = step.name;
      // From here on the entry counts as stored, so a later commit will not create it a second
      // time.
      entry.fromStore = true;
      entry.values.clear();
    } else if (step.kind == Kind::Comment) {
      if (!command.WriteComment(step.name, entry.comment)) return fail(step.name);
    }
  }
  // The Order step has no branch in the loop above; its work is done here, from the entries in
  // their present sequence and with the names they now have in the store.
  for (const auto& entry : entries) order.push_back(entry->keyName);
  command.ReorderEntries(order);
  m_committed = false;
  return true;
}

// The list
// ---------------------------------------------------------------------------------------

bool CDspInfo_SelectFavoriteList::BuildOptionList(std::vector<CDspOption>& options) {
  if (m_cache == nullptr) return false;
  std::vector<WString> keys;
  m_cache->CollectKeys(keys);
  // The option name stays empty and the key serves as the text shown; a row is matched to its
  // entry by position, as ReadValue and OnSelChange do.
  for (WString& key : keys) options.push_back({std::string(), std::move(key), kCtrlStateNormal});
  return true;
}

// The options are built again in full, because a rename, move, import or deletion changes their
// texts, positions or number and not just their states.
bool CDspInfo_SelectFavoriteList::UpdateOptionStates() { return ReloadOptions(); }

bool CDspInfo_SelectFavoriteList::ReadValue() {
  if (m_cache == nullptr) return false;
  const INT32 current = m_cache->GetCurrentIndex();
  // An index that is negative or beyond the options falls back to the first row. The cache's own
  // index is not altered by this.
  const UINT index = current >= 0 && static_cast<UINT>(current) < GetOptionCount() ? static_cast<UINT>(current) : 0;
  const bool changed = index != m_selIndex;
  m_selIndex = index;
  return changed;
}

bool CListBox_FavoriteList::Create(CToolTip* toolTip) {
  if (!m_info) {
    // The feature is set by the first update, which then fills the list.
    SetInfo(std::make_unique<CDspInfo_SelectFavoriteList>(m_dataMgr, m_dataMgr->GetConstraintHandler(), m_cache));
  }
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

void CListBox_FavoriteList::Refresh(int flags, bool forced) {
  CListBox::Refresh(flags, forced);
  if (m_window == nullptr) return;
  InvalidateRect(m_window, nullptr, TRUE);
  // A plain refresh ends with the repaint; the scroll bar is looked at again when there are flags
  // or the refresh is forced.
  if (flags == 0 && !forced) return;
  if (m_itemHeight <= 0) {
    HDC dc = GetDC(m_window);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Worked out once and kept while it is positive. At 96 DPI a text height of 16 gives rows of
    // 13 pixels.
    m_itemHeight = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
    ReleaseDC(m_window, dc);
  }
  RECT client{};
  GetClientRect(m_window, &client);
  const int rows = m_itemHeight > 0 ? (client.bottom - client.top) / m_itemHeight : 0;
  const auto count = static_cast<int>(SendMessageW(m_window, LB_GETCOUNT, 0, 0));
  // Partly visible rows do not count, because the division rounds down. A client height of 135
  // with rows of 13 holds 10, so the bar appears from the 11th entry.
  ShowScrollBar(m_window, SB_VERT, count > rows);
}

// Moves the selection in the list's holder and in the cache together. The fields and buttons work
// on the cache's current entry, and the posted update makes them follow it.
LRESULT CListBox_FavoriteList::OnSelChange(CMsgInfo* msg) {
  const auto position = static_cast<int>(SendMessageW(m_window, LB_GETCURSEL, 0, 0));
  if (position < 0 || m_cache == nullptr || !m_info) return 0;
  m_info->SetSelIndex(static_cast<UINT>(position));
  m_cache->SetCurrentIndex(position);
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

void CListBox_FavoriteList::DrawItemIcon(const DRAWITEMSTRUCT& item) {
  // An item number that is negative as an int marks a row without an entry, as an owner-drawn
  // empty list can send for its focus. The bound check below also covers a row whose entry has
  // gone from the cache.
  if (m_cache == nullptr || static_cast<int>(item.itemID) < 0) return;
  const auto& entries = m_cache->Entries();
  if (item.itemID >= entries.size()) return;
  const WString& name = entries[item.itemID]->keyName;
  UINT icon = kUserSettingIcon;
  std::string option;
  std::vector<std::string> values;
  // A built-in setting names its own icon: the display name leads to an option, and the option's
  // "*Bitmap:" attribute to the icon number. If one of these lookups fails, the row is drawn
  // without an icon and does not get the user's one.
  if (m_cache->Command().IsInList(name)) {
    if (!m_cache->Command().DisplayNameToOption(name, option) ||
        FAILED(m_dataMgr->GetOptionAttributeValues(kBuiltInListFeature, option, "*Bitmap:", values)) || values.empty())
      return;
    icon = static_cast<UINT>(ParseNumberString(values.front()));
  }
  const int size = GetSystemMetrics(SM_CXICON);
  // The icons come from the layout module that holds the list's icon group.
  if (LoadLayoutIcon(m_dataMgr, kListIconGroup, size, size, LR_SHARED) == nullptr) return;
  auto* handle = static_cast<HICON>(LoadLayoutIcon(m_dataMgr, icon, size, size, LR_SHARED));
  if (handle == nullptr) return;
  DrawIconEx(item.hDC, item.rcItem.left - 2, item.rcItem.top - 2, handle, size, size, 0, nullptr, DI_NORMAL);
}

void CListBox_FavoriteList::DrawItemText(const DRAWITEMSTRUCT& item) {
  if (m_cache == nullptr || static_cast<int>(item.itemID) < 0 || item.itemID >= m_cache->Entries().size()) return;
  const WString& text = m_cache->Entries()[item.itemID]->keyName;
  SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  rect.left += GetSystemMetrics(SM_CXSMICON) + 1;
  // DT_NOPREFIX keeps an ampersand in a user's name visible; without it "A&B" would be drawn as
  // "AB" with the B underlined.
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The fields
// -------------------------------------------------------------------------------------

bool CDspInfo_FavoriteNameEdit::ReadValue() {
  const CFavoriteEntry* entry = m_cache != nullptr ? m_cache->Current() : nullptr;
  const WString name = entry != nullptr ? entry->keyName : WString();
  // Written even when the text is unchanged, so that the feature follows the current entry. Export
  // reads the name back from this feature.
  SetOptionWide(*m_dataMgr, m_feature, name);
  if (name == m_text) return false;
  m_text = name;
  return true;
}

bool CDspInfo_FavoriteCommentEdit::ReadValue() {
  const CFavoriteEntry* entry = m_cache != nullptr ? m_cache->Current() : nullptr;
  const WString comment = entry != nullptr ? entry->comment : WString();
  if (comment == m_text) return false;
  m_text = comment;
  return true;
}

bool CDspInfo_FavoriteCommentEdit::WriteValue() {
  CFavoriteEntry* entry = m_cache != nullptr ? m_cache->Current() : nullptr;
  // The base call comes first; the comparison below then uses the m_text it leaves behind.
  CDspInfo_Text::WriteValue();
  // The entry takes the text whenever it differs from its comment, whatever
  // the feature held before.
  if (entry == nullptr || entry->comment == m_text) return false;
  entry->comment = m_text;
  return true;
}

CEditBox_FavoriteField::~CEditBox_FavoriteField() {
  // The holder asks the handler: it goes first.
  m_info.reset();
}

// Creates the handler and the holder for either field; the type of the holder decides whether the
// name or the comment is edited. The holder gets a bare pointer to the handler, so m_handler must
// outlive m_info. A second call keeps the existing holder and returns true.
template <class Holder>
bool CEditBox_FavoriteField::CreateHolder(CToolTip* toolTip) {
  if (m_info) return true;
  m_handler = std::make_unique<CCstHandler_EditSetting>(m_dataMgr->GetConstraintHandler(), m_dataMgr, m_cache);
  auto holder = std::make_unique<Holder>(m_dataMgr, m_handler.get(), m_cache);
  holder->SetFeature(LayoutFeature());
  SetInfo(std::move(holder));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

bool CEditBox_SettingName::Create(CToolTip* toolTip) { return CreateHolder<CDspInfo_FavoriteNameEdit>(toolTip); }

bool CEditBox_SettingName::IsLengthValid(const WString& text) {
  // Blank names and names with a HexKeyNameProblem are refused here. An empty text skips both
  // tests and is left to the base class to judge.
  if (!text.empty() && (IsWhiteSpaceOnly(text) || !HexKeyNameProblem(text).empty())) return false;
  return CEditBoxMBCS::IsLengthValid(text);
}

bool CEditBox_SettingName::IsNameOfAnother(const WString& text) {
  return m_cache != nullptr && IsKeyOfAnother(*m_cache, text);
}

void CEditBox_SettingName::ShowNameClash(const WString& text) {
  CCstMessage_57(m_dataMgr, StringModules(), m_dialog, kEditMessageFeature, text).Show();
}

// Takes the edited name over into the entry when the focus leaves the field, and goes back to the
// field when the name cannot be used. The store is not touched here; the new keyName becomes a
// rename or creation in Commit.
LRESULT CEditBox_SettingName::OnKillFocus(CMsgInfo* msg) {
  if (!m_info || m_cache == nullptr || !ShouldValidate(msg) || m_validating) return 1;
  CFavoriteEntry* entry = m_cache->Current();
  if (entry == nullptr) return 1;
  const WString text = m_info->GetText();
  if (!IsLengthValid(text)) {
    // An unusable name is replaced by the entry's last good one. A clashing name, handled below,
    // stays in the field so that the user can alter it.
    m_info->SetText(entry->keyName);
    SetTextCaretEnd(entry->keyName);
    // The message box takes the focus and can bring this handler up again; the flag makes such a
    // nested call return at once.
    m_validating = true;
    ShowNameLengthMessage(m_dataMgr, m_dialog, GetFeatureName());
    m_validating = false;
    FocusBox();
    return 1;
  }
  if (IsNameOfAnother(text)) {
    m_validating = true;
    ShowNameClash(text);
    m_validating = false;
    FocusBox();
    return 1;
  }
  if (text != entry->keyName) {
    entry->keyName = text;
    if (msg != nullptr) msg->PostUpdate();
  }
  return 1;
}

// Checks the text in the edit window itself, so a name typed just before OK counts even if no
// focus change has taken it over. On success it goes into the entry, which the check for shared
// names in OnOK then sees.
bool CEditBox_SettingName::Validate() {
  // A field that is dimmed or hidden passes unchecked and leaves its entry alone, as happens for a
  // built-in setting.
  if (!m_info || m_cache == nullptr || m_info->GetState() != kCtrlStateNormal) return true;
  CFavoriteEntry* entry = m_cache->Current();
  if (entry == nullptr) return true;
  const WString text = GetEditText();
  if (!IsLengthValid(text)) {
    m_validating = true;
    ShowNameLengthMessage(m_dataMgr, m_dialog, GetFeatureName());
    m_info->SetText(entry->keyName);
    SetTextCaretEnd(entry->keyName);
    FocusBox();
    m_validating = false;
    return false;
  }
  if (IsNameOfAnother(text)) {
    ShowNameClash(text);
    FocusBox();
    return false;
  }
  entry->keyName = text;
  return true;
}

bool CEditBox_CommentEdit::Create(CToolTip* toolTip) { return CreateHolder<CDspInfo_FavoriteCommentEdit>(toolTip); }

LRESULT CEditBox_CommentEdit::OnKillFocus(CMsgInfo* msg) {
  // While a check is running, or when ShouldValidate declines, the base handling is skipped.
  if (!m_info || !ShouldValidate(msg) || m_validating) return 1;
  return CEditBoxMBCS::OnKillFocus(msg);
}

// The buttons
// ------------------------------------------------------------------------------------

CButton_FavoriteAction::~CButton_FavoriteAction() {
  // The holder asks the handler: it goes first.
  m_info.reset();
}

bool CButton_FavoriteAction::Create(CToolTip* toolTip) {
  if (m_info) return true;
  // Each button has its own handler, built around the data manager's and using the shared cache.
  // It must exist before the holder, which is given a bare pointer to it.
  m_handler = std::make_unique<CCstHandler_EditSetting>(m_dataMgr->GetConstraintHandler(), m_dataMgr, m_cache);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CButton_FavoriteUp::OnCommand(CMsgInfo* msg) { return Move(msg, -1); }

// Swaps the current entry with its neighbour; step is -1 for up and a positive 1 would move it
// down. The change stays in the cache until Commit writes the order.
LRESULT CButton_FavoriteUp::Move(CMsgInfo* msg, int step) {
  if (m_cache == nullptr) return 0;
  auto& entries = m_cache->Entries();
  const INT32 current = m_cache->GetCurrentIndex();
  if (current < 0 || static_cast<size_t>(current) >= entries.size()) return 0;
  // A name another entry shares stays where it is until it is changed.
  if (IsKeyOfAnother(*m_cache, entries[current]->keyName)) return 0;
  const INT32 target = current + step;
  if (target >= 0 && static_cast<size_t>(target) < entries.size()) {
    std::swap(entries[current], entries[target]);
    // The index goes along with the entry, so the same setting stays selected and can be moved
    // again. At either end of the list nothing is swapped.
    m_cache->SetCurrentIndex(target);
  }
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

void CButton_FavoriteUp::ApplyState() {
  CButton_FavoriteAction::ApplyState();
  // A disabled button cannot keep the focus: it moves on.
  if (m_window != nullptr && GetFocus() == m_window && GetEffectiveState() == kCtrlStateDisabled)
    SendMessageW(m_dialog, WM_NEXTDLGCTL, 0, FALSE);
}

// Asks first, and calls DeleteCurrent after IDOK alone; the failure message appears if that call
// returns false. PlanFavoriteCommit has no step for deletions, so the removal rests on
// DeleteCurrent and not on OK.
LRESULT CButton_FavoriteDelete::OnCommand(CMsgInfo* msg) {
  const CFavoriteEntry* entry = m_cache != nullptr ? m_cache->Current() : nullptr;
  if (entry == nullptr) return 0;
  // A copy, because the failure message needs the name after the deletion has been tried.
  const WString name = entry->keyName;
  if (CCstMessage_36(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog, "FavoriteCurrentSelName").ShowWithArgs(name) ==
          IDOK &&
      !m_cache->DeleteCurrent())
    CCstMessage_97(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog)
        .ShowWithArgs(kSaveFailedCaption, kDeleteFailedText, name);
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

// A false result from Import covers a cancelled dialog and a name clash. The focus is then not put
// on the button, which would take it away from the name field after a clash.
LRESULT CButton_FavoriteFileRead::OnCommand(CMsgInfo* msg) {
  if (Import(msg)) {
    if (msg != nullptr) msg->PostUpdate();
    if (m_window != nullptr) SetFocus(m_window);
  }
  return 0;
}

bool CButton_FavoriteFileRead::Import(CMsgInfo* msg) {
  if (m_cache == nullptr) return false;
  CCommOpenFileDlg dialog(m_window, m_dataMgr);
  dialog.SetFlags(kImportFlags);
  AddFavoriteFilter(m_dataMgr, dialog);
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  DescriptionResourceRef resources;
  CreateDescriptionResourceHandler(resources, manager != nullptr ? manager->GetDescriptionAccess() : nullptr,
                                   kFavoriteFolderString);
  WString start;
  BuildSharedDataFolderPath(resources, start);
  dialog.SetFolder(start);
  dialog.SetTitle(FeatureText(m_dataMgr, "FavoriteFileReadTitle"));
  const WString modules = StringModulesOf(m_dataMgr);
  // Shows the dialog again after a refused file, until a readable one is chosen or the user
  // cancels.
  for (;;) {
    WString folder;
    WString fileName;
    if (!dialog.Show(folder, fileName)) return false;
    CFavoriteINIFileInfo info(folder + fileName, m_dataMgr);
    auto entry = std::make_unique<CFavoriteEntry>();
    // A file of another model or customisation, or one that cannot be read
    // whole, is refused and nothing changes.
    if (!ReadFavoriteFileHeader(info) || !ReadFavoriteFile(info, *entry)) {
      CCstMessage_10(m_dataMgr, modules, m_dialog, fileName, MB_OK | MB_ICONEXCLAMATION)
          .ShowWithArgs(kForeignFileCaption, kForeignFileText);
      continue;
    }
    // Marks the entry as new, which makes PlanFavoriteCommit create it under its keyName.
    entry->fromStore = false;
    // A file whose name is already taken is still added, and the user is sent to the name field to
    // change it. Until that is done, OnOK finds the shared name and does not commit.
    if (m_cache->Contains(entry->keyName)) {
      const WString name = entry->keyName;
      m_cache->AddEntry(std::move(entry));
      if (msg != nullptr) msg->PostUpdate();
      CCstMessage_57(m_dataMgr, modules, m_dialog, kEditMessageFeature, name).Show();
      if (HWND field = LayoutItemWindow(m_dataMgr, m_dialog, kEditNameItem, "Resource")) SetFocus(field);
      return false;
    }
    CheckImportedEntry(*entry);
    m_cache->AddEntry(std::move(entry));
    return true;
  }
}

// Tests the imported values against the constraints by putting them into the data manager for a
// moment, running the solution search and restoring the previous options. The entry is adjusted if
// the user agrees to the changes listed; a refused value or a rejected list leaves its values as
// they were read.
void CButton_FavoriteFileRead::CheckImportedEntry(CFavoriteEntry& entry) {
  CUICmd_Favorite& command = m_cache->Command();
  std::vector<std::string> features = command.GetSavedFeatureList();
  bool refused = false;
  std::vector<std::pair<std::string, std::string>> remembered;
  for (const std::string& feature : features) {
    if (command.IsPasswordFeature(feature)) continue;
    const auto own = entry.values.find(feature);
    // A feature the file does not mention is tested with its default, so that the search sees the
    // whole setting and not a mix with the sheet's present options.
    const WString value = own != entry.values.end() ? own->second : Utf8ToWide(command.GetDefaultValue(feature));
    if (!IsOptionAllowedByCustomization(m_dataMgr, feature, WideToUtf8(value))) {
      refused = true;
      continue;
    }
    WString current;
    std::string option;
    if (FAILED(GetOptionWide(*m_dataMgr, feature, current)) || current == value ||
        FAILED(m_dataMgr->GetOptionString(feature, option)))
      continue;
    // The old option is noted before the new one is set. Features that already have the value, or
    // whose option cannot be read, are left alone and need no restoring.
    remembered.emplace_back(feature, option);
    SetOptionWide(*m_dataMgr, feature, value);
  }
  CFinalSolutionsInfo solutions;
  m_dataMgr->SearchFinalSolutions(0, 0, "DocProp", "OPEN", solutions);
  CFavoriteFromFile values(entry);
  std::vector<std::string> removals;
  command.MatchSolutions(values.Reader(), solutions, removals);
  // The sheet's own settings are what they were.
  for (auto it = remembered.rbegin(); it != remembered.rend(); ++it) m_dataMgr->SetOptionString(it->first, it->second);

  bool changed = false;
  // Solutions that touch no favourite feature do not concern the entry, and the user is not asked
  // about them.
  for (const FeatureOptionPair& pair : solutions.GetList()) changed = changed || IsFavoriteFeature(pair.feature);
  const WString modules = StringModulesOf(m_dataMgr);
  if (refused) {
    CCstMessage_112(m_dataMgr, modules, m_dialog).Show();
    return;
  }
  if (!changed || !CCstMessage_61(m_dataMgr, modules, m_dialog, kEditMessageFeature, entry.keyName)
                       .ShowForList(SettingListOf(solutions.GetList())))
    return;
  for (const std::string& feature : removals) values.EraseValue(feature);
  for (const FeatureOptionPair& pair : solutions.GetList()) {
    // "DocProp" is the feature the search was started with, so it is not written into the entry.
    if (pair.feature == "DocProp") continue;
    const WString option = Utf8ToWide(pair.option);
    // A value that falls back to its default is dropped from the entry instead of being stored: if
    // the entry holds "X" for a feature and the solution is that feature's default, the feature is
    // erased. Otherwise the solution's option is written.
    if (entry.values.count(pair.feature) != 0 && command.IsDefaultValue(pair.feature, option))
      entry.values.erase(pair.feature);
    else
      entry.values[pair.feature] = option;
  }
}

LRESULT CButton_OpenFavoriteFileSave::OnCommand(CMsgInfo* msg) {
  if (Export()) {
    if (msg != nullptr) msg->PostUpdate();
    if (m_window != nullptr) SetFocus(m_window);
  }
  return 0;
}

bool CButton_OpenFavoriteFileSave::Export() {
  const CFavoriteEntry* current = m_cache != nullptr ? m_cache->Current() : nullptr;
  if (current == nullptr) return false;
  WString name;
  // The feature holds the name that the name field last published; the entry's keyName stands in
  // when it cannot be read.
  if (FAILED(GetOptionWide(*m_dataMgr, kEditNameFeature, name))) name = current->keyName;
  CCommSaveFileDlg dialog(m_window, m_dataMgr);
  dialog.SetFlags(kExportFlags);
  AddFavoriteFilter(m_dataMgr, dialog);
  // The user's own documents: a saved setting is the user's, not every
  // user's of the machine.
  WString start;
  GetMyDocumentsFolder(start);
  dialog.SetFolder(start);
  dialog.SetTitle(FeatureText(m_dataMgr, "FavoriteFileSaveTitle"));
  dialog.SetDefaultExtension(W("qvm"));
  dialog.SetFileName(MakeFavoriteFileName(name));
  WString folder;
  WString fileName;
  if (!dialog.Show(folder, fileName)) return false;
  // The file is written from a separate entry, so the cached one keeps its values and its state.
  // GetValues fills in the settings, and its failure is reported before a file is written.
  CFavoriteEntry file;
  file.name = file.keyName = name;
  file.comment = current->comment;
  if (!m_cache->GetValues(file.values)) {
    ShowWriteFailure(m_dataMgr, m_dialog, name);
    return false;
  }
  CFavoriteINIFileInfo info(folder + fileName, m_dataMgr);
  if (!WriteFavoriteFile(info, file)) {
    // This message names the file, the one above names the setting, which tells a failed write
    // from values that could not be read.
    ShowWriteFailure(m_dataMgr, m_dialog, fileName);
    return false;
  }
  return true;
}

}  // namespace Otpf
