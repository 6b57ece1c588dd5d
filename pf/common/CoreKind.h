#pragma once
// Which core driver the plug-in serves: one number for the process, written
// by the user-interface plug-in when the core hands it its helper and read by
// code that has no owner to ask (the rendering plug-in always runs with 0).
// Objects that serve one printer take the kind from their owner and fall back
// on this number only when none is given, because one process may serve
// printers of both cores.

#include <windows.h>

namespace Otpf {

inline constexpr DWORD kCoreKindUnidrv = 0;
inline constexpr DWORD kCoreKindPostScript = 1;
// The value at load, before any core has been seen.
inline constexpr DWORD kCoreKindUnknown = 2;
// What an owner passes when it has no kind of its own to give.
inline constexpr DWORD kCoreKindNotGiven = 0xFFFFFFFF;

// Read and written without a lock: the number is one aligned word.
DWORD GetCoreKind();
void SetCoreKind(DWORD kind);

// The owner's kind, or the process-wide one when the owner gives none.
inline DWORD ResolveCoreKind(DWORD ownerKind) { return ownerKind == kCoreKindNotGiven ? GetCoreKind() : ownerKind; }

}  // namespace Otpf
