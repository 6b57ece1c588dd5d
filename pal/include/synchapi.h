#pragma once
// Mutexes: CreateMutexW/A, OpenMutexW/A, WaitForSingleObject, ReleaseMutex. A
// named mutex is one object for every process of the machine root; a thread
// that owns it may wait on it again (counted). Waits take mutex handles and
// change notification handles (see fileapi.h) only; a mutex whose owner died
// is handed on as WAIT_OBJECT_0. A name exists while
// any handle of it is open: a create of an existing name opens it
// (ERROR_ALREADY_EXISTS, the initial-owner request ignored); an open of a
// name without handles fails with ERROR_FILE_NOT_FOUND.

#include <wintypes.h>

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// ReleaseMutex by a thread that does not own the mutex (winerror.h's value).
constexpr DWORD ERROR_NOT_OWNER = 288;

constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// The name in the machine's ANSI code page.
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
