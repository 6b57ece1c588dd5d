// The sample family's layout and resource modules as the user interface
// reads them: every tab and dialog of both sheets has its template, every
// control its place in it, every text and picture the description names
// loads from the installed modules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <vector>

#include "pal/user32/dlgtemplate.h"
#include "pal/base/utf.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/LayoutTestSupport.h"
#include "pf/layout/MixBitmapTable.h"
#include "pf/layout/ResourceHandler.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CLayoutHandler;
using Otpf::CResourceHandler;
using Strings = std::list<std::string>;

// One model's expectations, the parameter of SampleLayoutTest. Both lists are compared whole with
// what EnumTabs gives, so the order of the tabs counts as much as their names.
struct Sheets {
  const WCHAR* driver;
  Strings docTabs;
  Strings devTabs;
};

void PrintTo(const Sheets& sheets, std::ostream* out) { *out << pal::utf::ToUtf8(sheets.driver); }

// Installs the parameter's driver as printer P and opens its description, then offers walks that
// take names from the layout and look for the matching resources in the modules. A resource that
// the layout names and the modules lack shows up as a failure. GoogleTest builds a new fixture for
// each test and model.
class SampleLayoutTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<Sheets> {
 protected:
  // The steps depend on each other: the printer must exist before it is opened, and the
  // description comes from the open printer. A fatal failure here keeps the test body from
  // running, so the tests use the members unchecked.
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), GetParam().driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
    m_description = m_singleton.GetDescription(m_printer->Get());
    ASSERT_NE(m_description, nullptr);
    m_resources = std::make_unique<CResourceHandler>(m_description->GetDirectory());
    ASSERT_TRUE(m_layout.Initialize(m_description, &m_model));
  }

  // The load's result is dropped and callers look at the text alone, so an entry that is present
  // but empty counts as missing too.
  WString String(const WString& list, UINT32 id) {
    WString text;
    m_resources->LoadStringFromList(list, id, text);
    return text;
  }

  // The template of a tab or dialog.
  pal::dlg::DialogTemplate Template(const std::string& item) {
    WString modules;
    UINT32 id = 0;
    // EXPECT and not ASSERT, since GoogleTest's fatal assertions need a function that returns
    // void. A failure is recorded and the function ends with an empty template when no module has
    // the dialog.
    EXPECT_TRUE(m_layout.GetResource(item, "Resource", modules, id)) << item;
    HMODULE module = m_resources->FindModule(modules, id, RT_DIALOG);
    EXPECT_NE(module, nullptr) << item << " template " << id;
    if (module == nullptr) return {};
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    // The bytes belong to the loaded module and need no release. The size of the resource goes
    // into the span to bound the reader.
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    auto dialog = pal::dlg::ReadDialogTemplateEx(std::span(data, SizeofResource(module, found)));
    EXPECT_TRUE(dialog) << item;
    return dialog ? *dialog : pal::dlg::DialogTemplate{};
  }

  // Every control below an item has its id in the item's template, and a
  // text where the layout names one.
  void CheckControls(const std::string& item, const pal::dlg::DialogTemplate& dialog, std::set<std::string>& seen) {
    // Walks the layout depth first while the dialog stays the same: a control nested in another
    // still has its place in the one template of the tab or dialog. The caller shares seen between
    // items to count distinct controls. A fatal assertion ends just the call it is in, so the
    // outer levels go on.
    Strings children;
    m_layout.EnumLayout(item, children, true);
    for (const std::string& child : children) {
      seen.insert(child);
      WString modules;
      UINT32 id = 0;
      ASSERT_TRUE(m_layout.GetResource(child, "Resource", modules, id)) << child;
      // For a control the resource id is that of its item inside the dialog. This check must stay
      // ahead of the lookup of the name below, which overwrites id.
      EXPECT_NE(dialog.FindItem(id), nullptr) << child << " (" << id << ") is not in its template";
      if (m_layout.GetResource(child, "Name", modules, id)) {
        EXPECT_FALSE(String(modules, id).empty()) << child << " names string " << id;
      }
      std::vector<std::string> features;
      // Asks for the features of all cases of a switch, not just the one that the present settings
      // select, so a bad name in an unselected case is found too.
      m_layout.GetFeatures(child, features);
      for (const std::string& feature : features) {
        // The shared tabs show a few features that only some finishing models
        // have; elsewhere their controls hide.
        static const std::set<std::string> kFinishingOnly = {
            "OutputBin",    "BookletCreationSetup",  "TransparencySeparatorsSetup",
            "FoldingSetup", "BookletFinishingSetup", "TrimmerSquareFoldSetup",
            "CreepSettingSetup"};
        if (kFinishingOnly.contains(feature)) continue;
        Otpf::DxdNodeRef node;
        EXPECT_TRUE(Otpf::CDXDAccess(m_description).FindNodeByValue(nullptr, "*Feature:", feature, &node))
            << child << " shows the unknown feature " << feature;
      }
      CheckControls(child, dialog, seen);
    }
  }

  // A tree tab has no template of its own: the common UI draws its items.
  bool IsTreeTab(const std::string& item) {
    Strings children;
    m_layout.EnumLayout(item, children, false);
    // The type of the first child decides, and CheckTree then tests the rest. The test for an
    // empty list comes first, since front() on an empty list is undefined.
    return !children.empty() && m_layout.GetLayoutTypeID(children.front()) == Otpf::LayoutType_Tree;
  }

  // Every item of a tree tab is a Tree, Node or SubNode, apart from push
  // buttons of the tab's own (below the tree, made by the tab, so without a
  // template); a node or button names a feature of the description, a node
  // without one has a text of its own.
  void CheckTree(const std::string& item, std::set<std::string>& seen) {
    // A queue takes the items level by level: the tab, then its children, then theirs. An item
    // without children adds nothing and drops out.
    Strings work{item};
    while (!work.empty()) {
      const std::string current = work.front();
      work.pop_front();
      Strings children;
      m_layout.EnumLayout(current, children, true);
      for (const std::string& child : children) {
        seen.insert(child);
        const INT32 type = m_layout.GetLayoutTypeID(child);
        // A push button passes just as a direct child of the tab, where current is still the tab
        // itself; the same button below a Tree or Node fails the check.
        const bool ownButton = current == item && type == Otpf::LayoutType_PushButton;
        EXPECT_TRUE(type == Otpf::LayoutType_Tree || type == Otpf::LayoutType_Node ||
                    type == Otpf::LayoutType_SubNode || ownButton)
            << child;
        std::string feature;
        WString modules;
        UINT32 id = 0;
        // A feature may follow a switch on a setting: each case's is known.
        std::vector<std::string> features;
        m_layout.GetFeatures(child, features);
        // The feature selected now may already be in the list, which costs a second lookup and no
        // more. If the list stays empty, the item needs a text instead.
        if (m_layout.GetFeature(child, feature)) features.push_back(feature);
        if (!features.empty()) {
          for (const std::string& each : features) {
            Otpf::DxdNodeRef node;
            EXPECT_TRUE(Otpf::CDXDAccess(m_description).FindNodeByValue(nullptr, "*Feature:", each, &node))
                << child << " shows the unknown feature " << each;
          }
        } else {
          ASSERT_TRUE(m_layout.GetResource(child, "Name", modules, id)) << child << " has neither feature nor text";
          EXPECT_FALSE(String(modules, id).empty()) << child << " names string " << id;
        }
        work.push_back(child);
      }
    }
  }

  // Members are destroyed in reverse order of declaration, so the singleton that handed out the
  // description goes last, after the layout and resources built from it. The model stands before
  // the layout that was given its address.
  Otpf::CDXDSingleton m_singleton;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;
  std::unique_ptr<CResourceHandler> m_resources;
  layouttest::FakeModel m_model;
  CLayoutHandler m_layout;
};

// Checks both tab lists, then each layout found under Root by its type: a menu stops after its
// level, a property sheet after its title, a tree tab goes to CheckTree, and the others need a
// template that holds their controls.
TEST_P(SampleLayoutTest, SheetsListTheirTabsAndEveryItemHasItsTemplateAndTexts) {
  Strings tabs;
  ASSERT_TRUE(m_layout.EnumTabs("DOCPROP", tabs));
  EXPECT_EQ(tabs, GetParam().docTabs);
  Strings devTabs;
  ASSERT_TRUE(m_layout.EnumTabs("DEVPROP", devTabs));
  EXPECT_EQ(devTabs, GetParam().devTabs);

  Strings items;
  m_layout.FindLayouts("Root", items, true);
  ASSERT_FALSE(items.empty());
  std::set<std::string> controls;
  for (const std::string& item : items) {
    const INT32 type = m_layout.GetLayoutTypeID(item);
    EXPECT_TRUE(type == Otpf::LayoutType_Tab || type == Otpf::LayoutType_Dialog ||
                type == Otpf::LayoutType_PropSheet || type == Otpf::LayoutType_PropPage ||
                type == Otpf::LayoutType_Menu)
        << item;
    EXPECT_EQ(m_layout.GetLayoutLevel(item), 1) << item;
    // A menu that a tab opens has no title: its items carry the texts.
    if (type == Otpf::LayoutType_Menu) continue;
    WString modules;
    UINT32 id = 0;
    ASSERT_TRUE(m_layout.GetResource(item, "Title", modules, id)) << item;
    const WString title = String(modules, id);
    EXPECT_FALSE(title.empty()) << item;
    // A nested property sheet has a title only: its pages carry the templates.
    if (type == Otpf::LayoutType_PropSheet) continue;
    if (IsTreeTab(item)) {
      CheckTree(item, controls);
      continue;
    }
    const pal::dlg::DialogTemplate dialog = Template(item);
    EXPECT_EQ(dialog.title, title) << item << ": the template's caption is the tab's title";
    CheckControls(item, dialog, controls);
  }
  // Counts distinct names over the whole run, which catches walks that found next to nothing and
  // so had nothing to fail on.
  EXPECT_GT(controls.size(), 20u);
}

// Follows one control whose feature depends on a setting. With StapleInMenu at Staple2 it shows
// 2Staple, and after the change to Staple1 the same layout object must answer 1Staple, so an
// answer kept from the first call would fail.
TEST_P(SampleLayoutTest, TheStaplePositionFollowsTheStapleSetting) {
  const Strings& tabs = GetParam().docTabs;
  const bool finishing = std::find(tabs.begin(), tabs.end(), "TAB_T021_Finishing") != tabs.end();
  std::string feature;
  if (!finishing) {
    // The model has no finishing tab: its layout does not know the control.
    EXPECT_THROW(m_layout.GetFeature("CMB_T021_StaplePosition", feature), std::invalid_argument);
    return;
  }
  m_model.options["StapleInMenu"] = "Staple2";
  ASSERT_TRUE(m_layout.GetFeature("CMB_T021_StaplePosition", feature));
  EXPECT_EQ(feature, "2Staple");
  m_model.options["StapleInMenu"] = "Staple1";
  ASSERT_TRUE(m_layout.GetFeature("CMB_T021_StaplePosition", feature));
  EXPECT_EQ(feature, "1Staple");
  std::vector<std::string> features;
  // The model still says Staple1 here, yet both features are expected: the list covers the cases
  // of the switch, whatever is selected.
  m_layout.GetFeatures("CMB_T021_StaplePosition", features);
  EXPECT_EQ(features, (std::vector<std::string>{"1Staple", "2Staple"}));
}

// Every "RESDLL.<option>.<id>" of the sample sources, by option.
std::map<std::string, std::set<UINT32>> ReferencesInSources() {
  // Reads the sources as plain text, so a reference counts wherever it stands, in a comment too.
  // The text RESDLL.StringRes.30013 puts 30013 in the set under StringRes, and the set drops
  // repeats.
  std::map<std::string, std::set<UINT32>> references;
  const std::regex reference("RESDLL\\.(\\w+)\\.(\\d+)");
  for (const char* file : {"otbase.dxdi", "otpaper.dxdi", "otfinish.dxdi", "otlayout.dxdt", "otfinlay.dxdt",
                           "otfonts.dxds", "otlp3200.dxd", "otmf4500.dxd", "otmf6500.dxd"}) {
    std::ifstream in(ottest::SourceDir() + "/samples/" + file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << file;
    // The iterator refers to the regex and the text without copying them, so both must be named
    // objects that outlive the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reference); it != std::sregex_iterator(); ++it)
      references[(*it)[1]].insert(static_cast<UINT32>(std::stoul((*it)[2])));
  }
  return references;
}

TEST_P(SampleLayoutTest, EveryReferencedStringAndPictureIsInTheModules) {
  Otpf::CDXDAccess access(m_description);
  const auto references = ReferencesInSources();
  for (const auto& [option, ids] : references) {
    WString modules;
    UINT32 unused = 0;
    // Just the module list is wanted, so a made-up id of 0 completes the reference and the id that
    // comes back is ignored.
    ASSERT_TRUE(Otpf::GetResourceDllName(m_description, "RESDLL." + option + ".0", modules, unused)) << option;
    for (UINT32 id : ids) {
      if (option == "StringRes") {
        EXPECT_FALSE(String(modules, id).empty()) << "string " << id;
      } else if (option == "BitmapRes") {
        EXPECT_NE(m_resources->FindModule(modules, id, RT_BITMAP), nullptr) << "bitmap " << id;
      } else {
        EXPECT_EQ(option, "LayoutRes");
      }
    }
  }
  // Strings through the description's default list, and the pictures of the
  // mixed-size preview.
  WString text;
  EXPECT_TRUE(m_resources->LoadString(m_description, 30013, text));
  EXPECT_EQ(text, W("&2-sided printing"));
  EXPECT_TRUE(m_resources->LoadString(m_description, 50126, text));
  EXPECT_EQ(text, W("%1 (%2 x %3 mm)"));
  WString bitmaps;
  UINT32 unused = 0;
  ASSERT_TRUE(Otpf::GetResourceDllName(m_description, "RESDLL.BitmapRes.0", bitmaps, unused));
  for (const auto& part : Otpf::MixBitmapTable) {
    HMODULE module = m_resources->FindModule(bitmaps, static_cast<UINT>(part.bitmapId), RT_BITMAP);
    ASSERT_NE(module, nullptr) << part.code;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(part.bitmapId), RT_BITMAP);
    const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    // Fatal and ahead of the read of the first byte: a BITMAPINFOHEADER takes 40 bytes, and a
    // shorter resource cannot hold one.
    ASSERT_GE(SizeofResource(module, found), 40u);
    // The header starts with its own size as a little-endian number, so 40 stands in the first
    // byte. A bitmap resource has no file header in front.
    EXPECT_EQ(dib[0], 40) << "a BITMAPINFOHEADER leads " << part.code;
  }
}

// The layout statements of an item, listed in one walk over its children,
// are what looking each keyword of the table up in turn gives.
TEST_P(SampleLayoutTest, LayoutChildrenAreThoseOfEachKeywordInTurn) {
  // Builds the expected answer the slow way, with one search for each row of the keyword table,
  // and compares it with the single-walk functions for names, nodes and rows. The order of the
  // results is fixed along with their content.
  Otpf::CDXDLayoutAccess access(m_description);
  auto* image = dynamic_cast<Otpf::CDeviceDescription_PlugIn_bin*>(m_description);
  ASSERT_NE(image, nullptr);
  auto isLayout = [](const char* keyword) {
    for (const Otpf::LayoutKeyword& row : Otpf::LayoutKeywordTable)
      if (std::strcmp(row.keyword, keyword) == 0) return true;
    return false;
  };
  // The top level and every layout item, walked with an explicit stack.
  std::vector<Otpf::DxdNodeRef> items{Otpf::DxdNodeRef{}};
  // Index 0 stands for the top level, which is passed as a null parent. Taking from the back makes
  // the walk depth first; the order is of no account, since the items are compared one at a time.
  std::vector<DWORD> pending{0};
  while (!pending.empty()) {
    const DWORD index = pending.back();
    pending.pop_back();
    const Otpf::DxdNodeRef node{nullptr, index};
    std::vector<Otpf::CDeviceDescription_PlugIn_bin::Child> children;
    image->GetChildren(index == 0 ? nullptr : &node, children);
    for (const auto& child : children) {
      if (!isLayout(child.keyword)) continue;
      items.push_back(Otpf::DxdNodeRef{nullptr, child.index});
      pending.push_back(child.index);
    }
  }
  ASSERT_GT(items.size(), 20u);
  for (const Otpf::DxdNodeRef& item : items) {
    const Otpf::DxdNodeRef* parent = item.index == 0 ? nullptr : &item;
    for (INT32 level = 1; level <= 3; ++level) {
      for (const bool deeper : {false, true}) {
        Strings byTable;
        std::list<Otpf::DxdNodeRef> nodes;
        std::vector<const Otpf::LayoutKeyword*> rows;
        for (const Otpf::LayoutKeyword& row : Otpf::LayoutKeywordTable) {
          // Keeps rows of the wanted level and, with deeper, those of higher numbers. For level 2,
          // a row of level 3 is skipped when deeper is false and kept when it is true, while a row
          // of level 1 is skipped both times.
          if (row.level != level && !(deeper && row.level > level)) continue;
          access.GetValuesToList(parent, row.keyword, byTable, false);
          std::vector<Otpf::DxdNodeRef> found;
          std::vector<std::string> values;
          access.GetValues(parent, row.keyword, values, false);
          for (const std::string& value : values) {
            Otpf::DxdNodeRef first;
            // Yields the first node of that value, so a value repeated under one keyword is
            // expected as the same node twice.
            EXPECT_TRUE(access.FindNodeByValue(parent, row.keyword, value, &first));
            nodes.push_back(first);
            rows.push_back(&row);
          }
        }
        Strings all;
        // The star takes children of any keyword in the order of the description, and the loop
        // drops those not in byTable. If B stands before A in the description but A's keyword
        // comes first in the table, byTable is A, B and inOrder is B, A.
        access.GetValuesToList(parent, "*", all, true);
        Strings inOrder;
        for (const std::string& value : all)
          if (std::find(byTable.begin(), byTable.end(), value) != byTable.end()) inOrder.push_back(value);

        Strings names;
        ASSERT_TRUE(access.EnumLayoutNames(parent, level, names, deeper, false));
        EXPECT_EQ(names, byTable) << item.index << " " << level;
        names.clear();
        ASSERT_TRUE(access.EnumLayoutNames(parent, level, names, deeper, true));
        EXPECT_EQ(names, inOrder) << item.index << " " << level;
        std::list<Otpf::DxdNodeRef> listed;
        EXPECT_EQ(access.EnumLayoutNodes(parent, level, listed, deeper), nodes.size());
        // Fatal, because the loop below steps through both lists together and would run past the
        // end of a shorter one.
        ASSERT_EQ(listed.size(), nodes.size());
        auto expected = nodes.begin();
        for (const Otpf::DxdNodeRef& node : listed) EXPECT_EQ(node.index, (expected++)->index) << item.index;
        // The same nodes, each with the row whose keyword found it.
        std::vector<Otpf::CDXDLayoutAccess::RowNode> withRows;
        EXPECT_EQ(access.EnumLayoutRowNodes(parent, level, withRows, deeper), nodes.size());
        ASSERT_EQ(withRows.size(), nodes.size());
        expected = nodes.begin();
        for (size_t i = 0; i < withRows.size(); ++i) {
          EXPECT_EQ(withRows[i].node.index, (expected++)->index) << item.index;
          // Compares addresses: the function must point into LayoutKeywordTable itself, and a copy
          // of the row would fail.
          EXPECT_EQ(withRows[i].row, rows[i]) << item.index;
        }
      }
    }
  }
}

// Cases are named by position, Model0 to Model2, because a parameter name may hold just letters,
// digits and underscores. Model1 has no finishing tab and so takes the throwing branch of the
// staple test; the other two take the switch.
INSTANTIATE_TEST_SUITE_P(
    Models, SampleLayoutTest,
    ::testing::Values(
        Sheets{ottest::kSampleDriver,
               {"TAB_T013_Basic", "TAB_T003_PaperOutput", "TAB_T016_TrayOutput", "TAB_T021_Finishing",
                "TAB_T006_LayoutWatermark", "TAB_T014_WatermarkForm", "TAB_T005_Graphics", "TAB_T022_HeaderFooter",
                "TAB_T012_Fax", "TAB_T007_Advanced"},
               {"TAB_T024_InstallableOptions", "TAB_T026_FinisherOptions", "TAB_T025_Administration",
                "TAB_T001_Configuration", "TAB_T008_AdvancedConfiguration"}},
        Sheets{ottest::kSampleMonoDriver,
               {"TAB_T013_Basic", "TAB_T016_TrayOutput", "TAB_T005_Graphics", "TAB_T022_HeaderFooter",
                "TAB_T007_Advanced"},
               {"TAB_T024_InstallableOptions", "TAB_T025_Administration", "TAB_T008_AdvancedConfiguration"}},
        Sheets{ottest::kSampleA3Driver,
               {"TAB_T013_Basic", "TAB_T016_TrayOutput", "TAB_T021_Finishing", "TAB_T010_SpecialPages",
                "TAB_T018_PerfectBinding", "TAB_T006_LayoutWatermark", "TAB_T005_Graphics", "TAB_T022_HeaderFooter",
                "TAB_T007_Advanced"},
               {"TAB_T024_InstallableOptions", "TAB_T026_FinisherOptions", "TAB_T025_Administration", "TAB_T008_AdvancedConfiguration"}}),
    [](const auto& info) { return std::string("Model") + std::to_string(info.index); });

}  // namespace

namespace {

// The build puts the modules where a load by bare name finds them.
TEST(SampleModulesTest, TheBuiltModulesLoadByName) {
  ottest::ScopedMachineRoot root;
  for (const WCHAR* name : {W("otstr.dll"), W("otlay.dll"), W("otbmp.dll"), W("otlpstr.dll")}) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << pal::utf::ToUtf8(name);
    FreeLibrary(module);
  }
  HMODULE strings = LoadLibraryExW(W("otstr.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  WCHAR text[64];
  // LoadStringW returns the number of characters copied, and 0 when there is no such string, which
  // gives an empty text and a failure.
  EXPECT_EQ(WString(text, static_cast<size_t>(LoadStringW(strings, 32001, text, 64))), W("Basic"));
  FreeLibrary(strings);
}

}  // namespace

namespace {

// One process serving printers of two drivers: each one's sheets show that
// driver's texts, whichever was asked first and however they alternate.
TEST(TwoDriversTest, EachPrinterShowsItsOwnDriversTexts) {
  ottest::ScopedMachineRoot root;
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Colour"), ottest::kSampleDriver), ERROR_SUCCESS);
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Mono"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter colour(W("Colour"));
  ottest::ScopedPrinter mono(W("Mono"));
  Otpf::CDXDSingleton singleton;

  struct Sheet {
    HANDLE printer;
    const WCHAR* colourLabel;
  };
  // Colour, mono, then colour again: the third round fails if the mono driver's texts have
  // replaced those of the first.
  const Sheet sheets[] = {
      {colour.Get(), W("Output c&olour")},
      {mono.Get(), W("&Output (black and white)")},
      {colour.Get(), W("Output c&olour")},
  };
  for (const Sheet& sheet : sheets) {
    Otpf::CDeviceDescription_PlugIn* description = singleton.GetDescription(sheet.printer);
    ASSERT_NE(description, nullptr);
    layouttest::FakeModel model;
    CLayoutHandler layout;
    ASSERT_TRUE(layout.Initialize(description, &model));
    CResourceHandler resources(description->GetDirectory());
    // The colour control of the basic tab is labelled with its feature's
    // name, from the string its "*rcNameID:" names.
    std::string feature;
    ASSERT_TRUE(layout.GetFeature("CMB_T013_OutputColor", feature));
    Otpf::CDXDAccess access(description);
    Otpf::DxdNodeRef node;
    std::string reference;
    ASSERT_TRUE(access.FindNodeByValue(nullptr, "*Feature:", feature, &node));
    ASSERT_TRUE(access.GetKeywordValue(&node, "*rcNameID:", 0, reference));
    WString modules;
    UINT32 id = 0;
    WString text;
    ASSERT_TRUE(Otpf::GetResourceDllName(description, reference, modules, id));
    ASSERT_TRUE(resources.LoadStringFromList(modules, id, text));
    EXPECT_EQ(text, sheet.colourLabel);
    // The description's default string list is its own, too.
    ASSERT_TRUE(resources.LoadString(description, id, text));
    EXPECT_EQ(text, sheet.colourLabel);
    ASSERT_TRUE(layout.GetDefaultResourceDll("String", modules));
    // Compares two truth values: the mono driver's list must name otlpstr.dll, and the colour
    // driver's must not.
    EXPECT_EQ(modules.find(W("otlpstr.dll")) != WString::npos, sheet.printer == mono.Get());
  }
}

}  // namespace
