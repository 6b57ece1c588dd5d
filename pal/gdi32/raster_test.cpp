// The pixels of memory and display contexts: module bitmaps, the blits by
// raster operation between colour and monochrome bitmaps, the magenta mask
// a picture is drawn through, nearest-neighbour stretching, and a window's
// painted pixels.

#include "pal/gdi32/raster.h"

#include <gtest/gtest.h>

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

}  // namespace
