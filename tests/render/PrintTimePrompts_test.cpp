// An application starting a document on the sample printers: the
// user-interface plug-in settles the job type and asks for what is missing
// at STARTDOC (numbered messages, the user-details dialog) before the
// renderer gets the job's record. The renderer's record is read back.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <debugapi.h>
#include <shellapi.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/kernel32/environment.h"
#include "pal/shell32/shellrecorder.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/common/Scramble.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "testdata/docmon/DocMonFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PrintTimeDoubles.h"
#include "tests/support/RendererView.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tools/otprint/Settings.h"
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

namespace {

namespace fs = std::filesystem;

constexpr WCHAR kMultiOffice[] = W("OT MultiOffice 4500");

// What the renderer got of a job whose document started.
struct JobStart {
  bool started = false;
  DWORD error = 0;  // the plug-in's last error when the document did not start
  std::string jobType;
  std::string faxText;   // item 22
  std::string faxLine1;  // item 23
  std::string faxLine2;  // item 24
  bool hasAccount = false;
  Otpf::JobAccountBlock account{};
  DWORD formFileSwitch = 0;  // what the renderer was told of the form file
  std::vector<BYTE> faxCover;  // the record's fax cover page, as it came
};

class PrintTimeJobTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
    pal::ClearDebugOutput();
    pal::ClearRecordedShellExecutes();
  }
  void TearDown() override {
    pal::ClearMessageBoxScript();
    pal::SetScriptedUser(nullptr);
    pal::SetCommandLine(W(""));
    pal::ClearRecordedShellExecutes();
  }

  static void Set(otprint::SettingsScope scope, const std::vector<otprint::Assignment>& pairs,
                  const WString& printerName = kMultiOffice) {
    ottest::ScopedPrinter printer(printerName, PRINTER_ALL_ACCESS);
    otprint::CSettingsSession session(printer.Get(), scope);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_TRUE(session.Apply(pairs, error)) << error;
  }

  // Starts a document and prints one page: what the renderer's record
  // carries, or the last error when the document did not start.
  static JobStart Start(const WString& printerName = kMultiOffice) {
    JobStart job;
    // The plug-in's own last error as it failed the document's start (the
    // application's StartDoc then says only that the job was cancelled).
    DWORD eventError = 0;
    pal::gdi::SetDocumentEventObserver([&eventError](HDC, int event, bool, int answer) {
      if ((event == DOCUMENTEVENT_STARTDOC || event == DOCUMENTEVENT_STARTDOCPOST) &&
          answer == DOCUMENTEVENT_FAILURE)
        eventError = GetLastError();
    });
    HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, nullptr);
    pal::gdi::SetDocumentEventObserver(nullptr);
    EXPECT_NE(hdc, nullptr);
    if (hdc == nullptr) return job;
    DOCINFOW doc{sizeof doc, W("doc.png"), nullptr, nullptr, 0};
    SetLastError(0);
    if (StartDocW(hdc, &doc) > 0) {
      job.started = true;
      // What the application's device was told while the document started
      // (the print host renders the spooled job on a device of its own).
      job.formFileSwitch = ottest::RendererOf(hdc).FormFileSwitch();
      EXPECT_GT(StartPage(hdc), 0);
      if (const Otpf::CJobInfoRecord* record = ottest::RendererOf(hdc).JobRecord()) {
        job.jobType = record->GetItemString(Otpf::kJobItemJobType);
        job.faxText = record->GetItemString(Otpf::kJobItemFaxText);
        job.faxLine1 = record->GetItemString(Otpf::kJobItemFaxAnswer1);
        job.faxLine2 = record->GetItemString(Otpf::kJobItemFaxAnswer2);
        job.hasAccount = record->GetBlockItem(job.account);
        DWORD size = 0;
        if (const BYTE* cover = record->GetAttachment(0, &size)) job.faxCover.assign(cover, cover + size);
      }
      EXPECT_GT(EndPage(hdc), 0);
      EXPECT_GT(EndDoc(hdc), 0);
      EXPECT_FALSE(job.jobType.empty()) << "the renderer has no job record";
    } else {
      job.error = eventError;
    }
    DeleteDC(hdc);
    return job;
  }

  // The job type the renderer's record carries, or empty when the document
  // did not start (the last error in `error`).
  static std::string StartJob(DWORD* error = nullptr) {
    const JobStart job = Start();
    if (error != nullptr) *error = job.error;
    return job.jobType;
  }

  static std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const pal::MessageBoxRecord& box : pal::MessageBoxLog()) captions.push_back(pal::utf::ToUtf8(box.caption));
    return captions;
  }

  // The plug-in's notes on what it left out.
  static std::string DriverNotes() {
    std::string notes;
    for (const WString& line : pal::DebugOutput()) {
      const std::string text = pal::utf::ToUtf8(line);
      if (text.rfind("otui: ", 0) == 0 && text.rfind("otui: job data", 0) != 0) notes += text;
    }
    return notes;
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

class PrintTimePrompts : public PrintTimeJobTest {
 protected:
  void SetUp() override {
    PrintTimeJobTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(kMultiOffice), static_cast<DWORD>(ERROR_SUCCESS));
  }
};

TEST_F(PrintTimePrompts, ASecurePrintIsCheckedBeforeItStarts) {
  // The passcode feature takes 4 to 12 characters; the printer asks for 8.
  Set(otprint::SettingsScope::Printer, {{"HardDisk", "True"}, {"MinDigitPasscode", "8"}});
  struct Case {
    const char* name;
    const char* userId;  // null: left as it is
    const char* passcode;
    int answer;  // scripted answer of a question, 0: none expected
    std::string jobType;  // empty: the document does not start
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      // The user ID is checked first: the passcode is not looked at.
      {"no user ID", nullptr, "12345", 0, "", {"User ID missing"}},
      {"complete", "ann", "12345678", 0, "SecurePrint", {}},
      // Shorter than "MinDigitPasscode": the user may print it as a normal
      // print, or not at all.
      {"short passcode accepted", "ann", "12345", IDOK, "NormalPrint", {"Passcode too short"}},
      {"short passcode refused", "ann", "12345", IDCANCEL, "", {"Passcode too short"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<otprint::Assignment> pairs = {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", c.passcode}};
    if (c.userId != nullptr) pairs.emplace_back("SecurePrintUserID", c.userId);
    Set(otprint::SettingsScope::User, pairs);
    pal::ClearMessageBoxLog();
    if (c.answer != 0) pal::ScriptMessageBoxAnswer(c.answer);
    EXPECT_EQ(StartJob(), c.jobType);
    EXPECT_EQ(Captions(), c.captions);
    pal::ClearMessageBoxScript();
  }
}

TEST_F(PrintTimePrompts, AJobTypeTheDeviceCannotTakePrintsAsANormalPrintWithoutAsking) {
  // No hard disk: a secure print without a user ID prints as a normal print.
  Set(otprint::SettingsScope::Printer, {{"HardDisk", "False"}});
  Set(otprint::SettingsScope::User, {{"JobType", "SecurePrint"}});
  EXPECT_EQ(StartJob(), "NormalPrint");
  EXPECT_TRUE(Captions().empty());
}

// The job type as the device's options let it stand, and the settings each
// type needs checked before the job starts.
TEST_F(PrintTimePrompts, AJobTypeStandsWhereTheDeviceCanTakeItAndHasWhatItNeeds) {
  struct Case {
    const char* name;
    const char* hardDisk;
    std::vector<otprint::Assignment> settings;
    std::string jobType;  // empty: the document does not start
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"mailbox, no disk", "False", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}}, "NormalPrint", {}},
      {"delayed, no disk", "False", {{"JobType", "DelayedPrint"}}, "NormalPrint", {}},
      // No user ID yet: a sample print without a disk does not ask for one.
      {"sample, no disk", "False", {{"JobType", "SamplePrint"}}, "NormalPrint", {}},
      {"mailbox", "True", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12"}}, "SaveToMailBox", {}},
      {"mailbox 0", "True", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}}, "", {"Mailbox number missing"}},
      {"mailbox, no document name", "True",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", ""}},
       "",
       {"Document name missing"}},
      {"delayed", "True", {{"JobType", "DelayedPrint"}}, "DelayedPrint", {}},
      {"sample, no user ID", "True", {{"JobType", "SamplePrint"}}, "", {"User ID missing"}},
      {"sample", "True", {{"JobType", "SamplePrint"}, {"SecurePrintUserID", "ann"}}, "SamplePrint", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(otprint::SettingsScope::Printer, {{"HardDisk", c.hardDisk}});
    Set(otprint::SettingsScope::User, c.settings);
    pal::ClearMessageBoxLog();
    EXPECT_EQ(StartJob(), c.jobType);
    EXPECT_EQ(Captions(), c.captions);
  }
}

TEST_F(PrintTimePrompts, TheAccountPromptCancelledStartsNoJob) {
  Set(otprint::SettingsScope::Printer, {{"AccountingSystem", "Standard"}, {"AccountPopup_User", "On"}});
  pal::ScriptedUser user;
  pal::SetScriptedUser(&user);
  std::string caption;
  user.OnDialog(WString(), [&caption](pal::ScriptedUser& person, HWND root) {
    WCHAR text[128] = {};
    GetWindowTextW(root, text, 128);
    caption = pal::utf::ToUtf8(WStringView(text));
    person.PressCancel(root);
  });
  DWORD error = 0;
  EXPECT_EQ(StartJob(&error), "");
  EXPECT_FALSE(caption.empty()) << "no dialog was shown";
  EXPECT_EQ(Captions(), std::vector<std::string>{"Job not started"});
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
}

// The outside credential component of an "UseTool" accounting system, bound
// for real (the fake of testdata/credcomponent, registered by generation):
// the fields it is given, its answer in the job's account block, and what a
// cancel or a failure does to the document.
TEST_F(PrintTimePrompts, TheCredentialComponentOfEitherGenerationAsksForTheJobsAccount) {
  const fs::path folder = fs::path(m_root.Path()) / "credentials";
  fs::create_directories(folder);
  const ottest::ScopedEnv componentRecord("OTCREDFAKE_RECORD", (folder / "record").string());
  const ottest::ScopedEnv componentScript("OTCREDFAKE_SCRIPT", (folder / "script").string());
  const std::string userId = "field UserID CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc;ValidLength=1-32;NullValid=False";
  const std::string accountId = "field AccountID CodeRange=0x20-0x7e;ValidLength=0-32;NullValid=True";
  // The samples ship no printer resource module: the component is given 0.
  const std::vector<std::string> second = {"parameter 0", userId,
                                           "field Password CodeRange=0x20-0x7e;ValidLength=4-12;NullValid=True",
                                           accountId, "show UserID,Password,AccountID"};
  const std::vector<std::string> first = {"parameter 0", userId,
                                          "field Password CodeRange=0x20-0x7e;ValidLength=0-128;NullValid=True",
                                          accountId, "field Domain CodeRange=0x20-0x7e;ValidLength=0-64;NullValid=True",
                                          "show UserID,Password,AccountID,Domain"};
  const std::string answer = "0\nUserID=ann\nPassword=Pw-0417s\nAccountID=42\nDomain=office\n";
  enum class Registered { None, Second, First, Both };
  struct Case {
    const char* name;
    Registered registered;
    std::string script;
    bool started;
    DWORD error;
    std::vector<std::string> record;
    const char16_t* domain;
  };
  const Case cases[] = {
      {"second generation only", Registered::Second, answer, true, 0, second, u""},
      {"first generation only", Registered::First, answer, true, 0, first, u"office"},
      // The first generation is asked when both are there.
      {"both", Registered::Both, answer, true, 0, first, u"office"},
      {"cancelled", Registered::Second, "1\n", false, ERROR_PRINT_CANCELLED, second, nullptr},
      {"failed", Registered::Second, "2\n", false, 0, second, nullptr},
      // Without the component the job goes on without credentials.
      {"neither", Registered::None, answer, true, 0, {}, nullptr},
  };
  Set(otprint::SettingsScope::Printer, {{"AccountingSystem", "UseTool"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const WCHAR* id : {W("CLSID\\{8970D370-46AA-4BA5-807D-625599B5D5FF}"),
                            W("CLSID\\{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}")})
      RegDeleteTreeW(HKEY_CLASSES_ROOT, id);
    ottest::CredentialComponentFake component;
    if (c.registered != Registered::None) {
      const ottest::CredentialGenerations generations = c.registered == Registered::Second ? ottest::CredentialGenerations::Second
                                                        : c.registered == Registered::First
                                                            ? ottest::CredentialGenerations::First
                                                            : ottest::CredentialGenerations::Both;
      ASSERT_TRUE(component.Register(generations));
    }
    std::ofstream(folder / "script", std::ios::trunc) << c.script;
    fs::remove(folder / "record");
    pal::ClearDebugOutput();
    const JobStart job = Start();
    EXPECT_EQ(job.started, c.started);
    if (!c.started) {
      EXPECT_EQ(job.error == ERROR_PRINT_CANCELLED, c.error == ERROR_PRINT_CANCELLED) << job.error;
    }
    EXPECT_EQ(Lines(folder / "record"), c.record);
    EXPECT_TRUE(Captions().empty());
    if (c.registered == Registered::None) {
      EXPECT_NE(DriverNotes().find("no credential component"), std::string::npos) << DriverNotes();
    }
    if (!c.started) continue;
    ASSERT_TRUE(job.hasAccount);
    if (c.domain == nullptr) {
      EXPECT_EQ(job.account.flags & Otpf::kAccountSuppliedAtPrint, 0u);
      continue;
    }
    // The component's answer, marked as supplied at printing, the password
    // scrambled as the header carries it.
    EXPECT_NE(job.account.flags & Otpf::kAccountSuppliedAtPrint, 0u);
    EXPECT_EQ(WString(job.account.jobOwnerName), W("ann"));
    EXPECT_EQ(WString(job.account.accountId), W("42"));
    EXPECT_EQ(WString(job.account.domainId), WString(c.domain));
    EXPECT_EQ(WString(job.account.jobOwnerPassword), Otpf::AnsiToWide(Otpf::EncodeScrambledText("Pw-0417s")));
  }
}

// A copy of the sample family for the prompts that need what the samples
// lack: its MultiOffice 4500 names the fake fax module (put beside the
// plug-in with a help file for its dialogs) and declares the accounting
// page's settings; its LaserOffice 3200 says it supports the document
// monitor. The fax module is scripted through its files.
class FamilyCopyPrompts : public PrintTimeJobTest {
 protected:
  static constexpr WCHAR kFax[] = W("Fax Office");
  static constexpr WCHAR kLaser[] = W("Laser Office");

  void SetUp() override {
    PrintTimeJobTest::SetUp();
    m_family = fs::path(m_root.Path()) / "family";
    fs::copy(ottest::SampleFamilyFolder(), m_family, fs::copy_options::recursive);
    std::ifstream page(ottest::SourceDir() + "/testdata/printtime/accounting-page.dxdi");
    ASSERT_TRUE(page.is_open());
    std::ofstream(m_family / "otmf4500.dxd", std::ios::app) << "\n*DFaxDLL: \"OtFax.dll\"\n" << page.rdbuf();
    std::ofstream(m_family / "otlp3200.dxd", std::ios::app) << "\n*CapSupport_DOCMON: True\n";
    fs::copy_file(ottest::BinaryDir() + "/testdata/modules/libOtFaxFake.so", m_family / "libOtFax.so");
    std::ofstream(m_family / "otfax.chm") << "help";
    std::string ini = ReadFile(m_family / "package.ini");
    const std::string files = "otmf4500.cdd,otmf4500.gpd";
    const size_t at = ini.find(files);
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, files.size(), "otmf4500.cdd,OtFax.dll,otfax.chm,otmf4500.gpd");
    std::ofstream(m_family / "package.ini", std::ios::trunc) << ini;
    ASSERT_EQ(ottest::InstallSamplePrinter(kFax, ottest::kSampleDriver, m_family.string()),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(ottest::InstallSamplePrinter(kLaser, ottest::kSampleMonoDriver, m_family.string()),
              static_cast<DWORD>(ERROR_SUCCESS));
    m_faxScript = fs::path(m_root.Path()) / "fax-script";
    m_faxRecord = fs::path(m_root.Path()) / "fax-record";
    m_faxSwitches.emplace_back("OTFAXFAKE_SCRIPT", m_faxScript.string());
    m_faxSwitches.emplace_back("OTFAXFAKE_RECORD", m_faxRecord.string());
  }

  // The fax module's next answer; forgets its calls so far.
  void ScriptFax(const std::string& script) {
    std::ofstream(m_faxScript, std::ios::trunc) << script;
    fs::remove(m_faxRecord);
  }
  size_t FaxDialogs() const { return Lines(m_faxRecord).size(); }

  // The user's temporary folder, as the driver names it and on the host.
  static WString TempFolder() {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, path);
    return WString(path, length);
  }
  static fs::path HostPath(const WString& windowsPath) { return pal::MapPath(windowsPath.c_str()); }

  // An edit of a file of the family copy: the first `from` at or after
  // `anchor` becomes `to`.
  struct Edit {
    std::string anchor;
    std::string from;
    std::string to;
  };
  // A LaserOffice 3200 printer on the changed copy.
  static constexpr WCHAR kChanged[] = W("Changed Office");
  // Edits a file of the family copy and installs the printer `kChanged` of
  // the LaserOffice 3200 from it.
  void ChangeLaserFamily(const std::string& file, const std::vector<Edit>& edits) {
    std::string text = ReadFile(m_family / file);
    for (const Edit& edit : edits) {
      const size_t at = text.find(edit.anchor);
      ASSERT_NE(at, std::string::npos) << edit.anchor;
      const size_t found = text.find(edit.from, at);
      ASSERT_NE(found, std::string::npos) << edit.from;
      text.replace(found, edit.from.size(), edit.to);
    }
    std::ofstream(m_family / file, std::ios::trunc) << text;
    ASSERT_EQ(ottest::InstallSamplePrinter(kChanged, ottest::kSampleMonoDriver, m_family.string()),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  fs::path m_family;
  fs::path m_faxScript;
  fs::path m_faxRecord;
  std::list<ottest::ScopedEnv> m_faxSwitches;
};

// The fills of a PCL XL cover page (each sets its colour space first) with
// the moves of their figures: with a box for each character, one move a
// character.
struct CoverFill {
  std::vector<std::pair<int, int>> moves;
};
std::vector<CoverFill> CoverFills(const std::string& page) {
  std::vector<CoverFill> fills;
  const std::string colourSpace("\xC0\x02\xF8\x03\x6A", 5);
  for (size_t at = page.find(colourSpace); at != std::string::npos;) {
    const size_t next = page.find(colourSpace, at + 1);
    const std::string fill = page.substr(at, next == std::string::npos ? std::string::npos : next - at);
    CoverFill found;
    for (size_t m = fill.find('\xD3'); m != std::string::npos && m + 8 <= fill.size(); m = fill.find('\xD3', m + 1))
      if (fill.compare(m + 5, 3, "\xF8\x4C\x6B") == 0) {
        const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(fill[m + i])); };
        found.moves.emplace_back(byte(1) | byte(2) << 8, byte(3) | byte(4) << 8);
      }
    fills.push_back(found);
    at = next;
  }
  return fills;
}

// A LaserOffice 3200 that offers the cover sheet, with the fax kit: the fax
// module, scripted to want a cover on A4 with two recipients, a message
// and five sender strings, gives the renderer the cover page as PCL XL.
TEST_F(FamilyCopyPrompts, AFaxWithACoverSheetCarriesItsCoverPageToTheRenderer) {
  static constexpr WCHAR kCover[] = W("Cover Office");
  std::ofstream(m_family / "otlp3200.dxd", std::ios::app)
      << "\n*DFaxDLL: \"OtFax.dll\"\n*CapSupport_ENABLE_FAX_COVER_SHEET: True\n";
  std::string ini = ReadFile(m_family / "package.ini");
  const std::string files = "otlp3200.cdd,otlp3200.gpd";
  const size_t at = ini.find(files);
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, files.size(), "otlp3200.cdd,OtFax.dll,otfax.chm,otlp3200.gpd");
  std::ofstream(m_family / "package.ini", std::ios::trunc) << ini;
  ASSERT_EQ(ottest::InstallSamplePrinter(kCover, ottest::kSampleMonoDriver, m_family.string()),
            static_cast<DWORD>(ERROR_SUCCESS));
  Set(otprint::SettingsScope::Printer, {{"FaxKit2", "True"}}, kCover);
  Set(otprint::SettingsScope::User, {{"JobType", "Fax"}}, kCover);
  ScriptFax("1\n0311112222\n");
  const fs::path cover = fs::path(m_root.Path()) / "fax-cover";
  const ottest::ScopedEnv coverRecord("OTFAXFAKE_COVER", cover.string());
  pal::SetTextPathBoxes(true);
  const auto coverPage = [&](const std::string& script) {
    std::ofstream(cover, std::ios::trunc) << script;
    const JobStart job = Start(kCover);
    EXPECT_TRUE(job.started);
    // The grow buffer's whole block: length, capacity, the page, a zero.
    EXPECT_GE(job.faxCover.size(), 12u);
    if (job.faxCover.size() < 12) return std::string();
    DWORD length = 0, capacity = 0;
    std::memcpy(&length, job.faxCover.data(), 4);
    std::memcpy(&capacity, job.faxCover.data() + 4, 4);
    EXPECT_EQ(job.faxCover.size(), size_t{capacity} + 12);
    EXPECT_LT(length, capacity);
    if (length >= capacity) return std::string();
    EXPECT_EQ(job.faxCover[8 + length], 0);
    return std::string(reinterpret_cast<const char*>(job.faxCover.data() + 8), length);
  };
  const std::string prologue("\xC0\x00\xF8\x28\xC0\x02\xF8\x25\xC0\x01\xF8\x26\x43\x61", 14);
  const std::string epilogue("\x60\x44", 2);

  const std::string page = coverPage(
      "value 1\npaper 0\nrecipients 1\nshown 1\nstring 0 0311112222|0333334444\nstring 2 Please call\n"
      "string 3 A\nstring 4 BB\nstring 5 CCCCC\nstring 6 DDDD\nstring 7 CCC\n");
  ASSERT_GT(page.size(), prologue.size() + epilogue.size());
  EXPECT_EQ(page.substr(0, prologue.size()), prologue);
  EXPECT_EQ(page.substr(page.size() - 2), epilogue);
  // Sender: its title, the strings at 32, 40 and 64, then 56 and 48 after
  // their labels; recipients: the title and both names as one text;
  // message: the title and the text. Each fill lies below the last.
  const std::vector<CoverFill> fills = CoverFills(page);
  const std::vector<size_t> characters = {
      4, 1, 2, 3, 5 + 4, 7 + 5, 2, 21, 7, 11};  // "From", "A", "BB", "CCC", "Fax: DDDD", ...
  ASSERT_EQ(fills.size(), characters.size());
  for (size_t i = 0; i < fills.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fills[i].moves.size(), characters[i]);
    if (i > 0 && !fills[i].moves.empty() && !fills[i - 1].moves.empty()) {
      EXPECT_GT(fills[i].moves.front().second, fills[i - 1].moves.front().second);
    }
  }
  // The first line at 1.5 inches and half an inch in, at the job's 600 dpi.
  ASSERT_FALSE(fills.front().moves.empty());
  EXPECT_EQ(fills.front().moves.front(), (std::pair<int, int>{300, 900}));

  // Nothing to print on it: the page's frame alone.
  EXPECT_EQ(coverPage("value 1\npaper 0\nrecipients 0\nshown 0\n"), prologue + epilogue);
  pal::SetTextPathBoxes(false);
}

TEST_F(FamilyCopyPrompts, AFaxJobTakesTheFaxModulesAnswer) {
  Set(otprint::SettingsScope::User, {{"JobType", "Fax"}}, kFax);
  struct Case {
    const char* name;
    const char* unit;  // the device option that gives the fax, or null: none
    std::string script;
    bool started;
    DWORD error;
    std::string jobType;
    size_t dialogs;
    std::string text, line1, line2;  // items 22, 23 and 24
  };
  const Case cases[] = {
      // With the document monitor supported the first two lines are its own.
      {"two lines cut off", "FaxKit2", "1\nJohn\nACME\n0311112222\n0333334444\n", true, 0, "Fax", 1,
       "0311112222\n0333334444\n", "John", "ACME"},
      {"no line feed", "FaxModule", "1\n0311112222", true, 0, "Fax", 1, "0311112222", "0311112222", "0311112222"},
      {"cancelled", "FaxKit2", "0\n", false, ERROR_PRINT_CANCELLED, "", 1, "", "", ""},
      {"failed", "FaxKit2", "2\n", false, 0, "", 1, "", "", ""},
      // A device without a fax unit prints a normal print, asking nothing.
      {"no fax unit", nullptr, "1\n0311112222\n", true, 0, "NormalPrint", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(otprint::SettingsScope::Printer,
        {{"FaxKit2", c.unit != nullptr && std::string(c.unit) == "FaxKit2" ? "True" : "False"},
         {"FaxModule", c.unit != nullptr && std::string(c.unit) == "FaxModule" ? "True" : "False"}},
        kFax);
    ScriptFax(c.script);
    const JobStart job = Start(kFax);
    EXPECT_EQ(job.started, c.started);
    if (!c.started) {
      EXPECT_EQ(job.error == ERROR_PRINT_CANCELLED, c.error == ERROR_PRINT_CANCELLED) << job.error;
    }
    EXPECT_EQ(FaxDialogs(), c.dialogs);
    EXPECT_EQ(job.jobType, c.jobType);
    EXPECT_EQ(job.faxText, c.text);
    EXPECT_EQ(job.faxLine1, c.line1);
    EXPECT_EQ(job.faxLine2, c.line2);
  }
}

// The one-time fax file that an application leaves: used once, and only as a
// regular file of the user's temporary folder reached through no link, of 1
// to 25,711 bytes; otherwise the fax dialog runs and the file stays.
TEST_F(FamilyCopyPrompts, AOneTimeFaxFileServesOneJobFromTheUsersTemporaryFolderOnly) {
  Set(otprint::SettingsScope::Printer, {{"FaxKit2", "True"}}, kFax);
  const WString temp = TempFolder();
  const fs::path hostTemp = HostPath(temp);
  fs::create_directories(hostTemp / "sub");
  const fs::path outside = fs::path(m_root.Path()) / "elsewhere";
  fs::create_directories(outside);
  const std::string text = "0355556666";
  struct Case {
    const char* name;
    WString path;        // what "FileNameOneTime" holds
    fs::path file;       // the file made there (empty: none)
    std::string bytes;   // its content
    fs::path link;       // a link made at `path` to `file` (empty: none)
    bool used;
  };
  const Case cases[] = {
      {"in the temporary folder", temp + W("fax1.txt"), hostTemp / "fax1.txt", text, {}, true},
      {"in a folder of it", temp + W("sub\\fax2.txt"), hostTemp / "sub" / "fax2.txt", text, {}, true},
      {"the most bytes", temp + W("fax3.txt"), hostTemp / "fax3.txt", std::string(25711, '7'), {}, true},
      {"empty", temp + W("fax4.txt"), hostTemp / "fax4.txt", "", {}, false},
      {"one byte too many", temp + W("fax5.txt"), hostTemp / "fax5.txt", std::string(25712, '7'), {}, false},
      {"outside it", W("C:\\elsewhere-fax.txt"), HostPath(W("C:\\elsewhere-fax.txt")), text, {}, false},
      {"a link in it", temp + W("fax6.txt"), hostTemp / "sub" / "target.txt", text, hostTemp / "fax6.txt", false},
      {"a folder", temp + W("sub"), {}, "", {}, false},
      {"missing", temp + W("fax7.txt"), {}, "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) {
      fs::create_directories(c.file.parent_path());
      std::ofstream(c.file, std::ios::binary | std::ios::trunc) << c.bytes;
    }
    if (!c.link.empty()) fs::create_symlink(c.file, c.link);
    Set(otprint::SettingsScope::User, {{"JobType", "Fax"}, {"FileNameOneTime", pal::utf::ToUtf8(c.path)}}, kFax);
    ScriptFax("1\nFROM-DIALOG");
    const JobStart job = Start(kFax);
    EXPECT_TRUE(job.started);
    EXPECT_EQ(FaxDialogs(), c.used ? 0u : 1u);
    EXPECT_EQ(job.faxText, c.used ? c.bytes : "FROM-DIALOG");
    if (!c.file.empty()) {
      EXPECT_EQ(fs::exists(c.file), !c.used);
    }
    if (!c.link.empty()) {
      EXPECT_TRUE(fs::is_symlink(c.link));
    }
  }
  // A used file served its job: the next job asks the module.
  ScriptFax("1\nFROM-DIALOG");
  Set(otprint::SettingsScope::User, {{"FileNameOneTime", pal::utf::ToUtf8(temp + W("fax1.txt"))}}, kFax);
  EXPECT_EQ(Start(kFax).faxText, "FROM-DIALOG");
}

// A form job to a printer the spooler reports shared and on the network, as
// the print host spools it: refused on a PCL device whatever the user would
// say; sent without its form file on the others when the user agrees.
TEST_F(FamilyCopyPrompts, AFormJobToASharedNetworkPrinterIsRefusedOrLosesItsFormFile) {
  constexpr WCHAR kPrintHost[] = W("\"C:\\Windows\\System32\\splwow64.exe\" 8");
  constexpr DWORD kShared = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  for (const WCHAR* printer : {kFax, kLaser}) {
    Set(otprint::SettingsScope::User, {{"JobType", "Form"}, {"FormName", "letters"}}, printer);
    ottest::ScopedPrinter opened(printer, PRINTER_ALL_ACCESS);
    DWORD despool = 1;
    WString name(W("EMFDespoolingSetting"));
    ASSERT_EQ(SetPrinterDataW(opened.Get(), name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&despool), sizeof despool),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  pal::SetCommandLine(kPrintHost);
  struct Case {
    const char* name;
    const WCHAR* printer;
    bool shared;
    int answer;  // the user's answer to a question
    bool started;
    std::vector<std::string> captions;
    DWORD formFileSwitch;
  };
  const Case cases[] = {
      {"PCL, shared", kLaser, true, IDOK, false, {"Form job refused"}, 0},
      {"RZL, shared, agreed", kFax, true, IDOK, true, {"Form file not sent"}, 1},
      {"RZL, shared, declined", kFax, true, IDCANCEL, false, {"Form file not sent"}, 0},
      {"PCL, local", kLaser, false, IDOK, true, {}, 0},
      {"RZL, local", kFax, false, IDOK, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(pal::SetPrinterAttributesForTest(c.printer, c.shared ? kShared : PRINTER_ATTRIBUTE_LOCAL),
              static_cast<DWORD>(ERROR_SUCCESS));
    pal::ClearMessageBoxLog();
    pal::ScriptMessageBoxAnswer(c.answer);
    const JobStart job = Start(c.printer);
    pal::ClearMessageBoxScript();
    EXPECT_EQ(job.started, c.started);
    EXPECT_EQ(Captions(), c.captions);
    if (c.started) {
      EXPECT_EQ(job.jobType, "Form");
      EXPECT_EQ(job.formFileSwitch, c.formFileSwitch);
    }
  }
}

// The accounting web page opens once the job exists, for an http or https
// address only, with the job's user form-encoded.
TEST_F(FamilyCopyPrompts, TheAccountingPageOpensAWebAddressWithTheUserFormEncoded) {
  Set(otprint::SettingsScope::Printer,
      {{"AccountingSystem", "Standard"}, {"AccountPopup_User", "Off"}, {"LaunchWebBrowser", "On"},
       {"SpecifyJobOwnerName_User", "EnterName"}},
      kFax);
  struct Case {
    const char* name;
    const char* address;
    const char* user;
    const char* selection;
    const char16_t* opened;  // null: nothing opened
  };
  const Case cases[] = {
      {"https", "https://acct.example/p", "a b&c", "AccountID", u"https://acct.example/p?otid=a+b%26c"},
      {"http", "http://acct.example/p", "ann", "AccountID", u"http://acct.example/p?otid=ann"},
      {"unknown user", "https://acct.example/p", "UnknownUser", "AccountID", nullptr},
      {"billing ID", "https://acct.example/p", "ann", "BillingID", nullptr},
      {"a program", "file:///bin/sh", "ann", "AccountID", nullptr},
      {"no scheme", "acct.example/p", "ann", "AccountID", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(otprint::SettingsScope::Printer,
        {{"SpecifyURL", c.address}, {"JobOwnerName_User", c.user}, {"AccountIDSelection", c.selection}}, kFax);
    pal::ClearRecordedShellExecutes();
    EXPECT_TRUE(Start(kFax).started);
    const std::vector<pal::ShellExecuteCall> calls = pal::RecordedShellExecutes();
    if (c.opened == nullptr) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, W("open"));
    EXPECT_EQ(calls[0].file, WString(c.opened));
    EXPECT_EQ(calls[0].show, SW_SHOW);
  }
}

// The document monitor's client (the fake of testdata/docmon, installed as
// its installer would) gets one submission per job, and none for a PCL form
// job.
TEST_F(FamilyCopyPrompts, TheDocumentMonitorGetsEachJobButAPclFormJob) {
  ASSERT_TRUE(ottest::InstallDocMonFake());
  const auto submissions = [] {
    size_t count = 0;
    for (const std::string& call : ottest::DocMonFakeCalls()) count += call == "TdmExecDocMon";
    return count;
  };
  struct Case {
    const char* name;
    const WCHAR* printer;
    const char* monitor;
    const char* jobType;
    size_t submitted;
  };
  const Case cases[] = {
      {"RZL", kFax, "On", "NormalPrint", 1},
      {"PCL", kLaser, "On", "NormalPrint", 1},
      {"PCL form", kLaser, "On", "Form", 0},
      {"RZL form", kFax, "On", "Form", 1},
      {"monitor off", kFax, "Off", "NormalPrint", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(otprint::SettingsScope::Printer, {{"UseDocumentMonitor", c.monitor}}, c.printer);
    Set(otprint::SettingsScope::User, {{"JobType", c.jobType}, {"FormName", "letters"}}, c.printer);
    const size_t before = submissions();
    EXPECT_TRUE(Start(c.printer).started);
    EXPECT_EQ(submissions() - before, c.submitted);
  }
}

// The account features by mode: an administrator's printer uses the
// "_Admin" ones, any other the "_User" ones, also one whose description
// gives no readable "AccountMode" (which then asks for no account dialog).
TEST_F(FamilyCopyPrompts, TheAccountChecksUseTheFeaturesOfTheAccountMode) {
  // A copy whose description has no "AccountMode"; installed after the
  // rows of the other printer, as its driver replaces theirs.
  constexpr WCHAR kNoMode[] = W("No Mode Office");
  const fs::path noMode = fs::path(m_root.Path()) / "no-mode";
  fs::copy(ottest::SampleFamilyFolder(), noMode, fs::copy_options::recursive);
  std::string base = ReadFile(noMode / "otbase.dxdi");
  const size_t at = base.find("*Feature: AccountMode\n");
  ASSERT_NE(at, std::string::npos);
  base.replace(at, 22, "*Feature: AccountModeOfNoUse\n");
  std::ofstream(noMode / "otbase.dxdi", std::ios::trunc) << base;
  bool noModeInstalled = false;
  const std::vector<otprint::Assignment> common = {{"AccountingSystem", "Standard"}, {"MinDigitPasscode", "8"},
                                                    {"SelectAccountingID", "UserID"}};
  // Each side's settings would refuse the job: an empty owner name, or a
  // billing password shorter than the printer's minimum.
  const std::vector<otprint::Assignment> adminRefuses = {
      {"AccountPopup_Admin", "Off"},         {"SpecifyJobOwnerName_Admin", "EnterName"}, {"JobOwnerName_Admin", ""},
      {"AccountPopup_User", "Off"},          {"SpecifyJobOwnerName_User", "EnterName"},  {"JobOwnerName_User", "ann"},
      {"AccountIDSelection", "AccountID"}};
  const std::vector<otprint::Assignment> userRefuses = {
      {"AccountPopup_Admin", "Off"},      {"SpecifyJobOwnerName_Admin", "EnterName"}, {"JobOwnerName_Admin", "ann"},
      {"AccountPopup_User", "Off"},       {"SpecifyJobOwnerName_User", "EnterName"},  {"JobOwnerName_User", "ann"},
      {"AccountIDSelection", "BillingID"}, {"BillingID_User", "b1"},                   {"BillingIDPassword_User", "12"},
      {"BillingID_Admin", ""}};
  std::vector<otprint::Assignment> noMinimum = userRefuses;
  noMinimum.emplace_back("MinDigitPasscode", "0");
  const std::vector<otprint::Assignment> userPrompt = {{"AccountPopup_Admin", "Off"}, {"AccountPopup_User", "On"}};
  struct Case {
    const char* name;
    const WCHAR* printer;
    const char* mode;  // null: the printer has none
    const std::vector<otprint::Assignment>* settings;
    bool started;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"administrator, owner missing", kFax, "Administrator", &adminRefuses, false, {"Job owner missing"}},
      {"user, owner given", kFax, "User", &adminRefuses, true, {}},
      {"user, billing password short", kFax, "User", &userRefuses, false, {"Too few characters"}},
      {"administrator, no billing ID", kFax, "Administrator", &userRefuses, true, {}},
      // No minimum: any billing password will do.
      {"user, no minimum", kFax, "User", &noMinimum, true, {}},
      {"no mode, owner given", kNoMode, nullptr, &adminRefuses, true, {}},
      {"no mode, billing password short", kNoMode, nullptr, &userRefuses, false, {"Too few characters"}},
      // The user's prompt is on, but without a mode no dialog is asked for.
      {"no mode, prompt on", kNoMode, nullptr, &userPrompt, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.printer == kNoMode && !noModeInstalled) {
      ASSERT_EQ(ottest::InstallSamplePrinter(kNoMode, ottest::kSampleDriver, noMode.string()),
                static_cast<DWORD>(ERROR_SUCCESS));
      noModeInstalled = true;
    }
    std::vector<otprint::Assignment> pairs = common;
    pairs.insert(pairs.end(), c.settings->begin(), c.settings->end());
    if (c.mode != nullptr) pairs.emplace_back("AccountMode", c.mode);
    Set(otprint::SettingsScope::Printer, pairs, c.printer);
    pal::ClearMessageBoxLog();
    // A dialog would be cancelled, and say so.
    pal::ScriptedUser user;
    pal::SetScriptedUser(&user);
    bool dialog = false;
    user.OnDialog(WString(), [&dialog](pal::ScriptedUser& person, HWND root) {
      dialog = true;
      person.PressCancel(root);
    });
    EXPECT_EQ(Start(c.printer).started, c.started);
    pal::SetScriptedUser(nullptr);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(Captions(), c.captions);
  }
}

// With the customer name tokens on, the device's two customer texts are
// checked once the job exists: a text the device cannot print fails the
// job, with a message that names the setting.
TEST_F(FamilyCopyPrompts, ACustomerTextTheDeviceCannotPrintFailsTheJobAndSaysWhich) {
  // The tokens on, and the texts limited to printable ASCII.
  const std::string limits = "{\n    *MinMaxSb: 20,7E\n    *MinMaxUnicode: 00,20,00,7E\n";
  ASSERT_NO_FATAL_FAILURE(ChangeLaserFamily(
      "otbase.dxdi", {{"*Feature: pfsst_RQ4520\n", "*DefaultOption: Off", "*DefaultOption: On"},
                      {"*Feature: PLNKName\n", "{\n", limits},
                      {"*Feature: VRTMName\n", "{\n", limits}}));
  struct Case {
    const char* name;
    const char* sheet;
    const char* form;
    bool started;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"both fit", "Sheet A", "Form B", true, {}},
      {"the sheet name does not", "\xe4\xb8\xad\xe6\x96\x87", "Form B", false, {"Customer sheet name"}},
      {"the form name does not", "Sheet A", "\xe4\xb8\xad\xe6\x96\x87", false, {"Customer form name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(otprint::SettingsScope::Printer, {{"PLNKName", c.sheet}, {"VRTMName", c.form}}, kChanged);
    pal::ClearMessageBoxLog();
    EXPECT_EQ(Start(kChanged).started, c.started);
    EXPECT_EQ(Captions(), c.captions);
  }
}

// A job type the pre-configuration file enforces stands even where the
// device lacks its option, and is fixed: a short passcode is not offered a
// normal print.
TEST_F(FamilyCopyPrompts, AJobTypeThePreConfigurationEnforcesIsFixed) {
  const std::string section = "[OT_LaserOffice_3200]\n";
  ASSERT_NO_FATAL_FAILURE(ChangeLaserFamily("otfamily.cfg", {{section, section, section + "JobType.enforced=1\n"}}));
  Set(otprint::SettingsScope::Printer, {{"HardDisk", "False"}, {"MinDigitPasscode", "8"}}, kChanged);
  struct Case {
    const char* name;
    const char* passcode;
    std::string jobType;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"complete", "12345678", "SecurePrint", {}},
      // Message 79 has no choice to offer: the job does not start.
      {"short passcode", "12345", "", {"Passcode too short"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(otprint::SettingsScope::User, {{"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", c.passcode}}, kChanged);
    pal::ClearMessageBoxLog();
    pal::ScriptMessageBoxAnswer(IDOK);
    EXPECT_EQ(Start(kChanged).jobType, c.jobType);
    pal::ClearMessageBoxScript();
    EXPECT_EQ(Captions(), c.captions);
    if (!c.captions.empty()) {
      ASSERT_FALSE(pal::MessageBoxLog().empty());
      EXPECT_EQ(pal::MessageBoxLog().front().type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    }
  }
}

}  // namespace
