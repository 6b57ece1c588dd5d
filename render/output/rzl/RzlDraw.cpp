// The RZL operators that are not cached state: paths, shapes, images, text,
// glyph download and placement, the job and page structure, and the glyph
// memory of the writer.

#include <winnls.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"

namespace Otrender {
namespace {

// The largest address that still fits the short form: it goes out shifted right by 6 in a 16-bit
// word, and 0xFFFF * 64 is 0x3FFFC0.
constexpr uint32_t kMaxShortAddress = 0x3FFFC0;
// Compared with the writer's pdlVersion in RzlWriteImage. The comparison is strict, so a version
// equal to this value still gets its palette inside the image's own colour block.
constexpr uint32_t kPaletteInOwnOperator = 0x0101FFFF;

int Word(OutStream* out, uint16_t v) { return OutWriteWord(out, v); }
// Keeps the low 16 bits: -2 goes out as 0xFFFE, and a value outside the range wraps without an
// error. The choice between an integer and a float operator therefore has to come before this
// call.
int Int16(OutStream* out, int32_t v) { return OutWriteWord(out, static_cast<uint16_t>(v)); }

// An empty block succeeds even with a null pointer, so callers need no test of their own for
// absent data. A short write counts as a failure.
int Bytes(OutStream* out, const BYTE* bytes, uint32_t n) {
  if (n == 0) return 0;
  if (!bytes) return -1;
  return OutWrite(out, n, bytes) == static_cast<int64_t>(n) ? 0 : -1;
}

// Stops at the first failed write. What went out before it stays in the stream, as with the other
// encoders here, so a failure after the operator word leaves an incomplete operator behind.
int Floats(OutStream* out, const float* values, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (OutWriteFloat(out, values[i]) != 0) return -1;
  return 0;
}

// Fix coordinates have four fraction bits: 24 becomes 1.5. The integer forms drop the same four
// bits with a shift by 4.
float FromFix(int32_t v) { return static_cast<float>(v) * 0.0625f; }

// A polyline or Bezier's points in whole device pixels.
std::vector<POINT> ToPixels(const RzlFixPoint* points, size_t n) {
  // The shift is exact for coordinates without fraction bits (160 gives 10, -32 gives -2) and
  // would round others down, so WriteFigure calls this after its whole test has passed.
  std::vector<POINT> pixels(n);
  for (size_t i = 0; i < n; ++i) pixels[i] = POINT{points[i].x >> 4, points[i].y >> 4};
  return pixels;
}

int WritePixelPoints(OutStream* out, const std::vector<POINT>& points) {
  for (const POINT& p : points)
    if (Int16(out, p.x) != 0 || Int16(out, p.y) != 0) return -1;
  return 0;
}

int WriteFloatPoints(OutStream* out, const RzlFixPoint* points, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (OutWriteFloat(out, FromFix(points[i].x)) != 0 || OutWriteFloat(out, FromFix(points[i].y)) != 0) return -1;
  return 0;
}

// The "whole" test of text advances: no fraction in the first four decimals.
bool AdvanceIsWhole(float v) {
  // The fraction is scaled by 10000 and truncated: 12.00005 leaves 0 and counts as whole, 12.0002
  // leaves a nonzero digit and does not. Infinities and NaN fail the first test. A whole value too
  // large for 16 bits is refused as well, which sends the run to the float operator.
  return std::isfinite(v) && std::trunc((v - std::trunc(v)) * 10000.0f) == 0.0f && Fits16(std::trunc(v));
}

}  // namespace

// Writes a bare operator word. BC and BD also make the remembered current point invalid, so a
// polyline after them cannot take the relative form and starts again from absolute coordinates.
int RzlWriteOperator(RzlWriter* writer, uint16_t word) {
  if (!writer || Word(writer->stream, word) != 0) return -1;
  if (word == RzlOp('B', 'C') || word == RzlOp('B', 'D')) writer->lastPointValid = 0;
  return 0;
}

// Paths -------------------------------------------------------------------------------------------

int RzlMoveTo(RzlWriter* writer, RzlFixPoint point) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  // The point is remembered in whole pixels and marked valid after the last operand is written.
  // That lets a following RzlPolyLine send its points as steps from here.
  if (RzlFixPointsAreWhole(&point, 1)) {
    if (Word(out, RzlOp('B', 'B')) != 0 || Int16(out, point.x >> 4) != 0 || Int16(out, point.y >> 4) != 0) return -1;
    writer->lastX = point.x >> 4;
    writer->lastY = point.y >> 4;
    writer->lastPointValid = 1;
    return 0;
  }
  // A fractional point cannot be held in lastX and lastY. The flag is cleared before the writes,
  // so no stale point survives even when one of them fails.
  writer->lastPointValid = 0;
  if (Word(out, RzlOp('B', 'b')) != 0 || OutWriteFloat(out, FromFix(point.x)) != 0 ||
      OutWriteFloat(out, FromFix(point.y)) != 0)
    return -1;
  return 0;
}

// Each point is sent as its step from the one before, the first from the point passed in. From
// (100, 50), the points (103, 48) and (103, 60) go out as 3, -2, 0, 12. The device must therefore
// stand at `previous` when it reads this, and the caller has to make sure of that.
int RzlEncodeRelPolyline(OutStream* out, uint16_t count, const POINT* points, POINT previous) {
  if (Word(out, RzlOp('B', '0')) != 0 || Word(out, count) != 0) return -1;
  for (uint16_t i = 0; i < count; ++i) {
    if (OutWriteVarInt(out, points[i].x - previous.x) != 0 || OutWriteVarInt(out, points[i].y - previous.y) != 0)
      return -1;
    previous = points[i];
  }
  return 0;
}

namespace {

// A polyline (BP) or Bezier run (BU): the float form when a point is not
// whole; else, for a polyline continuing from a whole current point with
// 16-bit steps, the relative form B0; else the integer form. The final whole
// point becomes the current point.
int WriteFigure(RzlWriter* writer, char code, uint16_t count, const RzlFixPoint* points, size_t n, bool relative) {
  OutStream* out = writer->stream;
  // One fractional point puts the entire figure into the float form, since an operator has a
  // single operand type. Its code is the lower case of the integer one: BP becomes Bp, BU becomes
  // Bu. The current point is then unknown in pixels, so the next polyline cannot be relative.
  if (!RzlFixPointsAreWhole(points, n)) {
    writer->lastPointValid = 0;
    if (Word(out, RzlOp('B', static_cast<char>(code + ('a' - 'A')))) != 0 || Word(out, count) != 0) return -1;
    return WriteFloatPoints(out, points, n);
  }
  const std::vector<POINT> pixels = ToPixels(points, n);
  const POINT last{writer->lastX, writer->lastY};
  int rc = 0;
  // The deltas are tested against the remembered point as well as between neighbours, because the
  // first step starts there. Without a valid point the absolute form is used, whatever the size of
  // the steps.
  if (relative && writer->lastPointValid && RzlDeltasFitInt16(pixels.data(), n, last))
    rc = RzlEncodeRelPolyline(out, count, pixels.data(), last);
  else if (Word(out, RzlOp('B', code)) != 0 || Word(out, count) != 0 || WritePixelPoints(out, pixels) != 0)
    rc = -1;
  // back() needs at least one point; RzlPolyLine and RzlPolyBezier refuse a zero count before they
  // get here.
  writer->lastX = pixels.back().x;
  writer->lastY = pixels.back().y;
  writer->lastPointValid = 1;
  return rc;
}

}  // namespace

int RzlPolyLine(RzlWriter* writer, uint32_t count, const RzlFixPoint* points) {
  // The count travels in one 16-bit word and a longer line is not split here, so a caller with
  // more than 65535 points must divide it.
  if (!writer || count == 0 || count > 0xFFFF || !points) return -1;
  return WriteFigure(writer, 'P', static_cast<uint16_t>(count), points, count, true);
}

int RzlPolyBezier(RzlWriter* writer, uint32_t segments, const RzlFixPoint* points) {
  if (!writer || segments == 0 || segments > 0xFFFF || !points) return -1;
  // The count operand is the number of segments, while three points are written for each: 2
  // segments send the count 2 and 6 points. The product is taken in size_t. The relative form is
  // off because B0 describes a polyline.
  return WriteFigure(writer, 'U', static_cast<uint16_t>(segments), points, size_t{segments} * 3, false);
}

// Shapes -----------------------------------------------------------------------------------------

namespace {

int EncodeRect(OutStream* out, const int32_t v[4]) {
  if (Word(out, RzlOp('C', 'G')) != 0) return -1;
  for (int i = 0; i < 4; ++i)
    if (Int16(out, v[i]) != 0) return -1;
  return 0;
}

int EncodeRectF(OutStream* out, const float v[4]) {
  if (Word(out, RzlOp('C', 'g')) != 0) return -1;
  return Floats(out, v, 4);
}

}  // namespace

int RzlRectangleFix(RzlWriter* writer, const RECTL& rect) {
  if (!writer) return -1;
  const RzlFixPoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  // Both corners are tested together, so one fractional edge sends all four as floats.
  if (RzlFixPointsAreWhole(corners, 2)) {
    const int32_t v[4] = {rect.left >> 4, rect.top >> 4, rect.right >> 4, rect.bottom >> 4};
    return EncodeRect(writer->stream, v);
  }
  const float v[4] = {FromFix(rect.left), FromFix(rect.top), FromFix(rect.right), FromFix(rect.bottom)};
  return EncodeRectF(writer->stream, v);
}

int RzlRectangle(RzlWriter* writer, const RECTL& rect) {
  if (!writer) return -1;
  const int32_t v[4] = {rect.left, rect.top, rect.right, rect.bottom};
  // These edges are already whole pixels and are not shifted. Floats serve here for range: a right
  // edge of 70000 does not fit a 16-bit operand, so the four values go out with Cg instead of CG.
  if (Fits16(v[0]) && Fits16(v[1]) && Fits16(v[2]) && Fits16(v[3])) return EncodeRect(writer->stream, v);
  const float f[4] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                      static_cast<float>(v[3])};
  return EncodeRectF(writer->stream, f);
}

int RzlEncodeEllipse(OutStream* out, float cx, float cy, float rx, float ry) {
  // The last two operands are fixed at 0 and 360; callers choose just the centre and the radii.
  const float v[6] = {cx, cy, rx, ry, 0.0f, 360.0f};
  if (Word(out, RzlOp('C', 'c')) != 0) return -1;
  return Floats(out, v, 6);
}

// Images -----------------------------------------------------------------------------------------

int RzlWriteMaskHeader(RzlWriter* writer, const RzlMaskHeader& h) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  if (Word(out, RzlOp('C', 'p')) != 0 || OutWriteFloat(out, h.x) != 0 || OutWriteFloat(out, h.y) != 0 ||
      Word(out, h.width) != 0 || Word(out, h.height) != 0 || OutWriteByte(out, h.polarity) != 0 ||
      Floats(out, h.matrix, 6) != 0)
    return -1;
  // The header ends with the length of the mask data. The data itself is not written here and has
  // to follow in the stream with exactly that many bytes.
  return OutWriteDword(out, h.dataBytes);
}

namespace {

bool HasPalette(uint8_t space) { return space >= 8 && space <= 11; }

// The colour block is needed whenever the device must find the data's end.
bool CarriesColorBlock(const RzlImageHeader& h) { return (h.imageFlag == 2 && h.compression == 1) || h.compression != 1; }

bool PaletteFits(const RzlImageHeader& h) {
  // An empty palette may come with a null pointer; one with bytes needs the pointer. The size rule
  // itself is in RzlPaletteBytesFit.
  return RzlPaletteBytesFit(h.colorSpace, h.paletteCount, h.paletteBytes) && (h.paletteBytes == 0 || h.palette);
}

}  // namespace

int RzlEncodeImageHeader(OutStream* out, const RzlImageHeader& h) {
  if (Word(out, RzlOp('C', 'q')) != 0 || OutWriteFloat(out, h.x) != 0 || OutWriteFloat(out, h.y) != 0 ||
      Floats(out, h.matrix, 6) != 0 || Word(out, h.width) != 0 || Word(out, h.height) != 0 ||
      OutWriteByte(out, h.maskFlag) != 0)
    return -1;
  // A mask flag of 2 inserts a zero byte and the mask's length between the two flags. With another
  // value the image flag follows the mask flag directly, so a reader must look at the first flag
  // to find the second.
  if (h.maskFlag == 2 && (OutWriteByte(out, 0) != 0 || OutWriteDword(out, h.maskBytes) != 0)) return -1;
  return OutWriteByte(out, h.imageFlag);
}

int RzlEncodeImageData(OutStream* out, const RzlImageHeader& h) {
  if (OutWriteByte(out, h.colorSpace) != 0) return -1;
  // Spaces 8 to 11 carry their palette inside the block. Space 15, which RzlWriteImage puts in for
  // a palette already sent, falls outside that range, so no palette is repeated.
  if (HasPalette(h.colorSpace)) {
    // RzlWriteImage has made this test before its first byte; here it covers direct callers of the
    // encoder.
    if (!PaletteFits(h)) return -1;
    if (OutWriteByte(out, h.paletteEntrySize) != 0 || Word(out, h.paletteCount) != 0 || Word(out, h.paletteBytes) != 0 ||
        Bytes(out, h.palette, h.paletteBytes) != 0)
      return -1;
  }
  if (OutWriteByte(out, 1) != 0 || OutWriteByte(out, h.bitsPerComponent) != 0 ||
      OutWriteByte(out, h.compression) != 0)
    return -1;
  return OutWriteDword(out, h.dataBytes);
}

int RzlWriteImage(RzlWriter* writer, RzlImageHeader& h) {
  if (!writer) return -1;
  // Refused before anything is written: a palette the cache cannot hold.
  if (HasPalette(h.colorSpace) && !PaletteFits(h)) return -1;
  // The caller's space is saved because the two encoders read it from the record, and the record
  // is changed for them below.
  const uint8_t space = h.colorSpace;
  if (writer->pdlVersion > kPaletteInOwnOperator && (space == 10 || space == 11)) {
    // The palette must be set before the image operator, which then refers to it through space 15.
    // Spaces 8 and 9 keep their palette in the image at any version. A failure here returns before
    // the record has been changed.
    if (RzlSetPalette(writer, space, h.paletteEntrySize, h.paletteCount, h.paletteBytes, h.palette) != 0) return -1;
    h.colorSpace = 15;
  }
  int rc = RzlEncodeImageHeader(writer->stream, h);
  // With compression 1 and an image flag other than 2 the operator ends after the header.
  // Otherwise the colour block follows, ending in the length of the data, which is not written
  // here.
  if (rc == 0 && CarriesColorBlock(h)) rc = RzlEncodeImageData(writer->stream, h);
  h.colorSpace = space;  // the caller's record is its own again, whatever happened
  return rc;
}

// Text and glyphs ----------------------------------------------------------------------------------

int RzlWriteTextRun(RzlWriter* writer, int32_t x, int32_t y, uint32_t glyphs, int mode, const uint16_t* ids,
                    const float* advances) {
  // The glyph limit comes from the byte count written later: 2 * 0x7FFF is 65534 and still fits a
  // word. An empty run is refused.
  if (!writer || glyphs == 0 || glyphs > 0x7FFF || !ids || (mode != 0 && mode != 1)) return -1;
  // Advances lie between glyphs, so a run of n glyphs has n - 1 of them, and a single glyph may
  // come with a null array.
  const uint32_t k = glyphs - 1;
  if (k && !advances) return -1;
  OutStream* out = writer->stream;
  // Mode 1 has an advance for each gap, and one that is not whole moves the complete run to the
  // float operator. Mode 0 uses advances[0] for all gaps and tests just that one.
  bool whole = true;
  if (mode == 1) {
    for (uint32_t i = 0; i < k; ++i) whole = whole && AdvanceIsWhole(advances[i]);
  } else {
    whole = k == 0 || AdvanceIsWhole(advances[0]);
  }
  const uint16_t word = mode == 1 ? (whole ? RzlOp('D', 'D') : RzlOp('D', 'd'))
                                  : (whole ? RzlOp('D', 'C') : RzlOp('D', 'c'));
  if (Word(out, word) != 0) return -1;
  if (whole ? (Int16(out, x) != 0 || Int16(out, y) != 0)
            : (OutWriteFloat(out, static_cast<float>(x)) != 0 || OutWriteFloat(out, static_cast<float>(y)) != 0))
    return -1;
  // Truncation drops the tiny fraction that AdvanceIsWhole lets through: 12.00005 is written as
  // 12.
  auto advance = [&](float v) {
    return whole ? Int16(out, static_cast<int32_t>(std::trunc(v))) : OutWriteFloat(out, v);
  };
  if (mode == 0) {
    // A single glyph in mode 0 has no gap, but the operand is still part of the operator, so a
    // zero fills its place.
    if (OutWriteByte(out, 1) != 0 || advance(k ? advances[0] : 0.0f) != 0) return -1;
  } else {
    if (OutWriteByte(out, 2) != 0 || Word(out, static_cast<uint16_t>(k)) != 0) return -1;
    for (uint32_t i = 0; i < k; ++i)
      if (advance(advances[i]) != 0) return -1;
  }
  // The length is in bytes, two for each glyph id: 5 glyphs give 10.
  if (Word(out, static_cast<uint16_t>(2 * glyphs)) != 0) return -1;
  for (uint32_t i = 0; i < glyphs; ++i)
    if (Word(out, ids[i]) != 0) return -1;
  return 0;
}

int RzlEncodeGlyphPositions(OutStream* out, int16_t x, int16_t y, uint8_t flags, uint16_t count, const int16_t* xs,
                            const int16_t* ys, uint16_t value) {
  const bool withX = flags & 1;
  const bool withY = flags & 2;
  // xs may be null for a single glyph, whose x offset is written as 0 without being read. ys is
  // needed whenever bit 2 of the flags is set.
  if ((withX && !xs && count > 1) || (withY && !ys)) return -1;
  if (count <= 1) {
    // One glyph: DE, its x relative to itself.
    if (Word(out, RzlOp('D', 'E')) != 0 || Int16(out, x) != 0 || Int16(out, y) != 0 || OutWriteByte(out, flags) != 0)
      return -1;
    if (withX && Int16(out, 0) != 0) return -1;
    if (withY && Int16(out, ys[0]) != 0) return -1;
    return Word(out, value);
  }
  // With both flags set each glyph has two values, so the total can overflow the word although
  // count fits: 40000 glyphs would need 80000 and are refused before anything is written.
  const uint32_t values = uint32_t{count} * (withX && withY ? 2 : 1);
  if (values > 0xFFFF) return -1;
  if (Word(out, RzlOp('D', 'F')) != 0 || Int16(out, x) != 0 || Int16(out, y) != 0 || OutWriteByte(out, 2) != 0 ||
      OutWriteByte(out, flags) != 0 || Word(out, static_cast<uint16_t>(values)) != 0)
    return -1;
  // The x values go out as one complete list, followed by the complete list of y values; they are
  // not interleaved.
  for (uint16_t i = 0; withX && i < count; ++i)
    if (Int16(out, xs[i]) != 0) return -1;
  for (uint16_t i = 0; withY && i < count; ++i)
    if (Int16(out, ys[i]) != 0) return -1;
  return Word(out, value);
}

int RzlPlaceCachedGlyph(RzlWriter* writer, float x, float y, uint32_t address) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  const bool shortAddress = writer->shortGlyphAddresses;
  // Tested before the operator word, so an address beyond the short form leaves the stream
  // untouched.
  if (shortAddress && address > kMaxShortAddress) return -1;
  const float xy[2] = {x, y};
  // The coordinates choose between integer and float operands and the writer's setting chooses the
  // width of the address. The two choices are independent, which gives four operators.
  const bool whole = RzlFloatsFitInt16(xy, 2);
  const uint16_t word = shortAddress ? (whole ? RzlOp('D', 'M') : RzlOp('D', 'm'))
                                     : (whole ? RzlOp('D', 'I') : RzlOp('D', 'i'));
  if (Word(out, word) != 0) return -1;
  if (whole ? (Int16(out, static_cast<int32_t>(x)) != 0 || Int16(out, static_cast<int32_t>(y)) != 0)
            : (OutWriteFloat(out, x) != 0 || OutWriteFloat(out, y) != 0))
    return -1;
  // The short form sends the address in units of 64 bytes: 0x1F80 goes out as 126. This loses
  // nothing as long as the address is a multiple of 64, as pool addresses are.
  return shortAddress ? Word(out, static_cast<uint16_t>(address >> 6)) : OutWriteDword(out, address);
}

int RzlBeginGlyphDownload(RzlWriter* writer, uint32_t address) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  // The same setting and the same shift as in RzlPlaceCachedGlyph. The two must stay alike, or a
  // glyph would be placed from another address than the one it was downloaded to.
  if (writer->shortGlyphAddresses) {
    if (address > kMaxShortAddress) return -1;
    return Word(out, RzlOp('D', 'L')) == 0 && Word(out, static_cast<uint16_t>(address >> 6)) == 0 ? 0 : -1;
  }
  return Word(out, RzlOp('D', 'H')) == 0 && OutWriteDword(out, address) == 0 ? 0 : -1;
}

// The kind decides how many bytes of `value` are written; the higher ones are dropped. Kind 8
// ignores `value` and writes `length` bytes from `block`, while the other kinds ignore both of
// those. An unknown kind fails with nothing written.
int RzlWriteTypedValue(RzlWriter* writer, int kind, uint32_t value, uint32_t length, const void* block) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  switch (kind) {
    case 0:
    case 1:
      return OutWrite24(out, value);
    case 2:
    case 6:
    case 7:
    case 12:
      return OutWriteByte(out, static_cast<uint8_t>(value));
    case 3:
    case 11: {
      float f = 0;
      // For the float kinds `value` holds the bit pattern of a float, not a number to convert.
      // RzlWriteTypedFloat packs it the same way.
      std::memcpy(&f, &value, sizeof f);
      return OutWriteFloat(out, f);
    }
    case 4:
    case 5:
    case 9:
    case 10:
    case 13:
      return Word(out, static_cast<uint16_t>(value));
    case 8:
      return Bytes(out, static_cast<const BYTE*>(block), length);
    case 14:
      return OutWriteDword(out, value);
    default:
      return -1;
  }
}

int RzlWriteTypedFloat(RzlWriter* writer, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return RzlWriteTypedValue(writer, 11, bits, 0);
}

namespace {

// A glyph's first dword holds its length in the low 18 bits and the flags below above them. A
// length of this size or more would run into those upper bits.
constexpr uint32_t kGlyphLengthLimit = 1u << 18;
constexpr uint32_t kBitmapGlyph = 0x00400000;
constexpr uint32_t kCompressedGlyph = 0x02000000;
constexpr uint32_t kFloatOutline = 0x00200000;

// Pads a glyph to the length announced in its header. `written` is computed by the caller, not
// measured, so it must agree with the fields actually sent.
int Filler(RzlWriter* writer, uint32_t written, uint32_t total, uint8_t byte) {
  for (; written < total; ++written)
    if (RzlWriteTypedValue(writer, 12, byte, 0) != 0) return -1;
  return 0;
}

}  // namespace

int RzlWriteBitmapGlyph(RzlWriter* writer, const RzlBitmapGlyph& g) {
  if (!writer || (g.dataBytes && !g.data)) return -1;
  // 18 bytes precede the data: a dword, two floats, two words and two bytes. Adding 3 more and
  // clearing the low two bits rounds up to a multiple of 4: 11 data bytes make 29, so the total is
  // 32 and three filler bytes follow. The 64-bit sum keeps a huge dataBytes from wrapping past the
  // limit test.
  const uint64_t total = (uint64_t{g.dataBytes} + 21) & ~uint64_t{3};
  if (total >= kGlyphLengthLimit) return -1;
  const uint32_t header = static_cast<uint32_t>(total) | kBitmapGlyph | (g.compressed ? kCompressedGlyph : 0);
  float origin[2] = {g.originX, g.originY};
  if (RzlWriteTypedValue(writer, 14, header, 0) != 0 || RzlWriteTypedFloat(writer, origin[0]) != 0 ||
      RzlWriteTypedFloat(writer, origin[1]) != 0 || RzlWriteTypedValue(writer, 4, g.height, 0) != 0 ||
      RzlWriteTypedValue(writer, 5, g.width, 0) != 0 ||
      RzlWriteTypedValue(writer, 6, (uint32_t{g.width} + 7) / 8, 0) != 0 || RzlWriteTypedValue(writer, 7, 1, 0) != 0 ||
      RzlWriteTypedValue(writer, 8, 0, g.dataBytes, g.data) != 0)
    return -1;
  return Filler(writer, 18 + g.dataBytes, static_cast<uint32_t>(total), 0x11);
}

int RzlWriteOutlineGlyph(RzlWriter* writer, const RzlOutlineGlyph& g) {
  if (!writer || (g.pointCount && !g.points) || (g.typeCount && !g.types)) return -1;
  const bool addin = writer->addinValue != 0;
  // Short points are the fix values times 4, which makes six fraction bits: 24, or 1.5, goes out
  // as 96. Every point is checked before the header is written, so an outline too large for 16
  // bits is refused with the stream unchanged. The caller can then ask for float points.
  if (!g.floatPoints) {
    for (uint16_t i = 0; i < g.pointCount; ++i)
      if (!Fits16(int64_t{g.points[i].x} * 4) || !Fits16(int64_t{g.points[i].y} * 4)) return -1;
  }
  const uint32_t pointBytes = uint32_t{g.pointCount} * (g.floatPoints ? 8 : 4);
  // Two types share a byte, and an odd count takes one more: 3 types need 2 bytes.
  const uint32_t typeBytes = (uint32_t{g.typeCount} + 1) / 2;
  const uint32_t addinBytes = addin ? 18 : 0;  // four floats and two bytes, counted as written
  // The 11 is 8 bytes of header and counts plus 3 for rounding up to a multiple of 4. Three short
  // points and three types give 12 + 2 + 8 = 22, so the total is 24 and two filler bytes follow.
  // With the add-in's 18 bytes it is exactly 40 and needs none.
  const uint32_t total = (pointBytes + typeBytes + addinBytes + 11) & ~3u;
  if (total >= kGlyphLengthLimit) return -1;
  const uint32_t header = total | g.flags | (g.floatPoints ? kFloatOutline : 0);
  if (RzlWriteTypedValue(writer, 14, header, 0) != 0 || RzlWriteTypedValue(writer, 9, g.pointCount, 0) != 0 ||
      RzlWriteTypedValue(writer, 10, g.typeCount, 0) != 0)
    return -1;
  // The add-in's values are split: four floats stand before the points, and two bytes follow
  // between the points and the types.
  for (int i = 0; addin && i < 4; ++i)
    if (RzlWriteTypedFloat(writer, g.addinValues[i]) != 0) return -1;
  for (uint16_t i = 0; i < g.pointCount; ++i) {
    const RzlFixPoint& p = g.points[i];
    const int rc = g.floatPoints ? (RzlWriteTypedFloat(writer, FromFix(p.x)) != 0 ||
                                    RzlWriteTypedFloat(writer, FromFix(p.y)) != 0)
                                 : (RzlWriteTypedValue(writer, 13, static_cast<uint16_t>(p.x * 4), 0) != 0 ||
                                    RzlWriteTypedValue(writer, 13, static_cast<uint16_t>(p.y * 4), 0) != 0);
    if (rc) return -1;
  }
  if (addin && (RzlWriteTypedValue(writer, 12, 0x15, 0) != 0 || RzlWriteTypedValue(writer, 12, 0x15, 0) != 0))
    return -1;
  for (uint16_t i = 0; i < g.typeCount; i += 2) {
    // The first type of a pair goes into the high half and the second into the low half, which
    // stays 0 when there is none: types 1, 3, 2 become 0x13, 0x20.
    const uint8_t high = g.types[i] & 0xF;
    const uint8_t low = i + 1 < g.typeCount ? g.types[i + 1] & 0xF : 0;
    if (RzlWriteTypedValue(writer, 12, static_cast<uint32_t>(high << 4 | low), 0) != 0) return -1;
  }
  return Filler(writer, 8 + addinBytes + pointBytes + typeBytes, total, 0x22);
}

// Glyph memory ----------------------------------------------------------------------------------------

int64_t RzlFindGlyphMemory(RzlWriter* writer, uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey, uint32_t size,
                           int allocate) {
  // Address 0 is a valid place in the pool, so failure is reported as -1 in a signed result wide
  // enough for the address. A writer without a pool and a pool without room give the same answer.
  if (!writer || !writer->pool) return -1;
  uint64_t address = 0;
  if (PmemFind(glyphKey, fontKey, kindKey, &address, size, allocate, writer->pool.get()) != kPmemOk) return -1;
  return static_cast<int64_t>(address);
}

int RzlResetGlyphMemory(RzlWriter* writer) {
  if (!writer) return -1;
  // A writer that works without a pool has nothing to reset, and that is a success.
  if (!writer->pool) return 0;
  PmemDestroy(writer->pool);
  // Cleared before the new pool is made, so the flag stays 0 if creation fails. After a success
  // the pool is empty, and addresses handed out earlier no longer stand for their glyphs.
  writer->poolPresent = 0;
  if (PmemCreate(writer->pool, writer->poolSize) != kPmemOk) return -1;
  writer->poolPresent = 1;
  return 0;
}

// Job, page and document structure ---------------------------------------------------------------------

int RzlWriteJobFlags(RzlWriter* writer, uint8_t flags) {
  if (!writer) return -1;
  // The bits of 0x90 are set whatever the caller passes: flags of 0x01 go out as 0x91.
  return Word(writer->stream, RzlOp('E', 'A')) == 0 && OutWriteByte(writer->stream, flags | 0x90) == 0 ? 0 : -1;
}

int RzlBeginPage(RzlWriter* writer, uint8_t colorKind, uint8_t trayMedia, uint8_t paperCode, float width,
                 float height) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  if (Word(out, RzlOp('E', 'c')) != 0 || OutWriteByte(out, colorKind) != 0 || OutWriteByte(out, trayMedia) != 0 ||
      OutWriteByte(out, paperCode) != 0)
    return -1;
  // The operator's length depends on the paper code: 'Q' is followed by two floats for the size,
  // and any other code ends it here, with width and height ignored.
  if (paperCode != 'Q') return 0;
  // In single precision, as the operand is: 50.05 goes out as 50.1.
  auto tenth = [](float v) { return std::trunc(v * 10.0f + 0.5f) / 10.0f; };
  return OutWriteFloat(out, tenth(width)) == 0 && OutWriteFloat(out, tenth(height)) == 0 ? 0 : -1;
}

namespace {

// Text in the system's ANSI code page, up to its first zero byte; false when
// it cannot be converted.
bool ToAnsi(LPCWSTR text, size_t length, std::string& bytes) {
  bytes.clear();
  if (length == 0) return true;
  if (!text) return false;
  // The first call asks for the size, the second converts. The length is given explicitly, so no
  // terminator is counted or needed in the source.
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  bytes.resize(static_cast<size_t>(n));
  if (WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), bytes.data(), n, nullptr, nullptr) != n)
    return false;
  // c_str() supplies a terminator, so strlen stops at the first zero byte or at the end. A zero
  // inside the text cuts it there.
  bytes.resize(std::strlen(bytes.c_str()));
  return true;
}

int WriteName(EngineProperties& engine, RzlWriter* writer, uint16_t property, bool recall) {
  if (!writer) return -1;
  const WCHAR* name = engine.PropGetString(property);
  if (!name) return -1;
  // At most nine characters of the name are used. The length written later is that of the
  // converted bytes, which can be more than nine in a multi-byte code page.
  size_t length = 0;
  while (length < 9 && name[length]) ++length;
  // Converted before the operator word goes out, so a name that cannot be converted leaves the
  // stream unchanged.
  std::string bytes;
  if (!ToAnsi(name, length, bytes)) return -1;
  OutStream* out = writer->stream;
  if (Word(out, recall ? RzlOp('E', 'H') : RzlOp('E', 'E')) != 0) return -1;
  // The recall operator has an extra word, 1, ahead of the name's length; the save operator goes
  // straight to the length.
  if (recall && Word(out, 1) != 0) return -1;
  if (Word(out, static_cast<uint16_t>(bytes.size())) != 0) return -1;
  return Bytes(out, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

int RzlWriteSaveName(EngineProperties& engine, RzlWriter* writer) { return WriteName(engine, writer, 338, false); }
int RzlWriteRecallName(EngineProperties& engine, RzlWriter* writer) { return WriteName(engine, writer, 340, true); }

int RzlWriteString(RzlWriter* writer, const RzlStringRecord& r, LPCWSTR text) {
  if (!writer) return -1;
  std::string bytes;
  // The limit applies after the conversion, because the length word counts bytes and the code page
  // decides how many a character takes.
  if (!ToAnsi(text, r.length, bytes) || bytes.size() > 0xFFFF) return -1;
  OutStream* out = writer->stream;
  if (Word(out, RzlOp('E', 'g')) != 0 || Word(out, static_cast<uint16_t>(bytes.size())) != 0 ||
      Bytes(out, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size())) != 0 ||
      Floats(out, r.matrix, 6) != 0 || OutWriteByte(out, r.kind) != 0)
    return -1;
  // Only kind 2 carries a paper code, and only the code 'Q' carries a size after it, so the
  // operator ends at one of three places.
  if (r.kind != 2) return 0;
  if (OutWriteByte(out, r.code) != 0) return -1;
  if (r.code != 'Q') return 0;
  // The record holds tenths: a width of 2159 goes out as 215.9. RzlBeginPage differs here, taking
  // the plain value and rounding it to a tenth.
  return OutWriteFloat(out, r.width / 10.0f) == 0 && OutWriteFloat(out, r.height / 10.0f) == 0 ? 0 : -1;
}

int RzlWritePageColorMode(RzlWriter* writer, int colorSetting, bool secondColor) {
  // The bits are not in the order of the settings: setting 2 gives 0x04 and setting 3 gives 0x02.
  static constexpr uint8_t kBits[6] = {0x01, 0x04, 0x02, 0x08, 0x10, 0x20};
  if (!writer) return -1;
  // A setting outside 1 to 6 adds no bit and is not an error. The second colour is added
  // independently: setting 2 with it gives 0x44, and no setting with it gives 0x40.
  uint8_t bits = colorSetting >= 1 && colorSetting <= 6 ? kBits[colorSetting - 1] : 0;
  if (secondColor) bits |= 0x40;
  OutStream* out = writer->stream;
  return Word(out, RzlOp('E', 'J')) == 0 && OutWriteByte(out, 2) == 0 && OutWriteByte(out, bits) == 0 ? 0 : -1;
}

int RzlWriteComment(RzlWriter* writer, const char* text, size_t length) {
  if (!writer || (length && !text)) return -1;
  OutStream* out = writer->stream;
  // The length operand is one byte, so longer text becomes several operators: 600 bytes go out as
  // 255, 255 and 90. The text is cut by bytes, without regard to characters. An empty comment
  // writes nothing and succeeds.
  for (size_t at = 0; at < length; at += 255) {
    const size_t piece = length - at < 255 ? length - at : 255;
    if (Word(out, RzlOp('E', 'P')) != 0 || OutWriteByte(out, static_cast<uint8_t>(piece)) != 0 ||
        Bytes(out, reinterpret_cast<const BYTE*>(text + at), static_cast<uint32_t>(piece)) != 0)
      return -1;
  }
  return 0;
}

int RzlWritePageAttribute(RzlWriter* writer, uint8_t attribute) {
  if (!writer) return -1;
  return Word(writer->stream, RzlOp('F', 'E')) == 0 && OutWriteByte(writer->stream, attribute) == 0 ? 0 : -1;
}

int RzlWriteFeedOrientation(RzlWriter* writer, uint8_t flag) {
  if (!writer) return -1;
  return Word(writer->stream, RzlOp('F', 'I')) == 0 && OutWriteByte(writer->stream, flag) == 0 ? 0 : -1;
}

int SeqWriteDefaultScreen(DeviceRecords* engine, RzlWriter* writer) {
  if (!engine || !writer) return -1;
  const uint16_t screen = engine->DefaultScreen();
  // A default screen of 0 is a failure, and RzlSetScreen is then not called, so the writer keeps
  // the screen it had.
  if (screen == 0) return -1;
  return RzlSetScreen(writer, screen);
}

}  // namespace Otrender
