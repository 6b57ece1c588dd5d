/*
 * Checks the Windows code page functions against literal byte strings, against iconv and by round
 * trips. Conversions mostly run through two helpers that ask for the size, allocate exactly that
 * much and convert, so they also check that both calls agree on the length. Failures are read from
 * the last error, which is therefore cleared before the call under test. Tests that change the
 * ANSI code page do it through the machine root they inherit, where the setting is kept in
 * nls.ini.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include "pal/kernel32/nlstables.h"
#include "tests/support/MachineRoot.h"

namespace {

// Supplies m_root, the directory in which the setting tests look for or write nls.ini.
class Nls : public ottest::MachineRootTest {};

// Converts with the size query first, as product code does; on failure the
// result is empty and err holds GetLastError.
WString ToWide(UINT cp, const std::string& bytes, DWORD flags = 0, DWORD* err = nullptr) {
  // Clears what an earlier failure left behind, so that err describes this conversion alone.
  SetLastError(ERROR_SUCCESS);
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // Taken between the two calls, so err is the outcome of the size query and not of the conversion
  // after it.
  if (err) *err = GetLastError();
  // Empty input ends here as well, because the API refuses a length of zero.
  if (n <= 0) return {};
  WString out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

// The reverse of ToWide, with err again taken from the size query. Both calls get defaultChar and
// usedDefault, so the flag a caller sees was left by the last call made. For CP_UTF8 both must
// stay null, or the call fails with ERROR_INVALID_PARAMETER.
std::string ToBytes(UINT cp, const WString& wide, DWORD flags = 0, LPCSTR defaultChar = nullptr,
                    BOOL* usedDefault = nullptr, DWORD* err = nullptr) {
  SetLastError(ERROR_SUCCESS);
  int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, defaultChar, usedDefault);
  if (err) *err = GetLastError();
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, defaultChar,
                                usedDefault),
            n);
  return out;
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  WString wide;       // without MB_ERR_INVALID_CHARS
  bool wellFormed;    // with it: converts, or fails with ERROR_NO_UNICODE_TRANSLATION
};

TEST_F(Nls, Utf8DecodesAndReplacesEachIllFormedPart) {
  // One U+FFFD stands for the longest prefix that could still have begun a valid sequence. E2 82
  // before "A" is such a prefix and gives one. In E0 80 80 the second byte may not follow E0,
  // which needs A0 to BF, so each of the three bytes is replaced alone. ED A0 and F4 90 break in
  // the same way. Literals such as "a\x80" "b" are split because a hex escape would swallow the b.
  const Utf8Case cases[] = {
      {"ascii", "Ab1", u"Ab1", true},
      {"two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
      {"lone trail byte", "a\x80" "b", u"a\uFFFDb", false},
      {"overlong two-byte", "\xC0\x80", u"\uFFFD\uFFFD", false},
      {"overlong three-byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"truncated sequence is one part", "\xE2\x82" "A", u"\uFFFDA", false},
      {"truncated at the end", "A\xF0\x9F\x98", u"A\uFFFD", false},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"invalid lead bytes", "\xFE\xFF", u"\uFFFD\uFFFD", false},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.wide);
    DWORD err = 0;
    WString strict = ToWide(CP_UTF8, c.bytes, MB_ERR_INVALID_CHARS, &err);
    if (c.wellFormed) {
      EXPECT_EQ(strict, c.wide);
    } else {
      // Strict mode gives no partial result: one bad part fails the whole string, even where valid
      // text precedes it.
      EXPECT_TRUE(strict.empty());
      EXPECT_EQ(err, ERROR_NO_UNICODE_TRANSLATION);
    }
  }
}

TEST_F(Nls, Utf8EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(ToBytes(CP_UTF8, u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  const WString lone[] = {WString(1, char16_t(0xD83D)) + u"x", u"x" + WString(1, char16_t(0xDE00)),
                          WString(1, char16_t(0xDE00)) + WString(1, char16_t(0xD83D))};
  for (const WString& w : lone) {
    std::string bytes = ToBytes(CP_UTF8, w);
    // EF BF BD is U+FFFD in UTF-8. Only its presence is checked here, not how many there are.
    EXPECT_NE(bytes.find("\xEF\xBF\xBD"), std::string::npos);
    DWORD err = 0;
    EXPECT_TRUE(ToBytes(CP_UTF8, w, WC_ERR_INVALID_CHARS, nullptr, nullptr, &err).empty());
    EXPECT_EQ(err, ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST_F(Nls, LengthsSizeQueriesAndShortBuffers) {
  // -1: up to and including the terminator, which is counted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, nullptr, 0), 3);
  // The x at index 2 must be overwritten by the terminator; in an array of zeros, a missing
  // terminator would go unnoticed.
  WCHAR wide[8] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, wide, 8), 3);
  EXPECT_EQ(WString(wide), u"h\u00E9");
  // An explicit length converts embedded zeros and adds no terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\0b", 3, wide, 8), 3);
  // This element still held U+00E9 from the call before, so the zero was written by this one.
  EXPECT_EQ(wide[1], 0);
  EXPECT_EQ(wide[2], u'b');

  SetLastError(ERROR_SUCCESS);
  // Three characters and the terminator need four elements, so a buffer of three is too short.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // U+20AC takes three bytes and the terminator one. The buffer of three below would hold the
  // character, yet the call fails because the terminator counts too.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
  char bytes[4];
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, bytes, 4, nullptr, nullptr), 4);
  EXPECT_STREQ(bytes, "\xE2\x82\xAC");
}

TEST_F(Nls, BadArgumentsFailWithTheirCodes) {
  WCHAR wide[8];
  char narrow[8] = "abc";
  BOOL used = FALSE;
  // Calls are kept as closures so that both conversion directions fit in one table. They refer to
  // the local buffers above and must run before the test returns.
  struct Case {
    const char* name;
    std::function<int()> call;
    DWORD error;
  };
  // Two codes are told apart: ERROR_INVALID_FLAGS for a flag that the code page does not take, and
  // ERROR_INVALID_PARAMETER for bad pointers, lengths and code pages, as well as for a default
  // character or used flag with UTF-8.
  const Case cases[] = {
      {"null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null output with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"same buffer", [&] { return MultiByteToWideChar(CP_UTF8, 0, narrow, 2, reinterpret_cast<LPWSTR>(narrow), 2); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"UTF-16 is no byte code page", [&] { return MultiByteToWideChar(1200, 0, "a", 1, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"MB_PRECOMPOSED with UTF-8", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"MB_COMPOSITE", [&] { return MultiByteToWideChar(1252, MB_COMPOSITE, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
      {"UTF-7 takes no flags", [&] { return MultiByteToWideChar(CP_UTF7, MB_ERR_INVALID_CHARS, "a", 1, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"default char with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"used flag with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"WC_ERR_INVALID_CHARS with 1252",
       [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"WC_COMPOSITECHECK",
       [&] { return WideCharToMultiByte(1252, WC_COMPOSITECHECK, u"a", 1, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"zero wide length", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 0, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"negative output size", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, -1, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, a call that set no error could pass on the code left by the case before
    // it.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The symbol code page: bytes from 0x20 up are the private-use characters
// U+F020-U+F0FF; those and the Latin range convert back to the byte; it
// takes no flags.
TEST_F(Nls, CodePage42MapsSymbolFontBytes) {
  EXPECT_TRUE(IsValidCodePage(CP_SYMBOL));
  // From 0x20 up the character is 0xF000 plus the byte, so 0x41 gives U+F041. The tab lies below
  // that and keeps its value.
  EXPECT_EQ(ToWide(CP_SYMBOL, "\x09\x20\x41\xFF"), u"\u0009\uF020\uF041\uF0FF");
  BOOL used = TRUE;
  // U+F041 and U+0041 both become 0x41, so going from characters to bytes and back need not return
  // the same text.
  EXPECT_EQ(ToBytes(CP_SYMBOL, u"\uF041\u0041\u00E9\u0009\uF0FF", 0, nullptr, &used), "\x41\x41\xE9\x09\xFF");
  EXPECT_FALSE(used);
  // Each character lies one past the end of a range that converts: U+00FF and U+F0FF are the last
  // ones.
  EXPECT_EQ(ToBytes(CP_SYMBOL, u"\u0100\uF100", 0, nullptr, &used), "??");
  EXPECT_TRUE(used);
  DWORD err = 0;
  EXPECT_EQ(ToBytes(CP_SYMBOL, u"a", WC_NO_BEST_FIT_CHARS, nullptr, nullptr, &err), "");
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(ToWide(CP_SYMBOL, "a", MB_PRECOMPOSED, &err), u"");
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(Nls, Windows1252KeepsItsC1BytesAndMarksDefaults) {
  // 0x81 and 0x9D have no character of their own in 1252 and become the C1 control of the same
  // value. Strict mode accepts them too, as the next check shows.
  EXPECT_EQ(ToWide(1252, "\x80\xE9\x81\x9D\xFF"), u"\u20AC\u00E9\u0081\u009D\u00FF");
  EXPECT_EQ(ToWide(1252, "\x81", MB_ERR_INVALID_CHARS), u"\u0081");
  EXPECT_EQ(ToBytes(1252, u"\u20AC\u00E9\u0081"), "\x80\xE9\x81");

  // Starts as TRUE, so the FALSE expected below shows that the call writes the flag even when no
  // default was needed.
  BOOL used = TRUE;
  EXPECT_EQ(ToBytes(1252, u"caf\u00E9", 0, nullptr, &used), "caf\xE9");
  EXPECT_FALSE(used);
  // The surrogate pair is one character and gives one question mark, not two.
  EXPECT_EQ(ToBytes(1252, u"\u0100-\U0001F600", 0, nullptr, &used), "?-?");
  EXPECT_TRUE(used);
  EXPECT_EQ(ToBytes(1252, u"\u0100x", 0, "*", &used), "*x");
  EXPECT_TRUE(used);
}

// The built-in tables must give what iconv gives, byte for byte (the bytes
// iconv leaves undefined keep the C1 rule), both ways.
TEST_F(Nls, BuiltInTablesMatchIconv) {
  // Tries every 16-bit number, so a table added later is compared without a change here. Numbers
  // that have no built-in table are skipped.
  for (UINT cp = 1; cp < 65536; ++cp) {
    const auto* high = pal::nls::BuiltInHighHalf(cp);
    if (!high) continue;
    const std::string name = "CP" + std::to_string(cp);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
    std::string all;
    for (int b = 1; b < 256; ++b) {
      char in = static_cast<char>(b);
      char* inp = &in;
      size_t inLeft = 1;
      char16_t out[2] = {};
      char* outp = reinterpret_cast<char*>(out);
      size_t outLeft = sizeof out;
      // Returns the descriptor to its initial state, so that a byte refused earlier cannot affect
      // this one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const bool defined = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
      // EILSEQ means that iconv has no character for the byte. Another error would say nothing
      // about the table, so it stops the test.
      ASSERT_TRUE(defined || errno == EILSEQ) << name << " byte " << b;
      // The table holds only the upper 128 bytes, with 0x80 at index 0 and 0xFF at index 127.
      // Lower bytes are expected to equal their ASCII codes.
      const char16_t builtIn = b < 0x80 ? static_cast<char16_t>(b) : (*high)[static_cast<size_t>(b - 0x80)];
      if (defined) {
        ASSERT_EQ(sizeof out - outLeft, sizeof(char16_t)) << name << " byte " << b;
        EXPECT_EQ(builtIn, out[0]) << name << " byte " << b;
      } else {
        // The table marks a hole with kNoCharacter, while the conversion below must turn the same
        // hole into the C1 control. The two are checked separately.
        EXPECT_EQ(builtIn, pal::nls::kNoCharacter) << name << " byte " << b;
      }
      const char16_t expected = defined ? out[0] : static_cast<char16_t>(b);  // the C1 rule
      EXPECT_EQ(ToWide(cp, std::string(1, in), MB_ERR_INVALID_CHARS), WString(1, expected)) << name << " byte " << b;
      EXPECT_EQ(ToBytes(cp, WString(1, expected), WC_NO_BEST_FIT_CHARS), std::string(1, in)) << name << " byte " << b;
      all.push_back(in);
    }
    iconv_close(cd);
    // Repeats the round trip with all 255 nonzero bytes in one string, after the checks on single
    // bytes.
    EXPECT_EQ(ToBytes(cp, ToWide(cp, all)), all) << name;
  }
}

TEST_F(Nls, CodePage932ConvertsBothWaysWithItsDefaults) {
  // Mixes both widths: 82 A0 and 83 41 are pairs, the second with a trail byte in the ASCII range,
  // while B1 is a half-width kana in one byte. 5C and 7E stay backslash and tilde.
  EXPECT_EQ(ToWide(932, "\x82\xA0\x83\x41\xB1\x5C\x7E" "A"), u"\u3042\u30A2\uFF71\\~A");
  EXPECT_EQ(ToBytes(932, u"\u3042\u30A2\uFF71A"), "\x82\xA0\x83\x41\xB1" "A");

  // Bytes that are no character: a lead byte with a byte that cannot trail
  // it, and a lead byte at the very end.
  EXPECT_EQ(ToWide(932, "\x81\x20"), u"\u30FB ");
  EXPECT_EQ(ToWide(932, "a\x82"), u"a\u30FB");
  DWORD err = 0;
  EXPECT_TRUE(ToWide(932, "a\x82", MB_ERR_INVALID_CHARS, &err).empty());
  EXPECT_EQ(err, ERROR_NO_UNICODE_TRANSLATION);

  BOOL used = FALSE;
  EXPECT_EQ(ToBytes(932, u"\u3042\u20AC", 0, nullptr, &used), "\x82\xA0?");
  EXPECT_TRUE(used);
  // A double-byte default character is written whole.
  EXPECT_EQ(ToBytes(932, u"\u20AC", 0, "\x81\x48", &used), "\x81\x48");
}

TEST_F(Nls, OtherCodePagesComeFromIconv) {
  EXPECT_EQ(ToWide(1251, "\xC0\xFF"), u"\u0410\u044F");
  EXPECT_EQ(ToWide(437, "\x80\xB0"), u"\u00C7\u2591");
  EXPECT_EQ(ToWide(936, "\xC4\xE3"), u"\u4F60");
  EXPECT_EQ(ToBytes(936, u"\u4F60"), "\xC4\xE3");
  EXPECT_EQ(ToWide(CP_UTF7, "+ZeVnLIqe-"), u"\u65E5\u672C\u8A9E");

  // A stateful code page returns to its first state before a default
  // character and at the end.
  EXPECT_EQ(ToBytes(50220, u"a\u3042b"), "a\x1B$B$\"\x1B(Bb");
  EXPECT_EQ(ToBytes(50220, u"\u3042\u20AC"), "\x1B$B$\"\x1B(B?");
  EXPECT_EQ(ToWide(50220, "a\x1B$B$\"\x1B(Bb"), u"a\u3042b");

  for (UINT cp : {437u, 850u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 10000u, 20127u, 28591u, 65000u,
                  65001u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  // 0 and 1 are CP_ACP and CP_OEMCP, which select a code page without being one. 1200, 1201 and
  // 12000 are UTF-16 and UTF-32, not byte code pages.
  for (UINT cp : {0u, 1u, 1200u, 1201u, 12000u, 12345u, 99999u}) EXPECT_FALSE(IsValidCodePage(cp)) << cp;
}

// Bytes of the text in iconv's ISO-2022-JP, the reference of code page
// 50222 for the characters both hold.
std::string IconvIso2022Jp(const WString& text) {
  iconv_t cd = iconv_open("ISO-2022-JP", "UTF-16LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A character needs at most a three-byte escape and two bytes, so eight per unit is ample. The
  // extra eight leave room for the closing escape.
  std::string out(text.size() * 8 + 8, '\0');
  char* inp = reinterpret_cast<char*>(const_cast<WCHAR*>(text.data()));
  size_t inLeft = text.size() * sizeof(WCHAR);
  char* outp = out.data();
  size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1));
  // A call without input writes the escape back to ASCII. Without it, text that ends in kanji
  // would lack its final ESC ( B.
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

TEST_F(Nls, CodePage50222ShiftsHalfWidthKanaOutAndEndsInAscii) {
  EXPECT_TRUE(IsValidCodePage(50222));
  // What ISO-2022-JP holds converts as iconv converts it.
  for (const WString& text : {WString(u"Report 7.pdf"), WString(u"\u65E5\u672C\u8A9E"),
                              WString(u"a\u3042b\u30A2\u4E00c"), WString(u"\u3042")}) {
    EXPECT_EQ(ToBytes(50222, text), IconvIso2022Jp(text));
    EXPECT_EQ(ToWide(50222, IconvIso2022Jp(text)), text);
  }
  struct Case {
    WString text;
    std::string bytes;
  };
  // 0E shifts to kana and 0F shifts back. The kana byte is 0x21 plus the distance from U+FF61, so
  // U+FF71 gives 0x31 and U+FF9F gives 0x5F. Between kanji, the two-byte set is left before the
  // shift and designated again after it.
  const Case cases[] = {
      {u"\uFF71\uFF72", "\x0E\x31\x32\x0F"},                                         // kana alone
      {u"a\uFF61\uFF9Fb", "a\x0E\x21\x5F\x0F" "b"},                                  // the whole range
      {u"\u3042\uFF71\u3042", "\x1B$B$\"\x1B(B\x0E\x31\x0F\x1B$B$\"\x1B(B"},       // between kanji
      {u"\uFF71\u20AC", "\x0E\x31\x0F?"},                                            // a character neither holds
  };
  for (const Case& c : cases) {
    const std::string bytes = ToBytes(50222, c.text);
    EXPECT_EQ(bytes, c.bytes);
    // Every value ends in ASCII: nothing shifted out, no two-byte set left designated.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x0E'), std::count(bytes.begin(), bytes.end(), '\x0F'));
    // Looking at the last designation is enough, since only that one can still be open at the end.
    const size_t twoByte = bytes.rfind("\x1B$B");
    if (twoByte != std::string::npos) {
      EXPECT_NE(bytes.find("\x1B(B", twoByte), std::string::npos);
    }
  }
  // Back again, also with kana shifted out inside a two-byte stretch, which
  // resumes after SI.
  EXPECT_EQ(ToWide(50222, "a\x0E\x21\x5F\x0F" "b"), u"a\uFF61\uFF9Fb");
  // The decoder accepts more than the encoder writes: after 0F, $" is again read as a pair with no
  // new ESC $ B.
  EXPECT_EQ(ToWide(50222, "\x1B$B$\"\x0E\x31\x0F$\"\x1B(Bz"), u"\u3042\uFF71\u3042z");
  // A shifted-out byte that no kana has becomes the default character; the
  // code page takes no flags, as on Windows.
  EXPECT_EQ(ToWide(50222, "\x0E\x7E\x0F"), u"?");
  DWORD err = 0;
  EXPECT_EQ(ToWide(50222, "a", MB_ERR_INVALID_CHARS, &err), u"");
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(Nls, RandomTextRoundTripsThroughUtf8AndCodePage932) {
  // The characters of code page 932: every byte pair that converts strictly.
  std::set<WCHAR> repertoire;
  for (int b = 0x20; b < 0x7F; ++b) repertoire.insert(static_cast<WCHAR>(b));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsDBCSLeadByteEx(932, static_cast<BYTE>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      WCHAR w[2];
      // Exactly one character must come out; a count of two would mean that the bytes were
      // converted separately.
      if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, w, 2) == 1) repertoire.insert(w[0]);
    }
  }
  // Guards the rounds below against passing on a nearly empty repertoire.
  ASSERT_GT(repertoire.size(), 7000u);
  const std::vector<WCHAR> chars(repertoire.begin(), repertoire.end());

  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    WString text;
    size_t length = 1 + rng() % 40;
    for (size_t i = 0; i < length; ++i) text.push_back(chars[rng() % chars.size()]);
    std::string sjis = ToBytes(932, text);
    std::string utf8 = ToBytes(CP_UTF8, text);
    ASSERT_EQ(ToWide(932, sjis, MB_ERR_INVALID_CHARS), text);
    ASSERT_EQ(ToWide(CP_UTF8, utf8, MB_ERR_INVALID_CHARS), text);
    // The way through UTF-8 must lead to the same 932 bytes as the direct conversion.
    ASSERT_EQ(ToBytes(932, ToWide(CP_UTF8, utf8)), sjis);
  }

  // Any code point, supplementary planes included, survives UTF-8.
  for (int round = 0; round < 200; ++round) {
    WString text;
    for (size_t i = 0, n = 1 + rng() % 20; i < n; ++i) {
      char32_t cp = rng() % 0x110000;
      // A surrogate is not a character by itself and would make the strict conversion below fail.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
      if (cp < 0x10000) {
        text.push_back(static_cast<WCHAR>(cp));
      } else {
        // Splits the 20 bits above 0x10000 into two halves. For U+1F600 the rest is 0xF600: its
        // upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        text.push_back(static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10)));
        text.push_back(static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      }
    }
    ASSERT_EQ(ToWide(CP_UTF8, ToBytes(CP_UTF8, text, WC_ERR_INVALID_CHARS), MB_ERR_INVALID_CHARS), text);
  }
}

TEST_F(Nls, AnsiCodePageIsASettingOfTheMachineRoot) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  EXPECT_EQ(ToWide(CP_ACP, "\xE9"), u"\u00E9");

  // The change applies at once to GetACP, to the lead byte test and to the conversions that name
  // CP_ACP, CP_THREAD_ACP or CP_OEMCP. The OEM code page follows the ANSI one: 932 goes with 932,
  // and 1251 with 866.
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "/nls.ini"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xA0"), u"\u3042");
  EXPECT_EQ(ToWide(CP_THREAD_ACP, "\x82\xA0"), u"\u3042");
  EXPECT_EQ(ToBytes(CP_OEMCP, u"\u3042"), "\x82\xA0");

  ASSERT_TRUE(pal::SetAnsiCodePage(1251));
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(GetOEMCP(), 866u);

  // UTF-7 is refused here although it is a valid code page for conversions. The check after the
  // loop shows that a refused value leaves the setting at 1251.
  for (UINT bad : {0u, 3u, 1200u, 12345u, static_cast<UINT>(CP_UTF7)}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(pal::SetAnsiCodePage(bad)) << bad;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetACP(), 1251u);

  {
    // A second root starts with the default again, and its end brings back the first root's
    // setting. A value cached for the whole process without regard to the root would fail here.
    ottest::ScopedMachineRoot other;
    EXPECT_EQ(GetACP(), 1252u);
  }
  EXPECT_EQ(GetACP(), 1251u);
}

TEST_F(Nls, AHandEditedSettingIsReadOrIgnored) {
  // Each version is written beside and renamed over the last, as an editor
  // saves, so no two versions share a file.
  auto write = [this](const std::string& content) {
    std::string path = m_root.Path() + "/nls.ini";
    FILE* f = std::fopen((path + ".new").c_str(), "wb");
    // ASSERT_NE leaves only the lambda, which must return void for it to compile.
    ASSERT_NE(f, nullptr);
    std::fputs(content.c_str(), f);
    std::fclose(f);
    std::filesystem::rename(path + ".new", path);
  };
  // A bad value gives the default, not the value before it: banana follows 1251 and yields 1252.
  // The number must fill the rest of the line, so 932x is not read as 932, and one too large for
  // 32 bits is refused as well.
  const std::pair<std::string, UINT> cases[] = {
      {"ACP=932\r\n", 932}, {"# machine\nACP=1251\n", 1251}, {"ACP=banana\n", 1252},
      {"ACP=12345\n", 1252}, {"ACP=932x\n", 1252},           {"ACP=99999999999\n", 1252},
      {"", 1252},
  };
  for (const auto& [content, acp] : cases) {
    write(content);
    EXPECT_EQ(GetACP(), acp) << content;
  }
}

TEST_F(Nls, DbcsLeadBytesFollowEachCodePage) {
  struct Case {
    UINT cp;
    BYTE b;
    bool lead;
  };
  // Tests both sides of each range edge. Code page 932 has two ranges, 81 to 9F and E0 to FC, and
  // the bytes between them stand alone.
  const Case cases[] = {
      {932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false}, {932, 0xDF, false},
      {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false}, {932, 'A', false},  {936, 0x81, true},
      {936, 0xFE, true},  {936, 0xFF, false}, {949, 0xB0, true},  {950, 0xA4, true},  {1252, 0x81, false},
      {CP_UTF8, 0xE3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b) != FALSE, c.lead) << c.cp << " " << int(c.b);
  // FALSE alone could also mean an ordinary byte; the last error tells an unknown code page apart.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Nls, CodePageInfoGivesCharacterSizeAndLeadBytes) {
  struct Case {
    UINT cp;
    UINT maxCharSize;
    // Inclusive pairs of first and last lead byte; the loop pads them with zeros to MAX_LEADBYTES
    // before comparing.
    std::vector<BYTE> leadBytes;
  };
  const Case cases[] = {
      {1252, 1, {}},
      {932, 2, {0x81, 0x9F, 0xE0, 0xFC}},
      {CP_UTF8, 4, {}},
      {CP_ACP, 1, {}},
  };
  for (const Case& c : cases) {
    CPINFO info;
    // Filled with a nonzero pattern, so that a field or padding byte the call does not write shows
    // up.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_TRUE(GetCPInfo(c.cp, &info)) << c.cp;
    EXPECT_EQ(info.MaxCharSize, c.maxCharSize) << c.cp;
    EXPECT_EQ(info.DefaultChar[0], '?') << c.cp;
    std::vector<BYTE> lead(c.leadBytes);
    lead.resize(MAX_LEADBYTES, 0);
    EXPECT_EQ(std::vector<BYTE>(info.LeadByte, info.LeadByte + MAX_LEADBYTES), lead) << c.cp;
  }
  CPINFO info{};
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetCPInfo(12345, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetCPInfo(1252, nullptr));
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
}

TEST_F(Nls, CharNextStepsOverWholeCharacters) {
  // Offsets: the pair at 0, the letter at 2, the lone lead byte at 3 and the terminator at 4,
  // where stepping stops.
  const char sjis[] = "\x82\xA0" "a\x82";
  EXPECT_EQ(CharNextExA(932, sjis, 0), sjis + 2);
  EXPECT_EQ(CharNextExA(932, sjis + 2, 0), sjis + 3);
  EXPECT_EQ(CharNextExA(932, sjis + 3, 0), sjis + 4);  // a lead byte before the end stands alone
  EXPECT_EQ(CharNextExA(932, sjis + 4, 0), sjis + 4);

  EXPECT_EQ(CharNextA(sjis), sjis + 1);  // 1252: every byte is a character
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  EXPECT_EQ(CharNextA(sjis), sjis + 2);

  // Offsets in units: the surrogate pair at 0, a with its two combining marks at 2 to 4, b at 5
  // and the terminator at 6. A step passes a base character together with its marks.
  const WCHAR wide[] = u"\U0001F600a\u0301\u0302b";
  EXPECT_EQ(CharNextW(wide), wide + 2);
  EXPECT_EQ(CharNextW(wide + 2), wide + 5);
  EXPECT_EQ(CharNextW(wide + 5), wide + 6);
  EXPECT_EQ(CharNextW(wide + 6), wide + 6);
}

TEST_F(Nls, CharUpperAndLowerWorkInPlaceOrOnOneCharacter) {
  WCHAR text[] = u"stra\u00DFe \u03B1\u03B2\u03B3 \u0430\u0431\u0432 \uFF41\uFF42 \u00FF 1_";
  EXPECT_EQ(CharUpperW(text), text);
  // U+00DF stays, since its capital form SS would need a second unit and the change is made in
  // place. U+00FF leaves the Latin-1 range and becomes U+0178.
  EXPECT_EQ(WString(text), u"STRA\u00DFE \u0391\u0392\u0393 \u0410\u0411\u0412 \uFF21\uFF22 \u0178 1_");
  EXPECT_EQ(CharLowerW(text), text);
  EXPECT_EQ(WString(text), u"stra\u00DFe \u03B1\u03B2\u03B3 \u0430\u0431\u0432 \uFF41\uFF42 \u00FF 1_");

  // These functions also take a single character in place of a pointer, in the low 16 bits with
  // the rest zero, and return the result the same way.
  auto asChar = [](WCHAR c) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)); };
  EXPECT_EQ(CharUpperW(asChar(u'q')), asChar(u'Q'));
  EXPECT_EQ(CharLowerW(asChar(u'\u0416')), asChar(u'\u0436'));
}

TEST_F(Nls, ThreadsConvertTheSameCodePagesSafely) {
  const WString text = u"\u3042\u3044\u3046 ABC \u6F22\u5B57 \uFF71";
  // The reference bytes are made before any thread starts, so the threads are compared with a
  // result from undisturbed calls.
  const std::string sjis = ToBytes(932, text);
  const std::string jis = ToBytes(50220, text);
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the vector never grows while they run, so no lock is
  // needed.
  std::vector<int> failures(4, 0);
  for (size_t t = 0; t < failures.size(); ++t) {
    // t is copied because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        WCHAR w[64];
        char b[64];
        int n = MultiByteToWideChar(932, 0, sjis.data(), static_cast<int>(sjis.size()), w, 64);
        // A failed call becomes an empty string and counts as a mismatch; a negative n cast to
        // size_t would be a huge length.
        if (WString(w, static_cast<size_t>(std::max(n, 0))) != text) ++failures[t];
        n = WideCharToMultiByte(50220, 0, text.data(), static_cast<int>(text.size()), b, 64, nullptr, nullptr);
        if (std::string(b, static_cast<size_t>(std::max(n, 0))) != jis) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
