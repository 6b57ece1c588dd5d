/*
 * Checks the truncation, the job-owner binding and the printer resource module against fake
 * modules copied into a per-test machine root. Job-owner tests steer the code through the fake
 * manager's attributes and options, then compare the output text and the calls the fake recorded.
 * Printer tests install a sample printer to get a description, and must undo process-wide state
 * when they end.
 */
#include "pf/ddm/JobOwnerModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/ps/common/DebugLog.h"
#include "testdata/jobowner/JobOwnerFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

constexpr WCHAR kPlugInFolder[] = W("C:\\Driver\\");

TEST(TruncateMbcsStringTest, NeverSplitsADoubleByteCharacter) {
  ottest::ScopedMachineRoot root;
  struct Case {
    UINT ansi;
    int maximum;
    std::string text;
    std::string after;
  } cases[] = {
      {932, 5, "abcd\x93\xfa", "abcd"},  // the fifth and sixth bytes are one character
      {932, 6, "abcd\x93\xfa", "abcd\x93\xfa"},
      {932, 3, "\x93\xfa\x93\xfa", "\x93\xfa"},
      {932, 0, "abc", ""},
      {1252, 5, "abcd\xe9\xe9", "abcd\xe9"},
      {1252, 10, "short", "short"},
  };
  for (const Case& c : cases) {
    // The lead-byte test follows the current ANSI code page, so each case sets its own. Under 1252
    // there are no lead bytes, and both \xe9 bytes count as one each.
    ASSERT_TRUE(pal::SetAnsiCodePage(c.ansi));
    // The cut is made in place, so it works on a copy of the constant case.
    std::string text = c.text;
    EXPECT_EQ(Otpf::TruncateMbcsString(c.maximum, text.data()), 1);
    // The cut writes a terminator but leaves the std::string's size alone, so the text is read
    // again up to that terminator. In the first case the size is still 6 while the text is "abcd".
    EXPECT_EQ(std::string(text.c_str()), c.after) << c.ansi << " " << c.maximum;
  }
  EXPECT_EQ(Otpf::TruncateMbcsString(5, nullptr), 0);
}

class JobOwnerModuleTest : public ottest::MachineRootTest {
 protected:
  // Gives each test a loadable name by default; tests of bad names overwrite it.
  void SetUp() override { m_manager.attributes.globals["*DHDLL:"] = "otdh.dll"; }
  ottest::FakeDeviceModelMgr m_manager;
};

TEST_F(JobOwnerModuleTest, LoadsTheNamedModuleBesideThePlugIn) {
  ottest::ScopedPlugInFolder plugIn(kPlugInFolder);
  ASSERT_TRUE(plugIn.Ready());
  Otpf::JobOwnerStringModule module(&m_manager);
  ASSERT_TRUE(module.Load());
  EXPECT_TRUE(module.Load()) << "already loaded";
  EXPECT_NE(module.m_pfnIsValidJobOwnerStringCodeAndLengthW, nullptr);
  EXPECT_NE(module.m_pfnFromInputW, nullptr);
  EXPECT_NE(module.m_pfnFromUserHostName, nullptr);
  EXPECT_NE(module.m_pfnHostAddress, nullptr);
  EXPECT_NE(module.m_pfnNup, nullptr);
  module.Free();
  EXPECT_FALSE(module.IsLoaded());
  EXPECT_EQ(module.m_pfnHostAddress, nullptr);
}

TEST_F(JobOwnerModuleTest, NamesWithAPathAreRefused) {
  ottest::ScopedPlugInFolder plugIn(kPlugInFolder);
  // Puts a module in the other folder, so that names pointing there are refused for their form and
  // not because the file is absent.
  ASSERT_TRUE(ottest::CopyFakeModule("libotdh.so", W("C:\\Other\\"), "libotdh.so"));
  // The last name is plain and passes the name check; it fails at the load itself.
  for (const char* name : {"..\\Other\\otdh.dll", "C:\\Other\\otdh.dll", "sub/otdh.dll", "C:otdh.dll", "", "none.dll"}) {
    m_manager.attributes.globals["*DHDLL:"] = name;
    Otpf::JobOwnerStringModule module(&m_manager);
    EXPECT_FALSE(module.Load()) << name;
  }
  m_manager.attributes.globals.clear();
  EXPECT_FALSE(Otpf::JobOwnerStringModule(&m_manager).Load()) << "no *DHDLL:";
  EXPECT_FALSE(Otpf::JobOwnerStringModule(nullptr).Load());
}

TEST_F(JobOwnerModuleTest, JobOwnerStringByTheWayTheOwnerIsNamed) {
  ottest::ScopedPlugInFolder plugIn(kPlugInFolder);
  ASSERT_TRUE(plugIn.Ready());
  char output[257];
  {
    // The admin option is not set yet, so the user option decides.
    m_manager.options["SpecifyJobOwnerName_User"] = "LoginName";
    Otpf::JobOwnerStringModule module(&m_manager);
    EXPECT_TRUE(module.GetJobOwnerString(output, sizeof(output)));
    EXPECT_STREQ(output, "LOGIN:fakeuser");
  }
  {
    // The user option still says "LoginName", so this block also shows that the admin option wins.
    m_manager.options["SpecifyJobOwnerName_Admin"] = "EnterName";
    m_manager.options["JobOwnerName_User"] = "J\xc3\xbcrgen";
    Otpf::JobOwnerStringModule module(&m_manager);
    // Eight bytes hold the seven characters of "OWNER:J" and the terminator.
    EXPECT_TRUE(module.GetJobOwnerString(output, 8));
    EXPECT_STREQ(output, "OWNER:J") << "cut to the capacity";
  }
  // Each record shows the arguments in order: 5, the name where there is one, 1, the null reserved
  // pointer, the capacity passed in and the result pointer. The capacities are 257, the whole
  // array, and 8.
  EXPECT_EQ(ottest::JobOwnerFakeCalls(),
            (std::vector<std::string>{"FromUserHostName 5 1 null 257 ptr", "FromInputW 5 J\xc3\xbcrgen 1 null 8 ptr"}));
  {
    m_manager.options["SpecifyJobOwnerName_Admin"] = "Other";
    Otpf::JobOwnerStringModule module(&m_manager);
    // Old text in the buffer shows that the output is emptied before the option is judged.
    std::strcpy(output, "stale");
    EXPECT_FALSE(module.GetJobOwnerString(output, sizeof(output)));
    EXPECT_STREQ(output, "");
  }
  {
    m_manager.options["SpecifyJobOwnerName_Admin"] = "EnterName";
    m_manager.options.erase("JobOwnerName_User");
    Otpf::JobOwnerStringModule module(&m_manager);
    EXPECT_FALSE(module.GetJobOwnerString(output, sizeof(output))) << "no entered name";
    // The missing name is noticed before Load is called, so nothing was bound.
    EXPECT_FALSE(module.IsLoaded());
  }
}

// The option is a valid one here, so the call gets as far as Load and fails there, with the output
// already emptied.
TEST_F(JobOwnerModuleTest, MissingModuleGivesNoString) {
  ottest::ScopedPlugInFolder plugIn(kPlugInFolder, "");
  m_manager.options["SpecifyJobOwnerName_User"] = "LoginName";
  Otpf::JobOwnerStringModule module(&m_manager);
  char output[32] = "stale";
  EXPECT_FALSE(module.GetJobOwnerString(output, sizeof(output)));
  EXPECT_STREQ(output, "");
}

class PrinterResourceModuleTest : public ottest::MachineRootTest {
 protected:
  // The printer module and the log settings belong to the process, not the fixture. If the module
  // stayed loaded, the next test's call with a null description would answer true.
  void TearDown() override {
    Otpf::FreePrinterResourceModule();
    Otps::SetDebugLogThreshold(0);
    Otps::SetDebugLogBaseName(W(""));
  }
  Otpf::CDeviceDescription_PlugIn* SampleDescription() {
    EXPECT_EQ(ottest::InstallSamplePrinter(W("Resource Printer")), ERROR_SUCCESS);
    // Kept in the fixture so that the printer stays open after this helper returns, for as long as
    // the test uses the description.
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Resource Printer"));
    return Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
  }
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(PrinterResourceModuleTest, LoadsTheModuleNamedByStringTwoBesideTheDescription) {
  Otpf::CDeviceDescription_PlugIn* description = SampleDescription();
  ASSERT_NE(description, nullptr);
  ASSERT_TRUE(ottest::CopyFakeModule("libotprn.fpl.so", description->GetDirectory(), "libotprn.fpl.so"));
  ASSERT_TRUE(Otpf::LoadPrinterResourceModule(description));
  ASSERT_NE(Otpf::GetPrinterResourceModule(), nullptr);
  auto entry = pal::ProcCast<int (*)(int)>(Otpf::GetPrinterResourceEntry());
  ASSERT_NE(entry, nullptr);
  // Calling through the pointer shows that it leads to working code in the fake, not merely that
  // it is non-null.
  EXPECT_EQ(entry(0), 0x4F54);
  const HMODULE held = Otpf::GetPrinterResourceModule();
  // A null description could not lead to a fresh load, so true here, with the same handle below,
  // means the first module is still held.
  EXPECT_TRUE(Otpf::LoadPrinterResourceModule(nullptr)) << "held for the process";
  EXPECT_EQ(Otpf::GetPrinterResourceModule(), held);
}

TEST_F(PrinterResourceModuleTest, FailuresAnswerFalseAndALoadFailureIsLogged) {
  EXPECT_FALSE(Otpf::LoadPrinterResourceModule(nullptr));
  Otpf::CDeviceDescription_PlugIn* description = SampleDescription();
  ASSERT_NE(description, nullptr);
  // The log must be switched on and named before the failing load, or there would be no line to
  // read.
  Otps::SetDebugLogThreshold(Otps::kLogError);
  Otps::SetDebugLogBaseName(W("otps"));
  EXPECT_FALSE(Otpf::LoadPrinterResourceModule(description)) << "the module is not there";
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::ifstream log(pal::MapPath((WString(temp) + W("otps.log")).c_str()));
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_NE(line.find("OTPS[ERROR]: coremain("), std::string::npos) << line;
  // The logged path is checked in two parts, the folder here and the file name below. The error
  // number itself is left open.
  EXPECT_NE(line.find("Cannot load the Printer DLL [name = " + Otpf::WideToUtf8(description->GetDirectory())),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("otprn.fpl, err = "), std::string::npos) << line;

  // A module without the entry point is not held as the printer module.
  ASSERT_TRUE(ottest::CopyFakeModule("libotdh.so", description->GetDirectory(), "libotprn.fpl.so"));
  // The job-owner fake under the printer module's file name does load, so this failure comes from
  // the entry point lookup and not from the loader.
  EXPECT_FALSE(Otpf::LoadPrinterResourceModule(description));
  EXPECT_EQ(Otpf::GetPrinterResourceEntry(), nullptr);
}

}  // namespace
