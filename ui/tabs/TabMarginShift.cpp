/*
 * Ties the margin shift's value and units to the chosen template through one table of presets.
 * Choosing a shift stores its value at once and posts an update; during updates the value box
 * stores the preset value again and the radio buttons store the preset units. The value, the units
 * and their text share one rule, a constraint handler that dims them for every shift but "Custom".
 * Because "Custom" is missing from the table, its value and units are left as the user set them.
 */
#include "ui/tabs/TabMarginShift.h"

#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace tabshift {

const std::string kShiftFeature = "TabMarginShift";
const std::string kValueFeature = "TabMarginShiftValue";

// What each template implies: the value in tenths of a millimetre (half an
// inch) and the units the value is read in.
struct ShiftPreset {
  const char* option;
  LONG value;
  const char* units;
};
// The empty units of "NoShift" mean that it sets the value to 0 but leaves the chosen units alone.
constexpr ShiftPreset kShiftPresets[] = {
    {"NoShift", 0, ""},
    {"LetterTemplate", 127, "Inches"},
    {"A4Template", 127, "Millimeter"},
};

// The result points into the constant table, so it stays valid and is not to be freed; null stands
// for an option without a preset.
const ShiftPreset* FindPreset(const std::string& option) {
  for (const ShiftPreset& preset : kShiftPresets)
    if (option == preset.option) return &preset;
  return nullptr;
}

// A failed read gives an empty option, which has no preset and is not "Custom": the controls are
// dimmed and nothing is stored.
std::string CurrentShift(IDataMgr* dataMgr) {
  std::string option;
  if (FAILED(dataMgr->GetOptionString(kShiftFeature, option))) option.clear();
  return option;
}

}  // namespace tabshift
}  // namespace

// When the result is false, value is left untouched.
bool TabMarginShiftPreset(const std::string& option, LONG& value) {
  const tabshift::ShiftPreset* preset = tabshift::FindPreset(option);
  if (preset == nullptr) return false;
  value = preset->value;
  return true;
}

std::string TabMarginShiftUnits(const std::string& option) {
  const tabshift::ShiftPreset* preset = tabshift::FindPreset(option);
  return preset != nullptr ? preset->units : "";
}

DWORD CCstHandler_TabMarginShift::GetFeatureState(const std::string& feature) {
  if (tabshift::CurrentShift(m_dataMgr) != "Custom") return CST_DIMOUT;
  return CCstHandler_Override::GetFeatureState(feature);
}

// Units ------------------------------------------------------------------------------------------

CRadioButtons_TabMarginShiftUnits::~CRadioButtons_TabMarginShiftUnits() { SetInfo(nullptr); }

// The info is given a raw pointer to the handler, so the handler is made first, and the destructor
// drops the info before the handler member goes. The other two controls keep the same order.
bool CRadioButtons_TabMarginShiftUnits::Create(CToolTip* toolTip) {
  if (!CRadioButtons_Units::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_TabMarginShift>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  return true;
}

int CRadioButtons_TabMarginShiftUnits::CheckChanges() {
  const int flags = CCtrlBase::CheckChanges();
  const std::string units = TabMarginShiftUnits(tabshift::CurrentShift(m_dataMgr));
  if (!units.empty() && m_info) {
    for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
      // Options are matched by key, not by position; units that are not among them change nothing.
      if (m_info->GetOptionKey(i) != units) continue;
      m_info->SetSelIndex(i);
      m_info->WriteValue();
      break;
    }
  }
  return flags | 1;
}

// Value ------------------------------------------------------------------------------------------

CSpinEditBox_TabMarginShiftValue::~CSpinEditBox_TabMarginShiftValue() { SetInfo(nullptr); }

bool CSpinEditBox_TabMarginShiftValue::Create(CToolTip* toolTip) {
  if (!CSpinEditBox_Decimal::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_TabMarginShift>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  return true;
}

LRESULT CSpinEditBox_TabMarginShiftValue::Update() {
  LONG value = 0;
  // For "Custom" the test fails and the stored value stays: 50 remains 50, where a template would
  // make it 127.
  if (TabMarginShiftPreset(tabshift::CurrentShift(m_dataMgr), value))
    SetOptionInt(*m_dataMgr, tabshift::kValueFeature, value);
  return CSpinEditBox_Decimal::Update();
}

// Unit text --------------------------------------------------------------------------------------

CStaticText_TabMarginShiftUnitsText::~CStaticText_TabMarginShiftUnitsText() { SetInfo(nullptr); }

bool CStaticText_TabMarginShiftUnitsText::Create(CToolTip* toolTip) {
  if (!CStaticText_Units::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_TabMarginShift>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  return true;
}

// The shift --------------------------------------------------------------------------------------

LRESULT CComboBox_TabMarginShift::OnSelChange(CMsgInfo* msg) {
  if (!m_info) return 1;
  const auto position = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, CB_GETCURSEL, 0, 0));
  if (position >= 0) {
    const UINT chosen = m_info->VisibleToIndex(position);
    // Read before the selection below can change it, or a new choice would look like the current
    // one.
    const UINT current = m_info->GetSelIndex();
    CCstMessageCreator creator(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog);
    // Choosing the current shift again counts as a choice even if the selection call returns
    // false; another option must be accepted.
    if (m_info->SelectByCtrlIndex(&creator, position) || chosen == current) {
      RunOptionAction(chosen);
      LONG value = 0;
      if (TabMarginShiftPreset(m_info->GetOptionKey(chosen), value))
        SetOptionInt(*m_dataMgr, tabshift::kValueFeature, value);
    }
  }
  // Posted whether or not the choice was taken, so the controls are brought up to date after this
  // handler has returned.
  if (msg != nullptr)
    msg->PostUpdate();
  else
    PostMessageW(m_dialog, kMsgUpdate, 0, 0);
  return 1;
}

}  // namespace Otpf
