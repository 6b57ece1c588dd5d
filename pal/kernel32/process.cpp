// Process and thread identity. The ids are the host's: a thread id is the
// kernel's (gettid), asked once per thread and kept, since every critical
// section asks for it; a forked child forgets the kept id and asks again.

#include <pthread.h>
#include <unistd.h>

#include <mutex>

#include <winbase.h>
#include "pal/kernel32/threadid.h"

namespace {

// Windows' pseudo handles: they always name the caller's process or thread.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

namespace {

void ForgetThreadId() { pal::detail::t_threadId = 0; }

}  // namespace

// The library is loaded with the program, never later: its own static TLS
// block spares every lookup a call into the dynamic linker.
__thread DWORD pal::detail::t_threadId = 0;

DWORD GetCurrentThreadId() {
  DWORD& id = pal::detail::t_threadId;
  if (id == 0) {
    static std::once_flag atFork;
    std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, ForgetThreadId); });
    id = static_cast<DWORD>(::gettid());
  }
  return id;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

HANDLE GetCurrentThread() { return kCurrentThread; }
