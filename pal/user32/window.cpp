/*
 * Implements window classes and window records in memory, with the Win32 calls that create, link,
 * query, change and destroy them. One process-wide table maps handles to shared records and lists
 * the classes. A typical call locks that table, turns the handle into its record and works on it
 * there. The lock is released before a window procedure or a caller's callback runs, as either may
 * call back into these functions. Parents list their children in order while children name their
 * parent, so both sides must change together; owners are named just by the owned window.
 */
#include <algorithm>
#include <array>

#include "pal/base/immortal.h"
#include "pal/base/path.h"
#include <winbase.h>
#include "pal/user32/window_internal.h"
#include "pal/base/wstring.h"

namespace pal::detail {
namespace {

// Class names are compared without regard to case, as Windows does.
bool SameName(WStringView a, WStringView b) { return pal::path::EqualNoCase(a, b); }

// The constructor registers these in this order. The entry u"#32769" has to stay, because the
// desktop window looks its class up by that name.
constexpr std::array<const char16_t*, 12> kSystemClasses = {
    u"Button", u"Edit", u"Static", u"ListBox", u"ComboBox", u"ComboLBox", u"ScrollBar", u"MDIClient",
    u"#32770", u"#32768", u"#32769", u"Message"};

// An exact comparison is enough, as the names come from kSystemClasses itself. A name without its
// own line, such as u"MDIClient", gets DefWindowProcW.
WNDPROC SystemClassProc(WStringView name) {
  if (name == u"Button") return ButtonProc;
  if (name == u"Edit") return EditProc;
  if (name == u"Static") return StaticProc;
  if (name == u"ListBox") return ListBoxProc;
  if (name == u"ComboLBox") return ComboListProc;
  if (name == u"ComboBox") return ComboBoxProc;
  if (name == u"ScrollBar") return ScrollBarProc;
  if (name == u"#32770") return DefDlgProcW;
  return DefWindowProcW;
}

}  // namespace

// Built on first use; a function-local static is constructed once even when several threads arrive
// together.
WindowTable& WindowTable::Get() {
  static Immortal<WindowTable> table;
  return table.Get();
}

// Classes come before the desktop, which needs one of them. Everything here goes through the
// members directly: a call that came back to WindowTable::Get() would re-enter the static while it
// is still being constructed.
WindowTable::WindowTable() {
  for (const char16_t* name : kSystemClasses) {
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->proc = SystemClassProc(name);
    windowClass->system = true;
    // The standard controls tell double clicks from two clicks.
    const WStringView plain(name);
    const bool doubleClicks = plain == u"Button" || plain == u"Edit" || plain == u"Static" || plain == u"ListBox" ||
                              plain == u"ComboBox" || plain == u"ComboLBox";
    windowClass->style = CS_GLOBALCLASS | (doubleClicks ? CS_DBLCLKS : 0);
    // Three pointer-sized slots for the dialog class: 24 bytes on a 64-bit build, reached through
    // the window longs at indexes 0, 8 and 16.
    windowClass->windowExtra = WStringView(name) == u"#32770" ? 3 * static_cast<int>(sizeof(LONG_PTR)) : 0;
    // The dialog class answers to its documented atom too (WC_DIALOG).
    windowClass->atom = WStringView(name) == u"#32770" ? ATOM{0x8002} : m_nextAtom++;
    m_classes.push_back(std::move(windowClass));
  }
  auto desktop = std::make_shared<Window>();
  desktop->windowClass = FindClass(u"#32769", nullptr);
  desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  desktop->rect = RECT{0, 0, 1920, 1080};
  // Inserted like any other window, so the desktop has a normal handle and belongs to the thread
  // that first touched the table.
  m_desktop = Insert(std::move(desktop));
}

// The shared pointer keeps the record alive for the caller even if the window is erased meanwhile.
// An unknown handle gives null and leaves the last error alone; FindWindowOrFail is the variant
// that sets it.
std::shared_ptr<Window> WindowTable::Find(HWND hwnd) const {
  auto it = m_windows.find(hwnd);
  return it == m_windows.end() ? nullptr : it->second;
}

// Takes a name or an atom; IS_INTRESOURCE tells them apart. The caller holds the table's lock.
std::shared_ptr<WindowClass> WindowTable::FindClass(LPCWSTR nameOrAtom, HINSTANCE instance) const {
  if (!nameOrAtom) return nullptr;
  // An application class of the instance first, then global and system ones.
  std::shared_ptr<WindowClass> global;
  for (const auto& windowClass : m_classes) {
    bool match = IS_INTRESOURCE(nameOrAtom)
                     ? windowClass->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom))
                     : SameName(windowClass->name, nameOrAtom);
    if (!match) continue;
    // A private class of the instance ends the search at once, even if a global match came
    // earlier. So a program that registers its own "Edit" gets that one, although the system class
    // stands before it in the list.
    if (!windowClass->system && !(windowClass->style & CS_GLOBALCLASS) && windowClass->instance == instance)
      return windowClass;
    // The first global match is kept, not returned, because a private class may still follow.
    if ((windowClass->system || (windowClass->style & CS_GLOBALCLASS)) && !global) global = windowClass;
  }
  return global;
}

// Handles grow by 2 and erased ones are not handed out again, so a stale handle does not find a
// newer window. The window is stamped with the calling thread, which DestroyWindow and the text
// functions later compare against.
HWND WindowTable::Insert(std::shared_ptr<Window> window) {
  HWND hwnd = reinterpret_cast<HWND>(m_nextHandle);
  m_nextHandle += 2;
  window->handle = hwnd;
  window->threadId = GetCurrentThreadId();
  m_windows.emplace(hwnd, std::move(window));
  return hwnd;
}

void WindowTable::Erase(HWND hwnd) { m_windows.erase(hwnd); }

// Finds the directly owned windows; DestroyWindow reaches deeper ones by calling itself. The
// result is a copy of the handles, so it stays usable once the lock is released and the table
// changes.
std::vector<HWND> WindowTable::OwnedBy(HWND owner) const {
  std::vector<HWND> owned;
  for (const auto& [hwnd, window] : m_windows)
    if (window->owner == owner) owned.push_back(hwnd);
  return owned;
}

// Does not look for duplicates: RegisterClassCommon does that first, under the same lock.
ATOM WindowTable::AddClass(std::shared_ptr<WindowClass> windowClass) {
  windowClass->atom = m_nextAtom++;
  ATOM atom = windowClass->atom;
  m_classes.push_back(std::move(windowClass));
  return atom;
}

// Matches the exact instance and skips system classes. Whether windows still use the class is for
// the caller to check beforehand.
bool WindowTable::RemoveClass(LPCWSTR nameOrAtom, HINSTANCE instance) {
  for (auto it = m_classes.begin(); it != m_classes.end(); ++it) {
    const auto& windowClass = **it;
    if (windowClass.system || windowClass.instance != instance) continue;
    bool match = IS_INTRESOURCE(nameOrAtom)
                     ? windowClass.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom))
                     : SameName(windowClass.name, nameOrAtom);
    if (match) {
      // The erase invalidates the iterator, so the loop has to be left right away.
      m_classes.erase(it);
      return true;
    }
  }
  return false;
}

// Compares the records, not the names, so windows of a like-named class from another instance do
// not count.
bool WindowTable::ClassInUse(const std::shared_ptr<WindowClass>& windowClass) const {
  return std::any_of(m_windows.begin(), m_windows.end(),
                     [&](const auto& entry) { return entry.second->windowClass == windowClass; });
}

// For calls that must report a bad handle. The caller already holds the table's lock, since this
// function does not take it.
std::shared_ptr<Window> FindWindowOrFail(HWND hwnd) {
  auto window = WindowTable::Get().Find(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

}  // namespace pal::detail

using pal::detail::FindWindowOrFail;
using pal::detail::Window;
using pal::detail::WindowClass;
using pal::detail::WindowTable;

namespace {

// The shared end of both register calls. Returns the new atom, or 0 with the last error set.
ATOM RegisterClassCommon(const WNDCLASSEXW& wc) {
  // IS_INTRESOURCE is tested before the first character is read, because an atom is a small number
  // and not an address. The window extra bytes end at 40000, so 40001 is refused.
  if (!wc.lpszClassName || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbWndExtra > 40000 ||
      (!IS_INTRESOURCE(wc.lpszClassName) && wc.lpszClassName[0] == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (IS_INTRESOURCE(wc.lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& table = WindowTable::Get();
  // Held from the search to AddClass, so two threads cannot both find a name free and register it
  // twice.
  std::lock_guard lock(table.Lock());
  auto existing = table.FindClass(wc.lpszClassName, wc.hInstance);
  // A system class, or a global class of another instance, does not block the name; a class of the
  // same instance does.
  if (existing && !existing->system && existing->instance == wc.hInstance) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = wc.lpszClassName;
  windowClass->style = wc.style;
  windowClass->proc = wc.lpfnWndProc;
  windowClass->classExtra = wc.cbClsExtra;
  windowClass->windowExtra = wc.cbWndExtra;
  windowClass->instance = wc.hInstance;
  windowClass->background = wc.hbrBackground;
  return table.AddClass(std::move(windowClass));
}

// The window and its descendants, parents before children.
void CollectTree(WindowTable& table, HWND hwnd, std::vector<HWND>& out) {
  std::vector<HWND> stack{hwnd};
  while (!stack.empty()) {
    HWND current = stack.back();
    stack.pop_back();
    auto window = table.Find(current);
    // A handle whose window is already gone is skipped along with whatever was below it.
    if (!window) continue;
    out.push_back(current);
    // Children go on the stack in reverse so that the first is popped first. For a window with
    // children A and B, where A holds C, the result is window, A, C, B.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) stack.push_back(*it);
  }
}

// Takes the window out of its parent's list but leaves window.parent as it was. The caller then
// overwrites that field or erases the record.
void Unlink(WindowTable& table, Window& window) {
  if (window.parent) {
    if (auto parent = table.Find(window.parent)) {
      auto& list = parent->children;
      list.erase(std::remove(list.begin(), list.end(), window.handle), list.end());
    }
  }
}

// Call this with the table's lock released, as the receiving procedure may call any function here.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, msg, wParam, lParam);
}

// The windows that went while a procedure they were not made with still
// ran them: a subclass nobody took back. Kept for the tests' checks.
struct SubclassedAtDestroyLog {
  // Separate from the table's lock. NoteDestroyedSubclassed takes it while DestroyWindow holds the
  // table's lock, so the order is table first, then log; taking the table's lock while holding
  // this one could deadlock.
  std::mutex lock;
  std::vector<pal::SubclassedWindowRecord> records;
};

SubclassedAtDestroyLog& SubclassedAtDestroy() {
  static pal::detail::Immortal<SubclassedAtDestroyLog> log;
  return log.Get();
}

// Copies the handle, class name and id, because DestroyWindow erases the window right afterwards.
void NoteDestroyedSubclassed(const Window& window) {
  SubclassedAtDestroyLog& log = SubclassedAtDestroy();
  std::lock_guard guard(log.lock);
  const WString className = window.windowClass ? window.windowClass->name : WString();
  log.records.push_back(pal::SubclassedWindowRecord{window.handle, className, window.id});
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* lpWndClass) {
  // The size must match exactly, which turns away a structure laid out differently or one whose
  // cbSize was not filled in.
  if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterClassCommon(*lpWndClass);
}

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Widened to the extended form so that both register calls pass the same checks. Zeroing first
  // leaves hIconSm null, the one field besides cbSize that WNDCLASSW lacks.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = lpWndClass->style;
  wc.lpfnWndProc = lpWndClass->lpfnWndProc;
  wc.cbClsExtra = lpWndClass->cbClsExtra;
  wc.cbWndExtra = lpWndClass->cbWndExtra;
  wc.hInstance = lpWndClass->hInstance;
  wc.hIcon = lpWndClass->hIcon;
  wc.hCursor = lpWndClass->hCursor;
  wc.hbrBackground = lpWndClass->hbrBackground;
  wc.lpszMenuName = lpWndClass->lpszMenuName;
  wc.lpszClassName = lpWndClass->lpszClassName;
  return RegisterClassCommon(wc);
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto windowClass = table.FindClass(lpClassName, hInstance);
  // The instance is compared again because FindClass may fall back to a global class that another
  // instance registered.
  if (!windowClass || windowClass->system || windowClass->instance != hInstance) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Checked under the same lock as the removal, so no window of this class can be created in
  // between.
  if (table.ClassInUse(windowClass)) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  table.RemoveClass(lpClassName, hInstance);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
  if (!lpwcx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto windowClass = table.FindClass(lpszClass, hInstance);
  if (!windowClass) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Saved first, because clearing the structure wipes the caller's cbSize too.
  UINT size = lpwcx->cbSize;
  *lpwcx = WNDCLASSEXW{};
  lpwcx->cbSize = size;
  lpwcx->style = windowClass->style;
  lpwcx->lpfnWndProc = windowClass->proc;
  lpwcx->cbClsExtra = windowClass->classExtra;
  lpwcx->cbWndExtra = windowClass->windowExtra;
  lpwcx->hInstance = windowClass->instance;
  lpwcx->hbrBackground = windowClass->background;
  // Hands back the caller's own pointer, so no pointer into the table's strings gets out of the
  // lock.
  lpwcx->lpszClassName = lpszClass;
  return TRUE;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return 0;
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const WString& name = window->windowClass->name;
  // One place is kept for the terminator: "Button" with nMaxCount 4 gives "But" and returns 3, and
  // with nMaxCount 1 gives an empty string and 0.
  int count = std::min<int>(static_cast<int>(name.size()), nMaxCount - 1);
  std::copy_n(name.data(), count, lpClassName);
  lpClassName[count] = 0;
  return count;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  auto& table = WindowTable::Get();
  // A unique_lock, since it has to be released before the creation messages go out.
  std::unique_lock lock(table.Lock());
  auto windowClass = table.FindClass(lpClassName, hInstance);
  if (!windowClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->windowClass = windowClass;
  window->style = dwStyle;
  window->exStyle = dwExStyle;
  window->instance = hInstance;
  window->proc = windowClass->proc;
  // Stays as it is when the window is subclassed later; DestroyWindow compares it with proc to
  // notice a subclass still in place.
  window->createdProc = windowClass->proc;
  window->text = lpWindowName ? WString(lpWindowName) : WString();
  window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
  // A default position becomes 0 and a default size 640 by 480, while a negative size counts as 0.
  // With X 10 and nWidth -5 the window runs from 10 to 10.
  int x = X == CW_USEDEFAULT ? 0 : X;
  int y = Y == CW_USEDEFAULT ? 0 : Y;
  int cx = nWidth == CW_USEDEFAULT ? 640 : std::max(nWidth, 0);
  int cy = nHeight == CW_USEDEFAULT ? 480 : std::max(nHeight, 0);
  window->rect = RECT{x, y, x + cx, y + cy};

  std::shared_ptr<Window> parent;
  if (hWndParent) {
    parent = FindWindowOrFail(hWndParent);
    // The window is not in the table yet, so returning here leaves nothing to undo.
    if (!parent) return nullptr;
  }
  if (dwStyle & WS_CHILD) {
    if (!parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    window->parent = hWndParent;
    // For a child window the hMenu argument carries the control id, which GetDlgItem later
    // searches for.
    window->id = reinterpret_cast<LONG_PTR>(hMenu);
  } else if (parent && hWndParent != table.Desktop()) {
    // The owner of a top-level window is always a top-level window.
    HWND owner = hWndParent;
    // Climbs while the candidate is itself a child. Given a button inside a dialog, the loop
    // passes the button and stops at the dialog, which becomes the owner.
    for (auto current = parent; current && (current->style & WS_CHILD) && current->parent;
         current = table.Find(current->parent))
      owner = current->parent;
    window->owner = owner;
  }
  HWND hwnd = table.Insert(window);
  // Added at the end of the list, so a new child lies below its older siblings.
  if (parent && (dwStyle & WS_CHILD)) parent->children.push_back(hwnd);
  // The window is already in the table, so its procedure can use the handle from the first message
  // on.
  lock.unlock();
  pal::detail::EnsureThreadQueue();

  // CREATESTRUCTW is filled by position, and its order puts cy before cx and y before x. The
  // procedure sees the resolved sizes, not CW_USEDEFAULT.
  CREATESTRUCTW create{lpParam,
                       hInstance,
                       hMenu,
                       hWndParent,
                       cy,
                       cx,
                       y,
                       x,
                       static_cast<LONG>(dwStyle),
                       lpWindowName,
                       lpClassName,
                       dwExStyle};
  // A zero answer refuses the window; for WM_CREATE below it is -1 that does so.
  if (!Deliver(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    DestroyWindow(hwnd);
    // Set after DestroyWindow, because the messages sent there may change the last error.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (Deliver(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // IsWindow is asked because the procedure may have destroyed its own window during WM_CREATE.
  if ((dwStyle & WS_CHILD) && !(dwExStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(hwnd))
    Deliver(hWndParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(hMenu))),
            reinterpret_cast<LPARAM>(hwnd));
  // Asked again, as the parent may have destroyed the child while handling the notification.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Owned windows go first, each whole; then WM_DESTROY reaches the window
// before its children and WM_NCDESTROY the children before the window.
BOOL DestroyWindow(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::unique_lock lock(table.Lock());
  // This pointer keeps the record readable below, even after the window has left the table.
  auto window = FindWindowOrFail(hWnd);
  if (!window) return FALSE;
  // The desktop cannot be destroyed, and any other window just by the thread that created it.
  if (hWnd == table.Desktop() || window->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A handler that destroys its own window again during the teardown gets TRUE here, and the outer
  // call finishes the work. Without the flag the two would recurse.
  if (window->destroying) return TRUE;
  window->destroying = true;
  // Copied under the lock, since each nested DestroyWindow changes the table.
  std::vector<HWND> owned = table.OwnedBy(hWnd);
  lock.unlock();
  for (HWND other : owned) DestroyWindow(other);

  lock.lock();
  std::vector<HWND> tree;
  // Collected after the owned windows have gone, because their procedures may have added or
  // removed children here.
  CollectTree(table, hWnd, tree);
  // Marks the whole tree before any WM_DESTROY, so a handler that destroys one of its children
  // does not start a second teardown of it.
  for (HWND hwnd : tree)
    if (auto member = table.Find(hwnd)) member->destroying = true;
  lock.unlock();

  if ((window->style & WS_CHILD) && !(window->exStyle & WS_EX_NOPARENTNOTIFY) && window->parent)
    Deliver(window->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(window->id)),
            reinterpret_cast<LPARAM>(hWnd));
  pal::detail::ForgetFocusIn(hWnd);
  // For the tree window, A, C, B, WM_DESTROY goes out in that order and the loop below sends
  // WM_NCDESTROY to B, C, A and then the window.
  for (HWND hwnd : tree) Deliver(hwnd, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    Deliver(*it, WM_NCDESTROY, 0, 0);
    // Comes after the last message, so a timer that the procedure set while handling WM_NCDESTROY
    // goes as well.
    pal::detail::KillWindowTimers(*it);
    lock.lock();
    // Looked up again, because the lock was released while the message ran.
    if (auto member = table.Find(*it)) {
      // Must come before the erase, while the class and id can still be read from the table's
      // record.
      if (member->proc != member->createdProc) NoteDestroyedSubclassed(*member);
      Unlink(table, *member);
      table.Erase(*it);
    }
    lock.unlock();
  }
  return TRUE;
}

// The answer holds for the moment of the call; once the lock is released another thread may
// destroy the window.
BOOL IsWindow(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  return table.Find(hWnd) ? TRUE : FALSE;
}

// A child gives its parent, any other window its owner. Null without an error is the normal answer
// for a top-level window that has no owner.
HWND GetParent(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return nullptr;
  if (window->style & WS_CHILD) return window->parent;
  return window->owner;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWndChild);
  if (!window) return nullptr;
  // A null new parent means the desktop.
  HWND newParent = hWndNewParent ? hWndNewParent : table.Desktop();
  auto parent = FindWindowOrFail(newParent);
  if (!parent) return nullptr;
  // Refuses a parent that is the window itself or lies below it. If C is a child of W, moving W
  // under C starts at C, climbs to W and fails. Without this the loops that climb the parents, as
  // in GetWindowRect, would not end.
  for (auto ancestor = parent; ancestor; ancestor = table.Find(ancestor->parent)) {
    if (ancestor->handle == hWndChild) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HWND previous = window->parent ? window->parent : table.Desktop();
  // Must run before window->parent is overwritten, since that field leads to the old parent's
  // list.
  Unlink(table, *window);
  // A top-level window is stored with a null parent and is not listed among the desktop's
  // children. The style bits stay as they were.
  if (newParent == table.Desktop()) {
    window->parent = nullptr;
  } else {
    window->parent = newParent;
    parent->children.push_back(hWndChild);
  }
  return previous;
}

HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hwnd);
  if (!window || hwnd == table.Desktop()) return nullptr;
  switch (gaFlags) {
    case GA_PARENT:
      // Unlike GetParent, this does not give the owner: a top-level window answers with the
      // desktop.
      return window->parent ? window->parent : table.Desktop();
    case GA_ROOT:
    case GA_ROOTOWNER: {
      auto current = window;
      while (current->parent) current = table.Find(current->parent);
      // From the root the climb goes on through the owners, and stops at one whose window no
      // longer exists.
      if (gaFlags == GA_ROOTOWNER)
        while (current->owner && table.Find(current->owner)) current = table.Find(current->owner);
      return current->handle;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return nullptr;
  // Owner and first child are answered before the sibling commands, as they need no parent. The
  // test for larger values then refuses whatever is not a sibling command.
  if (uCmd == GW_OWNER) return window->owner;
  if (uCmd == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
  if (uCmd > GW_CHILD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Siblings: only children of a parent keep an order here.
  auto parent = table.Find(window->parent);
  // A window without a parent counts as its own only sibling: it is both first and last, with
  // nothing next or previous.
  if (!parent) return uCmd == GW_HWNDFIRST || uCmd == GW_HWNDLAST ? hWnd : nullptr;
  const auto& list = parent->children;
  auto it = std::find(list.begin(), list.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    // With children A, B and C, next from B is C and previous is A; past either end the answer is
    // null.
    case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list.begin() || it == list.end()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (lpEnumFunc == nullptr) return FALSE;
  // Filled under the lock and walked without it, so the callback may create, move or destroy
  // windows freely.
  std::vector<HWND> order;
  {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    auto parent = table.Find(hWndParent);
    if (!parent) return FALSE;
    // Depth first with an explicit stack: a window tree nests as deep as its
    // program makes it.
    std::vector<HWND> stack(parent->children.rbegin(), parent->children.rend());
    while (!stack.empty()) {
      HWND current = stack.back();
      stack.pop_back();
      order.push_back(current);
      if (auto window = table.Find(current))
        stack.insert(stack.end(), window->children.rbegin(), window->children.rend());
    }
  }
  for (HWND child : order) {
    // An earlier callback may have destroyed this window.
    if (!IsWindow(child)) continue;
    // A zero answer stops the walk, yet the function still returns TRUE.
    if (!lpEnumFunc(child, lParam)) break;
  }
  return TRUE;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = table.Find(hWnd);
  // Starts at the window's parent, so a window is not its own child. The climb ends at the first
  // window without WS_CHILD, so an owned popup is not a child of its owner.
  while (window && (window->style & WS_CHILD) && window->parent) {
    if (window->parent == hWndParent) return TRUE;
    window = table.Find(window->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() { return WindowTable::Get().Desktop(); }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return 0;
  // The table belongs to one process, so the current process id fits every window in it.
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return window->threadId;
}

// On the window's own thread the text goes through WM_GETTEXT/WM_SETTEXT, so
// a control may keep or change it; from another thread it is read and
// written directly, as waiting for a thread that may not pump could hang.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  auto& table = WindowTable::Get();
  std::unique_lock lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) {
    // Leaves a valid empty string for callers that ignore the result.
    if (lpString && nMaxCount > 0) lpString[0] = 0;
    return 0;
  }
  if (!lpString || nMaxCount <= 0) return 0;
  if (window->threadId == GetCurrentThreadId()) {
    lock.unlock();
    // The buffer is a valid string even if the procedure ignores WM_GETTEXT.
    lpString[0] = 0;
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
  }
  // Ten characters with nMaxCount 5 give four and the terminator, and the result is 4.
  int count = std::min<int>(static_cast<int>(window->text.size()), nMaxCount - 1);
  std::copy_n(window->text.data(), count, lpString);
  lpString[count] = 0;
  return count;
}

// Splits by thread like GetWindowTextW, so both see the same source of text. The terminator is not
// counted on the direct path.
int GetWindowTextLengthW(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::unique_lock lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return 0;
  if (window->threadId == GetCurrentThreadId()) {
    lock.unlock();
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
  }
  return static_cast<int>(window->text.size());
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  auto& table = WindowTable::Get();
  std::unique_lock lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return FALSE;
  if (window->threadId == GetCurrentThreadId()) {
    lock.unlock();
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
  }
  // A null string is stored as empty text.
  window->text = lpString ? WString(lpString) : WString();
  return TRUE;
}

namespace {

// The field of one window long, or null (with the last error set).
LONG_PTR* WindowField(Window& window, int index) {
  // Null just means that the index names no field here; callers then try the extra bytes and set
  // ERROR_INVALID_INDEX themselves. The result points into the record, so use it under the table's
  // lock.
  switch (index) {
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR*>(&window.instance);
    case GWLP_ID: return &window.id;
    case GWLP_USERDATA: return &window.userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR*>(&window.proc);
    default: return nullptr;
  }
}

bool ExtraIndexValid(const Window& window, int index, size_t size) {
  // The sign is tested first: cast to size_t, an index of -8 plus a size of 8 would wrap to 0 and
  // pass. With 24 extra bytes and a size of 8, index 16 fits exactly and 17 does not.
  return index >= 0 && static_cast<size_t>(index) + size <= window.extra.size();
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return 0;
  switch (nIndex) {
    // The cast through LONG extends the sign, so on a 64-bit build a style with WS_POPUP, the top
    // bit, comes back negative.
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((window->style & WS_CHILD) ? window->parent : window->owner);
    default: break;
  }
  if (LONG_PTR* field = WindowField(*window, nIndex)) return *field;
  if (!ExtraIndexValid(*window, nIndex, sizeof(LONG_PTR))) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR value = 0;
  // Copied bytewise, because the index may be any offset and need not be aligned.
  std::memcpy(&value, window->extra.data() + nIndex, sizeof(value));
  return value;
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window) return 0;
  // Another thread may change the other values, but the procedure just from the window's own
  // thread.
  if (window->threadId != GetCurrentThreadId() && nIndex == GWLP_WNDPROC) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Zero can be a real previous value as well as a failure. Success does not touch the last error,
  // so a caller who must know clears it beforehand.
  LONG_PTR previous = 0;
  switch (nIndex) {
    case GWL_STYLE:
      previous = static_cast<LONG>(window->style);
      window->style = static_cast<DWORD>(dwNewLong);
      return previous;
    case GWL_EXSTYLE:
      previous = static_cast<LONG>(window->exStyle);
      window->exStyle = static_cast<DWORD>(dwNewLong);
      return previous;
    case GWLP_HWNDPARENT:
      // Changes the owner of a top-level window.
      if (window->style & WS_CHILD) return reinterpret_cast<LONG_PTR>(window->parent);
      previous = reinterpret_cast<LONG_PTR>(window->owner);
      window->owner = reinterpret_cast<HWND>(dwNewLong);
      return previous;
    default:
      break;
  }
  if (LONG_PTR* field = WindowField(*window, nIndex)) {
    // For GWLP_WNDPROC this subclasses the window: the caller keeps the returned procedure to
    // chain to and to put back, while createdProc does not change.
    previous = *field;
    *field = dwNewLong;
    return previous;
  }
  if (!ExtraIndexValid(*window, nIndex, sizeof(LONG_PTR))) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  std::memcpy(&previous, window->extra.data() + nIndex, sizeof(previous));
  std::memcpy(window->extra.data() + nIndex, &dwNewLong, sizeof(dwNewLong));
  return previous;
}

LONG GetWindowLongW(HWND hWnd, int nIndex) {
  // Extra bytes are handled here because the width differs: with 24 of them, index 20 holds a LONG
  // but is refused by GetWindowLongPtrW. Negative indexes go there and the value is cut to a LONG.
  if (nIndex >= 0) {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    auto window = FindWindowOrFail(hWnd);
    if (!window) return 0;
    if (!ExtraIndexValid(*window, nIndex, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG value = 0;
    std::memcpy(&value, window->extra.data() + nIndex, sizeof(value));
    return value;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    auto window = FindWindowOrFail(hWnd);
    if (!window) return 0;
    if (!ExtraIndexValid(*window, nIndex, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG previous = 0;
    // The old value has to be read before the next line overwrites it.
    std::memcpy(&previous, window->extra.data() + nIndex, sizeof(previous));
    std::memcpy(window->extra.data() + nIndex, &dwNewLong, sizeof(dwNewLong));
    return previous;
  }
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

int GetDlgCtrlID(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  // For a window without WS_CHILD the answer is 0, with no error set.
  if (!window || !(window->style & WS_CHILD)) return 0;
  return static_cast<int>(window->id);
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hDlg);
  if (!window) return nullptr;
  // Looks at direct children, not deeper ones, and the first match wins if ids repeat. Both sides
  // are compared as int, so an id stored as 0xFFFFFFFF matches -1.
  for (HWND child : window->children) {
    auto item = table.Find(child);
    if (item && static_cast<int>(item->id) == nIDDlgItem) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window || !lpRect) return FALSE;
  // A copy, so that the sums below do not move the window itself.
  RECT rect = window->rect;
  // Child rectangles are kept relative to their parent's client area.
  for (auto parent = table.Find(window->parent); parent; parent = table.Find(parent->parent)) {
    // Both edges shift by the parent's left, which keeps the width. A child at 10, 20 in a dialog
    // at 100, 200 ends up at 110, 220.
    rect.left += parent->rect.left;
    rect.right += parent->rect.left;
    rect.top += parent->rect.top;
    rect.bottom += parent->rect.top;
  }
  *lpRect = rect;
  return TRUE;
}

// The client area is the whole window rectangle moved to 0, 0, with no border taken off, which is
// why GetWindowRect can add the parents' corners directly.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = FindWindowOrFail(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
  return TRUE;
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto parent = FindWindowOrFail(hwnd);
  if (!parent) return nullptr;
  const LONG width = parent->rect.right - parent->rect.left;
  const LONG height = parent->rect.bottom - parent->rect.top;
  // The point is relative to hwnd, and the right and bottom edges lie outside: a width of 100
  // covers 0 to 99.
  if (pt.x < 0 || pt.y < 0 || pt.x >= width || pt.y >= height) return nullptr;
  // Children are kept top first, so the first one that holds the point is
  // the one the user sees there.
  for (HWND child : parent->children) {
    auto window = table.Find(child);
    if (!window) continue;
    // A skipped child does not hide what lies under it; the search goes on to the next one.
    if ((flags & CWP_SKIPINVISIBLE) && !(window->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (window->style & WS_DISABLED)) continue;
    const RECT& r = window->rect;
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return child;
  }
  // Inside the window but on no child that counts, so the window itself is the answer.
  return hwnd;
}

BOOL IsWindowVisible(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  // Each window up to the first one without WS_CHILD must have WS_VISIBLE, so a visible button in
  // a hidden dialog is not visible. An unknown handle gives FALSE.
  for (auto window = table.Find(hWnd); window; window = table.Find(window->parent)) {
    if (!(window->style & WS_VISIBLE)) return FALSE;
    if (!(window->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = table.Find(hWnd);
  // Just the window's own style counts; a disabled parent does not change the answer.
  return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace pal {

// Returns a copy, so the caller can read it while other windows are still being destroyed.
std::vector<SubclassedWindowRecord> WindowsDestroyedWhileSubclassed() {
  auto& log = SubclassedAtDestroy();
  std::lock_guard guard(log.lock);
  return log.records;
}

// The log grows until this is called, so a test that wants its own records clears it first.
void ClearWindowsDestroyedWhileSubclassed() {
  auto& log = SubclassedAtDestroy();
  std::lock_guard guard(log.lock);
  log.records.clear();
}

}  // namespace pal
