// Header steps over the sample family's descriptions: the constraint macros
// are those of the installed model, expanded by the constraint engine.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/jcl/JclLayout.h"
#include "pf/jcl/JclOutput.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

// Current options: the test's settings over the description's defaults.
class SampleManager : public ottest::FakeDeviceModelMgr {
 public:
  explicit SampleManager(Otpf::CDeviceDescription_PlugIn* description) : m_description(description) {}

  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (SUCCEEDED(FakeDeviceModelMgr::GetOptionString(feature, option))) return S_OK;
    Otpf::CDXDAccess access(m_description);
    Otpf::DxdNodeRef node{};
    if (access.FindNodeByValue(nullptr, "*Feature:", feature, &node) &&
        access.GetKeywordValue(&node, "*DefaultOption:", 0, option))
      return S_OK;
    option.clear();
    return E_FAIL;
  }
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return m_description; }

 private:
  Otpf::CDeviceDescription_PlugIn* m_description;
};

class JclSampleHeaderTest : public ottest::MachineRootTest {
 protected:
  Otpf::CDeviceDescription_PlugIn* Install(const WString& driver) {
    EXPECT_EQ(ottest::InstallSamplePrinter(W("Header Printer"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Header Printer"));
    return Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
  }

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
  manager.options["PaperType"] = "Plain";
  EXPECT_EQ(Run<Otpf::EmitOffsetStacking>(manager, Otpf::kJclPdlRzl),
            "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n");
  // A size the model does not offset.
  manager.options["BypassPaperType"] = "Plain";
  manager.options["OffsetStacking"] = "OffsetPerPage";
  manager.options["PageOffset"] = "5";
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
  manager.options["SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"] = "True";
  EXPECT_EQ(Run<Otpf::EmitOutputFace>(manager, Otpf::kJclPdlRzl), "@PJL SET JOBATTR=\"@FACE=UP\"\n");
  manager.options.erase("SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto");
  manager.options["PunchHoleInMenu"] = "2Holes";
  manager.options["PaperType"] = "Plain";
  EXPECT_EQ(Run<Otpf::EmitOutputFace>(manager, Otpf::kJclPdlRzl), "@PJL SET JOBATTR=\"@FACE=OFF\"\n");
}

}  // namespace
