#pragma once
// The engine context's life: made when the core enables a device context,
// filled from the devmode, the device-data files and the paper settings,
// answering the core's GDIINFO and DEVINFO, moved on a reset and freed on
// disable. Results are 1 for success and 0 for failure unless said.

#include <winddi.h>
#include <windows.h>

#include "render/base/EnginePdev.h"
#include "render/bridge/PdevView.h"

namespace Otrender {

// Lifecycle. DrvEnablePDEV answers the new context (null on failure) and
// fills the core's GDIINFO and DEVINFO.
EnginePdev* DrvEnablePDEV(DEVMODEW* devmode, PWSTR logAddress, ULONG patternCount, HSURF* patterns,
                          ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HANDLE engine,
                          PWSTR printerName, HANDLE printer, PdevView* pdev);
BOOL DrvResetPDEV(EnginePdev* oldContext, EnginePdev* newContext);
// Printable width and height and paper size in device pixels; 0 when a
// context cannot be built for them.
int GetSurfaceSize(HANDLE engine, HANDLE printer, PdevView* pdev, LONG* printableWidth, LONG* printableHeight,
                   SIZEL* paper);
void PdevFreeContext(EnginePdev* context);
bool PdevOutputClosed(const EnginePdev* context);
HPALETTE PdevPalette(const EnginePdev* context);
// Resets the property cache to its initial image and clears its valid bit.
void PdevResetPropertyCache(EnginePdev* context);

// Lengths of the engine's paper records are in 1/18432 inch; the device data
// and the settings give tenths of a millimetre, the device model micrometres.
// Every conversion computes in 64 bits: 2970 tenths times 100 times 18432
// is already beyond 32.
constexpr LONG PaperTenthsToUnits(int64_t tenths) { return static_cast<LONG>(tenths * 100 * 18432 / 25400); }
constexpr LONG PaperMicronsToUnits(int64_t microns) { return static_cast<LONG>(microns * 18432 / 25400); }
constexpr LONG PaperUnitsToTenths(int64_t units) { return static_cast<LONG>((units * 25400 / 18432 + 50) / 100); }
// Tenths of a millimetre to pixels at `dpi`, rounded up when ten times the
// remainder over 254 exceeds 4.
constexpr LONG PaperTenthsToPixels(int64_t tenths, int64_t dpi) {
  const int64_t product = tenths * dpi;
  return static_cast<LONG>(product / 254 + ((product % 254) * 10 / 254 > 4 ? 1 : 0));
}

// The page as GDI sees it, in tenths of a millimetre: paper width and
// length, printable width and length, offsets of the printable area.
struct PageGeometryTenths {
  LONG paperWidth = 0, paperLength = 0;
  LONG printableWidth = 0, printableLength = 0;
  LONG offsetX = 0, offsetY = 0;
};

// The shared computation of PaperFillGdiInfo and GetSurfaceSize; 0 when the
// form's records cannot be read.
int PaperComputeGeometry(EnginePdev* context, const PaperMargins* margins, PageGeometryTenths* geometry);

int PdevInitDevmode(EnginePdev* context);
int PdevInitPaper(EnginePdev* context);
int PaperSetupInput(EnginePdev* context, PaperInfo* paper);
int PaperSetupOutput(EnginePdev* context, const PaperInfo* input, PaperInfo* output);
int PaperFillGdiInfo(EnginePdev* context, const PaperMargins* margins, ULONG size, GDIINFO* gdiInfo);
int PdevInitDevInfo(EnginePdev* context, ULONG size, DEVINFO* devInfo);
// 1, or 0 when the colour kind cannot be read.
int PdevInitEscapeState(EnginePdev* context);

// The paper records' helpers.
// The unprintable margins (left, top, right, bottom) and the printable
// limits (minimum width and length, maximum width and length) of a type-10
// record, in tenths of a millimetre; 0 when its sub-records cannot be read.
struct PaperRecordLimits {
  LONG margins[4];
  LONG minimum[2];
  LONG maximum[2];
  bool defaultPaper;  // the record's size field is -1
};
int PaperGetMargins(EnginePdev* context, const DddRecord* record, PaperRecordLimits* limits);
void PaperSetImageableBox(PaperInfo* paper, const PaperRecordLimits& limits);
// The type-10 record of the paper id; a device-data result code.
WORD PaperFindRecord(EnginePdev* context, WORD id, DddRecord** record);

// Property accessors: a failed read gives 0.
SHORT PropGetShort(EnginePdev* context, WORD id);
WORD PropGetUShort(EnginePdev* context, WORD id);
DWORD PropGetDmFields(EnginePdev* context);

}  // namespace Otrender
