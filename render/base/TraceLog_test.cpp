#include "render/base/TraceLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <debugapi.h>
#include "pal/base/machine.h"
#include "pf/common/Log.h"
#include "tests/support/EngineModelDouble.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otrender;

constexpr WCHAR kTraceCfgPath[] = W("C:\\Drivers\\trace.cfg");

class TraceLogTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(pal::MapPath(W("C:\\Drivers")));
    pal::ClearDebugOutput();
  }
  void TearDown() override { TraceResetForTesting(nullptr); }
  static void WriteCfg(const std::string& log) {
    std::ofstream(pal::MapPath(kTraceCfgPath), std::ios::trunc) << "[LOG]\n" << log;
  }
  static std::string LogPath() {
    const WString folder = Otpf::CLog::GetDebugLogPath(kTraceLogName);
    return pal::MapPath((folder + kTraceLogName).c_str());
  }
  static std::string LogText() {
    std::ifstream in(LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A scripted run: two hooked calls, then a dump at each event.
  static void ScriptedRun(EnginePdev* context) {
    TraceIn(W("DrvEnablePDEV"));
    TraceOut(W("DrvEnablePDEV RetValue = %d"), 1);
    TraceTime(W("DrvEnablePDEV"));
    TraceDumpDevmode(kTraceOnEnable, W("<OUTPUT DEVMODE>"), context);
    TraceIn(W("DrvBitBlt %s"), W("100%d"));  // a "%" in an argument is kept
    TraceOut(W("DrvBitBlt RetValue = %d"), 0);
    TraceTime(W("DrvBitBlt"));
    TraceDumpDevmode(kTraceOnStartDoc, W("<INPUT  DEVMODE>"), context);
    TraceDumpDevmode(kTraceOnStartPage, W("<INPUT  DEVMODE>"), context);
  }
  static std::string MaskTimes(const std::string& text) {
    // The time a call took is the machine's; the golden logs hold its place.
    return std::regex_replace(text, std::regex("Calling Time is (less than 1 nanosecond|[0-9]+ nanoseconds)"),
                              "Calling Time is T");
  }
};

TEST_F(TraceLogTest, GoldenLogsOfAScriptedRun) {
  ottest::CheckGoldenFiles(
      std::filesystem::path(ottest::SourceDir()) / "testdata" / "trace", ".log",
      [&](const std::filesystem::path& casePath, std::string& out) {
        std::ifstream in(casePath);
        const std::string cfg((std::istreambuf_iterator<char>(in)), {});
        WriteCfg(cfg);
        std::filesystem::remove(LogPath());
        TraceResetForTesting(kTraceCfgPath);
        ottest::EngineOverDouble engine;
        ScriptedRun(&engine.context);
        out = MaskTimes(LogText());
        return true;
      },
      [](const std::string& bytes) { return bytes; });
}

TEST_F(TraceLogTest, DecimalThreeWritesTheCallLines) {
  WriteCfg("Log=3\n");
  TraceResetForTesting(kTraceCfgPath);
  EXPECT_EQ(TraceIn(W("DrvTextOut")), 1);
  EXPECT_EQ(TraceOut(W("DrvTextOut RetValue = %d"), 1), 1);
  TraceTime(W("DrvTextOut"));
  // The counts were cleared: a second time line measures nothing.
  EXPECT_EQ(TraceTime(W("DrvTextOut")), 1);
  const std::string text = LogText();
  EXPECT_NE(text.find("IN <<DrvTextOut\nOUT>>DrvTextOut RetValue = 1\nOUT>>DrvTextOut -> Calling Time is "),
            std::string::npos);
  EXPECT_NE(text.find("OUT>>DrvTextOut -> Calling Time is less than 1 nanosecond.\n\n"), std::string::npos);
  // Too long a line is dropped.
  EXPECT_EQ(TraceIn(W("%s"), WString(600, u'x').c_str()), 0);
}

TEST_F(TraceLogTest, TheDebuggerTakesTheLinesAndNoFileIsMade) {
  WriteCfg("Log=0x80000003\n");
  TraceResetForTesting(kTraceCfgPath);
  TraceIn(W("DrvStartPage"));
  TraceOut(W("DrvStartPage RetValue = %d"), 1);
  const std::vector<WString> lines = pal::DebugOutput();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], W("IN <<DrvStartPage\n"));
  EXPECT_EQ(lines[1], W("OUT>>DrvStartPage RetValue = 1\n"));
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceLogTest, LogValuesThatTurnTracingOff) {
  for (const char* value : {"12345678901", "0x1G", "", "three"}) {
    WriteCfg(std::string("Log=") + value + "\n");
    TraceResetForTesting(kTraceCfgPath);
    EXPECT_EQ(TraceIsLogOn(), 0) << value;
    EXPECT_EQ(TraceIn(W("DrvBitBlt")), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceLogTest, AConfigurationFoundAfterTheFirstCallLeavesCallLinesOff) {
  std::filesystem::remove(pal::MapPath(kTraceCfgPath));
  TraceResetForTesting(kTraceCfgPath);
  EXPECT_EQ(TraceIn(W("DrvEnablePDEV")), 1);  // no file yet: decided off for the process
  WriteCfg("Log=0x3\n");
  EXPECT_EQ(TraceReadSettings(), 1);  // as opening the device data rereads it
  EXPECT_EQ(TraceIsLogOn(), 1);
  EXPECT_EQ(TraceIsEnabled(), 0);
  TraceIn(W("Later"));
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceLogTest, TheFilterKeepsTwoHundredFiftySixIdsOnce) {
  std::ostringstream cfg;
  cfg << "Log=0x1\nLOGOUT.DDMID=7\nlogout.ddmid=7\nLOGOUT.DDMID=0x10007\n";
  for (int id = 100; id < 100 + 254; ++id) cfg << "LOGOUT.DDMID=" << id << "\n";
  cfg << "LOGOUT.DDMID=999\n";  // the 258th entry
  WriteCfg(cfg.str());
  TraceResetForTesting(kTraceCfgPath);
  EXPECT_EQ(TraceReadSettings(), 1);
  WORD filter[300] = {};
  const DWORD count = TraceFilterForTesting(filter, 300);
  // The first 256 entries: 7 three times (0x10007 is 7 too), then 100 to
  // 352; the rest is not read.
  ASSERT_EQ(count, 254u);
  EXPECT_EQ(filter[0], 7);
  EXPECT_EQ(filter[253], 352);
}

TEST_F(TraceLogTest, PasswordIdsAreNeverDumped) {
  WriteCfg("Log=0x1\nLOGOUT.DDMID=1858\nLOGOUT.DDMID=5160\nLOGOUT.DDMID=29190\nLOGOUT.DDMID=7\n");
  TraceResetForTesting(kTraceCfgPath);
  ottest::EngineOverDouble engine;
  TraceDumpDevmode(kTraceOnEnable, W("<OUTPUT DEVMODE>"), &engine.context);
  const std::string text = LogText();
  EXPECT_NE(text.find("[0x0007] = "), std::string::npos);
  for (const char* id : {"[0x0742]", "[0x1428]", "[0x7206]"}) EXPECT_EQ(text.find(id), std::string::npos) << id;
  for (WORD id : {1858, 5159, 5161, 5175, 5181, 5182, 5185, 29185, 29192}) EXPECT_TRUE(TraceIsPasswordId(id)) << id;
  for (WORD id : {1857, 5162, 29193}) EXPECT_FALSE(TraceIsPasswordId(id)) << id;
}

TEST_F(TraceLogTest, ALinkInPlaceOfTheLogIsNotFollowed) {
  WriteCfg("Log=0x3\n");
  TraceResetForTesting(kTraceCfgPath);
  const std::string target = m_root.Path() + "/elsewhere.txt";
  std::filesystem::create_directories(std::filesystem::path(LogPath()).parent_path());
  std::filesystem::create_symlink(target, LogPath());
  TraceIn(W("DrvBitBlt"));
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
