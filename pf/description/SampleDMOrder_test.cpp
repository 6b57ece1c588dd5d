// Each sample model's devmode order: a "*DMOrder:" value places one feature
// only, over the model's description as the driver loads it (its sources and
// what they include).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CDXDAccess;
using Otpf::DxdNodeRef;

class SampleDMOrderTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(SampleDMOrderTest, EachOrderPlacesOneFeature) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), GetParam()), static_cast<DWORD>(ERROR_SUCCESS));
  const ottest::ScopedPrinter printer(W("P"));
  Otpf::CDXDSingleton singleton;
  CDXDAccess access(singleton.GetDescription(printer.Get()));

  std::vector<DxdNodeRef> features;
  access.EnumNodes(nullptr, "*Feature:", features);
  ASSERT_GT(features.size(), 50u);
  // By number: "017" and "17" are the same order.
  std::map<long, std::string> byNumber;
  size_t ordered = 0;
  for (const DxdNodeRef& node : features) {
    std::string feature;
    access.GetValue(&node, feature);
    // A name given twice is one feature: its first node.
    DxdNodeRef first;
    if (access.FindNodeByValue(nullptr, "*Feature:", feature, &first) && first.index != node.index) continue;
    std::vector<std::string> orders;
    access.GetValues(&node, "*DMOrder:", orders, false);
    if (orders.empty()) continue;
    ++ordered;
    const std::string& order = orders.front();
    char* end = nullptr;
    const long number = std::strtol(order.c_str(), &end, 10);
    EXPECT_TRUE(!order.empty() && *end == '\0' && number >= 0) << feature << ": *DMOrder: " << order;
    const auto [at, added] = byNumber.emplace(number, feature);
    EXPECT_TRUE(added) << "the order " << number << " is used by " << at->second << " and " << feature;
  }
  EXPECT_GT(ordered, 20u);  // the walk saw the orders at all
}

INSTANTIATE_TEST_SUITE_P(Drivers, SampleDMOrderTest,
                         ::testing::Values(ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                                           ottest::kSamplePsDriver, ottest::kSampleSiteDriver),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                           std::string name;  // the driver name's letters and digits
                           for (const char16_t* c = info.param; *c != 0; ++c) {
                             if ((*c >= u'0' && *c <= u'9') || (*c >= u'A' && *c <= u'Z') ||
                                 (*c >= u'a' && *c <= u'z')) {
                               name += static_cast<char>(*c);
                             }
                           }
                           return name;
                         });

}  // namespace
