// Bitmap watermarks: a .bmp file read into a packed bitmap, lightened by
// the density, grey for a monochrome job, and stretched onto the page once
// or repeated over it. Every size in the file is checked before it is
// used: the block is sized from the computed rows, and a file that is
// short, compressed or of another depth gives no bitmap.

#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>
#include "pf/common/LittleEndian.h"
#include "pf/ddm/JobDataEscapes.h"
#include "pf/ddm/Watermark.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/PageStamp.h"

namespace Otui {

namespace {

// Larger files are no watermark: the bits of a page-sized picture at
// 24 bits and 600 dpi stay far below this.
constexpr uint64_t kMostBitmapBytes = 256u << 20;

uint32_t U32(const BYTE* p) { return Otpf::ReadLe32(p); }
uint16_t U16(const BYTE* p) { return Otpf::ReadLe16(p); }

// The weights 85, 86 and 85 add up to 256, so the shift by 8 is the whole division and equal
// channels keep their value: white gives 255 x 256 >> 8 = 255, pure red 255 x 85 >> 8 = 84.
BYTE Grey(BYTE blue, BYTE green, BYTE red) { return static_cast<BYTE>(((blue + red) * 85 + green * 86) >> 8); }

void GreyPixel(BYTE* bgr) {
  if (bgr[0] == bgr[1] && bgr[1] == bgr[2]) return;
  const BYTE g = Grey(bgr[0], bgr[1], bgr[2]);
  bgr[0] = bgr[1] = bgr[2] = g;
}

}  // namespace

// Whichever header the file had, the block gets a 40-byte header, four-byte colour entries and
// rows padded to four bytes. It is returned unlocked and belongs to the caller, who releases it
// with GlobalFree; after a null result there is nothing to free.
HGLOBAL LoadStampBitmapFromBytes(const BYTE* data, size_t size, bool monochrome, int density) {
  density = std::clamp(density, 0, 100);
  if (data == nullptr || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return nullptr;
  const uint32_t offBits = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if ((headerSize != 12 && headerSize != 40) || size < 14 + static_cast<size_t>(headerSize)) return nullptr;
  const BYTE* h = data + 14;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  if (headerSize == 12) {
    header.biWidth = U16(h + 4);
    // The core header's height has sixteen bits and is sign-extended: 0xFFFD becomes -3, three
    // rows stored from the top. The width stays unsigned.
    header.biHeight = static_cast<INT16>(U16(h + 6));
    header.biPlanes = U16(h + 8);
    header.biBitCount = U16(h + 10);
  } else {
    header.biWidth = static_cast<LONG>(U32(h + 4));
    header.biHeight = static_cast<LONG>(U32(h + 8));
    header.biPlanes = U16(h + 12);
    header.biBitCount = U16(h + 14);
    header.biCompression = U32(h + 16);
    header.biXPelsPerMeter = static_cast<LONG>(U32(h + 24));
    header.biYPelsPerMeter = static_cast<LONG>(U32(h + 28));
    header.biClrUsed = U32(h + 32);
  }
  const WORD bits = header.biBitCount;
  // A negative height is accepted and kept, since it marks rows stored from the top. INT32_MIN is
  // refused because DrawStampBitmap negates the height and this value has no positive counterpart.
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || header.biCompression != BI_RGB || header.biWidth <= 0 ||
      header.biHeight == 0 || header.biHeight == INT32_MIN)
    return nullptr;
  // The colour table: at most one entry a value the depth can hold; a
  // 24-bit picture draws its pixels directly.
  uint32_t entries = bits == 24 ? 0 : (header.biClrUsed != 0 ? header.biClrUsed : 1u << bits);
  if (bits != 24 && entries > (1u << bits)) return nullptr;
  // DrawStampBitmap finds the pixels by way of biClrUsed, so it must hold the real number of
  // entries even where the file says 0 for a full table.
  header.biClrUsed = header.biClrImportant = entries;
  // Rows are padded to whole 32-bit units: 9 pixels at 24 bits are 216 bits, (216 + 31) / 32 = 7
  // units, 28 bytes. The 64-bit operands keep a huge width from wrapping.
  const uint64_t stride = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(header.biWidth) + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight)
                                                                  : header.biHeight);
  const uint64_t image = stride * rows;
  if (stride == 0 || image / stride != rows || image > kMostBitmapBytes) return nullptr;
  header.biSizeImage = static_cast<DWORD>(image);
  const size_t tableAt = 14 + headerSize;
  const size_t entrySize = headerSize == 12 ? 3 : 4;
  if (size < tableAt + entries * entrySize) return nullptr;
  const size_t bitsAt = offBits != 0 ? offBits : tableAt + entries * entrySize;
  // The comparison has to come before the subtraction, which would wrap in size_t for an offset
  // past the end and let it through.
  if (bitsAt > size || size - bitsAt < image) return nullptr;  // a short file
  const size_t total = sizeof header + entries * sizeof(RGBQUAD) + image;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
  if (block == nullptr) return nullptr;
  auto* out = static_cast<BYTE*>(GlobalLock(block));
  if (out == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(out, &header, sizeof header);
  auto* table = reinterpret_cast<RGBQUAD*>(out + sizeof header);
  for (uint32_t i = 0; i < entries; ++i) {
    const BYTE* e = data + tableAt + i * entrySize;
    RGBQUAD quad{e[0], e[1], e[2], 0};
    if (monochrome && !(quad.rgbBlue == quad.rgbGreen && quad.rgbGreen == quad.rgbRed)) {
      const BYTE g = Grey(quad.rgbBlue, quad.rgbGreen, quad.rgbRed);
      quad = RGBQUAD{g, g, g, 0};
    }
    quad.rgbBlue = LightenChannel(quad.rgbBlue, density);
    quad.rgbGreen = LightenChannel(quad.rgbGreen, density);
    quad.rgbRed = LightenChannel(quad.rgbRed, density);
    table[i] = quad;
  }
  BYTE* pixels = out + sizeof header + entries * sizeof(RGBQUAD);
  std::memcpy(pixels, data + bitsAt, image);
  // Without a table the colours lie in the pixels, which are changed in place. With one the pixels
  // are indices and must stay as copied. A row's padding is not touched.
  if (entries == 0) {
    const size_t width = static_cast<size_t>(header.biWidth);
    for (uint64_t r = 0; r < rows; ++r) {
      BYTE* row = pixels + r * stride;
      for (size_t x = 0; x < width; ++x) {
        BYTE* p = row + 3 * x;
        if (density != 100)
          for (int c = 0; c < 3; ++c) p[c] = LightenChannel(p[c], density);
        if (monochrome) GreyPixel(p);
      }
    }
  }
  GlobalUnlock(block);
  return block;
}

HGLOBAL LoadStampBitmap(const WCHAR* file, bool monochrome, int density) {
  if (file == nullptr || *file == 0) return nullptr;
  HANDLE handle = CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<BYTE> bytes;
  BYTE piece[32768];
  DWORD got = 0;
  while (ReadFile(handle, piece, sizeof piece, &got, nullptr) && got > 0) {
    // The extra 65536 bytes leave room for the headers and the colour table beside an image of the
    // largest size.
    if (bytes.size() + got > kMostBitmapBytes + 65536) {
      CloseHandle(handle);
      return nullptr;
    }
    bytes.insert(bytes.end(), piece, piece + got);
  }
  CloseHandle(handle);
  return LoadStampBitmapFromBytes(bytes.data(), bytes.size(), monochrome, density);
}

bool DrawStampBitmap(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                     WatermarkPosition position, const WCHAR* file, bool transparent, int scale, WORD inPlace,
                     bool monochrome, int density) {
  if (hdc == nullptr) return false;
  const int saved = SaveDC(hdc);
  if (saved == 0) return false;
  // One logical unit becomes one device pixel, counted from the device origin and without a clip
  // region, as the positions below assume. RestoreDC undoes this on both ways out.
  SetMapMode(hdc, MM_TEXT);
  SetViewportOrgEx(hdc, 0, 0, nullptr);
  SelectClipRgn(hdc, nullptr);
  const StampSize area = GetStampArea(info, inPlace != 0);
  HGLOBAL block = LoadStampBitmap(file, monochrome, density);
  // A file that cannot be read or is refused draws nothing and still counts as success.
  if (block == nullptr) {
    RestoreDC(hdc, saved);
    return true;
  }
  bool result = true;
  const auto* packed = static_cast<const BYTE*>(GlobalLock(block));
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(packed);
  const BITMAPINFOHEADER& header = bmi->bmiHeader;
  const BYTE* pixels = packed + sizeof(BITMAPINFOHEADER) + header.biClrUsed * sizeof(RGBQUAD);
  const double xppm = header.biXPelsPerMeter > 0 ? header.biXPelsPerMeter : 3780;
  const double yppm = header.biYPelsPerMeter > 0 ? header.biYPelsPerMeter : 3780;
  const LONG srcHeight = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Pixels divided by pixels a metre are metres; the 10 combines 1000 mm a metre with a scale in
  // percent. 96 pixels at 3780 a metre, scale 100 and 600 dpi give 599.9, cut to 599.
  const auto dw = static_cast<LONG>(10 / xppm * header.biWidth * scale * resolution / 25.4);
  const auto dh = static_cast<LONG>(10 / yppm * srcHeight * scale * resolution / 25.4);
  // SRCAND combines the bitmap with the page bit by bit, so its white parts leave the page as it
  // is; SRCCOPY covers what lies beneath.
  const DWORD rop = transparent ? SRCAND : SRCCOPY;
  const auto blit = [&](int x, int y) {
    StretchDIBits(hdc, x, y, dw, dh, 0, 0, header.biWidth, srcHeight, pixels, bmi, DIB_RGB_COLORS, rop);
  };
  // This also keeps a zero step out of the division in count. A bitmap scaled to less than one
  // pixel draws nothing, and the result stays true.
  if (dw > 0 && dh > 0) {
    if (position == kStampRepeated) {
      // Rounds up, so the last copy may run over the edge: 4772 / 599 is cut to 7, 7 x 599 = 4193
      // falls short of 4772, and an eighth column is added.
      const auto count = [](float extent, LONG step) {
        WORD n = static_cast<WORD>(std::min<double>(extent / step, 0xFFFF));
        if (extent > static_cast<float>(n) * step && n < 0xFFFF) ++n;
        return n;
      };
      const WORD columns = count(area.width, dw), rows = count(area.height, dh);
      for (WORD c = 0; c < columns && result; ++c)
        for (WORD r = 0; r < rows; ++r) {
          // The copy is placed by the paper offset alone and drawn at the origin, so the escape
          // has to come before the blit. When it is refused, the break ends the column and the
          // cleared result ends the outer loop.
          INT32 offset[2] = {c * dw, r * dh};
          if (ExtEscape(hdc, static_cast<int>(Otpf::RZLESC_SETPAPEROFFSET), sizeof offset,
                        reinterpret_cast<LPCSTR>(offset), 0, nullptr) <= 0) {
            result = false;
            break;
          }
          blit(0, 0);
        }
    } else {
      StampPoint offset;
      // Cleared after a failed computation too, so the stamp then keeps its plain position.
      if (placement.mode == kStampHeaderFooter || !ComputeStampOffset(placement, area, offset)) offset = StampPoint{};
      const float w = area.width, h = area.height;
      int x = 0, y = 0;
      // In an area 4772 wide a stamp of 599 starts at 2086 when centred and at 4173 on the right;
      // other codes leave it at the left edge.
      switch ((position >> 8) & 0xF) {
        case 2: x = static_cast<int>((w - static_cast<float>(dw)) * 0.5f); break;
        case 3: x = static_cast<int>(w - static_cast<float>(dw)); break;
        default: break;
      }
      x += static_cast<int>(offset.x + 0.5f);
      switch (position & 0xF) {
        case 2: y = static_cast<int>((h - static_cast<float>(dh)) * 0.5f); break;
        case 3: y = static_cast<int>(h - static_cast<float>(dh)); break;
        default: break;
      }
      // Subtracted because wmVertical counts upwards while device rows count downwards.
      y -= static_cast<int>(offset.y + 0.5f);
      blit(x, y);
    }
  }
  GlobalUnlock(block);
  GlobalFree(block);
  RestoreDC(hdc, saved);
  return result;
}

bool StampBitmapWatermark(const StampPlacement& placement, HDC hdc, const PageStampInfo& info, WORD resolution,
                          const Otpf::WatermarkRecord& record, WatermarkPosition position, WORD inPlace) {
  Otpf::IDeviceModelMgr* model = placement.model;
  if (model == nullptr || placement.devmode == nullptr) return false;
  WString file;
  if (FAILED(Otpf::GetOptionWide(*model, "wmBitmap", file))) return false;
  if (file.empty()) return true;
  LONG scale = 0;
  std::string options;
  if (FAILED(Otpf::GetOptionInt(*model, "wmScale", scale)) ||
      FAILED(model->GetOptionString("WatermarkOptions", options)))
    return false;
  const char* colorMode = nullptr;
  // The length spans the public part and the private part behind it. The colour mode is looked up
  // in this devmode, the other options in the model.
  const DWORD size = static_cast<DWORD>(placement.devmode->dmSize) + placement.devmode->dmDriverExtra;
  if (FAILED(model->GetOptionFromDevmode(placement.devmode, size, "ColorMode", &colorMode)) || colorMode == nullptr ||
      *colorMode == 0)
    return false;
  return DrawStampBitmap(placement, hdc, info, resolution, position, file.c_str(), options == "Transparency", scale,
                         inPlace, std::string(colorMode) == "Mono", record.density);
}

}  // namespace Otui
