// String blocks come from resource modules on disk: whatever a block holds,
// LoadStringW stays inside it and inside the caller's buffer.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/resfile.h"
#include <windows.h>
#include "tests/support/FuzzMachineRoot.h"

namespace {

constexpr const WCHAR* kModule = W("C:\\fuzz\\strings.dll");

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("resource");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the block (ids 16 * (n - 1) to 16 * n - 1).
  const WORD block = static_cast<WORD>(data[0] % 4 + 1);
  pal::res::ResFileWriter writer;
  writer.Add(pal::res::ResKey::Id(6), pal::res::ResKey::Id(block), 0x0409, std::vector<BYTE>(data + 1, data + size));
  const std::vector<BYTE> module = writer.Build();
  const std::string host = pal::MapPath(kModule);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));

  HMODULE loaded = LoadLibraryExW(kModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (loaded == nullptr) return 0;
  for (UINT id = (block - 1u) * 16; id < block * 16u; ++id) {
    for (int capacity : {1, 5, 300}) {
      // Exactly the capacity, so a write past it is caught.
      std::vector<WCHAR> buffer(static_cast<size_t>(capacity));
      const int length = LoadStringW(loaded, id, buffer.data(), capacity);
      Check(length >= 0 && length < capacity && buffer[static_cast<size_t>(length)] == 0);
    }
    // With no capacity the call hands out a pointer into the block.
    const WCHAR* text = nullptr;
    const int length = LoadStringW(loaded, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0) {
      const auto* begin = reinterpret_cast<const BYTE*>(text);
      const auto* end = begin + static_cast<size_t>(length) * sizeof(WCHAR);
      volatile BYTE last = end[-1];  // inside the mapped block, or the sanitizer says so
      (void)last;
    }
  }
  FreeLibrary(loaded);
  return 0;
}
