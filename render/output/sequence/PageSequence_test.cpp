/*
 * Checks the page end, the blank page and the blank back face decision against engine and record
 * doubles, without a device. The page tests set the state flags by hand in place of a real page
 * start, call one function, and then look at its result, the counters or the bytes left in the
 * stream buffer. The back face test is a table that needs only records, not a stream.
 */
#include "render/output/sequence/PageSequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/SeqRecords.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

// A double whose stream keeps its bytes in the buffer (a file sink without a
// file: the tests stay far below the buffer's size).
class PageSequenceEngine : public ottest::OutputEngineDouble {
 public:
  // kSeqJobBegun is set because a blank page fails without it. One page per side makes a single
  // logical page end close the physical page too, unless a test raises the number.
  PageSequenceEngine() {
    stream = std::make_unique<OutStream>();
    stream->sinkMode = kSinkFile;
    stream->host = this;
    stream->records = this;
    writer = RzlCreateWriter(*this, *this, 0);
    state.flags = kSeqOutputOpen | kSeqJobBegun;
    layout.pagesPerSide = 1;
    layout.physical.twoSided = 1;
  }
  std::string Written() const { return std::string(reinterpret_cast<const char*>(stream->buffer), stream->fill); }
};

// The end of a logical page passes on a failed end of its physical page.
TEST(PageSequence, FailedPhysicalEndIsPassedOn) {
  // Both runs expect sideCounter 1: the side is counted even when its end fails, and only the
  // result differs.
  for (bool fail : {false, true}) {
    PageSequenceEngine engine;
    engine.failPhysicalEnd = fail;
    engine.state.flags |= kSeqPageOpen | kSeqPageStarted;
    EXPECT_EQ(SeqEndLogicalPage(engine), fail ? -1 : 0);
    EXPECT_EQ(engine.state.sideCounter, 1);
  }
}

TEST(PageSequence, PrintedPageCounterStopsAndTurnsInvalid) {
  PageSequenceEngine engine;
  // Two pages out of four leave the side open, so cellsUsed is not reset and can be checked as 2.
  // The first page takes the total from 0xFFFE to 0xFFFF; the second finds it full and clears
  // counterValid.
  engine.layout.pagesPerSide = 4;
  engine.state.printedPages = 0xFFFE;
  engine.state.counterValid = 1;
  for (int i = 0; i < 2; ++i) {
    engine.state.flags |= kSeqPageOpen | kSeqPageStarted;
    EXPECT_EQ(SeqEndLogicalPage(engine), 0);
  }
  EXPECT_EQ(engine.state.printedPages, 0xFFFF);
  EXPECT_EQ(engine.state.counterValid, 0);
  EXPECT_EQ(engine.state.cellsUsed, 2);
}

TEST(PageSequence, EmptyPageSkippedWritesAndCountsNothing) {
  PageSequenceEngine engine;
  engine.settings.skipEmptyPages = 1;
  // kSeqPageStarted stays unset, which is what makes this an empty page.
  engine.state.flags |= kSeqPageOpen;
  EXPECT_EQ(SeqEndLogicalPage(engine), 0);
  EXPECT_EQ(engine.state.printedPages, 0);
  EXPECT_EQ(engine.Written(), "");
}

// A blank page from 2.0.0 on is FE 17 and ED; below it FB and ED. It moves
// no counter.
TEST(PageSequence, BlankPageByVersion) {
  // The two versions are neighbours, so the test pins the exact point where the ending changes.
  for (uint32_t version : {0x01020000u, 0x0101FFFFu}) {
    PageSequenceEngine engine;
    engine.settings.pdlVersion = version;
    EXPECT_EQ(SeqWriteBlankPage(engine, 3), 0);
    const std::string bytes = engine.Written();
    // The literal is split because a hex escape takes in every hex digit that follows, and E and D
    // are hex digits. Only the tail is compared, as the page begin and matrix come before it.
    const std::string end = version >= 0x01020000 ? std::string("FE\x11" "ED", 5) : std::string("FBED");
    ASSERT_GE(bytes.size(), end.size());
    EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end) << std::hex << version;
    EXPECT_EQ(engine.state.sideCounter, 0);
    EXPECT_EQ(engine.state.flags & kSeqPageOpen, 0u);
  }
  // Before the job has begun it fails, but its operators still go out.
  PageSequenceEngine engine;
  engine.state.flags = kSeqOutputOpen;
  EXPECT_EQ(SeqWriteBlankPage(engine, 3), -1);
  EXPECT_NE(engine.Written().find("ED"), std::string::npos);
}

// Each row changes what decides the answer. The cover tray rows use sideOfSheet 0 to show that
// this kind does not depend on it, and the collation rows sit on both sides of the version limit,
// 0x01010902 and 0x01010903.
TEST(PageSequence, BlankBackFaceNeeded) {
  struct Case {
    const char* what;
    uint16_t sides;
    uint16_t sideOfSheet;
    int kind;
    bool reverse, collation, booklet, oneSidedTray;
    uint32_t version;
    int needed;
  };
  const Case cases[] = {
      {"one-sided job", 1, 1, kBackFaceJobEnd, true, false, false, false, 0x01020018, 0},
      {"back face already written", 2, 0, kBackFaceJobEnd, true, false, false, false, 0x01020018, 0},
      {"reverse order", 2, 1, kBackFaceTrayChange, true, false, false, false, 0x01020018, 1},
      {"reverse booklet", 2, 1, kBackFaceTrayChange, true, false, true, false, 0x01020018, 0},
      {"tray printed on one side", 2, 1, kBackFaceJobEnd, true, false, false, true, 0x01020018, 0},
      {"collated below 1.9.3", 2, 1, kBackFaceJobEnd, false, true, false, false, 0x01010902, 1},
      {"collated at 1.9.3", 2, 1, kBackFaceJobEnd, false, true, false, false, 0x01010903, 0},
      {"collated at a tray change", 2, 1, kBackFaceTrayChange, false, true, false, false, 0x01010902, 0},
      {"cover tray two-sided", 2, 0, kBackFaceCoverTray, false, false, false, false, 0x01020018, 1},
      {"cover tray one-sided", 2, 0, kBackFaceCoverTray, false, false, false, true, 0x01020018, 0},
  };
  for (const Case& c : cases) {
    ottest::JobRecordsDouble<> records;
    ottest::DeviceRecordsDouble device;
    records.settings.sides = c.sides;
    records.state.sideOfSheet = c.sideOfSheet;
    records.settings.reverseOrder = c.reverse;
    records.settings.driverCollation = c.collation;
    records.settings.bookletMode = c.booklet;
    records.settings.pdlVersion = c.version;
    // Cover tray and current tray are both 5, so one entry in oneSidedTrays covers every kind.
    records.settings.coverTray = 5;
    records.layout.tray = 5;
    records.layout.physical.twoSided = 1;
    if (c.oneSidedTray) device.oneSidedTrays.insert(5);
    EXPECT_EQ(SeqNeedsBlankBackFace(records, device, c.kind), c.needed) << c.what;
  }
}

}  // namespace
