/*
 * Decides whether a page is recorded in the page store and under which kind, and later turns the
 * stored pages into sheets, poster tiles or booklet signatures. SeqStartPageRecording chooses the
 * way in from the settings; SeqEndPageRecording closes the page and either replays it at once or
 * leaves it for SeqFlushSheets, which adds covers and copies. The two ends meet in the page state:
 * the recording flag, the first stored page, the number of stored pages and the side counter. A
 * page must be ended before it can be replayed, and the store ended before a new one is begun.
 * Most steps gather their results, so later ones still run after a failure.
 */
#include "render/output/store/StoredPages.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PageSequence.h"
#include "render/output/sequence/PaperTray.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/sequence/SeqTables.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/Poster.h"

namespace Otrender {

namespace {

bool Recording(JobRecords& engine) { return (engine.State().storeFlags & kStoreRecording) != 0; }

// The store's next page directly follows the stored ones at the current side.
bool FollowsStoredPages(JobRecords& engine) {
  const PageState& state = engine.State();
  // With first page 3 and two pages stored, the current side has to be 5. The sum is made in 32
  // bits so that it cannot wrap round to a small side number.
  return uint32_t{state.firstStoredPage} + state.storedPages == state.sideCounter;
}

// Starts recording the current side as `kind`, with its layout.
int BeginRecordedPage(JobRecords& engine, uint32_t kind) {
  PageState& state = engine.State();
  const JobSettings& settings = engine.Settings();
  const PageLayout& layout = engine.Layout();
  const uint16_t page = state.sideCounter;
  int rc = SeqStep(engine, "PageStoreBeginPage",
                   PageStoreBeginPage(engine, page, state.pageColorMode, kind, settings.colorDetect,
                                      settings.colorDetectLimit, settings.colorDetectMode));
  // Tests the flag and not the result: PageStoreBeginPage can fail and still have opened the page,
  // for instance on a census limit above 15, and such a page needs its layout for the replay too.
  if (Recording(engine))
    rc |= SeqStep(engine, "PageStoreUpdateLayout",
                  PageStoreUpdateLayout(engine, layout.logical, layout.pageOrientation, page));
  return rc;
}

// A one-page store at the current side, or the whole document's.
int OpenStoreForPage(JobRecords& engine, uint32_t& kind, uint32_t singleKind) {
  // When the whole document is stored, one store is opened once and shared, and a colour page is
  // recorded with the whole-document kind. Otherwise the store takes this single page, which works
  // only if the previous page's store has been ended, since a second one is refused.
  const JobSettings& settings = engine.Settings();
  if (settings.storeWholeDocument) {
    kind = singleKind == kRecordKindColour ? kRecordKindWhole : singleKind;
    if (!PageStoreIsOpen(engine)) return SeqBeginWholeStore(engine);
    return 0;
  }
  kind = singleKind;
  return PageStoreBeginJob(engine, engine.State().sideCounter, 1);
}

// The sheets per signature, at least one: none would divide by zero.
int SheetsPerSignature(const JobSettings& settings) {
  return settings.sheetsPerSignature == 0 ? 1 : settings.sheetsPerSignature;
}

// The tray of a blank side: the cover tray on the printed cover's sheet,
// else the tray of the job's pages.
uint16_t BlankSideTray(JobRecords& engine, int first, int side) {
  const JobSettings& settings = engine.Settings();
  // Sides 0 and 1 are the front and back of the first sheet, and `first` is 0 only for the
  // signature that begins the document.
  if (settings.frontCoverMode == 1 && first == 0 && side < 2) return settings.coverTray;
  return engine.Layout().tray;
}

}  // namespace

int SeqBeginWholeStore(JobRecords& engine) {
  // The current side becomes the store's first page, so this must run before the page to be
  // recorded is begun, not during it.
  if (Recording(engine) || !engine.Settings().storeWholeDocument) return -1;
  return PageStoreBeginJob(engine, engine.State().sideCounter, kWholeStorePages);
}

int SeqStoreBeginColour(JobRecords& engine) {
  if (Recording(engine)) return -1;
  uint32_t kind = 0;
  if (OpenStoreForPage(engine, kind, kRecordKindColour) != 0) return -1;
  return BeginRecordedPage(engine, kind);
}

int SeqStoreBeginWhole(JobRecords& engine) {
  const JobSettings& settings = engine.Settings();
  if (Recording(engine) || settings.bookletMode || settings.posterMode) return -1;
  if (!PageStoreIsOpen(engine) && SeqBeginWholeStore(engine) != 0) return -1;
  // Checked after the opening, because a store just begun starts at the current side, while one
  // already open may have been left behind by it.
  if (!FollowsStoredPages(engine)) return -1;
  return BeginRecordedPage(engine, kRecordKindWhole);
}

int SeqStoreBeginPoster(JobRecords& engine) {
  // A poster enlarges one page, so it excludes booklets and several pages on a side.
  if (Recording(engine) || engine.Settings().bookletMode || engine.Layout().pagesPerSide > 1) return -1;
  uint32_t kind = 0;
  if (OpenStoreForPage(engine, kind, kRecordKindPoster) != 0) return -1;
  return BeginRecordedPage(engine, kind);
}

int SeqStoreBeginBooklet(JobRecords& engine) {
  const JobSettings& settings = engine.Settings();
  // Unlike the other kinds this one does not open a store: SeqStartPageRecording has to do that
  // first.
  if (Recording(engine) || !settings.bookletMode || settings.posterMode || !FollowsStoredPages(engine)) return -1;
  return BeginRecordedPage(engine, kRecordKindBooklet);
}

int SeqStartPageRecording(OutputEngine& engine, bool mayRecord) {
  JobSettings& settings = engine.Settings();
  // Posters and booklets ignore mayRecord, because they are put together from stored pages and
  // cannot be written straight out. The order of the tests matters: a poster wins over a booklet.
  if (settings.posterMode) return SeqStoreBeginPoster(engine);
  if (settings.bookletMode) {
    int rc = 0;
    if (!PageStoreIsOpen(engine))
      rc |=
          SeqStep(engine, "PageStoreBeginJob", PageStoreBeginJob(engine, engine.State().sideCounter, kWholeStorePages));
    bool faceUp = false;
    // A failed query counts as a missing capability. The change is made in the job's settings and
    // stays there, and SeqReplayBookletSheet later takes the order of the sides from it.
    if (SeqHasCapability(engine, kCapBookletOrderFaceUp, faceUp) != 0 || !faceUp) settings.bookletFaceUp = 1;
    // Tried even if opening failed; the booklet start makes its own checks and adds its result.
    return rc | SeqStoreBeginBooklet(engine);
  }
  if (!mayRecord) return 0;
  // Comes before the whole-document test, yet does not bypass it: the colour path itself uses the
  // shared store when the document is kept whole.
  if (settings.colorMode == 0) return SeqStoreBeginColour(engine);
  if (settings.storeWholeDocument) return SeqStoreBeginWhole(engine);
  return 0;
}

int SeqEndPageRecording(OutputEngine& engine) {
  // Nothing recorded is not an error, so callers need not know whether the page went to the store.
  if (!Recording(engine)) return 0;
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  // The page being recorded is not counted yet, so first plus count is its own number: first 3
  // with two stored gives 5. It has to be taken before PageStoreEndPage raises the count.
  const uint16_t page = static_cast<uint16_t>(state.firstStoredPage + state.storedPages);
  // The page stays in the store and is printed by SeqFlushSheets.
  if (settings.storeWholeDocument) return PageStoreEndPage(engine, page);
  if (settings.bookletMode) return SeqEndBookletPage(engine);
  if (settings.posterMode) {
    // The page is ended first because a replay is refused while recording. The store is ended even
    // after a failed replay, so that the next page can open its own.
    int rc = SeqStep(engine, "PageStoreEndPage", PageStoreEndPage(engine, page));
    rc |= SeqStep(engine, "SeqReplayPosterTiles", SeqReplayPosterTiles(engine, page));
    rc |= SeqStep(engine, "PageStoreEndJob", PageStoreEndJob(engine));
    return rc;
  }
  if (settings.colorMode == 0) return engine.PageFlushStoredSheet();
  return -1;
}

int SeqEndBookletPage(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  if (!Recording(engine) || !settings.bookletMode || settings.posterMode || settings.storeWholeDocument) return -1;
  // Raises the count of stored pages that the test for a complete signature reads.
  int rc = SeqStep(engine, "PageStoreEndPage",
                   PageStoreEndPage(engine, static_cast<uint16_t>(state.firstStoredPage + state.storedPages)));
  if (settings.bookletKind == 2 && settings.sheetsPerSignature >= 1) {
    const int n = settings.sheetsPerSignature;
    // A signature of 4 sheets holds 16 pages. When the first sheet is separate, the one starting
    // at page 0 is complete at 14; later ones start at a higher page and take the full 16.
    const int complete = settings.separateFirstSheet && state.firstStoredPage == 0 ? 4 * n - 2 : 4 * n;
    if (state.storedPages >= complete) {
      rc |= SeqStep(engine, "SeqFlushBooklet", SeqFlushBooklet(engine));
      // The next page then finds no open store and begins a new one at its own side. An incomplete
      // signature remains stored until the sheets are flushed.
      rc |= SeqStep(engine, "PageStoreEndJob", PageStoreEndJob(engine));
    }
  }
  return rc;
}

int SeqReplayStoredPages(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  const PageState& state = engine.State();
  int rc = 0;
  const int first = state.firstStoredPage;
  const int count = state.storedPages;
  for (int i = 0; i < count; ++i) {
    // First page 3 and four stored pages give 3, 4, 5, 6, or 6, 5, 4, 3 in reverse order.
    const uint16_t page = static_cast<uint16_t>(settings.reverseOrder ? first + count - 1 - i : first + i);
    if (settings.posterMode)
      rc |= SeqStep(engine, "SeqReplayPosterTiles", SeqReplayPosterTiles(engine, page));
    else
      rc |= SeqStep(engine, "PageReplaySheet",
                    engine.PageReplaySheet(page, kReplayPageBegin, nullptr, kNoPage, settings.colorMode, -1));
  }
  return rc;
}

int SeqFlushSheets(OutputEngine& engine) {
  if (!PageStoreIsOpen(engine)) return -1;
  const JobSettings& settings = engine.Settings();
  RzlWriter* writer = engine.Writer();
  RzlGraphicsState* cache = writer && writer->state ? writer->state.get() : nullptr;
  const int32_t valid = cache ? cache->valid : 0;
  // Stored bytes and blank pages go out below, so the cached writer state is set aside and put
  // back after the last copy. There must be no early return in between.
  if (cache) cache->valid = 0;
  int rc = 0;
  // The pages are replayed once per copy only when the driver collates; otherwise one pass is made
  // whatever the number of copies.
  const int copies = settings.driverCollation && settings.copies > 1 ? settings.copies : 1;
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0 && settings.pdlVersion >= kPdlCollateBreak)
      rc |= SeqStep(engine, "SeqWriteSheetBreak", SeqWriteSheetBreak(engine));
    // Each cover is a sheet of its own; the estimate counts one copy's.
    const uint32_t coverSheet = copy == 0 ? 1 : 0;
    // In reverse order the document's end comes out first, so the cover written ahead of the pages
    // is the back one, and the front one follows them. Front cover mode 2 is the blank cover; mode
    // 1 prints the first pages on cover stock and is handled with the booklet sheets.
    if (!settings.reverseOrder && settings.frontCoverMode == 2) {
      rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.coverTray));
      rc |= SeqStep(engine, "SeqEndSheetSide", SeqEndSheetSide(engine, settings.coverTray, kBackFaceCoverTray));
      engine.Job().blankSheets += coverSheet;
    } else if (settings.reverseOrder && settings.backCover) {
      rc |= SeqStep(engine, "SeqResetWriterState", SeqResetWriterState(engine, false));
      rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.backCoverTray));
      rc |= SeqStep(engine, "SeqEndSheetSide", SeqEndSheetSide(engine, settings.backCoverTray, kBackFaceCoverTray));
      engine.Job().blankSheets += coverSheet;
    }
    rc |= settings.bookletMode ? SeqStep(engine, "SeqFlushBooklet", SeqFlushBooklet(engine))
                               : SeqStep(engine, "SeqReplayStoredPages", SeqReplayStoredPages(engine));
    if (settings.reverseOrder && settings.frontCoverMode == 2) {
      rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.coverTray));
      // Below this version a cover whose back face is still due needs a second blank page to fill
      // the sheet.
      if (settings.pdlVersion < kPdlCollateBreak && SeqNeedsBlankBackFace(engine, engine, kBackFaceCoverTray))
        rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.coverTray));
      engine.Job().blankSheets += coverSheet;
    } else if (!settings.reverseOrder && settings.backCover) {
      rc |= SeqStep(engine, "SeqResetWriterState", SeqResetWriterState(engine, false));
      // Read after the pages have been replayed, so it compares with the tray in force at this
      // point. A back cover from a different tray skips this step.
      if (settings.backCoverTray == static_cast<uint16_t>(engine.State().pageTray))
        rc |= SeqStep(engine, "SeqEndSheetSide", SeqEndSheetSide(engine, settings.backCoverTray, kBackFaceCoverTray));
      rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.backCoverTray));
      engine.Job().blankSheets += coverSheet;
    }
  }
  if (cache) cache->valid = valid;
  return rc;
}

int SeqFlushBooklet(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  if (!(engine.State().flags & kSeqJobBegun) || !settings.bookletMode || settings.posterMode) return -1;
  // No open store is not an error: the last signature may have been complete and already flushed
  // by SeqEndBookletPage.
  if (!PageStoreIsOpen(engine)) return 0;
  return SeqReplayBooklet(engine);
}

int SeqReplayBooklet(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  const PageState& state = engine.State();
  if (!(state.flags & kSeqJobBegun)) return -1;
  const int pages = state.storedPages;
  // An open store without pages has nothing to fold, and a range ending at f0 - 1 would be refused
  // below.
  if (pages == 0) return 0;
  const int f0 = state.firstStoredPage;
  const int n = SheetsPerSignature(settings);
  const bool separate = settings.separateFirstSheet != 0;
  const bool reverse = settings.reverseOrder != 0;
  std::vector<std::pair<int, int>> signatures;
  // The index of the innermost sheet of a full signature, counted from 0 at the outside: 3 for
  // four sheets.
  int creep = n - 1;
  if (settings.bookletKind == 2 && settings.storeWholeDocument) {
    const int size = 4 * n;
    const int k = separate ? (pages + size - 3) / size : (pages + size - 1) / size;
    for (int i = 0; i < k; ++i) {
      // Reversal changes the order in which signatures are replayed, not the pages inside a range.
      // Without a separate first sheet, 33 pages in signatures of 16 give 0-15, 16-31 and 32-32,
      // replayed from the last one back.
      const int index = reverse ? k - 1 - i : i;
      int start = f0 + index * size;
      int last = start + size - 1;
      if (index == k - 1) last = f0 + pages - 1;  // the document's last page
      else if (index == 0 && separate) last = f0 + size - 3;
      if (start != 0 && separate) start -= 2;
      if (last < start) return -1;
      signatures.push_back({start, last});
    }
  } else if (settings.bookletKind == 1) {
    // Called twice: without a buffer to learn the number of signatures, then with one of that size
    // to fill in the ranges. These count from 0, so the first stored page is added to them.
    const int k = ImpBookletSignatureCount(pages, reverse, n, nullptr);
    if (k <= 0) return 0;
    const auto ranges = std::make_unique<int[][2]>(static_cast<size_t>(k));
    ImpBookletSignatureCount(pages, reverse, n, ranges.get());
    for (int i = 0; i < k; ++i) signatures.push_back({f0 + ranges[i][0], f0 + ranges[i][1]});
    // Each sheet holds four pages, so a range of 0 to 15 gives 15 / 4 = 3, the index of its
    // innermost sheet.
    creep = (ranges[0][1] - ranges[0][0]) / 4;
  } else {
    // The stored pages form one signature. This also serves signatures flushed as soon as they are
    // complete, where the store holds just the current one.
    signatures.push_back({f0, f0 + pages - 1});
  }
  // Every signature is replayed; a failed one is passed on.
  int rc = 0;
  for (const auto& [first, last] : signatures)
    rc |= SeqStep(engine, "SeqReplayBookletSheet", SeqReplayBookletSheet(engine, first, last, creep));
  return rc;
}

int SeqReplayBookletSheet(OutputEngine& engine, int first, int last, int creep) {
  const JobSettings& settings = engine.Settings();
  const PageLayout& layout = engine.Layout();
  const PageState& state = engine.State();
  if (!(state.flags & kSeqJobBegun) || last < first) return -1;
  const bool separate = settings.separateFirstSheet != 0;
  int rc = 0;
  if (state.storedPages > 0) {
    const int sides = ImpBookletSideCount(first, last, separate);
    if (sides <= 0) return -1;
    // The index of the innermost sheet, two sides to a sheet: 8 sides give 7 / 2 = 3.
    int middle = (sides - 1) / 2;
    int creepOffset = 0;
    // A later signature with fewer sheets is moved inwards. With 4 sides and a creep of 3, middle
    // is 1, so the offset becomes 2 and its sheets take steps 2 and 3, like the inner sheets of a
    // full one.
    if (middle < creep && first != 0 && layout.creepOn) {
      creepOffset = creep - middle;
      middle = creep;
    }
    // Face-up output and reverse order each turn the order of the sides round, so both together
    // cancel out.
    const int order = (settings.bookletFaceUp ? 1 : 0) ^ (settings.reverseOrder ? 1 : 0);
    uint8_t coverMedia = 0;
    const bool printedCover = settings.frontCoverMode == 1;
    if (printedCover) SeqGetTrayMediaCode(engine, engine, settings.coverTray, coverMedia);
    for (int side = 0; side < sides; ++side) {
      int page[2];
      for (int half = 0; half < 2; ++half)
        page[half] = ImpBookletPageIndex(first, last, side, layout.binding, half, order, separate);
      // Only -1 is an error. Other negative values mean an empty half and are sorted out by the
      // branches below.
      if (page[0] == -1 || page[1] == -1) return -1;
      // Page numbers count through the document, so this can hold only in the signature that
      // contains its first pages.
      const auto isCoverPage = [&](int p) { return p == 0 || (p == 1 && !separate); };
      // One cover page is enough to put the whole side on cover stock; both halves get the same
      // code because they share a sheet. With -1 no media is forced.
      const int32_t media = printedCover && (isCoverPage(page[0]) || isCoverPage(page[1])) ? coverMedia : -1;
      // Both sides of a sheet share one step, since they are the same distance from the fold.
      const int step = creepOffset + side / 2;
      const bool second = layout.binding == 2;
      const int32_t mode = settings.colorMode;
      if (page[0] >= 0 && page[1] >= 0) {
        // Two pages make one side: the higher-numbered page goes first and carries the page begin,
        // and the lower one carries the ends. Swapping the flags would end the side before its
        // second page is drawn.
        const int high = page[0] > page[1] ? 0 : 1;
        const int low = 1 - high;
        rc |= SeqStep(engine, "SeqReplayBookletPage",
                      SeqReplayBookletPage(engine, high, second, static_cast<uint16_t>(page[high]),
                                           kReplayPageBegin | kReplayMatrix, page[low], mode, media, middle, step));
        rc |= SeqStep(engine, "SeqReplayBookletPage",
                      SeqReplayBookletPage(engine, low, second, static_cast<uint16_t>(page[low]),
                                           kReplayMatrix | kReplayLogicalEnd | kReplayPhysicalEnd, page[high], mode,
                                           media, middle, step));
      } else if (page[0] >= 0 || page[1] >= 0) {
        // A page alone on its side has to open and close it, so it is replayed with the full set
        // of flags.
        const int half = page[0] >= 0 ? 0 : 1;
        rc |= SeqStep(engine, "SeqReplayBookletPage",
                      SeqReplayBookletPage(engine, half, second, static_cast<uint16_t>(page[half]), kReplayAll, kNoPage,
                                           mode, media, middle, step));
      } else if (order == 0) {
        rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, BlankSideTray(engine, first, side)));
      }
    }
  }
  // A signature of a single page gets a blank page after it when the driver collates and the
  // printer language is too old for the sheet break.
  if (first == last && settings.driverCollation && settings.pdlVersion < kPdlCollateBreak)
    rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, layout.tray));
  if (RzlResetState(engine.Writer()) != 0) return -1;
  return rc;
}

int SeqReplayBookletPage(OutputEngine& engine, int half, bool secondBinding, uint16_t page, uint32_t flags,
                         int32_t otherPage, int32_t colorMode, int32_t mediaCode, int middle, int creepStep) {
  // Works on a copy because the size and orientation are replaced by those stored with the page,
  // which may differ from page to page.
  PageLayout copy = engine.Layout();
  if (PageStoreReadLayout(engine, copy.logical, copy.pageOrientation, page) != 0) return -1;
  copy.binding = secondBinding ? 2 : 1;
  const PageState& state = engine.State();
  ReplayMatrices matrices;
  ImpMatrix m;
  if (ImpBookletCellMatrix(state, copy, half, middle, creepStep, m) != 0) return -1;
  std::copy(m.m, m.m + 6, matrices.m[0]);
  matrices.count = 1;
  // The replay gets three placements of the page: as laid out, without the gutter, and without
  // gutter and shift. The third is built on the second, so the order of these steps matters.
  if (copy.bookletImposition) {
    PageLayout variant = copy;
    variant.gutterOn = 0;
    variant.gutter = 0;
    if (ImpBookletCellMatrix(state, variant, half, middle, creepStep, m) != 0) return -1;
    std::copy(m.m, m.m + 6, matrices.m[1]);
    variant.shiftX = variant.shiftY = 0;
    if (ImpBookletCellMatrix(state, variant, half, middle, creepStep, m) != 0) return -1;
    std::copy(m.m, m.m + 6, matrices.m[2]);
    // Set once the extra matrices are filled in; until then the count covers just the first.
    matrices.count = 3;
  }
  return engine.PageReplaySheet(page, flags, &matrices, otherPage, colorMode, mediaCode);
}

}  // namespace Otrender
