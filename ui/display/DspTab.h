#pragma once
// A page of the driver's property sheet: the tab adds its dialog page to
// the core's sheet and answers the sheet's notifications; its first page
// to initialise runs the open sequence. Owned by the sheet.

#include <string>

#include <commctrl.h>
#include <windows.h>
#include "ui/display/DspBasic.h"

namespace Otpf {

class CDspTab : public CDspBasic {
 public:
  CDspTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDspTab() override;

  // Adds the page to the core's sheet: E_FAIL when the layout names no
  // dialog the resource modules hold or the sheet refuses the page.
  LONG Create() override;
  INT_PTR OnMessage(CMsgInfo* msg) override;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;

  virtual INT_PTR OnUpdateRequest(CMsgInfo* msg);
  virtual INT_PTR OnSetActive(CMsgInfo* msg);
  virtual INT_PTR OnApply(CMsgInfo* msg);
  virtual INT_PTR OnKillActive(CMsgInfo* msg);
  virtual INT_PTR OnReset(CMsgInfo*) { return 0; }
  virtual INT_PTR OnQueryCancel(CMsgInfo* msg);
  virtual INT_PTR OnDeferredInit(CMsgInfo* msg);

 protected:
  // The page header as the sheet needs it; false without a dialog.
  bool FillHeader(PROPSHEETPAGEW& page);

 private:
  HANDLE m_actCtx = INVALID_HANDLE_VALUE;
};

// An activation context made from the plug-in module's own manifest;
// INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateModuleActCtx();

INT_PTR CALLBACK PropPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Otpf
