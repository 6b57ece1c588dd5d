// An application's view of the user-interface plug-in: DeviceCapabilitiesW,
// DocumentPropertiesW and CreateDCW on every sample driver, nothing but
// Win32 calls once the printers are installed. The core loads the module
// once per process; it goes when the application frees unused libraries
// after the last object, and loads again.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <objbase.h>
#include <windows.h>
#include <winspool.h>

namespace {

constexpr DWORD kUiHostPlugInSignature = 0x4F545046;  // "OTPF", the plug-in part's

HMODULE UiHostLoadedModule() { return GetModuleHandleW(W("otui.dll")); }

std::vector<BYTE> UiHostDevmode(const WString& printerName) {
  HANDLE printer = nullptr;
  WString name = printerName;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return {};
  std::vector<BYTE> devmode;
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size > 0) {
    devmode.assign(static_cast<size_t>(size), 0);
    if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
      devmode.clear();
  }
  ClosePrinter(printer);
  return devmode;
}

// The plug-in's part closes the driver extra: a block that starts with its
// own size and the plug-in's signature.
bool UiHostHasPlugInPart(const std::vector<BYTE>& devmode) {
  if (devmode.size() < sizeof(DEVMODEW)) return false;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  const size_t end = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
  if (end > devmode.size()) return false;
  for (size_t at = dm->dmSize; at + 8 <= end; at += 2) {
    DWORD size = 0;
    DWORD signature = 0;
    std::memcpy(&size, devmode.data() + at, 4);
    std::memcpy(&signature, devmode.data() + at + 4, 4);
    if (signature == kUiHostPlugInSignature && size == end - at) return true;
  }
  return false;
}

class UiHostTest : public ottest::MachineRootTest {};

TEST_F(UiHostTest, EverySampleDriverLoadsThePlugInWhileItsObjectsLive) {
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                              ottest::kSamplePsDriver, ottest::kSampleSiteDriver}) {
    const WString name = driver;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver, {}, true), ERROR_SUCCESS);
    const HMODULE loaded = UiHostLoadedModule();
    EXPECT_NE(loaded, nullptr) << "the install's objects are gone, the module stays";

    const std::vector<BYTE> devmode = UiHostDevmode(name);
    ASSERT_FALSE(devmode.empty());
    EXPECT_TRUE(UiHostHasPlugInPart(devmode));
    EXPECT_EQ(UiHostLoadedModule(), loaded);

    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    EXPECT_GT(DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERS, nullptr, dm), 0);
    EXPECT_EQ(UiHostLoadedModule(), loaded);
    CoFreeUnusedLibraries();
    EXPECT_EQ(UiHostLoadedModule(), nullptr) << "no object lives: the module goes";

    // Loaded again; a context keeps it through a free of unused libraries.
    HDC first = CreateDCW(nullptr, name.c_str(), nullptr, dm);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(UiHostLoadedModule(), nullptr);
    HDC second = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(DeleteDC(first));
    CoFreeUnusedLibraries();
    EXPECT_NE(UiHostLoadedModule(), nullptr) << "the second context's object lives";
    EXPECT_TRUE(DeleteDC(second));
    CoFreeUnusedLibraries();
    EXPECT_EQ(UiHostLoadedModule(), nullptr);
  }
}

}  // namespace
