#pragma once
// The parts of the mixed-size preview picture: each code (paper sizes,
// orientation and binding side of a job, built by the picture control)
// names the bitmap resource laid over the picture and where its top-left
// corner goes, in pixels of the composed picture. The bitmaps live in the
// bitmap resource module. Codes are compared exactly, case included.

#include <array>
#include <string_view>

#include <windows.h>

namespace Otpf {

struct MixBitmapPart {
  const char* code;  // two to seven characters, unique
  INT32 bitmapId;    // RT_BITMAP id, 24036 to 26180
  INT32 x;
  INT32 y;           // -1 puts the part one pixel above the top edge
  INT32 layer;       // 3 for every part
};

// In the order the picture control copies them into its map.
extern const std::array<MixBitmapPart, 105> MixBitmapTable;

// The part of a code; null for a code that is not in the table.
const MixBitmapPart* FindMixBitmapPart(std::string_view code);

}  // namespace Otpf
