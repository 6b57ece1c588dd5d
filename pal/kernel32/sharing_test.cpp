#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "pal/base/machine.h"
#include "pal/kernel32/sharelock.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

constexpr const char16_t* kSharedFile = u"C:\\Users\\shared.txt";
constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD D = DELETE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SD = FILE_SHARE_DELETE;

class SharingTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    HANDLE h = CreateFileW(kSharedFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, "payload", 7, &put, nullptr);
    CloseHandle(h);
  }
  static HANDLE Open(DWORD access, DWORD share, LPCWSTR name = kSharedFile) {
    return CreateFileW(name, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  // Lock files of single files (the root's lock table stays).
  size_t LockFiles() const {
    const std::string folder = m_root.Path() + "/.pal/locks";
    if (!std::filesystem::exists(folder)) return 0;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().filename() != "table";
    return count;
  }
};

TEST_F(SharingTest, EnforcesShareModesBetweenHandles) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool allowed;
  };
  const Case cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},          // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {R, SR | SW, R, SW, false},          // the second refuses a reader that is there
      {W, SR | SW, R, SW, true},           // ... but there is no reader
      {0, 0, R | W, 0, true},              // no data access: no share check at all
      {R | W, 0, FILE_READ_ATTRIBUTES, 0, true},
      {D, SR | SW, R, SR | SW, false},     // the second refuses the deleter
      {D, SR | SW, R, SR | SW | SD, true},
      {R, SR | SW | SD, D, SR | SW | SD, true},
      {R, SR | SW, D, SR | SW | SD, false},  // the first does not share deleting
      {FILE_APPEND_DATA, SR | SW, R, SR, false},  // appending is writing: the second refuses it
      {FILE_EXECUTE, 0, FILE_READ_DATA, SR, false},  // executing is reading
  };
  for (const auto& c : cases) {
    HANDLE first = Open(c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(0);
    HANDLE second = Open(c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed)
        << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second != INVALID_HANDLE_VALUE)
      CloseHandle(second);
    else
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(first);
  }
  EXPECT_EQ(LockFiles(), 0u);  // the last handle out cleans up
}

TEST_F(SharingTest, ARefusedOpenLeavesTheFileUntouched) {
  HANDLE holder = Open(R, SR);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(kSharedFile, W, SR, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(CreateFileW(kSharedFile, W, SR, nullptr, TRUNCATE_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  char buffer[16];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(holder, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "payload");  // not truncated by the refused opens
  CloseHandle(holder);
}

TEST_F(SharingTest, SharingIsEnforcedAcrossProcesses) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child holds the file open exclusively, says so, and waits to be
    // killed: the kernel must drop its claim even then.
    HANDLE h = Open(R | W, 0);
    const char result = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (write(ready[1], &result, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char result = 0;
  ASSERT_EQ(read(ready[0], &result, 1), 1);
  close(ready[0]);
  ASSERT_EQ(result, 'y');

  EXPECT_EQ(Open(R, SR | SW | SD), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileW(kSharedFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileW(kSharedFile, u"C:\\Users\\moved.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  HANDLE h = Open(R, 0);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(SharingTest, AChildSeesTheParentsHandles) {
  HANDLE holder = Open(R, SR);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code: 0 when the child's write open was refused as it must be.
    HANDLE h = CreateFileW(kSharedFile, W, SR | SW, nullptr, OPEN_EXISTING, 0, nullptr);
    _exit(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CloseHandle(holder);
}

TEST_F(SharingTest, AForkedChildClosingItsCopiesChangesNothing) {
  // Handles made before the fork: the child holds copies and closes them.
  HANDLE holder = Open(R, SR);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HANDLE temporary = CreateFileW(u"C:\\Users\\temp.txt", W, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(temporary, INVALID_HANDLE_VALUE);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CloseHandle(holder);
    CloseHandle(temporary);
    // The child's own handles are its own: opened and closed, they go.
    HANDLE own = CreateFileW(u"C:\\Users\\child.txt", W, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const bool ownOpened = own != INVALID_HANDLE_VALUE;
    CloseHandle(own);
    const bool ownGone = GetFileAttributesW(u"C:\\Users\\child.txt") == INVALID_FILE_ATTRIBUTES;
    _exit(ownOpened && ownGone ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's claims and its file to delete on close are still there.
  EXPECT_NE(GetFileAttributesW(u"C:\\Users\\temp.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Open(W, SR | SW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(temporary);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\temp.txt"), INVALID_FILE_ATTRIBUTES);
  CloseHandle(holder);
  EXPECT_EQ(LockFiles(), 0u);
}

TEST_F(SharingTest, DeletingNeedsEveryHandleToShareDelete) {
  HANDLE noDelete = Open(R, SR | SW);
  ASSERT_NE(noDelete, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(kSharedFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(noDelete);

  HANDLE sharesDelete = Open(R, SR | SD);
  ASSERT_NE(sharesDelete, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeleteFileW(kSharedFile));
  EXPECT_EQ(GetFileAttributesW(kSharedFile), INVALID_FILE_ATTRIBUTES);
  char buffer[16];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(sharesDelete, buffer, sizeof buffer, &got, nullptr));  // still readable
  EXPECT_EQ(std::string(buffer, got), "payload");
  CloseHandle(sharesDelete);
  EXPECT_EQ(LockFiles(), 0u);
}

TEST_F(SharingTest, RenamingAndReplacingRespectOpenHandles) {
  HANDLE holder = Open(R, SR);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileExW(kSharedFile, u"C:\\Users\\other.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  HANDLE target = CreateFileW(u"C:\\Users\\new.txt", W, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(target, INVALID_HANDLE_VALUE);
  CloseHandle(holder);
  // A file in use cannot be replaced.
  EXPECT_FALSE(MoveFileExW(kSharedFile, u"C:\\Users\\new.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(target);
  EXPECT_TRUE(MoveFileExW(kSharedFile, u"C:\\Users\\new.txt", MOVEFILE_REPLACE_EXISTING));
}

TEST_F(SharingTest, OpenFoldersCannotBeRemoved) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\dir", nullptr));
  HANDLE folder = Open(R, SR | SW, u"C:\\Users\\dir");
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Users\\dir"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(folder);
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\Users\\dir"));
}

// The records themselves (which see specific rights only), for both kinds
// of file identity: one that has a slot of the lock table and one too large
// for a slot (a lock file of its own, removed by the last record out).
constexpr DWORD kRead = FILE_READ_DATA;
constexpr DWORD kWrite = FILE_WRITE_DATA;

TEST_F(SharingTest, RecordsInTheTableAndInLockFilesOfTheirOwnAgree) {
  using pal::detail::FileIdentity;
  using pal::detail::ShareRecord;
  const FileIdentity inTable{0x801, 12345};
  const FileIdentity ownFile{static_cast<dev_t>(1ull << 40), 12345};
  ASSERT_TRUE(pal::detail::ShareTableSlot(inTable).has_value());
  ASSERT_FALSE(pal::detail::ShareTableSlot(ownFile).has_value());
  // Neighbouring identities have slots that do not overlap.
  EXPECT_GE(*pal::detail::ShareTableSlot(FileIdentity{0x801, 12346}) - *pal::detail::ShareTableSlot(inTable), 7);
  EXPECT_NE(pal::detail::ShareTableSlot(FileIdentity{0x802, 12345}), pal::detail::ShareTableSlot(inTable));
  const std::string root = m_root.Path();
  for (const FileIdentity& file : {inTable, ownFile}) {
    SCOPED_TRACE(file.device);
    {
      ShareRecord reader;
      ASSERT_EQ(reader.OpenAndGuard(root, file), ERROR_SUCCESS);
      EXPECT_FALSE(reader.Conflicts(kRead, SR));
      reader.Register(kRead, SR);
      reader.Unguard();

      ShareRecord writer;
      ASSERT_EQ(writer.OpenAndGuard(root, file), ERROR_SUCCESS);
      EXPECT_TRUE(writer.Conflicts(kWrite, SR | SW));  // the reader refuses writers
      writer.Unguard();
      // Another file is not held by the reader.
      ShareRecord other;
      ASSERT_EQ(other.OpenAndGuard(root, FileIdentity{file.device, file.inode + 1}), ERROR_SUCCESS);
      EXPECT_FALSE(other.Conflicts(kWrite, 0));
      other.Unguard();
      EXPECT_EQ(LockFiles(), file.device == ownFile.device ? 2u : 0u);
    }
    EXPECT_EQ(LockFiles(), 0u);
  }
}

// An open registered without the guard: only while nobody else holds the
// file or is opening it.
TEST_F(SharingTest, AnOpenRegistersAloneOnlyWhenNobodyElseHoldsTheFile) {
  using pal::detail::FileIdentity;
  using pal::detail::ShareRecord;
  const FileIdentity file{0x801, 777};
  const std::string root = m_root.Path();
  ShareRecord opening;  // another opener, between its check and its registration
  ASSERT_EQ(opening.OpenAndGuard(root, file), ERROR_SUCCESS);
  {
    ShareRecord alone;
    EXPECT_FALSE(alone.RegisterAlone(root, file, kRead, SR));
    EXPECT_FALSE(opening.Conflicts(kWrite, SR | SW)) << "what was registered alone was withdrawn";
  }
  opening.Register(kWrite, SR | SW);
  opening.Unguard();
  {
    ShareRecord alone;  // a holder: the usual way decides
    EXPECT_FALSE(alone.RegisterAlone(root, file, kWrite, SR | SW));
  }
  {
    ShareRecord later;
    ASSERT_EQ(later.OpenAndGuard(root, file), ERROR_SUCCESS);
    EXPECT_TRUE(later.Conflicts(kRead, SR)) << "the holder writes";
  }
  ShareRecord nobody;
  const FileIdentity free{0x801, 778};
  ASSERT_TRUE(nobody.RegisterAlone(root, free, kRead, SR));
  ShareRecord writer;
  ASSERT_EQ(writer.OpenAndGuard(root, free), ERROR_SUCCESS);
  EXPECT_TRUE(writer.Conflicts(kWrite, SR | SW)) << "what was registered alone counts";
}

}  // namespace
