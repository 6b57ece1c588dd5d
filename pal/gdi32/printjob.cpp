// A print job on a printer device context, as GDI runs it: StartDocW opens
// a spooler job on the context's own printer handle (so the driver's
// WritePrinter calls land in its file) and gives the driver its id in
// DrvStartDoc; pages run DrvStartPage .. DrvSendPage; EndDoc ends the
// driver's document and the spooler's job, AbortDoc (or a failed end)
// drops the job. The spooler asks the job's layout of the core (and the
// driver's user-interface plug-in) as the job starts. The configuration
// module sees the document events around each step, as the core sends them:
// STARTDOC before the job opens and STARTDOCPOST after the driver started
// it (a failure there aborts it), STARTPAGE before the driver's page, ENDPAGE
// before the driver sends it (what the module draws then is on the page),
// ENDDOC before the driver's end and ENDDOCPOST after the job's.
//
// In the 32-bit print host the application's document is spooled and played
// back on a device the spooler enables for it: here that device is enabled
// afresh when the first page starts (or the document ends without one), and
// only then does the driver start the document.

#include <winddiui.h>
#include <windows.h>
#include <winspool.h>
#include "pal/gdi32/drawing_internal.h"

namespace {

using pal::gdi::DcState;
using pal::gdi::DeviceTarget;

// The context's state and printer; SP_ERROR's error when there is none.
bool OpenJobContext(HDC hdc, std::shared_ptr<DcState>& state, HANDLE& printer) {
  state = pal::gdi::StateOf(hdc);
  printer = state ? pal::gdi::PrinterDcPrinter(hdc) : nullptr;
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// The same for a context that runs a document (and, as asked, a page or none).
enum class PageWanted { Any, Open, Closed };
bool OpenRunningJob(HDC hdc, std::shared_ptr<DcState>& state, HANDLE& printer, PageWanted page) {
  if (!OpenJobContext(hdc, state, printer)) return false;
  if (state->jobId == 0 || (page == PageWanted::Open && !state->inPage) ||
      (page == PageWanted::Closed && state->inPage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Calls a document function of the driver; TRUE when the context draws on
// no device. A failure without an error of the driver's says so.
template <class Fn, class... Args>
BOOL CallDriver(HDC hdc, ULONG index, Args... args) {
  DeviceTarget target;
  if (!pal::gdi::PrinterDcTarget(hdc, target)) return TRUE;
  PFN fn = target.Function(index);
  if (fn == nullptr) return TRUE;
  SetLastError(ERROR_SUCCESS);
  const BOOL answer = reinterpret_cast<Fn>(fn)(target.surface, args...);
  if (!answer && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return answer;
}

void Event(HDC hdc, int event) { pal::gdi::PrinterDcEvent(hdc, event, 0, nullptr, 0, nullptr); }

// The process is the 32-bit print host: its program is "splwow64".
bool IsPrintHost() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return false;
  WString program = count > 0 ? WString(args[0]) : WString();
  LocalFree(args);
  const size_t slash = program.rfind(u'\\');
  if (slash != WString::npos) program.erase(0, slash + 1);
  for (WCHAR& c : program)
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
  return program == W("splwow64") || program == W("splwow64.exe");
}

// The driver's start of a document spooled from the print host.
bool StartSpooledRendering(HDC hdc, DcState& state) {
  if (!state.renderPending) return true;
  state.renderPending = false;
  if (!pal::gdi::BeginSpooledRendering(hdc)) return false;
  return CallDriver<PFN_DrvStartDoc>(hdc, INDEX_DrvStartDoc, state.documentName.data(), state.jobId) != FALSE;
}

// Drops the spooler's job and forgets the document.
void DropJob(DcState& state, HANDLE printer) {
  const DWORD error = GetLastError();
  AbortPrinter(printer);
  state.jobId = 0;
  state.inPage = false;
  state.started = false;
  SetLastError(error);
}

}  // namespace

int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  std::shared_ptr<DcState> state;
  HANDLE printer = nullptr;
  if (!OpenJobContext(hdc, state, printer)) return SP_ERROR;
  if (lpdi == nullptr || lpdi->cbSize < static_cast<int>(sizeof(DOCINFOW)) || state->jobId != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const DOCINFOW* info = lpdi;
  if (pal::gdi::PrinterDcEvent(hdc, DOCUMENTEVENT_STARTDOC, sizeof info, &info, 0, nullptr) ==
      DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return SP_ERROR;
  }
  WString name = lpdi->lpszDocName != nullptr ? WString(lpdi->lpszDocName) : WString();
  WString output = lpdi->lpszOutput != nullptr ? WString(lpdi->lpszOutput) : WString();
  WString datatype = W("RAW");
  DOC_INFO_1W doc{name.data(), output.empty() ? nullptr : output.data(), datatype.data()};
  const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (jobId == 0) return SP_ERROR;  // the spooler's error
  state->jobId = jobId;
  pal::gdi::AskJobAttributes(hdc);
  state->documentName = name;
  state->renderPending = IsPrintHost();
  if (!state->renderPending && !CallDriver<PFN_DrvStartDoc>(hdc, INDEX_DrvStartDoc, name.data(), jobId)) {
    DropJob(*state, printer);
    return SP_ERROR;
  }
  state->started = true;
  LONG posted = static_cast<LONG>(jobId);
  if (pal::gdi::PrinterDcEvent(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof posted, &posted, 0, nullptr) ==
      DOCUMENTEVENT_FAILURE) {
    // The module refused the started document: it goes as an aborted one.
    AbortDoc(hdc);
    SetLastError(ERROR_PRINT_CANCELLED);
    return SP_ERROR;
  }
  return static_cast<int>(jobId);
}

int StartPage(HDC hdc) {
  std::shared_ptr<DcState> state;
  HANDLE printer = nullptr;
  if (!OpenRunningJob(hdc, state, printer, PageWanted::Closed)) return SP_ERROR;
  Event(hdc, DOCUMENTEVENT_STARTPAGE);
  if (!StartSpooledRendering(hdc, *state)) {
    DropJob(*state, printer);
    return SP_ERROR;
  }
  if (!StartPagePrinter(printer) || !CallDriver<PFN_DrvStartPage>(hdc, INDEX_DrvStartPage)) return SP_ERROR;
  state->inPage = true;
  return 1;
}

int EndPage(HDC hdc) {
  std::shared_ptr<DcState> state;
  HANDLE printer = nullptr;
  if (!OpenRunningJob(hdc, state, printer, PageWanted::Open)) return SP_ERROR;
  Event(hdc, DOCUMENTEVENT_ENDPAGE);
  state->inPage = false;
  const BOOL sent = CallDriver<PFN_DrvSendPage>(hdc, INDEX_DrvSendPage);
  if (!sent) return SP_ERROR;
  return EndPagePrinter(printer) ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
  std::shared_ptr<DcState> state;
  HANDLE printer = nullptr;
  if (!OpenRunningJob(hdc, state, printer, PageWanted::Any)) return SP_ERROR;
  Event(hdc, DOCUMENTEVENT_ENDDOC);
  // A document the driver could not finish is no printed job.
  if (!StartSpooledRendering(hdc, *state) || !CallDriver<PFN_DrvEndDoc>(hdc, INDEX_DrvEndDoc, FLONG{0})) {
    DropJob(*state, printer);
    return SP_ERROR;
  }
  state->jobId = 0;
  state->inPage = false;
  state->started = false;
  if (!EndDocPrinter(printer)) return SP_ERROR;
  Event(hdc, DOCUMENTEVENT_ENDDOCPOST);
  return 1;
}

int AbortDoc(HDC hdc) {
  std::shared_ptr<DcState> state;
  HANDLE printer = nullptr;
  if (!OpenRunningJob(hdc, state, printer, PageWanted::Any)) return SP_ERROR;
  Event(hdc, DOCUMENTEVENT_ABORTDOC);
  // A spooled document the driver never started has nothing to end.
  if (!state->renderPending) CallDriver<PFN_DrvEndDoc>(hdc, INDEX_DrvEndDoc, ED_ABORTDOC);
  state->renderPending = false;
  DropJob(*state, printer);
  return 1;
}

namespace pal::gdi {

void AbortOpenJob(HDC hdc) {
  const std::shared_ptr<DcState> state = StateOf(hdc);
  if (state && state->jobId != 0) AbortDoc(hdc);
}

}  // namespace pal::gdi
