// The rule tables of the screen, colour-processing and resolution steps:
// their invariants, the masks their tables share, and the search.

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "pf/jcl/JclMaker.h"
#include "pf/jcl/JclRuleTables.h"
#include "tests/support/ModelDoubles.h"

namespace {

using Otpf::ColorProcessingRuleRow;
using Otpf::ResolutionRuleRow;
using Otpf::ScreenRuleRow;

// Two's complement negation leaves just the lowest set bit in common with the mask: 0x0C and its
// negative share 0x04. A mask of 0 gives 0, which CheckInvariant rules out before it calls this.
uint16_t LowestBit(uint16_t mask) { return static_cast<uint16_t>(mask & (~mask + 1)); }

// For every row and every bit of each of its masks: the condition of that
// bit and the lowest bit of each other mask meets the row or an earlier
// one.
template <class Row, size_t Fields>
void CheckInvariant(std::span<const Row> rows, const std::array<uint16_t Row::*, Fields>& fields,
                    int (*find)(const Row*, int, const Row&), const char* table) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // The base condition carries one bit per mask, so the loop below can vary a single field at a
    // time instead of trying every combination. With two masks 0x3 and 0x6 the base is 0x1 and
    // 0x2, and the conditions tried are 0x1/0x2, 0x2/0x2, 0x1/0x2 and 0x1/0x4.
    Row base = row;
    for (auto field : fields) {
      // ASSERT_NE leaves this function at the first empty mask, so the rest of that table goes
      // unchecked; the caller still goes on to its next table.
      ASSERT_NE(row.*field, 0) << table << " row " << i + 1 << ": a mask of 0 meets nothing";
      base.*field = LowestBit(row.*field);
    }
    for (auto field : fields) {
      // The test for 0 ends the loop when the top bit is in the mask: 0x8000 shifted left and cut
      // to 16 bits is 0, which would stay below the mask forever.
      for (uint16_t bit = 1; bit != 0 && bit <= row.*field; bit = static_cast<uint16_t>(bit << 1)) {
        if (!(row.*field & bit)) continue;
        Row condition = base;
        condition.*field = bit;
        const int found = find(rows.data(), static_cast<int>(rows.size()), condition);
        EXPECT_GE(found, 0) << table << " row " << i + 1;
        // An earlier row may take the condition, since the first match wins, so an index up to i
        // passes. A higher index would mean that row i does not meet a bit of its own mask.
        EXPECT_LE(found, static_cast<int>(i)) << table << " row " << i + 1 << " bit " << bit;
      }
    }
  }
}

int FindScreen(const ScreenRuleRow* rows, int count, const ScreenRuleRow& condition) {
  return Otpf::FindScreenRule(rows, count, condition);
}
// The colour search takes no row count, so the adapter first checks that the table has the fixed
// number of rows.
int FindColor(const ColorProcessingRuleRow* rows, int count, const ColorProcessingRuleRow& condition) {
  EXPECT_EQ(count, Otpf::kColorProcessingRuleRows);
  return Otpf::FindColorProcessingRule(rows, condition);
}
int FindResolution(const ResolutionRuleRow* rows, int count, const ResolutionRuleRow& condition) {
  return Otpf::FindResolutionRule(rows, count, condition);
}

// These lists name the mask members alone; the numbers a row yields stay out of them. A mask added
// to a row type needs an entry here, or neither CheckInvariant nor SameMasks looks at it.
constexpr std::array<uint16_t ScreenRuleRow::*, 7> kScreenFields = {
    &ScreenRuleRow::a, &ScreenRuleRow::c, &ScreenRuleRow::q, &ScreenRuleRow::t,
    &ScreenRuleRow::s, &ScreenRuleRow::g, &ScreenRuleRow::h};
constexpr std::array<uint16_t ColorProcessingRuleRow::*, 5> kColorFields = {
    &ColorProcessingRuleRow::a, &ColorProcessingRuleRow::c, &ColorProcessingRuleRow::q, &ColorProcessingRuleRow::t,
    &ColorProcessingRuleRow::g};
constexpr std::array<uint16_t ResolutionRuleRow::*, 4> kResolutionFields = {
    &ResolutionRuleRow::q, &ResolutionRuleRow::c, &ResolutionRuleRow::h, &ResolutionRuleRow::g};

template <class Row, size_t Fields>
bool SameMasks(const Row& left, const Row& right, const std::array<uint16_t Row::*, Fields>& fields) {
  for (auto field : fields)
    if (left.*field != right.*field) return false;
  return true;
}

TEST(JclRulesTest, EveryRowIsMetByAConditionOfItsOwnBits) {
  CheckInvariant<ScreenRuleRow>(Otpf::ScreenRules_Harrow, kScreenFields, FindScreen, "S1");
  CheckInvariant<ScreenRuleRow>(Otpf::ScreenRules_KMVLaser, kScreenFields, FindScreen, "S2");
  CheckInvariant<ScreenRuleRow>(Otpf::ScreenRules_PINTLE, kScreenFields, FindScreen, "S3");
  CheckInvariant<ScreenRuleRow>(Otpf::ScreenRules_Mono, kScreenFields, FindScreen, "S4");
  CheckInvariant<ScreenRuleRow>(Otpf::ScreenRules_HarrowV2, kScreenFields, FindScreen, "S5");
  CheckInvariant<ColorProcessingRuleRow>(Otpf::ColorProcessingRules_Standard, kColorFields, FindColor, "C1");
  CheckInvariant<ColorProcessingRuleRow>(Otpf::ColorProcessingRules_PINTLE, kColorFields, FindColor, "C2");
  CheckInvariant<ResolutionRuleRow>(Otpf::ResolutionRules_Harrow, kResolutionFields, FindResolution, "R1");
  CheckInvariant<ResolutionRuleRow>(Otpf::ResolutionRules_KMV, kResolutionFields, FindResolution, "R2");
  CheckInvariant<ResolutionRuleRow>(Otpf::ResolutionRules_PINTLE, kResolutionFields, FindResolution, "R3");
  CheckInvariant<ResolutionRuleRow>(Otpf::ResolutionRules_HarrowV2, kResolutionFields, FindResolution, "R4");
  CheckInvariant<ResolutionRuleRow>(Otpf::ResolutionRules_Mono, kResolutionFields, FindResolution, "R5");
}

TEST(JclRulesTest, SharedMasksAgreeAcrossTheirTables) {
  for (size_t i = 0; i < Otpf::ScreenRules_Harrow.size(); ++i) {
    EXPECT_TRUE(SameMasks(Otpf::ScreenRules_Harrow[i], Otpf::ScreenRules_KMVLaser[i], kScreenFields)) << i + 1;
    EXPECT_TRUE(SameMasks(Otpf::ScreenRules_Harrow[i], Otpf::ScreenRules_HarrowV2[i], kScreenFields)) << i + 1;
  }
  // "PINTLE": the "HarrowV2" rows, halftone only in rows 1 to 3, one row
  // more after row 4.
  const auto& pintle = Otpf::ScreenRules_PINTLE;
  const auto& v2 = Otpf::ScreenRules_HarrowV2;
  for (size_t i = 0; i < v2.size(); ++i) {
    // Skips the added row at index 4: v2 index 3 pairs with index 3, and v2 index 4 with index 5.
    // This table therefore needs one row more than v2.
    const ScreenRuleRow& row = pintle[i < 4 ? i : i + 1];
    ScreenRuleRow expected = v2[i];
    if (i < 3) expected.h = 0x1;
    EXPECT_TRUE(SameMasks(row, expected, kScreenFields)) << i + 1;
    // SameMasks leaves the three numbers out, so they are compared one by one.
    EXPECT_EQ(row.tscr, expected.tscr);
    EXPECT_EQ(row.gscr, expected.gscr);
    EXPECT_EQ(row.iscr, expected.iscr);
  }
  const ScreenRuleRow& added = pintle[4];
  EXPECT_EQ(added.a, 0x1);
  EXPECT_EQ(added.c, 0x2);
  EXPECT_EQ(added.q, 0x1);
  EXPECT_EQ(added.g, 0x2);
  EXPECT_EQ(added.h, 0x2);
  EXPECT_EQ(added.tscr + added.gscr + added.iscr, 3);

  for (int i = 0; i < Otpf::kColorProcessingRuleRows; ++i)
    EXPECT_TRUE(SameMasks(Otpf::ColorProcessingRules_Standard[i], Otpf::ColorProcessingRules_PINTLE[i], kColorFields))
        << i + 1;
  for (size_t i = 0; i < Otpf::ResolutionRules_PINTLE.size(); ++i) {
    EXPECT_TRUE(SameMasks(Otpf::ResolutionRules_PINTLE[i], Otpf::ResolutionRules_HarrowV2[i], kResolutionFields));
    // The "PINTLE" table may be longer than the "Harrow" one; the guard keeps the index inside the
    // shorter table and compares only the rows they share.
    if (i < Otpf::ResolutionRules_Harrow.size()) {
      EXPECT_TRUE(SameMasks(Otpf::ResolutionRules_PINTLE[i], Otpf::ResolutionRules_Harrow[i], kResolutionFields));
      EXPECT_TRUE(SameMasks(Otpf::ResolutionRules_PINTLE[i], Otpf::ResolutionRules_KMV[i], kResolutionFields));
    }
  }
}

TEST(JclRulesTest, TablesByImagerType) {
  // Equal data pointers show that the name leads to this very table, not to a copy with equal
  // rows.
  EXPECT_EQ(Otpf::GetScreenRules("KMVLED").data(), Otpf::ScreenRules_Harrow.data());
  EXPECT_EQ(Otpf::GetScreenRules("PINTLE").size(), 72u);
  EXPECT_TRUE(Otpf::GetScreenRules("harrow").empty());  // names are exact
  EXPECT_EQ(Otpf::GetColorProcessingRules("HarrowV2").data(), Otpf::ColorProcessingRules_Standard.data());
  EXPECT_TRUE(Otpf::GetColorProcessingRules("Mono").empty());
  EXPECT_EQ(Otpf::GetResolutionRules("KMVLaser").data(), Otpf::ResolutionRules_KMV.data());
  EXPECT_EQ(Otpf::GetResolutionRules("Mono").size(), 5u);
  EXPECT_TRUE(Otpf::GetResolutionRules("").empty());
}

TEST(JclRulesTest, SearchFindsTheFirstMatchAndNothingForAZeroMask) {
  // Row 9 of the shared screen rows: presentation, automatic screen, no guarantee.
  ScreenRuleRow condition{0x1, 0x1, 0x1, 0x4, 0x1, 0x2, 0x1, 0, 0, 0};
  // The search returns an index from 0, so row 9 comes back as 8 and the fineness condition below,
  // met first by row 19, as 18.
  EXPECT_EQ(Otpf::FindScreenRule(Otpf::ScreenRules_Harrow.data(), 71, condition), 8);
  condition.s = 0x2;  // fineness
  EXPECT_EQ(Otpf::FindScreenRule(Otpf::ScreenRules_Harrow.data(), 71, condition), 18);
  condition.h = 0;
  EXPECT_EQ(Otpf::FindScreenRule(Otpf::ScreenRules_Harrow.data(), 71, condition), -1);
  // The mask is restored so that the count alone explains the -1 below: over 71 rows this same
  // condition gave 18.
  condition.h = 0x1;
  EXPECT_EQ(Otpf::FindScreenRule(Otpf::ScreenRules_Harrow.data(), 0, condition), -1);
  EXPECT_EQ(Otpf::FindScreenRule(Otpf::ScreenRules_Harrow.data(), -1, condition), -1);
  // No colour-processing row accepts gray.
  ColorProcessingRuleRow gray{0xFF, 0x2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Otpf::FindColorProcessingRule(Otpf::ColorProcessingRules_Standard.data(), gray), -1);
  // Half speed: no row in the "Harrow" table, row 9 in "PINTLE".
  ResolutionRuleRow halfSpeed{0x8, 0x1, 0x1, 0x2, 0, 0, 0, 0};
  EXPECT_EQ(Otpf::FindResolutionRule(Otpf::ResolutionRules_Harrow.data(), 8, halfSpeed), -1);
  EXPECT_EQ(Otpf::FindResolutionRule(Otpf::ResolutionRules_PINTLE.data(), 9, halfSpeed), 8);
}

// The Apply operations write the row's numbers, and nothing for no row.
class ApplyEmitter : public Otpf::EmitResolution {
 public:
  using EmitResolution::EmitResolution;
  std::string lines;

 protected:
  void Write(std::string& out) override {
    const ResolutionRuleRow condition{0x4, 0x1, 0x1, 0x1, 0, 0, 0, 0};
    // With a count of 0 there is no row to find, so this call must leave the string as it is; the
    // next one supplies the five lines the test expects.
    ApplyResolutionRules(out, Otpf::ResolutionRules_PINTLE.data(), 0, condition);
    ApplyResolutionRules(out, Otpf::ResolutionRules_PINTLE.data(), 9, condition);
    // Shares this emitter's manager and record and appends to the same string, so a line written
    // for the unmatched condition would show up in the comparison.
    Otpf::EmitScreen screen(m_manager, m_record);
    const ScreenRuleRow none{0x1, 0x1, 0x1, 0x40, 0x1, 0x2, 0x1, 0, 0, 0};  // image type "Off"
    EXPECT_FALSE(screen.ApplyScreenRules(out, Otpf::ScreenRules_Harrow.data(), 71, none));
  }
};

TEST(JclRulesTest, ApplyWritesTheRowsNumbersInOrder) {
  ottest::FakeDeviceModelMgr manager;
  ApplyEmitter emitter(&manager, nullptr);
  std::string out;
  emitter.Make(out, Otpf::kJclSyntaxPjl, Otpf::kJclPdlRzl);
  EXPECT_EQ(out,
            "@PJL SET RESOLUTION=1200\n@PJL SET BITSPERPIXEL=1\n@PJL SET IMAGEADAPT=OFF\n"
            "@PJL SET JOBATTR=\"@DRDM=RASTER\"\n@PJL SET JOBATTR=\"@DDQM=STANDARD\"\n");
}

TEST(JclRulesTest, EveryStepOfTheOrderHasItsEmitter) {
  // A step listed without a create function fails here, with its number in the message.
  for (const Otpf::JclStep& step : Otpf::kJclSteps) EXPECT_NE(step.create, nullptr) << step.number;
}

}  // namespace
