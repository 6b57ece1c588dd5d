/*
 * Checks the engine helpers at two levels. The plain tests run on a device-model double whose
 * keywords are set by hand, which also counts the reads. The fixture tests run on a machine root,
 * where the command line, user name, registry, printers and folders are put in place before a
 * helper is called. Much of that setup outlives a single call, so the tests reset it between cases
 * or in TearDown. The last fixture goes furthest: it installs two printers and loads a driver to
 * follow the string modules from first load to last release.
 */
#include "render/base/EngineUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <winspool.h>
#include "pal/base/utf.h"
#include "pf/common/PrinterData.h"
#include "pf/description/DXDSingleton.h"
#include "render/plugin/ModuleState.h"
#include "tests/support/EngineModelDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

// Covers the three kinds of answer: fixed switches, which must not read the description; keyword
// switches, where "true" and "True " both fail the exact comparison; and an unknown number, which
// answers 0 without a read although a keyword is set to "True".
TEST(EngineUtilTest, CapabilitySwitchesReadOnlyTheirKeywordAndOnlyExactTrue) {
  struct Case {
    DWORD capability;
    const char* keyword;  // set to `value` when not null
    const char* value;
    int answer;
    bool reads;  // whether the description is asked
  };
  const Case cases[] = {
      {0x2000, nullptr, nullptr, 0, false},
      {0x10000, nullptr, nullptr, 1, false},
      {0x20000, nullptr, nullptr, 1, false},
      {0x40000, nullptr, nullptr, 1, false},
      {0x800, "*CapSupport_RYOBI_FONT:", "True", 1, true},
      {0x1000, "*CapSupport_HEISEI_FONT:", "true", 0, true},
      {0x1000, "*CapSupport_HEISEI_FONT:", "True ", 0, true},
      {0x400, nullptr, nullptr, 0, true},  // keyword missing
      {0xFFFF0024, "*CapSupport_ENABLE_SWB_INTERACTION:", "True", 1, true},
      {0xFFFF003C, "*CapSupport_PCL_NEWSECTION_COMMAND:", "False", 0, true},
      {0x8000, "*CapSupport_WKT:", "True", 0, false},  // no such switch
  };
  for (const Case& c : cases) {
    // A new double for each case keeps keywords and the read count from carrying over.
    ottest::EngineOverDouble engine;
    if (c.keyword != nullptr) engine.model->keywords[c.keyword] = c.value;
    EXPECT_EQ(UtilQueryCapSupport(&engine.context, c.capability), c.answer) << std::hex << c.capability;
    EXPECT_EQ(engine.model->keywordReads > 0, c.reads) << std::hex << c.capability;
  }
  // Without a context a fixed switch still answers, while a keyword switch has nothing to read and
  // is off.
  EXPECT_EQ(UtilQueryCapSupport(nullptr, 0x10000), 1);
  EXPECT_EQ(UtilQueryCapSupport(nullptr, 0x800), 0);
}

// Adds the keywords one at a time: none fails, the minimum alone fails, and both succeed.
TEST(EngineUtilTest, FeatureRangeNeedsBothKeywords) {
  ottest::EngineOverDouble engine;
  LONG low = 5, high = 6;
  EXPECT_EQ(UtilGetFeatureRange(&engine.pdev, "Copies", &low, &high), 0);
  engine.model->featureKeys[{"Copies", "*MinValue:"}] = "-3";
  EXPECT_EQ(UtilGetFeatureRange(&engine.pdev, "Copies", &low, &high), 0);
  // The number ends at the first character that is no digit, so "999x" reads as 999.
  engine.model->featureKeys[{"Copies", "*MaxValue:"}] = "999x";
  ASSERT_EQ(UtilGetFeatureRange(&engine.pdev, "Copies", &low, &high), 1);
  EXPECT_EQ(low, -3);
  EXPECT_EQ(high, 999);
  EXPECT_EQ(UtilGetFeatureRange(&engine.pdev, nullptr, &low, &high), 0);
  EXPECT_EQ(UtilGetFeatureRange(nullptr, "Copies", &low, &high), 0);
}

// Without the keyword the answer is 0, not 1, because the failed read is caught before one is
// added. DIRECTFAX is mode 1 and gives 2; MF_WZ is mode 3 and gives 4.
TEST(EngineUtilTest, DeviceKindIsTheDeviceModePlusOne) {
  ottest::EngineOverDouble engine;
  EXPECT_EQ(UtilGetDeviceKind(&engine.context), 0);
  engine.model->keywords["*RMDeviceMode:"] = "DIRECTFAX";
  EXPECT_EQ(UtilGetDeviceKind(&engine.context), 2);
  engine.model->keywords["*RMDeviceMode:"] = "MF_WZ";
  EXPECT_EQ(UtilGetDeviceKind(&engine.context), 4);
  EXPECT_EQ(UtilGetDeviceKind(nullptr), 0);
}

class EngineUtilRootTest : public ottest::MachineRootTest {
 protected:
  // The command line is shared by the process, so it is emptied after each test to keep the next
  // one from seeing it.
  void TearDown() override { pal::SetCommandLine(W("")); }
};

// Runs both process tests on each command line, because they match differently: the splwow64 test
// needs the whole program name, so "splwow64x.exe" fails, while the configured test looks at eight
// characters. Folder, quotes, arguments and letter case must not matter to either.
TEST_F(EngineUtilRootTest, ProcessTestsLookAtTheProgramName) {
  struct Case {
    const char16_t* commandLine;
    bool splwow64;
    bool configured;
  };
  const Case cases[] = {
      {u"C:\\Windows\\System32\\SPLWOW64.EXE", true, false},
      {u"splwow64 /x", true, false},
      {u"\"C:\\Program Files\\splwow64.exe\" 1", true, false},
      {u"splwow64x.exe", false, false},
      {u"C:\\Tools\\otviewer.exe", false, true},
      {u"OTViewer.EXE", false, true},
      // Only the first eight characters count: a nine-letter name too.
      {u"otviewerx.exe", false, true},
      {u"otviewe.exe", false, false},
      {u"printer.exe", false, false},
  };
  for (const Case& c : cases) {
    pal::SetCommandLine(reinterpret_cast<const WCHAR*>(c.commandLine));
    EXPECT_EQ(UtilIsSplwow64(), c.splwow64) << pal::utf::ToUtf8(WStringView(reinterpret_cast<const WCHAR*>(c.commandLine)));
    EXPECT_EQ(UtilIsConfiguredProcess(), c.configured)
        << pal::utf::ToUtf8(WStringView(reinterpret_cast<const WCHAR*>(c.commandLine)));
  }
  // Both the folder and the argument must be gone from the result.
  pal::SetCommandLine(W("C:\\a\\b\\tool.exe arg"));
  WCHAR* name = UtilGetProcessFileName();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(WString(name), W("tool.exe"));
  GlobalFree(name);

  // The encoding of the test: 18 bytes in, 24 characters out.
  const WCHAR process[9] = W("otviewer");
  // One byte more than the 24 characters, zeroed beforehand, so strlen can measure the result.
  char encoded[25] = {};
  // Goes in as the room available and comes back as the number of characters written.
  int length = sizeof encoded;
  ASSERT_EQ(UtilEncodeProcessName(reinterpret_cast<const BYTE*>(process), sizeof process, encoded, &length), 0);
  EXPECT_EQ(length, 24);
  EXPECT_EQ(std::strlen(encoded), 24u);
}

// The answer and the buffer are checked separately, because the answer points past leading blanks
// that remain in the buffer: for "  bob" the answer is "bob" and the buffer still starts with two
// spaces.
TEST_F(EngineUtilRootTest, UserNameSkipsBlanksAndReplacesTheSystemAccount) {
  HKEY winlogon = nullptr;
  // An ASSERT inside the lambda leaves only the lambda, not the test.
  auto setWinlogon = [&](const WCHAR* user) {
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &winlogon, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(winlogon, W("DefaultUserName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(user),
                             static_cast<DWORD>((WcsLen(user) + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(winlogon);
  };
  struct Case {
    const char16_t* user;
    const char16_t* winlogon;  // null: no Winlogon default
    const char16_t* answer;    // null: the fallback "UnknownUser"
    // Differs from `answer` when the name has leading blanks, and still holds text when the answer
    // is null.
    const char16_t* buffer;    // what the buffer holds
  };
  const Case cases[] = {
      {u"alice", nullptr, u"alice", u"alice"},
      {u"  bob", nullptr, u"bob", u"  bob"},
      {u"\u3000carol", nullptr, u"carol", u"\u3000carol"},
      {u"SYSTEM", u"dave", u"dave", u"dave"},
      {u"system", u" erin", u"erin", u" erin"},
      {u"SYSTEM", nullptr, nullptr, u"UnknownUser"},
      {u"SYSTEM", u"  ", nullptr, u"UnknownUser"},
  };
  for (const Case& c : cases) {
    const auto* user = reinterpret_cast<const WCHAR*>(c.user);
    ASSERT_TRUE(pal::SetUserNameSetting(user)) << pal::utf::ToUtf8(WStringView(user));
    // Removes the value that an earlier case wrote; otherwise a case without a Winlogon default
    // would find the previous user.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"));
    if (c.winlogon != nullptr) setWinlogon(reinterpret_cast<const WCHAR*>(c.winlogon));
    WCHAR buffer[64] = {};
    DWORD length = 64;
    // With no printer and job 0 the job owner cannot be read, so the system account goes straight
    // to the Winlogon default.
    const WCHAR* answer = UtilGetUserName(nullptr, 0, buffer, &length);
    if (c.answer == nullptr) {
      EXPECT_EQ(answer, nullptr) << pal::utf::ToUtf8(WStringView(user));
    } else {
      ASSERT_NE(answer, nullptr) << pal::utf::ToUtf8(WStringView(user));
      EXPECT_EQ(WString(answer), reinterpret_cast<const WCHAR*>(c.answer));
    }
    EXPECT_EQ(WString(buffer), reinterpret_cast<const WCHAR*>(c.buffer)) << pal::utf::ToUtf8(WStringView(user));
  }
  // A buffer too small for the name falls back too.
  ASSERT_TRUE(pal::SetUserNameSetting(W("averyveryverylongname")));
  // Four characters hold neither the long name nor "UnknownUser", which needs 12 with its
  // terminator, so only the null answer is checked.
  WCHAR small[4] = {};
  DWORD length = 4;
  EXPECT_EQ(UtilGetUserName(nullptr, 0, small, &length), nullptr);
}

// Gives the job owner and the Winlogon default different names, so the answer shows which source
// was used.
TEST_F(EngineUtilRootTest, SystemAccountTakesTheOwnerOfTheJobFirst) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("U1")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("U1"), PRINTER_ACCESS_USE);
  // Must be set before the document starts, since the job takes its owner from the user of that
  // moment.
  ASSERT_TRUE(pal::SetUserNameSetting(W("frank")));
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("doc")), nullptr, const_cast<LPWSTR>(W("RAW"))};
  // The job stays open until the end of the test, so its owner can still be queried.
  const DWORD job = StartDocPrinterW(printer.Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"), 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const WCHAR fallback[] = W("grace");
  // The size includes the terminator, as a REG_SZ value should.
  ASSERT_EQ(RegSetValueExW(key, W("DefaultUserName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(fallback),
                           sizeof fallback),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The print host runs as SYSTEM; the job was spooled by frank.
  ASSERT_TRUE(pal::SetUserNameSetting(W("SYSTEM")));
  WCHAR buffer[64] = {};
  // UtilGetUserName leaves this value alone, so the second call can pass it again as the full
  // capacity.
  DWORD length = 64;
  const WCHAR* answer = UtilGetUserName(printer.Get(), job, buffer, &length);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(WString(answer), W("frank"));
  // Without a job the Winlogon default stands in.
  answer = UtilGetUserName(printer.Get(), 0, buffer, &length);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(WString(answer), W("grace"));
  EndDocPrinter(printer.Get());
}

// The expected path shows that only the drive of the Windows folder is kept. The second call may
// reuse `path`, because the function overwrites it from the start.
TEST_F(EngineUtilRootTest, LogFolderIsMadeOnTheWindowsDrive) {
  WCHAR path[MAX_PATH] = {};
  ASSERT_EQ(TraceMakeLogFolder(path), 1);
  EXPECT_EQ(WString(path), W("C:\\DEBUG_LOG\\WIN2000"));
  EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  // A second call finds both folders.
  ASSERT_EQ(TraceMakeLogFolder(path), 1);
  EXPECT_EQ(TraceMakeLogFolder(nullptr), 0);
}

// The two counts differ on purpose: 3 for "abc" without the terminator, 5 for "abcd" with it. Each
// successful result is freed by the test, as the caller owns it.
TEST(EngineUtilTest, ConversionsIntoGlobalMemory) {
  char* narrow = nullptr;
  // Starts at a wrong value to prove that the call writes it.
  DWORD length = 99;
  ASSERT_EQ(UtilWideToAnsiAlloc(W("abc"), &narrow, &length), 1);
  EXPECT_STREQ(narrow, "abc");
  EXPECT_EQ(length, 3u);
  GlobalFree(narrow);
  WCHAR* wide = nullptr;
  DWORD count = 0;
  ASSERT_EQ(UtilAnsiToWideAlloc("abcd", &wide, &count), 1);
  EXPECT_EQ(WString(wide), W("abcd"));
  EXPECT_EQ(count, 5u);  // with the terminator
  GlobalFree(wide);
  // A null text is refused before the outputs are touched, so both pointers still hold their freed
  // addresses and must not be used afterwards.
  EXPECT_EQ(UtilWideToAnsiAlloc(nullptr, &narrow, &length), 0);
  EXPECT_EQ(UtilAnsiToWideAlloc(nullptr, &wide, &count), 0);
}

// The resource-string module of two printers, as their device contexts
// hold it: loaded from the plug-in's folder as data, once per file name.
class ResourceModuleTest : public ottest::MachineRootTest {
 protected:
  // The order matters: the printers must exist before they are opened, the second printer's stored
  // module name is written before its description is fetched, and the driver is attached before a
  // test asks for the plug-in's folder.
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("R1")), ERROR_SUCCESS);
    ASSERT_EQ(ottest::InstallSamplePrinter(W("R2"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
    first = std::make_unique<ottest::ScopedPrinter>(W("R1"), PRINTER_ACCESS_USE);
    second = std::make_unique<ottest::ScopedPrinter>(W("R2"));
    // The second printer's stored name points at the black-and-white model's
    // own string module.
    ASSERT_TRUE(Otpf::WritePrinterDataString(second->Get(), nullptr, W("ResourseStringdll"), W("otlpstr.dll")));
    // The plug-in's folder is the driver folder, where the core loads it from.
    DWORD needed = 0;
    // This call only obtains the size of the block; pDriverPath, read below, points into that
    // block.
    GetPrinterDriverW(first->Get(), nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(first->Get(), nullptr, 2, info.data(), needed, &needed));
    const WCHAR* driverPath = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath;
    plugin = LoadLibraryW(driverPath);
    ASSERT_NE(plugin, nullptr);
    AttachModule(plugin);
    pdevFirst = std::make_unique<COemPDEVUni>(first->Get());
    pdevSecond = std::make_unique<COemPDEVUni>(second->Get());
    pdevFirst->SetDescription(singleton.GetDescription(first->Get()));
    pdevSecond->SetDescription(singleton.GetDescription(second->Get()));
  }
  // Detaches the module before freeing it, so the engine is not left with the handle of an
  // unloaded library.
  void TearDown() override {
    AttachModule(nullptr);
    if (plugin != nullptr) FreeLibrary(plugin);
  }
  // Members are destroyed in reverse order, so the singleton outlives the device contexts that
  // were given its descriptions, and the printers close after those contexts too.
  Otpf::CDXDSingleton singleton;
  std::unique_ptr<ottest::ScopedPrinter> first;
  std::unique_ptr<ottest::ScopedPrinter> second;
  std::unique_ptr<COemPDEVUni> pdevFirst;
  std::unique_ptr<COemPDEVUni> pdevSecond;
  HMODULE plugin = nullptr;
};

// Follows the user count through a whole life: two contexts on one printer share a handle and
// count 2, the third has its own module and counts 1, and each release affects only its own name.
TEST_F(ResourceModuleTest, ContextsHoldTheModuleOfTheirOwnPrinter) {
  WCHAR directory[MAX_PATH] = {};
  ASSERT_EQ(UtilGetModuleDirectory(directory, MAX_PATH), 1);
  EXPECT_EQ(WString(directory).back(), u'\\');
  // Too short for the folder and its terminator, so the call must fail rather than cut the path.
  WCHAR tiny[4] = {};
  EXPECT_EQ(UtilGetModuleDirectory(tiny, 4), 0);

  // `a` and `b` stand for two device contexts of one printer; `c` belongs to the printer with the
  // other string module.
  EnginePdev a, b, c;
  a.pdev = pdevFirst.get();
  b.pdev = pdevFirst.get();
  c.pdev = pdevSecond.get();
  UtilLoadResourceModule(&a);
  UtilLoadResourceModule(&b);
  UtilLoadResourceModule(&c);
  ASSERT_NE(UtilGetResourceModule(&a), nullptr);
  EXPECT_EQ(UtilGetResourceModule(&b), UtilGetResourceModule(&a));
  ASSERT_NE(UtilGetResourceModule(&c), nullptr);
  EXPECT_NE(UtilGetResourceModule(&c), UtilGetResourceModule(&a));
  EXPECT_TRUE(LDR_IS_RESOURCE(UtilGetResourceModule(&a)));  // mapped as data, never run
  EXPECT_EQ(UtilResourceModuleUsers(W("otstr.dll")), 2u);
  EXPECT_EQ(UtilResourceModuleUsers(W("otlpstr.dll")), 1u);

  // Each context reads its own printer's strings.
  DWORD language = 0;
  EXPECT_EQ(UtilGetResourceLanguageId(&a, &language), 1);
  EXPECT_EQ(language, 1033u);
  EXPECT_EQ(UtilGetResourceLanguageId(&c, &language), 0);  // the model's own module has no 8308
  EXPECT_EQ(language, 0u);

  // The first release keeps the module for the second holder.
  const HMODULE shared = UtilGetResourceModule(&b);
  UtilFreeResourceModule(&a);
  EXPECT_EQ(UtilGetResourceModule(&a), nullptr);
  EXPECT_EQ(UtilResourceModuleUsers(W("otstr.dll")), 1u);
  WCHAR text[8] = {};
  // Reads through the raw handle after `a` has let go, which works only while the count of `b`
  // keeps the module loaded.
  EXPECT_GT(LoadStringW(shared, 8308, text, 8), 0);
  UtilFreeResourceModule(&b);
  // The entry has been erased by now; a name that is not found also reports 0 users.
  EXPECT_EQ(UtilResourceModuleUsers(W("otstr.dll")), 0u);
  // A further release with nothing held does nothing.
  UtilFreeResourceModule(&b);
  UtilFreeResourceModule(nullptr);
  EXPECT_EQ(UtilResourceModuleUsers(W("otlpstr.dll")), 1u);
  UtilFreeResourceModule(&c);
  EXPECT_EQ(UtilResourceModuleUsers(W("otlpstr.dll")), 0u);

  // A new context loads it again.
  UtilLoadResourceModule(&a);
  // Loading again depends on the earlier release having set the context's handle back to null.
  EXPECT_NE(UtilGetResourceModule(&a), nullptr);
  // Leaves no module held, so later tests start with an empty list.
  UtilFreeResourceModule(&a);
}

}  // namespace
