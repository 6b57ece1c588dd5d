#include "pf/ddm/DeviceModelMgrDdm.h"

namespace Otpf {

CDeviceModelMgrDdm::CDeviceModelMgrDdm() : m_items(this) {}

CDeviceModelMgrDdm::~CDeviceModelMgrDdm() = default;

HRESULT CDeviceModelMgrDdm::SetDdmValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  return m_items.Adapters().SetDdmValue(devmode, size, id, value);
}

HRESULT CDeviceModelMgrDdm::GetDdmValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  return m_items.Adapters().GetDdmValue(devmode, size, id, value);
}

HRESULT CDeviceModelMgrDdm::SetDdmStringA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) {
  return m_items.Adapters().SetDdmStringA(devmode, size, id, text, length);
}

HRESULT CDeviceModelMgrDdm::GetDdmStringCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) {
  return m_items.Adapters().GetDdmStringCached(devmode, size, id, text);
}

HRESULT CDeviceModelMgrDdm::GetDdmStringA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer,
                                          DWORD* length) {
  return m_items.Adapters().GetDdmStringA(devmode, size, id, buffer, length);
}

HRESULT CDeviceModelMgrDdm::SetDdmRecordW(WORD id, const tagLOGFONTW* record) {
  return m_items.Adapters().SetDdmRecordW(id, record);
}

HRESULT CDeviceModelMgrDdm::SetDdmRecordA(WORD id, const tagLOGFONTA* record) {
  return m_items.Adapters().SetDdmRecordA(id, record);
}

HRESULT CDeviceModelMgrDdm::GetDdmRecordW(WORD id, tagLOGFONTW* record) {
  return m_items.Adapters().GetDdmRecordW(id, record);
}

HRESULT CDeviceModelMgrDdm::GetDdmRecordA(WORD id, tagLOGFONTA* record) {
  return m_items.Adapters().GetDdmRecordA(id, record);
}

void CDeviceModelMgrDdm::GetDdmIds(std::vector<WORD>& ids) { m_items.Adapters().GetDdmIds(ids); }

DWORD CDeviceModelMgrDdm::GetDdmValueKind(WORD id, DWORD* storageClass) {
  return m_items.Adapters().GetDdmValueKind(id, storageClass);
}

bool CDeviceModelMgrDdm::GetDdmValueList(WORD id, std::vector<LONG>& values) {
  return m_items.Adapters().GetDdmValueList(id, values);
}

void CDeviceModelMgrDdm::LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD) {
  CDeviceModelMgr::LoadPreservedValues(printer, kind, force, 0);
  CreateDdmAdapters();
}

void CDeviceModelMgrDdm::CreateDdmAdapters() { m_items.CreateAdapters(); }

}  // namespace Otpf
