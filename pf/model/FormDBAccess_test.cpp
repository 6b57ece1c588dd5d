/*
 * Runs one form through the wrapper against a sample printer: add, list, change, read back and
 * delete. The steps share one record and one buffer, so each relies on the one before it.
 */
#include "pf/model/FormDBAccess.h"

#include <gtest/gtest.h>

#include <vector>

#include "pf/model/PaperFormRecord.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

class FormDBAccessTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS); }
};

TEST_F(FormDBAccessTest, PassesTheFormCallsToTheSpooler) {
  WString name = W("MF");
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
  Otpf::CFormDBAccess access(nullptr);
  // The wrapper starts with a null handle, so everything below works only if SetPrinter replaced
  // it.
  access.SetPrinter(printer);

  Otpf::PaperFormRecord record;
  record.name = W("Label");
  record.width = 100000;
  record.length = 50000;
  record.right = 100000;
  record.top = 50000;  // the upper edge, measured up
  FORM_INFO_1W info = Otpf::ToFormInfo(record);
  ASSERT_TRUE(access.AddForm(&info));

  DWORD needed = 0;
  DWORD count = 0;
  EXPECT_FALSE(access.EnumForms(nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(access.EnumForms(buffer.data(), needed, &needed, &count));
  // The sample printer brings 118 forms, so the added one makes 119 and is found last, at index
  // 118.
  ASSERT_EQ(count, 119u);
  Otpf::PaperFormRecord back;
  Otpf::FromFormInfo(reinterpret_cast<const FORM_INFO_1W*>(buffer.data())[118], back);
  EXPECT_EQ(back, record);

  record.length = 60000;
  record.top = 60000;
  info = Otpf::ToFormInfo(record);
  ASSERT_TRUE(access.SetForm(record.name.data(), &info));
  // A buffer sized for all 119 forms has room for one. The call also overwrites needed, which the
  // lookup after the deletion passes as its size.
  ASSERT_TRUE(access.GetForm(record.name.data(), buffer.data(), needed, &needed));
  EXPECT_EQ(reinterpret_cast<const FORM_INFO_1W*>(buffer.data())->Size.cy, 60000);
  ASSERT_TRUE(access.DeleteForm(record.name.data()));
  EXPECT_FALSE(access.GetForm(record.name.data(), buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  ClosePrinter(printer);
}

}  // namespace
