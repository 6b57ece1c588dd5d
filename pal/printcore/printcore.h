#pragma once
// The stand-in print core: what the operating system's core drivers (Unidrv
// and the PostScript core) do for a printer's plug-ins. Product code sees it
// through the Win32 interfaces of <prcomoem.h>, DocumentPropertiesW and
// DeviceCapabilitiesW; the calls below exist only in the stand-in, for what
// the operating system does on its own (binding a helper before
// PublishDriverInterface, the spooler's printer events, a device context's
// document events).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <winddiui.h>
#include <winddi.h>
#include <windows.h>

namespace pal::printcore {

// A plug-in's DevMode method: OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT and
// OEMDM_MERGE with their parameter block.
using DevModeMethod = std::function<HRESULT(DWORD mode, POEMDMPARAM param)>;

// The core's user-interface side. The driver's ConfigFile names its
// user-interface plug-in, a COM server (CLSID_OEMUI): the core loads it once
// per process while any object of it lives and frees it after the last
// object's Release, when the module says it may unload. Every core the
// stand-in makes (one per DocumentPropertiesW call, one per core helper)
// asks an object of its own for the plug-in part of its devmodes. A driver
// whose ConfigFile is no such module has no plug-in part.
class CUiPlugIn;

// The spooler's printer events (PRINTER_EVENT_INITIALIZE after a printer is
// added, PRINTER_EVENT_DELETE before it goes): an object of the plug-in,
// published the printer's core helper, gets PrinterEvent. S_OK without a
// plug-in or when the plug-in does not handle the event; else the
// plug-in's answer, with the reason in `error`.
HRESULT SendPrinterEvent(LPCWSTR printerName, int event, std::string* error);
// A reinstalled driver's UpgradePrinter for one of its printers (level 1).
HRESULT UpgradeUiPrinter(LPCWSTR printerName);

// DeviceCapabilitiesW as the core answers it for an open printer: the
// plug-in is asked first (an object published the printer's core helper,
// given the devmode made from `devmode`); what it leaves to the core
// (E_NOTIMPL) the core answers from its GPD or PPD. `source` says who
// answered. -1 (with the last error) for a capability nobody answers.
enum class CapabilitySource { PlugIn, Core, None };
int QueryDeviceCapabilities(HANDLE printer, LPCWSTR device, WORD capability, LPWSTR output, const DEVMODEW* devmode,
                            CapabilitySource* source);

// The plug-in object of a printer device context, published the printer's
// core helper bound to the context's devmode; null without a plug-in. Its
// document events go to the object.
std::shared_ptr<CUiPlugIn> OpenUiSession(HANDLE printer, const DEVMODEW* devmode);
// The plug-in's answer to a document event; DOCUMENTEVENT_UNSUPPORTED when
// it does not answer.
int SendUiDocumentEvent(CUiPlugIn& session, HDC hdc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                        PVOID output);
// How the spooler is to lay out a job, as it asks when the job starts: the
// core fills the block of `level` (1 to 4; each level's block is the start
// of ATTRIBUTE_INFO_4) from the job's devmode: one page per side, the
// devmode's copies made by the device, its resolution, no duplex or booklet
// flags, 100 percent. Then the plug-in (null: none) may change it through
// QueryJobAttributes; its E_NOTIMPL leaves the core's block. FALSE with
// ERROR_INVALID_PARAMETER for another level or no block, and with the
// plug-in's failure (the block as the core filled it) when it fails.
BOOL QueryUiJobAttributes(CUiPlugIn* session, HANDLE printer, const DEVMODEW* devmode, DWORD level,
                          ATTRIBUTE_INFO_4* info);

// The driver's property sheets as the core shows them: the user-interface
// plug-in's pages under the common property-sheet user interface, run
// modally on the calling thread (headless: the thread's scripted user acts).
// Who opens the document sheet decides its flags and caption: an
// application (DocumentPropertiesW with DM_IN_PROMPT), the printers folder's
// printing preferences (DM_USER_DEFAULT; on OK the devmode becomes the
// user's own default) or the printer's Printing Defaults (DM_USER_DEFAULT,
// DM_NOPERMISSION without the right to administer the printer; on OK the
// printer's default for everyone). The two printers-folder sheets differ
// only in their titles: "<printer> Printing Preferences" and "<printer>
// Printing Defaults", as the print UI titles them. The device sheet is the
// printer's properties (DPS_NOPERMISSION without that right), opened on the
// printer's default devmode; on OK with that right the printer keeps the
// devmode the sheet confirmed when it changed (an installable option taken
// away settles the document settings that needed it). Both answer
// CommonPropertySheetUIW's result; on OK `output` holds the devmode the
// document sheet confirmed.
enum class DocumentSheetCaller { Application, UserPreferences, PrintingDefaults };
LONG ShowDocumentSheet(HWND owner, HANDLE printer, DocumentSheetCaller caller, const DEVMODEW* input,
                       std::vector<BYTE>* output);
LONG ShowDeviceSheet(HWND owner, HANDLE printer);

// Makes the core helper of a printer bound to a devmode, as the core hands it
// to PublishDriverInterface: IPrintCoreHelperUni for a driver whose core
// description is a GPD, IPrintCoreHelperPS for a PPD; the same object answers
// IPrintCoreUI2 and shares its state. The helper's own devmode is the
// printer's default devmode merged with `devmode` (when given). A core
// description that cannot be read gives a helper without features, with the
// reason in `error`; no core description at all, or no printer, fails.
HRESULT CreateCoreHelper(HANDLE printer, const DEVMODEW* devmode, REFIID riid, void** helper, std::string* error);

// The helper the core hands its plug-in while it answers a devmode request
// for the printer (OEMDM_DEFAULT, OEMDM_CONVERT, OEMDM_MERGE): its own devmode
// is `devmode` (`size` bytes: the public part and dmDriverExtra) as it
// stands, the one being made; nothing is merged and the plug-in is not asked
// again. E_INVALIDARG, with the reason, for a devmode without this core's
// part; else as CreateCoreHelper.
HRESULT CreateRequestCoreHelper(HANDLE printer, const DEVMODEW* devmode, size_t size, REFIID riid, void** helper,
                                std::string* error);

// What the stand-in lets a test or the core's front end see of a helper.
// {4F5B2A10-6C1D-4E7A-9021-3B5E7C11A0F0}
DEFINE_GUID(IID_IOtCoreHelperState, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0xf0);
struct IOtCoreHelperState : IUnknown {
  // The helper's own devmode and its size in bytes (public part plus
  // dmDriverExtra); owned by the helper.
  virtual const DEVMODEW* CurrentDevmode(DWORD* size) = 0;
  // Why the core description could not be read; empty when it was.
  virtual std::string LoadError() = 0;
  // Why the core part of the last devmode read was not used (missing or
  // damaged, so the defaults were answered); empty when it was used.
  virtual std::string DevmodeError() = 0;
  // The rendering core's helper answers "the current setting" from the
  // devmode of the device the core enabled last, while that device lives;
  // null goes back to the helper's own devmode. The devmode is not copied.
  virtual void FollowDevmode(DEVMODEW* devmode, size_t size) = 0;

 protected:
  ~IOtCoreHelperState() = default;
};

// The rendering side of a printer device context, as the Unidrv core runs
// it: for a driver whose core description is a GPD and whose DriverPath
// names a module, the module is loaded once per driver and its plug-in
// object made through DllGetClassObject; the object makes the context's
// devmode (its DevMode), enables its device (EnablePDEV, DriverDMS,
// GetPDEVAdjustment) and takes the hooked calls of its surface. The last
// context of a driver disables it, releases the object and frees the
// module when it may unload.
class CCoreDevice;
// Disables the device; the driver goes with its last device.
struct CoreDeviceDeleter {
  void operator()(CCoreDevice* device) const;
};
using CoreDevicePtr = std::unique_ptr<CCoreDevice, CoreDeviceDeleter>;

struct CoreDeviceInfo {
  SURFOBJ* surface = nullptr;          // the device surface the hooks draw on
  FLONG hooks = 0;                     // what DriverDMS hooked
  const DRVENABLEDATA* functions = nullptr;  // the plug-in's table
  DEVOBJ* device = nullptr;            // the core's device object
  const DEVMODEW* devmode = nullptr;   // the context's devmode, public part and driver extra
  size_t devmodeSize = 0;
  HMODULE module = nullptr;
  GDIINFO gdi{};  // what the plug-in told GDI of the device, as the core adjusted it
};

// The device of a context on `printer` (a handle the context keeps open)
// with the application's devmode (null: the printer's default). Null with
// no reason when the driver has no rendering plug-in (the context works
// without one); null with the reason in `error` when the plug-in refused.
CoreDevicePtr EnableCoreDevice(HANDLE printer, LPCWSTR printerName, const DEVMODEW* devmode, std::string* error);
CoreDeviceInfo DescribeCoreDevice(const CCoreDevice& device);
// ResetDC: a device for the new devmode takes the old one's job over
// (ResetPDEV); false, the old device kept, when the plug-in refuses.
bool ResetCoreDevice(CCoreDevice& device, const DEVMODEW* devmode, std::string* error);
// The plug-in's DrvEscape for the device; false when it has none.
bool CoreDeviceEscape(CCoreDevice& device, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output,
                      ULONG& answer);

// The rendering plug-in of a printer's driver as the core sees it.
struct RenderPlugInInfo {
  WString module;        // the DriverPath
  DWORD signature = 0;   // GetInfo(OEMGI_GETSIGNATURE)
  DWORD version = 0;     // GetInfo(OEMGI_GETVERSION)
  DWORD devmodeSize = 0; // DevMode(OEMDM_SIZE)
  std::string error;     // why it could not be asked; empty when it was
};
// False without a plug-in (not a GPD driver, or no DriverPath module); true
// with `info.error` set when the module did not answer.
bool DescribeRenderPlugIn(HANDLE printer, RenderPlugInInfo& info);

}  // namespace pal::printcore
