/*
 * Decides what the accounting dialog offers and accepts, and keeps its boxes in step with the
 * stored options. The two combo boxes wrap the data manager's constraint handler in one of their
 * own and give it to their value holder, which must be gone before that handler is. The edit boxes
 * check and cut text as it is entered, while a missing job owner name and a short billing password
 * are caught at OK. OK and the job owner choice act on the member of the current account mode,
 * whereas the user-mode Defaults writes the "_User" members by name.
 */
#include "ui/tabs/Accounting.h"

#include <vector>

#include <windows.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/UserName.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DisplayServices.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The description string shown when the login name cannot be read.
constexpr UINT kUnknownLoginNameId = 13076;

// The user-mode settings the Defaults button resets to their defaults, and
// the texts it empties, in this order.
constexpr const char* kUserModeDefaults[] = {"AccountPopup_User", "DisplayPreviousAccountSettings_User",
                                             "HideJobOwnerName_User", "HideAccountID_User",
                                             "SpecifyJobOwnerName_User"};
constexpr const char* kUserModeTexts[] = {"JobOwnerName_User", "JobOwnerNamePassword_User", "AccountID_User",
                                          "BillingID_User",    "BillingIDPassword_User",    "DomainID_User"};

}  // namespace

// The dialog --------------------------------------------------------------------------------------

INT_PTR CDlgAccounting::OnOK(CMsgInfo* msg) {
  // A box that is absent or disabled is not asked for a name. Returning 0 without EndDialog leaves
  // the dialog open, with the focus on the box to fill.
  HWND name = LayoutItemWindow(m_dataMgr, m_window, "EDT_D001_JobOwnerName", "Resource");
  if (name != nullptr && IsWindowEnabled(name) && ShortWindowText(name).empty()) {
    CCstMessage_75(m_dataMgr, StringModulesOf(m_dataMgr), m_window).Show();
    SetFocus(name);
    return 0;
  }
  if (!Validate(msg)) return 0;
  HWND password = LayoutItemWindow(m_dataMgr, m_window, "EDT_D001_BillingIDPassword", "Resource");
  if (password != nullptr && IsWindowEnabled(password)) {
    const int minimum = GetMinPasscodeDigits(*m_dataMgr);
    // With a minimum of 12, 11 characters are refused and 12 pass. While the box is enabled an
    // empty password counts as 0 and is refused by the same test. The cast keeps the comparison
    // signed.
    if (static_cast<int>(ShortWindowText(password).size()) < minimum) {
      CCstMessage_55(m_dataMgr, StringModulesOf(m_dataMgr), m_window)
          .ShowWithArgs(AccountModeFeature(m_dataMgr, "BillingIDPassword"), minimum);
      SetFocus(password);
      return 0;
    }
  }
  return EndDialog(m_window, IDOK);
}

// The accounting system ---------------------------------------------------------------------------

bool IsAccountingToolAvailable(IDataMgr* dataMgr) {
  // The feature set is asked first, so the server is not looked for on a device without "OT".
  return IsCurrentOption(dataMgr, "pfsst_FeatureSet", "OT") && IsHelperComServerAvailable();
}

bool CCstHandler_AccountingSystem::CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode,
                                                       const std::string& feature, CCstOptionsInfo& states) {
  if (!CCstHandler_Override::CollectOptionStates(callerValue, callerCode, feature, states)) return false;
  // The hide is added after the wrapped states are in. The flag was fixed when the handler was
  // built, so a server registered later shows up only with a new handler.
  if (!m_toolAvailable) states.AddOption("UseTool", CST_HIDE, "");
  return true;
}

CComboBox_AccountingSystem::~CComboBox_AccountingSystem() {
  // The value holder asks the handler to the end: it goes first.
  SetInfo(nullptr);
}

bool CComboBox_AccountingSystem::Create(CToolTip* toolTip) {
  // A value holder marks a finished set-up; a second call must not replace the handler that the
  // holder points to.
  if (GetInfo() != nullptr) return true;
  const bool available = IsAccountingToolAvailable(m_dataMgr);
  // A stored "UseTool" is changed before the holder is created, so the box does not start on an
  // option its handler hides.
  if (!available && IsCurrentOption(m_dataMgr, "AccountingSystem", "UseTool"))
    m_dataMgr->SetOptionString("AccountingSystem", "None");
  m_handler = std::make_unique<CCstHandler_AccountingSystem>(m_dataMgr->GetConstraintHandler(), available);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  AttachToolTip(toolTip);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

// The way the job owner is named ------------------------------------------------------------------

bool CCstHandler_SpecifyJobOwnerName_ComboBox::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode,
                                                                      const std::string& feature,
                                                                      const std::string& option, CWhyCstInfo& why) {
  // The wrapped handler is asked directly, and its action code is overwritten only after it
  // answers true. On false, `why` stays as that handler left it.
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  why.SetActionCode(CST_SILENTCHANGE);
  return true;
}

bool CCstHandler_SpecifyJobOwnerName_ComboBox::FindSolutions(ULONG_PTR callerValue, DWORD callerCode,
                                                             const std::string& feature, const std::string& option,
                                                             CFinalSolutionsInfo& solutions) {
  if (!m_dataMgr->SearchFinalSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  // The emptied password joins the solutions found for the change itself: in user mode that is
  // "JobOwnerNamePassword_User". A failed search adds nothing.
  solutions.SetSolution(AccountModeFeature(m_dataMgr, "JobOwnerNamePassword"), "");
  return true;
}

// Members of this class are destroyed before the base class, so without this call the base's
// holder would outlive m_handler and keep a dangling pointer.
CComboBox_SpecifyJobOwnerName::~CComboBox_SpecifyJobOwnerName() { SetInfo(nullptr); }

bool CComboBox_SpecifyJobOwnerName::Create(CToolTip* toolTip) {
  if (!CComboBox::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_SpecifyJobOwnerName_ComboBox>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  return true;
}

// Names and IDs -----------------------------------------------------------------------------------

bool IsAccountNameValid(CEditBox& box, const WString& text) {
  // Empty text passes here, because a missing job owner name is OnOK's concern; "   " fails and
  // "ann lee" passes.
  return box.CheckCharacters(text) && (text.empty() || !IsWhiteSpaceOnly(text));
}

WString CutLoginName(const WString& name, int limit, bool utf8) {
  // A negative limit would turn into a huge size_t in the cast below and cut nothing.
  if (limit < 0) limit = 0;
  WString cut = name;
  if (utf8) {
    TruncateWideText(cut, static_cast<size_t>(limit), true);
    return cut;
  }
  const int size = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                       nullptr);
  // A name that fits is returned as it came, not through the code page, so characters the page
  // lacks survive. An empty name measures 0 and leaves here too.
  if (size <= limit) return cut;
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), bytes.data(), size, nullptr, nullptr);
  // Whole characters only: a lead byte takes its trail byte along.
  int kept = 0;
  while (kept < limit) {
    const int width = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[static_cast<size_t>(kept)])) ? 2 : 1;
    // In code page 932, four two-byte characters with a limit of 5 give kept = 2, then 4; the next
    // would reach 6, so 4 bytes and two characters remain.
    if (kept + width > limit) break;
    kept += width;
  }
  // Reached with limit 0, or with limit 1 before a two-byte character. MultiByteToWideChar treats
  // a length of 0 as an error.
  if (kept == 0) return WString();
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), kept, nullptr, 0);
  WString back(static_cast<size_t>(std::max(units, 0)), u'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), kept, back.data(), units);
  return back;
}

// The login name is shown read-only, so the user could not correct it if it were refused.
bool CEditBox_JobOwnerName_Init::Validate() {
  if (GetFeatureName() == "JobOwnerName_LoginName") return true;
  return CEditBox_JobOwnerName::Validate();
}

void CEditBox_JobOwnerName_Init::UpdateValueDisplay() {
  CEditBox_JobOwnerName::UpdateValueDisplay();
  WString login;
  // If neither the login name nor the substitute description can be read, the name is empty.
  // Without a value holder the limit is 0, which empties it as well.
  if (!GetCurrentUserName(login) && !m_dataMgr->LoadDescriptionString(kUnknownLoginNameId, login)) login.clear();
  m_loginName = CutLoginName(login, m_info ? m_info->GetMaxLength() : 0, IsPjlUtf8(m_dataMgr));
  if (FAILED(GetOptionWide(*m_dataMgr, GetFeatureName(), m_savedText))) m_savedText.clear();
}

LRESULT CEditBox_JobOwnerName_Init::Update() {
  const LRESULT result = CEditBox_JobOwnerName::Update();
  if (m_window == nullptr) return result;
  if (GetFeatureName() == "JobOwnerName_LoginName") {
    // Runs after the base update so that the login name is what stays, in the holder and in the
    // window alike.
    if (m_info) m_info->SetText(m_loginName);
    SetWindowTextW(m_window, m_loginName.c_str());
    SendMessageW(m_window, EM_SETREADONLY, TRUE, 0);
  } else {
    // The same window serves both features, so the read-only style has to be taken off again once
    // a name may be entered.
    SendMessageW(m_window, EM_SETREADONLY, FALSE, 0);
  }
  return result;
}

bool CEditBox_JobOwnerNamePassword::IsLengthValid(const WString& text) {
  // Without a value holder there are no limits to compare with, and even an empty password is
  // refused.
  if (!m_info || !CheckCharacters(text)) return false;
  const auto length = static_cast<int>(text.size());
  return length <= m_info->GetMaxLength() && (length == 0 || length >= m_info->GetMinLength());
}

LRESULT CEditBox_BillingID::OnEditUpdate(CMsgInfo*) {
  WString text = GetEditText();
  if (!text.empty() && m_info) {
    m_info->SetText(text);
    TruncateToLimit(text);
  }
  EnableWithTitle(m_dataMgr, m_dialog, "EDT_D001_BillingIDPassword", !text.empty());
  // They differ when the text was cut or has just been emptied. Otherwise the box is left alone
  // and the caret stays where the user is typing.
  if (m_info && m_info->GetText() != text) {
    m_info->SetText(text);
    SetTextCaretEnd(text);
  }
  return 1;
}

// Defaults ----------------------------------------------------------------------------------------

bool CButton_DefaultAccounting::UserModeOnly() {
  // A missing UI info counts as no permission.
  const bool permission = m_uiInfo != nullptr && m_uiInfo->permission;
  return !permission && IsCurrentOption(m_dataMgr, "AccountMode", "User");
}

int CButton_DefaultAccounting::AdjustStateForDataType(int state) {
  return UserModeOnly() ? state : CButton::AdjustStateForDataType(state);
}

INT64 CButton_DefaultAccounting::RunDefault() {
  if (!UserModeOnly()) return CButton::RunDefault();
  for (const char* feature : kUserModeDefaults) {
    std::vector<std::string> defaults;
    std::string current;
    // A feature without a default is skipped and the rest are still reset.
    if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) || defaults.empty())
      continue;
    // The first listed default is written only if the current option differs or cannot be read, so
    // a setting already at its default is not set again.
    if (FAILED(m_dataMgr->GetOptionString(feature, current)) || current != defaults.front())
      m_dataMgr->SetOptionString(feature, defaults.front());
  }
  for (const char* feature : kUserModeTexts) SetOptionWide(*m_dataMgr, feature, WString());
  return 1;
}

}  // namespace Otpf
