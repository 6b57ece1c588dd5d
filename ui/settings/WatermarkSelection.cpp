/*
 * Connects the currently chosen watermark, stored by name under "wmName", with the entries that
 * select, create, edit and delete watermarks and with the summary box. The selecting entries and
 * the value holder work by index: entry 0 means no watermark and the following entries are the
 * names of the shared list in its order. A choice goes from the menu command through the holder to
 * the list, and the constraints run after it. The new and edit commands set "IsNewWatermark"
 * before the inherited action runs, so the flag is already right when that action starts.
 */
#include "ui/settings/WatermarkSelection.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/DataQueries.h"

namespace Otpf {
namespace {

const std::string kSlotFeature = "Watermark";
const std::string kNameFeature = "wmName";
constexpr const char* kSelectMenu = "MN_SelectWatermark";
constexpr const char* kMenuButton = "BTN_T006_Watermark";

// A failed read counts as no watermark, so callers need to test only for an empty name.
WString CurrentWatermark(IDataMgr& dataMgr) {
  WString name;
  if (FAILED(GetOptionWide(dataMgr, kNameFeature, name))) name.clear();
  return name;
}

// The display name of the default option of the slot feature: what the
// lists call "no watermark".
WString NoWatermarkText(IDataMgr& dataMgr, const std::string& feature) {
  std::vector<std::string> values;
  WString text;
  // A failed read, a missing default or a missing display name all end in an empty text; entry 0
  // is still added then, with a blank label.
  if (FAILED(dataMgr.GetFeatureAttributeValues(feature, "DefaultOption", values)) || values.empty() ||
      !GetOptionDisplayNameString(dataMgr, feature, values.front(), text))
    text.clear();
  return text;
}

WString StringModules(IDataMgr& dataMgr) {
  WString modules;
  if (!dataMgr.GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

}  // namespace

// Each setting is handled on its own: a source that cannot be read leaves its preview setting as
// it was and does not stop the others.
void ResetWatermarkPreviewSettings(IDataMgr& dataMgr) {
  std::vector<std::string> values;
  if (SUCCEEDED(dataMgr.GetFeatureAttributeValues("wmPreviewInColor", "DefaultOption", values)) && !values.empty())
    dataMgr.SetOptionString("wmPreviewInColor", values.front());
  std::string value;
  if (SUCCEEDED(dataMgr.GetOptionString("PaperSize", value))) dataMgr.SetOptionString("wmPreviewPaperSize", value);
  if (SUCCEEDED(dataMgr.GetOptionString("Orientation", value)))
    dataMgr.SetOptionString("wmPreviewOrientation", value);
}

// When there is no shared instance the list is created in `own`, so the returned reference is
// valid only while `own` lives. A class that passes one of its members here must declare that
// member before the reference it initialises.
CWaterMarkList& SheetWaterMarkList(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                   std::unique_ptr<CWaterMarkList>& own) {
  if (CWaterMarkList* list = CWaterMarkList::GetInstance(info, dataMgr)) return *list;
  own = std::make_unique<CWaterMarkList>(*dataMgr);
  return *own;
}

// True means there is room and the caller may go on; false means the user has already been told
// that the list is full.
bool StartNewWatermark(IDataMgr& dataMgr, CWaterMarkList& list, HWND owner) {
  if (list.GetCount() < list.GetMaxCount(dataMgr)) {
    dataMgr.SetOptionString("IsNewWatermark", "True");
    return true;
  }
  const DWORD maximum = list.GetMaxUserCount(dataMgr);
  // The limit is capped before the cast, since a DWORD such as 0xFFFFFFFF would otherwise turn
  // into -1 in the message.
  CCstMessage_29(&dataMgr, StringModules(dataMgr), owner, kSlotFeature,
                 static_cast<INT32>(std::min<DWORD>(maximum, INT32_MAX)))
      .Show();
  return false;
}

// Clears the flag that an earlier StartNewWatermark may have left at "True".
void StartWatermarkEdit(IDataMgr& dataMgr) { dataMgr.SetOptionString("IsNewWatermark", "False"); }

// Value holder ------------------------------------------------------------------------------------

CDspInfo_WaterMarkList::CDspInfo_WaterMarkList(IDataMgr* dataMgr, ICstHandler* model, CWaterMarkList& list)
    : CDspInfo_Select(dataMgr, model), m_list(list) {}

bool CDspInfo_WaterMarkList::SetFeature(const std::string& feature) {
  // The options are the list's, not the feature's.
  if (!CDspInfo::SetFeature(feature)) return false;
  ClearOptions();
  BuildOptions();
  return true;
}

// Name i of the list becomes option i + 1: with the names "Draft" and "Mine" there are three
// options and "Mine" is option 2. The other methods rely on this shift.
void CDspInfo_WaterMarkList::BuildOptions() {
  std::vector<WString> names;
  m_list.GetNames(names);
  AddOption({}, NoWatermarkText(*m_dataMgr, m_feature), kCtrlStateNormal);
  for (const WString& name : names) AddOption({}, name, kCtrlStateNormal);
}

// Rebuilds only when the count, a name or the order differs, and returns true only then. The
// selected index is not looked up again here, so ReadValue has to follow.
bool CDspInfo_WaterMarkList::UpdateOptionStates() {
  std::vector<WString> names;
  m_list.GetNames(names);
  bool same = names.size() + 1 == m_options.size();
  for (size_t i = 0; same && i < names.size(); ++i) same = names[i] == m_options[i + 1].text;
  if (same) return false;
  ClearOptions();
  BuildOptions();
  return true;
}

// Finds the stored name among the options and returns whether the index moved. Reading can also
// write: index 0 clears the selection and resets the preview settings.
bool CDspInfo_WaterMarkList::ReadValue() {
  const WString current = CurrentWatermark(*m_dataMgr);
  UINT index = 0;
  // The search starts at 1 so that a name can't match the label of entry 0; of equal names the
  // first wins.
  for (UINT i = 1; i < m_options.size() && !current.empty(); ++i) {
    if (m_options[i].text == current) {
      index = i;
      break;
    }
  }
  if (index == 0) {
    // No watermark, or one the list no longer holds: nothing is printed.
    m_list.Select(*m_dataMgr, WString());
    ResetWatermarkPreviewSettings(*m_dataMgr);
  }
  return std::exchange(m_selIndex, index) != index;
}

// An index out of range or the entry already selected returns false and runs no constraints.
bool CDspInfo_WaterMarkList::SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) {
  const UINT index = VisibleToIndex(visibleIndex);
  if (index >= m_options.size() || index == m_selIndex) return false;
  m_selIndex = index;
  m_list.Select(*m_dataMgr, index == 0 ? WString() : m_options[index].text);
  m_dataMgr->ExecuteConstraintAction(kSlotFeature, "None", GetModel(), creator);
  return true;
}

// Menu entries ------------------------------------------------------------------------------------

CMenuItems_Watermark::CMenuItems_Watermark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                           std::string name, WORD firstCommandId)
    : CMenuItems(info, dataMgr, parent, std::move(name), firstCommandId),
      m_list(SheetWaterMarkList(info, dataMgr, m_ownList)) {}

// The order matters: SetFeature fills the options that ReadValue searches, and the inherited SetUp
// comes last, when the holder is complete.
void CMenuItems_Watermark::SetUp() {
  SetInfo(std::make_unique<CDspInfo_WaterMarkList>(m_dataMgr, nullptr, m_list));
  m_info->SetFeature(kSlotFeature);
  m_info->UpdateState();
  m_info->UpdateOptionStates();
  m_info->ReadValue();
  CMenuItems::SetUp();
}

// Only entry 0 takes the inherited text; the other texts are watermark names held by the value
// holder.
WString CMenuItems_Watermark::GetItemText(UINT index) {
  if (index == 0) return CMenuItems::GetItemText(index);
  return m_info ? m_info->GetOptionText(index) : WString();
}

bool CMenuItems_Watermark::OnCommand(UINT commandId) {
  if (!InRange(commandId) || !m_info) return false;
  CCstMessageCreator creator(m_dataMgr, StringModules(*m_dataMgr), GetParentWnd());
  m_info->SelectByCtrlIndex(&creator, static_cast<int>(CommandToIndex(commandId)));
  return true;
}

CMenuAction_NewWM::CMenuAction_NewWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                     WORD firstCommandId)
    : CMenuAction(info, dataMgr, parent, std::move(name), firstCommandId),
      m_list(SheetWaterMarkList(info, dataMgr, m_ownList)) {}

bool CMenuAction_NewWM::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  // With a full list the command still counts as handled, but the inherited action does not run.
  if (StartNewWatermark(*m_dataMgr, m_list, GetParentWnd())) return CMenuAction::OnCommand(commandId);
  return true;
}

UINT CMenuAction_NewWM::GetMenuState() {
  return StateToMenuState(HasPermission() ? GetState() : kCtrlStateDisabled);
}

bool CMenuAction_EditWM::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  StartWatermarkEdit(*m_dataMgr);
  return CMenuAction::OnCommand(commandId);
}

CMenuAction_DelWM::CMenuAction_DelWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                     WORD firstCommandId)
    : CMenuAction(info, dataMgr, parent, std::move(name), firstCommandId),
      m_list(SheetWaterMarkList(info, dataMgr, m_ownList)) {}

bool CMenuAction_DelWM::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  CCstMessage_36 question(m_dataMgr, StringModules(*m_dataMgr), GetParentWnd(), kNameFeature);
  // A failing delete (no watermark, or a predefined one) changes nothing.
  if (question.Show() == IDOK) m_list.Delete(*m_dataMgr, CurrentWatermark(*m_dataMgr));
  return true;
}

UINT CMenuAction_DelWM::GetMenuState() {
  int state = GetState();
  if (state != kCtrlStateDisabled && state != kCtrlStateHidden && m_list.IsPredefined(CurrentWatermark(*m_dataMgr)))
    state = kCtrlStateDisabled;
  // Checked last, so a missing permission overrides every other state, hidden included.
  if (!HasPermission()) state = kCtrlStateDisabled;
  return StateToMenuState(state);
}

// Summary box -------------------------------------------------------------------------------------

WString CEditBox_WatermarkSummary::SummaryText() {
  const WString name = CurrentWatermark(*m_dataMgr);
  return name.empty() ? NoWatermarkText(*m_dataMgr, kSlotFeature) : name;
}

void CEditBox_WatermarkSummary::UpdateStateDisplay() {
  const WString text = SummaryText();
  if (m_window != nullptr) {
    // Room for one character more than the text, plus the terminator, so that a longer window text
    // is not cut to a false match: for "Mine" the buffer holds 6, and "Mineral" is read as
    // "Miner", which differs.
    WString shown(text.size() + 2, u'\0');
    shown.resize(static_cast<size_t>(GetWindowTextW(m_window, shown.data(), static_cast<int>(shown.size()))));
    if (shown != text) SetWindowTextW(m_window, text.c_str());
  }
  ApplyState();
}

LRESULT CEditBox_WatermarkSummary::Update() {
  const LRESULT result = CEditBox_Summary::Update();
  // A watermark and the universal emphasis print exclude each other: the
  // watermark chosen last wins.
  if (!CurrentWatermark(*m_dataMgr).empty()) {
    std::string emphasis;
    if (SUCCEEDED(m_dataMgr->GetOptionString("UniversalEmphasisPrint", emphasis)) && emphasis != "None")
      m_dataMgr->SetOptionString("UniversalEmphasisPrint", "None");
  }
  UpdateStateDisplay();
  return result;
}

void CEditBox_WatermarkSummary::GetMenuName(std::string& name) {
  // Set first, so that each early return below leaves the menu available; only a button that
  // exists and is disabled clears the name.
  name = kSelectMenu;
  WString modules;
  UINT32 id = 0;
  try {
    if (!m_dataMgr->GetResource(kMenuButton, "Resource", modules, id) || id == 0) return;
  } catch (const std::exception&) {
    return;
  }
  HWND button = GetDlgItem(m_dialog, static_cast<int>(id));
  if (button != nullptr && !IsWindowEnabled(button)) name.clear();
}

}  // namespace Otpf
