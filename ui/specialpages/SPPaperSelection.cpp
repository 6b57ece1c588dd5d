/*
 * Makes the texts of the paper summary boxes and carries out the picks of the paper menus for
 * covers, inserts and page ranges. Boxes and menu entries do not call one another here: they meet
 * in the options of the data manager, which the entries write and the boxes read when Update runs.
 * A box's control name decides which text it gets and which menu it opens. The inserter entry and
 * the paper entries work against each other, since a paper pick switches the inserter off again.
 */
#include "ui/specialpages/SPPaperSelection.h"

#include <exception>
#include <utility>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspInfo.h"
#include "ui/specialpages/SPAddCovers.h"
#include "ui/specialpages/SPElement.h"
#include "ui/specialpages/SPStore.h"

namespace Otpf {
namespace {

constexpr WCHAR kSPLineEnd[] = u"\r\n";

// A feature that cannot be read counts as reading anything but `option`.
bool SPReadsOtherThan(IDataMgr* dataMgr, const std::string& feature, const char* option) {
  std::string value;
  // Through this rule a failed read of "FitToNewPage" leads the reference text to
  // "OutputPaperSize", and a failed read of the inserter leads MakeSPPaperSummary to the paper
  // lines.
  return FAILED(dataMgr->GetOptionString(feature, value)) || value != option;
}

constexpr const char* kSPNoChangeFeatures[] = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};

// Summary box, menu and select-paper button.
struct SPSummaryMenu {
  const char* box;
  const char* menu;
  const char* button;
};
constexpr SPSummaryMenu kSPSummaryMenus[] = {
    {"EDT_D036_InsertPaperSummary", "MN_InsertSelectPaper", "BTN_D036_InsertSelectPaper"},
    {"EDT_D035_CoverPaperSummary", "MN_CoverSelectPaper", "BTN_D035_CoverSelectPaper"},
    {"EDT_D035_BackCoverPaperSummary", "MN_BackCoverSelectPaper", "BTN_D035_BackCoverSelectPaper"},
    {"EDT_D037_ExceptionPaperSummary", "MN_ExceptionSelectPaper", "BTN_D037_ExceptionSelectPaper"},
};

constexpr const char* kSPReferenceBoxes[] = {"EDT_D035_JobSettingReferenceSummary",
                                           "EDT_D036_JobSettingReferenceSummary",
                                           "EDT_D037_JobSettingReferenceSummary"};
// "EDT_D039_SPPaperSummary2nd" has no row in kSPSummaryMenus, so that box shows the second set but
// gets no menu name.
constexpr const char* kSPSecondSetBoxes[] = {"EDT_D035_BackCoverPaperSummary", "EDT_D039_SPPaperSummary2nd"};

}  // namespace

// Summary boxes ----------------------------------------------------------------------------------

WString CEditBox_SPPaperSummary::FeatureName(const std::string& feature) {
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, name)) name.clear();
  WString text;
  GetOptionText(text, name);
  // The names are also used as menu or label texts, so a name such as "&Size" has to lose its mark
  // to read "Size" in the box.
  return RemoveMnemonics(text);
}

void CEditBox_SPPaperSummary::AppendSettingLine(WString& text, const std::string& feature) {
  std::string option;
  WString value;
  // An option that cannot be read or has no display name still gets its line, with nothing behind
  // the colon.
  if (FAILED(m_dataMgr->GetOptionString(feature, option)) ||
      !GetOptionDisplayNameString(*m_dataMgr, feature, option, value))
    value.clear();
  text += FeatureName(feature) + u": " + value + kSPLineEnd;
}

void CEditBox_SPPaperSummary::AppendPaperTypeLine(WString& text, const std::string& feature) {
  AppendSettingLine(text, feature);
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString(feature, option))) return;
  const WString suffix = CSPElement::MakeTabNumberSuffix(m_dataMgr, option);
  // The last line end belongs to the line just appended, so the suffix lands before it: "Type: Tab
  // 1" with suffix "(3)" becomes "Type: Tab 1(3)", and the CR LF stays behind.
  const size_t end = text.rfind(kSPLineEnd);
  if (!suffix.empty() && end != WString::npos) text.insert(end, suffix);
}

WString CEditBox_SPPaperSummary::MakeJobSettingReferenceSummary() {
  WString text;
  AppendSettingLine(text, SPReadsOtherThan(m_dataMgr, "FitToNewPage", "Off") ? "OutputPaperSize" : "PaperSize");
  AppendSettingLine(text, "PaperColor");
  AppendPaperTypeLine(text, "PaperType");
  return text;
}

WString CEditBox_SPPaperSummary::MakeSPPaperSummary(bool second) {
  const std::string suffix = second ? "2nd" : "";
  const std::string tray8 = "SPTray8Inserter" + suffix;
  const bool paperLines = m_dataMgr->GetFeatureState(tray8) == CST_HIDE ||
                          SPReadsOtherThan(m_dataMgr, "IsOpenAddExceptionsDialog", "False") ||
                          SPReadsOtherThan(m_dataMgr, tray8, "On");
  if (!paperLines) return FeatureName(tray8);
  WString text;
  // The no-change features take no suffix: one set of three governs both paper sets, while the
  // paper features themselves differ by "2nd".
  if (!SPReads(m_dataMgr, "SPPaperSizeNoChange", "On")) AppendSettingLine(text, "SPPaperSize" + suffix);
  if (!SPReads(m_dataMgr, "SPPaperColorNoChange", "On")) AppendSettingLine(text, "SPPaperColor" + suffix);
  if (!SPReads(m_dataMgr, "SPPaperTypeNoChange", "On")) AppendPaperTypeLine(text, "SPPaperType" + suffix);
  // An appended line holds at least its colon and CR LF, so the text is empty here just when the
  // three settings were skipped.
  if (text.empty() && !m_dataMgr->LoadDescriptionString(kSPStringNoChangeSummary, text)) text.clear();
  return text;
}

LRESULT CEditBox_SPPaperSummary::Update() {
  CheckChanges();
  UpdateValueDisplay();
  WString text;
  bool reference = false;
  // Names are compared whole. A box in neither list shows the first set, and for a reference box
  // the second-set result is not used.
  for (const char* box : kSPReferenceBoxes) reference = reference || m_name == box;
  bool second = false;
  for (const char* box : kSPSecondSetBoxes) second = second || m_name == box;
  text = reference ? MakeJobSettingReferenceSummary() : MakeSPPaperSummary(second);
  if (m_window != nullptr) SetWindowTextW(m_window, text.c_str());
  ApplyState();
  return 1;
}

void CEditBox_SPPaperSummary::GetMenuName(std::string& name) {
  // Cleared before the search, so a box without a row hands back an empty name even if the
  // caller's string held an earlier menu.
  name.clear();
  for (const SPSummaryMenu& row : kSPSummaryMenus) {
    if (m_name != row.box) continue;
    WString modules;
    UINT32 id = 0;
    bool inLayout = false;
    try {
      inLayout = m_dataMgr->GetResource(row.button, "Resource", modules, id) && id != 0;
    } catch (const std::exception&) {
      // A throwing lookup counts as a button outside the layout, which leaves the box its menu.
      inLayout = false;
    }
    // A button that the layout holds but the dialog has no window for gives null here, and then
    // the box gets no menu.
    HWND button = inLayout ? GetDlgItem(m_dialog, static_cast<int>(id)) : nullptr;
    if (!inLayout || (button != nullptr && IsWindowEnabled(button))) name = row.menu;
    return;
  }
}

// Menu entries -----------------------------------------------------------------------------------

WString CMenuAction_SPTray8Inserter::GetText() {
  WString text;
  GetOptionText(text, GetValueText());
  return text;
}

UINT CMenuAction_SPTray8Inserter::GetMenuState() {
  UINT state = StateToMenuState(HasPermission() ? GetState() : kCtrlStateDisabled);
  // The check mark is added after the state is worked out, so an inserter that is on stays marked
  // even when the entry is disabled.
  if (SPReads(m_dataMgr, GetFeatureName(), "On")) state |= MFS_CHECKED;
  return state;
}

bool CMenuAction_SPTray8Inserter::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  if (!m_info || m_info->GetOptionCount() == 0) return true;
  const UINT current = m_info->GetSelIndex();
  // Returning true takes the command as handled although nothing changes; this is how a pick while
  // the inserter is on has no effect.
  if (current >= m_info->GetOptionCount() || m_info->GetOptionKey(current) != "Off") return true;
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, GetParentWnd());
  // Picks the other of two options: "Off" at index 0 selects 1, and "Off" at index 1 selects 0.
  m_info->SelectByCtrlIndex(&creator, 1 - static_cast<int>(current));
  return true;
}

void CMenuAction_SPNoChange::SetUp() {
  if (SPIsEditingSeveral(m_uiInfo)) CMenuAction::SetUp();
}

WString CMenuAction_SPNoChange::GetText() {
  WString text;
  GetOptionText(text, GetValueText());
  return text;
}

bool CMenuAction_SPNoChange::IsNoChangeSet() {
  // The test looks for "Off" rather than for "On", and SetNoChange uses the same test, so it
  // writes exactly the features that kept this from returning true.
  for (const char* feature : kSPNoChangeFeatures)
    if (SPReads(m_dataMgr, feature, "Off")) return false;
  return true;
}

void CMenuAction_SPNoChange::SetNoChange() {
  for (const char* feature : kSPNoChangeFeatures)
    if (SPReads(m_dataMgr, feature, "Off")) m_dataMgr->SetOptionString(feature, "On");
}

UINT CMenuAction_SPNoChange::GetMenuState() {
  if (!HasPermission()) return StateToMenuState(kCtrlStateDisabled);
  return StateToMenuState(IsNoChangeSet() ? kCtrlStateChecked : kCtrlStateNormal);
}

bool CMenuAction_SPNoChange::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  if (!IsNoChangeSet()) SetNoChange();
  return true;
}

bool CMenuItems_SPPaper::IsEditingSeveral() { return SPIsEditingSeveral(m_uiInfo); }

void CMenuItems_SPPaper::CreateInfo() {
  std::unique_ptr<CDspInfo> info;
  if (IsEditingSeveral())
    info = std::make_unique<CDspInfo_NoChange>(m_dataMgr, m_dataMgr->GetConstraintHandler());
  else
    info = std::make_unique<CDspInfo_SPPaper>(m_dataMgr, m_dataMgr->GetConstraintHandler());
  // The feature has to be set before ReadValue below. After the move `info` is empty, which is why
  // the value is read through m_info.
  info->SetFeature(LayoutFeature());
  SetInfo(std::move(info));
  CheckChanges();
  if (m_info) m_info->ReadValue();
}

void CMenuItems_SPPaper::Build() {
  CreateInfo();
  SetUp();
}

bool CMenuItems_SPPaper::NeedsSeparatorAfter(UINT index) {
  return m_info && index < m_info->GetOptionCount() && m_info->GetOptionKey(index) == "NoChange";
}

bool CMenuItems_SPPaper::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  // The separator behind "NoChange" took a command number.
  UINT command = commandId;
  // With a first command of 100, "NoChange" keeps 100, the separator has 101, and the option at
  // 102 is passed on as 101, the number the base class counts with.
  if (IsEditingSeveral() && command > m_firstCommandId) --command;
  CMenuItems::OnCommand(command);
  for (const char* tray8 : {"SPTray8Inserter", "SPTray8Inserter2nd"})
    if (SPReads(m_dataMgr, tray8, "On")) m_dataMgr->SetOptionString(tray8, "Off");
  // The inserter options may just have been written, so the value is read again to match the model
  // before the covers are brought in line.
  CheckChanges();
  if (m_info) m_info->ReadValue();
  if (!SPReads(m_dataMgr, "CoverOptions", "Both")) return true;
  const std::string& name = GetName();
  const bool front = name == "MI_CoverPaperSize" || name == "MI_CoverPaperColor" || name == "MI_CoverPaperType";
  const bool back =
      name == "MI_BackCoverPaperSize" || name == "MI_BackCoverPaperColor" || name == "MI_BackCoverPaperType";
  // `front` tells which cover was picked. Menus with other names, such as those of inserts, leave
  // both sets as they are.
  if (front || back) SPCopyPaperSet(m_dataMgr, front, true);
  return true;
}

}  // namespace Otpf
