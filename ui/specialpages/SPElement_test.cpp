/*
 * Checks the row texts, size formatting, comparison and copying of special-page elements against a
 * fake data manager. The helpers MakeCover, MakeInsert and MakeException build elements with
 * default paper, and each test changes only what it is about. Expected texts combine the names
 * loaded by the fixture with the options and numbers that a test sets or erases in the fakes. Most
 * checks go through base-class pointers, so they also show which overrides a kind has.
 */
#include "ui/specialpages/SPElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

// Converts to UTF-8 so that results compare directly with the plain literals in the case tables.
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(text); }

// GoogleTest builds a new fixture for each test, so options erased or feature states changed in
// one do not reach the next. The manager is declared before the data manager, which receives its
// address, and is therefore built first and destroyed last.
class SPElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ottest::AddSpecialPageTexts(m_data);
    m_manager.options["DecimalComma"] = ".";
    m_data.numbers["NumberInSequence"] = 5;
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
};

// The element is made by a function, so each row builds its own when the loop reaches it and the
// table itself owns none.
struct SPRowCase {
  const char* name;
  std::function<std::unique_ptr<Otpf::CSPElement>()> make;
  const char* page;
  const char* type;
  const char* paper;
};

TEST_F(SPElementTest, RowTextsOfEachKind) {
  SpecialPagePaper custom;
  custom.size = "SpecifySize";
  // Copied from the custom size and given units the formatter does not know: the size part comes
  // out empty, but its comma stays in the expected text.
  SpecialPagePaper otherUnits = custom;
  otherUnits.units = "Furlong";
  // Tab stock takes its "(5)" from the number set in the fixture, not from a field of the paper.
  SpecialPagePaper tab;
  tab.type = "Tab2";
  // Keywords that contain "Custom" should bring in the prefixes ahead of the colour and type
  // names.
  SpecialPagePaper own;
  own.color = "Custom01";
  own.type = "Custom03";
  const SPRowCase cases[] = {
      {"insert before the first page", [] { return MakeInsert(0, {}, 2); }, "Before", "Insert",
       "Sheets: 2; A4, White, Plain"},
      {"insert after page 12", [] { return MakeInsert(12); }, "12", "Insert", "Sheets: 1; A4, White, Plain"},
      {"one-page range", [] { return MakeException(5, 5); }, "5", "Page range", "A4, White, Plain"},
      {"range with its sides", [] { return MakeException(5, 9, {}, "DuplexLongEdge"); }, "5-9", "Page range",
       "Long edge; A4, White, Plain"},
      {"front cover from the inserter",
       [] { return MakeCover(Otpf::kSPFrontCover, "FrontOnly", {}, "Both", "On"); }, "Front cover", "Cover",
       "Both sides; Inserter"},
      {"back cover through the first set's names",
       [] { return MakeCover(Otpf::kSPBackCover, "BackOnly", {}, "Blank"); }, "Back cover", "Cover",
       "Blank; A4, White, Plain"},
      {"insert from the inserter", [] { return MakeInsert(3, {}, 1, "On"); }, "3", "Insert", "Sheets: 1; Inserter"},
      {"custom size", [custom] { return MakeException(2, 2, custom); }, "2", "Page range",
       "210.0 x 297.0 mm, White, Plain"},
      {"custom size in other units", [otherUnits] { return MakeException(2, 2, otherUnits); }, "2", "Page range",
       ", White, Plain"},
      {"tab stock with its number", [tab] { return MakeInsert(4, tab); }, "4", "Insert",
       "Sheets: 1; A4, White, Tab 2(5)"},
      {"a user's colour and type", [own] { return MakeException(7, 8, own); }, "7-8", "Page range",
       "A4, Own colour: Sky, Own type: Card"},
  };
  for (const SPRowCase& c : cases) {
    const std::unique_ptr<Otpf::CSPElement> element = c.make();
    EXPECT_EQ(Narrow(element->GetPageText(&m_data)), c.page) << c.name;
    EXPECT_EQ(Narrow(element->GetTypeText(&m_data)), c.type) << c.name;
    EXPECT_EQ(Narrow(element->GetPaperText(&m_data)), c.paper) << c.name;
  }
}

// A hidden inserter cannot stand for the paper; a disabled one still does.
TEST_F(SPElementTest, AHiddenInserterShowsThePaper) {
  const auto cover = MakeCover(Otpf::kSPFrontCover, "FrontOnly", {}, "Both", "On");
  const auto insert = MakeInsert(2, {}, 3, "On");
  // The elements were made before this change, so the test also shows that the feature state is
  // read on each call and not kept in the element.
  m_data.handlerTable.featureCodes["SPTray8Inserter"] = 10;
  EXPECT_EQ(Narrow(cover->GetPaperText(&m_data)), "Both sides; A4, White, Plain");
  EXPECT_EQ(Narrow(insert->GetPaperText(&m_data)), "Sheets: 3; A4, White, Plain");
  m_data.handlerTable.featureCodes["SPTray8Inserter"] = 9;
  EXPECT_EQ(Narrow(cover->GetPaperText(&m_data)), "Both sides; Inserter");
}

TEST_F(SPElementTest, FormatsACustomSizeInTheUnitsOfTheElement) {
  struct Case {
    LONG width;
    LONG length;
    const char* units;
    const char* separator;  // null: "DecimalComma" cannot be read
    const char* text;
  };
  // The rows 1000 and 1001 pin the inch rounding: they give 3937 and 3940 thousandths, and both
  // end as 3.94. The negative width checks that the sign survives. In points, 210.0 and 297.0 mm
  // are 595.28 and 841.89, expected as 595 and 842.
  const Case cases[] = {
      {2100, 2970, "Millimeter", ".", "210.0 x 297.0 mm"},
      {2100, 2970, "Millimeter", ",", "210,0 x 297,0 mm"},
      {2159, 2794, "Inches", ".", "8.50 x 11.00 Inches"},
      {2159, 2794, "Inches", ",", "8,50 x 11,00 Inches"},
      {1000, 1001, "Inches", ".", "3.94 x 3.94 Inches"},
      {-2159, 2794, "Inches", ".", "-8.50 x 11.00 Inches"},
      {2100, 2970, "Point", ".", "595 x 842 Points"},
      {2100, 2970, "Millimeter", nullptr, "210.0 x 297.0 mm"},
      {2100, 2970, "Furlong", ".", ""},
      {2100, 2970, "", ".", ""},
  };
  for (const Case& c : cases) {
    // The manager is shared by all rows, so the option is set or erased on every pass; otherwise a
    // row would inherit the separator of the one before.
    if (c.separator != nullptr)
      m_manager.options["DecimalComma"] = c.separator;
    else
      m_manager.options.erase("DecimalComma");
    EXPECT_EQ(Narrow(Otpf::CSPElement::FormatCustomSize(c.width, c.length, c.units, &m_data)), c.text)
        << c.width << " x " << c.length << " " << c.units;
  }
}

TEST_F(SPElementTest, OnlyTabStockTypesGetTheirNumber) {
  for (const char* type : {"Tab1", "Tab2", "Tab3", "Tab4", "Tab1Exception", "Tab2Exception"})
    EXPECT_EQ(Narrow(Otpf::CSPElement::MakeTabNumberSuffix(&m_data, type)), "(5)") << type;
  // Near misses in number, case, trailing space and ending show that the whole keyword has to
  // match.
  for (const char* type : {"Tab5", "tab1", "Tab1 ", "Tab3Exception", "Plain", ""})
    EXPECT_EQ(Narrow(Otpf::CSPElement::MakeTabNumberSuffix(&m_data, type)), "") << type;
  // With the number gone the read fails, and the suffix falls back to 0 instead of vanishing.
  m_data.numbers.erase("NumberInSequence");
  EXPECT_EQ(Narrow(Otpf::CSPElement::MakeTabNumberSuffix(&m_data, "Tab1")), "(0)");
}

TEST_F(SPElementTest, DifferenceIgnoresTheItemStateAndTellsKindsApart) {
  const auto cover = MakeCover(Otpf::kSPFrontCover, "Both");
  // The clone differs from its source only in the item state set next, so any reported difference
  // would come from that state.
  auto selected = cover->Clone();
  selected->SetItemState(Otpf::kSPItemSelected);
  EXPECT_FALSE(cover->IsDifferentFrom(selected.get()));
  // Comparisons run both ways because the left-hand element's class decides which override is
  // used.
  EXPECT_FALSE(selected->IsDifferentFrom(cover.get()));
  EXPECT_TRUE(cover->IsDifferentFrom(nullptr));
  EXPECT_TRUE(cover->IsDifferentFrom(MakeCover(Otpf::kSPBackCover, "Both").get()));
  const auto insert = MakeInsert(3);
  // Starts on the same page as the insert, so equal first pages must not hide the difference in
  // kind.
  const auto range = MakeException(3, 3);
  EXPECT_TRUE(cover->IsDifferentFrom(insert.get()));
  EXPECT_TRUE(insert->IsDifferentFrom(cover.get()));
  EXPECT_TRUE(insert->IsDifferentFrom(range.get()));
  EXPECT_TRUE(range->IsDifferentFrom(insert.get()));
}

// Each compared setting alone makes a copy different.
TEST_F(SPElementTest, EveryComparedSettingCounts) {
  using Change = std::function<void(Otpf::CSPElement&)>;
  // Changes that apply to every kind, through setters of the base class. Each value has to differ
  // from the helpers' default paper, or the copy would stay equal. Units are absent because their
  // setter does nothing.
  const std::vector<std::pair<const char*, Change>> shared = {
      {"size", [](Otpf::CSPElement& e) { e.SetPaperSize("A3"); }},
      {"colour", [](Otpf::CSPElement& e) { e.SetPaperColor("Blue"); }},
      {"type", [](Otpf::CSPElement& e) { e.SetPaperType("Recycled"); }},
      {"length", [](Otpf::CSPElement& e) { e.SetCustomLength(3000); }},
      {"width", [](Otpf::CSPElement& e) { e.SetCustomWidth(2000); }},
  };
  // Pairs one element of a kind with the changes to the fields that only its class adds.
  struct Kind {
    const char* name;
    std::unique_ptr<Otpf::CSPElement> element;
    std::vector<std::pair<const char*, Change>> own;
  };
  // The cover option needs a cast because its setter is declared only in the cover class; the
  // entry is used with a cover alone, which keeps the static_cast valid.
  Kind kinds[] = {
      {"cover",
       MakeCover(Otpf::kSPFrontCover, "Both"),
       {{"printing", [](Otpf::CSPElement& e) { e.SetPrintingOptions("Blank"); }},
        {"inserter", [](Otpf::CSPElement& e) { e.SetTray8Inserter("On"); }},
        {"cover option",
         [](Otpf::CSPElement& e) { static_cast<Otpf::CSP_CoverElement&>(e).SetCoverOption("BothDifferent"); }}}},
      {"insert",
       MakeInsert(3),
       {{"quantity", [](Otpf::CSPElement& e) { e.SetQuantity(2); }},
        {"page", [](Otpf::CSPElement& e) { e.SetPageNumber(4); }},
        {"position", [](Otpf::CSPElement& e) { e.SetInsertOption("Before"); }},
        {"inserter", [](Otpf::CSPElement& e) { e.SetTray8Inserter("On"); }}}},
      {"range",
       MakeException(3, 4),
       {{"first page", [](Otpf::CSPElement& e) { e.SetFirstPage(2); }},
        {"last page", [](Otpf::CSPElement& e) { e.SetLastPage(5); }},
        {"sides", [](Otpf::CSPElement& e) { e.SetDuplexOption("DuplexLongEdge"); }}}},
  };
  for (Kind& kind : kinds) {
    auto changes = shared;
    changes.insert(changes.end(), kind.own.begin(), kind.own.end());
    for (const auto& [what, change] : changes) {
      // A fresh clone for each change keeps changes from adding up. It is checked as equal first,
      // so the difference found afterwards can only come from that one change.
      auto copy = kind.element->Clone();
      EXPECT_FALSE(kind.element->IsDifferentFrom(copy.get())) << kind.name;
      change(*copy);
      EXPECT_TRUE(kind.element->IsDifferentFrom(copy.get())) << kind.name << ": " << what;
      EXPECT_TRUE(copy->IsDifferentFrom(kind.element.get())) << kind.name << ": " << what;
    }
  }
  // Units are compared too, but an element cannot change them, so two separately built inserts are
  // used.
  SpecialPagePaper inches;
  inches.units = "Inches";
  EXPECT_TRUE(MakeInsert(3)->IsDifferentFrom(MakeInsert(3, inches).get()));
}

TEST_F(SPElementTest, CloneKeepsClassFieldsAndState) {
  const auto cover = MakeCover(Otpf::kSPBackCover, "BothDifferent", {}, "Blank", "On", Otpf::kSPItemSelected);
  const auto copy = cover->Clone();
  // The cast succeeds only if Clone made the derived class. ASSERT ends the test here on failure,
  // before the fields are read.
  ASSERT_NE(dynamic_cast<Otpf::CSP_CoverElement*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetKind(), Otpf::kSPBackCover);
  EXPECT_EQ(copy->GetItemState(), Otpf::kSPItemSelected);
  EXPECT_EQ(copy->GetCoverOption(), "BothDifferent");
  EXPECT_EQ(copy->GetTray8Inserter(), "On");
  auto range = MakeException(4, 6, {}, "OneSided");
  // The exception constructor takes no item state and starts with 0, so the state is set
  // afterwards. It is then checked on its own, because IsDifferentFrom ignores it.
  range->SetItemState(Otpf::kSPItemSelected);
  const auto rangeCopy = range->Clone();
  ASSERT_NE(dynamic_cast<Otpf::CSP_ExceptionElement*>(rangeCopy.get()), nullptr);
  EXPECT_EQ(rangeCopy->GetItemState(), Otpf::kSPItemSelected);
  EXPECT_FALSE(range->IsDifferentFrom(rangeCopy.get()));
  // The source insert is destroyed at the end of this statement, so the copy has to hold its own
  // fields.
  const auto insertCopy = MakeInsert(9, {}, 4)->Clone();
  ASSERT_NE(dynamic_cast<Otpf::CSP_InsertElement*>(insertCopy.get()), nullptr);
  EXPECT_EQ(insertCopy->GetQuantity(), 4);
}

// What a kind does not hold reads as empty or -1, and setting it changes
// nothing; no element's units change once it is made.
TEST_F(SPElementTest, SlotsAKindDoesNotHold) {
  auto range = MakeException(4, 6);
  range->SetQuantity(3);
  range->SetPageNumber(3);
  range->SetTray8Inserter("On");
  range->SetPrintingOptions("Both");
  range->SetInsertOption("Before");
  range->SetUnits("Inches");
  EXPECT_EQ(range->GetQuantity(), -1);
  // A range keeps its pages as first and last; the single page number stays -1 even though the
  // range starts at 4.
  EXPECT_EQ(range->GetPageNumber(), -1);
  EXPECT_EQ(range->GetTray8Inserter(), "");
  EXPECT_EQ(range->GetPrintingOptions(), "");
  EXPECT_EQ(range->GetInsertOption(), "");
  EXPECT_EQ(range->GetCoverOption(), "");
  EXPECT_EQ(range->GetUnits(), "Millimeter");

  auto insert = MakeInsert(7);
  insert->SetFirstPage(2);
  insert->SetLastPage(9);
  insert->SetDuplexOption("OneSided");
  // Still 7, because an insert's first page mirrors its page number and the base setter called
  // above stores nothing.
  EXPECT_EQ(insert->GetFirstPage(), 7);
  EXPECT_EQ(insert->GetLastPage(), -1);
  EXPECT_EQ(insert->GetDuplexOption(), "");

  // A cover has no page slots at all, so even its first page reads as -1.
  auto cover = MakeCover(Otpf::kSPFrontCover, "FrontOnly");
  cover->SetQuantity(2);
  cover->SetFirstPage(2);
  EXPECT_EQ(cover->GetQuantity(), -1);
  EXPECT_EQ(cover->GetFirstPage(), -1);
  EXPECT_EQ(cover->GetInsertOption(), "");
}

}  // namespace
