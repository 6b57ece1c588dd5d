#pragma once
// The engine's eight indexed locks and the module handle they guard. The
// module makes them at its attach and deletes them at its detach
// (render/plugin/ModuleState.h); the stages below the module enter them by
// slot. Process-wide by nature: the module is loaded once per process,
// whatever printers it serves.

#include <windows.h>

namespace Otrender {

inline constexpr int kLockSlots = 8;
inline constexpr DWORD kLockSpinCount = 4000;

// Slot owners: 0 the device-data files, 1 the module handle and the
// resource-string module, 2 the registry base key and work-file records,
// 3 the font-substitution rules, 5 security-marking times, 6 the system
// version cache.
inline constexpr int kLockDeviceData = 0;
inline constexpr int kLockModule = 1;

// Makes the slots not made yet; deletes every slot made.
void CreateLockSlots();
void DeleteLockSlots();

// Enters or leaves a slot; a slot that was not created is skipped.
void LockEnter(int slot);
void LockLeave(int slot);

// The module handle stored at attach (under slot 1).
void SetModuleHandle(HMODULE module);
HMODULE ModuleHandle();

}  // namespace Otrender
