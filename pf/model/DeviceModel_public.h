#pragma once
// The public device model (model kind 2): eighteen fields of the public
// devmode that every application sees, presented as features with option
// names. It reads and writes the devmode in place and keeps only the texts it
// hands out. Declared in the global namespace, apart from the other models.

#include <array>
#include <list>
#include <map>
#include <string>

#include <windows.h>
#include "pf/model/DeviceModel.h"

// The public features, in the model's order; the core models leave these
// names out of their saved settings.
inline constexpr std::array<const char*, 18> kPublicFeatureNames = {
    "DMFields",  "dmPaperSize", "PaperLength", "PaperWidth",  "dmFormName",  "InputBin",
    "AppZoomValue", "Copies",   "ColorMode",   "TTOption",    "ICMMethod",   "ICMIntent",
    "Orientation", "Duplex",    "Collate",     "PaperType",   "PrintQuality", "YResolution",
};

class CDeviceModel_public : public Otpf::CDeviceModel {
 public:
  explicit CDeviceModel_public(DEVMODEW* devmode) : m_devmode(devmode) {}
  ~CDeviceModel_public() override = default;

  HRESULT EnumFeatures(Otpf::DxdValueArray* names, DWORD* count) override;
  // A field with named values: its option names; any other feature: E_FAIL
  // with an empty list.
  HRESULT EnumOptions(const char* feature, Otpf::DxdValueArray* names, DWORD* count) override;
  HRESULT GetOption(const char* feature, const char** option) override;
  // The field as text: numbers in decimal, the form name, or the name of the
  // field's value (S_OK without an answer when no name has that value, or the
  // form name is empty). E_INVALIDARG without a devmode, E_FAIL for an
  // unknown feature. The text stays valid until the feature is read again.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                               const char** option) override;
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // Numbers from their leading digits (0 without any), the form name cut to
  // the field, a named value by its name: E_INVALIDARG, the field unchanged,
  // for a name the field does not have.
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const PRINT_FEATURE_OPTION* pair,
                             DWORD* result) override;
  // E_FAIL with conflict resolution asked for more than one pair; else the
  // first pair only.
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                              const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written, DWORD* result) override;
  // "DisplayName" (the name, wide), "DefaultOption" and "OpenGroupType"
  // (empty); E_INVALIDARG for an unknown feature or a missing argument.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  // "DisplayName" of a named value only.
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  void AttachPublicDevmode(DEVMODEW* devmode) override { m_devmode = devmode; }
  // The eighteen fields under the printer's "Favorite" key, one string value
  // each; E_INVALIDARG without a printer or a name.
  HRESULT SaveNamedSetting(HANDLE printer, WString name) override;
  HRESULT LoadNamedSetting(HANDLE printer, WString name) override;

 private:
  const BYTE* KeepDisplayName(const char* name, DWORD* size);

  DEVMODEW* m_devmode;
  std::map<std::string, std::string> m_readTexts;
  std::list<WString> m_displayTexts;
};
