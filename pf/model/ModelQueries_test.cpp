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

TEST_F(ModelQueriesTest, OptionIntReadsLeadingDigits) {
  ottest::FakeDeviceModelMgr manager;
  INT32 value = 7;
  EXPECT_EQ(Otpf::GetOptionInt(&manager, "DelayedPrintTime", value), E_FAIL);
  EXPECT_EQ(value, 0);
  const struct {
    const char* option;
    HRESULT result;
    INT32 value;
  } cases[] = {
      {"2078", S_OK, 2078}, {"12mm", S_OK, 12}, {"abc", S_OK, 0},         {"", S_OK, 0},
      {"-5", S_OK, 0},      {"2147483647", S_OK, 2147483647},             {"2147483648", E_FAIL, 0},
  };
  for (const auto& c : cases) {
    manager.options["DelayedPrintTime"] = c.option;
    EXPECT_EQ(Otpf::GetOptionInt(&manager, "DelayedPrintTime", value), c.result) << c.option;
    EXPECT_EQ(value, c.value) << c.option;
  }
  EXPECT_EQ(Otpf::GetOptionInt(nullptr, "DelayedPrintTime", value), E_FAIL);
}

// Hour x 256 + minute, as the delayed print's time picker writes it.
TEST_F(ModelQueriesTest, ATimeOfDayHasAnHourOfTheDayAndAMinuteOfTheHour) {
  const struct {
    const char* text;
    bool time;
  } cases[] = {
      {"0", true},     {"2334", true},   {"5947", true},  {"59", true},  {"60", false},   {"316", false},
      {"6144", false}, {"5948", false},  {"", false},     {"-1", false}, {"0x91E", false}, {"23:59", false},
      {"05947", true}, {"005947", false}, {"2334 ", false}, {"67840", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Otpf::IsTimeOfDayText(c.text), c.time) << c.text;
}

TEST_F(ModelQueriesTest, DescriptionKeyIsTrueOnlyForExactlyTrue) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(nullptr, "CapSupport_DOCMON"));
  EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_DOCMON")) << "a key the description lacks";
  for (const char* value : {"true", "TRUE", "True ", "", "1"}) {
    manager.attributes.globals["*CapSupport_DOCMON:"] = value;
    EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_DOCMON")) << value;
  }
  manager.attributes.globals["*CapSupport_DOCMON:"] = "True";
  EXPECT_TRUE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_DOCMON"));
  EXPECT_EQ(manager.globalReads.back(), "*CapSupport_DOCMON:");
  EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_WKT"));
}

}  // namespace
