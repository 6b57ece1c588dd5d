// The plug-in's property sheets as the core runs them: DocumentPropertiesW
// and the printers folder's sheets, driven headless by a scripted user.

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include <commctrl.h>
#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/description/PrinterUserKey.h"
#include "ui/display/DspTab.h"
#include "ui/common/BidiExe.h"
#include "ui/shell/OemUISheetTestSupport.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/shell/PropSheet.h"
#include <winspool.h>

namespace {

// The tab titles of the sheet the user sees, then the user's button.
struct PropSheetSeen {
  // Filled in tab order and never cleared, so each showing of a sheet needs a fresh record.
  std::vector<WString> tabs;
  WString caption;
};

// The scene holds a reference to the record and runs later, when the dialog appears, so the record
// must outlive the sheet call. The button choice is copied.
pal::ScriptedUser::Scene PropSheetLookThenPress(PropSheetSeen& seen, bool ok) {
  return [&seen, ok](pal::ScriptedUser& user, HWND root) {
    WCHAR caption[128] = {};
    GetWindowTextW(root, caption, 128);
    seen.caption = caption;
    HWND tab = PropSheet_GetTabControl(root);
    // Without a tab control the count is 0 and the list stays empty, so the test fails on its
    // comparison and no message goes to a null window.
    const int count = tab != nullptr ? TabCtrl_GetItemCount(tab) : 0;
    for (int i = 0; i < count; ++i) {
      WCHAR text[128] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      seen.tabs.push_back(text);
      // Selecting each tab opens its page, so a following OK is pressed with every page visited.
      user.SelectTab(root, i);
    }
    if (ok)
      user.PressOk(root);
    else
      user.PressCancel(root);
  };
}

class PropSheetTest : public ottest::OemUIPrinterTest {
 protected:
  // The scripted user is registered by address and is a member of this fixture, so it must be
  // unregistered before the fixture is destroyed.
  void TearDown() override { pal::SetScriptedUser(nullptr); }
  DWORD SheetCount(HANDLE printer) {
    DWORD count = 0;
    // A value that cannot be read counts as 0, which lets a printer that never had a sheet be
    // compared with one whose count went back down.
    if (!Otpf::ReadPrinterUserDword(printer, Otui::kBidiSubKey, Otui::kSheetCountValue, count)) return 0;
    return count;
  }
  pal::ScriptedUser m_user;
};

TEST_F(PropSheetTest, DocumentSheetShowsTheDocPropTabsAndCountsItself) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  PropSheetSeen seen;
  m_user.OnDialog(WString(), PropSheetLookThenPress(seen, false));
  pal::SetScriptedUser(&m_user);
  // The tests compare with the count found at the start and do not assume that it is 0.
  const DWORD before = SheetCount(printer);
  std::vector<BYTE> out;
  EXPECT_EQ(pal::printcore::ShowDocumentSheet(nullptr, printer, pal::printcore::DocumentSheetCaller::UserPreferences,
                                              nullptr, &out),
            CPSUI_CANCEL);
  EXPECT_EQ(seen.caption, W("Office Printing Preferences"));
  EXPECT_EQ(seen.tabs, (std::vector<WString>{W("Basic"), W("Paper/Output"), W("Tray/Output"), W("Finishing"),
                                             W("Layout"), W("Watermark/Form"), W("Graphics"), W("Header/Footer"),
                                             W("Fax"), W("Advanced")}));
  // Showing the sheet raised the count and closing it lowered it again, even though the user
  // cancelled.
  EXPECT_EQ(SheetCount(printer), before);

  // OK after visiting every tab: the pages apply and the sheet confirms.
  PropSheetSeen again;
  m_user.OnDialog(WString(), PropSheetLookThenPress(again, true));
  EXPECT_EQ(pal::printcore::ShowDocumentSheet(nullptr, printer, pal::printcore::DocumentSheetCaller::UserPreferences,
                                              nullptr, &out),
            CPSUI_OK);
  EXPECT_EQ(again.tabs.size(), 10u);
  // OK must hand back a devmode; the bytes themselves are not compared here.
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(SheetCount(printer), before);
}

}  // namespace

namespace {

std::string PropSheetOption(Otui::IOemUI* object, const char* feature) {
  std::string option;
  // The marker text makes a failed read stand out in an assertion, where an empty string could
  // pass for an option.
  return SUCCEEDED(object->DataMgr().GetOptionString(feature, option)) ? option : "(failed)";
}

TEST_F(PropSheetTest, CallbackRefusesABadBlockAndNamesTheSheet) {
  Otui::CDocumentPropSheet* none = nullptr;
  PROPSHEETUI_INFO info{};
  info.Version = 0x0101;
  // Reset before each call, so that an error left by earlier code cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(Otui::PropSheetPageCallback(none, &info, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // A null block must be refused before its version is read, or this call would crash.
  EXPECT_EQ(Otui::PropSheetPageCallback(none, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  ottest::OemUISheetDouble core(printer, W("Office"), DM_USER_DEFAULT);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  EXPECT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), S_OK);
  EXPECT_EQ(WString(header.pTitle), W("OEM UI Page"));
  // Giving the title is no failure, so the block carries 0 as the result.
  EXPECT_EQ(core.info.Result, 0u);
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

TEST_F(PropSheetTest, DocumentAndDeviceSheetsBuildTheirOwnTabs) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  {
    // The inner scope ends the document sheet's double and object before the device sheet starts.
    ottest::OemUISheetDouble core(printer, W("Office"), DM_USER_DEFAULT);
    ottest::OemUIRef object;
    ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
    ASSERT_NE(object->Sheet(), nullptr);
    EXPECT_EQ(ottest::OemUISheetDouble::s_pageTitles,
              (std::vector<WString>{W("Basic"), W("Paper/Output"), W("Tray/Output"), W("Finishing"), W("Layout"),
                                    W("Watermark/Form"), W("Graphics"), W("Header/Footer"), W("Fax"),
                                    W("Advanced")}));
    // Each tab added exactly one page to the core's sheet.
    EXPECT_EQ(object->Sheet()->TabCount(), ottest::OemUISheetDouble::s_pageTitles.size());
    EXPECT_TRUE(object->Sheet()->Context().permission);
    EXPECT_EQ(object->Sheet()->Context().printerName, W("Office"));
    // The callback reuses the sheet; DESTROY deletes the tabs, INIT builds them again.
    Otui::CPropSheet* first = object->Sheet();
    core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
    EXPECT_EQ(first->TabCount(), 0u);
    ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(object->Sheet(), first);
    // Ten again and not twenty: the tabs of the first INIT were gone before the second built its
    // own.
    EXPECT_EQ(first->TabCount(), 10u);
    core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
  }
  // The flag takes the permission away, and the last argument of Send asks for the device sheet.
  ottest::OemUISheetDouble device(printer, W("Office"), DPS_NOPERMISSION);
  ottest::OemUIRef object;
  ASSERT_EQ(device.Send(object.get(), PROPSHEETUI_REASON_INIT, 0, true), S_OK);
  ASSERT_NE(object->Sheet(), nullptr);
  EXPECT_FALSE(object->Sheet()->Context().permission);
  EXPECT_EQ(object->Sheet()->Context().sheetKind, Otui::kSheetKindDevice);
  EXPECT_FALSE(ottest::OemUISheetDouble::s_pageTitles.empty());
  // "Basic" is the first tab of the document sheet, so another first title shows that the device
  // sheet has a list of its own.
  EXPECT_NE(ottest::OemUISheetDouble::s_pageTitles.front(), W("Basic"));
  device.Send(object.get(), PROPSHEETUI_REASON_DESTROY, 0, true);
}

TEST_F(PropSheetTest, TwoDocumentSheetsLeaveTheSheetCountWhereItWas) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  const DWORD before = SheetCount(printer);
  ottest::OemUISheetDouble first(printer, W("Office"), DM_USER_DEFAULT);
  ottest::OemUISheetDouble second(printer, W("Office"), 0);
  ottest::OemUIRef one;
  {
    // The second object lives in this scope and gets no DESTROY, so its end goes through the
    // sheet's destructor.
    ottest::OemUIRef two;
    first.Send(one.get(), PROPSHEETUI_REASON_INIT);
    second.Send(two.get(), PROPSHEETUI_REASON_INIT);
    // Both sheets are for one printer and share one count, so two INITs add 2 to it.
    EXPECT_EQ(SheetCount(printer), before + 2);
    // A second INIT on the same sheet counts nothing more.
    first.Send(one.get(), PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(SheetCount(printer), before + 2);
    first.Send(one.get(), PROPSHEETUI_REASON_DESTROY);
    // Only the first sheet has been destroyed; the second still holds its place in the count.
    EXPECT_EQ(SheetCount(printer), before + 1);
  }
  // The object that goes without DESTROY lowers the count on its way.
  EXPECT_EQ(SheetCount(printer), before);
  // Lowering a count of 0 writes nothing.
  Otui::BidiSettingsKey key{printer};
  EXPECT_FALSE(Otui::CBidiExe::DecrementSheetCount(key));
}

TEST_F(PropSheetTest, PreferencesOkMarksThePreferenceAndSaves) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  ottest::OemUISheetDouble core(printer, W("Office"), DM_USER_DEFAULT);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  // The OK is sent without any page having been opened, so nothing has computed the UI mode before
  // SetResult does.
  SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
  EXPECT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)), S_OK);
  // Confirmed before any page opened: the mode is computed then (2 here).
  EXPECT_EQ(object->Sheet()->Context().uiMode, 2);
  EXPECT_EQ(PropSheetOption(object.get(), "PrinterPreference"), "True");
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

}  // namespace

namespace {

// A document sheet whose output-bin override proposes the pairs given.
class PropSheetWithBins : public Otui::CDocumentPropSheet {
 public:
  // Takes the sheet handle, parameter block and callback from the double, so they must be set up
  // there before this object is made. The last argument makes it a sheet of a core other than
  // PostScript.
  PropSheetWithBins(ottest::OemUISheetDouble& core, Otpf::IDataMgr* dataMgr,
                    std::vector<std::pair<std::string, std::string>> pairs)
      : CDocumentPropSheet(core.info.hComPropSheet, &core.block, core.info.pfnComPropSheet, dataMgr, false),
        m_pairs(std::move(pairs)) {}

 protected:
  // Replaces the lookup in the data manager, so a test decides how many solutions the save finds.
  void FindOutputBinSolutions(Otpf::CFinalSolutionsInfo& solutions) override {
    for (const auto& [feature, option] : m_pairs) solutions.SetSolution(feature, option);
  }

 private:
  std::vector<std::pair<std::string, std::string>> m_pairs;
};

TEST_F(PropSheetTest, OutputBinSolutionsDecideWhetherTheSheetSaves) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  ottest::OemUISheetDouble core(printer, W("Office"), 0);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  Otpf::IDataMgr* dataMgr = &object->DataMgr();
  // Set to a known value first, so that a write by the refused save below would be seen.
  ASSERT_EQ(dataMgr->SetOptionString("PrinterPreference", "False"), S_OK);
  SETRESULT_INFO ok{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};

  // Two proposed solutions cannot be settled: SetResult gives E_FAIL and neither pair is applied.
  PropSheetWithBins two(core, dataMgr, {{"PrinterPreference", "True"}, {"Copies", "2"}});
  EXPECT_EQ(two.SetResult(&core.info, &ok), E_FAIL);
  // The context keeps E_FAIL as a LONG, which is negative.
  EXPECT_LT(two.Context().lastResult, 0);
  EXPECT_EQ(PropSheetOption(object.get(), "PrinterPreference"), "False");

  // With a single solution the same data manager accepts the save, and the proposed pair replaces
  // "False" with "True".
  PropSheetWithBins one(core, dataMgr, {{"PrinterPreference", "True"}});
  EXPECT_EQ(one.SetResult(&core.info, &ok), 0);
  EXPECT_EQ(PropSheetOption(object.get(), "PrinterPreference"), "True");
  // An application's sheet: UI mode 3.
  EXPECT_EQ(one.Context().uiMode, 3);
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

// Hand-off files: the double registers what it makes.
struct PropSheetHandOffFiles {
  // Every file made, in order; its size also numbers the next file.
  std::vector<WString> made;
  // Kept apart from the list above, so that a test can withdraw a registration while the file
  // stays on disk.
  std::set<WString> registered;
  Otpf::DeviceSettingServices Services() {
    Otpf::DeviceSettingServices services;
    // Both functions hold this object's address, so it must outlive the services made from it.
    services.createDocPropFile = [this](HANDLE, HWND, WString& path) {
      WCHAR folder[MAX_PATH] = {};
      GetTempPathW(MAX_PATH, folder);
      // The first file is otdp0.tmp and the next otdp1.tmp. The number moves on only after a file
      // has been created, so a failed attempt uses none up.
      path = WString(folder) + W("otdp") + pal::utf::ToUtf16(std::to_string(made.size())) + W(".tmp");
      // The file has to exist on disk, because the sheet checks that before it asks whether the
      // name is registered.
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      CloseHandle(file);
      made.push_back(path);
      registered.insert(path);
      return true;
    };
    services.isRegisteredDocPropFile = [this](HANDLE, const WString& path) { return registered.count(path) != 0; };
    return services;
  }
};

TEST_F(PropSheetTest, ApplicationSheetKeepsOnlyItsOwnRegisteredHandOffFile) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  PropSheetHandOffFiles files;
  Otpf::SetDeviceSettingServices(files.Services());
  // Flags of 0 make this an application's sheet, the one kind whose OK settles a hand-off file.
  ottest::OemUISheetDouble core(printer, W("Office"), 0);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  SETRESULT_INFO ok{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
  // Each call presses OK on the same sheet, so the file name recorded by one call is what the next
  // one finds.
  const auto confirm = [&] { return core.Send(object.get(), PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&ok)); };

  // None recorded: a new file.
  EXPECT_EQ(confirm(), S_OK);
  ASSERT_EQ(files.made.size(), 1u);
  EXPECT_EQ(PropSheetOption(object.get(), "DocPropFileName"), pal::utf::ToUtf8(files.made[0]));
  // Recorded, existing and registered: kept.
  EXPECT_EQ(confirm(), S_OK);
  EXPECT_EQ(files.made.size(), 1u);
  // A file that exists but is not this user's hand-off file (the name came
  // with an application's devmode): a new one replaces it.
  files.registered.clear();
  EXPECT_EQ(confirm(), S_OK);
  ASSERT_EQ(files.made.size(), 2u);
  EXPECT_EQ(PropSheetOption(object.get(), "DocPropFileName"), pal::utf::ToUtf8(files.made[1]));
  // Deleted: a new one.
  DeleteFileW(files.made[1].c_str());
  EXPECT_EQ(confirm(), S_OK);
  EXPECT_EQ(files.made.size(), 3u);
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
  // The services point at the local files object, so they must be removed before it goes out of
  // scope.
  Otpf::SetDeviceSettingServices({});
}

}  // namespace

namespace {

// A page of a sheet owned by the printers folder, the sheet's caption given.
struct PropSheetWindows {
  HWND owner = nullptr;
  HWND sheet = nullptr;
  HWND page = nullptr;
  explicit PropSheetWindows(const WCHAR* caption) {
    owner = CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    // A popup owned by the folder's window, with the caption under test; the page below is its
    // child, as in a real sheet.
    sheet = CreateWindowExW(0, W("Static"), caption, WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    page = CreateWindowExW(0, W("Static"), W(""), WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
  }
  // Destroying the owner also destroys the sheet it owns, and with it the sheet's child page.
  ~PropSheetWindows() { DestroyWindow(owner); }
};

TEST_F(PropSheetTest, UIModeComesFromTheSheetKindTheCallersFlagsAndTitleOnce) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  // The block's name pointer is not const, so it needs a writable string that lives through all
  // the cases.
  WString name = W("Office");
  struct Case {
    int kind;
    DWORD flags;
    const WCHAR* caption;
    int mode;
  };
  // The device sheet gives 0 whatever its title. With DM_USER_DEFAULT the title decides between
  // defaults, 1, and preferences, 2. Without that flag the result is 3 even under the title for
  // defaults, so the title counts only together with the flag.
  for (const Case& c : {Case{Otui::kSheetKindDevice, 0, W("Office Properties"), 0},
                        Case{Otui::kSheetKindDocument, DM_USER_DEFAULT, W("Office Printing Defaults"), 1},
                        Case{Otui::kSheetKindDocument, DM_USER_DEFAULT, W("Office Printing Preferences"), 2},
                        Case{Otui::kSheetKindDocument, 0, W("Office Printing Defaults"), 3}}) {
    SCOPED_TRACE(c.mode);
    OEMUIPSPARAM block{};
    block.cbSize = sizeof block;
    block.hPrinter = printer;
    block.pPrinterName = name.data();
    block.dwFlags = c.flags;
    Otui::CSystemUIInfo info(nullptr, &block, nullptr, c.kind);
    // Constructing the object computes nothing; the first GetUIMode call does.
    EXPECT_EQ(info.uiMode, Otui::kUIModeNotComputed);
    PropSheetWindows windows(c.caption);
    EXPECT_EQ(info.GetUIMode(windows.page), c.mode);
    // Kept: another window does not change it.
    PropSheetWindows other(W("Office Printing Preferences"));
    // A new computation for this title would turn the defaults case from 1 into 2, so an unchanged
    // mode shows that the first answer is kept.
    EXPECT_EQ(info.GetUIMode(other.page), c.mode);
  }
  Otui::CPrintingUIInfo printing(printer);
  EXPECT_EQ(printing.printerName, W("Office"));
  EXPECT_TRUE(printing.permission);
  // The printing variant needs no window and gives a mode of its own, 4.
  EXPECT_EQ(printing.GetUIMode(nullptr), 4);
}

}  // namespace

namespace {

// A real sheet window over the pages a sheet object adds, as the core shows
// it: SET_RESULT from a page reaches the sheet object.
struct BinsSheetHost {
  // Static because the callback is a plain function and has no object to keep the pages in.
  static inline std::vector<PROPSHEETPAGEW> s_pages;
  static inline Otui::CPropSheet* s_sheet = nullptr;
  static inline PROPSHEETUI_INFO s_info{};
  static LONG_PTR CALLBACK Function(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
      // The structure is copied, as the pointer is only good for this call. The new size serves as
      // the page's handle: 1 for the first page, and so never 0, which would mean failure.
      s_pages.push_back(*reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
      return static_cast<LONG_PTR>(s_pages.size());
    }
    if (function == CPSFUNC_SET_RESULT && s_sheet != nullptr) {
      // Wraps the page's request in the form the sheet takes from the core and passes the sheet's
      // answer back, so that a failure can keep the window open.
      SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), CPSUI_OK};
      return s_sheet->SetResult(&s_info, &result);
    }
    return 0;
  }
};

TEST_F(PropSheetTest, OkWithTwoOutputBinsSaysWhyAndKeepsTheSheetOpen) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  ottest::OemUISheetDouble core(printer, W("Office"), DM_USER_DEFAULT);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  // Static members outlive a test, so pages from an earlier run have to go first.
  BinsSheetHost::s_pages.clear();
  // Must be replaced before the sheet below is constructed, as the sheet receives the callback in
  // its constructor.
  core.info.pfnComPropSheet = &BinsSheetHost::Function;
  PropSheetWithBins sheet(core, &object->DataMgr(), {{"OutputBin", "Tray1"}, {"OutputBin2", "Tray2"}});
  BinsSheetHost::s_sheet = &sheet;
  // Building the tabs adds their pages to s_pages through the callback above.
  ASSERT_EQ(sheet.Init(), 0);
  ASSERT_FALSE(BinsSheetHost::s_pages.empty());

  pal::ClearMessageBoxLog();
  bool stayedOpen = false;
  // The first scene presses OK. The second can run only if the sheet is still there afterwards,
  // and its Cancel then ends the modal call.
  m_user.OnDialog(WString(), [](pal::ScriptedUser& user, HWND root) { user.PressOk(root); });
  m_user.OnDialog(WString(), [&stayedOpen](pal::ScriptedUser& user, HWND root) {
    stayedOpen = true;
    user.PressCancel(root);
  });
  pal::SetScriptedUser(&m_user);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // Says that the pages are given as an array of structures and not as page handles.
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = W("Office Printing Preferences");
  header.nPages = static_cast<UINT>(BinsSheetHost::s_pages.size());
  header.ppsp = BinsSheetHost::s_pages.data();
  // 0 is the answer for a cancelled sheet; an OK that went through would give a positive value.
  EXPECT_EQ(PropertySheetW(&header), 0);
  EXPECT_TRUE(stayedOpen);
  // The user was told why, once; nothing was saved for the user.
  const std::vector<pal::MessageBoxRecord> boxes = pal::MessageBoxLog();
  // Exactly one box: the refusal is reported once, and the message for settings that could not be
  // stored does not follow it.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, W("Settings conflict"));
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed.
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer, 9, info.data(), needed, &needed));
  // Level 9 holds the user's own devmode, and null means that none has been stored.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode, nullptr);
  // Takes the tabs down while the double and the object that owns the data manager still exist.
  sheet.Destroy();
  // The sheet is a local object, so the static pointer must not outlast this test.
  BinsSheetHost::s_sheet = nullptr;
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

}  // namespace
