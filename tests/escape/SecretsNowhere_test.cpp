// The secrets of the sample family (the secure-print passcode and the
// mailbox password), set as a user sets them (the front end, both scopes)
// and as an outside program sets them (escape 4608), are found nowhere in
// clear or as the scrambler's text: not in any file of the machine root
// (the database, its log, the driver's files), not in the devmode copy the
// escape hands out, not in the devmodes the spooler keeps, not in what the
// front end shows. Only the raw job header carries them, scrambled, as the
// printer needs them. So with the passwords typed while a job starts (the
// user-details dialog, the outside credential component).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <synchapi.h>
#include <windows.h>
#include <winspool.h>
#include "pal/gdi32/printerdc.h"
#include "pf/common/CoreKind.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmEscapeItems.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/FeatureOnDevmode.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/escape/EscapePrinter.h"
#include "tests/escape/RequestBytes.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PrintTimeDoubles.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SecretSearch.h"
#include "tools/otprint/Package.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEscape = 4608;
constexpr LONG kDone = 1;
// The plain password items: written plain, read back empty.
constexpr WORD kMailboxPasswordId = 0x7201;
constexpr WORD kSecurePrintPasscodeId = 0x7202;

struct Model {
  const WCHAR* driver;
  const char* printer;
};

void PrintTo(const Model& model, std::ostream* out) { *out << model.printer; }

using ottest::Secret;
using Needle = ottest::SecretNeedle;
using ottest::NeedlesOf;

std::vector<std::string> Found(const std::string& place, const std::string& bytes, const std::vector<Needle>& needles) {
  return ottest::FoundSecrets(place, bytes, needles);
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using ottest::Get32;
using ottest::Put16;
using ottest::Put32;

// Escape requests on a printing device context, as an outside program sends
// them: the result and the data area after the request.
struct Answer {
  LONG result = 0;
  DWORD size = 0;
  std::vector<BYTE> data;
};

Answer Send(HDC dc, WORD category, WORD function, DWORD parameter, const std::vector<BYTE>& data = {}) {
  std::vector<BYTE> block(16 + data.size(), 0);
  Put16(block, 4, category);
  Put16(block, 6, function);
  Put32(block, 8, parameter);
  Put32(block, 12, static_cast<DWORD>(data.size()));
  std::copy(data.begin(), data.end(), block.begin() + 16);
  ExtEscape(dc, kEscape, static_cast<int>(block.size()), reinterpret_cast<LPCSTR>(block.data()), 0, nullptr);
  return {static_cast<LONG>(Get32(block, 0)), Get32(block, 12), std::vector<BYTE>(block.begin() + 16, block.end())};
}

// An item block of text items (item id -> text).
std::vector<BYTE> TextItems(const std::vector<std::pair<WORD, std::string>>& items) {
  std::string area;
  std::vector<BYTE> entries;
  for (const auto& [id, text] : items) {
    const size_t entry = entries.size();
    entries.resize(entry + 12);
    Put16(entries, entry, Otpf::ItemNumberOfId(id));
    Put16(entries, entry + 2, Otpf::kItemValueText);
    Put32(entries, entry + 4, static_cast<DWORD>(text.size() + 1));
    Put32(entries, entry + 8, static_cast<DWORD>(area.size()));
    area.append(text).push_back('\0');
  }
  std::vector<BYTE> block(8, 0);
  Put16(block, 0, static_cast<WORD>(items.size()));
  Put32(block, 4, static_cast<DWORD>(area.size()));
  block.insert(block.end(), entries.begin(), entries.end());
  block.insert(block.end(), area.begin(), area.end());
  return block;
}

class SecretsNowhereTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<Model> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ottest::StageEscapePackage(m_root.Path(), m_package));
    ASSERT_NO_FATAL_FAILURE(
        ottest::InstallEscapePrinter(m_package, Otpf::Utf8ToWide(GetParam().printer), GetParam().driver));
    // Raw headers go apart from what is searched.
    m_raw = fs::path(m_root.Path()) / "host" / "raw";
    fs::create_directories(m_raw);
  }

  ottest::ProgramResult Otprint(const std::string& arguments) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint " + arguments + " --printer " +
                                  ottest::ShellQuote(GetParam().printer) + " --root " +
                                  ottest::ShellQuote(m_root.Path()),
                              m_root.Path() + "/host/otprint-stderr.txt");
  }

  void Set(const std::string& arguments) const {
    const ottest::ProgramResult set = Otprint("set " + arguments);
    ASSERT_EQ(set.status, 0) << arguments << "\n" << set.out << set.err;
    m_shown += set.out + set.err;
  }

  // The raw header of a scope, from -o.
  std::string RawHeader(const std::string& scope) const {
    const fs::path file = m_raw / (scope + ".pjl");
    const ottest::ProgramResult header = Otprint("header --scope " + scope + " -o " + ottest::ShellQuote(file.string()));
    EXPECT_EQ(header.status, 0) << header.err;
    return ReadWhole(file);
  }

  otprint::Package m_package;
  fs::path m_raw;
  mutable std::string m_shown;  // everything the front end printed
};

TEST_P(SecretsNowhereTest, SecretsLieNowhereButScrambledInTheRawHeader) {
  const Secret userPasscode{"the user's passcode", "73195284"};
  const Secret userMailbox{"the user's mailbox password", "s3cret12"};
  const Secret printerPasscode{"the printer's passcode", "48260731"};
  const Secret printerMailbox{"the printer's mailbox password", "pr1nter9"};
  const Secret escapePasscode{"the passcode set through the escape", "59370846"};
  const Secret escapeMailbox{"the mailbox password set through the escape", "esc4pe77"};
  const std::vector<Needle> needles = NeedlesOf(
      {userPasscode, userMailbox, printerPasscode, printerMailbox, escapePasscode, escapeMailbox});

  ASSERT_NO_FATAL_FAILURE(Set("--scope printer HardDisk=True"));
  ASSERT_NO_FATAL_FAILURE(Set("--scope printer SecurePrintPasscode=" + printerPasscode.text +
                              " MailboxPassword=" + printerMailbox.text + " MailboxNumber=5 JobType=SaveToMailBox"));
  ASSERT_NO_FATAL_FAILURE(Set("--scope user SecurePrintPasscode=" + userPasscode.text +
                              " MailboxPassword=" + userMailbox.text + " SecurePrintUserID=ann JobType=SecurePrint"));

  // An outside program sets the user's secrets anew, takes the devmode copy
  // and writes it back unchanged, and saves.
  std::vector<std::string> found;
  {
    HANDLE uniMutex = CreateMutexW(nullptr, FALSE, W("Local\\Mutex for UniDrv DDM IF"));
    HANDLE psMutex = CreateMutexW(nullptr, FALSE, W("Local\\Mutex for DDM IF"));
    const WString printer = Otpf::Utf8ToWide(GetParam().printer);
    HDC dc = CreateDCW(W("WINSPOOL"), printer.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(Send(dc, 0, 1000, 0).result, kDone);
    EXPECT_EQ(Send(dc, 0, 1001, 0).result, kDone);
    EXPECT_EQ(Send(dc, 3, 1, 0,
                   TextItems({{kSecurePrintPasscodeId, escapePasscode.text}, {kMailboxPasswordId, escapeMailbox.text}}))
                  .result,
              kDone);
    const Answer size = Send(dc, 1, 2, 0);
    ASSERT_EQ(size.result, kDone);
    const Answer copy = Send(dc, 2, 2, 0, std::vector<BYTE>(size.size, 0));
    ASSERT_EQ(copy.result, kDone);
    const std::string copyBytes(copy.data.begin(), copy.data.end());
    std::vector<Needle> evenScrambled = needles;
    for (const Needle& wide : NeedlesOf({escapePasscode, escapeMailbox}, {true, true}))
      evenScrambled.push_back(wide);
    for (std::string& hit : Found("the escape's devmode copy", copyBytes, evenScrambled)) found.push_back(hit);
    EXPECT_EQ(Send(dc, 3, 2, 0, copy.data).result, kDone);
    EXPECT_EQ(Send(dc, 0, 1002, 0).result, kDone);
    DeleteDC(dc);
    CloseHandle(uniMutex);
    CloseHandle(psMutex);
  }

  // The header still carries the right items: the escape's passcode for the
  // user, the printer's mailbox password for the printer's defaults.
  EXPECT_NE(RawHeader("user").find("HOLDENCRYPTKEY=\"" + Otpf::EncodeScrambledText(escapePasscode.text) + "\""),
            std::string::npos);
  EXPECT_NE(RawHeader("printer").find("BOXENCRYPTKEY=\"" + Otpf::EncodeScrambledText(printerMailbox.text) + "\""),
            std::string::npos);

  for (const char* arguments : {"describe", "describe --json", "describe --items", "header --scope user",
                                "header --scope printer"}) {
    const ottest::ProgramResult shown = Otprint(arguments);
    EXPECT_EQ(shown.status, 0) << arguments << "\n" << shown.err;
    m_shown += shown.out + shown.err;
  }
  for (std::string& hit : Found("what the front end printed", m_shown, needles)) found.push_back(hit);

  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root.Path())) {
    if (!entry.is_regular_file() || entry.path().parent_path() == m_raw) continue;
    ++files;
    for (std::string& hit : Found(entry.path().string(), ReadWhole(entry.path()), needles)) found.push_back(hit);
  }
  EXPECT_GT(files, 0u);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// The user's devmode as stored (level 9).
std::vector<BYTE> StoredUserDevmode(const WString& printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr)) return {};
  DWORD needed = 0;
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  std::vector<BYTE> devmode;
  if (needed != 0 && GetPrinterW(printer, 9, info.data(), needed, &needed)) {
    const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
    if (stored != nullptr) {
      const auto* bytes = reinterpret_cast<const BYTE*>(stored);
      devmode.assign(bytes, bytes + stored->dmSize + stored->dmDriverExtra);
    }
  }
  ClosePrinter(printer);
  return devmode;
}

bool StoreUserDevmode(const WString& printerName, std::vector<BYTE>& devmode) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr)) return false;
  PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
  const bool stored = SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
  ClosePrinter(printer);
  return stored;
}

std::string Wide(const WString& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(WCHAR));
}

using OlderDevmodeTest = SecretsNowhereTest;

TEST_P(OlderDevmodeTest, APlainSecretOfAnOlderBuildGivesItsValueAndIsHeldAsideAtTheNextSave) {
  const std::string passcode = "73195284";
  const std::string scrambled = Otpf::EncodeScrambledText(passcode);
  const WString printer = Otpf::Utf8ToWide(GetParam().printer);
  ASSERT_NO_FATAL_FAILURE(Set("SecurePrintPasscode=11112222 SecurePrintUserID=ann JobType=SecurePrint"));

  // The stored devmode as an older build wrote it: the passcode plain in its
  // slot, no mark.
  std::vector<BYTE> devmode = StoredUserDevmode(printer);
  BYTE* block =
      Otpf::FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(), Otpf::kCoreKindUnidrv);
  ASSERT_NE(block, nullptr);
  {
    HANDLE opened = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &opened, nullptr));
    Otpf::CPreservation_Devmode layout(Otpf::kCoreKindUnidrv);
    Otpf::CDeviceDescription_PlugIn* description = Otpf::CDXDSingleton::GetInstance()->GetDescription(opened);
    ASSERT_NE(description, nullptr);
    ASSERT_TRUE(layout.Open(description, opened, "OEMDM_MUST", nullptr, nullptr, false));
    Otpf::CFeatureOnDevmode* slot = layout.FindEntry("SecurePrintPasscode");
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(slot->SetValueText(block + Otpf::kPrivateDevmodeHeadSize, passcode.c_str()));
    ClosePrinter(opened);
  }
  block[Otpf::kSecretsScrambledOffset] = 0;
  ASSERT_TRUE(StoreUserDevmode(printer, devmode));
  const std::string plain = Wide(Otpf::Utf8ToWide(passcode));
  ASSERT_NE(std::string(devmode.begin(), devmode.end()).find(plain), std::string::npos);

  // The slot's value wins over the one held aside.
  EXPECT_NE(RawHeader("user").find("HOLDENCRYPTKEY=\"" + scrambled + "\""), std::string::npos);
  // The next save holds it aside and leaves it out of the devmode.
  ASSERT_NO_FATAL_FAILURE(Set("Orientation=Landscape"));
  devmode = StoredUserDevmode(printer);
  const std::string bytes(devmode.begin(), devmode.end());
  EXPECT_EQ(bytes.find(plain), std::string::npos);
  EXPECT_EQ(bytes.find(Wide(Otpf::Utf8ToWide(scrambled))), std::string::npos);
  EXPECT_NE(RawHeader("user").find("HOLDENCRYPTKEY=\"" + scrambled + "\""), std::string::npos);
}

using PromptSecretsTest = SecretsNowhereTest;

// The passwords typed while a job starts: in the user-details dialog (from
// a file of the user's own, as otprint takes it) and in the outside
// credential component. Neither is found in clear anywhere but the user's
// own files, nor in any output of the front end, its listing of the prompts
// included; scrambled, only the printed jobs carry them, as the device
// needs them.
TEST_P(PromptSecretsTest, PasswordsTypedAtPrintingLieNowhereInClear) {
  const Secret popupPassword{"the password typed in the user-details dialog", "Pw-0417s"};
  const Secret componentPassword{"the password the credential component answered", "Cm-5926q"};
  const std::vector<Needle> clear = NeedlesOf({popupPassword, componentPassword}, {false, false});
  const std::vector<Needle> scrambled = NeedlesOf({popupPassword, componentPassword}, {true, true});
  const std::string photo = ottest::ShellQuote(ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png");
  const fs::path valueFile = m_raw / "pw.txt";
  std::ofstream(valueFile) << popupPassword.text << "\n";
  fs::permissions(valueFile, fs::perms::owner_read | fs::perms::owner_write);
  // The prompts are the user-interface plug-in's: a printer of the sample
  // family as it is shipped.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Prompt Plain")), static_cast<DWORD>(ERROR_SUCCESS));
  const auto run = [&](const std::string& arguments) {
    const ottest::ProgramResult result = ottest::RunProgram(
        ottest::BinaryDir() + "/bin/otprint " + arguments + " --printer 'Prompt Plain' --root " +
            ottest::ShellQuote(m_root.Path()),
        m_root.Path() + "/host/otprint-stderr.txt");
    m_shown += result.out + result.err;
    return result;
  };

  EXPECT_EQ(run("set --scope printer AccountPopup_User=On").status, 0);
  const ottest::ProgramResult typed =
      run("print --verbose -o " + ottest::ShellQuote((m_raw / "popup.job").string()) + " " + photo +
              " --do 'Job owner name=ann' --do 'Job owner password=@" + valueFile.string() + "' --do ok");
  EXPECT_EQ(typed.status, 0) << typed.out << typed.err;
  // The next job starts from the preserved details.
  const ottest::ProgramResult again =
      run("print --verbose -o " + ottest::ShellQuote((m_raw / "again.job").string()) + " " + photo +
              " --do ok");
  EXPECT_EQ(again.status, 0) << again.out << again.err;

  EXPECT_EQ(run("set --scope printer AccountPopup_User=Off AccountingSystem=UseTool").status, 0);
  ottest::CredentialComponentFake component;
  ASSERT_TRUE(component.Register());
  std::ofstream(m_raw / "component-script") << "0\nUserID=ann\nPassword=" << componentPassword.text << "\n";
  ottest::ScopedEnv componentScript("OTCREDFAKE_SCRIPT", (m_raw / "component-script").string());
  ottest::ScopedEnv componentRecord("OTCREDFAKE_RECORD", (m_raw / "component-record").string());
  const ottest::ProgramResult answered =
      run("print --verbose -o " + ottest::ShellQuote((m_raw / "component.job").string()) + " " + photo);
  componentScript.Set(nullptr);
  componentRecord.Set(nullptr);
  EXPECT_EQ(answered.status, 0) << answered.out << answered.err;
  // Actions that meet no dialog: the refusal names them, the password
  // masked.
  const ottest::ProgramResult missed =
      run("print " + photo + " --do 'Job owner password=@" + valueFile.string() + "'");
  EXPECT_EQ(missed.status, 1) << missed.out << missed.err;
  EXPECT_NE(missed.err.find("Job owner password=********"), std::string::npos) << missed.err;
  // Each password reached its job, scrambled.
  EXPECT_NE(ReadWhole(m_raw / "popup.job").find(Otpf::EncodeScrambledText(popupPassword.text)), std::string::npos);
  EXPECT_NE(ReadWhole(m_raw / "component.job").find(Otpf::EncodeScrambledText(componentPassword.text)),
            std::string::npos);

  std::vector<std::string> found = Found("what the front end printed", m_shown, scrambled);
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root.Path())) {
    if (!entry.is_regular_file() || entry.path().parent_path() == m_raw) continue;
    ++files;
    // The spooler's copies of the jobs are the printed jobs.
    const bool job = entry.path().extension() == ".SPL";
    for (std::string& hit : Found(entry.path().string(), ReadWhole(entry.path()), job ? clear : scrambled))
      found.push_back(hit);
  }
  EXPECT_GT(files, 0u);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

INSTANTIATE_TEST_SUITE_P(SampleModel, PromptSecretsTest,
                         ::testing::Values(Model{ottest::kSampleDriver, "Prompt Office"}),
                         [](const ::testing::TestParamInfo<Model>&) { return std::string("MultiOffice4500"); });

// The Unidrv model: where the core keeps the private devmode is all the
// PostScript model would change.
INSTANTIATE_TEST_SUITE_P(SampleModel, OlderDevmodeTest,
                         ::testing::Values(Model{ottest::kSampleDriver, "Older Office"}),
                         [](const ::testing::TestParamInfo<Model>&) { return std::string("MultiOffice4500"); });

INSTANTIATE_TEST_SUITE_P(SampleModels, SecretsNowhereTest,
                         ::testing::Values(Model{ottest::kSampleDriver, "Secret Office"},
                                           Model{ottest::kSamplePsDriver, "Secret Office PS"}),
                         [](const ::testing::TestParamInfo<Model>& info) {
                           return info.index == 0 ? std::string("MultiOffice4500") : std::string("LaserOffice3200PS");
                         });

}  // namespace
