// Bitmap files as a user's "wmBitmap" may name them: whatever the bytes,
// loading either gives a whole image block or nothing, and the density,
// grey and scale steps stay inside it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "pal/base/machine.h"
#include "tests/support/FuzzMachineRoot.h"
#include "ui/drawing/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& root = ottest::UseFuzzMachineRoot("bitmap");
  static const std::string path = [] {
    std::filesystem::create_directories(std::filesystem::path(pal::MapPath("C:\\wm.bmp")).parent_path());
    return pal::MapPath("C:\\wm.bmp");
  }();
  (void)root;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  HDC dc = CreateCompatibleDC(nullptr);
  {
    Otpf::CPaintDC paint(dc, nullptr);
    Otpf::CGraphics graphics(paint);
    Otpf::CBitmap bitmap(W("C:\\wm.bmp"));
    if (bitmap.Load(graphics)) {
      bitmap.ApplyDensity(size > 0 ? data[0] : 50);
      bitmap.ConvertToGray();
      bitmap.Scale(0.37);
      graphics.DrawBitmap(bitmap, RECT{0, 0, 3, 3});
    }
  }
  DeleteDC(dc);
  return 0;
}
