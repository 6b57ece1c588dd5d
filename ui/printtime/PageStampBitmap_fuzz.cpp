// Bitmap watermark files of any shape: a file is read or refused, never
// read past its end.

#include <cstddef>
#include <cstdint>

#include <windows.h>
#include "ui/printtime/PageStamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool monochrome : {false, true}) {
    HGLOBAL block = Otui::LoadStampBitmapFromBytes(data, size, monochrome, size % 101);
    if (block != nullptr) GlobalFree(block);
  }
  return 0;
}
