#include "pf/common/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>

namespace Otpf {
namespace {

// Fields sit anywhere in a block: each is read and written at every offset
// of a buffer, least significant byte first, its neighbours untouched.
TEST(LittleEndian, FieldsAreLowByteFirstAtAnyOffsetAndTouchNothingElse) {
  for (size_t at = 0; at < 4; ++at) {
    std::array<BYTE, 8> bytes;
    bytes.fill(0xEE);
    WriteLe32(bytes.data() + at, 0x12345678u);
    EXPECT_EQ(bytes[at], 0x78) << at;
    EXPECT_EQ(bytes[at + 1], 0x56) << at;
    EXPECT_EQ(bytes[at + 2], 0x34) << at;
    EXPECT_EQ(bytes[at + 3], 0x12) << at;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i < at || i >= at + 4) {
        EXPECT_EQ(bytes[i], 0xEE) << at << " " << i;
      }
    }
    EXPECT_EQ(ReadLe32(bytes.data() + at), 0x12345678u) << at;
    EXPECT_EQ(ReadLe16(bytes.data() + at), 0x5678u) << at;

    bytes.fill(0xEE);
    WriteLe16(bytes.data() + at, 0xA1B2);
    EXPECT_EQ(bytes[at], 0xB2) << at;
    EXPECT_EQ(bytes[at + 1], 0xA1) << at;
    EXPECT_EQ(bytes[at + 2], 0xEE) << at;
    EXPECT_EQ(ReadLe16(bytes.data() + at), 0xA1B2u) << at;
  }
  // The top bits survive: no sign is carried into the wider types.
  const BYTE high[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ReadLe32(high), 0xFFFFFFFFu);
  EXPECT_EQ(ReadLe16(high), 0xFFFFu);
}

}  // namespace
}  // namespace Otpf
