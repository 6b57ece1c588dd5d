#pragma once
// The calling thread's id as the stand-in's own code asks it: a read of the
// thread's slot, without a call into the library, once GetCurrentThreadId has
// filled it. Critical sections ask it on every entry and leave.

#include <winbase.h>

namespace pal::detail {

// The id GetCurrentThreadId gave this thread; 0 before its first call (and
// again in a forked child).
extern __thread DWORD t_threadId __attribute__((tls_model("initial-exec"), visibility("hidden")));

inline DWORD CurrentThreadId() {
  const DWORD id = t_threadId;
  return id != 0 ? id : GetCurrentThreadId();
}

}  // namespace pal::detail
