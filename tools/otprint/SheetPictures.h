#pragma once
// The pictures of a page: a static control that shows module bitmaps, or
// a picture control that draws its own (a preview), is painted as the
// screen would paint it, and keeps the bitmap ids it drew and its composed
// pixels as a PNG image in a data: URL.

#include <string>
#include <vector>

#include <windows.h>
#include "pal/gdi32/raster.h"
#include "tools/otprint/SheetView.h"

namespace otprint {

// Paints the control's window now; when it drew module bitmaps, or it is a
// picture control (SS_BITMAP) that drew at all, notes the bitmaps' ids and
// its picture.
void ReadPicture(HWND window, ControlView& control);
// Paints the push button now; when something drew over its face (a picture
// in place of its caption), notes its pixels as its picture.
void ReadButtonPicture(HWND window, ControlView& control);
// "data:image/png;base64,..." of the pixels; empty when they cannot be encoded.
std::string PngDataUrl(const pal::Raster& raster);
// The pixels as a PNG file; empty when they cannot be encoded.
std::vector<BYTE> PngBytes(const pal::Raster& raster);

}  // namespace otprint
