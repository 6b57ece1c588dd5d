#include "pf/devmode/DMLiteAccess.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <winspool.h>
#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

constexpr WCHAR kCacheId[] = W("FeatureDataCache_ID");
constexpr WCHAR kDevmodeTable[] = W("FeatureDataCache_Devmode");

// A devmode laid out by the value store for the sample printer.
class LiteAccessTest : public ottest::MachineRootTest {
 protected:
  void Install(const WString& driver = ottest::kSampleDriver, const std::string& folder = {},
               const WString& name = W("P"), DWORD coreKind = kCoreKindUnidrv) {
    // The value store lays out for the process's core: the printer's.
    SetCoreKind(coreKind);
    m_coreKind = coreKind;
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver, folder), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(name);
    m_description = CDXDSingleton::GetInstance()->GetDescription(Printer());
    ASSERT_NE(m_description, nullptr);
    m_devmode = ottest::DevmodeBuilder(coreKind)
                    .PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, Printer(), coreKind))
                    .Build();
    ASSERT_GT(m_devmode.bytes.size(), m_devmode.privateAt + kPrivateDevmodeHeadSize);
  }

  // The value store writes the layout tables for the description's stamp.
  void WriteFreshTables() {
    CPrinterDriverSettings settings(m_description, Printer(), m_devmode.Private(), m_coreKind);
  }
  void MakeTablesStale() {
    ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, kCacheId, m_description->GetStamp() + 1));
  }

  std::unique_ptr<CDMLiteAccess> Access(IPrintCoreHelper* core = nullptr, DWORD coreKind = kCoreKindUnidrv,
                                        bool withUserData = false) {
    auto access = std::make_unique<CDMLiteAccess>(Printer(), m_description, m_devmode.Public(), m_devmode.Private(),
                                                  core, coreKind);
    access->LoadFeatureLayouts(withUserData);
    return access;
  }

  // The value store's answer; with an event kind, after loading the
  // stores that event reads.
  std::string StoreText(const char* feature, DWORD loadEvent = kLoadNone) {
    CPrinterDriverSettings settings(m_description, Printer(), nullptr, m_coreKind);
    if (loadEvent != kLoadNone) settings.LoadScopes(Printer(), loadEvent);
    std::string text;
    const DWORD size = static_cast<DWORD>(m_devmode.bytes.size());
    if (FAILED(settings.GetFeatureTextFromDevmode(m_devmode.Public(), size, feature, text))) return "!";
    return text;
  }

  HANDLE Printer() const { return m_printer->Get(); }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  ottest::BuiltDevmode m_devmode;
  DWORD m_coreKind = kCoreKindUnidrv;
};

struct Place {
  std::string name;
  UINT32 offset;
  UINT32 size;
  bool operator==(const Place&) const = default;
};

std::vector<Place> Places(const std::vector<FeatureLayoutEntry>& layout) {
  std::vector<Place> places;
  for (const FeatureLayoutEntry& entry : layout) places.push_back({entry.name, entry.offset, entry.size});
  return places;
}

TEST_F(LiteAccessTest, FreshAndStaleTablesGiveTheSamePlacesAndAnswers) {
  Install();
  std::vector<Place> layouts[2];
  for (int stale = 0; stale < 2; ++stale) {
    SCOPED_TRACE(stale ? "stale tables" : "fresh tables");
    m_devmode = ottest::DevmodeBuilder().PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, Printer())).Build();
    WriteFreshTables();
    if (stale) MakeTablesStale();
    auto access = Access();
    layouts[stale] = Places(access->GetDevmodeLayout());
    ASSERT_FALSE(layouts[stale].empty());

    std::string option;
    EXPECT_EQ(access->GetOptionText("DocEventCreateJobType", option), S_OK);
    EXPECT_EQ(option, "0");
    EXPECT_EQ(access->SetIntValue("DocEventCreateJobType", 1), S_OK);
    EXPECT_EQ(access->GetOptionText("DocEventCreateJobType", option), S_OK);
    EXPECT_EQ(option, "1");
    // The value store reads the same byte.
    EXPECT_EQ(StoreText("DocEventCreateJobType"), "1");
    EXPECT_EQ(StoreText("JobType"), "NormalPrint");
    // A stored number that names no option's "*Value:".
    EXPECT_EQ(access->SetIntValue("DocEventCreateJobType", 300), S_OK);  // the low 8 bits: 44
    EXPECT_EQ(access->GetOptionText("DocEventCreateJobType", option), E_FAIL);
    // A text value is no number: nothing is written.
    const std::vector<BYTE> before = m_devmode.bytes;
    EXPECT_EQ(access->SetIntValue("SecurePrintUserID", 5), E_FAIL);
    EXPECT_EQ(m_devmode.bytes, before);
  }
  EXPECT_EQ(layouts[0], layouts[1]);
  // The core keeps the tray: it has no place of the plug-in's own.
  for (const Place& place : layouts[1]) EXPECT_NE(place.name, "InputBin");
}

TEST_F(LiteAccessTest, PublicFieldsAreReadAndWritten) {
  Install();
  WriteFreshTables();
  auto access = Access();
  INT32 number = 0;
  EXPECT_EQ(access->GetIntValue("dmPaperSize", number), S_OK);
  EXPECT_EQ(number, 9);
  EXPECT_EQ(access->SetIntValue("Copies", 3), S_OK);
  EXPECT_EQ(m_devmode.Public()->dmCopies, 3);
  EXPECT_EQ(access->GetIntValue("Copies", number), S_OK);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(access->GetIntValue("NoSuchFeature", number), E_FAIL);
  // The tray is a public field: dmDefaultSource.
  std::string option;
  m_devmode.Public()->dmDefaultSource = 7;
  EXPECT_EQ(access->GetOptionText("InputBin", option), S_OK);
  EXPECT_EQ(option, "7");
}

// A public part that ends before the paper source: the tray is the core's.
TEST_F(LiteAccessTest, CoreFeaturesBeyondThePublicPartGoToTheCoreByItsKeywordMap) {
  Install();
  WriteFreshTables();
  m_devmode = ottest::DevmodeBuilder()
                  .PublicSize(offsetof(DEVMODEW, dmDefaultSource))
                  .PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, Printer()))
                  .Build();
  std::string option;
  EXPECT_EQ(Access()->GetOptionText("InputBin", option), E_FAIL);  // no core helper
  // Under the PostScript core the tray is the plug-in's own setting, which
  // the tray feature keeps in step with the core's "InputSlot".
  for (const auto& [kind, asked] : {std::pair{kCoreKindUnidrv, "InputBin"}}) {
    ottest::CoreHelperDouble core;
    core.options = {{"InputSlot", "Tray3"}, {"InputBin", "Tray3"}};
    auto access = Access(static_cast<IPrintCoreHelperUni*>(&core), kind);
    option.clear();
    EXPECT_EQ(access->GetOptionText("InputBin", option), S_OK) << kind;
    EXPECT_EQ(option, "Tray3");
    ASSERT_FALSE(core.calls.empty());
    EXPECT_EQ(core.calls.front(), std::string("GetOption ") + asked);
    EXPECT_EQ(core.lastDevmodeSize, m_devmode.Public()->dmSize + m_devmode.Public()->dmDriverExtra);
    EXPECT_EQ(access->SetOptionText("InputBin", "Tray2"), S_OK);
    ASSERT_EQ(core.lastPairs.size(), 1u);
    EXPECT_EQ(core.lastPairs.front(), (std::pair<std::string, std::string>{asked, "Tray2"}));
    EXPECT_TRUE(core.lastResolve);
    EXPECT_EQ(access->SetOptionText("InputBin", "NoSuchTray"), E_FAIL);
  }
  // Without a kind of its own the access follows the process.
  for (DWORD processKind : {kCoreKindPostScript, kCoreKindUnidrv}) {
    SetCoreKind(processKind);
    ottest::CoreHelperDouble core;
    core.options = {{"InputBin", "Tray1"}};
    auto access = Access(static_cast<IPrintCoreHelperUni*>(&core), kCoreKindNotGiven);
    option.clear();
    access->GetOptionText("InputBin", option);
    EXPECT_EQ(core.calls.empty(), processKind == kCoreKindPostScript) << processKind;
  }
  SetCoreKind(kCoreKindUnidrv);
}

TEST_F(LiteAccessTest, AttributesComeFromTheDescriptionWithoutResources) {
  Install();
  auto access = Access();
  std::vector<std::string> values;
  EXPECT_EQ(access->GetOptionAttributeValues("InputBin", "Tray1", "*DdmMap:", values), S_OK);
  EXPECT_EQ(access->GetOptionAttributeValues("InputBin", "Tray1", "*Value:", values), E_FAIL);
  EXPECT_EQ(access->GetOptionAttributeValues("NoSuchFeature", "Tray1", "*DdmMap:", values), E_FAIL);
  EXPECT_EQ(access->ReadFeatureAttribute("InputBin", "*CustomizeFlag:", values), S_OK);
  EXPECT_EQ(access->GetFeatureAttributeValues("InputBin", "*DefaultOption:", values), S_OK);
  EXPECT_EQ(access->GetFeatureAttributeValues("InputBin", "*Name:", values), E_FAIL);
  EXPECT_EQ(values, (std::vector<std::string>{"1", "None", "Auto"}));  // tray 1 is the device's tray 1
  std::string text;
  EXPECT_EQ(access->GetGlobalAttributeText("", text), E_INVALIDARG);
  EXPECT_EQ(access->GetGlobalAttributeText("*ModelID:", text), S_OK);
  EXPECT_EQ(text, "0x7C5");
  EXPECT_FALSE(access->IsCustomized());
  std::vector<std::string> options;
  EXPECT_EQ(access->EnumOptions("DocEventCreateJobType", options), S_OK);
  EXPECT_EQ(options, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(access->EnumOptions("PaperSize", options), S_OK);
  EXPECT_FALSE(options.empty());
}

// The site build of the LaserOffice 3200: the paper source locked to the
// site's feeder, whose device number is 0x10, and toner saving locked on.
class CustomizedLiteAccessTest : public LiteAccessTest {
 protected:
  void SetUp() override {
    Install(ottest::kSampleSiteDriver);
    WriteFreshTables();
  }
};

TEST_F(CustomizedLiteAccessTest, ALockedFeatureTakesOnlyItsCustomisedValue) {
  auto access = Access();
  EXPECT_TRUE(access->IsCustomized());
  std::vector<std::string> values;
  EXPECT_EQ(access->GetFeatureAttributeValues("InputBin", "*DefaultOption:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"SiteFeeder"});
  std::string option;
  EXPECT_EQ(access->GetOptionText("InputBin", option), S_OK);
  EXPECT_EQ(option, "SiteFeeder");
  EXPECT_EQ(access->SetIntValue("InputBin", 15), S_FALSE);
  EXPECT_NE(access->SetIntValue("InputBin", 16), S_FALSE);
  // Another locked feature refuses every other value and changes nothing;
  // a feature the site left alone takes a new value.
  const std::vector<BYTE> before = m_devmode.bytes;
  EXPECT_EQ(access->SetOptionText("TonerSave", "Off"), S_FALSE);
  EXPECT_EQ(m_devmode.bytes, before);
  EXPECT_EQ(access->GetOptionText("TonerSave", option), S_OK);
  EXPECT_EQ(option, "On");
  EXPECT_EQ(access->GetOptionText("DocEventCreateJobType", option), S_OK);
  EXPECT_EQ(option, "0");
  EXPECT_EQ(access->SetIntValue("DocEventCreateJobType", 1), S_OK);
  EXPECT_EQ(access->GetOptionText("DocEventCreateJobType", option), S_OK);
  EXPECT_EQ(option, "1");
}

TEST_F(LiteAccessTest, ForgedDevmodesAndTablesWriteNothingOutside) {
  Install();
  WriteFreshTables();
  // A private devmode that says it is shorter than its layout.
  {
    std::vector<BYTE> block = ottest::MakePrivateDevmodeFor(m_description, Printer());
    const DWORD shortSize = kPrivateDevmodeHeadSize + 1;
    std::memcpy(block.data(), &shortSize, sizeof shortSize);
    m_devmode = ottest::DevmodeBuilder().PrivateBlock(block).Build();
    const std::vector<BYTE> before = m_devmode.bytes;
    auto access = Access();
    std::string option;
    EXPECT_EQ(access->GetOptionText("DocEventCreateJobType", option), E_FAIL);
    EXPECT_EQ(access->SetIntValue("DocEventCreateJobType", 1), E_FAIL);
    EXPECT_EQ(m_devmode.bytes, before);
  }
  // A driver extra that ends before the private devmode does.
  {
    m_devmode = ottest::DevmodeBuilder().PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, Printer())).Build();
    m_devmode.Public()->dmDriverExtra = static_cast<WORD>(m_devmode.privateAt - m_devmode.Public()->dmSize + 40);
    auto access = Access();
    EXPECT_EQ(access->SetIntValue("DocEventCreateJobType", 1), E_FAIL);
  }
  // A table naming nodes that are no features, or a head longer than it,
  // is not used at all: every place comes from the description.
  m_devmode = ottest::DevmodeBuilder().PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, Printer())).Build();
  const std::vector<Place> described = [&] {
    MakeTablesStale();
    const auto places = Places(Access()->GetDevmodeLayout());
    WriteFreshTables();
    return places;
  }();
  ASSERT_FALSE(described.empty());
  const std::vector<BYTE> notAFeature = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0};
  ASSERT_TRUE(WriteFeatureDataCache(Printer(), kDevmodeTable, notAFeature.data(), static_cast<DWORD>(notAFeature.size())));
  EXPECT_EQ(Places(Access()->GetDevmodeLayout()), described);
  std::vector<BYTE> longHead = {0, 0, 0, 0, 1, 0, 200, 0};
  ASSERT_EQ(SetPrinterDataExW(Printer(), W("PrinterDriverData"), kDevmodeTable, REG_BINARY, longHead.data(),
                              static_cast<DWORD>(longHead.size())),
            ERROR_SUCCESS);
  EXPECT_EQ(Places(Access()->GetDevmodeLayout()), described);
  // An empty table is a fresh one that places nothing.
  ASSERT_TRUE(WriteFeatureDataCache(Printer(), kDevmodeTable, nullptr, 0));
  EXPECT_TRUE(Access()->GetDevmodeLayout().empty());
}

// One damaged entry among good ones: the places after it do not move onto
// other features' slots; the whole table gives way to the description.
TEST_F(LiteAccessTest, OneDamagedTableEntryDoesNotMoveTheOthers) {
  Install();
  WriteFreshTables();
  DWORD size = 0;
  std::unique_ptr<BYTE[]> table = ReadFeatureDataCache(Printer(), kDevmodeTable, &size, m_description->GetStamp());
  ASSERT_NE(table, nullptr);
  const DWORD head = table[6];
  ASSERT_GE(size, head + 3 * 12);
  std::vector<BYTE> entries(table.get() + head, table.get() + size);
  // The first entry names a node that is no feature.
  entries[0] = 0xFF;
  entries[1] = 0xFF;
  entries[2] = 0xFF;
  entries[3] = 0x7F;
  ASSERT_TRUE(WriteFeatureDataCache(Printer(), kDevmodeTable, entries.data(), static_cast<DWORD>(entries.size())));
  auto access = Access();
  std::map<std::string, std::string> before;
  for (const FeatureLayoutEntry& entry : access->GetDevmodeLayout()) before[entry.name] = StoreText(entry.name);
  ASSERT_EQ(before.count("DocEventCreateJobType"), 1u);
  ASSERT_EQ(access->SetIntValue("DocEventCreateJobType", 1), S_OK);
  for (const auto& [name, text] : before)
    EXPECT_EQ(StoreText(name.c_str()), name == "DocEventCreateJobType" ? "1" : text) << name;
}

// The light access answers what the value store answers, feature by
// feature, for the private devmode's features, the printer's own settings
// and the device-option and device-communication packages, on every sample
// printer of both cores and the site build, after the printer's settings
// were saved with values other than the defaults.
TEST_F(LiteAccessTest, AnswersAsTheValueStoreOnEverySample) {
  int printers = 0;
  const std::pair<const WCHAR*, DWORD> drivers[] = {
      {ottest::kSampleDriver, kCoreKindUnidrv},     {ottest::kSampleMonoDriver, kCoreKindUnidrv},
      {ottest::kSampleA3Driver, kCoreKindUnidrv},   {ottest::kSamplePsDriver, kCoreKindPostScript},
      {ottest::kSampleSiteDriver, kCoreKindUnidrv},
  };
  for (const auto& [driver, coreKind] : drivers) {
    SCOPED_TRACE(WideToUtf8(driver));
    Install(driver, {}, W("P") + Utf8ToWide(std::to_string(++printers)), coreKind);
    WriteFreshTables();
    {
      // Each printer-data and devmode feature set to its last option, then
      // saved as the printer's properties are.
      CPrinterDriverSettings settings(m_description, Printer(), m_devmode.Private(), coreKind);
      auto access = Access(nullptr, coreKind, true);
      const DWORD size = static_cast<DWORD>(m_devmode.bytes.size());
      for (const auto* layout : {&access->GetDevmodeLayout(), &access->GetPrinterDataLayout()}) {
        for (const FeatureLayoutEntry& entry : *layout) {
          std::vector<std::string> options;
          if (FAILED(access->EnumOptions(entry.name, options)) || options.size() < 2) continue;
          settings.SetFeatureTextInDevmode(m_devmode.Public(), size, entry.name, options.back().c_str());
        }
      }
      ASSERT_TRUE(settings.SaveScopes(Printer(), 0));
    }
    for (int stale = 0; stale < 2; ++stale) {
      SCOPED_TRACE(stale ? "stale tables" : "fresh tables");
      if (stale) MakeTablesStale();
      auto access = Access(nullptr, coreKind, true);
      size_t compared = 0;
      for (const auto* layout : {&access->GetDevmodeLayout(), &access->GetPrinterDataLayout()}) {
        const bool printerData = layout == &access->GetPrinterDataLayout();
        // Stale tables leave the printer's packages unread: their values are
        // the description's defaults then, as the store gives without one.
        if (stale && printerData) continue;
        for (const FeatureLayoutEntry& entry : *layout) {
          // The printer's own settings (the accounting flags among them,
          // which the store keeps through its portal) and device options
          // as the printer's properties load them.
          const std::string stored = StoreText(entry.name, printerData ? kLoadPrinterProperties : kLoadNone);
          std::string option = "!";
          if (FAILED(access->GetOptionText(entry.name, option))) option = "!";
          ASSERT_NE(stored, "!") << entry.name;
          // A feature the site build holds answers its customised default,
          // whatever the store keeps, as the device model answers it.
          std::vector<std::string> flag;
          std::vector<std::string> held;
          const bool locked = SUCCEEDED(access->ReadFeatureAttribute(entry.name, "*CustomizeFlag:", flag)) &&
                              !flag.empty() && flag.front() == "NotChange" &&
                              SUCCEEDED(access->ReadFeatureAttribute(entry.name, "*CustomizedDefault:", held)) &&
                              !held.empty();
          EXPECT_EQ(option, locked ? held.front() : stored) << entry.name;
          ++compared;
        }
      }
      EXPECT_GT(compared, 0u);
    }
    m_printer.reset();
  }
  SetCoreKind(kCoreKindUnidrv);
}

}  // namespace
}  // namespace Otpf
