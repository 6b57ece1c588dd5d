#pragma once
// The security-marking handler: couples one printer's settings to the
// maker's security-marking module. The module asks for driver settings by
// its own item ids; the handler translates them into device-data items and
// reads them through an adapter list of its own. A handler is short-lived:
// made around a printer and a device model manager, asked once or twice and
// destroyed. Each operation opens its own module handle and releases it
// before returning.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/SwbModule.h"
#include "pf/ddm/DdmAdapterList.h"

namespace Otpf {

class CDdmFeature;
class IDeviceModelMgr;

// The module's item id as a device-data item id; 0 (served by no adapter)
// for an id the table does not know.
WORD SwbItemIdMap(WORD moduleId);

// Most records the handler makes for the module: one per 16-bit item id.
inline constexpr int kSwbMaxRecords = 65536;

class CSwbHandler {
 public:
  // Loads nothing; neither argument is owned.
  CSwbHandler(HANDLE printer, IDeviceModelMgr* manager);
  virtual ~CSwbHandler();
  CSwbHandler(const CSwbHandler&) = delete;
  CSwbHandler& operator=(const CSwbHandler&) = delete;

  // True when the description enables the interaction
  // ("*CapSupport_ENABLE_SWB_INTERACTION:" "True"), the module is installed
  // and it lists the printer's driver.
  virtual bool IsEnabled();
  // Shows the module's dialog over the current settings. 2 on a failure
  // before the dialog, else the dialog's answer (1 confirmed, -1 failed);
  // only a confirmed dialog stores its block and sets "Sealwright".
  virtual int PushSettings(HWND parent);
  // -1 when the module cannot be used, 1 when no block is stored, else the
  // module's conflict answer (0: conflict).
  virtual int SubmitSwbInfo(HWND window);
  // True with the module's output count for the two blocks (either may be
  // empty).
  virtual bool CompareSwbInfo(const std::vector<BYTE>& first, const std::vector<BYTE>& second, int* outputs);

  // The records the last FillDriverSettings made.
  const std::vector<SwbDriverSetting>& DriverSettings() const { return m_driverSettings; }
  const std::string& DriverName() const { return m_driverName; }
  const std::string& PrinterName() const { return m_printerName; }

 protected:
  bool IsDriverListed();
  SwbHandle OpenModule();
  // Makes the records the module asks for and reads their values. False
  // when the module's count or id list fails or memory runs out.
  bool FillDriverSettings(SwbHandle handle);
  // Made once per handler: the item table, then the adapters.
  void BuildAdapters();

 private:
  HANDLE m_printer;
  std::vector<SwbDriverSetting> m_driverSettings;
  IDeviceModelMgr* m_manager;
  // Declared before the items: the adapters go after them.
  CDdmAdapterList m_adapters;
  std::unique_ptr<CDdmFeature> m_items;
  std::string m_driverName;   // ANSI
  std::string m_printerName;  // ANSI
};

}  // namespace Otpf
