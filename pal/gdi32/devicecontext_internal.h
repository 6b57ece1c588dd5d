#pragma once
// Internal to the gdi32 folder: the handle numbers of device contexts, shared
// by the display, memory and printer contexts so that no two kinds ever
// answer to one handle.

#include <wintypes.h>

namespace pal::gdi {

// Whether the context keeps its drawing as calls (display and memory
// contexts).
bool RecordsDrawing(HDC hdc);
// Whether the handle names a live display context (GetDC).
bool IsDisplayDc(HDC hdc);
// A new printer context's handle; it stays live until released.
HDC NewPrinterDcHandle();
// Releases a printer context's handle; false when it names none.
bool ReleasePrinterDcHandle(HDC hdc);
// Ends a printer context (its DELETEDC event, module and printer handle);
// false when the handle names no printer context.
bool DeletePrinterDc(HDC hdc);
// The escape on a printer context; false when the handle names none.
bool PrinterDcEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output, int& answer);

}  // namespace pal::gdi
