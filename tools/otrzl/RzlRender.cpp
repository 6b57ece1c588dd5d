/*
 * Replays a decoded operator stream as pixels: Render pulls items from RzlReader and hands them in
 * order to one Renderer, whose Apply changes graphics state or draws. Outlines and images go
 * through DeviceMatrix to pixels, FillPolygons or DrawRaster finds the pixels covered, and Plot
 * stores them under the clip and raster operation. A page opens with Ec, gets its canvas at the
 * first operator that needs one, and is delivered on ED. Glyphs, palette, text matrix, paints and
 * raster operation outlive a page, while matrix, clip, path and line state restart at Ec.
 */
#include "tools/otrzl/RzlRender.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "tools/otrzl/RzlDecode.h"
#include "tools/otrzl/RzlRead.h"

namespace otrzl {

namespace {

// Paper codes of the sample device family (its device data's paper
// entries), sizes in tenths of a millimetre.
struct PaperSize {
  uint8_t code;
  int width, height;
};
constexpr PaperSize kPapers[] = {
    {0x08, 2970, 4200}, {0x05, 2100, 2970}, {0x0B, 1480, 2100}, {0x01, 2159, 2794}, {0x02, 2159, 3556},
};
// With this code Ec brings its own width and height in millimetres, as values 3 and 4.
constexpr uint8_t kCustomPaper = 'Q';

struct Point {
  double x = 0, y = 0;
};

// (x, y) goes to (a x + c y + tx, b x + d y + ty).
struct Affine {
  // The defaults are the identity, so a fresh Affine leaves points where they are.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point Apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
  // This first, then `next`.
  Affine Then(const Affine& n) const {
    // The order matters: doubling and then moving by 10 takes x to 2x + 10, while moving first
    // gives 2x + 20.
    return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx,
            tx * n.b + ty * n.d + n.ty};
  }
  // Leaves `out` untouched when it returns false, so callers must test the result or supply their
  // own fallback. Example: {2, 0, 0, 4, 10, 20} has determinant 8 and inverts to {0.5, 0, 0, 0.25,
  // -5, -5}, which takes (10, 20) back to (0, 0).
  bool Invert(Affine& out) const {
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    out = {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    return true;
  }
};

using Rgb = std::array<uint8_t, 3>;

// A coordinate as a pixel index, held within what an int holds (NaN as the
// lowest), so that a hostile coordinate cannot overflow the conversion.
int PixelIndex(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  // The cast cuts towards zero, so callers floor or ceil first to get the right pixel for negative
  // values.
  return static_cast<int>(v);
}

// Prefix for errors and warnings tied to a place in the stream: offset 255 gives "at offset 0xff:
// ".
std::string AtOffset(size_t offset) {
  char text[40];
  std::snprintf(text, sizeof text, "at offset 0x%zx: ", offset);
  return text;
}
using Polygon = std::vector<Point>;

// What a target paints with: a solid colour, a hatch in its colour, or a
// one-bit pattern whose clear bits take its colour; hatch and pattern put
// their background (AQ) under the rest unless it is transparent.
struct Paint {
  enum class Kind { Solid, Hatch, Pattern, Bitmap } kind = Kind::Solid;
  Rgb colour{0, 0, 0};
  // 2 draws rows, 3 columns, 4 and 5 the two diagonals, 6 is 2 with 3, 7 is 4 with 5; any other
  // number inks every pixel.
  int hatch = 0;
  // Pattern rows are padded to whole bytes, highest bit leftmost. Bitmap rows follow each other
  // without padding, one byte a pixel for gray and three for colour.
  std::vector<uint8_t> bits;  // pattern rows, or bitmap pixels (gray ink or blue first)
  bool grayBitmap = false;
  // Size of the repeated tile, one drawing unit per pixel of it; a zero in either makes the tile
  // paint nothing.
  uint32_t width = 0, height = 0;
  double originX = 0, originY = 0;
  bool opaque = false;
  Rgb background{255, 255, 255};
};

// Hatch lines one pixel wide every this many pixels of the rendered page.
constexpr int kHatchSpacing = 8;

// Three spaces meet here: m_matrix leads from drawing units to points, DeviceMatrix on to pixels.
// m_path stays in drawing units, while FillPolygons, Stroke and DashPieces expect device pixels. A
// caller of those must apply DeviceMatrix exactly once, or the shape lands in the wrong place.
class Renderer {
 public:
  // The options are copied but the warnings are held by reference, so that vector must outlive the
  // renderer.
  Renderer(const RenderOptions& options, std::vector<std::string>& warnings) : m_options(options), m_warnings(warnings) {}

  // False with the error when the item cannot be drawn at all.
  bool Apply(const Item& item, bool& pageDone, std::string& error);
  // The next page is drawn into the same buffer, so a receiver that wants to keep the picture has
  // to copy it.
  const Page& Current() const { return m_page; }

 private:
  // A missing operand reads as zero, which lets Apply take short operand lists without a check at
  // every use.
  double V(const Item& item, size_t i) const { return i < item.values.size() ? item.values[i].number : 0.0; }
  // Stores each distinct text once. A message without an offset therefore appears once a job,
  // however often its cause recurs.
  void Warn(const std::string& text) {
    if (std::find(m_warnings.begin(), m_warnings.end(), text) == m_warnings.end()) m_warnings.push_back(text);
  }
  bool BeginPage(const Item& item, std::string& error);
  bool Canvas(std::string& error);
  Affine DeviceMatrix() const;
  Rgb Colour(uint8_t space, const std::vector<double>& bytes) const;
  void FillPolygons(const std::vector<Polygon>& polys, bool evenOdd, const Paint& paint, std::vector<uint8_t>* into);
  void Stroke(const std::vector<Polygon>& polys, const std::vector<bool>& closed, const Rgb& colour);
  std::vector<Polygon> DashPieces(const std::vector<Polygon>& polys, const std::vector<bool>& closed,
                                  std::vector<bool>& pieceClosed) const;
  // `back` takes device pixels to drawing units (patterns only).
  void PlotPaint(int x, int y, const Paint& paint, const Affine& back);
  Paint& Target(uint8_t target) { return target == 1 ? m_pen : m_brush; }
  void Plot(int x, int y, const Rgb& colour);
  void PaintPath(std::vector<Polygon> polys, std::vector<bool> closed);
  bool DrawRaster(const Affine& toDrawing, uint32_t width, uint32_t height,
                  const std::function<bool(uint32_t u, uint32_t v, Rgb& out)>& sample, std::string& error);
  bool DrawImage(const Item& item, std::string& error);
  bool DrawFrame(const Affine& toDrawing, double width, double height, std::string& error);
  bool DrawMask(const Item& item, std::string& error);
  bool DrawGlyph(double x, double y, uint32_t address, std::string& error);
  bool DrawGlyphDefinition(double x, double y, const GlyphDefinition& g, std::string& error);
  void DrawTextBoxes(const Item& item);
  void AddPoint(double x, double y, bool move);

  RenderOptions m_options;
  std::vector<std::string>& m_warnings;
  Page m_page;
  // Set by Ec and cleared by ED. Outside a page Apply accepts only Ec, glyph definitions, the text
  // matrix and the palette.
  bool m_inPage = false;
  // False from Ec until Canvas succeeds; no pixel or mask may be touched before then.
  bool m_allocated = false;
  double m_paperW = 0, m_paperH = 0;  // points
  Affine m_matrix;  // drawing units to points
  // All zeros means that no usable matrix was set, which DrawTextBoxes detects by its zero size.
  Affine m_textMatrix{0, 0, 0, 0, 0, 0};  // Db: the glyphs' em square to drawing units
  Paint m_pen, m_brush;
  // In drawing units. Stroke widens anything thinner than a pixel to one pixel, so 0 asks for the
  // thinnest line.
  double m_lineWidth = 1;
  int m_cap = 1;   // 1 butt, 2 round, 3 square
  int m_join = 1;  // 1 miter, 2 round, 3 bevel
  double m_miterLimit = 10;
  std::vector<double> m_dash;  // on and off lengths in drawing units; empty is solid
  double m_dashOffset = 0;
  // Bit 1 strokes and bit 2 fills, so 3 does both; PaintPath takes 0 as fill.
  int m_paintMode = 0;
  // 1 is even-odd; other values fill by nonzero winding.
  int m_fillRule = 2;
  // One byte a pixel, nonzero where painting is allowed, indexed like the canvas. Its size must
  // match the current page.
  std::vector<uint8_t> m_clip;  // empty: no clip
  int m_ropKind = 0;            // AL: 1 binary, 2 ternary
  uint32_t m_rop = 0;
  Paint m_ropPattern;           // target 3, which ternary operations combine
  // Set while Plot samples the pattern, because that sampling comes back into Plot through
  // PlotPaint.
  bool m_inRopPattern = false;
  std::vector<Polygon> m_path;
  // One flag for each polygon of m_path; the two must grow and be cleared together, since Stroke
  // indexes one by the other.
  std::vector<bool> m_closed;
  // Points added since the last reset, kept so that Apply can test the path limit without walking
  // the path.
  size_t m_pathPoints = 0;
  // The last point added, in drawing units. Relative points and curves start from it, and it
  // survives the clearing of the path.
  Point m_current;
  std::vector<uint8_t> m_palette;
  std::map<uint32_t, GlyphDefinition> m_glyphs;
  // Sum of the lengths of the glyphs in m_glyphs; replacing a glyph must take the old length off
  // first.
  uint64_t m_glyphBytes = 0;
};

bool Renderer::BeginPage(const Item& item, std::string& error) {
  (void)error;
  const uint8_t code = static_cast<uint8_t>(V(item, 2));
  double wmm = 210, hmm = 297;
  if (code == kCustomPaper) {
    wmm = V(item, 3);
    hmm = V(item, 4);
  } else if (!PaperOfCode(code, wmm, hmm)) {
    wmm = 210;
    hmm = 297;
    Warn("paper code " + std::to_string(code) + " is not one the reader knows: A4 taken");
  }
  // The negated comparisons also catch NaN, which would pass a plain "<= 0" test.
  if (!(wmm > 0) || !(hmm > 0) || !std::isfinite(wmm) || !std::isfinite(hmm)) {
    Warn("paper of no size: A4 taken");
    wmm = 210;
    hmm = 297;
  }
  // Millimetres to points of 1/72 inch: 210 mm becomes about 595.28 points.
  m_paperW = wmm * 72 / 25.4;
  m_paperH = hmm * 72 / 25.4;
  m_inPage = true;
  // Only the flag is dropped here. Canvas sizes the buffer and clears it to white later, so an Ec
  // alone costs no pixel memory.
  m_allocated = false;
  m_matrix = Affine{};
  // A mask kept from the previous page would be indexed with the new page's width and height.
  m_clip.clear();
  m_path.clear();
  m_closed.clear();
  m_pathPoints = 0;
  // Every page starts from the device's page-start line and paint state:
  // the writer's cache restarts there, so a page replayed after another
  // (a poster tile after one with its marks) carries none of it.
  m_lineWidth = 1;
  m_cap = 1;
  m_join = 1;
  m_miterLimit = 10;
  m_dash.clear();
  m_dashOffset = 0;
  m_paintMode = 0;
  m_fillRule = 2;
  return true;
}

// Safe to call before every drawing step: once the page has its pixels it returns at once and
// leaves them alone.
bool Renderer::Canvas(std::string& error) {
  if (m_allocated) return true;
  const double scale = m_options.dpi / 72.0;
  // Part pixels are rounded up so that the page's edge is not cut off: A4 at 72 dpi is 595.28 by
  // 841.89 and becomes 596 by 842.
  double w = std::ceil(m_paperW * scale), h = std::ceil(m_paperH * scale);
  // The test runs on doubles before the casts, so an enormous size is refused instead of wrapping
  // round. The negated form refuses NaN too.
  if (!(w >= 1 && h >= 1 && w * h <= static_cast<double>(kMaxPagePixels))) {
    error = "page of " + std::to_string(PixelIndex(w)) + " x " + std::to_string(PixelIndex(h)) +
            " pixels is beyond the reader's limit";
    return false;
  }
  m_page.width = static_cast<uint32_t>(w);
  m_page.height = static_cast<uint32_t>(h);
  // Every channel starts at 255, so untouched pixels come out as white paper.
  m_page.rgb.assign(size_t{m_page.width} * m_page.height * 3, 255);
  m_allocated = true;
  return true;
}

// Points go to pixels last: at 144 dpi the extra factor is 2. There is no flip, so y grows down
// the page in the same sense as the canvas rows.
Affine Renderer::DeviceMatrix() const {
  const double s = m_options.dpi / 72.0;
  return m_matrix.Then(Affine{s, 0, 0, s, 0, 0});
}

// Gray counts ink (0 white); device colours come blue first.
Rgb Renderer::Colour(uint8_t space, const std::vector<double>& bytes) const {
  // Float components come scaled to 0..255 and may lie outside it.
  auto byte = [&](size_t i) {
    const double v = i < bytes.size() ? bytes[i] : 0;
    // Testing v > 0 first sends negative values and NaN to 0, so the cast receives only 0 to 255.
    return static_cast<uint8_t>(v > 0 ? std::min(v, 255.0) : 0.0);
  };
  if (space == 3) {
    // Full ink, 255, becomes black 0; ink 200 becomes brightness 55.
    const uint8_t g = static_cast<uint8_t>(255 - byte(0));
    return {g, g, g};
  }
  // Any space other than 3 is read as three bytes, reversed here into the red-first order of the
  // canvas.
  return {byte(2), byte(1), byte(0)};
}

// The binary raster operations (kind 1, the GDI mixes 1..16) as the
// ternary codes of the pen P over the destination D.
constexpr uint8_t kMixTernary[17] = {0xF0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                     0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

// A ternary raster operation, bit by bit: bit (P S D) of the code.
uint8_t Ternary(uint8_t code, uint8_t p, uint8_t s, uint8_t d) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // Each bit position forms its own index 0 to 7. With code 0x5A, bits 1, 3, 4 and 6 are set,
    // exactly the indexes where P and D differ, so the result is P xor D.
    const int index = ((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1);
    out = static_cast<uint8_t>(out | ((code >> index) & 1) << bit);
  }
  return out;
}

// The last step for every painted pixel. Points off the page are dropped here, so callers need no
// bounds check of their own for correctness.
void Renderer::Plot(int x, int y, const Rgb& colour) {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= m_page.width || static_cast<uint32_t>(y) >= m_page.height) return;
  // Widened to size_t before multiplying, so that the product is not formed in 32 bits.
  const size_t at = size_t{static_cast<uint32_t>(y)} * m_page.width + static_cast<uint32_t>(x);
  if (!m_clip.empty() && !m_clip[at]) return;
  uint8_t* d = &m_page.rgb[at * 3];
  // Mix 13 is the plain copy of the pen, so it goes on to the copy at the end, as do numbers
  // outside 1 to 16.
  if (m_ropKind == 1 && m_rop >= 1 && m_rop <= 16 && m_rop != 13) {
    // The colour painted is the pen.
    for (int c = 0; c < 3; ++c) d[c] = Ternary(kMixTernary[m_rop], colour[c], colour[c], d[c]);
    return;
  }
  // 0xCC copies the source. It, 0xF0 and codes above 0xFF skip this branch and store the colour as
  // given.
  if (m_ropKind == 2 && m_rop <= 0xFF && m_rop != 0xCC && m_rop != 0xF0) {
    // The colour painted is the source; the pattern of target 3 is P.
    Rgb p{255, 255, 255};
    // P is found by painting the pattern on this very pixel, reading the result and putting the
    // old pixel back. Where the pattern is transparent nothing is painted, so P equals the
    // destination.
    if (!m_inRopPattern) {
      m_inRopPattern = true;
      const Rgb saved{d[0], d[1], d[2]};
      const int ropKind = m_ropKind;
      // The operation must be off during the sampling, or the nested Plot would combine the
      // pattern with the page instead of storing it.
      m_ropKind = 0;
      Affine back;
      if (!DeviceMatrix().Invert(back)) back = Affine{};
      PlotPaint(x, y, m_ropPattern, back);
      p = Rgb{d[0], d[1], d[2]};
      // The restore has to come before the combination below, which needs the original destination
      // as D.
      std::memcpy(d, saved.data(), 3);
      m_ropKind = ropKind;
      m_inRopPattern = false;
    }
    for (int c = 0; c < 3; ++c) d[c] = Ternary(static_cast<uint8_t>(m_rop), p[c], colour[c], d[c]);
    return;
  }
  std::memcpy(d, colour.data(), 3);
}

// Scanline fill at pixel centres; `into` collects a mask instead of painting.
void Renderer::FillPolygons(const std::vector<Polygon>& polys, bool evenOdd, const Paint& paint,
                            std::vector<uint8_t>* into) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double top = 1e300, bottom = -1e300;
  for (const Polygon& p : polys) {
    for (size_t i = 0; i < p.size(); ++i) {
      const Point& a = p[i];
      const Point& b = p[(i + 1) % p.size()];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      // A level edge crosses no row centre, and keeping it would later divide by zero height.
      if (a.y == b.y) continue;
      // Edges are stored top down for the row test; dir remembers the original direction for the
      // winding count.
      edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
      top = std::min({top, a.y, b.y});
      bottom = std::max({bottom, a.y, b.y});
    }
  }
  if (edges.empty()) return;
  Affine back;
  const bool tiled = paint.kind == Paint::Kind::Pattern || paint.kind == Paint::Kind::Bitmap;
  // Only tiled paints need device pixels taken back to drawing units. Without an inverse the tile
  // has no place, so nothing is painted.
  if (tiled && !into && !DeviceMatrix().Invert(back)) return;
  // Rows are limited to the page, so a shape reaching far outside costs no time there.
  const int yStart = std::max(0, PixelIndex(std::floor(top)));
  const int yEnd = std::min(static_cast<int>(m_page.height) - 1, PixelIndex(std::ceil(bottom)));
  std::vector<std::pair<double, int>> cross;
  for (int y = yStart; y <= yEnd; ++y) {
    const double sy = y + 0.5;
    cross.clear();
    // The lower end is left out so that a vertex shared by two edges counts once. If one edge ends
    // and the next starts at y = 2.5, row 2 meets only the second.
    for (const Edge& e : edges)
      if (sy >= e.y0 && sy < e.y1) cross.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(cross.begin(), cross.end());
    int winding = 0;
    // The last crossing only ends a span, so the loop stops one short of it.
    for (size_t i = 0; i + 1 < cross.size(); ++i) {
      // Even-odd counts crossings, nonzero adds directions. For two nested squares drawn the same
      // way the sums are 1, 2, 1, 0, all filled up to the last; even-odd leaves the inner square
      // empty.
      winding += evenOdd ? 1 : cross[i].second;
      const bool inside = evenOdd ? (winding % 2) != 0 : winding != 0;
      if (!inside) continue;
      // A pixel belongs to the span when its centre is at or past the left crossing and before the
      // right one. Crossings 2.3 and 5.5 give pixels 2 to 4; pixel 5, centred on 5.5, falls to the
      // neighbouring span, so shapes that touch do not overlap.
      const int x0 = std::max(0, PixelIndex(std::ceil(cross[i].first - 0.5)));
      const int x1 = std::min(static_cast<int>(m_page.width) - 1, PixelIndex(std::ceil(cross[i + 1].first - 0.5)) - 1);
      for (int x = x0; x <= x1; ++x) {
        // The mask must hold a byte for every page pixel, since it is written without a further
        // check.
        if (into) (*into)[size_t{static_cast<uint32_t>(y)} * m_page.width + static_cast<uint32_t>(x)] = 1;
        else PlotPaint(x, y, paint, back);
      }
    }
  }
}

// Decides the colour of one pixel and passes it to Plot. Hatches are tested on page pixel numbers,
// so lines of neighbouring shapes meet and their spacing does not change with the matrix.
void Renderer::PlotPaint(int x, int y, const Paint& paint, const Affine& back) {
  if (paint.kind == Paint::Kind::Solid) {
    Plot(x, y, paint.colour);
    return;
  }
  bool ink = false;
  if (paint.kind == Paint::Kind::Hatch) {
    auto on = [&](int style) {
      switch (style) {
        case 2: return y % kHatchSpacing == 0;
        case 3: return x % kHatchSpacing == 0;
        case 4: return (x - y) % kHatchSpacing == 0;
        case 5: return (x + y) % kHatchSpacing == 0;
        default: return true;
      }
    };
    ink = paint.hatch == 6 ? on(2) || on(3) : paint.hatch == 7 ? on(4) || on(5) : on(paint.hatch);
  } else {
    // Patterns and bitmap brushes lie in drawing units from their origin,
    // repeated.
    if (paint.width == 0 || paint.height == 0) return;
    // The pixel's centre is taken back, in keeping with the fill, which also decides by centres.
    const Point at = back.Apply(x + 0.5, y + 0.5);
    const double u = std::floor(at.x - paint.originX), v = std::floor(at.y - paint.originY);
    if (!std::isfinite(u) || !std::isfinite(v)) return;
    // fmod keeps the sign of u, so the width is added and the remainder taken again. With width 8,
    // u = -3 gives -3, then 5, then 5, and the tile repeats evenly left of its origin too.
    const auto col = static_cast<uint32_t>(std::fmod(std::fmod(u, paint.width) + paint.width, paint.width));
    const auto row = static_cast<uint32_t>(std::fmod(std::fmod(v, paint.height) + paint.height, paint.height));
    if (paint.kind == Paint::Kind::Bitmap) {
      const size_t bytes = paint.grayBitmap ? 1 : 3;
      const size_t i = (size_t{row} * paint.width + col) * bytes;
      // Pixels for which the data has run out stay unpainted.
      if (i + bytes > paint.bits.size()) return;
      const uint8_t* p = &paint.bits[i];
      const uint8_t g = static_cast<uint8_t>(255 - p[0]);
      Plot(x, y, paint.grayBitmap ? Rgb{g, g, g} : Rgb{p[2], p[1], p[0]});
      return;
    }
    const size_t rowBytes = (size_t{paint.width} + 7) / 8;
    const size_t i = size_t{row} * rowBytes + col / 8;
    // A position past the end of the data is not ink, so it gets the background if there is one.
    ink = i < paint.bits.size() && !(paint.bits[i] & (0x80 >> (col % 8)));
  }
  if (ink) Plot(x, y, paint.colour);
  else if (paint.opaque) Plot(x, y, paint.background);
}

// The dash pattern cut out of the lines: the on pieces, each an open line.
std::vector<Polygon> Renderer::DashPieces(const std::vector<Polygon>& polys, const std::vector<bool>& closed,
                                          std::vector<bool>& pieceClosed) const {
  // Negative lengths count as zero here and in every later use, so the period and the walk along
  // the line agree.
  double period = 0;
  for (double v : m_dash) period += std::max(0.0, v);
  const Affine dev = DeviceMatrix();
  // Square root of the area factor, one average scale for both directions: a matrix scaling x by 2
  // and y by 8 gives 4.
  const double scale = std::sqrt(std::fabs(dev.a * dev.d - dev.b * dev.c));
  // A dash shorter than half a pixel a period cannot show: solid.
  if (m_dash.empty() || !(period * scale >= 0.5) || !std::isfinite(period * scale)) {
    pieceClosed = closed;
    return polys;
  }
  std::vector<Polygon> pieces;
  // Bounds the memory a long line with tiny dashes can take. Both loops below test it, because a
  // single segment can be cut many times.
  constexpr size_t kMaxPieces = 100'000;
  for (size_t k = 0; k < polys.size(); ++k) {
    const Polygon& p = polys[k];
    if (p.size() < 2) continue;
    // The phase restarts with every line, moved on by the offset.
    size_t index = 0;
    double left = 0;
    // Brings the offset into one period so that the search below ends. With dashes 3 on, 2 off, an
    // offset of 4 passes the first entry and starts in the gap with 1 left.
    double phase = std::fmod(m_dashOffset, period);
    if (phase < 0) phase += period;
    while (phase >= std::max(0.0, m_dash[index]) && period > 0) {
      phase -= std::max(0.0, m_dash[index]);
      index = (index + 1) % m_dash.size();
    }
    left = (std::max(0.0, m_dash[index]) - phase) * scale;
    // The entry found sets the starting state; after that every cut flips it.
    bool on = index % 2 == 0;
    Polygon current;
    if (on) current.push_back(p[0]);
    // A closed line has one more segment, from its last point back to its first.
    const size_t segments = closed[k] ? p.size() : p.size() - 1;
    for (size_t i = 0; i < segments && pieces.size() < kMaxPieces; ++i) {
      Point a = p[i];
      const Point b = p[(i + 1) % p.size()];
      double length = std::hypot(b.x - a.x, b.y - a.y);
      // Cuts the segment for as long as the current dash or gap ends inside it. Dashes 3 on, 2 off
      // at scale 1 on a line of 10 cut at 3, 5 and 8, which leaves the pieces 0 to 3 and 5 to 8.
      while (length > left && pieces.size() < kMaxPieces) {
        const double t = left / length;
        const Point cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (on) {
          current.push_back(cut);
          pieces.push_back(std::move(current));
          current.clear();
        } else {
          current = {cut};
        }
        on = !on;
        length -= left;
        a = cut;
        index = (index + 1) % m_dash.size();
        left = std::max(0.0, m_dash[index]) * scale;
      }
      // What is left of the dash carries over to the next segment, so a dash bends round a corner
      // instead of restarting there.
      left -= length;
      if (on) current.push_back(b);
    }
    if (on && current.size() >= 2) pieces.push_back(std::move(current));
  }
  // Even pieces of a closed line are open, so each gets caps at both ends.
  pieceClosed.assign(pieces.size(), false);
  return pieces;
}

// Each segment as a quadrilateral of the line's width (at least a pixel),
// with the joins and caps in force.
void Renderer::Stroke(const std::vector<Polygon>& polys, const std::vector<bool>& closed, const Rgb& colour) {
  const Affine dev = DeviceMatrix();
  const double scale = std::sqrt(std::fabs(dev.a * dev.d - dev.b * dev.c));
  // Half the width in pixels; the floor of 0.5 is what turns width 0 into a line of one pixel.
  const double half = std::max(0.5, m_lineWidth * scale / 2);
  std::vector<bool> pieceClosed;
  const std::vector<Polygon> lines = DashPieces(polys, closed, pieceClosed);
  // Wide lines only: a line of a pixel has no room for a join or a cap.
  const bool shaped = half > 1;
  // A circle approximated by 24 sides, one every 15 degrees; it serves round joins and round caps.
  auto disc = [&](const Point& c) {
    Polygon round;
    for (int k = 0; k < 24; ++k) round.push_back({c.x + half * std::cos(k * M_PI / 12), c.y + half * std::sin(k * M_PI / 12)});
    return round;
  };
  // Unit vector at right angles to the segment. For a segment of no length it returns false and
  // leaves n as it was.
  auto normal = [&](const Point& a, const Point& b, Point& n) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (!(len > 0)) return false;
    n = {-dy / len, dx / len};
    return true;
  };
  std::vector<Polygon> shapes;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Polygon& p = lines[k];
    const size_t n = p.size();
    if (n == 0) continue;
    const bool ring = pieceClosed[k];
    const size_t segments = ring ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const Point a = p[i], b = p[(i + 1) % n];
      // A segment of no length keeps this fallback and yields a shape without area. Such a dot can
      // show only through a round cap.
      Point nv{half, 0};
      if (normal(a, b, nv)) nv = {nv.x * half, nv.y * half};
      shapes.push_back({{a.x + nv.x, a.y + nv.y}, {b.x + nv.x, b.y + nv.y}, {b.x - nv.x, b.y - nv.y}, {a.x - nv.x, a.y - nv.y}});
    }
    if (!shaped) continue;
    // Joins at the inner vertices (every vertex of a closed line).
    for (size_t i = ring ? 0 : 1; i < (ring ? n : n - 1); ++i) {
      // Neighbours wrap round the ends, which a closed line needs at its first and last vertex.
      const Point v = p[i], before = p[(i + n - 1) % n], after = p[(i + 1) % n];
      Point n1, n2;
      if (!normal(before, v, n1) || !normal(v, after, n2)) continue;
      if (m_join == 2) {
        shapes.push_back(disc(v));
        continue;
      }
      // One plus the cosine of the turn. The miter's length over the line's width is the square
      // root of 2 / along: a right angle has along = 1 and ratio 1.41, within the default limit of
      // 10. A line doubling back has along near 0, where the tip would be infinitely far, so it is
      // bevelled.
      const double along = 1 + n1.x * n2.x + n1.y * n2.y;
      const bool miter = m_join != 3 && along > 1e-9 && 2 / std::sqrt(2 * along) <= m_miterLimit;
      // Both sides get the shape, which spares working out which way the line turns.
      for (double side : {1.0, -1.0}) {
        const Point p1{v.x + side * n1.x * half, v.y + side * n1.y * half};
        const Point p2{v.x + side * n2.x * half, v.y + side * n2.y * half};
        if (miter) {
          // The tip lies along the sum of the two normals. At a right angle that sum is 1.41 long
          // and along is 1, so the tip is 1.41 half widths from the vertex.
          const Point m{v.x + side * (n1.x + n2.x) * half / along, v.y + side * (n1.y + n2.y) * half / along};
          shapes.push_back({v, p1, m, p2});
        } else {
          shapes.push_back({v, p1, p2});
        }
      }
    }
    // Caps at the ends of an open line.
    if (ring || m_cap == 1) continue;
    // Each end is paired with its neighbour to give the outward direction. A single point is
    // paired with itself: a round cap still draws its disc, a square one has no direction and is
    // left out.
    const std::pair<Point, Point> ends[2] = {{p[0], n > 1 ? p[1] : p[0]}, {p[n - 1], n > 1 ? p[n - 2] : p[n - 1]}};
    for (const auto& [end, inward] : ends) {
      if (m_cap == 2) {
        shapes.push_back(disc(end));
        continue;
      }
      Point nv;
      if (!normal(inward, end, nv)) continue;
      const Point out{nv.y * half, -nv.x * half};  // along the line, outwards
      const Point side{nv.x * half, nv.y * half};
      shapes.push_back({{end.x + side.x, end.y + side.y}, {end.x + side.x + out.x, end.y + side.y + out.y},
                        {end.x - side.x + out.x, end.y - side.y + out.y}, {end.x - side.x, end.y - side.y}});
    }
  }
  // Shapes one by one: overlapping ones must not cancel.
  Paint solid;
  solid.colour = colour;
  for (const Polygon& q : shapes) FillPolygons({q}, false, solid, nullptr);
}

// Takes copies because it moves the points to device pixels in place, while m_path must stay in
// drawing units for further painting or clipping.
void Renderer::PaintPath(std::vector<Polygon> polys, std::vector<bool> closed) {
  const Affine dev = DeviceMatrix();
  for (Polygon& p : polys)
    for (Point& pt : p) pt = dev.Apply(pt.x, pt.y);
  const int mode = m_paintMode == 0 ? 2 : m_paintMode;
  // The fill comes first so that the stroke lies on top of it.
  if (mode & 2) FillPolygons(polys, m_fillRule == 1, m_brush, nullptr);
  if (mode & 1) Stroke(polys, closed, m_pen.colour);
}

// Starts a new polygon on a move. A draw on an empty path starts one at m_current, so the line has
// a beginning even without a move.
void Renderer::AddPoint(double x, double y, bool move) {
  if (move || m_path.empty()) {
    m_path.emplace_back();
    m_closed.push_back(false);
    if (!move) m_path.back().push_back(m_current);
  }
  m_path.back().push_back({x, y});
  m_current = {x, y};
  ++m_pathPoints;
}

// Where an image's pixels lie: its matrix carries image pixels per drawing
// unit (2 for an image drawn at half its size), so a pixel (u, v) lies at
// the header's position plus the matrix's inverse applied to (u, v), moved
// by the matrix's own offset. A matrix without an inverse places nothing.
Affine RasterPlacement(double x, double y, const Affine& scale) {
  // The offset is left out of the inversion, since it is added unscaled afterwards. With a scale
  // of 2 at position (100, 50), pixel (10, 0) lies at (105, 50).
  const Affine linear{scale.a, scale.b, scale.c, scale.d, 0, 0};
  Affine back;
  // A zero matrix cannot be inverted by DrawRaster either, which then draws nothing and reports
  // success.
  if (!linear.Invert(back)) return Affine{0, 0, 0, 0, x + scale.tx, y + scale.ty};
  back.tx = x + scale.tx;
  back.ty = y + scale.ty;
  return back;
}

// Destination pixels in the raster's box, mapped back to source pixels.
bool Renderer::DrawRaster(const Affine& toDrawing, uint32_t width, uint32_t height,
                          const std::function<bool(uint32_t, uint32_t, Rgb&)>& sample, std::string& error) {
  // Multiplied in 64 bits, as the product of two 32-bit sizes can wrap.
  if (uint64_t{width} * height > kMaxImagePixels) {
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is beyond the reader's limit";
    return false;
  }
  if (width == 0 || height == 0) return true;
  const Affine toDevice = toDrawing.Then(DeviceMatrix());
  Affine back;
  if (!toDevice.Invert(back)) return true;  // a raster of no area shows nothing
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  // The box of the four mapped corners also holds a turned or mirrored raster.
  for (const Point& c : {toDevice.Apply(0, 0), toDevice.Apply(width, 0), toDevice.Apply(0, height),
                         toDevice.Apply(width, height)}) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  const int px0 = std::max(0, PixelIndex(std::floor(x0)));
  const int py0 = std::max(0, PixelIndex(std::floor(y0)));
  const int px1 = std::min(static_cast<int>(m_page.width) - 1, PixelIndex(std::ceil(x1)));
  const int py1 = std::min(static_cast<int>(m_page.height) - 1, PixelIndex(std::ceil(y1)));
  for (int y = py0; y <= py1; ++y) {
    for (int x = px0; x <= px1; ++x) {
      // Going from page to source gives every covered page pixel exactly one source pixel, so
      // enlarging leaves no holes.
      const Point s = back.Apply(x + 0.5, y + 0.5);
      // Drops the parts of the box outside a turned raster. Written as a negation, it also rejects
      // NaN before the casts.
      if (!(s.x >= 0 && s.y >= 0 && s.x < width && s.y < height)) continue;
      Rgb colour;
      // A sampler that returns false leaves the page pixel as it was, which is how masks and clear
      // bits stay transparent.
      if (sample(static_cast<uint32_t>(s.x), static_cast<uint32_t>(s.y), colour)) Plot(x, y, colour);
    }
  }
  return true;
}

bool Renderer::DrawImage(const Item& item, std::string& error) {
  // Operands: 8 floats, width, height, mask flag [0, mask bytes], image flag,
  // then the colour block.
  size_t i = 8;
  // The index walks because some operand groups are optional; each group present must be skipped,
  // or the fields after it are read from the wrong place.
  const uint32_t width = static_cast<uint32_t>(V(item, i++));
  const uint32_t height = static_cast<uint32_t>(V(item, i++));
  const int maskFlag = static_cast<int>(V(item, i++));
  if (maskFlag == 2) i += 2;
  const int imageFlag = static_cast<int>(V(item, i++));
  // With any other flag there is no image to draw, which is not an error.
  if (imageFlag != 2) return true;
  uint8_t space = static_cast<uint8_t>(V(item, i++));
  if (space >= 8 && space <= 11) i += 4;
  ++i;  // the byte 1
  int bits = static_cast<int>(V(item, i++));
  const int method = static_cast<int>(V(item, i++));
  const Affine toDrawing = RasterPlacement(V(item, 0), V(item, 1), {V(item, 2), V(item, 3), V(item, 4), V(item, 5), V(item, 6), V(item, 7)});
  // Compressed data is decoded into the rows an uncompressed image would
  // carry: colour bytes blue first, gray counting ink.
  std::vector<uint8_t> decoded;
  const std::vector<uint8_t>* data = &item.data;
  if (method == 4 || method == 8) {
    // Checked before decoding, because DrawRaster's own test would come only after the memory had
    // been spent.
    if (uint64_t{width} * height > kMaxImagePixels) {
      error = AtOffset(item.offset) + "image of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is beyond the reader's limit";
      return false;
    }
    std::string why;
    // Method 8 stands for two codings, told apart by the data itself: PNG, or else run lengths.
    if (method == 8 && !IsPngData(item.data)) {
      const int bytes = space == 4 ? 3 : 1;
      if (!DecodeRunLength(item.data, width, height, bytes, decoded, why)) {
        error = AtOffset(item.offset) + why;
        return false;
      }
      bits = 8;
    } else {
      DecodedPicture picture;
      bool ok = method == 8 ? DecodePng(item.data, kMaxImagePixels, picture, why)
                                  : DecodeJpeg(item.data, kMaxImagePixels, picture, why);
      // Data the device cannot decode leaves the image's box empty: its
      // frame is drawn and the reason reported.
      if (ok && (picture.width != width || picture.height != height)) {
        ok = false;
        why = "compressed image of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
              " pixels in a header of " + std::to_string(width) + " x " + std::to_string(height);
      }
      // A picture that fails to decode costs only a warning and the page goes on, whereas
      // run-length data that fails ends the job with an error.
      if (!ok) {
        Warn(AtOffset(item.offset) + why);
        return DrawFrame(toDrawing, width, height, error);
      }
      decoded = std::move(picture.pixels);
      if (picture.components == 1) {
        // Decoded gray counts light, while the sampler expects ink: 10 becomes 245.
        for (uint8_t& v : decoded) v = static_cast<uint8_t>(255 - v);
        space = 3;
      } else {
        // PNG and JPEG data hold red first; the bitmap is blue first.
        for (size_t k = 0; k + 2 < decoded.size(); k += 3) std::swap(decoded[k], decoded[k + 2]);
        space = 4;
      }
      bits = 8;
    }
    data = &decoded;
  } else if (method != 1) {
    Warn("images coded by the outside compression module are drawn as their frame");
    return DrawFrame(toDrawing, width, height, error);
  }
  const std::vector<uint8_t>& palette = space == 15 ? m_palette : item.palette;
  const bool indexed = space == 10 || space == 11 || space == 15;
  // Space 15 does not say how wide its entries are, so the size decides: 256 bytes do not divide
  // by 3 and are read as one gray byte each, 768 bytes as colours of three.
  const int paletteEntry = space == 10 || (space == 15 && palette.size() <= 256 && palette.size() % 3 != 0) ? 1 : 3;
  int channels = 0;
  if (space == 3) channels = 1;
  else if (space == 4) channels = 3;
  else if (!indexed) {
    Warn("image colour space " + std::to_string(space) + " is not drawn");
    return true;
  }
  // For a palette image the bits are those of the index; otherwise they count once per channel, so
  // 8 bits in three channels make 24.
  const int bitsPerPixel = indexed ? bits : bits * channels;
  if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) {
    Warn("image of " + std::to_string(bits) + " bits a component is not drawn");
    return true;
  }
  // Rows end on a whole byte: 10 pixels of one bit take 2 bytes.
  const size_t rowBytes = (size_t{width} * bitsPerPixel + 7) / 8;
  // With this settled once, the sampler can read any row without checking its position.
  if (uint64_t{rowBytes} * height > data->size()) {
    error = AtOffset(item.offset) + "image data shorter than its size";
    return false;
  }
  const size_t maskRow = (size_t{width} + 7) / 8;
  // The mask applies only when its rows are complete; otherwise the image is drawn without it.
  const bool masked = maskFlag == 2 && item.mask.size() >= maskRow * height;
  return DrawRaster(
      toDrawing, width, height,
      [&](uint32_t u, uint32_t v, Rgb& out) {
        if (masked && !(item.mask[v * maskRow + u / 8] & (0x80 >> (u % 8)))) return false;
        const uint8_t* row = data->data() + v * rowBytes;
        if (!indexed && channels == 3) {
          const uint8_t* p = row + size_t{u} * 3;
          out = {p[2], p[1], p[0]};
          return true;
        }
        uint32_t value = 0;
        // Smaller values are packed from the high end of each byte. At 2 bits pixel 5 starts at
        // bit 10, so byte 1 is shifted down by 4 and masked with 3.
        if (bitsPerPixel == 8) value = row[u];
        else value = (row[u * bitsPerPixel / 8] >> (8 - bitsPerPixel - (u * bitsPerPixel) % 8)) & ((1u << bitsPerPixel) - 1);
        if (!indexed) {
          // Stretches the value to the full range before turning ink into light: a 4-bit 5 becomes
          // 85 and then 170.
          const uint8_t g = static_cast<uint8_t>(255 - value * 255 / ((1u << bitsPerPixel) - 1));
          out = {g, g, g};
          return true;
        }
        const size_t at = size_t{value} * paletteEntry;
        // An index past the palette's end leaves the page pixel untouched.
        if (at + paletteEntry > palette.size()) return false;
        if (paletteEntry == 1) {
          const uint8_t g = static_cast<uint8_t>(255 - palette[at]);
          out = {g, g, g};
        } else {
          out = {palette[at + 2], palette[at + 1], palette[at]};
        }
        return true;
      },
      error);
}

// The outline of a raster whose pixels the reader cannot decode.
bool Renderer::DrawFrame(const Affine& toDrawing, double width, double height, std::string& error) {
  (void)error;
  const Affine dev = toDrawing.Then(DeviceMatrix());
  const Polygon frame{dev.Apply(0, 0), dev.Apply(width, 0), dev.Apply(width, height), dev.Apply(0, height)};
  const double saved = m_lineWidth;
  // Width 0 gives a thin outline whatever the job's line width, which is put back afterwards
  // because later strokes still need it.
  m_lineWidth = 0;
  Stroke({frame}, {true}, m_brush.colour);
  m_lineWidth = saved;
  return true;
}

// Stencil painting: the bits choose where, and the brush's colour alone is used, without its hatch
// or pattern.
bool Renderer::DrawMask(const Item& item, std::string& error) {
  const uint32_t width = static_cast<uint32_t>(V(item, 2));
  const uint32_t height = static_cast<uint32_t>(V(item, 3));
  const bool polarity = V(item, 4) != 0;
  const size_t row = (size_t{width} + 7) / 8;
  // Full rows are required here because the sampler below indexes the data unchecked.
  if (uint64_t{row} * height > item.data.size()) {
    error = AtOffset(item.offset) + "mask data shorter than its size";
    return false;
  }
  const Affine toDrawing = RasterPlacement(V(item, 0), V(item, 1), {V(item, 5), V(item, 6), V(item, 7), V(item, 8), V(item, 9), V(item, 10)});
  return DrawRaster(
      toDrawing, width, height,
      [&](uint32_t u, uint32_t v, Rgb& out) {
        // Polarity 1 paints where the bit is clear: the black pixels of a
        // black-on-white source under ROP 0xB8 (source white keeps the
        // destination, black takes the brush); polarity 0 where it is set.
        const bool set = (item.data[v * row + u / 8] & (0x80 >> (u % 8))) != 0;
        out = m_brush.colour;
        return set != polarity;
      },
      error);
}

bool Renderer::DrawGlyph(double x, double y, uint32_t address, std::string& error) {
  const auto found = m_glyphs.find(address);
  if (found == m_glyphs.end()) {
    // Only a warning, so one missing glyph does not cost the rest of the page.
    Warn("a glyph placed at an address that holds none is not drawn");
    return true;
  }
  return DrawGlyphDefinition(x, y, found->second, error);
}

// Draws a glyph either as a bitmap or as an outline. Stored glyphs arrive here through DrawGlyph,
// while DE passes its glyph straight in without storing it.
bool Renderer::DrawGlyphDefinition(double x, double y, const GlyphDefinition& g, std::string& error) {
  if (g.bitmap) {
    // Bitmap glyphs take one drawing unit a pixel, shifted from the given position by their own
    // origin.
    const Affine at{1, 0, 0, 1, x + g.originX, y + g.originY};
    if (g.compressed) {
      Warn("glyphs coded by the outside compression module are drawn as their frame");
      return DrawFrame(at, g.width, g.height, error);
    }
    return DrawRaster(
        at, g.width, g.height,
        [&](uint32_t u, uint32_t v, Rgb& out) {
          const size_t i = size_t{v} * g.bytesPerRow + u / 8;
          out = m_brush.colour;
          // Bits beyond the row's bytes or the end of the data count as clear, so short glyph data
          // draws less and is not read past its end.
          return u / 8 < g.bytesPerRow && i < g.rows.size() && (g.rows[i] & (0x80 >> (u % 8)));
        },
        error);
  }
  // Outline point types: 1 move, 2 line, 4 Bezier through three points,
  // 5 close, 6 end.
  std::vector<Polygon> polys;
  size_t p = 0;
  const size_t points = g.points.size() / 2;
  auto pt = [&](size_t k) { return Point{x + g.points[2 * k], y + g.points[2 * k + 1]}; };
  // Each type takes its points from one shared sequence; a type lacking enough points, or a line
  // or curve before any move, is passed over. Type 5 needs no action because FillPolygons closes
  // every contour.
  for (uint8_t type : g.types) {
    if (type == 6) break;
    if (type == 1 && p < points) {
      polys.push_back({pt(p++)});
    } else if (type == 2 && p < points && !polys.empty()) {
      polys.back().push_back(pt(p++));
    } else if (type == 4 && p + 3 <= points && !polys.empty()) {
      // The curve begins at the last point placed and is drawn as 16 chords. Its own start is not
      // added again, so s runs from 1.
      const Point a = polys.back().back(), b = pt(p), c = pt(p + 1), d = pt(p + 2);
      for (int s = 1; s <= 16; ++s) {
        const double t = s / 16.0, u = 1 - t;
        polys.back().push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                                u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
      }
      p += 3;
    }
  }
  const Affine dev = DeviceMatrix();
  for (Polygon& poly : polys)
    for (Point& q : poly) q = dev.Apply(q.x, q.y);
  // Nonzero winding keeps overlapping strokes of a letter filled, while an inner contour drawn the
  // opposite way stays open.
  FillPolygons(polys, false, m_brush, nullptr);
  return true;
}

// Device-font runs show as boxes, one a glyph, an advance wide.
void Renderer::DrawTextBoxes(const Item& item) {
  // Mode 1 gives one advance for the whole run; other modes give a count and then that many
  // advances. The index must end just past them, where the run's length follows.
  const int mode = static_cast<int>(V(item, 2));
  std::vector<double> advances;
  size_t i = 3;
  if (mode == 1) {
    advances.push_back(V(item, i++));
  } else {
    const size_t k = static_cast<size_t>(V(item, i++));
    for (size_t j = 0; j < k; ++j) advances.push_back(V(item, i++));
  }
  // Two units of the length make one glyph, so a length of 10 gives 5 boxes.
  const size_t glyphs = static_cast<size_t>(V(item, i)) / 2;
  double x = V(item, 0);
  const double y = V(item, 1);
  const double common = advances.empty() ? 10.0 : std::fabs(advances[0]);
  const Affine dev = DeviceMatrix();
  // The text matrix takes the glyphs' em square to drawing units; without
  // one the advance stands for the size.
  const Affine& em = m_textMatrix;
  // Length of the em's horizontal side in drawing units.
  const double size = std::hypot(em.a, em.b);
  std::vector<Polygon> boxes;
  // The cap keeps an absurd length from producing boxes without end.
  for (size_t g = 0; g < glyphs && g < 100000; ++g) {
    const double step = mode == 1 ? common : (g < advances.size() ? advances[g] : common);
    if (size > 0) {
      // A box of the glyph's advance (0.6 em without one) by 0.7 em above
      // the baseline, turned as the text matrix turns.
      const double w = step != 0 ? std::fabs(step) * 0.8 / size : 0.6, h = 0.7;
      auto at = [&](double u, double v) { return dev.Apply(x + em.a * u + em.c * v, y + em.b * u + em.d * v); };
      boxes.push_back({at(0, h), at(w, h), at(w, 0), at(0, 0)});
    } else {
      const double w = std::max(1.0, std::fabs(step) * 0.8), h = std::max(1.0, common);
      boxes.push_back({dev.Apply(x, y - h), dev.Apply(x + w, y - h), dev.Apply(x + w, y), dev.Apply(x, y)});
    }
    // The signed step moves the position, so a run may go leftwards, while the box widths above
    // use its absolute value.
    x += step;
  }
  const double saved = m_lineWidth;
  m_lineWidth = 0;
  Stroke(boxes, std::vector<bool>(boxes.size(), true), m_brush.colour);
  m_lineWidth = saved;
}

// The tests stand in a set order: operators valid outside a page, then the page check, then pure
// state changes, then Canvas and whatever needs pixels. A new operator must go into the group that
// fits, or it may be dropped outside a page or run without a canvas. Unknown operators are
// ignored.
bool Renderer::Apply(const Item& item, bool& pageDone, std::string& error) {
  pageDone = false;
  if (item.kind != Item::Kind::Operator) return true;
  const std::string code(item.code, 2);
  if (code == "Ec") return BeginPage(item, error);
  if (code == "DH" || code == "DL") {
    // DL counts addresses in steps of 64, so 3 means 192. DM does the same, which lets both forms
    // share one map.
    const uint32_t address = code == "DH" ? static_cast<uint32_t>(V(item, 0)) : static_cast<uint32_t>(V(item, 0)) * 64;
    const auto old = m_glyphs.find(address);
    // The replaced glyph's length comes off before the limit is tested, so redefining a glyph does
    // not count it twice.
    if (old != m_glyphs.end()) m_glyphBytes -= old->second.length;
    if (m_glyphBytes + item.glyph.length > kMaxGlyphMemory) {
      error = AtOffset(item.offset) + "glyph memory beyond the reader's limit";
      return false;
    }
    m_glyphBytes += item.glyph.length;
    m_glyphs[address] = item.glyph;
    return true;
  }
  // The text matrix holds from page to page until the job changes it.
  if (code == "Db") {
    m_textMatrix = {V(item, 0), V(item, 1), V(item, 2), V(item, 3), 0, 0};
    return true;
  }
  if (code == "AV") {
    m_palette = item.palette;
    return true;
  }
  if (!m_inPage) {
    static const char* const kDrawing[] = {"BD", "CG", "Cg", "Cc", "Cq", "Cp", "DI", "Di", "DM",
                                          "Dm", "DC", "Dc", "DD", "Dd", "DE"};
    for (const char* d : kDrawing)
      if (code == d) Warn("drawing outside a page is not shown");
    return true;
  }
  // AA tells the device which way the placed pages read; the sheet stays
  // as Ec feeds it and Aa alone places the drawing on it.
  if (code == "AA") return true;
  if (code == "Aa") {
    // Replaces the matrix instead of adding to it, so repeated Aa operators do not build up.
    m_matrix = {V(item, 0), V(item, 1), V(item, 2), V(item, 3), V(item, 4), V(item, 5)};
    return true;
  }
  if (code == "AD" || code == "Ad") {
    m_lineWidth = V(item, 0);
    return true;
  }
  if (code == "AJ") {
    m_fillRule = static_cast<int>(V(item, 0));
    return true;
  }
  if (code == "AK") {
    m_paintMode = static_cast<int>(V(item, 0));
    return true;
  }
  if (code == "AM" || code == "AN" || code == "AO" || code == "An" || code == "Ao" || code == "AQ") {
    // Position of the target number: AM starts with it, the hatch and pattern forms put an origin
    // x, y before it. AQ has its which-colour value in between, so 1 is used to make the colour
    // space and components line up, and its target is read from 0.
    const size_t at = code == "AM" ? 0 : code == "AQ" ? 1 : 2;
    const uint8_t target = static_cast<uint8_t>(V(item, code == "AQ" ? 0 : at));
    const uint8_t space = static_cast<uint8_t>(V(item, at + 1));
    std::vector<double> bytes;
    const size_t n = space == 3 ? 1 : 3;
    for (size_t k = 0; k < n; ++k) {
      double v = V(item, at + 2 + k);
      // Real components run from 0 to 1 and are brought to the byte scale: 0.5 becomes 128. Colour
      // clamps whatever lies outside.
      if (item.values.size() > at + 2 + k && item.values[at + 2 + k].real) v = std::round(v * 255);
      bytes.push_back(v);
    }
    Paint& paint = Target(target);
    const Rgb colour = Colour(space, bytes);
    if (code == "AQ") {
      // The pattern's background: which-colour 1 paints it, 2 leaves it clear.
      paint.opaque = V(item, 1) == 1;
      paint.background = colour;
      if (target == 3) {
        m_ropPattern.opaque = paint.opaque;
        m_ropPattern.background = colour;
      }
      return true;
    }
    // The background the last AQ set stays for the target's next brush.
    const bool opaque = paint.opaque;
    const Rgb back = paint.background;
    // A fresh Paint clears leftovers such as old pattern bits, which is why the background is
    // saved above and put back below.
    paint = Paint{};
    paint.colour = colour;
    paint.opaque = opaque;
    paint.background = back;
    if (code == "AN" || code == "An") {
      paint.kind = Paint::Kind::Hatch;
      paint.hatch = static_cast<int>(V(item, at + 2 + n));
    } else if (code == "AO" || code == "Ao") {
      paint.kind = Paint::Kind::Pattern;
      paint.width = static_cast<uint32_t>(V(item, at + 3 + n));
      paint.height = static_cast<uint32_t>(V(item, at + 4 + n));
      paint.bits = item.data;
    }
    if (paint.kind != Paint::Kind::Solid) {
      paint.originX = V(item, 0);
      paint.originY = V(item, 1);
    }
    if (target == 3) m_ropPattern = paint;
    return true;
  }
  if (code == "AP") {
    // x, y, target, space, 8 bits, width, height, 1, length; the pixels.
    Paint& paint = Target(static_cast<uint8_t>(V(item, 2)));
    const bool opaque = paint.opaque;
    const Rgb back = paint.background;
    paint = Paint{};
    paint.kind = Paint::Kind::Bitmap;
    paint.grayBitmap = V(item, 3) == 3;
    paint.width = static_cast<uint32_t>(V(item, 5));
    paint.height = static_cast<uint32_t>(V(item, 6));
    paint.bits = item.data;
    paint.originX = V(item, 0);
    paint.originY = V(item, 1);
    paint.opaque = opaque;
    paint.background = back;
    if (static_cast<uint8_t>(V(item, 2)) == 3) m_ropPattern = paint;
    return true;
  }
  if (code == "AL") {
    m_ropKind = static_cast<int>(V(item, 0));
    m_rop = static_cast<uint32_t>(V(item, 1));
    return true;
  }
  if (code == "AE" || code == "AF") {
    const int v = static_cast<int>(V(item, 0));
    (code == "AE" ? m_cap : m_join) = v >= 1 && v <= 3 ? v : 1;
    return true;
  }
  if (code == "AG" || code == "Ag") {
    // A miter is at least as long as the line is wide, so a limit below 1 would have no meaning.
    m_miterLimit = std::max(1.0, V(item, 0));
    return true;
  }
  if (code == "AH" || code == "Ah") {
    // Style 6 carries its dash; any other style draws solid.
    m_dash.clear();
    m_dashOffset = 0;
    if (V(item, 0) == 6 && item.values.size() >= 3) {
      m_dashOffset = V(item, 1);
      const size_t count = static_cast<size_t>(V(item, 2));
      // Stops at the operands really present, so a count that is too large adds no zero dashes.
      for (size_t k = 0; k < count && 3 + k < item.values.size(); ++k) m_dash.push_back(V(item, 3 + k));
    }
    return true;
  }
  if (code == "AR") {
    m_clip.clear();
    return true;
  }
  // Everything below needs page pixels, the clip masks for their size included. ED passes here
  // too, so a page with no drawing is still delivered, white.
  if (!Canvas(error)) return false;
  if (code == "AB" || code == "Ab" || code == "AC") {
    std::vector<uint8_t> mask(size_t{m_page.width} * m_page.height, 0);
    const Affine dev = DeviceMatrix();
    std::vector<Polygon> polys;
    if (code == "AC") {
      polys = m_path;
      for (Polygon& p : polys)
        for (Point& q : p) q = dev.Apply(q.x, q.y);
    } else {
      const double l = V(item, 0), t = V(item, 1), r = V(item, 2), b = V(item, 3);
      polys.push_back({dev.Apply(l, t), dev.Apply(r, t), dev.Apply(r, b), dev.Apply(l, b)});
    }
    // Reuses the fill to mark the mask, so a clip edge covers exactly the pixels a fill of the
    // same shape would.
    FillPolygons(polys, code == "AC" && m_fillRule == 1, Paint{}, &mask);
    // A new clip only narrows the present one; AR is the way to widen it again within a page. A
    // shape without area leaves a mask of zeros, which hides everything, unlike an empty m_clip.
    if (!m_clip.empty())
      for (size_t k = 0; k < mask.size(); ++k) mask[k] &= m_clip[k];
    m_clip = std::move(mask);
    return true;
  }
  if (code == "BA") {
    m_path.clear();
    m_closed.clear();
    m_pathPoints = 0;
    return true;
  }
  if (code == "BB" || code == "Bb") {
    AddPoint(V(item, 0), V(item, 1), true);
  } else if (code == "BP" || code == "Bp" || code == "B0" || code == "BU" || code == "Bu") {
    const size_t n = static_cast<size_t>(V(item, 0));
    if (m_pathPoints + n * 3 > kMaxPathPoints) {
      error = AtOffset(item.offset) + "path beyond the reader's limit of points";
      return false;
    }
    if (code == "BU" || code == "Bu") {
      for (size_t s = 0; s < n; ++s) {
        // Has to be a copy, since AddPoint moves m_current with every chord while the formula
        // still needs the curve's start.
        const Point a = m_current;
        const Point b{V(item, 1 + 6 * s), V(item, 2 + 6 * s)}, c{V(item, 3 + 6 * s), V(item, 4 + 6 * s)},
            d{V(item, 5 + 6 * s), V(item, 6 + 6 * s)};
        for (int k = 1; k <= 16; ++k) {
          const double t = k / 16.0, u = 1 - t;
          AddPoint(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                   u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y, false);
        }
      }
    } else {
      for (size_t k = 0; k < n; ++k) {
        double x = V(item, 1 + 2 * k), y = V(item, 2 + 2 * k);
        // Each offset counts from the point before it, because AddPoint has already moved
        // m_current: from (5, 5), offsets (1, 0) and (1, 0) give (6, 5) and (7, 5).
        if (code == "B0") {
          x += m_current.x;
          y += m_current.y;
        }
        AddPoint(x, y, false);
      }
    }
  } else if (code == "BC") {
    // Matters to strokes, which then draw the closing segment and join it; fills close every
    // polygon anyway.
    if (!m_closed.empty()) m_closed.back() = true;
  } else if (code == "BD") {
    PaintPath(m_path, m_closed);
  } else if (code == "CG" || code == "Cg") {
    const double l = V(item, 0), t = V(item, 1), r = V(item, 2), b = V(item, 3);
    PaintPath({{{l, t}, {r, t}, {r, b}, {l, b}}}, {true});
  } else if (code == "Cc") {
    Polygon ellipse;
    // The ellipse becomes 72 sides of 5 degrees each, around the centre in values 0 and 1 with the
    // half axes in values 2 and 3.
    for (int k = 0; k < 72; ++k) {
      const double a = k * 2 * M_PI / 72;
      ellipse.push_back({V(item, 0) + V(item, 2) * std::cos(a), V(item, 1) + V(item, 3) * std::sin(a)});
    }
    PaintPath({ellipse}, {true});
  } else if (code == "Cq") {
    return DrawImage(item, error);
  } else if (code == "Cp") {
    return DrawMask(item, error);
  } else if (code == "DI" || code == "Di") {
    return DrawGlyph(V(item, 0), V(item, 1), static_cast<uint32_t>(V(item, 2)), error);
  } else if (code == "DM" || code == "Dm") {
    return DrawGlyph(V(item, 0), V(item, 1), static_cast<uint32_t>(V(item, 2)) * 64, error);
  } else if (code == "DE") {
    return DrawGlyphDefinition(V(item, 0), V(item, 1), item.glyph, error);
  } else if (code == "DC" || code == "Dc" || code == "DD" || code == "Dd") {
    DrawTextBoxes(item);
  } else if (code == "ED") {
    // The canvas stays filled after the page closes, because Render hands it out only once Apply
    // has returned.
    m_inPage = false;
    pageDone = true;
  }
  return true;
}

}  // namespace

// On false the outputs keep their old values, so the caller has to supply its own fallback.
bool PaperOfCode(uint8_t code, double& widthMm, double& heightMm) {
  for (const PaperSize& paper : kPapers)
    if (paper.code == code) {
      widthMm = paper.width / 10.0;
      heightMm = paper.height / 10.0;
      return true;
    }
  return false;
}

// Replaces only the first %d, as plain text and not as a printf format: "p%d.png" with 3 gives
// "p3.png". A pattern without it gives every page the same name.
std::string PageFileName(const std::string& pattern, int number) {
  const size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(number) + pattern.substr(at + 2);
}

// Pages are handed over as soon as they are finished, so those before a failing item have already
// reached the callback. A page still open when the stream ends is not delivered.
bool Render(std::span<const uint8_t> bytes, const RenderOptions& options,
            const std::function<bool(const Page&, int, std::string&)>& page, std::string& error,
            std::vector<std::string>& warnings) {
  RzlReader reader(bytes);
  Renderer renderer(options, warnings);
  Item item;
  int number = 0;
  while (reader.Next(item)) {
    bool done = false;
    if (!renderer.Apply(item, done, error)) return false;
    if (done) {
      // Numbers start at 1, and a callback returning false stops the run with the error it set.
      if (!page(renderer.Current(), ++number, error)) return false;
    }
  }
  // Next returns false both at the end and on a read failure; only the reader's error text tells
  // them apart.
  error = reader.Error();
  return error.empty();
}

bool WritePng(const Page& page, const std::string& path, std::string& error) {
  png_image image;
  // libpng's simplified interface expects the structure zeroed and its version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = page.width;
  image.height = page.height;
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed without padding, as Canvas lays them
  // out.
  if (!png_image_write_to_file(&image, path.c_str(), 0, page.rgb.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace otrzl
