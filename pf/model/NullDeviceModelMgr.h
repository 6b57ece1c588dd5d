/*
 * Gives fixed answers to the device manager interface, so that a derived class overrides just the
 * questions it wants to answer. Setters drop their arguments, and no getter reflects an earlier
 * set call. Most failing queries leave their outputs untouched, so a caller has to check the
 * result before reading them. A few answers are not refusals: features count as enabled, and text
 * without a macro counts as resolved.
 */
#pragma once

#include <string>
#include <vector>

#include "pf/common/LoadEvent.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

// A manager without models: every operation answers "not there" (failures,
// no lists, null pointers, type 0, input type 11, event kind 10). The base
// of front ends and test doubles that answer a few questions themselves.
class CNullDeviceModelMgr : public IDeviceModelMgr {
 public:
  void SetPsCoreHelper(IPrintCoreHelperPS*) override {}
  void SetUniCoreHelper(IPrintCoreHelperUni*) override {}
  void SetDescriptionAccess(CDeviceDescription_PlugIn*) override {}
  // The pointer is not kept, so GetPublicDevmode still answers null after this call.
  void SetPublicDevmode(DEVMODEW*) override {}
  void SetPrivateDevmode(BYTE*) override {}
  HRESULT Open(DWORD, std::string*) override { return E_FAIL; }

  HRESULT GetBinaryValue(const char*, BYTE*, DWORD*) override { return E_FAIL; }
  // Unlike the other failing reads here, this one empties its output, so text from an earlier read
  // cannot be taken for the current option.
  HRESULT GetOptionString(const std::string&, std::string& option) override {
    option.clear();
    return E_FAIL;
  }
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char*, const char**) override { return E_FAIL; }
  HRESULT SetOptionsInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) override {
    return E_FAIL;
  }
  HRESULT SetBinaryValue(const char*, const BYTE*, DWORD) override { return E_FAIL; }
  // The result pointer is not written, so a caller that reads it after the failure sees its own
  // initial value.
  HRESULT SetOption(const char*, const char*, DWORD*) override { return E_FAIL; }

  // Neither the list pointer nor the count is set. Code that loops over them without checking for
  // failure would use whatever they held before.
  HRESULT GetFeatureList(const char* const**, DWORD*) override { return E_FAIL; }
  HRESULT GetOptionList(const char*, const char* const**, DWORD*, DWORD) override { return E_FAIL; }

  HRESULT GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) override { return E_FAIL; }
  HRESULT GetGlobalAttributeObject(const char*, CDDAttribute&) override { return E_FAIL; }
  // The vector is neither cleared nor filled, so values that a caller collected earlier stay in
  // it.
  HRESULT GetFeatureAttributeValues(const std::string&, const std::string&, std::vector<std::string>&) override {
    return E_FAIL;
  }
  HRESULT GetFeatureAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) override { return E_FAIL; }
  HRESULT GetOptionAttributeValues(const std::string&, const std::string&, const std::string&,
                                   std::vector<std::string>&) override {
    return E_FAIL;
  }
  HRESULT GetOptionAttribute(const char*, const char*, const char*, DWORD*, const BYTE**, DWORD*) override {
    return E_FAIL;
  }

  DWORD GetFeatureType(const char*) override { return 0; }
  DWORD GetInputType(const char*) override { return 11; }
  HRESULT GetFeatureDisplayName(const char*, const WCHAR**) override { return E_FAIL; }
  HRESULT GetOptionDisplayName(const char*, const char*, const WCHAR**) override { return E_FAIL; }

  HRESULT SavePreservedValues(HANDLE, DWORD) override { return E_FAIL; }
  void LoadPreservedValues(HANDLE, DWORD, bool, DWORD) override {}

  void SetPrinter(HANDLE) override {}
  HANDLE GetPrinter() override { return nullptr; }
  CDeviceDescription_PlugIn* GetDescriptionAccess() override { return nullptr; }
  bool GetSaveFlag() override { return false; }

  HRESULT GetFontSubstitution(const WCHAR*, WString&) override { return E_FAIL; }
  HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_FAIL; }

  DEVMODEW* GetPublicDevmode() override { return nullptr; }

  HRESULT GetDeviceFontNames(std::vector<std::string>&) override { return E_FAIL; }
  HRESULT GetDeviceFontSubstNames(const std::string&, std::vector<WString>&) override { return E_FAIL; }
  HRESULT GetDeviceFontAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) override { return E_FAIL; }

  DWORD GetEventKind() override { return kLoadNone; }
  DWORD GetOpenMode() override { return 0; }
  bool IsDevmodeEmulation() override { return false; }
  CSwbInfo* GetSwbInfo() override { return nullptr; }
  CForm* GetForms() override { return nullptr; }
  bool GetCustomizeState() override { return false; }

  HRESULT Reopen(DWORD) override { return E_FAIL; }
  const DevmodeEmulationConfig* GetPreConfig() override { return nullptr; }
  IPrintCoreHelperPS* GetPsCoreHelper() override { return nullptr; }
  IPrintCoreHelperUni* GetUniCoreHelper() override { return nullptr; }

  // The interface returns a reference, so null is not possible here and a member object stands in.
  // The reference is valid only as long as this manager lives.
  IDeviceDataItems& GetDeviceDataItems() override { return m_noItems; }

  bool ApplyFinalSolutions() override { return false; }
  bool UpdateFeatureStates() override { return false; }
  // Answers true although no feature can be read, so code that asks this first goes on to the
  // failing queries. A derived class that needs disabled features must override it.
  bool IsFeatureEnabled(const std::string&) override { return true; }

  void SetCallerInfo(WORD, DWORD) override {}
  // Either pointer may be null. Those given are set to zero, whatever SetCallerInfo received
  // before.
  DWORD GetCallerInfo(WORD* value16, DWORD* value32) override {
    if (value16 != nullptr) *value16 = 0;
    if (value32 != nullptr) *value32 = 0;
    return 0;
  }

  // The kind is dropped, so GetEventKind goes on answering kLoadNone.
  void SetEventKind(DWORD) override {}

  // True means that the text can be used as it stands: "A4" passes, while "@A4" is refused and
  // left unchanged. The test for empty text must come first, because front() on an empty string is
  // undefined.
  bool ResolveMacroText(std::string& text) override { return text.empty() || text.front() != '@'; }

  void ResetFeatureToDefault(const std::string&) override {}

 private:
  CNoDeviceDataItems m_noItems;
};

}  // namespace Otpf
