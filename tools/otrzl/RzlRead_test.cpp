/*
 * Feeds the RZL reader handmade byte streams and stored jobs, and checks what comes out as items,
 * dump lines or error texts. Small helpers turn byte lists and strings into streams. Tests of
 * operand values mostly compare the dump line, which shows offset, code and operands at once,
 * while tests of structure call ReadAll and look at the items' kinds, offsets, sizes and blocks.
 * Failures are pinned to the exact message and to the number of items that stand before it.
 */
#include "tools/otrzl/RzlRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tools/otrzl/RzlDump.h"

namespace {

using otrzl::Item;
namespace fs = std::filesystem;

// Takes ints so that character literals and values above 0x7F can share one list without narrowing
// errors; each is cut to its low eight bits.
std::vector<uint8_t> ReaderBytes(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Copies by the string's length, so a byte such as 0x90 or a zero in the middle of a job passes
// through unchanged.
std::vector<uint8_t> ReaderText(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Dump's own result is dropped, so a caller must look at the error text. Empty output gives an
// empty vector, which has to be ruled out before the first line is indexed.
std::vector<std::string> ReaderDumpLines(const std::vector<uint8_t>& bytes, std::string& error) {
  std::ostringstream out;
  otrzl::Dump(bytes, out, error);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every golden of the writer and of whole jobs is a complete stream: it
// decodes to its last byte, each item taking up exactly the bytes up to the
// next one.
TEST(RzlReader, EveryGoldenDecodesToItsEnd) {
  const fs::path folder = fs::path(ottest::SourceDir()) / "testdata" / "rzl";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".bin") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    // Binary mode matters: a text mode stream may translate line ends on Windows, and both sizes
    // and offsets would shift.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Item> items;
    std::string error;
    EXPECT_TRUE(otrzl::ReadAll(bytes, items, error)) << error;
    size_t at = 0;
    for (const Item& item : items) {
      // A gap or an overlap between two items shows up here, at the first item that does not start
      // where the previous one ended.
      EXPECT_EQ(item.offset, at) << otrzl::DumpLine(item);
      at = item.offset + item.size;
    }
    EXPECT_EQ(at, bytes.size());
  }
  // Without this the test would pass on a folder that holds no goldens.
  EXPECT_GT(files, 0);
}

// Operands as they travel: the var-int forms, the integer and float forms,
// blocks and strings.
TEST(RzlReader, OperandsAsTheyTravel) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  // In the first case the count 3 is followed by six var-ints. Bit 7 of a byte says that another
  // follows, bit 6 of the first is the sign, and the remaining bits come most significant first:
  // 0x41 is -1, BF 7F is 63 * 128 + 127 = 8191, C0 64 is -100, and 80 C0 80 80 00 is 64 shifted
  // left by 21 = 134217728. A trailing f in a dump line marks an operand that travelled as a
  // float, as in 210f.
  const Case cases[] = {
      {"var-ints of every length", ReaderBytes({'B', '0', 0, 3, 0x41, 0xBF, 0x7F, 0xC0, 0x64, 0x80, 0xC0, 0x80, 0x80, 0,
                                                0x80, 0x40, 0}),
       "00000000  B0 3 -1 8191 -100 134217728 64 0"},
      {"line width as int16 and float", ReaderBytes({'A', 'D', 0, 2, 'A', 'd', 0x40, 0x20, 0, 0}),
       "00000000  AD 2"},
      {"orientation kind 2", ReaderBytes({'A', 'A', 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}),
       "00000000  AA -1 0 0 1 0 0"},
      {"custom paper in Ec", ReaderBytes({'E', 'c', 1, 2, 'Q', 0x43, 0x52, 0, 0, 0x43, 0x94, 0x8C, 0xCD}),
       "00000000  Ec 1 2 81 210f 297.1f"},
      {"a comment", ReaderBytes({'E', 'P', 3, 'a', '"', 0x07}), "00000000  EP \"a\\\"\\x07\""},
      {"a recall name", ReaderBytes({'E', 'H', 0, 1, 0, 2, 'F', '1'}), "00000000  EH 1 \"F1\""},
      {"a dash of two values", ReaderBytes({'A', 'H', 6, 0, 1, 2, 0, 3, 0xFF, 0xFF}), "00000000  AH 6 1 2 3 -1"},
      {"a bitmap brush", ReaderBytes({'A', 'P', 0, 1, 0, 2, 2, 4, 8, 0, 1, 0, 1, 1, 0, 0, 0, 3, 9, 9, 9}),
       "00000000  AP 1 2 2 4 8 1 1 1 3 [data 3 bytes]"},
      {"glyph positions, both", ReaderBytes({'D', 'F', 0, 1, 0, 2, 2, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 1}),
       "00000000  DF 1 2 2 3 4 5 6 7 8 1"},
      {"a glyph position with its glyph inline",
       ReaderBytes({'D', 'E', 0, 1, 0, 2, 0, 0, 1, 0, 0x40, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 1, 1, 0xFF, 0x11}),
       "00000000  DE 1 2 0 1 def 0x00400014 bitmap 8x1 origin 0,0 rows of 1, 1 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto lines = ReaderDumpLines(c.bytes, error);
    EXPECT_EQ(error, "");
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared. An operator behind it, such as Ad in the line width case,
    // has to decode without an error.
    EXPECT_EQ(lines[0], c.line);
  }
}

// A job is its PJL header, the banners, the operators and the trailer that
// starts with the universal exit.
TEST(RzlReader, SplitsAJobIntoItsParts) {
  std::string job = "\x1b%-12345X@PJL JOB MODE=PRINTER\r\n@PJL ENTER LANGUAGE=RZL\n%OTRZL-2.0.24%\n%WINNT-6.1,RZLDRV-6904.1%\n";
  // The literal is split because a hex escape takes in every hex digit after it, so the E and B of
  // the next operator would become part of \x90. The result is five bytes: EA with its one operand
  // byte, then EB.
  job += std::string("EA\x90" "EB", 5);
  job += "\x1b%-12345X@PJL COMMENT OTJOBINFO END\n@PJL EOJ\n";
  std::vector<Item> items;
  std::string error;
  ASSERT_TRUE(otrzl::ReadAll(ReaderText(job), items, error)) << error;
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].kind, Item::Kind::Pjl);
  EXPECT_EQ(items[1].text, "@PJL ENTER LANGUAGE=RZL");
  EXPECT_EQ(items[2].kind, Item::Kind::Banner);
  EXPECT_EQ(items[3].text, "%WINNT-6.1,RZLDRV-6904.1%");
  EXPECT_EQ(std::string(items[4].code), "EA");
  EXPECT_EQ(items[4].values[0].number, 0x90);
  EXPECT_EQ(std::string(items[5].code), "EB");
  EXPECT_EQ(items[6].kind, Item::Kind::Trailer);
  EXPECT_EQ(items[7].text, "@PJL EOJ");
  // The first ten characters are the offset's eight hex digits and two spaces; cutting them leaves
  // the kind and the text.
  EXPECT_EQ(otrzl::DumpLine(items[6]).substr(10), "trailer \"<ESC>%-12345X@PJL COMMENT OTJOBINFO END\"");
}

// A job ticket ahead of the PJL header is read a line at a time up to its
// root's closing tag, which the header follows directly; the job goes on.
TEST(RzlReader, ReadsTheTicketBeforeTheHeader) {
  // Five lines, the last without a line end, so the escape byte comes right after the closing tag.
  // The reader has to end the ticket at the tag and not at a line feed.
  std::string job = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tpif version=\"1.0\">\r\n\t<cover-front "
                    "syntax=\"collection\">\r\n\t</cover-front>\r\n</tpif>";
  job += "\x1b%-12345X@PJL ENTER LANGUAGE=RZL\n%OTRZL-2.0.24%\n";
  job += std::string("EA\x90" "EB", 5);
  std::vector<Item> items;
  std::string error;
  ASSERT_TRUE(otrzl::ReadAll(ReaderText(job), items, error)) << error;
  ASSERT_EQ(items.size(), 9u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i].kind, Item::Kind::Ticket) << i;
  EXPECT_EQ(items[0].text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(items[4].text, "</tpif>");
  // The tab that indents this line in the ticket appears as two spaces in the dump.
  EXPECT_EQ(otrzl::DumpLine(items[2]).substr(10), "ticket  \"  <cover-front syntax=\\\"collection\\\">\"");
  EXPECT_EQ(items[5].kind, Item::Kind::Pjl);
  // The header must start at the escape byte itself, which proves that the last ticket line took
  // nothing beyond its tag.
  EXPECT_EQ(items[5].offset, job.find('\x1b'));
  EXPECT_EQ(items[6].kind, Item::Kind::Banner);
  EXPECT_EQ(std::string(items[7].code), "EA");

  // A ticket that never closes is refused where it starts.
  const std::string open = "<?xml version=\"1.0\"?>\r\n<tpif>\r\n";
  EXPECT_FALSE(otrzl::ReadAll(ReaderText(open), items, error));
  EXPECT_EQ(error, "at offset 0x0: the job ticket has no end (</tpif>)");
}

// Bad input stops the reader at the operator's offset; what came before stands.
TEST(RzlReader, BadInputNamesItsOffset) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t itemsBefore;
    const char* error;
  };
  // Where a good operator of two bytes comes first, the error names offset 2 and one item stands.
  // In the last two cases the offset is 0 and still one item stands, since the line at fault is
  // itself delivered. The outline of length 12 cannot fit: header word 4, counts 4, one point 4
  // and one type byte already make 13.
  const Case cases[] = {
      {"unknown operator", ReaderBytes({'E', 'D', 'Z', 'Z'}), 1, "at offset 0x2: unknown operator 5A 5A"},
      {"truncated operand", ReaderBytes({'F', 'B', 'A', 'A', 0, 1}), 1, "at offset 0x2: truncated AA"},
      {"lone byte", ReaderBytes({'F', 'B', 'A'}), 1, "at offset 0x2: truncated operator"},
      {"block beyond the end", ReaderBytes({'E', 'P', 9, 'a'}), 0, "at offset 0x0: truncated EP"},
      {"var-int of six bytes", ReaderBytes({'B', '0', 0, 1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0}), 0,
       "at offset 0x0: truncated B0"},
      {"colour space 5 in AM", ReaderBytes({'A', 'M', 2, 5, 1}), 0, "at offset 0x0: colour space 5 in AM"},
      {"glyph shorter than its header", ReaderBytes({'D', 'L', 0, 1, 0, 0, 0, 4}), 0,
       "at offset 0x0: glyph definition of 4 bytes"},
      {"inline glyph cut short", ReaderBytes({'D', 'E', 0, 1, 0, 2, 0, 0, 1, 0, 0x40, 0, 20, 0, 0}), 0,
       "at offset 0x0: truncated DE"},
      {"outline length beside its counts", ReaderBytes({'D', 'L', 0, 1, 0, 0, 0, 12, 0, 1, 0, 1, 0, 0, 0, 0}), 0,
       "at offset 0x0: outline glyph length does not match its point and type counts"},
      {"PJL header without a language", ReaderText("@PJL JOB\n"), 1,
       "at offset 0x0: the PJL header does not enter a language"},
      {"banner without its line feed", ReaderText("%OTRZL-2.0.24%"), 1, "at offset 0x0: banner line without its line feed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Item> items;
    std::string error;
    EXPECT_FALSE(otrzl::ReadAll(c.bytes, items, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(items.size(), c.itemsBefore);
  }
}

// Glyph definitions: outline points come back in device pixels from either
// form, types two to a byte, and a coded bitmap keeps its data.
TEST(RzlReader, GlyphDefinitions) {
  // DL 1, 16-bit outline of two points (1, 2) and (3.5, -4), types 1 2 3.
  const auto outline = ReaderBytes({'D', 'L', 0, 1, 0x01, 0, 0, 0x14, 0, 2, 0, 3, 0, 0x40, 0, 0x80, 0, 0xE0, 0xFF, 0,
                                    0x12, 0x30, 0x22, 0x22});
  std::vector<Item> items;
  std::string error;
  ASSERT_TRUE(otrzl::ReadAll(outline, items, error)) << error;
  ASSERT_EQ(items.size(), 1u);
  const auto& g = items[0].glyph;
  EXPECT_FALSE(g.bitmap);
  // Coordinates here are 16-bit values in 64ths of a pixel: 0x0040 is 1, 0x00E0 is 3.5 and 0xFF00,
  // which is -256, is -4.
  EXPECT_EQ(g.points, (std::vector<float>{1, 2, 3.5f, -4}));
  // Three types take two bytes, 12 30, high half first. The spare low half and the two filler
  // bytes that bring the definition to 20 must not come back as types.
  EXPECT_EQ(g.types, (std::vector<uint8_t>{1, 2, 3}));
  // DH 0x40, bitmap 9 x 2, rows of 2 bytes.
  const auto bitmap = ReaderBytes({'D', 'H', 0, 0, 0, 0x40, 0, 0x40, 0, 0x18, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 2, 0, 9,
                                   2, 1, 0xFF, 0x80, 0x7F, 0x00, 0x11, 0x11});
  // Emptied so that items[0] can only be the bitmap. This also ends the life of the glyph that g
  // refers to, so g must not be used from here on.
  items.clear();
  ASSERT_TRUE(otrzl::ReadAll(bitmap, items, error)) << error;
  const auto& b = items[0].glyph;
  EXPECT_TRUE(b.bitmap);
  EXPECT_EQ(b.width, 9);
  EXPECT_EQ(b.height, 2);
  EXPECT_EQ(b.originX, 1.0f);
  // The definition is 24 bytes long: 20 of header fields, 2 rows of 2 bytes and 2 bytes of filler.
  // For uncoded rows the filler is left out.
  EXPECT_EQ(b.rows, ReaderBytes({0xFF, 0x80, 0x7F, 0x00}));
}

// The image header: the colour block with an image flag other than 2 is read
// when the next byte is no operator letter; mask and data follow it.
TEST(RzlReader, ImageHeaderAndData) {
  std::vector<uint8_t> head = ReaderBytes({'C', 'q'});
  // These 32 zero bytes and the six bytes that each stream adds next make up the 12 values
  // expected when no colour block follows.
  for (int i = 0; i < 32; ++i) head.push_back(0);
  std::vector<uint8_t> noBlock = head;
  for (int b : {0, 1, 0, 1, 1, 1}) noBlock.push_back(static_cast<uint8_t>(b));
  noBlock.push_back('F');
  noBlock.push_back('B');
  std::vector<uint8_t> coded = head;
  // The byte after the header is 5, no letter, so a block is read: 5, 1, 8, 4 and the four-byte 50
  // raise the count from 12 to 17. FB follows at once, so no data bytes may be taken despite the
  // 50.
  for (int b : {0, 1, 0, 1, 1, 1, 5, 1, 8, 4, 0, 0, 0, 50, int{'F'}, int{'B'}}) coded.push_back(static_cast<uint8_t>(b));
  std::vector<uint8_t> full = head;
  for (int b : {0, 2, 0, 1, 2, 0, 0, 0, 0, 1, 2, 11, 8, 0, 1, 0, 3, 7, 8, 9, 1, 8, 1, 0, 0, 0, 2, 0xAA, 0x55, 0x66})
    full.push_back(static_cast<uint8_t>(b));
  struct Case {
    const char* what;
    // A reference, so the streams built above must outlive the table.
    const std::vector<uint8_t>& bytes;
    size_t values, palette, mask, data;
  };
  const Case cases[] = {
      {"no block", noBlock, 12, 0, 0, 0},
      {"coded block without data", coded, 17, 0, 0, 0},
      {"palette, mask and data", full, 22, 3, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Item> items;
    std::string error;
    ASSERT_TRUE(otrzl::ReadAll(c.bytes, items, error)) << error;
    // The last item has to end at the last byte. In the first two cases this shows that FB was
    // read as an operator of its own and not swallowed by the image.
    EXPECT_EQ(items.back().offset + items.back().size, c.bytes.size());
    EXPECT_EQ(items[0].values.size(), c.values);
    EXPECT_EQ(items[0].palette.size(), c.palette);
    EXPECT_EQ(items[0].mask.size(), c.mask);
    EXPECT_EQ(items[0].data.size(), c.data);
  }
}

}  // namespace
