/*
 * Shows, checks and previews the width and length of a custom form. Limits are held in tenths of a
 * millimetre and come from the custom page size or from the attributes of the two size features;
 * the range text and the boxes choose between them by the same test and convert to the shown units
 * only for display. The range text follows the units, and the preview scales the current size
 * against the maximum. A box checks its text on losing focus and puts a readable value back, with
 * one flag shared by all boxes to stop a message from starting a second check.
 */
#include "ui/settings/CustomFormSize.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/Message.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr UINT kRangePatternId = 20505;
constexpr UINT kNumberPatternId = 50128;
constexpr UINT kMillimetreLabelId = 13093;
constexpr UINT kInchLabelId = 20506;
constexpr UINT kPointLabelId = 35235;
constexpr int kMostSizeChars = 256;

// A whole decimal number; false for anything else or a value beyond 32 bits.
bool ReadWholeNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it, so an old error would refuse a
  // good number. The end test refuses trailing text such as "12mm".
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0' && value >= std::numeric_limits<int>::min() &&
         value <= std::numeric_limits<int>::max();
}

// Only the first value of the attribute counts. The result is written only on success, so a
// caller's default survives a failed read.
bool ReadFirstNumber(IDataMgr& dataMgr, const std::string& feature, const char* attribute, int& value) {
  std::vector<std::string> values;
  long long number = 0;
  if (FAILED(dataMgr.GetFeatureAttributeValues(feature, attribute, values)) || values.empty() ||
      !ReadWholeNumber(values.front(), number))
    return false;
  value = static_cast<int>(number);
  return true;
}

// Rounds up: 98050 by 100 gives 981, while 98000 gives 980. A negative remainder adds nothing,
// because division already cuts towards zero.
int DivideUp(long long value, int divisor) { return static_cast<int>(value / divisor + (value % divisor > 0 ? 1 : 0)); }

}  // namespace

// Limits
// ---------------------------------------------------------------------------------------------------

bool UsesCustomPageSizeLimits(IDataMgr& dataMgr) {
  if (ReadFormOption(&dataMgr, "PDLKind") != "PS") return false;
  std::string version;
  // A missing version, or one that does not start with a number, counts as an old one and selects
  // the custom page size.
  if (FAILED(dataMgr.GetGlobalAttributeString("*DXDSpecVersion:", version))) return true;
  char* end = nullptr;
  const double number = std::strtod(version.c_str(), &end);
  if (end == version.c_str()) return true;
  // True for versions below 1.2, with a tolerance for how decimals are stored: 1.1 leaves 0.1 and
  // passes, 1.2 leaves about 0 and does not.
  return 1.2 - number >= 0.0005;
}

HRESULT LoadLimitsFromCustomPageSize(IDataMgr& dataMgr, CustomFormLimits& limits) {
  std::vector<std::string> values;
  if (FAILED(dataMgr.GetOptionAttributeValues("PageSize", "CustomPageSize", "ParamCustomPageSize", values)) ||
      values.size() < 4)
    return E_FAIL;
  long long numbers[4]{};
  // All four numbers are read before any limit is written, so a bad one leaves the caller's limits
  // untouched.
  for (int i = 0; i < 4; ++i)
    if (!ReadWholeNumber(values[static_cast<size_t>(i)], numbers[i])) return E_FAIL;
  // The values are a hundred times finer than the limits. Minimums round up and maximums down so
  // that a limit never lies outside the given range: 98050 becomes 981 as a minimum, 297080
  // becomes 2970 as a maximum.
  limits.minWidth = DivideUp(numbers[0], 100);
  limits.maxWidth = static_cast<int>(numbers[1] / 100);
  limits.minLength = DivideUp(numbers[2], 100);
  limits.maxLength = static_cast<int>(numbers[3] / 100);
  return S_OK;
}

HRESULT LoadLimitsFromDescription(IDataMgr& dataMgr, CustomFormLimits& limits) {
  // Read into a local copy, so that a failure halfway does not leave the caller with a mix of old
  // and new limits.
  CustomFormLimits read;
  if (!ReadFirstNumber(dataMgr, "CustomFormWidth", "*MinValue:", read.minWidth) ||
      !ReadFirstNumber(dataMgr, "CustomFormWidth", "*MaxValue:", read.maxWidth) ||
      !ReadFirstNumber(dataMgr, "CustomFormLength", "*MinValue:", read.minLength) ||
      !ReadFirstNumber(dataMgr, "CustomFormLength", "*MaxValue:", read.maxLength))
    return E_FAIL;
  limits = read;
  return S_OK;
}

HRESULT LoadCustomFormLimits(IDataMgr& dataMgr, CustomFormLimits& limits) {
  return UsesCustomPageSizeLimits(dataMgr) ? LoadLimitsFromCustomPageSize(dataMgr, limits)
                                           : LoadLimitsFromDescription(dataMgr, limits);
}

// Texts
// ----------------------------------------------------------------------------------------------------

WString LoadCustomFormString(IDataMgr& dataMgr, UINT id) {
  WString text;
  // A failed load always gives an empty text, which FormatScaledNumber takes as the sign to use
  // its own pattern.
  if (!dataMgr.LoadStringFromList(FormStringModules(dataMgr), id, text)) text.clear();
  return text;
}

int TenthMmToHundredthInch(int value) {
  // An inch is 254 tenths of a millimetre. The value is worked out to one digit more and then
  // rounded by adding 5: 2100 gives 8267, then 8272 / 10 = 827, which is 8.27 inches. The sign is
  // put back afterwards, so negative values round the same way as positive ones.
  const long long magnitude = (std::llabs(static_cast<long long>(value)) * 1000 / 254 + 5) / 10;
  return static_cast<int>(value < 0 ? -magnitude : magnitude);
}

WString FormatScaledNumber(int value, int divisor, const WString& pattern, const WString& decimalSign) {
  // A divisor of 0 means a plain whole number without pattern or sign, as used for points.
  if (divisor == 0) return Utf8ToWide(std::to_string(value));
  WString format = pattern;
  // The sign is replaced in the pattern before the numbers go in, and only at its first dot.
  if (const size_t dot = format.find(u'.'); dot != WString::npos) format.replace(dot, 1, decimalSign);
  const int whole = value / divisor;
  const int fraction = std::abs(value % divisor);
  std::string fractionText = std::to_string(fraction);
  // Hundredths need two digits: 805 splits into 8 and 5, and without the zero it would read 8.5
  // instead of 8.05.
  if (divisor == 100 && fractionText.size() < 2) fractionText.insert(0, 2 - fractionText.size(), '0');
  std::string wholeText = std::to_string(whole);
  // A value above -1 keeps its sign, which the whole part lost.
  if (value < 0 && whole == 0) wholeText.insert(0, "-");
  return FormatMessagePart(MessagePart{format, {Utf8ToWide(wholeText), Utf8ToWide(fractionText)}});
}

WString FormatScaledNumber(IDataMgr& dataMgr, int value, int divisor) {
  WString sign;
  // A missing or empty option falls back to a point, so the two parts of the number never run
  // together.
  if (FAILED(GetOptionWide(dataMgr, "DecimalComma", sign)) || sign.empty()) sign = W(".");
  WString pattern = LoadCustomFormString(dataMgr, kNumberPatternId);
  if (pattern.empty()) pattern = W("%1.%2");
  return FormatScaledNumber(value, divisor, pattern, sign);
}

// The range text
// -------------------------------------------------------------------------------------------

int CStaticText_FormInfo::UnitOf(const std::string& units) {
  if (units == "Inches") return kUnitsInch;
  if (units == "Point") return kUnitsPoint;
  // Any other text, an empty one included, counts as millimetres.
  return kUnitsMillimetre;
}

HRESULT CStaticText_FormInfo::LoadLimits() {
  const HRESULT result = LoadCustomFormLimits(*m_dataMgr, m_limits);
  // Update builds a text only when this is set, so limits that were not read never show up as a
  // range.
  m_limitsRead = SUCCEEDED(result);
  return result;
}

LRESULT CStaticText_FormInfo::Init() {
  if (FAILED(LoadLimits())) return 0;
  std::vector<std::string> defaults;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues("Units", "DefaultOption", defaults)) || defaults.empty()) return 0;
  // The first text follows the default unit, as inches or millimetres only. If another unit is
  // chosen, the next Update sees the difference and builds the text again.
  m_unit = defaults.front() == "Inches" ? kUnitsInch : kUnitsMillimetre;
  m_text = BuildInfoText(m_unit);
  SetDlgItemTextW(m_dialog, m_ctrlId, m_text.c_str());
  return 1;
}

LRESULT CStaticText_FormInfo::Update() {
  const int unit = UnitOf(ReadFormOption(m_dataMgr, "Units"));
  // The empty text is tested as well, because Init can stop after reading the limits, and then the
  // unit alone might show no change.
  if (m_limitsRead && (unit != m_unit || m_text.empty())) {
    m_text = BuildInfoText(unit);
    m_unit = unit;
  }
  SetDlgItemTextW(m_dialog, m_ctrlId, m_text.c_str());
  ApplyState();
  return 0;
}

WString CStaticText_FormInfo::FormatLimit(int unit, int value) {
  switch (unit) {
    case kUnitsInch:
      // The divisor sets the decimals: 2100 is shown as 8.27 in inches (827 by 100) and as 210.0
      // in millimetres (2100 by 10), given a point as the sign. Points are shown whole.
      return FormatScaledNumber(*m_dataMgr, TenthMmToHundredthInch(value), 100);
    case kUnitsPoint:
      return FormatScaledNumber(*m_dataMgr, TenthMmToPoints(value), 0);
    default:
      return FormatScaledNumber(*m_dataMgr, value, 10);
  }
}

WString CStaticText_FormInfo::BuildInfoText(int unit) {
  const UINT labelId = unit == kUnitsInch ? kInchLabelId : unit == kUnitsPoint ? kPointLabelId : kMillimetreLabelId;
  const WString label = LoadCustomFormString(*m_dataMgr, labelId);
  const WString pattern = LoadCustomFormString(*m_dataMgr, kRangePatternId);
  // The pattern's inserts are bound by position: 1 to 3 are least width, greatest width and unit,
  // 4 to 6 the same for the length. A change of order here needs a change of the pattern text.
  return FormatMessagePart(
      MessagePart{pattern,
                  {FormatLimit(unit, m_limits.minWidth), FormatLimit(unit, m_limits.maxWidth), label,
                   FormatLimit(unit, m_limits.minLength), FormatLimit(unit, m_limits.maxLength), label}});
}

// The preview
// ----------------------------------------------------------------------------------------------

RECT CustomFormPreviewRect(double width, double length, double maxWidth, double maxLength, const RECT& client) {
  // Works on a copy of the maximum that grows until the form is smaller on both sides. For a
  // maximum of 2970 x 4318 and a form of 2970 x 2100, one step gives 3267 x 4749.8; on a client of
  // 100 x 100 the form is then drawn 62 wide and 44 high.
  double a = maxWidth;
  double b = maxLength;
  // Bounded: a non-positive maximum would never grow past the form.
  for (int i = 0; (width >= a || length >= b) && a > 0 && b > 0 && i < 1000; ++i) {
    a *= 1.1;
    b *= 1.1;
  }
  // One scale serves both directions, so the drawn form keeps its proportions.
  const double scale = std::max(a, b);
  const double side = std::max(client.right, client.bottom);
  RECT rect{0, 0, 0, 0};
  // Without a usable maximum the rectangle stays empty, and there is no division by zero.
  if (scale <= 0) return rect;
  rect.right = static_cast<LONG>(width / scale * side);
  rect.bottom = static_cast<LONG>(length / scale * side);
  return rect;
}

LRESULT CBitmapCtrl_CustomFormPreview::Init() {
  if (m_window != nullptr) {
    HDC dc = GetDC(m_window);
    // The brush belongs to whoever answers the message, so it is kept for painting but not deleted
    // here.
    m_background = reinterpret_cast<HBRUSH>(
        SendMessageW(m_dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_window)));
    ReleaseDC(m_window, dc);
    RECT client{};
    GetClientRect(m_window, &client);
    SetWindowPos(m_window, nullptr, 0, 0, client.right, client.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  int maximum = 0;
  // If the attribute cannot be read, the maximum set before stays in force.
  if (ReadFirstNumber(*m_dataMgr, "CustomFormWidth", "*MaxValue:", maximum)) m_maxWidth = maximum;
  if (ReadFirstNumber(*m_dataMgr, "CustomFormLength", "*MaxValue:", maximum)) m_maxLength = maximum;
  return CBitmapCtrl::Init();
}

LRESULT CBitmapCtrl_CustomFormPreview::Update() {
  SubclassWindow();
  if (m_window != nullptr) {
    const RECT rect = GetRectInParent();
    // The redraw goes through the dialog with its children, so the background under the control is
    // erased before the new size is drawn.
    RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  return 0;
}

LRESULT CBitmapCtrl_CustomFormPreview::OnPaint(CMsgInfo*) {
  if (m_window == nullptr) return 0;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_window, &paint);
  if (dc != nullptr) DrawForm(dc);
  // EndPaint has to follow BeginPaint even when nothing was drawn.
  EndPaint(m_window, &paint);
  return 0;
}

void CBitmapCtrl_CustomFormPreview::DrawForm(HDC dc) {
  RECT client{};
  if (m_window != nullptr) GetClientRect(m_window, &client);
  // The background is filled before the size is read, so an unreadable size leaves an empty
  // preview and not the old outline.
  if (m_background != nullptr) FillRect(dc, &client, m_background);
  LONG width = 0;
  LONG length = 0;
  if (FAILED(GetOptionInt(*m_dataMgr, "CustomFormWidth", width)) ||
      FAILED(GetOptionInt(*m_dataMgr, "CustomFormLength", length)))
    return;
  const RECT form = CustomFormPreviewRect(width, length, m_maxWidth, m_maxLength, client);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = pen != nullptr ? SelectObject(dc, pen) : nullptr;
  Rectangle(dc, form.left, form.top, form.right, form.bottom);
  // The pen has to be out of the device context before it is deleted, so the old one is selected
  // again first.
  if (old != nullptr) SelectObject(dc, old);
  if (pen != nullptr) DeleteObject(pen);
}

// The size boxes
// -------------------------------------------------------------------------------------------

CSpinEditBox_Decimal_CustomForm::CSpinEditBox_Decimal_CustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                                                 HWND parent, std::string name, int places, int scale,
                                                                 bool convertUnits)
    : CSpinEditBox_Decimal(info, dataMgr, parent, std::move(name), places, scale, convertUnits),
      CFormsKeeper(dataMgr) {}

CSpinEditBox_Decimal_CustomForm::~CSpinEditBox_Decimal_CustomForm() = default;

bool& CSpinEditBox_Decimal_CustomForm::MessageShowing() {
  // One flag for all the boxes: a message takes the focus away, and the OnKillFocus this causes,
  // in whichever box, must not open another message.
  static bool showing = false;
  return showing;
}

bool CSpinEditBox_Decimal_CustomForm::Create(CToolTip* toolTip) {
  // Already connected to its feature, so a second call changes nothing.
  if (m_info) return true;
  if (!InstallFormCheck(*this, m_handler, toolTip)) {
    SetState(kCtrlStateHidden, nullptr);
    // The spin buttons are a control of their own and have to be hidden along with the box.
    if (HWND spin = GetDlgItem(m_dialog, GetSpinCtrlId()); spin != nullptr && GetSpinCtrlId() != 0)
      SetState(kCtrlStateHidden, spin);
    return false;
  }
  return SUCCEEDED(LoadCustomPageSizeLimits());
}

HRESULT CSpinEditBox_Decimal_CustomForm::LoadCustomPageSizeLimits() {
  m_pageSizeLimits = UsesCustomPageSizeLimits(*m_dataMgr);
  // The box then keeps to the base class limits, which GetMinValue, GetMaxValue and GetRange ask
  // for by the same flag.
  if (!m_pageSizeLimits) return S_OK;
  CustomFormLimits limits;
  if (FAILED(LoadLimitsFromCustomPageSize(*m_dataMgr, limits))) return E_FAIL;
  // The class serves both boxes; any feature other than the width takes the length limits.
  const bool width = GetFeatureName() == "CustomFormWidth";
  m_minimum = width ? limits.minWidth : limits.minLength;
  m_maximum = width ? limits.maxWidth : limits.maxLength;
  return S_OK;
}

int CSpinEditBox_Decimal_CustomForm::GetMinValue() {
  return m_pageSizeLimits ? m_minimum : CSpinEditBox_Decimal::GetMinValue();
}

int CSpinEditBox_Decimal_CustomForm::GetMaxValue() {
  return m_pageSizeLimits ? m_maximum : CSpinEditBox_Decimal::GetMaxValue();
}

int CSpinEditBox_Decimal_CustomForm::ToShownLimit(int tenthMm) {
  switch (ShownUnits()) {
    case kUnitsInch:
      return TenthMmToHundredthInch(tenthMm);
    case kUnitsPoint:
      return TenthMmToPoints(tenthMm);
    default:
      return tenthMm;
  }
}

void CSpinEditBox_Decimal_CustomForm::GetRange(int& maximum, int& minimum) {
  if (!m_pageSizeLimits) {
    CSpinEditBox_Decimal::GetRange(maximum, minimum);
    return;
  }
  // The limits are stored in tenths of a millimetre but compared with the value on display, so
  // they are converted to the shown units here. Note that the maximum is the first argument.
  maximum = ToShownLimit(m_maximum);
  minimum = ToShownLimit(m_minimum);
}

int CSpinEditBox_Decimal_CustomForm::ClampRounded(int value, int, int, int textScale, int places) {
  // The limits passed in are dropped for the full int range, so a value beyond the box's limits is
  // not quietly pulled back here and OnKillFocus can still report it.
  return CSpinEditBox_Decimal::ClampRounded(value, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                            textScale, places);
}

WString CSpinEditBox_Decimal_CustomForm::GetEditText() {
  if (m_window == nullptr) return {};
  WCHAR buffer[kMostSizeChars + 1] = {};
  const int length = GetWindowTextW(m_window, buffer, kMostSizeChars + 1);
  // The length is bounded before the cast, so a negative result could not turn into a huge size.
  return WString(buffer, static_cast<size_t>(std::clamp(length, 0, kMostSizeChars)));
}

bool CSpinEditBox_Decimal_CustomForm::IsTextChanged() { return GetEditText() != m_lastText; }

bool CSpinEditBox_Decimal_CustomForm::HasFocus() const { return m_window != nullptr && GetFocus() == m_window; }

bool CSpinEditBox_Decimal_CustomForm::ParseText(const WString& text) {
  const bool negative = GetMinValue() < 0;
  for (WCHAR c : text) {
    const bool digit = c >= u'0' && c <= u'9';
    // Only digits and separator characters pass, and a minus only where the minimum is below zero.
    if (!digit && m_separator.find(c) == WString::npos && !(negative && c == u'-')) return false;
  }
  int value = 0;
  // The whole text is read, and a number past 32 bits is refused: what is
  // not a number never reaches the model.
  if (!ParseDecimalText(text, value, GetTextScale(), GetDecimalPlaces(), m_separator, false)) return false;
  // Set only after a successful parse, so refused text leaves the last good value in place.
  m_currentValue = value;
  return true;
}

LRESULT CSpinEditBox_Decimal_CustomForm::Update() {
  // While the user is typing, the text is left alone, as a refresh would overwrite half a number.
  // Once the text is noted, a later Update without more typing goes on to the base class.
  if (HasFocus() && IsTextChanged()) {
    m_lastText = GetEditText();
    return 0;
  }
  m_lastText = GetEditText();
  const LRESULT result = CSpinEditBox_Decimal::Update();
  // Read again because the base class may have rewritten the text, which must not count as typing
  // afterwards.
  m_lastText = GetEditText();
  return result;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND) return 0;
  switch (HIWORD(msg->GetWParam())) {
    case EN_KILLFOCUS:
      return OnKillFocus(msg);
    case EN_CHANGE:
      return OnEditChange(msg);
    default:
      return CEditBox::OnCommand(msg);
  }
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnEditChange(CMsgInfo* msg) {
  // Only typing enables saving: the text must differ from the last known one and the box must have
  // the focus. Once the option is no longer "Disable", further keys cause no more updates.
  if (IsTextChanged() && HasFocus() && ReadFormOption(m_dataMgr, "SaveCustomForm") == "Disable") {
    m_dataMgr->SetOptionString("SaveCustomForm", "Enable");
    if (msg != nullptr) msg->PostUpdate();
  }
  return 1;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnDeltaPos(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetLParam() == 0 || !m_info) return 0;
  m_currentValue = ComputeDeltaValue(msg);
  // m_currentValue is in the shown units, so it is converted back before it reaches the model.
  m_info->SetNumberRaw(ToModel(m_currentValue));
  SetTextCaretEnd(TextOfDisplay(m_currentValue));
  return 1;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnKillFocus(CMsgInfo* msg) {
  if (MessageShowing() || !m_info) return 1;
  WString text = GetEditText();
  // The check gets a copy, so that text still holds what was typed when the message shows it.
  WString checked = text;
  if (!IsValueInvalid(checked)) return CSpinEditBox_Decimal::OnKillFocus(msg);
  // The model still holds the last accepted number, which now replaces the refused text in the
  // box.
  const int model = m_info->GetNumber();
  const WString shown = TextOfDisplay(ToDisplay(model));
  SetTextCaretEnd(shown);
  const auto showRangeMessage = [this] {
    // Cleared again right after the message; left set, it would make every later loss of focus
    // return without a check.
    MessageShowing() = true;
    ShowValueError();
    MessageShowing() = false;
  };
  if (shown.empty() || !ParseText(shown)) {
    // Clears the undo buffer, so that undo cannot bring the refused text back.
    if (m_window != nullptr) SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
    showRangeMessage();
    FocusBox();
    return 1;
  }
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  const int display = ToDisplay(model);
  // If the model's number lies in the range, only the typed text was wrong, and putting the number
  // back is enough. Otherwise the nearer limit takes its place: in a range of 980 to 2970, a
  // display value of 3200 becomes 2970, and saving is enabled because the size has changed.
  if (display >= minimum && display <= maximum) {
    showRangeMessage();
    FocusBox();
  } else {
    WString limit;
    FormatValue(display < minimum ? minimum : maximum, limit);
    MessageShowing() = true;
    CCstMessage_86 message(m_dataMgr, StringModules(), m_dialog);
    message.ShowWithArgs(GetFeatureName(), text, limit);
    MessageShowing() = false;
    SetTextCaretEnd(limit);
    FocusBox();
    m_dataMgr->SetOptionString("SaveCustomForm", "Enable");
  }
  // By now the box holds the model's number or a limit, and the base class finishes with that text
  // rather than the refused one.
  return CSpinEditBox_Decimal::OnKillFocus(msg);
}

bool CSpinEditBox_Decimal_CustomForm::Validate() {
  if (!m_info) return true;
  WString text = GetEditText();
  if (IsValueInvalid(text)) {
    // Invalid text stops the check unless oversized paper is allowed; then m_currentValue is
    // written all the same.
    if (ReadFormOption(m_dataMgr, "DisplayOversizedPaper") != "On") return false;
  }
  m_info->SetNumberRaw(ToModel(m_currentValue));
  m_info->WriteValue();
  return true;
}

// Goes straight to the base class check, so the exception for oversized paper does not apply on
// this path.
bool CSpinEditBox_Decimal_CustomForm::ValidateOnApply() { return CSpinEditBox_Decimal::Validate(); }

}  // namespace Otpf
