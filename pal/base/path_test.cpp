/*
 * Tests the path parser, the name rules and the wildcard matcher as functions of text alone, with
 * no files behind them. The normalising cases go through Full(), which chains Resolve and Format
 * so that one string comparison covers both, while the test of forms reads the FullPath directly.
 * The larger sets are tables of input and expected result, and a failing row prints its input to
 * identify it.
 */
#include "pal/base/path.h"

#include <gtest/gtest.h>

namespace {

using pal::path::FullPath;

WString Full(WStringView text, WStringView current = u"C:\\Users\\me") {
  FullPath path;
  if (!pal::path::Resolve(text, current, path)) return u"<none>";
  return pal::path::Format(path);
}

TEST(PathResolve, NormalisesAsGetFullPathNameDoes) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"C:\\a\\b", u"C:\\a\\b"},
      {u"c:/a/b/", u"C:\\a\\b\\"},
      {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c"},
      {u"C:\\..\\..\\x", u"C:\\x"},          // ".." never climbs above the drive
      {u"C:\\a\\..\\..\\..", u"C:\\"},
      {u"x.txt", u"C:\\Users\\me\\x.txt"},
      {u"..\\x", u"C:\\Users\\x"},
      {u"\\x", u"C:\\x"},                    // root of the current drive
      {u"C:x", u"C:\\Users\\me\\x"},         // drive-relative on the current drive
      {u"D:x", u"D:\\x"},                    // another drive: from its root
      {u"C:\\a.\\b  ", u"C:\\a\\b"},         // trailing dots and spaces dropped
      {u"C:\\a\\\\b", u"C:\\a\\b"},
      {u"\\\\?\\C:\\a\\b", u"C:\\a\\b"},
      {u"\\\\.\\C:\\a", u"C:\\a"},
      {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b"},
      {u"\\\\?\\UNC\\server\\share\\x", u"\\\\server\\share\\x"},
      {u"C:", u"C:\\Users\\me"},
      {u"", u"<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Full(c.in), WString(c.out)) << testing::PrintToString(std::u16string(c.in));
}

TEST(PathResolve, TellsTheForms) {
  // Reused on purpose for all three inputs: Resolve resets it on entry, so nothing of the share is
  // left in the device or drive result.
  FullPath path;
  ASSERT_TRUE(pal::path::Resolve(u"\\\\srv\\share\\x", u"C:\\", path));
  EXPECT_EQ(path.form, pal::path::Form::Unc);
  ASSERT_TRUE(pal::path::Resolve(u"\\\\.\\pipe\\x", u"C:\\", path));
  EXPECT_EQ(path.form, pal::path::Form::Device);
  ASSERT_TRUE(pal::path::Resolve(u"e:\\x", u"C:\\", path));
  EXPECT_EQ(path.form, pal::path::Form::Drive);
  EXPECT_EQ(path.drive, u'E');
}

TEST(PathNames, RefuseWhatWindowsRefuses) {
  for (const char16_t* bad : {u"a<b", u"a>b", u"a:b", u"a\"b", u"a|b", u"a?b", u"a*b", u"a\x01"})
    EXPECT_FALSE(pal::path::IsValidName(bad, false)) << testing::PrintToString(std::u16string(bad));
  EXPECT_TRUE(pal::path::IsValidName(u"a*b?", true));
  // Allowing wildcards lifts the ban on "*" and "?" alone.
  EXPECT_FALSE(pal::path::IsValidName(u"a|b", true));
  EXPECT_TRUE(pal::path::IsValidName(u".hidden name (1).txt", false));
}

TEST(PathNames, CompareWithoutCase) {
  EXPECT_TRUE(pal::path::EqualNoCase(u"Windows", u"WINDOWS"));
  EXPECT_TRUE(pal::path::EqualNoCase(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));  // beyond ASCII
  // Cyrillic lies outside Latin-1, so this passes only when the host offers the C.UTF-8 locale;
  // ToUpper's fallback would leave the two spellings different.
  EXPECT_TRUE(pal::path::EqualNoCase(u"\u0444\u0430\u0439\u043B", u"\u0424\u0410\u0419\u041B"));
  EXPECT_FALSE(pal::path::EqualNoCase(u"a", u"ab"));
  // Unfolded, "a" (0x61) would come after "B" (0x42); folded to "A" (0x41) it comes first.
  EXPECT_LT(pal::path::CompareNoCase(u"a", u"B"), 0);
  EXPECT_GT(pal::path::CompareNoCase(u"b", u"A"), 0);
  // Prefixes fold the same way, whole code points at a time.
  EXPECT_TRUE(pal::path::StartsWithNoCase(u"\u00C9cole", u"\u00E9C"));
  EXPECT_TRUE(pal::path::StartsWithNoCase(u"\U0001F600x", u"\U0001F600"));
  EXPECT_FALSE(pal::path::StartsWithNoCase(u"\U0001F600x", u"\xD83D"));  // half a pair is no prefix
  EXPECT_TRUE(pal::path::StartsWithNoCase(u"any", u""));
  EXPECT_FALSE(pal::path::StartsWithNoCase(u"ab", u"abc"));
}

TEST(PathWildcards, MatchAsFindFirstFileDoes) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
  };
  // "a*b*c" on "axxbyy" is refused only at the end, when the name is used up and the pattern still
  // wants its c.
  const Case cases[] = {
      {u"*", u"anything.txt", true},      {u"*.*", u"noextension", true},
      {u"*.txt", u"A.TXT", true},         {u"*.txt", u"a.txt.bak", false},
      {u"a?c", u"abc", true},             {u"a?c", u"ac", false},
      {u"a?c", u"abbc", false},           {u"*b*", u"aaabaaa", true},
      {u"a*b*c", u"axxbyyc", true},       {u"a*b*c", u"axxbyy", false},
      {u"report.*", u"report", true},     {u"report.*", u"REPORT.doc", true},
      {u"exact.txt", u"EXACT.txt", true}, {u"exact.txt", u"exact.tx", false},
      {u"\u00E9*", u"\u00C9t\u00E9", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pal::path::MatchesWildcard(c.pattern, c.name), c.matches)
        << testing::PrintToString(std::u16string(c.pattern)) << " vs " << testing::PrintToString(std::u16string(c.name));
}

TEST(PathWildcards, LongNamesDoNotExplode) {
  // The name holds no b, so no way of sharing its letters among the stars can succeed. A matcher
  // trying every way would take exponentially long, whereas going back to the last star only keeps
  // this quick.
  const WString name(255, u'a');
  EXPECT_FALSE(pal::path::MatchesWildcard(u"*a*a*a*a*a*a*a*a*a*a*b", name));
}

}  // namespace
