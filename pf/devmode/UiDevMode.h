#pragma once
// The user-interface plug-in's DevMode method, kept here for the front ends
// and the tests until the plug-in module exists: the core's four devmode
// requests (size, default, conversion, merge) answered by a devmode handler
// of the user-interface kind, all of them under one process-wide lock.
//
// The core loads a plug-in object per core it makes (one per
// DocumentPropertiesW call, one per core helper), and each object keeps one
// handler for the requests of its core: nothing read from the printer
// outlives that core, and a default that another process stored is seen by
// the next one.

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
// as this object; the manager borrows it. The manager comes from the given
// factory, else from the process-wide one.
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
  DeviceModelMgrFactory m_factory;
  std::unique_ptr<IDeviceModelMgr> m_manager;
  DWORD m_coreKind = 0;
};

// The core the printer's driver runs on (kCoreKindUnidrv or
// kCoreKindPostScript), from its core description's file.
DWORD GetPrinterCoreKind(HANDLE printer);

// OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT and OEMDM_MERGE, each by a handler
// of its own; E_INVALIDARG for another mode, E_FAIL for a missing parameter
// block.
HRESULT UiDevMode(DWORD mode, POEMDMPARAM param);

// Registers the plug-in with the stand-in core for the driver: its objects
// answer as UiDevMode does, one handler per object.
void RegisterUiDevMode(const WString& driverName);
// The same for the driver of an open printer; false when it cannot be read.
bool RegisterUiDevModeForPrinter(HANDLE printer);

}  // namespace Otpf
