/*
 * Carries a time of day between a date and time picker and a number feature. A change in the
 * picker is packed into one number and written to the feature; a state refresh unpacks the number
 * into the picker and looks up the picker's child window again.
 */
#include "ui/controls/TimeCtrl.h"

#include <commctrl.h>
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

// Returning TRUE keeps the enumeration going, so the last window visited remains.
BOOL CALLBACK KeepLastChild(HWND window, LPARAM last) {
  *reinterpret_cast<HWND*>(last) = window;
  return TRUE;
}

}  // namespace

bool CTimeCtrl::IsCtrlWnd(HWND window) {
  return window != nullptr && (window == m_window || window == m_childWnd);
}

LRESULT CTimeCtrl::OnDateTimeChange(CMsgInfo*) {
  if (m_window == nullptr || !m_info) return 1;
  SYSTEMTIME time{};
  if (SendMessageW(m_window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) return 1;
  // Hour × 256 + minute: 14:30 gives 3614.
  m_info->SetNumberRaw(TimeValue(time.wHour, time.wMinute));
  m_info->WriteValue();
  return 1;
}

void CTimeCtrl::UpdateValueDisplay() {
  SetText();
  if (m_window != nullptr) SendMessageW(m_window, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(W("' 'HH' : 'mm")));
}

void CTimeCtrl::UpdateStateDisplay() {
  if (m_window != nullptr && m_info) {
    SYSTEMTIME time{};
    // The message needs a whole date, so the picker's own or today's fills the other fields.
    if (SendMessageW(m_window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) GetLocalTime(&time);
    const int value = m_info->GetNumber();
    time.wMinute = static_cast<WORD>(TimeMinute(value));
    time.wHour = static_cast<WORD>(TimeHour(value));
    // A stored time the picker cannot hold leaves the picker as it was.
    SendMessageW(m_window, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    HWND last = nullptr;
    EnumChildWindows(m_window, &KeepLastChild, reinterpret_cast<LPARAM>(&last));
    m_childWnd = last;
  }
  ApplyState();
}

}  // namespace Otpf
