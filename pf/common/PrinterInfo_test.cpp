#include "pf/common/PrinterInfo.h"

#include <gtest/gtest.h>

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

}  // namespace
