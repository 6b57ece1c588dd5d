// Job and page control over the engine context and page output.

#include "render/engine/JobControl.h"

#include <memory>
#include <string>

#include <debugapi.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/PropertyIds.h"
#include "render/base/EngineUtil.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PropertyStore.h"
#include "render/base/TraceLog.h"
#include "render/engine/EngineContext.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobInfo.h"
#include "render/engine/SwbMark.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/rzl/WorkFile.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PageSequence.h"
#include "render/output/sequence/PaperTray.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/StoredPages.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {
namespace {

// Takes a print job from its start through its pages to its end or abort. The BOOL functions
// answer the document and page events and call the int functions, which write through the
// context's stream and writer and give 0 or -1. A page request only marks the page as pending; the
// job's begin and the page's start are written once JobEnsurePageStarted or JobStartPage is
// called. Two sets of flags carry the state: pageState.flags tells how far the output has come,
// and stateFlags what has been requested and what failed. JobCloseOutput has to follow every end
// or abort, since it frees the stream and clears the aborted mark.
constexpr uint32_t kPageStoreKept = 0x8001;
// A page can take drawing only with all four flags set; JobEnsurePageStarted compares against the
// whole set.
constexpr uint32_t kStartedPage = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen | kSeqPageStarted;
using Otpf::kPropRasterMethod;
using Otpf::kPropStoreInPrinter;
using Otpf::kPropTemporaryFile;

bool Aborted(const EnginePdev* context) { return (context->pageState.flags & kSeqAborted) != 0; }
bool OutputOpen(const EnginePdev* context) { return (context->pageState.flags & kSeqOutputOpen) != 0; }

// The stream's arrays and work file go with it.
void FreeStream(EnginePdev* context) {
  // Ownership moves to this local and the context's pointer is cleared first, so a second call
  // finds null and returns. The stream object itself is deleted on return, after its arrays and
  // work file have been released.
  std::unique_ptr<OutStream> stream(context->stream);
  context->stream = nullptr;
  if (!stream) return;
  if (stream->sinkMode != kSinkNone) OutClose(stream.get());
  stream->firstStoredPage = stream->storedPageCount = 0;
  GrowArrayFree(stream->storeInfo);
  GrowArrayFree(stream->storeIndex);
  WorkFileDelete(stream->workFile);
}

// The last pending sheet side of a job written straight out.
int FlushLastSheetSide(EngineOutput& out) {
  JobSettings& settings = out.Settings();
  PageLayout& layout = out.Layout();
  if (!settings.backCover) return 0;
  // Results are joined with |=, so the later steps run even after one has failed, and the caller
  // still sees the failure.
  int rc = SeqStep(out, "SeqResetWriterState", SeqResetWriterState(out, false));
  // The sheet side is ended first only when the current tray is also the back cover's tray; with
  // another tray the blank page follows directly.
  if (settings.backCoverTray == layout.tray)
    rc |= SeqStep(out, "SeqEndSheetSide", SeqEndSheetSide(out, settings.backCoverTray, kBackFaceCoverTray));
  rc |= SeqStep(out, "SeqWriteBlankPage", SeqWriteBlankPage(out, settings.backCoverTray));
  ++out.Job().blankSheets;
  return rc;
}

// A failed job says which of its steps failed first, in the field trace
// and to the debugger: its steps' results are joined, and the result alone
// cannot say. The context's next failure is told afresh.
void ReportFailedJob(EnginePdev* context, const char* what) {
  EngineOutput* out = EngineOutput::Of(context);
  // A full line reads "otrender: the page's start failed at its step SeqWritePageMatrix"; without
  // a recorded step it stops after "failed".
  std::string line = std::string("otrender: ") + what + " failed";
  if (out != nullptr && out->Job().failedStep != nullptr) {
    line += std::string(" at its step ") + out->Job().failedStep;
    out->Job().failedStep = nullptr;
  }
  TraceWriteLine(Otpf::Utf8ToWide(line).c_str());
  OutputDebugStringA((line + "\n").c_str());
}

// Windows compares names without case.
bool SameFolderPrefix(const WString& name, const WString& folder) {
  // Only a to z are folded, so any other letter has to match exactly.
  const auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; };
  // The loop reads name up to the folder's length. The caller must have checked that name is at
  // least that long.
  for (size_t i = 0; i < folder.size(); ++i)
    if (fold(name[i]) != fold(folder[i])) return false;
  return true;
}

}  // namespace

int JobStartDoc(EnginePdev* context, HANDLE printer) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) return -1;
  // The store's open mark has to survive the reset of the page state below, so it is taken out
  // here and put back once the print modes are read.
  const uint32_t keptMarker = context->pageState.storeFlags & kStoreOpen;
  context->layout = PageLayout{};
  context->pageState = PageState{};
  if (out->JobOptReadPrintModes(SeqGetPdlVersion(out)) != 0) return -1;
  context->pageState.storeFlags = keptMarker;
  context->printer = printer;
  out->Job().failedStep = nullptr;
  FontSubSelectTable(out);
  out->ClearJob();
  // A stream left from an earlier job is released before the pointer to it is replaced.
  FreeStream(context);
  std::unique_ptr<OutStream> stream = OutCreateStream(*out, *out);
  if (!stream) return -1;
  // The context holds the stream as a plain pointer from here on, and FreeStream takes it back.
  context->stream = stream.release();
  return OutResetStore(*context->stream);
}

int JobOpenOutput(EnginePdev* context, LPCWSTR documentName) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || context->stream == nullptr) return -1;
  context->pageState.flags &= ~kSeqAborted;
  LONG fontStream = 0;
  // The font stream number is asked for only when the job is not stored in the printer. In that
  // case, and when the query fails, the writer gets 0, which is not an error.
  if (PropNumber(context, kPropStoreInPrinter) != 1 && UtilGetFontStream(context, &fontStream) != 0) fontStream = 0;
  std::unique_ptr<RzlWriter> writer = RzlCreateWriter(*out, *out, static_cast<uint32_t>(fontStream));
  int rc = writer ? 0 : -1;
  context->writer = writer.release();
  if (rc == 0)
    rc = SeqStep(
        *out, "OpenRasterJob",
        out->OpenRasterJob(static_cast<uint16_t>(PropNumber(context, kPropRasterMethod)), context->resourceModule));
  // The registry base key stays with this job's context: another job of
  // the process keeps its own.
  WString key;
  if (out->OutputFoundation::UtilGetRegistryBaseKey(key) == 0) out->KeepRegistryBaseKey(key);
  // The records of the work files go under it: the purge as the output
  // attaches finds what a job that never reached its end left behind.
  TempRegTakeBaseKey(*out);
  if (rc == 0) rc = SeqStep(*out, "SeqTrace", SeqTrace(*out, *out, nullptr, kTraceRestartClock));
  if (rc == 0) RcmpBindCompressor(*out, *out);
  // Set even when a step above has failed, so that a later abort finds an open output and closes
  // the stream. The assignment also drops every other page flag.
  context->pageState.flags = kSeqOutputOpen;
  context->pageState.storeFlags = 0;
  out->SetDocumentName(documentName);
  if (JobInfoCreate(context) != 0) rc = -1;
  if (rc != 0) return -1;
  // The printer is attached last, after every earlier step has succeeded.
  return OutAttachPrinter(*out, context->printer);
}

int JobBeginJob(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  // The job is refused only when both bits of kPageStoreKept are set; one of them alone does not
  // stop it.
  if (out == nullptr || Aborted(context) || !OutputOpen(context) ||
      (context->pageState.storeFlags & kPageStoreKept) == kPageStoreKept)
    return -1;
  context->pageState.flags |= kSeqJobBegun;
  int rc = SeqStep(*out, "SeqBeginJob", SeqBeginJob(*out));
  // The snapshot is taken before save mode switches storeWholeDocument on below, so it keeps the
  // value from before that change.
  context->snapshot = context->settings;
  if (rc == 0) rc = SeqStep(*out, "SeqResetWriterState", SeqResetWriterState(*out, true));
  JobSettings& settings = context->settings;
  if (settings.saveMode) settings.storeWholeDocument = 1;
  // The work file has to be open before the header is written, or the header would be absent from
  // the marked job.
  if (rc == 0) rc = SeqStep(*out, "JobOpenMarkingFile", JobOpenMarkingFile(context));
  // In save mode neither header nor cover is written here. A deferred header is written by
  // JobEndDoc instead, if the page store is open then.
  if (rc == 0 && !settings.saveMode) {
    if (!settings.headerDeferred) rc = SeqStep(*out, "SeqWriteJobHeader", SeqWriteJobHeader(*out));
    // The blank front cover goes out ahead of the first page, and its sheet side is ended at once.
    // A job stored whole skips this.
    if (rc == 0 && settings.frontCoverMode == 2 && !settings.storeWholeDocument) {
      rc |= SeqStep(*out, "SeqWriteBlankPage", SeqWriteBlankPage(*out, settings.coverTray));
      rc |= SeqStep(*out, "SeqEndSheetSide", SeqEndSheetSide(*out, settings.coverTray, kBackFaceCoverTray));
      ++out->Job().blankSheets;
    }
  }
  if (rc != 0) {
    // The report takes the recorded step and clears it before the abort runs steps of its own.
    ReportFailedJob(context, "the job's begin");
    JobAbortDoc(context);
    return -1;
  }
  return 0;
}

int JobStartPage(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || Aborted(context) || context->writer == nullptr || !OutputOpen(context) ||
      (context->pageState.flags & kSeqPageStarted) != 0)
    return -1;
  // The properties are loaded once for a document; JobDocumentEnded clears the flag, so the next
  // document reads them again.
  if ((context->stateFlags & kStatePropCacheValid) == 0) {
    PropLoadCache(context, TRUE);
    context->stateFlags |= kStatePropCacheValid;
  }
  int rc = 0;
  // The job begins with its first started page, so a document that starts none never writes a job
  // header.
  if ((context->pageState.flags & kSeqJobBegun) == 0) {
    rc = JobBeginJob(context);
    if (rc != 0 || Aborted(context)) return -1;
  }
  if ((context->pageState.flags & kSeqPageStarted) != 0) return -1;
  // The papers are worked out again only after a change. The physical paper is included only when
  // it may differ from page to page.
  if ((context->pageState.flags & kSeqPaperChanged) != 0) {
    rc |= SeqStep(*out, "SeqGetLogicalPaper",
                  SeqGetLogicalPaper(*out, context->layout.logical, context->layout.pageOrientation,
                                     context->pageState.customPaper));
    if (context->settings.perPagePaper)
      rc |= SeqStep(*out, "SeqGetPhysicalPaper", SeqGetPhysicalPaper(*out, context->layout.physical));
    context->pageState.flags &= ~kSeqPaperChanged;
  }
  // The open flag can outlast a logical page, as JobEndDoc shows when it finds an unfinished N-up
  // sheet. A page that joins one already open skips this step.
  if ((context->pageState.flags & kSeqPageOpen) == 0)
    rc |= SeqStep(*out, "SeqStartLogicalPage", SeqStartLogicalPage(*out));
  // The page counts as started before its opening data is written. If one of those writes fails,
  // the abort below stops the job.
  context->pageState.flags |= kSeqPageStarted;
  ClipCacheReset(out->Clip());
  rc |= SeqStep(*out, "SeqTrace", SeqTrace(*out, *out, "StartPage", kTraceElapsed));
  if (context->settings.recallMode) rc |= SeqStep(*out, "SeqWriteRecallName", SeqWriteRecallName(*out));
  rc |= SeqStep(*out, "SeqWritePageMatrix", SeqWritePageMatrix(*out));
  rc |= SeqStep(*out, "SeqWriteRenderFlags", SeqWriteRenderFlags(*out));
  if (context->settings.transposeImages) SeqDecideImageRotation(*out);
  if (rc != 0) {
    ReportFailedJob(context, "the page's start");
    JobAbortDoc(context);
    return -1;
  }
  return 0;
}

int JobEnsurePageStarted(EnginePdev* context) {
  if (context == nullptr || Aborted(context)) return -1;
  if (!OutputOpen(context)) return -1;
  PageState& state = context->pageState;
  // Content is noted before the stamp check, so stamp drawing counts too, although it starts no
  // page itself.
  state.flags |= kSeqHasContent;
  if (JobIsStampDrawing(context)) return 0;
  int rc = 0;
  if ((state.flags & kSeqPageStarted) == 0 && JobStartPage(context) != 0) rc = -1;
  if (rc == 0 && (state.flags & kSeqPageStarted) == 0) rc = -1;
  // Page output flushes a sheet recorded for its colour when its physical
  // page ends, so a started page needs nothing more here.
  if (rc == 0 && (state.flags & kStartedPage) != kStartedPage) rc = -1;
  // The mark makes JobPageStartRequested refuse the pages that follow.
  if (rc != 0) context->stateFlags |= kStateStartFailed;
  return rc;
}

int JobEndDoc(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || Aborted(context) || !OutputOpen(context)) return -1;
  PageState& state = context->pageState;
  JobSettings& settings = context->settings;
  int rc = 0;
  if (state.flags & kSeqPageStarted) {
    rc |= SeqStep(*out, "SeqTrace", SeqTrace(*out, *out, "EndJob without EndPage", kTraceElapsed));
    rc |= SeqStep(*out, "SeqEndLogicalPage", SeqEndLogicalPage(*out));
    // A step that reports success but leaves its flag set still counts as a failure, because the
    // page was not really ended.
    if (state.flags & kSeqPageStarted) rc = -1;
  }
  if (state.flags & kSeqPageOpen) {
    rc |= SeqStep(*out, "SeqTrace", SeqTrace(*out, *out, "EndJob with left Nup", kTraceElapsed));
    rc |= SeqStep(*out, "SeqEndPhysicalPage", SeqEndPhysicalPage(*out));
    if (state.flags & kSeqPageOpen) rc = -1;
  }
  // The blank back face is added only while nothing has failed.
  if (rc == 0 && SeqNeedsBlankBackFace(*out, *out, kBackFaceJobEnd))
    rc |= SeqStep(*out, "SeqSkipDuplexBackFace", SeqSkipDuplexBackFace(*out, true));
  if ((state.flags & kSeqJobBegun) != 0) {
    // With the store open, the pages are still to be written: the deferred header comes first,
    // then the sheets or the booklet, then the job end. Save mode only ends the stored document
    // and writes neither header nor job end here.
    if (PageStoreIsOpen(*out)) {
      if (settings.saveMode) {
        rc |= SeqStep(*out, "SeqEndStoredDocument", SeqEndStoredDocument(*out));
      } else {
        if (settings.headerDeferred) rc |= SeqStep(*out, "SeqWriteJobHeader", SeqWriteJobHeader(*out));
        if (settings.storeWholeDocument)
          rc |= SeqStep(*out, "SeqFlushSheets", SeqFlushSheets(*out));
        else if (settings.bookletMode)
          rc |= SeqStep(*out, "SeqFlushBooklet", SeqFlushBooklet(*out));
        rc |= SeqStep(*out, "SeqWriteJobEnd", SeqWriteJobEnd(*out));
      }
      rc |= SeqStep(*out, "PageStoreEndJob", PageStoreEndJob(*out));
    } else {
      rc |= SeqStep(*out, "FlushLastSheetSide", FlushLastSheetSide(*out));
      rc |= SeqStep(*out, "SeqWriteJobEnd", SeqWriteJobEnd(*out));
    }
    // Marking needs the job end already in the work file and the stream still open, since the file
    // is closed through the stream.
    rc |= SeqStep(*out, "JobMarkDocument", JobMarkDocument(context));
    if (context->directFax) {
      const WCHAR* path = out->PropGetString(kPropTemporaryFile);
      if (path != nullptr && path[0] != 0 && JobDeleteTemporaryFile(path) != 0) rc = -1;
    }
    rc |= SeqStep(*out, "OutClose", OutClose(context->stream));
    // The monitor runs only if every step so far has succeeded.
    if (rc == 0) rc = SeqStep(*out, "SeqRunDocMonitor", SeqRunDocMonitor(*out));
  } else {
    // The output was opened but no page began the job, so there is no job end to write and closing
    // is enough.
    rc |= SeqStep(*out, "OutClose", OutClose(context->stream));
  }
  rc |= SeqStep(*out, "SeqFreeJobResources", SeqFreeJobResources(*out));
  context->escape.layoutApplied = 0;
  // With the open flag cleared, a later JobAbortDoc or JobEndDoc returns -1 without touching the
  // output.
  state.flags &= ~(kSeqOutputOpen | kSeqJobBegun);
  return rc != 0 ? -1 : 0;
}

// A marked job is written whole into a work file, from its header on,
// which the marking module reads at the end.
int JobOpenMarkingFile(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  // An unmarked job leaves securityFile empty, and JobMarkDocument takes that as its sign to do
  // nothing.
  if (out == nullptr || !SwbJobIsMarked(context)) return 0;
  WCHAR path[MAX_PATH] = {};
  if (!out->FileMakeTempName(path)) return -1;
  out->Job().securityFile = path;
  return OutOpenFile(context->stream, path);
}

int JobMarkDocument(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || out->Job().securityFile.empty()) return 0;
  // A job the module could not mark must not pass for printed.
  if (OutCloseFile(context->stream) != 0) return -1;
  return SwbMarkJob(context, out->Job().securityFile) == 0 ? 0 : -1;
}

int JobAbortDoc(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || Aborted(context) || !OutputOpen(context)) return -1;
  // Set before anything is closed, so that a call arriving during the abort is turned away, as is
  // a second abort.
  context->pageState.flags |= kSeqAborted;
  int rc = context->stream != nullptr ? SeqStep(*out, "OutClose", OutClose(context->stream)) : -1;
  rc |= SeqStep(*out, "SeqFreeJobResources", SeqFreeJobResources(*out));
  // The aborted flag stays set and blocks further pages until JobCloseOutput or the next
  // JobOpenOutput clears it.
  context->pageState.flags &= ~(kSeqOutputOpen | kSeqJobBegun);
  return rc != 0 ? -1 : 0;
}

void JobCloseOutput(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) return;
  context->pageState.flags = 0;
  context->pageState.storeFlags = 0;
  // Works without a job too, as FreeStream accepts a context that has no stream.
  FreeStream(context);
  SeqFreeJobResources(*out);
  out->ClearJob();
}

int JobIsStampDrawing(EnginePdev* context) {
  if (context == nullptr) return 0;
  const PageState& state = context->pageState;
  // The mode flag outranks stampFlag: with the mode on and both stamp settings off the answer is
  // 0, even if stampFlag is set.
  if (state.stampModeFlag) return context->settings.stampModeA || context->settings.stampModeB ? 1 : 0;
  return state.stampFlag ? 1 : 0;
}

int JobSetStampMode(EnginePdev* context, int on, int target) {
  if (context == nullptr) return -1;
  PageState& state = context->pageState;
  constexpr uint32_t kNeeded = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen;
  // All three flags are needed, so a stamp can be switched only inside an open page of a begun
  // job.
  if ((state.flags & kNeeded) != kNeeded) return -1;
  const JobSettings& settings = context->settings;
  if (on) {
    if (!state.stampModeFlag) {
      state.stampModeFlag = 1;
      if (!settings.stampModeA && !settings.stampModeB && !settings.pageItemsOn) return -1;
    }
  } else {
    state.stampModeFlag = 0;
  }
  state.stampFlag = target ? 1 : 0;
  return 0;
}

BOOL JobDocumentStarted(EnginePdev* context, LPCWSTR documentName, DWORD jobId) {
  if (!PdevIsValid(context)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  context->stateFlags |= kStateDocumentStarted;
  // An id of 0 means none was given, and the context keeps the one it has.
  if (jobId != 0) context->jobId = jobId;
  BOOL result = TRUE;
  // For a context marked as taken over, the stream, writer and page state stay as they are and no
  // new output is opened.
  if ((context->stateFlags & kStateTakenOver) == 0) {
    EngineOutput* out = EngineOutput::Of(context);
    int rc = out == nullptr ? -1 : SeqStep(*out, "JobStartDoc", JobStartDoc(context, context->printer));
    if (rc == 0) rc = SeqStep(*out, "JobOpenOutput", JobOpenOutput(context, documentName));
    context->stateFlags &= ~(kStateJobBegun | kStatePagePending);
    if (rc != 0) {
      ReportFailedJob(context, "the document's start");
      context->stateFlags |= kStateStartFailed;
      result = FALSE;
    }
  }
  return result;
}

BOOL JobPageStartRequested(EnginePdev* context) {
  if (!PdevIsValid(context)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (context->stateFlags & kStateStartFailed) return FALSE;
  // A repeated request for the same page succeeds and changes nothing.
  if (context->stateFlags & kStatePagePending) return TRUE;
  // On the first page the output is open but the job not yet begun, so the mark is set.
  // JobDocumentEnded calls JobEndDoc only if it finds this mark.
  if ((context->pageState.flags & (kSeqOutputOpen | kSeqJobBegun)) != (kSeqOutputOpen | kSeqJobBegun))
    context->stateFlags |= kStateJobBegun;
  if (EngineOutput* out = EngineOutput::Of(context)) ClipCacheReset(out->Clip());
  context->stateFlags |= kStatePagePending;
  context->stateFlags &= ~kStateTakenOver;
  return TRUE;
}

BOOL JobPageSent(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PageState& state = context->pageState;
  BOOL first = TRUE;
  // Pending images belong to this page, so they have to go out before the page is ended below.
  if (!Aborted(context) && (state.flags & kSeqJobBegun) != 0) first = out->RasFlushPendingImages(0) == 0;
  BOOL sequenced = FALSE;
  if (!Aborted(context) && context->writer != nullptr) {
    if (SeqStep(*out, "SeqEndLogicalPage", SeqEndLogicalPage(*out)) == 0) {
      sequenced = TRUE;
    } else {
      ReportFailedJob(context, "the page's end");
      JobAbortDoc(context);
    }
  }
  // Cleared after a failure as well, so the next request is not taken for a repeat.
  context->stateFlags &= ~kStatePagePending;
  // A failed image flush makes the answer FALSE but doesn't abort the job; only a failed page end
  // does that.
  return first && sequenced;
}

BOOL JobDocumentEnded(EnginePdev* context, FLONG flags) {
  if (!PdevIsValid(context)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int rc = 0;
  if (flags == ED_ABORTDOC) {
    // A job that never opened its output has nothing to abort.
    if (OutputOpen(context) && !Aborted(context)) rc = JobAbortDoc(context);
  } else if (context->stateFlags & kStateJobBegun) {
    rc = JobEndDoc(context);
  }
  if (rc != 0) ReportFailedJob(context, flags == ED_ABORTDOC ? "the job's abort" : "the job's end");
  // The output is closed whatever the result was, and after the report, which still reads the
  // job's recorded step.
  JobCloseOutput(context);
  context->stateFlags &= ~(kStateDocumentStarted | kStatePropCacheValid | kStateJobBegun | kStateTakenOver);
  if (rc != 0) {
    // The error code is set after the cleanup, whose own system calls could otherwise replace it.
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

int JobDeleteTemporaryFile(LPCWSTR path) {
  WString folder;
  if (path == nullptr || !Otpf::HasUserEnvironment(folder) || folder.empty()) return -1;
  WString name(path);
  // The name must be longer than the folder, which keeps the prefix comparison in range and leaves
  // at least one character for the file name.
  if (name.size() <= folder.size() || !SameFolderPrefix(name, folder)) return -1;
  const WString rest = name.substr(folder.size());
  if (rest.find_first_of(W("\\/:")) != WString::npos || rest == W(".") || rest == W("..")) return -1;
  const DWORD attributes = GetFileAttributesW(path);
  // A file that is already gone counts as deleted; any other failure to read the attributes is an
  // error.
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
  // Directories and reparse points are refused, so only an ordinary file reaches the delete.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return -1;
  return DeleteFileW(path) ? 0 : -1;
}

}  // namespace Otrender
