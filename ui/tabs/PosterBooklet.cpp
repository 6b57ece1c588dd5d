/*
 * Shows the booklet sheet limit inside a descriptive text, and guards the sheets-per-subset box
 * against exceeding it. The box lets its base class handle the loss of focus first and only then
 * tests the model; if the limit is passed, the user's answer either turns finishing and folding
 * off or restores the earlier count.
 */
#include "ui/tabs/PosterBooklet.h"


#include "pf/constraint/CstMessage.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {

LRESULT CStaticText_CenterMarginInfo::Update() {
  CheckChanges();
  WString text;
  std::string limit;
  if (SUCCEEDED(m_dataMgr->GetOptionString("MaxBookletNumber", limit))) {
    WString limitName;
    WString format;
    if (!GetOptionDisplayNameString(*m_dataMgr, "MaxBookletNumber", limit, limitName)) limitName.clear();
    if (!GetFeatureDisplayNameString(*m_dataMgr, "CenterMarginInfo", format)) format.clear();
    // Only the first "%s" is filled; the rest of the description's text
    // stays as it is written.
    text = format;
    // The text is searched, not used as a printf format, so other percent signs in it do no harm.
    // When the limit cannot be read, the text stays empty and clears the window.
    const size_t at = text.find(W("%s"));
    if (at != WString::npos) text.replace(at, 2, limitName);
  }
  if (m_window != nullptr) SetWindowTextW(m_window, text.c_str());
  ApplyState();
  return 1;
}

WString CSpinEditBox_SheetsPerSubsets::MakeDisplayText() {
  SetStyle(0);
  // Calls the CCtrlBase version directly, passing over any override in the classes between.
  return CCtrlBase::MakeDisplayText();
}

LRESULT CSpinEditBox_SheetsPerSubsets::OnKillFocus(CMsgInfo* msg) {
  // Read before the base handler runs, as that may store the new count and the old one would be
  // lost.
  WString before;
  if (FAILED(GetOptionWide(*m_dataMgr, "SheetsPerSubsets", before))) before.clear();
  const LRESULT result = CSpinEditBox::OnKillFocus(msg);
  if (!IsBookletSubsetOverMax(*m_dataMgr)) return result;
  std::string now;
  if (FAILED(m_dataMgr->GetOptionString("SheetsPerSubsets", now))) now.clear();
  static const std::string sheets = "SheetsPerSubsets";
  static const std::string pageLayout = "PageLayout";
  static const std::string booklet = "Booklet";
  static const std::string divide = "Divide";
  static const std::string customSubsets = "CustomSubsets";
  static const std::string finishing = "BookletFinishing";
  static const std::string foldAndStaple = "FoldAndStaple";
  static const std::string folding = "FoldingType";
  static const std::string off = "Off";
  // The lists hold addresses, so the strings they name must outlive the message call.
  const CstSettingList causes{{&sheets, &now}, {&pageLayout, &booklet}, {&divide, &customSubsets},
                              {&finishing, &foldAndStaple}};
  const CstSettingList solution{{&finishing, &off}, {&folding, &off}};
  if (CCstMessage_08(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog).ShowWithArgs(sheets, now, causes, solution)) {
    m_dataMgr->SetOptionString(finishing, off);
    m_dataMgr->SetOptionString(folding, off);
    // Posted, not sent, so the dialog handles it after this handler has returned.
    PostMessageW(m_dialog, WM_APP + 1, 0, 0);
  } else {
    // The box and the model are both put back, so that they agree again.
    SetDlgItemTextW(m_dialog, m_ctrlId, before.c_str());
    SetOptionWide(*m_dataMgr, sheets, before);
  }
  return result;
}

}  // namespace Otpf
