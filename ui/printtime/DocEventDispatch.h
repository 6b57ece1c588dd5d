#pragma once
// The single entry of the document events: one document-event object per
// printer handle from CREATEDCPRE to DELETEDC, in a table shared by every
// thread of the process under one lock. QUERYFILTER is answered here.

#include <memory>

#include <unknwn.h>
#include <windows.h>

namespace Otui {

class CDocEvent;

// The event's answer (1 success, 0 unsupported, -1 failure); 0 for
// QUERYFILTER without a filter block. No exception leaves it.
int DispatchDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                          PVOID output, IUnknown* coreHelper, LONG coreKind);

// The object of the core kind (1 PostScript, 3 Unidrv), stored under the
// handle in place of an older one; null for another kind.
CDocEvent* CreateDocEventForDC(HANDLE printer, LONG coreKind);
// True when an object was found and deleted.
bool DeleteDocEventForDC(HANDLE printer);

// The objects living, for the module's unload and the tests.
size_t DocEventObjectCount();
// Makes the object a test hands in instead of the core kind's (null: the
// core kind's again). Process-wide, set before printing.
using DocEventFactory = std::unique_ptr<CDocEvent> (*)(HANDLE printer, LONG coreKind);
void SetDocEventFactory(DocEventFactory factory);

}  // namespace Otui
