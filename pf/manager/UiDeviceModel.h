#pragma once
// A device model manager set up over a printer as the user-interface
// plug-in sets up its own: for the front ends, the tests, and the plug-in's
// default devmode, which needs a model bound to a core helper of the printer.

#include <functional>
#include <memory>
#include <string>

#include <windows.h>
#include <winspool.h>
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

// Makes an unopened device model manager.
using DeviceModelMgrFactory = std::function<std::unique_ptr<IDeviceModelMgr>()>;

// Replaces the factory (an empty one restores the default, which makes a
// CDeviceModelMgr) and returns the one it replaced. Process-wide: set before
// any plug-in object or model is made.
DeviceModelMgrFactory SetUiDevModeManagerFactory(DeviceModelMgrFactory factory);
// A new manager from the factory; null when the factory gives none.
std::unique_ptr<IDeviceModelMgr> MakeUiDeviceModelMgr();

// A core helper of the printer bound to a devmode (the stand-in core makes
// it, as the core publishes it to the plug-in), the printer, the private
// devmode, the description, then Open(1). The helper lives as long as this
// object; the manager borrows it. The manager comes from the given factory,
// else from the process-wide one.
class CUiDeviceModel {
 public:
  explicit CUiDeviceModel(DeviceModelMgrFactory factory = {});
  ~CUiDeviceModel();
  CUiDeviceModel(const CUiDeviceModel&) = delete;
  CUiDeviceModel& operator=(const CUiDeviceModel&) = delete;

  // `devmode`: the full devmode the helper is bound to (null: the printer's
  // default); `publicDevmode`: the devmode of the manager's public model
  // (null: none, as on the device sheet); `privatePart`: the private devmode
  // the description model keeps its values in. E_FAIL without a manager,
  // description or helper; else the result of Open. The description is the
  // process's for the printer unless one is given. Opening again lets go of
  // what the last Open made first.
  HRESULT Open(HANDLE printer, const DEVMODEW* devmode, DEVMODEW* publicDevmode, BYTE* privatePart,
               std::string* error = nullptr, CDeviceDescription_PlugIn* description = nullptr);
  IDeviceModelMgr* Manager() const { return m_manager.get(); }
  // The helper's own devmode, which holds the core's current options, and
  // its size; null before a successful Open.
  const DEVMODEW* CoreDevmode(DWORD* size) const;
  // kCoreKindUnidrv or kCoreKindPostScript, as the helper answers.
  DWORD CoreKind() const { return m_coreKind; }

 private:
  void Close();

  struct Helpers;
  std::unique_ptr<Helpers> m_helpers;
  DeviceModelMgrFactory m_factory;
  std::unique_ptr<IDeviceModelMgr> m_manager;
  DWORD m_coreKind = 0;
};

// The core the printer's driver runs on (kCoreKindUnidrv or
// kCoreKindPostScript), from its core description's file.
DWORD GetPrinterCoreKind(HANDLE printer);
// The same from a driver record: a driver with a PPD and no GPD runs on the
// PostScript core.
DWORD GetDriverCoreKind(const DRIVER_INFO_3W* driver);

}  // namespace Otpf
