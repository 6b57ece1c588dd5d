// The PCL XL back end: a path as the byte-coded operators that set the
// colour space, pen and brush, build the path and paint it.

#include <algorithm>

#include "ui/drawing/XDriver.h"

namespace Otpf {

namespace {

// Coordinates are signed 16 bits in the stream: a point beyond them is kept
// at the edge rather than wrapped to the other side of the page.
INT16 PclCoordinate(INT32 value) { return static_cast<INT16>(std::clamp<INT32>(value, -32768, 32767)); }

// Writes one lead byte, then x and y with the low byte first. The cast to UINT16 comes after the
// clamp, so the shifts split the two's complement pattern: -1 goes out as FF FF, and 40000, held
// at 32767, as FF 7F.
void PutPclXy(std::vector<BYTE>& out, INT32 x, INT32 y) {
  const auto cx = static_cast<UINT16>(PclCoordinate(x)), cy = static_cast<UINT16>(PclCoordinate(y));
  out.insert(out.end(), {0xD3, static_cast<BYTE>(cx), static_cast<BYTE>(cx >> 8), static_cast<BYTE>(cy),
                         static_cast<BYTE>(cy >> 8)});
}

void PutPclRgb(std::vector<BYTE>& out, COLORREF color) {
  out.insert(out.end(), {0xC8, 0xC0, 0x03, GetRValue(color), GetGValue(color), GetBValue(color)});
}

}  // namespace

bool CXDriverPCL::GetResolution(const DeviceBlock* device, INT32& x, INT32& y) {
  return DevmodeResolution(device, x, y);
}

bool CXDriverPCL::StrokeAndFillPath(const DeviceBlock*, const PathPoints* points, const BrushRecord* penBrush,
                                    const PenSpec* pen, const BrushRecord* fill) {
  // A null or empty path is refused before anything reaches the sink.
  if (points == nullptr || points->empty()) return false;
  std::vector<BYTE> out = {0xC0, 0x02, 0xF8, 0x03, 0x6A};  // eRGB SetColorSpace
  // The width field has 16 bits, so a negative width becomes 0 and 70000 becomes 65535. Without a
  // pen the width is 2.
  const auto width = static_cast<UINT16>(pen != nullptr ? std::clamp<INT32>(pen->width, 0, 0xFFFF) : 2);
  out.insert(out.end(), {0xC1, static_cast<BYTE>(width), static_cast<BYTE>(width >> 8), 0xF8, 0x4B, 0x7A});
  // FillPath passes no pen brush, so its outline takes the fill colour.
  const BrushRecord* penColor = penBrush != nullptr ? penBrush : fill;
  if (penColor != nullptr) {
    PutPclRgb(out, penColor->color);
    out.insert(out.end(), {0xF8, 0x0B, 0x79});
  } else {
    out.insert(out.end(), {0xC0, 0x00, 0xF8, 0x05, 0x79});
  }
  if (fill != nullptr) {
    PutPclRgb(out, fill->color);
    out.insert(out.end(), {0xF8, 0x0B, 0x63});
  } else {
    out.insert(out.end(), {0xC0, 0x00, 0xF8, 0x04, 0x63});
  }
  out.push_back(0x85);  // NewPath
  const PathPoints& p = *points;
  for (size_t i = 0; i < p.size(); ++i) {
    // Index of the last point this piece uses. A curve moves it two points on, and the loop
    // resumes behind it.
    size_t last = i;
    // The close bit is masked off first, so a closing line-to (3) is still drawn as a line-to (2).
    switch (p[i].type & ~PT_CLOSEFIGURE) {
      case PT_MOVETO:
        PutPclXy(out, p[i].x, p[i].y);
        out.insert(out.end(), {0xF8, 0x4C, 0x6B});
        break;
      case PT_LINETO:
        PutPclXy(out, p[i].x, p[i].y);
        out.insert(out.end(), {0xF8, 0x45, 0x9B});
        break;
      case PT_BEZIERTO:
        // A Bezier point without two more behind it draws no curve.
        if (i + 2 < p.size()) {
          PutPclXy(out, p[i].x, p[i].y);
          out.insert(out.end(), {0xF8, 0x51});
          PutPclXy(out, p[i + 1].x, p[i + 1].y);
          out.insert(out.end(), {0xF8, 0x52});
          PutPclXy(out, p[i + 2].x, p[i + 2].y);
          out.insert(out.end(), {0xF8, 0x45, 0x93});
          last = i + 2;
        }
        break;
      default: break;
    }
    // The close bit is read from the last point used, which for a curve is its end point.
    if ((p[last].type & PT_CLOSEFIGURE) != 0) out.push_back(0x84);  // CloseSubPath
    i = last;
  }
  out.push_back(0x86);  // PaintPath
  // The stream is collected locally and handed over in one append, whose result is the method's
  // result.
  return AppendBytes(out.data(), static_cast<UINT32>(out.size()));
}

// The null fill selects the brush form without colour bytes.
bool CXDriverPCL::StrokePath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                             const PenSpec* pen) {
  return StrokeAndFillPath(device, points, penBrush, pen, nullptr);
}

bool CXDriverPCL::FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) {
  return StrokeAndFillPath(device, points, nullptr, nullptr, fill);
}

bool CXDriverPCL::DrawBitmap(const DeviceBlock*, const RECT&, const ImageRef&, DWORD) { return false; }

}  // namespace Otpf
