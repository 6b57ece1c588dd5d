#pragma once
// What the module keeps for the process from attach to detach: its handle
// and the engine's eight indexed locks (render/base/EngineLocks.h, made and
// deleted here), the glyph-set lock, the PDEV-object lock and the counts
// that decide DllCanUnloadNow. Process-wide by nature: the module is loaded
// once per process, whatever printers it serves.

#include <windows.h>
#include "render/base/EngineLocks.h"

namespace Otrender {

// Attach and detach of the module (DllMain's work).
void AttachModule(HMODULE module);
void DetachModule();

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
