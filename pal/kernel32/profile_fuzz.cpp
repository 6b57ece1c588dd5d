// INI files come with installed drivers and from users' exports, so any bytes
// may arrive: reading must stay inside the caller's buffers, keep the
// documented result sizes, and never crash, in whatever encoding the file
// claims; a write must leave a file that reads back its value.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/FuzzMachineRoot.h"

namespace {

constexpr const WCHAR* kFile = W("C:\\fuzz.ini");

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads into a buffer of exactly `size` characters, so the address sanitizer
// catches any write past it.
DWORD Read(LPCWSTR app, LPCWSTR key, DWORD size) {
  std::vector<WCHAR> buffer(size);
  const DWORD n = GetPrivateProfileStringW(app, key, W("default"), buffer.data(), size, kFile);
  Check(n < size);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("profile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(pal::MapPath(kFile), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (DWORD bufferSize : {1u, 2u, 7u, 300u}) {
    Read(nullptr, nullptr, bufferSize);
    Read(W("Section"), nullptr, bufferSize);
    Read(W("Section"), W("Key"), bufferSize);
    std::vector<WCHAR> buffer(bufferSize);
    Check(GetPrivateProfileSectionW(W("Section"), buffer.data(), bufferSize, kFile) < bufferSize);
  }
  GetPrivateProfileIntW(W("Section"), W("Key"), 5, kFile);
  if (WritePrivateProfileStringW(W("Section"), W("Key"), W("value"), kFile)) {
    WCHAR value[16] = {};
    GetPrivateProfileStringW(W("Section"), W("Key"), nullptr, value, 16, kFile);
    Check(WString(value) == W("value"));
  }
  return 0;
}
