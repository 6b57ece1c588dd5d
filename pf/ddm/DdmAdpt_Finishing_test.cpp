/*
 * Runs the finishing adapters through a real adapter list over a model double that holds options
 * as strings and records each write. Tables of cases drive most of the tests: each case gets a new
 * fixture, sets the starting options, makes one get or set and compares the result and the options
 * left behind. Separate tests cover write order, partial failure, value lists and unreadable
 * input. The margin edge cases work on stored description items instead of options.
 */
#include "pf/ddm/DdmAdpt_Finishing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmTestSupport.h"

namespace {

using namespace Otpf;

// The finishing adapters in one list, over the finishing features and the
// description's items 7, 0x127 and 0x10B.
struct FinishingFixture {
  // Adapters reach each other's items through the model, so model.items has to point at the same
  // list they are registered in; the edge and coil cases depend on that.
  FinishingFixture() {
    model.AddFeature("PunchHoleInMenu", {"None", "2Hole", "3Hole", "4Hole", "CoilPunch", "CoilPunchTab"});
    model.AddFeature("StapleInMenu", {"Off", "Staple1", "Staple2", "Staple4"});
    model.AddFeature("1Staple", {"P_TL_L_TL", "P_TL_L_TR", "P_BL_L_TL", "P_TR_L_BR", "P_BR_L_BL"});
    model.AddFeature("2Staple", {"P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B"});
    model.AddFeature("EnableMixSizePrint", {"False", "True"});
    model.items = &list;
    auto stored = std::make_unique<ddmtest::StoredItems>(std::map<WORD, LONG>{{0x7, 1}, {0x127, 1}, {0x10B, 0}});
    // The raw pointer is taken before the move, because the list owns the object afterwards. Tests
    // use it to change the stored items directly.
    items = stored.get();
    list.Register(std::move(stored));
    list.Register(std::make_unique<CDdmAdpt_PunchHoleSetting>(&model));
    list.Register(std::make_unique<CDdmAdpt_UseTabCoatPaper>(&model));
    list.Register(std::make_unique<CDdmAdpt_MixStaple>(&model));
    list.Register(std::make_unique<CDdmAdpt_MixPunch>(&model));
    list.Register(std::make_unique<CDdmAdpt_PunchEdge>(&model));
    list.Register(std::make_unique<CDdmAdpt_StapleEdge>(&model));
    list.Register(std::make_unique<CDdmAdpt_MarginEdge>(&model));
  }
  // The start value -12345 is none of the items' codes, so a case that expects it back with E_FAIL
  // proves that the failed read stored nothing.
  LONG Read(WORD id, HRESULT expected = S_OK) {
    LONG value = -12345;
    EXPECT_EQ(list.GetDdmValue(nullptr, 0, id, &value), expected) << std::hex << id;
    return value;
  }
  // Declared before the list, so it is destroyed after the list and the adapters that hold its
  // address.
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
  ddmtest::StoredItems* items = nullptr;
};

// One row of either table. The read table leaves the last field empty, as a get is checked by its
// value alone.
struct Case {
  const char* name;
  // Applied on top of the fixture's own start state; features not named keep what the fixture gave
  // them.
  std::map<std::string, std::string> options;
  WORD id;
  LONG value;  // set: the value written; get: the value expected
  HRESULT result;
  std::map<std::string, std::string> after;  // options afterwards (set cases)
};

// Reads: current options -> item value.
const Case kReads[] = {
    {"no holes read as two", {{"PunchHoleInMenu", "None"}}, 0x1BD, 0, S_OK, {}},
    {"four holes", {{"PunchHoleInMenu", "4Hole"}}, 0x1BD, 1, S_OK, {}},
    {"three holes", {{"PunchHoleInMenu", "3Hole"}}, 0x1BD, 2, S_OK, {}},
    {"coil on tab paper", {{"PunchHoleInMenu", "CoilPunchTab"}}, 0x1BD, 3, S_OK, {}},
    {"holes outside the table", {{"PunchHoleInMenu", "5Hole"}}, 0x1BD, -12345, E_FAIL, {}},
    {"tab coil", {{"PunchHoleInMenu", "CoilPunchTab"}}, 0x550, 1, S_OK, {}},
    {"plain coil is no tab coil", {{"PunchHoleInMenu", "CoilPunch"}}, 0x550, 0, S_OK, {}},
    {"mixed staple off unless mixed sizes", {{"StapleInMenu", "Staple2"}}, 0x156, 0, S_OK, {}},
    {"mixed single staple", {{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple1"}}, 0x156, 1, S_OK, {}},
    {"mixed four staples count as two", {{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple4"}}, 0x156, 2, S_OK, {}},
    {"mixed punch", {{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "3Hole"}}, 0x157, 1, S_OK, {}},
    {"punch edge none", {{"PunchHoleInMenu", "None"}, {"2Staple", "P_R_L_B"}}, 0x158, 0, S_OK, {}},
    {"punch edge from the two-staple position", {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_R_L_B"}}, 0x158, 1028, S_OK, {}},
    {"punch edge of mixed sizes",
     {{"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "True"}}, 0x158, 1542, S_OK, {}},
    {"punch edge with an unknown position", {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_X"}}, 0x158, -12345, E_FAIL, {}},
    {"staple edge off", {{"StapleInMenu", "Off"}}, 0x146, 0, S_OK, {}},
    {"one staple top left", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}, 0x146, 259, S_OK, {}},
    {"one staple elsewhere", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_X"}}, 0x146, 516, S_OK, {}},
    {"two staples left", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, 0x146, 771, S_OK, {}},
    {"four staples right", {{"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}}, 0x146, 3084, S_OK, {}},
    {"four staples top", {{"StapleInMenu", "Staple4"}, {"2Staple", "P_T_L_R"}}, 0x146, 2313, S_OK, {}},
    {"mixed two staples whatever the menu",
     {{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple4"}}, 0x146, 1799, S_OK, {}},
    {"a stapling option without staples", {{"StapleInMenu", "Saddle"}}, 0x146, 0, S_OK, {}},
};

// For the punch edge and staple edge rows the result depends on several options together:
// "P_R_L_B" gives 1028 for punching with two holes but 3084 under "Staple4", and 0 when the punch
// option is "None".
TEST(DdmFinishingTest, ReadsTranslateTheOptions) {
  for (const Case& c : kReads) {
    SCOPED_TRACE(c.name);
    FinishingFixture f;
    // The options are put straight into the model, so no adapter's set takes part in a read case.
    for (const auto& [feature, option] : c.options) f.model.options[feature] = option;
    EXPECT_EQ(f.Read(c.id, c.result), c.value);
  }
}

// Writes: current options, id, value -> result and the options afterwards.
const Case kWrites[] = {
    {"two holes", {{"PunchHoleInMenu", "None"}}, 0x1BD, 0, S_OK, {{"PunchHoleInMenu", "2Hole"}}},
    {"four holes", {}, 0x1BD, 1, S_OK, {{"PunchHoleInMenu", "4Hole"}}},
    {"three holes", {}, 0x1BD, 2, S_OK, {{"PunchHoleInMenu", "3Hole"}}},
    {"coil on tab paper", {{"PunchHoleInMenu", "CoilPunchTab"}}, 0x1BD, 3, S_OK, {{"PunchHoleInMenu", "CoilPunchTab"}}},
    {"coil", {{"PunchHoleInMenu", "2Hole"}}, 0x1BD, 3, S_OK, {{"PunchHoleInMenu", "CoilPunch"}}},
    {"holes outside the list", {{"PunchHoleInMenu", "2Hole"}}, 0x1BD, 4, E_FAIL, {{"PunchHoleInMenu", "2Hole"}}},
    {"tab coil on", {{"PunchHoleInMenu", "2Hole"}}, 0x550, 1, S_OK, {{"PunchHoleInMenu", "CoilPunchTab"}}},
    {"tab coil off keeps coil", {{"PunchHoleInMenu", "CoilPunchTab"}}, 0x550, 0, S_OK, {{"PunchHoleInMenu", "CoilPunch"}}},
    {"tab coil off leaves other holes", {{"PunchHoleInMenu", "4Hole"}}, 0x550, 0, S_OK, {{"PunchHoleInMenu", "4Hole"}}},
    {"mixed single staple", {}, 0x156, 1, S_OK, {{"StapleInMenu", "Staple1"}}},
    {"mixed staple outside the list is off", {{"StapleInMenu", "Staple2"}}, 0x156, 9, S_OK, {{"StapleInMenu", "Off"}}},
    {"mixed punch is read only", {{"PunchHoleInMenu", "3Hole"}}, 0x157, 0, S_OK, {{"PunchHoleInMenu", "3Hole"}}},
    {"punch edge none", {{"PunchHoleInMenu", "3Hole"}}, 0x158, 0, S_OK, {{"PunchHoleInMenu", "None"}}},
    {"punch edge bottom", {{"2Staple", "P_L_L_T"}}, 0x158, 514, S_OK, {{"2Staple", "P_B_L_L"}}},
    {"punch edge of a single staple", {{"2Staple", "P_L_L_T"}}, 0x158, 259, E_FAIL, {{"2Staple", "P_L_L_T"}}},
    {"punch edge of four staples", {{"2Staple", "P_L_L_T"}}, 0x158, 2313, E_FAIL, {{"2Staple", "P_L_L_T"}}},
    {"staple edge off", {{"StapleInMenu", "Staple2"}}, 0x146, 0, S_OK, {{"StapleInMenu", "Off"}}},
    {"one staple", {}, 0x146, 774, S_OK, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}},
    {"two staples right", {}, 0x146, 1028, S_OK, {{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}},
    {"four staples bottom",
     {{"EnableMixSizePrint", "True"}}, 0x146, 2570, S_OK, {{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}},
    {"mixed two staples", {}, 0x146, 1799, S_OK, {{"StapleInMenu", "Staple2"}}},
    {"staple edge outside the list", {{"StapleInMenu", "Staple1"}}, 0x146, 258, E_FAIL, {{"StapleInMenu", "Staple1"}}},
};

// The refused values each miss a different check: 4 is no hole code, 259 and 2313 are staple codes
// but no punch edges, and 258 has no row in the staple table.
TEST(DdmFinishingTest, WritesSelectTheOptionsOfTheTables) {
  for (const Case& c : kWrites) {
    SCOPED_TRACE(c.name);
    FinishingFixture f;
    for (const auto& [feature, option] : c.options) f.model.options[feature] = option;
    // A null DEVMODE with size 0 will do, because the adapters only hand both on to the helpers
    // and never look inside.
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, c.id, c.value), c.result);
    // Only the features named in the row are compared; other options may have changed unnoticed.
    for (const auto& [feature, option] : c.after) EXPECT_EQ(f.model.options[feature], option) << feature;
    // A refused value has to be turned down before the first option is written, so the record of
    // writes must be empty, not just the options equal.
    if (FAILED(c.result)) {
      EXPECT_TRUE(f.model.writes.empty());
    }
  }
}

TEST(DdmFinishingTest, CoilPunchingFollowsTheTabPaperItem) {
  FinishingFixture f;
  // Setting 3 asks item 0x550; a failed read refuses the set.
  f.model.refused.clear();
  // With the option gone, item 0x550 cannot be read. Code 3 is not in the write table and has to
  // ask that item, so the set fails; codes 0 to 2 would not ask.
  f.model.options.erase("PunchHoleInMenu");
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1BD, 3), E_FAIL);
  EXPECT_TRUE(f.model.writes.empty());
}

TEST(DdmFinishingTest, FourStaplesWriteTheMixedItemFirstAndReportTheFirstFailure) {
  FinishingFixture f;
  // Mixed sizes are on so that the staple edge reads back through the mixed-size item first.
  f.model.options["EnableMixSizePrint"] = "True";
  f.model.options["StapleInMenu"] = "Staple1";
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x146, 3084), S_OK);
  // "StapleInMenu=Off" comes from writing 0 to item 0x156. Were it to come after
  // "StapleInMenu=Staple4", it would cancel the stapling just selected.
  EXPECT_EQ(f.model.writes, (std::vector<std::string>{"StapleInMenu=Off", "StapleInMenu=Staple4", "2Staple=P_R_L_B"}));
  EXPECT_EQ(f.Read(0x146), 1799) << "mixed sizes with more than one staple";
  // The same options now give the position's own code: with mixed sizes off item 0x156 reads 0,
  // and "Staple4" with "P_R_L_B" is 3084.
  f.model.options["EnableMixSizePrint"] = "False";
  EXPECT_EQ(f.Read(0x146), 3084);

  // A refused position fails the set, though the menu was written.
  f.model.writes.clear();
  // Only the position is refused, so the mixed item and the menu are still written and the set
  // reports the position's failure.
  f.model.refused.insert("2Staple");
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x146, 2313), E_FAIL);
  EXPECT_EQ(f.model.options["StapleInMenu"], "Staple4");
}

TEST(DdmFinishingTest, StapleEdgeListsFourStaplesOnlyWhereOffered) {
  FinishingFixture f;
  std::vector<LONG> values;
  ASSERT_TRUE(f.list.GetDdmValueList(0x146, values));
  // The four-staple codes stand between the ordinary ones and the two mixed-size codes, which stay
  // last.
  EXPECT_EQ(values, (std::vector<LONG>{0, 774, 259, 260, 516, 515, 257, 514, 771, 1028, 2313, 2570, 2827, 3084, 1542, 1799}));
  // Taking "Staple4" away from the model shortens the list from 16 to 12 codes, without building
  // the adapters again.
  f.model.optionLists["StapleInMenu"] = {"Off", "Staple1", "Staple2"};
  // The vector is reused while the adapters only append, so the exact comparison also shows that
  // codes of the previous call do not remain.
  ASSERT_TRUE(f.list.GetDdmValueList(0x146, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 774, 259, 260, 516, 515, 257, 514, 771, 1028, 1542, 1799}));
  ASSERT_TRUE(f.list.GetDdmValueList(0x1BD, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 2, 1}));
  ASSERT_TRUE(f.list.GetDdmValueList(0x158, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 257, 514, 771, 1028, 1542}));
}

TEST(DdmFinishingTest, UnreadableFeaturesGiveThePartsResults) {
  FinishingFixture f;
  // With no option readable, items fall into two groups: those that treat a missing option as off
  // and give 0, and those that fail.
  f.model.options.clear();
  f.Read(0x1BD, E_FAIL);
  f.Read(0x550, E_FAIL);
  // The mixed staple item stores 0 before it reads anything, so missing options leave a valid
  // "off".
  EXPECT_EQ(f.Read(0x156), 0);
  f.Read(0x157, E_FAIL);
  // All three steps of the punch edge fail here: the punch option, the mixed punch item and at
  // last the position, whose failure is the one returned.
  f.Read(0x158, E_FAIL);
  EXPECT_EQ(f.Read(0x146), 0) << "no staple menu reads as no stapling";
  // Now the menu says two staples but "2Staple" is still missing. Stapling without a known
  // position is an error, unlike a missing menu.
  f.model.options["StapleInMenu"] = "Staple2";
  f.Read(0x146, E_FAIL);
  // Switching tab coil off has to read the current option first, so it fails without writing;
  // switching it on would need no read.
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x550, 0), E_FAIL);
  EXPECT_TRUE(f.model.writes.empty());
}

// Orientation and duplex are the stored inputs, edge is the value written to item 0x145.
struct MarginCase {
  LONG orientation;
  LONG duplex;
  LONG edge;
  HRESULT result;
  LONG code;  // item 0x10B afterwards
};

// Orientation and duplex class -> the binding code; each code reads back
// as its edge.
const MarginCase kMargins[] = {
    {1, 1, 1, S_OK, 6},  {1, 4, 2, S_OK, 8},  {1, 16, 3, S_OK, 1}, {1, 9, 4, S_OK, 2},
    {1, 2, 1, S_OK, 5},  {1, 8, 2, S_OK, 4},  {1, 32, 3, S_OK, 3}, {1, 2, 4, S_OK, 7},
    {2, 1, 1, S_OK, 5},  {2, 4, 4, S_OK, 7},  {2, 8, 3, S_OK, 1}, {2, 32, 2, S_OK, 8},
    {1, 1, 0, S_OK, 0},  {1, 3, 1, E_FAIL, 9}, {3, 1, 1, E_FAIL, 9}, {1, 1, 5, E_FAIL, 9},
    {1, 0, 2, E_FAIL, 9},
};

// The rows cover both orientations with both duplex classes, then the refusals: duplex 3 and 0,
// orientation 3 and edge 5. For orientation 2, duplex 4 and edge 4 the class A row {5, 4, 3, 7}
// gives code 7, which reads back as 4.
TEST(DdmFinishingTest, MarginEdgeFollowsTheRuleTable) {
  for (const MarginCase& c : kMargins) {
    SCOPED_TRACE(testing::Message() << c.orientation << " " << c.duplex << " " << c.edge);
    FinishingFixture f;
    // Item 0x10B starts at 9, a code no rule writes, so finding 9 afterwards shows that a refused
    // set left it alone.
    f.items->values = {{0x7, c.orientation}, {0x127, c.duplex}, {0x10B, 9}};
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x145, c.edge), c.result);
    EXPECT_EQ(f.items->values[0x10B], c.code);
    if (SUCCEEDED(c.result)) {
      EXPECT_EQ(f.Read(0x145), c.edge);
    }
  }
}

TEST(DdmFinishingTest, MarginEdgeTakesUnreadableItemsAsPortraitOneSided) {
  FinishingFixture f;
  f.items->unreadable = {0x7, 0x127};
  // Both defaults are 1, which selects the first rule, and edge 2 is its second code, 8.
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x145, 2), S_OK);
  EXPECT_EQ(f.items->values[0x10B], 8);
  // Codes outside 0 to 8 and an unreadable code fail.
  f.items->values[0x10B] = 9;
  // 9 is the first index past the nine-entry table and -1 lies just below it, so both ends of the
  // range check are tried.
  f.Read(0x145, E_FAIL);
  f.items->values[0x10B] = -1;
  f.Read(0x145, E_FAIL);
  f.items->unreadable = {0x10B};
  f.Read(0x145, E_FAIL);
}

}  // namespace
