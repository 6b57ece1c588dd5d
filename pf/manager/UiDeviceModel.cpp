/*
 * Builds a device model manager and connects it to a print core helper, the devmodes and the
 * description before opening it. The manager comes from the object's own factory, else from a
 * process-wide one kept under a mutex. CUiDeviceModel holds the references to the helper's
 * interfaces while the manager works with plain pointers to them, so the order of teardown
 * matters. The functions at the end tell a printer's core from its driver's files, without a
 * helper.
 */
#include "pf/manager/UiDeviceModel.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/DriverInfo.h"
#include "pf/common/ProcessState.h"
#include "pf/description/DXDSingleton.h"
#include "pf/manager/DeviceModelMgrImpl.h"

namespace Otpf {
namespace {

struct FactoryState {
  std::mutex lock;
  DeviceModelMgrFactory factory;
};
CProcessWide<FactoryState> g_factory;

struct ReleaseUnknown {
  void operator()(IUnknown* object) const {
    if (object != nullptr) object->Release();
  }
};
using UnknownPtr = std::unique_ptr<IUnknown, ReleaseUnknown>;

}  // namespace

DeviceModelMgrFactory SetUiDevModeManagerFactory(DeviceModelMgrFactory factory) {
  FactoryState& state = g_factory.Get();
  std::lock_guard lock(state.lock);
  return std::exchange(state.factory, std::move(factory));
}

std::unique_ptr<IDeviceModelMgr> MakeUiDeviceModelMgr() {
  FactoryState& state = g_factory.Get();
  DeviceModelMgrFactory factory;
  {
    // The factory is copied under the lock and called after it is released, so a factory that
    // itself calls SetUiDevModeManagerFactory does not block on the mutex.
    std::lock_guard lock(state.lock);
    factory = state.factory;
  }
  if (factory) return factory();
  return std::make_unique<CDeviceModelMgr>();
}

// Each QueryInterface adds a reference of its own, so the interfaces are released separately even
// when they belong to one object.
struct CUiDeviceModel::Helpers {
  UnknownPtr any;
  UnknownPtr typed;
  pal::printcore::IOtCoreHelperState* state = nullptr;  // owned through `any`
};

CUiDeviceModel::CUiDeviceModel(DeviceModelMgrFactory factory) : m_factory(std::move(factory)) {}

CUiDeviceModel::~CUiDeviceModel() { Close(); }

void CUiDeviceModel::Close() {
  // The manager borrows the helpers: it goes first.
  m_manager.reset();
  // Gives back the reference that QueryInterface added in Open; the struct holds this pointer raw
  // and would not release it.
  if (m_helpers != nullptr && m_helpers->state != nullptr) m_helpers->state->Release();
  m_helpers.reset();
  m_coreKind = 0;
}

HRESULT CUiDeviceModel::Open(HANDLE printer, const DEVMODEW* devmode, DEVMODEW* publicDevmode, BYTE* privatePart,
                             std::string* error, CDeviceDescription_PlugIn* description) {
  // Every failure leaves as E_FAIL, and the error text is written only then. What was built before
  // the failure stays until the next Close, so a non-null Manager() does not prove that the model
  // opened.
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return E_FAIL;
  };
  Close();
  // A factory of the object's own that returns null ends the call; the process-wide one is not
  // tried after it.
  m_manager = m_factory ? m_factory() : MakeUiDeviceModelMgr();
  if (!m_manager) return fail("no device model manager is available");
  try {
    // Loading can fail by an exception, whose message is passed on behind a fixed prefix, or by a
    // null result, which has only the general text.
    if (description == nullptr) description = CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception& loading) {
    return fail(std::string("the printer's device description does not load: ") + loading.what());
  }
  if (description == nullptr) return fail("the printer's device description does not load");
  m_helpers = std::make_unique<Helpers>();
  IUnknown* helper = nullptr;
  std::string why;
  if (FAILED(pal::printcore::CreateCoreHelper(printer, devmode, IID_IUnknown, reinterpret_cast<void**>(&helper),
                                              &why)))
    return fail(why.empty() ? "the print core gives no helper for the printer" : why);
  m_helpers->any.reset(helper);
  void* typed = nullptr;
  // PostScript is asked first, so a helper that answered to both interfaces would count as
  // PostScript.
  if (SUCCEEDED(helper->QueryInterface(IID_IPrintCoreHelperPS, &typed))) {
    // The void pointer holds the interface that was asked for, so it is cast to exactly that type
    // before it is used as an IUnknown.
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
  // This interface is optional: without it Open goes on, and CoreDevmode returns null.
  if (SUCCEEDED(helper->QueryInterface(pal::printcore::IID_IOtCoreHelperState, &state)))
    m_helpers->state = static_cast<pal::printcore::IOtCoreHelperState*>(state);
  if (publicDevmode != nullptr) m_manager->SetPublicDevmode(publicDevmode);
  m_manager->SetPrinter(printer);
  m_manager->SetPrivateDevmode(privatePart);
  m_manager->SetDescriptionAccess(description);
  // Cleared so that text left by the helper's creation is not reported as the reason the model did
  // not open.
  why.clear();
  const HRESULT opened = m_manager->Open(1, &why);
  if (FAILED(opened)) return fail(why.empty() ? "the device model does not open" : why);
  return opened;
}

const DEVMODEW* CUiDeviceModel::CoreDevmode(DWORD* size) const {
  if (m_helpers == nullptr || m_helpers->state == nullptr) return nullptr;
  return m_helpers->state->CurrentDevmode(size);
}

// A .ppd alone gives PostScript. A .ppd beside a .gpd gives Unidrv, and so does a driver with
// neither file.
DWORD GetDriverCoreKind(const DRIVER_INFO_3W* driver) {
  if (FindDependentFileIn(driver, W(".gpd")).empty() && !FindDependentFileIn(driver, W(".ppd")).empty())
    return kCoreKindPostScript;
  return kCoreKindUnidrv;
}

// A driver record that cannot be read gives Unidrv instead of an exception, so callers cannot tell
// that case from a real Unidrv driver.
DWORD GetPrinterCoreKind(HANDLE printer) {
  try {
    const CDriverInfo3 info(printer);
    return GetDriverCoreKind(info.GetInfo());
  } catch (const std::exception&) {
  }
  return kCoreKindUnidrv;
}

}  // namespace Otpf
