// The pixels of memory and display contexts: module bitmaps, the blits by
// raster operation between colour and monochrome bitmaps, the magenta mask
// a picture is drawn through, nearest-neighbour stretching, a window's
// painted pixels, and the row-at-a-time drawing against the pixel-at-a-time
// one over every bitmap format.

#include "pal/gdi32/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/recorder.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory context with a new bitmap of the size, filled with a colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(HDC like, int width, int height, COLORREF fill) {
    dc = CreateCompatibleDC(like);
    bitmap = CreateCompatibleBitmap(like, width, height);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  pal::Raster Pixels() const {
    pal::Raster raster;
    pal::BitmapRaster(bitmap, raster);
    return raster;
  }
};

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
    m_screen = GetDC(nullptr);
  }
  void TearDown() override {
    ReleaseDC(nullptr, m_screen);
    FreeLibrary(m_module);
  }
  HBITMAP Load(int id) {
    return static_cast<HBITMAP>(LoadImageW(m_module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  }
  HMODULE m_module = nullptr;
  HDC m_screen = nullptr;
};

TEST_F(RasterTest, ModuleBitmapsLoadAtTheirSizeInTheDisplaysFormat) {
  struct Row {
    int id;
    LONG width, height;
    POINT magentaAt, colourAt;
    COLORREF colour;
  };
  const Row rows[] = {
      {3101, 100, 50, {75, 10}, {10, 40}, kBlue},  // 24 bits, bottom-up
      {3102, 40, 30, {5, 2}, {5, 20}, kGreen},     // 8 bits with a palette
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    HBITMAP bitmap = Load(row.id);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, row.width);
    EXPECT_EQ(info.bmHeight, row.height);
    EXPECT_EQ(info.bmBitsPixel, 32);
    pal::Raster raster;
    ASSERT_TRUE(pal::BitmapRaster(bitmap, raster));
    EXPECT_EQ(raster.At(row.magentaAt.x, row.magentaAt.y), kMagenta);
    EXPECT_EQ(raster.At(row.colourAt.x, row.colourAt.y), row.colour);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  SetLastError(0);
  EXPECT_EQ(Load(3199), nullptr);
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(RasterTest, AMagentaMaskLetsWhatLiesBelowShowThrough) {
  HBITMAP picture = Load(3102);  // green, magenta top half
  ASSERT_NE(picture, nullptr);
  HDC image = CreateCompatibleDC(m_screen);
  HGDIOBJ oldImage = SelectObject(image, picture);
  // The mask: white where the picture is magenta.
  HDC monoDc = CreateCompatibleDC(image);
  HBITMAP mono = CreateBitmap(40, 30, 1, 1, nullptr);
  HGDIOBJ oldMono = SelectObject(monoDc, mono);
  SetBkColor(image, kMagenta);
  ASSERT_TRUE(BitBlt(monoDc, 0, 0, 40, 30, image, 0, 0, SRCCOPY));
  pal::Raster maskPixels;
  ASSERT_TRUE(pal::BitmapRaster(mono, maskPixels));
  EXPECT_EQ(maskPixels.At(3, 3), kWhite);
  EXPECT_EQ(maskPixels.At(3, 25), kBlack);
  // The inverse mask in colour, merged into the picture: magenta turns white.
  Canvas inverse(image, 40, 30, kBlue);
  ASSERT_TRUE(BitBlt(inverse.dc, 0, 0, 40, 30, monoDc, 0, 0, NOTSRCCOPY));
  EXPECT_EQ(inverse.Pixels().At(3, 3), kBlack);
  EXPECT_EQ(inverse.Pixels().At(3, 25), kWhite);
  ASSERT_TRUE(BitBlt(image, 0, 0, 40, 30, inverse.dc, 0, 0, MERGEPAINT));
  // Onto a red canvas at an offset that reaches past its edge.
  Canvas canvas(m_screen, 50, 40, RGB(255, 0, 0));
  ASSERT_TRUE(BitBlt(canvas.dc, 20, 20, 40, 30, inverse.dc, 0, 0, SRCPAINT));
  ASSERT_TRUE(BitBlt(canvas.dc, 20, 20, 40, 30, image, 0, 0, SRCAND));
  const pal::Raster out = canvas.Pixels();
  EXPECT_EQ(out.At(25, 25), RGB(255, 0, 0));  // magenta part: the canvas shows
  EXPECT_EQ(out.At(25, 38), kGreen);          // the picture's own colour
  EXPECT_EQ(out.At(10, 10), RGB(255, 0, 0));  // outside the picture
  EXPECT_EQ(out.At(49, 39), kGreen);          // clipped at the canvas edge, no fault
  SelectObject(monoDc, oldMono);
  DeleteObject(mono);
  DeleteDC(monoDc);
  SelectObject(image, oldImage);
  DeleteObject(picture);
  DeleteDC(image);
}

// GdiTransparentBlt does in one call what the mask does above, on the
// screen's and memory pictures' pixels as on a printer's.
TEST_F(RasterTest, ATransparentBlitLeavesTheKeyColoursTargetAsItWas) {
  HBITMAP picture = Load(3102);  // green, magenta top half
  ASSERT_NE(picture, nullptr);
  HDC image = CreateCompatibleDC(m_screen);
  HGDIOBJ oldImage = SelectObject(image, picture);
  Canvas canvas(m_screen, 50, 40, RGB(255, 0, 0));
  ASSERT_TRUE(GdiTransparentBlt(canvas.dc, 20, 20, 40, 30, image, 0, 0, 40, 30, kMagenta));
  const pal::Raster out = canvas.Pixels();
  EXPECT_EQ(out.At(25, 25), RGB(255, 0, 0));
  EXPECT_EQ(out.At(25, 38), kGreen);
  EXPECT_EQ(out.At(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(out.At(49, 39), kGreen);
  ASSERT_FALSE(pal::RecordedCalls(canvas.dc).empty());
  EXPECT_EQ(pal::RecordedCalls(canvas.dc).back().name, "GdiTransparentBlt");
  SelectObject(image, oldImage);
  DeleteObject(picture);
  DeleteDC(image);
}

TEST_F(RasterTest, StretchBltTakesTheNearestPixel) {
  HBITMAP picture = Load(3101);  // 100 x 50, right half magenta
  ASSERT_NE(picture, nullptr);
  HDC image = CreateCompatibleDC(m_screen);
  HGDIOBJ old = SelectObject(image, picture);
  Canvas canvas(m_screen, 125, 63, kWhite);
  ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 125, 63, image, 0, 0, 100, 50, SRCCOPY));
  const pal::Raster out = canvas.Pixels();
  EXPECT_EQ(out.At(62, 62), kBlue);    // 62 * 100 / 125 = 49
  EXPECT_EQ(out.At(63, 0), kMagenta);  // 63 * 100 / 125 = 50
  EXPECT_EQ(out.At(124, 62), kMagenta);
  EXPECT_FALSE(StretchBlt(canvas.dc, 0, 0, -125, 63, image, 0, 0, 100, 50, SRCCOPY));
  SelectObject(image, old);
  DeleteObject(picture);
  DeleteDC(image);
}

// HALFTONE shrinks by the mean of each block; the other modes take the
// nearest pixel. The mode belongs to the target context.
TEST_F(RasterTest, HalftoneShrinksByTheMeanOfEachBlock) {
  Canvas source(m_screen, 4, 2, kWhite);
  const RECT blackHalf{0, 0, 2, 2};
  HBRUSH black = CreateSolidBrush(kBlack);
  FillRect(source.dc, &blackHalf, black);
  DeleteObject(black);
  Canvas target(m_screen, 2, 1, kGreen);
  EXPECT_EQ(GetStretchBltMode(target.dc), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(target.Pixels().At(0, 0), kBlack);  // the nearest: the block's first pixel
  EXPECT_EQ(SetStretchBltMode(target.dc, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(source.dc), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 4, 2, SRCCOPY));
  ASSERT_TRUE(StretchBlt(target.dc, 1, 0, 1, 1, source.dc, 1, 0, 2, 2, SRCCOPY));
  const pal::Raster out = target.Pixels();
  EXPECT_EQ(out.At(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(out.At(1, 0), RGB(128, 128, 128));
  // Enlarging stays nearest.
  Canvas large(m_screen, 8, 2, kGreen);
  SetStretchBltMode(large.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(large.dc, 0, 0, 8, 2, source.dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(large.Pixels().At(3, 0), kBlack);
  EXPECT_EQ(large.Pixels().At(4, 0), kWhite);
  SetLastError(0);
  EXPECT_EQ(SetStretchBltMode(target.dc, 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetStretchBltMode(target.dc), HALFTONE);
  EXPECT_EQ(SetStretchBltMode(nullptr, HALFTONE), 0);
}

TEST_F(RasterTest, CompatibleBitmapsFollowTheContextsFormat) {
  struct Row {
    bool memory;
    bool selectColour;
    WORD bits;
  };
  for (const Row& row : {Row{false, false, 32}, Row{true, false, 1}, Row{true, true, 32}}) {
    HDC memory = CreateCompatibleDC(m_screen);
    HBITMAP colour = CreateCompatibleBitmap(m_screen, 4, 4);
    if (row.selectColour) SelectObject(memory, colour);
    HBITMAP made = CreateCompatibleBitmap(row.memory ? memory : m_screen, 8, 8);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(made, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, row.bits);
    DeleteObject(made);
    DeleteDC(memory);
    DeleteObject(colour);
  }
}

// An 8-bit DIB with its colour table sets a colour bitmap's pixels, in
// the row order its height gives, also while a context holds the bitmap;
// a band sets its rows only.
TEST_F(RasterTest, SetDIBitsTakesThePixelsOfAPaletteDib) {
  struct Dib {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  };
  Dib dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = 2;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 8;
  dib.header.biCompression = BI_RGB;
  dib.colors[1] = RGBQUAD{255, 0, 0, 0};    // blue
  dib.colors[2] = RGBQUAD{0, 160, 0, 0};    // green
  dib.colors[200] = RGBQUAD{0, 0, 255, 0};  // red
  // Two stored rows of four bytes: 1 2, then 200 1.
  const BYTE bits[8] = {1, 2, 0, 0, 200, 1, 0, 0};
  const COLORREF red = RGB(255, 0, 0);
  for (const LONG height : {2L, -2L}) {
    SCOPED_TRACE(height);
    dib.header.biHeight = height;
    Canvas canvas(m_screen, 2, 2, kWhite);
    ASSERT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS), 2);
    const pal::Raster pixels = canvas.Pixels();
    // A bottom-up DIB stores its bottom row first.
    const COLORREF top[2] = {height > 0 ? red : kBlue, height > 0 ? kBlue : kGreen};
    const COLORREF bottom[2] = {height > 0 ? kBlue : red, height > 0 ? kGreen : kBlue};
    EXPECT_EQ(pixels.At(0, 0), top[0]);
    EXPECT_EQ(pixels.At(1, 0), top[1]);
    EXPECT_EQ(pixels.At(0, 1), bottom[0]);
    EXPECT_EQ(pixels.At(1, 1), bottom[1]);
  }
  dib.header.biHeight = 2;
  Canvas band(m_screen, 2, 2, kWhite);
  ASSERT_EQ(SetDIBits(band.dc, band.bitmap, 1, 1, bits + 4, reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS), 1);
  const pal::Raster pixels = band.Pixels();
  EXPECT_EQ(pixels.At(0, 0), red);
  EXPECT_EQ(pixels.At(0, 1), kWhite);
  EXPECT_EQ(SetDIBits(band.dc, nullptr, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS), 0);
}

LRESULT CALLBACK FillingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  HBRUSH brush = CreateSolidBrush(kBlue);
  RECT part{2, 2, 6, 6};
  FillRect(dc, &part, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &paint);
  return 0;
}

// A 10 x 8 window whose paint fills a blue square at (2, 2).
HWND MakeFillingWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = FillingProc;
  wc.lpszClassName = W("RasterFilling");
  RegisterClassExW(&wc);
  return CreateWindowExW(0, W("RasterFilling"), W(""), WS_POPUP | WS_VISIBLE, 0, 0, 10, 8, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST_F(RasterTest, AWindowsPaintKeepsItsPixelsOverTheDialogFace) {
  HWND window = MakeFillingWindow();
  pal::Raster raster;
  EXPECT_FALSE(pal::LastPaintRaster(window, raster));
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(pal::LastPaintRaster(window, raster));
  EXPECT_EQ(raster.width, 10);
  EXPECT_EQ(raster.height, 8);
  EXPECT_EQ(raster.At(3, 3), kBlue);
  EXPECT_EQ(raster.At(8, 7), GetSysColor(COLOR_BTNFACE));
  // The calls stay recorded.
  const std::vector<pal::GdiCall> calls = pal::LastPaint(window);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "FillRect");
  DestroyWindow(window);
}

// What a control draws on its window's context after the default paint
// (a picture over a button's face) is what the window shows; a context
// taken only to measure or copy from leaves the window as it was.
TEST_F(RasterTest, DrawingOnAWindowOutsideAPaintStaysWithTheWindow) {
  HWND window = MakeFillingWindow();
  pal::Raster raster;
  HDC look = GetDC(window);
  HDC copy = CreateCompatibleDC(look);
  HBITMAP target = CreateCompatibleBitmap(look, 10, 8);
  HGDIOBJ old = SelectObject(copy, target);
  EXPECT_TRUE(BitBlt(copy, 0, 0, 10, 8, look, 0, 0, SRCCOPY));
  SelectObject(copy, old);
  DeleteObject(target);
  DeleteDC(copy);
  EXPECT_EQ(ReleaseDC(window, look), 1);
  EXPECT_FALSE(pal::LastPaintRaster(window, raster)) << "read from, never drawn on";

  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(kBlue);
  RECT corner{6, 4, 10, 8};
  FillRect(dc, &corner, brush);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(ReleaseDC(window, dc), 0) << "released twice";
  ASSERT_TRUE(pal::LastPaintRaster(window, raster));
  EXPECT_EQ(raster.At(8, 6), kBlue);
  EXPECT_EQ(raster.At(1, 1), GetSysColor(COLOR_BTNFACE));

  // The next paint draws the window afresh.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(pal::LastPaintRaster(window, raster));
  EXPECT_EQ(raster.At(3, 3), kBlue);
  EXPECT_EQ(raster.At(8, 6), GetSysColor(COLOR_BTNFACE));
  DeleteObject(brush);
  DestroyWindow(window);
}

// A pattern brush tiles its bitmap from the context's origin.
TEST_F(RasterTest, APatternBrushTilesItsBitmap) {
  HBITMAP pattern = Load(24257);  // 2 x 2: yellow on the diagonal, cyan beside it
  ASSERT_NE(pattern, nullptr);
  HBRUSH brush = CreatePatternBrush(pattern);
  ASSERT_NE(brush, nullptr);
  Canvas canvas(m_screen, 5, 3, kWhite);
  RECT area{1, 0, 5, 3};
  FillRect(canvas.dc, &area, brush);
  const pal::Raster raster = canvas.Pixels();
  EXPECT_EQ(raster.At(0, 0), kWhite);  // outside the rectangle
  EXPECT_EQ(raster.At(1, 0), RGB(0, 255, 255));
  EXPECT_EQ(raster.At(2, 0), RGB(255, 255, 0));
  EXPECT_EQ(raster.At(3, 1), RGB(255, 255, 0));
  EXPECT_EQ(raster.At(4, 1), RGB(0, 255, 255));
  EXPECT_EQ(raster.At(4, 2), RGB(255, 255, 0));
  DeleteObject(brush);
  DeleteObject(pattern);
}

LRESULT CALLBACK PlacingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  Canvas picture(dc, 60, 50, kWhite);
  for (const POINT at : {POINT{5, 6}, POINT{20, 10}}) {
    HBITMAP layer = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(3102), IMAGE_BITMAP, 0, 0, 0));
    HDC layerDc = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(layerDc, layer);
    // Onto a mask first: a monochrome surface places nothing.
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(40, 30, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    BitBlt(maskDc, 0, 0, 40, 30, layerDc, 0, 0, SRCCOPY);
    BitBlt(picture.dc, at.x, at.y, 40, 30, layerDc, 0, 0, SRCCOPY);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
    SelectObject(layerDc, old);
    DeleteDC(layerDc);
    DeleteObject(layer);
  }
  BitBlt(dc, 0, 0, 60, 50, picture.dc, 0, 0, SRCCOPY);
  EndPaint(hwnd, &paint);
  return 0;
}

// The module bitmaps a paint put on colour surfaces, where and in order.
TEST_F(RasterTest, AWindowsPaintKeepsWhereItPlacedModuleBitmaps) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PlacingProc;
  wc.lpszClassName = W("RasterPlacing");
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, W("RasterPlacing"), W(""), WS_POPUP | WS_VISIBLE, 0, 0, 60, 50, nullptr, nullptr,
                                nullptr, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_module));
  EXPECT_TRUE(pal::LastPaintPlacements(window).empty());
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(pal::LastPaintPlacements(window), (std::vector<pal::PlacedBitmap>{{3102, 5, 6}, {3102, 20, 10}}));
  DestroyWindow(window);
}

// Drawing by rows against drawing pixel by pixel ---------------------------------------------

// The DIB formats a section is made in: every bit depth, 16 bits by
// default and as 5-6-5 fields, 24 bits bottom-up, 32 bits by default and
// with fields narrower and wider than a byte.
struct Format {
  const char* name;
  WORD bits;
  DWORD compression;
  DWORD masks[3];
  bool bottomUp;
};
constexpr Format kFormats[] = {
    {"1", 1, BI_RGB, {}, false},
    {"4", 4, BI_RGB, {}, false},
    {"8 of 200 colours", 8, BI_RGB, {}, false},
    {"16", 16, BI_RGB, {}, false},
    {"16 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, false},
    {"24 bottom-up", 24, BI_RGB, {}, true},
    {"32", 32, BI_RGB, {}, false},
    {"32 3-3-2", 32, BI_BITFIELDS, {0xE0, 0x1C, 0x03}, false},
    {"32 10-10-10", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, false},
};

// Bytes that look random, the same for a seed on every run.
struct Noise {
  uint32_t state;
  BYTE Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<BYTE>(state >> 24);
  }
};

// A DIB section of a format selected into a memory context, every byte of
// its bits (alpha and padding too) noise; palettes of noise, the 4-bit one
// with two equal colours and the 8-bit one shorter than its pixels reach.
struct Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  size_t size = 0;
  Section(const Format& format, LONG width, LONG height, uint32_t seed) {
    struct Info {
      BITMAPINFOHEADER header;
      RGBQUAD colors[256];
    } info{};
    Noise noise{seed};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = format.bottomUp ? height : -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = format.bits;
    info.header.biCompression = format.compression;
    if (format.compression == BI_BITFIELDS) std::memcpy(info.colors, format.masks, sizeof format.masks);
    if (format.bits == 1) info.colors[1] = RGBQUAD{255, 255, 255, 0};
    if (format.bits == 4 || format.bits == 8) {
      info.header.biClrUsed = format.bits == 8 ? 200 : 0;
      for (RGBQUAD& quad : info.colors) quad = RGBQUAD{noise.Next(), noise.Next(), noise.Next(), 0};
      info.colors[9] = info.colors[3];
    }
    void* made = nullptr;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &made, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    bits = static_cast<BYTE*>(made);
    size = ((static_cast<size_t>(width) * format.bits + 31) / 32) * 4 * static_cast<size_t>(height);
    for (size_t i = 0; bits != nullptr && i < size; ++i) bits[i] = noise.Next();
  }
  ~Section() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  std::vector<BYTE> Bits() const { return std::vector<BYTE>(bits, bits + size); }
  void Restore(const std::vector<BYTE>& saved) const { std::memcpy(bits, saved.data(), size); }
};

// Where two sets of bits first differ; empty when they are the same.
std::string FirstDifference(const std::vector<BYTE>& byPixel, const std::vector<BYTE>& byRow) {
  for (size_t i = 0; i < byPixel.size() && i < byRow.size(); ++i)
    if (byPixel[i] != byRow[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(byPixel[i]) + " by pixel, " +
             std::to_string(byRow[i]) + " by rows";
  return byPixel.size() == byRow.size() ? "" : "sizes differ";
}

// Draws on the target pixel by pixel and then, from the same pixels, by
// rows: the bits must be the same, and, on a target of direct colours,
// changed from what they were (a palette's nearest colour may well be the
// one a pixel had).
template <typename Draw>
void ExpectRowsDrawAsPixels(const Section& target, Draw draw, bool changes) {
  const std::vector<BYTE> before = target.Bits();
  pal::gdi::DrawPixelByPixel(true);
  const BOOL drawnByPixel = draw();
  pal::gdi::DrawPixelByPixel(false);
  const std::vector<BYTE> byPixel = target.Bits();
  target.Restore(before);
  EXPECT_EQ(draw(), drawnByPixel);
  EXPECT_EQ(FirstDifference(byPixel, target.Bits()), "");
  if (changes) {
    EXPECT_NE(byPixel, before) << "nothing drawn";
  }
}

constexpr LONG kTargetWidth = 24, kTargetHeight = 16;
constexpr LONG kSourceWidth = 20, kSourceHeight = 14;

// Where a blit goes and what it takes: inside both bitmaps, reaching past
// every edge of both, under a clip, stretched up and down (nearest pixel,
// and down by the block's mean), and through a transparent colour.
struct BlitCase {
  const char* name;
  RECT dest, src;
  bool clip = false;
  bool halftone = false;
  bool transparent = false;
};
const BlitCase kBlitCases[] = {
    {"inside", {3, 2, 15, 11}, {1, 1, 13, 10}},
    {"past every edge", {-4, -3, 26, 19}, {-2, -1, 28, 21}},
    {"clipped", {0, 0, 24, 16}, {0, 0, 24, 16}, true},
    {"stretched up", {0, 0, 24, 16}, {2, 1, 9, 6}},
    {"shrunk", {1, 1, 10, 7}, {0, 0, 20, 14}},
    {"shrunk, halftone", {1, 1, 10, 7}, {0, 0, 20, 14}, false, true},
    {"transparent", {-2, 1, 19, 14}, {0, 0, 20, 14}, false, false, true},
};

// Every raster operation a bitmap's pixels are drawn with by name, and one
// only the generic ternary operation draws (PSDPxax).
constexpr DWORD kSourceOperations[] = {SRCCOPY,    SRCAND,     SRCPAINT, SRCINVERT, NOTSRCCOPY, MERGEPAINT,
                                       0x00440328 /* SRCERASE */, 0x001100A6 /* NOTSRCERASE */,
                                       0x00C000CA /* MERGECOPY */, 0x00FB0A09 /* PATPAINT */, 0x00B8074A};

BOOL DrawBlit(const Section& target, const Section& source, const BlitCase& blit, DWORD rop) {
  const RECT d = blit.dest, s = blit.src;
  if (blit.transparent) {
    pal::Raster colours;
    pal::BitmapRaster(source.bitmap, colours);
    return GdiTransparentBlt(target.dc, d.left, d.top, d.right - d.left, d.bottom - d.top, source.dc, s.left, s.top,
                             s.right - s.left, s.bottom - s.top, colours.At(2, 3));
  }
  return StretchBlt(target.dc, d.left, d.top, d.right - d.left, d.bottom - d.top, source.dc, s.left, s.top,
                    s.right - s.left, s.bottom - s.top, rop);
}

// A blit by rows writes what the generic operation writes pixel by pixel,
// between every two formats and for every operation the rows know.
TEST(RasterRowsTest, BlitsWriteWhatThePixelByPixelPathWrites) {
  for (const Format& to : kFormats) {
    for (const Format& from : kFormats) {
      for (const BlitCase& blit : kBlitCases) {
        // Every operation between a few source formats; between the
        // others, a copy and a mask.
        const bool everyOperation = (from.bits == 1 || from.bits == 8 || std::string(from.name) == "32") &&
                                    !blit.transparent && !blit.halftone;
        for (const DWORD rop : kSourceOperations) {
          if (!everyOperation && rop != SRCCOPY && rop != SRCAND) continue;
          if (blit.transparent && rop != SRCCOPY) continue;
          SCOPED_TRACE(std::string(from.name) + " onto " + to.name + ", " + blit.name + ", rop " + std::to_string(rop));
          Section target(to, kTargetWidth, kTargetHeight, 7);
          Section source(from, kSourceWidth, kSourceHeight, 11);
          HBRUSH brush = CreateSolidBrush(RGB(200, 30, 90));
          HGDIOBJ oldBrush = SelectObject(target.dc, brush);
          SetBkColor(source.dc, RGB(0, 0, 0));  // colour to monochrome: black is white
          SetTextColor(target.dc, RGB(10, 120, 250));
          SetBkColor(target.dc, RGB(250, 240, 5));
          if (blit.halftone) SetStretchBltMode(target.dc, HALFTONE);
          HRGN clip = blit.clip ? CreateRectRgn(5, 4, 17, 12) : nullptr;
          if (clip != nullptr) SelectClipRgn(target.dc, clip);
          ExpectRowsDrawAsPixels(target, [&] { return DrawBlit(target, source, blit, rop); }, to.bits > 8);
          if (clip != nullptr) DeleteObject(clip);
          SelectObject(target.dc, oldBrush);
          DeleteObject(brush);
        }
      }
    }
  }
}

// Fills by a pattern operation, a pattern brush's tiles, a filled and
// outlined figure and a stretched DIB, on every format.
TEST(RasterRowsTest, FillsWriteWhatThePixelByPixelPathWrites) {
  constexpr DWORD kPatternOperations[] = {PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS, 0x000A0329 /* DPna */};
  const Format tile{"8", 8, BI_RGB, {}, false};
  Section pattern(tile, 5, 3, 23);
  HBRUSH tiles = CreatePatternBrush(pattern.bitmap);
  ASSERT_NE(tiles, nullptr);
  struct Dib {
    BITMAPINFOHEADER header;
    BYTE bits[20 * 4];  // rows of 6 pixels padded to 20 bytes
  } dib{};
  dib.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 6, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  Noise noise{31};
  for (BYTE& byte : dib.bits) byte = noise.Next();
  for (const Format& to : kFormats) {
    SCOPED_TRACE(to.name);
    Section target(to, kTargetWidth, kTargetHeight, 5);
    const bool direct = to.bits > 8;
    HBRUSH brush = CreateSolidBrush(RGB(90, 200, 30));
    HGDIOBJ oldBrush = SelectObject(target.dc, brush);
    for (const DWORD rop : kPatternOperations) {
      SCOPED_TRACE(rop);
      ExpectRowsDrawAsPixels(target, [&] { return PatBlt(target.dc, -3, 2, 20, 30, rop); }, direct);
    }
    HRGN clip = CreateRectRgn(2, 3, 20, 13);
    SelectClipRgn(target.dc, clip);
    ExpectRowsDrawAsPixels(target, [&] {
      const RECT area{1, 1, 23, 15};
      return static_cast<BOOL>(FillRect(target.dc, &area, tiles));
    }, direct);
    SelectClipRgn(target.dc, nullptr);
    DeleteObject(clip);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(250, 250, 10));
    HGDIOBJ oldPen = SelectObject(target.dc, pen);
    ExpectRowsDrawAsPixels(target, [&] {
      const POINT star[] = {{12, -2}, {16, 20}, {-3, 6}, {27, 6}, {6, 20}};
      return Polygon(target.dc, star, 5);
    }, direct);
    SelectObject(target.dc, oldPen);
    DeleteObject(pen);
    ExpectRowsDrawAsPixels(target, [&] {
      return static_cast<BOOL>(StretchDIBits(target.dc, -2, 3, 17, 9, 0, 0, 6, 4, dib.bits,
                                             reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS, SRCCOPY) != 0);
    }, direct);
    SelectObject(target.dc, oldBrush);
    DeleteObject(brush);
    // And the colours read back.
    pal::Raster byPixel, byRow;
    pal::gdi::DrawPixelByPixel(true);
    ASSERT_TRUE(pal::BitmapRaster(target.bitmap, byPixel));
    pal::gdi::DrawPixelByPixel(false);
    ASSERT_TRUE(pal::BitmapRaster(target.bitmap, byRow));
    EXPECT_EQ(byRow.pixels, byPixel.pixels);
  }
  DeleteObject(tiles);
}

// A window's screen as the target and as the source of a blit, by rows
// and pixel by pixel.
TEST(RasterRowsTest, AWindowsPixelsDrawTheSameByRows) {
  HWND window = MakeFillingWindow();
  const Format format{"32", 32, BI_RGB, {}, false};
  Section source(format, kSourceWidth, kSourceHeight, 3);
  Section copy(format, kTargetWidth, kTargetHeight, 4);
  auto draw = [&](bool byPixel) {
    pal::gdi::DrawPixelByPixel(byPixel);
    HDC dc = GetDC(window);
    HRGN clip = CreateRectRgn(1, 1, 9, 7);
    SelectClipRgn(dc, clip);
    StretchBlt(dc, -1, 0, 13, 9, source.dc, 2, 2, 9, 5, SRCCOPY);
    PatBlt(dc, 2, 2, 4, 4, DSTINVERT);
    BitBlt(copy.dc, 1, 1, 10, 8, dc, 0, 0, SRCINVERT);
    ReleaseDC(window, dc);
    DeleteObject(clip);
    pal::gdi::DrawPixelByPixel(false);
    pal::Raster shown;
    EXPECT_TRUE(pal::LastPaintRaster(window, shown));
    return shown.pixels;
  };
  const std::vector<BYTE> before = copy.Bits();
  const std::vector<COLORREF> byPixel = draw(true);
  const std::vector<BYTE> copiedByPixel = copy.Bits();
  copy.Restore(before);
  EXPECT_EQ(draw(false), byPixel);
  EXPECT_EQ(FirstDifference(copiedByPixel, copy.Bits()), "");
  EXPECT_NE(byPixel[2 * 10 + 2], GetSysColor(COLOR_BTNFACE));
  DestroyWindow(window);
}

}  // namespace
