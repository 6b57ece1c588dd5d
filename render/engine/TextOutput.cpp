/*
 * Draws one GDI text string into the printer stream, as codes for a resident font, as glyphs kept
 * in the printer's glyph memory, or as glyphs sent inline. TxtDrawText runs the steps in order:
 * page start, pending images, clip, background, text, extra rectangles and the mark on red text. A
 * TextDrawer built for that one call cuts the string into runs, and DrawRun cuts each run again
 * wherever the resident font lacks a character. The path and the glyph form depend on job
 * properties, the page matrix and the font. Most helpers give 1 for success and 0 for failure,
 * while the Rzl writer calls give 0 for success.
 */
#include "render/engine/TextOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pf/ddm/PropertyIds.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/vector/Brush.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {
namespace {

using Otpf::kPropColorMode;
using Otpf::kPropFontMode;
using Otpf::kPropNoOutlineGlyphs;
using Otpf::kPropOutlineGray;
using Otpf::kPropOutlinePointSize;
using Otpf::kPropResolutionX;
using Otpf::kPropResolutionY;
using Otpf::kPropTrueTypeOption;

// A property read that gives this value counts as not set: Flag then answers false and Resolution
// falls back to 600.
constexpr uint32_t kPropMissing = 0xFFFFFFFF;
// Set in an outline glyph's flags when IsGrayText accepts the glyph.
constexpr uint32_t kOutlineGrayMark = 0x01000000;
// DownloadGlyph refuses a higher address while the writer uses short glyph addresses.
constexpr uint32_t kShortAddressLimit = 0x3FFFC0;
constexpr BYTE kShadeLight[8] = {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
constexpr BYTE kShadeDark[8] = {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF};

uint32_t Prop(EngineProperties& out, uint16_t id, uint32_t size) { return out.PropNumber(id, size); }
bool PropIs(EngineProperties& out, uint16_t id, uint32_t size, uint32_t value) { return Prop(out, id, size) == value; }
bool Flag(EngineProperties& out, uint16_t id) {
  const uint32_t v = Prop(out, id, 1);
  return v != kPropMissing && v != 0;
}
// The property is read as a signed 16-bit number, so 0, a missing value and anything from 0x8000
// up give 600. Callers can count on a positive resolution.
int Resolution(EngineProperties& out, uint16_t id) {
  const uint32_t v = Prop(out, id, 2);
  return v == kPropMissing || static_cast<int16_t>(v) <= 0 ? 600 : static_cast<int16_t>(v);
}

// Maps device pixels to points. Without a writer, a state or a scale in the matrix the answer is
// the 600 dpi one, where 600 pixels times 0.12 make 72 points. The pointer may lead into the
// writer's state, so it shows later matrix changes and must not be kept.
const float* PageMatrix(JobRecords& out) {
  static constexpr float kNoScale[6] = {72.0f / 600, 0, 0, 72.0f / 600, 0, 0};
  RzlWriter* writer = out.Writer();
  if (writer == nullptr || writer->state == nullptr) return kNoScale;
  const float* m = writer->state->pageMatrix;
  return (m[0] == 0 && m[1] == 0 && m[2] == 0 && m[3] == 0) ? kNoScale : m;
}

bool IsTrueType(const FONTOBJ* font) { return (font->flFontType & FO_TYPE_TRUETYPE) != 0; }
bool IsDevice(const FONTOBJ* font) { return (font->flFontType & FO_TYPE_DEVICE) != 0; }

// The name offsets in IFIMETRICS count bytes from the start of the structure, and 0 means the font
// has no such name.
const WCHAR* IfiName(const IFIMETRICS* ifi, PTRDIFF offset) {
  return ifi != nullptr && offset != 0
             ? reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset)
             : nullptr;
}

// The classic conversion of an RGB colour to hue, lightness and saturation,
// every scale 0 to 255.
void ColorToHls(uint32_t color, int& hue, int& lightness, int& saturation) {
  const int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  // For channels 255, 0, 0 this is 256 * 255 / 510 = 128, the middle of the scale.
  lightness = ((high + low + 1) * 255) / 510;
  if (high == low) {
    hue = -1;  // a grey has no hue
    saturation = 0;
    return;
  }
  const int span = high - low;
  // The divisor cannot be 0 here, because unequal channels are neither all 0 nor all 255. Adding
  // half the divisor rounds to nearest: channels 255, 0, 0 give 65152 / 255 = 255.
  saturation = lightness <= 127 ? (span * 255 + (high + low) / 2) / (high + low)
                                : (span * 255 + (510 - high - low) / 2) / (510 - high - low);
  // Each channel's distance from the highest one, scaled to 0 to 42, which is a sixth of the hue
  // circle, and rounded by the added half span.
  const int rd = ((high - r) * 42 + span / 2) / span;
  const int gd = ((high - g) * 42 + span / 2) / span;
  const int bd = ((high - b) * 42 + span / 2) / span;
  if (r == high) hue = bd - gd;
  else if (g == high) hue = 85 + rd - bd;
  else hue = 170 + gd - rd;
  // Reds with more blue than green come out negative and wrap to the top of the scale: red 255,
  // green 0, blue 51 gives 34 - 42 = -8, so 247. After this step a negative hue can mean nothing
  // but a grey, which TxtIsRedText relies on.
  if (hue < 0) hue += 255;
  if (hue > 255) hue -= 255;
}

// One string's drawing: the font, its colour and the glyph kind in force.
class TextDrawer {
 public:
  // Borrows everything it is given and frees nothing, so it must not outlive the call that made
  // it. The drawing methods use the writer without testing it; TxtDrawText has checked it before.
  TextDrawer(OutputEngine& out, const TextFonts& fonts, STROBJ* string, FONTOBJ* font, uint32_t color, MIX mix)
      : m_out(out), m_fonts(fonts), m_string(string), m_font(font), m_ifi(FONTOBJ_pifi(font)), m_color(color),
        m_mix(mix), m_writer(out.Writer()) {}

  int DrawRuns();

 private:
  int DrawRun(ULONG count, GLYPHPOS* glyphs, const char32_t* chars);
  int DrawDeviceRun(ULONG count, GLYPHPOS* glyphs, const char32_t* chars);
  int DrawMissingDeviceRun(ULONG count, GLYPHPOS* glyphs, const IFIMETRICS* ifi);
  bool HasGlyphBits(HGLYPH glyph);
  int WriteDeviceText(uint16_t word, const FontEntry* entry, ULONG count, const GLYPHPOS* glyphs,
                      const char32_t* chars);
  int FindSubstitute(uint16_t* word, bool idOnly, const FontEntry** entry = nullptr);
  int DrawGlyphRun(ULONG count, GLYPHPOS* glyphs, const char32_t* chars);
  int DrawCachedGlyphs(ULONG count, GLYPHPOS* glyphs, const char32_t* chars);
  int DrawUncachedGlyphs(ULONG count, GLYPHPOS* glyphs);
  int DrawGlyphsAs(uint8_t kind, ULONG count, GLYPHPOS* glyphs);
  int DrawGlyphAtMovedOrigin(uint8_t kind, const GLYPHPOS& glyph);
  int DownloadGlyph(uint32_t address, uint8_t kind, HGLYPH glyph);
  int WriteGlyphBody(uint8_t kind, HGLYPH glyph);
  int WriteBitmapGlyph(HGLYPH glyph);
  int WriteOutlineGlyph(uint8_t kind, HGLYPH glyph);
  int IsGrayText(int outlineHeight);
  // Faces count from 1, so face 1 is entry 0. Face 0 and a face past the table have no entry.
  const FontEntry* DeviceEntry(ULONG face) const {
    if (m_fonts.table == nullptr || face == 0 || face > m_fonts.table->count) return nullptr;
    return m_fonts.table->entries[face - 1];
  }

  OutputEngine& m_out;
  const TextFonts& m_fonts;
  STROBJ* m_string;
  FONTOBJ* m_font;
  IFIMETRICS* m_ifi;
  uint32_t m_color;
  MIX m_mix;
  RzlWriter* m_writer;
};

// A brush without a solid colour carries 0xFFFFFFFF; its text is drawn in colour 0. Just the low
// byte of the mix, the foreground operation, reaches the writer.
int TxtSetTextColor(OutputEngine& out, uint32_t color, MIX mix) {
  RzlWriter* writer = out.Writer();
  if (RzlSetRop(writer, 1, mix & 0xFF) != 0) return 0;
  BRUSHOBJ solid{};
  solid.iSolidColor = color == 0xFFFFFFFF ? 0 : color;
  return BrushSelect(out, kBrushFill, nullptr, &solid, nullptr);
}

RECTL Normalised(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// With `opaque` false the list ends at an all-zero rectangle and `count` is no more than an upper
// bound, so SIZE_MAX may be passed for a list that has this end mark. With `opaque` true exactly
// `count` rectangles are drawn, an all-zero one included.
int FillRects(OutputEngine& out, const RECTL* rects, size_t count, BRUSHOBJ* brush, POINTL* origin, MIX mix,
              bool opaque) {
  RzlWriter* writer = out.Writer();
  const uint16_t rop = PathMixToRop(mix);
  if (!BrushSelect(out, kBrushFill, origin, brush, &rop)) return 0;
  if (RzlSetFillRule(writer, 1) != 0) return 0;
  // The extra rectangles skip this because DrawRuns has already set the fill mode by the time
  // TxtDrawText draws them.
  if (opaque && RzlSetPaintMode(writer, kPaintFill) != 0) return 0;
  for (size_t i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (!opaque && r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
    if (RzlRectangle(writer, Normalised(r)) != 0) return 0;
  }
  return 1;
}

int TxtFillPatternRect(OutputEngine& out, const RECTL& rect, const BYTE color[3], const BYTE pattern[8]) {
  RzlWriter* writer = out.Writer();
  // Read before the calls below change the screen to 300, so that it can be put back afterwards.
  const uint16_t screen = writer->state != nullptr ? writer->state->screen : 0;
  if (RzlSetPatternColor(writer, kBrushFill, kRzlRgb, 1, color) != 0 || RzlSetScreen(writer, 300) != 0 ||
      RzlSetPatternBrush(writer, 0, 0, kBrushFill, kRzlRgb, color, 8, 8, pattern) != 0)
    return 0;
  // The first value that is not 0 wins: the screen in force before, the engine's default, then
  // 200.
  const uint16_t restore = screen != 0 ? screen : out.DefaultScreen() != 0 ? out.DefaultScreen() : 200;
  if (RzlSetScreen(writer, restore) != 0) return 0;
  const RECTL r = Normalised(rect);
  // The writer takes fixed-point coordinates with 4 fraction bits here, so pixel 10 goes out as
  // 160.
  return RzlRectangleFix(writer, RECTL{r.left * 16, r.top * 16, r.right * 16, r.bottom * 16}) == 0 ? 1 : 0;
}

// Works on the string's background box: modes 1 and 2 lay a light or dark pattern over it, mode 3
// draws a bar along one edge. An unknown mode and slanted text return 1, since leaving out the
// mark must not fail the text.
int TxtMarkRedText(OutputEngine& out, FONTOBJ* font, const STROBJ* string, uint32_t color, int mode) {
  float matrix[6] = {};
  if (GlyphGetFontMatrix(matrix, font) && matrix[0] != 0 && matrix[1] != 0 && matrix[2] != 0 && matrix[3] != 0)
    return 1;  // text at a slant is not marked
  BYTE rgb[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16)};
  BYTE mark[3] = {};
  // When the colour cannot be converted, the mark is drawn in the unconverted colour.
  if (BrushConvertColor(out, rgb, 1, 1, mark) != 1) std::memcpy(mark, rgb, 3);
  const RECTL& box = string->rclBkGround;
  if (mode == 1 || mode == 2) return TxtFillPatternRect(out, box, mark, mode == 1 ? kShadeLight : kShadeDark);
  if (mode != 3) return 1;
  // Upright text has its bar along the bottom of the box; text turned by a quarter has it along
  // the right edge, with width and height trading places.
  const bool upright = matrix[1] == 0 && matrix[2] == 0;
  const int64_t h = upright ? std::abs(box.bottom - box.top) : std::abs(box.right - box.left);
  // A twentieth of the box height, rounded: 50 pixels give 25 tenths, plus 5, over 10, so 3. Then
  // `half` is 1 and the bar runs from 2 pixels above the bottom edge to 1 below it. A box under 10
  // pixels gives a thickness of 0.
  const int64_t w = (h * 10 / 20 + 5) / 10;
  const int64_t half = w / 2;
  RECTL bar = box;
  if (upright) {
    bar.top = static_cast<LONG>(box.bottom - (w - half));
    bar.bottom = static_cast<LONG>(box.bottom + half);
  } else {
    bar.left = static_cast<LONG>(box.right - (w - half));
    bar.right = static_cast<LONG>(box.right + half);
  }
  bar = Normalised(bar);
  return RzlRectangleFix(out.Writer(), RECTL{bar.left * 16, bar.top * 16, bar.right * 16, bar.bottom * 16}) == 0
             ? 1
             : 0;
}

// The string's characters, one a glyph, each a whole code point: a
// surrogate pair is one character. Glyph-index text holds one index a glyph.
std::vector<char32_t> StringCharacters(const STROBJ* string) {
  std::vector<char32_t> chars;
  const WCHAR* text = string->pwszOrg;
  if (text == nullptr) return chars;
  chars.reserve(string->cGlyphs);
  // Glyph indices may happen to lie in the surrogate range, so they must not be joined into pairs.
  const bool indices = (string->flAccel & SO_GLYPHINDEX_TEXT) != 0;
  for (size_t at = 0; chars.size() < string->cGlyphs; ++at) {
    char32_t c = text[at];
    if (!indices && c >= 0xD800 && c <= 0xDBFF && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of `at` passes
      // the second half, which keeps one entry for each glyph.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      ++at;
    }
    chars.push_back(c);
  }
  return chars;
}

// Sets paint mode and colour once for the whole string, then draws it in one run when the glyph
// positions are all at hand, or batch by batch from the engine's enumeration.
int TextDrawer::DrawRuns() {
  if (RzlSetPaintMode(m_writer, kPaintFill) != 0) return 0;
  if (!TxtSetTextColor(m_out, m_color, m_mix)) return 0;
  const std::vector<char32_t> characters = StringCharacters(m_string);
  // Null, not an empty list, tells DrawRun that the string has no characters.
  const char32_t* chars = m_string->pwszOrg != nullptr ? characters.data() : nullptr;
  if (m_string->pgp != nullptr) return DrawRun(m_string->cGlyphs, m_string->pgp, chars);
  // Restarts the enumeration, so that the first batch begins at the first glyph and matches
  // `chars`.
  STROBJ_vEnumStart(m_string);
  for (BOOL more = TRUE; more;) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    // The last batch comes together with FALSE, so the batch is drawn first and `more` is tested
    // after it.
    more = STROBJ_bEnum(m_string, &count, &glyphs);
    if (count != 0 && glyphs == nullptr) return 0;
    if (count != 0 && !DrawRun(count, glyphs, chars)) return 0;
    // Keeps the characters in step with the glyphs; without it the second batch would print the
    // first batch's characters.
    if (chars != nullptr) chars += count;
  }
  return 1;
}

// Chooses for each character between the resident font and glyphs, then draws neighbours with the
// same choice as one sub-run. Strings without characters and fonts without a resident counterpart
// go out whole as glyphs.
int TextDrawer::DrawRun(ULONG count, GLYPHPOS* glyphs, const char32_t* chars) {
  std::vector<GLYPHPOS> spaced;
  // With a fixed advance just the first position counts, and the others are built from it in a
  // copy, leaving the engine's array alone. A start at x 100 with an advance of 60 gives 100, 160,
  // 220, or 100, 40, -20 when reversed.
  if (m_string->ulCharInc != 0 && count > 1) {
    spaced.assign(glyphs, glyphs + count);
    const LONG step = static_cast<LONG>(m_string->ulCharInc) * ((m_string->flAccel & SO_REVERSED) != 0 ? -1 : 1);
    const bool vertical = (m_string->flAccel & SO_VERTICAL) != 0;
    for (ULONG i = 1; i < count; ++i) {
      spaced[i].ptl = spaced[i - 1].ptl;
      (vertical ? spaced[i].ptl.y : spaced[i].ptl.x) += step;
    }
    glyphs = spaced.data();
  }
  const bool deviceFont = IsDevice(m_font);
  // Font mode 1 sends every font that is not a device font as glyphs, before any substitute is
  // looked for.
  if (PropIs(m_out, kPropFontMode, 2, 1) && !deviceFont) return DrawGlyphRun(count, glyphs, chars);
  // The resident font whose widths decide which characters it prints.
  const FontEntry* widths = deviceFont ? DeviceEntry(m_font->iFace) : nullptr;
  bool substituted = deviceFont && widths != nullptr;
  if (!deviceFont && !PropIs(m_out, kPropTrueTypeOption, 2, DMTT_BITMAP)) {
    uint16_t word = 0xFFFF;
    // Asks for the bare font id: with style bits in the word, the comparison with the table's ids
    // below would miss.
    if (!FindSubstitute(&word, true)) return 0;
    for (DWORD i = 0; word != 0xFFFF && m_fonts.table != nullptr && i < m_fonts.table->count; ++i)
      if (m_fonts.table->entries[i]->fontId == word) {
        widths = m_fonts.table->entries[i];
        substituted = true;
        break;
      }
  }
  if (chars == nullptr || !substituted || widths == nullptr) return DrawGlyphRun(count, glyphs, chars);
  // The offset counts bytes from the start of the entry, so the metrics lie behind it in the same
  // block.
  const auto* widthsIfi =
      reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(widths) + widths->ifiOffset);
  const BYTE charSet = widthsIfi->jWinCharSet;
  // The ANSI code page is looked up once a run, not once a character.
  const UINT codePage = charSet == SYMBOL_CHARSET || charSet == OEM_CHARSET ? CP_SYMBOL : GetACP();
  // Consecutive characters of one path make one sub-run. A resident font
  // whose glyphs the graphics engine cannot draw has none to send: what it
  // lacks prints as its own missing-glyph shape, never failing the text.
  ULONG start = 0;
  int path = -1;  // 0 glyphs, 1 the resident font
  // Draws the characters from `start` up to `end` and moves `start` on; an empty range succeeds.
  // For the paths 1, 1, 0, 1 it draws three sub-runs: two characters, one, and one.
  auto flush = [&](ULONG end) {
    if (end == start) return 1;
    // Just the first glyph is probed, and its answer stands for the whole sub-run.
    const bool noGlyphs = path == 0 && deviceFont && !HasGlyphBits(glyphs[start].hg);
    const int ok = path == 1  ? DrawDeviceRun(end - start, glyphs + start, chars + start)
                   : noGlyphs ? DrawMissingDeviceRun(end - start, glyphs + start, widthsIfi)
                              : DrawGlyphRun(end - start, glyphs + start, chars + start);
    start = end;
    return ok;
  };
  for (ULONG i = 0; i < count; ++i) {
    char bytes[2] = {};
    BOOL usedDefault = FALSE;
    WCHAR units[2] = {static_cast<WCHAR>(chars[i]), 0};
    int unitCount = 1;
    // The conversion below takes UTF-16, so a character above 0xFFFF is split into its surrogate
    // pair again.
    if (chars[i] > 0xFFFF) {
      units[0] = static_cast<WCHAR>(0xD800 + ((chars[i] - 0x10000) >> 10));
      units[1] = static_cast<WCHAR>(0xDC00 + ((chars[i] - 0x10000) & 0x3FF));
      unitCount = 2;
    }
    // Best-fit matching is off, so a character outside the code page is reported through
    // `usedDefault` and goes out as a glyph instead of as a lookalike.
    const int n =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, unitCount, bytes, 2, nullptr, &usedDefault);
    // A double-byte character puts its lead byte on top: bytes 0x82 and 0xA0 make code 0x82A0, the
    // form in which the width is looked up.
    const uint32_t code = n == 2 ? static_cast<uint8_t>(bytes[0]) * 256u + static_cast<uint8_t>(bytes[1])
                                 : static_cast<uint8_t>(bytes[0]);
    bool glyphPath = (n <= 0 && IsTrueType(m_font)) || usedDefault;
    if (!glyphPath) {
      // The record's tables first; a code of its single-byte range without
      // one (a fixed pitch) has the entry's width.
      WORD width = widths->readerValid ? FontGetCharWidth(&widths->reader, code) : 0xFFFF;
      if (width == 0xFFFF && code >= widthsIfi->chFirstChar && code <= widthsIfi->chLastChar)
        width = widths->widths[code];
      // A width of 0 or 0xFFFF means that the resident font does not hold the character.
      glyphPath = width == 0 || width == 0xFFFF;
    }
    const int next = glyphPath ? 0 : 1;
    // A change of path closes the sub-run before this character, which then opens the next one.
    if (path != -1 && next != path && !flush(i)) return 0;
    path = next;
  }
  return flush(count);
}

// Fetches the glyph's bitmap from the engine as a trial; one glyph returned without bits still
// counts as none.
bool TextDrawer::HasGlyphBits(HGLYPH glyph) {
  GLYPHDATA* data = nullptr;
  return FONTOBJ_cGetGlyphs(m_font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)) == 1 &&
         data != nullptr && data->gdf.pgb != nullptr;
}

// Characters a resident font lacks, with no glyphs to send, print as the
// font's own default character, the shape its description names for a
// character it does not hold.
int TextDrawer::DrawMissingDeviceRun(ULONG count, GLYPHPOS* glyphs, const IFIMETRICS* ifi) {
  const std::vector<char32_t> shapes(count, ifi->wcDefaultChar);
  return DrawDeviceRun(count, glyphs, shapes.data());
}

// Finding no substitute is a success: the result is 1 and `word` stays 0xFFFF, so callers must
// test the word too. 0 means that the lookup failed or named a font outside the table. `entry` is
// written just when a font is found.
int TextDrawer::FindSubstitute(uint16_t* word, bool idOnly, const FontEntry** entry) {
  *word = 0xFFFF;
  if (m_fonts.subTable == nullptr || !IsTrueType(m_font) || m_fonts.table == nullptr) return 1;
  if (!PropIs(m_out, kPropTrueTypeOption, 2, DMTT_SUBDEV)) return 1;
  const uint32_t mode = Prop(m_out, kPropFontMode, 2);
  if (mode != 0 && mode != 2) return 1;
  FontSubQuery query{IfiName(m_ifi, m_ifi != nullptr ? m_ifi->dpwszFaceName : 0), m_ifi, m_font->flFontType};
  DWORD index = 0;
  int found = FontSubFindDeviceFont(m_fonts.subTable, query, m_fonts.table->count, m_fonts.table->names, &index);
  // The face name is tried first in both modes; the second search, by family name and face rules,
  // belongs to mode 0 alone.
  if (found == kFontSubNone && mode == 0) {
    query.face = IfiName(m_ifi, m_ifi != nullptr ? m_ifi->dpwszFamilyName : 0);
    found = FontSubSelectDeviceFont(m_fonts.subTable, m_fonts.faceRules, query, m_fonts.table->count,
                                    m_fonts.table->names, &index);
  }
  if (found == kFontSubNone) return 1;
  if (found != kFontSubFound || index >= m_fonts.table->count) return 0;
  *word = static_cast<uint16_t>(m_fonts.table->entries[index]->fontId);
  if (entry != nullptr) *entry = m_fonts.table->entries[index];
  if (idOnly) return 1;
  // The style the TrueType font asks for, on the resident font's word.
  const bool simItalic = (m_font->flFontType & FO_SIM_ITALIC) != 0;
  const bool simBold = (m_font->flFontType & FO_SIM_BOLD) != 0;
  // Real styles go into the word here, simulated ones through TxtStyleWord below. A weight of 700
  // puts class 7 into bits 4 to 7, while simulated bold keeps the resident font's class and adds
  // 3.
  uint16_t w = *word;
  if ((m_ifi->fsSelection & FM_SEL_ITALIC) != 0 && !simItalic) w |= 8;
  if ((m_ifi->fsSelection & FM_SEL_BOLD) != 0 && !simBold)
    w = static_cast<uint16_t>((w & ~0xF0) | (std::min<int>(m_ifi->usWinWeight / 100, 15) << 4));
  *word = TxtStyleWord(w, simBold ? 3 : 0, simItalic);
  return 1;
}

// Takes the font word from the table for a device font and from FindSubstitute for a TrueType
// font. Whatever ends without a word goes out as glyphs.
int TextDrawer::DrawDeviceRun(ULONG count, GLYPHPOS* glyphs, const char32_t* chars) {
  if (count == 0) return 1;
  const bool storeInPrinter = m_out.Settings().saveMode != 0;
  if (storeInPrinter || !IsDevice(m_font)) {
    uint16_t word = 0xFFFF;
    const FontEntry* entry = nullptr;
    // The order matters: for a job stored in the printer no lookup is made and the word stays
    // 0xFFFF. Glyph-index text is left out as well, because it has no character codes that a
    // resident font could print.
    if (!storeInPrinter && (m_string->flAccel & SO_GLYPHINDEX_TEXT) == 0 &&
        !PropIs(m_out, kPropTrueTypeOption, 2, DMTT_BITMAP) && !FindSubstitute(&word, false, &entry))
      return 0;
    if (word == 0xFFFF) return DrawGlyphRun(count, glyphs, chars);
    return WriteDeviceText(word, entry, count, glyphs, chars);
  }
  const FontEntry* entry = DeviceEntry(m_font->iFace);
  if (entry == nullptr) return 0;
  const IFIMETRICS* ifi = reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(entry) + entry->ifiOffset);
  const bool italic = (m_font->flFontType & FO_SIM_ITALIC) != 0 || (ifi->fsSelection & FM_SEL_ITALIC) != 0;
  const bool bold = (m_font->flFontType & FO_SIM_BOLD) != 0 || (ifi->fsSelection & FM_SEL_BOLD) != 0;
  const uint16_t word = TxtStyleWord(static_cast<uint16_t>(entry->fontId), bold ? 3 : 0, italic);
  // A font id of 0 without any style gives the word 0, which is treated as a failure.
  if (word == 0) return 0;
  return WriteDeviceText(word, entry, count, glyphs, chars);
}

int TextDrawer::WriteDeviceText(uint16_t word, const FontEntry* entry, ULONG count, const GLYPHPOS* glyphs,
                                const char32_t* chars) {
  const BYTE charSet =
      entry != nullptr
          ? reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(entry) + entry->ifiOffset)->jWinCharSet
          : ANSI_CHARSET;
  std::vector<uint16_t> ids(count);
  for (ULONG i = 0; i < count; ++i) {
    char32_t c = chars[i];
    if (charSet != SHIFTJIS_CHARSET) {
      // Symbol fonts keep their characters in the private range from 0xF000, so 0xF041 is sent as
      // 0x0041.
      if (c > 0xEFFF) c &= 0x0FFF;
    } else if (c == 0x00A5) {
      // Shift-JIS shows the yen sign at code 0x5C, and the no-break space below becomes a plain
      // space.
      c = 0x005C;
    } else if (c == 0x00A0) {
      c = 0x0020;
    }
    ids[i] = static_cast<uint16_t>(c);
  }
  if (RzlSetTextMode(m_writer, static_cast<uint16_t>(word | 1)) != 0) return 0;
  float matrix[6] = {};
  if (!GlyphGetFontMatrix(matrix, m_font) || RzlSetTextMatrix(m_writer, matrix) != 0) return 0;
  // Without a horizontal baseline each character is written as a run of its own at its own
  // position. That includes a run of one character, whose baseline kind is 0.
  if (TxtGetBaselineKind(m_string, count, glyphs) != 1) {
    for (ULONG i = 0; i < count; ++i)
      if (RzlWriteTextRun(m_writer, glyphs[i].ptl.x, glyphs[i].ptl.y, 1, 0, &ids[i], nullptr) != 0) return 0;
    return 1;
  }
  // Compares each later gap with the first one; equal gaps let the run go out with a single
  // advance.
  bool even = true;
  for (ULONG i = 2; i < count; ++i)
    even = even && glyphs[i].ptl.x - glyphs[i - 1].ptl.x == glyphs[1].ptl.x - glyphs[0].ptl.x;
  if (count > 2 && !even) {
    // One advance for each gap, so one fewer than characters: x positions 100, 160, 230 give 60
    // and 70.
    std::vector<float> advances(count - 1);
    for (ULONG i = 1; i < count; ++i) advances[i - 1] = static_cast<float>(glyphs[i].ptl.x - glyphs[i - 1].ptl.x);
    return RzlWriteTextRun(m_writer, glyphs[0].ptl.x, glyphs[0].ptl.y, count, 1, ids.data(), advances.data()) == 0;
  }
  const float advance = count > 1 ? static_cast<float>(glyphs[1].ptl.x - glyphs[0].ptl.x) : 0.0f;
  return RzlWriteTextRun(m_writer, glyphs[0].ptl.x, glyphs[0].ptl.y, count, 0, ids.data(), &advance) == 0;
}

int TextDrawer::DrawGlyphRun(ULONG count, GLYPHPOS* glyphs, const char32_t* chars) {
  if (count == 0) return 1;
  // The glyph memory is keyed by character, so a string without characters has to be sent inline
  // even when the memory is there.
  if (m_writer->pool != nullptr && m_writer->poolPresent && chars != nullptr)
    return DrawCachedGlyphs(count, glyphs, chars);
  return DrawUncachedGlyphs(count, glyphs);
}

int TextDrawer::DrawCachedGlyphs(ULONG count, GLYPHPOS* glyphs, const char32_t* chars) {
  // The kind is part of the key, so the same character as bits and as an outline takes two places
  // in the memory.
  uint8_t kind = kGlyphBitmap;
  if (TxtUseOutlineGlyphs(m_out, m_font))
    kind = Flag(m_out, kPropOutlineGray) && m_color == 0 ? kGlyphOutlineGray : kGlyphOutline;
  const uint32_t fontKey = m_font->iUniq;
  for (ULONG i = 0; i < count; ++i) {
    const uint32_t glyphKey = chars[i];
    uint64_t address = 0;
    if (PmemLookup(m_writer->pool.get(), glyphKey, fontKey, kind, &address) != kPmemOk) {
      GlyphTotals totals;
      // Runs at most twice, because a failed measure turns to bits and failed bits end the text.
      // `kind` belongs to the whole run, so the glyphs after this one are treated as bits too.
      for (;;) {
        const int measured = kind == kGlyphBitmap
                                 ? GlyphSizeBitmap(m_font, glyphs[i].hg, &totals)
                                 : GlyphSizeOutline(m_font, glyphs[i].hg, TxtIsSmallForBitmap(m_out, m_font) != 0,
                                                    &totals);
        if (measured) break;
        if (kind == kGlyphBitmap) return 0;
        kind = kGlyphBitmap;  // an outline that cannot be measured goes as bits
      }
      // The last argument is 0 to get an address and 1 after the body is written there. Both calls
      // must carry the same key, kind and size.
      const int64_t reserved = RzlFindGlyphMemory(m_writer, glyphKey, fontKey, kind, totals.bytes, 0);
      if (reserved < 0) return 0;
      if (!DownloadGlyph(static_cast<uint32_t>(reserved), kind, glyphs[i].hg)) return 0;
      if (RzlFindGlyphMemory(m_writer, glyphKey, fontKey, kind, totals.bytes, 1) < 0) {
        // The memory is full of other glyphs: start it afresh and draw this
        // one inline.
        if (RzlResetGlyphMemory(m_writer) != 0 || !DrawUncachedGlyphs(1, glyphs + i)) return 0;
        // This glyph is already on the page, and the address reserved for it did not survive the
        // reset.
        continue;
      }
      address = static_cast<uint64_t>(reserved);
    }
    if (RzlPlaceCachedGlyph(m_writer, static_cast<float>(glyphs[i].ptl.x), static_cast<float>(glyphs[i].ptl.y),
                            static_cast<uint32_t>(address)) != 0)
      return 0;
  }
  return 1;
}

// The glyph body must follow the download header directly in the stream, so nothing may be written
// between these two calls.
int TextDrawer::DownloadGlyph(uint32_t address, uint8_t kind, HGLYPH glyph) {
  if (m_writer->shortGlyphAddresses && address > kShortAddressLimit) return 0;
  if (RzlBeginGlyphDownload(m_writer, address) != 0) return 0;
  return WriteGlyphBody(kind, glyph);
}

int TextDrawer::WriteGlyphBody(uint8_t kind, HGLYPH glyph) {
  return kind == kGlyphBitmap ? WriteBitmapGlyph(glyph) : WriteOutlineGlyph(kind, glyph);
}

int TextDrawer::DrawUncachedGlyphs(ULONG count, GLYPHPOS* glyphs) {
  const bool raster = (m_font->flFontType & FO_TYPE_RASTER) != 0;
  if (TxtUseOutlineGlyphs(m_out, m_font)) {
    // An outline that fails is retried as bits just for fonts that the engine marks as
    // raster-capable; other fonts fail the text.
    if (DrawGlyphsAs(kGlyphOutline, count, glyphs)) return 1;
    return raster ? DrawGlyphsAs(kGlyphBitmap, count, glyphs) : 0;
  }
  return DrawGlyphsAs(raster ? kGlyphBitmap : kGlyphOutline, count, glyphs);
}

int TextDrawer::DrawGlyphsAs(uint8_t kind, ULONG count, GLYPHPOS* glyphs) {
  for (ULONG i = 0; i < count; ++i) {
    const POINTL p = glyphs[i].ptl;
    const bool fits = p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
    if (!fits) {
      if (!DrawGlyphAtMovedOrigin(kind, glyphs[i])) return 0;
      continue;
    }
    // The position comes first and the glyph body right behind it, one pair for each glyph. The
    // casts keep the value because of the range test above.
    if (RzlEncodeGlyphPositions(m_writer->stream, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), 0, 1,
                                nullptr, nullptr, 1) != 0)
      return 0;
    if (!WriteGlyphBody(kind, glyphs[i].hg)) return 0;
  }
  return 1;
}

// The inline glyph's position has only a 16-bit form that a device reads
// for certain (a float position under the same code could not be told from
// it), so a glyph beyond that range, as on large paper at high resolution,
// is drawn at position 0 under a page matrix whose origin is moved to the
// glyph, and the page's matrix is sent again after it. A clip already sent
// stays where it was set.
int TextDrawer::DrawGlyphAtMovedOrigin(uint8_t kind, const GLYPHPOS& glyph) {
  if (m_writer->state == nullptr) return 0;
  float page[6];
  // A copy, because setting the moved matrix may change the one in the state, and the original is
  // needed for the last call.
  std::memcpy(page, m_writer->state->pageMatrix, sizeof page);
  if (page[0] == 0 && page[1] == 0 && page[2] == 0 && page[3] == 0) return 0;  // no matrix sent yet
  const double x = glyph.ptl.x, y = glyph.ptl.y;
  // Sends the glyph's point through the page matrix: with a scale of 0.12, a glyph at x 40000
  // moves the origin by 4800. The sum is made in double and rounded once.
  const float moved[6] = {page[0], page[1], page[2], page[3], static_cast<float>(page[4] + page[0] * x + page[2] * y),
                          static_cast<float>(page[5] + page[1] * x + page[3] * y)};
  if (RzlSetMatrix(m_writer, moved) != 0) return 0;
  if (RzlEncodeGlyphPositions(m_writer->stream, 0, 0, 0, 1, nullptr, nullptr, 1) != 0) return 0;
  if (!WriteGlyphBody(kind, glyph.hg)) return 0;
  return RzlSetMatrix(m_writer, page) == 0 ? 1 : 0;
}

int TextDrawer::WriteBitmapGlyph(HGLYPH glyph) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(m_font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)) != 1 || data == nullptr ||
      data->gdf.pgb == nullptr)
    return 0;
  const GLYPHBITS* bits = data->gdf.pgb;
  const auto width = static_cast<uint32_t>(bits->sizlBitmap.cx), height = static_cast<uint32_t>(bits->sizlBitmap.cy);
  // A negative size has become a huge unsigned number by now, so this test rejects it as well.
  if (width > 0xFFFF || height > 0xFFFF) return 0;
  // One bit a pixel with rows padded to whole bytes: 13 pixels take 2 bytes, and 20 such rows make
  // 40. With both sides at most 0xFFFF the product below fits 32 bits.
  const uint32_t rowBytes = (width + 7) / 8;
  RzlBitmapGlyph body;
  body.originX = static_cast<float>(bits->ptlOrigin.x);
  body.originY = static_cast<float>(bits->ptlOrigin.y);
  body.width = static_cast<uint16_t>(width);
  body.height = static_cast<uint16_t>(height);
  body.data = bits->aj;
  body.dataBytes = rowBytes * height;
  // Declared out here because `body.data` may point into it until the glyph is written.
  std::vector<BYTE> packed;
  CompressorApi* compressor = m_out.Compressors().glyphs;
  // Compression is optional. A failing step, an empty result or one larger than the raw bits
  // leaves the raw data in place, and a glyph without pixels skips the compressor.
  if (compressor != nullptr && compressor->initBitmap != nullptr && body.dataBytes != 0) {
    uint32_t size = 0;
    bool ok = compressor->initBitmap(compressor->handle, 2, body.width, body.height, static_cast<int>(rowBytes)) == 0;
    ok = ok && compressor->compressBitmap(compressor->handle, bits->aj, body.height, &size) == 0 && size != 0 &&
         size <= body.dataBytes;
    if (ok) {
      packed.resize(size);
      ok = compressor->getBitmap(compressor->handle, packed.data()) == 0;
    }
    compressor->finishBitmap(compressor->handle);
    if (ok) {
      body.data = packed.data();
      body.dataBytes = size;
      body.compressed = true;
    }
  }
  return RzlWriteBitmapGlyph(m_writer, body) == 0 ? 1 : 0;
}

int TextDrawer::WriteOutlineGlyph(uint8_t kind, HGLYPH glyph) {
  std::vector<BYTE> operations;
  std::vector<POINTFIX> points;
  if (!GlyphGetOutline(m_font, glyph, false, operations, points)) return 0;
  // The glyph record holds both counts in 16 bits; a larger outline fails instead of being cut.
  if (points.size() > 0xFFFF || operations.size() > 0xFFFF) return 0;
  LONG top = 0, bottom = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    top = i == 0 ? points[i].y : std::min(top, points[i].y);
    bottom = i == 0 ? points[i].y : std::max(bottom, points[i].y);
  }
  RzlOutlineGlyph body;
  // DrawCachedGlyphs passes the same test to GlyphSizeOutline, so the point form and the measured
  // size depend on one answer. Change them together.
  body.floatPoints = !TxtIsSmallForBitmap(m_out, m_font);
  body.pointCount = static_cast<uint16_t>(points.size());
  std::vector<RzlFixPoint> fix(points.size());
  for (size_t i = 0; i < points.size(); ++i) fix[i] = RzlFixPoint{points[i].x, points[i].y};
  body.points = fix.data();
  body.typeCount = static_cast<uint16_t>(operations.size());
  body.types = operations.data();
  // The points have 4 fraction bits, so a height of 800 is 50 pixels. Inline glyphs never use this
  // kind, which leaves the mark to glyphs in the printer's memory.
  if (kind == kGlyphOutlineGray && IsGrayText((bottom - top) >> 4)) body.flags |= kOutlineGrayMark;
  return RzlWriteOutlineGlyph(m_writer, body) == 0 ? 1 : 0;
}

// Every condition must hold: the property is on, plain copying, black or no solid colour, no real
// or simulated bold, tall enough, and a point size strictly between the two limits.
int TextDrawer::IsGrayText(int outlineHeight) {
  if (!Flag(m_out, kPropOutlineGray) || (m_mix & 0xFF) != R2_COPYPEN || (m_color != 0 && m_color != 0xFFFFFFFF))
    return 0;
  if ((m_ifi != nullptr && (m_ifi->fsSelection & FM_SEL_BOLD) != 0) || (m_font->flFontType & FO_SIM_BOLD) != 0)
    return 0;
  const int points = TxtGetPointSize(m_out, m_font);
  const bool tall = outlineHeight >= m_fonts.graySegment;
  return tall && points > m_fonts.grayPointMin && points < m_fonts.grayPointMax ? 1 : 0;
}

}  // namespace

// Bit 3 is italic and bits 4 to 7 hold the weight class, capped at 15 so that it cannot spill into
// the bits above. Word 0x0140 with 3 added and italic becomes 0x0178.
uint16_t TxtStyleWord(uint16_t word, int weightClassAdd, bool italic) {
  if (italic) word |= 8;
  if (weightClassAdd != 0) {
    const int weightClass = std::min(((word >> 4) & 0xF) + weightClassAdd, 15);
    word = static_cast<uint16_t>((word & ~0xF0) | weightClass << 4);
  }
  return word;
}

// Gives 1 for a horizontal line, 2 for a vertical one and 0 for neither. The engine's flags decide
// first, then the positions. Fewer than two glyphs have no direction and give 0.
int TxtGetBaselineKind(const STROBJ* string, ULONG count, const GLYPHPOS* positions) {
  if (count < 2 || positions == nullptr) return 0;
  if ((string->flAccel & SO_HORIZONTAL) != 0) return 1;
  if ((string->flAccel & SO_VERTICAL) != 0) return 2;
  bool sameY = true, sameX = true;
  for (ULONG i = 1; i < count; ++i) {
    sameY = sameY && positions[i].ptl.y == positions[0].ptl.y;
    sameX = sameX && positions[i].ptl.x == positions[0].ptl.x;
  }
  return sameY ? 1 : sameX ? 2 : 0;
}

int TxtIsPageScaled(OutputEngine& out) {
  const float* m = PageMatrix(out);
  const double xr = Resolution(out, kPropResolutionX), yr = Resolution(out, kPropResolutionY);
  // One inch of pixels through the matrix should make 72 points: 0.12 * 600 is 72, while a page at
  // half size gives 36. Adding both terms lets a page turned by a quarter pass too.
  const double rx = std::fabs(m[0] * xr + m[2] * yr), ry = std::fabs(m[1] * xr + m[3] * yr);
  auto unscaled = [](double v) {
    const auto scaled = static_cast<int64_t>(v * 10000);
    // Accepts 71.9892 to 72.0108, since the float matrix seldom gives exactly 72.
    return scaled >= 719892 && scaled <= 720108;
  };
  return unscaled(rx) && unscaled(ry) ? 0 : 1;
}

// Sends the height of the em through the font's transform and the page matrix and takes the
// smaller of the two results. At 600 dpi an em of 1600 sixteenths is 100 pixels, or 12 points.
// Without metrics or a transform the size is 0.
int TxtGetPointSize(JobRecords& out, FONTOBJ* font) {
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  POINTL in{0, ifi != nullptr ? ifi->fwdUnitsPerEm : 0}, em{};
  if (ifi == nullptr || !XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(font), XF_LTOFX, 1, &in, &em)) return 0;
  const double d = UtilIntHypot(em.x, em.y) >> 4;
  const float* m = PageMatrix(out);
  const double size = std::min(std::fabs(m[0] * d + m[2] * d), std::fabs(m[1] * d + m[3] * d));
  return static_cast<int>(size + 0.5);
}

int TxtIsSmallForBitmap(OutputEngine& out, FONTOBJ* font) {
  const int xr = Resolution(out, kPropResolutionX), yr = Resolution(out, kPropResolutionY);
  // Up to 600 dpi the limits are 40 points and five ninths of the horizontal resolution, 333
  // pixels at 600. Above that the point limit shrinks, to 20 at 1200 dpi, and the width stays at
  // 333.
  const int pointLimit = yr <= 600 ? 40 : 24000 / yr;
  const int widthLimit = yr <= 600 ? xr * 5 / 9 : 333;
  return TxtGetPointSize(out, font) <= pointLimit && font->cxMax <= static_cast<ULONG>(widthLimit) ? 1 : 0;
}

int TxtUseOutlineGlyphs(OutputEngine& out, FONTOBJ* font) {
  if (Flag(out, kPropNoOutlineGlyphs)) return 0;
  if ((font->flFontType & FO_TYPE_RASTER) != 0 && !IsTrueType(font)) return 0;
  // Must come before the point size test: on a scaled page, or with simulated bold, small text
  // uses outlines too.
  if (TxtIsPageScaled(out) || (font->flFontType & FO_SIM_BOLD) != 0) return 1;
  int points = 0;
  if (!GlyphGetPointSize(font, Resolution(out, kPropResolutionY), &points)) return 0;
  const uint32_t limit = Prop(out, kPropOutlinePointSize, 1);
  // Without the property no size is large enough, and the glyphs go as bits.
  return limit != kPropMissing && points > static_cast<int>(limit) ? 1 : 0;
}

int TxtClipApplies(OutputEngine& out) {
  const JobSettings& settings = out.Settings();
  const bool stampDrawing = out.JobIsStampDrawing();
  // Drawing into the stamp layer without stamp content of either mode.
  if (stampDrawing && settings.stampModeA == 0 && settings.stampModeB == 0) return 1;
  // Header and footer text keeps the page's clip only when the stamp is
  // placed by an offset of its own.
  const StampWords stamp = out.Stamp();
  if (stamp.headerDrawing) return stamp.offset != 0 ? 1 : 0;
  // What remains is the page itself or a stamp with content. Stamp mode A drops the clip, while
  // mode B alone keeps it.
  return stampDrawing && settings.stampModeA != 0 ? 0 : 1;
}

int TxtIsRedText(uint32_t color, const STROBJ* string) {
  const WCHAR* chars = string->pwszOrg;
  // Text made just of spaces, U+0020 or the wide U+3000, is not reported as red, as it has no ink
  // to mark.
  bool allSpaces = chars != nullptr && string->cGlyphs != 0;
  for (ULONG i = 0; allSpaces && i < string->cGlyphs; ++i) allSpaces = chars[i] == 0x0020 || chars[i] == 0x3000;
  if (allSpaces) return 0;
  // Text along neither axis is not red text here. A single glyph has no baseline to judge and
  // passes.
  if (string->cGlyphs >= 2 && string->pgp != nullptr && TxtGetBaselineKind(string, string->cGlyphs, string->pgp) == 0)
    return 0;
  int hue = 0, lightness = 0, saturation = 0;
  ColorToHls(color, hue, lightness, saturation);
  if (hue < 0) return 0;
  // Red lies at both ends of the hue scale. Channels 255, 0, 0 give hue 0, lightness 128 and
  // saturation 255 and pass; 128, 0, 0 fails with lightness 64, and 255, 128, 128 with 192.
  const bool redHue = hue <= 8 || hue >= 250;
  return redHue && saturation >= 220 && lightness >= 118 && lightness <= 148 ? 1 : 0;
}

// Gives 1 when all is drawn, -1 when the engine has failed, the page cannot start or the pending
// images cannot be written, and 0 for other failures.
int TxtDrawText(OutputEngine& out, const TextFonts& fonts, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                RECTL* extra, RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  if (string == nullptr || font == nullptr || foreground == nullptr) return 0;
  if (out.EngineFailed()) return -1;
  if (out.JobEnsurePageStarted() < 0) return -1;
  // The text lands above the page's deferred images.
  if (out.RasFlushPendingImages(1) != 0) return -1;
  if (out.Writer() == nullptr) return 0;
  if (TxtClipApplies(out) && !PathApplyClip(out, clip, &string->rclBkGround, nullptr)) return 0;
  // The background has to be painted before the glyphs, or it would cover them.
  if (opaque != nullptr && !FillRects(out, opaque, 1, opaqueBrush, origin, mix, true)) return 0;
  uint32_t color = foreground->iSolidColor;
  const int emphasis = out.Settings().emphasisPrint;
  const bool red = emphasis != 0 && color != 0xFFFFFFFF && TxtIsRedText(color, string);
  // In colour mode 1 the red text itself is drawn in colour 0; the mark below still gets the
  // brush's own colour.
  if (red && PropIs(out, kPropColorMode, 2, 1)) color = 0;
  TextDrawer drawer(out, fonts, string, font, color, mix);
  if (!drawer.DrawRuns()) return 0;
  // The engine gives no count for these rectangles, so the all-zero one at the end of the list
  // stops the loop.
  if (extra != nullptr && !FillRects(out, extra, SIZE_MAX, foreground, origin, mix, false)) return 0;
  if (red && !TxtMarkRedText(out, font, string, foreground->iSolidColor, emphasis)) return 0;
  return 1;
}

}  // namespace Otrender
