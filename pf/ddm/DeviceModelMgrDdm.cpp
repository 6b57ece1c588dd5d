/*
 * Ties the item adapters to the manager: the items are built over the manager itself, and their
 * adapters are made after its preserved values are loaded.
 */
#include "pf/ddm/DeviceModelMgrDdm.h"

namespace Otpf {

CDeviceModelMgrDdm::CDeviceModelMgrDdm() : m_items(this) {}

CDeviceModelMgrDdm::~CDeviceModelMgrDdm() = default;

IDeviceDataItems& CDeviceModelMgrDdm::GetDeviceDataItems() { return m_items.Adapters(); }

void CDeviceModelMgrDdm::LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD) {
  CDeviceModelMgr::LoadPreservedValues(printer, kind, force, 0);
  CreateDdmAdapters();
}

void CDeviceModelMgrDdm::CreateDdmAdapters() { m_items.CreateAdapters(); }

}  // namespace Otpf
