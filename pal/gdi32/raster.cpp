// The pixels of display and memory contexts: blits with the ternary raster
// operations over 1- and 32-bit bitmaps, nearest-neighbour stretching, the
// display's bitmaps and module bitmaps made into them. Blits and fills
// work a row at a time in the surface's own format; a blit within one
// surface, and any drawing while a test asks for it, goes pixel by pixel
// through the generic ternary operation.

#include "pal/gdi32/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

#include "pal/base/immortal.h"
#include "pal/gdi32/devicecontext_internal.h"
#include "pal/gdi32/drawing_internal.h"

namespace {

using pal::gdi::DcState;

constexpr COLORREF kRasterWhite = RGB(255, 255, 255);
constexpr COLORREF kRasterBlack = RGB(0, 0, 0);
// A bitmap of more pixels than this is refused as the display would refuse it.
constexpr int64_t kMostRasterPixels = int64_t{1} << 26;

COLORREF QuadColor(const RGBQUAD& quad) { return RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue); }

// A colour of a row that leaves the target's pixel as it was (a source
// pixel outside the source, or of the transparent colour).
constexpr COLORREF kLeave = 0xFF000000;
bool Leaves(COLORREF color) { return (color & kLeave) != 0; }

int ColorDistance(COLORREF a, COLORREF b) {
  const int r = GetRValue(a) - GetRValue(b);
  const int g = GetGValue(a) - GetGValue(b);
  const int bl = GetBValue(a) - GetBValue(b);
  return r * r + g * g + bl * bl;
}

// The raw value of pixel x of a row of an engine bitmap of `Bits` bits per
// pixel, and its writing; the format is chosen once for a row.
template <int Bits>
ULONG LoadRaw(const BYTE* row, LONG x) {
  if constexpr (Bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  else if constexpr (Bits == 4) return (x % 2) == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
  else if constexpr (Bits == 8) return row[x];
  else {
    ULONG value = 0;
    std::memcpy(&value, row + static_cast<size_t>(x) * (Bits / 8), Bits / 8);
    return value;
  }
}

template <int Bits>
void StoreRaw(BYTE* row, LONG x, ULONG raw) {
  if constexpr (Bits == 1) {
    const auto mask = static_cast<BYTE>(0x80 >> (x % 8));
    row[x / 8] = (raw & 1) != 0 ? (row[x / 8] | mask) : (row[x / 8] & ~mask);
  } else if constexpr (Bits == 4) {
    BYTE& cell = row[x / 2];
    cell = (x % 2) == 0 ? static_cast<BYTE>((cell & 0x0F) | ((raw & 0xF) << 4))
                        : static_cast<BYTE>((cell & 0xF0) | (raw & 0xF));
  } else if constexpr (Bits == 8) {
    row[x] = static_cast<BYTE>(raw);
  } else {
    std::memcpy(row + static_cast<size_t>(x) * (Bits / 8), &raw, Bits / 8);
  }
}

// Calls `body` with the bits per pixel of an engine bitmap format as a
// constant; false for a format without pixels.
template <typename Body>
bool WithBits(ULONG format, Body&& body) {
  switch (format) {
    case BMF_1BPP: body(std::integral_constant<int, 1>{}); return true;
    case BMF_4BPP: body(std::integral_constant<int, 4>{}); return true;
    case BMF_8BPP: body(std::integral_constant<int, 8>{}); return true;
    case BMF_16BPP: body(std::integral_constant<int, 16>{}); return true;
    case BMF_24BPP: body(std::integral_constant<int, 24>{}); return true;
    case BMF_32BPP: body(std::integral_constant<int, 32>{}); return true;
    default: return false;
  }
}

// Whether this thread draws one pixel at a time (see DrawPixelByPixel).
thread_local bool t_pixelByPixel = false;

// The pixels one context draws on: its selected bitmap (memory) or its
// window's screen (display). Pixels are read and written one at a time
// (Get, Set) or a row at a time in the surface's own format; how the
// surface keeps its colours is taken once when it is opened.
class RasterPlane {
 public:
  bool Open(HDC hdc) {
    m_state = pal::gdi::StateOf(hdc);
    if (!m_state || !pal::gdi::RecordsDrawing(hdc)) return false;
    if (m_state->bitmap != nullptr) {
      if (!pal::gdi::ReadBitmap(m_state->bitmap, m_bitmap)) return false;
      width = m_bitmap.surface->sizlBitmap.cx;
      height = m_bitmap.surface->sizlBitmap.cy;
      mono = m_bitmap.bitCount == 1;
      if (m_bitmap.bitCount > 8 && m_bitmap.redMask == 0) {
        m_bitmap.redMask = 0xFF0000;
        m_bitmap.greenMask = 0x00FF00;
        m_bitmap.blueMask = 0x0000FF;
      }
      m_palette = m_bitmap.bitCount <= 8;
      for (const RGBQUAD& quad : m_bitmap.colors) m_colors.push_back(QuadColor(quad));
      m_red = pal::gdi::ChannelLayout(m_bitmap.redMask);
      m_green = pal::gdi::ChannelLayout(m_bitmap.greenMask);
      m_blue = pal::gdi::ChannelLayout(m_bitmap.blueMask);
      // Eight bits a channel, red highest: a pixel is its colour with red
      // and blue swapped.
      m_plain = !m_palette && m_bitmap.redMask == 0xFF0000 && m_bitmap.greenMask == 0x00FF00 &&
                m_bitmap.blueMask == 0x0000FF;
      return true;
    }
    if (!pal::gdi::IsDisplayDc(hdc)) return true;  // a memory context's default 1 x 1 bitmap: nothing shows
    if (!m_state->screen) {
      // Without a screen, what lies under a window is the dialog face.
      RECT client{};
      if (m_state->window != nullptr) GetClientRect(m_state->window, &client);
      auto screen = std::make_shared<pal::Raster>();
      screen->width = std::max<LONG>(client.right - client.left, 0);
      screen->height = std::max<LONG>(client.bottom - client.top, 0);
      if (int64_t{screen->width} * screen->height > kMostRasterPixels) return false;
      screen->pixels.assign(static_cast<size_t>(screen->width) * static_cast<size_t>(screen->height),
                            GetSysColor(COLOR_BTNFACE));
      m_state->screen = std::move(screen);
    }
    m_screen = m_state->screen;
    width = m_screen->width;
    height = m_screen->height;
    return true;
  }

  // The colour of a raw pixel of the bitmap, and the raw pixel of a colour
  // (for a palette, the nearest of its colours).
  COLORREF ColorOf(ULONG raw) const {
    if (m_palette) return raw < m_colors.size() ? m_colors[raw] : kRasterBlack;
    if (m_plain) return pal::gdi::SwapRedBlue(raw & 0x00FFFFFF);
    return RGB(m_red.Read(raw), m_green.Read(raw), m_blue.Read(raw));
  }

  ULONG RawOf(COLORREF color) {
    if (m_plain) return pal::gdi::SwapRedBlue(color & 0x00FFFFFF);
    if (!m_palette) return m_red.Write(GetRValue(color)) | m_green.Write(GetGValue(color)) | m_blue.Write(GetBValue(color));
    // Runs of one colour are the rule: the last colour's index is kept.
    if (m_nearestKnown && color == m_nearestColor) return m_nearestRaw;
    ULONG raw = 0;
    int best = -1;
    for (size_t i = 0; i < m_colors.size(); ++i) {
      const int distance = ColorDistance(color, m_colors[i]);
      if (best < 0 || distance < best) {
        best = distance;
        raw = static_cast<ULONG>(i);
      }
    }
    m_nearestKnown = true;
    m_nearestColor = color;
    m_nearestRaw = raw;
    return raw;
  }

  COLORREF Get(LONG x, LONG y) const {
    if (m_screen) return m_screen->At(x, y);
    return ColorOf(pal::gdi::ReadPixel(m_bitmap.surface, x, y));
  }

  void Set(LONG x, LONG y, COLORREF color) {
    if (m_screen) {
      m_screen->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = color;
      m_state->drawn = true;
      return;
    }
    pal::gdi::WritePixel(m_bitmap.surface, x, y, RawOf(color));
  }

  // The colours of `count` pixels of row y from column x, all inside.
  void ReadRow(LONG x, LONG y, LONG count, COLORREF* out) const {
    if (m_screen) {
      std::copy_n(m_screen->pixels.begin() + static_cast<ptrdiff_t>(Index(x, y)), count, out);
      return;
    }
    const BYTE* row = Row(y);
    if (row == nullptr || t_pixelByPixel) {
      for (LONG i = 0; i < count; ++i) out[i] = Get(x + i, y);
      return;
    }
    WithBits(m_bitmap.surface->iBitmapFormat, [&](auto bits) {
      constexpr int kBits = decltype(bits)::value;
      if constexpr (kBits == 32) {
        if (m_plain) {
          for (LONG i = 0; i < count; ++i) out[i] = pal::gdi::SwapRedBlue(LoadRaw<32>(row, x + i) & 0x00FFFFFF);
          return;
        }
      }
      for (LONG i = 0; i < count; ++i) out[i] = ColorOf(LoadRaw<kBits>(row, x + i));
    });
  }

  // Writes `count` colours into row y from column x, all inside; a colour
  // that Leaves() is not written.
  void WriteRow(LONG x, LONG y, LONG count, const COLORREF* colors) {
    if (m_screen) {
      COLORREF* out = m_screen->pixels.data() + Index(x, y);
      for (LONG i = 0; i < count; ++i) {
        if (Leaves(colors[i])) continue;
        out[i] = colors[i];
        m_state->drawn = true;
      }
      return;
    }
    BYTE* row = Row(y);
    if (row == nullptr || t_pixelByPixel) {
      for (LONG i = 0; i < count; ++i)
        if (!Leaves(colors[i])) Set(x + i, y, colors[i]);
      return;
    }
    WithBits(m_bitmap.surface->iBitmapFormat, [&](auto bits) {
      constexpr int kBits = decltype(bits)::value;
      for (LONG i = 0; i < count; ++i)
        if (!Leaves(colors[i])) StoreRaw<kBits>(row, x + i, RawOf(colors[i]));
    });
  }

  // Writes one colour into `count` pixels of row y from column x.
  void FillRow(LONG x, LONG y, LONG count, COLORREF color) {
    if (count <= 0) return;
    if (m_screen) {
      std::fill_n(m_screen->pixels.begin() + static_cast<ptrdiff_t>(Index(x, y)), count, color);
      m_state->drawn = true;
      return;
    }
    BYTE* row = Row(y);
    if (row == nullptr || t_pixelByPixel) {
      for (LONG i = 0; i < count; ++i) Set(x + i, y, color);
      return;
    }
    const ULONG raw = RawOf(color);
    WithBits(m_bitmap.surface->iBitmapFormat, [&](auto bits) {
      constexpr int kBits = decltype(bits)::value;
      for (LONG i = 0; i < count; ++i) StoreRaw<kBits>(row, x + i, raw);
    });
  }

  // Whether both draw on the same pixels.
  bool SharesPixels(const RasterPlane& other) const {
    if (m_screen) return m_screen == other.m_screen;
    return m_bitmap.surface != nullptr && m_bitmap.surface == other.m_bitmap.surface;
  }

  const DcState& State() const { return *m_state; }

  LONG width = 0;
  LONG height = 0;
  bool mono = false;

 private:
  size_t Index(LONG x, LONG y) const { return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x); }
  BYTE* Row(LONG y) const {
    if (m_bitmap.surface == nullptr || m_bitmap.surface->pvScan0 == nullptr) return nullptr;
    return static_cast<BYTE*>(m_bitmap.surface->pvScan0) + static_cast<ptrdiff_t>(y) * m_bitmap.surface->lDelta;
  }

  std::shared_ptr<DcState> m_state;
  pal::gdi::BitmapSource m_bitmap;
  std::shared_ptr<pal::Raster> m_screen;
  bool m_palette = false;
  bool m_plain = false;
  std::vector<COLORREF> m_colors;
  pal::gdi::ChannelLayout m_red, m_green, m_blue;
  bool m_nearestKnown = false;
  COLORREF m_nearestColor = 0;
  ULONG m_nearestRaw = 0;
};

// A ternary raster operation on 24-bit colours: the sum of the minterms of
// pattern, source and destination that the operation's code selects.
COLORREF ApplyRop3(BYTE rop3, COLORREF pattern, COLORREF source, COLORREF dest) {
  ULONG out = 0;
  for (int term = 0; term < 8; ++term) {
    if (((rop3 >> term) & 1) == 0) continue;
    out |= ((term & 4) ? pattern : ~pattern) & ((term & 2) ? source : ~source) & ((term & 1) ? dest : ~dest);
  }
  return out & 0x00FFFFFF;
}

template <typename Op>
void CombineEach(const COLORREF* source, const COLORREF* dest, COLORREF* out, LONG count, Op op) {
  for (LONG i = 0; i < count; ++i)
    out[i] = Leaves(source[i]) ? kLeave : static_cast<COLORREF>(op(source[i], dest[i]) & 0x00FFFFFF);
}

// A row of a ternary raster operation: the common ones as what they are,
// the rest term by term; a source colour that Leaves() gives one that does.
void CombineRow(BYTE rop3, COLORREF pattern, const COLORREF* source, const COLORREF* dest, COLORREF* out,
                LONG count) {
  switch (rop3) {
    case 0xCC: return CombineEach(source, dest, out, count, [](ULONG s, ULONG) { return s; });        // SRCCOPY
    case 0x88: return CombineEach(source, dest, out, count, [](ULONG s, ULONG d) { return s & d; });  // SRCAND
    case 0xEE: return CombineEach(source, dest, out, count, [](ULONG s, ULONG d) { return s | d; });  // SRCPAINT
    case 0x66: return CombineEach(source, dest, out, count, [](ULONG s, ULONG d) { return s ^ d; });  // SRCINVERT
    case 0x33: return CombineEach(source, dest, out, count, [](ULONG s, ULONG) { return ~s; });       // NOTSRCCOPY
    case 0xBB: return CombineEach(source, dest, out, count, [](ULONG s, ULONG d) { return ~s | d; });  // MERGEPAINT
    case 0x44: return CombineEach(source, dest, out, count, [](ULONG s, ULONG d) { return s & ~d; });  // SRCERASE
    case 0x5A:  // PATINVERT
      return CombineEach(source, dest, out, count, [pattern](ULONG, ULONG d) { return pattern ^ d; });
    case 0x55: return CombineEach(source, dest, out, count, [](ULONG, ULONG d) { return ~d; });  // DSTINVERT
    default:
      return CombineEach(source, dest, out, count,
                         [rop3, pattern](ULONG s, ULONG d) { return ApplyRop3(rop3, pattern, s, d); });
  }
}

bool UsesSourceBits(BYTE rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
bool UsesDestBits(BYTE rop3) { return (((rop3 >> 1) ^ rop3) & 0x55) != 0; }

// The rows a thread's blits work in, kept from one draw to the next.
struct RowBuffers {
  std::vector<COLORREF> source, block, dest, out;
  std::vector<int64_t> columns;
};
thread_local RowBuffers t_rows;

// The sums of a block's colours and their mean, rounded.
struct ColorSum {
  uint64_t red = 0, green = 0, blue = 0, count = 0;
  void Add(COLORREF c) {
    red += GetRValue(c);
    green += GetGValue(c);
    blue += GetBValue(c);
    ++count;
  }
  COLORREF Mean() const {
    return RGB((red + count / 2) / count, (green + count / 2) / count, (blue + count / 2) / count);
  }
};

// The block a target pixel covers of its source, from (left, top) to the
// next pixel's source place: at least one pixel, clipped to the source.
RECT SourceBlock(LONG left, LONG top, int64_t right, int64_t bottom, LONG width, LONG height) {
  return RECT{left, top, static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(right, left + 1), width)),
              static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(bottom, top + 1), height))};
}

// The mean colour of the source pixels in the block.
COLORREF AverageSourceBlock(const RasterPlane& source, RECT block) {
  ColorSum sum;
  for (LONG y = block.top; y < block.bottom; ++y)
    for (LONG x = block.left; x < block.right; ++x) sum.Add(source.Get(x, y));
  if (sum.count == 0) return source.Get(block.left, block.top);
  return sum.Mean();
}

// The part of the target that the context lets be drawn on.
RECT DrawableArea(const RasterPlane& plane) {
  RECT area{0, 0, plane.width, plane.height};
  const DcState& state = plane.State();
  if (state.clipped) {
    area.left = std::max<LONG>(area.left, state.clip.left);
    area.top = std::max<LONG>(area.top, state.clip.top);
    area.right = std::min<LONG>(area.right, state.clip.right);
    area.bottom = std::min<LONG>(area.bottom, state.clip.bottom);
  }
  return area;
}

COLORREF BrushColorOf(const DcState& state) {
  pal::gdi::BrushInfo brush;
  if (!pal::gdi::ReadBrush(state.brush, brush)) return kRasterWhite;
  return brush.null ? kRasterBlack : brush.color & 0x00FFFFFF;
}

// The window this thread paints and the bitmaps it loaded meanwhile.
thread_local HWND t_paintingWindow = nullptr;
thread_local std::vector<UINT> t_paintBitmaps;
// The module bitmaps loaded in the paint by handle, and where each was
// put on a colour surface.
thread_local std::map<HBITMAP, UINT> t_paintBitmapIds;
thread_local std::vector<pal::PlacedBitmap> t_paintPlacements;

struct PaintRasters {
  std::mutex lock;
  std::map<HWND, pal::Raster> last;
  std::map<HWND, std::vector<UINT>> bitmaps;
  std::map<HWND, std::vector<pal::PlacedBitmap>> placements;
  static PaintRasters& Get() {
    static pal::detail::Immortal<PaintRasters> store;
    return store.Get();
  }
};

struct MonoInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[2];
};

HBITMAP MakeSection(LONG width, LONG height, WORD bitCount, void** bits) {
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMostRasterPixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MonoInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bitCount;
  info.header.biCompression = BI_RGB;
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

namespace pal {

bool BitmapRaster(HBITMAP bitmap, Raster& raster) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  bool read = false;
  SelectObject(dc, bitmap);
  {
    RasterPlane plane;
    if (plane.Open(dc) && plane.width > 0) {
      raster.width = plane.width;
      raster.height = plane.height;
      raster.pixels.resize(static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height));
      for (LONG y = 0; y < plane.height; ++y)
        plane.ReadRow(0, y, plane.width, raster.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(plane.width));
      read = true;
    }
  }
  DeleteDC(dc);
  return read;
}

bool LastPaintRaster(HWND window, Raster& raster) {
  PaintRasters& store = PaintRasters::Get();
  std::lock_guard guard(store.lock);
  const auto it = store.last.find(window);
  if (it == store.last.end()) return false;
  raster = it->second;
  return true;
}

std::vector<UINT> LastPaintBitmaps(HWND window) {
  PaintRasters& store = PaintRasters::Get();
  std::lock_guard guard(store.lock);
  const auto it = store.bitmaps.find(window);
  return it != store.bitmaps.end() ? it->second : std::vector<UINT>{};
}

std::vector<PlacedBitmap> LastPaintPlacements(HWND window) {
  PaintRasters& store = PaintRasters::Get();
  std::lock_guard guard(store.lock);
  const auto it = store.placements.find(window);
  return it != store.placements.end() ? it->second : std::vector<PlacedBitmap>{};
}

}  // namespace pal

namespace pal::gdi {

void StartPaintNotes(HWND window, HDC hdc) {
  if (const std::shared_ptr<DcState> state = StateOf(hdc)) state->paint = true;
  t_paintingWindow = window;
  t_paintBitmaps.clear();
  t_paintBitmapIds.clear();
  t_paintPlacements.clear();
}

void NoteBitmapLoaded(UINT id, HBITMAP bitmap) {
  if (t_paintingWindow == nullptr) return;
  if (bitmap != nullptr) t_paintBitmapIds[bitmap] = id;
  if (std::find(t_paintBitmaps.begin(), t_paintBitmaps.end(), id) == t_paintBitmaps.end()) t_paintBitmaps.push_back(id);
}

void KeepPaintRaster(HWND window, HDC hdc) {
  const std::shared_ptr<DcState> state = StateOf(hdc);
  PaintRasters& store = PaintRasters::Get();
  std::lock_guard guard(store.lock);
  if (state && state->screen) store.last[window] = *state->screen;
  else store.last.erase(window);
  if (t_paintingWindow == window) {
    store.bitmaps[window] = std::move(t_paintBitmaps);
    store.placements[window] = std::move(t_paintPlacements);
    t_paintBitmaps.clear();
    t_paintPlacements.clear();
    t_paintBitmapIds.clear();
    t_paintingWindow = nullptr;
  } else {
    store.bitmaps.erase(window);
    store.placements.erase(window);
  }
}

void KeepDrawnOutsidePaint(HDC hdc) {
  const std::shared_ptr<DcState> state = StateOf(hdc);
  if (!state || state->paint || !state->drawn || state->window == nullptr || !state->screen) return;
  PaintRasters& store = PaintRasters::Get();
  std::lock_guard guard(store.lock);
  store.last[state->window] = *state->screen;
}

BOOL RasterBlit(HDC dest, RECT destRect, HDC src, RECT srcRect, DWORD rop, COLORREF transparent) {
  const auto rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  RasterPlane target;
  RasterPlane source;
  const bool usesSource = UsesSourceBits(rop3);
  if (!target.Open(dest) || (usesSource && !source.Open(src))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int64_t destWidth = int64_t{destRect.right} - destRect.left;
  const int64_t destHeight = int64_t{destRect.bottom} - destRect.top;
  const int64_t srcWidth = int64_t{srcRect.right} - srcRect.left;
  const int64_t srcHeight = int64_t{srcRect.bottom} - srcRect.top;
  if (destWidth <= 0 || destHeight <= 0 || (usesSource && (srcWidth <= 0 || srcHeight <= 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);  // mirrored blits are not drawn
    return FALSE;
  }
  const DcState& to = target.State();
  // A module bitmap put on a colour surface while a window paints is one
  // of the pictures the paint shows, at that place.
  if (t_paintingWindow != nullptr && usesSource && !target.mono && source.State().bitmap != to.bitmap) {
    const auto loaded = t_paintBitmapIds.find(static_cast<HBITMAP>(source.State().bitmap));
    if (loaded != t_paintBitmapIds.end())
      t_paintPlacements.push_back(pal::PlacedBitmap{loaded->second, destRect.left, destRect.top});
  }
  const COLORREF pattern = BrushColorOf(to);
  const COLORREF sourceBk = usesSource ? source.State().bkColor & 0x00FFFFFF : 0;
  const RECT area = DrawableArea(target);
  const LONG top = static_cast<LONG>(std::max<int64_t>(destRect.top, area.top));
  const LONG bottom = static_cast<LONG>(std::min<int64_t>(destRect.bottom, area.bottom));
  const LONG left = static_cast<LONG>(std::max<int64_t>(destRect.left, area.left));
  const LONG right = static_cast<LONG>(std::min<int64_t>(destRect.right, area.right));
  // HALFTONE shrinks colour to colour by averaging the block of source
  // pixels that each target pixel covers.
  const bool halftone = usesSource && to.stretchMode == HALFTONE && !target.mono && !source.mono &&
                        (srcWidth > destWidth || srcHeight > destHeight);
  auto sourceColumn = [&](int64_t x) { return srcRect.left + (x - destRect.left) * srcWidth / destWidth; };
  auto sourceLine = [&](int64_t y) { return srcRect.top + (y - destRect.top) * srcHeight / destHeight; };
  // A source pixel's colour as the target takes it; kLeave for the
  // transparent colour.
  auto sourceColor = [&](COLORREF s) -> COLORREF {
    if (transparent != CLR_INVALID && s == (transparent & 0x00FFFFFF)) return kLeave;
    // Between colour and monochrome: the source's background colour is
    // white, all else black; white becomes the target's background colour
    // and black its text colour.
    if (target.mono && !source.mono) return s == sourceBk ? kRasterWhite : kRasterBlack;
    if (source.mono && !target.mono) return s == kRasterWhite ? to.bkColor & 0x00FFFFFF : to.textColor & 0x00FFFFFF;
    return s;
  };
  if (left >= right || top >= bottom) return TRUE;
  // A blit within one surface takes each pixel as the ones before it left
  // it, so it goes pixel by pixel.
  if (t_pixelByPixel || (usesSource && target.SharesPixels(source))) {
    for (LONG y = top; y < bottom; ++y) {
      const int64_t sy = sourceLine(y);
      for (LONG x = left; x < right; ++x) {
        COLORREF s = 0;
        if (usesSource) {
          const int64_t sx = sourceColumn(x);
          if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) continue;
          s = sourceColor(halftone ? AverageSourceBlock(source, SourceBlock(static_cast<LONG>(sx), static_cast<LONG>(sy),
                                                                            sourceColumn(x + 1), sourceLine(y + 1),
                                                                            source.width, source.height))
                                   : source.Get(static_cast<LONG>(sx), static_cast<LONG>(sy)));
          if (Leaves(s)) continue;
        }
        target.Set(x, y, ApplyRop3(rop3, pattern, s, target.Get(x, y)));
      }
    }
    return TRUE;
  }
  RowBuffers& rows = t_rows;
  const LONG count = right - left;
  rows.source.assign(static_cast<size_t>(count), 0);
  rows.dest.resize(static_cast<size_t>(count));
  rows.out.resize(static_cast<size_t>(count));
  // The source columns of the target's, and the span of them inside the
  // source, read a row at a time.
  LONG firstColumn = 0, lastColumn = -1;
  if (usesSource) {
    rows.columns.resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i) rows.columns[static_cast<size_t>(i)] = sourceColumn(left + i);
    const int64_t firstInside = std::max<int64_t>(rows.columns.front(), 0);
    const int64_t lastInside = std::min<int64_t>(rows.columns.back(), source.width - 1);
    firstColumn = static_cast<LONG>(std::min<int64_t>(firstInside, source.width));
    lastColumn = static_cast<LONG>(std::max<int64_t>(lastInside, firstColumn - 1));
    // Shrunk by the mean, each target pixel's block reaches to the next
    // one's source column.
    if (halftone && lastColumn >= firstColumn)
      lastColumn = static_cast<LONG>(
          std::min<int64_t>(std::max<int64_t>(sourceColumn(right), lastColumn + 1), source.width) - 1);
  }
  const auto span = static_cast<size_t>(lastColumn - firstColumn + 1);
  for (LONG y = top; y < bottom; ++y) {
    if (usesSource) {
      const int64_t sy = sourceLine(y);
      if (sy < 0 || sy >= source.height) continue;
      // The source rows the target row takes: one, or the blocks' rows.
      const LONG blockBottom =
          halftone ? SourceBlock(0, static_cast<LONG>(sy), 0, sourceLine(y + 1), source.width, source.height).bottom
                   : static_cast<LONG>(sy) + 1;
      const size_t blockRows = static_cast<size_t>(blockBottom - sy);
      rows.block.resize(span * blockRows);
      for (size_t r = 0; r < blockRows && span > 0; ++r)
        source.ReadRow(firstColumn, static_cast<LONG>(sy + r), static_cast<LONG>(span), rows.block.data() + r * span);
      for (LONG i = 0; i < count; ++i) {
        const int64_t sx = rows.columns[static_cast<size_t>(i)];
        if (sx < 0 || sx >= source.width) {
          rows.source[static_cast<size_t>(i)] = kLeave;
          continue;
        }
        const auto column = static_cast<size_t>(sx - firstColumn);
        if (!halftone) {
          rows.source[static_cast<size_t>(i)] = sourceColor(rows.block[column]);
          continue;
        }
        const RECT block = SourceBlock(static_cast<LONG>(sx), 0, sourceColumn(left + i + 1), 0, source.width, 1);
        ColorSum sum;
        for (size_t r = 0; r < blockRows; ++r)
          for (LONG c = block.left; c < block.right; ++c) sum.Add(rows.block[r * span + static_cast<size_t>(c - firstColumn)]);
        rows.source[static_cast<size_t>(i)] = sourceColor(sum.Mean());
      }
    }
    if (UsesDestBits(rop3)) target.ReadRow(left, y, count, rows.dest.data());
    CombineRow(rop3, pattern, rows.source.data(), rows.dest.data(), rows.out.data(), count);
    target.WriteRow(left, y, count, rows.out.data());
  }
  return TRUE;
}

BOOL RasterPatBlt(HDC dest, RECT rect, COLORREF brush, DWORD rop) {
  RasterPlane target;
  if (!target.Open(dest)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  const COLORREF pattern = brush & 0x00FFFFFF;
  const RECT area = DrawableArea(target);
  const LONG left = std::max(rect.left, area.left), right = std::min(rect.right, area.right);
  if (left >= right) return TRUE;
  if (t_pixelByPixel) {
    for (LONG y = std::max(rect.top, area.top); y < std::min(rect.bottom, area.bottom); ++y)
      for (LONG x = left; x < right; ++x) target.Set(x, y, ApplyRop3(rop3, pattern, 0, target.Get(x, y)));
    return TRUE;
  }
  RowBuffers& rows = t_rows;
  const LONG count = right - left;
  // Without the target's pixels in it, the operation gives one colour.
  const bool usesDest = UsesDestBits(rop3);
  if (usesDest) {
    rows.source.assign(static_cast<size_t>(count), 0);
    rows.dest.resize(static_cast<size_t>(count));
    rows.out.resize(static_cast<size_t>(count));
  }
  const COLORREF fill = ApplyRop3(rop3, pattern, 0, 0);
  for (LONG y = std::max(rect.top, area.top); y < std::min(rect.bottom, area.bottom); ++y) {
    if (!usesDest) {
      target.FillRow(left, y, count, fill);
      continue;
    }
    target.ReadRow(left, y, count, rows.dest.data());
    CombineRow(rop3, pattern, rows.source.data(), rows.dest.data(), rows.out.data(), count);
    target.WriteRow(left, y, count, rows.out.data());
  }
  return TRUE;
}

void DrawPixelByPixel(bool byPixel) { t_pixelByPixel = byPixel; }

namespace {

// The colour of a pattern's pixel, as a COLORREF.
COLORREF PatternPixel(const pal::gdi::BrushInfo& brush, LONG x, LONG y) {
  const size_t bits = brush.patternFormat == BMF_1BPP   ? 1
                      : brush.patternFormat == BMF_4BPP ? 4
                      : brush.patternFormat == BMF_8BPP ? 8
                                                        : 24;
  const size_t stride = ((static_cast<size_t>(brush.patternWidth) * bits + 31) / 32) * 4;
  const size_t at = static_cast<size_t>(y) * stride;
  if (bits == 24) {
    const size_t offset = at + static_cast<size_t>(x) * 3;
    if (offset + 3 > brush.patternBits.size()) return kRasterBlack;
    ULONG value = 0;
    std::memcpy(&value, brush.patternBits.data() + offset, 3);
    return value & 0x00FFFFFF;
  }
  const size_t bit = static_cast<size_t>(x) * bits;
  if (at + bit / 8 >= brush.patternBits.size()) return kRasterBlack;
  const BYTE byte = brush.patternBits[at + bit / 8];
  const size_t shift = 8 - bits - bit % 8;
  const size_t index = (byte >> shift) & ((1u << bits) - 1);
  return index < brush.patternColors.size() ? brush.patternColors[index] & 0x00FFFFFF : kRasterBlack;
}

}  // namespace

BOOL RasterPatternFill(HDC dest, RECT rect, const BrushInfo& brush) {
  if (brush.patternWidth <= 0 || brush.patternHeight <= 0 || brush.patternBits.empty()) return FALSE;
  RasterPlane target;
  if (!target.Open(dest)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const RECT area = DrawableArea(target);
  const LONG left = std::max(rect.left, area.left), right = std::min(rect.right, area.right);
  if (left >= right) return TRUE;
  std::vector<COLORREF>& row = t_rows.out;
  row.resize(static_cast<size_t>(right - left));
  for (LONG y = std::max(rect.top, area.top); y < std::min(rect.bottom, area.bottom); ++y) {
    for (LONG x = left; x < right; ++x)
      row[static_cast<size_t>(x - left)] = PatternPixel(brush, x % brush.patternWidth, y % brush.patternHeight);
    target.WriteRow(left, y, right - left, row.data());
  }
  return TRUE;
}

namespace {

// An edge of a flattened figure, top to bottom, with its winding direction.
struct FillEdge {
  double x0, y0, x1, y1;
  int dir;
};

void AddFillEdge(std::vector<FillEdge>& edges, double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  if (y0 < y1) edges.push_back(FillEdge{x0, y0, x1, y1, 1});
  else edges.push_back(FillEdge{x1, y1, x0, y0, -1});
}

// The figure's outline as points, each Bezier cut into short lines.
std::vector<std::pair<double, double>> FlattenFigure(const pal::gdi::Figure& figure) {
  std::vector<std::pair<double, double>> out;
  if (figure.points.empty()) return out;
  out.emplace_back(figure.points[0].x, figure.points[0].y);
  for (size_t i = 1; i < figure.points.size(); ++i) {
    if (figure.bezier[i] && i + 2 < figure.points.size() && figure.bezier[i + 1] && figure.bezier[i + 2]) {
      const auto [ax, ay] = out.back();
      const POINT b = figure.points[i], c = figure.points[i + 1], d = figure.points[i + 2];
      const double length = std::hypot(b.x - ax, b.y - ay) + std::hypot(c.x - b.x, c.y - b.y) +
                            std::hypot(d.x - c.x, d.y - c.y);
      const int steps = std::clamp(static_cast<int>(length / 2), 4, 256);
      for (int k = 1; k <= steps; ++k) {
        const double t = double(k) / steps, u = 1 - t;
        out.emplace_back(u * u * u * ax + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                         u * u * u * ay + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
      }
      i += 2;
    } else {
      out.emplace_back(figure.points[i].x, figure.points[i].y);
    }
  }
  return out;
}

// Fills the area the edges enclose as a PostScript interpreter does: a
// pixel, the square from its point to the next, is painted when the area
// touches it (found on four lines across each row).
void FillByEdges(RasterPlane& plane, const std::vector<FillEdge>& edges, bool winding, COLORREF color) {
  if (edges.empty()) return;
  const RECT area = DrawableArea(plane);
  double top = edges[0].y0, bottom = edges[0].y1;
  for (const FillEdge& e : edges) top = std::min(top, e.y0), bottom = std::max(bottom, e.y1);
  const LONG firstRow = std::max<LONG>(area.top, static_cast<LONG>(std::floor(top)));
  const LONG lastRow = std::min<LONG>(area.bottom - 1, static_cast<LONG>(std::ceil(bottom)));
  std::vector<std::pair<double, int>> crossings;
  std::vector<bool> painted;
  for (LONG y = firstRow; y <= lastRow; ++y) {
    painted.assign(static_cast<size_t>(std::max<LONG>(area.right - area.left, 0)), false);
    for (int line = 0; line < 4; ++line) {
      const double sy = y + (line + 0.5) / 4;
      crossings.clear();
      for (const FillEdge& e : edges)
        if (sy >= e.y0 && sy < e.y1) crossings.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
      std::sort(crossings.begin(), crossings.end());
      int count = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        count += winding ? crossings[i].second : 1;
        const bool inside = winding ? count != 0 : (count & 1) != 0;
        if (!inside) continue;
        const double from = std::max<double>(crossings[i].first, area.left);
        const double to = std::min<double>(crossings[i + 1].first, area.right);
        for (LONG x = static_cast<LONG>(std::floor(from)); x < to; ++x)
          if (x >= area.left && x < area.right) painted[static_cast<size_t>(x - area.left)] = true;
      }
    }
    for (size_t i = 0; i < painted.size();) {
      if (!painted[i]) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < painted.size() && painted[end]) ++end;
      plane.FillRow(area.left + static_cast<LONG>(i), y, static_cast<LONG>(end - i), color);
      i = end;
    }
  }
}

}  // namespace

BOOL RasterDrawFigures(HDC hdc, const std::vector<Figure>& figures, bool stroke, bool fill) {
  RasterPlane plane;
  if (!plane.Open(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DcState& state = plane.State();
  PenInfo pen;
  BrushInfo brush;
  if (!ReadPen(state.pen, pen) || !ReadBrush(state.brush, brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Record(hdc, pal::GdiCall{stroke && fill ? "StrokeAndFillPath" : fill ? "FillPath" : "StrokePath",
                      {static_cast<LONG_PTR>(figures.size())},
                      {},
                      {}});
  if (plane.width == 0) return TRUE;
  std::vector<std::vector<std::pair<double, double>>> outlines;
  for (const Figure& figure : figures) outlines.push_back(FlattenFigure(figure));
  if (fill && !brush.null) {
    std::vector<FillEdge> edges;
    for (const auto& outline : outlines)
      for (size_t i = 0; i < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        AddFillEdge(edges, a.first, a.second, b.first, b.second);
      }
    FillByEdges(plane, edges, state.fillMode == WINDING, brush.color & 0x00FFFFFF);
  }
  if (stroke && !pen.null) {
    // Each line of the outline as a band of the pen's width.
    const double half = std::max(pen.width, 1) / 2.0;
    for (size_t f = 0; f < outlines.size(); ++f) {
      const auto& outline = outlines[f];
      const size_t lines = figures[f].closed ? outline.size() : outline.size() - 1;
      for (size_t i = 0; i < lines && outline.size() > 1; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        const double dx = b.first - a.first, dy = b.second - a.second, length = std::hypot(dx, dy);
        const double nx = length == 0 ? half : -dy / length * half, ny = length == 0 ? 0 : dx / length * half;
        const double ex = length == 0 ? 0 : dx / length * half, ey = length == 0 ? half : dy / length * half;
        const std::pair<double, double> quad[4] = {{a.first - ex + nx, a.second - ey + ny},
                                                   {b.first + ex + nx, b.second + ey + ny},
                                                   {b.first + ex - nx, b.second + ey - ny},
                                                   {a.first - ex - nx, a.second - ey - ny}};
        std::vector<FillEdge> edges;
        for (int k = 0; k < 4; ++k)
          AddFillEdge(edges, quad[k].first, quad[k].second, quad[(k + 1) % 4].first, quad[(k + 1) % 4].second);
        FillByEdges(plane, edges, true, pen.color & 0x00FFFFFF);
      }
    }
  }
  return TRUE;
}

BOOL RasterStretchDib(HDC hdc, RECT dest, RECT src, const BITMAPINFO* info, const VOID* bits) {
  RasterPlane plane;
  DibSource source;
  if (!plane.Open(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bits == nullptr || !MakeDibSource(info, DIB_RGB_COLORS, bits, source, false)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The engine bitmap keeps the top row first; a bottom-up DIB counts its
  // source rows from the bottom.
  const LONG rows = source.surface->sizlBitmap.cy;
  const LONG columns = source.surface->sizlBitmap.cx;
  const LONG srcHeight = src.bottom - src.top, srcWidth = src.right - src.left;
  const LONG top = info->bmiHeader.biHeight > 0 ? rows - src.bottom : src.top;
  if (src.left < 0 || top < 0 || src.right > columns || top + srcHeight > rows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t destWidth = int64_t{dest.right} - dest.left, destHeight = int64_t{dest.bottom} - dest.top;
  const RECT area = DrawableArea(plane);
  const LONG left = std::max(dest.left, area.left), right = std::min(dest.right, area.right);
  if (left >= right) return TRUE;
  std::vector<COLORREF>& row = t_rows.out;
  row.resize(static_cast<size_t>(right - left));
  for (LONG y = std::max(dest.top, area.top); y < std::min(dest.bottom, area.bottom); ++y) {
    const auto sy = static_cast<LONG>(top + (int64_t{y} - dest.top) * srcHeight / destHeight);
    for (LONG x = left; x < right; ++x) {
      const auto sx = static_cast<LONG>(src.left + (int64_t{x} - dest.left) * srcWidth / destWidth);
      row[static_cast<size_t>(x - left)] = XLATEOBJ_iXlate(source.xlate, ReadPixel(source.surface, sx, sy)) & 0x00FFFFFF;
    }
    plane.WriteRow(left, y, right - left, row.data());
  }
  return TRUE;
}

HBITMAP BitmapFromPackedDib(const BYTE* data, size_t size, size_t bitsAt) {
  if (data == nullptr || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  // The header is read from a copy aligned for it.
  // The header is read from a copy aligned for it, with room behind it for
  // the largest colour table and masks a short header may claim.
  const size_t headerBytes = std::min(size, bitsAt != 0 ? bitsAt : size);
  std::vector<BYTE> headerCopy(data, data + headerBytes);
  headerCopy.resize(headerBytes + 256 * sizeof(RGBQUAD) + 3 * sizeof(DWORD), 0);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(headerCopy.data());
  if (info->bmiHeader.biSize > headerBytes) return nullptr;
  size_t headerSize = DibHeaderSize(info, DIB_RGB_COLORS);
  if (headerSize == 0 || headerSize > headerBytes) return nullptr;
  if (bitsAt != 0) headerSize = bitsAt;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const LONG width = header.biWidth;
  const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const size_t stride = ((static_cast<size_t>(width) * header.biBitCount + 31) / 32) * 4;
  if (stride * static_cast<size_t>(height) > size - headerSize) return nullptr;
  DibSource source;
  if (!MakeDibSource(info, DIB_RGB_COLORS, data + headerSize, source, false)) return nullptr;
  void* bits = nullptr;
  HBITMAP bitmap = MakeSection(width, height, 32, &bits);
  if (bitmap == nullptr) return nullptr;
  auto* out = static_cast<BYTE*>(bits);
  // Each pixel value is translated once: a palette's all at first, direct
  // colours as they change along a row.
  std::vector<ULONG> table;
  if (header.biBitCount <= 8) {
    table.resize(size_t{1} << header.biBitCount);
    for (size_t i = 0; i < table.size(); ++i) table[i] = XLATEOBJ_iXlate(source.xlate, static_cast<ULONG>(i));
  }
  const SURFOBJ* surface = source.surface;
  WithBits(surface->iBitmapFormat, [&](auto bitsPerPixel) {
    constexpr int kBits = decltype(bitsPerPixel)::value;
    for (LONG y = 0; y < height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + static_cast<ptrdiff_t>(y) * surface->lDelta;
      BYTE* pixels = out + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
      ULONG last = 0, color = 0;
      bool known = false;
      for (LONG x = 0; x < width; ++x) {
        const ULONG value = LoadRaw<kBits>(row, x);
        if constexpr (kBits <= 8) {
          color = table[value];
        } else if (!known || value != last) {
          color = XLATEOBJ_iXlate(source.xlate, value);
          last = value;
          known = true;
        }
        const ULONG raw = SwapRedBlue(color & 0x00FFFFFF);  // a DIB keeps blue in the low byte
        std::memcpy(pixels + static_cast<size_t>(x) * 4, &raw, 4);
      }
    }
  });
  return bitmap;
}

}  // namespace pal::gdi

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits) {
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 32) || lpBits != nullptr) {
    // Only empty bitmaps of the two formats the display knows are made here.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeSection(nWidth, nHeight, static_cast<WORD>(nBitCount), nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A memory context makes bitmaps of its selected bitmap's format; until
  // one is selected that is its default monochrome one.
  bool mono = false;
  if (!pal::gdi::IsDisplayDc(hdc) && pal::gdi::RecordsDrawing(hdc)) {
    pal::gdi::BitmapSource selected;
    mono = state->bitmap == nullptr || !pal::gdi::ReadBitmap(state->bitmap, selected) || selected.bitCount == 1;
  }
  if (cx == 0 || cy == 0) return MakeSection(1, 1, 1, nullptr);
  return MakeSection(cx, cy, mono ? 1 : 32, nullptr);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  pal::gdi::Record(hdcDest, pal::GdiCall{"StretchBlt",
                                         {xDest, yDest, wDest, hDest, reinterpret_cast<LONG_PTR>(hdcSrc), xSrc, ySrc,
                                          wSrc, hSrc, static_cast<LONG_PTR>(rop)},
                                         {},
                                         {}});
  if (!pal::gdi::RecordsDrawing(hdcDest)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return pal::gdi::RasterBlit(hdcDest, RECT{xDest, yDest, xDest + wDest, yDest + hDest}, hdcSrc,
                              RECT{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc}, rop);
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage) {
  if (!pal::gdi::IsLiveDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  pal::Raster raster;
  if (lpbmi == nullptr || usage != DIB_RGB_COLORS || !pal::BitmapRaster(hbm, raster)) {
    SetLastError(lpbmi == nullptr || usage != DIB_RGB_COLORS ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  BITMAPINFOHEADER& header = lpbmi->bmiHeader;
  const WORD bits = header.biBitCount;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || (bits != 24 && bits != 32) || header.biCompression != BI_RGB ||
      header.biWidth != raster.width || (header.biHeight != raster.height && header.biHeight != -raster.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t stride = ((static_cast<size_t>(raster.width) * bits + 31) / 32) * 4;
  if (lpvBits == nullptr) {
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(raster.height));
    return raster.height;
  }
  const bool topDown = header.biHeight < 0;
  const auto height = static_cast<UINT>(raster.height);
  if (start >= height) return 0;
  const UINT lines = std::min(cLines, height - start);
  auto* out = static_cast<BYTE*>(lpvBits);
  // Line i of the DIB (counted from its first stored row) is raster row
  // height - 1 - i for a bottom-up DIB.
  for (UINT i = 0; i < lines; ++i) {
    const UINT dibRow = start + i;
    const LONG y = static_cast<LONG>(topDown ? dibRow : height - 1 - dibRow);
    BYTE* row = out + static_cast<size_t>(i) * stride;
    std::memset(row, 0, stride);
    for (LONG x = 0; x < raster.width; ++x) {
      const COLORREF color = raster.At(x, y);
      BYTE* pixel = row + static_cast<size_t>(x) * (bits / 8);
      pixel[0] = GetBValue(color);
      pixel[1] = GetGValue(color);
      pixel[2] = GetRValue(color);
    }
  }
  return static_cast<int>(lines);
}

// Palettes: kept as objects of their own only so that the calls answer as
// Windows does; direct-colour contexts draw the same with or without one.
HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HPALETTE>(CreateSolidBrush(RGB(plpal->palPalEntry[0].peRed, plpal->palPalEntry[0].peGreen,
                                                    plpal->palPalEntry[0].peBlue)));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  if (!pal::gdi::IsLiveDc(hdc) || hPal == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  HPALETTE before = state->palette;
  state->palette = hPal;
  // The default palette stands for itself.
  return before != nullptr ? before : reinterpret_cast<HPALETTE>(static_cast<ULONG_PTR>(0x7D000000u));
}

UINT RealizePalette(HDC hdc) {
  if (!pal::gdi::IsLiveDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return 0;
}
