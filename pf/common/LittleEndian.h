#pragma once
// Numbers in binary layouts (devmodes, escape and job blocks, records and
// files) are stored least significant byte first whatever the host's order,
// at any alignment. Every read and write of such a field goes through here.

#include <windows.h>

namespace Otpf {

inline WORD ReadLe16(const void* at) {
  const BYTE* b = static_cast<const BYTE*>(at);
  return static_cast<WORD>(b[0] | b[1] << 8);
}

inline DWORD ReadLe32(const void* at) {
  const BYTE* b = static_cast<const BYTE*>(at);
  return DWORD{b[0]} | DWORD{b[1]} << 8 | DWORD{b[2]} << 16 | DWORD{b[3]} << 24;
}

inline void WriteLe16(void* at, WORD value) {
  BYTE* b = static_cast<BYTE*>(at);
  b[0] = static_cast<BYTE>(value);
  b[1] = static_cast<BYTE>(value >> 8);
}

inline void WriteLe32(void* at, DWORD value) {
  BYTE* b = static_cast<BYTE*>(at);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace Otpf
