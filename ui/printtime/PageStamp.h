#pragma once
// Watermarks stamped on the Unidrv core's pages with plain GDI calls: while
// the rendering plug-in is in its stamp mode the document events draw the
// job's watermark (text or time stamp, or a bitmap) on the job's device
// context, once at one of nine positions with the user's offset or repeated
// over the page, turned by the watermark's angle. Copies that the renderer
// must shift are drawn at one place and moved by its paper offset. The text
// routine also draws the header and footer items; the placement's mode
// tells them apart.

#include <cstddef>
#include <cstdint>
#include <string>

#include <windows.h>

namespace Otpf {
class IDeviceModelMgr;
struct WatermarkRecord;
}  // namespace Otpf

namespace Otui {

// The renderer's answer to the page query: 44 bytes, little-endian.
struct PageStampInfo {
  INT32 endOfDocumentWatermark;  // a watermark on an extra page when asked at the document's end
  INT32 pageWatermark;           // a watermark on this page
  INT32 headerFooter;            // the header and footer items on this page
  FLOAT inPlace[4];              // left, top, right, bottom: the area of a stamp drawn in place
  FLOAT shifted[4];              // the same for stamps drawn through the paper offset
};
static_assert(sizeof(PageStampInfo) == 44);
static_assert(offsetof(PageStampInfo, headerFooter) == 8);
static_assert(offsetof(PageStampInfo, inPlace) == 12);
static_assert(offsetof(PageStampInfo, shifted) == 28);

// What the document events hand the stamping.
struct StampTarget {
  Otpf::IDeviceModelMgr* model = nullptr;
  const DEVMODEW* devmode = nullptr;  // public part followed by the private part
  HDC hdc = nullptr;
};

inline constexpr INT32 kStampWatermark = 0;
inline constexpr INT32 kStampHeaderFooter = 1;  // the user's offsets do not apply

struct StampPlacement {
  Otpf::IDeviceModelMgr* model = nullptr;
  const DEVMODEW* devmode = nullptr;
  INT32 mode = kStampWatermark;
};

// Position codes: the horizontal third in bits 8 to 11 (1 left, 2 centre,
// 3 right), the vertical in bits 0 to 3 (1 top, 2 middle, 3 bottom); 0
// repeats the stamp over the whole area.
using WatermarkPosition = WORD;
inline constexpr WatermarkPosition kStampRepeated = 0;

enum WatermarkBorder : INT32 { kBorderNone = 0, kBorderSquare = 1, kBorderCircle = 2 };

struct StampLayout {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  float tx = 0, ty = 0;
  float stepX = 0, stepY = 0;
  WORD columns = 0, rows = 0;  // both 0 for a single copy
};

struct StampSize {
  float width = 0;
  float height = 0;
};

struct StampPoint {
  float x = 0;
  float y = 0;
};

// The stamping area: the in-place rectangle's extents, or the shifted one's.
StampSize GetStampArea(const PageStampInfo& info, bool inPlace);
// The user's offset of a single copy in device pixels (wmHorizontal to the
// right, wmVertical upwards); false when it cannot be computed.
bool ComputeStampOffset(const StampPlacement& placement, StampSize area, StampPoint& offset);
// Fills the layout; the number of copies: one for a single copy or an
// object without width or height, else the grid's, at most one a device
// pixel of the area.
uint32_t ComputeStampLayout(const StampPlacement& placement, StampSize area, StampSize object, SHORT angle,
                            INT32 border, WatermarkPosition position, StampLayout& layout);
// A point of copy `index`; -1 (the result untouched) for an index outside
// a repeated grid.
int MapStampPoint(const StampLayout& layout, StampPoint point, uint32_t index, StampPoint& result);
// A square's four corners, or a circle's rectangle in points 0 and 2.
struct BorderShape {
  POINT points[4]{};
};
BorderShape ComputeBorderShape(const StampLayout& layout, INT32 border, uint32_t index, StampSize box, int penWidth);

WatermarkPosition ReadWatermarkPosition(Otpf::IDeviceModelMgr* model);
INT32 ReadWatermarkBorder(Otpf::IDeviceModelMgr* model);
// c + (255 - c) x (100 - density) / 100 for each of red, green and blue.
COLORREF LightenColor(COLORREF color, int density);
BYTE LightenChannel(BYTE channel, int density);

// Draws the text (font already in device units) at its position, or
// repeated; with `inPlace` 0 through the renderer's paper offset. An empty
// text draws nothing. Always true.
bool DrawStampText(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                   WatermarkPosition position, const LOGFONTW& font, const WCHAR* text, COLORREF color, INT32,
                   INT32, INT32 border, WORD inPlace);
bool StampTextWatermark(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                        const Otpf::WatermarkRecord& record, WatermarkPosition position, WORD inPlace);
bool StampBitmapWatermark(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                          const Otpf::WatermarkRecord& record, WatermarkPosition position, WORD inPlace);
// The job's watermark on the current page; true when drawn (or a bitmap
// watermark names no file).
bool StampWatermarkOnPage(const StampTarget& target, const PageStampInfo& info);

// The watermark font in device units at the resolution, turned by wmAngle.
LOGFONTW PrepareWatermarkFont(Otpf::IDeviceModelMgr* model, const LOGFONTW& font, int resolution);

// Bitmap watermarks: the file read into one movable global block (a
// 40-byte info header, the colour table, the bits), lightened by the
// density and, for a monochrome job, grey; null for a file that is not a
// bitmap this reads (1, 4, 8 or 24 bits, uncompressed).
HGLOBAL LoadStampBitmap(const WCHAR* file, bool monochrome, int density);
// The same from bytes in memory (the fuzz target's way in).
HGLOBAL LoadStampBitmapFromBytes(const BYTE* data, size_t size, bool monochrome, int density);
bool DrawStampBitmap(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                     WatermarkPosition position, const WCHAR* file, bool transparent, int scale, WORD inPlace,
                     bool monochrome, int density);

}  // namespace Otui
