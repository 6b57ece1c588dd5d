/*
 * Exercises the debug log from its configuration file through to the bytes on disk, and the
 * devmode dumps on their own. The LogTest cases write a ".cfg", offer its path, let short-lived
 * logs write inside inner blocks, and read the files back once those blocks have closed them.
 * Level, path, timing marks and open file belong to the process, so a case that needs a new level
 * must reset that state first. The LogDumps cases need none of it: they dump into string streams
 * and compare the text with stored expected files.
 */
#include "pf/common/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "pal/base/machine.h"
#include <shlobj.h>
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

// Binary mode keeps line ends as they are on disk, so comparisons are byte for byte. A file that
// can't be opened reads as "", the same as an empty one.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadFile(const WString& windowsPath) { return ReadHostFile(pal::MapPath(windowsPath.c_str())); }

bool Exists(const WString& windowsPath) { return GetFileAttributesW(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The log folder in the user's temporary folder, and a path inside it.
WString LogFolder(const WString& below = W("")) {
  // Without an argument the path has no trailing backslash, so comparisons with GetDebugLogPath
  // have to add one.
  return pal::TempDirectory() + W("\\DEBUG_LOG") + (below.empty() ? W("") : W("\\") + below);
}

std::string Expected(const char* name) { return ReadHostFile(ottest::SourceDir() + "/testdata/log/" + name); }

class LogTest : public ottest::MachineRootTest {
 protected:
  // All tests of the binary share one process, so a level or path left by one test would decide
  // what the next one logs.
  void SetUp() override { CLog::ResetProcessState(); }
  void TearDown() override { CLog::ResetProcessState(); }

  // A ".cfg" file with the given text, named as the log's configuration.
  void Configure(const char* text) {
    SHCreateDirectoryExW(nullptr, W("C:\\Drivers"), nullptr);
    // CREATE_ALWAYS empties an existing file, so a test can call Configure again to change the
    // text under the same path.
    HANDLE file = CreateFileW(W("C:\\Drivers\\ot.cfg"), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
    // Offering the same path again is harmless: the first path is kept, and this is that path. The
    // level is still not read here but by the next log that is made.
    CLog::OfferConfigPath(W("C:\\Drivers\\ot.cfg"));
  }
};

TEST_F(LogTest, LevelFromTheConfiguration) {
  struct Case {
    const char* text;
    DWORD level;
  };
  // Hexadecimal is accepted with either case of the prefix: 0x10000000 gives 268435456 and 0X1F
  // gives 31. A value in another section or one that is no number gives 0.
  const Case cases[] = {
      {"[Log]\r\nLog=0x10000000\r\n", 268435456},
      {"[Log]\r\nLog=5\r\n", 5},
      {"[Log]\r\nLog=0X1F\r\n", 31},
      {"[Other]\r\nLog=5\r\n", 0},
      {"[Log]\r\nLog=junk\r\n", 0},
  };
  for (const auto& c : cases) {
    // Without the reset the level of the first case would stay for all the others.
    CLog::ResetProcessState();
    Configure(c.text);
    { CLog log; }
    // GetLevel doesn't read the file itself, so a log has to have lived before this check.
    EXPECT_EQ(CLog::GetLevel(), c.level) << c.text;
  }
}

TEST_F(LogTest, LevelZeroWritesNothing) {
  Configure("[Other]\r\nLog=5\r\n");
  {
    CLog log;
    log << "dropped" << std::endl;
  }
  EXPECT_EQ(CLog::GetLevel(), 0u);
  // At level 0 not even the folder is created.
  EXPECT_FALSE(Exists(LogFolder()));
}

TEST_F(LogTest, LevelIsReadOnceAndOnlyWithAConfiguration) {
  { CLog log; }  // no configuration yet: the level stays 0 for the process
  // The log above has already fixed the level at 0, so a configuration that arrives now comes too
  // late for this process.
  Configure("[Log]\r\nLog=7\r\n");
  { CLog log; }
  EXPECT_EQ(CLog::GetLevel(), 0u);

  CLog::ResetProcessState();
  Configure("[Log]\r\nLog=7\r\n");
  EXPECT_FALSE(CLog::OfferConfigPath(W("C:\\Drivers\\other.cfg"))) << "the first path stays";
  EXPECT_TRUE(CLog::OfferConfigPath(W("C:\\Drivers\\ot.cfg")));
  { CLog log; }
  EXPECT_EQ(CLog::GetLevel(), 7u);
  // The file now says 9, but the level was read as 7 by the log before, and the next log doesn't
  // read it again.
  Configure("[Log]\r\nLog=9\r\n");
  { CLog log; }
  EXPECT_EQ(CLog::GetLevel(), 7u);
}

TEST_F(LogTest, FilesAndLineForms) {
  Configure("[Log]\r\nLog=0x10000001\r\n");
  EXPECT_EQ(CLog::GetSystemDriveRoot(), W("C:\\"));
  {
    CLog log;
    log << "plain line" << std::endl;
  }
  EXPECT_EQ(ReadFile(LogFolder(W("DEBUG_LOG.txt"))), "plain line\n");
  {
    CLog in(W("DDI_UM_TRACE_LOG.txt"), false);
    in << "DrvDocumentPropertySheets" << std::endl;
  }
  {
    CLog out(W("DDI_UM_TRACE_LOG.txt"), true);
    out << "DrvDocumentPropertySheets -> Calling Time is " << 1.5f << std::endl;
  }
  // The marks "IN <<" and "OUT>>" carry no line end, so the caller's text follows on the same
  // line. The float 1.5 appears as 1.500000, so the log writes fixed notation with six decimals
  // where a default stream would print 1.5.
  EXPECT_EQ(ReadFile(LogFolder(W("WIN2000\\DDI_UM_TRACE_LOG.txt"))),
            "IN <<DrvDocumentPropertySheets\nOUT>>DrvDocumentPropertySheets -> Calling Time is 1.500000\n");
  // The file is appended to, never truncated.
  {
    CLog log;
    log << "second" << std::endl;
  }
  EXPECT_EQ(ReadFile(LogFolder(W("DEBUG_LOG.txt"))), "plain line\nsecond\n");
  EXPECT_EQ(CLog::GetDebugLogPath(W("DEBUG_LOG.txt")), LogFolder() + W("\\"));
  // The name is compared with regard to case: only the exact "DEBUG_LOG.txt" belongs in the upper
  // folder, and the lower-case spelling goes to "WIN2000".
  EXPECT_EQ(CLog::GetDebugLogPath(W("debug_log.txt")), LogFolder(W("WIN2000\\")));
  // Nothing at the drive root.
  EXPECT_FALSE(Exists(W("C:\\DEBUG_LOG")));
}

TEST_F(LogTest, LinesOfALaterLogAreKeptAfterTheFirstGoes) {
  Configure("[Log]\r\nLog=1\r\n");
  auto first = std::make_unique<CLog>();
  auto second = std::make_unique<CLog>();
  *first << "one" << std::endl;
  *second << "two" << std::endl;
  // The second log must go on writing to the shared file after the log that was made first is
  // gone; "three" proves it.
  first.reset();
  *second << "three" << std::endl;
  second.reset();
  EXPECT_EQ(ReadFile(LogFolder(W("DEBUG_LOG.txt"))), "one\ntwo\nthree\n");
}

TEST_F(LogTest, ThreadsShareTheFile) {
  Configure("[Log]\r\nLog=1\r\n");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        // A new log for each line makes the threads attach and detach constantly, so the opening
        // and closing of the shared file is tested along with the writing.
        CLog log;
        // The line is built first and inserted in one operation, so another thread's text has no
        // gap between insertions to land in.
        log << (std::to_string(t) + ":" + std::to_string(i) + "\n");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::string text = ReadFile(LogFolder(W("DEBUG_LOG.txt")));
  // 4 threads with 50 lines each make 200 line ends; a smaller count would mean lost lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 200);
  EXPECT_NE(text.find("3:49\n"), std::string::npos);
}

TEST_F(LogTest, NoFolderNoLog) {
  Configure("[Log]\r\nLog=1\r\n");
  // A file where the folder belongs: nothing is written anywhere.
  HANDLE blocker = CreateFileW(LogFolder().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);
  {
    CLog log;
    log << "lost" << std::endl;
  }
  // The blocking file must stay empty as well, so the text didn't end up in it.
  EXPECT_EQ(ReadFile(LogFolder()), "");
  EXPECT_EQ(CLog::GetDebugLogPath(W("DEBUG_LOG.txt")), W(""));
}

TEST_F(LogTest, NoLogThroughALink) {
  Configure("[Log]\r\nLog=0x10000001\r\n");
  const std::string elsewhere = pal::MapPath(W("C:\\Elsewhere"));
  std::filesystem::create_directories(elsewhere + "/WIN2000");
  struct Case {
    const char* what;
    WString link;    // where the link is planted
    WString target;  // what it points to
    WString file;    // the log that must not be written
  };
  const Case cases[] = {
      {"the log folder", LogFolder(), W("C:\\Elsewhere"), W("DEBUG_LOG.txt")},
      {"the trace folder", LogFolder(W("WIN2000")), W("C:\\Elsewhere\\WIN2000"), W("DDI_UM_TRACE_LOG.txt")},
      {"the log file", LogFolder(W("DEBUG_LOG.txt")), W("C:\\Elsewhere\\planted.txt"), W("DEBUG_LOG.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, since create_symlink throws when the name is taken.
    // remove_all deletes a link itself and doesn't follow it, so the target folder survives.
    std::filesystem::remove_all(pal::MapPath(LogFolder().c_str()));
    // Only the levels above the link are made as real folders: for "WIN2000" that is "DEBUG_LOG",
    // for "DEBUG_LOG" the temporary folder.
    std::filesystem::create_directories(std::filesystem::path(pal::MapPath(c.link.c_str())).parent_path());
    std::ofstream(pal::MapPath(W("C:\\Elsewhere\\planted.txt"))) << "";
    std::filesystem::create_symlink(pal::MapPath(c.target.c_str()), pal::MapPath(c.link.c_str()));
    // The link shows as a reparse point whichever way it is looked at.
    EXPECT_NE(GetFileAttributesW(c.link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(c.link.c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    {
      CLog log(c.file, false);
      log << "must not arrive" << std::endl;
    }
    // Searches the whole target tree, so text under an unexpected name is found too. The planted
    // file is there in each case, so the loop has at least one file to check.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(elsewhere)) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(ReadHostFile(entry.path().string()), "") << entry.path();
      }
    }
  }
}

// No configuration is offered here, so the marks are shown to work at level 0 too.
TEST_F(LogTest, ElapsedTimeRunsFromTheOutermostIn) {
  EXPECT_EQ(CLog::GetElapsedSeconds(), 0.0f);
  { CLog in(W("t.txt"), false); }
  Sleep(30);
  { CLog nested(W("t.txt"), false); }
  Sleep(10);
  { CLog out(W("t.txt"), true); }
  float elapsed = CLog::GetElapsedSeconds();
  // The sleeps add up to 30 + 10 = 40 ms, with 1 ms allowed for timer rounding. Had the nested IN
  // restarted the measurement, only about 10 ms would remain and this would fail.
  EXPECT_GE(elapsed, 0.039f);
  EXPECT_LT(elapsed, 5.0f);
  EXPECT_EQ(CLog::GetElapsedSeconds(), 0.0f);
  // New marks measure again.
  { CLog in(W("t.txt"), false); }
  Sleep(5);
  { CLog out(W("t.txt"), true); }
  EXPECT_GT(CLog::GetElapsedSeconds(), 0.0f);
}

// The values are picked to show how each field is printed: negative copies and quality for signed
// fields, 65535 and 0xFFFFFFFF for unsigned ones, and a device name with characters outside ASCII.
// The structure starts zeroed, which also terminates the copied names.
DEVMODEW SampleDevmode() {
  DEVMODEW dm{};
  const WString name = W("OT Printer 日本");
  std::copy(name.begin(), name.end(), dm.dmDeviceName);
  dm.dmSpecVersion = 0x0401;
  dm.dmDriverVersion = 0x0600;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 1024;
  dm.dmFields = 0x7FFFFFFF;
  dm.dmOrientation = 2;
  dm.dmPaperSize = 9;
  dm.dmPaperLength = 2970;
  dm.dmPaperWidth = 2100;
  dm.dmScale = 100;
  dm.dmCopies = -3;
  dm.dmDefaultSource = 7;
  dm.dmPrintQuality = -4;
  dm.dmColor = 2;
  dm.dmDuplex = 1;
  dm.dmYResolution = 600;
  dm.dmTTOption = 3;
  dm.dmCollate = 1;
  dm.dmFormName[0] = u'A';
  dm.dmFormName[1] = u'4';
  dm.dmLogPixels = 65535;
  dm.dmBitsPerPel = 0xFFFFFFFF;
  dm.dmDisplayFlags = 4;
  dm.dmICMMethod = 1;
  dm.dmICMIntent = 2;
  dm.dmMediaType = 256;
  dm.dmDitherType = 3;
  dm.dmPanningHeight = 7;
  return dm;
}

TEST(LogDumps, PublicDevmode) {
  DEVMODEW dm = SampleDevmode();
  std::ostringstream log;
  CLog::WritePublicDevmode(log, &dm);
  EXPECT_EQ(log.str(), Expected("public_devmode.txt"));
}

TEST(LogDumps, DevmodeFields) {
  DEVMODEW dm{};
  dm.dmFields = 0x1 | 0x100 | 0x1000 | 0x10000 | 0x2000000 | 0x8000000 | 0x20000000;
  std::ostringstream log;
  CLog::WriteDevmodeFields(log, &dm);
  EXPECT_EQ(log.str(), Expected("devmode_fields.txt"));
  // The bit without a row shows every row "OFF".
  dm.dmFields = 0x8000000;
  std::ostringstream off;
  CLog::WriteDevmodeFields(off, &dm);
  std::string text = off.str();
  EXPECT_EQ(text.find("=  ON"), std::string::npos);
  // 30 lines are one more than the 29 rows of kDevmodeFieldLabels.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
}

// A device model manager as far as the dump uses it.
struct DumpManager {
  std::map<std::string, std::string> options;
  std::string pdl = "RZL";
  // Answers just the one pair of feature and attribute, so the dump gets its PDL only if it asks
  // for exactly these names.
  HRESULT GetFeatureAttributeValues(const char* feature, const char* attribute, std::vector<std::string>& values) {
    if (std::string(feature) != "PDLKind" || std::string(attribute) != "DefaultOption") return E_FAIL;
    values.push_back(pdl);
    return S_OK;
  }
  HRESULT GetOptionString(const char* feature, std::string& option) {
    auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
};

// A device model as far as the dump uses it.
struct DumpModel {
  DumpManager data;
  // The size counts the terminating zero, as the adapter in the header expects to cope with: its
  // strnlen stops there and keeps the zero out of the text.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, PVOID* value, DWORD* size) {
    if (std::string(feature) != "PDLKind" || std::string(attribute) != "DefaultOption") return E_FAIL;
    *type = 5;
    *value = const_cast<char*>(data.pdl.c_str());
    *size = static_cast<DWORD>(data.pdl.size() + 1);
    return S_OK;
  }
  // The pointer refers to the string inside the map, so it holds only while that entry is
  // unchanged; the adapter copies it at once.
  HRESULT GetOption(const char* feature, const char** option) {
    auto it = data.options.find(feature);
    if (it == data.options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
};

TEST(LogDumps, PrivateDevmode) {
  DumpManager manager;
  manager.options = {{"OutputBin", "Tray1"}, {"OutputColor", "Mono"}, {"BypassPaperType", "Plain"}};
  std::ostringstream log;
  CLog::WritePrivateDevmodeOfModelMgr(log, manager);
  EXPECT_EQ(log.str(), Expected("private_devmode.txt"));

  manager.pdl = "PS";
  std::ostringstream ps;
  CLog::WritePrivateDevmodeOfModelMgr(ps, manager);
  EXPECT_EQ(ps.str(), Expected("private_devmode_ps.txt"));

  DumpModel model;
  // The model takes over the manager's options and its "PS", so both adapters must produce the
  // same text.
  model.data = manager;
  std::ostringstream fromModel;
  CLog::WritePrivateDevmodeOfModel(fromModel, model);
  EXPECT_EQ(fromModel.str(), Expected("private_devmode_ps.txt"));
}

TEST_F(LogTest, DumpIntoTheLogFile) {
  Configure("[Log]\r\nLog=3\r\n");
  DEVMODEW dm = SampleDevmode();
  {
    CLog log;
    // The caller tests the level bit, as the dump functions write to whatever stream they get.
    // Level 3 contains LOG_PUBLIC_DEVMODE (0x1).
    if (CLog::GetLevel() & LOG_PUBLIC_DEVMODE) CLog::WritePublicDevmode(log, &dm);
  }
  EXPECT_EQ(ReadFile(LogFolder(W("DEBUG_LOG.txt"))), Expected("public_devmode.txt"));
}

}  // namespace
}  // namespace Otpf
