/*
 * Connects the print-time classes of this module to the framework, which calls them through a
 * table of functions and one services object. Registering takes the current table, fills in nine
 * entries and stores it again; unregistering sets the same nine to null. The table's lambdas hold
 * no state: they build the object asked for or pass the call on. An entry added to one function
 * therefore needs its counterpart in the other, or the table would keep pointing into this module
 * after it has gone.
 */
#include "ui/printtime/PrintTimeFactories.h"

#include <memory>

#include "pf/ddm/DeviceSettingServices.h"
#include "ui/printtime/ADCInfomationControl.h"
#include "ui/printtime/DevCapsHandler.h"
#include "ui/printtime/DocEventDispatch.h"
#include "ui/printtime/DocPropFile.h"
#include "ui/printtime/FontSubstitute.h"
#include "ui/printtime/PlugInPrintTimeServices.h"

namespace Otui {
namespace {

// The framework is given this object's address, so it has static lifetime and is withdrawn by
// UnregisterPrintTimeServices.
CPlugInPrintTimeServices g_printTimeServices;

}  // namespace

void RegisterPrintTimeServices() {
  Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  services.createFontSubstitute = [](Otpf::IDataMgr& dataMgr, HANDLE printer) {
    return CFontSubstitute::Create(dataMgr, printer);
  };
  // The result is converted to a pointer to the framework's base type, the form in which the
  // table's callers receive it.
  services.createDevCapsHandler = [](Otpf::IDeviceModelMgr& manager, bool postScript, HANDLE printer,
                                     bool stamping) {
    return std::unique_ptr<Otpf::CDevCaps_Handler>(
        std::make_unique<CDevCaps_Handler>(&manager, postScript, printer, stamping));
  };
  services.createDevCapsHandlerForDevice = [](Otpf::IDeviceModelMgr& manager, bool postScript, HANDLE printer) {
    return std::unique_ptr<Otpf::CDevCaps_Handler>(
        std::make_unique<CDevCaps_HandlerForDevice>(&manager, postScript, printer));
  };
  services.isDevCapsRefreshNeeded = [](HANDLE printer, Otpf::IDeviceModelMgr& manager) {
    return IsDevCapsRefreshNeeded(printer, &manager);
  };
  services.dispatchDocumentEvent = DispatchDocumentEvent;
  services.createConfigurationQuery = [](HWND parent, Otpf::IDataMgr& dataMgr) {
    return std::unique_ptr<Otpf::CADCInfomationControl>(std::make_unique<CADCInfomationControl>(parent, &dataMgr));
  };
  // Success is judged by the path alone: an empty one means that no file was made.
  services.createDocPropFile = [](HANDLE printer, HWND owner, WString& path) {
    path = CDocPropFile(printer).CreateTempFile(owner);
    return !path.empty();
  };
  services.isRegisteredDocPropFile = [](HANDLE printer, const WString& path) {
    return CDocPropFile(printer).IsRegistered(path);
  };
  services.removeStaleDocPropFiles = [](HANDLE printer) { CDocPropFile(printer).RemoveStaleFiles(); };
  Otpf::SetDeviceSettingServices(services);
  Otpf::SetPrintTimeServices(&g_printTimeServices);
}

void UnregisterPrintTimeServices() {
  // Withdrawn first, the reverse of the order used when registering.
  Otpf::SetPrintTimeServices(nullptr);
  Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  services.createFontSubstitute = nullptr;
  services.createDevCapsHandler = nullptr;
  services.createDevCapsHandlerForDevice = nullptr;
  services.isDevCapsRefreshNeeded = nullptr;
  services.dispatchDocumentEvent = nullptr;
  services.createConfigurationQuery = nullptr;
  services.createDocPropFile = nullptr;
  services.isRegisteredDocPropFile = nullptr;
  services.removeStaleDocPropFiles = nullptr;
  Otpf::SetDeviceSettingServices(services);
}

}  // namespace Otui
