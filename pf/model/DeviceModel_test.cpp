/*
 * Checks what the device model base class answers when a derived class overrides nothing. Both
 * tests call through a base reference on an empty subclass. The first fills its outputs with
 * recognisable values beforehand, so that a base method which cleared or wrote one would be caught
 * as surely as one returning another code. The operations there answer E_NOTIMPL; the attribute
 * objects and device fonts in the second answer E_FAIL. CFeature treats both codes as "try the
 * next model" and hands the last one back to its caller, so the exact code can reach callers.
 */
#include "pf/model/DeviceModel.h"

#include <gtest/gtest.h>

#include "pf/common/LoadEvent.h"
#include "pf/description/DDAttribute.h"

namespace Otpf {
namespace {

// A model that answers nothing: every operation keeps the base behaviour.
class CSilentModel : public CDeviceModel {};

TEST(DeviceModel, BaseAnswersNotImplementedAndLeavesOutputsAlone) {
  CSilentModel model;
  CDeviceModel& base = model;

  std::vector<DxdNodeRef> keys;
  EXPECT_EQ(base.PrepareFeatureKeys(keys), E_NOTIMPL);
  EXPECT_TRUE(keys.empty());

  // A non-null start value is needed here: with null, a base that reset the pointer would go
  // unnoticed. The check further down compares addresses, not texts.
  const char* const marker[] = {"x", nullptr};
  DxdValueArray names = marker;
  DWORD count = 77;
  EXPECT_EQ(base.EnumFeatures(&names, &count), E_NOTIMPL);
  EXPECT_EQ(base.EnumOptions("PageSize", &names, &count), E_NOTIMPL);
  DxdNodeRef key{nullptr, 5};
  EXPECT_EQ(base.EnumOptionsByKey(&key, &names, &count), E_NOTIMPL);
  EXPECT_EQ(names, marker);
  EXPECT_EQ(count, 77u);

  WString font = W("kept");
  EXPECT_EQ(base.GetFontSubstitution(W("Arial"), font), E_NOTIMPL);
  EXPECT_EQ(font, W("kept"));
  EXPECT_EQ(base.SetFontSubstitution(W("Arial"), W("Courier")), E_NOTIMPL);

  const char* option = "kept";
  EXPECT_EQ(base.GetOption("PageSize", &option), E_NOTIMPL);
  EXPECT_EQ(base.GetOptionFromDevmode(nullptr, 0, "PageSize", &option), E_NOTIMPL);
  EXPECT_STREQ(option, "kept");

  BYTE buffer[4] = {9, 9, 9, 9};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(base.GetBinaryValue("Data", buffer, &size), E_NOTIMPL);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(base.SetBinaryValue("Data", buffer, size), E_NOTIMPL);

  PRINT_FEATURE_OPTION pairs[2] = {{"PageSize", "A4"}, {"Duplex", "None"}};
  // Two different values, so that a write to either output, or a swap of the two, would show.
  DWORD result = 55, written = 66;
  EXPECT_EQ(base.SetOption(&pairs[0], &result), E_NOTIMPL);
  EXPECT_EQ(base.SetOptionInDevmode(nullptr, 0, &pairs[0], &result), E_NOTIMPL);
  EXPECT_EQ(base.SetOptionsInDevmode(nullptr, 0, FALSE, pairs, 2, &written, &result), E_NOTIMPL);
  EXPECT_EQ(result, 55u);
  EXPECT_EQ(written, 66u);

  DWORD type = 42;
  const BYTE* data = buffer;
  // Set apart from the 4 used for the binary value, so the final check cannot pass on a size
  // filled in from the buffer.
  size = 3;
  EXPECT_EQ(base.GetFeatureAttributeByKey(&key, "DisplayName", &type, &data, &size), E_NOTIMPL);
  EXPECT_EQ(base.GetFeatureAttribute("PageSize", "DisplayName", &type, &data, &size), E_NOTIMPL);
  EXPECT_EQ(base.GetGlobalAttribute("ColorDevice", &type, &data, &size), E_NOTIMPL);
  EXPECT_EQ(base.GetOptionAttributeByKey(&key, "A4", "DisplayName", &type, &data, &size), E_NOTIMPL);
  EXPECT_EQ(base.GetOptionAttribute("PageSize", "A4", "DisplayName", &type, &data, &size), E_NOTIMPL);
  EXPECT_EQ(type, 42u);
  EXPECT_EQ(data, buffer);
  EXPECT_EQ(size, 3u);

  EXPECT_EQ(base.ReservedOperation(), E_NOTIMPL);
  EXPECT_EQ(base.ReservedOperation2(), E_NOTIMPL);
  EXPECT_EQ(base.SavePreservedValues(nullptr, kLoadPrinterProperties), E_NOTIMPL);
  EXPECT_EQ(base.LoadPreservedValues(nullptr, kLoadPrinterProperties), E_NOTIMPL);
  EXPECT_EQ(base.SaveNamedSetting(nullptr, W("Mine")), E_NOTIMPL);
  EXPECT_EQ(base.LoadNamedSetting(nullptr, W("Mine")), E_NOTIMPL);
}

TEST(DeviceModel, BaseFailsObjectsAndDeviceFontsAndAnswersStateThree) {
  CSilentModel model;
  CDeviceModel& base = model;
  CDDAttribute object;
  DxdNodeRef key{nullptr, 5};
  EXPECT_EQ(base.GetGlobalAttributeObject("*Product:", object), E_FAIL);
  EXPECT_EQ(base.GetFeatureKeyAttributeObject(&key, "*Name:", object), E_FAIL);
  EXPECT_EQ(base.GetFeatureAttributeObject("PageSize", "*Name:", object), E_FAIL);
  EXPECT_EQ(base.GetOptionKeyAttributeObject(&key, "A4", "*Name:", object), E_FAIL);
  EXPECT_EQ(base.GetOptionAttributeObject("PageSize", "A4", "*Name:", object), E_FAIL);
  // The object starts without a description, and five failed calls must not have bound it to one.
  EXPECT_EQ(object.GetDescription(), nullptr);

  DxdValueArray names = nullptr;
  DWORD count = 7, type = 0, size = 0;
  const BYTE* data = nullptr;
  EXPECT_EQ(base.EnumDeviceFonts(&names, &count), E_FAIL);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(base.ReservedOperation3(), E_FAIL);
  EXPECT_EQ(base.GetDeviceFontAttribute("Courier", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(base.GetDeviceFontAttributeObject("Courier", "*Name:", object), E_FAIL);

  // The answer must not depend on the scope, hence several scope values with the same expected
  // state.
  for (DWORD scope : {0u, 8u, 9u}) EXPECT_EQ(base.GetFeatureStateInScope(scope, "PageSize"), 3u);
}

}  // namespace
}  // namespace Otpf
