// The tree tab over doubles of the data manager, the device model and the
// constraint handler: the item array built from a tree layout, the refresh
// of values and states, the callbacks and the window subclasses.

#include "ui/tabs/DspTreeTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include "pal/base/utf.h"
#include <htmlhelp.h>
#include "pal/hhctrl/helprecorder.h"
#include "pal/user32/scripteduser.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/factory/MenuEntry.h"
#include "ui/tabs/TreeTabTestSupport.h"

namespace {

using ottest::TreeCstHandler;
using ottest::TreeDataMgr;
using ottest::TreeLayoutItem;

// The concrete tab under test. It replaces just OpenDialogByName, so the tree building, the
// refresh and the callbacks that run are those of CDspPlainTreeTab and its base. The base calls
// the method virtually and so lands here instead of opening a window.
class TestTreeTab : public Otpf::CDspPlainTreeTab {
 public:
  using CDspPlainTreeTab::CDspPlainTreeTab;
  // Names in the order they were opened. Nothing here clears the list, so a test compares its
  // whole content or empties it itself.
  std::vector<std::string> dialogs;
  // What the tab gets back as the dialog's result. A test that sets IDCANCEL drives the path on
  // which the sheet must not be told of a change.
  INT64 dialogAnswer = IDOK;
  INT64 OpenDialogByName(const std::string& dialog, HWND) override {
    dialogs.push_back(dialog);
    return dialogAnswer;
  }
};

// Holds the doubles and one standard tree that the tests vary. Layouts, names and input types have
// to be in place before MakeTab, because Init builds the item array from them. Values and states
// changed afterwards show in the items once a refresh, an update method or a callback has run.
class TreeTabTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // Set before a tab is made: without permission the list and number items would be built with
    // OPTIF_DISABLED, and the flags expected by most tables below would not match.
    m_info.permission = true;
    // The tab with its tree: a heading with a child, then one node of each kind.
    Layout("TAB_Tree", 1, 1, "", {"TR_Tree"});
    // The order of these names is the order of the items in the array, which the expected rows
    // depend on. The detail node stands last, so whatever is listed below it ends the array.
    Layout("TR_Tree", 29, 2, "", {"ND_Head", "ND_List", "ND_Gone", "ND_Number", "ND_NoRange", "ND_Push", "ND_Check",
                                  "ND_ExtPush", "ND_Locked", "ND_T007_Detail"});
    Layout("ND_Head", 30, 3, "", {"ND_Child", "TXT_NotANode"});
    Layout("ND_Child", 30, 4, "Child", {});
    // Has type 5 where the nodes have 30. The model knows its feature, so a missing feature cannot
    // be the reason that it yields no item; a second "F:Child" would show that it was taken for a
    // node.
    Layout("TXT_NotANode", 5, 4, "Child", {});
    Layout("ND_List", 30, 3, "Duplex", {});
    // "Missing" is deliberately absent from the AddFeature calls below. Its child names the known
    // feature "Child", so a subtree that outlived its node would show as one more "F:Child" row.
    Layout("ND_Gone", 30, 3, "Missing", {"ND_GoneChild"});
    Layout("ND_GoneChild", 30, 4, "Child", {});
    Layout("ND_Number", 30, 3, "Copies", {});
    Layout("ND_NoRange", 30, 3, "Density", {});
    Layout("ND_Push", 30, 3, "Help", {});
    // The SubNode's feature offers Off and On and has no "*Action:" attribute. It is expected as
    // the check box of the "F:TonerSave" item, not as an item of its own.
    Layout("ND_Check", 30, 3, "TonerSave", {"SN_Check"});
    Layout("SN_Check", 31, 4, "ReplaceFonts", {});
    // The same shape as ND_Check, but "JobSetup" gets an OpenDialog action further down, so this
    // SubNode becomes the item's extended push button and opens DLG_Setup.
    Layout("ND_ExtPush", 30, 3, "JobType", {"SN_Setup"});
    Layout("SN_Setup", 31, 4, "JobSetup", {});
    Layout("ND_Locked", 30, 3, "Locked", {"SN_Locked"});
    Layout("SN_Locked", 31, 4, "LockedSetup", {});
    // Has no children in the layout. The row expected below it comes from a feature that no layout
    // of the sheet names.
    Layout("ND_T007_Detail", 30, 3, "", {});
    // These ids come back in the expectations as "S" texts: TAB_Tree with 100 reads "S100",
    // ND_Head with 102 reads "S102". Feature names start with "F:" instead, so a name taken from
    // the wrong source is easy to tell.
    m_dataMgr.names = {{"TAB_Tree", 100}, {"TR_Tree", 101}, {"ND_Head", 102}, {"ND_T007_Detail", 103}};
    // The layouts reached from this list count as shown by the sheet when the features for the
    // detail node are picked. A test that adds another tab has to append it here.
    m_dataMgr.topLevels["DOCPROP"] = {"TAB_Tree"};

    m_model.AddFeature("Child", {"A", "B"});
    m_model.AddFeature("Duplex", {"None", "Long", "Short"});
    m_model.AddFeature("Copies", {});
    // The model keeps a number as text, while the item carries it as a number: "3" here becomes
    // Sel 3.
    m_model.options["Copies"] = "3";
    m_model.AddFeature("Density", {});
    m_model.options["Density"] = "4";
    m_model.AddFeature("Help", {});
    m_model.AddFeature("TonerSave", {"Off", "On"});
    m_model.AddFeature("ReplaceFonts", {"Off", "On"});
    m_model.AddFeature("JobType", {"Normal", "Secure"});
    m_model.AddFeature("JobSetup", {});
    m_model.AddFeature("Locked", {"X", "Y"});
    m_model.AddFeature("LockedSetup", {});
    m_model.AddFeature("Unplaced", {"P", "Q"});
    m_model.AddFeature("PrinterThing", {"On"});
    // "LockedSetup" has no entry here, and its item is expected without an option type, the -1 in
    // the table of the first test.
    for (const char* list : {"Child", "Duplex", "TonerSave", "ReplaceFonts", "JobType", "Locked", "Unplaced", "PrinterThing"})
      m_dataMgr.inputTypes[list] = TVOT_COMBOBOX;
    m_dataMgr.inputTypes["Copies"] = TVOT_UDARROW;
    m_dataMgr.inputTypes["Density"] = TVOT_UDARROW;
    m_dataMgr.inputTypes["Help"] = TVOT_PUSHBUTTON;
    // Like "Unplaced", this feature is on no layout. With type 2 it must stay out of the items of
    // a sheet of kind kSheetKindDocument, so no expected row names it.
    m_dataMgr.featureTypes["PrinterThing"] = 2;
    // Copies gets a range and Density gets none, although both are number items. That is why
    // Density alone is expected with OPTIF_DISABLED.
    m_model.attributes.features[{"Copies", "*MinValue:"}] = {"1"};
    m_model.attributes.features[{"Copies", "*MaxValue:"}] = {"99"};
    m_model.attributes.features[{"JobSetup", "*Action:"}] = {"OpenDialog", "DLG_Setup"};
    m_model.attributes.features[{"LockedSetup", "*Action:"}] = {"OpenDialog", "DLG_Locked"};
    // "Locked" and "LockedSetup" are laid out like "JobType" and "JobSetup", with the same kind of
    // action, but for this attribute. It keeps the SubNode from becoming an extended push button
    // and turns it into an item one level deeper.
    m_model.attributes.features[{"Locked", "*CustomizeFlag:"}] = {"NotChange"};
  }

  // Stores one layout item under its name and replaces an earlier one of that name. Children are
  // held as names, so parent and child can be declared in either order, and a test can redefine
  // part of the tree after SetUp.
  void Layout(const std::string& name, INT32 type, INT32 level, std::string feature, std::vector<std::string> kids) {
    m_dataMgr.layouts[name] = TreeLayoutItem{type, level, std::move(feature), std::move(kids)};
  }

  // Init runs after the constructor has finished, so virtual calls inside it reach the overrides
  // of TestTreeTab. Its result is not looked at, since some tests want a tab without a tree. The
  // tab gets the addresses of fixture members and must be gone before the fixture is.
  std::unique_ptr<TestTreeTab> MakeTab(const std::string& name = "TAB_Tree") {
    auto tab = std::make_unique<TestTreeTab>(&m_info, &m_dataMgr, name, true);
    tab->Init();
    return tab;
  }

  // Reads pName as a pointer to text. OPTITEM also allows a string resource id there, which this
  // helper could not read.
  static std::string Name(const OPTITEM& item) { return pal::utf::ToUtf8(WStringView(item.pName)); }
  // Returns the first item of that name in array order, or null when there is none; callers that
  // dereference the result at once rely on the item being there. The pointer goes into the tab's
  // own vector and holds until that vector is rebuilt.
  static const OPTITEM* Find(Otpf::CDspTreeTab& tab, const std::string& name) {
    for (const OPTITEM& item : tab.GetOptItems())
      if (Name(item) == name) return &item;
    return nullptr;
  }
  // Enters through the static callback, as the common UI does, so finding the tab from UserData is
  // exercised along with the handler for the reason. For a selection change the caller writes the
  // new Sel into the item first and passes the former one as oldSel.
  LONG Call(Otpf::CDspTreeTab& tab, WORD reason, const OPTITEM* item, LONG oldSel = 0, HWND page = nullptr) {
    CPSUICBPARAM block{};
    block.cbSize = sizeof(block);
    block.Reason = reason;
    block.hDlg = page;
    // The item sits in the tab's own vector, which is not const, so the handler may write through
    // this pointer; it puts Sel back and sets OPTIF_CHANGED that way.
    block.pCurItem = const_cast<OPTITEM*>(item);
    block.OldSel = oldSel;
    block.UserData = reinterpret_cast<ULONG_PTR>(&tab);
    return Otpf::CDspTreeTab::CpsuiCallback(&block);
  }

  ottest::FakeDeviceModelMgr m_model;
  TreeCstHandler m_handler;
  // Receives pointers to the model and the handler, so it has to stay declared after both: members
  // are built in this order and destroyed in reverse.
  TreeDataMgr m_dataMgr{&m_model, &m_handler};
  // Starts without a parameter block, so Create fails until a test sets hasBlock and
  // sheetFunction.
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

TEST_F(TreeTabTest, TheTreeFollowsTheLayoutNodeByNode) {
  // A caption's key marks: a tree view would show them as they stand, so
  // the items' names leave them out, on a layout's node or below the
  // detail node.
  m_dataMgr.displayNames["Duplex"] = W("F:&Duplex");
  // Below the detail node a name keyed by that node says where its button
  // leads; a layout's node keeps its own name.
  m_dataMgr.displayNames["Unplaced"] = W("F:Un&placed\rND_T007_Detail\rF:Unplaced here\rND_List\rF:Elsewhere");
  // A menu that a tab's button drops down shows its items, though the sheet
  // lists no menu: they are not unplaced.
  m_dataMgr.topLevels["DOCPROP"].push_back("TAB_Menu");
  Layout("TAB_Menu", 1, 1, "", {"BTN_Menu"});
  Layout("BTN_Menu", 4, 2, "MenuButton", {});
  Layout("MN_Menu", 20, 1, "", {"MI_InMenu"});
  Layout("MI_InMenu", 21, 2, "InMenu", {});
  m_model.AddFeature("MenuButton", {});
  m_model.AddFeature("InMenu", {"X", "Y"});
  // Gives "InMenu" the same input type as "Unplaced", so it would qualify for a row below the
  // detail node if the menu did not count as showing it.
  m_dataMgr.inputTypes["InMenu"] = TVOT_COMBOBOX;
  // This action is the link from the button to MN_Menu. Without it nothing on the sheet would lead
  // to "InMenu", and the feature would appear as an extra item.
  m_model.attributes.features[{"MenuButton", "*Action:"}] = {"OpenMenu", "MN_Menu"};
  auto tab = MakeTab();
  EXPECT_EQ(tab->GetRootName(), "TR_Tree");
  EXPECT_EQ(tab->GetTabName(), W("S100"));
  EXPECT_EQ(tab->GetOptItemName(), W("S101"));
  EXPECT_EQ(m_dataMgr.loads, (std::vector<std::string>{"0,0,1"}));

  struct Row {
    const char* name;
    // Counted from the tree, not taken from the layout: ND_List has layout level 3 and is 1 here,
    // ND_Child has 4 and is 2.
    int level;
    int type;  // -1: no option type
    DWORD flags;
    const char* extension;  // "", "check box", "push button"
  };
  const Row expected[] = {
      {"S102", 1, -1, OPTIF_CALLBACK, ""},  // a heading keeps its "Name" text
      {"F:Child", 2, TVOT_COMBOBOX, OPTIF_CALLBACK, ""},
      {"F:Duplex", 1, TVOT_COMBOBOX, OPTIF_CALLBACK, ""},
      // "Missing" is not in the model: the node goes with its subtree.
      {"F:Copies", 1, TVOT_UDARROW, OPTIF_CALLBACK, ""},
      {"F:Density", 1, TVOT_UDARROW, OPTIF_CALLBACK | OPTIF_DISABLED, ""},  // no range: shown, not changed
      {"F:Help", 1, TVOT_PUSHBUTTON, OPTIF_CALLBACK, ""},
      {"F:TonerSave", 1, TVOT_COMBOBOX, OPTIF_CALLBACK, "check box"},
      {"F:JobType", 1, TVOT_COMBOBOX, OPTIF_CALLBACK | OPTIF_EXT_IS_EXTPUSH, "push button"},
      {"F:Locked", 1, TVOT_COMBOBOX, OPTIF_CALLBACK, ""},  // locked: no button...
      {"F:LockedSetup", 2, -1, OPTIF_CALLBACK, ""},        // ...its SubNode is an item of its own
      {"S103", 1, -1, OPTIF_CALLBACK, ""},
      {"F:Unplaced here", 2, TVOT_COMBOBOX, OPTIF_CALLBACK, ""},  // shown on no layout, below the detail node
  };
  const std::vector<OPTITEM>& items = tab->GetOptItems();
  // Must stop the test on a mismatch, because the loop below indexes the table by the number of
  // items and would run past its end if there were more.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    const Row& row = expected[i];
    const OPTITEM& item = items[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Name(item), row.name);
    EXPECT_EQ(item.Level, row.level);
    EXPECT_EQ(item.pOptType ? item.pOptType->Type : -1, row.type);
    // OPTIF_CHANGED is masked out because it merely asks the common UI to redraw the item and says
    // nothing about how the item was built.
    EXPECT_EQ(item.Flags & ~OPTIF_CHANGED, row.flags);
    // In OPTITEM the check box and the extended push pointers share one union. The null test on
    // pExtChkBox therefore covers both, and OPTIF_EXT_IS_EXTPUSH tells which of them is present.
    const std::string extension = item.pExtChkBox == nullptr                  ? ""
                                  : (item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0 ? "push button"
                                                                             : "check box";
    EXPECT_EQ(extension, row.extension);
  }
  EXPECT_EQ(items[0].Sel, 64077);  // the heading's icon
  // The values are the model's: list items by option index, numbers as such.
  EXPECT_EQ(Find(*tab, "F:Copies")->Sel, 3);
  EXPECT_EQ(Find(*tab, "F:Density")->Sel, 4);
  const OPTTYPE* copies = Find(*tab, "F:Copies")->pOptType;
  // An up-down option keeps its limits in the second parameter, the lower one in IconID and the
  // upper one in lParam. The "1" and "99" of the attributes thus arrive as 1 and 99. The cast
  // compares the lower limit as a signed number.
  EXPECT_EQ(static_cast<LONG>(copies->pOptParam[1].IconID), 1);
  EXPECT_EQ(copies->pOptParam[1].lParam, 99);
  const OPTITEM* toner = Find(*tab, "F:TonerSave");
  EXPECT_EQ(WString(toner->pExtChkBox->pTitle), W("F:ReplaceFonts"));
  // The separator is a resource id carried in a pointer, so it is compared as a pointer; reading
  // it as text would crash.
  EXPECT_EQ(toner->pExtChkBox->pSeparator, MAKEINTRESOURCEW(64710));
  const OPTTYPE* help = Find(*tab, "F:Help")->pOptType;
  // With this style the common UI reports a press through the callback, which is how OnPushButton
  // is reached.
  EXPECT_EQ(help->pOptParam[0].Style, PUSHBUTTON_TYPE_CALLBACK);
}

TEST_F(TreeTabTest, WithoutATreeChildNoItemsAndNoPage) {
  Layout("TAB_NoTree", 1, 1, "", {"TXT_Other"});
  Layout("TXT_Other", 5, 2, "", {});
  auto tab = MakeTab("TAB_NoTree");
  EXPECT_TRUE(tab->GetRootName().empty());
  EXPECT_TRUE(tab->GetOptItems().empty());
  m_info.hasBlock = true;
  // A working sheet function is supplied so that the failure of Create can come from the missing
  // tree and not from an unreachable sheet. The function must not even be called.
  m_info.sheetFunction = [](HANDLE, UINT, LPARAM, LPARAM) -> LONG_PTR {
    ADD_FAILURE() << "no page is added";
    return 1;
  };
  EXPECT_EQ(tab->Create(), E_FAIL);
  EXPECT_EQ(tab->GetPageHandle(), nullptr);
}

TEST_F(TreeTabTest, ANestingDeeperThanAnyLayoutIsCutOff) {
  // A chain of 200 headings, each inside the one before.
  Layout("TAB_Deep", 1, 1, "", {"TR_Deep"});
  Layout("TR_Deep", 29, 2, "", {"ND_Deep0"});
  // Node i names node i + 1 as its child, so each step goes one level deeper until ND_Deep199 ends
  // the chain.
  for (int i = 0; i < 200; ++i)
    Layout("ND_Deep" + std::to_string(i), 30, 3 + i, "", {i + 1 < 200 ? "ND_Deep" + std::to_string(i + 1) : ""});
  auto tab = MakeTab("TAB_Deep");
  // ND_Deep0 to ND_Deep63 stay and the rest of the chain is dropped. The cut limits how deep
  // AddNode goes into itself, and the items above it are kept.
  EXPECT_EQ(tab->GetOptItems().size(), 64u);
}

TEST_F(TreeTabTest, WhenTheModelListsNoFeaturesEveryNodeStays) {
  // An empty feature list is read as "not known", not as "no feature exists". Otherwise every node
  // that names a feature would vanish from the tab.
  m_model.features.clear();
  auto tab = MakeTab();
  EXPECT_NE(Find(*tab, "F:Missing"), nullptr);
}

LONG_PTR CALLBACK TreeRecordingSheetFunction(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2);
// What the sheet function saw and what it is to answer. It is global because a plain function
// pointer cannot carry the test's objects, and it outlives a test, so the test using it resets it
// first.
struct TreeSheetCalls {
  std::vector<UINT> functions;
  // A pointer and not a copy: it is read after Create has returned, so the structure it names has
  // to live on with the tab.
  const COMPROPSHEETUI* sheet = nullptr;
  LPARAM result = 0;
  // Serves two calls. For adding the page it becomes the page handle, and for CPSFUNC_SET_RESULT
  // it is the count of callers told, so the test changes it between the two.
  LONG_PTR answer = 0x5000;
  // The sheet's own answer to a confirmation, as the plug-in's sheet keeps it.
  Otui::CSystemUIInfo* info = nullptr;
  LONG sheetResult = 0;
} g_treeSheetCalls;

LONG_PTR CALLBACK TreeRecordingSheetFunction(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2) {
  g_treeSheetCalls.functions.push_back(function);
  if (function == CPSFUNC_ADD_PCOMPROPSHEETUIW) g_treeSheetCalls.sheet = reinterpret_cast<const COMPROPSHEETUI*>(lParam1);
  if (function == CPSFUNC_SET_RESULT) {
    g_treeSheetCalls.result = lParam2;
    // Written before the function returns, so that the tab finds the sheet's verdict as soon as
    // the call is over. With info null, lastResult keeps its former value and the return value
    // alone decides.
    if (g_treeSheetCalls.info != nullptr) g_treeSheetCalls.info->lastResult = g_treeSheetCalls.sheetResult;
  }
  return g_treeSheetCalls.answer;
}

TEST_F(TreeTabTest, CreateRegistersTheStandardTreeViewPage) {
  g_treeSheetCalls = TreeSheetCalls{};
  auto tab = MakeTab();
  EXPECT_EQ(tab->Create(), E_FAIL);  // no parameter block: nothing to register with
  m_info.hasBlock = true;
  m_info.sheetFunction = TreeRecordingSheetFunction;
  EXPECT_EQ(tab->Create(), 0);
  EXPECT_EQ(tab->GetPageHandle(), reinterpret_cast<HPROPSHEETPAGE>(0x5000));
  ASSERT_NE(g_treeSheetCalls.sheet, nullptr);
  const COMPROPSHEETUI& sheet = *g_treeSheetCalls.sheet;
  EXPECT_EQ(sheet.Flags, CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK);
  // CpsuiCallback finds the tab through this value, so it has to be the tab itself.
  EXPECT_EQ(sheet.UserData, reinterpret_cast<ULONG_PTR>(tab.get()));
  EXPECT_EQ(sheet.pOptItem, tab->GetOptItems().data());
  EXPECT_EQ(sheet.cOptItem, tab->GetOptItems().size());
  EXPECT_EQ(sheet.cDlgPage, 1);
  EXPECT_EQ(sheet.pDlgPage->DlgTemplateID, DP_STD_TREEVIEWPAGE);
  EXPECT_EQ(WString(sheet.pDlgPage->pTabName), W("S100"));
  EXPECT_EQ(WString(sheet.pOptItemName), W("S101"));
  EXPECT_EQ(sheet.IconID, 64062u);

  // Apply tells the sheet through CPSFUNC_SET_RESULT, whose answer counts
  // the callers told; a sheet that refused the settings (its own result
  // below zero) or could not be told keeps the page open, and without
  // permission nothing is applied.
  g_treeSheetCalls.functions.clear();
  g_treeSheetCalls.answer = 1;
  g_treeSheetCalls.info = &m_info;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_ITEMS_APPLIED);
  EXPECT_EQ(g_treeSheetCalls.functions, std::vector<UINT>{CPSFUNC_SET_RESULT});
  EXPECT_EQ(g_treeSheetCalls.result, CPSUI_OK);
  // The answer is still 1, one caller told, so the refusal can be seen only in the sheet's own
  // negative result.
  g_treeSheetCalls.sheetResult = E_FAIL;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NO_APPLY_EXIT);
  g_treeSheetCalls.sheetResult = 0;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_ITEMS_APPLIED);
  // From here lastResult stays at the 0 of the previous call. The -1 answer alone must therefore
  // be enough to keep the page open.
  g_treeSheetCalls.info = nullptr;
  g_treeSheetCalls.answer = -1;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NO_APPLY_EXIT);
  m_info.permission = false;
  g_treeSheetCalls.functions.clear();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NONE);
  EXPECT_TRUE(g_treeSheetCalls.functions.empty());
}

TEST_F(TreeTabTest, ItemStatesFollowTheFeatureStates) {
  auto tab = MakeTab();
  struct Case {
    DWORD state;
    DWORD before;
    DWORD after;  // without OPTIF_CHANGED
    bool changed;
  };
  // State 9 disables, 10 hides, 0 lifts both, and 7 and 8 leave the two flags as they were. A
  // change is reported only when the flags really differ afterwards: 9 on an enabled item sets
  // OPTIF_CHANGED, 9 on a disabled one does not.
  const Case cases[] = {
      {9, 0, OPTIF_DISABLED, true},
      {9, OPTIF_DISABLED, OPTIF_DISABLED, false},
      {10, 0, OPTIF_HIDE, true},
      {0, OPTIF_HIDE | OPTIF_DISABLED, 0, true},
      {0, 0, 0, false},
      {8, OPTIF_DISABLED, OPTIF_DISABLED, false},  // checked: the flags stay
      {7, OPTIF_HIDE, OPTIF_HIDE, false},
  };
  // A number item, since a list item reports a change for its option states even when its own
  // flags stay the same, which would blur the last column.
  OPTITEM& item = const_cast<OPTITEM&>(*Find(*tab, "F:Copies"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    m_handler.featureStates["Copies"] = c.state;
    // Rewrites all flags, so an OPTIF_CHANGED left by the previous case cannot pass for one set by
    // this update.
    item.Flags = OPTIF_CALLBACK | c.before;
    tab->UpdateItemState(item);
    EXPECT_EQ(item.Flags & (OPTIF_HIDE | OPTIF_DISABLED), c.after);
    EXPECT_EQ((item.Flags & OPTIF_CHANGED) != 0, c.changed);
  }
  // A list item reports its option states as a change as well.
  OPTITEM& list = const_cast<OPTITEM&>(*Find(*tab, "F:Child"));
  list.Flags = OPTIF_CALLBACK;
  EXPECT_TRUE(tab->UpdateItemState(list));
  EXPECT_NE(list.Flags & OPTIF_CHANGED, 0u);
}

TEST_F(TreeTabTest, WithoutPermissionOnlyHelpAndDialogButtonsStayEnabled) {
  // Cleared before MakeTab, because the last two checks look at the flags the items were built
  // with.
  m_info.permission = false;
  struct Case {
    const char* feature;
    DWORD state;
    BYTE type;
    DWORD flags;
  };
  // "Open" is neither a model feature nor on a layout. GetNoPermissionFlags goes by the name, the
  // state and the type it is given, so the attribute is all this case needs.
  m_model.attributes.features[{"Open", "*Action:"}] = {"OpenDialog", "DLG_X"};
  // A push button is spared when it is "Help" or has an OpenDialog action; "Other" has neither and
  // is disabled. State 8 spares even a list, while the same list in states 0 and 7 is disabled.
  const Case cases[] = {
      {"Duplex", 0, TVOT_COMBOBOX, OPTIF_DISABLED}, {"Copies", 0, TVOT_UDARROW, OPTIF_DISABLED},
      {"Help", 0, TVOT_PUSHBUTTON, 0},              {"Open", 0, TVOT_PUSHBUTTON, 0},
      {"Other", 0, TVOT_PUSHBUTTON, OPTIF_DISABLED}, {"Duplex", 8, TVOT_COMBOBOX, 0},
      {"Duplex", 7, TVOT_COMBOBOX, OPTIF_DISABLED},
  };
  auto tab = MakeTab();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + std::to_string(c.state));
    EXPECT_EQ(tab->GetNoPermissionFlags(c.feature, c.state, c.type), c.flags);
  }
  EXPECT_NE(Find(*tab, "F:Duplex")->Flags & OPTIF_DISABLED, 0u);
  EXPECT_EQ(Find(*tab, "F:Help")->Flags & OPTIF_DISABLED, 0u);
}

TEST_F(TreeTabTest, OptionMarksFollowTheOptionStates) {
  // Codes 2 to 5 ask for an icon handle only while this option says "Show"; the end of the test
  // switches it and finds no such flag.
  m_model.options["WarningDisplaying"] = "Show";
  auto tab = MakeTab();
  OPTITEM& item = const_cast<OPTITEM&>(*Find(*tab, "F:Duplex"));
  struct Case {
    DWORD code;
    BYTE flags;
    ULONG_PTR icon;  // 0: a handle (none here: no layout module holds it)
  };
  const Case cases[] = {
      {10, OPTPF_HIDE, 64072}, {9, OPTPF_DISABLED, 64072}, {6, 0, 64002},
      {4, OPTPF_ICONID_AS_HICON, 0}, {2, OPTPF_ICONID_AS_HICON, 0}, {3, OPTPF_ICONID_AS_HICON, 0},
      {5, OPTPF_ICONID_AS_HICON, 0}, {1, 0, 64072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    m_handler.optionStates["Duplex"] = {{"Long", c.code}};
    // Starts from both flags set, so the check also shows that old ones are taken away: code 6 has
    // to end at 0, and code 10 must keep OPTPF_HIDE but lose OPTPF_DISABLED.
    item.pOptType->pOptParam[1].Flags = OPTPF_HIDE | OPTPF_DISABLED;
    EXPECT_TRUE(tab->UpdateOptionStates(item));
    EXPECT_EQ(item.pOptType->pOptParam[1].Flags, c.flags);
    EXPECT_EQ(item.pOptType->pOptParam[1].IconID, c.icon);
    EXPECT_EQ(item.pOptType->pOptParam[0].IconID, 64072u);  // an option without a code
  }
  // Without the warning display a change leaves no mark.
  m_model.options["WarningDisplaying"] = "NotShow";
  m_handler.optionStates["Duplex"] = {{"Long", 2}};
  tab->UpdateOptionStates(item);
  EXPECT_EQ(item.pOptType->pOptParam[1].Flags, 0);
}

TEST_F(TreeTabTest, TheCheckBoxFollowsItsFeatureAndSetsItWithoutConstraints) {
  auto tab = MakeTab();
  OPTITEM& item = const_cast<OPTITEM&>(*Find(*tab, "F:TonerSave"));
  struct Case {
    const char* value;
    bool checked;
  };
  for (const Case& c : {Case{"True", true}, Case{"On", true}, Case{"", false}, Case{"Off", false}}) {
    SCOPED_TRACE(c.value);
    m_model.options["ReplaceFonts"] = c.value;
    tab->RefreshItems();
    EXPECT_EQ((item.Flags & OPTIF_ECB_CHECKED) != 0, c.checked);
    // The second refresh with an unchanged value must leave the mark alone. An update that flipped
    // the flag instead of setting it from the value would fail here.
    tab->RefreshItems();
    EXPECT_EQ((item.Flags & OPTIF_ECB_CHECKED) != 0, c.checked);
  }
  // The user's toggles: "On"/"Off", or "True"/"False" for such a feature.
  item.Flags |= OPTIF_ECB_CHECKED;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_ECB_CHANGED, &item), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(m_model.options["ReplaceFonts"], "On");
  // With these options the tab has to write the feature's own word, so clearing the box stores
  // "False" and not "Off".
  m_model.optionLists["ReplaceFonts"] = {"False", "True"};
  item.Flags &= ~OPTIF_ECB_CHECKED;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_ECB_CHANGED, &item), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(m_model.options["ReplaceFonts"], "False");
  EXPECT_TRUE(m_dataMgr.choices.empty()) << "no constraint action runs";
}

TEST_F(TreeTabTest, AChoiceGoesThroughTheConstraintsAndARefusalIsPutBack) {
  auto tab = MakeTab();
  OPTITEM& duplex = const_cast<OPTITEM&>(*Find(*tab, "F:Duplex"));
  // Not a real window. The test merely checks that the page's handle arrives at the data manager
  // as the owner.
  HWND page = reinterpret_cast<HWND>(0x1234);
  duplex.Sel = 1;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, &duplex, 0, page), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(m_model.options["Duplex"], "Long");
  EXPECT_EQ(m_dataMgr.owners.back(), page);

  m_dataMgr.refused.insert("Duplex=Short");
  duplex.Sel = 2;
  // Taken away so that the flag found after the call was set by the refusal and not left from the
  // choice before it.
  duplex.Flags &= ~OPTIF_CHANGED;
  // Sel goes from 1 to 2, the model refuses "Short", and the item is set back to 1 for "Long". The
  // answer is still OPTIF_CHANGED, because the common UI already shows the refused option and has
  // to redraw.
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, &duplex, 1, page), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(duplex.Sel, 1) << "the model's value is shown again";
  EXPECT_NE(duplex.Flags & OPTIF_CHANGED, 0u);

  // A number goes in as its decimal text; an option with an open action
  // opens its dialog after the value is set.
  OPTITEM& copies = const_cast<OPTITEM&>(*Find(*tab, "F:Copies"));
  copies.Sel = 12;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, &copies, 3), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(m_dataMgr.choices.back(), "Copies=12");
  // The action hangs on the option "Secure", not on the feature, so index 1 opens the dialog.
  m_model.optionAttributes[{"JobType", "Secure", "*Action:"}] = {"OpenDialog", "DLG_Secure"};
  OPTITEM& job = const_cast<OPTITEM&>(*Find(*tab, "F:JobType"));
  job.Sel = 1;
  Call(*tab, CPSUICB_REASON_SEL_CHANGED, &job, 0);
  EXPECT_EQ(tab->dialogs, std::vector<std::string>{"DLG_Secure"});
}

TEST_F(TreeTabTest, PushButtonsAndExtendedPushesOpenTheirDialogs) {
  auto tab = MakeTab();
  // The sheet window hears PSM_CHANGED after OK, not after Cancel.
  HWND sheet = CreateWindowExW(0, W("Static"), W("sheet"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  // A child of the sheet window, since the tab is handed the page and PSM_CHANGED has to reach the
  // sheet above it.
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_CHILD, 0, 0, 100, 100, sheet, nullptr, nullptr, nullptr);
  // Static because the window procedure below is a lambda without captures, the kind that converts
  // to a function pointer. It keeps its content between runs, hence the clear.
  static std::vector<UINT> heard;
  heard.clear();
  SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == PSM_CHANGED) heard.push_back(m);
    return DefWindowProcW(w, m, wp, lp);
  }));
  const OPTITEM* job = Find(*tab, "F:JobType");
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_EXTPUSH, job, 0, page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(tab->dialogs, std::vector<std::string>{"DLG_Setup"});
  EXPECT_EQ(heard.size(), 1u);
  tab->dialogAnswer = IDCANCEL;
  Call(*tab, CPSUICB_REASON_EXTPUSH, job, 0, page);
  EXPECT_EQ(heard.size(), 1u);

  // "Help" shows the tab's topic from the help file; "Defaults" resets.
  pal::ClearRecordedHtmlHelp();
  m_dataMgr.helpTopic = "advanced.htm";
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, Find(*tab, "F:Help"), 0, page), CPSUICB_ACTION_NONE);
  // The topic is set, yet the button opens nothing without a help file. F1 on the tree view
  // behaves differently and opens the topic alone.
  EXPECT_TRUE(pal::RecordedHtmlHelp().empty()) << "this driver has no help file";
  DestroyWindow(sheet);
}

TEST_F(TreeTabTest, DefaultsSetEveryFeatureWithADefaultWithoutConstraintMessages) {
  // Two values are given, and the first one counts: Duplex must end at "Short", index 2, and not
  // at "None".
  m_model.attributes.features[{"Duplex", "DefaultOption"}] = {"Short", "None"};
  // "ReplaceFonts" has no item of its own, being the check box of "F:TonerSave". The reset still
  // has to reach it and show it on that item.
  m_model.attributes.features[{"ReplaceFonts", "DefaultOption"}] = {"On"};
  m_model.AddFeature("Defaults", {});
  m_dataMgr.inputTypes["Defaults"] = TVOT_PUSHBUTTON;
  Layout("ND_Defaults", 30, 3, "Defaults", {});
  m_dataMgr.layouts["TR_Tree"].children.push_back("ND_Defaults");
  auto tab = MakeTab();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, Find(*tab, "F:Defaults")), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(m_model.options["Duplex"], "Short");
  EXPECT_EQ(m_model.options["ReplaceFonts"], "On");
  // The test calls no refresh itself, so the items have to follow the model within the same
  // callback.
  EXPECT_EQ(Find(*tab, "F:Duplex")->Sel, 2);
  EXPECT_NE(Find(*tab, "F:TonerSave")->Flags & OPTIF_ECB_CHECKED, 0u);
  EXPECT_TRUE(m_dataMgr.choices.empty());
}

TEST_F(TreeTabTest, FocusOnAPushButtonAppendsTheCaptionSuffix) {
  m_dataMgr.suffix = W(" ...");
  m_model.AddFeature("OpenVersions", {});
  m_dataMgr.inputTypes["OpenVersions"] = TVOT_PUSHBUTTON;
  Layout("ND_Versions", 30, 3, "OpenVersions", {});
  m_dataMgr.layouts["TR_Tree"].children.push_back("ND_Versions");
  auto tab = MakeTab();
  tab->GetButtonSubClass()->SetText(W("Help"));
  // Neither this push button nor the list item after it may touch the caption. Only the focus on
  // "Help" turns "Help" into "Help ...".
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, Find(*tab, "F:OpenVersions"));
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, Find(*tab, "F:Duplex"));
  EXPECT_EQ(tab->GetButtonSubClass()->GetText(), W("Help"));
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, Find(*tab, "F:Help"));
  EXPECT_EQ(tab->GetButtonSubClass()->GetText(), W("Help ..."));
}

TEST_F(TreeTabTest, TheTreeViewSubclassGivesHelpAndItsMenuAndLetsTheTreeCleanUp) {
  auto tab = MakeTab();
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, W(""), WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, page, nullptr,
                              nullptr, nullptr);
  m_dataMgr.helpTopic = "tree.htm";
  // Activation: the tab's subclass of the page, the tree view's subclass and
  // equal margins.
  Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
  ASSERT_NE(tab->GetTabSubClass(), nullptr);
  EXPECT_EQ(tab->GetTabSubClass()->GetWnd(), page);
  EXPECT_EQ(tab->GetTreeViewSubClass()->GetWnd(), tree);
  ASSERT_NE(tab->GetTreeViewSubClass()->GetMenu(), nullptr);
  EXPECT_EQ(tab->GetTreeViewSubClass()->GetMenu()->GetName(), "MN_AdvancedContextMenu");
  RECT client{};
  GetClientRect(page, &client);
  RECT placed{};
  GetWindowRect(tree, &placed);
  // The tree view starts at 10, 10. Equal margins take 10 pixels off each side, so width and
  // height are the client area's less 20.
  EXPECT_EQ(placed.right - placed.left, client.right - 20);
  EXPECT_EQ(placed.bottom - placed.top, client.bottom - 20);

  // F1 without a help file opens the topic alone; a right click is taken.
  pal::ClearRecordedHtmlHelp();
  SendMessageW(tree, WM_HELP, 0, 0);
  const auto calls = pal::RecordedHtmlHelp();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, W("::tree.htm"));
  EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
  EXPECT_EQ(SendMessageW(tree, WM_RBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(5, 5)), 0);
  // The context menu, with its help item, pops up at the click.
  Layout("MN_AdvancedContextMenu", Otpf::LayoutType_Menu, 0, "", {"MI_Help"});
  Layout("MI_Help", Otpf::LayoutType_MenuItem, 0, "Help", {});
  // The menu is built when the tree view is subclassed, so the layouts added just above take
  // effect only after this second call.
  tab->SubclassTreeView(tree);
  pal::ScriptedUser user;
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  int shown = 0;
  // Adds up the items of each menu that pops up, so 1 at the end means a single popup holding a
  // single item.
  user.OnMenu([&](pal::ScriptedUser&, HMENU menu) { shown += GetMenuItemCount(menu); });
  EXPECT_EQ(SendMessageW(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(5, 5)), 0);
  // Put back before the test ends, because the scripted user is a local object.
  pal::SetScriptedUser(previous);
  EXPECT_EQ(shown, 1);

  // A second activation replaces the menu; the window keeps one subclass.
  Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
  // Attaching again must not stack a second procedure on the first, or the window's own procedure
  // could no longer be found.
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Otpf::SubClassWndProc));

  // Closing: the tree view's own clean-up still runs after the menu goes.
  DestroyWindow(page);
  // Destroying the page destroys the tree view with it, and its subclass drops the menu at that
  // moment although the tab still lives.
  EXPECT_EQ(tab->GetTreeViewSubClass()->GetMenu(), nullptr);
  EXPECT_FALSE(IsWindow(tree));
}

TEST_F(TreeTabTest, AButtonKeepsTheTabsCaptionAndGrowsToFitIt) {
  auto tab = MakeTab();
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  HWND button = CreateWindowExW(0, W("Button"), W("x"), WS_CHILD, 5, 5, 10, 10, page, nullptr, nullptr, nullptr);
  HWND check = CreateWindowExW(0, W("Static"), W("y"), WS_CHILD, 5, 50, 10, 10, page, nullptr, nullptr, nullptr);
  Otpf::AttachButtonSubClassProc(button, reinterpret_cast<LPARAM>(tab.get()));
  Otpf::AttachButtonSubClassProc(check, reinterpret_cast<LPARAM>(tab.get()));
  // Still the button after the second call, so the "Static" window was passed over because of its
  // class.
  EXPECT_EQ(tab->GetButtonSubClass()->GetWnd(), button);
  tab->GetButtonSubClass()->SetText(W("Printer settings..."));
  SetWindowTextW(button, W("Other"));
  WCHAR text[64] = {};
  GetWindowTextW(button, text, 64);
  EXPECT_EQ(WString(text), W("Printer settings..."));
  // Neither moves nor sizes the button; the message it causes is what makes the subclass fit the
  // button to its caption.
  SetWindowPos(button, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  // As wide as the caption measures in the button's font, and five pixels
  // higher.
  HDC dc = GetDC(button);
  RECT measured{};
  DrawTextW(dc, W("Printer settings..."), -1, &measured, DT_CALCRECT);
  ReleaseDC(button, dc);
  // Makes sure the caption is wider than the 10 pixels the button was created with; otherwise the
  // width check would not prove any growth.
  ASSERT_GT(measured.right, 10);
  RECT rect{};
  GetWindowRect(button, &rect);
  EXPECT_EQ(rect.right - rect.left, measured.right);
  // The button never shrinks below its 10 pixels. A caption measuring 16 high, for example, gives
  // 21.
  EXPECT_EQ(rect.bottom - rect.top, std::max<LONG>(10, measured.bottom + 5));
  DestroyWindow(page);
  // The caption goes with the last button, so a later page does not start with the text of the
  // former one.
  EXPECT_TRUE(tab->GetButtonSubClass()->GetText().empty());
}

// A tab deleted while its page lives: every window it subclassed (the
// buttons, the tree view) is back on its own procedure and names no part of
// the tab, and the page then closes without one subclassed window.
TEST_F(TreeTabTest, ATabDeletedBeforeItsPageTakesEverySubclassBack) {
  auto tab = MakeTab();
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  HWND first = CreateWindowExW(0, W("Button"), W("x"), WS_CHILD, 5, 5, 10, 10, page, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, W("Button"), W("y"), WS_CHILD, 5, 30, 10, 10, page, nullptr, nullptr, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, W(""), WS_CHILD, 5, 60, 100, 100, page, nullptr, nullptr, nullptr);
  // Both procedures are read before anything is attached, as they are what the windows must return
  // to.
  const LONG_PTR buttonProc = GetWindowLongPtrW(first, GWLP_WNDPROC);
  const LONG_PTR treeProc = GetWindowLongPtrW(tree, GWLP_WNDPROC);
  Otpf::AttachButtonSubClassProc(first, reinterpret_cast<LPARAM>(tab.get()));
  Otpf::AttachButtonSubClassProc(second, reinterpret_cast<LPARAM>(tab.get()));
  tab->GetTreeViewSubClass()->Attach(tree);
  // Proves that the second button really was subclassed; without this the comparisons after the
  // deletion could pass without any detaching.
  ASSERT_EQ(GetWindowLongPtrW(second, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Otpf::SubClassWndProc));
  // The windows are still alive here, so the destructors have to hand each one back, both buttons
  // included and not just the one attached last.
  tab.reset();
  for (HWND window : {first, second}) {
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), buttonProc);
    // The property ties a window to its subclass object. Left behind, it would name memory that
    // went away with the tab.
    EXPECT_EQ(GetPropW(window, W("OtpfSubClassInfo")), nullptr);
  }
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_WNDPROC), treeProc);
  EXPECT_EQ(GetPropW(tree, W("OtpfSubClassInfo")), nullptr);
  // The record is global and may hold entries from earlier tests, so it is emptied before the page
  // closes.
  pal::ClearWindowsDestroyedWhileSubclassed();
  // Sends a message through the restored procedure; a subclass still in place would run on the
  // deleted tab.
  SetWindowTextW(first, W("still answers"));
  DestroyWindow(page);
  EXPECT_TRUE(pal::WindowsDestroyedWhileSubclassed().empty());
}

}  // namespace
