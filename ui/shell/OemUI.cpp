/*
 * Implements the COM object that a printer driver core loads as its user-interface plug-in:
 * identity and version answers, the exchange of core interfaces, property sheets and document
 * events. PublishDriverInterface keeps the core's helper, and Model hands it to a device-model
 * manager made on first need; the two may come in either order. The first sheet call learns the
 * core kind, attaches the printer's description, opens the model over the core's devmode and wires
 * the handlers into the data manager before it builds the sheet. Those parts refer to each other
 * by raw pointer, so the destructor takes them down in a fixed order.
 */
#include "ui/shell/OemUI.h"

#include <new>
#include <stdexcept>

#include "pf/common/CoreKind.h"
#include "pf/constraint/CstHandler.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/manager/UiDeviceModel.h"
#include "ui/common/ModuleState.h"
#include "ui/shell/PropSheet.h"
#include "ui/shell/Services.h"

namespace Otui {
namespace {

// Takes the pointer by reference so that the caller's own member ends up null; a null pointer is
// accepted and left alone.
template <class T>
void ReleaseInto(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

}  // namespace

// ObjectCreated is balanced by ObjectDestroyed at the end of the destructor body. The reference
// count starts at 1, so the creator already owns a reference.
IOemUI::IOemUI() {
  ObjectCreated();
  RegisterDisplayServices();
}

// Makes the manager once and replays what arrived before it existed: the core helper and the
// caller's paper. The result is null when no manager can be made, and the next call then tries
// again.
Otpf::IDeviceModelMgr* IOemUI::Model() {
  if (m_manager) return m_manager.get();
  m_manager = Otpf::MakeUiDeviceModelMgr();
  if (!m_manager) return nullptr;
  if (m_coreHelper != nullptr) {
    // m_coreHelper is held as a plain IUnknown, so m_postScript decides which interface it is cast
    // back to. The two must change together, as they do in PublishDriverInterface.
    if (m_postScript)
      m_manager->SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(m_coreHelper));
    else
      m_manager->SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(m_coreHelper));
  }
  // A merge may have run before any manager existed; the paper it noted is passed on here.
  if (m_callerInfoSet) m_manager->SetCallerInfo(m_callerPaper, m_callerPaperField);
  return m_manager.get();
}

IOemUI::~IOemUI() {
  ReleaseInto(m_coreHelper);
  ReleaseInto(m_coreUI);
  // The sheet was given the address of m_dataMgr, so it goes while the data manager is still fully
  // wired.
  m_sheet.reset();
  {
    // Handlers are made and used under the DevMode lock.
    std::lock_guard lock(DevModeLock());
    m_devmodeHandler.reset();
  }
  m_capsHandler.reset();
  // The data manager and the model borrow the components: they go first.
  m_dataMgr.SetDeviceModelMgr(nullptr);
  m_dataMgr.SetLayoutHandler(nullptr);
  m_dataMgr.SetConstraintHandler(nullptr);
  m_dataMgr.SetResourceHandler(nullptr);
  // SetUpDataMgr gave the layout and constraint handlers the manager's raw pointer, so both go
  // before the manager does.
  m_constraintHandler.reset();
  m_layoutHandler.reset();
  m_resourceHandler.reset();
  m_manager.reset();
  ObjectDestroyed();
}

HRESULT IOemUI::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // The three interfaces form one inheritance chain, so a single pointer serves them all. An
  // unknown id clears the output and takes no reference.
  if (riid == IID_IUnknown || riid == IID_IPrintOemUI || riid == IID_IPrintOemUI2) {
    *ppv = static_cast<IPrintOemUI2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG IOemUI::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

// The count is kept in a local because m_refs is gone once the object has deleted itself.
ULONG IOemUI::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

// Answers with a single DWORD. A caller may ask for the size first: with a null buffer, *pcbNeeded
// becomes 4 and the call fails with ERROR_INSUFFICIENT_BUFFER. An unknown mode is refused before
// *pcbNeeded is touched.
HRESULT IOemUI::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  if (pcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  switch (dwMode) {
    case OEMGI_GETSIGNATURE:
    case OEMGI_GETVERSION:
    case OEMGI_GETPUBLISHERINFO:
    case OEMGI_GETREQUESTEDHELPERINTERFACES:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
  }
  *pcbNeeded = sizeof(DWORD);
  if (pBuffer == nullptr || cbSize < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  DWORD answer = 0;
  switch (dwMode) {
    case OEMGI_GETSIGNATURE:
      answer = kOemSignature;
      break;
    case OEMGI_GETVERSION:
      answer = Otpf::PackVersionString(kOemVersionText);
      break;
    case OEMGI_GETPUBLISHERINFO:
      *pcbNeeded = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
    // The first switch has already refused unknown modes, so only
    // OEMGI_GETREQUESTEDHELPERINTERFACES arrives here.
    default:
      answer = OEMPUBLISH_IPRINTCOREHELPER;
      break;
  }
  *static_cast<DWORD*>(pBuffer) = answer;
  return S_OK;
}

// Tries the PostScript helper, then the Unidrv helper, then the core UI interface, and keeps the
// first one found. Each successful QueryInterface hands over a reference, which the destructor
// releases. Once a helper is held, a further call can only supply the core UI, and E_FAIL means
// that nothing was taken.
HRESULT IOemUI::PublishDriverInterface(IUnknown* pIUnknown) {
  if (pIUnknown == nullptr) return E_FAIL;
  if (m_coreHelper == nullptr) {
    void* helper = nullptr;
    if (SUCCEEDED(pIUnknown->QueryInterface(IID_IPrintCoreHelperPS, &helper)) && helper != nullptr) {
      m_coreHelper = static_cast<IPrintCoreHelperPS*>(helper);
      // A manager made earlier missed the helper, so it gets it now; one made later gets it in
      // Model.
      if (m_manager) m_manager->SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(helper));
      m_postScript = true;
      m_coreKnown = true;
      return S_OK;
    }
    helper = nullptr;
    if (SUCCEEDED(pIUnknown->QueryInterface(IID_IPrintCoreHelperUni, &helper)) && helper != nullptr) {
      m_coreHelper = static_cast<IPrintCoreHelperUni*>(helper);
      if (m_manager) m_manager->SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(helper));
      m_postScript = false;
      m_coreKnown = true;
      return S_OK;
    }
  }
  if (m_coreUI != nullptr) return E_FAIL;
  void* coreUI = nullptr;
  if (SUCCEEDED(pIUnknown->QueryInterface(IID_IPrintCoreUI2, &coreUI)) && coreUI != nullptr) {
    m_coreUI = static_cast<IPrintCoreUI2*>(coreUI);
    return S_OK;
  }
  return E_FAIL;
}

// Accepts only the document and printer property modes. The item count is written only while the
// caller has supplied no item array, and a null parameter block still succeeds.
HRESULT IOemUI::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
  if (dwMode != OEMCUIP_DOCPROP && dwMode != OEMCUIP_PRNPROP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  // The plug-in adds no items to the core's option tree.
  if (pOemCUIPParam != nullptr && pOemCUIPParam->pOEMOptItems == nullptr) pOemCUIPParam->cOEMOptItems = 0;
  return S_OK;
}

// Does the whole set-up once; when a sheet exists, later calls return at once without reading
// info. A failure leaves m_sheet empty, so the next call starts again. Exceptions are caught here
// because the callers are COM methods.
bool IOemUI::MakeSheet(_PROPSHEETUI_INFO* info, bool device) {
  if (m_sheet) return true;
  if (info == nullptr) return false;
  auto* block = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  if (block == nullptr) return false;
  try {
    LearnCoreKind(block->hPrinter);
    // Must come before InitDeviceModel, which fails while m_description is null.
    AttachDescription(block->hPrinter);
    if (Model() == nullptr) return false;
    if (device) {
      if (m_coreUI != nullptr) m_dataMgr.SetCoreUI(m_coreUI, block->poemuiobj);
    } else {
      m_manager->SetPublicDevmode(block->pPublicDM);
    }
    m_manager->SetPrinter(block->hPrinter);
    // The order matters: the model is opened over the private devmode first, and only then are the
    // handlers built around the manager.
    if (FAILED(InitDeviceModel(static_cast<BYTE*>(block->pOEMDM))) || !SetUpDataMgr()) return false;
    m_sheetBlock = block;
    if (device)
      m_sheet = std::make_unique<CDevicePropSheet>(info->hComPropSheet, block, info->pfnComPropSheet, &m_dataMgr,
                                                   m_postScript);
    else
      m_sheet = std::make_unique<CDocumentPropSheet>(info->hComPropSheet, block, info->pfnComPropSheet, &m_dataMgr,
                                                     m_postScript);
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otui: property sheet: ") + error.what() + "\n").c_str());
    return false;
  }
  return true;
}

// Without a model the core shows no plug-in pages: S_OK and nothing made.
HRESULT IOemUI::DocumentPropertySheets(_PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  // A failed set-up is reported as success, so S_OK does not prove that a sheet exists.
  if (!MakeSheet(pPSUIInfo, false)) return S_OK;
  return PropSheetPageCallback(m_sheet.get(), pPSUIInfo, lParam) < 0 ? E_FAIL : S_OK;
}

HRESULT IOemUI::DevicePropertySheets(_PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  if (!MakeSheet(pPSUIInfo, true)) return S_OK;
  return PropSheetPageCallback(m_sheet.get(), pPSUIInfo, lParam) < 0 ? E_FAIL : S_OK;
}

namespace {

// Shared answer of the five entry points below that the plug-in leaves unimplemented.
HRESULT NotImplemented() { return E_NOTIMPL; }

}  // namespace

HRESULT IOemUI::DevQueryPrintEx(POEMUIOBJ, _DEVQUERYPRINT_INFO*, PDEVMODEW, PVOID) { return NotImplemented(); }
HRESULT IOemUI::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return NotImplemented(); }
HRESULT IOemUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, FLONG*) {
  return NotImplemented();
}
HRESULT IOemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return NotImplemented(); }
HRESULT IOemUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) { return NotImplemented(); }

HRESULT IOemUI::HideStandardUI(DWORD) { return S_OK; }

// Forwards the event to the print-time services. The HRESULT only says whether the event was
// handled here, while the outcome travels in *piResult: an exception gives S_OK with
// DOCUMENTEVENT_FAILURE. With no place for a result, nothing is dispatched.
HRESULT IOemUI::DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                              PINT piResult) {
  if (piResult == nullptr) return S_OK;
  // Without the print-time services the core answers the event itself.
  const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  if (!services.dispatchDocumentEvent) return E_NOTIMPL;
  try {
    *piResult = services.dispatchDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, m_coreHelper,
                                               m_postScript ? kDocEventCorePostScript : kDocEventCoreUnidrv);
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otui: document event: ") + error.what() + "\n").c_str());
    *piResult = DOCUMENTEVENT_FAILURE;
  }
  return S_OK;
}

// The flag is set before the attempt, so a description that fails to load is not tried again for
// this object, whichever printer is passed later. The object does not own the pointer.
void IOemUI::AttachDescription(HANDLE printer) {
  if (m_descriptionAttached) return;
  m_descriptionAttached = true;
  try {
    m_description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception& error) {
    // A description that does not load: the methods that need it fail.
    m_lastError = error.what();
    m_description = nullptr;
  }
}

// Needs AttachDescription to have succeeded. The private devmode and the description are set
// before Open, and the manager keeps pointing into the devmode, so the caller's buffer must stay
// alive while the model is in use.
HRESULT IOemUI::InitDeviceModel(BYTE* privateDevmode, std::string* why) {
  if (m_description == nullptr || Model() == nullptr) return E_FAIL;
  m_manager->SetPrivateDevmode(privateDevmode);
  m_manager->SetDescriptionAccess(m_description);
  return m_manager->Open(1, why);
}

// Each handler is built once and then kept, while the pointers are handed to the data manager on
// each successful call, so repeating the call is harmless.
bool IOemUI::SetUpDataMgr() {
  if (m_description == nullptr || Model() == nullptr) return false;
  if (!m_layoutHandler) {
    m_layoutHandler = std::make_unique<Otpf::CLayoutHandler>();
    m_layoutHandler->Initialize(m_description, m_manager.get());
  }
  if (!m_constraintHandler) m_constraintHandler = Otpf::CCstHandler::Create(m_description, m_manager.get());
  if (!m_resourceHandler) m_resourceHandler = std::make_unique<Otpf::CResourceHandler>(m_description->GetDirectory());
  m_dataMgr.SetDeviceModelMgr(m_manager.get());
  m_dataMgr.SetLayoutHandler(m_layoutHandler.get());
  m_dataMgr.SetConstraintHandler(m_constraintHandler.get());
  m_dataMgr.SetResourceHandler(m_resourceHandler.get());
  return true;
}

// Does nothing once the kind is known, so a published helper's answer is not overwritten. A null
// printer leaves the kind open for a later call, and any answer other than PostScript counts as
// Unidrv.
void IOemUI::LearnCoreKind(HANDLE printer) {
  if (m_coreKnown || printer == nullptr) return;
  m_postScript = Otpf::GetPrinterCoreKind(printer) == Otpf::kCoreKindPostScript;
  m_coreKnown = true;
}

}  // namespace Otui
