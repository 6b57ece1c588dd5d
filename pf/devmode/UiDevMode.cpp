#include "pf/devmode/UiDevMode.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/DriverInfo.h"
#include "pf/common/ProcessState.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DriverCustomizeInfo.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/DeviceModelMgrImpl.h"

namespace Otpf {
namespace {

// The plug-in's process-wide critical section. Recursive: building a default
// makes a core helper, and the core asks this method for the helper's own
// devmode on the same thread.
CProcessWide<std::recursive_mutex> g_devModeLock;
std::recursive_mutex& DevModeLock() { return g_devModeLock.Get(); }

CProcessWide<DeviceModelMgrFactory> g_factory;
DeviceModelMgrFactory& Factory() { return g_factory.Get(); }

// Set while a default is being built on this thread.
thread_local bool t_buildingDefault = false;

class CBuildingDefault {
 public:
  CBuildingDefault() { t_buildingDefault = true; }
  ~CBuildingDefault() { t_buildingDefault = false; }
  CBuildingDefault(const CBuildingDefault&) = delete;
  CBuildingDefault& operator=(const CBuildingDefault&) = delete;
};

struct ReleaseUnknown {
  void operator()(IUnknown* object) const {
    if (object != nullptr) object->Release();
  }
};
using UnknownPtr = std::unique_ptr<IUnknown, ReleaseUnknown>;

HRESULT AnswerDefault(CDevmodeHandler& handler, POEMDMPARAM param) {
  if (SUCCEEDED(handler.GetDefaultDevmode(param, true))) return S_OK;
  auto* output = static_cast<BYTE*>(param->pOEMDMOut);
  if (output == nullptr) return E_FAIL;
  if (t_buildingDefault) {
    // The core helper made for the build below asks for its own devmode: it
    // reads only the core's part, so a bare head answers.
    const DWORD size = handler.GetPrivateDevmodeSize();
    if (size < kPrivateDevmodeHeadSize) return E_FAIL;
    if (param->cbBufSize < size) return E_OUTOFMEMORY;
    std::memset(output, 0, size);
    handler.InitHeader(output, param->cbBufSize);
    handler.WriteModelInfo(output, param->cbBufSize, nullptr);
    return S_OK;
  }
  CBuildingDefault building;
  std::vector<BYTE> coreDevmode;
  OEMDMPARAM block = *param;
  if (block.pPublicDMIn == nullptr && CoreOnlyDevmode(param, coreDevmode))
    block.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDevmode.data());
  CUiDeviceModel model;
  if (FAILED(model.Open(param->hPrinter, nullptr, nullptr, output))) return E_FAIL;
  return handler.CreateDefaultDevmode(&block, model.Manager());
}

// Set while the first-use settings are applied on this thread.
thread_local bool t_applyingFirstUse = false;

class CApplyingFirstUse {
 public:
  CApplyingFirstUse() { t_applyingFirstUse = true; }
  ~CApplyingFirstUse() { t_applyingFirstUse = false; }
  CApplyingFirstUse(const CApplyingFirstUse&) = delete;
  CApplyingFirstUse& operator=(const CApplyingFirstUse&) = delete;
};

// The first merge of a freshly built default gives it the first-use
// settings (and a customised driver its defaults). The core's helper for the
// request, bound to the merged devmode, sets the core's options in it; the
// helper is made only when a step uses it.
void ApplyFirstUse(CDevmodeHandler& handler, POEMDMPARAM param) {
  if (t_applyingFirstUse) return;
  DEVMODEW* devmode = param->pPublicDMOut;
  auto* privatePart = static_cast<BYTE*>(param->pOEMDMOut);
  if (devmode == nullptr || privatePart == nullptr || param->cbBufSize < kPrivateDevmodeHeadSize) return;
  CApplyingFirstUse applying;
  const bool fresh = privatePart[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] != 0;
  bool known = false;
  const bool customised = CDriverCustomizeInfo(nullptr, nullptr, param->hPrinter).IsCustomized(&known) || !known;
  IUnknown* helper = nullptr;
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  if ((fresh || customised || handler.GetCoreKind() == kCoreKindPostScript) &&
      FAILED(pal::printcore::CreateRequestCoreHelper(param->hPrinter, devmode, size, IID_IPrintCoreHelper,
                                                     reinterpret_cast<void**>(&helper), nullptr)))
    helper = nullptr;
  const UnknownPtr kept(helper);
  handler.ApplyFirstUseSettings(devmode, privatePart, static_cast<IPrintCoreHelper*>(helper));
}

}  // namespace

struct CUiDeviceModel::Helpers {
  UnknownPtr any;
  UnknownPtr typed;
  pal::printcore::IOtCoreHelperState* state = nullptr;  // owned through `any`
};

CUiDeviceModel::CUiDeviceModel(DeviceModelMgrFactory factory) : m_factory(std::move(factory)) {}

CUiDeviceModel::~CUiDeviceModel() {
  // The manager borrows the helpers: it goes first.
  m_manager.reset();
  if (m_helpers != nullptr && m_helpers->state != nullptr) m_helpers->state->Release();
}

HRESULT CUiDeviceModel::Open(HANDLE printer, const DEVMODEW* devmode, DEVMODEW* publicDevmode, BYTE* privatePart,
                             std::string* error, CDeviceDescription_PlugIn* description) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return E_FAIL;
  };
  m_manager = m_factory ? m_factory() : MakeUiDeviceModelMgr();
  if (!m_manager) return fail("no device model manager is available");
  if (description == nullptr) description = CDXDSingleton::GetInstance()->GetDescription(printer);
  if (description == nullptr) return fail("the printer's device description does not load");
  m_helpers = std::make_unique<Helpers>();
  IUnknown* helper = nullptr;
  std::string why;
  if (FAILED(pal::printcore::CreateCoreHelper(printer, devmode, IID_IUnknown, reinterpret_cast<void**>(&helper),
                                              &why)))
    return fail(why.empty() ? "the print core gives no helper for the printer" : why);
  m_helpers->any.reset(helper);
  void* typed = nullptr;
  if (SUCCEEDED(helper->QueryInterface(IID_IPrintCoreHelperPS, &typed))) {
    m_helpers->typed.reset(static_cast<IPrintCoreHelperPS*>(typed));
    m_manager->SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(typed));
    m_coreKind = kCoreKindPostScript;
  } else if (SUCCEEDED(helper->QueryInterface(IID_IPrintCoreHelperUni, &typed))) {
    m_helpers->typed.reset(static_cast<IPrintCoreHelperUni*>(typed));
    m_manager->SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(typed));
    m_coreKind = kCoreKindUnidrv;
  } else {
    return fail("the print core's helper serves neither core");
  }
  void* state = nullptr;
  if (SUCCEEDED(helper->QueryInterface(pal::printcore::IID_IOtCoreHelperState, &state)))
    m_helpers->state = static_cast<pal::printcore::IOtCoreHelperState*>(state);
  if (publicDevmode != nullptr) m_manager->SetPublicDevmode(publicDevmode);
  m_manager->SetPrinter(printer);
  m_manager->SetPrivateDevmode(privatePart);
  m_manager->SetDescriptionAccess(description);
  const HRESULT opened = m_manager->Open(1);
  if (FAILED(opened)) return fail("the device model does not open");
  return opened;
}

const DEVMODEW* CUiDeviceModel::CoreDevmode(DWORD* size) const {
  if (m_helpers == nullptr || m_helpers->state == nullptr) return nullptr;
  return m_helpers->state->CurrentDevmode(size);
}

DeviceModelMgrFactory SetUiDevModeManagerFactory(DeviceModelMgrFactory factory) {
  std::lock_guard lock(DevModeLock());
  return std::exchange(Factory(), std::move(factory));
}

namespace {

// As the core chooses: a driver with a PPD and no GPD runs on the
// PostScript core.
DWORD CoreKindOf(const DRIVER_INFO_3W* driver) {
  if (FindDependentFileIn(driver, W(".gpd")).empty() && !FindDependentFileIn(driver, W(".ppd")).empty())
    return kCoreKindPostScript;
  return kCoreKindUnidrv;
}

}  // namespace

DWORD GetPrinterCoreKind(HANDLE printer) {
  // One read of the driver record for both names.
  try {
    const CDriverInfo3 info(printer);
    return CoreKindOf(info.GetInfo());
  } catch (const std::exception&) {
  }
  return kCoreKindUnidrv;
}

std::unique_ptr<IDeviceModelMgr> MakeUiDeviceModelMgr() {
  std::lock_guard lock(DevModeLock());
  const DeviceModelMgrFactory& factory = Factory();
  if (factory) return factory();
  return std::make_unique<CDeviceModelMgr>();
}

namespace {

std::unique_ptr<CDevmodeHandler> MakeUiHandler(HANDLE printer) {
  // One read of the driver record gives the core and the ".cfg" file.
  std::unique_ptr<CDriverInfo3> driver;
  try {
    driver = std::make_unique<CDriverInfo3>(printer);
  } catch (const std::exception&) {
  }
  const DRIVER_INFO_3W* info = driver != nullptr ? driver->GetInfo() : nullptr;
  return std::make_unique<CDevmodeHandler>(printer, kPlugInKindUi, CoreKindOf(info), info);
}

HRESULT Answer(CDevmodeHandler& handler, DWORD mode, POEMDMPARAM param) {
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = handler.GetPrivateDevmodeSize();
      return S_OK;
    case OEMDM_DEFAULT:
      return AnswerDefault(handler, param);
    case OEMDM_CONVERT:
      return handler.ConvertDevmode(param);
    case OEMDM_MERGE: {
      const HRESULT merged = handler.ValidateDevmode(param);
      if (SUCCEEDED(merged)) ApplyFirstUse(handler, param);
      return merged;
    }
    default:
      return E_INVALIDARG;
  }
}

// The plug-in object a core loads: one handler answers all the core's
// requests, as the plug-in's object keeps its own.
class CUiDevModePlugIn {
 public:
  CUiDevModePlugIn() = default;
  ~CUiDevModePlugIn() {
    std::lock_guard lock(DevModeLock());
    m_handler.reset();
  }
  CUiDevModePlugIn(const CUiDevModePlugIn&) = delete;
  CUiDevModePlugIn& operator=(const CUiDevModePlugIn&) = delete;

  HRESULT DevMode(DWORD mode, POEMDMPARAM param) {
    if (param == nullptr) return E_FAIL;
    std::lock_guard lock(DevModeLock());
    if (m_handler == nullptr || m_printer != param->hPrinter) {
      m_handler = MakeUiHandler(param->hPrinter);
      m_printer = param->hPrinter;
    }
    return Answer(*m_handler, mode, param);
  }

 private:
  HANDLE m_printer = nullptr;
  std::unique_ptr<CDevmodeHandler> m_handler;
};

}  // namespace

HRESULT UiDevMode(DWORD mode, POEMDMPARAM param) {
  if (param == nullptr) return E_FAIL;
  std::lock_guard lock(DevModeLock());
  const std::unique_ptr<CDevmodeHandler> handler = MakeUiHandler(param->hPrinter);
  return Answer(*handler, mode, param);
}

void RegisterUiDevMode(const WString& driverName) {
  pal::printcore::RegisterDevModePlugIn(driverName, [] {
    auto object = std::make_shared<CUiDevModePlugIn>();
    return [object](DWORD mode, POEMDMPARAM param) { return object->DevMode(mode, param); };
  });
}

bool RegisterUiDevModeForPrinter(HANDLE printer) {
  const WString driver = GetPrinterDriverName(printer);
  if (driver.empty()) return false;
  RegisterUiDevMode(driver);
  return true;
}

}  // namespace Otpf
