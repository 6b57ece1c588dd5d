/*
 * Exercises the list behind the special-pages view by changing it directly and comparing the
 * outcome as short row strings such as "3-5:Page range*". A typical test places elements, selects
 * rows, sets the focused row, runs one operation and then checks rows, undo list and changed flag.
 * Undo also depends on the last operation code, which the tests set themselves before they ask for
 * it. The fixture's data manager and its device model manager stand behind the list's feature
 * reads and writes, so cover choices and dialog states are checked or set there.
 */
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "ui/specialpages/SPConstraintMgr.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

// GoogleTest builds a new fixture for each test, so a test starts with an empty list; the tests
// that loop over cases on differing lists call Reset themselves.
class SPListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ottest::AddSpecialPageTexts(m_data);
    m_manager.features.push_back("CoverOptions");  // the list keeps its covers' choice there
  }

  // "page:type" of every row, with "*" for a selected one.
  std::vector<std::string> Rows(const Otpf::CSP_ListViewDisplayInfo::ElementList& elements) {
    std::vector<std::string> rows;
    for (const auto& element : elements)
      rows.push_back(pal::utf::ToUtf8(element->GetPageText(&m_data)) + ":" +
                     pal::utf::ToUtf8(element->GetTypeText(&m_data)) + (element->IsSelected() ? "*" : ""));
    return rows;
  }
  std::vector<std::string> Rows() { return Rows(m_list.GetElements()); }
  // Writes the state of each row, so rows not named lose their selection and Select({}) clears it
  // all. Row numbers past the end have no effect.
  void Select(std::set<int> rows) {
    int row = 0;
    for (const auto& element : m_list.GetElements())
      element->SetItemState(rows.count(row++) != 0 ? Otpf::kSPItemSelected : 0);
  }
  // The row must exist, since advancing a list iterator past the end is undefined. The list keeps
  // ownership of the returned element.
  Otpf::CSPElement* At(int row) {
    auto it = m_list.GetElements().begin();
    std::advance(it, row);
    return it->get();
  }
  // The setters take a pointer, so the helpers pass the address of their own parameter, which is
  // valid for the length of the call; the list holds the code in an int.
  void SetLast(int code) { m_list.SetLastOperation(&code); }
  void SetPending(int code) { m_list.SetPendingOperation(&code); }
  std::string CoverOptions() {
    // "?" tells an option that was never set from one set to "None".
    const auto it = m_manager.options.find("CoverOptions");
    return it != m_manager.options.end() ? it->second : "?";
  }

  // Declared before m_data, which receives its address, and therefore also destroyed after it.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otpf::CSP_ListViewDisplayInfo m_list;
};

// Elements go in out of order on purpose, starting with the back cover, so each later one has to
// find its place in front of it. The two A3 inserts tell apart rows that would read the same.
TEST_F(SPListTest, PlacesElementsByTheOrderRules) {
  SpecialPagePaper a3;
  a3.size = "A3";
  m_list.PlaceElement(MakeCover(Otpf::kSPBackCover, "BothDifferent"));
  m_list.PlaceElement(MakeInsert(5));
  // A range is placed by its first page: 3-5 stands before the insert at page 3 as well as the one
  // at page 5, though it ends at 5.
  m_list.PlaceElement(MakeException(3, 5));
  // Page 0 stands for an insert before the first page and shows as "Before".
  m_list.PlaceElement(MakeInsert(0));
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "BothDifferent"));
  m_list.PlaceElement(MakeInsert(2));
  m_list.PlaceElement(MakeInsert(5, a3));  // behind the earlier one at page 5
  m_list.PlaceElement(MakeInsert(3));      // behind the range that starts at 3
  m_list.PlaceElement(MakeInsert(0, a3));  // behind the earlier one before page 1
  m_list.PlaceElement(MakeException(7, 9));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Front cover:Cover", "Before:Insert", "Before:Insert", "2:Insert",
                                              "3-5:Page range", "3:Insert", "5:Insert", "5:Insert",
                                              "7-9:Page range", "Back cover:Cover"}));
  // Rows 2 and 7 are the second inserts at page 0 and page 5, so A3 there shows that an equal
  // place means behind the earlier element.
  EXPECT_EQ(At(2)->GetPaperSize(), "A3");
  EXPECT_EQ(At(7)->GetPaperSize(), "A3");
  EXPECT_EQ(m_list.PlaceElement(nullptr), nullptr);
}

// After a deletion the row after the focused one, or else the last row,
// carries the selection.
TEST_F(SPListTest, DeletingMovesTheSelection) {
  struct Case {
    const char* name;
    std::set<int> selected;
    int focused;
    std::vector<std::string> rows;
  };
  // Rows count from 0 and hold pages 1 to 4. With rows 1 and 2 deleted and the focus on 1, the
  // next row that stays is page 4, now row 1. With rows 0 and 2 deleted and the focus on 0, it is
  // page 2. If no row stays behind the focus, or the focus is -1, the last remaining row is
  // selected.
  const Case cases[] = {
      {"the last row, focused", {3}, 3, {"1:Insert", "2:Insert", "3:Insert*"}},
      {"a middle row, focused", {1}, 1, {"1:Insert", "3:Insert*", "4:Insert"}},
      {"two rows from the focused one", {1, 2}, 1, {"1:Insert", "4:Insert*"}},
      {"rows apart, the first focused", {0, 2}, 0, {"2:Insert*", "4:Insert"}},
      {"the focus on a row that stays", {1}, 0, {"1:Insert", "3:Insert*", "4:Insert"}},
      {"the focus on the last row, which stays", {1}, 3, {"1:Insert", "3:Insert", "4:Insert*"}},
      {"no focused row", {0}, -1, {"2:Insert", "3:Insert", "4:Insert*"}},
      {"every row", {0, 1, 2, 3}, 0, {}},
  };
  for (const Case& c : cases) {
    m_list.Reset();
    for (int page = 1; page <= 4; ++page) m_list.PlaceElement(MakeInsert(page));
    Select(c.selected);
    m_list.SetFocusedRow(c.focused);
    // Lowered here so that the check below sees the flag raised by the deletion itself.
    m_list.SetChanged(false);
    EXPECT_TRUE(m_list.DeleteSelected(&m_data)) << c.name;
    EXPECT_EQ(Rows(), c.rows) << c.name;
    EXPECT_TRUE(m_list.IsChanged()) << c.name;
    // The undo holds the whole list from before the deletion, all four rows, not just the deleted
    // ones.
    EXPECT_EQ(m_list.GetUndoList().size(), 4u) << c.name;
  }
}

TEST_F(SPListTest, DeletingNothingChangesNothing) {
  EXPECT_FALSE(m_list.DeleteSelected(&m_data));
  m_list.PlaceElement(MakeInsert(1));
  EXPECT_FALSE(m_list.CanDelete());
  EXPECT_FALSE(m_list.DeleteSelected(&m_data));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:Insert"}));
  // Both checks also cover PlaceElement: placing an element neither saves an undo nor raises the
  // changed flag; the operations built on it have to do that.
  EXPECT_TRUE(m_list.GetUndoList().empty());
  EXPECT_FALSE(m_list.IsChanged());
}

TEST_F(SPListTest, DeleteAllKeepsEveryElementForTheUndo) {
  EXPECT_FALSE(m_list.CanDeleteAll());
  EXPECT_FALSE(m_list.DeleteAll(&m_data));
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
  m_list.PlaceElement(MakeInsert(2));
  m_list.PlaceElement(MakeException(4, 6));
  Select({1});
  // The address is kept to show below that the element moves into the undo list instead of being
  // copied.
  const Otpf::CSPElement* insert = At(1);
  EXPECT_TRUE(m_list.CanDeleteAll());
  EXPECT_TRUE(m_list.DeleteAll(&m_data));
  EXPECT_TRUE(m_list.GetElements().empty());
  EXPECT_TRUE(m_list.HasNoSelection());
  EXPECT_EQ(CoverOptions(), "None");
  ASSERT_EQ(m_list.GetUndoList().size(), 3u);
  EXPECT_EQ(std::next(m_list.GetUndoList().begin())->get(), insert);  // the element itself

  SetLast(Otpf::kSPOperationDeleteAll);
  EXPECT_TRUE(m_list.CanUndo(&m_data));
  EXPECT_TRUE(m_list.Undo(&m_data));
  // The insert returns selected because its item state travelled with it.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Front cover:Cover", "2:Insert*", "4-6:Page range"}));
  EXPECT_EQ(CoverOptions(), "FrontOnly");
}

TEST_F(SPListTest, UndoOfAnAddSelectsTheRowBeforeTheFirstAddedOne) {
  SpecialPagePaper a3;
  a3.size = "A3";
  struct Case {
    const char* name;
    int operation;
    std::vector<int> addedPages;  // inserts added
    std::vector<std::string> rows;
  };
  // The added rows decide the selection. Inserts at page 3 land behind the range 3-5 as rows 3 and
  // 4, so row 2, the range, is selected. The insert before the first page becomes row 1, behind
  // the cover, so row 0 is selected. The one at page 9 becomes row 4, so row 3 is selected.
  const Case cases[] = {
      {"inserts after page 3", Otpf::kSPOperationAddInserts, {3, 3},
       {"Front cover:Cover", "2:Insert", "3-5:Page range*", "5:Insert"}},
      {"an insert before the first page", Otpf::kSPOperationAddInserts, {0},
       {"Front cover:Cover*", "2:Insert", "3-5:Page range", "5:Insert"}},
      {"an insert at the end", Otpf::kSPOperationAddInserts, {9},
       {"Front cover:Cover", "2:Insert", "3-5:Page range", "5:Insert*"}},
  };
  for (const Case& c : cases) {
    m_list.Reset();
    m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
    m_list.PlaceElement(MakeInsert(2));
    m_list.PlaceElement(MakeException(3, 5));
    m_list.PlaceElement(MakeInsert(5));
    Select({1});  // the selection before the add is not what comes back
    // The snapshot has to come before the new elements are placed, or the undo would bring them
    // back too.
    m_list.SaveUndoSnapshot();
    Select({});
    for (int page : c.addedPages) m_list.PlaceElement(MakeInsert(page, a3))->SetItemState(Otpf::kSPItemSelected);
    SetLast(c.operation);
    EXPECT_TRUE(m_list.Undo(&m_data)) << c.name;
    EXPECT_EQ(Rows(), c.rows) << c.name;
    EXPECT_TRUE(m_list.GetUndoList().empty()) << c.name;
    EXPECT_TRUE(m_list.IsChanged()) << c.name;
  }

  // Covers added to an empty list: nothing left, nothing selected.
  m_list.Reset();
  // This snapshot is of an empty list, so an empty undo list can be a valid state to return to;
  // the last operation code is what says there is something to undo.
  m_list.SaveUndoSnapshot();
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
  SetLast(Otpf::kSPOperationAddCovers);
  EXPECT_TRUE(m_list.Undo(&m_data));
  EXPECT_TRUE(m_list.GetElements().empty());
  EXPECT_EQ(CoverOptions(), "None");
}

TEST_F(SPListTest, UndoOfADeleteBringsTheRowsBackSelectedAndOnlyOnce) {
  m_list.PlaceElement(MakeInsert(1));
  m_list.PlaceElement(MakeInsert(2));
  m_list.PlaceElement(MakeException(3, 4));
  Select({1, 2});
  m_list.SetFocusedRow(1);
  ASSERT_TRUE(m_list.DeleteSelected(&m_data));
  SetLast(Otpf::kSPOperationDelete);
  // Rows 1 and 2 are gone and nothing follows the focused row, so the selection fell to row 0. The
  // undo below takes it away again and restores the selection from before the deletion.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:Insert*"}));
  EXPECT_TRUE(m_list.CanUndo(&m_data));
  EXPECT_TRUE(m_list.Undo(&m_data));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:Insert", "2:Insert*", "3-4:Page range*"}));
  // The undo is one level deep.
  EXPECT_EQ(m_list.GetLastOperation(), Otpf::kSPOperationUndoDone);
  EXPECT_FALSE(m_list.CanUndo(&m_data));
  EXPECT_FALSE(m_list.Undo(&m_data));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:Insert", "2:Insert*", "3-4:Page range*"}));
  // The code for no operation refuses an undo just as the code for a finished undo does.
  SetLast(Otpf::kSPOperationNone);
  EXPECT_FALSE(m_list.Undo(&m_data));
}

// Undo brings nothing back that cannot be added now.
TEST_F(SPListTest, UndoIsBlockedByDisabledDialogsAndRestrictedOptions) {
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
  m_list.PlaceElement(MakeInsert(2));
  Select({1});
  m_list.SetFocusedRow(1);
  // The snapshot holds the cover as well as the deleted insert, since it is of the whole list.
  // That is why a disabled covers dialog blocks the undo below, although no cover was deleted.
  ASSERT_TRUE(m_list.DeleteSelected(&m_data));
  SetLast(Otpf::kSPOperationDelete);
  EXPECT_TRUE(m_list.CanUndo(&m_data));

  struct Case {
    const char* feature;
    DWORD state;
    bool blocked;
  };
  const Case cases[] = {
      {"OpenAddCovers", 9, true},      {"OpenAddCovers", 10, false}, {"OpenAddInserts", 9, true},
      {"OpenAddExceptions", 9, false},  // the snapshot holds no range
  };
  for (const Case& c : cases) {
    // The assignment replaces the whole table, so each case runs with one dialog state alone.
    m_data.handlerTable.featureCodes = {{c.feature, c.state}};
    EXPECT_EQ(m_list.IsUndoBlocked(&m_data), c.blocked) << c.feature << " " << c.state;
    EXPECT_EQ(m_list.CanUndo(&m_data), !c.blocked) << c.feature << " " << c.state;
  }
  // With no dialog state left, the restricted paper type is the one thing that can block the undo
  // below.
  m_data.handlerTable.featureCodes.clear();

  // The sheet's manager, which raises the add dialogs' flags while it reads
  // the states: the snapshot's plain paper is dimmed now.
  for (const char* flag : {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"})
    m_manager.features.push_back(flag);
  Otpf::CSPConstraintMgr constraints;
  m_list.SetConstraintMgr(&constraints);
  m_data.handlerTable.optionCodes = {{"SPPaperType", {{"Plain", 9}}}};
  EXPECT_FALSE(m_list.IsUndoBlocked(&m_data));  // not updated yet
  // The constraints take effect with this call, not when the option state changes or when the
  // manager is attached.
  constraints.Update(&m_data);
  EXPECT_TRUE(m_list.IsUndoBlocked(&m_data));
  EXPECT_FALSE(m_list.CanUndo(&m_data));
}

// Two inserts after page 2, a range 3-5 and two inserts after page 5: moving
// only reorders inserts at one page.
TEST_F(SPListTest, MovesInsertsWithinTheirPage) {
  SpecialPagePaper a3;
  a3.size = "A3";
  m_list.PlaceElement(MakeInsert(2));
  m_list.PlaceElement(MakeInsert(2, a3));
  m_list.PlaceElement(MakeException(3, 5));
  m_list.PlaceElement(MakeInsert(5));
  m_list.PlaceElement(MakeInsert(5, a3));
  struct Case {
    std::set<int> selected;
    bool up;
    bool down;
  };
  // Rows 0 and 1 are at page 2, row 2 is the range, rows 3 and 4 are at page 5. Row 3 can go down
  // past row 4 but not up past the range. Rows 3 and 4 together fill their page, so the block has
  // no neighbour to pass. Rows 1 and 3 lie at different pages, and a range does not move at all.
  const Case cases[] = {
      {{3}, false, true},     {{1}, true, false},     {{0}, false, true},   {{4}, true, false},
      {{2}, false, false},    {{}, false, false},     {{3, 4}, false, false}, {{0, 1}, false, false},
      {{1, 3}, false, false},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    const std::string name = "rows " + std::to_string(c.selected.size()) + " from " +
                             (c.selected.empty() ? std::string("-") : std::to_string(*c.selected.begin()));
    EXPECT_EQ(m_list.CanMoveUp(&m_data), c.up) << name;
    EXPECT_EQ(m_list.CanMoveDown(&m_data), c.down) << name;
  }

  Select({3});
  m_list.SetChanged(false);
  EXPECT_TRUE(m_list.MoveDown());
  EXPECT_EQ(At(3)->GetPaperSize(), "A3");
  EXPECT_EQ(At(4)->GetPaperSize(), "A4");
  // The selection moves with the element, so the next move acts on the same insert.
  EXPECT_TRUE(At(4)->IsSelected());
  EXPECT_TRUE(m_list.IsChanged());
  EXPECT_EQ(m_list.GetUndoList().size(), 5u);
  EXPECT_EQ(std::prev(m_list.GetUndoList().end())->get()->GetPaperSize(), "A3");  // as before the move
  EXPECT_TRUE(m_list.CanMoveUp(&m_data));
  EXPECT_FALSE(m_list.CanMoveDown(&m_data));
  EXPECT_TRUE(m_list.MoveUp());
  EXPECT_EQ(At(3)->GetPaperSize(), "A4");
  EXPECT_TRUE(At(3)->IsSelected());
}

TEST_F(SPListTest, MovesASelectedRunAsABlock) {
  for (const char* size : {"A4", "A3", "Letter", "Tabloid"}) {
    SpecialPagePaper paper;
    paper.size = size;
    m_list.PlaceElement(MakeInsert(7, paper));
  }
  auto sizes = [this] {
    std::vector<std::string> out;
    for (const auto& element : m_list.GetElements()) out.push_back(element->GetPaperSize());
    return out;
  };
  Select({1, 2});
  ASSERT_TRUE(m_list.CanMoveDown(&m_data));
  m_list.MoveDown();
  // Moving the block A3, Letter down by one puts Tabloid, the row below it, above the block. The
  // selected rows are now 2 and 3.
  EXPECT_EQ(sizes(), (std::vector<std::string>{"A4", "Tabloid", "A3", "Letter"}));
  ASSERT_TRUE(m_list.CanMoveUp(&m_data));
  m_list.MoveUp();
  m_list.MoveUp();
  EXPECT_EQ(sizes(), (std::vector<std::string>{"A3", "Letter", "A4", "Tabloid"}));
  // The block now heads the list, so there is no row above it to pass.
  EXPECT_FALSE(m_list.CanMoveUp(&m_data));
  // A move is undone like any change.
  SetLast(Otpf::kSPOperationMove);
  // Just the last of the three moves is undone. The state before it happens to equal the starting
  // order, because the first move up had reversed the move down.
  ASSERT_TRUE(m_list.Undo(&m_data));
  EXPECT_EQ(sizes(), (std::vector<std::string>{"A4", "A3", "Letter", "Tabloid"}));
}

TEST_F(SPListTest, SelectionKindsAndWhatTheyAllow) {
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "BothDifferent"));
  m_list.PlaceElement(MakeInsert(2));
  m_list.PlaceElement(MakeInsert(3));
  m_list.PlaceElement(MakeException(4, 4));
  m_list.PlaceElement(MakeException(6, 7));
  m_list.PlaceElement(MakeCover(Otpf::kSPBackCover, "BothDifferent"));
  struct Case {
    std::set<int> selected;
    int kind;
    int count;
    bool canEdit;
    bool editingSeveral;  // while an edit is pending
  };
  // Row 0 gives kind 1, row 5 kind 2, inserts 3 and ranges 4; 5 stands for a mixed selection and
  // for none. Both covers together report the first one's kind, 1, and can be edited, but do not
  // count as editing several.
  const Case cases[] = {
      {{}, 5, 0, false, false},     {{0}, 1, 1, true, false},       {{5}, 2, 1, true, false},
      {{0, 5}, 1, 2, true, false},  {{0, 1}, 5, 2, false, false},   {{1}, 3, 1, true, false},
      {{1, 2}, 3, 2, true, true},   {{3, 4}, 4, 2, true, true},     {{2, 3}, 5, 2, false, false},
      {{4, 5}, 5, 2, false, false}, {{1, 2, 3}, 5, 3, false, false},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    // Starts at -1 so that a count of 0 shows the call wrote it.
    int count = -1;
    const std::string name = "selection of " + std::to_string(c.selected.size()) + " from row " +
                             (c.selected.empty() ? std::string("-") : std::to_string(*c.selected.begin()));
    EXPECT_EQ(m_list.GetSelectionKind(&count), c.kind) << name;
    EXPECT_EQ(count, c.count) << name;
    EXPECT_EQ(m_list.CanEdit(), c.canEdit) << name;
    EXPECT_EQ(m_list.CanDelete(), c.count != 0) << name;
    SetPending(Otpf::kSPOperationEdit);
    EXPECT_EQ(m_list.IsEditingSeveral(), c.editingSeveral) << name;
    // The same selections again with another pending code: several selected rows matter here just
    // while an edit is pending.
    SetPending(Otpf::kSPOperationAddInserts);
    EXPECT_FALSE(m_list.IsEditingSeveral()) << name;
  }
}

TEST_F(SPListTest, CoverOptionsFollowTheCovers) {
  m_list.PlaceElement(MakeInsert(2));
  m_list.PlaceElement(MakeInsert(3));
  m_list.PlaceElement(MakeCover(Otpf::kSPBackCover, "BackOnly"));
  Select({0});
  m_list.SetFocusedRow(0);
  ASSERT_TRUE(m_list.DeleteSelected(&m_data));
  // The deleted row was an insert, yet the option is written: a deletion sets it from the covers
  // that remain.
  EXPECT_EQ(CoverOptions(), "BackOnly");

  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly"));
  m_list.SyncCoverOptions(&m_data);
  // The list now holds two covers with differing options, and the front cover's is taken.
  EXPECT_EQ(CoverOptions(), "FrontOnly");
  m_list.Reset();
  m_list.SyncCoverOptions(&m_data);
  EXPECT_EQ(CoverOptions(), "None");
}

// The covers of a "Both" pair are selected together; "BothDifferent" ones
// one by one.
TEST_F(SPListTest, SyncsTheSelectionOfABothPair) {
  struct Case {
    const char* option;
    std::set<int> selected;
    std::set<int> after;
  };
  // Row 0 is the front cover, row 1 an insert, row 2 the back cover. Selecting either cover of the
  // pair adds the other; selecting just the insert adds neither.
  const Case cases[] = {
      {"Both", {2}, {0, 2}},  {"Both", {0}, {0, 2}},  {"Both", {1}, {1}},
      {"BothDifferent", {2}, {2}}, {"BothDifferent", {0}, {0}},
  };
  for (const Case& c : cases) {
    m_list.Reset();
    m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, c.option));
    m_list.PlaceElement(MakeInsert(1));
    m_list.PlaceElement(MakeCover(Otpf::kSPBackCover, c.option));
    Select(c.selected);
    m_list.SyncCoverSelection();
    std::set<int> after;
    for (int row = 0; row < 3; ++row)
      if (At(row)->IsSelected()) after.insert(row);
    EXPECT_EQ(after, c.after) << c.option << " from row " << *c.selected.begin();
  }
}

TEST_F(SPListTest, HoldsAtMost250InsertsAnd250Ranges) {
  // The loops stop at 249 of each kind, one below the limit, so the next element of a kind is the
  // one that closes it. Inserts and ranges are counted apart: full inserts still leave room for
  // ranges.
  for (int page = 1; page < 250; ++page) m_list.PlaceElement(MakeInsert(page));
  for (int page = 1; page < 250; ++page) m_list.PlaceElement(MakeException(page, page));
  EXPECT_TRUE(m_list.CanAddInserts());
  EXPECT_TRUE(m_list.CanAddExceptions());
  m_list.PlaceElement(MakeInsert(250));
  EXPECT_FALSE(m_list.CanAddInserts());
  EXPECT_TRUE(m_list.CanAddExceptions());
  m_list.PlaceElement(MakeException(250, 250));
  EXPECT_FALSE(m_list.CanAddExceptions());
}

TEST_F(SPListTest, NumberInSequenceAndReset) {
  EXPECT_EQ(m_list.GetNumberInSequence(), 1);
  m_data.numbers["NumberInSequence"] = 1;
  // The list starts at 1, so reading a 1 for the first time is no change.
  EXPECT_FALSE(m_list.UpdateNumberInSequence(&m_data));
  m_data.numbers["NumberInSequence"] = 5;
  EXPECT_TRUE(m_list.UpdateNumberInSequence(&m_data));
  EXPECT_EQ(m_list.GetNumberInSequence(), 5);
  EXPECT_FALSE(m_list.UpdateNumberInSequence(&m_data));

  m_list.PlaceElement(MakeInsert(1));
  Select({0});
  m_list.SetFocusedRow(0);
  // Fills the undo list and raises the changed flag, so that Reset has something to clear.
  m_list.DeleteSelected(&m_data);
  SetLast(Otpf::kSPOperationDelete);
  SetPending(Otpf::kSPOperationEdit);
  m_list.Reset();
  EXPECT_TRUE(m_list.GetElements().empty());
  EXPECT_TRUE(m_list.GetUndoList().empty());
  EXPECT_EQ(m_list.GetLastOperation(), 0);
  EXPECT_EQ(m_list.GetPendingOperation(), 0);
  EXPECT_FALSE(m_list.GetChangedFlag());
  // Reset keeps the number last read, so the next update compares with 5 and not with the initial
  // 1.
  EXPECT_EQ(m_list.GetNumberInSequence(), 5);
}

}  // namespace
