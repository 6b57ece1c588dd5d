/*
 * Runs a dialog's edit boxes, passing values between a Win32 edit window and its holder, m_info.
 * EditSubclassProc sees the edit's messages first and hands them to HandleHotKey, while EN_UPDATE
 * and EN_KILLFOCUS come in through OnCommand. When a number or device-text box loses the focus, a
 * good value is written to the holder; a bad one brings a message, the last good value and the
 * focus back, unless ShouldValidate holds the check off. Numbers have three forms, text, display
 * value and model value, joined by FormatValue, ToDisplay and ToModel. Spin boxes add a
 * neighbouring up-down control that steps the same value.
 */
#include "ui/controls/EditBox.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include <commctrl.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/model/ModelQueries.h"
#include "ui/display/CtrCreator.h"
#include "ui/controls/HotKeyEvent.h"
#include "ui/display/Menu.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

// The buttons whose press an edit box waits for: Cancel, and the Defaults
// buttons of tabs and dialogs.
constexpr int kPendingCheckButtons[] = {IDCANCEL, 3110, 3033};
// GetEditText reads at most this many UTF-16 units; a longer window text is cut there.
constexpr size_t kEditTextLimit = 1024;
// The message of a text with a character the device's code page lacks.
constexpr UINT kCodePageCaptionId = 4174;
constexpr UINT kCodePageTextId = 4175;
// Posted to the edit itself: the focus comes back once the change of focus
// that is under way has ended (a focus set inside WM_KILLFOCUS is lost).
constexpr UINT kMsgEditRefocus = WM_APP + 0x50;

// Returns 0 for a box without a spin control. The constructors call this, so a failed or throwing
// lookup also ends as 0 and the box works on without its spin.
int EditSpinId(IDataMgr* dataMgr, const std::string& name) {
  WString modules;
  UINT32 id = 0;
  try {
    if (dataMgr == nullptr || !dataMgr->GetResource(name, "SubResource", modules, id)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  return static_cast<int>(id);
}

// Saturates instead of wrapping: 2,000,000,000 times 10, computed in 64 bits, comes back as
// 2,147,483,647. Callers must widen before they multiply or add, or the overflow happens before it
// gets here.
int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// What the spin boxes share: the spin control beside the box.
HWND SpinWindowOf(HWND dialog, int spinId) { return spinId != 0 ? GetDlgItem(dialog, spinId) : nullptr; }

// The box and its spin count as one control here: OnDeltaPos ignores a step that arrives while the
// focus is on neither of them.
bool SpinHasFocus(HWND box, HWND spin) {
  HWND focus = GetFocus();
  return focus != nullptr && (focus == box || focus == spin);
}

void HideSpin(HWND spin) {
  if (spin == nullptr) return;
  ShowWindow(spin, SW_HIDE);
  EnableWindow(spin, FALSE);
}

}  // namespace

// Text boxes -------------------------------------------------------------------------------------

CEditBox::CEditBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
    : CCtrlBase(info, dataMgr, parent, std::move(name), 3) {}

CEditBox::~CEditBox() { ReleaseEditSubclass(); }

// Reached from the destructors and from WM_NCDESTROY, so it can run more than once for the same
// box.
void CEditBox::ReleaseEditSubclass() { ReleaseCtrlSubclass(m_window, this, &EditSubclassProc, m_previousProc); }

// The flag keeps ShouldValidate from checking on a loss of focus until Init clears it again.
LRESULT CEditBox::Cancel() {
  m_cancelled = true;
  return 1;
}

LRESULT CEditBox::Init() {
  m_cancelled = false;
  return Update();
}

// Runs again on later updates; SubclassEdit does nothing once the procedure is in place.
LRESULT CEditBox::Update() {
  const LRESULT result = CCtrlBase::Update();
  SubclassEdit();
  return result;
}

LRESULT CEditBox::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND) return 0;
  switch (HIWORD(msg->GetWParam())) {
    case EN_KILLFOCUS: return OnKillFocus(msg);
    case EN_UPDATE: return OnEditUpdate(msg);
    default: return 0;
  }
}

// A holder without a positive maximum length sends 0, which an edit control takes as its own
// largest limit and not as "no text".
void CEditBox::UpdateValueDisplay() {
  SetText();
  if (m_window != nullptr && m_info)
    SendMessageW(m_window, EM_LIMITTEXT, static_cast<WPARAM>(std::max(m_info->GetMaxLength(), 0)), 0);
  // Remade each time, so that a change of the device's rules reaches the check.
  m_stringCheck.reset();
  // Without a model manager the checker stays empty, and CheckCharacters of the device-text boxes
  // then accepts every text.
  if (IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr())
    m_stringCheck = std::make_unique<CCheckStringCode>(manager, GetFeatureName());
}

void CEditBox::UpdateStateDisplay() {
  if (m_window != nullptr && m_info) SetWindowTextW(m_window, m_info->GetText().c_str());
  ApplyState();
}

// Keeps the holder in step with the box at each change, which is why OnKillFocus can judge the
// holder's text without reading the window again.
LRESULT CEditBox::OnEditUpdate(CMsgInfo*) {
  if (!m_info) return 1;
  WString text = GetEditText();
  // The box's length limit counts UTF-16 units and may cut a character in
  // two: half a surrogate pair is no text, so the box keeps whole ones. A
  // character typed arrives one half at a time: a high half at the end waits
  // for its low half, unless the box is full and the low half cannot come.
  const auto isHigh = [](WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; };
  const auto isLow = [](WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; };
  const size_t limit = static_cast<size_t>(std::max(m_info->GetMaxLength(), 0));
  WString whole;
  whole.reserve(text.size());
  // With a limit of 4, "abc" and a high half fill the box, so the half is dropped and "abc" stays.
  // With a limit of 5 the same text is kept, as the low half still has room.
  for (size_t i = 0; i < text.size(); ++i) {
    const WCHAR c = text[i];
    if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
      whole += c;
      whole += text[++i];
    } else if (isHigh(c) && i + 1 == text.size() && text.size() < limit) {
      whole += c;
    } else if (!isHigh(c) && !isLow(c)) {
      whole += c;
    }
  }
  // The box is rewritten only when something was dropped; doing it at each change would throw the
  // caret to the end while the person types in the middle.
  if (whole != text) {
    text = std::move(whole);
    SetTextCaretEnd(text);
  }
  if (text != m_info->GetText()) m_info->SetText(text);
  return 1;
}

// Takes back the last edit if the text breaks the length or character rules, otherwise writes it.
// No message is shown here; the derived boxes that need one override this method.
LRESULT CEditBox::OnKillFocus(CMsgInfo* msg) {
  if (!m_info) return 1;
  const WString& text = m_info->GetText();
  if (!IsLengthValid(text)) {
    SendMessageW(m_window, EM_UNDO, 0, 0);
    // Read again after the undo, because the undo raises EN_UPDATE, and OnEditUpdate may have
    // given the holder another text by now.
    const WString& restored = m_info->GetText();
    SendMessageW(m_window, EM_SETSEL, restored.size(), static_cast<LPARAM>(restored.size()));
  } else if (m_info->WriteValue() && msg != nullptr) {
    msg->PostUpdate();
  }
  // Ends the undo history at this point, so that a later EM_UNDO cannot reach back past the text
  // the box was left with.
  SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

// Both limits are inclusive and count UTF-16 units. The character check comes last, so a text of
// the wrong length fails without it.
bool CEditBox::IsLengthValid(const WString& text) {
  if (!m_info) return false;
  const auto length = static_cast<int>(text.size());
  return length >= m_info->GetMinLength() && length <= m_info->GetMaxLength() && CheckCharacters(text);
}

// An option that cannot be read, or that holds another word, counts as millimetres.
int CEditBox::GetUnits() {
  std::string units;
  if (FAILED(m_dataMgr->GetOptionString("Units", units))) return kUnitsMillimetre;
  if (units == "Inches") return kUnitsInch;
  if (units == "Point") return kUnitsPoint;
  return kUnitsMillimetre;
}

WString CEditBox::GetEditText() {
  if (m_window == nullptr) return {};
  // One unit more than the limit, since GetWindowTextW counts the terminating null in the size it
  // is given.
  WString text(kEditTextLimit + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(m_window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void CEditBox::SetTextCaretEnd(const WString& text) {
  if (m_window == nullptr) return;
  SetWindowTextW(m_window, text.c_str());
  SendMessageW(m_window, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

// Tells whether a bad value may be reported now. Anything but a loss of focus is checked at once;
// a loss of focus is let through when the person is cancelling or moving to a control that belongs
// with this one. A null message gives false, so callers may use msg after a true result.
bool CEditBox::ShouldValidate(CMsgInfo* msg) {
  if (msg == nullptr) return false;
  if (msg->GetMessage() != WM_COMMAND || HIWORD(msg->GetWParam()) != EN_KILLFOCUS) return true;
  // m_validating matters because a message box takes the focus itself: without the flag, the
  // EN_KILLFOCUS it causes would bring up a second message.
  if (m_validating || m_cancelled || !CanHoldFocus() || IsCancelPending()) return false;
  // A related control (a picture of the same value, say) takes the focus
  // without a check: the box checks when the focus leaves the pair.
  std::string related;
  try {
    related = m_dataMgr->GetLayoutAttrID("*RelatedCtrlID:", m_name);
  } catch (const std::exception&) {
    related.clear();
  }
  if (related.empty()) return true;
  WString modules;
  UINT32 id = 0;
  try {
    if (!m_dataMgr->GetResource(related, "Resource", modules, id)) return true;
  } catch (const std::exception&) {
    return true;
  }
  // EN_KILLFOCUS is sent while WM_KILLFOCUS is still being handled, so the window named by that
  // message is preferred to GetFocus.
  HWND focus = m_focusTarget != nullptr ? m_focusTarget : GetFocus();
  if (focus == nullptr || focus != GetDlgItem(m_dialog, static_cast<int>(id))) return true;
  // The page is still refreshed, although the check is left out.
  msg->PostUpdate();
  return false;
}

// The listed buttons of the box's own dialog count only while the option reads "True"; otherwise
// the search goes on. The Cancel button of the parent window counts without that option.
bool CEditBox::IsCancelPending() {
  HWND focus = m_focusTarget != nullptr ? m_focusTarget : GetFocus();
  if (focus == nullptr) return false;
  for (int id : kPendingCheckButtons) {
    if (GetDlgItem(m_dialog, id) != focus) continue;
    std::string down;
    if (SUCCEEDED(m_dataMgr->GetOptionString("IsDefultCancelBtnDown", down)) && down == "True") {
      // The button receives this box's control id along with the message, so its receiver can tell
      // which box had its check put off.
      PostMessageW(focus, kMsgPendingCheck, 0, static_cast<LPARAM>(m_ctrlId));
      return true;
    }
  }
  HWND sheet = GetParent(m_dialog);
  return sheet != nullptr && GetDlgItem(sheet, IDCANCEL) == focus;
}

// The subclass procedure sends nearly all messages here, not just keys. The key handler comes
// first, and what it leaves unhandled goes to the edit's former procedure. EN_KILLFOCUS therefore
// reaches OnCommand from inside this call.
LRESULT CEditBox::HandleHotKey(CMsgInfo* msg) {
  // The help key and the page's accelerators cannot take the focus from an
  // invalid value; every other key is the edit's own.
  const UINT message = msg->GetMessage();
  if (m_heldAltKey.Drops(message)) return 0;
  CHotKeyEvent plain(msg, m_dataMgr, this, m_window, m_dialog);
  CHotKeyEvent_DeleteAction deleting(msg, m_dataMgr, this, m_window, m_dialog);
  CHotKeyEvent& event = m_checksDeleteKey ? deleting : plain;
  const LRESULT handled = event.Handle();
  // Noted before the early return, so that handled and unhandled messages are both recorded for
  // the Drops test above.
  m_heldAltKey.Note(message, handled);
  if (handled != 0) return handled;
  if (m_previousProc == nullptr) return E_FAIL;
  return m_heldAltKey.DialogCode(message, msg->GetLParam(),
                                 CallWindowProcW(m_previousProc, msg->GetWnd(), message, msg->GetWParam(), msg->GetLParam()));
}

// The guard on m_previousProc is essential: a second installation would save EditSubclassProc as
// its own predecessor, and CallWindowProcW would then call it without end.
void CEditBox::SubclassEdit() {
  if (m_previousProc != nullptr || m_window == nullptr) return;
  // Must come before the procedure is swapped, because EditSubclassProc finds its box through the
  // user data and uses DefWindowProcW when that is null.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc)));
}

WString CEditBox::StringModules() {
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

bool CEditBox::CanHoldFocus() { return m_window != nullptr && IsWindowVisible(m_window) && IsWindowEnabled(m_window); }

// m_focusTarget is set only while WM_KILLFOCUS is being handled; in that span the focus is asked
// for by a posted message, otherwise it is set directly.
void CEditBox::FocusBox() {
  if (!CanHoldFocus()) return;
  if (m_focusTarget != nullptr)
    PostMessageW(m_window, kMsgEditRefocus, 0, 0);
  else
    SetFocus(m_window);
}

LRESULT CALLBACK EditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = reinterpret_cast<CEditBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (box == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == kMsgEditRefocus) {
    SetFocus(window);
    return 0;
  }
  CMsgInfo msg(message, wParam, lParam, window);
  // Has to precede HandleHotKey, since ShouldValidate, IsCancelPending and FocusBox read the
  // target during that call.
  if (message == WM_KILLFOCUS) box->SetFocusTarget(reinterpret_cast<HWND>(wParam));
  LRESULT result = 0;
  // An exception must not pass through a window procedure into the system code that called it, so
  // a failure becomes a result of 0.
  try {
    result = box->HandleHotKey(&msg);
  } catch (const std::exception&) {
    result = 0;
  }
  // The wrapper may be gone after the message (a closing sheet).
  if (message == WM_KILLFOCUS && reinterpret_cast<CEditBox*>(GetWindowLongPtrW(window, GWLP_USERDATA)) == box)
    box->SetFocusTarget(nullptr);
  // WM_NCDESTROY is the last message a window receives, so the subclass is given up here.
  if (message == WM_NCDESTROY) box->ReleaseEditSubclass();
  return result;
}

// Integer boxes ----------------------------------------------------------------------------------

CEditBox_Value::CEditBox_Value(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                               int scale)
    : CEditBox(info, dataMgr, parent, std::move(name)), m_scale(scale != 0 ? scale : 1) {}

int CEditBox_Value::ToModel(int display) { return ClampToInt(static_cast<int64_t>(display) * m_scale); }
// The constructor turns a scale of 0 into 1, so the divisor is not zero. The division truncates:
// with a scale of 10, a model value of 257 shows as 25.
int CEditBox_Value::ToDisplay(int model) { return model / m_scale; }
int CEditBox_Value::GetMinValue() { return m_info ? m_info->GetMinValue() : 0; }
int CEditBox_Value::GetMaxValue() { return m_info ? m_info->GetMaxValue() : 0; }
int CEditBox_Value::HolderNumber() { return m_info ? m_info->GetNumber() : 0; }
// std::clamp needs a low bound no greater than the high one. If the holder's limits are reversed,
// say 10 and 5, the low bound falls to 5 and the result is 5.
int CEditBox_Value::LimitToHolder(int model) { return std::clamp(model, std::min(GetMinValue(), GetMaxValue()), GetMaxValue()); }

void CEditBox_Value::GetRange(int& maximum, int& minimum) {
  maximum = ToModel(GetMaxValue());
  minimum = ToModel(GetMinValue());
}

void CEditBox_Value::FormatValue(int value, WString& text) { text = FormatDecimalText(value, 1, 0, W("."), false); }

// Setting an equal text would still move the caret and raise another EN_UPDATE, so it is skipped.
void CEditBox_Value::ShowIfDifferent(const WString& text) {
  if (GetEditText() != text) SetTextCaretEnd(text);
}

void CEditBox_Value::SetValueText(int display) {
  WString text;
  FormatValue(display, text);
  ShowIfDifferent(text);
}

// True means the text is refused. An accepted text is rewritten in the form FormatValue gives, and
// the caller parses it again for the number.
bool CEditBox_Value::IsValueInvalid(WString& text) {
  int value = 0;
  // "-0" is no number a person means; more digits than 32 bits hold are
  // refused before they are read, so nothing wraps into the range.
  if (text == W("-0") || !ParseIntegerText(text, value)) return true;
  // The limits are compared in model units: with a scale of 10, a typed 25 is tested as 250.
  const int model = ToModel(value);
  if (model > GetMaxValue() || model < GetMinValue()) return true;
  FormatValue(value, text);
  return false;
}

// A valid number is stored whatever ShouldValidate would say; only the refusal depends on it. An
// invalid text that may not be reported yet stays in the box, and the holder keeps its number.
LRESULT CEditBox_Value::OnKillFocus(CMsgInfo* msg) {
  if (!m_info) return 1;
  WString text = GetEditText();
  if (!IsValueInvalid(text)) {
    int value = 0;
    ParseIntegerText(text, value);
    m_info->SetNumberRaw(ToModel(value));
    // Shows what the holder now has, which also replaces the typed text by its standard form.
    SetValueText(ToDisplay(m_info->GetNumber()));
    m_info->WriteValue();
    if (msg != nullptr) msg->PostUpdate();
  } else if (ShouldValidate(msg)) {
    ShowValueError();
    SetValueText(ToDisplay(m_info->GetNumber()));
    FocusBox();
  }
  return 1;
}

// Called for a check outside the loss of focus. False means the message was shown and the focus
// was asked back, so the caller should not go on.
bool CEditBox_Value::Validate() {
  // Only a box the user can reach is checked: a hidden or disabled one with
  // a stale text never holds the sheet up or takes the focus.
  if (!m_info || m_info->GetState() != kCtrlStateNormal || !CanHoldFocus()) return true;
  WString text = GetEditText();
  if (IsValueInvalid(text)) {
    // Covers the message and the focus change, so that an EN_KILLFOCUS raised meanwhile does not
    // report the same value again.
    m_validating = true;
    ShowValueError();
    SetValueText(ToDisplay(m_info->GetNumber()));
    FocusBox();
    m_validating = false;
    return false;
  }
  int value = 0;
  ParseIntegerText(text, value);
  m_info->SetNumberRaw(ToModel(value));
  m_info->WriteValue();
  return true;
}

// Puts the holder's number back first, so no half-typed text is left in the box.
LRESULT CEditBox_Value::Cancel() {
  SetValueText(ToDisplay(HolderNumber()));
  return CEditBox::Cancel();
}

// Replaces the base class's limit by the length of the longer range end: for -100 to 99 that is
// the 4 characters of "-100". GetRange and FormatValue are virtual, so decimal boxes count their
// separator and places as well.
void CEditBox_Value::UpdateValueDisplay() {
  CEditBox::UpdateValueDisplay();
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  WString high;
  WString low;
  FormatValue(maximum, high);
  FormatValue(minimum, low);
  if (m_window != nullptr) SendMessageW(m_window, EM_LIMITTEXT, std::max(high.size(), low.size()), 0);
}

void CEditBox_Value::UpdateStateDisplay() {
  SetValueText(ToDisplay(HolderNumber()));
  ApplyState();
}

void CEditBox_Value::Refresh(int, bool) {
  UpdateValueDisplay();
  UpdateStateDisplay();
}

namespace {

// The label as a range message names it: whole, without its mnemonic, the
// range its title may show ("%s") and a closing colon.
WString MessageLabel(const WString& title) {
  WString label = RemoveMnemonics(title);
  // For "Copies (%s):" this leaves "Copies (", and the loop below then strips the bracket and the
  // space to give "Copies". A title without "%s" stays whole, since find returns npos.
  label = label.substr(0, label.find(u"%s"));
  label = label.substr(0, label.find(u'\n'));
  const auto trailing = [](WCHAR c) { return c == u' ' || c == u':' || c == u'\uFF1A' || c == u'(' || c == u'\t'; };
  while (!label.empty() && trailing(label.back())) label.pop_back();
  return label;
}

}  // namespace

// GetRange hands back the maximum first, but the message takes the lower end first. Both ends are
// formatted as the box would show them.
void CEditBox_Value::ShowValueError() {
  WString label;
  GetOptionText(label, GetValueText());
  label = MessageLabel(label);
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  WString high;
  WString low;
  FormatValue(maximum, high);
  FormatValue(minimum, low);
  CCstMessage_01 message(m_dataMgr, StringModules(), m_dialog);
  message.ShowWithArgs(label, low, high);
}

// Decimal boxes ----------------------------------------------------------------------------------

CEditBox_Decimal::CEditBox_Decimal(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                   int places, int scale, bool convertUnits)
    : CEditBox_Value(info, dataMgr, parent, std::move(name), scale),
      m_places(static_cast<WORD>(std::clamp(places, 0, 3))),
      m_convertUnits(convertUnits) {
  // The separator is not left empty: a missing or empty option gives a point.
  if (FAILED(GetOptionWide(*m_dataMgr, "DecimalComma", m_separator)) || m_separator.empty()) m_separator = W(".");
}

// A box without conversion reports millimetres, which makes the two methods below use the given
// scale and places unchanged.
int CEditBox_Decimal::ShownUnits() { return m_convertUnits ? GetUnits() : kUnitsMillimetre; }

// Tells how many display steps make one whole unit in the text, and must change together with
// GetDecimalPlaces. With a scale of 10 and 1 place, 254 reads 25.4 in millimetres; inches use 100
// and 2 places, so 100 reads 1.00; points use 1 and no places. The floor of 1 keeps the scale from
// becoming zero.
int CEditBox_Decimal::GetTextScale() {
  switch (ShownUnits()) {
    case kUnitsInch: return ClampToInt(static_cast<int64_t>(m_scale) * 10);
    case kUnitsPoint: return std::max(m_scale / 10, 1);
    default: return m_scale;
  }
}

int CEditBox_Decimal::GetDecimalPlaces() {
  switch (ShownUnits()) {
    case kUnitsInch: return m_places + 1;
    case kUnitsPoint: return std::max(m_places - 1, 0);
    default: return m_places;
  }
}

// Unlike in the integer box, m_scale takes no part here: the display value already carries its
// decimals, and the scale matters only when text is made or read.
int CEditBox_Decimal::ToModel(int display) { return m_convertUnits ? DisplayToTenthMm(display, GetUnits()) : display; }
int CEditBox_Decimal::ToDisplay(int model) { return m_convertUnits ? TenthMmToDisplay(model, GetUnits()) : model; }

// Gives the ends in display units, maximum first, ready to compare with a parsed value.
void CEditBox_Decimal::GetRange(int& maximum, int& minimum) {
  maximum = ToDisplay(GetMaxValue());
  minimum = ToDisplay(GetMinValue());
}

void CEditBox_Decimal::FormatValue(int value, WString& text) {
  text = FormatDecimalText(value, GetTextScale(), GetDecimalPlaces(), m_separator, false);
}

int CEditBox_Decimal::ClampRounded(int value, int maximum, int minimum, int textScale, int places) {
  // The qualifier selects the namespace function; without it this member would call itself without
  // end.
  return Otpf::ClampRounded(value, maximum, minimum, textScale, places);
}

void CEditBox_Decimal::SetValueText(int display) { ShowIfDifferent(TextOfDisplay(display)); }

// A converted value is rounded and held inside the converted range, so that a conversion cannot
// show a number past the limits. An unconverted one is formatted as it is.
WString CEditBox_Decimal::TextOfDisplay(int display) {
  WString text;
  if (!m_convertUnits) {
    FormatValue(display, text);
    return text;
  }
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  FormatValue(ClampRounded(display, maximum, minimum, GetTextScale(), GetDecimalPlaces()), text);
  return text;
}

// Keeps an untouched value from drifting. In inches with two places, 100 tenths of a millimetre
// show as 0.39, which converts back to 99; as the text still matches the stored number, 100 is
// returned instead. Otherwise m_currentValue is used, so IsValueInvalid must have accepted the
// same text just before.
int CEditBox_Decimal::ModelOfCurrentValue(const WString& text) {
  const int stored = HolderNumber();
  if (m_convertUnits && LimitToHolder(stored) == stored && text == TextOfDisplay(ToDisplay(stored))) return stored;
  return LimitToHolder(ToModel(m_currentValue));
}

// On success the value is left in m_currentValue; on failure the earlier value stays there, and
// the spin box steps on from it. The text itself is not rewritten.
bool CEditBox_Decimal::IsValueInvalid(WString& text) {
  if (text.empty() || text == W("-")) return true;
  // A minus sign is allowed in the first place only; after it, just digits and characters of the
  // separator pass.
  const size_t start = text.front() == u'-' ? 1 : 0;
  for (size_t i = start; i < text.size(); ++i)
    if ((text[i] < u'0' || text[i] > u'9') && m_separator.find(text[i]) == WString::npos) return true;
  int value = 0;
  if (!ParseDecimalText(text, value, GetTextScale(), GetDecimalPlaces(), m_separator, false)) return true;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  if (value > maximum || value < minimum) return true;
  m_currentValue = value;
  return false;
}

void CEditBox_Decimal::UpdateStateDisplay() {
  // Kept equal to what the box shows, because ComputeDeltaValue starts from it when the text
  // cannot be read.
  m_currentValue = ToDisplay(HolderNumber());
  SetValueText(m_currentValue);
  ApplyState();
}

// Differs from the integer box in storing through ModelOfCurrentValue, so that merely passing
// through the box does not alter a converted value. An accepted text is left as typed.
LRESULT CEditBox_Decimal::OnKillFocus(CMsgInfo* msg) {
  if (!m_info) return 1;
  WString text = GetEditText();
  if (!IsValueInvalid(text)) {
    m_info->SetNumberRaw(ModelOfCurrentValue(text));
    m_info->WriteValue();
    if (msg != nullptr) msg->PostUpdate();
  } else if (ShouldValidate(msg)) {
    ShowValueError();
    WString shown;
    FormatValue(ToDisplay(m_info->GetNumber()), shown);
    SetTextCaretEnd(shown);
    FocusBox();
  }
  return 1;
}

// Fills the "%s" of a label with the permitted range in two steps: the two ends and the unit go
// into the range text, then that text goes into the label. A label without "%s" is returned as it
// is, and one that cannot be filled keeps its "%s".
WString CEditBox_Decimal::MakeDisplayText() {
  m_displayBuffer = CCtrlBase::MakeDisplayText();
  if (m_displayBuffer.find(W("%s")) == WString::npos) return m_displayBuffer;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  WString high;
  WString low;
  FormatValue(maximum, high);
  FormatValue(minimum, low);
  const int units = GetUnits();
  const char* unitFeature =
      units == kUnitsMillimetre ? "Units_Millimeter" : units == kUnitsPoint ? "Units_Points" : "Units_Inches";
  WString unitName;
  WString rangeFormat;
  if (!GetFeatureDisplayNameString(*m_dataMgr, unitFeature, unitName)) unitName.clear();
  if (!GetFeatureDisplayNameString(*m_dataMgr, "InputRange", rangeFormat)) rangeFormat.clear();
  // Both texts come from outside modules: only their "%s" places are filled,
  // and a text with other specifiers or another count is not used.
  WString range;
  if (!SubstitutePlaceholders(rangeFormat, {low, high, unitName}, 128, range)) range.clear();
  WString text;
  if (SubstitutePlaceholders(m_displayBuffer, {range}, 256, text)) m_displayBuffer = std::move(text);
  return m_displayBuffer;
}

// Spin boxes -------------------------------------------------------------------------------------

CSpinEditBox::CSpinEditBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
    : CEditBox_Value(info, dataMgr, parent, std::move(name), 1), m_spinId(EditSpinId(dataMgr, m_name)) {}

// If the edit cannot be created, its spin is hidden and disabled too, so that no arrows stand
// alone in the dialog.
bool CSpinEditBox::Create(CToolTip* toolTip) {
  if (CEditBox_Value::Create(toolTip)) return true;
  HideSpin(SpinWindowOf(m_dialog, m_spinId));
  return false;
}

void CSpinEditBox::ApplyState() {
  CEditBox_Value::ApplyState();
  if (HWND spin = SpinWindowOf(m_dialog, m_spinId)) ApplyStateTo(spin);
}

// The test for 0 keeps a box without a spin from claiming the id 0.
bool CSpinEditBox::IsCtrlId(int id) { return CEditBox_Value::IsCtrlId(id) || (m_spinId != 0 && id == m_spinId); }

bool CSpinEditBox::IsCtrlWnd(HWND window) {
  // SpinWindowOf gives null when there is no spin, so a null window must be ruled out before the
  // comparison.
  return CEditBox_Value::IsCtrlWnd(window) || (window != nullptr && window == SpinWindowOf(m_dialog, m_spinId));
}

void CSpinEditBox::UpdateValueDisplay() {
  CEditBox_Value::UpdateValueDisplay();
  if (HWND spin = SpinWindowOf(m_dialog, m_spinId))
    SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(ToDisplay(GetMinValue())), ToDisplay(GetMaxValue()));
}

// An up-down control can write thousands separators into its box, so commas are removed: "1,250"
// becomes "1250". This override does not pass the text to the holder; that waits for the loss of
// focus or a step.
LRESULT CSpinEditBox::OnEditUpdate(CMsgInfo*) {
  const WString text = GetEditText();
  WString cleaned;
  std::copy_if(text.begin(), text.end(), std::back_inserter(cleaned), [](WCHAR c) { return c != u','; });
  if (IsLengthValid(cleaned)) {
    if (cleaned != text) SetTextCaretEnd(cleaned);
  } else {
    SendMessageW(m_window, EM_UNDO, 0, 0);
  }
  // A second EM_UNDO would redo what the first took back, so the history is cleared after each
  // change.
  SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

// Steps from the number in the box if it is valid, even when it is not stored yet: with 5 stored
// and 7 typed, one step up gives 8. An invalid text makes the step start from the stored number.
LRESULT CSpinEditBox::OnDeltaPos(CMsgInfo* msg) {
  auto* change = msg != nullptr ? reinterpret_cast<NMUPDOWN*>(msg->GetLParam()) : nullptr;
  if (change == nullptr || !m_info || !SpinHasFocus(m_window, SpinWindowOf(m_dialog, m_spinId))) return 0;
  WString text = GetEditText();
  int value = m_info->GetNumber();
  int typed = 0;
  if (!IsValueInvalid(text) && ParseIntegerText(text, typed)) value = ToModel(typed);
  change->iPos = value;
  if (HWND spin = SpinWindowOf(m_dialog, m_spinId)) SendMessageW(spin, UDM_SETPOS32, 0, value);
  // The sum is formed in 64 bits, so a large step ends at the limit and does not wrap around.
  value = LimitToHolder(ClampToInt(static_cast<int64_t>(value) + change->iDelta));
  m_info->SetNumberRaw(value);
  if (m_info->WriteValue()) msg->PostUpdate();
  return 1;
}

CSpinEditBox_Decimal::CSpinEditBox_Decimal(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                           std::string name, int places, int scale, bool convertUnits)
    : CEditBox_Decimal(info, dataMgr, parent, std::move(name), places, scale, convertUnits),
      m_spinId(EditSpinId(dataMgr, m_name)) {}

bool CSpinEditBox_Decimal::Create(CToolTip* toolTip) {
  if (CEditBox_Decimal::Create(toolTip)) return true;
  HideSpin(SpinWindowOf(m_dialog, m_spinId));
  return false;
}

void CSpinEditBox_Decimal::ApplyState() {
  CEditBox_Decimal::ApplyState();
  if (HWND spin = SpinWindowOf(m_dialog, m_spinId)) ApplyStateTo(spin);
}

bool CSpinEditBox_Decimal::IsCtrlId(int id) {
  return CEditBox_Decimal::IsCtrlId(id) || (m_spinId != 0 && id == m_spinId);
}

bool CSpinEditBox_Decimal::IsCtrlWnd(HWND window) {
  return CEditBox_Decimal::IsCtrlWnd(window) || (window != nullptr && window == SpinWindowOf(m_dialog, m_spinId));
}

// The spin works in display units here, the same units in which ComputeDeltaValue adds its steps.
void CSpinEditBox_Decimal::UpdateValueDisplay() {
  CEditBox_Decimal::UpdateValueDisplay();
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  if (HWND spin = SpinWindowOf(m_dialog, m_spinId))
    SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

// Expects a message with a valid NMUPDOWN, which OnDeltaPos has checked. The result is a display
// value inside the range.
int CSpinEditBox_Decimal::ComputeDeltaValue(CMsgInfo* msg) {
  const auto* change = reinterpret_cast<const NMUPDOWN*>(msg->GetLParam());
  WString text = GetEditText();
  IsValueInvalid(text);  // a valid text becomes the current value
  int64_t step = GetTextScale();
  // Finds the size of the last shown digit: a scale of 100 with 1 place gives a step of 10, so one
  // click takes 250, shown as 2.5, to 260. A scale smaller than the places call for ends at 0,
  // which is raised to 1 below.
  for (int i = 0; i < GetDecimalPlaces() && step > 1; ++i) step /= 10;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  const int64_t value = m_currentValue + static_cast<int64_t>(change->iDelta) * std::max<int64_t>(step, 1);
  return static_cast<int>(std::clamp<int64_t>(value, std::min(minimum, maximum), maximum));
}

LRESULT CSpinEditBox_Decimal::OnDeltaPos(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetLParam() == 0 || !m_info ||
      !SpinHasFocus(m_window, SpinWindowOf(m_dialog, m_spinId)))
    return 0;
  m_currentValue = ComputeDeltaValue(msg);
  // The step is one shown digit; its model value stays inside the holder's
  // limits, which a rounded unit conversion could pass.
  m_info->SetNumberRaw(LimitToHolder(ToModel(m_currentValue)));
  m_info->WriteValue();
  msg->PostUpdate();
  return 1;
}

// Stores through ModelOfCurrentValue, as the loss of focus does, so checking the sheet leaves an
// untouched converted value exact. A refused text is replaced before the message appears.
bool CSpinEditBox_Decimal::Validate() {
  if (!m_info || m_info->GetState() != kCtrlStateNormal || !CanHoldFocus()) return true;
  WString text = GetEditText();
  if (IsValueInvalid(text)) {
    m_validating = true;
    WString shown;
    FormatValue(ToDisplay(m_info->GetNumber()), shown);
    SetTextCaretEnd(shown);
    ShowValueError();
    FocusBox();
    m_validating = false;
    return false;
  }
  m_info->SetNumberRaw(ModelOfCurrentValue(text));
  m_info->WriteValue();
  return true;
}

// Device texts -----------------------------------------------------------------------------------

LRESULT CEditBoxDeviceText::Init() {
  const LRESULT result = CEditBox::Init();
  // m_savedText is the last accepted text, the one a refusal puts back. It starts from the stored
  // option, or empty if that cannot be read.
  if (FAILED(GetOptionWide(*m_dataMgr, GetFeatureName(), m_savedText))) m_savedText.clear();
  return result;
}

bool CEditBoxDeviceText::CheckCharacters(const WString& text) {
  return m_stringCheck == nullptr || m_stringCheck->ToDeviceCodePage(text, SingleByteOnly());
}

// Here ShouldValidate comes before everything else, so during a cancel even a valid text is not
// stored, unlike in the number boxes. It also rules out a null msg for the PostUpdate below.
LRESULT CEditBoxDeviceText::OnKillFocus(CMsgInfo* msg) {
  if (!m_info || !ShouldValidate(msg)) return 1;
  const WString text = GetEditText();
  if (IsLengthValid(text)) {
    m_savedText = text;
    m_info->SetText(text);
    m_info->WriteValue();
    msg->PostUpdate();
    return 1;
  }
  ShowRefusal(text);
  SetWindowTextW(m_window, m_savedText.c_str());
  FocusBox();
  return 1;
}

// Checks without writing: a good text is stored when the focus leaves the box.
bool CEditBoxDeviceText::Validate() {
  if (!m_info || m_info->GetState() != kCtrlStateNormal || !CanHoldFocus()) return true;
  if (IsLengthValid(GetEditText())) return true;
  return RefuseText();
}

// The flag stays set until the old text is back, so that the focus changes caused by the message
// do not start another check.
bool CEditBoxDeviceText::RefuseText() {
  m_validating = true;
  ShowRefusal(GetEditText());
  FocusBox();
  SetTextCaretEnd(m_savedText);
  m_validating = false;
  return false;
}

// Shows one message at most, trying the rule's own refusal, then the character check, then the
// length message.
void CEditBoxDeviceText::ShowRefusal(const WString& text) {
  if (ShowRuleRefusal(text)) return;
  // A character the device cannot print is no matter of length: the
  // length message would send the person to shorten a text that fits.
  if (m_stringCheck != nullptr && !m_stringCheck->ToDeviceCodePage(text, SingleByteOnly())) {
    const std::string feature = GetFeatureName();
    CCstMessage_90(m_dataMgr, StringModules(), m_dialog, feature).ShowWithArgs(kCodePageCaptionId, kCodePageTextId);
    return;
  }
  ShowValueError();
}

void CEditBoxSBCS::ShowValueError() {
  const std::string feature = GetFeatureName();
  CCstMessage_54(m_dataMgr, StringModules(), m_dialog, feature).Show();
}

void CEditBoxMBCS::ShowValueError() {
  const std::string feature = GetFeatureName();
  if (IsPjlUtf8(m_dataMgr))
    CCstMessage_119(m_dataMgr, StringModules(), m_dialog, feature).Show();
  else
    CCstMessage_24(m_dataMgr, StringModules(), m_dialog, feature).Show();
}

// Measures the text as the device counts it, not in UTF-16 units. A text that cannot be measured
// is refused.
bool CEditBoxMBCS::IsLengthValid(const WString& text) {
  if (!m_info) return false;
  size_t counted = 0;
  if (!DeviceTextLength(m_dataMgr->GetDeviceModelMgr(), text, counted)) return false;
  // Made signed, because comparing size_t with a negative limit would turn that limit into a huge
  // number.
  const auto length = static_cast<long long>(counted);
  return length >= m_info->GetMinLength() && length <= m_info->GetMaxLength() && CheckCharacters(text);
}

// Must cut by the measure in use: wide text in the UTF-8 mode, otherwise bytes of the device's
// code page. Without a holder the limit is 0.
bool CEditBoxMBCS::TruncateToLimit(WString& text) {
  const int limit = m_info ? m_info->GetMaxLength() : 0;
  if (IsPjlUtf8(m_dataMgr)) return TruncateWideText(text, static_cast<size_t>(std::max(limit, 0)), true);
  return TruncateToByteLength(text, GetDeviceCodePage(m_dataMgr->GetDeviceModelMgr()), limit);
}

// The holder gets the full text first, and the shortened one replaces it only if the two differ. A
// text within the limit therefore leaves the box and its caret alone.
LRESULT CEditBoxMBCS::CommitText() {
  if (!m_info) return 1;
  WString text = GetEditText();
  m_info->SetText(text);
  TruncateToLimit(text);
  if (m_info->GetText() != text) {
    m_info->SetText(text);
    SetTextCaretEnd(text);
  }
  return 1;
}

void CEditBoxMBCS_UserID::ShowValueError() {
  const std::string feature = GetFeatureName();
  std::string deviceType;
  // The UTF-8 mode is tested before the device type, so an "MF" device in that mode gets this
  // message and not the next one.
  if (IsPjlUtf8(m_dataMgr)) {
    CCstMessage_119(m_dataMgr, StringModules(), m_dialog, feature).Show();
  } else if (SUCCEEDED(m_dataMgr->GetOptionString("pfsst_DeviceType", deviceType)) && deviceType == "MF") {
    CCstMessage_24(m_dataMgr, StringModules(), m_dialog, feature).Show();
  } else {
    WString label;
    GetOptionText(label, GetValueText());
    CCstMessage_05(m_dataMgr, StringModules(), m_dialog, feature).ShowWithArgs(RemoveMnemonics(label));
  }
}

// Summary boxes ----------------------------------------------------------------------------------

LRESULT CSubClass_Summary::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered here and not passed on, so the edit's standard context menu does not open.
  if (message == WM_CONTEXTMENU || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) return 1;
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

CEditBox_Summary::~CEditBox_Summary() {
  // The edit's own subclass sits on top of the summary's: both go before
  // the member that the summary's procedure reaches.
  ReleaseEditSubclass();
  m_subclass.Detach();
}

LRESULT CEditBox_Summary::Init() {
  // Must precede CEditBox::Init, which puts the edit's own procedure on top; the destructor takes
  // the two off in the reverse order.
  m_subclass.Attach(m_window);
  return CEditBox::Init();
}

// The box acts as a button: gaining the focus opens its menu. All other notifications go to the
// base class.
LRESULT CEditBox_Summary::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND || HIWORD(msg->GetWParam()) != EN_SETFOCUS)
    return CEditBox::OnCommand(msg);
  // The focus moves on before the menu opens. GetNextDlgTabItem returns the box itself if the
  // dialog has no other tab stop, and the focus then stays.
  HWND next = GetNextDlgTabItem(m_dialog, m_window, FALSE);
  if (next != nullptr && next != m_window) SetFocus(next);
  std::string name;
  GetMenuName(name);
  if (OpenSummaryMenu(name)) msg->PostUpdate();
  return 1;
}

// Gives the box the ordinary window colours, since a read-only or disabled edit asks for its
// colours as a static control. The system owns the returned brush, so it must not be deleted.
LRESULT CEditBox_Summary::OnCtlColorStatic(CMsgInfo* msg) {
  if (msg == nullptr) return 0;
  auto dc = reinterpret_cast<HDC>(msg->GetWParam());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

// True means that there was a name to open, even if no menu came of it. The entry lives until the
// end of this method, so tracking has to happen inside it.
bool CEditBox_Summary::OpenSummaryMenu(const std::string& name) {
  if (name.empty()) return false;
  std::unique_ptr<CMenuEntry> entry = CCtrCreator(m_uiInfo, m_dataMgr).CreateMenuEntry(m_dialog, LayoutType_Menu, name, 1);
  if (auto* menu = dynamic_cast<CMenu*>(entry.get())) menu->TrackBelow(m_window);
  return true;
}

}  // namespace Otpf
