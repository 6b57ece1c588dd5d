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

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/ThreadScope.h"

namespace Otpf {

class CCurrentUserRegAccess;

// Where the shell's "do not show again" message boxes and the
// "WarningDisplaying" feature keep their per-printer choices.
inline constexpr WCHAR kDontShowAgainKey[] =
    W("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain");

// The per-printer key path: base key, "\" and the printer's identity. False
// when the printer has no identity and none can be stored, or its
// description cannot be loaded.
bool GetPrinterUserKeyPath(HANDLE printer, WString& keyPath);

// While one lives, the thread looks the printer's key path up once (with the
// identity behind it, which a handle without the right to store one would
// otherwise try to make at every look-up) and answers every later look-up
// for that printer handle from it: the scopes of one settings object open
// against one view of it. The inner of two nested ones is the one used.
class CPrinterUserKeySnapshot : public CThreadScope<CPrinterUserKeySnapshot> {
 public:
  explicit CPrinterUserKeySnapshot(HANDLE printer) : m_printer(printer) {}

  HANDLE Printer() const { return m_printer; }
  // The path looked up, and whether there is one; looked up at the first ask.
  bool Path(WString& keyPath);

 private:
  HANDLE m_printer;
  bool m_looked = false;
  bool m_found = false;
  WString m_path;
};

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

// The names of saved settings, watermarks and local custom forms are kept as
// registry keys in their hexadecimal form, four digits a UTF-16 unit: 63
// units fill the 255 characters of a key name and fit the listings.
inline constexpr size_t kMaxHexKeyNameUnits = 63;
// Why a name cannot be kept as such a key, for every way a name comes in
// (the dialogs, a file, the command line): empty, more units than the key
// holds (counted as stored, not as characters), or holding a control
// character (U+0000 to U+001F, U+007F to U+009F). Empty when it can.
std::string HexKeyNameProblem(const WString& name);

// Reads of values under the per-printer key plus `subKey` (none when
// empty). False, the output untouched, when the key or value is missing or
// of the wrong type; the lists are emptied first.
bool ReadPrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, WString& text);
// The same below a per-printer key path already found (GetPrinterUserKeyPath).
bool ReadUserStringAt(const WString& keyPath, const WString& subKey, const WString& valueName, WString& text);
bool ReadPrinterUserDword(HANDLE printer, const WString& subKey, const WString& valueName, DWORD& value);
// A REG_BINARY value of at least one byte, inserted at the front of `bytes`.
bool ReadPrinterUserBinary(HANDLE printer, const WString& subKey, const WString& valueName, std::vector<BYTE>& bytes);
// The same in a new buffer, with its size in `size`; null on failure.
std::unique_ptr<BYTE[]> ReadPrinterUserBinaryEx(HANDLE printer, const WString& subKey, const WString& valueName,
                                                DWORD& size);
bool ReadPrinterUserMultiString(HANDLE printer, const WString& subKey, const WString& valueName,
                                std::vector<WString>& strings);

// Writes: the per-printer key is made when needed (CreatePrinterUserKey),
// then the value is stored under it plus `subKey`. False, touching nothing,
// when the key cannot be determined or made.
bool WritePrinterUserString(HANDLE printer, const WString& subKey, const WString& valueName, const WString& text);
bool WritePrinterUserDword(HANDLE printer, const WString& subKey, const WString& valueName, DWORD value);
bool WritePrinterUserBinary(HANDLE printer, const WString& subKey, const WString& valueName,
                            const std::vector<BYTE>& bytes);
bool WritePrinterUserBinaryEx(HANDLE printer, const WString& subKey, const WString& valueName, const BYTE* data,
                              DWORD size);
bool WritePrinterUserMultiString(HANDLE printer, const WString& subKey, const WString& valueName,
                                 const std::vector<WString>& strings);

// Removes a value under the per-printer key plus `subKey`; never makes the key.
bool DeletePrinterUserValue(HANDLE printer, const WString& subKey, const WString& valueName);

// The clean-up when a printer (or a connection to one) goes: the per-printer
// key of a local printer with its subtree, then the printer's two "do not
// show again" values. A network connection's key stays. False only when the
// printer has no identity.
bool RemovePrinterUserData(HANDLE printer);

// The keys that all printers of the driver share, with their subtrees.
bool DeleteUserWaterMarkKey(HANDLE printer);
bool DeleteUserCustomFormsKey(HANDLE printer);

// The full path of the printer's "Favorite" key. A printer without an
// identity gets a path that names no key (none is made here).
WString GetFavoriteKeyPathForPrinter(HANDLE printer);
// The saved-setting names under a "Favorite" key: its subkey names turned
// back with HexToWide. Answers `names`.
std::vector<WString>& EnumFavoriteKeys(CCurrentUserRegAccess& favorites, std::vector<WString>& names);

// The names of one printer's saved settings, as the registry held them when
// the object was made or last changed through it.
class CFavoriteRegInfo {
 public:
  explicit CFavoriteRegInfo(HANDLE printer);
  virtual ~CFavoriteRegInfo() = default;

  // The name at `index`; empty when out of range.
  virtual WString GetName(size_t index);
  // Exact, case-sensitive.
  virtual bool FindIndex(const WString& name, size_t& index);
  virtual size_t GetCount();
  // Deletes the saved setting's key and lists the names again. False only
  // when the "Favorite" key cannot be opened; true when there was no such
  // setting.
  virtual bool DeleteEntry(const WString& name);

  const WString& GetKeyPath() const { return m_keyPath; }

 private:
  void List();

  std::vector<WString> m_names;
  WString m_keyPath;
};

}  // namespace Otpf
