/*
 * Turns a GDI brush into the RZL state that paints with it. BrushSelect picks the route: solid
 * colours go through SelectSolid, hatches and one-bit patterns send a background colour and then
 * the figure, and deeper patterns are expanded to three bytes a pixel, converted and sent as a
 * bitmap brush. The engine's conversion also decides between RGB and gray. The alpha functions at
 * the end stand apart: they imitate constant alpha with a dot pattern and then put the screen
 * back.
 */
#include "render/output/vector/Brush.h"

#include <cstring>
#include <vector>

#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {

namespace {

struct TernaryToBinary {
  uint8_t ternary;
  uint8_t binary;
};
// The inverse of kMixToTernary: 0xFF maps to 16 because the forward table holds R2_WHITE at index
// 0 (16 & 0xF). A change to one table has to be made in the other.
constexpr TernaryToBinary kTernaryToBinary[] = {
    {0xFF, 16}, {0x00, 1},  {0x05, 2},  {0x0A, 3},  {0x0F, 4},  {0x50, 5},  {0x55, 6},  {0x5A, 7},
    {0x5F, 8},  {0xA0, 9},  {0xA5, 10}, {0xAA, 11}, {0xAF, 12}, {0xF0, 13}, {0xF5, 14}, {0xFA, 15},
};
constexpr uint8_t kUnknownTernary = R2_COPYPEN;

// Hatch styles 0..5 as the device's hatch kinds; anything else is 1.
constexpr uint8_t kHatchKinds[6] = {2, 3, 4, 5, 6, 7};

// Constant alpha as an 8 x 8 dot pattern, every row the same, by alpha >> 5.
struct AlphaPattern {
  uint16_t screen;  // written first; 0 none
  uint8_t row;
};
// Example: alpha 128 gives index 4, so screen 300 and row 0x55, four bits set of eight. Alphas 1
// to 31 share the empty row and 224 to 254 the full one.
constexpr AlphaPattern kAlphaPatterns[8] = {
    {0, 0x00}, {600, 0x11}, {600, 0x11}, {300, 0x55}, {300, 0x55}, {600, 0x77}, {600, 0x77}, {0, 0xFF},
};

constexpr BYTE kWhite[3] = {0xFF, 0xFF, 0xFF};
constexpr BYTE kBlack[3] = {0, 0, 0};

uint8_t BinaryOf(uint8_t ternary) {
  for (const TernaryToBinary& pair : kTernaryToBinary)
    if (pair.ternary == ternary) return pair.binary;
  return kUnknownTernary;
}

// A device colour (blue in the low byte) as the three bytes of a buffer.
void ColorBytes(uint32_t color, BYTE out[3]) {
  out[0] = static_cast<BYTE>(color);
  out[1] = static_cast<BYTE>(color >> 8);
  out[2] = static_cast<BYTE>(color >> 16);
}

// The rows start directly behind the 28-byte head, so the reference must be to a full realisation,
// not to a copy of the head alone.
const BYTE* PatternBits(const RealizedBrush& brush) { return reinterpret_cast<const BYTE*>(&brush + 1); }

// The table position counts from the head, not from the rows. For an index past the table the
// output is left untouched, which BrushReadPatternBits relies on for its black pixels.
bool ColorTableEntry(const RealizedBrush& brush, uint32_t index, BYTE out[3]) {
  if (index >= brush.colorCount) return false;
  uint32_t entry = 0;
  std::memcpy(&entry, reinterpret_cast<const BYTE*>(&brush) + brush.colorTablePosition + index * 4, 4);
  ColorBytes(entry, out);
  return true;
}

// A hatch, pattern or bitmap brush replaces the current colour of its
// target: the next colour and bitmap brush must go out again.
void ForgetColorAndBitmapBrush(RzlWriter* writer) {
  RzlGraphicsState* s = writer->state.get();
  if (!s) return;
  s->colorTarget = 0;
  s->colorSpace = 0;
  s->colorValue = kUnset32;
  s->brushData.reset();
  s->brushLength = 0;
}

// The one-pixel conversion: the colour space (4 RGB, 3 gray) or 0.
uint8_t ConvertOne(EngineColorSteps& engine, const BYTE color[3], BYTE out[3]) {
  const int converted = BrushConvertColor(engine, color, 1, 1, out);
  return converted == 1 ? kRzlRgb : converted == 2 ? kRzlGray : 0;
}

int SelectSolid(DrawingRoles roles, uint8_t target, const BYTE color[3]) {
  RzlWriter* writer = roles.records.Writer();
  BYTE out[3] = {};
  if (roles.pages.JobIsStampDrawing()) {
    const StampWords stamp = roles.pages.Stamp();
    if (stamp.drawing && stamp.area != 0 && stamp.color != 0) {
      // The stamp prints solid colours as its dot pattern, always in RGB: a
      // gray result (counting ink) goes out as the RGB gray it stands for.
      if (roles.colors.RasCheckColorContent(color, 1) != 0) return 0;
      const int converted = roles.colors.ClrConvertPixels(2, color, 1, out);
      if (converted == -1 || (converted != 1 && converted != 2)) return 0;
      // Gray counts ink, so it is inverted: 55 becomes 200 in all three channels.
      if (converted == 2) out[1] = out[2] = out[0] = static_cast<BYTE>(255 - out[0]);
      return RzlSetDotPatternColor(writer, kBrushPattern, out) == 0 ? 1 : 0;
    }
  }
  const uint8_t space = ConvertOne(roles.colors, color, out);
  if (space == 0) return 0;
  RzlSetColor(writer, target, space, out);  // a write failure shows through the stream
  return 1;
}

}  // namespace

// The two bytes map independently: 0xAAF0, a transparent background under a copying foreground,
// becomes 0x0B0D.
uint16_t BrushMixToRop(uint16_t rop) {
  return static_cast<uint16_t>(BinaryOf(static_cast<uint8_t>(rop >> 8)) << 8 | BinaryOf(static_cast<uint8_t>(rop)));
}

int BrushConvertColor(EngineColorSteps& engine, const BYTE* pixels, uint32_t width, uint32_t height, BYTE* out) {
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and slip past the limit.
  const uint64_t count = uint64_t{width} * height;
  if (!pixels || !out || count > UINT32_MAX) return 0;
  if (engine.RasCheckColorContent(pixels, static_cast<uint32_t>(count)) != 0) return 0;
  const int converted = engine.ClrConvertPixels(2, pixels, static_cast<uint32_t>(count), out);
  return converted == 1 || converted == 2 ? converted : 0;
}

int BrushSetHatchColor(JobRecords& records, EngineColorSteps& colors, const BYTE color[3], uint8_t target,
                       const uint16_t* rop) {
  RzlWriter* writer = records.Writer();
  // A high byte of 0xAA maps to 11, R2_NOP. The colour then goes out unconverted, with 2 where an
  // opaque background passes 1, so a failing conversion cannot stop it.
  if (rop && (BrushMixToRop(*rop) >> 8) == R2_NOP)  // a transparent background
    return RzlSetPatternColor(writer, target, kRzlRgb, 2, color) == 0 ? 1 : 0;
  BYTE out[3] = {};
  const uint8_t space = ConvertOne(colors, color, out);
  if (space == 0) return 0;
  return RzlSetPatternColor(writer, target, space, 1, out) == 0 ? 1 : 0;
}

// Unlike its neighbours this returns 0 for success; BrushSelect translates the result.
int BrushSetHatch(RzlWriter* writer, uint8_t target, uint8_t space, const BYTE* color, const POINTL* origin,
                  uint32_t hatch) {
  if (!writer) return -1;
  const POINTL at = origin ? *origin : POINTL{0, 0};
  const uint8_t kind = hatch < 6 ? kHatchKinds[hatch] : 1;
  // An origin that fits 16 bits takes the integer form; otherwise both coordinates go as floats,
  // since the cast to int16_t would change them.
  const int rc = Fits16(at.x) && Fits16(at.y)
                     ? RzlEncodeHatchBrush(writer->stream, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y),
                                           target, space, color, kind)
                     : RzlEncodeHatchBrushF(writer->stream, static_cast<float>(at.x), static_cast<float>(at.y),
                                            target, space, color, kind);
  // The encoders write to the stream and bypass the writer's state, so the held colour is dropped
  // here, and only once the brush is out.
  if (rc == 0) ForgetColorAndBitmapBrush(writer);
  return rc;
}

int BrushSetPattern(RzlWriter* writer, uint8_t target, uint8_t space, const BYTE* color, const POINTL* origin,
                    const RealizedBrush& brush) {
  // The sizes are cast to 16 bits below and also size the buffer, so zero, negative and oversized
  // values stop here.
  if (!writer || brush.width <= 0 || brush.height <= 0 || !Fits16(brush.width) || !Fits16(brush.height)) return 0;
  const size_t rowBytes = (static_cast<size_t>(brush.width) + 7) >> 3;
  // Stored rows are padded to 32 bits, sent rows to whole bytes: a width of 10 is stored in 4
  // bytes and sent in 2.
  const size_t stride = ((static_cast<size_t>(brush.width) + 31) >> 5) * 4;
  const auto height = static_cast<size_t>(brush.height);
  std::vector<BYTE> rows(rowBytes * height);
  const BYTE* bits = PatternBits(brush);
  for (size_t y = 0; y < height; ++y) {
    // Rows go out top first, so a bottom-up brush of height 8 fills row 0 from stored row 7.
    const size_t from = (brush.flags & kBrushTopDown) ? y : height - 1 - y;
    std::memcpy(rows.data() + y * rowBytes, bits + from * stride, rowBytes);
  }
  const POINTL at = origin ? *origin : POINTL{0, 0};
  return RzlSetPatternBrush(writer, at.x, at.y, target, space, color, static_cast<uint16_t>(brush.width),
                            static_cast<uint16_t>(brush.height), rows.data()) == 0
             ? 1
             : 0;
}

// Meant to be called twice: without an output it checks the brush and hands back the size, then it
// fills a buffer of that size. In the second call size is an input. One-bit brushes are refused;
// they go through BrushSetPattern.
uint32_t BrushReadPatternBits(const RealizedBrush& brush, uint32_t& size, BYTE* out) {
  const uint32_t bpp = brush.format == kBrush4Bit ? 4 : brush.format == kBrush8Bit ? 8 : brush.format == kBrushDirect ? 24 : 0;
  if (bpp == 0 || brush.width <= 0 || brush.height <= 0 || !Fits16(brush.width) || !Fits16(brush.height)) return 0;
  // Example: 3 pixels of 4 bits are 12 bits, padded to 4 bytes; with two rows the next line gives
  // 6 x 4 x 2 = 48.
  const uint64_t stride = (uint64_t(brush.width) * bpp + 31) / 32 * 4;
  const uint64_t needed = (24 / bpp) * stride * uint64_t(brush.height);
  if (needed > UINT32_MAX) return 0;
  if (!out) {
    size = static_cast<uint32_t>(needed);
    return size;
  }
  if (size < needed) return 0;
  // Pixels are packed without row padding, so they may not fill the buffer: in that example they
  // take 18 of the 48 bytes and the rest stays zero.
  std::memset(out, 0, static_cast<size_t>(needed));
  const BYTE* bits = PatternBits(brush);
  const auto height = static_cast<uint64_t>(brush.height);
  BYTE* to = out;
  for (uint64_t y = 0; y < height; ++y) {
    const BYTE* row = bits + ((brush.flags & kBrushTopDown) ? y : height - 1 - y) * stride;
    for (int32_t x = 0; x < brush.width; ++x, to += 3) {
      if (bpp == 24) {
        std::memcpy(to, row + size_t(x) * 3, 3);
        continue;
      }
      const BYTE cell = bpp == 8 ? row[x] : row[x / 2];
      // With 4 bits the left pixel is the high half: 0x20 holds index 2, then 0.
      const uint32_t index = bpp == 8 ? cell : (x % 2 == 0 ? cell >> 4 : cell & 0x0F);
      ColorTableEntry(brush, index, to);  // an index beyond the table stays black
    }
  }
  return 1;
}

int BrushSetBitmapPattern(JobRecords& records, EngineColorSteps& colors, const RealizedBrush& brush, uint8_t target,
                          const POINTL* origin) {
  uint32_t length = 0;
  // The size query also rejects unusable dimensions, so the 16-bit casts below lose nothing.
  if (BrushReadPatternBits(brush, length, nullptr) == 0) return 0;
  std::vector<BYTE> expanded(length), converted(length);
  if (!BrushReadPatternBits(brush, length, expanded.data())) return 0;
  const int result = BrushConvertColor(colors, expanded.data(), static_cast<uint32_t>(brush.width),
                                       static_cast<uint32_t>(brush.height), converted.data());
  if (result == 0) return 0;
  uint8_t space = kRzlRgb;
  if (result == 2) {
    length /= 3;
    space = kRzlGray;
  }
  const POINTL at = origin ? *origin : POINTL{0, 0};
  return RzlSetBitmapBrush(records.Writer(), at.x, at.y, target, space, static_cast<uint16_t>(brush.width),
                           static_cast<uint16_t>(brush.height), length, converted.data()) == 0
             ? 1
             : 0;
}

// Stops at the first step that fails without undoing operators already sent, so a failed selection
// can leave a new raster operation or background colour behind.
int BrushSelect(DrawingRoles roles, uint8_t target, const POINTL* origin, BRUSHOBJ* brush, const uint16_t* rop) {
  RzlWriter* writer = roles.records.Writer();
  if (!writer) return 0;
  if (!brush) {
    // Only inverting the destination needs no brush.
    if (!rop || *rop != 0x5555) return 0;
    return RzlSetRop(writer, 1, BrushMixToRop(*rop) & 0xFF) == 0 ? 1 : 0;
  }
  const RealizedBrush* realized = nullptr;
  uint32_t kind = kBrushKindSolid;
  // GDI marks a brush that is not a plain colour with 0xFFFFFFFF. A missing realisation fails
  // before anything is written.
  if (brush->iSolidColor == 0xFFFFFFFF) {
    realized = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!realized) return 0;
    kind = realized->kind;
  }
  // Just the foreground byte is sent: 0xAAF0 maps to 0x0B0D and sends 0x0D. The background byte
  // matters in BrushSetHatchColor.
  if (rop && RzlSetRop(writer, 1, BrushMixToRop(*rop) & 0xFF) != 0) return 0;
  BYTE color[3] = {};
  BYTE out[3] = {};
  // kind starts as solid, so a value below 6 comes from a realisation and the pointer is set.
  if (kind < 6) {  // a hatch: background from entry 0, lines from entry 1
    BYTE background[3] = {};
    if (!ColorTableEntry(*realized, 0, background) || !ColorTableEntry(*realized, 1, color)) return 0;
    if (!BrushSetHatchColor(roles.records, roles.colors, background, target, rop)) return 0;
    const uint8_t space = ConvertOne(roles.colors, color, out);
    if (space == 0) return 0;
    return BrushSetHatch(writer, target, space, out, origin, kind) == 0 ? 1 : 0;
  }
  if (kind == kBrushKindSolid) {
    if (realized) {
      if (!ColorTableEntry(*realized, 0, color)) return 0;
    } else {
      ColorBytes(brush->iSolidColor, color);
    }
    return SelectSolid(roles, target, color);
  }
  if (realized->format != kBrush1Bit)
    return BrushSetBitmapPattern(roles.records, roles.colors, *realized, target, origin);
  // A one-bit pattern: background from entry 1, foreground from entry 0.
  BYTE background[3] = {};
  if (!ColorTableEntry(*realized, 1, background) || !ColorTableEntry(*realized, 0, color)) return 0;
  if (!BrushSetHatchColor(roles.records, roles.colors, background, target, rop)) return 0;
  const uint8_t space = ConvertOne(roles.colors, color, out);
  if (space == 0) return 0;
  return BrushSetPattern(writer, target, space, out, origin, *realized);
}

int BltAlphaPatternBrush(RzlWriter* writer, uint8_t alpha) {
  const AlphaPattern& pattern = kAlphaPatterns[alpha >> 5];
  if (pattern.screen != 0 && RzlSetScreen(writer, pattern.screen) != 0) return 0;
  if (RzlSetPatternColor(writer, kBrushPattern, kRzlRgb, 1, kWhite) != 0) return 0;
  BYTE rows[8];
  std::memset(rows, pattern.row, sizeof rows);
  return RzlSetPatternBrush(writer, 0, 0, kBrushPattern, kRzlRgb, kBlack, 8, 8, rows) == 0 ? 1 : 0;
}

// rop is input and output: at alpha 0 and 255 it is replaced, in between the caller's value is
// kept and its high byte sent, 0xCA for 0xCACA.
int BltSetupAlphaRop(OutputEngine* engine, const BLENDOBJ* blend, uint16_t& rop) {
  if (!blend) return 0;
  const BLENDFUNCTION& f = blend->BlendFunction;
  // These refusals leave the last error alone, unlike a missing engine or writer below.
  if (f.BlendOp != AC_SRC_OVER || f.BlendFlags != 0 || f.AlphaFormat > AC_SRC_ALPHA) return 0;
  if (!engine || !engine->Writer()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RzlWriter* writer = engine->Writer();
  if (f.SourceConstantAlpha == 255 || f.SourceConstantAlpha == 0) {
    rop = f.SourceConstantAlpha == 255 ? 0xCCCC : 0xAAAA;  // copy the source, or keep the destination
    return RzlSetRop(writer, 2, rop >> 8) == 0 ? 1 : 0;
  }
  // The screen the writer held, or the job's own where it holds none (its
  // cache was reset at a page start, or no screen was written yet): never
  // an unset 0, which would screen the rest of the page with nothing.
  const uint16_t held = writer->state ? writer->state->screen : 0;
  // Has to be settled before the pattern brush runs, which may set a screen of its own.
  const uint16_t screen = held != 0 ? held : engine->DefaultScreen();
  if (RzlSetRop(writer, 2, rop >> 8) != 0 || !BltAlphaPatternBrush(writer, f.SourceConstantAlpha)) return 0;
  return RzlSetScreen(writer, screen) == 0 ? 1 : 0;
}

}  // namespace Otrender
