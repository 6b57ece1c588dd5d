#pragma once
// Device contexts, as far as the framework asks them about the device: a
// display context per window (GetDC) or a memory context, each answering
// GetDeviceCaps from the machine root's display settings. Drawing comes
// with the GDI recorder.

#include <wintypes.h>

constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

namespace pal {

// The display's logical pixels per inch on each axis (96 unless set).
void SetDisplayDpi(int dpiX, int dpiY);

}  // namespace pal
