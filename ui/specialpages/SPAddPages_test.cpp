// The add-inserts and add-exceptions dialogs: where they start from, how
// the selected rows load (several at once showing what they share), the
// edit captions, and OK with a list that would hold too many rows.

#include "ui/specialpages/SPAddPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

// The engine's answer to a plain choice is the choice itself; a flag raised
// through the constraints is set.
class PagesDialogDataMgr : public ottest::SpecialPagesDataMgr {
 public:
  using SpecialPagesDataMgr::SpecialPagesDataMgr;
  // Echoes the requested option as the solution and succeeds, so the values the tests read back
  // are the ones the dialog asked for, with no conflict resolution in between.
  bool SearchFinalSolutions(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                            Otpf::CFinalSolutionsInfo& out) override {
    out.SetSolution(feature, option);
    return true;
  }
  // Writes the option at once as well as recording the call, so a flag raised through the
  // constraints can be read back through Option().
  bool ApplyConstraintAction(const std::string& feature, const std::string& option, Otpf::ICstHandler*) override {
    applied.push_back(feature + "=" + option);
    return SUCCEEDED(SetOptionString(feature, option));
  }
  // Names a resource list for the "String" kind alone; any other kind fails.
  bool GetResourceDlls(const std::string& kind, WString& list) override {
    if (kind != "String") return false;
    list = W("strings.dll");
    return true;
  }
  // Knows the two ids of the too-many message, caption and text. The "%1" in the text is where the
  // feature's display name goes, which gives "InsertPages holds too many." below.
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    if (id == 4049) text = W("Too many");
    else if (id == 4050) text = W("%1 holds too many.");
    else return false;
    return true;
  }
  std::vector<std::string> applied;
};

// Runs the dialogs against a fake device model. m_manager is declared before m_data because m_data
// is built with its address, and so it is also destroyed after it.
class SPAddPagesTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    for (const char* feature :
         {"SPPaperType", "SPTray8Inserter", "SPCustomPageWidth", "SPCustomPageLength", "Units", "InsertQuantity",
          "InsertOptions", "InsertPages", "ExceptionPages", "ExceptionDuplex", "SPPaperSizeNoChange",
          "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange", "IsOpenAddInsertsDialog",
          "IsOpenAddExceptionsDialog", "CoverPrintingOptions", "BackCoverPrintingOptions", "DocProp"})
      m_manager.features.push_back(feature);
    // The defaults come from m_defaults, the values a paper attribute falls back to when the
    // selected rows differ in it. A feature added to this list needs an entry there too, as at()
    // throws for a missing key.
    for (const char* feature : {"SPPaperSize", "SPPaperColor", "SPPaperType", "ExceptionDuplex"})
      m_manager.attributes.features[{feature, "DefaultOption"}] = {m_defaults.at(feature)};
    m_manager.attributes.features[{"InsertQuantity", "DefaultOption"}] = {"1"};
    m_manager.attributes.features[{"ExceptionPages", "DefaultOption"}] = {""};
    // The highest page the tests type is 520, well under this maximum, so the too-many cases are
    // refused for the number of rows and not for a page number out of range.
    for (const char* feature : {"InsertPages", "ExceptionPages"})
      m_manager.attributes.features[{feature, "*MaxValue:"}] = {"9999"};
    // The display names equal the feature names, which makes the expected message text easy to
    // predict.
    m_data.displayNames["InsertPages"] = W("InsertPages");
    m_data.displayNames["ExceptionPages"] = W("ExceptionPages");
    m_data.descriptionStrings[Otpf::kSPStringEditInserts] = W("Edit Inserts");
    m_data.descriptionStrings[Otpf::kSPStringEditExceptions] = W("Edit Page Ranges");
    // The log is shared by the whole process, so it is emptied here and again in TearDown; a box
    // left by another test would upset the counts.
    pal::ClearMessageBoxLog();
  }
  void TearDown() override {
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }
  // Asks for the list on every call instead of keeping a pointer, so the tests and the dialogs
  // work on the same job list of m_info.
  Otpf::CSP_ListViewDisplayInfo* List() { return Otpf::GetJobSpecialPagesList(&m_info); }
  // Returns "-" for a feature that was never written. That keeps it apart from an empty text,
  // which is a real result here, such as the pages of an insert before the first page.
  std::string Option(const std::string& feature) {
    const auto it = m_manager.options.find(feature);
    return it != m_manager.options.end() ? it->second : "-";
  }
  // Sets what the list is waiting for; the tests switch between adding and editing this way.
  void Pending(int operation) { List()->SetPendingOperation(&operation); }
  // Marks the rows at these positions selected.
  void Select(std::initializer_list<int> rows) {
    // Counts list positions from 0 and advances once per element. Rows not named get state 0, so a
    // call replaces the earlier selection and Select({}) clears it.
    int row = 0;
    for (const auto& element : List()->GetElements())
      element->SetItemState(std::find(rows.begin(), rows.end(), row++) != rows.end() ? Otpf::kSPItemSelected : 0);
  }

  const std::map<std::string, std::string> m_defaults{
      {"SPPaperSize", "A4"}, {"SPPaperColor", "Auto"}, {"SPPaperType", "Plain"}, {"ExceptionDuplex", "None"}};
  ottest::FakeDeviceModelMgr m_manager;
  PagesDialogDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

TEST_F(SPAddPagesTest, TheInsertsDialogStartsFromOneSelectedInsertOrWhenEditing) {
  Otpf::CDlgAddInserts dialog(&m_info, &m_data, "DLG_D036_AddInserts", true);
  // Nothing is selected yet, so there is nothing to load.
  EXPECT_FALSE(dialog.HasPagesToLoad());
  List()->PlaceElement(MakeInsert(2));
  List()->PlaceElement(MakeInsert(5));
  Select({0});
  EXPECT_TRUE(dialog.HasPagesToLoad());
  // Two selected rows are too many while no edit is pending; the pending edit below lifts that
  // limit for the same selection.
  Select({0, 1});
  EXPECT_FALSE(dialog.HasPagesToLoad());
  Pending(Otpf::kSPOperationEdit);
  EXPECT_TRUE(dialog.HasPagesToLoad());
  EXPECT_TRUE(dialog.IsEditMode());
  dialog.SetTitleFromString(Otpf::kSPStringEditInserts);
  EXPECT_EQ(dialog.GetTitle(), W("Edit Inserts"));
}

// Several selected inserts load as one: the pages in list order, what they
// share, and each paper attribute that differs at its default with its
// no-change feature "On".
TEST_F(SPAddPagesTest, SelectedInsertsLoadWhatTheyShare) {
  SpecialPagePaper a3;
  a3.size = "A3";
  SpecialPagePaper customMm;
  customMm.size = "SpecifySize";
  // Same width and length as customMm, with just the unit name changed. The two are expected to
  // count as one custom size, and Units then loads as "Inches".
  SpecialPagePaper customPoints = customMm;
  customPoints.units = "Point";
  // Here the width differs, so there is no shared custom size and the size falls back to A4 with
  // its no-change feature "On".
  SpecialPagePaper customOther = customMm;
  customOther.width = 1000;
  struct Row {
    int page;
    SpecialPagePaper paper;
    int quantity;
    const char* tray8;
  };
  // The rows to select, then the options expected after loading. sizeKept is the expected value of
  // SPPaperSizeNoChange: "A4" with "Off" is a shared A4, "A4" with "On" is the default standing in
  // for sizes that differ.
  struct LoadCase {
    const char* name;
    std::vector<Row> rows;
    const char* pages;
    const char* placement;
    const char* size;
    const char* sizeKept;
    const char* units;
    const char* quantity;
    const char* tray8;
  };
  // Quantity and inserter have no no-change feature checked here: quantities 2 and 3 load as 1,
  // and the inserter loads as "On" when both rows use it. Page 0 loads as placement "Before" with
  // no pages.
  const LoadCase cases[] = {
      {"one insert", {{5, a3, 3, "On"}}, "5", "After", "A3", "Off", "Millimeter", "3", "On"},
      {"three of one paper", {{2, {}, 1, "Off"}, {5, {}, 1, "Off"}, {9, {}, 1, "Off"}}, "2, 5, 9", "After", "A4",
       "Off", "Millimeter", "1", "Off"},
      {"sizes differ", {{2, a3, 1, "Off"}, {5, {}, 1, "Off"}}, "2, 5", "After", "A4", "On", "Millimeter", "1", "Off"},
      {"one custom size in mm and points", {{2, customMm, 1, "Off"}, {5, customPoints, 1, "Off"}}, "2, 5", "After",
       "SpecifySize", "Off", "Inches", "1", "Off"},
      {"custom sizes differ", {{2, customMm, 1, "Off"}, {5, customOther, 1, "Off"}}, "2, 5", "After", "A4", "On",
       "Millimeter", "1", "Off"},
      {"before the first page", {{0, {}, 1, "Off"}}, "", "Before", "A4", "Off", "Millimeter", "1", "Off"},
      {"quantities differ", {{2, {}, 2, "Off"}, {5, {}, 3, "Off"}}, "2, 5", "After", "A4", "Off", "Millimeter", "1",
       "Off"},
      {"the inserter for some", {{2, {}, 1, "On"}, {5, {}, 1, "Off"}}, "2, 5", "After", "A4", "Off", "Millimeter",
       "1", "Off"},
      {"the inserter for all", {{2, {}, 1, "On"}, {5, {}, 1, "On"}}, "2, 5", "After", "A4", "Off", "Millimeter", "1",
       "On"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the rows of the case before, which would otherwise be loaded along with the new
    // ones.
    List()->Reset();
    for (const Row& row : c.rows)
      List()->PlaceElement(MakeInsert(row.page, row.paper, row.quantity, row.tray8, Otpf::kSPItemSelected));
    // Several rows load only while editing, one row also while adding. An insert brings its page
    // along even then, unlike a page range, whose pages are cleared when adding.
    Pending(c.rows.size() > 1 ? Otpf::kSPOperationEdit : Otpf::kSPOperationAddInserts);
    // The options outlive a case, so the "Inches" left by the points case would otherwise be the
    // starting unit of the next one.
    m_manager.options["Units"] = "Millimeter";
    Otpf::CDlgAddInserts dialog(&m_info, &m_data, "DLG_D036_AddInserts", true);
    ASSERT_TRUE(dialog.HasPagesToLoad());
    dialog.LoadFromList();
    EXPECT_EQ(Option("InsertPages"), c.pages);
    EXPECT_EQ(Option("InsertOptions"), c.placement);
    EXPECT_EQ(Option("SPPaperSize"), c.size);
    EXPECT_EQ(Option("SPPaperSizeNoChange"), c.sizeKept);
    // No case varies colour or type, so their no-change features stay "Off" even where the size
    // differs.
    EXPECT_EQ(Option("SPPaperColorNoChange"), "Off");
    EXPECT_EQ(Option("SPPaperTypeNoChange"), "Off");
    EXPECT_EQ(Option("Units"), c.units);
    EXPECT_EQ(Option("InsertQuantity"), c.quantity);
    EXPECT_EQ(Option("SPTray8Inserter"), c.tray8);
  }
}

// Loading reads the selected rows only when the first of them is one of the
// dialog's kind: a selected cover first, or nothing selected, loads nothing.
TEST_F(SPAddPagesTest, NothingLoadsWithoutASelectedRowOfTheDialogsKind) {
  // The cover stands first and is selected, the insert behind it is selected too, and the page
  // range is not.
  SpecialPagePaper a3;
  a3.size = "A3";
  List()->PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly", a3, "Both", "Off", Otpf::kSPItemSelected));
  List()->PlaceElement(MakeInsert(2, a3, 1, "Off", Otpf::kSPItemSelected));
  List()->PlaceElement(MakeException(3, 7, a3));
  // Neither the rows' A3 nor the default A4, so a load of either kind would show.
  m_manager.options["SPPaperSize"] = "Letter";
  Pending(Otpf::kSPOperationEdit);
  // An insert is selected, but the cover ahead of it decides, so even the dialog of the insert's
  // own kind loads nothing.
  Otpf::CDlgAddInserts(&m_info, &m_data, "DLG_D036_AddInserts", true).LoadFromList();
  Otpf::CDlgAddExceptions(&m_info, &m_data, "DLG_D037_AddExceptions", true).LoadFromList();
  Select({});
  Otpf::CDlgAddExceptions(&m_info, &m_data, "DLG_D037_AddExceptions", true).LoadFromList();
  EXPECT_EQ(Option("SPPaperSize"), "Letter");
  EXPECT_EQ(Option("SPCustomPageWidth"), "-");
  EXPECT_EQ(Option("ExceptionPages"), "-");
}

TEST_F(SPAddPagesTest, SelectedPageRangesLoadTheirPagesAndSides) {
  // The two ranges share their paper and differ in their sides, so just the sides fall back to the
  // default, "None", with their no-change feature "On". A range with equal ends, 9 to 9, is
  // written as a single page.
  List()->PlaceElement(MakeException(3, 7, {}, "OneSided"));
  List()->PlaceElement(MakeException(9, 9, {}, "DuplexLongEdge"));
  Select({0, 1});
  Pending(Otpf::kSPOperationEdit);
  Otpf::CDlgAddExceptions dialog(&m_info, &m_data, "DLG_D037_AddExceptions", true);
  ASSERT_TRUE(dialog.HasPagesToLoad());
  dialog.LoadFromList();
  EXPECT_EQ(Option("ExceptionPages"), "3-7, 9");
  EXPECT_EQ(Option("ExceptionDuplexNoChange"), "On");
  EXPECT_EQ(Option("ExceptionDuplex"), "None");
  EXPECT_EQ(Option("SPPaperSizeNoChange"), "Off");
  EXPECT_EQ(Option("SPPaperSize"), "A4");
  dialog.SetTitleFromString(Otpf::kSPStringEditExceptions);
  EXPECT_EQ(dialog.GetTitle(), W("Edit Page Ranges"));

  // Adding next to one selected range takes its paper, not its pages.
  SpecialPagePaper a3;
  a3.size = "A3";
  List()->Reset();
  List()->PlaceElement(MakeException(3, 7, a3, "OneSided"));
  Select({0});
  Pending(Otpf::kSPOperationAddExceptions);
  // A leftover text, so that the empty result below shows the load cleared it.
  m_manager.options["ExceptionPages"] = "12";
  // The same dialog object is used again: what it can load follows the list's present selection
  // and operation, not those at its construction.
  ASSERT_TRUE(dialog.HasPagesToLoad());
  dialog.LoadFromList();
  EXPECT_EQ(Option("SPPaperSize"), "A3");
  EXPECT_EQ(Option("ExceptionDuplex"), "OneSided");
  EXPECT_EQ(Option("ExceptionPages"), "");
}

// OK adds the rows and stores them; a list that would hold too many rows is
// explained, the dialog stays open with its flag up and nothing is stored.
TEST_F(SPAddPagesTest, OkStoresTheRowsOrExplainsTooMany) {
  // The options are written straight to the model, standing in for choices made in the dialog; the
  // quantity is served as a number instead.
  m_manager.options["InsertOptions"] = "After";
  m_manager.options["SPPaperType"] = "Plain";
  m_manager.options["SPTray8Inserter"] = "Off";
  m_manager.options["Units"] = "Millimeter";
  m_data.numbers["InsertQuantity"] = 1;
  m_manager.options["InsertPages"] = "2, 5, 9";
  m_manager.options["IsOpenAddInsertsDialog"] = "True";
  Pending(Otpf::kSPOperationAddInserts);
  Otpf::CDlgAddInserts inserts(&m_info, &m_data, "DLG_D036_AddInserts", true);
  inserts.OnOK(nullptr);
  EXPECT_EQ(Option("IsOpenAddInsertsDialog"), "False");
  // "2, 5, 9" gives one row per page.
  ASSERT_EQ(List()->GetElements().size(), 3u);
  ASSERT_FALSE(m_data.summary.empty());
  EXPECT_TRUE(pal::MessageBoxLog().empty());

  // A copy of what the first OK stored, to compare with after the refused one.
  const std::vector<BYTE> stored = m_data.summary;
  // 10 to 257 is 248 pages; with the 3 rows already there the list would reach 251.
  m_manager.options["InsertPages"] = "10-257";
  inserts.OnOK(nullptr);
  EXPECT_EQ(List()->GetElements().size(), 3u);
  EXPECT_EQ(m_data.summary, stored);
  // The first OK had set this to "False", so the refused OK itself raised it again.
  EXPECT_EQ(Option("IsOpenAddInsertsDialog"), "True");
  auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(pal::utf::ToUtf8(boxes[0].caption), "Too many");
  EXPECT_EQ(pal::utf::ToUtf8(boxes[0].text), "InsertPages holds too many.");

  // Page ranges: more than the list holds.
  pal::ClearMessageBoxLog();
  std::string pages;
  // Gives 251 pages, 20, 22 and so on up to 520. The step of 2 keeps them from being neighbours,
  // so they stay 251 separate ranges.
  for (int page = 20; page < 20 + 2 * 251; page += 2) pages += std::to_string(page) + ",";
  m_manager.options["ExceptionPages"] = pages;
  m_manager.options["ExceptionDuplex"] = "None";
  Pending(Otpf::kSPOperationAddExceptions);
  Otpf::CDlgAddExceptions exceptions(&m_info, &m_data, "DLG_D037_AddExceptions", true);
  exceptions.OnOK(nullptr);
  // The three inserts of the first OK remain, with none of the ranges added.
  EXPECT_EQ(List()->GetElements().size(), 3u);
  EXPECT_EQ(Option("IsOpenAddExceptionsDialog"), "True");
  boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(pal::utf::ToUtf8(boxes[0].text), "ExceptionPages holds too many.");
  // Cancel lowers the flag that the refused OK had left up.
  exceptions.OnCancel(nullptr);
  EXPECT_EQ(Option("IsOpenAddExceptionsDialog"), "False");
}

}  // namespace
