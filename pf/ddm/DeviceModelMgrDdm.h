#pragma once
// The device model manager with device-data items: the manager of the
// device models, plus the adapters that serve the items by id. The
// rendering plug-in makes one per device context, the user-interface
// plug-in one per plug-in object.

#include "pf/ddm/DdmAdapterList.h"
#include "pf/manager/DeviceModelMgrImpl.h"

namespace Otpf {

class CDeviceModelMgrDdm : public CDeviceModelMgr {
 public:
  CDeviceModelMgrDdm();
  // The item table and the adapters go first, then the manager's own
  // features, models and lists.
  ~CDeviceModelMgrDdm() override;

  HRESULT SetDdmValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  HRESULT GetDdmValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetDdmStringA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) override;
  HRESULT GetDdmStringCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) override;
  HRESULT GetDdmStringA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) override;
  HRESULT SetDdmRecordW(WORD id, const tagLOGFONTW* record) override;
  HRESULT SetDdmRecordA(WORD id, const tagLOGFONTA* record) override;
  HRESULT GetDdmRecordW(WORD id, tagLOGFONTW* record) override;
  HRESULT GetDdmRecordA(WORD id, tagLOGFONTA* record) override;
  void GetDdmIds(std::vector<WORD>& ids) override;
  DWORD GetDdmValueKind(WORD id, DWORD* storageClass) override;
  bool GetDdmValueList(WORD id, std::vector<LONG>& values) override;

  // The manager's load with the extra flag off, then the adapters are made
  // (once: the settings they map are those of this manager).
  void LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) override;

  // Makes the adapters; callers that read items call it before their first
  // request. A second call does nothing.
  virtual void CreateDdmAdapters();

 private:
  CDdmItems m_items;
};

}  // namespace Otpf
