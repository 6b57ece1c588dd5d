/*
 * Checks the rules that a value must pass before it goes into a printer job line: wide text judged
 * under an ANSI code page, wide text judged for UTF-8 mode, and bytes that are already converted.
 * The tests are mostly tables with one case in a row and a loop that runs them. The two text
 * checks may shorten the text they are given and answer a reason, so those loops compare the
 * result, the reason and the text afterwards. The ANSI code page is shared state that the
 * wide-text tests set first, and their expected results hold for that page alone.
 */
#include "pf/jcl/JclText.h"

#include <gtest/gtest.h>

#include <winnls.h>
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CheckTextUtf8;

class JclTextTest : public ottest::MachineRootTest {};

// The check judges the converted bytes, not the look of a character. In 1252 an e with acute
// becomes 0xE9 and passes, while the euro sign becomes 0x80 and fails. A character without a form
// turns into "?", which passes, so a true answer does not prove that the text survives the
// conversion.
TEST_F(JclTextTest, AnsiPrintableInTheAnsiCodePage) {
  struct Case {
    UINT ansi;
    const WCHAR* text;
    bool printable;
  } cases[] = {
      {1252, W(""), true},
      {1252, W("Plain text ~"), true},
      {1252, W("caf\u00e9 \u00a1\u00ff"), true},  // 0xE9, 0xA1, 0xFF
      {1252, W("\u20ac"), false},                  // 0x80
      {1252, W("\u0178"), false},                  // 0x9F
      {1252, W("\u00a0"), false},                  // 0xA0
      {1252, W("tab\there"), false},
      {1252, W("\u007f"), false},
      {1252, W("\u65e5"), true},  // no form: its default character "?" is printable
      {932, W("\u65e5\u672c"), true},  // lead bytes take their trail bytes
      {932, W("\uff61"), true},        // 0xA1: a single byte
      {932, W("a\u3000b"), true},
  };
  for (const Case& c : cases) {
    // The table mixes code pages, so each row sets its own before the check.
    ASSERT_TRUE(pal::SetAnsiCodePage(c.ansi));
    EXPECT_EQ(Otpf::IsAnsiPrintable(c.text), c.printable) << c.ansi;
  }
}

// Lengths count UTF-16 units. "abcd" and one emoji make six units, and a cut at the maximum of 5
// would keep half of the surrogate pair, so four units remain. A refused text comes back as it was
// passed in.
TEST_F(JclTextTest, Utf8CheckStepByStep) {
  // A name refuses empty and blank text but is cut when too long. The row a"b shows the difference
  // between flag sets: it passes with kJclRefuseLonger alone and fails with this set.
  constexpr DWORD kName = Otpf::kJclRefuseEmpty | Otpf::kJclRefuseBlank | Otpf::kJclCutToMaximum | 0xF;
  struct Case {
    const WCHAR* text;
    DWORD flags;
    WORD minimum;
    WORD maximum;
    bool ok;
    WORD reason;
    const WCHAR* after;
  } cases[] = {
      {W(""), Otpf::kJclRefuseEmpty, 0, 10, false, Otpf::kJclTextEmpty, W("")},
      {W(""), 0, 0, 10, true, Otpf::kJclTextOk, W("")},
      {W("abcdef"), Otpf::kJclRefuseLonger, 0, 5, false, Otpf::kJclTextTooLong, W("abcdef")},
      {W("a\"b"), Otpf::kJclRefuseLonger, 0, 5, true, Otpf::kJclTextOk, W("a\"b")},  // length only
      {W("abcdef"), kName, 0, 5, true, Otpf::kJclTextOk, W("abcde")},
      {W("abcd\U0001F600"), kName, 0, 5, true, Otpf::kJclTextOk, W("abcd")},  // no half surrogate pair
      {W("\u3000 "), kName, 0, 5, false, Otpf::kJclTextBadCharacter, W("\u3000 ")},
      {W("\u3000 "), Otpf::kJclRefuseEmpty, 0, 5, true, Otpf::kJclTextOk, W("\u3000 ")},
      {W("a\"b"), kName, 0, 10, false, Otpf::kJclTextBadCharacter, W("a\"b")},
      {W("a\r\nb"), kName, 0, 10, false, Otpf::kJclTextBadCharacter, W("a\r\nb")},
      {W("\x1b%-12345X"), kName, 0, 20, false, Otpf::kJclTextBadCharacter, W("\x1b%-12345X")},
      {W("\u20ac"), kName, 0, 10, false, Otpf::kJclTextBadCharacter, W("\u20ac")},  // 0x80 in 1252
      {W("ab"), kName, 3, 10, false, Otpf::kJclTextTooShort, W("ab")},
      {W("abc"), kName, 3, 10, true, Otpf::kJclTextOk, W("abc")},
  };
  // The page matters for the UTF-8 check too: the euro sign is refused because its form in 1252 is
  // the byte 0x80.
  ASSERT_TRUE(pal::SetAnsiCodePage(1252));
  for (const Case& c : cases) {
    WString text = c.text;
    // Preset to a value that no row expects, so a check that returns without writing its reason
    // fails here.
    WORD reason = 99;
    EXPECT_EQ(CheckTextUtf8(text, c.flags, c.minimum, c.maximum, reason), c.ok);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(text, c.after);
  }
}

// Here the maximum of 5 counts bytes of code page 932. Three kanji need six bytes, so the third is
// dropped whole and four bytes remain. Unlike in the UTF-8 check, an empty text is refused with
// the reason kJclTextOk, so callers must go by the return value.
TEST_F(JclTextTest, AnsiCheckRefusesLineBreakingCharacters) {
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  constexpr DWORD kName = Otpf::kJclRefuseEmpty | Otpf::kJclRefuseBlank | Otpf::kJclCutToMaximum | 0xF;
  struct Case {
    const WCHAR* text;
    bool ok;
    WORD reason;
    const WCHAR* after;
  } cases[] = {
      {W("\u65e5\u672c\u8a9e"), true, Otpf::kJclTextOk, W("\u65e5\u672c")},  // 5 bytes: the third cut whole
      {W("\u65e5\""), false, Otpf::kJclTextBadCharacter, W("\u65e5\"")},
      {W("a\nb"), false, Otpf::kJclTextBadCharacter, W("a\nb")},
      {W("\u3000\u3000"), false, Otpf::kJclTextBadCharacter, W("\u3000\u3000")},
      {W(""), false, Otpf::kJclTextOk, W("")},
      {W("\u00e9"), false, Otpf::kJclTextBadCharacter, W("\u00e9")},  // no form in 932
  };
  for (const Case& c : cases) {
    WString text = c.text;
    WORD reason = 99;
    EXPECT_EQ(Otpf::CheckTextAnsi(text, kName, 0, 5, reason), c.ok);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(text, c.after);
  }
}

// Escape and shift bytes pass under 50222 alone, and there only as complete shift sequences: an
// unfinished one, or one that ends in a quote, is refused. The row with a zero byte gives its
// length, since the literal would otherwise end at the zero.
TEST_F(JclTextTest, ValueBytesThatWouldEndALine) {
  struct Case {
    std::string bytes;
    UINT codePage;
    bool safe;
  } cases[] = {
      {"plain value", 1252, true},
      {"", 1252, true},
      {"a\"b", 1252, false},
      {"a\rb", 1252, false},
      {"a\nb", 1252, false},
      {std::string("a\0b", 3), 1252, false},
      {"\x1b%-12345X", 1252, false},
      {"\x7f", 1252, false},
      {"\x93\x22", 932, false},  // a lead byte does not hide a quote
      {"\x93\xfa", 932, true},
      {"\x1b$B\x46\x7c\x1b(B", 50222, true},  // ISO-2022-JP shifts
      {"\x0e\x31\x0f", 50222, true},
      {"\x1b$B\x46\x7c\x1b(B", 932, false},
      {"\x1b%-12345X", 50222, false},
      {"\x1b(", 50222, false},
      {"\x1b(\"", 50222, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Otpf::IsPjlSafeValue(c.bytes, c.codePage), c.safe) << c.codePage << " " << c.bytes.size();
}

// A page without a name answers null, UTF-8 (65001) among them, so a caller must test the result
// before using it as text.
TEST_F(JclTextTest, CodeSetNames) {
  EXPECT_STREQ(Otpf::JclCodeSetName(932), "CP932");
  EXPECT_STREQ(Otpf::JclCodeSetName(28591), "ISO88591");
  EXPECT_STREQ(Otpf::JclCodeSetName(50222), "JISX02011976");
  for (UINT none : {1253u, 1255u, 1256u, 1257u, 65001u, 0u}) EXPECT_EQ(Otpf::JclCodeSetName(none), nullptr) << none;
}

TEST_F(JclTextTest, VisibleBytes) {
  // A line feed is shown as a mark and also kept as a real line break, while a carriage return
  // leaves its mark alone.
  EXPECT_EQ(Otpf::VisibleJclBytes(std::string("\x1B%-12345X@PJL A\r\n@PJL B\n")),
            "<ESC>%-12345X@PJL A<CR><LF>\n@PJL B<LF>\n");
  // The length 6 is given because the second byte is zero.
  EXPECT_EQ(Otpf::VisibleJclBytes(std::string("a\0\x7F\x93\xFA~", 6)), "a<0x00><0x7F><0x93><0xFA>~");
  EXPECT_EQ(Otpf::VisibleJclBytes(""), "");
}

}  // namespace
