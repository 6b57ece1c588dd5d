/*
 * Exercises FindFirstFileW, FindNextFileW and FindClose on a small folder: which names match, in
 * what order, what data each entry carries and which error explains an empty result. A search for
 * a plain name and a search with wildcards take different routes inside FindFirstFileW, so several
 * tests run both and compare them with GetFileAttributesW. The matches are gathered when the
 * search starts, and FindNextFileW only walks through them. A search handle must be given back
 * with FindClose, not CloseHandle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class FindTest : public ottest::MachineRootTest {
 protected:
  // Leaves C:\Data with one empty folder and five files of five bytes. They are not created in
  // listing order (ab.txt comes last but is listed first), so the tests see the sorting at work. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\Sub", nullptr));
    for (const char16_t* name : {u"C:\\Data\\alpha.txt", u"C:\\Data\\Beta.TXT", u"C:\\Data\\gamma.log",
                                 u"C:\\Data\\noext", u"C:\\Data\\ab.txt"}) {
      HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD put = 0;
      WriteFile(h, "12345", 5, &put, nullptr);
      CloseHandle(h);
    }
  }

  // FILE_WRITE_ATTRIBUTES is enough to set times, and the null arguments leave the access and
  // write times alone. Success is returned, not asserted, so the calling test can stop itself with
  // ASSERT_TRUE.
  static bool SetCreationTime(LPCWSTR path, const FILETIME& created) {
    HANDLE h = CreateFileW(path, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(h, &created, nullptr, nullptr) != FALSE;
    CloseHandle(h);
    return set;
  }

  // Every name a search lists, in order; empty with the error when none.
  static std::vector<WString> List(LPCWSTR pattern, DWORD* error = nullptr) {
    std::vector<WString> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW has already delivered the first entry, so it is stored before the next one is
    // asked for.
    do names.emplace_back(data.cFileName);
    while (FindNextFileW(find, &data));
    // Confirms that the loop ended because the entries ran out. It has to come before FindClose,
    // which could change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
  }
};

using Names = std::vector<WString>;

TEST_F(FindTest, WildcardsMatchWithoutCase) {
  struct Case {
    const char16_t* pattern;
    Names expected;
  };
  // The order goes by upper-case name: AB.TXT comes before ALPHA.TXT because B sorts before L, and
  // Beta.TXT falls between alpha and gamma, where plain code order would put it first. The pattern
  // "noext.*" shows that ".*" also matches a name without a dot.
  const Case cases[] = {
      {u"C:\\Data\\*", {u".", u"..", u"ab.txt", u"alpha.txt", u"Beta.TXT", u"gamma.log", u"noext", u"Sub"}},
      {u"C:\\Data\\*.txt", {u"ab.txt", u"alpha.txt", u"Beta.TXT"}},
      {u"c:\\data\\*.TXT", {u"ab.txt", u"alpha.txt", u"Beta.TXT"}},
      {u"C:\\Data\\??.txt", {u"ab.txt"}},
      {u"C:\\Data\\*a*.*", {u"ab.txt", u"alpha.txt", u"Beta.TXT", u"gamma.log"}},
      {u"C:\\Data\\noext.*", {u"noext"}},
      {u"C:\\Data\\BETA.txt", {u"Beta.TXT"}},  // no wildcard: the entry as stored
      {u"C:\\Data\\Sub", {u"Sub"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.pattern), c.expected) << testing::PrintToString(std::u16string(c.pattern));
}

TEST_F(FindTest, FillsTheFindData) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(u"C:\\Data\\alpha.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.cAlternateFileName[0], u'\0');
  // One step of the high word is 2^32 ticks of 100 nanoseconds, about 429 seconds, so a
  // present-day time cannot leave it at zero.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  // A search for a plain name holds one entry at most, so the second request already meets the
  // end.
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));

  find = FindFirstFileW(u"C:\\Data\\S*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // Folders report a size of zero whatever size the host gives them.
  EXPECT_EQ(data.nFileSizeLow, 0u);
  FindClose(find);
}

TEST_F(FindTest, ListsWhatTheFileItselfReports) {
  // Attributes kept beside the host's own, a creation time that was set, a
  // read-only folder: a listing and a lookup by name agree with the file.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\alpha.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\Beta.TXT", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\Sub", FILE_ATTRIBUTE_READONLY));
  // The low word comes first in FILETIME. Together the two words fall in the year 2000, so the
  // value cannot be confused with the time the test made the file.
  const FILETIME created{0x12345678u, 0x01C00000u};
  ASSERT_TRUE(SetCreationTime(u"C:\\Data\\gamma.log", created));

  struct Case {
    const char16_t* name;
    DWORD attributes;
  };
  const Case cases[] = {
      {u"alpha.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {u"Beta.TXT", FILE_ATTRIBUTE_READONLY},  // set alone: archive cleared
      {u"Sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
      {u"gamma.log", FILE_ATTRIBUTE_ARCHIVE},
  };
  // Both patterns match every entry, as "?*" only asks for at least one character, so the same
  // expectations hold for each.
  for (const char16_t* pattern : {u"C:\\Data\\*", u"C:\\Data\\?*"}) {
    std::vector<WIN32_FIND_DATAW> listed;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern, &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do listed.push_back(data);
    while (FindNextFileW(find, &data));
    FindClose(find);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
      const auto it = std::find_if(listed.begin(), listed.end(),
                                   [&](const WIN32_FIND_DATAW& d) { return WString(d.cFileName) == c.name; });
      ASSERT_NE(it, listed.end());
      EXPECT_EQ(it->dwFileAttributes, c.attributes);
      // The same entry is now looked up by its plain name. That route works from the resolved path
      // and may reuse what resolving saw of the file, while the listing looks at each file through
      // the open folder, so the two could drift apart.
      WIN32_FIND_DATAW single{};
      HANDLE one = FindFirstFileW((WString(u"C:\\Data\\") + c.name).c_str(), &single);
      ASSERT_NE(one, INVALID_HANDLE_VALUE);
      FindClose(one);
      EXPECT_EQ(single.dwFileAttributes, c.attributes);
      EXPECT_EQ(single.ftCreationTime.dwLowDateTime, it->ftCreationTime.dwLowDateTime);
      EXPECT_EQ(single.ftCreationTime.dwHighDateTime, it->ftCreationTime.dwHighDateTime);
      EXPECT_EQ(GetFileAttributesW((WString(u"C:\\Data\\") + c.name).c_str()), c.attributes);
    }
    // The listed time is compared with the value that was set. The loop above only shows that the
    // two searches agree, which they would also do if both were wrong.
    const auto gamma = std::find_if(listed.begin(), listed.end(),
                                    [](const WIN32_FIND_DATAW& d) { return WString(d.cFileName) == u"gamma.log"; });
    ASSERT_NE(gamma, listed.end());
    EXPECT_EQ(gamma->ftCreationTime.dwLowDateTime, created.dwLowDateTime);
    EXPECT_EQ(gamma->ftCreationTime.dwHighDateTime, created.dwHighDateTime);
  }
  SetFileAttributesW(u"C:\\Data\\Beta.TXT", FILE_ATTRIBUTE_NORMAL);
}

// Files are looked at without reading extended attributes where the file
// holds none of ours; what was stored must still show wherever the file goes.
TEST_F(FindTest, StoredAttributesAndTimesFollowTheFile) {
  // The hidden bit is followed through a move and then a copy, the creation time through a move
  // alone. The copy is taken from the file already moved, so it depends on the first move having
  // kept the bit.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\alpha.txt", FILE_ATTRIBUTE_HIDDEN));
  const FILETIME created{0x0BADF00Du, 0x01C00000u};
  ASSERT_TRUE(SetCreationTime(u"C:\\Data\\gamma.log", created));
  ASSERT_TRUE(MoveFileW(u"C:\\Data\\alpha.txt", u"C:\\Data\\Sub\\moved.txt"));
  ASSERT_TRUE(CopyFileW(u"C:\\Data\\Sub\\moved.txt", u"C:\\Data\\copied.txt", TRUE));
  ASSERT_TRUE(MoveFileW(u"C:\\Data\\gamma.log", u"C:\\Data\\Sub\\gamma.log"));

  // EXPECT_NE is used because an ASSERT cannot stand in a function that returns a value. If the
  // search fails, the data returned is all zero and the checks that follow fail as well.
  auto find = [](LPCWSTR path) {
    WIN32_FIND_DATAW data{};
    HANDLE one = FindFirstFileW(path, &data);
    EXPECT_NE(one, INVALID_HANDLE_VALUE);
    if (one != INVALID_HANDLE_VALUE) FindClose(one);
    return data;
  };
  EXPECT_EQ(find(u"C:\\Data\\Sub\\moved.txt").dwFileAttributes, DWORD{FILE_ATTRIBUTE_HIDDEN});
  // A copy is archived besides.
  EXPECT_EQ(find(u"C:\\Data\\copied.txt").dwFileAttributes, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\copied.txt"), DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
  const WIN32_FIND_DATAW gamma = find(u"C:\\Data\\Sub\\gamma.log");
  EXPECT_EQ(gamma.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
  EXPECT_EQ(gamma.ftCreationTime.dwHighDateTime, created.dwHighDateTime);
  // Setting only a creation time must not disturb the attributes: the file still has the archive
  // bit it was created with.
  EXPECT_EQ(gamma.dwFileAttributes, DWORD{FILE_ATTRIBUTE_ARCHIVE});

  // Back to the defaults, and a file never given anything.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\copied.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(find(u"C:\\Data\\copied.txt").dwFileAttributes, DWORD{FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(find(u"C:\\Data\\noext").dwFileAttributes, DWORD{FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\noext"), DWORD{FILE_ATTRIBUTE_ARCHIVE});
}

TEST_F(FindTest, ReportsWhyNothingWasFound) {
  DWORD error = 0;
  // The folder exists but nothing in it matches, which is reported like a missing file. Only a
  // missing folder, as in C:\Nowhere, gives the path error.
  EXPECT_TRUE(List(u"C:\\Data\\*.doc", &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(List(u"C:\\Data\\missing.txt", &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(List(u"C:\\Nowhere\\*", &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(List(u"C:\\Data\\", &error).empty());  // a trailing backslash names nothing to find
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(List(u"C:\\Da*\\x", &error).empty());  // wildcards only in the last part
  EXPECT_EQ(error, ERROR_INVALID_NAME);
}

TEST_F(FindTest, DriveRootsListNoDotEntries) {
  // The wildcard search leaves out "." and ".." when the path has a single part, as "C:\*" does.
  // In C:\Data both are listed.
  const Names names = List(u"C:\\*");
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), WString(u".")), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), WString(u"Windows")), names.end());
}

TEST_F(FindTest, HidesHostNamesWindowsCannotSpell) {
  // Both files are made directly on the host, since the names cannot be given through the Win32
  // calls: one has a colon, which Windows does not allow in a name, and the other has a byte that
  // is not valid UTF-8.
  std::ofstream(m_root.Path() + "/c/Data/odd:name") << "x";
  std::ofstream(m_root.Path() + "/c/Data/bad\xFF" "utf8") << "x";
  EXPECT_EQ(List(u"C:\\Data\\*.log"), Names{u"gamma.log"});
  const Names all = List(u"C:\\Data\\*");
  // Eight is the count without the two odd files: ".", "..", five files and Sub.
  EXPECT_EQ(all.size(), 8u);
}

TEST_F(FindTest, TheSnapshotIgnoresLaterChanges) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(u"C:\\Data\\*.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // Beta.TXT is deleted after the search has started but before it has been handed out, so it can
  // only appear if it was remembered.
  ASSERT_TRUE(DeleteFileW(u"C:\\Data\\Beta.TXT"));
  // Starts at 1 for the entry FindFirstFileW returned. The two that follow make 3: ab.txt,
  // alpha.txt and the deleted Beta.TXT.
  int count = 1;
  while (FindNextFileW(find, &data)) ++count;
  EXPECT_EQ(count, 3);
  FindClose(find);
}

TEST_F(FindTest, FindHandlesAreTheirOwnKind) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(u"C:\\Data\\*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The refused CloseHandle must leave the search open, as the FindClose that follows still has to
  // succeed. After that the handle is gone, and both closing again and reading on fail.
  EXPECT_FALSE(CloseHandle(find));  // FindClose closes a search
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE file = CreateFileW(u"C:\\Data\\noext", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle is looked up together with its kind, so a mismatch removes nothing and the file can
  // still be closed normally.
  EXPECT_FALSE(FindClose(file));  // nor does FindClose close a file
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

}  // namespace

namespace {

// A host link stands where Windows has a reparse point: a search reports it
// as one, named alone or listed, as GetFileAttributesW does.
TEST_F(FindTest, LinksAreReparsePoints) {
  namespace fs = std::filesystem;
  // The links are made on the host itself, one to a folder and one to a file, both with targets
  // that exist. A link to nothing would not be listed at all.
  fs::create_directory_symlink(pal::MapPath(u"C:\\Data\\Sub"), pal::MapPath(u"C:\\Data\\folderlink"));
  fs::create_symlink(pal::MapPath(u"C:\\Data\\alpha.txt"), pal::MapPath(u"C:\\Data\\filelink"));
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool link;
  };
  // "*link" finds both links, with filelink listed before folderlink, so the loop below has to
  // pick out the name each case is about. Sub and alpha.txt are the targets and must not be marked
  // themselves.
  const Case cases[] = {
      {u"C:\\Data\\folderlink", u"folderlink", true}, {u"C:\\Data\\filelink", u"filelink", true},
      {u"C:\\Data\\*link", u"folderlink", true},      {u"C:\\Data\\*link", u"filelink", true},
      {u"C:\\Data\\Sub", u"Sub", false},              {u"C:\\Data\\*.txt", u"alpha.txt", false},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(c.pattern, &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    bool seen = false;
    do {
      // In a do-while loop, continue jumps to the condition, so FindNextFileW still runs and the
      // search moves on.
      if (WString(data.cFileName) != c.name) continue;
      seen = true;
      EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, c.link) << pal::MapPath(c.pattern);
      // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it has to go once the reparse bit is
      // added.
      if (c.link) {
        EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_NORMAL, 0u);
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Without this a search that never listed the name would pass, as the checks in the loop would
    // not have run.
    EXPECT_TRUE(seen) << pal::MapPath(c.pattern);
    const WString path = WString(u"C:\\Data\\") + c.name;
    EXPECT_EQ((GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0, c.link);
  }
}

}  // namespace
