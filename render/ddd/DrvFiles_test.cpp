/*
 * Checks the search for dependent files on a literal list, then the open and close of a printer's
 * device data against a sample printer installed in the fixture's machine root. Open installs the
 * printer and returns its spooler handle, which each test closes itself.
 */
#include "render/ddd/DrvFiles.h"

#include <gtest/gtest.h>

#include <winspool.h>
#include "render/base/DriverFiles.h"
#include "render/plugin/ModuleState.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

TEST(DrvFilesListTest, DependentFilesByExtension) {
  // Each name ends with a NUL, and the literal's own terminator adds the empty name that ends the
  // list.
  const WCHAR files[] = W("C:\\D\\a.dxd\0C:\\D\\Model.DDD\0C:\\D\\model.ddd\0C:\\D.ddd\\x.cdd\0");
  // The first match wins and case does not count; the ".ddd" in the folder name of the last entry
  // is not an extension.
  EXPECT_EQ(WString(FindFileByExtension(files, W(".ddd"))), W("C:\\D\\Model.DDD"));
  EXPECT_EQ(WString(FindFileByExtension(files, W(".cdd"))), W("C:\\D.ddd\\x.cdd"));
  EXPECT_EQ(FindFileByExtension(files, W(".dd")), nullptr);
  EXPECT_EQ(FindFileByExtension(files, W(".cfg")), nullptr);
}

class DrvFilesTest : public ottest::MachineRootTest {
 protected:
  HANDLE Open(const WCHAR* name, const WString& driver) {
    EXPECT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<WCHAR*>(name), &printer, nullptr));
    return printer;
  }
};

TEST_F(DrvFilesTest, OpensThePrintersDeviceData) {
  HANDLE printer = Open(W("Files"), ottest::kSampleDriver);
  WCHAR* path = DrvFilesFindDeviceData(printer);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(WString(path).ends_with(W("otmf4500.ddd")));
  GlobalFree(path);
  DrvFiles* files = DrvFilesOpen(printer);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->ddd->open, 1);
  EXPECT_EQ(files->cdd->base, files->ddd);
  EXPECT_EQ(files->ddd->level, 1280u);
  EXPECT_EQ(DddProcessFormatLevel(), 1280u);
  // The ".cfg" path: the plug-in's folder and the device data's name.
  DWORD needed = 0;
  // The first call has no buffer and only learns the size to allocate.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed));
  HMODULE plugin = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath);
  AttachModule(plugin);
  WCHAR* cfg = DrvFilesGetCfgPath(files);
  // Detached before FreeLibrary, so the module state does not keep the handle of an unloaded
  // library.
  AttachModule(nullptr);
  FreeLibrary(plugin);
  ASSERT_NE(cfg, nullptr);
  EXPECT_TRUE(WString(cfg).ends_with(W("\\otmf4500.cfg")));
  GlobalFree(cfg);
  EXPECT_EQ(DrvFilesClose(files), 1);
  ClosePrinter(printer);
}

TEST_F(DrvFilesTest, APrinterWithoutDeviceDataHasNone) {
  HANDLE printer = Open(W("PostScript"), ottest::kSamplePsDriver);
  EXPECT_EQ(DrvFilesFindDeviceData(printer), nullptr);
  EXPECT_EQ(DrvFilesOpen(printer), nullptr);
  ClosePrinter(printer);
  // Closing a null record is allowed and reports 0, not 1.
  EXPECT_EQ(DrvFilesClose(nullptr), 0);
}

}  // namespace
