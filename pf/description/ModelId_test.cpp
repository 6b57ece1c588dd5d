/*
 * Builds a description from source text by way of a tree and an image, and checks the model id
 * read from it, then checks the id table.
 */
#include "pf/description/ModelId.h"

#include <gtest/gtest.h>

#include <memory>

#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class ModelIdTest : public ottest::MachineRootTest {};

// Decimal values are reduced as well: 2005 is 0x7D5, which becomes 0x7D0, or 2000. Text that is no
// number, a nested *ModelID: and a null description give 0.
TEST_F(ModelIdTest, TheModelIdReadsAsANumberWithItsLowBitsCleared) {
  struct Case {
    const char* text;
    WORD id;
  };
  const Case cases[] = {
      {"*ModelID: 0x7C5\n", 0x7C0},
      {"*ModelID: 2005\n", 2000},
      {"*ModelID: 0X80F\n", 0x800},
      {"*ModelID: none\n", 0},
      {"*Feature: F\n{\n*ModelID: 0x7C5\n}\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dxdtest::WriteFile(W("C:\\dxd\\model.dxd"), c.text);
    CDxdTree tree(W("C:\\dxd\\model.dxd"));
    CDeviceDescription_PlugIn_bin description(std::make_unique<DxdImage>(tree));
    EXPECT_EQ(GetModelId(&description), c.id);
  }
  EXPECT_EQ(GetModelId(nullptr), 0);
}

}  // namespace
}  // namespace Otpf

namespace Otpf {
namespace {

TEST(ModelIdGroupTest, TheGroupHoldsItsTenIdsOnly) {
  for (WORD id : {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860})
    EXPECT_TRUE(IsModelIdInGroup(id)) << id;
  // 0x7C5 fails although its group is listed, because ids are compared exactly; clear the low bits
  // first.
  for (WORD id : {0, 0x7A0, 0x7C5, 0x7E0, 0x7F0, 0x870, 0xFFF0}) EXPECT_FALSE(IsModelIdInGroup(id)) << id;
}

}  // namespace
}  // namespace Otpf
