// GDI objects (pens, brushes, rectangular regions, DIB sections) and the
// drawing state of each device context. Objects live in one table for the
// process, as GDI's handle table is process-wide; a context's state hangs
// off its handle and goes with DeleteDC.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/drawing_internal.h"

namespace {

using pal::gdi::BrushInfo;
using pal::gdi::PenInfo;

// Keeps GDI objects as variants in one locked table keyed by handle number, with the drawing state
// of each device context in a second map beside it. Creators fill in a value and hand it to Add;
// most other code copies the value out again through Read. SelectObject counts selections, and
// DeleteObject refuses an object that is stock or still counted. DIB headers pass one check,
// ReadDibLayout, before brushes, sections or blit sources are built from them. The lock is not
// recursive, so a function that takes it must not be called while it is held.
struct RegionObject {
  RECTL rect{};
};

// A DIB section: its header, colours and the bits the caller writes, under
// an engine bitmap of the same memory.
struct BitmapObject {
  // For a section biSize is set to the plain 40-byte header even if the caller's was longer, since
  // colours and masks are kept apart from it.
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> colors;
  DWORD masks[3]{};
  // The engine surface and the pointer given to the caller both point into this buffer, so it must
  // not be resized once the surface exists.
  std::vector<BYTE> bits;
  HBITMAP surface = nullptr;
  // The body runs before the members are destroyed, so the surface goes before the bits it lies
  // over. The default bitmap has no surface to delete.
  ~BitmapObject() {
    if (surface != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(surface));
  }
};

struct GdiObject {
  // Bitmaps are shared so that a reader holding one keeps its bits alive after DeleteObject; the
  // other kinds are small enough to be copied out whole.
  std::variant<PenInfo, BrushInfo, RegionObject, std::shared_ptr<BitmapObject>, LOGFONTW> value;
  bool stock = false;
  int selected = 0;  // contexts it is selected into
};

// The lock guards both maps, the selection counts and the next handle. The stock handles and the
// default bitmap are set before the table is first handed out and do not change afterwards, which
// is why Stock reads them without the lock.
struct ObjectTable {
  std::mutex lock;
  std::map<ULONG_PTR, GdiObject> objects;
  // StateOf adds an entry on the first use of a context and ForgetState removes it.
  std::map<ULONG_PTR, std::shared_ptr<pal::gdi::DcState>> states;
  ULONG_PTR next = 0x20000;  // never reused, so a stale handle stays invalid
  ULONG_PTR stock[SYSTEM_FONT + 1]{};  // 0 for the stock objects not made
  ULONG_PTR defaultBitmap = 0;  // the 1 x 1 monochrome bitmap a memory context starts with
};

// The stock flag makes DeleteObject refuse the object and LiveGdiObjectCount pass over it.
GdiObject MakeStockBrush(COLORREF color, bool null) {
  BrushInfo brush;
  brush.null = null;
  brush.color = color;
  return GdiObject{brush, true, 0};
}

GdiObject MakeStockPen(COLORREF color, bool null) {
  PenInfo pen;
  pen.null = null;
  pen.color = color;
  return GdiObject{pen, true, 0};
}

ObjectTable& Objects() {
  // The initialiser of a local static runs once, and other threads wait for it, so filling the
  // table here needs no lock.
  static ObjectTable* table = [] {
    auto* made = new ObjectTable;  // outlives static destructors that may delete contexts
    const GdiObject stock[] = {
        MakeStockBrush(RGB(255, 255, 255), false), MakeStockBrush(RGB(192, 192, 192), false),
        MakeStockBrush(RGB(128, 128, 128), false), MakeStockBrush(RGB(64, 64, 64), false),
        MakeStockBrush(RGB(0, 0, 0), false),       MakeStockBrush(0, true),
        MakeStockPen(RGB(255, 255, 255), false),   MakeStockPen(RGB(0, 0, 0), false),
        MakeStockPen(0, true),
    };
    // The position in the array is the index GetStockObject takes, from WHITE_BRUSH at 0 to
    // NULL_PEN at 8, so the order must not change. These nine get handles 0x20000 to 0x20008; the
    // system font follows with 0x20009 and the default bitmap with 0x2000A.
    for (size_t i = 0; i < std::size(stock); ++i) {
      made->stock[i] = made->next++;
      made->objects.emplace(made->stock[i], stock[i]);
    }
    // The font every context starts with; selecting it back leaves the
    // context as it started.
    LOGFONTW system{};
    system.lfHeight = 16;
    system.lfWeight = FW_BOLD;
    const char16_t face[] = u"System";
    // std::end of the array lies past its terminating zero, so the name is copied with its
    // terminator.
    std::copy(std::begin(face), std::end(face), system.lfFaceName);
    made->stock[SYSTEM_FONT] = made->next++;
    made->objects.emplace(made->stock[SYSTEM_FONT], GdiObject{system, true, 0});
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biWidth = 1;
    bitmap->header.biHeight = 1;
    bitmap->header.biPlanes = 1;
    bitmap->header.biBitCount = 1;
    bitmap->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    // A row is padded to four bytes even for a single one-bit pixel.
    bitmap->bits.assign(4, 0);
    made->defaultBitmap = made->next++;
    made->objects.emplace(made->defaultBitmap, GdiObject{bitmap, true, 0});
    return made;
  }();
  return *table;
}

// The handle is a running number, not an address, and is never 0. That lets a null handle stand
// for an empty selection slot.
HGDIOBJ Add(GdiObject object) {
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  const ULONG_PTR handle = table.next++;
  table.objects.emplace(handle, std::move(object));
  return reinterpret_cast<HGDIOBJ>(handle);
}

// Copies the value out under the lock, and only if the handle names an object of exactly type T.
// An unknown handle and one of another kind both give false and leave out untouched, so callers
// also use it to test the kind. For a bitmap the copy is a shared pointer, which keeps the object
// alive.
template <class T>
bool Read(HGDIOBJ handle, T& out) {
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == table.objects.end()) return false;
  const T* value = std::get_if<T>(&it->second.value);
  if (value == nullptr) return false;
  out = *value;
  return true;
}

// The stock default a context starts with.
HGDIOBJ Stock(int which) { return reinterpret_cast<HGDIOBJ>(Objects().stock[which]); }

// 8x8 hatch rows, top row first, a set bit where the hatch draws.
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// A DIB's header, colour table and masks; false for what is not drawn.
struct DibLayout {
  LONG width = 0;
  // Rows, always positive in a layout that was accepted; topDown keeps the sign of biHeight.
  LONG height = 0;
  bool topDown = false;
  WORD bitCount = 0;
  size_t stride = 0;
  std::vector<RGBQUAD> colors;
  DWORD masks[3]{};
  size_t headerBytes = 0;  // header, masks and colour table
};

// Bounds both sides of a DIB, so negating a height cannot overflow. At 32 bits a row has at most
// 65536 * 4 = 262144 bytes.
constexpr LONG kMostDibSide = 1 << 16;

// Turns a caller's header into sizes, masks and colours, refusing a DIB this code does not draw.
// On false the layout may be partly filled, so callers drop it.
bool ReadDibLayout(const BITMAPINFO* info, UINT usage, DibLayout& layout) {
  if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const bool fields = h.biCompression == BI_BITFIELDS;
  // Masks are accepted only for 16 and 32 bits; the run-length formats are refused here.
  if (h.biCompression != BI_RGB && !(fields && (bits == 16 || bits == 32))) return false;
  if (h.biWidth <= 0 || h.biWidth > kMostDibSide || h.biHeight == 0 || h.biHeight < -kMostDibSide ||
      h.biHeight > kMostDibSide || h.biPlanes != 1)
    return false;
  layout.width = h.biWidth;
  layout.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  layout.topDown = h.biHeight < 0;
  layout.bitCount = bits;
  // Rows are padded to whole 32-bit words. A width of 5 at 24 bits is 120 bits: (120 + 31) / 32 =
  // 4 words, or 16 bytes.
  layout.stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
  const auto* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
  layout.headerBytes = h.biSize;
  if (fields) {
    // The three masks directly follow the header, so they move the start of the bits by 12 bytes.
    std::memcpy(layout.masks, after, sizeof layout.masks);
    layout.headerBytes += sizeof layout.masks;
    if (layout.masks[0] == 0 || layout.masks[1] == 0 || layout.masks[2] == 0) return false;
  } else if (bits == 16) {
    // Without masks of its own a 16-bit DIB has five bits for each channel, with red highest.
    layout.masks[0] = 0x7C00;
    layout.masks[1] = 0x03E0;
    layout.masks[2] = 0x001F;
  } else if (bits >= 24) {
    layout.masks[0] = 0xFF0000;
    layout.masks[1] = 0x00FF00;
    layout.masks[2] = 0x0000FF;
  }
  if (bits <= 8) {
    const DWORD most = 1u << bits;
    // A count of 0 means the full table. At 8 bits that is 256 entries, so with a 40-byte header
    // the bits start at 40 + 1024 = 1064. A larger count is cut to the full table, and a smaller
    // one shortens both the table and the header size.
    const DWORD count = h.biClrUsed == 0 ? most : std::min(h.biClrUsed, most);
    const auto* table = reinterpret_cast<const RGBQUAD*>(after);
    layout.colors.assign(table, table + count);
    layout.headerBytes += count * sizeof(RGBQUAD);
  }
  return true;
}

// The masks and bgr are the key InternMasks searches by; the channels are worked out from the
// masks once, so that a pixel needs only the reads.
struct MaskContext {
  DWORD masks[3];
  bool bgr;
  pal::gdi::ChannelLayout channels[3];
};

// Called for each colour through the translation object, with the interned MaskContext as its
// context. The channels are gathered into a COLORREF first, then put in the order the device
// wants.
ULONG TranslateByMasks(ULONG color, void* context) {
  const auto* m = static_cast<const MaskContext*>(context);
  return pal::gdi::DeviceColor(RGB(m->channels[0].Read(color), m->channels[1].Read(color), m->channels[2].Read(color)),
                               m->bgr);
}

// The masks of the translation objects live as long as the program: there
// are few distinct ones (the defaults and what BI_BITFIELDS headers name).
const MaskContext* InternMasks(const DWORD masks[3], bool bgr) {
  static std::mutex lock;
  static auto* known = new std::vector<std::unique_ptr<MaskContext>>;
  std::lock_guard guard(lock);
  for (const auto& entry : *known)
    if (std::equal(masks, masks + 3, entry->masks) && entry->bgr == bgr) return entry.get();
  // Each entry has its own allocation, so pointers given out earlier stay valid when the vector
  // grows.
  known->push_back(std::make_unique<MaskContext>(
      MaskContext{{masks[0], masks[1], masks[2]},
                  bgr,
                  {pal::gdi::ChannelLayout(masks[0]), pal::gdi::ChannelLayout(masks[1]), pal::gdi::ChannelLayout(masks[2])}}));
  return known->back().get();
}

// Wraps the caller's bits in an engine bitmap without copying them, so they must outlive the
// source. The source owns the bitmap and the translation, and its destructor releases them.
bool MakeSource(const DibLayout& layout, const VOID* bits, pal::gdi::DibSource& source, bool bgr) {
  const ULONG format = layout.bitCount == 1    ? BMF_1BPP
                       : layout.bitCount == 4  ? BMF_4BPP
                       : layout.bitCount == 8  ? BMF_8BPP
                       : layout.bitCount == 16 ? BMF_16BPP
                       : layout.bitCount == 24 ? BMF_24BPP
                                               : BMF_32BPP;
  source.bitmap = EngCreateBitmap(SIZEL{layout.width, layout.height}, static_cast<LONG>(layout.stride), format,
                                  layout.topDown ? BMF_TOPDOWN : 0, const_cast<VOID*>(bits));
  if (source.bitmap == nullptr) return false;
  source.surface = EngLockSurface(reinterpret_cast<HSURF>(source.bitmap));
  if (layout.bitCount <= 8) {
    std::vector<ULONG> table;
    // Table entries are already device colours, so a pixel's index leads straight to the value to
    // write.
    for (const RGBQUAD& quad : layout.colors) table.push_back(pal::gdi::DeviceColor(quad, bgr));
    source.xlate = pal::CreateXlateObj(XO_TABLE, table.data(), static_cast<ULONG>(table.size()));
    pal::SetXlatePalettes(source.xlate, PAL_INDEXED, table.data(), static_cast<ULONG>(table.size()),
                          bgr ? PAL_BGR : PAL_RGB, nullptr, 0);
  } else {
    source.xlate = pal::gdi::CreateMaskXlate(layout.masks, bgr);
    const USHORT type = layout.bitCount == 24 ? PAL_BGR : PAL_BITFIELDS;
    // Direct formats record their three masks where palette formats record their colour table.
    pal::SetXlatePalettes(source.xlate, type, layout.masks, 3, bgr ? PAL_BGR : PAL_RGB, nullptr, 0);
  }
  return true;
}

// The pattern of a DIB as a brush carries it: palette formats as they are
// (top-down, with their device colours), direct colours as 24-bit rows in
// the device's order.
void PatternOf(const DibLayout& layout, const BYTE* bits, BrushInfo& brush) {
  brush.style = BS_DIBPATTERNPT;
  brush.patternWidth = layout.width;
  brush.patternHeight = layout.height;
  const bool direct = layout.bitCount > 8;
  brush.patternFormat = direct                   ? BMF_24BPP
                        : layout.bitCount == 1   ? BMF_1BPP
                        : layout.bitCount == 4   ? BMF_4BPP
                                                 : BMF_8BPP;
  // The output has its own stride, because 16- and 32-bit pixels become three bytes. A width of 3
  // gives (72 + 31) / 32 = 3 words, or 12 bytes.
  const size_t outStride = direct ? ((static_cast<size_t>(layout.width) * 24 + 31) / 32) * 4 : layout.stride;
  brush.patternBits.assign(outStride * static_cast<size_t>(layout.height), 0);
  for (const RGBQUAD& quad : layout.colors) brush.patternColors.push_back(pal::gdi::DeviceColor(quad));
  auto* masks = const_cast<MaskContext*>(InternMasks(layout.masks, false));
  for (LONG y = 0; y < layout.height; ++y) {
    // Turns bottom-up rows over: with a height of 4, output row 0 comes from input row 3.
    const LONG from = layout.topDown ? y : layout.height - 1 - y;
    const BYTE* in = bits + static_cast<size_t>(from) * layout.stride;
    BYTE* out = brush.patternBits.data() + static_cast<size_t>(y) * outStride;
    if (!direct) {
      std::memcpy(out, in, layout.stride);
      continue;
    }
    for (LONG x = 0; x < layout.width; ++x) {
      // Cleared for each pixel, since only two or three of its bytes are filled at 16 or 24 bits.
      ULONG value = 0;
      std::memcpy(&value, in + static_cast<size_t>(x) * (layout.bitCount / 8), layout.bitCount / 8);
      const ULONG color = TranslateByMasks(value, masks);
      // Only the low three bytes of the colour are stored; writing four would run into the next
      // pixel and, at the end, past the row.
      std::memcpy(out + static_cast<size_t>(x) * 3, &color, 3);
    }
  }
}

}  // namespace

// Objects ----------------------------------------------------------------------

HGDIOBJ GetStockObject(int i) {
  // An index in range whose stock object was not made still gives null, because its entry is 0.
  if (i < 0 || i > SYSTEM_FONT) return nullptr;
  return Stock(i);
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PenInfo pen;
  pen.null = iStyle == PS_NULL;
  // A negative width becomes 0. Of the style, only whether it is PS_NULL is kept.
  pen.width = std::max(cWidth, 0);
  pen.color = color;
  return static_cast<HPEN>(Add(GdiObject{pen}));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  BrushInfo brush;
  brush.color = color;
  return static_cast<HBRUSH>(Add(GdiObject{brush}));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushInfo brush;
  brush.style = BS_HATCHED;
  brush.color = color;
  brush.hatch = iHatch;
  brush.patternWidth = 8;
  brush.patternHeight = 8;
  brush.patternFormat = BMF_1BPP;
  // Rows of four bytes; bit 1 draws the hatch, 0 the white background.
  brush.patternBits.assign(32, 0);
  // Eight pixels fill one byte of each row; the other three are the padding to four bytes.
  for (int y = 0; y < 8; ++y) brush.patternBits[static_cast<size_t>(y) * 4] = kHatchRows[iHatch][y];
  brush.patternColors = {pal::gdi::DeviceColor(RGB(255, 255, 255)), pal::gdi::DeviceColor(color)};
  return static_cast<HBRUSH>(Add(GdiObject{brush}));
}

HBRUSH CreateDIBPatternBrushPt(const VOID* lpPackedDIB, UINT iUsage) {
  DibLayout layout;
  if (!ReadDibLayout(static_cast<const BITMAPINFO*>(lpPackedDIB), iUsage, layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushInfo brush;
  // In a packed DIB the bits follow the header, masks and colours directly. They are copied into
  // the brush, so the caller's memory is not needed afterwards.
  PatternOf(layout, static_cast<const BYTE*>(lpPackedDIB) + layout.headerBytes, brush);
  return static_cast<HBRUSH>(Add(GdiObject{brush}));
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
  std::shared_ptr<BitmapObject> bitmap;
  if (!Read(hbm, bitmap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Rebuilds the header, masks and colours in the order of a packed DIB, so that ReadDibLayout can
  // check a bitmap like any caller's DIB. The buffer has room for the masks even when they are not
  // written.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + sizeof bitmap->masks + bitmap->colors.size() * sizeof(RGBQUAD));
  std::memcpy(info.data(), &bitmap->header, sizeof bitmap->header);
  size_t at = sizeof bitmap->header;
  if (bitmap->header.biCompression == BI_BITFIELDS) {
    std::memcpy(info.data() + at, bitmap->masks, sizeof bitmap->masks);
    at += sizeof bitmap->masks;
  }
  if (!bitmap->colors.empty()) std::memcpy(info.data() + at, bitmap->colors.data(), bitmap->colors.size() * 4);
  DibLayout layout;
  if (!ReadDibLayout(reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushInfo brush;
  PatternOf(layout, bitmap->bits.data(), brush);
  // PatternOf sets the style for a packed DIB, so this must come after it.
  brush.style = BS_PATTERN;
  return static_cast<HBRUSH>(Add(GdiObject{brush}));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                         DWORD offset) {
  (void)hdc;  // DIB_RGB_COLORS only: the context's palette is not read
  (void)offset;
  // Cleared first, so that a failed call leaves the caller with null and not an old pointer.
  if (ppvBits != nullptr) *ppvBits = nullptr;
  DibLayout layout;
  if (hSection != nullptr || !ReadDibLayout(pbmi, usage, layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->header = pbmi->bmiHeader;
  // The masks and colours are stored apart, and CreatePatternBrush puts them right behind a header
  // of this size. A longer size kept from the caller would make ReadDibLayout look for them too
  // far on.
  bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->colors = layout.colors;
  std::copy(layout.masks, layout.masks + 3, bitmap->masks);
  bitmap->bits.assign(layout.stride * static_cast<size_t>(layout.height), 0);
  pal::gdi::DibSource made;
  if (!MakeSource(layout, bitmap->bits.data(), made, false)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The bitmap keeps the engine surface; the translation is made per blit.
  bitmap->surface = std::exchange(made.bitmap, nullptr);
  if (ppvBits != nullptr) *ppvBits = bitmap->bits.data();
  return static_cast<HBITMAP>(Add(GdiObject{bitmap}));
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  // Corners may come in either order: (10, 20) and (5, 8) give the rectangle 5, 8, 10, 20.
  RegionObject region{RECTL{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}};
  return static_cast<HRGN>(Add(GdiObject{region}));
}

namespace pal {

size_t LiveGdiObjectCount() {
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  size_t count = 0;
  for (const auto& [handle, object] : table.objects)
    if (!object.stock) ++count;
  return count;
}

}  // namespace pal

// The released pointer is declared before the guard and so destroyed after it. If it is the last
// one, the surface is deleted with the table unlocked.
BOOL DeleteObject(HGDIOBJ ho) {
  std::shared_ptr<BitmapObject> released;  // freed outside the lock
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(ho));
  if (it == table.objects.end() || it->second.stock || it->second.selected > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (auto* bitmap = std::get_if<std::shared_ptr<BitmapObject>>(&it->second.value)) released = *bitmap;
  table.objects.erase(it);
  return TRUE;
}

// Logical fonts: kept as their LOGFONTW until DeleteObject. Nothing is
// rasterised from them; controls pass them around (WM_SETFONT) and read
// them back.
HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(Add(GdiObject{*lplf}));
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
  std::shared_ptr<BitmapObject> bitmap;
  if (Read(h, bitmap)) {
    if (pv == nullptr) return sizeof(BITMAP);
    // A bitmap is answered whole or not at all, unlike a font, which is cut to the caller's size.
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP answer{};
    answer.bmWidth = bitmap->header.biWidth;
    answer.bmHeight = bitmap->header.biHeight < 0 ? -bitmap->header.biHeight : bitmap->header.biHeight;
    answer.bmWidthBytes = static_cast<LONG>(((answer.bmWidth * bitmap->header.biBitCount + 31) / 32) * 4);
    answer.bmPlanes = 1;
    answer.bmBitsPixel = bitmap->header.biBitCount;
    // Points at the live bits, not a copy; it is good only as long as the bitmap exists.
    answer.bmBits = bitmap->bits.data();
    std::memcpy(pv, &answer, sizeof answer);
    return sizeof(BITMAP);
  }
  LOGFONTW font;
  // Pens, brushes and regions are neither bitmap nor font, so they end here with 0.
  if (!Read(h, font)) return 0;
  if (pv == nullptr) return sizeof(LOGFONTW);
  const int size = std::min(c, static_cast<int>(sizeof(LOGFONTW)));
  if (size <= 0) return 0;
  std::memcpy(pv, &font, static_cast<size_t>(size));
  return size;
}

// Contexts ---------------------------------------------------------------------

namespace pal::gdi {

DibSource::~DibSource() {
  if (xlate != nullptr) pal::DeleteXlateObj(xlate);
  if (bitmap != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

// The bits are used in place and must outlive the source. Every failure, including one to create
// the engine bitmap, is reported as an invalid parameter.
bool MakeDibSource(const BITMAPINFO* info, UINT usage, const VOID* bits, DibSource& source, bool bgr) {
  DibLayout layout;
  if (bits == nullptr || !ReadDibLayout(info, usage, layout) || !MakeSource(layout, bits, source, bgr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

XLATEOBJ* CreateMaskXlate(const DWORD masks[3], bool bgr) {
  // Blue in the low byte under a device that keeps it there: nothing to do.
  if (bgr && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF)
    return pal::CreateXlateObj(XO_TRIVIAL, nullptr, 0);
  // The context is interned rather than local because the translation object goes on using it
  // after this call.
  return pal::CreateXlateObjFn(0, TranslateByMasks, const_cast<MaskContext*>(InternMasks(masks, bgr)));
}

// An accepted header has at least 40 bytes, so 0 can only mean a refused one.
size_t DibHeaderSize(const BITMAPINFO* info, UINT usage) {
  DibLayout layout;
  return ReadDibLayout(info, usage, layout) ? layout.headerBytes : 0;
}

// Leaves the source's own bitmap unset, so its destructor deletes only the translation. The
// BitmapSource must be kept as long as the result, since its keep pointer holds the surface alive.
bool MakeBitmapSource(const BitmapSource& bitmap, DibSource& source, bool bgr) {
  if (bitmap.bitCount <= 8) {
    std::vector<ULONG> table;
    for (const RGBQUAD& quad : bitmap.colors) table.push_back(DeviceColor(quad, bgr));
    source.xlate = pal::CreateXlateObj(XO_TABLE, table.data(), static_cast<ULONG>(table.size()));
  } else {
    const DWORD masks[3] = {bitmap.redMask, bitmap.greenMask, bitmap.blueMask};
    source.xlate = CreateMaskXlate(masks, bgr);
  }
  source.surface = bitmap.surface;  // the section's own; not deleted with the source
  return true;
}

// A null handle means nothing was selected, and reads as the same stock pen that SelectObject
// reports for an empty slot; ReadBrush does likewise with the white brush.
bool ReadPen(HGDIOBJ pen, PenInfo& info) { return Read(pen == nullptr ? Stock(BLACK_PEN) : pen, info); }

bool ReadBrush(HGDIOBJ brush, BrushInfo& info) { return Read(brush == nullptr ? Stock(WHITE_BRUSH) : brush, info); }

bool IsRegion(HGDIOBJ object, RECTL* rect) {
  RegionObject region;
  if (!Read(object, region)) return false;
  if (rect != nullptr) *rect = region.rect;
  return true;
}

// Copies what a blit needs and stores a shared pointer in keep, so the surface stays valid even if
// the handle is deleted meanwhile.
bool ReadBitmap(HGDIOBJ handle, BitmapSource& source) {
  std::shared_ptr<BitmapObject> bitmap;
  if (!Read(handle, bitmap)) return false;
  source.surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap->surface));
  source.colors = bitmap->colors;
  source.bitCount = bitmap->header.biBitCount;
  source.redMask = bitmap->masks[0];
  source.greenMask = bitmap->masks[1];
  source.blueMask = bitmap->masks[2];
  source.keep = bitmap;
  return source.surface != nullptr;
}

namespace {

// Drops one selection of each object a state holds (the table's lock held).
void ReleaseSelection(ObjectTable& table, const DcState& state) {
  for (HGDIOBJ selected : {state.pen, state.brush, state.bitmap}) {
    const auto object = table.objects.find(reinterpret_cast<ULONG_PTR>(selected));
    if (object != table.objects.end() && object->second.selected > 0) --object->second.selected;
  }
}

// Called for a saved copy, so its pen, brush and bitmap cannot be deleted while a later RestoreDC
// may bring them back. Empty slots match no entry, as handle 0 is never given out.
void AddSelection(ObjectTable& table, const DcState& state) {
  for (HGDIOBJ selected : {state.pen, state.brush, state.bitmap}) {
    const auto object = table.objects.find(reinterpret_cast<ULONG_PTR>(selected));
    if (object != table.objects.end()) ++object->second.selected;
  }
}

}  // namespace

// Gives null for a handle that is not a live context. The caller receives a shared pointer, so the
// state it works on survives a ForgetState on another thread.
std::shared_ptr<DcState> StateOf(HDC hdc) {
  if (hdc == nullptr || !IsLiveDc(hdc)) return nullptr;
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  std::shared_ptr<DcState>& state = table.states[reinterpret_cast<ULONG_PTR>(hdc)];
  if (!state) state = std::make_shared<DcState>();
  return state;
}

// Saved states hold selections of their own, so they are released along with the current one;
// otherwise their objects could never be deleted.
void ForgetState(HDC hdc) {
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  const auto it = table.states.find(reinterpret_cast<ULONG_PTR>(hdc));
  if (it == table.states.end()) return;
  ReleaseSelection(table, *it->second);
  for (const std::shared_ptr<DcState>& saved : it->second->saved) ReleaseSelection(table, *saved);
  table.states.erase(it);
}

}  // namespace pal::gdi

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  RECTL rect;
  // Regions are handled before the lock is taken, because SelectClipRgn locks the table itself.
  // The result is its region code cast to a handle, not a previous object.
  if (pal::gdi::IsRegion(h, &rect)) return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(SelectClipRgn(hdc,
                                                                                                 static_cast<HRGN>(h))));
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(h));
  if (it == table.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  HGDIOBJ fallback = nullptr;
  if (std::holds_alternative<PenInfo>(it->second.value)) {
    slot = &state->pen;
    fallback = reinterpret_cast<HGDIOBJ>(table.stock[BLACK_PEN]);
  } else if (std::holds_alternative<BrushInfo>(it->second.value)) {
    slot = &state->brush;
    fallback = reinterpret_cast<HGDIOBJ>(table.stock[WHITE_BRUSH]);
  } else if (std::holds_alternative<LOGFONTW>(it->second.value)) {
    slot = &state->font;
    fallback = reinterpret_cast<HGDIOBJ>(table.stock[SYSTEM_FONT]);
  } else {
    slot = &state->bitmap;  // a memory context's bitmap; a printer's has none
    fallback = reinterpret_cast<HGDIOBJ>(table.defaultBitmap);
  }
  // The old object is released before the new one is counted, so selecting the same object twice
  // leaves its count at 1.
  HGDIOBJ previous = *slot;
  if (previous != nullptr) {
    const auto old = table.objects.find(reinterpret_cast<ULONG_PTR>(previous));
    if (old != table.objects.end() && old->second.selected > 0) --old->second.selected;
  }
  // A context without a font or bitmap of its own has the system font and
  // the default bitmap, as one that never had another.
  const bool startingObject = reinterpret_cast<ULONG_PTR>(h) == table.stock[SYSTEM_FONT] ||
                              reinterpret_cast<ULONG_PTR>(h) == table.defaultBitmap;
  if (!startingObject) ++it->second.selected;
  *slot = startingObject ? nullptr : h;
  // On a new context, selecting font F returns the system font and raises F's count to 1.
  // Selecting the system font back empties the slot, returns F and lowers its count to 0, so F can
  // be deleted.
  return previous != nullptr ? previous : fallback;
}

int SelectClipRgn(HDC hdc, HRGN hrgn) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  if (hrgn == nullptr) {
    state->clipped = false;
    return SIMPLEREGION;
  }
  RECTL rect;
  if (!pal::gdi::IsRegion(hrgn, &rect)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  state->clipped = true;
  // The rectangle is copied, so the region is not held and may be deleted at once.
  state->clip = rect;
  // An empty region still clips: clipped stays true with an empty rectangle. Only a null region
  // removes the clip.
  return rect.left >= rect.right || rect.top >= rect.bottom ? NULLREGION : SIMPLEREGION;
}

int SetPolyFillMode(HDC hdc, int mode) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (!state || (mode != ALTERNATE && mode != WINDING)) {
    // The same branch serves both failures, so the error depends on whether the context was found.
    SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  return std::exchange(state->fillMode, mode);
}

int SaveDC(HDC hdc) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // What the context draws with, not what it drew or the job it runs.
  auto copy = std::make_shared<pal::gdi::DcState>();
  copy->pen = state->pen;
  copy->brush = state->brush;
  copy->bitmap = state->bitmap;
  copy->font = state->font;
  copy->clipped = state->clipped;
  copy->clip = state->clip;
  copy->fillMode = state->fillMode;
  copy->graphicsMode = state->graphicsMode;
  copy->world = state->world;
  copy->palette = state->palette;
  copy->position = state->position;
  copy->textColor = state->textColor;
  copy->bkColor = state->bkColor;
  copy->bkMode = state->bkMode;
  copy->stretchMode = state->stretchMode;
  copy->mapMode = state->mapMode;
  copy->textAlign = state->textAlign;
  copy->viewportOrg = state->viewportOrg;
  copy->windowOrg = state->windowOrg;
  copy->rop2 = state->rop2;
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  pal::gdi::AddSelection(table, *copy);
  state->saved.push_back(copy);
  // The new depth, counted from 1, is the number RestoreDC takes to return to this state.
  return static_cast<int>(state->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int depth = static_cast<int>(state->saved.size());
  // A negative number counts back from the newest state: at depth 3, -1 gives 3 + 1 - 1 = 3 and -3
  // gives 1. A positive one is the level SaveDC returned.
  const int target = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;
  if (nSavedDC == 0 || target < 1 || target > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ObjectTable& table = Objects();
  std::lock_guard guard(table.lock);
  // Holds the saved state itself, since the resize below drops it from the list.
  const std::shared_ptr<pal::gdi::DcState> back = state->saved[static_cast<size_t>(target - 1)];
  // States newer than the target are thrown away, so what they selected is released. Restoring
  // level 1 of 3 releases levels 2 and 3 and leaves the list empty.
  for (size_t i = static_cast<size_t>(target); i < state->saved.size(); ++i) pal::gdi::ReleaseSelection(table, *state->saved[i]);
  state->saved.resize(static_cast<size_t>(target - 1));
  // The restored state's selections move over from the saved one.
  pal::gdi::ReleaseSelection(table, *state);
  // The fields are copied into the existing state, because the table and other callers share it.
  // The list must match the one in SaveDC: a field missing from either would not come back as it
  // was saved.
  state->pen = back->pen;
  state->brush = back->brush;
  state->bitmap = back->bitmap;
  state->font = back->font;
  state->clipped = back->clipped;
  state->clip = back->clip;
  state->fillMode = back->fillMode;
  state->graphicsMode = back->graphicsMode;
  state->world = back->world;
  state->palette = back->palette;
  state->position = back->position;
  state->textColor = back->textColor;
  state->bkColor = back->bkColor;
  state->bkMode = back->bkMode;
  state->stretchMode = back->stretchMode;
  state->mapMode = back->mapMode;
  state->textAlign = back->textAlign;
  state->viewportOrg = back->viewportOrg;
  state->windowOrg = back->windowOrg;
  state->rop2 = back->rop2;
  return TRUE;
}
