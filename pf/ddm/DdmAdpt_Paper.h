#pragma once
// Items of paper, trays, layout and protected texts: the output paper size
// on the PostScript core, the tray module and the installed memory, the
// custom forms, the page composition, the mixed-paper orientation, the
// mailbox number, the passwords in plain form, the bidirectional switch and
// the fixed answers for items a description leaves out.

#include <string>
#include <vector>

#include "pf/ddm/DdmAdapter.h"

namespace Otpf {

// 0x106 on the PostScript core: the booklet's output size when booklet
// fitting is on, else the fit-to-page size; 267 when neither applies.
class CDdmAdpt_OutputPaperSize_PS : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_OutputPaperSize_PS(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// An item whose value is the position of a feature's current option in its
// option list.
class CDdmAdpt_OptionIndex : public CDdmSingleItemAdapter {
 public:
  CDdmAdpt_OptionIndex(IDeviceModelMgr* manager, WORD id, const char* feature);
  // 0 and E_FAIL for an unreadable option or one missing from the list.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // A position outside the list writes nothing and answers E_FAIL.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 private:
  bool Options(std::vector<std::string>& options);

  const char* m_feature;
};

// 0x1105: "TrayComposition" by position.
class CDdmAdpt_TrayModuleSelect : public CDdmAdpt_OptionIndex {
 public:
  explicit CDdmAdpt_TrayModuleSelect(IDeviceModelMgr* manager);
};

// 0x1103: "InstalledMemory" by position.
class CDdmAdpt_MemorySelect : public CDdmAdpt_OptionIndex {
 public:
  explicit CDdmAdpt_MemorySelect(IDeviceModelMgr* manager);
};

// 0x1105 on the models with two fixed tray compositions: 1 "4Tray", 2
// "4TrayHC"; the groups 0x7C0 and 0x860 have only the first.
class CDdmAdpt_TrayModuleSelect_Kisyu : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_TrayModuleSelect_Kisyu(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

  // The groups that make this adapter instead of the option-index one.
  static bool ServesGroup(WORD modelGroup);

 private:
  bool HasSingleComposition(const DEVMODEW* devmode, DWORD size);
};

// 0x1701 + n the width, 0x1715 + n the length of custom form n (0 to 19)
// in tenths of a millimetre, 0 without such a form. Writes change nothing.
class CDdmAdpt_CustomPaperSize : public CDdmAdapter {
 public:
  explicit CDdmAdpt_CustomPaperSize(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x1729 + n: the name of custom form n, empty without such a form. Writes
// change nothing.
class CDdmAdpt_CustomPaperName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_CustomPaperName(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// 0x141: 0 plain pages, 1 poster, 2 booklet ("PageLayout", "BookletLayout").
class CDdmAdpt_PageComposeType : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_PageComposeType(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // The poster needs a readable page language other than "PS".
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x148: "MixPageOrientation"; portrait is 1, landscape 0 on the models of
// the model-id group and 2 on the others.
class CDdmAdpt_MixPageOrientation : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_MixPageOrientation(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 private:
  LONG LandscapeValue(const DEVMODEW* devmode, DWORD size);
};

// 0x1B3: the mailbox number, "MailboxNumber" as text.
class CDdmAdpt_QuillcaseNo : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_QuillcaseNo(IDeviceModelMgr* manager);
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
};

// 0x7201 to 0x7208: the eight passwords in plain form, write only. The
// size follows the feature's "*MaxLength:"; the persistence layer scrambles
// what the description marks for it.
class CDdmAdpt_PasswordWithEncrypting : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PasswordWithEncrypting(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) override;
  DWORD GetValueKind(WORD id, DWORD* storageClass) override;
  // Always empty: a password is never read back through the items.
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  // An empty text keeps the stored password.
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;

  // The feature of an item; null for an id outside the table.
  static const char* FeatureOf(WORD id);

 private:
  // The characters "*MaxLength:" allows plus the terminator; 0 without it.
  DWORD Capacity(WORD id);
};

// 0x144F: the bidirectional switch of the device's feature set.
class CDdmAdpt_ConfigEnableBidi : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_ConfigEnableBidi(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// Fixed answers for the items a device needs (paper size, colour, quality,
// margins, grey printing, barcodes), each claimed only while the
// description gives its feature no "*DdmMap:".
class CDdmAdpt_RequisiteFeatures : public CDdmAdapter {
 public:
  explicit CDdmAdpt_RequisiteFeatures(IDeviceModelMgr* manager);
  // Asks the description at every call.
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
  // True when GetIds yields an id: the factory keeps the adapter only then.
  virtual bool HasIds();
};

}  // namespace Otpf
