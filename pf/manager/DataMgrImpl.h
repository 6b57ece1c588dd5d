#pragma once
// The data-manager facade over four collaborators that it does not own (the
// device model manager, the layout handler, the constraint handler and the
// resource handler). It adds the PostScript pseudo-feature "UsedPSMemory",
// the splitting of bitmap and icon values with their constraint macros,
// constraint actions with messages, and description strings.
//
// Every forwarding operation reaches its collaborator through the accessor
// (a derived facade may substitute one) and answers its failure (E_FAIL,
// false, null or nothing) when none is stored.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otpf {

class CDataMgr : public IDataMgr {
 public:
  CDataMgr() = default;
  ~CDataMgr() override = default;
  CDataMgr(const CDataMgr&) = delete;
  CDataMgr& operator=(const CDataMgr&) = delete;

  void SetDeviceModelMgr(IDeviceModelMgr* manager) override { m_manager = manager; }
  void SetLayoutHandler(ILayoutHandler* handler) override { m_layoutHandler = handler; }
  void SetConstraintHandler(ICstHandler* handler) override { m_constraintHandler = handler; }
  void SetResourceHandler(IResourceHandler* handler) override { m_resourceHandler = handler; }
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override;
  void SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ uiObject) override {
    m_coreUI = coreUI;
    m_uiObject = uiObject;
  }
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override;
  void SetDescriptionAccess(CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(BYTE* privateDevmode) override;

  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetOptionString(const std::string& feature, std::string& option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                              DWORD count, DWORD* written, DWORD* result) override;
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override;
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override;
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override;

  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           ICstHandler* handler, HWND ownerWindow) override;
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, ICstHandler* handler,
                               CCstMessageCreator* creator) override;
  bool ApplyConstraintAction(const std::string& feature, const std::string& option, ICstHandler* handler) override;

  HRESULT GetFeatureList(const char* const** names, DWORD* count) override;
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override;

  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) override;
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;

  DWORD GetFeatureType(const char* feature) override;
  DWORD GetInputType(const char* feature) override;
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override;
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override;

  std::unique_ptr<OptionSnapshot> CreateOptionSnapshot() override;
  void RestoreOptionSnapshot(const OptionSnapshot& snapshot) override;
  HRESULT SavePreservedValues(HANDLE printer, DWORD kind) override;
  void LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) override;
  void SetPrinter(HANDLE printer) override;
  HANDLE GetPrinter() override;
  bool GetSaveFlag() override;
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
  DEVMODEW* GetPublicDevmode() override;
  HRESULT GetDeviceFontNames(std::vector<std::string>& names) override;
  HRESULT GetDeviceFontSubstNames(const std::string& font, std::vector<WString>& names) override;
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override;

  bool EnumResourceDlls(std::list<std::string>& names) override;
  bool GetResourceDlls(const std::string& kind, WString& list) override;
  bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) override;
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override;
  bool FindLayouts(const std::string& name, std::list<std::string>& names, bool sortUnique) override;
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) override;
  bool GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) override;
  bool GetFeature(const std::string& name, std::string& feature) override;
  bool GetFeatures(const std::string& name, std::vector<std::string>& features) override;
  INT32 GetLayoutTypeID(const std::string& name) override;
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
  INT32 GetLayoutLevel(const std::string& name) override;

  bool CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) override;
  bool GetHiddenFeatures(CCstFeaturesInfo*& hidden) override;
  bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                           CCstOptionsInfo& states) override;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   const std::string& option, CWhyCstInfo& why) override;
  bool SearchFinalSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                            const std::string& option, CFinalSolutionsInfo& solutions) override;
  bool UpdateFeatureStates() override;
  DWORD GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& results) override;

  HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) override;
  void SetDirectory(const WString& directory) override;
  bool LoadDescriptionString(UINT id, WString& text) override;
  bool LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) override;
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override;

  IDeviceModelMgr* GetDeviceModelMgr() override { return m_manager; }
  ICstHandler* GetConstraintHandler() override { return m_constraintHandler; }
  ILayoutHandler* GetLayoutHandler() override { return m_layoutHandler; }
  IResourceHandler* GetResourceHandler() override { return m_resourceHandler; }

  // Name and value of a bitmap attribute of the feature ("*Bitmap:",
  // "*Bitmap2:"), the value's constraint macro resolved; nothing appended
  // when the manager fails or gives fewer than two texts.
  virtual HRESULT GetFeatureBitmapValues(const std::string& feature, const std::string& attribute,
                                         std::vector<std::string>& values);
  // The same for an option ("*Bitmap:", "*Bitmap2:", "*Icon:"), split at the
  // first "="; E_FAIL unless the manager gives exactly one text.
  virtual HRESULT GetOptionBitmapValues(const std::string& feature, const std::string& option,
                                        const std::string& attribute, std::vector<std::string>& values);
  // Hands the PostScript memory value to the core's user-interface helper:
  // "%PSMemory", the value, each zero-terminated, and an empty text.
  // E_FAIL without the helper, E_INVALIDARG for a value over 52 bytes.
  virtual HRESULT SetUsedPSMemory(const std::string& value, DWORD* result);

 private:
  // After a choice of one of the two TrueType settings, the other follows.
  void KeepTrueTypeChoicesInStep(const std::string& chosen);
  // The value itself, or the first result of its macro when it names one.
  std::string ResolveBitmapMacro(const std::string& value);

  IDeviceModelMgr* m_manager = nullptr;
  ICstHandler* m_constraintHandler = nullptr;
  ILayoutHandler* m_layoutHandler = nullptr;
  IResourceHandler* m_resourceHandler = nullptr;
  IPrintCoreUI2* m_coreUI = nullptr;
  POEMUIOBJ m_uiObject = nullptr;
};

}  // namespace Otpf
