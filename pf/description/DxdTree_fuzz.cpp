// The text parser reads description sources that a driver package ships and
// that a pre-configuration file can add to: whatever the bytes, parsing ends
// in a tree or a clear error, and the tree always flattens into an image that
// its own reader accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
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
  if (size > 64 * 1024) return 0;
  dxdfuzz::CMemoryTree tree(data, size);
  try {
    tree.AddFile(W("C:\\fuzz\\main.dxd"));
  } catch (const std::invalid_argument&) {
    // The tree keeps what was merged before the error; flatten that too.
  }
  (void)Otpf::FormatParseTree(tree.GetRoot());

  Otpf::DxdImage image(tree);
  const std::vector<BYTE> bytes = image.GetBytes();
  Check(bytes.size() == image.m_header->totalSize);

  // The builder's output passes the reader's validation unchanged.
  Otpf::DxdImage read(bytes.data(), bytes.size());
  Check(!read.IsEmpty());
  Check(read.GetBytes() == bytes);

  // And imports back into a tree that flattens again.
  dxdfuzz::CMemoryTree again(nullptr, 0);
  again.ImportImage(read, 0);
  Otpf::DxdImage rebuilt(again);
  Check(!Otpf::DxdImage(rebuilt.GetBytes().data(), rebuilt.GetBytes().size()).IsEmpty());
  return 0;
}
