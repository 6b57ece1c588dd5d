// Decimal texts, unit conversion, rounding and placeholder substitution of
// the number boxes.

#include "ui/display/DecimalText.h"

#include <gtest/gtest.h>

#include <climits>

#include "pal/base/utf.h"

namespace decimaltest {


// Both helpers go through UTF-8, so the tables below can hold plain char literals and a failed
// comparison prints readable text.
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(text); }
WString Wide(const char* text) { return pal::utf::ToUtf16(text); }

TEST(DecimalTextTest, ParsesScaledValues) {
  struct Case {
    const char* text;
    int scale;
    int places;
    const char* separator;
    bool allowMore;
    bool ok;
    int value;
  };
  // The value is the number times the scale: "8.5" at scale 100 is 8 * 100 + 5 * 10 = 850, the
  // same as "8.50". The limits are not symmetric: 2147483648 is refused, while -2147483648 is
  // INT_MIN and passes.
  const Case cases[] = {
      {"123.4", 10, 1, ".", false, true, 1234},
      {"8.5", 100, 2, ".", false, true, 850},
      {"8.50", 100, 2, ".", false, true, 850},
      {"8,5", 100, 2, ",", false, true, 850},
      {"8", 100, 2, ".", false, true, 800},
      {"-0.5", 10, 1, ".", false, true, -5},
      {"007", 1, 0, ".", false, true, 7},
      {"8.555", 100, 2, ".", false, false, 0},  // too many places
      {"8.555", 100, 2, ".", true, true, 855},  // more places allowed: cut
      {",5", 100, 2, ",", false, false, 0},     // leading separator
      {"1,2,3", 100, 2, ",", false, false, 0},  // two separators
      {"8.5", 100, 2, ",", false, false, 0},    // the other separator
      {"", 10, 1, ".", false, false, 0},
      {"-", 10, 1, ".", false, false, 0},
      {"12a", 10, 1, ".", false, false, 0},
      {"214748364.7", 10, 1, ".", false, true, INT_MAX},
      {"214748364.8", 10, 1, ".", false, false, 0},  // one past 32 bits
      {"429496729.6", 10, 1, ".", false, false, 0},  // 2^32: would wrap to 0
      {"99999999999999999999", 1, 0, ".", false, false, 0},
      {"-214748364.8", 10, 1, ".", false, true, INT_MIN},
  };
  for (const Case& c : cases) {
    int value = 0;
    const bool ok = Otpf::ParseDecimalText(Wide(c.text), value, c.scale, c.places, Wide(c.separator), c.allowMore);
    EXPECT_EQ(ok, c.ok) << c.text;
    // The value is compared only when both sides report success, so the 0 in a refused row is
    // filler and the test asks nothing of `value` after a refusal.
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(DecimalTextTest, FormatsScaledValues) {
  struct Case {
    int value;
    int scale;
    int places;
    const char* separator;
    bool drop;
    const char* text;
  };
  // Digits beyond `places` are cut, not rounded: 1234 at scale 100 with one place is "12.3".
  // INT_MIN is in the table because its magnitude, 2147483648, does not fit an int, so negating it
  // in 32 bits would overflow.
  const Case cases[] = {
      {1234, 10, 1, ".", false, "123.4"},   {850, 100, 2, ".", false, "8.50"},  {850, 100, 2, ",", false, "8,50"},
      {800, 100, 2, ".", true, "8"},        {800, 100, 2, ".", false, "8.00"},  {-5, 10, 1, ".", false, "-0.5"},
      {350, 1, 0, ".", false, "350"},       {1234, 10, 0, ".", false, "123"},   {7, 1000, 3, ".", false, "0.007"},
      {1234, 100, 1, ".", false, "12.3"},   {INT_MIN, 10, 1, ".", false, "-214748364.8"},
      {12, 1, 2, ".", false, "12.00"},  // more places than the scale holds
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(Otpf::FormatDecimalText(c.value, c.scale, c.places, Wide(c.separator), c.drop)), c.text)
        << c.value << " scale " << c.scale;
}

TEST(DecimalTextTest, ClampsAndRoundsHalfAwayFromZero) {
  struct Case {
    int value, maximum, minimum, textScale, places, result;
  };
  // With text scale 100 and one place the last digit is hidden, so a shown step is 10 and the half
  // added is 5; with two places nothing is hidden and nothing is added.
  const Case cases[] = {
      {1234, 9999, 0, 100, 1, 1239},    // 12.34 shows as 12.3 (+0.05 rounds it)
      {1235, 9999, 0, 100, 1, 1240},    // 12.35 shows as 12.4
      {-1235, 0, -9999, 100, 1, -1240},  // away from zero
      {9998, 9999, 0, 100, 1, 9998},    // the half would pass the maximum
      {-9998, 0, -9999, 100, 1, -9998},
      {0, 9999, -9999, 100, 1, 0},
      {850, 9999, 0, 100, 2, 850},      // every digit shown: no rounding
      {12000, 9999, 0, 100, 1, 9999},   // clamped, no room to round
      {-5, 9999, 10, 100, 1, 15},       // clamped to the minimum, then rounded
  };
  for (const Case& c : cases)
    EXPECT_EQ(Otpf::ClampRounded(c.value, c.maximum, c.minimum, c.textScale, c.places), c.result) << c.value;
}

TEST(DecimalTextTest, ConvertsUnits) {
  struct Case {
    int tenthMm;
    int units;
    int display;  // at the text scale of a box with scale 10 and one place
  };
  // Inches come out in hundredths: 2159 * 100 / 254 = 850, and 1234 * 100 / 254 = 485.8 rounds to
  // 486. Points are whole: 1234 * 72 / 254 = 349.8 rounds to 350.
  const Case cases[] = {
      {2159, Otpf::kUnitsInch, 850},   {1234, Otpf::kUnitsInch, 486}, {1234, Otpf::kUnitsPoint, 350},
      {254, Otpf::kUnitsPoint, 72},    {1234, Otpf::kUnitsMillimetre, 1234},
      {-2159, Otpf::kUnitsInch, -850}, {2970, Otpf::kUnitsInch, 1169},
  };
  for (const Case& c : cases) EXPECT_EQ(Otpf::TenthMmToDisplay(c.tenthMm, c.units), c.display) << c.tenthMm;
  // The same columns read the other way: `display` is the input and `tenthMm` the expected result.
  // A round trip need not return to its start: 2970 gives 1169, and 1169 * 254 / 100 = 2969.26
  // gives 2969.
  const Case back[] = {
      {2159, Otpf::kUnitsInch, 850}, {254, Otpf::kUnitsPoint, 72}, {-2159, Otpf::kUnitsInch, -850},
      {2969, Otpf::kUnitsInch, 1169}, {1234, Otpf::kUnitsMillimetre, 1234},
  };
  for (const Case& c : back) EXPECT_EQ(Otpf::DisplayToTenthMm(c.display, c.units), c.tenthMm) << c.display;
  // Large values are formed in 64 bits, not wrapped.
  EXPECT_EQ(Otpf::TenthMmToDisplay(INT_MAX, Otpf::kUnitsInch), 845466003);
  // The exact result is 2147483647.62, which rounds to one past INT_MAX, so the check asks only
  // that the sign survives.
  EXPECT_GT(Otpf::DisplayToTenthMm(845466003, Otpf::kUnitsInch), 0);
}

TEST(DecimalTextTest, SmallTextHelpers) {
  EXPECT_EQ(Narrow(Otpf::ReplaceSeparatorsWithNewlines(Wide("A\nB\n"))), "A\r\nB\r\n");
  EXPECT_EQ(Narrow(Otpf::ReplaceSeparatorsWithNewlines(Wide(""))), "");
  EXPECT_TRUE(Otpf::IsDigitsOnly(Wide("0123")));
  EXPECT_FALSE(Otpf::IsDigitsOnly(Wide("")));
  EXPECT_FALSE(Otpf::IsDigitsOnly(Wide("12 3")));
  EXPECT_FALSE(Otpf::IsDigitsOnly(Wide("-1")));
  EXPECT_EQ(Otpf::DecimalDigitsOfScale(1), 0);
  EXPECT_EQ(Otpf::DecimalDigitsOfScale(100), 2);

  struct IntCase {
    const char* text;
    bool ok;
    int value;
  };
  // 2147483648 would wrap to a negative number, but 4294967297 would wrap to a plausible 1, which
  // a look at the sign alone would miss.
  const IntCase ints[] = {{"007", true, 7},    {"-12", true, -12}, {"-", false, 0},  {"", false, 0},
                          {"1a", false, 0},    {"2147483647", true, INT_MAX},      {"2147483648", false, 0},
                          {"4294967297", false, 0},  // 2^32 + 1 would wrap to 1
                          {"-2147483648", true, INT_MIN}};
  for (const IntCase& c : ints) {
    int value = 0;
    EXPECT_EQ(Otpf::ParseIntegerText(Wide(c.text), value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(DecimalTextTest, SubstitutesOnlyTheExpectedPlaceholders) {
  struct Case {
    const char* format;
    std::vector<const char*> args;
    bool ok;
    const char* text;
  };
  // A format is taken only when its "%s" count equals the argument count; too few and too many are
  // refused alike. "%%" uses up no argument.
  const Case cases[] = {
      {"[%s-%s %s]", {"1", "99", "mm"}, true, "[1-99 mm]"},
      {"Width %s:", {"[1-99]"}, true, "Width [1-99]:"},
      {"100%% %s", {"x"}, true, "100% x"},
      {"%s %s", {"1", "2", "3"}, false, ""},      // too few placeholders
      {"%s %s %s %s", {"1", "2", "3"}, false, ""},  // one too many would read past the arguments
      {"%s %d %s", {"1", "2"}, false, ""},        // another specifier
      {"%n%s", {"1"}, false, ""},
      {"trailing %", {}, false, ""},
      {"none", {}, true, "none"},
  };
  for (const Case& c : cases) {
    std::vector<WString> args;
    for (const char* a : c.args) args.push_back(Wide(a));
    // Filled beforehand, so a refused format shows whether `out` was written to; the text column
    // of a refused row is not used.
    WString out = Wide("untouched");
    EXPECT_EQ(Otpf::SubstitutePlaceholders(Wide(c.format), args, 256, out), c.ok) << c.format;
    EXPECT_EQ(Narrow(out), c.ok ? c.text : "untouched") << c.format;
  }
  WString out;
  ASSERT_TRUE(Otpf::SubstitutePlaceholders(Wide("%s"), {WString(300, u'x')}, 128, out));
  EXPECT_EQ(out.size(), 128u);
  // A character of two UTF-16 units across the limit goes whole.
  const WString pair = u"\U0001F600";
  // With a limit of 4, "a" takes one unit and the first pair two, which makes 3. The second pair
  // would end at 5, so it is dropped whole, and "b" does not move up into the unit left free.
  ASSERT_TRUE(Otpf::SubstitutePlaceholders(Wide("a%sb"), {pair + pair}, 4, out));
  EXPECT_EQ(out, u"a" + pair);
}

}  // namespace decimaltest
