/*
 * Exercises CCurrentUserRegAccess from both sides: values written through the access object are
 * read back as raw bytes, and raw bytes of awkward shapes are planted for the access object to
 * read. The fixture's Store and Stored call the registry functions directly, so a mistake shared
 * by the class's writer and reader cannot cancel itself out. The tests work under the same key,
 * and some begin by expecting it to be absent, so they need a registry in which no earlier test
 * has left values.
 */
#include "pf/common/CurrentUserRegAccess.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <map>
#include <vector>

#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CCurrentUserRegAccess;

constexpr WCHAR kPath[] = W("Software\\OT Test\\Access");

class CurrentUserRegAccessTest : public ottest::MachineRootTest {
 protected:
  // A value as the registry holds it, bypassing the access object.
  static void Store(LPCWSTR path, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Opens the key or creates it if absent. A failed assertion here returns from this helper
    // only; the calling test carries on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and stored as given, so a test can plant text without a terminator or
    // with half a character.
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static std::vector<BYTE> Stored(LPCWSTR path, LPCWSTR name, DWORD* type = nullptr) {
    HKEY key = nullptr;
    // The single byte 0xEE stands for a missing key or value, which keeps it apart from a value
    // that exists but is empty.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {0xEE};
    DWORD size = 0;
    DWORD t = 0;
    std::vector<BYTE> bytes;
    // The first query passes no buffer and only learns the size; the second one fills the vector.
    if (RegQueryValueExW(key, name, nullptr, &t, nullptr, &size) == ERROR_SUCCESS) {
      bytes.resize(size);
      RegQueryValueExW(key, name, nullptr, &t, bytes.data(), &size);
    } else {
      bytes = {0xEE};
    }
    RegCloseKey(key);
    if (type != nullptr) *type = t;
    return bytes;
  }
};

TEST_F(CurrentUserRegAccessTest, WritesCreateTheKeyWithTheDocumentedLayouts) {
  CCurrentUserRegAccess access(kPath);
  EXPECT_FALSE(access.KeyExists());
  ASSERT_TRUE(access.SetString(W("Text"), W("abc")));
  EXPECT_TRUE(access.KeyExists());
  DWORD type = 0;
  // Three UTF-16 characters and the terminator make 8 bytes, low byte first.
  EXPECT_EQ(Stored(kPath, W("Text"), &type), (std::vector<BYTE>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
  EXPECT_EQ(type, REG_SZ);

  ASSERT_TRUE(access.SetMultiString(W("List"), {W("a"), W("bc")}));
  // Each string keeps its own zero and the list adds one more: 4 bytes for "a", 6 for "bc" and 2
  // to close.
  EXPECT_EQ(Stored(kPath, W("List"), &type), (std::vector<BYTE>{'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}));
  EXPECT_EQ(type, REG_MULTI_SZ);
  ASSERT_TRUE(access.SetMultiString(W("None"), {}));
  // With no strings, only the closing zero character is stored.
  EXPECT_EQ(Stored(kPath, W("None")), (std::vector<BYTE>{0, 0}));

  ASSERT_TRUE(access.SetDword(W("Number"), 0x01020304));
  EXPECT_EQ(Stored(kPath, W("Number"), &type), (std::vector<BYTE>{4, 3, 2, 1}));
  EXPECT_EQ(type, REG_DWORD);
  const BYTE blob[] = {9, 8, 7};
  ASSERT_TRUE(access.SetBinary(W("Blob"), blob, 3));
  EXPECT_EQ(Stored(kPath, W("Blob"), &type), (std::vector<BYTE>{9, 8, 7}));
  EXPECT_EQ(type, REG_BINARY);
}

TEST_F(CurrentUserRegAccessTest, ReadsCheckTypesAndLeaveOutputsOnFailure) {
  CCurrentUserRegAccess access(kPath);
  WString text = W("kept");
  DWORD number = 5;
  std::vector<WString> list = {W("old")};
  EXPECT_FALSE(access.GetString(W("Text"), text)) << "no key yet";
  EXPECT_FALSE(access.GetDword(W("Number"), number));
  EXPECT_FALSE(access.GetMultiString(W("List"), list));
  // Text and number keep the caller's values on failure, unlike the list, so defaults can be set
  // before the read.
  EXPECT_EQ(text, W("kept"));
  EXPECT_EQ(number, 5u);
  EXPECT_TRUE(list.empty()) << "lists are cleared before the key is opened";

  ASSERT_TRUE(access.SetString(W("Empty"), W("")));
  ASSERT_TRUE(access.SetDword(W("Number"), 42));
  // An empty string is a successful read: the text must change from "kept" to empty.
  ASSERT_TRUE(access.GetString(W("Empty"), text));
  EXPECT_EQ(text, W(""));
  text = W("kept");
  EXPECT_FALSE(access.GetString(W("Number"), text)) << "a number is no text";
  EXPECT_EQ(text, W("kept"));
  ASSERT_TRUE(access.GetDword(W("Number"), number));
  EXPECT_EQ(number, 42u);

  // GetDword does not test the type; a value longer than 4 bytes fails.
  Store(kPath, W("Short"), REG_BINARY, "\x07\x00", 2);
  // The size 5 leaves out the literal's terminator and is one byte more than a DWORD holds.
  Store(kPath, W("Long"), REG_BINARY, "12345", 5);
  number = 0xFFFFFFFF;
  ASSERT_TRUE(access.GetDword(W("Short"), number));
  // Only the two stored bytes are compared; the upper half of the result is left open.
  EXPECT_EQ(number & 0xFFFF, 7u);
  number = 5;
  EXPECT_FALSE(access.GetDword(W("Long"), number));
  EXPECT_EQ(number, 5u);

  // Multi-strings end at their first empty string; another type fails.
  const WCHAR gap[] = {u'a', 0, 0, u'b', 0, 0};
  Store(kPath, W("Gap"), REG_MULTI_SZ, gap, sizeof gap);
  ASSERT_TRUE(access.GetMultiString(W("Gap"), list));
  EXPECT_EQ(list, std::vector<WString>{W("a")});
  // The list still holds "a" from the read before, so finding it empty shows that a wrong type
  // clears it too.
  EXPECT_FALSE(access.GetMultiString(W("Number"), list));
  EXPECT_TRUE(list.empty());
}

TEST_F(CurrentUserRegAccessTest, TextIsAlwaysTerminatedWhateverIsStored) {
  CCurrentUserRegAccess access(kPath);
  const WCHAR bare[] = {u'a', u'b', u'c', u'd'};
  // Eight bytes, four characters and no terminator.
  Store(kPath, W("Bare"), REG_SZ, bare, sizeof bare);
  WString text;
  ASSERT_TRUE(access.GetString(W("Bare"), text));
  EXPECT_EQ(text, W("abcd"));
  // Five bytes are two whole characters and half of a third. The result counts three, but the
  // content of the third is not checked.
  Store(kPath, W("Odd"), REG_SZ, bare, 5);
  ASSERT_TRUE(access.GetString(W("Odd"), text));
  EXPECT_EQ(text.substr(0, 2), W("ab"));
  EXPECT_EQ(text.size(), 3u);

  // The enumeration's data buffer is full to its last byte: the text still
  // ends there, and a larger value is passed over, not the ones after it.
  const WString fill(33160 / 2, u'f');
  // 33160 bytes are 16580 characters, stored without a terminator.
  Store(kPath, W("Full"), REG_SZ, fill.data(), 33160);
  Store(kPath, W("Later"), REG_SZ, u"later", 12);
  std::map<WString, WString> values;
  ASSERT_TRUE(access.EnumValues(values));
  EXPECT_EQ(values[W("Full")], fill);
  EXPECT_EQ(values[W("Later")], W("later"));
  // One character more than the value that just fits.
  const WString over(33162 / 2, u'o');
  Store(kPath, W("Over"), REG_SZ, over.data(), 33162);
  Store(kPath, W("After"), REG_SZ, u"after", 12);
  ASSERT_TRUE(access.EnumValues(values));
  // Uses count because operator[] would insert the missing name.
  EXPECT_EQ(values.count(W("Over")), 0u);
  EXPECT_EQ(values[W("After")], W("after")) << "the value that does not fit hides no other";
  EXPECT_EQ(values[W("Full")], fill);
}

TEST_F(CurrentUserRegAccessTest, BinaryReadsNeverPassTheCallersBuffer) {
  CCurrentUserRegAccess access(kPath);
  const BYTE ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_TRUE(access.SetBinary(W("Blob"), ten, sizeof ten));
  // Starts at a wrong size, so that 10 can only come from the query with a null buffer.
  DWORD size = 1234;
  ASSERT_TRUE(access.GetBinary(W("Blob"), nullptr, size));
  EXPECT_EQ(size, 10u);
  BYTE buffer[12];
  std::memset(buffer, 0xAA, sizeof buffer);
  ASSERT_TRUE(access.GetBinary(W("Blob"), buffer, size));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::memcmp(buffer, ten, 10), 0);
  // The first byte behind the data must keep its fill pattern.
  EXPECT_EQ(buffer[10], 0xAA);

  // The value grew after the caller sized its buffer: refused, not overrun.
  const BYTE twelve[12] = {1};
  ASSERT_TRUE(access.SetBinary(W("Blob"), twelve, sizeof twelve));
  std::memset(buffer, 0xAA, sizeof buffer);
  // The call is told 10 although the array has 12 bytes, so a write past the stated size would
  // land in the spare bytes and change the pattern instead of damaging other memory.
  size = 10;
  EXPECT_FALSE(access.GetBinary(W("Blob"), buffer, size));
  EXPECT_EQ(size, 12u) << "the size it needs";
  EXPECT_EQ(buffer[10], 0xAA);

  ASSERT_TRUE(access.SetString(W("Text"), W("x")));
  size = sizeof buffer;
  EXPECT_FALSE(access.GetBinary(W("Text"), buffer, size));
  // A wrong type or a missing value reports size 0, while a buffer that is too small reports the
  // size needed.
  EXPECT_EQ(size, 0u);
  size = sizeof buffer;
  EXPECT_FALSE(access.GetBinary(W("Missing"), nullptr, size));
  EXPECT_EQ(size, 0u);
}

TEST_F(CurrentUserRegAccessTest, EnumerationsAndDeletions) {
  CCurrentUserRegAccess access(kPath);
  std::vector<WString> names = {W("old")};
  EXPECT_FALSE(access.EnumSubKeys(names));
  EXPECT_TRUE(names.empty());

  ASSERT_TRUE(CCurrentUserRegAccess(W("Software\\OT Test\\Access\\Beta")).SetString(W("v"), W("1")));
  // Writing below Alpha also creates Alpha and gives it a subkey, which the refused deletion
  // further down depends on.
  ASSERT_TRUE(CCurrentUserRegAccess(W("Software\\OT Test\\Access\\Alpha\\Deep")).SetString(W("v"), W("1")));
  ASSERT_TRUE(access.SetString(W("One"), W("1")));
  ASSERT_TRUE(access.SetDword(W("Two"), 2));
  // A null name writes the key's unnamed value, which the name enumeration lists as an empty
  // string.
  ASSERT_TRUE(access.SetString(nullptr, W("default")));
  // A subkey name of 255 characters, the most Windows allows, is listed.
  ASSERT_TRUE(CCurrentUserRegAccess(WString(kPath) + W("\\") + WString(255, u'z')).SetString(W("v"), W("1")));
  // A registry written before names were limited may hold a longer one: it
  // is counted and passed over, and the keys after it are still listed.
  ASSERT_TRUE(CCurrentUserRegAccess(WString(kPath) + W("\\Omega")).SetString(W("v"), W("1")));
  ASSERT_TRUE(ottest::PlantUserKey(WString(kPath) + W("\\") + WString(300, u'm')));

  DWORD unreadable = 0;
  ASSERT_TRUE(access.EnumSubKeys(names, unreadable));
  // The expected order is alphabetical, not the order in which the keys were created.
  EXPECT_EQ(names, (std::vector<WString>{W("Alpha"), W("Beta"), W("Omega"), WString(255, u'z')}));
  EXPECT_EQ(unreadable, 1u);
  ASSERT_TRUE(access.EnumSubKeys(names));
  EXPECT_EQ(names.size(), 4u);
  ASSERT_TRUE(access.EnumValueNames(names));
  EXPECT_EQ(names, (std::vector<WString>{W("One"), W("Two"), W("")}));
  std::map<WString, WString> values;
  ASSERT_TRUE(access.EnumValues(values));
  // The two entries are One and Two, so a number gets an entry as well.
  EXPECT_EQ(values.size(), 2u) << "the unnamed value is skipped";
  EXPECT_EQ(values[W("One")], W("1"));

  EXPECT_FALSE(access.DeleteKey(W("Alpha"))) << "a key with subkeys stays";
  EXPECT_TRUE(access.DeleteKey(W("Beta")));
  EXPECT_FALSE(access.DeleteKey(W("Beta")));
  EXPECT_TRUE(access.DeleteValue(W("One")));
  EXPECT_FALSE(access.DeleteValue(W("One")));
  EXPECT_FALSE(CCurrentUserRegAccess(W("Software\\OT Test\\None")).DeleteValue(W("One")));
  EXPECT_FALSE(CCurrentUserRegAccess(W("Software\\OT Test\\None")).KeyExists()) << "deleting creates nothing";
}

}  // namespace
