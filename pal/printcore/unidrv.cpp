// The Unidrv core as Windows runs it for a printer device context: it loads
// the rendering plug-in module that the driver's DriverPath names, once per
// driver, makes its plug-in object through DllGetClassObject, publishes a
// core object to it (the driver services and the core helper), and then,
// per device context, has the object make the devmode, enable the device
// and name the drawing calls it hooks. The driver's last device context
// disables the plug-in, releases its object and frees the module when the
// module says it may unload.

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <objbase.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/ole32/unused.h"
#include "pal/printcore/core_internal.h"

namespace pal::printcore {
namespace {

template <class T>
struct Releaser {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class T>
using ComPtr = std::unique_ptr<T, Releaser<T>>;

constexpr ULONG kDdiVersion = DDI_DRIVER_VERSION_NT5;


bool EndsWithNoCase(const WString& text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && Folded(text.substr(text.size() - suffix.size())) == suffix;
}

// The driver record of a printer (level 3); false when it cannot be read.
bool ReadDriver(HANDLE printer, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return false;
  buffer.assign(needed, 0);
  return GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed) != FALSE;
}

bool HasGpd(const DRIVER_INFO_3W& driver) {
  for (const WCHAR* file = driver.pDependentFiles; file != nullptr && *file != 0;
       file += std::char_traits<WCHAR>::length(file) + 1)
    if (EndsWithNoCase(file, u".gpd")) return true;
  return false;
}

// What the core publishes to its plug-in: the driver services, and the core
// helper of the driver's printer behind the same object.
class CCoreServices final : public IPrintOemDriverUni {
 public:
  explicit CCoreServices(IPrintCoreHelperUni* helper) : m_helper(helper) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPrintOemDriverUni) {
      *ppv = static_cast<IPrintOemDriverUni*>(this);
      AddRef();
      return S_OK;
    }
    if (m_helper != nullptr && (riid == IID_IPrintCoreHelperUni || riid == IID_IPrintCoreHelper))
      return m_helper->QueryInterface(riid, ppv);
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  // Into the job of the device context's printer handle.
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) override {
    if (pdwResult != nullptr) *pdwResult = 0;
    if (pdevobj == nullptr || (pBuffer == nullptr && cbSize != 0)) return E_INVALIDARG;
    DWORD written = 0;
    const BOOL ok = WritePrinter(pdevobj->hPrinter, pBuffer, cbSize, &written);
    if (pdwResult != nullptr) *pdwResult = written;
    return ok && written == cbSize ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                          POINTL*, MIX) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }

  // The helper's current setting is the devmode of the device enabled last.
  void Follow(DEVMODEW* devmode, size_t size) {
    void* state = nullptr;
    if (m_helper == nullptr || FAILED(m_helper->QueryInterface(IID_IOtCoreHelperState, &state)) || state == nullptr)
      return;
    static_cast<IOtCoreHelperState*>(state)->FollowDevmode(devmode, size);
    static_cast<IOtCoreHelperState*>(state)->Release();
  }

 private:
  ~CCoreServices() {
    if (m_helper != nullptr) m_helper->Release();
  }

  LONG volatile m_refs = 1;
  IPrintCoreHelperUni* m_helper;
};

// One driver's plug-in, shared by the driver's device contexts.
class CUnidrvDriver {
 public:
  CUnidrvDriver() = default;
  CUnidrvDriver(const CUnidrvDriver&) = delete;
  CUnidrvDriver& operator=(const CUnidrvDriver&) = delete;

  ~CUnidrvDriver() {
    if (m_plugIn != nullptr) {
      if (m_enabled) m_plugIn->DisableDriver();
      m_plugIn->Release();  // the core's one reference: the last
    }
    if (m_services != nullptr) m_services->Release();
    if (m_module != nullptr) pal::com::KeepUnusedServer(m_module);
  }

  // Loads the module and makes and publishes its plug-in object; false with
  // the reason when the module is there but does not serve.
  bool Load(HANDLE printer, const WString& modulePath, std::string& error) {
    m_module = LoadLibraryW(modulePath.c_str());
    if (m_module == nullptr) {
      error = "the rendering plug-in " + utf::ToUtf8(modulePath) + " cannot be loaded";
      return false;
    }
    const auto getClassObject = pal::ProcCast<LPFNGETCLASSOBJECT>(GetProcAddress(m_module, "DllGetClassObject"));
    if (getClassObject == nullptr) {
      error = "the rendering plug-in has no DllGetClassObject";
      return false;
    }
    void* out = nullptr;
    if (FAILED(getClassObject(CLSID_OEMRENDER, IID_IClassFactory, &out)) || out == nullptr) {
      error = "the rendering plug-in serves no rendering class";
      return false;
    }
    ComPtr<IClassFactory> factory(static_cast<IClassFactory*>(out));
    out = nullptr;
    if (FAILED(factory->CreateInstance(nullptr, IID_IUnknown, &out)) || out == nullptr) {
      error = "the rendering plug-in's factory makes no object";
      return false;
    }
    ComPtr<IUnknown> object(static_cast<IUnknown*>(out));
    // The newest interface the object answers.
    const GUID* interfaces[] = {&IID_IPrintOemUni3, &IID_IPrintOemUni2, &IID_IPrintOemUni};
    for (size_t i = 0; i < std::size(interfaces) && m_plugIn == nullptr; ++i) {
      out = nullptr;
      if (SUCCEEDED(object->QueryInterface(*interfaces[i], &out)) && out != nullptr) {
        m_plugIn = static_cast<IPrintOemUni*>(out);
        m_level = static_cast<int>(3 - i);
      }
    }
    if (m_plugIn == nullptr) {
      error = "the rendering plug-in's object answers no IPrintOemUni";
      return false;
    }
    void* helper = nullptr;
    std::string why;
    if (FAILED(CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperUni, &helper, &why))) helper = nullptr;
    m_services = new CCoreServices(static_cast<IPrintCoreHelperUni*>(helper));
    DWORD needed = 0;
    DWORD requested = 0;
    m_plugIn->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, &requested, sizeof requested, &needed);
    m_plugIn->PublishDriverInterface(m_services);
    if (FAILED(m_plugIn->EnableDriver(kDdiVersion, sizeof m_table, &m_table)) || m_table.pdrvfn == nullptr) {
      error = "the rendering plug-in refused EnableDriver";
      return false;
    }
    m_enabled = true;
    return true;
  }

  IPrintOemUni* PlugIn() const { return m_plugIn; }
  int Level() const { return m_level; }
  // The plug-in's core helper answers from this device's devmode (as the
  // core's current setting) until another device is enabled or it goes.
  void FollowDevmode(std::vector<BYTE>& devmode) {
    std::lock_guard guard(m_followLock);
    m_followed = devmode.data();
    if (m_services != nullptr) m_services->Follow(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size());
  }
  void ForgetDevmode(const std::vector<BYTE>& devmode) {
    std::lock_guard guard(m_followLock);
    if (m_followed != devmode.data()) return;
    m_followed = nullptr;
    if (m_services != nullptr) m_services->Follow(nullptr, 0);
  }
  const DRVENABLEDATA& Table() const { return m_table; }
  HMODULE Module() const { return m_module; }

 private:
  HMODULE m_module = nullptr;
  IPrintOemUni* m_plugIn = nullptr;
  int m_level = 0;
  CCoreServices* m_services = nullptr;
  DRVENABLEDATA m_table{};
  bool m_enabled = false;
  std::mutex m_followLock;
  const BYTE* m_followed = nullptr;
};

// The drivers with live device contexts, by folded driver name. Process-wide
// as the core's own table is: a driver's module is loaded once per process.
struct DriverTable {
  std::mutex lock;
  std::map<WString, std::weak_ptr<CUnidrvDriver>> live;
};

DriverTable& Drivers() {
  static auto* table = new DriverTable;
  return *table;
}

// The plug-in of the printer's driver: null with an empty error when the
// driver has none.
std::shared_ptr<CUnidrvDriver> AcquireDriver(HANDLE printer, std::string& error) {
  std::vector<BYTE> buffer;
  if (!ReadDriver(printer, buffer)) {
    error = "the printer's driver cannot be read";
    return nullptr;
  }
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (!HasGpd(*driver) || driver->pDriverPath == nullptr || *driver->pDriverPath == 0) return nullptr;
  const WString modulePath = driver->pDriverPath;
  // A driver that names a data file in DriverPath has no rendering plug-in.
  if (!EndsWithNoCase(modulePath, u".dll")) return nullptr;
  DriverTable& table = Drivers();
  // Loading runs under the table's lock: two contexts of one driver load it once.
  std::lock_guard guard(table.lock);
  const WString key = Folded(driver->pName != nullptr ? WString(driver->pName) : modulePath);
  if (std::shared_ptr<CUnidrvDriver> live = table.live[key].lock()) return live;
  auto loaded = std::make_shared<CUnidrvDriver>();
  if (!loaded->Load(printer, modulePath, error)) return nullptr;
  table.live[key] = loaded;
  return loaded;
}

}  // namespace

// The per-context state that a reset replaces whole; its address is the
// device object's, which the surface and the plug-in keep.
struct DeviceState {
  std::vector<BYTE> devmode;
  DEVOBJ devobj{};
  GDIINFO gdi{};
  DEVINFO devinfo{};
  HSURF surface = nullptr;
  SURFOBJ* surfaceObject = nullptr;
  FLONG hooks = 0;
};

namespace {

class CUnidrvDevice final : public CCoreDevice {
 public:
  ~CUnidrvDevice() override;
  CoreDeviceInfo Describe() const override;
  bool Reset(const DEVMODEW* devmode, std::string& error) override;
  bool Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output, ULONG& answer) override;

  std::shared_ptr<CUnidrvDriver> driver;
  HANDLE printer = nullptr;
  WString printerName;
  std::unique_ptr<DeviceState> state;
};

void DisableState(CUnidrvDriver& driver, std::unique_ptr<DeviceState> state) {
  if (!state) return;
  if (state->devobj.pdevOEM != nullptr) driver.PlugIn()->DisablePDEV(&state->devobj);
  if (state->surface != nullptr) EngDeleteSurface(state->surface);
  driver.ForgetDevmode(state->devmode);
}

// Makes the devmode and enables a device for it; null with the reason.
std::unique_ptr<DeviceState> EnableState(CUnidrvDevice& device, const DEVMODEW* input, std::string& error) {
  IPrintOemUni* plugIn = device.driver->PlugIn();
  std::shared_ptr<CPrintCore> core = CPrintCore::Open(device.printer, error);
  if (!core) return nullptr;
  core->UsePlugIn([plugIn](DWORD mode, POEMDMPARAM param) { return plugIn->DevMode(mode, param); });
  auto state = std::make_unique<DeviceState>();
  if (!core->MakeDevmode(input, state->devmode) || state->devmode.size() < sizeof(DEVMODEW)) {
    error = "the device context's devmode cannot be made";
    return nullptr;
  }
  auto* devmode = reinterpret_cast<DEVMODEW*>(state->devmode.data());
  BYTE* corePart = state->devmode.data() + devmode->dmSize;
  WORD oemOffset = 0;
  if (devmode->dmDriverExtra >= sizeof(UNIDRV_CORE_HEAD))
    std::memcpy(&oemOffset, corePart + offsetof(UNIDRV_CORE_HEAD, wOemOffset), sizeof oemOffset);
  DEVOBJ& devobj = state->devobj;
  devobj.dwSize = sizeof(DEVOBJ);
  devobj.hEngine = reinterpret_cast<HANDLE>(state.get());
  devobj.hPrinter = device.printer;
  devobj.hOEM = reinterpret_cast<HANDLE>(device.driver->Module());
  devobj.pPublicDM = devmode;
  devobj.pOEMDM = oemOffset != 0 && oemOffset < devmode->dmDriverExtra ? corePart + oemOffset : nullptr;
  FillCoreInfo(*core, *devmode, state->devmode.size(), state->gdi, state->devinfo);
  device.driver->FollowDevmode(state->devmode);
  DRVENABLEDATA table = device.driver->Table();
  PDEVOEM pdev = nullptr;
  const HRESULT enabled = plugIn->EnablePDEV(&devobj, device.printerName.data(), 0, nullptr, sizeof state->gdi,
                                             &state->gdi, sizeof state->devinfo, &state->devinfo, &table, &pdev);
  if (FAILED(enabled) || pdev == nullptr) {
    device.driver->ForgetDevmode(state->devmode);
    error = "the rendering plug-in refused the device (EnablePDEV)";
    return nullptr;
  }
  devobj.pdevOEM = pdev;
  DWORD hooks = 0;
  DWORD needed = 0;
  if (FAILED(plugIn->DriverDMS(&devobj, &hooks, sizeof hooks, &needed))) hooks = 0;
  state->hooks = hooks;
  if (device.driver->Level() >= 3) {
    auto* uni3 = static_cast<IPrintOemUni3*>(plugIn);
    LONG area[4] = {state->gdi.ptlPhysOffset.x, state->gdi.ptlPhysOffset.y, static_cast<LONG>(state->gdi.ulHorzRes),
                    static_cast<LONG>(state->gdi.ulVertRes)};
    BOOL done = FALSE;
    if (uni3->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, area, sizeof area, &done) == S_OK &&
        done) {
      state->gdi.ulHorzRes = static_cast<ULONG>(area[2]);
      state->gdi.ulVertRes = static_cast<ULONG>(area[3]);
    }
    SIZEL paper = state->gdi.szlPhysSize;
    done = FALSE;
    if (uni3->GetPDEVAdjustment(&devobj, PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE, &paper, sizeof paper, &done) ==
            S_OK &&
        done)
      state->gdi.szlPhysSize = paper;
  }
  state->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&devobj), state->gdi.szlPhysSize, BMF_24BPP);
  if (state->surface == nullptr ||
      !EngAssociateSurface(state->surface, reinterpret_cast<HDEV>(const_cast<DRVENABLEDATA*>(&device.driver->Table())),
                           hooks)) {
    DisableState(*device.driver, std::move(state));
    error = "the device surface cannot be made";
    return nullptr;
  }
  if (state->devinfo.hpalDefault != nullptr) pal::SetDevicePalette(state->surface, state->devinfo.hpalDefault);
  state->surfaceObject = EngLockSurface(state->surface);
  state->surfaceObject->dhpdev = reinterpret_cast<DHPDEV>(&devobj);
  return state;
}

}  // namespace

CUnidrvDevice::~CUnidrvDevice() {
  // The driver goes with the device when it was the last.
  if (driver) DisableState(*driver, std::move(state));
}

CoreDeviceInfo CUnidrvDevice::Describe() const {
  CoreDeviceInfo info;
  if (!state) return info;
  info.surface = state->surfaceObject;
  info.hooks = state->hooks;
  info.functions = &driver->Table();
  info.device = &state->devobj;
  info.devmode = reinterpret_cast<const DEVMODEW*>(state->devmode.data());
  info.devmodeSize = state->devmode.size();
  info.module = driver->Module();
  info.gdi = state->gdi;
  return info;
}

bool CUnidrvDevice::Reset(const DEVMODEW* devmode, std::string& error) {
  std::unique_ptr<DeviceState> fresh = EnableState(*this, devmode, error);
  if (!fresh) return false;
  if (FAILED(driver->PlugIn()->ResetPDEV(&state->devobj, &fresh->devobj))) {
    DisableState(*driver, std::move(fresh));
    driver->FollowDevmode(state->devmode);
    error = "the rendering plug-in refused the reset (ResetPDEV)";
    return false;
  }
  std::swap(state, fresh);
  DisableState(*driver, std::move(fresh));
  return true;
}

bool CUnidrvDevice::Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output,
                           ULONG& answer) {
  const DRVENABLEDATA& table = driver->Table();
  for (ULONG i = 0; i < table.c; ++i) {
    if (table.pdrvfn[i].iFunc != INDEX_DrvEscape) continue;
    answer = reinterpret_cast<PFN_DrvEscape>(table.pdrvfn[i].pfn)(state->surfaceObject, escape, inputSize, input,
                                                                   outputSize, output);
    return true;
  }
  return false;
}

CoreDevicePtr EnableUnidrvDevice(HANDLE printer, LPCWSTR printerName, const DEVMODEW* devmode, std::string& error) {
  auto device = std::make_unique<CUnidrvDevice>();
  device->driver = AcquireDriver(printer, error);
  if (!device->driver) return nullptr;
  device->printer = printer;
  device->printerName = printerName != nullptr ? printerName : W("");
  device->state = EnableState(*device, devmode, error);
  if (!device->state) return nullptr;
  return CoreDevicePtr(device.release());
}

bool DescribeRenderPlugIn(HANDLE printer, RenderPlugInInfo& info) {
  info = RenderPlugInInfo{};
  std::vector<BYTE> buffer;
  if (!ReadDriver(printer, buffer)) return false;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  std::string why;
  std::shared_ptr<CUnidrvDriver> loaded = AcquireDriver(printer, why);
  if (!loaded) {
    if (why.empty()) return false;
    info.module = driver->pDriverPath != nullptr ? driver->pDriverPath : W("");
    info.error = why;
    return true;
  }
  info.module = driver->pDriverPath;
  DWORD needed = 0;
  IPrintOemUni* plugIn = loaded->PlugIn();
  if (FAILED(plugIn->GetInfo(OEMGI_GETSIGNATURE, &info.signature, sizeof info.signature, &needed)) ||
      FAILED(plugIn->GetInfo(OEMGI_GETVERSION, &info.version, sizeof info.version, &needed)))
    info.error = "the rendering plug-in does not answer GetInfo";
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  if (FAILED(plugIn->DevMode(OEMDM_SIZE, &param)) && info.error.empty())
    info.error = "the rendering plug-in does not answer its devmode size";
  info.devmodeSize = param.cbBufSize;
  return true;
}

}  // namespace pal::printcore
