#pragma once
// The byte buffer the drawing back ends write page-description bytes into.
// Its block is also handed whole to the rendering plug-in as one job-data
// record (capacity + 12 bytes), so its layout is fixed: length, capacity,
// then the bytes in use and one zero behind them.

#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace Otpf {

struct GrowBuffer {
  UINT32 length;    // bytes in use
  UINT32 capacity;  // size of the data area minus 4; length < capacity
  BYTE data[];       // capacity + 4 bytes in the block
};
static_assert(offsetof(GrowBuffer, length) == 0 && offsetof(GrowBuffer, capacity) == 4 &&
              offsetof(GrowBuffer, data) == 8);

// Size of the whole block of a buffer.
inline size_t GrowBufferBlockSize(const GrowBuffer& buffer) { return size_t{buffer.capacity} + 12; }

// Makes a buffer of capacity 1024 when none is held; false when there is no
// memory for it. A held buffer is left as it is.
bool GrowBuffer_Create(GrowBuffer*& buffer);
// Appends `count` bytes, growing the block by the whole kilobytes of the
// count plus one when they do not fit. False (nothing appended) when there
// is no buffer, no memory, or the buffer would pass 4 GB.
bool GrowBuffer_Append(GrowBuffer*& buffer, const void* bytes, size_t count);
// Frees the block and clears the reference.
void GrowBuffer_Free(GrowBuffer*& buffer);

// The byte sink a printer drawing context writes into: one buffer, made
// with the sink and freed with it.
class CXSpooler {
 public:
  CXSpooler();
  virtual ~CXSpooler();
  CXSpooler(const CXSpooler&) = delete;
  CXSpooler& operator=(const CXSpooler&) = delete;

  // Null only when the buffer could not be made.
  GrowBuffer* GetBuffer() const { return m_buffer; }
  GrowBuffer*& Buffer() { return m_buffer; }

 private:
  GrowBuffer* m_buffer = nullptr;
};

}  // namespace Otpf
