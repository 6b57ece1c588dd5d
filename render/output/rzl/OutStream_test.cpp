/*
 * Runs the stream against an engine double and a simulated spooler, file system and message box,
 * then compares the bytes that arrived in the job, the file or the work file with those written.
 * The fixture builds a fresh stream in mode 0, so each test attaches a sink before it expects
 * output. Faults and message box answers are set up before the write that meets them. Because
 * small writes stay buffered, many failures appear only at a flush, a mode change or a close.
 */
#include "render/output/rzl/OutStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/filefaults.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

constexpr const WCHAR* kSaved = W("C:\\Users\\saved.rzl");

// Opened in binary so that no byte is translated. A file that cannot be opened reads as an empty
// string.
std::string Contents(LPCWSTR path) {
  std::ifstream in(pal::MapPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text repeats every 23 characters. A lost or doubled run therefore shifts what follows unless
// its length is a multiple of 23; 2,048 is not, as it leaves 1. Seeds 'a' and 'A' run to 'w' and
// 'W', so their blocks share no character.
std::string Pattern(size_t n, char seed) {
  std::string text(n, 0);
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(seed + i % 23);
  return text;
}

class OutStreamTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    CreateDirectoryW(W("C:\\Users"), nullptr);
    m_engine.InstallPrinter(m_root.Path());
    // The double is passed twice because it serves both as the stream's host and as its job
    // records.
    m_engine.stream = OutCreateStream(m_engine, m_engine);
    ASSERT_NE(m_engine.stream, nullptr);
    m_stream = m_engine.stream.get();
    pal::ClearMessageBoxLog();
    // Answers and faults are kept outside the fixture, so they are cleared before and after each
    // test to keep one test's leftovers out of the next.
    pal::ClearMessageBoxScript();
    pal::ClearFileWriteFaults();
  }
  void TearDown() override {
    pal::ClearMessageBoxScript();
    pal::ClearFileWriteFaults();
  }
  int64_t Write(const std::string& bytes) {
    return OutWrite(m_stream, static_cast<uint32_t>(bytes.size()), bytes.data());
  }
  std::string Job() const { return ottest::OutputEngineDouble::JobBytes(m_engine.jobId); }

  ottest::OutputEngineDouble m_engine;
  OutStream* m_stream = nullptr;
};

TEST_F(OutStreamTest, ANewStreamWritesNothingUntilAttached) {
  EXPECT_EQ(m_stream->sinkMode, kSinkNone);
  EXPECT_EQ(m_stream->file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Write("x"), -1);
  EXPECT_EQ(OutWriteByte(m_stream, 1), -1);
  EXPECT_EQ(OutFlush(m_stream), -1);
  EXPECT_EQ(OutWrite(nullptr, 1, "x"), -1);
  EXPECT_EQ(OutAttachPrinter(m_engine, nullptr), -1);
  EXPECT_EQ(m_stream->sinkMode, kSinkNone);
  m_engine.census.colors[3] = 7;
  m_engine.census.count = 1;
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  EXPECT_EQ(m_stream->sinkMode, kSinkPrinter);
  // Two clears for two attach calls: the failed one with a null printer also cleared the page
  // store.
  EXPECT_EQ(m_engine.pageStoreClears, 2);
  EXPECT_EQ(m_engine.census.count, 0);
  for (uint32_t color : m_engine.census.colors) EXPECT_EQ(color, 0xFFFFFFu);
  // Zero bytes are accepted whatever the pointer, while two bytes from a null pointer are refused.
  EXPECT_EQ(Write(""), 0);
  EXPECT_EQ(OutWrite(m_stream, 2, nullptr), -1);
}

TEST_F(OutStreamTest, SinksByMode) {
  struct Case {
    int16_t mode;
    bool printer;
    bool file;
  };
  const Case cases[] = {
      {kSinkPrinter, true, false}, {kSinkFile, false, true}, {kSinkPrinterAndFile, true, true},
      {kSinkFileToo, false, true}};
  std::string printed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Attached again for each case because OutClose lets go of the printer.
    ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
    if (c.file) {
      ASSERT_EQ(OutOpenFile(m_stream, kSaved), 0);
      EXPECT_EQ(m_stream->sinkMode, kSinkFile);
    }
    // OutOpenFile leaves mode 3, so modes 4 and 5 have to be set afterwards.
    ASSERT_EQ(OutSetMode(m_stream, c.mode), 0);
    const std::string small = Pattern(100, 'a');
    const std::string large = Pattern(3000, 'A');
    EXPECT_EQ(Write(small), 100);
    // 100 + 3,000 bytes exceed the buffer, so the small block is flushed and the large one goes
    // straight out. The word after it waits in the buffer until OutClose, so one case covers all
    // three routes.
    EXPECT_EQ(Write(large), 3000);
    EXPECT_EQ(OutWriteWord(m_stream, 0x4142), 0);
    const std::string expected = small + large + "AB";
    ASSERT_EQ(OutClose(m_stream), c.printer || c.file ? 0 : -1);
    EXPECT_EQ(m_stream->sinkMode, kSinkNone);
    EXPECT_EQ(m_stream->file, INVALID_HANDLE_VALUE);
    // The print job lives on through all the cases and its bytes add up. The file is emptied each
    // time it is opened, so it is compared with this case's bytes alone.
    if (c.printer) printed += expected;
    EXPECT_EQ(Job(), printed);
    if (c.file) {
      EXPECT_EQ(Contents(kSaved), expected);
    }
  }
}

TEST_F(OutStreamTest, AWriteThatDoesNotFitFlushesAndGoesStraightToTheSink) {
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  // One byte short of full, so nothing has reached the spooler yet.
  EXPECT_EQ(Write(Pattern(2047, 'a')), 2047);
  EXPECT_TRUE(m_engine.spoolWrites.empty());
  EXPECT_EQ(OutWriteWord(m_stream, 0x4241), 0);
  // The word would make 2,049 bytes. The 2,047 held go first, then the word by itself rather than
  // back into the buffer.
  EXPECT_EQ(m_engine.spoolWrites, (std::vector<DWORD>{2047, 2}));
  EXPECT_EQ(m_stream->fill, 0u);
  // A block larger than the buffer, with nothing buffered: one piece.
  EXPECT_EQ(Write(Pattern(3000, 'b')), 3000);
  EXPECT_EQ(m_engine.spoolWrites, (std::vector<DWORD>{2047, 2, 3000}));
  EXPECT_EQ(Job(), Pattern(2047, 'a') + "BA" + Pattern(3000, 'b'));
}

TEST_F(OutStreamTest, BothSinksHoldTheSameBytesAndAFailedPrinterWriteStillWritesTheFile) {
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  ASSERT_EQ(OutOpenFile(m_stream, kSaved), 0);
  ASSERT_EQ(OutSetMode(m_stream, kSinkPrinterAndFile), 0);
  EXPECT_EQ(Write(Pattern(500, 'a')), 500);
  EXPECT_EQ(OutFlush(m_stream), 0);
  EXPECT_EQ(Job(), Contents(kSaved));
  ASSERT_TRUE(pal::SetSpoolerFault(ottest::OutputEngineDouble::kPrinterName, "WritePrinter", ERROR_DISK_FULL));
  // The buffer is empty and 4,000 bytes do not fit it, so this write reaches both sinks at once.
  // It reports the printer's failure although the file received the whole block.
  EXPECT_EQ(Write(Pattern(4000, 'c')), -1);
  EXPECT_EQ(Contents(kSaved), Pattern(500, 'a') + Pattern(4000, 'c'));
  EXPECT_EQ(Job(), Pattern(500, 'a'));
}

TEST_F(OutStreamTest, AShortSpoolWriteFails) {
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  ASSERT_TRUE(pal::SetSpoolerShortWrite(ottest::OutputEngineDouble::kPrinterName, 10));
  // Too large for the buffer, so the short write shows in this call's own result.
  EXPECT_EQ(Write(Pattern(3000, 'a')), -1);
  ASSERT_TRUE(pal::SetSpoolerShortWrite(ottest::OutputEngineDouble::kPrinterName, 10));
  // Only buffered, so it succeeds; the short write comes to light at the flush.
  EXPECT_EQ(Write(Pattern(20, 'b')), 20);
  EXPECT_EQ(OutFlush(m_stream), -1);
  EXPECT_EQ(m_stream->fill, 0u);  // dropped with the failure
}

TEST_F(OutStreamTest, AFullDiskAnsweredOkTwiceLeavesEveryByteOnceInTheFile) {
  // No printer is attached: a file can be opened straight from mode 0.
  ASSERT_EQ(OutOpenFile(m_stream, kSaved), 0);
  const std::string block = Pattern(5000, 'a');
  // Two faults interrupt the same block. Each OK must resume after the bytes already written, or
  // the final comparison would find a repeated or missing run.
  pal::SetFileWriteFault(1000, ERROR_DISK_FULL);
  pal::SetFileWriteFault(1500, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDOK);
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(Write(block), 5000);
  // The same through the flush.
  EXPECT_EQ(Write("0123456789"), 10);
  // Stops after 4 of the 10 buffered bytes, so the retry has to begin at "4".
  pal::SetFileWriteFault(4, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(OutFlush(m_stream), 0);
  m_stream->failureMessageId = 4116;
  // Fails before any byte is written, so the retry sends the whole block.
  pal::SetFileWriteFault(0, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(Write(block), 5000);
  EXPECT_EQ(OutCloseFile(m_stream), 0);
  EXPECT_EQ(Contents(kSaved), block + "0123456789" + block);
  const auto boxes = pal::MessageBoxLog();
  // Two boxes for the first block, one for the flush and one for the last block.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND));
  EXPECT_EQ(boxes[0].caption, W("Print to File"));
  EXPECT_NE(boxes[3].text, boxes[0].text);  // the saving job's own text
  EXPECT_LE(boxes[3].caption.size(), 31u);
}

TEST_F(OutStreamTest, CancelFailsTheWriteAndKeepsWhatWasWritten) {
  ASSERT_EQ(OutOpenFile(m_stream, kSaved), 0);
  pal::SetFileWriteFault(1200, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(Write(Pattern(3000, 'a')), -1);
  // The refused write went around the buffer, so nothing is left to flush and closing succeeds.
  // The file keeps the 1,200 bytes written before the fault.
  EXPECT_EQ(OutCloseFile(m_stream), 0);
  EXPECT_EQ(Contents(kSaved), Pattern(1200, 'a'));
  EXPECT_EQ(OutCloseFile(m_stream), -1);  // no file any more
}

TEST_F(OutStreamTest, SetModeFlushesAndRefusesUnknownModes) {
  EXPECT_EQ(OutSetMode(m_stream, kSinkPrinter), 0);  // from mode 0: nothing to flush
  EXPECT_EQ(m_stream->sinkMode, kSinkPrinter);
  EXPECT_EQ(OutSetMode(m_stream, 6), -1);
  EXPECT_EQ(OutSetMode(m_stream, -1), -1);
  EXPECT_EQ(m_stream->sinkMode, kSinkPrinter);
  // OutSetMode changed only the mode, so the printer handle is put in by hand.
  m_stream->printer = m_engine.printer;
  EXPECT_EQ(Write("abc"), 3);
  // The three bytes are still buffered here and reach the job only because leaving the mode
  // flushes them to the old sink.
  EXPECT_EQ(OutSetMode(m_stream, kSinkNone), 0);
  EXPECT_EQ(Job(), "abc");
  // Written straight into the field, since OutSetMode would refuse 9. A stream already in an
  // unknown mode cannot be moved out of it by OutSetMode.
  m_stream->sinkMode = 9;
  EXPECT_EQ(OutSetMode(m_stream, kSinkPrinter), -1);
}

TEST_F(OutStreamTest, SideJobsRunBesideTheDeviceContextsJob) {
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  EXPECT_EQ(Write("main"), 4);
  // Closed before the side job opens, because the side job takes over the stream's printer handle
  // and empties its buffer.
  ASSERT_EQ(OutClose(m_stream), 0);
  ASSERT_EQ(OutOpenSideJob(m_engine, m_engine.printer), 0);
  EXPECT_NE(m_stream->printer, m_engine.printer);
  EXPECT_EQ(Write("side"), 4);
  EXPECT_EQ(OutCloseSideJob(m_engine), 0);
  EXPECT_EQ(m_stream->sinkMode, kSinkNone);
  EXPECT_EQ(Job(), "main");
  EXPECT_EQ(ottest::OutputEngineDouble::JobBytes(m_engine.sideJobId), "side");
  // The device context's own printer is closed as the main stream is.
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  // The stream holds the engine's own printer here, so the call passes on to OutClose and no
  // spooler job is ended.
  EXPECT_EQ(OutCloseSideJob(m_engine), 0);
  EXPECT_EQ(m_stream->sinkMode, kSinkNone);
  EXPECT_EQ(OutOpenSideJob(m_engine, nullptr), -1);
}

TEST_F(OutStreamTest, JobDataWaitsForTheJobAndAddinSlotsEmpty) {
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  m_engine.jobBegun = false;
  EXPECT_EQ(OutWriteJobData(m_engine, 2, "no"), -1);
  m_engine.jobBegun = true;
  EXPECT_EQ(OutWriteJobData(m_engine, 3, "yes"), 0);
  // Filled by hand so that the checks can tell emptied slots from ones never used.
  m_stream->addin.savedSinkMode = 3;
  m_stream->addin.workingBlocks = std::make_unique<BYTE[]>(16);
  EXPECT_EQ(AddinSetup(m_engine), 0);
  EXPECT_EQ(m_stream->addin.savedSinkMode, 0);
  EXPECT_EQ(m_stream->addin.savedFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(m_stream->addin.workingBlocks, nullptr);
}

TEST_F(OutStreamTest, PageStoreModeAppendsToTheWorkFile) {
  ASSERT_EQ(OutAttachPrinter(m_engine, m_engine.printer), 0);
  EXPECT_EQ(Write("x"), 1);  // buffered
  // The change of mode flushes "x" to the printer, which is why the job ends with that byte alone.
  ASSERT_EQ(OutSetMode(m_stream, kSinkPageStore), 0);
  EXPECT_EQ(Write("abc"), 3);
  // The failed flush drops this first "abc". The work file therefore ends with 7 bytes, 3 from the
  // second "abc" and 4 from the dword, not 10.
  EXPECT_EQ(OutFlush(m_stream), -1);  // no work file yet
  ASSERT_EQ(WorkFileCreate(m_stream->workFile), 0);
  EXPECT_EQ(Write("abc"), 3);
  EXPECT_EQ(OutWriteDword(m_stream, 0x01020304), 0);
  ASSERT_EQ(OutSetMode(m_stream, kSinkPrinter), 0);
  EXPECT_EQ(WorkFileSize(m_stream->workFile), 7);
  // The appends left the position at the end, so it goes back to the start before reading.
  ASSERT_EQ(WorkFileSeek(m_stream->workFile, 0), 0);
  char back[7];
  ASSERT_EQ(WorkFileRead(m_stream->workFile, back, 7), 7);
  EXPECT_EQ(std::string(back, 7), std::string("abc\x01\x02\x03\x04", 7));
  EXPECT_EQ(Job(), "x");
}

TEST(RzlVarInt, Examples) {
  struct Case {
    int32_t value;
    std::vector<BYTE> bytes;
  };
  // The values sit on both sides of each length limit. Thus 8191 still fits 13 bits in two bytes,
  // while 8192 takes three: a zero top part gives 80, 8192 >> 7 is 0x40 and gives C0 with the
  // continuation bit, and the low bits give 00.
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {-1, {0x41}},
      {63, {0x3F}},
      {-63, {0x7F}},
      {64, {0x80, 0x40}},
      {-100, {0xC0, 0x64}},
      {8191, {0xBF, 0x7F}},
      {8192, {0x80, 0xC0, 0x00}},
      {-8192, {0xC0, 0xC0, 0x00}},
      {1048575, {0xBF, 0xFF, 0x7F}},
      {1048576, {0x80, 0xC0, 0x80, 0x00}},
      {134217727, {0xBF, 0xFF, 0xFF, 0x7F}},
      {134217728, {0x80, 0xC0, 0x80, 0x80, 0x00}},
      {2147483647, {0x87, 0xFF, 0xFF, 0xFF, 0x7F}},
      {-2147483647, {0xC7, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    BYTE out[5] = {};
    const int n = RzlEncodeVarInt(c.value, out);
    EXPECT_EQ(std::vector<BYTE>(out, out + n), c.bytes) << c.value;
  }
}

}  // namespace
