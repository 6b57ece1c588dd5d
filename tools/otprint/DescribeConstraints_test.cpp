// The constraint states that describe shows: from the description's
// constraints over a manager's current settings, and from the program run on
// an installed printer.

#include "tools/otprint/DescribeConstraints.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/description/DXDSingleton.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"

namespace {

using otprint::DescriptionInfo;
using otprint::FeatureInfo;

// Looks in both lists, since CollectFeatures keeps the internal features apart. A missing name
// fails the test without ending it, and the static empty feature keeps the returned reference
// valid. Otherwise the reference points into `info`, which must outlive it.
const FeatureInfo& Feature(const DescriptionInfo& info, const std::string& name) {
  for (const FeatureInfo& feature : info.features) {
    if (feature.name == name) return feature;
  }
  for (const FeatureInfo& feature : info.internalFeatures) {
    if (feature.name == name) return feature;
  }
  ADD_FAILURE() << "no feature " << name;
  static const FeatureInfo kNone;
  return kNone;
}

// Returns "?" for a missing option, because an empty string would read as selectable and satisfy a
// comparison with "".
std::string OptionMark(const FeatureInfo& feature, const std::string& option) {
  for (const otprint::OptionInfo& entry : feature.options) {
    if (entry.name == option) return entry.constraint;
  }
  ADD_FAILURE() << "no option " << option;
  return "?";
}

class DescribeConstraintsTest : public ottest::MachineRootTest {
 protected:
  // The 4500's description over a model double of its defaults, the user
  // sizes listed apart as the paper-size feature lists them.
  DescriptionInfo Describe(const std::map<std::string, std::string>& settings) {
    // A test may call this more than once with different settings, while the printer is to be
    // installed once.
    if (!m_installed) {
      EXPECT_EQ(ottest::InstallSamplePrinter(W("MF"), ottest::kSampleDriver), static_cast<DWORD>(ERROR_SUCCESS));
      m_installed = true;
    }
    ottest::ScopedPrinter printer(W("MF"));
    Otpf::CDeviceDescription_PlugIn* description = m_singleton.GetDescription(printer.Get());
    ottest::FakeDeviceModelMgr model;
    csttest::FillFromDescription(model, description);
    model.selections[{"PaperSize", 28}] = {};
    // The test's settings go in last so that they override the defaults filled in from the
    // description.
    for (const auto& [feature, option] : settings) model.options[feature] = option;
    // Holds its own strings, so it stays usable after the printer and the model double go out of
    // scope.
    DescriptionInfo info;
    std::vector<std::string> problems;
    otprint::CollectFeatures(description, info, problems);
    EXPECT_TRUE(otprint::AddConstraintStates(description, model, info));
    EXPECT_TRUE(info.constraintsShown);
    return info;
  }

  Otpf::CDXDSingleton m_singleton;
  bool m_installed = false;
};

// The finisher setting is all that differs between the two runs, so a mark that disappears in the
// second comes from a constraint on it. "Off" has to stay selectable without a finisher, and the
// empty mark of Duplex shows that marking is selective.
TEST_F(DescribeConstraintsTest, StapleOptionsFollowTheInstalledFinisher) {
  const DescriptionInfo without = Describe({{"Finisher", "None"}});
  const FeatureInfo& staple = Feature(without, "StapleInMenu");
  EXPECT_EQ(OptionMark(staple, "Off"), "");
  EXPECT_EQ(OptionMark(staple, "Staple1"), "not allowed");
  EXPECT_EQ(OptionMark(staple, "Staple2"), "not allowed");
  EXPECT_EQ(OptionMark(Feature(without, "OutputBin"), "FinisherTray"), "HIDE");
  EXPECT_EQ(Feature(without, "CustomPageWidth").constraint, "DIMOUT");
  EXPECT_EQ(Feature(without, "DocEventCreateJobType").constraint, "HIDE");
  EXPECT_EQ(Feature(without, "Duplex").constraint, "");

  const DescriptionInfo with = Describe({{"Finisher", "AFinisher"}});
  EXPECT_EQ(OptionMark(Feature(with, "StapleInMenu"), "Staple1"), "");
  EXPECT_EQ(OptionMark(Feature(with, "OutputBin"), "FinisherTray"), "");

  // The text listing shows a mark in brackets after the option, and nothing after "Off", which has
  // none.
  std::ostringstream text;
  otprint::WriteText(text, without);
  EXPECT_NE(text.str().find("Off, Staple1 (not allowed), Staple2 (not allowed)"), std::string::npos) << text.str();
  std::ostringstream json;
  otprint::WriteJson(json, without);
  const size_t option = json.str().find("{\"name\": \"Staple1\"");
  ASSERT_NE(option, std::string::npos);
  // Cuts out the option's own object, up to the next closing brace, so that a mark on a
  // neighbouring option cannot satisfy the check.
  const std::string entry = json.str().substr(option, json.str().find('}', option) - option);
  EXPECT_NE(entry.find(", \"constraint\": \"not allowed\""), std::string::npos) << entry;
}

// Runs from 0 to 11 so that codes on both sides of the marked ones are covered: 6, 9 and 10 give a
// mark, while 7 and 8 between them give none.
TEST(DescribeConstraintMarks, OnlyTheRefusingCodesAreMarked) {
  for (DWORD code = 0; code <= 11; ++code) {
    const std::string mark = otprint::ConstraintMark(code);
    EXPECT_EQ(mark.empty(), code != 6 && code != 9 && code != 10) << code;
  }
}

// The program on an installed printer: its own settings decide.
TEST_F(DescribeConstraintsTest, TheProgramMarksWhatTheSheetsWouldNotOffer) {
  // Installs the printer directly, since Describe would evaluate a model double and not the
  // printer's own settings.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF"), ottest::kSampleDriver), static_cast<DWORD>(ERROR_SUCCESS));
  const ottest::ProgramResult result =
      ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint describe --root " + ottest::ShellQuote(m_root.Path()),
                         m_root.Path() + "/stderr.txt");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("constraints of the printer's current settings"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("0, 1  [HIDE]"), std::string::npos) << result.out;  // DocEventCreateJobType
  EXPECT_NE(result.out.find("Fax (HIDE)"), std::string::npos) << result.out;    // no fax kit
  EXPECT_EQ(result.err.find("constraint states are not shown"), std::string::npos) << result.err;
}

}  // namespace
