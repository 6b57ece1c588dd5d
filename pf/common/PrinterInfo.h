#pragma once
// A spooler printer record: the result of GetPrinterW at one level. Users
// set the handle and level, call Load and read the buffer as the
// PRINTER_INFO structure of that level.

#include <memory>

#include <windows.h>
#include <winspool.h>

namespace Otpf {

class CPrinterInfo {
 public:
  CPrinterInfo() = default;
  CPrinterInfo(HANDLE printer, DWORD level) : m_hPrinter(printer), m_level(level) {}

  // Frees a held buffer, then reads the record of m_hPrinter at m_level.
  // True when a buffer is held afterwards.
  bool Load();
  void Free() { m_buffer.reset(); }

  const BYTE* GetBuffer() const { return m_buffer.get(); }
  // The buffer as the level's structure (PRINTER_INFO_2W for level 2, ...);
  // null when none is held.
  template <class T>
  const T* As() const {
    return reinterpret_cast<const T*>(m_buffer.get());
  }

  HANDLE m_hPrinter = nullptr;
  DWORD m_level = 0;

 private:
  std::unique_ptr<BYTE[]> m_buffer;
};

}  // namespace Otpf
