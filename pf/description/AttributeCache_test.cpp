// The attribute cache keeps values and scope feature lists per description
// and drops them when the description goes away.

#include "pf/description/AttributeCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CAttributeCache_Singleton;

// Each call overwrites the same file, and the tree is a local that is gone on return. Descriptions
// made by successive calls still keep their own values, so an image must not depend on the file or
// the tree once it is built.
std::unique_ptr<Otpf::DxdImage> Image(std::string_view text) {
  dxdtest::WriteFile(W("C:\\dxd\\cache.dxd"), text);
  Otpf::CDxdTree tree(W("C:\\dxd\\cache.dxd"));
  return std::make_unique<Otpf::DxdImage>(tree);
}

std::unique_ptr<Otpf::CDeviceDescription_PlugIn> Load(std::string_view text) {
  return std::make_unique<Otpf::CDeviceDescription_PlugIn_bin>(Image(text));
}

// Nothing but the data type varies, so two texts made here give the same nodes in the same order.
// The address reuse test needs that: its feature must have the same index in both descriptions.
std::string Scope(const char* dataType) {
  return std::string("*Feature: Staple\n{\n    *OEMDataType: ") + dataType + "\n    *Option: Off\n}\n";
}

// A failed search is reported, but the test goes on with the index of an unfilled reference, so
// callers check the result against something known.
DWORD FeatureNode(Otpf::CDeviceDescription_PlugIn& description) {
  Otpf::DxdNodeRef node;
  EXPECT_EQ(description.FindNodeByValue(nullptr, &node, "*Feature:", "Staple"), S_OK);
  return node.index;
}

class AttributeCacheTest : public ottest::MachineRootTest {};

TEST_F(AttributeCacheTest, KeepsValuesPerDescriptionAndKeyword) {
  auto first = Load("*Feature: A\n{\n*OEMDataType: OEMDM\n*Security: Encrypt\n}\n");
  auto second = Load("*Feature: A\n{\n*OEMDataType: PRINTERDATA\n}\n");
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  const DWORD node = 1;
  // Confirms that index 1 is the feature before anything is cached under it.
  ASSERT_STREQ(first->GetValueAt(node), "A");
  EXPECT_STREQ(cache.GetAttribute(first.get(), node, "*OEMDataType:"), "OEMDM");
  EXPECT_STREQ(cache.GetAttribute(second.get(), node, "*OEMDataType:"), "PRINTERDATA");
  // Asked after the second description stored its own value for the same node and keyword. Getting
  // OEMDM back shows that the description is part of the key.
  EXPECT_STREQ(cache.Lookup(first.get(), node, "*OEMDataType:"), "OEMDM");
  EXPECT_STREQ(cache.GetAttribute(first.get(), node, "*Security:"), "Encrypt");
  // Absent attributes and keywords the cache does not keep.
  EXPECT_EQ(cache.GetAttribute(second.get(), node, "*Security:"), nullptr);
  // Lookup gives null both for a kept absence and for a keyword that is not kept, so null alone
  // does not tell the two apart.
  EXPECT_EQ(cache.Lookup(second.get(), node, "*Security:"), nullptr);
  cache.Store(first.get(), node, "*Name:", "kept nowhere");
  EXPECT_EQ(cache.Lookup(first.get(), node, "*Name:"), nullptr);
}

TEST_F(AttributeCacheTest, OneReadKeepsEveryAttributeOfANodeAbsencesIncluded) {
  auto description = Load(
      "*Feature: A\n{\n*Option: X\n*OEMDataType: OEMDM\n*DataType: BYTE(4)\n*OEMDataType: PRINTERDATA\n"
      "*PPDKeywordMap: Duplex\n}\n");
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  const DWORD node = 1;
  // Left uninitialised on purpose of the checks below: GetAttributes has to write each slot, null
  // for an absent attribute included, or the two null checks would read leftover values.
  const char* values[CAttributeCache_Singleton::kGroups];
  cache.GetAttributes(description.get(), node, values);
  // A keyword given twice: the value the description answers for it.
  const Otpf::DxdNodeRef feature{nullptr, node};
  // The expected text comes from the description instead of a literal. The test therefore does not
  // fix which of OEMDM and PRINTERDATA wins, it demands that the cache and the description agree.
  const char* given = nullptr;
  DWORD size = 0;
  ASSERT_EQ(description->GetKeywordValue(&feature, &given, &size, "*OEMDataType:", 0), S_OK);
  EXPECT_STREQ(values[CAttributeCache_Singleton::kOEMDataType], given);
  EXPECT_STREQ(values[CAttributeCache_Singleton::kDataType], "BYTE(4)");
  EXPECT_STREQ(values[CAttributeCache_Singleton::kPPDKeywordMap], "Duplex");
  EXPECT_EQ(values[CAttributeCache_Singleton::kGPDKeywordMap], nullptr);
  EXPECT_EQ(values[CAttributeCache_Singleton::kSecurity], nullptr);
  // The same answers through the single lookups, and kept.
  EXPECT_STREQ(cache.GetAttribute(description.get(), node, "*OEMDataType:"), given);
  EXPECT_EQ(cache.GetAttribute(description.get(), node, "*GPDKeywordMap:"), nullptr);
  EXPECT_STREQ(cache.Lookup(description.get(), node, "*PPDKeywordMap:"), "Duplex");
  // A keyword the cache does not keep is still read from the description.
  EXPECT_STREQ(cache.GetAttribute(description.get(), node, "*Option:"), "X");
  // One letter longer than a kept keyword. A match on the beginning alone would answer with the
  // data type, so keywords have to be compared whole.
  EXPECT_EQ(cache.GetAttribute(description.get(), node, "*OEMDataTypes:"), nullptr);
}

TEST_F(AttributeCacheTest, AFreedDescriptionTakesItsEntriesWithIt) {
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  auto description = Load("*Feature: A\n{\n*OEMDataType: OEMDM\n}\n");
  // Dangles after the reset below. From then on it may be passed as a key to the lookups, but not
  // to GetAttribute, which reads the description when the cache has no answer.
  Otpf::CDeviceDescription_PlugIn* const address = description.get();
  const CAttributeCache_Singleton::ScopeKey scope{"OEMDM", "", "", "*PPDKeywordMap:"};
  ASSERT_STREQ(cache.GetAttribute(address, 1, "*OEMDataType:"), "OEMDM");
  cache.StoreScopeFeatures(address, scope, {1});
  cache.StoreTopLevelFeatures(address, {1});
  std::vector<DWORD> features;
  // Proves that the entry was there, so that the same call returning false after the reset means
  // it was dropped.
  ASSERT_TRUE(cache.LookupScopeFeatures(address, scope, features));
  EXPECT_EQ(features, std::vector<DWORD>{1});
  description.reset();
  // Another description may be given the same address: nothing of the old
  // one may answer for it.
  EXPECT_EQ(cache.Lookup(address, 1, "*OEMDataType:"), nullptr);
  EXPECT_FALSE(cache.LookupScopeFeatures(address, scope, features));
  EXPECT_FALSE(cache.LookupTopLevelFeatures(address, features));
}

TEST_F(AttributeCacheTest, ADescriptionLoadedWhereAFreedOneLivedReadsItsOwnValues) {
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  // An optional builds its object in place, so reset and emplace give the second description the
  // address of the first without relying on the allocator.
  std::optional<Otpf::CDeviceDescription_PlugIn_bin> slot;
  slot.emplace(Image(Scope("OEMDM")));
  Otpf::CDeviceDescription_PlugIn* const first = &*slot;
  const DWORD node = FeatureNode(*slot);
  ASSERT_STREQ(cache.GetAttribute(first, node, "*OEMDataType:"), "OEMDM");
  slot.reset();
  slot.emplace(Image(Scope("PRINTERDATA")));
  // These two checks are preconditions: with another address or node index the last lookup would
  // use a fresh key and pass even if the old entry had survived. With the same key, a stale entry
  // would answer OEMDM.
  ASSERT_EQ(&*slot, first);  // the same address, as an allocator may hand out
  ASSERT_EQ(FeatureNode(*slot), node);
  EXPECT_STREQ(cache.GetAttribute(&*slot, node, "*OEMDataType:"), "PRINTERDATA");
}

}  // namespace
