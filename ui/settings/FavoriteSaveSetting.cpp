/*
 * Runs the dialog that saves the sheet's current values under a name. The name combo and the
 * comment field put what the user enters into options of the data manager, and Commit reads it
 * back from there, so the controls must have written their values before OnOK reaches it. Validate
 * settles whether a name may be used, and StoreCurrentSettings then copies the values into the
 * saved setting. After a successful store the name becomes the current one, which both controls
 * read the next time they are initialised.
 */
#include "ui/settings/FavoriteSaveSetting.h"

#include <algorithm>
#include <list>
#include <vector>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/DataQueries.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/settings/SaveLoadSetting.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

constexpr char kSaveNameFeature[] = "FavoriteNameSelect";
constexpr char kSaveCommentFeature[] = "FavoriteCommentSave";
constexpr char kSaveCurrentName[] = "FavoriteCurrentSelName";
constexpr char kSaveLimitFeature[] = "SelectFavoriteName";
constexpr char kSaveMessageFeature[] = "Favorites";

// A failed read gives an empty string, so callers treat "no value" and "could not read" alike.
WString SaveDialogOption(IDataMgr* dataMgr, const char* feature) {
  WString value;
  if (FAILED(GetOptionWide(*dataMgr, feature, value))) value.clear();
  return value;
}

// The user's own saved settings, in their order.
std::vector<WString> UserSettingNames(IDataMgr* dataMgr) {
  CUICmd_Favorite favorites(dataMgr);
  CUICmd_Favorite::NameList names;
  favorites.CollectMatching(names);
  return names;
}

// A list that cannot be read counts as 0. Validate uses this as its limit, so in that case only
// names that already exist are accepted.
int CountOptions(IDataMgr* dataMgr, const char* feature) {
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*dataMgr, feature, options, 0))) return 0;
  return static_cast<int>(options.size());
}

}  // namespace

bool StoreCurrentSettings(IDataMgr* dataMgr, CUICmd_Favorite& favorites, const WString& name, const WString& comment) {
  // An existing setting is emptied first, so that features no longer written below do not keep
  // their old values; an unknown name gets a new entry.
  if (favorites.HasEntry(name) ? !favorites.ClearEntryValues(name) : !favorites.AddEntry(name)) return false;
  if (!favorites.WriteComment(name, comment)) return false;
  for (const std::string& feature : favorites.GetSavedFeatureList()) {
    // Password values are not written into the saved setting.
    if (favorites.IsPasswordFeature(feature)) continue;
    WString value;
    // A feature the model cannot deliver is passed over; only a refused write makes the whole
    // store fail.
    if (FAILED(GetOptionWide(*dataMgr, feature, value))) continue;
    if (!favorites.WriteValue(name, feature, value)) return false;
  }
  return true;
}

// The dialog
// -------------------------------------------------------------------------------------

INT_PTR CDlgFavoriteSaveSetting::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  // The setting is written before the dialog goes, so that a store that
  // refuses it leaves the dialog open.
  m_committed = true;
  if (!Commit()) return 0;
  return EndDialog(m_window, IDOK);
}

INT_PTR CDlgFavoriteSaveSetting::OnDestroy(CMsgInfo* msg) {
  // Commit clears the flag whether it succeeds or fails, so once OnOK has run to its end this does
  // not store a second time.
  if (m_committed) Commit();
  return CDspDlg::OnDestroy(msg);
}

bool CDlgFavoriteSaveSetting::Commit() {
  const WString name = SaveDialogOption(m_dataMgr, kSaveNameFeature);
  CUICmd_Favorite favorites(m_dataMgr);
  if (!StoreCurrentSettings(m_dataMgr, favorites, name, SaveDialogOption(m_dataMgr, kSaveCommentFeature))) {
    // Cleared before the message appears, so that a destroy arriving while it is open does not try
    // the store again.
    m_committed = false;
    CCstMessage_97(m_dataMgr, StringModulesOf(m_dataMgr), m_window)
        .ShowWithArgs(kSaveFailedCaption, kSaveFailedText, name);
    return false;
  }
  // Set only after every write went through, so the current name does not move to a setting that
  // was refused.
  SetOptionWide(*m_dataMgr, kSaveCurrentName, name);
  m_committed = false;
  return true;
}

// The name list
// ----------------------------------------------------------------------------------

bool CDspInfo_SaveSettings_EditComboBox::SetFeature(const std::string& feature) {
  if (!CDspInfo_SelectText::SetFeature(feature)) return false;
  ClearOptions();
  std::vector<CDspOption> options;
  BuildOptionList(options);
  for (const CDspOption& option : options) AddOption(option.key, option.text, option.state);
  m_text.clear();
  return true;
}

bool CDspInfo_SaveSettings_EditComboBox::BuildOptionList(std::vector<CDspOption>& options) {
  for (const WString& name : UserSettingNames(m_dataMgr)) options.push_back({std::string(), name, kCtrlStateNormal});
  return true;
}

// Returns true only when the list was rebuilt. Order counts as well as content: stored names A, B
// against options B, A differ at index 0 and cause a rebuild. The count is compared first, so the
// loop does not index past the stored names.
bool CDspInfo_SaveSettings_EditComboBox::UpdateOptionStates() {
  const std::vector<WString> names = UserSettingNames(m_dataMgr);
  bool same = names.size() == GetOptionCount();
  for (UINT i = 0; same && i < GetOptionCount(); ++i) same = GetOptionText(i) == names[i];
  if (same) return false;
  ClearOptions();
  for (const WString& name : names) AddOption(std::string(), name, kCtrlStateNormal);
  return true;
}

// The name combo
// ---------------------------------------------------------------------------------

bool CEditComboBox_Favoriate_PCLRZL::Create(CToolTip* toolTip) {
  if (!m_dataMgr->GetResourceDlls("String", m_stringModules)) m_stringModules.clear();
  // Info that is already set is kept, so a repeated Create does not replace its text and options.
  if (!m_info) {
    auto holder = std::make_unique<CDspInfo_SaveSettings_EditComboBox>(m_dataMgr, m_dataMgr->GetConstraintHandler());
    holder->SetFeature(LayoutFeature());
    SetInfo(std::move(holder));
  }
  if (toolTip != nullptr && m_window != nullptr && UseToolTip()) AttachToolTip(toolTip);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CEditComboBox_Favoriate_PCLRZL::Init() {
  m_flags = 0;
  const LRESULT result = CEditComboBox_Favorite::Init();
  if (!m_info) return result;
  const WString current = SaveDialogOption(m_dataMgr, kSaveCurrentName);
  CUICmd_Favorite favorites(m_dataMgr);
  // Validate refuses names that IsInList knows, so such a current name is not offered and the
  // field starts empty.
  m_info->SetText(favorites.IsInList(current) ? WString() : current);
  SetEditText(m_info->GetText());
  return result;
}

void CEditComboBox_Favoriate_PCLRZL::UpdateValueDisplay() { SetupNameCheck(GetFeatureName()); }

LRESULT CEditComboBox_Favoriate_PCLRZL::OnSelChange(CMsgInfo* msg) {
  if (!m_info) return 0;
  const auto position = static_cast<int>(SendMessageW(m_window, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected.
  if (position >= 0) {
    const UINT chosen = m_info->VisibleToIndex(position);
    // Read before SelectByCtrlIndex can change it. Choosing the selected entry again then still
    // counts as a choice, which puts its name back over text typed in the meantime.
    const UINT current = m_info->GetSelIndex();
    CCstMessageCreator creator(m_dataMgr, m_stringModules, m_dialog);
    if (m_info->SelectByCtrlIndex(&creator, position) || chosen == current) {
      RunOptionAction(chosen);
      m_info->SetText(m_info->GetOptionText(chosen));
      m_info->WriteValue();
      m_lastAccepted = m_info->GetText();
    }
  }
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

LRESULT CEditComboBox_Favoriate_PCLRZL::OnEditChange(CMsgInfo*) {
  if (!m_info) return 0;
  WString text = GetEditText();
  m_info->SetText(text);
  const size_t before = text.size();
  TruncateName(text);
  // The field is rewritten only when the name was cut, so ordinary typing is left undisturbed.
  if (text.size() != before) {
    m_info->SetText(text);
    SetEditText(text);
  }
  return 0;
}

void CEditComboBox_Favoriate_PCLRZL::FocusEdit() {
  HWND target = m_editWindow != nullptr ? m_editWindow : m_window;
  if (target != nullptr) SetFocus(target);
}

LRESULT CEditComboBox_Favoriate_PCLRZL::OnKillFocus(CMsgInfo* msg) {
  if (!m_info || !ShouldValidate(msg)) return 0;
  const WString text = m_info->GetText();
  HWND edit = TextWindow();
  // Empty text passes here, so the user can leave the field blank for now; Validate checks the
  // name again on OK.
  if (!text.empty() && !IsNameAcceptable(text, false)) {
    ShowNameLengthMessage(m_dataMgr, m_dialog, GetFeatureName());
    // The undo changes only the edit window, so the text is read back from it to keep the info in
    // step.
    SendMessageW(edit, EM_UNDO, 0, 0);
    m_info->SetText(GetEditText());
    FocusEdit();
  } else if (m_info->WriteValue()) {
    if (msg != nullptr) msg->PostUpdate();
    m_lastAccepted = text;
  }
  // A later undo, including the one above, then reaches back no further than this loss of focus.
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  return 0;
}

// A combo without info, without permission or not in the normal state blocks nothing. Otherwise
// the checks run in order: acceptable name, not in the built-in list, room for a new name. The
// first refusal puts the last accepted name back; the other two leave the typed text for the user
// to change.
bool CEditComboBox_Favoriate_PCLRZL::Validate() {
  if (!m_info || !HasPermission() || m_info->GetState() != kCtrlStateNormal) return true;
  const WString text = GetEditText();
  if (!IsSettingNameAcceptable(*this, text, true)) {
    SetFlag(kFlagRestoring, true);
    ShowNameLengthMessage(m_dataMgr, m_dialog, GetFeatureName());
    FocusEdit();
    SetEditText(m_lastAccepted);
    m_info->SetText(m_lastAccepted);
    SetFlag(kFlagRestoring, false);
    return false;
  }
  CUICmd_Favorite favorites(m_dataMgr);
  if (favorites.IsInList(text)) {
    CCstMessage_57(m_dataMgr, m_stringModules, m_dialog, kSaveMessageFeature, text).Show();
    FocusEdit();
    return false;
  }
  // At the limit, or past it after an import: only an existing name.
  const int limit = CountOptions(m_dataMgr, kSaveLimitFeature);
  // With a limit of 50 and 50 saved settings, a new name is refused, but a name already stored
  // passes because it adds no entry.
  if (static_cast<int>(UserSettingNames(m_dataMgr).size()) >= limit && !favorites.HasEntry(text)) {
    CCstMessage_29(m_dataMgr, m_stringModules, m_dialog, GetFeatureName(), limit).Show();
    FocusEdit();
    return false;
  }
  // The name the commit stores under is the one in the field.
  m_info->SetText(text);
  m_info->WriteValue();
  m_lastAccepted = text;
  return true;
}

// The comment
// ------------------------------------------------------------------------------------

LRESULT CEditBox_CommentSave::Init() {
  const WString current = SaveDialogOption(m_dataMgr, kSaveCurrentName);
  if (!current.empty()) {
    CUICmd_Favorite favorites(m_dataMgr);
    WString comment;
    if (!favorites.ReadComment(current, comment)) comment.clear();
    SetOptionWide(*m_dataMgr, kSaveCommentFeature, comment);
  }
  return CEditBoxMBCS::Init();
}

// The text is committed on each update, so that Commit finds the latest comment in the option.
LRESULT CEditBox_CommentSave::OnEditUpdate(CMsgInfo*) { return CommitText(); }

}  // namespace Otpf
