/*
 * Checks the byte form of the font table in both directions. The first test compares the written
 * bytes with a hand-made list and reads them back; the second feeds the reader values that stop
 * early or run on. Both build their input with one helper that lays out units low byte first.
 */
#include "pf/ddm/FontSubTable.h"

#include <gtest/gtest.h>

namespace {

std::vector<BYTE> Units(std::initializer_list<char16_t> units) {
  std::vector<BYTE> bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

TEST(FontSubTableTest, EachNameEndsWithAZeroUnitAndTheTableWithOneMore) {
  const Otpf::FontSubPairs pairs = {{W("Arial"), W("OT")}, {W("Times New Roman"), W("OS")}};
  const std::vector<BYTE> bytes = Otpf::SerializeFontSubTable(pairs);
  // Counted in units with their zeros: 6 for Arial, 3 for OT, 16 for Times New Roman, 3 for OS and
  // 1 to close the table, 29 units or 58 bytes.
  ASSERT_EQ(bytes.size(), 58u);
  const std::vector<BYTE> expected =
      Units({u'A', u'r', u'i', u'a', u'l', 0, u'O', u'T', 0, u'T', u'i', u'm', u'e', u's', u' ', u'N', u'e', u'w', u' ',
             u'R', u'o', u'm', u'a', u'n', 0, u'O', u'S', 0, 0});
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(Otpf::ParseFontSubTable(bytes), pairs);
  EXPECT_EQ(Otpf::SerializeFontSubTable({}), (std::vector<BYTE>{0, 0}));
  EXPECT_TRUE(Otpf::ParseFontSubTable({0, 0}).empty());
}

TEST(FontSubTableTest, AValueCutShortIsReadToItsEndAndNoFurther) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    Otpf::FontSubPairs pairs;
  };
  // Eight bytes make two full names; the ninth added below completes no unit, so the reader must
  // give the same single pair as without it.
  std::vector<BYTE> odd = Units({u'A', 0, u'B', 0});
  odd.push_back(u'C');  // half a unit
  const Case cases[] = {
      {"no table end", Units({u'A', 0, u'B', 0}), {{W("A"), W("B")}}},
      {"a device name without its zero", Units({u'A', 0, u'B', u'C'}), {{W("A"), W("BC")}}},
      {"a TrueType name without its zero", Units({u'A', 0, u'B', 0, u'C', u'D'}), {{W("A"), W("B")}}},
      {"a TrueType name without its device name", Units({u'A', 0}), {{W("A"), W("")}}},
      {"half a unit at the end", odd, {{W("A"), W("B")}}},
      {"empty", {}, {}},
      {"entries after the end", Units({u'A', 0, u'B', 0, 0, u'C', 0, u'D', 0}), {{W("A"), W("B")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size copy: reading past it is caught by the sanitiser.
    const std::vector<BYTE> exact(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(Otpf::ParseFontSubTable(exact), c.pairs);
  }
}

}  // namespace
