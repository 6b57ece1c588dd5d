#pragma once
// Description features whose value is not simply their stored option: the
// watermark's font record with a default font, the conflict-message switch
// kept in the user's registry, the finishing summary and the fit zoom
// computed from other settings, independent scaling that only the
// pre-configuration can offer, and the margin-shift position, which a fixed
// customisation does not hold.

#include <memory>
#include <string>

#include "pf/model/Feature_PlugIn.h"

struct tagLOGFONTW;

namespace Otpf {

class IResourceHandler;

// "wmLogfont": one LOGFONTW kept as 184 lower-case hexadecimal digits. A
// value of zero bytes, or a text of nothing but "0" characters, is no font:
// it reads as, and is stored as, the default font (72 high, weight 400,
// quality 2, character set and face name from the string module).
class CFeature_LogFont : public CFeature_PlugIn {
 public:
  static constexpr DWORD kRecordSize = 92;
  static constexpr UINT kCharSetStringId = 21090;
  static constexpr UINT kFaceNameStringId = 50109;

  CFeature_LogFont(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name, const DxdNodeRef& node,
                   BYTE needOptionUpdate);
  ~CFeature_LogFont() override;

  // "DefaultOption": the default record itself (92 bytes).
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  // Binary values are one record: another size is E_INVALIDARG, nothing
  // copied.
  HRESULT GetBinaryValueRaw(BYTE* buffer, DWORD* size) override;
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetBinaryValueRaw(const BYTE* data, DWORD size) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;

  // Builds the default record and its text once. Always true.
  virtual bool BuildDefaultLogFont();

  // The strings' source; made on the description's directory at
  // construction (tests give their own).
  void SetResourceHandler(std::unique_ptr<IResourceHandler> handler);

 private:
  // A read that means "not set" becomes the default's text.
  HRESULT DefaultIfUnset(HRESULT hr, const char** option);
  const char* DefaultText();

  bool m_built = false;
  DWORD m_valueSize = kRecordSize;
  std::unique_ptr<BYTE[]> m_default;      // one record
  std::unique_ptr<char[]> m_defaultText;  // its hexadecimal text and a zero
  std::unique_ptr<IResourceHandler> m_resources;
};

// "WarningDisplaying": "NotShow" once the user asked the conflict messages
// not to come back for this printer. The answer lives in the user's
// "DontShowMeThisDialogAgain" key under the printer's identity, beside the
// check box answers of the messages themselves.
class CFeature_WarningDisplaying : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;

  HRESULT GetOptionRaw(const char** option) override;
  // The registry answer whatever the devmode says.
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;

 private:
  std::string m_read;
};

// "FunctionSettings": the finishing summary ("FS_Staple", "FS_Punch_Offset"
// ...) from the finishing features. A devmode read answers what is stored.
class CFeature_FunctionSettings : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetOptionRaw(const char** option) override;
  // The summary of the current settings.
  const char* ComputeSummary();
};

// "SpecifyZoomValue": while "ApplicationZoom" is "Off", the zoom that fits
// the current paper onto the output paper, in percent.
class CFeature_SpecifyZoomValue : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  virtual HRESULT ComputeZoomValue(const char** option);

 private:
  char m_zoom[16] = {};
};

// "IndependentScaling": "Off" unless the pre-configuration shows the
// feature.
class CFeature_IndependentScaling : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
};

// "MarginShiftPosition": set and read past a fixed customisation; its
// devmode and binary operations keep the customisation rules.
class CFeature_MarginShiftPosition : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT GetOption(const char** option) override;
  HRESULT SetOption(const char* option, DWORD* result) override;
};

}  // namespace Otpf
