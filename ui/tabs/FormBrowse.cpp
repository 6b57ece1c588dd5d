/*
 * Picks a form file through a dialog and checks form names typed by hand, keeping both as options
 * in the data manager. A browse button's OnCommand runs Browse, which alternates between the file
 * dialog and IsValidSelection until a selection passes or the person cancels, and then posts an
 * update so that the controls can show what was stored. The background and overlay buttons write
 * different name features but share one folder setting. The two name boxes replace single steps of
 * their base class, such as the refusal message.
 */
#include "ui/tabs/FormBrowse.h"

#include <exception>
#include <vector>

#include "pf/common/ProcessEnvironment.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/model/DataQueries.h"
#include "ui/controls/CommFileDlg.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"
#include "ui/tabs/WatermarkForm.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace formbrowse {

constexpr const char* kFolderFeature = "FormFolder";

// The first "*MaxLength:" of a feature; false when it has none.
bool MaxLengthOf(IDataMgr* dataMgr, const std::string& feature, int& limit) {
  std::vector<std::string> values;
  try {
    if (FAILED(dataMgr->GetFeatureAttributeValues(feature, "*MaxLength:", values)) || values.empty()) return false;
    // std::stoi throws on text that does not start with a number or does not fit an int; the catch
    // below turns that into "no limit" and leaves the caller's value unchanged.
    limit = std::stoi(values.front());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void PostUpdateOf(CMsgInfo* msg, HWND dialog) {
  if (msg != nullptr)
    msg->PostUpdate();
  else
    PostMessageW(dialog, kMsgUpdate, 0, 0);
}

}  // namespace formbrowse
}  // namespace

std::string FormFeatureOfButton(const std::string& button) {
  if (button == "BTN_D047_Browse") return "FormName";
  if (button == "BTN_D053_Browse") return "FormOverlayName";
  return {};
}

LRESULT CButton_BrowseForm::OnCommand(CMsgInfo* msg) {
  Browse();
  if (m_window != nullptr) SetFocus(m_window);
  // Posted after a cancel as well, because Browse does not tell whether it stored anything.
  formbrowse::PostUpdateOf(msg, m_dialog);
  return 1;
}

void CButton_BrowseForm::Browse() {
  CCommOpenFileDlg dialog(m_window, m_dataMgr);
  AddFormFilter(m_dataMgr, dialog);
  WString start;
  if (FAILED(GetOptionWide(*m_dataMgr, formbrowse::kFolderFeature, start))) start.clear();
  dialog.SetFolder(start);
  WString title;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "FormBrowseTitle", title)) title.clear();
  dialog.SetTitle(title);
  // Only the background form's button takes a file that does not exist yet; the folder must exist
  // for both.
  DWORD flags = m_name == "BTN_D047_Browse" ? OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!IsVistaOrGreater()) flags |= OFN_HIDEREADONLY;
  dialog.SetFlags(flags);
  WString folder;
  WString name;
  for (;;) {
    if (!dialog.Show(folder, name)) return;  // cancelled: the settings stay
    // The extension goes before the check, so a limit of 8 lets "LOGO.prn" through as 4 characters
    // but refuses "Invoice.2024.frm", which still has 12 as "Invoice.2024".
    name = FormNameOfFile(name);
    if (IsValidSelection(folder, name)) break;
    CCstMessage_48(m_dataMgr, StringModulesOf(m_dataMgr), m_window).Show();
    folder.clear();
    name.clear();
  }
  // An empty selection passes the check, so it has to be caught here; otherwise it would overwrite
  // the stored folder with nothing.
  if (folder.empty() && name.empty()) return;
  SetOptionWide(*m_dataMgr, formbrowse::kFolderFeature, folder);
  const std::string feature = FormFeatureOfButton(m_name);
  if (!feature.empty()) SetOptionWide(*m_dataMgr, feature, name);
}

bool CButton_BrowseForm::IsValidSelection(const WString& folder, const WString& name) {
  if (folder.empty() && name.empty()) return true;
  const std::string feature = FormFeatureOfButton(m_name);
  int limit = 0;
  if (formbrowse::MaxLengthOf(m_dataMgr, formbrowse::kFolderFeature, limit) && static_cast<int>(folder.size()) > limit)
    return false;
  if (feature.empty()) return true;
  if (!CCheckStringCode(m_dataMgr->GetDeviceModelMgr(), feature).ToDeviceCodePage(name, true)) return false;
  // The limit left over from the folder check is never compared with the name: a name without a
  // limit of its own passes before the comparison.
  return !formbrowse::MaxLengthOf(m_dataMgr, feature, limit) || static_cast<int>(name.size()) <= limit;
}

// Form name ----------------------------------------------------------------------------------------

bool CEditBox_FormName::IsLengthValid(const WString& text) {
  if (!text.empty()) return CEditBox::IsLengthValid(text);
  return !IsCurrentOption(m_dataMgr, "PDLKind", "RZL");
}

void CEditBox_FormName::ShowValueError() {
  const std::string feature = GetFeatureName();
  CCstMessage_41(m_dataMgr, StringModules(), m_dialog, feature).Show();
}

// Form-overlay name --------------------------------------------------------------------------------

LRESULT CEditBox_FormOverlayName::OnKillFocus(CMsgInfo* msg) {
  if (!m_info) return 1;
  const WString text = GetEditText();
  // A text that fails its check is never stored: the dialog's check names
  // it and puts the last stored one back.
  if (!IsLengthValid(text)) return 1;
  m_savedText = text;
  m_info->SetText(text);
  if (m_info->WriteValue()) formbrowse::PostUpdateOf(msg, m_dialog);
  return 1;
}

void CEditBox_FormOverlayName::ShowValueError() {
  const std::string feature = GetFeatureName();
  WString label;
  GetOptionText(label, GetValueText());
  CCstMessage_05(m_dataMgr, StringModules(), m_dialog, feature).ShowWithArgs(RemoveMnemonics(label));
}

LRESULT CEditBox_FormOverlayName::HandleHotKey(CMsgInfo* msg) {
  // CallWindowProcW needs both the saved procedure and a message to forward; lacking either, the
  // key is not passed on.
  if (m_previousProc == nullptr || msg == nullptr) return E_FAIL;
  return CallWindowProcW(m_previousProc, msg->GetWnd(), msg->GetMessage(), msg->GetWParam(), msg->GetLParam());
}

}  // namespace Otpf
