/*
 * Keeps the module's process-wide state behind small functions. The counters and flags are read
 * and written with interlocked calls and need no lock, while the DevMode fields sit together in
 * one process-wide object beside the recursive lock that guards them. AttachModule stores the
 * handle that ModuleHandle answers until DetachModule clears it.
 */
#include "ui/common/ModuleState.h"

#include "pf/common/ProcessEnvironment.h"
#include "pf/common/ProcessState.h"

namespace Otui {
namespace {

HMODULE g_module = nullptr;
LONG volatile g_objects = 0;
LONG volatile g_serverLocks = 0;
LONG volatile g_selfUnloadPending = 0;
// -1 until asked; a race only asks twice.
LONG volatile g_windows7 = -1;
LONG volatile g_selfUnloadDelay = 2000;

struct DevModeState {
  std::recursive_mutex lock;
  bool traceSwitch = false;
  LONG handlers = 0;
};
Otpf::CProcessWide<DevModeState> g_devMode;

}  // namespace

void AttachModule(HMODULE module) {
  // The host's locale stays as the host set it: conversions go through the
  // stand-in's code pages, never the run-time library's.
  g_module = module;
}

void DetachModule() {
  // The framework's process-wide state is this module's: it goes with it.
  Otpf::ReleaseProcessState();
  g_module = nullptr;
}

HMODULE ModuleHandle() { return g_module; }

void ObjectCreated() { InterlockedIncrement(&g_objects); }
void ObjectDestroyed() { InterlockedDecrement(&g_objects); }

void ServerLock(bool lock) {
  if (lock)
    InterlockedIncrement(&g_serverLocks);
  else
    InterlockedDecrement(&g_serverLocks);
}

bool CanUnload() {
  // Exchanging 0 for 0 changes nothing, so the call serves as an atomic read.
  return InterlockedCompareExchange(&g_objects, 0, 0) == 0 && InterlockedCompareExchange(&g_serverLocks, 0, 0) == 0;
}

bool IsWindows7OrLater() {
  LONG answer = InterlockedCompareExchange(&g_windows7, -1, -1);
  if (answer < 0) {
    answer = Otpf::IsWindowsVersionOrGreater(6, 1) ? 1 : 0;
    InterlockedExchange(&g_windows7, answer);
  }
  return answer == 1;
}

void ResetVersionAnswer() { InterlockedExchange(&g_windows7, -1); }

// The exchange returns the earlier value: the first caller gets 0 and so true, the next gets 1 and
// so false, until EndSelfUnload puts 0 back.
bool BeginSelfUnload() { return InterlockedExchange(&g_selfUnloadPending, 1) == 0; }
void EndSelfUnload() { InterlockedExchange(&g_selfUnloadPending, 0); }
bool IsSelfUnloadPending() { return InterlockedCompareExchange(&g_selfUnloadPending, 0, 0) != 0; }

DWORD SelfUnloadDelay() { return static_cast<DWORD>(InterlockedCompareExchange(&g_selfUnloadDelay, 0, 0)); }
void SetSelfUnloadDelay(DWORD milliseconds) { InterlockedExchange(&g_selfUnloadDelay, static_cast<LONG>(milliseconds)); }

std::recursive_mutex& DevModeLock() { return g_devMode.Get().lock; }
// The reference outlives this call and no lock is taken here, so the caller holds DevModeLock for
// as long as it uses it.
bool& DevModeTraceSwitch() { return g_devMode.Get().traceSwitch; }
LONG& DevModeHandlerCount() { return g_devMode.Get().handlers; }

void ResetDevModeTrace() {
  std::lock_guard lock(DevModeLock());
  DevModeTraceSwitch() = false;
  DevModeHandlerCount() = 0;
}

}  // namespace Otui
