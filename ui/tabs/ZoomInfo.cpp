/*
 * Builds the text that tells the print zoom for the chosen papers and shows it in a static
 * control. Update picks one of two builders by the PDLKind option, keeps the result in m_zoomText
 * and writes it to the window. Both builders read the current options from the data manager and
 * use a fixed layout text in place of a number when no single zoom applies. The tool tip hands out
 * the stored text, so it shows what the last Update built.
 */
#include "ui/tabs/ZoomInfo.h"

#include <commctrl.h>
#include "pal/base/utf.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PaperInfo.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr UINT kPaperJoinId = 13500;   // between the paper and the output paper
constexpr UINT kLayoutZoomId = 13501;  // several pages per sheet or a booklet
constexpr UINT kZoomFormatId = 13502;  // the zoom, one "%s"

// No single zoom applies while pages are put several to a sheet or into a
// booklet.
bool ZoomFollowsLayout(IDataMgr& dataMgr) {
  if (!IsFeatureOptionEqual(dataMgr, "MultipleUp", "None")) return true;
  return IsFeatureOptionEqual(dataMgr, "PageLayout", "Booklet");
}

// A missing string becomes empty, so the callers can join the pieces without checking each one.
WString DescriptionString(IDataMgr& dataMgr, UINT id) {
  WString text;
  if (!dataMgr.LoadDescriptionString(id, text)) text.clear();
  return text;
}

WString PaperName(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  WString name;
  if (!GetOptionDisplayNameString(dataMgr, feature, option, name)) name.clear();
  return TrimPaperName(name);
}

}  // namespace

// Without a "(" the find gives npos and substr keeps the whole name; trailing blanks are dropped
// in that case too. A name that begins with "(" gives an empty text.
WString TrimPaperName(const WString& name) {
  WString trimmed = name.substr(0, name.find(u'('));
  while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t')) trimmed.pop_back();
  return trimmed;
}

WString CStaticText_ZoomInfo_AdvancePaperSelection::MakeZoomText() {
  if (ZoomFollowsLayout(*m_dataMgr)) return DescriptionString(*m_dataMgr, kLayoutZoomId);
  std::string paper;
  if (FAILED(m_dataMgr->GetOptionString("PaperSize", paper))) return WString();
  // The target starts as the paper itself and is replaced by the output paper only when
  // FitToNewPage is on. If that output paper cannot be read, the target is passed on empty.
  std::string target = paper;
  if (IsFeatureOptionEqual(*m_dataMgr, "FitToNewPage", "On") &&
      FAILED(m_dataMgr->GetOptionString("OutputPaperSize", target)))
    target.clear();
  const LONG zoom = CPaperInfo::ComputeFitZoom(m_dataMgr->GetDeviceModelMgr(), paper, target);
  return pal::utf::ToUtf16(std::to_string(zoom) + "%");
}

// Joins up to three parts: the paper, the output paper when it differs, and the zoom or layout
// text. With "A4 (210 x 297 mm)" and the output SameAsPaperSize, the text starts with "A4" and
// goes straight on to the zoom. If either paper option cannot be read, the whole text is empty.
WString CStaticText_ZoomInfo_AdvancePaperSelection::MakeRZLZoomText() {
  std::string paper;
  std::string output;
  if (FAILED(m_dataMgr->GetOptionString("PaperSize", paper)) ||
      FAILED(m_dataMgr->GetOptionString("OutputPaperSize", output)))
    return WString();
  WString text = PaperName(*m_dataMgr, "PaperSize", paper);
  const bool sameSize = output == "SameAsPaperSize";
  if (!sameSize) text += DescriptionString(*m_dataMgr, kPaperJoinId) + PaperName(*m_dataMgr, "OutputPaperSize", output);
  if (ZoomFollowsLayout(*m_dataMgr)) return text + DescriptionString(*m_dataMgr, kLayoutZoomId);
  LONG zoom = 0;
  if (IsFeatureOptionEqual(*m_dataMgr, "ApplicationZoom", "On")) {
    // A zoom the user specified replaces the computed one; if its value cannot be read, the paper
    // names are shown alone.
    if (FAILED(GetOptionInt(*m_dataMgr, "SpecifyZoomValue", zoom))) return text;
  } else {
    // The output paper of the same size as the paper is the paper itself.
    zoom = CPaperInfo::ComputeFitZoom(m_dataMgr->GetDeviceModelMgr(), paper, sameSize ? paper : output);
  }
  // The format is a resource text: only its one placeholder is filled.
  WString zoomText;
  // The number is passed without a percent sign, unlike in MakeZoomText, so a sign has to come
  // from the format. If filling fails, the zoom is left out and the names remain.
  if (SubstitutePlaceholders(DescriptionString(*m_dataMgr, kZoomFormatId), {pal::utf::ToUtf16(std::to_string(zoom))},
                             64, zoomText))
    text += zoomText;
  return text;
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::Update() {
  CheckChanges();
  m_zoomText = IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "RZL") ? MakeRZLZoomText() : MakeZoomText();
  if (m_window != nullptr) SetWindowTextW(m_window, m_zoomText.c_str());
  ApplyState();
  return 1;
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::GetToolTipText(CMsgInfo* msg) {
  auto* info = msg != nullptr ? reinterpret_cast<NMTTDISPINFOW*>(msg->GetLParam()) : nullptr;
  // The tool tip receives a pointer into m_zoomText, not a copy, so the text has to be a member
  // that outlives this call; the next Update may invalidate the pointer.
  if (info != nullptr) info->lpszText = m_zoomText.data();
  return 0;
}

// Under RZL the four listed controls use a tool tip regardless of the base's answer; other names
// and other kinds leave the decision to the base.
bool CStaticText_ZoomInfo_AdvancePaperSelection::UseToolTip() {
  static constexpr const char* kPaperTexts[] = {"TXT_T013_PaperSizeZoomInfo", "TXT_T016_PaperSizeZoomInfo",
                                                "TXT_D061_PaperSizeZoomInfo", "TXT_D060_PaperSizeZoomInfo"};
  if (IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "RZL"))
    for (const char* name : kPaperTexts)
      if (m_name == name) return true;
  return CStaticText::UseToolTip();
}

}  // namespace Otpf
