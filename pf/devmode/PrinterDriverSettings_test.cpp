#include "pf/devmode/PrinterDriverSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/PrinterUserKey.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ValueStoreFixture.h"

namespace Otpf {
namespace {

// A full devmode around a private devmode: the public part, the Unidrv
// private part (16 bytes, the plug-in's offset at byte 8), then the private
// devmode with a head stating `declared` as its size.
struct FullDevmode {
  std::vector<BYTE> bytes;
  DEVMODEW* Get() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  DWORD Size() const { return static_cast<DWORD>(bytes.size()); }
  BYTE* Private() { return bytes.data() + sizeof(DEVMODEW) + 16; }
};

FullDevmode MakeFullDevmode(DWORD dataSize, DWORD declared) {
  FullDevmode devmode;
  devmode.bytes.assign(sizeof(DEVMODEW) + 16 + kPrivateDevmodeHeadSize + dataSize, 0);
  DEVMODEW* public_ = devmode.Get();
  public_->dmSize = sizeof(DEVMODEW);
  public_->dmDriverExtra = static_cast<WORD>(16 + kPrivateDevmodeHeadSize + dataSize);
  const WORD offset = 16;
  std::memcpy(devmode.bytes.data() + sizeof(DEVMODEW) + 8, &offset, sizeof offset);
  OEM_PRIVATE_DEVMODE_HEAD head{};
  head.Size = declared;
  head.Signature = kPrivateDevmodeSignature;
  head.SignatureCopy = kPrivateDevmodeSignature;
  head.Version = kPrivateDevmodeVersion;
  head.VersionCopy = kPrivateDevmodeVersion;
  std::memcpy(devmode.Private(), &head, sizeof head);
  return devmode;
}

class PrinterDriverSettingsTest : public ottest::ValueStorePrinterTest {
 protected:
  // Settings over a private devmode of their own, laid out for the devmode
  // scope.
  std::unique_ptr<CPrinterDriverSettings> Make() {
    auto settings = std::make_unique<CPrinterDriverSettings>(m_description, Printer(), nullptr, kCoreKindUnidrv);
    m_private.assign(kPrivateDevmodeHeadSize + settings->GetScope(kScopeDevmode)->GetDataSize(), 0);
    settings->AttachPrivateDevmode(m_private.data());
    return settings;
  }

  static std::string Get(CPrinterDriverSettings& settings, const char* feature) {
    std::string text;
    return settings.GetFeatureTextFromDevmode(nullptr, 0, feature, text) == S_OK ? text : "<fail>";
  }

  std::vector<BYTE> m_private;
};

TEST_F(PrinterDriverSettingsTest, AValueReachesTheScopeThatHoldsItsFeature) {
  auto settings = Make();
  struct Case {
    const char* feature;
    DWORD scope;
    const char* text;
  };
  const Case cases[] = {
      {"dmNine", kScopeDevmode, "-3"},       {"pdValue", kScopePrinterData, "9"},
      {"uiDoc", kScopeDocProperty, "d"},     {"uiPrn", kScopePrinterProperty, "p"},
      {"uiPop", kScopePopup, "True"},        {"ndText", kScopeNonDevmode, "n"},
      {"tmpValue", kScopeTemporary, "t"},    {"doValue", kScopeDeviceOptions, "5"},
      {"dcValue", kScopeDeviceCommunication, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    EXPECT_EQ(settings->FindScopeOf(c.feature), c.scope);
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, c.feature, c.text), S_OK);
    EXPECT_EQ(Get(*settings, c.feature), c.text);
    EXPECT_EQ(settings->GetFeatureState(c.scope, c.feature), kValueSet);
  }
  // The devmode scope's value lies in the attached private devmode.
  const DWORD offset = settings->GetScope(kScopeDevmode)->FindEntry("dmNine")->GetOffset();
  SHORT stored = 0;
  std::memcpy(&stored, m_private.data() + kPrivateDevmodeHeadSize + offset, sizeof stored);
  EXPECT_EQ(stored, -3);
  // Every scope but the devmode's has a zero-filled block of its own.
  for (DWORD i = 1; i < kScopeCount; ++i) {
    EXPECT_TRUE(settings->GetBlock(i).IsOwned() || settings->GetBlock(i).Size() == 0);
    EXPECT_EQ(settings->GetBlock(i).Size(), settings->GetScope(i)->GetDataSize());
  }
  EXPECT_FALSE(settings->GetBlock(kScopeDevmode).IsOwned());

  std::string text;
  EXPECT_EQ(settings->GetFeatureTextFromDevmode(nullptr, 0, "noSuchFeature", text), E_FAIL);
  EXPECT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "noSuchFeature", "1"), E_FAIL);
  EXPECT_EQ(settings->FindScopeOf("noSuchFeature"), kScopeCount);
  EXPECT_EQ(settings->GetFeatureState(kScopeCount, "dmNine"), kValueUnread);
  // Held by the Unidrv core: in no scope.
  EXPECT_EQ(settings->FindScopeOf("dmUnidrvCore"), kScopeCount);
}

TEST_F(PrinterDriverSettingsTest, TheCoreKindComesFromTheOwner) {
  SetCoreKind(kCoreKindUnidrv);
  CPrinterDriverSettings postScript(m_description, Printer(), nullptr, kCoreKindPostScript);
  EXPECT_EQ(postScript.GetCoreKind(), kCoreKindPostScript);
  EXPECT_EQ(postScript.FindScopeOf("dmUnidrvCore"), kScopeDevmode);
  EXPECT_EQ(postScript.FindScopeOf("dmPsCore"), kScopeCount);
  // The layouts in printer data are the PostScript printer's: lay out anew.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), nullptr, W("FeatureDataCache_ID")));
  CPrinterDriverSettings processWide(m_description, Printer(), nullptr);
  EXPECT_EQ(processWide.GetCoreKind(), kCoreKindUnidrv);
  EXPECT_EQ(processWide.FindScopeOf("dmUnidrvCore"), kScopeCount);
}

TEST_F(PrinterDriverSettingsTest, ByteValuesTravelAsHexadecimalText) {
  auto settings = Make();
  const BYTE bytes[3] = {0x00, 0xAB, 0x7F};
  ASSERT_EQ(settings->SetFeatureTextW("dmBytes", bytes, 3), S_OK);
  EXPECT_EQ(Get(*settings, "dmBytes"), "00ab7f");
  BYTE buffer[3] = {};
  DWORD size = 3;
  ASSERT_EQ(settings->GetFeatureTextW("dmBytes", buffer, &size), S_OK);
  EXPECT_EQ(std::memcmp(buffer, bytes, 3), 0);
  size = 2;
  EXPECT_EQ(settings->GetFeatureTextW("dmBytes", buffer, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 3u);
  size = 3;
  EXPECT_EQ(settings->GetFeatureTextW("noSuchFeature", buffer, &size), E_FAIL);
  EXPECT_EQ(settings->SetFeatureTextW("noSuchFeature", bytes, 3), E_FAIL);
  // Text that is not hexadecimal.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "ndText", "xyz"), S_OK);
  EXPECT_EQ(settings->GetFeatureTextW("ndText", buffer, &size), E_FAIL);
}

TEST_F(PrinterDriverSettingsTest, TheDevmodeScopeUsesTheDataAreaInsideAGivenDevmode) {
  auto settings = Make();
  const DWORD dataSize = settings->GetScope(kScopeDevmode)->GetDataSize();
  FullDevmode devmode = MakeFullDevmode(dataSize, kPrivateDevmodeHeadSize + dataSize);
  BYTE* area = nullptr;
  ASSERT_TRUE(settings->GetPrivateDataArea(devmode.Get(), devmode.Size(), kScopeDevmode, &area));
  EXPECT_EQ(area, devmode.Private() + kPrivateDevmodeHeadSize);
  ASSERT_TRUE(settings->GetPrivateDataArea(devmode.Get(), devmode.Size(), kScopePrinterData, &area));
  EXPECT_EQ(area, nullptr);
  ASSERT_TRUE(settings->GetPrivateDataArea(nullptr, 0, kScopeDevmode, &area));
  EXPECT_EQ(area, nullptr);

  ASSERT_EQ(settings->SetFeatureTextInDevmode(devmode.Get(), devmode.Size(), "dmTen", "4242"), S_OK);
  std::string text;
  ASSERT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), devmode.Size(), "dmTen", text), S_OK);
  EXPECT_EQ(text, "4242");
  // The attached private devmode is untouched.
  EXPECT_EQ(std::vector<BYTE>(m_private.begin() + kPrivateDevmodeHeadSize, m_private.end()),
            std::vector<BYTE>(dataSize, 0));
  // The other scopes answer from their own blocks whatever the devmode.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(devmode.Get(), devmode.Size(), "pdValue", "12"), S_OK);
  EXPECT_EQ(Get(*settings, "pdValue"), "12");
}

TEST_F(PrinterDriverSettingsTest, ADevmodeTooSmallForTheDataAreaIsSkipped) {
  auto settings = Make();
  const DWORD dataSize = settings->GetScope(kScopeDevmode)->GetDataSize();
  struct Case {
    const char* what;
    DWORD carried;   // data bytes present after the head
    DWORD declared;  // the head's Size
    DWORD cut;       // bytes cut off the given size
  };
  const Case cases[] = {
      {"the head states less than the data area", dataSize, kPrivateDevmodeHeadSize + dataSize - 1, 0},
      {"dmDriverExtra ends inside the data area", dataSize - 4, kPrivateDevmodeHeadSize + dataSize - 4, 0},
      {"the buffer is shorter than the devmode says", dataSize, kPrivateDevmodeHeadSize + dataSize, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FullDevmode devmode = MakeFullDevmode(c.carried, c.declared);
    const DWORD size = devmode.Size() - c.cut;
    BYTE* area = nullptr;
    EXPECT_FALSE(settings->GetPrivateDataArea(devmode.Get(), size, kScopeDevmode, &area));
    EXPECT_EQ(area, nullptr);
    std::string text;
    EXPECT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), size, "dmTen", text), E_FAIL);
    EXPECT_EQ(settings->SetFeatureTextInDevmode(devmode.Get(), size, "dmTen", "1"), E_FAIL);
    // The other scopes still answer.
    EXPECT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), size, "tmpValue", text), S_OK);
  }
}

TEST(PreservingMemory, OwnsOnlyWhatItAllocated) {
  CPreservingMemory block;
  block.Allocate(5);
  ASSERT_NE(block.Get(), nullptr);
  EXPECT_TRUE(block.IsOwned());
  EXPECT_EQ(std::vector<BYTE>(block.Get(), block.Get() + 5), std::vector<BYTE>(5, 0));
  BYTE outside[4] = {};
  block.Borrow(outside, 4);
  EXPECT_EQ(block.Get(), outside);
  EXPECT_FALSE(block.IsOwned());
  block.Release();
  EXPECT_EQ(block.Get(), nullptr);
  EXPECT_EQ(block.Size(), 0u);
  block.Allocate(0);
  EXPECT_EQ(block.Get(), nullptr);
}

TEST(PrinterDriverSettingsModes, KindsWithoutARowOfTheirOwnChangeNothing) {
  EXPECT_EQ(SaveModesOf(10), kSaveModes.back());
  EXPECT_EQ(SaveModesOf(0xFFFFFFFF), kSaveModes.back());
  EXPECT_EQ(LoadModesOf(9), kLoadModes.back());
  EXPECT_EQ(LoadModesOf(8)[kScopePrinterData], kLoadModePrinterData);
  EXPECT_EQ(SaveModesOf(9)[kScopeDeviceOptions], kLoadModePrinterData);
}

// The sample family's printer: every scope saved and loaded by event kind.

std::string Host(const WString& path) { return pal::MapPath(path.c_str()); }

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleSettingsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("MF"));
    m_description = CDXDSingleton::GetInstance()->GetDescription(Printer());
    ASSERT_NE(m_description, nullptr);
  }

  HANDLE Printer() const { return m_printer->Get(); }

  std::unique_ptr<CPrinterDriverSettings> Make() {
    auto settings = std::make_unique<CPrinterDriverSettings>(m_description, Printer(), nullptr, kCoreKindUnidrv);
    m_private.assign(kPrivateDevmodeHeadSize + settings->GetScope(kScopeDevmode)->GetDataSize(), 0);
    settings->AttachPrivateDevmode(m_private.data());
    return settings;
  }

  static std::string Get(CPrinterDriverSettings& settings, const char* feature) {
    std::string text;
    return settings.GetFeatureTextFromDevmode(nullptr, 0, feature, text) == S_OK ? text : "<fail>";
  }

  // What a second process reads through its own settings after loading with
  // the kind: feature -> text ("!" when it cannot read one).
  static std::map<std::string, std::string> Peer(DWORD kind, const std::vector<std::string>& args) {
    std::string output;
    std::vector<std::string> all = {"MF", "settings", std::to_string(kind)};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(ottest::RunPeerProgram(ottest::BinaryDir() + "/testdata/bin/ot_valuepeer", all, &output), 0) << output;
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) {
        values[line.substr(0, line.size() - 1)] = "!";
      } else {
        values[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    return values;
  }

  WString DocPropFile() const { return pal::TempDirectory() + W("\\settings.ini"); }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  std::vector<BYTE> m_private;
};

using KindSet = std::initializer_list<DWORD>;

bool In(KindSet kinds, DWORD kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }

// One probe feature per scope, set away from its default.
struct Probe {
  DWORD scope;
  const char* feature;
  const char* value;
};
constexpr Probe kProbes[] = {
    {kScopeDevmode, "RetrieveDocName", "report"},
    {kScopePrinterData, "BannerSheet", "StartPage"},
    {kScopeDocProperty, "MailNotify", "On"},
    {kScopePrinterProperty, "AccountPopup_Admin", "On"},
    {kScopePopup, "AccountPopupAlways", "Off"},
    {kScopeNonDevmode, "SpecialPagesSummary", "0a0b"},  // a byte array: the rest of its slot follows
    {kScopeTemporary, "DecimalComma", ","},
    {kScopeDeviceOptions, "HardDisk", "False"},
    {kScopeDeviceCommunication, "CommunityName", "hidden"},
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

class SampleEventKindTest : public SampleSettingsTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(SampleEventKindTest, EachScopeSavesToAndLoadsFromTheStoresOfItsMode) {
  const DWORD kind = GetParam();
  std::ofstream(Host(DocPropFile())).close();
  const std::string docProp = WideToUtf8(DocPropFile());
  {
    auto settings = Make();
    for (const Probe& probe : kProbes) {
      SCOPED_TRACE(probe.feature);
      ASSERT_EQ(settings->FindScopeOf(probe.feature), probe.scope);
      ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, probe.feature, probe.value), S_OK);
    }
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "SettingName", "Mine"), S_OK);
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "DocPropFileName", docProp.c_str()), S_OK);
    EXPECT_TRUE(settings->SaveScopes(Printer(), kind));
  }

  // The stores, read directly.
  const WString favorite = GetFavoriteKeyPath(W("Mine"));
  auto user = [&](const WString& subKey, const WCHAR* name) {
    WString text;
    return ReadPrinterUserString(Printer(), subKey, name, text) ? WideToUtf8(text) : std::string("<none>");
  };
  auto printerData = [&](const WCHAR* subKey, const WCHAR* name) {
    WString text;
    return ReadPrinterDataString(Printer(), subKey, name, text) ? WideToUtf8(text) : std::string("<none>");
  };
  auto printerBinary = [&](const WCHAR* subKey, const WCHAR* name) {
    std::vector<BYTE> bytes;
    return ReadPrinterDataBinary(Printer(), subKey, name, bytes) ? bytes : std::vector<BYTE>();
  };
  auto userBinary = [&](const WCHAR* subKey, const WCHAR* name) {
    std::vector<BYTE> bytes;
    return ReadPrinterUserBinary(Printer(), subKey, name, bytes) ? bytes : std::vector<BYTE>();
  };
  const std::string file = ReadHostFile(Host(DocPropFile()));

  EXPECT_EQ(user(favorite, W("RetrieveDocName")) == "report", In({5}, kind));
  EXPECT_EQ(!printerBinary(W("DriverSettings"), W("PackageData_DriverSettings_Ex")).empty(), In({0, 7, 8}, kind));
  EXPECT_EQ(printerData(W("UserInfo"), W("MailNotify")) == "On", In({1, 7, 8}, kind));
  EXPECT_EQ(user(W("UserInfo"), W("MailNotify")) == "On", In({2, 3}, kind));
  EXPECT_EQ(user(W("UserInfo"), W("AccountPopup_Admin")) == "On", In({0}, kind));
  EXPECT_EQ(printerData(W("UserInfo"), W("AccountPopup_Admin")) == "On", In({7, 8}, kind));
  EXPECT_EQ(user(W("UserInfo"), W("AccountPopupAlways")) == "Off", In({4}, kind));
  EXPECT_EQ(printerData(W("UserInfo"), W("AccountPopupAlways")) == "Off", In({7, 8}, kind));
  const std::vector<BYTE> special = printerBinary(W("NonDev"), W("SpecialPagesSummary_Ex"));
  EXPECT_EQ(special.size() > 2 && special[0] == 0x0a && special[1] == 0x0b, In({1, 7, 8}, kind));
  EXPECT_EQ(StartsWith(user(W("NonDev"), W("SpecialPagesSummary")), "0a0b"), In({2}, kind));
  EXPECT_EQ(StartsWith(user(favorite, W("SpecialPagesSummary")), "0a0b"), In({5}, kind));
  EXPECT_EQ(file.find(WideToUtf8(WideToHex(W("SpecialPagesSummary"))) + "=0a0b") != std::string::npos,
            In({3, 6}, kind));
  // A situation value never goes into a setting; the temporary scope keeps
  // nothing anywhere.
  EXPECT_EQ(user(favorite, W("DocPropFileName")), "<none>");
  EXPECT_EQ(user(favorite, W("DecimalComma")), "<none>");
  for (const WCHAR* subKey : {W("DriverSettings\\DeviceOptions"), W("DriverSettings\\DeviceCommunication")}) {
    SCOPED_TRACE(WideToUtf8(subKey));
    const bool options = WString(subKey).find(W("Options")) != WString::npos;
    const WCHAR* package = options ? W("PackageData_DeviceOptions_Ex") : W("PackageData_DeviceCommunication_Ex");
    EXPECT_EQ(!printerBinary(subKey, package).empty(), In({0, 7, 8, 9}, kind));
    EXPECT_EQ(!userBinary(subKey, package).empty(), In({0, 1, 2, 3, 4}, kind));
    // The update time goes with every printer-data package, and with the
    // user's copy of printing through the printer-properties sheet.
    EXPECT_EQ(printerBinary(subKey, W("UpdateTime")).size() == 16, In({0, 7, 8, 9}, kind));
    EXPECT_EQ(userBinary(subKey, W("UpdateTime")) == printerBinary(subKey, W("UpdateTime")) &&
                  !userBinary(subKey, W("UpdateTime")).empty(),
              In({0}, kind));
  }
  // The secret lies scrambled beside the packages, never in them.
  const WString communication = W("DriverSettings\\DeviceCommunication");
  const std::string scrambled = printerData(communication.c_str(), W("CommunityName"));
  EXPECT_EQ(scrambled != "<none>" && DecodeScrambledText(scrambled) == "hidden", In({0, 7, 8, 9}, kind));
  const std::string userScrambled = user(communication, W("CommunityName"));
  EXPECT_EQ(userScrambled != "<none>" && DecodeScrambledText(userScrambled) == "hidden", In({0, 1, 2, 3, 4}, kind));
  for (const std::vector<BYTE>& package :
       {printerBinary(communication.c_str(), W("PackageData_DeviceCommunication_Ex")),
        userBinary(communication.c_str(), W("PackageData_DeviceCommunication_Ex"))}) {
    std::vector<BYTE> plain = package;
    CPreservation::MaskBytes(plain.data(), static_cast<DWORD>(plain.size()));
    EXPECT_EQ(plain, std::vector<BYTE>(plain.size(), 0));
  }

  // A second process loads with the same kind and reads back what its stores
  // hold; the other scopes show their defaults or nothing.
  struct Back {
    DWORD scope;
    KindSet kinds;
  };
  const Back back[] = {
      {kScopeDevmode, {5}},
      {kScopePrinterData, {0, 8}},
      {kScopeDocProperty, {1, 2, 3, 8}},
      {kScopePrinterProperty, {0}},
      {kScopePopup, {4}},
      {kScopeNonDevmode, {1, 2, 3, 5, 6, 8}},
      {kScopeTemporary, {}},
      {kScopeDeviceOptions, {0, 8}},
      {kScopeDeviceCommunication, {0, 8}},
  };
  std::vector<std::string> args = {"SettingName=Mine", "DocPropFileName=" + docProp, "PrinterPreference=True"};
  for (const Probe& probe : kProbes) args.emplace_back(probe.feature);
  const std::map<std::string, std::string> loaded = Peer(kind, args);
  for (const Back& expected : back) {
    const Probe& probe = kProbes[expected.scope];
    SCOPED_TRACE(probe.feature);
    ASSERT_EQ(loaded.count(probe.feature), 1u);
    EXPECT_EQ(StartsWith(loaded.at(probe.feature), probe.value), In(expected.kinds, kind)) << loaded.at(probe.feature);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SampleEventKindTest, ::testing::Range<DWORD>(0, 11));

}  // namespace
}  // namespace Otpf
