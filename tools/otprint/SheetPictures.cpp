/*
 * Makes a control paint itself and keeps the pixels of that paint as a PNG in a data URL.
 * ReadPicture and ReadButtonPicture first force the paint and then ask what the last paint left
 * behind, so the order of the two matters. PngDataUrl encodes what PngBytes returns, and a failure
 * in either comes out as an empty string, which a ControlView reads as no picture.
 */
#include "tools/otprint/SheetPictures.h"

#include <png.h>

#include <algorithm>
#include <vector>

#include "pf/common/Scramble.h"

namespace otprint {

std::vector<BYTE> PngBytes(const pal::Raster& raster) {
  // The encoder takes width times height pixels from the buffer on trust; a 2 by 2 raster with one
  // pixel would make it read past the end.
  if (raster.width <= 0 || raster.height <= 0 ||
      raster.pixels.size() != static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height))
    return {};
  std::vector<png_byte> rgb;
  rgb.reserve(raster.pixels.size() * 3);
  for (const COLORREF pixel : raster.pixels) {
    // A COLORREF holds red in its lowest byte, so the channels are taken out one by one in the
    // order PNG_FORMAT_RGB expects.
    rgb.push_back(GetRValue(pixel));
    rgb.push_back(GetGValue(pixel));
    rgb.push_back(GetBValue(pixel));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer the call just reports the size needed; the second call writes into a buffer of
  // that size. A row stride of 0 means rows without padding.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) || size == 0) return {};
  std::vector<BYTE> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  png.resize(size);
  return png;
}

std::string PngDataUrl(const pal::Raster& raster) {
  const std::vector<BYTE> png = PngBytes(raster);
  if (png.empty()) return std::string();
  const size_t size = png.size();
  // Four characters for each three bytes begun: 10 bytes give 12 / 3 * 4 = 16.
  const int capacity = static_cast<int>((size + 2) / 3 * 4);
  std::string text(static_cast<size_t>(capacity), '\0');
  int written = 0;
  if (Otpf::Base64Encode(png.data(), static_cast<int>(size), text.data(), &written, capacity) != 0) return std::string();
  text.resize(static_cast<size_t>(written));
  return "data:image/png;base64," + text;
}

void ReadPicture(HWND window, ControlView& control) {
  // RDW_UPDATENOW has the paint done before the call returns; otherwise the reads below would
  // describe an earlier one.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  control.bitmaps = pal::LastPaintBitmaps(window);
  control.layers = pal::LastPaintPlacements(window);
  // A picture control may draw what it shows itself, from no module bitmap
  // (the density indicator's cells): its pixels are its picture as well.
  const bool picture = (GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
  control.pictureBox = picture;
  // A static that is plain text leaves here without a picture and with `blank` untouched.
  if (control.bitmaps.empty() && !picture) return;
  pal::Raster raster;
  control.blank = true;
  if (!pal::LastPaintRaster(window, raster)) return;
  control.picture = PngDataUrl(raster);
  // One colour throughout counts as blank, and so does a picture control that left no raster.
  control.blank = std::all_of(raster.pixels.begin(), raster.pixels.end(),
                              [&raster](COLORREF pixel) { return pixel == raster.pixels.front(); });
}

void ReadButtonPicture(HWND window, ControlView& control) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pal::Raster raster;
  if (pal::LastPaintRaster(window, raster)) control.picture = PngDataUrl(raster);
}

}  // namespace otprint
