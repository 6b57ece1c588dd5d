/*
 * Checks what CPrinterInfo holds after good and failing loads, and who closes a handle as
 * COwnedPrinter passes it on. An owner cannot show that its handle was closed, so the tests keep
 * the raw handle value and ask the spooler about it through IsOpen.
 */
#include "pf/common/PrinterInfo.h"

#include <gtest/gtest.h>

#include <utility>

#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using prntest::CTestPrinter;

class PrinterInfoTest : public ottest::MachineRootTest {};

TEST_F(PrinterInfoTest, LoadReadsTheLevelAndReplacesAHeldBuffer) {
  ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("Info Printer")), ERROR_SUCCESS);
  const CTestPrinter printer(W("Info Printer"), PRINTER_ACCESS_USE);
  ASSERT_NE(printer.Get(), nullptr);

  Otpf::CPrinterInfo info(printer.Get(), 2);
  ASSERT_TRUE(info.Load());
  const PRINTER_INFO_2W* level2 = info.As<PRINTER_INFO_2W>();
  ASSERT_NE(level2, nullptr);
  EXPECT_EQ(WString(level2->pPrinterName), W("Info Printer"));
  EXPECT_EQ(WString(level2->pDriverName), prntest::kTestDriver);
  ASSERT_NE(level2->pDevMode, nullptr);

  // The next Load frees the level 2 record, so level2 and the strings it points to must not be
  // read after it.
  info.m_level = 5;
  ASSERT_TRUE(info.Load());
  EXPECT_EQ(info.As<PRINTER_INFO_5W>()->Attributes & PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL);

  // A failing load leaves no buffer behind, not the former one.
  info.m_level = 77;
  EXPECT_FALSE(info.Load());
  EXPECT_EQ(info.GetBuffer(), nullptr);
  Otpf::CPrinterInfo none(nullptr, 2);
  EXPECT_FALSE(none.Load());
  EXPECT_EQ(none.As<PRINTER_INFO_2W>(), nullptr);

  info.m_level = 4;
  ASSERT_TRUE(info.Load());
  info.Free();
  EXPECT_EQ(info.GetBuffer(), nullptr);
}

// Whether `handle` still names an open printer.
bool IsOpen(HANDLE handle) {
  // The query gets no buffer and so cannot succeed; a needed size above zero is what shows that
  // the spooler still knows the handle.
  DWORD needed = 0;
  GetPrinterW(handle, 4, nullptr, 0, &needed);
  return needed != 0;
}

TEST_F(PrinterInfoTest, AReopenedPrinterHasTheRightsAskedAndIsClosedWithItsOwner) {
  ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("Owned Printer")), ERROR_SUCCESS);
  const CTestPrinter use(W("Owned Printer"), PRINTER_ACCESS_USE);
  ASSERT_NE(use.Get(), nullptr);
  DWORD value = 7;
  // The same write is refused here and succeeds below through the reopened handle, so the
  // difference lies in the rights alone.
  EXPECT_NE(SetPrinterDataExW(use.Get(), W("PrinterDriverData"), W("Owned"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof value),
            static_cast<DWORD>(ERROR_SUCCESS));

  // Declared outside the block, so that the handle's value can still be tested once its owner is
  // gone.
  HANDLE raw = nullptr;
  {
    Otpf::COwnedPrinter admin = Otpf::ReopenPrinter(use.Get(), PRINTER_ALL_ACCESS);
    ASSERT_TRUE(admin);
    raw = admin.Get();
    EXPECT_NE(raw, use.Get());
    EXPECT_EQ(SetPrinterDataExW(raw, W("PrinterDriverData"), W("Owned"), REG_DWORD,
                                reinterpret_cast<LPBYTE>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    // A move hands the handle over; the one moved from closes nothing.
    Otpf::COwnedPrinter moved = std::move(admin);
    // The move left null in admin, so at the end of the block only moved closes the handle.
    EXPECT_FALSE(admin);
    EXPECT_EQ(moved.Get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_TRUE(IsOpen(use.Get()));

  // Released, a handle outlives its owner and is the caller's to close.
  HANDLE kept = Otpf::OpenPrinterByName(W("Owned Printer"), PRINTER_ACCESS_USE).Release();
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(IsOpen(kept));
  ClosePrinter(kept);

  EXPECT_FALSE(Otpf::ReopenPrinter(nullptr, PRINTER_ALL_ACCESS));
  EXPECT_FALSE(Otpf::OpenPrinterByName(W("No Such Printer"), PRINTER_ACCESS_USE));
  EXPECT_FALSE(Otpf::OpenPrinterByName(nullptr, PRINTER_ACCESS_USE));
}

}  // namespace
