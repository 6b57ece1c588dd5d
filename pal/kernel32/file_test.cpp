/*
 * Exercises the Win32 file calls, from opening and sharing to seeking, times, links and mappings,
 * against a host folder tree that pal::MapPath translates Windows paths into. The usual path is to
 * seed a file through the host, open it through the API, act on the handle, then compare the
 * host's view of the file with what the calls reported. The last error is shared per-thread state,
 * so it is read straight after the call it belongs to, before another API call can replace it.
 * Many tests reuse one path, and those that create it with CREATE_NEW need it absent when they
 * start.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pal/base/machine.h"
#include "pal/kernel32/filefaults.h"
#include <memoryapi.h>
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

// The helpers split into two sides: Open goes through the API under test, while Put, Contents and
// Exists use host streams on the mapped path. A fault in the API's own reading or writing
// therefore cannot hide itself from the checks.
class FileTest : public ottest::MachineRootTest {
 protected:
  // The defaults ask for no sharing and no flags. Attributes such as FILE_ATTRIBUTE_READONLY
  // travel in flags too, as CreateFileW takes both in one argument. The caller owns the handle and
  // must close it unless it is INVALID_HANDLE_VALUE.
  static HANDLE Open(LPCWSTR name, DWORD access, DWORD disposition, DWORD share = 0, DWORD flags = 0) {
    return CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
  }
  // Creates the file or replaces its whole contents. The stream is a temporary, so it is flushed
  // and closed at the end of the statement and the next call sees the full text.
  static void Put(LPCWSTR name, const std::string& text) {
    std::ofstream(pal::MapPath(name), std::ios::binary) << text;
  }
  // A missing file and an empty one both give an empty string, so use Exists where the difference
  // matters.
  static std::string Contents(LPCWSTR name) {
    std::ifstream in(pal::MapPath(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Follows symbolic links, so a link whose target is gone counts as missing.
  static bool Exists(LPCWSTR name) { return std::filesystem::exists(pal::MapPath(name)); }
};

constexpr const char16_t* kFile = u"C:\\Users\\data.bin";

TEST_F(FileTest, DispositionsOnAMissingFile) {
  struct Case {
    DWORD disposition;
    bool succeeds;
    DWORD error;
  };
  const Case cases[] = {
      {CREATE_NEW, true, ERROR_SUCCESS},       {CREATE_ALWAYS, true, ERROR_SUCCESS},
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND}, {OPEN_ALWAYS, true, ERROR_SUCCESS},
      {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // An earlier case may have created the file, so each pass starts by removing it. The result is
    // ignored because there may be nothing to delete, and the call comes before SetLastError so
    // that it cannot disturb the marker.
    DeleteFileW(kFile);
    // A marker no case expects. A successful open must set ERROR_SUCCESS itself; leaving the old
    // value in place would show up as 0xDEAD.
    SetLastError(0xDEAD);
    HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds) << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.disposition;
    EXPECT_EQ(Exists(kFile), c.succeeds) << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

TEST_F(FileTest, DispositionsOnAnExistingFile) {
  struct Case {
    DWORD disposition;
    bool succeeds;
    DWORD error;
    // Tells the dispositions that empty the file from those that keep it, which the handle and the
    // error alone would not show.
    const char* contentsAfter;
  };
  const Case cases[] = {
      {CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},  // the error is set on success
      {OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    // Restores the text on each pass, since CREATE_ALWAYS and TRUNCATE_EXISTING leave the file
    // empty for the case after them.
    Put(kFile, "old");
    SetLastError(0xDEAD);
    HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds) << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(Contents(kFile), c.contentsAfter) << c.disposition;
  }
}

TEST_F(FileTest, RefusesBadArgumentsAndPaths) {
  // Valid dispositions run from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so 0 and 6 test the
  // values just outside both ends.
  EXPECT_EQ(Open(kFile, GENERIC_READ, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(kFile, GENERIC_READ, 6), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(kFile, GENERIC_READ, OPEN_ALWAYS, 0x8), INVALID_HANDLE_VALUE);  // unknown share bit
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The file must exist here, or TRUNCATE_EXISTING could fail for want of a file rather than for
  // want of write access.
  Put(kFile, "x");
  EXPECT_EQ(Open(kFile, GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // truncating needs write
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(nullptr, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  struct Case {
    const char16_t* name;
    DWORD error;
  };
  // The two rows that go below data.bin rely on the file put there above. A trailing backslash
  // makes the name itself invalid, while a further component makes the path unreachable.
  const Case cases[] = {
      {u"C:\\Nowhere\\x.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\Users\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"Q:\\x.txt", ERROR_PATH_NOT_FOUND},  // no such drive
      {u"C:\\Users\\bad|name", ERROR_INVALID_NAME},
      {u"\\\\server\\share\\x", ERROR_BAD_NETPATH},
      {u"", ERROR_PATH_NOT_FOUND},
      {u"C:\\Users\\data.bin\\", ERROR_INVALID_NAME},
      {u"C:\\Users\\data.bin\\inner", ERROR_PATH_NOT_FOUND},  // a file is no folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Open(c.name, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << testing::PrintToString(std::u16string(c.name));
  }
  // Creating a file does not create its parent folders: the missing folder is reported even though
  // CREATE_NEW expects the file itself to be absent.
  EXPECT_EQ(Open(u"C:\\Nowhere\\x.txt", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, FoldersOpenOnlyWithBackupSemantics) {
  EXPECT_EQ(Open(u"C:\\Windows", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE folder = Open(u"C:\\Windows", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  // A folder handle serves for metadata such as times, but reading data through it fails.
  FILETIME written{};
  EXPECT_TRUE(GetFileTime(folder, nullptr, nullptr, &written));
  char byte;
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(folder, &byte, 1, &got, nullptr));
  EXPECT_TRUE(CloseHandle(folder));
}

// A FIFO, a socket or a device of the host (made, or linked, under a
// Windows path) is no file: opening one is refused at once, never waiting
// for a writer that does not come.
TEST_F(FileTest, HostFifosAndDevicesAreRefusedWithoutWaiting) {
  const std::string fifo = pal::MapPath(u"C:\\Users\\pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Links are tried beside the FIFO itself, so a check that looks only at the named entry and not
  // at what it leads to would be caught.
  std::filesystem::create_symlink(fifo, pal::MapPath(u"C:\\Users\\linked.bmp"));
  std::filesystem::create_symlink("/dev/zero", pal::MapPath(u"C:\\Users\\zero.bmp"));
  for (const char16_t* name : {u"C:\\Users\\pipe.bmp", u"C:\\Users\\linked.bmp", u"C:\\Users\\zero.bmp"}) {
    for (const DWORD disposition : {DWORD{OPEN_EXISTING}, DWORD{OPEN_ALWAYS}}) {
      // Set last in the opener thread. The main thread polls only this flag and leaves opened and
      // error alone until after the join, so those two need no lock.
      std::atomic<bool> returned{false};
      HANDLE opened = nullptr;
      DWORD error = 0;
      // The open runs on its own thread because a blocking open of a FIFO would hang the test. The
      // last error belongs to the thread, so it must be fetched in here and carried out in a
      // variable.
      std::thread opener([&] {
        opened = Open(name, GENERIC_READ, disposition, FILE_SHARE_READ);
        error = GetLastError();
        returned = true;
      });
      // Waits at most 500 times 10 ms, about 5 seconds, and stops early once the open has
      // returned.
      for (int i = 0; i < 500 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Taken before the release below, so an open that returns only because a writer turned up
      // still counts as late.
      const bool inTime = returned.load();
      // A waiting open is let go by a writer, so the test ends either way.
      if (!inTime) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      // The thread uses locals of this loop body by reference, so it must end before they are read
      // or go out of scope. Destroying a thread that is still joinable would also end the whole
      // program.
      opener.join();
      EXPECT_TRUE(inTime);
      EXPECT_EQ(opened, INVALID_HANDLE_VALUE);
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
      if (opened != INVALID_HANDLE_VALUE && opened != nullptr) CloseHandle(opened);
    }
  }
}

TEST_F(FileTest, ReadOnlyFilesRefuseWriting) {
  HANDLE h = Open(kFile, GENERIC_WRITE, CREATE_NEW, 0, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(h, "made", 4, &put, nullptr));  // the creating handle may still write
  CloseHandle(h);
  // The archive attribute is present although only read-only was asked for at creation.
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  for (DWORD access : {DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ | GENERIC_WRITE}, DWORD{FILE_APPEND_DATA}}) {
    EXPECT_EQ(Open(kFile, access, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // Read access alone is not enough here: deleting on close would remove a read-only file, so the
  // open is refused.
  EXPECT_EQ(Open(kFile, GENERIC_READ, OPEN_EXISTING, 0, FILE_FLAG_DELETE_ON_CLOSE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(kFile, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Plain reading is still allowed. This open shares nothing, so it also shows that the refused
  // opens above left no handle holding the file.
  HANDLE reader = Open(kFile, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  EXPECT_EQ(Contents(kFile), "made");
}

TEST_F(FileTest, ReplacingAHiddenFileMustKeepItHidden) {
  Put(kFile, "x");
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_HIDDEN));
  // CREATE_ALWAYS must name the hidden attribute the file already has. With FILE_ATTRIBUTE_NORMAL
  // it is refused, and with FILE_ATTRIBUTE_HIDDEN the same call succeeds.
  EXPECT_EQ(Open(kFile, GENERIC_WRITE, CREATE_ALWAYS, 0, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = Open(kFile, GENERIC_WRITE, CREATE_ALWAYS, 0, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileTest, ReadAndWriteCheckTheHandlesRights) {
  HANDLE writer = Open(kFile, GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Starts at a value no call here would return, so the zero checked below proves that the refused
  // read reset the count.
  DWORD moved = 99;
  char buffer[16];
  EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &moved, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(moved, 0u);
  EXPECT_TRUE(WriteFile(writer, "hello world", 11, &moved, nullptr));
  EXPECT_EQ(moved, 11u);
  CloseHandle(writer);

  HANDLE reader = Open(kFile, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &moved, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Setting the end and flushing need write access just as WriteFile does.
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(ReadFile(reader, buffer, 5, &moved, nullptr));
  EXPECT_EQ(std::string(buffer, moved), "hello");
  // Asks for 16 bytes with 6 left of the 11: a short read is a success, and moved tells how much
  // of the buffer is valid.
  EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &moved, nullptr));
  EXPECT_EQ(std::string(buffer, moved), " world");
  // At the end a read succeeds with nothing.
  EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &moved, nullptr));
  EXPECT_EQ(moved, 0u);
  CloseHandle(reader);
}

TEST_F(FileTest, AppendOnlyHandlesWriteAtTheEnd) {
  Put(kFile, "abc");
  HANDLE h = Open(kFile, FILE_APPEND_DATA, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Moves the pointer to the start on purpose. The write must still land after "abc", because a
  // handle with only FILE_APPEND_DATA ignores the pointer when writing.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(h, "def", 3, &put, nullptr));
  CloseHandle(h);
  EXPECT_EQ(Contents(kFile), "abcdef");
}

TEST_F(FileTest, OverlappedOffsetsReadAndWriteInPlace) {
  Put(kFile, "0123456789");
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  // The offset in the structure decides where the transfer starts. Reading 3 bytes from 4 gives
  // "456" and leaves the pointer at 4 + 3 = 7.
  at.Offset = 4;
  DWORD moved = 0;
  char buffer[4];
  ASSERT_TRUE(ReadFile(h, buffer, 3, &moved, &at));
  EXPECT_EQ(std::string(buffer, moved), "456");
  EXPECT_EQ(at.InternalHigh, 3u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);  // the pointer follows
  at.Offset = 1;
  ASSERT_TRUE(WriteFile(h, "xy", 2, &moved, &at));
  // Offset 10 is the file's size. With an OVERLAPPED the end is an error, unlike the plain read at
  // the end, which succeeds with zero bytes.
  at.Offset = 10;
  EXPECT_FALSE(ReadFile(h, buffer, 1, &moved, &at));  // at the end, reported
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  CloseHandle(h);
  EXPECT_EQ(Contents(kFile), "0xy3456789");
}

TEST_F(FileTest, AWriteFaultWritesItsHeadThenFailsOnce) {
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Settings queue up and are used in order, one per write. The number is how many bytes still get
  // through: the first lets "ab" of "abcd" pass, the second lets nothing pass.
  pal::SetFileWriteFault(2, ERROR_DISK_FULL);
  pal::SetFileWriteFault(0, ERROR_DISK_FULL);
  DWORD put = 99;
  SetLastError(0);
  EXPECT_FALSE(WriteFile(h, "abcd", 4, &put, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(put, 2u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 2u);  // past what was written
  EXPECT_FALSE(WriteFile(h, "cd", 2, &put, nullptr));           // the second setting
  EXPECT_EQ(put, 0u);
  EXPECT_TRUE(WriteFile(h, "cd", 2, &put, nullptr));  // each fires once
  EXPECT_EQ(put, 2u);
  // Clearing drops a setting that has not fired yet, so the write after it goes through whole. The
  // settings name no handle, so one left behind could hit an unrelated write.
  pal::SetFileWriteFault(1, ERROR_DISK_FULL);
  pal::ClearFileWriteFaults();
  EXPECT_TRUE(WriteFile(h, "e", 1, &put, nullptr));
  CloseHandle(h);
  EXPECT_EQ(Contents(kFile), "abcde");
}

TEST_F(FileTest, FilePointerFollowsTheHighPartProtocol) {
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LONG high = 1;
  // The high part is both input and output: 1 and 0x10 form the position 0x100000010, whose low
  // half is returned while the high half is written back. The file is still empty, so seeking past
  // the end is allowed.
  EXPECT_EQ(SetFilePointer(h, 0x10, &high, FILE_BEGIN), 0x10u);  // 4 GiB + 16
  EXPECT_EQ(high, 1);
  // Passes a high distance of 0, so the 1 that comes back can only be the current position.
  high = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 0x10u);
  EXPECT_EQ(high, 1);

  // A low part of 0xFFFFFFFF is a position; the last error says so.
  high = -1;  // with low -1: -1 as a 64-bit distance, before the start
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  high = 0;
  // With a high part of 0 this is position 4294967295, not -1. The return value equals
  // INVALID_SET_FILE_POINTER, so success must set NO_ERROR, or a caller could not tell it from the
  // failure above.
  EXPECT_EQ(SetFilePointer(h, static_cast<LONG>(0xFFFFFFFFu), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(high, 0);

  // Without a high part the distance is a signed 32-bit value.
  EXPECT_EQ(SetFilePointer(h, 100, nullptr, FILE_BEGIN), 100u);
  EXPECT_EQ(SetFilePointer(h, -40, nullptr, FILE_CURRENT), 60u);
  // 60 - 61 is -1, one byte before the start, so the move is refused.
  EXPECT_EQ(SetFilePointer(h, -61, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 60u);  // unmoved by the failure
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  LARGE_INTEGER distance{};
  LARGE_INTEGER now{};
  distance.QuadPart = -5;
  EXPECT_FALSE(SetFilePointerEx(h, distance, &now, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // Wider than 32 bits: the Ex form takes and returns the position as one 64-bit value, with no
  // special return value to tell apart.
  distance.QuadPart = 0x123456789LL;
  EXPECT_TRUE(SetFilePointerEx(h, distance, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, 0x123456789LL);
  CloseHandle(h);
}

TEST_F(FileTest, EndOfFileAndSizesBeyondFourGigabytes) {
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at{};
  // 4 GiB + 5, so GetFileSize must split it into a high part of 1 and a low part of 5.
  // SetEndOfFile cuts or extends the file at the pointer, which is why the seek comes first.
  at.QuadPart = 0x100000005LL;  // sparse on the host
  ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 1u);
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x100000005LL);

  at.QuadPart = 3;  // shrink
  ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
}

TEST_F(FileTest, ClosedHandlesStayInvalid) {
  HANDLE h = Open(kFile, GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A new handle never reuses the number of a closed one.
  HANDLE again = Open(kFile, GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  // If the number were reused, the stale handle below would reach the newly opened file and the
  // write of "x" would change it.
  EXPECT_NE(again, h);
  DWORD put = 0;
  EXPECT_FALSE(WriteFile(h, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(again);
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFile) {
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_SHARE_READ, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file stays visible by name while the handle is open; it goes when that handle is closed.
  EXPECT_TRUE(Exists(kFile));
  // Later opens must share delete.
  EXPECT_EQ(Open(kFile, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  EXPECT_FALSE(Exists(kFile));
}

TEST_F(FileTest, FileTimesRoundTrip) {
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SYSTEMTIME st{};
  // The three times differ by year, so a mix-up between created, accessed and written would fail
  // the comparisons.
  st.wYear = 2001;
  st.wMonth = 2;
  st.wDay = 3;
  st.wHour = 4;
  FILETIME created{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &created));
  st.wYear = 2010;
  FILETIME accessed{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &accessed));
  st.wYear = 2020;
  FILETIME written{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &written));
  ASSERT_TRUE(SetFileTime(h, &created, &accessed, &written));
  FILETIME c{};
  FILETIME a{};
  FILETIME w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(CompareFileTime(&c, &created), 0);
  EXPECT_EQ(CompareFileTime(&a, &accessed), 0);
  EXPECT_EQ(CompareFileTime(&w, &written), 0);
  // A null or zero time is left as it is.
  const FILETIME zero{};
  ASSERT_TRUE(SetFileTime(h, nullptr, &zero, nullptr));
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(CompareFileTime(&a, &accessed), 0);
  CloseHandle(h);

  // Access 0 still opens the file, but the handle can neither read nor set times. Setting them
  // takes more than GENERIC_READ, as the reader below shows.
  HANDLE noRights = Open(kFile, 0, OPEN_EXISTING);
  ASSERT_NE(noRights, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(GetFileTime(noRights, &c, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetFileTime(noRights, &created, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(noRights);
  HANDLE reader = Open(kFile, GENERIC_READ, OPEN_EXISTING);
  EXPECT_FALSE(SetFileTime(reader, &created, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
}

TEST_F(FileTest, NewFileTimesAreNow) {
  FILETIME before{};
  GetSystemTimeAsFileTime(&before);
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME c{};
  FILETIME w{};
  ASSERT_TRUE(GetFileTime(h, &c, nullptr, &w));
  FILETIME after{};
  GetSystemTimeAsFileTime(&after);
  // Host clocks may stamp files at a coarser grain: allow 10 ms.
  const auto u64 = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  // FILETIME counts units of 100 ns, so 100000 is 10 ms. The slack is on the lower side only,
  // because a coarse clock stamps a file too early, not too late.
  EXPECT_GE(u64(c) + 100000, u64(before));
  EXPECT_LE(u64(c), u64(after));
  EXPECT_GE(u64(w) + 100000, u64(before));
  CloseHandle(h);
}

TEST_F(FileTest, AnsiNamesOpenTheSameFiles) {
  // The case here differs from that used for the delete, so both calls must find the folder and
  // the file whatever the case.
  HANDLE h = CreateFileA("C:\\USERS\\Data.Bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(Exists(u"C:\\Users\\Data.Bin"));
  EXPECT_TRUE(DeleteFileA("c:\\users\\data.bin"));
  EXPECT_FALSE(Exists(u"C:\\Users\\Data.Bin"));
}

}  // namespace

namespace {

TEST_F(FileTest, OpeningTheReparsePointNeverFollowsALink) {
  Put(u"C:\\Users\\target.txt", "secret");
  std::filesystem::create_symlink(pal::MapPath(u"C:\\Users\\target.txt"),
                                  pal::MapPath(u"C:\\Users") + "/planted.txt");
  // The attributes describe the link itself and not its target, which carries no reparse
  // attribute.
  EXPECT_NE(GetFileAttributesW(u"C:\\Users\\planted.txt") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\target.txt") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

  // OPEN_ALWAYS with write access would reach the target if the link were followed. The flag makes
  // the open fail instead, and the target keeps its text.
  HANDLE h = Open(u"C:\\Users\\planted.txt", GENERIC_WRITE, OPEN_ALWAYS, 0, FILE_FLAG_OPEN_REPARSE_POINT);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Contents(u"C:\\Users\\target.txt"), "secret");

  // Without the flag a link is followed, as it is for any other caller.
  h = Open(u"C:\\Users\\planted.txt", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

}  // namespace

namespace {

// A read-only view of the whole file outlives both handles; what the
// mapping does not offer fails as documented.
TEST_F(FileTest, ReadOnlyMappingOfTheWholeFile) {
  Put(kFile, "mapped bytes");
  HANDLE file = Open(kFile, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Protection other than PAGE_READONLY is refused, here even before a file's rights could matter
  // to a reader of the result.
  EXPECT_EQ(CreateFileMappingW(file, nullptr, 0x04u, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A length of 0 maps from the offset to the end of the file. The view that started at byte 4 was
  // refused above, so this one starts at 0.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // Both handles are closed before the bytes are read: the view must keep the mapping alive by
  // itself until UnmapViewOfFile.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  // The length is given outright because the mapped text carries no terminator of its own.
  EXPECT_EQ(std::string(static_cast<const char*>(view), 12), "mapped bytes");
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

  // An empty file has nothing to map, so creating the mapping fails rather than a later view.
  Put(kFile, "");
  file = Open(kFile, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(file);
  HANDLE writer = Open(kFile, GENERIC_WRITE, OPEN_EXISTING);
  // Gives the file a byte again, so the refusal below comes from the handle's missing read access
  // and not from an empty file.
  Put(kFile, "x");
  EXPECT_EQ(CreateFileMappingW(writer, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writer);
}

}  // namespace
