#pragma once
// Description features whose default option comes from the running system
// rather than from the description: the user's country and measurement,
// the pre-configuration file, the output's colour and the installed
// components. Only "DefaultOption" is computed; every other attribute is the
// description's. A customised default of the driver still wins, because the
// feature base applies it above the raw answer.

#include <string>
#include <vector>

#include "pf/model/Feature_PlugIn.h"

namespace Otpf {

// True when the owner reads the feature and its option is exactly `option`.
bool IsFeatureOptionEqual(IDeviceModelMgr* owner, const char* feature, const char* option);

// Whether the outside credential component is installed: its in-process
// server can be created on this thread.
bool IsHelperComServerAvailable();

// The accounting mode: "Standard" unless the feature set is "OT" and the
// credential component is installed, when the description's default stands.
class CFeature_AccountingSystem : public CFeature_PlugIn {
 public:
  CFeature_AccountingSystem(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                            const DxdNodeRef& node, BYTE needOptionUpdate);
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  const std::string m_standard = "Standard";
};

// The shared forms folder of the description's maker, as UTF-8.
class CFeature_FormFolder : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string m_folder;
};

// An empty special-pages record: a zero-filled block whose size the
// description's "*DataType:" count gives.
class CFeature_SpecialPageSummary : public CFeature_PlugIn {
 public:
  CFeature_SpecialPageSummary(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                              const DxdNodeRef& node, BYTE needOptionUpdate);
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

  static constexpr DWORD kDefaultBlockSize = 8283;

 private:
  DWORD m_blockSize = kDefaultBlockSize;
  std::vector<BYTE> m_block;
};

// The "TTOption" that goes with a "TrueTypeFont" option: "Bitmap" when the
// TrueType fonts are downloaded ("UseTrueTypeFont") or the page language is
// PCL in a country whose PCL TrueType fonts go as bitmaps, else "SubDev".
const char* TTOptionForTrueTypeFont(const std::string& trueTypeFont, bool pclBitmapCountry);

// The TrueType font handling of a PCL page language: pre-configured, else by
// the user's country. The pre-configuration knows "TrueTypeFont" only:
// "TTOption" takes the option that goes with it.
class CFeature_TrueTypeFont : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  // "Bitmap"/"UseTrueTypeFont" for a Cyrillic or Greek country, else
  // "SubDev"/"UseTrueTypeFontReplacePrinterFont" ("TTOption"/other names).
  virtual const char* GetLocaleDefault();

 private:
  std::string m_default;
};

// The watermark preview in colour unless the output is monochrome.
class CFeature_PreviewInColor : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
};

// "Millimeter" under a metric user locale, else "Inches"; kept once read.
class CFeature_Units : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string m_default;
};

// Pre-configured, else the user's country's row, else the fallback.
class CFeature_RegionalPaperSetting : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string m_default;
};

class CFeature_SwitchPaperSize : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string m_default;
};

}  // namespace Otpf
