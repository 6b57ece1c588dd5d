// The writer's creation, the whole-number tests and the graphics-state
// operators with their cache.

#include "render/output/rzl/RzlWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "pf/ddm/PropertyIds.h"
#include "render/output/rzl/EngineProperties.h"
#include "render/output/rzl/JobRecords.h"
#include "render/output/rzl/OutStream.h"

namespace Otrender {
namespace {

using Otpf::kPropAddin;
using Otpf::kPropPdlVersion;
// Compared with "greater than": a job of exactly this version still has shortGlyphAddresses 0, and
// 0x01010801 is the first to get 1.
constexpr uint32_t kShortAddressVersion = 0x01010800;
// The two ends of the clamp at creation: a property of 0 gives the writer this version, and one
// above the upper end gives it kPdlVersionMax.
constexpr uint32_t kPdlVersionMin = 0x01010501;
constexpr uint32_t kPdlVersionMax = 0x01020018;

// When this is false, for want of a state or because it is not marked valid, the setters write
// every time. They still store what they wrote if a state exists, so the fields are current once
// valid is set.
bool Cached(const RzlWriter* w) { return w->state && w->state->valid; }
bool ValidSpace(uint8_t space) { return space == kRzlGray || space == kRzlRgb; }
// Takes every code but gray as three bytes, so callers check ValidSpace first.
size_t ColorBytes(uint8_t space) { return space == kRzlGray ? 1 : 3; }

// Gray is spread over three bytes: 0x80 gives 0x808080. The same RGB gray packs to the same
// number, which is why the caches compare the space as well as the value.
uint32_t PackColor(uint8_t space, const BYTE* color) {
  if (space == kRzlGray) return color[0] * 0x010101u;
  return uint32_t{color[0]} << 16 | uint32_t{color[1]} << 8 | color[2];
}

// A page start: every field takes its page-start value, which is the one a
// fresh cache holds (the member initialisers are that table); the valid
// flag, the raster value and the palette bytes carry over, and the text part
// (screen, text mode, text matrix, duplex pair) unless `text` is set.
void ResetToPageStart(RzlGraphicsState& s, bool text) {
  // Starting from a fresh state means that a field added to the struct is reset unless it is
  // copied over here. The cached bitmap brush is not copied, so the first brush on a page is
  // written.
  RzlGraphicsState fresh;
  fresh.valid = s.valid;
  fresh.ropValue = s.ropValue;
  std::memcpy(fresh.palette, s.palette, sizeof s.palette);
  if (!text) {
    fresh.screen = s.screen;
    fresh.textMode = s.textMode;
    std::memcpy(fresh.textMatrix, s.textMatrix, sizeof s.textMatrix);
    fresh.duplexFirst = s.duplexFirst;
    fresh.duplexSecond = s.duplexSecond;
  }
  s = std::move(fresh);
}

// What a written operator makes the cache forget besides its own fields.
struct Invalidation {
  // The capital form stands for both: RzlSetPatternBrush passes AO even when it wrote Ao.
  uint16_t word;
  bool unsetsColor;       // the next AM is written
  bool dropsBitmapBrush;  // the next AP is written
};
constexpr Invalidation kInvalidations[] = {
    {RzlOp('A', 'L'), true, false},
    {RzlOp('A', 'M'), false, true},
    {RzlOp('A', 'O'), true, true},  // both forms
    {RzlOp('A', 'P'), true, false},
};

// Called after the operator went out. No rule clears the fields its own operator has just stored:
// AM drops the bitmap brush but keeps the colour. Operators without a row leave the cache alone.
void Invalidate(RzlGraphicsState* s, uint16_t word) {
  if (!s) return;
  for (const Invalidation& rule : kInvalidations) {
    if (rule.word != word) continue;
    if (rule.unsetsColor) {
      s->colorTarget = 0;
      s->colorSpace = 0;
      s->colorValue = kUnset32;
    }
    if (rule.dropsBitmapBrush) {
      // The missing pointer alone forces the next write, since RzlSetBitmapBrush tests it before
      // it compares any other brush field.
      s->brushData.reset();
      s->brushLength = 0;
    }
  }
}

int WriteColorBytes(OutStream* out, uint8_t space, const BYTE* color) {
  for (size_t i = 0; i < ColorBytes(space); ++i)
    if (OutWriteByte(out, color[i]) != 0) return -1;
  return 0;
}

// The float forms scale a colour byte to 0 to 1: 255 goes out as 1.0 and 51 as 0.2.
int WriteColorFloats(OutStream* out, uint8_t space, const BYTE* color) {
  for (size_t i = 0; i < ColorBytes(space); ++i)
    if (OutWriteFloat(out, static_cast<float>(color[i] / 255.0)) != 0) return -1;
  return 0;
}

int WriteFloats(OutStream* out, const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (OutWriteFloat(out, values[i]) != 0) return -1;
  return 0;
}

// An empty block succeeds without touching the stream, so its pointer may be null. OutWrite
// returns the number of bytes written, and anything short of n is a failure.
int WriteBlock(OutStream* out, const BYTE* bytes, uint32_t n) {
  if (n == 0) return 0;
  return OutWrite(out, n, bytes) == static_cast<int64_t>(n) ? 0 : -1;
}

}  // namespace

bool RzlPaletteBytesFit(uint8_t space, uint16_t count, uint16_t bytes) {
  // Tested for every space, since RzlSetPalette copies this many bytes into the state's own
  // palette array.
  if (bytes > kPaletteBytesMax) return false;
  switch (space) {
    case 10:
      return bytes == count;  // one gray byte per entry
    case 11:
      // Multiplied in 32 bits: 21846 entries need 65538 bytes, which matches no 16-bit count,
      // where a wrapped product of 2 could.
      return bytes == uint32_t{count} * 3;
    default:
      return true;  // palettes of other codes travel as given
  }
}

// Creation and reset ---------------------------------------------------------------------------

std::unique_ptr<RzlWriter> RzlCreateWriter(JobRecords& records, EngineProperties& properties, uint32_t poolSize) {
  // Allocation failures are reported as null, not thrown, and every early return frees what was
  // built so far.
  auto writer = std::unique_ptr<RzlWriter>(new (std::nothrow) RzlWriter);
  if (!writer) return nullptr;
  writer->pageReset = 1;
  writer->poolPresent = 0;
  writer->lastPointValid = 0;
  writer->stream = records.Stream();
  writer->shortGlyphAddresses = records.JobPdlVersion() > kShortAddressVersion ? 1 : 0;
  writer->addinValue = properties.PropNumber(kPropAddin, 4);
  // A nonzero addin value means no pool at all: the size becomes 0, PmemCreate is not called and
  // poolPresent stays 0.
  writer->poolSize = writer->addinValue != 0 ? 0 : poolSize;
  writer->state = std::unique_ptr<RzlGraphicsState>(new (std::nothrow) RzlGraphicsState);
  if (!writer->state) return nullptr;
  if (writer->poolSize != 0) {
    if (PmemCreate(writer->pool, writer->poolSize) != kPmemOk) return nullptr;
    writer->poolPresent = 1;
  }
  // Limited as the job's header is, so that the operators' thresholds and the
  // banner the device was told agree.
  writer->pdlVersion = std::clamp(properties.PropNumber(kPropPdlVersion, 4), kPdlVersionMin, kPdlVersionMax);
  return writer;
}

int RzlResetState(RzlWriter* writer) {
  if (!writer || !writer->state) return -1;
  // pageReset decides how far the reset goes: at 1 the glyph memory and the text fields go too,
  // otherwise both are kept.
  const bool text = writer->pageReset == 1;
  // Done before the state is touched, so a failure here leaves the cache as it was.
  if (text && RzlResetGlyphMemory(writer) != 0) return -1;
  ResetToPageStart(*writer->state, text);
  return 0;
}

// The pool is part of the writer and so is destroyed first. The caller's pointer is null
// afterwards, which makes a second call do nothing.
void RzlReleaseWriter(std::unique_ptr<RzlWriter>& writer) {
  if (!writer) return;
  PmemDestroy(writer->pool);
  writer.reset();
}

// Whole-number tests ---------------------------------------------------------------------------

bool RzlFloatsFitInt16(const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const float v = values[i];
    // 32767.0 passes while 32768.0 and 1.5 do not; a NaN or an infinity fails at the first test.
    // An empty list counts as fitting.
    if (!std::isfinite(v) || std::trunc(v) != v || v < -32768.0f || v > 32767.0f) return false;
  }
  return true;
}

// Coordinates are in sixteenths, so a whole one has its low four bits clear: 32, which is 2,
// passes and 24, which is 1.5, does not. The bounds are the 16-bit range times sixteen; the
// largest value that passes is 0x7FFF0, or 32767.
bool RzlFixPointsAreWhole(const RzlFixPoint* points, size_t count) {
  for (size_t i = 0; i < count; ++i)
    for (const int32_t v : {points[i].x, points[i].y})
      if ((v & 0xF) != 0 || v < -0x80000 || v > 0x7FFFF) return false;
  return true;
}

// Measures each point from the one before it, the first from `previous`. From 0, the points 30000
// and 60000 pass, because each step is 30000 even though 60000 itself would not fit. Unlike the
// tests above, an empty list gives false.
bool RzlDeltasFitInt16(const POINT* points, size_t count, POINT previous) {
  if (count == 0) return false;
  // 64-bit, so that the difference of two far-apart 32-bit coordinates cannot overflow before
  // Fits16 sees it.
  int64_t px = previous.x;
  int64_t py = previous.y;
  for (size_t i = 0; i < count; ++i) {
    if (!Fits16(points[i].x - px) || !Fits16(points[i].y - py)) return false;
    px = points[i].x;
    py = points[i].y;
  }
  return true;
}

// Graphics-state operators -----------------------------------------------------------------------

int RzlSetOrientation(RzlWriter* writer, int kind) {
  // Rows are picked by kind - 1, and two zero words follow the four: kind 3 sends 0 1 1 0 0 0. The
  // cache is not consulted, so each call writes, and the cached page matrix does not change.
  static constexpr int16_t kMatrices[4][4] = {{1, 0, 0, -1}, {-1, 0, 0, 1}, {0, 1, 1, 0}, {0, -1, -1, 0}};
  if (!writer || kind < 1 || kind > 4) return -1;
  OutStream* out = writer->stream;
  if (OutWriteWord(out, RzlOp('A', 'A')) != 0) return -1;
  for (const int16_t v : kMatrices[kind - 1])
    if (OutWriteWord(out, static_cast<uint16_t>(v)) != 0) return -1;
  return OutWriteWord(out, 0) == 0 && OutWriteWord(out, 0) == 0 ? 0 : -1;
}

namespace {

// Aa and Db: six floats, skipped when equal to the cache byte for byte.
int SetSixFloats(RzlWriter* writer, uint16_t word, const float matrix[6], float (RzlGraphicsState::*field)[6]) {
  if (!writer || !matrix) return -1;
  // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 differ here and the matrix is
  // written again.
  if (Cached(writer) && std::memcmp(writer->state.get()->*field, matrix, sizeof(float) * 6) == 0) return 0;
  if (OutWriteWord(writer->stream, word) != 0 || WriteFloats(writer->stream, matrix, 6) != 0) return -1;
  // Stored only after the word and all six floats went out, so a failed write cannot make a later
  // call skip.
  if (writer->state) std::memcpy(writer->state.get()->*field, matrix, sizeof(float) * 6);
  return 0;
}

}  // namespace

int RzlSetMatrix(RzlWriter* writer, const float matrix[6]) {
  return SetSixFloats(writer, RzlOp('A', 'a'), matrix, &RzlGraphicsState::pageMatrix);
}

// Belongs to the text part of the state: a page reset without `text` keeps the cached matrix,
// while the page matrix starts over.
int RzlSetTextMatrix(RzlWriter* writer, const float matrix[6]) {
  return SetSixFloats(writer, RzlOp('D', 'b'), matrix, &RzlGraphicsState::textMatrix);
}

int RzlSetClipRect(RzlWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!writer) return -1;
  OutStream* out = writer->stream;
  const int32_t values[4] = {left, top, right, bottom};
  // All four values share one form. A single 40000 is enough to send the whole rectangle as
  // floats. Nothing is cached, so each call writes.
  bool whole = true;
  for (const int32_t v : values) whole = whole && Fits16(v);
  if (OutWriteWord(out, whole ? RzlOp('A', 'B') : RzlOp('A', 'b')) != 0) return -1;
  for (const int32_t v : values)
    if ((whole ? OutWriteWord(out, static_cast<uint16_t>(v)) : OutWriteFloat(out, static_cast<float>(v))) != 0)
      return -1;
  return 0;
}

namespace {

// A float value cached in its own field, sent in the integer form (one byte
// for the miter limit, two for the line width) when it is whole and fits.
int SetNumberState(RzlWriter* writer, float value, float RzlGraphicsState::*field, uint16_t word, int intBytes,
                   bool whole) {
  if (!writer) return -1;
  // Compared as numbers: -0.0 matches a cached 0.0, and a NaN matches nothing, so it is written on
  // every call.
  if (Cached(writer) && writer->state.get()->*field == value) return 0;
  OutStream* out = writer->stream;
  // Converted only when the caller found the value whole and in range; the cast would be undefined
  // for a NaN or a huge float.
  const int32_t integer = whole ? static_cast<int32_t>(value) : 0;
  // Here true means success, the reverse of the stream's codes. The float form's word is the
  // integer form's plus 32, the distance from a capital letter to its small one, as in AD and Ad.
  const bool rc = whole ? OutWriteWord(out, word) == 0 &&
                              (intBytes == 1 ? OutWriteByte(out, static_cast<uint8_t>(integer))
                                             : OutWriteWord(out, static_cast<uint16_t>(integer))) == 0
                        : OutWriteWord(out, static_cast<uint16_t>(word + ('a' - 'A'))) == 0 &&
                              OutWriteFloat(out, value) == 0;
  if (!rc) return -1;
  if (writer->state) writer->state.get()->*field = value;
  return 0;
}

}  // namespace

// A width of 3.0 goes out as AD with the word 3; 2.5 and 40000.0 go out as Ad with a float.
int RzlSetLineWidth(RzlWriter* writer, float width) {
  return SetNumberState(writer, width, &RzlGraphicsState::lineWidth, RzlOp('A', 'D'), 2,
                        RzlFloatsFitInt16(&width, 1));
}

namespace {

// A one-byte operand cached in a field of its own.
template <class Field>
int SetByteState(RzlWriter* writer, uint16_t word, uint8_t value, Field RzlGraphicsState::*field) {
  if (!writer) return -1;
  // The field may be wider than the operand, so the byte is converted to the field's type before
  // the two are compared.
  if (Cached(writer) && writer->state.get()->*field == static_cast<Field>(value)) return 0;
  if (OutWriteWord(writer->stream, word) != 0 || OutWriteByte(writer->stream, value) != 0) return -1;
  if (writer->state) writer->state.get()->*field = value;
  return 0;
}

}  // namespace

// Like the four setters after it, this does not check the range: the byte goes out and into the
// cache as given.
int RzlSetLineCap(RzlWriter* writer, uint8_t cap) {
  return SetByteState(writer, RzlOp('A', 'E'), cap, &RzlGraphicsState::lineCap);
}
int RzlSetLineJoin(RzlWriter* writer, uint8_t join) {
  return SetByteState(writer, RzlOp('A', 'F'), join, &RzlGraphicsState::lineJoin);
}
int RzlSetRenderFlag(RzlWriter* writer, uint8_t flag) {
  return SetByteState(writer, RzlOp('A', 'I'), flag, &RzlGraphicsState::renderFlag);
}
int RzlSetFillRule(RzlWriter* writer, uint8_t rule) {
  return SetByteState(writer, RzlOp('A', 'J'), rule, &RzlGraphicsState::fillRule);
}
int RzlSetPaintMode(RzlWriter* writer, uint8_t mode) {
  return SetByteState(writer, RzlOp('A', 'K'), mode, &RzlGraphicsState::paintMode);
}

// The integer form holds one signed byte: 10.0 goes out as AG with 10, -1.0 as AG with 0xFF, and
// 200.0, though whole, as Ag with a float.
int RzlSetMiterLimit(RzlWriter* writer, float limit) {
  const bool whole = std::isfinite(limit) && std::trunc(limit) == limit && limit >= -128.0f && limit <= 127.0f;
  return SetNumberState(writer, limit, &RzlGraphicsState::miterLimit, RzlOp('A', 'G'), 1, whole);
}

int RzlEncodeDash(OutStream* out, uint8_t style, int16_t offset, uint8_t count, const int16_t* values) {
  if (OutWriteWord(out, RzlOp('A', 'H')) != 0 || OutWriteByte(out, style) != 0) return -1;
  // Only style 6 carries an offset and lengths. Any other style ends after its byte, so the
  // remaining arguments are not read and `values` may be null.
  if (style != 6) return 0;
  if (OutWriteWord(out, static_cast<uint16_t>(offset)) != 0 || OutWriteByte(out, count) != 0) return -1;
  for (uint8_t i = 0; i < count; ++i)
    if (OutWriteWord(out, static_cast<uint16_t>(values[i])) != 0) return -1;
  return 0;
}

// There is no style argument: the float form is used for custom dashes alone, so 6 is written. The
// count is one byte here too.
int RzlEncodeDashF(OutStream* out, float offset, uint8_t count, const float* values) {
  if (OutWriteWord(out, RzlOp('A', 'h')) != 0 || OutWriteByte(out, 6) != 0 || OutWriteFloat(out, offset) != 0 ||
      OutWriteByte(out, count) != 0)
    return -1;
  return WriteFloats(out, values, count);
}

int RzlSetDash(RzlWriter* writer, uint8_t style, float offset, uint32_t count, const float* values) {
  if (!writer) return -1;
  if (style != 6) {
    if (Cached(writer) && writer->state->dashStyle == style) return 0;
    if (RzlEncodeDash(writer->stream, style, 0, 0, nullptr) != 0) return -1;
    if (writer->state) writer->state->dashStyle = style;  // only once it went out whole
    return 0;
  }
  // A custom dash is always written and leaves the cache unset.
  if (count > 255 || (count && !values)) return -1;
  // Done before anything is written, so even a dash that fails half way makes a following call for
  // style 0 go out.
  if (writer->state) writer->state->dashStyle = 255;
  std::vector<float> all(values, values + count);
  // The offset is tested with the lengths because one form holds them all: lengths 3 and 2 with an
  // offset of 0.5 go out as three floats.
  all.push_back(offset);
  if (!RzlFloatsFitInt16(all.data(), all.size())) return RzlEncodeDashF(writer->stream, offset, uint8_t(count), values);
  std::vector<int16_t> whole(count);
  for (uint32_t i = 0; i < count; ++i) whole[i] = static_cast<int16_t>(values[i]);
  return RzlEncodeDash(writer->stream, 6, static_cast<int16_t>(offset), static_cast<uint8_t>(count), whole.data());
}

// Goes through floats to share RzlSetDash. Integers up to 2^24 convert exactly, so values that fit
// 16 bits come back unchanged and take the integer form. For styles other than 6 the offset and
// lengths are ignored.
int RzlSetDashInt(RzlWriter* writer, uint8_t style, int32_t offset, uint32_t count, const int32_t* values) {
  if (style != 6) return RzlSetDash(writer, style, 0.0f, 0, nullptr);
  if (count && !values) return -1;
  std::vector<float> converted(count);
  for (uint32_t i = 0; i < count; ++i) converted[i] = static_cast<float>(values[i]);
  return RzlSetDash(writer, style, static_cast<float>(offset), count, converted.data());
}

// A written AL also clears the cached colour, so the next RzlSetColor goes out even for the same
// colour. A skipped call writes nothing and leaves the colour cached.
int RzlSetRop(RzlWriter* writer, uint8_t kind, uint32_t value) {
  if (!writer) return -1;
  if (Cached(writer) && writer->state->ropKind == kind && writer->state->ropValue == value) return 0;
  OutStream* out = writer->stream;
  if (OutWriteWord(out, RzlOp('A', 'L')) != 0 || OutWriteByte(out, kind) != 0 || OutWriteDword(out, value) != 0)
    return -1;
  if (writer->state) {
    writer->state->ropKind = kind;
    writer->state->ropValue = value;
  }
  Invalidate(writer->state.get(), RzlOp('A', 'L'));
  return 0;
}

// A written AM also drops the cached bitmap brush, so the next RzlSetBitmapBrush is sent in full.
// The colour just stored is not affected by that rule.
int RzlSetColor(RzlWriter* writer, uint8_t target, uint8_t space, const BYTE* color) {
  if (!writer || !ValidSpace(space) || !color) return -1;
  const uint32_t packed = PackColor(space, color);
  RzlGraphicsState* s = writer->state.get();
  if (Cached(writer) && s->colorTarget == target && s->colorSpace == space && s->colorValue == packed) return 0;
  OutStream* out = writer->stream;
  if (OutWriteWord(out, RzlOp('A', 'M')) != 0 || OutWriteByte(out, target) != 0 || OutWriteByte(out, space) != 0 ||
      WriteColorBytes(out, space, color) != 0)
    return -1;
  if (s) {
    s->colorTarget = target;
    s->colorSpace = space;
    s->colorValue = packed;
  }
  Invalidate(s, RzlOp('A', 'M'));
  return 0;
}

// Works on the stream alone and so leaves every cached field as it is. Space and colour are
// checked before the first byte, so a bad one writes nothing.
int RzlEncodeHatchBrush(OutStream* out, int16_t x, int16_t y, uint8_t target, uint8_t space, const BYTE* color,
                        uint8_t hatch) {
  if (!ValidSpace(space) || !color) return -1;
  if (OutWriteWord(out, RzlOp('A', 'N')) != 0 || OutWriteWord(out, static_cast<uint16_t>(x)) != 0 ||
      OutWriteWord(out, static_cast<uint16_t>(y)) != 0 || OutWriteByte(out, target) != 0 ||
      OutWriteByte(out, space) != 0 || WriteColorBytes(out, space, color) != 0)
    return -1;
  return OutWriteByte(out, hatch);
}

// The float form changes the colour as well as the position: each component is a float from 0 to
// 1, not a byte.
int RzlEncodeHatchBrushF(OutStream* out, float x, float y, uint8_t target, uint8_t space, const BYTE* color,
                         uint8_t hatch) {
  if (!ValidSpace(space) || !color) return -1;
  if (OutWriteWord(out, RzlOp('A', 'n')) != 0 || OutWriteFloat(out, x) != 0 || OutWriteFloat(out, y) != 0 ||
      OutWriteByte(out, target) != 0 || OutWriteByte(out, space) != 0 || WriteColorFloats(out, space, color) != 0)
    return -1;
  return OutWriteByte(out, hatch);
}

namespace {

int PatternTail(OutStream* out, uint16_t width, uint16_t height, const BYTE* bits) {
  if (OutWriteByte(out, 1) != 0 || OutWriteWord(out, width) != 0 || OutWriteWord(out, height) != 0) return -1;
  // One bit per pixel, each row padded to a whole byte: 9 by 2 takes two bytes a row, four in all.
  // A width or height of 0 gives no bytes, and `bits` may then be null.
  const uint32_t n = (uint32_t{width} + 7) / 8 * height;
  if (n && !bits) return -1;
  return WriteBlock(out, bits, n);
}

}  // namespace

// The brush's own colour comes before the size and bits, which PatternTail writes the same way for
// both forms.
int RzlEncodePatternBrush(OutStream* out, int16_t x, int16_t y, uint8_t target, uint8_t space, const BYTE* color,
                          uint16_t width, uint16_t height, const BYTE* bits) {
  if (!ValidSpace(space) || !color) return -1;
  if (OutWriteWord(out, RzlOp('A', 'O')) != 0 || OutWriteWord(out, static_cast<uint16_t>(x)) != 0 ||
      OutWriteWord(out, static_cast<uint16_t>(y)) != 0 || OutWriteByte(out, target) != 0 ||
      OutWriteByte(out, space) != 0 || WriteColorBytes(out, space, color) != 0)
    return -1;
  return PatternTail(out, width, height, bits);
}

int RzlEncodePatternBrushF(OutStream* out, float x, float y, uint8_t target, uint8_t space, const BYTE* color,
                           uint16_t width, uint16_t height, const BYTE* bits) {
  if (!ValidSpace(space) || !color) return -1;
  if (OutWriteWord(out, RzlOp('A', 'o')) != 0 || OutWriteFloat(out, x) != 0 || OutWriteFloat(out, y) != 0 ||
      OutWriteByte(out, target) != 0 || OutWriteByte(out, space) != 0 || WriteColorFloats(out, space, color) != 0)
    return -1;
  return PatternTail(out, width, height, bits);
}

int RzlSetPatternBrush(RzlWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space, const BYTE* color,
                       uint16_t width, uint16_t height, const BYTE* bits) {
  if (!writer) return -1;
  // One coordinate outside 16 bits turns both to floats, and the colour components with them.
  const int rc = Fits16(x) && Fits16(y)
                     ? RzlEncodePatternBrush(writer->stream, static_cast<int16_t>(x), static_cast<int16_t>(y), target,
                                             space, color, width, height, bits)
                     : RzlEncodePatternBrushF(writer->stream, static_cast<float>(x), static_cast<float>(y), target,
                                              space, color, width, height, bits);
  if (rc != 0) return -1;
  // The brush itself is not cached, so each call writes it. It also makes the cache forget both
  // the colour and the bitmap brush, whichever form was sent.
  Invalidate(writer->state.get(), RzlOp('A', 'O'));
  return 0;
}

// Carries no colour bytes after the space, unlike the pattern brush. The fixed 8 and 1 are the
// values that RzlSetBitmapBrush stores as brushBits and brushKind.
int RzlEncodeBitmapBrush(OutStream* out, int16_t x, int16_t y, uint8_t target, uint8_t space, uint16_t width,
                         uint16_t height, uint32_t length, const BYTE* data) {
  if (!ValidSpace(space) || (length && !data)) return -1;
  if (OutWriteWord(out, RzlOp('A', 'P')) != 0 || OutWriteWord(out, static_cast<uint16_t>(x)) != 0 ||
      OutWriteWord(out, static_cast<uint16_t>(y)) != 0 || OutWriteByte(out, target) != 0 ||
      OutWriteByte(out, space) != 0 || OutWriteByte(out, 8) != 0 || OutWriteWord(out, width) != 0 ||
      OutWriteWord(out, height) != 0 || OutWriteByte(out, 1) != 0 || OutWriteDword(out, length) != 0)
    return -1;
  return WriteBlock(out, data, length);
}

int RzlSetBitmapBrush(RzlWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space, uint16_t width,
                      uint16_t height, uint32_t length, const BYTE* data) {
  if (!writer) return -1;
  RzlGraphicsState* s = writer->state.get();
  // The bytes are compared last, once the lengths are known to match, so memcmp stays within both
  // blocks.
  if (Cached(writer) && s->brushData && s->brushX == x && s->brushY == y && s->brushTarget == target &&
      s->brushSpace == space && s->brushWidth == width && s->brushHeight == height && s->brushLength == length &&
      (length == 0 || std::memcmp(s->brushData.get(), data, length) == 0))
    return 0;
  if (RzlEncodeBitmapBrush(writer->stream, static_cast<int16_t>(x), static_cast<int16_t>(y), target, space, width,
                           height, length, data) != 0)
    return -1;
  // AP forgets the colour just as AM forgets the brush, so a caller that switches between the two
  // writes both each time.
  Invalidate(s, RzlOp('A', 'P'));
  if (s) {
    // At least one byte is allocated, because a null pointer means "no brush cached" and an empty
    // brush must still be found. If the allocation fails the call still succeeds, as the stream is
    // complete; the next call simply writes again.
    s->brushData.reset(new (std::nothrow) BYTE[length ? length : 1]);
    if (s->brushData && length) std::memcpy(s->brushData.get(), data, length);
    s->brushX = x;
    s->brushY = y;
    s->brushTarget = target;
    s->brushSpace = space;
    s->brushBits = 8;
    s->brushWidth = width;
    s->brushHeight = height;
    s->brushKind = 1;
    s->brushLength = length;
  }
  return 0;
}

// Takes `which` before `space`, the order on the stream, while RzlSetPatternColor takes them the
// other way round. Both are uint8_t, so a swap would compile.
int RzlEncodePatternColor(OutStream* out, uint8_t target, uint8_t which, uint8_t space, const BYTE* color) {
  if (!ValidSpace(space) || !color) return -1;
  if (OutWriteWord(out, RzlOp('A', 'Q')) != 0 || OutWriteByte(out, target) != 0 || OutWriteByte(out, which) != 0 ||
      OutWriteByte(out, space) != 0)
    return -1;
  return WriteColorBytes(out, space, color);
}

int RzlSetPatternColor(RzlWriter* writer, uint8_t target, uint8_t space, uint8_t which, const BYTE* color) {
  if (!writer || !ValidSpace(space) || !color) return -1;
  const uint32_t packed = PackColor(space, color);
  RzlGraphicsState* s = writer->state.get();
  // With a nonzero addin value the cache is stored but not used, and every call writes.
  if (Cached(writer) && writer->addinValue == 0 && s->patternTarget == target && s->patternSpace == space &&
      s->patternWhich == which && s->patternValue == packed)
    return 0;
  if (RzlEncodePatternColor(writer->stream, target, which, space, color) != 0) return -1;
  if (s) {
    s->patternTarget = target;
    s->patternSpace = space;
    s->patternWhich = which;
    s->patternValue = packed;
  }
  return 0;
}

int RzlSetDotPatternColor(RzlWriter* writer, uint8_t target, const BYTE color[3]) {
  // Eight bytes for an 8 by 8 pattern, one a row, which is the (8 + 7) / 8 * 8 that PatternTail
  // sends.
  static constexpr BYTE kDots[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
  // A pattern colour that did not go out whole leaves the stream unreadable:
  // the brush after it is not written.
  if (RzlSetPatternColor(writer, target, kRzlRgb, 2, color) != 0) return -1;
  return RzlSetPatternBrush(writer, 0, 0, target, kRzlRgb, color, 8, 8, kDots);
}

int RzlSetTextMode(RzlWriter* writer, uint16_t mode) {
  if (!writer) return -1;
  // Bit 0 is set in whatever is sent, and the cache holds the sent value: mode 4 goes out as 5,
  // and a following call with 5 is skipped.
  const uint16_t sent = static_cast<uint16_t>(mode | 1);
  if (Cached(writer) && writer->state->textMode == sent) return 0;
  if (OutWriteWord(writer->stream, RzlOp('D', 'A')) != 0 || OutWriteWord(writer->stream, sent) != 0) return -1;
  if (writer->state) writer->state->textMode = sent;
  return 0;
}

// Part of the text state, like the text mode: the cached screen lives through a page reset unless
// that reset includes the text part.
int RzlSetScreen(RzlWriter* writer, uint16_t screen) {
  if (!writer) return -1;
  if (Cached(writer) && writer->state->screen == screen) return 0;
  OutStream* out = writer->stream;
  if (OutWriteWord(out, RzlOp('F', 'A')) != 0 || OutWriteByte(out, 1) != 0 || OutWriteWord(out, screen) != 0)
    return -1;
  if (writer->state) writer->state->screen = screen;
  return 0;
}

int RzlSetDeviceOptions(RzlWriter* writer, bool first, bool second) {
  if (!writer) return -1;
  RzlGraphicsState* s = writer->state.get();
  if (Cached(writer) && s->optionFirst == uint32_t{first} && s->optionSecond == uint32_t{second}) return 0;
  // The two flags share one byte, the second at 0x04: both set give 0x05. They are cached apart,
  // and a change in either sends the byte again.
  const uint8_t bits = static_cast<uint8_t>((first ? 0x01 : 0) | (second ? 0x04 : 0));
  if (OutWriteWord(writer->stream, RzlOp('F', 'F')) != 0 || OutWriteByte(writer->stream, bits) != 0) return -1;
  if (s) {
    s->optionFirst = first;
    s->optionSecond = second;
  }
  return 0;
}

// The pair is written and cached together, so a change in one value sends both. It belongs to the
// text part and survives a page reset without it.
int RzlSetDuplex(RzlWriter* writer, uint8_t first, uint8_t second) {
  if (!writer) return -1;
  RzlGraphicsState* s = writer->state.get();
  if (Cached(writer) && s->duplexFirst == first && s->duplexSecond == second) return 0;
  OutStream* out = writer->stream;
  if (OutWriteWord(out, RzlOp('F', 'H')) != 0 || OutWriteByte(out, first) != 0 || OutWriteByte(out, second) != 0)
    return -1;
  if (s) {
    s->duplexFirst = first;
    s->duplexSecond = second;
  }
  return 0;
}

// Translates the Windows duplex setting to the pair: simplex is 0 and 2, vertical 1 and 2,
// horizontal 1 and 1. Any other value is refused before anything is written.
int RzlSetDuplexMode(RzlWriter* writer, int16_t duplex) {
  switch (duplex) {
    case DMDUP_SIMPLEX:
      return RzlSetDuplex(writer, 0, 2);
    case DMDUP_VERTICAL:
      return RzlSetDuplex(writer, 1, 2);
    case DMDUP_HORIZONTAL:
      return RzlSetDuplex(writer, 1, 1);
    default:
      return -1;
  }
}

int RzlSetPalette(RzlWriter* writer, uint8_t space, uint8_t entrySize, uint16_t count, uint16_t bytes,
                  const BYTE* palette) {
  // Stricter than RzlPaletteBytesFit alone, which lets other spaces through: only 10 and 11 are
  // taken here. Sixteen entries of space 11 must come with exactly 48 bytes.
  if (!writer || (space != 10 && space != 11) || !RzlPaletteBytesFit(space, count, bytes) || (bytes && !palette))
    return -1;
  RzlGraphicsState* s = writer->state.get();
  if (Cached(writer) && s->paletteSpace == space && s->paletteCount == count && s->paletteLength == bytes &&
      std::memcmp(s->palette, palette, bytes) == 0)
    return 0;
  OutStream* out = writer->stream;
  if (OutWriteWord(out, RzlOp('A', 'V')) != 0 || OutWriteByte(out, space) != 0 || OutWriteByte(out, entrySize) != 0 ||
      OutWriteWord(out, count) != 0 || OutWriteWord(out, bytes) != 0 || WriteBlock(out, palette, bytes) != 0)
    return -1;
  if (s) {
    s->paletteSpace = space;
    s->paletteCount = count;
    s->paletteLength = bytes;
    // A shorter palette leaves the end of an older one in the array. That does no harm, because
    // the length is compared before the bytes and only that many are looked at.
    if (bytes) std::memcpy(s->palette, palette, bytes);
  }
  return 0;
}

}  // namespace Otrender
