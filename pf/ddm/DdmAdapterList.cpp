/*
 * Owns the adapters and routes each item call to the one mapped to its id. Register fills the map,
 * Find reads it, and the item operations are a lookup followed by the matching adapter call.
 * CDdmItems joins such a list to the description's item table and fills it through the factory on
 * the first CreateAdapters; until then lookups find nothing.
 */
#include "pf/ddm/DdmAdapterList.h"

#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterFactory.h"
#include "pf/ddm/DdmFeature.h"

namespace Otpf {

CDdmAdapterList::CDdmAdapterList() = default;

CDdmAdapterList::~CDdmAdapterList() { Clear(); }

void CDdmAdapterList::Clear() {
  // The map holds plain pointers into m_adapters, so it is emptied before what they point to is
  // destroyed.
  m_ids.clear();
  // Reset one by one because the standard does not fix the order in which vector::clear destroys
  // its elements.
  for (auto& adapter : m_adapters) adapter.reset();
  m_adapters.clear();
}

void CDdmAdapterList::Register(std::unique_ptr<CDdmAdapter> adapter) {
  if (adapter == nullptr) return;
  CDdmAdapter* registered = adapter.get();
  m_adapters.push_back(std::move(adapter));
  std::vector<WORD> ids;
  registered->GetIds(ids);
  for (const WORD id : ids) {
    // emplace leaves an existing entry alone: if the first adapter lists 5 and 7 and the second 7
    // and 9, 7 stays with the first. Ids are read once, so a later change in what GetIds answers
    // does not reach the map.
    if (id != 0) m_ids.emplace(id, registered);
  }
}

CDdmAdapter* CDdmAdapterList::Find(WORD id) const {
  const auto it = m_ids.find(id);
  return it != m_ids.end() ? it->second : nullptr;
}

HRESULT CDdmAdapterList::SetDdmValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->SetValue(devmode, size, id, value) : E_FAIL;
}

HRESULT CDdmAdapterList::GetDdmValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->GetValue(devmode, size, id, value) : E_FAIL;
}

HRESULT CDdmAdapterList::SetDdmStringA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->SetStringValueA(devmode, size, id, text, length) : E_FAIL;
}

HRESULT CDdmAdapterList::GetDdmStringCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->GetStringValueCached(devmode, size, id, text) : E_FAIL;
}

HRESULT CDdmAdapterList::GetDdmStringA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->GetStringValueA(devmode, size, id, buffer, length) : E_FAIL;
}

HRESULT CDdmAdapterList::SetDdmRecordW(WORD id, const LOGFONTW* record) {
  CDdmAdapter* adapter = Find(id);
  // A null record is refused here because the adapter takes the record by value.
  return adapter != nullptr && record != nullptr ? adapter->SetRecordW(id, *record) : E_FAIL;
}

HRESULT CDdmAdapterList::SetDdmRecordA(WORD id, const LOGFONTA* record) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr && record != nullptr ? adapter->SetRecordA(id, *record) : E_FAIL;
}

HRESULT CDdmAdapterList::GetDdmRecordW(WORD id, LOGFONTW* record) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->GetRecordW(id, record) : E_FAIL;
}

HRESULT CDdmAdapterList::GetDdmRecordA(WORD id, LOGFONTA* record) {
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr ? adapter->GetRecordA(id, record) : E_FAIL;
}

void CDdmAdapterList::GetDdmIds(std::vector<WORD>& ids) {
  for (const auto& adapter : m_adapters) {
    std::vector<WORD> own;
    adapter->GetIds(own);
    ids.insert(ids.end(), own.begin(), own.end());
  }
}

DWORD CDdmAdapterList::GetDdmValueKind(WORD id, DWORD* storageClass) {
  CDdmAdapter* adapter = Find(id);
  // For an unserved id the storage class is left unwritten.
  return adapter != nullptr ? adapter->GetValueKind(id, storageClass) : 0;
}

bool CDdmAdapterList::GetDdmValueList(WORD id, std::vector<LONG>& values) {
  values.clear();
  CDdmAdapter* adapter = Find(id);
  return adapter != nullptr && adapter->GetValueList(id, values);
}

CDdmItems::CDdmItems(IDeviceModelMgr* owner) : m_owner(owner) {}

CDdmItems::~CDdmItems() {
  // Done by hand, as member order would destroy the adapters first. Adapter destructors therefore
  // run after the table is gone and must not use it.
  m_feature.reset();
  m_adapters.Clear();
}

void CDdmItems::CreateAdapters() {
  if (m_made) return;
  if (m_feature == nullptr) m_feature = std::make_unique<CDdmFeature>(m_owner);
  BuildAdapters(m_owner, m_feature.get(), m_adapters);
  // Set after the factory returns, so AdaptersMade is still false while adapters are being
  // constructed.
  m_made = true;
}

}  // namespace Otpf
