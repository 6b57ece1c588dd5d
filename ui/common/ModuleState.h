#pragma once
// What the module keeps for the process from attach to detach: its handle,
// the counts that decide DllCanUnloadNow, the self-unload thread's pending
// flag, the version answer, and the DevMode lock with its trace switch.
// Process-wide by nature: the module is loaded once per process, whatever
// printers and cores it serves. The core kind is not here: each plug-in
// object keeps the kind of the core that published to it, as one process
// may serve printers of both cores.

#include <mutex>

#include <windows.h>

namespace Otui {

// Attach and detach of the module: its handle and the framework's state.
// DllMain adds the print-time services, which live above this stage.
void AttachModule(HMODULE module);
void DetachModule();
HMODULE ModuleHandle();

// Live factories, plug-in objects and server locks: the module may unload
// only when all are 0.
void ObjectCreated();
void ObjectDestroyed();
void ServerLock(bool lock);
bool CanUnload();

// Whether the running Windows is at least 6.1, asked once per load.
bool IsWindows7OrLater();
// Forgets the version answer (a test that changes the reported version).
void ResetVersionAnswer();

// The self-unload thread's flag: set by the one that starts a thread, so
// that only one is pending at a time; false when one already was.
bool BeginSelfUnload();
void EndSelfUnload();
bool IsSelfUnloadPending();
// How long the self-unload thread keeps the module (2000 ms; a test shortens it).
DWORD SelfUnloadDelay();
void SetSelfUnloadDelay(DWORD milliseconds);

// The lock around every DevMode of the process. Recursive: building a
// default makes a core helper, and the core asks DevMode for the helper's
// own devmode on the same thread.
std::recursive_mutex& DevModeLock();
// The trace switch and the count of devmode handlers made; changed under
// the DevMode lock only.
bool& DevModeTraceSwitch();
LONG& DevModeHandlerCount();
// Forgets the switch and the count, as a new process has them (a test that
// switches the trace on).
void ResetDevModeTrace();

}  // namespace Otui
