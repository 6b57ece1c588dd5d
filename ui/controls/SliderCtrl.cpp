/*
 * Scroll messages of a trackbar become writes to a number feature, and the feature's limits, step
 * and number become the trackbar's range, page size and position. OnHScroll divides the messages:
 * thumb codes read the position back from the window and set it through a message creator, page
 * codes compute a new number that PageTo writes directly. Both ways return 1 and post an update
 * just when the write succeeds.
 */
#include "ui/controls/SliderCtrl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include <commctrl.h>
#include "pf/constraint/CstMessageCreator.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

LRESULT CSliderCtrl::OnHScroll(CMsgInfo* msg) {
  if (msg == nullptr || (msg->GetMessage() != WM_HSCROLL && msg->GetMessage() != WM_VSCROLL)) return 0;
  switch (LOWORD(msg->GetWParam())) {
    // For a trackbar, page up leads towards the minimum, so it lowers the value.
    case TB_PAGEUP: return PageDecrease(msg);
    case TB_PAGEDOWN: return PageIncrease(msg);
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
    case TB_ENDTRACK: return OnPositionChanged(msg);
    // Line steps end with TB_ENDTRACK and are taken there.
    default: return 0;
  }
}

void CSliderCtrl::UpdateValueDisplay() {
  if (GetTitleId() != 0) SetText();
  // Read before the window check, as the page steps use the frequency even without a window.
  ReadFrequency();
  if (m_window == nullptr || !m_info) return;
  SendMessageW(m_window, TBM_SETRANGEMAX, TRUE, ValueToPosition(m_info->GetMaxValue()));
  SendMessageW(m_window, TBM_SETRANGEMIN, TRUE, ValueToPosition(m_info->GetMinValue()));
  SendMessageW(m_window, TBM_SETPAGESIZE, 0, m_frequency);
  SendMessageW(m_window, TBM_SETTICFREQ, static_cast<WPARAM>(m_frequency), 0);
}

void CSliderCtrl::UpdateStateDisplay() {
  // The trackbar moves a position outside its range to the nearest end, so the range has to be
  // current for the number to show correctly.
  if (m_window != nullptr && m_info) SendMessageW(m_window, TBM_SETPOS, TRUE, ValueToPosition(m_info->GetNumber()));
  ApplyState();
}

void CSliderCtrl::ReadFrequency() {
  const std::string value = FirstAttribute(GetFeatureName(), "*Frequency:");
  if (value.empty()) return;
  // Text that is no number parses as 0 and is refused too, leaving the earlier frequency in force.
  const long frequency = std::strtol(value.c_str(), nullptr, 10);
  // A step of 0 or less would leave the page keys standing or running backwards.
  if (frequency > 0 && frequency <= INT_MAX) m_frequency = static_cast<int>(frequency);
}

LRESULT CSliderCtrl::OnPositionChanged(CMsgInfo* msg) {
  if (m_window == nullptr || !m_info) return 0;
  // The window is asked because TB_ENDTRACK carries no position in the message.
  const int value = PositionToValue(static_cast<int>(SendMessageW(m_window, TBM_GETPOS, 0, 0)));
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
  if (!m_info->SetNumber(&creator, value)) return 0;
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

LRESULT CSliderCtrl::PageTo(CMsgInfo* msg, int value) {
  if (!m_info) return 0;
  m_info->SetNumberRaw(value);
  // The position is sent just when it differs, since the trackbar has often moved its thumb
  // already.
  if (m_window != nullptr && SendMessageW(m_window, TBM_GETPOS, 0, 0) != ValueToPosition(value))
    SendMessageW(m_window, TBM_SETPOS, TRUE, ValueToPosition(value));
  if (!m_info->WriteValue()) return 0;
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

LRESULT CSliderCtrl::PageIncrease(CMsgInfo* msg) {
  if (!m_info) return 0;
  // The wider type keeps the sum from overflowing near the largest int. With a step of 10, 395
  // gives 405, which is cut to the maximum 400.
  const long long next = static_cast<long long>(m_info->GetNumber()) + m_frequency;
  return PageTo(msg, static_cast<int>(std::min<long long>(next, m_info->GetMaxValue())));
}

LRESULT CSliderCtrl::PageDecrease(CMsgInfo* msg) {
  if (!m_info) return 0;
  const long long next = static_cast<long long>(m_info->GetNumber()) - m_frequency;
  return PageTo(msg, static_cast<int>(std::max<long long>(next, m_info->GetMinValue())));
}

void CSliderCtrl_AppZoomValue::ApplyState() {
  CSliderCtrl::ApplyState();
  // Items that the dialog lacks are skipped.
  for (int id = 10533; id <= 10537; ++id)
    if (HWND item = GetDlgItem(m_dialog, id)) ApplyStateTo(item);
}

}  // namespace Otpf
