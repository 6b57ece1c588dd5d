#include "pf/devmode/UiPrinterEvent.h"

#include <exception>
#include <vector>

#include <winspool.h>
#include "pf/common/CoreKind.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DriverCustomizeInfo.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrinterUserKey.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/devmode/UiDevMode.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {
namespace {

// Event kind of printer initialisation: the description defaults are loaded
// (and the stored group reset to its computed defaults), then written to
// printer data.
constexpr DWORD kEventPrinterInitialization = 7;

// The stored default private devmode, refreshed from the ".dxdm" file; a
// printer whose package has none gets the one that the core's default
// request builds and stores.
bool ReadStoredDefault(CDevmodeHandler& handler, HANDLE printer, std::vector<BYTE>& privateDevmode) {
  handler.RefreshStoredDefault();
  const BYTE* stored = handler.ReadStoredDefault();
  if (stored == nullptr) {
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    if (size > static_cast<LONG>(sizeof(DEVMODEW))) {
      std::vector<BYTE> devmode(static_cast<size_t>(size));
      DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                          DM_OUT_BUFFER);
    }
    stored = handler.ReadStoredDefault();
  }
  if (stored == nullptr) return false;
  const DWORD size = ReadPrivateDevmodeHead(stored).Size;
  privateDevmode.assign(stored, stored + size);
  return true;
}

// The module named after the last comma of the default string module list.
void WriteStringModuleName(HANDLE printer) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
  WString list;
  if (description == nullptr || !GetDefaultResourceDllOf(description, "String", list)) return;
  const size_t comma = list.rfind(u',');
  WritePrinterDataString(printer, nullptr, W("ResourseStringdll"),
                         comma == WString::npos ? list : list.substr(comma + 1));
}

bool Initialize(HANDLE printer, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  WString userEntry;
  if (GetPrinterUserKeyPath(printer, userEntry))
    WritePrinterDataString(printer, nullptr, W("UserEntrySubPath"), userEntry);

  RegisterUiDevModeForPrinter(printer);
  const DWORD coreKind = GetPrinterCoreKind(printer);
  CDevmodeHandler handler(printer, kPlugInKindUi, coreKind);
  std::vector<BYTE> privateDevmode;
  if (!ReadStoredDefault(handler, printer, privateDevmode))
    return fail("the printer has no default settings of the driver");

  CUiDeviceModel model;
  std::string why;
  if (FAILED(model.Open(printer, nullptr, nullptr, privateDevmode.data(), &why))) return fail(why);
  IDeviceModelMgr* manager = model.Manager();
  manager->LoadPreservedValues(printer, kEventPrinterInitialization, false, 0);
  const bool saved = SUCCEEDED(manager->SavePreservedValues(printer, kEventPrinterInitialization));

  CDriverCustomizeInfo customization(manager, nullptr, printer);
  customization.Save();
  if (coreKind == kCoreKindPostScript && customization.IsCustomized()) handler.ApplyCustomizedDefaults(manager);

  WriteStringModuleName(printer);
  return saved || fail("the printer's settings cannot be stored");
}

}  // namespace

bool InitializeUiPrinter(const WString& printerName, std::string* error) {
  const COwnedPrinter printer = OpenPrinterByName(printerName.c_str(), PRINTER_ALL_ACCESS);
  if (!printer) {
    if (error != nullptr) *error = "the printer cannot be opened with full access";
    return false;
  }
  try {
    return Initialize(printer.Get(), error);
  } catch (const std::exception& failure) {
    // A description that does not load.
    if (error != nullptr) *error = failure.what();
    return false;
  }
}

}  // namespace Otpf
