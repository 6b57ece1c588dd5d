#pragma once
// Device contexts, as far as the framework asks them about the device: a
// display context per window (GetDC) or a memory context, each answering
// GetDeviceCaps from the machine root's display settings; a printer context
// answers from the GDIINFO its driver's rendering plug-in filled (0 for a
// driver without one). Drawing comes with the GDI recorder.

#include <wintypes.h>

constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

namespace pal {

// The display's logical pixels per inch on each axis (96 unless set).
void SetDisplayDpi(int dpiX, int dpiY);

// Text drawn inside a path bracket adds one box per character in DrawTextW's
// fixed metrics instead of its glyphs' outlines, so that tests of what is
// built from text do not depend on the fonts of the machine.
void SetTextPathBoxes(bool boxes);

// Whether screen contexts share the TrueType realisations the process keeps
// (on unless turned off); turned off, each context realises its own and the
// kept ones are let go, so that tests compare text with and without them.
void SetKeepScreenFonts(bool keep);

// How many TrueType faces the process has realised (opened at a size) for
// text so far, fallback faces included.
size_t TrueTypeFacesRealized();

// The GDI objects alive that are no stock objects: pens, brushes, fonts,
// regions and bitmaps that someone made and has not deleted yet.
size_t LiveGdiObjectCount();

}  // namespace pal
