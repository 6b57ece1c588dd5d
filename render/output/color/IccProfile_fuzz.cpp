// A colour profile is outside input: arbitrary file bytes through the
// header check and the profile reader, then a conversion with whatever
// model results. The reader answers one of its codes, leaves the model
// empty on failure, and a model it built converts every byte value.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "pal/base/machine.h"
#include "render/output/color/IccModel.h"
#include "tests/support/FuzzMachineRoot.h"
#include <windows.h>

namespace {

constexpr const WCHAR* kIccFuzzFile = W("C:\\fuzz\\profile.icc");
constexpr const char* kIccFuzzFileAnsi = "C:\\fuzz\\profile.icc";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("iccprofile");
  std::filesystem::create_directories(std::filesystem::path(pal::MapPath(kIccFuzzFile)).parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  HANDLE file = CreateFileW(kIccFuzzFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) __builtin_trap();
  DWORD written = 0;
  if (size && (!WriteFile(file, data, DWORD(size), &written, nullptr) || written != size)) __builtin_trap();
  CloseHandle(file);

  const int check = IccCheckProfile(kIccFuzzFileAnsi);
  if (check != 1 && check != 2 && (check > -2 || check < -7 || check == -4)) __builtin_trap();
  IccProfileModel model;
  const int load = IccLoadProfile(&model, kIccFuzzFileAnsi);
  if (load > 0 || load < -8) __builtin_trap();
  if (load != 0 && (model.kind != kIccModelEmpty || model.table)) __builtin_trap();
  if (load == 0 && model.kind != kIccModelMatrix && !(model.kind == kIccModelTable && model.table)) __builtin_trap();
  BYTE pixels[256 * 3];
  for (int i = 0; i < 256; ++i) {
    pixels[i * 3] = BYTE(i);
    pixels[i * 3 + 1] = BYTE(255 - i);
    pixels[i * 3 + 2] = BYTE(i * 7);
  }
  BYTE out[256 * 3];
  IccConvertPixels(&model, pixels, out, 256);
  IccFreeModel(&model);
  if (model.kind != kIccModelEmpty || model.table) __builtin_trap();
  return 0;
}
