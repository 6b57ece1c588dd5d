#pragma once
// The adapter of every item that the device description defines: numbers
// and options are converted through the options' own numbers, texts pass
// through, font records are the feature's binary value.

#include "pf/ddm/DdmAdapter.h"

namespace Otpf {

class CDdmFeature;

class CDdmAdapter_SimpleMap : public CDdmAdapter {
 public:
  // The item table is the manager's, not owned.
  CDdmAdapter_SimpleMap(IDeviceModelMgr* manager, CDdmFeature* items);

  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  // Items larger than 4 bytes can be set but not read.
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // Records move at most the record's 92 bytes, fewer when the item is
  // smaller (the rest of a record read is zero); a larger item's value is
  // read whole and cut to the record.
  HRESULT SetRecordW(WORD id, LOGFONTW record) override;
  HRESULT SetRecordA(WORD id, LOGFONTA record) override;
  HRESULT GetRecordW(WORD id, LOGFONTW* record) override;
  HRESULT GetRecordA(WORD id, LOGFONTA* record) override;
  void GetIds(std::vector<WORD>& ids) override;
  DWORD GetValueKind(WORD id, DWORD* storageClass) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
  HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) override;
  HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) override;
  bool GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) override;

 private:
  // The feature of a font-record item and the bytes a record write moves.
  bool RecordItem(WORD id, std::string& feature, DWORD* bytes);

  CDdmFeature* m_items;
};

}  // namespace Otpf
