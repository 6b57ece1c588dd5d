// The tab image shift dialog of the sample printer as the user works in it:
// the templates store their value and, at the next update, their units,
// and dim the value, its units and their text; only "Custom" lets the user
// edit them and keeps the last value.

#include "ui/tabs/TabMarginShift.h"

#include <gtest/gtest.h>

#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace tabshifttest {

constexpr int kShiftCombo = 6430;
constexpr int kValueBox = 6431;
constexpr int kMillimetres = 6434;
constexpr int kInches = 6435;
constexpr int kUnitText = 6436;

class TabMarginShiftDialogTest : public ottest::SampleDialogTest {};

// Every display opens in the units of the user's country (here inches);
// a template selects its own. The custom value, shown in inches, keeps
// its millimetres when the person leaves it alone.
TEST_F(TabMarginShiftDialogTest, EachShiftStoresItsValueAndUnitsAndDimsTheRest) {
  struct Row {
    const WCHAR* choice;
    const char* option;
    const WCHAR* value;
    const char* units;
  };
  const Row rows[] = {
      // From the custom value the dialog opened with, chosen again: 5.0 mm
      // shows as 0.20 inch, which read back would be 5.1 mm.
      {W("Custom"), "Custom", W("50"), "Inches"},
      {W("No shift"), "NoShift", W("0"), "Inches"},
      {W("A4 template"), "A4Template", W("127"), "Millimeter"},
      {W("Letter template"), "LetterTemplate", W("127"), "Inches"},
  };
  OpenSampleSheet();
  for (const Row& row : rows) {
    SCOPED_TRACE(pal::utf::ToUtf8(WStringView(row.choice)));
    ASSERT_EQ(Data().SetOptionString("TabMarginShift", "Custom"), S_OK);
    ASSERT_EQ(SetOptionWide(Data(), "TabMarginShiftValue", W("50")), S_OK);
    const INT64 result = OpenDialog("DLG_D046_TabMarginShift", [&](pal::ScriptedUser& user, HWND root) {
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(root, kValueBox)));
      EXPECT_EQ(IsDlgButtonChecked(root, kInches), BST_CHECKED);
      EXPECT_EQ(TextOf(GetDlgItem(root, kValueBox)), W("0.20"));
      ASSERT_TRUE(user.Select(GetDlgItem(root, kShiftCombo), row.choice));
      // What the choice stored, then what the next update shows.
      EXPECT_EQ(Wide("TabMarginShiftValue"), WString(row.value));
      user.PressOk(root);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Option("TabMarginShift"), row.option);
    EXPECT_EQ(Wide("TabMarginShiftValue"), WString(row.value));
    EXPECT_EQ(Option("Units"), row.units);
  }
}

// The dialog as the next update leaves it after a template: the template's
// units checked, the value in them, and the three controls dimmed.
TEST_F(TabMarginShiftDialogTest, ATemplateDimsTheValueItsUnitsAndTheirText) {
  OpenSampleSheet();
  ASSERT_EQ(Data().SetOptionString("TabMarginShift", "LetterTemplate"), S_OK);
  OpenDialog("DLG_D046_TabMarginShift", [&](pal::ScriptedUser& user, HWND root) {
    EXPECT_EQ(IsDlgButtonChecked(root, kInches), BST_CHECKED);
    EXPECT_EQ(TextOf(GetDlgItem(root, kValueBox)), W("0.50"));
    for (int id : {kValueBox, kMillimetres, kInches, kUnitText}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(root, id))) << id;
    user.PressOk(root);
  });
  EXPECT_EQ(Wide("TabMarginShiftValue"), W("127"));
  EXPECT_EQ(Option("Units"), "Inches");
}

}  // namespace tabshifttest
