// A module's version resource is whatever its maker put there: whatever
// its nodes claim, GetFileVersionInfoW and VerQueryValueW read only what was
// copied into the caller's block, and a value found lies inside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/resfile.h"
#include <windows.h>
#include <winver.h>
#include "tests/support/FuzzMachineRoot.h"

namespace {

constexpr const WCHAR* kModule = W("C:\\fuzz\\version.dll");

void Check(bool condition) {
  if (!condition) std::abort();
}

// Paths a caller asks, the odd ones included.
constexpr const WCHAR* kPaths[] = {
    W("\\"),
    W("\\StringFileInfo\\040904B0\\FileVersion"),
    W("\\StringFileInfo\\040904B0\\Comments"),
    W("\\VarFileInfo\\Translation"),
    W("\\A\\B"),
    W("\\B"),
    W("\\C"),
    W("StringFileInfo\\\\040904b0\\\\fileversion\\"),
    W(""),
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("version");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte shortens the caller's buffer (0: the size asked for).
  const size_t cut = data[0];
  pal::res::ResFileWriter writer;
  writer.Add(pal::res::ResKey::Id(16), pal::res::ResKey::Id(1), 0x0409, std::vector<BYTE>(data + 1, data + size));
  const std::vector<BYTE> module = writer.Build();
  const std::string host = pal::MapPath(kModule);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));

  DWORD handle = 0;
  const DWORD wanted = GetFileVersionInfoSizeW(kModule, &handle);
  if (wanted == 0) return 0;
  const DWORD length = cut < wanted ? wanted - static_cast<DWORD>(cut) : 1;
  // Exactly the buffer's size, so a read past it is caught.
  const auto block = std::make_unique<BYTE[]>(length);
  if (!GetFileVersionInfoW(kModule, handle, length, block.get())) return 0;
  const BYTE* begin = block.get();
  const BYTE* end = begin + length;
  for (const WCHAR* path : kPaths) {
    LPVOID value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(block.get(), path, &value, &valueLength)) continue;
    const auto* bytes = static_cast<const BYTE*>(value);
    Check(bytes >= begin && bytes <= end && valueLength <= static_cast<size_t>(end - bytes));
    unsigned sum = 0;
    for (UINT i = 0; i < valueLength; ++i) sum += bytes[i];
    (void)sum;
  }
  return 0;
}
