/*
 * Fits standard controls to the graphics settings by overriding single steps of their base classes
 * and leaving the rest to them. Options are read again on each call, so a changed mode shows at
 * the next Update, ApplyState or state query. The general graphics mode acts in two ways: the list
 * gets its state through a handler wrapped around the sheet's own, while the RGB combo box sets
 * its windows directly. The summary converts its shifts to display units first and formats them
 * afterwards, and both steps depend on the same unit test.
 */
#include "ui/tabs/GraphicsControls.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/ToolTip.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace graphicsctl {

// An unreadable option reads as empty and so matches none of the literals the callers look for; an
// unreadable graphics mode, for example, counts as not "General".
std::string Read(IDataMgr* dataMgr, const char* feature) {
  std::string value;
  if (FAILED(dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

// True when the layout binds the title item to the feature.
bool TitleNames(IDataMgr* dataMgr, const char* item, const char* feature) {
  std::string bound;
  try {
    return dataMgr->GetFeature(item, bound) && bound == feature;
  } catch (const std::exception&) {
    return false;
  }
}

// Both toner-save controls call this after their base class has applied its state. The title's
// binding lets one of them through, so the other cannot overwrite the title's state.
void FollowTitle(CCtrlBase& control, IDataMgr* dataMgr, HWND dialog, const char* feature) {
  if (!TitleNames(dataMgr, "TXT_T005_TonerSave", feature)) return;
  if (HWND title = LayoutItemWindow(dataMgr, dialog, "TXT_T005_TonerSave", "Resource"))
    control.ApplyStateTo(title);
}

}  // namespace graphicsctl
}  // namespace

// The print-position summary -------------------------------------------------------------------

bool CEditBox_ImageShiftSummary::IsInches() {
  // This is the default of "Units", not its current option; a failed or empty lookup means
  // millimetres.
  std::vector<std::string> values;
  return SUCCEEDED(m_dataMgr->GetFeatureAttributeValues("Units", "DefaultOption", values)) && !values.empty() &&
         values.front() == "Inches";
}

int CEditBox_ImageShiftSummary::ToDisplayUnits(int value) {
  if (!IsInches()) return value;
  // 254 tenths of a millimetre make an inch, so the division yields thousandths of an inch, and
  // adding 5 before dividing by 10 rounds to hundredths: 125 gives 492, then 497, then 49 (0.49
  // inch). Working on the magnitude rounds negative values the same way, so -30 becomes -12.
  const long long magnitude = (std::llabs(static_cast<long long>(value)) * 1000 / 254 + 5) / 10;
  return static_cast<int>(value < 0 ? -magnitude : magnitude);
}

void CEditBox_ImageShiftSummary::FormatValue(int value, WString& text) {
  const int places = m_places + (IsInches() ? 1 : 0);
  int scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  const long long magnitude = std::llabs(static_cast<long long>(value));
  std::string fraction = std::to_string(magnitude % scale);
  // Leading zeros keep the fraction's place value: 2 hundredths must read "0.02", not "0.2". The
  // std::min keeps the unsigned subtraction from wrapping when there are no decimal places but the
  // fraction is still "0".
  fraction.insert(0, static_cast<size_t>(places) - std::min(fraction.size(), static_cast<size_t>(places)), '0');
  const std::string number = std::to_string(magnitude / scale) + (places > 0 ? "." + fraction : "");
  // The sign is added as text because the whole part may be zero: -5 tenths gives 0 and 5, and
  // must still read "-0.5".
  text = Utf8ToWide((value < 0 ? "-" : "") + number);
}

WString CEditBox_ImageShiftSummary::BuildText() {
  WString text;
  std::string position;
  if (SUCCEEDED(m_dataMgr->GetOptionString("SpecifyPrintPosition", position))) {
    WString title;
    WString option;
    if (!GetFeatureDisplayNameString(*m_dataMgr, "PrintPositionTitle", title)) title.clear();
    if (!GetOptionDisplayNameString(*m_dataMgr, "SpecifyPrintPosition", position, option)) option.clear();
    text += RemoveMnemonics(title) + W(": ") + option + W("\r\n");
  }
  if (graphicsctl::Read(m_dataMgr, "PrintPosition") == "Adjust") {
    const WString unit = IsInches() ? W("\"") : W("mm");
    WString name;
    if (!GetFeatureDisplayNameString(*m_dataMgr, "AdjustPrintPosition", name)) name.clear();
    LONG x = 0;
    LONG y = 0;
    // An unreadable shift is shown as zero rather than dropping the line.
    if (FAILED(GetOptionInt(*m_dataMgr, "LeftRightShift", x))) x = 0;
    if (FAILED(GetOptionInt(*m_dataMgr, "UpDownShift", y))) y = 0;
    WString xText;
    WString yText;
    FormatValue(ToDisplayUnits(x), xText);
    FormatValue(ToDisplayUnits(y), yText);
    text += name + W(": X:") + xText + unit + W(", Y:") + yText + unit;
  }
  return text;
}

LRESULT CEditBox_ImageShiftSummary::Update() {
  CheckChanges();
  UpdateValueDisplay();
  const WString text = BuildText();
  // Set after UpdateValueDisplay, so that the summary is the text that stays in the box.
  if (m_window != nullptr) SetWindowTextW(m_window, text.c_str());
  ApplyState();
  return 1;
}

// The application zoom -----------------------------------------------------------------------------

bool CEditBox_AppZoomValue::Validate() {
  // Another page holds the sheet up for its own boxes only.
  if (graphicsctl::Read(m_dataMgr, "CurrentDisplay").find("TAB_T005_Graphics") == std::string::npos) return true;
  // An empty or unreadable "CurrentDisplay" has already returned true above, so this check needs
  // the graphics page to be positively named.
  return CEditBox_Value::Validate();
}

// Toner saving -------------------------------------------------------------------------------------

void CCheckBox_TonerSave::ApplyState() {
  CCheckBox::ApplyState();
  graphicsctl::FollowTitle(*this, m_dataMgr, m_dialog, "TonerSaveTitle");
}

void CComboBox_TonerSave::ApplyState() {
  CComboBox::ApplyState();
  graphicsctl::FollowTitle(*this, m_dataMgr, m_dialog, "TonerSaveTitleComboBox");
}

// The graphics mode ---------------------------------------------------------------------------------

CCstHandler_GraphicsMode::~CCstHandler_GraphicsMode() = default;

DWORD CCstHandler_GraphicsMode::GetFeatureState(const std::string& feature) {
  const DWORD state = CCstHandler_Override::GetFeatureState(feature);
  // The feature asked about plays no part: in "General" every query to this handler answers
  // hidden.
  return graphicsctl::Read(m_dataMgr, "GraphicsMode") == "General" ? static_cast<DWORD>(CST_HIDE) : state;
}

// The value holder was made with a raw pointer to m_handler, and members of this class are
// destroyed before those of its base. Letting go of the holder here keeps it from outliving the
// handler.
CListBox_GraphicsMode::~CListBox_GraphicsMode() { SetInfo(nullptr); }

bool CListBox_GraphicsMode::Create(CToolTip* toolTip) {
  // A repeated call keeps the existing holder and returns true, even if the first call returned
  // false for an unavailable feature.
  if (m_info) return true;
  m_handler = std::make_unique<CCstHandler_GraphicsMode>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

void CComboBox_RGBColorCorrection::ApplyState() {
  if (graphicsctl::Read(m_dataMgr, "GraphicsMode") != "General") {
    SetState(GetState(), nullptr);
    return;
  }
  // SetState is bypassed here, so the holder's state cannot hide the windows; the branch above
  // applies that state again once the mode changes.
  for (HWND window : {m_titleWnd, m_window}) {
    if (window == nullptr) continue;
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, FALSE);
  }
}

// The colour defaults ------------------------------------------------------------------------------

INT64 RunColorDefaults(CButton& button, IDataMgr* dataMgr) {
  static constexpr const char* kProfiles[] = {"MonitorICCSetting", "InputImageICCSetting"};
  for (const char* profile : kProfiles) dataMgr->SetOptionString(profile, "");
  // The qualified name avoids virtual dispatch. A plain RunDefault() would reach the overrides
  // below, which call this function again without end.
  const INT64 result = button.CButton::RunDefault();
  // The page's defaults may name a profile; the defaults of the colour
  // pages use none.
  for (const char* profile : kProfiles) dataMgr->SetOptionString(profile, "");
  return result;
}

INT64 CButton_DefaultColor::RunDefault() { return RunColorDefaults(*this, m_dataMgr); }
INT64 CButton_DefaultProFile::RunDefault() { return RunColorDefaults(*this, m_dataMgr); }

// Density and image settings -----------------------------------------------------------------------

WString CSpinEditBox_Density::MessageName(const WString& valueText) {
  WString name = RemoveMnemonics(valueText);
  name = name.substr(0, name.find(u'\n'));
  const size_t first = name.find_first_not_of(u' ');
  // A text of blanks only has no first character to start from, and substr would throw on npos.
  // The other cuts may pass npos as a length, which keeps the whole text.
  name = first == WString::npos ? WString() : name.substr(first);
  return name.substr(0, name.find(W("%s")));
}

void CSpinEditBox_Density::ShowValueError() {
  WString name = MessageName(GetValueText());
  int maximum = 0;
  int minimum = 0;
  // GetRange takes the maximum first, whereas the message below takes the lower bound first.
  GetRange(maximum, minimum);
  WString high;
  WString low;
  CEditBox_Value::FormatValue(maximum, high);
  CEditBox_Value::FormatValue(minimum, low);
  CCstMessage_01 message(m_dataMgr, StringModules(), m_dialog);
  message.ShowWithArgs(name, low, high);
}

}  // namespace Otpf
