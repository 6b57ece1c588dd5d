#pragma once
// The data-manager facade: the one object through which plug-in objects,
// displays, controls and messages read and change settings. The model
// declares it; the manager's stage implements it (pf/manager/DataMgrImpl.h),
// since it carries out constraint actions and keeps devmode settings in step,
// which are the work of the stages above the model.
//
// The interface is the core a facade must answer, one shape per question
// where the shapes are one question; the questions it shares with the
// device model manager are IQueryCore's. The other shapes (wide and number
// forms, name vectors, indexes, display names as text, the number forms of
// the constraint actions) are free functions over it in ModelQueries.h and
// DataQueries.h, so the facade and every double answer them alike.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include "pf/model/QueryCore.h"

namespace Otpf {

class CCstFeaturesInfo;
class CCstMessageCreator;
class CCstOptionsInfo;
class CDDAttribute;
class CDeviceDescription_PlugIn;
class CFinalSolutionsInfo;
class CWhyCstInfo;
class ICstHandler;
class IDeviceModelMgr;
class ILayoutHandler;
class IResourceHandler;

using OptionSnapshot = std::map<std::string, std::string>;

class IDataMgr : public IQueryCore {
 public:
  ~IDataMgr() override = default;

  virtual void SetDeviceModelMgr(IDeviceModelMgr* manager) = 0;
  virtual void SetLayoutHandler(ILayoutHandler* handler) = 0;
  virtual void SetConstraintHandler(ICstHandler* handler) = 0;
  virtual void SetResourceHandler(IResourceHandler* handler) = 0;
  virtual void SetPsCoreHelper(IPrintCoreHelperPS* helper) = 0;
  // The core's user-interface helper and the object it gave with the
  // property-sheet call; used only for "UsedPSMemory".
  virtual void SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ uiObject) = 0;
  virtual void SetUniCoreHelper(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDescriptionAccess(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(BYTE* privateDevmode) = 0;

  virtual HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) = 0;
  // The manager's current option of the feature; on failure the empty text
  // and E_FAIL.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override = 0;
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) = 0;
  // A first pair naming "UsedPSMemory" goes to the core's user-interface
  // helper alone; the other pairs are then not written. Every other write
  // of that feature (SetOption, the shapes over it, SetOptionString) goes
  // to the helper too.
  virtual HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                      DWORD* result) = 0;
  virtual HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) = 0;
  // S_OK only when the feature answered S_OK, E_FAIL otherwise; but
  // "UsedPSMemory" answers the helper's own answer (E_INVALIDARG for a value
  // that does not fit), which is why this shape is a question of its own.
  virtual HRESULT SetOptionString(const std::string& feature, const std::string& option) = 0;

  // Constraint actions for choosing the option with the given handler (the
  // caller's, possibly an override); true when the choice was written. The
  // message form binds its messages to the "String" resource modules and
  // the owner window (a creator of the constraint stage, above the model, so
  // the facade makes it).
  virtual bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                                   ICstHandler* handler, HWND ownerWindow) = 0;
  virtual bool ExecuteConstraintAction(const std::string& feature, const std::string& option, ICstHandler* handler,
                                       CCstMessageCreator* creator) = 0;
  virtual bool ApplyConstraintAction(const std::string& feature, const std::string& option,
                                     ICstHandler* handler) = 0;

  // A text attribute of the top level with a constraint macro in it
  // resolved by the manager; a question of its own, since the facade's core
  // has no macro resolution of the manager's (EvaluateMacro asks the
  // constraint handler).
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) = 0;
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) = 0;
  // "*Bitmap:" and "*Bitmap2:" give a name and a value with its constraint
  // macro resolved.
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size) = 0;
  // "*Bitmap:", "*Bitmap2:" and "*Icon:" give a name and a value with its
  // constraint macro resolved.
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const BYTE** data, DWORD* size) = 0;

  // A snapshot is null without a manager.
  virtual std::unique_ptr<OptionSnapshot> CreateOptionSnapshot() = 0;
  virtual void RestoreOptionSnapshot(const OptionSnapshot& snapshot) = 0;
  virtual HRESULT SavePreservedValues(HANDLE printer, DWORD kind) = 0;
  virtual void LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) = 0;
  virtual void SetPrinter(HANDLE printer) = 0;
  virtual HANDLE GetPrinter() = 0;
  virtual bool GetSaveFlag() = 0;
  virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;
  virtual HRESULT GetDeviceFontNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetDeviceFontSubstNames(const std::string& font, std::vector<WString>& names) = 0;

  virtual bool EnumResourceDlls(std::list<std::string>& names) = 0;
  // The default resource module list of the kind ("String" or "Layout").
  virtual bool GetResourceDlls(const std::string& kind, WString& list) = 0;
  virtual bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool EnumTabs(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool FindLayouts(const std::string& name, std::list<std::string>& names, bool sortUnique) = 0;
  virtual bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) = 0;
  virtual bool GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) = 0;
  virtual bool GetFeature(const std::string& name, std::string& feature) = 0;
  virtual bool GetFeatures(const std::string& name, std::vector<std::string>& features) = 0;
  virtual INT32 GetLayoutTypeID(const std::string& name) = 0;
  virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;
  virtual INT32 GetLayoutLevel(const std::string& name) = 0;

  // The two caller values pass through to the constraint handler unread
  // (the framework passes 0 and 0).
  virtual bool CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) = 0;
  virtual bool GetHiddenFeatures(CCstFeaturesInfo*& hidden) = 0;
  virtual bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   CCstOptionsInfo& states) = 0;
  // Tests choosing the option against the constraints and puts the settings
  // back afterwards; the why record gets the strongest action code and the
  // causes.
  virtual bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why) = 0;
  virtual bool CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                           const std::string& option, CWhyCstInfo& why) = 0;
  // The (feature, option) changes that make choosing the option consistent;
  // true when a solution was found.
  virtual bool SearchFinalSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                    const std::string& option, CFinalSolutionsInfo& solutions) = 0;
  virtual bool UpdateFeatureStates() = 0;
  virtual DWORD GetFeatureState(const std::string& feature) = 0;
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& results) = 0;

  virtual HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) = 0;
  virtual void SetDirectory(const WString& directory) = 0;
  // A string of the manager's description's resource modules.
  virtual bool LoadDescriptionString(UINT id, WString& text) = 0;
  virtual bool LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) = 0;
  virtual bool LoadStringFromList(const WString& list, UINT id, WString& text) = 0;

  // The collaborators (not owned by the caller).
  virtual IDeviceModelMgr* GetDeviceModelMgr() = 0;
  virtual ICstHandler* GetConstraintHandler() = 0;
  virtual ILayoutHandler* GetLayoutHandler() = 0;
  virtual IResourceHandler* GetResourceHandler() = 0;
};

}  // namespace Otpf
