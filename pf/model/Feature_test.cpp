/*
 * Tests the feature classes on two levels. The first tests put scripted models, which answer from
 * tables and log calls, into a container and so pin down which model is asked, in what order and
 * under which name. The later ones use a fixture that opens the real models of a sample printer
 * and check customisation, macro-cut option lists, the core binding, the step between tray and
 * slot, and the system features. Small helpers turn a read into a string or a list, with "<fail>"
 * for a failed read, so that one comparison covers both status and value.
 */
#include "pf/model/Feature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <map>
#include <set>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/Feature_GpdPpd.h"
#include "pf/model/Feature_InputBin.h"
#include "pf/model/Feature_PlugIn.h"
#include "pf/model/Feature_System.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/FeatureOwner.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleModels.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace Otpf {
namespace {

using ottest::FeatureOwner;

// Copies by the count answered, not up to the closing null, so a count that is too small shows as
// a short list.
std::vector<std::string> FeatureNames(const char* const* names, DWORD count) {
  std::vector<std::string> list;
  for (DWORD i = 0; i < count; ++i) list.emplace_back(names[i]);
  return list;
}

// A failed call gives the one-element list "<fail>", which stays distinct from an empty list. The
// macro test relies on that for a feature whose options are all cut away.
std::vector<std::string> OptionNames(CFeature& feature) {
  const char* const* names = nullptr;
  DWORD count = 0;
  if (feature.GetOptionList(&names, &count) != S_OK) return {"<fail>"};
  return FeatureNames(names, count);
}

// Success with a null option counts as a failure too, since a string could not be made from it.
std::string ReadValue(CFeature& feature) {
  const char* option = nullptr;
  return feature.GetOption(&option) == S_OK && option != nullptr ? option : "<fail>";
}

// Takes the data as null-terminated text and ignores type and size, so it suits text attributes
// only.
std::string Attribute(CFeature& feature, const char* attribute) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (feature.GetAttribute(attribute, &type, &data, &size) != S_OK || data == nullptr) return "<fail>";
  return reinterpret_cast<const char*>(data);
}

// Asks the model directly, past the feature, to show what is really stored where the feature may
// answer something else, such as a fixed option or an alias.
std::string ModelOption(CDeviceModel* model, const char* feature) {
  const char* option = nullptr;
  return model != nullptr && model->GetOption(feature, &option) == S_OK ? option : "<fail>";
}

// A model answering from tables. Keyed calls name the feature by the node's
// index in `keys`.
class ScriptedModel : public CDeviceModel {
 public:
  // Logs the call, then builds the pointer array anew from the strings in `lists`. The closing
  // null is not counted: {"Plain", "Thick"} gives three pointers and a count of 2. The pointers
  // last until the same feature is enumerated again or its list changes.
  HRESULT EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) override {
    calls.push_back(std::string("enum ") + feature);
    const auto it = lists.find(feature);
    if (it == lists.end()) return E_FAIL;
    auto& pointers = m_pointers[feature];
    pointers.clear();
    for (const std::string& name : it->second) pointers.push_back(name.c_str());
    pointers.push_back(nullptr);
    *names = pointers.data();
    *count = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  // The keyed calls go through the named ones, so both are logged and answered alike. An index
  // outside `keys` throws instead of answering for another feature.
  HRESULT EnumOptionsByKey(const DxdNodeRef* key, DxdValueArray* names, DWORD* count) override {
    return EnumOptions(keys.at(key->index).c_str(), names, count);
  }
  // A scripted read failure is E_ABORT, distinct from the E_FAIL of a feature without a value, so
  // a test can tell that this very error was passed on.
  HRESULT GetOption(const char* feature, const char** option) override {
    calls.push_back(std::string("get ") + feature);
    if (failReads) return E_ABORT;
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  // Accepts a write only for a feature that already has a value in `options`, so a test seeds one
  // wherever the write is meant to succeed. The log entry comes first, which makes refused
  // attempts visible as well.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override {
    calls.push_back(std::string("set ") + pair->pszFeature + "=" + pair->pszOption);
    if (refused.count(pair->pszOption) != 0 || !options.count(pair->pszFeature)) return E_FAIL;
    options[pair->pszFeature] = pair->pszOption;
    if (result != nullptr) *result = 0;
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    return Answer(attributes, {feature, "", attribute}, type, data, size);
  }
  HRESULT GetFeatureAttributeByKey(const DxdNodeRef* key, const char* attribute, DWORD* type, const BYTE** data,
                                   DWORD* size) override {
    return GetFeatureAttribute(keys.at(key->index).c_str(), attribute, type, data, size);
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    return Answer(attributes, {feature, option, attribute}, type, data, size);
  }
  HRESULT GetOptionAttributeByKey(const DxdNodeRef* key, const char* option, const char* attribute, DWORD* type,
                                  const BYTE** data, DWORD* size) override {
    return GetOptionAttribute(keys.at(key->index).c_str(), option, attribute, type, data, size);
  }

  // Filled by Key(). Entries must keep their places, because nodes already handed out carry the
  // position as their index.
  std::vector<std::string> keys;
  std::map<std::string, std::vector<std::string>> lists;
  std::map<std::string, std::string> options;
  // (feature, option or "", attribute) -> text
  std::map<std::tuple<std::string, std::string, std::string>, std::string> attributes;
  // Holds option names without a feature: an option listed here is refused for whichever feature
  // it is written to.
  std::set<std::string> refused;
  bool failReads = false;
  // Enumerations, option reads and option writes in the order they arrive; attribute reads leave
  // no entry.
  std::vector<std::string> calls;

 private:
  // The data points into the table's own string, so it lasts until that entry is changed. The size
  // includes the closing null: "On" gives 3.
  static HRESULT Answer(const std::map<std::tuple<std::string, std::string, std::string>, std::string>& table,
                        const std::tuple<std::string, std::string, std::string>& key, DWORD* type, const BYTE** data,
                        DWORD* size) {
    const auto it = table.find(key);
    if (it == table.end()) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(it->second.c_str());
    *size = static_cast<DWORD>(it->second.size() + 1);
    return S_OK;
  }
  // Keeps the arrays that EnumOptions hands out, one for each feature, so enumerating one feature
  // leaves the list answered for another intact.
  std::map<std::string, std::vector<const char*>> m_pointers;
};

// A container that reports the core it is told.
class ScriptedContainer : public CDeviceModelContainer {
 public:
  bool IsUniCore() override { return uniCore; }
  // To be set before a bound feature is built: the core decides which keyword map applies, and the
  // binding is fixed at construction.
  bool uniCore = false;
};

// Scripted models in a container.
struct ScriptedModels {
  // With `withCore` false the description is the only model that can answer. The typed pointers
  // are kept as members so that a test can still fill the tables once the models are in the
  // container.
  explicit ScriptedModels(bool withCore = true) {
    EXPECT_TRUE(container.SetModel(kModelKindDescription, description = new ScriptedModel));
    owner.customized = true;
    if (withCore) {
      EXPECT_TRUE(container.SetModel(kModelKindCore, core = new ScriptedModel));
    }
  }
  // Registers the feature's name and returns a node that leads back to it; the first name
  // registered gets index 0. The other fields of the node keep their defaults, as the scripted
  // model looks at the index alone.
  DxdNodeRef Key(const std::string& feature) {
    description->keys.push_back(feature);
    DxdNodeRef key;
    key.index = static_cast<DWORD>(description->keys.size() - 1);
    return key;
  }
  ScriptedContainer container;
  ScriptedModel* description = nullptr;
  ScriptedModel* core = nullptr;
  // Declared after the container whose address it takes, so it is destroyed before it.
  FeatureOwner owner{&container};
};

TEST(Feature, AFixedFeaturePassesAFailingReadThrough) {
  ScriptedModels models(false);
  models.description->attributes[{"Toner", "", "*CustomizeFlag:"}] = "NotChange";
  models.description->attributes[{"Toner", "", "*CustomizedDefault:"}] = "On";
  models.description->options["Toner"] = "Off";
  CFeature feature(&models.owner, &models.container, "Toner", kModelKindDescription, 0);
  EXPECT_TRUE(feature.GetCustomizeInfo().IsFixed());
  EXPECT_EQ(ReadValue(feature), "On");
  // The fixed option replaces the value of a read that succeeds, not its status. The model is
  // still asked, and its E_ABORT reaches the caller in place of "On".
  models.description->failReads = true;
  const char* option = nullptr;
  EXPECT_EQ(feature.GetOption(&option), E_ABORT);
  EXPECT_EQ(feature.GetOptionFromDevmode(nullptr, 0, &option), E_NOTIMPL);  // the only model's answer
}

// Customisation words are tested by bits: "NotChange" sets both.
TEST(Feature, CustomisationStateByBits) {
  struct Row {
    const char* flag;
    bool fixed;
    bool customizedDefault;
  };
  // The model holds "A" and the customised default is "B". So "B" as the default option shows that
  // the customised default applies, and "B" as the value read shows that the feature is fixed. A
  // word such as "Other" sets neither state.
  const Row rows[] = {{"NotChange", true, true}, {"DefaultOption", false, true}, {"None", false, false},
                      {"Other", false, false}};
  for (const Row& row : rows) {
    // Models and feature are made anew for each row, so nothing read under one flag can carry over
    // to the next.
    ScriptedModels models(false);
    models.description->attributes[{"F", "", "*CustomizeFlag:"}] = row.flag;
    models.description->attributes[{"F", "", "*CustomizedDefault:"}] = "B";
    models.description->attributes[{"F", "", "DefaultOption"}] = "A";
    models.description->options["F"] = "A";
    CFeature feature(&models.owner, &models.container, "F", kModelKindDescription, 0);
    EXPECT_EQ(feature.GetCustomizeInfo().IsFixed(), row.fixed) << row.flag;
    EXPECT_EQ(Attribute(feature, "DefaultOption"), row.customizedDefault ? "B" : "A") << row.flag;
    EXPECT_EQ(ReadValue(feature), row.fixed ? "B" : "A") << row.flag;
    // The flag is answered as read ("None" comes from a record shared by
    // the features that read it).
    EXPECT_EQ(Attribute(feature, "*CustomizeFlag:"), row.flag) << row.flag;
    EXPECT_EQ(feature.GetCustomizeInfo().m_flag, row.flag) << row.flag;
  }
}

TEST(Feature, ModelsAskedInTheOrderDescriptionCorePublic) {
  ScriptedModels models;
  auto* publicModel = new ScriptedModel;
  ASSERT_TRUE(models.container.SetModel(kModelKindPublic, publicModel));
  models.core->options["F"] = "core";
  publicModel->options["F"] = "public";
  CFeature feature(&models.owner, &models.container, "F", kModelKindPublic, 0);
  // The description has no value for "F" and fails, so the read moves on to the core and ends
  // there, before the public model's "public" is reached.
  EXPECT_EQ(ReadValue(feature), "core");
  DWORD result = 9;
  // A write takes the same path and stops at the first model that accepts it. The description
  // refuses, having no "F" to change, the core accepts, and the log of the public model stays
  // empty.
  EXPECT_EQ(feature.SetOption("x", &result), S_OK);
  EXPECT_EQ(models.description->calls.back(), "set F=x");
  EXPECT_EQ(models.core->calls.back(), "set F=x");
  EXPECT_TRUE(publicModel->calls.empty());
  EXPECT_EQ(models.core->options["F"], "x");

  // With no model in the container a read and a write both fail; no default is made up.
  CDeviceModelContainer empty;
  CFeature none(&models.owner, &empty, "F", kModelKindDescription, 0);
  EXPECT_EQ(ReadValue(none), "<fail>");
  EXPECT_EQ(none.SetOption("x", &result), E_FAIL);
}

// Aliases both ways, the option list through the core, the fallback rule.
TEST(FeaturePlugIn, CoreBinding) {
  // The same script runs under both cores. Only the name of the map attribute and the outcome of
  // the refused write at the end differ.
  for (const bool uniCore : {false, true}) {
    ScriptedModels models;
    models.container.uniCore = uniCore;
    const char* map = uniCore ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
    ScriptedModel& d = *models.description;
    ScriptedModel& c = *models.core;
    const DxdNodeRef key = models.Key("Tray");
    // The map attribute on the feature gives the core's keyword, "Slot"; the same attribute on an
    // option gives that option's alias. "Upper" and "Top" share the alias "U", so the way back
    // from "U" has two candidates.
    d.attributes[{"Tray", "", map}] = "Slot";
    d.lists["Tray"] = {"Upper", "Top", "Lower", "Gone"};
    d.attributes[{"Tray", "Upper", map}] = "U";
    d.attributes[{"Tray", "Top", map}] = "U";
    d.attributes[{"Tray", "Lower", map}] = "L";
    d.options["Tray"] = "Upper";
    c.lists["Slot"] = {"M", "L", "U", "Lower"};
    c.options["Slot"] = "L";
    c.refused = {"M"};
    // Built after the tables are filled, since the binding is read from them at construction and
    // does not change later.
    CFeature_PlugIn tray(&models.owner, &models.container, "Tray", key, 0);
    ASSERT_EQ(tray.GetCoreKeyword(), "Slot");

    // The core's "L" is translated back through the alias of "Lower". The core has an option
    // "Lower" of its own, which plays no part in this.
    EXPECT_EQ(ReadValue(tray), "Lower");
    c.options["Slot"] = "U";
    EXPECT_EQ(ReadValue(tray), "Top");  // of two, the one that sorts first
    c.options["Slot"] = "M";
    EXPECT_EQ(ReadValue(tray), "M");  // no alias: as the core names it
    DWORD result = 0;
    // "Upper" reaches the core as its alias "U", under the keyword "Slot".
    EXPECT_EQ(tray.SetOption("Upper", &result), S_OK);
    EXPECT_EQ(c.options["Slot"], "U");
    EXPECT_EQ(d.options["Tray"], "Upper");
    // Description order; "Gone" has no alias and the core lacks it.
    EXPECT_EQ(OptionNames(tray), (std::vector<std::string>{"Upper", "Top", "Lower"}));

    // The core refuses "M": Unidrv writes by the own name, PostScript answers.
    EXPECT_EQ(tray.SetOption("M", &result), uniCore ? S_OK : E_FAIL);
    // The own name leads to the description's "Tray", which accepts "M" under Unidrv. Under
    // PostScript the refusal is final and "Upper" stays. In both cases the core keeps the "U" of
    // the earlier write.
    EXPECT_EQ(d.options["Tray"], uniCore ? "M" : "Upper");
    EXPECT_EQ(c.options["Slot"], "U");
  }
}

TEST(FeaturePlugIn, CoreOptionsWhenTheDescriptionListsNone) {
  ScriptedModels models;
  const DxdNodeRef key = models.Key("Media");
  models.description->attributes[{"Media", "", "*PPDKeywordMap:"}] = "MediaType";
  // The enumeration of the description succeeds with no entries. That empty list, and not a
  // failure, sends the feature to the core's "MediaType" for its options.
  models.description->lists["Media"] = {};
  models.core->lists["MediaType"] = {"Plain", "Thick"};
  CFeature_PlugIn media(&models.owner, &models.container, "Media", key, 0);
  EXPECT_EQ(OptionNames(media), (std::vector<std::string>{"Plain", "Thick"}));
  // Neither model is scripted with an attribute for the type or the input type, so these are the
  // answers of a bound feature that finds nothing to read them from.
  EXPECT_EQ(media.GetInputType(), 6u);
  EXPECT_EQ(media.GetFeatureType(), 1u);
}

// ---------------------------------------------------------------------------
// Over the real models of a sample printer.

using ottest::Ref;

// Opens the models of a chosen sample driver and keeps the features built over them in the owner,
// by name, where a test can find them again. A test calls Open first, as Add needs the
// description's nodes.
class FeatureOnSample : public ottest::MachineRootTest, protected ottest::SampleModels {
 protected:
  // The features go first, because they were built on nodes and models that CloseModels ends.
  void TearDown() override {
    m_owner.features.clear();
    CloseModels();
  }

  // A fatal assertion in a called function returns from that function only. The wrapper here, and
  // the one around Open in the tests, stops the caller as well, so no test goes on without its
  // models.
  void Open(const WString& driver, bool postScript) {
    ASSERT_NO_FATAL_FAILURE(SampleModels::Open(driver, postScript));
    m_owner.description = m_description;
  }

  // A feature missing from the description is reported by name, but the test runs on with a
  // default node, since EXPECT does not return.
  DxdNodeRef Node(const char* name) {
    DxdNodeRef node;
    EXPECT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", name), S_OK) << name;
    return node;
  }
  // The owner holds the feature; the pointer returned is borrowed and ends with TearDown or with a
  // second Add under the same name. T must have the constructor of CFeature_PlugIn, with node and
  // option update flag.
  template <class T = CFeature_PlugIn>
  T* Add(const char* name) {
    auto feature = std::make_unique<T>(&m_owner, &m_container, name, Node(name), 0);
    T* made = feature.get();
    m_owner.features[name] = std::move(feature);
    return made;
  }
  FeatureOwner m_owner{&m_container};
};

// The customisation attributes on the site build and on the plain model.
TEST_F(FeatureOnSample, CustomisationAttributes) {
  struct Row {
    const char* feature;
    const char* flag;
    const char* defaultOption;
    const char* factoryDefault;
    const char* customizedDefault;
  };
  // "DefaultOption" follows the customised default where one applies, while "*FactoryDefault:"
  // keeps the description's own value: "TonerDensity" answers "4" for the first and "3" for the
  // second.
  const Row site[] = {
      {"TonerSave", "NotChange", "On", "Off", "On"},
      {"TonerDensity", "DefaultOption", "4", "3", "4"},
      {"BannerSheet", "DefaultOption", "Printer", "Printer", "Printer"},  // no customised default of its own
      {"Copies", "None", "1", "1", "1"},
      {"CommunityName", "DefaultOption", "sitecommunity", "public", "GLtNwQi9VMkevFDQEg=="},
      {"Duplex", "None", "None", "None", "None"},  // no flag on a customised driver
  };
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleSiteDriver, false));
  // Set before the features are added, so that they find a customised driver from their
  // construction on.
  m_owner.customized = true;
  for (const Row& row : site) {
    CFeature* feature = Add(row.feature);
    EXPECT_EQ(Attribute(*feature, "*CustomizeFlag:"), row.flag) << row.feature;
    EXPECT_EQ(Attribute(*feature, "DefaultOption"), row.defaultOption) << row.feature;
    EXPECT_EQ(Attribute(*feature, "*FactoryDefault:"), row.factoryDefault) << row.feature;
    EXPECT_EQ(Attribute(*feature, "*CustomizedDefault:"), row.customizedDefault) << row.feature;
  }
}

TEST_F(FeatureOnSample, PlainDriverAnswersNoneForEveryFeature) {
  // The owner is not marked as customized here, unlike in the test of the site build.
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  for (const char* name : {"TonerSave", "TonerDensity", "CommunityName", "Duplex", "InputBin"}) {
    CFeature* feature = Add(name);
    EXPECT_EQ(Attribute(*feature, "*CustomizeFlag:"), "None") << name;
    EXPECT_FALSE(feature->GetCustomizeInfo().IsFixed()) << name;
    // With nothing customised the default in force and the factory default must be the same text.
    EXPECT_EQ(Attribute(*feature, "DefaultOption"), Attribute(*feature, "*FactoryDefault:")) << name;
  }
  // No customised default: the description's own default answers.
  EXPECT_EQ(Attribute(*m_owner.Find("TonerSave"), "*CustomizedDefault:"), "Off");
}

TEST_F(FeatureOnSample, FixedOptionRule) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleSiteDriver, false));
  m_owner.customized = true;
  CFeature* toner = Add("TonerSave");
  CDeviceModel* description = Model(kModelKindDescription);
  const PRINT_FEATURE_OPTION stored{"TonerSave", "Off"};
  DWORD scratch = 0;
  // Stored through the model and not through the feature, which would turn it down. The stored
  // "Off" now contradicts the fixed "On".
  ASSERT_EQ(description->SetOption(&stored, &scratch), S_OK);
  EXPECT_EQ(ReadValue(*toner), "On");  // whatever the model holds

  DWORD result = 77;
  // Another option than the fixed one is turned down with S_FALSE, which passes SUCCEEDED: a
  // caller has to compare with S_OK to notice. The result keeps its 77 and the model its "Off".
  EXPECT_EQ(toner->SetOption("Off", &result), S_FALSE);
  EXPECT_EQ(result, 77u);
  EXPECT_EQ(ModelOption(description, "TonerSave"), "Off");
  const PRINT_FEATURE_OPTION off{"TonerSave", "Off"};
  DWORD written = 0;
  // The write into a devmode follows the same rule, and the null devmode does not turn the S_FALSE
  // into an error.
  EXPECT_EQ(toner->SetOptionsInDevmode(nullptr, 0, FALSE, &off, 1, &written, &result), S_FALSE);
  // The fixed option itself may be written. It goes through to the model, so the stored "Off"
  // becomes "On" and agrees with what the feature answers.
  EXPECT_EQ(toner->SetOption("On", &result), S_OK);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(ModelOption(description, "TonerSave"), "On");
  const BYTE bytes[] = {1};
  // The binary write answers with an error, not with the S_FALSE of the option writes.
  EXPECT_EQ(toner->SetBinaryValue(bytes, 1), E_FAIL);

  // The encrypted customised default is answered decoded.
  EXPECT_EQ(Add("CommunityName")->GetCustomizeInfo().m_customizedDefault, "sitecommunity");
}

// Options cut by "@CM_" + the feature's name, once.
TEST_F(FeatureOnSample, OptionListsCutByTheFeaturesMacro) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  ottest::MacroTable macros;
  // The macro names "4" before "2" and adds "9", which the feature does not have. The list comes
  // out as "2", "4": a macro can take options away but neither add nor reorder them.
  macros.macros[{"@CM_TonerDensity", ""}] = {"4", "2", "9"};
  // A macro defined without entries differs from one that is not defined: "TonerSave" loses all
  // its options, while "BannerSheet", which has no macro, keeps its three.
  macros.macros[{"@CM_TonerSave", ""}] = {};
  macros.macros[{"@CM_PluginType", ""}] = {"UniDrv"};
  CFeature* density = Add("TonerDensity");
  CFeature* toner = Add("TonerSave");
  CFeature* banner = Add("BannerSheet");
  CFeature_PluginType plugin(&m_owner, &m_container);

  EXPECT_EQ(OptionNames(*density), (std::vector<std::string>{"2", "4"}));  // description order
  EXPECT_EQ(OptionNames(*toner), std::vector<std::string>{});
  EXPECT_EQ(OptionNames(*banner), (std::vector<std::string>{"Printer", "StartPage", "None"}));  // not defined
  EXPECT_EQ(OptionNames(plugin), (std::vector<std::string>{"PScript", "UniDrv"}));  // never cut

  macros.macros[{"@CM_TonerDensity", ""}] = {"1"};
  EXPECT_EQ(OptionNames(*density), (std::vector<std::string>{"2", "4"}));  // built once
  macros.macros[{"@CM_TonerSave", ""}] = {"On"};
  EXPECT_EQ(OptionNames(*toner), std::vector<std::string>{"On"});  // an empty list is asked again

  std::list<std::string> options{"Printer", "StartPage", "None"};
  macros.macros[{"@CM_Banner", ""}] = {"None", "Printer"};
  // The direct call filters the caller's list in place and keeps its order: the macro says "None",
  // "Printer" and the list stays "Printer", "None".
  EXPECT_EQ(banner->RestrictOptionsByMacro("Banner", options), S_OK);
  EXPECT_EQ(options, (std::list<std::string>{"Printer", "None"}));
  // A macro that is not defined also gives S_OK and leaves the two remaining options alone, so the
  // status does not tell whether a cut took place.
  EXPECT_EQ(banner->RestrictOptionsByMacro("Unknown", options), S_OK);
  EXPECT_EQ(options.size(), 2u);
}

TEST_F(FeatureOnSample, TypesOfDescriptionAndCoreFeatures) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  struct Row {
    const char* feature;
    DWORD type;
    DWORD input;
  };
  const Row rows[] = {{"HCFTray", 2, 6},        {"TonerDensity", 1, 2}, {"SecurePrintUserID", 1, 7},
                      {"JobTypeSetup", 1, 8},   {"Duplex", 1, 6}};
  for (const Row& row : rows) {
    CFeature* feature = Add(row.feature);
    EXPECT_EQ(feature->GetFeatureType(), row.type) << row.feature;
    EXPECT_EQ(feature->GetInputType(), row.input) << row.feature;
  }
  // These two are built without a description node, as features of the core itself; type, input
  // type and options are answered without one.
  CFeature_GpdPpd unit(&m_owner, &m_container, "DuplexUnit");
  CFeature_GpdPpd darkness(&m_owner, &m_container, "PrintDarkness");
  EXPECT_EQ(unit.GetFeatureType(), 2u);
  EXPECT_EQ(darkness.GetFeatureType(), 1u);
  EXPECT_EQ(darkness.GetInputType(), 6u);
  EXPECT_EQ(OptionNames(darkness), (std::vector<std::string>{"Light", "Normal", "Dark"}));
  DWORD result = 0;
  // Nothing is translated for such a feature: the core receives the same feature and option names.
  EXPECT_EQ(darkness.SetOption("Dark", &result), S_OK);
  EXPECT_EQ(ModelOption(Model(kModelKindCore), "PrintDarkness"), "Dark");
}

// A bound feature reads and writes the core under the core's names.
TEST_F(FeatureOnSample, BoundFeatureThroughTheCore) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  auto* duplex = Add("Duplex");
  EXPECT_EQ(duplex->GetCoreKeyword(), "Duplex");
  DWORD result = 0;
  // The keyword is "Duplex" on both sides, but the options differ: "DuplexLongEdge" is stored in
  // the core as "DuplexNoTumble" and translated back when read.
  ASSERT_EQ(duplex->SetOption("DuplexLongEdge", &result), S_OK);
  EXPECT_EQ(ModelOption(Model(kModelKindCore), "Duplex"), "DuplexNoTumble");
  EXPECT_EQ(ReadValue(*duplex), "DuplexLongEdge");
  // The PostScript core's refusal is the answer: nothing by the own name.
  EXPECT_TRUE(FAILED(duplex->SetOption("NoSuchOption", &result)));
  // The refused write must leave the value of the earlier one in place.
  EXPECT_EQ(ModelOption(Model(kModelKindCore), "Duplex"), "DuplexNoTumble");
}

// "InputBin" keeps the PostScript core's "InputSlot" in step; the sample's
// "HCF" and "Tray2" share the slot "Tray2".
TEST_F(FeatureOnSample, InputBinFollowsTheSlotUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  ottest::MacroTable macros;
  auto* bin = Add<CFeature_InputBin>("InputBin");
  // Loads the aliases that lead from a tray to its slot, before the first write that has to find a
  // slot through them.
  bin->LoadOptionKeywordMap(&m_container);
  EXPECT_EQ(bin->GetCoreKeyword(), "");
  CDeviceModel* core = Model(kModelKindCore);
  CDeviceModel* description = Model(kModelKindDescription);
  DWORD result = 0;

  // The tray is stored in the description and the slot in the core, so one write has to show in
  // two models.
  ASSERT_EQ(bin->SetOption("Tray1", &result), S_OK);
  EXPECT_EQ(ModelOption(core, "InputSlot"), "Tray1");
  EXPECT_EQ(ReadValue(*bin), "Tray1");
  ASSERT_EQ(bin->SetOption("Auto", &result), S_OK);
  EXPECT_EQ(ModelOption(core, "InputSlot"), "Auto");

  struct Row {
    std::vector<std::string> excluded;
    const char* slot;
    const char* tray;     // read and stored
    const char* slotAfter;
  };
  const Row rows[] = {
      {{}, "Tray2", "HCF", "Tray2"},          // two trays: the first in key order
      {{"HCF"}, "Tray2", "Tray2", "Tray2"},   // the first one excluded
      {{}, "HCF", "Tray1", "Tray1"},          // no tray of the slot: the slot follows the tray
  };
  for (const Row& row : rows) {
    // Assigned for every row, the empty list included, so that the exclusion of one row does not
    // last into the next. In the second row it takes "HCF" out of the candidates and leaves
    // "Tray2".
    macros.macros[{"@CM_InputBin_CannotSelectWhen_HCFTray", "InputBin"}] = row.excluded;
    const PRINT_FEATURE_OPTION stored{"InputBin", "Tray1"};
    ASSERT_EQ(description->SetOption(&stored, &result), S_OK);
    const PRINT_FEATURE_OPTION slot{"InputSlot", row.slot};
    // The slot is changed in the core, past the feature, which puts it out of step with the stored
    // "Tray1" until the next read.
    ASSERT_EQ(core->SetOption(&slot, &result), S_OK);
    // The read itself does the repair, so it comes before the two checks of the models. With slot
    // "Tray2" it finds "HCF" and "Tray2", answers "HCF" and stores it. With slot "HCF" it finds no
    // tray, keeps "Tray1" and moves the slot back to it.
    EXPECT_EQ(ReadValue(*bin), row.tray) << row.slot;
    EXPECT_EQ(ModelOption(description, "InputBin"), row.tray) << row.slot;
    EXPECT_EQ(ModelOption(core, "InputSlot"), row.slotAfter) << row.slot;
  }
}

// The same rule on a devmode passed in, built of the core's part as the
// stand-in core made it and the plug-in's private part: the devmode is
// corrected, the tray read is answered and the current settings stay. The
// sample's HCF macro excludes "HCF" while no feeder is installed.
TEST_F(FeatureOnSample, InputBinKeepsADevmodeInStepUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  auto* bin = Add<CFeature_InputBin>("InputBin");
  bin->LoadOptionKeywordMap(&m_container);
  CFeature* feeder = Add("HCFTray");
  CDeviceModel* core = Model(kModelKindCore);
  CDeviceModel* description = Model(kModelKindDescription);
  DWORD result = 0;
  // "Tray3" becomes the current setting of both models. No row below uses it, so a devmode
  // operation that touched the current settings would show.
  ASSERT_EQ(bin->SetOption("Tray3", &result), S_OK);
  ASSERT_EQ(ModelOption(core, "InputSlot"), "Tray3");

  // The core's part ends where it says the plug-in's begins.
  const DEVMODEW* made = Devmode();
  WORD oemOffset = 0;
  // The core's part has to be long enough to hold the offset field before the field is read.
  ASSERT_GE(made->dmDriverExtra, kPostScriptOffsetField.minimumExtra);
  // The core's part begins dmSize bytes into the devmode, and the field lies at a byte offset
  // within it. It is copied out because nothing guarantees that it is aligned for a WORD.
  std::memcpy(&oemOffset, m_devmode.data() + made->dmSize + kPostScriptOffsetField.at, sizeof oemOffset);
  // An offset of zero means that no plug-in part is marked, so the whole driver extra is taken as
  // the core's. For instance, with a dmSize of 220 an offset of 1000 gives the bytes from 220 up
  // to, not including, 1220.
  const size_t coreSize = oemOffset != 0 ? oemOffset : made->dmDriverExtra;
  ASSERT_LE(made->dmSize + coreSize, m_devmode.size());
  const std::vector<BYTE> corePart(m_devmode.begin() + made->dmSize, m_devmode.begin() + made->dmSize + coreSize);
  // Joins the core's part with a private part made for the same description and printer, so that
  // both models find their settings in one devmode.
  ottest::BuiltDevmode devmode =
      ottest::DevmodeBuilder(kCoreKindPostScript)
          .CorePart(corePart)
          .PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, m_printer->Get(), kCoreKindPostScript))
          .Build();
  DEVMODEW* dm = devmode.Public();
  const DWORD size = static_cast<DWORD>(devmode.bytes.size());
  // Asks a model directly, because a read through the tray feature would correct the devmode it is
  // meant to inspect.
  auto inDevmode = [&](CDeviceModel* model, const char* feature) -> std::string {
    const char* option = nullptr;
    return model->GetOptionFromDevmode(dm, size, feature, &option) == S_OK && option != nullptr ? option : "<fail>";
  };
  // Writes through one model alone and so can put tray and slot out of step, which a write through
  // the tray feature would not.
  auto put = [&](CDeviceModel* model, const char* feature, const char* option) {
    const PRINT_FEATURE_OPTION pair{feature, option};
    DWORD written = 0;
    DWORD scratch = 0;
    return model->SetOptionsInDevmode(dm, size, FALSE, &pair, 1, &written, &scratch);
  };
  ASSERT_EQ(put(core, "InputSlot", "Tray1"), S_OK);
  ASSERT_EQ(inDevmode(core, "InputSlot"), "Tray1");  // the core took the part as its own

  struct Row {
    const char* feeder;
    const char* slot;       // in the devmode before the read
    const char* stored;     // the devmode's tray after it
    const char* slotAfter;  // the devmode's slot after it
  };
  const Row rows[] = {
      {"None", "Tray1", "Tray1", "Tray1"},  // in step: nothing changes
      {"HCF1", "Tray2", "HCF", "Tray2"},    // two trays on the slot: the first in key order
      {"None", "Tray2", "Tray2", "Tray2"},  // the feeder's tray excluded without a feeder
      {"None", "HCF", "Tray1", "Tray1"},    // no tray on the slot: the slot follows the tray
  };
  for (const Row& row : rows) {
    // The feeder is changed in the current settings, not in the devmode, and decides whether "HCF"
    // is a candidate: with "HCF1" the second row gets "HCF", with "None" the third row gets
    // "Tray2" from the same slot.
    ASSERT_EQ(feeder->SetOption(row.feeder, &result), S_OK) << row.feeder;
    ASSERT_EQ(put(description, "InputBin", "Tray1"), S_OK);
    // Written after the tray, so that each row starts from "Tray1" with the slot under test,
    // whatever the row before left in the devmode.
    ASSERT_EQ(put(core, "InputSlot", row.slot), S_OK) << row.slot;
    const char* option = nullptr;
    ASSERT_EQ(bin->GetOptionFromDevmode(dm, size, &option), S_OK) << row.slot;
    ASSERT_NE(option, nullptr);
    // Unlike a read of the current setting, this one answers the tray as it stood before the
    // correction: in the second row the caller gets "Tray1" while the devmode now holds "HCF".
    EXPECT_STREQ(option, "Tray1") << row.slot;  // the tray that was read
    EXPECT_EQ(inDevmode(description, "InputBin"), row.stored) << row.feeder << " " << row.slot;
    EXPECT_EQ(inDevmode(core, "InputSlot"), row.slotAfter) << row.feeder << " " << row.slot;
    // The correction stays within the devmode passed in; both models keep "Tray3" as their current
    // value.
    EXPECT_EQ(ModelOption(description, "InputBin"), "Tray3") << row.slot;
    EXPECT_EQ(ModelOption(core, "InputSlot"), "Tray3") << row.slot;
  }

  // A tray written into the devmode takes the slot with it.
  const PRINT_FEATURE_OPTION pair{"InputBin", "Tray4"};
  DWORD written = 0;
  ASSERT_EQ(bin->SetOptionsInDevmode(dm, size, FALSE, &pair, 1, &written, &result), S_OK);
  EXPECT_EQ(inDevmode(description, "InputBin"), "Tray4");
  EXPECT_EQ(inDevmode(core, "InputSlot"), "Tray4");
  // The write changed both parts of the devmode, but the current slot is still the one set at the
  // start.
  EXPECT_EQ(ModelOption(core, "InputSlot"), "Tray3");
}

TEST_F(FeatureOnSample, InputBinIsAPlainFeatureUnderUnidrv) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  auto* bin = Add<CFeature_InputBin>("InputBin");
  bin->LoadOptionKeywordMap(&m_container);
  DWORD result = 0;
  ASSERT_EQ(bin->SetOption("Bypass", &result), S_OK);
  // Under Unidrv the tray is bound like other mapped features: "Bypass" is stored in the core
  // under its alias "MANUAL" and translated back when read.
  EXPECT_EQ(ModelOption(Model(kModelKindCore), "InputBin"), "MANUAL");
  EXPECT_EQ(ReadValue(*bin), "Bypass");
  EXPECT_TRUE(m_owner.asked.empty());  // "InputSlot" never asked
}

TEST_F(FeatureOnSample, DefaultSourceAnswersFormSourceByThePublicDevmode) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  // The class over a stored feature of the sample: its reads are what count.
  auto* source = Add<CFeature_DefaultSource>("TonerSave");
  const PRINT_FEATURE_OPTION stored{"TonerSave", "Off"};
  DWORD scratch = 0;
  ASSERT_EQ(Model(kModelKindDescription)->SetOption(&stored, &scratch), S_OK);
  DEVMODEW publicDevmode{};
  // The owner supplies the public devmode. Zeroed, it does not name the form source, so the stored
  // "Off" is answered at first.
  m_owner.publicDevmode = &publicDevmode;
  const char* option = nullptr;
  EXPECT_EQ(ReadValue(*source), "Off");
  publicDevmode.dmDefaultSource = DMBIN_FORMSOURCE;
  EXPECT_EQ(ReadValue(*source), "FormSource");
  // No devmode is passed here, yet the answer is "FormSource": the public devmode of the owner
  // decides this read too.
  ASSERT_EQ(source->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
  EXPECT_STREQ(option, "FormSource");
  DWORD result = 0;
  EXPECT_EQ(source->SetOption("On", &result), S_OK);  // writes are not affected
  EXPECT_EQ(ModelOption(Model(kModelKindDescription), "TonerSave"), "On");
  EXPECT_EQ(ReadValue(*source), "FormSource");
  // Without a public devmode the form source read fails and the stored option answers again. It is
  // the "On" written while "FormSource" hid it, which proves that the write took effect.
  m_owner.publicDevmode = nullptr;
  EXPECT_EQ(source->GetFormSourceFromDevmode(nullptr, &option), E_FAIL);
  EXPECT_EQ(ReadValue(*source), "On");
}

// The system features answer from the stand-in's version, processor and core.
TEST_F(FeatureOnSample, SystemFeatures) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  // Even on a customised driver the system features must answer "None" as their flag, which the
  // loop at the end checks.
  m_owner.customized = true;
  CFeature_OSType os(&m_owner, &m_container);
  CFeature_CPUType cpu(&m_owner, &m_container);
  CFeature_PluginType plugin(&m_owner, &m_container);

  struct Version {
    DWORD major;
    DWORD minor;
    const char* option;
  };
  // Versions fall into classes: 6.1 and 6.3 both count as Vista, and 4.0 lies below the first
  // class and fails.
  const Version versions[] = {{5, 0, "Windows2000"}, {5, 1, "WindowsXP"}, {5, 2, "Windows2003"},
                              {6, 1, "WindowsVista"}, {6, 3, "WindowsVista"}, {10, 0, "Windows10OrLater"},
                              {4, 0, "<fail>"}};
  for (const Version& version : versions) {
    // The same feature object is read after each change, which shows that the version is asked
    // anew and not kept from the first read.
    ASSERT_TRUE(pal::SetWindowsVersion(version.major, version.minor, 1000));
    EXPECT_EQ(ReadValue(os), version.option) << version.major << "." << version.minor;
  }
  EXPECT_EQ(OptionNames(os), (std::vector<std::string>{"Windows2000", "WindowsXP", "Windows2003", "WindowsVista",
                                                      "Windows10OrLater"}));

  struct Processor {
    const char16_t* name;
    const char* option;
  };
  // A processor without an option of its own makes the read fail; it is not reported as one of the
  // two known ones.
  const Processor processors[] = {{u"x86", "Intelx86"}, {u"AMD64", "AMD64"}, {u"ARM64", "<fail>"}, {u"IA64", "<fail>"}};
  for (const Processor& processor : processors) {
    ASSERT_TRUE(pal::SetProcessorArchitecture(processor.name));
    EXPECT_EQ(ReadValue(cpu), processor.option);
  }
  EXPECT_EQ(OptionNames(cpu), (std::vector<std::string>{"Intelx86", "AMD64"}));
  EXPECT_EQ(ReadValue(plugin), "UniDrv");
  // Reports PostScript by its default and needs no core model, as the feature asks the container
  // alone.
  ScriptedContainer postScript;
  CFeature_PluginType psPlugin(&m_owner, &postScript);
  EXPECT_EQ(ReadValue(psPlugin), "PScript");

  for (CFeature* feature : std::initializer_list<CFeature*>{&os, &cpu, &plugin}) {
    const char* current = nullptr;
    // Stays null for the processor feature, because the last processor set above is one it fails
    // on; "AMD64" is then written instead. Writing back the current option shows that even a write
    // that changes nothing is refused, and with E_FAIL, not S_FALSE.
    feature->GetOption(&current);
    DWORD result = 0;
    EXPECT_EQ(feature->SetOption(current != nullptr ? current : "AMD64", &result), E_FAIL) << feature->GetName();
    const PRINT_FEATURE_OPTION pair{feature->GetName(), "x"};
    DWORD written = 0;
    EXPECT_EQ(feature->SetOptionsInDevmode(nullptr, 0, FALSE, &pair, 1, &written, &result), E_FAIL);
    const BYTE bytes[] = {0};
    EXPECT_EQ(feature->SetBinaryValue(bytes, 1), E_FAIL);
    EXPECT_EQ(Attribute(*feature, "*CustomizeFlag:"), "None");
    // The flag has an answer without any attribute behind it, but the default option has none,
    // since the raw attribute read of these features fails.
    EXPECT_EQ(Attribute(*feature, "DefaultOption"), "<fail>");
    // These differ from the 1 and 6 that the bound feature without type attributes gives above.
    EXPECT_EQ(feature->GetFeatureType(), 0u);
    EXPECT_EQ(feature->GetInputType(), 11u);
  }
}

}  // namespace
}  // namespace Otpf
