/*
 * Draws the watermark described by m_record, a text or a bitmap, once or tiled over the page, and
 * reports its size and place. The font, text, border and box are measured in layout pixels first.
 * ComputeAnchor then turns the chosen position into an offset from the centre, and SetPlacement
 * writes the whole transform into the graphics before the paths are filled or the bitmap is drawn.
 * The reporting methods share these measurements with the drawing ones, so a change to one
 * calculation moves both the picture and the reported rectangle.
 */
#include "ui/drawing/WatermarkPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Otpf {

namespace {

// One unit in the last place below the single-precision number nearest to pi.
constexpr float kPainterPi = 3.1415925f;
// Inches in a whole millimetre; ComputeAnchor divides by 10 as well, so an offset of 254 tenths
// comes to one inch.
constexpr float kMillimetreTenthsToInches = 0.03937008f;
constexpr INT32 kHatchOfTransparency = 1;

// Cuts towards zero, so callers add 0.5 to round a positive value half up. The value must fit an
// INT32, or the conversion is undefined.
INT32 TruncToInt32(double v) { return static_cast<INT32>(v); }

bool IsTextWatermark(INT32 type) { return type == 0 || type == 2; }

}  // namespace

struct CWatermarkPainter::TextBox {
  explicit TextBox(const CGraphics& graphics) : frame(graphics), text(graphics) {}
  CPath frame;
  CPath text;
};

CWatermarkPainter::CWatermarkPainter(CGraphics& graphics, HDC measuringDc, INT32 pageWidth, INT32 pageHeight,
                                     const RECT& area, const RECT& insets)
    : m_graphics(graphics),
      m_measuringDc(measuringDc),
      m_pageWidth(pageWidth),
      m_pageHeight(pageHeight),
      m_area(area),
      m_insets(insets),
      m_layout(std::make_unique<GDIInfo>()) {}

CWatermarkPainter::~CWatermarkPainter() = default;

// Takes the record's font size as points and gives layout pixels: with a font scale of 1 and 96
// dots per inch a height of 36 becomes -48. The minus sign asks GDI for the character height, and
// GetBorderWidth relies on it.
LOGFONTW CWatermarkPainter::GetDeviceLogFont() const {
  LOGFONTW font = m_record.font;
  font.lfWidth = -MulDiv(TruncToInt32(font.lfWidth * m_fontScale + 0.5f), m_layout->m_dpiX, 72);
  font.lfHeight = -MulDiv(TruncToInt32(font.lfHeight * m_fontScale + 0.5f), m_layout->m_dpiY, 72);
  return font;
}

SIZE CWatermarkPainter::MeasureText() const {
  const LOGFONTW logFont = GetDeviceLogFont();
  HFONT font = CreateFontIndirectW(&logFont);
  HGDIOBJ old = font != nullptr ? SelectObject(m_measuringDc, font) : nullptr;
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures, and DT_NOPREFIX keeps ampersands as ordinary characters.
  DrawTextW(m_measuringDc, m_record.text, -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  if (old != nullptr) SelectObject(m_measuringDc, old);
  if (font != nullptr) DeleteObject(font);
  SIZE size{r.right - r.left, r.bottom - r.top};
  if (logFont.lfItalic == 1) size.cx += TruncToInt32(size.cy * 0.2679492);  // tan 15 degrees
  return size;
}

// Seven hundredths of the font height at weight 700, otherwise six; the negative factors cancel
// the negative lfHeight. A bitmap has no border and gets 0.
float CWatermarkPainter::GetBorderWidth() const {
  if (!IsTextWatermark(m_record.type)) return 0;
  const LOGFONTW font = GetDeviceLogFont();
  return static_cast<float>(font.lfHeight) * (font.lfWeight == 700 ? -0.07f : -0.06f) * m_zoom;
}

// For a text of 300 by 400 and a border width of 20, the rectangle gives 380 by 500. The circle
// takes the text's diagonal plus the border as its diameter, 500 + 20 = 520 on both sides.
SIZE CWatermarkPainter::MeasureBox() const {
  const SIZE text = MeasureText();
  const float e = GetBorderWidth();
  if (m_record.border == 0) return text;
  if (m_record.border == 2) return SIZE{TruncToInt32(text.cx * 1.2f + e), TruncToInt32(text.cy * 1.2f + e)};
  const INT32 squares = text.cx * text.cx + text.cy * text.cy;
  const INT32 side = TruncToInt32(e + std::sqrt(static_cast<double>(squares)));
  return SIZE{side, side};
}

SIZE CWatermarkPainter::GetRotatedBounds(INT32 w, INT32 h) const {
  const INT32 angle = m_record.angle;
  // Folds the angle into 0 to 90, where sine and cosine are not negative, because a box has the
  // same bounds at the mirrored angles: 120 and 300 both become 60, 200 becomes 20.
  INT32 a = angle;
  if (angle > 270) a = 360 - angle;
  else if (angle > 180) a = angle - 180;
  else if (angle > 90) a = 180 - angle;
  const float r = static_cast<float>(a) / 180 * kPainterPi;
  const float c = std::cos(r), s = std::sin(r);
  return SIZE{TruncToInt32(w * c + h * s), TruncToInt32(w * s + h * c)};
}

// Gives the box centre as an offset from the centre, x to the right and y upwards. Positions 0 to
// 8 run row by row from the top left; another value uses the plain offsets. In an area 800 wide, a
// box 100 wide without insets, offsets or border has x = 50 - 400 = -350 on the left and 350 on
// the right.
CWatermarkPainter::Anchor CWatermarkPainter::ComputeAnchor(INT32 w, INT32 h) const {
  const float hx = static_cast<float>(m_record.horizontal) * kMillimetreTenthsToInches * m_layout->m_dpiX / 10;
  const float vy = static_cast<float>(m_record.vertical) * kMillimetreTenthsToInches * m_layout->m_dpiY / 10;
  const float a = GetBorderWidth() * 0.5f;
  const INT32 W2 = (m_area.right - m_area.left) / 2, H2 = (m_area.bottom - m_area.top) / 2;
  const INT32 w2 = w / 2, h2 = h / 2;
  const RECT& in = m_insets;
  const INT32 position = m_record.position;
  if (position < 0 || position > 8) return Anchor{hx, vy};
  Anchor at{};
  switch (position % 3) {
    case 0: at.x = w2 + hx + a - W2 + in.left; break;
    case 1: at.x = in.left + hx - in.right; break;
    default: at.x = W2 - in.right + hx - w2 - a; break;
  }
  switch (position / 3) {
    case 0: at.y = H2 - in.top + vy - h2 - a; break;
    case 1: at.y = in.bottom + vy - in.top; break;
    default: at.y = h2 + vy + a - H2 + in.bottom; break;
  }
  return at;
}

// Each step applies after the ones before it, so their order is a point's path: box centred on the
// origin, y turned upwards, rotation, zoom, anchor, y turned down again, page centre, device
// resolution. The anchor is therefore not zoomed. Without rotation, at zoom 1 and equal
// resolutions, on a page of 800 by 600 with x 10 and y 30, the corner (0, 0) of a 100 by 40 box
// lands at (360, 250).
bool CWatermarkPainter::SetPlacement(POINT origin, float x, float y, INT32 angle) {
  CGraphics& g = m_graphics;
  // Starts afresh, or the placement of the previous tile would still be in effect.
  g.m_transform = XFORM{1, 0, 0, 1, 0, 0};
  g.Translate(static_cast<float>(origin.x), static_cast<float>(origin.y));
  g.Scale(1, -1);
  const float r = static_cast<float>(angle) / 180 * kPainterPi;
  const XFORM rotation{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
  XFORM rotated;
  if (CombineTransform(&rotated, &g.m_transform, &rotation)) g.m_transform = rotated;
  g.Scale(m_zoom, m_zoom);
  g.Translate(x, y);
  g.Scale(1, -1);
  g.Translate(static_cast<float>(m_pageWidth / 2), static_cast<float>(m_pageHeight / 2));
  g.Scale(static_cast<float>(g.m_resX) / static_cast<float>(m_layout->m_dpiX),
          static_cast<float>(g.m_resY) / static_cast<float>(m_layout->m_dpiY));
  return true;
}

// Lightens towards white first and turns grey second, as DrawBitmapWatermark does with its pixels.
// Pure red at density 40 becomes (255, 153, 153), and its grey is (765 + 918 + 153) / 10 = 183.
COLORREF CWatermarkPainter::GetEffectiveColor() const {
  const INT32 density = m_record.density;
  auto lighten = [density](INT32 c) { return static_cast<BYTE>(c + (255 - c) * (100 - density) / 100); };
  BYTE r = lighten(GetRValue(m_record.color)), g = lighten(GetGValue(m_record.color)),
       b = lighten(GetBValue(m_record.color));
  if (!m_color) r = g = b = static_cast<BYTE>((3 * r + 6 * g + b) / 10);
  return RGB(r, g, b);
}

std::unique_ptr<CBrush> CWatermarkPainter::MakeBrush() const {
  if (m_transparent) return std::make_unique<CHatchBrush>(kHatchOfTransparency, GetEffectiveColor());
  return std::make_unique<CSolidBrush>(GetEffectiveColor());
}

// A circle covers the same square at any angle, so only the other boxes need their rotated bounds.
SIZE CWatermarkPainter::AnchorBox(SIZE box) const {
  return m_record.border == 1 ? box : GetRotatedBounds(box.cx, box.cy);
}

bool CWatermarkPainter::BuildTextBox(INT32 W, INT32 H, bool tiled, TextBox& box) {
  const CFont font(GetDeviceLogFont());
  const float e = GetBorderWidth(), f = e / 2;
  const SIZE text = MeasureText();
  const RECT inner{TruncToInt32(f + 0.5f), TruncToInt32(f + 0.5f), TruncToInt32(W - f + 0.5f),
                   TruncToInt32(H - f + 0.5f)};
  const RECT outer{TruncToInt32(0.5f - f), TruncToInt32(0.5f - f), TruncToInt32(W + f + 0.5f),
                   TruncToInt32(H + f + 0.5f)};
  const float tenth = (1.2f - 1) / 2;
  POINT origin{0, 0};
  if (m_record.border == 2 || m_record.border == 1) {
    const bool square = m_record.border == 2;
    // A ring: one rectangle or ellipse reversed inside the other.
    const RECT& first = tiled ? inner : outer;
    const RECT& second = tiled ? outer : inner;
    square ? box.frame.AddRectangle(first) : box.frame.AddEllipse(first);
    // Must come before the second outline is added, so that only the first turns round and the two
    // run in opposite directions.
    box.frame.Reverse();
    square ? box.frame.AddRectangle(second) : box.frame.AddEllipse(second);
    // The text sits in the middle of the frame's ring: a tenth of its size
    // and half the ring's width from the square's outer edge, or centred in
    // the circle. (Moved by the whole ring's width, the text would run over
    // the frame's right and lower side.)
    const float half = tiled ? 0 : 0.5f;
    // For a text 300 wide and a border width of 20 this is 30 + 10 = 40, which leaves 40 on the
    // right of the 380 that MeasureBox gives.
    if (square) origin = POINT{TruncToInt32(tenth * text.cx + f + half), TruncToInt32(tenth * text.cy + f + half)};
    else origin = POINT{TruncToInt32((W - text.cx) / 2 + 0.5f), TruncToInt32((H - text.cy) / 2 + 0.5f)};
  }
  box.text.AddText(WString(m_record.text), font, origin);
  return true;
}

// An empty path counts as drawn: without a border there is no frame. FillPath stands before && so
// that the text is still tried after the frame has failed.
bool CWatermarkPainter::FillTextBox(const TextBox& box, const CBrush& brush) {
  bool drawn = true;
  if (!box.frame.Points().empty()) drawn = m_graphics.FillPath(brush, box.frame) && drawn;
  if (!box.text.Points().empty()) drawn = m_graphics.FillPath(brush, box.text) && drawn;
  return drawn;
}

bool CWatermarkPainter::DrawTextBox(INT32 W, INT32 H) {
  TextBox box(m_graphics);
  BuildTextBox(W, H, false, box);
  return FillTextBox(box, *MakeBrush());
}

bool CWatermarkPainter::DrawTextWatermark() {
  if (!m_graphics.HasDriver()) return false;
  if (m_record.text[0] == 0) return true;
  const SIZE box = MeasureBox();
  if (m_record.repeatOnWholePage) return DrawTextTiled(box.cx, box.cy);
  // Uses the unrotated box, since the rotation turns it about its centre; the anchor below needs
  // the rotated bounds instead.
  const POINT origin{-(box.cx / 2), -(box.cy / 2)};
  const SIZE anchorBox = AnchorBox(box);
  const Anchor at = ComputeAnchor(anchorBox.cx, anchorBox.cy);
  SetPlacement(origin, at.x, at.y, m_record.angle);
  return DrawTextBox(box.cx, box.cy);
}

std::vector<POINT> CWatermarkPainter::BuildTileGrid(INT32 w, INT32 h) const {
  // A step of nothing would never end the grid: one copy then.
  if (w <= 0 || h <= 0) return {POINT{0, 0}};
  std::vector<POINT> tiles;
  // Copies run down each column, and the last ones may reach past the page so that no strip stays
  // bare: a page of 100 by 50 with steps of 40 by 30 gets 3 * 2 = 6.
  for (INT32 x = 0; x < m_pageWidth; x += w)
    for (INT32 y = 0; y < m_pageHeight; y += h) tiles.push_back(POINT{x, y});
  return tiles;
}

bool CWatermarkPainter::DrawTextTiled(INT32 W, INT32 H) {
  const SIZE anchorBox = AnchorBox(SIZE{W, H});
  const float f = GetBorderWidth() / 2;
  const INT32 v = TruncToInt32(f + 0.5f);
  TextBox box(m_graphics);
  BuildTextBox(W, H, true, box);
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const INT32 W2 = (m_area.right - m_area.left) / 2, H2 = (m_area.bottom - m_area.top) / 2;
  bool drawn = true;
  // The grid steps by the rotated bounds, so turned copies keep clear of each other. Only the
  // transform changes from tile to tile; half the border width shifts the whole grid right and
  // down.
  for (const POINT& tile : BuildTileGrid(anchorBox.cx, anchorBox.cy)) {
    SetPlacement(POINT{-(W / 2), -(H / 2)}, static_cast<float>(v + tile.x + anchorBox.cx / 2 - W2),
                 static_cast<float>(H2 - tile.y - anchorBox.cy / 2 - v), m_record.angle);
    drawn = FillTextBox(box, *brush) && drawn;
  }
  return drawn;
}

SIZE CWatermarkPainter::GetBitmapSize(const CBitmap& bitmap) const {
  constexpr double kMetresToInches = 0.03937007859349251;
  const double scale = m_record.scale;
  // 378 pixels at 3780 per metre are 0.1 metre or 3.937 inches, which at 96 dots per inch and a
  // scale of 100 is 378 again. perMetre must not be 0.
  const auto side = [scale](INT32 pixels, INT32 perMetre, INT32 dpi) {
    return TruncToInt32(static_cast<double>(pixels) / perMetre * 1000 * kMetresToInches * dpi * scale / 100 + 0.5);
  };
  return SIZE{side(bitmap.m_width, bitmap.m_xPixelsPerMetre, m_layout->m_dpiX),
              side(bitmap.m_height, bitmap.m_yPixelsPerMetre, m_layout->m_dpiY)};
}

bool CWatermarkPainter::DrawBitmapWatermark() {
  if (!m_graphics.HasDriver()) return false;
  if (m_record.bitmapFile[0] == 0) return true;
  CBitmap bitmap{WString(m_record.bitmapFile)};
  if (!bitmap.Load(m_graphics)) return false;
  bitmap.ApplyDensity(m_record.density);
  if (!m_color) bitmap.ConvertToGray();
  if (m_record.scale == 0) return false;
  const SIZE size = GetBitmapSize(bitmap);
  if (m_record.repeatOnWholePage) return DrawBitmapTiled(bitmap, size.cx, size.cy);
  const Anchor at = ComputeAnchor(size.cx, size.cy);
  SetPlacement(POINT{-(size.cx / 2), -(size.cy / 2)}, at.x, at.y, 0);
  return m_graphics.DrawBitmap(bitmap, RECT{0, 0, size.cx, size.cy});
}

// Chooses how far to shrink the bitmap before it is drawn many times. g0 leaves about as many
// pixels as 15 full copies hold, whatever the tile count: 60 tiles give 0.5. fit brings all tiles
// together down to the budget and is used when even those 15 copies exceed it. With fewer than 15
// tiles g0 is above 1, which CBitmap::Scale takes as no change.
double CWatermarkPainter::TileReduction(INT32 bw, INT32 bh, size_t tiles) const {
  const auto n = static_cast<float>(tiles);
  const float s = m_record.scale;
  const float M = static_cast<float>(kTilePixelBudget);
  const float E = std::min(bw * 0.0039f * 200 * s / 100 * bh * 0.0039f * 200 * s / 100 * n, M);
  const float g0 = std::sqrt(15 / n);
  const float P = bw * g0 * bh * g0 * n;
  const double fit = std::sqrt(kTilePixelBudget / bw / bh / static_cast<double>(tiles));
  if (P > M) return fit;
  if (E > P) {
    if (static_cast<double>(bw) * bh * static_cast<double>(tiles) <= kTilePixelBudget) return 1;
    return E == M ? fit : g0;
  }
  return g0;
}

double CWatermarkPainter::TileScale(INT32 bw, INT32 bh, size_t tiles) const {
  double factor = TileReduction(bw, bh, tiles);
  if (!(factor > 0 && factor < 1)) return factor;
  // The reduced sides are rounded half up: shrink the factor until the
  // rounded image stays within the budget too.
  const auto pixels = [&](double f) {
    const double w = std::max(1.0, std::floor(bw * f + 0.5)), h = std::max(1.0, std::floor(bh * f + 0.5));
    return w * h * static_cast<double>(tiles);
  };
  // Each step takes off 0.2 percent, about 12 percent at most in all. The limit ends the loop when
  // sides held at one pixel keep the total above the budget.
  for (int i = 0; i < 64 && pixels(factor) > kTilePixelBudget; ++i) factor *= 0.998;
  return factor;
}

bool CWatermarkPainter::DrawBitmapTiled(CBitmap& bitmap, INT32 w, INT32 h) {
  const std::vector<POINT> tiles = BuildTileGrid(w, h);
  // Reduces the pixels only; the copies are still drawn at w by h, so their size on the page stays
  // the same.
  bitmap.Scale(TileScale(bitmap.m_width, bitmap.m_height, tiles.size()));
  const INT32 W2 = (m_area.right - m_area.left) / 2, H2 = (m_area.bottom - m_area.top) / 2;
  bool drawn = true;
  for (const POINT& tile : tiles) {
    SetPlacement(POINT{-(w / 2), -(h / 2)}, static_cast<float>(w / 2 - W2 + tile.x),
                 static_cast<float>(H2 - tile.y - h / 2), 0);
    drawn = m_graphics.DrawBitmap(bitmap, RECT{0, 0, w, h}) && drawn;
  }
  return drawn;
}

bool CWatermarkPainter::GetWatermarkExtent(RECT* out) {
  if (out == nullptr) return false;
  *out = RECT{0, 0, 0, 0};
  if (IsTextWatermark(m_record.type)) {
    const SIZE box = AnchorBox(MeasureBox());
    *out = RECT{0, 0, box.cx, box.cy};
    return true;
  }
  CBitmap bitmap{WString(m_record.bitmapFile)};
  if (!bitmap.Load(m_graphics)) return false;
  const SIZE size = GetBitmapSize(bitmap);
  *out = RECT{0, 0, size.cx, size.cy};
  return true;
}

bool CWatermarkPainter::GetPlacedRect(RECT* out) {
  if (out == nullptr || m_record.repeatOnWholePage || (m_record.horizontal == 0 && m_record.vertical == 0))
    return false;
  SIZE box{};
  if (IsTextWatermark(m_record.type)) {
    box = AnchorBox(MeasureBox());
  } else {
    CBitmap bitmap{WString(m_record.bitmapFile)};
    if (!bitmap.Load(m_graphics)) return false;
    box = GetBitmapSize(bitmap);
  }
  const Anchor at = ComputeAnchor(box.cx, box.cy);
  // The anchor's y points up and the rectangle's down, hence the minus sign. On a page of 800 by
  // 600, a 100 by 40 box with anchor (10, 30) gets left 360 and top 250, as SetPlacement puts it.
  const float top = static_cast<float>(m_pageHeight / 2) - at.y - static_cast<float>(box.cy / 2);
  const float left = static_cast<float>(m_pageWidth / 2) + at.x - static_cast<float>(box.cx / 2);
  const INT32 m = TruncToInt32(GetBorderWidth() * 0.5f + 0.5f);
  *out = RECT{TruncToInt32(left - m), TruncToInt32(top - m), TruncToInt32(box.cx + left + m),
              TruncToInt32(box.cy + top + m)};
  return true;
}

bool CWatermarkPainter::DrawOutlinedTextBox(INT32 W, INT32 H) {
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float e = GetBorderWidth();
  const SIZE text = MeasureText();
  CPen pen;
  // Brings the border width from layout to device pixels: 6 at 96 dots per inch becomes 600 * 6 /
  // 96 = 37.5 at 600, rounded to 38.
  pen.m_width = TruncToInt32(static_cast<float>(m_graphics.m_resY) * e / static_cast<float>(m_layout->m_dpiY) + 0.5f);
  BrushRecord record{};
  brush->GetLogBrush(record);
  pen.m_kind = brush->GetBrushType() == 1 ? 1 : 0;
  pen.m_color = record.color;
  pen.m_hatchIndex = record.hatchIndex;
  CPath frame(m_graphics), textPath(m_graphics);
  POINT origin{0, 0};
  bool drawn = true;
  if (m_record.border == 2) {
    frame.AddRectangle(RECT{0, 0, W, H});
    drawn = m_graphics.StrokePath(pen, frame);
    origin =
        POINT{TruncToInt32((1.2f - 1) / 2 * text.cx + e + 0.5f), TruncToInt32((1.2f - 1) / 2 * text.cy + e + 0.5f)};
  } else if (m_record.border == 1) {
    frame.AddEllipse(RECT{0, 0, W, H});
    drawn = m_graphics.StrokePath(pen, frame);
    origin = POINT{TruncToInt32((W - text.cx) / 2 + e / 2 + 0.5f), TruncToInt32((H - text.cy) / 2 + e / 2 + 0.5f)};
  }
  textPath.AddText(WString(m_record.text), CFont(GetDeviceLogFont()), origin);
  if (!textPath.Points().empty()) drawn = m_graphics.FillPath(*brush, textPath) && drawn;
  return drawn;
}

bool CWatermarkPainter::DrawDragImage() {
  if (m_zoom == 1.0f || !m_graphics.HasDriver()) return false;
  if (!IsTextWatermark(m_record.type)) {
    if (m_record.bitmapFile[0] == 0) return true;
    CBitmap bitmap{WString(m_record.bitmapFile)};
    if (!bitmap.Load(m_graphics)) return false;
    bitmap.ApplyDensity(m_record.density);
    if (!m_color) bitmap.ConvertToGray();
    const SIZE size = GetBitmapSize(bitmap);
    SetPlacement(POINT{-(size.cx / 2), -(size.cy / 2)}, 0, 0, 0);
    return m_graphics.DrawBitmap(bitmap, RECT{0, 0, size.cx, size.cy});
  }
  if (m_record.text[0] == 0) return true;
  // GetBorderWidth contains the zoom, which is divided out again for the offset. The first copy is
  // moved by it to the right and down, as y points up in SetPlacement.
  const float d = GetBorderWidth() / m_zoom;
  const SIZE box = MeasureBox();
  const POINT origin{-(box.cx / 2), -(box.cy / 2)};
  SetPlacement(origin, d, -d, m_record.angle);
  // The grey copy goes first so that the blue one lies over it. MakeBrush takes the colour from
  // the record, so it is set before each pass.
  m_record.color = RGB(0xC8, 0xC8, 0xC8);
  bool drawn = DrawOutlinedTextBox(box.cx, box.cy);
  SetPlacement(origin, 0, 0, m_record.angle);
  m_record.color = 0xFF0000;
  drawn = DrawOutlinedTextBox(box.cx, box.cy) && drawn;
  return drawn;
}

}  // namespace Otpf
