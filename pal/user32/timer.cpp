// Window and thread timers on the thread's timer clock.

#include <algorithm>
#include <vector>

#include <winbase.h>
#include "pal/user32/scripteduser.h"
#include "pal/user32/window_internal.h"

namespace pal::detail {
namespace {

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT period;
  ULONGLONG due;
  TIMERPROC proc;
};

// A timer serves the thread that set it, as its WM_TIMER comes from that
// thread's queue: the table and the clock are the thread's.
thread_local std::vector<Timer> t_timers;
thread_local ULONGLONG t_clock = 0;
// Ids of timers without a window, away from the small ids windows use.
thread_local UINT_PTR t_nextThreadTimerId = 0x7FF0;

std::vector<Timer>::iterator FindTimer(HWND window, UINT_PTR id) {
  return std::find_if(t_timers.begin(), t_timers.end(),
                      [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

}  // namespace

bool TakeDueTimer(const std::function<bool(const MSG&)>& matches, MSG* out, bool remove) {
  // The one due first goes first; equal times in the order they were set.
  auto chosen = t_timers.end();
  for (auto it = t_timers.begin(); it != t_timers.end(); ++it) {
    if (it->due > t_clock) continue;
    const MSG msg{it->window, WM_TIMER, it->id, reinterpret_cast<LPARAM>(it->proc), static_cast<DWORD>(t_clock), {}, 0};
    if (!matches(msg)) continue;
    if (chosen == t_timers.end() || it->due < chosen->due) chosen = it;
  }
  if (chosen == t_timers.end()) return false;
  if (out)
    *out = MSG{chosen->window, WM_TIMER, chosen->id, reinterpret_cast<LPARAM>(chosen->proc),
               static_cast<DWORD>(t_clock), {}, 0};
  // However many periods passed, one message; the next period starts now.
  if (remove) chosen->due = t_clock + chosen->period;
  return true;
}

void KillWindowTimers(HWND window) {
  std::erase_if(t_timers, [&](const Timer& timer) { return timer.window == window; });
}

}  // namespace pal::detail

namespace pal {

ULONGLONG TimerClock() { return detail::t_clock; }

size_t LiveTimerCount() { return detail::t_timers.size(); }

bool NextTimerDue(ULONGLONG& due) {
  if (detail::t_timers.empty()) return false;
  due = std::min_element(detail::t_timers.begin(), detail::t_timers.end(),
                         [](const auto& a, const auto& b) { return a.due < b.due; })
            ->due;
  return true;
}

void AdvanceTimerClock(ULONGLONG milliseconds) { detail::t_clock += milliseconds; }

}  // namespace pal

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  using pal::detail::t_timers;
  if (hWnd) {
    auto window = pal::detail::LockedFind(hWnd);
    if (!window || window->destroying || window->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  } else if (pal::detail::FindTimer(nullptr, nIDEvent) == t_timers.end()) {
    // A thread timer gets an id of its own unless it names one of its own.
    nIDEvent = pal::detail::t_nextThreadTimerId++;
  }
  const UINT period = std::clamp(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  const ULONGLONG due = pal::detail::t_clock + period;
  if (auto it = pal::detail::FindTimer(hWnd, nIDEvent); it != t_timers.end()) {
    *it = pal::detail::Timer{hWnd, nIDEvent, period, due, lpTimerFunc};
  } else {
    t_timers.push_back({hWnd, nIDEvent, period, due, lpTimerFunc});
  }
  return hWnd ? (nIDEvent != 0 ? nIDEvent : 1) : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  auto it = pal::detail::FindTimer(hWnd, uIDEvent);
  if (it == pal::detail::t_timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pal::detail::t_timers.erase(it);
  return TRUE;
}
