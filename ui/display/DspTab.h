#pragma once
// The displays of the driver's property sheet: a display is one layout of
// the device description (a tab here) bound to the sheet context and the
// data manager; a tab adds its dialog page to the core's sheet and answers
// the sheet's notifications. Owned by whoever asked the factory for it.

#include <string>

#include <commctrl.h>
#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/shell/SystemUIInfo.h"

namespace Otpf {

class CDspBase {
 public:
  CDspBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  virtual ~CDspBase() = default;
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;

  // Makes the display's window or page; 0 on success.
  virtual LONG Create() { return 0; }
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Binds the window: its DWLP_USER slot points back to the display.
  void AttachWnd(HWND window);

  const std::string& GetName() const { return m_name; }
  HWND GetWnd() const { return m_window; }
  // The layout's "Title" text from the resource modules; empty without one.
  WString GetTitle();

 protected:
  // The open sequence's first step: the sheet context learns the window and
  // the UI mode is fixed when the sheet's first page opens.
  void Open(HWND window);

  Otui::CSystemUIInfo* m_info;
  IDataMgr* m_dataMgr;
  std::string m_name;
  bool m_permission;
  HWND m_window = nullptr;
  bool m_opened = false;
};

class CDspTab : public CDspBase {
 public:
  CDspTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDspTab() override;

  // Adds the page to the core's sheet: E_FAIL when the layout names no
  // dialog the resource modules hold or the sheet refuses the page.
  LONG Create() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  HPROPSHEETPAGE GetPageHandle() const { return m_page; }

 protected:
  virtual INT_PTR OnInitDialog();
  virtual INT_PTR OnSetActive();
  virtual INT_PTR OnApply();
  virtual INT_PTR OnKillActive();
  virtual INT_PTR OnQueryCancel();
  // The page's input is acceptable (no controls of their own yet: true).
  virtual bool Validate() { return true; }
  // Fills the page header as the sheet needs it; false without a dialog.
  bool FillPageHeader(PROPSHEETPAGEW& page);

 private:
  HPROPSHEETPAGE m_page = nullptr;
  HANDLE m_actCtx = INVALID_HANDLE_VALUE;
  WString m_title;
};

INT_PTR CALLBACK PropPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Otpf
