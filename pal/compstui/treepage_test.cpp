// The standard tree-view page as the common UI runs it: the items as a
// tree, the selected item's controls, and the callback with its reasons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include "pal/base/utf.h"
#include "pal/compstui/treepage.h"
#include "pal/compstui/treepages.h"
#include "pal/user32/scripteduser.h"
#include <windows.h>

namespace {

// Everything the sheet reaches by pointer lives in this one object: the sheet points at the items
// and page, the items at their types, the types at their params. It must therefore outlive the
// CommonPropertySheetUIW call. All of it starts zeroed, so a field SetUp leaves alone is null or
// 0.
struct TreePageRun {
  OPTITEM items[7]{};
  OPTTYPE listType{};
  OPTPARAM listParams[3]{};
  OPTTYPE numberType{};
  OPTPARAM numberParams[2]{};
  OPTTYPE pushType{};
  OPTPARAM pushParams[1]{};
  OPTTYPE tonerType{};
  OPTPARAM tonerParams[2]{};
  EXTCHKBOX check{};
  DLGPAGE page{};
  COMPROPSHEETUI sheet{};
  // One line for each callback, in the order they arrive, such as "SEL_CHANGED Size 0->1".
  std::vector<std::string> reasons;
  // The callback's answer to APPLYNOW. A test changes it before the sheet opens to make OK fail.
  LONG applyAnswer = CPSUICB_ACTION_ITEMS_APPLIED;
  HANDLE handle = nullptr;
};
// Lets the two plain callback functions reach the running test's data. They use it without a null
// check, so it has to be set from SetUp until the sheet has returned.
TreePageRun* g_treeRun = nullptr;

// Indexed directly by the callback block's Reason, so the order must follow the CPSUICB_REASON_
// values from 0 (SEL_CHANGED) to 11 (KILLACTIVE).
const char* const kTreePageReasonNames[] = {"SEL_CHANGED", "PUSHBUTTON", "ECB_CHANGED", "DLGPROC",  "UNDO",     "EXTPUSH",
                                    "APPLYNOW",    "SETFOCUS",   "REVERTED",    "ABOUT",    "SETACTIVE", "KILLACTIVE"};

// Reasons that concern the whole page come without an item and are logged with "-", as in
// "APPLYNOW -".
std::string TreeItemName(const OPTITEM* item) {
  return item == nullptr ? std::string("-") : pal::utf::ToUtf8(WStringView(item->pName));
}

// Serves both as the sheet's callback and as the function behind the "Go" push button, so the
// presses land in the same log as the other reasons.
LONG CALLBACK TreePageCallback(PCPSUICBPARAM block) {
  TreePageRun& run = *g_treeRun;
  std::string line = kTreePageReasonNames[block->Reason];
  line += " " + TreeItemName(block->pCurItem);
  // Sel already holds the new choice when the callback runs, and OldSel is the only trace of the
  // former one: going from A4 to Letter logs "0->1".
  if (block->Reason == CPSUICB_REASON_SEL_CHANGED)
    line += " " + std::to_string(block->OldSel) + "->" + std::to_string(block->pCurItem->Sel);
  if (block->Reason == CPSUICB_REASON_ECB_CHANGED)
    line += (block->pCurItem->Flags & OPTIF_ECB_CHECKED) ? " checked" : " unchecked";
  // The block must carry the sheet's own UserData and the caller's own item array, not a copy.
  // Otherwise the flag change below would not reach the page.
  EXPECT_EQ(block->UserData, 77u);
  EXPECT_EQ(block->pOptItem, run.items);
  EXPECT_TRUE(IsWindow(block->hDlg));
  run.reasons.push_back(line);
  if (block->Reason == CPSUICB_REASON_ECB_CHANGED) {
    // The check box brings the hidden item back.
    run.items[5].Flags &= ~OPTIF_HIDE;
    // This answer tells the page that item flags have changed, so it shows the tree again. Both
    // "Hidden" and its child "UnderHidden" then appear.
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  if (block->Reason == CPSUICB_REASON_APPLYNOW) return run.applyAnswer;
  return CPSUICB_ACTION_NONE;
}

// The sheet's owner function. On INIT it adds the tree page, and a null handle from that call
// becomes -1, which reports failure. Other reasons need no work and get 1.
LONG CALLBACK TreePageCaller(PPROPSHEETUI_INFO info, LPARAM) {
  TreePageRun& run = *g_treeRun;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    run.handle = reinterpret_cast<HANDLE>(
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&run.sheet), 0));
    return run.handle != nullptr ? 1 : -1;
  }
  return 1;
}

class TreePageTest : public ::testing::Test {
 protected:
  // Builds a small tree: Group at level 0, five items at level 1 below it, and UnderHidden at
  // level 2 below the hidden item. The tests adjust flags or answers before they open the sheet.
  void SetUp() override {
    g_treeRun = &m_run;
    auto item = [this](int i, const char16_t* name, BYTE level, OPTTYPE* type, LONG sel) {
      OPTITEM& it = m_run.items[i];
      it.cbSize = sizeof(OPTITEM);
      it.Level = level;
      // Without this flag an item does not ask for callbacks. Later flag changes use |= so that it
      // is kept.
      it.Flags = OPTIF_CALLBACK;
      it.pName = const_cast<LPWSTR>(name);
      it.pOptType = type;
      it.Sel = sel;
    };
    // The params array must have at least `count` entries, because each one gets its cbSize here.
    auto type = [](OPTTYPE& t, BYTE kind, OPTPARAM* params, WORD count) {
      t.cbSize = sizeof(OPTTYPE);
      t.Type = kind;
      t.Count = count;
      t.pOptParam = params;
      for (WORD i = 0; i < count; ++i) params[i].cbSize = sizeof(OPTPARAM);
    };
    type(m_run.listType, TVOT_COMBOBOX, m_run.listParams, 3);
    m_run.listParams[0].pData = const_cast<LPWSTR>(u"A4");
    m_run.listParams[1].pData = const_cast<LPWSTR>(u"Letter");
    m_run.listParams[2].pData = const_cast<LPWSTR>(u"Legal");
    // Legal stays in the type's count of 3 but is hidden, so the combo box offers only 2 choices.
    m_run.listParams[2].Flags = OPTPF_HIDE;
    type(m_run.numberType, TVOT_UDARROW, m_run.numberParams, 2);
    // For an up-down type the second param holds the range: IconID is the lowest value and lParam
    // the highest. Copies therefore accepts 1 to 9.
    m_run.numberParams[1].IconID = 1;
    m_run.numberParams[1].lParam = 9;
    type(m_run.pushType, TVOT_PUSHBUTTON, m_run.pushParams, 1);
    // With this style pData holds a function to call, not a text, hence the cast on the next line.
    m_run.pushParams[0].Style = PUSHBUTTON_TYPE_CALLBACK;
    m_run.pushParams[0].pData = reinterpret_cast<LPWSTR>(&TreePageCallback);
    type(m_run.tonerType, TVOT_COMBOBOX, m_run.tonerParams, 2);
    m_run.tonerParams[0].pData = const_cast<LPWSTR>(u"Off");
    m_run.tonerParams[1].pData = const_cast<LPWSTR>(u"On");
    m_run.tonerParams[1].Flags = OPTPF_ICONID_AS_HICON;  // a warning on "On"
    item(0, u"Group", 0, nullptr, 0);
    item(1, u"Size", 1, &m_run.listType, 0);
    item(2, u"Copies", 1, &m_run.numberType, 2);
    item(3, u"Go", 1, &m_run.pushType, 0);
    // Toner starts on option 1, "On", whose param carries an icon. The tree therefore marks it
    // from the start as "2:Toner: On (!)".
    item(4, u"Toner", 1, &m_run.tonerType, 1);
    item(5, u"Hidden", 1, nullptr, 0);
    item(6, u"UnderHidden", 2, nullptr, 0);
    m_run.items[5].Flags |= OPTIF_HIDE;
    m_run.check.cbSize = sizeof(EXTCHKBOX);
    m_run.check.pTitle = const_cast<LPWSTR>(u"Fonts");
    m_run.items[4].pExtChkBox = &m_run.check;
    m_run.page.cbSize = sizeof(DLGPAGE);
    m_run.page.pTabName = const_cast<LPWSTR>(u"Tree tab");
    // The page uses a standard template named by its id, so the test supplies no dialog template
    // of its own.
    m_run.page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
    m_run.sheet.cbSize = sizeof(COMPROPSHEETUI);
    m_run.sheet.UserData = 77;
    m_run.sheet.pfnCallBack = TreePageCallback;
    m_run.sheet.pOptItem = m_run.items;
    m_run.sheet.cOptItem = 7;
    m_run.sheet.pDlgPage = &m_run.page;
    m_run.sheet.cDlgPage = 1;
    m_run.sheet.pOptItemName = const_cast<LPWSTR>(u"Options");
    // The former scripted user is kept so that TearDown can put it back and no script leaks into
    // another test.
    m_previous = pal::SetScriptedUser(&m_user);
  }
  void TearDown() override {
    pal::SetScriptedUser(m_previous);
    g_treeRun = nullptr;
  }

  // Walks the tree through window messages, so it sees what the control really holds and not what
  // the items say.
  static std::vector<std::string> Texts(HWND tree) {
    // Depth first, each as "level:text".
    std::vector<std::string> out;
    // The back of the vector is the top of the stack. Roots are inserted at the front, which
    // leaves the first root at the back, to be visited first.
    std::vector<std::pair<HTREEITEM, int>> stack;
    for (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
      stack.emplace(stack.begin(), item, 0);
    while (!stack.empty()) {
      auto [item, level] = stack.back();
      stack.pop_back();
      WCHAR text[128] = {};
      TVITEMW query{};
      query.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE;
      // Only the overlay bits are asked for. A nonzero overlay is printed as " (!)".
      query.stateMask = TVIS_OVERLAYMASK;
      query.hItem = item;
      query.pszText = text;
      query.cchTextMax = 128;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
      out.push_back(std::to_string(level) + ":" + pal::utf::ToUtf8(WStringView(text)) +
                    ((query.state & TVIS_OVERLAYMASK) ? " (!)" : ""));
      std::vector<HTREEITEM> kids;
      for (HTREEITEM kid = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
           kid; kid = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(kid))))
        kids.push_back(kid);
      // Children go on in reverse so that the first one is popped first: Size is listed before
      // Copies, and UnderHidden directly after Hidden.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, level + 1);
    }
    return out;
  }

  TreePageRun m_run;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previous = nullptr;
};

// Runs one whole session and compares the tree before and after, the items, and the exact order of
// callbacks.
TEST_F(TreePageTest, TheUserWorksTheItemsAndTheCallerHearsEachReasonInOrder) {
  std::vector<std::string> before;
  std::vector<std::string> after;
  // The script runs while CommonPropertySheetUIW below is showing the sheet. A failed ASSERT_
  // leaves only this lambda, so the checks after the call still run.
  m_user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND sheet) {
    ASSERT_TRUE(person.SelectTab(sheet, u"Tree tab"));
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND tree = GetDlgItem(page, pal::cpsui::kTreeId);
    before = Texts(tree);
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Size"));
    HWND combo = GetDlgItem(page, pal::cpsui::kComboId);
    EXPECT_TRUE(IsWindowVisible(combo));
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2) << "a hidden option is not offered";
    EXPECT_TRUE(person.Select(combo, u"Letter"));
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Copies"));
    // 12 lies above the range of 1 to 9. Typing alone changes nothing in the item; the number is
    // judged when the selection moves away.
    EXPECT_TRUE(person.Type(GetDlgItem(page, pal::cpsui::kEditId), u"12"));
    // Leaving the item takes the number within its range only.
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Toner"));
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Copies"));
    EXPECT_EQ(m_run.items[2].Sel, 2);
    // 9 is the top of the range and is taken on leaving, which gives "SEL_CHANGED Copies 2->9".
    EXPECT_TRUE(person.Type(GetDlgItem(page, pal::cpsui::kEditId), u"9"));
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Toner"));
    // Ticking the box makes the callback unhide item 5, so the tree is shown anew before the
    // script goes on to "Go".
    EXPECT_TRUE(person.Check(GetDlgItem(page, pal::cpsui::kExtCheckId)));
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Go"));
    EXPECT_TRUE(person.Click(GetDlgItem(page, pal::cpsui::kPushId)));
    EXPECT_FALSE(person.SelectTreeItem(page, u"Options/Group/Nothing"));
    // Read before OK, while the tree window still exists.
    after = Texts(tree);
    person.PressOk(sheet);
  });
  DWORD result = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, TreePageCaller, 0, &result), CPSUI_OK);
  // UnderHidden is missing although its own flags do not hide it: a hidden item takes everything
  // nested below it along.
  EXPECT_EQ(before, (std::vector<std::string>{"0:Options", "1:Group", "2:Size: A4", "2:Copies: 2", "2:Go",
                                              "2:Toner: On (!)"}));
  EXPECT_EQ(after, (std::vector<std::string>{"0:Options", "1:Group", "2:Size: Letter", "2:Copies: 9", "2:Go",
                                             "2:Toner: On (!)", "2:Hidden", "3:UnderHidden"}));
  EXPECT_EQ(m_run.items[1].Sel, 1);
  EXPECT_EQ(m_run.items[2].Sel, 9);
  // What the user changed is marked for the caller's Apply.
  for (int i : {1, 2, 4}) EXPECT_NE(m_run.items[i].Flags & OPTIF_CHANGEONCE, 0u) << i;
  // Group was never touched, pressing Go changes no value, and Hidden was altered by the callback
  // and not by the user, so none of them is marked.
  for (int i : {0, 3, 5}) EXPECT_EQ(m_run.items[i].Flags & OPTIF_CHANGEONCE, 0u) << i;
  // The refused 12 leaves no line between "SETFOCUS Copies" and "SETFOCUS Toner". The accepted 9
  // is reported before Toner gets the focus, so a pending edit is settled first.
  EXPECT_EQ(m_run.reasons, (std::vector<std::string>{"SETACTIVE -", "SETFOCUS Size", "SEL_CHANGED Size 0->1",
                                                     "SETFOCUS Copies", "SETFOCUS Toner", "SETFOCUS Copies",
                                                     "SEL_CHANGED Copies 2->9", "SETFOCUS Toner",
                                                     "ECB_CHANGED Toner checked", "SETFOCUS Go", "PUSHBUTTON Go",
                                                     "APPLYNOW -"}));
  const auto records = pal::RecordedTreePages();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].templateIds, std::vector<WORD>{DP_STD_TREEVIEWPAGE});
}

// Reads the state of Group before any selection, since selecting a child could open it.
TEST_F(TreePageTest, ACollapsedItemShowsClosedAndItsChildrenCanStillBeReached) {
  m_run.items[0].Flags |= OPTIF_COLLAPSE;
  UINT groupState = 0;
  bool reached = false;
  m_user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND sheet) {
    ASSERT_TRUE(person.SelectTab(sheet, u"Tree tab"));
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND tree = GetDlgItem(page, pal::cpsui::kTreeId);
    HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    TVITEMW query{};
    query.mask = TVIF_HANDLE | TVIF_STATE;
    query.stateMask = TVIS_EXPANDED;
    // Group is the first child of the root that carries the item-tree name.
    query.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    groupState = query.state;
    reached = static_cast<bool>(person.SelectTreeItem(page, u"Options/Group/Size"));
    person.PressCancel(sheet);
  });
  DWORD result = 0;
  CommonPropertySheetUIW(nullptr, TreePageCaller, 0, &result);
  // 0 is also the starting value of groupState, so it is the `reached` check that proves the
  // script ran.
  EXPECT_EQ(groupState & TVIS_EXPANDED, 0u);
  EXPECT_TRUE(reached);
}

// Covers two refusals: the caller turns down OK, and a disabled item turns down the user.
TEST_F(TreePageTest, NoApplyExitKeepsTheSheetOpenAndADisabledItemRefusesTheUser) {
  m_run.applyAnswer = CPSUICB_ACTION_NO_APPLY_EXIT;
  m_run.items[1].Flags |= OPTIF_DISABLED;
  bool stayed = false;
  m_user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND sheet) {
    person.SelectTab(sheet, u"Tree tab");
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    ASSERT_TRUE(person.SelectTreeItem(page, u"Options/Group/Size"));
    // A disabled item can still be selected in the tree, but its combo box takes no choice, so Sel
    // stays 0.
    EXPECT_FALSE(person.Select(GetDlgItem(page, pal::cpsui::kComboId), u"Letter"));
    person.PressOk(sheet);
  });
  // This second script gets its turn only because the refused OK left the sheet open. It cancels,
  // which is why the call ends with CPSUI_CANCEL.
  m_user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND sheet) {
    stayed = true;
    person.PressCancel(sheet);
  });
  DWORD result = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, TreePageCaller, 0, &result), CPSUI_CANCEL);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(m_run.items[1].Sel, 0);
}

}  // namespace
