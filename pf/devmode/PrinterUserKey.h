#pragma once
// The driver's per-user keys under HKEY_CURRENT_USER: the base key named by
// the device description ("Software\" + "*RegSubKey:"), one key per printer
// below it named by the printer's identity "PRNID", and the keys that
// callers name below that (saved settings under "Favorite", ...).
//
// A per-printer key is made by the first write for its printer; its default
// value (REG_BINARY, 4 bytes) keeps the printer's attributes of that time,
// so that keys left behind by deleted local printers can be told from those
// of network connections and removed.

#include <vector>

#include <windows.h>

namespace Otpf {

// The per-printer key path: base key, "\" and the printer's identity. False
// when the printer has no identity and none can be stored, or its
// description cannot be loaded.
bool GetPrinterUserKeyPath(HANDLE printer, WString& keyPath);

// Makes the per-printer key when it is missing: first removes the keys of
// local printers that no longer exist, then creates the key and stores the
// printer's attributes (GetPrinter level 5) as its default value. True when
// the key was there or that value was written.
bool CreatePrinterUserKey(HANDLE printer, const WString& keyPath);

// The subkey names of the printer's base key (per-printer keys and the keys
// that the driver's printers share).
std::vector<WString> EnumPrinterUserKeys(HANDLE printer);

// Removes the per-printer keys whose identity belongs to no local printer
// any more (DeleteLocalPrinterUserKeys decides which may go).
void DeleteStalePrinterUserKeys(HANDLE printer);

// Deletes, with their subtrees, those of the named per-printer keys whose
// stored attributes mark a local printer. A key of a network connection
// stays and makes the answer false; a key without readable attributes stays.
bool DeleteLocalPrinterUserKeys(HANDLE printer, const std::vector<WString>& keyNames);

// The path, relative to the per-printer key, of a saved setting: "Favorite",
// "\" and the name as WideToHex gives it, so any character may be in it.
WString GetFavoriteKeyPath(const WString& settingName);

// A REG_SZ value under the per-printer key plus `subKey` (none when empty).
bool ReadPrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, WString& text);

// Creates the per-printer key when needed and stores a REG_SZ value under it
// plus `subKey`. False, touching nothing, when the key cannot be determined.
bool WritePrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, const WString& text);

}  // namespace Otpf
