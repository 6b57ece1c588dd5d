// Process and thread identity. The ids are the host's: a thread id is the
// kernel's (gettid), asked once per thread and kept, since every critical
// section asks for it; a forked child forgets the kept id and asks again.

#include <pthread.h>
#include <unistd.h>

#include <mutex>

#include <winbase.h>

namespace {

// Windows' pseudo handles: they always name the caller's process or thread.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

namespace {

// The library is loaded with the program, never later: its own static TLS
// block spares every lookup a call into the dynamic linker.
__attribute__((tls_model("initial-exec"))) thread_local DWORD t_threadId = 0;

void ForgetThreadId() { t_threadId = 0; }

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) {
    static std::once_flag atFork;
    std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, ForgetThreadId); });
    t_threadId = static_cast<DWORD>(::gettid());
  }
  return t_threadId;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

HANDLE GetCurrentThread() { return kCurrentThread; }
