#pragma once
// Mutexes: CreateMutexW, WaitForSingleObject, ReleaseMutex. A named mutex is
// one object for every process of the machine root; a thread that owns it
// may wait on it again (counted). Waits take mutex handles only; a mutex
// whose owner died is handed on as WAIT_OBJECT_0.

#include <wintypes.h>

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// ReleaseMutex by a thread that does not own the mutex (winerror.h's value).
constexpr DWORD ERROR_NOT_OWNER = 288;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
