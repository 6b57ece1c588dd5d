#pragma once
// The run-length band coder: the device's own lossless raster code for 8-bit
// (gray or indexed) and 24-bit RGB bands. The device decodes it bit for bit.
//
// Each line is a sequence of items: a run copied from one of five reference
// positions (the pixel before the run, three pixels of the line above, and
// one more), or one literal pixel coded as differences from the pixel before
// it. References are renumbered by use, runs may go on across line ends, and
// two code tables alternate so that the more frequent of literal and
// run-by-reference-1 costs one bit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Otrender {

// The longest run one length code carries; longer runs are cut.
constexpr uint32_t kRcmpMaxRun = 17057;

struct RcmpBitStream {
  uint32_t accumulator = 0;  // the pending bits, right-aligned
  int pendingBits = 0;       // 0-7 between codes
  int mode = 0;              // which command table is in force
  uint8_t* output = nullptr;
  int32_t capacity = 0;
  int32_t written = 0;
  bool overflow = false;
};

struct RcmpCoder {
  int32_t status = 1;  // 1 working; 0 past the line limit; -4 after an output overflow
  int32_t lineLimit = 0;
  int32_t linesCoded = 0;
  int32_t width = 0;
  int32_t bytesPerPixel = 1;
  uint8_t fill = 0;  // what every position outside the line reads as
  // The line above and the current line as they came, with a margin of
  // fill bytes on either side; swapped, never copied.
  std::vector<uint8_t> previous, current;
  RcmpBitStream stream;
  uint32_t pendingLength = 0;  // a run reaching the line end goes on in the next line
  int32_t pendingReference = 0;
  int32_t continuation = 0;
  uint8_t order[5] = {0, 2, 1, 3, 4};  // the reference kind of numbers 1 to 5
};

// A coder for one band, or null for a depth other than 8 or 24, a line too
// long for the device's buffers, or no memory. `lineLimit` 0 sets no limit.
std::unique_ptr<RcmpCoder> RcmpCoderCreate(int32_t width, int32_t lineLimit, int bitsPerPixel);
// Codes one line (width bytes, or width x 3 for 24 bits) into `output`: the
// whole bytes completed, or a negative value when the line cannot be coded
// (the coder then stays failed).
int32_t RcmpCoderEncodeLine(RcmpCoder& coder, const uint8_t* line, uint8_t* output, int32_t capacity);
// Writes a pending run and the end code: its byte count, or -1 without room
// or without a buffer. The coder is freed either way.
int32_t RcmpCoderFinish(std::unique_ptr<RcmpCoder> coder, uint8_t* output, int32_t capacity);

// The coder's steps, for its tests.
uint32_t RcmpCoderMatchLength(const RcmpCoder& coder, int32_t position, int32_t reference);
void RcmpBitPush(RcmpBitStream& stream, uint32_t bits, int count);
void RcmpPutCommand(RcmpBitStream& stream, int command);
void RcmpPutRunLength(RcmpBitStream& stream, int command, uint32_t length);
void RcmpPutDelta(RcmpBitStream& stream, int difference);
void RcmpToggleMode(RcmpBitStream& stream);

}  // namespace Otrender
