/*
 * Brings the job's watermark into line with the user's list and handles page layout, image order
 * and booklet finishing on the layout tab. Both tabs reconcile the watermark first, then reset the
 * preview settings, and only then run the base's activation. The holders read "BookletLayout" and
 * "MultipleUp" afresh when they need them, so no copy of them can go stale. A layout choice enters
 * at SelectByCtrlIndex and ends in WriteValue's direct write or in a constraint action.
 */
#include "ui/settings/LayoutWatermarkTabs.h"

#include <list>
#include <utility>

#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspBasic.h"
#include "ui/settings/WatermarkEditor.h"
#include "ui/settings/WatermarkSelection.h"

namespace Otpf {
namespace {

// Message 32's two pairs of texts: the watermark joined the user's list,
// or it could not and none is printed.
constexpr UINT kStoredCaption = 4063;
constexpr UINT kStoredText = 4064;
constexpr UINT kClearedCaption = 4065;
constexpr UINT kClearedText = 4066;
// The two-up image orders.
constexpr UINT kTwoUpRegularText = 13423;
constexpr UINT kTwoUpConverseText = 13424;
// The constraint state of a dimmed feature.
constexpr DWORD kDimmedState = 9;

WString TabStringModules(IDataMgr& dataMgr) {
  WString modules;
  if (!dataMgr.GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

std::string LayoutOptionOf(IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  if (FAILED(dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

// What both tabs do before the page shows.
void ActivateWatermarkTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND window) {
  std::unique_ptr<CWaterMarkList> own;
  CheckCurrentWatermark(*dataMgr, window, SheetWaterMarkList(info, dataMgr, own));
  ResetWatermarkPreviewSettings(*dataMgr);
}

}  // namespace

void CheckCurrentWatermark(IDataMgr& dataMgr, HWND owner, CWaterMarkList& list) {
  WString name;
  if (FAILED(GetOptionWide(dataMgr, "wmName", name)) || name.empty()) return;
  const WString modules = TabStringModules(dataMgr);
  if (!list.IsUserDefined(name) && !list.IsPredefined(name)) {
    // A name that no store can hold is not kept as the user's.
    const bool storable = !IsBlankText(name) && HexKeyNameProblem(name).empty();
    CCstMessage_32 message(&dataMgr, modules, owner);
    // Room means a count below the maximum: at a maximum of 10, a list of 9 takes the name, while
    // with a list of 10 the watermark is cleared.
    if (storable && list.GetCount() < list.GetMaxCount(dataMgr)) {
      message.ShowWithArgs(kStoredCaption, kStoredText);
      list.Save(dataMgr, name);
    } else {
      message.ShowWithArgs(kClearedCaption, kClearedText);
      list.Select(dataMgr, WString());
    }
    return;
  }
  if (list.IsCurrentModified(dataMgr)) {
    // An answer other than IDOK counts as Cancel: true is passed and the stored copy is loaded
    // again.
    const bool ok = CCstMessage_31(&dataMgr, modules, owner).Show() == IDOK;
    list.ResolveCurrentModified(dataMgr, !ok);
  }
}

INT_PTR CTabLayoutWatermark::OnSetActive(CMsgInfo* msg) {
  ActivateWatermarkTab(m_info, m_dataMgr, m_window);
  return CDspTab::OnSetActive(msg);
}

INT_PTR CTabWatermarkForm::OnSetActive(CMsgInfo* msg) {
  ActivateWatermarkTab(m_info, m_dataMgr, m_window);
  return CDspTab::OnSetActive(msg);
}

// Page layout -------------------------------------------------------------------------------------

bool CDspInfo_PageLayout::SetFeature(const std::string& feature) {
  if (!CDspInfo::SetFeature(feature)) return false;
  // Replaces the base's list, so indexes count buttons only: "None", "Booklet", "Poster" gives
  // "None" at 0 and "Poster" at 1. If the names cannot be read, the list stays empty and the
  // result is still true.
  ClearOptions();
  std::list<std::string> names;
  if (SUCCEEDED(GetOptionNameList(*m_dataMgr, m_feature, names, 0))) {
    for (const std::string& option : names) {
      if (option == "Booklet") continue;
      WString text;
      if (!GetOptionDisplayNameString(*m_dataMgr, m_feature, option, text)) text.clear();
      AddOption(option, text, kCtrlStateNormal);
    }
  }
  return true;
}

// The result compares the state before the base's update with the one after the booklet rule, so a
// greyed holder that the base makes normal and this greys again reports no change. Other states
// from the base are kept.
bool CDspInfo_PageLayout::UpdateState() {
  const int before = m_state;
  CDspInfo_Select::UpdateState();
  if (m_state == kCtrlStateNormal && LayoutOptionOf(m_dataMgr, "BookletLayout") == "On") m_state = kCtrlStateDisabled;
  return m_state != before;
}

// With the booklet on, the selection is ignored and the result is true even when nothing is
// written. With it off, false covers an index past the options, an unchanged key and a failed
// write.
bool CDspInfo_PageLayout::WriteValue() {
  const std::string current = LayoutOptionOf(m_dataMgr, m_feature);
  if (LayoutOptionOf(m_dataMgr, "BookletLayout") == "On") {
    if (current != "Booklet") m_dataMgr->SetOptionString(m_feature, "Booklet");
    return true;
  }
  if (m_selIndex >= m_options.size()) return false;
  const std::string& key = m_options[m_selIndex].key;
  if (key == current) return false;
  return SUCCEEDED(m_dataMgr->SetOptionString(m_feature, key));
}

bool CDspInfo_PageLayout::SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) {
  const UINT index = VisibleToIndex(visibleIndex);
  if (index >= m_options.size()) return false;
  // Set before the branch below, because WriteValue takes its option from m_selIndex.
  m_selIndex = index;
  ICstHandler* model = GetModel();
  if (model == nullptr || LayoutOptionOf(m_dataMgr, "BookletLayout") == "On") return WriteValue();
  // Another layout is taken as on the other pages that offer it, through
  // the constraints: a poster leaves the pages per sheet and the second
  // side it cannot print, whichever page it was chosen on.
  const std::string& key = m_options[index].key;
  if (key == LayoutOptionOf(m_dataMgr, m_feature)) return false;
  return m_dataMgr->ExecuteConstraintAction(m_feature, key, model, creator);
}

bool CRadioButtons_PageLayout::Create(CToolTip* toolTip) {
  if (!m_info) SetInfo(std::make_unique<CDspInfo_PageLayout>(m_dataMgr, nullptr));
  return CRadioButtons::Create(toolTip);
}

// Image order -------------------------------------------------------------------------------------

CDspInfo_ImageOrder::CDspInfo_ImageOrder(IDataMgr* dataMgr, ICstHandler* model, WString twoUpRegular,
                                         WString twoUpConverse)
    : CDspInfo_Select(dataMgr, model),
      m_twoUpRegular(std::move(twoUpRegular)),
      m_twoUpConverse(std::move(twoUpConverse)) {}

// At "2Up" the key "Converse_Horz" gives m_twoUpConverse, at "4Up" the base's text. The reference
// may point into this holder, so it must not outlive it.
const WString& CDspInfo_ImageOrder::GetOptionText(UINT index) const {
  if (LayoutOptionOf(m_dataMgr, "MultipleUp") == "2Up") {
    // A description without the two-up texts keeps the usual ones.
    const std::string& key = GetOptionKey(index);
    if (key == "Regular_Horz" && !m_twoUpRegular.empty()) return m_twoUpRegular;
    if (key == "Converse_Horz" && !m_twoUpConverse.empty()) return m_twoUpConverse;
  }
  return CDspInfo_Select::GetOptionText(index);
}

// Builds the holder itself, because the two-up texts are handed over only in its constructor; a
// text that fails to load goes in empty.
bool CComboBox_ImageOrder::Create(CToolTip* toolTip) {
  if (m_info) return true;
  WString regular;
  WString converse;
  if (!m_dataMgr->LoadDescriptionString(kTwoUpRegularText, regular)) regular.clear();
  if (!m_dataMgr->LoadDescriptionString(kTwoUpConverseText, converse)) converse.clear();
  SetInfo(std::make_unique<CDspInfo_ImageOrder>(m_dataMgr, nullptr, std::move(regular), std::move(converse)));
  AttachToolTip(toolTip);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

// Booklet finishing -------------------------------------------------------------------------------

LRESULT CButton_OpenBookletFinishing::OnCommand(CMsgInfo* msg) {
  const LRESULT result = CButton::OnCommand(msg);
  ICstHandler* model = m_dataMgr->GetConstraintHandler();
  // Read after the base has handled the command, so a state changed by then counts. A button
  // disabled while focused would leave the keyboard without a target; TRUE picks the previous tab
  // stop.
  if (model != nullptr && model->GetFeatureState(GetFeatureName()) == kDimmedState)
    if (HWND previous = GetNextDlgTabItem(m_dialog, m_window, TRUE)) SetFocus(previous);
  return result;
}

}  // namespace Otpf
