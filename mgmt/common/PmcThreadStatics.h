#pragma once
// Per-thread statics: every thread that runs the SNMP engine gets its own
// copy of the engine's global variables. Each variable has one offset, the
// same in every thread's block; a thread's block is made (zeroed) on its
// first access and referenced from a thread-local storage slot.

#include <cstdint>

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcMemory.h"

class CPmcThreadStatics : public CPmcHeapObject {
 public:
  static constexpr uint64_t kBlockSize = 0x40000;
  static constexpr uint64_t kNoOffset = ~uint64_t{0};

  // The process-wide manager, made on first use (its shutdown then runs at
  // module unload); null when it cannot be made.
  static CPmcThreadStatics* instance();

  CPmcThreadStatics();
  ~CPmcThreadStatics();
  CPmcThreadStatics(const CPmcThreadStatics&) = delete;
  CPmcThreadStatics& operator=(const CPmcThreadStatics&) = delete;

  // Reserves `size` bytes in every block: the offset, or kNoOffset when the
  // block cannot hold them (a reservation ending exactly at the end of the
  // block is refused too).
  uint64_t allocate(uint64_t size);
  // The calling thread's copy at `offset`, making its block first; null when
  // the block cannot be made.
  void* get(uint64_t offset);
  // Frees the calling thread's block; its next access starts from zeros.
  void release_thread_block();
  bool is_valid() const { return m_slot != TLS_OUT_OF_INDEXES; }

 private:
  CPmcCriticalSection m_lock;
  DWORD m_slot;
  uint64_t m_blockSize = kBlockSize;
  uint64_t m_next = 0;
};

// One registered per-thread variable.
class CPmcThreadStatic {
 public:
  // Puts the variable's initial value into the calling thread's block.
  virtual void init_for_thread() = 0;
  // Gives back what the variable holds for the calling thread.
  virtual void release_for_thread() = 0;

 protected:
  ~CPmcThreadStatic() = default;
};

// A variable of pointer size with an optional initial value.
class CPmcThreadStaticPointer final : public CPmcThreadStatic {
 public:
  CPmcThreadStaticPointer(CPmcThreadStatics* statics, uint64_t offset, const void* initial)
      : m_statics(statics), m_offset(offset), m_initial(initial) {}
  void init_for_thread() override;
  void release_for_thread() override {}

 private:
  CPmcThreadStatics* m_statics;
  uint64_t m_offset;
  const void* m_initial;  // 8 bytes, or null
};

// The registered variables, in registration order.
class CPmcThreadStaticsRegistry : public CPmcHeapObject {
 public:
  static CPmcThreadStaticsRegistry* instance();

  CPmcThreadStaticsRegistry() = default;
  ~CPmcThreadStaticsRegistry();
  CPmcThreadStaticsRegistry(const CPmcThreadStaticsRegistry&) = delete;
  CPmcThreadStaticsRegistry& operator=(const CPmcThreadStaticsRegistry&) = delete;

  // Appends a record (not owned): 0 or -3.
  int add(CPmcThreadStatic* record);
  size_t count() const { return m_count; }
  // Every record's init_for_thread, in registration order.
  void init_thread();
  // Every record's release_for_thread, then the calling thread's block of
  // `statics` is freed.
  void release_thread(CPmcThreadStatics* statics);

 private:
  struct Node : CPmcHeapObject {
    Node* next = this;
    Node* previous = this;
    CPmcThreadStatic* record = nullptr;
  };

  CPmcCriticalSection m_lock;
  Node m_sentinel;
  size_t m_count = 0;
};

// At module unload: the registry, then the calling thread's block, the slot
// and the manager.
void pmc_thread_statics_shutdown();
