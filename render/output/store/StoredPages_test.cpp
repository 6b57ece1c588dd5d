#include "render/output/store/StoredPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/filefaults.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PaperTray.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/Poster.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

// The double, with every replayed page logged: its number, flags, the
// side's other page, the half of a booklet side its matrix places it in
// (-1 for another placement) and the matrix's translation; blank pages
// written at the job's end are logged as page -1.
class StoredPagesEngine : public ottest::OutputEngineDouble {
 public:
  struct Replay {
    int page;
    uint32_t flags;
    int other;
    int half;
    float tx, ty;
    uint16_t printedBefore;  // logical pages ended when it was replayed
    bool atJobEnd;
  };

  int PageReplaySheet(uint16_t page, uint32_t flags, const ReplayMatrices* matrices, int32_t otherPage,
                      int32_t colorMode, int32_t mediaCode) override {
    Replay r{page, flags, otherPage, -1, 0, 0, state.printedPages, atJobEnd};
    if (matrices && matrices->count > 0) {
      r.tx = matrices->m[0][4];
      r.ty = matrices->m[0][5];
      for (int half : {0, 1}) {
        ImpMatrix m;
        if (ImpBookletCellMatrix(state, layout, half, 0, 0, m) == 0 &&
            std::equal(m.m, m.m + 6, matrices->m[0]))
          r.half = half;
      }
    }
    replays.push_back(r);
    if (page == failPage) return -1;
    return OutputEngineDouble::PageReplaySheet(page, flags, matrices, otherPage, colorMode, mediaCode);
  }
  int PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                           int32_t orientation) override {
    if (atJobEnd) replays.push_back({-1, 0, kNoPage, -1, 0, 0, state.printedPages, true});
    return OutputEngineDouble::PageBeginLogicalPage(colorKind, media, paperCode, width, height, orientation);
  }

  std::vector<Replay> replays;
  bool atJobEnd = false;
  int failPage = -1;  // its replay fails
};

// How often `what` stands in `bytes`.
size_t StoredPagesCount(const std::string& bytes, const std::string& what) {
  size_t n = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
  return n;
}

constexpr const WCHAR* kStoredPagesCapture = W("C:\\stored-pages.bin");

class StoredPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(W("C:\\"), nullptr);
    Fresh();
  }
  void TearDown() override {
    pal::ClearFileWriteFaults();
    pal::ClearMessageBoxScript();
  }

  // Draws one page in a colour (blue, green, red as the device takes it).
  int DrawPage(BYTE red) {
    if (m_engine->JobEnsurePageStarted() != 0) return -1;
    const BYTE colour[3] = {0, 0, red};
    int rc = RzlSetColor(m_engine->writer.get(), 2, 4, colour);
    rc |= RzlRectangle(m_engine->writer.get(), RECTL{300, 300, 4500, 6500});
    return rc | m_engine->DrvSendPage();
  }

  // A job of `pages` pages, page i drawn in red i + 1; the job's bytes.
  std::string RunJob(int pages) {
    for (int i = 0; i < pages; ++i) EXPECT_EQ(DrawPage(static_cast<BYTE>(i + 1)), 0) << "page " << i;
    return EndJob();
  }
  std::string EndJob() {
    m_engine->atJobEnd = true;
    EXPECT_EQ(m_engine->JobEndDoc(), 0);
    OutClose(m_engine->stream.get());
    std::ifstream in(pal::MapPath(kStoredPagesCapture), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The booklet sides as "half 0,half 1" of each side ("-" for none,
  // "blank" for a blank side), the higher page replayed first with flags 9
  // and the other with 14, a lone page with 31.
  std::string Sides() {
    std::string out;
    const auto& r = m_engine->replays;
    for (size_t i = 0; i < r.size(); ++i) {
      if (!out.empty()) out += " / ";
      if (r[i].page < 0) {
        out += "blank";
        continue;
      }
      int half[2] = {-1, -1};
      if (r[i].flags == 31) {
        EXPECT_GE(r[i].half, 0);
        if (r[i].half >= 0) half[r[i].half] = r[i].page;
      } else {
        EXPECT_EQ(r[i].flags, 9u);
        EXPECT_TRUE(i + 1 < r.size() && r[i + 1].flags == 14u && r[i + 1].page == r[i].other);
        EXPECT_GT(r[i].page, r[i].other) << "the higher page comes first";
        if (i + 1 >= r.size() || r[i].half < 0 || r[i + 1].half != 1 - r[i].half) return "halves?";
        half[r[i].half] = r[i].page;
        half[r[i + 1].half] = r[i + 1].page;
        ++i;
      }
      for (int h : {0, 1}) out += (h ? "," : "") + (half[h] < 0 ? std::string("-") : std::to_string(half[h]));
    }
    return out;
  }

  std::vector<int> ReplayedPages() {
    std::vector<int> pages;
    for (const auto& r : m_engine->replays) pages.push_back(r.page);
    return pages;
  }

  // A new job at the given version, its output opened.
  void Fresh(uint32_t version = 0x01020018) {
    TearDown();
    if (m_engine && m_engine->stream && m_engine->stream->file != INVALID_HANDLE_VALUE)
      OutCloseFile(m_engine->stream.get());
    m_engine.reset();
    m_engine = std::make_unique<StoredPagesEngine>();
    m_engine->UsePlainJobProperties();
    m_engine->properties[8205] = version;
    // Booklets without gutter, creep or creep margin.
    for (uint16_t id : {1363, 1291, 1292}) m_engine->properties[id] = 0;
    m_engine->properties[322] = 0;
    m_engine->stream = OutCreateStream(*m_engine, *m_engine);
    ASSERT_EQ(OutOpenFile(m_engine->stream.get(), kStoredPagesCapture), 0);
    m_engine->device.defaultScreen = SeqGetDefaultScreen(m_engine.get());
    ASSERT_EQ(m_engine->JobOpenOutput(), 0);
  }

  ottest::ScopedMachineRoot m_root;
  std::unique_ptr<StoredPagesEngine> m_engine;
};

struct BookletCase {
  const char* name;
  int pages;
  uint32_t binding;  // property 322: 0 left, 1 right
  bool faceUp;       // the device stacks face up: the order flag as the settings give it
  int32_t faceUpFlag;
  int32_t reverse;
  int32_t separateFirstSheet;
  const char* sides;
};

TEST_F(StoredPagesTest, BookletSidesComeInTheirOrder) {
  const BookletCase cases[] = {
      {"8 pages, o = 1", 8, 0, false, 0, 0, 0, "7,0 / 1,6 / 5,2 / 3,4"},
      {"8 pages, o = 0", 8, 0, true, 0, 0, 0, "3,4 / 5,2 / 1,6 / 7,0"},
      {"8 pages, o = 1 in reverse order", 8, 0, true, 1, 1, 0, "3,4 / 5,2 / 1,6 / 7,0"},
      {"8 pages bound on the right", 8, 1, false, 0, 0, 0, "0,7 / 6,1 / 2,5 / 4,3"},
      {"6 pages", 6, 0, false, 0, 0, 0, "-,0 / 1,- / 5,2 / 3,4"},
      {"1 page, o = 1", 1, 0, false, 0, 0, 0, "-,0"},
      {"1 page, o = 0", 1, 0, true, 0, 0, 0, "blank / -,0"},
      {"a separate first sheet", 8, 0, false, 0, 0, 1, "-,0 / -,1 / 2,7 / 6,3 / 4,5"},
  };
  for (const BookletCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    m_engine->settings.bookletMode = 1;
    m_engine->settings.bookletFaceUp = c.faceUpFlag;
    m_engine->settings.reverseOrder = c.reverse;
    m_engine->settings.separateFirstSheet = c.separateFirstSheet;
    m_engine->properties[322] = c.binding;
    if (c.faceUp) m_engine->device.capabilities.insert(kCapBookletOrderFaceUp);
    RunJob(c.pages);
    EXPECT_EQ(Sides(), c.sides);
  }
}

// The blank page of an empty booklet side comes from the tray of the
// job's pages, or from the cover tray on the printed cover's sheet.
TEST_F(StoredPagesTest, AnEmptyBookletSideTakesItsTray) {
  for (int32_t cover : {0, 1}) {
    SCOPED_TRACE(cover);
    Fresh();
    m_engine->settings.bookletMode = 1;
    m_engine->device.capabilities.insert(kCapBookletOrderFaceUp);  // order flag 0: empty sides print blank
    m_engine->settings.frontCoverMode = cover;
    m_engine->settings.coverTray = 5;
    for (uint16_t tray : {uint16_t{1}, uint16_t{5}}) {
      SeqTrayRecord record;
      record.isTray = true;
      record.media = static_cast<uint8_t>(0x10 * tray);
      m_engine->device.trays[tray] = record;
    }
    m_engine->properties[457] = 2;  // the job's pages from the driver's tray 1
    m_engine->properties[265] = 1;
    ASSERT_EQ(DrawPage(1), 0);
    m_engine->pageBegins.clear();
    EndJob();
    ASSERT_FALSE(m_engine->pageBegins.empty());
    EXPECT_EQ(m_engine->pageBegins[0].media, cover ? 0x50 : 0x10);
  }
}

TEST_F(StoredPagesTest, FixedSizeSignaturesPrintAsTheyComplete) {
  m_engine->settings.bookletMode = 1;
  m_engine->settings.bookletKind = 2;
  m_engine->settings.sheetsPerSignature = 2;
  RunJob(11);
  std::vector<int> early, late;
  for (const auto& r : m_engine->replays) {
    if (r.page < 0) continue;
    (r.atJobEnd ? late : early).push_back(r.page);
    if (!r.atJobEnd) {
      EXPECT_EQ(r.printedBefore, 8) << "replayed when the eighth page ends";
    }
  }
  std::sort(early.begin(), early.end());
  std::sort(late.begin(), late.end());
  EXPECT_EQ(early, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(late, (std::vector<int>{8, 9, 10}));
}

// Fixed-size signatures of a recorded document: with a separate first
// sheet the first signature ends two pages early and the last runs to the
// document's last page; a failed signature is passed on and the others
// still print.
TEST_F(StoredPagesTest, WholeDocumentSignaturesEachPrintTheirPages) {
  m_engine->settings.bookletMode = 1;
  m_engine->settings.bookletKind = 2;
  m_engine->settings.sheetsPerSignature = 2;
  m_engine->settings.storeWholeDocument = 1;
  m_engine->settings.separateFirstSheet = 1;
  for (int i = 0; i < 11; ++i) ASSERT_EQ(DrawPage(static_cast<BYTE>(i + 1)), 0);
  EXPECT_TRUE(m_engine->replays.empty()) << "nothing before the document's end";
  EXPECT_EQ(m_engine->Job().failedStep, nullptr);
  m_engine->failPage = 3;
  EXPECT_EQ(SeqFlushBooklet(*m_engine), -1);
  // The job's message names the step that failed, not the ones after it.
  EXPECT_STREQ(m_engine->Job().failedStep, "SeqReplayBookletPage");
  std::vector<int> first, second;
  for (const auto& r : m_engine->replays)
    if (r.page >= 0) (r.page <= 5 ? first : second).push_back(r.page);
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(second, (std::vector<int>{6, 7, 8, 9, 10}));
  m_engine->failPage = -1;
}

TEST_F(StoredPagesTest, ASignatureSizeOfZeroCountsAsOne) {
  m_engine->settings.bookletMode = 1;
  m_engine->settings.bookletKind = 1;
  m_engine->settings.sheetsPerSignature = 0;
  RunJob(5);
  // Two signatures of one sheet (4 pages) and one page.
  std::vector<int> pages = ReplayedPages();
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4}));
}

struct CopiesCase {
  const char* name;
  uint32_t version;
  int32_t reverse;
  std::vector<int> pages;
  bool sheetBreak;
};

// The stored document once per collated copy, in reverse order from the
// last page; from version 1.9.3 a sheet break between the copies.
TEST_F(StoredPagesTest, CollatedCopiesAndReverseOrder) {
  const CopiesCase cases[] = {
      {"two copies", 0x01010903, 0, {0, 1, 0, 1}, true},
      {"two copies below 1.9.3", 0x01010902, 0, {0, 1, 0, 1}, false},
      {"reverse order", 0x01020018, 1, {1, 0, 1, 0}, true},
  };
  for (const CopiesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(c.version);
    m_engine->settings.storeWholeDocument = 1;
    m_engine->settings.driverCollation = 1;
    m_engine->settings.copies = 2;
    m_engine->settings.reverseOrder = c.reverse;
    const std::string bytes = RunJob(2);
    EXPECT_EQ(ReplayedPages(), c.pages);
    for (const auto& r : m_engine->replays) EXPECT_EQ(r.flags, kReplayPageBegin);
    // Each page ends with the recorded trace of its physical end; the
    // next page's begin follows, between the copies after a sheet break.
    const auto count = [&](const std::string& what) { return StoredPagesCount(bytes, what); };
    EXPECT_EQ(count("EndPage of Physical\"FCEc"), c.sheetBreak ? 1u : 0u);
    EXPECT_EQ(count("EndPage of Physical\"Ec"), c.sheetBreak ? 2u : 3u);
  }
}

// A back cover on the tray of the last page first ends the side.
TEST_F(StoredPagesTest, ABackCoverOnTheLastPagesTrayEndsTheSideFirst) {
  for (bool sameTray : {true, false}) {
    SCOPED_TRACE(sameTray);
    Fresh();
    m_engine->settings.storeWholeDocument = 1;
    m_engine->settings.backCover = 1;
    ASSERT_EQ(DrawPage(1), 0);
    m_engine->settings.backCoverTray = static_cast<uint16_t>(sameTray ? m_engine->layout.tray : m_engine->layout.tray + 1);
    const std::string bytes = EndJob();
    ASSERT_EQ(m_engine->replays.size(), 2u);
    EXPECT_EQ(m_engine->replays[1].page, -1) << "the blank cover after the page";
    const std::string end = "EndPage of Physical\"";
    EXPECT_NE(bytes.find(end + (sameTray ? "FCEc" : "Ec")), std::string::npos);
  }
}

// Automatic colour: each page is replayed as soon as it ends, its page
// begin in the colour found while it was drawn.
TEST_F(StoredPagesTest, AutomaticColourPagesAreReplayedAtOnceInTheirColour) {
  m_engine->settings.colorMode = 0;
  for (int32_t found : {1, 2, 1}) {
    ASSERT_EQ(m_engine->JobEnsurePageStarted(), 0);
    EXPECT_EQ(m_engine->state.storeFlags & (kStoreRecording | kStorePageBeginItem), kStoreRecording | kStorePageBeginItem);
    m_engine->state.pageColorMode = found;  // where the colour test sets it
    ASSERT_EQ(RzlRectangle(m_engine->writer.get(), RECTL{0, 0, 10, 10}), 0);
    const size_t before = m_engine->replays.size();
    ASSERT_EQ(m_engine->DrvSendPage(), 0);
    EXPECT_EQ(m_engine->replays.size(), before + 1) << "replayed at the page's end";
    EXPECT_EQ(m_engine->state.storeFlags, 0u) << "the store is released";
  }
  const std::string bytes = EndJob();
  std::vector<int> kinds;
  for (size_t at = bytes.find("Ec"); at != std::string::npos; at = bytes.find("Ec", at + 2)) kinds.push_back(bytes[at + 2]);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 1}));
}

// A full disk while a page is recorded: Cancel ends the job with the pages
// sent before intact and nothing of the lost page; OK completes the job
// with every page once.
TEST_F(StoredPagesTest, AFullDiskWhileRecording) {
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    Fresh();
    m_engine->settings.colorMode = 0;
    ASSERT_EQ(DrawPage(0x11), 0);
    ASSERT_EQ(m_engine->JobEnsurePageStarted(), 0);
    const BYTE colour[3] = {0, 0, 0x22};
    ASSERT_EQ(RzlSetColor(m_engine->writer.get(), 2, 4, colour), 0);
    pal::SetFileWriteFault(3, ERROR_DISK_FULL);
    pal::ScriptMessageBoxAnswer(answer);
    const int sent = m_engine->DrvSendPage();
    std::string bytes;
    if (answer == IDCANCEL) {
      EXPECT_NE(sent, 0);
      bytes = EndJob();
    } else {
      EXPECT_EQ(sent, 0);
      bytes = RunJob(0);
    }
    const auto count = [&](const std::string& what) { return StoredPagesCount(bytes, what); };
    EXPECT_EQ(count(std::string("AM\x02\x04\x00\x00\x11", 7)), 1u);
    EXPECT_EQ(count(std::string("AM\x02\x04\x00\x00\x22", 7)), answer == IDOK ? 1u : 0u);
    EXPECT_EQ(count("StartPage"), answer == IDOK ? 2u : 1u);
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "@PJL EOJ\n");
  }
}

TEST_F(StoredPagesTest, PosterTilesEachOnTheirOwnSide) {
  for (int32_t reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    Fresh();
    m_engine->settings.posterMode = 1;
    m_engine->settings.posterColumns = 2;
    m_engine->settings.posterRows = 2;
    m_engine->settings.reverseOrder = reverse;
    RunJob(1);
    ASSERT_EQ(m_engine->replays.size(), 4u);
    for (const auto& r : m_engine->replays) EXPECT_EQ(r.flags, kReplayPageBegin | kReplayMatrix);
    // Row-major: the second tile shows the page one tile to the left.
    const auto& t = m_engine->replays;
    const int a = reverse ? 3 : 0, b = reverse ? 2 : 1, c = reverse ? 1 : 2;
    EXPECT_GT(t[a].tx, t[b].tx);
    EXPECT_FLOAT_EQ(t[a].ty, t[b].ty);
    EXPECT_GT(t[a].ty, t[c].ty);
    EXPECT_EQ(m_engine->state.storeFlags, 0u) << "released after the page";
  }
}

TEST_F(StoredPagesTest, TwoTilesSideBySideTurnThePage) {
  m_engine->state.flags |= kSeqJobBegun;
  ASSERT_EQ(SeqBeginJob(*m_engine), 0);
  PageLayout layout = m_engine->layout;
  layout.posterColumns = 2;
  layout.posterRows = 1;
  for (int32_t orientation : {0, 1}) {
    layout.pageOrientation = orientation;
    PosterGrid grid;
    ASSERT_EQ(SeqPosterGrid(m_engine->state, layout, grid), 0);
    const float* m = grid.poster.m;
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[3], 0.0f);
    // 90 degrees for a portrait page, 270 for a landscape one.
    EXPECT_EQ(m[1] > 0, orientation == 0);
    EXPECT_EQ(m[2] < 0, orientation == 0);
    ImpMatrix tile;
    EXPECT_EQ(SeqPosterTileMatrix(grid, 2, tile), -1);
    EXPECT_EQ(tile.m[0], 0.0f);
    EXPECT_EQ(tile.m[1], 0.0f);
  }
  PosterGrid tilted;
  tilted.poster = ImpMatrix{{0.7f, 0.7f, -0.7f, 0.7f, 0, 0}};
  EXPECT_EQ(SeqPosterCheckGrid(tilted), -1);
  tilted.poster = ImpMatrix{{0, 0, 1, 0, 0, 0}};
  EXPECT_EQ(SeqPosterCheckGrid(tilted), -1);
}

TEST_F(StoredPagesTest, TileMarksAreQuarterPointLinesTenMillimetresLong) {
  m_engine->state.flags |= kSeqJobBegun;
  ASSERT_EQ(SeqBeginJob(*m_engine), 0);
  PosterMarks marks;
  ASSERT_EQ(SeqPosterMarkLines(m_engine->layout, marks), 0);
  EXPECT_NEAR(marks.widthX, 600 * 0.25 / 72, 1e-4);
  const int32_t W = m_engine->layout.physical.printableWidth * 600 / 254;
  for (const auto& line : marks.lines) {
    const int32_t length = std::abs(line[2] - line[0]) + std::abs(line[3] - line[1]);
    EXPECT_EQ(length, 236);
    EXPECT_TRUE(line[0] == line[2] || line[1] == line[3]) << "horizontal or vertical";
    EXPECT_GE(std::min(line[0], line[2]), 1);
    EXPECT_LE(std::max(line[0], line[2]), W - 1);
  }
  EXPECT_EQ(marks.lines[0][0], 2) << "inset by half the width, rounded up";
}

}  // namespace
