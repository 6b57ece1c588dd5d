// otrzl: reads an RZL job as the printer would.
//
//   otrzl dump JOB
//
// dump: the PJL header and banner lines as text, then one operator a line
// with its offset and operands (image data and glyph bodies summarised), and
// the trailer as text. An unknown or truncated operator is reported with its
// offset and the exit status is 1.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/otrzl/RzlDump.h"

namespace {

constexpr char kUsage[] = "usage: otrzl dump JOB\n";

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "dump" && args.size() == 2) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(args[1], bytes)) {
      std::cerr << "otrzl: cannot read " << args[1] << "\n";
      return 1;
    }
    std::string error;
    const bool ok = otrzl::Dump(bytes, std::cout, error);
    if (!ok) std::cerr << "otrzl: " << args[1] << ": " << error << "\n";
    return ok ? 0 : 1;
  }
  std::cerr << kUsage;
  return 2;
}
