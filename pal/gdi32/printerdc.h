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
// Declared in <wingdi.h>, as on Windows.

#include <wingdi.h>
#include <wintypes.h>
