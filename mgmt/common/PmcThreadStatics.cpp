/*
 * Gives each thread its own zeroed block of variables, reached through one thread-local storage
 * slot. Offsets are reserved once in the manager and hold for every thread, while blocks appear on
 * a thread's first access. The registry keeps the variables' records; a thread calls init_thread
 * to receive the initial values and release_thread before it ends, because a block can only be
 * freed by the thread that owns it.
 */
#include "mgmt/common/PmcThreadStatics.h"

#include <cstdlib>
#include <cstring>

namespace {

CPmcThreadStatics* g_statics = nullptr;
CPmcThreadStaticsRegistry* g_registry = nullptr;
// Stays true after a shutdown, so a manager or registry made later is still covered by the one
// registration. If atexit fails it stays false and the next creation tries again.
bool g_shutdownRegistered = false;

// The manager and the registry are first used while the module loads, so
// their teardown joins the module's unload steps at that moment.
void register_shutdown() {
  if (!g_shutdownRegistered) g_shutdownRegistered = std::atexit(&pmc_thread_statics_shutdown) == 0;
}

}  // namespace

// CPmcThreadStatics ------------------------------------------------------------------------------

CPmcThreadStatics* CPmcThreadStatics::instance() {
  if (g_statics == nullptr) {
    g_statics = pmc_new<CPmcThreadStatics>();
    register_shutdown();
  }
  return g_statics;
}

// When no slot is left, allocate still hands out offsets but get answers null; is_valid tells the
// two cases apart.
CPmcThreadStatics::CPmcThreadStatics() : m_slot(TlsAlloc()) {}

CPmcThreadStatics::~CPmcThreadStatics() {
  // Must come before TlsFree, since the block is found through the slot.
  release_thread_block();
  if (m_slot != TLS_OUT_OF_INDEXES) TlsFree(m_slot);
}

uint64_t CPmcThreadStatics::allocate(uint64_t size) {
  CPmcLock lock(m_lock);
  // The first test keeps size below the block size, so m_next + size cannot wrap. Offsets are not
  // rounded up: an odd size shifts the alignment of later variables.
  if (size >= m_blockSize || m_next + size >= m_blockSize) return kNoOffset;
  const uint64_t offset = m_next;
  m_next += size;
  return offset;
}

void* CPmcThreadStatics::get(uint64_t offset) {
  CPmcLock lock(m_lock);
  // kNoOffset is caught by the range check too, so a refused reservation yields null here.
  if (m_slot == TLS_OUT_OF_INDEXES || offset >= m_blockSize) return nullptr;
  auto* block = static_cast<uint8_t*>(TlsGetValue(m_slot));
  if (block == nullptr) {
    block = static_cast<uint8_t*>(pmc_alloc(m_blockSize));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, m_blockSize);
    // A block the slot does not hold could never be found again, so it is freed at once.
    if (!TlsSetValue(m_slot, block)) {
      pmc_free(block);
      return nullptr;
    }
  }
  return block + offset;
}

void CPmcThreadStatics::release_thread_block() {
  CPmcLock lock(m_lock);
  if (m_slot == TLS_OUT_OF_INDEXES) return;
  pmc_free(TlsGetValue(m_slot));
  // Without this the next get would return the freed block.
  TlsSetValue(m_slot, nullptr);
}

void CPmcThreadStaticPointer::init_for_thread() {
  void* slot = m_statics->get(m_offset);
  // m_initial points at the value: the 8 bytes behind it are copied, not the pointer itself.
  if (slot != nullptr && m_initial != nullptr) std::memcpy(slot, m_initial, 8);
}

// CPmcThreadStaticsRegistry ------------------------------------------------------------------------

CPmcThreadStaticsRegistry* CPmcThreadStaticsRegistry::instance() {
  if (g_registry == nullptr) {
    g_registry = pmc_new<CPmcThreadStaticsRegistry>();
    register_shutdown();
  }
  return g_registry;
}

// Frees the nodes only; the records belong to whoever added them.
CPmcThreadStaticsRegistry::~CPmcThreadStaticsRegistry() {
  while (m_sentinel.next != &m_sentinel) {
    Node* node = m_sentinel.next;
    m_sentinel.next = node->next;
    delete node;
  }
}

int CPmcThreadStaticsRegistry::add(CPmcThreadStatic* record) {
  if (record == nullptr) return -2;
  Node* node = pmc_new<Node>();
  if (node == nullptr) return -3;
  CPmcLock lock(m_lock);
  node->record = record;
  // Inserting before the sentinel appends at the tail. The old tail must be linked to the node
  // before m_sentinel.previous moves on; in an empty list that tail is the sentinel itself.
  node->previous = m_sentinel.previous;
  node->next = &m_sentinel;
  m_sentinel.previous->next = node;
  m_sentinel.previous = node;
  ++m_count;
  return 0;
}

// Records are only added while the module loads, so the walks need no lock.
void CPmcThreadStaticsRegistry::init_thread() {
  for (Node* node = m_sentinel.next; node != &m_sentinel; node = node->next) node->record->init_for_thread();
}

void CPmcThreadStaticsRegistry::release_thread(CPmcThreadStatics* statics) {
  // Records go first, while the values in the thread's block can still be read.
  for (Node* node = m_sentinel.next; node != &m_sentinel; node = node->next) node->record->release_for_thread();
  if (statics != nullptr) statics->release_thread_block();
}

// Clearing both pointers makes a second call harmless and lets instance() start afresh. Records
// built on the old manager must not be used afterwards.
void pmc_thread_statics_shutdown() {
  delete g_registry;
  g_registry = nullptr;
  delete g_statics;
  g_statics = nullptr;
}
