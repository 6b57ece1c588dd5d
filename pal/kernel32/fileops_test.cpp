/*
 * Exercises the Win32 calls that delete, move, copy and create files and folders, set attributes
 * and make temporary names, on drives that are host folders under the test's root. Tests build
 * their files with Put or CreateDirectoryW, make a call, then read the outcome back through
 * GetLastError, the attributes or the bytes on the host. Steps within a test reuse what earlier
 * steps left behind, so their order matters. GetLastError holds the reason only until another call
 * changes it, so it is read straight after the failing call.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

// Files are written through the Win32 layer but read back from the host through pal::MapPath, so
// the content checks do not depend on the layer's own reading code.
class FileOpsTest : public ottest::MachineRootTest {
 protected:
  // CREATE_ALWAYS empties an existing file, so a name can be used again. The function returns void
  // because ASSERT_NE needs that; a failed assertion leaves only Put, and the calling test runs
  // on.
  static void Put(LPCWSTR name, const std::string& text) {
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
  }
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
  // a failure, so a comparison with non-empty text is what reveals it.
  static std::string Contents(LPCWSTR name) {
    std::ifstream in(pal::MapPath(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The spelling on disk of the entry a path names.
  static std::string StoredName(LPCWSTR name) { return std::filesystem::path(pal::MapPath(name)).filename().string(); }
};

// A missing file in a folder that exists and a missing folder on the way to it are different
// errors, and callers may tell them apart.
TEST_F(FileOpsTest, DeleteFileErrors) {
  EXPECT_FALSE(DeleteFileW(u"C:\\Users\\missing.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"C:\\Missing\\x.txt"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"C:\\Windows"));  // a folder
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Put(u"C:\\Users\\ro.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileW(u"C:\\Users\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  // The file was made as ro.txt, so deleting it in capitals also shows that lookup ignores case.
  // It succeeds only because the read-only bit was cleared just before.
  EXPECT_TRUE(DeleteFileW(u"C:\\USERS\\RO.TXT"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\ro.txt"), INVALID_FILE_ATTRIBUTES);
}

// The text "A" is followed through the test: from a.txt to b.txt, then B.TXT, and last to
// D:\b.txt. Each stage needs the move before it to have worked.
TEST_F(FileOpsTest, MoveFileRenamesReplacesAndRefuses) {
  Put(u"C:\\Users\\a.txt", "A");
  Put(u"C:\\Users\\b.txt", "B");
  EXPECT_FALSE(MoveFileExW(u"C:\\Users\\a.txt", u"C:\\Users\\b.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(u"C:\\Users\\a.txt", u"C:\\Users\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Contents(u"C:\\Users\\b.txt"), "A");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\a.txt"), INVALID_FILE_ATTRIBUTES);

  // A change of case only is a rename, not a clash.
  EXPECT_TRUE(MoveFileW(u"C:\\Users\\b.txt", u"C:\\Users\\B.TXT"));
  // Asked for in lower case, the path must still lead to the entry, whose stored name is now in
  // capitals. A rename skipped because both names match without case would leave "b.txt" here.
  EXPECT_EQ(StoredName(u"C:\\Users\\b.txt"), "B.TXT");

  // B.TXT exists, so the second failure can only come from the target's missing folder, while the
  // first comes from the source.
  EXPECT_FALSE(MoveFileW(u"C:\\Users\\missing", u"C:\\Users\\x"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileW(u"C:\\Users\\B.TXT", u"C:\\Nowhere\\x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(u"C:\\Users\\B.TXT", u"C:\\Windows", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);  // a folder is never replaced
  // MOVEFILE_REPLACE_EXISTING does not override the read-only attribute of the target.
  Put(u"C:\\Users\\ro.txt", "R");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(MoveFileExW(u"C:\\Users\\B.TXT", u"C:\\Users\\ro.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Folders move with their contents; to another drive only files, and only
  // when copying is allowed.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\dir", nullptr));
  Put(u"C:\\Users\\dir\\inner.txt", "I");
  EXPECT_TRUE(MoveFileW(u"C:\\Users\\dir", u"C:\\Users\\moved"));
  EXPECT_EQ(Contents(u"C:\\Users\\moved\\inner.txt"), "I");
  // Makes the host folder that stands for D:, so that the refusal below is about crossing drives
  // and not about a missing target.
  std::filesystem::create_directories(m_root.Path() + "/d");
  EXPECT_FALSE(MoveFileExW(u"C:\\Users\\B.TXT", u"D:\\b.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(MoveFileExW(u"C:\\Users\\B.TXT", u"D:\\b.txt", MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(Contents(u"D:\\b.txt"), "A");
}

// Setting the two bits replaced the archive bit a new file has, and the exact comparison shows
// that a move does not bring it back. CopyFileW differs: it adds the archive bit to the copy.
TEST_F(FileOpsTest, MoveKeepsAttributes) {
  Put(u"C:\\Users\\h.txt", "H");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\h.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(MoveFileW(u"C:\\Users\\h.txt", u"C:\\Users\\h2.txt"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\h2.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

TEST_F(FileOpsTest, CopyFileHonoursFailIfExists) {
  Put(u"C:\\Users\\src.txt", "source");
  Put(u"C:\\Users\\dst.txt", "old");
  // TRUE makes an existing target an error, and the old text must survive the refusal. With FALSE
  // the same call replaces it.
  EXPECT_FALSE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Users\\dst.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Contents(u"C:\\Users\\dst.txt"), "old");
  EXPECT_TRUE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Users\\dst.txt", FALSE));
  EXPECT_EQ(Contents(u"C:\\Users\\dst.txt"), "source");
  EXPECT_TRUE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Users\\new.txt", TRUE));
  EXPECT_EQ(Contents(u"C:\\Users\\new.txt"), "source");

  EXPECT_FALSE(CopyFileW(u"C:\\Users\\missing", u"C:\\Users\\x", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Nowhere\\x", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The refusal has to come before the target is emptied, or the source would be lost with it. The
  // content check below guards that.
  EXPECT_FALSE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Users\\src.txt", FALSE));  // onto itself
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Contents(u"C:\\Users\\src.txt"), "source");
  EXPECT_FALSE(CopyFileW(u"C:\\Windows", u"C:\\Users\\w", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileOpsTest, CopyFileCarriesAttributesAndWriteTime) {
  Put(u"C:\\Users\\src.txt", "source");
  // The time is set while the file is still writable, because opening a read-only file for writing
  // is refused. The attributes follow once this handle is closed.
  HANDLE h = CreateFileW(u"C:\\Users\\src.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SYSTEMTIME st{};
  st.wYear = 2005;
  st.wMonth = 6;
  st.wDay = 7;
  FILETIME written{};
  SystemTimeToFileTime(&st, &written);
  // The null arguments leave the creation and access times as they are; only the write time is
  // set, to midnight UTC on 7 June 2005.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\src.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Users\\copy.txt", TRUE));
  // The copy has the two bits of the source plus archive, which the source lost when its
  // attributes were set.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\copy.txt"),
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // The search returns the write time without opening the copy. The comparison is exact, to the
  // 100-nanosecond tick.
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(u"C:\\Users\\copy.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &written), 0);
  // A read-only copy cannot be overwritten.
  EXPECT_FALSE(CopyFileW(u"C:\\Users\\src.txt", u"C:\\Users\\copy.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileOpsTest, CreateAndRemoveDirectories) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Users\\New", nullptr));
  // The same folder in another case counts as already there. A file of that name, further down,
  // gives the same error as a folder would.
  EXPECT_FALSE(CreateDirectoryW(u"c:\\users\\new", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\New", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Put(u"C:\\Users\\file", "x");
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Users\\file", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\New"), FILE_ATTRIBUTE_DIRECTORY);

  Put(u"C:\\Users\\New\\inside.txt", "x");
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Users\\New"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Users\\file"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Users\\Gone"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The folder must be empty before the next step, so that being the current directory is the only
  // reason left to refuse its removal.
  ASSERT_TRUE(DeleteFileW(u"C:\\Users\\New\\inside.txt"));

  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Users\\New"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\USERS\\NEW"));  // the current directory is in use
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Moving the current directory away frees the folder. The removal then also shows that a
  // trailing backslash is accepted.
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\Users\\New\\"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\New"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileOpsTest, AttributesPersistBesideTheFile) {
  Put(u"C:\\Users\\f.txt", "x");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\f.txt"), FILE_ATTRIBUTE_ARCHIVE);  // new files are archived
  // Each call replaces the whole set of attributes and does not add to it: archive gives way to
  // normal, then to hidden and temporary, then to read-only alone.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\f.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\f.txt"), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\f.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                                        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED));
  // Bits that cannot be set are ignored.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\f.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\f.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\f.txt"), FILE_ATTRIBUTE_READONLY);

  // The directory bit is not passed in, yet it is still reported: it comes from what the entry is,
  // not from what was set.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Windows", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows"),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
  HANDLE h = CreateFileW(u"C:\\Windows\\still-writable.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);  // a read-only folder still takes files, as on Windows
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileOpsTest, AttributesOfMissingFiles) {
  // Clears the thread's last error, so the first check cannot pass on a value left by an earlier
  // call.
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\missing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Missing\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The character < is not allowed in a Windows name, so the path is rejected as malformed and not
  // reported as missing.
  EXPECT_EQ(GetFileAttributesW(u"C:\\bad<name"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_FALSE(SetFileAttributesW(u"C:\\Users\\missing.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A folder that refuses every new file fails at once with the refusal,
// never after trying each of the 65535 names as though all were taken. The
// folder is read-only for this user; for root, a read-only mount made in a
// child of its own.
TEST_F(FileOpsTest, ATempFileNameInAFolderThatRefusesFailsAtOnce) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Sealed", nullptr));
  const std::string host = pal::MapPath(u"C:\\Sealed");
  // A unique number of 0 asks the function to choose one and create the file, which is the step
  // the folder refuses. Success here means a return of 0 together with access denied.
  const auto attempt = [] {
    WCHAR name[MAX_PATH];
    const UINT unique = GetTempFileNameW(u"C:\\Sealed", u"ot", 0, name);
    return unique == 0 && GetLastError() == ERROR_ACCESS_DENIED;
  };
  // Permission bits do not stop root, so this way of sealing the folder works only for other
  // users. EXPECT_TRUE does not leave the test on failure, so the write bit is always given back.
  if (::geteuid() != 0) {
    std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_TRUE(attempt());
    std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    return;
  }
  // The mounts are made in a child with its own mount namespace, so the parent and later tests
  // never see the folder as read-only.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters. Private propagation comes first so that no mount spreads back, then the
    // folder is bound onto itself to become a mount point, and only a remount can then make that
    // bind read-only. Exit code 2 means the setup was not permitted.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(host.c_str(), host.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, host.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      _exit(2);
    // _exit skips the exit handlers and buffered output inherited from the parent, so the child
    // reports through its exit code alone.
    _exit(attempt() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Code 2 must be sorted out before the comparison with 0, or a host without the needed rights
  // would count as a failure.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileOpsTest, TempFileNamesAreUniqueAndCreated) {
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  WCHAR first[MAX_PATH];
  WCHAR second[MAX_PATH];
  const UINT a = GetTempFileNameW(temp, u"otprefix", 0, first);
  const UINT b = GetTempFileNameW(temp, u"otprefix", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  const WString name(first);
  EXPECT_EQ(name.substr(0, WString(temp).size()), WString(temp));
  // The temporary path ends in a backslash, so the file's own name starts right after it.
  const WString leaf = name.substr(WString(temp).size());
  EXPECT_EQ(leaf.substr(0, 3), u"otp");  // three characters of the prefix
  EXPECT_EQ(leaf.substr(leaf.size() - 4), u".TMP");
  // Seven characters are not part of the number: three of prefix and four of ".TMP". For
  // "otp1A2B.TMP", 11 characters long, this takes 4 from position 3, giving "1A2B", which must
  // equal the returned number.
  const WString hex = leaf.substr(3, leaf.size() - 7);
  EXPECT_EQ(std::stoul(pal::utf::ToUtf8(WStringView(hex)), nullptr, 16), a);
  EXPECT_NE(GetFileAttributesW(first), INVALID_FILE_ATTRIBUTES);  // made, empty
  EXPECT_NE(GetFileAttributesW(second), INVALID_FILE_ATTRIBUTES);

  WCHAR given[MAX_PATH];
  // A number other than 0 is used as given and returned. The folder has no trailing backslash, so
  // one is added before "ab", the hexadecimal digits and ".TMP".
  EXPECT_EQ(GetTempFileNameW(u"C:\\Users", u"ab", 0x1A2B, given), 0x1A2Bu);
  EXPECT_EQ(WString(given), u"C:\\Users\\ab1A2B.TMP");
  EXPECT_EQ(GetFileAttributesW(given), INVALID_FILE_ATTRIBUTES);  // a given number makes no file

  EXPECT_EQ(GetTempFileNameW(u"C:\\Missing", u"x", 0, given), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  // With MAX_PATH at 260 this is 3 + 260 = 263 characters, too long to leave room for a file name.
  const WString tooLong = u"C:\\" + WString(MAX_PATH, u'a');
  EXPECT_EQ(GetTempFileNameW(tooLong.c_str(), u"x", 0, given), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
}

}  // namespace
