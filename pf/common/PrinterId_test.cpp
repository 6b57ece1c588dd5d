/*
 * Tests that a printer's identity is made once, kept, and given alike to each caller, by comparing
 * what GetPrinterId returns with the value read straight from the printer's data. The fixture
 * installs two printers on one driver, neither given an identity, so a test starts where one has
 * to be made. The last test needs two real processes: it runs this same executable twice, filtered
 * to PrintsTheIdentity, and takes the identities from the children's output.
 */
#include "pf/common/PrinterId.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "pf/common/PrinterData.h"
#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/StressRounds.h"

namespace {

using prntest::CTestPrinter;

class PrinterIdTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("First")), ERROR_SUCCESS);
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("Second")), ERROR_SUCCESS);
  }

  // The value name is written out here, so a change to kPrinterIdValue, which would lose
  // identities already stored, makes these tests fail.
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
  // This handle cannot write, yet the call succeeds: the identity is already stored, so
  // GetPrinterId returns at its first read and never reaches the lock.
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
  // The text holds no UUID, to show that GetPrinterId returns what it finds without checking its
  // form.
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
  // Reading finds nothing, a UUID is made and the write is refused; GetPrinterId returns before it
  // assigns, which leaves id as it was.
  EXPECT_FALSE(Otpf::GetPrinterId(user.Get(), &id));
  EXPECT_EQ(id, W("untouched"));
  EXPECT_FALSE(Otpf::GetPrinterId(user.Get(), nullptr));
  EXPECT_FALSE(Otpf::WritePrinterId(user.Get(), W("mine")));
  WString stored;
  EXPECT_FALSE(Stored(user.Get(), stored));
  EXPECT_FALSE(Otpf::GetPrinterId(nullptr, &id));
  EXPECT_EQ(id, W("untouched"));
}

// Run in a process of its own by the test below: prints the identity of the
// printer that OT_PRNID_PRINTER names (in the root of OT_SYSROOT).
TEST(PrinterIdProcess, PrintsTheIdentity) {
  const char* name = std::getenv("OT_PRNID_PRINTER");
  if (name == nullptr) GTEST_SKIP() << "run by TwoProcessesAgreeOnANewIdentity";
  const CTestPrinter printer(pal::utf::ToUtf16(std::string_view(name)), PRINTER_ALL_ACCESS);
  WString id;
  ASSERT_TRUE(Otpf::GetPrinterId(printer.Get(), &id));
  std::cout << "PRNID=" << pal::utf::ToUtf8(WStringView(id)) << std::endl;
}

TEST_F(PrinterIdTest, TwoProcessesAgreeOnANewIdentity) {
  const CTestPrinter admin(W("First"), PRINTER_ALL_ACCESS);
  // In the shell that popen starts, /proc/self would name another process, so the path carries
  // this process's own number.
  const std::string command = "OT_PRNID_PRINTER=First /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=PrinterIdProcess.PrintsTheIdentity";
  for (int round = 0, rounds = ottest::StressRounds(6); round < rounds; ++round) {
    const DWORD deleted = DeletePrinterDataExW(admin.Get(), W("PrinterDriverData"), W("PRNID"));
    // Only round 0 may find nothing to delete; a value left over later would let both children
    // read it and prove nothing.
    ASSERT_TRUE(deleted == ERROR_SUCCESS || (round == 0 && deleted == ERROR_FILE_NOT_FOUND)) << deleted;
    // Both started before either reads: they ask at the same time.
    std::vector<FILE*> children;
    for (int child = 0; child < 2; ++child) children.push_back(popen(command.c_str(), "r"));
    std::vector<std::string> ids;
    for (FILE* child : children) {
      ASSERT_NE(child, nullptr);
      std::string out;
      char buffer[512];
      // Output is read to its end before pclose, so the child cannot stall on a full pipe while it
      // is waited for.
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, child)) > 0) out.append(buffer, got);
      EXPECT_EQ(pclose(child), 0) << out;
      const size_t at = out.find("PRNID=");
      ids.push_back(at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at));
    }
    ASSERT_FALSE(ids[0].empty());
    EXPECT_EQ(ids[0], ids[1]) << "round " << round;
    WString stored;
    ASSERT_TRUE(Stored(admin.Get(), stored));
    EXPECT_EQ("PRNID=" + pal::utf::ToUtf8(WStringView(stored)), ids[0]);
  }
}

}  // namespace
