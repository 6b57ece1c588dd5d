/*
 * Builds the object a printer's jobs are rendered through, giving it a checked copy of the
 * caller's private devmode and a settings manager bound to that copy. Enabling passes the object
 * to the engine and returns it; the size query builds the same kind of object, measures with it
 * and discards it, leaving the figures in a cache that a successful enable clears. TakeOverJob
 * moves a running job from an old object to its successor. Replacing the private copy and
 * reopening the manager in a take-over happen under the process-wide PDEV lock.
 */
#include "render/plugin/OemPDEV.h"

#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "pf/common/CoreKind.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/Log.h"
#include "pf/common/PrinterInfo.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/SwbHandler.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/ModifyDevmode.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModel_GpdPpd.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/ModelQueries.h"
#include "render/plugin/ModuleState.h"

namespace Otrender {
namespace {

// Debug-log level bits of the PDEV set-up.
constexpr DWORD kLogEnablePdev = 0x40000;
// The handler kind that answers size queries made on the stack.
constexpr DWORD kHandlerForSize = Otpf::kPlugInKindUi;

// LogDevmodeState tests further level bits itself, so with kLogEnablePdev alone only the given
// line is written.
void LogEnableState(const char* line, const DEVMODEW* devmode, Otpf::IDeviceModelMgr* manager) {
  const DWORD level = Otpf::CLog::GetLevel();
  if ((level & kLogEnablePdev) == 0) return;
  Otpf::CLog log;
  log << line << '\n';
  LogDevmodeState(log, devmode);
  if ((level & Otpf::LOG_PRIVATE_DEVMODE) != 0 && manager != nullptr)
    Otpf::CLog::WritePrivateDevmodeOfModelMgr(log, *manager);
  log.flush();
}

// Steps 1 to 4 of the enable: the PDEV object with its description, its
// private devmode copy and its manager, opened and loaded. Null without
// memory for the object or the manager.
std::unique_ptr<COemPDEVUni> MakeBoundPdev(PDEVOBJ pdevobj, IPrintCoreHelperUni* coreHelper) {
  if (pdevobj == nullptr) return nullptr;
  try {
    auto pdev = std::make_unique<COemPDEVUni>(pdevobj->hPrinter);
    pdev->SetDescription(Otpf::CDXDSingleton::GetInstance()->GetDescription(pdevobj->hPrinter));
    // The result is not looked at: a refused block leaves the object without a private copy and
    // the set-up goes on.
    pdev->SetPrivateDevmode(static_cast<const BYTE*>(pdevobj->pOEMDM));
    auto manager = std::make_unique<Otpf::CDeviceModelMgrDdm>();
    manager->SetPublicDevmode(pdevobj->pPublicDM);
    // The manager gets the object's own copy, not the caller's pOEMDM, so the copy has to be made
    // first and has to outlive the manager.
    manager->SetPrivateDevmode(const_cast<BYTE*>(pdev->GetPrivateDevmode()));
    manager->SetDescriptionAccess(pdev->Description());
    manager->SetUniCoreHelper(coreHelper);
    manager->SetPrinter(pdevobj->hPrinter);
    manager->Open(0);
    // The context's core options are its own devmode's.
    if (auto* core = dynamic_cast<Otpf::CDeviceModel_GpdPpd*>(manager->GetContainer().GetModel(Otpf::kModelKindCore)))
      if (pdevobj->pPublicDM != nullptr) core->ReadFromDevmode(pdevobj->pPublicDM);
    manager->LoadPreservedValues(pdevobj->hPrinter, Otpf::kLoadPrintTime, false, 0);
    pdev->SetDeviceModelMgr(std::move(manager));
    return pdev;
  } catch (const std::bad_alloc&) {
    // Caught ahead of the general handler, because building the message there would need memory
    // again.
    return nullptr;
  } catch (const std::exception& error) {
    // A description that does not load: no PDEV object can work without it.
    OutputDebugStringA((std::string("otrender: ") + error.what() + "\n").c_str());
    return nullptr;
  }
}

// Print-time corrections that only the spooler's 64-bit print host needs.
void CorrectForSplwow64(COemPDEVUni& pdev) {
  Otpf::CDeviceModelMgrDdm* manager = pdev.GetDeviceModelMgr();
  if (!UtilIsSplwow64() || Otpf::IsRawOnlyPrinter(pdev.Printer())) return;
  // A watermark or header and footer settles the matter: MetafileSpool becomes True and Sealwright
  // is not looked at.
  if (Otpf::HasWatermarkName(manager) || Otpf::IsHeaderFooterEnabled(manager)) {
    Otpf::SetOptionString(*manager, "MetafileSpool", "True");
    return;
  }
  std::string pdl;
  std::string sealwright;
  // From here on only PDLKind RZL with Sealwright On is touched. An enabled handler turns
  // MetafileSpool to True and keeps Sealwright; otherwise Sealwright goes Off and MetafileSpool
  // stays as it was. A failed query changes nothing.
  if (FAILED(manager->GetOptionString("PDLKind", pdl)) || pdl != "RZL") return;
  if (FAILED(manager->GetOptionString("Sealwright", sealwright)) || sealwright != "On") return;
  Otpf::CSwbHandler handler(pdev.Printer(), manager);
  if (handler.IsEnabled())
    Otpf::SetOptionString(*manager, "MetafileSpool", "True");
  else
    Otpf::SetOptionString(*manager, "Sealwright", "Off");
}

}  // namespace

COemPDEVBase::~COemPDEVBase() { SetJobInfoStream(nullptr); }

// The object owns the handle it is given and closes it when another, or null, replaces it. Passing
// the handle already held must not close it, hence the second comparison.
void COemPDEVBase::SetJobInfoStream(HANDLE file) {
  if (m_jobInfoStream != nullptr && m_jobInfoStream != file) CloseHandle(m_jobInfoStream);
  m_jobInfoStream = file;
}

// Asked of the printer once and then kept. A size of 0 counts as not yet known, so a call that ran
// out of memory answers 0 and the next one tries again; callers refuse a size below the devmode
// head.
DWORD COemPDEVBase::PrivateDevmodeSize() const {
  if (m_privateSize == 0) {
    try {
      Otpf::CDevmodeHandler handler(m_printer, kHandlerForSize, Otpf::kCoreKindUnidrv);
      m_privateSize = handler.GetPrivateDevmodeSize();
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  return m_privateSize;
}

// Replaces the copy only when the new block passes and memory is found; on false the earlier copy
// stays. With a printer size of 2000, a block declaring 1500 is refused, while one declaring 2400
// has its first 2000 bytes copied.
bool COemPDEVBase::SetPrivateDevmode(const BYTE* devmode) {
  CPdevLock lock;
  if (devmode == nullptr) return false;
  const DWORD size = PrivateDevmodeSize();
  // Only a block that says it holds the printer's size is read that far.
  if (size < Otpf::kPrivateDevmodeHeadSize || Otpf::ReadLe32(devmode + 4) != Otpf::kPrivateDevmodeSignature ||
      Otpf::ReadLe32(devmode) < size)
    return false;
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (!copy) return false;
  std::memcpy(copy.get(), devmode, size);
  m_privateDevmode = std::move(copy);
  return true;
}

// Stricter than SetPrivateDevmode: both blocks must declare exactly the printer's size and the
// known version before their bytes are compared. A copy taken from a block declaring 2400 for a
// printer size of 2000 still says 2400, so it never compares as the same.
bool COemPDEVBase::IsSamePrivateDevmode(const BYTE* devmode) const {
  if (devmode == nullptr || !m_privateDevmode) return false;
  const DWORD size = PrivateDevmodeSize();
  auto carriesOurs = [size](const BYTE* block) {
    return Otpf::ReadLe32(block + 4) == Otpf::kPrivateDevmodeSignature &&
           Otpf::ReadLe32(block + 8) == Otpf::kPrivateDevmodeVersion && Otpf::ReadLe32(block) == size;
  };
  if (size < Otpf::kPrivateDevmodeHeadSize || !carriesOurs(devmode) || !carriesOurs(m_privateDevmode.get()))
    return false;
  return std::memcmp(devmode, m_privateDevmode.get(), size) == 0;
}

// True also means there was nothing to take over. False comes only after the document information
// has already moved here, so the old object cannot carry on with the job.
bool COemPDEVBase::TakeOverJob(COemPDEVBase* old) {
  if (old == nullptr || old->m_documentInfo == nullptr) return true;
  m_documentInfo = std::move(old->m_documentInfo);
  if (!old->m_privateDevmode) return true;
  // Done before the old object's handler could be lost with it; a handler that cannot move does
  // not stop the take-over.
  MoveConstraintHandler(old);
  CPdevLock lock;
  Otpf::CDeviceModelMgrDdm* manager = GetDeviceModelMgr();
  if (manager == nullptr || FAILED(manager->Reopen(0))) return false;
  manager->LoadPreservedValues(m_printer, Otpf::kLoadPrintTime, false, 0);
  // The job's own settings go in after the reopen and the preserved values, so that they have the
  // last word.
  const std::vector<BYTE>& settings = m_documentInfo->m_settingsCopy;
  if (!settings.empty())
    Otpf::SetValuesFromPairList(manager, static_cast<DWORD>(settings.size()), settings.data());
  m_documentStartState = old->m_documentStartState;
  m_noOutputJob = old->m_noOutputJob;
  return true;
}

COemPDEVUni::~COemPDEVUni() {
  // The manager was given the address of the private copy, which belongs to the base part, so it
  // goes while that copy still exists.
  m_manager.reset();
  m_outputColor.clear();
}

bool COemPDEVUni::MoveConstraintHandler(COemPDEVBase* other) {
  if (other == nullptr || other == this) return false;
  Otpf::CDeviceModelMgrDdm* from = other->GetDeviceModelMgr();
  if (from == nullptr || m_manager == nullptr) return false;
  // The type is checked on a peek, before anything is taken, so a handler of another kind stays
  // with its owner. The plain pointer remains valid after the take because moved then owns the
  // same object.
  auto* handler = dynamic_cast<Otpf::CCstHandler*>(from->PeekConstraintHandler());
  if (handler == nullptr) return false;
  std::unique_ptr<Otpf::ICstHandler> moved = from->TakeConstraintHandler();
  handler->RebindDeviceModel(m_manager.get());
  m_manager->AdoptConstraintHandler(std::move(moved));
  return true;
}

COemPDEVUni* OEMEnablePDEV(PDEVOBJ pdevobj, PWSTR printerName, ULONG patternCount, HSURF* patterns,
                           ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                           DRVENABLEDATA* enableData, IPrintCoreHelperUni* coreHelper, AdjustmentCache* cache) {
  (void)enableData;
  std::unique_ptr<COemPDEVUni> pdev = MakeBoundPdev(pdevobj, coreHelper);
  if (!pdev) return nullptr;
  Otpf::CDeviceModelMgrDdm* manager = pdev->GetDeviceModelMgr();
  LogEnableState("<COemUni3::EnablePDEV> in", pdevobj->pPublicDM, manager);
  // Corrections come before the sync, so that the public devmode the engine receives is written
  // from the corrected features.
  CorrectForSplwow64(*pdev);
  Otpf::CModifyDevmode(manager, nullptr, Otpf::kCoreKindUnidrv).SyncPublicDevmodeFromFeatures();
  ApplyApplicationSpecifyDmColor(pdev.get());
  TraceInitFromConfig(pdevobj->hPrinter);
  TraceIn("DrvEnablePDEV");
  EnginePdev* context = DrvEnablePDEV(pdevobj->pPublicDM, nullptr, patternCount, patterns, gdiInfoSize, gdiInfo,
                                      devInfoSize, devInfo, pdevobj->hEngine, printerName, pdevobj->hPrinter,
                                      pdev.get());
  TraceOut("DrvEnablePDEV RetValue = 0x%08X", reinterpret_cast<LONG_PTR>(context));
  TraceTime("DrvEnablePDEV");
  pdev->SetEngine(context);
  LogEnableState("<COemUni3::EnablePDEV> out", pdevobj->pPublicDM, manager);
  if (cache != nullptr && cache->valid != 0) *cache = AdjustmentCache{};
  // The caller owns the object from here on; null is returned only when it could not be built.
  return pdev.release();
}

int OEMGetPDEVAdjustment(PDEVOBJ pdevobj, HANDLE engine, HANDLE printer, IPrintCoreHelperUni* coreHelper,
                         LONG* printableWidth, LONG* printableHeight, SIZEL* paper, AdjustmentCache* cache) {
  std::unique_ptr<COemPDEVUni> pdev = MakeBoundPdev(pdevobj, coreHelper);
  if (!pdev) return 0;
  LogEnableState("<COemUni3::GetPDEVAdjustment> in", pdevobj->pPublicDM, pdev->GetDeviceModelMgr());
  TraceIn("GetSurfaceSize");
  const int result = GetSurfaceSize(engine, printer, pdev.get(), printableWidth, printableHeight, paper);
  TraceOut("GetSurfaceSize RetValue = %d", result);
  TraceTime("GetSurfaceSize");
  pdev.reset();
  // The cache is written only for a successful query with all outputs present; otherwise it keeps
  // its earlier content. A width of 4800, a height of 6800 and paper of 5000 by 7000 are stored as
  // 1, 4800, 6800, 5000, 7000, the leading 1 marking the entry valid.
  if (result != 0 && printableWidth != nullptr && printableHeight != nullptr && paper != nullptr &&
      cache != nullptr)
    *cache = AdjustmentCache{1, *printableWidth, *printableHeight, paper->cx, paper->cy};
  return result;
}

// The output colour is handed to the object only when ApplicationSpecifyDmColor reads On and
// OutputColor can be read; in other cases the object's colour is left alone.
void ApplyApplicationSpecifyDmColor(COemPDEVUni* pdev) {
  Otpf::CDeviceModelMgrDdm* manager = pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr;
  if (manager == nullptr) return;
  std::string applicationColor;
  std::string outputColor;
  if (SUCCEEDED(manager->GetOptionString("ApplicationSpecifyDmColor", applicationColor)) &&
      applicationColor == "On" && SUCCEEDED(manager->GetOptionString("OutputColor", outputColor)))
    pdev->SetOutputColor(outputColor);
}

// The two level bits work independently, so with both set a null devmode is reported twice.
void LogDevmodeState(std::ostream& log, const DEVMODEW* devmode) {
  const DWORD level = Otpf::CLog::GetLevel();
  if ((level & Otpf::LOG_PUBLIC_DEVMODE) != 0) {
    if (devmode != nullptr)
      Otpf::CLog::WritePublicDevmode(log, devmode);
    else
      log << "lpDevmode = NULL\n";
  }
  if ((level & Otpf::LOG_DEVMODE_FIELDS) != 0) {
    if (devmode != nullptr)
      Otpf::CLog::WriteDevmodeFields(log, devmode);
    else
      log << "lpDevmode = NULL\n";
  }
}

}  // namespace Otrender
