#pragma once
// Internal to the gdi32 folder: what the drawing calls of a device context
// share. A context's drawing state (selected objects, clip, pen position,
// path bracket, the print job it runs) lives in one table by handle, made
// on first use and dropped by DeleteDC; the device a printer context draws
// on is its core's surface, reached as a DeviceTarget.

#include <bit>
#include <memory>
#include <vector>

#include <winddi.h>
#include <windows.h>
#include "pal/gdi32/raster.h"
#include "pal/gdi32/recorder.h"

namespace pal::gdi {

// The device of a printer context: its surface, the calls it hooks and its
// driver's function table; `keep` holds the context alive for the call.
struct DeviceTarget {
  SURFOBJ* surface = nullptr;
  FLONG hooks = 0;
  const DRVENABLEDATA* functions = nullptr;
  HANDLE printer = nullptr;  // the context's own printer handle
  std::shared_ptr<void> keep;

  // Any function of the driver's table; null when it has none.
  PFN Function(ULONG index) const;
  // The function of a drawing call, only when the surface hooks it.
  PFN Hooked(FLONG hook, ULONG index) const;
};

// False when the handle names no printer context or its driver draws on
// no device.
bool PrinterDcTarget(HDC hdc, DeviceTarget& target);
// Whether the context's device keeps its colours blue first (a PAL_BGR
// default palette); false for any other context.
bool DcDeviceIsBgr(HDC hdc);
// The printer handle of a printer context (with or without a device);
// null when the handle names none.
HANDLE PrinterDcPrinter(HDC hdc);
// Sends a document event to the context's configuration module; its answer.
int PrinterDcEvent(HDC hdc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
// Asks the core how the spooler is to lay out the job starting on the
// context (at level 4), and keeps the answer with the context.
void AskJobAttributes(HDC hdc);
// Ends the print job that a context being deleted still runs.
void AbortOpenJob(HDC hdc);
// The rendering side of a document spooled from the print host: a device of
// its own, enabled afresh with the context's devmode, as the spooler
// enables one to play the job back. False when the driver gives none.
bool BeginSpooledRendering(HDC hdc);

// One figure of a path bracket or shape, in device pixels.
struct Figure {
  std::vector<POINT> points;
  std::vector<bool> bezier;  // per point after the first: part of a Bezier
  bool closed = false;
};

struct DcState {
  HGDIOBJ pen = nullptr;     // null: the stock black pen
  HGDIOBJ brush = nullptr;   // null: the stock white brush
  HGDIOBJ bitmap = nullptr;  // a memory context's selected DIB section
  HGDIOBJ font = nullptr;    // the logical font selected; nothing is drawn with it
  // The font as last realised for the context's text (text.cpp's own type).
  mutable std::shared_ptr<void> realizedFont;
  bool clipped = false;
  RECTL clip{};
  int fillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  HPALETTE palette = nullptr;  // selected; colours are direct, so it changes nothing
  POINT position{0, 0};
  enum class PathState { None, Open, Closed } path = PathState::None;
  std::vector<Figure> figures;
  // The print job.
  DWORD jobId = 0;
  bool inPage = false;
  bool started = false;    // DrvStartDoc answered
  // In the print host the document is rendered by the spooler's own device
  // once it starts spooling pages: DrvStartDoc waits for the first page.
  bool renderPending = false;
  WString documentName;
  COLORREF textColor = 0;  // SetTextColor's
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;  // SetStretchBltMode's
  int mapMode = MM_TEXT;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  int rop2 = R2_COPYPEN;
  // SaveDC's states, oldest first: their pen, brush and bitmap stay
  // selected (counted) until restored or dropped.
  std::vector<std::shared_ptr<DcState>> saved;
  // What a display or memory context drew (guarded by the recorder).
  std::vector<pal::GdiCall> calls;
  // A display context's window and its pixels, made on the first drawing;
  // whether a paint bracket holds it and whether anything was drawn on it.
  HWND window = nullptr;
  std::shared_ptr<pal::Raster> screen;
  bool paint = false;
  bool drawn = false;
};

// One figure's points and PT_ types as GetPath gives them.
void AppendPathPoints(const Figure& figure, std::vector<POINT>& points, std::vector<BYTE>& types);
// Fills (and, with a pen, strokes) figures on a display or memory
// context's pixels with its pen, brush and fill mode.
BOOL RasterDrawFigures(HDC hdc, const std::vector<Figure>& figures, bool stroke, bool fill);
// A DIB stretched onto a display or memory context (nearest pixel).
BOOL RasterStretchDib(HDC hdc, RECT dest, RECT src, const BITMAPINFO* info, const VOID* bits);

bool IsLiveDc(HDC hdc);
// The state of a live context; null for a handle that names none.
std::shared_ptr<DcState> StateOf(HDC hdc);
void ForgetState(HDC hdc);

// GDI objects as drawing reads them.
struct PenInfo {
  bool null = false;
  int width = 0;
  COLORREF color = 0;
};
struct BrushInfo {
  bool null = false;
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // A pattern: a top-down DIB of the pattern in 1, 4 or 8 bits with its
  // colours, or 24 bits in the device's colour order.
  std::vector<BYTE> patternBits;
  LONG patternWidth = 0;
  LONG patternHeight = 0;
  ULONG patternFormat = 0;  // BMF_*
  std::vector<ULONG> patternColors;  // device colours of a palette pattern
};
bool ReadPen(HGDIOBJ pen, PenInfo& info);
bool ReadBrush(HGDIOBJ brush, BrushInfo& info);
bool IsRegion(HGDIOBJ object, RECTL* rect);
// The engine surface and colour translation of a DIB section, and whether
// the handle is one.
struct BitmapSource {
  SURFOBJ* surface = nullptr;
  std::vector<RGBQUAD> colors;  // palette formats
  WORD bitCount = 0;
  DWORD redMask = 0, greenMask = 0, blueMask = 0;  // 16 and 32 bits
  std::shared_ptr<void> keep;
};
bool ReadBitmap(HGDIOBJ bitmap, BitmapSource& source);

// How a direct-colour pixel keeps one channel: its mask's place and width,
// taken once for a surface or translation, never per pixel.
struct ChannelLayout {
  DWORD mask = 0;
  int shift = 0;
  int width = 0;
  ChannelLayout() = default;
  explicit ChannelLayout(DWORD channelMask)
      : mask(channelMask), shift(channelMask != 0 ? std::countr_zero(channelMask) : 0), width(std::popcount(channelMask)) {}
  // The channel of a raw pixel scaled to eight bits, and back.
  BYTE Read(ULONG raw) const {
    if (mask == 0) return 0;
    const ULONG value = (raw & mask) >> shift;
    if (width >= 8) return static_cast<BYTE>(value >> (width - 8));
    const ULONG most = (1u << width) - 1;
    return static_cast<BYTE>((value * 255 + most / 2) / most);
  }
  ULONG Write(BYTE value) const {
    if (mask == 0) return 0;
    const ULONG scaled =
        width >= 8 ? ULONG{value} << (width - 8) : (ULONG{value} * ((1u << width) - 1) + 127) / 255;
    return (scaled << shift) & mask;
  }
};

// The device's colour of a COLORREF and of a DIB colour, in the order of
// the device's palette: red in the low byte, or blue for a device whose
// palette is PAL_BGR (`bgr`).
inline ULONG SwapRedBlue(ULONG color) {
  return (color & 0x00FF00) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
}
inline ULONG DeviceColor(COLORREF color, bool bgr = false) {
  return bgr ? SwapRedBlue(color & 0x00FFFFFF) : color & 0x00FFFFFF;
}
inline ULONG DeviceColor(const RGBQUAD& quad, bool bgr = false) {
  return DeviceColor(RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue), bgr);
}

// A DIB's format and colours as a blit source: an engine bitmap over the
// caller's bits and the translation of its colours to the device's.
struct DibSource {
  HBITMAP bitmap = nullptr;
  SURFOBJ* surface = nullptr;
  XLATEOBJ* xlate = nullptr;
  DibSource() = default;
  DibSource(const DibSource&) = delete;
  DibSource& operator=(const DibSource&) = delete;
  ~DibSource();
};
// False, with ERROR_INVALID_PARAMETER, for a header this stand-in does not
// draw (compressed, a bit count it does not know, an empty or huge size).
// `bits` must hold the whole image and outlive the source.
bool MakeDibSource(const BITMAPINFO* info, UINT usage, const VOID* bits, DibSource& source, bool bgr = false);
// The size of a DIB's header with its masks and colour table; 0 for one
// that is not drawn.
size_t DibHeaderSize(const BITMAPINFO* info, UINT usage);
// The translation of direct colours under the red, green and blue masks to
// the device's (in its order, see DeviceColor).
XLATEOBJ* CreateMaskXlate(const DWORD masks[3], bool bgr = false);
// The same for a DIB section.
bool MakeBitmapSource(const BitmapSource& bitmap, DibSource& source, bool bgr = false);

// A clip object for the context's clip and the target rectangle: trivial
// when the rectangle lies inside it, else its rectangle. Null `clip` with
// `empty` set when nothing of the rectangle is left.
struct ClipFor {
  CLIPOBJ* clip = nullptr;
  bool empty = false;
  ClipFor(const DcState& state, const RECTL& target);
  ~ClipFor();
  ClipFor(const ClipFor&) = delete;
  ClipFor& operator=(const ClipFor&) = delete;
};

// Hands a bitmap to the device as GDI hands a copy: DrvBitBlt with the
// operation, else (a plain copy) DrvCopyBits, else DrvStretchBlt; a
// stretch to DrvStretchBlt (a plain copy) or DrvStretchBltROP, else
// stretched here and handed on as a copy. FALSE with ERROR_NOT_SUPPORTED
// when the device takes none of them.
BOOL BlitToDevice(const DeviceTarget& target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL dest,
                  RECTL src, BRUSHOBJ* brush, ROP4 rop4);

// The hooks and function table of a device surface the engine made.
bool SurfaceFunctions(const SURFOBJ* surface, FLONG& hooks, const DRVENABLEDATA*& functions);

// Reads and writes one pixel's raw value of an engine bitmap.
ULONG ReadPixel(const SURFOBJ* pso, LONG x, LONG y);
void WritePixel(SURFOBJ* pso, LONG x, LONG y, ULONG color);
ULONG BitsPerPixel(ULONG format);

}  // namespace pal::gdi
