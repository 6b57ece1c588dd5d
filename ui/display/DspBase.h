#pragma once
// The base of every display: one layout of the device description (a tab,
// a dialog or a child page) bound to the sheet context and the data
// manager. It owns the open sequence that runs once per property sheet when
// its first page initialises: the printer's preserved settings are loaded
// by UI mode, the description's open actions run, inconsistent settings are
// repaired and the user's decimal separator reaches the model. Messages that
// must wait until the page is on the screen are kept as children.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

class CFinalSolutionsInfo;

// Something the open sequence queued for the page to show once it appears.
class CDspChild {
 public:
  virtual ~CDspChild() = default;
  virtual int Show() = 0;
};

class CDspBase {
 public:
  CDspBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  virtual ~CDspBase();
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;

  // Makes the display's page; 0 on success. Displays without a page of the
  // core's sheet make nothing.
  virtual LONG Create() { return 0; }
  virtual void SetParentWnd(HWND window) { m_parentWnd = window; }
  virtual const std::string& GetName() const { return m_name; }
  virtual Otui::CSystemUIInfo* GetSystemUIInfo() const { return m_info; }
  virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
  virtual HWND GetParentWnd() const { return m_parentWnd; }
  virtual bool HasPermission() const { return m_permission; }
  virtual HPROPSHEETPAGE GetPageHandle() const { return m_page; }
  virtual void SetPageHandle(HPROPSHEETPAGE page) { m_page = page; }
  // The open sequence. With `once` it does nothing when an earlier page of
  // the same sheet ran it (the data manager's save flag is set).
  virtual void Open(bool once, HWND window);
  // True unless "pfsst_UseToolTip" is "Off".
  virtual bool UseToolTip();
  virtual void DeleteChildren();

  // The children queued by the open sequence, in order.
  const std::vector<std::unique_ptr<CDspChild>>& Children() const { return m_children; }

  // The rules of the open sequence, each on its own for the tests of the
  // displays that derive.
  void RunOpenActions();
  void CheckHeaderFooterLimit();
  void ApplyStringFeatures();
  // The option a feature falls back to: the customised default, else the
  // option in the printer's default devmode, else the first "DefaultOption"
  // value without one. False when none can be told.
  bool ResolveDefaultOption(const std::string& feature, std::string& option);
  void CheckJobTypeOnOpen();
  bool IsSamplePrintWithOneCopy();
  bool IsJobTypeWithoutUserId();
  void CheckSecurePasscodeOnOpen();
  void CheckMarginsOnOpen();
  void CheckPaperSourceOnOpen();
  void CheckEcoOutputSizeOnOpen();
  void ApplyDecimalSeparator();
  // Choosing the option would touch a setting of the printer's properties.
  bool ChangesPrinterProperty(const std::string& feature, const std::string& option);
  bool HasPrinterPropertyFeature(const std::vector<std::string>& features);

 protected:
  // The feature's current option; false (and empty) when it cannot be read.
  bool Read(const std::string& feature, std::string& option);
  bool ReadIs(const std::string& feature, const char* option);
  void Set(const std::string& feature, const std::string& option);
  // Sets the feature to the first value of its "DefaultOption"; nothing
  // when the attribute gives none.
  void SetToFirstDefault(const std::string& feature);
  void ApplyPairs(const CFinalSolutionsInfo& solutions);
  HANDLE Printer();

  Otui::CSystemUIInfo* m_info;
  IDataMgr* m_dataMgr;
  std::string m_name;
  bool m_permission;
  HWND m_parentWnd = nullptr;
  HPROPSHEETPAGE m_page = nullptr;
  std::vector<std::unique_ptr<CDspChild>> m_children;
};

}  // namespace Otpf
