/*
 * Turns text, shapes and BMP files into calls on a drawing back end. A CGraphics asks its context
 * for the back end once, at construction, and ends the drawing in its destructor, so the context
 * must be complete before and outlive it. Paths are recorded by GDI on the context's device
 * context and kept as logical points; stroking or filling copies them into a work list, maps the
 * copy through the held transform and passes it on. Bitmaps are checked, loaded and converted to
 * one 24-bit block, which the density, grey and scale steps then change in place or replace.
 */
#include "ui/drawing/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "pf/common/LittleEndian.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

UINT32 ReadBitmapLe32(const BYTE* p) { return Otpf::ReadLe32(p); }

// CBitmap::Pixels() in the header uses the same 44 as a literal; the two must change together. The
// header with its 4 bytes also gives GetDIBits a whole BITMAPINFO to work on.
constexpr size_t kBitmapImageHeaderBytes = 44;  // BITMAPINFOHEADER and 4 reserved bytes

// Rows of 3 bytes per pixel are padded to a multiple of 4: a width of 5 gives 15 bytes, stored as
// 16.
size_t BitmapRowBytes(INT32 width) { return (3 * static_cast<size_t>(width) + 3) / 4 * 4; }

// Reads exactly `count` bytes.
bool ReadBitmapBytes(HANDLE file, void* buffer, DWORD count) {
  DWORD got = 0;
  // ReadFile also succeeds when the file ends early, so a cut-off file shows only in the count.
  return ReadFile(file, buffer, count, &got, nullptr) && got == count;
}

}  // namespace

GDIInfo::GDIInfo() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return;
  // Each axis keeps its default of 96 unless the screen reports a positive value for it.
  const int x = GetDeviceCaps(screen, LOGPIXELSX), y = GetDeviceCaps(screen, LOGPIXELSY);
  if (x > 0) m_dpiX = x;
  if (y > 0) m_dpiY = y;
  ReleaseDC(nullptr, screen);
}

std::unique_ptr<IXDriver> CPrintDC::CreateXDriver() {
  std::string pdl;
  if (m_manager == nullptr || FAILED(m_manager->GetOptionString("PDLKind", pdl))) return nullptr;
  std::unique_ptr<IXDriver> driver;
  if (pdl == "PS") driver = std::make_unique<CXDriverPS>();
  else if (pdl == "PCL") driver = std::make_unique<CXDriverPCL>();
  else return nullptr;
  // The sink is handed over here, while the CGraphics is being constructed, so m_sink must be set
  // before that; a later change does not reach the back end.
  driver->AttachSpooler(m_sink);
  return driver;
}

std::unique_ptr<IXDriver> CPaintDC::CreateXDriver() { return std::make_unique<CXDriverDisp>(); }

bool CSolidBrush::GetLogBrush(BrushRecord& record) const {
  // The fields are kind, colour and hatch index; -1 stands for no hatch. The kind matches
  // GetBrushType().
  record = BrushRecord{0, m_color, -1};
  return true;
}

bool CHatchBrush::GetLogBrush(BrushRecord& record) const {
  record = BrushRecord{1, m_color, m_hatchIndex};
  return true;
}

LONG MicronsToPixels(LONG microns, INT32 dpi) {
  // For example 25400 micrometres at 600 dpi: 15240000 / 1000 / 25.4 = 600. At 600 dpi the product
  // fits in 32 bits up to 7158278 micrometres.
  const auto product = static_cast<uint32_t>(microns) * static_cast<uint32_t>(dpi);
  return static_cast<LONG>(static_cast<float>(product) / 1000.0f / 25.4f + 0.5f);
}

// Paths -------------------------------------------------------------------------

CPath::CPath(const CGraphics& graphics) : m_dc(graphics.GetHdc()) {}

bool CPath::AddText(const WString& text, const CFont& font, POINT at) {
  if (m_dc == nullptr) return false;
  HFONT made = CreateFontIndirectW(&font.m_logFont);
  if (made == nullptr) return false;
  HGDIOBJ old = SelectObject(m_dc, made);
  // With an opaque background the path would take in the text's background box as well as the
  // glyph outlines.
  SetBkMode(m_dc, TRANSPARENT);
  bool read = false;
  if (BeginPath(m_dc)) {
    TextOutW(m_dc, at.x, at.y, text.data(), static_cast<int>(text.size()));
    // The points must be read before another path is begun on this device context. Empty text
    // leaves an empty path and so gives false.
    read = EndPath(m_dc) && ReadGdiPath();
  }
  // The old font goes back first, because a font must not be deleted while it is selected.
  SelectObject(m_dc, old);
  DeleteObject(made);
  return read;
}

bool CPath::AddShape(bool ellipse, const RECT& r) {
  if (m_dc == nullptr) return false;
  SetBkMode(m_dc, TRANSPARENT);
  if (!BeginPath(m_dc)) return false;
  if (ellipse) Ellipse(m_dc, r.left, r.top, r.right, r.bottom);
  else Rectangle(m_dc, r.left, r.top, r.right, r.bottom);
  return EndPath(m_dc) && ReadGdiPath();
}

bool CPath::AddEllipse(const RECT& r) { return AddShape(true, r); }
bool CPath::AddRectangle(const RECT& r) { return AddShape(false, r); }

bool CPath::ReadGdiPath() {
  if (m_dc == nullptr) return false;
  // A size of 0 asks only for the number of points; GetPath gives -1 when there is no closed path.
  // The points come back in logical coordinates, so the world transform is still to be applied.
  const int count = GetPath(m_dc, nullptr, nullptr, 0);
  if (count <= 0) return false;
  std::vector<POINT> points(static_cast<size_t>(count));
  std::vector<BYTE> types(static_cast<size_t>(count));
  if (GetPath(m_dc, points.data(), types.data(), count) != count) return false;
  // Appended only after both reads succeeded, so a failure leaves the held points alone and
  // several shapes can gather in one path.
  for (int i = 0; i < count; ++i) m_points.push_back(PathPoint{points[i].x, points[i].y, types[i]});
  return true;
}

bool CPath::CopyPointsTo(PathPoints& list) const {
  list = m_points;
  return true;
}

void CPath::Reverse() {
  if (m_points.size() < 2) return;
  std::reverse(m_points.begin(), m_points.end());
  m_points.front().type = PT_MOVETO;
  m_points.back().type = m_points[m_points.size() - 2].type;
}

// Bitmaps -----------------------------------------------------------------------

CBitmap::~CBitmap() = default;

const BITMAPINFOHEADER* CBitmap::Header() const {
  // Null until a load has succeeded; the pointer goes stale when Load or Scale replaces the block.
  return m_loaded ? reinterpret_cast<const BITMAPINFOHEADER*>(m_block.data()) : nullptr;
}

bool CBitmap::ReadFileHeader() {
  HANDLE file = CreateFileW(m_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BYTE fileHeader[14];
  BYTE info[124];
  bool ok = ReadBitmapBytes(file, fileHeader, sizeof fileHeader) && fileHeader[0] == 'B' && fileHeader[1] == 'M' &&
            ReadBitmapBytes(file, info, 40);
  const UINT32 infoSize = ok ? ReadBitmapLe32(info) : 0;
  // The header kinds of the bitmap files we draw; the rest of a longer one
  // is read and dropped.
  ok = ok && (infoSize == 40 || infoSize == 108 || infoSize == 124);
  // Reading the rest of a longer header moves the file on to the colour table, which is read next.
  if (ok && infoSize > 40) ok = ReadBitmapBytes(file, info + 40, infoSize - 40);
  const auto width = static_cast<INT32>(ReadBitmapLe32(info + 4)),
             height = static_cast<INT32>(ReadBitmapLe32(info + 8));
  const UINT16 bits = static_cast<UINT16>(info[14] | info[15] << 8);
  // Sizes in 64 bits: a top-down file gives a negative height.
  const uint64_t rows = height < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(height))
                                   : static_cast<uint64_t>(height);
  // The limit also keeps the block's size within a DWORD: padded rows take at most 4 bytes per
  // pixel, so 2^28 pixels need no more than 2^30 bytes.
  ok = ok && width > 0 && height != 0 && height != INT32_MIN &&
       static_cast<uint64_t>(width) * rows <= kMostPixels &&
       (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (ok) {
    m_width = width;
    // The height is kept positive for top-down files too; MakeImageBlock asks for its rows
    // bottom-up with it.
    m_height = static_cast<INT32>(rows);
    const auto xRes = static_cast<INT32>(ReadBitmapLe32(info + 24)),
               yRes = static_cast<INT32>(ReadBitmapLe32(info + 28));
    // Missing or negative resolutions become 3780 pixels per metre, about 96 per inch.
    m_xPixelsPerMetre = xRes > 0 ? xRes : 3780;
    m_yPixelsPerMetre = yRes > 0 ? yRes : 3780;
    m_colors.clear();
    m_colorCount = 0;
    if (bits <= 8) {
      const UINT32 most = 1u << bits, used = ReadBitmapLe32(info + 32);
      // A count of 0 means the full table, and larger counts are cut to it: with 4 bits, 0 or 20
      // gives 16 and 5 stays 5.
      m_colorCount = static_cast<UINT16>(used == 0 || used > most ? most : used);
      m_colors.resize(m_colorCount);
      ok = ReadBitmapBytes(file, m_colors.data(), static_cast<DWORD>(m_colorCount * sizeof(RGBQUAD)));
    }
  }
  CloseHandle(file);
  return ok;
}

bool CBitmap::MakeImageBlock(HDC dc, HBITMAP bitmap) {
  HPALETTE palette = nullptr, oldPalette = nullptr;
  if (!m_colors.empty()) {
    // LOGPALETTE starts with 4 bytes of version and count; the entries follow.
    std::vector<BYTE> logical(4 + m_colors.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(logical.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(m_colors.size());
    for (size_t i = 0; i < m_colors.size(); ++i)
      lp->palPalEntry[i] = PALETTEENTRY{m_colors[i].rgbRed, m_colors[i].rgbGreen, m_colors[i].rgbBlue, 0};
    palette = CreatePalette(lp);
    // Without a palette the conversion still goes on.
    if (palette != nullptr) {
      oldPalette = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = m_width;
  header.biHeight = m_height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // With no buffer GetDIBits only fills in the header, including the image size that the block is
  // allocated by.
  bool made = GetDIBits(dc, bitmap, 0, static_cast<UINT>(m_height), nullptr, reinterpret_cast<BITMAPINFO*>(&header),
                        DIB_RGB_COLORS) != 0;
  if (made && header.biSizeImage == 0) header.biSizeImage = static_cast<DWORD>(BitmapRowBytes(m_width) * m_height);
  if (made) {
    m_block.assign(kBitmapImageHeaderBytes + header.biSizeImage, 0);
    std::memcpy(m_block.data(), &header, sizeof header);
    // Anything short of all rows counts as failure and drops the block, so no half-filled image is
    // kept.
    made = GetDIBits(dc, bitmap, 0, static_cast<UINT>(m_height), m_block.data() + kBitmapImageHeaderBytes,
                     reinterpret_cast<BITMAPINFO*>(m_block.data()), DIB_RGB_COLORS) == m_height;
    if (!made) m_block.clear();
  }
  if (oldPalette != nullptr) SelectPalette(dc, oldPalette, FALSE);
  if (palette != nullptr) DeleteObject(palette);
  return made;
}

bool CBitmap::Load(const CGraphics& graphics) {
  // Cleared first, so that a failed reload leaves no earlier image to draw.
  m_loaded = false;
  m_block.clear();
  HDC dc = graphics.GetHdc();
  // The header is checked before LoadImageW opens the file again, so oversized files and other
  // header kinds are turned away without decoding the pixels.
  if (dc == nullptr || m_file.empty() || !ReadFileHeader()) return false;
  auto* bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, m_file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return false;
  // A file within the pixel limit can still ask for a very large block; running out of memory is
  // reported as a failed load.
  try {
    m_loaded = MakeImageBlock(dc, bitmap);
  } catch (const std::bad_alloc&) {
    m_block.clear();
    m_loaded = false;
  }
  DeleteObject(bitmap);
  return m_loaded;
}

bool CBitmap::ApplyDensity(INT32 density) {
  BYTE* pixels = Pixels();
  if (pixels == nullptr) return false;
  const INT32 d = std::clamp<INT32>(density, 0, 100);
  const size_t stride = BitmapRowBytes(m_width), rowBytes = 3 * static_cast<size_t>(m_width);
  for (INT32 y = 0; y < m_height; ++y) {
    BYTE* row = pixels + static_cast<size_t>(y) * stride;
    // At density 60 a byte of 100 becomes 100 + 155 * 40 / 100 = 162. The padding is left out, and
    // a second call works on the already lightened bytes.
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<BYTE>(row[i] + (255 - row[i]) * (100 - d) / 100);
  }
  return true;
}

bool CBitmap::ConvertToGray() {
  BYTE* pixels = Pixels();
  if (pixels == nullptr) return false;
  const size_t stride = BitmapRowBytes(m_width);
  for (INT32 y = 0; y < m_height; ++y) {
    BYTE* p = pixels + static_cast<size_t>(y) * stride;
    for (INT32 x = 0; x < m_width; ++x, p += 3) {
      // Stored blue, green, red.
      const auto grey = static_cast<BYTE>((3 * p[2] + 6 * p[1] + p[0]) / 10);
      p[0] = p[1] = p[2] = grey;
    }
  }
  return true;
}

bool CBitmap::Scale(double factor) {
  // Nothing to scale counts as success here, whereas the density and grey steps give false without
  // an image.
  if (!m_loaded) return true;
  // Written as a negated range so that a NaN also ends up as 1.
  if (!(factor > 0 && factor <= 1)) factor = 1;
  // At least one row and column remain. A width of 10 at 0.37 gives floor(4.2) = 4 columns, taken
  // from source columns 0, 3, 5 and 8.
  const auto newHeight = std::max<INT32>(1, static_cast<INT32>(std::floor(m_height * factor + 0.5)));
  const auto newWidth = std::max<INT32>(1, static_cast<INT32>(std::floor(m_width * factor + 0.5)));
  const size_t oldStride = BitmapRowBytes(m_width), newStride = BitmapRowBytes(newWidth);
  std::vector<BYTE> block(kBitmapImageHeaderBytes + newStride * static_cast<size_t>(newHeight), 0);
  std::memcpy(block.data(), m_block.data(), kBitmapImageHeaderBytes);
  const BYTE* from = m_block.data() + kBitmapImageHeaderBytes;
  BYTE* to = block.data() + kBitmapImageHeaderBytes;
  for (INT32 i = 0; i < newHeight; ++i) {
    const auto sy = static_cast<INT64>(std::floor(i / factor + 0.5));
    if (sy >= m_height) break;
    for (INT32 j = 0; j < newWidth; ++j) {
      const auto sx = static_cast<INT64>(std::floor(j / factor + 0.5));
      if (sx >= m_width) break;
      std::memcpy(to + static_cast<size_t>(i) * newStride + static_cast<size_t>(j) * 3,
                  from + static_cast<size_t>(sy) * oldStride + static_cast<size_t>(sx) * 3, 3);
    }
  }
  // The copied header still has the old size; its three size fields must agree with the new rows,
  // since the back end gets header and pixels together.
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  header->biWidth = newWidth;
  header->biHeight = newHeight;
  header->biSizeImage = static_cast<DWORD>(newStride * static_cast<size_t>(newHeight));
  m_width = newWidth;
  m_height = newHeight;
  m_block = std::move(block);
  return true;
}

// Graphics ----------------------------------------------------------------------

CGraphics::CGraphics(CDC& dc) : m_dc(dc), m_driver(dc.CreateXDriver()) {
  // The back end is given this copy, so changing the context's manager, device mode or device
  // context later has no effect on it. The resolution stays 0 without a back end or when the query
  // fails.
  m_device = DeviceBlock{dc.m_manager, dc.m_devmode, dc.m_hdc};
  if (m_driver && !m_driver->GetResolution(&m_device, m_resX, m_resY)) m_resX = m_resY = 0;
}

CGraphics::~CGraphics() {
  // The drawing ends only here, so a CGraphics must be gone before its device context is deleted
  // or its output is read.
  if (m_driver) m_driver->EndDraw();
}

bool CGraphics::WorldToDevice(POINT* points, size_t count) {
  HDC dc = m_dc.m_hdc;
  if (count == 0) return true;
  if (points == nullptr || count > 0x7FFFFFFF) return false;
  // GDI accepts a world transform only in advanced mode.
  const int mode = SetGraphicsMode(dc, GM_ADVANCED);
  if (mode == 0) return false;
  XFORM kept{1, 0, 0, 1, 0, 0};
  GetWorldTransform(dc, &kept);
  // The held transform replaces the device context's own for this call instead of adding to it.
  const bool mapped = SetWorldTransform(dc, &m_transform) && LPtoDP(dc, points, static_cast<int>(count));
  // The order matters: GDI refuses to return to compatible mode while a transform other than the
  // identity is set.
  SetWorldTransform(dc, &kept);
  SetGraphicsMode(dc, GM_COMPATIBLE);
  return mapped;
}

bool CGraphics::TransformPath(PathPoints& list) {
  std::vector<POINT> points(list.size());
  for (size_t i = 0; i < list.size(); ++i) points[i] = POINT{list[i].x, list[i].y};
  // Only the coordinates are mapped, on a copy, so the point types stay and a failure leaves the
  // list as it was.
  if (!WorldToDevice(points.data(), points.size())) return false;
  for (size_t i = 0; i < list.size(); ++i) list[i].x = points[i].x, list[i].y = points[i].y;
  return true;
}

bool CGraphics::StrokePath(const CPen& pen, const CPath& path) {
  if (!m_driver) return false;
  path.CopyPointsTo(m_work);
  if (!TransformPath(m_work)) return false;
  if (pen.m_kind == 0) CSolidBrush(pen.m_color).GetLogBrush(m_penBrush);
  else if (pen.m_kind == 1) CHatchBrush(pen.m_hatchIndex, pen.m_color).GetLogBrush(m_penBrush);
  else return false;  // a pen of no kind has no brush to stroke with
  // The width is passed on as it is; only the path's points go through the transform.
  m_penSpec = PenSpec{0, pen.m_width};
  return m_driver->StrokePath(&m_device, &m_work, &m_penBrush, &m_penSpec);
}

bool CGraphics::FillPath(const CBrush& brush, const CPath& path) {
  // A plain CBrush has no record and ends the call here.
  if (!m_driver || !brush.GetLogBrush(m_fillBrush)) return false;
  path.CopyPointsTo(m_work);
  if (!TransformPath(m_work)) return false;
  return m_driver->FillPath(&m_device, &m_work, &m_fillBrush);
}

bool CGraphics::DrawBitmap(const CBitmap& bitmap, const RECT& rect) {
  if (!m_driver || !bitmap.IsLoaded()) return false;
  // Only two opposite corners are mapped, so the back end receives an upright rectangle. After
  // Scale(2, 2) and Translate(10, 10), the corners (0, 0) and (3, 3) become (10, 10) and (16, 16).
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  if (!WorldToDevice(corners, 2)) return false;
  const RECT mapped{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return m_driver->DrawBitmap(&m_device, mapped, ImageRef{bitmap.Header(), bitmap.Pixels()}, SRCCOPY);
}

bool CGraphics::Combine(const XFORM& step) {
  XFORM combined;
  // The held transform applies first, then the step, so the order of calls counts: x = 5 becomes
  // 30 after Translate(10, 0) and Scale(2, 2), but 20 the other way round.
  if (!CombineTransform(&combined, &m_transform, &step)) return false;
  m_transform = combined;
  return true;
}

bool CGraphics::Scale(float sx, float sy) {
  if (sx == 0 || sy == 0) return false;
  return Combine(XFORM{sx, 0, 0, sy, 0, 0});
}

bool CGraphics::Translate(float dx, float dy) { return Combine(XFORM{1, 0, 0, 1, dx, dy}); }

}  // namespace Otpf
