#pragma once
// A machine root for the whole run of a fuzz target: made under the host's
// temporary folder, named by OT_SYSROOT, removed when the target exits. Call
// it from LLVMFuzzerInitialize.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ottest {

inline const std::string& UseFuzzMachineRoot(const char* name) {
  static const std::string root =
      (std::filesystem::temp_directory_path() / ("otfuzz-" + std::string(name) + "-" + std::to_string(::getpid())))
          .string();
  setenv("OT_SYSROOT", root.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  return root;
}

}  // namespace ottest
