#pragma once
// Keeps the settings that exist twice in step: once as a plug-in feature of
// the description and once as a public devmode field or a core feature.
// Opening a sheet brings the plug-in features up to date from the public
// devmode; applying one writes the public fields from the features. The
// rules are fixed per setting and differ between Unidrv and the PostScript
// core. Every rule answers false on a failed read or write it depends on and
// leaves what it already wrote.

#include <string>

#include <prcomoem.h>
#include <windows.h>

namespace Otpf {

class CDMLiteAccess;
class IDeviceModelMgr;

class CModifyDevmode {
 public:
  // Reads and writes through the manager when given, else through the light
  // access; owns neither. `coreKind` 0 Unidrv, 1 PostScript core.
  CModifyDevmode(IDeviceModelMgr* manager, CDMLiteAccess* liteAccess, DWORD coreKind);
  virtual ~CModifyDevmode();

  // On apply, before the devmode is written. True when every rule held.
  bool SyncPublicDevmodeFromFeatures();
  // When a sheet opens. True when every rule held and a manager was there
  // to read "dmPaperSize".
  bool SyncFeaturesFromPublicDevmode();

  // Target "TTOption" or "TrueTypeFont"; false for another name.
  bool SyncTrueTypeFontOption(const std::string& target);
  // Target "InputBin" or "DefaultSource"; only with the application's tray
  // selection.
  bool SyncPaperSourceFields(const std::string& target);
  bool SyncIcmFields();
  bool SyncColorToDevmode();
  bool SyncColorFromDevmode();
  bool SyncZoomFields();
  // PostScript core. With a core helper the spooling value is the core's
  // "%MetafileSpooling" in the light access's devmode; with a printer the
  // cached collate capability counts.
  bool SyncCollateFields(IPrintCoreHelper* coreHelper, HANDLE printer);
  bool SyncPaperSizeFields();
  // PostScript core: the pages a sheet and the booklet the person chose
  // ("PageLayout" "Booklet" or "BookletLayout" "On") become the core's
  // "%PagePerSheet" ("Booklet", or the "*DdmMap:" number of the
  // "MultipleUp" option), which lays the sheets out.
  bool SyncPagesPerSheetToCore();
  bool ReapplyPaperSize();
  bool SyncCustomPaperSize();
  // The "PaperSize" option of that paper number whose size is the public
  // one; empty when none (or without a manager).
  std::string FindPaperSizeOption(WORD paperIndex);

  HRESULT GetOptionText(const std::string& feature, std::string& text);
  HRESULT GetOptionInt(const std::string& feature, LONG& number);
  HRESULT SetOptionText(const std::string& feature, const std::string& text);
  HRESULT SetOptionInt(const std::string& feature, LONG number);

 private:
  bool IsSetByPrintTicket();
  bool IsPclBitmapCountry();
  // Adds or removes bits of "DMFields".
  bool ChangeDmFields(DWORD bits, bool add);
  bool PaperSizeStep();

  IDeviceModelMgr* m_manager;
  CDMLiteAccess* m_liteAccess;
  DWORD m_coreKind;
};

}  // namespace Otpf
