// The reader over arbitrary bytes: dump and render end with a result or an
// error, never a crash, a hang or memory beyond its limits.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otrzl/RzlDump.h"
#include "tools/otrzl/RzlRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::ostringstream out;
  std::string error;
  otrzl::Dump(bytes, out, error);
  otrzl::RenderOptions options;
  options.dpi = 10;
  std::vector<std::string> warnings;
  otrzl::Render(bytes, options, [](const otrzl::Page&, int, std::string&) { return true; }, error, warnings);
  return 0;
}
