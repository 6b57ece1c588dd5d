// The font size box of the font set-up dialog with a comma as the user's
// decimal separator: sizes are stored and shown in whole and half points,
// rounded down; a text with another separator, or a size a tenth outside
// the limits, is refused with the range message and the last size comes
// back.

#include "ui/tabs/FontSize.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace fontsizetest {

constexpr int kSizeBox = 6460;

class FontSizeDialogTest : public ottest::SampleDialogTest {
 protected:
  // The text of the box's edit field.
  static WString FieldText(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(combo, &info) && info.hwndItem != nullptr ? TextOf(info.hwndItem) : WString();
  }
};

TEST_F(FontSizeDialogTest, SizesAreHalfPointsRoundedDownWithinTheLimits) {
  struct Row {
    const WCHAR* typed;
    const WCHAR* stored;  // null: refused, the size stays
  };
  const Row rows[] = {
      {W("10,3"), W("10,0")}, {W("10,7"), W("10,5")}, {W("10.5"), nullptr}, {W("4"), W("4,0")},
      {W("3,9"), nullptr},    {W("72"), W("72,0")},   {W("72,1"), nullptr},
  };
  OpenSampleSheet();
  // What the sheet's pages take from the user's locale when they open.
  ASSERT_EQ(SetOptionWide(Data(), "DecimalComma", W(",")), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(pal::utf::ToUtf8(WStringView(row.typed)));
    ASSERT_EQ(SetOptionWide(Data(), "FontSetupNotAppFontSize", W("12,0")), S_OK);
    pal::ClearMessageBoxLog();
    OpenDialog("DLG_D054_FontSetup", [&](pal::ScriptedUser& user, HWND root) {
      HWND box = GetDlgItem(root, kSizeBox);
      EXPECT_EQ(FieldText(box), W("12,0"));
      ASSERT_TRUE(user.Type(box, row.typed));
      user.PressTab(box);
      EXPECT_EQ(FieldText(box), row.stored != nullptr ? WString(row.stored) : WString(W("12,0")));
      user.PressOk(root);
    });
    EXPECT_EQ(Wide("FontSetupNotAppFontSize"), row.stored != nullptr ? WString(row.stored) : WString(W("12,0")));
    const std::vector<std::string> captions = Captions();
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "Value out of range"), row.stored != nullptr ? 0 : 1);
  }
}

TEST(FontSizeRounding, TenthsGoDownToAWholeOrHalfPoint) {
  const int cases[][2] = {{100, 100}, {101, 100}, {104, 100}, {105, 105}, {106, 105}, {109, 105}};
  for (const auto& c : cases) EXPECT_EQ(Otpf::CEditComboBox_FontSize::RoundDownToHalf(c[0]), c[1]) << c[0];
}

}  // namespace fontsizetest
