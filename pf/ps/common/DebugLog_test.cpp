/*
 * Drives the log through Log and checks the file it leaves in the temporary folder. Each test sets
 * the base name that File reads back, and the fixture resets the process-wide settings afterwards,
 * so that no threshold or name reaches a later test.
 */
#include "pf/ps/common/DebugLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"

namespace {

class DebugLogTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override {
    Otps::SetDebugLogThreshold(0);
    Otps::SetDebugLogBaseName(W(""));
  }
  // A file that was never created yields an empty string, which the threshold-zero test relies on.
  static std::string File() {
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::ifstream in(pal::MapPath((WString(temp) + W("otpsdebug.log")).c_str()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(DebugLogTest, ThresholdZeroWritesNothing) {
  Otps::SetDebugLogBaseName(W("otpsdebug"));
  for (int level = 0; level <= Otps::kLogAssert; ++level) EXPECT_EQ(Otps::Log(level, nullptr, 0, nullptr, "x"), 0);
  EXPECT_EQ(File(), "");
  // The null format is tested before the threshold, so it gives -1 even with the log off.
  EXPECT_EQ(Otps::Log(1, nullptr, 0, nullptr, nullptr), -1);
}

TEST_F(DebugLogTest, LinesAtAndAboveTheThreshold) {
  Otps::SetDebugLogBaseName(W("otpsdebug"));
  Otps::SetDebugLogThreshold(Otps::kLogWarn);
  EXPECT_EQ(Otps::Log(Otps::kLogNotice, "a.cpp", 1, "F", "dropped"), 0);
  Otps::Log(Otps::kLogWarn, "C:\\src\\core\\main.cpp", 42, "Start", "value %d of %s", 7, "x");
  Otps::Log(Otps::kLogAssert, nullptr, 0, nullptr, "plain\n");
  Otps::Log(Otps::kLogError, nullptr, 0, "Only", "%s", std::string(400, 'z').c_str());
  const std::string text = File();
  // The 236 comes from the 255-byte cut: "OTPS[ERROR]: " takes 13 bytes and "Only: " 6, which
  // leaves 236 of the 400.
  const std::regex line(
      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d OTPS\\[WARN\\]: main\\.cpp\\(42\\): Start: value 7 of x\r\n"
      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d OTPS\\[ASSERT\\]: plain\r\n"
      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d OTPS\\[ERROR\\]: Only: z{236}\r\n");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

}  // namespace
