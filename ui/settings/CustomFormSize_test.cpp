// The custom form's size as the dialog shows it: the numbers of the range
// text in each unit with the description's decimal sign, the source of the
// limits, and where the preview draws a form.

#include "ui/settings/CustomFormSize.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/controls/ControlsTestSupport.h"

namespace customformsizetest {

// A facade whose "String" modules hold the texts of a table.
class StringsDataMgr : public ottest::ControlsDataMgr {
 public:
  using ottest::ControlsDataMgr::ControlsDataMgr;
  // The list is filled for each kind, but only "String" reports success, so a lookup of another
  // kind fails here.
  bool GetResourceDlls(const std::string& kind, WString& list) override {
    list = W("strings.dll");
    return kind == "String";
  }
  // The module list is ignored and the id alone decides; an id outside the table returns false and
  // leaves `text` untouched.
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  // Tests compare whole sentences built from these texts. In 20505 the inserts run minimum,
  // maximum, unit for the width, then the same three for the length.
  std::map<UINT, WString> strings{{50128, W("%1.%2")},
                                  {20505, W("Width %1 to %2 %3, length %4 to %5 %6")},
                                  {13093, W("mm")},
                                  {20506, W("in")},
                                  {35235, W("pt")}};
};

class CustomFormSizeTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_manager.AddFeature("CustomFormWidth", {"2100"});
    m_manager.AddFeature("CustomFormLength", {"2970"});
    m_manager.AddFeature("Units", {"Millimeter", "Inches", "Point"});
    m_manager.AddFeature("PDLKind", {"RZL"});
    SetLimits("1000", "2159", "1480", "4318");
  }
  // Replaces all four entries, so a test can call it again after SetUp to restore an erased limit
  // or plant a malformed one.
  void SetLimits(const char* minWidth, const char* maxWidth, const char* minLength, const char* maxLength) {
    m_manager.attributes.features[{"CustomFormWidth", "*MinValue:"}] = {minWidth};
    m_manager.attributes.features[{"CustomFormWidth", "*MaxValue:"}] = {maxWidth};
    m_manager.attributes.features[{"CustomFormLength", "*MinValue:"}] = {minLength};
    m_manager.attributes.features[{"CustomFormLength", "*MaxValue:"}] = {maxLength};
  }

  // Declared before `m_data`, which keeps its address: members are built in this order and
  // destroyed in reverse.
  ottest::FakeDeviceModelMgr m_manager;
  StringsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// Tenths of a millimetre in each unit, both ways of rounding, with the
// decimal sign the description gives.
TEST_F(CustomFormSizeTest, LimitsAreFormattedInTheChosenUnit) {
  struct Row {
    int unit;
    int value;
    const char* sign;
    const char* text;
  };
  // In inches, 2100 * 100 / 254 = 826.8 hundredths, rounded to 827 and shown as 8.27; 2 gives
  // 0.79, rounded to 0.01. Points have no fraction, so the decimal sign leaves no trace in them:
  // 2159 * 72 / 254 = 612.
  const Row rows[] = {
      {1, 2159, ".", "8.50"},  {1, 2159, ",", "8,50"}, {1, 2100, ".", "8.27"},
      {1, 254, ".", "1.00"},   {1, 2, ".", "0.01"},    {0, 2159, ",", "215,9"},
      {0, 1000, ".", "100.0"}, {2, 2159, ",", "612"},  {2, 1000, ".", "283"},
  };
  Otpf::CStaticText_FormInfo info(&m_info, &m_data, nullptr, "TXT_D052_CustomFormInfo", "DLG_D052_CustomForm");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.unit) + " " + std::to_string(row.value) + " " + row.sign);
    // The sign changes while `info` lives on, so these rows hold only if it is looked up on each
    // call and not kept from construction.
    m_manager.wideOptions["DecimalComma"] = Otpf::Utf8ToWide(row.sign);
    EXPECT_EQ(Otpf::WideToUtf8(info.FormatLimit(row.unit, row.value)), row.text);
  }
}

TEST_F(CustomFormSizeTest, TheRangeTextNamesBothRangesInTheUnit) {
  m_manager.wideOptions["DecimalComma"] = W(",");
  Otpf::CStaticText_FormInfo info(&m_info, &m_data, nullptr, "TXT_D052_CustomFormInfo", "DLG_D052_CustomForm");
  // Must precede BuildInfoText, which takes only the unit as argument and gets the limits from the
  // object.
  ASSERT_TRUE(SUCCEEDED(info.LoadLimits()));
  EXPECT_EQ(Otpf::WideToUtf8(info.BuildInfoText(0)), "Width 100,0 to 215,9 mm, length 148,0 to 431,8 mm");
  EXPECT_EQ(Otpf::WideToUtf8(info.BuildInfoText(1)), "Width 3,94 to 8,50 in, length 5,83 to 17,00 in");
  // Points drop their fraction where inches round: the minimum length 1480 is 419.5 points and
  // reads 419, while its 582.7 hundredths of an inch read 5.83.
  EXPECT_EQ(Otpf::WideToUtf8(info.BuildInfoText(2)), "Width 283 to 612 pt, length 419 to 1224 pt");
}

// "PS" descriptions older than 1.2 take the custom page size's limits
// (micrometres: minimums rounded up, maximums down).
TEST_F(CustomFormSizeTest, TheLimitsComeFromTheCustomPageSizeOnOlderPostScriptDescriptions) {
  m_manager.options["PDLKind"] = "PS";
  // The first value becomes the minimum width and the last the maximum length. Neither is a
  // multiple of 100 micrometres, so the rounding direction shows: 762.01 goes up to 763 and
  // 3556.99 down to 3556.
  m_manager.optionAttributes[{"PageSize", "CustomPageSize", "ParamCustomPageSize"}] = {"76201", "215900", "127000",
                                                                                       "355699"};
  struct Row {
    const char* version;  // null: none
    bool pageSize;
    int minWidth;
    int maxLength;
  };
  // 763 and 3556 can only come from the custom page size, 1000 and 4318 only from the limits set
  // in SetUp, so each row also proves which source was read. Version 1.2 itself already counts as
  // new.
  const Row rows[] = {
      {"1.1", true, 763, 3556}, {nullptr, true, 763, 3556}, {"1.2", false, 1000, 4318}, {"1.3", false, 1000, 4318}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version != nullptr ? row.version : "none");
    // The row without a version has to erase the entry, or it would still run with the "1.1" of
    // the row before and pass without testing anything.
    if (row.version != nullptr)
      m_manager.attributes.globals["*DXDSpecVersion:"] = row.version;
    else
      m_manager.attributes.globals.erase("*DXDSpecVersion:");
    EXPECT_EQ(Otpf::UsesCustomPageSizeLimits(m_data), row.pageSize);
    Otpf::CustomFormLimits limits;
    ASSERT_TRUE(SUCCEEDED(Otpf::LoadCustomFormLimits(m_data, limits)));
    EXPECT_EQ(limits.minWidth, row.minWidth);
    EXPECT_EQ(limits.maxLength, row.maxLength);
  }
  // An old version alone is not enough: with another PDLKind the answer is false.
  m_manager.options["PDLKind"] = "RZL";
  m_manager.attributes.globals["*DXDSpecVersion:"] = "1.1";
  EXPECT_FALSE(Otpf::UsesCustomPageSizeLimits(m_data));
}

TEST_F(CustomFormSizeTest, LimitsThatCannotBeReadLeaveTheTextEmpty) {
  // One missing limit of the four fails the whole load.
  m_manager.attributes.features.erase({"CustomFormLength", "*MaxValue:"});
  Otpf::CustomFormLimits limits;
  EXPECT_TRUE(FAILED(Otpf::LoadCustomFormLimits(m_data, limits)));
  // Puts the erased entry back, now with a trailing letter: "43x" must be refused as a whole, not
  // read as 43.
  SetLimits("1000", "2159", "1480", "43x");
  EXPECT_TRUE(FAILED(Otpf::LoadCustomFormLimits(m_data, limits)));
  m_manager.attributes.features[{"Units", "DefaultOption"}] = {"Millimeter"};
  Otpf::CStaticText_FormInfo info(&m_info, &m_data, nullptr, "TXT_D052_CustomFormInfo", "DLG_D052_CustomForm");
  // Init still returns 0 when the limits cannot be read; the empty text is the only sign of it,
  // and the later Update must not fill it.
  EXPECT_EQ(info.Init(), 0);
  info.Update();
  EXPECT_TRUE(info.GetInfoText().empty());
}

// The largest allowed form spans the longer side of the window; a form at
// the maximum width enlarges the scale once by a tenth.
TEST_F(CustomFormSizeTest, ThePreviewDrawsTheFormToScale) {
  const RECT client{0, 0, 100, 80};
  struct Row {
    const char* what;
    double width, length;
    LONG right, bottom;
  };
  // 4000 over the longer side of 100 pixels is 40 units a pixel, so 1000 x 2000 gives 25 x 50.
  // 3999 stays just below the maximum and keeps that scale: 99.98, cut to 99. At 4000 the scale
  // becomes 44, giving 90.9 and 45.5, cut to 90 and 45.
  const Row rows[] = {
      {"portrait", 1000, 2000, 25, 50},
      {"landscape", 2000, 1000, 50, 25},
      {"the largest", 3999, 3999, 99, 99},
      {"at the maximum width", 4000, 2000, 90, 45},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const RECT rect = Otpf::CustomFormPreviewRect(row.width, row.length, 4000, 4000, client);
    // The form starts at the client's top left corner and is not centred, so right and bottom are
    // also its drawn width and height.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, row.right);
    EXPECT_EQ(rect.bottom, row.bottom);
  }
}

}  // namespace customformsizetest
