#pragma once
// Items of the public devmode's fields, of the driver and model versions
// and names, and the paper-size numbers of the output, perfect-binding and
// security-marking paper settings. The field adapters work on the devmode
// given, or on the manager's public devmode when none is.

#include "pf/ddm/DdmAdapter.h"

namespace Otpf {

// The driver's version, packed into item 0x102 as 4.6.6 bits.
inline constexpr char kDriverVersionText[] = "6.9.4.1";

// Paper numbers of the output size: the same as the paper (no output size
// of its own), and a form outside the fixed sizes (security marking).
inline constexpr LONG kOutputSameAsPaper = 267;
inline constexpr LONG kOutputCustomForm = 262;

// Base of the field adapters: the devmode to work on.
class CDdmAdpt_DevmodeField : public CDdmSingleItemAdapter {
 public:
  using CDdmSingleItemAdapter::CDdmSingleItemAdapter;

 protected:
  // The devmode given, else the manager's public devmode; null when neither.
  const DEVMODEW* Target(const DEVMODEW* devmode);
  DEVMODEW* Target(DEVMODEW* devmode);
};

// 0x1: dmDeviceName (at most its 32 characters). Read only.
class CDdmAdpt_DeviceName : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_DeviceName(IDeviceModelMgr* manager);
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// 0x2: dmSpecVersion. Read only.
class CDdmAdpt_SpecVersion : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_SpecVersion(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x3: dmDriverVersion. Read only.
class CDdmAdpt_DMDriverVersion : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_DMDriverVersion(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x6: dmFields.
class CDdmAdpt_DMFields : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_DMFields(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x13: dmFormName; a name must leave room for its terminator.
class CDdmAdpt_FormName : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_FormName(IDeviceModelMgr* manager);
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// 0xA dmPaperWidth, 0x9 dmPaperLength (unsigned).
class CDdmAdpt_PaperWidthLength : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_PaperWidthLength(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x14 dmPrintQuality, 0x15 dmYResolution (signed).
class CDdmAdpt_ResolutionPQYR : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_ResolutionPQYR(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0xE: dmPrintQuality x 65536 + dmYResolution; a write sets the quality only.
class CDdmAdpt_PrintQuality : public CDdmAdpt_DevmodeField {
 public:
  explicit CDdmAdpt_PrintQuality(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x102: the driver's version. Read only.
class CDdmAdpt_DriverVersion : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_DriverVersion(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;

  // "a.b.c[.d]" -> a (4 bits), b (6), c (6); a missing or unnumbered part
  // counts 0.
  static LONG Pack(const char* version);
};

// 0x101, 0x200C, 0x701: item 0x102's low 16 bits. Read only.
class CDdmAdpt_DMStructVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DMStructVersion(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x103: the printer's driver name. Read only.
class CDdmAdpt_ModelName : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_ModelName(IDeviceModelMgr* manager);
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// 0x106: the output paper's number ("OutputPaperSize", "FitToNewPage");
// 267 for the paper's own size, 311 and 312 the long sizes.
class CDdmAdpt_OutputPaperSize : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_OutputPaperSize(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x106 for the security-marking handler: numbers above 9999 read 262.
// Read only.
class CDdmAdpt_OutputPaperSizeForSWB : public CDdmAdpt_OutputPaperSize {
 public:
  using CDdmAdpt_OutputPaperSize::CDdmAdpt_OutputPaperSize;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x8 for the security-marking handler: the "PaperSize" option's
// "*DdmMap:", 256 without one. Read only.
class CDdmAdpt_PaperSizeForSWB : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_PaperSizeForSWB(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
};

// 0x7260 "FinishingSize", 0x725D "BodyPaperSize", 0x7273 "CoverPaperSize":
// the paper number of the option.
class CDdmAdpt_PaperSize_PerfectBinding : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperSize_PerfectBinding(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

}  // namespace Otpf
