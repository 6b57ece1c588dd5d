#pragma once
// A list of device-data adapters with the map from item id to the adapter
// that serves it: the adapter registered first for an id keeps it. The
// item operations find the adapter and pass the call on; an id that no
// adapter serves fails (E_FAIL, size 0, an empty value list).

#include <memory>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "pf/model/DeviceDataItems.h"

namespace Otpf {

class CDdmAdapter;
class CDdmFeature;
class IDeviceModelMgr;

class CDdmAdapterList : public IDeviceDataItems {
 public:
  CDdmAdapterList();
  ~CDdmAdapterList() override;
  CDdmAdapterList(const CDdmAdapterList&) = delete;
  CDdmAdapterList& operator=(const CDdmAdapterList&) = delete;

  // Appends the adapter and maps each id it lists (0 never) that no earlier
  // adapter claimed.
  void Register(std::unique_ptr<CDdmAdapter> adapter);
  // Empties the map, then destroys the adapters in creation order.
  void Clear();
  CDdmAdapter* Find(WORD id) const;
  size_t Count() const { return m_adapters.size(); }

  HRESULT SetDdmValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  HRESULT GetDdmValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetDdmStringA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) override;
  HRESULT GetDdmStringCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) override;
  HRESULT GetDdmStringA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) override;
  HRESULT SetDdmRecordW(WORD id, const LOGFONTW* record) override;
  HRESULT SetDdmRecordA(WORD id, const LOGFONTA* record) override;
  HRESULT GetDdmRecordW(WORD id, LOGFONTW* record) override;
  HRESULT GetDdmRecordA(WORD id, LOGFONTA* record) override;
  // Appends every adapter's ids in creation order, not emptying the vector
  // first: an id served by two adapters is listed twice.
  void GetDdmIds(std::vector<WORD>& ids) override;
  DWORD GetDdmValueKind(WORD id, DWORD* storageClass) override;
  // Empties the vector in every case.
  bool GetDdmValueList(WORD id, std::vector<LONG>& values) override;

 private:
  std::vector<std::unique_ptr<CDdmAdapter>> m_adapters;  // creation order
  std::unordered_map<WORD, CDdmAdapter*> m_ids;
};

// The items of one device model manager: the description's item table and
// the adapters, made once by CreateAdapters. The manager with adapters
// forwards its item operations to `Adapters()`.
class CDdmItems {
 public:
  explicit CDdmItems(IDeviceModelMgr* owner);
  // The item table goes first, then the map and the adapters.
  ~CDdmItems();
  CDdmItems(const CDdmItems&) = delete;
  CDdmItems& operator=(const CDdmItems&) = delete;

  // Makes the item table when there is none and runs the adapter factory;
  // a second call does nothing, also when the first made no adapter.
  void CreateAdapters();
  bool AdaptersMade() const { return m_made; }
  CDdmAdapterList& Adapters() { return m_adapters; }
  CDdmFeature* ItemTable() { return m_feature.get(); }

 private:
  IDeviceModelMgr* m_owner;
  std::unique_ptr<CDdmFeature> m_feature;
  CDdmAdapterList m_adapters;
  bool m_made = false;
};

}  // namespace Otpf
