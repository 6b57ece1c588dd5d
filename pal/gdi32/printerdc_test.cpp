/*
 * Exercises printer device contexts from creation to deletion against a fake driver configuration
 * module and checks which document events it receives, in what order and with what data. The
 * fixture installs a printer whose driver names the module, then registers an in-process double in
 * its place. Each test sets the double's answers in an EventLog, calls the public GDI functions
 * and reads back what the double recorded. The log is reached through a global that is set only
 * between SetUp and TearDown, so a context has to be deleted before its test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>
#include <winddiui.h>
#include "pal/gdi32/printerdc.h"
#include <winspool.h>
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"

namespace fs = std::filesystem;

namespace {

constexpr WCHAR kEventsPrinter[] = W("Events 100");
// Must match the configFile name given in SetUp, or the driver's module path does not lead to the
// registered double.
constexpr char kModule[] = "otevents.dll";

// What the configuration module double saw and how it answers.
struct EventLog {
  // The handles are kept as plain values. The printer handle belongs to the context and is closed
  // with it, so use it only while that context lives.
  struct Call {
    int event;
    HDC hdc;
    HANDLE printer;
  };
  // In order of arrival. The filter query is recorded too, because it is delivered without
  // consulting the filter.
  std::vector<Call> calls;
  // The filter answer: the events listed, or no filter at all.
  int filterResult = DOCUMENTEVENT_SUCCESS;
  // CREATEDCPOST is left out, so by default a context raises it without the module being sent it.
  std::vector<DWORD> filter{DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_DELETEDC, DOCUMENTEVENT_ESCAPE};
  int createResult = DOCUMENTEVENT_SUCCESS;
  int startDocPostResult = DOCUMENTEVENT_SUCCESS;
  // From here on, the fields hold what the latest matching event carried; clearing calls does not
  // reset them.
  BOOL informationContext = FALSE;
  WString device;
  SHORT paper = 0;
  WString devmodeName;
  int escape = 0;
  int escapeInput = 0;
  ULONG escapeOutput = 0;

  std::vector<int> Events() const {
    std::vector<int> out;
    for (const Call& call : calls) out.push_back(call.event);
    return out;
  }
};

// The DrvDocumentEvent signature has no room for a user pointer, so the double finds the running
// test's log here.
EventLog* g_log = nullptr;

int DocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out) {
  g_log->calls.push_back({event, hdc, printer});
  switch (event) {
    case DOCUMENTEVENT_QUERYFILTER: {
      if (g_log->filterResult != DOCUMENTEVENT_SUCCESS) return g_log->filterResult;
      auto* filter = static_cast<DOCEVENT_FILTER*>(out);
      EXPECT_GE(cbOut, filter->cbSize);
      // Asks for more room as a module does: only cElementsNeeded is written, and
      // cElementsReturned keeps the caller's unset mark. With 17 entries, the first query's room
      // of DOCUMENTEVENT_LAST is too small, so needed becomes 17 and the second query, with room
      // for 17, gets the list.
      if (filter->cElementsAllocated < g_log->filter.size()) {
        filter->cElementsNeeded = static_cast<UINT>(g_log->filter.size());
        return DOCUMENTEVENT_SUCCESS;
      }
      filter->cElementsReturned = static_cast<UINT>(g_log->filter.size());
      std::copy(g_log->filter.begin(), g_log->filter.end(), filter->aDocEventCall);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPRE: {
      EXPECT_EQ(cbIn, sizeof(DOCEVENT_CREATEDCPRE));
      EXPECT_EQ(cbOut, sizeof(PDEVMODEW));
      const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
      g_log->device = pre->pszDevice;
      g_log->informationContext = pre->bIC;
      // A context created without a devmode passes null here, and paper and devmodeName then keep
      // their earlier values.
      if (pre->pdm) {
        g_log->paper = pre->pdm->dmPaperSize;
        g_log->devmodeName = pre->pdm->dmDeviceName;
      }
      // The out pointer is left untouched, so the context goes on with its own copy of the
      // devmode.
      return g_log->createResult;
    }
    case DOCUMENTEVENT_ESCAPE: {
      EXPECT_EQ(cbIn, sizeof(DOCEVENT_ESCAPE));
      const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
      g_log->escape = escape->iEscape;
      g_log->escapeInput = escape->cjInput;
      // The input block holds no output size; that arrives as the event's own output count.
      g_log->escapeOutput = cbOut;
      // Answers in the caller's input block, as a request block is answered.
      if (escape->cjInput >= 4) std::memcpy(escape->pvInData, "done", 4);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_STARTDOCPOST: return g_log->startDocPostResult;
    default: return DOCUMENTEVENT_SUCCESS;
  }
}

class PrinterDcTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    g_log = &m_log;
    const std::string package = m_root.Path() + "/package";
    fs::create_directories(package);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the installation. They hold only their names as text.
    for (const char* name : {"render.dll", "events.dxd", kModule}) std::ofstream(package + "/" + name) << name;
    pal::PrinterSetup setup;
    setup.name = kEventsPrinter;
    setup.driver.name = W("Events Driver");
    setup.driver.sourceFolder = package;
    setup.driver.driverFile = W("render.dll");
    setup.driver.dataFile = W("events.dxd");
    setup.driver.configFile = W("otevents.dll");
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
    // Makes the load of the configuration module find the double and its one export,
    // DrvDocumentEvent.
    pal::RegisterInProcessModule(kModule, {pal::Export("DrvDocumentEvent", &DocumentEvent)});
  }
  void TearDown() override {
    pal::UnregisterAllInProcessModules();
    g_log = nullptr;
  }

  EventLog m_log;
};

TEST_F(PrinterDcTest, TheModuleGetsTheEventsItListsWithThePrinterHandle) {
  // The buffer has to cover dmSize plus dmDriverExtra, since creation copies that many bytes from
  // the pointer.
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 8, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 8;
  dm->dmPaperSize = DMPAPER_LETTER;
  HDC dc = CreateDCW(W("WINSPOOL"), kEventsPrinter, nullptr, dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  // Call 0 is the filter query and call 1 is CREATEDCPRE, which the checks below index.
  EXPECT_EQ(m_log.Events(), (std::vector<int>{DOCUMENTEVENT_QUERYFILTER, DOCUMENTEVENT_CREATEDCPRE}));
  EXPECT_EQ(m_log.device, kEventsPrinter);
  EXPECT_EQ(m_log.paper, DMPAPER_LETTER);
  EXPECT_EQ(m_log.calls[1].hdc, nullptr);  // no context yet before it is made
  ASSERT_NE(m_log.calls[1].printer, nullptr);
  // The handle is a printer handle of the printer.
  DWORD needed = 0;
  // The call has no buffer and is made only for the size it reports; a nonzero size shows that the
  // handle names a printer. The context must still be alive here.
  GetPrinterW(m_log.calls[1].printer, 2, nullptr, 0, &needed);
  EXPECT_GT(needed, 0u);

  // The escape reaches the module with the caller's own input block; the
  // rendering side answers "not implemented".
  char request[16] = "request";
  char output[8] = {};
  EXPECT_EQ(ExtEscape(dc, 4608, sizeof request, request, sizeof output, output), 0);
  EXPECT_EQ(m_log.escape, 4608);
  EXPECT_EQ(m_log.escapeInput, 16);
  EXPECT_EQ(m_log.escapeOutput, 8u);
  EXPECT_EQ(std::string(request, 4), "done");
  EXPECT_EQ(m_log.calls.back().hdc, dc);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);

  EXPECT_TRUE(pal::InProcessModuleCounts(kModule).loaded);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(m_log.calls.back().event, DOCUMENTEVENT_DELETEDC);
  EXPECT_EQ(m_log.calls.back().hdc, dc);
  const pal::ModuleCounts counts = pal::InProcessModuleCounts(kModule);
  // The context's last reference frees the module, and DELETEDC is sent before that, while the
  // module's code is still loaded.
  EXPECT_EQ(counts.loads, counts.frees);
  EXPECT_FALSE(counts.loaded);

  // A deleted context is gone for every call.
  const size_t seen = m_log.calls.size();
  // The failed calls must also leave the log as it was, hence the count taken before them.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ExtEscape(dc, 4608, sizeof request, request, 0, nullptr), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(m_log.calls.size(), seen);
}

TEST_F(PrinterDcTest, TheFilterDecidesWhichEventsAreSent) {
  struct Case {
    const char* what;
    int filterResult;
    std::vector<DWORD> filter;
    std::vector<int> expected;  // after the filter query
  };
  const Case cases[] = {
      {"no escape listed", DOCUMENTEVENT_SUCCESS, {1, 10},
       {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_DELETEDC}},
      {"no filter: every event", DOCUMENTEVENT_UNSUPPORTED, {},
       {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_DELETEDC}},
      {"an empty list", DOCUMENTEVENT_SUCCESS, {}, {}},
      // More entries than the first query has room for: asked again.
      {"a long list", DOCUMENTEVENT_SUCCESS,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
       {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_DELETEDC}},
  };
  // A context asks for its filter once, at creation, so every case needs a new one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_log.calls.clear();
    m_log.filterResult = c.filterResult;
    m_log.filter = c.filter;
    HDC dc = CreateDCW(nullptr, kEventsPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    char request[4] = {};
    EXPECT_EQ(ExtEscape(dc, 4608, sizeof request, request, 0, nullptr), 0);
    EXPECT_TRUE(DeleteDC(dc));
    std::vector<int> events = m_log.Events();
    std::vector<int> asked;
    // Leading queries are split off so that their number and the events after them are checked
    // apart. An empty list still counts as a filter and silences every event, unlike an
    // unsupported query, which lets all of them through.
    while (!events.empty() && events.front() == DOCUMENTEVENT_QUERYFILTER) {
      asked.push_back(events.front());
      events.erase(events.begin());
    }
    EXPECT_EQ(asked.size(), c.filter.size() > DOCUMENTEVENT_LAST ? 2u : 1u);
    EXPECT_EQ(events, c.expected);
  }
}

// A job raises its events as Windows does: ENDPAGE while the page is still
// open (what the module draws then is on it), ENDDOC before the driver ends
// the document and ENDDOCPOST after the job. A refused STARTDOCPOST aborts
// the job it followed.
TEST_F(PrinterDcTest, AJobRaisesItsEventsInWindowsOrder) {
  m_log.filterResult = DOCUMENTEVENT_UNSUPPORTED;  // every event
  HDC dc = CreateDCW(nullptr, kEventsPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(m_log.informationContext);
  DOCINFOW doc{sizeof doc, W("events"), nullptr, nullptr, 0};
  // Drops the query and creation events, leaving only those of the job.
  m_log.calls.clear();
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(m_log.Events(), (std::vector<int>{DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST,
                                              DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOC,
                                              DOCUMENTEVENT_ENDDOCPOST}));

  m_log.calls.clear();
  m_log.startDocPostResult = DOCUMENTEVENT_FAILURE;
  // The refusal comes after the job has started, so ABORTDOC follows STARTDOCPOST and no ENDDOC is
  // raised.
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(m_log.Events(),
            (std::vector<int>{DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_ABORTDOC}));
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document runs
  EXPECT_TRUE(DeleteDC(dc));

  // An information context says so.
  HDC ic = CreateICW(nullptr, kEventsPrinter, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_TRUE(m_log.informationContext);
  EXPECT_TRUE(DeleteDC(ic));
}

TEST_F(PrinterDcTest, ARefusedCreationMakesNoContext) {
  m_log.createResult = DOCUMENTEVENT_FAILURE;
  EXPECT_EQ(CreateDCW(nullptr, kEventsPrinter, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_EQ(m_log.calls.back().event, DOCUMENTEVENT_CREATEDCPRE);
  // The early return drops the only reference to the half-made context, which frees the module;
  // neither CREATEDCPOST nor DELETEDC is raised.
  EXPECT_FALSE(pal::InProcessModuleCounts(kModule).loaded);
}

TEST_F(PrinterDcTest, WrongArgumentsAndAModuleWithoutEvents) {
  EXPECT_EQ(CreateDCW(nullptr, W("No Such Printer"), nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DEVMODEW tiny{};
  // Too small to reach the end of dmFields, which lies 76 bytes in with two-byte characters, so
  // the copy comes back empty and creation stops before the printer is opened.
  tiny.dmSize = 10;
  EXPECT_EQ(CreateDCW(nullptr, kEventsPrinter, nullptr, &tiny), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // All three creations failed before the filter query, so the double was never called.
  EXPECT_TRUE(m_log.calls.empty());

  HDC dc = CreateDCW(nullptr, kEventsPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // A negative size, and below it a positive size with no buffer, are refused before the event is
  // sent.
  EXPECT_EQ(ExtEscape(dc, 4608, -1, nullptr, 0, nullptr), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ExtEscape(dc, 4608, 4, nullptr, 0, nullptr), -1);
  EXPECT_TRUE(DeleteDC(dc));

  // Without its configuration module (a file that is no library here) the
  // context still works, with no events.
  pal::UnregisterAllInProcessModules();
  m_log.calls.clear();
  dc = CreateDCW(nullptr, kEventsPrinter, nullptr, nullptr);
  // With no module and no user-interface plug-in, the context wants no event at all, and the
  // escape below is still answered with 0.
  ASSERT_NE(dc, nullptr) << GetLastError();
  char request[4] = {};
  EXPECT_EQ(ExtEscape(dc, 4608, sizeof request, request, 0, nullptr), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(m_log.calls.empty());
}

TEST_F(PrinterDcTest, TheAnsiFormConvertsNamesAndDevmode) {
  std::vector<BYTE> devmode(sizeof(DEVMODEA), 0);
  auto* dm = reinterpret_cast<DEVMODEA*>(devmode.data());
  // Copies the ten characters without a terminator; the zero-filled buffer supplies it.
  std::memcpy(dm->dmDeviceName, "Events 100", 10);
  // The size of the ANSI structure, smaller than the wide one; the devmode is converted before the
  // wide creation function sees it.
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmPaperSize = DMPAPER_A4;
  HDC dc = CreateDCA("WINSPOOL", "Events 100", nullptr, dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(m_log.device, kEventsPrinter);
  EXPECT_EQ(m_log.devmodeName, kEventsPrinter);
  EXPECT_EQ(m_log.paper, DMPAPER_A4);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
