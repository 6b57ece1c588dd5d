#pragma once
// A spooler printer record: the result of GetPrinterW at one level. Users
// set the handle and level, call Load and read the buffer as the
// PRINTER_INFO structure of that level.

#include <memory>
#include <utility>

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

// A printer handle that is closed when it goes out of scope.
class COwnedPrinter {
 public:
  COwnedPrinter() = default;
  explicit COwnedPrinter(HANDLE handle) : m_handle(handle) {}
  ~COwnedPrinter() { Reset(); }
  COwnedPrinter(COwnedPrinter&& other) noexcept : m_handle(other.Release()) {}
  COwnedPrinter& operator=(COwnedPrinter&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  COwnedPrinter(const COwnedPrinter&) = delete;
  COwnedPrinter& operator=(const COwnedPrinter&) = delete;

  HANDLE Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  // For OpenPrinterW's out parameter: a handle held before is closed.
  HANDLE* Address() {
    Reset();
    return &m_handle;
  }
  HANDLE Release() { return std::exchange(m_handle, nullptr); }
  void Reset(HANDLE handle = nullptr);

 private:
  HANDLE m_handle = nullptr;
};

// The printer `name` opened with `access`; empty when it cannot be (no such
// printer, or the caller lacks the right).
COwnedPrinter OpenPrinterByName(LPCWSTR name, DWORD access);
// The printer of `printer` opened again by its name with `access`, for a
// step that needs more rights than the handle it was given; empty when its
// name cannot be read or the caller lacks the right.
COwnedPrinter ReopenPrinter(HANDLE printer, DWORD access);

// True when the printer's attributes (level 2) have PRINTER_ATTRIBUTE_RAW_ONLY;
// false when they cannot be read.
bool IsRawOnlyPrinter(HANDLE printer);

}  // namespace Otpf
