// The saved-settings tree over a small test layout: which items get nodes,
// of which class, how branches open on the setting's own values, and the
// labels of the node classes. Then the tree of the sample MultiOffice
// 4500's built-in "2-sided booklet".

#include "ui/settings/FavoriteTree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/common/TextHelpers.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/settings/FavoriteDataCache.h"
#include "ui/common/SystemUIInfo.h"

namespace {

// Expected labels are plain UTF-8 literals, so wide text from the controls is converted once here
// and compared as std::string.
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }

// The tree-view's items, one line each, indented by depth: "-" before an
// open branch, "+" before a closed one.
std::vector<std::string> TreeLines(HWND tree) {
  std::vector<Otpf::TreeViewLine> read;
  Otpf::ReadTreeViewLines(tree, read);
  std::vector<std::string> lines;
  // Depth gives two spaces per level and a leaf gets no sign at all. An open branch "Paper" at
  // depth 1 reads "  - Paper", and a leaf below it starts after four spaces.
  for (const Otpf::TreeViewLine& line : read)
    lines.push_back(std::string(static_cast<size_t>(line.depth) * 2, ' ') +
                    (!line.branch ? ""
                     : line.open  ? "- "
                                  : "+ ") +
                    Narrow(line.text));
  return lines;
}

// The layout's tabs and children, and the "*FavoriteName:" and "Name"
// strings of its items.
class FavoriteDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  // The tabs belong to the sheet "DOCPROP"; another sheet name gets false and leaves the caller's
  // list as it was.
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override {
    if (sheet != "DOCPROP") return false;
    names.assign(tabs.begin(), tabs.end());
    return true;
  }
  // A layout that is not in the map gives false, while one mapped to an empty list gives true and
  // no names. The test with an empty "TAB_Saving" relies on that difference.
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = children.find(name);
    if (it == children.end()) return false;
    names.assign(it->second.begin(), it->second.end());
    return true;
  }
  // The kind picks the table, and a name that is not in it falls through to the base class. The
  // same item can therefore have one id as "FavoriteName" and another as "Name".
  bool GetResource(const std::string& name, const std::string& kind, WString& modules, UINT32& id) override {
    const auto& table = kind == "FavoriteName" ? favoriteNames : kind == "Name" ? names : empty;
    const auto it = table.find(name);
    if (it == table.end()) return ControlsDataMgr::GetResource(name, kind, modules, id);
    modules = W("otstrings.dll");
    id = it->second;
    return true;
  }
  // The id alone decides, whatever module list is passed, so string ids must be unique within a
  // test. An unknown id returns false and leaves the text untouched.
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }

  std::vector<std::string> tabs;
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, UINT32> favoriteNames;
  std::map<std::string, UINT32> names;
  // Stays without entries: it gives the table reference in GetResource something to bind to for
  // other kinds, so their lookup misses and goes on to the base class.
  std::map<std::string, UINT32> empty;
  std::map<UINT, WString> strings;
};

// Fixture for trees over a hand-made layout. A test describes features and layout items first,
// then calls Cache() to choose the setting, and last asks for one label with Label() or for the
// whole tree with Build(). Both of these use the current m_cache, so Cache() has to come before
// them.
class FavoriteTreeTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_dialog =
        CreateWindowExW(0, W("Static"), W("Edit"), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // The tree-view is a child of the dialog, so destroying the dialog in TearDown destroys it
    // too.
    m_tree = CreateWindowExW(0, WC_TREEVIEWW, W(""), WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, m_dialog, nullptr, nullptr,
                             nullptr);
    // Labels of lengths depend on "Units", so it starts at "Millimeter" here and the label test
    // switches it. "wmName" starts without a value, which means no watermark.
    Feature("Units", "PickOne", "Millimeter", {"Millimeter", "Inches", "Points"});
    Feature("wmName", "Text", "", {""});
  }
  void TearDown() override {
    // The cache was built on m_data, so it goes first, while the data manager and the fixture's
    // base are still fully set up.
    m_cache.reset();
    DestroyWindow(m_dialog);
    ottest::ControlsTest::TearDown();
  }

  // A feature that saved settings store.
  void Feature(const std::string& name, const std::string& inputType, const std::string& defaultOption,
               const std::vector<std::string>& options, const char* dataType = "OEMDM_MUST") {
    m_manager.AddFeature(name, options);
    // A feature starts with its default as the model's current value as well. An empty default is
    // not written, so the model then keeps what AddFeature left there.
    if (!defaultOption.empty()) m_manager.options[name] = defaultOption;
    m_manager.attributes.features[{name, "*InputType:"}] = {inputType};
    m_manager.attributes.features[{name, "DefaultOption"}] = {defaultOption};
    // The data type takes part in deciding which items get a node; tests pass "TEMPORARY" or
    // "NODATA" for features that are not stored like the rest.
    m_manager.attributes.features[{name, "*OEMDataType:"}] = {dataType};
  }
  void Item(const std::string& name, INT32 kind, const std::string& feature = {}) {
    // Assigning replaces an earlier item of the same name, which lets the label test describe
    // "SPN_Shift" again for each of its rows.
    m_data.layout[name] = {kind, feature, 0, 0, {}, 0};
  }
  // The setting shown: an imported one holding these values.
  Otpf::CFavoriteDataCache& Cache(std::map<std::string, WString> values) {
    // The previous cache dies here. Nodes and trees keep a plain pointer to the cache they were
    // made with, so none of them may be used after the next call.
    m_cache = std::make_unique<Otpf::CFavoriteDataCache>(&m_data);
    auto entry = std::make_unique<Otpf::CFavoriteEntry>();
    entry->name = entry->keyName = W("Mine");
    entry->values = std::move(values);
    m_cache->AddEntry(std::move(entry));
    // The cache may hold other entries besides the new one, so the index is taken from the size
    // after adding: with three entries it is 2.
    m_cache->SetCurrentIndex(static_cast<INT32>(m_cache->Entries().size()) - 1);
    return *m_cache;
  }
  // The node an item of the layout gets (its label made), or none.
  std::unique_ptr<Otpf::CNodeItem_Favorite> Node(const std::string& name, const UINT32* component = nullptr) {
    Otpf::CFavNodeCreator creator(&m_info, &m_data, m_cache.get());
    std::string feature;
    m_data.GetFeature(name, feature);
    // The opened layout stays empty, so this suits items that stand for a value, not those that
    // open a dialog or menu.
    const Otpf::FavoriteLayoutItem item{static_cast<UINT32>(m_data.GetLayoutTypeID(name)), name, feature, {}};
    auto node = creator.CreateNode(m_dialog, item, m_tree, component);
    // There are two ways to get no node: the creator declines the item, or the node's own Create
    // returns false. Both end as a null pointer. The label and the children exist only after
    // Create.
    if (node != nullptr && !node->Create(nullptr)) node.reset();
    return node;
  }
  std::string Label(const std::string& name, const UINT32* component = nullptr) {
    auto node = Node(name, component);
    return node == nullptr ? "<none>" : Narrow(node->GetNodeText());
  }
  std::vector<std::string> Build() {
    // The tree object is local but the window is the fixture's, so the lines are read before the
    // object goes. A test may build twice on the same window and expects just the second tree's
    // items.
    Otpf::CTreeView_Favorite tree(&m_info, &m_data, m_dialog, "TV_D048_FavoriteTreeView", 3, m_cache.get());
    tree.SetTreeWnd(m_tree);
    EXPECT_TRUE(tree.Create(nullptr));
    tree.Init();
    return TreeLines(m_tree);
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Takes the address of m_manager, so it must be declared after it. m_cache comes later still and
  // is therefore destroyed before the data manager it points to.
  FavoriteDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  std::unique_ptr<Otpf::CFavoriteDataCache> m_cache;
  HWND m_dialog = nullptr;
  HWND m_tree = nullptr;
};

TEST_F(FavoriteTreeTest, LabelsShowTheSettingsValuesAsTheSheetWould) {
  Feature("LeftRightShift", "Integer", "0", {"0"});
  Feature("ScaleHorizontal", "Integer", "10000", {"10000"});
  Feature("DelayedPrintTime", "Integer", "0", {"0"});
  Feature("Passcode", "Text", "", {""});
  // The title stays readable and the value is masked: the four characters "abcé" are expected as
  // four stars, although they take five bytes in UTF-8.
  m_manager.attributes.features[{"Passcode", "*Security:"}] = {"Encrypt"};
  Feature("CreepGap", "Integer", "0", {"0"});
  Feature("FinishingSizeShift_HeadTail", "Text", "0", {"0"});
  Feature("CustomPageWidth", "Integer", "2100", {"2100"});
  Feature("PaperSize", "PickOne", "A4", {"A4", "Custom"});
  // Both staple rows hold "Staple4" and expect the text "Off". The one whose default is "Off"
  // expects no star; the one whose default is "Staple1" does.
  Feature("StapleMixed", "PickOne", "Off", {"Off", "Staple1", "Staple4"});
  Feature("StapleOther", "PickOne", "Staple1", {"Off", "Staple1", "Staple4"});
  // The raw names carry what a label must lose: "&" marks, a line break, which joins "Staple" and
  // "mixed", and "[mm]" and "%s". The paper size called "unknown" leaves nothing after the " : ".
  m_data.displayNames = {
      {"LeftRightShift", W("&Shift")}, {"ScaleHorizontal", W("Scale")},    {"DelayedPrintTime", W("Time")},
      {"Passcode", W("Passcode")},     {"CreepGap", W("Gap [mm] %s")},     {"PaperSize", W("Paper size")},
      {"PaperSize.A4", W("A4")},       {"PaperSize.Custom", W("unknown")}, {"StapleMixed", W("Staple\nmixed")},
      {"StapleMixed.Off", W("Off")},   {"StapleOther", W("Staple")},       {"StapleOther.Off", W("Off")},
      {"CustomPageWidth", W("Custom &width")}, {"FinishingSizeShift_HeadTail", W("Head and tail %s")}};
  // Lengths are in tenths of a millimetre: -25 reads -2.5, 254 is 25.4 mm or 1.00 inch, 2100 is
  // 210 mm or 8.27 inches, and -20 is -2 mm or -0.08 inch. Scale is in hundredths of a percent, so
  // 12345 reads 123.45. In the time 0x905 the high byte 9 is the hour and the low byte 5 the
  // minute, padded to "9:05".
  const struct {
    const char* item;
    INT32 kind;
    const char* feature;
    const char* units;
    WString value;  // empty: the default
    const char* label;
  } kCases[] = {
      {"SPN_Shift", Otpf::LayoutType_SpinEditBox, "LeftRightShift", "Millimeter", W("-25"), "*Shift : -2.5"},
      {"SPN_Shift", Otpf::LayoutType_SpinEditBox, "LeftRightShift", "Inches", W("254"), "*Shift : 1.00"},
      {"SPN_Shift", Otpf::LayoutType_SpinEditBox, "LeftRightShift", "Points", W("-25"), "*Shift : -"},
      // The custom paper size in tenths of a millimetre, shown as its dialog shows it.
      {"SPN_Width", Otpf::LayoutType_SpinEditBox, "CustomPageWidth", "Millimeter", W("1000"), "*Custom width : 100.0"},
      {"SPN_Width", Otpf::LayoutType_SpinEditBox, "CustomPageWidth", "Inches", W(""), "Custom width : 8.27"},
      {"SPN_Scale", Otpf::LayoutType_SpinEditBox, "ScaleHorizontal", "Millimeter", W("12345"), "*Scale : 123.45"},
      {"SPN_Scale", Otpf::LayoutType_SpinEditBox, "ScaleHorizontal", "Millimeter", W(""), "Scale : 100.00"},
      {"DTP_Time", Otpf::LayoutType_SpinEditBox, "DelayedPrintTime", "Millimeter", W("0x905"), "*Time : 9:05"},
      {"EDT_Pass", Otpf::LayoutType_EditBox, "Passcode", "Millimeter", W("abc\u00e9"), "*Passcode : ****"},
      {"SPN_Gap", Otpf::LayoutType_SpinEditBox, "CreepGap", "Millimeter", W("3"), "*Gap : 3"},
      // A length the description keeps as text is shown as a length, its
      // title without the range's placeholder.
      {"SPN_HeadTail", Otpf::LayoutType_SpinEditBox, "FinishingSizeShift_HeadTail", "Inches", W("-20"),
       "*Head and tail : -0.08"},
      {"SPN_HeadTail", Otpf::LayoutType_SpinEditBox, "FinishingSizeShift_HeadTail", "Millimeter", W(""),
       "Head and tail : 0.0"},
      {"CMB_Paper", Otpf::LayoutType_ComboBox, "PaperSize", "Millimeter", W("Custom"), "*Paper size : "},
      {"ND_D010_StapleInMenu", Otpf::LayoutType_Node, "StapleMixed", "Millimeter", W("Staple4"), "Staplemixed : Off"},
      {"ND_D010_SECOND_StapleInMenu", Otpf::LayoutType_Node, "StapleOther", "Millimeter", W("Staple4"),
       "*Staple : Off"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.item + std::string(" ") + c.units);
    Item(c.item, c.kind, c.feature);
    m_manager.options["Units"] = c.units;
    std::map<std::string, WString> values;
    // An empty value is left out of the setting instead of being stored as empty text. Such a row
    // must show the feature's default, and without a star.
    if (!c.value.empty()) values[c.feature] = c.value;
    Cache(values);
    EXPECT_EQ(Label(c.item), c.label);
  }
}

TEST_F(FavoriteTreeTest, AColourHasItsThreeBytesAndAFontItsFaceStyleAndSize) {
  Feature("wmColor", "Integer", "0", {"0"});
  Feature("wmLogfont", "Text", "", {""});
  m_data.displayNames = {{"wmColor", W("&Colour")}, {"wmLogfont", W("Font")}};
  // Titles of the font's children and the names of its styles come from these strings, looked up
  // by id.
  m_data.descriptionStrings = {
      {20629, W("Face")}, {20630, W("Size")}, {20631, W("Style")}, {20632, W("Regular")}, {20634, W("Bold")}};
  Item("BTN_Color", Otpf::LayoutType_PushButton, "wmColor");
  Item("BTN_Font", Otpf::LayoutType_PushButton, "wmLogfont");
  // lfHeight -16, lfWeight 700, face "Ab"; the default: lfHeight -16,
  // weight 400, face "Ab".
  const auto font = [](int weight) {
    // The font is a LOGFONTW in memory order, 92 bytes: the height at 0, the weight at 16 and the
    // face name at 28 in UTF-16. The height -16 is F0 FF FF FF in little-endian order, and 700 is
    // 0x2BC, stored as BC 02. The remaining zeros also end the face name.
    std::vector<BYTE> bytes(92, 0);
    bytes[0] = 0xF0, bytes[1] = bytes[2] = bytes[3] = 0xFF;
    bytes[16] = static_cast<BYTE>(weight & 0xFF), bytes[17] = static_cast<BYTE>(weight >> 8);
    bytes[28] = 'A', bytes[30] = 'b';
    std::string hex;
    // Room for two hex digits and the terminating null that snprintf writes; the whole font
    // becomes 184 digits.
    char digits[3];
    for (BYTE b : bytes) std::snprintf(digits, sizeof digits, "%02x", b), hex += digits;
    return hex;
  };
  m_manager.attributes.features[{"wmLogfont", "DefaultOption"}] = {font(400)};
  // The colour has red in its lowest byte, as a COLORREF does: 0xFF8040 splits into red 0x40 = 64,
  // green 0x80 = 128 and blue 0xFF = 255. None of these equals its byte in the default 0, so the
  // three children expect a star.
  Cache({{"wmColor", W("0xFF8040")}, {"wmLogfont", Otpf::Utf8ToWide(font(700))}});
  auto colour = Node("BTN_Color");
  ASSERT_NE(colour, nullptr);
  // The parent is a grouping label: a title with neither value nor star, even though the setting
  // holds the colour.
  EXPECT_EQ(Narrow(colour->GetNodeText()), "Colour");
  std::vector<std::string> children;
  for (const auto& child : colour->GetChildren()) children.push_back(Narrow(child->GetNodeText()));
  EXPECT_EQ(children, (std::vector<std::string>{"*R : 64", "*G : 128", "*B : 255"}));

  auto face = Node("BTN_Font");
  ASSERT_NE(face, nullptr);
  children.clear();
  for (const auto& child : face->GetChildren()) children.push_back(Narrow(child->GetNodeText()));
  // The setting holds the font as one value, but the star is decided per part. Its weight of 700
  // differs from the default's 400, while face and height are the same, so just the style is
  // marked.
  EXPECT_EQ(children, (std::vector<std::string>{"Face : Ab", "*Style : Bold", "Size : -16"}));
}

TEST_F(FavoriteTreeTest, ItemsLeftOutAndBranchesOpenedByTheSettingsOwnValues) {
  Feature("PaperSize", "PickOne", "A4", {"A4", "A3"});
  Feature("Duplex", "PickOne", "None", {"None", "Long"});
  // "Booklet" and "ScratchNote" have the same data type but fare differently: the check box is
  // expected in the tree, the edit box is not.
  Feature("Booklet", "PickOne", "Off", {"Off", "On"}, "TEMPORARY");
  Feature("ScratchNote", "Text", "", {""}, "TEMPORARY");
  Feature("SaveSetting", "PickOne", "None", {"None"}, "NODATA");
  // The one item of "TAB_Saving" opens this dialog and gets no node. The tab is then left without
  // children and is missing from the expected tree, although it has a title.
  m_manager.attributes.features[{"SaveSetting", "*Action:"}] = {"OpenDialog", "DLG_D018_SaveSetting"};
  Feature("OpenFinishing", "PickOne", "None", {"None"}, "NODATA");
  m_manager.attributes.features[{"OpenFinishing", "*Action:"}] = {"OpenDialog", "DLG_Finishing"};
  m_data.displayNames = {{"wmName", W("Watermark")},      {"PaperSize", W("Paper &size")}, {"PaperSize.A4", W("A4")},
                         {"PaperSize.A3", W("A3")},       {"Duplex", W("2-sided")},        {"Duplex.None", W("Off")},
                         {"Duplex.Long", W("Long edge")}, {"Booklet", W("Booklet")},       {"Booklet.Off", W("Off")}};
  m_data.strings = {{900, W("Basic")}, {901, W("Paper")}, {902, W("Finishing")}, {903, W("Saving")}};
  m_data.tabs = {"TAB_Basic", "TAB_Saving"};
  m_data.names = {{"TAB_Basic", 900}, {"GRP_Paper", 901}, {"DLG_Finishing", 902}, {"TAB_Saving", 903}};
  Item("TAB_Basic", Otpf::LayoutType_Tab);
  Item("TAB_Saving", Otpf::LayoutType_Tab);
  Item("GRP_Paper", Otpf::LayoutType_StaticTextWithGroup);
  Item("DLG_Finishing", Otpf::LayoutType_Dialog);
  Item("CMB_PaperSize", Otpf::LayoutType_ComboBox, "PaperSize");
  // Three items share "PaperSize", and the expected tree has a single leaf for it, the combo
  // box's; the bitmap and the list box add none.
  Item("ICO_PaperSize", Otpf::LayoutType_Bitmap, "PaperSize");
  Item("LST_PaperSize", Otpf::LayoutType_ListBox, "PaperSize");
  Item("CMB_T003_SelectFavoriteName", Otpf::LayoutType_ComboBox);
  Item("TXT_Note", Otpf::LayoutType_EditBox, "ScratchNote");
  Item("CHK_Booklet", Otpf::LayoutType_CheckBox, "Booklet");
  Item("BTN_Save", Otpf::LayoutType_PushButton, "SaveSetting");
  Item("BTN_Finishing", Otpf::LayoutType_PushButton, "OpenFinishing");
  // Opens the same dialog as the button before it. The dialog is expected once below the tab, not
  // once per button.
  Item("BTN_Finishing2", Otpf::LayoutType_PushButton, "OpenFinishing");
  Item("CMB_Duplex", Otpf::LayoutType_ComboBox, "Duplex");
  Item("ND_T014_OpenEditWatermark", Otpf::LayoutType_Node, "wmName");
  m_data.children = {
      {"TAB_Basic", {"GRP_Paper", "BTN_Finishing", "BTN_Finishing2", "CHK_Booklet", "ND_T014_OpenEditWatermark"}},
      {"GRP_Paper", {"ICO_PaperSize", "CMB_T003_SelectFavoriteName", "CMB_PaperSize", "LST_PaperSize", "TXT_Note"}},
      {"DLG_Finishing", {"CMB_Duplex"}},
      {"TAB_Saving", {"BTN_Save"}},
  };
  // "Duplex" is the one value held, so its leaf is starred and the path to it, "Basic" and
  // "Finishing", is open. "Paper" has a leaf with a default value and stays closed.
  Cache({{"Duplex", W("Long")}});
  EXPECT_EQ(Build(), (std::vector<std::string>{"- Basic", "  + Paper", "    Paper size : A4", "  - Finishing",
                                               "    *2-sided : Long edge", "  Booklet : Off"}));

  // A watermark of the setting (in the model while the tree is built)
  // shows its item.
  m_manager.options["Duplex"] = "None";
  // The name goes into the model as well as into the setting. In the first build neither had one,
  // and the watermark item was absent.
  m_manager.options["wmName"] = "Draft";
  // Now "Paper" opens for its own value, and "Finishing" closes because this setting no longer
  // holds "Duplex", which is back at "Off" without a star.
  Cache({{"PaperSize", W("A3")}, {"wmName", W("Draft")}});
  EXPECT_EQ(Build(), (std::vector<std::string>{"- Basic", "  - Paper", "    *Paper size : A3", "  + Finishing",
                                               "    2-sided : Off", "  Booklet : Off", "  *Watermark : Draft"}));
}

// A menu or dialog without a title of its own is called by the item that
// opens it (its title, else its feature's name; a label's colon dropped),
// never left a branch without a text.
TEST_F(FavoriteTreeTest, AMenuOrDialogWithoutATitleGoesByItsOpener) {
  Feature("PaperSize", "PickOne", "A4", {"A4", "A3"});
  Feature("Duplex", "PickOne", "None", {"None", "Long"});
  Feature("OpenPaper", "PickOne", "None", {"None"}, "NODATA");
  m_manager.attributes.features[{"OpenPaper", "*Action:"}] = {"OpenMenu", "MN_Paper"};
  Feature("OpenFinishing", "PickOne", "None", {"None"}, "NODATA");
  m_manager.attributes.features[{"OpenFinishing", "*Action:"}] = {"OpenDialog", "DLG_Finishing"};
  // "OpenPaper" has a display name and "OpenFinishing" has none, so the two branches get their
  // text from different sources. "Pape&r" loses its mark and names the menu "Paper".
  m_data.displayNames = {{"PaperSize", W("Paper size")}, {"PaperSize.A4", W("A4")}, {"Duplex", W("2-sided")},
                         {"Duplex.None", W("Off")},      {"OpenPaper", W("Pape&r")}};
  m_data.strings = {{900, W("Basic")}, {904, W("&Finishing:")}};
  m_data.tabs = {"TAB_Basic"};
  // Neither "MN_Paper" nor "DLG_Finishing" is listed, which is what makes them untitled. The
  // dialog takes the text of the label that opens it, "&Finishing:", without the mark and the
  // colon.
  m_data.names = {{"TAB_Basic", 900}, {"TXT_Finishing", 904}};
  Item("TAB_Basic", Otpf::LayoutType_Tab);
  Item("BTN_Paper", Otpf::LayoutType_PushButton, "OpenPaper");
  Item("TXT_Finishing", Otpf::LayoutType_StaticText, "OpenFinishing");
  Item("MN_Paper", Otpf::LayoutType_Menu);
  Item("DLG_Finishing", Otpf::LayoutType_Dialog);
  Item("CMB_PaperSize", Otpf::LayoutType_ComboBox, "PaperSize");
  Item("CMB_Duplex", Otpf::LayoutType_ComboBox, "Duplex");
  m_data.children = {
      {"TAB_Basic", {"BTN_Paper", "TXT_Finishing"}},
      {"MN_Paper", {"CMB_PaperSize"}},
      {"DLG_Finishing", {"CMB_Duplex"}},
  };
  // A setting without values of its own: no leaf is starred, so no branch opens, not even the tab.
  Cache({});
  EXPECT_EQ(Build(), (std::vector<std::string>{"+ Basic", "  + Paper", "    Paper size : A4", "  + Finishing",
                                               "    2-sided : Off"}));
}

TEST_F(FavoriteTreeTest, ATreeWithoutNodesHidesAndANewKeyNameDoesNotRebuild) {
  m_data.tabs = {"TAB_Saving"};
  Item("TAB_Saving", Otpf::LayoutType_Tab);
  // The tab is known but has nothing below it, so it gets no node and the tree ends up without
  // children.
  m_data.children = {{"TAB_Saving", {}}};
  Cache({});
  Otpf::CTreeView_Favorite tree(&m_info, &m_data, m_dialog, "TV_D048_FavoriteTreeView", 3, m_cache.get());
  tree.SetTreeWnd(m_tree);
  ASSERT_TRUE(tree.Create(nullptr));
  tree.Init();
  EXPECT_TRUE(tree.GetChildren().empty());
  // The name is remembered even for a tree without nodes, since later checks compare against it.
  EXPECT_EQ(tree.GetShownName(), W("Mine"));
  // Name and key name were both "Mine"; changing just the key name leaves the same setting
  // selected, so CheckChanges must report nothing.
  m_cache->Current()->keyName = W("Renamed");
  EXPECT_EQ(tree.CheckChanges(), 0);
}

TEST(FavoriteTreeText, TitlePlaceholdersGo) {
  // Blanks left at the ends by removed parts are trimmed, so no space remains after "Gap".
  EXPECT_EQ(Otpf::StripTitlePlaceholders(W("Gap [mm] %s")), W("Gap"));
  // A bracket without a closing one stays as text. The two blanks around the removed "[b]" both
  // remain, because blanks inside the title are not merged.
  EXPECT_EQ(Otpf::StripTitlePlaceholders(W("A [b] c [d")), W("A  c [d"));
  EXPECT_EQ(Otpf::StripTitlePlaceholders(W("%s%s x")), W("x"));
  // A title made of nothing but a placeholder and blanks becomes empty.
  EXPECT_EQ(Otpf::StripTitlePlaceholders(W(" %s ")), W(""));
}

// The tree of the sample's built-in setting, as `otprint settings show`
// prints it.
class FavoriteTreeSampleTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    // The sheet needs the base set-up and stays open for the whole test, which uses its data
    // manager and its system information. TearDown goes the other way round.
    OpenSampleSheet();
  }
  void TearDown() override {
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
};

TEST_F(FavoriteTreeSampleTest, TheBuiltInSettingMarksItsValuesAndOpensTheirBranches) {
  Otpf::IDataMgr* data = &m_object->DataMgr();
  Otpf::CFavoriteDataCache cache(data);
  // Checked before the index is looked up, so that a missing setting stops the test here and not
  // with a wrong selection.
  ASSERT_TRUE(cache.Contains(W("2-sided booklet")));
  cache.SetCurrentIndex(cache.IndexOf(W("2-sided booklet")));
  std::string tonerBefore;
  // Read before the tree exists, as the value to compare with at the end: building puts the
  // setting's values into the model for a while.
  data->GetOptionString("TonerSave", tonerBefore);
  HWND dialog =
      CreateWindowExW(0, W("Static"), W(""), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND window = CreateWindowExW(0, WC_TREEVIEWW, W(""), WS_CHILD, 0, 0, 300, 200, dialog, nullptr, nullptr, nullptr);
  std::vector<std::string> lines;
  {
    // The inner block ends the tree's life before its window is destroyed and before the model is
    // read again. The cache is declared outside it because the tree points to it.
    Otpf::CTreeView_Favorite tree(SheetInfo(), data, dialog, "TV_D048_FavoriteTreeView", 3, &cache);
    tree.SetTreeWnd(window);
    ASSERT_TRUE(tree.Create(nullptr));
    tree.Init();
    // Copied while the tree still exists; the checks below work on these strings and need no
    // window.
    lines = TreeLines(window);
  }
  DestroyWindow(dialog);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  // Prints the whole tree with a failed check, since a single line says little about where it
  // stood.
  SCOPED_TRACE(all);
  ASSERT_FALSE(lines.empty());
  // A top item has no indentation, so the branch sign is at the very start of the line.
  EXPECT_EQ(lines.front().substr(0, 2), "- ") << "the first tab holds a value of the setting";
  int marked = 0;
  for (const std::string& line : lines) {
    // Skips the indentation and the branch sign to reach the label: in "    *2-sided" the search
    // stops at position 4, on the star. A line without a label gives npos and must not be indexed.
    const size_t text = line.find_first_not_of(" -+");
    if (text != std::string::npos && line[text] == '*') ++marked;
    EXPECT_EQ(line.find("Saved setting"), std::string::npos);
  }
  // A lower bound and not an exact count, so the sample's setting may hold further values without
  // breaking the test.
  EXPECT_GE(marked, 2);
  // The model has its own values back.
  std::string tonerAfter;
  data->GetOptionString("TonerSave", tonerAfter);
  EXPECT_EQ(tonerAfter, tonerBefore);
}

}  // namespace
