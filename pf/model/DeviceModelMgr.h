#pragma once
// The device model manager's interface: it owns the device models of one
// plug-in object or one device context and answers every question on
// features, options and attributes by feature name. Names and options are
// narrow UTF-8 keywords, compared exactly.
//
// Declared so far: the operations that the framework's lower layers call
// (the customisation checks, the shared job records, the text checks, the
// job header and the devmode handler's default devmode). The manager itself declares the rest in their
// order as it grows.

#include <list>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>

namespace Otpf {

class IDeviceModelMgr {
 public:
  virtual ~IDeviceModelMgr() = default;

  // The feature's current option as wide text; an error when the feature is
  // unknown. Also answers the pseudo-features "DocPropFileName" (the
  // document-property file's path, empty when there is none) and
  // "DecimalComma" (the decimal-comma text).
  virtual HRESULT GetOptionWide(const std::string& feature, WString& option) = 0;
  // The feature's current option; on failure the empty text and E_FAIL.
  virtual HRESULT GetOptionString(const std::string& feature, std::string& option) = 0;
  // Writes feature/option pairs into a devmode image of `size` bytes (null:
  // the current settings); the feature of the first pair answers for the
  // whole array. `written` and `result` are set when given.
  virtual HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                      DWORD* result) = 0;

  // Appends the feature keywords of the device model; E_FAIL when the list
  // cannot be read.
  virtual HRESULT GetFeatureNameList(std::list<std::string>& names) = 0;
  // The feature keywords built when the model was opened (owned by the
  // manager) and their count; E_INVALIDARG on a null argument.
  virtual HRESULT GetFeatureList(const char* const** names, DWORD* count) = 0;
  // Append the feature's option keywords in description order. Selection 0
  // is the full list; for "PaperSize" other values are bit sets of the
  // paper-size option groups. E_FAIL for an unknown feature.
  virtual HRESULT GetOptionNameVector(const std::string& feature, std::vector<std::string>& names,
                                      DWORD selection) = 0;
  virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& names, DWORD selection) = 0;

  // A text attribute of the description's top level (the caller names the
  // keyword itself, as "*PDCTID:"), with constraint macros in it resolved.
  // E_INVALIDARG when the attribute is not text.
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) = 0;
  // Appends every value of the feature's attribute ("DefaultOption",
  // "*CustomizeFlag:", ...).
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  // One attribute of the feature as (type, data, size): the print core's
  // EATTRIBUTE_DATATYPE, data owned by the manager until its next call of
  // the kind, size in bytes (a text's with its zero).
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size) = 0;
  // Appends every value of the option's attribute ("PaperDimension": width
  // and length; "FormPaperType": a number).
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values) = 0;

  // Brings the feature states in line with the constraints (making the
  // manager's constraint handler on first use); false when no handler can be
  // made.
  virtual bool UpdateFeatureStates() = 0;

  // The spooler handle of the printer the manager serves.
  virtual HANDLE GetPrinter() = 0;
};

}  // namespace Otpf
