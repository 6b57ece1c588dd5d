/*
 * Checks how a device model manager builds its feature map, reads and writes options, loads and
 * resets saved settings, and works out final solutions. The first tests drive it over a small
 * written description and a scripted core helper, so each expected value can be traced to text in
 * the test. Later ones open it over installed sample printers, and the constraint tests put
 * scripted handlers behind the maker hooks. A manager must be given its core helper, description
 * and devmode parts before it is opened. The core kind, the handler makers and the macro evaluator
 * are shared by the whole process, so the fixtures that replace them keep the previous value and
 * put it back.
 */
#include "pf/manager/DeviceModelMgrImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include "pal/kernel32/locale.h"
#include "pal/printcore/printcore.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DDAttribute.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "pf/manager/ConstraintHandlerEntry.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/Feature.h"
#include "pf/model/Feature_GpdPpd.h"
#include "pf/model/Feature_InputBin.h"
#include "pf/model/Feature_PlugIn.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/NullDeviceModelMgr.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace Otpf {
namespace {

using ottest::Ref;

// Room for any sample model's private devmode data after its head.
constexpr size_t kPrivateBytes = 0x10000 + 32;

// A failed call is noted with EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in
// a function that returns a value. The caller still gets whatever was listed.
std::vector<std::string> FeatureList(CDeviceModelMgr& manager) {
  std::vector<std::string> names;
  EXPECT_EQ(Otpf::GetFeatureNameVector(manager, names), S_OK);
  return names;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Drops the result code, so a failed read shows up as an unexpected string in the comparison.
// Tests that care about the code call GetOptionString themselves.
std::string Option(CDeviceModelMgr& manager, const std::string& feature) {
  std::string option;
  manager.GetOptionString(feature, option);
  return option;
}

// ---------------------------------------------------------------------------
// The feature map over a small description and a scripted core.

constexpr char kMapDescription[] = R"(*Feature: Duplex
{
    *GPDKeywordMap: Duplex
    *PPDKeywordMap: Duplex
    *DefaultOption: NONE
    *Option: NONE
    {
        *GPDKeywordMap: NONE
        *PPDKeywordMap: NONE
    }
    *Option: VERTICAL
    {
        *GPDKeywordMap: VERTICAL
        *PPDKeywordMap: VERTICAL
    }
}
*Feature: Stapling
{
    *GPDKeywordMap: StapleUnit
    *PPDKeywordMap: StapleUnit
    *Option: Off
}
*Feature: Resolution
{
    *DefaultOption: 600dpi
    *Option: 600dpi
}
*Feature: InputBin
{
    *DefaultOption: Tray1
    *Option: Tray1
}
*Feature: Watermark
{
    *Bitmap: Images.Pictures.24001
    *Bitmap2: Images.Plain.24002
    *DefaultOption: None
    *Option: None
    *CodeRange: Limits
    {
        *MinMaxSb: 20,7E
        *ErrMsgID: 4711
    }
}
*Feature: JobSetup
{
    *Action: OpenDialog
    {
        *Target: DLG_Job
        *ActivePage: PAGE_2
    }
    *Option: Go
    {
        *Action: OpenMenu
        {
            *Target: MNU_Go
        }
    }
    *Option: Stay
    {
        *Action: Nothing
    }
}
*Feature: Images
{
    *Option: Pictures
    {
        *Name: "pictures.dll=alt"
    }
    *Option: Plain
    {
        *Name: "plain.dll"
    }
}
)";

// Holds everything a manager is given by plain pointer: helper, devmode parts and description.
// They have to stay alive as long as the manager does, so the manager is the last member and
// TearDown releases it first.
class ManagerMap : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // Opening a manager publishes its core kind for the whole process. The kind found here is put
    // back in TearDown so that other tests do not see it changed.
    m_coreKind = GetCoreKind();
    dxdtest::WriteFile(W("C:\\drivers\\map\\map.dxd"), kMapDescription);
    CDxdTree tree(W("C:\\drivers\\map\\map.dxd"));
    m_description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::make_unique<DxdImage>(tree));
    m_description->SetDirectoryOfFile(W("C:\\drivers\\map\\map.dxd"));
    // Each name stands for one rule of the map. "Duplex" is the target of a mapped description
    // feature, "RESDLL" and the "%" name are to be left out, "Resolution" has the same name as an
    // unmapped description feature, and "Orientation" is known to the core alone. "StapleUnit" is
    // not added, so the description's "Stapling" has no target and drops out.
    for (const char* feature : {"Duplex", "RESDLL", "%PagePerSheet", "Resolution", "Orientation"})
      m_core.AddFeature(feature, std::string(feature) == "Duplex" ? std::vector<std::string>{"NONE", "VERTICAL"}
                                                                  : std::vector<std::string>{"One", "Two"});
    // Starts at "Two" so that a later write of "One" is visible, and so is a refused write that
    // must leave it alone.
    m_core.options["%PagePerSheet"] = "Two";
    m_private.assign(kPrivateBytes, 0);
  }
  void TearDown() override {
    m_manager.reset();
    SetCoreKind(m_coreKind);
  }

  // Makes a manager that is ready to open but not yet opened, since some tests check the state
  // before that. A second call destroys the manager of the first one, so a reference from an
  // earlier call must not be used afterwards.
  CDeviceModelMgr& Manager(bool postScript) {
    m_manager = std::make_unique<CDeviceModelMgr>();
    if (postScript)
      m_manager->SetPsCoreHelper(&m_core);
    else
      m_manager->SetUniCoreHelper(&m_core);
    m_manager->SetPublicDevmode(&m_devmode);
    m_manager->SetPrivateDevmode(m_private.data());
    m_manager->SetDescriptionAccess(m_description.get());
    return *m_manager;
  }

  DWORD m_coreKind = kCoreKindUnknown;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> m_description;
  ottest::CoreHelperDouble m_core;
  DEVMODEW m_devmode{};
  std::vector<BYTE> m_private;
  std::unique_ptr<CDeviceModelMgr> m_manager;
};

TEST_F(ManagerMap, BuildsOneFeaturePerNameOnEitherCore) {
  // Both passes use the same description and the same scripted helper. What differs is the setter
  // that hands the helper over, and that alone decides the core kind.
  for (const bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    CDeviceModelMgr& manager = Manager(postScript);
    ASSERT_EQ(manager.Open(1), S_OK);
    EXPECT_EQ(manager.GetCoreKind(), postScript ? kCoreKindPostScript : kCoreKindUnidrv);
    EXPECT_EQ(GetCoreKind(), manager.GetCoreKind());  // published for code without an owner

    // Description features in order (less the one whose core target is
    // missing), then the core's own, less the covered, "RESDLL", "%" names
    // and a name a description feature already bears.
    EXPECT_EQ(FeatureList(manager), (std::vector<std::string>{"Duplex", "Resolution", "InputBin", "Watermark",
                                                              "JobSetup", "Images", "Orientation"}));
    const char* const* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(manager.GetFeatureList(&names, &count), S_OK);
    EXPECT_EQ(count, 7u);
    // The call is refused when it has nowhere to put the names, even though the count pointer is
    // good.
    EXPECT_EQ(manager.GetFeatureList(nullptr, &count), E_INVALIDARG);

    struct Row {
      const char* feature;
      const char* kind;  // "plugin", "inputbin", "core", "system", "public" or "none"
    };
    for (const Row& row : {Row{"Duplex", "plugin"}, Row{"Resolution", "plugin"}, Row{"InputBin", "inputbin"},
                           Row{"Orientation", "core"}, Row{"OSType", "system"}, Row{"CPUType", "system"},
                           Row{"PluginType", "system"}, Row{"dmPaperSize", "public"}, Row{"Stapling", "none"},
                           Row{"RESDLL", "none"}, Row{"%PagePerSheet", "none"}}) {
      // Adds the feature's name to a failure message, since all rows share the same checks.
      SCOPED_TRACE(row.feature);
      CFeature* feature = manager.FindFeature(row.feature);
      const std::string kind = row.kind;
      if (kind == "none") {
        EXPECT_EQ(feature, nullptr);
        continue;
      }
      ASSERT_NE(feature, nullptr);
      // typeid on the dereferenced pointer gives the class of the object itself, and the
      // comparison is exact. A derived class does not pass for its base, so the "public" row
      // requires a plain CFeature. The "system" rows have no branch here: for them it is enough to
      // exist and to be readable.
      const std::type_info& type = typeid(*feature);
      if (kind == "plugin") {
        EXPECT_EQ(type, typeid(CFeature_PlugIn));
      } else if (kind == "inputbin") {
        EXPECT_EQ(type, typeid(CFeature_InputBin));
      } else if (kind == "core") {
        EXPECT_EQ(type, typeid(CFeature_GpdPpd));
      } else if (kind == "public") {
        EXPECT_EQ(type, typeid(CFeature));
      }
      // Whatever its class, a feature that can be found must also give an option without an error.
      std::string option;
      EXPECT_EQ(manager.GetOptionString(row.feature, option), S_OK);
    }

    // The mapped feature reads the core's value; a dropped feature is not
    // reached at all.
    m_core.options["Duplex"] = "VERTICAL";
    EXPECT_EQ(Option(manager, "Duplex"), "VERTICAL");
    std::string option;
    EXPECT_NE(manager.GetOptionString("Stapling", option), S_OK);
    // Names the map lacks reach the core only on the PostScript core.
    EXPECT_EQ(manager.GetOptionString("%PagePerSheet", option), postScript ? S_OK : E_FAIL);
    DWORD result = 0;
    EXPECT_EQ(manager.SetOption("%PagePerSheet", "One", &result), postScript ? S_OK : E_FAIL);
    // On Unidrv the value is still "Two", which shows that the refused write did not reach the
    // core before failing.
    EXPECT_EQ(m_core.options["%PagePerSheet"], postScript ? "One" : "Two");
    // The helper outlives the pass, so its value is put back and the next pass starts from the
    // same state.
    m_core.options["%PagePerSheet"] = "Two";
  }
}

// Follows the open state of a manager: reopening before the first open fails, a second open keeps
// the features, and an open that failed can be repeated once a helper is there.
TEST_F(ManagerMap, OpensOnceRebindsLaterAndNeedsACore) {
  CDeviceModelMgr& manager = Manager(false);
  // The call fails because nothing is open yet, but the mode it was given is recorded all the
  // same, as the next check shows.
  EXPECT_EQ(manager.Reopen(3), E_FAIL);
  EXPECT_EQ(manager.GetOpenMode(), 3u);
  std::string option;
  EXPECT_EQ(manager.GetOptionString("Duplex", option), E_FAIL);

  ASSERT_EQ(manager.Open(1), S_OK);
  EXPECT_TRUE(manager.IsOpened());
  // Kept to compare addresses after the second open. An equal pointer proves that the feature
  // object was kept and not built again under the same name.
  CFeature* duplex = manager.FindFeature("Duplex");
  ASSERT_NE(duplex, nullptr);

  // A second open keeps every feature and binds the new helper.
  ottest::CoreHelperDouble other;
  // This helper knows one feature and offers "VERTICAL" first, which is what it reads as until a
  // test sets something else. The other helper still reads "NONE", so the value tells which of
  // them answered.
  other.AddFeature("Duplex", {"VERTICAL"});
  manager.SetUniCoreHelper(&other);
  ASSERT_EQ(manager.Open(2), S_OK);
  EXPECT_EQ(manager.FindFeature("Duplex"), duplex);
  EXPECT_EQ(manager.GetOpenMode(), 2u);
  EXPECT_EQ(Option(manager, "Duplex"), "VERTICAL");
  // The new helper knows neither "Resolution" nor "Orientation", yet seven names remain: the
  // second open does not build the list from the new core.
  EXPECT_EQ(FeatureList(manager).size(), 7u);
  // The helper is exchanged again, and this time Reopen does the binding. The value is back to
  // "NONE", that of the first helper.
  manager.SetUniCoreHelper(&m_core);
  EXPECT_EQ(manager.Reopen(4), S_OK);
  EXPECT_EQ(Option(manager, "Duplex"), "NONE");

  // Without a core helper the map cannot be built: nothing is listed, and
  // a later open with a helper builds it.
  CDeviceModelMgr bare;
  bare.SetDescriptionAccess(m_description.get());
  bare.SetPrivateDevmode(m_private.data());
  // Receives the reason for a failed open. The argument is optional, as the calls without it show,
  // and the same string is used again below for a second message.
  std::string why;
  EXPECT_EQ(bare.Open(1, &why), E_FAIL);
  EXPECT_EQ(why, "the device model was given no print core");
  EXPECT_FALSE(bare.IsOpened());
  EXPECT_TRUE(FeatureList(bare).empty());
  bare.SetUniCoreHelper(&m_core);
  EXPECT_EQ(bare.Open(1), S_OK);
  EXPECT_EQ(FeatureList(bare).size(), 7u);

  // A core that cannot list its features fails the open as well.
  ottest::CoreHelperDouble broken;
  // Scripts this one call to fail, so the open gets as far as asking the core for its features and
  // stops there.
  broken.failures["EnumFeatures"] = E_FAIL;
  CDeviceModelMgr failing;
  failing.SetDescriptionAccess(m_description.get());
  failing.SetPsCoreHelper(&broken);
  EXPECT_EQ(failing.Open(1, &why), E_FAIL);
  EXPECT_EQ(why, "the print core does not list its features");
}

// The published core kind follows the manager opened last, so a manager has to decide by its own
// kind and not by the published one. Two managers of different kinds, open at once, bring out the
// difference.
TEST_F(ManagerMap, EachManagerKeepsTheCoreKindOfItsHelper) {
  CDeviceModelMgr& postScript = Manager(true);
  ASSERT_EQ(postScript.Open(1), S_OK);
  ottest::CoreHelperDouble uniCore;
  // The options are listed the other way round than in the fixture's helper, so this core starts
  // at "VERTICAL" while the other one starts at "NONE".
  uniCore.AddFeature("Duplex", {"VERTICAL", "NONE"});
  CDeviceModelMgr unidrv;
  unidrv.SetUniCoreHelper(&uniCore);
  unidrv.SetDescriptionAccess(m_description.get());
  // The second manager gets private data of its own, so nothing it writes there can reach the
  // first one's.
  std::vector<BYTE> other(kPrivateBytes, 0);
  unidrv.SetPrivateDevmode(other.data());
  ASSERT_EQ(unidrv.Open(1), S_OK);
  EXPECT_EQ(GetCoreKind(), kCoreKindUnidrv);  // the last one opened
  // The first manager still serves the PostScript core: names it lacks go
  // to the core, its mapped feature reads the core's value.
  EXPECT_EQ(postScript.GetCoreKind(), kCoreKindPostScript);
  std::string option;
  EXPECT_EQ(postScript.GetOptionString("%PagePerSheet", option), S_OK);
  EXPECT_EQ(unidrv.GetOptionString("%PagePerSheet", option), E_FAIL);
  m_core.options["Duplex"] = "VERTICAL";
  EXPECT_EQ(Option(postScript, "Duplex"), "VERTICAL");
  EXPECT_EQ(Option(unidrv, "Duplex"), "VERTICAL");
  // Up to here both cores read "VERTICAL", which would not show a mix-up. Changing one of them
  // makes the check below tell whose core the first manager asks.
  uniCore.options["Duplex"] = "NONE";
  EXPECT_EQ(Option(postScript, "Duplex"), "VERTICAL");
}

TEST_F(ManagerMap, AttributeValuesAreSplitAndOrderedAsCallersReadThem) {
  // The PostScript core answers attributes of its own features.
  const auto numbers = [](std::vector<DWORD> values) {
    // Lays the numbers out one after the other as they stand in memory, which is the form in which
    // a core hands over attribute data. The pair 2100 and 2970 becomes eight bytes.
    std::vector<BYTE> bytes(values.size() * sizeof(DWORD));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  };
  // A RECT keeps its sides as left, top, right, bottom, so here left is 10, top 20, right 30 and
  // bottom 40. Callers expect top, bottom, right, left, which gives "20", "40", "30", "10" in the
  // table below.
  m_core.attributes[{"%PagePerSheet", "Two", "ImageableArea"}] = {kADT_RECT, numbers({10, 20, 30, 40})};
  m_core.attributes[{"%PagePerSheet", "Two", "PaperDimension"}] = {kADT_SIZE, numbers({2100, 2970})};
  m_core.attributes[{"%PagePerSheet", "Two", "PageRegion"}] = {kADT_DWORD, numbers({7})};
  // An attribute under an empty feature and an empty option name is a global one, found through
  // GetGlobalAttributeString.
  m_core.attributes[{"", "", "LanguageLevel"}] = {kADT_DWORD, numbers({3})};
  CDeviceModelMgr& manager = Manager(true);
  ASSERT_EQ(manager.Open(1), S_OK);
  std::string text = "kept";
  EXPECT_EQ(Otpf::GetGlobalAttributeString(manager, "LanguageLevel", text), E_INVALIDARG);  // a number
  EXPECT_EQ(text, "kept");
  // One question to the manager and what it must add to the caller's list. The expected result is
  // compared as success or failure alone, so E_FAIL here stands for any code other than S_OK.
  struct Row {
    const char* feature;
    const char* option;  // null: the feature's attribute
    const char* attribute;
    HRESULT result;
    std::vector<std::string> values;
  };
  // The "*Bitmap:" value "Images.Pictures.24001" names option "Pictures" of feature "Images",
  // whose name is "pictures.dll=alt". With the number added that is "pictures.dll=alt=24001", and
  // the first "=" splits it into "pictures.dll" and "alt=24001". Note that an unknown feature
  // gives success with no values for code ranges and actions, while a known option without a range
  // fails.
  const Row rows[] = {
      // A bitmap reference "module=id": cut at the first "=".
      {"Watermark", nullptr, "*Bitmap:", S_OK, {"pictures.dll", "alt=24001"}},
      {"Watermark", nullptr, "*Bitmap2:", S_OK, {"plain.dll", "24002"}},
      // Code ranges come from the "*CodeRange:" object.
      {"Watermark", nullptr, "*MinMaxSb:", S_OK, {"20,7E"}},
      {"Watermark", nullptr, "*ErrMsgID:", S_OK, {"4711"}},
      {"Watermark", "None", "*MinMaxSb:", E_FAIL, {}},
      {"Unknown", "None", "*MinMaxSb:", S_OK, {}},
      // Actions with their target (and page).
      {"JobSetup", nullptr, "*Action:", S_OK, {"OpenDialog", "DLG_Job", "PAGE_2"}},
      {"JobSetup", "Go", "*Action:", S_OK, {"OpenMenu", "MNU_Go"}},
      {"JobSetup", "Stay", "*Action:", S_OK, {"Nothing"}},
      {"Unknown", "Go", "*Action:", S_OK, {}},
      // The imageable area as top, bottom, right, left; numbers in decimal.
      {"%PagePerSheet", "Two", "ImageableArea", S_OK, {"20", "40", "30", "10"}},
      {"%PagePerSheet", "Two", "PaperDimension", S_OK, {"2100", "2970"}},
      {"%PagePerSheet", "Two", "PageRegion", S_OK, {"7"}},
      {"%PagePerSheet", "One", "ImageableArea", E_FAIL, {}},
      {"Duplex", nullptr, "DefaultOption", S_OK, {"NONE"}},
      {"Duplex", nullptr, "*NoSuchAttribute:", E_FAIL, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.feature) + " " + (row.option ? row.option : "-") + " " + row.attribute);
    // The list starts with an entry so that the check sees whether values are added at its end or
    // replace what was there. It must survive failed calls too.
    std::vector<std::string> values{"kept"};
    // A row without an option asks for the feature's own attribute, and the others for that of the
    // named option.
    const HRESULT hr = row.option == nullptr
                           ? manager.GetFeatureAttributeValues(row.feature, row.attribute, values)
                           : manager.GetOptionAttributeValues(row.feature, row.option, row.attribute, values);
    EXPECT_EQ(hr == S_OK, row.result == S_OK) << std::hex << hr;
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), row.values.begin(), row.values.end());
    EXPECT_EQ(values, expected);
  }
  // A name only the core knows is asked of the core.
  m_core.attributes[{"Orientation", "", "OpenGroupType"}] = ottest::CoreHelperDouble::Text("General");
  std::vector<std::string> values;
  EXPECT_EQ(manager.GetFeatureAttributeValues("Orientation", "OpenGroupType", values), S_OK);
  m_core.attributes[{"%PagePerSheet", "", "OpenGroupType"}] = ottest::CoreHelperDouble::Text("Layout");
  EXPECT_EQ(manager.GetFeatureAttributeValues("%PagePerSheet", "OpenGroupType", values), S_OK);
  // Both answers are in the one list, in the order of the calls, because the second call adds to
  // what the first one left.
  EXPECT_EQ(values, (std::vector<std::string>{"General", "Layout"}));
}

// Fixes what callers get for names the map does not have. The answers differ from call to call:
// some clear the output, some give a fixed number, some just fail.
TEST_F(ManagerMap, IndexesTypesAndUnknownNames) {
  CDeviceModelMgr& manager = Manager(false);
  ASSERT_EQ(manager.Open(1), S_OK);
  EXPECT_EQ(Otpf::GetOptionIndex(manager, "Duplex", "VERTICAL"), 1u);
  EXPECT_EQ(Otpf::GetOptionIndex(manager, "Duplex", "HORIZONTAL"), 2u);  // the list's length
  // For an unknown feature the answer is 0, which is also the index of a first option. A caller
  // has to know that the feature exists before it relies on a 0.
  EXPECT_EQ(Otpf::GetOptionIndex(manager, "Unknown", "NONE"), 0u);
  EXPECT_EQ(manager.GetFeatureType("Unknown"), 0u);
  EXPECT_EQ(manager.GetInputType("Unknown"), 11u);
  EXPECT_EQ(manager.GetInputType("Orientation"), 6u);
  // As with attribute values, option names go after the entries already in the list.
  std::vector<std::string> options{"kept"};
  EXPECT_EQ(Otpf::GetOptionNameVector(manager, "Duplex", options, 0), S_OK);
  EXPECT_EQ(options, (std::vector<std::string>{"kept", "NONE", "VERTICAL"}));
  std::list<std::string> list;
  EXPECT_EQ(Otpf::GetOptionNameList(manager, "Unknown", list, 0), E_FAIL);
  const char* const* names = nullptr;
  DWORD count = 0;
  // A missing place for the names is an argument error, while an unknown feature in the next call
  // is an ordinary failure. The two codes must stay apart.
  EXPECT_EQ(manager.GetOptionList("Duplex", nullptr, &count, 0), E_INVALIDARG);
  EXPECT_EQ(manager.GetOptionList("Unknown", &names, &count, 0), E_FAIL);
  const WCHAR* text = nullptr;
  EXPECT_EQ(manager.GetFeatureDisplayName(nullptr, &text), E_INVALIDARG);
  EXPECT_EQ(manager.GetFeatureDisplayName("Unknown", &text), E_FAIL);
  WString wide;
  EXPECT_FALSE(Otpf::GetOptionDisplayNameString(manager, "Unknown", "A", wide));
  BYTE buffer[4] = {};
  DWORD size = sizeof buffer;
  EXPECT_EQ(manager.GetBinaryValue("Unknown", buffer, &size), E_FAIL);
  // The only pair names an unknown feature, so the whole call has to fail.
  const PRINT_FEATURE_OPTION pair{"Unknown", "A"};
  EXPECT_EQ(manager.SetOptionsInDevmode(&m_devmode, sizeof m_devmode, FALSE, &pair, 1, nullptr, nullptr), E_FAIL);
  // Starts at 5 to show that a failed read sets the number to 0. A caller cannot keep a fallback
  // value in the variable it passes.
  LONG number = 5;
  EXPECT_EQ(Otpf::GetOptionInt(manager, "Unknown", number), E_FAIL);
  EXPECT_EQ(number, 0);
  // Text behaves the same way: the old content is cleared when the read fails.
  // GetGlobalAttributeString is different and leaves its output as it was.
  std::string text8 = "old";
  EXPECT_EQ(manager.GetOptionString("Unknown", text8), E_FAIL);
  EXPECT_EQ(text8, "");
}

// ---------------------------------------------------------------------------
// Over the sample printers.

class ManagerOnSample : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // Also runs after tests that have already released m_manager themselves, so closing has to
  // accept that there is no manager left.
  void TearDown() override { CloseManager(); }

  // A printer of the driver, set up as a property sheet sets its manager up.
  // Each call installs a printer of its own with a description of its own.
  // A fresh private part holds no options: every feature starts at its
  // default, as in a default devmode.
  void Open(const WString& driver, bool postScript) { ASSERT_NO_FATAL_FAILURE(OpenManager(driver, postScript)); }
};

// Goes through the same everyday calls on two Unidrv printers and a PostScript one, to show that
// callers need not know which core is behind the manager.
TEST_F(ManagerOnSample, OpensOverAPrinterOfEachCore) {
  struct Row {
    const WCHAR* driver;
    bool postScript;
    const char* coreOnly;  // a feature only the core driver defines
  };
  for (const Row& row : {Row{ottest::kSampleDriver, false, "PrintDarkness"},
                         Row{ottest::kSamplePsDriver, true, "PrintDarkness"},
                         Row{ottest::kSampleA3Driver, false, "PrintDarkness"}}) {
    SCOPED_TRACE(WideToUtf8(row.driver));
    Open(row.driver, row.postScript);
    // A failed ASSERT inside Open leaves only that function. Without this check the test would go
    // on with a manager that was not set up.
    if (HasFatalFailure()) return;
    const std::vector<std::string> names = FeatureList(Mgr());
    // The description's features lead; the paper size is mapped onto the
    // core's and listed once.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(std::count(names.begin(), names.end(), "PaperSize"), 1);
    EXPECT_TRUE(Listed(names, row.coreOnly));
    CFeature* coreOnly = Mgr().FindFeature(row.coreOnly);
    ASSERT_NE(coreOnly, nullptr);
    EXPECT_EQ(typeid(*coreOnly), typeid(CFeature_GpdPpd));
    // Both names are known to be in the list by now, so comparing the two positions compares their
    // order: the mapped paper size comes before the core's own feature.
    EXPECT_LT(std::find(names.begin(), names.end(), "PaperSize"), std::find(names.begin(), names.end(), row.coreOnly));
    for (const char* hidden : {"OSType", "CPUType", "PluginType", "dmPaperSize"})
      EXPECT_FALSE(Listed(names, hidden)) << hidden;
    // Features left out of the list are still there for callers that ask for them by name.
    std::string option;
    EXPECT_EQ(Mgr().GetOptionString("PluginType", option), S_OK);
    EXPECT_EQ(Mgr().GetOptionString("dmPaperSize", option), S_OK);
    EXPECT_NE(Mgr().GetSwbInfo(), nullptr);

    // Values through the description model and the core.
    EXPECT_EQ(Otpf::SetOptionString(Mgr(), "PaperSize", "A3"), S_OK);
    EXPECT_EQ(Option(Mgr(), "PaperSize"), "A3");
    EXPECT_EQ(Otpf::SetOptionInt(Mgr(), "Copies", 12), S_OK);
    LONG copies = 0;
    EXPECT_EQ(Otpf::GetOptionInt(Mgr(), "Copies", copies), S_OK);
    EXPECT_EQ(copies, 12);
    EXPECT_EQ(Otpf::SetOptionWide(Mgr(), "PrintDarkness", W("Dark")), S_OK);
    WString wide;
    EXPECT_EQ(Otpf::GetOptionWide(Mgr(), "PrintDarkness", wide), S_OK);
    EXPECT_EQ(wide, W("Dark"));
    // An option the feature does not have is refused, and the value set earlier stays in place.
    EXPECT_EQ(Otpf::SetOptionString(Mgr(), "PaperSize", "NoSuchPaper"), E_FAIL);
    EXPECT_EQ(Option(Mgr(), "PaperSize"), "A3");
    EXPECT_TRUE(Otpf::GetFeatureDisplayNameString(Mgr(), "PaperSize", wide));
    EXPECT_EQ(wide, W("Paper size"));
    EXPECT_TRUE(Otpf::GetOptionDisplayNameString(Mgr(), "PaperSize", "A4", wide));
    // Under devmode emulation a fixed paper shows as its spooler form.
    EXPECT_EQ(wide, Mgr().IsDevmodeEmulation() ? W("A4") : W("A4 (210 x 297 mm)"));
    EXPECT_EQ(Mgr().GetFeatureType("PaperSize"), 1u);
    std::string key;
    EXPECT_EQ(Otpf::GetGlobalAttributeString(Mgr(), "*RegSubKey:", key), S_OK);
    // Searching backwards from position 0 can match at the very start only, so this checks that
    // the key begins with the given text.
    EXPECT_EQ(key.rfind("OT Office\\", 0), 0u) << key;
    // Releases this printer's manager before the next row opens another one through the same
    // member.
    m_manager.reset();
  }
}

// Restoring covers exactly the features a snapshot holds. A partial snapshot leaves the others
// alone, and a full one brings every listed feature back.
TEST_F(ManagerOnSample, SnapshotsPutBackOnlyWhatChanged) {
  Open(ottest::kSampleDriver, false);
  std::unique_ptr<OptionSnapshot> snapshot = Otpf::CreateOptionSnapshot(Mgr());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->count("PaperSize"), 1u);
  EXPECT_EQ(snapshot->count("PrintDarkness"), 1u);
  EXPECT_EQ(snapshot->count("OSType"), 0u);  // not listed

  const std::string paper = (*snapshot)["PaperSize"];
  // Takes whichever paper is not the current one, so that the value really changes whatever the
  // default is. A default of "A3" gives "A4", and any other gives "A3".
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "PaperSize", paper == "A3" ? "A4" : "A3"), S_OK);
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "PrintDarkness", "Light"), S_OK);
  OptionSnapshot partial{{"PaperSize", paper}};
  Otpf::RestoreOptionSnapshot(Mgr(), partial);
  EXPECT_EQ(Option(Mgr(), "PaperSize"), paper);
  EXPECT_EQ(Option(Mgr(), "PrintDarkness"), "Light");  // not in the snapshot
  Otpf::RestoreOptionSnapshot(Mgr(), *snapshot);
  // Compares a fresh snapshot with the first one as a whole, which also catches a feature that
  // changed as a side effect of restoring another.
  EXPECT_EQ(*Otpf::CreateOptionSnapshot(Mgr()), *snapshot);
}

TEST_F(ManagerOnSample, FontsComeFromTheDescriptionAndTheCore) {
  Open(ottest::kSampleDriver, false);
  std::vector<std::string> fonts;
  ASSERT_EQ(Mgr().GetDeviceFontNames(fonts), S_OK);
  ASSERT_FALSE(fonts.empty());
  // Not every device font has to have substitutes. The loop asks for all of them, and one success
  // is enough.
  std::vector<WString> substitutes;
  bool substituted = false;
  for (const std::string& font : fonts)
    if (Mgr().GetDeviceFontSubstNames(font, substitutes) == S_OK) substituted = true;
  EXPECT_TRUE(substituted);
  EXPECT_FALSE(substitutes.empty());
  EXPECT_EQ(Mgr().GetDeviceFontSubstNames("NoSuchFont", substitutes), E_FAIL);

  // A substitution that was set must be read back under the same font name.
  EXPECT_EQ(Mgr().SetFontSubstitution(W("Arial"), W("OT Sans")), S_OK);
  WString device;
  EXPECT_EQ(Mgr().GetFontSubstitution(W("Arial"), device), S_OK);
  EXPECT_EQ(device, W("OT Sans"));

  // Before the first open there are no models to ask.
  CDeviceModelMgr fresh;
  EXPECT_EQ(fresh.GetDeviceFontNames(fonts), E_FAIL);
  EXPECT_EQ(fresh.GetFontSubstitution(W("Arial"), device), E_FAIL);
  CDDAttribute object;
  EXPECT_EQ(fresh.GetGlobalAttributeObject("*Product:", object), E_FAIL);
  EXPECT_FALSE(fresh.IsDevmodeEmulation());
  EXPECT_EQ(fresh.GetEventKind(), 10u);
}

// Takes one setting from each place where values are kept, because a load that forgot one of the
// three would otherwise go unnoticed.
TEST_F(ManagerOnSample, NamedSettingsKeepPublicCoreAndDescriptionValues) {
  Open(ottest::kSampleDriver, false);
  ASSERT_EQ(Otpf::SetOptionWide(Mgr(), "SettingName", W("Brochure")), S_OK);
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "dmPaperSize", "8"), S_OK);       // public
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "PrintDarkness", "Dark"), S_OK);  // core
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "SpecifyZoomValue", 150), S_OK);     // description
  ASSERT_EQ(Mgr().SavePreservedValues(Printer(), kLoadNamedSetting), S_OK);

  // Each value is moved away from what was saved. Otherwise a load that did nothing would pass the
  // checks below.
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "dmPaperSize", "9"), S_OK);
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "PrintDarkness", "Light"), S_OK);
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "SpecifyZoomValue", 100), S_OK);
  Mgr().LoadPreservedValues(Printer(), kLoadNamedSetting, false, 0);
  EXPECT_EQ(Option(Mgr(), "dmPaperSize"), "8");
  EXPECT_EQ(Option(Mgr(), "PrintDarkness"), "Dark");
  EXPECT_EQ(Option(Mgr(), "SpecifyZoomValue"), "150");
  // The kind handed to the load is the one the manager reports afterwards, and for a named setting
  // that is 5.
  EXPECT_EQ(Mgr().GetEventKind(), 5u);
  EXPECT_FALSE(Mgr().GetSaveFlag());
  // The third argument forces the save flag. The second load passes false and the flag must stay
  // up.
  Mgr().LoadPreservedValues(Printer(), kLoadPrinterProperties, true, 0);
  Mgr().LoadPreservedValues(Printer(), kLoadPrinterProperties, false, 0);
  EXPECT_TRUE(Mgr().GetSaveFlag());  // once forced, for good
}

// Saves changed values, loads them with different kinds and looks at which features come back as
// their defaults. The kind and the extra argument together select the group that is reset.
TEST_F(ManagerOnSample, EachLoadResetsTheGroupItsKindSelects) {
  // Units and the regional paper default by the user's locale: a German user
  // measures in millimetres and has the "Legal13" series.
  ASSERT_TRUE(pal::SetUserLocale(0x0407));
  Open(ottest::kSampleA3Driver, false);
  // Moves features of both groups away from their defaults. It runs again for every row, since the
  // row before may have reset some of them.
  const auto changeGroups = [&] {
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "SPPaperSize", "A3"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "SPPaperSize2nd", "Letter"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "wmPreviewPaperSize", "Tabloid"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "Units", "Inches"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "RegionalPaperSetting", "Kai"), S_OK);
  };
  // The paper features, the units and the regional paper default to what
  // the user's locale takes (read once, when the manager opens); in
  // Germany none is what the test sets.
  std::map<std::string, std::string> paperDefault;
  // Resets each feature by name to learn its default on this printer, so the expected values need
  // not be written into the test.
  for (const char* paper : {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize", "Units", "RegionalPaperSetting"}) {
    Mgr().ResetFeatureToDefault(paper);
    paperDefault[paper] = Option(Mgr(), paper);
  }
  // Guards the test itself: if a default were the same as the value changeGroups sets, a reset
  // could not be told from no reset.
  ASSERT_EQ(paperDefault["Units"], "Millimeter");
  ASSERT_NE(paperDefault["RegionalPaperSetting"], "Kai");
  struct Row {
    DWORD kind;
    DWORD extra;
    bool paperGroup;
    bool storedGroup;
  };
  // With kind 0 the extra argument decides: 0 resets nothing and 1 resets the paper group. Kind 2
  // resets the paper group without it, and kind 7 resets the stored group.
  for (const Row& row : {Row{0, 0, false, false}, Row{2, 0, true, false}, Row{0, 1, true, false},
                         Row{7, 0, false, true}}) {
    SCOPED_TRACE(row.kind);
    changeGroups();
    // The changed values are saved first, so the load has those to bring back. A default seen
    // afterwards must then come from the reset and not from older saved data.
    Mgr().SavePreservedValues(Printer(), row.kind);
    Mgr().LoadPreservedValues(Printer(), row.kind, false, row.extra);
    EXPECT_EQ(Option(Mgr(), "SPPaperSize"), row.paperGroup ? paperDefault["SPPaperSize"] : "A3");
    EXPECT_EQ(Option(Mgr(), "SPPaperSize2nd"), row.paperGroup ? paperDefault["SPPaperSize2nd"] : "Letter");
    EXPECT_EQ(Option(Mgr(), "wmPreviewPaperSize"), row.paperGroup ? paperDefault["wmPreviewPaperSize"] : "Tabloid");
    // A load of kind 7 reads the user's units back from their store.
    if (row.kind != 7) {
      EXPECT_EQ(Option(Mgr(), "Units"), row.paperGroup ? paperDefault["Units"] : "Inches");
    }
    EXPECT_EQ(Option(Mgr(), "RegionalPaperSetting"), row.storedGroup ? paperDefault["RegionalPaperSetting"] : "Kai");
    EXPECT_EQ(Mgr().GetEventKind(), row.kind);
  }
}

// Kind 8 resets a stored-group feature only where its scope holds no value
// of its own: the accounting system is kept with the device options, not in
// the printer-data scope the group names, while the regional setting was
// just set in its scope.
TEST_F(ManagerOnSample, KindEightResetsTheStoredGroupWhereItsScopeHoldsNothing) {
  Open(ottest::kSampleA3Driver, false);
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "AccountingSystem", "UseTool"), S_OK);
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "RegionalPaperSetting", "Kai"), S_OK);
  // Asks for the reset directly, without a save and a load around it, so that nothing but the
  // group's own rule can change the two values.
  Mgr().ResetFeatureGroup(8, 0);
  EXPECT_EQ(Option(Mgr(), "AccountingSystem"), "Standard");
  EXPECT_EQ(Option(Mgr(), "RegionalPaperSetting"), "Kai");
}

// On a driver with customised defaults a load has a further step that puts those defaults back.
// How many features it covers depends on the kind of load.
TEST_F(ManagerOnSample, OnACustomisedDriverLoadsAlsoRestoreCustomisedDefaults) {
  Open(W("OT LaserOffice 3200 Site"), false);
  ASSERT_TRUE(Mgr().GetCustomizeState());
  EXPECT_EQ(Option(Mgr(), "TonerDensity"), "4");  // the site's default
  // Toner saving is fixed on: the text form reports the refusal as a
  // failure, the number form passes the feature's own answer on.
  EXPECT_EQ(Otpf::SetOptionString(Mgr(), "TonerSave", "Off"), E_FAIL);
  EXPECT_EQ(Otpf::SetOptionInt(Mgr(), "TonerSave", 0), S_FALSE);
  EXPECT_EQ(Option(Mgr(), "TonerSave"), "On");
  // Other kinds: only the temporary features go back to the site's default.
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "TonerDensity", "2"), S_OK);
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "BannerSheet", "None"), S_OK);
  Mgr().LoadPreservedValues(Printer(), kLoadPrintingPreferences, false, 0);
  EXPECT_EQ(Option(Mgr(), "TonerDensity"), "4");
  EXPECT_EQ(Option(Mgr(), "BannerSheet"), "None");
  // Kind 7: every feature with a customised default.
  ASSERT_EQ(Otpf::SetOptionString(Mgr(), "TonerDensity", "2"), S_OK);
  // Saves the density as "2" and then loads it with kind 7. The result is still "4", so the
  // customised default wins over the saved value. "BannerSheet" goes from "None" to "Printer" for
  // the same reason.
  Mgr().SavePreservedValues(Printer(), kLoadPrinterInitialization);
  Mgr().LoadPreservedValues(Printer(), kLoadPrinterInitialization, false, 0);
  EXPECT_EQ(Option(Mgr(), "TonerDensity"), "4");
  EXPECT_EQ(Option(Mgr(), "BannerSheet"), "Printer");
}

// ---------------------------------------------------------------------------
// Final solutions and feature states with a constraint handler double.

class MgrHandlerDouble : public ICstHandler {
 public:
  // Answers success and adds no states, as do the other calls that these tests do not script. The
  // manager then behaves as if no constraint applied.
  bool CollectFeatureStates(ULONG_PTR, DWORD, CCstFeaturesInfo&) override { return true; }
  bool GetHiddenFeatures(CCstFeaturesInfo*&) override { return true; }
  // Reports the scripted marks of the feature asked for and passes over the others, so one map can
  // serve several features.
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, CCstOptionsInfo& states) override {
    for (const auto& [key, code] : marks)
      if (key.first == feature) states.AddOption(key.second, code, "");
    return true;
  }
  bool CheckSelection(ULONG_PTR, DWORD, const std::string&, const std::string&, CWhyCstInfo&, bool) override {
    return true;
  }
  bool CheckSelectionWithSwitchMap(ULONG_PTR, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return true;
  }
  bool CheckSelectionAndReset(ULONG_PTR, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return true;
  }
  // Answers the pairs scripted for the selection; notes what the settings
  // were when it was asked.
  bool FindSolutions(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override {
    // Noted before anything is answered, so the list shows the order of the questions even when a
    // selection has no solutions.
    asked.push_back(feature + "." + option);
    // Runs before any solution is filled in, so a test sees the settings as they stood when the
    // question came.
    if (onSolve) onSolve();
    // Indexing the map adds an empty entry for a selection nobody scripted, which then gives no
    // solutions and still counts as success.
    for (const auto& [f, o] : solutionsFor[feature + "." + option]) solutions.SetSolution(f, o);
    return true;
  }
  bool UpdateFeatureStates() override {
    ++updates;
    return true;
  }
  DWORD GetFeatureState(const std::string& feature) override {
    const auto it = states.find(feature);
    // A feature without a scripted state reports 0, which the manager takes as enabled.
    return it == states.end() ? 0 : it->second;
  }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  CConstraintAction* CreateAction(const std::string&, const std::string&, CWhyCstInfo&) override { return nullptr; }
  CCstDMM* GetDeviceModelView() override { return nullptr; }
  bool IsSelectableAction(DWORD code) override { return code < 6; }

  // The key is the selection written as feature, dot, option. "Printing.START" is one such key,
  // and a question with both names empty is found under a single dot.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> solutionsFor;
  std::map<std::string, DWORD> states;
  // Keyed by feature and option, with the code to report for that option.
  std::map<std::pair<std::string, std::string>, DWORD> marks;
  std::vector<std::string> asked;
  // Usually catches local variables of a test by reference, so it must be cleared before those go
  // out of scope if the handler can still be asked.
  std::function<void()> onSolve;
  int updates = 0;
};

// Hands the test's doubles out as the engine's handlers; each made handler
// forwards to the one shared double, so that the test keeps it after the
// manager deleted its handler.
class Forwarder : public MgrHandlerDouble {
 public:
  // Keeps a reference and does not own the double. The fixture's double therefore has to outlive
  // every handler the manager holds.
  explicit Forwarder(MgrHandlerDouble& target) : m_target(target) {}
  // Only the calls overridden here reach the shared double. The rest run on the forwarder's own
  // inherited copy, so a test that scripts another call has to forward that one as well.
  bool CollectOptionStates(ULONG_PTR a, DWORD b, const std::string& f, CCstOptionsInfo& s) override {
    return m_target.CollectOptionStates(a, b, f, s);
  }
  bool FindSolutions(ULONG_PTR a, DWORD b, const std::string& f, const std::string& o,
                     CFinalSolutionsInfo& s) override {
    return m_target.FindSolutions(a, b, f, o, s);
  }
  bool UpdateFeatureStates() override { return m_target.UpdateFeatureStates(); }
  DWORD GetFeatureState(const std::string& f) override { return m_target.GetFeatureState(f); }

 private:
  MgrHandlerDouble& m_target;
};

class ManagerSolutions : public ManagerOnSample {
 protected:
  void SetUp() override {
    // The maker catches the fixture itself, so it must not stay installed after the test.
    // SetConstraintHandlerMaker returns the maker it replaced, which TearDown needs.
    m_previousHandler = SetConstraintHandlerMaker([this](CDeviceDescription_PlugIn* description, IDeviceModelMgr* m) {
      madeFor.push_back({description, m});
      return std::make_unique<Forwarder>(handler);
    });
    m_previousBin = SetOutputBinHandlerMaker([this](ICstHandler* wrapped, IDeviceModelMgr*) {
      // The output bin handler is built around the constraint handler, so that one has to exist by
      // the time this maker runs.
      EXPECT_NE(wrapped, nullptr);
      return std::make_unique<Forwarder>(bins);
    });
  }
  void TearDown() override {
    // The manager goes first, while the doubles its handlers refer to are still alive, and the
    // hooks are put back after that.
    ManagerOnSample::TearDown();
    SetConstraintHandlerMaker(m_previousHandler);
    SetOutputBinHandlerMaker(m_previousBin);
    // Put back only if a test replaced it. Otherwise the saved evaluator is empty, and installing
    // it would remove the one in use.
    if (m_restricted) SetConstraintMacroEvaluator(m_previousMacros);
  }
  // "@CM_<feature>" lists only the given options of the feature.
  void RestrictOptions(std::map<std::string, std::list<std::string>> lists) {
    ConstraintMacroEvaluator previous = SetConstraintMacroEvaluator(
        [lists](CDeviceDescription_PlugIn*, IDeviceModelMgr*, const std::string& expression, const std::string&,
                std::list<std::string>& options) {
          // Takes the part after the last underscore as the key, so "@CM_FinishingSize" looks up
          // "FinishingSize". A key that contains an underscore itself would not be found.
          const auto it = lists.find(expression.substr(expression.rfind('_') + 1));
          // Returning false means the macro is not known here, which differs from a known macro
          // with an empty list. MacroTextsResolveToTheirFirstValue depends on that difference.
          if (expression.rfind("@CM_", 0) != 0 || it == lists.end()) return false;
          options.insert(options.end(), it->second.begin(), it->second.end());
          return true;
        });
    // A test may call this several times. Only the first call gets the evaluator from before the
    // test, while later ones get back the lambda installed here, so the first is the one to keep.
    if (!m_restricted) m_previousMacros = std::move(previous);
    m_restricted = true;
  }

  MgrHandlerDouble handler;
  MgrHandlerDouble bins;
  // One entry for each handler made, with the description and manager it was made for. Its length
  // shows whether the handler was made more than once.
  std::vector<std::pair<CDeviceDescription_PlugIn*, IDeviceModelMgr*>> madeFor;

 private:
  ConstraintHandlerMaker m_previousHandler;
  OutputBinHandlerMaker m_previousBin;
  ConstraintMacroEvaluator m_previousMacros;
  bool m_restricted = false;
};

// Without a maker there is no handler to ask. Features then count as enabled, while computing and
// applying solutions report failure.
TEST_F(ManagerSolutions, WithoutAnEngineThereAreNoConstraints) {
  // Replaces the maker that SetUp installed. The one from before the test is still kept in the
  // fixture, so TearDown works as usual.
  SetConstraintHandlerMaker(nullptr);
  Open(ottest::kSampleA3Driver, false);
  EXPECT_FALSE(Mgr().UpdateFeatureStates());
  EXPECT_TRUE(Mgr().IsFeatureEnabled("PaperSize"));
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(Mgr().ComputeFinalSolutions(solutions));
  EXPECT_FALSE(Mgr().ApplyFinalSolutions());
  EXPECT_EQ(Mgr().GetEventKind(), 4u);  // the load still ran
}

TEST_F(ManagerSolutions, FeatureStatesComeFromTheHandlerMadeOnce) {
  Open(ottest::kSampleA3Driver, false);
  // Setting the states after Open is early enough, because the handler is made and asked at the
  // first question. States 9 and 10 disable a feature, while 8 and the 0 of an unlisted one do
  // not.
  handler.states = {{"Staple", 9}, {"Punch", 10}, {"Fold", 8}};
  EXPECT_FALSE(Mgr().IsFeatureEnabled("Staple"));
  EXPECT_FALSE(Mgr().IsFeatureEnabled("Punch"));
  EXPECT_TRUE(Mgr().IsFeatureEnabled("Fold"));
  EXPECT_TRUE(Mgr().IsFeatureEnabled("PaperSize"));
  EXPECT_EQ(handler.updates, 1);  // made on first use, states cached since
  EXPECT_TRUE(Mgr().UpdateFeatureStates());
  EXPECT_EQ(handler.updates, 2);
  ASSERT_EQ(madeFor.size(), 1u);
  EXPECT_EQ(madeFor[0].first, m_description);
  EXPECT_EQ(madeFor[0].second, &Mgr());
}

// Output bins are settled first and the printing solutions are asked for afterwards, so the
// constraints see the bin that will really be used.
TEST_F(ManagerSolutions, OneOutputBinPairIsSetAndThePrintingSolutionsFollow) {
  Open(ottest::kSampleA3Driver, false);
  // The bin handler is asked with an empty feature and an empty option, which makes the key a lone
  // dot.
  bins.solutionsFor["."] = {{"OutputBin", "FinisherTray"}};
  handler.solutionsFor["Printing.START"] = {{"Copies", "3"}, {"Collate", "On"}};
  std::string binWhenPrinting;
  // Reads the bin at the moment "Printing.START" is asked. Finding the new bin here proves the
  // order of the two steps.
  handler.onSolve = [&] { binWhenPrinting = Option(Mgr(), "OutputBin"); };
  CFinalSolutionsInfo solutions;
  ASSERT_TRUE(Mgr().ComputeFinalSolutions(solutions));
  EXPECT_EQ(binWhenPrinting, "FinisherTray");  // set at once
  EXPECT_EQ(handler.asked, (std::vector<std::string>{"Printing.START"}));
  // Only "Copies" and "Collate" are counted. The bin pair has been set already and is not handed
  // on to the caller.
  EXPECT_EQ(solutions.GetList().size(), 2u);
  EXPECT_NE(Option(Mgr(), "Copies"), "3");  // computing sets nothing else
  EXPECT_TRUE(Mgr().SetFinalSolutions(solutions));
  EXPECT_EQ(Option(Mgr(), "Copies"), "3");
  EXPECT_EQ(Option(Mgr(), "Collate"), "On");
}

TEST_F(ManagerSolutions, AmbiguousOutputBinsSetNoBinButTheEnforcedSolutionsStill) {
  Open(ottest::kSampleA3Driver, false);
  const std::string bin = Option(Mgr(), "OutputBin");
  // Two pairs leave open what to set, even though just one of them names the bin. Neither is
  // applied.
  bins.solutionsFor["."] = {{"OutputBin", "FinisherTray"}, {"Staple", "Off"}};
  handler.solutionsFor["Printing.START"] = {{"Copies", "4"}};
  // The failure comes from the bins alone. The printing solutions are still computed and set, so a
  // false result does not mean that nothing was changed.
  EXPECT_FALSE(Mgr().ApplyFinalSolutions());
  EXPECT_EQ(Option(Mgr(), "OutputBin"), bin);
  EXPECT_EQ(Option(Mgr(), "Copies"), "4");
  EXPECT_EQ(Mgr().GetEventKind(), 4u);

  // A refused pair makes the setting fail; the others are still set.
  CFinalSolutionsInfo solutions;
  // The pair that will be refused is given between two good ones, so the checks show that setting
  // does not stop at a failure.
  solutions.SetSolution("Copies", "5");
  solutions.SetSolution("PaperSize", "NoSuchPaper");
  solutions.SetSolution("Collate", "Off");
  EXPECT_FALSE(Mgr().SetFinalSolutions(solutions));
  EXPECT_EQ(Option(Mgr(), "Copies"), "5");
  EXPECT_EQ(Option(Mgr(), "Collate"), "Off");
}

// While perfect binding is on, its group of settings goes back to defaults if the finishing size
// is not on offer or a current option carries a constraint's mark. This must happen before the
// printing solutions are asked for.
TEST_F(ManagerSolutions, PerfectBindingReturnsToItsDefaultsWhenTheFinishingSizeIsNotOffered) {
  struct Row {
    const char* enabled;
    std::list<std::string> finishingSizes;  // what "FinishingSize" offers
    std::pair<std::string, std::string> mark;  // a constraint's mark on a current option
    bool reset;
  };
  // In the first row "A5" is set but only "A4" and "Letter" are offered, so the group is reset. In
  // the third "A5" is offered, but the mark on the current "B4" has the same effect. The last row
  // has the first row's sizes and stays as it is because binding is off.
  const Row rows[] = {
      {"True", {"A4", "Letter"}, {}, true},                   // "A5" is not offered
      {"True", {"A4", "A5", "Letter"}, {}, false},            // offered, nothing marked
      {"True", {"A4", "A5", "Letter"}, {"BodyPaperSize", "B4"}, true},  // marked
      {"False", {"A4", "Letter"}, {}, false},                 // binding off: never reset
  };
  // The papers' defaults follow the user's country: A4 here.
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"49"));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.enabled) + " " + row.mark.first);
    // Replaces the lists of the row before. The evaluator given back to the process in the end is
    // still the one from before the test.
    RestrictOptions({{"FinishingSize", row.finishingSizes}});
    handler.marks.clear();
    if (!row.mark.first.empty()) handler.marks[row.mark] = 5;
    Open(ottest::kSampleA3Driver, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "EnablePerfectBinding", row.enabled), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "FinishingSize", "A5"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "BodyPaperSize", "B4"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "CutMethod", "CutMinThreeEdges"), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(Mgr(), "SPPaperSize", "A3"), S_OK);  // not of the tab
    std::string whenPrinting;
    // Catches two settings of the group at the time of the question. "A4 Auto" means the reset was
    // already done, and "B4 CutMinThreeEdges" means the values set above were kept.
    handler.onSolve = [&] { whenPrinting = Option(Mgr(), "BodyPaperSize") + " " + Option(Mgr(), "CutMethod"); };
    CFinalSolutionsInfo solutions;
    ASSERT_TRUE(Mgr().ComputeFinalSolutions(solutions));
    EXPECT_EQ(whenPrinting, row.reset ? "A4 Auto" : "B4 CutMinThreeEdges");
    EXPECT_EQ(Option(Mgr(), "FinishingSize"), row.reset ? "A4" : "A5");
    EXPECT_EQ(Option(Mgr(), "SPPaperSize"), "A3");
    // The function refers to a string that ends with this pass, so it is dropped before the next
    // pass can trigger it.
    handler.onSolve = nullptr;
    m_manager.reset();
  }
}

TEST_F(ManagerSolutions, MacroTextsResolveToTheirFirstValue) {
  // "Trays" has two values, "None" is known but empty, and "Missing" is left out on purpose.
  // Together with a plain text these are the four cases below.
  RestrictOptions({{"Trays", {"Tray2", "Tray3"}}, {"None", {}}});
  Open(ottest::kSampleA3Driver, false);
  std::string text = "plain";
  EXPECT_TRUE(Mgr().ResolveMacroText(text));
  EXPECT_EQ(text, "plain");
  text = "@CM_Trays";
  EXPECT_TRUE(Mgr().ResolveMacroText(text));
  EXPECT_EQ(text, "Tray2");
  // A known macro without values counts as resolved but leaves the text as it was. A true result
  // therefore does not promise that the macro is gone from the text.
  text = "@CM_None";
  EXPECT_TRUE(Mgr().ResolveMacroText(text));
  EXPECT_EQ(text, "@CM_None");
  text = "@CM_Missing";
  EXPECT_FALSE(Mgr().ResolveMacroText(text));
  EXPECT_EQ(text, "@CM_Missing");
}

// A manager without item adapters answers every device-data item as absent,
// alike whether it is the product's plain manager or the null one front ends
// build on: a caller's list is emptied, not left holding an earlier item's
// values.
TEST(ManagerWithoutItems, AnswersEveryItemAsAbsent) {
  CDeviceModelMgr plain;
  CNullDeviceModelMgr null;
  // The cast gives both pointers one type, which the braced list needs, and makes the calls go
  // through the shared interface.
  for (IDeviceModelMgr* manager : {static_cast<IDeviceModelMgr*>(&plain), static_cast<IDeviceModelMgr*>(&null)}) {
    SCOPED_TRACE(manager == &plain ? "plain" : "null");
    // Starts with entries so that clearing can be seen. An untouched list would still hold 1, 2
    // and 3.
    std::vector<LONG> values{1, 2, 3};
    EXPECT_FALSE(manager->GetDeviceDataItems().GetDdmValueList(7, values));
    EXPECT_TRUE(values.empty());
    std::vector<WORD> ids;
    manager->GetDeviceDataItems().GetDdmIds(ids);
    EXPECT_TRUE(ids.empty());
    // Unlike the value list, this output is left alone when the item is absent, so 99 must still
    // be there. The returned kind of 0 is what tells the caller.
    DWORD storageClass = 99;
    EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValueKind(7, &storageClass), 0u);
    EXPECT_EQ(storageClass, 99u);
    LONG value = 5;
    EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 7, &value), E_FAIL);
    EXPECT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 7, 1), E_FAIL);
  }
}

}  // namespace
}  // namespace Otpf
