/*
 * Exercises work files on a test machine root, with disk-full errors and the user's message-box
 * answers arranged in advance through the pal layer. The fixture takes the registry base key and
 * initialises one work file, which a test then creates, writes, deletes or abandons. Results are
 * checked on three sides: the returned counts, the file in the mapped folder, and the record under
 * the TempFile key. Later tests abandon files on purpose to see what the purge removes, and the
 * last ones cover path splitting and folder creation.
 */
#include "render/output/rzl/WorkFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/filefaults.h"
#include "render/output/rzl/OutStream.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

class WorkFileTest : public ottest::MachineRootTest {
 protected:
  // The base key has to be taken before a test creates a file, because the records go under it.
  // Faults and scripted answers live outside the fixture, so they are cleared here as well as in
  // TearDown; a leftover would hit the next test's writes.
  void SetUp() override {
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
    pal::ClearFileWriteFaults();
    ASSERT_EQ(TempRegTakeBaseKey(m_engine), 0);
    WorkFileInit(m_work, 0, nullptr, &m_engine);
  }
  void TearDown() override {
    WorkFileDelete(m_work);
    pal::ClearMessageBoxScript();
    pal::ClearFileWriteFaults();
  }
  // Builds the key a path's record should have. The encoding works in place, so it is given a
  // copy. It is needed because a backslash separates registry keys, and an unencoded path would
  // name a chain of nested keys.
  static WString RecordKey(const WString& path) {
    WString name = path;
    TempRegEncodePath(name.data());
    return WString(ottest::OutputEngineDouble::kBaseKey) + W("TempFile\\") + name;
  }
  static bool HasRecord(const WString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RecordKey(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static bool Exists(const WString& path) { return std::filesystem::exists(pal::MapPath(path.c_str())); }
  // Rewinds and reads the whole file, which leaves the position at the end. A failed seek or a
  // short read gives an empty string, so a comparison with the expected bytes fails.
  std::string ReadAll() {
    std::string back(m_work.size, 0);
    if (WorkFileSeek(m_work, 0) != 0 || WorkFileRead(m_work, back.data(), m_work.size) != m_work.size) return {};
    return back;
  }

  ottest::OutputEngineDouble m_engine;
  WorkFile m_work;
};

TEST_F(WorkFileTest, ALiveFileIsRecordedUntilDeleted) {
  ASSERT_EQ(WorkFileCreate(m_work), 0);
  // Copied before the delete, which empties fileName; the checks afterwards still need the path.
  const WString path = m_work.fileName;
  EXPECT_TRUE(TempRegIsTempFileName(path.c_str())) << pal::MapPath(path.c_str());
  EXPECT_TRUE(HasRecord(path));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, RecordKey(path).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR stamp[64] = {};
  DWORD size = sizeof stamp;
  DWORD type = 0;
  // A null value name reads the key's default value, which is where the time stamp is kept.
  ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(stamp), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(WString(stamp).size(), 21u);  // [yyyy,mm/dd,hh:mm:ss]
  EXPECT_EQ(stamp[0], u'[');
  EXPECT_EQ(stamp[5], u',');
  ASSERT_EQ(WorkFileDelete(m_work), 0);
  EXPECT_FALSE(HasRecord(path));
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(m_work.fileName[0], 0);
  EXPECT_EQ(WorkFileWrite(m_work, "x", 1), -1);  // not open
}

TEST_F(WorkFileTest, ReadsWritesAndSeeks) {
  ASSERT_EQ(WorkFileCreate(m_work), 0);
  // The fields change meaning with op: for a read, offset is the number of bytes asked for and
  // bytes is the expected content; for a seek, offset is the target position.
  struct Step {
    char op;  // w write, r read, s seek, e seek end
    std::string bytes;
    uint32_t offset;
    int64_t result;
    uint32_t size;  // afterwards
  };
  // One file is carried through all steps, so their order matters. Writing XY at 2 turns abcdef
  // into abXYef without growing it. Reading 2 bytes then reaches the end at 6, so one more byte
  // gives -1, as does a seek to 7. Writing 123 at 5 overwrites the f and extends the size to 8,
  // giving abXYe123.
  const Step steps[] = {
      {'w', "", 0, 0, 0},          {'w', "abcdef", 0, 6, 6},  {'s', "", 2, 2, 6},      {'w', "XY", 0, 2, 6},
      {'r', "ef", 2, 2, 6},        {'r', "", 1, -1, 6},       {'s', "", 7, -1, 6},     {'s', "", 5, 5, 6},
      {'w', "123", 0, 3, 8},       {'e', "", 0, 8, 8},        {'s', "", 0, 0, 8},      {'r', "abXYe123", 8, 8, 8},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(1, s.op) + s.bytes);
    int64_t result = 0;
    switch (s.op) {
      case 'w':
        result = WorkFileWrite(m_work, s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
        break;
      case 'r': {
        std::string back(s.offset, 0);
        const uint32_t before = m_work.position;
        result = WorkFileRead(m_work, back.data(), s.offset);
        if (result >= 0) {
          EXPECT_EQ(back, s.bytes);
        } else {
          EXPECT_EQ(m_work.position, before);  // a read past the size touches nothing
        }
        break;
      }
      case 's':
        result = WorkFileSeek(m_work, s.offset);
        break;
      default:
        result = WorkFileSeekEnd(m_work);
    }
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(WorkFileSize(m_work), s.size);
  }
}

// The first attempt stores 700 of the 3000 bytes and the second none, so the third has to go on at
// byte 700 with the remaining 2300. The repeating alphabet shows a wrong restart: byte 700 is the
// letter at 700 % 26 = 24, not an 'a'. The four bytes written before make the final size 3004 and
// show that the block starts in its place.
TEST_F(WorkFileTest, AFullDiskAnsweredOkTwiceWritesEachByteOnceInItsPlace) {
  ASSERT_EQ(WorkFileCreate(m_work), 0);
  ASSERT_EQ(WorkFileWrite(m_work, "head", 4), 4);
  std::string block(3000, 0);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  pal::SetFileWriteFault(700, ERROR_DISK_FULL);
  pal::SetFileWriteFault(0, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDOK);
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(WorkFileWrite(m_work, block.data(), 3000), 3000);
  EXPECT_EQ(m_work.size, 3004u);
  EXPECT_EQ(ReadAll(), "head" + block);
  const auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND));
  // The built-in text names the drive of the work file.
  EXPECT_NE(boxes[0].text.find(W("\nCドライブ")), WString::npos);
}

// Two of the four bytes reach the file before the failure, so the size is 2, yet the write returns
// -1 and not a partial count. From then on open is 0, and both writing and asking for the size
// give -1. The file itself stays on disk until WorkFileDelete, which TearDown calls.
TEST_F(WorkFileTest, CancelLeavesTheFileUnusable) {
  ASSERT_EQ(WorkFileCreate(m_work), 0);
  pal::SetFileWriteFault(2, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(WorkFileWrite(m_work, "abcd", 4), -1);
  EXPECT_EQ(m_work.open, 0);
  EXPECT_EQ(m_work.size, 2u);
  EXPECT_EQ(WorkFileWrite(m_work, "ef", 2), -1);
  EXPECT_EQ(WorkFileSize(m_work), -1);
  EXPECT_TRUE(Exists(m_work.fileName));  // until deleted
  EXPECT_EQ(WorkFileAskRetry(nullptr), IDCANCEL);
}

// The expected key is spelled out in full here instead of being built by RecordKey, which would
// use the very encoding under test. No file of that name is created: adding and removing a record
// works on the path alone.
TEST_F(WorkFileTest, TheRecordNamesThePathWithSlashes) {
  ASSERT_EQ(TempRegAddFile(W("C:\\Temp\\OTP1A.tmp")), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          W("Software\\Test\\Print Driver Data\\TempFile\\C:/Temp/OTP1A.tmp"), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(TempRegRemoveFile(W("C:\\Temp\\OTP1A.tmp")), 0);
  EXPECT_FALSE(HasRecord(W("C:\\Temp\\OTP1A.tmp")));
}

// Sets up each state the purge can meet: a file still held open, whose deletion fails so that its
// record must stay; a closed leftover, which loses file and record; a record whose file has
// already gone; and records of foreign files.
TEST_F(WorkFileTest, ThePurgeDeletesOnlyLeftOverWorkFiles) {
  WorkFile held;
  WorkFileInit(held, 0, nullptr, &m_engine);
  ASSERT_EQ(WorkFileCreate(held), 0);  // a running job's, open without sharing
  WorkFile left;
  WorkFileInit(left, 0, nullptr, &m_engine);
  ASSERT_EQ(WorkFileCreate(left), 0);
  const WString leftPath = left.fileName;
  CloseHandle(left.file);  // its job died without deleting it
  WorkFile gone;
  WorkFileInit(gone, 0, nullptr, &m_engine);
  ASSERT_EQ(WorkFileCreate(gone), 0);
  const WString gonePath = gone.fileName;
  CloseHandle(gone.file);
  DeleteFileW(gone.fileName);
  // Records that name files no work file is: dropped, the files kept.
  CreateDirectoryW(W("C:\\Users"), nullptr);
  // The second path has a proper work file name but lies in the wrong folder, so the name alone
  // must not be enough to get a file deleted.
  const WString planted[] = {W("C:\\Users\\precious.doc"), W("C:\\Users\\OTP12.tmp")};
  for (const WString& path : planted) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ASSERT_EQ(TempRegAddFile(path.c_str()), 0);
  }
  EXPECT_EQ(TempRegPurge(), 0);
  EXPECT_FALSE(Exists(leftPath));
  EXPECT_FALSE(HasRecord(leftPath));
  EXPECT_FALSE(HasRecord(gonePath));
  EXPECT_TRUE(Exists(held.fileName));
  EXPECT_TRUE(HasRecord(held.fileName));  // a later purge deletes it if its job dies
  for (const WString& path : planted) {
    EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(HasRecord(path));
  }
  EXPECT_EQ(WorkFileDelete(held), 0);
}

// Covers the purge as a job triggers it, by attaching a printer to a second engine, rather than by
// calling TempRegPurge directly.
TEST_F(WorkFileTest, TheNextJobsAttachDeletesWhatAKilledJobLeft) {
  ottest::OutputEngineDouble next;
  next.InstallPrinter(m_root.Path());
  next.stream = OutCreateStream(next, next);
  ASSERT_EQ(WorkFileCreate(m_work), 0);
  const WString path = m_work.fileName;
  CloseHandle(m_work.file);  // killed with its work file open
  // Makes m_work forget the file. Otherwise TearDown would work on a handle that is already
  // closed.
  WorkFileInit(m_work, 0, nullptr, &m_engine);
  ASSERT_TRUE(HasRecord(path));
  ASSERT_EQ(OutAttachPrinter(next, next.printer), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(HasRecord(path));
}

TEST_F(WorkFileTest, TempFileNamesAreThoseOfTheTempFolders) {
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  WCHAR windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  struct Case {
    WString path;
    bool temp;
  };
  // The accepted names have one to four hex digits, and case does not matter. No digits, five
  // digits, other letters or another extension are refused. So are a path that climbs out of the
  // folder with a ".." part, another folder and a bare name.
  const Case cases[] = {
      {WString(temp) + W("OTP1A.tmp"), true},
      {WString(temp) + W("otpffff.TMP"), true},
      {WString(windows) + W("\\OTP0.tmp"), true},
      {W("c:\\otrzl.tmp"), true},
      {WString(temp) + W("OTP.tmp"), false},
      {WString(temp) + W("OTP12345.tmp"), false},
      {WString(temp) + W("OTPxy.tmp"), false},
      {WString(temp) + W("ABC1.tmp"), false},
      {WString(temp) + W("OTP1.doc"), false},
      {WString(temp) + W("..\\OTP1.tmp"), false},
      {W("C:\\Users\\OTP1.tmp"), false},
      {W("OTP1.tmp"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(TempRegIsTempFileName(c.path.c_str()), c.temp) << pal::MapPath(c.path.c_str());
}

TEST(FileDirectorySteps, UncDriveRootedAndYenPaths) {
  struct Case {
    const WCHAR* path;
    bool ok;
    std::vector<WString> steps;
  };
  // Server and share cannot be created, so the first step of a UNC path is the folder after them;
  // likewise a drive root yields no step. Slashes and yen signs separate parts too and come out as
  // backslashes. A ".." part leaves the list empty even when valid folders precede it, as in
  // C:\x\.., so nothing is created halfway.
  const Case cases[] = {
      {W("\\\\server\\share\\a\\b"), true, {W("\\\\server\\share\\a"), W("\\\\server\\share\\a\\b")}},
      {W("\\\\server\\share\\a\\"), true, {W("\\\\server\\share\\a")}},
      {W("C:\\x\\y\\"), true, {W("C:\\x"), W("C:\\x\\y")}},
      {W("C:\\x\\y"), true, {W("C:\\x"), W("C:\\x\\y")}},
      {W("C:/x/y"), true, {W("C:\\x"), W("C:\\x\\y")}},
      {W("C:\u00A5x\u00A5y"), true, {W("C:\\x"), W("C:\\x\\y")}},
      {W("\\a\\b"), true, {W("\\a"), W("\\a\\b")}},
      {W("C:\\"), true, {}},
      {W(""), true, {}},
      {W("C:\\x\\..\\Windows"), false, {}},
      {W("C:\\x\\.."), false, {}},
      {W("..\\x"), false, {}},
  };
  for (const Case& c : cases) {
    std::vector<WString> steps;
    EXPECT_EQ(FileDirectorySteps(c.path, steps), c.ok) << pal::MapPath(c.path);
    EXPECT_EQ(steps, c.steps) << pal::MapPath(c.path);
  }
}

// The climbing path returns -2 without a question, the same value as a cancelled box; the empty
// log after it tells the two apart. The unreachable share then fails twice, once answered with OK
// for -1 and once with Cancel for -2.
TEST_F(WorkFileTest, FoldersAreMadeOrTheUserDecides) {
  EXPECT_EQ(FileMakeDirectoryPath(nullptr, W("C:\\Saved\\Jobs\\May\\")), 0);
  EXPECT_TRUE(Exists(W("C:\\Saved\\Jobs\\May")));
  EXPECT_EQ(FileMakeDirectoryPath(nullptr, W("C:\\Saved\\Jobs")), 0);  // already there
  EXPECT_EQ(FileMakeDirectoryPath(nullptr, W("C:\\Saved\\..\\Windows\\x")), -2);
  EXPECT_FALSE(Exists(W("C:\\Windows\\x")));
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(FileMakeDirectoryPath(nullptr, W("\\\\server\\share\\a")), -1);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(FileMakeDirectory(nullptr, W("\\\\server\\share\\a")), -2);
  const auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND));
  EXPECT_EQ(boxes[0].caption, W("Save to File"));
}

}  // namespace
