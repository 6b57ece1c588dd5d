// The special-pages rule set over a data-manager double: the matrix lists
// come from a macro table, the flags are options of the fake model, and
// the custom-size macros are read from a small description.

#include "ui/specialpages/SPConstraintRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "ui/specialpages/SPConstraintNames.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

using Otpf::CSPConstraintRules;
using Otpf::CustomSizeRange;
using ottest::SpecialPagePaper;
using FlagSet = std::set<std::string>;

constexpr const char* kPunch[] = {"2HOLES", "3HOLES", "4HOLES", "COIL"};
constexpr const char* kFold[] = {"Z_FOLD", "THREE_FOLD", "TWO_FOLD", "TWO_FOLD_MULTI"};
constexpr const char* kOutput[] = {"FACEUP", "TOP", "LARGESTACK", "HCSTACK", "FACEDOWN", "MAILBIN"};
constexpr const char* kZFold[] = {"NONE", "TOP", "LARGESTACK", "FACEUP", "FACEDOWN", "HCSTACK", "MAILBIN"};

template <size_t N>
FlagSet Family(const std::string& number, const char* const (&suffixes)[N]) {
  FlagSet flags;
  for (const char* suffix : suffixes) flags.insert("SP_CNST_" + number + "_" + suffix);
  return flags;
}

FlagSet Join(std::initializer_list<FlagSet> sets) {
  FlagSet all;
  for (const FlagSet& s : sets) all.insert(s.begin(), s.end());
  return all;
}

FlagSet Numbered(std::initializer_list<const char*> numbers) {
  FlagSet flags;
  for (const char* number : numbers) flags.insert(std::string("SP_CNST_") + number);
  return flags;
}

// The model with a description whose flags are all defined, except the
// ones a test takes away; the macros answer from a table.
class RulesDataMgr : public ottest::ControlsDataMgr {
 public:
  explicit RulesDataMgr(ottest::FakeDeviceModelMgr* manager) : ControlsDataMgr(manager) {}

  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override {
    evaluated.push_back(macro + "/" + feature);
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    results.insert(results.end(), it->second.begin(), it->second.end());
    return true;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (undefined.count(feature) != 0) {
      option.clear();
      return E_FAIL;
    }
    return ControlsDataMgr::GetOptionString(feature, option);
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    if (undefined.count(feature) != 0) return E_FAIL;
    return ControlsDataMgr::SetOptionString(feature, option);
  }
  bool ApplyConstraintAction(const std::string& feature, const std::string& option,
                             Otpf::ICstHandler* handler) override {
    throughHandler.insert(feature);
    EXPECT_EQ(handler, &handlerTable);
    return SUCCEEDED(ControlsDataMgr::SetOptionString(feature, option));
  }

  std::map<std::string, std::vector<std::string>> macros;
  std::set<std::string> undefined;
  std::vector<std::string> evaluated;
  FlagSet throughHandler;
};

// The lists that admit what they hold: with every one holding the paper of
// the baseline element (A4, plain), it raises no list flag.
bool IsAllowList(std::string_view macro) {
  for (const char* word : {"CanSelectWhen", "CanOutput", "Rear_Staple", "_Small", "_Big"})
    if (macro.find(word) != std::string_view::npos) return true;
  return false;
}

class SPConstraintRulesTest : public ottest::MachineRootTest {
 protected:
  SPConstraintRulesTest() {
    for (const char* flag : Otpf::kSPConstraintFlags) m_manager.features.push_back(flag);
    for (const Otpf::SPMatrixList& list : Otpf::kSPMatrixLists)
      m_data.macros[list.macro] =
          IsAllowList(list.macro) ? std::vector<std::string>{"A4", "Plain"} : std::vector<std::string>{};
  }

  Otpf::CSP_ListViewDisplayInfo* List() {
    const int key = Otpf::kSPJobListKey;
    return Otpf::FindOrCreateSpecialPagesList(&m_store, &key);
  }
  void Add(std::unique_ptr<Otpf::CSPElement> element) { List()->GetElements().push_back(std::move(element)); }

  FlagSet Evaluate() {
    CSPConstraintRules rules(&m_data, &m_store);
    rules.Evaluate();
    m_missing = rules.GetMissingFlags();
    return RaisedFlags();
  }
  FlagSet RaisedFlags() {
    FlagSet raised;
    for (const char* flag : Otpf::kSPConstraintFlags) {
      const std::string value = Flag(flag);
      if (value == "True") raised.insert(flag);
      EXPECT_TRUE(value == "True" || value == "False" || m_data.undefined.count(flag) != 0) << flag << "=" << value;
    }
    return raised;
  }
  std::string Flag(const std::string& flag) {
    std::string value;
    m_data.GetOptionString(flag, value);
    return value;
  }

  ottest::FakeDeviceModelMgr m_manager;
  RulesDataMgr m_data{&m_manager};
  Otpf::CSpecialPagesStore m_store;
  std::set<std::string> m_missing;
};

TEST(SPConstraintNamesTest, TheFlagsAndMacrosAreTheFamiliesOnce) {
  const std::set<std::string> flags(Otpf::kSPConstraintFlags.begin(), Otpf::kSPConstraintFlags.end());
  EXPECT_EQ(flags.size(), 250u) << "every flag once";
  // The families in the table's order.
  size_t at = 0;
  const auto section = [&](size_t count) {
    FlagSet names(Otpf::kSPConstraintFlags.begin() + at, Otpf::kSPConstraintFlags.begin() + at + count);
    at += count;
    return names;
  };
  FlagSet punch;
  for (const char* n : {"6626", "6697", "6700", "7108", "7109", "6646", "6648", "6651", "7110", "7111", "6683", "6685",
                        "6688", "7112", "7113"})
    punch.merge(Family(n, kPunch));
  FlagSet fold;
  for (const char* n : {"6657", "6659", "6693", "6695", "6729", "6731"}) fold.merge(Family(n, kFold));
  FlagSet output;
  for (const char* n : {"6652", "6654", "6689", "6691", "6724", "6726"}) output.merge(Family(n, kOutput));
  FlagSet zfold;
  for (const char* n : {"7181", "7183", "7185"}) zfold.merge(Family(n, kZFold));
  EXPECT_EQ(section(Otpf::kSPPunchFlagCount), punch);
  EXPECT_EQ(section(Otpf::kSPFoldFlagCount), fold);
  EXPECT_EQ(section(Otpf::kSPOutputFlagCount), output);
  EXPECT_EQ(section(Otpf::kSPZFoldFlagCount), zfold);
  const FlagSet named = section(Otpf::kSPNamedFlagCount);
  EXPECT_EQ(named.size(), 12u);
  EXPECT_EQ(named.count("SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"), 1u);
  const FlagSet numbered = section(Otpf::kSPNumberedFlagCount);
  EXPECT_EQ(numbered.size(), 97u);
  for (const std::string& flag : numbered) {
    ASSERT_EQ(flag.size(), 12u) << flag;
    EXPECT_EQ(flag.find_first_not_of("0123456789", 8), std::string::npos) << flag;
  }
  EXPECT_EQ(at, 250u);

  std::set<std::string> macros;
  for (const Otpf::SPMatrixList& list : Otpf::kSPMatrixLists) {
    macros.insert(list.macro);
    // PaperSize lists by their name; the special-paper lists by paper type.
    EXPECT_STREQ(list.feature, std::string_view(list.macro).starts_with("@CM_PaperSize_") ? "PaperSize" : "PaperType")
        << list.macro;
  }
  for (const char* macro : Otpf::kSPCustomSizeMacros) macros.insert(macro);
  EXPECT_EQ(macros.size(), 56u);
}

// Construction reads each list once, for its feature; a list whose macro
// does not resolve is held empty.
TEST_F(SPConstraintRulesTest, TheListsAreReadOnceForTheirFeature) {
  m_data.macros.erase("@CM_PaperType_CanSelectWhen_Punch");
  CSPConstraintRules rules(&m_data, &m_store);
  ASSERT_EQ(m_data.evaluated.size(), 52u);
  EXPECT_EQ(m_data.evaluated.front(), "@CM_PaperType_CanSelectWhen_Punch/PaperType");
  EXPECT_EQ(m_data.evaluated[2], "@CM_PaperSize_CanSelectWhen_LEF_PunchHole2/PaperSize");
  EXPECT_EQ(rules.GetMatrixLists().size(), 52u);
  EXPECT_TRUE(rules.GetMatrixLists().at("@CM_PaperType_CanSelectWhen_Punch").empty());
  // Whole values, letter case counted; a list not held decides nothing.
  EXPECT_FALSE(rules.IsNotInList("@CM_PaperType_CanSelectWhen_Staple", "Plain"));
  EXPECT_TRUE(rules.IsNotInList("@CM_PaperType_CanSelectWhen_Staple", "plain"));
  EXPECT_TRUE(rules.IsNotInList("@CM_PaperType_CanSelectWhen_Staple", "Plain "));
  EXPECT_TRUE(rules.IsNotInList("@CM_PaperType_CanSelectWhen_Punch", "Plain"));
  EXPECT_FALSE(rules.IsInList("@CM_PaperType_CanSelectWhen_Punch", "Plain"));
  EXPECT_FALSE(rules.IsNotInList("@CM_PaperSize_Custom_CanInvert", "A4"));
  EXPECT_FALSE(rules.IsInList("@CM_PaperSize_Custom_CanInvert", "A4"));
}

// Nothing to check: every flag "False", whatever the last evaluation left;
// a sheet without a job list yet gets an empty one.
TEST_F(SPConstraintRulesTest, AnEmptyListLeavesEveryFlagFalse) {
  for (const char* flag : Otpf::kSPConstraintFlags) m_manager.options[flag] = "True";
  EXPECT_EQ(Evaluate(), FlagSet{});
  EXPECT_EQ(Flag("SP_CNST_7645"), "False");
  EXPECT_EQ(Flag("SP_CNST_7031"), "False");
  EXPECT_TRUE(List()->GetElements().empty());

  // Even with every list missing.
  m_data.macros.clear();
  Otpf::CSpecialPagesStore fresh;
  CSPConstraintRules rules(&m_data, &fresh);
  rules.Evaluate();
  EXPECT_EQ(RaisedFlags(), FlagSet{});
  const int key = Otpf::kSPJobListKey;
  ASSERT_NE(Otpf::FindOrCreateSpecialPagesList(&fresh, &key), nullptr);
}

// Each kind of special page against lists that hold its paper: the kind
// flags only, and the flags each kind's options raise.
TEST_F(SPConstraintRulesTest, EveryKindRaisesItsOwnFlags) {
  const FlagSet insertKind = Numbered({"6558", "6566", "6569", "6574", "6577", "6580", "6972", "7031"});
  const FlagSet exceptionKind = Numbered({"6589", "6586", "6595", "6598", "6601", "6604", "7019", "7031"});
  const FlagSet coverKind = Join({Numbered({"6551", "6548", "6553", "7017", "8975", "7031"}), {"SP_CNST_6618_COVER"}});
  const FlagSet frontOnly = Numbered({"6614", "6615", "6616"});
  SpecialPagePaper thin;
  thin.type = "Thin";
  struct Case {
    const char* what;
    std::unique_ptr<Otpf::CSPElement> element;
    FlagSet raised;
  };
  Case cases[] = {
      {"insert", ottest::MakeInsert(2), insertKind},
      {"exception", ottest::MakeException(2, 3), exceptionKind},
      {"exception, short edge", ottest::MakeException(2, 3, {}, "DuplexShortEdge"),
       Join({exceptionKind, Numbered({"8980"})})},
      {"front cover only, blank", ottest::MakeCover(Otpf::kSPFrontCover, "FrontOnly", {}, "Blank"),
       Join({coverKind, frontOnly})},
      {"both covers, blank", ottest::MakeCover(Otpf::kSPFrontCover, "Both", {}, "Blank"), coverKind},
      {"no cover option", ottest::MakeCover(Otpf::kSPFrontCover, "None", {}, "Blank"),
       Join({Numbered({"6551", "6548", "6553", "7017", "8975", "7031", "6614", "6615", "6616"})})},
      {"front cover printed on the outside", ottest::MakeCover(Otpf::kSPFrontCover, "Both", {}, "Front"),
       Join({coverKind, {"SP_CNST_6618_OPTION"}, Numbered({"7915"})})},
      {"front cover printed on both", ottest::MakeCover(Otpf::kSPFrontCover, "Both", {}, "Both"),
       Join({coverKind, {"SP_CNST_6618_OPTION"}})},
      {"back cover printed on the front", ottest::MakeCover(Otpf::kSPBackCover, "Both", {}, "Front"),
       Join({coverKind, {"SP_CNST_6618_OPTION"}, Numbered({"7915", "SC16251"})})},
      {"back cover printed on both", ottest::MakeCover(Otpf::kSPBackCover, "Both", {}, "Both"),
       Join({coverKind, {"SP_CNST_6618_OPTION"}, Numbered({"SC16251"})})},
      {"insert on thin paper", ottest::MakeInsert(2, thin),
       Join({insertKind, {"SP_CNST_6624_6644_6681_THIN_PAPER", "SP_CNST_6623", "SP_CNST_6644", "SP_CNST_7070",
                          "SP_CNST_7072", "SP_CNST_8905", "SP_CNST_9008"},
             Family("6659", kFold), Family("6654", kOutput), Family("7185", kZFold)})},
      {"exception on thin paper", ottest::MakeException(1, 1, thin),
       Join({exceptionKind, {"SP_CNST_6624_6644_6681_THIN_PAPER", "SP_CNST_6664", "SP_CNST_6681", "SP_CNST_7083",
                             "SP_CNST_7085", "SP_CNST_8906", "SP_CNST_9008"},
             Family("6695", kFold), Family("6691", kOutput), Family("7183", kZFold)})},
      {"blank cover on thin paper", ottest::MakeCover(Otpf::kSPFrontCover, "Both", thin, "Blank"),
       Join({coverKind, {"SP_CNST_6624_6644_6681_THIN_PAPER", "SP_CNST_6624", "SP_CNST_6704", "SP_CNST_7078",
                         "SP_CNST_7079", "SP_CNST_8904", "SP_CNST_9008", "SP_CNST_6618_PAPERTYPE"},
             Family("6731", kFold), Family("6726", kOutput), Family("7181", kZFold)})},
  };
  for (Case& c : cases) {
    List()->Reset();
    Add(std::move(c.element));
    EXPECT_EQ(Evaluate(), c.raised) << c.what;
  }
}

// Paper sizes the lists do not hold, kind by kind.
TEST_F(SPConstraintRulesTest, SizesTheFinisherCannotTake) {
  SpecialPagePaper a3;
  a3.size = "A3";
  const FlagSet insertKind = Numbered({"6558", "6566", "6569", "6574", "6577", "6580", "6972", "7031"});
  const FlagSet exceptionKind = Numbered({"6589", "6586", "6595", "6598", "6601", "6604", "7019", "7031"});
  const FlagSet coverKind = Join({Numbered({"6551", "6548", "6553", "7017", "8975", "7031"}), {"SP_CNST_6618_COVER"}});
  const FlagSet sizeFlags = Numbered({"6851", "6852", "6663", "6666", "6668"});
  struct Case {
    const char* what;
    std::unique_ptr<Otpf::CSPElement> element;
    FlagSet raised;
  };
  Case cases[] = {
      {"insert", ottest::MakeInsert(2, a3),
       Join({insertKind, sizeFlags,
             Numbered({"6621", "6629", "6634", "6627", "6628", "6630", "6631", "6632", "6633", "7068", "7074",
                       "7096", "7097", "7098", "7099", "7100", "7101"}),
             Family("6646", kPunch), Family("6648", kPunch), Family("6651", kPunch), Family("7110", kPunch),
             Family("7111", kPunch), Family("6657", kFold), Family("6652", kOutput)})},
      {"exception", ottest::MakeException(1, 2, a3),
       Join({exceptionKind, sizeFlags,
             Numbered({"6661", "6662", "6665", "6667", "6669", "6670", "7081", "7087", "7102", "7103", "7104",
                       "7105", "7106", "7107"}),
             Family("6683", kPunch), Family("6685", kPunch), Family("6688", kPunch), Family("7112", kPunch),
             Family("7113", kPunch), Family("6693", kFold), Family("6689", kOutput)})},
      {"blank cover", ottest::MakeCover(Otpf::kSPFrontCover, "Both", a3, "Blank"),
       Join({coverKind, sizeFlags,
             Numbered({"6701", "6702", "6703", "6705", "6706", "6707", "6708", "6709", "6710", "6721", "7076",
                       "7090", "7091", "7092", "7093", "7094", "7095"}),
             Family("6626", kPunch), Family("6697", kPunch), Family("6700", kPunch), Family("7108", kPunch),
             Family("7109", kPunch), Family("6729", kFold), Family("6724", kOutput)})},
      // A printed cover is not punched or folded on its own: only the rules
      // for every cover see its size.
      {"printed cover", ottest::MakeCover(Otpf::kSPFrontCover, "Both", a3, "Both"),
       Join({coverKind, sizeFlags, {"SP_CNST_6618_OPTION"}, Numbered({"6703", "6706", "6708"})})},
  };
  for (Case& c : cases) {
    List()->Reset();
    Add(std::move(c.element));
    EXPECT_EQ(Evaluate(), c.raised) << c.what;
  }
}

// A size only the short-edge list holds is a conflict for long-edge feed
// alone; sizes in neither list raise the either-feed flags too.
TEST_F(SPConstraintRulesTest, ASizeInTheShortEdgeListOnlySetsTheLongEdgeFlag) {
  SpecialPagePaper b5;
  b5.size = "B5";
  m_data.macros["@CM_PaperSize_CanSelectWhen_SEF_PunchHole2"].push_back("B5");
  Add(ottest::MakeInsert(2, b5));
  Add(ottest::MakeCover(Otpf::kSPFrontCover, "Both", b5, "Blank"));
  const FlagSet raised = Evaluate();
  for (const char* family : {"6646", "6626"}) {
    EXPECT_EQ(raised.count(std::string("SP_CNST_") + family + "_2HOLES"), 1u) << family;
    EXPECT_EQ(raised.count(std::string("SP_CNST_") + family + "_COIL"), 1u) << family;
  }
  for (const char* family : {"6648", "6697"}) EXPECT_EQ(raised.count(std::string("SP_CNST_") + family + "_2HOLES"), 0u);
  for (const char* family : {"6651", "6700"}) {
    EXPECT_EQ(raised.count(std::string("SP_CNST_") + family + "_2HOLES"), 0u) << family;
    EXPECT_EQ(raised.count(std::string("SP_CNST_") + family + "_3HOLES"), 1u) << family;
  }
  // The companions follow their flags.
  for (const auto& [flag, companion] : std::map<std::string, std::string>{
           {"6626", "7108"}, {"6697", "7109"}, {"6646", "7110"}, {"6648", "7111"}, {"6683", "7112"}, {"6685", "7113"}})
    for (const char* suffix : kPunch)
      EXPECT_EQ(Flag("SP_CNST_" + companion + "_" + suffix), Flag("SP_CNST_" + flag + "_" + suffix))
          << companion << suffix;
}

// Sheets from the tray-8 inserter are not punched with the job: they skip
// the per-feed punch rules; an insert still meets the either-feed rule, and
// the inserter flag rises while the sheet shows the inserter.
TEST_F(SPConstraintRulesTest, SheetsFromTheInserter) {
  SpecialPagePaper odd;
  odd.size = "B5";
  odd.type = "Thick1";
  m_data.macros.erase("@CM_PaperType_CanSelectWhen_Punch");  // missing: every examined sheet conflicts
  Add(ottest::MakeInsert(2, odd, 1, "On"));
  Add(ottest::MakeCover(Otpf::kSPFrontCover, "Both", odd, "Blank", "On"));
  FlagSet raised = Evaluate();
  for (const char* flag : {"SP_CNST_6624", "SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_6648_2HOLES",
                           "SP_CNST_6626_2HOLES", "SP_CNST_6700_2HOLES", "SP_CNST_8904", "SP_CNST_8905",
                           "SP_CNST_6721", "SP_CNST_6724_TOP", "SP_CNST_6702"})
    EXPECT_EQ(raised.count(flag), 0u) << flag;
  for (const char* flag : {"SP_CNST_6651_2HOLES", "SP_CNST_6868", "SP_CNST_7645", "SP_CNST_9040", "SP_CNST_6704",
                           "SP_CNST_6726_TOP", "SP_CNST_6654_TOP"})
    EXPECT_EQ(raised.count(flag), 1u) << flag;

  // Hidden inserter: the inserter flag stays down, the others do not change.
  m_data.handlerTable.featureCodes["SPTray8Inserter"] = 10;
  raised = Evaluate();
  EXPECT_EQ(raised.count("SP_CNST_6868"), 0u);
  EXPECT_EQ(raised.count("SP_CNST_7645"), 1u);

  // The same sheets from a tray: the punch-type rules see them.
  List()->Reset();
  Add(ottest::MakeInsert(2, odd));
  raised = Evaluate();
  EXPECT_EQ(raised.count("SP_CNST_6644"), 1u);
  EXPECT_EQ(raised.count("SP_CNST_7645"), 0u);
}

// Every list missing: the rules that count an absent paper raise their flag
// for every sheet they look at; those that count a present one stay down.
TEST_F(SPConstraintRulesTest, MissingListsAreConflictsForEveryElement) {
  m_data.macros.clear();
  Add(ottest::MakeInsert(2));
  const FlagSet raised = Evaluate();
  for (const char* flag : {"SP_CNST_6623", "SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_6651_COIL",
                           "SP_CNST_6659_Z_FOLD", "SP_CNST_6652_MAILBIN", "SP_CNST_7185_NONE", "SP_CNST_6851",
                           "SP_CNST_6852", "SP_CNST_6621", "SP_CNST_6663", "SP_CNST_9008", "SP_CNST_7110_4HOLES"})
    EXPECT_EQ(raised.count(flag), 1u) << flag;
  for (const char* flag : {"SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperSize_CannotInvert",
                           "SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                           "SP_CNST_PaperType_PrePrinted"})
    EXPECT_EQ(raised.count(flag), 0u) << flag;
}

// The Z-fold families test the high-capacity stacker and the mailbox
// against the "None" list, not their own output lists.
TEST_F(SPConstraintRulesTest, ZFoldFlagsOfTheStackerAndMailboxFollowTheNoneList) {
  m_data.macros["@CM_PaperType_CanOutput_OutputMethod_HCStack"].clear();
  m_data.macros["@CM_PaperType_CanOutput_OutputMethod_MailBin"].clear();
  Add(ottest::MakeException(1, 1));
  FlagSet raised = Evaluate();
  EXPECT_EQ(raised.count("SP_CNST_7183_HCSTACK"), 0u);
  EXPECT_EQ(raised.count("SP_CNST_7183_MAILBIN"), 0u);
  EXPECT_EQ(raised.count("SP_CNST_6691_HCSTACK"), 1u) << "the output family reads its own list";
  m_data.macros["@CM_PaperType_CanOutput_OutputMethod_None"].clear();
  raised = Evaluate();
  for (const char* suffix : {"NONE", "HCSTACK", "MAILBIN"})
    EXPECT_EQ(raised.count(std::string("SP_CNST_7183_") + suffix), 1u) << suffix;
  EXPECT_EQ(raised.count("SP_CNST_7183_TOP"), 0u);
  // Not a half-sheet Z-fold paper: every output method.
  m_data.macros["@CM_PaperType_CanSelectWhen_ZFoldHalfSheet"].clear();
  EXPECT_EQ(Evaluate().count("SP_CNST_7183_TOP"), 1u);
}

// Papers that lead to a flag when listed: set through the constraint
// handler, so the description's action for the option applies.
TEST_F(SPConstraintRulesTest, ListedPapersRaiseTheirFlagsThroughTheHandler) {
  m_data.macros["@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"] = {"Plain"};
  m_data.macros["@CM_PaperType_Cannot_Invert"] = {"Plain"};
  m_data.macros["@CM_PaperSize_Cannot_Invert"] = {"A4"};
  m_data.macros["@CM_PaperType_PrePrinted"] = {"Plain"};
  m_data.macros["@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab"] = {"Plain"};
  Add(ottest::MakeInsert(2));
  FlagSet raised = Evaluate();
  const FlagSet handled = {"SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                           "SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperSize_CannotInvert"};
  for (const std::string& flag : handled) EXPECT_EQ(raised.count(flag), 1u) << flag;
  EXPECT_EQ(m_data.throughHandler, handled);
  EXPECT_EQ(raised.count("SP_CNST_PaperType_PrePrinted"), 0u) << "an insert is never pre-printed";
  EXPECT_EQ(raised.count("SP_CNST_7965_7966_7967_7968_INDEX1_2"), 0u) << "only printed covers";

  // A two-sided exception and a cover printed on both sides are.
  for (const bool cover : {false, true}) {
    List()->Reset();
    Add(cover ? ottest::MakeCover(Otpf::kSPFrontCover, "Both", {}, "Both")
              : ottest::MakeException(1, 1, {}, "DuplexLongEdge"));
    raised = Evaluate();
    EXPECT_EQ(raised.count("SP_CNST_PaperType_PrePrinted"), 1u);
    EXPECT_EQ(raised.count("SP_CNST_7965_7966_7967_7968_INDEX1_2"), cover ? 1u : 0u);
  }
  List()->Reset();
  Add(ottest::MakeException(1, 1, {}, "None"));
  EXPECT_EQ(Evaluate().count("SP_CNST_PaperType_PrePrinted"), 0u);
}

// The flags reflect the list as it is now: taking the sheet away brings
// its flags down again.
TEST_F(SPConstraintRulesTest, ASecondEvaluationAfterTheConflictIsRemovedClearsTheFlag) {
  SpecialPagePaper thick;
  thick.type = "Thick1";
  Add(ottest::MakeInsert(2));
  Add(ottest::MakeInsert(3, thick));
  EXPECT_EQ(Evaluate().count("SP_CNST_6644"), 1u);
  List()->GetElements().pop_back();
  const FlagSet raised = Evaluate();
  EXPECT_EQ(raised.count("SP_CNST_6644"), 0u);
  EXPECT_EQ(raised.count("SP_CNST_7031"), 1u);
  EXPECT_EQ(Evaluate(), raised) << "the same pages give the same flags";
}

// A description without some flags: their rules never run, the writes fail
// quietly, and each name is noted once per evaluation.
TEST_F(SPConstraintRulesTest, FlagsTheDescriptionLacksAreNotedOnce) {
  m_data.undefined = {"SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_7645"};
  SpecialPagePaper thick;
  thick.type = "Thick1";
  thick.size = "A3";
  Add(ottest::MakeInsert(2, thick));
  Add(ottest::MakeInsert(3, thick));
  const FlagSet raised = Evaluate();
  EXPECT_EQ(m_missing, m_data.undefined);
  EXPECT_EQ(raised.count("SP_CNST_6623"), 1u) << "the other rules still run";
  EXPECT_EQ(raised.count("SP_CNST_7110_2HOLES"), 0u) << "the companion of a flag never examined";
}

// The description behind the custom-size macros: a range in 0.001 mm with
// its conditions, chosen by the job's staple setting.
constexpr char kCustomSizes[] = R"(
*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple1
{
    *Switch: Staple
    {
        *Case: Corner
        {
            *Return: "^RANGE(100000,148000,297000,432000)^>WIDTH(216000)^>=LENGTH(356000)-"
        }
    }
    *Return: "^RANGE(100000,148000,297000,432000)-"
}
*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple2
{
    *Return: "^RANGE(100000,148000,297000,432000)^>WIDTH(216000)-"
}
*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple4
{
    *Return: "^RANGE(100000,148000,297000,432000)^>WIDTH(0)^>LENGTH(-5)-"
}
*ConstraintMacro: CM_PaperSize_Custom_CanInvert
{
    *Return: "^RANGE(100000,100000,300000,300000)-"
}
)";

class CustomSizeManager : public ottest::FakeDeviceModelMgr {
 public:
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return description.get(); }
  std::unique_ptr<Otpf::CDeviceDescription_PlugIn> description;
};

class SPCustomSizeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    m_manager.description = csttest::LoadDescriptionText(kCustomSizes);
    for (const char* flag : Otpf::kSPConstraintFlags) m_manager.features.push_back(flag);
    m_manager.features.push_back("Flag");
    m_manager.AddFeature("Staple", {"None", "Corner"});
    m_manager.options["Staple"] = "Corner";
  }
  // The flag the custom-size test leaves for a width x length (0.1 mm).
  std::string Check(const char* macro, LONG width, LONG length) {
    SpecialPagePaper custom;
    custom.size = "SpecifySize";
    custom.width = width;
    custom.length = length;
    const auto element = ottest::MakeInsert(1, custom);
    m_manager.options["Flag"] = "False";
    CSPConstraintRules rules(&m_data, &m_store);
    rules.CheckCustomSizeRange(element.get(), "Flag", macro);
    return m_manager.options["Flag"];
  }

  CustomSizeManager m_manager;
  RulesDataMgr m_data{&m_manager};
  Otpf::CSpecialPagesStore m_store;
};

TEST_F(SPCustomSizeTest, TheRangeIsInclusiveAndBothConditionsRefuse) {
  const char* staple1 = "@CM_PaperSize_Custom_CanSelectWhen_Staple1";
  struct Case {
    const char* what;
    const char* macro;
    LONG width, length;
    const char* flag;
  };
  const Case cases[] = {
      {"the smallest size", staple1, 1000, 1480, "False"},
      {"the largest width, short", staple1, 2970, 1480, "False"},
      {"narrower than the range", staple1, 999, 2000, "True"},
      {"shorter than the range", staple1, 1500, 1479, "True"},
      {"longer than the range", staple1, 1500, 4321, "True"},
      {"wider than the range", staple1, 2971, 2000, "True"},
      {"both conditions", staple1, 2161, 3560, "True"},
      {"width condition only", staple1, 2161, 3559, "False"},
      {"length condition only", staple1, 2160, 4320, "False"},
      {"a single condition never refuses", "@CM_PaperSize_Custom_CanSelectWhen_Staple2", 2970, 4320, "False"},
      {"conditions of 0 or less are never met", "@CM_PaperSize_Custom_CanSelectWhen_Staple4", 2970, 4320, "False"},
      {"unresolved: an empty range", "@CM_NoSuchMacro", 1, 0, "True"},
      {"unresolved: only 0 x 0 fits", "@CM_NoSuchMacro", 0, 0, "False"},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.macro, c.width, c.length), c.flag) << c.what;
  EXPECT_EQ(m_data.throughHandler, FlagSet{"Flag"});

  // The settings choose the macro's return: without corner stapling, no
  // conditions.
  m_manager.options["Staple"] = "None";
  EXPECT_EQ(Check(staple1, 2161, 3560), "False");
  CSPConstraintRules rules(&m_data, &m_store);
  const CustomSizeRange range = rules.ReadCustomSizeRange(staple1);
  EXPECT_EQ(range.maxLength, 432000);
  EXPECT_EQ(range.widthLimit, 0);
}

// A refused size stays refused whatever comes after it. Four flags are
// written without a look at their value when the size is a custom one; if an
// admitted custom size wrote "False" there, a page the finisher cannot take
// would go unflagged and the job be accepted. So both orders leave "True".
TEST_F(SPCustomSizeTest, AnAdmittedCustomSizeNeverClearsAnEarlierConflict) {
  for (const Otpf::SPMatrixList& list : Otpf::kSPMatrixLists) m_data.macros[list.macro] = {"A4", "Plain"};
  m_data.macros["@CM_PaperSize_Cannot_Invert"] = {"A3"};
  SpecialPagePaper a3;
  a3.size = "A3";
  SpecialPagePaper custom;
  custom.size = "SpecifySize";
  custom.width = 2000;
  custom.length = 2000;
  for (bool refusedFirst : {true, false}) {
    const int key = Otpf::kSPJobListKey;
    Otpf::CSP_ListViewDisplayInfo* jobs = Otpf::FindOrCreateSpecialPagesList(&m_store, &key);
    jobs->Reset();
    jobs->GetElements().push_back(refusedFirst ? ottest::MakeException(1, 1, a3) : ottest::MakeException(2, 2, custom));
    jobs->GetElements().push_back(refusedFirst ? ottest::MakeException(2, 2, custom) : ottest::MakeException(1, 1, a3));
    CSPConstraintRules rules(&m_data, &m_store);
    rules.Evaluate();
    for (const char* flag : {"SP_CNST_6663", "SP_CNST_6666", "SP_CNST_6668", "SP_CNST_PaperSize_CannotInvert"})
      EXPECT_EQ(m_manager.options[flag], "True") << flag << (refusedFirst ? " refused first" : " admitted first");
  }
}

TEST(SPCustomSizeTextTest, ReadingTheReturnText) {
  struct Case {
    const char* text;
    CustomSizeRange range;
  };
  const Case cases[] = {
      {"^RANGE(1,2,3,4)^>=WIDTH(5)^<LENGTH(6)-", {1, 2, 3, 4, 5, 6, ">=", "<"}},
      {"^RANGE( -1, +2,3x,4)-", {-1, 2, 3, 4, 0, 0, "", ""}},
      {"^RANGE(1,2,3,4)^<=LENGTH(7)^=WIDTH(9)^>HEIGHT(3)-", {1, 2, 3, 4, 0, 7, "", "<="}},
      // Numbers past 32 bits saturate.
      {"^RANGE(999999999999,-999999999999,3,4)^>WIDTH(123456789012)-",
       {2147483647, -2147483647 - 1, 3, 4, 2147483647, 0, ">", ""}},
      // Missing separators leave the rest 0; a "^" without ")" ends the
      // conditions.
      {"^RANGE(1 2 3 4)^>WIDTH(5-", {1, 0, 0, 0, 0, 0, "", ""}},
      {"^RANGE(1,2,3,4)^>WIDTH(5^>LENGTH(6)-", {1, 2, 3, 4, 5, 0, ">", ""}},
      {"^RANGE(1,2,3,4)^^^-", {1, 2, 3, 4, 0, 0, "", ""}},
      {"RANGE(1,2,3,4)-", {}},
      {"^RANGE(1,2,3,4)", {}},
      {"-^RANGE(1,2,3,4)", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const CustomSizeRange range = CSPConstraintRules::ParseCustomSizeRange(c.text);
    EXPECT_EQ(range.minWidth, c.range.minWidth) << c.text;
    EXPECT_EQ(range.minLength, c.range.minLength) << c.text;
    EXPECT_EQ(range.maxWidth, c.range.maxWidth) << c.text;
    EXPECT_EQ(range.maxLength, c.range.maxLength) << c.text;
    EXPECT_EQ(range.widthLimit, c.range.widthLimit) << c.text;
    EXPECT_EQ(range.lengthLimit, c.range.lengthLimit) << c.text;
    EXPECT_EQ(range.widthOperator, c.range.widthOperator) << c.text;
    EXPECT_EQ(range.lengthOperator, c.range.lengthOperator) << c.text;
  }
  // A long run of unclosed conditions is read in one pass.
  std::string many = "^RANGE(1,2,3,4)";
  for (int i = 0; i < 200000; ++i) many += "^>WIDTH(";
  many += "-";
  EXPECT_EQ(CSPConstraintRules::ParseCustomSizeRange(many).widthLimit, 0);

  EXPECT_TRUE(Otpf::CompareSizeLimit(">=", 5, 5));
  EXPECT_FALSE(Otpf::CompareSizeLimit(">", 5, 5));
  EXPECT_TRUE(Otpf::CompareSizeLimit("<", 5, 4));
  EXPECT_TRUE(Otpf::CompareSizeLimit("", 5, 0));
}

}  // namespace
