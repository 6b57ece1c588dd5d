#include "pf/common/PrinterId.h"

#include <gtest/gtest.h>

#include <regex>

#include "pf/common/PrinterData.h"
#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using prntest::CTestPrinter;

class PrinterIdTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("First")), ERROR_SUCCESS);
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("Second")), ERROR_SUCCESS);
  }

  static bool Stored(HANDLE printer, WString& id) {
    return Otpf::ReadPrinterDataString(printer, nullptr, W("PRNID"), id);
  }
};

TEST_F(PrinterIdTest, IsMadeOnceFromTheDriverNameAndAUuid) {
  const CTestPrinter first(W("First"), PRINTER_ALL_ACCESS);
  WString id;
  ASSERT_TRUE(Otpf::GetPrinterId(first.Get(), &id));
  const std::regex form("OT Test Driver:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(pal::utf::ToUtf8(WStringView(id)), form)) << pal::utf::ToUtf8(WStringView(id));
  WString stored;
  ASSERT_TRUE(Stored(first.Get(), stored));
  EXPECT_EQ(stored, id);

  // Later calls, on any handle, give the same identity.
  WString again;
  ASSERT_TRUE(Otpf::GetPrinterId(first.Get(), &again));
  EXPECT_EQ(again, id);
  const CTestPrinter reader(W("First"), PRINTER_ACCESS_USE);
  ASSERT_TRUE(Otpf::GetPrinterId(reader.Get(), &again));
  EXPECT_EQ(again, id);
  EXPECT_TRUE(Otpf::GetPrinterId(reader.Get(), nullptr));

  // Another printer of the same driver gets an identity of its own.
  const CTestPrinter second(W("Second"), PRINTER_ALL_ACCESS);
  WString other;
  ASSERT_TRUE(Otpf::GetPrinterId(second.Get(), &other));
  EXPECT_NE(other, id);
}

TEST_F(PrinterIdTest, AStoredIdentityIsReturnedUnchanged) {
  const CTestPrinter admin(W("First"), PRINTER_ALL_ACCESS);
  ASSERT_TRUE(Otpf::WritePrinterId(admin.Get(), W("Installed:by-setup")));
  WString id;
  ASSERT_TRUE(Otpf::GetPrinterId(admin.Get(), &id));
  EXPECT_EQ(id, W("Installed:by-setup"));
  WString stored;
  ASSERT_TRUE(Stored(admin.Get(), stored));
  EXPECT_EQ(stored, W("Installed:by-setup"));
}

TEST_F(PrinterIdTest, WithoutTheRightToStoreOneThereIsNoIdentity) {
  const CTestPrinter user(W("Second"), PRINTER_ACCESS_USE);
  WString id = W("untouched");
  EXPECT_FALSE(Otpf::GetPrinterId(user.Get(), &id));
  EXPECT_EQ(id, W("untouched"));
  EXPECT_FALSE(Otpf::GetPrinterId(user.Get(), nullptr));
  EXPECT_FALSE(Otpf::WritePrinterId(user.Get(), W("mine")));
  WString stored;
  EXPECT_FALSE(Stored(user.Get(), stored));
  EXPECT_FALSE(Otpf::GetPrinterId(nullptr, &id));
  EXPECT_EQ(id, W("untouched"));
}

}  // namespace
