// The booklet limits and the booklet dialogs' own controls: the subset limit
// read from "MaxBookletNumber", the choices that lower the count to it, the
// count that turns the folding off, the dimmed units and the centre margin
// in inches.

#include "ui/tabs/BookletCreation.h"

#include <gtest/gtest.h>

#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "tests/support/SamplePrinter.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/TabsTestSupport.h"

namespace {

// Starts each test one sheet over the limit with every condition of the rule met, so a test shows
// what a single setting does by changing just that one.
class BookletTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // Custom subsets of 16 sheets, folded and stapled, over a limit of 15.
    Set({{"PDLKind", "RZL"},
         {"PageLayout", "Booklet"},
         {"Divide", "CustomSubsets"},
         {"BookletFinishing", "FoldAndStaple"},
         {"MaxBookletNumber", "Max_15"}});
    // The limit tests take the count from this table of numbers; the text form in the options is a
    // separate entry that a test adds when it needs it.
    m_data.numbers["SheetsPerSubsets"] = 16;
  }
  // Overwrites only the features named and leaves the others as they were, so successive calls in
  // a test build on each other.
  void Set(const std::vector<std::pair<const char*, const char*>>& settings) {
    for (const auto& [feature, option] : settings) m_manager.options[feature] = option;
  }

  // Declared before m_data, which is given its address on construction.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
};

TEST_F(BookletTest, TheLimitIsTheNumberAfterTheLastUnderscore) {
  struct Case {
    const char* option;
    int limit;
  };
  // The cases cover a plain number, several underscores, text without digits, nothing after the
  // underscore, and digits followed by letters.
  for (const Case& c : {Case{"Max_15", 15}, Case{"12", 12}, Case{"Max_1_7", 7}, Case{"Max_none", 0}, Case{"Max_", 0},
                        Case{"9sheets", 9}}) {
    SCOPED_TRACE(c.option);
    m_manager.options["MaxBookletNumber"] = c.option;
    // Starting from -1 shows that a limit of 0 was really written by the call and not left over.
    int limit = -1;
    EXPECT_TRUE(Otpf::ReadMaxBookletNumber(m_data, limit));
    EXPECT_EQ(limit, c.limit);
    EXPECT_EQ(Otpf::GetMaxBookletNumber(m_data), c.limit);
    EXPECT_EQ(Otpf::GetMaxBookletSheets(m_data), c.limit);
  }
  // With the option gone the two functions differ: the reader reports failure, while the getter
  // can only answer 0, the same as for "Max_none".
  m_manager.options.erase("MaxBookletNumber");
  int limit = -1;
  EXPECT_FALSE(Otpf::ReadMaxBookletNumber(m_data, limit));
  EXPECT_EQ(Otpf::GetMaxBookletNumber(m_data), 0);
}

TEST_F(BookletTest, TheLimitTestsNeedEverySettingAndACountOverTheLimit) {
  EXPECT_TRUE(Otpf::IsBookletSubsetOverMax(m_data));
  EXPECT_TRUE(Otpf::IsSheetsPerSubsetsOverLimit(m_data));
  EXPECT_TRUE(Otpf::IsCustomSubsetsOverMax(m_data, "Divide", "CustomSubsets"));
  // The stored "Divide" is still "CustomSubsets" here, so the false answer comes from the option
  // passed in.
  EXPECT_FALSE(Otpf::IsCustomSubsetsOverMax(m_data, "Divide", "AutoSubsets"));
  // The limit is the device's, whatever the page language.
  EXPECT_TRUE(Otpf::IsFoldAndStapleOverMax(m_data, "BookletFinishing", "FoldAndStaple")) << "RZL";
  Set({{"PDLKind", "PS"}});
  EXPECT_TRUE(Otpf::IsFoldAndStapleOverMax(m_data, "BookletFinishing", "FoldAndStaple"));
  // Again the argument decides: "FoldAndStaple" is still the stored finishing.
  EXPECT_FALSE(Otpf::IsFoldAndStapleOverMax(m_data, "BookletFinishing", "Fold"));

  m_data.numbers["SheetsPerSubsets"] = 15;
  EXPECT_FALSE(Otpf::IsBookletSubsetOverMax(m_data)) << "the limit itself is allowed";
  m_data.numbers["SheetsPerSubsets"] = 16;
  // From here on the count is over the limit again and one condition at a time is broken, the
  // previous one being restored first.
  Set({{"BookletFinishing", "Fold"}});
  EXPECT_FALSE(Otpf::IsBookletSubsetOverMax(m_data));
  Set({{"BookletFinishing", "FoldAndStaple"}, {"PageLayout", "None"}});
  EXPECT_FALSE(Otpf::IsBookletSubsetOverMax(m_data));
  Set({{"PageLayout", "Booklet"}});
  // Without its number the count cannot be read, and the test answers false although every other
  // condition holds.
  m_data.numbers.erase("SheetsPerSubsets");
  EXPECT_FALSE(Otpf::IsBookletSubsetOverMax(m_data)) << "an unreadable count";
}

// A limit that cannot be read limits nothing: every count would be over a
// limit of 0, and the folding would go off without cause.
TEST_F(BookletTest, AnUnreadableLimitLimitsNothing) {
  m_manager.options.erase("MaxBookletNumber");
  // A language other than "RZL" is set to show that the missing limit alone switches the three
  // tests off.
  Set({{"PDLKind", "PS"}});
  EXPECT_FALSE(Otpf::IsBookletSubsetOverMax(m_data));
  EXPECT_FALSE(Otpf::IsCustomSubsetsOverMax(m_data, "Divide", "CustomSubsets"));
  EXPECT_FALSE(Otpf::IsFoldAndStapleOverMax(m_data, "BookletFinishing", "FoldAndStaple"));
}

TEST_F(BookletTest, CustomSubsetsOverTheLimitAskUnderRzlAndTellTheChangeOtherwise) {
  Otpf::CCstHandler_Divide handler(&m_data.handlerTable, &m_data);
  // The text form feeds the list of causes, while the number 16 from SetUp feeds the limit test.
  m_manager.options["SheetsPerSubsets"] = "16";
  {
    Otpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "Divide", "CustomSubsets", why));
    EXPECT_EQ(why.GetActionCode(), static_cast<DWORD>(Otpf::CST_SELECTIONCHANGE));
    std::vector<std::string> causes;
    for (const Otpf::WhyCstEntry& cause : why.GetCauses()) {
      causes.push_back(cause.name + "=" + cause.value);
      EXPECT_EQ(cause.code, 0u);
    }
    // The comparison includes the order, which is the order in which the handler adds its causes.
    EXPECT_EQ(causes, (std::vector<std::string>{"SheetsPerSubsets=16", "PageLayout=Booklet", "Divide=CustomSubsets",
                                                "BookletFinishing=FoldAndStaple"}));
    Otpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.FindSolutions(0, 0, "Divide", "CustomSubsets", solutions));
    // The solution carries the limit taken from "Max_15", not the 16 sheets now set.
    EXPECT_TRUE(solutions.Contains("SheetsPerSubsets", "15"));
  }
  Set({{"PDLKind", "PS"}});
  {
    Otpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "Divide", "CustomSubsets", why));
    EXPECT_EQ(why.GetActionCode(), static_cast<DWORD>(Otpf::CST_CHANGE));
    // Outside "RZL" the handler returns before it adds a cause, so only the action code tells of
    // the change.
    EXPECT_TRUE(why.GetCauses().empty());
  }
  // Only the number drops to 15; the text form stays "16", and the handler still finds the count
  // within the limit.
  m_data.numbers["SheetsPerSubsets"] = 15;
  {
    Otpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "Divide", "CustomSubsets", why));
    EXPECT_EQ(why.GetActionCode(), 0u) << "within the limit the wrapped handler decides";
    Otpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.FindSolutions(0, 0, "Divide", "CustomSubsets", solutions));
    // An empty list shows that the lowered count is added only over the limit and that the wrapped
    // handler offers nothing of its own here.
    EXPECT_TRUE(solutions.GetList().empty());
  }
}

// Under every page language the count comes down to the limit, and the
// person is told.
TEST_F(BookletTest, FoldAndStapleOverTheLimitLowersTheCountWithItsMessage) {
  Otpf::CCstHandler_BookletFinishing handler(&m_data.handlerTable, &m_data);
  // Unlike custom subsets, this choice has no branch on the language, so both passes expect the
  // same action code and the same count.
  for (const char* language : {"RZL", "PS"}) {
    SCOPED_TRACE(language);
    Set({{"PDLKind", language}});
    Otpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "BookletFinishing", "FoldAndStaple", why));
    EXPECT_EQ(why.GetActionCode(), static_cast<DWORD>(Otpf::CST_CHANGE));
    Otpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.FindSolutions(0, 0, "BookletFinishing", "FoldAndStaple", solutions));
    EXPECT_TRUE(solutions.Contains("SheetsPerSubsets", "15"));
  }
  // The language is still "PS" from the last pass; only the count has changed, from 16 to 15.
  m_data.numbers["SheetsPerSubsets"] = 15;
  Otpf::CWhyCstInfo why;
  ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "BookletFinishing", "FoldAndStaple", why));
  EXPECT_EQ(why.GetActionCode(), 0u) << "within the limit the wrapped handler decides";
}

TEST_F(BookletTest, UnitsAreDimmedOutsideBookletsAndTheUnitTextWithoutACentreMargin) {
  // The wrapped handler answers CST_HIDE, which differs from CST_DIMOUT, so a passed-on answer can
  // be told from one the handler puts in its place.
  m_data.handlerTable.featureCodes["Units"] = Otpf::CST_HIDE;
  m_data.handlerTable.featureCodes["CenterMargin"] = 0;
  Otpf::CCstHandler_BookletCreationUnits creation(&m_data.handlerTable, &m_data);
  Otpf::CCstHandler_BookletFinishingUnits finishing(&m_data.handlerTable, &m_data);
  Otpf::CCstHandler_BookletCreationUnitsText creationText(&m_data.handlerTable, &m_data);
  Otpf::CCstHandler_BookletFinishingUnitsText finishingText(&m_data.handlerTable, &m_data);
  for (Otpf::ICstHandler* units :
       {static_cast<Otpf::ICstHandler*>(&creation), static_cast<Otpf::ICstHandler*>(&finishing)}) {
    // Each pass sets the layout anew, which the second handler needs because the first pass ends
    // with the option erased.
    Set({{"PageLayout", "Booklet"}});
    EXPECT_EQ(units->GetFeatureState("Units"), static_cast<DWORD>(Otpf::CST_HIDE)) << "the wrapped answer";
    Set({{"PageLayout", "None"}});
    EXPECT_EQ(units->GetFeatureState("Units"), static_cast<DWORD>(Otpf::CST_DIMOUT));
    m_manager.options.erase("PageLayout");
    EXPECT_EQ(units->GetFeatureState("Units"), static_cast<DWORD>(Otpf::CST_HIDE)) << "unreadable";
  }
  for (Otpf::ICstHandler* text :
       {static_cast<Otpf::ICstHandler*>(&creationText), static_cast<Otpf::ICstHandler*>(&finishingText)}) {
    // The layout is no booklet here and the text is still not dimmed: this handler looks at the
    // centre margin alone.
    Set({{"CenterMargin", "On"}, {"PageLayout", "None"}});
    EXPECT_EQ(text->GetFeatureState("CenterMargin"), 0u);
    Set({{"CenterMargin", "Off"}});
    EXPECT_EQ(text->GetFeatureState("CenterMargin"), static_cast<DWORD>(Otpf::CST_DIMOUT));
  }
}

// The centre margin box between its limits of 0 and 50 mm.
class MarginBox : public Otpf::CSpinEditBox_CenterMarginWidth {
 public:
  MarginBox(Otpf::IDataMgr* dataMgr) : CSpinEditBox_CenterMarginWidth(nullptr, dataMgr, nullptr, "SPN", 0, 10, true) {}
  // The limits are model values in tenths of a millimetre. ToDisplay compares against them to
  // choose between rounding and cutting.
  int GetMinValue() override { return 0; }
  int GetMaxValue() override { return 500; }
};

TEST_F(BookletTest, ACentreMarginInInchesIsKeptInWholeMillimetres) {
  MarginBox box(&m_data);
  struct Case {
    const char* units;
    int display;
    int model;
    int shownBack;
  };
  for (const Case& c : {
           // 0.5 in is 12.7 mm, kept as 13 mm, which shows as 0.5 in again.
           Case{"Inches", 50, 130, 50},
           Case{"Inches", -50, 130, 50},  // the sign is dropped
           Case{"Inches", 100, 250, 100},
           Case{"Millimeter", 125, 125, 125},
           // Points go through the decimal box's conversion, not to 0.
           Case{"Point", 72, 254, 72},
       }) {
    SCOPED_TRACE(std::string(c.units) + " " + std::to_string(c.display));
    Set({{"Units", c.units}});
    // For 50 in inches, 12700 thousandths of a millimetre round to 13 mm, which is 130. Going
    // back, 130 gives 51181, which rounds to 5 tenths and so to 50. For 100, 25400 rounds to 25
    // mm, and 250 gives 98425, which rounds to 10 tenths.
    EXPECT_EQ(box.ToModel(c.display), c.model);
    EXPECT_EQ(box.ToDisplay(c.model), c.shownBack);
  }
  // At the limits an inch value is cut, not rounded: 50 mm is 1.968 in.
  Set({{"Units", "Inches"}});
  // 500 is the maximum, so 196850 is cut to 19 tenths.
  EXPECT_EQ(box.ToDisplay(500), 190);
  // 499 lies inside the range, so 196456 is rounded, to 20 tenths.
  EXPECT_EQ(box.ToDisplay(499), 200);
  EXPECT_EQ(box.ToDisplay(0), 0);
}

}  // namespace

namespace {

// Runs the booklet dialog on a sample driver's sheet with scripted input, so the controls, the
// handlers and the data manager are tested together.
class BookletDialogTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet(ottest::kSampleA3Driver);
  }
};

// The sample's limit is 15 sheets: a count of 16 typed under a folded and
// stapled booklet in custom subsets turns the folding off.
TEST_F(BookletDialogTest, ACountOverTheLimitTurnsTheFoldingOff) {
  for (const auto& [feature, option] : std::vector<std::pair<const char*, const char*>>{
           {"PageLayout", "Booklet"}, {"Divide", "CustomSubsets"}, {"BookletFinishing", "FoldAndStaple"}})
    ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature;
  // The counts typed below are chosen around this limit, so the sample's own value is checked
  // first.
  ASSERT_EQ(Option("MaxBookletNumber"), "Max_15");
  // The lambda plays the user while the dialog is open. A failed ASSERT inside it returns from the
  // lambda, not from the test.
  const INT64 result = OpenDialog("DLG_D016_BookletCreation", [&](pal::ScriptedUser& user, HWND root) {
    EXPECT_EQ(Option("IsOpenBookletCreationDialog"), "True");
    HWND count = GetDlgItem(root, 5914);
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(user.Type(count, W("15")));
    // Leaving the box with Tab is what sets off the limit check in OnKillFocus; typing alone does
    // not reach it.
    ASSERT_TRUE(user.PressTab(count));
    EXPECT_EQ(Option("BookletFinishing"), "FoldAndStaple") << "the limit itself";
    ASSERT_TRUE(user.Type(count, W("16")));
    ASSERT_TRUE(user.PressTab(count));
    // The count was chosen last, so it stands and the finishing and folding give way.
    EXPECT_EQ(Option("BookletFinishing"), "Off");
    EXPECT_EQ(Option("FoldingType"), "Off");
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  // The count typed is kept at 16: with the finishing off, the limit no longer applies to it.
  EXPECT_EQ(Option("SheetsPerSubsets"), "16");
  EXPECT_EQ(Option("IsOpenBookletCreationDialog"), "False");
}

// Under the device's own language custom subsets over the limit ask
// first, listing the settings, and the accepted change lowers the count.
TEST_F(BookletDialogTest, CustomSubsetsOverTheLimitAskAndLowerTheCount) {
  ASSERT_EQ(Option("PDLKind"), "RZL");
  // "Divide" is left out on purpose of the rule: 16 sheets may be stored as long as the subsets
  // are not custom, and the click below completes the conditions.
  for (const auto& [feature, option] : std::vector<std::pair<const char*, const char*>>{
           {"PageLayout", "Booklet"}, {"BookletFinishing", "FoldAndStaple"}, {"SheetsPerSubsets", "16"}})
    ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature;
  const INT64 result = OpenDialog("DLG_D016_BookletCreation", [&](pal::ScriptedUser& user, HWND root) {
    ASSERT_TRUE(user.Click(GetDlgItem(root, 5913)));
    EXPECT_EQ(Option("Divide"), "CustomSubsets");
    // The count is already lowered while the dialog is still open, before OK is pressed.
    EXPECT_EQ(Option("SheetsPerSubsets"), "15");
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  // Exactly one box in the whole run: accepting the question brings up no second message about the
  // lowered count.
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u) << "the question";
  EXPECT_EQ(Option("SheetsPerSubsets"), "15");
}

// The units of the centre margin mean something only for a booklet.
TEST_F(BookletDialogTest, TheUnitsAreDimmedOutsideBooklets) {
  for (const char* layout : {"Booklet", "None"}) {
    SCOPED_TRACE(layout);
    ASSERT_EQ(Data().SetOptionString("PageLayout", layout), S_OK);
    OpenDialog("DLG_D016_BookletCreation", [&](pal::ScriptedUser& user, HWND root) {
      HWND inches = GetDlgItem(root, 5922);
      ASSERT_NE(inches, nullptr);
      // Visibility is checked for both layouts, so a disabled button outside booklets is dimmed
      // and not hidden.
      EXPECT_TRUE(IsWindowVisible(inches));
      EXPECT_EQ(IsWindowEnabled(inches) != FALSE, std::string(layout) == "Booklet");
      user.PressCancel(root);
    });
  }
}

}  // namespace
