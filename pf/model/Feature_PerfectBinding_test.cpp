/*
 * Checks the perfect-binding papers in two settings. The first fixture opens a sample driver
 * through a real manager and compares option lists, measures, defaults and names with that
 * description's data. The second puts a manager double under the finishing size alone, so that
 * limits, cut amounts and cut methods can be removed or falsified one at a time. Both read sizes
 * through the same helper, which asks for "PaperDimension" as a caller of the feature would.
 */
#include "pf/model/Feature_PerfectBinding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "pal/kernel32/locale.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/PaperGeometry.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleManager.h"

namespace Otpf {
namespace {

std::pair<LONG, LONG> Pair(LONG width, LONG length) { return {width, length}; }

// A failed call becomes the single entry "<fail>", which shows up in the comparison instead of
// passing for an empty list.
std::vector<std::string> OptionsOf(CFeature& feature) {
  const char* const* names = nullptr;
  DWORD count = 0;
  if (feature.GetOptionList(&names, &count) != S_OK) return {"<fail>"};
  return std::vector<std::string>(names, names + count);
}

// "PaperDimension" of an option as (width, length); (-1, -1) when it fails.
std::pair<LONG, LONG> Dimension(CFeature& feature, const char* option) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (feature.GetOptionAttribute(option, "PaperDimension", &type, &data, &size) != S_OK || data == nullptr ||
      size != 2 * sizeof(LONG))
    return {-1, -1};
  // Copied out at once, because the feature answers from a buffer that its next "PaperDimension"
  // request overwrites; two results can then be compared side by side.
  LONG pair[2] = {};
  std::memcpy(pair, data, sizeof pair);
  return {pair[0], pair[1]};
}

// Opens the sample driver anew for each test, so options set by one test do not carry over into
// the next through the manager.
class PerfectBindingOnSample : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false)); }
  void TearDown() override { CloseManager(); }
  CFeature& Feature(const char* name) {
    CFeature* feature = Mgr().FindFeature(name);
    EXPECT_NE(feature, nullptr) << name;
    return *feature;
  }
  // Also checks that the reported size counts the terminating zero, so "A4" has to come with a
  // size of 3.
  std::string Default(const char* name) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (Feature(name).GetAttribute("DefaultOption", &type, &data, &size) != S_OK || data == nullptr) return "<fail>";
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(size, std::strlen(reinterpret_cast<const char*>(data)) + 1);
    return reinterpret_cast<const char*>(data);
  }
  // Asks for the measure of "SpecifySize" whether or not it is the current option of
  // "FinishingSize".
  std::pair<LONG, LONG> Finishing() { return Dimension(Feature("FinishingSize"), "SpecifySize"); }
};

TEST_F(PerfectBindingOnSample, TheClassTableMakesEachClass) {
  // typeid compares the exact dynamic class, so a cover or finishing feature made as the plain
  // base class would be noticed.
  EXPECT_EQ(typeid(Feature("BodyPaperSize")), typeid(CFeature_PaperSize_PerfectBinding));
  EXPECT_EQ(typeid(Feature("CoverPaperSize")), typeid(CFeature_PaperSize_PerfectBinding_CoverPaperSize));
  EXPECT_EQ(typeid(Feature("FinishingSize")), typeid(CFeature_PaperSize_PerfectBinding_FinishingSize));
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(Feature("FinishingSize").GetAttribute("NeedOptionUpdate", &type, &data, &size), S_OK);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, 1);
}

TEST_F(PerfectBindingOnSample, OptionsAreThePaperSizesLessTheFeaturesMacro) {
  EXPECT_EQ(OptionsOf(Feature("BodyPaperSize")),
            (std::vector<std::string>{"A3", "A4", "B4", "B5", "Letter", "Tabloid"}));
  EXPECT_EQ(OptionsOf(Feature("CoverPaperSize")), (std::vector<std::string>{"A3", "A4", "B4", "Letter", "Tabloid"}));
  EXPECT_EQ(OptionsOf(Feature("FinishingSize")),
            (std::vector<std::string>{"A4", "A5", "B5", "Letter", "SpecifySize"}));
  // Kept as text, so any paper of "PaperSize" can be stored.
  Set("BodyPaperSize", "Statement");
  EXPECT_EQ(Current("BodyPaperSize"), "Statement");
}

TEST_F(PerfectBindingOnSample, FixedPapersMeasureByTheirMillimetres) {
  const struct {
    const char* option;
    LONG width;
    LONG length;
  } cases[] = {{"A3", 297000, 420000}, {"B5", 182000, 257000}, {"Letter", 215900, 279400}, {"Tabloid", 279400, 431800}};
  // Body and cover are asked in turn for the same paper, as both fill their own table from the
  // same "PaperSize" attributes. Letter, for example, is 2159 x 2794 tenths, hence 215900 x
  // 279400.
  for (const auto& c : cases) {
    EXPECT_EQ(Dimension(Feature("BodyPaperSize"), c.option), Pair(c.width, c.length)) << c.option;
    EXPECT_EQ(Dimension(Feature("CoverPaperSize"), c.option), Pair(c.width, c.length)) << c.option;
  }
  // Other papers and attributes are answered by "PaperSize".
  EXPECT_EQ(Dimension(Feature("BodyPaperSize"), "SpecifySize"), Dimension(*Mgr().FindFeature("PaperSize"), "SpecifySize"));
  std::vector<std::string> body;
  std::vector<std::string> paper;
  // "ImageableArea" is not handled by the class itself, so the answer for the body paper has to
  // equal the one for "PaperSize".
  ASSERT_EQ(Mgr().GetOptionAttributeValues("BodyPaperSize", "A4", "ImageableArea", body), S_OK);
  ASSERT_EQ(Mgr().GetOptionAttributeValues("PaperSize", "A4", "ImageableArea", paper), S_OK);
  EXPECT_EQ(body, paper);
}

TEST_F(PerfectBindingOnSample, DefaultsFollowTheUsersCountry) {
  const struct {
    const char16_t* country;
    const char* cover;
    const char* other;
  } cases[] = {{u"2", "Tabloid", "Letter"}, {u"33", "A3", "A4"}, {u"1", "Tabloid", "Letter"}, {u"49", "A3", "A4"}};
  // The countries alternate between Letter and A4 users, so a default remembered from the previous
  // round would fail the next one.
  for (const auto& c : cases) {
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, c.country));
    EXPECT_EQ(Default("CoverPaperSize"), c.cover);
    EXPECT_EQ(Default("BodyPaperSize"), c.other);
    EXPECT_EQ(Default("FinishingSize"), c.other);
  }
}

TEST_F(PerfectBindingOnSample, FinishingSizeByCutMethod) {
  // The sample's cuts: 5 off the short side for both minimum cuts, 10 off
  // the long side for three edges; limits 1000-2970 wide, 1400-4200 long.
  const struct {
    const char* method;
    const char* body;
    LONG width;
    LONG length;
  } cases[] = {
      {"CutMinForeEdge", "A4", 2095, 2970},
      {"CutMinThreeEdges", "A4", 2095, 2960},
      {"CutMinThreeEdges", "Tabloid", 2789, 4200},  // 4308 limited
      {"CutMinForeEdge", "B5", 1815, 2570},
  };
  // Widths and lengths in the table are tenths, hence the factor of 100. For Tabloid and three
  // edges, 2794 - 5 = 2789 and 4318 - 10 = 4308, which the limit brings down to 4200. The same
  // feature object serves the rounds, so the size must follow the options just set.
  for (const auto& c : cases) {
    Set("CutMethod", c.method);
    Set("BodyPaperSize", c.body);
    EXPECT_EQ(Finishing(), Pair(c.width * 100, c.length * 100)) << c.method << " " << c.body;
  }
  // "Auto": the user's size as entered.
  Set("CutMethod", "Auto");
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "FinishingSizeWidth", 1500), S_OK);
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "FinishingSizeLength", 2345), S_OK);
  EXPECT_EQ(Finishing(), Pair(150000, 234500));
  // The trim the job header derives from it.
  Set("FinishingSize", "SpecifySize");
  Set("CutMethod", "CutMinThreeEdges");
  Set("BodyPaperSize", "A4");
  PaperSides sheet;
  PaperSides finished;
  ASSERT_TRUE(GetPaperDimension(&Mgr(), "BodyPaperSize", sheet));
  ASSERT_TRUE(GetPaperDimension(&Mgr(), "FinishingSize", finished));
  std::string mode;
  ASSERT_TRUE(GetTrimMode(sheet, finished, mode));
  EXPECT_EQ(mode, "FULLBLEED");
}

TEST_F(PerfectBindingOnSample, TheCustomFinishingSizeIsNamedByTheStringModule) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(Feature("FinishingSize").GetOptionAttribute("SpecifySize", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("Custom size"));
  // "Custom size" has eleven characters, and the terminator makes twelve.
  EXPECT_EQ(size, 12u * sizeof(WCHAR));
}

// Over a manager double: what the sample does not show.
class FinishingSizeRules : public ::testing::Test {
 protected:
  // A4 is given in micrometres and the cuts as 500 and 1000, which come off as 5 and 10 tenths.
  // Without limits the finishing size is therefore 2095 x 2960.
  void SetUp() override {
    m_manager.options = {{"CutMethod", "CutMinForeEdge"}, {"BodyPaperSize", "A4"}};
    m_manager.optionAttributes[{"BodyPaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
    m_manager.optionAttributes[{"CutMethod", "CutMinForeEdge", "*MinLength:"}] = {"500"};
    m_manager.optionAttributes[{"CutMethod", "CutMinForeEdge", "*MaxLength:"}] = {"1000"};
  }
  // Replaces the whole set of limits. A null argument leaves that attribute out, so reading it
  // fails as it would with an incomplete description.
  void Limits(const char* maxLength, const char* minLength, const char* maxWidth, const char* minWidth) {
    auto& table = m_manager.attributes.features;
    table.clear();
    if (maxLength != nullptr) table[{"FinishingSizeLength", "*MaxValue:"}] = {maxLength};
    if (minLength != nullptr) table[{"FinishingSizeLength", "*MinValue:"}] = {minLength};
    if (maxWidth != nullptr) table[{"FinishingSizeWidth", "*MaxValue:"}] = {maxWidth};
    if (minWidth != nullptr) table[{"FinishingSizeWidth", "*MinValue:"}] = {minWidth};
  }
  std::pair<LONG, LONG> Size() {
    // A new feature for each measurement is essential: a feature keeps its limits once it has read
    // them, and would ignore a later call of Limits().
    CFeature_PaperSize_PerfectBinding_FinishingSize feature(&m_manager, nullptr, "FinishingSize", DxdNodeRef{}, 1);
    return Dimension(feature, "SpecifySize");
  }
  ottest::FakeDeviceModelMgr m_manager;
};

TEST_F(FinishingSizeRules, TheLimitsHoldTheMinimumCuts) {
  Limits("2900", "1000", "2900", "1000");
  EXPECT_EQ(Size(), Pair(209500, 290000));  // 2960 limited to 2900
  // Here the minimums decide: the width goes from 2095 up to 2100 and the length from 2960 up to
  // 2980.
  Limits("3000", "2980", "3000", "2100");
  EXPECT_EQ(Size(), Pair(210000, 298000));  // both raised
  // Without all four limits none applies.
  Limits("2900", nullptr, "2900", "1000");
  EXPECT_EQ(Size(), Pair(209500, 296000));
  // All four limits are present this time, but "abc" is not a number, which counts the same as a
  // missing one.
  Limits("2900", "abc", "2900", "1000");
  EXPECT_EQ(Size(), Pair(209500, 296000));
}

TEST_F(FinishingSizeRules, OtherCutMethodsGiveNoSize) {
  Limits("2900", "1000", "2900", "1000");
  // The limits are set, yet the size stays 0 x 0 and is not raised to 1000, because they belong to
  // the minimum cuts alone. An absent "CutMethod" ends the same way.
  for (const char* method : {"CutNone", ""}) {
    m_manager.options["CutMethod"] = method;
    EXPECT_EQ(Size(), Pair(0, 0)) << method;
  }
  m_manager.options.erase("CutMethod");
  EXPECT_EQ(Size(), Pair(0, 0));
  // A cut without its amounts cuts nothing; a body that cannot be measured
  // is 0 x 0 less the cut, raised to the limits.
  m_manager.options["CutMethod"] = "CutMinThreeEdges";
  // The double holds no amounts for this method, so A4 stays 2100 x 2970 and the limit shortens
  // the length to 2900.
  EXPECT_EQ(Size(), Pair(210000, 290000));
  m_manager.options["BodyPaperSize"] = "Unknown";
  // Both sides start at 0 and are lifted to the minimum of 1000 tenths, answered as 100000.
  EXPECT_EQ(Size(), Pair(100000, 100000));
}

}  // namespace
}  // namespace Otpf
