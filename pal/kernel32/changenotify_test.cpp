/*
 * Runs the change notification calls against a scratch machine root and checks when a handle is
 * signaled, when it is not and how bad requests fail. The waits use a zero timeout: they ask for
 * the state at that moment, which works because the changes are made by the test's own thread
 * before it asks. Each test starts from the same small folder, with one file and one subfolder,
 * and closes the handles it opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "pal/base/machine.h"
#include <fileapi.h>
#include <synchapi.h>
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

// Leaves out the last-access and folder-name kinds. Folder names are still noticed, since EventsOf
// maps file and folder names to the same events.
constexpr DWORD kFileChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

class ChangeNotificationTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Watched", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Watched\\Sub", nullptr));
    Write(u"C:\\Watched\\a.txt", "12345");
  }

  // CREATE_ALWAYS replaces the old contents, so this both creates and resets a file. A failed
  // ASSERT_NE leaves only this function; the calling test goes on.
  static void Write(LPCWSTR path, const char* text) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, text, static_cast<DWORD>(std::strlen(text)), &put, nullptr);
    CloseHandle(h);
  }
};

// Takes a fresh handle for each row through the full cycle: quiet, changed, still signaled, asked
// again, quiet.
TEST_F(ChangeNotificationTest, EachKindOfChangeSignalsUntilTheNextRequest) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a write", [] { Write(u"C:\\Watched\\a.txt", "123456"); }},
      {"a write by the host", [] { std::ofstream(pal::MapPath(u"C:\\Watched\\a.txt"), std::ios::app) << "x"; }},
      {"a new last-write time",
       [] {
         // Opened for attributes only, so no data is written and the signal has to come from the
         // time change itself.
         HANDLE h = CreateFileW(u"C:\\Watched\\a.txt", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         const FILETIME time{0x12345678u, 0x01D00000u};
         EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
         CloseHandle(h);
       }},
      {"new attributes", [] { EXPECT_TRUE(SetFileAttributesW(u"C:\\Watched\\a.txt", FILE_ATTRIBUTE_READONLY)); }},
      {"a new file", [] { Write(u"C:\\Watched\\b.txt", "b"); }},
      {"a deleted file", [] { EXPECT_TRUE(DeleteFileW(u"C:\\Watched\\a.txt")); }},
      {"a renamed file", [] { EXPECT_TRUE(MoveFileW(u"C:\\Watched\\a.txt", u"C:\\Watched\\c.txt")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder as it was before the row.
    SetFileAttributesW(u"C:\\Watched\\a.txt", FILE_ATTRIBUTE_NORMAL);
    // These two exist only after the rows that create or rename a file; otherwise the call fails
    // and the result is ignored.
    DeleteFileW(u"C:\\Watched\\b.txt");
    DeleteFileW(u"C:\\Watched\\c.txt");
    // Restoring comes before the handle is opened, because an inotify watch reports only what
    // happens after it was added.
    Write(u"C:\\Watched\\a.txt", "12345");
    const HANDLE h = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kFileChanges);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Shows that the restoring left nothing pending, so the next signal belongs to the row's
    // change.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    c.change();
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // signaled until asked again
    // One change can queue several events; Reset reads until the queue is empty, so a single call
    // is enough.
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(FindCloseChangeNotification(h));
  }
}

// The watch asks for no access events and covers the folder's direct entries only, so neither the
// reading nor the file created inside Sub reaches it.
TEST_F(ChangeNotificationTest, ReadingAndChangesBelowASubfolderDoNotSignal) {
  const HANDLE h = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kFileChanges);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW(u"C:\\Watched\\a.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  std::string text;
  std::ifstream(pal::MapPath(u"C:\\Watched\\a.txt")) >> text;
  EXPECT_EQ(text, "12345");
  Write(u"C:\\Watched\\Sub\\deep.txt", "d");
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(FindCloseChangeNotification(h));
}

// What the handle watched is gone: it stays signaled whatever is asked.
TEST_F(ChangeNotificationTest, ARemovedFolderOrAnotherMachineRootSignalsForGood) {
  const HANDLE removed = FindFirstChangeNotificationW(u"C:\\Watched\\Sub", FALSE, kFileChanges);
  ASSERT_NE(removed, INVALID_HANDLE_VALUE);
  const HANDLE other = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kFileChanges);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\Watched\\Sub"));
  // The first pass is signaled by the queued removal event. FindNextChangeNotification drains it
  // and marks the folder as gone, so the second pass is signaled by that mark with the queue
  // empty.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(WaitForSingleObject(removed, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(FindNextChangeNotification(removed));
  }
  EXPECT_TRUE(FindNextChangeNotification(other));  // the subfolder's removal was a change of its parent
  // Has to be quiet here, or the signal below could not be put down to the change of root.
  ASSERT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
  {
    // While this root is in force it differs from the one stored in the handle, and Wait answers
    // before it polls.
    const ottest::ScopedMachineRoot second;
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
  }
  EXPECT_TRUE(FindCloseChangeNotification(removed));
  EXPECT_TRUE(FindCloseChangeNotification(other));
}

TEST_F(ChangeNotificationTest, BadRequestsFailAsWindowsFailsThem) {
  struct Case {
    const char16_t* path;
    BOOL subtree;
    DWORD filter;
    DWORD error;
  };
  // A missing last name gives ERROR_FILE_NOT_FOUND, a missing parent ERROR_PATH_NOT_FOUND. The
  // filter 0x80000000 lies outside the known kinds.
  const Case cases[] = {
      {u"C:\\Missing", FALSE, kFileChanges, ERROR_FILE_NOT_FOUND},
      {u"C:\\Missing\\Deeper", FALSE, kFileChanges, ERROR_PATH_NOT_FOUND},
      {u"C:\\Watched\\a.txt", FALSE, kFileChanges, ERROR_DIRECTORY},
      {u"C:\\Watched", FALSE, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\Watched", FALSE, 0x80000000u, ERROR_INVALID_PARAMETER},
      {nullptr, FALSE, kFileChanges, ERROR_INVALID_PARAMETER},
      {u"C:\\Watched", TRUE, kFileChanges, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    // Three rows in a row expect ERROR_INVALID_PARAMETER; without clearing, a code left by the row
    // before could pass for this one's.
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotificationW(c.path, c.subtree, c.filter), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << (c.path ? pal::MapPath(c.path) : "null");
  }

  const HANDLE h = FindFirstChangeNotificationW(u"C:\\Watched", FALSE, kFileChanges);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CloseHandle(h));  // closed by its own call only
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Succeeds only if the refused CloseHandle left the handle open.
  EXPECT_TRUE(FindCloseChangeNotification(h));
  // From here on the handle is no longer in the table, so closing, asking again and waiting all
  // have to refuse it.
  EXPECT_FALSE(FindCloseChangeNotification(h));
  EXPECT_FALSE(FindNextChangeNotification(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
