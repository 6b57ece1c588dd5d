#pragma once
// The plug-in's property sheets: the document sheet (printing preferences,
// an application's document properties) and the device sheet (printer
// properties). The sheet builds one tab per layout name of "DOCPROP" or
// "DEVPROP", and on OK settles the output bin, writes the devmode and saves
// the settings where the sheet's UI mode says. The core drives it through
// PropSheetPageCallback with the PROPSHEETUI_INFO reasons.

#include <memory>
#include <string>
#include <vector>

#include <compstui.h>
#include <printoem.h>
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/model/DataMgr.h"
#include "ui/common/BidiExe.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {
class CDspBase;
}  // namespace Otpf

namespace Otui {

class CPropSheet {
 public:
  CPropSheet(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction, int sheetKind,
             Otpf::IDataMgr* dataMgr, bool postScript);
  virtual ~CPropSheet();
  CPropSheet(const CPropSheet&) = delete;
  CPropSheet& operator=(const CPropSheet&) = delete;

  virtual LONG Init();
  // 0, or E_FAIL when the output bin cannot be settled (nothing is written
  // or saved then) or the settings cannot be stored.
  virtual LONG SetResult(PROPSHEETUI_INFO* info, SETRESULT_INFO* result);
  virtual LONG Destroy();
  virtual LONG BuildTabs();

  CSystemUIInfo& Context() { return m_context; }
  size_t TabCount() const { return m_tabs.size(); }
  const Otpf::CDspBase* Tab(size_t index) const { return m_tabs[index].get(); }

 protected:
  // The output-bin override's final solutions for the current settings.
  virtual void FindOutputBinSolutions(Otpf::CFinalSolutionsInfo& solutions);

  CSystemUIInfo m_context;
  Otpf::IDataMgr* m_dataMgr;
  bool m_postScript;
  std::vector<std::unique_ptr<Otpf::CDspBase>> m_tabs;
  bool m_comInitialised = false;

 private:
  // The recorded hand-off file when it is one of this user's; else a new one.
  void SettleHandOffFile();
  void RefreshCapabilities(int mode);
  // The settings could not be stored: the sheet stays open.
  void ShowNotSaved();
  LONG Settle(PROPSHEETUI_INFO* info, SETRESULT_INFO* result);
};

class CDocumentPropSheet : public CPropSheet {
 public:
  CDocumentPropSheet(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction,
                     Otpf::IDataMgr* dataMgr, bool postScript);
  ~CDocumentPropSheet() override;
  LONG Init() override;
  LONG Destroy() override;

 private:
  void LowerSheetCount();
  std::unique_ptr<BidiSettingsKey> m_countKey;
};

class CDevicePropSheet : public CPropSheet {
 public:
  CDevicePropSheet(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction,
                   Otpf::IDataMgr* dataMgr, bool postScript);
};

// The one entry through which the core's sheet calls reach the sheet.
LONG PropSheetPageCallback(CPropSheet* sheet, PROPSHEETUI_INFO* info, LPARAM lParam);

}  // namespace Otui
