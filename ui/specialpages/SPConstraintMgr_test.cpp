/*
 * Checks the restriction lists in two settings. The first fixture scripts the option codes by hand
 * and checks which codes count, which elements they hit, and that Update replaces the lists and
 * puts the dialog flags back. The second opens real sample sheets and shows that two sheets keep
 * separate managers and flags. In both, an element counts as restricted only after Update has run
 * on the manager being asked.
 */
#include "ui/specialpages/SPConstraintMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/display/DisplayTestSupport.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

// The manager is built directly here, without a sheet, so its lists start empty in each test.
class SPConstraintMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Codes as the constraint engine gives them while the add dialogs are
    // open: 6 refuses a choice, 9 dims and 10 hides an option.
    m_data.handlerTable.optionCodes = {
        {"CoverOptions", {{"BothDifferent", 9}, {"Both", 6}}},
        {"CoverPrintingOptions", {{"Back", 10}}},
        {"ExceptionDuplex", {{"DuplexShortEdge", 9}, {"OneSided", 6}}},
        {"SPPaperSize", {{"A3", 10}, {"Letter", 5}}},
        {"SPPaperType", {{"Transparency", 9}, {"Thick2", 6}}},
        {"SPPaperColor", {{"Pink", 10}}},
        {"SPTray8Inserter", {{"On", 10}}},
    };
  }

  // Declared ahead of m_data, which is built with its address.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otpf::CSPConstraintMgr m_constraints;
};

TEST_F(SPConstraintMgrTest, DimmedAndHiddenOptionsRestrictTheElementsThatUseThem) {
  // Each paper changes one attribute, so a restricted element below can be traced to a single
  // option.
  SpecialPagePaper a3;
  a3.size = "A3";
  SpecialPagePaper transparency;
  transparency.type = "Transparency";
  SpecialPagePaper thick2;
  thick2.type = "Thick2";
  SpecialPagePaper letter;
  letter.size = "Letter";
  SpecialPagePaper pink;
  pink.color = "Pink";
  struct Case {
    const char* name;
    std::unique_ptr<Otpf::CSPElement> element;
    bool restricted;
  };
  // Most features pair an option that restricts with one that does not, such as "BothDifferent"
  // with 9 and "Both" with 6. Colour and inserter are hidden with 10 and still expected to
  // restrict nothing. The last two rows use restricted paper, so the range check on the kind is
  // the one thing that can make them false.
  Case cases[] = {
      {"plain cover", MakeCover(Otpf::kSPFrontCover, "FrontOnly"), false},
      {"dimmed cover option", MakeCover(Otpf::kSPFrontCover, "BothDifferent"), true},
      {"back cover, dimmed cover option", MakeCover(Otpf::kSPBackCover, "BothDifferent"), true},
      {"refused cover option", MakeCover(Otpf::kSPFrontCover, "Both"), false},
      {"hidden printing", MakeCover(Otpf::kSPBackCover, "BackOnly", {}, "Back"), true},
      {"cover on hidden size", MakeCover(Otpf::kSPFrontCover, "FrontOnly", a3), true},
      {"cover on dimmed type", MakeCover(Otpf::kSPFrontCover, "FrontOnly", transparency), true},
      {"cover on refused type", MakeCover(Otpf::kSPFrontCover, "FrontOnly", thick2), false},
      {"cover on a size of another code", MakeCover(Otpf::kSPFrontCover, "FrontOnly", letter), false},
      {"cover on hidden colour", MakeCover(Otpf::kSPFrontCover, "FrontOnly", pink), false},
      {"cover from the hidden inserter", MakeCover(Otpf::kSPFrontCover, "FrontOnly", {}, "Both", "On"), false},
      {"plain insert", MakeInsert(3), false},
      {"insert on hidden size", MakeInsert(3, a3), true},
      {"insert on dimmed type", MakeInsert(3, transparency), true},
      {"insert from the hidden inserter", MakeInsert(3, {}, 1, "On"), false},
      {"range on dimmed sides", MakeException(2, 4, {}, "DuplexShortEdge"), true},
      {"range on refused sides", MakeException(2, 4, {}, "OneSided"), false},
      {"range on dimmed type", MakeException(2, 4, transparency), true},
      {"range on hidden colour", MakeException(2, 4, pink), false},
      {"kind 0 on hidden size", MakeCover(0, "BothDifferent", a3), false},
      {"kind 5 on dimmed type", MakeCover(5, "BothDifferent", transparency), false},
  };
  // Before the first Update the lists are empty, so even the elements marked restricted pass.
  for (const Case& c : cases) EXPECT_FALSE(m_constraints.IsElementRestricted(&m_data, c.element.get())) << c.name;
  m_constraints.Update(&m_data);
  for (const Case& c : cases)
    EXPECT_EQ(m_constraints.IsElementRestricted(&m_data, c.element.get()), c.restricted) << c.name;
  // A null element is not restricted, even with filled lists.
  EXPECT_FALSE(m_constraints.IsElementRestricted(&m_data, nullptr));
}

TEST_F(SPConstraintMgrTest, UpdateReplacesTheListsAndLeavesTheOpenFlagsAsTheyWere) {
  // The third flag, IsOpenAddExceptionsDialog, is deliberately given no value, which makes its
  // read fail.
  m_manager.options["IsOpenAddCoversDialog"] = "True";  // that dialog is open
  m_manager.options["IsOpenAddInsertsDialog"] = "False";
  m_constraints.Update(&m_data);
  EXPECT_EQ(m_manager.options["IsOpenAddCoversDialog"], "True");
  // A flag already "False" must come back as "False", not as the "True" held during the update.
  EXPECT_EQ(m_manager.options["IsOpenAddInsertsDialog"], "False");
  // A flag that cannot be read is written back as it read: empty.
  EXPECT_EQ(m_data.writes, (std::vector<std::string>{
                               "IsOpenAddCoversDialog=True", "IsOpenAddInsertsDialog=True",
                               "IsOpenAddExceptionsDialog=True", "IsOpenAddCoversDialog=True",
                               "IsOpenAddInsertsDialog=False", "IsOpenAddExceptionsDialog="}));
  // "Thick2" has code 6 and is left out; "Transparency" has 9 and is listed.
  EXPECT_EQ(m_constraints.GetPaperTypes(), (std::vector<std::string>{"Transparency"}));

  // Drops one feature's codes and changes another's, so the second Update must both empty a list
  // and refill one. "A3" was in the size list before and must not appear twice.
  m_data.handlerTable.optionCodes.erase("SPPaperType");
  m_data.handlerTable.optionCodes["SPPaperSize"] = {{"A4", 9}, {"A3", 10}};
  m_constraints.Update(&m_data);
  EXPECT_TRUE(m_constraints.GetPaperTypes().empty());
  // The sizes come in the order the states are given.
  EXPECT_EQ(m_constraints.GetPaperSizes(), (std::vector<std::string>{"A4", "A3"}));
  // The features left unchanged still hold one entry after two updates, which shows the lists are
  // cleared and not added to.
  EXPECT_EQ(m_constraints.GetCoverOptions(), (std::vector<std::string>{"BothDifferent"}));
  EXPECT_EQ(m_constraints.GetPrintingOptions(), (std::vector<std::string>{"Back"}));
  EXPECT_EQ(m_constraints.GetDuplexOptions(), (std::vector<std::string>{"DuplexShortEdge"}));
}

// On the MultiOffice 6500 a transparency is dimmed for covers while the
// add-covers dialog is open. Each sheet has its own manager, computed from
// its own settings and never touching another sheet's open dialogs.
class SPConstraintMgrSheetTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    OpenSampleSheet(ottest::kSampleA3Driver);
  }
  void TearDown() override {
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
  // Starts from an empty text, and the result of the read is not checked.
  static std::string Option(Otpf::IDataMgr& data, const char* feature) {
    std::string option;
    data.GetOptionString(feature, option);
    return option;
  }
};

TEST_F(SPConstraintMgrSheetTest, TwoSheetsHaveTwoManagers) {
  // A second printer on the same driver, so the two sheets differ in their settings and not in
  // their constraints.
  HANDLE otherPrinter = Install(W("Office 2"), ottest::kSampleA3Driver);
  ottest::OemUIRef otherObject;
  ottest::OemUISheetDouble otherCore(otherPrinter, W("Office 2"), DM_USER_DEFAULT);
  // The sheet is made by this message; its context can be taken only afterwards.
  ASSERT_EQ(otherCore.Send(otherObject.get(), PROPSHEETUI_REASON_INIT), S_OK);
  Otui::CSystemUIInfo* otherInfo = &otherObject->Sheet()->Context();
  Otpf::IDataMgr& data = m_object->DataMgr();
  Otpf::IDataMgr& otherData = otherObject->DataMgr();

  Otpf::CSPConstraintMgr* constraints = Otpf::CSPConstraintMgr::GetInstance(SheetInfo());
  Otpf::CSPConstraintMgr* otherConstraints = Otpf::CSPConstraintMgr::GetInstance(otherInfo);
  ASSERT_NE(constraints, nullptr);
  ASSERT_NE(otherConstraints, nullptr);
  EXPECT_NE(constraints, otherConstraints);
  // A second call for the same sheet gives the same manager, so the lists of an earlier Update are
  // kept.
  EXPECT_EQ(Otpf::CSPConstraintMgr::GetInstance(SheetInfo()), constraints);

  // The other sheet's add-covers dialog is open.
  ASSERT_EQ(otherData.SetOptionString("IsOpenAddCoversDialog", "True"), S_OK);
  // Opening a dialog on the other sheet has not raised this sheet's flag.
  ASSERT_EQ(Option(data, "IsOpenAddCoversDialog"), "False");
  SpecialPagePaper transparency;
  transparency.type = "Transparency";
  const auto cover = MakeCover(Otpf::kSPFrontCover, "FrontOnly", transparency);
  const auto insert = MakeInsert(2, transparency);

  // No add dialog of this sheet is open, yet the transparency is found, because Update raises the
  // flags itself while it collects.
  constraints->Update(&data);
  EXPECT_EQ(constraints->GetPaperTypes(), (std::vector<std::string>{"Transparency"}));
  EXPECT_TRUE(constraints->IsElementRestricted(&data, cover.get()));
  // The constraint concerns covers, but the paper types go into one list for every kind, so an
  // insert on a transparency is restricted as well.
  EXPECT_TRUE(constraints->IsElementRestricted(&data, insert.get()));
  EXPECT_FALSE(constraints->IsElementRestricted(&data, MakeCover(Otpf::kSPFrontCover, "FrontOnly").get()));
  for (const char* flag : {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"})
    EXPECT_EQ(Option(data, flag), "False") << flag;
  // The update of the first sheet wrote its flags through its own data manager and left this one
  // up.
  EXPECT_EQ(Option(otherData, "IsOpenAddCoversDialog"), "True");
  EXPECT_EQ(Option(otherData, "IsOpenAddInsertsDialog"), "False");
  // Nothing updated the other sheet's manager.
  EXPECT_FALSE(otherConstraints->IsElementRestricted(&otherData, cover.get()));

  otherConstraints->Update(&otherData);
  EXPECT_TRUE(otherConstraints->IsElementRestricted(&otherData, cover.get()));
  // The flag was "True" before this update and has to come back so, not as "False".
  EXPECT_EQ(Option(otherData, "IsOpenAddCoversDialog"), "True");
  EXPECT_EQ(Option(data, "IsOpenAddCoversDialog"), "False");

  // TearDown closes just the fixture's own sheet, so the second one is ended here, after the last
  // use of otherInfo, otherData and otherConstraints, which belong to it.
  otherCore.Send(otherObject.get(), PROPSHEETUI_REASON_DESTROY);
}

}  // namespace
