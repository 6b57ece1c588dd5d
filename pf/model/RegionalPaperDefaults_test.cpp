/*
 * Checks the country lookup in two ways: through the user's locale, which the tests set with the
 * pal functions, and directly by code. The locale cases cover listed and unlisted countries, an
 * explicit country value and a locale's own country. The direct cases need no machine fixture,
 * because the table is constant.
 */
#include "pf/model/RegionalPaperDefaults.h"

#include <gtest/gtest.h>

#include <string>

#include "pal/kernel32/locale.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class RegionalPaperDefaultsTest : public ottest::MachineRootTest {};

TEST_F(RegionalPaperDefaultsTest, UserCountryChoosesTheRow) {
  struct Case {
    const char16_t* country;
    const char* regional;  // null: no row
    const char* variant;
  };
  const Case cases[] = {
      {u"1", "Inch", "Taiwan"}, {u"86", "Kai", "GCO"},      {u"81", "Mm", "Taiwan"},     {u"852", "Kai", "GCO"},
      {u"593", "Legal", "Taiwan"}, {u"981", "Legal13", "Taiwan"}, {u"886", "Kai", "Taiwan"}, {u"3", nullptr, nullptr},
      {u"999", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // ASSERT stops the test here, since a value that was not set would leave the previous case's
    // country in force.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, c.country));
    const RegionalPaperDefaults* row = GetRegionalPaperDefaults();
    // Narrowed character by character for the failure message; the codes are plain digits, so
    // nothing is lost.
    const std::u16string country = c.country;
    if (c.regional == nullptr) {
      EXPECT_EQ(row, nullptr) << std::string(country.begin(), country.end());
      continue;
    }
    ASSERT_NE(row, nullptr) << std::string(country.begin(), country.end());
    EXPECT_STREQ(row->regionalPaperSetting, c.regional);
    EXPECT_STREQ(row->switchPaperSize, c.variant);
  }
}

TEST_F(RegionalPaperDefaultsTest, LocaleWithoutOverrideUsesItsOwnCountry) {
  ASSERT_TRUE(pal::SetUserLocale(0x0411));  // Japanese (Japan): 81
  const RegionalPaperDefaults* row = GetRegionalPaperDefaults();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->country, 81);
  EXPECT_STREQ(row->regionalPaperSetting, "Mm");
}

TEST(RegionalPaperDefaultsTable, LookupByCode) {
  // Zero and negative codes are ordinary misses and give null.
  EXPECT_EQ(FindRegionalPaperDefaults(0), nullptr);
  EXPECT_EQ(FindRegionalPaperDefaults(-1), nullptr);
  ASSERT_NE(FindRegionalPaperDefaults(7), nullptr);
  EXPECT_STREQ(FindRegionalPaperDefaults(7)->regionalPaperSetting, "Legal13");
  EXPECT_STREQ(FindRegionalPaperDefaults(2)->regionalPaperSetting, "Inch");
}

}  // namespace
}  // namespace Otpf
