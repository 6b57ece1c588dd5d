// Header steps over the sample family's descriptions: the constraint macros
// are those of the installed model, expanded by the constraint engine.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/jcl/JclLayout.h"
#include "pf/jcl/JclOutput.h"
#include "pf/jcl/JclPerfectBinding.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

// Current options: the test's settings over the description's defaults.
class SampleManager : public ottest::FakeDeviceModelMgr {
 public:
  explicit SampleManager(Otpf::CDeviceDescription_PlugIn* description) : m_description(description) {}

  // Looks in the test's options first, then for the feature's node in the description and the
  // default option it names. A feature a test leaves out, such as PaperSize in the first offset
  // cases, is thus answered by the installed model.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (SUCCEEDED(FakeDeviceModelMgr::GetOptionString(feature, option))) return S_OK;
    Otpf::CDXDAccess access(m_description);
    Otpf::DxdNodeRef node{};
    if (access.FindNodeByValue(nullptr, "*Feature:", feature, &node) &&
        access.GetKeywordValue(&node, "*DefaultOption:", 0, option))
      return S_OK;
    // Clears what a failed lookup may have left, so a caller that ignores the result sees an empty
    // option.
    option.clear();
    return E_FAIL;
  }
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return m_description; }
  // The sizes of the paper-size options, in micrometres as the model gives
  // them, whichever paper feature asks.
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    // Widths come first and heights second. The binding step writes tenths of a millimetre, so
    // A4's 210000 and 297000 show up there as 2100 and 2970.
    static const std::map<std::string, std::pair<const char*, const char*>> kSizes = {
        {"A3", {"297000", "420000"}}, {"A4", {"210000", "297000"}}, {"A5", {"148000", "210000"}},
        {"B4", {"257000", "364000"}}, {"B5", {"182000", "257000"}}, {"Letter", {"215900", "279400"}},
        {"Tabloid", {"279400", "431800"}}, {"SpecifySize", {"200000", "280000"}}};
    // The size is found by the option alone, so FinishingSize, BodyPaperSize and CoverPaperSize
    // share the table. Another attribute, or an option outside the table, goes to the base class.
    const auto size = kSizes.find(option);
    if (attribute != "PaperDimension" || size == kSizes.end())
      return FakeDeviceModelMgr::GetOptionAttributeValues(feature, option, attribute, values);
    values.push_back(size->second.first);
    values.push_back(size->second.second);
    return S_OK;
  }

 private:
  Otpf::CDeviceDescription_PlugIn* m_description;
};

class JclSampleHeaderTest : public ottest::MachineRootTest {
 protected:
  // Installs the sample driver under a fixed printer name and asks the singleton for the
  // description behind that printer's handle. EXPECT_EQ is used because an ASSERT cannot leave a
  // function that returns a value, so each test checks the pointer itself before going on.
  Otpf::CDeviceDescription_PlugIn* Install(const WString& driver) {
    EXPECT_EQ(ottest::InstallSamplePrinter(W("Header Printer"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Header Printer"));
    return Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
  }

  // Each run gets a fresh record, emitter and output string, so only the manager and its options
  // carry over from one call to the next. The record is declared before the emitter that points to
  // it and so is destroyed after it.
  template <class Emitter>
  std::string Run(SampleManager& manager, int pdlKind) {
    Otpf::CJobInfoRecord record;
    Emitter emitter(&manager, &record);
    std::string out;
    emitter.Make(out, Otpf::kJclSyntaxPjl, pdlKind);
    return out;
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(JclSampleHeaderTest, OffsetFollowsTheModelsPaperTypes) {
  Otpf::CDeviceDescription_PlugIn* description = Install(ottest::kSampleA3Driver);
  ASSERT_NE(description, nullptr);
  SampleManager manager(description);
  manager.options = {{"InputBin", "Tray1"}, {"OffsetStacking", "OffsetPerJob"}, {"OutputBin", "CenterTray"}};
  // Only the paper type changes between the passes. Plain keeps the offset on; the other two turn
  // it off and add an @OCSN of 0, although OffsetPerJob is still set.
  for (const auto& [paperType, expected] : std::map<std::string, std::string>{
           {"Plain", "@PJL SET JOBOFFSET=ON\n"},
           {"Thick2", "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n"},
           {"Transparency", "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n"}}) {
    SCOPED_TRACE(paperType);
    manager.options["PaperType"] = paperType;
    EXPECT_EQ(Run<Otpf::EmitOffsetStacking>(manager, Otpf::kJclPdlRzl), expected);
  }
  // The bypass tray's own paper type counts for it.
  manager.options["InputBin"] = "Bypass";
  manager.options["BypassPaperType"] = "Thick2";
  // Plain was accepted from Tray1 above, so the refusal can only come from the bypass tray's
  // Thick2.
  manager.options["PaperType"] = "Plain";
  EXPECT_EQ(Run<Otpf::EmitOffsetStacking>(manager, Otpf::kJclPdlRzl),
            "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n");
  // A size the model does not offset.
  manager.options["BypassPaperType"] = "Plain";
  manager.options["OffsetStacking"] = "OffsetPerPage";
  manager.options["PageOffset"] = "5";
  // With paper that may be offset, OffsetPerPage writes PAGES and carries the PageOffset of 5 into
  // @OCSN. This is the base for the next run, where PaperSize alone changes and the number falls
  // back to 0.
  EXPECT_EQ(Run<Otpf::EmitOffsetStacking>(manager, Otpf::kJclPdlRzl),
            "@PJL SET JOBOFFSET=PAGES\n@PJL SET JOBATTR=\"@OCSN=5\"\n");
  manager.options["PaperSize"] = "A5";
  EXPECT_EQ(Run<Otpf::EmitOffsetStacking>(manager, Otpf::kJclPdlRzl),
            "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n");
}

TEST_F(JclSampleHeaderTest, CoilPunchedJobsFaceUpOnTheModelsPaperTypes) {
  Otpf::CDeviceDescription_PlugIn* description = Install(ottest::kSampleDriver);
  ASSERT_NE(description, nullptr);
  SampleManager manager(description);
  manager.options = {{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Tray1"}};
  manager.options["PaperType"] = "Recycled";
  EXPECT_EQ(Run<Otpf::EmitOutputFace>(manager, Otpf::kJclPdlRzl), "@PJL SET JOBATTR=\"@FACE=UP\"\n");
  manager.options["PaperType"] = "Thick1";
  EXPECT_EQ(Run<Otpf::EmitOutputFace>(manager, Otpf::kJclPdlRzl), "@PJL SET JOBATTR=\"@FACE=OFF\"\n");
  // A macro name set as an option wins over the model's own answer, because GetOptionString looks
  // at the test's options first. Thick1, which gave OFF a moment ago, now gives UP.
  manager.options["SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"] = "True";
  EXPECT_EQ(Run<Otpf::EmitOutputFace>(manager, Otpf::kJclPdlRzl), "@PJL SET JOBATTR=\"@FACE=UP\"\n");
  // The forced value is removed first, so the two-hole case does not get its result from it.
  manager.options.erase("SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto");
  manager.options["PunchHoleInMenu"] = "2Hole";
  manager.options["PaperType"] = "Plain";
  EXPECT_EQ(Run<Otpf::EmitOutputFace>(manager, Otpf::kJclPdlRzl), "@PJL SET JOBATTR=\"@FACE=OFF\"\n");
}

// Compares the whole output, so a missing, extra or reordered token fails. The A3 cover lies
// sideways: its 297000 becomes the height @PBCH=2970 and its 420000 the width @PBCW=4200, the
// reverse of the body and finishing sizes.
TEST_F(JclSampleHeaderTest, PerfectBindingOnTheA3ModelWritesItsTokensInOrder) {
  Otpf::CDeviceDescription_PlugIn* description = Install(ottest::kSampleA3Driver);
  ASSERT_NE(description, nullptr);
  SampleManager manager(description);
  // The shifts carry the distinct numbers 1 to 10, so two swapped values would show in the output.
  // The vertical cover shift of 9 comes out negated as @PBAY=-9, while the horizontal 10 keeps its
  // sign in @PBAX. The image width shift of 7 works against the trim allowance of 310: 310 - 7
  // gives 303, negative in @ISXO and positive in @ISXT.
  manager.options = {{"EnablePerfectBinding", "True"},
                     {"FinishingSize", "A5"},
                     {"BodyPaperSize", "A4"},
                     {"CoverPaperSize", "A3"},
                     {"CutMethod", "Auto"},
                     {"BindingPosition", "LeftBind"},
                     {"CoverPaperPrintingOptions", "Both"},
                     {"CoverPaperType", "Thick2"},
                     {"CoverPaperColor", "Ivory"},
                     {"CoverPaperTray", "Bypass"},
                     {"EnableFinishingSizeShift", "True"},
                     {"FinishingSizeShift_HeadTail", "3"},
                     {"FinishingSizeShift_Fore", "4"},
                     {"EnableImagePositionShift", "True"},
                     {"ImagePositionShift_Height", "5"},
                     {"ImagePositionShift_Width", "7"},
                     {"EnableTrimAngleShift_HeadTail", "True"},
                     {"TrimAngleShift_Head", "1"},
                     {"TrimAngleShift_Tail", "2"},
                     {"EnableTrimAngleShift_Fore", "True"},
                     {"TrimAngleShift_Fore", "6"},
                     {"EnableTrimPositionShift", "True"},
                     {"TrimPositionShift_HeadTail", "8"},
                     {"EnableCoverPositionShift", "True"},
                     {"CoverPositionShift_Vertical", "9"},
                     {"CoverPositionShift_Horizontal", "10"}};
  // A5 out of A4: both sides trimmed, an allowance of (2100 - 1480) / 2.
  EXPECT_EQ(Run<Otpf::EmitPerfectBinding>(manager, Otpf::kJclPdlRzl),
            "@PJL SET JOBATTR=\"@PBRE=LEFT\"\n"
            "@PJL SET JOBATTR=\"@PBTC=FULLBLEED\"\n"
            "@PJL SET JOBATTR=\"@PBBP=FORMALSIZE\"\n"
            "@PJL SET JOBATTR=\"@PBBW=2100\"\n"
            "@PJL SET JOBATTR=\"@PBBH=2970\"\n"
            "@PJL SET JOBATTR=\"@PBTP=FORMALSIZE\"\n"
            "@PJL SET JOBATTR=\"@PBTW=1480\"\n"
            "@PJL SET JOBATTR=\"@PBTH=2100\"\n"
            "@PJL SET JOBATTR=\"@PBCI=BOTH\"\n"
            "@PJL SET JOBATTR=\"@PBCP=FORMALSIZE\"\n"
            "@PJL SET JOBATTR=\"@PBCH=2970\"\n"
            "@PJL SET JOBATTR=\"@PBCW=4200\"\n"
            "@PJL SET JOBATTR=\"@PBCQ=SUPERTHICK\"\n"
            "@PJL SET JOBATTR=\"@PBCC=IVORY\"\n"
            "@PJL SET JOBATTR=\"@PBCT=INTRAY5\"\n"
            "@PJL SET JOBATTR=\"@PBAH=3\"\n"
            "@PJL SET JOBATTR=\"@PBAW=4\"\n"
            "@PJL SET JOBATTR=\"@ISXO=-303\"\n"
            "@PJL SET JOBATTR=\"@ISXT=303\"\n"
            "@PJL SET JOBATTR=\"@ISYO=5\"\n"
            "@PJL SET JOBATTR=\"@ISYT=5\"\n"
            "@PJL SET JOBATTR=\"@PBAT=1\"\n"
            "@PJL SET JOBATTR=\"@PBAB=2\"\n"
            "@PJL SET JOBATTR=\"@PBAF=6\"\n"
            "@PJL SET JOBATTR=\"@PBAV=8\"\n"
            "@PJL SET JOBATTR=\"@PBAX=10\"\n"
            "@PJL SET JOBATTR=\"@PBAY=-9\"\n");
  // The user's own finishing size is no standard one of the binder.
  manager.options["FinishingSize"] = "SpecifySize";
  // The size comes from the SpecifySize entry of the manager's table, 200000 giving @PBTW=2000.
  // Searching for the two adjacent tokens leaves the rest of the output open.
  const std::string custom = Run<Otpf::EmitPerfectBinding>(manager, Otpf::kJclPdlRzl);
  EXPECT_NE(custom.find("@PJL SET JOBATTR=\"@PBTP=CUSTOM\"\n@PJL SET JOBATTR=\"@PBTW=2000\"\n"), std::string::npos)
      << custom;
  // The other options are still set, so the empty result shows that this switch alone silences the
  // step.
  manager.options["EnablePerfectBinding"] = "False";
  EXPECT_EQ(Run<Otpf::EmitPerfectBinding>(manager, Otpf::kJclPdlRzl), "");
}

}  // namespace
