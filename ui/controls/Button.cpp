#include <memory>
#include <stdexcept>

#include "ui/controls/Controls.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/display/UICommandDefault.h"

namespace Otpf {

namespace {
int SheetKindOf(Otui::CSystemUIInfo* info) { return info != nullptr ? info->sheetKind : Otui::kSheetKindDocument; }
}  // namespace

LRESULT CButton::OpenDialog(const std::string& name) {
  std::unique_ptr<CDspDlg> dialog;
  try {
    dialog = CDspCreator().CreateDialog(m_uiInfo, m_dataMgr, HasPermission(), name);
  } catch (const std::exception&) {
    return 0;
  }
  if (!dialog) return 0;
  dialog->SetParentWnd(m_dialog);
  return static_cast<LRESULT>(RunButtonDialogCommand(dialog.get(), m_dataMgr, GetFeatureName()));
}

INT64 CButton::RunDefault() { return CUICmd_Default(m_dataMgr, SheetKindOf(m_uiInfo), m_owner).Execute(); }

INT64 CButton::RunDefaultFuncID1646() {
  return CUICmd_Default_FuncID1646(m_dataMgr, SheetKindOf(m_uiInfo), m_owner).Execute();
}

INT64 CButton::RunDefaultAll() { return CUICmd_DefaultAll(m_dataMgr, SheetKindOf(m_uiInfo)).Execute(); }

}  // namespace Otpf
