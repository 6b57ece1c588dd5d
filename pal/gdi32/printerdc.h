#pragma once
// Printer device contexts (CreateDCW/A on an installed printer), their
// escapes, and DeleteDC for them (declared with the other contexts). A
// printer context carries the driver's document events: it loads the
// driver's configuration module, asks it which events it wants
// (QUERYFILTER) and sends it CREATEDCPRE, CREATEDCPOST, ESCAPE (for each
// ExtEscape) and DELETEDC as it lists them, with a printer handle of its
// own. A module that cannot be loaded, or has no DrvDocumentEvent, gets no
// events; the context works without them. Escapes then go on to the
// rendering side, which answers 0 (not implemented) until a rendering
// plug-in serves the context.
//
// Windows declares these in <wingdi.h>; here they stand apart from the
// umbrella header until a GDI header of their own gathers the contexts.

#include <wingdi.h>
#include <wintypes.h>

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
