/*
 * Checks, rounds and stores a typed font size. Sizes are handled as whole numbers of tenths of a
 * point, so 10,5 is 105 and no floating point is involved. UpdateValueDisplay loads the limits and
 * the separator that CheckText relies on. Leaving the field stores a good size through StoredText
 * or brings the last one back with a message, while Validate makes the same check without storing.
 * Both set m_validating while they move the focus, because that raises further kill focus
 * messages.
 */
#include "ui/tabs/FontSize.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace fontsize {

// Just these ten characters count as digits; digits of other scripts are refused.
const WString kDigits = u"0123456789";

// Takes the first of the attribute's values. A missing attribute, a text that is no number and one
// too large for an int all give false, and value then keeps what it had, because std::stoi throws
// before the assignment.
bool FirstIntAttribute(IDataMgr* dataMgr, const std::string& feature, const char* attribute, INT32& value) {
  std::vector<std::string> values;
  try {
    if (FAILED(dataMgr->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return false;
    value = std::stoi(values.front());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Copying char by char is enough, since std::to_string yields only ASCII digits and a minus sign
// for an integer.
WString DecimalString(INT32 value) {
  const std::string text = std::to_string(value);
  return WString(text.begin(), text.end());
}

}  // namespace fontsize
}  // namespace

CEditComboBox_FontSize::~CEditComboBox_FontSize() = default;

// A second call returns at once and keeps the info already set. When the feature isn't available
// the control is hidden and gets no tooltip.
bool CEditComboBox_FontSize::Create(CToolTip* toolTip) {
  if (HasInfo()) return true;
  SetInfo(std::make_unique<CDspInfo_Text>(m_dataMgr, nullptr));
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  AttachToolTip(toolTip);
  return true;
}

// Read on first use and then kept. A failed or empty setting falls back to a point, so callers
// never get an empty separator.
const WString& CEditComboBox_FontSize::Separator() {
  if (m_separator.empty() && FAILED(GetOptionWide(*m_dataMgr, "DecimalComma", m_separator))) m_separator.clear();
  if (m_separator.empty()) m_separator = u".";
  return m_separator;
}

// With a comma as separator "10.5" becomes "10,5". The text is rebuilt rather than changed in
// place because the separator is a string and may be longer than one character.
void CEditComboBox_FontSize::GetOptionText(WString& text, const WString& valueText) {
  CCtrlBase::GetOptionText(text, valueText);
  const WString& separator = Separator();
  if (separator == u".") return;
  WString replaced;
  for (WCHAR c : text) {
    if (c == u'.')
      replaced += separator;
    else
      replaced += c;
  }
  text = std::move(replaced);
}

void CEditComboBox_FontSize::UpdateValueDisplay() {
  SetText();
  if (m_info && m_window != nullptr) SendMessageW(m_window, CB_LIMITTEXT, static_cast<WPARAM>(m_info->GetMaxLength()), 0);
  const std::string feature = GetFeatureName();
  // If a read fails the limit keeps its earlier value, which is 0 until the first success.
  fontsize::FirstIntAttribute(m_dataMgr, feature, "*MinValue:", m_minSize);
  fontsize::FirstIntAttribute(m_dataMgr, feature, "*MaxValue:", m_maxSize);
  WString separator;
  // Replaces the cached separator so that a changed setting takes effect; if it is empty,
  // Separator falls back at its next use.
  if (SUCCEEDED(GetOptionWide(*m_dataMgr, "DecimalComma", separator))) m_separator = separator;
}

// With limits of 4 and 72 the accepted range is 40 to 720 tenths: "3,9" parses to 39 and is
// refused, "72" gives 720 and passes.
bool CEditComboBox_FontSize::CheckText(const WString& text, int& tenths) {
  if (!m_info) return false;
  const WString& separator = Separator();
  // This also refuses signs, spaces and, with a comma as separator, the point. An empty text gets
  // through the loop and is left to the checks below.
  for (WCHAR c : text)
    if (fontsize::kDigits.find(c) == WString::npos && separator.find(c) == WString::npos) return false;
  const auto length = static_cast<int>(text.size());
  if (length < m_info->GetMinLength() || length > m_info->GetMaxLength()) return false;
  if (!ParseDecimalText(text, tenths, 10, 1, separator, false)) return false;
  return tenths >= m_minSize * 10 && tenths <= m_maxSize * 10;
}

// 107 is stored as "10,5" with a comma separator. The lower limit is a whole number of points, so
// rounding down can't take an accepted size below it.
WString CEditComboBox_FontSize::StoredText(int tenths) {
  return FormatDecimalText(RoundDownToHalf(tenths), 10, 1, Separator(), false);
}

// The last digit decides: 103 loses 3 and becomes 100, 107 loses 2 and becomes 105, and digits 0
// and 5 stay as they are.
int CEditComboBox_FontSize::RoundDownToHalf(int tenths) {
  const int digit = std::abs(tenths) % 10;
  if (digit >= 1 && digit <= 4) return tenths - digit;
  if (digit >= 6) return tenths - (digit - 5);
  return tenths;
}

void CEditComboBox_FontSize::ShowRangeMessage() {
  WString label;
  GetOptionText(label, GetValueText());
  label = RemoveMnemonics(label);
  const std::string feature = GetFeatureName();
  CCstMessage_01(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog)
      .ShowWithArgs(label, fontsize::DecimalString(m_minSize), fontsize::DecimalString(m_maxSize));
}

// The rounded text goes to both the info and the field, so 10,7 turns into 10,5 on screen as well.
// An unusable text is never written; if the message calls for no validation, or one is already
// running, it is left in the field.
LRESULT CEditComboBox_FontSize::OnKillFocus(CMsgInfo* msg) {
  if (!m_info) return 1;
  int tenths = 0;
  if (CheckText(GetEditText(), tenths)) {
    const WString text = StoredText(tenths);
    m_info->SetText(text);
    SetEditText(text);
    // Without a message there is nothing to post the update through, but the value is still
    // written.
    if (m_info->WriteValue() && msg != nullptr) msg->PostUpdate();
  } else if (ShouldValidate(msg) && !m_validating) {
    // Taking the focus back leaves wherever it went: that kill focus is ours.
    m_validating = true;
    ShowRangeMessage();
    SetEditText(m_info->GetText());
    FocusField();
    m_validating = false;
  }
  return 1;
}

// Prefers the edit field inside the combo box and takes the combo box itself when there is none.
void CEditComboBox_FontSize::FocusField() {
  HWND field = GetEditWnd() != nullptr ? GetEditWnd() : m_window;
  if (field != nullptr) SetFocus(field);
}

// False tells the caller that the text was refused and the focus is back in the field. A control
// without info or not in its normal state passes unchecked, as its text isn't open to correction.
bool CEditComboBox_FontSize::Validate() {
  if (!m_info || m_info->GetState() != kCtrlStateNormal) return true;
  int tenths = 0;
  if (CheckText(GetEditText(), tenths)) return true;
  // SetFocus sends the kill focus message before it returns, so the flag has to be up first or
  // OnKillFocus could show the range message a second time.
  m_validating = true;
  SetEditText(m_info->GetText());
  ShowRangeMessage();
  FocusField();
  m_validating = false;
  return false;
}

}  // namespace Otpf
