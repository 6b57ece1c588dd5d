#pragma once
// The device model manager's interface: it owns the device models of one
// plug-in object or one device context and answers every question on
// features, options and attributes by feature name. Names and options are
// narrow UTF-8 keywords, compared exactly.
//
// The interface is the core a manager must answer, mostly one shape per
// question; the questions it shares with the data-manager facade are
// IQueryCore's. The other shapes (text, number and wide forms, name vectors,
// snapshots) are free functions over it in ModelQueries.h, so every manager
// and every double answers them alike. Texts and lists handed out through pointers
// stay owned by the manager, its features or its models until their next
// call of the same kind.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include "pf/model/DeviceDataItems.h"
#include "pf/model/QueryCore.h"

namespace Otpf {

class CDDAttribute;
class CDeviceDescription_PlugIn;
class CFinalSolutionsInfo;
class CForm;
class CSwbInfo;
struct DevmodeEmulationConfig;

// Feature name -> option text, in name order; made by the manager, owned by
// the caller.
using OptionSnapshot = std::map<std::string, std::string>;

class IDeviceModelMgr : public IQueryCore {
 public:
  ~IDeviceModelMgr() override = default;

  // Set-up: the setters only store (borrowed, not owned); Open consumes them.
  virtual void SetPsCoreHelper(IPrintCoreHelperPS* helper) = 0;
  virtual void SetUniCoreHelper(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDescriptionAccess(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(BYTE* privatePart) = 0;
  // Builds the feature map at the first call; later calls re-bind the
  // stored inputs to the models. A failure says why in `why`, when given,
  // in words for the person (the description's own message included).
  virtual HRESULT Open(DWORD mode, std::string* why = nullptr) = 0;

  // Reading and changing options.
  // The feature's value as bytes; `size` in: the buffer's size, out: the
  // bytes written or needed.
  virtual HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) = 0;
  // The feature's current option; on failure the empty text and E_FAIL.
  // Also answers the pseudo-features "DocPropFileName" (the
  // document-property file's path, empty when there is none) and
  // "DecimalComma" (the decimal-comma text). The layout stage asks this
  // too, as its current options; the wide and number forms follow it.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override = 0;
  // The value as stored in the given devmode, not the current one.
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) = 0;
  // Writes feature/option pairs into a devmode image of `size` bytes (null:
  // the current settings); the feature of the first pair answers for the
  // whole array. `written` and `result` are set when given.
  virtual HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                      DWORD* result) = 0;
  virtual HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) = 0;
  // Writing one option and the lists: IQueryCore.

  // Attributes: (type, data, size) with the print core's EATTRIBUTE_DATATYPE
  // codes, size in bytes (a text's with its zero).
  // An attribute of the top level (the caller names the keyword itself, as
  // "*PDCTID:"): asks the description, core and public models in turn; the
  // first S_OK.
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) = 0;
  // Appends every value of the feature's attribute ("DefaultOption",
  // "*CustomizeFlag:", ...).
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size) = 0;
  // Appends every value of the option's attribute ("PaperDimension": width
  // and length; "FormPaperType": a number).
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const BYTE** data, DWORD* size) = 0;

  // Types and display names: IQueryCore.

  // Persisted settings for an event kind (5: the setting "SettingName"
  // names).
  virtual HRESULT SavePreservedValues(HANDLE printer, DWORD kind) = 0;
  virtual void LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) = 0;

  // The spooler handle of the printer the manager serves.
  virtual void SetPrinter(HANDLE printer) = 0;
  virtual HANDLE GetPrinter() = 0;
  virtual CDeviceDescription_PlugIn* GetDescriptionAccess() = 0;
  // True once a load was forced.
  virtual bool GetSaveFlag() = 0;

  virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) = 0;

  virtual DEVMODEW* GetPublicDevmode() = 0;

  virtual HRESULT GetDeviceFontNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetDeviceFontSubstNames(const std::string& font, std::vector<WString>& names) = 0;
  // A font's attribute: IQueryCore.

  // The kind of the last load (10 before any), the mode of the last open.
  virtual DWORD GetEventKind() = 0;
  virtual DWORD GetOpenMode() = 0;
  // "DevmodeEmulation" is not "Off" and the ".cfg" table is there.
  virtual bool IsDevmodeEmulation() = 0;
  virtual CSwbInfo* GetSwbInfo() = 0;
  // The manager's own forms front (CManagerForms), bound to it at each
  // call: its printer, decimal comma and description's form limits. Null
  // for a manager that keeps no forms.
  virtual CForm* GetForms() = 0;
  // Whether the driver is customised, as found at the first open.
  virtual bool GetCustomizeState() = 0;

  virtual HRESULT Reopen(DWORD mode) = 0;
  // The devmode-emulation table of the ".cfg" file (null before the first
  // open or without one).
  virtual const DevmodeEmulationConfig* GetPreConfig() = 0;
  virtual IPrintCoreHelperPS* GetPsCoreHelper() = 0;
  virtual IPrintCoreHelperUni* GetUniCoreHelper() = 0;

  // The device-data items by 16-bit id (owned by the manager).
  virtual IDeviceDataItems& GetDeviceDataItems() = 0;

  // Constraint solutions and feature states.
  virtual bool ApplyFinalSolutions() = 0;
  // Brings the feature states in line with the constraints (making the
  // manager's constraint handler on first use); false when no handler can be
  // made.
  virtual bool UpdateFeatureStates() = 0;
  virtual bool IsFeatureEnabled(const std::string& feature) = 0;

  // Two values the user-interface plug-in keeps here for the devmode
  // synchronisation; not interpreted by the manager.
  virtual void SetCallerInfo(WORD value16, DWORD value32) = 0;
  virtual DWORD GetCallerInfo(WORD* value16, DWORD* value32) = 0;

  virtual void SetEventKind(DWORD kind) = 0;

  // A text beginning with "@" becomes the first option of the constraint
  // macro it names; false (text unchanged) when the macro does not resolve.
  virtual bool ResolveMacroText(std::string& text) = 0;

  // Resets to "DefaultOption".
  virtual void ResetFeatureToDefault(const std::string& feature) = 0;
};

}  // namespace Otpf
