/*
 * Takes each page through a fixed order of steps. SeqStartLogicalPage picks the colour mode,
 * settles tray, paper and duplex, gives up a half-used sheet if needed, inserts blanks and writes
 * the set-up; SeqEndLogicalPage counts a cell and hands a full side to SeqEndPhysicalPage. The
 * steps share the engine's settings, layout and page state, so what one step stores there a later
 * one reads. Results are joined with |=, so after most failures the remaining steps still run and
 * the counters still move.
 */
#include "render/output/sequence/PageSequence.h"

#include "pf/ddm/PropertyIds.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PaperTray.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/sequence/SeqTables.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/Poster.h"
#include "render/output/store/StoredPages.h"

namespace Otrender {

namespace {

using Otpf::kPropDriverTray;
using Otpf::kPropDuplex;
using Otpf::kPropRecallName;

bool SamePaper(const PaperGeometry& a, const PaperGeometry& b) {
  return a.paperId == b.paperId && a.width == b.width && a.height == b.height;
}

// Property 16 as a duplex state: 2 long edge, 3 short edge, else simplex.
int32_t DuplexStateOf(OutputEngine& engine) {
  const uint32_t v = engine.PropNumber(kPropDuplex, 2);
  return v == 2 || v == 3 ? static_cast<int32_t>(v) : 1;
}

// Each row holds the two arguments for one state: simplex 1 gives {0, 2}, long edge 2 gives {1,
// 2}, short edge 3 gives {1, 1}. Any state outside 1 to 3, such as the unset 0, becomes 1 first,
// which keeps the index inside the table.
int WriteDuplex(OutputEngine& engine, int32_t state) {
  constexpr uint8_t kPairs[4][2] = {{0, 2}, {0, 2}, {1, 2}, {1, 1}};
  const int32_t s = state >= 1 && state <= 3 ? state : 1;
  return RzlSetDuplex(engine.Writer(), kPairs[s][0], kPairs[s][1]);
}

// sideCounter stops at 0xFFFF instead of wrapping, because SeqStartLogicalPage takes 0 to mean
// that no side has been finished yet.
void CountSide(PageState& state) {
  state.cellsUsed = 0;
  if (state.sideCounter < 0xFFFF) ++state.sideCounter;
  ++state.sideOfSheet;
}

}  // namespace

// The cover tray kind asks about settings.coverTray whatever sideOfSheet is. The other kinds need
// a sheet with just its front done, no booklet, and a tray and paper that allow a back face.
// Reverse order then wants the blank, while forward order wants it only at job end with driver
// collation below kPdlCollateBreak.
int SeqNeedsBlankBackFace(JobRecords& records, DeviceRecords& device, int kind) {
  const JobSettings& settings = records.Settings();
  const PageLayout& layout = records.Layout();
  const PageState& state = records.State();
  if (settings.sides < 2) return 0;
  if (kind == kBackFaceCoverTray)
    return device.CheckBypassPaperType(settings.coverTray) && layout.physical.twoSided ? 1 : 0;
  if (state.sideOfSheet != 1 || settings.bookletMode) return 0;
  if (!device.CheckBypassPaperType(layout.tray) || !layout.physical.twoSided) return 0;
  if (settings.reverseOrder) return 1;
  if (kind == kBackFaceJobEnd && settings.driverCollation && settings.pdlVersion < kPdlCollateBreak) return 1;
  return 0;
}

int SeqWriteSheetBreak(JobRecords& engine) {
  return RzlWriteOperator(engine.Writer(), RzlOp('F', 'C'));
}

// While duplexState is 0 this writes the duplex mode; later calls answer a change of paper with a
// sheet break. Both ways copy the logical paper to the physical one, so the same difference does
// not cause another break on the next call.
int SeqUpdateDuplex(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  if (!settings.perPageDuplex || settings.storeWholeDocument) return 0;
  PageLayout& layout = engine.Layout();
  PageState& state = engine.State();
  int rc = 0;
  bool written = false;
  if (state.duplexState != 0) {
    if (settings.perPagePaper && !SamePaper(layout.logical, layout.physical) && !state.customPaper) {
      rc |= SeqStep(engine, "SeqWriteSheetBreak", SeqWriteSheetBreak(engine));
      written = true;
    }
  } else {
    state.duplexState = DuplexStateOf(engine);
    rc |= SeqStep(engine, "WriteDuplex", WriteDuplex(engine, state.duplexState));
    written = true;
  }
  if (written) {
    layout.physical.paperId = layout.logical.paperId;
    layout.physical.width = layout.logical.width;
    layout.physical.height = layout.logical.height;
  }
  return rc;
}

// Leaves the side and sheet counters alone, so a caller that uses the blank as a real side must
// count it. Before the job has begun the result is -1. kSeqPageOpen is cleared even after a
// failure, and callers still busy with a page set it again.
int SeqWriteBlankPage(OutputEngine& engine, uint16_t tray) {
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  PageLayout& layout = engine.Layout();
  int rc = 0;
  state.flags |= kSeqPageOpen;
  if (state.flags & kSeqJobBegun) {
    // Must come before SeqGetPaperSize, since it may copy the logical paper into layout.physical,
    // which is read there.
    rc |= SeqStep(engine, "SeqUpdateDuplex", SeqUpdateDuplex(engine));
    const uint8_t colorKind = settings.colorMode == 0 ? 1 : 3;
    state.pageBeginKind = settings.pdlVersion < kPdlBlankMark ? 1 : 0;
    uint8_t media = 0, code = 0;
    float size[2] = {};
    SeqGetTrayMediaCode(engine, engine, tray, media);
    rc |= SeqStep(engine, "SeqGetPaperSize", SeqGetPaperSize(engine, layout.physical, code, size));
    rc |= SeqStep(engine, "PageBeginLogicalPage",
                  engine.PageBeginLogicalPage(colorKind, media, code, size[0], size[1], state.orientationCode));
  } else {
    rc = -1;
  }
  rc |= SeqStep(engine, "PageSetPageMatrix", engine.PageSetPageMatrix(kIdentityMatrix));
  // From kPdlBlankMark on, the attribute is written in place of the logical page end.
  // pageBeginKind above depends on the same version test, so the two belong together.
  if (settings.pdlVersion >= kPdlBlankMark) rc |= RzlWritePageAttribute(engine.Writer(), kBlankPageAttribute);
  else
    rc |= SeqStep(engine, "PageEndLogicalPage", engine.PageEndLogicalPage());
  rc |= SeqStep(engine, "PageEndPhysicalPage", engine.PageEndPhysicalPage());
  state.flags &= ~kSeqPageOpen;
  return rc;
}

// Above kPdlSheetBreak the operator is written for every kind. At that version or below, only the
// cover tray kind can write anything.
int SeqEndSheetSide(OutputEngine& engine, uint16_t tray, int kind) {
  if (engine.Settings().pdlVersion > kPdlSheetBreak) return SeqWriteSheetBreak(engine);
  if (kind == kBackFaceCoverTray && SeqNeedsBlankBackFace(engine, engine, kBackFaceCoverTray))
    return SeqWriteBlankPage(engine, tray);
  return 0;
}

// Updates layout, settings and state for the coming page, and leaves the sheet break and duplex
// operators to SeqStartLogicalPage, which acts on the three flags. A failed tray lookup is not an
// error: the page falls back to the bypass tray.
int SeqUpdateTray(OutputEngine& engine, bool& changed, bool& bypassChosen, bool& duplexChanged) {
  JobSettings& settings = engine.Settings();
  PageLayout& layout = engine.Layout();
  PageState& state = engine.State();
  int rc = 0;
  changed = bypassChosen = duplexChanged = false;
  if (settings.perPageTray || settings.frontCoverMode == 1) {
    uint16_t tray = 0;
    if (SeqGetInputTray(engine, tray) != 0) tray = kBypassTray;
    if (tray != layout.tray) {
      layout.tray = tray;
      changed = true;
    }
  }
  if (settings.perPagePaper && !SamePaper(layout.logical, layout.physical)) {
    if (!state.customPaper) {
      layout.physical.paperId = layout.logical.paperId;
      layout.physical.width = layout.logical.width;
      layout.physical.height = layout.logical.height;
    }
    if (settings.frontCoverMode == 1 && settings.sides >= 2 && state.sideCounter == 1 &&
        engine.PropNumber(kPropDriverTray, 2) == kBypassTray)
      layout.tray = kBypassTray;
    // Different paper in the bypass tray is a change even if the tray number stayed the same. In
    // another tray, a paper difference alone does not set changed.
    if (layout.tray == kBypassTray) {
      changed = true;
      bypassChosen = true;
    }
  }
  if (settings.perPageDuplex) {
    const int32_t duplex = DuplexStateOf(engine);
    if (duplex != state.duplexState) {
      state.duplexState = duplex;
      // Set here so that the sheet arithmetic in SeqStartLogicalPage already uses the new number
      // of sides for this page.
      settings.sides = duplex == 1 ? 1 : 2;
      changed = true;
      duplexChanged = true;
    }
  }
  return rc;
}

// Acts only when the front of a sheet is done and its back is not. The side is counted even if no
// blank is written: sideOfSheet goes from 1 to 2, and SeqStartLogicalPage then treats a two-sided
// sheet as full.
int SeqSkipDuplexBackFace(OutputEngine& engine, bool forceBlank) {
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  if (state.sideOfSheet != 1) return 0;
  int rc = 0;
  // A whole document keeps the skipped face as a stored side of its own,
  // so that the stored sides stay in step with the side counter.
  if (settings.storeWholeDocument) {
    if (!PageStoreIsOpen(engine)) return -1;
    rc |= SeqStep(engine, "SeqStoreBeginWhole", SeqStoreBeginWhole(engine));
  }
  if (forceBlank || settings.reverseOrder)
    rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, engine.Layout().tray));
  rc |= SeqStep(engine, "SeqTrace", SeqTrace(engine, engine, "skip backface of duplex", kTraceElapsed));
  if (settings.storeWholeDocument)
    rc |= SeqStep(engine, "PageStoreEndPage",
                  PageStoreEndPage(engine, static_cast<uint16_t>(state.firstStoredPage + state.storedPages)));
  CountSide(state);
  return rc;
}

// An entry matches when it equals sheetNumber + 1, so 3 matches while sheetNumber is 2. Zero
// entries are ignored, and two equal entries insert two sheets. After a match mayStartRecording
// comes back false, which limits this call to one start of recording.
int SeqInsertScheduledBlanks(OutputEngine& engine, bool& mayStartRecording) {
  JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  int rc = 0;
  for (uint16_t& entry : settings.insertAt) {
    if (entry == 0 || entry != state.sheetNumber + 1) continue;
    // The page that follows the inserted sheet is recorded from here, so
    // that the sheet is kept with it.
    if (mayStartRecording) {
      if (settings.colorMode == 0)
        rc |= SeqStep(engine, "SeqStoreBeginColour", SeqStoreBeginColour(engine));
      else if (settings.storeWholeDocument)
        rc |= SeqStep(engine, "SeqStoreBeginWhole", SeqStoreBeginWhole(engine));
      mayStartRecording = false;
    }
    const bool sheetBreak = settings.pdlVersion > kPdlSheetBreak;
    if (sheetBreak) rc |= SeqStep(engine, "SeqWriteSheetBreak", SeqWriteSheetBreak(engine));
    rc |= SeqStep(engine, "SeqResetWriterState", SeqResetWriterState(engine, false));
    rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.insertTray));
    ++engine.Job().blankSheets;
    if (sheetBreak)
      rc |= SeqStep(engine, "SeqWriteSheetBreak", SeqWriteSheetBreak(engine));
    else if (SeqNeedsBlankBackFace(engine, engine, kBackFaceCoverTray))
      rc |= SeqStep(engine, "SeqWriteBlankPage", SeqWriteBlankPage(engine, settings.insertTray));
    // Cleared so that a later side with the same sheetNumber does not insert the sheet again.
    entry = 0;
    state.flags |= kSeqPageOpen;
  }
  return rc;
}

// A job colour mode of 1 or 2 wins over the page's own. Otherwise page modes 0 and 1 give kind 1,
// and 2 gives kind 2. An unknown page mode makes the result -1, but the page is still begun, with
// kind 1.
int SeqWritePageSetup(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  PageLayout& layout = engine.Layout();
  if (!(state.flags & kSeqJobBegun)) return -1;
  int rc = 0;
  uint8_t colorKind = 1;
  if (settings.colorMode == 1 || settings.colorMode == 2) {
    colorKind = static_cast<uint8_t>(settings.colorMode);
  } else if (state.pageColorMode == 0 || state.pageColorMode == 1) {
    colorKind = 1;
  } else if (state.pageColorMode == 2) {
    colorKind = 2;
  } else {
    rc = -1;
  }
  state.pageBeginKind = 2;
  uint8_t media = 0, code = 0;
  float size[2] = {};
  SeqGetTrayMediaCode(engine, engine, layout.tray, media);
  rc |= SeqStep(engine, "SeqGetPaperSize", SeqGetPaperSize(engine, layout.physical, code, size));
  rc |= SeqStep(engine, "PageBeginLogicalPage",
                engine.PageBeginLogicalPage(colorKind, media, code, size[0], size[1], state.orientationCode));
  return rc;
}

int SeqWritePageMatrix(OutputEngine& engine) {
  // A recorded matrix is placed when the page is replayed.
  if (PageStoreRecordsItem(engine, kStoreMatrixItem) && !engine.Layout().bookletImposition)
    return engine.PageSetPageMatrix(kIdentityMatrix);
  ImpMatrix m;
  if (ImpCurrentPageMatrix(engine, m) != 0) return -1;
  return engine.PageSetPageMatrix(m.m);
}

// If either option is -1, neither is written. Otherwise 1 means on and other values off, and the
// first option goes out twice: paired with the second, then as the render flag.
int SeqWriteRenderFlags(JobRecords& engine) {
  const JobSettings& settings = engine.Settings();
  if (settings.renderOption[0] == -1 || settings.renderOption[1] == -1) return 0;
  RzlWriter* writer = engine.Writer();
  int rc = RzlSetDeviceOptions(writer, settings.renderOption[0] == 1, settings.renderOption[1] == 1);
  rc |= RzlSetRenderFlag(writer, settings.renderOption[0] == 1 ? 1 : 0);
  return rc;
}

// At most nine characters are written, so a name of twelve is cut to nine. The limit is tested
// before the character is read, which keeps the loop from looking past the ninth.
int SeqWriteRecallName(OutputEngine& engine) {
  LPCWSTR name = engine.PropGetString(kPropRecallName);
  if (name == nullptr) return -1;
  uint32_t length = 0;
  while (length < 9 && name[length] != 0) ++length;
  RzlStringRecord record;
  record.length = length;
  for (int i = 0; i < 6; ++i) record.matrix[i] = kIdentityMatrix[i];
  return RzlWriteString(engine.Writer(), record, name);
}

int SeqStartLogicalPage(OutputEngine& engine) {
  JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  PageLayout& layout = engine.Layout();
  int rc = 0;
  state.flags |= kSeqPageOpen;
  // An escape value from 0 to 9 overrides the job's colour mode. A higher one is outside the range
  // accepted for the table: it gives -1, and pageColorMode keeps its previous value.
  if (state.escapeColorMode >= 0) {
    if (state.escapeColorMode <= 9) {
      state.pageColorMode = kEscapeColorMode[state.escapeColorMode];
      state.colorSetByEscape = 1;
    } else {
      rc = -1;
    }
  } else {
    state.pageColorMode = settings.colorMode;
  }
  state.colorModeValue = state.pageColorMode != 0 ? 2 : 0;
  rc |= SeqStep(engine, "SeqResetWriterState", SeqResetWriterState(engine, false));
  SeqOrientationCode(settings, layout, state.orientationCode, false);
  bool changed = false, bypass = false, duplexChanged = false;
  rc |= SeqStep(engine, "SeqUpdateTray", SeqUpdateTray(engine, changed, bypass, duplexChanged));
  // sides may just have been changed by SeqUpdateTray, so a switch to simplex skips no back face
  // here.
  if (changed && settings.sides >= 2) {
    rc |= SeqStep(engine, "SeqSkipDuplexBackFace",
                  SeqSkipDuplexBackFace(engine, SeqNeedsBlankBackFace(engine, engine, kBackFaceTrayChange) != 0));
    state.flags |= kSeqPageOpen;
  }
  // Before the first side there is no sheet to leave. A change moves to a new sheet at once;
  // otherwise a two-sided job moves on after sideOfSheet 2, not after 1.
  if (state.sideCounter != 0) {
    if (changed) {
      ++state.sheetNumber;
      if (state.sideOfSheet >= settings.sides) state.sideOfSheet = 0;
    } else if (state.sideOfSheet >= settings.sides) {
      ++state.sheetNumber;
      state.sideOfSheet = 0;
    }
  }
  bool mayRecord = true;
  // Here the inserts wait for SeqEndPhysicalPage, which writes them after the page but before it
  // ends the recording.
  if (settings.insertedSheets && settings.reverseOrder) {
    rc |= SeqStep(engine, "SeqStoreBeginWhole", SeqStoreBeginWhole(engine));
    mayRecord = false;
  } else {
    rc |= SeqStep(engine, "SeqInsertScheduledBlanks", SeqInsertScheduledBlanks(engine, mayRecord));
  }
  if (!(engine.State().storeFlags & kStoreRecording))
    rc |= SeqStep(engine, "SeqStartPageRecording", SeqStartPageRecording(engine, mayRecord));
  if (settings.perPageDuplex && !settings.storeWholeDocument && ((bypass && layout.tray == kBypassTray) || duplexChanged)) {
    // On the very first page there is no earlier sheet to break from, but a changed duplex mode
    // must still go out before the page set-up.
    if (state.sideCounter != 0 || state.sheetNumber != 0)
      rc |= SeqStep(engine, "SeqWriteSheetBreak", SeqWriteSheetBreak(engine));
    if (duplexChanged) rc |= SeqStep(engine, "WriteDuplex", WriteDuplex(engine, state.duplexState));
  }
  rc |= SeqStep(engine, "SeqWritePageSetup", SeqWritePageSetup(engine));
  return rc;
}

// Refuses to close the side while a logical page is still started; SeqEndLogicalPage clears that
// flag before it calls.
int SeqEndPhysicalPage(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  if (state.flags & kSeqPageStarted) return -1;
  int rc = 0;
  if (settings.posterMode && settings.posterMarks)
    rc |= SeqStep(engine, "SeqWritePosterMarks", SeqWritePosterMarks(engine));
  if (!settings.saveMode) rc |= SeqStep(engine, "PageEndLogicalPage", engine.PageEndLogicalPage());
  rc |= SeqStep(engine, "PageEndPhysicalPage", engine.PageEndPhysicalPage());
  rc |= SeqStep(engine, "SeqTrace", SeqTrace(engine, engine, "EndPage of Physical", kTraceElapsed));
  if (settings.reverseOrder) {
    bool mayRecord = false;
    rc |= SeqStep(engine, "SeqInsertScheduledBlanks", SeqInsertScheduledBlanks(engine, mayRecord));
  }
  rc |= SeqStep(engine, "SeqEndPageRecording", SeqEndPageRecording(engine));
  CountSide(state);
  ++state.physicalPage;
  state.flags &= ~(kSeqPageOpen | kSeqHasContent);
  return rc;
}

int SeqEndLogicalPage(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  PageState& state = engine.State();
  if (!(state.flags & kSeqPageStarted)) {
    if (settings.skipEmptyPages) return 0;
    // Kept across the call so that starting the page late does not alter whether it has content.
    const uint32_t content = state.flags & kSeqHasContent;
    if (engine.JobEnsurePageStarted() != 0) return -1;
    state.flags = (state.flags & ~kSeqHasContent) | content;
  }
  int rc = SeqStep(engine, "SeqTrace", SeqTrace(engine, engine, "EndPage of Logical", kTraceElapsed));
  state.flags &= ~(kSeqPageStarted | kSeqPaperChanged);
  // The total stays at 0xFFFF and the next page marks it invalid. A page with noCount takes no
  // cell either, so it does not help to fill the side.
  if (!state.noCount) {
    if (state.printedPages == 0xFFFF) state.counterValid = 0;
    else ++state.printedPages;
    ++state.cellsUsed;
  }
  // With four pages per side, the first three leave the side open and the fourth closes it, after
  // which CountSide sets cellsUsed back to 0.
  if (state.cellsUsed >= engine.Layout().pagesPerSide)
    rc |= SeqStep(engine, "SeqEndPhysicalPage", SeqEndPhysicalPage(engine));
  return rc;
}

}  // namespace Otrender
