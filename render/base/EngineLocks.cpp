/*
 * Keeps a fixed array of critical sections, each with a flag telling whether it exists, and guards
 * the stored module handle with one of them. CreateLockSlots has to run first, because entering a
 * slot that was not made does nothing.
 */
#include "render/base/EngineLocks.h"

namespace Otrender {
namespace {

struct LockSlot {
  CRITICAL_SECTION section{};
  bool created = false;
};

LockSlot g_slots[kLockSlots];
HMODULE g_module = nullptr;

}  // namespace

void CreateLockSlots() {
  for (LockSlot& slot : g_slots)
    if (!slot.created) slot.created = InitializeCriticalSectionAndSpinCount(&slot.section, kLockSpinCount) != FALSE;
}

void DeleteLockSlots() {
  for (LockSlot& slot : g_slots) {
    if (!slot.created) continue;
    DeleteCriticalSection(&slot.section);
    // Clearing the flag lets a later CreateLockSlots make the slot again.
    slot.created = false;
  }
}

void LockEnter(int slot) {
  if (slot >= 0 && slot < kLockSlots && g_slots[slot].created) EnterCriticalSection(&g_slots[slot].section);
}

void LockLeave(int slot) {
  if (slot >= 0 && slot < kLockSlots && g_slots[slot].created) LeaveCriticalSection(&g_slots[slot].section);
}

void SetModuleHandle(HMODULE module) {
  LockEnter(kLockModule);
  g_module = module;
  LockLeave(kLockModule);
}

HMODULE ModuleHandle() {
  LockEnter(kLockModule);
  HMODULE module = g_module;
  LockLeave(kLockModule);
  return module;
}

}  // namespace Otrender
