// The print-margins dialog of the sample printer as the user works in it,
// and the margins reader over the sample's model and over a double.

#include "ui/tabs/PrintMargins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <winnls.h>
#include "pal/kernel32/locale.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/ModelDoubles.h"
#include "ui/tabs/TabsTestSupport.h"

namespace printmarginstest {

constexpr char kDialog[] = "DLG_D071_PrintMargins";
constexpr int kEntryList = 6500;
constexpr int kPaperCombo = 6501;
constexpr int kLeftBox = 6503;
constexpr int kLeftSpin = 6504;
constexpr int kRightBox = 6507;
constexpr int kTopBox = 6511;
constexpr int kBottomBox = 6515;

class PrintMarginsDialogTest : public ottest::SampleDialogTest {
 protected:
  // Entry 1 on A4 in portrait, margins typed in millimetres (the units of
  // the user's country, which the dialog takes when it opens).
  void SetUpEntry(const char* orientation = "Portrait", bool inches = false) {
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, inches ? W("1") : W("0")));
    OpenSampleSheet();
    Set("SpecifyMargins", "On");
    Set("Margins", "Standard");
    Set("Orientation", orientation);
    Set("MarginsEntryList", "MarginsEntry1_PaperSize");
    Set("MarginsEntry1_PaperSize", "A4");
    for (const char* side : {"Left", "Right", "Top", "Bottom"})
      ASSERT_EQ(SetOptionInt(Data(), std::string("MarginsEntry1_") + side, 42), S_OK);
  }
  void Set(const char* feature, const char* option) { ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature; }
  LONG Int(const std::string& feature) {
    LONG value = -1;
    GetOptionInt(Data(), feature, value);
    return value;
  }
  static std::vector<WString> ComboItems(HWND combo) {
    std::vector<WString> items;
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      WCHAR text[256] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  static int ItemStarting(HWND combo, const WString& prefix) {
    const std::vector<WString> items = ComboItems(combo);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
};

// Left and right of A4 in portrait may not reach its width (210.0 mm): the
// sum at the width is refused when the box is left, with message 50 and
// the stored value back; a tenth of a millimetre less is taken.
TEST_F(PrintMarginsDialogTest, MarginsThatReachThePaperWidthAreRefused) {
  SetUpEntry();
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Left", 1000), S_OK);
  const INT64 result = OpenDialog(kDialog, [&](pal::ScriptedUser& user, HWND root) {
    HWND right = GetDlgItem(root, kRightBox);
    EXPECT_EQ(TextOf(GetDlgItem(root, kLeftBox)), W("100.0"));
    user.Type(right, W("110"));
    user.PressTab(right);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Margins too large"});
    EXPECT_EQ(TextOf(right), W("4.2"));
    EXPECT_EQ(Int("MarginsEntry1_Right"), 42);
    user.Type(right, W("109.9"));
    user.PressTab(right);
    EXPECT_EQ(Captions().size(), 1u);
    EXPECT_EQ(Int("MarginsEntry1_Right"), 1099);
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Int("MarginsEntry1_Right"), 1099);
}

// A spin step may make the margins too large: message 50 warns, the step
// stays, and OK is refused until the value is corrected.
TEST_F(PrintMarginsDialogTest, ASpinStepThatFillsThePaperHoldsUpOk) {
  SetUpEntry();
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Left", 1900), S_OK);
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Right", 199), S_OK);
  const INT64 result = OpenDialog(kDialog, [&](pal::ScriptedUser& user, HWND root) {
    user.ClickSpinArrow(GetDlgItem(root, kLeftSpin), true);
    EXPECT_EQ(Int("MarginsEntry1_Left"), 1901);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Margins too large"});
    user.PressOk(root);
    EXPECT_FALSE(user.HasEnded(root));
    EXPECT_EQ(Captions().size(), 2u);
    user.Type(GetDlgItem(root, kLeftBox), W("150"));
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Int("MarginsEntry1_Left"), 1500);
}

// In landscape the Left box shows and edits the stored bottom margin.
TEST_F(PrintMarginsDialogTest, InLandscapeTheLeftBoxEditsTheStoredBottom) {
  SetUpEntry("Landscape");
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Bottom", 100), S_OK);
  OpenDialog(kDialog, [&](pal::ScriptedUser& user, HWND root) {
    HWND left = GetDlgItem(root, kLeftBox);
    EXPECT_EQ(TextOf(left), W("10.0"));
    user.Type(left, W("20"));
    user.PressTab(left);
    user.PressOk(root);
  });
  EXPECT_EQ(Int("MarginsEntry1_Bottom"), 200);
  EXPECT_EQ(Int("MarginsEntry1_Left"), 42);
}

// "SpecifyMargins" "Off": the boxes cannot be changed and show the paper's
// standard margins (A4's 4.2 mm on each side), or none with "Margins"
// "None", in the user's units.
class PrintMarginsStandardTest : public PrintMarginsDialogTest {
 protected:
  void Check(const char* margins, const WCHAR* shown) {
    SCOPED_TRACE(margins);
    Set("SpecifyMargins", "Off");
    Set("Margins", margins);
    OpenDialog(kDialog, [&](pal::ScriptedUser& user, HWND root) {
      for (int id : {kLeftBox, kRightBox, kTopBox, kBottomBox}) {
        HWND box = GetDlgItem(root, id);
        EXPECT_TRUE(IsWindowVisible(box)) << id;
        EXPECT_FALSE(IsWindowEnabled(box)) << id;
        EXPECT_EQ(TextOf(box), WString(shown)) << id;
      }
      user.PressOk(root);
    });
    EXPECT_EQ(Int("MarginsEntry1_Left"), 300);
  }
};

TEST_F(PrintMarginsStandardTest, InMillimetres) {
  SetUpEntry();
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Left", 300), S_OK);
  Check("Standard", W("4.2"));
  Check("None", W("0.0"));
}

TEST_F(PrintMarginsStandardTest, InInches) {
  SetUpEntry("Portrait", true);
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Left", 300), S_OK);
  Check("Standard", W("0.17"));
}

// A paper belongs to one entry: entry 2 does not offer entry 1's A4. A new
// paper for a used entry brings the entry's default margins; a free entry
// keeps its margins when it gets its first paper.
TEST_F(PrintMarginsDialogTest, EachPaperHasOneEntryAndANewPaperResetsTheMargins) {
  SetUpEntry();
  Set("MarginsEntryList", "MarginsEntry2_PaperSize");
  Set("MarginsEntry2_PaperSize", "Letter");
  Set("MarginsEntry3_PaperSize", "NotDefined");
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry2_Left", 100), S_OK);
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry3_Left", 100), S_OK);
  OpenDialog(kDialog, [&](pal::ScriptedUser& user, HWND root) {
    HWND combo = GetDlgItem(root, kPaperCombo);
    EXPECT_EQ(ItemStarting(combo, W("A4")), -1);
    const int a5 = ItemStarting(combo, W("A5"));
    ASSERT_GE(a5, 0);
    user.Select(combo, a5);
    EXPECT_EQ(Option("MarginsEntry2_PaperSize"), "A5");
    EXPECT_EQ(Int("MarginsEntry2_Left"), 42);
    // The free entry 3.
    user.Select(GetDlgItem(root, kEntryList), 2);
    EXPECT_EQ(Option("MarginsEntryList"), "MarginsEntry3_PaperSize");
    const int b5 = ItemStarting(combo, W("B5"));
    ASSERT_GE(b5, 0);
    user.Select(combo, b5);
    EXPECT_EQ(Option("MarginsEntry3_PaperSize"), "B5");
    EXPECT_EQ(Int("MarginsEntry3_Left"), 100);
    user.PressOk(root);
  });
}

// The lines of the entry list: the paper an entry names, its free state,
// and string 35407 for the other sizes.
TEST_F(PrintMarginsDialogTest, EntryLinesNameTheirPaper) {
  SetUpEntry();
  Set("MarginsEntry2_PaperSize", "NotDefined");
  Otpf::CListBox_MarginsEntry list(SheetInfo(), &Data(), nullptr, "LST_D071_MarginsEntryList");
  EXPECT_EQ(list.EntryText("MarginsEntry_OtherSize"), W("Other sizes"));
  EXPECT_EQ(list.EntryText("MarginsEntry2_PaperSize"), W("Not defined"));
  EXPECT_EQ(list.EntryText("MarginsEntry1_PaperSize").rfind(W("A4"), 0), 0u);
}

// The reader over the sample's model: the entries as stored, and the
// defaults of one entry or of the general margins (7 and above).
TEST_F(PrintMarginsDialogTest, TheReaderReadsTheEntriesAndResetsOne) {
  SetUpEntry();
  ASSERT_EQ(SetOptionInt(Data(), "MarginsEntry1_Left", 100), S_OK);
  for (const char* side : {"Left", "Right", "Top", "Bottom"})
    ASSERT_EQ(SetOptionInt(Data(), std::string("Margins_") + side, 300), S_OK);
  Otpf::CMargins_DataMgr margins(&Data());
  std::string paper;
  ASSERT_TRUE(margins.GetPaperSize(paper, 1));
  EXPECT_EQ(paper, "A4");
  ASSERT_TRUE(margins.GetPaperSize(paper, 7));
  EXPECT_EQ(paper, "dummy");
  LONG left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(margins.GetMargins(1, left, top, right, bottom));
  EXPECT_EQ(std::vector<LONG>({left, top, right, bottom}), std::vector<LONG>({100, 42, 42, 42}));
  EXPECT_FALSE(margins.GetMargins(8, left, top, right, bottom));
  for (int entry : {7, 9}) {
    ASSERT_EQ(SetOptionInt(Data(), "Margins_Top", 300), S_OK);
    margins.SetDefaultMargins(entry);
    EXPECT_EQ(Int("Margins_Top"), 42) << entry;
  }
  EXPECT_EQ(Int("MarginsEntry1_Left"), 100);
  margins.SetDefaultMargins(1);
  EXPECT_EQ(Int("MarginsEntry1_Left"), 42);
}

// A side the description gives no default keeps its value.
class MarginsDataMgr : public ottest::WritableDataMgr {
 public:
  using WritableDataMgr::WritableDataMgr;
};

TEST(PrintMarginsReaderTest, ASideWithoutADefaultKeepsItsValue) {
  ottest::FakeDeviceModelMgr manager;
  MarginsDataMgr data(&manager);
  manager.options = {{"MarginsEntry2_PaperSize", "A4"}, {"MarginsEntry2_Left", "100"}, {"MarginsEntry2_Right", "100"},
                     {"MarginsEntry2_Top", "100"}, {"MarginsEntry2_Bottom", "100"}};
  for (const auto& [feature, value] : manager.options) manager.features.push_back(feature);
  manager.attributes.features[{"MarginsEntry2_Left", "DefaultOption"}] = {"42"};
  manager.attributes.features[{"MarginsEntry2_Bottom", "DefaultOption"}] = {"40"};
  Otpf::CMargins_DataMgr margins(&data);
  margins.SetDefaultMargins(2);
  EXPECT_EQ(manager.options["MarginsEntry2_Left"], "42");
  EXPECT_EQ(manager.options["MarginsEntry2_Right"], "100");
  EXPECT_EQ(manager.options["MarginsEntry2_Top"], "100");
  EXPECT_EQ(manager.options["MarginsEntry2_Bottom"], "40");
  // Entries never stored read as free.
  std::string paper;
  ASSERT_TRUE(margins.GetPaperSize(paper, 3));
  EXPECT_EQ(paper, "NotDefined");
}

}  // namespace printmarginstest
