// A marked job from its job data to the spooler: the fake marking module
// installed for the sample printer, the job's data sent by escape with the
// marking blocks, the job printed, and the spooler's jobs read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <winspool.h>
#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include "render/base/PropertyStore.h"
#include "render/engine/JobControl.h"
#include "render/engine/SwbMark.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/Hooks.h"
#include "render/plugin/OemPDEV.h"
#include "testdata/sealwright/SwbFake.h"
#include "tests/support/JobDataSender.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"

namespace Otrender {
namespace {

// An environment switch of the fake for one test.
class SwbMarkSwitch {
 public:
  SwbMarkSwitch(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
  ~SwbMarkSwitch() { unsetenv(m_name); }

 private:
  const char* m_name;
};

std::string SwbMarkReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SwbMarkRun : public ottest::MachineRootTest {
 protected:
  void Open(const char* library = "libOtSwbDrvIF.so", const WString& name = W("S1")) {
    ASSERT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver), ERROR_SUCCESS);
    ASSERT_TRUE(ottest::InstallSwbFake(true, library));
    ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_1", "\"OT MultiOffice 4500\""));
    std::remove((pal::MachineRoot() + "/otswb-calls.log").c_str());
    m_printer = std::make_unique<ottest::ScopedPrinter>(name, PRINTER_ACCESS_USE);
    DOC_INFO_1W doc{const_cast<LPWSTR>(W("marked")), nullptr, const_cast<LPWSTR>(W("RAW"))};
    m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(m_jobId, 0u);
    m_pdev = m_enabler.EnableWithEngine(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
    m_devobj.pdevOEM = m_pdev.get();
    m_devobj.hPrinter = m_printer->Get();
    // The core's enable holds the printer's string module: the marking
    // module is told its language.
    DWORD needed = 0;
    GetPrinterDriverW(m_printer->Get(), nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(m_printer->Get(), nullptr, 2, info.data(), needed, &needed));
    WString strings = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath;
    strings.resize(strings.rfind(u'\\') + 1);
    strings += W("otstr.dll");
    m_strings = LoadLibraryExW(strings.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_strings, nullptr);
    m_pdev->Engine()->resourceModule = m_strings;
    // One page a sheet, whatever the printer's defaults say.
    const DWORD onePage = 1;
    ASSERT_EQ(PropSetValue(295, m_pdev->Engine(), &onePage), 0);
    m_surface.iType = STYPE_DEVICE;
    m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
  }
  void TearDown() override {
    if (m_pdev) {
      if (m_pdev->Engine() != nullptr) m_pdev->Engine()->resourceModule = nullptr;
      ottest::SamplePdev::ReleaseEngine(m_pdev.get());
    }
    if (m_strings != nullptr) FreeLibrary(m_strings);
    m_strings = nullptr;
    m_pdev.reset();
    m_printer.reset();
  }
  // The job's data with the marking blocks, by escape, then one page.
  // Answers DrvEndDoc.
  BOOL PrintMarkedJob(DWORD outputs) {
    const ottest::SenderEscape send = [this](DWORD code, DWORD inSize, const void* in, DWORD outSize, void* out) {
      return static_cast<int>(DrvEscape(&m_surface, code, inSize, const_cast<void*>(in), outSize, out));
    };
    EXPECT_EQ(ottest::SendDocStart(send), 1);
    EXPECT_TRUE(UNI::OEMStartDoc(&m_surface, const_cast<LPWSTR>(W("marked")), m_jobId));
    Otpf::CJobInfoRecord record;
    record.SetItemBytes(Otpf::kJobItemJobId, &m_jobId, sizeof m_jobId);
    record.Build(m_printer->Get());
    record.SetItemString(Otpf::kJobItemUser, std::string(256, 'u').c_str());
    std::vector<BYTE> values(8, 0);
    values[0] = 1;
    values[4] = static_cast<BYTE>(outputs);
    const std::vector<BYTE> block = ottest::BuildJobDataBlock({ottest::SerializedJobRecord(record),
                                                               {0x2005, std::vector<BYTE>(16, 'A')},
                                                               {0x2006, std::vector<BYTE>(8, 'B')},
                                                               {0x2007, values}});
    EXPECT_EQ(ottest::SendJobData(send, block), 1);
    EXPECT_TRUE(UNI::OEMStartPage(&m_surface));
    EXPECT_EQ(JobEnsurePageStarted(m_pdev->Engine()), 0);
    EXPECT_TRUE(UNI::OEMSendPage(&m_surface));
    return DrvEndDoc(&m_surface, 0);
  }
  // Every job file of the spooler after the main job ended, by job id.
  std::vector<std::string> SpoolerJobs() {
    EXPECT_TRUE(EndDocPrinter(m_printer->Get()));
    std::vector<std::string> jobs;
    for (DWORD id = m_jobId; id < m_jobId + 8; ++id) {
      const std::string text = SwbMarkReadFile(pal::JobFilePath(id));
      if (!text.empty()) jobs.push_back(text);
    }
    return jobs;
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  DWORD m_jobId = 0;
  ottest::SamplePdev m_enabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
  DEVOBJ m_devobj{};
  SURFOBJ m_surface{};
  HMODULE m_strings = nullptr;
};

TEST_F(SwbMarkRun, OneOutputGoesToTheMainJob) {
  Open();
  SwbMarkSwitch outputs("OT_FAKE_SWB_OUTPUTS", "1");
  ASSERT_TRUE(PrintMarkedJob(1));
  const std::vector<std::string> jobs = SpoolerJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].rfind("OTSWB-OUTPUT 1\n", 0), 0u);
  EXPECT_NE(jobs[0].find("@PJL"), std::string::npos);
  const std::vector<std::string> calls = ottest::SwbFakeCalls();
  const auto called = [&](const std::string& prefix) {
    for (const std::string& line : calls)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(called("CreateHandle S1|OT MultiOffice 4500|QUILX|"));
  EXPECT_TRUE(called("SetSWBSettings 16 8"));
  // The 256-character user name is cut to 255 bytes in the record.
  EXPECT_TRUE(called("SetJobInfo 808 " + std::string(255, 'u') + "|"));
  EXPECT_TRUE(called("AddSW 1 none"));
  EXPECT_TRUE(called("ReleaseHandle"));
  EXPECT_EQ(ottest::SwbFakeLoads(), 0);
}

TEST_F(SwbMarkRun, SeveralOutputsGoOutAsRawSideJobs) {
  Open();
  SwbMarkSwitch outputs("OT_FAKE_SWB_OUTPUTS", "2");
  ASSERT_TRUE(PrintMarkedJob(2));
  const std::vector<std::string> jobs = SpoolerJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].rfind("OTSWB-OUTPUT 1\n", 0), 0u);
  EXPECT_EQ(jobs[1].rfind("OTSWB-OUTPUT 2\n", 0), 0u);
}

TEST_F(SwbMarkRun, AFailedMarkingFailsTheEndOfTheDocument) {
  struct Case {
    const char* what;
    const char* library;
    const char* name;
    const char* value;
    DWORD outputs;
  };
  const Case cases[] = {
      {"two outputs for a one-output job", "libOtSwbDrvIF.so", "OT_FAKE_SWB_OUTPUTS", "2", 1},
      {"a setting id inside a range without a pair", "libOtSwbDrvIF.so", "OT_FAKE_SWB_IDS", "0x3D5", 3},
      {"a setting id outside every range", "libOtSwbDrvIF.so", "OT_FAKE_SWB_IDS", "0x700", 3},
      {"the module refuses the job information", "libOtSwbDrvIF.so", "OT_FAKE_SWB_JOBINFO_FAILS", "1", 3},
      {"the module cannot mark", "libOtSwbDrvIFNoMarking.so", "OT_FAKE_SWB_UNUSED", "1", 3},
  };
  WCHAR name[] = W("F0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    ++name[1];
    Open(c.library, name);
    SwbMarkSwitch change(c.name, c.value);
    EXPECT_FALSE(PrintMarkedJob(c.outputs));
    bool added = false;
    for (const std::string& line : ottest::SwbFakeCalls()) added |= line.rfind("AddSW", 0) == 0;
    // Nothing is marked before the settings pass succeeded.
    if (std::strcmp(c.library, "libOtSwbDrvIF.so") == 0) {
      EXPECT_FALSE(added);
    }
    EXPECT_EQ(ottest::SwbFakeLoads(), 0);
    EndDocPrinter(m_printer->Get());
  }
}

TEST(SwbMarkFields, AnsiFieldsAreCutWhole) {
  char field[4];
  SwbCopyAnsiField(u"abcdef", field, sizeof field);
  EXPECT_STREQ(field, "abc");
  SwbCopyAnsiField(u"ab", field, sizeof field);
  EXPECT_STREQ(field, "ab");
  SwbCopyAnsiField(nullptr, field, sizeof field);
  EXPECT_STREQ(field, "");
}

}  // namespace
}  // namespace Otrender
