/*
 * Starts a document on a test printer and reads its job record back at two levels, then asks for a
 * job that does not exist.
 */
#include "pf/common/JobInfo.h"

#include <gtest/gtest.h>

#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using prntest::CTestPrinter;

class JobInfoTest : public ottest::MachineRootTest {};

TEST_F(JobInfoTest, LoadReadsTheJobAtTheLevel) {
  ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("Job Printer")), ERROR_SUCCESS);
  const CTestPrinter printer(W("Job Printer"), PRINTER_ACCESS_USE);
  ASSERT_NE(printer.Get(), nullptr);
  WString document = W("Quarterly report");
  DOC_INFO_1W doc{document.data(), nullptr, nullptr};
  // The document stays open until EndDocPrinter below, so the job is there to be read meanwhile.
  const DWORD jobId = StartDocPrinterW(printer.Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(jobId, 0u);

  Otpf::CJobInfo job(printer.Get(), jobId, 1);
  ASSERT_TRUE(job.Load());
  ASSERT_NE(job.As<JOB_INFO_1W>(), nullptr);
  EXPECT_EQ(job.As<JOB_INFO_1W>()->JobId, jobId);
  EXPECT_EQ(WString(job.As<JOB_INFO_1W>()->pDocument), document);

  // As does not check the level, so the record must be loaded again before it is read as
  // JOB_INFO_2W.
  job.m_level = 2;
  ASSERT_TRUE(job.Load());
  EXPECT_EQ(WString(job.As<JOB_INFO_2W>()->pDriverName), prntest::kTestDriver);

  // An unknown job leaves no buffer, not the former one.
  job.m_jobId = jobId + 100;
  EXPECT_FALSE(job.Load());
  EXPECT_EQ(job.GetBuffer(), nullptr);
  EXPECT_TRUE(EndDocPrinter(printer.Get()));
}

}  // namespace
