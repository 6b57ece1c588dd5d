#pragma once
// The drawing back ends: the screen back end draws a path or a bitmap on a
// device context with GDI; the PostScript and PCL XL back ends write the
// page-description text or bytes of it into a byte sink. The records they
// take are the drawing layer's (Graphics.h).

#include <string_view>
#include <vector>

#include <windows.h>
#include "ui/drawing/GrowBuffer.h"

namespace Otpf {

class IDeviceModelMgr;

// One point of a path, with GDI's path point type: 6 move-to, 2 line-to,
// 4 Bezier-to (three points per curve), bit 0 closes the figure.
struct PathPoint {
  INT32 x;
  INT32 y;
  BYTE type;
};
using PathPoints = std::vector<PathPoint>;

struct BrushRecord {
  INT32 kind;        // 0 solid, 1 hatched
  COLORREF color;    // red in the low byte
  INT32 hatchIndex;  // -1 for a solid brush
};

struct PenSpec {
  INT32 style;  // always 0, solid
  INT32 width;  // device units
};

struct DeviceBlock {
  IDeviceModelMgr* manager = nullptr;
  const DEVMODEW* devmode = nullptr;  // none for the screen
  HDC dc = nullptr;
};

// An image as the back ends take it: a 40-byte header of 24 bits per pixel
// (and 4 reserved bytes), then the rows, bottom row first, blue, green, red.
struct ImageRef {
  const BITMAPINFOHEADER* header = nullptr;
  const BYTE* pixels = nullptr;
};

class IXDriver {
 public:
  virtual ~IXDriver() = default;
  virtual bool GetResolution(const DeviceBlock* device, INT32& x, INT32& y) = 0;
  virtual bool EndDraw() = 0;
  virtual bool StrokePath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                          const PenSpec* pen) = 0;
  virtual bool StrokeAndFillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                                 const PenSpec* pen, const BrushRecord* fill) = 0;
  virtual bool FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) = 0;
  virtual bool DrawBitmap(const DeviceBlock* device, const RECT& rect, const ImageRef& image, DWORD rop) = 0;
  virtual void AttachSpooler(CXSpooler* sink) = 0;
  virtual bool AppendBytes(const void* bytes, UINT32 count) = 0;
  virtual bool AppendString(std::string_view text) = 0;
};

// What every back end shares: the sink it appends to (not owned).
class CXDriver : public IXDriver {
 public:
  // Empties the sink and keeps it.
  void AttachSpooler(CXSpooler* sink) override;
  bool AppendBytes(const void* bytes, UINT32 count) override;
  bool AppendString(std::string_view text) override;
  bool EndDraw() override { return true; }

 protected:
  // A printer's resolution: the devmode's print quality on both axes; false
  // without a devmode.
  static bool DevmodeResolution(const DeviceBlock* device, INT32& x, INT32& y);

  CXSpooler* m_sink = nullptr;
};

// The screen: draws on the device block's device context.
class CXDriverDisp : public CXDriver {
 public:
  bool GetResolution(const DeviceBlock* device, INT32& x, INT32& y) override;
  bool StrokePath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                  const PenSpec* pen) override;
  bool StrokeAndFillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                         const PenSpec* pen, const BrushRecord* fill) override;
  bool FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) override;
  bool DrawBitmap(const DeviceBlock* device, const RECT& rect, const ImageRef& image, DWORD rop) override;

 private:
  enum class Mode { Stroke, StrokeAndFill, Fill };
  bool DrawPath(const DeviceBlock& device, const PathPoints& points, const BrushRecord* penBrush, const PenSpec* pen,
                const BrushRecord* fill, Mode mode);
};

// PostScript text.
class CXDriverPS : public CXDriver {
 public:
  bool GetResolution(const DeviceBlock* device, INT32& x, INT32& y) override;
  bool StrokePath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                  const PenSpec* pen) override;
  bool StrokeAndFillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                         const PenSpec* pen, const BrushRecord* fill) override;
  bool FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) override;
  bool DrawBitmap(const DeviceBlock* device, const RECT& rect, const ImageRef& image, DWORD rop) override;

  // The pieces of the text, exposed for their own tests.
  static void WriteColor(std::string& out, const BrushRecord& brush);
  static void WritePath(std::string& out, const PathPoints& points);
  // The image's rows as ASCII85, top row first, each row's bytes reversed
  // and closed by the end-of-data marker.
  static void WriteImageRows(std::string& out, const BITMAPINFOHEADER& header, const BYTE* pixels);
};

// PCL XL bytes.
class CXDriverPCL : public CXDriver {
 public:
  bool GetResolution(const DeviceBlock* device, INT32& x, INT32& y) override;
  bool StrokePath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                  const PenSpec* pen) override;
  bool StrokeAndFillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* penBrush,
                         const PenSpec* pen, const BrushRecord* fill) override;
  bool FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) override;
  // Draws no images: false.
  bool DrawBitmap(const DeviceBlock* device, const RECT& rect, const ImageRef& image, DWORD rop) override;
};

}  // namespace Otpf
