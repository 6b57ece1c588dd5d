// The engine's entry points whose stages have not landed: each answers as
// its body does for a device context without a valid engine context. The
// context's life is render/engine's.

#include "render/plugin/EngineEntry.h"

#include "render/plugin/OemPDEV.h"

namespace Otrender {
namespace {

template <class Result>
Result NoContext(Result answer) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return answer;
}

}  // namespace

EnginePdev* EngineOfDevice(const DEVOBJ* device) {
  if (device == nullptr || device->pdevOEM == nullptr) return nullptr;
  return static_cast<const COemPDEVBase*>(device->pdevOEM)->Engine();
}

void JobCloseOutput(EnginePdev*) {}

BOOL TxtDrawText(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return NoContext<BOOL>(FALSE);
}

BOOL BrushRealize(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return NoContext<BOOL>(FALSE); }

BOOL BltAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  return NoContext<BOOL>(FALSE);
}

BOOL BltTransparent(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  return NoContext<BOOL>(FALSE);
}

IFIMETRICS* DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  return NoContext<IFIMETRICS*>(nullptr);
}

PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return NoContext<PVOID>(nullptr); }

LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  return NoContext<LONG>(-1);  // FD_ERROR
}

BOOL DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return NoContext<BOOL>(FALSE); }

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return NoContext<ULONG>(0); }

namespace UNI {
BOOL OEMStartDoc(SURFOBJ*, LPWSTR, DWORD) { return NoContext<BOOL>(FALSE); }
BOOL OEMStartPage(SURFOBJ*) { return NoContext<BOOL>(FALSE); }
BOOL OEMSendPage(SURFOBJ*) { return NoContext<BOOL>(FALSE); }
}  // namespace UNI

BOOL DrvEndDoc(SURFOBJ*, FLONG) { return NoContext<BOOL>(FALSE); }

ULONG CEscapeBase::Dispatch(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  // The private escapes come with their receiver; none is handled here.
  return 0;
}

ULONG EscDispatch(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return NoContext<ULONG>(0); }

}  // namespace Otrender
