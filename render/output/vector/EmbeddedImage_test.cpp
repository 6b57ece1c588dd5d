/*
 * Sends direct-image blocks through RasWriteEmbeddedImage into an engine double and checks the
 * operator bytes it leaves, the rotations it asks for and the result code. Each test fills in a
 * request, builds a block from it with some payload bytes, and sends that block. A request split
 * over several blocks is tied together by the stream's owedImageBytes, so the order of the sends
 * matters there. A result of 0 means written; -1 and -5 are the two kinds of refusal.
 */
#include "render/output/vector/EmbeddedImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/vector/PathOutput.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/DirectImageBlock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;
using ottest::DirectImageBlock;
using ottest::DirectImageRequest;

constexpr const WCHAR* kDirectCapture = W("C:\\direct.bin");

class EmbeddedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting from no clip keeps a reset out of the output, so a test can expect the clip
    // rectangle's AB at the very first byte.
    engine.clipCache.state = kClipNone;
    // A printable area of 10 x 5 inches at the page's corner, at 600 dpi.
    engine.layout.logical.printableWidth = 2540;
    engine.layout.logical.printableHeight = 1270;
  }

  // Returns everything captured so far, so a test that sends more than once notes the size
  // beforehand and looks only at what follows it.
  std::string Written() { return output.Bytes(); }
  int Send(DirectImageBlock& block) { return RasWriteEmbeddedImage(engine, engine, block.bytes.data(), block.Size()); }
  static std::vector<uint8_t> DirectPiece(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

  // Members are built in this order and destroyed in reverse; the capture is built on the engine,
  // so it must be declared after it.
  ottest::ScopedMachineRoot root;
  ottest::OutputEngineDouble engine;
  ottest::CapturedOutput output{engine, kDirectCapture};
};

// The scale is source over destination: 100 / 200 and 50 / 100 both give 0.5, so an image drawn at
// twice its size is handed over as a half.
TEST_F(EmbeddedImageTest, AJpegDrawnLargerHandsTheScalesToTheRotation) {
  DirectImageRequest r;
  r.sourceWidth = 100;
  r.sourceHeight = 50;
  r.destWidth = 200;
  r.destHeight = 100;
  r.totalLength = 6;
  r.withClip = true;
  r.clip[2] = 300;
  r.clip[3] = 200;
  DirectImageBlock block(r, DirectPiece(6, 0xD8));
  ASSERT_EQ(Send(block), 0);
  ASSERT_EQ(engine.rotations.size(), 1u);
  EXPECT_EQ(engine.rotations[0].degrees, 0);
  EXPECT_EQ(engine.rotations[0].width, 0.5f);
  EXPECT_EQ(engine.rotations[0].height, 0.5f);
  const std::string bytes = Written();
  // The four numbers after AB are 16-bit, high byte first: 0, 0, 0x012C = 300 and 0x00C8 = 200,
  // the clip set above.
  EXPECT_EQ(bytes.substr(0, 10), std::string("AB\0\0\0\0\x01\x2C\0\xC8", 10)) << "the request's own clip";
  EXPECT_EQ(bytes.substr(10, 7), std::string("AL\x02\0\0\0\xCC", 7)) << "the raster operation's ternary code";
  ASSERT_NE(bytes.find("Cq"), std::string::npos);
  // The colour block: kind 5, 1, 8 bits, method 4, the total length.
  EXPECT_EQ(bytes.substr(bytes.size() - 14), std::string("\x05\x01\x08\x04\0\0\0\x06", 8) + std::string(6, '\xD8'));
  // Six bytes were announced and six sent, so nothing remains owed.
  EXPECT_EQ(engine.stream->owedImageBytes, 0u);
}

TEST_F(EmbeddedImageTest, APalettePngSendsTheColoursUsedOrAllOfThem) {
  // A count of 0 colours used stands for the full 256 of an 8-bit image.
  for (const DWORD used : {16u, 0u}) {
    SCOPED_TRACE(used);
    DirectImageRequest r;
    r.compression = BI_PNG;
    r.bitCount = 8;
    r.colorsUsed = used;
    r.totalLength = 4;
    // Each colour carries its index in the low byte, which the output sends first: entry 5 becomes
    // 05 B0 A0. That makes every entry distinct and the order checkable.
    for (uint32_t i = 0; i < 256; ++i) r.colors.push_back(0x00A0B000 + i);
    DirectImageBlock block(r, DirectPiece(4, 0x89));
    const size_t before = Written().size();
    ASSERT_EQ(Send(block), 0);
    const std::string bytes = Written().substr(before);
    const uint32_t entries = used ? used : 256;
    std::string palette;
    for (uint32_t i = 0; i < entries; ++i) palette += {char(i), '\xB0', '\xA0'};
    const size_t at = bytes.find(palette);
    ASSERT_NE(at, std::string::npos);
    // The two bytes before the palette are its length in bytes, high byte first: 16 entries give
    // 48, 256 give 768.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at - 2]) << 8 | static_cast<uint8_t>(bytes[at - 1]), int(entries * 3));
    // The entry that would follow: index 16 after the short palette, while 256 wraps to 0 after
    // the full one.
    const std::string next{char(entries), '\xB0', '\xA0'};
    EXPECT_NE(bytes.substr(at + palette.size(), 3), next) << "no more entries";
  }
}

TEST_F(EmbeddedImageTest, WithoutItsOwnClipTheImageIsClippedToThePageAfterAReset) {
  // With a clip already in force, the reset AR has to come before the new rectangle.
  engine.clipCache.state = kClipRect;
  DirectImageRequest r;
  r.totalLength = 1;
  DirectImageBlock block(r, DirectPiece(1, 0));
  ASSERT_EQ(Send(block), 0);
  // Ten inches at 600 dpi are 6000 pixels and five are 3000; the clip's far edges are one more,
  // 0x1771 and 0x0BB9.
  EXPECT_EQ(Written().substr(0, 12), std::string("ARAB\0\0\0\0\x17\x71\x0B\xB9", 12)) << "0, 0, 6001, 3001";
}

// Whatever is wrong with a request, nothing is written.
TEST_F(EmbeddedImageTest, BadRequestsAreRefusedBeforeAnyByte) {
  DirectImageRequest plain;
  plain.totalLength = 4;
  struct Case {
    const char* what;
    uint32_t at;
    uint32_t value;
    bool word;
    int expected;
  };
  const uint32_t record = kDirectBlockMinimum;
  const uint32_t header = record + kImageRecordSize;
  // Each case spoils one field of an otherwise valid block. Offsets are relative to the block:
  // data at 113 with 4 bytes would end at 117, one past the 116 there are.
  const Case cases[] = {
      {"rotation 45", kDirectRotation, 45, true, -5},
      {"a reserved word set", record + kImageReserved2, 1, true, -5},
      {"a header of another width", header + 4, 9, false, -5},
      {"another compression", header + 16, 0, false, -1},
      {"a block size other than the input's", kDirectBlockSize, 4096, false, -1},
      {"no image record", kDirectImageRecord, 0, false, -1},
      {"an image record past the end", kDirectImageRecord, 90, false, -1},
      {"a header past the end", record + kImageBitmapHeader, 100, false, -1},
      {"data past the end", record + kImageData, 113, false, -1},
      {"a clip past the end", kDirectClipRect, 110, false, -1},
      {"a piece longer than the image", kDirectTotalLength, 3, false, -5},
      {"a piece without a first one", kDirectContinuation, 1, false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirectImageBlock block(plain, DirectPiece(4, 1));
    // The offsets in the table are chosen against this size, so a change of layout must fail here
    // first.
    ASSERT_EQ(block.Size(), 116u);
    if (c.word) block.Put16(c.at, static_cast<uint16_t>(c.value));
    else block.Put32(c.at, c.value);
    EXPECT_EQ(Send(block), c.expected);
  }
  DirectImageRequest png = plain;
  png.compression = BI_PNG;
  png.bitCount = 8;
  png.colorsUsed = 16;
  png.colors.resize(15);
  // The payload is empty so that image bytes cannot stand in for the sixteenth colour.
  DirectImageBlock shortTable(png, DirectPiece(0, 1));
  EXPECT_EQ(Send(shortTable), -1) << "a colour table past the end";
  png.bitCount = 4;
  png.colors.resize(16);
  DirectImageBlock fourBits(png, DirectPiece(4, 1));
  EXPECT_EQ(Send(fourBits), -1) << "a PNG of 4 bits";
  EXPECT_EQ(RasWriteEmbeddedImage(engine, engine, nullptr, 0), -1);
  // Checked once after all the cases, since a single stray byte from any of them would show here.
  EXPECT_TRUE(Written().empty());
  EXPECT_TRUE(engine.rotations.empty());
}

// Pieces of any size count the announced length down; one that would run
// past it is refused; anything else written while bytes are owed first
// sends them as zeros.
TEST_F(EmbeddedImageTest, PiecesCountDownTheAnnouncedLength) {
  DirectImageRequest r;
  r.totalLength = 100000;
  DirectImageBlock first(r, DirectPiece(70000, 0x11));
  ASSERT_EQ(Send(first), 0);
  // 100000 announced less 70000 sent leaves 30000, so the next piece of 30001 is one byte too
  // long.
  EXPECT_EQ(engine.stream->owedImageBytes, 30000u);
  r.continuation = 1;
  DirectImageBlock tooLong(r, DirectPiece(30001, 0x22));
  EXPECT_EQ(Send(tooLong), -5);
  DirectImageBlock second(r, DirectPiece(20000, 0x33));
  // The refused piece must not have changed the count: 30000 less 20000 leaves the 10000 zeros
  // expected below.
  ASSERT_EQ(Send(second), 0);
  const size_t beforeEnd = Written().size();
  ASSERT_EQ(RzlWriteOperator(engine.writer.get(), RzlOp('E', 'D')), 0);
  const std::string bytes = Written();
  EXPECT_EQ(bytes.substr(beforeEnd, 10000), std::string(10000, '\0'));
  // After the zeros comes an EP record with the shortfall in words, and only then the operator
  // that was asked for.
  const std::string tail = bytes.substr(beforeEnd + 10000);
  EXPECT_EQ(tail.substr(0, 2), "EP");
  EXPECT_NE(tail.find("10000 bytes missing"), std::string::npos);
  EXPECT_EQ(tail.substr(tail.size() - 2), "ED");
  EXPECT_EQ(bytes.find(std::string(64, '\x22')), std::string::npos) << "the refused piece wrote nothing";
  EXPECT_EQ(engine.stream->owedImageBytes, 0u);
}

}  // namespace
