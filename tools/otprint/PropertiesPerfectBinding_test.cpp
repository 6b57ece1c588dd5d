// The perfect binding of the sample MultiOffice 6500 (the sheet's lengths in
// inches, the unit of the sample's user) through `otprint
// properties --do`, as a new user meets it: switched on on its tab, the
// settings sheet opened from the tab's button and the body-finishing page
// filled in. What the sheets save, and the job header's binding lines, are
// what `otprint set` of the same values gives; a finishing size the body
// paper cannot give is refused with its message and nothing is saved. A
// book bound at the top takes its shifts in the fields named for its edges,
// and the summary lists them with their lengths, indented by rank.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

constexpr char kInstallBindingModel[] = "install --model \"OT MultiOffice 6500\" --default";

class PropertiesPerfectBindingTest : public ottest::OtprintProgramTest {
 protected:
  static std::string Actions(const std::vector<std::string>& actions) {
    std::string args = "properties";
    for (const std::string& action : actions) args += " --do \"" + action + "\"";
    return args;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // The perfect-binding lines of the job header.
  std::string BindingLines(const std::string& root) const {
    const auto header = Run(root, "header");
    EXPECT_EQ(header.status, 0) << header.err;
    std::istringstream lines(header.out);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("@PB") != std::string::npos) kept += line + "\n";
    return kept;
  }
};

TEST_F(PropertiesPerfectBindingTest, TheSettingsSheetSavesWhatSetSaves) {
  ASSERT_EQ(Run("do", kInstallBindingModel).status, 0);
  ASSERT_EQ(Run("set", kInstallBindingModel).status, 0);
  const auto done = Run(
      "do", Actions({"Perfect Binding/Perfect binding=on", "Binding settings...=click", "Finishing size=Custom size",
                     "Length=10.00", "Width=7.50", "Trimming=Three edges", "ok", "ok"}));
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  ASSERT_EQ(Run("set",
                "set EnablePerfectBinding=True "
                "FinishingSize=SpecifySize FinishingSizeLength=2540 "
                "FinishingSizeWidth=1905 CutMethod=CutMinThreeEdges")
                .status,
            0);
  EXPECT_EQ(Settings("do"), Settings("set"));
  const std::string lines = BindingLines("do");
  EXPECT_NE(lines.find("@PBRE="), std::string::npos) << lines;
  EXPECT_NE(lines.find("@PBTP="), std::string::npos) << lines;
  EXPECT_EQ(lines, BindingLines("set"));
}

// The binding settings belong to a perfect binding: their button is greyed
// while perfect binding is off.
TEST_F(PropertiesPerfectBindingTest, TheSettingsButtonIsGreyedWhileBindingIsOff) {
  ASSERT_EQ(Run("grey", kInstallBindingModel).status, 0);
  const auto off = Run("grey", Actions({"Perfect Binding/Binding settings...=click"}));
  EXPECT_EQ(off.status, 1);
  EXPECT_NE(off.err.find("disabled"), std::string::npos) << off.err;
  const auto on = Run("grey", Actions({"Perfect Binding/Perfect binding=on", "Binding settings...=click", "cancel",
                                       "cancel"}));
  EXPECT_NE(on.out.find("Binding settings...: clicked\n  Dialog \"Binding Settings\":"), std::string::npos)
      << on.out << on.err;
}

TEST_F(PropertiesPerfectBindingTest, AFinishingSizeLargerThanTheBodyIsRefused) {
  ASSERT_EQ(Run("root", kInstallBindingModel).status, 0);
  const std::string before = Settings("root");
  const auto done = Run("root", Actions({"Perfect Binding/Perfect binding=on", "Binding settings...=click",
                                         "Body paper size=B5 (JIS)", "Finishing size=Letter", "ok"}));
  EXPECT_EQ(done.status, 1) << done.out << done.err;
  const std::string said = done.out + done.err;
  EXPECT_NE(said.find("Binding paper not possible"), std::string::npos) << said;
  EXPECT_NE(said.find("nothing was saved"), std::string::npos) << said;
  EXPECT_EQ(Settings("root"), before);
}

TEST_F(PropertiesPerfectBindingTest, ABookBoundAtTheTopTakesItsShiftsInItsOwnFields) {
  for (const char* root : {"do", "set"})
    ASSERT_TRUE(Prepared(root, {kInstallBindingModel, "set BindingPosition=TopBind"}));
  const std::filesystem::path pages = m_host / "binding";
  const auto done = Run("do", Actions({"Perfect Binding/Perfect binding=on", "Binding settings...=click",
                                       "Body and Finishing/Millimetres=on", "Adjustments/Adjust the finishing size=on",
                                       "Left and right (-20.0 to 20.0 mm)=2.5", "6386=-1.5",
                                       "Adjust the trim position=on", "6395=1.0", "ok", "ok"}) +
                                  " --html " + pages.string());
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  ASSERT_EQ(Run("set", "set --scope printer PerfectBindingUnits=Millimeter").status, 0);
  // The page writes the fixed finishing size's sides into the length fields.
  ASSERT_EQ(Run("set",
                "set EnablePerfectBinding=True FinishingSizeWidth=2159 FinishingSizeLength=2794 "
                "EnableFinishingSizeShift=True "
                "FinishingSizeShift_HeadTail=25 FinishingSizeShift_Fore=-15 EnableTrimPositionShift=True "
                "TrimPositionShift_HeadTail=10")
                .status,
            0);
  EXPECT_EQ(Settings("do"), Settings("set"));
  EXPECT_EQ(BindingLines("do"), BindingLines("set"));
  // The fields of the other binding edges give way to the top's.
  for (const char* line : {"spin box 6360 (disabled) (hidden)", "spin box 6383 = 2.5 [", "spin box 6362 (disabled) (hidden)",
                           "spin box 6386 = -1.5 [", "spin box 6374 (disabled) (hidden)", "spin box 6395 = 1.0 ["})
    EXPECT_NE(done.out.find(line), std::string::npos) << line << "\n" << done.out;

  // The body page's picture: bound at the top, with nothing to trim from
  // a body of the finishing size.
  const std::string body = ReadFile(pages / "dialog-1-1.html");
  EXPECT_NE(body.find("data-bitmaps=\"28482\""), std::string::npos) << body;
  // The summary page: each row with its length, indented by its rank.
  const std::string summary = ReadFile(pages / "dialog-1-3.html");
  EXPECT_NE(summary.find(">Perfect binding: On</option>"), std::string::npos) << summary;
  EXPECT_NE(summary.find("<option style=\"padding-left:33px\">Head and tail: 2.5 mm</option>"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("<option style=\"padding-left:33px\">Fore edge: -1.5 mm</option>"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("<option style=\"padding-left:17px\">Binding edge: Top</option>"), std::string::npos)
      << summary;
}

}  // namespace
