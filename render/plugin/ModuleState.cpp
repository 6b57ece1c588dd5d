#include "render/plugin/ModuleState.h"

#include "pf/common/ProcessState.h"
#include "render/engine/DeviceFonts.h"

namespace Otrender {
namespace {

struct LockSlot {
  CRITICAL_SECTION section{};
  bool created = false;
};

LockSlot g_slots[kLockSlots];
CRITICAL_SECTION g_glyphSetLock{};
bool g_glyphSetLockCreated = false;
CRITICAL_SECTION g_pdevLock{};
bool g_pdevLockCreated = false;
HMODULE g_module = nullptr;
// The device fonts' cached glyph-set block (GlobalAlloc'd by the font
// queries), freed at detach under the glyph-set lock.
HGLOBAL g_glyphSetBlock = nullptr;

LONG volatile g_objects = 0;
LONG volatile g_serverLocks = 0;

}  // namespace

void AttachModule(HMODULE module) {
  for (LockSlot& slot : g_slots)
    if (!slot.created) slot.created = InitializeCriticalSectionAndSpinCount(&slot.section, kLockSpinCount) != FALSE;
  if (!g_glyphSetLockCreated)
    g_glyphSetLockCreated = InitializeCriticalSectionAndSpinCount(&g_glyphSetLock, kLockSpinCount) != FALSE;
  if (!g_pdevLockCreated)
    g_pdevLockCreated = InitializeCriticalSectionAndSpinCount(&g_pdevLock, kLockSpinCount) != FALSE;
  LockEnter(kLockModule);
  g_module = module;
  LockLeave(kLockModule);
  // The host's locale stays as the host set it: conversions go through the
  // stand-in's code pages, never the run-time library's.
}

void DetachModule() {
  if (g_glyphSetLockCreated) EnterCriticalSection(&g_glyphSetLock);
  if (g_glyphSetBlock != nullptr) GlobalFree(g_glyphSetBlock);
  g_glyphSetBlock = nullptr;
  FontFreeGlyphSets();
  if (g_glyphSetLockCreated) LeaveCriticalSection(&g_glyphSetLock);
  for (LockSlot& slot : g_slots) {
    if (!slot.created) continue;
    DeleteCriticalSection(&slot.section);
    slot.created = false;
  }
  if (g_glyphSetLockCreated) DeleteCriticalSection(&g_glyphSetLock);
  g_glyphSetLockCreated = false;
  if (g_pdevLockCreated) DeleteCriticalSection(&g_pdevLock);
  g_pdevLockCreated = false;
  // The framework's process-wide state is this module's: it goes with it.
  Otpf::ReleaseProcessState();
}

void LockEnter(int slot) {
  if (slot >= 0 && slot < kLockSlots && g_slots[slot].created) EnterCriticalSection(&g_slots[slot].section);
}

void LockLeave(int slot) {
  if (slot >= 0 && slot < kLockSlots && g_slots[slot].created) LeaveCriticalSection(&g_slots[slot].section);
}

HMODULE ModuleHandle() {
  LockEnter(kLockModule);
  HMODULE module = g_module;
  LockLeave(kLockModule);
  return module;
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
