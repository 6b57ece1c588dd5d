// Every answer an application can get from a printer of the sample family,
// after its secrets were set as a user sets them (the front end, printer
// and user scope) and the job-owner passwords as an application gives them
// (the accounting escapes): the private queries for the devmodes, the
// job-owner block, the settings escape's devmode copy, DocumentPropertiesW,
// GetPrinterW and the device capabilities. None carries a secret in clear
// nor the scrambler's form that decodes back to it. The jobs still carry
// them where the printer needs them: the printer's secret for a user
// without one of their own, the user's own, none once the user emptied it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include "pf/common/Scramble.h"
#include "render/engine/Escapes.h"
#include "render/plugin/PrivateEscapes.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/SecretSearch.h"
#include "tools/otprint/Settings.h"
#include <windows.h>
#include <winspool.h>

namespace {

using ottest::Secret;
using ottest::SecretNeedle;

class SecretsToApplications : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Secret Office")), ERROR_SUCCESS);
  }

  // Chosen as `otprint set` chooses them, in this process.
  void Set(otprint::SettingsScope scope, const std::vector<std::string>& words) {
    std::vector<otprint::Assignment> pairs;
    std::string error;
    ASSERT_TRUE(otprint::ParseAssignments(words, pairs, error)) << error;
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(W("Secret Office")), &printer,
                             scope == otprint::SettingsScope::Printer ? &administer : nullptr));
    {
      otprint::CSettingsSession session(printer, scope);
      ASSERT_TRUE(session.Open(error) && session.OpenConstraints(error)) << error;
      for (const otprint::Assignment& pair : pairs) {
        std::vector<otprint::SettingChange> changes;
        ASSERT_TRUE(session.Choose(pair, changes)) << pair.first;
      }
      ASSERT_TRUE(session.Save(false, error)) << error;
    }
    ClosePrinter(printer);
  }

  void Search(const std::string& place, const void* bytes, size_t size) { Search(place, bytes, size, m_needles); }
  void Search(const std::string& place, const void* bytes, size_t size, const std::vector<SecretNeedle>& needles) {
    ++m_answers;
    for (std::string& hit : ottest::FoundSecrets(place, std::string(static_cast<const char*>(bytes), size), needles))
      m_found.push_back(std::move(hit));
  }

  int Escape(HDC dc, ULONG code, int inSize, const void* in, int outSize, void* out) {
    return ExtEscape(dc, static_cast<int>(code), inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
  }

  std::vector<SecretNeedle> m_needles;
  std::vector<std::string> m_found;
  int m_answers = 0;
};

TEST_F(SecretsToApplications, NoAnswerCarriesASecret) {
  const Secret userPasscode{"the user's passcode", "7319"};
  const Secret userMailbox{"the user's mailbox password", "s3cret12"};
  const Secret printerPasscode{"the printer's passcode", "4826"};
  const Secret printerMailbox{"the printer's mailbox password", "pr1nter9"};
  const Secret ownerPassword{"the job owner's password", "own3rpw"};
  const Secret billingPassword{"the billing password", "b1llpw"};
  const std::vector<Secret> secrets = {userPasscode,   userMailbox,   printerPasscode,
                                       printerMailbox, ownerPassword, billingPassword};
  m_needles = ottest::NeedlesOf(secrets, {true, true});
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::Printer, {"HardDisk=True"}));
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::Printer, {"SecurePrintPasscode=" + printerPasscode.text,
                                                                "MailboxPassword=" + printerMailbox.text}));
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::User, {"SecurePrintPasscode=" + userPasscode.text,
                                                             "MailboxPassword=" + userMailbox.text}));

  // A context without a devmode of its own: the user's settings.
  HDC dc = CreateDCW(nullptr, W("Secret Office"), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  for (const DWORD query : {3u, 4u}) {
    const DWORD input[2] = {query, 0};
    const int size = Escape(dc, Otrender::QMFESC_QUERY, sizeof input, input, 0, nullptr);
    ASSERT_GT(size, static_cast<int>(sizeof(DEVMODEW))) << query;
    std::vector<BYTE> answer(static_cast<size_t>(size), 0);
    ASSERT_EQ(Escape(dc, Otrender::QMFESC_QUERY, sizeof input, input, size, answer.data()), size) << query;
    Search("the answer to query " + std::to_string(query), answer.data(), answer.size());
  }

  // The job-owner passwords, encoded as the job data brings them.
  std::vector<BYTE> given(Otrender::kJobOwnerInfoSize, 0);
  given[0] = 0xA;
  const Secret passwords[] = {ownerPassword, billingPassword};
  for (size_t i = 0; i < std::size(passwords); ++i) {
    const std::string encoded = Otpf::EncodeScrambledText(passwords[i].text);
    ASSERT_LT(encoded.size(), Otrender::JobOwnerInfo::kPasswordSize);
    std::memcpy(given.data() + Otrender::kJobOwnerPasswords[i].offset, encoded.data(), encoded.size());
  }
  ASSERT_EQ(Escape(dc, Otrender::RZLESC_SET_JOBOWNERINFO, static_cast<int>(given.size()), given.data(), 0, nullptr), 1);
  const WORD copy = 1;
  std::vector<BYTE> owner(Otrender::kJobOwnerInfoSize, 0xEE);
  ASSERT_EQ(Escape(dc, Otrender::RZLESC_GET_JOBOWNERINFO, sizeof copy, &copy, static_cast<int>(owner.size()),
                   owner.data()),
            1);
  Search("the job-owner block", owner.data(), owner.size());
  // Both were given: the block says so.
  EXPECT_EQ(owner[0] & 0xA, 0xA);
  for (const auto& password : Otrender::kJobOwnerPasswords)
    for (size_t i = 0; i < Otrender::JobOwnerInfo::kPasswordSize; ++i)
      EXPECT_EQ(owner[password.offset + i], 0) << password.offset + i;
  EXPECT_TRUE(DeleteDC(dc));

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(W("Secret Office")), &printer, nullptr));
  WString name = W("Secret Office");
  const LONG devmodeSize = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  ASSERT_GT(devmodeSize, 0);
  std::vector<BYTE> devmode(static_cast<size_t>(devmodeSize), 0);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  Search("DocumentPropertiesW's devmode", devmode.data(), devmode.size());
  for (const DWORD level : {2u, 8u, 9u}) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    ASSERT_GT(needed, 0u) << level;
    std::vector<BYTE> info(needed, 0);
    ASSERT_TRUE(GetPrinterW(printer, level, info.data(), needed, &needed)) << level;
    const DEVMODEW* held = level == 2   ? reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode
                           : level == 8 ? reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode
                                        : reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
    Search("GetPrinterW level " + std::to_string(level), info.data(), info.size());
    if (held != nullptr)
      Search("GetPrinterW level " + std::to_string(level) + "'s devmode", held,
             size_t{held->dmSize} + held->dmDriverExtra);
  }
  ClosePrinter(printer);
  for (const WORD capability : {DC_PAPERNAMES, DC_BINNAMES, DC_MEDIATYPENAMES, DC_PERSONALITY, DC_FILEDEPENDENCIES,
                                DC_MEDIAREADY, DC_NUP, DC_COPIES, DC_COLORDEVICE}) {
    const int count = DeviceCapabilitiesW(W("Secret Office"), nullptr, capability, nullptr, nullptr);
    if (count <= 0) continue;
    std::vector<BYTE> answer(static_cast<size_t>(count) * 128 * sizeof(WCHAR), 0);
    DeviceCapabilitiesW(W("Secret Office"), nullptr, capability, reinterpret_cast<LPWSTR>(answer.data()), nullptr);
    Search("device capability " + std::to_string(capability), answer.data(), answer.size());
  }
  EXPECT_GT(m_answers, 10);
  EXPECT_TRUE(m_found.empty()) << ::testing::PrintToString(m_found);
}

// The job an application prints on the printer: with the devmode it gives
// (none: the printer's own), one page.
std::string SecretOfficeJob(const DEVMODEW* devmode) {
  HDC dc = CreateDCW(nullptr, W("Secret Office"), nullptr, devmode);
  EXPECT_NE(dc, nullptr);
  if (dc == nullptr) return {};
  DOCINFOW info{sizeof(DOCINFOW), W("secrets"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  EXPECT_GT(job, 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 100, 100, 400, 200, BLACKNESS));
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::ifstream in(pal::JobFilePath(static_cast<DWORD>(job)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The user's devmode as an application gets it.
std::vector<BYTE> SecretOfficeAppDevmode() {
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(W("Secret Office")), &printer, nullptr));
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  std::vector<BYTE> devmode(static_cast<size_t>(std::max(size, LONG{0})), 0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  ClosePrinter(printer);
  return devmode;
}

std::string SecretBoxKeyLine(const std::string& password) {
  return "@PJL SET BOXENCRYPTKEY=\"" + Otpf::EncodeScrambledText(password) + "\"";
}

TEST_F(SecretsToApplications, TheJobStillCarriesTheSecretItIsGiven) {
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::Printer, {"HardDisk=True"}));
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::Printer,
                              {"JobType=SaveToMailBox", "MailboxNumber=5", "MailboxPassword=pr1nter9"}));
  // A user without a password of their own: the printer's.
  std::string job = SecretOfficeJob(nullptr);
  EXPECT_NE(job.find(SecretBoxKeyLine("pr1nter9")), std::string::npos) << job.substr(0, 2000);

  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::User, {"MailboxPassword=s3cret12"}));
  // Whether the application gives no devmode or the one it was handed,
  // whose slot is empty: the user's own.
  const std::vector<BYTE> given = SecretOfficeAppDevmode();
  ASSERT_GT(given.size(), sizeof(DEVMODEW));
  EXPECT_TRUE(ottest::FoundSecrets("the application's devmode", std::string(given.begin(), given.end()),
                                   ottest::NeedlesOf({{"the user's password", "s3cret12"}}, {true, true}))
                  .empty());
  for (const DEVMODEW* devmode : {static_cast<const DEVMODEW*>(nullptr), reinterpret_cast<const DEVMODEW*>(given.data())}) {
    job = SecretOfficeJob(devmode);
    EXPECT_NE(job.find(SecretBoxKeyLine("s3cret12")), std::string::npos) << job.substr(0, 2000);
    EXPECT_EQ(job.find("s3cret12"), std::string::npos);
  }
  // Another setting saved leaves the password as it was.
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::User, {"MailboxNumber=7"}));
  EXPECT_NE(SecretOfficeJob(nullptr).find(SecretBoxKeyLine("s3cret12")), std::string::npos);

  // Emptied by the user: no password, not even the printer's.
  ASSERT_NO_FATAL_FAILURE(Set(otprint::SettingsScope::User, {"MailboxPassword="}));
  job = SecretOfficeJob(nullptr);
  EXPECT_NE(job.find("BOXSTORE"), std::string::npos) << job.substr(0, 2000);
  EXPECT_EQ(job.find("BOXENCRYPTKEY"), std::string::npos) << job.substr(0, 2000);
}

}  // namespace
