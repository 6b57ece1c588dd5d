/*
 * Pins the text conversions, hex forms, number parsers and text cleanups to exact results, many of
 * them through tables of inputs and expected outputs run in a loop. Buffers and out values in
 * those loops start with a marker, so a row also shows whether a refused input left them alone.
 * The conversion tests share a machine fixture, since the ANSI results depend on the machine's
 * code page; the hex, number and text tests depend on their arguments alone. Random bytes sent to
 * hex and back supplement the hex table.
 */
#include "pf/common/TextHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <memory>
#include <random>
#include <vector>

#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class TextHelpers : public ottest::MachineRootTest {};

TEST_F(TextHelpers, Utf8ConversionsStopAtZeroAndReplaceBadBytes) {
  // The explicit length keeps the zero and "cd" in the string; built from the bare literal, it
  // would already end at "ab" and prove nothing.
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
  // 0xFF can't occur in UTF-8 and gives one U+FFFD. E2 82 starts a three-byte sequence that the
  // text cuts short, and the two bytes together also give just one.
  EXPECT_EQ(Utf8ToWide("x\xFFy\xE2\x82"), u"x\uFFFDy\uFFFD");
  EXPECT_EQ(Utf8ToWide(""), u"");
  // Covers the two-, three- and four-byte forms; the last comes from a surrogate pair, which must
  // be joined before it is encoded.
  EXPECT_EQ(WideToUtf8(u"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(WString(u"a\0b", 3)), "a");
  // Text that is ASCII up to its zero ends there whatever follows.
  EXPECT_EQ(WideToUtf8(WString(u"a\0\u00E9", 3)), "a");
  EXPECT_EQ(Utf8ToWide(std::string("a\0\xC3\xA9", 4)), u"a");
  EXPECT_EQ(WideToUtf8(u"plain \u00E9"), "plain \xC3\xA9");
  EXPECT_EQ(Utf8ToWide("plain \xC3\xA9"), u"plain \u00E9");
  EXPECT_EQ(MultiByteToWide("\x82\xA0", 932), u"\u3042");
  // Code page 932 has no euro sign, so the default character "?" takes its place and the call
  // still succeeds.
  EXPECT_EQ(WideToMultiByte(u"\u3042\u20AC", 932), "\x82\xA0?");
  EXPECT_EQ(MultiByteToWide("abc", 12345), u"");  // no such code page
  EXPECT_EQ(WideToMultiByte(u"abc", 12345), "");
}

TEST_F(TextHelpers, AnsiConversionsFollowTheMachineCodePage) {
  // 0xE9 reads as U+00E9 under a Western code page such as 1252, so these first four checks rely
  // on the fixture starting with one.
  EXPECT_EQ(AnsiToWide("caf\xE9"), u"caf\u00E9");
  EXPECT_EQ(WideToAnsi(u"caf\u00E9 \u3042"), "caf\xE9 ?");
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");

  // The same functions have already run under the first code page, so the checks below fail if a
  // conversion holds on to the page it saw earlier.
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  EXPECT_EQ(AnsiToWide("\x82\xA0"), u"\u3042");
  EXPECT_EQ(Utf8ToAnsi("\xE3\x81\x82"), "\x82\xA0");
  EXPECT_EQ(AnsiToUtf8("\x82\xA0"), "\xE3\x81\x82");
}

TEST_F(TextHelpers, MultiByteToWideAllocHandsOverATerminatedBuffer) {
  WCHAR* raw = nullptr;
  // The 3 counts UTF-16 units: "h", U+00E9 and the terminator. The two UTF-8 bytes of the second
  // character become one unit.
  EXPECT_EQ(MultiByteToWideAlloc("h\xC3\xA9", CP_UTF8, &raw), 3);
  // Takes ownership before the ASSERT, which returns early on failure, and frees with delete[] as
  // the function requires. It also lets raw be overwritten below without losing the buffer.
  std::unique_ptr<WCHAR[]> owned(raw);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(WString(raw), u"h\u00E9");

  raw = reinterpret_cast<WCHAR*>(&raw);  // must be cleared on failure
  EXPECT_EQ(MultiByteToWideAlloc("abc", 12345, &raw), 0);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(MultiByteToWideAlloc(nullptr, CP_UTF8, &raw), 0);
  EXPECT_EQ(raw, nullptr);
}

TEST(HexForms, WideHex) {
  EXPECT_EQ(WideToHex(u"A"), u"0041");
  EXPECT_EQ(WideToHex(u"\uFFFF\u00AB"), u"ffff00ab");
  EXPECT_EQ(WideToHex(u""), u"");
  EXPECT_EQ(HexToWide(u"0041"), u"A");
  EXPECT_EQ(HexToWide(u"00C9ffFF"), u"\u00C9\uFFFF");
  EXPECT_EQ(HexToWide(u"0041004"), u"");    // not a multiple of 4
  // Eight characters pass the length check and split into "0041" and "0x42"; the "x" spoils the
  // second group, and the first is kept.
  EXPECT_EQ(HexToWide(u"00410x42"), u"A");  // the second group holds a non-digit
  EXPECT_EQ(HexToWide(u"x0410041"), u"");
  // Steps of 97 from 1 also land in the surrogate range, so unpaired surrogates must survive: the
  // hex form works on units, not on characters.
  const WString all = [] {
    WString s;
    for (unsigned u = 1; u <= 0xFFFF; u += 97) s.push_back(static_cast<WCHAR>(u));
    return s;
  }();
  EXPECT_EQ(HexToWide(WideToHex(all)), all);
}

// One call of HexToBytes. The number of entries in bytes must equal capacity, because the buffer
// is sized from bytes while the function is told capacity; a larger capacity would let it write
// past the end.
struct HexCase {
  const char* text;
  DWORD capacity;
  HRESULT result;
  // Bytes written after S_OK, bytes needed after E_OUTOFMEMORY, and still the capacity passed in
  // after E_FAIL.
  DWORD countAfter;
  std::vector<BYTE> bytes;  // what the buffer holds afterwards (0xEE: untouched)
};

TEST(HexForms, HexToBytesCases) {
  const HexCase cases[] = {
      {"0aff", 4, S_OK, 2, {0x0A, 0xFF, 0xEE, 0xEE}},
      {"0AfF", 2, S_OK, 2, {0x0A, 0xFF}},
      {"abc", 4, S_OK, 2, {0xAB, 0x0C, 0xEE, 0xEE}},
      {"", 4, S_OK, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"0aff", 1, E_OUTOFMEMORY, 2, {0xEE}},
      {"zz", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"00zz", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},  // nothing is copied before the failure
      {"1g", 4, S_OK, 1, {0x01, 0xEE, 0xEE, 0xEE}},      // the second character only ends the piece
      // Signs and blanks are refused, though the C conversion would skip them.
      {"+1", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"-1", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"1-", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
      {" 1", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"1 ", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"\t1", 4, E_FAIL, 4, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<BYTE> buffer(c.bytes.size(), 0xEE);
    DWORD count = c.capacity;
    EXPECT_EQ(HexToBytes(c.text, buffer.data(), &count), c.result);
    EXPECT_EQ(count, c.countAfter);
    // Compares the whole buffer, not just the first count bytes, so a write beyond the reported
    // count shows too.
    EXPECT_EQ(buffer, c.bytes);
  }

  DWORD count = 0;
  EXPECT_EQ(HexToBytes("0102", nullptr, &count), E_OUTOFMEMORY);  // a size query
  EXPECT_EQ(count, 2u);
  count = 5;
  // Empty text needs no bytes, so a null buffer is no failure here, and the 5 must be replaced by
  // 0.
  EXPECT_EQ(HexToBytes("", nullptr, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(HexToBytes("01", nullptr, nullptr), E_INVALIDARG);
}

TEST(HexForms, RandomBytesRoundTrip) {
  const BYTE sample[] = {0x0A, 0xFF};
  EXPECT_EQ(BytesToHex(sample, 2), "0aff");
  EXPECT_EQ(BytesToHex(nullptr, 0), "");

  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 rng(1106);
  for (int round = 0; round < 300; ++round) {
    std::vector<BYTE> bytes(rng() % 70);
    for (BYTE& b : bytes) b = static_cast<BYTE>(rng());
    std::string hex = BytesToHex(bytes.data(), static_cast<UINT32>(bytes.size()));
    ASSERT_EQ(hex.size(), bytes.size() * 2);
    // Mixes the case digit by digit, since the writer gives lower case but the reader must take
    // either.
    for (char& ch : hex)
      if (rng() % 2) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Three spare bytes make the capacity larger than the result, so count has to come back
    // reduced; the buffer is then cut to it before the comparison.
    std::vector<BYTE> back(bytes.size() + 3, 0xEE);
    DWORD count = static_cast<DWORD>(back.size());
    ASSERT_EQ(HexToBytes(hex, back.data(), &count), S_OK);
    ASSERT_EQ(count, bytes.size());
    back.resize(count);
    ASSERT_EQ(back, bytes);
  }
}

// A row for one parser call. Rows that expect false leave value out, as the loops then compare
// with the marker instead.
template <typename T>
struct ParseCase {
  const char* text;
  bool ok;
  T value = 0;
};

TEST(Numbers, ParseDecimalUInt) {
  // 4772185890 catches a weak overflow test: 477218589 * 10 wraps in 32 bits to 477218594, which
  // is larger than before the step, so checking whether the value shrank would miss it.
  const ParseCase<UINT32> cases[] = {
      {"4294967295", true, 4294967295u}, {"0", true, 0},       {"007", true, 7},       {"", true, 0},
      {nullptr, true, 0},                {"4294967296", false}, {"4772185890", false}, {"99999999999", false},
      {"12a", false},                    {"+5", false},         {"-1", false},         {" 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    UINT32 value = 0xDEADBEEF;
    EXPECT_EQ(ParseDecimalUInt(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 0xDEADBEEF);
  }
}

TEST(Numbers, ParseDecimalInt) {
  // The limit depends on the sign: 2147483648 fits with a minus and is refused without one.
  const ParseCase<INT32> cases[] = {
      {"2147483647", true, INT32_MAX},  {"-2147483648", true, INT32_MIN}, {"-", true, 0},
      {"-007", true, -7},               {"-0", true, 0},                  {nullptr, true, 0},
      {"", true, 0},                    {"2147483648", false},            {"-2147483649", false},
      {"4772185890", false},            {"-4772185890", false},           {"-99999999999", false},
      {"+5", false},                    {"--1", false},                   {"-1a", false},
      {"- 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    INT32 value = 12345;
    EXPECT_EQ(ParseDecimalInt(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 12345);
  }
}

TEST(Numbers, ParseHexAndNumberUInt) {
  // The limit is on length, not value: "00000000 " has nine characters. A "0x" prefix is refused
  // here and is left to ParseNumberUInt.
  const ParseCase<UINT32> hexCases[] = {
      {"FFFFFFFF", true, 0xFFFFFFFFu}, {"ffffffff", true, 0xFFFFFFFFu}, {"0001aBc", true, 0x1ABC},
      {"", true, 0},                   {"123456789", false},            {"0x1", false},
      {"g", false},                    {"00000000 ", false},
  };
  for (const auto& c : hexCases) {
    SCOPED_TRACE(c.text);
    UINT32 value = 77;
    EXPECT_EQ(ParseHexUInt(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 77u);
  }
  // A bare "0x" has nothing after the prefix, so it is read as decimal and fails at the "x". A
  // leading zero does not mean octal: "010" is ten.
  const ParseCase<UINT32> numberCases[] = {
      {"0x1A", true, 26},   {"0X1a", true, 26},    {"010", true, 10},          {"0xFFFFFFFF", true, 0xFFFFFFFFu},
      {"0X", false},        {"0x", false},         {"0x100000000", false},     {"0x1G", false},
      {"4294967296", false}, {"", true, 0},        {nullptr, true, 0},
  };
  for (const auto& c : numberCases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    UINT32 value = 77;
    EXPECT_EQ(ParseNumberUInt(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 77u);
  }
  EXPECT_FALSE(ParseNumberUInt("1", nullptr));
}

TEST(Numbers, ParseNumberStringIsLenient) {
  // "-4294967295" negates modulo 2^32 to 1, but "-99999999999" overflows first and stays at the
  // maximum, without negation. In " 0x10" the blank hides the prefix, so base 10 reads the 0 and
  // stops at "x".
  const std::pair<const char*, UINT32> cases[] = {
      {"0x10", 16},         {"0X1f", 31},          {"abc", 0},          {"", 0},
      {"  42", 42},         {"12abc", 12},         {"-1", 0xFFFFFFFFu}, {"-4294967295", 1},
      {"99999999999", 0xFFFFFFFFu}, {"-99999999999", 0xFFFFFFFFu}, {"0xg", 0},  {"0x123456789", 0xFFFFFFFFu},
      {" 0x10", 0},         {"+7", 7},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseNumberString(text), value) << text;
  EXPECT_EQ(IntToString(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(42), "42");
}

TEST(Texts, MnemonicsNewlinesAndMessageTails) {
  // "(&A" lacks its closing bracket, so it is no group and loses just the mark. In "&&&" the first
  // two leave one "&" and the third is dropped.
  const std::pair<const WCHAR*, const WCHAR*> mnemonics[] = {
      {u"Print(&P)", u"Print"}, {u"&File", u"File"},     {u"A&&B", u"A&B"}, {u"Save (&S)", u"Save "},
      {u"(&A", u"(A"},          {u"a&", u"a"},           {u"(&P)(&Q)", u""}, {u"&&&", u"&"},
      {u"No marks", u"No marks"},
  };
  for (const auto& [in, out] : mnemonics) EXPECT_EQ(RemoveMnemonics(in), out);

  EXPECT_EQ(RemoveNewlines(u"a\r\nb\nc"), u"a\rbc");

  // The cuts build on each other: "Line one\nline two" becomes "Line one" at the line feed, then
  // "Line " after its last blank. Text without a blank stays whole.
  const std::pair<const WCHAR*, const WCHAR*> tails[] = {
      {u"Tray %s is empty", u"Tray "},
      {u"No blank", u"No "},
      {u"Word", u"Word"},
      {u"Line one\nline two", u"Line "},
      {u"%s first", u""},
      {u"", u""},
  };
  for (const auto& [in, out] : tails) EXPECT_EQ(StripMessageTail(in), out);
}

TEST(Texts, UnitsEncodingCaseAndPoints) {
  EXPECT_TRUE(ContainsPaperWeightUnit(u"64-105 gsm"));
  EXPECT_TRUE(ContainsPaperWeightUnit(u"80g/m2"));
  EXPECT_TRUE(ContainsPaperWeightUnit(u"80 g/\u33A1"));
  EXPECT_FALSE(ContainsPaperWeightUnit(u"80 GSM"));
  EXPECT_FALSE(ContainsPaperWeightUnit(u"80 g/m"));

  EXPECT_EQ(UrlEncodeForm("a b&c"), "a+b%26c");
  // The marks "-", "_", "." and "~" are escaped as well, though many URL encoders leave them as
  // they are.
  EXPECT_EQ(UrlEncodeForm("\xC3\xA9-_.~"), "%C3%A9%2D%5F%2E%7E");
  EXPECT_EQ(UrlEncodeForm(std::string("\0Z", 2)), "%00Z");

  EXPECT_EQ(ToUpperAscii("abc XYZ \xE9z"), "ABC XYZ \xE9Z");

  // Points are tenths * 72 / 254, rounded to nearest: 7 gives 1.98, so 2. For INT32_MAX the
  // product passes 32 bits, so it needs a wider type, and negative values must mirror the positive
  // ones.
  const std::pair<LONG, LONG> points[] = {{2100, 595}, {2970, 842}, {2159, 612}, {-2100, -595},
                                          {7, 2},      {1, 0},      {0, 0},      {INT32_MAX, 608735522},
                                          {INT32_MIN, -608735522}};
  for (const auto& [tenths, pt] : points) EXPECT_EQ(TenthMmToPoints(tenths), pt) << tenths;
}

}  // namespace
}  // namespace Otpf
