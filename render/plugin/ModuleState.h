#pragma once
// What the module keeps for the process from attach to detach: its handle,
// the engine's eight indexed locks, the glyph-set lock, the PDEV-object lock
// and the counts that decide DllCanUnloadNow. Process-wide by nature: the
// module is loaded once per process, whatever printers it serves.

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

// Attach and detach of the module (DllMain's work).
void AttachModule(HMODULE module);
void DetachModule();

// Enters or leaves a slot; a slot that was not created is skipped.
void LockEnter(int slot);
void LockLeave(int slot);

// The module handle stored at attach (under slot 1).
HMODULE ModuleHandle();

// The lock of the PDEV objects' private devmode copies and of a job's
// take-over on ResetPDEV; entered only when it was created.
class CPdevLock {
 public:
  CPdevLock();
  ~CPdevLock();
  CPdevLock(const CPdevLock&) = delete;
  CPdevLock& operator=(const CPdevLock&) = delete;

 private:
  bool m_entered = false;
};

// The plug-in objects alive and the server locks; the module may unload
// when both are 0.
void ObjectCreated();
void ObjectDestroyed();
void ServerLock(bool lock);
bool CanUnload();

// The glyph-set lock around the device fonts' process-wide glyph sets.
void GlyphSetLockEnter();
void GlyphSetLockLeave();

}  // namespace Otrender
