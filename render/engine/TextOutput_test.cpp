// Text output over a recording page output: resident-font runs, glyphs
// downloaded once and placed by address, substitution, the glyph decisions
// and the emphasis of red text.

#include <gtest/gtest.h>

#include <cstring>

#include <map>
#include <string>
#include <vector>

#include "render/engine/TextOutput.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/vector/PathOutput.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/DeviceFontData.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

constexpr const WCHAR* kTextCapture = W("C:\\text.bin");

class TextTestEngine : public ottest::OutputEngineDouble {
 public:
  int JobEnsurePageStarted() override { return 0; }
};

// Glyphs of a test font: a bitmap of `rows` rows of `width` pixels, an
// outline square.
class TextGlyphSource : public pal::GlyphSource {
 public:
  bool Bits(HGLYPH, POINTL& origin, SIZEL& size, std::vector<BYTE>& rows) override {
    ++bitsAsked;
    if (!hasBits) return false;
    origin = POINTL{0, -rows_};
    size = SIZEL{width, rows_};
    rows.assign(static_cast<size_t>((width + 7) / 8 * rows_), 0xA5);
    return true;
  }
  bool Outline(HGLYPH, PATHOBJ* path) override {
    POINTFIX square[] = {{160, 0}, {160, -160}, {0, -160}};
    return PATHOBJ_bMoveTo(path, POINTFIX{0, 0}) && PATHOBJ_bPolyLineTo(path, square, 3) &&
           PATHOBJ_bCloseFigure(path);
  }
  LONG width = 9;
  LONG rows_ = 3;
  int bitsAsked = 0;
  bool hasBits = true;  // false: a font the graphics engine cannot draw
};

// A font's IFIMETRICS with its face and family names after it.
struct TextTrueTypeIfi {
  IFIMETRICS ifi{};
  char16_t face[40] = {};
  explicit TextTrueTypeIfi(const char16_t* name, BYTE pitchFamily = FF_ROMAN | VARIABLE_PITCH) {
    ifi.fwdUnitsPerEm = 2048;
    ifi.usWinWeight = 400;
    ifi.jWinPitchAndFamily = pitchFamily;
    ifi.dpwszFaceName = offsetof(TextTrueTypeIfi, face);
    ifi.dpwszFamilyName = offsetof(TextTrueTypeIfi, face);
    std::char_traits<char16_t>::copy(face, name, std::char_traits<char16_t>::length(name));
  }
};

class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_heap = HeapCreate(0, 0, 0);
    engine.properties[20] = 600;
    engine.properties[21] = 600;
    engine.properties[17] = DMTT_BITMAP;
    engine.properties[346] = 11;
    engine.clipCache.state = kClipNone;
    // A fixed-pitch resident font (id 1) and a proportional one (id 3).
    AddDeviceFont("Courier", "0001", false, 0);
    AddDeviceFont("Times New Roman", "0003", true, 0);
    m_table.count = static_cast<DWORD>(m_entries.size());
    m_table.entries = m_entries.data();
    m_table.names = m_namePointers.data();
    fonts.table = &m_table;
  }
  void TearDown() override {
    for (FONTOBJ* font : m_fonts) pal::DeleteFontObj(font);
    for (STROBJ* string : m_strings) pal::DeleteStrObj(string);
    HeapDestroy(m_heap);
  }
  void AddDeviceFont(const char* face, const char* id, bool proportional, BYTE charSet) {
    ottest::DeviceFontData data;
    data.face = face;
    data.id = id;
    data.charSet = charSet;
    data.first = 32;
    data.last = 255;
    if (proportional) data.widths = ottest::ProportionalWidths(32, 255);
    const std::vector<BYTE> bytes = data.Bytes();
    m_names.push_back(std::make_unique<FontNameRecord>());
    FontEntry* entry = FontBuildEntry(m_heap, bytes.data(), static_cast<DWORD>(bytes.size()), m_names.back().get());
    ASSERT_NE(entry, nullptr);
    m_entries.push_back(entry);
    m_namePointers.push_back(m_names.back().get());
  }
  // A device font object of the table's font `face` at `pixels` per em.
  FONTOBJ* DeviceFont(ULONG face, float pixels) {
    FONTOBJ fields{};
    fields.iFace = face;
    fields.iUniq = 100 + face;
    fields.flFontType = FO_TYPE_DEVICE;
    IFIMETRICS* ifi = FontEntryIfi(m_entries[face - 1]);
    const float scale = pixels / ifi->fwdUnitsPerEm;
    m_fonts.push_back(pal::CreateFontObj(fields, ifi, ifi->cjThis, XFORML{scale, 0, 0, scale, 0, 0}, &glyphs));
    return m_fonts.back();
  }
  FONTOBJ* TrueTypeFont(const TextTrueTypeIfi& ifi, float pixels, ULONG uniq = 7, FLONG extra = 0) {
    FONTOBJ fields{};
    fields.iFace = 1;
    fields.iUniq = uniq;
    fields.flFontType = FO_TYPE_TRUETYPE | extra;
    fields.cxMax = static_cast<ULONG>(pixels);
    const float scale = pixels / ifi.ifi.fwdUnitsPerEm;
    m_fonts.push_back(pal::CreateFontObj(fields, &ifi.ifi, sizeof ifi, XFORML{scale, 0, 0, scale, 0, 0}, &glyphs));
    return m_fonts.back();
  }
  // A horizontal string with glyphs 30 pixels apart from (100, 200).
  STROBJ* String(const std::u16string& text, LONG step = 30) {
    std::vector<GLYPHPOS> positions;
    for (size_t i = 0; i < text.size(); ++i)
      positions.push_back(GLYPHPOS{text[i], nullptr, POINTL{100 + static_cast<LONG>(i) * step, 200}});
    m_strings.push_back(pal::CreateStrObj(positions, std::vector<WCHAR>(text.begin(), text.end()), SO_HORIZONTAL, 0,
                                          RECTL{100, 170, 100 + static_cast<LONG>(text.size()) * step, 210}, true,
                                          64));
    return m_strings.back();
  }
  int Draw(STROBJ* string, FONTOBJ* font, uint32_t color = 0) {
    BRUSHOBJ brush{};
    brush.iSolidColor = color;
    return TxtDrawText(engine, fonts, string, font, nullptr, nullptr, nullptr, &brush, nullptr, nullptr, 0x0D0D);
  }
  // The operators of the output in order, as their two letters.
  std::string Operators(const std::vector<std::string>& wanted) {
    const std::string bytes = output.Bytes();
    std::string found;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
      for (const std::string& op : wanted)
        if (bytes.compare(i, 2, op) == 0) found += op + " ";
    return found;
  }
  size_t Count(const std::string& what) {
    const std::string bytes = output.Bytes();
    size_t n = 0;
    for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
  }

  ottest::ScopedMachineRoot root;
  TextTestEngine engine;
  ottest::CapturedOutput output{engine, kTextCapture};
  TextGlyphSource glyphs;
  TextFonts fonts;
  HANDLE m_heap = nullptr;
  DeviceFontTable m_table;
  std::vector<FontEntry*> m_entries;
  std::vector<std::unique_ptr<FontNameRecord>> m_names;
  std::vector<FontNameRecord*> m_namePointers;
  std::vector<FONTOBJ*> m_fonts;
  std::vector<STROBJ*> m_strings;
};

TEST_F(TextOutputTest, ResidentFontTextIsOneRunInItsMode) {
  ASSERT_EQ(Draw(String(u"Abc d"), DeviceFont(1, 50)), 1);
  const std::string bytes = output.Bytes();
  // DA with the font's selection word, bit 0 set; the text matrix; one
  // even run of the five characters.
  EXPECT_NE(bytes.find(std::string("DA\x00\x01", 4)), std::string::npos);
  EXPECT_EQ(Count("Db"), 1u);
  const size_t run = bytes.find("DC");
  ASSERT_NE(run, std::string::npos);
  EXPECT_EQ(bytes.substr(run + 2, 7), std::string("\x00\x64\x00\xC8\x01\x00\x1E", 7));
  EXPECT_EQ(bytes.substr(run + 9, 4), std::string("\x00\x0A\x00\x41", 4));
  EXPECT_EQ(glyphs.bitsAsked, 0);
  // The mode is cached: a second string sends no DA.
  ASSERT_EQ(Draw(String(u"xyz"), DeviceFont(1, 50)), 1);
  EXPECT_EQ(Count(std::string("DA\x00\x01", 4)), 1u);
}

TEST_F(TextOutputTest, UnevenAdvancesAndVerticalStringsSplitTheRun) {
  std::vector<GLYPHPOS> uneven{{'A', nullptr, {0, 50}}, {'B', nullptr, {20, 50}}, {'C', nullptr, {45, 50}}};
  m_strings.push_back(pal::CreateStrObj(uneven, {u'A', u'B', u'C'}, SO_HORIZONTAL, 0, RECTL{}, true, 64));
  ASSERT_EQ(Draw(m_strings.back(), DeviceFont(2, 50)), 1);
  EXPECT_EQ(Operators({"DD", "DC"}), "DD ");
  std::vector<GLYPHPOS> column{{'A', nullptr, {0, 0}}, {'B', nullptr, {0, 40}}};
  m_strings.push_back(pal::CreateStrObj(column, {u'A', u'B'}, 0, 0, RECTL{}, true, 64));
  ASSERT_EQ(Draw(m_strings.back(), DeviceFont(2, 50)), 1);
  EXPECT_EQ(Operators({"DD", "DC"}), "DD DC DC ");
}

TEST_F(TextOutputTest, CharacterOutsideTheFontSplitsTheRunIntoAGlyph) {
  // U+4E00 has no code in the ANSI code page: it goes as a glyph between
  // two runs of the resident font.
  ASSERT_EQ(Draw(String(u"A\u4E00B"), DeviceFont(2, 50)), 1);
  EXPECT_EQ(Operators({"DC", "DL", "DM"}), "DC DL DM DC ");
  EXPECT_EQ(glyphs.bitsAsked, 3);  // asked whether it has any, measured and downloaded
}

// A resident font whose glyphs the graphics engine cannot draw: the
// character it lacks prints as its missing-glyph shape, in the font itself:
// the code of the default character its description names, one for a
// character of two code units.
TEST_F(TextOutputTest, CharacterOutsideAFontWithoutGlyphsPrintsItsMissingGlyphShape) {
  glyphs.hasBits = false;
  FONTOBJ* font = DeviceFont(2, 50);
  const WCHAR missing = FONTOBJ_pifi(font)->wcDefaultChar;
  ASSERT_NE(missing, u'\u4E00');
  ASSERT_EQ(Draw(String(u"A\u4E00B"), font), 1);
  EXPECT_EQ(Operators({"DC", "DL", "DM"}), "DC DC DC ");
  // The middle run: position, mode 0 and its advance, then one code.
  const std::string bytes = output.Bytes();
  const size_t middle = bytes.find("DC", bytes.find("DC") + 2);
  ASSERT_NE(middle, std::string::npos);
  EXPECT_EQ(bytes.substr(middle + 9, 2), std::string("\x00\x02", 2));
  EXPECT_EQ(bytes.substr(middle + 11, 2),
            (std::string{static_cast<char>(missing >> 8), static_cast<char>(missing & 0xFF)}));

  // An emoji between two letters: three glyphs over four code units.
  const std::u16string text = u"A\U0001F600B";
  std::vector<GLYPHPOS> positions{{1, nullptr, {100, 200}}, {2, nullptr, {130, 200}}, {3, nullptr, {160, 200}}};
  m_strings.push_back(pal::CreateStrObj(positions, std::vector<WCHAR>(text.begin(), text.end()), SO_HORIZONTAL, 0,
                                        RECTL{100, 170, 190, 210}, true, 64));
  ASSERT_EQ(Draw(m_strings.back(), font), 1);
  const std::string more = output.Bytes().substr(bytes.size());
  const size_t emoji = more.find("DC", more.find("DC") + 2);
  ASSERT_NE(emoji, std::string::npos);
  EXPECT_EQ(more.substr(emoji + 9, 4),
            (std::string{'\x00', '\x02', static_cast<char>(missing >> 8), static_cast<char>(missing & 0xFF)}));
  EXPECT_NE(more.find(std::string("\x00\x02\x00\x42", 4), emoji + 13), std::string::npos);  // then "B"
}

// The glyph cache keeps a glyph under its whole character: characters
// outside the basic plane that share their low surrogate (U+1D600 and
// U+1F600) or their low 16 bits with a character of the plane (U+1F600
// and U+F600) are three glyphs, each downloaded once.
TEST_F(TextOutputTest, GlyphsOutsideTheBasicPlaneAreCachedUnderTheirWholeCharacter) {
  const TextTrueTypeIfi serif(u"DejaVu Sans");
  FONTOBJ* font = TrueTypeFont(serif, 50);
  const std::u16string text = u"\U0001D600\U0001F600\uF600\U0001F600\U0001D600";
  std::vector<GLYPHPOS> positions;
  for (HGLYPH glyph : {11u, 12u, 13u, 12u, 11u})
    positions.push_back(GLYPHPOS{glyph, nullptr, POINTL{100 + 30 * static_cast<LONG>(positions.size()), 200}});
  m_strings.push_back(pal::CreateStrObj(positions, std::vector<WCHAR>(text.begin(), text.end()), SO_HORIZONTAL, 0,
                                        RECTL{100, 170, 250, 210}, true, 64));
  ASSERT_EQ(Draw(m_strings.back(), font), 1);
  EXPECT_EQ(Operators({"DL", "DM"}), "DL DM DL DM DL DM DM DM ");
  // The fourth and fifth glyphs are placed at the second and first one's
  // addresses (DL and DM carry the address in 64-byte units).
  const std::string bytes = output.Bytes();
  std::vector<std::string> downloads, placements;
  for (size_t at = bytes.find("DL"); at != std::string::npos; at = bytes.find("DL", at + 2))
    downloads.push_back(bytes.substr(at + 2, 2));
  for (size_t at = bytes.find("DM"); at != std::string::npos; at = bytes.find("DM", at + 2))
    placements.push_back(bytes.substr(at + 6, 2));
  ASSERT_EQ(downloads.size(), 3u);
  ASSERT_EQ(placements.size(), 5u);
  EXPECT_EQ(placements[3], downloads[1]);
  EXPECT_EQ(placements[4], downloads[0]);
  EXPECT_NE(downloads[0], downloads[1]);
  EXPECT_NE(downloads[1], downloads[2]);
}

TEST_F(TextOutputTest, GlyphsAreDownloadedOnceAndPlacedByAddress) {
  const TextTrueTypeIfi serif(u"Liberation Serif");
  FONTOBJ* font = TrueTypeFont(serif, 50);  // 6 points at 600 dpi: bitmaps
  ASSERT_EQ(Draw(String(u"abab"), font), 1);
  ASSERT_EQ(Draw(String(u"ba"), font), 1);
  // The writer counts glyph memory in 64-byte units: DL and DM.
  EXPECT_EQ(Count("DL"), 2u);
  EXPECT_EQ(Operators({"DL", "DM"}), "DL DM DL DM DM DM DM DM ");
  EXPECT_EQ(Count("DA"), 0u);
}

// A fresh glyph memory gives the first glyph its top 64 bytes. Short
// addresses reach 0x3FFFC0 (sent as FFFF); a glyph that would land above it
// is not downloaded and the call fails, where 32-bit addresses send it (DH).
TEST_F(TextOutputTest, GlyphMemoryAtTheEndOfShortAddresses) {
  struct Case {
    const char* what;
    uint32_t poolSize;
    uint32_t pdlVersion;
    int drawn;
    std::string download;  // the download operator with its address
  };
  const Case cases[] = {
      {"short, at the limit", 0x400000, 0x01020018, 1, std::string("DL\xFF\xFF", 4)},
      {"short, above it", 0x400040, 0x01020018, 0, ""},
      {"32-bit, above it", 0x400040, 0x01010800, 1, std::string("DH\x00\x40\x00\x00", 6)},
  };
  const TextTrueTypeIfi serif(u"Liberation Serif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = output.Bytes();
    engine.pdlVersion = c.pdlVersion;
    engine.writer = RzlCreateWriter(engine, engine, c.poolSize);
    ASSERT_NE(engine.writer, nullptr);
    EXPECT_EQ(Draw(String(u"a"), TrueTypeFont(serif, 50)), c.drawn);
    const std::string written = output.Bytes().substr(before.size());
    if (c.drawn == 1) {
      EXPECT_NE(written.find(c.download), std::string::npos);
    } else {
      EXPECT_EQ(written.find("DL"), std::string::npos);
      EXPECT_EQ(written.find("DM"), std::string::npos);
    }
  }
}

TEST_F(TextOutputTest, SubstitutionSendsTheResidentFace) {
  engine.properties[17] = DMTT_SUBDEV;
  engine.properties[292] = 0;
  const std::vector<WCHAR> table = {'L', 'i', 'b', 'e', 'r', 'a', 't', 'i', 'o', 'n', ' ', 'S', 'e', 'r', 'i', 'f', 0,
                                    'T', 'i', 'm', 'e', 's', ' ', 'N', 'e', 'w', ' ', 'R', 'o', 'm', 'a', 'n', 0, 0};
  fonts.subTable = table.data();
  const TextTrueTypeIfi serif(u"Liberation Serif");
  ASSERT_EQ(Draw(String(u"Serif"), TrueTypeFont(serif, 50)), 1);
  EXPECT_NE(output.Bytes().find(std::string("DA\x00\x03", 4)), std::string::npos);
  EXPECT_EQ(Operators({"DC", "DL"}), "DC ");
  // Substitution off: glyphs.
  engine.properties[17] = DMTT_BITMAP;
  ASSERT_EQ(Draw(String(u"Serif"), TrueTypeFont(serif, 50, 8)), 1);
  EXPECT_EQ(Count("DL"), 5u);  // each of the five letters once
}

TEST_F(TextOutputTest, BitmapGlyphBodiesArePaddedToWholeWords) {
  struct Case {
    LONG width, rows;
    uint32_t length;
  };
  // 3 rows of 2 bytes: 18 + 6 = 24; 7 rows of 1 byte: 25, padded to 28.
  const Case cases[] = {{9, 3, 24}, {8, 7, 28}};
  const TextTrueTypeIfi serif(u"Liberation Serif");
  ULONG uniq = 20;
  for (const Case& c : cases) {
    glyphs.width = c.width;
    glyphs.rows_ = c.rows;
    const size_t before = output.Bytes().size();
    ASSERT_EQ(Draw(String(u"q"), TrueTypeFont(serif, 50, ++uniq)), 1);
    const std::string bytes = output.Bytes().substr(before);
    const size_t at = bytes.find("DL");
    ASSERT_NE(at, std::string::npos);
    const std::string header = bytes.substr(at + 4, 4);
    EXPECT_EQ(header, std::string("\x00\x40\x00", 3) + static_cast<char>(c.length)) << c.length;
    EXPECT_EQ(bytes.find("DM", at), at + 4 + c.length);
  }
}

TEST_F(TextOutputTest, OutlinesAboveTheSizeLimitOrOnAScaledPage) {
  struct Case {
    const char* name;
    float pixels;
    float pageScale;  // page units per device pixel
    int outline;
  };
  // 100 pixels are 12 points at 600 dpi; 91.7 pixels are 11.
  const Case cases[] = {
      {"12 points", 100, 72.0f / 600, 1},
      {"11 points", 92, 72.0f / 600, 0},
      {"11 points on a scaled page", 92, 36.0f / 600, 1},
      {"72.01 units per inch is no scale", 92, 72.01f / 600, 0},
      {"72.02 units per inch scales", 92, 72.02f / 600, 1},
  };
  const TextTrueTypeIfi serif(u"Liberation Serif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float matrix[6] = {c.pageScale, 0, 0, c.pageScale, 0, 0};
    std::copy(matrix, matrix + 6, engine.writer->state->pageMatrix);
    EXPECT_EQ(TxtUseOutlineGlyphs(engine, TrueTypeFont(serif, c.pixels)), c.outline);
  }
  engine.properties[1335] = 1;
  EXPECT_EQ(TxtUseOutlineGlyphs(engine, TrueTypeFont(serif, 100)), 0);
}

// Black outline text between the device's point sizes, with an outline at
// least as tall as its segment, carries the gray mark; the description's
// keywords move the limits.
TEST_F(TextOutputTest, GrayMarkFollowsTheDescriptionsLimits) {
  engine.properties[1307] = 1;
  struct Case {
    const char* name;
    int segment, pointMin, pointMax;
    char flags;  // the outline header's first byte
  };
  // 100 pixels are 12 points at 600 dpi; the test outline is 10 pixels tall.
  const Case cases[] = {
      {"the defaults: the outline is too short", 50, 7, 16, 0x00},
      {"a segment of 10 pixels", 10, 7, 16, 0x01},
      {"12 points is not below 12", 10, 7, 12, 0x00},
      {"12 points is not above 12", 10, 12, 16, 0x00},
  };
  const TextTrueTypeIfi serif(u"Liberation Serif");
  ULONG uniq = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fonts.graySegment = c.segment;
    fonts.grayPointMin = c.pointMin;
    fonts.grayPointMax = c.pointMax;
    const size_t before = output.Bytes().size();
    ASSERT_EQ(Draw(String(u"o"), TrueTypeFont(serif, 100, ++uniq)), 1);
    const std::string bytes = output.Bytes().substr(before);
    const size_t at = bytes.find("DL");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.at(at + 4), c.flags);
  }
}

TEST_F(TextOutputTest, SmallOutlinePointsFollowTheResolution) {
  struct Case {
    int dpi;
    float pixels;
    ULONG cell;
    int small;
  };
  // 40 points at 600 dpi are 333.3 pixels; 20 points at 1200 dpi 333.3.
  const Case cases[] = {{600, 333, 333, 1}, {600, 333, 334, 0}, {600, 342, 300, 0},
                        {1200, 333, 333, 1}, {1200, 350, 300, 0}};
  const TextTrueTypeIfi serif(u"Liberation Serif");
  for (const Case& c : cases) {
    engine.properties[20] = engine.properties[21] = c.dpi;
    float matrix[6] = {72.0f / c.dpi, 0, 0, 72.0f / c.dpi, 0, 0};
    std::copy(matrix, matrix + 6, engine.writer->state->pageMatrix);
    FONTOBJ* font = TrueTypeFont(serif, c.pixels);
    const_cast<FONTOBJ*>(font)->cxMax = c.cell;
    EXPECT_EQ(TxtIsSmallForBitmap(engine, font), c.small) << c.dpi << " " << c.pixels << " " << c.cell;
  }
}

TEST_F(TextOutputTest, ShiftJisResidentFontSendsTheBackslashForTheYen) {
  AddDeviceFont("明朝", "0005", false, SHIFTJIS_CHARSET);
  m_table.count = static_cast<DWORD>(m_entries.size());
  m_table.entries = m_entries.data();
  m_table.names = m_namePointers.data();
  ASSERT_EQ(Draw(String(u"\u00A5"), DeviceFont(3, 50)), 1);
  const std::string bytes = output.Bytes();
  const size_t run = bytes.find("DC");
  ASSERT_NE(run, std::string::npos);
  EXPECT_EQ(bytes.substr(run + 9, 4), std::string("\x00\x02\x00\x5C", 4));
}

TEST_F(TextOutputTest, StampSwitchesDecideWhetherTextKeepsTheClip) {
  struct Case {
    const char* name;
    bool stampDrawing, headerDrawing;
    uint32_t offset;
    int32_t modeA, modeB;
    int clipped;
  };
  const Case cases[] = {
      {"page text", false, false, 0, 0, 0, 1},
      {"page text of a job with stamps", false, false, 0, 1, 1, 1},
      {"stamp layer without stamp content", true, false, 0, 0, 0, 1},
      {"header text placed with the page", true, true, 0, 1, 0, 0},
      {"header text at an offset of its own", true, true, 16, 1, 0, 1},
      {"stamp of mode A", true, false, 0, 1, 0, 0},
      {"stamp of mode B", true, false, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    engine.stampDrawing = c.stampDrawing;
    engine.stampWords.headerDrawing = c.headerDrawing;
    engine.stampWords.offset = c.offset;
    engine.settings.stampModeA = c.modeA;
    engine.settings.stampModeB = c.modeB;
    EXPECT_EQ(TxtClipApplies(engine), c.clipped) << c.name;
  }
}

TEST_F(TextOutputTest, RedTextIsRecognisedByHueSaturationAndLightness) {
  struct Case {
    const char* name;
    uint32_t color;
    std::u16string text;
    int red;
  };
  const Case cases[] = {
      {"pure red", 0xF81008, u"Red", 1},   {"ideographic spaces", 0xF81008, u"\u3000\u3000", 0},
      {"spaces", 0xF81008, u"  ", 0},      {"dark red", 0x800000, u"Red", 0},
      {"orange", 0xF88008, u"Red", 0},     {"gray", 0x808080, u"Red", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TxtIsRedText(c.color, String(c.text)), c.red) << c.name;
}

// Emphasised red text is shaded with the light pattern over its background
// rectangle; with property 270 at 1 the text itself prints black.
TEST_F(TextOutputTest, RedTextPrintsBlackAndShadedWithEmphasis) {
  const std::string redFill("AM\x02\x04\x08\x10\xF8", 7);  // blue first
  engine.settings.emphasisPrint = 1;
  for (const uint32_t property270 : {0u, 1u}) {
    SCOPED_TRACE(property270);
    const size_t before = output.Bytes().size();
    engine.colorsChecked = 0;
    engine.properties[270] = property270;
    ASSERT_EQ(Draw(String(u"Red"), DeviceFont(1, 50), 0xF81008), 1);
    const std::string bytes = output.Bytes().substr(before);
    EXPECT_EQ(bytes.find(redFill) != std::string::npos, property270 != 1);
    EXPECT_NE(bytes.find(std::string("\x77\xFF\xDD\xFF\x77\xFF\xDD\xFF", 8)), std::string::npos);
    EXPECT_EQ(engine.colorsChecked, 2u);  // the text colour and the mark's
  }
}

// Inline glyphs (no glyph memory) have only a 16-bit position: a glyph
// beyond it, as the lower part of A3 at 2400 dpi, is drawn at 0 under the
// page matrix moved to it, and the page's matrix is sent again after it.
TEST_F(TextOutputTest, InlineGlyphsBeyondSixteenBitsMoveThePageOrigin) {
  engine.writer = RzlCreateWriter(engine, engine, 0);
  const float page[6] = {0.03f, 0, 0, 0.03f, 10, 20};  // 2400 dpi
  ASSERT_EQ(RzlSetMatrix(engine.writer.get(), page), 0);
  const size_t before = output.Bytes().size();
  const std::vector<GLYPHPOS> positions = {
      {u'a', nullptr, POINTL{100, 200}}, {u'b', nullptr, POINTL{100, 39685}}, {u'c', nullptr, POINTL{-40000, 70000}}};
  m_strings.push_back(pal::CreateStrObj(positions, {u'a', u'b', u'c'}, 0, 0, RECTL{-40000, 100, 200, 70000}, true, 64));
  const TextTrueTypeIfi serif(u"Liberation Serif");
  ASSERT_EQ(Draw(m_strings.back(), TrueTypeFont(serif, 50)), 1);
  const std::string bytes = output.Bytes().substr(before);
  auto word = [&](size_t at) { return static_cast<int16_t>((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1])); };
  auto real = [&](size_t at) {
    uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) bits = bits << 8 | uint8_t(bytes[at + k]);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  };
  // Where each glyph lands on the page: its DE position through the matrix
  // sent last before it.
  std::vector<std::pair<double, double>> placed;
  float m[6] = {page[0], page[1], page[2], page[3], page[4], page[5]};
  for (size_t at = 0; at + 14 <= bytes.size(); ++at) {
    if (bytes.compare(at, 2, "Aa") == 0) {
      for (size_t k = 0; k < 6; ++k) m[k] = real(at + 2 + 4 * k);
      at += 25;
    } else if (bytes.compare(at, 2, "DE") == 0) {
      const double x = word(at + 2), y = word(at + 4);
      placed.emplace_back(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
      at += 8;
    }
  }
  ASSERT_EQ(placed.size(), 3u) << Operators({"Aa", "DE"});
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(placed[i].first, 10 + 0.03 * positions[i].ptl.x, 0.01) << i;
    EXPECT_NEAR(placed[i].second, 20 + 0.03 * positions[i].ptl.y, 0.01) << i;
  }
  // (The page's own matrix may be sent first, as the page starts.)
  EXPECT_TRUE(Operators({"Aa", "DE"}).ends_with("DE Aa DE Aa Aa DE Aa ")) << Operators({"Aa", "DE"});
  // What follows is drawn in the page's own matrix.
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(m[k], page[k]) << k;
}

TEST_F(TextOutputTest, FailuresEndTheCall) {
  engine.failFlush = true;
  EXPECT_EQ(Draw(String(u"A"), DeviceFont(1, 50)), -1);
  engine.failFlush = false;
  FONTOBJ fields{};
  fields.iFace = 9;
  fields.flFontType = FO_TYPE_DEVICE;
  FONTOBJ* missing = pal::CreateFontObj(fields, nullptr, 0, XFORML{1, 0, 0, 1, 0, 0}, &glyphs);
  m_fonts.push_back(missing);
  EXPECT_EQ(Draw(String(u"A"), missing), 1);  // a face the table does not hold goes as glyphs
  EXPECT_EQ(TxtDrawText(engine, fonts, nullptr, missing, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

}  // namespace
