/*
 * Reads, writes, lists and deletes the values and subkeys of one key under HKEY_CURRENT_USER, with
 * a handle that is opened in each call and closed by scope. Writers create the key when it is
 * missing, while reads, listings and deletions only open it and fail. Variable-length reads ask
 * for the type and size first, then fetch the data and check the type again, because the value may
 * change between the two calls. The listings share one index walk and supply a lambda that reads a
 * single item. Methods that build strings or lists turn a failed allocation into false.
 */
#include "pf/common/CurrentUserRegAccess.h"

#include <cstring>

namespace Otpf {

namespace {

// Every name Windows allows (255 characters) with its zero.
constexpr DWORD kSubKeyNameChars = 256;
// Includes room for the terminating zero.
constexpr DWORD kValueNameChars = 260;
constexpr DWORD kValueDataBytes = 33160;

// An open key, closed at the end of the scope.
class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  // A copy would close the same handle twice.
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  // Call Open or Create once per object: a second success would overwrite the handle that the
  // destructor has to close.
  bool Open(const WString& path, REGSAM access) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
  }
  // Opens the key if it exists already, so repeated writes keep its other values.
  bool Create(const WString& path) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &m_key, nullptr) == ERROR_SUCCESS;
  }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// Splits zero-separated wide strings, up to the first empty one or the end.
void SplitMultiSz(const WCHAR* data, size_t count, std::vector<WString>& strings) {
  // The six units a 0 b c 0 0 give "a" from 0 to 1 and "bc" from 2 to 4; at 5 the string is empty
  // and the walk stops. Without closing zeros the last piece simply ends at count.
  size_t start = 0;
  while (start < count) {
    size_t end = start;
    while (end < count && data[end] != 0) ++end;
    if (end == start) break;
    strings.emplace_back(data + start, end - start);
    start = end + 1;
  }
}

// The wide text of `size` bytes of value data, ended at its first zero
// whether or not the data holds one.
WString TextOf(const BYTE* data, DWORD size) {
  // Rounds an odd byte count up to a whole character and adds one zero: 5 bytes take 3 + 1 units,
  // and 0 bytes take one, which gives "".
  std::vector<WCHAR> wide((size + 1) / 2 + 1, 0);
  // Copying bytes avoids reading unaligned data as wide characters, and the test keeps a null
  // pointer from an empty vector out of memcpy.
  if (size != 0) std::memcpy(wide.data(), data, size);
  return WString(wide.data());
}

}  // namespace

bool CCurrentUserRegAccess::SetMultiString(LPCWSTR valueName, const std::vector<WString>& strings) {
  try {
    WString data;
    // "a" and "bc" become a 0 b c 0 0, which is 12 bytes. An empty list is stored as one zero, 2
    // bytes, and reads back as success with no strings.
    for (const WString& text : strings) {
      data += text;
      data += u'\0';
    }
    data += u'\0';
    CRegKey key;
    return key.Create(m_keyPath) &&
           RegSetValueExW(key.Get(), valueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(WCHAR))) == ERROR_SUCCESS;
  } catch (const std::exception&) {
    return false;
  }
}

bool CCurrentUserRegAccess::SetDword(LPCWSTR valueName, DWORD value) {
  CRegKey key;
  return key.Create(m_keyPath) && RegSetValueExW(key.Get(), valueName, 0, REG_DWORD,
                                                 reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::SetBinary(LPCWSTR valueName, const BYTE* data, DWORD size) {
  CRegKey key;
  return key.Create(m_keyPath) && RegSetValueExW(key.Get(), valueName, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
}

// The size counts the zero that c_str supplies, so "ab" is stored as 6 bytes.
bool CCurrentUserRegAccess::SetString(LPCWSTR valueName, const WString& text) {
  CRegKey key;
  return key.Create(m_keyPath) &&
         RegSetValueExW(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::GetMultiString(LPCWSTR valueName, std::vector<WString>& strings) {
  strings.clear();
  try {
    CRegKey key;
    if (!key.Open(m_keyPath, KEY_READ)) return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // A null buffer asks only for the type and the size.
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ || size == 0) {
      return false;
    }
    // Rounded up to whole characters, so 5 stored bytes get 3 units and a capacity of 6. If the
    // value has outgrown the buffer by the second query, that query fails and the method answers
    // false.
    std::vector<WCHAR> data((size + 1) / 2, 0);
    DWORD got = static_cast<DWORD>(data.size() * sizeof(WCHAR));
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) !=
            ERROR_SUCCESS ||
        type != REG_MULTI_SZ) {
      return false;
    }
    // Uses the size of the second read, which may be smaller than the first.
    SplitMultiSz(data.data(), got / sizeof(WCHAR), strings);
    return true;
  } catch (const std::exception&) {
    strings.clear();
    return false;
  }
}

bool CCurrentUserRegAccess::GetDword(LPCWSTR valueName, DWORD& value) {
  CRegKey key;
  if (!key.Open(m_keyPath, KEY_READ)) return false;
  // Starts from the caller's value, so a shorter stored value replaces only the low bytes:
  // 0x11223344 with one stored byte FF becomes 0x112233FF. The separate variable keeps the
  // caller's value unchanged on failure.
  DWORD read = value;
  DWORD size = sizeof read;
  if (RegQueryValueExW(key.Get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = read;
  return true;
}

bool CCurrentUserRegAccess::GetBinary(LPCWSTR valueName, BYTE* buffer, DWORD& size) {
  // The caller's size is the capacity of its buffer: a value that grew since
  // the caller asked for its size is refused, never written past the buffer.
  const DWORD capacity = size;
  // Cleared before the first return, so a failure to open the key or a wrong type reports 0.
  size = 0;
  CRegKey key;
  if (!key.Open(m_keyPath, KEY_READ)) return false;
  DWORD type = REG_NONE;
  DWORD stored = 0;
  if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &stored) != ERROR_SUCCESS ||
      type != REG_BINARY) {
    return false;
  }
  if (buffer == nullptr) {
    size = stored;
    return true;
  }
  DWORD got = capacity;
  const LSTATUS rc = RegQueryValueExW(key.Get(), valueName, nullptr, &type, buffer, &got);
  // With a capacity of 4 and 10 stored bytes the answer is false and size becomes 10, so the
  // caller can retry with a larger buffer.
  if (rc == ERROR_MORE_DATA) {
    size = got;
    return false;
  }
  if (rc != ERROR_SUCCESS || type != REG_BINARY) return false;
  size = got;
  return true;
}

bool CCurrentUserRegAccess::GetString(LPCWSTR valueName, WString& text) {
  try {
    CRegKey key;
    if (!key.Open(m_keyPath, KEY_READ)) return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) {
      return false;
    }
    std::vector<BYTE> data(size);
    DWORD got = size;
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, data.data(), &got) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return false;
    }
    // The caller's text is assigned only here, so an earlier failure leaves it as it was.
    text = TextOf(data.data(), got);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CCurrentUserRegAccess::DeleteKey(LPCWSTR subKeyName) {
  CRegKey key;
  // Opens and does not create, so a deletion never brings a missing key into being.
  return key.Open(m_keyPath, KEY_ALL_ACCESS) && RegDeleteKeyW(key.Get(), subKeyName) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::DeleteValue(LPCWSTR valueName) {
  CRegKey key;
  return key.Open(m_keyPath, KEY_ALL_ACCESS) && RegDeleteValueW(key.Get(), valueName) == ERROR_SUCCESS;
}

// Walks the key's subkeys or values by index to the end of the list: an
// item that cannot be read (a name or data past the buffers) is counted
// and passed over, so one bad item never hides the ones after it.
template <class ReadOne>
bool EnumerateAll(const WString& path, DWORD& unreadable, ReadOne readOne) {
  // Set before the key is opened, so the caller gets a defined count even when the answer is
  // false.
  unreadable = 0;
  CRegKey key;
  if (!key.Open(path, KEY_READ)) return false;
  // If the item at index 1 is too long and those at 0 and 2 are readable, the walk goes on past 1,
  // ends at index 3 with true and leaves unreadable at 1.
  for (DWORD index = 0;; ++index) {
    const LSTATUS rc = readOne(key.Get(), index);
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    if (rc != ERROR_SUCCESS) ++unreadable;
    // A registry that keeps failing at the same place ends the walk.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return true;
  }
}

bool CCurrentUserRegAccess::EnumSubKeys(std::vector<WString>& names) {
  DWORD unreadable = 0;
  // Drops the count, so this form cannot tell a complete list from one with names passed over.
  return EnumSubKeys(names, unreadable);
}

bool CCurrentUserRegAccess::EnumSubKeys(std::vector<WString>& names, DWORD& unreadable) {
  names.clear();
  try {
    WCHAR name[kSubKeyNameChars] = {};
    return EnumerateAll(m_keyPath, unreadable, [&](HKEY key, DWORD index) {
      // The call overwrites this with the length of the name, so the full capacity must be set
      // again for each item; otherwise a short name would shrink the room for the next.
      DWORD chars = kSubKeyNameChars;
      const LSTATUS rc = RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
      // The length returned leaves out the zero; the limit keeps the copy inside the buffer.
      if (rc == ERROR_SUCCESS) names.emplace_back(name, chars < kSubKeyNameChars ? chars : kSubKeyNameChars - 1);
      return rc;
    });
  } catch (const std::exception&) {
    names.clear();
    return false;
  }
}

bool CCurrentUserRegAccess::EnumValues(std::map<WString, WString>& values) {
  values.clear();
  try {
    WCHAR name[kValueNameChars] = {};
    std::vector<BYTE> data(kValueDataBytes);
    DWORD unreadable = 0;
    return EnumerateAll(m_keyPath, unreadable, [&](HKEY key, DWORD index) {
      DWORD chars = kValueNameChars;
      DWORD size = kValueDataBytes;
      // The type is not asked for, so data of every type is taken as text: the bytes 41 00 00 00
      // of a number come out as "A".
      const LSTATUS rc = RegEnumValueW(key, index, name, &chars, nullptr, nullptr, data.data(), &size);
      // A length of 0 is the key's unnamed default value, which stays out of the map. The buffer
      // is shared by all items, so the returned size also keeps leftovers of a longer earlier
      // value out of this one.
      if (rc == ERROR_SUCCESS && chars != 0)
        values[WString(name, chars < kValueNameChars ? chars : kValueNameChars - 1)] =
            TextOf(data.data(), size < kValueDataBytes ? size : kValueDataBytes);
      return rc;
    });
  } catch (const std::exception&) {
    values.clear();
    return false;
  }
}

bool CCurrentUserRegAccess::EnumValueNames(std::vector<WString>& names) {
  names.clear();
  try {
    WCHAR name[kValueNameChars] = {};
    DWORD unreadable = 0;
    return EnumerateAll(m_keyPath, unreadable, [&](HKEY key, DWORD index) {
      DWORD chars = kValueNameChars;
      // No data is requested, so a value with large data is still listed. The unnamed default
      // value, if set, appears here as an empty name, unlike in EnumValues.
      const LSTATUS rc = RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_SUCCESS) names.emplace_back(name, chars < kValueNameChars ? chars : kValueNameChars - 1);
      return rc;
    });
  } catch (const std::exception&) {
    names.clear();
    return false;
  }
}

// Also false when the key exists but the user may not read it.
bool CCurrentUserRegAccess::KeyExists() {
  CRegKey key;
  return key.Open(m_keyPath, KEY_READ);
}

}  // namespace Otpf
