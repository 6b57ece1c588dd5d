// Threads made for product code. A thread that ends by
// FreeLibraryAndExitThread must not return through the frames of the
// module it frees: it leaves by pthread_exit, and the module is freed only
// once the exit has unwound those frames (their unwind tables are in the
// module), when the thread's own state is destroyed.

#include <processthreadsapi.h>

#include <pthread.h>

#include <cstdint>
#include <future>
#include <memory>
#include <new>

#include <libloaderapi.h>
#include "pal/base/handle.h"
#include <winbase.h>

namespace {

class ThreadObject final : public pal::detail::KernelObject {
 public:
  ThreadObject() : KernelObject(Type::Other) {}
};

// The load that FreeLibraryAndExitThread gives up, freed at the thread's end.
struct ModuleFreedAtExit {
  HMODULE module = nullptr;
  ~ModuleFreedAtExit() {
    if (module != nullptr) FreeLibrary(module);
  }
};
thread_local ModuleFreedAtExit t_freedAtExit;

struct ThreadStart {
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
  std::promise<DWORD> id;
};

void* RunThread(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  start->id.set_value(GetCurrentThreadId());
  const LPTHREAD_START_ROUTINE routine = start->routine;
  const LPVOID parameter = start->parameter;
  start.reset();
  return reinterpret_cast<void*>(static_cast<uintptr_t>(routine(parameter)));
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (lpStartAddress == nullptr || (dwCreationFlags & CREATE_SUSPENDED) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* start = new (std::nothrow) ThreadStart{lpStartAddress, lpParameter, {}};
  if (start == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::future<DWORD> id = start->id.get_future();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (dwStackSize != 0) pthread_attr_setstacksize(&attributes, dwStackSize < 65536 ? 65536 : dwStackSize);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, &RunThread, start);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    delete start;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const DWORD threadId = id.get();
  if (lpThreadId != nullptr) *lpThreadId = threadId;
  return pal::detail::InsertHandle(std::make_shared<ThreadObject>());
}

void FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode) {
  t_freedAtExit.module = hLibModule;
  pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(dwExitCode)));
}
