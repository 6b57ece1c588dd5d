#include "ui/tabs/PaperSize.h"

#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

LRESULT PaperSizeSelChange(CComboBox& combo, CMsgInfo* msg) {
  CDspInfo* info = combo.GetInfo();
  if (info == nullptr) return combo.CComboBox::OnSelChange(msg);
  const auto position =
      static_cast<int>(SendDlgItemMessageW(combo.GetParentWnd(), combo.GetCtrlId(), CB_GETCURSEL, 0, 0));
  const UINT chosen = info->VisibleToIndex(position);
  if (position < 0 || chosen >= info->GetOptionCount() || info->GetOptionKey(chosen) != "SpecifySize")
    return combo.CComboBox::OnSelChange(msg);
  // The custom size is always tested as a paper size, also in the list of
  // the output paper: that is the feature its dialog sets.
  IDataMgr* dataMgr = combo.GetDataMgr();
  CWhyCstInfo why;
  if (!dataMgr->CheckSelectionAndReset(0, 0, "PaperSize", "SpecifySize", why) ||
      why.GetActionCode() > CST_SELECTIONCHANGE)
    return combo.CComboBox::OnSelChange(msg);
  info->SetSelIndex(chosen);
  combo.RunOptionAction(chosen);
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

bool CComboBox_PaperSize::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!CComboBox::Create(toolTip)) return false;
  // The list's own holder, which knows the custom size to show.
  SetInfo(std::make_unique<CDspInfo_PaperSize>(m_dataMgr, nullptr));
  return true;
}

LRESULT CComboBox_PaperSize::OnSelChange(CMsgInfo* msg) { return PaperSizeSelChange(*this, msg); }

}  // namespace Otpf
