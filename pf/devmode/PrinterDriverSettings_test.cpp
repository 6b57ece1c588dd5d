#include "pf/devmode/PrinterDriverSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pf/common/PrinterData.h"
#include "pf/devmode/PrivateDevmode.h"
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

}  // namespace
}  // namespace Otpf
