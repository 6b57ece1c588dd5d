#pragma once
// Printer device contexts (CreateDCW/A on an installed printer), their
// escapes, and DeleteDC for them (declared with the other contexts). A
// printer context carries the driver's document events: it loads the
// driver's configuration module, asks it which events it wants
// (QUERYFILTER) and sends it CREATEDCPRE, CREATEDCPOST, ESCAPE (for each
// ExtEscape) and DELETEDC as it lists them, with a printer handle of its
// own. A module without DrvDocumentEvent is taken for the driver's
// user-interface plug-in: the print core asks it the same question and sends
// it the events it lists (IPrintOemUI2::DocumentEvent). CreateICW's
// CREATEDCPRE says it makes an information context (bIC). A module that cannot be loaded, or that is
// neither, gets no events; the context works without them. The context's rendering side is
// the print core's device of the driver's rendering plug-in (see
// pal/printcore/printcore.h): escapes go on to its DrvEscape after the
// events; a driver without a plug-in answers 0 (not implemented).
//
// Declared in <wingdi.h>, as on Windows.

#include <functional>

#include <wingdi.h>
#include <wintypes.h>
#include "pal/printcore/printcore.h"

namespace pal::gdi {

// The rendering side of a printer context (stand-in only: what a test or
// the core's front end may look at): the rendering plug-in's device, or the
// PostScript core's own; false when the handle names none or its driver
// gives no device.
bool GetPrinterDcDevice(HDC hdc, pal::printcore::CoreDeviceInfo& info);

// For tests (stand-in only): a printer context whose driver has no
// rendering plug-in draws on `surface`, a device surface associated with a
// driver's table (EngAssociateSurface), which the test keeps until the
// context is deleted; the surface's device object carries the context's
// printer handle, as the core's does. False for a context with a plug-in.
bool AttachTestDevice(HDC hdc, HSURF surface);

// The job layout the spooler asked of the core and the driver's
// user-interface plug-in when the context's last job started (stand-in only:
// the spooler keeps it to itself); false before the context's first job.
bool GetPrinterDcJobAttributes(HDC hdc, ATTRIBUTE_INFO_4& info);

// Sees each document event a printer context raises, once it was handled,
// with whether the module was sent it and its answer (stand-in only: a front
// end's trace of the events). Contexts made after the call take the
// observer of that time.
using DocumentEventObserver = std::function<void(HDC hdc, int event, bool sent, int answer)>;
void SetDocumentEventObserver(DocumentEventObserver observer);
DocumentEventObserver CurrentDocumentEventObserver();

}  // namespace pal::gdi
