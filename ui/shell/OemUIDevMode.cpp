// IOemUI::DevMode: the core's four devmode requests (size, default,
// conversion, merge), answered by the object's devmode handler of the
// user-interface kind, all of them under one process-wide lock.

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/DriverInfo.h"
#include "pf/common/Log.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/DeviceModelMgrImpl.h"
#include "pf/manager/UiDeviceModel.h"
#include "ui/shell/CallTrace.h"
#include "ui/common/ModuleState.h"
#include "ui/shell/OemUI.h"

namespace Otui {
namespace {

// Set while a default is being built on this thread: the core helper made
// for the build asks this method for the helper's own devmode.
thread_local bool t_buildingDefault = false;
// Set while the first-use settings are applied on this thread.
thread_local bool t_applyingFirstUse = false;

class CThreadFlag {
 public:
  explicit CThreadFlag(bool& flag) : m_flag(flag) { m_flag = true; }
  ~CThreadFlag() { m_flag = false; }
  CThreadFlag(const CThreadFlag&) = delete;
  CThreadFlag& operator=(const CThreadFlag&) = delete;

 private:
  bool& m_flag;
};

struct ReleaseUnknown {
  void operator()(IUnknown* object) const {
    if (object != nullptr) object->Release();
  }
};
using UnknownPtr = std::unique_ptr<IUnknown, ReleaseUnknown>;

std::unique_ptr<Otpf::CDevmodeHandler> MakeUiHandler(HANDLE printer, bool coreKnown, bool postScript) {
  // One read of the driver record gives the core and the ".cfg" file.
  std::unique_ptr<Otpf::CDriverInfo3> driver;
  try {
    driver = std::make_unique<Otpf::CDriverInfo3>(printer);
  } catch (const std::exception&) {
  }
  const DRIVER_INFO_3W* info = driver != nullptr ? driver->GetInfo() : nullptr;
  const DWORD coreKind = coreKnown ? (postScript ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv)
                                   : Otpf::GetDriverCoreKind(info);
  return std::make_unique<Otpf::CDevmodeHandler>(printer, Otpf::kPlugInKindUi, coreKind, info);
}

const char* ModeLine(DWORD mode) {
  switch (mode) {
    case OEMDM_SIZE:
      return "Mode = OEMDM_SIZE";
    case OEMDM_DEFAULT:
      return "Mode = OEMDM_DEFAULT";
    case OEMDM_CONVERT:
      return "Mode = OEMDM_CONVERT";
    case OEMDM_MERGE:
      return "Mode = OEMDM_MERGE";
    default:
      return "Mode = UNKNOWN, default branch.";
  }
}

void TraceDevmode(std::ostream& log, const DEVMODEW* devmode) {
  const DWORD level = Otpf::CLog::GetLevel();
  if ((level & Otpf::LOG_PUBLIC_DEVMODE) != 0) {
    if (devmode != nullptr)
      Otpf::CLog::WritePublicDevmode(log, devmode);
    else
      log << "lpDevmode = NULL";
    log << '\n';
  }
  if ((level & Otpf::LOG_DEVMODE_FIELDS) != 0) {
    if (devmode != nullptr)
      Otpf::CLog::WriteDevmodeFields(log, devmode);
    else
      log << "lpDevmode = NULL";
    log << '\n';
  }
}

}  // namespace

HRESULT IOemUI::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  if (pOemDMParam == nullptr) return E_INVALIDARG;
  std::lock_guard lock(DevModeLock());
  try {
    if (!m_devmodeHandler || m_devmodePrinter != pOemDMParam->hPrinter) {
      m_devmodeHandler = MakeUiHandler(pOemDMParam->hPrinter, m_coreKnown, m_postScript);
      m_devmodePrinter = pOemDMParam->hPrinter;
      NoteDevmodeHandlerMade();
    }
    const CCallTrace trace(DevModeTraceSwitch(), "IOemUI::DevMode");
    const HRESULT answer = AnswerDevMode(dwMode, pOemDMParam, trace.On());
    trace.Exit(answer == S_OK ? "IOemUI::DevMode RetValue = S_OK" : "IOemUI::DevMode RetValue = S_FALSE");
    return answer;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otui: DevMode: ") + error.what() + "\n").c_str());
    return E_FAIL;
  }
}

HRESULT IOemUI::AnswerDevMode(DWORD mode, POEMDMPARAM param, bool trace) {
  // A handler that could not be made does no work, and says so.
  if (!m_devmodeHandler) return E_OUTOFMEMORY;
  Otpf::CDevmodeHandler& handler = *m_devmodeHandler;
  if (trace) {
    Otpf::CLog log(W("DDI_UM_TRACE_LOG.txt"), false);
    log << ModeLine(mode) << std::endl;
  }
  const DWORD level = Otpf::CLog::GetLevel();
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = handler.GetPrivateDevmodeSize();
      return S_OK;
    case OEMDM_DEFAULT:
      return AnswerDefault(param);
    case OEMDM_CONVERT:
      if ((level & Otpf::LOG_CONVERT_DEVMODES) != 0)
        DumpDevmodes("<IOemUI::DevMode OEMDM_CONVERT> in", param->hPrinter, param->pPublicDMIn, param->pOEMDMIn);
      return handler.ConvertDevmode(param);
    case OEMDM_MERGE: {
      const HRESULT merged = handler.ValidateDevmode(param);
      if (merged == S_OK) ApplyFirstUse(param);
      if (param->pPublicDMOut != nullptr) {
        m_callerInfoSet = true;
        m_callerPaper = static_cast<WORD>(param->pPublicDMOut->dmPaperSize);
        m_callerPaperField = (param->pPublicDMOut->dmFields & DM_PAPERSIZE) != 0 ? 1 : 0;
        if (m_manager) m_manager->SetCallerInfo(m_callerPaper, m_callerPaperField);
      }
      if ((level & Otpf::LOG_MERGE_DEVMODES) != 0)
        DumpDevmodes("<IOemUI::DevMode OEMDM_MERGE> out", param->hPrinter, param->pPublicDMOut, param->pOEMDMOut);
      return merged;
    }
    default:
      return S_OK;
  }
}

HRESULT IOemUI::AnswerDefault(POEMDMPARAM param) {
  Otpf::CDevmodeHandler& handler = *m_devmodeHandler;
  if (SUCCEEDED(handler.GetDefaultDevmode(param, true))) return S_OK;
  auto* output = static_cast<BYTE*>(param->pOEMDMOut);
  if (output == nullptr) return E_FAIL;
  if (t_buildingDefault) {
    // The core helper made for the build below asks for its own devmode: it
    // reads only the core's part, so a bare head answers.
    const DWORD size = handler.GetPrivateDevmodeSize();
    if (size < Otpf::kPrivateDevmodeHeadSize) return E_FAIL;
    if (param->cbBufSize < size) return E_OUTOFMEMORY;
    std::memset(output, 0, size);
    handler.InitHeader(output, param->cbBufSize);
    handler.WriteModelInfo(output, param->cbBufSize, nullptr);
    return S_OK;
  }
  const CThreadFlag building(t_buildingDefault);
  std::vector<BYTE> coreDevmode;
  OEMDMPARAM block = *param;
  if (block.pPublicDMIn == nullptr && Otpf::CoreOnlyDevmode(param, coreDevmode))
    block.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDevmode.data());
  // The default is built over a model of its own, bound to a core helper of
  // the printer: the object's model may serve another devmode meanwhile.
  Otpf::CUiDeviceModel model;
  if (FAILED(model.Open(param->hPrinter, nullptr, nullptr, output))) return E_FAIL;
  return handler.CreateDefaultDevmode(&block, model.Manager());
}

// The first merge of a freshly built default gives it the first-use
// settings (and a customised driver its defaults). The core's helper for the
// request, bound to the merged devmode, sets the core's options in it; the
// helper is made only when a step uses it.
void IOemUI::ApplyFirstUse(POEMDMPARAM param) {
  if (t_applyingFirstUse) return;
  Otpf::CDevmodeHandler& handler = *m_devmodeHandler;
  DEVMODEW* devmode = param->pPublicDMOut;
  auto* privatePart = static_cast<BYTE*>(param->pOEMDMOut);
  if (devmode == nullptr || privatePart == nullptr || param->cbBufSize < Otpf::kPrivateDevmodeHeadSize) return;
  const CThreadFlag applying(t_applyingFirstUse);
  const bool fresh = privatePart[offsetof(Otpf::OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] != 0;
  bool known = false;
  const bool customised = Otpf::CDriverCustomizeInfo(nullptr, nullptr, param->hPrinter).IsCustomized(&known) || !known;
  IUnknown* helper = nullptr;
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  if ((fresh || customised || handler.GetCoreKind() == Otpf::kCoreKindPostScript) &&
      FAILED(pal::printcore::CreateRequestCoreHelper(param->hPrinter, devmode, size, IID_IPrintCoreHelper,
                                                     reinterpret_cast<void**>(&helper), nullptr)))
    helper = nullptr;
  const UnknownPtr kept(helper);
  handler.ApplyFirstUseSettings(devmode, privatePart, static_cast<IPrintCoreHelper*>(helper));
}

void IOemUI::DumpDevmodes(const char* label, HANDLE printer, const DEVMODEW* publicDevmode, PVOID privateDevmode) {
  AttachDescription(printer);
  Otpf::CLog log;
  log << label << '\n';
  TraceDevmode(log, publicDevmode);
  if ((Otpf::CLog::GetLevel() & Otpf::LOG_PRIVATE_DEVMODE) == 0 || privateDevmode == nullptr ||
      m_description == nullptr)
    return;
  Otpf::CDeviceModelMgr model;
  model.SetPrivateDevmode(static_cast<BYTE*>(privateDevmode));
  model.SetDescriptionAccess(m_description);
  model.SetPrinter(printer);
  if (SUCCEEDED(model.Open(0))) Otpf::CLog::WritePrivateDevmodeOfModelMgr(log, model);
}

}  // namespace Otui
