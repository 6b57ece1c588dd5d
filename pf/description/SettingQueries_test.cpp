#include "pf/description/SettingQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

// "PaperSize" with fixed sizes (selection 1), common forms (20) and local
// forms (8); "*DdmMap:" in hexadecimal and decimal, one size without it and
// one whose map does not read as a number.
class PaperNumberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_manager.AddFeature("PaperSize", {"A4", "Letter", "Legal", "Odd", "OTC_Mine", "OTC_Yours", "OTC_Theirs",
                                       "OTL_A", "OTL_B", "OTL_C", "Loose"});
    m_manager.selections[{"PaperSize", 1}] = {"A4", "Letter", "Legal", "Odd"};
    m_manager.selections[{"PaperSize", 20}] = {"OTC_Mine", "OTC_Yours", "OTC_Theirs"};
    m_manager.selections[{"PaperSize", 8}] = {"OTL_A", "OTL_B", "OTL_C"};
    m_manager.optionAttributes[{"PaperSize", "A4", "*DdmMap:"}] = {"0x9"};
    m_manager.optionAttributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"1"};
    m_manager.optionAttributes[{"PaperSize", "Odd", "*DdmMap:"}] = {"abc"};
    m_manager.optionAttributes[{"PaperSize", "Loose", "*DdmMap:"}] = {"0X11"};
  }

  ottest::FakeDeviceModelMgr m_manager;
};

TEST_F(PaperNumberTest, OptionsGiveTheirPaperNumbers) {
  const struct {
    const char* option;
    const char* number;
  } cases[] = {
      {"NotDefined", "0"}, {"A4", "9"},          {"Letter", "1"},     {"Legal", "0"},  // fixed, no map: the read fails
      {"Odd", "0"},        {"OTC_Theirs", "20002"}, {"OTC_Mine", "20000"}, {"OTL_C", "10002"},
      {"Loose", "17"},     {"Nowhere", "256"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPaperSizeDmNumber(&m_manager, c.option), c.number) << c.option;
}

TEST_F(PaperNumberTest, PaperNumbersGiveTheirOptions) {
  const struct {
    const char* number;
    const char* option;
  } cases[] = {
      {"9", "A4"},      {"1", "Letter"},         {"20001", "OTC_Yours"}, {"10000", "OTL_A"},
      {"0", "NotDefined"}, {"", "NotDefined"},   {"abc", "NotDefined"},  {"0x9", "NotDefined"},
      {"20003", "NotDefined"},  // past the common forms, and no fixed size maps to it
      {"10009", "NotDefined"},  {"17", "NotDefined"},  // "Loose" is no fixed size
  };
  for (const auto& c : cases) EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&m_manager, c.number), c.option) << c.number;
}

TEST_F(PaperNumberTest, AFormNumberPastItsListFallsBackToTheFixedSizes) {
  m_manager.optionAttributes[{"PaperSize", "Legal", "*DdmMap:"}] = {"20005"};
  EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&m_manager, "20005"), "Legal");
}

TEST_F(PaperNumberTest, AListThatCannotBeReadGivesNoNumber) {
  ottest::FakeDeviceModelMgr empty;  // no "PaperSize" at all
  EXPECT_EQ(GetPaperSizeDmNumber(&empty, "A4"), "0");
  EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&empty, "9"), "NotDefined");
  EXPECT_EQ(GetPaperSizeOptionOfDmNumber(&empty, "20000"), "NotDefined");
  EXPECT_EQ(GetPaperSizeDmNumber(nullptr, "A4"), "0");
}

TEST(DataTypeSizeTest, TypeWordTimesCount) {
  const struct {
    const char* text;
    DWORD size;
  } cases[] = {
      {"STR(64)", 128}, {"DWORD", 4}, {"WORD(3)", 6},  {"DOUBLE( 8", 8}, {"QUAD(4)", 0}, {"BOOL", 1},
      {"BYTE(8)", 8},   {"CHAR", 1},  {"SHORT(2)", 4}, {"LONG", 4},      {"FLOAT(2)", 8}, {"", 0},
      {"DWORD(2)", 8},  {"STR(32)", 64},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDataTypeSize(c.text), c.size) << c.text;
  // Only the first 63 characters are read: a bracket beyond them is not.
  EXPECT_EQ(GetDataTypeSize("BYTE" + std::string(59, ' ') + "(4)"), 1u);
}

}  // namespace
}  // namespace Otpf
