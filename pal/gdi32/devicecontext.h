#pragma once
// Device contexts, as far as the framework asks them about the device: a
// display context per window (GetDC) or a memory context, each answering
// GetDeviceCaps from the machine root's display settings. Drawing comes
// with the GDI recorder.
//
// A printer context (CreateDCW/A on an installed printer) carries the
// driver's document events: it loads the driver's configuration module,
// asks it which events it wants (QUERYFILTER) and sends it CREATEDCPRE,
// CREATEDCPOST, ESCAPE (for each ExtEscape) and DELETEDC as it lists them,
// with a printer handle of its own. A module that cannot be loaded, or has
// no DrvDocumentEvent, gets no events; the context works without them.
// Escapes then go on to the rendering side, which answers 0 (not
// implemented) until a rendering plug-in serves the context.

#include <wingdi.h>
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
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
BOOL DeleteDC(HDC hdc);
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
int GetDeviceCaps(HDC hdc, int index);

namespace pal {

// The display's logical pixels per inch on each axis (96 unless set).
void SetDisplayDpi(int dpiX, int dpiY);

}  // namespace pal
