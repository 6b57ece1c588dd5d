#pragma once
// The core-driver device models (model kind 1): the features of the core
// driver beneath the plug-in, Unidrv over its GPD or the PostScript core over
// its PPD. They hold no values: every question goes to the core's helper,
// which is borrowed (neither referenced nor released), and its answers (lists,
// option names, attribute data) pass through unchanged, owned by the core.
// Helper calls run without a fault guard: a fault inside the core is the
// core's, not covered up as a failure of the model.

#include <list>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include "pf/model/DeviceModel.h"

namespace Otpf {

class CDeviceModel_GpdPpd : public CDeviceModel {
 public:
  explicit CDeviceModel_GpdPpd(IPrintCoreHelper* helper) : m_helper(helper) {}
  ~CDeviceModel_GpdPpd() override;

  HRESULT EnumFeatures(DxdValueArray* names, DWORD* count) override;
  HRESULT EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) override;
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) override;
  // The core's current setting, or the option in the devmode the model
  // reads from (ReadFromDevmode); SetOption writes where GetOption reads.
  HRESULT GetOption(const char* feature, const char** option) override;
  // A device context's model answers from the context's own devmode (its
  // public part and the core's part after it), never from the core's
  // current setting, which is the context enabled last: another context's
  // orientation, paper or resolution would print this one's job. The
  // devmode must outlive the model, or be replaced; null returns to the
  // core's current setting.
  void ReadFromDevmode(DEVMODEW* devmode) { m_devmode = devmode; }
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                               const char** option) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
  // One pair with conflict resolution on: the core resolves the constraints
  // of its own description.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                              const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written, DWORD* result) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override = 0;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override = 0;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override = 0;
  // The named saved setting of the core's savable features under the
  // printer's "Favorite" key: one string value per feature. E_INVALIDARG
  // without a printer or a name, E_FAIL when the features cannot be listed.
  HRESULT SaveNamedSetting(HANDLE printer, WString name) override;
  // Reads them back, each set with conflict resolution.
  HRESULT LoadNamedSetting(HANDLE printer, WString name) override;

  // The core features in the core's order, less the public model's names and
  // the installable options (attribute "OpenGroupType" "InstallableOptions");
  // false, the vector empty, when the core cannot list them.
  virtual bool GetSavableFeatureNames(std::vector<std::string>& names);

 protected:
  IPrintCoreHelper* Helper() const { return m_helper; }
  void ReplaceHelper(IPrintCoreHelper* helper) { m_helper = helper; }
  // A wide copy that the model keeps until it is destroyed; null when the
  // text is not UTF-8.
  const WCHAR* KeepWideText(const char* text);

 private:
  IPrintCoreHelper* m_helper;
  DEVMODEW* m_devmode = nullptr;
  std::list<WString> m_wideTexts;
};

// Over Unidrv's helper: the core answers no attributes through it; the
// installable options are told by its UI helper.
class CDeviceModel_Gpd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Gpd(IPrintCoreHelperUni* helper) : CDeviceModel_GpdPpd(helper) {}
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  void AttachUniCoreHelper(IPrintCoreHelperUni* helper) override { ReplaceHelper(helper); }
};

// Over the PostScript core's helper, which answers the PPD's attributes. The
// display name of a pseudo-feature ("%PSMemory") and of its options is the
// name itself, answered without asking the core.
class CDeviceModel_Ppd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Ppd(IPrintCoreHelperPS* helper) : CDeviceModel_GpdPpd(helper), m_psHelper(helper) {}
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  void AttachPsCoreHelper(IPrintCoreHelperPS* helper) override {
    m_psHelper = helper;
    ReplaceHelper(helper);
  }

 private:
  bool PseudoDisplayName(const char* feature, const char* name, const char* attribute, const BYTE** data);

  IPrintCoreHelperPS* m_psHelper;
};

}  // namespace Otpf
