// The control creator: the class each layout kind makes, the edit-box and
// click-picture rules, menu entries by name and kind, names the layout does
// not hold, and a display that makes real wrappers.

#include "ui/display/CtrCreator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stdexcept>
#include <typeinfo>

#include "ui/controls/Controls.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/factory/CtrlNameRuleClasses.h"
#include "ui/factory/MenuEntry.h"
#include "ui/display/DspBasic.h"
#include "ui/tabs/PaperOutput.h"

namespace {

// A layout that throws for names it does not hold, as the real one does.
class CreatorLayoutDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  // The count() check runs before the base class's lookup, so an absent name surfaces as
  // std::out_of_range. The unknown-name test relies on that to show the creator turning the
  // exception into null.
  INT32 GetLayoutTypeID(const std::string& name) override {
    if (layout.count(name) == 0) throw std::out_of_range("no layout item " + name);
    return ControlsDataMgr::GetLayoutTypeID(name);
  }
  bool GetFeature(const std::string& name, std::string& feature) override {
    if (layout.count(name) == 0) throw std::out_of_range("no layout item " + name);
    return ControlsDataMgr::GetFeature(name, feature);
  }
  // The answers are fixed and ignore the layout map, so a test decides which of the listed names
  // exist by filling layout. Any other name returns false and leaves names untouched.
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    // CMB_T003_OutputColor is listed here as well as on the tab, so a display that walks both
    // lists meets it twice and has to make it once.
    if (name == "GRP_T003_Copies") {
      names = {"CMB_T003_Inner", "CMB_T003_OutputColor"};
      return true;
    }
    if (name != "TAB_T003_Basic") return false;
    // NOT_IN_LAYOUT is never added to the map, so asking for its kind throws.
    names = {"CMB_T003_OutputColor", "CHK_T003_Collate", "RBN_T003_Single", "GRP_T003_Copies", "NOT_IN_LAYOUT"};
    return true;
  }
};

class CtrCreatorTest : public ottest::ControlsTest {
 protected:
  // The third argument is the display's name; a static text made through here later reports it as
  // its owner.
  std::unique_ptr<Otpf::CCtrlBase> Make(const std::string& name) {
    return m_creator.CreateCtrl(name, nullptr, "TAB_T003_Basic", nullptr);
  }
  // Assigning through operator[] replaces an earlier entry, so a loop can reuse one name with a
  // new kind each turn. The third field is the control's window id, left at 0 because these tests
  // have no window.
  void Item(const std::string& name, INT32 kind, const std::string& feature = "Feature") {
    m_dataMgr.layout[name] = {kind, feature, 0, 0, ""};
  }

  // The order of these members matters: each takes the address of ones declared above it, and
  // destruction runs in reverse, so the creator goes before the data manager and the manager it
  // points to.
  ottest::FakeDeviceModelMgr m_manager;
  CreatorLayoutDataMgr m_dataMgr{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  Otpf::CCtrCreator m_creator{&m_info, &m_dataMgr};
};

// One name serves every case of the table, so only the layout kind changes between turns and a
// differing class can only come from the kind.
TEST_F(CtrCreatorTest, EachLayoutKindMakesItsClass) {
  struct Case {
    INT32 kind;
    // A pointer, since a reference could not stand for "nothing made". It stays valid because
    // type_info objects live until the program ends.
    const std::type_info* type;  // null: nothing made
    int style;
  };
  const Case cases[] = {
      {5, &typeid(Otpf::CStaticText), 0},          {6, &typeid(Otpf::CStaticTextWithGroup), 0},
      {7, &typeid(Otpf::CStaticTextTitle), 3},     {8, &typeid(Otpf::CStaticTextDescription), 0},
      // Combo boxes carry the style of their family.
      {9, &typeid(Otpf::CComboBox), 3},            {10, &typeid(Otpf::CIconicComboBox), 3},
      {11, &typeid(Otpf::CListBox), 3},            {13, &typeid(Otpf::CEditComboBox), 3},
      {14, &typeid(Otpf::CButton), 0},             {15, &typeid(Otpf::CRadioButtons), 3},
      {16, &typeid(Otpf::CRadioButtons_withGroupBox), 0}, {18, &typeid(Otpf::CCheckBox), 0},
      {19, &typeid(Otpf::CSpinEditBox), 3},        {20, &typeid(Otpf::CBitmapCtrl), 3},
      {22, &typeid(Otpf::CIconCtrl), 3},           {23, &typeid(Otpf::CClickIconCtrl), 3},
      {24, &typeid(Otpf::CTimeCtrl), 3},           {25, &typeid(Otpf::CSliderCtrl), 3},
      {29, &typeid(Otpf::CTreeView), 3},           {32, &typeid(Otpf::CStaticControl), 3},
      {0, nullptr, 0},  {1, nullptr, 0},  {2, nullptr, 0},  {3, nullptr, 0},  {4, nullptr, 0},  {17, nullptr, 0},
      {26, nullptr, 0}, {27, nullptr, 0}, {28, nullptr, 0}, {30, nullptr, 0}, {31, nullptr, 0}, {33, nullptr, 0},
  };
  for (const Case& c : cases) {
    Item("ITEM", c.kind);
    std::unique_ptr<Otpf::CCtrlBase> control = Make("ITEM");
    if (c.type == nullptr) {
      EXPECT_EQ(control, nullptr) << "kind " << c.kind;
      continue;
    }
    ASSERT_NE(control, nullptr) << "kind " << c.kind;
    // typeid compares the exact dynamic type, so a class derived from the expected one fails here
    // where a cast would let it pass. The ASSERT above has to come first, because typeid on a
    // dereferenced null pointer throws.
    EXPECT_EQ(typeid(*control), *c.type) << "kind " << c.kind;
    EXPECT_EQ(control->GetStyle(), c.style) << "kind " << c.kind;
    EXPECT_EQ(control->GetName(), "ITEM");
  }
  Item("BTN_T003_Go", 14);
  // A cast is enough here: a class derived from CButton would pass as well.
  EXPECT_NE(dynamic_cast<Otpf::CButton*>(Make("BTN_T003_Go").get()), nullptr);
  Item("ICO_T003_Pic", 23);
  auto icon = Make("ICO_T003_Pic");
  // Borrowed from icon, which has to stay in scope while the position is read.
  auto* clickIcon = dynamic_cast<Otpf::CClickIconCtrl*>(icon.get());
  ASSERT_NE(clickIcon, nullptr);
  EXPECT_EQ(clickIcon->GetIconX(), 8);
  EXPECT_EQ(clickIcon->GetIconY(), 8);
  Item("TXT_T003_Note", 5);
  auto text = Make("TXT_T003_Note");
  EXPECT_EQ(dynamic_cast<Otpf::CStaticText&>(*text).GetOwnerName(), "TAB_T003_Basic");
}

// The match is exact and case-sensitive: "Integer" makes a value box, while "integer" makes
// nothing, as do an unlisted type and a missing attribute.
TEST_F(CtrCreatorTest, EditBoxesFollowTheirInputType) {
  struct Case {
    const char* inputType;  // null: no attribute
    const std::type_info* type;
  };
  const Case cases[] = {
      {"Text", &typeid(Otpf::CEditBox)}, {"Integer", &typeid(Otpf::CEditBox_Value)},
      {"integer", nullptr},              {"Decimal", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The feature name "Box" is what joins the layout entry to the attribute key used below.
    Item("EDT_T003_Box", 12, "Box");
    // Without the erase the last case, which has no attribute, would still find "Decimal" from the
    // turn before and get null for the wrong reason.
    m_manager.attributes.features.erase({"Box", "*InputType:"});
    if (c.inputType != nullptr) m_manager.attributes.features[{"Box", "*InputType:"}] = {c.inputType};
    std::unique_ptr<Otpf::CCtrlBase> control = Make("EDT_T003_Box");
    const char* label = c.inputType != nullptr ? c.inputType : "(none)";
    if (c.type == nullptr) {
      EXPECT_EQ(control, nullptr) << label;
      continue;
    }
    ASSERT_NE(control, nullptr) << label;
    EXPECT_EQ(typeid(*control), *c.type) << label;
  }
  // The loop's last case left the attribute erased, so it is set again; the layout entry from the
  // loop still stands.
  m_manager.attributes.features[{"Box", "*InputType:"}] = {"Integer"};
  auto value = Make("EDT_T003_Box");
  EXPECT_EQ(dynamic_cast<Otpf::CEditBox_Value&>(*value).GetScale(), 1);
}

// The cases fix a precedence: an action of exactly two entries wins whether or not there are
// options, then options give the select-option class, and what remains is a plain click picture.
// One or three entries do not count as an action.
TEST_F(CtrCreatorTest, ClickPicturesFollowTheirActionAndOptions) {
  struct Case {
    std::vector<std::string> actions;  // empty: no attribute
    bool options;
    const std::type_info& type;
  };
  const Case cases[] = {
      {{"OpenDialog", "DLG_D001_Accounting"}, true, typeid(Otpf::CActionBitmap)},
      {{"OpenDialog", "DLG_D001_Accounting"}, false, typeid(Otpf::CActionBitmap)},
      {{"OpenDialog"}, true, typeid(Otpf::CSelectOptionBitmap)},
      {{"a", "b", "c"}, true, typeid(Otpf::CSelectOptionBitmap)},
      {{}, true, typeid(Otpf::CSelectOptionBitmap)},
      {{"a", "b", "c"}, false, typeid(Otpf::CClickBitmap)},
      {{}, false, typeid(Otpf::CClickBitmap)},
  };
  for (const Case& c : cases) {
    Item("BMP_T003_Pic", 21, "Pic");
    // Both the action and the options are cleared each turn. Otherwise the second case, without
    // options, would still see "One" and "Two", and the empty action after "a", "b", "c" would
    // still have three entries.
    m_manager.attributes.features.erase({"Pic", "*Action:"});
    if (!c.actions.empty()) m_manager.attributes.features[{"Pic", "*Action:"}] = c.actions;
    m_manager.optionLists.erase("Pic");
    if (c.options) m_manager.optionLists["Pic"] = {"One", "Two"};
    std::unique_ptr<Otpf::CCtrlBase> control = Make("BMP_T003_Pic");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(typeid(*control), c.type) << c.actions.size() << " actions, options " << c.options;
  }
}

TEST_F(CtrCreatorTest, MenuEntriesByNameAndKind) {
  m_manager.AddFeature("Watermark", {"None", "Draft"});
  m_manager.AddFeature("PaperSize", {"A4"});
  m_manager.AddFeature("Tools", {"Run"});
  // The two-entry action is what turns MI_Tools into a CMenuAction; its layout kind is the same 27
  // as the other items.
  m_manager.attributes.features[{"Tools", "*Action:"}] = {"OpenDialog", "DLG_D001_Accounting"};
  Item("MI_Watermark", 27, "Watermark");
  Item("MI_PaperSize", 27, "PaperSize");
  Item("MI_Tools", 27, "Tools");
  Item("MI_Other", 27, "PaperSize");
  Item("MN_CoverSelectPaper", 26, "PaperSize");
  Item("MN_Other", 26, "PaperSize");
  Item("MS_Line", 28, "");
  struct Case {
    INT32 kind;
    const char* name;
    const std::type_info* type;
  };
  // The kind passed in the call decides, not the one in the layout: MN_CoverSelectPaper is stored
  // as 26 but asked for as 27 gives plain CMenuItems. MI_Other shares PaperSize's feature yet
  // stays plain, so the special class follows the name. Kind 9 is no menu kind and makes nothing
  // even for a known name.
  const Case cases[] = {
      {26, "MN_CoverSelectPaper", &typeid(Otpf::CMenu_SPSelectPaper)},
      {26, "MN_Other", &typeid(Otpf::CMenu)},
      {27, "MN_CoverSelectPaper", &typeid(Otpf::CMenuItems)},
      {27, "MI_Watermark", &typeid(Otpf::CMenuItems_Watermark)},
      {27, "MI_PaperSize", &typeid(Otpf::CMenuItems_PaperSize)},
      {27, "MI_Tools", &typeid(Otpf::CMenuAction)},
      {27, "MI_Other", &typeid(Otpf::CMenuItems)},
      {28, "MS_Line", &typeid(Otpf::CMenuSeparator)},
      {9, "MI_Watermark", nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Otpf::CMenuEntry> entry = m_creator.CreateMenuEntry(nullptr, c.kind, c.name, 40);
    if (c.type == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(typeid(*entry), *c.type) << c.kind << " " << c.name;
    EXPECT_EQ(entry->GetFirstCommandId(), 40);
  }
  // A menu item of a hidden feature makes nothing, by name or by kind.
  m_dataMgr.handlerTable.featureCodes["Watermark"] = 10;
  // Both items were made in the loop above and are still in the layout, so a null now can only
  // come from these codes.
  m_dataMgr.handlerTable.featureCodes["PaperSize"] = 10;
  for (const char* name : {"MI_Watermark", "MI_Other"})
    EXPECT_EQ(m_creator.CreateMenuEntry(nullptr, 27, name, 40), nullptr) << name;
}

TEST_F(CtrCreatorTest, ANameTheLayoutDoesNotHoldMakesNothing) {
  // The layout is empty here, so the lookup throws inside the creator; the exception must end
  // there and come out as null.
  EXPECT_NO_THROW({ EXPECT_EQ(Make("CMB_T099_Unknown"), nullptr); });
  EXPECT_NO_THROW({ EXPECT_EQ(m_creator.CreateMenuEntry(nullptr, 27, "MI_Unknown", 1), nullptr); });
}

TEST_F(CtrCreatorTest, ADisplayMakesRealWrappersForItsLayout) {
  // A real but hidden top-level window, since the wrappers work on child windows found by their
  // ids.
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu parameter carries its id, so 301 here has to equal the id in the
  // layout entry below.
  CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, page,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(301)), nullptr, nullptr);
  m_manager.AddFeature("OutputColor", {"Color", "Mono"});
  m_dataMgr.layout["CMB_T003_OutputColor"] = {9, "OutputColor", 301, 0, ""};
  m_dataMgr.layout["CHK_T003_Collate"] = {18, "Collate", 0, 0, ""};  // not in the model
  // Kind 17 makes no control, so this name is missing from the list checked later.
  m_dataMgr.layout["RBN_T003_Single"] = {17, "OutputColor", 0, 0, ""};
  // A group without a feature of its own, and a control inside it.
  m_dataMgr.layout["GRP_T003_Copies"] = {6, "", 0, 0, ""};
  m_manager.AddFeature("Inner", {"One"});
  m_dataMgr.layout["CMB_T003_Inner"] = {9, "Inner", 302, 0, ""};
  CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE, 0, 20, 50, 12, page,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(302)), nullptr, nullptr);
  // The control is still made with this code, but its window ends up disabled, as checked after
  // InitControls.
  m_dataMgr.handlerTable.featureCodes["OutputColor"] = 9;
  // Combo boxes take a tool tip when the description's switch asks for one.
  m_manager.options["pfsst_UseToolTip"] = "On";
  {
    // The inner block ends the display, and the wrappers it holds, while the page window still
    // exists.
    Otpf::CDspBasic display(&m_info, &m_dataMgr, "TAB_T003_Basic", true);
    display.AttachWnd(page);
    EXPECT_NO_THROW(display.CreateControls());
    // Each control once, the one inside the group too; the group without a
    // feature is the page's own frame; the single radio button and the
    // unknown name make none.
    std::vector<std::string> names;
    for (const auto& control : display.Controls()) names.push_back(control->GetName());
    // The order counts too: the group comes before the control inside it, and the group's second
    // mention of CMB_T003_OutputColor adds nothing. ASSERT is used because the first element is
    // read next.
    ASSERT_EQ(names, (std::vector<std::string>{"CMB_T003_OutputColor", "GRP_T003_Copies", "CMB_T003_Inner"}));
    // The name tables give the output colour its own combo box class.
    EXPECT_EQ(typeid(*display.Controls()[0]), typeid(Otpf::CComboBox_OutputColor));
    // The message is built by hand and handed straight to the display, so no message loop is
    // needed.
    Otpf::CMsgInfo init(WM_INITDIALOG, 0, 0, page);
    display.InitControls(&init);
    // The combo box was created enabled, so a disabled window shows that the wrapper reached the
    // real control.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 301)));
    // The control's tool is registered with the display's tool tip.
    EXPECT_EQ(SendMessageW(display.GetToolTipWnd(), TTM_GETTOOLCOUNT, 0, 0), 2);
  }
  // Destroying the page destroys both child combo boxes with it.
  DestroyWindow(page);
}

}  // namespace
