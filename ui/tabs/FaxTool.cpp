#include "ui/tabs/FaxTool.h"

namespace Otpf {

CButton_FaxExeTool::CButton_FaxExeTool(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                       int style, std::string owner)
    : CButton_DOT(info, dataMgr, parent, std::move(name), style, std::move(owner)),
      m_fax(std::make_unique<CDFaxHandlerProxy>(info, dataMgr)) {}

// The module goes before the button part.
CButton_FaxExeTool::~CButton_FaxExeTool() { m_fax.reset(); }

int CButton_FaxExeTool::GetEffectiveState() {
  // The phone book is the module's own window; without the module the
  // button would do nothing and say nothing, so it shows it cannot.
  const int state = CButton_DOT::GetEffectiveState();
  if (state == kCtrlStateHidden || (m_fax && m_fax->IsLoaded())) return state;
  return kCtrlStateDisabled;
}

LRESULT CButton_FaxExeTool::OnCommand(CMsgInfo* msg) {
  if (m_fax && m_fax->IsLoaded() && m_fax->PrepareCall() != 0) {
    const WString folder = m_fax->GetFaxDataFolder();
    const CDFaxHandlerProxy::ModuleRecord* module = m_fax->GetModuleRecord();
    if (!folder.empty() && module->uiPhonebook != nullptr) module->uiPhonebook(m_dialog, folder.c_str());
  }
  return CButton_DOT::OnCommand(msg);
}

}  // namespace Otpf
