/*
 * Adds one dialog page to the driver's property sheet and answers that page's messages. Create
 * fills the page header through FillHeader, attaches an activation context and hands the page to
 * the sheet's callback. The header carries the tab's pointer, which PropPageDlgProc picks up at
 * WM_INITDIALOG to tie the window to the object; OnMessage then picks the handler for a message.
 * The sheet reads the verdict on leaving or applying from DWLP_MSGRESULT, so those handlers store
 * it in the window before they return.
 */
#include "ui/display/DspTab.h"

#include <utility>

#include "pf/constraint/CstMessage.h"
#include "pf/ddm/SwbHandler.h"
#include "ui/common/ModuleState.h"

namespace Otpf {

HANDLE CreateModuleActCtx() {
  // The zeroed buffer and the limit of MAX_PATH - 1 keep the last character a terminator even when
  // the path is cut.
  WCHAR path[MAX_PATH] = {};
  if (GetModuleFileNameW(Otui::ModuleHandle(), path, MAX_PATH - 1) == 0) return INVALID_HANDLE_VALUE;
  ACTCTXW context{};
  context.cbSize = sizeof(ACTCTXW);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path;
  context.lpResourceName = MAKEINTRESOURCEW(2);
  return CreateActCtxW(&context);
}

CDspTab::CDspTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspBasic(info, dataMgr, std::move(name), permission) {}

CDspTab::~CDspTab() {
  // The empty value is INVALID_HANDLE_VALUE, which CreateActCtxW returns on failure, so a test
  // against null would not do here.
  if (m_actCtx != INVALID_HANDLE_VALUE) ReleaseActCtx(m_actCtx);
}

bool CDspTab::FillHeader(PROPSHEETPAGEW& page) {
  WString modules;
  UINT32 id = 0;
  if (!GetLayoutResource(m_name, "Resource", modules, id) || id == 0) return false;
  HMODULE module = m_dataMgr->FindModule(modules, id, RT_DIALOG);
  if (module == nullptr) return false;
  page = PROPSHEETPAGEW{};
  page.dwSize = sizeof(PROPSHEETPAGEW);
  page.dwFlags = PSP_USETITLE;
  page.hInstance = module;
  page.pszTemplate = MAKEINTRESOURCEW(id);
  page.pszTitle = m_title.c_str();
  page.pfnDlgProc = PropPageDlgProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
  return true;
}

LONG CDspTab::Create() {
  PROPSHEETPAGEW page;
  if (!FillHeader(page)) return E_FAIL;
  // Made once and kept for later calls. A failure is no error: the page is then added without a
  // context.
  if (m_actCtx == INVALID_HANDLE_VALUE) m_actCtx = CreateModuleActCtx();
  if (m_actCtx != INVALID_HANDLE_VALUE) {
    page.dwFlags |= PSP_USEFUSIONCONTEXT;
    page.hActCtx = m_actCtx;
  }
  HPROPSHEETPAGE handle = nullptr;
  if (m_info != nullptr && m_info->hasBlock && m_info->sheetFunction != nullptr)
    handle = reinterpret_cast<HPROPSHEETPAGE>(
        m_info->sheetFunction(m_info->comPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
  SetPageHandle(handle);
  return handle != nullptr ? 0 : E_FAIL;
}

INT_PTR CDspTab::OnMessage(CMsgInfo* msg) {
  switch (msg->GetMessage()) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(msg->GetLParam());
      if (header == nullptr) return CDspBasic::OnMessage(msg);
      switch (header->code) {
        case PSN_SETACTIVE: return OnSetActive(msg);
        case PSN_KILLACTIVE: return OnKillActive(msg);
        case PSN_APPLY: return OnApply(msg);
        case PSN_RESET: return OnReset(msg);
        case PSN_QUERYCANCEL: return OnQueryCancel(msg);
        default: return CDspBasic::OnMessage(msg);
      }
    }
    case WM_INITDIALOG: return OnInitDialog(msg);
    case kMsgUpdate: return OnUpdateRequest(msg);
    case kMsgDeferredInit: return OnDeferredInit(msg);
    default: return CDspBasic::OnMessage(msg);
  }
}

INT_PTR CDspTab::OnInitDialog(CMsgInfo*) {
  Open(true, m_window);
  CreateControls();
  return 1;
}

INT_PTR CDspTab::OnSetActive(CMsgInfo* msg) {
  m_dataMgr->SetOptionString("CurrentDisplay", m_name);
  ApplyUnits();
  m_dataMgr->UpdateFeatureStates();
  return InitControls(msg);
}

INT_PTR CDspTab::OnKillActive(CMsgInfo* msg) {
  if (Validate(msg)) {
    ApplyUnits();
    Cancel(msg);
    return 0;
  }
  // TRUE in DWLP_MSGRESULT keeps the page active on PSN_KILLACTIVE; the nonzero return marks the
  // message as handled.
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
  return 1;
}

INT_PTR CDspTab::OnApply(CMsgInfo* msg) {
  if (m_info != nullptr && m_info->sheetKind != Otui::kSheetKindDevice) {
    CSwbHandler handler(m_info->printer, m_dataMgr->GetDeviceModelMgr());
    if (handler.IsEnabled() && handler.SubmitSwbInfo(m_window) == 0) {
      SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return 1;
    }
  }
  // Stored ahead of the check, so the early return below already carries the refusal; the later
  // outcomes overwrite it.
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID);
  if (!Validate(msg)) return 2;
  if (m_info != nullptr && m_info->hasBlock && m_info->sheetFunction != nullptr) {
    // The outcome of the callback is read from lastResult, so it is cleared first: a negative
    // value left from an earlier apply would read as a refusal of this one.
    m_info->lastResult = 0;
    m_info->sheetFunction(m_info->comPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(GetPageHandle()),
                          CPSUI_OK);
    // The sheet could not take the settings (the output bin cannot be
    // settled): it told the user why, and the page stays with the user's
    // changes rather than close without a word.
    if (m_info->lastResult < 0) {
      SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return 1;
    }
  }
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_NOERROR);
  return 0;
}

INT_PTR CDspTab::OnQueryCancel(CMsgInfo* msg) {
  Cancel(msg);
  return 0;
}

INT_PTR CDspTab::OnUpdateRequest(CMsgInfo* msg) {
  HWND sheet = GetParent(m_window);
  if (sheet != nullptr) {
    // The request can reach a page that is not in front, so the name is recorded just for the page
    // the sheet shows. PSM_CHANGED goes out in both cases.
    if (reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == m_window)
      m_dataMgr->SetOptionString("CurrentDisplay", m_name);
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(m_window), 0);
  }
  return CDspBasic::OnMessage(msg);
}

INT_PTR CDspTab::OnDeferredInit(CMsgInfo* msg) {
  for (const auto& child : Children()) child->Show();
  DeleteChildren();
  const DisplayServices services = GetDisplayServices();
  // The service is optional: when it is unset no update is posted, as when it answers true.
  if (services.checkJobTypeInput && !services.checkJobTypeInput(*m_dataMgr, m_info, m_window)) msg->PostUpdate();
  return 1;
}

INT_PTR CALLBACK PropPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDspBasic* initial = nullptr;
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    // FillHeader stored a CDspTab pointer, which is read back as CDspBasic. That needs CDspBasic
    // to stay at the start of CDspTab; a second base class listed ahead of it could break this.
    initial = page != nullptr ? reinterpret_cast<CDspBasic*>(page->lParam) : nullptr;
  }
  return DispatchToDisplay(initial, window, message, wParam, lParam);
}

}  // namespace Otpf
