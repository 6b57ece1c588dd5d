#include "pal/base/utf.h"

#include <gtest/gtest.h>

namespace {

using pal::utf::ToUtf16;
using pal::utf::ToUtf8;

TEST(Utf, RoundTripsEveryPlane) {
  // ASCII, Latin-1, BMP above the surrogates, and a supplementary character.
  const WString text = u"A\u00E9\u20AC\uFFFD\U0001F600z";
  const std::string utf8 = ToUtf8(WStringView(text));
  EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80z");
  bool invalid = false;
  EXPECT_EQ(ToUtf16(std::string_view(utf8), &invalid), text);
  EXPECT_FALSE(invalid);
  // All ASCII, and text that leaves ASCII at its first or last character.
  for (const WString& other : {WString(u"C:\\Drivers\\x.dll"), WString(u"\u00E9abc"), WString(u"abc\u00E9")}) {
    EXPECT_EQ(ToUtf16(std::string_view(ToUtf8(WStringView(other)))), other);
  }
  EXPECT_EQ(ToUtf8(WStringView(u"ab\u00E9")), "ab\xC3\xA9");
  EXPECT_EQ(ToUtf16(std::string_view("ab\xC3\xA9")), u"ab\u00E9");
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    WString in;
    std::string out;
  };
  const Case cases[] = {
      {WString(u"a") + static_cast<WCHAR>(0xD800) + u"b", "a\xEF\xBF\xBD" "b"},      // lone high
      {WString(u"a") + static_cast<WCHAR>(0xDC00), "a\xEF\xBF\xBD"},                // lone low
      {WString(1, static_cast<WCHAR>(0xDBFF)), "\xEF\xBF\xBD"},                     // high at the end
      {WString{static_cast<WCHAR>(0xDC00), static_cast<WCHAR>(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed
  };
  for (const auto& c : cases) {
    bool invalid = false;
    EXPECT_EQ(ToUtf8(WStringView(c.in), &invalid), c.out);
    EXPECT_TRUE(invalid);
  }
}

TEST(Utf, IllFormedUtf8YieldsOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string in;
    WString out;
  };
  const WCHAR r = 0xFFFD;
  const Case cases[] = {
      {"\x80", WString(1, r)},                       // stray continuation
      {"\xC0\xAF", WString(2, r)},                   // overlong: C0 is never a lead
      {"\xE0\x80\xAF", WString(3, r)},               // overlong three-byte form
      {"\xED\xA0\x80", WString(3, r)},               // an encoded surrogate
      {"\xF4\x90\x80\x80", WString(4, r)},           // above U+10FFFF
      {"\xE2\x82", WString(1, r)},                   // truncated: one subpart
      {"\xE2\x82z", WString(1, r) + u"z"},           // the next byte is kept
      {"\xF0\x9F\x98", WString(1, r)},               // truncated four-byte form
      {"a\xFF" "b", WString(u"a") + r + u"b"},
  };
  for (const auto& c : cases) {
    bool invalid = false;
    EXPECT_EQ(ToUtf16(std::string_view(c.in), &invalid), c.out) << testing::PrintToString(c.in);
    EXPECT_TRUE(invalid);
  }
}

TEST(Utf, AppendRefusesNonScalarValues) {
  std::string out;
  pal::utf::AppendUtf8(out, 0xD800);
  pal::utf::AppendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
  WString wide;
  pal::utf::AppendUtf16(wide, 0x10FFFF);
  EXPECT_EQ(wide, (WString{static_cast<WCHAR>(0xDBFF), static_cast<WCHAR>(0xDFFF)}));
}

TEST(Utf, NullPointersConvertAsEmpty) {
  EXPECT_EQ(ToUtf8(static_cast<LPCWSTR>(nullptr)), "");
  EXPECT_EQ(ToUtf16(static_cast<const char*>(nullptr)), u"");
}

}  // namespace
