#include "ui/controls/CheckBox.h"

#include "pf/constraint/CstMessageCreator.h"
#include "ui/controls/RadioButtons.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

UINT CCheckBox::FindOptionIndex(bool checked) const {
  if (!m_info) return 0;
  const char* const first = checked ? "On" : "Off";
  const char* const second = checked ? "True" : "False";
  for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
    const std::string& key = m_info->GetOptionKey(i);
    if (key == first || key == second) return i;
  }
  return 0;
}

void CCheckBox::UpdateStateDisplay() {
  const bool checked = m_info && m_info->GetSelIndex() == FindOptionIndex(true);
  CheckDlgButton(m_dialog, m_ctrlId, checked ? BST_CHECKED : BST_UNCHECKED);
  ApplyState();
}

LRESULT CCheckBox::OnCommand(CMsgInfo* msg) {
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
  return SelectCheckedOption(creator, msg);
}

LRESULT CCheckBox::SelectCheckedOption(CCstMessageCreator& creator, CMsgInfo* msg) {
  // An indeterminate box counts as cleared.
  const bool checked = IsDlgButtonChecked(m_dialog, m_ctrlId) == BST_CHECKED;
  // The holder counts its positions over the shown options; a hidden option
  // is never chosen by a click.
  if (const int position = ShownPositionOfOption(m_info.get(), FindOptionIndex(checked)); position >= 0)
    m_info->SelectByCtrlIndex(&creator, position);
  else
    UpdateStateDisplay();  // nothing chosen: the box shows the model again
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

}  // namespace Otpf
