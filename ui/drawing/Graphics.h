#pragma once
// The drawing layer: shapes and text are built as GDI paths on the drawing
// context's device context and read back as points, mapped through the
// layer's own world transform and handed, with a pen, brush or bitmap, to
// the back end the context chose (XDriver.h): the screen for a paint
// context, PostScript or PCL XL for a printer context by the feature
// "PDLKind".
//
// Each CGraphics owns its state, so drawings on several threads at once do
// not meet. Paths and bitmaps are made for one CGraphics and build on its
// device context; one made without a graphics answers false to every call.

#include <memory>
#include <vector>

#include <windows.h>
#include "ui/drawing/GrowBuffer.h"
#include "ui/drawing/XDriver.h"

namespace Otpf {

class IDeviceModelMgr;

// The screen's resolution when it is made (96 dpi when there is no screen).
class GDIInfo {
 public:
  GDIInfo();
  virtual ~GDIInfo() = default;
  INT32 m_dpiX = 96;
  INT32 m_dpiY = 96;
};

// A length in micrometres as pixels at `dpi`, rounded: the product taken
// as an unsigned 32-bit number, the divisions in single precision.
LONG MicronsToPixels(LONG microns, INT32 dpi);

// A drawing context: a device context and what chooses its back end.
class CDC {
 public:
  enum Kind : INT32 { kScreen = 0, kPrinter = 1 };
  virtual ~CDC() = default;
  // A new back end, or none.
  virtual std::unique_ptr<IXDriver> CreateXDriver() { return nullptr; }

  HDC m_hdc = nullptr;
  INT32 m_kind = kScreen;
  IDeviceModelMgr* m_manager = nullptr;
  const DEVMODEW* m_devmode = nullptr;  // printer contexts
  CXSpooler* m_sink = nullptr;          // printer contexts; set by the owner before drawing

 protected:
  CDC(HDC dc, INT32 kind, IDeviceModelMgr* manager, const DEVMODEW* devmode)
      : m_hdc(dc), m_kind(kind), m_manager(manager), m_devmode(devmode) {}
};

// A printer context: PostScript for "PDLKind" "PS", PCL XL for "PCL", no
// back end (every drawing false) for anything else.
class CPrintDC : public CDC {
 public:
  CPrintDC(HDC dc, IDeviceModelMgr* manager, const DEVMODEW* devmode) : CDC(dc, kPrinter, manager, devmode) {}
  std::unique_ptr<IXDriver> CreateXDriver() override;
};

// A screen context: draws with GDI on its device context.
class CPaintDC : public CDC {
 public:
  CPaintDC(HDC dc, IDeviceModelMgr* manager) : CDC(dc, kScreen, manager, nullptr) {}
  std::unique_ptr<IXDriver> CreateXDriver() override;
};

class CGraphics;

class CGDIObject {
 public:
  virtual ~CGDIObject() = default;
};

class CFont : public CGDIObject {
 public:
  explicit CFont(const LOGFONTW& font) : m_logFont(font) {}
  LOGFONTW m_logFont;
};

class CBrush : public CGDIObject {
 public:
  // -1 for a brush of no kind, 0 solid, 1 hatched.
  virtual INT32 GetBrushType() const { return -1; }
  virtual bool GetLogBrush(BrushRecord&) const { return false; }
};

class CSolidBrush : public CBrush {
 public:
  explicit CSolidBrush(COLORREF color) : m_color(color) {}
  INT32 GetBrushType() const override { return 0; }
  bool GetLogBrush(BrushRecord& record) const override;
  COLORREF m_color;
};

class CHatchBrush : public CBrush {
 public:
  CHatchBrush(INT32 hatchIndex, COLORREF color) : m_color(color), m_hatchIndex(hatchIndex) {}
  INT32 GetBrushType() const override { return 1; }
  bool GetLogBrush(BrushRecord& record) const override;
  COLORREF m_color;
  INT32 m_hatchIndex;
};

// Filled in field by field.
class CPen : public CGDIObject {
 public:
  INT32 m_kind = 0;  // 0 solid, 1 hatched
  INT32 m_width = 1;
  COLORREF m_color = 0;
  INT32 m_hatchIndex = -1;
};

class CPath : public CGDIObject {
 public:
  CPath() = default;
  explicit CPath(const CGraphics& graphics);

  bool AddText(const WString& text, const CFont& font, POINT at);
  bool AddEllipse(const RECT& r);
  bool AddRectangle(const RECT& r);
  // Appends the points of the path that the device context holds; false
  // when it holds none.
  bool ReadGdiPath();
  bool CopyPointsTo(PathPoints& list) const;
  // The figure read backwards: starts with a move, keeps its last type.
  void Reverse();

  const PathPoints& Points() const { return m_points; }
  HDC m_dc = nullptr;
  PathPoints m_points;

 private:
  bool AddShape(bool ellipse, const RECT& r);
};

// A BMP file as an image block of 24 bits per pixel.
class CBitmap : public CGDIObject {
 public:
  // The most pixels a bitmap file may have.
  static constexpr uint64_t kMostPixels = uint64_t{1} << 28;

  explicit CBitmap(const WString& file) : m_file(file) {}
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // Whether the file was read into the image block, on the graphics'
  // device context.
  bool Load(const CGraphics& graphics);
  // Every pixel byte moved towards white: 100 leaves the image, 0 makes it
  // white (above 100 counts as 100).
  bool ApplyDensity(INT32 density);
  // Grey = 0.3 red + 0.6 green + 0.1 blue.
  bool ConvertToGray();
  // Nearest-neighbour reduction; factors outside (0, 1] leave the image.
  bool Scale(double factor);

  bool IsLoaded() const { return m_loaded; }
  const BITMAPINFOHEADER* Header() const;
  const BYTE* Pixels() const { return m_loaded ? m_block.data() + 44 : nullptr; }
  BYTE* Pixels() { return m_loaded ? m_block.data() + 44 : nullptr; }

  WString m_file;
  INT32 m_width = 0;
  INT32 m_height = 0;
  UINT16 m_colorCount = 0;
  std::vector<RGBQUAD> m_colors;
  INT32 m_xPixelsPerMetre = 3780;
  INT32 m_yPixelsPerMetre = 3780;

 private:
  bool ReadFileHeader();
  bool MakeImageBlock(HDC dc, HBITMAP bitmap);

  bool m_loaded = false;
  std::vector<BYTE> m_block;  // 44-byte header, then the rows
};

class CGraphics {
 public:
  explicit CGraphics(CDC& dc);
  virtual ~CGraphics();
  CGraphics(const CGraphics&) = delete;
  CGraphics& operator=(const CGraphics&) = delete;

  bool StrokePath(const CPen& pen, const CPath& path);
  bool FillPath(const CBrush& brush, const CPath& path);
  // The rectangle in world coordinates.
  bool DrawBitmap(const CBitmap& bitmap, const RECT& rect);
  bool TransformPath(PathPoints& list);
  bool WorldToDevice(POINT* points, size_t count);
  // Combine a step after the held transform; false (nothing changes) for a
  // zero scale or a failed combination.
  bool Scale(float sx, float sy);
  bool Translate(float dx, float dy);

  HDC GetHdc() const { return m_dc.m_hdc; }
  bool HasDriver() const { return m_driver != nullptr; }

  XFORM m_transform{1, 0, 0, 1, 0, 0};
  INT32 m_resX = 0;
  INT32 m_resY = 0;

 private:
  bool Combine(const XFORM& step);

  CDC& m_dc;
  std::unique_ptr<IXDriver> m_driver;
  DeviceBlock m_device;
  BrushRecord m_penBrush{};
  PenSpec m_penSpec{};
  BrushRecord m_fillBrush{};
  PathPoints m_work;
};

}  // namespace Otpf
