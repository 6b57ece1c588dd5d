#include "render/plugin/ModuleState.h"

#include "pf/common/ProcessState.h"
#include "render/engine/DeviceFonts.h"

namespace Otrender {
namespace {

CRITICAL_SECTION g_glyphSetLock{};
bool g_glyphSetLockCreated = false;
CRITICAL_SECTION g_pdevLock{};
bool g_pdevLockCreated = false;
// The device fonts' cached glyph-set block (GlobalAlloc'd by the font
// queries), freed at detach under the glyph-set lock.
HGLOBAL g_glyphSetBlock = nullptr;

LONG volatile g_objects = 0;
LONG volatile g_serverLocks = 0;

}  // namespace

void AttachModule(HMODULE module) {
  CreateLockSlots();
  if (!g_glyphSetLockCreated)
    g_glyphSetLockCreated = InitializeCriticalSectionAndSpinCount(&g_glyphSetLock, kLockSpinCount) != FALSE;
  if (!g_pdevLockCreated)
    g_pdevLockCreated = InitializeCriticalSectionAndSpinCount(&g_pdevLock, kLockSpinCount) != FALSE;
  SetModuleHandle(module);
  // The host's locale stays as the host set it: conversions go through the
  // stand-in's code pages, never the run-time library's.
}

void DetachModule() {
  if (g_glyphSetLockCreated) EnterCriticalSection(&g_glyphSetLock);
  if (g_glyphSetBlock != nullptr) GlobalFree(g_glyphSetBlock);
  g_glyphSetBlock = nullptr;
  FontFreeGlyphSets();
  if (g_glyphSetLockCreated) LeaveCriticalSection(&g_glyphSetLock);
  DeleteLockSlots();
  if (g_glyphSetLockCreated) DeleteCriticalSection(&g_glyphSetLock);
  g_glyphSetLockCreated = false;
  if (g_pdevLockCreated) DeleteCriticalSection(&g_pdevLock);
  g_pdevLockCreated = false;
  // The framework's process-wide state is this module's: it goes with it.
  Otpf::ReleaseProcessState();
}

CPdevLock::CPdevLock() {
  if (g_pdevLockCreated) {
    EnterCriticalSection(&g_pdevLock);
    m_entered = true;
  }
}

CPdevLock::~CPdevLock() {
  if (m_entered) LeaveCriticalSection(&g_pdevLock);
}

void ObjectCreated() { InterlockedIncrement(&g_objects); }
void ObjectDestroyed() { InterlockedDecrement(&g_objects); }

void ServerLock(bool lock) {
  if (lock)
    InterlockedIncrement(&g_serverLocks);
  else
    InterlockedDecrement(&g_serverLocks);
}

bool CanUnload() {
  return InterlockedCompareExchange(&g_objects, 0, 0) == 0 && InterlockedCompareExchange(&g_serverLocks, 0, 0) == 0;
}

void GlyphSetLockEnter() {
  if (g_glyphSetLockCreated) EnterCriticalSection(&g_glyphSetLock);
}

void GlyphSetLockLeave() {
  if (g_glyphSetLockCreated) LeaveCriticalSection(&g_glyphSetLock);
}

}  // namespace Otrender
