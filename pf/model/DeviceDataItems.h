#pragma once
// The driver's device-data items by 16-bit id: numbers, texts and font
// records that applications read and write through a devmode. The device
// model manager hands them out (IDeviceModelMgr::GetDeviceDataItems); the
// adapter list of a manager with adapters serves them, and a manager
// without adapters answers with CNoDeviceDataItems.

#include <vector>

#include <windows.h>

// The device-data font records (92 bytes wide, 60 narrow).
struct tagLOGFONTW;
struct tagLOGFONTA;

namespace Otpf {

class IDeviceDataItems {
 public:
  virtual ~IDeviceDataItems() = default;

  virtual HRESULT SetDdmValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) = 0;
  virtual HRESULT GetDdmValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) = 0;
  virtual HRESULT SetDdmStringA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) = 0;
  virtual HRESULT GetDdmStringCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) = 0;
  virtual HRESULT GetDdmStringA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) = 0;
  virtual HRESULT SetDdmRecordW(WORD id, const tagLOGFONTW* record) = 0;
  virtual HRESULT SetDdmRecordA(WORD id, const tagLOGFONTA* record) = 0;
  virtual HRESULT GetDdmRecordW(WORD id, tagLOGFONTW* record) = 0;
  virtual HRESULT GetDdmRecordA(WORD id, tagLOGFONTA* record) = 0;
  virtual void GetDdmIds(std::vector<WORD>& ids) = 0;
  // The item's size; its storage class (0 number, 1 text, 2 record) when
  // `storageClass` is given.
  virtual DWORD GetDdmValueKind(WORD id, DWORD* storageClass) = 0;
  // Empties `values` first.
  virtual bool GetDdmValueList(WORD id, std::vector<LONG>& values) = 0;
};

// The items of a manager without adapters: every one fails (no ids, kind 0
// with nothing written, an emptied value list). Doubles derive from it and
// answer the few items they stand in for.
class CNoDeviceDataItems : public IDeviceDataItems {
 public:
  HRESULT SetDdmValue(DEVMODEW*, DWORD, WORD, LONG) override { return E_FAIL; }
  HRESULT GetDdmValue(const DEVMODEW*, DWORD, WORD, LONG*) override { return E_FAIL; }
  HRESULT SetDdmStringA(DEVMODEW*, DWORD, WORD, const char*, DWORD) override { return E_FAIL; }
  HRESULT GetDdmStringCached(const DEVMODEW*, DWORD, WORD, const WCHAR**) override { return E_FAIL; }
  HRESULT GetDdmStringA(const DEVMODEW*, DWORD, WORD, char*, DWORD*) override { return E_FAIL; }
  HRESULT SetDdmRecordW(WORD, const tagLOGFONTW*) override { return E_FAIL; }
  HRESULT SetDdmRecordA(WORD, const tagLOGFONTA*) override { return E_FAIL; }
  HRESULT GetDdmRecordW(WORD, tagLOGFONTW*) override { return E_FAIL; }
  HRESULT GetDdmRecordA(WORD, tagLOGFONTA*) override { return E_FAIL; }
  void GetDdmIds(std::vector<WORD>&) override {}
  DWORD GetDdmValueKind(WORD, DWORD*) override { return 0; }
  bool GetDdmValueList(WORD, std::vector<LONG>& values) override {
    values.clear();
    return false;
  }
};

}  // namespace Otpf
