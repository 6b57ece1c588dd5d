#pragma once
// The displays that run modally: a dialog opened from a control, a tree tab
// or a command, and a nested property sheet (a dialog layout with child
// pages) whose pages are child-page displays. The opener owns the display
// and deletes it after Open.

#include <memory>
#include <string>
#include <vector>

#include "ui/display/DspTab.h"

namespace Otpf {

// A page of a nested sheet: it fills its page header for the sheet and
// neither marks the sheet changed nor reports to the core's sheet.
class CDspPropPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnUpdateRequest(CMsgInfo* msg) override;
  INT_PTR OnApply(CMsgInfo* msg) override;
  // As the tab's header, without an activation context.
  virtual bool FillPageHeader(PROPSHEETPAGEW& page);
};

class CDspDlg : public CDspBasic {
 public:
  using CDspBasic::CDspBasic;
  LONG Create() override { return 0; }
  INT_PTR OnMessage(CMsgInfo* msg) override;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnCommand(CMsgInfo* msg) override;
  // The modal loop: IDOK, IDCANCEL, or the platform's error value.
  virtual INT_PTR Open();
  using CDspBasic::Open;
  virtual INT_PTR OnOK(CMsgInfo* msg);
  virtual INT_PTR OnCancel(CMsgInfo* msg);

 protected:
  // The module that holds the layout's dialog template and its id.
  HMODULE DialogModule(UINT& id);
};

// A dialog whose "IsOpen..." flag goes back to "False" when the dialog
// object goes, opened or not.
class CDspDlgWithOpenFlag : public CDspDlg {
 public:
  CDspDlgWithOpenFlag(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission,
                      const char* flag)
      : CDspDlg(info, dataMgr, std::move(name), permission), m_flag(flag) {}
  ~CDspDlgWithOpenFlag() override { m_dataMgr->SetOptionString(m_flag, "False"); }

 protected:
  const char* OpenFlag() const { return m_flag; }

 private:
  const char* m_flag;
};

// A dialog whose "IsOpen..." flag reads "True" from its opening until the
// dialog object goes.
class CDspDlgMarkedOpen : public CDspDlgWithOpenFlag {
 public:
  using CDspDlgWithOpenFlag::CDspDlgWithOpenFlag;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
};

class CDspPropSheet : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  ~CDspPropSheet() override;
  // IDOK, or IDCANCEL when the user cancelled or the sheet could not run
  // (the opener then restores its settings backup).
  INT_PTR Open() override;
  using CDspDlg::Open;
  // The page of that layout name shows first; the first page when no page
  // made has the name.
  virtual void SetStartPage(const std::string& name);
  // One page per layout item below the sheet that the child-page factory
  // knows, in order.
  virtual void CreatePages();

  const std::vector<std::unique_ptr<CDspPropPage>>& Pages() const { return m_pages; }
  int GetStartPage() const { return m_startPage; }

 private:
  std::vector<std::unique_ptr<CDspPropPage>> m_pages;
  int m_startPage = 0;
};

INT_PTR CALLBACK DspDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The plug-in module's activation context, active for the life of the
// scope (nothing when it cannot be made).
class CModuleActCtxScope {
 public:
  CModuleActCtxScope();
  ~CModuleActCtxScope();
  CModuleActCtxScope(const CModuleActCtxScope&) = delete;
  CModuleActCtxScope& operator=(const CModuleActCtxScope&) = delete;

 private:
  HANDLE m_context;
  ULONG_PTR m_cookie = 0;
  bool m_active = false;
};

}  // namespace Otpf
