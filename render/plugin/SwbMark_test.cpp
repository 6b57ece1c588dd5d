// A marked job from its job data to the spooler: the fake marking module
// installed for the sample printer, the job's data sent by escape with the
// marking blocks, the job printed, and the spooler's jobs read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string_view>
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
#include "pf/jcl/JclEmitter.h"
#include "testdata/docmon/DocMonFake.h"
#include "testdata/sealwright/SwbFake.h"
#include "tests/support/EngineModelDouble.h"
#include "tests/support/JobDataSender.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ScopedEnv.h"

namespace Otrender {
namespace {

// A file that cannot be opened reads as an empty string; SpoolerJobs counts on that to pass over
// ids without a job.
std::string SwbMarkReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SwbMarkRun : public ottest::MachineRootTest {
 protected:
  // Each test calls this itself, since the marking library and the printer's name vary. The steps
  // build on one another: the printer and the fake module come first, then the spooler job whose
  // id the print uses, then the device and its engine. A failed ASSERT leaves Open but does not by
  // itself stop the test that called it.
  void Open(const char* library = "libOtSwbDrvIF.so", const WString& name = W("S1")) {
    ASSERT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver), ERROR_SUCCESS);
    ASSERT_TRUE(ottest::InstallSwbFake(true, library));
    ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_1", "\"OT MultiOffice 4500\""));
    // The failure test opens several times under one machine root, so the call log of the round
    // before has to go.
    std::remove((pal::MachineRoot() + "/otswb-calls.log").c_str());
    m_printer = std::make_unique<ottest::ScopedPrinter>(name, PRINTER_ACCESS_USE);
    DOC_INFO_1W doc{const_cast<LPWSTR>(W("marked")), nullptr, const_cast<LPWSTR>(W("RAW"))};
    m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(m_jobId, 0u);
    m_pdev = m_enabler.EnableWithEngine(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
    // The hooks are handed just a surface. Its dhpdev leads to this DEVOBJ, and pdevOEM from there
    // to the plug-in's device.
    m_devobj.pdevOEM = m_pdev.get();
    m_devobj.hPrinter = m_printer->Get();
    // The core's enable holds the printer's string module: the marking
    // module is told its language.
    DWORD needed = 0;
    // With no buffer this call serves to ask for the size, so its result is not checked; the
    // second call fetches the data.
    GetPrinterDriverW(m_printer->Get(), nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(m_printer->Get(), nullptr, 2, info.data(), needed, &needed));
    WString strings = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath;
    // Keeps the folder with its closing backslash, so the driver's file name is replaced by the
    // string module's. Without a backslash, npos + 1 wraps to 0 and the bare file name is left.
    strings.resize(strings.rfind(u'\\') + 1);
    strings += W("otstr.dll");
    m_strings = LoadLibraryExW(strings.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_strings, nullptr);
    // The module is lent to the engine; the fixture keeps the ownership and frees it in TearDown.
    m_pdev->Engine()->resourceModule = m_strings;
    // One page a sheet, whatever the printer's defaults say.
    const DWORD onePage = 1;
    ASSERT_EQ(PropSetValue(295, m_pdev->Engine(), &onePage), 0);
    m_surface.iType = STYPE_DEVICE;
    m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
  }
  // Runs more than once in the failure test, before each Open and again at the end, so every step
  // must bear members that are already empty. The device goes before the printer handle it was
  // enabled with.
  void TearDown() override {
    if (m_pdev) {
      // Cleared before the engine is released, so that it does not keep a handle to the module
      // freed below.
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
    // Sends the calls in the order of a real print: document start, job data, page, document end.
    // The steps before the end are checked here by EXPECT, so the returned value speaks for
    // DrvEndDoc alone, which is where a failed marking shows.
    const ottest::SenderEscape send = [this](DWORD code, DWORD inSize, const void* in, DWORD outSize, void* out) {
      return static_cast<int>(DrvEscape(&m_surface, code, inSize, const_cast<void*>(in), outSize, out));
    };
    EXPECT_EQ(ottest::SendDocStart(send), 1);
    EXPECT_TRUE(UNI::OEMStartDoc(&m_surface, const_cast<LPWSTR>(W("marked")), m_jobId));
    Otpf::CJobInfoRecord record;
    record.SetItemBytes(Otpf::kJobItemJobId, &m_jobId, sizeof m_jobId);
    record.Build(m_printer->Get());
    // Set after Build, so that this name is the last one written to the record.
    record.SetItemString(Otpf::kJobItemUser, std::string(256, 'u').c_str());
    std::vector<BYTE> values(8, 0);
    values[0] = 1;
    // One byte carries the count, so a value above 255 would lose its upper part; the tests use 1
    // to 3.
    values[4] = static_cast<BYTE>(outputs);
    // The lengths of blocks 0x2005 and 0x2006 matter more than their filler: the first test finds
    // them again as "SetSWBSettings 16 8".
    const std::vector<BYTE> block = ottest::BuildJobDataBlock({ottest::SerializedJobRecord(record),
                                                               {0x2005, std::vector<BYTE>(16, 'A')},
                                                               {0x2006, std::vector<BYTE>(8, 'B')},
                                                               {0x2007, values}});
    EXPECT_EQ(ottest::SendJobData(send, block), 1);
    EXPECT_TRUE(UNI::OEMStartPage(&m_surface));
    // Nothing is drawn on this page, so its start is asked for outright.
    EXPECT_EQ(JobEnsurePageStarted(m_pdev->Engine()), 0);
    EXPECT_TRUE(UNI::OEMSendPage(&m_surface));
    return DrvEndDoc(&m_surface, 0);
  }
  // Every job file of the spooler after the main job ended, by job id.
  std::vector<std::string> SpoolerJobs() {
    // The main job is ended first, so that its file is complete when read. A test can therefore
    // call this once for each Open.
    EXPECT_TRUE(EndDocPrinter(m_printer->Get()));
    std::vector<std::string> jobs;
    // Side jobs get later ids than the main job, so eight ids from it on are tried: for main job 5
    // these are 5 to 12. Empty ones are skipped, so a position in the result is not an offset from
    // the main id.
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
  // Holds a bare pointer to the object m_pdev owns; after a TearDown it is stale until Open sets
  // it again.
  DEVOBJ m_devobj{};
  SURFOBJ m_surface{};
  HMODULE m_strings = nullptr;
};

TEST_F(SwbMarkRun, OneOutputGoesToTheMainJob) {
  Open();
  // The fake's number of outputs is set apart from the number in the job data; here the two agree,
  // and the failure test lets them differ.
  const ottest::ScopedEnv outputs("OT_FAKE_SWB_OUTPUTS", "1");
  ASSERT_TRUE(PrintMarkedJob(1));
  const std::vector<std::string> jobs = SpoolerJobs();
  ASSERT_EQ(jobs.size(), 1u);
  // rfind with position 0 tests for a prefix: the marked output must begin the job's file, while
  // the PJL may stand anywhere in it.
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
  // A count back at zero shows that the marking module was let go after the job.
  EXPECT_EQ(ottest::SwbFakeLoads(), 0);
}

TEST_F(SwbMarkRun, SeveralOutputsGoOutAsRawSideJobs) {
  Open();
  const ottest::ScopedEnv outputs("OT_FAKE_SWB_OUTPUTS", "2");
  ASSERT_TRUE(PrintMarkedJob(2));
  const std::vector<std::string> jobs = SpoolerJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].rfind("OTSWB-OUTPUT 1\n", 0), 0u);
  // The second output has a spooler job of its own; the first still went out under the main job.
  EXPECT_EQ(jobs[1].rfind("OTSWB-OUTPUT 2\n", 0), 0u);
}

// The record the fake client was last given: its head, then block B.
struct SwbMarkMonitored {
  Otpf::DocMonRecordHead head;
  Otpf::DocMonDestinationEntry entry;
};

// Answers false and leaves the record as it was when the file is missing or has another length.
// The exact comparison also refuses a record with two destination entries.
bool SwbMarkReadRecord(SwbMarkMonitored& record) {
  const std::string bytes = ottest::ReadRootFile("tdmapi-dataex.bin");
  if (bytes.size() != sizeof record.head + sizeof record.entry) return false;
  std::memcpy(&record.head, bytes.data(), sizeof record.head);
  std::memcpy(&record.entry, bytes.data() + sizeof record.head, sizeof record.entry);
  return true;
}

bool SwbMarkCalled(const std::vector<std::string>& calls, const std::string& prefix) {
  for (const std::string& line : calls)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(SwbMarkRun, WithoutMonitoringTheOutputsCarryNoFacts) {
  // The client is installed, but the sample printer does not report
  // marked outputs (property 1321).
  Open();
  ASSERT_TRUE(ottest::InstallDocMonFake());
  const ottest::ScopedEnv outputs("OT_FAKE_SWB_OUTPUTS", "2");
  const ottest::ScopedEnv clientId("OT_FAKE_TDM_CLIENT_ID", "CL7");
  ASSERT_TRUE(PrintMarkedJob(2));
  EXPECT_EQ(SpoolerJobs().size(), 2u);
  const std::vector<std::string> calls = ottest::SwbFakeCalls();
  EXPECT_TRUE(SwbMarkCalled(calls, "AddSW 1 none"));
  EXPECT_TRUE(SwbMarkCalled(calls, "AddSW 2 none"));
  // "none" alone could also come from a record that failed; the missing call shows that none was
  // tried.
  EXPECT_FALSE(SwbMarkCalled(ottest::DocMonFakeCalls(), "TdmSetTdmDataEx"));
}

TEST_F(SwbMarkRun, AFailedMarkingFailsTheEndOfTheDocument) {
  struct Case {
    const char* what;
    const char* library;
    const char* name;
    const char* value;
    DWORD outputs;
  };
  // The last row fails through its library, not through its variable, which is there to fill the
  // columns. The other rows keep the usual library and steer it by the environment.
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
    // Gives each round a printer of its own, F1 to F5. A single digit is counted up, so more than
    // nine rows would run past '9'.
    ++name[1];
    Open(c.library, name);
    const ottest::ScopedEnv change(c.name, c.value);
    EXPECT_FALSE(PrintMarkedJob(c.outputs));
    bool added = false;
    for (const std::string& line : ottest::SwbFakeCalls()) added |= line.rfind("AddSW", 0) == 0;
    // Nothing is marked before the settings pass succeeded.
    if (std::strcmp(c.library, "libOtSwbDrvIF.so") == 0) {
      EXPECT_FALSE(added);
    }
    EXPECT_EQ(ottest::SwbFakeLoads(), 0);
    // SpoolerJobs is not called here, so the main job is ended by hand before the next TearDown
    // closes the printer.
    EndDocPrinter(m_printer->Get());
  }
}

// The facts of a delayed job against a fixed clock at 10:30 UTC.
class SwbMarkFacts : public ottest::MachineRootTest {
 protected:
  // Cuts the time back to midnight and adds 37800 seconds: 1700000000 is 80000 seconds into its
  // day, so midnight is 1699920000 and the clock stands at 1699957800. It reads 10:30 only in UTC,
  // hence m_zone.
  static time_t FixedClock() { return 1700000000 - 1700000000 % 86400 + 10 * 3600 + 30 * 60; }
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    Otpf::SetJclClock(&FixedClock);
    ASSERT_TRUE(ottest::InstallDocMonFake());
  }
  void TearDown() override {
    // The clock is set for the whole process; left in place it would stand still for later tests
    // too.
    Otpf::SetJclClock(nullptr);
    ottest::MachineRootTest::TearDown();
  }
  // The structure starts zeroed, so the copied texts are terminated and the fields not named here
  // are 0. The hour and minute count for kind 5 alone.
  static SwbJobFacts Job(UINT32 kind, int hour, int minute) {
    SwbJobFacts job{};
    std::strcpy(job.printer, "P1");
    std::strcpy(job.port, "IP_10.0.0.5");
    std::strcpy(job.user, "ann");
    std::strcpy(job.document, "report");
    std::strcpy(job.text, "Main tray");
    job.kind = kind;
    job.flag = 1;
    job.delayHour = hour;
    job.delayMinute = minute;
    return job;
  }

  const ottest::ScopedTimeZone m_zone{"UTC"};
  const ottest::ScopedEnv m_clientId{"OT_FAKE_TDM_CLIENT_ID", "CL7"};
};

TEST_F(SwbMarkFacts, ADelayedTimeEarlierTodayCountsForTomorrow) {
  struct Case {
    const char* what;
    int hour;
    int minute;
    INT32 delay;
  };
  // Counted from 10:30. 9:15 is 75 minutes past, so a day less 4500 seconds gives 81900; 11:00
  // gives 1800; midnight is 13.5 hours ahead, 48600. The very minute must give 0, not a whole day.
  const Case cases[] = {
      {"earlier today", 9, 15, 86400 - 75 * 60},
      {"this very minute", 10, 30, 0},
      {"later today", 11, 0, 30 * 60},
      {"just after midnight", 0, 0, 13 * 3600 + 30 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char facts[kSwbFactsSize];
    Otpf::DocMonHandle client = nullptr;
    const SwbJobFacts job = Job(5, c.hour, c.minute);
    ASSERT_EQ(SwbFormatJobFacts(&client, facts, &job), 1);
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(facts, "CL7.JOB-0017");
    SwbMarkMonitored record{};
    ASSERT_TRUE(SwbMarkReadRecord(record));
    EXPECT_EQ(record.entry.type, 5u);
    // The record's time is the clock's, and the delay counts from it.
    EXPECT_EQ(record.entry.value, static_cast<UINT32>(FixedClock()));
    EXPECT_EQ(record.entry.delay, c.delay);
    EXPECT_EQ(record.entry.staple, 1u);
    EXPECT_STREQ(record.entry.textC, "IP_10.0.0.5");
    EXPECT_STREQ(record.entry.textE, "report");
    // The names cross over: the job's text arrives in the entry's document field, and the job's
    // document name in textE.
    EXPECT_STREQ(record.entry.document, "Main tray");
    EXPECT_STREQ(record.head.textA, "IP_10.0.0.5");
    EXPECT_STREQ(record.head.textB, "P1");
    EXPECT_STREQ(record.head.user, "ann");
    // On success the client belongs to the caller. Left open, it would show in the use count at
    // the end of the test.
    Otpf::DocMonUninitialize(client);
  }
  // Other kinds carry no delay.
  char facts[kSwbFactsSize];
  Otpf::DocMonHandle client = nullptr;
  // The same 9:15 gave 81900 under kind 5; under kind 3 it must be ignored.
  const SwbJobFacts job = Job(3, 9, 15);
  ASSERT_EQ(SwbFormatJobFacts(&client, facts, &job), 1);
  SwbMarkMonitored record{};
  ASSERT_TRUE(SwbMarkReadRecord(record));
  EXPECT_EQ(record.entry.delay, 0);
  Otpf::DocMonUninitialize(client);
  EXPECT_EQ(Otpf::DocMonUseCount(), 0);
}

TEST_F(SwbMarkFacts, FactsThatCannotBeMadeLeaveNoClient) {
  struct Case {
    const char* what;
    const char* variable;
    const char* value;
    int result;
  };
  // The results tell the causes apart: 5 for a text that does not fit, 3 for a client that fails
  // at any of its steps. A null job, tried further down, answers 6.
  const Case cases[] = {
      {"a facts text of 48 bytes", "OT_FAKE_TDM_CLIENT_ID", "C234567890123456789012345678901234567890", 5},
      {"no identifiers", "OT_FAKE_TDM_ID_FAILS", "1", 3},
      {"the record refused", "OT_FAKE_TDM_SETDATA_FAILS", "1", 3},
      {"no client", "OT_FAKE_TDM_INIT_FAILS", "1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ottest::ScopedEnv change(c.variable, c.value);
    // A recognisable text, to show that the caller's buffer is written on success alone.
    char facts[kSwbFactsSize] = "untouched";
    Otpf::DocMonHandle client = nullptr;
    const SwbJobFacts job = Job(0, 0, 0);
    EXPECT_EQ(SwbFormatJobFacts(&client, facts, &job), c.result);
    EXPECT_EQ(client, nullptr);
    EXPECT_STREQ(facts, "untouched");
    // The caller got no handle to let go, so a client started before the failure must have been
    // released inside the call.
    EXPECT_EQ(Otpf::DocMonUseCount(), 0);
  }
  // A job text of 80 bytes does not fit its field.
  SwbJobFacts job = Job(0, 0, 0);
  // Fills the array to its last byte and leaves no terminator, so the length has to be found
  // within the array's bounds.
  std::memset(job.text, 'x', sizeof job.text);
  char facts[kSwbFactsSize];
  Otpf::DocMonHandle client = nullptr;
  EXPECT_EQ(SwbFormatJobFacts(&client, facts, &job), 5);
  EXPECT_EQ(SwbFormatJobFacts(&client, facts, nullptr), 6);
  EXPECT_EQ(Otpf::DocMonUseCount(), 0);
}

// The facts of an output from the settings of an engine over a model
// double: the monitor on (8201) and the printer reporting (1321).
struct SwbMarkEngine {
  ottest::EngineOverDouble engine;
  SwbJobStrings strings{};
  SwbMarkEngine() {
    engine.model->numbers[8201] = 1;
    engine.model->numbers[1321] = 1;
    engine.model->numbers[326] = 1;
    engine.model->options["OutputBin"] = "Main";
    // The facts take the name up to the carriage return: this one is expected back as "Main tray".
    engine.model->optionNames[{"OutputBin", "Main"}] = u"Main tray\rface down";
    std::u16string_view document = u"report";
    std::u16string_view user = u"ann";
    // Copies no terminator; the zeroed strings supply it.
    std::copy(document.begin(), document.end(), strings.document);
    std::copy(user.begin(), user.end(), strings.user);
  }
  // The facts of output 2 (index 1); the client is let go at once.
  std::string Facts(bool* recorded = nullptr) {
    // The log is dropped first, so that `recorded` tells of this call and not of an earlier one.
    std::remove((pal::MachineRoot() + "/tdmapi-calls.log").c_str());
    Otpf::DocMonHandle client = nullptr;
    const std::unique_ptr<char[]> facts = SwbBuildOutputRecord(&engine.context, 1, &strings, &client);
    // The facts and the client come together or not at all; one without the other would be a leak
    // or a text with no client behind it.
    EXPECT_EQ(facts != nullptr, client != nullptr);
    if (client != nullptr) Otpf::DocMonUninitialize(client);
    EXPECT_EQ(Otpf::DocMonUseCount(), 0);
    if (recorded != nullptr) *recorded = SwbMarkCalled(ottest::DocMonFakeCalls(), "TdmSetTdmDataEx");
    return facts ? std::string(facts.get()) : std::string("none");
  }
};

TEST_F(SwbMarkFacts, OutputsAfterTheFirstCarryTheJobsFacts) {
  SwbMarkEngine m;
  Otpf::DocMonHandle client = nullptr;
  // Index 0 is the first output, which travels in the main job and gets neither facts nor a
  // client.
  EXPECT_EQ(SwbBuildOutputRecord(&m.engine.context, 0, &m.strings, &client), nullptr);
  EXPECT_EQ(client, nullptr);
  bool recorded = false;
  EXPECT_EQ(m.Facts(&recorded), "CL7.JOB-0017");
  EXPECT_TRUE(recorded);
  SwbMarkMonitored record{};
  ASSERT_TRUE(SwbMarkReadRecord(record));
  EXPECT_EQ(record.entry.type, 0u);
  EXPECT_STREQ(record.entry.document, "Main tray");
  EXPECT_STREQ(record.entry.textE, "report");
  EXPECT_STREQ(record.entry.textD, "JOB-0017");
  EXPECT_EQ(record.entry.staple, 1u);
  EXPECT_STREQ(record.head.user, "ann");
  // A job stored in the printer is told by its save name, without the flag.
  m.engine.model->numbers[336] = 1;
  m.engine.model->texts[338] = u"Saved";
  // The text is made of the client's and the job's identifiers, so it stays the same; the change
  // shows in the record.
  EXPECT_EQ(m.Facts(), "CL7.JOB-0017");
  ASSERT_TRUE(SwbMarkReadRecord(record));
  EXPECT_EQ(record.entry.type, 8u);
  EXPECT_STREQ(record.entry.document, "Saved");
  EXPECT_EQ(record.entry.staple, 0u);
}

TEST_F(SwbMarkFacts, ADelayedJobsFactsCountTheSecondsToItsTime) {
  SwbMarkEngine m;
  // Setting 334 and the record count differently: value 4 here is type 5 in the record.
  m.engine.model->numbers[334] = 4;
  m.engine.model->numbers[451] = 9;  // 09:15, earlier than the clock's 10:30
  m.engine.model->numbers[452] = 15;
  EXPECT_EQ(m.Facts(), "CL7.JOB-0017");
  SwbMarkMonitored record{};
  ASSERT_TRUE(SwbMarkReadRecord(record));
  EXPECT_EQ(record.entry.type, 5u);
  EXPECT_EQ(record.entry.delay, 86400 - 75 * 60);
  EXPECT_STREQ(record.entry.document, "Main tray");
}

TEST_F(SwbMarkFacts, ADirectFaxDeviceMakesFactsOnlyWhenItSaysSo) {
  struct Case {
    const char* what;
    DWORD directFax;
    LONG faxFacts;  // property 381
    bool facts;
  };
  // Property 381 matters for a direct fax device alone, and there just the value 1 turns the facts
  // on: 2 counts as off, and a printer makes facts even at 0.
  const Case cases[] = {
      {"a printer", 0, 0, true},
      {"direct fax without the switch", 1, 0, false},
      {"direct fax with another value", 1, 2, false},
      {"direct fax with the switch", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwbMarkEngine m;
    m.engine.context.directFax = c.directFax;
    m.engine.model->numbers[381] = c.faxFacts;
    bool recorded = false;
    EXPECT_EQ(m.Facts(&recorded), c.facts ? "CL7.JOB-0017" : "none");
    EXPECT_EQ(recorded, c.facts);
  }
}

TEST_F(SwbMarkFacts, NoFactsWithoutMonitoringOrAJobText) {
  struct Case {
    const char* what;
    WORD property;
    LONG value;
  };
  const Case cases[] = {
      {"the monitor off", 8201, 0},
      {"the printer not reporting", 1321, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwbMarkEngine m;
    m.engine.model->numbers[c.property] = c.value;
    // Starts as true, so that the false expected below must have been written by Facts.
    bool recorded = true;
    EXPECT_EQ(m.Facts(&recorded), "none");
    EXPECT_FALSE(recorded);
  }
  // The output bin's name is the job's text: without it, no facts.
  SwbMarkEngine m;
  // The bin is still selected as "Main"; what is gone is its display name.
  m.engine.model->optionNames.clear();
  EXPECT_EQ(m.Facts(), "none");
  // A client that does not start makes none either.
  SwbMarkEngine again;
  const ottest::ScopedEnv initFails("OT_FAKE_TDM_INIT_FAILS", "1");
  EXPECT_EQ(again.Facts(), "none");
}

TEST(SwbMarkFields, AnsiFieldsAreCutWhole) {
  char field[4];
  // Four bytes hold three characters and the terminator, so "abcdef" ends as "abc".
  SwbCopyAnsiField(u"abcdef", field, sizeof field);
  EXPECT_STREQ(field, "abc");
  SwbCopyAnsiField(u"ab", field, sizeof field);
  EXPECT_STREQ(field, "ab");
  // A null source must still write the terminator, or the "ab" of the call before would remain.
  SwbCopyAnsiField(nullptr, field, sizeof field);
  EXPECT_STREQ(field, "");
}

}  // namespace
}  // namespace Otrender
