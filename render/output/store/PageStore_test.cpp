/*
 * Exercises the page store end to end: output bytes and typed records go into a work file page by
 * page, then come back as byte runs and records in the order they were written. The fixture
 * supplies a begun job whose stream has a file sink, and StorePage and Replay wrap the write and
 * read halves. The order of calls matters throughout: begin the job, begin and end pages in
 * sequence, replay while no page is recording, end the job. Several tests reach into the work file
 * or the page index to see what a broken store does. Two plain tests need no engine: the byte
 * layouts of the records, and the growing arrays.
 */
#include "render/output/store/PageStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/filefaults.h"
#include "render/output/rzl/OutStream.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/PageReplayDouble.h"

namespace {

using namespace Otrender;

// A job with its stream writing to a file, begun, with a store opened at
// page 0.
class PageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(W("C:\\"), nullptr);
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
    m_engine.stream = OutCreateStream(m_engine, m_engine);
    ASSERT_TRUE(m_engine.stream);
    ASSERT_EQ(OutOpenFile(Stream(), W("C:\\out.bin")), 0);
    // Set by hand because no job sequence runs in these tests.
    m_engine.state.flags |= kSeqJobBegun;
  }
  void TearDown() override {
    // Faults and scripted answers live outside the fixture, so one left behind would hit the next
    // test's file writes or message boxes.
    pal::ClearFileWriteFaults();
    pal::ClearMessageBoxScript();
  }

  OutStream* Stream() { return m_engine.stream.get(); }

  // Records page `page` with the given bytes, and a record of each kind
  // listed after the byte run of the same position.
  int StorePage(uint16_t page, const std::vector<std::string>& runs, const std::vector<uint16_t>& kinds) {
    // On a failure the helper returns at once and does not end the page, so a caller that gets -1
    // must expect the store to be still recording.
    if (PageStoreBeginPage(m_engine, page, 1, kStoreKept | kStorePageBeginItem, 0, 0, 0) != 0) return -1;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (OutWrite(Stream(), static_cast<uint32_t>(runs[i].size()), runs[i].data()) < 0) return -1;
      if (i < kinds.size()) {
        // The matrix payload is the longest of the kinds, so one zeroed buffer serves them all.
        // The kind must have a length: -1 for an unknown one would turn into 65535 in the cast
        // below.
        BYTE payload[kMatrixRecordBytes] = {};
        const int length = PageStorePayloadLength(kinds[i]);
        if (PageStoreAppendRecord(Stream(), kinds[i], static_cast<uint16_t>(length), payload) != 0) return -1;
      }
    }
    return PageStoreEndPage(m_engine, page);
  }

  // The page's bytes and the kinds of its records as the replay finds them.
  int Replay(uint16_t page, std::string& bytes, std::vector<uint16_t>& kinds) {
    return ottest::ReplayStoredPage(
        Stream(), page, 0x1F,
        [&](const BYTE* b, uint32_t n) {
          bytes.append(reinterpret_cast<const char*>(b), n);
          return 0;
        },
        [&](const PageStoreRecordHeader& header, const BYTE*) {
          kinds.push_back(header.kind);
          return 0;
        });
  }

  // A 32-bit field of the work file.
  uint32_t WorkFileWord(uint32_t at) {
    // Bytes that a short read does not fill stay zero. The call moves the work file's position, so
    // it belongs after the page has been stored. The top byte is widened before its shift because
    // a value of 0x80 or more would run into the sign bit of an int.
    BYTE b[4] = {};
    WorkFileSeek(Stream()->workFile, at);
    WorkFileRead(Stream()->workFile, b, 4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }

  // Declared before the engine so that it is destroyed after it: the engine's stream and its files
  // must go while the machine root still exists.
  ottest::ScopedMachineRoot m_root;
  ottest::OutputEngineDouble m_engine;
};

TEST_F(PageStoreTest, APageWithoutRecordsReplaysItsBytesOnceAndEndsAtOnce) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  EXPECT_EQ(m_engine.state.storeFlags, kStoreOpen);
  const std::string body(2500, 'x');  // more than the stream's buffer and the replay's piece
  ASSERT_EQ(StorePage(0, {body}, {}), 0);
  EXPECT_EQ(Stream()->sinkMode, kSinkFile) << "the stream goes back to its own sink";
  // With no record to stop at, the distance to the next record is the whole page, so the 2500
  // bytes can be read in one call below.
  EXPECT_EQ(PageStoreEntry(Stream(), 0)->firstRecord, kNoRecord);
  ASSERT_EQ(PageStoreStartReplay(Stream(), 0), 0);
  std::string bytes(body.size(), '\0');
  ASSERT_EQ(PageStoreBytesToRecord(Stream()), body.size());
  ASSERT_EQ(PageStoreReadBytes(Stream(), static_cast<uint32_t>(body.size()), bytes.data()), 0);
  EXPECT_EQ(bytes, body);
  PageStoreRecordHeader header;
  // The end of the page is reported by its own code, not as an error, and it is also what returns
  // the store to idle.
  EXPECT_EQ(PageStoreNextRecord(Stream(), header), kPageEnd);
  EXPECT_EQ(Stream()->storeState, kRecorderIdle);
  EXPECT_EQ(PageStoreEndJob(m_engine), 0);
  EXPECT_EQ(m_engine.state.storeFlags, 0u);
}

// A direct image whose pieces stop early owes the device its bytes: they go
// out as zeros at the end of its own stored page, never at the start of the
// next one.
TEST_F(PageStoreTest, AnImageThatStopsEarlyIsSettledOnItsOwnPage) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  ASSERT_EQ(PageStoreBeginPage(m_engine, 0, 1, kStoreKept | kStorePageBeginItem, 0, 0, 0), 0);
  ASSERT_GT(OutWrite(Stream(), 3, "img"), 0);
  // Stands for an image that still owes four bytes after the three written above.
  Stream()->owedImageBytes = 4;
  // PageStoreEndPage has to run this while the stream still writes to the work file. The debt is
  // cleared here, so the end of page 1 finds nothing to settle.
  Stream()->settleImage = [](OutStream& stream) {
    const int64_t written = OutWrite(&stream, stream.owedImageBytes, "\0\0\0\0");
    stream.owedImageBytes = 0;
    return written == 4 ? 0 : -1;
  };
  ASSERT_EQ(PageStoreEndPage(m_engine, 0), 0);
  ASSERT_EQ(StorePage(1, {"next"}, {}), 0);
  for (uint16_t page : {0, 1}) {
    SCOPED_TRACE(page);
    std::string bytes;
    std::vector<uint16_t> kinds;
    ASSERT_EQ(Replay(page, bytes, kinds), 0);
    // Page 0 ends in 3 image bytes and 4 zeros, hence 7; page 1 ends in the 4 bytes of "next". The
    // expected string is built with its length because it would otherwise stop at the first zero.
    EXPECT_EQ(bytes.substr(bytes.size() - (page == 0 ? 7 : 4)),
              page == 0 ? std::string("img\0\0\0\0", 7) : std::string("next"));
    if (page == 1) {
      EXPECT_EQ(bytes.find('\0'), std::string::npos) << "no zeros on the next page";
    }
  }
}

TEST_F(PageStoreTest, ThreeRecordsLinkByTheirDistancesAndTheLastLinksNowhere) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  // The third run is empty, so the second and third records touch. This covers a link that spans
  // nothing but a header.
  ASSERT_EQ(StorePage(0, {"abc", "de", "", "fgh"}, {kRecordPageBegin, kRecordLogicalEnd, kRecordMatrix}), 0);
  const PageStoreIndexEntry entry = *PageStoreEntry(Stream(), 0);
  const uint32_t r0 = entry.firstRecord;
  EXPECT_EQ(r0, entry.start + 3);
  // A link counts from the start of one header to the start of the next: 8 header bytes, 60 of
  // payload and the 2 bytes of "de" make 70. The logical end has no payload and no bytes after it,
  // so its link is just 8.
  const uint32_t r1 = r0 + 8 + kPageBeginBytes + 2;
  const uint32_t r2 = r1 + 8;
  // The link is the last four bytes of the eight-byte header. Being a distance, it does not depend
  // on where the page lies in the file.
  EXPECT_EQ(WorkFileWord(r0 + 4), r1 - r0);
  EXPECT_EQ(WorkFileWord(r1 + 4), r2 - r1);
  EXPECT_EQ(WorkFileWord(r2 + 4), 0u);
  // The bytes after the last record belong to the page although no link leads to them; the index
  // entry's end is what bounds them.
  EXPECT_EQ(entry.end, r2 + 8 + kMatrixRecordBytes + 3);
  std::string bytes;
  std::vector<uint16_t> kinds;
  ASSERT_EQ(Replay(0, bytes, kinds), 0);
  EXPECT_EQ(bytes, "abcdefgh");
  EXPECT_EQ(kinds, (std::vector<uint16_t>{kRecordPageBegin, kRecordLogicalEnd, kRecordMatrix}));
}

TEST_F(PageStoreTest, PagesAreStoredStrictlyInSequence) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 3, 4), 0);
  ASSERT_EQ(StorePage(3, {"p3"}, {}), 0);
  // The job began at page 3 and holds one page, so 4 is the one number it accepts next. The
  // refused call must leave the count at 1.
  EXPECT_EQ(PageStoreBeginPage(m_engine, 5, 1, kStoreKept, 0, 0, 0), -1) << "page 4 is missing";
  EXPECT_EQ(m_engine.state.storedPages, 1);
  // The state word is left recording, so the store itself refuses page 5.
  EXPECT_EQ(PageStoreOpenPage(Stream(), 5), -1);
}

TEST_F(PageStoreTest, GrowthStepOneGrowsBothArraysPageByPage) {
  // A step of 1 gives room for a single page, so pages 1 and 2 each force a growth. The capacities
  // must read 1, 2 and 3, in step for the layout information and the index.
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 1), 0);
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(StorePage(page, {"page"}, {}), 0);
    EXPECT_EQ(Stream()->storeInfo.capacity, page + 1);
    EXPECT_EQ(Stream()->storeIndex.capacity, page + 1);
  }
  // The count is kept twice, in the engine's page state and in the stream, and the two must agree.
  EXPECT_EQ(m_engine.state.storedPages, 3);
  EXPECT_EQ(Stream()->storedPageCount, 3);
}

TEST_F(PageStoreTest, ReplayingWhileRecordingFailsAndEndingTheJobToo) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  ASSERT_EQ(StorePage(0, {"first"}, {}), 0);
  ASSERT_EQ(PageStoreBeginPage(m_engine, 1, 1, kStoreKept, 0, 0, 0), 0);
  // Replay and recording share one work file and one store state, so both calls must be refused
  // without disturbing the open page, which is then ended normally.
  EXPECT_EQ(PageStoreStartReplay(Stream(), 0), -1);
  EXPECT_EQ(PageStoreEndJob(m_engine), -1);
  ASSERT_EQ(PageStoreEndPage(m_engine, 1), 0);
  // Pages 0 and 1 are stored, so 2 is the first number out of range.
  EXPECT_EQ(PageStoreStartReplay(Stream(), 2), -1) << "beyond the stored pages";
  EXPECT_EQ(PageStoreStartReplay(Stream(), 1), 0);
}

TEST_F(PageStoreTest, ThePageInformationEndsBelowFirstPlusCapacity) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 10, 2), 0);
  PageStoreInfo info;
  info.pageOrientation = 1;
  // First page 10 and capacity 2 leave room for pages 10 and 11. Storing information does not grow
  // the array, so 12 is refused, and 9 lies below the first page.
  EXPECT_EQ(PageStorePutInfo(Stream(), 11, info), 0);
  EXPECT_EQ(PageStorePutInfo(Stream(), 12, info), -1);
  EXPECT_EQ(PageStoreGetInfo(Stream(), 12, info), -1);
  EXPECT_EQ(PageStoreGetInfo(Stream(), 9, info), -1);
  PaperGeometry paper;
  paper.width = 2100;
  ASSERT_EQ(PageStoreUpdateLayout(m_engine, paper, 1, 10), 0);
  // Starts at a value other than the stored one, so the 1 checked below can only have come from
  // the store.
  int32_t orientation = 0;
  ASSERT_EQ(PageStoreReadLayout(m_engine, paper, orientation, 10), 0);
  EXPECT_EQ(paper.width, 2100);
  EXPECT_EQ(orientation, 1);
}

TEST_F(PageStoreTest, StartingAPageChecksTheStateAndTheKindBits) {
  EXPECT_EQ(PageStoreBeginPage(m_engine, 0, 1, kStoreKept, 0, 0, 0), -1) << "no store";
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  EXPECT_EQ(PageStoreBeginJob(m_engine, 0, 4), -1) << "one store a job";
  // A page needs at least one known kind bit: zero is refused, and so is a bit outside the known
  // set.
  EXPECT_EQ(PageStoreBeginPage(m_engine, 0, 1, 0, 0, 0, 0), -1);
  EXPECT_EQ(PageStoreBeginPage(m_engine, 0, 1, 0x40, 0, 0, 0), -1);
  // The add-in adds the ends and the matrix as records; a census limit
  // above 15 fails the call but opens the page.
  m_engine.settings.addinSwitch = 1;
  // The arguments after the kind are the census switch, its limit and its mode. The limit of 16
  // causes the -1 here, yet the page is open afterwards, so a caller must look at the recording
  // flag and not at the result alone.
  EXPECT_EQ(PageStoreBeginPage(m_engine, 0, 2, kStorePageBeginItem, 1, 16, 0), -1);
  EXPECT_EQ(m_engine.state.storeFlags, kStoreOpen | kStoreRecording | 0x36u);
  EXPECT_EQ(Stream()->storeState, kRecorderRecording);
  // A page opened by a failing call can still be ended like another one.
  EXPECT_EQ(PageStoreEndPage(m_engine, 0), 0);
  PageStoreInfo info;
  ASSERT_EQ(PageStoreGetInfo(Stream(), 0, info), 0);
  EXPECT_EQ(info.pageColorMode, 2u);
}

TEST_F(PageStoreTest, AnAutomaticColourPageWithoutColourIsStoredBlackAndWhite) {
  m_engine.settings.colorMode = 0;
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  for (int32_t mode : {1, 2}) {
    // Modes 1 and 2 become pages 0 and 1, which keeps the pages in the sequence the store insists
    // on.
    const uint16_t page = static_cast<uint16_t>(mode - 1);
    ASSERT_EQ(PageStoreBeginPage(m_engine, page, mode, kStorePageBeginItem, 1, 8, 1), 0);
    EXPECT_EQ(m_engine.census.limit, 8);
    // The preset reaches slot 15 although the limit is 8.
    EXPECT_EQ(m_engine.census.colors[15], 0xFFFFFFu);
    ASSERT_EQ(PageStoreEndPage(m_engine, page), 0);
    PageStoreInfo info;
    ASSERT_EQ(PageStoreGetInfo(Stream(), page, info), 0);
    // With automatic colour, a page started in mode 1 is stored as 0, while mode 2 stays 2.
    EXPECT_EQ(info.pageColorMode, mode == 2 ? 2u : 0u);
    EXPECT_EQ(info.census.active, 1);
  }
}

// The records' own layouts, little-endian at their offsets.
TEST(PageStoreRecords, PayloadsKeepTheirFieldsAtTheirOffsets) {
  PageBeginRecord begin;
  begin.side = 2;
  begin.media = 7;
  begin.paperCode = 'Q';
  begin.width = 210.0f;
  begin.height = 297.5f;
  begin.physical.paperId = 0x0109;
  begin.physical.twoSided = 1;
  begin.pageTray = 4;
  begin.pageBeginKind = 2;
  begin.orientationCode = 3;
  begin.duplexState = 2;
  BYTE bytes[kPageBeginBytes];
  PageStoreEncodePageBegin(begin, bytes);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 7);
  EXPECT_EQ(bytes[2], 'Q');
  // 210 is 1.640625 times 2 to the 7th, which gives the bits 0x43520000; in the record the bytes
  // run 00 00 52 43.
  EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, 0x43520000);  // 210.0f
  EXPECT_EQ(bytes[12], 0x09);
  EXPECT_EQ(bytes[13], 0x01);
  EXPECT_EQ(bytes[40], 1);
  EXPECT_EQ(bytes[44], 4);
  EXPECT_EQ(bytes[48], 2);
  EXPECT_EQ(bytes[52], 3);
  EXPECT_EQ(bytes[56], 2);
  const PageBeginRecord back = PageStoreDecodePageBegin(bytes);
  EXPECT_EQ(back.height, 297.5f);
  EXPECT_EQ(back.physical.paperId, 0x0109);
  EXPECT_EQ(back.duplexState, 2);

  PageMatrixRecord matrix;
  const float values[6] = {0, -1, 1, 0, 12.5f, 800};
  std::copy(values, values + 6, matrix.matrix);
  matrix.flags[1] = 1;
  matrix.logical.height = -2;
  matrix.pageOrientation = 1;
  BYTE m[kMatrixRecordBytes];
  PageStoreEncodeMatrix(matrix, m);
  // The six four-byte floats fill bytes 0 to 23, so the second flag at 28 follows a first flag of
  // four bytes.
  EXPECT_EQ(m[28], 1);
  // A height of -2 is 0xFFFE in 16 bits, so FE comes first. The decoder must extend the sign
  // again, or it would read 65534.
  EXPECT_EQ(m[36 + 4], 0xFE);
  EXPECT_EQ(m[36 + 5], 0xFF);
  EXPECT_EQ(m[68], 1);
  const PageMatrixRecord again = PageStoreDecodeMatrix(m);
  EXPECT_EQ(again.matrix[4], 12.5f);
  EXPECT_EQ(again.matrix[1], -1.0f);
  EXPECT_EQ(again.logical.height, -2);

  BYTE h[kRecordHeaderBytes];
  PageStoreEncodeHeader({3, 72, 0x01020304}, h);
  // The header is two bytes of kind, two of payload length (72 is 0x48) and four of link. The
  // length 8 is given because the zero bytes would end the string early.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 8), std::string("\x03\x00\x48\x00\x04\x03\x02\x01", 8));
  // Indexed by kind. Three kinds are bare headers, and 5 is the first number that is no kind.
  const int lengths[] = {60, 0, 0, 72, 0, -1};
  for (uint32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(PageStorePayloadLength(kind), lengths[kind]);
}

// Damaged read-back: a header that does not fit its kind or its page ends
// the replay with -1, and nothing after it is read.
TEST_F(PageStoreTest, ADamagedRecordEndsTheReplayWithoutReadingOn) {
  // One overwrite of the stored header: kind at offset 0, payload length at 2, link at 4.
  struct Damage {
    const char* what;
    uint32_t offset;  // from the first record
    std::string bytes;
  };
  // From the first record to the page's end there are 73 bytes: 8 + 60 + 5. A link of 16 falls
  // inside the 68 bytes of header and payload, 4096 is past the end, and 0x47 is 71, which lies
  // within the page but leaves 2 bytes where a header needs 8.
  const Damage damages[] = {
      {"kind 5", 0, std::string("\x05\x00", 2)},
      {"a page begin of 59 bytes", 2, std::string("\x3B\x00", 2)},
      {"a clip reset with a payload", 0, std::string("\x04\x00\x3C\x00", 4)},
      {"a link into its own payload", 4, std::string("\x10\x00\x00\x00", 4)},
      {"a link beyond the page", 4, std::string("\x00\x10\x00\x00", 4)},
      {"a link that leaves no room for a header", 4, std::string("\x47\x00\x00\x00", 4)},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Each case gets a store of its own, so damage from one does not reach the next.
    ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
    ASSERT_EQ(StorePage(0, {"before", "after"}, {kRecordPageBegin}), 0);
    // "before", page begin (8 + 60) at 6, "after": 79 bytes.
    const uint32_t at = PageStoreEntry(Stream(), 0)->firstRecord + damage.offset;
    ASSERT_EQ(WorkFileSeek(Stream()->workFile, at), at);
    const uint32_t n = static_cast<uint32_t>(damage.bytes.size());
    ASSERT_EQ(WorkFileWrite(Stream()->workFile, damage.bytes.data(), n), n);
    std::string bytes;
    std::vector<uint16_t> kinds;
    EXPECT_EQ(Replay(0, bytes, kinds), -1);
    // The run before the record is delivered first, since the header is not looked at until the
    // replay gets to it.
    EXPECT_EQ(bytes, "before");
    EXPECT_TRUE(kinds.empty());
    PageStoreRecordHeader header;
    EXPECT_EQ(PageStoreNextRecord(Stream(), header), -1) << "the replay stays stopped";
    BYTE b = 0;
    EXPECT_EQ(PageStoreReadBytes(Stream(), 1, &b), -1);
    // A replay stopped by an error does not block the end of the job, unlike a page that is still
    // recording.
    ASSERT_EQ(PageStoreEndJob(m_engine), 0);
  }
}

TEST_F(PageStoreTest, AnIndexEntryOutsideTheFileIsNotReplayed) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  ASSERT_EQ(StorePage(0, {"page"}, {}), 0);
  // A reference into the store's own index, so the assignments below change what the replay looks
  // up.
  PageStoreIndexEntry& entry = *PageStoreEntry(Stream(), 0);
  const PageStoreIndexEntry good = entry;
  // The cases are an end one byte past the file, a start behind its end, and a first record at the
  // page's end, where no header fits.
  const PageStoreIndexEntry bad[] = {
      {good.start, good.end + 1, kNoRecord}, {good.end, good.start, kNoRecord}, {good.start, good.end, good.end}};
  for (const PageStoreIndexEntry& e : bad) {
    entry = e;
    EXPECT_EQ(PageStoreStartReplay(Stream(), 0), -1);
  }
  // Putting the entry back makes the replay start, which shows that the refusals left no lasting
  // state.
  entry = good;
  EXPECT_EQ(PageStoreStartReplay(Stream(), 0), 0);
  // Reading past the page's end is refused.
  char buffer[8];
  // The page holds the 4 bytes of "page", so asking for 5 must fail.
  EXPECT_EQ(PageStoreReadBytes(Stream(), 5, buffer), -1);
}

TEST_F(PageStoreTest, APageThatWouldPassFourGigabytesFailsItsAppend) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  ASSERT_EQ(PageStoreBeginPage(m_engine, 0, 1, kStoreKept, 0, 0, 0), 0);
  Stream()->workFile.size = 0xFFFFFFF0u;  // as if the file had grown that far
  const std::string bytes(32, 'z');
  // Only 16 bytes remain below 4 GB, so 32 more would wrap a 32-bit offset round to 0x10. The
  // record fails for the same reason, with its 8 header bytes and 60 of payload.
  EXPECT_EQ(OutWriteToWorkFile(Stream(), 32, bytes.data()), -1);
  EXPECT_EQ(PageStoreAppendRecord(Stream(), kRecordPageBegin, kPageBeginBytes, bytes.data()), -1);
}

// A full disk while a record is written: Cancel leaves the work file
// unusable, so the page and everything after it fail.
TEST_F(PageStoreTest, AFullDiskAnsweredCancelMakesTheStoreUnusable) {
  ASSERT_EQ(PageStoreBeginJob(m_engine, 0, 4), 0);
  ASSERT_EQ(PageStoreBeginPage(m_engine, 0, 1, kStoreKept | kStorePageBeginItem, 0, 0, 0), 0);
  ASSERT_EQ(OutWrite(Stream(), 4, "page"), 4);
  pal::SetFileWriteFault(0, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  BYTE payload[kPageBeginBytes] = {};
  EXPECT_EQ(PageStoreAppendRecord(Stream(), kRecordPageBegin, kPageBeginBytes, payload), -1);
  // The failed write closes the work file, and the later calls fail because of that; no second
  // fault is set for them.
  EXPECT_EQ(Stream()->workFile.open, 0);
  EXPECT_NE(PageStoreEndPage(m_engine, 0), 0);
  EXPECT_EQ(PageStoreStartReplay(Stream(), 0), -1);
  // Ending the job succeeds here although PageStoreEndPage has just failed, so a broken page does
  // not keep the store from being taken down.
  EXPECT_EQ(PageStoreEndJob(m_engine), 0) << "the file is still deleted";
}

TEST(PageStoreArrays, GrowKeepsEntriesAndStopsAtTheLimit) {
  GrowArray array;
  // A step of zero could never make room and is refused at once.
  EXPECT_EQ(GrowArrayInit(array, 4, 0), -1);
  ASSERT_EQ(GrowArrayInit(array, 4, 2), 0);
  GrowArrayEntry(array, 1)[3] = 9;
  // The step of 2 is the starting capacity too, so entry 2 is out of range until the array grows
  // to 4.
  EXPECT_EQ(GrowArrayEntry(array, 2), nullptr);
  ASSERT_EQ(GrowArrayGrow(array), 0);
  EXPECT_EQ(array.capacity, 4);
  // Growing must carry the old contents over and hand out the new entries zeroed.
  EXPECT_EQ(GrowArrayEntry(array, 1)[3], 9);
  EXPECT_EQ(GrowArrayEntry(array, 3)[0], 0);
  GrowArray big;
  ASSERT_EQ(GrowArrayInit(big, 1, 0xFFFF), 0);
  // Capacity is limited to 0xFFFF, so another step does not fit. The failed growth must leave the
  // array as it was.
  EXPECT_EQ(GrowArrayGrow(big), -1);
  EXPECT_EQ(big.capacity, 0xFFFF);
  GrowArrayFree(array);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.block, nullptr);
}

}  // namespace
