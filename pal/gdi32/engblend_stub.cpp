// GDI's own alpha blend and transparent blit on a device surface are not
// part of the stand-in yet: both refuse, as GDI does for a call it cannot
// carry out.

#include <winddi.h>
#include <windows.h>

BOOL EngAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL EngTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
