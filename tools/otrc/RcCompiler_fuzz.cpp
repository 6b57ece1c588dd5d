// Resource scripts are text that people write: any script must compile or
// fail with a compile error naming its line, never crash, exhaust the stack
// or grow without bound.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/otrc/RcCompiler.h"

namespace {

std::string g_script;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string folder =
      (std::filesystem::temp_directory_path() / ("otfuzz-otrc-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  g_script = folder + "/fuzz.rc";
  // A header and a data file that scripts may name.
  std::ofstream(folder + "/ids.h") << "#define IDS_ONE 1\n#define IDD_MAIN 100\n";
  std::ofstream(folder + "/blob.bin") << "blob";
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(g_script, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  otrc::CompileOptions options;
  options.defines = {{"EDITION", "2"}};
  try {
    const otrc::CompileResult result = otrc::CompileResourceScript(g_script, options);
    (void)result.module.size();
  } catch (const otrc::RcError&) {
  }
  return 0;
}
