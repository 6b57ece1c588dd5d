// Per-thread message queues, sent and posted messages, window procedures,
// properties, focus, enabling, showing and placing windows.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "pal/base/immortal.h"
#include "pal/base/path.h"
#include <winbase.h>
#include "pal/user32/window_internal.h"

namespace pal::detail {
namespace {

// Gives each thread that uses messages a queue and builds the window calls on top of it. A send
// within the window's own thread calls its procedure directly; a send to another thread is queued
// there, and the sender waits on its own queue until the answer arrives. Posted messages stay
// queued until PeekMessageW or GetMessageW takes them, and both deliver waiting sent messages
// first. Window data lives in a shared window table, and the calls that change style or position
// release its lock before they send messages, as a procedure may call back into this code or wait
// for another thread.
struct ThreadQueue;

// A message sent from another thread, answered by the window's thread.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  // The result and the done flag are guarded by the lock of the sender's queue, not by that of the
  // receiver, because the sender waits there.
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

// The lock guards the lists and flags below. Shared pointers keep a queue alive for threads that
// found it just before its own thread ended.
struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  // WM_QUIT is kept as a flag and not as a queued message, so it can be held back until the posted
  // messages are taken.
  bool quit = false;
  int quitCode = 0;
  bool gone = false;  // the thread has ended
};

class QueueTable {
 public:
  static QueueTable& Get() {
    static Immortal<QueueTable> table;
    return table.Get();
  }
  // Answers null for a thread that has no queue yet, so other threads can neither post nor send to
  // it until it has made one.
  std::shared_ptr<ThreadQueue> Find(DWORD threadId) {
    std::lock_guard guard(m_lock);
    auto it = m_queues.find(threadId);
    return it == m_queues.end() ? nullptr : it->second;
  }
  std::shared_ptr<ThreadQueue> Make(DWORD threadId) {
    std::lock_guard guard(m_lock);
    auto& queue = m_queues[threadId];
    if (!queue) {
      queue = std::make_shared<ThreadQueue>();
      queue->threadId = threadId;
    }
    return queue;
  }
  void Drop(DWORD threadId) {
    std::lock_guard guard(m_lock);
    m_queues.erase(threadId);
  }

 private:
  friend class Immortal<QueueTable>;
  QueueTable() = default;
  std::mutex m_lock;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> m_queues;
};

// Setting the flag and waking under the sender's lock leaves no gap in which the sender could test
// the flag and then miss the wake.
void Reply(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  std::lock_guard guard(sent->sender->lock);
  sent->result = result;
  sent->done = true;
  sent->sender->wake.notify_all();
}

// The calling thread's queue: made on first use, and when the thread ends,
// messages still sent to it are answered 0 so that no sender waits forever.
class QueueHolder {
 public:
  ~QueueHolder() {
    if (!m_queue) return;
    // Out of the table first, so new lookups fail. A thread that already holds the queue sees the
    // gone flag under the lock, so nothing can be added after the swap.
    QueueTable::Get().Drop(m_queue->threadId);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard guard(m_queue->lock);
      m_queue->gone = true;
      pending.swap(m_queue->sent);
    }
    // Answered after the queue's own lock is released, since Reply takes the sender's lock and two
    // threads ending together could otherwise block each other.
    for (auto& sent : pending) Reply(sent, 0);
  }
  const std::shared_ptr<ThreadQueue>& Queue() {
    if (!m_queue) m_queue = QueueTable::Get().Make(GetCurrentThreadId());
    return m_queue;
  }

 private:
  std::shared_ptr<ThreadQueue> m_queue;
};

thread_local QueueHolder t_queue;
thread_local HWND t_focus = nullptr;
// A depth and not a flag: a procedure handling a sent message may send one itself and receive
// another while it waits.
thread_local int t_inSend = 0;

std::shared_ptr<ThreadQueue> CurrentQueue() { return t_queue.Queue(); }

// Delivers every message sent to this thread by others.
void ProcessSentMessages(ThreadQueue& queue) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      // The lock covers only the removal. The procedure runs without it, so it may post to this
      // queue or send on without blocking itself.
      std::lock_guard guard(queue.lock);
      if (queue.sent.empty()) return;
      sent = queue.sent.front();
      queue.sent.pop_front();
    }
    ++t_inSend;
    LRESULT result = CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(sent->hwnd, GWLP_WNDPROC)),
                                     sent->hwnd, sent->msg, sent->wParam, sent->lParam);
    --t_inSend;
    Reply(sent, result);
  }
}

bool Matches(const MSG& msg, HWND filter, UINT low, UINT high) {
  // The filter value -1 asks for messages that belong to no window, such as those of
  // PostThreadMessageW.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (msg.hwnd) return false;
  } else if (filter && msg.hwnd != filter && !IsChild(filter, msg.hwnd)) {
    return false;
  }
  // Two zeros mean no range at all; otherwise both ends are included. With low and high both
  // 0x0113, only WM_TIMER passes.
  if (low == 0 && high == 0) return true;
  return msg.message >= low && msg.message <= high;
}

// Finds the next message in a fixed order: posted ones from oldest to newest, then quit, then
// timers. Without remove the message is only copied out and will be found again.
bool TakePosted(ThreadQueue& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove) {
  std::lock_guard guard(queue.lock);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Matches(*it, filter, low, high)) continue;
    if (out) *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // WM_QUIT comes once the queue holds nothing else, whatever the filter window.
  if (queue.quit && (low == 0 && high == 0 ? true : WM_QUIT >= low && WM_QUIT <= high)) {
    if (out) *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {}, 0};
    if (remove) queue.quit = false;
    return true;
  }
  // Timers last: their messages wait until nothing else does.
  return TakeDueTimer([&](const MSG& msg) { return Matches(msg, filter, low, high); }, out, remove);
}

bool PostTo(ThreadQueue& queue, const MSG& msg) {
  std::lock_guard guard(queue.lock);
  // Tested under the same lock that the ending thread takes to set it, so a message is either
  // queued before the end or refused.
  if (queue.gone) return false;
  queue.posted.push_back(msg);
  queue.wake.notify_all();
  return true;
}

// Window rectangles are relative to the parent, so the corners of all ancestors are added. A child
// at (5, 6) in a parent at (100, 50) lands at (105, 56).
RECT ScreenRect(WindowTable& table, const Window& window) {
  RECT rect = window.rect;
  for (auto parent = table.Find(window.parent); parent; parent = table.Find(parent->parent)) {
    OffsetRect(&rect, parent->rect.left, parent->rect.top);
  }
  return rect;
}

// The name a property is kept under, read in place: the string itself, or
// for an atom "#" and the atom's number, written into the caller's two
// characters. Only a property newly set keeps a copy.
WStringView PropKey(LPCWSTR name, WCHAR (&atom)[2]) {
  if (IS_INTRESOURCE(name)) {
    atom[0] = u'#';
    atom[1] = static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(name) & 0xFFFF);
    return WStringView(atom, 2);
  }
  return WStringView(name);
}

}  // namespace

// The lock covers only the lookup. The shared pointer keeps the record alive afterwards, even if
// the window is destroyed meanwhile.
std::shared_ptr<Window> LockedFind(HWND hwnd) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  return table.Find(hwnd);
}

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // The control's id goes into the low word and the code into the high word: id 5 with code 1
  // gives 0x00010005.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

// Makes the calling thread's queue now, so that other threads can find it before this one first
// asks for a message.
void EnsureThreadQueue() { CurrentQueue(); }

// Drops the focus without sending WM_KILLFOCUS. It acts on the calling thread's focus only, as the
// variable is per thread.
void ForgetFocusIn(HWND hwnd) {
  if (t_focus && (t_focus == hwnd || IsChild(hwnd, t_focus))) t_focus = nullptr;
}

}  // namespace pal::detail

using pal::detail::CurrentQueue;
using pal::detail::LockedFind;
using pal::detail::SentMessage;
using pal::detail::ThreadQueue;
using pal::detail::Window;
using pal::detail::WindowTable;

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure falls back to the default one, which answers 0 when the window is not found.
  if (!lpPrevWndFunc) return DefWindowProcW(hWnd, Msg, wParam, lParam);
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto window = LockedFind(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const DWORD self = GetCurrentThreadId();
  // Within one thread the call is direct and passes by the queue, so messages posted earlier are
  // still waiting when it returns.
  if (window->threadId == self) {
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    return CallWindowProcW(proc, hWnd, Msg, wParam, lParam);
  }
  auto target = pal::detail::QueueTable::Get().Find(window->threadId);
  if (!target) return 0;
  auto own = CurrentQueue();
  auto sent = std::make_shared<SentMessage>(SentMessage{hWnd, Msg, wParam, lParam, 0, false, own});
  {
    std::lock_guard guard(target->lock);
    // An ending thread answers only what is already in its list, so a message added after this
    // flag is set would never be answered.
    if (target->gone) return 0;
    target->sent.push_back(sent);
    target->wake.notify_all();
  }
  // While waiting, messages sent to this thread are delivered, so two
  // threads sending to each other do not wait for ever.
  for (;;) {
    pal::detail::ProcessSentMessages(*own);
    std::unique_lock guard(own->lock);
    if (sent->done) return sent->result;
    // Woken by the answer or by a message sent to this thread. The condition is tested under the
    // lock that Reply takes, so an answer given just before the wait is seen.
    own->wake.wait(guard, [&] { return sent->done || !own->sent.empty(); });
    if (sent->done) return sent->result;
  }
}

// True only while a message from another thread is being handled; a send within the thread does
// not count.
BOOL InSendMessage() { return pal::detail::t_inSend > 0 ? TRUE : FALSE; }

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
  auto window = LockedFind(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The own queue is made if it is missing, but that of another thread must already exist, or the
  // post fails.
  auto queue = window->threadId == GetCurrentThreadId() ? CurrentQueue()
                                                         : pal::detail::QueueTable::Get().Find(window->threadId);
  if (!queue || !pal::detail::PostTo(*queue, MSG{hWnd, Msg, wParam, lParam, GetTickCount(), {}, 0})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto queue = idThread == GetCurrentThreadId() ? CurrentQueue() : pal::detail::QueueTable::Get().Find(idThread);
  if (!queue || !pal::detail::PostTo(*queue, MSG{nullptr, Msg, wParam, lParam, GetTickCount(), {}, 0})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  auto queue = CurrentQueue();
  std::lock_guard guard(queue->lock);
  // A repeated call before WM_QUIT is taken leaves one quit with the latest exit code.
  queue->quit = true;
  queue->quitCode = nExitCode;
  queue->wake.notify_all();
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  auto queue = CurrentQueue();
  // Sent messages are delivered even if no posted one is found, so a thread that only peeks still
  // answers its senders.
  pal::detail::ProcessSentMessages(*queue);
  return pal::detail::TakePosted(*queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

// Answers 0 for WM_QUIT, 1 for any other message and -1 for an error. As -1 is not zero either, a
// loop that tests only for nonzero goes on after an error.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  auto queue = CurrentQueue();
  for (;;) {
    pal::detail::ProcessSentMessages(*queue);
    if (pal::detail::TakePosted(*queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    std::unique_lock guard(queue->lock);
    if (!queue->sent.empty()) continue;
    // Wakes for anything new; the filter is checked again above.
    const size_t seen = queue->posted.size();
    queue->wake.wait(guard, [&] { return !queue->sent.empty() || queue->posted.size() != seen || queue->quit; });
  }
}

BOOL TranslateMessage(const MSG* lpMsg) {
  (void)lpMsg;
  return FALSE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  // A timer with a procedure calls it instead of a window procedure.
  if (lpMsg && lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
    // This comes before the test for a window, because a timer with a procedure may have none.
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
    return 0;
  }
  if (!lpMsg || !lpMsg->hwnd) return 0;
  auto window = LockedFind(lpMsg->hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window procedure runs only on the thread that owns its window, so a message for another
  // thread's window is refused.
  if (window->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  return CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(lpMsg->hwnd, GWLP_WNDPROC)), lpMsg->hwnd,
                         lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto window = LockedFind(hWnd);
  if (!window) return 0;
  switch (Msg) {
    case WM_NCCREATE:
      // Zero from WM_NCCREATE would tell the system to give up the window, so the default has to
      // be TRUE.
      return TRUE;
    case WM_SETTEXT: {
      auto& table = WindowTable::Get();
      std::lock_guard lock(table.Lock());
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      window->text = text ? WString(text) : WString();
      return TRUE;
    }
    case WM_GETTEXT: {
      auto& table = WindowTable::Get();
      std::lock_guard lock(table.Lock());
      auto buffer = reinterpret_cast<LPWSTR>(lParam);
      // A size of 0 must leave here, since wParam - 1 would wrap to a huge count below.
      if (!buffer || wParam == 0) return 0;
      // The size counts the terminator: the text "Cancel" with wParam 4 gives "Can" and a null,
      // and the answer is 3.
      size_t count = std::min(window->text.size(), static_cast<size_t>(wParam - 1));
      std::copy_n(window->text.data(), count, buffer);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
      auto& table = WindowTable::Get();
      std::lock_guard lock(table.Lock());
      return static_cast<LRESULT>(window->text.size());
    }
    case WM_SETFONT:
      window->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(window->font);
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_NOTIFYFORMAT:
      return lParam == 3 ? 2 : 0;  // NF_QUERY: NFR_UNICODE
    case WM_HELP:
    case WM_CONTEXTMENU:
      // A child passes these on to its parent.
      if ((window->style & WS_CHILD) && window->parent)
        return SendMessageW(window->parent, Msg, reinterpret_cast<WPARAM>(hWnd), lParam);
      return 0;
    default:
      return 0;
  }
}

// Properties ----------------------------------------------------------------------------

BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = pal::detail::FindWindowOrFail(hWnd);
  if (!window) return FALSE;
  if (!lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR atom[2];
  const WStringView key = pal::detail::PropKey(lpString, atom);
  // Names are compared without regard to case, and an existing property gets the new data, so a
  // name is held only once.
  for (auto& [name, data] : window->props) {
    if (pal::path::EqualNoCase(name, key)) {
      data = hData;
      return TRUE;
    }
  }
  window->props.emplace_back(WString(key), hData);
  return TRUE;
}

HANDLE GetPropW(HWND hWnd, LPCWSTR lpString) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = table.Find(hWnd);
  // Null is the answer for an unknown window, a missing property and a property whose data is
  // null; the last error is not set here.
  if (!window || !lpString) return nullptr;
  WCHAR atom[2];
  const WStringView key = pal::detail::PropKey(lpString, atom);
  for (const auto& [name, data] : window->props)
    if (pal::path::EqualNoCase(name, key)) return data;
  return nullptr;
}

HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto window = table.Find(hWnd);
  if (!window || !lpString) return nullptr;
  WCHAR atom[2];
  const WStringView key = pal::detail::PropKey(lpString, atom);
  auto& props = window->props;
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (pal::path::EqualNoCase(it->first, key)) {
      // The data goes back to the caller and is not freed, as the list only stores the handle.
      HANDLE data = it->second;
      props.erase(it);
      return data;
    }
  }
  return nullptr;
}

// Focus, enable, show ---------------------------------------------------------------------

HWND GetFocus() {
  // The focused window may have been destroyed since, so its handle is tested before it is given
  // out.
  if (pal::detail::t_focus && !IsWindow(pal::detail::t_focus)) pal::detail::t_focus = nullptr;
  return pal::detail::t_focus;
}

HWND SetFocus(HWND hWnd) {
  HWND previous = GetFocus();
  if (hWnd) {
    auto window = LockedFind(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (window->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  // Setting the focus where it already is sends no messages.
  if (previous == hWnd) return previous;
  if (previous) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // The window is tested again because the WM_KILLFOCUS handler may have destroyed it. Until this
  // line GetFocus still answers the old window.
  pal::detail::t_focus = hWnd && IsWindow(hWnd) ? hWnd : nullptr;
  if (pal::detail::t_focus) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

// The result tells whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled = false;
  {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    auto window = pal::detail::FindWindowOrFail(hWnd);
    if (!window) return FALSE;
    wasDisabled = (window->style & WS_DISABLED) != 0;
    if (bEnable)
      window->style &= ~WS_DISABLED;
    else
      window->style |= WS_DISABLED;
  }
  // Both sides are true when a disabled window is disabled again, and both false when an enabled
  // one is enabled again. Neither changes anything, so no message is sent.
  if (wasDisabled == !bEnable) return wasDisabled ? TRUE : FALSE;
  if (!bEnable) {
    HWND focus = GetFocus();
    // A disabled window must not keep the focus, nor may a child inside it, so the focus is given
    // up before WM_ENABLE goes out.
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
  }
  SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  bool wasVisible = false;
  // Every command but SW_HIDE only makes the window visible; minimizing and maximizing are not
  // told apart.
  const bool show = nCmdShow != SW_HIDE;
  {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    auto window = pal::detail::FindWindowOrFail(hWnd);
    if (!window) return FALSE;
    wasVisible = (window->style & WS_VISIBLE) != 0;
    if (show)
      window->style |= WS_VISIBLE;
    else
      window->style &= ~WS_VISIBLE;
  }
  if (wasVisible != show) {
    if (!show) {
      HWND focus = GetFocus();
      if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    }
    SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  }
  return wasVisible ? TRUE : FALSE;
}

// Works in two locked steps with WM_WINDOWPOSCHANGING between them, sent unlocked. Afterwards come
// the visibility change, WM_WINDOWPOSCHANGED, and WM_MOVE or WM_SIZE if the rectangle differs from
// the one at the start. The insert-after window is only passed on in the messages.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  RECT before{};
  {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    auto window = pal::detail::FindWindowOrFail(hWnd);
    if (!window) return FALSE;
    before = window->rect;
  }
  // The window may change the position it is given before it takes it.
  WINDOWPOS position{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  // Parts the caller does not want changed are filled in from the current rectangle, so the
  // window's handler sees real values and not unused arguments.
  if (uFlags & SWP_NOMOVE) {
    position.x = before.left;
    position.y = before.top;
  }
  if (uFlags & SWP_NOSIZE) {
    position.cx = before.right - before.left;
    position.cy = before.bottom - before.top;
  }
  SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
  // The handler may also have changed the flags, for instance to forbid the move, so its version
  // counts from here on.
  uFlags = position.flags;
  RECT after{};
  {
    auto& table = WindowTable::Get();
    std::lock_guard lock(table.Lock());
    // Looked up and read again, because the handler may have destroyed or moved the window.
    auto window = pal::detail::FindWindowOrFail(hWnd);
    if (!window) return FALSE;
    after = window->rect;
    // The move shifts all four edges, then the size is set from the new corner. From {10, 20, 110,
    // 70} with position (30, 25) and size 50 by 40, the shift gives {30, 25, 130, 75} and the size
    // {30, 25, 80, 65}.
    if (!(uFlags & SWP_NOMOVE)) OffsetRect(&after, position.x - after.left, position.y - after.top);
    if (!(uFlags & SWP_NOSIZE)) {
      // A negative size becomes 0, so right never falls left of left.
      after.right = after.left + std::max(position.cx, 0);
      after.bottom = after.top + std::max(position.cy, 0);
    }
    window->rect = after;
  }
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  position.x = after.left;
  position.y = after.top;
  position.cx = after.right - after.left;
  position.cy = after.bottom - after.top;
  SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  if (after.left != before.left || after.top != before.top)
    SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
  const int width = after.right - after.left;
  const int height = after.bottom - after.top;
  if (width != before.right - before.left || height != before.bottom - before.top)
    SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(width, height));
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  (void)bRepaint;
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  (void)lpRect;
  (void)bErase;
  // A null window stands for every window, as on Windows; none of them is
  // painted before UpdateWindow asks.
  if (!hWnd) return TRUE;
  auto window = pal::detail::LockedFind(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The whole window is marked, whatever rectangle was given.
  window->invalid = true;
  return TRUE;
}

// Coordinates ------------------------------------------------------------------------------

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  POINT from{0, 0};
  POINT to{0, 0};
  for (auto [hwnd, origin] : {std::pair{hWndFrom, &from}, std::pair{hWndTo, &to}}) {
    // Null and the desktop both stand for screen coordinates, with the origin at (0, 0).
    if (!hwnd || hwnd == table.Desktop()) continue;
    auto window = pal::detail::FindWindowOrFail(hwnd);
    // Leaves before any point is touched, so a failed call does not convert half the array.
    if (!window) return 0;
    RECT rect = pal::detail::ScreenRect(table, *window);
    *origin = POINT{rect.left, rect.top};
  }
  // With the source window at (100, 50) and the target at (30, 20), the shift is (70, 30), so the
  // point (5, 5) becomes (75, 35).
  const LONG dx = from.x - to.x;
  const LONG dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // Two windows with the same origin also give 0, so the last error is cleared to tell that result
  // from a failure.
  SetLastError(ERROR_SUCCESS);
  // The two shifts are packed as 16-bit halves, the horizontal one low; a shift of -70 appears
  // there as 0xFFBA.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (!IsWindow(hWnd) || !lpPoint) return FALSE;
  MapWindowPoints(nullptr, hWnd, lpPoint, 1);
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (!IsWindow(hWnd) || !lpPoint) return FALSE;
  MapWindowPoints(hWnd, nullptr, lpPoint, 1);
  return TRUE;
}

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
  // Left and top belong to the rectangle, right and bottom do not, so a point on an edge shared by
  // two neighbours lies in just one of them.
  return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom ? TRUE
                                                                                                      : FALSE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (!lprcDst || !lprcSrc1 || !lprcSrc2) return FALSE;
  // Computed in full before the target is written, so the target may be one of the sources. {0, 0,
  // 10, 10} and {5, 5, 20, 20} give {5, 5, 10, 10}.
  const RECT overlap{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                     std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  // Rectangles that only touch do not overlap: right edge 10 against left edge 10 gives a width of
  // 0, and the target becomes empty.
  if (overlap.left >= overlap.right || overlap.top >= overlap.bottom) {
    *lprcDst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *lprcDst = overlap;
  return TRUE;
}
