#pragma once
// The 32-bit running hash of the description's source stamp:
// value = value * 137 + byte, wrapping at 32 bits. Its user sets the value
// to 0 before use.

#include <windows.h>

namespace Otpf {

class CMyHash final {
 public:
  explicit CMyHash(DWORD value = 0) : m_value(value) {}

  virtual DWORD GetValue() const { return m_value; }
  virtual void AddByte(BYTE b) { m_value = m_value * 137u + b; }
  // Low byte first.
  virtual void AddWord(WORD w);
  // Least significant byte first.
  virtual void AddDword(DWORD d);
  // Each UTF-16 unit up to the first zero unit.
  virtual void AddWideString(LPCWSTR s);

 private:
  DWORD m_value;
};

}  // namespace Otpf
