/*
 * Fetches a printer's driver record from the spooler into a buffer the object owns, and answers
 * from it the driver's name or the first dependent file with a given extension. Each derived
 * constructor loads at its own level, so the cast in its GetInfo fits the bytes held. The lookups
 * by handle copy the text into a WString before their local record is destroyed; a failed load
 * reaches them as a null record and ends as an empty string.
 */
#include "pf/common/DriverInfo.h"

#include <new>

namespace Otpf {

namespace {

constexpr DWORD kFirstTryBytes = 4096;

}  // namespace

CDriverInfo::~CDriverInfo() = default;

void CDriverInfo::Load(HANDLE printer, DWORD level) {
  m_buffer.reset();
  // A first try with a buffer that holds most records: one spooler call
  // instead of two (size, then data).
  DWORD size = kFirstTryBytes;
  // At most two tries: if 6000 bytes are needed, the 4096-byte try fails and the second uses 6000.
  // A record that has grown again by then leaves the buffer null.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
    if (!buffer) return;
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, level, buffer.get(), size, &needed)) {
      m_buffer = std::move(buffer);
      return;
    }
    // Only a size larger than the one just tried makes another call worthwhile.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return;
    size = needed;
  }
}

CDriverInfo1::CDriverInfo1(HANDLE printer) { Load(printer, 1); }
CDriverInfo1::~CDriverInfo1() = default;

const DRIVER_INFO_1W* CDriverInfo1::GetInfo() const {
  return reinterpret_cast<const DRIVER_INFO_1W*>(m_buffer.get());
}

CDriverInfo3::CDriverInfo3(HANDLE printer) { Load(printer, 3); }
CDriverInfo3::~CDriverInfo3() = default;

const DRIVER_INFO_3W* CDriverInfo3::GetInfo() const {
  return reinterpret_cast<const DRIVER_INFO_3W*>(m_buffer.get());
}

WString GetPrinterDriverName(HANDLE printer) {
  try {
    const CDriverInfo1 info(printer);
    const DRIVER_INFO_1W* driver = info.GetInfo();
    return driver != nullptr && driver->pName != nullptr ? WString(driver->pName) : WString();
  } catch (const std::exception&) {
    return WString();
  }
}

WString FindDependentFileIn(const DRIVER_INFO_3W* driver, const WString& extension) {
  if (driver == nullptr || driver->pDependentFiles == nullptr) return WString();
  // Zero-terminated names, the list ended by an empty one.
  for (LPCWSTR file = driver->pDependentFiles; *file != 0;) {
    const WString name(file);
    if (HasFileExtension(name, extension)) return name;
    // Steps over the name and its terminator, onto the next name or the empty one that ends the
    // list.
    file += name.size() + 1;
  }
  return WString();
}

WString FindDependentFile(HANDLE printer, const WString& extension) {
  try {
    const CDriverInfo3 info(printer);
    return FindDependentFileIn(info.GetInfo(), extension);
  } catch (const std::exception&) {
  }
  return WString();
}

bool HasFileExtension(const WString& fileName, const WString& extension) {
  const size_t dot = fileName.find_last_of(u'.');
  // For "name.cfg" the dot is at 4 and 8 - 4 equals the four characters of ".cfg". Equal lengths
  // also keep both indexes below in range.
  if (dot == WString::npos || fileName.size() - dot != extension.size()) return false;
  const auto fold = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < extension.size(); ++i) {
    if (fold(fileName[dot + i]) != fold(extension[i])) return false;
  }
  return true;
}

}  // namespace Otpf
