// An application's view of the user-interface plug-in: DeviceCapabilitiesW,
// DocumentPropertiesW and CreateDCW on every sample driver, nothing but
// Win32 calls once the printers are installed. The core loads the module
// once per process; it goes when the application frees unused libraries
// after the last object, and loads again.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pal/gdi32/printerdc.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <objbase.h>
#include <windows.h>
#include <winspool.h>
#include <winver.h>
#include <prcomoem.h>

namespace {

constexpr DWORD kUiHostPlugInSignature = 0x4F545046;  // "OTPF", the plug-in part's

HMODULE UiHostLoadedModule() { return GetModuleHandleW(W("otui.dll")); }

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

    const std::vector<BYTE> devmode = ottest::PrinterDevmode(name);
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

// When a job starts on a printer context, the spooler asks how to lay it
// out: the core answers from the job's devmode and the plug-in adds what it
// knows (the device makes no blank back pages; copies by the device).
TEST_F(UiHostTest, AJobStartAsksThePlugInForItsLayout) {
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSamplePsDriver}) {
    const WString name = driver;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver, {}, true), ERROR_SUCCESS);
    std::vector<BYTE> devmode = ottest::PrinterDevmode(name);
    ASSERT_FALSE(devmode.empty());
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmFields |= DM_COPIES;
    dm->dmCopies = 3;
    HDC hdc = CreateDCW(nullptr, name.c_str(), nullptr, dm);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), W("Layout"), nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &info), 0);
    ATTRIBUTE_INFO_4 layout{};
    ASSERT_TRUE(pal::gdi::GetPrinterDcJobAttributes(hdc, layout));
    EXPECT_EQ(layout.dwDuplexFlags, DONT_SEND_EXTRA_PAGES_FOR_DUPLEX);
    EXPECT_EQ(layout.dwJobNumberOfCopies, 3u);
    EXPECT_EQ(layout.dwDrvNumberOfCopies, 3u);
    EXPECT_GT(AbortDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
  }
}

// The module carries its own manifest and version, read as Windows reads a
// module's resources: from the loaded module, and from its file without
// running it. The version is the one the plug-in reports.
TEST_F(UiHostTest, TheModuleCarriesItsManifestAndVersion) {
  HMODULE module = LoadLibraryW(W("otui.dll"));
  ASSERT_NE(module, nullptr);
  WCHAR path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);

  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(2), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
  const std::string xml(text, SizeofResource(module, manifest));
  EXPECT_NE(xml.find("version=\"5.1.0.0\" processorArchitecture=\"AMD64\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos) << xml;

  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  ASSERT_GT(size, 0u) << GetLastError();
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), W("\\"), reinterpret_cast<LPVOID*>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00060009u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00040001u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), W("\\VarFileInfo\\Translation"), reinterpret_cast<LPVOID*>(&translation),
                             &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x409);  // English (United States), in Unicode: the table below
  EXPECT_EQ(translation[1], 1200);
  WCHAR* fileVersion = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), W("\\StringFileInfo\\040904b0\\FileVersion"),
                             reinterpret_cast<LPVOID*>(&fileVersion), &length));
  EXPECT_EQ(WString(fileVersion), WString(W("6.9.4.1")));
  EXPECT_EQ(length, 8u) << "characters with the closing null";
  EXPECT_FALSE(VerQueryValueW(info.data(), W("\\StringFileInfo\\040904B0\\NoSuchValue"),
                              reinterpret_cast<LPVOID*>(&fileVersion), &length));

  // The plug-in reports the same version, packed a digit to a nibble.
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
  auto getClassObject = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IPrintOemUI* plugIn = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI, reinterpret_cast<void**>(&plugIn)), S_OK);
  factory->Release();
  DWORD reported = 0;
  DWORD needed = 0;
  ASSERT_EQ(plugIn->GetInfo(OEMGI_GETVERSION, &reported, sizeof reported, &needed), S_OK);
  plugIn->Release();
  const DWORD packed = (HIWORD(fixed->dwFileVersionMS) << 28) | (LOWORD(fixed->dwFileVersionMS) << 24) |
                       (HIWORD(fixed->dwFileVersionLS) << 16) | LOWORD(fixed->dwFileVersionLS);
  EXPECT_EQ(reported, packed);

  // Activation contexts from the module's manifest, by path or by handle;
  // a resource it lacks is refused.
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path;
  request.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE context = CreateActCtxW(&request);
  EXPECT_NE(context, INVALID_HANDLE_VALUE);
  ReleaseActCtx(context);
  request.dwFlags |= ACTCTX_FLAG_HMODULE_VALID;
  request.hModule = module;
  context = CreateActCtxW(&request);
  EXPECT_NE(context, INVALID_HANDLE_VALUE);
  ReleaseActCtx(context);
  request.lpResourceName = MAKEINTRESOURCEW(3);
  EXPECT_EQ(CreateActCtxW(&request), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  FreeLibrary(module);
}

}  // namespace
