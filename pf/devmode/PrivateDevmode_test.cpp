#include "pf/devmode/PrivateDevmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pf/common/CoreKind.h"

namespace Otpf {
namespace {

TEST(PrivateDevmode, VersionsPackIntoTheirFields) {
  EXPECT_EQ(PackVersionString("6.9.4.1"), kPrivateDevmodeVersion);
  EXPECT_EQ(PackVersionString("6.5.0.0"), kPrivateDevmodeVersion65);
  EXPECT_EQ(PackVersionString("6.0.0.0"), kPrivateDevmodeVersion60);
  EXPECT_EQ(PackVersionString("6.17.300.70000"), 0x612C1170u);  // each number cut to its field
  EXPECT_EQ(PackVersionString("6.4"), 0x64000000u);
  EXPECT_EQ(PackVersionString(nullptr), 0u);

  OEM_PRIVATE_DEVMODE_HEAD head{};
  head.Signature = kPrivateDevmodeSignature;
  head.SignatureCopy = kPrivateDevmodeSignature;
  head.VersionCopy = kPrivateDevmodeVersion;
  EXPECT_EQ(GetPrivateDevmodeVersion(head), kPrivateDevmodeVersion);
  head.SignatureCopy = 0;
  EXPECT_EQ(GetPrivateDevmodeVersion(head), kPrivateDevmodeVersionUnknown);
}

// A full devmode: the public part, the core's private part of `coreExtra`
// bytes holding the plug-in's offset at `at`, then a private devmode of
// `size` bytes (its Size field `declared`).
std::vector<BYTE> MakeDevmode(DWORD at, WORD coreExtra, DWORD size, DWORD declared) {
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + coreExtra + size, 0);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  devmode->dmSize = sizeof(DEVMODEW);
  devmode->dmDriverExtra = static_cast<WORD>(coreExtra + size);
  const WORD offset = coreExtra;
  std::memcpy(bytes.data() + sizeof(DEVMODEW) + at, &offset, sizeof offset);
  OEM_PRIVATE_DEVMODE_HEAD head{};
  head.Size = declared;
  head.Signature = kPrivateDevmodeSignature;
  std::memcpy(bytes.data() + sizeof(DEVMODEW) + coreExtra, &head, sizeof head);
  return bytes;
}

TEST(PrivateDevmode, TheCoreKeepsTheOffsetInItsOwnPrivatePart) {
  for (const auto& [core, field] : {std::pair{kCoreKindUnidrv, kUnidrvOffsetField},
                                    std::pair{kCoreKindPostScript, kPostScriptOffsetField}}) {
    SCOPED_TRACE(core);
    std::vector<BYTE> bytes = MakeDevmode(field.at, 200, 64, 64);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    EXPECT_EQ(FindOemPrivateDevmode(devmode, bytes.size(), core), bytes.data() + sizeof(DEVMODEW) + 200);
    EXPECT_EQ(FindOemPrivateDevmode(devmode, bytes.size(), kCoreKindUnknown), nullptr);
    // The other core's field holds no offset.
    EXPECT_EQ(FindOemPrivateDevmode(devmode, bytes.size(), 1 - core), nullptr);
  }
  // Too short a core part to hold the field: the block is searched at 0.
  std::vector<BYTE> bytes = MakeDevmode(0, 0, 40, 40);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  devmode->dmDriverExtra = 10;
  EXPECT_EQ(FindOemPrivateDevmode(devmode, bytes.size(), kCoreKindUnidrv), nullptr);  // the head does not fit
  devmode->dmDriverExtra = 40;
  EXPECT_EQ(FindOemPrivateDevmode(devmode, bytes.size(), kCoreKindUnidrv), bytes.data() + sizeof(DEVMODEW));
}

TEST(PrivateDevmode, AForgedOffsetOrSizeIsRefusedWithoutReadingOutsideTheBuffer) {
  struct Case {
    const char* what;
    WORD offsetStored;   // the plug-in's offset as the core part claims it
    DWORD declaredSize;  // the head's Size
    int extraDelta;      // change of dmDriverExtra
    size_t bufferCut;    // bytes missing from the end of the buffer
    bool found;
  };
  const Case cases[] = {
      {"sound", 100, 48, 0, 0, true},
      {"offset past the driver extra", 140, 48, 0, 0, false},
      {"head reaching past the driver extra", 120, 48, 0, 0, false},
      {"size below the head", 100, 16, 0, 0, false},
      {"size past the driver extra", 100, 49, 0, 0, false},
      {"driver extra past the buffer", 100, 48, 8, 0, false},
      {"buffer shorter than the devmode says", 100, 48, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = MakeDevmode(8, 100, 48, c.declaredSize);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    std::memcpy(bytes.data() + sizeof(DEVMODEW) + 8, &c.offsetStored, 2);
    devmode->dmDriverExtra = static_cast<WORD>(devmode->dmDriverExtra + c.extraDelta);
    // The buffer is copied to its exact size, so the address sanitizer sees
    // any read beyond it.
    std::vector<BYTE> exact(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(c.bufferCut));
    BYTE* found = FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(exact.data()), exact.size(), kCoreKindUnidrv);
    EXPECT_EQ(found != nullptr, c.found);
  }
  EXPECT_EQ(FindOemPrivateDevmode(nullptr, 1000, kCoreKindUnidrv), nullptr);
  BYTE tiny[16] = {};
  EXPECT_EQ(FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(tiny), sizeof tiny, kCoreKindUnidrv), nullptr);
}

}  // namespace
}  // namespace Otpf
