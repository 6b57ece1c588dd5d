/*
 * Shows a setting's options in a combo box whose field also takes typed text, and screens what is
 * typed there. Update hooks the field, so its messages arrive at EditComboSubclassProc, which
 * finds the control through the field's user data and passes them to HandleEditMessage; there the
 * hot-key check comes ahead of the field's former procedure. Notifications take a second route,
 * through OnCommand. Flags set by one message steer how a later one is treated, and the hook has
 * to come off before the control is gone.
 */
#include "ui/controls/EditComboBox.h"

#include <stdexcept>
#include <string>

#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/ModelQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/controls/HotKeyEvent.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

// The items of the dialog that take the focus from the field without a
// check: Cancel and the Defaults buttons of tabs and dialogs.
constexpr int kEditComboUncheckedFocusIds[] = {IDCANCEL, 3110, 3033};

BOOL CALLBACK RememberLastEditComboChild(HWND child, LPARAM lParam) {
  *reinterpret_cast<HWND*>(lParam) = child;
  // TRUE keeps the enumeration going, so each child overwrites the one before and the last
  // remains.
  return TRUE;
}

}  // namespace

CEditComboBox::~CEditComboBox() { ReleaseEditFieldSubclass(); }

void CEditComboBox::ReleaseEditFieldSubclass() {
  ReleaseCtrlSubclass(m_editWindow, this, &EditComboSubclassProc, m_previousEditProc);
}

LRESULT CEditComboBox::Cancel() {
  // Only marks the control; ShouldValidate reads the mark at the next focus loss, and Init clears
  // it.
  SetFlag(kFlagCancelled, true);
  return 0;
}

LRESULT CEditComboBox::Init() {
  m_flags = 0;
  return CComboBox::Init();
}

LRESULT CEditComboBox::Update() {
  const LRESULT result = CCtrlBase::Update();
  SubclassEdit();
  return result;
}

HWND CEditComboBox::FindEditField() const {
  HWND edit = nullptr;
  // A null parent would make EnumChildWindows walk the top-level windows, hence the check.
  if (m_window != nullptr) EnumChildWindows(m_window, RememberLastEditComboChild, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

HWND CEditComboBox::TextWindow() const {
  if (m_editWindow != nullptr) return m_editWindow;
  // The value shows before the first Update has subclassed the field.
  HWND edit = FindEditField();
  return edit != nullptr ? edit : m_window;
}

void CEditComboBox::SubclassEdit() {
  // A stored procedure means the field is already hooked. Hooking again would save
  // EditComboSubclassProc as its own predecessor, and passing a message on would then recurse
  // without end.
  if (m_previousEditProc != nullptr || m_window == nullptr) return;
  HWND edit = FindEditField();
  if (edit == nullptr) return;
  m_editWindow = edit;
  // The pointer goes in before the procedure, which looks the control up there from its first
  // message on.
  SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditComboSubclassProc)));
}

LRESULT CEditComboBox::HandleEditMessage(CMsgInfo* msg) {
  const UINT message = msg->GetMessage();
  if (m_heldAltKey.Drops(message)) return 0;
  CHotKeyEvent plain(msg, m_dataMgr, this, m_editWindow, m_dialog);
  CHotKeyEvent_DeleteAction deleting(msg, m_dataMgr, this, m_editWindow, m_dialog);
  // Both handlers are built for each message; the reference picks one without slicing the derived
  // object.
  CHotKeyEvent& event = m_checksDeleteKey ? deleting : plain;
  const LRESULT handled = event.Handle();
  // Noted before the early return, so that keys the check consumed are recorded too.
  m_heldAltKey.Note(message, handled);
  if (handled != 0) return handled;
  const LRESULT own = m_previousEditProc == nullptr
                          ? DefWindowProcW(m_editWindow, message, msg->GetWParam(), msg->GetLParam())
                          : CallWindowProcW(m_previousEditProc, m_editWindow, message, msg->GetWParam(), msg->GetLParam());
  return m_heldAltKey.DialogCode(message, msg->GetLParam(), own);
}

LRESULT CEditComboBox::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND) return 0;
  switch (HIWORD(msg->GetWParam())) {
    case CBN_KILLFOCUS: return OnKillFocus(msg);
    case CBN_EDITUPDATE: return OnEditChange(msg);
    default: return CComboBox::OnCommand(msg);
  }
}

bool CEditComboBox::ShouldValidate(CMsgInfo* msg) {
  if (msg == nullptr) return false;
  if (msg->GetMessage() != WM_COMMAND || HIWORD(msg->GetWParam()) != CBN_KILLFOCUS) return true;
  HWND focus = GetFocus();
  // GetDlgItem gives null for an id the dialog lacks, which would equal a null focus and wrongly
  // skip the check.
  if (focus != nullptr) {
    for (int id : kEditComboUncheckedFocusIds)
      if (GetDlgItem(m_dialog, id) == focus) return false;
  }
  return (m_flags & (kFlagRestoring | kFlagCancelled)) == 0;
}

void CEditComboBox::Refresh(int flags, bool forced) {
  // Bits 1 and 4 rebuild the list. Any nonzero value also selects again below, which a rebuild
  // needs because CB_RESETCONTENT drops the selection.
  if (m_info && (flags & (1 | 4))) {
    SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    for (UINT option = 0; option < m_info->GetOptionCount(); ++option) {
      if (m_info->GetOptionState(option) == kCtrlStateHidden) continue;
      const WString text = ItemText(option);
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  if (m_info && (flags != 0 || forced)) {
    // List positions leave out hidden options. With 8 to 12 offered and 8 and 9 hidden, 11 is
    // option 3 but entry 1.
    const UINT current = m_info->GetSelIndex();
    // A hidden current option has no entry: its listed neighbour is not it.
    if (current < m_info->GetOptionCount() && m_info->GetOptionState(current) != kCtrlStateHidden)
      SendMessageW(m_window, CB_SETCURSEL, static_cast<WPARAM>(m_info->CountVisibleOptions(current)), 0);
  }
  UpdateValueDisplay();
  // Runs after the selection, because CB_SETCURSEL replaces the field's text with the entry; a
  // free value has to be written last.
  UpdateStateDisplay();
  UpdateToolTipText();
}

void CEditComboBox::UpdateStateDisplay() {
  if (m_info) {
    WString text;
    GetOptionText(text, m_info->GetText());
    SetEditText(text);
  }
  ApplyState();
}

void CEditComboBox::SetEditText(const WString& text) {
  HWND window = TextWindow();
  if (window == nullptr) return;
  // Writing the field can come back as CBN_EDITUPDATE, so OnEditChange may run before this call
  // returns.
  SetWindowTextW(window, text.c_str());
  // CB_SETEDITSEL packs both ends into 16-bit halves, hence the cap.
  const auto end = static_cast<WORD>(std::min<size_t>(text.size(), 0xFFFF));
  if (window != m_window)
    SendMessageW(window, EM_SETSEL, end, end);
  else
    SendMessageW(m_window, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
}

WString CEditComboBox::GetEditText() {
  HWND window = TextWindow();
  if (window == nullptr) return {};
  const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  if (length <= 0) return {};
  WString text(static_cast<size_t>(length) + 1, u'\0');
  // The buffer has one place more for the terminator; resizing to the copied count removes it. For
  // "11" that is 3 places, then 2.
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

LRESULT CALLBACK EditComboSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<CEditComboBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo msg(message, wParam, lParam, control->GetWnd());
  LRESULT result = 0;
  // An exception must not leave a window procedure through the system's calling code, so a failed
  // message counts as answered with 0.
  try {
    result = control->HandleEditMessage(&msg);
  } catch (const std::exception&) {
    result = 0;
  }
  // This is the field's last message. The hook comes off only after HandleEditMessage has passed
  // it on, which needs the former procedure.
  if (message == WM_NCDESTROY) control->ReleaseEditFieldSubclass();
  return result;
}

// Saved-setting names ------------------------------------------------------------------------------

LRESULT CEditComboBox_Favorite::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND) return 0;
  LRESULT result = 0;
  switch (HIWORD(msg->GetWParam())) {
    case CBN_EDITUPDATE:
      result = OnEditChange(msg);
      // Typing after a choice withdraws it, so the next close takes the typed name.
      m_selectionMade = false;
      return result;
    case CBN_CLOSEUP:
      result = OnCloseUp(msg);
      m_selectionMade = false;
      return result;
    case CBN_SELENDOK:
      result = OnSelChange(msg);
      // Set after OnSelChange, so an edit reported while the choice is applied cannot clear it.
      m_selectionMade = true;
      return result;
    case CBN_SELENDCANCEL:
      m_selectionMade = false;
      return 0;
    default:
      return CEditComboBox::OnCommand(msg);
  }
}

LRESULT CEditComboBox_Favorite::OnCloseUp(CMsgInfo* msg) { return m_selectionMade ? Update() : OnEditChange(msg); }

void CEditComboBox_Favorite::SetupNameCheck(const std::string& feature) {
  SetText();
  // This limit counts characters, so a name that fits the field can still be too long in device
  // bytes; CheckNameLength measures that.
  if (m_window != nullptr) SendMessageW(m_window, CB_LIMITTEXT, static_cast<WPARAM>(std::max(GetMaxLength(), 0)), 0);
  m_nameCheck = std::make_unique<CCheckStringCode>(m_dataMgr->GetDeviceModelMgr(), feature);
}

bool CEditComboBox_Favorite::CheckNameLength(const WString& text) {
  if (m_nameCheck && !m_nameCheck->ToDeviceCodePage(text, false)) return false;
  size_t length = 0;
  if (!DeviceTextLength(m_dataMgr->GetDeviceModelMgr(), text, length)) return false;
  // A negative maximum becomes 0 before the cast, which would otherwise turn it into a huge limit.
  return static_cast<size_t>(std::max(GetMaxLength(), 0)) >= length;
}

bool CEditComboBox_Favorite::IsNameAcceptable(const WString& text, bool refuseDigitsOnly) {
  if (refuseDigitsOnly && !text.empty() && IsDigitsOnly(text)) return false;
  const auto count = static_cast<long long>(text.size());
  // Characters and device length are both held to the maximum, since either alone can pass: 20
  // characters may take 25 bytes.
  return CheckNameLength(text) && count >= GetMinLength() && count <= GetMaxLength() &&
         HexKeyNameProblem(text).empty();
}

void CEditComboBox_Favorite::TruncateName(WString& text) {
  const int limit = std::max(GetMaxLength(), 0);
  if (IsPjlUtf8(m_dataMgr)) {
    TruncateWideText(text, static_cast<size_t>(limit), true);
    return;
  }
  // With 5 bytes in code page 932, two letters and two kana need 6, so the second kana goes and 4
  // bytes remain.
  TruncateToByteLength(text, GetDeviceCodePage(m_dataMgr->GetDeviceModelMgr()), limit);
}

}  // namespace Otpf
