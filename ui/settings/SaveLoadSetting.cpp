/*
 * Saves the current settings under a name and takes a named setting back into the sheet. The
 * option "SettingName" ties the pieces together: the combo writes the chosen or typed name there,
 * and both OK handlers and the Delete button read it, so it must be up to date before they run.
 * The combo also holds an entry in its m_info, which has to be kept in step with that option.
 * Deleting a setting marks the shared limits object as stale and posts an update, and the combo's
 * CheckChanges refills the list when it finds the mark.
 */
#include "ui/settings/SaveLoadSetting.h"

#include <algorithm>
#include <exception>
#include <list>
#include <vector>

#include "pf/common/LoadEvent.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/settings/FavoriteFeatures.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

constexpr char kPsSettingName[] = "SettingName";
constexpr char kPsSettingNameSelect[] = "SettingNameSelect";
constexpr char kPsMessageFeature[] = "Favorites";
constexpr char kPsSaveButton[] = "BTN_D018_SaveSetting";
// The longest name the OK check reads from the combo.
constexpr size_t kPsMaxWindowText = 255;

// A failed query and an empty list both give 0, so callers cannot tell a missing number from a
// stated 0.
int FirstNumber(IDataMgr* dataMgr, const char* feature, const char* attribute) {
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return 0;
  return static_cast<int>(ParseNumberString(values.front()));
}

// Layout queries throw for a name the layout does not hold.
int LayoutResourceId(IDataMgr* dataMgr, const std::string& name) {
  WString modules;
  UINT32 id = 0;
  // A null manager, a false answer and a throw all end as 0, so a dialog whose layout lacks the
  // combo is still built, with 0 as the control id.
  try {
    if (dataMgr == nullptr || !dataMgr->GetResource(name, "Resource", modules, id)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  return static_cast<int>(id);
}

// Callers take an empty name as "no setting named", so a failed read is turned into that, whatever
// the call left in the string.
WString SettingNameValue(IDataMgr* dataMgr) {
  WString name;
  if (FAILED(GetOptionWide(*dataMgr, kPsSettingName, name))) name.clear();
  return name;
}

bool IsDocumentFeature(IDataMgr* dataMgr, const std::string& feature) {
  std::vector<std::string> types;
  // A feature that states no type counts as a document feature, so ResetLockedFeatures covers it
  // too.
  if (FAILED(dataMgr->GetFeatureAttributeValues(feature, "*Featuretype:", types)) || types.empty()) return true;
  return types.front() == "DOC_PROPERTY";
}

}  // namespace

// Name limits and user data
// ------------------------------------------------------------------------

CFavoriteUIInfo::CFavoriteUIInfo(IDataMgr* dataMgr, int ctrlId) : m_ctrlId(ctrlId) {
  if (dataMgr == nullptr) return;
  m_maxLength = FirstNumber(dataMgr, kPsSettingName, "*MaxLength:");
  m_minLength = FirstNumber(dataMgr, kPsSettingName, "*MinLength:");
  std::list<std::string> options;
  // One option is the entry for none: 21 options allow 20 names. With an empty list the count
  // stays 0 instead of dropping to -1.
  if (SUCCEEDED(GetOptionNameList(*dataMgr, kPsSettingNameSelect, options, 0)) && !options.empty())
    m_maxCount = static_cast<int>(options.size()) - 1;
}

// Both parts stay in place as long as this object lives, so the pointers that the controls and the
// delete handler borrow hold until the dialog deletes it.
CDspFavoriteInfo::CDspFavoriteInfo(IDataMgr* dataMgr, int ctrlId, HANDLE printer)
    : m_regInfo(std::make_unique<CFavoriteRegInfo>(printer)),
      m_uiInfo(std::make_unique<CFavoriteUIInfo>(dataMgr, ctrlId)) {}

void ShowNameLengthMessage(IDataMgr* dataMgr, HWND owner, const std::string& feature) {
  const WString modules = StringModulesOf(dataMgr);
  if (IsPjlUtf8(dataMgr))
    CCstMessage_119(dataMgr, modules, owner, feature).Show();
  else
    CCstMessage_24(dataMgr, modules, owner, feature).Show();
}

bool IsSettingNameAcceptable(CEditComboBox_Favorite& combo, const WString& text, bool refuseBlank) {
  // A name of three spaces is refused here; an empty one is not judged as blank but goes on to the
  // combo's own rules.
  if (refuseBlank && !text.empty() && IsWhiteSpaceOnly(text)) return false;
  return combo.IsNameAcceptable(text, false);
}

// The dialogs
// -------------------------------------------------------------------------------------

CDlgFavoriteBase::CDlgFavoriteBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission,
                                   const char* comboName)
    : CDspDlg(info, dataMgr, std::move(name), permission) {
  // Without a manager there is no user data, and GetFavoriteInfo returns null; the save dialog's
  // OnOK and FocusNameCombo test for that.
  if (m_dataMgr == nullptr) return;
  m_favorites =
      std::make_unique<CDspFavoriteInfo>(m_dataMgr, LayoutResourceId(m_dataMgr, comboName), m_dataMgr->GetPrinter());
  SetUserData(m_favorites.get());
}

CDlgFavoriteBase::~CDlgFavoriteBase() { DeleteFavoriteInfo(); }

// The base loses its pointer before the object goes, so it is not left with a freed one.
void CDlgFavoriteBase::DeleteFavoriteInfo() {
  SetUserData(nullptr);
  m_favorites.reset();
}

HANDLE CDlgFavoriteBase::Printer() { return m_dataMgr->GetPrinter(); }

void CDlgFavoriteBase::FocusNameCombo() {
  const CDspFavoriteInfo* favorites = GetFavoriteInfo();
  if (favorites == nullptr || m_window == nullptr) return;
  if (HWND combo = GetDlgItem(m_window, favorites->GetUIInfo()->GetCtrlId())) SetFocus(combo);
}

INT_PTR CDlgSaveSetting::OnOK(CMsgInfo* msg) {
  CDspFavoriteInfo* favorites = GetFavoriteInfo();
  // The check comes before the read, because the combo's Validate is what stores the typed text in
  // "SettingName".
  if (favorites == nullptr || !Validate(msg)) return 0;
  const WString name = SettingNameValue(m_dataMgr);
  const WString modules = StringModulesOf(m_dataMgr);
  // A combo that is not in its normal state passes Validate with an empty name, so emptiness is
  // tested again here.
  if (name.empty()) {
    ShowNameLengthMessage(m_dataMgr, m_window, kPsSettingName);
    FocusNameCombo();
    return 0;
  }
  size_t index = 0;
  // Overwriting adds no name, so the limit is tested for new names alone. With a limit of 20 and
  // 20 saved, an existing name can be saved again once message 30 is answered with OK, while a new
  // one gets message 29.
  if (favorites->GetRegInfo()->FindIndex(name, index)) {
    const int answer = CCstMessage_30(m_dataMgr, modules, m_window, kPsMessageFeature, name).Show();
    if (answer != IDOK) {
      FocusNameCombo();
      return 0;
    }
  } else if (static_cast<int>(favorites->GetRegInfo()->GetCount()) >= favorites->GetUIInfo()->GetMaxCount()) {
    // At the limit (or past it, after an import): no new name.
    CCstMessage_29(m_dataMgr, modules, m_window, kPsMessageFeature, favorites->GetUIInfo()->GetMaxCount()).Show();
    FocusNameCombo();
    return 0;
  }
  // Saving passes the same kind as loading, kLoadNamedSetting, despite its name.
  if (FAILED(m_dataMgr->SavePreservedValues(Printer(), kLoadNamedSetting))) {
    // Nothing is reported as saved: the user may try again or cancel.
    CCstMessage_97(m_dataMgr, modules, m_window).ShowWithArgs(kSaveFailedCaption, kSaveFailedText, name);
    FocusNameCombo();
    return 0;
  }
  EndDialog(m_window, IDOK);
  return 1;
}

// A locked feature that has no default, or already stands at it, is passed over, so OnOK shows
// message 112 only when a default was set. If the current value cannot be read, the default is set
// as well.
bool CDlgLoadSetting::ResetLockedFeatures() {
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (manager == nullptr || !manager->GetCustomizeState()) return false;
  CCustomizeInfo customize(manager);
  std::list<std::string> features;
  if (FAILED(GetFeatureNameList(*m_dataMgr, features))) return false;
  bool reset = false;
  for (const std::string& feature : features) {
    if (!IsDocumentFeature(m_dataMgr, feature) || !customize.IsLocked(feature)) continue;
    std::vector<std::string> defaults;
    if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) || defaults.empty()) continue;
    std::string current;
    if (SUCCEEDED(m_dataMgr->GetOptionString(feature, current)) && current == defaults.front()) continue;
    m_dataMgr->SetOptionString(feature, defaults.front());
    reset = true;
  }
  return reset;
}

INT_PTR CDlgLoadSetting::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  // Taken before the load and put back into "SettingName" after the solutions, so the option names
  // the chosen setting whatever those steps write to it.
  const WString name = SettingNameValue(m_dataMgr);
  const WString modules = StringModulesOf(m_dataMgr);
  // Twice: a value the first pass took may make another one available.
  m_dataMgr->LoadPreservedValues(Printer(), kLoadNamedSetting, true, 0);
  m_dataMgr->LoadPreservedValues(Printer(), kLoadNamedSetting, true, 0);
  // This has to follow the loads, since a stored value could otherwise replace a customised
  // default just set.
  if (ResetLockedFeatures()) CCstMessage_112(m_dataMgr, modules, GetParent(m_window)).Show();

  CFinalSolutionsInfo solutions;
  m_dataMgr->SearchFinalSolutions(0, 0, "DocProp", "OPEN", solutions);
  bool changed = false;
  // Each pair is applied before `changed` is tested; the flag merely ends the search for a visible
  // feature. If the second of three pairs is a favourite with a display name, all three are set
  // and the third is not looked up. Changes confined to other features bring no message.
  for (const FeatureOptionPair& pair : solutions.GetList()) {
    m_dataMgr->SetOptionString(pair.feature, pair.option);
    if (changed || !IsFavoriteFeature(pair.feature)) continue;
    WString display;
    if (GetFeatureDisplayNameString(*m_dataMgr, pair.feature, display) && !display.empty() && display != W("unknown"))
      changed = true;
  }
  SetOptionWide(*m_dataMgr, kPsSettingName, name);

  // The conditions run in turn: without a visible change there is no question, without agreement
  // no save, and message 97 follows only a save that was tried and failed. The dialog closes with
  // IDOK in each case.
  if (changed &&
      CCstMessage_59(m_dataMgr, modules, m_window, kPsMessageFeature, name)
          .ShowForList(SettingListOf(solutions.GetList())) &&
      FAILED(m_dataMgr->SavePreservedValues(Printer(), kLoadNamedSetting))) {
    // The sheet keeps the adjusted values; the stored ones stay as they were.
    CCstMessage_97(m_dataMgr, modules, m_window).ShowWithArgs(kSaveFailedCaption, kSaveFailedText, name);
  }
  EndDialog(m_window, IDOK);
  return 1;
}

// The name combo
// ----------------------------------------------------------------------------------

CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                                     std::string name, CDspFavoriteInfo* favorites)
    : CEditComboBox_Favorite(info, dataMgr, parent, std::move(name)), m_favorites(favorites) {
  m_checksDeleteKey = true;
}

int CEditComboBox_Favorite_PS::GetMaxLength() { return UIInfo() != nullptr ? UIInfo()->GetMaxLength() : 0; }
int CEditComboBox_Favorite_PS::GetMinLength() { return UIInfo() != nullptr ? UIInfo()->GetMinLength() : 0; }

WString CEditComboBox_Favorite_PS::CurrentSettingName() { return SettingNameValue(m_dataMgr); }

WString CEditComboBox_Favorite_PS::TrailingText() {
  // With no options the text is empty, but RefillList still adds the row, so the index after the
  // last name exists in the list.
  std::list<std::string> options;
  WString text;
  if (SUCCEEDED(GetOptionNameList(*m_dataMgr, GetFeatureName(), options, 0)) && !options.empty())
    GetOptionDisplayNameString(*m_dataMgr, GetFeatureName(), options.front(), text);
  return text;
}

void CEditComboBox_Favorite_PS::SelectSettingByIndex(UINT index) {
  // Index m_nameCount is the trailing entry: with 3 names, 0 to 2 store a name and 3 stores an
  // empty one.
  const WString name = RegInfo() != nullptr && index < m_nameCount ? RegInfo()->GetName(index) : WString();
  SetOptionWide(*m_dataMgr, kPsSettingName, name);
}

// Moves the control's own feature and leaves "SettingName" alone; a caller that wants both calls
// SelectSettingByIndex as well.
void CEditComboBox_Favorite_PS::SelectEntry(int index) {
  if (!m_info) return;
  CCstMessageCreator creator(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog);
  m_info->SelectByCtrlIndex(&creator, index);
}

// RegInfo() needs no test in the loop: m_nameCount is above 0 only after RefillList has read names
// from it.
int CEditComboBox_Favorite_PS::EntryOf(const WString& name) {
  for (UINT i = 0; i < m_nameCount; ++i)
    if (RegInfo()->GetName(i) == name) return static_cast<int>(i);
  return static_cast<int>(m_nameCount);
}

void CEditComboBox_Favorite_PS::RefillList() {
  SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
  m_nameCount = 0;
  const size_t count = RegInfo() != nullptr ? RegInfo()->GetCount() : 0;
  // Names beyond the limit are not listed: with 25 stored and a limit of 20, rows 0 to 19 are
  // names and row 20 is the trailing entry. A negative limit is raised to 0 first, as it would
  // become a huge size_t.
  const size_t limit = UIInfo() != nullptr ? static_cast<size_t>(std::max(UIInfo()->GetMaxCount(), 0)) : 0;
  for (size_t i = 0; i < count && i < limit; ++i) {
    const WString name = RegInfo()->GetName(i);
    SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ++m_nameCount;
  }
  const WString trailing = TrailingText();
  SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(trailing.c_str()));
  UIInfo()->SetListStale(false);
}

int CEditComboBox_Favorite_PS::CheckChanges() {
  int flags = CEditComboBox_Favorite::CheckChanges();
  // The refill empties the control and so drops its selected row; flag 1 makes Init and Refresh
  // select one again.
  if (UIInfo() != nullptr && UIInfo()->IsListStale()) {
    RefillList();
    flags |= 1;
  }
  return flags;
}

LRESULT CEditComboBox_Favorite_PS::Init() {
  CComboBox::SetUpMetrics();
  m_flags = 0;
  // This must come before the selection, because the refill sets m_nameCount.
  const int flags = CheckChanges();
  const bool read = m_info && m_info->ReadValue();
  if (flags != 0 || read) {
    // The save dialog opens on no name: the index past the names empties "SettingName".
    SelectSettingByIndex(m_nameCount);
    ApplyState();
  }
  return Update();
}

LRESULT CComboBox_Favorite_PS::Init() {
  CComboBox::SetUpMetrics();
  m_flags = 0;
  const int flags = CheckChanges();
  const bool read = m_info && m_info->ReadValue();
  if ((flags != 0 || read) && m_info) {
    // Unlike the save combo, this keeps "SettingName" and looks up its row; a name not in the list
    // falls to the trailing entry. The row to show is then read back from m_info, so list and
    // feature agree.
    SelectEntry(EntryOf(CurrentSettingName()));
    SendMessageW(m_window, CB_SETCURSEL, m_info->GetSelIndex(), 0);
    ApplyState();
  }
  return Update();
}

void CEditComboBox_Favorite_PS::UpdateValueDisplay() { SetupNameCheck(kPsSettingName); }

void CEditComboBox_Favorite_PS::Refresh(int flags, bool forced) {
  // The entry held by m_info leads: the list row and "SettingName" are both set from it.
  if (m_info && (flags != 0 || forced)) {
    const UINT selected = m_info->GetSelIndex();
    SendMessageW(m_window, CB_SETCURSEL, selected, 0);
    ApplyState();
    SelectSettingByIndex(selected);
  }
  UpdateValueDisplay();
  ApplyState();
  UpdateToolTipText();
}

LRESULT CEditComboBox_Favorite_PS::OnSelChange(CMsgInfo* msg) {
  const auto position = static_cast<int>(SendMessageW(m_window, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when no row is selected; as a UINT that would lie past the names and
  // empty "SettingName".
  if (position < 0) return 0;
  SelectEntry(position);
  SelectSettingByIndex(static_cast<UINT>(position));
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

void CEditComboBox_Favorite_PS::DrawItemText(const DRAWITEMSTRUCT& item) {
  // An itemID of -1 means there is no item to draw; without this test it would count as past the
  // names and draw the trailing text.
  if (static_cast<int>(item.itemID) < 0) return;
  const UINT index = item.itemID;
  const WString text = RegInfo() != nullptr && index < m_nameCount ? RegInfo()->GetName(index) : TrailingText();
  SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
}

LRESULT CEditComboBox_Favorite_PS::OnEditChange(CMsgInfo*) {
  WString text = GetEditText();
  const size_t before = text.size();
  TruncateName(text);
  // The text is written back only when it was cut, so ordinary typing does not rewrite the field
  // under the caret.
  if (text.size() != before) SetEditText(text);
  UpdateSaveButton();
  return 0;
}

void CEditComboBox_Favorite_PS::UpdateSaveButton() {
  // A layout without this button gives null, and nothing is done. The trailing entry's text stands
  // for no name, so it disables the button just as an empty field does.
  HWND button = LayoutItemWindow(m_dataMgr, m_dialog, kPsSaveButton, "Resource");
  if (button == nullptr) return;
  const WString text = GetEditText();
  EnableWindow(button, !text.empty() && text != TrailingText());
}

LRESULT CEditComboBox_Favorite_PS::OnKillFocus(CMsgInfo* msg) {
  // The message box below takes the focus and can bring this handler in again; the flag stops a
  // second message for the same text.
  if (!ShouldValidate(msg) || (m_flags & kFlagRestoring) != 0) return 0;
  WString text = GetEditText();
  if (text.empty()) return 0;
  // The trailing text stands for no name: it is stored as an empty one and skips the name check,
  // which might refuse it.
  const bool trailing = text == TrailingText();
  if (trailing) text.clear();
  if (trailing || IsSettingNameAcceptable(*this, text, true)) {
    SetOptionWide(*m_dataMgr, kPsSettingName, text);
  } else {
    SetFlag(kFlagRestoring, true);
    ShowNameLengthMessage(m_dataMgr, m_dialog, kPsSettingName);
    const WString kept = CurrentSettingName();
    SetWindowTextW(TextWindow(), kept.c_str());
    // A position past the end puts the caret after the last character, so the maximum length
    // serves for shorter names too.
    const WPARAM at = static_cast<WPARAM>(std::max(GetMaxLength(), 0));
    SendMessageW(m_window, CB_SETEDITSEL, 0, MAKELPARAM(at, at));
    SetFlag(kFlagRestoring, false);
  }
  // The field is read again because a refusal has replaced its text. A name not yet saved selects
  // the trailing entry.
  SelectEntry(EntryOf(GetEditText()));
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

bool CEditComboBox_Favorite_PS::Validate() {
  // A control that is dimmed or hidden has no name to check: an empty one is stored and the check
  // passes.
  if (!m_info || m_info->GetState() != kCtrlStateNormal) {
    SetOptionWide(*m_dataMgr, kPsSettingName, WString());
    return true;
  }
  WString text = GetEditText();
  if (text.size() > kPsMaxWindowText) text.resize(kPsMaxWindowText);
  if (!IsSettingNameAcceptable(*this, text, true)) {
    // Held through the message, the new text and the focus change, so that OnKillFocus does not
    // check the same text again.
    SetFlag(kFlagRestoring, true);
    ShowNameLengthMessage(m_dataMgr, m_dialog, kPsSettingName);
    SetEditText(CurrentSettingName());
    if (m_window != nullptr) SetFocus(m_window);
    SetFlag(kFlagRestoring, false);
    return false;
  }
  SetOptionWide(*m_dataMgr, kPsSettingName, text);
  return true;
}

// An empty field passes without Validate, so "SettingName" keeps its value.
bool CEditComboBox_Favorite_PS::ValidateOnApply() { return GetEditText().empty() || Validate(); }

// Delete and OK
// -----------------------------------------------------------------------------------

DWORD CCstHandler_DeleteSetting::GetFeatureState(const std::string& feature) {
  const DWORD state = CCstHandler_Override::GetFeatureState(feature);
  size_t index = 0;
  // The name is looked up at each query, so the state follows the combo without a notice from it.
  if (m_regInfo == nullptr || !m_regInfo->FindIndex(SettingNameValue(m_dataMgr), index)) return CST_DIMOUT;
  return state;
}

CButton_DeleteSetting::CButton_DeleteSetting(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                             std::string name, int style, std::string owner,
                                             CDspFavoriteInfo* favorites)
    : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)), m_favorites(favorites) {}

CButton_DeleteSetting::~CButton_DeleteSetting() {
  // The holder asks the handler: it goes first.
  m_info.reset();
}

bool CButton_DeleteSetting::Create(CToolTip* toolTip) {
  if (m_info) return true;
  // The handler is made first, because the holder created next is given a raw pointer to it.
  m_handler = std::make_unique<CCstHandler_DeleteSetting>(m_dataMgr->GetConstraintHandler(), RegInfo(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CButton_DeleteSetting::OnCommand(CMsgInfo* msg) {
  if (RegInfo() == nullptr || UIInfo() == nullptr) return 0;
  const WString name = SettingNameValue(m_dataMgr);
  const WString modules = StringModulesOf(m_dataMgr);
  if (CCstMessage_36(m_dataMgr, modules, m_dialog, kPsSettingName).ShowWithArgs(name) != IDOK) return 0;
  // A failed deletion still goes on to the refresh below. The list of names is reread into the
  // same object, so the pointers that the combo and the handler hold to it stay valid.
  if (!RegInfo()->DeleteEntry(name)) {
    // The store could not be opened: say so, and show what it holds now.
    CCstMessage_97(m_dataMgr, modules, m_dialog).ShowWithArgs(kSaveFailedCaption, kDeleteFailedText, name);
    *RegInfo() = CFavoriteRegInfo(m_dataMgr->GetPrinter());
  }
  // The mark is set before the update is posted, since CheckChanges refills only when it finds it.
  UIInfo()->SetListStale(true);
  PostMessageW(m_dialog, kMsgUpdate, static_cast<WPARAM>(UIInfo()->GetCtrlId()), 0);
  // The deleted name dims this button, so the focus moves to the combo instead of staying on a
  // disabled control.
  if (HWND combo = GetDlgItem(m_dialog, UIInfo()->GetCtrlId())) SetFocus(combo);
  if (msg != nullptr) msg->PostUpdate();
  return 0;
}

LRESULT CButton_FavoriteOk_PS::Init() {
  // The update comes first, so that whatever state it sets, the button starts disabled until
  // UpdateSaveButton finds a name in the field.
  const LRESULT result = Update();
  if (m_window != nullptr) EnableWindow(m_window, FALSE);
  return result;
}

void CButton_FavoriteOk_PS::Refresh(int flags, bool forced) {
  // Only the name combo enables the button: a refresh keeps what it chose.
  const bool enabled = m_window != nullptr && IsWindowEnabled(m_window);
  CButton::Refresh(flags, forced);
  if (m_window != nullptr) EnableWindow(m_window, enabled);
}

}  // namespace Otpf
