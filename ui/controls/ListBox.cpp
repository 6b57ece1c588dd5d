#include "ui/controls/ListBox.h"

#include "pf/constraint/CstMessageCreator.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

LRESULT CListBox::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND || HIWORD(msg->GetWParam()) != LBN_SELCHANGE) return 0;
  return OnSelChange(msg);
}

LRESULT CListBox::OnSelChange(CMsgInfo* msg) {
  const auto selection = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, LB_GETCURSEL, 0, 0));
  if (m_info) {
    WString modules;
    if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
    CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
    m_info->SelectByCtrlIndex(&creator, selection);
  }
  // A refused choice shows the model's value again.
  msg->PostUpdate();
  return 1;
}

void CListBox::UpdateStateDisplay() {
  if (m_window != nullptr && m_info)
    SendMessageW(m_window, LB_SETCURSEL, m_info->CountVisibleOptions(m_info->GetSelIndex()), 0);
  ApplyState();
}

void CListBox::Refresh(int flags, bool forced) {
  if (flags & 1) UpdateValueDisplay();
  if ((flags & (1 | 4)) && m_window != nullptr && m_info) {
    SendMessageW(m_window, LB_RESETCONTENT, 0, 0);
    for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
      if (m_info->GetOptionState(i) == kCtrlStateHidden) continue;
      WString text;
      GetOptionText(text, m_info->GetOptionText(i));
      SendMessageW(m_window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (GetWindowLongPtrW(m_window, GWL_STYLE) & LBS_OWNERDRAWFIXED) {
      HDC dc = GetDC(m_window);
      SetItemHeight(dc);
      ReleaseDC(m_window, dc);
    }
  }
  if (flags != 0 || forced) UpdateStateDisplay();
}

void CListBox::SetItemHeight(HDC dc) {
  TEXTMETRICW metrics{};
  if (dc == nullptr || !GetTextMetricsW(dc, &metrics)) return;
  const int height = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
  SendMessageW(m_window, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), MAKELPARAM(height, 0));
  SendMessageW(m_window, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
}

}  // namespace Otpf
