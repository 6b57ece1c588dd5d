/*
 * Exercises the plug-in device model through its public calls, once over an installed sample
 * printer and once over small descriptions written inline. Lookups go from a feature, option, font
 * or keyword name to the description and come back as a type, a data pointer and a size, which the
 * fixtures gather into one struct. Many checks compare data addresses as well as contents, because
 * an equal address shows that a second call was answered from the same block. The value tests add
 * a private devmode, a saved and restored core kind and a second process, to tell values held in
 * the model's memory from saved ones. In each fixture the description must exist before the model
 * is made from it.
 */
#include "pf/devmode/DeviceModel_PlugIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/LoadEvent.h"
#include "pf/description/DDAttribute.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/layout/LayoutTestSupport.h"
#include "pf/manager/UiDeviceModel.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// Copies the C strings into std::string so that a vector comparison checks their text and not
// their addresses. With a count of 0 the array is not touched.
std::vector<std::string> DescribedNames(DxdValueArray names, DWORD count) {
  std::vector<std::string> list;
  for (DWORD i = 0; i < count; ++i) list.emplace_back(names[i]);
  return list;
}

// An answer as the caller sees it.
struct Answer {
  // Starts as a failure code, so an answer that no call has filled in cannot pass a check for
  // S_OK.
  HRESULT hr = E_UNEXPECTED;
  DWORD type = 0;
  // Points at memory this struct does not own or free. Tests compare the pointer itself to see
  // whether two calls gave the same block.
  const BYTE* data = nullptr;
  DWORD size = 0;

  // Keeps each byte of the answer, a terminator included, so a test sees whether the size counts
  // one. The ASCII answer for "3" is 2 bytes long and equals WithZero("3"), not "3".
  std::string Narrow() const { return std::string(reinterpret_cast<const char*>(data), size); }
  // Takes the last WCHAR for the terminator and drops it: 13 WCHARs give a text of 12. The size
  // test comes first because 0 / sizeof(WCHAR) - 1 would wrap to a huge unsigned length.
  WString Wide() const {
    return size < sizeof(WCHAR) ? WString() : WString(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR) - 1);
  }
  // Bytes after the last whole DWORD are dropped here, so a test that needs the exact length must
  // check size as well. memcpy puts no alignment demand on data.
  std::vector<DWORD> Numbers() const {
    std::vector<DWORD> numbers(size / sizeof(DWORD));
    if (!numbers.empty()) std::memcpy(numbers.data(), data, numbers.size() * sizeof(DWORD));
    return numbers;
  }
};

// Narrow text answers count their terminator.
std::string WithZero(const std::string& text) { return text + std::string(1, '\0'); }

// ---------------------------------------------------------------------------
// Over the sample family's description, as the plug-ins see it.

class PlugInModelSampleTest : public ottest::MachineRootTest {
 protected:
  // Called by each test instead of from SetUp, so that a test can choose the driver. The order is
  // fixed: the printer is installed before it is opened by name, its handle finds the description,
  // and both go into the model. A failed ASSERT here returns from Open only, not from the test
  // that called it.
  void Open(const WString& driver = ottest::kSampleDriver) {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
    m_description = m_singleton.GetDescription(m_printer->Get());
    ASSERT_NE(m_description, nullptr);
    // The null second argument makes the model without a private devmode; tests that need one
    // attach it afterwards.
    m_model = std::make_unique<CDeviceModel_PlugIn>(m_description, nullptr, m_printer->Get(),
                                                    GetPrinterCoreKind(m_printer->Get()));
  }

  // This helper and the three after it forward to the matching model call and keep whatever it
  // left in the outputs. Where the call writes nothing, type and size stay 0 and data stays null.
  Answer Feature(const char* feature, const char* attribute) {
    Answer a;
    a.hr = m_model->GetFeatureAttribute(feature, attribute, &a.type, &a.data, &a.size);
    return a;
  }
  Answer Option(const char* feature, const char* option, const char* attribute) {
    Answer a;
    a.hr = m_model->GetOptionAttribute(feature, option, attribute, &a.type, &a.data, &a.size);
    return a;
  }
  Answer Global(const char* attribute) {
    Answer a;
    a.hr = m_model->GetGlobalAttribute(attribute, &a.type, &a.data, &a.size);
    return a;
  }
  Answer Font(const char* font, const char* attribute) {
    Answer a;
    a.hr = m_model->GetDeviceFontAttribute(font, attribute, &a.type, &a.data, &a.size);
    return a;
  }

  // Members are destroyed in reverse order, so the model goes before the printer handle and the
  // singleton it was made from.
  CDXDSingleton m_singleton;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  std::unique_ptr<CDeviceModel_PlugIn> m_model;
};

TEST_F(PlugInModelSampleTest, ListsFeaturesAndOptionsInDescriptionOrder) {
  Open();
  CDXDAccess access(m_description);
  std::vector<std::string> expected;
  // The expected list is read from the description itself, so the test holds both order and
  // completeness without repeating the feature names.
  ASSERT_TRUE(access.GetValues(nullptr, "*Feature:", expected, false));

  DxdValueArray names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(m_model->EnumFeatures(&names, &count), S_OK);
  EXPECT_EQ(DescribedNames(names, count), expected);
  // A null output pointer is E_INVALIDARG here, whereas the option calls below answer E_FAIL for a
  // null name array.
  EXPECT_EQ(m_model->EnumFeatures(nullptr, &count), E_INVALIDARG);
  EXPECT_EQ(m_model->EnumFeatures(&names, nullptr), E_INVALIDARG);

  std::vector<DxdNodeRef> keys;
  ASSERT_EQ(m_model->PrepareFeatureKeys(keys), S_OK);
  ASSERT_EQ(keys.size(), expected.size());
  // Keys run parallel to the names: keys[i] is the node whose value is the i-th feature name.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_STREQ(m_description->GetNodeValue(&keys[i]), expected[i].c_str());

  ASSERT_EQ(m_model->EnumOptions("Orientation", &names, &count), S_OK);
  EXPECT_EQ(DescribedNames(names, count), (std::vector<std::string>{"Portrait", "Landscape"}));
  ASSERT_EQ(m_model->EnumOptions("TonerDensity", &names, &count), S_OK);
  EXPECT_EQ(DescribedNames(names, count), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // A feature without options is a success with a count of 0, which callers must tell apart from
  // the E_FAIL of an unknown feature.
  ASSERT_EQ(m_model->EnumOptions("Copies", &names, &count), S_OK);
  EXPECT_EQ(count, 0u);

  EXPECT_EQ(m_model->EnumOptions("NoSuchFeature", &names, &count), E_FAIL);
  EXPECT_EQ(m_model->EnumOptions(nullptr, &names, &count), E_FAIL);
  EXPECT_EQ(m_model->EnumOptionsByKey(&keys[0], nullptr, &count), E_FAIL);

  ASSERT_EQ(m_model->EnumDeviceFonts(&names, &count), S_OK);
  EXPECT_EQ(DescribedNames(names, count), (std::vector<std::string>{"OTCourier", "OTSans", "OTSerif", "OTSymbol"}));
  EXPECT_EQ(m_model->EnumDeviceFonts(nullptr, &count), E_INVALIDARG);
}

TEST_F(PlugInModelSampleTest, DisplayNames) {
  Open();
  // From the string module, cached: the same block on the second call.
  const Answer orientation = Feature("Orientation", "DisplayName");
  ASSERT_EQ(orientation.hr, S_OK);
  EXPECT_EQ(orientation.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(orientation.Wide(), W("O&rientation"));
  // Twelve characters plus the terminator; wide sizes are in bytes and count it.
  EXPECT_EQ(orientation.size, 13u * sizeof(WCHAR));
  EXPECT_EQ(Feature("Orientation", "DisplayName").data, orientation.data);

  EXPECT_EQ(Option("Orientation", "Landscape", "DisplayName").Wide(), W("Landscape"));
  EXPECT_EQ(Option("Duplex", "None", "DisplayName").hr, S_OK);

  // A feature without "*rcNameID:" and "*Name:": "unknown", every time.
  for (int round = 0; round < 2; ++round) {
    // Asked twice so that the fallback is checked on a first and on a repeated call. "unknown" is
    // 7 characters, which with the terminator makes 8 WCHARs or 16 bytes.
    const Answer unnamed = Feature("wmDefaultIndex", "DisplayName");
    EXPECT_EQ(unnamed.hr, S_OK);
    EXPECT_EQ(unnamed.type, static_cast<DWORD>(kADT_UNICODE));
    EXPECT_EQ(unnamed.size, 16u);
    EXPECT_EQ(unnamed.Wide(), W("unknown"));
  }

  // The options of an "Integer" feature show as their own texts, kept once.
  const Answer three = Option("TonerDensity", "3", "DisplayName");
  ASSERT_EQ(three.hr, S_OK);
  EXPECT_EQ(three.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(three.Wide(), W("3"));
  EXPECT_EQ(three.size, 2u * sizeof(WCHAR));
  EXPECT_EQ(Option("TonerDensity", "3", "DisplayName").data, three.data);
  // Interning the same text by hand yields the very block that the display name returned, so both
  // draw on one store keyed by the text. "4" therefore has to lie at another address.
  EXPECT_EQ(m_model->InternWideText("3"), reinterpret_cast<const WCHAR*>(three.data));
  EXPECT_NE(Option("TonerDensity", "4", "DisplayName").data, three.data);
  // ... an unnamed option of another kind of feature does not.
  EXPECT_EQ(Option("wmPreviewInColor", "NoSuchOption", "DisplayName").Wide(), W("unknown"));

  const Answer font = Font("OTCourier", "DisplayName");
  ASSERT_EQ(font.hr, S_OK);
  EXPECT_EQ(font.Wide(), W("OT Courier"));
  EXPECT_EQ(Font("OTCourier", "DisplayName").data, font.data);
  // Only the display name has a fallback. For the same missing font, the raw "*Name:" keyword two
  // lines down fails with E_INVALIDARG.
  EXPECT_EQ(Font("NoSuchFont", "DisplayName").Wide(), W("unknown"));
  EXPECT_EQ(Font("OTSymbol", "*Name:").Narrow(), WithZero("OT Symbol"));
  EXPECT_EQ(Font("NoSuchFont", "*Name:").hr, E_INVALIDARG);
}

TEST_F(PlugInModelSampleTest, GlobalAttributes) {
  Open();
  const Answer color = Global("ColorDevice");
  ASSERT_EQ(color.hr, S_OK);
  EXPECT_EQ(color.type, static_cast<DWORD>(kADT_BOOL));
  // A kADT_BOOL answer is a single byte, not a four-byte BOOL, so callers must not read it as one.
  ASSERT_EQ(color.size, 1u);
  EXPECT_EQ(color.data[0], 1);

  const Answer product = Global("Product");
  ASSERT_EQ(product.hr, S_OK);
  EXPECT_EQ(product.type, static_cast<DWORD>(kADT_BINARY));
  // The binary answer carries no terminator: its size is the 19 characters alone. The ASCII answer
  // for "*RegSubKey:" below does count one.
  EXPECT_EQ(product.Narrow(), "OT MultiOffice 4500");

  // Any other attribute names the keyword itself.
  const Answer key = Global("*RegSubKey:");
  ASSERT_EQ(key.hr, S_OK);
  EXPECT_EQ(key.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(key.Narrow(), WithZero("OT Office\\MultiOffice 4500"));
  // Without the star and the colon the name matches no keyword. "ColorDevice" and "Product" work
  // bare because the model treats those names specially.
  EXPECT_EQ(Global("RegSubKey").hr, E_INVALIDARG);
  EXPECT_EQ(Global("").hr, E_INVALIDARG);

  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  // A null pointer, whether for the type or for the name, gives E_FAIL, while the empty name above
  // gives E_INVALIDARG.
  EXPECT_EQ(m_model->GetGlobalAttribute("Product", nullptr, &data, &size), E_FAIL);
  EXPECT_EQ(m_model->GetGlobalAttribute(nullptr, &type, &data, &size), E_FAIL);
}

TEST_F(PlugInModelSampleTest, MonochromeModelIsNoColorDevice) {
  Open(ottest::kSampleMonoDriver);
  // A monochrome model still answers with S_OK; only the data byte tells it from a colour one.
  const Answer color = Global("ColorDevice");
  ASSERT_EQ(color.hr, S_OK);
  EXPECT_EQ(color.data[0], 0);
}

TEST_F(PlugInModelSampleTest, ResourceStringsResolveOncePerModel) {
  Open();
  const Answer first = Feature("Duplex", "*rcNameID:");
  ASSERT_EQ(first.hr, S_OK);
  EXPECT_EQ(first.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(first.Narrow(), WithZero("&2-sided printing"));
  // An equal address shows that the resolved string was kept and not loaded a second time.
  EXPECT_EQ(Feature("Duplex", "*rcNameID:").data, first.data);
  // The same reference elsewhere is the same cache entry.
  const Answer again = Global("*DefaultStringDLL:");
  EXPECT_EQ(again.Narrow(), WithZero("StringRes"));

  // Plain values point into the description.
  const Answer plain = Feature("Duplex", "*Name:");
  EXPECT_EQ(plain.Narrow(), WithZero("&2-sided printing"));
  // Both keywords give the same text here, so only the address shows that the plain value does not
  // come from the block of the resolved resource string.
  EXPECT_NE(plain.data, first.data);

  const Answer defaultOption = Feature("TonerDensity", "DefaultOption");
  EXPECT_EQ(defaultOption.Narrow(), WithZero("3"));
  EXPECT_EQ(Feature("NoSuchFeature", "DefaultOption").hr, E_FAIL);
}

TEST_F(PlugInModelSampleTest, BitmapReferencesAreModulesAndName) {
  Open();
  const Answer icon = Option("Orientation", "Landscape", "*Icon:");
  ASSERT_EQ(icon.hr, S_OK);
  EXPECT_EQ(icon.type, static_cast<DWORD>(kADT_ASCII));
  // The answer is text of the form module=name, not picture data; finding and loading the bitmap
  // is left to the caller.
  EXPECT_EQ(icon.Narrow(), WithZero("otbmp.dll=24011"));
  EXPECT_EQ(Option("Orientation", "Landscape", "*Icon:").data, icon.data);
  EXPECT_EQ(Option("Orientation", "Landscape", "*Bitmap:").Narrow(), WithZero("otbmp.dll=24011"));
  // A keyword the option does not have is E_INVALIDARG, the same code as for an unknown option.
  EXPECT_EQ(Option("Orientation", "Landscape", "*XOffset:").hr, E_INVALIDARG);
}

TEST_F(PlugInModelSampleTest, WatermarkOptions) {
  Open();
  const Answer name = Option("WaterMarkDefaultList", "Confidential", "*Name:");
  ASSERT_EQ(name.hr, S_OK);
  // For this feature even the plain "*Name:" comes back as Unicode, where ordinary options answer
  // it in ASCII. "*FontHeight:" below stays ASCII, so a caller has to look at the type and not
  // assume it from the feature.
  EXPECT_EQ(name.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(name.Wide(), W("Confidential"));
  EXPECT_EQ(Option("WaterMarkDefaultList", "Confidential", "*Name:").data, name.data);
  EXPECT_EQ(Option("WaterMarkDefaultList", "Draft", "*Text:").Wide(), W("DRAFT"));
  EXPECT_EQ(Option("WaterMarkDefaultList", "Copy", "*Text:").Wide(), W("COPY"));
  EXPECT_EQ(Option("WaterMarkDefaultList", "Copy", "*FontFaceName:").Wide(), W("Courier New"));

  const Answer size = Option("WaterMarkDefaultList", "Draft", "*FontHeight:");
  EXPECT_EQ(size.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(size.Narrow(), WithZero("96"));
  // Every attribute of the list goes to its options, "DisplayName" too.
  EXPECT_EQ(Option("WaterMarkDefaultList", "Copy", "DisplayName").hr, E_INVALIDARG);
  EXPECT_EQ(Option("WaterMarkDefaultList", "Stamp", "*Name:").hr, E_INVALIDARG);
}

TEST_F(PlugInModelSampleTest, AttributeObjects) {
  Open();
  CDDAttribute object;
  // The object form hands back the attribute as something to query further: GetValues then reads
  // the "*rcNameID:" that belongs to "*SubstFont:" and delivers it as text.
  ASSERT_EQ(m_model->GetDeviceFontAttributeObject("OTCourier", "*SubstFont:", object), S_OK);
  std::vector<WString> values;
  ASSERT_EQ(object.GetValues("*rcNameID:", values), S_OK);
  EXPECT_EQ(values, std::vector<WString>{W("Courier New")});

  CDDAttribute option;
  ASSERT_EQ(m_model->GetOptionAttributeObject("WaterMarkDefaultList", "Copy", "*FontHeight:", option), S_OK);
  CDDAttribute feature;
  EXPECT_EQ(m_model->GetFeatureAttributeObject("Orientation", "*Option:", feature), S_OK);
  // The two kinds of miss differ: an unknown feature is E_FAIL, an unknown option of a known
  // feature, as in the next check, is E_INVALIDARG.
  EXPECT_EQ(m_model->GetFeatureAttributeObject("NoSuchFeature", "*Option:", feature), E_FAIL);
  EXPECT_EQ(m_model->GetOptionAttributeObject("Orientation", "Sideways", "*Icon:", option), E_INVALIDARG);
  EXPECT_EQ(m_model->GetGlobalAttributeObject("", object), E_INVALIDARG);
  EXPECT_EQ(m_model->GetGlobalAttributeObject(nullptr, object), E_FAIL);
  EXPECT_EQ(m_model->GetGlobalAttributeObject("*Product:", object), S_OK);
}

TEST_F(PlugInModelSampleTest, DescriptionModelsOwnNoOpsAnswerNotImplemented) {
  Open();
  // Filled beforehand so that the test can see that the unimplemented call leaves its output
  // alone.
  WString font = W("kept");
  EXPECT_EQ(m_model->GetFontSubstitution(W("Arial"), font), E_NOTIMPL);
  EXPECT_EQ(font, W("kept"));
  EXPECT_EQ(m_model->SetFontSubstitution(W("Arial"), W("OT Sans")), E_NOTIMPL);
  EXPECT_EQ(m_model->ReservedOperation(), E_NOTIMPL);
  EXPECT_EQ(m_model->ReservedOperation2(), E_NOTIMPL);
  // Unlike its two neighbours, this one answers E_FAIL and not E_NOTIMPL.
  EXPECT_EQ(m_model->ReservedOperation3(), E_FAIL);
}

// ---------------------------------------------------------------------------
// Values through the value store.

class PlugInModelValueTest : public PlugInModelSampleTest {
 protected:
  // The core kind is remembered and then changed before Open, so the model is made with the Unidrv
  // kind already in place. The private part comes last because its size is asked from the model's
  // settings.
  void SetUp() override {
    m_coreKind = GetCoreKind();
    SetCoreKind(kCoreKindUnidrv);
    Open();
    // A private devmode laid out for the devmode scope, attached as the
    // container attaches it after making the model.
    m_private = PrivatePart();
    // The model works on these very bytes and not on a copy: setting a devmode value changes
    // m_private. The vector must not be resized while it is attached, or the model would hold a
    // stale pointer.
    m_model->AttachPrivateDevmode(m_private.data());
  }
  // Puts back the kind found in SetUp, so that later tests in this process are not run under the
  // one set here.
  void TearDown() override { SetCoreKind(m_coreKind); }

  // Room for the head plus the data area of the devmode scope, all zero. The head is left blank;
  // the test that builds a full devmode writes one itself.
  std::vector<BYTE> PrivatePart() const {
    return std::vector<BYTE>(
        kPrivateDevmodeHeadSize + m_model->GetSettings()->GetScope(kScopeDevmode)->GetDataSize(), 0);
  }

  // Turns a failed read into the text "<fail>", which then shows up in a comparison. It takes the
  // model as an argument so that a second model over the same bytes can be read too.
  std::string Get(CDeviceModel& model, const char* feature) {
    const char* option = nullptr;
    return model.GetOption(feature, &option) == S_OK ? std::string(option) : "<fail>";
  }

  HRESULT Set(const char* feature, const char* option) {
    const PRINT_FEATURE_OPTION pair{feature, option};
    // A marker that the call has to replace with 0 on success and leave at 77 on failure; the
    // check below holds both halves for each caller.
    DWORD result = 77;
    const HRESULT hr = m_model->SetOption(&pair, &result);
    EXPECT_EQ(result, SUCCEEDED(hr) ? 0u : 77u) << feature;
    return hr;
  }

  // The options that a second process reads after loading for the kind.
  std::string ReadInPeer(DWORD kind, const std::vector<std::string>& features) {
    const std::string file = pal::MapPath(W("C:\\private.bin"));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the peer program opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(m_private.data()), static_cast<std::streamsize>(m_private.size()));
    // The peer takes the printer name, the kind, the file with the private devmode and then the
    // features. It prints one line for each: "feature=option", or "feature!" where there is no
    // value.
    std::vector<std::string> args{"P", std::to_string(kind), file};
    args.insert(args.end(), features.begin(), features.end());
    std::string output;
    // The output goes into the failure message, since otherwise only the exit code of the other
    // process would be seen.
    EXPECT_EQ(ottest::RunPeerProgram(ottest::BinaryDir() + "/testdata/bin/ot_modelpeer", args, &output), 0)
        << output;
    return output;
  }

  DWORD m_coreKind = kCoreKindUnknown;
  std::vector<BYTE> m_private;
};

TEST_F(PlugInModelValueTest, AValueLandsInTheStoreOfItsScopeAndReadsBackInAnotherProcess) {
  CPrinterDriverSettings& settings = *m_model->GetSettings();
  // The rest of the test rests on these four features lying in four different scopes, so a changed
  // sample description stops it here and not at some later, puzzling check.
  ASSERT_EQ(settings.FindScopeOf("JobType"), kScopeDevmode);
  ASSERT_EQ(settings.FindScopeOf("BannerSheet"), kScopePrinterData);
  ASSERT_EQ(settings.FindScopeOf("Units"), kScopePrinterProperty);
  ASSERT_EQ(settings.FindScopeOf("TrayComposition"), kScopeDeviceOptions);
  const std::vector<std::string> features{"JobType", "BannerSheet", "Units", "TrayComposition"};

  const std::vector<BYTE> before = m_private;
  EXPECT_EQ(Set("JobType", "SecurePrint"), S_OK);
  EXPECT_EQ(Set("BannerSheet", "StartPage"), S_OK);
  EXPECT_EQ(Set("Units", "Inches"), S_OK);
  EXPECT_EQ(Set("TrayComposition", "3Tray"), S_OK);
  for (const auto& [feature, option] : {std::pair{"JobType", "SecurePrint"}, {"BannerSheet", "StartPage"},
                                        {"Units", "Inches"}, {"TrayComposition", "3Tray"}}) {
    EXPECT_EQ(Get(*m_model, feature), option);
  }
  // JobType counts as set in its own scope. The next check asks for a scope that none of these
  // features has and expects a state of 3 and no error.
  EXPECT_EQ(m_model->GetFeatureStateInScope(kScopeDevmode, "JobType"), static_cast<DWORD>(kValueSet));
  EXPECT_EQ(m_model->GetFeatureStateInScope(9, "JobType"), 3u);

  // The devmode value lies in the private devmode's data area: another
  // model over the same bytes reads it.
  EXPECT_NE(m_private, before);
  CDeviceModel_PlugIn other(m_description, m_private.data(), m_printer->Get(), GetPrinterCoreKind(m_printer->Get()));
  // No load was needed: the value came straight from the shared bytes.
  EXPECT_EQ(Get(other, "JobType"), "SecurePrint");

  // Not saved yet: the other process reads the stores' values.
  EXPECT_EQ(ReadInPeer(0, features),
            "JobType=SecurePrint\nBannerSheet=Printer\nUnits=Millimeter\nTrayComposition=2Tray\n");

  // After this save the same peer call shows the new options in all four scopes.
  ASSERT_EQ(m_model->SavePreservedValues(m_printer->Get(), kLoadPrinterProperties), S_OK);
  EXPECT_EQ(ReadInPeer(0, features), "JobType=SecurePrint\nBannerSheet=StartPage\nUnits=Inches\nTrayComposition=3Tray\n");
  EXPECT_EQ(ReadInPeer(0, {"NoSuchFeature"}), "NoSuchFeature!\n");

  // And this process loads them back into a fresh model.
  CDeviceModel_PlugIn fresh(m_description, nullptr, m_printer->Get(), GetPrinterCoreKind(m_printer->Get()));
  // The fresh model has no private devmode attached, so what it reads below can only come from the
  // saved stores.
  ASSERT_EQ(fresh.LoadPreservedValues(m_printer->Get(), kLoadPrinterProperties), S_OK);
  EXPECT_EQ(Get(fresh, "Units"), "Inches");
  EXPECT_EQ(Get(fresh, "BannerSheet"), "StartPage");
}

TEST_F(PlugInModelValueTest, SetOptionsInDevmodeSetsOnePairAndResolvesNothing) {
  // Both features start from known values, so each later check can tell a written pair from an
  // untouched one.
  ASSERT_EQ(Set("JobType", "NormalPrint"), S_OK);
  ASSERT_EQ(Set("TonerSave", "Off"), S_OK);
  const PRINT_FEATURE_OPTION pairs[] = {{"JobType", "SamplePrint"}, {"TonerSave", "On"}};
  DWORD written = 55, result = 66;
  // With the flag TRUE two pairs are refused as a whole: neither output is touched and JobType
  // keeps its value. With a null devmode and size 0 the calls here act on the attached private
  // devmode.
  EXPECT_EQ(m_model->SetOptionsInDevmode(nullptr, 0, TRUE, pairs, 2, &written, &result), E_FAIL);
  EXPECT_EQ(written, 55u);
  EXPECT_EQ(result, 66u);
  EXPECT_EQ(Get(*m_model, "JobType"), "NormalPrint");

  // With the flag FALSE the call succeeds but handles the first pair only: written is 1 for 2
  // pairs passed, and TonerSave stays "Off". A caller with several options must look at written or
  // pass them one at a time.
  EXPECT_EQ(m_model->SetOptionsInDevmode(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Get(*m_model, "JobType"), "SamplePrint");
  EXPECT_EQ(Get(*m_model, "TonerSave"), "Off");

  written = result = 9;
  // A single pair is accepted with the flag TRUE as well, so the earlier refusal came from the
  // count.
  EXPECT_EQ(m_model->SetOptionsInDevmode(nullptr, 0, TRUE, &pairs[1], 1, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Get(*m_model, "TonerSave"), "On");

  // A failure leaves the outputs alone.
  const PRINT_FEATURE_OPTION unknown{"NoSuchFeature", "On"};
  written = result = 9;
  EXPECT_EQ(m_model->SetOptionsInDevmode(nullptr, 0, FALSE, &unknown, 1, &written, &result), E_FAIL);
  EXPECT_EQ(written, 9u);
  EXPECT_EQ(result, 9u);
  EXPECT_EQ(Set("NoSuchFeature", "On"), E_FAIL);
  const char* option = "kept";
  EXPECT_EQ(m_model->GetOption("NoSuchFeature", &option), E_FAIL);
  EXPECT_STREQ(option, "kept");
}

TEST_F(PlugInModelValueTest, DevmodesPassedAndAttached) {
  // A full devmode: public part, the Unidrv core's private part (the
  // plug-in's offset at byte 8), then a private devmode of its own.
  const std::vector<BYTE> privatePart = PrivatePart();
  std::vector<BYTE> full(sizeof(DEVMODEW) + 16 + privatePart.size(), 0);
  auto* devmode = reinterpret_cast<DEVMODEW*>(full.data());
  devmode->dmSize = sizeof(DEVMODEW);
  // Counts everything behind the public part: the 16 bytes of the core and the plug-in's own
  // private devmode.
  devmode->dmDriverExtra = static_cast<WORD>(16 + privatePart.size());
  const WORD offset = 16;
  // The offset is measured from the end of the public part, so 16 leads to sizeof(DEVMODEW) + 16,
  // just where the head is copied below. Changing one of them means changing the other.
  std::memcpy(full.data() + sizeof(DEVMODEW) + 8, &offset, sizeof offset);
  OEM_PRIVATE_DEVMODE_HEAD head{};
  // The size covers head and data area together, since PrivatePart returns both. Signature and
  // version are each stored twice, and both copies are filled alike.
  head.Size = static_cast<DWORD>(privatePart.size());
  head.Signature = head.SignatureCopy = kPrivateDevmodeSignature;
  head.Version = head.VersionCopy = kPrivateDevmodeVersion;
  std::memcpy(full.data() + sizeof(DEVMODEW) + 16, &head, sizeof head);
  const DWORD size = static_cast<DWORD>(full.size());

  // Gives the attached devmode another JobType than the passed one will get, so that a mix-up of
  // the two would show.
  ASSERT_EQ(Set("JobType", "NormalPrint"), S_OK);
  ASSERT_EQ(m_model->LoadPreservedValues(m_printer->Get(), kLoadPrinterProperties), S_OK);
  const PRINT_FEATURE_OPTION pair{"JobType", "SaveToMailBox"};
  DWORD result = 5;
  ASSERT_EQ(m_model->SetOptionInDevmode(devmode, size, &pair, &result), S_OK);
  EXPECT_EQ(result, 0u);
  const char* option = nullptr;
  ASSERT_EQ(m_model->GetOptionFromDevmode(devmode, size, "JobType", &option), S_OK);
  EXPECT_STREQ(option, "SaveToMailBox");
  // The attached private devmode is another one.
  EXPECT_EQ(Get(*m_model, "JobType"), "NormalPrint");
  // Reading leaves the caller's devmode as it was.
  const std::vector<BYTE> copy = full;
  // Units does not live in the devmode scope, yet the call still answers it, here with
  // "Millimeter".
  ASSERT_EQ(m_model->GetOptionFromDevmode(devmode, size, "Units", &option), S_OK);
  EXPECT_STREQ(option, "Millimeter");
  ASSERT_EQ(m_model->GetOptionFromDevmode(devmode, size, "JobType", &option), S_OK);
  EXPECT_EQ(full, copy);

  // Attaching the devmode's private part makes it the current one.
  m_model->AttachPrivateDevmode(full.data() + sizeof(DEVMODEW) + 16);
  EXPECT_EQ(Get(*m_model, "JobType"), "SaveToMailBox");
  // Attaching null does not detach anything: the devmode attached before stays current.
  m_model->AttachPrivateDevmode(nullptr);
  EXPECT_EQ(Get(*m_model, "JobType"), "SaveToMailBox");
}

TEST_F(PlugInModelValueTest, BinaryValuesAsHexadecimalText) {
  const BYTE bytes[] = {0x01, 0xAB, 0x7F};
  ASSERT_EQ(m_model->SetBinaryValue("SecurePrintUserID", bytes, sizeof bytes), S_OK);
  // Two lower-case digits for each byte, leading zero kept: 0x01, 0xAB, 0x7F become "01", "ab",
  // "7f".
  EXPECT_EQ(Get(*m_model, "SecurePrintUserID"), "01ab7f");
  BYTE buffer[8] = {};
  // The size goes in as the room in the buffer and comes out as the number of bytes: 8 in, 3 out.
  DWORD size = sizeof buffer;
  ASSERT_EQ(m_model->GetBinaryValue("SecurePrintUserID", buffer, &size), S_OK);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 3), std::vector<BYTE>(bytes, bytes + 3));
  size = 2;
  // With room for 2 bytes the call fails but sets size to the 3 it needs, so a caller can grow the
  // buffer and ask again.
  EXPECT_EQ(m_model->GetBinaryValue("SecurePrintUserID", buffer, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(m_model->SetBinaryValue("NoSuchFeature", bytes, sizeof bytes), E_FAIL);
}

TEST(PlugInModel, NeedsADescription) {
  try {
    CDeviceModel_PlugIn model(nullptr, nullptr, nullptr, kCoreKindUnidrv);
    // Reached only when the constructor does not throw, so a model made without a description
    // counts as a failure.
    FAIL() << "made without a description";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "CDeviceModel_PlugIn");
  }
}

// ---------------------------------------------------------------------------
// Over small descriptions that show one rule each.

constexpr char kResources[] =
    "*Feature: RESDLL\n{\n"
    "  *Option: StringRes\n  {\n    *Name: \"strings.dll\"\n  }\n"
    "  *Option: BitmapRes\n  {\n    *Name: \"pictures.dll, more.dll\"\n  }\n"
    "}\n";

class PlugInModelTextTest : public ottest::MachineRootTest {
 protected:
  // Puts the common resource features before the test's own text, so "RESDLL.StringRes.n" and
  // "RESDLL.BitmapRes.n" can be used in it. The model gets no printer handle, so no printer has to
  // be installed.
  void Load(const std::string& text) {
    // Written under the name that StringRes gives, with the strings 100 and 200 only; other
    // numbers do not load. No module is written for BitmapRes, because bitmap references are
    // answered as text.
    layouttest::WriteModule(W("C:\\dxd\\strings.dll"),
                            layouttest::StringModule({{100, u"Hundred"}, {200, u"Gr\u00f6\u00dfe"}}));
    m_description = layouttest::LoadDescription(std::string(kResources) + text);
    m_model = std::make_unique<CDeviceModel_PlugIn>(m_description.get(), nullptr, nullptr, kCoreKindUnidrv);
  }
  Answer Option(const char* feature, const char* option, const char* attribute) {
    Answer a;
    a.hr = m_model->GetOptionAttribute(feature, option, attribute, &a.type, &a.data, &a.size);
    return a;
  }
  Answer Feature(const char* feature, const char* attribute) {
    Answer a;
    a.hr = m_model->GetFeatureAttribute(feature, attribute, &a.type, &a.data, &a.size);
    return a;
  }

  // Owned by the fixture here and declared before the model, so that on teardown the model is
  // destroyed first.
  std::unique_ptr<CDeviceDescription_PlugIn_bin> m_description;
  std::unique_ptr<CDeviceModel_PlugIn> m_model;
};

TEST_F(PlugInModelTextTest, BooleanWords) {
  struct Case {
    const char* value;
    BYTE expected;
  };
  // Only the exact spellings "False" and "FALSE" give 0. Other values count as true, even "false"
  // in lower case and "0".
  const Case cases[] = {{"False", 0}, {"FALSE", 0}, {"false", 1}, {"0", 1}, {"True", 1}, {"\"\"", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Load(std::string("*ColorDevice: ") + c.value + "\n");
    Answer a;
    a.hr = m_model->GetGlobalAttribute("ColorDevice", &a.type, &a.data, &a.size);
    ASSERT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_BOOL));
    ASSERT_EQ(a.size, 1u);
    EXPECT_EQ(a.data[0], c.expected);
  }
  // A description without the keyword gives a failure, not a default of false.
  Load("*Product: \"X\"\n");
  Answer missing;
  missing.hr = m_model->GetGlobalAttribute("ColorDevice", &missing.type, &missing.data, &missing.size);
  EXPECT_TRUE(FAILED(missing.hr));
}

TEST_F(PlugInModelTextTest, PageSizeDefaultsDoNotReadTheDescription) {
  // The values in this text differ on purpose from the expected ones: an answer of 1,2,3,4 or 77
  // would show that the description had been read after all.
  Load(
      "*Feature: PageSize\n{\n"
      "  *Option: CustomPageSize\n  {\n    *ImageableArea: 1,2,3,4\n  }\n"
      "  *Option: A4\n  {\n    *ImageableArea: 5,6,7,8\n    *HWMargins: 9\n  }\n"
      "}\n"
      "*Feature: PaperSize\n{\n  *Option: A4\n  {\n    *MaxMediaWidth: 77\n  }\n}\n");
  struct Case {
    const char* option;
    const char* attribute;
    DWORD type;
    std::vector<DWORD> values;
  };
  const Case cases[] = {
      {"CustomPageSize", "ImageableArea", kADT_RECT, {0, 0, 210000, 297000}},
      {"CustomPageSize", "PaperDimension", kADT_SIZE, {210000, 297000}},
      {"A4", "HWMargins", kADT_RECT, {0, 0, 210000, 297000}},
      {"A4", "MaxMediaHeight", kADT_DWORD, {1116000}},
      {"A4", "MaxMediaWidth", kADT_DWORD, {840000}},
      // The option need not exist.
      {"Letter", "MaxMediaWidth", kADT_DWORD, {840000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.attribute);
    const Answer a = Option("PageSize", c.option, c.attribute);
    ASSERT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, c.type);
    EXPECT_EQ(a.Numbers(), c.values);
    // Numbers() ignores leftover bytes, so the size is checked on its own: a rectangle is 4 DWORDs
    // or 16 bytes, a size 8, a single number 4.
    EXPECT_EQ(a.size, c.values.size() * sizeof(DWORD));
    EXPECT_EQ(Option("PageSize", c.option, c.attribute).data, a.data);
  }
  // Elsewhere the option node answers, the attribute naming its keyword.
  EXPECT_EQ(Option("PageSize", "A4", "ImageableArea").hr, E_INVALIDARG);
  EXPECT_EQ(Option("PageSize", "A4", "*ImageableArea:").Narrow(), WithZero("5,6,7,8"));
  EXPECT_EQ(Option("PageSize", "CustomPageSize", "HWMargins").hr, E_INVALIDARG);
  EXPECT_EQ(Option("PaperSize", "A4", "MaxMediaWidth").hr, E_INVALIDARG);
  EXPECT_EQ(Option("PaperSize", "A4", "*MaxMediaWidth:").Narrow(), WithZero("77"));
}

TEST_F(PlugInModelTextTest, BitmapReferences) {
  Load(
      "*Feature: Staple\n{\n"
      "  *Bitmap: RESDLL.BitmapRes.500\n  *Bitmap2: RESDLL.BitmapRes\n"
      "  *Option: One\n  {\n    *Bitmap: RESDLL.BitmapRes.501.big\n    *Bitmap2: RESDLL.NoSuchRes.5\n"
      "    *Icon: NoDots\n  }\n"
      "}\n");
  const Answer feature = Feature("Staple", "*Bitmap:");
  ASSERT_EQ(feature.hr, S_OK);
  EXPECT_EQ(feature.type, static_cast<DWORD>(kADT_ASCII));
  // The middle part of RESDLL.BitmapRes.500 names the resource option, whose "*Name:" value is
  // taken over whole, both modules included; "=" and the last part follow.
  EXPECT_EQ(feature.Narrow(), WithZero("pictures.dll, more.dll=500"));
  EXPECT_EQ(Feature("Staple", "*Bitmap:").data, feature.data);
  // A reference needs all three parts. One dot, no dot, or a resource that RESDLL does not list
  // each end in E_FAIL, as the checks below show.
  EXPECT_EQ(Feature("Staple", "*Bitmap2:").hr, E_FAIL);
  // The name is everything after the second dot.
  EXPECT_EQ(Option("Staple", "One", "*Bitmap:").Narrow(), WithZero("pictures.dll, more.dll=501.big"));
  EXPECT_EQ(Option("Staple", "One", "*Bitmap2:").hr, E_FAIL);
  EXPECT_EQ(Option("Staple", "One", "*Icon:").hr, E_FAIL);

  ModelBlock block;
  DWORD type = 0, size = 0;
  // The reference is read from a node, so a null node is refused before there is anything to
  // resolve.
  ASSERT_EQ(m_model->ReadOptionBitmapReference(nullptr, "One", "*Bitmap:", &type, &block, &size), E_INVALIDARG);
}

TEST_F(PlugInModelTextTest, NamesThroughResourcesAndRegisterNames) {
  Load(
      "*Feature: Size\n{\n"
      "  *rcNameID: RESDLL.StringRes.200\n  *Name: \"Size\"\n"
      "  *Option: Big\n  {\n    *rcNameID: RESDLL.StringRes.999\n    *Name: \"Big\"\n"
      "    *rcRegisterNameID: RESDLL.StringRes.100\n  }\n"
      "  *Option: Small\n  {\n    *rcNameID: RESDLL.StringRes.999\n  }\n"
      "}\n");
  // The resource string wins over the plain "*Name:", which would have given "Size".
  EXPECT_EQ(Feature("Size", "DisplayName").Wide(), W("Gr\u00f6\u00dfe"));
  const Answer narrow = Feature("Size", "*rcNameID:");
  // Narrow text is UTF-8, so the two non-ASCII letters take two bytes each. The literal is split
  // before "e" because the compiler would otherwise read it as a further hexadecimal digit of
  // \x9f.
  EXPECT_EQ(narrow.Narrow(), WithZero("Gr\xc3\xb6\xc3\x9f" "e"));
  // A string that does not load falls back to "*Name:", else "unknown".
  EXPECT_EQ(Option("Size", "Big", "DisplayName").Wide(), W("Big"));
  EXPECT_EQ(Option("Size", "Small", "DisplayName").Wide(), W("unknown"));
  // Asked for by keyword, the string that does not load is a failure; the fallbacks apply to the
  // display name alone.
  EXPECT_EQ(Option("Size", "Small", "*rcNameID:").hr, E_FAIL);

  const Answer registered = Option("Size", "Big", "*rcRegisterNameID:");
  ASSERT_EQ(registered.hr, S_OK);
  EXPECT_EQ(registered.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(registered.Wide(), W("Hundred"));
  EXPECT_EQ(Option("Size", "Big", "*rcRegisterNameID:").data, registered.data);
  // This option has no such keyword at all and still gets "unknown", unlike "*rcNameID:" above,
  // which fails.
  EXPECT_EQ(Option("Size", "Small", "*rcRegisterNameID:").Wide(), W("unknown"));

  // The raw wide reads hand the caller a block of its own.
  ModelBlock block;
  DWORD type = 0, size = 0;
  DxdNodeRef key;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &key, "*Feature:", "Size"), S_OK);
  ASSERT_EQ(m_model->ResolveResourceStringWide(&key, "*Name:", &type, &block, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(block.get())), W("Size"));
  // Four characters and the terminator; the check before it relies on that terminator to find the
  // end of the text.
  EXPECT_EQ(size, 5u * sizeof(WCHAR));
  EXPECT_EQ(m_model->ResolveResourceStringWide(&key, "", &type, &block, &size), E_INVALIDARG);
  EXPECT_EQ(m_model->ResolveResourceStringWide(&key, nullptr, &type, &block, &size), E_FAIL);
}

TEST_F(PlugInModelTextTest, KeywordsAndCacheKeys) {
  Load("");
  std::string text = "old";
  // The old content is replaced, not added to, and a null name in the next call leaves the text
  // empty.
  m_model->MakeKeyword(text, "ColorDevice");
  EXPECT_EQ(text, "*ColorDevice:");
  m_model->MakeKeyword(text, nullptr);
  EXPECT_EQ(text, "");
  m_model->MakeCacheKey(text, "PageSize", nullptr, "DisplayName");
  // Three parts, each with "*%*" before and after it, neighbours having their own separator
  // between them. A null part stays as an empty place, so a feature's key keeps its option slot
  // and cannot take the form of a key with an option in it.
  EXPECT_EQ(text, "*%*PageSize*%**%*DisplayName*%*");
  m_model->MakeCacheKey(text, nullptr, nullptr, nullptr);
  EXPECT_EQ(text, "*%**%**%**%*");

  DxdValueArray names = nullptr;
  // Set to 5 first so that the 0 below must have been written by the call; a description without
  // fonts is a success with an empty list.
  DWORD count = 5;
  ASSERT_EQ(m_model->EnumDeviceFonts(&names, &count), S_OK);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace Otpf
