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
#include "render/base/EnginePdev.h"
#include "render/base/EngineUtil.h"
#include "render/base/TraceLog.h"
#include "render/engine/EngineContext.h"
#include "render/engine/JobControl.h"

namespace Otrender {


// The engine context of one device context, its validity and the context
// of a device object or surface: render/base/EnginePdev.h, included below.

// Lifecycle: render/engine/EngineContext.h; the job's output closes by
// render/engine/JobControl.h. Both are included above.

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

// Process tests and the resource-string module of the context's printer:
// render/base/EngineUtil.h, included below.

// The trace log (TraceIn, TraceOut, TraceTime, TraceInitFromConfig):
// render/base/TraceLog.h, included above.

}  // namespace Otrender
