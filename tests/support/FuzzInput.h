#pragma once
// The bytes of one fuzz input read in order, for targets that build several
// values (events, answers, records) from one input; once the bytes run out
// every read gives zeros, so that a short input still plays to its end.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ottest {

class FuzzInput {
 public:
  FuzzInput() = default;
  FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool Done() const { return m_at >= m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  // Four bytes, least significant first.
  uint32_t Word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{Byte()} << (8 * i);
    return value;
  }
  // Up to `count` bytes: fewer when the input ends first.
  std::vector<uint8_t> Bytes(size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count && !Done(); ++i) bytes.push_back(Byte());
    return bytes;
  }

 private:
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_at = 0;
};

}  // namespace ottest
