/*
 * Checks the position words against settings held in a fake device model. A table of cases runs
 * the three word queries on each set of settings, comparing both the answer and the text left in
 * the output. Two further tests cover what the table cannot show: which features are read when
 * stapling and punching are off, and what the smaller queries answer, including without a manager.
 */
#include "pf/jcl/JclFinishingPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

// Records the features asked.
class RecordingManager : public ottest::FakeDeviceModelMgr {
 public:
  // Notes the name before passing the call on, so a read that fails is recorded as well.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    reads.push_back(feature);
    return FakeDeviceModelMgr::GetOptionString(feature, option);
  }
  // Grows over the life of the manager in the order of the reads, so a test can compare the whole
  // sequence.
  std::vector<std::string> reads;
};

// Expected output of the three queries. One string serves two checks: empty means the call answers
// false and leaves nothing, while other text means true with exactly that word.
struct Words {
  const char* holes;  // "" when the call answers false
  const char* location;
  const char* staple;
};

// One row of the table. A feature missing from the settings is unreadable for the query, which is
// how the rows test failed reads; the name is what a failing row prints.
struct PositionCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> settings;
  Words words;
};

// Many rows set features that must lose, so that the order of the rules is tested too. The B4 pair
// has 2Staple at P_B_L_L and Portrait, yet expects LEFT and LEFTDUAL because the large size wins.
// In the row with an unreadable size the two queries part: punching falls back to 2Staple and
// gives RIGHT, while stapling uses Landscape and gives BOTTOMDUAL. When a rule is reordered, look
// for the rows that hold both of its competing settings.
const PositionCase kCases[] = {
    {"punch none, staple off", {{"PunchHoleInMenu", "None"}, {"StapleInMenu", "Off"}, {"2Staple", "P_L_L_T"}},
     {"", "NONE", "NONE"}},
    {"nothing readable", {}, {"", "", ""}},
    {"hole words",
     {{"PunchHoleInMenu", "CoilPunchTab"}, {"2Staple", "P_R_L_B"}, {"StapleInMenu", "Staple4"}},
     {"COIL", "RIGHT", "RIGHTQUAD"}},
    {"two holes by the two-staple edge",
     {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_T_L_R"}, {"StapleInMenu", "Staple2"}},
     {"TWO", "TOP", "TOPDUAL"}},
    {"three holes, bottom", {{"PunchHoleInMenu", "3Hole"}, {"2Staple", "P_B_L_L"}}, {"THREE", "BOTTOM", ""}},
    {"unknown punch and two-staple options",
     {{"PunchHoleInMenu", "5Hole"}, {"2Staple", "P_X"}, {"StapleInMenu", "Staple2"}},
     {"", "", ""}},
    {"punch without a two-staple feature", {{"PunchHoleInMenu", "4Hole"}}, {"FOUR", "", ""}},
    {"mixed size, B4 pair",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "B4"},
      {"pfsst_MixSizeSettingPattern", "First"},
      {"PunchHoleInMenu", "2Hole"},
      {"StapleInMenu", "Staple2"},
      {"2Staple", "P_B_L_L"},
      {"Orientation", "Portrait"}},
     {"TWO", "LEFT", "LEFTDUAL"}},
    {"mixed size, B4 pair, four staples",
     {{"EnableMixSizePrint", "True"}, {"MixPageSize_RM", "B4"}, {"StapleInMenu", "Staple4"}},
     {"", "", "LEFTQUAD"}},
    {"mixed size, pattern Second, small pair",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A4"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"PunchHoleInMenu", "3Hole"},
      {"StapleInMenu", "Staple2"},
      {"BindPosition", "Pattern1"}},
     {"THREE", "TOP", "TOPDUAL"}},
    {"pattern Second, Staple4 with a large pair",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "Tabloid"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"StapleInMenu", "Staple4"},
      {"BindPosition", "Pattern2"}},
     {"", "", "LEFTDUAL"}},
    {"pattern Second table: Pattern1, large, one staple",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "8KAI"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"StapleInMenu", "Staple1"},
      {"BindPosition", "Pattern1"}},
     {"", "", "TOPLEFT"}},
    {"pattern Second table: Pattern1, small, one staple",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A5"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"StapleInMenu", "Staple1"},
      {"BindPosition", "Pattern1"}},
     {"", "", "TOPRIGHT"}},
    {"pattern Second table: unreadable bind position, large, one staple",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A3"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"StapleInMenu", "Staple1"}},
     {"", "", "BOTTOMLEFT"}},
    {"pattern Second table: other bind position, small, one staple",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A4"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"StapleInMenu", "Staple1"},
      {"BindPosition", "Pattern2"}},
     {"", "", "TOPLEFT"}},
    {"pattern Second without fitting: by orientation",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A4"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "Off"},
      {"PunchHoleInMenu", "2Hole"},
      {"StapleInMenu", "Staple1"},
      {"Orientation", "Landscape"}},
     {"TWO", "BOTTOM", "BOTTOMLEFT"}},
    {"mixed size, small pair, portrait",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A4"},
      {"StapleInMenu", "Staple4"},
      {"Orientation", "Portrait"}},
     {"", "", "TOPQUAD"}},
    {"mixed size, unreadable size: punch edge from 2Staple",
     {{"EnableMixSizePrint", "True"},
      {"PunchHoleInMenu", "2Hole"},
      {"2Staple", "P_R_L_B"},
      {"StapleInMenu", "Staple2"},
      {"Orientation", "Landscape"}},
     {"TWO", "RIGHT", "BOTTOMDUAL"}},
    {"mixed size, unreadable orientation",
     {{"EnableMixSizePrint", "True"},
      {"MixPageSize_RM", "A4"},
      {"PunchHoleInMenu", "2Hole"},
      {"2Staple", "P_L_L_T"},
      {"StapleInMenu", "Staple1"}},
     {"TWO", "LEFT", ""}},
    {"mixed size, other staple option", {{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Saddle"}}, {"", "", ""}},
    {"one staple, same corner, portrait with 2Up turns the sheet",
     {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"Orientation", "Portrait"}, {"MultipleUp", "2Up"}},
     {"", "", "BOTTOMLEFT"}},
    {"one staple, same corner, portrait with 4Up",
     {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"Orientation", "Portrait"}, {"MultipleUp", "4Up"}},
     {"", "", "TOPLEFT"}},
    {"one staple, same corner, landscape with 32Up",
     {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"Orientation", "Landscape"}, {"MultipleUp", "32Up"}},
     {"", "", "TOPLEFT"}},
    {"one staple, unreadable orientation counts as portrait",
     {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}, {"", "", "TOPLEFT"}},
    {"one staple, unreadable orientation with 6Up", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"},
                                                     {"MultipleUp", "6Up"}}, {"", "", "BOTTOMLEFT"}},
    {"one staple positions", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, {"", "", "BOTTOMRIGHT"}},
    {"one staple, top right", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}, {"", "", "TOPRIGHT"}},
    {"one staple, bottom left", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}, {"", "", "BOTTOMLEFT"}},
    {"one staple, top left in portrait", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"},
                                          {"Orientation", "Landscape"}}, {"", "", "TOPLEFT"}},
    {"two staples, left", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, {"", "", "LEFTDUAL"}},
    {"four staples, bottom", {{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}, {"", "", "BOTTOMQUAD"}},
    {"four staples without a two-staple feature", {{"StapleInMenu", "Staple4"}}, {"", "", ""}},
};

// Runs the three queries on every row with one text object, which also shows that an earlier query
// does not influence a later one.
TEST(FinishingPositionTest, SettingsGiveTheirWords) {
  for (const PositionCase& c : kCases) {
    // Names the row in a failure message, since all rows share the same expectations below.
    SCOPED_TRACE(c.name);
    // A new manager for each row keeps settings of one row from leaking into the next, where they
    // would make a missing feature readable.
    ottest::FakeDeviceModelMgr manager;
    for (const auto& [feature, option] : c.settings) manager.options[feature] = option;
    const CFinishingPositionText text(&manager);
    // Filled beforehand so that a query which forgets to clear its output fails on the rows
    // expecting an empty string.
    std::string out = "stale";
    // True when the first character is not the terminator, that is when the row expects a word:
    // "TWO" demands true, "" demands false.
    EXPECT_EQ(text.GetPunchHoles(out), *c.words.holes != '\0');
    EXPECT_EQ(out, c.words.holes);
    // Refilled before each query, as the one before has replaced the text.
    out = "stale";
    EXPECT_EQ(text.GetPunchLocation(out), *c.words.location != '\0');
    EXPECT_EQ(out, c.words.location);
    out = "stale";
    EXPECT_EQ(text.GetStapleLocation(out), *c.words.staple != '\0');
    EXPECT_EQ(out, c.words.staple);
  }
}

// Shows that Off and None are answered from the menu option alone, before the mixed-size or
// position features are read.
TEST(FinishingPositionTest, OffAndNoneReadNoPosition) {
  RecordingManager manager;
  // Mixed size and both position features are set on purpose: a query that went past Off or None
  // would find them and leave extra entries in the record.
  manager.options = {{"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}, {"EnableMixSizePrint", "True"},
                     {"1Staple", "P_TL_L_TL"}, {"2Staple", "P_L_L_T"}};
  const CFinishingPositionText text(&manager);
  std::string out;
  EXPECT_TRUE(text.GetStapleLocation(out));
  EXPECT_TRUE(text.GetPunchLocation(out));
  // Compares the full list, so an additional read, a repeated one or a change in the order of the
  // two calls above fails here.
  EXPECT_EQ(manager.reads, (std::vector<std::string>{"StapleInMenu", "PunchHoleInMenu"}));
}

// Exercises the yes-or-no queries and one helper directly, changing the same manager between the
// steps. Each step builds on the options left by the one before, so their order matters.
TEST(FinishingPositionTest, AnswersOfTheSettings) {
  ottest::FakeDeviceModelMgr manager;
  const CFinishingPositionText text(&manager);
  // With no options at all, the sheet counts as portrait while the two mixed-size questions answer
  // no.
  EXPECT_TRUE(text.IsSheetPortrait());
  EXPECT_FALSE(text.IsLargeMixPair());
  EXPECT_FALSE(text.IsMixSizePrint());
  // Replaces the whole option map. The lower-case "true" is deliberate, as the query accepts
  // "True" alone.
  manager.options = {{"Orientation", "Landscape"}, {"MixPageSize_RM", "8KAI_GCO"}, {"EnableMixSizePrint", "true"}};
  EXPECT_FALSE(text.IsSheetPortrait());
  EXPECT_TRUE(text.IsLargeMixPair());
  EXPECT_FALSE(text.IsMixSizePrint());  // compared exactly
  // Landscape is still set, so 8Up flips the sheet back to portrait.
  manager.options["MultipleUp"] = "8Up";
  EXPECT_TRUE(text.IsSheetPortrait());
  std::string out;
  text.GetMixStaple1Location(out);  // no "Orientation" rule for an unreadable one
  // Landscape gives BOTTOMLEFT although 8Up is set: this rule reads the orientation itself and not
  // the turned sheet.
  EXPECT_EQ(out, "BOTTOMLEFT");
  manager.options.erase("Orientation");
  // The helper does not clear its output, so the word from the previous call has to be removed to
  // see that nothing is set.
  out.clear();
  text.GetMixStaple1Location(out);
  EXPECT_EQ(out, "");
  // Without a manager each read fails: the staple query answers false, and the sheet falls back to
  // portrait.
  const CFinishingPositionText none(nullptr);
  EXPECT_FALSE(none.GetStapleLocation(out));
  EXPECT_TRUE(none.IsSheetPortrait());
}

}  // namespace
}  // namespace Otpf
