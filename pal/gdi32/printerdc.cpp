// Printer device contexts: the part of a printer context that the driver's
// configuration module sees through its document events.
//
// The context opens a printer handle of its own (handed to every event, as
// the print core does), loads the driver's configuration module by the path
// the spooler reports for it and asks it once, at creation, which events it
// wants. Events run outside the table's lock: a context is used by one thread
// at a time, and a module may create or end other contexts from an event.

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>
#include "pal/base/ansidevmode.h"
#include "pal/base/ansitext.h"
#include "pal/gdi32/devicecontext_internal.h"
#include "pal/gdi32/drawing_internal.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"

namespace {

// Room for every event number in the first filter query; a module that needs
// more says so in cElementsNeeded and is asked once more, within the bound.
constexpr UINT kFilterFirstRoom = DOCUMENTEVENT_LAST;
constexpr UINT kFilterMostRoom = 256;
constexpr UINT kUnset = 0xFFFFFFFFu;

struct PrinterDc {
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  PFN_DrvDocumentEvent event = nullptr;
  // Without a DrvDocumentEvent of its own, the configuration module is the
  // user-interface plug-in: the core hands it every event.
  std::shared_ptr<pal::printcore::CUiPlugIn> ui;
  bool filtered = false;  // false: the module answered no filter, so it gets every event
  std::vector<DWORD> wanted;
  std::vector<BYTE> devmode;  // the context's devmode (public part and driver extra); may be empty
  WString device;              // the printer's name
  // The rendering side: the core's device of the driver's rendering
  // plug-in; null for a driver without one.
  pal::printcore::CoreDevicePtr core;
  // A test's device for a driver without a plug-in, and the device object
  // its surface names.
  SURFOBJ* testSurface = nullptr;
  DEVOBJ testDevice{};
  // The layout the spooler asked for when the context's last job started.
  bool jobAttributesAsked = false;
  ATTRIBUTE_INFO_4 jobAttributes{};
  // Sees every event the core raises, sent or not (the front end's trace).
  pal::gdi::DocumentEventObserver observer;

  bool Wants(int number) const {
    if (event == nullptr && ui == nullptr) return false;
    if (!filtered) return true;
    for (DWORD entry : wanted)
      if (entry == static_cast<DWORD>(number)) return true;
    return false;
  }

  // The event as the module or the plug-in answers it, filter or not.
  int Deliver(HDC hdc, int number, ULONG inSize, PVOID in, ULONG outSize, PVOID out) const {
    if (event == nullptr) {
      if (ui == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
      return pal::printcore::SendUiDocumentEvent(*ui, hdc, number, inSize, in, outSize, out);
    }
    return event(printer, hdc, number, inSize, in, outSize, out);
  }

  int Send(HDC hdc, int number, ULONG inSize, PVOID in, ULONG outSize, PVOID out) const {
    const bool sent = Wants(number);
    const int answer = sent ? Deliver(hdc, number, inSize, in, outSize, out) : DOCUMENTEVENT_UNSUPPORTED;
    if (observer) observer(hdc, number, sent, answer);
    return answer;
  }

  ~PrinterDc() {
    core.reset();
    ui.reset();
    if (module != nullptr) FreeLibrary(module);
    if (printer != nullptr) ClosePrinter(printer);
  }
};

struct PrinterDcTable {
  std::mutex lock;
  std::map<ULONG_PTR, std::shared_ptr<PrinterDc>> live;
};

PrinterDcTable& Table() {
  static PrinterDcTable* table = new PrinterDcTable;  // outlives static destructors that may delete contexts
  return *table;
}

std::shared_ptr<PrinterDc> Find(HDC hdc) {
  PrinterDcTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.live.find(reinterpret_cast<ULONG_PTR>(hdc));
  return it == table.live.end() ? nullptr : it->second;
}

// A devmode's bytes (public part and driver extra); empty for a size that
// cannot be one.
std::vector<BYTE> CopyDevmode(const DEVMODEW* dm) {
  if (dm == nullptr || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

// The installed driver's name and configuration module path.
bool ReadDriver(HANDLE printer, WString& name, WString& configFile) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return false;
  std::vector<ULONG_PTR> buffer((needed + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR));
  auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
  if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) return false;
  name = info->pName ? WString(info->pName) : WString();
  configFile = info->pConfigFile ? WString(info->pConfigFile) : WString();
  return true;
}

// One QUERYFILTER call with room for `room` events; answers the module's
// result and fills `filter` (returned and needed counts, the events).
int QueryFilter(PrinterDc& dc, UINT room, std::vector<DWORD>& block) {
  constexpr size_t kHead = offsetof(DOCEVENT_FILTER, aDocEventCall) / sizeof(DWORD);
  block.assign(kHead + room, 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
  filter->cbSize = static_cast<UINT>(block.size() * sizeof(DWORD));
  filter->cElementsAllocated = room;
  filter->cElementsNeeded = kUnset;
  filter->cElementsReturned = kUnset;
  return dc.Deliver(nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, filter->cbSize, filter);
}

// Asks the module (or, for a driver whose configuration module is the
// user-interface plug-in, the plug-in through the core) which events it
// wants. Without an answer (the call unsupported, failed, or no count
// returned) it gets every event. A module that needs more room than it had
// says so in cElementsNeeded and is asked once more.
void AskFilter(PrinterDc& dc) {
  std::vector<DWORD> block;
  UINT room = kFilterFirstRoom;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (QueryFilter(dc, room, block) != DOCUMENTEVENT_SUCCESS) return;
    const auto* filter = reinterpret_cast<const DOCEVENT_FILTER*>(block.data());
    const UINT returned = filter->cElementsReturned;
    const UINT needed = filter->cElementsNeeded;
    const bool wantsMore = needed != kUnset && needed > room && (returned == kUnset || needed > returned);
    if (!wantsMore && returned != kUnset && returned <= room) {
      dc.filtered = true;
      dc.wanted.assign(filter->aDocEventCall, filter->aDocEventCall + returned);
      return;
    }
    if (!wantsMore || needed > kFilterMostRoom) return;
    room = needed;
  }
}

}  // namespace

namespace {

HDC CreatePrinterContext(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm,
                         bool informationContext) {
  (void)pwszDriver;  // the printer names its driver
  (void)pszPort;
  if (pwszDevice == nullptr || *pwszDevice == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<PrinterDc>();
  if (pdm != nullptr) {
    dc->devmode = CopyDevmode(pdm);
    if (dc->devmode.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  WString device(pwszDevice);
  dc->device = device;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(device.data(), &dc->printer, &defaults)) {
    dc->printer = nullptr;
    return nullptr;  // OpenPrinterW's error
  }
  WString driver;
  WString configFile;
  if (!ReadDriver(dc->printer, driver, configFile)) return nullptr;

  if (!configFile.empty()) dc->module = LoadLibraryW(configFile.c_str());
  if (dc->module != nullptr)
    dc->event = pal::ProcCast<PFN_DrvDocumentEvent>(GetProcAddress(dc->module, "DrvDocumentEvent"));
  if (dc->event == nullptr)
    dc->ui = pal::printcore::OpenUiSession(
        dc->printer, dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data()));
  AskFilter(*dc);
  dc->observer = pal::gdi::CurrentDocumentEventObserver();

  DOCEVENT_CREATEDCPRE pre{driver.data(), device.data(),
                           dc->devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(dc->devmode.data()),
                           informationContext ? TRUE : FALSE};
  PDEVMODEW chosen = nullptr;
  if (dc->Send(nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof chosen, &chosen) ==
      DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  // The module may hand the context a devmode of its own making.
  if (chosen != nullptr) {
    std::vector<BYTE> copy = CopyDevmode(chosen);
    if (!copy.empty()) dc->devmode = std::move(copy);
  }

  std::string why;
  dc->core = pal::printcore::EnableCoreDevice(
      dc->printer, device.c_str(),
      dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data()), &why);
  if (!dc->core && !why.empty()) {
    OutputDebugStringA(("gdi32: no printer context: " + why + "\n").c_str());
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }

  HDC hdc = pal::gdi::NewPrinterDcHandle();
  {
    PrinterDcTable& table = Table();
    std::lock_guard guard(table.lock);
    table.live.emplace(reinterpret_cast<ULONG_PTR>(hdc), dc);
  }
  PDEVMODEW current = dc->devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(dc->devmode.data());
  dc->Send(hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof current, &current, 0, nullptr);
  return hdc;
}

}  // namespace

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
  return CreatePrinterContext(pwszDriver, pwszDevice, pszPort, pdm, false);
}

HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
  // The driver answers an information context as it answers a device
  // context; only drawing on it would differ, and its callers do not draw.
  // Its document events say what it is.
  return CreatePrinterContext(pszDriver, pszDevice, pszPort, pdm, true);
}

HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm) {
  std::vector<BYTE> devmode;
  if (pdm != nullptr) {
    devmode = pal::ansi::DevmodeToWide(*pdm);
    if (devmode.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  const WString driver = pal::ansi::ToWide(pszDriver);
  const WString device = pal::ansi::ToWide(pszDevice);
  const WString port = pal::ansi::ToWide(pszPort);
  return CreateDCW(pszDriver ? driver.c_str() : nullptr, pszDevice ? device.c_str() : nullptr,
                   pszPort ? port.c_str() : nullptr,
                   devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
}

namespace pal::gdi {

bool DeletePrinterDc(HDC hdc) {
  std::shared_ptr<PrinterDc> dc;
  {
    PrinterDcTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto it = table.live.find(reinterpret_cast<ULONG_PTR>(hdc));
    if (it == table.live.end()) return false;
    dc = it->second;
  }
  // A job still running ends with the context, as an aborted one.
  AbortOpenJob(hdc);
  {
    PrinterDcTable& table = Table();
    std::lock_guard guard(table.lock);
    table.live.erase(reinterpret_cast<ULONG_PTR>(hdc));
  }
  dc->Send(hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  ReleasePrinterDcHandle(hdc);
  return true;  // the module and the printer handle go with the last reference
}

bool PrinterDcEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output, int& answer) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc) return false;
  if (inputSize < 0 || outputSize < 0 || (inputSize > 0 && input == nullptr) ||
      (outputSize > 0 && output == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    answer = -1;
    return true;
  }
  // The module gets the application's own input buffer: an answer it writes
  // there is what the application reads back.
  DOCEVENT_ESCAPE event{escape, inputSize, const_cast<LPSTR>(input)};
  dc->Send(hdc, DOCUMENTEVENT_ESCAPE, sizeof event, &event, static_cast<ULONG>(outputSize), output);
  // Then the escape reaches the rendering plug-in; without one it is not
  // implemented (0).
  ULONG rendered = 0;
  if (dc->core && pal::printcore::CoreDeviceEscape(*dc->core, static_cast<ULONG>(escape),
                                                   static_cast<ULONG>(inputSize), const_cast<LPSTR>(input),
                                                   static_cast<ULONG>(outputSize), output, rendered))
    answer = static_cast<int>(rendered);
  else
    answer = 0;
  return true;
}

bool BeginSpooledRendering(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc || !dc->core) return dc != nullptr;
  std::string why;
  pal::printcore::CoreDevicePtr fresh = pal::printcore::EnableCoreDevice(
      dc->printer, dc->device.c_str(),
      dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data()), &why);
  if (!fresh) {
    OutputDebugStringA(("gdi32: the spooled document has no device: " + why + "\n").c_str());
    return false;
  }
  dc->core = std::move(fresh);
  return true;
}

bool PrinterDcTarget(HDC hdc, DeviceTarget& target) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc) return false;
  SURFOBJ* surface = dc->testSurface;
  if (surface == nullptr && dc->core) surface = pal::printcore::DescribeCoreDevice(*dc->core).surface;
  if (surface == nullptr || !SurfaceFunctions(surface, target.hooks, target.functions)) return false;
  target.surface = surface;
  target.printer = dc->printer;
  target.keep = dc;
  return true;
}

bool DcDeviceIsBgr(HDC hdc) {
  DeviceTarget target;
  return PrinterDcTarget(hdc, target) && pal::DeviceIsBgr(target.surface);
}

int PrinterDcEvent(HDC hdc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  return dc ? dc->Send(hdc, event, inSize, in, outSize, out) : DOCUMENTEVENT_UNSUPPORTED;
}

void AskJobAttributes(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc) return;
  dc->jobAttributes = ATTRIBUTE_INFO_4{};
  // A plug-in that fails leaves the core's layout, as the spooler prints on.
  pal::printcore::QueryUiJobAttributes(
      dc->ui.get(), dc->printer, dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data()),
      4, &dc->jobAttributes);
  dc->jobAttributesAsked = true;
}

bool GetPrinterDcJobAttributes(HDC hdc, ATTRIBUTE_INFO_4& info) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc || !dc->jobAttributesAsked) return false;
  info = dc->jobAttributes;
  return true;
}

HANDLE PrinterDcPrinter(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  return dc ? dc->printer : nullptr;
}

bool AttachTestDevice(HDC hdc, HSURF surface) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  SURFOBJ* object = EngLockSurface(surface);
  if (!dc || dc->core || object == nullptr) return false;
  dc->testDevice.dwSize = sizeof(DEVOBJ);
  dc->testDevice.hPrinter = dc->printer;
  object->dhpdev = reinterpret_cast<DHPDEV>(&dc->testDevice);
  dc->testSurface = object;
  return true;
}

namespace {

struct ObserverSlot {
  std::mutex lock;
  DocumentEventObserver observer;
};

ObserverSlot& Observer() {
  static ObserverSlot* slot = new ObserverSlot;  // contexts may outlive static destructors
  return *slot;
}

}  // namespace

void SetDocumentEventObserver(DocumentEventObserver observer) {
  ObserverSlot& slot = Observer();
  std::lock_guard guard(slot.lock);
  slot.observer = std::move(observer);
}

DocumentEventObserver CurrentDocumentEventObserver() {
  ObserverSlot& slot = Observer();
  std::lock_guard guard(slot.lock);
  return slot.observer;
}

bool GetPrinterDcDevice(HDC hdc, pal::printcore::CoreDeviceInfo& info) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc || !dc->core) return false;
  info = pal::printcore::DescribeCoreDevice(*dc->core);
  return true;
}

}  // namespace pal::gdi

HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  const std::shared_ptr<PrinterDc> dc = Find(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::vector<BYTE> requested = CopyDevmode(lpdm);
  if (requested.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PDEVMODEW asked = reinterpret_cast<PDEVMODEW>(requested.data());
  PDEVMODEW chosen = nullptr;
  if (dc->Send(hdc, DOCUMENTEVENT_RESETDCPRE, sizeof asked, &asked, sizeof chosen, &chosen) == DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  if (chosen != nullptr) {
    std::vector<BYTE> copy = CopyDevmode(chosen);
    if (!copy.empty()) requested = std::move(copy);
  }
  std::string why;
  if (dc->core && !pal::printcore::ResetCoreDevice(*dc->core, reinterpret_cast<const DEVMODEW*>(requested.data()),
                                                   &why)) {
    OutputDebugStringA(("gdi32: the context keeps its devmode: " + why + "\n").c_str());
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  dc->devmode = std::move(requested);
  PDEVMODEW current = reinterpret_cast<PDEVMODEW>(dc->devmode.data());
  dc->Send(hdc, DOCUMENTEVENT_RESETDCPOST, sizeof current, &current, 0, nullptr);
  return hdc;
}
