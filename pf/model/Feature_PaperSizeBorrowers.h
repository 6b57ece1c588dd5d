#pragma once
// Features that choose or describe a paper without being the job's paper
// size: the size the output is scaled to ("OutputPaperSize"), the paper of
// each margins entry ("MarginsEntryN_PaperSize"), the paper of the watermark
// preview ("wmPreviewPaperSize"), and the limits of the custom size
// ("CustomPageWidth", "CustomPageLength"). The first three borrow their
// options and option attributes from "PaperSize" through the manager.

#include <string>

#include "pf/model/Feature_PaperSize.h"

namespace Otpf {

class CFeature_OutputPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_OutputPaperSize(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                           const DxdNodeRef& node, BYTE needOptionUpdate = 1);

  // "SameAsPaperSize", the fixed papers the device can output to and the
  // custom forms within the custom size limits.
  HRESULT GetOptionList(const char* const** names, DWORD* count) override;
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  // Takes over an inheriting feature's choice, and goes back to the factory
  // default when the chosen form's name changed since it was stored.
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;

 private:
  void Inherit();
  // The CRC of the option's form name as answered; 0 when unread.
  bool FormNameCrc(const char* option, WORD& crc);
  void StoreChoice(const char* option);

  WString m_sameAsName;
  LONG m_localSize[2] = {};  // width, length of a local form, micrometres
};

class CFeature_MarginsPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_MarginsPaperSize(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                            const DxdNodeRef& node, BYTE needOptionUpdate = 1);

  // "NotDefined", the fixed papers, the common custom forms in the limits.
  HRESULT GetOptionList(const char* const** names, DWORD* count) override;
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  // The stored number back to the paper that has it; "NotDefined" when none.
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;

  // The number stored for an option: 0 for "NotDefined", the device code
  // ("*DdmMap:") of a fixed paper, else the custom form's number.
  std::string StoredNumber(const char* option);
  // 20000 to 65535 from the text of the display name before its last "(";
  // 0 when there is none.
  DWORD CustomFormNumber(const std::string& option);

 private:
  bool FixedPapers(std::vector<std::string>& options);
  bool CommonForms(std::vector<std::string>& options);
  // The "*DdmMap:" number of a paper; false without one.
  bool DeviceCode(const std::string& option, UINT32& code);

  WString m_notDefinedName;
  std::string m_readOption;
};

class CFeature_wmPreviewPaperSize : public CFeature_PaperSize_Common {
 public:
  using CFeature_PaperSize_Common::CFeature_PaperSize_Common;

  // The papers of "PaperSize" but the long ones and the custom size.
  HRESULT GetOptionList(const char* const** names, DWORD* count) override;
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;
};

class CFeature_CustomSize : public CFeature_PlugIn {
 public:
  CFeature_CustomSize(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                      const DxdNodeRef& node, BYTE needOptionUpdate = 0);

  // "*MaxValue:" and "*MinValue:" in tenths of a millimetre, from the
  // description or, for a PostScript description before version 1.2, from
  // the core's custom page size parameters. The size counts no terminator.
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  bool LimitsFromDescription();
  HRESULT LoadFromDescription();
  HRESULT LoadFromCore();

  std::string m_minimum;
  std::string m_maximum;
};

}  // namespace Otpf
