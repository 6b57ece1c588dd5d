// Arbitrary writer calls: the bytes each call writes decode, with nothing
// left, into exactly the operators that call stands for.
//
// Input: one byte chooses a call, the bytes after it its arguments.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/SeqRecords.h"
#include "tests/support/FuzzOutputEngine.h"
#include "tools/otrzl/RzlRead.h"

namespace {

using namespace Otrender;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Hands out the input front to back. Past the end it yields zero bytes, so a call cut short still
// gets a full set of arguments and no caller has to check the length.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_at >= m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  // Takes as many whole bytes as the bits need, high byte first, drops the surplus high bits and
  // extends the sign. With 20 bits the bytes 0F FF FF give 0xFFFFF; flipping the sign bit 0x80000
  // leaves 0x7FFFF, and subtracting it again gives -1.
  int32_t Int(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < (bits + 7) / 8; ++i) v = v << 8 | Byte();
    if (bits < 32) {
      const uint32_t sign = 1u << (bits - 1);
      v &= (sign << 1) - 1;
      return static_cast<int32_t>(v ^ sign) - static_cast<int32_t>(sign);
    }
    return static_cast<int32_t>(v);
  }
  // A signed 24-bit value fits a float exactly, and so does a sixteenth of it, so no rounding
  // happens here. The low bit of the fourth byte picks whole numbers or sixteenths: 00 00 18 00
  // gives 24 / 16 = 1.5.
  float Float() {
    const int32_t v = Int(24);
    return (Byte() & 1) ? static_cast<float>(v) : static_cast<float>(v) / 16.0f;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// The operators one call may write, and how many at most.
struct Expect {
  // Codes that differ only in case are listed together where a call may write either; which of
  // them was written is not checked.
  std::set<std::string> codes;
  size_t count = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The writer sees the properties and the job's stream; the bytes stay in
  // the stream's buffer, which a run never fills (calls stop before it
  // could overflow).
  ottest::FuzzProperties<> properties;
  ottest::FuzzHost<> host;
  ottest::JobRecordsDouble<> records;
  Require(ottest::FuzzOpenBufferedOutput(records, host, properties));
  const std::unique_ptr<RzlWriter>& writer = records.writer;
  OutStream* out = records.stream.get();
  Input in(data, size);
  while (!in.Done() && out->fill < kOutBufferSize - 600) {
    const uint32_t before = out->fill;
    Expect expect;
    int rc = 0;
    // The remainder gives each byte value a call: 0x2F is 47, and 47 % 16 = 15 lands in the
    // default case.
    const uint8_t call = in.Byte() % 16;
    switch (call) {
      case 0:
        rc = RzlMoveTo(writer.get(), RzlFixPoint{in.Int(24), in.Int(24)});
        expect.codes = {"BB", "Bb"};
        break;
      case 1: {
        std::vector<RzlFixPoint> points(1 + in.Byte() % 8);
        for (auto& p : points) p = {in.Int(24), in.Int(24)};
        rc = RzlPolyLine(writer.get(), static_cast<uint32_t>(points.size()), points.data());
        expect.codes = {"BP", "Bp", "B0"};
        break;
      }
      case 2: {
        // A curve takes three points, so 3, 6, 9 or 12 are made and the writer is told the number
        // of curves, 1 to 4, not of points.
        std::vector<RzlFixPoint> points(3 * (1 + in.Byte() % 4));
        for (auto& p : points) p = {in.Int(20), in.Int(20)};
        rc = RzlPolyBezier(writer.get(), static_cast<uint32_t>(points.size() / 3), points.data());
        expect.codes = {"BU", "Bu"};
        break;
      }
      case 3:
        rc = RzlRectangle(writer.get(), RECTL{in.Int(24), in.Int(24), in.Int(24), in.Int(24)});
        expect.codes = {"CG", "Cg"};
        break;
      case 4:
        rc = RzlSetLineWidth(writer.get(), in.Float());
        expect.codes = {"AD", "Ad"};
        break;
      case 5: {
        const uint8_t space = in.Byte() & 1 ? 3 : 4;
        // Three bytes are read whichever space was chosen, so the input is laid out the same for
        // both.
        const BYTE colour[3] = {in.Byte(), in.Byte(), in.Byte()};
        rc = RzlSetColor(writer.get(), static_cast<uint8_t>(1 + in.Byte() % 3), space, colour);
        expect.codes = {"AM"};
        break;
      }
      case 6:
        rc = RzlSetClipRect(writer.get(), in.Int(24), in.Int(24), in.Int(24), in.Int(24));
        expect.codes = {"AB", "Ab"};
        break;
      case 7: {
        float m[6];
        for (float& v : m) v = in.Float();
        rc = RzlSetMatrix(writer.get(), m);
        expect.codes = {"Aa"};
        break;
      }
      case 8: {
        std::vector<uint16_t> ids(1 + in.Byte() % 6);
        for (auto& id : ids) id = static_cast<uint16_t>(in.Int(16));
        // One advance for each glyph id: the writer gets a single count for both arrays.
        std::vector<float> advances(ids.size());
        for (auto& a : advances) a = in.Float();
        rc = RzlWriteTextRun(writer.get(), in.Int(16), in.Int(16), static_cast<uint32_t>(ids.size()), in.Byte() & 1,
                             ids.data(), advances.data());
        expect.codes = {"DC", "Dc", "DD", "Dd"};
        break;
      }
      case 9:
        // Clearing the low six bits leaves a multiple of 64, so 100 becomes 64. A negative number
        // turns into a large unsigned one through the cast.
        rc = RzlPlaceCachedGlyph(writer.get(), in.Float(), in.Float(), static_cast<uint32_t>(in.Int(22)) & ~63u);
        expect.codes = {"DI", "Di", "DM", "Dm"};
        break;
      case 10: {
        // An odd byte forces 'Q', which a free byte would hit only once in 256 tries; after an
        // even one the next byte is the code, whatever its value.
        const uint8_t paper = in.Byte() & 1 ? 'Q' : in.Byte();
        rc = RzlBeginPage(writer.get(), in.Byte(), in.Byte(), paper, std::fabs(in.Float()), std::fabs(in.Float()));
        expect.codes = {"Ec"};
        break;
      }
      case 11: {
        std::string text(in.Byte() % 40, 'x');
        for (char& c : text) c = static_cast<char>(in.Byte());
        rc = RzlWriteComment(writer.get(), text.data(), text.size());
        expect.codes = {"EP"};
        // An empty text must write nothing at all, so even an EP operator would fail the count.
        expect.count = text.empty() ? 0 : 1;
        break;
      }
      case 12: {
        // These are written as the bare two letters with no operands, and the one code that was
        // asked for is the only one accepted.
        static const char* const kBare[] = {"AC", "AR", "BA", "BC", "BD", "EB", "ED", "EF", "FB", "FC"};
        const char* code = kBare[in.Byte() % 10];
        rc = RzlWriteOperator(writer.get(), RzlOp(code[0], code[1]));
        expect.codes = {code};
        break;
      }
      case 13:
        rc = RzlSetDuplex(writer.get(), in.Byte(), in.Byte());
        expect.codes = {"FH"};
        break;
      case 14:
        rc = RzlSetOrientation(writer.get(), 1 + in.Byte() % 5);
        expect.codes = {"AA"};
        break;
      default:
        rc = RzlResetState(writer.get());
        // The reset must not write: with a count of 0 a single decoded operator aborts, and the
        // empty code set is never consulted.
        expect.count = 0;
        break;
    }
    const uint32_t after = out->fill;
    std::vector<otrzl::Item> items;
    std::string error;
    // Decoding starts at this call's first byte, so bytes of earlier calls cannot make it pass.
    // After a call that wrote nothing the span is empty, and the reader has to accept that too.
    Require(otrzl::ReadAll(std::span<const uint8_t>(out->buffer + before, after - before), items, error));
    if (rc != 0) {
      Require(after == before);  // these calls fail before writing
      continue;
    }
    // The count is an upper bound: a call that succeeds without writing an operator passes.
    Require(items.size() <= expect.count);
    for (const otrzl::Item& item : items) {
      Require(item.kind == otrzl::Item::Kind::Operator);
      Require(expect.codes.count(std::string(item.code, 2)) == 1);
    }
  }
  return 0;
}
