/*
 * Reads and writes typed values in a printer's spooler data. Operations that take a subkey build
 * the full key from it. The string, multi-string and binary reads into strings and vectors share
 * ReadTyped, which fetches the bytes, checks the type and refuses empty values; the callers then
 * turn the bytes into text or lists. Writes lay out the bytes and go through SetValue. No state is
 * kept between calls, so a value may change between two spooler calls, and the readers that make
 * two allow for another size.
 */
#include "pf/common/PrinterData.h"

#include <cstring>
#include <new>

#include <winspool.h>

namespace Otpf {

namespace {

bool IsEmpty(LPCWSTR text) { return text == nullptr || *text == 0; }

// The type and size of a stored value; false when it cannot be asked.
bool QueryValue(HANDLE printer, const WString& key, LPCWSTR valueName, DWORD& type, DWORD& size) {
  type = REG_NONE;
  size = 0;
  const DWORD rc = GetPrinterDataExW(printer, key.c_str(), valueName, &type, nullptr, 0, &size);
  // Asked with no buffer, a value that has bytes answers ERROR_MORE_DATA; both codes mean that
  // type and size are known.
  return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
}

// Values are read with a first-try buffer of this size: one spooler call
// instead of two (size, then data) for all but the longest.
constexpr DWORD kFirstTryBytes = 4096;

// The bytes of a value of the given type and of at least one byte; `size`
// is the stored size.
bool ReadTyped(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD wantedType, std::vector<BYTE>& buffer,
               DWORD& size) {
  const WString key = PrinterDataKeyPath(subKey);
  DWORD type = REG_NONE;
  DWORD needed = 0;
  buffer.assign(kFirstTryBytes, 0);
  DWORD rc = GetPrinterDataExW(printer, key.c_str(), valueName, &type, buffer.data(), kFirstTryBytes, &needed);
  if (rc == ERROR_MORE_DATA) {
    // The type is already known here, so a value of another type is refused before memory is taken
    // for its size.
    if (type != wantedType || needed == 0) return false;
    buffer.assign(needed, 0);
    // The value may have changed since: the read tells its size.
    rc = GetPrinterDataExW(printer, key.c_str(), valueName, &type, buffer.data(), needed, &needed);
  }
  // A value that grew between the two calls fails here with ERROR_MORE_DATA; there is no third
  // try.
  if (rc != ERROR_SUCCESS || type != wantedType || needed == 0) return false;
  size = needed;
  // Cuts the buffer from the first-try 4096 bytes, or from the size asked for, to what was stored,
  // so its length can serve as the value's.
  buffer.resize(size);
  return true;
}

DWORD SetValue(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const void* data, DWORD size) {
  const WString key = PrinterDataKeyPath(subKey);
  return SetPrinterDataExW(printer, key.c_str(), valueName, type, static_cast<LPBYTE>(const_cast<void*>(data)),
                           size);
}

// Splits zero-separated wide strings, up to the first empty one or the end.
void SplitMultiSz(const WCHAR* data, size_t count, std::vector<WString>& strings) {
  // For x, 0, y, z (count 4) the first pass takes "x" and moves start to 2; the second runs to the
  // end, takes "yz" and sets start to 5, which ends the loop.
  size_t start = 0;
  while (start < count) {
    size_t end = start;
    while (end < count && data[end] != 0) ++end;
    if (end == start) break;
    strings.emplace_back(data + start, end - start);
    start = end + 1;
  }
}

}  // namespace

WString PrinterDataKeyPath(LPCWSTR subKey) {
  WString key = kPrinterDriverDataKey;
  if (!IsEmpty(subKey)) {
    key += u'\\';
    key += subKey;
  }
  return key;
}

bool ReadPrinterDataString(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, WString& text) {
  try {
    std::vector<BYTE> buffer;
    DWORD size = 0;
    if (!ReadTyped(printer, subKey, valueName, REG_SZ, buffer, size)) return false;
    // A spare zero character ends a text stored without its own zero; an odd
    // size is rounded up to whole characters by the zeroed buffer.
    std::vector<WCHAR> wide((size + 1) / 2 + 1, 0);
    // For 5 bytes the vector has (5 + 1) / 2 + 1 = 4 characters: two full ones, one half-filled
    // and a zero at the end.
    std::memcpy(wide.data(), buffer.data(), size);
    text.assign(wide.data());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadPrinterDataMultiSz(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, std::vector<WString>& strings) {
  strings.clear();
  try {
    std::vector<BYTE> buffer;
    DWORD size = 0;
    if (!ReadTyped(printer, subKey, valueName, REG_MULTI_SZ, buffer, size)) return false;
    // A value shorter than one character (another writer's odd bytes)
    // holds no string; a trailing odd byte is no character.
    std::vector<WCHAR> wide(size / 2);
    // 5 bytes give 2 characters, so 4 bytes are copied. The test keeps memcpy from getting the
    // null pointer an empty vector may hand out.
    if (!wide.empty()) std::memcpy(wide.data(), buffer.data(), wide.size() * sizeof(WCHAR));
    SplitMultiSz(wide.data(), wide.size(), strings);
    return true;
  } catch (const std::exception&) {
    strings.clear();
    return false;
  }
}

bool ReadPrinterDataDword(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD& value) {
  const WString key = PrinterDataKeyPath(subKey);
  DWORD read = value;  // a shorter value fills only its own bytes
  DWORD type = REG_NONE;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer, key.c_str(), valueName, &type, reinterpret_cast<LPBYTE>(&read), sizeof read,
                        &needed) != ERROR_SUCCESS) {
    return false;
  }
  // Set only after the call succeeded: the read went into a copy, so a value longer than 4 bytes
  // leaves the caller's number alone.
  value = read;
  return true;
}

bool ReadPrinterDataBinary(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, std::vector<BYTE>& bytes) {
  bytes.clear();
  try {
    DWORD size = 0;
    if (!ReadTyped(printer, subKey, valueName, REG_BINARY, bytes, size)) {
      // ReadTyped works in the caller's vector, which may still hold its 4096 first-try bytes
      // after a failure.
      bytes.clear();
      return false;
    }
    return true;
  } catch (const std::exception&) {
    bytes.clear();
    return false;
  }
}

bool ReadPrinterDataBinaryInto(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD* size, BYTE* buffer) {
  if (size == nullptr) return false;
  const WString key = PrinterDataKeyPath(subKey);
  DWORD type = REG_NONE;
  DWORD stored = 0;
  if (!QueryValue(printer, key, valueName, type, stored) || type != REG_BINARY || stored == 0) return false;
  if (*size < stored) {
    *size = stored;
    return false;
  }
  DWORD needed = 0;
  // Passes the size just asked for, not the caller's, which may be larger, so no more bytes are
  // written than were checked; a value grown since then fails.
  return GetPrinterDataExW(printer, key.c_str(), valueName, &type, buffer, stored, &needed) == ERROR_SUCCESS;
}

std::unique_ptr<BYTE[]> ReadPrinterDataAlloc(HANDLE printer, LPCWSTR valueName, DWORD* size) {
  if (size == nullptr) return nullptr;
  DWORD type = REG_NONE;
  DWORD needed = 0;
  BYTE first[kFirstTryBytes];
  const DWORD rc = GetPrinterDataExW(printer, kPrinterDriverDataKey, valueName, &type, first, sizeof first, &needed);
  // An empty value reads as missing.
  if (rc == ERROR_SUCCESS && needed != 0) {
    // The nothrow form gives null when memory runs out, so no exception leaves this function.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (!buffer) return nullptr;
    std::memcpy(buffer.get(), first, needed);
    *size = needed;
    return buffer;
  }
  if (rc != ERROR_MORE_DATA) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer) return nullptr;
  // Kept apart from `needed`: the value may have shrunk since, and the caller must get the size
  // read, not the size allocated.
  DWORD got = 0;
  if (GetPrinterDataExW(printer, kPrinterDriverDataKey, valueName, &type, buffer.get(), needed, &got) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  *size = got;
  return buffer;
}

bool WritePrinterDataString(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const WString& text) {
  const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  return SetValue(printer, subKey, valueName, REG_SZ, text.c_str(), size) == ERROR_SUCCESS;
}

bool WritePrinterDataMultiSz(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const std::vector<WString>& strings) {
  try {
    WString data;
    for (const WString& text : strings) {
      data += text;
      data += u'\0';
    }
    data += u'\0';
    // "a" and "bc" make a 0 b c 0 0: 6 characters, 12 bytes.
    const auto size = static_cast<DWORD>(data.size() * sizeof(WCHAR));
    return SetValue(printer, subKey, valueName, REG_MULTI_SZ, data.data(), size) == ERROR_SUCCESS;
  } catch (const std::exception&) {
    return false;
  }
}

bool WritePrinterDataDword(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, DWORD value) {
  return SetValue(printer, subKey, valueName, REG_DWORD, &value, sizeof value) == ERROR_SUCCESS;
}

bool WritePrinterDataBinary(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const std::vector<BYTE>& bytes) {
  static constexpr BYTE kNothing = 0;
  // An empty vector may have a null data pointer; the spooler gets a real address with size 0
  // instead.
  const BYTE* data = bytes.empty() ? &kNothing : bytes.data();
  return SetValue(printer, subKey, valueName, REG_BINARY, data, static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool WritePrinterDataRaw(HANDLE printer, LPCWSTR valueName, const BYTE* data, DWORD size) {
  if (valueName == nullptr || data == nullptr || size == 0) return false;
  return SetValue(printer, nullptr, valueName, REG_BINARY, data, size) == ERROR_SUCCESS;
}

bool WritePrinterDataBinaryFrom(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName, const BYTE* data, DWORD size) {
  if (IsEmpty(valueName) || data == nullptr || size == 0) return false;
  return SetValue(printer, subKey, valueName, REG_BINARY, data, size) == ERROR_SUCCESS;
}

bool DeletePrinterDataValue(HANDLE printer, LPCWSTR subKey, LPCWSTR valueName) {
  if (IsEmpty(valueName)) return false;
  const WString key = PrinterDataKeyPath(subKey);
  return DeletePrinterDataExW(printer, key.c_str(), valueName) == ERROR_SUCCESS;
}

}  // namespace Otpf
