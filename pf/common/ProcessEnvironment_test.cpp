/*
 * Checks the version, integrity, protected-mode and property-sheet answers on a machine simulated
 * through pal, where each test sets up the state it needs before it asks. Version answers are
 * cached, so a new version counts only after a cache reset, which the fixture's helper does. The
 * sheet tests build a chain of owner, frame and page and pass in the page. The caption tests add
 * language files, read first through a substitute string reader and then through LoadStringW.
 */
#include "pf/common/ProcessEnvironment.h"

#include <gtest/gtest.h>

#include <map>

#include <shlobj.h>
#include <winreg.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pf/layout/LayoutTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class ProcessEnvironmentTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ResetVersionCache(); }
  // These settings outlive a test, so each is put back here; a string reader left installed would
  // answer in place of LoadStringW in later tests.
  void TearDown() override {
    ResetVersionCache();
    SetModuleStringLoader(nullptr);
    pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_MEDIUM_RID);
    RevertToSelf();
    pal::UnregisterAllInProcessModules();
    // Windows go in order of creation, so a sheet's owner is destroyed first and takes its frame
    // and page with it; the IsWindow test skips those dead handles.
    for (HWND hwnd : m_windows)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  void SetVersion(DWORD major, DWORD minor) {
    ASSERT_TRUE(pal::SetWindowsVersion(major, minor, 1000));
    ResetVersionCache();
  }
  // For a WS_POPUP window the parent argument is its owner, for a WS_CHILD window its real parent.
  HWND Window(LPCWSTR text, DWORD style, HWND parent, HINSTANCE instance = nullptr) {
    HWND hwnd = CreateWindowExW(0, W("#32770"), text, style, 0, 0, 10, 10, parent, nullptr, instance, nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  // A property sheet as the print UI makes it: the sheet's frame, a page
  // inside it, and the control given to the plug-in.
  HWND Sheet(LPCWSTR caption, HINSTANCE instance = nullptr) {
    // Only the middle window bears the caption under test, so a lookup that read the page or the
    // owner would find the wrong title.
    HWND owner = Window(W("Printers"), WS_POPUP, nullptr, instance);
    HWND frame = Window(caption, WS_POPUP, owner, instance);
    return Window(W("page"), WS_CHILD, frame, instance);
  }
  std::vector<HWND> m_windows;
};

TEST_F(ProcessEnvironmentTest, VersionClasses) {
  struct Case {
    DWORD major, minor, versionClass;
  };
  // Versions 4.0 and 5.3 fall in no class and give 0. The comparisons cannot rest on the class
  // number alone: 5.3 still counts as XP or greater.
  const Case cases[] = {
      {4, 0, 0}, {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 0}, {6, 0, 4},
      {6, 1, 4}, {6, 2, 4},  // Windows 10 without a compatibility declaration
      {6, 3, 4}, {10, 0, 5}, {11, 0, 5},
  };
  for (const auto& c : cases) {
    SetVersion(c.major, c.minor);
    EXPECT_EQ(GetWindowsVersionClass(), c.versionClass) << c.major << "." << c.minor;
    EXPECT_EQ(IsVistaOrGreater(), c.major >= 6);
    EXPECT_EQ(IsXPOrGreater(), c.major > 5 || (c.major == 5 && c.minor >= 1));
  }
  SetVersion(6, 1);
  EXPECT_TRUE(IsWindowsVersionOrGreater(6, 1));
  // The major number decides first: 6.1 satisfies 5.2 although its minor number is lower.
  EXPECT_TRUE(IsWindowsVersionOrGreater(5, 2));
  EXPECT_FALSE(IsWindowsVersionOrGreater(6, 2));
  EXPECT_FALSE(IsWindowsVersionOrGreater(10, 0));
}

TEST_F(ProcessEnvironmentTest, VersionAnswersAreCached) {
  SetVersion(6, 1);
  EXPECT_TRUE(IsVistaOrGreater());
  // Goes round the helper, so the cache keeps the answer computed for 6.1.
  ASSERT_TRUE(pal::SetWindowsVersion(5, 1, 2600));
  EXPECT_TRUE(IsVistaOrGreater());  // the first answer stays
  ResetVersionCache();
  EXPECT_FALSE(IsVistaOrGreater());
}

TEST_F(ProcessEnvironmentTest, IntegrityLevels) {
  struct Case {
    DWORD rid;
    int level;
  };
  // Levels are bands tested at their edges: 0x1FFF is one below medium (0x2000) and still low,
  // 0x2FFF is one below high (0x3000) and still medium.
  const Case cases[] = {
      {SECURITY_MANDATORY_UNTRUSTED_RID, kIntegrityLow}, {SECURITY_MANDATORY_LOW_RID, kIntegrityLow},
      {0x1FFF, kIntegrityLow},                           {SECURITY_MANDATORY_MEDIUM_RID, kIntegrityMedium},
      {SECURITY_MANDATORY_MEDIUM_PLUS_RID, kIntegrityMedium}, {0x2FFF, kIntegrityMedium},
      {SECURITY_MANDATORY_HIGH_RID, kIntegrityHigh},     {SECURITY_MANDATORY_SYSTEM_RID, kIntegrityHigh},
  };
  for (const auto& c : cases) {
    pal::SetProcessIntegrityLevel(c.rid);
    EXPECT_EQ(GetProcessIntegrityLevel(), c.level) << c.rid;
  }
  // The thread's token wins while it impersonates.
  pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_MEDIUM_RID);
  pal::ImpersonateIntegrityLevel(SECURITY_MANDATORY_LOW_RID);
  EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityLow);
  RevertToSelf();
  EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityMedium);
  // Before Windows 6.0 there is no integrity level.
  SetVersion(5, 1);
  EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityUnknown);
}

HRESULT ProtectedYes(BOOL* flag) {
  *flag = TRUE;
  return S_OK;
}
HRESULT ProtectedNo(BOOL* flag) {
  *flag = FALSE;
  return S_OK;
}
// The flag is FALSE as well as the call failing, so the low-integrity case that expects true
// passes only if the flag is ignored and the integrity level decides.
HRESULT ProtectedFails(BOOL* flag) {
  *flag = FALSE;
  return E_FAIL;
}

TEST_F(ProcessEnvironmentTest, ProtectedMode) {
  // Without ieframe.dll a medium process is not protected, and neither is a
  // low one (the library must load first).
  EXPECT_FALSE(IsIEProtectedModeProcess());
  pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_LOW_RID);
  EXPECT_FALSE(IsIEProtectedModeProcess());

  struct Case {
    HRESULT (*entry)(BOOL*);
    DWORD rid;
    bool expected;
  };
  const Case cases[] = {
      {&ProtectedYes, SECURITY_MANDATORY_MEDIUM_RID, true},
      {&ProtectedNo, SECURITY_MANDATORY_LOW_RID, false},  // the call succeeded: its answer counts
      {&ProtectedFails, SECURITY_MANDATORY_LOW_RID, true},
      {&ProtectedFails, SECURITY_MANDATORY_MEDIUM_RID, false},
      {nullptr, SECURITY_MANDATORY_LOW_RID, true},  // no entry point: the integrity level decides
      {nullptr, SECURITY_MANDATORY_HIGH_RID, false},
  };
  for (const auto& c : cases) {
    std::vector<pal::ModuleExport> exports;
    // Without an entry the module loads but lacks the export. That differs from a library that is
    // not there: at low integrity it gives true, not false.
    if (c.entry) exports.push_back(pal::Export("IEIsProtectedModeProcess", c.entry));
    pal::RegisterInProcessModule("ieframe.dll", exports);
    pal::SetProcessIntegrityLevel(c.rid);
    EXPECT_EQ(IsIEProtectedModeProcess(), c.expected);
    // Holds only if the query frees the library as often as it loads it, also when the call fails
    // or the export is absent.
    auto counts = pal::InProcessModuleCounts("ieframe.dll");
    EXPECT_EQ(counts.loads, counts.frees);
  }
}

TEST_F(ProcessEnvironmentTest, UIModes) {
  SetVersion(10, 0);
  HWND defaults = Sheet(W("OT Printing Defaults"));
  struct Case {
    int kind;
    int mode;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 4}, Case{4, 5}, Case{7, 10}})
    EXPECT_EQ(ComputeUIMode(defaults, c.kind, W("OT")), c.mode) << c.kind;
}

// The printers folder opens its printing preferences and the Printing
// Defaults alike; only the title it gives the sheet tells them apart, and
// no printer name a user chooses can stand for its words.
TEST_F(ProcessEnvironmentTest, PrintingDefaultsByTheWholeTitle) {
  SetVersion(10, 0);
  struct Case {
    const WCHAR* title;
    const WCHAR* printer;
    int mode;
  };
  // The whole title is compared. For the printer Printing Defaults Lab, a title that starts with
  // the caption but ends in Printing Preferences gives 2; the same name followed by Printing
  // Defaults gives 1.
  const Case cases[] = {
      {W("OT Printing Defaults"), W("OT"), 1},
      {W("OT 標準の設定"), W("OT"), 1},
      {W("OT Printing Preferences"), W("OT"), 2},
      {W("Printing Defaults Lab Printing Preferences"), W("Printing Defaults Lab"), 2},
      {W("Printing Defaults Lab Printing Defaults"), W("Printing Defaults Lab"), 1},
      {W("Printing Defaults Printing Preferences"), W("Printing Defaults"), 2},
      {W("Printing Printing Defaults"), W("Printing"), 1},
      // Another printer's title, or the words without the name, are not this
      // printer's Printing Defaults.
      {W("Other Printing Defaults"), W("OT"), 2},
      {W("Printing Defaults"), W("OT"), 2},
      {W("OT Printing Defaults (copy)"), W("OT"), 2},
      {W("Printing Defaults"), nullptr, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeUIMode(Sheet(c.title), 1, c.printer), c.mode) << pal::utf::ToUtf8(WStringView(c.title));
}
TEST_F(ProcessEnvironmentTest, OldWindowsLooksAtTheHost) {
  SetVersion(5, 0);
  pal::RegisterInProcessModule("SHELL32.dll", {});
  HMODULE shell = LoadLibraryW(W("SHELL32.dll"));
  ASSERT_NE(shell, nullptr);
  // The module handle goes to all three windows, so the top of the chain, which decides, belongs
  // to SHELL32.
  HWND shellSheet = Sheet(W("Printing Defaults"), shell);
  HWND appSheet = Sheet(W("Printing Defaults"));
  EXPECT_TRUE(IsShellOwnedWindow(shellSheet));
  EXPECT_FALSE(IsShellOwnedWindow(appSheet));
  EXPECT_FALSE(IsShellOwnedWindow(nullptr));
  // Another host makes every kind a kind 2.
  EXPECT_EQ(ComputeUIMode(appSheet, 0, nullptr), 3);
  EXPECT_EQ(ComputeUIMode(appSheet, 1, nullptr), 3);
  // In the shell a kind 2 becomes a kind 1.
  EXPECT_EQ(ComputeUIMode(shellSheet, 2, nullptr), 1);
  // Taken as kind 1, the sheet is judged by its title: the bare caption lacks the name OT and
  // gives 2, while the null name above lets it match and gives 1.
  EXPECT_EQ(ComputeUIMode(shellSheet, 2, W("OT")), 2);
  EXPECT_EQ(ComputeUIMode(shellSheet, 0, nullptr), 0);
  FreeLibrary(shell);
}

// Strings of the print UI's language files, by the file's folder.
std::map<UINT, WString> g_printUiStrings;
// Stands in for LoadStringW whatever the module: 0 for an unknown id, otherwise at most size - 1
// characters plus a terminator that the returned count leaves out.
int PrintUiStrings(HMODULE, UINT id, LPWSTR buffer, int size) {
  auto it = g_printUiStrings.find(id);
  if (it == g_printUiStrings.end() || size <= 0) return 0;
  int count = std::min<int>(static_cast<int>(it->second.size()), size - 1);
  std::copy_n(it->second.data(), count, buffer);
  buffer[count] = 0;
  return count;
}

// CreateFileW makes no folders, so the path's folder is made first. The three bytes are no real
// module, which is enough while PrintUiStrings supplies the texts.
void MakeFile(const WString& path) {
  size_t cut = path.rfind(u'\\');
  SHCreateDirectoryExW(nullptr, path.substr(0, cut).c_str(), nullptr);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "MUI", 3, &written, nullptr);
  CloseHandle(file);
}

TEST_F(ProcessEnvironmentTest, SystemCaptionFromThePrintUiLanguageFile) {
  SetVersion(10, 0);
  WString caption;
  SetModuleStringLoader(&PrintUiStrings);
  g_printUiStrings = {{IDS_PRINTUI_DEFAULTS, W("%s Druckstandards")}, {IDS_PRINTUI_DEFAULTS_LEGACY, W("Legacy")}};
  EXPECT_FALSE(LoadPrintUICaption(caption));  // no language file yet
  ASSERT_TRUE(pal::SetPreferredUILanguages({W("de-DE")}));
  MakeFile(pal::SystemDirectory() + W("\\de-DE\\printui.dll.mui"));
  ASSERT_TRUE(LoadPrintUICaption(caption));
  EXPECT_EQ(caption, W("Druckstandards"));

  EXPECT_EQ(ComputeUIMode(Sheet(W("OT Druckstandards")), 1, W("OT")), 1);
  // The printer's name itself begins with the caption, but the title ends in other words, so the
  // mode is 2.
  EXPECT_EQ(ComputeUIMode(Sheet(W("Druckstandards OT Druckeinstellungen")), 1, W("Druckstandards OT")), 2);

  // A multilingual installation names its fallback folder.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Control Panel\\Desktop"), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  // An array, so that sizeof includes the terminating zero that belongs to REG_SZ data.
  const WCHAR language[] = W("0411");
  RegSetValueExW(key, W("MultiUILanguageID"), 0, REG_SZ, reinterpret_cast<const BYTE*>(language), sizeof(language));
  RegCloseKey(key);
  // With the registry value set, the de-DE file no longer serves. The caption is sought in the
  // fallback folder named 0411 and read under the legacy id, hence the text Legacy below.
  EXPECT_FALSE(LoadPrintUICaption(caption));
  MakeFile(pal::WindowsDirectory() + W("\\MUI\\Fallback\\0411\\printui.dll.mui"));
  ASSERT_TRUE(LoadPrintUICaption(caption));
  EXPECT_EQ(caption, W("Legacy"));
}

// Without a reader of its own the product reads the language file with
// LoadStringW, as a data file.
TEST_F(ProcessEnvironmentTest, TheProductReadsTheLanguageFileItself) {
  SetVersion(10, 0);
  ASSERT_TRUE(pal::SetPreferredUILanguages({W("fr-FR")}));
  WString caption;
  EXPECT_FALSE(LoadPrintUICaption(caption));  // no language file
  // LoadStringW needs a module with real string resources here. Both ids are present, so the
  // result also shows which one a language folder is read with.
  layouttest::WriteModule(pal::SystemDirectory() + W("\\fr-FR\\printui.dll.mui"),
                          layouttest::StringModule({{IDS_PRINTUI_DEFAULTS, u"%s Options d'impression par d\u00e9faut"},
                                                    {IDS_PRINTUI_DEFAULTS_LEGACY, u"Legacy"}}));
  ASSERT_TRUE(LoadPrintUICaption(caption));
  EXPECT_EQ(caption, W("Options d'impression par d\u00e9faut"));
  EXPECT_EQ(ComputeUIMode(Sheet(W("OT Options d'impression par d\u00e9faut")), 1, W("OT")), 1);
}

}  // namespace
}  // namespace Otpf
