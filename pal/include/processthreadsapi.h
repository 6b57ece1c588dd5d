#pragma once
// Threads: CreateThread and FreeLibraryAndExitThread. A thread runs
// detached; its handle names it for CloseHandle only (waits take mutexes).

#include <wintypes.h>

using PTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);
using LPTHREAD_START_ROUTINE = PTHREAD_START_ROUTINE;

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Starts `lpStartAddress(lpParameter)` on a new thread; the stack size is
// the host's default when 0. CREATE_SUSPENDED is refused
// (ERROR_INVALID_PARAMETER): nothing resumes a thread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);

// Frees one load of the module and ends the calling thread with the code,
// without returning into the module. Only for threads made by CreateThread.
[[noreturn]] void FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode);
