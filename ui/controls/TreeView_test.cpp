// Tree views from a test layout: headings and feature nodes pruned by
// availability, node texts without accelerator marks, a tree that hides
// when nothing is left, and a variant that rebuilds after a model change.
// The plain list view's notifications and refresh bits.

#include "ui/controls/TreeView.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "pal/base/utf.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/CtrCreator.h"
#include "ui/controls/ListView.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"

namespace treeviewtest {

constexpr int kTreeViewCtrlId = 1501;
constexpr int kListViewCtrlId = 1502;

// Adds the layout's children and the "Name" strings of the headings.
class TreeDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  // Counts the calls, so that a test can tell a rebuild from an update that left the layout alone.
  // A name without an entry returns false, which ends CreateChildren for that node.
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    ++enumerations;
    const auto it = children.find(name);
    if (it == children.end()) return false;
    names.assign(it->second.begin(), it->second.end());
    return true;
  }
  // Answers the "Name" strings of the headings itself and passes other kinds on, because the
  // tree's window is still found through the base class.
  bool GetResource(const std::string& name, const std::string& kind, WString& modules, UINT32& id) override {
    if (kind == "Name") {
      const auto it = nameIds.find(name);
      if (it == nameIds.end()) return false;
      modules = W("otstrings.dll");
      id = it->second;
      return true;
    }
    return ControlsDataMgr::GetResource(name, kind, modules, id);
  }
  // Also checks the module list, so a heading gets its text only if the node hands on the modules
  // it received from GetResource.
  bool LoadStringFromList(const WString& modules, UINT id, WString& text) override {
    const auto it = strings.find(id);
    if (modules != W("otstrings.dll") || it == strings.end()) return false;
    text = it->second;
    return true;
  }
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, UINT32> nameIds;
  std::map<UINT, WString> strings;
  int enumerations = 0;
};

// A tree whose refresh finds a change whenever the test says so, as the
// saved-settings tree does when its selection changes.
class ChangingTree : public Otpf::CTreeView {
 public:
  using CTreeView::CTreeView;
  int CheckChanges() override { return changed ? 1 : 0; }
  bool changed = false;
};

// The page holds one tree-view window and a layout of two headings. The model starts with features
// for the first heading alone, so the second appears only when a test adds one of its features.
class TreeViewTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    // The window id has to match the one in the layout entry of "TV_D030_Summary" below, through
    // which the tree control finds its window.
    m_tree = CreateWindowExW(0, WC_TREEVIEWW, W(""), WS_CHILD | WS_VISIBLE, 10, 10, 200, 200, m_page,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeViewCtrlId)), nullptr, nullptr);
    // "Punch", "Fold" and "Trim" are left out of the model although the layout has nodes for them.
    // "Fold" still gets a display name, ready for the tests that add the feature later.
    for (const char* feature : {"PaperSize", "Duplex", "Orientation", "Staple"}) m_manager.AddFeature(feature, {"A"});
    m_data.displayNames = {{"PaperSize", W("Paper &size")},
                           {"Duplex", W("&&Duplex (&D)")},
                           {"Orientation", W("Orientation (&O)")},
                           {"Staple", W("Staple")},
                           {"Fold", W("&Fold")}};
    m_data.strings = {{700, W("&Paper")}, {701, W("Finishing")}};
    m_data.layout["TV_D030_Summary"] = {Otpf::LayoutType_Tree, "", kTreeViewCtrlId, 0, {}};
    // Of these five names three become nodes: "Punch" is not available and the note is a static
    // text, not a node.
    Heading("NODE_Paper", 700, {"NODE_PaperSize", "NODE_Punch", "NODE_Duplex", "TXT_D030_Note", "NODE_Orientation"});
    Heading("NODE_Finishing", 701, {"NODE_Fold", "NODE_Trim"});
    Node("NODE_PaperSize", "PaperSize");
    Node("NODE_Punch", "Punch");  // not in the model
    Node("NODE_Duplex", "Duplex");
    Node("NODE_Orientation", "Orientation");
    Node("NODE_Fold", "Fold");
    Node("NODE_Trim", "Trim");
    m_data.layout["TXT_D030_Note"] = {Otpf::LayoutType_StaticText, "Orientation", 0, 0, {}};
    m_data.children["TV_D030_Summary"] = {"NODE_Paper", "NODE_Finishing"};
  }
  void TearDown() override {
    // Destroying the page takes the tree-view window with it, since that is its child.
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  // A heading is a node without a feature: its text comes from the numbered string, and whether it
  // is shown depends on its children.
  void Heading(const std::string& name, UINT32 string, std::vector<std::string> children) {
    m_data.layout[name] = {Otpf::LayoutType_Node, "", 0, 0, {}};
    m_data.nameIds[name] = string;
    m_data.children[name] = std::move(children);
  }
  void Node(const std::string& name, const std::string& feature) {
    m_data.layout[name] = {Otpf::LayoutType_Node, feature, 0, 0, {}};
  }
  // Runs Create and, when the tree is expected to show, Init as well, since the items do not reach
  // the window before that. A test that expects no nodes gets the tree without Init.
  template <class T = Otpf::CTreeView>
  std::unique_ptr<T> Make(bool expectShown = true) {
    auto tree = std::make_unique<T>(&m_info, &m_data, m_page, "TV_D030_Summary", 3);
    EXPECT_EQ(tree->Create(nullptr), expectShown);
    if (expectShown) {
      EXPECT_EQ(tree->Init(), 1);
    }
    return tree;
  }
  // The tree's items as "text{child,child}", top-level items separated by ";".
  std::string Items(HTREEITEM parent = TVI_ROOT) const {
    std::string text;
    // The first item at the top level is asked for with TVGN_ROOT and below an item with
    // TVGN_CHILD; the siblings then follow one by one through TVGN_NEXT.
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(
        m_tree, TVM_GETNEXTITEM, parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
    while (item != nullptr) {
      WCHAR buffer[64] = {};
      TVITEMW query{};
      query.mask = TVIF_TEXT;
      query.hItem = item;
      query.pszText = buffer;
      query.cchTextMax = 64;
      SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
      if (!text.empty()) text += parent == TVI_ROOT ? ";" : ",";
      text += pal::utf::ToUtf8(buffer);
      // The recursion puts the children in braces behind their parent, and a leaf gets no braces
      // because its own list is empty.
      const std::string below = Items(item);
      if (!below.empty()) text += "{" + below + "}";
      item = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    return text;
  }

  ottest::FakeDeviceModelMgr m_manager;
  TreeDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_tree = nullptr;
};

TEST_F(TreeViewTest, NodesComeFromTheLayoutAndUnavailableOnesArePruned) {
  auto tree = Make();
  // The second heading has only unavailable nodes; the static text below
  // the first is no node.
  EXPECT_EQ(Items(), "Paper{Paper size,&Duplex ,Orientation }");
  // "Finishing" is missing as a node object too, not just in the window: "Fold" and "Trim" both
  // failed Create, so the heading was left without children.
  ASSERT_EQ(tree->GetChildren().size(), 1u);
  const Otpf::CNodeItem& heading = *tree->GetChildren().front();
  EXPECT_EQ(heading.GetTreeWnd(), m_tree);
  ASSERT_EQ(heading.GetChildren().size(), 3u);
  for (const auto& node : heading.GetChildren()) {
    // The window is handed down from the tree to each level; a node without it could not insert
    // itself.
    EXPECT_EQ(node->GetTreeWnd(), m_tree);
    EXPECT_NE(node->GetItem(), nullptr);
  }
  EXPECT_TRUE(IsWindowVisible(m_tree));
}

TEST_F(TreeViewTest, NodeTextsLoseTheirAcceleratorMarks) {
  struct Case {
    const char16_t* displayName;
    const char* shown;
  };
  // A single mark vanishes, a doubled one becomes a plain "&", and a mark in brackets goes with
  // its brackets but leaves the space before it.
  const Case cases[] = {
      {u"Paper &size", "Paper size"},
      {u"Duplex (&D)", "Duplex "},
      {u"A && B", "A & B"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    m_data.displayNames["PaperSize"] = c.displayName;
    // The node is never created: MakeNodeText reads the layout and the model directly, so it can
    // be tested on its own.
    Otpf::CNodeItem node(&m_info, &m_data, m_page, "NODE_PaperSize", 3);
    EXPECT_EQ(pal::utf::ToUtf8(node.MakeNodeText()), c.shown) << pal::utf::ToUtf8(c.displayName);
  }
  // A feature without a display name, a heading without "Name" and one
  // whose string is missing all show empty.
  m_data.displayNames.erase("PaperSize");
  m_data.nameIds.erase("NODE_Finishing");
  m_data.strings.erase(700);
  for (const char* name : {"NODE_PaperSize", "NODE_Finishing", "NODE_Paper"}) {
    Otpf::CNodeItem node(&m_info, &m_data, m_page, name, 3);
    EXPECT_TRUE(node.MakeNodeText().empty()) << name;
  }
}

TEST_F(TreeViewTest, ATreeWithoutAnyNodeHidesItself) {
  // "Staple" is in the model but no node names it, so both headings lose all their children and
  // the tree has nothing left.
  m_manager.features = {"Staple"};
  auto tree = Make(false);
  EXPECT_TRUE(tree->GetChildren().empty());
  EXPECT_FALSE(IsWindowVisible(m_tree));
  EXPECT_FALSE(IsWindowEnabled(m_tree));
  // No item reached the window, since nodes are inserted by Init and not by Create.
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeViewTest, APlainTreeIsBuiltOnce) {
  auto tree = Make();
  // Taken after the build, in which CreateChildren ran for the root, the two headings and the
  // three features shown. An unchanged count after Update shows that the layout was not read
  // again.
  const int enumerations = m_data.enumerations;
  // With this feature available a rebuild would bring up the second heading, so the unchanged
  // items below prove that none took place.
  m_manager.features.push_back("Fold");
  EXPECT_EQ(tree->Update(), 0);
  EXPECT_EQ(m_data.enumerations, enumerations);
  EXPECT_EQ(Items(), "Paper{Paper size,&Duplex ,Orientation }");
}

TEST_F(TreeViewTest, AChangingTreeIsRebuiltFromTheLayout) {
  auto tree = Make<ChangingTree>();
  m_manager.features.push_back("Fold");
  // One feature comes and one goes, so the rebuild has to drop an item under the first heading and
  // bring in the second heading with its child.
  m_manager.features.erase(std::find(m_manager.features.begin(), m_manager.features.end(), "Duplex"));
  // The flag stays set, so the later Update in this test rebuilds as well.
  tree->changed = true;
  EXPECT_EQ(tree->Update(), 0);
  EXPECT_EQ(Items(), "Paper{Paper size,Orientation };Finishing{Fold}");
  // Five items: two headings, two features under the first and one under the second. A higher
  // count would mean that items of the first build were left behind.
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0), 5);

  // Everything gone: the tree empties and hides.
  m_manager.features.clear();
  // The rebuild finds no available node, so the old items are deleted, nothing is inserted and the
  // window is hidden.
  tree->Update();
  EXPECT_EQ(Items(), "");
  EXPECT_EQ(SendMessageW(m_tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(IsWindowVisible(m_tree));
}

TEST_F(TreeViewTest, TheTreeAsksForToolTipsOnlyWithAFeature) {
  Otpf::CToolTip tip;
  ASSERT_TRUE(tip.Create(m_page, 0));
  {
    // The layout entry has no feature yet, so Create gets the tool tip but does not register the
    // window with it.
    auto tree = std::make_unique<Otpf::CTreeView>(&m_info, &m_data, m_page, "TV_D030_Summary", 3);
    ASSERT_TRUE(tree->Create(&tip));
    EXPECT_EQ(SendMessageW(tip.GetWnd(), TTM_GETTOOLCOUNT, 0, 0), 0);
  }
  // Set before the second tree is made, because Create is where the feature is looked at and the
  // window is registered.
  m_data.layout["TV_D030_Summary"].feature = "Staple";
  auto tree = std::make_unique<Otpf::CTreeView>(&m_info, &m_data, m_page, "TV_D030_Summary", 3);
  ASSERT_TRUE(tree->Create(&tip));
  EXPECT_EQ(SendMessageW(tip.GetWnd(), TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(TreeViewTest, ADeepLayoutStopsAtTheDepthBound) {
  // A chain of headings deeper than the bound, with a feature at its end:
  // nothing below the bound is made, so the chain is dropped.
  std::string parent = "TV_D030_Summary";
  // Makes 35 headings, "NODE_Level0" to "NODE_Level34". Level 0 sits at depth 1, so level 31
  // reaches depth 32 and makes no children. It is dropped as an empty heading, and so in turn is
  // each heading above it.
  for (int depth = 0; depth <= Otpf::CNodeItem::kMaxNodeDepth + 2; ++depth) {
    const std::string name = "NODE_Level" + std::to_string(depth);
    Heading(name, 701, {});
    // Replaces the empty list that Heading stored for the parent, which links the chain one step
    // at a time.
    m_data.children[parent] = {name};
    parent = name;
  }
  Node("NODE_Leaf", "Staple");
  // The leaf's feature is available, so the depth bound alone keeps it out of the tree.
  m_data.children[parent] = {"NODE_Leaf"};
  auto tree = Make(false);
  EXPECT_TRUE(tree->GetChildren().empty());
}

TEST_F(TreeViewTest, TheCreatorMakesATreeForTheTreeKind) {
  Otpf::CCtrCreator creator(&m_info, &m_data);
  // Goes by the layout kind stored for the name, so the test needs no mention of the class until
  // the result is checked.
  std::unique_ptr<Otpf::CCtrlBase> made = creator.CreateCtrl("TV_D030_Summary", m_page, "", nullptr);
  ASSERT_NE(dynamic_cast<Otpf::CTreeView*>(made.get()), nullptr);
  EXPECT_EQ(made->GetStyle(), 3);
}

// A list view's variants fill it; the base only consumes its clicks.
TEST_F(TreeViewTest, AListViewConsumesItsClicksAndReportsValueAndState) {
  // Created as a child of the page, so TearDown removes it together with the page.
  CreateWindowExW(0, WC_LISTVIEWW, W(""), WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 220, 200, 60, m_page,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListViewCtrlId)), nullptr, nullptr);
  m_data.layout["LST_D052_FormList"] = {Otpf::LayoutType_ListBox, "PaperSize", kListViewCtrlId, 0, {}};
  Otpf::CListView list(&m_info, &m_data, m_page, "LST_D052_FormList", 0);
  ASSERT_TRUE(list.Create(nullptr));
  list.Init();
  Otpf::CMsgInfo msg(WM_NOTIFY, kListViewCtrlId, 0, m_page);
  EXPECT_EQ(list.OnClick(&msg), 1);
  EXPECT_EQ(list.OnDblClick(&msg), 1);
  EXPECT_EQ(list.OnItemChanged(&msg), 1);
  // Consuming a click means returning 1 and nothing more: no value is written and no change is
  // resolved.
  EXPECT_TRUE(m_data.writes.empty());
  EXPECT_TRUE(m_data.resolved.empty());

  // Nothing in the model has moved since Init, so this is the baseline for the two changes that
  // follow.
  EXPECT_EQ(list.CheckChanges(), 0);
  // A new option state is no list-view change; a new feature state is.
  m_data.handlerTable.optionCodes["PaperSize"] = {{"A", 8}};
  EXPECT_EQ(list.CheckChanges(), 0);
  m_data.handlerTable.featureCodes["PaperSize"] = 8;
  // Only bit 2 is tested here, so other bits in the result would not matter.
  EXPECT_EQ(list.CheckChanges() & 2, 2);
  EXPECT_EQ(list.CheckChanges() & 4, 0);
}

}  // namespace treeviewtest
