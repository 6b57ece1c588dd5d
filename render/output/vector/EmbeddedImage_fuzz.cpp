// The direct-image escape's block is an application's: any block, of any
// size, in any sequence of pieces, is refused or written, never read past
// its end (each block is copied to memory of exactly its size), and
// whatever it announced is settled before anything else goes out.
//
// Input: pieces one after another, each a 16-bit little-endian length and
// that many bytes of block.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/vector/EmbeddedImage.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/FuzzOutputEngine.h"

namespace {

void RequireDirect(bool condition) {
  if (!condition) std::abort();
}

constexpr int kMostPieces = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("EmbeddedImage");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  ottest::FuzzProperties<> properties;
  ottest::FuzzHost<> host;
  ottest::JobRecordsDouble<> records;
  ottest::FuzzPageControl<> page;
  RequireDirect(ottest::FuzzOpenBufferedOutput(records, host, properties));
  records.layout.logical.printableWidth = 2540;
  records.layout.logical.printableHeight = 2540;
  size_t at = 0;
  for (int piece = 0; piece < kMostPieces && at + 2 <= size; ++piece) {
    size_t n = data[at] | size_t{data[at + 1]} << 8;
    at += 2;
    if (n > size - at) n = size - at;
    const std::vector<BYTE> block(data + at, data + at + n);
    at += n;
    const uint32_t owedBefore = records.stream->owedImageBytes;
    const int rc =
        RasWriteEmbeddedImage(records, page, block.empty() ? nullptr : block.data(), static_cast<uint32_t>(n));
    RequireDirect(rc == 0 || rc == -1 || rc == -5);
    if (rc == -5) RequireDirect(records.stream->owedImageBytes == owedBefore);  // a refusal changes nothing
  }
  RzlWriteOperator(records.writer.get(), RzlOp('E', 'D'));
  RequireDirect(records.stream->owedImageBytes == 0);
  return 0;
}
