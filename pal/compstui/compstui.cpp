// The common property-sheet user interface over the modal property sheet.

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "pal/base/immortal.h"
#include "pal/compstui/treepage.h"
#include "pal/compstui/treepages.h"
#include <winbase.h>

namespace {

// Builds and runs one modal property sheet from pages that callbacks add. CommonPropertySheetUIW
// keeps a Session on its stack, sends the root callback INIT, and the callback answers by calling
// SheetFunction with its handle to add pages or nested callbacks. The root is then asked for the
// header, PropertySheetW shows the collected pages, and the callers hear DESTROY. Results set on a
// page climb from its owner to the root, whose Result goes back to the program. Descriptions of
// tree pages are recorded on the way and left in a thread-local list for RecordedTreePages.
struct Session;

// One caller of the sheet (a PFNPROPSHEETUI) with its block; its handle is
// the hComPropSheet it adds pages under.
struct Caller {
  Session* session = nullptr;
  Caller* parent = nullptr;
  PFNPROPSHEETUI function = nullptr;
  // The same block is passed on each call, so what the callback stores in it, such as Result, is
  // still there at the next reason.
  PROPSHEETUI_INFO info{};
  std::vector<Caller*> children;
  // Set once INIT has returned zero or more; until then the caller gets neither SET_RESULT nor
  // DESTROY.
  bool initialised = false;
};

struct Session {
  // In order of creation, so a parent stands before its children. The unique_ptr keeps each
  // address fixed while the vector grows, which matters because that address is the caller's
  // handle.
  std::vector<std::unique_ptr<Caller>> callers;
  std::vector<std::pair<HPROPSHEETPAGE, Caller*>> pages;  // in the order added
  // Handles made up for whole COMPROPSHEETUI descriptions, with their owners. They are not sheet
  // pages and are not passed to PropertySheetW.
  std::vector<std::pair<HANDLE, Caller*>> treePages;
  std::vector<pal::TreePageRecord> records;
  std::vector<std::unique_ptr<pal::cpsui::TreePage>> treeViews;  // alive while the sheet runs
  // If this is null or matches no entry in pages, the sheet opens on its first page.
  HPROPSHEETPAGE startPage = nullptr;
  ULONG_PTR nextTreeHandle = 1;
};

// The callers alive in the process: a handle from a caller is checked here
// before it is used.
class CallerRegistry {
 public:
  static CallerRegistry& Get() {
    static pal::detail::Immortal<CallerRegistry> registry;
    return registry.Get();
  }
  void Add(Caller* caller) {
    std::lock_guard guard(m_lock);
    m_live.insert(caller);
  }
  void Remove(Caller* caller) {
    std::lock_guard guard(m_lock);
    m_live.erase(caller);
  }
  // Compares the handle by value without reading through it, so a stale or invented one gives
  // null. The lock ends on return; the pointer stays good as long as its session runs.
  Caller* Find(HANDLE handle) {
    std::lock_guard guard(m_lock);
    auto* caller = static_cast<Caller*>(handle);
    return m_live.count(caller) ? caller : nullptr;
  }

 private:
  friend class pal::detail::Immortal<CallerRegistry>;
  CallerRegistry() = default;
  std::mutex m_lock;
  std::set<Caller*> m_live;
};

// Replaced when a sheet on this thread finishes, failed starts included.
thread_local std::vector<pal::TreePageRecord> t_lastRecords;

LONG_PTR CALLBACK SheetFunction(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

LONG Call(Caller& caller, WORD reason, LPARAM lParam) {
  caller.info.Reason = reason;
  return caller.function(&caller.info, lParam);
}

Caller* MakeCaller(Session& session, Caller* parent, PFNPROPSHEETUI function, LPARAM lParamInit) {
  auto caller = std::make_unique<Caller>();
  caller->session = &session;
  caller->parent = parent;
  caller->function = function;
  caller->info.cbSize = sizeof(PROPSHEETUI_INFO);
  caller->info.Version = PROPSHEETUI_INFO_VERSION;
  caller->info.Flags = PSUIINFO_UNICODE;
  caller->info.hComPropSheet = caller.get();
  caller->info.pfnComPropSheet = SheetFunction;
  caller->info.lParamInit = lParamInit;
  Caller* raw = caller.get();
  // Registered before INIT is sent, because the callback already uses its handle during that call.
  CallerRegistry::Get().Add(raw);
  session.callers.push_back(std::move(caller));
  if (parent) parent->children.push_back(raw);
  return raw;
}

// A caller's INIT; an answer below zero means it could not start.
bool Initialise(Caller& caller) {
  const LONG answer = Call(caller, PROPSHEETUI_REASON_INIT, caller.info.lParamInit);
  caller.initialised = answer >= 0;
  return caller.initialised;
}

// A result reaches the caller that owns the handle, then each caller above
// it, each told the handle of the caller below.
LONG_PTR SetResult(Caller& owner, HANDLE handle, LRESULT result) {
  LONG_PTR told = 0;
  HANDLE current = handle;
  LRESULT value = result;
  for (Caller* caller = &owner; caller; caller = caller->parent) {
    // A caller still inside its own INIT stops the climb. A result set there by a nested caller's
    // page reaches the nested caller alone, and the count is 1.
    if (!caller->initialised) break;
    SETRESULT_INFO info{sizeof(SETRESULT_INFO), 0, current, value};
    Call(*caller, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
    ++told;
    current = caller->info.hComPropSheet;
    // The next caller up receives what this callback left in its Result, not the value first set,
    // so a callback must store a result to pass it on.
    value = static_cast<LRESULT>(caller->info.Result);
  }
  return told;
}

Caller* OwnerOfPage(Session& session, HANDLE page) {
  for (auto& [handle, owner] : session.pages)
    if (handle == page) return owner;
  for (auto& [handle, owner] : session.treePages)
    if (handle == page) return owner;
  return nullptr;
}

// Counts the pages of this caller and of the callers nested below it, by climbing from each page's
// owner. With one page on the root and two on its child, the root gets 3 and the child 2.
size_t PageCount(const Session& session, const Caller& caller) {
  size_t count = 0;
  for (const auto& [handle, owner] : session.pages)
    for (const Caller* up = owner; up; up = up->parent)
      if (up == &caller) {
        ++count;
        break;
      }
  return count;
}

// Names are copied as strings, so they outlast the caller's description; the option items are
// noted by address and count.
pal::TreePageRecord Record(const COMPROPSHEETUI& sheet) {
  pal::TreePageRecord record;
  record.callerName = sheet.pCallerName ? WString(sheet.pCallerName) : WString();
  record.flags = sheet.Flags;
  record.userData = sheet.UserData;
  record.callback = sheet.pfnCallBack;
  record.optItems = sheet.pOptItem;
  record.optItemCount = sheet.cOptItem;
  for (WORD i = 0; sheet.pDlgPage && i < sheet.cDlgPage; ++i) {
    const DLGPAGE& page = sheet.pDlgPage[i];
    // A tab name may be a resource number instead of a pointer and must not be read as text. It is
    // recorded as empty, which keeps the names in step with templateIds.
    record.tabNames.push_back(page.pTabName && !IS_INTRESOURCE(page.pTabName) ? WString(page.pTabName) : WString());
    record.templateIds.push_back((page.Flags & DPF_USE_HDLGTEMPLATE) ? 0 : page.DlgTemplateID);
  }
  return record;
}

// The standard tree-view pages of the description join the sheet; a page
// of another kind is the caller's own dialog, which the stand-in does not run.
void AddTreeViewPages(Session& session, Caller& caller, const COMPROPSHEETUI& sheet, HANDLE handle) {
  if (sheet.pOptItem == nullptr || sheet.cOptItem == 0) return;
  for (WORD i = 0; sheet.pDlgPage && i < sheet.cDlgPage; ++i) {
    const DLGPAGE& page = sheet.pDlgPage[i];
    // The flag is tested first, because with it set the field holds a template handle and not an
    // identifier.
    if ((page.Flags & DPF_USE_HDLGTEMPLATE) || page.DlgTemplateID != DP_STD_TREEVIEWPAGE) continue;
    auto view = std::make_unique<pal::cpsui::TreePage>(sheet, i, handle);
    // A view whose page could not be made is released here and adds nothing to the sheet.
    if (HPROPSHEETPAGE made = view->CreatePage()) {
      session.pages.emplace_back(made, &caller);
      session.treeViews.push_back(std::move(view));
    }
  }
}

// The service routine callbacks reach through pfnComPropSheet. The handle says who is asking and
// so who will own what is added; zero means refusal, or a count of none.
LONG_PTR CALLBACK SheetFunction(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2) {
  Caller* caller = CallerRegistry::Get().Find(hComPropSheet);
  if (!caller) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Session& session = *caller->session;
  switch (Function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page) return 0;
      session.pages.emplace_back(page, caller);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      if (!page) return 0;
      session.pages.emplace_back(page, caller);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW: {
      auto sheet = reinterpret_cast<const COMPROPSHEETUI*>(lParam1);
      // A larger block is accepted, since the fields read here are all present in it; a smaller
      // one might lack some.
      if (!sheet || sheet->cbSize < sizeof(COMPROPSHEETUI)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      session.records.push_back(Record(*sheet));
      // A handle of its own, apart from every caller and page.
      HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x70000000u) + 16 * session.nextTreeHandle++);
      session.treePages.emplace_back(handle, caller);
      AddTreeViewPages(session, *caller, *sheet, handle);
      return reinterpret_cast<LONG_PTR>(handle);
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto function = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!function) return 0;
      Caller* child = MakeCaller(session, caller, function, lParam2);
      // A child that fails INIT stays in the session until the end, but is told of nothing
      // further.
      if (!Initialise(*child)) return 0;
      return reinterpret_cast<LONG_PTR>(child->info.hComPropSheet);
    }
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      auto handle = reinterpret_cast<HANDLE>(lParam1);
      for (auto it = session.pages.begin(); it != session.pages.end(); ++it) {
        // The erase invalidates the iterator, so the case returns straight after it.
        if (it->first == handle) {
          DestroyPropertySheetPage(it->first);
          session.pages.erase(it);
          return 1;
        }
      }
      return 0;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      if (!OwnerOfPage(session, page)) return 0;
      session.startPage = page;
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(PageCount(session, *caller));
    case CPSFUNC_SET_RESULT: {
      auto handle = reinterpret_cast<HANDLE>(lParam1);
      // The handle may name a page, a tree description or a caller. In the last case the climb
      // starts at that caller itself.
      Caller* owner = OwnerOfPage(session, handle);
      if (!owner) owner = CallerRegistry::Get().Find(handle);
      // The registry spans the process, so a caller from another running sheet can turn up here
      // and is turned away.
      if (!owner || owner->session != &session) return 0;
      return SetResult(*owner, handle, static_cast<LRESULT>(lParam2));
    }
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
  }
}

// Every caller hears DESTROY, the nested ones before those above them.
void DestroyCallers(Session& session, bool byOk) {
  // Reverse order of creation puts children ahead of their parents.
  for (auto it = session.callers.rbegin(); it != session.callers.rend(); ++it) {
    Caller& caller = **it;
    if (caller.initialised) Call(caller, PROPSHEETUI_REASON_DESTROY, byOk ? TRUE : FALSE);
  }
  // Handles are withdrawn after the last DESTROY call, so callbacks can still use theirs while
  // handling it.
  for (auto& caller : session.callers) CallerRegistry::Get().Remove(caller.get());
}

// The restart and reboot codes are positive too, so they are compared before the general test for
// OK. A negative result leaves the reason in GetLastError.
LONG FromSheetResult(INT_PTR result) {
  if (result == ID_PSREBOOTSYSTEM) return CPSUI_REBOOTSYSTEM;
  if (result == ID_PSRESTARTWINDOWS) return CPSUI_RESTARTWINDOWS;
  if (result > 0) return CPSUI_OK;
  if (result == 0) return CPSUI_CANCEL;
  return ERR_CPSUI_GETLASTERROR;
}

}  // namespace

LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult) {
  if (pResult) *pResult = 0;
  if (!pfnPropSheetUI) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  Session session;
  Caller* root = MakeCaller(session, nullptr, pfnPropSheetUI, lParam);
  // The shared ending once a root exists. DESTROY goes first because a callback may still change
  // its Result there, and the root's is read afterwards.
  auto finish = [&](LONG answer, bool byOk) {
    DestroyCallers(session, byOk);
    if (pResult) *pResult = static_cast<DWORD>(root->info.Result);
    t_lastRecords = std::move(session.records);
    return answer;
  };
  if (!Initialise(*root)) {
    // PropertySheetW will not run to release these pages, so they are destroyed here.
    for (auto& [page, owner] : session.pages) DestroyPropertySheetPage(page);
    // The answer sends the program to GetLastError, so a callback that failed without setting an
    // error must not leave it at success.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    return finish(ERR_CPSUI_GETLASTERROR, false);
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(header);
  header.hWndParent = hWndOwner;
  Call(*root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
  // Checked after the header call, so pages added during that call count as well.
  if (session.pages.empty()) return finish(ERR_CPSUI_NO_PROPSHEETPAGE, false);

  std::vector<HPROPSHEETPAGE> handles;
  UINT start = 0;
  for (auto& [page, owner] : session.pages) {
    // The number of handles gathered so far is this page's index: 2 for the third page.
    if (page == session.startPage) start = static_cast<UINT>(handles.size());
    handles.push_back(page);
  }
  // The copy has to live until PropertySheetW returns, since the header below points into it.
  WString title = header.pTitle ? WString(header.pTitle) : WString(u"Properties");
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof(sheet);
  sheet.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0;
  if (header.Flags & PSUIHDRF_PROPTITLE) sheet.dwFlags |= PSH_PROPTITLE;
  sheet.hwndParent = hWndOwner;
  sheet.hInstance = header.hInst;
  sheet.pszCaption = title.c_str();
  sheet.nPages = static_cast<UINT>(handles.size());
  sheet.nStartPage = start;
  sheet.phpage = handles.data();
  // The sheet releases the pages when it closes.
  const INT_PTR shown = PropertySheetW(&sheet);
  // The handles are dead by now; clearing the list keeps a callback from deleting or counting them
  // during DESTROY.
  session.pages.clear();
  const LONG answer = FromSheetResult(shown);
  // OK, restart and reboot lie above CPSUI_CANCEL and count as confirmed; cancel and the negative
  // errors do not.
  return finish(answer, answer > CPSUI_CANCEL);
}

namespace pal {

// Returns a copy for the calling thread, so a sheet run on another thread does not show up here.
std::vector<TreePageRecord> RecordedTreePages() { return t_lastRecords; }

}  // namespace pal
