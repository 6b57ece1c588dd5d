#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PaperTray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/DocMon.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclEmitter.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/store/PageStore.h"
#include "tests/support/FixedClock.h"
#include "testdata/docmon/DocMonFake.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"
#include <windows.h>

namespace {

using namespace Otrender;

HANDLE JobSequenceOpen(const WString& path, DWORD share) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

uintmax_t JobSequenceSize(const WString& path) {
  std::error_code error;
  return std::filesystem::file_size(pal::MapPath(path.c_str()), error);
}

// The security-marking route's file holds the whole job: deleted when it
// can be, else emptied before its name is left for the purge.
TEST(JobSequence, SecurityFileIsDeletedOrEmptied) {
  ottest::ScopedMachineRoot root;
  CreateDirectoryW(W("C:\\"), nullptr);
  const WString name = W("C:\\secure.tmp");
  for (bool held : {false, true}) {
    HANDLE file = JobSequenceOpen(name, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "PASSCODE=4711", 13, &written, nullptr));
    if (!held) CloseHandle(file);
    WString path = name;
    EXPECT_EQ(SeqReleaseSecurityFile(path), 0);
    EXPECT_TRUE(path.empty());
    if (held) {
      EXPECT_EQ(JobSequenceSize(name), 0u) << "the job's bytes stay on the disk";
      CloseHandle(file);
      DeleteFileW(name.c_str());
    } else {
      EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
  WString none;
  EXPECT_EQ(SeqReleaseSecurityFile(none), 0);
}

// The monitor runs once per job and its client is released with it; a
// client the monitor no longer knows is a failed release, and forgotten too.
TEST(JobSequence, DocMonitorRunsOnceAndReleasesItsClient) {
  ottest::ScopedMachineRoot root;
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so"));
  ottest::OutputEngineDouble engine;
  engine.job.docMonClient = Otpf::DocMonInitializeSimple(0);
  ASSERT_NE(engine.job.docMonClient, nullptr);
  EXPECT_EQ(SeqRunDocMonitor(engine), 0);
  EXPECT_EQ(engine.job.docMonClient, nullptr);
  EXPECT_EQ(Otpf::DocMonUseCount(), 0);
  EXPECT_EQ(SeqRunDocMonitor(engine), 0) << "a second run has no client";
  std::vector<std::string> calls = ottest::DocMonFakeCalls();
  std::erase_if(calls, [](const std::string& call) {
    return call.rfind("TdmExec", 0) != 0 && call.rfind("TdmUnInit", 0) != 0;
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"TdmExecDocMon", "TdmUnInitializeDocMon"}));

  int stale = 0;
  engine.job.docMonClient = &stale;
  EXPECT_EQ(SeqRunDocMonitor(engine), -1);
  EXPECT_EQ(engine.job.docMonClient, nullptr);
}

void JobSequenceAttach(Otpf::CJobInfoRecord& record, size_t index, const std::string& bytes) {
  ASSERT_TRUE(record.SetAttachment(index, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
}

std::string JobSequenceBlock(const std::vector<BYTE>& block) { return std::string(block.begin(), block.end()); }

// The job begin copies the record's security-marking blocks and reads the
// print modes with the security-marking modes on only while the second
// block is there; the property keeps its own value afterwards.
TEST(JobSequence, BeginJobCopiesSecurityBlocksAroundThePrintModes) {
  ottest::ScopedMachineRoot root;
  for (bool second : {true, false}) {
    ottest::OutputEngineDouble engine;
    engine.UsePlainJobProperties();
    engine.properties[8205] = 0x01030000;
    engine.properties[1339] = 5;
    engine.jobDataValues[0] = 7;
    engine.jobDataValues[1] = 9;
    JobSequenceAttach(*engine.jobRecord, 2, "SEAL-FIRST");
    if (second) JobSequenceAttach(*engine.jobRecord, 3, "SEAL-SECOND");
    EXPECT_EQ(SeqBeginJob(engine), 0);
    EXPECT_EQ(engine.layoutRecordsApplied, 1);
    EXPECT_EQ(engine.colorSetups, 1);
    EXPECT_EQ(engine.printModesVersion, 0x01020018u) << "the print modes get the limited version";
    EXPECT_EQ(engine.printModesSecurity, second ? 1u : 5u);
    EXPECT_EQ(engine.properties[1339], 5u);
    EXPECT_EQ(JobSequenceBlock(engine.job.securityBlocks[0]), "SEAL-FIRST");
    EXPECT_EQ(JobSequenceBlock(engine.job.securityBlocks[1]), second ? "SEAL-SECOND" : "");
    EXPECT_EQ(engine.job.securityValues[1], 9u);
    // The copies are the job's own: the record may go first.
    engine.jobRecord.reset();
    EXPECT_EQ(JobSequenceBlock(engine.job.securityBlocks[0]), "SEAL-FIRST");
  }
}

// The job begin reads the first page's tray ahead of it: a printed front
// cover of a one-sided job is left for the first page, which takes it from
// the cover tray and leaves the next page on the job's tray.
TEST(JobSequence, BeginJobLeavesAPrintedCoverToTheFirstPage) {
  ottest::ScopedMachineRoot root;
  ottest::OutputEngineDouble engine;
  engine.UsePlainJobProperties();
  engine.properties[457] = 2;  // the driver's tray
  engine.properties[265] = 3;
  engine.settings.sides = 1;
  engine.settings.frontCoverMode = 1;
  engine.settings.coverTray = 4;
  ASSERT_EQ(SeqBeginJob(engine), 0);
  EXPECT_EQ(engine.settings.frontCoverMode, 1);
  uint16_t tray = 0;
  ASSERT_EQ(SeqGetInputTray(engine, tray), 0);
  EXPECT_EQ(tray, 4) << "the first page: the cover";
  engine.state.sideCounter = 1;
  ASSERT_EQ(SeqGetInputTray(engine, tray), 0);
  EXPECT_EQ(tray, 3) << "the second page: the job's tray";
}

// Every step of the job begin runs whatever failed before it.
TEST(JobSequence, BeginJobFailuresDoNotStopTheSetUp) {
  ottest::ScopedMachineRoot root;
  const struct {
    const char* name;
    void (*spoil)(ottest::OutputEngineDouble&);
  } cases[] = {
      {"no record", [](ottest::OutputEngineDouble& e) { e.jobRecord.reset(); }},
      {"print modes", [](ottest::OutputEngineDouble& e) { e.failPrintModes = true; }},
      {"colour set-up", [](ottest::OutputEngineDouble& e) { e.failColorSetup = true; }},
  };
  for (const auto& c : cases) {
    ottest::OutputEngineDouble engine;
    engine.UsePlainJobProperties();
    engine.properties[20] = 300;
    EXPECT_EQ(SeqBeginJob(engine), 0) << c.name << ": the job begins when nothing is spoilt";
    engine.colorSetups = 0;
    engine.layout.resolutionX = 0;
    engine.state.physicalPage = 0;
    c.spoil(engine);
    EXPECT_EQ(SeqBeginJob(engine), -1) << c.name;
    EXPECT_EQ(engine.colorSetups, 1) << c.name;
    EXPECT_EQ(engine.layout.resolutionX, 300) << c.name;
    EXPECT_EQ(engine.state.physicalPage, 1) << c.name;
  }
}

// The release wipes what the job kept and forgets it, and reports a client
// the monitor no longer knows; the colour set-up goes first.
TEST(JobSequence, FreeJobResourcesForgetsWhatTheJobKept) {
  ottest::ScopedMachineRoot root;
  CreateDirectoryW(W("C:\\"), nullptr);
  ottest::OutputEngineDouble engine;
  engine.job.securityBlocks[0].assign(4, 0x5A);
  engine.job.securityValues[0] = 3;
  engine.job.securityFile = W("C:\\route.tmp");
  HANDLE file = JobSequenceOpen(engine.job.securityFile, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  engine.properties[1343] = 0;  // no add-in: the writer keeps a glyph memory pool
  engine.writer = RzlCreateWriter(engine, engine, 4096);
  ASSERT_TRUE(engine.writer && engine.writer->pool);
  EXPECT_EQ(SeqFreeJobResources(engine), 0);
  EXPECT_EQ(engine.colorReleases, 1);
  // What the engine keeps outside sequencing goes in the engine's order,
  // the writer with its glyph memory pool among it.
  const std::vector<std::string> order = {
      "colour",        "work block 0", "image work file",   "pending images",   "transposition",
      "writer",        "compressor",   "header and footer", "work block 1",     "job summary list"};
  EXPECT_EQ(engine.releases, order);
  EXPECT_EQ(engine.writer, nullptr);
  EXPECT_TRUE(engine.job.securityBlocks[0].empty());
  EXPECT_EQ(engine.job.securityValues[0], 0u);
  EXPECT_TRUE(engine.job.securityFile.empty());
  EXPECT_EQ(GetFileAttributesW(W("C:\\route.tmp")), INVALID_FILE_ATTRIBUTES);

  // A stale monitor client and a transposition record with a size but no
  // block fail the release; every later step still runs.
  int stale = 0;
  engine.job.docMonClient = &stale;
  engine.transposeSize = 64;
  engine.job.securityBlocks[1].assign(2, 0x33);
  engine.releases.clear();
  EXPECT_EQ(SeqFreeJobResources(engine), -1);
  EXPECT_EQ(engine.job.docMonClient, nullptr);
  EXPECT_EQ(engine.colorReleases, 2);
  EXPECT_EQ(engine.releases, order);
  EXPECT_TRUE(engine.job.securityBlocks[1].empty());
  engine.releases.clear();
  EXPECT_EQ(SeqFreeJobResources(engine), 0) << "nothing left to fail";
}

// The trace's local time and its elapsed milliseconds come from the job
// header's clock: a test that replaces it controls both.
TEST(JobSequence, TraceTimeAndTicksFollowTheJobHeaderClock) {
  ottest::ScopedMachineRoot root;
  const ottest::ScopedEnv zone("TZ", "UTC");
  ottest::g_now = 1765000000;  // 2025-12-06 05:46:40 UTC
  Otpf::SetJclClock(ottest::FixedClock);
  ottest::OutputEngineDouble engine;
  engine.stream = std::make_unique<OutStream>();
  engine.stream->sinkMode = kSinkFile;
  engine.stream->host = &engine;
  engine.stream->records = &engine;
  engine.writer = RzlCreateWriter(engine, engine, 0);
  engine.port = W("P");
  engine.document = W("D");
  EXPECT_EQ(SeqTrace(engine, engine, nullptr, kTraceRestartClock), 0);
  ottest::g_now += 7;
  EXPECT_EQ(SeqTrace(engine, engine, "x", kTraceElapsed | kTraceEnvironment), 0);
  Otpf::SetJclClock(nullptr);
  const std::string written(reinterpret_cast<const char*>(engine.stream->buffer), engine.stream->fill);
  EXPECT_NE(written.find("\"[2025,12/06,05:46:47][D][P][7000ms]x\""), std::string::npos) << written;
}

// Document and port names come from applications and users: one that
// carries a universal exit, a quote or a line end would end the trace
// record's text and put PJL of its own in the job body. Such a name is left
// out of the record; a plain one is written as it is.
TEST(JobSequence, TraceRecordsCarryNoNameThatWouldLeaveTheirText) {
  ottest::ScopedMachineRoot root;
  struct Case {
    const char16_t* document;
    const char16_t* port;
    const char* expected;
  };
  const Case cases[] = {
      {u"u\x1B%-12345X@PJL SET COPIES=99", u"FILE:", "[][FILE:]"},
      {u"report\" done", u"FILE:", "[][FILE:]"},
      {u"line\r\n@PJL ENTER LANGUAGE=PCL", u"FILE:", "[][FILE:]"},
      {u"tab\there", u"FILE:", "[][FILE:]"},
      {u"Quarterly report.pdf", u"LPT1\x1B%-12345X", "[Quarterly report.pdf][]"},
      {u"[brackets] and 100%", u"FILE:", "[[brackets] and 100%][FILE:]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ottest::OutputEngineDouble engine;
    engine.stream = std::make_unique<OutStream>();
    engine.stream->sinkMode = kSinkFile;
    engine.stream->host = &engine;
    engine.stream->records = &engine;
    engine.writer = RzlCreateWriter(engine, engine, 0);
    engine.port = c.port;
    engine.document = c.document;
    ASSERT_EQ(SeqTrace(engine, engine, "x", kTraceEnvironment), 0);
    const std::string written(reinterpret_cast<const char*>(engine.stream->buffer), engine.stream->fill);
    EXPECT_NE(written.find(std::string(c.expected) + "x\""), std::string::npos) << written;
    EXPECT_EQ(written.find('\x1B'), std::string::npos) << written;
    EXPECT_EQ(written.find("@PJL"), std::string::npos) << written;
    EXPECT_EQ(written.find('\n'), std::string::npos) << written;
  }
}

// A job stored under a name ends with its header, its first stored page
// with the page begin, EF and the job's end; into a file of its own unless
// an escape named one, which is closed and the stream back on the printer.
TEST(JobSequence, StoredDocumentEndsIntoItsFile) {
  ottest::ScopedMachineRoot root;
  CreateDirectoryW(W("C:\\"), nullptr);
  for (bool ownFile : {false, true}) {
    ottest::OutputEngineDouble engine;
    engine.stream = std::make_unique<OutStream>();
    engine.stream->sinkMode = kSinkFile;
    engine.stream->host = &engine;
    engine.stream->records = &engine;
    engine.writer = RzlCreateWriter(engine, engine, 0);
    engine.settings.saveMode = 1;
    engine.settings.colorMode = 2;
    engine.strings[338] = W("FORM");
    // The page is still being recorded when the document ends.
    engine.state.flags |= kSeqJobBegun;
    WorkFileInit(engine.stream->workFile, 0, nullptr, &engine);
    ASSERT_EQ(PageStoreBeginJob(engine, 3, 4), 0);
    ASSERT_EQ(PageStoreBeginPage(engine, 3, 2, kStoreKept | kStorePageBeginItem, 0, 0, 0), 0);
    ASSERT_EQ(OutWrite(engine.stream.get(), 12, "<page three>"), 12);
    if (ownFile) engine.outputFile = W("C:\\stored.rzl");
    EXPECT_EQ(SeqEndStoredDocument(engine), 0) << ownFile;
    EXPECT_EQ(engine.state.storedPages, 1);
    std::vector<std::string> calls = {"side 3 mode 2", "replay 3 flags 1"};
    if (ownFile) calls.insert(calls.begin(), "make file");
    EXPECT_EQ(engine.storeCalls, calls);
    std::string bytes(reinterpret_cast<const char*>(engine.stream->buffer), engine.stream->fill);
    if (ownFile) {
      EXPECT_EQ(engine.stream->file, INVALID_HANDLE_VALUE);
      EXPECT_EQ(engine.stream->sinkMode, kSinkPrinter);
      EXPECT_TRUE(bytes.empty()) << "flushed into the file";
      std::ifstream in(pal::MapPath(engine.outputFile.c_str()), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t header = bytes.find("@PJL JOB");
    const size_t name = bytes.find("FORM");
    const size_t page = bytes.find("<page three>");
    const size_t eof = bytes.find("@PJL EOJ");
    EXPECT_TRUE(header < name && name < page && page < eof && eof != std::string::npos) << ownFile;
    EXPECT_EQ(bytes.find("EndJob"), bytes.rfind("EndJob"));
  }
}

}  // namespace
