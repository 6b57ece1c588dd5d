// A description image is outside input: the cache file can be planted or
// damaged, and an image can ship as a description source. The reader either
// refuses it or accepts only what its users can walk safely: every string,
// every list and every child reached from the top level.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pf/description/DxdFuzzSupport.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTree.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  Otpf::DxdImage image(data, size);
  if (image.IsEmpty()) {
    Check(image.m_header->totalSize == 44 && image.m_header->stamp == 0xFFFFFFFFu);
    return 0;
  }
  // Accepted: the image is the input, byte for byte.
  const std::vector<BYTE> bytes = image.GetBytes();
  Check(bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0);

  // Every node's strings read inside the pool (the address sanitizer
  // watches the reads; each string ends before the pool does).
  const char* poolEnd = image.m_pool + image.m_header->poolSize;
  for (DWORD i = 0; i < image.GetNodeCount(); ++i) {
    for (WORD n : {image.m_nodes[i].keyword, image.m_nodes[i].value}) {
      const char* text = image.GetString(n);
      if (n != 0) Check(text + std::strlen(text) < poolEnd);
    }
  }

  // As a source it merges into a tree, which flattens into a valid image.
  dxdfuzz::CMemoryTree tree(nullptr, 0);
  tree.ImportImage(image, 0);
  Check(tree.GetDepth() == 0);
  Otpf::DxdImage rebuilt(tree);
  const std::vector<BYTE> again = rebuilt.GetBytes();
  Check(!Otpf::DxdImage(again.data(), again.size()).IsEmpty());
  return 0;
}
