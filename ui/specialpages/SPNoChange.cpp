/*
 * Swaps the value holder behind the special-page paper controls according to whether several rows
 * are being edited, and keeps dependent options in step after a choice or a reset. Create picks
 * the holder once; OnSelChange and RunDefault let the base control or the default command write
 * first, then correct the tray-8, cover and no-change options through the data manager.
 * GetBitmapId reads the holder's selection to find the picture.
 */
#include "ui/specialpages/SPNoChange.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/display/DspInfo.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandDefault.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPAddCovers.h"

namespace Otpf {
namespace {

constexpr const char* kSPFirstPaper[] = {"SPPaperSize", "SPPaperColor", "SPPaperType"};
constexpr const char* kSPSecondPaper[] = {"SPPaperSize2nd", "SPPaperColor2nd", "SPPaperType2nd"};

// The match is exact, so "SPPaperSize2nd" is not taken for "SPPaperSize" and the two sets stay
// apart.
bool IsOneOf(const std::string& feature, const char* const (&names)[3]) {
  for (const char* name : names)
    if (feature == name) return true;
  return false;
}

}  // namespace

// The list ------------------------------------------------------------------------------------------

bool CComboBox_NoChange::IsEditingSeveral() { return SPIsEditingSeveral(m_uiInfo); }

bool CComboBox_NoChange::Create(CToolTip* toolTip) {
  // A holder already set is kept, so the choice below reflects the edit state at the first call
  // and is not revisited.
  if (HasInfo()) return true;
  // The feature is bound at the first refresh, as every control's.
  if (IsEditingSeveral())
    SetInfo(std::make_unique<CDspInfo_NoChange>(m_dataMgr, nullptr));
  else
    SetInfo(std::make_unique<CDspInfo_SPPaper>(m_dataMgr, nullptr));
  AttachToolTip(toolTip);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

LRESULT CComboBox_NoChange::OnSelChange(CMsgInfo* msg) {
  // The base stores the new choice first; SPCopyPaperSet below would otherwise copy the old paper.
  CComboBox::OnSelChange(msg);
  const std::string feature = GetFeatureName();
  if (IsOneOf(feature, kSPFirstPaper)) {
    for (const char* tray8 : {"SPTray8Inserter", "SPTray8Inserter2nd"})
      if (SPReads(m_dataMgr, tray8, "On")) m_dataMgr->SetOptionString(tray8, "Off");
    // The first flag gives the direction: true copies the first set to the second, so A3 chosen
    // over a Letter second set leaves A3 in both; false copies back.
    if (SPReads(m_dataMgr, "CoverOptions", "Both")) SPCopyPaperSet(m_dataMgr, true, true);
  } else if (IsOneOf(feature, kSPSecondPaper)) {
    if (SPReads(m_dataMgr, "CoverOptions", "Both")) SPCopyPaperSet(m_dataMgr, false, true);
  }
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

// The picture ------------------------------------------------------------------------------------

bool CSelectOptionBitmap_NoChange::IsEditingSeveral() { return SPIsEditingSeveral(m_uiInfo); }

bool CSelectOptionBitmap_NoChange::Create(CToolTip* toolTip) {
  if (HasInfo()) return true;
  if (IsEditingSeveral())
    SetInfo(std::make_unique<CDspInfo_NoChange>(m_dataMgr, nullptr));
  else
    SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), nullptr));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

UINT CSelectOptionBitmap_NoChange::GetBitmapId() {
  if (!m_info) return 0;
  const UINT selected = m_info->GetSelIndex();
  const std::string feature = GetFeatureName();
  std::vector<std::string> values;
  // The no-change entry must stand directly before a real option, since the key at selected + 1 is
  // the one probed.
  if (m_info->GetOptionKey(selected) == "NoChange") {
    // The first real option stands for whether the options are drawn.
    return SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, m_info->GetOptionKey(selected + 1), "*Bitmap:",
                                                         values)) &&
                   !values.empty()
               ? kSPNoChangePicture
               : 0;
  }
  if (FAILED(m_dataMgr->GetOptionAttributeValues(feature, m_info->GetOptionKey(selected), "*Bitmap:", values)) ||
      values.size() < 2)
    return 0;
  // The second value carries the number: "RESDLL.BitmapRes", "24015" gives 24015.
  return static_cast<UINT>(BitmapLeadingNumber(values[1]));
}

// The Defaults button ----------------------------------------------------------------------------

bool CButton_DefaultSPPaper::IsEditingSeveral() { return SPIsEditingSeveral(m_uiInfo); }

INT64 CButton_DefaultSPPaper::RunDefault() {
  const int sheetKind = m_uiInfo != nullptr ? m_uiInfo->sheetKind : Otui::kSheetKindDocument;
  const INT64 result = CUICmd_Default_SP(m_dataMgr, sheetKind, GetOwnerName(), m_uiInfo).Execute();
  // Done after Execute, so that the flags have the last word over whatever the reset wrote.
  if (IsEditingSeveral()) {
    // Several rows keep each its own paper after a reset.
    std::vector<const char*> flags{"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};
    if (m_name == "BTN_D037_Defaults") flags.push_back("ExceptionDuplexNoChange");
    for (const char* flag : flags)
      if (SPReads(m_dataMgr, flag, "Off")) m_dataMgr->SetOptionString(flag, "On");
  } else if (SPReads(m_dataMgr, "CoverOptions", "Both")) {
    // Each button leads with its own set: the first copies A3 over a Letter in the second, the
    // other copies the opposite way.
    if (m_name == "BTN_D039_Defaults") SPCopyPaperSet(m_dataMgr, true, false);
    if (m_name == "BTN_D039_Defaults2nd") SPCopyPaperSet(m_dataMgr, false, false);
  }
  return result;
}

}  // namespace Otpf
