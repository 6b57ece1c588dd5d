#pragma once
// Thread-local storage slots: TlsAlloc hands out an index whose value is
// null in every thread until that thread sets it.

#include <wintypes.h>

constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
constexpr DWORD TLS_MINIMUM_AVAILABLE = 64;

// Fails with TLS_OUT_OF_INDEXES and ERROR_NO_MORE_ITEMS when every slot is taken.
DWORD TlsAlloc();
// An index that is not allocated fails with ERROR_INVALID_PARAMETER; a
// successful TlsGetValue clears the last error, so that a null value can be
// told from a failure.
LPVOID TlsGetValue(DWORD dwTlsIndex);
BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
// Frees the index; what the threads stored there is not freed.
BOOL TlsFree(DWORD dwTlsIndex);
