// The saved-settings list on the sample printer: its entries in the stored
// order, the exact selection, the change test with its exceptions, the
// changed prefix of the selection field and the name limit, and applying a
// built-in saved setting, and one that no longer fits the installed options.

#include "ui/tabs/FavoriteSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/model/DataQueries.h"
#include "tests/support/SamplePrinter.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/tabs/PaperOutput.h"
#include "ui/tabs/TabsTestSupport.h"

namespace favoriteselectiontest {

constexpr int kListId = 5702;

TEST(FavoriteFeatures, FiveFeaturesNeverCountAsAChangeOfTheSavedSetting) {
  for (const char* feature :
       {"DocProp", "PrintPositionBitmap", "PJLOutputBin", "OpenAdvancedPaperSelection", "PageLayout_Poster"})
    EXPECT_FALSE(Otpf::IsFavoriteFeature(feature)) << feature;
  for (const char* feature : {"Duplex", "PaperSize", "docprop", "HFFont"})
    EXPECT_TRUE(Otpf::IsFavoriteFeature(feature)) << feature;
}

TEST(FavoriteFeatures, TheChangeTestLeavesOutEighteenFeatures) {
  const char* ignored[] = {"FavoriteCurrentSelName", "OutputBin", "PJLOutputBin", "DocPropFileName",
                           "SelectedOutputFormCRC", "SelectedFormName", "SelectedFormType", "ICMMethod",
                           "PrinterPreference", "MixPageSize_RM", "ResConversionThreshold", "FontThreshold",
                           "DefaultSource", "SelectedLocalFormWidth", "SelectedLocalFormLength", "Resolution",
                           "TTOption", "ColorMode"};
  for (const char* feature : ignored) EXPECT_TRUE(Otpf::IsIgnoredByChangeTest(feature)) << feature;
  for (const char* feature : {"WarningDisplaying", "HFFont", "Duplex", "colormode"})
    EXPECT_FALSE(Otpf::IsIgnoredByChangeTest(feature)) << feature;
}

class FavoriteSelectionTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
    m_page = std::make_unique<ottest::ControlPage>();
    m_page->Add(W("ComboBox"), CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, kListId);
    m_list = std::make_unique<Otpf::CComboBox_SelectFavoriteName>(SheetInfo(), &Data(), m_page->Get(),
                                                                   "CMB_T003_SelectFavoriteName");
    m_page->control = m_list.get();
  }
  void TearDown() override {
    m_list.reset();
    m_page.reset();
    ottest::SampleDialogTest::TearDown();
  }
  std::vector<WString> Options() const {
    std::vector<WString> names;
    for (UINT i = 0; i < m_list->GetInfo()->GetOptionCount(); ++i) names.push_back(m_list->GetInfo()->GetOptionText(i));
    return names;
  }
  WString Shown(bool field) {
    DRAWITEMSTRUCT item{};
    item.itemID = m_list->GetInfo()->GetSelIndex();
    item.itemState = field ? ODS_COMBOBOXEDIT : 0;
    return m_list->ItemDisplayText(item);
  }

  std::unique_ptr<ottest::ControlPage> m_page;
  std::unique_ptr<Otpf::CComboBox_SelectFavoriteName> m_list;
};

// The built-in entries first, then the user's in the order stored; names
// that differ only in case are two entries, and the selection matches
// exactly. An empty selection takes the default entry and writes it back.
TEST_F(FavoriteSelectionTest, TheEntriesComeInTheStoredOrderAndTheSelectionMatchesExactly) {
  Otpf::CUICmd_Favorite favorites(&Data());
  ASSERT_TRUE(favorites.AddEntry(W("Draft")));
  ASSERT_TRUE(favorites.AddEntry(W("draft")));
  ASSERT_TRUE(m_list->Create(nullptr));
  m_list->Update();
  EXPECT_EQ(Options(), (std::vector<WString>{W("Previous"), W("2-sided booklet"), W("Draft"), W("draft")}));
  EXPECT_EQ(Wide("FavoriteCurrentSelName"), W("Previous"));
  EXPECT_EQ(m_list->GetInfo()->GetSelIndex(), 0u);
  ASSERT_EQ(SetOptionWide(Data(), "FavoriteCurrentSelName", W("draft")), S_OK);
  m_list->Update();
  EXPECT_EQ(m_list->GetInfo()->GetSelIndex(), 3u);
  // A new order rebuilds the list at the next refresh.
  ASSERT_TRUE(favorites.ReorderEntries({W("Previous"), W("2-sided booklet"), W("draft"), W("Draft")}));
  m_list->Update();
  EXPECT_EQ(Options(), (std::vector<WString>{W("Previous"), W("2-sided booklet"), W("draft"), W("Draft")}));
  EXPECT_EQ(m_list->GetInfo()->GetSelIndex(), 2u);
}

// The settings kept as "Previous" are unchanged; a change of a compared
// feature marks the name, in the selection field only.
TEST_F(FavoriteSelectionTest, AChangeShowsThePrefixOnTheFieldOnly) {
  ASSERT_TRUE(m_list->Create(nullptr));
  Otpf::SavePreviousSettings(Data());
  m_list->Update();
  EXPECT_EQ(Option("IsFavoriteChanged"), "False");
  EXPECT_EQ(Shown(true), W("Previous"));
  ASSERT_EQ(Data().SetOptionString("Copies", "4"), S_OK);
  m_list->Update();
  EXPECT_EQ(Option("IsFavoriteChanged"), "True");
  EXPECT_EQ(Shown(true), W("(changed) Previous"));
  EXPECT_EQ(Shown(false), W("Previous"));
}

// A limit of 63 characters: a longer text is cut, a shorter one stays.
TEST_F(FavoriteSelectionTest, TheNameIsCutToItsLimit) {
  for (const size_t length : {size_t{10}, size_t{63}, size_t{70}}) {
    WString text(length, W('n'));
    m_list->FitToNameLimit(text);
    EXPECT_EQ(text.size(), std::min<size_t>(length, 63));
  }
}

// Choosing the built-in booklet entry writes its values and its name.
TEST_F(FavoriteSelectionTest, ChoosingAnEntryAppliesIt) {
  ASSERT_TRUE(m_list->Create(nullptr));
  m_list->Update();
  HWND combo = m_page->Item(kListId);
  ASSERT_TRUE(m_user.Select(combo, 1));
  m_list->Update();
  EXPECT_EQ(Wide("FavoriteCurrentSelName"), W("2-sided booklet"));
  EXPECT_EQ(Option("Duplex"), "DuplexLongEdge");
  EXPECT_EQ(Option("TonerSave"), "On");
  EXPECT_EQ(Option("IsFavoriteChanged"), "False");
}

// A saved setting made while the finisher was installed, chosen once it is
// gone: the open actions turn stapling off and leave the finisher's tray;
// message 59 lists that. OK stores the adjusted values under the same
// name, Cancel keeps the stored ones; the sheet takes the adjusted values
// either way.
TEST_F(FavoriteSelectionTest, ASettingThatNoLongerFitsAsksBeforeItIsStoredAgain) {
  ASSERT_EQ(Data().SetOptionString("Finisher", "None"), S_OK);
  ASSERT_TRUE(m_list->Create(nullptr));
  m_list->Update();
  HWND combo = m_page->Item(kListId);
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    Otpf::CUICmd_Favorite favorites(&Data());
    favorites.RemoveEntry(W("Office"));
    ASSERT_TRUE(favorites.AddEntry(W("Office")));
    ASSERT_TRUE(favorites.WriteValue(W("Office"), "StapleInMenu", W("Staple1")));
    ASSERT_TRUE(favorites.WriteValue(W("Office"), "OutputBin", W("FinisherTray")));
    m_list->Update();
    pal::ClearMessageBoxLog();
    pal::ScriptMessageBoxAnswer(answer);
    ASSERT_TRUE(m_user.Select(combo, W("Office")));
    pal::ClearMessageBoxScript();
    const std::vector<pal::MessageBoxRecord> boxes = pal::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().caption, W("Confirm changes"));
    const std::string text = pal::utf::ToUtf8(WStringView(boxes.front().text));
    EXPECT_NE(text.find("Staple: Off"), std::string::npos) << text;
    EXPECT_NE(text.find("Output tray: Auto"), std::string::npos) << text;
    EXPECT_EQ(Option("StapleInMenu"), "Off");
    EXPECT_EQ(Option("OutputBin"), "Auto");
    WString stapled;
    WString tray;
    bool isDefault = true;
    favorites.ReadValue(W("Office"), "StapleInMenu", stapled, isDefault);
    EXPECT_EQ(isDefault, answer == IDOK);
    favorites.ReadValue(W("Office"), "OutputBin", tray, isDefault);
    EXPECT_EQ(stapled, answer == IDOK ? W("Off") : W("Staple1"));
    EXPECT_EQ(tray, answer == IDOK ? W("Auto") : W("FinisherTray"));
  }
}

}  // namespace favoriteselectiontest
