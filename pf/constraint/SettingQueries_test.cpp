/*
 * Checks the setting queries against in-memory doubles that answer from plain maps. The
 * paper-number fixture serves the lists and map values for both directions of the translation. A
 * second double stands in for the settings and logs each write, so that the order of a reset can
 * be compared, and a third records the pairs taken from a byte block. Most tests run a table of
 * inputs and expected results, and the data-type table needs no double at all.
 */
#include "pf/constraint/SettingQueries.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pf/constraint/CstStateInfo.h"
#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

// "PaperSize" with fixed sizes (selection 1), common forms (20) and local
// forms (8); "*DdmMap:" in hexadecimal and decimal, one size without it and
// one whose map does not read as a number.
class PaperNumberTest : public ::testing::Test {
 protected:
  // The order within each selection fixes the expected form numbers, so inserting a form in the
  // middle changes them.
  void SetUp() override {
    // "Loose" is in the full list but in none of the three selections, which takes it to the last
    // branch of the number lookup.
    m_manager.AddFeature("PaperSize", {"A4", "Letter", "Legal", "Odd", "OTC_Mine", "OTC_Yours", "OTC_Theirs",
                                       "OTL_A", "OTL_B", "OTL_C", "Loose"});
    m_manager.selections[{"PaperSize", 1}] = {"A4", "Letter", "Legal", "Odd"};
    m_manager.selections[{"PaperSize", 20}] = {"OTC_Mine", "OTC_Yours", "OTC_Theirs"};
    m_manager.selections[{"PaperSize", 8}] = {"OTL_A", "OTL_B", "OTL_C"};
    m_manager.optionAttributes[{"PaperSize", "A4", "*DdmMap:"}] = {"0x9"};
    m_manager.optionAttributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"1"};
    // The map exists but reads as 0, unlike that of "Legal", where the read itself fails.
    m_manager.optionAttributes[{"PaperSize", "Odd", "*DdmMap:"}] = {"abc"};
    // An upper-case prefix is hexadecimal as well: 0X11 is 17.
    m_manager.optionAttributes[{"PaperSize", "Loose", "*DdmMap:"}] = {"0X11"};
  }

  // The framework builds a new fixture for each test, so a map added in one test is not seen by
  // the next.
  ottest::FakeDeviceModelMgr m_manager;
};

// Covers each branch: fixed sizes with and without a map, both kinds of forms by position, a size
// outside the lists with a map (17) and one without (256).
TEST_F(PaperNumberTest, OptionsGiveTheirPaperNumbers) {
  const struct {
    const char* option;
    const char* number;
  } cases[] = {
      {"NotDefined", "0"}, {"A4", "9"},          {"Letter", "1"},     {"Legal", "0"},  // fixed, no map: the read fails
      {"Odd", "0"},        {"OTC_Theirs", "20002"}, {"OTC_Mine", "20000"}, {"OTL_C", "10002"},
      {"Loose", "17"},     {"Nowhere", "256"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPaperSizeDmNumber(&m_manager, c.option), c.number) << c.option;
}

// The "0" row matters because "Odd" maps to 0 and would be found if zero were looked up. "0x9"
// fails because paper numbers are read as decimal only, although maps may be hexadecimal.
TEST_F(PaperNumberTest, PaperNumbersGiveTheirOptions) {
  const struct {
    const char* number;
    const char* option;
  } cases[] = {
      {"9", "A4"},      {"1", "Letter"},         {"20001", "OTC_Yours"}, {"10000", "OTL_A"},
      {"0", "NotDefined"}, {"", "NotDefined"},   {"abc", "NotDefined"},  {"0x9", "NotDefined"},
      {"20003", "NotDefined"},  // past the common forms, and no fixed size maps to it
      {"10009", "NotDefined"},  {"17", "NotDefined"},  // "Loose" is no fixed size
  };
  // The input is added to the message, so a failure shows which row it came from.
  for (const auto& c : cases) EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&m_manager, c.number), c.option) << c.number;
}

// 20005 - 20000 = 5 lies past the three common forms, so the search has to go on to the fixed size
// that maps to 20005.
TEST_F(PaperNumberTest, AFormNumberPastItsListFallsBackToTheFixedSizes) {
  m_manager.optionAttributes[{"PaperSize", "Legal", "*DdmMap:"}] = {"20005"};
  EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&m_manager, "20005"), "Legal");
}

TEST_F(PaperNumberTest, AListThatCannotBeReadGivesNoNumber) {
  ottest::FakeDeviceModelMgr empty;  // no "PaperSize" at all
  EXPECT_EQ(GetPaperSizeDmNumber(&empty, "A4"), "0");
  EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&empty, "9"), "NotDefined");
  // This number takes the form branch, where an unreadable list ends the lookup without trying the
  // fixed sizes.
  EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&empty, "20000"), "NotDefined");
  EXPECT_EQ(GetPaperSizeDmNumber(nullptr, "A4"), "0");
}

// "STR(64)" is 2 * 64 = 128. "DOUBLE( 8" has no closing bracket, so its count stays 1 and the
// result is 8 from the element size alone. In the final check 4 letters and 59 blanks use up the
// 63 characters, leaving the count at 1.
TEST(DataTypeSizeTest, TypeWordTimesCount) {
  const struct {
    const char* text;
    DWORD size;
  } cases[] = {
      {"STR(64)", 128}, {"DWORD", 4}, {"WORD(3)", 6},  {"DOUBLE( 8", 8}, {"QUAD(4)", 0}, {"BOOL", 1},
      {"BYTE(8)", 8},   {"CHAR", 1},  {"SHORT(2)", 4}, {"LONG", 4},      {"FLOAT(2)", 8}, {"", 0},
      {"DWORD(2)", 8},  {"STR(32)", 64},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDataTypeSize(c.text), c.size) << c.text;
  // Only the first 63 characters are read: a bracket beyond them is not.
  EXPECT_EQ(GetDataTypeSize("BYTE" + std::string(59, ' ') + "(4)"), 1u);
}

}  // namespace
}  // namespace Otpf

namespace Otpf {
namespace {

// Current options, option lists, constraint option states, a layout tree
// with features per element and "DefaultOption" attributes; every
// SetOptionString is recorded.
class QueryDataMgr : public ottest::DataMgrDouble {
 public:
  // A missing feature fails and empties the output, so a query that ignored the result would go on
  // with an empty option.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  // The write is logged and also stored, so later reads return the new option.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    written.push_back(feature + "=" + option);
    options[feature] = option;
    return S_OK;
  }
  // The selection argument is ignored: a feature has one list for all selections.
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    const auto it = lists.find(feature);
    if (it == lists.end()) return E_FAIL;
    return handedOut.options.List(it->second, names, count);
  }
  // A feature without states still succeeds with nothing added; only `collects` makes the call
  // fail.
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, CCstOptionsInfo& out) override {
    if (!collects) return false;
    for (const auto& [option, code] : states[feature]) out.AddOption(option, code, "");
    return true;
  }
  // Names are appended, not replaced. An element with an empty child list succeeds, while an
  // unknown element fails.
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = children.find(name);
    if (it == children.end()) return false;
    names.insert(names.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool GetFeatures(const std::string& name, std::vector<std::string>& out) override {
    const auto it = features.find(name);
    if (it == features.end()) return false;
    out = it->second;
    return true;
  }
  // Only "DefaultOption" is known, and a feature missing from `defaults` fails, which is how a
  // feature without a default is set up.
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = defaults.find(feature);
    if (attribute != "DefaultOption" || it == defaults.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }

  std::map<std::string, std::string> options;
  std::map<std::string, std::vector<std::string>> lists;
  // Option and action code pairs, kept in the order they are handed over.
  std::map<std::string, std::vector<std::pair<std::string, DWORD>>> states;
  bool collects = true;
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, std::vector<std::string>> features;
  std::map<std::string, std::string> defaults;
  // Each write as "feature=option", in call order.
  std::vector<std::string> written;
};

TEST(FacadeQueryTest, TheFeatureSetNamesTheTrayCommandAndPjlUtf8IsAskedOfItsFeature) {
  const struct {
    const char* featureSet;
    HRESULT hr;
    const char* name;
  } cases[] = {{"OT", S_OK, "GetTrayInfomation"},
               {"VLD", S_OK, "GetTrayInfomation"},
               {"WZ", S_OK, "BiDirectionalCommunication"},
               {"ot", E_FAIL, "untouched"},
               {nullptr, E_FAIL, "untouched"}};
  for (const auto& c : cases) {
    // A new double for each row keeps the feature set of the previous row from answering the null
    // row, which leaves it unset.
    QueryDataMgr data;
    if (c.featureSet != nullptr) data.options["pfsst_FeatureSet"] = c.featureSet;
    // A marker text that shows whether a failing call wrote to its output.
    std::string name = "untouched";
    EXPECT_EQ(GetTrayInfoCommandName(&data, name), c.hr);
    EXPECT_EQ(name, c.name);
  }
  // Starts without the feature, so the first check covers the failed read and not just another
  // value.
  QueryDataMgr data;
  EXPECT_FALSE(IsPjlUtf8(&data));
  data.options["pfsst_PJLUTF8"] = "Off";
  EXPECT_FALSE(IsPjlUtf8(&data));
  data.options["pfsst_PJLUTF8"] = "On";
  EXPECT_TRUE(IsPjlUtf8(&data));
}

TEST(FacadeQueryTest, OptionStatesOfTheCurrentOption) {
  QueryDataMgr data;
  // "Gone" is set as current but missing from the list of "Punch", as when an option is no longer
  // offered.
  data.options = {{"Staple", "TopLeft"}, {"Punch", "Gone"}};
  data.lists = {{"Staple", {"None", "TopLeft", "Dual"}}, {"Punch", {"None", "Two"}}};
  // Code 5 is the one the queries take as marked; 6 and 0 have to be told apart from it.
  data.states["Staple"] = {{"TopLeft", 5}, {"Dual", 6}, {"None", 0}};
  EXPECT_TRUE(IsCurrentOption(&data, "Staple", "TopLeft"));
  EXPECT_FALSE(IsCurrentOption(&data, "Staple", "topleft"));
  // The failed read leaves an empty text, equal to the option asked for, and the answer must still
  // be false.
  EXPECT_FALSE(IsCurrentOption(&data, "Unknown", ""));
  EXPECT_TRUE(IsOptionMarked(&data, "Staple", "TopLeft"));
  EXPECT_FALSE(IsOptionMarked(&data, "Staple", "Dual"));  // NOTALLOW is no mark
  EXPECT_FALSE(IsOptionMarked(&data, "Staple", "Other"));
  EXPECT_TRUE(IsCurrentOptionMarked(&data, "Staple"));
  EXPECT_FALSE(IsCurrentOptionMarked(&data, "Unknown"));
  EXPECT_TRUE(IsCurrentOptionListed(&data, "Staple"));
  EXPECT_FALSE(IsCurrentOptionListed(&data, "Punch"));
  data.collects = false;
  EXPECT_FALSE(IsOptionMarked(&data, "Staple", "TopLeft"));
}

// "Inner" lies below "GroupA", so "Staple" is written before "Copies" of the sibling "GroupB".
// "NoDefault" has no default and leaves no entry in the log.
TEST(FacadeQueryTest, AGroupResetSetsEveryFeatureToItsDefaultDepthFirst) {
  QueryDataMgr data;
  data.children = {{"Dialog", {"GroupA", "GroupB"}}, {"GroupA", {"Inner"}}, {"Inner", {}}, {"GroupB", {}}};
  data.features = {{"GroupA", {"Duplex"}}, {"Inner", {"Staple", "NoDefault"}}, {"GroupB", {"Copies"}},
                   {"Dialog", {"Outside"}}};
  data.defaults = {{"Duplex", "None"}, {"Staple", "Off"}, {"Copies", "1"}, {"Outside", "X"}};
  EXPECT_TRUE(ResetGroupToDefaults(&data, "Dialog"));
  // The element's own features are not its children's: "Outside" stays.
  EXPECT_EQ(data.written, (std::vector<std::string>{"Duplex=None", "Staple=Off", "Copies=1"}));
  QueryDataMgr none;
  EXPECT_TRUE(ResetGroupToDefaults(&none, "Nowhere"));
  EXPECT_TRUE(none.written.empty());
}

// Each level opens the same element again until 64 levels are open, so "Duplex" is written 64
// times. The test asks only that the walk ends and has written something.
TEST(FacadeQueryTest, AGroupResetOfADeepLayoutEnds) {
  QueryDataMgr data;
  // A layout that names itself as its child.
  data.children = {{"Loop", {"Loop"}}};
  data.features = {{"Loop", {"Duplex"}}};
  data.defaults = {{"Duplex", "None"}};
  EXPECT_TRUE(ResetGroupToDefaults(&data, "Loop"));
  EXPECT_FALSE(data.written.empty());
}

}  // namespace
}  // namespace Otpf

namespace Otpf {
namespace {

// Setting an option through the free SetOptionString arrives at this SetOption, so the log shows
// the pairs taken from the block.
class PairManager : public ottest::NullDeviceModelMgr {
 public:
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    written.push_back(std::string(feature) + "=" + option);
    return S_OK;
  }
  std::vector<std::string> written;
};

// The count is separate from the block's own length, so a test can end the walk in the middle of a
// text.
std::vector<std::string> ApplyPairs(const std::string& block, DWORD count) {
  PairManager manager;
  SetValuesFromPairList(&manager, count, reinterpret_cast<const BYTE*>(block.data()));
  return manager.written;
}

TEST(PairListTest, NamesAndValuesAreReadWithinTheBlock) {
  // The length is given because the text contains zeros. The literal spells out 33 bytes and its
  // own terminator is the 34th. The first pair takes 22 bytes, so the empty name is at offset 22.
  const std::string block("Duplex\0DuplexLongEdge\0\0Staple\0On\0", 34);
  EXPECT_EQ(ApplyPairs(block, 34), std::vector<std::string>{"Duplex=DuplexLongEdge"});  // the empty name ends it
  // The literals are split after each zero, since "\01" in one piece would be read as a single
  // octal escape.
  const std::string two("A\0" "1\0" "B\0" "2\0", 8);
  EXPECT_EQ(ApplyPairs(two, 8), (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(ApplyPairs(two, 0), std::vector<std::string>{});
  // A count that ends inside a text: that text is not taken.
  EXPECT_EQ(ApplyPairs(two, 7), std::vector<std::string>{"A=1"});
  // The value "1" sits at offset 2 and its terminator at 3, just outside the count, so even the
  // first pair is dropped.
  EXPECT_EQ(ApplyPairs(two, 3), std::vector<std::string>{});
  // A name without its value.
  EXPECT_EQ(ApplyPairs(std::string("A\0", 2), 2), std::vector<std::string>{});
}

}  // namespace
}  // namespace Otpf
