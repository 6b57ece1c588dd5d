#pragma once
// The UUID functions of the RPC run-time library.

#include <winerror.h>
#include <wintypes.h>

using RPC_STATUS = LONG;
// As Windows declares them: RPC strings are unsigned char / unsigned short
// based, so callers cast them to their text types.
using RPC_CSTR = unsigned char*;
using RPC_WSTR = unsigned short*;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;      // ERROR_INVALID_PARAMETER
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;    // ERROR_OUTOFMEMORY
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;

// A random (version 4) UUID.
RPC_STATUS UuidCreate(UUID* Uuid);
RPC_STATUS UuidCreateNil(UUID* NilUuid);
int UuidIsNil(UUID* Uuid, RPC_STATUS* Status);

// The 36-character form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case,
// without braces, in a string that RpcStringFree releases.
RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid);
RPC_STATUS UuidToStringA(const UUID* Uuid, RPC_CSTR* StringUuid);
RPC_STATUS RpcStringFreeW(RPC_WSTR* String);
RPC_STATUS RpcStringFreeA(RPC_CSTR* String);

// Reads the 36-character form (either case, no braces); a null string gives
// the nil UUID.
RPC_STATUS UuidFromStringW(RPC_WSTR StringUuid, UUID* Uuid);
RPC_STATUS UuidFromStringA(RPC_CSTR StringUuid, UUID* Uuid);
