/*
 * Checks the texts that lengths give in each unit, with and without rounding, and the refusal of
 * unknown units and decimal counts.
 */
#include "ui/drawing/LengthValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Otpf::CLengthValue;

CLengthValue LengthOf(UINT32 micrometres, bool round) {
  CLengthValue v;
  v.micrometres = micrometres;
  // 25400 micrometres give 100000, one inch. The product is taken in 64 bits because 210000 *
  // 1000000 does not fit in 32, and the division cuts off the rest.
  v.inchValue = static_cast<UINT32>(uint64_t{micrometres} * 1000000 / 254000);
  v.round = round;
  return v;
}

TEST(LengthValueTest, FormatsEveryUnitAndDecimalCount) {
  // 215900 micrometres are 850000 in the inch base. With no decimals shown, rounding adds half an
  // inch, 50000, and 9 comes out; without rounding it is 8.
  struct Row {
    UINT32 micrometres;
    bool round;
    int unit;
    int decimals;
    const char* text;
  } rows[] = {
      {210000, true, 1, 1, "210.0"},   {210000, false, 1, 0, "210"},   {215900, false, 2, 2, "8.50"},
      {215900, true, 2, 0, "9"},       {215900, false, 2, 0, "8"},     {12345, true, 1, 2, "12.35"},
      {12344, true, 1, 2, "12.34"},    {12345, false, 1, 2, "12.34"},  {12345, true, 1, 3, "12.345"},
      {12345, true, 1, 5, "12.00345"}, {25400, false, 3, 1, "72.0"},   {25400, true, 3, 5, "72.00000"},
      {1234, false, 0, 0, "1234"},     {1234, true, 0, 2, "1234.00"},  {100, true, 2, 4, "0.0039"},
  };
  for (const Row& row : rows) {
    char out[64];
    CLengthValue v = LengthOf(row.micrometres, row.round);
    ASSERT_TRUE(v.Format(out, row.decimals, row.unit)) << row.text;
    EXPECT_EQ(std::string(out), row.text) << row.micrometres << " unit " << row.unit << " decimals " << row.decimals;
  }
}

TEST(LengthValueTest, AnUnknownUnitOrDecimalCountIsAnErrorNotAThrow) {
  CLengthValue v = LengthOf(1000, true);
  UINT32 value = 7;
  EXPECT_FALSE(v.GetInUnit(1, 4, value));
  // Starts non-empty to show that a refused Format clears it.
  char out[64] = "x";
  EXPECT_FALSE(v.Format(out, 1, 4));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(v.Format(out, 6, 1));
}

TEST(LengthValueTest, TheSeparatorIsTheRecordsOwn) {
  CLengthValue v = LengthOf(1500, false);
  v.separator = ',';
  char out[64];
  ASSERT_TRUE(v.Format(out, 1, 1));
  EXPECT_STREQ(out, "1,5");
}

}  // namespace
