#pragma once
// The fax tab's tool button: opens the fax module's phone book on the
// shared fax data folder.

#include <memory>

#include "ui/controls/DFaxHandlerProxy.h"
#include "ui/tabs/BasicControls.h"

namespace Otpf {

class CButton_FaxExeTool : public CButton_DOT {
 public:
  CButton_FaxExeTool(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                     std::string owner);
  ~CButton_FaxExeTool() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // Greyed while the fax module is missing: a press could do nothing.
  int GetEffectiveState() override;

  const CDFaxHandlerProxy* GetFaxProxy() const { return m_fax.get(); }

 private:
  std::unique_ptr<CDFaxHandlerProxy> m_fax;
};

}  // namespace Otpf
