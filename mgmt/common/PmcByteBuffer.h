#pragma once
// CPmcByteBuffer: the message buffer of the codec and the request sessions.
// One block of bytes and a cursor into it: the encoder writes a message at the
// end of the block and moves the cursor to its first byte; a session keeps a
// received datagram in it. The mode says how the block is freed.

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmcMemory.h"

class CPmcByteBuffer : public CPmcHeapObject {
 public:
  // How the block is freed.
  static constexpr int32_t kModeLibrary = 1;   // pmc_alloc
  static constexpr int32_t kModeHeap = 2;      // malloc
  static constexpr int32_t kModeBorrowed = 0;  // not freed

  CPmcByteBuffer() = default;
  CPmcByteBuffer(const CPmcByteBuffer&) = delete;
  CPmcByteBuffer& operator=(const CPmcByteBuffer&) = delete;
  virtual ~CPmcByteBuffer();

  virtual void release();
  virtual void attach(uint8_t* data, size_t size, int32_t mode);
  virtual uint8_t* detach(size_t* size);
  virtual void clear();
  virtual uint8_t* get_data() const;
  virtual size_t get_size() const;
  virtual bool allocate(size_t size);
  virtual uint8_t* get_cursor() const;
  virtual void set_cursor(size_t offset);
  virtual size_t get_length() const;

 private:
  void free_block();

  uint8_t* m_data = nullptr;
  uint8_t* m_cursor = nullptr;
  size_t m_size = 0;
  int32_t m_mode = kModeLibrary;
};

// A new empty buffer; -3 and null when memory is short.
CPmcByteBuffer* pmc_create_byte_buffer(int* err);
