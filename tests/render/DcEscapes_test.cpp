// Escapes as an application sends them: ExtEscape on a printer device
// context of the sample printer goes through the driver's document event
// to the rendering plug-in loaded by the core, and the engine answers.

#include <gtest/gtest.h>

#include <cstring>

#include "render/engine/Escapes.h"
#include "render/plugin/PrivateEscapes.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <windows.h>
#include <winspool.h>

namespace {

class DcEscapes : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Esc")), ERROR_SUCCESS);
    m_dc = CreateDCW(nullptr, W("Esc"), nullptr, nullptr);
    ASSERT_NE(m_dc, nullptr);
  }
  void TearDown() override {
    if (m_dc != nullptr) DeleteDC(m_dc);
    ottest::MachineRootTest::TearDown();
  }
  int Escape(ULONG code, int inSize, const void* in, int outSize, void* out) {
    return ExtEscape(m_dc, static_cast<int>(code), inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
  }
  int Query(ULONG code) {
    const WORD queried = static_cast<WORD>(code);
    return Escape(Otrender::kEscQueryEscSupport, sizeof queried, &queried, 0, nullptr);
  }
  HDC m_dc = nullptr;
};

TEST_F(DcEscapes, TheEngineAnswersAnApplicationsEscapes) {
  EXPECT_EQ(Query(Otrender::kEscGetTechnology), 4209);
  EXPECT_EQ(Query(Otrender::kEscSetCopyCount), 999);
  EXPECT_EQ(Query(Otrender::RZLESC_GET_JOBID), 1);
  EXPECT_EQ(Query(0x7777), 0);
  char technology[4] = {};
  const DWORD anything = 0;
  EXPECT_EQ(Escape(Otrender::kEscGetTechnology, sizeof anything, &anything, sizeof technology, technology), 1);
  EXPECT_STREQ(technology, "RZL");
  const DWORD three = 3;
  DWORD copies = 0;
  EXPECT_EQ(Escape(Otrender::kEscSetCopyCount, sizeof three, &three, sizeof copies, &copies), 1);
  EXPECT_EQ(copies, 3u);
  // A block shorter than its escape asks for is refused.
  EXPECT_EQ(Escape(Otrender::kEscSetCopyCount, 2, &three, 0, nullptr), -1);

  DOCINFOW doc{sizeof doc, W("escapes"), nullptr, nullptr, 0};
  const int job = StartDocW(m_dc, &doc);
  ASSERT_GT(job, 0);
  DWORD jobId = 0;
  EXPECT_EQ(Escape(Otrender::RZLESC_GET_JOBID, 0, nullptr, sizeof jobId, &jobId), 1);
  EXPECT_EQ(jobId, static_cast<DWORD>(job));
  EXPECT_GT(AbortDoc(m_dc), 0);
}

TEST_F(DcEscapes, PrivateEscapesReachTheirOwnDispatcher) {
  // The private escapes answer their own query with a 32-bit code; the
  // header-footer one is not offered.
  const DWORD jobData = Otrender::QMFESC_JOBDATA;
  EXPECT_EQ(Escape(Otrender::kEscQueryEscSupport, sizeof jobData, &jobData, 0, nullptr), 1);
  const DWORD headerFooter = Otrender::QMFESC_HEADERFOOTER;
  EXPECT_EQ(Escape(Otrender::kEscQueryEscSupport, sizeof headerFooter, &headerFooter, 0, nullptr), 0);
  // Before the document: the job data will come by escape.
  const DWORD start[2] = {1, 0};
  EXPECT_EQ(Escape(Otrender::QMFESC_DOCSTART, sizeof start, start, 0, nullptr), 1);
}

}  // namespace
