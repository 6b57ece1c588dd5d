/*
 * Answers the Unidrv core's calls on the rendering plug-in object. Devmode requests go through
 * DevMode to a per-printer entry, which EntryFor makes on first use and which stays until the last
 * Release; one lock covers the map and another the entry. Device-context calls find their PDEV
 * object in pdevobj->pdevOEM: EnablePDEV makes it, ResetPDEV moves a job from one to another, and
 * DisablePDEV deletes it. PublishDriverInterface stores the core's interfaces that the later calls
 * use, so it has to come before them; without the driver services FilterGraphics writes nothing.
 */
#include "render/plugin/OemUni3.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/Log.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/model/ModelQueries.h"
#include "render/plugin/Hooks.h"
#include "render/plugin/ModuleState.h"

namespace Otrender {
namespace {

// Debug-log level bits of the devmode requests.
constexpr DWORD kLogMerge = 0x10000;
constexpr DWORD kLogConvert = 0x20000;
// The dmSize both devmodes must reach before ResetPDEV copies fields between them, so that neither
// the read nor the write goes past the end of a shorter devmode.
constexpr DWORD kDevmodeSizeForTakeOver = 220;

// Nulling the pointer makes a second call harmless: DisableDriver releases the driver services,
// and the final Release passes over the same member again.
template <class T>
void ReleaseInto(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// No exception leaves a COM method: a framework call that throws fails the
// method.
template <class Body>
HRESULT Guarded(Body body) {
  // The bad_alloc handler has to stand first, because the std::exception handler would otherwise
  // catch it too and turn E_OUTOFMEMORY into E_FAIL.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otrender: ") + error.what() + "\n").c_str());
    return E_FAIL;
  }
}

// Null when the device object is null or has no PDEV object yet. The cast is right only because
// EnablePDEV stores a COemPDEVUni pointer there; storing a pointer to another type, even a base,
// would break it.
COemPDEVUni* PdevOf(PDEVOBJ pdevobj) {
  return pdevobj != nullptr ? static_cast<COemPDEVUni*>(pdevobj->pdevOEM) : nullptr;
}

// The key of m_printers. Lower-casing lets handles opened under "Office" and "OFFICE" share one
// entry. An empty result means the name could not be read, and EntryFor then gives up.
WString FoldedPrinterName(HANDLE printer) {
  Otpf::CPrinterInfo info(printer, 4);
  if (!info.Load() || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr) return {};
  WString name = info.As<PRINTER_INFO_4W>()->pPrinterName;
  for (WCHAR& c : name) c = WchToLower(c);
  return name;
}

// The private settings of a devmode request's input, through a model of it.
void LogPrivateSettings(std::ostream& log, const char* label, PVOID privatePart,
                        Otpf::CDeviceDescription_PlugIn* description, HANDLE printer) {
  // The level bit is tested first, so that no model is built over the devmode unless its settings
  // will be written.
  if ((Otpf::CLog::GetLevel() & Otpf::LOG_PRIVATE_DEVMODE) == 0 || privatePart == nullptr) return;
  if (label != nullptr) log << label << '\n';
  Otpf::CDeviceModelMgrDdm model;
  model.SetPrivateDevmode(static_cast<BYTE*>(privatePart));
  model.SetDescriptionAccess(description);
  model.SetPrinter(printer);
  if (SUCCEEDED(model.Open(0))) Otpf::CLog::WritePrivateDevmodeOfModelMgr(log, model);
}

}  // namespace

COemUni3::COemUni3() { ObjectCreated(); }

COemUni3::~COemUni3() { ObjectDestroyed(); }

// A successful answer carries a reference that the caller must release; for an unknown interface
// the out pointer is set to null.
HRESULT COemUni3::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemUni3) {
    *ppv = static_cast<IPrintOemUni3*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG COemUni3::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG COemUni3::Release() {
  // The decremented value is kept in a local: once the count may have reached zero through another
  // thread, m_refs must not be read again.
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs != 0) return static_cast<ULONG>(refs);
  ReleaseInto(m_driverServices);
  // Frees every printer's handler and printer handle while the core helper is still held. Within
  // an entry the handler goes before the handle it was built on, since members are destroyed in
  // reverse order of declaration.
  m_printers.clear();
  ReleaseInto(m_coreHelper);
  delete this;
  return 0;
}

// Can be called more than once: an interface already held is kept and not queried again, so no
// reference is lost. The core helper is optional; only the query for the driver services decides
// the result.
HRESULT COemUni3::PublishDriverInterface(IUnknown* pIUnknown) {
  if (pIUnknown == nullptr) return E_POINTER;
  if (m_coreHelper == nullptr) {
    void* helper = nullptr;
    if (SUCCEEDED(pIUnknown->QueryInterface(IID_IPrintCoreHelperUni, &helper)) && helper != nullptr) {
      m_coreHelper = static_cast<IPrintCoreHelperUni*>(helper);
      Otpf::SetCoreKind(Otpf::kCoreKindUnidrv);
    }
  }
  if (m_driverServices != nullptr) return S_OK;
  void* services = nullptr;
  const HRESULT result = pIUnknown->QueryInterface(IID_IPrintOemDriverUni, &services);
  if (SUCCEEDED(result)) m_driverServices = static_cast<IPrintOemDriverUni*>(services);
  return result;
}

HRESULT COemUni3::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  // The needed size is written on both the success and the short-buffer path, so a null pointer
  // here is refused before anything else.
  if (pcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  DWORD answer = 0;
  switch (dwMode) {
    case OEMGI_GETSIGNATURE: answer = kPlugInSignature; break;
    case OEMGI_GETVERSION: answer = kPlugInVersion; break;
    case OEMGI_GETREQUESTEDHELPERINTERFACES: answer = OEMPUBLISH_IPRINTCOREHELPER; break;
    case OEMGI_GETPUBLISHERINFO: break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
  }
  *pcbNeeded = sizeof(DWORD);
  // The size is already stored at this point, so a caller can ask with a null buffer, learn that 4
  // bytes are needed, and call again. Publisher information passes this same test before it is
  // refused as unsupported.
  if (cbSize < sizeof(DWORD) || pBuffer == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  if (dwMode == OEMGI_GETPUBLISHERINFO) {
    *pcbNeeded = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return E_FAIL;
  }
  std::memcpy(pBuffer, &answer, sizeof answer);
  return S_OK;
}

// The returned pointer stays good after the map lock is released: the map owns entries through
// unique_ptr, so inserting others does not move them, and a filled entry is removed only by the
// final Release.
COemUni3::PrinterEntry* COemUni3::EntryFor(HANDLE printer) {
  try {
    const WString name = FoldedPrinterName(printer);
    if (name.empty()) return nullptr;
    std::lock_guard guard(m_printersLock);
    // Indexing inserts an empty slot for a new name. A failed reopen erases it again, and a slot
    // left empty by an exception is simply filled by the next request.
    std::unique_ptr<PrinterEntry>& slot = m_printers[name];
    if (slot == nullptr) {
      auto entry = std::make_unique<PrinterEntry>();
      // The entry opens a handle of its own, because the request's handle belongs to the caller
      // and may be closed while the entry lives on.
      entry->printer = Otpf::ReopenPrinter(printer, PRINTER_ACCESS_USE);
      if (!entry->printer) {
        m_printers.erase(name);
        return nullptr;
      }
      entry->handler =
          std::make_unique<Otpf::CDevmodeHandler>(entry->printer.Get(), Otpf::kPlugInKindRender, Otpf::kCoreKindUnidrv);
      slot = std::move(entry);
    }
    return slot.get();
  } catch (const std::exception&) {
    return nullptr;
  }
}

size_t COemUni3::DevmodeHandlerCount() const {
  std::lock_guard guard(m_printersLock);
  return m_printers.size();
}

// Tries the stored default first. Only when that fails is one built from a new model, filled with
// the printer's preserved values and handed to the handler. When the model cannot be allocated,
// the first failure is returned.
HRESULT COemUni3::AnswerDefault(PrinterEntry& entry, POEMDMPARAM param) {
  const HRESULT stored = entry.handler->GetDefaultDevmode(param, false);
  if (SUCCEEDED(stored)) return stored;
  HANDLE printer = entry.printer.Get();
  // Fetched on the first default that must be built, then kept in the entry for later requests.
  if (entry.description == nullptr) entry.description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  std::unique_ptr<Otpf::CDeviceModelMgrDdm> model(new (std::nothrow) Otpf::CDeviceModelMgrDdm());
  if (!model) return stored;
  model->SetPrinter(printer);
  model->SetPublicDevmode(nullptr);
  model->SetPrivateDevmode(nullptr);
  model->SetUniCoreHelper(m_coreHelper);
  model->SetDescriptionAccess(entry.description);
  model->Open(0);
  model->LoadPreservedValues(printer, Otpf::kLoadPrinterProperties, false, 0);
  // The default is built over the devmode the core is making.
  std::vector<BYTE> coreDevmode;
  // Works on a copy of the request, so the caller's block never points into coreDevmode, which is
  // gone when this method returns. An input devmode given by the caller is kept.
  OEMDMPARAM block = *param;
  if (block.pPublicDMIn == nullptr && Otpf::CoreOnlyDevmode(param, coreDevmode))
    block.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDevmode.data());
  return entry.handler->CreateDefaultDevmode(&block, model.get());
}

HRESULT COemUni3::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  if (pOemDMParam == nullptr) return E_INVALIDARG;
  // Modes outside the range are accepted without any work. The check also means that the switch's
  // default branch is reached by OEMDM_MERGE alone.
  if (dwMode < OEMDM_SIZE || dwMode > OEMDM_MERGE) return S_OK;
  PrinterEntry* entry = EntryFor(pOemDMParam->hPrinter);
  if (entry == nullptr) return E_OUTOFMEMORY;
  // Held for the whole request. The map lock was already released in EntryFor, so requests for
  // other printers go on, and a nested request on this thread can look up its entry again.
  std::lock_guard busy(entry->busy);
  try {
    Otpf::CDevmodeHandler& handler = *entry->handler;
    switch (dwMode) {
      case OEMDM_SIZE:
        pOemDMParam->cbBufSize = handler.GetPrivateDevmodeSize();
        return S_OK;
      case OEMDM_DEFAULT:
        return AnswerDefault(*entry, pOemDMParam);
      case OEMDM_CONVERT:
        if ((Otpf::CLog::GetLevel() & kLogConvert) != 0) {
          Otpf::CLog log;
          log << "<COemUni3::DevMode OEMDM_CONVERT> in\n";
          LogDevmodeState(log, pOemDMParam->pPublicDMIn);
          LogPrivateSettings(log, nullptr, pOemDMParam->pOEMDMIn, entry->description, entry->printer.Get());
        }
        return handler.ConvertDevmode(pOemDMParam);
      default: {
        // A bitwise or, not a logical one: both calls run whatever the other returns, and the
        // failure bit of either survives in the result. For example, S_OK with E_FAIL gives
        // E_FAIL.
        const HRESULT merged = handler.ValidateDevmode(pOemDMParam) | handler.SyncPublicFields(pOemDMParam);
        // Works on the output devmodes, so it follows the merge; the log below comes last and
        // therefore shows the final values.
        handler.ApplyDriverCustomization(pOemDMParam->pPublicDMOut, static_cast<BYTE*>(pOemDMParam->pOEMDMOut),
                                         m_coreHelper);
        if ((Otpf::CLog::GetLevel() & kLogMerge) != 0) {
          Otpf::CLog log;
          log << "<COemUni3::DevMode OEMDM_MERGE> out\n";
          LogDevmodeState(log, pOemDMParam->pPublicDMOut);
          LogPrivateSettings(log, "OEMDMIn:", pOemDMParam->pOEMDMIn, entry->description, entry->printer.Get());
          LogPrivateSettings(log, "OEMDMOut:", pOemDMParam->pOEMDMOut, entry->description, entry->printer.Get());
        }
        return merged;
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otrender: ") + error.what() + "\n").c_str());
    return E_FAIL;
  }
}

HRESULT COemUni3::EnableDriver(DWORD, DWORD, PDRVENABLEDATA pded) {
  if (pded == nullptr) return E_POINTER;
  const std::span<const DRVFN> table = HookTable(UtilIsConfiguredProcess());
  pded->iDriverVersion = kDriverVersion;
  pded->c = static_cast<ULONG>(table.size());
  // The core gets a pointer into the table, not a copy, so the table must outlive this call. The
  // cast is needed because the field is not const; the entries are not changed here.
  pded->pdrvfn = const_cast<DRVFN*>(table.data());
  return S_OK;
}

HRESULT COemUni3::DisableDriver() {
  TraceIn("DrvDisableDriver");
  // The core helper is kept until the final Release; only the driver services end here.
  ReleaseInto(m_driverServices);
  TraceOut("DrvDisableDriver RetValue = %d", S_OK);
  TraceTime("DrvDisableDriver");
  return S_OK;
}

HRESULT COemUni3::EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                             ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                             DRVENABLEDATA* pded, PDEVOEM* pDevOem) {
  if (pDevOem == nullptr) return E_POINTER;
  *pDevOem = nullptr;
  // The out pointer was nulled beforehand, so a null result or an exception leaves the caller with
  // null and a failure code.
  return Guarded([&] {
    *pDevOem = OEMEnablePDEV(pdevobj, pPrinterName, cPatterns, phsurfPatterns, cjGdiInfo, pGdiInfo, cjDevInfo,
                             pDevInfo, pded, m_coreHelper, &m_adjustment);
    return *pDevOem != nullptr ? S_OK : E_FAIL;
  });
}

HRESULT COemUni3::DisablePDEV(PDEVOBJ pdevobj) {
  COemPDEVUni* pdev = PdevOf(pdevobj);
  if (pdev == nullptr) return S_OK;
  TraceIn("DrvDisablePDEV");
  EnginePdev* context = pdev->Engine();
  if (PdevIsValid(context)) {
    // Output still open is closed first, since that needs the context; the palette and the
    // resource module follow, and the context itself is freed last.
    if (!PdevOutputClosed(context)) JobCloseOutput(context);
    if (HPALETTE palette = PdevPalette(context)) EngDeletePalette(palette);
    UtilFreeResourceModule(context);
    PdevFreeContext(context);
  } else {
    UtilFreeResourceModule(context);
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  TraceOut("DrvDisablePDEV RetValue = %d", S_OK);
  TraceTime("DrvDisablePDEV");
  // The engine context has been dealt with above, so the link is cut before the destructor runs.
  // Clearing pdevOEM afterwards makes a repeated call return at the null check instead of deleting
  // twice.
  pdev->SetEngine(nullptr);
  delete pdev;
  pdevobj->pdevOEM = nullptr;
  return S_OK;
}

HRESULT COemUni3::ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) {
  COemPDEVUni* oldPdev = PdevOf(pdevobjOld);
  COemPDEVUni* newPdev = PdevOf(pdevobjNew);
  if (oldPdev == nullptr || newPdev == nullptr) return S_OK;
  DEVMODEW* oldDevmode = pdevobjOld->pPublicDM;
  DEVMODEW* newDevmode = pdevobjNew->pPublicDM;
  if (oldDevmode != nullptr && newDevmode != nullptr && oldDevmode->dmSize >= kDevmodeSizeForTakeOver &&
      newDevmode->dmSize >= kDevmodeSizeForTakeOver) {
    // Done before the engine's reset, so the new devmode keeps these two values even when TakeOver
    // fails.
    newDevmode->dmTTOption = oldDevmode->dmTTOption;
    newDevmode->dmICMMethod = oldDevmode->dmICMMethod;
  }
  return Guarded([&] { return TakeOver(pdevobjOld, pdevobjNew); });
}

HRESULT COemUni3::TakeOver(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) {
  COemPDEVUni* oldPdev = PdevOf(pdevobjOld);
  COemPDEVUni* newPdev = PdevOf(pdevobjNew);
  TraceIn("DrvResetPDEV");
  const BOOL reset = DrvResetPDEV(oldPdev->Engine(), newPdev->Engine());
  TraceOut("DrvResetPDEV RetValue = %d", reset);
  TraceTime("DrvResetPDEV");
  // The job moves only after the engine has accepted the reset; on failure here the old object
  // still owns its document information.
  if (!reset) return E_FAIL;
  if (!newPdev->TakeOverJob(oldPdev)) return E_FAIL;
  if (EnginePdev* context = newPdev->Engine()) PdevResetPropertyCache(context);
  // Read after TakeOverJob, because the new object holds the job's document information only from
  // then on. The kept OutputColor is put back into the new manager only while no page has started.
  const DocumentInfoBase* info = newPdev->GetDocumentInfo();
  if (info != nullptr && !info->PageStarted() && !newPdev->OutputColor().empty() &&
      newPdev->GetDeviceModelMgr() != nullptr)
    Otpf::SetOptionString(*newPdev->GetDeviceModelMgr(), "OutputColor", newPdev->OutputColor());
  return S_OK;
}

HRESULT COemUni3::GetImplementedMethod(PSTR) { return S_FALSE; }

HRESULT COemUni3::DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  // A missing or short buffer gets the needed size, 4 bytes, and E_NOTIMPL.
  if (pBuffer == nullptr || cbSize < sizeof(DWORD)) {
    if (pcbNeeded != nullptr) *pcbNeeded = sizeof(DWORD);
    return E_NOTIMPL;
  }
  DWORD hooks = kHooksConfigured;
  // A configured process gets a fixed set of hooks. Otherwise the default set is widened by the
  // TransparentProcessMethod option: "Type2" adds both the alpha-blend and the transparent-blt
  // hook, while another value, a failed read or a missing PDEV object leaves the default.
  if (!UtilIsConfiguredProcess()) {
    hooks = kHooksDefault;
    const COemPDEVUni* pdev = PdevOf(static_cast<PDEVOBJ>(pDevObj));
    std::string method;
    HRESULT read = E_FAIL;
    if (pdev != nullptr && pdev->GetDeviceModelMgr() != nullptr)
      read = Guarded([&] { return pdev->GetDeviceModelMgr()->GetOptionString("TransparentProcessMethod", method); });
    if (SUCCEEDED(read)) {
      if (method == "Type1")
        hooks |= HOOK_ALPHABLEND;
      else if (method == "Type2")
        hooks |= HOOK_ALPHABLEND | HOOK_TRANSPARENTBLT;
      else if (method == "Type3")
        hooks |= HOOK_TRANSPARENTBLT;
    }
  }
  std::memcpy(pBuffer, &hooks, sizeof hooks);
  return S_OK;
}

HRESULT COemUni3::CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* piResult) {
  if (piResult != nullptr) *piResult = 0;
  return S_OK;
}

HRESULT COemUni3::FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) {
  if (m_driverServices == nullptr) return S_FALSE;
  DWORD written = 0;
  m_driverServices->DrvWriteSpoolBuf(pdevobj, pBuf, dwLen, &written);
  // Success is judged by the byte count alone: a short write, such as 100 of 512 bytes, gives
  // S_FALSE.
  return written == dwLen ? S_OK : S_FALSE;
}

HRESULT COemUni3::GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwPDEVAdjustType, PVOID pBuf, DWORD cbBuffer,
                                    BOOL* pbAdjustmentDone) {
  if (pdevobj == nullptr || pBuf == nullptr || pbAdjustmentDone == nullptr) return S_FALSE;
  if (dwPDEVAdjustType != PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE &&
      dwPDEVAdjustType != PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE)
    return S_FALSE;
  // Measures only while the cache is empty. An exception leaves measured at 0, which ends the call
  // with S_OK and the caller's buffer untouched. The answers below come from the cache, not from
  // these locals.
  if (m_adjustment.valid == 0) {
    LONG width = 0;
    LONG height = 0;
    SIZEL paper{};
    int measured = 0;
    Guarded([&] {
      measured = OEMGetPDEVAdjustment(pdevobj, pdevobj->hEngine, pdevobj->hPrinter, m_coreHelper, &width, &height,
                                      &paper, &m_adjustment);
      return S_OK;
    });
    if (measured == 0) return S_OK;
  }
  // Area: its third and fourth words; paper: its first and second.
  const bool area = dwPDEVAdjustType == PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE;
  // The area starts at word 2, so it uses bytes 8 to 15 and needs a buffer of 16; the paper size
  // uses bytes 0 to 7 and needs 8.
  const size_t first = area ? 2 : 0;
  const LONG values[2] = {area ? m_adjustment.printableWidth : m_adjustment.paperWidth,
                          area ? m_adjustment.printableHeight : m_adjustment.paperHeight};
  if (cbBuffer < (first + 2) * sizeof(LONG)) return S_FALSE;
  auto* words = static_cast<BYTE*>(pBuf);
  for (size_t i = 0; i < 2; ++i) {
    LONG held = 0;
    std::memcpy(&held, words + (first + i) * sizeof(LONG), sizeof held);
    // Only a differing word is written and reported. The flag is never set to FALSE here, so when
    // both words already match, the caller's own value stands.
    if (held == values[i]) continue;
    std::memcpy(words + (first + i) * sizeof(LONG), &values[i], sizeof(LONG));
    *pbAdjustmentDone = TRUE;
  }
  return S_OK;
}

// This and the calls below do no work; E_NOTIMPL tells the core that the plug-in does not handle
// them.
HRESULT COemUni3::ImageProcessing(PDEVOBJ, PBYTE, BITMAPINFOHEADER*, PBYTE, DWORD, IPPARAMS*, PBYTE*) {
  return E_NOTIMPL;
}
HRESULT COemUni3::Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) { return E_NOTIMPL; }
HRESULT COemUni3::HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) { return E_NOTIMPL; }
HRESULT COemUni3::MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) { return E_NOTIMPL; }
HRESULT COemUni3::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, PDWORD, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, PVOID) { return E_NOTIMPL; }
HRESULT COemUni3::SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) { return E_NOTIMPL; }
HRESULT COemUni3::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                  POINTL*, MIX) {
  return E_NOTIMPL;
}
HRESULT COemUni3::WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) { return E_NOTIMPL; }

}  // namespace Otrender
