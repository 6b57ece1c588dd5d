// The job-data block comes from the user-interface plug-in of any
// application's process: whatever its header, record kinds and lengths
// claim, the walk stays inside the block (copied to exactly its size) and
// answers its length or -1.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/plugin/DocumentInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::vector<BYTE> block(data, data + size);
  Otrender::DocumentInfoUni info;
  const int rc = info.ParseJobData(nullptr, static_cast<DWORD>(size), block.empty() ? nullptr : block.data(), nullptr);
  if (rc != -1 && rc != static_cast<int>(size)) std::abort();
  return 0;
}
