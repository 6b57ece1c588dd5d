/*
 * Keeps per-user settings of a printer in the registry, under a path built from the driver's base
 * key and the printer's identity. Reads and writes of strings both resolve that path first, but
 * only a write goes on to make the key. Making a missing key first sweeps out leftovers: the
 * subkeys of the base key are compared with the identities of the local printers, and the
 * attributes stored in each unmatched key decide whether it goes. Registry and description
 * failures come back as false or an empty list.
 */
#include "pf/devmode/PrinterUserKey.h"

#include <algorithm>
#include <memory>
#include <new>

#include <shlwapi.h>
#include <winspool.h>
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterId.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/CurrentUserRegAccess.h"

namespace Otpf {

namespace {

// Registry key names have at most 255 characters, so a name and its terminating null fit.
constexpr DWORD kUserKeyNameChars = 260;

// An open key, closed at the end of the scope.
class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  bool Open(HKEY parent, const WString& path, REGSAM access) {
    return RegOpenKeyExW(parent, path.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
  }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// The printer's base key; false when its description cannot be loaded.
bool GetBaseKey(HANDLE printer, WString& key) {
  // Turning the exception into false here matters to DeleteLocalPrinterUserKeys, which calls this
  // outside any try block.
  try {
    GetUserRegistryBaseKey(key, printer);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

WString WithSubKey(const WString& path, const WString& subKey) {
  return subKey.empty() ? path : path + W("\\") + subKey;
}

// The identities of the machine's local printers.
std::vector<WString> LocalPrinterIds() {
  std::vector<WString> ids;
  DWORD needed = 0;
  DWORD count = 0;
  // This call has no buffer and serves only to learn the size; the second call fills the entries
  // and the count.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed < sizeof(PRINTER_INFO_4W)) return ids;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.get(), needed, &needed, &count)) return ids;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.get());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pPrinterName == nullptr) continue;
    // OpenPrinterW takes a non-const name, hence the copy.
    WString name = printers[i].pPrinterName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) continue;
    WString id;
    if (ReadPrinterDataString(printer, nullptr, kPrinterIdValue, id)) ids.push_back(id);
    ClosePrinter(printer);
  }
  return ids;
}

}  // namespace

bool GetPrinterUserKeyPath(HANDLE printer, WString& keyPath) {
  try {
    WString id;
    if (!GetPrinterId(printer, &id)) return false;
    WString base;
    if (!GetBaseKey(printer, base)) return false;
    // The caller's string is assigned only after both lookups succeed, so a false return leaves it
    // as it was.
    keyPath = base + W("\\") + id;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CreatePrinterUserKey(HANDLE printer, const WString& keyPath) {
  {
    // An existing key is accepted as it is, without refreshing its stored attributes. The block
    // closes this handle before the cleanup below starts deleting keys.
    CRegKey existing;
    if (existing.Open(HKEY_CURRENT_USER, keyPath, KEY_WRITE)) return true;
  }
  // Runs only when a key is missing, so ordinary writes do not pay for enumerating the printers.
  DeleteStalePrinterUserKeys(printer);
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool stored = false;
  CPrinterInfo info(printer, 5);
  if (info.Load()) {
    const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
    stored = RegSetValueExW(created, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                            sizeof attributes) == ERROR_SUCCESS;
  }
  RegCloseKey(created);
  return stored;
}

// Collects the names completely before anyone deletes: removing subkeys during an enumeration by
// index would shift the remaining ones and skip some.
std::vector<WString> EnumPrinterUserKeys(HANDLE printer) {
  std::vector<WString> names;
  try {
    WString base;
    CRegKey key;
    if (!GetBaseKey(printer, base) || !key.Open(HKEY_CURRENT_USER, base, KEY_READ)) return names;
    WCHAR name[kUserKeyNameChars] = {};
    for (DWORD index = 0;; ++index) {
      // Goes in as the buffer's capacity and comes back as the name's length without the null, so
      // it must be set again for each call.
      DWORD chars = kUserKeyNameChars;
      if (RegEnumKeyExW(key.Get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, std::min(chars, kUserKeyNameChars - 1));
    }
  } catch (const std::exception&) {
  }
  return names;
}

void DeleteStalePrinterUserKeys(HANDLE printer) {
  try {
    const std::vector<WString> ids = LocalPrinterIds();
    std::vector<WString> stale = EnumPrinterUserKeys(printer);
    // What remains is only a candidate: keys of network connections and shared keys match no local
    // identity either, and are sorted out by their stored attributes.
    std::erase_if(stale, [&](const WString& name) { return std::find(ids.begin(), ids.end(), name) != ids.end(); });
    if (!stale.empty()) DeleteLocalPrinterUserKeys(printer, stale);
  } catch (const std::exception&) {
  }
}

bool DeleteLocalPrinterUserKeys(HANDLE printer, const std::vector<WString>& keyNames) {
  WString basePath;
  CRegKey base;
  // Without a base key there is nothing to delete, which counts as success.
  if (!GetBaseKey(printer, basePath) || !base.Open(HKEY_CURRENT_USER, basePath, KEY_ALL_ACCESS)) return true;
  bool result = true;
  for (const WString& name : keyNames) {
    // An empty name would open, and so delete, the base key itself.
    if (name.empty()) continue;
    DWORD attributes = 0;
    bool known = false;
    {
      // The inner block closes the key before SHDeleteKeyW removes it.
      CRegKey key;
      if (!key.Open(base.Get(), name, KEY_QUERY_VALUE)) continue;
      // Limits the read to four bytes: a longer default value makes the query fail, and the key is
      // then kept.
      DWORD size = sizeof attributes;
      known = RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&attributes), &size) ==
              ERROR_SUCCESS;
    }
    if (!known) continue;
    if (attributes & PRINTER_ATTRIBUTE_LOCAL) {
      SHDeleteKeyW(base.Get(), name.c_str());
    } else {
      // The loop goes on, so local keys later in the list are still deleted.
      result = false;  // a network connection's key is never removed here
    }
  }
  return result;
}

WString GetFavoriteKeyPath(const WString& settingName) { return W("Favorite\\") + WideToHex(settingName); }

bool ReadPrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, WString& text) {
  try {
    WString path;
    if (!GetPrinterUserKeyPath(printer, path)) return false;
    return CCurrentUserRegAccess(WithSubKey(path, subKey)).GetString(valueName.c_str(), text);
  } catch (const std::exception&) {
    return false;
  }
}

bool WritePrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, const WString& text) {
  try {
    WString path;
    // The path must be known before the key can be made; if either step fails, no value is
    // written.
    if (!GetPrinterUserKeyPath(printer, path) || !CreatePrinterUserKey(printer, path)) return false;
    return CCurrentUserRegAccess(WithSubKey(path, subKey)).SetString(valueName.c_str(), text);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Otpf
