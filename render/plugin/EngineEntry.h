#pragma once
// The render engine as the entry stage calls it: the engine context's
// lifecycle (render/engine), the bodies behind the hooked calls, the process
// tests, the resource-string module and the trace log. The bodies of stages
// that have not landed answer as they do for a device context without a
// valid engine context. The process tests and the resource-string module
// are the engine foundation's (render/base).

#include <prcomoem.h>
#include <winddi.h>
#include <windows.h>
#include "render/base/TraceLog.h"

namespace Otrender {

class COemPDEVUni;

// The engine context of one device context (render/base/EnginePdev.h).
// Valid when both its signature words are kEngineSignature.
struct EnginePdev;
inline constexpr DWORD kEngineSignature = 0x525A4C44;  // "DLZR"
bool PdevIsValid(const EnginePdev* context);

// The context of a device object's PDEV object; null without one.
EnginePdev* EngineOfDevice(const DEVOBJ* device);
inline EnginePdev* EngineOfSurface(const SURFOBJ* surface) {
  return surface != nullptr ? EngineOfDevice(reinterpret_cast<const DEVOBJ*>(surface->dhpdev)) : nullptr;
}

// Lifecycle. DrvEnablePDEV answers the new context (null on failure) and
// fills the core's GDIINFO and DEVINFO.
EnginePdev* DrvEnablePDEV(DEVMODEW* devmode, PWSTR logAddress, ULONG patternCount, HSURF* patterns,
                          ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HANDLE engine,
                          PWSTR printerName, HANDLE printer, COemPDEVUni* pdev);
BOOL DrvResetPDEV(EnginePdev* oldContext, EnginePdev* newContext);
// Printable width and height and paper size in device pixels; 0 when a
// context cannot be built for them.
int GetSurfaceSize(HANDLE engine, HANDLE printer, COemPDEVUni* pdev, LONG* printableWidth, LONG* printableHeight,
                   SIZEL* paper);
void PdevFreeContext(EnginePdev* context);
bool PdevOutputClosed(const EnginePdev* context);
HPALETTE PdevPalette(const EnginePdev* context);
// Resets the property cache to its initial image and clears its valid bit.
void PdevResetPropertyCache(EnginePdev* context);
void JobCloseOutput(EnginePdev* context);

// Bodies of the hooked calls (they check the context themselves).
BOOL TxtDrawText(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL BrushRealize(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                  ULONG iHatch);
BOOL BltAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj);
BOOL BltTransparent(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    ULONG iTransColor, ULONG ulReserved);

// Device fonts: the hooks with their own frames.
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);

// Job and page control: the hooks with their own frames.
namespace UNI {
BOOL OEMStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL OEMStartPage(SURFOBJ* pso);
BOOL OEMSendPage(SURFOBJ* pso);
}  // namespace UNI
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);

// Escapes: the private escapes of the user-interface plug-in first
// (render/plugin/PrivateEscapes.h), then the engine's (render/engine/
// Escapes.h); each answers 0 for a code it does not handle.
ULONG EscDispatch(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// Process tests: the host is the spooler's 64-bit print host, or the
// configured process that gets the larger table of hooked calls.
bool UtilIsConfiguredProcess();
bool UtilIsSplwow64();
// The resource-string module of the context's printer: held from the
// context's enable to its disable (a null context holds nothing).
void UtilLoadResourceModule(EnginePdev* context);
void UtilFreeResourceModule(EnginePdev* context);

// The trace log (TraceIn, TraceOut, TraceTime, TraceInitFromConfig):
// render/base/TraceLog.h, included above.

}  // namespace Otrender
