// The sink operations every back end shares, and the screen back end.

#include "ui/drawing/XDriver.h"

#include <cstring>

#include "ui/drawing/Graphics.h"

namespace Otpf {

void CXDriver::AttachSpooler(CXSpooler* sink) {
  if (sink != nullptr && sink->GetBuffer() != nullptr) {
    // Emptied to zeros: the whole block travels, nothing of what it held may.
    std::memset(sink->GetBuffer()->data, 0, sink->GetBuffer()->length);
    // Reset only after the clearing above, which takes its byte count from it.
    sink->GetBuffer()->length = 0;
  }
  m_sink = sink;
}

// Nothing to append is success even with no sink attached; real bytes without a sink return false.
bool CXDriver::AppendBytes(const void* bytes, UINT32 count) {
  if (bytes == nullptr || count == 0) return true;
  return m_sink != nullptr && GrowBuffer_Append(m_sink->Buffer(), bytes, count);
}

bool CXDriver::AppendString(std::string_view text) {
  if (text.empty()) return true;
  return m_sink != nullptr && GrowBuffer_Append(m_sink->Buffer(), text.data(), text.size());
}

// The single print quality serves both axes, so 600 gives 600 by 600. On false, x and y keep what
// the caller had in them.
bool CXDriver::DevmodeResolution(const DeviceBlock* device, INT32& x, INT32& y) {
  if (device == nullptr || device->devmode == nullptr) return false;
  x = y = device->devmode->dmPrintQuality;
  return true;
}

bool CXDriverDisp::GetResolution(const DeviceBlock*, INT32& x, INT32& y) {
  const GDIInfo screen;
  x = screen.m_dpiX;
  y = screen.m_dpiY;
  return true;
}

bool CXDriverDisp::StrokePath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                              const PenSpec* pen) {
  if (device == nullptr || points == nullptr || penBrush == nullptr || pen == nullptr) return false;
  return DrawPath(*device, *points, penBrush, pen, nullptr, Mode::Stroke);
}

bool CXDriverDisp::StrokeAndFillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                                     const PenSpec* pen, const BrushRecord* fill) {
  if (device == nullptr || points == nullptr || penBrush == nullptr || pen == nullptr || fill == nullptr) return false;
  return DrawPath(*device, *points, penBrush, pen, fill, Mode::StrokeAndFill);
}

// The pen arguments are passed as null, which works because DrawPath reads them only in the two
// stroking modes.
bool CXDriverDisp::FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) {
  if (device == nullptr || points == nullptr || fill == nullptr) return false;
  return DrawPath(*device, *points, nullptr, nullptr, fill, Mode::Fill);
}

// Replays the points as a GDI path, then paints it with a pen and brush made for this one call.
// The callers have checked the pointers their mode needs, so nothing is checked again here.
bool CXDriverDisp::DrawPath(const DeviceBlock& device, const PathPoints& points, const BrushRecord* penBrush,
                            const PenSpec* pen, const BrushRecord* fill, Mode mode) {
  HDC dc = device.dc;
  if (!BeginPath(dc)) return false;
  for (size_t i = 0; i < points.size(); ++i) {
    size_t last = i;  // the segment's last point
    // The close flag is combined with the type: a closing line is 2 + 1 = 3, which matches no case
    // until the flag is masked off.
    switch (points[i].type & ~PT_CLOSEFIGURE) {
      case PT_LINETO: LineTo(dc, points[i].x, points[i].y); break;
      case PT_BEZIERTO:
        // A curve takes three points from the list. One cut short at the end is skipped, as
        // reading on would pass the end.
        if (i + 2 < points.size()) {
          const POINT curve[3] = {{points[i].x, points[i].y},
                                  {points[i + 1].x, points[i + 1].y},
                                  {points[i + 2].x, points[i + 2].y}};
          PolyBezierTo(dc, curve, 3);
          last = i + 2;
        }
        break;
      case PT_MOVETO: MoveToEx(dc, points[i].x, points[i].y, nullptr); break;
      default: break;
    }
    // A curve carries the flag on its end point, two after i, so it is read from last.
    if ((points[last].type & PT_CLOSEFIGURE) != 0) CloseFigure(dc);
    i = last;
  }
  if (!EndPath(dc)) return false;
  HPEN madePen = nullptr;
  HBRUSH madeBrush = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  if (mode != Mode::Fill) {
    madePen = CreatePen(pen->style, pen->width, penBrush->color);
    oldPen = SelectObject(dc, madePen);
  }
  if (mode != Mode::Stroke) {
    // The screen draws the fill's colour only: a hatch shows as its colour.
    madeBrush = CreateSolidBrush(fill->color);
    oldBrush = SelectObject(dc, madeBrush);
  }
  // The leading :: is needed, as the unqualified names would find this class's own methods.
  const BOOL drawn = mode == Mode::Stroke ? ::StrokePath(dc) : mode == Mode::Fill ? ::FillPath(dc) : ::StrokeAndFillPath(dc);
  // GDI objects cannot be deleted while selected, so the old ones go back first.
  if (oldPen != nullptr) SelectObject(dc, oldPen);
  if (oldBrush != nullptr) SelectObject(dc, oldBrush);
  if (madePen != nullptr) DeleteObject(madePen);
  if (madeBrush != nullptr) DeleteObject(madeBrush);
  return drawn != FALSE;
}

bool CXDriverDisp::DrawBitmap(const DeviceBlock* device, const RECT& rect, const ImageRef& image, DWORD rop) {
  if (device == nullptr || image.header == nullptr || image.pixels == nullptr) return false;
  // The colour table, where the format has one, must follow the header directly in memory, since
  // only the header's address is passed.
  const int drawn = StretchDIBits(device->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0,
                                  0, image.header->biWidth, image.header->biHeight, image.pixels,
                                  reinterpret_cast<const BITMAPINFO*>(image.header), DIB_RGB_COLORS, rop);
  return drawn != 0 && drawn != GDI_ERROR;
}

}  // namespace Otpf
