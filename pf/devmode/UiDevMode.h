#pragma once
// The user-interface plug-in's DevMode method, kept here for the front ends
// and the tests until the plug-in module exists: the core's four devmode
// requests (size, default, conversion, merge) answered by a devmode handler
// of the user-interface kind, all of them under one process-wide lock.
//
// The stand-in core has no plug-in objects, so each request gets a handler of
// its own: nothing read from the printer outlives the request, and a default
// that another process stored is seen by the next request.

#include <functional>
#include <memory>
#include <string>

#include <printoem.h>
#include <windows.h>
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

// Makes an unopened device model manager: the DevMode method sets it up over
// the printer when a default private devmode has to be built, and the front
// ends set one up as a property sheet does.
using DeviceModelMgrFactory = std::function<std::unique_ptr<IDeviceModelMgr>()>;

// Replaces the factory (an empty one restores the default, which makes a
// CDeviceModelMgr) and returns the one it replaced. Process-wide: set before any devmode request.
DeviceModelMgrFactory SetUiDevModeManagerFactory(DeviceModelMgrFactory factory);
// A new manager from the factory; null when the factory gives none.
std::unique_ptr<IDeviceModelMgr> MakeUiDeviceModelMgr();

// A device model manager set up over a printer as a property sheet sets up
// its own: a core helper of the printer bound to a devmode (the stand-in
// core makes it, as the core publishes it to the plug-in), the printer, the
// private devmode, the description, then Open(1). The helper lives as long
// as this object; the manager borrows it.
class CUiDeviceModel {
 public:
  CUiDeviceModel();
  ~CUiDeviceModel();
  CUiDeviceModel(const CUiDeviceModel&) = delete;
  CUiDeviceModel& operator=(const CUiDeviceModel&) = delete;

  // `devmode`: the full devmode the helper is bound to (null: the printer's
  // default); `publicDevmode`: the devmode of the manager's public model
  // (null: none, as on the device sheet); `privatePart`: the private devmode
  // the description model keeps its values in. E_FAIL without a manager,
  // description or helper; else the result of Open. The description is the
  // process's for the printer unless one is given.
  HRESULT Open(HANDLE printer, const DEVMODEW* devmode, DEVMODEW* publicDevmode, BYTE* privatePart,
               std::string* error = nullptr, CDeviceDescription_PlugIn* description = nullptr);
  IDeviceModelMgr* Manager() const { return m_manager.get(); }
  // The helper's own devmode, which holds the core's current options, and
  // its size; null before a successful Open.
  const DEVMODEW* CoreDevmode(DWORD* size) const;
  // kCoreKindUnidrv or kCoreKindPostScript, as the helper answers.
  DWORD CoreKind() const { return m_coreKind; }

 private:
  struct Helpers;
  std::unique_ptr<Helpers> m_helpers;
  std::unique_ptr<IDeviceModelMgr> m_manager;
  DWORD m_coreKind = 0;
};

// The core the printer's driver runs on (kCoreKindUnidrv or
// kCoreKindPostScript), from its core description's file.
DWORD GetPrinterCoreKind(HANDLE printer);

// OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT and OEMDM_MERGE; E_INVALIDARG for
// another mode, E_FAIL for a missing parameter block.
HRESULT UiDevMode(DWORD mode, POEMDMPARAM param);

// Registers UiDevMode with the stand-in core as the plug-in of the driver.
void RegisterUiDevMode(const WString& driverName);
// The same for the driver of an open printer; false when it cannot be read.
bool RegisterUiDevModeForPrinter(HANDLE printer);

}  // namespace Otpf
