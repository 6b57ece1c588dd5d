// Resets to defaults: on the sample printer's sheet through the model, and
// the rules of which features a reset touches over a table-driven double.

#include "ui/display/UICommandDefault.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pf/description/DeviceDescription.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/ModelDoubles.h"
#include "ui/controls/Controls.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DisplayTestSupport.h"

namespace {

// The sample sheet's data manager over the same collaborators, with the
// page language answered by the test.
class DefaultsPdlDataMgr : public Otpf::CDataMgr {
 public:
  // The four handlers are the real manager's own, passed as pointers, so a write made here lands
  // in the sheet that the fixture opened. They must outlive this object.
  explicit DefaultsPdlDataMgr(Otpf::IDataMgr& real) {
    SetDeviceModelMgr(real.GetDeviceModelMgr());
    SetLayoutHandler(real.GetLayoutHandler());
    SetConstraintHandler(real.GetConstraintHandler());
    SetResourceHandler(real.GetResourceHandler());
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    // With `pdl` empty, or for another feature, the question goes on to the model; a test that
    // leaves `pdl` alone thus runs with the sample printer's own page language.
    if (feature != "PDLKind" || pdl.empty()) return CDataMgr::GetOptionString(feature, option);
    option = pdl;
    return S_OK;
  }
  std::string pdl;
};

// Opens the sample sheet for each test and puts DefaultsPdlDataMgr over it, so that commands run
// against the real model and its constraints.
class UICommandDefaultSampleTest : public ottest::SampleSheetTest {
 protected:
  // The sheet has to be open before `m_data` is made, because `m_object->DataMgr()` supplies the
  // handlers it borrows.
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    OpenSampleSheet();
    m_data = std::make_unique<DefaultsPdlDataMgr>(m_object->DataMgr());
  }
  // The reverse order of SetUp: `m_data` goes first because it points at handlers belonging to the
  // open sheet.
  void TearDown() override {
    m_data.reset();
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
  // The read's result is not checked. A refused read shows up as whatever the call left in the
  // string, which starts empty, and fails the comparison against a named option.
  std::string Option(const char* feature) {
    std::string option;
    m_data->GetOptionString(feature, option);
    return option;
  }
  WString Wide(const char* feature) {
    WString text;
    GetOptionWide(*m_data, feature, text);
    return text;
  }
  // Moves three settings that the basic tab resets and one, the user ID, that belongs to the
  // secure print dialog. The tests tell the two reach levels apart by whether "zed" survives.
  void ChangeBasicAndDialog() {
    m_data->SetOptionString("Copies", "3");
    m_data->SetOptionString("JobType", "SecurePrint");
    SetOptionWide(*m_data, "SecurePrintUserID", W("zed"));
    m_data->SetOptionString("Orientation", "Landscape");
  }

  std::unique_ptr<DefaultsPdlDataMgr> m_data;
};

TEST_F(UICommandDefaultSampleTest, OnRzlATabResetsOnlyItsOwnLayout) {
  ChangeBasicAndDialog();
  // The command keeps a reference to the display name and not a copy, so the name is held in a
  // local that outlives the command.
  const std::string tab = "TAB_T013_Basic";
  EXPECT_EQ(Otpf::CUICmd_Default(m_data.get(), 1, tab).Execute(), 1);
  EXPECT_EQ(Option("Copies"), "1");
  EXPECT_EQ(Option("JobType"), "NormalPrint");
  EXPECT_EQ(Option("Orientation"), "Portrait");
  EXPECT_EQ(Wide("SecurePrintUserID"), W("zed"));  // its dialog's, not the tab's
}

TEST_F(UICommandDefaultSampleTest, OnAnotherLanguageATabAlsoResetsItsDialogs) {
  // Any language other than "RZL" makes a tab's reset descend into the layouts below it; the
  // command asks for PDLKind while it runs, so setting it beforehand is enough.
  m_data->pdl = "PCL";
  ChangeBasicAndDialog();
  const std::string tab = "TAB_T013_Basic";
  Otpf::CUICmd_Default(m_data.get(), 1, tab).Execute();
  EXPECT_EQ(Option("Copies"), "1");
  EXPECT_EQ(Wide("SecurePrintUserID"), WString());
  // A dialog is no tab: only its own layout.
  SetOptionWide(*m_data, "SecurePrintUserID", W("zed"));
  // Moved off its default again, so that finding "3" after the dialog's reset shows that the reset
  // did not climb to the tab which owns the setting.
  m_data->SetOptionString("Copies", "3");
  const std::string dialog = "DLG_D002_SecurePrint";
  Otpf::CUICmd_Default(m_data.get(), 1, dialog).Execute();
  EXPECT_EQ(Wide("SecurePrintUserID"), WString());
  EXPECT_EQ(Option("Copies"), "3");
}

// Moves every printer property that accepts a change, resets a document sheet, and expects
// document settings back at their defaults while the printer properties and DecimalComma stay as
// they were.
TEST_F(UICommandDefaultSampleTest, DefaultAllResetsTheDocumentButNotTheDriversSwitches) {
  ChangeBasicAndDialog();
  SetOptionWide(*m_data, "DecimalComma", W(","));
  // Read back instead of assumed to be ",", so the later comparison holds whatever form the model
  // gave the written value.
  const WString decimal = Wide("DecimalComma");
  // Every printer property that a document sheet holds, moved off its
  // default.
  std::map<std::string, std::string> moved;
  std::list<std::string> features;
  GetFeatureNameList(*m_data, features);
  for (const std::string& feature : features) {
    // These three are reset on either sheet, first, through the engine.
    if (feature == "PaperTraySelectionMethod" || feature == "MetafileSpool" || feature == "DisplayOversizedPaper")
      continue;
    std::vector<std::string> kind;
    std::vector<std::string> defaults;
    std::vector<std::string> options;
    // The order of the conditions matters: `front()` is reached only after the read succeeded and
    // the list proved non-empty. Features that are no printer property, have no default or list no
    // options are passed over.
    if (FAILED(m_data->GetFeatureAttributeValues(feature, "*Featuretype:", kind)) || kind.empty() ||
        kind.front() != "PRINTER_PROPERTY" ||
        FAILED(m_data->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) || defaults.empty() ||
        FAILED(GetOptionNameVector(*m_data, feature, options, 0)))
      continue;
    for (const std::string& option : options) {
      // Looks for the first option that differs from the default and that the model accepts; a
      // refused option moves on to the next one.
      if (option == defaults.front() || FAILED(m_data->SetOptionString(feature, option))) continue;
      // An accepted write may still read back as something else, for example after a constraint.
      // Only a property that really holds the new option is recorded, otherwise the final check
      // would blame the reset for it.
      if (Option(feature.c_str()) == option) moved[feature] = option;
      break;
    }
  }
  // Without a single moved property the closing loop would compare nothing and the test would pass
  // without showing anything.
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(Otpf::CUICmd_DefaultAll(m_data.get(), 1).Execute(), 1);
  EXPECT_EQ(Option("Copies"), "1");
  EXPECT_EQ(Option("JobType"), "NormalPrint");
  EXPECT_EQ(Option("Orientation"), "Portrait");
  EXPECT_EQ(Wide("SecurePrintUserID"), WString());
  EXPECT_EQ(Wide("DecimalComma"), decimal);
  for (const auto& [feature, option] : moved) EXPECT_EQ(Option(feature.c_str()), option) << feature;
}

// The same sheet is reset twice through one button. RunDefault works on the display given as the
// last argument and leaves the dialog's user ID; RunDefaultAll then clears that too.
TEST_F(UICommandDefaultSampleTest, AButtonResetsItsDisplayOrTheWholeSheet) {
  ChangeBasicAndDialog();
  Otpf::CButton button(SheetInfo(), m_data.get(), nullptr, "BTN_T013_JobTypeSetup", 0,
                       "TAB_T013_Basic");
  EXPECT_EQ(button.RunDefault(), 1);
  EXPECT_EQ(Option("Copies"), "1");
  EXPECT_EQ(Wide("SecurePrintUserID"), W("zed"));
  EXPECT_EQ(button.RunDefaultAll(), 1);
  EXPECT_EQ(Wide("SecurePrintUserID"), WString());
}

// Doubles -------------------------------------------------------------------------------------------------

// Only the list splitter of a description.
class DefaultsSplitterDescription : public Otpf::CDeviceDescription_PlugIn {
 public:
  // The node lookups all answer E_NOTIMPL. What remains is the base class's own behaviour, which
  // is enough for splitting lists and for keeping derived name lists.
  HRESULT GetValueList(const Otpf::DxdNodeRef*, std::vector<std::string>&, const char*, bool) override {
    return E_NOTIMPL;
  }
  HRESULT GetValueArray(const Otpf::DxdNodeRef*, Otpf::DxdValueArray*, DWORD*, const char*, bool) override {
    return E_NOTIMPL;
  }
  HRESULT FindNodeByValue(const Otpf::DxdNodeRef*, Otpf::DxdNodeRef*, const char*, const char*) override {
    return E_NOTIMPL;
  }
  HRESULT FindNode(const Otpf::DxdNodeRef*, Otpf::DxdNodeRef*, const char*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetValue(const Otpf::DxdNodeRef*, const char**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetKeywordValue(const Otpf::DxdNodeRef*, const char**, DWORD*, const char*, DWORD) override {
    return E_NOTIMPL;
  }
};

// Gives the commands a description to reach. Each DefaultsDataMgr owns one of these, so name lists
// derived for one double are not shared with another.
class DefaultsModelMgr : public ottest::FakeDeviceModelMgr {
 public:
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return &description; }
  DefaultsSplitterDescription description;
};

// Features with attributes, a layout, and constraint ties: choosing
// "feature.option" through the engine also sets the tied pairs.
class DefaultsDataMgr : public ottest::WritableDataMgr {
 public:
  // Only the address is passed on: `manager` is a member and is constructed after the base class,
  // so the base constructor must not use it.
  DefaultsDataMgr() : WritableDataMgr(&manager) {}

  // A feature with its current option and attributes ("DefaultOption" and
  // the storage kind first).
  void Feature(const std::string& name, const std::string& current, const std::string& defaultOption,
               std::map<std::string, std::string> more = {}) {
    // The order of these calls is the order of the feature list, and so the order in which
    // DefaultAll's writes appear in the log.
    manager.features.push_back(name);
    manager.options[name] = current;
    // An empty `defaultOption` means that the attribute is missing altogether, not that it is
    // present with an empty value.
    if (!defaultOption.empty()) manager.attributes.features[{name, "DefaultOption"}] = {defaultOption};
    // Without a storage kind or keyword map a feature counts as neither persistent nor stored and
    // would drop out of the resets, so one is supplied unless the test names its own.
    if (more.count("*OEMDataType:") == 0) more["*OEMDataType:"] = "OEMDM_MUST";
    for (const auto& [attribute, value] : more) manager.attributes.features[{name, attribute}] = {value};
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    log.push_back("set " + feature + "=" + option);
    return WritableDataMgr::SetOptionString(feature, option);
  }
  // The wide and number writes come through the core.
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    log.push_back("wide " + std::string(feature) + "=" + option);
    return WritableDataMgr::SetOption(feature, option, result);
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    // A wide value takes precedence over `options`, so that a plain read sees what a wide write
    // left behind. Only a feature without a wide entry is looked up in the base class.
    const auto wide = manager.wideOptions.find(feature);
    if (wide == manager.wideOptions.end()) return WritableDataMgr::GetOptionString(feature, option);
    option = Otpf::WideToUtf8(wide->second);
    return S_OK;
  }
  // Stores the option first and its ties afterwards, so a tie may even overwrite the feature just
  // set: with "C.c0" tied to C=c1, choosing c0 leaves c1. Tied pairs are written directly, neither
  // logged nor followed further.
  bool ApplyConstraintAction(const std::string& feature, const std::string& option, Otpf::ICstHandler*) override {
    log.push_back("engine " + feature + "=" + option);
    manager.options[feature] = option;
    const auto it = ties.find(feature + "." + option);
    if (it != ties.end())
      for (const auto& [f, o] : it->second) manager.options[f] = o;
    return true;
  }
  HRESULT GetFeatureList(const char* const** names, DWORD* count) override {
    return manager.GetFeatureList(names, count);
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    // Records name, size and first byte but stores nothing. The data must hold at least one byte,
    // since `data[0]` is read.
    log.push_back(std::string("binary ") + feature + " " + std::to_string(size) + " " + std::to_string(data[0]));
    return S_OK;
  }
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override {
    // Counts the calls, one for each sheet asked about, to show whether the tab names are read
    // again or taken from the description.
    ++tabReads;
    const auto it = tabs.find(sheet);
    if (it != tabs.end()) names.insert(names.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = children.find(name);
    // False marks a layout without children, whereas FindLayouts below answers true even when it
    // finds nothing.
    if (it == children.end()) return false;
    names.insert(names.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool FindLayouts(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = below.find(name);
    if (it != below.end()) names.insert(names.end(), it->second.begin(), it->second.end());
    return true;
  }
  INT32 GetLayoutTypeID(const std::string& name) override {
    const auto it = types.find(name);
    return it != types.end() ? it->second : 0;
  }
  bool GetFeatures(const std::string& name, std::vector<std::string>& features) override {
    const auto it = layoutFeatures.find(name);
    if (it == layoutFeatures.end()) return false;
    features.insert(features.end(), it->second.begin(), it->second.end());
    return true;
  }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &manager; }

  DefaultsModelMgr manager;
  std::vector<std::string> log;
  // Keyed by "feature.option"; the pairs are the features and options that this choice brings
  // along.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> ties;
  // `tabs` goes by sheet name. `children` holds the direct items that EnumLayout lists, `below`
  // the layouts that FindLayouts reports; the two are independent, so a test fills whichever its
  // path uses.
  std::map<std::string, std::list<std::string>> tabs, children, below;
  std::map<std::string, INT32> types;
  std::map<std::string, std::vector<std::string>> layoutFeatures;
  int tabReads = 0;
};

TEST(UICommandDefaultTest, FeatureTestsReadTheDescriptionsAttributes) {
  DefaultsDataMgr data;
  struct Case {
    std::map<std::string, std::string> attributes;
    bool persistent, stored, invocation, string, bytes;
  };
  // The rows show how the attributes combine: "TEMPORARY" is stored but not persistent, "NODATA"
  // persistent but not stored, and a keyword map of either kind makes both true regardless. "BYTE"
  // and "STR" without a size in brackets do not count as data types.
  const Case cases[] = {
      {{{"*OEMDataType:", "OEMDM_MUST"}, {"*DataType:", "STR(64)"}}, true, true, false, true, false},
      {{{"*OEMDataType:", "TEMPORARY"}, {"*DataType:", "BYTE(8)"}}, false, true, false, false, true},
      {{{"*OEMDataType:", "NODATA"}, {"*DataType:", "BYTE"}}, true, false, false, false, false},
      {{{"*OEMDataType:", "NODATA"}, {"*GPDKeywordMap:", "Duplex"}}, true, true, false, false, false},
      {{{"*OEMDataType:", "TEMPORARY"}, {"*PPDKeywordMap:", "Duplex"}}, true, true, false, false, false},
      {{{"*OEMDataType:", "EXTERNAL"}, {"*InvocationFeature:", "True"}}, true, true, true, false, false},
      {{{"*OEMDataType:", "EXTERNAL"}, {"*InvocationFeature:", "False"}, {"*DataType:", "STR"}},
       true, true, false, false, false},
      {{{"*DataType:", "STR(24)"}}, false, false, false, true, false},  // no storage kind, no map
  };
  Otpf::CUICmd_DefaultAll command(&data, 1);
  int index = 0;
  for (const Case& c : cases) {
    // The data manager is shared by all rows, so each row gets a feature name of its own, F0, F1
    // and so on; otherwise attributes of an earlier row would still be there.
    const std::string name = "F" + std::to_string(index++);
    for (const auto& [attribute, value] : c.attributes) data.manager.attributes.features[{name, attribute}] = {value};
    SCOPED_TRACE(name);
    EXPECT_EQ(command.IsPersistent(name), c.persistent);
    EXPECT_EQ(command.HasStoredValue(name), c.stored);
    EXPECT_EQ(command.IsInvocationFeature(name), c.invocation);
    EXPECT_EQ(command.IsStringData(name), c.string);
    EXPECT_EQ(command.IsByteData(name), c.bytes);
  }
}

// Runs both sheet kinds with header and footer changes allowed and not allowed. Each feature
// stands for one rule, so a wrong list points at the rule that broke.
TEST(UICommandDefaultTest, SheetKindStorageAndHeaderFooterDecideTheResetList) {
  for (const int kind : {1, 2}) {
    for (const char* hf : {"True", "False"}) {
      SCOPED_TRACE(std::to_string(kind) + hf);
      DefaultsDataMgr data;
      data.Feature("Copies", "3", "1");
      data.Feature("DuplexOption", "True", "False", {{"*Featuretype:", "PRINTER_PROPERTY"}});
      data.Feature("Admin", "On", "Off", {{"*Featuretype:", "PRINTER_PROPERTY"}, {"*OEMDataType:", "EXTERNAL"}});
      data.Feature("Unstored", "On", "Off", {{"*OEMDataType:", "NODATA"}});
      data.Feature("Unmapped", "On", "Off");
      // Feature() has just supplied "OEMDM_MUST"; taking it away again leaves a feature with
      // neither a storage kind nor a keyword map.
      data.manager.attributes.features.erase({"Unmapped", "*OEMDataType:"});
      data.Feature("Switch", "On", "Off", {{"*OEMDataType:", "TEMPORARY"}});
      data.Feature("HFFont", "Serif", "Sans");
      data.manager.options["IsEnableChangeHF"] = hf;
      data.layoutFeatures["GRP_All"] = {"Copies", "DuplexOption", "Admin", "Unstored", "Unmapped", "Switch", "HFFont"};
      data.children["TAB_All"] = {"GRP_All"};
      const std::string tab = "TAB_All";
      Otpf::CUICmd_Default command(&data, kind, tab);
      Otpf::CUICmd_DefaultBase::FeatureList list;
      command.BuildResetList(list);
      std::vector<std::string> expected;
      // On a document sheet the two printer properties go. "Switch" stays although it is
      // TEMPORARY, because it does hold a value, and HFFont stays unless IsEnableChangeHF is
      // "True".
      if (kind == 1) {
        expected = {"Copies", "Switch"};
        if (std::string(hf) != "True") expected.push_back("HFFont");
      } else {
        // A device sheet keeps just the printer properties, so HFFont is absent here whichever way
        // the header and footer switch stands.
        expected = {"DuplexOption", "Admin"};
      }
      EXPECT_EQ(list, expected);
      Otpf::CUICmd_Default_FuncID1646 external(&data, kind, tab);
      list.clear();
      external.BuildResetList(list);
      // FuncID1646 differs by dropping features of storage kind EXTERNAL. On the document sheet
      // "Admin" was not expected to begin with, and the erase changes nothing.
      std::erase(expected, "Admin");
      EXPECT_EQ(list, expected);
    }
  }
}

TEST(UICommandDefaultTest, LayoutsReachMenusTreesNodesAndTheExtraFeatures) {
  DefaultsDataMgr data;
  // Four levels under the menu: MN_Top, TR_Tree, ND_Node, SN_Leaf. ND_Node has no features of its
  // own, so LeafFeature is found only if the walk passes through it.
  data.children = {{"DLG_D008_SeparatorsCovers", {"MN_Top", "GRP_Box"}},
                   {"MN_Top", {"MI_Item", "TR_Tree"}},
                   {"TR_Tree", {"ND_Node"}},
                   {"ND_Node", {"SN_Leaf"}},
                   {"GRP_Box", {"BTN_InGroup"}}};
  // MI_Item and BTN_InGroup have no entry and answer 0; their features are still collected as
  // those of plain items.
  data.types = {{"MN_Top", 26}, {"TR_Tree", 29}, {"ND_Node", 30}, {"SN_Leaf", 31}, {"GRP_Box", 5}};
  data.layoutFeatures = {{"MN_Top", {"MenuFeature"}}, {"MI_Item", {"ItemFeature"}}, {"TR_Tree", {"TreeFeature"}},
                         {"SN_Leaf", {"LeafFeature", "ItemFeature"}}, {"GRP_Box", {"GroupFeature"}},
                         {"BTN_InGroup", {"ButtonFeature"}}};
  const std::string name = "DLG_D008_SeparatorsCovers";
  Otpf::CUICmd_Default command(&data, 1, name);
  Otpf::CUICmd_DefaultBase::FeatureList features;
  command.CollectLayoutFeatures(name, features);
  // A group's controls are on the display as well.
  std::vector<std::string> expected = {"ItemFeature", "LeafFeature",   "TreeFeature",
                                       "MenuFeature", "ButtonFeature", "GroupFeature"};
  // The names are padded to two digits, from SeparatorLocation01 to SeparatorLocation20. Before
  // them, children come ahead of their parent, and the ItemFeature that SN_Leaf repeats is listed
  // once.
  for (int i = 1; i <= 20; ++i) expected.push_back((i < 10 ? "SeparatorLocation0" : "SeparatorLocation") + std::to_string(i));
  EXPECT_EQ(features, expected);

  // A layout that names itself ends at the depth bound.
  data.children["MN_Loop"] = {"MN_Loop"};
  // The menu type makes the walk descend into the layout's children, here itself. It has no
  // features, so the point is that the call returns at all.
  data.types["MN_Loop"] = 26;
  features.clear();
  command.CollectLayoutFeatures("MN_Loop", features);
  EXPECT_TRUE(features.empty());
}

TEST(UICommandDefaultTest, TabsBelowTheirDialogsAndTheSpecialPagesMenus) {
  DefaultsDataMgr data;
  data.manager.options["PDLKind"] = "PCL";
  data.tabs = {{"DOCPROP", {"TAB_A"}}, {"DEVPROP", {"TAB_B"}}};
  // DLG_Z lies below a dialog and must not turn up in the result, because layouts below are taken
  // for tabs alone.
  data.below = {{"TAB_B", {"DLG_X", "DLG_Y"}}, {"DLG_D036_AddInserts", {"DLG_Z"}}};
  const std::string name = "TAB_B";
  Otpf::CUICmd_Default command(&data, 2, name);
  Otpf::CUICmd_DefaultBase::LayoutList layouts;
  // Three calls append to one list, which is not cleared or freed of duplicates in between:
  // DLG_D039_SPAdvancedPaperSelection appears once for each special-pages dialog.
  command.CollectDisplayLayouts("TAB_B", layouts);
  command.CollectDisplayLayouts("DLG_D036_AddInserts", layouts);
  command.CollectDisplayLayouts("DLG_D037_AddExceptions", layouts);
  EXPECT_EQ(layouts, Otpf::CUICmd_DefaultBase::LayoutList(
                         {"TAB_B", "DLG_X", "DLG_Y", "DLG_D036_AddInserts", "DLG_D039_SPAdvancedPaperSelection",
                          "MN_InsertSelectPaper", "DLG_D037_AddExceptions", "DLG_D039_SPAdvancedPaperSelection",
                          "MN_ExceptionSelectPaper"}));
  // Kept with the description: read once. Another description keeps its own.
  EXPECT_EQ(data.tabReads, 2);
  DefaultsDataMgr other;
  other.manager.options["PDLKind"] = "PCL";
  other.tabs = {{"DOCPROP", {"TAB_C"}}};
  other.below = {{"TAB_B", {"DLG_X"}}, {"TAB_C", {"DLG_W"}}};
  Otpf::CUICmd_Default otherCommand(&other, 1, name);
  Otpf::CUICmd_DefaultBase::LayoutList otherLayouts;
  // TAB_B is no tab in this description, so its DLG_X is left out, while TAB_C brings DLG_W. A
  // list shared between descriptions would give the opposite.
  otherCommand.CollectDisplayLayouts("TAB_B", otherLayouts);
  otherCommand.CollectDisplayLayouts("TAB_C", otherLayouts);
  EXPECT_EQ(otherLayouts, Otpf::CUICmd_DefaultBase::LayoutList({"TAB_B", "TAB_C", "DLG_W"}));

  // The watermark tab's kind takes every layout below, whatever the language.
  data.manager.options["PDLKind"] = "RZL";
  layouts.clear();
  Otpf::CUICmd_Default_T014 watermark(&data, 1, name);
  watermark.CollectDisplayLayouts("TAB_B", layouts);
  EXPECT_EQ(layouts, Otpf::CUICmd_DefaultBase::LayoutList({"TAB_B", "DLG_X", "DLG_Y"}));
  layouts.clear();
  command.CollectDisplayLayouts("TAB_B", layouts);
  EXPECT_EQ(layouts, Otpf::CUICmd_DefaultBase::LayoutList({"TAB_B"}));
}

// Ties are arranged so that every reset disturbs another feature. This shows which features the
// second pass takes up and that no third pass follows.
TEST(UICommandDefaultTest, TwoPassesThroughTheEngineThenWhatStillDiffersStays) {
  DefaultsDataMgr data;
  data.Feature("A", "a1", "a0");
  data.Feature("B", "b0", "b0");
  data.Feature("C", "c1", "c0");
  data.Feature("Name", "old", "", {{"*DataType:", "STR(16)"}});
  data.manager.attributes.features[{"Name", "DefaultOption"}] = {"new"};
  // Resetting A moves B off its default; resetting B moves C; resetting C
  // moves it back.
  data.ties = {{"A.a0", {{"B", "b1"}}}, {"B.b0", {{"C", "c1"}}}, {"C.c0", {{"C", "c1"}}}};
  data.layoutFeatures["GRP"] = {"A", "B", "C", "Name"};
  data.children["DLG"] = {"GRP"};
  const std::string name = "DLG";
  EXPECT_EQ(Otpf::CUICmd_Default(&data, 1, name).Execute(), 1);
  // Pass one finds A, C and Name changed; A=a0 pushes B to b1, and C=c0 falls back to c1. Pass two
  // finds B and C; B=b0 succeeds, C falls back again and remains at c1. Name already matches and
  // is not written twice.
  EXPECT_EQ(data.log, std::vector<std::string>({"engine A=a0", "engine C=c0", "wide Name=new", "engine B=b0",
                                                "engine C=c0"}));
  EXPECT_EQ(data.manager.options["C"], "c1");
}

TEST(UICommandDefaultTest, DefaultAllIsOnePlainPassAfterThreeThroughTheEngine) {
  DefaultsDataMgr data;
  data.Feature("MetafileSpool", "On", "Off");
  data.Feature("PaperTraySelectionMethod", "Auto", "Auto");
  data.Feature("A", "a1", "a0");
  data.Feature("B", "b0", "b0");
  data.Feature("Name", "x", "", {{"*DataType:", "STR(16)"}});  // no default: the empty text
  data.Feature("Same", "v", "v", {{"*DataType:", "STR(16)"}});  // written although equal
  // All of these stand at "1" with the default "0", so a reset that touched one would add a line
  // to the log.
  for (const char* never : {"DecimalComma", "IsEnableChangeHF", "IsIEProtectedProcess", "CapsPapersChanged",
                            "CapsInputBinsChanged", "CapsExtentChanged", "CapsOtherChanged",
                            "CapsbilitiesNotDefault"})
    data.Feature(never, "1", "0");
  data.manager.options["IsEnableChangeHF"] = "1";
  data.Feature("Invoke", "on", "off", {{"*InvocationFeature:", "True"}});
  data.ties = {{"MetafileSpool.Off", {{"B", "b1"}}}};
  // The solution that the open actions apply. It sets A after the plain pass has reset it, so the
  // last log line proves the order.
  data.solutions["DocProp.OPEN"] = {false, {{"A", "fromOpen"}}};
  EXPECT_EQ(Otpf::CUICmd_DefaultAll(&data, 1).Execute(), 1);
  // MetafileSpool goes through the engine and its tie moves B, which the plain pass then puts
  // back. PaperTraySelectionMethod already stands at its default and is not written, in contrast
  // to the text feature "Same".
  EXPECT_EQ(data.log, std::vector<std::string>({"engine MetafileSpool=Off", "set A=a0", "set B=b0", "wide Name=",
                                                "wide Same=v", "set A=fromOpen"}));
  data.log.clear();
  // A device sheet runs no open actions.
  Otpf::CUICmd_DefaultAll(&data, 2).Execute();
  // Just the absence of the open action is checked; what else a device sheet writes is left open
  // here.
  for (const std::string& line : data.log) EXPECT_NE(line, "set A=fromOpen");
}

// The summary is written as one binary record, and only if the service reports that there was
// something to empty.
TEST(UICommandDefaultTest, TheJobsSpecialPagesAreEmptiedOnlyWhenTheyHeldEntries) {
  for (const bool held : {true, false}) {
    DefaultsDataMgr data;
    data.Feature("SpecialPagesSummary", "", "");
    Otpf::DisplayServices services;
    services.resetJobSpecialPages = [held](Otpf::IDataMgr&, Otui::CSystemUIInfo*, std::vector<BYTE>& record) {
      // The size 8283 and the fill byte 6 come back in the log line, which shows that the
      // service's record was passed on unchanged.
      if (held) record.assign(8283, 6);
      return held;
    };
    // The services are set for the whole process, so they are put back to empty after the call;
    // otherwise later tests would run with this lambda.
    Otpf::SetDisplayServices(services);
    Otpf::CUICmd_DefaultAll(&data, 1).ResetFeatures({"SpecialPagesSummary"}, false);
    Otpf::SetDisplayServices({});
    EXPECT_EQ(data.log, held ? std::vector<std::string>({"binary SpecialPagesSummary 8283 6"})
                             : std::vector<std::string>());
  }
}

// Three of the five features must survive: the two paper selection switches, which the command
// leaves out itself, and SPCount, which the service removes from the list.
TEST(UICommandDefaultTest, TheSpecialPagesDialogsLeaveTheirListsFeaturesAlone) {
  DefaultsDataMgr data;
  data.Feature("SPPaperSize", "A3", "A4");
  data.Feature("OpenSPAdvancedPaperSelection", "True", "False");
  data.Feature("OpenAdvancedPaperSelection", "True", "False");
  data.Feature("SPCount", "3", "0");
  data.Feature("SPExternal", "x", "y", {{"*OEMDataType:", "EXTERNAL"}});
  data.layoutFeatures["GRP"] = {"SPPaperSize", "OpenSPAdvancedPaperSelection", "OpenAdvancedPaperSelection", "SPCount",
                                "SPExternal"};
  data.children["DLG_D036_AddInserts"] = {"GRP"};
  Otpf::DisplayServices services;
  services.excludeSpecialPagesFeatures = [](Otpf::IDataMgr&, Otui::CSystemUIInfo*, std::vector<std::string>& features) {
    std::erase(features, "SPCount");
  };
  Otpf::SetDisplayServices(services);
  const std::string name = "DLG_D036_AddInserts";
  EXPECT_EQ(Otpf::CUICmd_Default_SP(&data, 1, name).Execute(), 1);
  Otpf::SetDisplayServices({});
  // Not a tab: its external data is reset too.
  EXPECT_EQ(data.log, std::vector<std::string>({"engine SPPaperSize=A4", "engine SPExternal=y"}));
}

}  // namespace
