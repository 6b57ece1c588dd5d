// The control-name tables against testdata/controls/name-table.tsv, which
// gives every name its group, class, base and construction: live rows make
// their class with those arguments, pending rows make their base when it is
// built (with the row's arguments) and go on to the layout kind otherwise,
// names no row gives a class get the class named after their prefix's base.
// Then the control names of the sample printers' layouts.

#include "ui/factory/CtrlNameTable.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <iostream>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pf/layout/LayoutHandler.h"
#include "ui/controls/ComboBox_InputBinAndPaperInfo.h"
#include "ui/controls/Controls.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/CtrCreator.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/tabs/FavoriteSelection.h"
#include "ui/tabs/GraphicsControls.h"
#include "ui/tabs/HeaderFooter.h"
#include "ui/tabs/PrintMargins.h"
#include "ui/settings/EditSetting.h"
#include "ui/settings/FavoriteTree.h"
#include "ui/settings/SaveLoadSetting.h"
#include "ui/settings/CustomFormChecks.h"
#include "ui/settings/WatermarkEditor.h"
#include "ui/specialpages/SPTabControls.h"
#include "ui/tabs/WatermarkForm.h"

namespace {

struct ExpectedRow {
  int group;
  std::string name;
  std::string className;
  std::string baseName;
  std::map<std::string, std::string> args;  // construction, beyond the family's defaults
};

std::vector<ExpectedRow> ReadExpectedRows() {
  std::ifstream in(ottest::SourceDir() + "/testdata/controls/name-table.tsv");
  std::vector<ExpectedRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ExpectedRow row;
    std::string group, args;
    std::getline(fields, group, '\t');
    std::getline(fields, row.name, '\t');
    std::getline(fields, row.className, '\t');
    std::getline(fields, row.baseName, '\t');
    std::getline(fields, args);
    row.group = std::atoi(group.c_str());
    std::istringstream pairs(args);
    for (std::string pair; std::getline(pairs, pair, ';');)
      if (const size_t eq = pair.find('='); eq != std::string::npos) row.args[pair.substr(0, eq)] = pair.substr(eq + 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ClassOf(const Otpf::CCtrlBase& control) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(control).name(), nullptr, nullptr, &status), &std::free);
  std::string text = status == 0 ? name.get() : typeid(control).name();
  const std::string scope = "Otpf::";
  return text.rfind(scope, 0) == 0 ? text.substr(scope.size()) : text;
}

// The layout kind a name's prefix stands for in the sample descriptions.
INT32 KindOfPrefix(const std::string& name) {
  static const std::map<std::string, INT32> kinds = {
      {"CMB", 9},  {"EDT", 12}, {"BTN", 14}, {"SPN", 19}, {"TXT", 5},  {"ST", 5},  {"BMP", 20},
      {"LST", 11}, {"RBN", 15}, {"CHK", 18}, {"SLD", 25}, {"CLI", 23}, {"TV", 29},
  };
  return kinds.at(name.substr(0, name.find('_')));
}

// The class the kind stage makes for each of those kinds.
const char* KindClass(INT32 kind) {
  switch (kind) {
    case 5: return "CStaticText";
    case 9: return "CComboBox";
    case 11: return "CListBox";
    case 12: return "CEditBox";  // a "Text" input
    case 14: return "CButton";
    case 15: return "CRadioButtons";
    case 18: return "CCheckBox";
    case 19: return "CSpinEditBox";
    case 20: return "CBitmapCtrl";
    case 23: return "CClickIconCtrl";
    case 25: return "CSliderCtrl";
    case 29: return "CTreeView";
    default: return "";
  }
}

// A data manager whose option reads fail as an exhausted heap would.
class FailingDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (failOptionReads) throw std::bad_alloc();
    return ControlsDataMgr::GetOptionString(feature, option);
  }
  bool failOptionReads = false;
};

// A creator whose kind stage cannot allocate.
class ExhaustedCreator : public Otpf::CCtrCreator {
 public:
  using CCtrCreator::CCtrCreator;
  std::unique_ptr<Otpf::CCtrlBase> CreateCtrlByKind(const std::string&, HWND, const std::string&, void*,
                                                    int) override {
    throw std::bad_alloc();
  }
};

class CtrlNameTableTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    m_expected = ReadExpectedRows();
    for (const ExpectedRow& row : m_expected) m_dataMgr.layout[row.name] = {KindOfPrefix(row.name), "Feature", 0, 0, ""};
    m_manager.attributes.features[{"Feature", "*InputType:"}] = {"Text"};
  }

  std::unique_ptr<Otpf::CCtrlBase> Make(const std::string& name) { return Make(name, &m_userData); }
  std::unique_ptr<Otpf::CCtrlBase> Make(const std::string& name, void* userData) {
    return m_creator.CreateCtrl(name, nullptr, kCallingDisplay, userData);
  }

  // Checks the arguments the control was made with against the row's,
  // taking each family's defaults for what the row does not state. The base
  // made for a pending row takes those its family reads; the rest are the
  // pending class's own.
  void CheckArguments(Otpf::CCtrlBase& control, std::map<std::string, std::string> args, bool pendingBase = false) {
    auto take = [&args](const char* key, const std::string& fallback) {
      const auto it = args.find(key);
      if (it == args.end()) return fallback;
      std::string value = it->second;
      args.erase(it);
      return value;
    };
    auto takeInt = [&take](const char* key, int fallback) { return std::stoi(take(key, std::to_string(fallback))); };
    if (auto* summary = dynamic_cast<Otpf::CButtonSummary*>(&control)) {
      EXPECT_EQ(summary->GetCompanionName(), take("summaryBox", ""));
    }
    if (auto* button = dynamic_cast<Otpf::CButton*>(&control)) {
      EXPECT_EQ(button->GetOwnerName(), take("display", kCallingDisplay));
      EXPECT_EQ(button->GetStyle(), takeInt("style", 0));
    }
    if (auto* text = dynamic_cast<Otpf::CStaticText*>(&control)) {
      EXPECT_EQ(text->GetOwnerName(), take("display", kCallingDisplay));
      const bool title = dynamic_cast<Otpf::CStaticTextTitle*>(&control) != nullptr;
      EXPECT_EQ(text->GetStyle(), takeInt("style", title ? 3 : 0));
    }
    if (auto* decimal = dynamic_cast<Otpf::CEditBox_Decimal*>(&control)) {
      EXPECT_EQ(decimal->GetDecimalPlaces(), takeInt("places", 1));
      EXPECT_EQ(decimal->GetScale(), takeInt("scale", 10));
      EXPECT_EQ(decimal->ConvertsUnits(), take("convertUnits", "true") == "true");
    }
    if (auto* margins = dynamic_cast<Otpf::CSpinEditBox_PrintMargins*>(&control)) {
      EXPECT_EQ(margins->GetReferenceOrientation(), take("orientation", ""));
    }
    if (auto* shift = dynamic_cast<Otpf::CEditBox_ImageShiftSummary*>(&control)) {
      EXPECT_EQ(shift->GetPlaces(), takeInt("places", 1));
    }
    if (auto* trays = dynamic_cast<Otpf::CComboBox_InputBinAndPaperInfo*>(&control)) {
      EXPECT_EQ(trays->ShowsAutoPaper(), take("autoPaper", "") == "true");
    }
    if (auto* icon = dynamic_cast<Otpf::CClickIconCtrl*>(&control)) {
      EXPECT_EQ(icon->GetIconX(), takeInt("iconX", -1));
      EXPECT_EQ(icon->GetIconY(), takeInt("iconY", -1));
    }
    if (auto* list = dynamic_cast<Otpf::CIconicListBox*>(&control)) {
      const Otpf::CIconicListBox::Metrics& m = list->GetMetrics();
      std::ostringstream shown;
      shown << "{" << m.defaultIcon << ", " << m.iconSize << ", " << m.rowHeight << ", " << m.textLeft << ", "
            << m.iconLeft << "}";
      EXPECT_EQ(shown.str(), take("iconList", ""));
    }
    if (dynamic_cast<Otpf::CRadioButtons*>(&control) || dynamic_cast<Otpf::CSliderCtrl*>(&control) ||
        dynamic_cast<Otpf::CTreeView*>(&control) || dynamic_cast<Otpf::CListView*>(&control)) {
      EXPECT_EQ(control.GetStyle(), takeInt("style", 3));
    }
    if (dynamic_cast<Otpf::CCheckBox*>(&control)) {
      EXPECT_EQ(control.GetStyle(), takeInt("style", 0));
    }
    if (pendingBase) return;
    if (auto* favorites = dynamic_cast<Otpf::CComboBox_SelectFavoriteName*>(&control)) {
      EXPECT_EQ(favorites->GetIconAttribute(), take("bitmapKey", "*Bitmap:"));
    }
    if (auto* move = dynamic_cast<Otpf::CButton_SP_Move*>(&control)) {
      EXPECT_EQ(move->GetDirection(), takeInt("direction", 0));
    }
    // The watermark buttons keep the sheet's list, their own without a sheet.
    Otpf::CWaterMarkList* kept = nullptr;
    if (auto* newButton = dynamic_cast<Otpf::CButton_NewWM*>(&control)) kept = &newButton->GetWaterMarkList();
    if (auto* deleteButton = dynamic_cast<Otpf::CButton_DelWM*>(&control)) kept = &deleteButton->GetWaterMarkList();
    if (auto* defaults = dynamic_cast<Otpf::CButton_DefaultWatermark*>(&control)) kept = &defaults->GetWaterMarkList();
    // The font chooser reads the screen's resolution for itself.
    if (dynamic_cast<Otpf::CButton_OpenStampFont*>(&control) != nullptr) {
      EXPECT_EQ(take("owns", ""), "kOwnsDrawingInfo");
    }
    if (kept != nullptr) {
      EXPECT_EQ(take("keeps", ""), "kKeepsWatermarkList");
      if (Otpf::CWaterMarkList* sheets = Otpf::CWaterMarkList::GetInstance(&m_info, &m_dataMgr)) {
        EXPECT_EQ(kept, sheets);
      }
    }
    // The custom form controls keep the process's forms front.
    if (auto* keeper = dynamic_cast<Otpf::CFormsKeeper*>(&control)) {
      EXPECT_EQ(take("keeps", ""), "kKeepsFormsStore");
      EXPECT_EQ(keeper->GetForms(), Otpf::FormsOf(&m_dataMgr));
    }
    if (auto* marking = dynamic_cast<Otpf::CButton_OpenSealwrightSettings*>(&control)) {
      EXPECT_EQ(take("owns", ""), "kOwnsSecurityMarkingHandler");
      EXPECT_NE(marking->GetSecurityMarkingHandler(), nullptr);
    }
    // The saved-settings view reads the calling dialog's cache.
    if (auto* favorites = dynamic_cast<Otpf::CTreeView_Favorite*>(&control)) {
      EXPECT_EQ(take("keeps", ""), "kKeepsUserData");
      EXPECT_EQ(static_cast<void*>(favorites->GetCache()), static_cast<void*>(&m_userData));
    }
    // The save and load dialogs' controls keep the dialog's user data: its
    // list of names and name limits.
    const void* favorites = nullptr;
    if (auto* combo = dynamic_cast<Otpf::CEditComboBox_Favorite_PS*>(&control)) favorites = combo->GetFavoriteInfo();
    if (auto* remove = dynamic_cast<Otpf::CButton_DeleteSetting*>(&control)) favorites = remove->GetFavoriteInfo();
    if (favorites != nullptr) {
      EXPECT_EQ(take("keeps", ""), "kKeepsSavedSettingsList");
      EXPECT_EQ(favorites, static_cast<const void*>(&m_userData));
    }
    // The edit-settings dialog's controls read its cache.
    const void* cache = nullptr;
    if (auto* list = dynamic_cast<Otpf::CListBox_FavoriteList*>(&control)) cache = list->GetCache();
    if (auto* field = dynamic_cast<Otpf::CEditBox_FavoriteField*>(&control)) cache = field->GetCache();
    if (auto* button = dynamic_cast<Otpf::CButton_FavoriteAction*>(&control)) cache = button->GetCache();
    if (cache != nullptr) {
      EXPECT_EQ(take("keeps", ""), "kKeepsUserData");
      EXPECT_EQ(cache, static_cast<const void*>(&m_userData));
    }
    // The conditional rows before the name's last one: with the feature at
    // the option, the name makes the row's class.
    for (auto it = args.begin(); it != args.end();) {
      const size_t colon = it->second.find(':');
      if (colon == std::string::npos) {
        ++it;
        continue;
      }
      const auto before = m_manager.options;
      m_manager.options[it->first] = it->second.substr(0, colon);
      const Otpf::CtrlNameRow* row = Otpf::FindCtrlNameRow(control.GetName(), &m_dataMgr, true);
      EXPECT_TRUE(row != nullptr && row->className == it->second.substr(colon + 1)) << it->first << "=" << it->second;
      m_manager.options = before;
      it = args.erase(it);
    }
    for (const auto& [key, value] : args)
      ADD_FAILURE() << "the test does not check \"" << key << "\" (" << value << ") of a live row: add its check";
  }

  static constexpr const char* kCallingDisplay = "DLG_D999_Calling";
  std::vector<ExpectedRow> m_expected;
  ottest::FakeDeviceModelMgr m_manager;
  FailingDataMgr m_dataMgr{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  Otpf::CCtrCreator m_creator{&m_info, &m_dataMgr};
  int m_userData = 0;
};

TEST_F(CtrlNameTableTest, EveryNameGetsItsRowsClassAndArguments) {
  ASSERT_FALSE(m_expected.empty()) << "testdata/controls/name-table.tsv not read";
  std::vector<std::string> pending;
  for (const ExpectedRow& expected : m_expected) {
    SCOPED_TRACE(expected.name);
    const Otpf::CtrlNameRow* row = Otpf::FindCtrlNameRow(expected.name, &m_dataMgr, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->group, expected.group);
    EXPECT_EQ(row->className, expected.className);
    EXPECT_EQ(row->baseName, expected.baseName);
    std::unique_ptr<Otpf::CCtrlBase> control = Make(expected.name);
    ASSERT_NE(control, nullptr);
    if (row->make == nullptr) {
      pending.push_back(expected.name);
      if (row->makeBase == nullptr) {
        EXPECT_EQ(ClassOf(*control), KindClass(KindOfPrefix(expected.name))) << "a pending row goes to the kind stage";
        continue;
      }
      // Until its class is built, a row makes the built base it names.
      EXPECT_EQ(ClassOf(*control), expected.baseName) << "a pending row makes its built base";
      CheckArguments(*control, expected.args, true);
      continue;
    }
    EXPECT_EQ(ClassOf(*control), expected.className);
    CheckArguments(*control, expected.args);
  }
  std::string list;
  for (const std::string& name : pending) list += name + " ";
  RecordProperty("pending", list);
  std::cout << pending.size() << " of " << m_expected.size() << " names pending: " << list << "\n";
}

// A pending row stands on its base while the base is built, whatever the
// layout kind would make.
TEST_F(CtrlNameTableTest, APendingRowMakesItsBuiltBase) {
  struct Case {
    const char* name;
    const char* made;
  };
  for (const Case& c : {Case{"CMB_T013_ImageOrder", "CIconicComboBox"},
                        Case{"CMB_T013_ImageOrder_Tamsel", "CIconicComboBox"}}) {
    SCOPED_TRACE(c.name);
    const Otpf::CtrlNameRow* row = Otpf::FindCtrlNameRow(c.name, &m_dataMgr, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->make, nullptr);
    EXPECT_EQ(row->makeBase != nullptr, row->baseName == std::string(c.made));
    std::unique_ptr<Otpf::CCtrlBase> control = Make(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(*control), c.made);
  }
}

TEST_F(CtrlNameTableTest, TheTableHoldsEachNameOnceInGroupOrder) {
  std::vector<std::string> names;
  int lastGroup = 0;
  for (const Otpf::CtrlNameRow& row : Otpf::CtrlNameRows()) {
    EXPECT_GE(row.group, lastGroup) << row.name;
    lastGroup = row.group;
    if (names.empty() || names.back() != row.name) names.push_back(row.name);
  }
  std::vector<std::string> expected;
  for (const ExpectedRow& row : m_expected) expected.push_back(row.name);
  EXPECT_EQ(names, expected);
  ASSERT_EQ(Otpf::CtrlNameGroups().size(), 57u);
  for (size_t i = 0; i < Otpf::CtrlNameGroups().size(); ++i)
    EXPECT_EQ(Otpf::CtrlNameGroups()[i].number, static_cast<int>(i) + 1);
}

TEST_F(CtrlNameTableTest, NamesNoGroupHoldsGoToTheKindStage) {
  m_dataMgr.layout["CMB_D999_Elsewhere"] = {9, "Feature", 0, 0, ""};
  EXPECT_EQ(Otpf::FindCtrlNameRow("CMB_D999_Elsewhere", &m_dataMgr, true), nullptr);
  std::unique_ptr<Otpf::CCtrlBase> control = Make("CMB_D999_Elsewhere");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(ClassOf(*control), "CComboBox");
  // The tables compare whole names, case and all.
  m_dataMgr.layout["cmb_d001_accountingsystem"] = {9, "Feature", 0, 0, ""};
  EXPECT_EQ(Otpf::FindCtrlNameRow("cmb_d001_accountingsystem", &m_dataMgr, true), nullptr);
  EXPECT_EQ(ClassOf(*Make("CMB_D001_AccountingSystem")), "CComboBox_AccountingSystem");
}

TEST_F(CtrlNameTableTest, TheSaveAndLoadSettingGroupNeedsUserData) {
  for (const char* name : {"CMB_D018_SaveSettingName", "BTN_D019_DeleteSetting", "CMB_D019_LoadSettingName"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Otpf::FindCtrlNameRow(name, &m_dataMgr, false), nullptr);
    ASSERT_NE(Otpf::FindCtrlNameRow(name, &m_dataMgr, true), nullptr);
  }
  // Without user data the layout kind decides: an edit combo box item makes
  // a plain edit combo box.
  m_dataMgr.layout["CMB_D018_SaveSettingName"].kind = 13;
  std::unique_ptr<Otpf::CCtrlBase> control = Make("CMB_D018_SaveSettingName", nullptr);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(ClassOf(*control), "CEditComboBox");
}

TEST_F(CtrlNameTableTest, TheMixedSizePictureFollowsThePatternThenTheLanguage) {
  struct Case {
    const char* pattern;  // null: not set
    const char* language;
    const char* className;
  };
  const Case cases[] = {
      {"Second", "RZL", "CBitmapCtrl_MixBitmap_Second"},
      {"First", "RZL", "CBitmapCtrl_MixBitmap_RZL"},
      {nullptr, "RZL", "CBitmapCtrl_MixBitmap_RZL"},
      {"First", "PS", "CBitmapCtrl_MixBitmap"},
      {nullptr, nullptr, "CBitmapCtrl_MixBitmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    m_manager.options.erase("pfsst_MixSizeSettingPattern");
    m_manager.options.erase("PDLKind");
    if (c.pattern) m_manager.options["pfsst_MixSizeSettingPattern"] = c.pattern;
    if (c.language) m_manager.options["PDLKind"] = c.language;
    const Otpf::CtrlNameRow* row = Otpf::FindCtrlNameRow("BMP_D010_MixBitmap", &m_dataMgr, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->className, std::string(c.className));
  }
}

TEST_F(CtrlNameTableTest, AClassThatCannotBeMadeMakesNoControlAndThrowsNothing) {
  ExhaustedCreator creator(&m_info, &m_dataMgr);
  // A pending row whose base is not built yet, and a name of no row.
  for (const char* name : {"CMB_D019_LoadSettingName", "CMB_D999_Elsewhere"}) {
    SCOPED_TRACE(name);
    m_dataMgr.layout[name] = {KindOfPrefix(name), "Feature", 0, 0, ""};
    std::unique_ptr<Otpf::CCtrlBase> control;
    EXPECT_NO_THROW(control = creator.CreateCtrl(name, nullptr, kCallingDisplay, nullptr));
    EXPECT_EQ(control, nullptr);
  }
  // A row that cannot read the model it looks at takes its unconditional
  // class.
  m_manager.options["pfsst_MixSizeSettingPattern"] = "Second";
  m_dataMgr.failOptionReads = true;
  const Otpf::CtrlNameRow* row = nullptr;
  EXPECT_NO_THROW(row = Otpf::FindCtrlNameRow("BMP_D010_MixBitmap", &m_dataMgr, true));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->className, std::string("CBitmapCtrl_MixBitmap"));
}

}  // namespace

namespace {

// Every control name of a sample printer's layouts, as the sheets make it:
// a live row's class, else the layout kind's class. A name neither makes
// would leave a hole in a page.
class SampleControlNamesTest : public ottest::SampleSheetTest, public testing::WithParamInterface<const WCHAR*> {
 protected:
  void TearDown() override {
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
};

bool IsWrappedKind(INT32 kind) {
  // Pages, single radio buttons, menus and tree nodes are not controls of
  // their own.
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 17: case 26: case 27: case 28: case 30: case 31: return false;
    default: return true;
  }
}

TEST_P(SampleControlNamesTest, EachControlNameGetsItsRowsClassOrItsKinds) {
  OpenSampleSheet(GetParam());
  Otpf::IDataMgr& dataMgr = m_object->DataMgr();
  // Every item of both sheets' layouts, once.
  std::list<std::string> pages;
  ASSERT_TRUE(dataMgr.GetLayoutHandler()->FindLayouts("Root", pages, true));
  std::set<std::string> names;
  std::list<std::string> open(pages.begin(), pages.end());
  while (!open.empty()) {
    const std::string item = open.front();
    open.pop_front();
    if (!names.insert(item).second) continue;
    std::list<std::string> children;
    if (dataMgr.EnumLayout(item, children, true)) open.splice(open.end(), children);
  }
  ASSERT_FALSE(names.empty());
  Otpf::CCtrCreator creator(SheetInfo(), &dataMgr);
  std::string unmade;
  int controls = 0;
  for (const std::string& name : names) {
    if (!IsWrappedKind(dataMgr.GetLayoutTypeID(name))) continue;
    SCOPED_TRACE(name);
    ++controls;
    std::unique_ptr<Otpf::CCtrlBase> control = creator.CreateCtrl(name, nullptr, "TAB_T999_Test", nullptr);
    if (!control) {
      unmade += name + " ";
      continue;
    }
    const Otpf::CtrlNameRow* row = Otpf::FindCtrlNameRow(name, &dataMgr, false);
    if (row != nullptr && row->make != nullptr) {
      EXPECT_EQ(ClassOf(*control), row->className);
    } else if (row != nullptr && row->makeBase != nullptr) {
      EXPECT_EQ(ClassOf(*control), row->baseName) << "a pending row makes its built base";
    }
  }
  EXPECT_GT(controls, 0);
  EXPECT_EQ(unmade, "") << "names of the sample layouts that no group and no kind makes";
}

INSTANTIATE_TEST_SUITE_P(SamplePrinters, SampleControlNamesTest,
                         testing::Values(ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                                         ottest::kSamplePsDriver, ottest::kSampleSiteDriver));

}  // namespace
