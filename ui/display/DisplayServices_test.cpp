// The shared tab helpers: the exact option test, the passcode minimum, the
// bidirectional switch and the Paper/Output tab's layout offset.

#include "ui/display/DisplayServices.h"

#include <gtest/gtest.h>

#include "ui/controls/ControlsTestSupport.h"

namespace servicestest {

class TabHelpersTest : public ottest::ControlsTest {
 protected:
  // Declared before m_data, which takes its address; members are destroyed in reverse order, so
  // m_data also goes first.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
};

TEST_F(TabHelpersTest, AnOptionIsEqualOnlyWhenReadAndTheSameLetters) {
  m_manager.options["Orientation"] = "Portrait";
  EXPECT_TRUE(Otpf::IsFeatureOptionEqual(m_data, "Orientation", "Portrait"));
  EXPECT_FALSE(Otpf::IsFeatureOptionEqual(m_data, "Orientation", "portrait"));
  EXPECT_FALSE(Otpf::IsFeatureOptionEqual(m_data, "Orientation", "Portrait2"));
  // A feature that cannot be read equals no option.
  EXPECT_FALSE(Otpf::IsFeatureOptionEqual(m_data, "Missing", ""));
}

// One minimum of passcode characters for every check: "0" to "12" and
// nothing else.
TEST_F(TabHelpersTest, ThePasscodeMinimumIsZeroToTwelve) {
  // "12" is the largest value accepted, and "13" gives 0, not 12: a value out of range is dropped
  // rather than clamped. "04" is refused for its leading zero although 4 is in range.
  const std::pair<const char*, int> rows[] = {{"0", 0},  {"4", 4},  {"9", 9},  {"10", 10}, {"12", 12},
                                              {"13", 0}, {"04", 0}, {"-1", 0}, {"x", 0},   {"", 0}};
  for (const auto& [text, digits] : rows) {
    SCOPED_TRACE(text);
    m_manager.options["MinDigitPasscode"] = text;
    EXPECT_EQ(Otpf::GetMinPasscodeDigits(m_data), digits);
  }
  // Takes the setting out altogether: an absent setting rather than an unusable value.
  m_manager.options.erase("MinDigitPasscode");
  EXPECT_EQ(Otpf::GetMinPasscodeDigits(m_data), 0);
}

// The switch of the feature set's own, outside a protected browser process;
// a switch of another feature set does not count.
TEST_F(TabHelpersTest, BidiCommunicationFollowsTheFeatureSetsSwitch) {
  struct Row {
    const char* featureSet;
    const char* protectedProcess;
    const char* trayInfo;  // "GetTrayInfomation"
    const char* bidi;      // "BiDirectionalCommunication"
    bool enabled;
  };
  // Most rows set the two switches to opposite values, so reading the wrong one flips the result.
  // The last row has both "On" and still expects false, since "XY" has no switch of its own.
  const Row rows[] = {
      {"OT", "False", "On", "Off", true},    {"VLD", "False", "On", "Off", true},
      {"WZ", "False", "Off", "On", true},    {"WZ", "False", "On", "Off", false},
      {"OT", "False", "Off", "On", false},   {"OT", "True", "On", "On", false},
      {"XY", "False", "On", "On", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.featureSet) + " protected " + row.protectedProcess);
    m_manager.options = {{"pfsst_FeatureSet", row.featureSet}, {"IsIEProtectedProcess", row.protectedProcess},
                         {"GetTrayInfomation", row.trayInfo}, {"BiDirectionalCommunication", row.bidi}};
    EXPECT_EQ(Otpf::IsBidiCommunicationEnabled(m_data), row.enabled);
  }
}

TEST_F(TabHelpersTest, TheLayoutOffsetAppliesWithoutFinisherCoilPunchOrTheOtFeatureSet) {
  struct Row {
    const char* pdl;
    const char* finisher;
    const char* coilPunch;
    const char* featureSet;
    const char16_t* text;  // description string 352501; null: none
    bool moves;
    LONG offset;
  };
  // The first row moves by 24, and each of the last four changes one condition of it and expects
  // no move. A missing or unusable text still moves, with offset 0.
  const Row rows[] = {
      {"PS", "None", "False", "VLD", u"24", true, 24},
      {"PS", "None", "False", "VLD", nullptr, true, 0},
      {"PS", "None", "False", "VLD", u"x", true, 0},
      {"RZL", "None", "False", "VLD", u"24", false, 0},
      {"PS", "FS100", "False", "VLD", u"24", false, 0},
      {"PS", "None", "True", "VLD", u"24", false, 0},
      {"PS", "None", "False", "OT", u"24", false, 0},
  };
  for (const Row& row : rows) {
    m_manager.options = {{"PDLKind", row.pdl}, {"Finisher", row.finisher}, {"CoilPunch", row.coilPunch},
                         {"pfsst_FeatureSet", row.featureSet}};
    // The strings are not part of the options map and need their own reset, or the null row would
    // find the text of the row before.
    m_data.descriptionStrings.clear();
    if (row.text != nullptr) m_data.descriptionStrings[352501] = row.text;
    // Starts off zero, so a refusal that left the offset alone would fail.
    POINT offset{5, 5};
    EXPECT_EQ(Otpf::GetPaperOutputLayoutOffset(m_data, offset), row.moves) << row.pdl << row.finisher << row.coilPunch;
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, row.offset);
  }
}

}  // namespace servicestest
