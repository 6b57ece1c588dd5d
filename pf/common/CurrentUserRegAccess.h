#pragma once
// Typed access to one registry key under HKEY_CURRENT_USER, where the
// framework keeps every value that belongs to one user. The object holds
// only the key path: each operation opens and closes the key itself. Writes
// create a missing key; reads fail when it is missing.

#include <map>
#include <vector>

#include <windows.h>

namespace Otpf {

class CCurrentUserRegAccess {
 public:
  explicit CCurrentUserRegAccess(WString keyPath) : m_keyPath(std::move(keyPath)) {}
  virtual ~CCurrentUserRegAccess() = default;

  // REG_MULTI_SZ: each string with its zero, then one more zero.
  virtual bool SetMultiString(LPCWSTR valueName, const std::vector<WString>& strings);
  // REG_DWORD, 4 bytes.
  virtual bool SetDword(LPCWSTR valueName, DWORD value);
  // REG_BINARY.
  virtual bool SetBinary(LPCWSTR valueName, const BYTE* data, DWORD size);
  // REG_SZ with its terminating zero.
  virtual bool SetString(LPCWSTR valueName, const WString& text);
  // Clears the list, then reads a non-empty REG_MULTI_SZ value: its strings
  // up to the first empty one.
  virtual bool GetMultiString(LPCWSTR valueName, std::vector<WString>& strings);
  // A value of at most 4 bytes, whatever its type; `value` is set only on
  // success (a shorter value fills only its own bytes).
  virtual bool GetDword(LPCWSTR valueName, DWORD& value);
  // A REG_BINARY value. With a null buffer only its size is answered in
  // `size`. With a buffer, `size` is the buffer's capacity on entry: the
  // value is read when it fits and `size` becomes its size; when it does not
  // fit the answer is false with the needed size. `size` is 0 after any other
  // failure.
  virtual bool GetBinary(LPCWSTR valueName, BYTE* buffer, DWORD& size);
  // A REG_SZ value ("" for an empty one), always ended at its first zero.
  virtual bool GetString(LPCWSTR valueName, WString& text);
  // Deletes a direct subkey that has no subkeys of its own.
  virtual bool DeleteKey(LPCWSTR subKeyName);
  virtual bool DeleteValue(LPCWSTR valueName);
  // Clears the list, then the subkey names in index order. A subkey whose
  // name cannot be read is passed over, never the ones after it; the second
  // form counts those in `unreadable`. False when the key cannot be opened.
  virtual bool EnumSubKeys(std::vector<WString>& names);
  bool EnumSubKeys(std::vector<WString>& names, DWORD& unreadable);
  // Clears the map, then name -> data of every named value, the data taken
  // as a wide text ended at its first zero; a value whose name does not fit
  // 260 characters or whose data exceeds 33,160 bytes is passed over.
  virtual bool EnumValues(std::map<WString, WString>& values);
  // Clears the list, then the value names in index order (260 characters),
  // passing over a name that does not fit.
  virtual bool EnumValueNames(std::vector<WString>& names);
  // True when the key opens for reading.
  virtual bool KeyExists();

  const WString& GetKeyPath() const { return m_keyPath; }

 private:
  const WString m_keyPath;
};

}  // namespace Otpf
