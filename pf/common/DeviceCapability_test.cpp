/*
 * Checks which capability queries are answered, asking for each index under both cores.
 */
#include "pf/common/DeviceCapability.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceCapabilityTest, SomeQueriesAreAnsweredOnlyUnderUnidrv) {
  // A row holds the answer expected under Unidrv, then under PostScript. Rows false in both
  // columns, such as 1 or 34, have no table entry and must fall through the lookup.
  struct Case {
    WORD index;
    bool unidrv;
    bool postScript;
  } const cases[] = {
      {1, false, false},   // DC_FIELDS
      {2, true, true},     // DC_PAPERS
      {3, true, true},     // DC_PAPERSIZE
      {4, true, false},    // DC_MINEXTENT
      {5, true, false},    // DC_MAXEXTENT
      {6, true, false},    // DC_BINS
      {7, true, true},     // DC_DUPLEX
      {8, false, false},   // DC_SIZE
      {12, true, false},   // DC_BINNAMES
      {13, true, false},   // DC_ENUMRESOLUTIONS
      {14, false, false},  // DC_FILEDEPENDENCIES
      {15, true, false},   // DC_TRUETYPE
      {16, true, true},    // DC_PAPERNAMES
      {17, true, false},   // DC_ORIENTATION
      {18, false, false},  // DC_COPIES
      {22, true, true},    // DC_COLLATE
      {30, true, true},    // DC_STAPLE
      {32, true, false},   // DC_COLORDEVICE
      {33, true, false},   // DC_NUP
      {0, false, false},   {34, false, false}, {0xFFFF, false, false},
  };
  for (const Case& c : cases) {
    // The second argument says whether the core is PostScript, so false goes with the unidrv
    // column.
    EXPECT_EQ(Otpf::IsHandledDeviceCapability(c.index, false), c.unidrv) << c.index;
    EXPECT_EQ(Otpf::IsHandledDeviceCapability(c.index, true), c.postScript) << c.index;
  }
}

}  // namespace
