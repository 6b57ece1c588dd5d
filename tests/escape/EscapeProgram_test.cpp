// The outside program end to end: printers of the sample family, whose
// user-interface plug-in answers the escape through its document events
// (with a fake device-configuration module that contacts no device), the
// program run as separate processes as an outside program runs, and what it
// saved seen by the front end.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <synchapi.h>
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pal/winspool/spoolerinstall.h"
#include "tests/escape/EscapePrinter.h"
#include "tests/escape/RequestBytes.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Package.h"

namespace fs = std::filesystem;

namespace {

constexpr WCHAR kPrinter[] = W("Escape Office");
constexpr char kPrinterName[] = "Escape Office";

class EscapeProgramTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ottest::StageEscapePackage(m_root.Path(), m_package));
    Install(kPrinter, ottest::kSampleDriver);
    // The printer's default settings as the driver makes them, stored as the
    // front end stores them (a change there and back, as an unchanged choice
    // stores nothing).
    for (const char* orientation : {"Landscape", "Portrait"}) {
      const ottest::ProgramResult stored = Otprint(std::string("set --scope printer Orientation=") + orientation);
      ASSERT_EQ(stored.status, 0) << stored.out << stored.err;
    }
  }

  void Install(const WString& name, const WString& driverName) {
    ASSERT_NO_FATAL_FAILURE(ottest::InstallEscapePrinter(m_package, name, driverName));
  }

  ottest::ProgramResult Otprint(const std::string& arguments, const std::string& printer = kPrinterName) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint " + arguments + " --printer " +
                                  ottest::ShellQuote(printer) + " --root " + ottest::ShellQuote(m_root.Path()),
                              m_root.Path() + "/host/otprint-stderr.txt");
  }

  ottest::ProgramResult Client(const std::string& phase, const std::string& printer = kPrinterName) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/ot_escape_client " + ottest::ShellQuote(printer) +
                                  " " + phase,
                              m_root.Path() + "/host/client-stderr.txt");
  }

  // The user's current option of a feature as the front end describes it.
  std::string UserOption(const std::string& feature, const std::string& printer = kPrinterName) const {
    const ottest::ProgramResult described = Otprint("describe --json", printer);
    EXPECT_EQ(described.status, 0) << described.err;
    const std::string& json = described.out;
    const size_t at = json.find("{\"name\": \"" + feature + "\"");
    if (at == std::string::npos) return {};
    const std::string key = "\"user\": \"";
    const size_t user = json.find(key, at);
    if (user == std::string::npos) return {};
    const size_t start = user + key.size();
    return json.substr(start, json.find('"', start) - start);
  }

  otprint::Package m_package;
};

TEST_F(EscapeProgramTest, SettingsChangedThroughTheEscapeAreSavedForLaterRunsAndTheFrontEnd) {
  EXPECT_EQ(UserOption("Orientation"), "Portrait");

  const ottest::ProgramResult first = Client("first");
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  // The orientation item changed and saved is the user's orientation, and
  // so is 2-sided printing, which the core driver keeps.
  EXPECT_EQ(UserOption("Orientation"), "Landscape");
  EXPECT_EQ(UserOption("Duplex"), "DuplexLongEdge");

  // Another process sees what the first saved, and deletes a watermark.
  const ottest::ProgramResult second = Client("second");
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  const ottest::ProgramResult third = Client("third");
  EXPECT_EQ(third.status, 0) << third.out << third.err;
}

// The same program on a printer installed from the shipped package as it
// is: its device query would ask a device, so the query checks are left
// out.
TEST_F(EscapeProgramTest, APrinterOfTheShippedPackageAnswersToo) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Escape Sample")), ERROR_SUCCESS);
  for (const char* orientation : {"Landscape", "Portrait"}) {
    const ottest::ProgramResult stored =
        Otprint(std::string("set --scope printer Orientation=") + orientation, "Escape Sample");
    ASSERT_EQ(stored.status, 0) << stored.out << stored.err;
  }
  for (const char* phase : {"first", "second", "third"}) {
    const ottest::ProgramResult run = Client(std::string(phase) + " plugin", "Escape Sample");
    EXPECT_EQ(run.status, 0) << phase << "\n" << run.out << run.err;
  }
  EXPECT_EQ(UserOption("Orientation", "Escape Sample"), "Landscape");
}

// An outside program's session and `otprint set` change the user's settings
// of the printer at once: the session holds the settings' lock from its open
// to its end, so the set waits for it and reads what it saved, and neither
// change is lost.
TEST_F(EscapeProgramTest, ASetDuringAnEscapeSessionWaitsForItAndNeitherChangeIsLost) {
  ASSERT_EQ(UserOption("Orientation"), "Portrait");
  ASSERT_EQ(UserOption("TonerSave"), "Off");
  // The session runs here, as the outside program runs it.
  HANDLE programMutex = CreateMutexW(nullptr, FALSE, W("Local\\Mutex for UniDrv DDM IF"));
  ASSERT_NE(programMutex, nullptr);
  HDC dc = CreateDCW(W("WINSPOOL"), kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const auto send = [dc](WORD category, WORD function, DWORD parameter, const std::vector<BYTE>& data = {}) {
    std::vector<BYTE> block(16 + data.size(), 0);
    ottest::Put16(block, 4, category);
    ottest::Put16(block, 6, function);
    ottest::Put32(block, 8, parameter);
    ottest::Put32(block, 12, static_cast<DWORD>(data.size()));
    std::copy(data.begin(), data.end(), block.begin() + 16);
    ExtEscape(dc, 4608, static_cast<int>(block.size()), reinterpret_cast<LPCSTR>(block.data()), 0, nullptr);
    return static_cast<LONG>(ottest::Get32(block, 0));
  };
  ASSERT_EQ(send(0, 1000, 0), 1);
  ASSERT_EQ(send(0, 1001, 0), 1);
  // One number item: the orientation (7) landscape (2).
  std::vector<BYTE> landscape(24, 0);
  ottest::Put16(landscape, 0, 1);
  ottest::Put32(landscape, 4, 4);
  ottest::Put16(landscape, 8, 7);
  ottest::Put16(landscape, 10, 1);
  ottest::Put32(landscape, 12, 4);
  ottest::Put32(landscape, 20, 2);
  ASSERT_EQ(send(3, 1, 0, landscape), 1);

  ottest::BackgroundProgram set(ottest::BinaryDir() + "/bin/otprint",
                                {"set", "--printer", kPrinterName, "--root", m_root.Path(), "TonerSave=On"},
                                m_root.Path() + "/host/set");
  // The set either ends (nothing held it) or says that it waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!set.HasEnded() && set.Err().find("waiting for another process") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(send(0, 1002, 0), 1);
  DeleteDC(dc);
  CloseHandle(programMutex);
  EXPECT_EQ(set.Wait(), 0) << set.Err();
  EXPECT_EQ(UserOption("Orientation"), "Landscape");
  EXPECT_EQ(UserOption("TonerSave"), "On");
}

// A setting the core driver keeps, changed through the escape, is in what
// the save writes under the PostScript core too (the first run above
// checks it under Unidrv).
TEST_F(EscapeProgramTest, ACoreSettingChangedThroughTheEscapeIsSavedUnderThePostScriptCore) {
  Install(W("Escape PS"), ottest::kSamplePsDriver);
  for (const char* duplex : {"DuplexShortEdge", "None"}) {
    const ottest::ProgramResult stored = Otprint(std::string("set --scope printer Duplex=") + duplex, "Escape PS");
    ASSERT_EQ(stored.status, 0) << stored.out << stored.err;
  }
  const ottest::ProgramResult changed = Client("core ps", "Escape PS");
  EXPECT_EQ(changed.status, 0) << changed.out << changed.err;
  const ottest::ProgramResult saved = Client("core-saved ps", "Escape PS");
  EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
}

// The plug-in's own answers, called as the print core calls it.
class PlugInDocEventTest : public EscapeProgramTest {
 protected:
  void SetUp() override {
    EscapeProgramTest::SetUp();
    Install(W("Escape PS"), ottest::kSamplePsDriver);
    m_uni = std::make_unique<ottest::ScopedPrinter>(kPrinter, PRINTER_ACCESS_USE);
    m_ps = std::make_unique<ottest::ScopedPrinter>(W("Escape PS"), PRINTER_ACCESS_USE);
    m_uniSession = pal::printcore::OpenUiSession(m_uni->Get(), nullptr);
    m_psSession = pal::printcore::OpenUiSession(m_ps->Get(), nullptr);
    ASSERT_NE(m_uniSession, nullptr);
    ASSERT_NE(m_psSession, nullptr);
  }
  void TearDown() override {
    m_uniSession.reset();
    m_psSession.reset();
  }

  int Event(int event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) const {
    return pal::printcore::SendUiDocumentEvent(*m_uniSession, nullptr, event, inputSize, input, outputSize, output);
  }

  static std::vector<DWORD> Filter(pal::printcore::CUiPlugIn& session) {
    std::vector<DWORD> block(4 + DOCUMENTEVENT_LAST, 0);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
    filter->cbSize = static_cast<UINT>(block.size() * sizeof(DWORD));
    filter->cElementsAllocated = DOCUMENTEVENT_LAST;
    EXPECT_EQ(pal::printcore::SendUiDocumentEvent(session, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                                  filter->cbSize, filter),
              DOCUMENTEVENT_SUCCESS);
    return std::vector<DWORD>(filter->aDocEventCall, filter->aDocEventCall + filter->cElementsReturned);
  }

  std::unique_ptr<ottest::ScopedPrinter> m_uni;
  std::unique_ptr<ottest::ScopedPrinter> m_ps;
  std::shared_ptr<pal::printcore::CUiPlugIn> m_uniSession;
  std::shared_ptr<pal::printcore::CUiPlugIn> m_psSession;
};

TEST_F(PlugInDocEventTest, TheFilterListsTheEscapeOnlyWhileTheMutexOfTheCoreKindExists) {
  const std::vector<DWORD> uni{1, 4, 5, 7, 8, 10, 13, 14};
  const std::vector<DWORD> uniEscape{1, 4, 5, 7, 8, 10, 11, 13, 14};
  const std::vector<DWORD> ps{1, 4, 5, 6, 10, 13, 14};
  const std::vector<DWORD> psEscape{1, 4, 5, 6, 10, 11, 13, 14};
  EXPECT_EQ(Filter(*m_uniSession), uni);
  EXPECT_EQ(Filter(*m_psSession), ps);

  HANDLE psMutex = CreateMutexW(nullptr, FALSE, W("Local\\Mutex for DDM IF"));
  ASSERT_NE(psMutex, nullptr);
  EXPECT_EQ(Filter(*m_uniSession), uni);  // the other kind's mutex does not count
  EXPECT_EQ(Filter(*m_psSession), psEscape);
  HANDLE uniMutex = CreateMutexW(nullptr, FALSE, W("Local\\Mutex for UniDrv DDM IF"));
  ASSERT_NE(uniMutex, nullptr);
  EXPECT_EQ(Filter(*m_uniSession), uniEscape);
  CloseHandle(psMutex);
  CloseHandle(uniMutex);
  // The probes kept no mutex alive.
  EXPECT_EQ(Filter(*m_uniSession), uni);
  EXPECT_EQ(Filter(*m_psSession), ps);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, W("Local\\Mutex for UniDrv DDM IF")), nullptr);
}

TEST_F(PlugInDocEventTest, AnInformationContextGetsNoObject) {
  WString device(kPrinter);
  DOCEVENT_CREATEDCPRE pre{nullptr, device.data(), nullptr, TRUE};
  PDEVMODEW chosen = nullptr;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof chosen, &chosen),
            DOCUMENTEVENT_SUCCESS);
  std::vector<BYTE> request(16, 0);
  request[6] = 0xE8;  // category 0, function 1000
  request[7] = 0x03;
  DOCEVENT_ESCAPE escape{4608, static_cast<int>(request.size()), request.data()};
  EXPECT_EQ(Event(DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, 0, nullptr),
            DOCUMENTEVENT_UNSUPPORTED);
  EXPECT_EQ(request[0], 0);  // nothing answered
  EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr),
            DOCUMENTEVENT_UNSUPPORTED);

  // A device context's object answers the create request in the block.
  pre.bIC = FALSE;
  EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof chosen, &chosen),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Event(DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, 0, nullptr),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(request[0], 1);
  EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
}

}  // namespace
