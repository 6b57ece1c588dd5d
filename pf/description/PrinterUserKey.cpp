/*
 * Keeps per-user printer settings in the registry and removes them when their printers go. Typed
 * reads, writes and value deletions that take a printer handle run through OnPrinterUserKey,
 * directly or by way of one another: it finds the per-printer path, makes the key first for a
 * write, and hands an access object to a small lambda. A CPrinterUserKeySnapshot living on the
 * thread answers the path look-ups for its own handle. Making a missing key first sweeps out keys
 * of vanished local printers, judged by the attributes each key holds as its default value.
 * CFavoriteRegInfo works beside this on a list of decoded saved-setting names.
 */
#include "pf/description/PrinterUserKey.h"

#include <algorithm>
#include <memory>
#include <new>

#include <shlwapi.h>
#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterId.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"

namespace Otpf {

namespace {

// Registry key names have at most 255 characters, so this holds any of them with its terminator.
constexpr DWORD kUserKeyNameChars = 260;

// An open key, closed at the end of the scope.
class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  // A copy would close the same handle a second time in its destructor.
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  // Call it once per object: a second successful open would overwrite m_key without closing the
  // first handle.
  bool Open(HKEY parent, const WString& path, REGSAM access) {
    return RegOpenKeyExW(parent, path.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
  }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// The printer's base key; false when its description cannot be loaded.
bool GetBaseKey(HANDLE printer, WString& key) {
  try {
    // The look-up reports failure by throwing; turning that into false here lets the callers test
    // one result.
    GetUserRegistryBaseKey(key, printer);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// An empty subKey gives the path itself, with no trailing backslash, so values then sit directly
// in the per-printer key.
WString WithSubKey(const WString& path, const WString& subKey) {
  return subKey.empty() ? path : path + W("\\") + subKey;
}

// The identities of the machine's local printers; false when any printer
// cannot be listed, opened or its identity read, since a partial list would
// make a live printer's key look stale.
bool LocalPrinterIds(std::vector<WString>& ids) {
  DWORD needed = 0;
  DWORD count = 0;
  // The first call only asks for the size. Success without a buffer means there is nothing to
  // list, and an empty list is a complete answer, hence true.
  if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  // Fewer bytes than one entry takes means no entry, so no second call is needed.
  if (needed < sizeof(PRINTER_INFO_4W)) return true;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  // The list can grow between the two calls; the second then fails and the answer is false, which
  // makes the caller delete nothing.
  if (!buffer || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.get(), needed, &needed, &count)) return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.get());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pPrinterName == nullptr) return false;
    // OpenPrinterW takes a non-const name, so it gets a writable copy.
    WString name = printers[i].pPrinterName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
      // A printer deleted since the listing owns no key any more.
      if (GetLastError() == ERROR_INVALID_PRINTER_NAME) continue;
      return false;
    }
    // A printer that never had an identity (another driver's) owns no key;
    // one whose identity is there but cannot be read may own any of them.
    DWORD type = REG_NONE;
    DWORD needed = 0;
    // Asking without a buffer separates "no such value" from "there but unreadable". A value that
    // exists typically answers ERROR_MORE_DATA here, so only ERROR_FILE_NOT_FOUND counts as
    // absent.
    const DWORD probe =
        GetPrinterDataExW(printer, kPrinterDriverDataKey, kPrinterIdValue, &type, nullptr, 0, &needed);
    WString id;
    const bool read = probe != ERROR_FILE_NOT_FOUND && ReadPrinterDataString(printer, nullptr, kPrinterIdValue, id);
    // Closed before the result is judged, so that the skip and the failure below both leave no
    // handle open.
    ClosePrinter(printer);
    if (probe == ERROR_FILE_NOT_FOUND) continue;
    if (!read) return false;
    ids.push_back(id);
  }
  return true;
}

// Deletes a key below the base key with its whole subtree.
bool DeleteBaseSubtree(HANDLE printer, LPCWSTR name) {
  // A subtree that is not there also answers false, because SHDeleteKeyW then reports an error.
  WString basePath;
  CRegKey base;
  if (!GetBaseKey(printer, basePath) || !base.Open(HKEY_CURRENT_USER, basePath, KEY_ALL_ACCESS)) return false;
  return SHDeleteKeyW(base.Get(), name) == ERROR_SUCCESS;
}

// Deletes a value when it is there as REG_SZ.
void DeleteStringValue(HKEY key, const WString& name) {
  // Only the type is asked for, so no data buffer is passed. A value of another type under the
  // same name is left alone.
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS && type == REG_SZ)
    RegDeleteValueW(key, name.c_str());
}

// Runs `body` on the access object of the per-printer key plus `subKey`;
// false, touching nothing, when the key cannot be determined (or, for a
// write, made).
template <class Body>
bool OnPrinterUserKey(HANDLE printer, const WString& subKey, bool write, Body&& body) {
  try {
    WString path;
    // The path comes first because CreatePrinterUserKey needs it, and because a printer without an
    // identity must stop here before any key is made.
    if (!GetPrinterUserKeyPath(printer, path)) return false;
    // Only writes get this far into making the key; a read or a value deletion for a printer
    // without one must not leave an empty key behind.
    if (write && !CreatePrinterUserKey(printer, path)) return false;
    CCurrentUserRegAccess key(WithSubKey(path, subKey));
    return body(key);
  } catch (const std::exception&) {
    return false;
  }
}

bool LookUpPrinterUserKeyPath(HANDLE printer, WString& keyPath) {
  try {
    WString id;
    // GetPrinterId may store a new identity when the printer has none, so even a look-up made for
    // a read can change the printer's data.
    if (!GetPrinterId(printer, &id)) return false;
    WString base;
    if (!GetBaseKey(printer, base)) return false;
    // Assigned only after both parts are known, so a failed look-up leaves the caller's string as
    // it was.
    keyPath = base + W("\\") + id;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool CPrinterUserKeySnapshot::Path(WString& keyPath) {
  if (!m_looked) {
    // A failure is remembered like a success: m_looked is set either way, and later asks answer
    // false without trying again.
    m_found = LookUpPrinterUserKeyPath(m_printer, m_path);
    m_looked = true;
  }
  if (m_found) keyPath = m_path;
  return m_found;
}

bool GetPrinterUserKeyPath(HANDLE printer, WString& keyPath) {
  CPrinterUserKeySnapshot* snapshot = CPrinterUserKeySnapshot::Current();
  // Handles are compared, not printers. A second handle to the same printer bypasses the snapshot
  // and gets a fresh look-up.
  if (snapshot != nullptr && snapshot->Printer() == printer) {
    try {
      // Copying the stored path can throw as well, and callers expect a plain false.
      return snapshot->Path(keyPath);
    } catch (const std::exception&) {
      return false;
    }
  }
  return LookUpPrinterUserKeyPath(printer, keyPath);
}

bool CreatePrinterUserKey(HANDLE printer, const WString& keyPath) {
  {
    // The inner scope closes this handle before the sweep below. A key that is already there
    // returns here, so its default value is not written again and the sweep is not repeated on
    // each write.
    CRegKey existing;
    if (existing.Open(HKEY_CURRENT_USER, keyPath, KEY_WRITE)) return true;
  }
  // Opens every local printer, which is slow; it is done only when a key is about to be made.
  DeleteStalePrinterUserKeys(printer);
  HKEY created = nullptr;
  // RegCreateKeyExW also makes missing parents, so the base key need not exist yet.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool stored = false;
  CPrinterInfo info(printer, 5);
  if (info.Load()) {
    const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
    // Stored under the unnamed default value as 4 raw bytes, the form in which
    // DeleteLocalPrinterUserKeys reads them back.
    stored = RegSetValueExW(created, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                            sizeof attributes) == ERROR_SUCCESS;
  }
  RegCloseKey(created);
  return stored;
}

std::vector<WString> EnumPrinterUserKeys(HANDLE printer) {
  std::vector<WString> names;
  try {
    WString base;
    CRegKey key;
    // A base key that does not exist yet gives an empty list, the same as one without subkeys.
    if (!GetBaseKey(printer, base) || !key.Open(HKEY_CURRENT_USER, base, KEY_READ)) return names;
    WCHAR name[kUserKeyNameChars] = {};
    for (DWORD index = 0;; ++index) {
      // RegEnumKeyExW replaces this with the length of the name it returned, so it must be reset
      // to the full buffer size for each index.
      DWORD chars = kUserKeyNameChars;
      // Any result but success ends the listing, the normal end being ERROR_NO_MORE_ITEMS.
      if (RegEnumKeyExW(key.Get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, std::min(chars, kUserKeyNameChars - 1));
    }
  } catch (const std::exception&) {
  }
  return names;
}

void DeleteStalePrinterUserKeys(HANDLE printer) {
  try {
    std::vector<WString> ids;
    // Without the full list of identities nothing may be called stale, so nothing is deleted.
    if (!LocalPrinterIds(ids)) return;
    std::vector<WString> stale = EnumPrinterUserKeys(printer);
    // What remains is not only stale keys: shared ones such as "CustomForms" match no identity
    // either. They survive because DeleteLocalPrinterUserKeys skips keys without attributes.
    std::erase_if(stale, [&](const WString& name) { return std::find(ids.begin(), ids.end(), name) != ids.end(); });
    if (!stale.empty()) DeleteLocalPrinterUserKeys(printer, stale);
  } catch (const std::exception&) {
  }
}

bool DeleteLocalPrinterUserKeys(HANDLE printer, const std::vector<WString>& keyNames) {
  WString basePath;
  CRegKey base;
  // Without a base key there is nothing to delete. False is kept for the one case of a network
  // connection's key, so this answers true.
  if (!GetBaseKey(printer, basePath) || !base.Open(HKEY_CURRENT_USER, basePath, KEY_ALL_ACCESS)) return true;
  bool result = true;
  for (const WString& name : keyNames) {
    // An empty name would open, and so delete, the base key itself.
    if (name.empty()) continue;
    DWORD attributes = 0;
    bool known = false;
    {
      // The scope closes the key before it is deleted below. A name without a key is skipped and
      // does not affect the answer.
      CRegKey key;
      if (!key.Open(base.Get(), name, KEY_QUERY_VALUE)) continue;
      DWORD size = sizeof attributes;
      // A default value longer than the 4 bytes offered fails with ERROR_MORE_DATA, and the key is
      // then kept as unknown.
      known = RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&attributes), &size) ==
              ERROR_SUCCESS;
    }
    if (!known) continue;
    // A bit test, since other flags may be set too: local and shared is 0x40 | 0x08 = 0x48, and
    // 0x48 & 0x40 is not zero, so the key goes. A network key with 0x10 gives 0 and stays.
    if (attributes & PRINTER_ATTRIBUTE_LOCAL) {
      SHDeleteKeyW(base.Get(), name.c_str());
    } else {
      result = false;  // a network connection's key is never removed here
    }
  }
  return result;
}

// "A/B" becomes "Favorite\0041002f0042". Without the encoding, a backslash in a name would split
// it into two key levels.
WString GetFavoriteKeyPath(const WString& settingName) { return W("Favorite\\") + WideToHex(settingName); }

bool ReadPrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, WString& text) {
  return OnPrinterUserKey(printer, subKey, false,
                          [&](CCurrentUserRegAccess& key) { return key.GetString(valueName.c_str(), text); });
}

bool ReadUserStringAt(const WString& keyPath, const WString& subKey, const WString& valueName, WString& text) {
  // No printer handle is involved, so neither the identity nor the base key is looked up again.
  try {
    CCurrentUserRegAccess key(WithSubKey(keyPath, subKey));
    return key.GetString(valueName.c_str(), text);
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadPrinterUserDword(HANDLE printer, const WString& subKey, const WString& valueName, DWORD& value) {
  return OnPrinterUserKey(printer, subKey, false,
                          [&](CCurrentUserRegAccess& key) { return key.GetDword(valueName.c_str(), value); });
}

bool ReadPrinterUserBinary(HANDLE printer, const WString& subKey, const WString& valueName, std::vector<BYTE>& bytes) {
  return OnPrinterUserKey(printer, subKey, false, [&](CCurrentUserRegAccess& key) {
    DWORD size = 0;
    // The first call fetches the size alone. An empty value is treated as missing.
    if (!key.GetBinary(valueName.c_str(), nullptr, size) || size == 0) return false;
    std::vector<BYTE> data(size);
    if (!key.GetBinary(valueName.c_str(), data.data(), size) || size == 0) return false;
    // The second call updates size, and only that many bytes are taken in case the value shrank in
    // between. With {9} already in bytes and {1, 2} stored, the result is {1, 2, 9}.
    bytes.insert(bytes.begin(), data.begin(), data.begin() + size);
    return true;
  });
}

std::unique_ptr<BYTE[]> ReadPrinterUserBinaryEx(HANDLE printer, const WString& subKey, const WString& valueName,
                                                DWORD& size) {
  // Starting from an empty vector matters, because ReadPrinterUserBinary adds to what is there.
  std::vector<BYTE> bytes;
  if (!ReadPrinterUserBinary(printer, subKey, valueName, bytes)) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bytes.size()]);
  if (!buffer) return nullptr;
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  // Set only on success; a null result leaves the caller's size unchanged.
  size = static_cast<DWORD>(bytes.size());
  return buffer;
}

bool ReadPrinterUserMultiString(HANDLE printer, const WString& subKey, const WString& valueName,
                                std::vector<WString>& strings) {
  return OnPrinterUserKey(printer, subKey, false,
                          [&](CCurrentUserRegAccess& key) { return key.GetMultiString(valueName.c_str(), strings); });
}

bool WritePrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, const WString& text) {
  return OnPrinterUserKey(printer, subKey, true,
                          [&](CCurrentUserRegAccess& key) { return key.SetString(valueName.c_str(), text); });
}

bool WritePrinterUserDword(HANDLE printer, const WString& subKey, const WString& valueName, DWORD value) {
  return OnPrinterUserKey(printer, subKey, true,
                          [&](CCurrentUserRegAccess& key) { return key.SetDword(valueName.c_str(), value); });
}

bool WritePrinterUserBinary(HANDLE printer, const WString& subKey, const WString& valueName,
                            const std::vector<BYTE>& bytes) {
  // An empty vector may pass a null pointer with size 0, which stores an empty value.
  return WritePrinterUserBinaryEx(printer, subKey, valueName, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool WritePrinterUserBinaryEx(HANDLE printer, const WString& subKey, const WString& valueName, const BYTE* data,
                              DWORD size) {
  return OnPrinterUserKey(printer, subKey, true,
                          [&](CCurrentUserRegAccess& key) { return key.SetBinary(valueName.c_str(), data, size); });
}

bool WritePrinterUserMultiString(HANDLE printer, const WString& subKey, const WString& valueName,
                                 const std::vector<WString>& strings) {
  return OnPrinterUserKey(printer, subKey, true,
                          [&](CCurrentUserRegAccess& key) { return key.SetMultiString(valueName.c_str(), strings); });
}

bool DeletePrinterUserValue(HANDLE printer, const WString& subKey, const WString& valueName) {
  // Passes false for write although it changes the registry, so that a deletion does not make the
  // per-printer key.
  return OnPrinterUserKey(printer, subKey, false,
                          [&](CCurrentUserRegAccess& key) { return key.DeleteValue(valueName.c_str()); });
}

bool RemovePrinterUserData(HANDLE printer) {
  try {
    WString id;
    // Reads the identity without making one, unlike GetPrinterId: a printer about to go should not
    // be given one.
    if (!ReadPrinterDataString(printer, nullptr, kPrinterIdValue, id) || id.empty()) return false;
    // False here means a network connection's key was kept, so its dialog choices are kept too and
    // the clean-up counts as done.
    if (!DeleteLocalPrinterUserKeys(printer, {id})) return true;
    if (!ReadPrinterDataString(printer, nullptr, kPrinterIdValue, id) || id.empty()) return true;
    CRegKey dontShow;
    // The key may not exist when no such box was ever answered; that is still a success.
    if (dontShow.Open(HKEY_CURRENT_USER, kDontShowAgainKey, KEY_ALL_ACCESS)) {
      DeleteStringValue(dontShow.Get(), id);
      DeleteStringValue(dontShow.Get(), id + W("IsInitialized"));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DeleteUserWaterMarkKey(HANDLE printer) { return DeleteBaseSubtree(printer, W("WaterMark")); }

bool DeleteUserCustomFormsKey(HANDLE printer) { return DeleteBaseSubtree(printer, W("CustomForms")); }

WString GetFavoriteKeyPathForPrinter(HANDLE printer) {
  try {
    WString base;
    // An empty path tells CFavoriteRegInfo::DeleteEntry that there is no key to work on.
    if (!GetBaseKey(printer, base)) return {};
    // Reading the identity, never making one: a printer without one has no
    // saved settings, and its path names no key.
    WString id;
    ReadPrinterDataString(printer, nullptr, kPrinterIdValue, id);
    return base + W("\\") + id + W("\\Favorite");
  } catch (const std::exception&) {
    return {};
  }
}

std::string HexKeyNameProblem(const WString& name) {
  if (name.empty()) return "the name is empty";
  // At four digits a unit, 63 units make 252 characters, while 64 would make 256 and pass the
  // limit of 255. A character outside the basic plane counts as two units.
  if (name.size() > kMaxHexKeyNameUnits)
    return "the name takes " + std::to_string(name.size()) + " UTF-16 units; at most " +
           std::to_string(kMaxHexKeyNameUnits) + " are kept";
  for (const WCHAR unit : name)
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) return "the name holds a control character";
  return {};
}

std::vector<WString>& EnumFavoriteKeys(CCurrentUserRegAccess& favorites, std::vector<WString>& names) {
  favorites.EnumSubKeys(names);
  // Decoded in place, so the order stays that of the hexadecimal key names.
  for (WString& name : names) name = HexToWide(name);
  return names;
}

// CFavoriteRegInfo ------------------------------------------------------------------------

CFavoriteRegInfo::CFavoriteRegInfo(HANDLE printer) : m_keyPath(GetFavoriteKeyPathForPrinter(printer)) { List(); }

// Needs m_keyPath, which the constructor sets in its initializer list before calling this.
void CFavoriteRegInfo::List() {
  CCurrentUserRegAccess favorites(m_keyPath);
  EnumFavoriteKeys(favorites, m_names);
}

WString CFavoriteRegInfo::GetName(size_t index) { return index < m_names.size() ? m_names[index] : WString(); }

bool CFavoriteRegInfo::FindIndex(const WString& name, size_t& index) {
  const auto it = std::find(m_names.begin(), m_names.end(), name);
  if (it == m_names.end()) return false;
  // Written only when the name is found. The index holds until the next DeleteEntry, which lists
  // the names anew and may shift them.
  index = static_cast<size_t>(it - m_names.begin());
  return true;
}

size_t CFavoriteRegInfo::GetCount() { return m_names.size(); }

bool CFavoriteRegInfo::DeleteEntry(const WString& name) {
  if (m_keyPath.empty()) return false;
  CRegKey favorites;
  // An empty name would name the "Favorite" key itself.
  if (name.empty()) return favorites.Open(HKEY_CURRENT_USER, m_keyPath, KEY_READ);
  if (!favorites.Open(HKEY_CURRENT_USER, m_keyPath, KEY_ALL_ACCESS)) return false;
  // The result is ignored, so a setting that was never saved still ends in true. Deleting through
  // the encoded name keeps a backslash in it from reaching a deeper key.
  SHDeleteKeyW(favorites.Get(), WideToHex(name).c_str());
  // Listed again whether or not a key went, so the names follow the registry.
  List();
  return true;
}

}  // namespace Otpf
