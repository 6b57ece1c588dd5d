#pragma once
// The device model manager: owns the three device models of one plug-in
// object or device context (in its container) and one feature object per
// feature name, and answers every question by feature name.
//
// The feature map is built once, at the first successful Open: the
// description's features in description order (less those whose keyword map
// names a core feature the core lacks), then the core's own features that no
// description feature covers; public and system features are in the map but
// not in the name list. Later opens only re-bind helpers and devmodes.
//
// The manager keeps the core kind of the helper it was given and hands it to
// what it makes; it also publishes it as the process-wide kind for code that
// has no owner to ask, but never reads that back.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/devmode/DevmodeEmulation.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"

namespace Otpf {

class CFeature;
class ICstHandler;

class CDeviceModelMgr : public IDeviceModelMgr {
 public:
  CDeviceModelMgr();
  ~CDeviceModelMgr() override;
  CDeviceModelMgr(const CDeviceModelMgr&) = delete;
  CDeviceModelMgr& operator=(const CDeviceModelMgr&) = delete;

  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override;
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override;
  void SetDescriptionAccess(CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(BYTE* privatePart) override;
  // E_FAIL, the opened flag clear, when the description model or the core
  // model is missing or either cannot list its features.
  HRESULT Open(DWORD mode, std::string* why = nullptr) override;

  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetOptionString(const std::string& feature, std::string& option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                              DWORD count, DWORD* written, DWORD* result) override;
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override;
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override;

  HRESULT GetFeatureList(const char* const** names, DWORD* count) override;
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override;

  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) override;
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;

  DWORD GetFeatureType(const char* feature) override;
  DWORD GetInputType(const char* feature) override;
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** text) override;
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** text) override;

  HRESULT SavePreservedValues(HANDLE printer, DWORD kind) override;
  void LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) override;
  // Takes each installed option (a "DEVICE_OPTIONS" feature) again as it
  // is, through the constraints and without messages.
  void ReconcileWithInstalledOptions();

  void SetPrinter(HANDLE printer) override;
  HANDLE GetPrinter() override;
  CDeviceDescription_PlugIn* GetDescriptionAccess() override;
  bool GetSaveFlag() override;

  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;

  DEVMODEW* GetPublicDevmode() override;

  HRESULT GetDeviceFontNames(std::vector<std::string>& names) override;
  HRESULT GetDeviceFontSubstNames(const std::string& font, std::vector<WString>& names) override;
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override;

  DWORD GetEventKind() override;
  DWORD GetOpenMode() override;
  bool IsDevmodeEmulation() override;
  CSwbInfo* GetSwbInfo() override;
  CForm* GetForms() override;
  bool GetCustomizeState() override;

  HRESULT Reopen(DWORD mode) override;
  const DevmodeEmulationConfig* GetPreConfig() override;
  IPrintCoreHelperPS* GetPsCoreHelper() override;
  IPrintCoreHelperUni* GetUniCoreHelper() override;

  // None here: the derived manager of the item adapters serves them.
  IDeviceDataItems& GetDeviceDataItems() override;

  // Loads for kind 4, computes the final solutions and sets them; false when
  // either step failed. Pairs that were found are set even when the
  // output-bin rules were ambiguous: they carry enforced settings.
  bool ApplyFinalSolutions() override;
  bool UpdateFeatureStates() override;
  bool IsFeatureEnabled(const std::string& feature) override;

  void SetCallerInfo(WORD value16, DWORD value32) override;
  DWORD GetCallerInfo(WORD* value16, DWORD* value32) override;

  // The manager's own steps of the solutions, the loads and the resets.
  HRESULT CheckBeforeSolutions();
  // False without a handler, and when the output-bin rules propose more than
  // one pair (none of them is set; the perfect-binding rule and the
  // "Printing"/"START" solutions still run into `solutions`).
  bool ComputeFinalSolutions(CFinalSolutionsInfo& solutions);
  // Sets every pair in list order; false when any was refused.
  bool SetFinalSolutions(CFinalSolutionsInfo& solutions);

  void SetEventKind(DWORD kind) override;

  bool ResolveMacroText(std::string& text) override;
  void AddPublicFeatures();

  // Resets to "DefaultOption" (the customised default where there is one).
  void ResetFeatureGroup(DWORD kind, DWORD flag);
  void ResetAndRefresh(DWORD kind, DWORD extra);
  void ResetCustomizedFeatures();
  void ResetTemporaryFeatures();
  void ResetFeatureIfCustomized(const std::string& feature);
  void ResetFeatureToDefault(const std::string& feature) override;

  // The feature object of the exact name, or null.
  CFeature* FindFeature(const char* name) const;
  CFeature* FindFeature(const std::string& name) const { return FindFeature(name.c_str()); }
  // The constraint handler given away, null when none was made: the manager
  // makes a new one on its next use. Adopting one replaces (and frees) the
  // manager's own; the caller binds it to this manager.
  std::unique_ptr<ICstHandler> TakeConstraintHandler();
  ICstHandler* PeekConstraintHandler() const { return m_cstHandler.get(); }
  void AdoptConstraintHandler(std::unique_ptr<ICstHandler> handler);
  // The core kind of the helper given (kCoreKindNotGiven before one is).
  DWORD GetCoreKind() const { return m_coreKind; }
  bool IsOpened() const { return m_opened != 0; }
  CDeviceModelContainer& GetContainer() { return m_container; }

 protected:
  CDeviceModel* Model(DWORD kind) { return m_container.GetModel(kind); }
  // The constraint handler, made on first use; null when none can be made.
  ICstHandler* ConstraintHandler();
  // The description that the process holds for the printer, else the one
  // given to the manager.
  CDeviceDescription_PlugIn* PrinterDescription();

 private:
  // Equipment that a description feature shares with the core driver
  // through its keyword map, as the printer's default devmode holds it,
  // over the devmode the model reads.
  void TakePrintersCoreEquipment();
  HRESULT BuildFeatureMap(std::string& why);
  void Rebind();
  // Puts the feature under its name unless the name is taken.
  void AddFeature(std::unique_ptr<CFeature> feature);
  // The core model's answer for a name the map lacks: whenever a core model
  // exists (`psOnly` false), or only on an opened PostScript core.
  CDeviceModel* CoreFallback(bool psOnly);
  void ApplyPerfectBindingRule();

  DWORD m_eventKind = kLoadNone;
  HANDLE m_printer = nullptr;
  BYTE m_saveFlag = 0;
  DEVMODEW* m_publicDevmode = nullptr;
  IPrintCoreHelperPS* m_psHelper = nullptr;
  IPrintCoreHelperUni* m_uniHelper = nullptr;
  CDeviceDescription_PlugIn* m_description = nullptr;
  BYTE* m_privatePart = nullptr;
  CDeviceModelContainer m_container;
  // Keyed by the feature's own name, which lives as long as the feature.
  std::unordered_map<std::string_view, std::unique_ptr<CFeature>> m_features;
  std::vector<const char*> m_featureNames;
  std::vector<std::string> m_coreOnlyNames;
  DWORD m_descriptionNameCount = 0;
  std::unique_ptr<ICstHandler> m_cstHandler;
  WORD m_callerValue16 = 0;
  DWORD m_callerValue32 = 0;
  std::unique_ptr<CSwbInfo> m_swbInfo;
  CManagerForms m_forms;
  DevmodeEmulationConfigPtr m_preConfig;
  bool m_preConfigRead = false;
  BYTE m_openMode = 0;
  BYTE m_opened = 0;
  BYTE m_customizeState = 0;
  DWORD m_coreKind = kCoreKindNotGiven;
  CNoDeviceDataItems m_noItems;
};

}  // namespace Otpf
