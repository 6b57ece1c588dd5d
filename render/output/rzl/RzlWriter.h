#pragma once
// The RZL writer of one job and its cache of the graphics state in force.
// RZL is a plain concatenation of operators (a two-letter word, then its
// operands, big-endian), so every producer of page-description bytes writes
// through these operations; a state operator whose value is already in force
// is skipped.
//
// All operations return 0 on success and -1 on failure unless stated
// otherwise; a failed write may leave an operator partly written.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/output/rzl/PrinterMemPool.h"

namespace Otrender {

class EngineProperties;
class JobRecords;
class DeviceRecords;
struct OutStream;

constexpr uint32_t kUnset32 = 0xFFFFFFFFu;
constexpr uint32_t kPaletteBytesMax = 768;
inline constexpr float kIdentityMatrix[6] = {1, 0, 0, 1, 0, 0};

// Whether a coordinate fits the operators' 16-bit forms.
constexpr bool Fits16(int64_t v) { return v >= -32768 && v <= 32767; }

// The operator word of a two-letter code.
constexpr uint16_t RzlOp(char first, char second) {
  return static_cast<uint16_t>(static_cast<uint8_t>(first) << 8 | static_cast<uint8_t>(second));
}

// Colour spaces of the state operators.
constexpr uint8_t kRzlGray = 3;
constexpr uint8_t kRzlRgb = 4;

// The cache of the graphics state in force. Each field's initial value is
// its page-start value: one that no real operand equals where the next
// request must be written ("unset"), else the device's own page-start value.
struct RzlGraphicsState {
  int32_t valid = 1;
  float pageMatrix[6] = {};
  float lineWidth = 0.0f;
  uint32_t lineJoin = kUnset32;
  uint32_t lineCap = kUnset32;
  float miterLimit = -1.0f;
  uint32_t renderFlag = kUnset32;
  uint16_t fillRule = 0;
  uint16_t paintMode = 0;
  uint16_t ropKind = 0;
  uint32_t ropValue = 0;
  uint8_t colorTarget = 0;
  uint8_t colorSpace = 0;
  uint32_t colorValue = kUnset32;
  uint8_t dashStyle = 255;
  // The bitmap brush last sent, with its own copy of the data.
  int32_t brushX = 0;
  int32_t brushY = 0;
  uint8_t brushTarget = 0;
  uint8_t brushSpace = 0;
  uint8_t brushBits = 0;
  uint16_t brushWidth = 0;
  uint16_t brushHeight = 0;
  uint8_t brushKind = 0;
  uint32_t brushLength = 0;
  std::unique_ptr<BYTE[]> brushData;
  uint8_t patternTarget = 0;
  uint8_t patternSpace = 0;
  uint8_t patternWhich = 0;
  uint32_t patternValue = 0;
  uint32_t optionFirst = kUnset32;
  uint32_t optionSecond = kUnset32;
  uint16_t paletteCount = 0;
  uint8_t paletteSpace = 0;
  uint16_t paletteLength = 0;  // bytes of the palette below
  BYTE palette[kPaletteBytesMax] = {};
  uint16_t screen = 0;
  uint32_t textMode = 0;
  float textMatrix[6] = {};
  uint16_t duplexFirst = 0xFFFF;
  uint16_t duplexSecond = 0xFFFF;
};

struct RzlWriter {
  int32_t pageReset = 1;
  int32_t poolPresent = 0;
  std::unique_ptr<PrinterMemPool> pool;
  uint32_t poolSize = 0;
  int32_t lastPointValid = 0;
  int32_t lastX = 0;
  int32_t lastY = 0;
  std::unique_ptr<RzlGraphicsState> state;
  OutStream* stream = nullptr;
  int32_t shortGlyphAddresses = 0;
  uint32_t pdlVersion = 0;
  uint32_t addinValue = 0;
};

// Points of the drawing interface: 28.4 fixed point.
struct RzlFixPoint {
  int32_t x;
  int32_t y;
};

// Creation, reset and release. A writer writes into the job's stream at
// the job's PDL version, with the add-in and the header's PDL version the
// properties give.
std::unique_ptr<RzlWriter> RzlCreateWriter(JobRecords& records, EngineProperties& properties, uint32_t poolSize);
int RzlResetState(RzlWriter* writer);
void RzlReleaseWriter(std::unique_ptr<RzlWriter>& writer);

// The writer's whole-number tests.
bool RzlFloatsFitInt16(const float* values, size_t count);
bool RzlFixPointsAreWhole(const RzlFixPoint* points, size_t count);
bool RzlDeltasFitInt16(const POINT* points, size_t count, POINT previous);

// Graphics state.
int RzlSetOrientation(RzlWriter* writer, int kind);
int RzlSetMatrix(RzlWriter* writer, const float matrix[6]);
int RzlSetClipRect(RzlWriter* writer, int32_t left, int32_t top, int32_t right, int32_t bottom);
int RzlSetLineWidth(RzlWriter* writer, float width);
int RzlSetLineCap(RzlWriter* writer, uint8_t cap);
int RzlSetLineJoin(RzlWriter* writer, uint8_t join);
int RzlSetMiterLimit(RzlWriter* writer, float limit);
int RzlSetDash(RzlWriter* writer, uint8_t style, float offset, uint32_t count, const float* values);
int RzlSetDashInt(RzlWriter* writer, uint8_t style, int32_t offset, uint32_t count, const int32_t* values);
int RzlSetRenderFlag(RzlWriter* writer, uint8_t flag);
int RzlSetFillRule(RzlWriter* writer, uint8_t rule);
int RzlSetPaintMode(RzlWriter* writer, uint8_t mode);
int RzlSetRop(RzlWriter* writer, uint8_t kind, uint32_t value);
int RzlSetColor(RzlWriter* writer, uint8_t target, uint8_t space, const BYTE* color);
int RzlSetPatternBrush(RzlWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space, const BYTE* color,
                       uint16_t width, uint16_t height, const BYTE* bits);
int RzlSetBitmapBrush(RzlWriter* writer, int32_t x, int32_t y, uint8_t target, uint8_t space, uint16_t width,
                      uint16_t height, uint32_t length, const BYTE* data);
int RzlSetPatternColor(RzlWriter* writer, uint8_t target, uint8_t space, uint8_t which, const BYTE* color);
int RzlSetDotPatternColor(RzlWriter* writer, uint8_t target, const BYTE color[3]);
int RzlSetTextMode(RzlWriter* writer, uint16_t mode);
int RzlSetTextMatrix(RzlWriter* writer, const float matrix[6]);
int RzlSetScreen(RzlWriter* writer, uint16_t screen);
int RzlSetDeviceOptions(RzlWriter* writer, bool first, bool second);
int RzlSetDuplex(RzlWriter* writer, uint8_t first, uint8_t second);
// FH's pair for a devmode duplex value (DMDUP_*).
int RzlSetDuplexMode(RzlWriter* writer, int16_t duplex);
// A palette's byte count for its colour-space code: one byte per entry for a
// gray palette (10), three for an RGB palette (11), at most 768 bytes.
bool RzlPaletteBytesFit(uint8_t space, uint16_t count, uint16_t bytes);
int RzlSetPalette(RzlWriter* writer, uint8_t space, uint8_t entrySize, uint16_t count, uint16_t bytes,
                  const BYTE* palette);

// Encoders without cache.
int RzlEncodeDash(OutStream* stream, uint8_t style, int16_t offset, uint8_t count, const int16_t* values);
int RzlEncodeDashF(OutStream* stream, float offset, uint8_t count, const float* values);
int RzlEncodeHatchBrush(OutStream* stream, int16_t x, int16_t y, uint8_t target, uint8_t space, const BYTE* color,
                        uint8_t hatch);
int RzlEncodeHatchBrushF(OutStream* stream, float x, float y, uint8_t target, uint8_t space, const BYTE* color,
                         uint8_t hatch);
int RzlEncodePatternBrush(OutStream* stream, int16_t x, int16_t y, uint8_t target, uint8_t space, const BYTE* color,
                          uint16_t width, uint16_t height, const BYTE* bits);
int RzlEncodePatternBrushF(OutStream* stream, float x, float y, uint8_t target, uint8_t space, const BYTE* color,
                           uint16_t width, uint16_t height, const BYTE* bits);
int RzlEncodeBitmapBrush(OutStream* stream, int16_t x, int16_t y, uint8_t target, uint8_t space, uint16_t width,
                         uint16_t height, uint32_t length, const BYTE* data);
int RzlEncodePatternColor(OutStream* stream, uint8_t target, uint8_t which, uint8_t space, const BYTE* color);

// Operators without operands (AC, AR, BA, BC, BD, EB, ED, EF, FB, FC); BC and
// BD end the writer's current point.
int RzlWriteOperator(RzlWriter* writer, uint16_t word);

// Paths and shapes.
int RzlMoveTo(RzlWriter* writer, RzlFixPoint point);
int RzlPolyLine(RzlWriter* writer, uint32_t count, const RzlFixPoint* points);
int RzlPolyBezier(RzlWriter* writer, uint32_t segments, const RzlFixPoint* points);
int RzlEncodeRelPolyline(OutStream* stream, uint16_t count, const POINT* points, POINT previous);
int RzlRectangleFix(RzlWriter* writer, const RECTL& rect);
int RzlRectangle(RzlWriter* writer, const RECTL& rect);
int RzlEncodeEllipse(OutStream* stream, float cx, float cy, float rx, float ry);

// Images and masks.
struct RzlMaskHeader {
  float x = 0, y = 0;
  uint16_t width = 0, height = 0;
  uint8_t polarity = 0;
  float matrix[6] = {};
  uint32_t dataBytes = 0;
};
int RzlWriteMaskHeader(RzlWriter* writer, const RzlMaskHeader& header);

struct RzlImageHeader {
  float x = 0, y = 0;
  float matrix[6] = {};
  uint16_t width = 0, height = 0;
  uint8_t maskFlag = 1;  // 2 with a mask
  uint32_t maskBytes = 0;
  uint8_t imageFlag = 2;  // 2 with image data
  uint8_t colorSpace = 4;
  uint8_t paletteEntrySize = 3;
  uint16_t paletteCount = 0;
  uint16_t paletteBytes = 0;
  const BYTE* palette = nullptr;
  uint8_t bitsPerComponent = 8;
  uint8_t compression = 1;
  uint32_t dataBytes = 0;
};
int RzlEncodeImageHeader(OutStream* stream, const RzlImageHeader& header);
int RzlEncodeImageData(OutStream* stream, const RzlImageHeader& header);
int RzlWriteImage(RzlWriter* writer, RzlImageHeader& header);

// Text and glyphs.
int RzlWriteTextRun(RzlWriter* writer, int32_t x, int32_t y, uint32_t glyphs, int mode, const uint16_t* ids,
                    const float* advances);
int RzlEncodeGlyphPositions(OutStream* stream, int16_t x, int16_t y, uint8_t flags, uint16_t count,
                            const int16_t* xs, const int16_t* ys, uint16_t value);
int RzlPlaceCachedGlyph(RzlWriter* writer, float x, float y, uint32_t address);
// DH or DL with the address; the glyph definition follows (RzlWriteTypedValue).
int RzlBeginGlyphDownload(RzlWriter* writer, uint32_t address);
// Kinds 3 and 11 take the float's bit pattern as `value`; kind 8 writes `length` bytes of `block`.
int RzlWriteTypedValue(RzlWriter* writer, int kind, uint32_t value, uint32_t length, const void* block = nullptr);
int RzlWriteTypedFloat(RzlWriter* writer, float value);
struct RzlBitmapGlyph {
  float originX = 0, originY = 0;
  uint16_t width = 0, height = 0;
  const BYTE* data = nullptr;  // rows, or the compressed rows
  uint32_t dataBytes = 0;
  bool compressed = false;
};
int RzlWriteBitmapGlyph(RzlWriter* writer, const RzlBitmapGlyph& glyph);
struct RzlOutlineGlyph {
  uint32_t flags = 0;  // the text engine's outline flags
  bool floatPoints = false;
  uint16_t pointCount = 0;
  const RzlFixPoint* points = nullptr;
  uint16_t typeCount = 0;
  const uint8_t* types = nullptr;  // 4-bit point types
  float addinValues[4] = {};       // sent only in add-in mode
};
int RzlWriteOutlineGlyph(RzlWriter* writer, const RzlOutlineGlyph& glyph);

// Glyph memory; the address or -1.
int64_t RzlFindGlyphMemory(RzlWriter* writer, uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey, uint32_t size,
                           int allocate);
int RzlResetGlyphMemory(RzlWriter* writer);

// Job, page and document structure.
int RzlWriteJobFlags(RzlWriter* writer, uint8_t flags);
int RzlBeginPage(RzlWriter* writer, uint8_t side, uint8_t trayMedia, uint8_t paperCode, float width, float height);
int RzlWriteSaveName(EngineProperties& engine, RzlWriter* writer);
int RzlWriteRecallName(EngineProperties& engine, RzlWriter* writer);
struct RzlStringRecord {
  uint32_t length = 0;  // UTF-16 characters
  float matrix[6] = {};
  uint8_t kind = 0;
  uint8_t code = 0;  // kind 2
  float width = 0, height = 0;  // code Q, sent divided by 10
};
int RzlWriteString(RzlWriter* writer, const RzlStringRecord& record, LPCWSTR text);
int RzlWritePageColorMode(RzlWriter* writer, int colorSetting, bool secondColor);
int RzlWriteComment(RzlWriter* writer, const char* text, size_t length);
int RzlWritePageAttribute(RzlWriter* writer, uint8_t attribute);
int RzlWriteFeedOrientation(RzlWriter* writer, uint8_t flag);
int SeqWriteDefaultScreen(DeviceRecords* engine, RzlWriter* writer);

}  // namespace Otrender
