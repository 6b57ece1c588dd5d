/*
 * Checks the typed line of separator pages when its box is left, when the dialog validates and
 * when OK is pressed. A line that parses goes through the box's info object into the model; a
 * faulty one is replaced by the line built from the model, then its message is shown and the box
 * gets the focus back. OK looks separately for an empty line, which the parser accepts as valid,
 * and the same test against the model serves callers outside the dialog.
 */
#include "ui/tabs/SeparatorsCovers.h"

#include <vector>

#include "pf/constraint/CstMessageCatalogue.h"
#include "ui/display/ToolTip.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {

namespace {

constexpr char kSeparatorLocationsBox[] = "EDT_D008_SeparatorLocations";
// What OK reads of the line to tell whether it is empty.
constexpr int kOkLineLength = 255;

// The check box's feature: "On" or, as the family keys it, "True".
bool SeparatorsChosen(IDataMgr& dataMgr) {
  std::string insert;
  return SUCCEEDED(dataMgr.GetOptionString("InsertSeparators", insert)) && (insert == "On" || insert == "True");
}

}  // namespace

bool TellMissingSeparatorPages(IDataMgr& dataMgr, HWND owner) {
  // The page line is built from the model just when separators are chosen; the info object made
  // for it has no control behind it.
  if (!SeparatorsChosen(dataMgr) || !CDspInfo_SeparatorLocations(&dataMgr, nullptr).LineFromModel().empty())
    return true;
  CCstMessage_68(&dataMgr, StringModulesOf(&dataMgr), owner).Show();
  return false;
}

void ShowSeparatorLineMessage(IDataMgr* dataMgr, HWND owner, int code) {
  switch (code) {
    case kSeparatorLineCommasOnly:
    case kSeparatorLineBadCharacter:
    case kSeparatorLineOutOfRange:
      CCstMessage_68(dataMgr, StringModulesOf(dataMgr), owner).Show();
      break;
    case kSeparatorLineTooMany:
      CCstMessage_70(dataMgr, StringModulesOf(dataMgr), owner).Show();
      break;
    default:
      break;
  }
}

CEditBox_SeparatorLocations::~CEditBox_SeparatorLocations() = default;

bool CEditBox_SeparatorLocations::Create(CToolTip* toolTip) {
  if (m_info) return true;
  SetInfo(std::make_unique<CDspInfo_SeparatorLocations>(m_dataMgr, this));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

bool CEditBox_SeparatorLocations::CommitLine(const WString& line) {
  std::vector<int> pages;
  const int code = ParseSeparatorLine(line, pages);
  if (code == kSeparatorLineValid) {
    m_info->SetText(line);
    m_info->WriteValue();
    return true;
  }
  // The last line that was taken, as the model keeps it.
  const WString stored = static_cast<CDspInfo_SeparatorLocations*>(m_info.get())->LineFromModel();
  // Set before the box changes and cleared after the focus is back, so focus moves in between
  // cannot start a second check and a second message.
  m_validating = true;
  if (m_window != nullptr) SetDlgItemTextW(m_dialog, m_ctrlId, stored.c_str());
  // Window and info must both get the stored line: Validate reads the window, while OnKillFocus
  // reads the info.
  m_info->SetText(stored);
  ShowSeparatorLineMessage(m_dataMgr, m_dialog, code);
  FocusBox();
  m_validating = false;
  return false;
}

bool CEditBox_SeparatorLocations::Validate() {
  if (!m_info || m_info->GetState() != kCtrlStateNormal) return true;
  return CommitLine(GetEditText());
}

LRESULT CEditBox_SeparatorLocations::OnKillFocus(CMsgInfo*) {
  // No page refresh: the line stays as typed.
  // The message box of a check in progress takes the focus: that is no leaving.
  if (m_validating) return 1;
  if (m_info && m_info->GetState() == kCtrlStateNormal) CommitLine(m_info->GetText());
  return 1;
}

CDlgSeparatorsCovers::~CDlgSeparatorsCovers() = default;

INT_PTR CDlgSeparatorsCovers::OnOK(CMsgInfo* msg) {
  if (SeparatorsChosen(*m_dataMgr)) {
    WString modules;
    UINT32 id = 0;
    if (m_dataMgr->GetResource(kSeparatorLocationsBox, "Resource", modules, id)) {
      WCHAR text[kOkLineLength + 1] = {};
      HWND item = GetDlgItem(m_window, static_cast<int>(id));
      // Zero characters read means an empty line; a longer line may be cut at the buffer's end
      // without changing the answer.
      if (item != nullptr && GetDlgItemTextW(m_window, static_cast<int>(id), text, kOkLineLength) == 0) {
        CCstMessage_68(m_dataMgr, StringModulesOf(m_dataMgr), m_window).Show();
        SetFocus(item);
        return 0;
      }
    }
  }
  return CDspDlgMarkedOpen::OnOK(msg);
}

}  // namespace Otpf
