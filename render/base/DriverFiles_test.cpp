/*
 * Checks the text helpers on literal input, then the file, spooler and driver helpers against a
 * machine root with an installed sample printer. The fixture opens that printer before a test and
 * closes it afterwards, while side jobs and global-memory results are released by the tests
 * themselves. Spooler faults and short writes are set through the pal calls, and the bytes that
 * reached a job are read back from its job file. The last test also covers the form and
 * printer-information readers.
 */
#include "render/base/DriverFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <winspool.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/winspool/spoolerinstall.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PrinterReaders.h"
#include "tests/support/EngineModelDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

// Takes over the text and frees it. Null and empty text both come back as an empty string, so
// tests that expect null compare the pointer itself.
WString TakeDriverFilesText(WCHAR* text) {
  WString copy = text != nullptr ? WString(text) : WString();
  if (text != nullptr) GlobalFree(text);
  return copy;
}

TEST(DriverFilesTextTest, NumbersAndPrefixedEntries) {
  struct NumberCase {
    const WCHAR* text;
    BOOL parses;
    DWORD value;
  };
  // 0x80000003 needs the top bit of 32, so it would fail in a signed parse. A prefix without
  // digits, a stray letter and a sign are all refused.
  const NumberCase numbers[] = {
      {W("3"), TRUE, 3},           {W("0x11"), TRUE, 0x11},     {W("0X10011"), TRUE, 0x10011},
      {W("0x80000003"), TRUE, 0x80000003u}, {W(""), FALSE, 0},  {W("0x"), FALSE, 0},
      {W("0x1G"), FALSE, 0},       {W("12a"), FALSE, 0},        {W("-1"), FALSE, 0},
  };
  for (const NumberCase& c : numbers) {
    DWORD value = 0;
    EXPECT_EQ(ParseDmeNumber(c.text, &value), c.parses) << pal::utf::ToUtf8(c.text);
    if (c.parses) {
      EXPECT_EQ(value, c.value);
    }
  }

  // Entries 2, 3 and 4 carry the key in different case. The written final zero plus the literal's
  // own terminator make the double zero that ends the list.
  const WCHAR list[] = W("Log=3\0logout.ddmid=7\0LOGOUT.DDMID=\0LogOut.DdmId=0x10\0Other=1\0");
  struct PrefixCase {
    int start;
    BOOL last;
    int number;
    const WCHAR* rest;
  };
  // Start 3 passes the valueless entry 3 and lands on 4; start 5 leaves only "Other=1", which does
  // not match.
  const PrefixCase prefixes[] = {
      {1, FALSE, 2, W("7")},   // entry 3 is no longer than the key
      {3, FALSE, 4, W("0x10")},
      {1, TRUE, 4, W("0x10")},
      {5, FALSE, 0, nullptr},
  };
  for (const PrefixCase& c : prefixes) {
    WCHAR* rest = nullptr;
    EXPECT_EQ(FindMultiSzEntryByPrefix(c.start, c.last, list, W("LOGOUT.DDMID="), &rest), c.number);
    if (c.rest != nullptr) {
      EXPECT_EQ(TakeDriverFilesText(rest), c.rest);
    } else {
      // Nothing was found, so the pointer must still hold the null it was given.
      EXPECT_EQ(rest, nullptr);
    }
  }
}

TEST(DriverFilesTextTest, DriverFolderIsTheOneBeforeTheFirstDll) {
  EXPECT_EQ(TakeDriverFilesText(UtilDirectoryBeforeDll(W("C:\\Drivers\\x64\\3\\otrender.dll"))),
            W("C:\\Drivers\\x64\\3\\"));
  // The search runs from the front, so the folder named A.DLL is hit before c.dll and the result
  // is "C:\" instead of "C:\A.DLL\b\".
  EXPECT_EQ(TakeDriverFilesText(UtilDirectoryBeforeDll(W("C:\\A.DLL\\b\\c.dll"))), W("C:\\"));
  EXPECT_EQ(UtilDirectoryBeforeDll(W("C:\\Drivers\\otrender.so")), nullptr);
  // Has a ".dll" but no backslash before it, so there is no folder to return.
  EXPECT_EQ(UtilDirectoryBeforeDll(W("otrender.dll")), nullptr);
}

class DriverFilesTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Side")), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(W("Side")), &printer, nullptr));
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, and then the printer may never have
    // been opened.
    if (printer != nullptr) ClosePrinter(printer);
  }
  static std::string JobBytes(DWORD job) {
    std::ifstream in(pal::JobFilePath(job), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The newest job of the fresh machine root.
  static DWORD JobOf(HANDLE) {
    // Job numbers 1 to 63 are probed and the highest with a file wins; 0 means no job was found.
    // The handle passed in plays no part.
    DWORD newest = 0;
    for (DWORD id = 1; id < 64; ++id)
      if (std::filesystem::exists(pal::JobFilePath(id))) newest = id;
    return newest;
  }
  HANDLE printer = nullptr;
};

TEST_F(DriverFilesTest, SideJobsWriteInPiecesOfAMillionBytes) {
  HANDLE side = SpoolOpenRawJob(printer, 0, W("Side data"), 0);
  ASSERT_NE(side, nullptr);
  EXPECT_NE(side, printer);
  const DWORD job = JobOf(side);
  ASSERT_NE(job, 0u);
  std::vector<BYTE> data(2500000);
  // Multiplying by 7 runs through all 256 byte values before repeating. A million is 64 more than
  // a multiple of 256, so a repeated or swapped piece would shift the pattern and fail the
  // comparison below.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  DWORD written = 0;
  ASSERT_TRUE(SpoolWrite(side, data.data(), 2500000, &written));
  EXPECT_EQ(written, 2500000u);
  EXPECT_EQ(pal::SpoolerWriteCount(side), 3u);  // a million, a million, half a million
  // An empty write must also reset the count, which still holds 2,500,000 here.
  EXPECT_TRUE(SpoolWrite(side, data.data(), 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(EndPagePrinter(side));
  EXPECT_TRUE(EndDocPrinter(side));
  ClosePrinter(side);
  const std::string bytes = JobBytes(job);
  ASSERT_EQ(bytes.size(), 2500000u);
  EXPECT_EQ(std::memcmp(bytes.data(), data.data(), bytes.size()), 0);
}

TEST_F(DriverFilesTest, AShortPieceBeforeTheLastStopsTheWrite) {
  HANDLE side = SpoolOpenRawJob(printer, 0, W("Short"), 0);
  ASSERT_NE(side, nullptr);
  const DWORD job = JobOf(side);
  std::vector<BYTE> data(2500000, 0x5A);
  // One byte less than a full piece, so the first piece comes back short and the write has to stop
  // there.
  ASSERT_TRUE(pal::SetSpoolerShortWrite(W("Side"), 999999));
  // A non-zero start value shows that the failed write really sets the count to 0.
  DWORD written = 77;
  EXPECT_FALSE(SpoolWrite(side, data.data(), 2500000, &written));
  EXPECT_EQ(written, 0u);
  EndPagePrinter(side);
  EndDocPrinter(side);
  ClosePrinter(side);
  EXPECT_EQ(JobBytes(job).size(), 999999u);  // nothing after the short piece
}

TEST_F(DriverFilesTest, AFailedStartFailsTheSideJob) {
  // The two faults hit different cleanup paths: the first leaves only a handle to close, the
  // second a started document as well.
  for (const char* call : {"StartDocPrinter", "StartPagePrinter"}) {
    ASSERT_TRUE(pal::SetSpoolerFault(W("Side"), call, ERROR_DISK_FULL));
    EXPECT_EQ(SpoolOpenRawJob(printer, 0, W("Refused"), 0), nullptr) << call;
  }
  // The handles were closed and the next side job opens as usual.
  HANDLE side = SpoolOpenRawJob(printer, 0, W("After"), 0);
  // No fault is cleared before this open, so the test relies on each one having been used up by
  // the call it failed.
  ASSERT_NE(side, nullptr);
  EndPagePrinter(side);
  EndDocPrinter(side);
  ClosePrinter(side);
  EXPECT_EQ(SpoolOpenRawJob(nullptr, 0, W("None"), 0), nullptr);
}

TEST_F(DriverFilesTest, TemporaryNamesAreNewFiles) {
  WCHAR first[MAX_PATH] = {};
  WCHAR second[MAX_PATH] = {};
  ASSERT_TRUE(FileMakeTempName(first));
  ASSERT_TRUE(FileMakeTempName(second));
  // The first file still exists when the second name is made, so the two cannot be the same.
  EXPECT_NE(WString(first), WString(second));
  const std::filesystem::path host(pal::MapPath(first));
  EXPECT_TRUE(std::filesystem::exists(host));
  EXPECT_EQ(host.filename().string().substr(0, 3), "OTP");
  EXPECT_FALSE(FileMakeTempName(nullptr));
}

TEST_F(DriverFilesTest, WithoutTheTemporaryFolderTheWindowsFolderGivesTheName) {
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // GetTempPathW can still report the folder after it is gone; it is the creation of the file that
  // fails and moves the search on to the next folder.
  std::filesystem::remove_all(pal::MapPath(temp));
  WCHAR name[MAX_PATH] = {};
  ASSERT_TRUE(FileMakeTempName(name));
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  // rfind with position 0 looks only at the start, so this tests that the name begins with the
  // Windows folder.
  EXPECT_EQ(WString(name).rfind(WString(windows) + u'\\', 0), 0u) << pal::utf::ToUtf8(name);
  EXPECT_TRUE(std::filesystem::exists(pal::MapPath(name)));
}

TEST_F(DriverFilesTest, ModulePathsAreInTheDriverFolder) {
  ottest::EngineOverDouble engine;
  engine.model->keywords["*RMZieDLL:"] = "otzie.dll";
  // The backslashes and the ".." each rule this name out, so it must give no path although the
  // keyword is present.
  engine.model->keywords["*RMMMRDLL:"] = "..\\elsewhere\\otmmr.dll";
  const WString folder = TakeDriverFilesText(UtilGetDriverDirectory(printer));
  EXPECT_EQ(TakeDriverFilesText(UtilGetRmModulePath(&engine.context, printer, kRmModuleZie)), folder + W("otzie.dll"));
  EXPECT_EQ(UtilGetRmModulePath(&engine.context, printer, kRmModuleMmr), nullptr);  // not a bare name
  EXPECT_EQ(UtilGetRmModulePath(&engine.context, printer, kRmModuleZieIf), nullptr);  // no keyword
}

TEST_F(DriverFilesTest, FileWrappers) {
  WCHAR name[MAX_PATH] = {};
  ASSERT_TRUE(FileMakeTempName(name));
  // FileMakeTempName has already created the file, so this replaces an existing one.
  HANDLE file = FileOpen(name, kFileCreateAlways);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpen(name, 0), INVALID_HANDLE_VALUE);  // not shared
  DWORD done = 9;
  EXPECT_TRUE(FileWrite(file, "abc", 3, &done));
  EXPECT_EQ(done, 3u);
  EXPECT_FALSE(FileWrite(file, nullptr, 3, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(FileWrite(file, nullptr, 0, &done));
  EXPECT_EQ(FileSeekEnd(file), 3u);
  // The handle shares nothing, so it has to be closed before the file can be opened again for
  // reading.
  CloseHandle(file);
  file = FileOpen(name, kFileReadOnly);
  char buffer[4] = {};
  // Four bytes are asked of a three-byte file: the read succeeds and the count tells how many
  // came.
  EXPECT_TRUE(FileRead(file, buffer, 4, &done));
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_FALSE(FileWrite(file, "x", 1, &done));  // read-only
  CloseHandle(file);
  EXPECT_FALSE(FileRead(INVALID_HANDLE_VALUE, buffer, 1, &done));
  EXPECT_EQ(FileSeekEnd(INVALID_HANDLE_VALUE), 0xFFFFFFFFu);
  EXPECT_EQ(FileOpen(nullptr, 0), INVALID_HANDLE_VALUE);
}

TEST_F(DriverFilesTest, WholeSectionsOfTheCfgFile) {
  const WCHAR* path = W("C:\\Drivers\\model.cfg");
  std::filesystem::create_directories(pal::MapPath(W("C:\\Drivers")));
  std::ofstream(pal::MapPath(path)) << "[LOG]\nLog=0x3\nLOGOUT.DDMID=7\n[EMPTY]\n";
  const WCHAR* section = CfgReadSection(path, W("LOG"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(WString(section), W("Log=0x3"));
  // "Log=0x3" is 7 characters and its zero makes 8, so the second entry starts at offset 8.
  EXPECT_EQ(WString(section + 8), W("LOGOUT.DDMID=7"));
  GlobalFree(const_cast<WCHAR*>(section));
  EXPECT_EQ(CfgReadSection(path, W("EMPTY")), nullptr);
  EXPECT_EQ(CfgReadSection(path, W("NONE")), nullptr);
  EXPECT_EQ(CfgReadSection(W("C:\\Drivers\\missing.cfg"), W("LOG")), nullptr);
  // Truncating leaves an existing file of 0 bytes, which CfgReadSection turns away by its size
  // before looking for the section.
  std::ofstream(pal::MapPath(path), std::ios::trunc).flush();
  EXPECT_EQ(GetFileSizeByName(path), 0u);
  EXPECT_EQ(CfgReadSection(path, W("LOG")), nullptr);
}

TEST_F(DriverFilesTest, DriverFolderAndForms) {
  const WString folder = TakeDriverFilesText(UtilGetDriverDirectory(printer));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'\\');
  PRINTER_INFO_5W* info = PrnGetPrinterInfo5(printer);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(WString(info->pPrinterName), W("Side"));
  GlobalFree(info);

  FormSizes sizes{};
  ASSERT_EQ(FormGetInfo(printer, W("A4"), 0, &sizes), kFormOk);
  EXPECT_EQ(sizes.width, 2100);  // 210,000 thousandths of a millimetre
  EXPECT_EQ(sizes.height, 2970);
  EXPECT_EQ(WString(sizes.name), W("A4"));
  EXPECT_EQ(FormGetInfo(printer, W("No such form"), 0, &sizes), kFormNotFound);
  // A null name with index 0 selects nothing and is a bad argument; further down, a null name with
  // index 2 picks the form by its number.
  EXPECT_EQ(FormGetInfo(printer, nullptr, 0, &sizes), kFormBadArgument);
  EXPECT_EQ(FormGetInfo(printer, W("A4"), 0, nullptr), kFormBadArgument);
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(PrnEnumForms(printer, &forms, &needed, &count), kFormOk);
  ASSERT_GT(count, 1u);
  FORM_INFO_1W* second = nullptr;
  // Form numbers start at 1, so number 2 is forms[1] in the enumerated array.
  ASSERT_EQ(FormGetByIndex(printer, 2, &second), kFormOk);
  EXPECT_EQ(WString(second->pName), WString(forms[1].pName));
  EXPECT_EQ(second->Size.cx, forms[1].Size.cx);
  GlobalFree(second);
  ASSERT_EQ(FormGetInfo(printer, nullptr, 2, &sizes), kFormOk);
  // The form's thousandths of a millimetre are divided by 100 to give tenths.
  EXPECT_EQ(sizes.width, forms[1].Size.cx / 100);
  EXPECT_EQ(FormGetByIndex(printer, count + 1, &second), kFormNotFound);
  // second still held the block freed above, so the failed call must have set it to null.
  EXPECT_EQ(second, nullptr);
  GlobalFree(forms);
  EXPECT_EQ(PrnEnumForms(nullptr, &forms, &needed, &count), kFormSpoolerFailed);
}

}  // namespace
