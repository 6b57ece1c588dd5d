// A module file read as data is whatever lies on disk: its ELF headers and
// notes may claim any offsets and sizes. Read from the file or from its
// bytes in memory, the resource note is found whole, inside the file, and
// the same both ways, or not at all.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pal/kernel32/moduleimage.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = (std::filesystem::temp_directory_path() / ("otfuzz-moduleimage-" + std::to_string(::getpid()))).string();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(g_file, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(g_file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const auto image = pal::res::ElfImageResources(std::span<const BYTE>(data, size));
  if (image) Check(image->data() >= data && image->data() + image->size() <= data + size);
  Check(pal::res::IsElfFile(g_file) == (size >= 4 && std::memcmp(data, "\x7f" "ELF", 4) == 0));
  const auto file = pal::res::ElfFileResources(g_file);
  Check(image.has_value() == file.has_value());
  if (image && file) Check(image->size() == file->size() && std::memcmp(image->data(), file->data(), image->size()) == 0);
  return 0;
}
