// The writer against its goldens: each case in testdata/rzl/ops is a text
// file of writer calls, one a line, beside the bytes they must give (.bin).
// A line starting with "!" must fail; "#" starts a comment. Each case is a
// whole stream: what a caller writes after a header (image and mask data,
// glyph definitions after their download operator) is in it too, so that
// the reader can decode every case to its end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;
namespace fs = std::filesystem;

constexpr const WCHAR* kCapture = W("C:\\golden.bin");

// One call's arguments: numbers in groups split by "|", and the raw text after
// the command word.
struct Call {
  // Compared exactly, case included: "LineCap" is run and "linecap" is an unknown call.
  std::string name;
  // Starts with one empty group rather than none, so At() may index groups[0] unchecked. The
  // arguments "1 2 | 7 | 8 9" give {1, 2}, {7} and {8, 9}.
  std::vector<std::vector<double>> groups{{}};
  // Kept beside the numbers for the calls that read letters: Op takes its two characters from
  // here, Property and String cut their text out of it, and Comment sends it whole.
  std::string text;

  // A group the line does not have reads as empty, so "Typed 3 1.5" needs no "|" to give an empty
  // block. The fallback is static because a reference to it is returned.
  const std::vector<double>& Group(size_t i) const {
    static const std::vector<double> none;
    return i < groups.size() ? groups[i] : none;
  }
  // A number left off the line reads as 0 instead of failing, so a case may drop trailing zeros.
  double At(size_t i) const { return i < groups[0].size() ? groups[0][i] : 0.0; }
  // For values within int32_t only, as converting a larger double is undefined. Operands that use
  // all 32 bits, such as the Rop value or dataBytes, go from At() straight to uint32_t.
  int32_t Int(size_t i) const { return static_cast<int32_t>(At(i)); }
  float Float(size_t i) const { return static_cast<float>(At(i)); }
  std::vector<BYTE> Bytes(size_t group, size_t from = 0) const {
    std::vector<BYTE> out;
    const auto& g = Group(group);
    // The step through int64_t keeps the low eight bits of any whole number: -1 gives 0xFF and 256
    // gives 0. A direct cast from a double outside 0 to 255 would be undefined.
    for (size_t i = from; i < g.size(); ++i) out.push_back(static_cast<BYTE>(static_cast<int64_t>(g[i])));
    return out;
  }
};

// Expects the line without its "!", which the test strips. The rest of the line is kept as text
// first, then split into words for the numbers, so every call has both views of it.
Call Parse(const std::string& line) {
  Call call;
  std::istringstream in(line);
  in >> call.name;
  std::getline(in, call.text);
  // Drops only the separator: with two spaces after "Comment", the second one is part of the
  // comment.
  if (!call.text.empty() && call.text.front() == ' ') call.text.erase(0, 1);
  std::istringstream words(call.text);
  for (std::string word; words >> word;) {
    // The bar must stand alone between spaces. "1|2" is a single word, is not a whole number
    // either, and is dropped below.
    if (word == "|") {
      call.groups.emplace_back();
      continue;
    }
    char* end = nullptr;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    // A double holds whole numbers exactly up to 2^53, so every 32-bit hex operand passes through
    // unchanged. A bare "0x" is too short for the hex branch; strtod stops at its "x" and the word
    // is dropped.
    const double v = hex ? static_cast<double>(std::strtoull(word.c_str(), &end, 16)) : std::strtod(word.c_str(), &end);
    // A word that is not a number to its last character is skipped without an error, which lets
    // text and numbers share a line. The price is that a misspelt number moves the ones after it
    // down a place. "inf" and "nan" do count as numbers.
    if (end && *end == 0) call.groups.back().push_back(v);
  }
  return call;
}

// Points are counted in sixteenths: 1.5 becomes 24 and -0.25 becomes -4. lround takes halves away
// from zero, so 0.03125, half a sixteenth, becomes 1.
RzlFixPoint Fix(double x, double y) {
  return RzlFixPoint{static_cast<int32_t>(std::lround(x * 16)), static_cast<int32_t>(std::lround(y * 16))};
}

std::vector<RzlFixPoint> FixPoints(const std::vector<double>& v) {
  std::vector<RzlFixPoint> points;
  // Takes the numbers in pairs and drops an odd one at the end: five numbers give two points.
  for (size_t i = 0; i + 1 < v.size(); i += 2) points.push_back(Fix(v[i], v[i + 1]));
  return points;
}

// Narrows to float first, then copies the bits: 1.0 gives 0x3F800000. memcpy is the defined way to
// read them as an integer.
uint32_t FloatBits(double v) {
  const float f = static_cast<float>(v);
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

class GoldenRun {
 public:
  GoldenRun() {
    // Properties must be in place before RzlCreateWriter, which reads them once. Later changes go
    // to the writer's own fields, as "Pdl" and "Addin" do.
    m_engine.properties[1343] = 0;
    m_engine.properties[8205] = 0x01020018;
    // The stream comes before the writer because RzlCreateWriter takes it from the engine's
    // Stream() and keeps it for all its operators.
    m_engine.stream = OutCreateStream(m_engine, m_engine);
    OutOpenFile(m_engine.stream.get(), kCapture);
    m_writer = RzlCreateWriter(m_engine, m_engine, 4096);
  }
  // The body runs before the members are destroyed, so the stream is closed while the engine still
  // owns it.
  ~GoldenRun() { OutClose(m_engine.stream.get()); }

  // Null when creation failed. Run() uses the pointer unchecked, so the test asserts on this
  // first.
  RzlWriter* Writer() { return m_writer.get(); }

  // The call's result; false for a call this runner does not know.
  bool Run(const Call& c, int& rc) {
    RzlWriter* w = m_writer.get();
    OutStream* out = m_engine.stream.get();
    const std::string& n = c.name;
    std::vector<float> f;
    // The first group again as floats, for the calls that take an array; its size doubles as the
    // argument count, as in the tests for six matrix values.
    for (double v : c.Group(0)) f.push_back(static_cast<float>(v));
    if (n == "Pdl") { w->pdlVersion = static_cast<uint32_t>(c.At(0)); rc = 0; }
    else if (n == "ShortAddresses") { w->shortGlyphAddresses = c.Int(0); rc = 0; }
    else if (n == "Addin") { w->addinValue = static_cast<uint32_t>(c.At(0)); rc = 0; }
    else if (n == "CacheValid") { w->state->valid = c.Int(0); rc = 0; }
    else if (n == "Property") {
      // The value is all that follows the first space: "Property 5 a b" gives "a b", and "Property
      // 5" gives an empty string. Each byte becomes one wide character, so plain ASCII is
      // expected.
      const size_t space = c.text.find(' ');
      const std::string value = space == std::string::npos ? std::string() : c.text.substr(space + 1);
      m_engine.strings[static_cast<uint16_t>(c.Int(0))] = WString(value.begin(), value.end());
      rc = 0;
    }
    else if (n == "PageReset") rc = RzlResetState(w);
    else if (n == "Orientation") rc = RzlSetOrientation(w, c.Int(0));
    else if (n == "Matrix") rc = f.size() == 6 ? RzlSetMatrix(w, f.data()) : -1;
    else if (n == "TextMatrix") rc = f.size() == 6 ? RzlSetTextMatrix(w, f.data()) : -1;
    else if (n == "ClipRect") rc = RzlSetClipRect(w, c.Int(0), c.Int(1), c.Int(2), c.Int(3));
    else if (n == "LineWidth") rc = RzlSetLineWidth(w, c.Float(0));
    else if (n == "LineCap") rc = RzlSetLineCap(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "LineJoin") rc = RzlSetLineJoin(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "MiterLimit") rc = RzlSetMiterLimit(w, c.Float(0));
    else if (n == "Dash") {
      // Style and offset lead and the rest are dash lengths: "Dash 6 0.5 3 2" passes a count of 2
      // with {3, 2}. Both leading numbers must be on the line, since the count is the size less
      // two.
      rc = RzlSetDash(w, static_cast<uint8_t>(c.Int(0)), c.Float(1), static_cast<uint32_t>(f.size() - 2), f.data() + 2);
    } else if (n == "DashInt") {
      std::vector<int32_t> v;
      for (size_t i = 2; i < c.Group(0).size(); ++i) v.push_back(c.Int(i));
      rc = RzlSetDashInt(w, static_cast<uint8_t>(c.Int(0)), c.Int(1), static_cast<uint32_t>(v.size()), v.data());
    } else if (n == "RenderFlag") rc = RzlSetRenderFlag(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "FillRule") rc = RzlSetFillRule(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "PaintMode") rc = RzlSetPaintMode(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "Rop") rc = RzlSetRop(w, static_cast<uint8_t>(c.Int(0)), static_cast<uint32_t>(c.At(1)));
    else if (n == "Color") {
      const auto color = c.Bytes(0, 2);
      rc = RzlSetColor(w, static_cast<uint8_t>(c.Int(0)), static_cast<uint8_t>(c.Int(1)), color.data());
    } else if (n == "HatchBrush" || n == "HatchBrushF") {
      auto color = c.Bytes(0, 4);
      // The hatch is the last number on the line and is taken off the colour, so one parser serves
      // both a gray line with one colour byte and an RGB line with three.
      const auto hatch = static_cast<uint8_t>(color.back());
      color.pop_back();
      const auto target = static_cast<uint8_t>(c.Int(2));
      const auto space = static_cast<uint8_t>(c.Int(3));
      // Hatch brushes are sent by the encoders straight to the stream, so the writer's cache is
      // neither asked nor changed.
      rc = n == "HatchBrush"
               ? RzlEncodeHatchBrush(out, static_cast<int16_t>(c.Int(0)), static_cast<int16_t>(c.Int(1)), target, space,
                                     color.data(), hatch)
               : RzlEncodeHatchBrushF(out, c.Float(0), c.Float(1), target, space, color.data(), hatch);
    } else if (n == "PatternBrush") {
      const auto color = c.Bytes(1);
      // RzlSetPatternBrush is given no length, so this group must hold (width + 7) / 8 * height
      // bytes.
      const auto bits = c.Bytes(2);
      rc = RzlSetPatternBrush(w, c.Int(0), c.Int(1), static_cast<uint8_t>(c.Int(2)), static_cast<uint8_t>(c.Int(3)),
                              color.data(), static_cast<uint16_t>(c.Int(4)), static_cast<uint16_t>(c.Int(5)),
                              bits.data());
    } else if (n == "BitmapBrush") {
      const auto data = c.Bytes(1);
      rc = RzlSetBitmapBrush(w, c.Int(0), c.Int(1), static_cast<uint8_t>(c.Int(2)), static_cast<uint8_t>(c.Int(3)),
                             static_cast<uint16_t>(c.Int(4)), static_cast<uint16_t>(c.Int(5)),
                             static_cast<uint32_t>(data.size()), data.data());
    } else if (n == "PatternColor") {
      const auto color = c.Bytes(0, 3);
      rc = RzlSetPatternColor(w, static_cast<uint8_t>(c.Int(0)), static_cast<uint8_t>(c.Int(1)),
                              static_cast<uint8_t>(c.Int(2)), color.data());
    } else if (n == "DotPatternColor") {
      const auto color = c.Bytes(0, 1);
      rc = RzlSetDotPatternColor(w, static_cast<uint8_t>(c.Int(0)), color.data());
    } else if (n == "TextMode") rc = RzlSetTextMode(w, static_cast<uint16_t>(c.Int(0)));
    else if (n == "Screen") rc = RzlSetScreen(w, static_cast<uint16_t>(c.Int(0)));
    else if (n == "DeviceOptions") rc = RzlSetDeviceOptions(w, c.Int(0) != 0, c.Int(1) != 0);
    else if (n == "Duplex") rc = RzlSetDuplex(w, static_cast<uint8_t>(c.Int(0)), static_cast<uint8_t>(c.Int(1)));
    else if (n == "DuplexMode") rc = RzlSetDuplexMode(w, static_cast<int16_t>(c.Int(0)));
    else if (n == "Palette") {
      const auto bytes = c.Bytes(1);
      rc = RzlSetPalette(w, static_cast<uint8_t>(c.Int(0)), static_cast<uint8_t>(c.Int(1)),
                         static_cast<uint16_t>(c.Int(2)), static_cast<uint16_t>(bytes.size()), bytes.data());
    } else if (n == "Op") {
      // Exactly two characters are wanted; a trailing space makes three and the call gives -1.
      rc = c.text.size() == 2 ? RzlWriteOperator(w, RzlOp(c.text[0], c.text[1])) : -1;
    } else if (n == "MoveTo") rc = RzlMoveTo(w, Fix(c.At(0), c.At(1)));
    else if (n == "PolyLine") {
      const auto points = FixPoints(c.Group(0));
      rc = RzlPolyLine(w, static_cast<uint32_t>(points.size()), points.data());
    } else if (n == "PolyBezier") {
      const auto points = FixPoints(c.Group(0));
      // The count is of curves, three points each. Seven points give two curves and the last point
      // is unused.
      rc = RzlPolyBezier(w, static_cast<uint32_t>(points.size() / 3), points.data());
    } else if (n == "RectFix") {
      const RzlFixPoint a = Fix(c.At(0), c.At(1));
      const RzlFixPoint b = Fix(c.At(2), c.At(3));
      rc = RzlRectangleFix(w, RECTL{a.x, a.y, b.x, b.y});
    } else if (n == "Rect") rc = RzlRectangle(w, RECTL{c.Int(0), c.Int(1), c.Int(2), c.Int(3)});
    else if (n == "Ellipse") rc = RzlEncodeEllipse(out, c.Float(0), c.Float(1), c.Float(2), c.Float(3));
    else if (n == "Mask") {
      RzlMaskHeader h;
      h.x = c.Float(0);
      h.y = c.Float(1);
      h.width = static_cast<uint16_t>(c.Int(2));
      h.height = static_cast<uint16_t>(c.Int(3));
      h.polarity = static_cast<uint8_t>(c.Int(4));
      for (int i = 0; i < 6; ++i) h.matrix[i] = c.Float(5 + i);
      // The header states this size as the case gives it; nothing here counts the bytes that a
      // following Data line writes.
      h.dataBytes = static_cast<uint32_t>(c.At(11));
      rc = RzlWriteMaskHeader(w, h);
    } else if (n == "Image") {
      RzlImageHeader h;
      h.x = c.Float(0);
      h.y = c.Float(1);
      for (int i = 0; i < 6; ++i) h.matrix[i] = c.Float(2 + i);
      h.width = static_cast<uint16_t>(c.Int(8));
      h.height = static_cast<uint16_t>(c.Int(9));
      h.maskFlag = static_cast<uint8_t>(c.Int(10));
      h.maskBytes = static_cast<uint32_t>(c.At(11));
      h.imageFlag = static_cast<uint8_t>(c.Int(12));
      h.colorSpace = static_cast<uint8_t>(c.Int(13));
      h.paletteEntrySize = static_cast<uint8_t>(c.Int(14));
      h.bitsPerComponent = static_cast<uint8_t>(c.Int(15));
      h.compression = static_cast<uint8_t>(c.Int(16));
      h.dataBytes = static_cast<uint32_t>(c.At(17));
      const auto palette = c.Bytes(1);
      h.palette = palette.data();
      h.paletteBytes = static_cast<uint16_t>(palette.size());
      // Space 10 has one byte per entry and the rest are taken as three: six palette bytes make
      // six entries or two. RzlPaletteBytesFit holds spaces 10 and 11 to the same rule.
      h.paletteCount = static_cast<uint16_t>(h.colorSpace == 10 ? palette.size() : palette.size() / 3);
      rc = RzlWriteImage(w, h);
      // -2 is neither of the results the test accepts, so a changed record fails the case even on
      // a "!" line.
      if (h.colorSpace != c.Int(13)) rc = -2;  // the record is the caller's again
    } else if (n == "TextRun") {
      std::vector<uint16_t> ids;
      for (double v : c.Group(1)) ids.push_back(static_cast<uint16_t>(v));
      std::vector<float> advances;
      for (double v : c.Group(2)) advances.push_back(static_cast<float>(v));
      // The run's length is the number of ids. The number of advances is not passed, so the two
      // lists have to match in the case file.
      rc = RzlWriteTextRun(w, c.Int(0), c.Int(1), static_cast<uint32_t>(ids.size()), c.Int(2), ids.data(),
                           advances.data());
    } else if (n == "GlyphPositions") {
      std::vector<int16_t> xs, ys;
      for (double v : c.Group(1)) xs.push_back(static_cast<int16_t>(v));
      for (double v : c.Group(2)) ys.push_back(static_cast<int16_t>(v));
      const auto count = static_cast<uint16_t>(std::max(xs.size(), ys.size()));
      rc = RzlEncodeGlyphPositions(out, static_cast<int16_t>(c.Int(0)), static_cast<int16_t>(c.Int(1)),
                                   static_cast<uint8_t>(c.Int(2)), count, xs.data(), ys.data(),
                                   static_cast<uint16_t>(c.Int(3)));
    } else if (n == "PlaceGlyph") rc = RzlPlaceCachedGlyph(w, c.Float(0), c.Float(1), static_cast<uint32_t>(c.At(2)));
    else if (n == "Download") rc = RzlBeginGlyphDownload(w, static_cast<uint32_t>(c.At(0)));
    else if (n == "Typed") {
      const int kind = c.Int(0);
      const auto block = c.Bytes(1);
      // Kinds 3 and 11 carry a float's bits in the integer argument: "Typed 3 1.5" passes
      // 0x3FC00000. For other kinds the number itself is passed.
      const uint32_t value = kind == 3 || kind == 11 ? FloatBits(c.At(1)) : static_cast<uint32_t>(c.At(1));
      rc = RzlWriteTypedValue(w, kind, value, static_cast<uint32_t>(block.size()), block.data());
    } else if (n == "BitmapGlyph") {
      const auto data = c.Bytes(1);
      RzlBitmapGlyph g;
      g.originX = c.Float(0);
      g.originY = c.Float(1);
      g.width = static_cast<uint16_t>(c.Int(2));
      g.height = static_cast<uint16_t>(c.Int(3));
      g.compressed = c.Int(4) != 0;
      // Points into the local vector, which must live until the writer call returns; the palette,
      // points and types of the other records are lent the same way.
      g.data = data.data();
      g.dataBytes = static_cast<uint32_t>(data.size());
      rc = RzlWriteBitmapGlyph(w, g);
    } else if (n == "OutlineGlyph") {
      const auto points = FixPoints(c.Group(1));
      const auto types = c.Bytes(2);
      RzlOutlineGlyph g;
      g.floatPoints = c.Int(0) != 0;
      g.flags = static_cast<uint32_t>(c.At(1));
      for (int i = 0; i < 4; ++i) g.addinValues[i] = c.Float(2 + i);
      // Points and types are counted separately, so a case can give lists of different lengths.
      g.pointCount = static_cast<uint16_t>(points.size());
      g.points = points.data();
      g.typeCount = static_cast<uint16_t>(types.size());
      g.types = types.data();
      rc = RzlWriteOutlineGlyph(w, g);
    } else if (n == "JobFlags") rc = RzlWriteJobFlags(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "BeginPage") {
      rc = RzlBeginPage(w, static_cast<uint8_t>(c.Int(0)), static_cast<uint8_t>(c.Int(1)),
                        static_cast<uint8_t>(c.Int(2)), c.Float(3), c.Float(4));
    } else if (n == "SaveName") rc = RzlWriteSaveName(m_engine, w);
    else if (n == "RecallName") rc = RzlWriteRecallName(m_engine, w);
    else if (n == "String") {
      RzlStringRecord r;
      r.kind = static_cast<uint8_t>(c.Int(0));
      r.code = static_cast<uint8_t>(c.Int(1));
      r.width = c.Float(2);
      r.height = c.Float(3);
      for (int i = 0; i < 6; ++i) r.matrix[i] = c.Float(4 + i);
      const size_t bar = c.text.find('|');
      // Everything after the first bar is the string, later bars included, less one leading space.
      // Without a bar the string is empty.
      std::string text = bar == std::string::npos ? std::string() : c.text.substr(bar + 1);
      if (!text.empty() && text.front() == ' ') text.erase(0, 1);
      const WString wide(text.begin(), text.end());
      r.length = static_cast<uint32_t>(wide.size());
      rc = RzlWriteString(w, r, wide.c_str());
    } else if (n == "PageColor") rc = RzlWritePageColorMode(w, c.Int(0), c.Int(1) != 0);
    else if (n == "Comment") rc = RzlWriteComment(w, c.text.data(), c.text.size());
    else if (n == "CommentRepeat") {
      // A count and a character code, for comments too long to write out: "CommentRepeat 300 65"
      // sends 300 letters A.
      const std::string text(static_cast<size_t>(c.Int(0)), static_cast<char>(c.Int(1)));
      rc = RzlWriteComment(w, text.data(), text.size());
    } else if (n == "PageAttribute") rc = RzlWritePageAttribute(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "FeedOrientation") rc = RzlWriteFeedOrientation(w, static_cast<uint8_t>(c.Int(0)));
    else if (n == "DefaultScreen") {
      // The screen is set on the engine because SeqWriteDefaultScreen is handed the engine and not
      // the value.
      m_engine.device.defaultScreen = static_cast<uint16_t>(c.Int(0));
      rc = SeqWriteDefaultScreen(&m_engine, w);
    } else if (n == "VarInt") rc = OutWriteVarInt(out, c.Int(0));
    else if (n == "Word") rc = OutWriteWord(out, static_cast<uint16_t>(c.Int(0)));
    else if (n == "Data" || n == "DataRepeat") {
      // What the caller writes after a header: image, mask or glyph bytes.
      const std::vector<BYTE> bytes =
          n == "Data" ? c.Bytes(0) : std::vector<BYTE>(static_cast<size_t>(c.Int(0)), static_cast<BYTE>(c.Int(1)));
      rc = 0;
      // Or-ing keeps a failure from being hidden by later successes: 0 and -1 together give -1.
      for (BYTE b : bytes) rc |= OutWriteByte(out, b);
    }
    else return false;
    return true;
  }

  // The bytes written so far.
  std::string Bytes() {
    // Flushed first, or bytes still held in the stream would be missing from the file. The stream
    // stays open, so this can be called after each line and writing can go on.
    OutFlush(m_engine.stream.get());
    std::ifstream in(pal::MapPath(kCapture), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // Declared before the writer so that it is destroyed after it; the writer uses the engine's
  // stream.
  ottest::OutputEngineDouble m_engine;
  std::unique_ptr<RzlWriter> m_writer;
};

// Prints the bytes in [from, to), cut off at the end of the data. The mask undoes the sign
// extension of char, so byte 0xFF prints as FF and not as FFFFFFFF.
std::string Hex(const std::string& bytes, size_t from, size_t to) {
  std::ostringstream out;
  for (size_t i = from; i < to && i < bytes.size(); ++i)
    out << (i > from ? " " : "") << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
        << (static_cast<unsigned>(bytes[i]) & 0xFF);
  return out.str();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RzlGoldens, EveryCaseGivesItsBytes) {
  const fs::path folder = fs::path(ottest::SourceDir()) / "testdata" / "rzl" / "ops";
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".txt") cases.push_back(entry.path());
  // directory_iterator gives no fixed order; sorting keeps the run and its messages the same from
  // one machine to the next.
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty());
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    fs::path expectedPath = file;
    expectedPath.replace_extension(".bin");
    // An ASSERT leaves the whole test, so one case without its .bin stops the cases after it too.
    ASSERT_TRUE(fs::exists(expectedPath)) << "no expected bytes";
    const std::string expected = ReadAll(expectedPath);
    // A new root and a new runner for every case, so no cached state or output passes to the next.
    // The root is declared first and so outlives the runner that closes its file under it.
    ottest::ScopedMachineRoot root;
    CreateDirectoryW(W("C:\\"), nullptr);
    GoldenRun run;
    ASSERT_NE(run.Writer(), nullptr);
    std::ifstream in(file);
    // Each line's bytes, for a readable mismatch.
    std::ostringstream steps;
    size_t before = 0;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
      // Counted before blank and comment lines are skipped, so the number in a message is the
      // line's place in the file.
      ++lineNumber;
      if (line.empty() || line[0] == '#') continue;
      const bool mustFail = line[0] == '!';
      const Call call = Parse(mustFail ? line.substr(1) : line);
      int rc = 0;
      ASSERT_TRUE(run.Run(call, rc)) << "line " << lineNumber << ": unknown call " << call.name;
      // A "!" line must give exactly -1, not just any failure. EXPECT lets the case go on, so the
      // list of steps is complete when the bytes are compared.
      EXPECT_EQ(rc, mustFail ? -1 : 0) << "line " << lineNumber << ": " << line;
      // Bytes that a failing call wrote before it stopped stay in the file and are part of what
      // the golden must match.
      const std::string now = run.Bytes();
      steps << "  " << line << "\n      -> " << Hex(now, before, now.size()) << "\n";
      before = now.size();
    }
    const std::string actual = run.Bytes();
    EXPECT_EQ(actual, expected) << "expected " << Hex(expected, 0, expected.size()) << "\nwritten, by call:\n"
                                << steps.str();
  }
}

}  // namespace
