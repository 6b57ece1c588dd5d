// The process test of the rendering plug-in as a device context meets it:
// in the configured process the module hands the core its larger table of
// hooked calls and hooks more of the device's drawing.

#include <gtest/gtest.h>

#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

namespace {

class EngineProcess : public ottest::MachineRootTest {
 protected:
  void TearDown() override { pal::SetCommandLine(W("")); }

  static pal::printcore::CoreDeviceInfo DeviceOfContext(HDC hdc) {
    pal::printcore::CoreDeviceInfo info;
    EXPECT_TRUE(pal::gdi::GetPrinterDcDevice(hdc, info));
    return info;
  }
};

TEST_F(EngineProcess, ConfiguredProcessGetsTheLargerTableAndHooks) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), ottest::kSampleDriver), ERROR_SUCCESS);
  pal::SetCommandLine(W("\"C:\\Program Files\\OT\\OTVIEWER.EXE\" /print"));
  HDC hdc = CreateDCW(nullptr, W("P"), nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  pal::printcore::CoreDeviceInfo info = DeviceOfContext(hdc);
  ASSERT_NE(info.functions, nullptr);
  EXPECT_EQ(info.functions->c, 25u);
  EXPECT_EQ(info.hooks, 0x3A5EFu);
  bool dither = false;
  for (ULONG i = 0; i < info.functions->c; ++i) {
    if (info.functions->pdrvfn[i].iFunc != INDEX_DrvDitherColor) continue;
    dither = true;
    using DitherColor = ULONG (*)(DHPDEV, ULONG, ULONG, ULONG*);
    ULONG colours[8] = {};
    EXPECT_EQ(reinterpret_cast<DitherColor>(info.functions->pdrvfn[i].pfn)(nullptr, 0, 0x808080, colours), 0u);
  }
  EXPECT_TRUE(dither);
  // The module goes with its last context; another process name, another table.
  EXPECT_TRUE(DeleteDC(hdc));
  pal::SetCommandLine(W("C:\\Apps\\writer.exe"));
  hdc = CreateDCW(nullptr, W("P"), nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  info = DeviceOfContext(hdc);
  ASSERT_NE(info.functions, nullptr);
  EXPECT_EQ(info.functions->c, 21u);
  EXPECT_EQ(info.hooks & 0x3A5EFu, 0x24EBu & 0x3A5EFu);
  EXPECT_NE(info.hooks, 0x3A5EFu);
  EXPECT_TRUE(DeleteDC(hdc));
}

}  // namespace
