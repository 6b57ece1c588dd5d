/*
 * Runs the layout collection on an installed sample printer and on a small description that the
 * test writes itself, and the text and JSON writers on the first of the two. The sample's
 * description comes from the fixture's singleton once the printer is installed; the other is built
 * by hand, so that it can name things that do not exist. Problems come back in a vector beside the
 * tree, and both are checked.
 */
#include "tools/otprint/DescribeLayout.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pf/description/DXDSingleton.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using otprint::LayoutNode;
using otprint::LayoutSheet;

// Searches depth first, a node before its children, and returns the first match. The pointer leads
// into the vectors passed in, so it holds only while the caller keeps the sheets alive and
// unchanged.
const LayoutNode* Find(const std::vector<LayoutNode>& nodes, const std::string& name) {
  for (const LayoutNode& node : nodes) {
    if (node.name == name) return &node;
    if (const LayoutNode* found = Find(node.children, name)) return found;
  }
  return nullptr;
}

class DescribeLayoutTest : public ottest::MachineRootTest {
 protected:
  // The printer must be installed before it is opened by name. The install is checked with EXPECT
  // because gtest's ASSERT macros need a function that returns void. The sheets are returned by
  // value, so the tests can go on reading them after the printer object is gone.
  std::vector<LayoutSheet> Describe(const WString& driver, std::vector<std::string>& problems) {
    EXPECT_EQ(ottest::InstallSamplePrinter(W("P"), driver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(W("P"));
    return otprint::CollectLayout(m_singleton.GetDescription(printer.Get()), problems);
  }
  Otpf::CDXDSingleton m_singleton;
};

TEST_F(DescribeLayoutTest, TheSampleSheetsAsATreeWithFeaturesAndTexts) {
  std::vector<std::string> problems;
  const auto sheets = Describe(ottest::kSampleDriver, problems);
  // gtest evaluates the streamed message only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // ASSERT rather than EXPECT, as the lines below index both sheets.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, "DOCPROP");
  ASSERT_EQ(sheets[0].tabs.size(), 10u);  // the last the Advanced tree tab
  const LayoutNode& basic = sheets[0].tabs[0];
  EXPECT_EQ(basic.name, "TAB_T013_Basic");
  EXPECT_EQ(basic.kind, "Tab");
  EXPECT_EQ(basic.text, "Basic");
  EXPECT_EQ(basic.resourceId, 1001u);
  // The dialogs opened from the tab follow its controls.
  ASSERT_FALSE(basic.children.empty());
  EXPECT_EQ(basic.children.back().name, "DLG_D034_SpecifyPaperSize");
  EXPECT_EQ(basic.children.back().kind, "Dialog");
  EXPECT_EQ(basic.children.back().text, "Custom Paper Size");

  const LayoutNode* collate = Find(sheets[0].tabs, "CHK_T013_Collate");
  ASSERT_NE(collate, nullptr);
  EXPECT_EQ(collate->kind, "CheckBox");
  EXPECT_EQ(collate->feature, "Collate");
  EXPECT_EQ(collate->text, "Collate");  // the check box's own text in its template
  const LayoutNode* group = Find(sheets[0].tabs, "GRP_T013_Paper");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->text, "Paper");
  EXPECT_EQ(group->children.size(), 7u);  // the orientation's picture last
  const LayoutNode* staple = Find(sheets[0].tabs, "CMB_T021_StaplePosition");
  ASSERT_NE(staple, nullptr);
  EXPECT_EQ(staple->feature, "1Staple") << "read at the defaults";
  // With two candidate features the node lists both, while its single feature field holds the one
  // chosen at the defaults.
  EXPECT_EQ(staple->features, (std::vector<std::string>{"1Staple", "2Staple"}));
  EXPECT_EQ(sheets[1].name, "DEVPROP");
  ASSERT_EQ(sheets[1].tabs.size(), 5u);  // the Configuration tab, then the Advanced Configuration tree tab
  EXPECT_EQ(sheets[1].tabs[3].name, "TAB_T001_Configuration");
  EXPECT_EQ(sheets[1].tabs.back().name, "TAB_T008_AdvancedConfiguration");

  std::ostringstream text;
  otprint::WriteLayoutText(text, sheets);
  EXPECT_NE(text.str().find("Layout of DOCPROP (document properties):\n  Tab TAB_T013_Basic  \"Basic\"\n"),
            std::string::npos)
      << text.str();
  // Each level adds two blanks: the tab's line above starts with two, this check box, two levels
  // further down, with six.
  EXPECT_NE(text.str().find("      CheckBox CHK_T013_Collate  \"Collate\"  [Collate]\n"), std::string::npos);
  EXPECT_NE(text.str().find("[1Staple; may show 1Staple, 2Staple]"), std::string::npos);
  std::ostringstream json;
  otprint::WriteLayoutJson(json, sheets, 2);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(json.str().rfind("  \"layout\": {\n    \"DOCPROP\": [\n      {\"name\": \"TAB_T013_Basic\"", 0), 0u)
      << json.str().substr(0, 200);
  EXPECT_EQ(json.str().back(), '}');
}

TEST_F(DescribeLayoutTest, MissingModulesAndNamesAreReportedNotFatal) {
  // A description whose layout names a module that is not installed and a
  // dialog that is not defined.
  const WString path = W("C:\\dxd\\broken.dxd");
  dxdtest::WriteFile(path, R"(*DefaultStringDLL: StringRes
*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "missing.dll"
    }
}
*Tab: TAB_A
{
    *Resource: RESDLL.StringRes.1001
    *Title: RESDLL.StringRes.5
    *CheckBox: CHK_A
    {
        *Feature: Collate
    }
}
*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_A
    {
        *Dialog: DLG_Undefined
    }
}
)");
  // Declared before the description whose image is built on it, so it is destroyed after it.
  Otpf::CDxdTree tree(path);
  Otpf::CDeviceDescription_PlugIn_bin description(std::make_unique<Otpf::DxdImage>(tree));
  description.SetDirectoryOfFile(path);
  std::vector<std::string> problems;
  const auto sheets = otprint::CollectLayout(&description, problems);
  // Only DOCPROP has a hierarchy in this description, so there is no DEVPROP sheet.
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].tabs.size(), 1u);
  // The check box from the tab's own block and the undefined dialog from the hierarchy.
  EXPECT_EQ(sheets[0].tabs[0].children.size(), 2u);
  std::string all;
  for (const std::string& problem : problems) all += problem + "\n";
  // The missing module is named, once, instead of every resource it would
  // hold.
  const std::string missing = "the module missing.dll is missing in C:\\dxd\\\n";
  const size_t first = all.find(missing);
  EXPECT_NE(first, std::string::npos) << all;
  // The search starts one past the first hit, so it finds only a second mention.
  EXPECT_EQ(all.find(missing, first + 1), std::string::npos) << all;
  EXPECT_EQ(all.find("is not in"), std::string::npos) << all;
  EXPECT_NE(all.find("DLG_Undefined: CLayoutHandler::GetLayoutTypeID()"), std::string::npos) << all;
  // A dialog without a definition keeps its place in the tree, after the controls.
  EXPECT_EQ(sheets[0].tabs[0].children.back().kind, "Undefined");
}

}  // namespace
