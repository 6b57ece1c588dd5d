/*
 * Runs displays modally and turns the outcome into a button id. Open blocks until the window ends;
 * meanwhile DspDlgProc routes the window's messages to the display object, whose address arrives
 * with WM_INITDIALOG. A nested sheet must have its pages from CreatePages before SetStartPage or
 * Open, because both work on that list. The module's activation context surrounds just the modal
 * call.
 */
#include "ui/display/DspDlg.h"

#include <list>
#include <stdexcept>
#include <utility>

#include "ui/display/DspCreator.h"

namespace Otpf {

// The member m_active records a successful activation, so the destructor undoes exactly what
// succeeded here.
CModuleActCtxScope::CModuleActCtxScope() : m_context(CreateModuleActCtx()) {
  if (m_context != INVALID_HANDLE_VALUE) m_active = ActivateActCtx(m_context, &m_cookie) != FALSE;
}

// Undone in reverse order: the context is deactivated before its handle is released. Activation
// belongs to the thread, so scopes have to nest.
CModuleActCtxScope::~CModuleActCtxScope() {
  if (m_active) DeactivateActCtx(0, m_cookie);
  if (m_context != INVALID_HANDLE_VALUE) ReleaseActCtx(m_context);
}

INT_PTR CDspPropPage::OnUpdateRequest(CMsgInfo* msg) { return CDspBasic::OnMessage(msg); }

// The sheet reads its answer from DWLP_MSGRESULT; PSNRET_INVALID keeps it open so that the user
// can correct the page.
INT_PTR CDspPropPage::OnApply(CMsgInfo* msg) {
  if (Validate(msg)) return 0;
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID);
  return 2;
}

bool CDspPropPage::FillPageHeader(PROPSHEETPAGEW& page) { return FillHeader(page); }

INT_PTR CDspDlg::OnMessage(CMsgInfo* msg) {
  if (msg->GetMessage() == WM_INITDIALOG) return OnInitDialog(msg);
  return CDspBasic::OnMessage(msg);
}

INT_PTR CDspDlg::OnInitDialog(CMsgInfo* msg) {
  m_dataMgr->SetOptionString("CurrentDisplay", m_name);
  ApplyUnits();
  SetWindowTextW(m_window, m_title.c_str());
  CreateControls();
  m_dataMgr->UpdateFeatureStates();
  return InitControls(msg);
}

INT_PTR CDspDlg::OnCommand(CMsgInfo* msg) {
  switch (msg->GetCtrlId()) {
    case IDOK: return OnOK(msg);
    case IDCANCEL: return OnCancel(msg);
    default: return CDspBasic::OnCommand(msg);
  }
}

INT_PTR CDspDlg::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  return EndDialog(m_window, IDOK);
}

INT_PTR CDspDlg::OnCancel(CMsgInfo* msg) {
  Cancel(msg);
  return EndDialog(m_window, IDCANCEL);
}

HMODULE CDspDlg::DialogModule(UINT& id) {
  WString modules;
  UINT32 resource = 0;
  id = 0;
  // On failure id stays 0 and the module null, which for a sheet is no obstacle: its pages bring
  // their own templates.
  if (!GetLayoutResource(m_name, "Resource", modules, resource) || resource == 0) return nullptr;
  id = resource;
  return m_dataMgr->FindModule(modules, resource, RT_DIALOG);
}

INT_PTR CDspDlg::Open() {
  UINT id = 0;
  HMODULE module = DialogModule(id);
  CModuleActCtxScope context;
  return DialogBoxParamW(module, MAKEINTRESOURCEW(id), GetParentWnd(), DspDlgProc, reinterpret_cast<LPARAM>(this));
}

CDspPropSheet::~CDspPropSheet() { m_pages.clear(); }

void CDspPropSheet::CreatePages() {
  m_startPage = 0;
  m_pages.clear();
  std::list<std::string> names;
  try {
    m_dataMgr->FindLayouts(m_name, names, false);
  } catch (const std::exception&) {
    // A failed lookup leaves a sheet without pages, since the old ones are already gone.
    return;
  }
  CDspCreator creator;
  const bool permission = m_info != nullptr && m_info->permission;
  // Names the creator makes no page for are skipped, so an index into m_pages is not a position in
  // the layout list.
  for (const std::string& name : names)
    if (std::unique_ptr<CDspPropPage> page = creator.CreateChildPage(m_info, m_dataMgr, permission, name))
      m_pages.push_back(std::move(page));
}

void CDspPropSheet::SetStartPage(const std::string& name) {
  // Counted over the pages that exist, so the sheet never starts past its
  // last page.
  m_startPage = 0;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i]->GetName() == name) {
      m_startPage = static_cast<int>(i);
      return;
    }
  }
}

INT_PTR CDspPropSheet::Open() {
  // A page without a dialog template cannot be shown; the others still are.
  std::vector<PROPSHEETPAGEW> headers;
  int start = 0;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    PROPSHEETPAGEW header;
    if (!m_pages[i]->FillPageHeader(header)) continue;
    // Skipped pages shift the index. With three pages, the first without a header and m_startPage
    // 2, start becomes 1; if the start page itself is skipped, start stays 0.
    if (static_cast<int>(i) == m_startPage) start = static_cast<int>(headers.size());
    headers.push_back(header);
  }
  UINT id = 0;
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof(PROPSHEETHEADERW);
  sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  sheet.hwndParent = GetParentWnd();
  sheet.hInstance = DialogModule(id);
  sheet.pszCaption = m_title.c_str();
  sheet.nPages = static_cast<UINT>(headers.size());
  sheet.nStartPage = static_cast<UINT>(start);
  sheet.ppsp = headers.data();
  INT_PTR result = 0;
  {
    CModuleActCtxScope context;
    result = PropertySheetW(&sheet);
  }
  // A sheet that could not run (-1) changed nothing the user confirmed.
  return result > 0 ? IDOK : IDCANCEL;
}

INT_PTR CALLBACK DspDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchToDisplay(message == WM_INITDIALOG ? reinterpret_cast<CDspBasic*>(lParam) : nullptr, window, message,
                           wParam, lParam);
}

INT_PTR CDspDlgMarkedOpen::OnInitDialog(CMsgInfo* msg) {
  // Set before the base class creates the controls and updates the feature states, so both already
  // find the flag "True".
  m_dataMgr->SetOptionString(OpenFlag(), "True");
  return CDspDlgWithOpenFlag::OnInitDialog(msg);
}

}  // namespace Otpf
