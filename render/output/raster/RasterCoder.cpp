#include "render/output/raster/RasterCoder.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <new>
#include <utility>

namespace Otrender {
namespace {

// Pixels of fill value before and after each line: the farthest reference
// looks 8 pixels back (the current line's kind 4 of an 8-bit band) and 2
// past the last pixel a run compares (kind 4 of a 24-bit band).
constexpr int32_t kLead = 8;
constexpr int32_t kTrail = 2;
// The device's line buffers hold at most this many bytes with their margins.
constexpr int64_t kMaxLineBuffer = 65535;

struct Code {
  uint16_t bits;
  uint8_t count;
};

// Commands 0 (literal) to 6 (escape) in mode 0 and mode 1.
constexpr Code kCommands[2][7] = {
    {{0b10, 2}, {0b0, 1}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
    {{0b0, 1}, {0b10, 2}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
};

struct LengthCode {
  uint32_t base;
  Code prefix;
  uint8_t extra;
};

constexpr LengthCode kLengths[] = {
    {1, {0b00, 2}, 0},         {2, {0b010, 3}, 0},        {3, {0b011, 3}, 0},        {4, {0b100, 3}, 1},
    {6, {0b101, 3}, 2},        {10, {0b110, 3}, 4},       {26, {0b111000, 6}, 3},    {34, {0b111001, 6}, 3},
    {42, {0b111010, 6}, 3},    {50, {0b111011, 6}, 4},    {66, {0b111100, 6}, 5},    {98, {0b111101, 6}, 6},
    {162, {0b111110, 6}, 9},   {674, {0b111111, 6}, 14},
};
static_assert(kLengths[std::size(kLengths) - 1].base + (1u << 14) - 1 == kRcmpMaxRun);

struct DeltaCode {
  uint32_t base;  // the smallest magnitude of the class
  Code prefix;
  uint8_t extra;
};

// Magnitudes 2 to 128; 0 and 1 have codes of their own.
constexpr DeltaCode kDeltas[] = {
    {2, {0b011, 3}, 1},  {4, {0b100, 3}, 2},   {8, {0b101, 3}, 3},
    {16, {0b110, 3}, 5}, {48, {0b1110, 4}, 5}, {80, {0b1111, 4}, 6},
};

constexpr int kEscape = 6;

const uint8_t* PixelAt(const RcmpCoder& coder, const std::vector<uint8_t>& line, int32_t x) {
  return line.data() + static_cast<ptrdiff_t>(x + kLead) * coder.bytesPerPixel;
}

// The first byte at which the two ranges differ, or `n`. Runs of a band are
// long, so sixteen bytes are compared at a time where the processor can.
size_t Mismatch(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    if (equal != 0xFFFFu) return i + static_cast<size_t>(__builtin_ctz(~equal));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y)) / 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Appends `count` (at most 56) bits; whole bytes go out as they fill.
inline void PushBits(RcmpBitStream& stream, uint64_t bits, int count) {
  uint64_t accumulator = (uint64_t{stream.accumulator} << count) | (bits & ((uint64_t{1} << count) - 1));
  int pending = stream.pendingBits + count;
  if (pending >= 8) {
    // Kept in locals: a byte stored through the output pointer could alias
    // the stream's own fields, which would then be read again for each byte.
    uint8_t* const output = stream.output;
    const int32_t capacity = stream.capacity;
    int32_t written = stream.written;
    do {
      pending -= 8;
      if (written < capacity)
        output[written++] = static_cast<uint8_t>(accumulator >> pending);
      else
        stream.overflow = true;
    } while (pending >= 8);
    stream.written = written;
  }
  stream.pendingBits = pending;
  stream.accumulator = static_cast<uint32_t>(accumulator & ((uint64_t{1} << pending) - 1));
}

inline void PushCode(RcmpBitStream& stream, const Code& code) { PushBits(stream, code.bits, code.count); }

// The whole code of each difference from -255 to 255 (index difference +
// 255): the class prefix, sign and offset in one piece of at most 11 bits.
struct DeltaTable {
  Code codes[511];
};

constexpr DeltaTable MakeDeltaTable() {
  DeltaTable table{};
  for (int difference = -255; difference <= 255; ++difference) {
    bool negative = difference < 0;
    int magnitude = negative ? -difference : difference;
    // Differences wrap at 256: the shorter way round is coded.
    if (magnitude > 128) {
      magnitude = 256 - magnitude;
      negative = !negative;
    }
    Code& code = table.codes[difference + 255];
    if (magnitude == 0) {
      code = {0b000, 3};
    } else if (magnitude == 1) {
      code = {static_cast<uint16_t>(negative ? 0b010 : 0b001), 3};
    } else {
      const DeltaCode* entry = &kDeltas[0];
      for (const DeltaCode& candidate : kDeltas)
        if (candidate.base <= static_cast<uint32_t>(magnitude)) entry = &candidate;
      uint32_t bits = entry->prefix.bits;
      bits = (bits << 1) | (negative ? 1u : 0u);
      bits = (bits << entry->extra) | (static_cast<uint32_t>(magnitude) - entry->base);
      code = {static_cast<uint16_t>(bits), static_cast<uint8_t>(entry->prefix.count + 1 + entry->extra)};
    }
  }
  return table;
}

constexpr DeltaTable kDeltaTable = MakeDeltaTable();

inline void PutDelta(RcmpBitStream& stream, int difference) { PushCode(stream, kDeltaTable.codes[difference + 255]); }

inline void PutCommand(RcmpBitStream& stream, int command) { PushCode(stream, kCommands[stream.mode][command]); }

// Where each kind of reference reads: the byte its pixel 0 stands at.
// Within a line these are fixed, so a run's search looks each one up
// instead of working it out again for every pixel.
struct ReferenceReach {
  const uint8_t* origin[5];
};

ReferenceReach ReachOf(const RcmpCoder& coder) {
  ReferenceReach reach{};
  reach.origin[0] = PixelAt(coder, coder.current, -1);  // the pixel before the run, repeated
  // The line above, one before, at and one after the pixel.
  for (int kind = 1; kind <= 3; ++kind) reach.origin[kind] = PixelAt(coder, coder.previous, kind - 2);
  // 8 back on this line (8 bits), or two after on the line above (24 bits).
  reach.origin[4] = coder.bytesPerPixel == 1 ? PixelAt(coder, coder.current, -8) : PixelAt(coder, coder.previous, 2);
  return reach;
}

// How many pixels from `position` on equal those of reference `reference`.
inline uint32_t MatchLength(const RcmpCoder& coder, const ReferenceReach& reach, int32_t position,
                            int32_t reference) {
  const int32_t bpp = coder.bytesPerPixel;
  const uint8_t* here = PixelAt(coder, coder.current, position);
  // Runs end at the line end; outside the line both lines read as fill.
  const uint8_t* there = reach.origin[coder.order[reference - 1]] + static_cast<ptrdiff_t>(position) * bpp;
  // In a photograph most references miss at once: the first pixel is
  // compared before any wide comparison starts.
  if (bpp == 3) {
    uint32_t a = 0;
    uint32_t b = 0;
    std::memcpy(&a, here, 4);  // the lines carry a spare byte for this
    std::memcpy(&b, there, 4);
    if (((a ^ b) & 0xFFFFFFu) != 0) return 0;
  } else if (*here != *there) {
    return 0;
  }
  const auto room = static_cast<size_t>(coder.width - position) * bpp;
  return static_cast<uint32_t>(Mismatch(here, there, room) / bpp);
}

// Reference number `reference` moves to the front, the ones before it one back.
void MoveToFront(RcmpCoder& coder, int32_t reference) {
  const uint8_t kind = coder.order[reference - 1];
  for (int32_t i = reference - 1; i > 0; --i) coder.order[i] = coder.order[i - 1];
  coder.order[0] = kind;
}

// Writes a run and updates what follows a run: the balance of one-bit
// items, the order of references and the continuation flag.
void WriteRun(RcmpCoder& coder, int32_t reference, uint32_t length, int& balance) {
  const int command = reference - coder.continuation;
  RcmpPutRunLength(coder.stream, command, length);
  if (command == 1) ++balance;
  MoveToFront(coder, reference);
  coder.continuation = length % kRcmpMaxRun != 0 ? 1 : 0;
}

void WriteLiteral(RcmpCoder& coder, int32_t x) {
  // The command and the pixel's differences go out as one piece (at most
  // 5 + 3 x 11 bits).
  const Code& command = kCommands[coder.stream.mode][0];
  uint64_t bits = command.bits;
  int count = command.count;
  const uint8_t* pixel = PixelAt(coder, coder.current, x);
  const uint8_t* before = PixelAt(coder, coder.current, x - 1);
  for (int32_t byte = 0; byte < coder.bytesPerPixel; ++byte) {
    const Code& delta = kDeltaTable.codes[static_cast<int>(pixel[byte]) - static_cast<int>(before[byte]) + 255];
    bits = (bits << delta.count) | delta.bits;
    count += delta.count;
  }
  PushBits(coder.stream, bits, count);
  coder.continuation = 0;
}

int32_t CodeLine(RcmpCoder& coder) {
  if (coder.status != 1) return -1;
  if (coder.lineLimit != 0 && coder.linesCoded >= coder.lineLimit) {
    coder.status = 0;
    return -1;
  }
  int balance = 0;
  int32_t x = 0;
  bool lineDone = false;
  const ReferenceReach reach = ReachOf(coder);
  if (coder.pendingLength != 0) {
    const uint32_t more = MatchLength(coder, reach, 0, coder.pendingReference);
    if (static_cast<int32_t>(more) == coder.width) {
      coder.pendingLength += more;
      lineDone = true;
    } else {
      WriteRun(coder, coder.pendingReference, coder.pendingLength + more, balance);
      coder.pendingLength = 0;
      x = static_cast<int32_t>(more);
    }
  }
  while (!lineDone && x < coder.width) {
    uint32_t best = 0;
    int32_t bestReference = 0;
    const auto room = static_cast<uint32_t>(coder.width - x);
    for (int32_t reference = 1; reference <= 5 && best < room; ++reference) {
      // A run to the line end cannot be beaten: equal lengths go to the
      // lower number.
      const uint32_t length = MatchLength(coder, reach, x, reference);
      if (length > best) {
        best = length;
        bestReference = reference;
      }
    }
    if (best == 0) {
      WriteLiteral(coder, x);
      --balance;
      ++x;
    } else if (x + static_cast<int32_t>(best) == coder.width) {
      coder.pendingLength = best;
      coder.pendingReference = bestReference;
      lineDone = true;
    } else {
      WriteRun(coder, bestReference, best, balance);
      x += static_cast<int32_t>(best);
    }
  }
  if ((balance <= -8 && coder.stream.mode == 0) || (balance >= 8 && coder.stream.mode == 1))
    RcmpToggleMode(coder.stream);
  if (coder.stream.overflow) {
    coder.status = -4;
    return -4;
  }
  ++coder.linesCoded;
  std::swap(coder.previous, coder.current);
  return coder.stream.written;
}

void ResetOutput(RcmpBitStream& stream, uint8_t* output, int32_t capacity) {
  stream.output = output;
  stream.capacity = output != nullptr ? std::max(capacity, 0) : 0;
  stream.written = 0;
}

}  // namespace

std::unique_ptr<RcmpCoder> RcmpCoderCreate(int32_t width, int32_t lineLimit, int bitsPerPixel) {
  if (bitsPerPixel != 8 && bitsPerPixel != 24) return nullptr;
  if (width <= 0 || lineLimit < 0) return nullptr;
  // A 24-bit pixel takes a 4-byte slot in the device's line buffers.
  const int64_t lineBytes = static_cast<int64_t>(width) * (bitsPerPixel == 24 ? 4 : 1);
  if (lineBytes + 20 > kMaxLineBuffer) return nullptr;
  auto coder = std::unique_ptr<RcmpCoder>(new (std::nothrow) RcmpCoder());
  if (!coder) return nullptr;
  coder->lineLimit = lineLimit;
  coder->width = width;
  coder->bytesPerPixel = bitsPerPixel == 24 ? 3 : 1;
  coder->fill = bitsPerPixel == 24 ? 0xFF : 0x00;
  // One spare byte: a pixel is read as four bytes.
  const size_t bytes = static_cast<size_t>(width + kLead + kTrail) * coder->bytesPerPixel + 1;
  try {
    coder->previous.assign(bytes, coder->fill);
    coder->current.assign(bytes, coder->fill);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return coder;
}

int32_t RcmpCoderEncodeLine(RcmpCoder& coder, const uint8_t* line, uint8_t* output, int32_t capacity) {
  if (line == nullptr) return -1;
  ResetOutput(coder.stream, output, capacity);
  std::memcpy(coder.current.data() + static_cast<size_t>(kLead) * coder.bytesPerPixel, line,
              static_cast<size_t>(coder.width) * coder.bytesPerPixel);
  return CodeLine(coder);
}

int32_t RcmpCoderFinish(std::unique_ptr<RcmpCoder> coder, uint8_t* output, int32_t capacity) {
  if (!coder || output == nullptr || coder->status == -4) return -1;
  RcmpBitStream& stream = coder->stream;
  ResetOutput(stream, output, capacity);
  if (coder->pendingLength != 0) {
    int balance = 0;
    WriteRun(*coder, coder->pendingReference, coder->pendingLength, balance);
    coder->pendingLength = 0;
  }
  RcmpPutCommand(stream, kEscape);
  RcmpBitPush(stream, 0b111, 3);
  if (stream.pendingBits != 0) RcmpBitPush(stream, (1u << (8 - stream.pendingBits)) - 1, 8 - stream.pendingBits);
  return stream.overflow ? -1 : stream.written;
}

uint32_t RcmpCoderMatchLength(const RcmpCoder& coder, int32_t position, int32_t reference) {
  return MatchLength(coder, ReachOf(coder), position, reference);
}

void RcmpBitPush(RcmpBitStream& stream, uint32_t bits, int count) { PushBits(stream, bits, count); }

void RcmpPutCommand(RcmpBitStream& stream, int command) { PutCommand(stream, command); }

void RcmpPutRunLength(RcmpBitStream& stream, int command, uint32_t length) {
  bool first = true;
  while (length > 0) {
    const uint32_t piece = std::min(length, kRcmpMaxRun);
    // Every piece after the first continues the reference now at the front.
    RcmpPutCommand(stream, first ? command : 1);
    first = false;
    const LengthCode* code = &kLengths[0];
    for (const LengthCode& entry : kLengths)
      if (entry.base <= piece) code = &entry;
    PushCode(stream, code->prefix);
    if (code->extra != 0) PushBits(stream, piece - code->base, code->extra);
    length -= piece;
  }
}

void RcmpPutDelta(RcmpBitStream& stream, int difference) {
  // Only differences of two bytes have codes; others count modulo 256.
  if (difference < -255 || difference > 255) difference %= 256;
  PutDelta(stream, difference);
}

void RcmpToggleMode(RcmpBitStream& stream) {
  RcmpPutCommand(stream, kEscape);
  RcmpBitPush(stream, 0, 1);
  stream.mode ^= 1;
}

}  // namespace Otrender
