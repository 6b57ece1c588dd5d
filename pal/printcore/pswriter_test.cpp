// The forms the PostScript core writes its job in: ASCII85 image data (as
// the language's filter decodes it), numbers and strings.

#include <gtest/gtest.h>

#include <string>

#include "pal/printcore/pscript_internal.h"

namespace {

using pal::printcore::CAscii85;

std::string Ascii85Of(const std::string& bytes, size_t piece) {
  CAscii85 encoder;
  std::string out;
  // The stream comes in pieces (an image's rows) that do not end on groups.
  for (size_t at = 0; at < bytes.size(); at += piece)
    encoder.Add(reinterpret_cast<const BYTE*>(bytes.data()) + at, std::min(piece, bytes.size() - at), out);
  encoder.Finish(out);
  return out;
}

TEST(PsWriterAscii85, EncodesGroupsZerosAndTheLastPartialGroup) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", "~>\n"},
      {"M", "9`~>\n"},
      {"Ma", "9jn~>\n"},
      {"Man", "9jqo~>\n"},
      {"Man ", "9jqo^~>\n"},
      {std::string(4, '\0'), "z~>\n"},
      // A short last group of zeros is no "z".
      {std::string(3, '\0'), "!!!!~>\n"},
      {"\xff\xff\xff\xff\xff", "s8W-!rr~>\n"},
      {std::string("Man \0\0\0\0sure.", 13), "9jqo^zF*2M7/c~>\n"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{64}}) EXPECT_EQ(Ascii85Of(c.bytes, piece), c.text) << piece;
  }
}

TEST(PsWriterAscii85, BreaksLinesAtSeventyFiveCharacters) {
  const std::string text = Ascii85Of(std::string(400, 'x'), 7);
  size_t line = 0;
  for (char c : text) {
    if (c == '\n') {
      EXPECT_LE(line, 75u);
      line = 0;
    } else {
      ++line;
    }
  }
  EXPECT_EQ(text.substr(text.size() - 3), "~>\n");
}

TEST(PsWriterText, NumbersAndStringsAsTheLanguageReadsThem) {
  EXPECT_EQ(pal::printcore::PsNumber(0.12), "0.12");
  EXPECT_EQ(pal::printcore::PsNumber(780), "780");
  EXPECT_EQ(pal::printcore::PsNumber(-0.00001), "0");
  EXPECT_EQ(pal::printcore::PsNumber(72.0 / 600 * 99), "11.88");
  EXPECT_EQ(pal::printcore::PsFix(-24), "-1.5");
  EXPECT_EQ(pal::printcore::PsFix(1), "0.0625");
  // Parentheses and backslashes escaped, other bytes as octal, cut short.
  EXPECT_EQ(pal::printcore::PsString(u"a (b) \\ \u00e9\n", 100), "(a \\(b\\) \\\\ \\303\\251\\012)");
  EXPECT_EQ(pal::printcore::PsString(u"abcdef", 3), "(abc)");
}

}  // namespace

namespace {

// Text held for a later place in the job: kept out of the spooler's job,
// bounded over the document, the bound's failure forgotten by a new one.
TEST(PsWriterHold, HeldTextStaysOutOfTheJobWithinTheDocumentsBound) {
  pal::printcore::CPsJobWriter writer(nullptr);
  writer.SetMostHeld(10);
  std::string first;
  writer.Hold(&first);
  writer.Put("12345");
  EXPECT_TRUE(writer.Flush());  // nothing goes out while held
  writer.Put("67890");
  EXPECT_EQ(first, "1234567890");
  EXPECT_FALSE(writer.Failed());
  std::string second;
  writer.Hold(&second);
  writer.Put("x");
  EXPECT_TRUE(writer.Failed());
  EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(second, "");
  EXPECT_FALSE(writer.Flush());

  writer.Discard();
  EXPECT_FALSE(writer.Failed());
  writer.Hold(&second);
  writer.Put("abc");
  EXPECT_EQ(second, "abc");
}

}  // namespace
