#pragma once
// The paper-source features of the description. "InputBin" (the tray)
// keeps the PostScript core's own "InputSlot" in step with itself both ways,
// through the trays' keyword-map aliases; under Unidrv it is a plain
// description feature. "DefaultSource" answers "FormSource" while the public
// devmode asks for the source by form.

#include <string>

#include "pf/model/Feature_PlugIn.h"

namespace Otpf {

class CFeature_InputBin : public CFeature_PlugIn {
 public:
  // The maker also calls LoadOptionKeywordMap once it is made, so that every
  // tray's alias is known even without a feature-level keyword map.
  using CFeature_PlugIn::CFeature_PlugIn;

  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;

  // Whether the tray's alias is the slot (true when either is unknown).
  bool IsBinConsistent(const char* option);
  bool IsBinConsistentInDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* option);
  // The tray follows the slot (the first tray of the slot that the HCF
  // macro does not exclude), else the slot follows the tray.
  void SyncBinFromSlot(const char** option);
  void SyncBinFromSlotInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* option);
  void SetSlotFromBin(const char* option);
  void SetSlotFromBinInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* option);

 private:
  bool FollowsSlot() const;
  // The first tray (key order) of the slot not excluded by the HCF macro.
  bool TrayOfSlot(const std::string& slot, std::string& tray);

  std::string m_tray;  // the tray last answered after following the slot
};

class CFeature_DefaultSource : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;

  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;

  // "FormSource" with S_OK when the devmode (the public one when none is
  // given) has dmDefaultSource DMBIN_FORMSOURCE; else E_FAIL.
  HRESULT GetFormSourceFromDevmode(const DEVMODEW* devmode, const char** option);

 private:
  char m_formSource[16] = "FormSource";
};

}  // namespace Otpf
