/*
 * Settles the pop-up's options, masks its boxes and decides when OK may go. OnInitDialog writes
 * defaults and the account choice into the data manager before the base dialog initialises. From
 * then on the option "AccountSpecify" says which box counts: the edit boxes switch the OK window
 * directly after an edit, while the OK button's constraint handler gives the matching answer from
 * the stored text. OnOK then has the last word, with the base validation and the billing
 * password's length.
 */
#include "ui/tabs/EnterUserDetails.h"

#include <list>
#include <stdexcept>
#include <vector>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DisplayServices.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The features of the pop-up's controls back to their one default each.
void ResetPopupToDefaults(IDataMgr* dataMgr, const std::string& layout) {
  std::list<std::string> names;
  // A failed or throwing enumeration leaves the options as they are, and the pop-up still opens
  // with the last entries.
  try {
    if (!dataMgr->EnumLayout(layout, names, false)) return;
  } catch (const std::exception&) {
    return;
  }
  for (const std::string& name : names) {
    std::vector<std::string> features;
    if (!dataMgr->GetFeatures(name, features)) continue;
    for (const std::string& feature : features) {
      std::vector<std::string> defaults;
      // Only a feature with exactly one default is reset; with none or several there is no single
      // value to go back to, so its current one stays.
      if (SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) && defaults.size() == 1)
        dataMgr->SetOptionString(feature, defaults.front());
    }
  }
}

void EnableOk(IDataMgr* dataMgr, HWND dialog, bool enable) {
  if (HWND ok = LayoutItemWindow(dataMgr, dialog, "BTN_D030_OK", "Resource")) EnableWindow(ok, enable ? TRUE : FALSE);
}

// GetFeatureState of the OK handler tests the same two options with its own read, so a change here
// belongs there too.
bool NoNameNeeded(IDataMgr* dataMgr) {
  return IsCurrentOption(dataMgr, "SelectAccountingID", "AccountID") ||
         IsCurrentOption(dataMgr, "SelectAccountingID", "None");
}

// The job owner, domain and billing ID boxes share this pair of settings; the account ID box has a
// pair of its own.
void MaskNameBox(HWND box, IDataMgr* dataMgr) {
  MaskByAccountMode(box, dataMgr, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
}

}  // namespace

INT_PTR CDlgEnterUserDetails::OnInitDialog(CMsgInfo* msg) {
  std::string mode;
  // The mode's text is not used here; the read only has to succeed for a reset. The reset comes
  // before the choice below, so that a default cannot replace the "AccountSpecify" picked there.
  if (SUCCEEDED(m_dataMgr->GetOptionString("AccountMode", mode)) &&
      IsCurrentOption(m_dataMgr, AccountModeFeature(m_dataMgr, "DisplayPreviousAccountSettings"), "False"))
    ResetPopupToDefaults(m_dataMgr, m_name);
  std::string selection;
  // Other selections, and "UseAll" while "SelectAccountingID" is not "None", leave
  // "AccountSpecify" as it was.
  if (SUCCEEDED(m_dataMgr->GetOptionString("AccountIDSelection", selection))) {
    if (selection == "UserID_AccountID") m_dataMgr->SetOptionString("AccountSpecify", "JobOwner");
    if (selection == "BillingID") m_dataMgr->SetOptionString("AccountSpecify", "BillingID");
    if (selection == "UseAll" && IsCurrentOption(m_dataMgr, "SelectAccountingID", "None"))
      m_dataMgr->SetOptionString("AccountSpecify", "BillingID");
  }
  return CDspDlg::OnInitDialog(msg);
}

// Returning 0 without EndDialog keeps the pop-up open, so the user can correct the entry.
INT_PTR CDlgEnterUserDetails::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  HWND password = LayoutItemWindow(m_dataMgr, m_window, "EDT_D030_BillingIDPassword_Popup", "Resource");
  // The password box is disabled while the billing ID is empty, and a disabled box is not
  // measured.
  if (password != nullptr && IsWindowEnabled(password)) {
    const int minimum = GetMinPasscodeDigits(*m_dataMgr);
    // The minimum itself is enough: with a minimum of 4, "123" brings the message and "1234"
    // passes.
    if (static_cast<int>(ShortWindowText(password).size()) < minimum) {
      CCstMessage_55(m_dataMgr, StringModulesOf(m_dataMgr), m_window).ShowWithArgs("BillingIDPassword_Popup", minimum);
      SetFocus(password);
      return 0;
    }
  }
  return EndDialog(m_window, IDOK);
}

void MaskByAccountMode(HWND box, IDataMgr* dataMgr, const std::string& adminFeature, const std::string& userFeature) {
  std::string mode;
  if (box == nullptr || FAILED(dataMgr->GetOptionString("AccountMode", mode))) return;
  // Any mode other than "Administrator" uses the user's setting. The mask is only ever set here,
  // and it changes what is drawn, not the text.
  if (IsCurrentOption(dataMgr, mode == "Administrator" ? adminFeature : userFeature, "True"))
    SendMessageW(box, EM_SETPASSWORDCHAR, u'*', 0);
}

// Acts only while the job owner is the account asked for. UpdateOkForBillingID tests for the other
// value, so at most one of the two switches OK and neither undoes the other's result.
void UpdateOkForJobOwner(CEditBox& box) {
  IDataMgr* dataMgr = box.GetDataMgr();
  if (!IsCurrentOption(dataMgr, "AccountSpecify", "JobOwner")) return;
  EnableOk(dataMgr, box.GetParentWnd(), NoNameNeeded(dataMgr) || !box.GetEditText().empty());
}

void UpdateOkForBillingID(CEditBox& box) {
  IDataMgr* dataMgr = box.GetDataMgr();
  if (!IsCurrentOption(dataMgr, "AccountSpecify", "BillingID")) return;
  // Unlike the job owner's name, the billing ID has no exemption: an empty box always disables OK
  // here.
  EnableOk(dataMgr, box.GetParentWnd(), !box.GetEditText().empty());
}

// The boxes show their text masked, and keep the last text the pop-up
// accepted (empty at first), not the one saved before.
LRESULT CEditBox_JobOwnerName_Popup::Init() {
  MaskNameBox(m_window, m_dataMgr);
  return Update();
}

LRESULT CEditBox_JobOwnerName_Popup::OnEditUpdate(CMsgInfo*) {
  // The text is committed before OK is judged, and the commit's result is what the caller gets.
  const LRESULT result = CommitText();
  UpdateOkForJobOwner(*this);
  return result;
}

LRESULT CEditBox_DomainID_Popup::Init() {
  MaskNameBox(m_window, m_dataMgr);
  return Update();
}

LRESULT CEditBox_AccountID_Popup::Init() {
  MaskByAccountMode(m_window, m_dataMgr, "HideAccountID_Admin", "HideAccountID_User");
  return Update();
}

LRESULT CEditBox_BillingID_Popup::Init() {
  MaskNameBox(m_window, m_dataMgr);
  return Update();
}

LRESULT CEditBox_BillingID_Popup::OnEditUpdate(CMsgInfo* msg) {
  const LRESULT result = CEditBox_BillingID::OnEditUpdate(msg);
  UpdateOkForBillingID(*this);
  // The password follows the ID: typing "b" enables its box and deleting it disables the box
  // again, which also takes it out of the length check in OnOK.
  EnableWithTitle(m_dataMgr, m_dialog, "EDT_D030_BillingIDPassword_Popup", !GetEditText().empty());
  return result;
}

// Starts from the base class's answer and replaces it with CST_DIMOUT only when the required text
// was read and is empty. The feature name plays no part in that extra test.
DWORD CCstHandler_EnterUserDetailsOk::GetFeatureState(const std::string& feature) {
  const DWORD answer = CCstHandler_Override::GetFeatureState(feature);
  std::string specify;
  if (FAILED(m_dataMgr->GetOptionString("AccountSpecify", specify))) return answer;
  const char* required = nullptr;
  if (specify == "JobOwner") {
    std::string selection;
    if (FAILED(m_dataMgr->GetOptionString("SelectAccountingID", selection)) || selection == "AccountID" ||
        selection == "None")
      return answer;
    required = "JobOwnerName_Popup";
  } else if (specify == "BillingID") {
    required = "BillingID_Popup";
  } else {
    return answer;
  }
  WString text;
  // A failed read is not taken for an empty text; the base answer stands.
  if (SUCCEEDED(GetOptionWide(*m_dataMgr, required, text)) && text.empty()) return CST_DIMOUT;
  return answer;
}

// The info was created with a bare pointer to m_handler, and members are destroyed before the base
// class part. Letting the info go first keeps it from outliving the handler it points to.
CButton_EnterUserDetailsOk::~CButton_EnterUserDetailsOk() { SetInfo(nullptr); }

bool CButton_EnterUserDetailsOk::Create(CToolTip* toolTip) {
  if (GetInfo() != nullptr) return true;
  // The handler wraps the data manager's own one and must exist before the info, which is given
  // its address.
  m_handler = std::make_unique<CCstHandler_EnterUserDetailsOk>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

}  // namespace Otpf
