/*
 * Checks the core-driver models at two depths. The first tests run on a helper double that records
 * calls and can be told to fail, so they show what reaches the core, what is answered without it
 * and that results come back unaltered. The fixture tests install a sample printer and put the
 * models on the print core's own helpers, with one shared walk through listing, reading, writing
 * and conflict resolution. The last test saves a named setting in one process and loads it in
 * another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/model/DeviceModel_GpdPpd.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace Otpf {
namespace {

// Copies the core's texts, so the result stays good when the list pointer is reused for the next
// question.
std::vector<std::string> Names(DxdValueArray list, DWORD count) { return {list, list + count}; }

TEST(CoreModel, PassesEveryCallToTheHelperUnchanged) {
  ottest::CoreHelperDouble core;
  core.AddFeature("Duplex", {"NONE", "VERTICAL"});
  CDeviceModel_Gpd model(&core);
  DxdValueArray list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumFeatures(&list, &count), S_OK);
  EXPECT_EQ(Names(list, count), std::vector<std::string>{"Duplex"});
  ASSERT_EQ(model.EnumOptions("Duplex", &list, &count), S_OK);
  EXPECT_EQ(count, 2u);

  const PRINT_FEATURE_OPTION pair{"Duplex", "VERTICAL"};
  // Makes the double report a resolved conflict, so the result below can only come from the
  // helper; 99 is a start value that must be overwritten.
  core.setResult = SETOPTIONS_RESULT_CONFLICT_RESOLVED;
  DWORD result = 99;
  EXPECT_EQ(model.SetOption(&pair, &result), S_OK);
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(core.lastResolve, TRUE);  // one pair, the core resolves
  EXPECT_EQ(core.lastDevmode, nullptr);
  ASSERT_EQ(core.lastPairs.size(), 1u);

  DEVMODEW devmode{};
  // Both pairs name the same feature, so the read further down, which expects VERTICAL, also shows
  // that the second pair was applied last.
  const PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "NONE"}, {"Duplex", "VERTICAL"}};
  DWORD written = 0;
  // 300 is not the structure's size, just a number that must reach the helper as given.
  EXPECT_EQ(model.SetOptionsInDevmode(&devmode, 300, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(core.lastResolve, FALSE);  // the caller's flag
  EXPECT_EQ(core.lastDevmode, &devmode);
  EXPECT_EQ(core.lastDevmodeSize, 300u);
  EXPECT_EQ(written, 2u);

  const char* option = nullptr;
  EXPECT_EQ(model.GetOptionFromDevmode(&devmode, 300, "Duplex", &option), S_OK);
  EXPECT_STREQ(option, "VERTICAL");
  EXPECT_EQ(core.lastDevmode, &devmode);

  // The helper's failures come back as they are.
  core.failures["GetOption"] = E_OUTOFMEMORY;
  // The helper's own code comes back, not the E_FAIL the model uses when it has no helper.
  EXPECT_EQ(model.GetOption("Duplex", &option), E_OUTOFMEMORY);
  core.failures["SetFontSubstitution"] = E_ACCESSDENIED;
  EXPECT_EQ(model.SetFontSubstitution(W("Arial"), W("Helvetica")), E_ACCESSDENIED);
  core.failures.clear();
  EXPECT_EQ(model.SetFontSubstitution(W("Arial"), W("Helvetica")), S_OK);
  WString font;
  EXPECT_EQ(model.GetFontSubstitution(W("Arial"), font), S_OK);
  EXPECT_EQ(font, W("Helvetica"));

  // What the model does not answer, and the Unidrv model's attributes: no
  // call reaches the core.
  const size_t calls = core.calls.size();
  // The model has no override for this call, so the base class answers it.
  EXPECT_EQ(model.SetOptionInDevmode(&devmode, 300, &pair, &result), E_NOTIMPL);
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetOptionAttribute("Duplex", "NONE", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetGlobalAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetFeatureStateInScope(0, "Duplex"), 3u);
  EXPECT_EQ(core.calls.size(), calls);
  EXPECT_EQ(core.references, 1u);  // borrowed, never referenced
}

TEST(CoreModel, WithoutAHelperEveryCallFails) {
  // A null helper is accepted at construction; each call then has to fail by itself, and a helper
  // can be attached afterwards.
  CDeviceModel_Ppd model(nullptr);
  DxdValueArray list = nullptr;
  DWORD count = 0;
  const char* option = nullptr;
  const PRINT_FEATURE_OPTION pair{"Duplex", "None"};
  EXPECT_EQ(model.EnumFeatures(&list, &count), E_FAIL);
  EXPECT_EQ(model.EnumOptions("Duplex", &list, &count), E_FAIL);
  EXPECT_EQ(model.GetOption("Duplex", &option), E_FAIL);
  EXPECT_EQ(model.SetOption(&pair, nullptr), E_FAIL);
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // A pseudo-feature's name needs no core, yet this fails too, because the helper is checked
  // first.
  EXPECT_EQ(model.GetFeatureAttribute("%PSMemory", "DisplayName", &type, &data, &size), E_FAIL);
  // The old entry shows that the vector is cleared even when listing fails.
  std::vector<std::string> names{"left"};
  EXPECT_FALSE(model.GetSavableFeatureNames(names));
  EXPECT_TRUE(names.empty());

  // A helper attached later is used; the other core's helper is not taken.
  ottest::CoreHelperDouble core;
  core.AddFeature("Duplex", {"None"});
  // The PostScript model does not override this attach, so its helper stays null and the next read
  // still fails.
  model.AttachUniCoreHelper(&core);
  EXPECT_EQ(model.GetOption("Duplex", &option), E_FAIL);
  // Sets both of the model's pointers, the one for attributes and the base's, through which
  // GetOption goes.
  model.AttachPsCoreHelper(&core);
  EXPECT_EQ(model.GetOption("Duplex", &option), S_OK);
}

TEST(CoreModel, PostScriptModelAsksTheCoreForAttributesButNamesPseudoFeaturesItself) {
  ottest::CoreHelperDouble core;
  // The double's attributes are keyed by feature, option and attribute, and a level that does not
  // apply is left empty. The four bytes are a wide "D" and its terminator.
  core.attributes[{"Duplex", "", "DisplayName"}] = {kADT_UNICODE, {'D', 0, 0, 0}};
  core.attributes[{"PageSize", "A4", "PaperDimension"}] = {kADT_SIZE, std::vector<BYTE>(8, 1)};
  core.attributes[{"", "", "LanguageLevel"}] = {kADT_DWORD, {3, 0, 0, 0}};
  CDeviceModel_Ppd model(&core);
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_UNICODE);
  const auto& coreData = core.attributes[{"Duplex", "", "DisplayName"}].data;
  EXPECT_EQ(data, coreData.data());  // the core's own data
  ASSERT_EQ(model.GetOptionAttribute("PageSize", "A4", "PaperDimension", &type, &data, &size), S_OK);
  EXPECT_EQ(size, 8u);
  ASSERT_EQ(model.GetGlobalAttribute("LanguageLevel", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_DWORD);

  core.calls.clear();
  // 77 marks type and size, so that a write to either would show.
  type = 77;
  size = 77;
  ASSERT_EQ(model.GetFeatureAttribute("%PSMemory", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("%PSMemory"));
  EXPECT_EQ(type, 77u);  // only the data is set
  EXPECT_EQ(size, 77u);
  ASSERT_EQ(model.GetOptionAttribute("%PagePerSheet", "Booklet", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("Booklet"));
  EXPECT_TRUE(core.calls.empty());
  // Other attributes of a pseudo-feature, and names that are no UTF-8, go to
  // the core.
  EXPECT_EQ(model.GetFeatureAttribute("%PSMemory", "OpenGroupType", &type, &data, &size), E_INVALIDARG);
  // The byte 0xff never occurs in UTF-8, so the wide copy fails and the question falls through to
  // the core, which holds no such attribute; with the line before, that makes the two recorded
  // calls.
  EXPECT_EQ(model.GetFeatureAttribute("%\xff", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(core.calls.size(), 2u);
}

TEST(CoreModel, SavableFeaturesLeaveOutPublicNamesAndInstallableOptions) {
  ottest::CoreHelperDouble core;
  // Eight features go in. Orientation, InputBin, Duplex and Collate leave as public names,
  // DuplexUnit by its group, and three remain.
  for (const char* feature : {"Orientation", "PageSize", "InputBin", "Duplex", "PrintDarkness", "DuplexUnit",
                              "Memory", "Collate"})
    core.AddFeature(feature, {"A"});
  core.attributes[{"DuplexUnit", "", "OpenGroupType"}] = ottest::CoreHelperDouble::Text("InstallableOptions");
  // Starts like the group's name but is longer, so it must not count as installable; comparing
  // only the first characters would drop Memory.
  core.attributes[{"Memory", "", "OpenGroupType"}] = ottest::CoreHelperDouble::Text("InstallableOptionsExtra");
  core.attributes[{"PrintDarkness", "", "OpenGroupType"}] = ottest::CoreHelperDouble::Text("General");
  std::vector<std::string> names;
  CDeviceModel_Ppd ppd(&core);
  ASSERT_TRUE(ppd.GetSavableFeatureNames(names));
  EXPECT_EQ(names, (std::vector<std::string>{"PageSize", "PrintDarkness", "Memory"}));
  // The Unidrv model answers no attributes: only the public names go.
  CDeviceModel_Gpd gpd(&core);
  ASSERT_TRUE(gpd.GetSavableFeatureNames(names));
  // DuplexUnit stays this time: this model asks for the feature's type, not for the group set in
  // the double's attributes.
  EXPECT_EQ(names, (std::vector<std::string>{"PageSize", "PrintDarkness", "DuplexUnit", "Memory"}));
  // The vector still holds the four names of the call before, so finding it empty below is the
  // failing call's doing.
  core.failures["EnumFeatures"] = E_FAIL;
  EXPECT_FALSE(gpd.GetSavableFeatureNames(names));
  EXPECT_TRUE(names.empty());
}

using ottest::Ref;

// Gives a test an installed sample printer, an open handle to it and a devmode buffer filled by
// the driver. Install has to run first, as handle and buffer are empty before it. The buffer is
// apart from the helper's current setting, so a test can tell which of the two a write has
// changed.
class CoreModelOnSamplePrinter : public ottest::MachineRootTest {
 protected:
  void Install(const WString& name, const WString& driver) {
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(name);
    // A call without an output buffer returns the bytes needed, the driver's part included, so the
    // buffer is sized before the second call fills it.
    const LONG size = DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, nullptr, nullptr, 0);
    m_devmode.resize(static_cast<size_t>(size));
    ASSERT_EQ(DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, Devmode(), nullptr, DM_OUT_BUFFER), IDOK);
  }
  // A printer of the PostScript driver and its core's helper.
  void InstallPostScript(Ref<IPrintCoreHelperPS>& helper) {
    Install(W("PS"), ottest::kSamplePsDriver);
    ASSERT_EQ(
        pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperPS, helper.out(), nullptr),
        S_OK);
  }
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
  DWORD Size() const { return static_cast<DWORD>(m_devmode.size()); }

  // Lists, reads and writes in the helper's devmode and in the one given,
  // and lets a constrained choice move another option.
  void Exercise(CDeviceModel_GpdPpd& model, const char* duplex, const char* oneSided, const char* media,
                const char* transparency) {
    DxdValueArray list = nullptr;
    DWORD count = 0;
    ASSERT_EQ(model.EnumFeatures(&list, &count), S_OK);
    // Copied at once, because list is used again for the options below.
    const std::vector<std::string> names = Names(list, count);
    for (const char* expected : {"Duplex", "Collate", "Resolution", "MediaType", "PrintDarkness", "PageProtect"})
      EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    ASSERT_EQ(model.EnumOptions("PrintDarkness", &list, &count), S_OK);
    EXPECT_EQ(Names(list, count), (std::vector<std::string>{"Light", "Normal", "Dark"}));

    const PRINT_FEATURE_OPTION dark{"PrintDarkness", "Dark"};
    DWORD result = 99;
    // No devmode is attached to the model, so this changes the helper's current setting and leaves
    // Devmode() at Normal.
    ASSERT_EQ(model.SetOption(&dark, &result), S_OK);
    EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
    const char* option = nullptr;
    ASSERT_EQ(model.GetOption("PrintDarkness", &option), S_OK);
    EXPECT_STREQ(option, "Dark");
    ASSERT_EQ(model.GetOptionFromDevmode(Devmode(), Size(), "PrintDarkness", &option), S_OK);
    EXPECT_STREQ(option, "Normal");  // the devmode given is apart

    const PRINT_FEATURE_OPTION pairs[] = {{"Duplex", duplex}};
    DWORD written = 0;
    // Two-sided printing is set first, so that the transparency chosen next has something to
    // conflict with.
    ASSERT_EQ(model.SetOptionsInDevmode(Devmode(), Size(), TRUE, pairs, 1, &written, &result), S_OK);
    const PRINT_FEATURE_OPTION film[] = {{media, transparency}};
    ASSERT_EQ(model.SetOptionsInDevmode(Devmode(), Size(), TRUE, film, 1, &written, &result), S_OK);
    EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED);
    ASSERT_EQ(model.GetOptionFromDevmode(Devmode(), Size(), "Duplex", &option), S_OK);
    // Resolving keeps the new choice and moves the older one: the transparency stays and Duplex
    // falls back to one-sided.
    EXPECT_STREQ(option, oneSided);
    ASSERT_EQ(model.GetOptionFromDevmode(Devmode(), Size(), media, &option), S_OK);
    EXPECT_STREQ(option, transparency);
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  std::vector<BYTE> m_devmode;
};

TEST_F(CoreModelOnSamplePrinter, UnidrvModel) {
  Install(W("Uni"), ottest::kSampleDriver);
  // Declared before the model, so it is destroyed after it; the model only borrows the pointer.
  Ref<IPrintCoreHelperUni> helper;
  ASSERT_EQ(pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperUni, helper.out(),
                                             nullptr),
            S_OK);
  CDeviceModel_Gpd model(helper.p);
  Exercise(model, "VERTICAL", "NONE", "MediaType", "TRANSPARENCY");
  std::vector<std::string> names;
  ASSERT_TRUE(model.GetSavableFeatureNames(names));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Orientation"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "InputBin"), 0);
  // Unidrv's installable options are told by its UI helper and read as the
  // PostScript core groups them: they are the printer's, never saved with
  // a user's setting.
  EXPECT_EQ(std::count(names.begin(), names.end(), "DuplexUnit"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "MediaType"), 1);
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(model.GetFeatureAttribute("DuplexUnit", "OpenGroupType", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "InstallableOptions");
  // Not a printer property, so the question fails, and a failed question is what keeps the feature
  // among the savable ones.
  EXPECT_EQ(model.GetFeatureAttribute("MediaType", "OpenGroupType", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetFeatureAttribute("DuplexUnit", "DisplayName", &type, &data, &size), E_FAIL);
}

TEST_F(CoreModelOnSamplePrinter, PostScriptModel) {
  Ref<IPrintCoreHelperPS> helper;
  // An ASSERT inside the called function leaves only that function; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(InstallPostScript(helper));
  CDeviceModel_Ppd model(helper.p);
  Exercise(model, "DuplexNoTumble", "None", "MediaType", "Transparency");

  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(model.GetOptionAttribute("PageSize", "A4", "PaperDimension", &type, &data, &size), S_OK);
  LONG dimension[2];
  ASSERT_EQ(size, sizeof dimension);
  // Copied into LONGs, because a BYTE pointer promises no alignment.
  std::memcpy(dimension, data, sizeof dimension);
  // Thousandths of a millimetre: 210000 by 297000 is A4's 210 by 297 mm.
  EXPECT_EQ(dimension[0], 210000);
  EXPECT_EQ(dimension[1], 297000);
  ASSERT_EQ(model.GetFeatureAttribute("%PSMemory", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("%PSMemory"));

  std::vector<std::string> names;
  ASSERT_TRUE(model.GetSavableFeatureNames(names));
  for (const char* gone : {"Duplex", "Collate", "DuplexUnit", "OptionalTray"})
    EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
  // The model answers only the display name of %PSMemory itself; its group is asked of the core,
  // and the feature stays in the list.
  for (const char* kept : {"PageSize", "PrintDarkness", "%PSMemory"})
    EXPECT_EQ(std::count(names.begin(), names.end(), kept), 1) << kept;

  // The driver's device description names PostScript as its language.
  CDXDSingleton singleton;
  CDeviceDescription_PlugIn* description = singleton.GetDescription(m_printer->Get());
  ASSERT_NE(description, nullptr);
  CDeviceModel_PlugIn plugIn(description, nullptr, m_printer->Get(), kCoreKindPostScript);
  DxdValueArray list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(plugIn.EnumOptions("PDLKind", &list, &count), S_OK);
  // The std::string makes the comparison go by characters; with a plain literal std::count would
  // compare addresses.
  EXPECT_EQ(std::count(list, list + count, std::string("PS")), 1);
}

TEST_F(CoreModelOnSamplePrinter, NamedSettingLoadsInAnotherProcess) {
  Ref<IPrintCoreHelperPS> helper;
  ASSERT_NO_FATAL_FAILURE(InstallPostScript(helper));
  CDeviceModel_Ppd model(helper.p);
  // One savable feature, one installable option and one public name, each set away from its
  // default, so the peer's output shows which of them were stored.
  for (const PRINT_FEATURE_OPTION& pair : {PRINT_FEATURE_OPTION{"PrintDarkness", "Light"},
                                           PRINT_FEATURE_OPTION{"DuplexUnit", "False"},
                                           PRINT_FEATURE_OPTION{"Duplex", "DuplexTumble"}}) {
    DWORD result = 0;
    ASSERT_EQ(model.SetOption(&pair, &result), S_OK);
  }
  ASSERT_EQ(model.SaveNamedSetting(m_printer->Get(), W("Light")), S_OK);
  std::string output;
  // The other process has its own core helper, so the choices made above through this one can
  // reach it only by way of the saved setting.
  ASSERT_EQ(ottest::RunPeerProgram(ottest::BinaryDir() + "/testdata/bin/ot_coremodelpeer",
                                   {"core", "PS", "Light", "PrintDarkness,DuplexUnit,Duplex"}, &output),
            0)
      << output;
  // The installable option and the public name were not saved: the peer has
  // the defaults for them.
  EXPECT_EQ(output, "PrintDarkness=Light\nDuplexUnit=True\nDuplex=None\n");
}

}  // namespace
}  // namespace Otpf
