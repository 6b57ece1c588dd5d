/*
 * Checks the private-profile (INI) functions against exact bytes on disk. Tests put a file on the
 * host with WriteBytes or let the API create it, call the profile functions with a Windows path,
 * and compare the returned text, count and last error, or the bytes ReadBytes finds afterwards.
 * Host and Windows views of a file meet in pal::MapPath, which the fixture's helpers go through.
 * Lists carry embedded zeros, so List and Lit build strings by count and not up to the first zero.
 * The last test also depends on elapsed time and file stamps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <chrono>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ottest::MachineRootTest {
 protected:
  static constexpr const WCHAR* kFile = W("C:\\Data\\test.ini");

  static std::string HostOf(LPCWSTR windowsPath) { return pal::MapPath(windowsPath); }

  static void WriteBytes(LPCWSTR windowsPath, const std::string& bytes) {
    const std::string host = HostOf(windowsPath);
    // A stream creates no folder, so it is made here; a test of a missing folder must not call
    // this helper first.
    fs::create_directories(fs::path(host).parent_path());
    // Binary mode keeps \n and \r\n exactly as given. The temporary stream closes at the end of
    // the statement, so the bytes are written out before the API under test opens the file.
    std::ofstream(host, std::ios::binary) << bytes;
  }

  static std::string ReadBytes(LPCWSTR windowsPath) {
    std::ifstream in(HostOf(windowsPath), std::ios::binary);
    // A file that is missing reads as an empty string, so only a comparison with non-empty bytes
    // also proves that the file exists.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static WString Get(LPCWSTR app, LPCWSTR key, LPCWSTR fallback = W("<none>"), LPCWSTR file = kFile) {
    WCHAR buffer[256];
    const DWORD n = GetPrivateProfileStringW(app, key, fallback, buffer, 256, file);
    // The length comes from the returned count, not from the terminator, so a wrong count fails
    // the comparison even when the text in the buffer is right.
    return WString(buffer, n);
  }

  // A zero-separated list as it lands in the buffer, the final zero included.
  static WString List(const WCHAR* buffer, DWORD count) { return WString(buffer, count + 1); }
};

// A literal with its embedded zeros (without the compiler's terminator).
template <size_t N>
WString Lit(const WCHAR (&text)[N]) {
  // N includes the terminator: "A\0B\0\0" is an array of 6 and gives 5 units, the same as
  // List(buffer, 4).
  return WString(text, N - 1);
}

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  WriteBytes(kFile,
             "; a comment\r\n"
             "[Settings]\r\n"
             "  Name =  Printer One  \r\n"
             "Quoted=\"  spaced  \"\r\n"
             "Single='x'\r\n"
             "Half=\"open\r\n"
             "Empty=\r\n"
             "Name=second\r\n"
             "\r\n"
             "[Other]\r\n"
             "Name=other\r\n");
  // Section and key match without regard to case, blanks around the key and the value are dropped,
  // and the first of two equal keys wins, so "second" is not seen.
  EXPECT_EQ(Get(W("settings"), W("NAME")), W("Printer One"));
  // One matching pair of quotes is removed after trimming, which is how a value keeps its outer
  // blanks.
  EXPECT_EQ(Get(W("Settings"), W("Quoted")), W("  spaced  "));
  EXPECT_EQ(Get(W("Settings"), W("Single")), W("x"));
  // A quote without its partner is part of the value.
  EXPECT_EQ(Get(W("Settings"), W("Half")), W("\"open"));
  // A key with nothing after the equals sign counts as found: the result is empty, not the
  // default, and the last error reports success.
  EXPECT_EQ(Get(W("Settings"), W("Empty")), W(""));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Get(W("Other"), W("Name")), W("other"));

  EXPECT_EQ(Get(W("Settings"), W("Missing"), W("fallback   ")), W("fallback")) << "trailing blanks of the default go";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A null default acts as an empty string.
  EXPECT_EQ(Get(W("Nowhere"), W("Name"), nullptr), W(""));
  EXPECT_EQ(Get(W("Settings"), W("Name"), W("d"), W("C:\\Data\\missing.ini")), W("d"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProfileTest, TruncationRules) {
  WriteBytes(kFile, "[A]\r\nkey=abcdef\r\nk2=x\r\n[B]\r\n");
  WCHAR buffer[16];
  // The filler makes units that the call did not write stand out from zeros it did write.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  SetLastError(0);
  // Four units hold three of "abcdef" and the terminator; the count leaves the terminator out.
  EXPECT_EQ(GetPrivateProfileStringW(W("A"), W("key"), nullptr, buffer, 4, kFile), 3u);
  EXPECT_EQ(WString(buffer), W("abc"));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  // Six units and the terminator need exactly seven, so nothing is cut.
  EXPECT_EQ(GetPrivateProfileStringW(W("A"), W("key"), nullptr, buffer, 7, kFile), 6u) << "exactly fits";
  EXPECT_EQ(GetPrivateProfileStringW(W("A"), W("key"), nullptr, buffer, 0, kFile), 0u);

  // Section names: "A\0B\0\0".
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, 16, kFile), 4u);
  EXPECT_EQ(List(buffer, 4), Lit(W("A\0B\0\0")));
  // Filled again, since the zeros left by the call before would otherwise satisfy the next
  // comparison.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // A list ends in two zeros, so a buffer of 4 keeps 2 units of it, "A\0", and then both closing
  // zeros.
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, 4, kFile), 2u) << "nSize - 2";
  EXPECT_EQ(WString(buffer, 4), Lit(W("A\0\0\0")));
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 16, kFile), 4u);

  // Key names of a section: "key\0k2\0\0", cut to "ke\0\0".
  EXPECT_EQ(GetPrivateProfileStringW(W("a"), nullptr, nullptr, buffer, 16, kFile), 7u);
  // The count takes in each key's own zero but not the final one: 3 + 1 + 2 + 1 = 7.
  EXPECT_EQ(List(buffer, 7), Lit(W("key\0k2\0\0")));
  EXPECT_EQ(GetPrivateProfileStringW(W("a"), nullptr, nullptr, buffer, 4, kFile), 2u);
  EXPECT_EQ(WString(buffer, 4), Lit(W("ke\0\0")));
  // [B] exists but has no keys: the result is an empty list, still closed by two zeros.
  EXPECT_EQ(GetPrivateProfileStringW(W("B"), nullptr, nullptr, buffer, 16, kFile), 0u);
  EXPECT_EQ(WString(buffer, 2), Lit(W("\0\0")));
  EXPECT_EQ(GetPrivateProfileStringW(W("C"), nullptr, W("none"), buffer, 16, kFile), 4u) << "no keys: the default";
  EXPECT_EQ(WString(buffer), W("none"));
}

TEST_F(ProfileTest, SectionsAndIntegers) {
  WriteBytes(kFile,
             "[Log]\r\nLog=1\r\nLevel = 0x1F\r\nNeg=-3\r\nText=12abc\r\nWord=abc\r\nBlank=\r\nBits=0b101\r\n"
             "; comment\r\nNoValue\r\n");
  WCHAR buffer[128];
  // A whole section comes back normalized: blanks around the equals sign go, comment lines are
  // left out, and a line without an equals sign stays as it is.
  const DWORD n = GetPrivateProfileSectionW(W("LOG"), buffer, 128, kFile);
  EXPECT_EQ(List(buffer, n),
            Lit(W("Log=1\0Level=0x1F\0Neg=-3\0Text=12abc\0Word=abc\0Blank=\0Bits=0b101\0NoValue\0\0")));
  // Of 8 units two are kept for the closing zeros, which leaves 6: "Log=1" and its zero.
  EXPECT_EQ(GetPrivateProfileSectionW(W("LOG"), buffer, 8, kFile), 6u);
  EXPECT_EQ(WString(buffer, 8), Lit(W("Log=1\0\0\0")));
  EXPECT_EQ(GetPrivateProfileSectionW(W("None"), buffer, 128, kFile), 0u);

  // Digits are read up to the first unit that does not fit, so "12abc" gives 12 and "abc" gives 0.
  // The default 77 appears only for a blank value or a missing key. 0x1F is 31, 0b101 is 5, and -3
  // wraps to the unsigned 4294967293.
  struct Case {
    LPCWSTR key;
    UINT expected;
  } const cases[] = {
      {W("Log"), 1},     {W("Level"), 31},   {W("Neg"), static_cast<UINT>(-3)}, {W("Text"), 12},
      {W("Word"), 0},    {W("Blank"), 77},   {W("Missing"), 77},                {W("Bits"), 5},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(W("Log"), c.key, 77, kFile), c.expected);
}

TEST_F(ProfileTest, SectionInAnsiForm) {
  WriteBytes(kFile, "[S]\r\nName=Caf\xE9\r\n");
  char buffer[32];
  const DWORD n = GetPrivateProfileSectionA("S", buffer, sizeof buffer, "C:\\Data\\test.ini");
  // The explicit length 11 is needed because a string built from the bare literal would stop at
  // its first zero: 9 characters and two zeros.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("Name=Caf\xE9\0\0", 11));
  // The ANSI form cuts by the same rule, here in bytes: 6 - 2 = 4.
  EXPECT_EQ(GetPrivateProfileSectionA("S", buffer, 6, "C:\\Data\\test.ini"), 4u);
}

TEST_F(ProfileTest, WritesCreateAndDelete) {
  SetLastError(0);
  // Writing creates a missing file but not a missing folder, so this call must come before the
  // folder is made.
  EXPECT_FALSE(WritePrivateProfileStringW(W("Main"), W("First"), W("1"), kFile)) << "folder C:\\Data missing";
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  fs::create_directories(HostOf(W("C:\\Data")));
  ASSERT_TRUE(WritePrivateProfileStringW(W("Main"), W("First"), W("1"), kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(W("Main"), W("Second"), W("two"), kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(W("Extra"), W("Key"), W("v"), kFile));
  // An existing key is found without regard to case and only its value changes; the spelling
  // [Main] and First from the earlier writes stays.
  ASSERT_TRUE(WritePrivateProfileStringW(W("MAIN"), W("first"), W("one"), kFile));
  EXPECT_EQ(ReadBytes(kFile), "[Main]\r\nFirst=one\r\nSecond=two\r\n[Extra]\r\nKey=v\r\n");

  // A null value deletes the key; a null key, as below, deletes the whole section.
  ASSERT_TRUE(WritePrivateProfileStringW(W("Main"), W("Second"), nullptr, kFile));
  EXPECT_EQ(Get(W("Main"), W("Second")), W("<none>"));
  ASSERT_TRUE(WritePrivateProfileStringW(W("Main"), nullptr, nullptr, kFile));
  EXPECT_EQ(ReadBytes(kFile), "[Extra]\r\nKey=v\r\n");
  EXPECT_TRUE(WritePrivateProfileStringW(W("Gone"), W("Key"), nullptr, kFile)) << "nothing to delete";

  EXPECT_TRUE(WritePrivateProfileStringW(W("S"), nullptr, nullptr, W("C:\\Data\\never.ini")));
  EXPECT_FALSE(fs::exists(HostOf(W("C:\\Data\\never.ini")))) << "deleting creates no file";
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, W("k"), W("v"), kFile));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProfileTest, EditsKeepTheRestOfTheFile) {
  WriteBytes(kFile, "; header\n[A]\n; about x\nx = 1\n\n[B]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileStringW(W("A"), W("z"), W("3"), kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(W("A"), W("X"), W("9"), kFile));
  // The file's bare \n endings are kept, the new key goes after the section's last key and before
  // the blank line, and a changed line loses the blanks around its equals sign but keeps the key's
  // own spelling.
  EXPECT_EQ(ReadBytes(kFile), "; header\n[A]\n; about x\nx=9\nz=3\n\n[B]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileStringW(W("A"), nullptr, nullptr, kFile));
  // The section goes with its comment and its blank line, while text before the first section
  // belongs to none and stays.
  EXPECT_EQ(ReadBytes(kFile), "; header\n[B]\ny=2\n");
}

TEST_F(ProfileTest, FileNamesWithoutPathLiveInTheWindowsFolder) {
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("k"), W("v"), W("product.ini")));
  EXPECT_TRUE(fs::exists(HostOf((pal::WindowsDirectory() + W("\\product.ini")).c_str())));
  // The other spelling must reach the same file, so the name is matched without regard to case.
  EXPECT_EQ(Get(W("S"), W("k"), nullptr, W("PRODUCT.INI")), W("v"));
}

TEST_F(ProfileTest, ReadsAndKeepsTheFilesEncoding) {
  // UTF-16LE with its mark.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"[S]\r\nName=\u65e5\u672c\r\n")) {
    // Low byte first, as UTF-16LE stores each unit.
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  WriteBytes(kFile, utf16);
  EXPECT_EQ(Get(W("S"), W("Name")), W("\u65e5\u672c"));
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("More"), W("\u00e9"), kFile));
  const std::string after = ReadBytes(kFile);
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(W("S"), W("More")), W("\u00e9"));

  // UTF-8 with its mark.
  WriteBytes(kFile, "\xEF\xBB\xBF[S]\r\nName=\xE6\x97\xA5\r\n");
  EXPECT_EQ(Get(W("S"), W("Name")), W("\u65e5"));
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("Name"), W("\u00e9"), kFile));
  EXPECT_EQ(ReadBytes(kFile), "\xEF\xBB\xBF[S]\r\nName=\xC3\xA9\r\n");

  // Anything else is the ANSI code page (1252 here), and so is a new file.
  WriteBytes(kFile, "[S]\r\nName=Caf\xE9\r\n");
  EXPECT_EQ(Get(W("S"), W("Name")), W("Caf\u00e9"));
  // In code page 1252 the u with diaeresis is the byte FC; U+65E5 has no place there and becomes a
  // question mark.
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("New"), W("\u00fc \u65e5"), W("C:\\Data\\new.ini")));
  EXPECT_EQ(ReadBytes(W("C:\\Data\\new.ini")), "[S]\r\nNew=\xFC ?\r\n");
}

// A writer that wants Unicode text makes the file with nothing but the
// UTF-16LE mark, and with the rights it should keep, before its first write.
TEST_F(ProfileTest, AFileMadeWithAMarkKeepsItsEncodingAndRights) {
  WriteBytes(kFile, "\xFF\xFE");
  fs::permissions(HostOf(kFile), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  // Two writes, so that both a file holding only the mark and one that already has text are
  // covered.
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("Name"), W("\u65e5"), kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("More"), W("x"), kFile));
  // The length is the mark's 2 bytes plus 5, 8 and 8 units of 2 bytes each: 2 + 10 + 16 + 16 = 44.
  EXPECT_EQ(ReadBytes(kFile), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0N\0a\0m\0e\0=\0\xE5\x65\r\0\n\0M\0o\0r\0e\0=\0x\0\r\0\n\0", 44));
  EXPECT_EQ(Get(W("S"), W("Name")), W("\u65e5"));
  EXPECT_EQ(fs::status(HostOf(kFile)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileTest, Structures) {
  fs::create_directories(HostOf(W("C:\\Data")));
  const BYTE data[4] = {0x01, 0xFF, 0x10, 0x20};
  ASSERT_TRUE(WritePrivateProfileStructW(W("S"), W("Blob"), const_cast<BYTE*>(data), 4, kFile));
  // The sum is 0x01 + 0xFF + 0x10 + 0x20 = 0x130, whose low byte 30 ends the text.
  EXPECT_EQ(Get(W("S"), W("Blob")), W("01FF102030")) << "bytes, then their sum's low byte";
  BYTE back[4] = {};
  ASSERT_TRUE(GetPrivateProfileStructW(W("S"), W("Blob"), back, 4, kFile));
  EXPECT_EQ(std::memcmp(back, data, 4), 0);
  SetLastError(0);
  EXPECT_FALSE(GetPrivateProfileStructW(W("S"), W("Blob"), back, 3, kFile)) << "another size";
  // Only the checksum differs from the valid text, so the failure below can come from nothing
  // else.
  ASSERT_TRUE(WritePrivateProfileStringW(W("S"), W("Blob"), W("01FF102031"), kFile));
  EXPECT_FALSE(GetPrivateProfileStructW(W("S"), W("Blob"), back, 4, kFile)) << "wrong checksum";
  EXPECT_FALSE(GetPrivateProfileStructW(W("S"), W("Missing"), back, 4, kFile));
  // A null structure deletes the key, as a null value does for strings.
  ASSERT_TRUE(WritePrivateProfileStructW(W("S"), W("Blob"), nullptr, 0, kFile));
  EXPECT_EQ(Get(W("S"), W("Blob")), W("<none>"));
}

}  // namespace

namespace {

// What was parsed before answers only while the file is unchanged: written
// over in place with as many bytes, replaced by a file of the same size and
// time, or removed, the file is read again. The file is first left alone for
// a few seconds, as an installed file is, so that its stamp alone is trusted.
TEST_F(ProfileTest, AParsedFileFollowsEveryChangeOfIt) {
  const std::string host = HostOf(kFile);
  WriteBytes(kFile, "[S]\r\nK=one\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  EXPECT_EQ(Get(W("S"), W("K")), W("one"));
  EXPECT_EQ(Get(W("S"), W("K")), W("one"));

  {
    // Opening for both input and output keeps the content and the same file; output alone would
    // truncate it. The block closes the stream before the next read.
    std::fstream out(host, std::ios::in | std::ios::out | std::ios::binary);
    // The value starts at byte 7: five bytes of "[S]\r\n" and two of "K=".
    out.seekp(7);
    out << "two";
  }
  EXPECT_EQ(Get(W("S"), W("K")), W("two"));
  EXPECT_EQ(Get(W("S"), W("K")), W("two"));

  const std::string other = host + ".new";
  std::ofstream(other, std::ios::binary) << "[S]\r\nK=six\r\n";
  // Both files have 12 bytes and now the same time as well, so size and time alone cannot reveal
  // the replacement.
  fs::last_write_time(other, fs::last_write_time(host));
  fs::rename(other, host);
  EXPECT_EQ(Get(W("S"), W("K")), W("six"));

  fs::remove(host);
  EXPECT_EQ(Get(W("S"), W("K")), W("<none>"));
}

}  // namespace
