// The Advanced and Advanced Configuration tabs over the tree tab's doubles:
// what each adds to the tree, its own buttons on a dialog page at two
// display resolutions, the offset-stacking and paper-source rules, the
// security-marking check, the font substitution rows and their Apply.

#include "ui/tabs/DspAdvanced.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include "pal/base/utf.h"
#include "pal/gdi32/devicecontext.h"
#include "pal/user32/dlgtemplate.h"
#include "pal/user32/scripteduser.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "testdata/sealwright/SwbFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"
#include "ui/tabs/DspAdvancedConfiguration.h"
#include "ui/tabs/TreeTabTestSupport.h"

namespace {

using ottest::TreeCstHandler;
using ottest::TreeDataMgr;
using ottest::TreeLayoutItem;

// Wraps either tab class and replaces its dialog opening, so a test can see which dialog a choice
// asks for without one appearing. The constructors are inherited, and the two aliases below are
// made with the same arguments as the real tabs.
template <class Tab>
class AdvRecordingTab : public Tab {
 public:
  using Tab::Tab;
  std::vector<std::string> dialogs;
  // The result handed back for a recorded dialog. It starts as acceptance; a test sets IDCANCEL
  // before the call to play a user who backs out.
  INT64 dialogAnswer = IDOK;
  INT64 OpenDialogByName(const std::string& dialog, HWND) override {
    dialogs.push_back(dialog);
    return dialogAnswer;
  }
};
using TestAdvanced = AdvRecordingTab<Otpf::CDspAdvanced>;
using TestAdvancedConfiguration = AdvRecordingTab<Otpf::CDspAdvancedConfiguration>;

// Notifications that reached a test page's dialog procedure.
std::vector<UINT> g_advPageNotifications;

// The codes go to a global because a plain dialog procedure has no fixture to write to. Codes
// therefore add up over pages and tests, and a test that compares them clears the vector first.
// TRUE on WM_INITDIALOG leaves the first focus to the dialog manager; FALSE on the other messages
// leaves them to default handling.
INT_PTR CALLBACK AdvPageProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) g_advPageNotifications.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The sheet window that holds the test pages.
HWND AdvSheet() {
  // One window serves the pages of the whole run, since a WS_CHILD page needs a parent. IsWindow
  // covers the case that something destroyed it in between: a stale handle would make the next
  // page's creation fail.
  static HWND sheet = nullptr;
  if (sheet == nullptr || !IsWindow(sheet))
    sheet = CreateWindowExW(0, W("Static"), W("sheet"), WS_OVERLAPPED, 0, 0, 800, 700, nullptr, nullptr, nullptr,
                            nullptr);
  return sheet;
}

// A page laid out as the common UI's tree-view page, or an empty one.
HWND MakeAdvPage(bool withControls) {
  // The page gets its size in dialog units and its font through DS_SETFONT. Its pixel size then
  // follows the font and the display resolution, which lets the layout test run the same template
  // at 96 and 144 dpi.
  pal::dlg::DialogTemplate page;
  page.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  page.cx = 252;
  page.cy = 218;
  page.pointSize = 8;
  page.typeface = u"MS Shell Dlg";
  if (withControls) {
    pal::dlg::DialogItem tree;
    // The ids matter to the tests: with 1000 for the tree and 1001 for the combo box, the tab's
    // own buttons are expected from 1002 on.
    tree.id = 1000;
    tree.windowClass = pal::dlg::SzOrOrd::Text(u"SysTreeView32");
    tree.style = WS_CHILD | WS_VISIBLE;
    tree.x = 7;
    tree.y = 7;
    tree.cx = 238;
    tree.cy = 150;
    page.items.push_back(tree);
    // Copying the tree keeps its x of 7, and the lines below replace the rest. The y of 164 is the
    // tree's 7 + 150 plus a gap of 7. The new style drops WS_VISIBLE, so the combo box exists on
    // the page but is not shown.
    pal::dlg::DialogItem combo = tree;
    combo.id = 1001;
    combo.windowClass = pal::dlg::SzOrOrd::Ordinal(pal::dlg::kClassComboBox);
    combo.style = WS_CHILD | CBS_DROPDOWNLIST;
    combo.y = 164;
    combo.cx = 160;
    combo.cy = 100;
    page.items.push_back(combo);
  }
  // The template bytes have to live only until the creation call returns, as the dialog manager
  // reads them during that call. A local vector is therefore enough.
  const std::vector<BYTE> bytes = pal::dlg::WriteDialogTemplateEx(page);
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), AdvSheet(),
                                    &AdvPageProc, 0);
}

// Gives a child's rectangle in the page's client coordinates, the same system as GetClientRect and
// MapDialogRect. Only the top left corner is converted; the size is taken from the screen
// rectangle, which a shift of origin does not change.
RECT AdvChildRect(HWND page, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  POINT topLeft{rect.left, rect.top};
  ScreenToClient(page, &topLeft);
  return RECT{topLeft.x, topLeft.y, topLeft.x + rect.right - rect.left, topLeft.y + rect.bottom - rect.top};
}

// Strict comparisons mean that rectangles which merely touch do not overlap: spans 0 to 10 and 10
// to 20 fail on 10 < 10. A gap between two buttons therefore needs a check of its own.
bool AdvOverlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared ground of both tab fixtures. The helpers fill the model and data manager doubles, a
// derived fixture then builds its tab over them, and Call plays the common UI by sending callback
// reasons to that tab.
class AdvTabsTestBase : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    m_info.permission = true;
  }
  // The resolution is set outside the fixture, so it is put back here rather than at the end of
  // the layout test. An ASSERT that leaves that test during its 144 dpi round would otherwise pass
  // 144 on to the next test.
  void TearDown() override { pal::SetDisplayDpi(96, 96); }

  // Stores a layout under its name, replacing an earlier one of that name. Kids are given as
  // names, so a parent can be entered before its children, as both SetUp methods do.
  void Layout(const std::string& name, INT32 type, INT32 level, std::string feature, std::vector<std::string> kids) {
    m_dataMgr.layouts[name] = TreeLayoutItem{type, level, std::move(feature), std::move(kids)};
  }
  // Adds a feature shown as a drop-down list, whose item selection is an index into the options.
  // Kind 1 marks a document feature and kind 2 a printer property; the tree tests rely on that
  // difference for features that no layout places.
  void List(const std::string& feature, std::vector<std::string> options, DWORD kind = 1) {
    m_model.AddFeature(feature, std::move(options));
    m_dataMgr.inputTypes[feature] = TVOT_COMBOBOX;
    m_dataMgr.featureTypes[feature] = kind;
  }
  // Adds a numeric feature with a range of 0 to 999. It has no options, so the item's selection is
  // the number itself: a value of "2" shows as Sel 2, not as the third entry of a list.
  void Number(const std::string& feature, const std::string& value) {
    m_model.AddFeature(feature, {});
    m_model.options[feature] = value;
    m_dataMgr.inputTypes[feature] = TVOT_UDARROW;
    m_model.attributes.features[{feature, "*MinValue:"}] = {"0"};
    m_model.attributes.features[{feature, "*MaxValue:"}] = {"999"};
  }
  void Push(const std::string& feature) {
    m_model.AddFeature(feature, {});
    m_dataMgr.inputTypes[feature] = TVOT_PUSHBUTTON;
    m_dataMgr.featureTypes[feature] = 2;
  }

  // The doubles build item names that tell where a name came from: "F:" and the feature for a
  // feature item, "S" and the number for a layout with a name id. ND_T007_Detail with id 103 is
  // thus found as "S103".
  static std::string Name(const OPTITEM& item) { return pal::utf::ToUtf8(WStringView(item.pName)); }
  // Returns the first item of that name, or null. The pointer leads into the tab's own item
  // vector, so writing Sel or Flags through it acts like the common UI's edit; it holds only as
  // long as the tab keeps that vector in place.
  static OPTITEM* Find(Otpf::CDspTreeTab& tab, const std::string& name) {
    for (OPTITEM& item : tab.GetOptItems())
      if (Name(item) == name) return &item;
    return nullptr;
  }
  // Builds the parameter block that the common UI passes to a sheet's callback. The tab arrives
  // here as a CDspTreeTab reference, so UserData holds the base class address even for the
  // recording subclasses. The page may stay null for reasons that need no window.
  static LONG Call(Otpf::CDspTreeTab& tab, WORD reason, OPTITEM* item, LONG oldSel = 0, HWND page = nullptr) {
    CPSUICBPARAM block{};
    block.cbSize = sizeof(block);
    block.Reason = reason;
    block.hDlg = page;
    block.pCurItem = item;
    block.OldSel = oldSel;
    block.UserData = reinterpret_cast<ULONG_PTR>(&tab);
    return Otpf::CDspTreeTab::CpsuiCallback(&block);
  }

  // The order of these members matters: m_dataMgr takes the addresses of the model and the
  // handler, so both are declared before it and outlive it.
  ottest::FakeDeviceModelMgr m_model;
  TreeCstHandler m_handler;
  TreeDataMgr m_dataMgr{&m_model, &m_handler};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// ---------------------------------------------------------------------------------------------
// The Advanced tab

class AdvancedTabTest : public AdvTabsTestBase, protected ottest::SampleManager {
 protected:
  // Sets up a document sheet whose tree has a heading with nine features and an empty detail node.
  // The tests address these layouts by exact name, and the tab must be made after the base SetUp
  // has granted permission.
  void SetUp() override {
    AdvTabsTestBase::SetUp();
    Layout("TAB_T007_Advanced", 1, 1, "", {"TR_T007_Advanced"});
    Layout("TR_T007_Advanced", 29, 2, "", {"ND_T007_DocumentOption", "ND_T007_Detail"});
    // The heading names a feature of its own, which it does not show.
    Layout("ND_T007_DocumentOption", 30, 3, "JobType",
           {"ND_Copies", "ND_Offset", "ND_Tray", "ND_Res", "ND_Region", "ND_Monitor", "ND_Margins", "ND_Versions",
            "ND_Help"});
    Layout("ND_Copies", 30, 4, "Copies", {});
    Layout("ND_Offset", 30, 4, "OffsetStacking", {});
    Layout("ND_Tray", 30, 4, "PaperTraySelectionMethod", {});
    Layout("ND_Res", 30, 4, "RESDLL", {});
    Layout("ND_Region", 30, 4, "PageRegion", {});
    Layout("ND_Monitor", 30, 4, "UseDocumentMonitor", {});
    Layout("ND_Margins", 30, 4, "OpenMargins", {});
    Layout("ND_Versions", 30, 4, "OpenVersions", {});
    Layout("ND_Help", 30, 4, "Help", {});
    Layout("ND_T007_Detail", 30, 3, "", {});
    // The three button layouts are not among the children of the tab or the tree. They become
    // windows on the page and not tree items, and the tab has to find them by another way than the
    // tree walk.
    Layout("BTN_T007_Versions", 14, 2, "OpenVersions", {});
    Layout("BTN_T007_Defaults", 14, 2, "Defaults", {});
    Layout("BTN_T007_Help", 14, 2, "Help", {});
    m_dataMgr.names = {{"TAB_T007_Advanced", 100}, {"TR_T007_Advanced", 101}, {"ND_T007_DocumentOption", 102},
                       {"ND_T007_Detail", 103}};
    m_dataMgr.topLevels["DOCPROP"] = {"TAB_T007_Advanced"};
    m_dataMgr.descriptionStrings[8235] = W("copies");

    List("JobType", {"Normal", "Secure"});
    Number("Copies", "2");
    List("OffsetStacking", {"Off", "OffsetPerPage", "OffsetPerCollate"});
    List("PaperTraySelectionMethod", {"Auto", "Application"});
    List("RESDLL", {"StringRes"});
    List("PageRegion", {"A4"});
    List("UseDocumentMonitor", {"Off", "On"});
    // One feature of each kind that no layout names: Unplaced is a document feature, PrinterThing
    // a printer property. Each sheet kind is expected to pick up one of them and leave out the
    // other.
    List("Unplaced", {"P", "Q"});
    List("PrinterThing", {"On"}, 2);
    // These features serve the rules under test and are no part of the tree. Kind 2 keeps them out
    // of the unplaced document features, which would otherwise push in next to the detail node.
    for (const char* helper : {"InputBin", "DefaultSource", "PDLKind", "Sealwright", "CurrentDisplay"})
      List(helper, {}, 2);
    m_model.optionLists["InputBin"] = {"Auto", "Tray1"};
    m_model.options["InputBin"] = "Tray1";
    m_model.options["PDLKind"] = "PCL";
    for (const char* push : {"OpenMargins", "OpenVersions", "Help", "Defaults", "ActSetup"}) Push(push);
    m_model.attributes.features[{"Defaults", "*Action:"}] = {"Default"};
  }

  // Makes and initialises the tab over the current state of the fixture, so permission, sheet kind
  // and features are set before the call. The tab gets the addresses of m_info and m_dataMgr, not
  // copies made here, and a test may still alter those while the tab lives.
  std::unique_ptr<TestAdvanced> MakeTab() {
    auto tab = std::make_unique<TestAdvanced>(&m_info, &m_dataMgr, "TAB_T007_Advanced", true);
    tab->Init();
    // Every choice on the tab goes through its hiding handler.
    m_dataMgr.expectedHandler = tab->GetHidingHandler();
    return tab;
  }
};

// State 10 is the handler's answer for a hidden feature, and it wins over the wrapped handler:
// RESDLL is 0 there but comes back as 10. Copies passes through as 9, and Other, which the wrapped
// handler has no entry for, as 0. UseDocumentMonitor is hidden only while the monitor is missing.
TEST_F(AdvancedTabTest, TheHidingHandlerHidesItsFeaturesAndAsksTheWrappedOneForTheRest) {
  m_handler.featureStates = {{"Copies", 9}, {"UseDocumentMonitor", 0}, {"RESDLL", 0}};
  struct Case {
    const char* feature;
    bool monitor;
    DWORD state;
  };
  const Case cases[] = {
      {"RESDLL", true, 10},          {"PageRegion", true, 10},     {"UseDocumentMonitor", false, 10},
      {"UseDocumentMonitor", true, 0}, {"Copies", false, 9},       {"Other", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + (c.monitor ? " with" : " without") + " the document monitor");
    Otpf::CCstHandler_Brindle handler(&m_handler, c.monitor);
    EXPECT_EQ(handler.GetFeatureState(c.feature), c.state);
  }
}

TEST_F(AdvancedTabTest, TheTreeHasItsHeadingCopiesUnitHiddenFeaturesAndUnplacedFeatures) {
  auto tab = MakeTab();
  ASSERT_NE(tab->GetHidingHandler(), nullptr);
  EXPECT_EQ(tab->GetConstraintHandler(), tab->GetHidingHandler());
  // No document-monitor client is installed here.
  EXPECT_FALSE(tab->GetHidingHandler()->IsDocMonAvailable());

  // A heading, whatever feature its layout names (whose name it shows).
  const OPTITEM& heading = tab->GetOptItems().front();
  EXPECT_EQ(Name(heading), "F:JobType");
  EXPECT_EQ(heading.pOptType, nullptr);
  EXPECT_EQ(heading.Sel, 64066);
  // The heading's layout has level 3 and its item level 1, so the tab and tree levels above it are
  // not counted.
  EXPECT_EQ(heading.Level, 1);

  const OPTITEM* copies = Find(*tab, "F:Copies");
  ASSERT_NE(copies, nullptr);
  // The first option parameter of a numeric item holds its unit text, here the string that SetUp
  // stored under 8235.
  EXPECT_EQ(WString(copies->pOptType->pOptParam[0].pData), W("copies"));
  EXPECT_EQ(copies->Sel, 2);

  // Hidden features stay in the item list and carry OPTIF_HIDE, so the lookup has to succeed
  // before the flag is tested.
  for (const char* hidden : {"F:RESDLL", "F:PageRegion", "F:UseDocumentMonitor"}) {
    SCOPED_TRACE(hidden);
    ASSERT_NE(Find(*tab, hidden), nullptr);
    EXPECT_NE(Find(*tab, hidden)->Flags & OPTIF_HIDE, 0u);
  }
  EXPECT_EQ(Find(*tab, "F:OffsetStacking")->Flags & OPTIF_HIDE, 0u);

  // Document features that no layout shows follow the detail node, one
  // level below it; printer properties do not.
  const std::vector<OPTITEM>& items = tab->GetOptItems();
  const auto detail = std::find_if(items.begin(), items.end(), [](const OPTITEM& i) { return Name(i) == "S103"; });
  ASSERT_NE(detail, items.end());
  // The neighbour is checked against the end before it is read, because the detail node would be
  // the last item if no feature had been added after it.
  ASSERT_NE(detail + 1, items.end());
  EXPECT_EQ(Name(*(detail + 1)), "F:Unplaced");
  EXPECT_EQ((detail + 1)->Level, detail->Level + 1);
  EXPECT_EQ(Find(*tab, "F:PrinterThing"), nullptr);

  // On the device sheet the printer properties that no layout of it shows.
  m_info.sheetKind = Otui::kSheetKindDevice;
  m_dataMgr.topLevels["DEVPROP"] = {"TAB_T007_Advanced"};
  // A second tab is needed because the items were gathered when the first was made. From here on
  // the data manager expects the new tab's handler, so the first tab is not used again.
  auto device = MakeTab();
  EXPECT_NE(Find(*device, "F:PrinterThing"), nullptr);
  EXPECT_EQ(Find(*device, "F:Unplaced"), nullptr);
}

TEST_F(AdvancedTabTest, OffsetStackingOpensItsDialogAndCancelPutsTheOldChoiceBack) {
  auto tab = MakeTab();
  OPTITEM* offset = Find(*tab, "F:OffsetStacking");
  struct Case {
    LONG sel;
    INT64 answer;
    const char* dialog;  // "" for none
    const char* after;
  };
  // The first row chooses entry 1 and cancels, so the value returns to the old selection 0, "Off".
  // The second accepts entry 2 and keeps it. The third chooses "Off", which has nothing to specify
  // and opens no dialog.
  const Case cases[] = {
      {1, IDCANCEL, "DLG_D043_SpecifyPage", "Off"},
      {2, IDOK, "DLG_D044_SpecifyCollate", "OffsetPerCollate"},
      {0, IDOK, "", "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sel);
    // Each round starts from "Off" in both the model and the items, so a choice kept by the round
    // before cannot pass for the result of this one.
    m_model.options["OffsetStacking"] = "Off";
    tab->RefreshItems();
    tab->dialogs.clear();
    tab->dialogAnswer = c.answer;
    offset->Sel = c.sel;
    // The common UI reads every item again after any choice on this tab.
    EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, offset, 0), CPSUICB_ACTION_REINIT_ITEMS);
    EXPECT_EQ(tab->dialogs, c.dialog[0] ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
    EXPECT_EQ(m_model.options["OffsetStacking"], c.after);
  }
  // The extended push opens the dialog of the current value.
  m_model.options["OffsetStacking"] = "OffsetPerPage";
  tab->dialogs.clear();
  tab->dialogAnswer = IDOK;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_EXTPUSH, offset), CPSUICB_ACTION_NONE);
  EXPECT_EQ(tab->dialogs, std::vector<std::string>{"DLG_D043_SpecifyPage"});
}

TEST_F(AdvancedTabTest, ApplicationTraySelectionInAnApplicationsDocumentPropertiesSetsAutomaticTray) {
  struct Case {
    int uiMode;
    const char* language;
    const char* source;
    const char* method;
    const char* inputBin;
  };
  // The first row meets all four conditions: mode 3, PCL, form source and application selection.
  // Each later row breaks exactly one of them and must leave the tray at Tray1, so a rule that
  // dropped a condition would fail on its row.
  const Case cases[] = {
      {3, "PCL", "FormSource", "Application", "Auto"}, {3, "PS", "FormSource", "Application", "Tray1"},
      {2, "PCL", "FormSource", "Application", "Tray1"}, {3, "PCL", "Other", "Application", "Tray1"},
      {3, "PCL", "FormSource", "Auto", "Tray1"},
  };
  auto tab = MakeTab();
  OPTITEM* tray = Find(*tab, "F:PaperTraySelectionMethod");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uiMode) + " " + c.language + " " + c.source + " " + c.method);
    m_info.uiMode = c.uiMode;  // computed once per sheet
    m_model.options["PDLKind"] = c.language;
    m_model.options["DefaultSource"] = c.source;
    // The first row changes the tray to Auto, so it is put back for each round.
    m_model.options["InputBin"] = "Tray1";
    tray->Sel = std::string(c.method) == "Application" ? 1 : 0;
    Call(*tab, CPSUICB_REASON_SEL_CHANGED, tray, 0);
    EXPECT_EQ(m_model.options["InputBin"], c.inputBin);
  }
}

TEST_F(AdvancedTabTest, ItsButtonsSitBelowTheTreeWithoutOverlapAtTwoResolutions) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    // The resolution must change before the tab and the page are made, since the page's pixel size
    // and font are fixed at creation.
    pal::SetDisplayDpi(dpi, dpi);
    auto tab = MakeTab();
    HWND page = MakeAdvPage(true);
    ASSERT_NE(page, nullptr);
    // Activation is the step that creates the buttons on the page and attaches the tab's subclass
    // object. Before it there would be nothing to measure. It also records the tab's name as the
    // current display.
    Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
    EXPECT_EQ(m_model.options["CurrentDisplay"], "TAB_T007_Advanced");
    auto* subClass = dynamic_cast<Otpf::CAdvancedTabSubClass*>(tab->GetTabSubClass());
    ASSERT_NE(subClass, nullptr);
    ASSERT_EQ(subClass->GetButtons().size(), 3u);

    // One rectangle carries four measures. MapDialogRect scales left and right by the horizontal
    // unit and top and bottom by the vertical one, so afterwards left and top are the 7 unit
    // margins, right is a button's width of 50 units and bottom its height of 14.
    RECT unit{7, 7, 50, 14};
    MapDialogRect(page, &unit);
    RECT client{};
    GetClientRect(page, &client);
    // The tree is measured after activation, because activation may have resized it.
    const RECT tree = AdvChildRect(page, GetDlgItem(page, 1000));
    std::map<int, RECT> buttons;  // by id
    for (const auto& [window, button] : subClass->GetButtons()) {
      EXPECT_EQ(GetDlgCtrlID(window), button->GetCtrlId());
      EXPECT_EQ(button->GetWnd(), window);
      EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE, 0);
      EXPECT_EQ(SendMessageW(window, WM_GETFONT, 0, 0), SendMessageW(page, WM_GETFONT, 0, 0));
      EXPECT_NE(SendMessageW(page, WM_GETFONT, 0, 0), 0);
      buttons[button->GetCtrlId()] = AdvChildRect(page, window);
    }
    // Numbered after the page's largest child id.
    ASSERT_EQ(buttons.count(1002) + buttons.count(1003) + buttons.count(1004), 3u);
    const RECT versions = buttons[1002];
    const RECT defaults = buttons[1003];
    const RECT help = buttons[1004];
    for (const RECT& button : {versions, defaults, help}) {
      EXPECT_EQ(button.bottom - button.top, unit.bottom);
      EXPECT_GE(button.top, tree.bottom) << "below the tree";
      EXPECT_LE(button.bottom, client.bottom);
      EXPECT_GE(button.left, 0);
      EXPECT_LE(button.right, client.right);
    }
    EXPECT_FALSE(AdvOverlap(versions, defaults));
    EXPECT_FALSE(AdvOverlap(defaults, help));
    EXPECT_FALSE(AdvOverlap(versions, help));
    EXPECT_EQ(versions.left, unit.left);
    EXPECT_EQ(defaults.right - defaults.left, unit.right);
    EXPECT_LT(defaults.right, help.left) << "a gap between Defaults and Help";
    // Two pixels of tolerance allow for rounding when dialog units become pixels.
    EXPECT_NEAR(client.right - help.right, unit.left, 2);
    EXPECT_NEAR(client.bottom - help.bottom, unit.top, 2);
    // Seven dialog units between the tree and the row of buttons.
    EXPECT_NEAR(help.top - tree.bottom, unit.top, 2);

    // The tab's own buttons keep their captions.
    for (const auto& [window, button] : subClass->GetButtons()) {
      // Offers each of the tab's own buttons to the procedure that adopts the common UI's button.
      // It must refuse them, or their captions would change with the focused item. The pointer is
      // cast to the base class first, matching the type that Call passes.
      Otpf::AttachButtonSubClassProc(window, reinterpret_cast<LPARAM>(static_cast<Otpf::CDspTreeTab*>(tab.get())));
      EXPECT_NE(tab->GetButtonSubClass()->GetWnd(), window);
    }
    // The page goes before the tab, which is destroyed at the end of the round. With a tree view
    // on the page, the tab has more attached to it than its own buttons.
    DestroyWindow(page);
  }
}

TEST_F(AdvancedTabTest, APageWithoutChildrenStillGetsItsButtons) {
  auto tab = MakeTab();
  HWND page = MakeAdvPage(false);
  ASSERT_NE(page, nullptr);
  Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
  auto* subClass = dynamic_cast<Otpf::CAdvancedTabSubClass*>(tab->GetTabSubClass());
  ASSERT_NE(subClass, nullptr);
  std::vector<int> ids;
  for (const auto& [window, button] : subClass->GetButtons()) ids.push_back(GetDlgCtrlID(window));
  // The buttons are gathered in the container's order, which need not follow their ids. With no
  // children the largest id counts as 0, so numbering starts at 1.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  DestroyWindow(page);
}

TEST_F(AdvancedTabTest, WithoutPermissionDefaultsIsDisabledAndTheButtonsGoWithTheTab) {
  m_info.permission = false;
  auto tab = MakeTab();
  // A page without a tree view: nothing else of the tab is attached to it,
  // so the tab can go before the page does.
  HWND page = MakeAdvPage(false);
  Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
  auto* subClass = dynamic_cast<Otpf::CAdvancedTabSubClass*>(tab->GetTabSubClass());
  ASSERT_NE(subClass, nullptr);
  // The handles are copied out because the subclass object and its button list go away with the
  // tab, while the test still has to ask about the windows.
  std::vector<HWND> windows;
  for (const auto& [window, button] : subClass->GetButtons()) {
    windows.push_back(window);
    // Help stays usable; Versions follows the push buttons' own rule (it
    // opens nothing here).
    const std::string feature = button->GetFeatureName();
    if (feature == "Defaults" || feature == "Help") {
      // One comparison covers both buttons: the right side is false for Defaults, which must be
      // disabled, and true for Help, which must be enabled.
      EXPECT_EQ(IsWindowEnabled(window) != FALSE, feature == "Help") << feature;
    }
  }
  // Destroying the tab must take its button windows along but leave the page, which the test made
  // and destroys itself.
  tab.reset();
  for (HWND window : windows) EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindow(page));
  DestroyWindow(page);
}

TEST_F(AdvancedTabTest, DefaultsActivatesThePageAgainAndAClickElsewhereShowsTheMenu) {
  auto tab = MakeTab();
  HWND page = MakeAdvPage(true);
  Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
  HWND defaults = GetDlgItem(page, 1003);
  ASSERT_NE(defaults, nullptr);
  // Drops codes left by the activation above or by earlier tests, so that the comparison sees just
  // what the click caused.
  g_advPageNotifications.clear();
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), reinterpret_cast<LPARAM>(defaults));
  EXPECT_EQ(g_advPageNotifications, std::vector<UINT>{static_cast<UINT>(PSN_SETACTIVE)});

  // The menu's layouts are added after the tab has been made and activated, so the tab has to read
  // them at the time of the click.
  Layout("MN_AdvancedContextMenu", Otpf::LayoutType_Menu, 0, "", {"MI_Help"});
  Layout("MI_Help", Otpf::LayoutType_MenuItem, 0, "Help", {});
  pal::ScriptedUser user;
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  int shown = 0;
  // Adds up the items of each menu shown. A total of 1 therefore means that the menu came up and
  // held the single Help entry; no menu would leave 0.
  user.OnMenu([&](pal::ScriptedUser&, HMENU menu) { shown += GetMenuItemCount(menu); });
  RECT rect{};
  GetWindowRect(page, &rect);
  // The message takes screen coordinates, hence the window rectangle. Two pixels in from the top
  // right corner lies in the 7 unit border around the tree, so the click falls on the page itself.
  const LRESULT answer =
      SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(rect.right - 2, rect.top + 2));
  // The script object is a local, so the previous one is put back before the checks; the
  // registered pointer would otherwise outlive it.
  pal::SetScriptedUser(previous);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(shown, 1);
  DestroyWindow(page);
}

TEST_F(AdvancedTabTest, SecurityMarkingStaysOnOnlyWhenItsModuleTakesThePrinter) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  m_info.printer = Printer();
  m_model.attributes.globals["*CapSupport_ENABLE_SWB_INTERACTION:"] = "True";
  struct Case {
    bool installed;
    const char* listed;  // the drivers the module takes
    const char* after;
  };
  // The row without the module has to come first, because nothing removes the fake again between
  // rounds. The other two differ only in the printer listed: marking stays on for the list with
  // 4500 and goes off for the one with 6500.
  const Case cases[] = {
      {false, "", "Off"},
      {true, "\"OT MultiOffice 6500\"", "Off"},
      {true, "\"OT MultiOffice 4500\"", "On"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    if (c.installed) {
      ASSERT_TRUE(ottest::InstallSwbFake());
      // The counter moves only in rows that install the module, so the second row uses TYPE_1 and
      // the third TYPE_2, and each printer list is entered under a name of its own.
      ASSERT_TRUE(ottest::SetSwbPrinters(("TYPE_" + std::to_string(++round)).c_str(), c.listed));
    }
    m_model.options["Sealwright"] = "On";
    auto tab = MakeTab();
    // Checked on the page's first activation, once.
    HWND page = MakeAdvPage(true);
    Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
    EXPECT_EQ(m_model.options["Sealwright"], c.after);
    // Turning the marking on again and activating once more shows that the check does not repeat:
    // even the rows that went "Off" before now stay "On". The check belongs to the tab's life,
    // which is why each round makes a new one.
    m_model.options["Sealwright"] = "On";
    Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
    EXPECT_EQ(m_model.options["Sealwright"], "On");
    DestroyWindow(page);
  }
}

TEST_F(AdvancedTabTest, SetupButtonsAreCaptionedWithTheSetupText) {
  m_dataMgr.suffix = W("...");
  auto tab = MakeTab();
  struct Case {
    const char* item;
    const char* caption;
  };
  // OpenMargins borrows the caption of ActSetup plus the suffix, while Versions and Help keep
  // their own names without it. Copies is no push button, so its caption is empty.
  const Case cases[] = {{"F:OpenMargins", "F:ActSetup..."}, {"F:OpenVersions", "F:OpenVersions"}, {"F:Help", "F:Help"},
                        {"F:Copies", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // A known old text makes the empty result for Copies meaningful: the caption was cleared, not
    // merely left unset.
    tab->GetButtonSubClass()->SetText(W("old"));
    Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, Find(*tab, c.item));
    EXPECT_EQ(pal::utf::ToUtf8(WStringView(tab->GetButtonSubClass()->GetText())), c.caption);
  }
}

// ---------------------------------------------------------------------------------------------
// The Advanced Configuration tab

// The font substitution table until the real one is there: TrueType font
// to device font, with its saves counted.
class AdvFakeFontTable : public Otpf::CFontSubstitute {
 public:
  HRESULT GetDeviceFontChoices(std::list<WString>& names) override {
    // The order fixes the selections in the tests: 0 is no substitution, 1 is Courier and 2 is
    // Arial Device.
    names = {W("No substitution"), W("Courier"), W("Arial Device")};
    return S_OK;
  }
  HRESULT GetTrueTypeFonts(std::list<WString>& names) override {
    if (failFonts) return E_FAIL;
    names = {W("Arial"), W("Times New Roman")};
    return S_OK;
  }
  HRESULT GetSubstitution(const WString& trueType, WString& device) override {
    // A font without an entry answers S_FALSE together with the text of the first choice, so its
    // row can be matched to selection 0 like any other.
    const auto it = table.find(trueType);
    device = it == table.end() ? W("No substitution") : it->second;
    return it == table.end() ? S_FALSE : S_OK;
  }
  HRESULT SetSubstitution(const WString& trueType, const WString& device) override {
    // Logged before the branch, so a removal leaves a trace too, as the font's name with "=No
    // substitution".
    sets.push_back(trueType + W("=") + device);
    if (device == W("No substitution"))
      table.erase(trueType);
    else
      table[trueType] = device;
    return S_OK;
  }
  void SaveTable() override { ++saves; }
  void LoadTable() override { ++loads; }
  // The defaults differ from the starting table for both fonts: Arial loses its entry and Times
  // New Roman gains one. A reset that missed either row would show.
  void SetDefaultTable() override { table = {{W("Times New Roman"), W("Courier")}}; }
  void GetTable(Otpf::FontSubstitutionTable& out) override { out = table; }
  void SetTable(Otpf::FontSubstitutionTable& in) override {
    // The argument is emptied after the copy, so a caller cannot go on using its table once it has
    // handed it over.
    table = in;
    in.clear();
  }
  void AddTrueTypeFont(const WString&) override {}
  void Init() override {}

  Otpf::FontSubstitutionTable table{{W("Arial"), W("Arial Device")}};
  std::vector<WString> sets;
  int saves = 0;
  int loads = 0;
  bool failFonts = false;
};

class AdvancedConfigurationTabTest : public AdvTabsTestBase, protected ottest::SampleManager {
 protected:
  void SetUp() override {
    AdvTabsTestBase::SetUp();
    m_info.sheetKind = Otui::kSheetKindDevice;
    Layout("TAB_T008_AdvancedConfiguration", 1, 1, "", {"TR_T008"});
    Layout("TR_T008", 29, 2, "", {"ND_Memory", "ND_Timeout", "ND_Account", "ND_Custom", "ND_T008_TrueTypeFontTable"});
    Layout("ND_Memory", 30, 3, "UsedPSMemory", {});
    Layout("ND_Timeout", 30, 3, "JobTimeOut", {});
    Layout("ND_Account", 30, 3, "AccountUser", {});
    Layout("ND_Custom", 30, 3, "OpenCustomPaperSize", {});
    Layout("ND_T008_TrueTypeFontTable", 30, 3, "", {});
    m_dataMgr.names = {{"TAB_T008_AdvancedConfiguration", 110}, {"TR_T008", 111}, {"ND_T008_TrueTypeFontTable", 112}};
    // Gives the unit strings recognisable texts, such as "S35230", which the test of the font
    // table looks for behind the numbers.
    for (UINT id : {35230u, 35231u, 35232u}) m_dataMgr.descriptionStrings[id] = W("S") + pal::utf::ToUtf16(std::to_string(id));
    Number("UsedPSMemory", "32");
    Number("JobTimeOut", "60");
    List("AccountUser", {"Guest", "Named"});
    // This attribute is what sets AccountUser apart from the other features: it makes the item
    // external, and such items stay usable without permission.
    m_model.attributes.features[{"AccountUser", "*OEMDataType:"}] = {"EXTERNAL"};
    Push("OpenCustomPaperSize");
    Push("ActSetup");
    List("DevmodeEmulationDisplaySwitch", {"True", "False"}, 2);
    Otpf::DeviceSettingServices services;
    // Called when a tab asks for its font table. Ownership passes to the caller, and m_table keeps
    // a plain pointer that is valid while that tab lives and is replaced by the next one.
    // m_failFonts is read at this moment, so it must be set before the tab is made.
    services.createFontSubstitute = [this](Otpf::IDataMgr&, HANDLE) -> std::unique_ptr<Otpf::CFontSubstitute> {
      auto table = std::make_unique<AdvFakeFontTable>();
      table->failFonts = m_failFonts;
      m_table = table.get();
      return table;
    };
    Otpf::SetDeviceSettingServices(services);
  }
  void TearDown() override {
    // The installed factory captures this fixture, so it is cleared while the fixture still
    // exists.
    Otpf::SetDeviceSettingServices({});
    AdvTabsTestBase::TearDown();
  }
  std::unique_ptr<TestAdvancedConfiguration> MakeTab() {
    auto tab = std::make_unique<TestAdvancedConfiguration>(&m_info, &m_dataMgr, "TAB_T008_AdvancedConfiguration", true);
    tab->Init();
    return tab;
  }

  AdvFakeFontTable* m_table = nullptr;
  bool m_failFonts = false;
};

TEST_F(AdvancedConfigurationTabTest, TheFontTableShowsOneCollapsedRowPerTrueTypeFont) {
  auto tab = MakeTab();
  ASSERT_NE(m_table, nullptr);
  EXPECT_EQ(m_table->loads, 1);
  const OPTITEM* node = Find(*tab, "S112");
  ASSERT_NE(node, nullptr);
  EXPECT_NE(node->Flags & OPTIF_COLLAPSE, 0u);
  struct Row {
    const char* font;
    LONG sel;
  };
  // Arial starts with an entry for Arial Device, the choice at index 2. Times New Roman has none
  // and falls to index 0.
  for (const Row& row : {Row{"Arial", 2}, Row{"Times New Roman", 0}}) {
    SCOPED_TRACE(row.font);
    const OPTITEM* item = Find(*tab, row.font);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->UserItemID, Otpf::kFontRowItemId);
    EXPECT_EQ(item->UserData, 0u);
    EXPECT_EQ(item->Level, node->Level + 1);
    EXPECT_EQ(item->Sel, row.sel);
    ASSERT_NE(item->pOptType, nullptr);
    EXPECT_EQ(item->pOptType->Type, TVOT_COMBOBOX);
    ASSERT_EQ(item->pOptType->Count, 3);
    EXPECT_EQ(WString(item->pOptType->pOptParam[0].pData), W("No substitution"));
    EXPECT_EQ(WString(item->pOptType->pOptParam[2].pData), W("Arial Device"));
  }
  // The units behind the numbers.
  EXPECT_EQ(WString(Find(*tab, "F:UsedPSMemory")->pOptType->pOptParam[0].pData), W("S35230"));
  EXPECT_EQ(WString(Find(*tab, "F:JobTimeOut")->pOptType->pOptParam[0].pData), W("S35231"));

  // A table that cannot list its fonts gives no rows.
  m_failFonts = true;
  auto without = MakeTab();
  EXPECT_EQ(Find(*without, "Arial"), nullptr);
  EXPECT_NE(Find(*without, "S112"), nullptr);
}

TEST_F(AdvancedConfigurationTabTest, ARowWaitsForApplyWhichStoresOnlyTheChangedRows) {
  auto tab = MakeTab();
  OPTITEM* times = Find(*tab, "Times New Roman");
  OPTITEM* arial = Find(*tab, "Arial");
  times->Sel = 1;
  // The flag marks the row as changed by the user, as the common UI would do. The Arial row below
  // gets a new selection without it, which is how the two kinds of change are told apart.
  times->Flags |= OPTIF_CHANGEONCE;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, times, 0), CPSUICB_ACTION_NONE);
  EXPECT_TRUE(m_table->sets.empty()) << "nothing is stored before Apply";
  // A font row is no feature of the model, so its choice must not reach the data manager either.
  EXPECT_TRUE(m_dataMgr.choices.empty());
  arial->Sel = 0;  // changed by the program, not the user: not written
  Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr);
  EXPECT_EQ(m_table->sets, std::vector<WString>{W("Times New Roman=Courier")});
  EXPECT_EQ(m_table->saves, 1);
  EXPECT_EQ(m_table->table.at(W("Arial")), W("Arial Device"));

  // Choosing no substitution removes the font's entry.
  times->Sel = 0;
  // The flag is not set a second time here, so the row still has to count as changed after the
  // first Apply.
  Call(*tab, CPSUICB_REASON_APPLYNOW, nullptr);
  EXPECT_EQ(m_table->table.count(W("Times New Roman")), 0u);
}

TEST_F(AdvancedConfigurationTabTest, DefaultsPutTheDefaultSubstitutionsBackAndMarkEveryRow) {
  m_model.attributes.features[{"JobTimeOut", "DefaultOption"}] = {"120"};
  auto tab = MakeTab();
  // Clears the marks that building the items may have left, so the flags found later come from the
  // reset.
  for (OPTITEM& item : tab->GetOptItems()) item.Flags &= ~OPTIF_CHANGED;
  EXPECT_TRUE(tab->ResetToDefaults());
  EXPECT_EQ(m_table->table, (Otpf::FontSubstitutionTable{{W("Times New Roman"), W("Courier")}}));
  // The reset saves the table by itself, without waiting for Apply. The selections that follow are
  // the default table seen through the choices: Courier is 1, no entry is 0.
  EXPECT_EQ(m_table->saves, 1);
  EXPECT_EQ(Find(*tab, "Times New Roman")->Sel, 1);
  EXPECT_EQ(Find(*tab, "Arial")->Sel, 0);
  for (const char* row : {"Times New Roman", "Arial"}) EXPECT_NE(Find(*tab, row)->Flags & OPTIF_CHANGED, 0u) << row;
  EXPECT_EQ(m_model.options["JobTimeOut"], "120");
}

TEST_F(AdvancedConfigurationTabTest, PostScriptMemoryReachesTheModelBeforeTheConstraintStep) {
  auto tab = MakeTab();
  OPTITEM* memory = Find(*tab, "F:UsedPSMemory");
  // The selection of a numeric item is its value, so 64 must arrive as "UsedPSMemory=64" both in
  // the model's settings and in the choice passed on after it.
  memory->Sel = 64;
  Call(*tab, CPSUICB_REASON_SEL_CHANGED, memory, 32);
  ASSERT_FALSE(m_dataMgr.sets.empty());
  EXPECT_EQ(m_dataMgr.sets.back(), "UsedPSMemory=64");
  EXPECT_EQ(m_dataMgr.choices, std::vector<std::string>{"UsedPSMemory=64"});
}

TEST_F(AdvancedConfigurationTabTest, WithoutPermissionItsExternalItemsStayUsable) {
  m_info.permission = false;
  auto tab = MakeTab();
  struct Case {
    const char* feature;
    DWORD state;
    BYTE type;
    DWORD flags;
  };
  // For the external feature, state 6 still leaves the item usable and state 7 disables it.
  // JobTimeOut is not external and is disabled even at state 0, and so is an item without a
  // feature name, which is how the font rows arrive here.
  const Case cases[] = {
      {"AccountUser", 0, TVOT_COMBOBOX, 0},          {"AccountUser", 6, TVOT_COMBOBOX, 0},
      {"AccountUser", 7, TVOT_COMBOBOX, OPTIF_DISABLED}, {"JobTimeOut", 0, TVOT_UDARROW, OPTIF_DISABLED},
      {"", 0, TVOT_COMBOBOX, OPTIF_DISABLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + std::to_string(c.state));
    EXPECT_EQ(tab->GetNoPermissionFlags(c.feature, c.state, c.type), c.flags);
  }
  EXPECT_EQ(Find(*tab, "F:AccountUser")->Flags & OPTIF_DISABLED, 0u);
  EXPECT_NE(Find(*tab, "F:JobTimeOut")->Flags & OPTIF_DISABLED, 0u);
  EXPECT_NE(Find(*tab, "Arial")->Flags & OPTIF_DISABLED, 0u) << "the font rows";
}

TEST_F(AdvancedConfigurationTabTest, TheEmulationSwitchFollowsTheDriversConfigurationFile) {
  // The switch is written while a tab is being made, so each half of the test needs its own tab.
  // The first is made with no printer opened by the test and gives "False".
  auto without = MakeTab();
  EXPECT_EQ(m_model.options["DevmodeEmulationDisplaySwitch"], "False");
  ASSERT_NO_FATAL_FAILURE(OpenManager(W("OT MultiOffice 6500"), false));
  // The model must have the printer handle before the second tab is made, since that is when the
  // switch is decided.
  m_model.printer = Printer();
  auto with = MakeTab();
  EXPECT_EQ(m_model.options["DevmodeEmulationDisplaySwitch"], "True");
}

TEST_F(AdvancedConfigurationTabTest, TheCustomSizeButtonIsCaptionedWithTheSetupText) {
  m_dataMgr.suffix = W("...");
  auto tab = MakeTab();
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, Find(*tab, "F:OpenCustomPaperSize"));
  EXPECT_EQ(tab->GetButtonSubClass()->GetText(), W("F:ActSetup..."));
  // Moving the focus from the custom size item to a font row must clear the caption, which the
  // step before left filled.
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, Find(*tab, "Arial"));
  EXPECT_TRUE(tab->GetButtonSubClass()->GetText().empty());
}

TEST_F(AdvancedConfigurationTabTest, TheTreeNameTakesThePrinterNameWithoutFormatting) {
  const WString longName(300, u'x');
  WString pair(254, u'y');
  pair += u"\xD83D\xDE00";  // a character outside the basic plane ends at 256
  struct Case {
    WString text;
    WString printer;
    WString name;
  };
  // Names are cut to 255 code units: 300 become 255. In the last row 254 units and a surrogate
  // pair make 256, and a cut at 255 would keep half of the pair, so the whole character goes and
  // 254 remain.
  const Case cases[] = {
      {W("Settings of %s"), W("Office"), W("Settings of Office")},
      {W("%s %d %n %s"), W("P"), W("P %d %n %s")},  // one placeholder; the rest is text
      {W("No placeholder"), W("P"), W("No placeholder")},
      {W(""), W("Office"), W("Office")},  // the text did not load
      {longName, W("P"), WString(255, u'x')},
      {pair, W("P"), WString(254, u'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pal::utf::ToUtf8(WStringView(c.text)).substr(0, 40));
    EXPECT_EQ(Otpf::MakeItemTreeName(c.text, c.printer), c.name);
  }
  m_info.printerName = W("Office");
  auto tab = MakeTab();
  // The tree's text is "S111" and has no placeholder, so the printer name set above does not
  // appear in it.
  EXPECT_EQ(tab->GetOptItemName(), W("S111"));
}

TEST_F(AdvancedConfigurationTabTest, ARightClickOnThePageShowsTheMenu) {
  Layout("MN_AdvancedContextMenu", Otpf::LayoutType_Menu, 0, "", {"MI_Help"});
  Layout("MI_Help", Otpf::LayoutType_MenuItem, 0, "Help", {});
  auto tab = MakeTab();
  HWND page = MakeAdvPage(true);
  Call(*tab, CPSUICB_REASON_SETACTIVE, nullptr, 0, page);
  // Confirms that this tab attaches its own subclass, so the menu below is shown by a different
  // class than on the Advanced tab.
  ASSERT_NE(dynamic_cast<Otpf::CAdvancedConfigurationTabSubClass*>(tab->GetTabSubClass()), nullptr);
  pal::ScriptedUser user;
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  int shown = 0;
  user.OnMenu([&](pal::ScriptedUser&, HMENU menu) { shown += GetMenuItemCount(menu); });
  RECT rect{};
  GetWindowRect(page, &rect);
  const LRESULT answer =
      SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(rect.right - 2, rect.top + 2));
  pal::SetScriptedUser(previous);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(shown, 1);
  DestroyWindow(page);
}

}  // namespace
