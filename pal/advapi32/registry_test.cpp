/*
 * Tests the registry calls of the Windows API through gtest: creating, opening, deleting and
 * enumerating keys, reading and writing values, access rights, the 32-bit view, ANSI conversion
 * and use from several threads. The fixture's helpers wrap the raw calls and record opened handles
 * in m_open, which TearDown closes after the test body. Tests arrange state through these helpers,
 * then call the function under test directly so that they can check its exact status code. Names
 * passed to the wide calls are UTF-16, and data sizes are in bytes while name lengths are in
 * characters, a difference that many of the expected numbers rest on.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <shlwapi.h>
#include <windows.h>
#include <winnls.h>
#include "tests/support/MachineRoot.h"

namespace {

// Create and Open keep their handles in m_open, so a test may drop the result and still have the
// key closed at the end. The static helpers touch no fixture state; they need only a key handle.
class RegistryTest : public ottest::MachineRootTest {
 protected:
  // gtest runs this even when an ASSERT has ended the test early, and before the fixture is
  // destroyed, so the handles go while the MachineRootTest base still exists. The results are
  // ignored.
  void TearDown() override {
    for (HKEY key : m_open) RegCloseKey(key);
  }

  // Uses EXPECT because ASSERT needs a function returning void. A failed create is therefore
  // reported, but the test runs on with whatever handle came back. Pass a disposition pointer to
  // learn whether the key was made or merely opened.
  HKEY Create(HKEY parent, LPCWSTR path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, sam, nullptr, &key, disposition), ERROR_SUCCESS);
    m_open.push_back(key);
    return key;
  }

  // Takes no default access, unlike Create, since the callers open keys to try out a particular
  // set of rights or to read. It never makes a key: a missing path is a test failure.
  HKEY Open(HKEY parent, LPCWSTR path, REGSAM sam) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(parent, path, 0, sam, &key), ERROR_SUCCESS);
    m_open.push_back(key);
    return key;
  }

  // The byte count includes the terminating zero: "abcdef" is stored as (6 + 1) * 2 = 14 bytes. A
  // failed ASSERT here leaves only this helper, not the calling test. A null name sets the default
  // value.
  static void SetString(HKEY key, LPCWSTR name, const WString& text) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  static void SetDword(HKEY key, LPCWSTR name, DWORD value) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  }

  // Collects names by raising the index until ERROR_NO_MORE_ITEMS, so the result keeps the order
  // of enumeration. Any other error is reported once and ends the loop, which would otherwise
  // never stop if the error repeated.
  static std::vector<WString> SubkeyNames(HKEY key) {
    std::vector<WString> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      // Set anew for each call, because it goes in as the buffer's capacity and comes back as the
      // name's length. 256 leaves room for the longest key name, 255 characters, and its zero.
      DWORD count = 256;
      const LSTATUS rc = RegEnumKeyExW(key, i, name, &count, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, count);
    }
    return names;
  }

  // Works like SubkeyNames, but the buffer holds value names of up to 255 characters only, while a
  // value name may be far longer. A test with longer names has to count them through
  // RegQueryInfoKeyW instead.
  static std::vector<WString> ValueNames(HKEY key) {
    std::vector<WString> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD count = 256;
      const LSTATUS rc = RegEnumValueW(key, i, name, &count, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, count);
    }
    return names;
  }

  // Closes its own handle rather than adding it to m_open. Any failure to open counts as absent,
  // not just ERROR_FILE_NOT_FOUND. The view argument takes KEY_WOW64_32KEY or KEY_WOW64_64KEY and
  // is merged into the access mask.
  static bool Exists(HKEY root, LPCWSTR path, REGSAM view = 0) {
    HKEY key = nullptr;
    const LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_READ | view, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }

  // Handles that TearDown will close. A test that calls an API directly has to add the handle here
  // or close it itself.
  std::vector<HKEY> m_open;
};

// The same path is created twice in different case: the second call must find the first key, not
// make a neighbour. The closing comparison is exact, so it also requires that Software holds no
// other subkey in this test's registry.
TEST_F(RegistryTest, CreateReportsDispositionAndMakesEveryLevel) {
  DWORD disposition = 0;
  Create(HKEY_CURRENT_USER, W("Software\\Tesselin\\Brindle"), KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Create(HKEY_CURRENT_USER, W("software\\TESSELIN\\brindle"), KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The intermediate level exists and keeps the case it was made with.
  HKEY software = Open(HKEY_CURRENT_USER, W("SOFTWARE"), KEY_READ);
  EXPECT_EQ(SubkeyNames(software), std::vector<WString>{W("Tesselin")});
}

TEST_F(RegistryTest, OpenFailures) {
  // Starts as a non-null value so that the null check below shows that the failed open cleared it.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("Software\\Missing"), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("Software"), 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("\\Lead"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x1234), W("x"), 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
  // A null path opens the parent key again under a new handle. Once closed, that handle must be
  // refused just like the made-up 0x1234 above.
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(closed, W("x"), nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

// A key name holds 255 characters and a value name 16,383, as on Windows;
// a longer one is refused and nothing is stored, at any level of a path.
TEST_F(RegistryTest, NamesPastWindowsLimitsAreRefused) {
  HKEY parent = Create(HKEY_CURRENT_USER, W("Software\\Limits"));
  const WString atLimit(255, u'k');
  const WString pastLimit(256, u'k');
  // Each path is tried with both create and open, and both must give the same status. The last two
  // put the overlong name at the end and at the start of a path, since a check of only one level
  // would miss the other.
  struct Case {
    WString path;
    LSTATUS expected;
  } const cases[] = {
      {atLimit, ERROR_SUCCESS},
      {pastLimit, ERROR_INVALID_PARAMETER},
      {W("a\\") + pastLimit, ERROR_INVALID_PARAMETER},
      {pastLimit + W("\\a"), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.expected);
    // The handle is closed and cleared between the two calls, so that the second close acts only
    // on what RegOpenKeyExW returned.
    if (key != nullptr) RegCloseKey(key);
    key = nullptr;
    // For an overlong name the open must say ERROR_INVALID_PARAMETER, not ERROR_FILE_NOT_FOUND:
    // the name is judged before the key is looked for.
    EXPECT_EQ(RegOpenKeyExW(parent, c.path.c_str(), 0, KEY_READ, &key), c.expected);
    if (key != nullptr) RegCloseKey(key);
  }
  // In the case "a\" plus 256 characters the first level is valid by itself. If levels were made
  // before the whole path was checked, "a" would be left behind and show up in this list.
  EXPECT_EQ(SubkeyNames(parent), std::vector<WString>{atLimit}) << "nothing past the limit was made";

  const DWORD data = 1;
  // Writes the same small value under a given name, so only the name's length can decide the
  // result.
  const auto set = [&](const WString& name) {
    return RegSetValueExW(parent, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  };
  EXPECT_EQ(set(WString(16383, u'v')), ERROR_SUCCESS);
  EXPECT_EQ(set(WString(16384, u'v')), ERROR_INVALID_PARAMETER);
  // Counted through RegQueryInfoKeyW because the stored name of 16,383 characters does not fit the
  // buffer in ValueNames. One value means the refused name left nothing.
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u);
}

// Each value must come back with the type and the exact bytes it was set with, including zeros
// inside or at the end of the data.
TEST_F(RegistryTest, ValuesKeepTypeAndBytes) {
  HKEY key = Create(HKEY_CURRENT_USER, W("Software\\Types"));
  // The literal adds its own zero after the two written out, which gives the double zero that ends
  // a REG_MULTI_SZ list: 4 + 4 + 1 = 9 characters, 18 bytes.
  const WCHAR multi[] = W("one\0two\0");
  const DWORD dword = 0x12345678;
  const ULONGLONG qword = 0x1122334455667788ull;
  const BYTE binary[] = {0, 1, 2, 0xFF, 0};
  const WCHAR text[] = W("C:\\Program Files");
  const WCHAR expand[] = W("%TEMP%\\x");
  struct Case {
    LPCWSTR name;
    DWORD type;
    const void* data;
    DWORD size;
  };
  const Case cases[] = {
      {W("Text"), REG_SZ, text, sizeof(text)},
      {W("Expand"), REG_EXPAND_SZ, expand, sizeof(expand)},
      {W("Multi"), REG_MULTI_SZ, multi, sizeof(multi)},
      {W("Dword"), REG_DWORD, &dword, sizeof(dword)},
      {W("Qword"), REG_QWORD, &qword, sizeof(qword)},
      {W("Binary"), REG_BINARY, binary, sizeof(binary)},
      {W("Nothing"), REG_NONE, nullptr, 0},
  };
  // All values are written before the first is read, so the reads also show that later writes left
  // the earlier values alone.
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    // 99 matches none of the types in the table, so a call that failed to write the type would be
    // noticed, even for REG_NONE, which is 0.
    DWORD type = 99;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    // Has to be an ASSERT: the buffer below is sized from the returned size, while the comparison
    // reads c.size bytes.
    ASSERT_EQ(size, c.size);
    // The four extra bytes keep data.data() non-null for the empty value, so its second query is a
    // real read into a buffer of size 0 and not another size request.
    std::vector<BYTE> data(size + 4, 0xCC);
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.size);
    // The REG_NONE case has a null data pointer, which must not be passed to memcmp even with a
    // length of 0.
    if (c.size) {
      EXPECT_EQ(std::memcmp(data.data(), c.data, c.size), 0);
    }
  }
}

// Lookup ignores case, but the name shown by enumeration is the one first used. Writing
// "MIXEDCASE" therefore replaces the data, 1 becoming 2, and leaves the name "MixedCase".
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepIt) {
  HKEY key = Create(HKEY_CURRENT_USER, W("Software\\Case"));
  SetDword(key, W("MixedCase"), 1);
  SetDword(key, W("MIXEDCASE"), 2);  // the same value
  DWORD value = 0;
  DWORD size = sizeof(value);
  ASSERT_EQ(RegQueryValueExW(key, W("mixedcase"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(ValueNames(key), std::vector<WString>{W("MixedCase")});
  // The default value answers to a null name and to an empty one.
  SetString(key, nullptr, W("default"));
  WCHAR text[16];
  // The size is in bytes, not characters: 16 WCHARs give 32.
  size = sizeof(text);
  ASSERT_EQ(RegQueryValueExW(key, W(""), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(WString(text), W("default"));
  // Non-ASCII letters fold too.
  SetDword(key, W("\u00e9t\u00e9"), 3);
  EXPECT_EQ(RegQueryValueExW(key, W("\u00c9T\u00c9"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
}

// The size argument goes in as the buffer's capacity and comes out as the size of the data, so it
// is set again before a call that passes a buffer.
TEST_F(RegistryTest, QueryFollowsTheSizeProtocol) {
  HKEY key = Create(HKEY_CURRENT_USER, W("Software\\Sizes"));
  SetString(key, W("Name"), W("abcdef"));  // 14 bytes
  DWORD type = 0;
  DWORD size = 0;
  // No buffer: the size, with success.
  ASSERT_EQ(RegQueryValueExW(key, W("Name"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(type, REG_SZ);
  // A short buffer: ERROR_MORE_DATA with the size, and the type.
  BYTE small[4];
  size = sizeof(small);
  // Cleared so that the check after the call proves that the type is written even when the data
  // does not fit.
  type = 0;
  EXPECT_EQ(RegQueryValueExW(key, W("Name"), nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(type, REG_SZ);
  // Exactly enough.
  WCHAR text[7];
  // 7 characters of 2 bytes make 14, exactly the stored size with its zero. A limit check that was
  // off by one would fail here.
  size = sizeof(text);
  ASSERT_EQ(RegQueryValueExW(key, W("Name"), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(WString(text), W("abcdef"));
  // A buffer without a size, a reserved pointer, a missing value.
  EXPECT_EQ(RegQueryValueExW(key, W("Name"), nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key, W("Name"), &reserved, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, W("Missing"), nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Data given without bytes is refused.
  EXPECT_EQ(RegSetValueExW(key, W("Bad"), 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

// Rights are fixed when a handle is opened and belong to that handle, not to the key. The test
// opens the same key several times with different access and expects each handle to allow only its
// own operations.
TEST_F(RegistryTest, HandlesEnforceTheirAccessRights) {
  Create(HKEY_CURRENT_USER, W("Software\\Rights\\Child"));
  HKEY readOnly = Open(HKEY_CURRENT_USER, W("Software\\Rights"), KEY_READ);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(readOnly, W("v"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_ACCESS_DENIED);
  // The write above was refused, so "v" does not exist yet. ERROR_ACCESS_DENIED rather than
  // ERROR_FILE_NOT_FOUND shows that the right is checked before the value is looked up.
  EXPECT_EQ(RegDeleteValueW(readOnly, W("v")), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(readOnly, W("New"), 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  // Opening an existing key through it needs no right to create.
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(readOnly, W("Child"), 0, nullptr, 0, KEY_READ, nullptr, &sub, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // This handle came from a direct call and is not in m_open, so it is closed here.
  RegCloseKey(sub);

  // KEY_SET_VALUE alone allows writing, but neither reading a value nor listing subkeys, even
  // though the writer has just stored the value it asks for.
  HKEY writeOnly = Open(HKEY_CURRENT_USER, W("Software\\Rights"), KEY_SET_VALUE);
  ASSERT_EQ(RegSetValueExW(writeOnly, W("v"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(writeOnly, W("v"), nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  WCHAR name[32];
  DWORD count = 32;
  EXPECT_EQ(RegEnumKeyExW(writeOnly, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  // The older read-only handle sees the value written through the other one: handles to one key
  // share its contents.
  EXPECT_EQ(RegQueryValueExW(readOnly, W("v"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);

  // Generic rights map onto key rights; the old RegOpenKeyW opens for all.
  HKEY generic = Open(HKEY_CURRENT_USER, W("Software\\Rights"), GENERIC_READ);
  EXPECT_EQ(RegQueryValueExW(generic, W("v"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(generic, W("v"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_ACCESS_DENIED);
  HKEY all = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, W("Software\\Rights"), &all), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(all, W("v"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(all);
}

// Covers the refusal to delete a key that has subkeys, what a handle does after its key is gone,
// and deletion through the key's own handle. The order matters: Grand has to go before Child can
// be deleted.
TEST_F(RegistryTest, DeletingKeys) {
  HKEY parent = Create(HKEY_CURRENT_USER, W("Software\\Del"));
  HKEY child = Create(HKEY_CURRENT_USER, W("Software\\Del\\Child\\Grand"));
  SetDword(child, W("v"), 1);
  // A key with subkeys stays.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, W("Software\\Del\\Child")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, W("Software\\Del\\Nothing")), ERROR_FILE_NOT_FOUND);
  // The path is relative to the handle and may span several levels; only the last one, Grand, is
  // deleted.
  ASSERT_EQ(RegDeleteKeyW(parent, W("Child\\Grand")), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, W("Software\\Del\\Child\\Grand")));
  // The handle to the deleted key now answers ERROR_KEY_DELETED.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(child, W("v"), nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(child, W("v"), 0, REG_NONE, nullptr, 0), ERROR_KEY_DELETED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(child, W("x"), 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
  WCHAR name[8];
  DWORD count = 8;
  EXPECT_EQ(RegEnumValueW(child, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // Closing must still succeed, since the handle outlives the key it referred to.
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  // The handle has just been closed, so it is taken out of the list to keep TearDown from closing
  // the same value again.
  m_open.erase(std::find(m_open.begin(), m_open.end(), child));

  // Deleting a key through its own handle needs DELETE; a root never goes.
  HKEY noDelete = Open(HKEY_CURRENT_USER, W("Software\\Del\\Child"), KEY_READ);
  // An empty path names the handle's own key. Child has lost its only subkey by now, so the
  // refusal can come only from the missing DELETE right.
  EXPECT_EQ(RegDeleteKeyW(noDelete, W("")), ERROR_ACCESS_DENIED);
  HKEY withDelete = Open(HKEY_CURRENT_USER, W("Software\\Del\\Child"), KEY_READ | DELETE);
  EXPECT_EQ(RegDeleteKeyW(withDelete, W("")), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, W("Software\\Del\\Child")));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, W("")), ERROR_ACCESS_DENIED);
}

// Unlike RegDeleteKeyW, these calls remove a key together with its subkeys. The tree has values at
// two levels and a sibling, D, which shows that deleting A leaves its neighbour alone.
TEST_F(RegistryTest, DeletingTrees) {
  HKEY top = Create(HKEY_CURRENT_USER, W("Software\\Tree"));
  SetDword(top, W("keep"), 1);
  Create(HKEY_CURRENT_USER, W("Software\\Tree\\A\\B\\C"));
  HKEY b = Create(HKEY_CURRENT_USER, W("Software\\Tree\\A\\B"));
  SetDword(b, W("v"), 1);
  Create(HKEY_CURRENT_USER, W("Software\\Tree\\D"));

  HKEY readOnly = Open(HKEY_CURRENT_USER, W("Software\\Tree"), KEY_READ);
  // Asked first with too few rights; the same call through top then succeeds, which shows that the
  // refusal removed nothing that A itself needs to be found.
  EXPECT_EQ(RegDeleteTreeW(readOnly, W("A")), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegDeleteTreeW(top, W("A")), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(top), std::vector<WString>{W("D")});
  EXPECT_EQ(RegDeleteTreeW(top, W("A")), ERROR_FILE_NOT_FOUND);
  // Without a subkey: everything below the key goes, the key stays.
  ASSERT_EQ(RegDeleteTreeW(top, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(top).empty());
  EXPECT_TRUE(ValueNames(top).empty());
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, W("Software\\Tree")));
  // SHDeleteKeyW takes the key with its subtree, whatever the handle's rights.
  Create(HKEY_CURRENT_USER, W("Software\\Tree\\E\\F"));
  ASSERT_EQ(SHDeleteKeyW(readOnly, W("E")), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, W("Software\\Tree\\E")));
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, W("Software\\Tree\\E")), ERROR_FILE_NOT_FOUND);
}

// Keys and values follow different orders, and both are checked with exact lists. The later index
// checks depend on them: index 2 is "gamma" among the keys and index 1 is "a" among the values.
TEST_F(RegistryTest, EnumerationOrderAndBuffers) {
  HKEY key = Create(HKEY_CURRENT_USER, W("Software\\Enum"));
  // Made in an order that differs from the sorted one. Upper-casing matters for "_x": '_' is 0x5F,
  // after 'Z' at 0x5A but before 'a' at 0x61, so sorting by lower-cased names would put it first.
  for (LPCWSTR name : {W("beta"), W("Alpha"), W("gamma"), W("_x")}) RegCloseKey(Create(key, name));
  // Subkeys come in the order of their upper-cased names ('_' sorts after letters).
  EXPECT_EQ(SubkeyNames(key), (std::vector<WString>{W("Alpha"), W("beta"), W("gamma"), W("_x")}));
  // Values come in the order they were first set; a rewrite keeps the place.
  SetDword(key, W("z"), 1);
  SetDword(key, W("a"), 2);
  SetDword(key, W("m"), 3);
  // The same value as "z", so it changes the data only: there are still three values, with "z"
  // first and in its first spelling.
  SetDword(key, W("Z"), 4);
  EXPECT_EQ(ValueNames(key), (std::vector<WString>{W("z"), W("a"), W("m")}));

  WCHAR name[5];
  DWORD count = 5;  // "gamma" needs 6 with its zero
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  count = 6;
  WCHAR name6[6];
  ASSERT_EQ(RegEnumKeyExW(key, 2, name6, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // On success the count excludes the zero, although the capacity passed in had to include it: 6
  // in, 5 out.
  EXPECT_EQ(count, 5u);
  // Four subkeys occupy indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKeyExW(key, 4, name6, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // Value data: no buffer gives the size; a short one ERROR_MORE_DATA with it.
  count = 5;
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(RegEnumValueW(key, 1, name, &count, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(WString(name), W("a"));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  BYTE two[2];
  size = 2;
  // Has to be set again, because the previous call replaced the capacity with the length of "a",
  // which is 1.
  count = 5;
  EXPECT_EQ(RegEnumValueW(key, 1, name, &count, nullptr, &type, two, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  count = 5;
  EXPECT_EQ(RegEnumValueW(key, 3, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// The index is not a cursor: each call counts afresh over the present keys. A loop that deletes as
// it goes must stay at the same index, or it skips every second key.
TEST_F(RegistryTest, EnumeratingByIndexWhileDeletingSeesTheKeysThatRemain) {
  HKEY key = Create(HKEY_CURRENT_USER, W("Software\\Sweep"));
  for (LPCWSTR name : {W("a"), W("b"), W("c"), W("d")}) RegCloseKey(Create(key, name));
  WCHAR name[8];
  DWORD count = 8;
  // Deleting the key at index 0 moves the next one there, as on Windows.
  ASSERT_EQ(RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(WString(name), W("a"));
  ASSERT_EQ(RegDeleteKeyW(key, name), ERROR_SUCCESS);
  // The call before left 1 here, the length of "a". Without the reset, the buffer would seem too
  // small for "b" and its zero.
  count = 8;
  ASSERT_EQ(RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(WString(name), W("b"));
  // An index counts the keys that remain at the time of the call.
  count = 8;
  ASSERT_EQ(RegEnumKeyExW(key, 1, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(WString(name), W("c"));
  // Removes index 0, which moves "c" to 0 and "d" to 1. The next call at index 1 therefore gives
  // "d", and index 2 is past the end.
  ASSERT_EQ(RegDeleteKeyW(key, W("b")), ERROR_SUCCESS);
  count = 8;
  ASSERT_EQ(RegEnumKeyExW(key, 1, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(WString(name), W("d"));
  count = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryInfoKeyAndWriteTimes) {
  HKEY key = Create(HKEY_CURRENT_USER, W("Software\\Info"), KEY_ALL_ACCESS);
  // Calls the API directly because Create has no way to pass a class name.
  HKEY longer = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key, W("LongerName"), 0, const_cast<LPWSTR>(W("Cls")), 0, KEY_ALL_ACCESS, nullptr,
                            &longer, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(longer);
  RegCloseKey(Create(key, W("k")));
  SetString(key, W("ValueName"), W("12345"));  // 12 bytes
  SetDword(key, W("v"), 1);

  DWORD subkeys = 0, maxSubkey = 0, maxClass = 0, values = 0, maxValueName = 0, maxValue = 0;
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, &maxClass, &values, &maxValueName,
                             &maxValue, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  // The maximum name and class lengths are in characters without the zero: "LongerName" is 10,
  // "Cls" 3 and "ValueName" 9. The maximum value size is in bytes with the zero: "12345" takes (5
  // + 1) * 2 = 12.
  EXPECT_EQ(maxSubkey, 10u);
  EXPECT_EQ(maxClass, 3u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxValueName, 9u);
  EXPECT_EQ(maxValue, 12u);

  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Joins the two halves of a FILETIME into one number of 100-nanosecond units so that times can
  // be compared and subtracted. One second is 10,000,000 units, so 600 of them make ten minutes.
  const auto ticks = [](const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
  EXPECT_LE(ticks(written), ticks(now));
  EXPECT_GT(ticks(written), ticks(now) - 600ull * 10000000ull);  // within the last ten minutes

  // A later write moves the time on; the class comes back through enumeration.
  Sleep(2);
  SetDword(key, W("v"), 2);
  FILETIME later{};
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &later),
            ERROR_SUCCESS);
  EXPECT_GT(ticks(later), ticks(written));
  WCHAR name[32], cls[8];
  DWORD count = 32, classCount = 8;
  // Index 1, because "k" sorts ahead of "LongerName" once both are upper-cased.
  ASSERT_EQ(RegEnumKeyExW(key, 1, name, &count, nullptr, cls, &classCount, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(WString(name), W("LongerName"));
  EXPECT_EQ(WString(cls), W("Cls"));
}

// A key made under HKLM\Software with KEY_WOW64_32KEY lands below WOW6432Node. It can be reached
// by that explicit path or by the same flag, but not by the plain path, which uses the 64-bit
// view.
TEST_F(RegistryTest, ThirtyTwoBitViewOfMachineSoftwareIsKeptApart) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Tesselin\\DocMon"), KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  SetString(key, W("TdmApi"), W("tdm.dll"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, W("Software\\WOW6432Node\\Tesselin\\DocMon")));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, W("Software\\Tesselin")));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, W("Software\\Tesselin"), KEY_WOW64_64KEY));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, W("Software\\Tesselin\\DocMon"), KEY_WOW64_32KEY));
  // Relative to a handle on HKLM\Software the view is chosen the same way.
  HKEY software = Open(HKEY_LOCAL_MACHINE, W("Software"), KEY_READ);
  EXPECT_TRUE(Exists(software, W("Tesselin\\DocMon"), KEY_WOW64_32KEY));
  EXPECT_FALSE(Exists(software, W("Tesselin\\DocMon")));
  // Other keys of the machine and the user's keys have one view only.
  Create(HKEY_LOCAL_MACHINE, W("SYSTEM\\Shared"), KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, W("SYSTEM\\Shared")));
  Create(HKEY_CURRENT_USER, W("Software\\UserOnly"), KEY_ALL_ACCESS | KEY_WOW64_32KEY);
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, W("Software\\UserOnly")));
}

// A key made under HKEY_CLASSES_ROOT must appear below HKLM\Software\Classes, and its default
// value must be readable through the older RegQueryValueW, which takes a subkey path and a LONG
// size in bytes.
TEST_F(RegistryTest, ClassesRootIsTheMachineSoftwareClasses) {
  HKEY cls = Create(HKEY_CLASSES_ROOT, W(".dxd"));
  SetString(cls, nullptr, W("OtDescription"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, W("Software\\Classes\\.dxd")));
  WCHAR text[32];
  LONG size = sizeof(text);
  ASSERT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, W(".dxd"), text, &size), ERROR_SUCCESS);
  EXPECT_EQ(WString(text), W("OtDescription"));
}

// Strings given to the A functions are stored as UTF-16 and converted back on reading, so the W
// and A forms see one value with different sizes. The path used here has 13 characters: 14 bytes
// with its zero in ANSI, 28 in UTF-16.
TEST_F(RegistryTest, AnsiFormsConvertThroughTheAnsiCodePage) {
  // Windows-1252: 0xE9 is U+00E9.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Caf\xe9", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  m_open.push_back(key);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, W("Software\\WOW6432Node\\Caf\u00e9")));
  const char path[] = "C:\\Caf\xe9\\x.dat";
  ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof(path)), ERROR_SUCCESS);
  // Stored in UTF-16.
  WCHAR wide[32];
  DWORD size = sizeof(wide);
  ASSERT_EQ(RegQueryValueExW(key, W("path"), nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
  EXPECT_EQ(WString(wide), W("C:\\Caf\u00e9\\x.dat"));
  EXPECT_EQ(size, (sizeof(path)) * 2);
  // Read back in ANSI, with the ANSI size in the size protocol.
  DWORD type = 0;
  size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "PATH", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(path));
  char narrow[8];
  size = sizeof(narrow);
  // 8 bytes are too few for the 14 needed. The size reported must be the 14 ANSI bytes and not the
  // 28 stored, or callers would allocate by the wrong measure.
  EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(narrow), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof(path));
  char full[32];
  size = sizeof(full);
  ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(full), &size), ERROR_SUCCESS);
  EXPECT_STREQ(full, path);
  // Binary data passes unchanged.
  const BYTE raw[] = {0xE9, 0, 0x41};
  ASSERT_EQ(RegSetValueExA(key, "Raw", 0, REG_BINARY, raw, sizeof(raw)), ERROR_SUCCESS);
  BYTE back[3];
  size = sizeof(back);
  ASSERT_EQ(RegQueryValueExA(key, "Raw", nullptr, nullptr, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(back, raw, 3), 0);

  // The key's default value through RegQueryValueA, as the document-monitor
  // binding reads it; an unset default reads as an empty string.
  char def[260];
  LONG cb = sizeof(def);
  ASSERT_EQ(RegQueryValueA(key, nullptr, def, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(def, "");
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof(path)), ERROR_SUCCESS);
  cb = sizeof(def);
  // Reaches the key by its explicit WOW6432Node path, while it was created through the 32-bit
  // view; both must lead to the same default value.
  ASSERT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\Caf\xe9", def, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(def, path);
  EXPECT_EQ(cb, static_cast<LONG>(sizeof(path)));

  // Enumeration and key information in ANSI.
  char name[16];
  DWORD count = sizeof(name);
  DWORD valueSize = 0;
  // Index 0 is "Path" because values are listed in the order they were first set, and it was set
  // before "Raw" and the default value.
  ASSERT_EQ(RegEnumValueA(key, 0, name, &count, nullptr, &type, nullptr, &valueSize), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Path");
  EXPECT_EQ(valueSize, sizeof(path));
  HKEY parent = Open(HKEY_LOCAL_MACHINE, W("Software\\WOW6432Node"), KEY_READ);
  count = sizeof(name);
  bool found = false;
  for (DWORD i = 0; RegEnumKeyExA(parent, i, name, &count, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
    found = found || std::string(name) == "Caf\xe9";
    // The call has overwritten the capacity with the length of the name just read, so it is
    // restored before the next key.
    count = sizeof(name);
  }
  EXPECT_TRUE(found);
  DWORD maxValue = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxValue,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The largest value is counted in ANSI bytes too: 14 for the path, although its stored form
  // takes 28.
  EXPECT_EQ(maxValue, sizeof(path));
}

// Creating a second root inside a block switches HKEY_CURRENT_USER to a registry of its own, and
// leaving the block brings the first one back. Neither may show the other's keys.
TEST_F(RegistryTest, EachMachineRootHasItsOwnRegistry) {
  RegCloseKey(Create(HKEY_CURRENT_USER, W("Software\\FirstRoot")));
  {
    ottest::ScopedMachineRoot other;
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, W("Software\\FirstRoot")));
    RegCloseKey(Create(HKEY_CURRENT_USER, W("Software\\SecondRoot")));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, W("Software\\SecondRoot")));
  }
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, W("Software\\FirstRoot")));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, W("Software\\SecondRoot")));
}

// Four threads write to separate keys under one parent that none of them finds ready, so they also
// compete to create Software\Threads. The checks run after all threads are joined.
TEST_F(RegistryTest, ThreadsShareTheRegistry) {
  constexpr int kThreads = 4;
  constexpr int kValues = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      HKEY key = nullptr;
      // One digit tells the keys apart, which works for up to ten threads.
      const WString path = WString(W("Software\\Threads\\T")) + static_cast<WCHAR>(u'0' + t);
      if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
        return;
      for (int i = 0; i < kValues; ++i) {
        const DWORD value = static_cast<DWORD>(i);
        // Gives a distinct name for each i: a letter from i % 26 and a digit from i / 26, so 0 is
        // "vA0" and 27 is "vB1". Only the digit separates names that share a letter.
        const WString name = WString(W("v")) + static_cast<WCHAR>(u'A' + i % 26) + static_cast<WCHAR>(u'0' + i / 26);
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
      }
      RegCloseKey(key);
    });
  }
  for (auto& thread : threads) thread.join();
  HKEY top = Open(HKEY_CURRENT_USER, W("Software\\Threads"), KEY_READ);
  ASSERT_EQ(SubkeyNames(top).size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    const WString path = WString(W("T")) + static_cast<WCHAR>(u'0' + t);
    HKEY key = Open(top, path.c_str(), KEY_READ);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // The workers ignore the results of their writes, so a write that failed or was lost shows up
    // here as a count below 50.
    EXPECT_EQ(values, static_cast<DWORD>(kValues));
  }
}

}  // namespace
