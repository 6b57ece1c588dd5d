/*
 * Checks the list of special pages: covers, inserts and page ranges with a paper of their own. A
 * test sets features and their attributes on a fake device model manager, calls one of the list's
 * operations with the data manager built on it, and compares the outcome. The operations take
 * pages, paper and placement from those features, so a test must set them before the call.
 * Outcomes are read as a result code, the rows written as short strings, the changed flag and the
 * rows kept for undo. Tests that loop over a case table use one list and one manager for all
 * cases, so they reset the list each time.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "ui/specialpages/SPTestSupport.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

// Names just the size; the other paper fields keep the defaults of SpecialPagePaper.
SpecialPagePaper Paper(const std::string& size) {
  SpecialPagePaper paper;
  paper.size = size;
  return paper;
}

using RowList = std::vector<std::string>;

class SPAddEditTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so attributes a test overrides or erases are back
  // for the next one.
  void SetUp() override {
    m_manager.AddFeature("InsertOptions", {"After", "Before"});
    m_manager.AddFeature("ExceptionDuplex", {"None", "OneSided", "DuplexLongEdge"});
    m_manager.AddFeature("CoverPrintingOptions", {"Blank", "Front", "Back", "Both"});
    m_manager.AddFeature("BackCoverPrintingOptions", {"Blank", "Front", "Back", "Both"});
    // The value EveryAddResetsTheCoverPrintingOptions expects to find again after an add.
    m_manager.attributes.features[{"CoverPrintingOptions", "DefaultOption"}] = {"Blank"};
    m_manager.attributes.features[{"BackCoverPrintingOptions", "DefaultOption"}] = {"Blank"};
    // Gives both page lists a largest page. The insert tests replace it with 10 or -1, or erase
    // it, to move the end of an open range such as "5-".
    for (const char* pages : {"InsertPages", "ExceptionPages"})
      m_manager.attributes.features[{pages, "*MaxValue:"}] = {"999"};
    // With the switches off an edit takes the paper from the options.
    // EditingInsertsChangesPaperOrMovesThem turns one on to see the old colour kept.
    for (const char* noChange :
         {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange"})
      Set(noChange, "Off");
  }
  void Set(const std::string& feature, const std::string& option) { m_manager.options[feature] = option; }
  // The rows as "page:size", "*" for a selected one.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const auto& element : m_list.GetElements()) {
      // Inserts and one-page ranges would read alike without the "i": "i4:A4" is an insert at page
      // 4, "4:A4" a range of that page. An insert with page 0 reads "iBefore". For covers the page
      // text is replaced altogether.
      std::string page = pal::utf::ToUtf8(element->GetPageText(&m_data));
      if (element->GetKind() == Otpf::kSPFrontCover) page = "front";
      if (element->GetKind() == Otpf::kSPBackCover) page = "back";
      if (element->GetKind() == Otpf::kSPInsert) page = "i" + page;
      rows.push_back(page + ":" + element->GetPaperSize() + (element->IsSelected() ? "*" : ""));
    }
    return rows;
  }
  // Takes row indexes from 0 and sets the state of each row, so rows not named lose their
  // selection and Select({}) clears it all. The counter has to advance for unselected rows too, or
  // the indexes would drift.
  void Select(std::set<int> rows) {
    int row = 0;
    for (const auto& element : m_list.GetElements())
      element->SetItemState(rows.count(row++) != 0 ? Otpf::kSPItemSelected : 0);
  }
  // Both options stay set after the call, and a later edit reads "InsertPages" again. The paper is
  // whatever the options hold at that moment.
  int AddInserts(const std::string& pages, const std::string& where = "After") {
    Set("InsertPages", pages);
    Set("InsertOptions", where);
    return m_list.AddInserts(&m_data);
  }
  // Sets the paper size as well, and it stays set: a test that edits afterwards must set
  // "SPPaperSize" again if it wants another one.
  int AddExceptions(const std::string& pages, const std::string& size = "A4") {
    Set("ExceptionPages", pages);
    Set("SPPaperSize", size);
    return m_list.AddExceptions(&m_data);
  }

  // Declared before m_data because m_data is constructed with its address; members are built in
  // declaration order and destroyed in reverse.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::SpecialPagesDataMgr m_data{&m_manager};
  Otpf::CSP_ListViewDisplayInfo m_list;
};

TEST_F(SPAddEditTest, InsertsGoWhereTheirPagesAre) {
  // Rows already present are built on A3 and the added ones are expected on A4, so the expected
  // rows show on which side of an old row a new one landed.
  struct Case {
    const char* what;
    std::vector<std::string> present;  // "iN", "eF-L" placed first
    std::string pages;
    std::string where;
    int result;
    RowList rows;
  } cases[] = {
      {"0-2 after: one before the first page too", {}, "0-2", "After", 0, {"iBefore:A4", "i1:A4", "i2:A4"}},
      {"5- ends at the largest page", {}, "5-", "After", 0, {"i5:A4", "i6:A4", "i7:A4", "i8:A4", "i9:A4", "i10:A4"}},
      {"a second insert after 4 goes behind the first", {"i4"}, "4", "After", 0, {"i4:A3", "i4:A4"}},
      {"behind a range that starts at its page, before one that starts later",
       {"e4-6", "e7-8"}, "4", "After", 0, {"4-6:A3", "i4:A4", "7-8:A3"}},
      {"a range starting behind the page comes after", {"e5-6"}, "4", "After", 0, {"i4:A4", "5-6:A3"}},
      {"before the first page, behind the inserts there", {"i0", "i3"}, "", "Before", 0,
       {"iBefore:A3", "iBefore:A4", "i3:A3"}},
      {"pages running backwards are refused", {}, "5-3", "After", 1, {}},
      {"a page past a record's pages is refused", {}, "70000", "After", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_list.Reset();
    for (const std::string& p : c.present) {
      // "i4" gives page 4, and "i0" an insert before the first page.
      if (p[0] == 'i') m_list.PlaceElement(MakeInsert(std::stoi(p.substr(1)), Paper("A3")));
      if (p[0] == 'e') {
        // For "e4-6" the dash is at index 2: substr(1, 1) is "4" and substr(3) is "6".
        const size_t dash = p.find('-');
        m_list.PlaceElement(MakeException(std::stoi(p.substr(1, dash - 1)), std::stoi(p.substr(dash + 1)), Paper("A3")));
      }
    }
    // Ends the open list "5-" at page 10, which makes the six rows 5 to 10 of the second case.
    m_manager.attributes.features[{"InsertPages", "*MaxValue:"}] = {"10"};
    EXPECT_EQ(AddInserts(c.pages, c.where), c.result);
    // For a refused case the rows are not compared; the changed flag below stands for them.
    if (c.result == 0) {
      EXPECT_EQ(Rows(), c.rows);
    }
    EXPECT_EQ(m_list.IsChanged(), c.result == 0);
    // Clears the flag so that a successful case cannot make a following refused one look changed.
    m_list.SetChanged(false);
  }
}

// The limit is 250 inserts, and it is checked against the rows present plus all pages of the
// request. From 248 rows, "5-" up to page 10 would add six and reach 254, "0-1" adds two and
// reaches exactly 250, and "3" would then be the 251st.
TEST_F(SPAddEditTest, TheInsertLimitCountsEveryPageOfTheList) {
  for (int i = 0; i < 248; ++i) m_list.PlaceElement(MakeInsert(1));
  m_manager.attributes.features[{"InsertPages", "*MaxValue:"}] = {"10"};
  EXPECT_EQ(AddInserts("5-"), Otpf::kSPResultRefused);
  // A refused list adds none of its pages, not even the two that would still have fitted.
  EXPECT_EQ(m_list.GetElements().size(), 248u);
  EXPECT_EQ(AddInserts("0-1"), Otpf::kSPResultChanged) << "page 0 and page 1 make 250";
  EXPECT_EQ(m_list.GetElements().size(), 250u);
  EXPECT_EQ(AddInserts("3"), Otpf::kSPResultRefused);
  // Without a "*MaxValue:" an open end runs to the record's last page.
  m_list.Reset();
  m_manager.attributes.features.erase({"InsertPages", "*MaxValue:"});
  // Pages 65530 to 65535 make six rows; 65535 is the largest number 16 bits hold.
  EXPECT_EQ(AddInserts("65530-"), Otpf::kSPResultChanged);
  EXPECT_EQ(m_list.GetElements().size(), 6u);
  EXPECT_EQ(m_list.GetElements().back()->GetPageNumber(), 65535);
  // Running to 65535 from page 1 asks for 65535 inserts, far over the limit.
  EXPECT_EQ(AddInserts("1-"), Otpf::kSPResultRefused);
  // A negative largest page refuses every page list.
  m_manager.attributes.features[{"InsertPages", "*MaxValue:"}] = {"-1"};
  EXPECT_EQ(AddInserts("2"), Otpf::kSPResultRefused);
  // "Before" needs no page list.
  EXPECT_EQ(AddInserts("", "Before"), Otpf::kSPResultChanged);
}

TEST_F(SPAddEditTest, BeforeTheFirstPageAddsNothingBehindAFrontCover) {
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
  // The answer is still "changed" although no row is added, so a caller cannot take that result as
  // proof of a new row.
  EXPECT_EQ(AddInserts("", "Before"), Otpf::kSPResultChanged);
  EXPECT_EQ(Rows(), (RowList{"front:A4"}));
}

TEST_F(SPAddEditTest, EveryAddResetsTheCoverPrintingOptions) {
  // Both start away from "Blank", otherwise the reset could not be seen.
  Set("CoverPrintingOptions", "Both");
  Set("BackCoverPrintingOptions", "Back");
  AddExceptions("3");
  EXPECT_EQ(m_manager.options["CoverPrintingOptions"], "Blank");
  EXPECT_EQ(m_manager.options["BackCoverPrintingOptions"], "Blank");
}

// A keyword the record list has no number for would be stored as another
// option's number: the add is refused and nothing changes.
TEST_F(SPAddEditTest, AnOptionWithoutANumberIsNotAdded) {
  // "Grey" is offered by the feature, so the refusals below come from its missing number and not
  // from an unknown option.
  m_manager.AddFeature("SPPaperColor", {"Auto", "White", "Blue", "Grey"});
  Set("SPPaperColor", "Grey");
  m_manager.AddFeature("CoverOptions", {"None", "FrontOnly", "BackOnly", "Both", "BothDifferent"});
  Set("CoverOptions", "FrontOnly");
  EXPECT_EQ(AddInserts("2"), Otpf::kSPResultRefused);
  EXPECT_EQ(AddExceptions("2"), Otpf::kSPResultRefused);
  // The covers go through the same check as inserts and ranges.
  EXPECT_EQ(m_list.ApplyCoverOptions(&m_data), Otpf::kSPResultRefused);
  EXPECT_TRUE(m_list.GetElements().empty());
  EXPECT_FALSE(m_list.IsChanged());
  // Pages past 16 bits likewise.
  Set("SPPaperColor", "White");
  // 65536 is the first number that no longer fits 16 bits. The largest page of 999 from SetUp does
  // not hold back a page named outright, since 65535 is accepted.
  EXPECT_EQ(AddExceptions("65536"), Otpf::kSPResultRefused);
  EXPECT_EQ(AddExceptions("65535"), Otpf::kSPResultChanged);
}

// Each case adds to a single range 1-10 on A4. The same paper merges when the pages overlap or
// touch: 11 touches 10 and gives 1-11, while 12 leaves page 11 free and stays apart. A different
// paper takes its pages away from the old range, so 4-5 on A3 leaves 1-3 and 6-10.
TEST_F(SPAddEditTest, RangesOfOnePaperJoinAndOtherPapersGiveWay) {
  struct Case {
    const char* what;
    std::string pages;
    std::string size;
    RowList rows;
  } cases[] = {
      {"another paper in the middle cuts the range", "4-5", "A3", {"1-3:A4", "4-5:A3", "6-10:A4"}},
      {"an overlap joins", "8-12", "A4", {"1-12:A4"}},
      {"an adjacent page joins", "11", "A4", {"1-11:A4"}},
      {"a gap stays", "12", "A4", {"1-10:A4", "12:A4"}},
      {"another paper over the start", "1-4", "A3", {"1-4:A3", "5-10:A4"}},
      {"another paper over the end", "9-15", "A3", {"1-8:A4", "9-15:A3"}},
      {"another paper over all of it", "1-10", "A3", {"1-10:A3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_list.Reset();
    ASSERT_EQ(AddExceptions("1-10"), Otpf::kSPResultChanged);
    EXPECT_EQ(AddExceptions(c.pages, c.size), Otpf::kSPResultChanged);
    EXPECT_EQ(Rows(), c.rows);
    // The undo list holds the rows of one earlier list, not a history of steps. The single row
    // here is 1-10 as it stood before the second add, and the first add's empty list is gone.
    ASSERT_EQ(m_list.GetUndoList().size(), 1u) << "the undo is the list before";
  }
}

TEST_F(SPAddEditTest, RangesGoBetweenCoversAndInserts) {
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "BothDifferent"));
  m_list.PlaceElement(MakeInsert(0));
  m_list.PlaceElement(MakeInsert(3));
  m_list.PlaceElement(MakeInsert(5));
  m_list.PlaceElement(MakeCover(Otpf::kSPBackCover, "BothDifferent"));
  // The page list need not be in order. Page 2 goes ahead of the insert at 3, and 5-6 ahead of the
  // insert at 5, because a range stands before an insert at the page it starts with.
  EXPECT_EQ(AddExceptions("5-6, 2", "A3"), Otpf::kSPResultChanged);
  EXPECT_EQ(Rows(), (RowList{"front:A4", "iBefore:A4", "2:A3", "i3:A4", "5-6:A3", "i5:A4", "back:A4"}));
}

TEST_F(SPAddEditTest, The251stRangeIsRefusedAndNothingChanges) {
  std::string pages;
  // The odd pages 1 to 499 make 250 ranges. The even pages between them stay free, since
  // neighbours on one paper would join into a single range.
  for (int page = 1; page <= 499; page += 2) pages += std::to_string(page) + " ";
  ASSERT_EQ(AddExceptions(pages), Otpf::kSPResultChanged);
  ASSERT_EQ(m_list.GetElements().size(), 250u);
  // Gives the refused add a selection it could lose; the flag is cleared and the undo size noted
  // for the same purpose.
  m_list.GetElements().front()->SetItemState(Otpf::kSPItemSelected);
  m_list.SetChanged(false);
  const size_t undo = m_list.GetUndoList().size();
  // Page 1000 touches no range, so it would have to be a row of its own, the 251st.
  EXPECT_EQ(AddExceptions("1000"), Otpf::kSPResultTooManyExceptions);
  EXPECT_EQ(m_list.GetElements().size(), 250u);
  EXPECT_TRUE(m_list.GetElements().front()->IsSelected());
  EXPECT_EQ(m_list.GetUndoList().size(), undo);
  EXPECT_FALSE(m_list.IsChanged());
  // Another paper over a whole range takes its place.
  EXPECT_EQ(AddExceptions("3", "A3"), Otpf::kSPResultChanged);
  EXPECT_EQ(m_list.GetElements().size(), 250u);
}

TEST_F(SPAddEditTest, EditingRangesKeepsTheirPagesAndJoinsThem) {
  ASSERT_EQ(AddExceptions("1-3, 7-9"), 0);
  ASSERT_EQ(AddExceptions("4-6", "A3"), 0);
  // The three ranges touch but stay apart while their papers differ.
  ASSERT_EQ(Rows(), (RowList{"1-3:A4", "4-6:A3", "7-9:A4"}));
  Select({0, 2});
  Set("SPPaperSize", "A3");
  // IsEditingSeveral is asked with an edit pending and two rows selected.
  int pending = Otpf::kSPOperationEdit;
  m_list.SetPendingOperation(&pending);
  EXPECT_TRUE(m_list.IsEditingSeveral());
  // With several ranges selected the pages stay and just the paper changes. 1-3 and 7-9 turn to
  // A3, meet 4-6 which is A3 already, and the three become 1-9, still selected.
  EXPECT_EQ(m_list.EditExceptions(&m_data), Otpf::kSPResultChanged);
  EXPECT_EQ(Rows(), (RowList{"1-9:A3*"})) << "the first edited range took in the others";
  // The three rows from before the edit, against one row in the list now.
  EXPECT_EQ(m_list.GetUndoList().size(), 3u);

  // One range takes its pages from the page list.
  m_list.Reset();
  ASSERT_EQ(AddExceptions("1-3, 7-9"), 0);
  Select({1});
  // The edited row is 7-9. Moved to 2-8 it gives up page 9, which then belongs to no range, and
  // takes pages 2 and 3 from 1-3, leaving page 1 there.
  Set("ExceptionPages", "2-8");
  Set("SPPaperSize", "A3");
  EXPECT_EQ(m_list.EditExceptions(&m_data), Otpf::kSPResultChanged);
  EXPECT_EQ(Rows(), (RowList{"1:A4", "2-8:A3"}));
  EXPECT_EQ(m_list.GetUndoList().size(), 2u) << "the list before the edit";

  Select({});
  EXPECT_EQ(m_list.EditExceptions(&m_data), Otpf::kSPResultWrongSelection);
  // A selection exists now, but it is an insert, which is as wrong for editing ranges as no
  // selection at all.
  m_list.PlaceElement(MakeInsert(4, {}, 1, "Off", Otpf::kSPItemSelected));
  EXPECT_EQ(m_list.EditExceptions(&m_data), Otpf::kSPResultWrongSelection);
}

// Ranges loaded from a stored value can overlap; an edit that joins
// others cuts them, and past 250 ranges the edit is refused whole.
TEST_F(SPAddEditTest, AnEditThatWouldNeedMoreThan250RangesIsRefused) {
  m_list.PlaceElement(MakeException(1, 1000, Paper("A4")));
  // The even pages 2 to 252 are 126 selected ranges lying inside 1-1000. Changing their paper cuts
  // the long range into 127 pieces: 1, 3 and so on to 251, then 253-1000. Together that is 253
  // ranges, over the limit of 250.
  for (int page = 2; page <= 252; page += 2) {
    auto element = MakeException(page, page, Paper("Letter"));
    element->SetItemState(Otpf::kSPItemSelected);
    // Appended straight to the elements to build the overlap a loaded value can have.
    m_list.GetElements().push_back(std::move(element));
  }
  m_list.ClearUndoList();
  m_list.PlaceElement(MakeInsert(1));
  // Saves the 128 rows present now, one long range, 126 short ones and the insert, so the size
  // check below has a known number to find.
  m_list.SaveUndoSnapshot();
  const RowList before = Rows();
  Set("SPPaperSize", "A3");
  EXPECT_EQ(m_list.EditExceptions(&m_data), Otpf::kSPResultTooManyExceptions);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(m_list.GetUndoList().size(), before.size());
  EXPECT_FALSE(m_list.IsChanged());
}

TEST_F(SPAddEditTest, EditingInsertsChangesPaperOrMovesThem) {
  ASSERT_EQ(AddInserts("2, 5"), 0);
  Select({0, 1});
  Set("SPPaperSize", "A3");
  // The quantity is read from the data manager's numbers, not from the manager's text options.
  m_data.numbers["InsertQuantity"] = 3;
  // With this switch on, the "Blue" set next must be ignored and both inserts keep the colour they
  // were added with.
  Set("SPPaperColorNoChange", "On");
  Set("SPPaperColor", "Blue");
  EXPECT_EQ(m_list.EditInserts(&m_data), Otpf::kSPResultChanged);
  EXPECT_EQ(Rows(), (RowList{"i2:A3*", "i5:A3*"}));
  EXPECT_EQ(m_list.GetElements().front()->GetQuantity(), 3);
  EXPECT_EQ(m_list.GetElements().front()->GetPaperColor(), "White") << "its switch keeps each colour";

  // One insert whose page list names another page moves.
  Select({0});
  // The selected insert is at page 2, so 7 is a new place: it is put behind the one at 5 and loses
  // its selection. With two inserts selected, as above, the pages stay.
  Set("InsertPages", "7");
  EXPECT_TRUE(m_list.InsertPagesDiffer(&m_data, m_list.GetElements().front().get()));
  EXPECT_EQ(m_list.EditInserts(&m_data), Otpf::kSPResultChanged);
  EXPECT_EQ(Rows(), (RowList{"i5:A3", "i7:A3"}));
  EXPECT_EQ(m_list.GetUndoList().size(), 2u);
  // A refused move leaves the list as it was.
  Select({0});
  // Backwards pages are refused as they are when adding. The insert must not have been taken out
  // by then, so its row and selection are checked.
  Set("InsertPages", "9-3");
  EXPECT_EQ(m_list.EditInserts(&m_data), Otpf::kSPResultRefused);
  EXPECT_EQ(Rows(), (RowList{"i5:A3*", "i7:A3"}));
  // Page 5 is where the insert already stands, so the page list asks for no move.
  Set("InsertPages", "5");
  EXPECT_FALSE(m_list.InsertPagesDiffer(&m_data, m_list.GetElements().front().get()));
}

TEST_F(SPAddEditTest, CoversFollowCoverOptions) {
  m_manager.AddFeature("CoverOptions", {"None", "FrontOnly", "BackOnly", "Both", "BothDifferent"});
  // The table shows when inserts before the first page survive a front cover. In a list without
  // covers they give way: "i0", "i0", "i3" becomes front and i3. Where a cover was there already
  // they stay, as in "front", "i0" with "Both". An expected 7 means the list was left unchanged.
  struct Case {
    const char* what;
    std::vector<std::string> present;  // "front", "back", "iN"
    std::string covers;
    int result;  // of the operation the option names
    RowList rows;
  } cases[] = {
      {"front on an empty list", {}, "FrontOnly", 0, {"front:A4"}},
      {"front takes the leading inserts before the first page", {"i0", "i0", "i3"}, "FrontOnly", 0,
       {"front:A4", "i3:A4"}},
      {"front replaces a back cover and leaves the inserts", {"i0", "back"}, "FrontOnly", 0,
       {"front:A4", "iBefore:A4"}},
      {"the same front cover again is unchanged", {"front"}, "FrontOnly", 7, {"front:A4"}},
      {"back replaces a front cover", {"front", "i2"}, "BackOnly", 0, {"i2:A4", "back:A4"}},
      {"the same back cover again is unchanged", {"back"}, "BackOnly", 7, {"back:A4"}},
      {"both on inserts before the first page", {"i0", "i4"}, "Both", 0, {"front:A4", "i4:A4", "back:A4"}},
      {"the same pair again is unchanged", {"front", "back"}, "BothDifferent", 7, {"front:A4", "back:A4"}},
      {"both replace a front cover", {"front", "i0"}, "Both", 0, {"front:A4", "iBefore:A4", "back:A4"}},
      {"none removes both", {"front", "i2", "back"}, "None", 0, {"i2:A4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_list.Reset();
    for (const std::string& p : c.present) {
      // Covers already present are built with the option under test, so applying the same option
      // again finds an equal cover and reports it unchanged.
      if (p == "front") m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, c.covers, {}, "Blank"));
      if (p == "back") m_list.PlaceElement(MakeCover(Otpf::kSPBackCover, c.covers, {}, "Blank"));
      if (p[0] == 'i') m_list.PlaceElement(MakeInsert(std::stoi(p.substr(1))));
    }
    // All cover options are set anew for each case, so none depends on what an earlier case left
    // behind.
    Set("CoverOptions", c.covers);
    Set("CoverPrintingOptions", "Blank");
    Set("BackCoverPrintingOptions", "Blank");
    Set("SPPaperSize2nd", "A4");
    Set("SPPaperColor2nd", "White");
    // Calls the one operation that belongs to the option, because the others would report
    // unchanged without doing anything. RemoveCovers answers with a bool, which is mapped to the
    // same 0 and 7.
    int result = 0;
    if (c.covers == "FrontOnly") result = m_list.ApplyFrontCover(&m_data);
    if (c.covers == "BackOnly") result = m_list.ApplyBackCover(&m_data);
    if (c.covers == "Both" || c.covers == "BothDifferent") result = m_list.ApplyBothCovers(&m_data);
    if (c.covers == "None") result = m_list.RemoveCovers() ? 0 : 7;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Rows(), c.rows);
    // Through the option, an unchanged cover is no refusal.
    EXPECT_EQ(m_list.ApplyCoverOptions(&m_data), Otpf::kSPResultChanged);
    EXPECT_EQ(Rows(), c.rows);
  }
  // The operations act only on their own option.
  Set("CoverOptions", "BackOnly");
  EXPECT_EQ(m_list.ApplyFrontCover(&m_data), Otpf::kSPResultUnchanged);
  EXPECT_EQ(m_list.ApplyBothCovers(&m_data), Otpf::kSPResultUnchanged);
  // A "FrontOnly" front cover can be taken away without an undo.
  m_list.Reset();
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
  // The first call removes the cover and the second finds none. The undo list stays empty
  // throughout, so the removal cannot be undone from it.
  EXPECT_TRUE(m_list.RemoveFrontOnlyCover());
  EXPECT_FALSE(m_list.RemoveFrontOnlyCover());
  EXPECT_TRUE(m_list.GetUndoList().empty());
}

TEST_F(SPAddEditTest, ARangesPageTextIsItsPages) {
  // A range of one page is written without a dash, and a row that is no range gives an empty text.
  auto range = MakeException(5, 9);
  auto single = MakeException(4, 4);
  EXPECT_EQ(m_list.GetExceptionPagesText(range.get()), "5-9");
  EXPECT_EQ(m_list.GetExceptionPagesText(single.get()), "4");
  EXPECT_EQ(m_list.GetExceptionPagesText(MakeInsert(3).get()), "");
  EXPECT_TRUE(Otpf::IsFirstPageLower(single.get(), range.get()));
}

}  // namespace
