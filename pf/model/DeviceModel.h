#pragma once
// A device model: one source of features for the device model manager. It
// lists feature and option names, reads and changes the current option of a
// feature, answers attributes and loads and saves the values it keeps.
//
// Names are narrow UTF-8 texts compared exactly. Name lists and attribute
// data handed out belong to the answering model (or the description) and
// stay valid while it lives; callers neither change nor free them. Attribute
// answers are (type, data, size in bytes) with the print core's
// EATTRIBUTE_DATATYPE codes.
//
// The base answers E_NOTIMPL, leaving every output alone, for each operation
// a model does not answer: the manager asks its models in turn and takes the
// first that answers, so a model that did nothing must not report success.

#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace Otpf {

class CDDAttribute;

class CDeviceModel {
 public:
  CDeviceModel() = default;
  virtual ~CDeviceModel() = default;
  CDeviceModel(const CDeviceModel&) = delete;
  CDeviceModel& operator=(const CDeviceModel&) = delete;

  // Appends one key per feature, in the model's order.
  virtual HRESULT PrepareFeatureKeys(std::vector<DxdNodeRef>& /*keys*/) { return E_NOTIMPL; }
  virtual HRESULT ReservedOperation() { return E_NOTIMPL; }
  virtual HRESULT EnumFeatures(DxdValueArray* /*names*/, DWORD* /*count*/) { return E_NOTIMPL; }
  virtual HRESULT EnumOptionsByKey(const DxdNodeRef* /*key*/, DxdValueArray* /*names*/, DWORD* /*count*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT EnumOptions(const char* /*feature*/, DxdValueArray* /*names*/, DWORD* /*count*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT GetFontSubstitution(const WCHAR* /*trueTypeFont*/, WString& /*deviceFont*/) { return E_NOTIMPL; }
  // The feature's value as bytes; `size` in: the buffer's size, out: the
  // bytes written or needed.
  virtual HRESULT GetBinaryValue(const char* /*feature*/, BYTE* /*buffer*/, DWORD* /*size*/) { return E_NOTIMPL; }
  virtual HRESULT GetOption(const char* /*feature*/, const char** /*option*/) { return E_NOTIMPL; }
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* /*devmode*/, DWORD /*devmodeSize*/, const char* /*feature*/,
                                       const char** /*option*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT SetFontSubstitution(const WCHAR* /*trueTypeFont*/, const WCHAR* /*deviceFont*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT SetBinaryValue(const char* /*feature*/, const BYTE* /*data*/, DWORD /*size*/) { return E_NOTIMPL; }
  // `result` (when given) is 0 once the option is set.
  virtual HRESULT SetOption(const PRINT_FEATURE_OPTION* /*pair*/, DWORD* /*result*/) { return E_NOTIMPL; }
  virtual HRESULT SetOptionInDevmode(DEVMODEW* /*devmode*/, DWORD /*devmodeSize*/,
                                     const PRINT_FEATURE_OPTION* /*pair*/, DWORD* /*result*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT SetOptionsInDevmode(DEVMODEW* /*devmode*/, DWORD /*devmodeSize*/, BOOL /*resolveConflicts*/,
                                      const PRINT_FEATURE_OPTION* /*pairs*/, DWORD /*count*/, DWORD* /*written*/,
                                      DWORD* /*result*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT GetFeatureAttributeByKey(const DxdNodeRef* /*key*/, const char* /*attribute*/, DWORD* /*type*/,
                                           const BYTE** /*data*/, DWORD* /*size*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT GetFeatureAttribute(const char* /*feature*/, const char* /*attribute*/, DWORD* /*type*/,
                                      const BYTE** /*data*/, DWORD* /*size*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT GetGlobalAttribute(const char* /*attribute*/, DWORD* /*type*/, const BYTE** /*data*/,
                                     DWORD* /*size*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT GetOptionAttributeByKey(const DxdNodeRef* /*key*/, const char* /*option*/,
                                          const char* /*attribute*/, DWORD* /*type*/, const BYTE** /*data*/,
                                          DWORD* /*size*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT GetOptionAttribute(const char* /*feature*/, const char* /*option*/, const char* /*attribute*/,
                                     DWORD* /*type*/, const BYTE** /*data*/, DWORD* /*size*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT ReservedOperation2() { return E_NOTIMPL; }

  // Binds `object` to the attribute's node, so that callers can walk the
  // values below it.
  virtual HRESULT GetGlobalAttributeObject(const char* /*attribute*/, CDDAttribute& /*object*/) { return E_FAIL; }
  virtual HRESULT GetFeatureKeyAttributeObject(const DxdNodeRef* /*key*/, const char* /*attribute*/,
                                               CDDAttribute& /*object*/) {
    return E_FAIL;
  }
  virtual HRESULT GetFeatureAttributeObject(const char* /*feature*/, const char* /*attribute*/,
                                            CDDAttribute& /*object*/) {
    return E_FAIL;
  }
  virtual HRESULT GetOptionKeyAttributeObject(const DxdNodeRef* /*key*/, const char* /*option*/,
                                              const char* /*attribute*/, CDDAttribute& /*object*/) {
    return E_FAIL;
  }
  virtual HRESULT GetOptionAttributeObject(const char* /*feature*/, const char* /*option*/,
                                           const char* /*attribute*/, CDDAttribute& /*object*/) {
    return E_FAIL;
  }

  // Stores the current values for the event kind / reads them back.
  virtual HRESULT SavePreservedValues(HANDLE /*printer*/, DWORD /*kind*/) { return E_NOTIMPL; }
  virtual HRESULT LoadPreservedValues(HANDLE /*printer*/, DWORD /*kind*/) { return E_NOTIMPL; }
  // The devmode parts and core helpers are borrowed; a model keeps the last
  // one given.
  virtual void AttachPublicDevmode(DEVMODEW* /*devmode*/) {}
  virtual void AttachPrivateDevmode(BYTE* /*privatePart*/) {}
  virtual void AttachPsCoreHelper(IPrintCoreHelperPS* /*helper*/) {}
  virtual void AttachUniCoreHelper(IPrintCoreHelperUni* /*helper*/) {}
  virtual HRESULT SaveNamedSetting(HANDLE /*printer*/, WString /*name*/) { return E_NOTIMPL; }
  virtual HRESULT LoadNamedSetting(HANDLE /*printer*/, WString /*name*/) { return E_NOTIMPL; }

  virtual HRESULT EnumDeviceFonts(DxdValueArray* /*names*/, DWORD* /*count*/) { return E_FAIL; }
  virtual HRESULT ReservedOperation3() { return E_FAIL; }
  virtual HRESULT GetDeviceFontAttribute(const char* /*font*/, const char* /*attribute*/, DWORD* /*type*/,
                                         const BYTE** /*data*/, DWORD* /*size*/) {
    return E_FAIL;
  }
  virtual HRESULT GetDeviceFontAttributeObject(const char* /*font*/, const char* /*attribute*/,
                                               CDDAttribute& /*object*/) {
    return E_FAIL;
  }

  // The state of the feature in a storage scope (0 to 8) of the model's
  // value store; 3 where the model keeps no such scopes.
  virtual DWORD GetFeatureStateInScope(DWORD /*scope*/, const char* /*feature*/) { return 3; }
};

}  // namespace Otpf
