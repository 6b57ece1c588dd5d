// `otprint caps` on the sample GPD and PPD printers: each capability with
// its answer and who gave it, the plug-in or the core.

#include "tools/otprint/Caps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

class CapsTest : public ottest::MachineRootTest {};

const otprint::CapabilityLine* FindCapsLine(const std::vector<otprint::CapabilityLine>& lines, const char* name) {
  for (const otprint::CapabilityLine& line : lines)
    if (line.name == name) return &line;
  return nullptr;
}

TEST_F(CapsTest, EachCapabilityOfTheSampleGpdAndPpdPrinters) {
  struct Case {
    const WCHAR* driver;
    const char* paperNames;  // the first entries of DC_PAPERNAMES
    const char* duplex;
  };
  // The plug-in names Unidrv papers by their display names, the PostScript
  // core's by their form names.
  for (const Case& c : {Case{ottest::kSampleDriver, ": \"A3 (297 x 420 mm)\", \"A4 (210 x 297 mm)\"", "1"},
                        Case{ottest::kSamplePsDriver, ": \"A3\", \"A4\"", "1"}}) {
    const WString name = c.driver;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, c.driver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(name, PRINTER_ACCESS_USE);
    std::vector<otprint::CapabilityLine> lines;
    std::string error;
    ASSERT_TRUE(otprint::QueryCapabilities(printer.Get(), name, {}, lines, error)) << error;
    const otprint::CapabilityLine* papers = FindCapsLine(lines, "DC_PAPERNAMES");
    ASSERT_NE(papers, nullptr);
    EXPECT_NE(papers->answer.find(c.paperNames), std::string::npos) << papers->answer;
    EXPECT_EQ(papers->source, "plug-in");
    const otprint::CapabilityLine* duplex = FindCapsLine(lines, "DC_DUPLEX");
    ASSERT_NE(duplex, nullptr);
    EXPECT_EQ(duplex->answer, c.duplex);
    // The plug-in answers stapling from its finisher, which the cores do not know.
    const otprint::CapabilityLine* staple = FindCapsLine(lines, "DC_STAPLE");
    ASSERT_NE(staple, nullptr);
    EXPECT_TRUE(staple->answer == "0" || staple->answer == "1") << staple->answer;
    EXPECT_EQ(staple->source, "plug-in");
    const std::string text = otprint::FormatCapabilities(lines);
    EXPECT_NE(text.find("DC_ENUMRESOLUTIONS = "), std::string::npos);
    EXPECT_NE(text.find("(core)\n"), std::string::npos);
    EXPECT_NE(text.find("(plug-in)\n"), std::string::npos);

    // Capabilities by name, with or without "DC_", in any case; a name that
    // is none is refused with nothing answered.
    lines.clear();
    ASSERT_TRUE(otprint::QueryCapabilities(printer.Get(), name, {"papers", "DC_Bins"}, lines, error));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "DC_PAPERS");
    EXPECT_EQ(lines[1].name, "DC_BINS");
    lines.clear();
    EXPECT_FALSE(otprint::QueryCapabilities(printer.Get(), name, {"PAPERS", "SPEED"}, lines, error));
    EXPECT_EQ(error, "\"SPEED\" is not a capability (DC_PAPERS, DC_BINS, ...)");
    EXPECT_TRUE(lines.empty());
  }
}

}  // namespace
