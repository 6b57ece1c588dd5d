/*
 * Checks how the perfect-binding job classifies paper sizes, loads its members and computes the
 * image shift, using a fake device model and a macro table. The fixture describes a job bound on
 * the left that loads successfully, and the tests change options or members from there. The shift
 * tests set sizes, cut and binding on the job directly and skip the load.
 */
#include "pf/jcl/JclPerfectBinding.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

constexpr char kFinishingMacro[] = "@CM_PaperSize_Fixed_PerfectBinding_FinishingPaper";
constexpr char kBodyMacro[] = "@CM_PaperSize_Fixed_PerfectBinding_BodyPaper";
constexpr char kCoverMacro[] = "@CM_PaperSize_Fixed_PerfectBinding_CoverPaper";

class PerfectBindingJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Finishing and body size are both "A4", yet dimensions are stored per feature, so the body
    // can be 8000 wider and leave something to trim.
    m_manager.options = {{"FinishingSize", "A4"}, {"BodyPaperSize", "A4"},    {"CoverPaperSize", "A3"},
                         {"CutMethod", "Auto"},   {"BindingPosition", "LeftBind"}};
    m_manager.optionAttributes[{"FinishingSize", "A4", "PaperDimension"}] = {"210000", "297000"};
    m_manager.optionAttributes[{"BodyPaperSize", "A4", "PaperDimension"}] = {"218000", "297000"};
    m_manager.optionAttributes[{"CoverPaperSize", "A3", "PaperDimension"}] = {"420000", "297000"};
    // The body macro lacks "A4" and the cover list is empty, so only the finishing size is
    // classified as "FORMALSIZE".
    m_macros.macros[{kFinishingMacro, ""}] = {"A4"};
    m_macros.macros[{kBodyMacro, ""}] = {"A5", "B5"};
    m_macros.macros[{kCoverMacro, ""}] = {};
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MacroTable m_macros;
};

TEST_F(PerfectBindingJobTest, ClassifiesSizesByTheirMacros) {
  EmitPerfectBinding job(&m_manager, nullptr);
  std::string kind;
  EXPECT_TRUE(job.ClassifyFixedPaperSize("FinishingSize", kFinishingMacro, kind));
  EXPECT_EQ(kind, "FORMALSIZE");
  EXPECT_TRUE(job.ClassifyFixedPaperSize("BodyPaperSize", kBodyMacro, kind));
  EXPECT_EQ(kind, "CUSTOM");
  EXPECT_TRUE(job.ClassifyFixedPaperSize("CoverPaperSize", kCoverMacro, kind));  // an empty list
  EXPECT_EQ(kind, "CUSTOM");
  // Neither an unreadable size nor an unresolved macro classifies.
  kind = "stale";
  // kind is reset before the first read, so even this failure replaces the old value.
  EXPECT_FALSE(job.ClassifyFixedPaperSize("NoSuchSize", kFinishingMacro, kind));
  EXPECT_EQ(kind, "FORMALSIZE");
  EXPECT_FALSE(job.ClassifyFixedPaperSize("FinishingSize", "@CM_Unknown", kind));
  // The last macro asked for shows that the size did read and that the false result comes from the
  // macro.
  EXPECT_EQ(m_macros.asked.back(), "@CM_Unknown");
}

TEST_F(PerfectBindingJobTest, LoadReadsKindsSizesCutAndBinding) {
  EmitPerfectBinding job(&m_manager, nullptr);
  ASSERT_TRUE(job.LoadPerfectBindingJob());
  EXPECT_EQ(job.m_finishingKind, "FORMALSIZE");
  EXPECT_EQ(job.m_bodyKind, "CUSTOM");
  EXPECT_EQ(job.m_coverKind, "CUSTOM");
  // Stored dimensions come back divided by 100 and sorted: the cover lists 420000 first, yet its
  // short side is 2970.
  EXPECT_EQ(job.m_bodySize.shortSide, 2180);
  EXPECT_EQ(job.m_coverSize.shortSide, 2970);
  EXPECT_EQ(job.m_coverSize.longSide, 4200);
  EXPECT_EQ(job.m_cutMethod, "Auto");
  EXPECT_EQ(job.m_bindingPosition, "LeftBind");

  // Each missing piece fails the load.
  for (const char* feature : {"FinishingSize", "BodyPaperSize", "CoverPaperSize", "CutMethod", "BindingPosition"}) {
    SCOPED_TRACE(feature);
    // A fresh copy each round keeps one erased feature from failing the next round as well.
    ottest::FakeDeviceModelMgr manager;
    manager.options = m_manager.options;
    manager.optionAttributes = m_manager.optionAttributes;
    manager.options.erase(feature);
    EmitPerfectBinding partial(&manager, nullptr);
    EXPECT_FALSE(partial.LoadPerfectBindingJob());
  }
  // The option still reads and its macro still resolves, so it is the measuring that fails here.
  m_manager.optionAttributes.erase({"CoverPaperSize", "A3", "PaperDimension"});
  EmitPerfectBinding unmeasured(&m_manager, nullptr);
  EXPECT_FALSE(unmeasured.LoadPerfectBindingJob());
}

// Height 5 and width 7 are set for every row. The "False" row shows that they are then ignored
// while the allowance of 40 still counts.
TEST_F(PerfectBindingJobTest, ImageShiftByBindingWithTheTrimAllowance) {
  const struct {
    const char* binding;
    const char* cut;
    const char* enable;
    std::array<long long, 4> shifts;
  } cases[] = {
      // Allowance (2180 - 2100) / 2 = 40 with the automatic cut.
      {"LeftBind", "Auto", "True", {7 - 40, 40 - 7, 5, 5}},
      {"RightBind", "Auto", "True", {47, -47, 5, 5}},
      {"TopBind", "Auto", "True", {-45, 45, 7, 7}},
      {"TopBind", "CutMinForeEdge", "True", {-5, 5, 7, 7}},
      {"LeftBind", "Auto", "False", {-40, 40, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.binding) + " " + c.cut + " " + c.enable);
    EmitPerfectBinding job(&m_manager, nullptr);
    // The job reads these options when the shift is asked for, so setting them after its
    // construction is enough.
    m_manager.options["EnableImagePositionShift"] = c.enable;
    m_manager.options["ImagePositionShift_Height"] = "5";
    m_manager.options["ImagePositionShift_Width"] = "7";
    job.m_bodySize = {2180, 2970};
    job.m_finishingSize = {2100, 2970};
    job.m_bindingPosition = c.binding;
    job.m_cutMethod = c.cut;
    std::array<long long, 4> shifts{};
    ASSERT_TRUE(job.GetImagePositionShift(shifts));
    EXPECT_EQ(shifts, c.shifts);
  }
}

TEST_F(PerfectBindingJobTest, ImageShiftLeftOutWhenUnreadOrOutOfRange) {
  EmitPerfectBinding job(&m_manager, nullptr);
  job.m_bodySize = {2180, 2970};
  job.m_finishingSize = {2100, 2970};
  job.m_cutMethod = "Auto";
  job.m_bindingPosition = "RightBind";
  m_manager.options["EnableImagePositionShift"] = "True";
  m_manager.options["ImagePositionShift_Height"] = "5";
  std::array<long long, 4> shifts{};
  EXPECT_FALSE(job.GetImagePositionShift(shifts));  // no width
  // 2147483607 + 40 is exactly 2147483647, the largest value that fits; one more, below, is
  // refused.
  m_manager.options["ImagePositionShift_Width"] = "2147483607";
  ASSERT_TRUE(job.GetImagePositionShift(shifts));
  EXPECT_EQ(shifts[0], 2147483647);
  m_manager.options["ImagePositionShift_Width"] = "2147483608";
  EXPECT_FALSE(job.GetImagePositionShift(shifts));
  // The other bindings negate the height: the lowest one has no opposite.
  job.m_bindingPosition = "TopBind";
  m_manager.options["ImagePositionShift_Height"] = "-2147483648";
  ASSERT_TRUE(job.GetImagePositionShift(shifts));  // the allowance brings it back in range
  EXPECT_EQ(shifts[0], 2147483608);
  // With the allowance, x was -(-2147483648 + 40) = 2147483608; without it x is 2147483648, one
  // above the range.
  job.m_cutMethod = "CutMinForeEdge";
  EXPECT_FALSE(job.GetImagePositionShift(shifts));
}

}  // namespace
}  // namespace Otpf
