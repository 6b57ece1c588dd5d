#pragma once
// Job, text and font items: job type, N-up page order, delayed printing
// time, the network address, passwords in their scrambled form, font
// sizes, the stamp's names and colour, the object adjustment summary, the
// few-colour switch and the model id.

#include "pf/ddm/DdmAdapter.h"

namespace Otpf {

// 0x14E the job type, 0x150 the form-registration job ("JobType").
class CDdmAdpt_PrintType : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PrintType(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  // The fax job only where "JobType" offers it.
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x108: the page order of N-up ("MultipleUp", "ImageOrder"). Under the
// PostScript core only on the system that reads it.
class CDdmAdpt_NupType : public CDdmAdapter {
 public:
  explicit CDdmAdpt_NupType(IDeviceModelMgr* manager);
  // Asked at every call: the current "PDLKind" decides.
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x1C3 the hour, 0x1C4 the minute of "DelayedPrintTime" (hour x 256 +
// minute).
class CDdmAdpt_DelayedPrintTime : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DelayedPrintTime(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x2011 an IPv4, 0x2015 an IPv6 address: the one "NetworkAddress" holds.
class CDdmAdpt_NetworkAddress : public CDdmAdapter {
 public:
  explicit CDdmAdpt_NetworkAddress(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// Eight passwords, each item the scrambled form of its feature's plain
// text; the size follows the feature's "*MaxLength:".
class CDdmAdpt_Password : public CDdmAdapter {
 public:
  explicit CDdmAdpt_Password(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) override;
  DWORD GetValueKind(WORD id, DWORD* storageClass) override;
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  // A text that does not unscramble is refused: the password stays.
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;

  // The feature of an item; null for an id outside the table.
  static const char* FeatureOf(WORD id);
};

// 0x1411: "*ModelID:" of the description.
class CDdmAdpt_ModelID : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_ModelID(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x181: "FontSetupNotAppFontSize" in tenths of a point.
class CDdmAdpt_DefaultFontSize : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_DefaultFontSize(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x167: "HFFontSize" in points.
class CDdmAdpt_HeaderLFHeight : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_HeaderLFHeight(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x12A: the stamp names, a view of the description's text item 0x129.
class CDdmAdpt_StampNameList : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_StampNameList(IDeviceModelMgr* manager);
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// 0x12D: the stamp colour, the description's item 0x73F.
class CDdmAdpt_StampColor : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_StampColor(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x111: the kinds of object that carry colour adjustments (bits 1, 2, 4),
// from the description's items 0x522 and 0x112 to 0x11D. Read only.
class CDdmAdpt_AdjustObject : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_AdjustObject(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x1421 few-colour printing (0 for "PCL"), 0x1406 its fixed code. Read only.
class CDdmAdpt_FewColorPrint : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FewColorPrint(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

}  // namespace Otpf
