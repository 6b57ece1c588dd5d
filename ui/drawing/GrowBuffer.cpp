#include "ui/drawing/GrowBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Otpf {

namespace {

constexpr UINT32 kGrowBufferStep = 1024;

// A zero-filled block: the bytes behind the text travel with the block, so
// none of them may be left over from the process's memory.
GrowBuffer* MakeGrowBuffer(UINT32 capacity) {
  void* block = std::calloc(1, size_t{capacity} + 12);
  if (block == nullptr) return nullptr;
  auto* buffer = static_cast<GrowBuffer*>(block);
  buffer->capacity = capacity;
  return buffer;
}

}  // namespace

bool GrowBuffer_Create(GrowBuffer*& buffer) {
  if (buffer != nullptr) return true;
  buffer = MakeGrowBuffer(kGrowBufferStep);
  return buffer != nullptr;
}

bool GrowBuffer_Append(GrowBuffer*& buffer, const void* bytes, size_t count) {
  if (count == 0) return true;
  if (buffer == nullptr || bytes == nullptr) return false;
  if (count >= size_t{buffer->capacity} - buffer->length) {
    const uint64_t grown =
        uint64_t{buffer->capacity} + (count / kGrowBufferStep) * uint64_t{kGrowBufferStep} + kGrowBufferStep;
    if (grown > std::numeric_limits<UINT32>::max() - 12u) return false;
    // Reallocated in place where the allocator can (a large block is moved
    // by its pages, not copied), so that a buffer grown piece by piece does
    // not copy everything it holds at every piece; the new part is zeroed.
    const size_t oldBlock = GrowBufferBlockSize(*buffer), newBlock = static_cast<size_t>(grown) + 12;
    void* larger = std::realloc(buffer, newBlock);
    if (larger == nullptr) return false;
    buffer = static_cast<GrowBuffer*>(larger);
    std::memset(reinterpret_cast<BYTE*>(larger) + oldBlock, 0, newBlock - oldBlock);
    buffer->capacity = static_cast<UINT32>(grown);
  }
  std::memcpy(buffer->data + buffer->length, bytes, count);
  buffer->length += static_cast<UINT32>(count);
  buffer->data[buffer->length] = 0;
  return true;
}

void GrowBuffer_Free(GrowBuffer*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

CXSpooler::CXSpooler() { GrowBuffer_Create(m_buffer); }

CXSpooler::~CXSpooler() { GrowBuffer_Free(m_buffer); }

}  // namespace Otpf
