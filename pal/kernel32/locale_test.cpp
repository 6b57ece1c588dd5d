/*
 * Sets locale settings through the pal setters and reads them back through the Win32 calls, so
 * what is checked is the value after it has passed through the stored settings. Two helpers do
 * most of the reading, one for text and one for numbers. The tests expect to start from the fresh
 * United States state, and within a test the later checks build on settings made earlier, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class LocaleTest : public ottest::MachineRootTest {};

// Asks for the size first, then reads into a buffer of exactly that size. The count includes the
// terminator, which is cut off again: "81" needs 3 and comes back as 2 characters.
WString Info(LCID lcid, LCTYPE type) {
  int needed = GetLocaleInfoW(lcid, type, nullptr, 0);
  if (needed <= 0) return W("<failed>");
  WString text(static_cast<size_t>(needed), u'\0');
  EXPECT_EQ(GetLocaleInfoW(lcid, type, text.data(), needed), needed);
  text.resize(static_cast<size_t>(needed - 1));
  return text;
}

DWORD Number(LCID lcid, LCTYPE type) {
  // Preset to a value no check expects, so a call that writes nothing shows up. The buffer size
  // counts WCHARs: 4 bytes / 2 = 2.
  DWORD value = 0xFFFFFFFF;
  EXPECT_EQ(GetLocaleInfoW(lcid, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                           sizeof(value) / sizeof(WCHAR)),
            2);
  return value;
}

TEST_F(LocaleTest, FreshMachineIsUnitedStates) {
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), W("1"));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), W("1"));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IDATE), W("0"));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), W("."));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE), W("1"));
  EXPECT_EQ(Number(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), 1u);
  EXPECT_EQ(Number(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE), 0x409u);
}

TEST_F(LocaleTest, UserLocaleAndOverrides) {
  struct Case {
    LCID lcid;
    const char16_t* country;
    const char16_t* measure;
    const char16_t* dateOrder;
    const char16_t* decimal;
  };
  const Case cases[] = {
      {0x0411, u"81", u"0", u"2", u"."},
      {0x0407, u"49", u"0", u"1", u","},
      {0x0419, u"7", u"0", u"1", u","},
      {0x0416, u"55", u"0", u"1", u","},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pal::SetUserLocale(c.lcid));
    EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), c.country);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), c.measure);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IDATE), c.dateOrder);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), c.decimal);
  }
  // The user's own settings win unless the caller asks for the locale's.
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, W("1")));
  // The loop left 0x0416 as the user's locale, so this override hides its "55".
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, W("593")));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), W("1"));
  EXPECT_EQ(Number(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), 593u);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE | LOCALE_NOUSEROVERRIDE), W("0"));
  EXPECT_EQ(Info(0x0411, LOCALE_IMEASURE), W("0"));  // not the user's locale
  // An empty text removes the override, and the locale's own "0" shows again.
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, W("")));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), W("0"));
}

TEST_F(LocaleTest, Failures) {
  WCHAR buffer[2];
  // The last error is cleared before these calls so that a code left by an earlier one can't
  // satisfy the check.
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SetLastError(0);
  // The buffer is large enough for a DWORD; the call fails because a decimal separator has no
  // numeric value.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(0x0999, LOCALE_ICOUNTRY, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(pal::SetUserLocale(0x0999));
}

TEST_F(LocaleTest, PreferredUiLanguages) {
  ULONG count = 0;
  ULONG size = 0;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(size, 7u);  // "en-US", its zero and the list's

  ASSERT_TRUE(pal::SetPreferredUILanguages({W("ja-JP"), W("en-US")}));
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size));
  // 6 for "ja-JP" and its zero, 6 for "en-US" and its zero, 1 for the list's end.
  EXPECT_EQ(size, 13u);
  std::vector<WCHAR> list(size);
  // A separate variable, since the size is passed by pointer and the full 13 is needed again
  // below.
  ULONG tooSmall = size - 1;
  SetLastError(0);
  EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &tooSmall));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &size));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(WString(list.data()), W("ja-JP"));
  EXPECT_EQ(WString(list.data() + 6), W("en-US"));
  // Ids are shorter than names, so the size is asked for anew: 5 + 5 + 1 = 11.
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, nullptr, &size));
  list.resize(size);
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, list.data(), &size));
  EXPECT_EQ(WString(list.data()), W("0411"));
  EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID | MUI_LANGUAGE_NAME, &count, nullptr, &size));
}

}  // namespace
