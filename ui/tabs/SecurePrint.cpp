/*
 * Limits and checks what the user types for jobs held at the device, and decides how their dialogs
 * close. Each keystroke reaches an OnEditUpdate handler that cuts the text to its limit; the
 * length and digit checks run later and can refuse it. The dialogs and boxes meet in the data
 * manager's options, so clearing the user ID also clears the stored passcode. OnInitDialog has to
 * run before OnCancel, which compares against the user ID read there.
 */
#include "ui/tabs/SecurePrint.h"


#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/ModelQueries.h"
#include "ui/display/DisplayServices.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The length a device text counts against its limit: UTF-16 units when the
// job language takes UTF-8, else bytes in the device's code page.
int DeviceLength(IDataMgr* dataMgr, const WString& text) {
  if (text.empty()) return 0;
  if (IsPjlUtf8(dataMgr)) return static_cast<int>(text.size());
  // The explicit length keeps the terminator out of the count, and the null buffer asks only for
  // the size: three kanji under code page 932 give 6.
  const int bytes = WideCharToMultiByte(GetDeviceCodePage(dataMgr->GetDeviceModelMgr()), 0,
                                        text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  // A failed conversion returns 0; counting UTF-16 units instead keeps such a text from passing as
  // empty.
  return bytes > 0 ? bytes : static_cast<int>(text.size());
}

}  // namespace

// Dialogs ----------------------------------------------------------------------------------------

CDlgRetrieveJob::CDlgRetrieveJob(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission,
                                 const char* userIdBox, const char* jobType)
    : CDspDlg(info, dataMgr, std::move(name), permission), m_userIdBox(userIdBox), m_jobType(jobType) {}

INT_PTR CDlgRetrieveJob::OnInitDialog(CMsgInfo* msg) {
  // Read before the base class sets up the dialog, so later typing cannot change what OnCancel
  // tests.
  if (FAILED(GetOptionWide(*m_dataMgr, "SecurePrintUserID", m_openingUserID))) return 0;
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgRetrieveJob::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  HWND box = LayoutItemWindow(m_dataMgr, m_window, m_userIdBox, "Resource");
  // A box that is not found counts as empty, so under "RZL" it also keeps the dialog open.
  const int length = box != nullptr ? GetWindowTextLengthW(box) : 0;
  if (length > 0 || !IsCurrentOption(m_dataMgr, "PDLKind", "RZL")) return EndDialog(m_window, IDOK);
  CCstMessage_07_forNullUserID(m_dataMgr, StringModulesOf(m_dataMgr), m_window).ShowWithArgs("JobType", m_jobType);
  return 0;
}

INT_PTR CDlgRetrieveJob::OnCancel(CMsgInfo* msg) {
  // Runs first, so the option tests below see the settings as Cancel leaves them.
  Cancel(msg);
  // The message tells of the fall-back to normal printing, so it shows only
  // when the command that opened the dialog makes it.
  if (m_fallsBack && m_openingUserID.empty() && IsCurrentOption(m_dataMgr, "PDLKind", "RZL") &&
      !IsCurrentOption(m_dataMgr, "JobType", "NormalPrint") &&
      !CCustomizeInfo(m_dataMgr->GetDeviceModelMgr()).IsLocked("JobType")) {
    const CstPairList pairs{FeatureOptionPair{"JobType", "NormalPrint"}};
    CCstMessage_16(m_dataMgr, StringModulesOf(m_dataMgr), m_window, pairs).Show();
  }
  return EndDialog(m_window, IDCANCEL);
}

// The user ID ------------------------------------------------------------------------------------

LRESULT CEditBox_SecurePrintUserID::OnEditUpdate(CMsgInfo* msg) {
  CEditBox::OnEditUpdate(msg);
  WString text = GetEditText();
  // The base handler has already run on the uncut text, so a cut has to reach both the box and its
  // holder.
  if (TruncateToLimit(text)) {
    SetTextCaretEnd(text);
    if (m_info) m_info->SetText(text);
  }
  if (text.empty()) {
    // The option is emptied even in a dialog without this passcode box; only the window text
    // depends on finding it.
    m_dataMgr->SetOptionString("SecurePrintPasscode", "");
    if (HWND passcode = LayoutItemWindow(m_dataMgr, m_dialog, "EDT_D002_SecurePrintPasscode", "Resource"))
      SetWindowTextW(passcode, W(""));
  }
  EnableWithTitle(m_dataMgr, m_dialog, "EDT_D002_SecurePrintPasscode", !text.empty());
  return 1;
}

bool CEditBox_SecurePrintUserID::IsLengthValid(const WString& text) {
  if (!m_info || !CheckCharacters(text)) return false;
  const int counted = DeviceLength(m_dataMgr, text);
  // The maximum is in device units: with a limit of 8, five two-byte characters count 10 and are
  // refused.
  if (counted > m_info->GetMaxLength()) return false;
  // The minimum is in UTF-16 units, and an empty text skips it, leaving OnOK to decide whether an
  // ID is required.
  if (counted > 0 && static_cast<int>(text.size()) < m_info->GetMinLength()) return false;
  return text.empty() || !IsWhiteSpaceOnly(text);
}

// Passcodes --------------------------------------------------------------------------------------

bool CEditBox_PasscodeBase::Validate() {
  // A box without a holder, or in any state but normal, passes unchecked and cannot hold up OK.
  if (!m_info || m_info->GetState() != kCtrlStateNormal) return true;
  const WString text = GetEditText();
  if (IsLengthValid(text) && static_cast<int>(text.size()) >= GetMinPasscodeDigits(*m_dataMgr)) return true;
  return RefuseText();
}

void CEditBox_PasscodeBase::ShowValueError() {
  const std::string feature = GetFeatureName();
  CCstMessage_55(m_dataMgr, StringModules(), m_dialog).ShowWithArgs(feature, GetMinPasscodeDigits(*m_dataMgr));
}

LRESULT CEditBox_SecurePrintPasscode::OnEditUpdate(CMsgInfo* msg) {
  WString text = GetEditText();
  const int limit = m_info ? m_info->GetMaxLength() : 0;
  // Cut before the base handler runs, the reverse of the user ID box, so no separate update of the
  // holder follows.
  if (TruncateToByteLength(text, GetDeviceCodePage(m_dataMgr->GetDeviceModelMgr()), limit)) SetTextCaretEnd(text);
  return CEditBox::OnEditUpdate(msg);
}

// Document names ---------------------------------------------------------------------------------

LRESULT CommitCutText(CEditBoxMBCS& box, CMsgInfo* msg) {
  WString text = box.GetEditText();
  if (box.TruncateToLimit(text)) box.SetTextCaretEnd(text);
  // The qualified call bypasses virtual dispatch; a plain call would re-enter the overrides that
  // call this function and never end.
  return box.CEditBox::OnEditUpdate(msg);
}

void CEditBoxMBCS_DocName::ShowValueError() {
  const std::string feature = GetFeatureName();
  const WString modules = StringModules();
  const bool utf8 = IsPjlUtf8(m_dataMgr);
  // Device type and job language together pick one of four messages; only the non-"MF" one without
  // UTF-8 quotes the box's label.
  if (!IsCurrentOption(m_dataMgr, "pfsst_DeviceType", "MF")) {
    if (utf8) {
      CCstMessage_119(m_dataMgr, modules, m_dialog, feature).Show();
    } else {
      WString label;
      GetOptionText(label, GetValueText());
      CCstMessage_05(m_dataMgr, modules, m_dialog, feature).ShowWithArgs(RemoveMnemonics(label));
    }
  } else if (utf8) {
    CCstMessage_119_forRetrieveDocName(m_dataMgr, modules, m_dialog, feature, m_name).Show();
  } else {
    CCstMessage_24_forRetrieveDocName(m_dataMgr, modules, m_dialog, feature, m_name).Show();
  }
}

}  // namespace Otpf
