// Where a stamp goes on the page and the text stamps: the watermark's text
// or time stamp with its border, and the header and footer items.

#include "ui/printtime/PageStamp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/ddm/JobDataEscapes.h"
#include "pf/ddm/Watermark.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/PaperInfo.h"

namespace Otui {

namespace {

// Works out where the copies of a stamp fall on the page and draws text stamps there with GDI. For
// a watermark, StampWatermarkOnPage reads the record and picks position and area, then passes it
// to the bitmap or the text path; the text path lightens the colour, scales the font and calls
// DrawStampText. That measures the text, adds room for a border and has ComputeStampLayout turn
// box, angle and position into a StampLayout. The layout is the shared result: MapStampPoint and
// ComputeBorderShape apply its rotation, shift and grid to each copy, and zero columns and rows in
// it mean a single copy.
struct PositionName {
  const char* option;
  WatermarkPosition code;
};
// The high byte is the column, 1 to 3 from the left, and the low byte the row, 1 to 3 from the
// top: 0x302 is the right edge at middle height. ComputeStampLayout takes the codes apart again.
constexpr PositionName kPositions[] = {
    {"LeftTop", 0x101}, {"Top", 0x201},    {"RightTop", 0x301},   {"Left", 0x102},        {"Center", 0x202},
    {"Right", 0x302},   {"LeftBottom", 0x103}, {"Bottom", 0x203}, {"RightBottom", 0x303},
};

// The most copies a repeated stamp draws, whatever the area.
constexpr uint64_t kMostCopies = 134217727;

// Moves the renderer's origin for what is drawn next. The caller must subtract the same offset
// from its coordinates, or the shift counts twice.
void SendPaperOffset(HDC hdc, LONG x, LONG y) {
  INT32 offset[2] = {x, y};
  ExtEscape(hdc, static_cast<int>(Otpf::RZLESC_SETPAPEROFFSET), sizeof offset, reinterpret_cast<LPCSTR>(offset), 0,
            nullptr);
}

}  // namespace

// The edges may come in either order; the absolute difference keeps the sizes from going negative.
StampSize GetStampArea(const PageStampInfo& info, bool inPlace) {
  const FLOAT* r = inPlace ? info.inPlace : info.shifted;
  return StampSize{std::fabs(r[2] - r[0]), std::fabs(r[3] - r[1])};
}

// The user's shift of the watermark, scaled to the area. On false `offset` is left untouched, so
// the caller has to supply its own default.
bool ComputeStampOffset(const StampPlacement& placement, StampSize area, StampPoint& offset) {
  Otpf::IDeviceModelMgr* model = placement.model;
  const DEVMODEW* devmode = placement.devmode;
  if (model == nullptr || devmode == nullptr) return false;
  const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  const char* paper = nullptr;
  if (FAILED(model->GetOptionFromDevmode(devmode, size, "PaperSize", &paper)) || paper == nullptr || *paper == 0)
    return false;
  Otpf::ImageableEdges edges;
  if (!Otpf::ReadImageableEdges(model, paper, edges)) return false;
  // The extents as the device counts them: the far edge less twice the near
  // one. The cores count the vertical edges from the paper's top or, as
  // their imageable areas do, from its bottom: the near edge is the nearer.
  const LONG nearY = std::min(edges.top, edges.bottom), farY = std::max(edges.top, edges.bottom);
  float ex = static_cast<float>(edges.right - 2 * edges.left);
  float ey = static_cast<float>(farY - 2 * nearY);
  const char* orientation = nullptr;
  // The edges were looked up by paper name alone, so the turn of the page is applied here; an
  // orientation that cannot be read counts as not landscape.
  if (SUCCEEDED(model->GetOptionFromDevmode(devmode, size, "Orientation", &orientation)) && orientation != nullptr &&
      std::string(orientation) == "Landscape")
    std::swap(ex, ey);
  ex /= 100;
  ey /= 100;
  // Both extents are divisors below.
  if (ex <= 0 || ey <= 0) return false;
  LONG horizontal = 0, vertical = 0;
  if (FAILED(Otpf::GetOptionInt(*model, "wmHorizontal", horizontal)) ||
      FAILED(Otpf::GetOptionInt(*model, "wmVertical", vertical)))
    return false;
  // Edges of 100 and 2200 give 2200 - 200 = 2000, then 20; a setting of 5 on an area 4000 wide
  // shifts by 5 * 4000 / 20 = 1000.
  offset.x = static_cast<float>(horizontal) * area.width / ex;
  offset.y = static_cast<float>(vertical) * area.height / ey;
  return true;
}

// Fills the layout and returns how many copies to draw. `object` is the unrotated box, border
// included; the bounds of the turned box decide both the grid's steps and the alignment.
uint32_t ComputeStampLayout(const StampPlacement& placement, StampSize area, StampSize object, SHORT angle,
                            INT32 border, WatermarkPosition position, StampLayout& layout) {
  const float w = object.width, h = object.height;
  const float theta = static_cast<float>(angle * 3.1415926536 / 180);
  // With y growing downwards this matrix turns counterclockwise for a positive angle, the same
  // sense as a GDI font's escapement.
  layout.m11 = std::cos(theta);
  layout.m12 = std::sin(theta);
  layout.m21 = -std::sin(theta);
  layout.m22 = std::cos(theta);
  float bw = 0, bh = 0;
  if (border == kBorderCircle) {
    // The circle stays where it is whatever the angle.
    bw = w;
    bh = h;
    // Chosen so that the box's centre maps onto itself: only the text inside turns, and the
    // circle's bounds stay w by h.
    layout.tx = w / 2 - (w / 2 * std::cos(theta) + h / 2 * std::sin(theta));
    layout.ty = h / 2 - (-w / 2 * std::sin(theta) + h / 2 * std::cos(theta));
  } else {
    // Folds an angle of 0 to 360 into 0 to 90, since the bounds depend only on the tilt: 120
    // becomes 60, 200 becomes 20, 300 becomes 60. A 100 by 20 box at 90 degrees thus has bounds of
    // 20 by 100.
    const int a = angle <= 90 ? angle : angle <= 180 ? 180 - angle : angle <= 270 ? angle - 180 : 360 - angle;
    const float phi = static_cast<float>(a) / 180 * 3.1415925f;
    const float s = std::sin(phi), c = std::cos(phi);
    bw = w * c + h * s;
    bh = w * s + h * c;
    // Rotation about the origin leaves part of the box at negative coordinates. Each quadrant's
    // shift brings the upper left of its bounds back to zero: at 90 degrees y runs from -w to 0,
    // so ty is w.
    if (angle <= 90) {
      layout.tx = 0;
      layout.ty = w * s;
    } else if (angle <= 180) {
      layout.tx = w * c;
      layout.ty = w * s + h * c;
    } else if (angle <= 270) {
      layout.tx = w * c + h * s;
      layout.ty = h * c;
    } else {
      layout.tx = h * s;
      layout.ty = 0;
    }
  }
  layout.stepX = layout.stepY = 0;
  layout.columns = layout.rows = 0;
  if (position == kStampRepeated && bw > 0 && bh > 0) {
    layout.stepX = bw;
    layout.stepY = bh;
    // Rounds up, so that the last copy may run over the edge rather than leave a gap: 1000 over
    // steps of 300 gives 3, and as 900 falls short, 4. The limit is applied before the cast
    // because a WORD holds no more than 0xFFFF.
    const auto count = [](float extent, float step) {
      const double whole = std::min<double>(std::floor(extent / step), 0xFFFF);
      WORD n = static_cast<WORD>(whole);
      if (extent > n * step && n < 0xFFFF) ++n;
      return n;
    };
    layout.columns = count(area.width, bw);
    layout.rows = count(area.height, bh);
    // One copy a device pixel at most: a tiny object does not flood the page.
    const uint64_t pixels = std::max<uint64_t>(
        1, static_cast<uint64_t>(std::max(area.width, 0.0f)) * static_cast<uint64_t>(std::max(area.height, 0.0f)));
    // Widened first: two WORDs multiply as int, which 65535 * 65535 would overflow.
    const uint64_t copies = static_cast<uint64_t>(layout.columns) * layout.rows;
    // Columns and rows keep their full counts when a limit cuts the copies, so the grid fills row
    // by row from the top and stops early.
    return static_cast<uint32_t>(std::min({copies, kMostCopies, pixels}));
  }
  // A single copy; an object without width or height is drawn once at its place.
  StampPoint offset;
  // The shift belongs to the watermark's settings, so header and footer items skip it; a failed
  // lookup also means no shift.
  if (placement.mode == kStampHeaderFooter || !ComputeStampOffset(placement, area, offset)) offset = StampPoint{};
  // Aligns the turned bounds, not the plain box: with an area of 1000 and bounds of 200, the
  // centre adds 400 and the right 800. Left adds nothing.
  switch ((position >> 8) & 0xF) {
    case 2: layout.tx += area.width / 2 - bw / 2; break;
    case 3: layout.tx += area.width - bw; break;
    default: break;
  }
  layout.tx += offset.x;
  switch (position & 0xF) {
    case 2: layout.ty += area.height / 2 - bh / 2; break;
    case 3: layout.ty += area.height - bh; break;
    default: break;
  }
  // Subtracted because y grows downwards: a positive vertical setting moves the stamp up.
  layout.ty -= offset.y;
  return 1;
}

// Rotates and shifts a point of the box, then moves it to copy `index` of the grid. An index
// beyond the grid gives -1 and leaves `result` as it was; for a single copy the index is ignored.
int MapStampPoint(const StampLayout& layout, StampPoint point, uint32_t index, StampPoint& result) {
  float x = point.x * layout.m11 + point.y * layout.m12 + layout.tx;
  float y = point.x * layout.m21 + point.y * layout.m22 + layout.ty;
  if (layout.columns != 0 || layout.rows != 0) {
    // The test for zero columns guards the division below, and the 64-bit sum keeps a large index
    // from wrapping.
    if (layout.columns == 0 || static_cast<uint64_t>(index) + 1 > static_cast<uint64_t>(layout.columns) * layout.rows)
      return -1;
    // Copies run along a row first: with 4 columns, index 5 is the second column of the second
    // row.
    x += static_cast<float>(index % layout.columns) * layout.stepX;
    y += static_cast<float>(index / layout.columns) * layout.stepY;
  }
  result = StampPoint{x, y};
  return 0;
}

// The outline is inset by half the pen's width, because GDI centres the line on its path and would
// otherwise draw outside the box. A circle sets only points 0 and 2, the corners of its bounding
// rectangle; a square sets all four.
BorderShape ComputeBorderShape(const StampLayout& layout, INT32 border, uint32_t index, StampSize box, int penWidth) {
  BorderShape shape;
  const float half = static_cast<float>(penWidth) / 2;
  if (border == kBorderCircle) {
    StampPoint centre;
    MapStampPoint(layout, StampPoint{box.width / 2, box.height / 2}, index, centre);
    // Built from the mapped centre, as an ellipse's rectangle cannot be turned. A box of 100 with
    // a pen of 4 centred at 50 runs from 2 to 98.
    shape.points[0] = POINT{static_cast<LONG>(centre.x - box.width / 2 + half + 0.5f),
                            static_cast<LONG>(centre.y - box.height / 2 + half + 0.5f)};
    shape.points[2] = POINT{static_cast<LONG>(centre.x + box.width / 2 - half + 0.5f),
                            static_cast<LONG>(centre.y + box.height / 2 - half + 0.5f)};
    return shape;
  }
  const float pw = static_cast<float>(penWidth);
  const StampPoint corners[4] = {{half, half},
                                 {half + box.width - pw, half},
                                 {half + box.width - pw, half + box.height - pw},
                                 {half, half + box.height - pw}};
  for (int i = 0; i < 4; ++i) {
    StampPoint mapped;
    MapStampPoint(layout, corners[i], index, mapped);
    shape.points[i] = POINT{static_cast<LONG>(mapped.x), static_cast<LONG>(mapped.y)};
  }
  return shape;
}

// An unreadable or unknown name repeats the stamp over the area.
WatermarkPosition ReadWatermarkPosition(Otpf::IDeviceModelMgr* model) {
  std::string option;
  if (model == nullptr || FAILED(model->GetOptionString("wmPosition", option))) return kStampRepeated;
  for (const PositionName& row : kPositions)
    if (option == row.option) return row.code;
  return kStampRepeated;
}

// A border that cannot be read means none, but a readable value other than "Off" and "Circle"
// means a square.
INT32 ReadWatermarkBorder(Otpf::IDeviceModelMgr* model) {
  std::string option;
  if (model == nullptr || FAILED(model->GetOptionString("wmBorder", option))) return kBorderNone;
  if (option == "Off") return kBorderNone;
  return option == "Circle" ? kBorderCircle : kBorderSquare;
}

// Moves the channel towards white: 100 at density 40 becomes 100 + 155 * 60 / 100 = 193; density
// 100 keeps it and 0 gives 255. The density must lie in 0 to 100.
BYTE LightenChannel(BYTE channel, int density) {
  return static_cast<BYTE>(channel + (255 - channel) * (100 - density) / 100);
}

COLORREF LightenColor(COLORREF color, int density) {
  // Beyond the range the result would leave a byte and wrap: channel 0 at density 150 comes to
  // -127, stored as 129.
  density = std::clamp(density, 0, 100);
  return RGB(LightenChannel(GetRValue(color), density), LightenChannel(GetGValue(color), density),
             LightenChannel(GetBValue(color), density));
}

// Turns the record's point sizes into device pixels: 12 points at 600 dpi become -100, negative so
// that GDI takes it as character height. The angle setting is in degrees and the font's in tenths,
// hence 45 gives 450; if it cannot be read, the record's own angle stays.
LOGFONTW PrepareWatermarkFont(Otpf::IDeviceModelMgr* model, const LOGFONTW& font, int resolution) {
  LOGFONTW prepared = font;
  prepared.lfHeight = -MulDiv(font.lfHeight, resolution, 72);
  prepared.lfWidth = -MulDiv(font.lfWidth, resolution, 72);
  LONG angle = 0;
  if (model != nullptr && SUCCEEDED(Otpf::GetOptionInt(*model, "wmAngle", angle)))
    prepared.lfEscapement = prepared.lfOrientation = angle * 10;
  return prepared;
}

bool DrawStampText(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD, WatermarkPosition position,
                   const LOGFONTW& font, const WCHAR* text, COLORREF color, INT32, INT32, INT32 border, WORD inPlace) {
  // Nothing to measure, nothing to place.
  if (text == nullptr || *text == 0) return true;
  // Everything changed below, from the mapping mode to the clipping, goes back with RestoreDC; a
  // failed save returns 0 and skips the restore.
  const int saved = SaveDC(hdc);
  SetMapMode(hdc, MM_TEXT);
  SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  SetViewportOrgEx(hdc, 0, 0, nullptr);
  SetBkMode(hdc, TRANSPARENT);
  SelectClipRgn(hdc, nullptr);
  HFONT created = CreateFontIndirectW(&font);
  HGDIOBJ oldFont = created != nullptr ? SelectObject(hdc, created) : nullptr;
  RECT measured{};
  // DT_CALCRECT only fills in the rectangle and draws nothing. The font must already be selected,
  // since the size is measured with it.
  DrawTextW(hdc, text, -1, &measured, DT_CALCRECT | DT_NOCLIP);
  float w = static_cast<float>(measured.right - measured.left);
  const float h = static_cast<float>(measured.bottom - measured.top);
  if (font.lfItalic != 0) w += h * 0.2679492f;  // the slant, tan 15 degrees
  const StampSize area = GetStampArea(info, inPlace != 0);
  POINT windowOrigin{};
  GetWindowOrgEx(hdc, &windowOrigin);
  int penWidth = 0;
  HPEN pen = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  StampSize box{w, h};
  StampPoint inside{};
  if (border != kBorderNone) {
    const double k = font.lfWeight == FW_BOLD ? 0.07 : 0.06;
    // Relies on the negative height PrepareWatermarkFont yields: at -100 the pen is 7 wide for
    // bold and 6 otherwise.
    penWidth = static_cast<int>(-font.lfHeight * k + 0.5);
    pen = CreatePen(PS_SOLID, penWidth, color);
    if (pen != nullptr) oldPen = SelectObject(hdc, pen);
    // The border is drawn after the text, so a filled shape would cover it.
    oldBrush = SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
    if (border == kBorderCircle) {
      // The text's diagonal is the smallest circle that holds it, and the pen is added on both
      // sides: 300 by 400 with a pen of 6 gives 500 + 12 = 512.
      const float side = std::sqrt(w * w + h * h) + 2.0f * static_cast<float>(penWidth);
      box = StampSize{side, side};
    } else {
      box = StampSize{w * 1.2f + static_cast<float>(penWidth), h * 1.2f + static_cast<float>(penWidth)};
    }
    // Centres the text in the box: a box of 366 around a text of 300 leaves 33 on each side.
    inside = StampPoint{(box.width - w) / 2, (box.height - h) / 2};
  }
  // Back from tenths to whole degrees, so the box turns by the same angle as the glyphs.
  const SHORT angle = static_cast<SHORT>(std::trunc(font.lfEscapement / 10.0 + 0.5));
  StampLayout layout;
  const uint32_t copies = ComputeStampLayout(placement, area, box, angle, border, position, layout);
  // GDI subtracts the window origin from logical coordinates; adding it here cancels that out.
  layout.tx += static_cast<float>(windowOrigin.x);
  layout.ty += static_cast<float>(windowOrigin.y);
  SetROP2(hdc, R2_COPYPEN);
  SetTextColor(hdc, color);
  const int length = static_cast<int>(std::char_traits<WCHAR>::length(text));
  // The first copy's place is the reference for the offsets of the repeated ones.
  StampPoint first{};
  MapStampPoint(layout, inside, 0, first);
  for (uint32_t i = 0; i < copies; ++i) {
    StampPoint at{};
    if (MapStampPoint(layout, inside, i, at) != 0) break;
    LONG sentX = 0, sentY = 0;
    bool sent = false;
    // Each repeated copy is drawn at the first one's coordinates, with its distance sent as the
    // offset: a copy at 150.6 with the first at 10.3 sends 140 and draws at 10. A single copy
    // sends its whole place unless it is drawn in place, where nothing is sent and the coordinates
    // carry it.
    if (position == kStampRepeated) {
      sentX = static_cast<LONG>(at.x - first.x);
      sentY = static_cast<LONG>(at.y - first.y);
      sent = true;
    } else if (inPlace == 0) {
      sentX = static_cast<LONG>(first.x);
      sentY = static_cast<LONG>(first.y);
      sent = true;
    }
    if (sent) SendPaperOffset(hdc, sentX, sentY);
    TextOutW(hdc, static_cast<int>(at.x) - sentX, static_cast<int>(at.y) - sentY, text, length);
    if (border == kBorderNone) continue;
    BorderShape shape = ComputeBorderShape(layout, border, i, box, penWidth);
    // The border takes the same offset as the text, or the two would drift apart.
    for (POINT& p : shape.points) p = POINT{p.x - sentX, p.y - sentY};
    if (border == kBorderCircle)
      Ellipse(hdc, shape.points[0].x, shape.points[0].y, shape.points[2].x, shape.points[2].y);
    else
      Polygon(hdc, shape.points, 4);
  }
  // The old objects are selected back first, because GDI objects must not be deleted while a
  // device context holds them. The hollow brush is a stock object and needs no deletion.
  if (oldFont != nullptr) SelectObject(hdc, oldFont);
  if (oldBrush != nullptr) SelectObject(hdc, oldBrush);
  if (oldPen != nullptr) SelectObject(hdc, oldPen);
  if (created != nullptr) DeleteObject(created);
  if (pen != nullptr) DeleteObject(pen);
  if (saved != 0) RestoreDC(hdc, saved);
  return true;
}

bool StampTextWatermark(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                        const Otpf::WatermarkRecord& record, WatermarkPosition position, WORD inPlace) {
  std::string options;
  // Only whether the feature can be read matters; its value is not looked at.
  if (placement.model == nullptr || FAILED(placement.model->GetOptionString("WatermarkOptions", options)))
    return false;
  const COLORREF color = LightenColor(record.color, record.density);
  const LOGFONTW font = PrepareWatermarkFont(placement.model, record.font, resolution);
  const INT32 border = ReadWatermarkBorder(placement.model);
  return DrawStampText(placement, hdc, info, resolution, position, font, record.text, color, 0, 0, border, inPlace);
}

bool StampWatermarkOnPage(const StampTarget& target, const PageStampInfo& info) {
  if (target.model == nullptr || target.devmode == nullptr) return false;
  const WORD resolution = static_cast<WORD>(target.devmode->dmPrintQuality);
  Otpf::WatermarkRecord record{};
  Otpf::CWatermarkInfo watermark(*target.model);
  if (!watermark.GetWatermark(record)) return false;
  WatermarkPosition position = kStampRepeated;
  WORD inPlace = 0;
  // A record that repeats over the whole page ignores the position setting and uses the shifted
  // area. Otherwise the in-place area applies, even when an unreadable position falls back to
  // repeating.
  if (!record.repeatOnWholePage) {
    position = ReadWatermarkPosition(target.model);
    inPlace = 1;
  }
  const StampPlacement placement{target.model, target.devmode, kStampWatermark};
  // Type 1 is a bitmap; all other types are drawn as text.
  if (record.type == 1)
    return StampBitmapWatermark(placement, target.hdc, info, resolution, record, position, inPlace);
  return StampTextWatermark(placement, target.hdc, info, resolution, record, position, inPlace);
}

}  // namespace Otui
