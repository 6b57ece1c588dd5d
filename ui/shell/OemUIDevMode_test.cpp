// The plug-in's DevMode as the stand-in core asks it: the devmodes
// DocumentPropertiesW makes for the sample printers carry the plug-in's
// private devmode, built once from a device model manager (a double here)
// and then taken from the stored default.

#include "pf/manager/UiDeviceModel.h"
#include "ui/shell/OemUITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pal/kernel32/locale.h"
#include "pal/printcore/printcore.h"
#include "pf/common/PrinterData.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace Otpf {
namespace {

// What the DevMode method did with the manager it was given.
struct ManagerRecord {
  int made = 0;
  bool uniHelper = false;
  bool psHelper = false;
  HANDLE printer = nullptr;
  bool description = false;
  bool privatePart = false;
  DWORD openMode = 0xFFFF;
};

class RecordingManager : public ottest::FakeDeviceModelMgr {
 public:
  explicit RecordingManager(ManagerRecord& record) : m_record(record) {
    ++m_record.made;
    attributes.globals["*ModelID:"] = "0x4B1";
    features.push_back("Marker");
    attributes.features[{"Marker", "DefaultOption"}] = {"On"};
  }
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override { m_record.uniHelper = helper != nullptr; }
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override { m_record.psHelper = helper != nullptr; }
  void SetPrinter(HANDLE printer) override { m_record.printer = printer; }
  void SetDescriptionAccess(CDeviceDescription_PlugIn* description) override {
    m_record.description = description != nullptr;
  }
  void SetPrivateDevmode(BYTE* privatePart) override { m_record.privatePart = privatePart != nullptr; }
  HRESULT Open(DWORD mode, std::string*) override {
    m_record.openMode = mode;
    return S_OK;
  }

 private:
  ManagerRecord& m_record;
};

class UiDevModeTest : public ottest::OemUIPrinterTest {
 protected:
  void SetUp() override {
    m_previous = SetUiDevModeManagerFactory([this] { return std::make_unique<RecordingManager>(m_record); });
  }
  void TearDown() override {
    m_printers.clear();
    SetUiDevModeManagerFactory(m_previous);
  }


  // A devmode of the printer, as an application gets it; empty on failure.
  static std::vector<BYTE> Devmode(HANDLE printer, const std::vector<BYTE>& input = {}) {
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    if (size <= 0) return {};
    std::vector<BYTE> out(static_cast<size_t>(size));
    auto* in = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(input.data()));
    const DWORD mode = in != nullptr ? DM_OUT_BUFFER | DM_IN_BUFFER : DM_OUT_BUFFER;
    if (DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), in, mode) != IDOK)
      return {};
    return out;
  }

  static BYTE* PrivatePart(std::vector<BYTE>& devmode, DWORD coreKind) {
    return FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(), coreKind);
  }

  ManagerRecord m_record;
  DeviceModelMgrFactory m_previous;
};

TEST_F(UiDevModeTest, TheFirstDevmodeBuildsAndStoresTheDefaultThenTheStoredOneServes) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  CDevmodeHandler handler(printer, kPlugInKindUi, kCoreKindUnidrv);
  const DWORD privateSize = handler.GetPrivateDevmodeSize();
  ASSERT_GT(privateSize, kPrivateDevmodeHeadSize);

  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  const BYTE* found = PrivatePart(devmode, kCoreKindUnidrv);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(devmode.data() + devmode.size() - found, static_cast<ptrdiff_t>(privateSize));
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(found);
  EXPECT_EQ(head.Version, kPrivateDevmodeVersion);
  EXPECT_EQ(head.ModelId, 0x4B1u);

  // Set up as a property sheet sets up its manager, over the Unidrv helper.
  EXPECT_EQ(m_record.made, 1);
  EXPECT_TRUE(m_record.uniHelper);
  EXPECT_FALSE(m_record.psHelper);
  EXPECT_EQ(m_record.printer, printer);
  EXPECT_TRUE(m_record.description);
  EXPECT_TRUE(m_record.privatePart);
  EXPECT_EQ(m_record.openMode, 1u);
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
  EXPECT_EQ(stored.size(), privateSize);

  // From now on the stored default answers; no manager is made.
  std::vector<BYTE> again = Devmode(printer);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(m_record.made, 1);
  EXPECT_EQ(again, devmode);
}

// Each devmode request is answered by the plug-in object of the core that
// makes it: a stored default replaced in between, as by another process, is
// what the next devmode carries.
TEST_F(UiDevModeTest, AStoredDefaultReplacedBetweenTwoDevmodesIsTheNextOnesDefault) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> first = Devmode(printer);
  ASSERT_FALSE(first.empty());
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
  ASSERT_GE(stored.size(), kPrivateDevmodeHeadSize);
  OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(stored.data());
  EXPECT_EQ(head.ModelId, 0x4B1u);
  head.ModelId = 0x4C2;
  std::memcpy(stored.data(), &head, sizeof head);
  ASSERT_TRUE(WritePrinterDataRaw(printer, kStoredDefaultWriteName, stored.data(), static_cast<DWORD>(stored.size())));

  std::vector<BYTE> second = Devmode(printer);
  ASSERT_FALSE(second.empty());
  const BYTE* found = PrivatePart(second, kCoreKindUnidrv);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(ReadPrivateDevmodeHead(found).ModelId, 0x4C2u);
  EXPECT_EQ(m_record.made, 1);
}

TEST_F(UiDevModeTest, AMergeKeepsTheInputsPrivateValues) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  BYTE* privatePart = PrivatePart(devmode, kCoreKindUnidrv);
  ASSERT_NE(privatePart, nullptr);
  const size_t last = static_cast<size_t>(devmode.data() + devmode.size() - privatePart) - 1;
  privatePart[last] = 0x5A;
  std::vector<BYTE> merged = Devmode(printer, devmode);
  ASSERT_EQ(merged.size(), devmode.size());
  BYTE* mergedPart = PrivatePart(merged, kCoreKindUnidrv);
  ASSERT_NE(mergedPart, nullptr);
  EXPECT_EQ(mergedPart[last], 0x5A);
}

TEST_F(UiDevModeTest, ThePostScriptCoresManagerGetsItsHelper) {
  const HANDLE printer = Install(W("PS"), ottest::kSamplePsDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  EXPECT_NE(PrivatePart(devmode, kCoreKindPostScript), nullptr);
  EXPECT_TRUE(m_record.psHelper);
  EXPECT_FALSE(m_record.uniHelper);
}

TEST_F(UiDevModeTest, WithoutAManagerOrAWorkingOneNoDefaultIsMade) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  SetUiDevModeManagerFactory([] { return std::unique_ptr<IDeviceModelMgr>(); });
  EXPECT_TRUE(Devmode(printer).empty());
  std::vector<BYTE> stored;
  EXPECT_FALSE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));

  // A manager that cannot open builds nothing either.
  class Closed : public RecordingManager {
   public:
    using RecordingManager::RecordingManager;
    HRESULT Open(DWORD, std::string*) override { return E_FAIL; }
  };
  SetUiDevModeManagerFactory([this] { return std::make_unique<Closed>(m_record); });
  EXPECT_TRUE(Devmode(printer).empty());
  EXPECT_FALSE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
}

TEST_F(UiDevModeTest, RequestsTheHandlerDoesNotServe) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  ottest::OemUIRef object;
  EXPECT_EQ(object->DevMode(OEMDM_SIZE, nullptr), E_INVALIDARG);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  EXPECT_EQ(object->DevMode(99, &param), S_OK);  // an unknown request is no error
  EXPECT_EQ(object->DevMode(OEMDM_DEFAULT, &param), E_FAIL);  // nowhere to write
  EXPECT_EQ(object->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_GT(param.cbBufSize, kPrivateDevmodeHeadSize);
}

// With the real manager (the default factory) the default private devmode
// holds each feature's default: the description model reads them back.
TEST_F(UiDevModeTest, TheManagersDefaultsFillTheStoredDefault) {
  SetUiDevModeManagerFactory({});
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  auto* full = reinterpret_cast<DEVMODEW*>(devmode.data());
  BYTE* privatePart = PrivatePart(devmode, kCoreKindUnidrv);
  ASSERT_NE(privatePart, nullptr);
  EXPECT_EQ(ReadPrivateDevmodeHead(privatePart).ModelId, 0x7C5u);
  CUiDeviceModel model;
  ASSERT_EQ(model.Open(printer, full, full, privatePart), S_OK);
  for (const auto& [feature, option] :
       std::vector<std::pair<std::string, std::string>>{{"TonerSave", "Off"}, {"Orientation", "Portrait"}}) {
    std::string current;
    EXPECT_EQ(model.Manager()->GetOptionString(feature, current), S_OK) << feature;
    EXPECT_EQ(current, option) << feature;
  }
  EXPECT_EQ(model.CoreKind(), kCoreKindUnidrv);
  DWORD size = 0;
  EXPECT_NE(model.CoreDevmode(&size), nullptr);
  EXPECT_EQ(size, devmode.size());
}

// A front end that needs a manager of another kind gives its own factory;
// the DevMode method's stays as it is.
TEST_F(UiDevModeTest, AModelWithAFactoryOfItsOwnMakesItsManagerThere) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  const int madeBefore = m_record.made;
  ManagerRecord own;
  CUiDeviceModel model([&own] { return std::make_unique<RecordingManager>(own); });
  auto* full = reinterpret_cast<DEVMODEW*>(devmode.data());
  ASSERT_EQ(model.Open(printer, full, full, PrivatePart(devmode, kCoreKindUnidrv)), S_OK);
  EXPECT_EQ(own.made, 1);
  EXPECT_EQ(own.openMode, 1u);
  EXPECT_TRUE(own.uniHelper);
  EXPECT_EQ(m_record.made, madeBefore);
  EXPECT_NE(MakeUiDeviceModelMgr(), nullptr);
  EXPECT_EQ(m_record.made, madeBefore + 1);  // the process-wide factory is untouched
}

// A new printer's first devmode as an application gets it from the stand-in
// core, with the real manager: the default is built fresh, and its first
// merge gives it the first-use settings once.
class FirstMergeTest : public UiDevModeTest {
 protected:
  void SetUp() override {
    UiDevModeTest::SetUp();
    SetUiDevModeManagerFactory({});
  }
  struct ReleaseHelper {
    void operator()(IPrintCoreHelper* helper) const { helper->Release(); }
  };
  using HelperPtr = std::unique_ptr<IPrintCoreHelper, ReleaseHelper>;
  // A core helper of the printer; null when the core gives none.
  static HelperPtr CoreHelper(HANDLE printer) {
    void* object = nullptr;
    if (FAILED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelper, &object, nullptr)))
      return nullptr;
    return HelperPtr(static_cast<IPrintCoreHelper*>(object));
  }
  // The core's option in a devmode, through a helper of the printer.
  static std::string CoreOption(HANDLE printer, std::vector<BYTE>& devmode, const char* feature) {
    const HelperPtr helper = CoreHelper(printer);
    if (helper == nullptr) return "<no helper>";
    PCSTR option = nullptr;
    const HRESULT hr = helper->GetOption(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                         static_cast<DWORD>(devmode.size()), feature, &option);
    return SUCCEEDED(hr) && option != nullptr ? option : "<none>";
  }
  // Sets a core option in a devmode as a user's choice does.
  static HRESULT SetCoreOption(IPrintCoreHelper* helper, std::vector<BYTE>& devmode, const char* feature,
                               const char* option) {
    const PRINT_FEATURE_OPTION pair{feature, option};
    DWORD written = 0;
    DWORD result = 0;
    return helper->SetOptions(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()), TRUE,
                              &pair, 1, &written, &result);
  }
  // The plug-in's option in a devmode, through a manager set up over it.
  static std::string PlugInOption(HANDLE printer, std::vector<BYTE>& devmode, DWORD coreKind, const char* feature) {
    auto* full = reinterpret_cast<DEVMODEW*>(devmode.data());
    CUiDeviceModel model;
    if (model.Open(printer, full, full, PrivatePart(devmode, coreKind)) != S_OK) return "<no manager>";
    std::string option;
    if (FAILED(model.Manager()->GetOptionString(feature, option))) return "<none>";
    return option;
  }
  static bool Fresh(std::vector<BYTE>& devmode, DWORD coreKind) {
    const BYTE* privatePart = PrivatePart(devmode, coreKind);
    return privatePart != nullptr && ReadPrivateDevmodeHead(privatePart).FreshDefault != 0;
  }
};

TEST_F(FirstMergeTest, TheLocalesPaperReachesTheCoreOnTheFirstMergeOnly) {
  struct Case {
    const WCHAR* driver;
    DWORD coreKind;
    LCID locale;
    const char* paperFeature;
    const char* paper;
  };
  for (const Case& c : {Case{ottest::kSampleMonoDriver, kCoreKindUnidrv, 0x0409, "PaperSize", "LETTER"},
                        Case{ottest::kSampleMonoDriver, kCoreKindUnidrv, 0x0407, "PaperSize", "A4"},
                        Case{ottest::kSamplePsDriver, kCoreKindPostScript, 0x0409, "PageSize", "Letter"},
                        Case{ottest::kSamplePsDriver, kCoreKindPostScript, 0x0407, "PageSize", "A4"}}) {
    SCOPED_TRACE(testing::Message() << "locale " << std::hex << c.locale << " core " << c.coreKind);
    ASSERT_TRUE(pal::SetUserLocale(c.locale));
    const WString name = WString(W("P")) + static_cast<WCHAR>(u'0' + m_printers.size());
    const HANDLE printer = Install(name, c.driver);
    // The core merges the spooler's devmode of the new printer over the
    // freshly built default: the first merge.
    std::vector<BYTE> merged = Devmode(printer);
    ASSERT_FALSE(merged.empty());
    std::vector<BYTE> stored;
    ASSERT_TRUE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
    ASSERT_GE(stored.size(), kPrivateDevmodeHeadSize);
    EXPECT_NE(ReadPrivateDevmodeHead(stored.data()).FreshDefault, 0);
    EXPECT_FALSE(Fresh(merged, c.coreKind));
    EXPECT_EQ(CoreOption(printer, merged, c.paperFeature), c.paper);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(merged.data());
    if (c.coreKind == kCoreKindPostScript) {
      EXPECT_EQ(CoreOption(printer, merged, "%MetafileSpooling"), "False");
    } else {
      EXPECT_EQ(dm->dmICMIntent, 1u);
    }
    // The plug-in's paper follows the core's.
    EXPECT_EQ(PlugInOption(printer, merged, c.coreKind, "PaperSize"), c.locale == 0x0409 ? "Letter" : "A4");

    // A later merge is not a first use: it changes nothing, and a paper
    // chosen since stays.
    std::vector<BYTE> second = Devmode(printer, merged);
    EXPECT_EQ(CoreOption(printer, second, c.paperFeature), c.paper);
    EXPECT_FALSE(Fresh(second, c.coreKind));
    if (c.coreKind == kCoreKindPostScript) {
      EXPECT_EQ(CoreOption(printer, second, "%MetafileSpooling"), "False");
    } else {
      EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(second.data())->dmICMIntent, 1u);
    }
    std::vector<BYTE> chosen = merged;
    const HelperPtr helper = CoreHelper(printer);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(SetCoreOption(helper.get(), chosen, c.paperFeature, "A5"), S_OK);
    std::vector<BYTE> again = Devmode(printer, chosen);
    EXPECT_EQ(CoreOption(printer, again, c.paperFeature), "A5");
  }
}

// An application's public devmode carries no private part: the core merges
// it over the plug-in's default, which is then a first use as well.
TEST_F(FirstMergeTest, APublicDevmodeAloneIsMergedOverTheFreshDefault) {
  ASSERT_TRUE(pal::SetUserLocale(0x0409));
  const HANDLE printer = Install(W("P"), ottest::kSampleMonoDriver);
  std::vector<BYTE> bare(sizeof(DEVMODEW), 0);
  auto* in = reinterpret_cast<DEVMODEW*>(bare.data());
  in->dmSize = sizeof(DEVMODEW);
  in->dmSpecVersion = DM_SPECVERSION;
  in->dmFields = DM_COPIES;
  in->dmCopies = 2;
  std::vector<BYTE> merged = Devmode(printer, bare);
  ASSERT_FALSE(merged.empty());
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(merged.data())->dmCopies, 2);
  EXPECT_FALSE(Fresh(merged, kCoreKindUnidrv));
  EXPECT_EQ(CoreOption(printer, merged, "PaperSize"), "LETTER");
  // The stored default stays fresh for the next devmode built from it.
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
  EXPECT_NE(ReadPrivateDevmodeHead(stored.data()).FreshDefault, 0);
}

// The multifunction model's pre-configuration sets long-edge duplex: the core
// takes it on the first merge.
TEST_F(FirstMergeTest, ThePreConfiguredDuplexReachesTheCore) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> merged = Devmode(printer);
  ASSERT_FALSE(merged.empty());
  EXPECT_EQ(CoreOption(printer, merged, "Duplex"), "VERTICAL");
  EXPECT_EQ(PlugInOption(printer, merged, kCoreKindUnidrv, "Duplex"), "DuplexLongEdge");
}

// The LaserOffice 3200 speaks PCL: TrueType fonts go as bitmaps for a user in
// a Cyrillic or Greek country, substituted elsewhere.
TEST_F(FirstMergeTest, PclFontHandlingFollowsTheUsersCountry) {
  for (const auto& [country, expected] : {std::pair{u"7", "Bitmap"}, std::pair{u"30", "Bitmap"},
                                          std::pair{u"49", "SubDev"}}) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, country));
    const WString name = WString(W("P")) + static_cast<WCHAR>(u'0' + m_printers.size());
    const HANDLE printer = Install(name, ottest::kSampleMonoDriver);
    std::vector<BYTE> merged = Devmode(printer);
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(PlugInOption(printer, merged, kCoreKindUnidrv, "PDLKind"), "PCL");
    EXPECT_EQ(PlugInOption(printer, merged, kCoreKindUnidrv, "TTOption"), expected);
  }
}

// The site build: its customised defaults reach a new devmode on the first
// merge; a later merge of the rendering plug-in keeps what the user changed
// since, and the locked font handling cannot be changed.
TEST_F(FirstMergeTest, TheSitesCustomisedDefaultsAndItsLock) {
  const HANDLE printer = Install(W("Site"), ottest::kSampleSiteDriver);
  std::vector<BYTE> merged = Devmode(printer);
  ASSERT_FALSE(merged.empty());
  EXPECT_EQ(CoreOption(printer, merged, "Orientation"), "LANDSCAPE_CC90");
  EXPECT_EQ(PlugInOption(printer, merged, kCoreKindUnidrv, "TTOption"), "Download");

  // The user turns the page; the fonts stay as the site locked them.
  std::vector<BYTE> changed = merged;
  {
    auto* full = reinterpret_cast<DEVMODEW*>(changed.data());
    CUiDeviceModel model;
    ASSERT_EQ(model.Open(printer, full, full, PrivatePart(changed, kCoreKindUnidrv)), S_OK);
    EXPECT_NE(Otpf::SetOptionString(*model.Manager(), "TTOption", "SubDev"), S_OK);
  }
  const HelperPtr helper = CoreHelper(printer);
  ASSERT_NE(helper, nullptr);
  ASSERT_EQ(SetCoreOption(helper.get(), changed, "Orientation", "PORTRAIT"), S_OK);

  // The rendering plug-in's merge: validation, the public fields, then the
  // driver's customisation.
  std::vector<BYTE> output = changed;
  auto* outputDevmode = reinterpret_cast<DEVMODEW*>(output.data());
  BYTE* outputPrivate = PrivatePart(output, kCoreKindUnidrv);
  ASSERT_NE(outputPrivate, nullptr);
  std::vector<BYTE> inputPrivate(outputPrivate, output.data() + output.size());
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(changed.data());
  param.pOEMDMIn = inputPrivate.data();
  param.pPublicDMOut = outputDevmode;
  param.pOEMDMOut = outputPrivate;
  param.cbBufSize = static_cast<DWORD>(inputPrivate.size());
  CDevmodeHandler render(printer, kPlugInKindRender, kCoreKindUnidrv);
  ASSERT_EQ(render.ValidateDevmode(&param), S_OK);
  render.SyncPublicFields(&param);
  render.ApplyDriverCustomization(outputDevmode, outputPrivate, helper.get());
  EXPECT_EQ(CoreOption(printer, output, "Orientation"), "PORTRAIT");
  EXPECT_EQ(PlugInOption(printer, output, kCoreKindUnidrv, "TTOption"), "Download");
  EXPECT_FALSE(Fresh(output, kCoreKindUnidrv));
}

}  // namespace
}  // namespace Otpf
