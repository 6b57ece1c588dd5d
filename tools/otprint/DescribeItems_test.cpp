/*
 * Checks the item listing against a small description and a manager double with two adapters. The
 * fixture maps four features to items: two numbers, a text and a font. The main test sets values,
 * collects the items and compares the whole text listing and parts of the JSON; the other covers a
 * manager that serves nothing.
 */
#include "tools/otprint/DescribeItems.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pf/ddm/DdmAdapter_SimpleMap.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmAdpt_MultiIDs.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/ddm/DdmTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otpf;

class DescribeItemsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    m_description = ddmtest::LoadDescriptionText(R"(
*Feature: Zoom
{
    *DdmMap: 11
    *InputType: Integer
    *MinValue: 25
    *MaxValue: 400
    *DefaultOption: 100
}
*Feature: UserId
{
    *DdmMap: 0x142A
    *InputType: Text
    *DataType: STR(24)
    *DefaultOption: "Ann"
}
*Feature: HFFont
{
    *DdmMap: 0x168
    *InputType: Logfont
    *DataType: BYTE(92)
}
*Feature: CenterMargin
{
    *DdmMap: 0x50B
    *DefaultOption: On
    *Option: On
    {
        *DdmMap: 1
    }
}
)");
    model.UseDescription(m_description.get());
    model.options["UserId"] = "Ann";
    m_table = std::make_unique<CDdmFeature>(&model);
    list.Register(std::make_unique<CDdmAdapter_SimpleMap>(&model, m_table.get()));
    list.Register(std::make_unique<CDdmAdpt_CenterMargin>(&model));
    // The model points to the fixture's list without owning it, so the test can set values through
    // either one.
    model.items = &list;
  }

  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;

 private:
  std::unique_ptr<CDeviceDescription_PlugIn> m_description;
  std::unique_ptr<CDdmFeature> m_table;
};

TEST_F(DescribeItemsTest, ListsEachItemOnceWithItsValue) {
  LOGFONTW font{};
  font.lfHeight = -12;
  std::u16string face = u"Courier";
  // Copies the name without a terminator, which the zeroed LOGFONTW supplies.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  ASSERT_EQ(model.GetDeviceDataItems().SetDdmValue(nullptr, 0, 11, 150), S_OK);
  ASSERT_EQ(list.SetDdmRecordW(0x168, &font), S_OK);
  model.options["CenterMargin"] = "Sideways";  // no row, no number: unreadable

  const std::vector<otprint::ItemInfo> items = otprint::CollectItems(model);
  ASSERT_EQ(items.size(), 5u);  // 0x50B once, though two adapters list it
  std::ostringstream text;
  otprint::WriteItemsText(text, items);
  // 0x050C comes last because only the second adapter lists it, so the order is the manager's and
  // not ascending. The unreadable 0x050B still shows its choice, the 1 from the single row of
  // CenterMargin.
  EXPECT_EQ(text.str(),
            "5 device-data items (id, kind, size, current value):\n"
            "  0x000B  number    4  150  [of 25, 400]\n"
            "  0x0168  font     60  Courier, height -12\n"
            "  0x050B  number    4  (unreadable)  [of 1]\n"
            "  0x142A  text     24  \"Ann\"\n"
            "  0x050C  number    4  (unreadable)  [of 0, 1]\n");
  std::ostringstream json;
  otprint::WriteItemsJson(json, items, 2);
  // The same id appears in decimal and in hexadecimal: 11 is 0x000B.
  EXPECT_NE(json.str().find("{\"id\": 11, \"hex\": \"0x000B\", \"kind\": \"number\", \"size\": 4, \"value\": 150, "
                            "\"choices\": [25, 400]}"),
            std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find("\"value\": null"), std::string::npos);
  EXPECT_NE(json.str().find("\"value\": \"Ann\""), std::string::npos);
}

// An empty list must close its array on the same line, with no line break inside the brackets.
TEST_F(DescribeItemsTest, AManagerWithoutItems) {
  ddmtest::ItemModelDouble empty;
  const auto items = otprint::CollectItems(empty);
  EXPECT_TRUE(items.empty());
  std::ostringstream json;
  otprint::WriteItemsJson(json, items, 0);
  EXPECT_EQ(json.str(), "\"items\": []");
}

}  // namespace
