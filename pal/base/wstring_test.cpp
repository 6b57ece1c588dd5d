/*
 * Pins down the results of the WCHAR string functions: case mapping, copying, comparing,
 * searching, number parsing and formatting. Most checks compare a call with a literal value, and
 * two tests run tables of cases through one loop. Within a test the assertions share buffers and
 * errno, so many depend on what the line before left behind and can't be reordered freely. The
 * formatting tests run on the ottest::MachineRootTest fixture; the others need no set-up.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cwctype>
#include <string>

#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

TEST(WideCase, MatchesTheUnicodeSimpleMappingOfTheBmp) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale to compare with";
  int mismatches = 0;
  // The counter is wider than WCHAR because a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    // Surrogate halves are not characters by themselves, so there is no case mapping to compare.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // A mapping that leaves the BMP can't be returned in one WCHAR, so the character is then
    // expected to come back unchanged.
    auto expect = [c](wint_t mapped) { return mapped > 0xFFFF ? c : static_cast<unsigned>(mapped); };
    unsigned upper = expect(towupper_l(static_cast<wint_t>(c), utf8));
    unsigned lower = expect(towlower_l(static_cast<wint_t>(c), utf8));
    if (WchToUpper(static_cast<WCHAR>(c)) != upper || WchToLower(static_cast<WCHAR>(c)) != lower) {
      // Only the first five mismatches are printed, but counting goes on so that the check after
      // the loop reports the full total.
      if (++mismatches <= 5) ADD_FAILURE() << std::hex << "U+" << c;
    }
  }
  EXPECT_EQ(mismatches, 0);
  freelocale(utf8);
}

TEST(Lstr, LengthsCopiesAndNulls) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"\u00E9t\u00E9"), 3);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);

  WCHAR buf[8];
  EXPECT_EQ(lstrcpyW(buf, u"abc"), buf);
  EXPECT_EQ(lstrcatW(buf, u"de"), buf);
  EXPECT_EQ(WString(buf), u"abcde");
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcatW(buf, nullptr), nullptr);

  // The limit counts the terminator: 4 leaves room for "abc", and 1 leaves room for the terminator
  // alone.
  EXPECT_EQ(lstrcpynW(buf, u"abcdef", 4), buf);
  EXPECT_EQ(WString(buf), u"abc");
  lstrcpynW(buf, u"abcdef", 1);
  EXPECT_EQ(WString(buf), u"");
  lstrcpynW(buf, u"ab", 8);
  EXPECT_EQ(WString(buf), u"ab");
  // The marker shows that with a limit of 0 not even a terminator is stored.
  buf[0] = u'z';
  lstrcpynW(buf, u"ab", 0);  // no room: nothing written
  EXPECT_EQ(buf[0], u'z');
}

TEST(Lstr, ComparisonsSortCaseAsWindowsDoes) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int cmp;
    int cmpi;
  };
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"a", u"A", -1, 0},
      {u"A", u"a", 1, 0},
      {u"A", u"b", -1, -1},
      {u"a", u"B", -1, -1},
      {u"B", u"a", 1, 1},
      {u"", u"a", -1, -1},
      {u"ab", u"a", 1, 1},
      {nullptr, u"", -1, -1},
      {u"", nullptr, 1, 1},
      {nullptr, nullptr, 0, 0},
      {u"\u041F\u0440\u0438\u0432\u0435\u0442", u"\u041F\u0420\u0418\u0412\u0415\u0422", -1, 0},
      {u"\u03B1\u03B2\u03B3", u"\u0391\u0392\u0393", -1, 0},
      {u"\uFF41\uFF42", u"\uFF21\uFF22", -1, 0},
      {u"\u00E9t\u00E9", u"\u00C9T\u00C9", -1, 0},
      {u"stra\u00DFe", u"STRASSE", 1, 1},  // no special casing: sharp s stays one letter
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A row may hold null strings, so its index identifies it in a failure message.
    SCOPED_TRACE(i);
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi);
  }
}

TEST(Wcs, SearchAndCompare) {
  const WCHAR* s = u"a/b/c";
  EXPECT_EQ(WcsLen(s), 5u);
  EXPECT_EQ(WcsNLen(s, 3), 3u);
  EXPECT_EQ(WcsChr(s, u'/'), s + 1);
  EXPECT_EQ(WcsRChr(s, u'/'), s + 3);
  // The terminator counts as part of the string, so searching for it gives its address and not
  // null.
  EXPECT_EQ(WcsChr(s, u'\0'), s + 5);
  EXPECT_EQ(WcsChr(s, u'x'), nullptr);
  EXPECT_EQ(WcsRChr(s, u'x'), nullptr);
  EXPECT_EQ(WcsStr(s, u"b/c"), s + 2);
  EXPECT_EQ(WcsStr(s, u""), s);
  EXPECT_EQ(WcsStr(s, u"c/"), nullptr);

  EXPECT_EQ(WcsCmp(u"abc", u"abc"), 0);
  EXPECT_LT(WcsCmp(u"ab", u"abc"), 0);
  EXPECT_GT(WcsCmp(u"b", u"B"), 0);  // ordinal
  // 0xFFFF must compare as 65535; taken as a signed 16-bit value it would be -1 and sort before
  // "a".
  EXPECT_GT(WcsCmp(u"\uFFFF", u"a"), 0);
  EXPECT_EQ(WcsNCmp(u"abX", u"abY", 2), 0);
  EXPECT_EQ(WcsICmp(u"\u0416AbC", u"\u0436aBc"), 0);
  // "_" is 0x5F, between "A" (0x41) and "a" (0x61), so the sign shows which way the letters were
  // folded.
  EXPECT_LT(WcsICmp(u"_", u"A"), 0);  // lower-cased, as _wcsicmp compares
  EXPECT_EQ(WcsNICmp(u"ABx", u"aby", 2), 0);
  EXPECT_NE(WcsNICmp(u"ABx", u"aby", 3), 0);

  WCHAR text[] = u"Mixed \u00C0\u00E0";
  EXPECT_EQ(WString(WcsUpr(text)), u"MIXED \u00C0\u00C0");
  EXPECT_EQ(WString(WcsLwr(text)), u"mixed \u00E0\u00E0");
}

TEST(Wcs, BoundedCopiesReportAndEmptyOnFailure) {
  WCHAR buf[4];
  EXPECT_EQ(WcsCpyS(buf, 4, u"abc"), 0);
  EXPECT_EQ(WString(buf), u"abc");
  EXPECT_EQ(WcsCpyS(buf, 4, u"abcd"), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(WcsCpyS(buf, 4, nullptr), EINVAL);
  EXPECT_EQ(WcsCpyS(nullptr, 4, u"a"), EINVAL);
  EXPECT_EQ(WcsCpyS(buf, 0, u"a"), EINVAL);

  EXPECT_EQ(WcsNCpyS(buf, 4, u"abcdef", 2), 0);
  EXPECT_EQ(WString(buf), u"ab");
  // Four characters and a terminator need five units, so an explicit count fails and empties buf.
  // Only WCS_TRUNCATE asks for a cut.
  EXPECT_EQ(WcsNCpyS(buf, 4, u"abcdef", 4), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(WcsNCpyS(buf, 4, u"abcdef", WCS_TRUNCATE), STRUNCATE);
  EXPECT_EQ(WString(buf), u"abc");
  EXPECT_EQ(WcsNCpyS(buf, 4, u"ab", WCS_TRUNCATE), 0);
  EXPECT_EQ(WString(buf), u"ab");

  // Appends to the "ab" left by the copy above; "abc" and its terminator then fill buf exactly, so
  // the next append must fail.
  EXPECT_EQ(WcsCatS(buf, 4, u"c"), 0);
  EXPECT_EQ(WString(buf), u"abc");
  EXPECT_EQ(WcsCatS(buf, 4, u"d"), ERANGE);
  EXPECT_EQ(buf[0], 0);
  // Without a terminator inside the given size there is no place to append, so even an empty
  // source is refused.
  WCHAR unterminated[2] = {u'a', u'b'};
  EXPECT_EQ(WcsCatS(unterminated, 2, u""), EINVAL);
}

TEST(Wcs, NumberParsingFollowsWcstol) {
  struct Case {
    const WCHAR* text;
    int base;
    LONGLONG value;
    // Index of the first unread character; 0 means that nothing was read, even when white space or
    // a sign came first.
    size_t endAt;
    bool range;
  };
  const Case longCases[] = {
      {u"123", 10, 123, 3, false},
      {u"  -42x", 10, -42, 5, false},
      {u"\t+7", 10, 7, 3, false},
      {u"0x1F", 16, 31, 4, false},
      {u"0x1F", 0, 31, 4, false},
      {u"017", 0, 15, 3, false},
      {u"09", 0, 0, 1, false},  // octal stops at 9
      {u"0x", 16, 0, 1, false},  // the "0" reads, the "x" does not
      {u"zz", 36, 35 * 36 + 35, 2, false},
      {u"1010", 2, 10, 4, false},
      {u"", 10, 0, 0, false},
      {u"-", 10, 0, 0, false},
      {u" x", 10, 0, 0, false},
      {u"2147483647", 10, 2147483647, 10, false},
      {u"2147483648", 10, 2147483647, 10, true},
      {u"-2147483648", 10, -2147483647LL - 1, 11, false},
      {u"-2147483649", 10, -2147483647LL - 1, 11, true},
      {u"99999999999999999999999", 10, 2147483647, 23, true},
  };
  for (const Case& c : longCases) {
    SCOPED_TRACE(std::string(c.text, c.text + WcsLen(c.text)));
    // A successful parse leaves errno alone, so an ERANGE from the row before would otherwise
    // count against this one.
    errno = 0;
    WCHAR* end = nullptr;
    EXPECT_EQ(WcsToL(c.text, &end, c.base), c.value);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.endAt);
    EXPECT_EQ(errno == ERANGE, c.range);
  }

  errno = 0;
  EXPECT_EQ(WcsToUL(u"4294967295", nullptr, 10), 4294967295u);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(WcsToUL(u"-1", nullptr, 10), 4294967295u);
  EXPECT_EQ(WcsToUL(u"FFFFFFFF", nullptr, 16), 4294967295u);
  EXPECT_EQ(WcsToUL(u"4294967296", nullptr, 10), 4294967295u);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(WcsToLL(u"-9223372036854775808", nullptr, 10), LLONG_MIN);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(WcsToLL(u"9223372036854775808", nullptr, 10), LLONG_MAX);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(WcsToULL(u"0xFFFFFFFFFFFFFFFF", nullptr, 0), ULLONG_MAX);
  EXPECT_EQ(WcsToULL(u"-1", nullptr, 10), ULLONG_MAX);

  WCHAR* end = nullptr;
  errno = 0;
  // Bases other than 0 and 2 to 36 give 0 and set errno to EINVAL.
  EXPECT_EQ(WcsToL(u"12", &end, 1), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(WcsToL(u"12", nullptr, 37), 0);
}

class WideFormat : public ottest::MachineRootTest {};

TEST_F(WideFormat, IntegersWithFlagsWidthsAndLengths) {
  EXPECT_EQ(FormatW(u"%d|%i|%u", -12, 34, 56u), u"-12|34|56");
  // The sign counts towards the width: -42 in "%05d" becomes "-0042", five characters in all.
  EXPECT_EQ(FormatW(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42), u"[   42][42   ][-0042][+42][ 42]");
  EXPECT_EQ(FormatW(u"%x %X %#x %#X %08X %o %#o", 255u, 255u, 255u, 0u, 0xBEEFu, 8u, 8u),
            u"ff FF 0xff 0 0000BEEF 10 010");
  EXPECT_EQ(FormatW(u"%u", static_cast<unsigned>(-1)), u"4294967295");
  // Precision is a minimum number of digits, so 0 with "%.0d" prints nothing, and -7 with "%8.3d"
  // becomes "-007" before it is padded to eight.
  EXPECT_EQ(FormatW(u"%.5d|%.0d|%8.3d", 42, 0, -7), u"00042||    -007");
  // l is 32 bits, as in Windows' long.
  EXPECT_EQ(FormatW(u"%ld %lu %lx", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u), static_cast<DWORD>(0xABCDEF01u)),
            u"-5 4000000000 abcdef01");
  EXPECT_EQ(FormatW(u"%lld %llu", static_cast<LONGLONG>(LLONG_MIN), static_cast<ULONGLONG>(ULLONG_MAX)),
            u"-9223372036854775808 18446744073709551615");
  EXPECT_EQ(FormatW(u"%I64d %I64x %zu %Iu", static_cast<LONGLONG>(-1), static_cast<ULONGLONG>(0x1234567890ull),
                    static_cast<size_t>(7), static_cast<size_t>(8)),
            u"-1 1234567890 7 8");
  // The h forms keep the low 16 bits (70000 - 65536 = 4464) and hh the low 8 (300 - 256 = 44).
  EXPECT_EQ(FormatW(u"%hd %hu %hhd", 70000, 70000, 300), u"4464 4464 44");
  // I32 is 32 bits; "I6" is the pointer size followed by no conversion, and
  // stays as written.
  EXPECT_EQ(FormatW(u"%I32d %I32u %I6d", -5, 7u), u"-5 7 %I6d");
  EXPECT_EQ(FormatW(u"%wc%wsX", u'a', u"bc"), u"abcX");
  EXPECT_EQ(FormatW(u"%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 3), u"   1|2  |003");
  // A negative "*" width means left-justify in its absolute value, here three columns.
  EXPECT_EQ(FormatW(u"%*d", -3, 5), u"5  ");
}

TEST_F(WideFormat, TextCharactersPointersAndOddFormats) {
  const char narrow[] = "caf\xE9";  // the ANSI code page, 1252 here
  EXPECT_EQ(FormatW(u"%s|%S|%hs|%ls|%ws", u"\u3042", narrow, "x", u"y", u"z"), u"\u3042|caf\u00E9|x|y|z");
  EXPECT_EQ(FormatW(u"[%.2s][%6s][%-4s][%.1S]", u"abc", u"abc", u"ab", "xyz"), u"[ab][   abc][ab  ][x]");
  EXPECT_EQ(FormatW(u"%s %S", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr)), u"(null) (null)");
  EXPECT_EQ(FormatW(u"%c%C%3c%lc", u'\u00E9', 'x', u'y', u'z'), u"\u00E9x  yz");
  EXPECT_EQ(FormatW(u"%p", reinterpret_cast<void*>(0x12ab)), u"00000000000012AB");
  EXPECT_EQ(FormatW(u"100%%"), u"100%");
  // 1234.5 and -2.25 lie exactly halfway between two results, and both round to the even digit:
  // 1.234e+03 and -2.2.
  EXPECT_EQ(FormatW(u"%.2f|%8.3e|%g|%05.1f", 3.14159, 1234.5, 0.5, -2.25), u"3.14|1.234e+03|0.5|-02.2");
  EXPECT_EQ(FormatW(u"%y and %"), u"%y and %");
  int count = 0;
  // %n must still use up its argument; otherwise %d would print the pointer instead of 5.
  EXPECT_EQ(FormatW(u"a%nb%d", &count, 5), u"ab5");
  EXPECT_EQ(count, 0);  // %n is never written through

  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  // Under code page 932 the two bytes form one character, so the result is a single WCHAR.
  EXPECT_EQ(FormatW(u"%S", "\x82\xA0"), u"\u3042");
}

TEST_F(WideFormat, BoundedWritersCutAndTerminate) {
  WCHAR buf[6];
  EXPECT_EQ(StringCchPrintfW(buf, 6, u"%d-%s", 12, u"ab"), S_OK);
  EXPECT_EQ(WString(buf), u"12-ab");
  // "123-ab" needs seven units with its terminator, so six hold only "123-a".
  EXPECT_EQ(StringCchPrintfW(buf, 6, u"%d-%s", 123, u"ab"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WString(buf), u"123-a");
  EXPECT_EQ(StringCchPrintfW(buf, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfW(nullptr, 6, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfW(buf, STRSAFE_MAX_CCH + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);

  EXPECT_EQ(StringCchCopyW(buf, 6, u"hello"), S_OK);
  EXPECT_EQ(StringCchCopyW(buf, 6, u"hello!"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WString(buf), u"hello");
  EXPECT_EQ(StringCchCopyW(buf, 6, nullptr), S_OK);
  EXPECT_EQ(WString(buf), u"");
  EXPECT_EQ(StringCchCopyNW(buf, 6, u"abcdef", 2), S_OK);
  EXPECT_EQ(WString(buf), u"ab");

  EXPECT_EQ(StringCchCatW(buf, 6, u"cd"), S_OK);
  EXPECT_EQ(WString(buf), u"abcd");
  EXPECT_EQ(StringCchCatW(buf, 6, u"ef"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WString(buf), u"abcde");
  WCHAR full[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(StringCchCatW(full, 3, u"x"), STRSAFE_E_INVALID_PARAMETER);

  size_t len = 99;
  EXPECT_EQ(StringCchLengthW(u"abc", 4, &len), S_OK);
  EXPECT_EQ(len, 3u);
  // The limit has to cover the terminator too: "abc" passes with 4 and fails with 3.
  EXPECT_EQ(StringCchLengthW(u"abc", 3, &len), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(StringCchLengthW(nullptr, 3, &len), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchLengthW(u"abc", 4, nullptr), S_OK);

  WCHAR big[1100];
  WString longText(2000, u'x');
  // The buffer has 1,100 units, so the cut at 1,023 characters comes from the function's own
  // limit.
  EXPECT_EQ(wsprintfW(big, u"%s!", longText.c_str()), 1023);
  EXPECT_EQ(WcsLen(big), 1023u);
  EXPECT_EQ(wsprintfW(big, u"%d:%s", 7, u"ok"), 4);
  EXPECT_EQ(WString(big), u"7:ok");
}

}  // namespace
