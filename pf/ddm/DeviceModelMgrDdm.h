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

  // The adapters' items (none until the adapters are made).
  IDeviceDataItems& GetDeviceDataItems() override;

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
