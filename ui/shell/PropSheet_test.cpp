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
#include "pf/devmode/PrinterUserKey.h"
#include "ui/display/DspTab.h"
#include "ui/shell/BidiExe.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/shell/PropSheet.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/ddm/DeviceSettingServices.h"
#include <winspool.h>

namespace {

// The tab titles of the sheet the user sees, then the user's button.
struct PropSheetSeen {
  std::vector<WString> tabs;
  WString caption;
};

pal::ScriptedUser::Scene PropSheetLookThenPress(PropSheetSeen& seen, bool ok) {
  return [&seen, ok](pal::ScriptedUser& user, HWND root) {
    WCHAR caption[128] = {};
    GetWindowTextW(root, caption, 128);
    seen.caption = caption;
    HWND tab = PropSheet_GetTabControl(root);
    const int count = tab != nullptr ? TabCtrl_GetItemCount(tab) : 0;
    for (int i = 0; i < count; ++i) {
      WCHAR text[128] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      seen.tabs.push_back(text);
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
  void TearDown() override { pal::SetScriptedUser(nullptr); }
  DWORD SheetCount(HANDLE printer) {
    DWORD count = 0;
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
  const DWORD before = SheetCount(printer);
  std::vector<BYTE> out;
  EXPECT_EQ(pal::printcore::ShowDocumentSheet(nullptr, printer, pal::printcore::DocumentSheetCaller::UserPreferences,
                                              nullptr, &out),
            CPSUI_CANCEL);
  EXPECT_EQ(seen.caption, W("Office Printing Preferences"));
  EXPECT_EQ(seen.tabs,
            (std::vector<WString>{W("Basic"), W("Paper/Output"), W("Finishing"), W("Graphics"), W("Header/Footer")}));
  EXPECT_EQ(SheetCount(printer), before);

  // OK after visiting every tab: the pages apply and the sheet confirms.
  PropSheetSeen again;
  m_user.OnDialog(WString(), PropSheetLookThenPress(again, true));
  EXPECT_EQ(pal::printcore::ShowDocumentSheet(nullptr, printer, pal::printcore::DocumentSheetCaller::UserPreferences,
                                              nullptr, &out),
            CPSUI_OK);
  EXPECT_EQ(again.tabs.size(), 5u);
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(SheetCount(printer), before);
}

}  // namespace

namespace {

// A sheet the test drives itself, as the core would: the block over a
// devmode of the printer, a sheet function that takes the pages.
struct PropSheetCoreDouble {
  std::vector<BYTE> devmode;
  OEMUIPSPARAM block{};
  OEMUIOBJ uiObject{sizeof(OEMUIOBJ), nullptr};
  PROPSHEETUI_INFO info{};
  WString name;
  IUnknown* helper = nullptr;
  std::set<Otui::IOemUI*> published;
  static inline std::vector<WString> s_pageTitles;

  static LONG_PTR CALLBACK Function(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
      const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
      s_pageTitles.push_back(page->pszTitle != nullptr ? WString(page->pszTitle) : WString());
      return static_cast<LONG_PTR>(s_pageTitles.size());
    }
    return 0;
  }

  PropSheetCoreDouble(HANDLE printer, const WString& printerName, DWORD flags) : name(printerName) {
    s_pageTitles.clear();
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    devmode.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                        DM_OUT_BUFFER);
    block.cbSize = sizeof block;
    block.poemuiobj = &uiObject;
    block.hPrinter = printer;
    block.pPrinterName = name.data();
    block.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
    block.pOEMDM = PlugInPart();
    block.dwFlags = flags;
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Flags = PSUIINFO_UNICODE;
    info.hComPropSheet = reinterpret_cast<HANDLE>(0x1000);
    info.pfnComPropSheet = &Function;
    info.lParamInit = reinterpret_cast<LPARAM>(&block);
  }
  // The plug-in's part closes the driver extra, starting with its own size.
  BYTE* PlugInPart() {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    const size_t end = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
    for (size_t at = dm->dmSize; at + 8 <= end; at += 2) {
      DWORD size = 0;
      std::memcpy(&size, devmode.data() + at, 4);
      if (size == end - at) return devmode.data() + at;
    }
    return nullptr;
  }
  ~PropSheetCoreDouble() {
    if (helper != nullptr) helper->Release();
  }
  HRESULT Send(Otui::IOemUI* object, WORD reason, LPARAM lParam = 0, bool device = false) {
    // The core publishes its helper, over the sheet's devmode, first.
    if (published.insert(object).second) {
      if (helper == nullptr) {
        void* made = nullptr;
        pal::printcore::CreateRequestCoreHelper(block.hPrinter, block.pPublicDM, devmode.size(), IID_IUnknown, &made,
                                                nullptr);
        helper = static_cast<IUnknown*>(made);
      }
      if (helper != nullptr) object->PublishDriverInterface(helper);
    }
    info.Reason = reason;
    return device ? object->DevicePropertySheets(&info, lParam) : object->DocumentPropertySheets(&info, lParam);
  }
};

std::string PropSheetOption(Otui::IOemUI* object, const char* feature) {
  std::string option;
  return SUCCEEDED(object->DataMgr().GetOptionString(feature, option)) ? option : "(failed)";
}

TEST_F(PropSheetTest, CallbackRefusesABadBlockAndNamesTheSheet) {
  Otui::CDocumentPropSheet* none = nullptr;
  PROPSHEETUI_INFO info{};
  info.Version = 0x0101;
  SetLastError(0);
  EXPECT_EQ(Otui::PropSheetPageCallback(none, &info, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(Otui::PropSheetPageCallback(none, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  PropSheetCoreDouble core(printer, W("Office"), DM_USER_DEFAULT);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  EXPECT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), S_OK);
  EXPECT_EQ(WString(header.pTitle), W("OEM UI Page"));
  EXPECT_EQ(core.info.Result, 0u);
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

TEST_F(PropSheetTest, DocumentAndDeviceSheetsBuildTheirOwnTabs) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  {
    PropSheetCoreDouble core(printer, W("Office"), DM_USER_DEFAULT);
    ottest::OemUIRef object;
    ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
    ASSERT_NE(object->Sheet(), nullptr);
    EXPECT_EQ(PropSheetCoreDouble::s_pageTitles,
              (std::vector<WString>{W("Basic"), W("Paper/Output"), W("Finishing"), W("Graphics"), W("Header/Footer")}));
    EXPECT_EQ(object->Sheet()->TabCount(), PropSheetCoreDouble::s_pageTitles.size());
    EXPECT_TRUE(object->Sheet()->Context().permission);
    EXPECT_EQ(object->Sheet()->Context().printerName, W("Office"));
    // The callback reuses the sheet; DESTROY deletes the tabs, INIT builds them again.
    Otui::CPropSheet* first = object->Sheet();
    core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
    EXPECT_EQ(first->TabCount(), 0u);
    ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(object->Sheet(), first);
    EXPECT_EQ(first->TabCount(), 5u);
    core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
  }
  PropSheetCoreDouble device(printer, W("Office"), DPS_NOPERMISSION);
  ottest::OemUIRef object;
  ASSERT_EQ(device.Send(object.get(), PROPSHEETUI_REASON_INIT, 0, true), S_OK);
  ASSERT_NE(object->Sheet(), nullptr);
  EXPECT_FALSE(object->Sheet()->Context().permission);
  EXPECT_EQ(object->Sheet()->Context().sheetKind, Otui::kSheetKindDevice);
  EXPECT_FALSE(PropSheetCoreDouble::s_pageTitles.empty());
  EXPECT_NE(PropSheetCoreDouble::s_pageTitles.front(), W("Basic"));
  device.Send(object.get(), PROPSHEETUI_REASON_DESTROY, 0, true);
}

TEST_F(PropSheetTest, TwoDocumentSheetsLeaveTheSheetCountWhereItWas) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  const DWORD before = SheetCount(printer);
  PropSheetCoreDouble first(printer, W("Office"), DM_USER_DEFAULT);
  PropSheetCoreDouble second(printer, W("Office"), 0);
  ottest::OemUIRef one;
  {
    ottest::OemUIRef two;
    first.Send(one.get(), PROPSHEETUI_REASON_INIT);
    second.Send(two.get(), PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(SheetCount(printer), before + 2);
    // A second INIT on the same sheet counts nothing more.
    first.Send(one.get(), PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(SheetCount(printer), before + 2);
    first.Send(one.get(), PROPSHEETUI_REASON_DESTROY);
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
  PropSheetCoreDouble core(printer, W("Office"), DM_USER_DEFAULT);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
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
  PropSheetWithBins(PropSheetCoreDouble& core, Otpf::IDataMgr* dataMgr,
                    std::vector<std::pair<std::string, std::string>> pairs)
      : CDocumentPropSheet(core.info.hComPropSheet, &core.block, core.info.pfnComPropSheet, dataMgr, false),
        m_pairs(std::move(pairs)) {}

 protected:
  void FindOutputBinSolutions(Otpf::CFinalSolutionsInfo& solutions) override {
    for (const auto& [feature, option] : m_pairs) solutions.SetSolution(feature, option);
  }

 private:
  std::vector<std::pair<std::string, std::string>> m_pairs;
};

TEST_F(PropSheetTest, OutputBinSolutionsDecideWhetherTheSheetSaves) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  PropSheetCoreDouble core(printer, W("Office"), 0);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  Otpf::IDataMgr* dataMgr = &object->DataMgr();
  ASSERT_EQ(dataMgr->SetOptionString("PrinterPreference", "False"), S_OK);
  SETRESULT_INFO ok{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};

  PropSheetWithBins two(core, dataMgr, {{"PrinterPreference", "True"}, {"Copies", "2"}});
  EXPECT_EQ(two.SetResult(&core.info, &ok), E_FAIL);
  EXPECT_LT(two.Context().lastResult, 0);
  EXPECT_EQ(PropSheetOption(object.get(), "PrinterPreference"), "False");

  PropSheetWithBins one(core, dataMgr, {{"PrinterPreference", "True"}});
  EXPECT_EQ(one.SetResult(&core.info, &ok), 0);
  EXPECT_EQ(PropSheetOption(object.get(), "PrinterPreference"), "True");
  // An application's sheet: UI mode 3.
  EXPECT_EQ(one.Context().uiMode, 3);
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

// Hand-off files: the double registers what it makes.
struct PropSheetHandOffFiles {
  std::vector<WString> made;
  std::set<WString> registered;
  Otpf::DeviceSettingServices Services() {
    Otpf::DeviceSettingServices services;
    services.createDocPropFile = [this](HANDLE, HWND, WString& path) {
      WCHAR folder[MAX_PATH] = {};
      GetTempPathW(MAX_PATH, folder);
      path = WString(folder) + W("otdp") + pal::utf::ToUtf16(std::to_string(made.size())) + W(".tmp");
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
  PropSheetCoreDouble core(printer, W("Office"), 0);
  ottest::OemUIRef object;
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  SETRESULT_INFO ok{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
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
  Otpf::SetDeviceSettingServices({});
}

}  // namespace
