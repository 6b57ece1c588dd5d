// The layouts' attribute cache over descriptions that come and go.

#include "pf/devmode/AttributeCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

// Every call overwrites the same file, so the image has to be built from the tree before the next
// call.
std::unique_ptr<DxdImage> ImageOf(std::string_view text) {
  dxdtest::WriteFile(W("C:\\dxd\\cache.dxd"), text);
  CDxdTree tree(W("C:\\dxd\\cache.dxd"));
  return std::make_unique<DxdImage>(tree);
}

// Only the data type varies between two texts, so the Staple feature keeps its node number and a
// stale cache entry would be found under the same key.
std::string Scope(const char* dataType) {
  return std::string("*Feature: Staple\n{\n    *OEMDataType: ") + dataType + "\n    *Option: Off\n}\n";
}

DWORD FeatureNode(CDeviceDescription_PlugIn& description) {
  DxdNodeRef node;
  EXPECT_EQ(description.FindNodeByValue(nullptr, &node, "*Feature:", "Staple"), S_OK);
  return node.index;
}

class AttributeCacheTest : public ottest::MachineRootTest {};

TEST_F(AttributeCacheTest, AFreedDescriptionLeavesNoValuesBehind) {
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(ImageOf(Scope("OEMDM")));
  const DWORD node = FeatureNode(*description);
  ASSERT_STREQ(cache.GetAttribute(description.get(), node, "*OEMDataType:"), "OEMDM");
  // Lookup never searches the description, so a hit here proves that GetAttribute stored the
  // value.
  EXPECT_STREQ(cache.Lookup(description.get(), node, "*OEMDataType:"), "OEMDM");
  EXPECT_EQ(cache.GetAttribute(description.get(), node, "*Name:"), nullptr);  // not a cached keyword
  CDeviceDescription_PlugIn* const freed = description.get();
  // Destroying the description is what must empty its cache entries; the test makes no Forget call
  // itself.
  description.reset();
  // The address is only a key here.
  EXPECT_EQ(cache.Lookup(freed, node, "*OEMDataType:"), nullptr);
}

TEST_F(AttributeCacheTest, ADescriptionLoadedWhereAFreedOneLivedReadsItsOwnValues) {
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  // An optional holds its object inside itself, so a second emplace builds the new description at
  // the same address without relying on the heap.
  std::optional<CDeviceDescription_PlugIn_bin> slot;
  slot.emplace(ImageOf(Scope("OEMDM")));
  CDeviceDescription_PlugIn* const first = &*slot;
  const DWORD node = FeatureNode(*slot);
  ASSERT_STREQ(cache.GetAttribute(first, node, "*OEMDataType:"), "OEMDM");
  slot.reset();
  slot.emplace(ImageOf(Scope("PRINTERDATA")));
  ASSERT_EQ(&*slot, first);  // the same address, as an allocator may hand out
  // Address and node both match the first description's, so the final check would read the old
  // "OEMDM" entry had it not been dropped on reset.
  ASSERT_EQ(FeatureNode(*slot), node);
  EXPECT_STREQ(cache.GetAttribute(&*slot, node, "*OEMDataType:"), "PRINTERDATA");
}

}  // namespace
}  // namespace Otpf
