/*
 * Breaks wider values into bytes for AddByte, so the byte order chosen here is part of the hash
 * value.
 */
#include "pf/description/MyHash.h"

namespace Otpf {

void CMyHash::AddWord(WORD w) {
  AddByte(static_cast<BYTE>(w & 0xFF));
  AddByte(static_cast<BYTE>(w >> 8));
}

void CMyHash::AddDword(DWORD d) {
  for (int shift = 0; shift < 32; shift += 8) AddByte(static_cast<BYTE>((d >> shift) & 0xFF));
}

void CMyHash::AddWideString(LPCWSTR s) {
  if (s == nullptr) return;
  for (; *s != 0; ++s) AddWord(static_cast<WORD>(*s));
}

}  // namespace Otpf
