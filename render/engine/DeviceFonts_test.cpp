// The device's resident fonts: entries built from font records (their
// IFIMETRICS, widths and kerning), the glyph reader's tables, the font
// queries' answers, and the table of the sample printers' fonts.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <winspool.h>
#include "render/base/EngineUtil.h"
#include "render/engine/DeviceFonts.h"
#include "render/engine/EngineContext.h"
#include "render/plugin/ModuleState.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/DeviceFontData.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;
using ottest::DeviceFontData;
using ottest::ProportionalWidths;

class DeviceFontEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { m_heap = HeapCreate(0, 0, 0); }
  void TearDown() override { HeapDestroy(m_heap); }
  FontEntry* Build(const DeviceFontData& font, FontNameRecord* name = nullptr) {
    m_bytes = font.Bytes();
    return FontBuildEntry(m_heap, m_bytes.data(), static_cast<DWORD>(m_bytes.size()), name);
  }
  HANDLE m_heap = nullptr;
  std::vector<BYTE> m_bytes;
};

std::u16string IfiText(IFIMETRICS* ifi, PTRDIFF offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(ifi) + offset));
}


TEST_F(DeviceFontEntryTest, RecordsGiveTheirMetrics) {
  struct Case {
    const char* name;
    uint16_t weight;
    uint8_t charSet;
    bool proportional;
    USHORT ifiWeight;
    ULONG flInfo;
    BYTE pitch;
    WORD widthOfA;
  };
  const Case cases[] = {
      {"weight 0 reads as 400", 0, 0, true, 400, 0x82010, VARIABLE_PITCH, 400 + 'A'},
      {"weight above 1000 reads as 400", 1200, 0, true, 400, 0x82010, VARIABLE_PITCH, 400 + 'A'},
      {"bold", 700, 0, true, 700, 0x82010, VARIABLE_PITCH, 400 + 'A'},
      {"fixed pitch", 400, 0, false, 400, 0x82010 | 0x401000, FIXED_PITCH, 1000},
      {"fixed double-byte", 400, 128, false, 400, 0x82010 | 0x10000000, FIXED_PITCH, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFontData font;
    font.weight = c.weight;
    font.charSet = c.charSet;
    if (c.proportional) font.widths = ProportionalWidths(font.first, font.last);
    FontNameRecord name{};
    FontEntry* entry = Build(font, &name);
    ASSERT_NE(entry, nullptr);
    IFIMETRICS* ifi = FontEntryIfi(entry);
    EXPECT_EQ(ifi->usWinWeight, c.ifiWeight);
    EXPECT_EQ(ifi->flInfo, c.flInfo);
    EXPECT_EQ(ifi->jWinPitchAndFamily, 0x20 | c.pitch);
    EXPECT_EQ(ifi->panose.bWeight, c.ifiWeight / 100 + 1);
    EXPECT_EQ(entry->widths[int{'A'}], c.widthOfA);
    EXPECT_EQ(entry->fontId, 2u);
    EXPECT_EQ(name.weight, c.ifiWeight);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.face)), u"Arial");
  }
}

TEST_F(DeviceFontEntryTest, IfiMetricsDescribeTheFace) {
  DeviceFontData font;
  font.widths = ProportionalWidths(font.first, font.last);
  font.defaultOffset = 'x' - 32;
  FontEntry* entry = Build(font);
  ASSERT_NE(entry, nullptr);
  IFIMETRICS* ifi = FontEntryIfi(entry);
  // The names follow the structure, the style and unique names empty.
  EXPECT_EQ(ifi->dpwszFaceName, static_cast<PTRDIFF>(sizeof(IFIMETRICS)));
  EXPECT_EQ(IfiText(ifi, ifi->dpwszFaceName), u"Arial");
  EXPECT_EQ(IfiText(ifi, ifi->dpwszFamilyName), u"Arial");
  EXPECT_EQ(IfiText(ifi, ifi->dpwszStyleName), u"");
  EXPECT_EQ(ifi->fwdWinAscender, 905);
  EXPECT_EQ(ifi->fwdWinDescender, 117 - 905 + 1000);
  EXPECT_EQ(ifi->fwdMacDescender, -(117 - 905 + 1000));
  EXPECT_EQ(ifi->fwdTypoLineGap, 267 - 117);
  EXPECT_EQ(ifi->fwdUnderscorePosition, -25);
  EXPECT_EQ(ifi->fwdStrikeoutPosition, 100);
  EXPECT_EQ(ifi->chDefaultChar, 'x');
  EXPECT_EQ(ifi->wcDefaultChar, u'x');
  EXPECT_EQ(ifi->wcLastChar, 0x2122);  // the highest character of Windows-1252
  // Codes outside the record take the default character's width.
  EXPECT_EQ(entry->widths[200], 400 + 'x');
  // The average is the rounded mean of the record's widths.
  EXPECT_EQ(ifi->fwdAveCharWidth, 400 + (32 + 126 + 1) / 2);
  EXPECT_EQ(ifi->fwdMaxCharInc, 1000);
  // Three simulations, their end the end of the IFIMETRICS.
  auto* sim = reinterpret_cast<FONTSIM*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpFontSim);
  auto* bold = reinterpret_cast<FONTDIFF*>(reinterpret_cast<BYTE*>(sim) + sim->dpBold);
  auto* italic = reinterpret_cast<FONTDIFF*>(reinterpret_cast<BYTE*>(sim) + sim->dpItalic);
  EXPECT_EQ(bold->usWinWeight, 700);
  EXPECT_EQ(bold->fsSelection & FM_SEL_BOLD, FM_SEL_BOLD);
  EXPECT_EQ(italic->ptlCaret.y, 3);
  EXPECT_EQ(ifi->cjThis, static_cast<ULONG>(ifi->dpFontSim + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF)));
}

TEST_F(DeviceFontEntryTest, KerningPairsBecomeCharacters) {
  DeviceFontData font;
  font.widths = ProportionalWidths(font.first, font.last);
  font.kerning = {{'A', 'V', uint16_t(-80)}, {'T', 'o', uint16_t(-40)}};
  FontEntry* entry = Build(font);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->kernCount, 2u);
  auto* pairs = reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(entry) + entry->kernOffset);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].wcSecond, u'V');
  EXPECT_EQ(pairs[0].fwdKern, -80);
  EXPECT_EQ(pairs[1].fwdKern, -40);
  EXPECT_EQ(pairs[2].wcFirst, 0);  // the end pair
  EXPECT_EQ(FontEntryIfi(entry)->cKerningPairs, 2u);
}

TEST_F(DeviceFontEntryTest, UnreadableRecordsGiveNoEntry) {
  struct Case {
    const char* name;
    void (*spoil)(std::vector<BYTE>&);
  };
  const Case cases[] = {
      {"shorter than the head", [](std::vector<BYTE>& d) { d.resize(40); }},
      {"face name offset outside", [](std::vector<BYTE>& d) { d[45 + 3] = 0x7F; }},
      {"metrics offset outside", [](std::vector<BYTE>& d) { d[59 + 2] = 0x7F; }},
      {"id text without its end", [](std::vector<BYTE>& d) { d.back() = '1'; }},
      {"width table outside", [](std::vector<BYTE>& d) { d[63] = 0xF0, d[64] = 0xFF; }},
      {"kerning outside", [](std::vector<BYTE>& d) { d[71] = 0xF0, d[72] = 0xFF; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFontData font;
    font.widths = ProportionalWidths(font.first, font.last);
    std::vector<BYTE> bytes = font.Bytes();
    c.spoil(bytes);
    EXPECT_EQ(FontBuildEntry(m_heap, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr), nullptr);
  }
  DeviceFontData badId;
  badId.id = "12g";
  EXPECT_EQ(Build(badId), nullptr);
}

TEST_F(DeviceFontEntryTest, GlyphReaderFindsWidthsInEveryTable) {
  DeviceFontData font;
  font.widths = ProportionalWidths(font.first, font.last);
  font.ranges = {{0x8140, 0x81FF, 1000}, {0x8240, 0x82FF, 900}};
  font.sorted = {{0x8000, 300}, {0x8100, 310}, {0x9000, 320}};
  const std::vector<BYTE> bytes = font.Bytes();
  FontGlyphReader reader;
  ASSERT_EQ(FontInitGlyphReader(bytes.data(), &reader, static_cast<DWORD>(bytes.size())), 0);
  struct Case {
    DWORD code;
    WORD width;
  };
  const Case cases[] = {{'A', 400 + 'A'},  {32, 432},    {0x8000, 300}, {0x9000, 320},
                        {0x8150, 1000},    {0x82FF, 900}, {0x8300, 0xFFFF}, {20, 0xFFFF}};
  for (const Case& c : cases) EXPECT_EQ(FontGetCharWidth(&reader, c.code), c.width) << std::hex << c.code;
  EXPECT_EQ(FontGetCharWidth(nullptr, 'A'), 0xFFFF);
  // Tables whose counts pass the data's end are not read.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 4);
  ASSERT_EQ(FontInitGlyphReader(cut.data(), &reader, static_cast<DWORD>(cut.size())), 0);
  EXPECT_EQ(FontGetCharWidth(&reader, 0x9000), 0xFFFF);
}

// A width table of two ranges at offset 4, their widths after it: codes
// 0x20-0x22 at 24 and 0x8140-0x8141 at 30; the data ends at 34.
std::vector<BYTE> RangeWidthTable() {
  std::vector<BYTE> data(34, 0);
  auto put16 = [&data](size_t at, unsigned v) {
    data[at] = static_cast<BYTE>(v);
    data[at + 1] = static_cast<BYTE>(v >> 8);
  };
  put16(4, 0x20), put16(6, 0x22), put16(8, 24);
  put16(12, 0x8140), put16(14, 0x8141), put16(16, 30);
  put16(24, 500), put16(26, 510), put16(28, 520), put16(30, 900), put16(32, 910);
  return data;
}

TEST(DeviceFontTableReaderTest, WidthEntriesAreFoundInTheirRange) {
  const std::vector<BYTE> data = RangeWidthTable();
  struct Case {
    DWORD code;
    LONG width;
    DWORD base;  // where the reader stands afterwards
  };
  const Case cases[] = {{0x20, 500, 24}, {0x22, 520, 24}, {0x8141, 910, 30}, {0x23, -1, 4}, {0x10, -1, 4}};
  for (const Case& c : cases) {
    FontTableReader reader{data.data(), static_cast<DWORD>(data.size()), 4, 1};
    EXPECT_EQ(FontFindWidthEntry(&reader, c.code), c.width) << std::hex << c.code;
    EXPECT_EQ(reader.base, c.base);
    EXPECT_EQ(reader.valid, 1u);
  }
  // An empty table holds nothing, nor does one that ends at once.
  const std::vector<BYTE> none(8, 0);
  FontTableReader empty{none.data(), static_cast<DWORD>(none.size()), 0, 1};
  EXPECT_EQ(FontFindWidthEntry(&empty, 0), -1);
  FontTableReader cut{data.data(), 10, 4, 1};
  EXPECT_EQ(FontFindWidthEntry(&cut, 0x20), -1);

  // Reads stay inside the data: past its end a word is 0 and the reader
  // says so, as it does for a range whose widths lie outside.
  FontTableReader reader{data.data(), static_cast<DWORD>(data.size()), 24, 1};
  EXPECT_EQ(FontReadWord(&reader, 8), 910);
  EXPECT_EQ(reader.valid, 1u);
  EXPECT_EQ(FontReadWord(&reader, 9), 0);
  EXPECT_EQ(reader.valid, 0u);
  std::vector<BYTE> outside = data;
  outside[16] = 0xF0;  // the second range's widths at 0xF0
  FontTableReader far{outside.data(), static_cast<DWORD>(outside.size()), 4, 1};
  EXPECT_EQ(FontFindWidthEntry(&far, 0x8140), 0);
  EXPECT_EQ(far.valid, 0u);
}

TEST(DeviceFontHypotTest, LengthsRoundUpAndHoldLargeFonts) {
  struct Case {
    int64_t x, y;
    uint32_t length;
  };
  // A 200-point font at 1200 dpi is 3,334 pixels, 53,344 in 28.4.
  const Case cases[] = {{3, 4, 5},         {1, 1, 2},           {0, -7, 7},          {-5, 0, 5},
                        {53344, 0, 53344}, {53344, 1, 53345},   {46341, 46341, 65537}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(UtilIntHypot(c.x, c.y), c.length) << c.x << "," << c.y;
}

TEST(DeviceFontGlyphSetTest, SingleByteSetCoversTheCodePage) {
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
  ASSERT_NE(set, nullptr);
  EXPECT_GE(set->cGlyphsSupported, 251u);  // Windows-1252 may leave five codes without a character
  bool euro = false;
  for (ULONG i = 0; i < set->cRuns; ++i)
    for (USHORT g = 0; g < set->awcrun[i].cGlyphs; ++g)
      if (set->awcrun[i].wcLow + g == 0x20AC) euro = set->awcrun[i].phg[g] == 0x80;
  EXPECT_TRUE(euro);
  EngFreeMem(set);
}

TEST(DeviceFontGlyphSetTest, ShiftJisResourceRunsStayInsideTheCopy) {
  // Two runs; the handle arrays are named by offsets from the set's start.
  struct Resource {
    FD_GLYPHSET head;
    WCRUN second;
    HGLYPH handles[3];
  } resource{};
  resource.head.cRuns = 2;
  resource.head.awcrun[0] = WCRUN{u'A', 2, reinterpret_cast<HGLYPH*>(offsetof(Resource, handles))};
  resource.second = WCRUN{0xFF61, 1, reinterpret_cast<HGLYPH*>(offsetof(Resource, handles) + 2 * sizeof(HGLYPH))};
  resource.handles[0] = 0x41;
  resource.handles[1] = 0x42;
  resource.handles[2] = 0xA1;
  auto* bytes = reinterpret_cast<const BYTE*>(&resource);
  FD_GLYPHSET* set = FontCopyGlyphSetResource(bytes, sizeof resource);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->cGlyphsSupported, 3u);
  EXPECT_EQ(set->awcrun[1].phg[0], 0xA1u);
  EngFreeMem(set);
  // A run whose handles pass the end, or a run count beyond the resource.
  Resource spoiled = resource;
  spoiled.second.cGlyphs = 2;
  EXPECT_EQ(FontCopyGlyphSetResource(reinterpret_cast<const BYTE*>(&spoiled), sizeof spoiled), nullptr);
  spoiled = resource;
  spoiled.head.cRuns = 40;
  EXPECT_EQ(FontCopyGlyphSetResource(reinterpret_cast<const BYTE*>(&spoiled), sizeof spoiled), nullptr);
  EXPECT_EQ(FontCopyGlyphSetResource(bytes, 8), nullptr);
}

class DeviceFontTableTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("F1"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("F1"), PRINTER_ACCESS_USE);
    m_pdev = m_enabler.Enable(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
    m_context = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof m_gdi, &m_gdi, sizeof m_dev, &m_dev,
                              m_printer->Get(), nullptr, m_printer->Get(), m_pdev.get());
    ASSERT_NE(m_context, nullptr);
  }
  void TearDown() override {
    if (m_context != nullptr) PdevFreeContext(m_context);
    m_pdev.reset();
    m_printer.reset();
  }
  FONTOBJ* Font(ULONG face, float scale) {
    FONTOBJ fields{};
    fields.iFace = face;
    fields.flFontType = FO_TYPE_DEVICE;
    return pal::CreateFontObj(fields, nullptr, 0, XFORML{scale, 0, 0, scale, 0, 0}, nullptr);
  }
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  ottest::SamplePdev m_enabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
  EnginePdev* m_context = nullptr;
  GDIINFO m_gdi{};
  DEVINFO m_dev{};
};

TEST_F(DeviceFontTableTest, SampleFontsReachDevInfoAndTheQueries) {
  ASSERT_EQ(m_dev.cFonts, 3u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(m_dev.lfDefaultFont.lfFaceName)), u"Courier");
  const char16_t* faces[] = {u"Courier", u"Arial", u"Times New Roman"};
  for (ULONG i = 1; i <= 3; ++i) {
    IFIMETRICS* ifi = FontEntryIfi(FontGetEntry(m_context, i));
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(IfiText(ifi, ifi->dpwszFaceName), faces[i - 1]);
  }
  EXPECT_EQ(FontEntryIfi(FontGetEntry(m_context, 1))->jWinPitchAndFamily & 3, FIXED_PITCH);
  EXPECT_EQ(FontGetEntry(m_context, 0), nullptr);
  EXPECT_EQ(FontGetEntry(m_context, 4), nullptr);
  EXPECT_NE(FontGetGlyphSet(m_context, 2), nullptr);
}

// Enabling the context does not enumerate the system's faces: the list of
// device fonts whose face is not installed is made when first asked for.
// The sample's faces (Courier, Arial, Times New Roman) are not among the
// system's TrueType faces, so it holds every id, each face once.
TEST_F(DeviceFontTableTest, TheFontsNotInstalledAreListedWhenFirstAskedFor) {
  ASSERT_NE(m_context->fonts, nullptr);
  EXPECT_EQ(m_context->fonts->notInstalledIds, nullptr);
  const WORD* missing = FontNotInstalledIds(m_context);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(FontNotInstalledIds(m_context), missing);
  std::vector<WORD> listed, all;
  for (const WORD* id = missing; *id != 0; ++id) listed.push_back(*id);
  for (const WORD* id = m_context->fonts->allIds; *id != 0; ++id) all.push_back(*id);
  EXPECT_EQ(listed, all);
  EXPECT_EQ(listed.size(), m_dev.cFonts);
}

// The handle a glyph set gives a character; 0 when no run holds it.
HGLYPH HandleOf(const FD_GLYPHSET* set, WCHAR c) {
  for (ULONG i = 0; i < set->cRuns; ++i) {
    const WCRUN& run = set->awcrun[i];
    if (c >= run.wcLow && c < run.wcLow + run.cGlyphs) return run.phg[c - run.wcLow];
  }
  return 0;
}

TEST_F(DeviceFontTableTest, ShiftJisFontsTakeTheGlyphSetOfTheStringModule) {
  // The context reads the string module from the plug-in's folder, the
  // driver folder the core loads the plug-in from.
  DWORD needed = 0;
  GetPrinterDriverW(m_printer->Get(), nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> driver(needed);
  ASSERT_TRUE(GetPrinterDriverW(m_printer->Get(), nullptr, 2, driver.data(), needed, &needed));
  HMODULE plugin = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(driver.data())->pDriverPath);
  ASSERT_NE(plugin, nullptr);
  AttachModule(plugin);
  UtilLoadResourceModule(m_context);
  AttachModule(nullptr);
  FreeLibrary(plugin);
  ASSERT_NE(UtilGetResourceModule(m_context), nullptr);
  // The sample fonts are single-byte; a Shift-JIS face is one whose
  // character set says so.
  IFIMETRICS* ifi = FontEntryIfi(FontGetEntry(m_context, 3));
  ASSERT_NE(ifi, nullptr);
  ifi->jWinCharSet = SHIFTJIS_CHARSET;
  const FD_GLYPHSET* set = FontGetGlyphSet(m_context, 3);
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set, FontComputeGlyphSet());
  EXPECT_GT(set->cGlyphsSupported, 7000u);
  struct Case {
    WCHAR character;
    HGLYPH code;
  };
  // The yen sign is the printer's code of the backslash, as the JIS Roman
  // half of its fonts has it.
  const Case cases[] = {{u'A', 0x41}, {u'\u00A5', 0x5C}, {u'\uFF65', 0xA5}, {u'\u3042', 0x82A0},
                        {u'\u6F22', 0x8ABF}, {u'\u00E9', 0}};
  for (const Case& c : cases) EXPECT_EQ(HandleOf(set, c.character), c.code) << static_cast<int>(c.character);
  // Every font of that character set shares the one copy.
  FontEntryIfi(FontGetEntry(m_context, 2))->jWinCharSet = SHIFTJIS_CHARSET;
  EXPECT_EQ(FontGetGlyphSet(m_context, 2), set);
}

// Each printer's Shift-JIS fonts take the glyph set of their own string
// module: a second printer's context (another model) has its own copy,
// which outlives the first context.
TEST_F(DeviceFontTableTest, EachPrintersShiftJisFontsHaveTheirOwnGlyphSet) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("F2"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter other(W("F2"), PRINTER_ACCESS_USE);
  ottest::SamplePdev enabler;
  std::unique_ptr<COemPDEVUni> pdev = enabler.Enable(other.Get());
  ASSERT_NE(pdev, nullptr);
  GDIINFO gdi{};
  DEVINFO dev{};
  EnginePdev* second = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof dev, &dev, other.Get(),
                                     nullptr, other.Get(), pdev.get());
  ASSERT_NE(second, nullptr);
  DWORD needed = 0;
  GetPrinterDriverW(m_printer->Get(), nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> driver(needed);
  ASSERT_TRUE(GetPrinterDriverW(m_printer->Get(), nullptr, 2, driver.data(), needed, &needed));
  HMODULE plugin = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(driver.data())->pDriverPath);
  ASSERT_NE(plugin, nullptr);
  AttachModule(plugin);
  for (EnginePdev* context : {m_context, second}) {
    UtilLoadResourceModule(context);
    FontEntryIfi(FontGetEntry(context, 3))->jWinCharSet = SHIFTJIS_CHARSET;
  }
  AttachModule(nullptr);
  FreeLibrary(plugin);
  const FD_GLYPHSET* first = FontGetGlyphSet(m_context, 3);
  const FD_GLYPHSET* own = FontGetGlyphSet(second, 3);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(first, own);
  PdevFreeContext(m_context);
  m_context = nullptr;
  EXPECT_GT(own->cGlyphsSupported, 7000u);
  EXPECT_EQ(HandleOf(own, u'\u3042'), 0x82A0u);
  PdevFreeContext(second);
}

TEST_F(DeviceFontTableTest, AdvanceWidthsScaleTheRecordWidths) {
  // 1,000 units to 50 pixels: Arial's "A" (667) is 33.35 pixels, 533 in
  // 28.4, which rounds to the whole pixels 528.
  FONTOBJ* font = Font(2, 0.05f);
  HGLYPH glyphs[] = {'A', 0x10000 | 'A', 0x200};
  USHORT widths[3] = {};
  ASSERT_TRUE(FontQueryAdvanceWidths(m_context, font, 0, glyphs, widths, 3));
  EXPECT_EQ(widths[0], 528);
  // Only the low 16 bits of a handle name the code.
  EXPECT_EQ(widths[1], 528);
  // A code no table holds takes the average width (590): 29.5 pixels, 30.
  EXPECT_EQ(widths[2], 480);
  SetLastError(0);
  EXPECT_FALSE(FontQueryAdvanceWidths(m_context, font, 2, glyphs, widths, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(FontQueryAdvanceWidths(m_context, font, 1, glyphs, widths, 0));
  pal::DeleteFontObj(font);
  FONTOBJ* none = Font(9, 0.05f);
  EXPECT_FALSE(FontQueryAdvanceWidths(m_context, none, 0, glyphs, widths, 1));
  pal::DeleteFontObj(none);
}

TEST_F(DeviceFontTableTest, FontDataAnswersGlyphsAndExtents) {
  FONTOBJ* font = Font(1, 0.05f);
  GLYPHDATA data{};
  ASSERT_EQ(FontQueryFontData(m_context, font, QFD_GLYPHANDBITMAP, 'A', &data, nullptr, 0), 0);
  EXPECT_EQ(data.fxD, 480);  // Courier's 600 units are 30 pixels
  EXPECT_EQ(FontQueryFontData(m_context, font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  FD_DEVICEMETRICS metrics{};
  ASSERT_EQ(FontQueryFontData(m_context, font, QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof metrics), 124);
  EXPECT_FLOAT_EQ(metrics.pteBase.x, 1.0f);
  EXPECT_FLOAT_EQ(metrics.pteSide.y, -1.0f);
  EXPECT_EQ(metrics.lD, 480);  // a fixed pitch
  EXPECT_EQ(FontQueryFontData(m_context, font, 7, 0, nullptr, &metrics, sizeof metrics), FD_ERROR);
  pal::DeleteFontObj(font);
}

}  // namespace
