/*
 * Owns or borrows one block of bytes and keeps a cursor inside it. attach and allocate put a block
 * in place, detach gives it away, and clear and the destructor drop it through free_block, which
 * follows the mode stored with the block.
 */
#include "mgmt/common/PmcByteBuffer.h"

#include <cstdlib>

#include "mgmt/common/PmcMemory.h"

CPmcByteBuffer* pmc_create_byte_buffer(int* err) {
  CPmcByteBuffer* buffer = pmc_new<CPmcByteBuffer>();
  if (err != nullptr) *err = buffer != nullptr ? 0 : -3;
  return buffer;
}

CPmcByteBuffer::~CPmcByteBuffer() { free_block(); }

void CPmcByteBuffer::release() { delete this; }

void CPmcByteBuffer::free_block() {
  if (m_data == nullptr) return;
  if (m_mode == kModeLibrary)
    pmc_free(m_data);
  else if (m_mode == kModeHeap)
    std::free(m_data);
}

void CPmcByteBuffer::attach(uint8_t* data, size_t size, int32_t mode) {
  // Attaching the block already held must not free it; only its size, mode and cursor change.
  if (data != m_data) free_block();
  m_data = data;
  m_cursor = data;
  m_size = size;
  m_mode = mode;
}

// The caller takes over the block and must free it in the way its mode demands.
uint8_t* CPmcByteBuffer::detach(size_t* size) {
  uint8_t* data = m_data;
  if (size != nullptr) *size = m_size;
  m_data = nullptr;
  m_cursor = nullptr;
  m_size = 0;
  return data;
}

void CPmcByteBuffer::clear() {
  free_block();
  m_data = nullptr;
  m_cursor = nullptr;
  m_size = 0;
}

uint8_t* CPmcByteBuffer::get_data() const { return m_data; }

size_t CPmcByteBuffer::get_size() const { return m_size; }

bool CPmcByteBuffer::allocate(size_t size) {
  auto* block = static_cast<uint8_t*>(pmc_alloc(size));
  if (block == nullptr) return false;
  // Reached only with a new block in hand, so a failed allocation leaves the old one attached.
  attach(block, size, kModeLibrary);
  return true;
}

uint8_t* CPmcByteBuffer::get_cursor() const { return m_cursor; }

void CPmcByteBuffer::set_cursor(size_t offset) {
  // A cursor outside the block would let a reader run off it.
  m_cursor = m_data + (offset <= m_size ? offset : m_size);
}

size_t CPmcByteBuffer::get_length() const {
  return m_data == nullptr ? 0 : m_size - static_cast<size_t>(m_cursor - m_data);
}
