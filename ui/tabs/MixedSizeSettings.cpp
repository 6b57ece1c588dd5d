/*
 * Brings the mixed-size settings dialog up and down and fills its two texts. The open flag is set
 * to "True" before the base class initializes the controls and back to "False" on OK and Cancel,
 * so constraints can react while the dialog is up. Both texts read the job's settings again at
 * each Update: one shows the display name of the paired paper, the other picks one of two
 * information texts from the pattern, the paper, the rotation and the two orientations.
 */
#include "ui/tabs/MixedSizeSettings.h"

#include "pf/constraint/CstMessage.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/DataQueries.h"
#include "ui/common/MixedSizePair.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

constexpr char kMixOpenFlag[] = "IsOpenMixSizeDialog";
// The notice of four staples: it tells what mixed sizes need, and changes
// nothing itself, so it must not read as a change made.
constexpr UINT kFourStaplesCaptionId = 4180;
constexpr UINT kFourStaplesTextId = 4181;

}  // namespace

// The dialog ------------------------------------------------------------------------------------

INT_PTR CDlgMixedSizeSettings::OnInitDialog(CMsgInfo* msg) {
  // Both conditions must hold. The notice comes before the flag is set, so it precedes the
  // messages the constraints may raise.
  if (IsCurrentOption(m_dataMgr, "PDLKind", "RZL") && IsCurrentOption(m_dataMgr, "StapleInMenu", "Staple4")) {
    const CstPairList pairs{FeatureOptionPair{"StapleInMenu", "Off"}};
    CCstMessage_16(m_dataMgr, StringModulesOf(m_dataMgr), m_window, pairs)
        .ShowWithArgs(kFourStaplesCaptionId, kFourStaplesTextId);
  }
  // The constraints that hang on the open dialog are resolved, with their
  // messages, before the controls read the model.
  m_dataMgr->ExecuteConstraintActionWithMessages(kMixOpenFlag, "True", m_dataMgr->GetConstraintHandler(), m_window);
  return CDspDlgWithOpenFlag::OnInitDialog(msg);
}

INT_PTR CDlgMixedSizeSettings::OnOK(CMsgInfo* msg) {
  // A failed validation leaves the dialog open, so the flag must stay "True"; it is cleared only
  // when the dialog is about to end.
  if (!Validate(msg)) return 0;
  m_dataMgr->SetOptionString(kMixOpenFlag, "False");
  return EndDialog(m_window, IDOK);
}

INT_PTR CDlgMixedSizeSettings::OnCancel(CMsgInfo* msg) {
  m_dataMgr->SetOptionString(kMixOpenFlag, "False");
  return CDspDlgWithOpenFlag::OnCancel(msg);
}

// The paired paper -------------------------------------------------------------------------------

LRESULT CStaticText_MixPageSize::Update() {
  CheckChanges();
  // GetTextWnd is overridden to return the title window, so SetText fills the label and m_window
  // is left for the pair's name.
  SetText();
  const std::string paper = MixSetting(m_dataMgr, "PaperSize");
  WString text;
  std::string pair;
  // Without a pair the condition stops early and the text is still empty. The window is written in
  // either case, so the name of an earlier pair does not linger: A4 shows A3's name, a change to
  // Legal then empties it.
  if (GetMixedSizePairPaper(paper, pair) && !GetOptionDisplayNameString(*m_dataMgr, "PaperSize", pair, text))
    text.clear();
  if (m_window != nullptr) SetWindowTextW(m_window, text.c_str());
  ApplyState();
  return 1;
}

// The information text ---------------------------------------------------------------------------

std::string CStaticText_MixPageInfo::Read(const char* feature) { return MixSetting(m_dataMgr, feature); }

WString CStaticText_MixPageInfo::InfoText(const char* feature) {
  WString text;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, text)) text.clear();
  return text;
}

// The order of the checks decides: switched off wins over everything, then the second pattern with
// fitting, and only then the paper lists. A paper in neither list gets A.
LRESULT CStaticText_MixPageInfo::Update() {
  CheckChanges();
  const std::string paper = Read("PaperSize");
  const std::string rotation = Read("ImageRotation");
  const std::string enabled = Read("EnableMixSizePrint");
  const WString a = InfoText("MixSizeInfo_A");
  if (enabled == "False") return SetInfoText(a);
  if (Read("pfsst_MixSizeSettingPattern") == "Second" && Read("FitToOrientation") == "On") {
    // Fitting to the orientation turns the pages whenever rotation is on,
    // whatever the papers.
    if (Read("ImageRotation") == "Off") return SetInfoText(a);
    return SetInfoText(InfoText("MixSizeInfo_B"));
  }
  if (IsSmallPaper(paper)) return ShowSmallPaperInfo(rotation);
  if (IsBigPaper(paper)) return ShowBigPaperInfo(rotation);
  return SetInfoText(a);
}

bool CStaticText_MixPageInfo::IsSmallPaper(const std::string& paper) {
  return IsPaperInMacro(m_dataMgr, kSmallPaperMacro, paper);
}

bool CStaticText_MixPageInfo::IsBigPaper(const std::string& paper) {
  return IsPaperInMacro(m_dataMgr, kBigPaperMacro, paper);
}

bool CStaticText_MixPageInfo::IsPortraitOrLandscape(const std::string& value) {
  return value == "Portrait" || value == "Landscape";
}

bool CStaticText_MixPageInfo::SetInfoText(const WString& text) {
  if (m_window != nullptr) SetWindowTextW(m_window, text.c_str());
  ApplyState();
  return true;
}

bool CStaticText_MixPageInfo::ShowPaperInfo(const std::string& imageRotation, const char* orientation,
                                            const char* paired) {
  const WString a = InfoText("MixSizeInfo_A");
  const WString b = InfoText("MixSizeInfo_B");
  // The pages lie across each other only in the one combination the caller names: Portrait with
  // Landscape for a small paper, the reverse for a big one.
  const bool across = Read("Orientation") == orientation && Read("MixPageOrientation") == paired;
  // Rotation by orientation turns exactly the pages it did not turn without it.
  const bool rotating = IsPortraitOrLandscape(imageRotation);
  // Small paper, Portrait with Landscape: rotation "Off" gives across true and rotating false, so
  // B; rotation "Portrait" makes both true, so A. "All" counts as not rotating here, just like
  // "Off".
  return SetInfoText(across == rotating ? a : b);
}

bool CStaticText_MixPageInfo::ShowSmallPaperInfo(const std::string& imageRotation) {
  return ShowPaperInfo(imageRotation, "Portrait", "Landscape");
}

bool CStaticText_MixPageInfo::ShowBigPaperInfo(const std::string& imageRotation) {
  return ShowPaperInfo(imageRotation, "Landscape", "Portrait");
}

}  // namespace Otpf
