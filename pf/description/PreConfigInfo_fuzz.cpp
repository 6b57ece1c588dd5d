// The pre-configuration file comes with the driver and may be edited by an
// administrator: any bytes must read into the tables without a crash, and
// the description text made from them must parse as a description source
// (or fail with the parser's clear error).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/FuzzMachineRoot.h"
#include "pf/description/DxdTree.h"
#include "pf/description/PreConfigInfo.h"

namespace {

constexpr const WCHAR* kCfg = W("C:\\fuzz\\driver.cfg");
constexpr const WCHAR* kGenerated = W("C:\\fuzz\\generated.dxd");

void Write(const WCHAR* path, const std::string& bytes) {
  const std::string host = pal::MapPath(path);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("preconfig");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Write(kCfg, std::string(reinterpret_cast<const char*>(data), size));
  const Otpf::CPreConfigInfo info(nullptr, kCfg);
  std::string value;
  info.GetDefaultValue("Duplex", value);
  info.GetEnforcedValue("JobType", value);
  const std::string text = info.CreateDxdText();
  if (text.empty()) return 0;
  Write(kGenerated, text);
  try {
    Otpf::CDxdTree tree(kGenerated);
    (void)Otpf::FormatParseTree(tree.GetRoot());
  } catch (const std::invalid_argument&) {
    // A raw value (a memory size) may hold a brace: the parser says so.
  }
  return 0;
}
