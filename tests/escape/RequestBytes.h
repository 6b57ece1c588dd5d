#pragma once
// Little-endian fields of escape 4608's request and item blocks, as an
// outside program writes and reads them.

#include <cstddef>
#include <vector>

#include <windows.h>

namespace ottest {

inline void Put16(std::vector<BYTE>& bytes, size_t at, WORD value) {
  bytes[at] = static_cast<BYTE>(value);
  bytes[at + 1] = static_cast<BYTE>(value >> 8);
}
inline void Put32(std::vector<BYTE>& bytes, size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}
// Reads past the end give 0: an answer too short fails its check.
inline WORD Get16(const std::vector<BYTE>& bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
}
inline DWORD Get32(const std::vector<BYTE>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  DWORD value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(bytes[at + i]) << (8 * i);
  return value;
}

}  // namespace ottest
