#pragma once
// What the engine escapes keep beside the context's plain state: the header
// and footer texts an application set and the security-marking data it
// handed over. Owned by the context's output object (ordinary memory), so
// that the blocks are wiped and freed with destructors.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Otrender {

// A byte block that is wiped before its memory goes: the texts and data
// may carry passcodes and user names.
class WipedBytes {
 public:
  WipedBytes() = default;
  ~WipedBytes() { Clear(); }
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  WipedBytes(WipedBytes&& other) noexcept : m_bytes(std::move(other.m_bytes)), m_present(other.m_present) {
    other.m_present = false;
  }
  WipedBytes& operator=(WipedBytes&& other) noexcept {
    if (this != &other) {
      Clear();
      m_bytes.swap(other.m_bytes);
      m_present = other.m_present;
      other.m_present = false;
    }
    return *this;
  }

  // False without memory; the old bytes are gone either way.
  bool Assign(const void* bytes, size_t size);
  void Clear();
  bool Present() const { return m_present; }
  const BYTE* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_bytes.size(); }

 private:
  std::vector<BYTE> m_bytes;
  bool m_present = false;  // an empty block may be present
};

// The header and footer items an application stored (items 1, 2, 3, 5, 6).
struct HeaderFooterStore {
  bool made = false;  // the holder exists once the first block came
  WipedBytes items[5];
};

struct EscapeBlocks {
  HeaderFooterStore headerFooter;
  WipedBytes swbData;  // PESC_SWB_INTERACTION's bytes
};

}  // namespace Otrender
