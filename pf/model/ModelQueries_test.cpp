#include "pf/model/ModelQueries.h"

#include <gtest/gtest.h>

#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

class ModelQueriesTest : public ottest::MachineRootTest {};

TEST_F(ModelQueriesTest, DeviceCodePageComesFromTheFeatureSet) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_EQ(Otpf::GetDeviceCodePage(nullptr), GetACP());
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), GetACP()) << "no feature set";
  manager.options["pfsst_FeatureSet"] = "WZ";
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), GetACP()) << "an option without *CodePage:";
  manager.optionAttributes[{"pfsst_FeatureSet", "WZ", "*CodePage:"}] = {"932"};
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), 932u);
  manager.optionAttributes[{"pfsst_FeatureSet", "WZ", "*CodePage:"}] = {"x"};
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), GetACP()) << "a value that is no number";
}

TEST_F(ModelQueriesTest, PjlUtf8OnlyWhenTheSwitchIsOn) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_FALSE(Otpf::IsPjlUtf8OfModel(nullptr));
  EXPECT_FALSE(Otpf::IsPjlUtf8OfModel(&manager));
  manager.options["pfsst_PJLUTF8"] = "Off";
  EXPECT_FALSE(Otpf::IsPjlUtf8OfModel(&manager));
  manager.options["pfsst_PJLUTF8"] = "On";
  EXPECT_TRUE(Otpf::IsPjlUtf8OfModel(&manager));
}

}  // namespace
