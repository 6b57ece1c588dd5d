#pragma once
// Stand-in only: the pixels of display and memory contexts. A memory
// context draws into the bitmap selected into it (a DIB section of 1 or 32
// bits); a window's display context starts as the dialog face under the
// window's client area, and what its last paint drew, or what was drawn on
// it outside a paint since, stays with the window.
// The calls made stay recorded as well (recorder.h).

#include <vector>

#include <windows.h>

namespace pal {

// Colours as COLORREF values (red in the low byte), row by row from the top.
struct Raster {
  LONG width = 0;
  LONG height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(LONG x, LONG y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The pixels of the bitmap; false when the handle names no bitmap.
bool BitmapRaster(HBITMAP bitmap, Raster& raster);
// The pixels a window's last paint left, or what was drawn on it outside a
// paint after that; false when it never painted or drew nothing.
bool LastPaintRaster(HWND window, Raster& raster);
// The ids of the module bitmaps loaded while the window last painted, each
// once, in the order first loaded: the pictures it showed.
std::vector<UINT> LastPaintBitmaps(HWND window);
// A module bitmap as a paint put it on a colour surface (the window's or a
// memory picture's), with the place of its top left corner there.
struct PlacedBitmap {
  UINT id = 0;
  LONG x = 0;
  LONG y = 0;
  bool operator==(const PlacedBitmap&) const = default;
};
// The module bitmaps the window's last paint placed, in drawing order.
std::vector<PlacedBitmap> LastPaintPlacements(HWND window);

}  // namespace pal

namespace pal::gdi {

// A bitmap of the display's format (32 bits) made from a packed DIB as a
// module's RT_BITMAP resource holds it; null when the data is no DIB the
// stand-in reads or is shorter than its header says.
// `bitsAt`: where the bits start when they do not follow the colour table
// at once (a bitmap file's bits offset less its file header); 0 for right
// behind it.
HBITMAP BitmapFromPackedDib(const BYTE* data, size_t size, size_t bitsAt = 0);
// Blits between recording contexts (display or memory) over their pixels;
// source pixels of the transparent colour, when one is given, leave the
// target's as they were.
BOOL RasterBlit(HDC dest, RECT destRect, HDC src, RECT srcRect, DWORD rop, COLORREF transparent = CLR_INVALID);
// Fills a rectangle of a recording context with a colour by the pattern
// operation (PATCOPY, PATINVERT, BLACKNESS, ...).
BOOL RasterPatBlt(HDC dest, RECT rect, COLORREF brush, DWORD rop);
struct BrushInfo;
// Fills a rectangle with a pattern brush's tiles, laid from the context's
// origin; false for a brush without a pattern.
BOOL RasterPatternFill(HDC dest, RECT rect, const BrushInfo& brush);
// Whether the calling thread's blits and fills take one pixel at a time
// through the generic ternary operation (true) or work by rows (false, the
// default): the two must write the same pixels, which tests compare.
void DrawPixelByPixel(bool byPixel);
// The window's display-context pixels are kept as its last paint, with
// the bitmaps loaded on the thread since its paint began.
void StartPaintNotes(HWND window, HDC hdc);
void NoteBitmapLoaded(UINT id, HBITMAP bitmap = nullptr);
void KeepPaintRaster(HWND window, HDC hdc);
// What a window's display context drew outside a paint bracket shows on
// the window as well (a control that draws its picture over the default
// paint): released, its pixels (the dialog face under what it drew) are
// what the window shows until it paints or draws again.
void KeepDrawnOutsidePaint(HDC hdc);

}  // namespace pal::gdi
