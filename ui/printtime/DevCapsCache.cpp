/*
 * Keeps capability answers in two places, the current user's registry key and the printer's own
 * data, each entry holding a count, optional data and a digest of the printer settings it was
 * computed under. A load recomputes that digest and refuses an entry whose digest differs, so a
 * settings change retires old answers without deleting them. Time stamps add two further checks: a
 * user entry may be a few seconds old, or may match the printer's entry stamp and, on request, the
 * forms database. The validity check also records stamps in the object, which the later copy calls
 * write to the user's key.
 */
#include "ui/printtime/DevCapsCache.h"

#include <cstring>
#include <vector>

#include <winreg.h>
#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterData.h"
#include "pf/description/PrinterUserKey.h"

namespace Otui {
namespace {

constexpr WCHAR kData[] = W("Data");
constexpr WCHAR kResult[] = W("Result");
// Holds one of two formats in a user entry: a 16-byte SYSTEMTIME for the short-term check, or an
// 8-byte FILETIME copied from the printer's entry. Readers demand the exact size, so neither kind
// passes for the other.
constexpr WCHAR kUpdateTime[] = W("UpdateTime");
// Lies on the capabilities key itself, not in an entry, so one value serves all entries below it.
constexpr WCHAR kFormDBTime[] = W("FormDBTime");
constexpr WCHAR kSettingsStamp[] = W("SettingsStamp");

// The printer data whose values the answers read: the packages of the
// installable options and of the printer's own settings.
struct StampedValue {
  const WCHAR* subKey;
  const WCHAR* value;
};
// The digest runs over these in array order, so adding, removing or reordering a row makes stored
// entries fail their settings check until they are computed again.
constexpr StampedValue kStampedValues[] = {
    {W("DriverSettings\\DeviceOptions"), W("PackageData_DeviceOptions_Ex")},
    {W("DriverSettings"), W("PackageData_DriverSettings_Ex")},
};

// FNV-1a, 64 bits: a change of any byte changes the digest.
void Digest(UINT64& hash, const BYTE* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
}

// A zero time marks a member stamp as not set; the copy functions then write nothing.
bool IsZero(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }
bool Same(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

// A user key opened for reading once, for the values read from it
// together: every open looks the whole path up again.
class CUserKeyReader {
 public:
  explicit CUserKeyReader(const WString& path) {
    // A failed open leaves a null handle, on which the read methods report failure, so callers
    // need no separate check for a missing key.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS) m_key = nullptr;
  }
  ~CUserKeyReader() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  // The destructor closes the handle, so a copy would close it twice.
  CUserKeyReader(const CUserKeyReader&) = delete;
  CUserKeyReader& operator=(const CUserKeyReader&) = delete;

  // A REG_BINARY value of exactly `size` bytes, read in one call: a longer
  // one does not fit the buffer, a shorter one reads short.
  bool ReadExact(LPCWSTR value, void* buffer, DWORD size) const {
    if (m_key == nullptr) return false;
    // Reading goes through a temporary buffer, so a value of the wrong type or length leaves the
    // caller's buffer untouched.
    std::vector<BYTE> bytes(size);
    DWORD type = REG_NONE;
    DWORD read = size;
    // With a size of 0 the null data pointer turns this into a size query, and only an empty value
    // then passes the length test.
    if (RegQueryValueExW(m_key, value, nullptr, &type, size != 0 ? bytes.data() : nullptr, &read) != ERROR_SUCCESS ||
        type != REG_BINARY || read != size)
      return false;
    if (size != 0) std::memcpy(buffer, bytes.data(), size);
    return true;
  }
  // Whether the value is there (of any type).
  bool Has(LPCWSTR value) const {
    return m_key != nullptr && RegQueryValueExW(m_key, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  bool ReadDword(LPCWSTR value, DWORD& out) const {
    if (m_key == nullptr) return false;
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(m_key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
      return false;
    out = data;
    return true;
  }

 private:
  HKEY m_key = nullptr;
};

// The entry's "Result", and with an output its "Data" of exactly
// `sizeOf(result)` bytes: count and data from the one entry, computed under
// the printer data of `settings`.
bool ReadUserEntry(const CUserKeyReader& entry, UINT64 settings, void* output, const CapsDataSize& sizeOf,
                   LONG& result) {
  UINT64 computedUnder = 0;
  // The digest is tested first, so an entry from other settings is dropped before the output is
  // written. `result` is set only on success.
  if (!entry.ReadExact(kSettingsStamp, &computedUnder, sizeof computedUnder) || computedUnder != settings) return false;
  DWORD stored = 0;
  if (!entry.ReadDword(kResult, stored)) return false;
  // Count and data come from one entry, and the data must be exactly what
  // that count takes: the caller sized its buffer from such a count.
  if (output != nullptr) {
    // `sizeOf` turns the count into bytes: with 8 bytes per resolution, a count of 3 needs exactly
    // 24 bytes of data. A size of 0 means the count is the whole answer, and the data value is not
    // read.
    const DWORD size = sizeOf(stored);
    if (size != 0 && !entry.ReadExact(kData, output, size)) return false;
  }
  // The count is stored as a DWORD and cast back, so a negative result survives: -1 is kept as
  // 0xFFFFFFFF and read as -1.
  result = static_cast<LONG>(stored);
  return true;
}

// A REG_BINARY printer-data value of exactly `size` bytes.
bool ReadPrinterExact(HANDLE printer, const WString& subKey, LPCWSTR value, void* buffer, DWORD size) {
  std::vector<BYTE> bytes;
  if (!Otpf::ReadPrinterDataBinary(printer, subKey.c_str(), value, bytes) || bytes.size() != size) return false;
  std::memcpy(buffer, bytes.data(), size);
  return true;
}

// The forms database's last-write time.
bool FormsLastWrite(FILETIME& time) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsDatabaseKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &time);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool IsInThePast(const FILETIME& time) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Strictly earlier: a time equal to the clock is refused too, since another write could still
  // fall on that same time and go unnoticed.
  return CompareFileTime(&now, &time) > 0;
}

}  // namespace

UINT64 CDevCapsCache::PrinterSettingsStamp() const {
  UINT64 hash = 0xCBF29CE484222325ull;
  for (const StampedValue& stamped : kStampedValues) {
    std::vector<BYTE> bytes;
    // A value that cannot be read counts as empty, so its later appearance with content changes
    // the digest.
    if (!Otpf::ReadPrinterDataBinary(m_printer, stamped.subKey, stamped.value, bytes)) bytes.clear();
    const UINT64 size = bytes.size();
    // The length goes in before the bytes to fix where one value ends. Without it, "AB" then "C"
    // would digest the same as "A" then "BC".
    Digest(hash, reinterpret_cast<const BYTE*>(&size), sizeof size);
    Digest(hash, bytes.data(), bytes.size());
  }
  return hash;
}

CDevCapsCache::CDevCapsCache(HANDLE printer, bool stamping) : m_printer(printer), m_stamping(stamping) {
  // One time for the object's whole life: entries stamped through it for the printer carry the
  // same value.
  GetSystemTimeAsFileTime(&m_creationTime);
}

WString CDevCapsCache::GetUserEntryPath(const WString& userKey, const WString& name) {
  return userKey + W("\\") + kCapabilitiesKey + W("\\") + name;
}

WString CDevCapsCache::GetPrinterEntryPath(const WString& name) { return WString(kCapabilitiesKey) + W("\\") + name; }

bool CDevCapsCache::GetUserKeyPath(WString& path) {
  if (m_printer == nullptr || !Otpf::GetPrinterUserKeyPath(m_printer, path)) return false;
  // The key must already exist; otherwise the user-side loads and saves give up.
  return Otpf::CCurrentUserRegAccess(path).KeyExists();
}

bool CDevCapsCache::SaveToUser(const WString& name, const BYTE* data, DWORD size, LONG result, bool stamp) {
  WString userKey;
  if (!GetUserKeyPath(userKey)) return false;
  Otpf::CCurrentUserRegAccess entry(GetUserEntryPath(userKey, name));
  // Taken before anything is written, and stored last, after the data and the count it vouches
  // for.
  const UINT64 settings = PrinterSettingsStamp();
  if (data != nullptr && !entry.SetBinary(kData, data, size)) return false;
  if (!entry.SetDword(kResult, static_cast<DWORD>(result)) ||
      !entry.SetBinary(kSettingsStamp, reinterpret_cast<const BYTE*>(&settings), sizeof settings))
    return false;
  if (stamp) StampUserEntry(name);
  return true;
}

bool CDevCapsCache::LoadFromUser(const WString& name, void* output, const CapsDataSize& sizeOf, LONG& result) {
  WString userKey;
  // The right side runs only once the path is known, and the temporary reader stays open until the
  // whole expression is done.
  return GetUserKeyPath(userKey) && ReadUserEntry(CUserKeyReader(GetUserEntryPath(userKey, name)),
                                                  PrinterSettingsStamp(), output, sizeOf, result);
}

bool CDevCapsCache::SaveToPrinterData(const WString& name, const BYTE* data, DWORD size, LONG result) {
  const WString path = GetPrinterEntryPath(name);
  const UINT64 settings = PrinterSettingsStamp();
  // Null data stores a count alone. The update time is not written here; StampPrinterData does
  // that separately.
  if (data != nullptr && !Otpf::WritePrinterDataBinaryFrom(m_printer, path.c_str(), kData, data, size)) return false;
  return Otpf::WritePrinterDataDword(m_printer, path.c_str(), kResult, static_cast<DWORD>(result)) &&
         Otpf::WritePrinterDataBinaryFrom(m_printer, path.c_str(), kSettingsStamp,
                                          reinterpret_cast<const BYTE*>(&settings), sizeof settings);
}

bool CDevCapsCache::LoadFromPrinterData(const WString& name, void* output, const CapsDataSize& sizeOf, LONG& result) {
  const WString path = GetPrinterEntryPath(name);
  UINT64 computedUnder = 0;
  if (!ReadPrinterExact(m_printer, path, kSettingsStamp, &computedUnder, sizeof computedUnder) ||
      computedUnder != PrinterSettingsStamp())
    return false;
  DWORD stored = 0;
  if (!Otpf::ReadPrinterDataDword(m_printer, path.c_str(), kResult, stored)) return false;
  if (output != nullptr) {
    const DWORD size = sizeOf(stored);
    if (size != 0 && !ReadPrinterExact(m_printer, path, kData, output, size)) return false;
  }
  result = static_cast<LONG>(stored);
  return true;
}

bool CDevCapsCache::IsRecent(const WString& name) {
  WString userKey;
  if (!GetUserKeyPath(userKey)) return false;
  SYSTEMTIME stamp{};
  if (!CUserKeyReader(GetUserEntryPath(userKey, name)).ReadExact(kUpdateTime, &stamp, sizeof stamp)) return false;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // The hour must match as well, so a stamp of 9:59:58 is not recent at 10:00:05, though only 7
  // seconds have passed. The cost is one more computation.
  if (stamp.wYear != now.wYear || stamp.wMonth != now.wMonth || stamp.wDay != now.wDay || stamp.wHour != now.wHour)
    return false;
  const DWORD nowSeconds = static_cast<DWORD>(now.wMinute) * 60 + now.wSecond;
  const DWORD stampSeconds = static_cast<DWORD>(stamp.wMinute) * 60 + stamp.wSecond;
  // Unsigned: a stamp from the future reads as long ago.
  return nowSeconds - stampSeconds <= 10;
}

bool CDevCapsCache::IsValid(const WString& userKey, const WString& name, bool checkForms) {
  FILETIME user{};
  const bool haveUser = CUserKeyReader(GetUserEntryPath(userKey, name)).ReadExact(kUpdateTime, &user, sizeof user);
  return IsValidStamp(haveUser ? &user : nullptr, userKey, name, checkForms);
}

bool CDevCapsCache::LoadValidFromUser(const WString& userKey, const WString& name, bool checkForms, void* output,
                                      const CapsDataSize& sizeOf, LONG& result) {
  // The entry's stamp, count and data are read through one open of it.
  const CUserKeyReader entry(GetUserEntryPath(userKey, name));
  FILETIME user{};
  const bool haveUser = entry.ReadExact(kUpdateTime, &user, sizeof user);
  // The stamp check must come first: it refreshes the member stamps even when it fails, and the
  // data is read only if it succeeds.
  return IsValidStamp(haveUser ? &user : nullptr, userKey, name, checkForms) &&
         ReadUserEntry(entry, PrinterSettingsStamp(), output, sizeOf, result);
}

bool CDevCapsCache::IsValidStamp(const FILETIME* userStamp, const WString& userKey, const WString& name,
                                 bool checkForms) {
  // Cleared on every check, so CopyStampToUser can never write a stamp left from another entry's
  // check.
  m_printerStamp = {};
  const bool haveUser = userStamp != nullptr;
  const FILETIME user = haveUser ? *userStamp : FILETIME{};
  FILETIME printer{};
  const bool havePrinter = ReadPrinterExact(m_printer, GetPrinterEntryPath(name), kUpdateTime, &printer, sizeof printer);
  if (havePrinter) m_printerStamp = printer;
  // Without the forms check, the forms members keep whatever an earlier check left in them.
  if (!checkForms) return haveUser && havePrinter && Same(user, printer);

  // The forms time is taken even when the stamps already say no: the copy
  // that the model then computes carries it, so the next query can use it.
  const bool stamped = haveUser && havePrinter && Same(user, printer);
  // Assumed uncertain until the forms time has been read and lies in the past; each early return
  // below leaves it so.
  m_formsUncertain = true;
  m_formsTime = {};
  const CUserKeyReader capabilities(userKey + W("\\") + kCapabilitiesKey);
  FILETIME userForms{};
  // A missing value is accepted and leaves a zero time, which differs from a real write time, so
  // the current one is recorded below. A value of the wrong type or size ends the check instead.
  if (capabilities.Has(kFormDBTime) && !capabilities.ReadExact(kFormDBTime, &userForms, sizeof userForms))
    return false;
  FILETIME lastWrite{};
  if (!FormsLastWrite(lastWrite)) return false;
  if (!IsInThePast(lastWrite)) return false;
  m_formsUncertain = false;
  if (Same(userForms, lastWrite)) return stamped;
  // Kept for WriteFormDBTimeToUser. The answer is still refused this time, because it was computed
  // under another state of the forms.
  m_formsTime = lastWrite;
  return false;
}

bool CDevCapsCache::IsFormDBUnchanged() {
  FILETIME stored{};
  // With no stored time there is nothing to compare, and the uncertainty flag keeps its earlier
  // value.
  if (!ReadPrinterExact(m_printer, kCapabilitiesKey, kFormDBTime, &stored, sizeof stored)) return false;
  m_formsUncertain = true;
  FILETIME lastWrite{};
  if (!FormsLastWrite(lastWrite) || !IsInThePast(lastWrite)) return false;
  m_formsUncertain = false;
  return Same(stored, lastWrite);
}

bool CDevCapsCache::StampPrinterData(const WString& name) {
  // With stamping off this counts as success, so callers can go on as if the stamp had been
  // written.
  if (!m_stamping) return true;
  return Otpf::WritePrinterDataBinaryFrom(m_printer, GetPrinterEntryPath(name).c_str(), kUpdateTime,
                                          reinterpret_cast<const BYTE*>(&m_creationTime), sizeof m_creationTime);
}

void CDevCapsCache::CopyStampToUser(const WString& name) {
  // Relies on an earlier validity check for the same name having found the printer's stamp.
  // Copying that value, not the current time, is what makes the two stamps equal at the next
  // check.
  if (IsZero(m_printerStamp)) return;
  WString userKey;
  if (!GetUserKeyPath(userKey)) return;
  Otpf::CCurrentUserRegAccess(GetUserEntryPath(userKey, name))
      .SetBinary(kUpdateTime, reinterpret_cast<const BYTE*>(&m_printerStamp), sizeof m_printerStamp);
}

bool CDevCapsCache::WriteFormDBTimeToPrinterData() {
  FILETIME lastWrite{};
  if (!FormsLastWrite(lastWrite)) return false;
  return Otpf::WritePrinterDataBinaryFrom(m_printer, kCapabilitiesKey, kFormDBTime,
                                          reinterpret_cast<const BYTE*>(&lastWrite), sizeof lastWrite);
}

void CDevCapsCache::WriteFormDBTimeToUser() {
  // Set only when the last forms check found a trustworthy time that differs from the user's, so
  // an up-to-date value is not rewritten.
  if (IsZero(m_formsTime)) return;
  WString userKey;
  if (!GetUserKeyPath(userKey)) return;
  Otpf::CCurrentUserRegAccess(userKey + W("\\") + kCapabilitiesKey)
      .SetBinary(kFormDBTime, reinterpret_cast<const BYTE*>(&m_formsTime), sizeof m_formsTime);
}

bool CDevCapsCache::IsLocalPrinter() {
  DWORD needed = 0;
  // The first call only asks for the size. The buffer must hold the strings behind the structure
  // too, so it can be larger than the structure; if the call leaves the size at 0, the next test
  // ends it.
  GetPrinterW(m_printer, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(m_printer, 4, buffer.data(), needed, &needed)) return false;
  return (reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->Attributes & PRINTER_ATTRIBUTE_LOCAL) != 0;
}

void CDevCapsCache::StampUserEntry(const WString& name) {
  WString userKey;
  if (!GetUserKeyPath(userKey)) return;
  SYSTEMTIME now{};
  // UTC, as in IsRecent, so a change of time zone or daylight saving does not disturb the
  // comparison.
  GetSystemTime(&now);
  Otpf::CCurrentUserRegAccess(GetUserEntryPath(userKey, name))
      .SetBinary(kUpdateTime, reinterpret_cast<const BYTE*>(&now), sizeof now);
}

}  // namespace Otui
