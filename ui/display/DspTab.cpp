#include "ui/display/DspTab.h"

#include <utility>

#include "ui/shell/ModuleState.h"

namespace Otpf {

CDspBase::CDspBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : m_info(info), m_dataMgr(dataMgr), m_name(std::move(name)), m_permission(permission) {}

void CDspBase::AttachWnd(HWND window) {
  m_window = window;
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
}

WString CDspBase::GetTitle() {
  WString modules;
  UINT32 id = 0;
  WString text;
  if (m_dataMgr->GetResource(m_name, "Title", modules, id) && id != 0)
    m_dataMgr->LoadStringFromList(modules, id, text);
  return text;
}

void CDspBase::Open(HWND window) {
  if (m_opened) return;
  m_opened = true;
  if (m_info == nullptr) return;
  m_info->window = window;
  m_info->GetUIMode(window, nullptr);
}

CDspTab::CDspTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspBase(info, dataMgr, std::move(name), permission) {}

CDspTab::~CDspTab() {
  if (m_actCtx != INVALID_HANDLE_VALUE) ReleaseActCtx(m_actCtx);
}

bool CDspTab::FillPageHeader(PROPSHEETPAGEW& page) {
  WString modules;
  UINT32 id = 0;
  if (!m_dataMgr->GetResource(m_name, "Resource", modules, id) || id == 0) return false;
  HMODULE module = m_dataMgr->FindModule(modules, id, RT_DIALOG);
  if (module == nullptr) return false;
  m_title = GetTitle();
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
  if (!FillPageHeader(page)) return E_FAIL;
  if (m_actCtx == INVALID_HANDLE_VALUE) {
    WCHAR path[MAX_PATH] = {};
    if (GetModuleFileNameW(Otui::ModuleHandle(), path, MAX_PATH - 1) != 0) {
      ACTCTXW context{};
      context.cbSize = sizeof(ACTCTXW);
      context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
      context.lpSource = path;
      context.lpResourceName = MAKEINTRESOURCEW(2);
      m_actCtx = CreateActCtxW(&context);
    }
  }
  if (m_actCtx != INVALID_HANDLE_VALUE) {
    page.dwFlags |= PSP_USEFUSIONCONTEXT;
    page.hActCtx = m_actCtx;
  }
  m_page = nullptr;
  if (m_info != nullptr && m_info->hasBlock && m_info->sheetFunction != nullptr)
    m_page = reinterpret_cast<HPROPSHEETPAGE>(
        m_info->sheetFunction(m_info->comPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
  return m_page != nullptr ? 0 : E_FAIL;
}

INT_PTR CDspTab::OnMessage(UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr || header->hwndFrom != GetParent(m_window)) return 0;
      switch (header->code) {
        case PSN_SETACTIVE: return OnSetActive();
        case PSN_KILLACTIVE: return OnKillActive();
        case PSN_APPLY: return OnApply();
        case PSN_RESET: return 0;
        case PSN_QUERYCANCEL: return OnQueryCancel();
        default: return 0;
      }
    }
    default:
      return 0;
  }
}

INT_PTR CDspTab::OnInitDialog() {
  Open(m_window);
  return 1;
}

INT_PTR CDspTab::OnSetActive() {
  m_dataMgr->SetOptionString("CurrentDisplay", m_name);
  m_dataMgr->UpdateFeatureStates();
  return 0;
}

INT_PTR CDspTab::OnKillActive() {
  if (Validate()) return 0;
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
  return 1;
}

INT_PTR CDspTab::OnApply() {
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID);
  if (!Validate()) return 2;
  // The page applied: the core's sheet passes the result to the sheet object.
  if (m_info != nullptr && m_info->hasBlock && m_info->sheetFunction != nullptr) {
    m_info->lastResult = 0;
    m_info->sheetFunction(m_info->comPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(m_page), CPSUI_OK);
    // The sheet refused the settings (the output bin cannot be settled):
    // the user's changes stay on the page rather than vanish.
    if (m_info->lastResult < 0) {
      SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return 1;
    }
  }
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_NOERROR);
  return 0;
}

INT_PTR CDspTab::OnQueryCancel() { return 0; }

INT_PTR CALLBACK PropPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDspBase* display = nullptr;
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    display = page != nullptr ? reinterpret_cast<CDspBase*>(page->lParam) : nullptr;
    if (display == nullptr) return 0;
    display->AttachWnd(window);
  } else {
    display = reinterpret_cast<CDspBase*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return display != nullptr ? display->OnMessage(message, wParam, lParam) : 0;
}

}  // namespace Otpf
