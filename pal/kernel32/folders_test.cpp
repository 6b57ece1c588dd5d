/*
 * Exercises the folder, current directory and full path queries against a machine root supplied by
 * the test fixture. ExpectBufferProtocol runs one query with no buffer, short buffers and a large
 * one; lambdas give it a single argument order, since some of the functions take the size first.
 * The current directory cases build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

using FoldersTest = ottest::MachineRootTest;

// Each query with the buffer protocol: too small answers the size needed
// (terminator included) and leaves the buffer alone; big enough answers the
// length.
template <class Query>
void ExpectBufferProtocol(Query query, const WString& expected) {
  // Four characters are too few for each expected path here, and the # marks show whether a
  // refused call wrote to the buffer.
  WCHAR small[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(query(nullptr, 0), expected.size() + 1);
  EXPECT_EQ(query(small, 4), expected.size() + 1);
  EXPECT_EQ(small[0], u'#');
  std::vector<WCHAR> exact(expected.size(), u'#');
  EXPECT_EQ(query(exact.data(), static_cast<UINT>(exact.size())), expected.size() + 1);  // no room for the terminator
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(query(buffer, MAX_PATH), expected.size());
  EXPECT_EQ(WString(buffer), expected);
}

TEST_F(FoldersTest, StandardFoldersUseTheSizeProtocol) {
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetWindowsDirectoryW(b, n); }, u"C:\\Windows");
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetSystemWindowsDirectoryW(b, n); }, u"C:\\Windows");
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetSystemDirectoryW(b, n); }, u"C:\\Windows\\System32");
}

TEST_F(FoldersTest, TempPathEndsWithABackslashAndExists) {
  const WString expected = pal::TempDirectory() + u"\\";
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetTempPathW(n, b); }, expected);
  EXPECT_TRUE(std::filesystem::is_directory(pal::MapPath(expected.c_str())));
}

TEST_F(FoldersTest, CurrentDirectoryCanBeSetToExistingFoldersOnly) {
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\windows\\system32\\"));
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetCurrentDirectoryW(n, b); }, u"C:\\windows\\system32");
  // The relative step starts from the folder set just above, so this also proves that the first
  // call took effect.
  ASSERT_TRUE(SetCurrentDirectoryW(u".."));
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetCurrentDirectoryW(n, b); }, u"C:\\windows");

  // A missing last component reports file not found; a missing parent, as in the next case,
  // reports path not found.
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Windows\\Nope"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Nope\\Deeper"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A real file is needed here: the path must exist to get past the missing-path errors and reach
  // ERROR_DIRECTORY.
  HANDLE file = CreateFileW(u"C:\\Windows\\file.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Windows\\file.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  // The three refused calls must leave the earlier directory in place.
  ExpectBufferProtocol([](LPWSTR b, UINT n) { return GetCurrentDirectoryW(n, b); }, u"C:\\windows");
}

TEST_F(FoldersTest, FullPathNamesResolveAgainstTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Windows\\System32"));
  struct Case {
    const char16_t* in;
    const char16_t* out;
    const char16_t* filePart;  // null: none
  };
  const Case cases[] = {
      {u"x.txt", u"C:\\Windows\\System32\\x.txt", u"x.txt"},
      {u"..\\..\\..\\..\\a", u"C:\\a", u"a"},
      {u"sub\\", u"C:\\Windows\\System32\\sub\\", nullptr},
      {u"\\top", u"C:\\top", u"top"},
      {u"D:\\d\\.\\e", u"D:\\d\\e", u"e"},
      {u"C:\\", u"C:\\", nullptr},
      {u"\\\\?\\C:\\keep\\..\\as\\is", u"\\\\?\\C:\\keep\\..\\as\\is", u"is"},
  };
  for (const auto& c : cases) {
    WCHAR buffer[MAX_PATH];
    // Starts non-null so that a null afterwards proves the call stored it.
    LPWSTR filePart = buffer;
    const DWORD length = GetFullPathNameW(c.in, MAX_PATH, buffer, &filePart);
    EXPECT_EQ(WString(buffer), WString(c.out));
    EXPECT_EQ(length, WString(c.out).size());
    if (c.filePart)
      EXPECT_EQ(WString(filePart), WString(c.filePart));
    else
      EXPECT_EQ(filePart, nullptr);
  }
  WCHAR small[5];
  // The full path has 25 characters, so the answer is 26.
  EXPECT_EQ(GetFullPathNameW(u"x.txt", 5, small, nullptr), WString(u"C:\\Windows\\System32\\x.txt").size() + 1);
  EXPECT_EQ(GetFullPathNameW(nullptr, 5, small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
