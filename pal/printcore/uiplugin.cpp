// The print core's user-interface side: it loads the user-interface
// plug-in that the driver's ConfigFile names (a COM server: CLSID_OEMUI
// through its DllGetClassObject), once per process: after the last object's
// Release, COM keeps the module until CoFreeUnusedLibraries finds that it
// may unload. Each request gets an object of its own: the devmode
// requests of one core, a capability query, a printer event, the document
// events of one device context. Before anything but a devmode request the
// object is published the printer's core helper when it asks for one.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <objbase.h>
#include <winddiui.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/ole32/unused.h"
#include "pal/printcore/core_internal.h"

namespace pal::printcore {
namespace {

std::string HexCode(HRESULT value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// One loaded user-interface module, shared by its objects.
class CUiModule {
 public:
  CUiModule() = default;
  CUiModule(const CUiModule&) = delete;
  CUiModule& operator=(const CUiModule&) = delete;
  ~CUiModule() {
    if (m_module != nullptr) pal::com::KeepUnusedServer(m_module);
  }

  // False with the reason when the module is there but serves no plug-in;
  // false without one when it cannot be loaded or is no COM server (a data
  // file, or a configuration module of document events only).
  bool Load(const WString& path, std::string& error) {
    m_module = LoadLibraryW(path.c_str());
    if (m_module == nullptr) return false;
    m_getClassObject = pal::ProcCast<LPFNGETCLASSOBJECT>(GetProcAddress(m_module, "DllGetClassObject"));
    if (m_getClassObject == nullptr) return false;
    void* out = nullptr;
    if (FAILED(m_getClassObject(CLSID_OEMUI, IID_IClassFactory, &out)) || out == nullptr) {
      error = "the user-interface plug-in " + utf::ToUtf8(path) + " serves no plug-in class";
      return false;
    }
    static_cast<IClassFactory*>(out)->Release();
    return true;
  }

  // A new plug-in object (IPrintOemUI at least); null with the reason.
  IPrintOemUI* MakeObject(IPrintOemUI2** second, std::string& error) {
    *second = nullptr;
    void* out = nullptr;
    if (FAILED(m_getClassObject(CLSID_OEMUI, IID_IClassFactory, &out)) || out == nullptr) {
      error = "the user-interface plug-in serves no plug-in class";
      return nullptr;
    }
    auto* factory = static_cast<IClassFactory*>(out);
    out = nullptr;
    const HRESULT made = factory->CreateInstance(nullptr, IID_IUnknown, &out);
    factory->Release();
    if (FAILED(made) || out == nullptr) {
      error = "the user-interface plug-in's factory makes no object";
      return nullptr;
    }
    auto* object = static_cast<IUnknown*>(out);
    out = nullptr;
    IPrintOemUI* first = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IPrintOemUI2, &out)) && out != nullptr) {
      *second = static_cast<IPrintOemUI2*>(out);
      first = *second;
      first->AddRef();
    } else if (SUCCEEDED(object->QueryInterface(IID_IPrintOemUI, &out)) && out != nullptr) {
      first = static_cast<IPrintOemUI*>(out);
    }
    object->Release();
    if (first == nullptr) error = "the user-interface plug-in's object answers no IPrintOemUI";
    return first;
  }

  HMODULE Module() const { return m_module; }

  // The module's print-ticket provider; null when it serves none.
  IPrintOemPrintTicketProvider* MakeTicketProvider() {
    void* out = nullptr;
    if (FAILED(m_getClassObject(CLSID_OEMPTPROVIDER, IID_IClassFactory, &out)) || out == nullptr) return nullptr;
    auto* factory = static_cast<IClassFactory*>(out);
    out = nullptr;
    const HRESULT made = factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, &out);
    factory->Release();
    return SUCCEEDED(made) ? static_cast<IPrintOemPrintTicketProvider*>(out) : nullptr;
  }

 private:
  HMODULE m_module = nullptr;
  LPFNGETCLASSOBJECT m_getClassObject = nullptr;
};

namespace {

// The modules with live objects, by folded path. Process-wide, as the
// loads are.
struct UiModuleTable {
  std::mutex lock;
  std::map<WString, std::weak_ptr<CUiModule>> live;
};

UiModuleTable& UiModules() {
  static auto* table = new UiModuleTable;
  return *table;
}

// The driver record of a printer (level 3); false when it cannot be read.
bool ReadDriverRecord(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return false;
  buffer.assign(needed, 0);
  return GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed) != FALSE;
}

std::shared_ptr<CUiModule> AcquireUiModule(const WString& path, std::string& error) {
  UiModuleTable& table = UiModules();
  // Loading runs under the table's lock: two requests load a module once.
  std::lock_guard guard(table.lock);
  const WString key = Folded(path);
  if (std::shared_ptr<CUiModule> live = table.live[key].lock()) return live;
  auto loaded = std::make_shared<CUiModule>();
  if (!loaded->Load(path, error)) {
    table.live.erase(key);
    return nullptr;
  }
  table.live[key] = loaded;
  return loaded;
}

}  // namespace

CUiPlugIn::CUiPlugIn(std::shared_ptr<CUiModule> module, IPrintOemUI* object, IPrintOemUI2* second, HANDLE printer)
    : m_module(std::move(module)), m_object(object), m_second(second), m_printer(printer) {}

CUiPlugIn::~CUiPlugIn() {
  // The object goes before the module's load.
  if (m_second != nullptr) m_second->Release();
  m_object->Release();
}

void CUiPlugIn::Publish(const DEVMODEW* devmode) { PublishHelper(devmode, 0); }

void CUiPlugIn::PublishMade(const DEVMODEW* devmode, size_t size) { PublishHelper(devmode, size); }

void CUiPlugIn::PublishHelper(const DEVMODEW* devmode, size_t madeSize) {
  if (m_published) return;
  m_published = true;
  DWORD requested = 0;
  DWORD needed = 0;
  if (FAILED(m_object->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, &requested, sizeof requested, &needed)) ||
      (requested & OEMPUBLISH_IPRINTCOREHELPER) == 0)
    return;
  void* helper = nullptr;
  std::string why;
  // A devmode the core made is already merged: merging it again would ask
  // the plug-in to check every setting a second time.
  const HRESULT made = madeSize != 0
                           ? CreateRequestCoreHelper(m_printer, devmode, madeSize, IID_IUnknown, &helper, &why)
                           : CreateCoreHelper(m_printer, devmode, IID_IUnknown, &helper, &why);
  if (FAILED(made) || helper == nullptr) {
    OutputDebugStringA(("print core: no helper for the user-interface plug-in: " + why + "\n").c_str());
    return;
  }
  m_object->PublishDriverInterface(static_cast<IUnknown*>(helper));
  static_cast<IUnknown*>(helper)->Release();
}

std::shared_ptr<CUiPlugIn> LoadUiPlugIn(HANDLE printer, std::string* error) {
  std::vector<BYTE> buffer;
  if (!ReadDriverRecord(printer, buffer)) {
    if (error != nullptr) *error = "the printer's driver cannot be read";
    return nullptr;
  }
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (driver->pConfigFile == nullptr || *driver->pConfigFile == 0) return nullptr;
  std::string why;
  std::shared_ptr<CUiModule> module = AcquireUiModule(driver->pConfigFile, why);
  if (!module) {
    if (error != nullptr) *error = why;
    if (!why.empty()) OutputDebugStringA(("print core: " + why + "\n").c_str());
    return nullptr;
  }
  IPrintOemUI2* second = nullptr;
  IPrintOemUI* object = module->MakeObject(&second, why);
  if (object == nullptr) {
    if (error != nullptr) *error = why;
    OutputDebugStringA(("print core: " + why + "\n").c_str());
    return nullptr;
  }
  return std::make_shared<CUiPlugIn>(std::move(module), object, second, printer);
}

CUiTicketProvider::CUiTicketProvider(std::shared_ptr<CUiModule> module, IPrintOemPrintTicketProvider* provider)
    : m_module(std::move(module)), m_provider(provider) {}

CUiTicketProvider::~CUiTicketProvider() { m_provider->Release(); }

std::shared_ptr<CUiTicketProvider> LoadUiTicketProvider(HANDLE printer) {
  std::vector<BYTE> buffer;
  if (!ReadDriverRecord(printer, buffer)) return nullptr;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (driver->pConfigFile == nullptr || *driver->pConfigFile == 0) return nullptr;
  std::string why;
  std::shared_ptr<CUiModule> module = AcquireUiModule(driver->pConfigFile, why);
  if (!module) return nullptr;
  IPrintOemPrintTicketProvider* provider = module->MakeTicketProvider();
  if (provider == nullptr) return nullptr;
  return std::make_shared<CUiTicketProvider>(std::move(module), provider);
}

HRESULT SendPrinterEvent(LPCWSTR printerName, int event, std::string* error) {
  if (printerName == nullptr) return E_INVALIDARG;
  HANDLE printer = nullptr;
  WString name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &defaults)) {
    if (error != nullptr) *error = "the printer cannot be opened";
    return E_FAIL;
  }
  HRESULT result = S_OK;
  {
    std::shared_ptr<CUiPlugIn> plugIn = LoadUiPlugIn(printer, error);
    if (plugIn) {
      plugIn->Publish(nullptr);
      result = plugIn->Object()->PrinterEvent(name.data(), event, 0, 0);
      if (result == E_NOTIMPL) result = S_OK;
      if (FAILED(result) && error != nullptr)
        *error = "the driver's user-interface plug-in failed the printer event (" + HexCode(result) + ")";
    } else if (error != nullptr && !error->empty()) {
      result = E_FAIL;
    }
  }
  ClosePrinter(printer);
  return result;
}

HRESULT UpgradeUiPrinter(LPCWSTR printerName) {
  if (printerName == nullptr) return E_INVALIDARG;
  HANDLE printer = nullptr;
  WString name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return E_FAIL;
  HRESULT result = S_OK;
  {
    std::shared_ptr<CUiPlugIn> plugIn = LoadUiPlugIn(printer, nullptr);
    if (plugIn) {
      plugIn->Publish(nullptr);
      DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
      result = plugIn->Object()->UpgradePrinter(1, reinterpret_cast<PBYTE>(&info));
    }
  }
  ClosePrinter(printer);
  return result;
}

std::shared_ptr<CUiPlugIn> OpenUiSession(HANDLE printer, const DEVMODEW* devmode) {
  std::shared_ptr<CUiPlugIn> plugIn = LoadUiPlugIn(printer, nullptr);
  if (plugIn) plugIn->Publish(devmode);
  return plugIn;
}

int SendUiDocumentEvent(CUiPlugIn& session, HDC hdc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                        PVOID output) {
  if (session.Second() == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
  INT result = DOCUMENTEVENT_UNSUPPORTED;
  const HRESULT answered = session.Second()->DocumentEvent(session.Printer(), hdc, event, inputSize, input,
                                                           outputSize, output, &result);
  return SUCCEEDED(answered) ? result : DOCUMENTEVENT_UNSUPPORTED;
}

BOOL QueryUiJobAttributes(CUiPlugIn* session, HANDLE printer, const DEVMODEW* devmode, DWORD level,
                          ATTRIBUTE_INFO_4* info) {
  if (info == nullptr || level < 1 || level > 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the level's own part of the block is the caller's to write.
  ATTRIBUTE_INFO_4 block{};
  const auto has = [&](DWORD field) { return devmode != nullptr && (devmode->dmFields & field) != 0; };
  const DWORD copies = has(DM_COPIES) && devmode->dmCopies > 0 ? static_cast<DWORD>(devmode->dmCopies) : 1;
  block.dwJobNumberOfPagesPerSide = 1;
  block.dwDrvNumberOfPagesPerSide = 1;
  block.dwJobNumberOfCopies = copies;
  block.dwDrvNumberOfCopies = copies;
  if (has(DM_PRINTQUALITY)) block.dmPrintQuality = devmode->dmPrintQuality;
  if (has(DM_YRESOLUTION)) block.dmYResolution = devmode->dmYResolution;
  block.dwScalingPercentX = 100;
  block.dwScalingPercentY = 100;
  static constexpr size_t kLevelSize[] = {offsetof(ATTRIBUTE_INFO_4, dwColorOptimization),
                                          offsetof(ATTRIBUTE_INFO_4, dmPrintQuality),
                                          offsetof(ATTRIBUTE_INFO_4, dwDuplexFlags), sizeof(ATTRIBUTE_INFO_4)};
  const size_t size = kLevelSize[level - 1];
  std::memcpy(info, &block, size);
  // Only a plug-in of the second version is asked.
  if (session == nullptr || session->Second() == nullptr) return TRUE;

  // The plug-in writes into a whole block of its own (it may take any level
  // for the last); the caller gets its level's part.
  std::vector<BYTE> copy;
  if (devmode != nullptr) {
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    copy.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  }
  const HRESULT answer = session->Second()->QueryJobAttributes(
      printer, copy.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(copy.data()), level,
      reinterpret_cast<LPBYTE>(&block));
  if (answer == E_NOTIMPL) return TRUE;
  if (FAILED(answer)) {
    OutputDebugStringA(("print core: QueryJobAttributes failed (" + HexCode(answer) + ")\n").c_str());
    SetLastError(static_cast<DWORD>(answer));
    return FALSE;
  }
  std::memcpy(info, &block, size);
  return TRUE;
}

}  // namespace pal::printcore
