// Every tab of the sample printers' sheets, and every dialog and nested
// sheet that a person reaches from their buttons, menus and tree items,
// opened under the scripted user and closed once with OK and once with
// Cancel. What is reachable is found by walking the sheets as `otprint
// properties` lists them. Afterwards nothing of the plug-in is left: no
// window went while a wrapper still subclassed it, no wrapper lives, no
// timer is left, the shared title font is gone, and every GDI object and
// icon made meanwhile is destroyed. (Leaks of memory show at the program's exit under the
// sanitisers.)

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <winspool.h>
#include "pal/shell32/filedialogs.h"
#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/PropertiesTree.h"
#include "tools/otprint/SheetMenus.h"
#include "tools/otprint/SheetView.h"
#include "tools/otprint/SheetWindows.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/shell/OemUITestSupport.h"

namespace {

// Dialogs open dialogs; a walk goes no deeper than this below the sheet.
constexpr int kWalkMaxDepth = 3;

enum class WalkClose { Ok, Cancel };

const char* WalkCloseName(WalkClose close) { return close == WalkClose::Ok ? "OK" : "Cancel"; }

// A caption that promises a dialog or a menu.
bool WalkPromisesWindow(const std::string& caption) {
  return caption.size() > 3 && caption.compare(caption.size() - 3, 3, "...") == 0;
}

// The buttons whose window belongs to an outside module that the samples
// do not ship: the fax tab's phone book.
bool OpensOutsideWindow(int id) { return id == 6660; }

// What the walk saw: each window opened with the way to it, and what went
// wrong.
struct WalkLog {
  std::vector<std::string> opened;
  std::vector<std::string> failures;
};

class SheetWalker {
 public:
  SheetWalker(pal::ScriptedUser& user, WalkLog& log) : m_user(user), m_log(log) {}

  // A sheet: each of its tabs in turn; any other window: its own controls.
  void WalkRoot(HWND root, const std::string& path, int depth) {
    HWND tabs = PropSheet_GetTabControl(root);
    if (tabs == nullptr) {
      WalkPage(root, root, std::string(), path, depth);
      return;
    }
    const std::vector<WString> titles = otprint::TabTitles(root);
    if (titles.empty()) m_log.failures.push_back(path + ": a sheet without tabs");
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
      const std::string tabTitle = pal::utf::ToUtf8(titles[i]);
      const std::string tabPath = path + " > tab \"" + tabTitle + "\"";
      if (const pal::UserOutcome done = m_user.SelectTab(root, i); !done) {
        m_log.failures.push_back(tabPath + ": cannot be opened: " + done.reason);
        continue;
      }
      HWND page = PropSheet_GetCurrentPageHwnd(root);
      if (page == nullptr) {
        m_log.failures.push_back(tabPath + ": shows no page");
        continue;
      }
      m_log.opened.push_back(tabPath);
      WalkPage(root, page, tabTitle, tabPath, depth);
    }
  }

 private:
  void WalkPage(HWND root, HWND page, const std::string& tabTitle, const std::string& path, int depth) {
    std::vector<otprint::ControlView> controls = otprint::ListControls(page);
    std::vector<HWND> windows;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      windows.push_back(child);
    // The binding settings are greyed while perfect binding is off: the
    // walk turns it on to reach them.
    for (size_t i = 0; i < controls.size() && i < windows.size(); ++i)
      if (controls[i].type == "check box" && controls[i].caption == "&Perfect binding" &&
          controls[i].value == "unchecked" && controls[i].enabled)
        m_user.Click(windows[i]);
    controls = otprint::ListControls(page);
    otprint::ReadButtonMenus(page, controls);
    for (size_t i = 0; i < controls.size() && i < windows.size(); ++i) {
      const otprint::ControlView& control = controls[i];
      if (control.type != "push button" || !control.enabled || !control.shown) continue;
      if (control.id == IDOK || control.id == IDCANCEL) continue;
      HWND button = windows[i];
      const std::string buttonPath = path + " > button \"" + control.caption + "\"";
      if (control.opensMenu) {
        WalkMenu(button, control.menu, buttonPath, depth);
        continue;
      }
      const size_t fileDialogs = pal::RecordedFileDialogs().size();
      bool chooser = false;
      const bool opened = OpenTwice(buttonPath, depth, [this, button, &chooser](std::string& error) {
        // A colour or font dialog takes the pick queued for it; the picks
        // left are forgotten.
        m_user.ChooseColor(RGB(0, 0, 0));
        m_user.ChooseFont({W("Sans"), 12, false, false});
        const bool acted = Act(m_user.Click(button), error);
        const size_t queued = m_user.PendingScenes();
        m_user.DropChooserChoices();
        chooser = chooser || queued - m_user.PendingScenes() < 2;
        return acted;
      });
      // A file dialog opens with no file queued: it is cancelled.
      const bool fileDialog = pal::RecordedFileDialogs().size() > fileDialogs;
      if (!opened && !fileDialog && !chooser && WalkPromisesWindow(control.caption) &&
          !OpensOutsideWindow(control.id))
        m_log.failures.push_back(buttonPath + ": opens neither a menu nor a dialog");
    }
    if (tabTitle.empty()) return;
    std::vector<otprint::TreeItemView> items;
    otprint::ReadTreeItems(page, items);
    WalkTree(root, items, tabTitle, path, depth);
  }

  void WalkMenu(HWND button, const std::vector<otprint::MenuItemView>& menu, const std::string& path, int depth) {
    for (const otprint::MenuItemView& item : menu) {
      if (item.separator || item.submenu || !item.enabled) continue;
      const std::string text = item.text;
      const std::string itemPath = path + " > menu item \"" + item.text + "\"";
      const bool opened = OpenTwice(itemPath, depth, [this, button, text](std::string& error) {
        bool chosen = false;
        bool disabledNow = false;
        m_user.OnMenu([&chosen, &disabledNow, text](pal::ScriptedUser& person, HMENU open) {
          // The menu is made again at each drop: an earlier choice may have
          // added items before this one (a new watermark), so it is found
          // by its text, or disabled it (a predefined watermark chosen
          // cannot be deleted).
          for (const otprint::MenuItemView& now : otprint::ReadMenuItems(open)) {
            if (now.separator || now.submenu || now.text != text) continue;
            if (!now.enabled)
              disabledNow = true;
            else
              chosen = person.ChooseMenuItem(open, now.id).done;
            break;
          }
        });
        if (!Act(m_user.Click(button), error)) return false;
        if (!chosen) {
          m_user.DropMenuScenes();
          if (!disabledNow) error = "the menu did not drop down again";
          return false;
        }
        return true;
      });
      if (!opened && WalkPromisesWindow(item.text))
        m_log.failures.push_back(itemPath + ": opens no dialog");
    }
  }

  // Every push button of the tree, and every push button below an item.
  void WalkTree(HWND root, const std::vector<otprint::TreeItemView>& items, const std::string& tabTitle,
                const std::string& path, int depth) {
    struct Pending {
      const otprint::TreeItemView* item;
      std::string itemPath;  // the names from the top, separated by "/"
    };
    std::vector<Pending> stack;
    for (auto it = items.rbegin(); it != items.rend(); ++it) stack.push_back({&*it, it->name});
    while (!stack.empty()) {
      const Pending next = stack.back();
      stack.pop_back();
      const otprint::TreeItemView& item = *next.item;
      for (auto it = item.children.rbegin(); it != item.children.rend(); ++it)
        stack.push_back({&*it, next.itemPath + "/" + it->name});
      if (!item.enabled) continue;
      const bool push = item.kind == "push button";
      const bool extensionPush = item.extension == "push button" && item.extensionEnabled;
      if (!push && !extensionPush) continue;
      const std::string action = tabTitle + "/" + next.itemPath + (push ? "" : "+");
      const std::string itemPath = path + " > tree item \"" + next.itemPath + "\"" + (push ? "" : " (its button)");
      const bool opened = OpenTwice(itemPath, depth, [this, root, action](std::string& error) {
        std::string line;
        return otprint::PlayTreeAction(m_user, root, action, line, error);
      });
      // As on a page: an item whose text promises no window may open none
      // (an action feature whose menu lives on a tab this sheet lacks).
      if (!opened && WalkPromisesWindow(item.name)) m_log.failures.push_back(itemPath + ": opens no dialog");
    }
  }

  static bool Act(const pal::UserOutcome& outcome, std::string& error) {
    if (!outcome) error = outcome.reason;
    return outcome.done;
  }

  // Opens a window the way `open` does, walks it (once) and closes it with
  // OK; then opens it again and closes it with Cancel. False when the first
  // try opened nothing.
  bool OpenTwice(const std::string& path, int depth, const std::function<bool(std::string&)>& open) {
    for (const WalkClose close : {WalkClose::Ok, WalkClose::Cancel}) {
      bool played = false;
      m_user.OnDialog(WString(), [this, &played, &path, depth, close](pal::ScriptedUser& person, HWND dialog) {
        played = true;
        const std::string dialogPath = path + " > \"" + otprint::WindowTextUtf8(dialog) + "\"";
        m_log.opened.push_back(dialogPath + " closed with " + WalkCloseName(close));
        if (close == WalkClose::Ok && depth < kWalkMaxDepth) WalkRoot(dialog, dialogPath, depth + 1);
        if (close == WalkClose::Ok)
          person.PressOk(dialog);
        else
          person.PressCancel(dialog);
      });
      std::string error;
      const bool acted = open(error);
      if (!played) m_user.DropDialogScenes();
      if (!acted) {
        // No error: nothing was there to open (a menu item disabled meanwhile).
        if (!error.empty()) m_log.failures.push_back(path + ": " + error);
        return false;
      }
      if (!played) {
        if (close == WalkClose::Ok) return false;
        m_log.failures.push_back(path + ": opened once, but not again for " + WalkCloseName(close));
      }
    }
    return true;
  }

  pal::ScriptedUser& m_user;
  WalkLog& m_log;
};

class SheetWalkTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<const WCHAR*> {
 protected:
  enum class Scope { Preferences, Properties };

  // The sheet of the scope walked whole, then closed as asked.
  WalkLog Walk(HANDLE printer, Scope scope, WalkClose close) {
    WalkLog log;
    pal::ScriptedUser user;
    pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
    std::vector<std::string> boxes;
    pal::MessageBoxPresenter presenter = pal::SetMessageBoxPresenter([&boxes](const pal::MessageBoxRecord& box, bool&) {
      boxes.push_back(pal::utf::ToUtf8(WStringView(box.text)));
      return 0;
    });
    bool seen = false;
    SheetWalker walker(user, log);
    user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
      seen = true;
      walker.WalkRoot(root, "sheet \"" + otprint::WindowTextUtf8(root) + "\"", 0);
      if (close == WalkClose::Ok)
        person.PressOk(root);
      else
        person.PressCancel(root);
    });
    HWND owner = CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    const LONG answer =
        scope == Scope::Preferences
            ? pal::printcore::ShowDocumentSheet(owner, printer, pal::printcore::DocumentSheetCaller::UserPreferences,
                                                nullptr, nullptr)
            : pal::printcore::ShowDeviceSheet(owner, printer);
    DestroyWindow(owner);
    pal::SetMessageBoxPresenter(std::move(presenter));
    pal::SetScriptedUser(previous);
    if (!seen || answer < CPSUI_CANCEL) log.failures.push_back("the sheet could not be shown");
    return log;
  }
  void WalkAll(HANDLE printer, std::initializer_list<WalkClose> closes = {WalkClose::Ok, WalkClose::Cancel});

  ottest::OemUIModuleScope m_module;
};

std::string WalkLines(const std::vector<std::string>& lines) {
  std::ostringstream out;
  for (const std::string& line : lines) out << "  " << line << "\n";
  return out.str();
}

// Both sheets, each walked and closed with OK, then walked and cancelled
// (as `closes` says).
void SheetWalkTest::WalkAll(HANDLE printer, std::initializer_list<WalkClose> closes) {
  for (const Scope scope : {Scope::Preferences, Scope::Properties}) {
    for (const WalkClose close : closes) {
      SCOPED_TRACE(std::string(scope == Scope::Preferences ? "preferences" : "properties") + ", sheet closed with " +
                   WalkCloseName(close));
      const WalkLog log = Walk(printer, scope, close);
      EXPECT_TRUE(log.failures.empty()) << WalkLines(log.failures) << "opened:\n" << WalkLines(log.opened);
      // Every tab, and each dialog twice.
      size_t tabs = 0;
      size_t dialogs = 0;
      for (const std::string& line : log.opened) (line.find(" closed with ") == std::string::npos ? tabs : dialogs)++;
      EXPECT_GT(tabs, 0u);
      EXPECT_EQ(dialogs % 2, 0u) << WalkLines(log.opened);
      if (scope == Scope::Preferences) {
        EXPECT_GT(dialogs, 0u) << WalkLines(log.opened);
      }
      // The binding settings: a sheet opened from a tab, whose page opens a
      // dialog of its own.
      if (scope == Scope::Preferences && WString(GetParam()) == ottest::kSampleA3Driver) {
        const std::string opened = WalkLines(log.opened);
        const std::string settings = "> tab \"Perfect Binding\" > button \"&Binding settings...\" > \"Binding Settings\"";
        for (const std::string& expected :
             {settings + " closed with OK", settings + " closed with Cancel", settings + " > tab \"Body and Finishing\"",
              settings + " > tab \"Cover\"", settings + " > tab \"Summary\"", settings + " > tab \"Adjustments\"",
              settings + " > tab \"Cover\" > button \"Cover &tray...\" > \"Cover Tray\" closed with OK",
              settings + " > tab \"Cover\" > button \"Cover &tray...\" > \"Cover Tray\" closed with Cancel"})
          EXPECT_NE(opened.find(expected), std::string::npos) << expected << "\n" << opened;
      }
    }
  }
}

TEST_P(SheetWalkTest, EveryTabAndDialogOpensAndClosesLeavingNothingBehind) {
  const WString name = GetParam();
  ASSERT_EQ(ottest::InstallSamplePrinter(name, GetParam()), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(name, PRINTER_ALL_ACCESS);
  ASSERT_EQ(Otpf::CCtrlBase::LiveCount(), 0);
  pal::ClearWindowsDestroyedWhileSubclassed();
  // The first walk fills what the process keeps for good (the dialog
  // manager's template fonts): each sheet walked once opens every tab and
  // dialog, as the cancelled walk does; the walks after it add to nothing.
  WalkAll(printer.Get(), {WalkClose::Ok});
  const size_t gdiBefore = pal::LiveGdiObjectCount();
  const size_t iconsBefore = pal::LiveOwnIconCount();
  WalkAll(printer.Get());

  std::string subclassed;
  for (const pal::SubclassedWindowRecord& record : pal::WindowsDestroyedWhileSubclassed())
    subclassed += "  " + pal::utf::ToUtf8(WStringView(record.className)) + " " + std::to_string(record.id) + "\n";
  EXPECT_TRUE(subclassed.empty()) << "destroyed while subclassed:\n" << subclassed;
  EXPECT_EQ(Otpf::CCtrlBase::LiveCount(), 0);
  EXPECT_EQ(pal::LiveTimerCount(), 0u);
  EXPECT_EQ(Otpf::CCtrlBase::SharedTitleFont(), nullptr);
  EXPECT_EQ(pal::LiveGdiObjectCount(), gdiBefore);
  EXPECT_EQ(pal::LiveOwnIconCount(), iconsBefore);
}

// The dialogs that a sheet opens only for some settings (the sample-print
// and store-in-mailbox dialogs for their job types), only from a list's
// choice (the custom paper size) or that no sheet opens (the pop-up that
// asks for the account details at print time), and both forms of the
// mixed-size dialog (a device opens the second one only for its own
// pattern), walked as
// their commands open them over the preferences of the sample printer.
class DialogWalkTest : public ottest::SampleSheetTest {};

TEST_F(DialogWalkTest, TheDialogsOfJobTypesAndThePopUpOpenAndCloseLeavingNothingBehind) {
  OpenSampleSheet();
  Otpf::IDataMgr& data = m_object->DataMgr();
  ASSERT_EQ(data.SetOptionString("HardDisk", "True"), S_OK);
  pal::ClearWindowsDestroyedWhileSubclassed();
  pal::ScriptedUser user;
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  pal::MessageBoxPresenter presenter = pal::SetMessageBoxPresenter([](const pal::MessageBoxRecord&, bool&) { return 0; });
  struct Row {
    const char* dialog;
    const char* jobType;  // the job type the dialog belongs to, or null
    const char* caption;
  };
  const Row rows[] = {{"DLG_D003_SamplePrint", "SamplePrint", "Sample Print"},
                      {"DLG_D005_SaveToMailbox", "SaveToMailBox", "Store in Mailbox"},
                      {"DLG_D030_EnterUserDetails", nullptr, "Enter User Details"},
                      {"DLG_D034_SpecifyPaperSize", nullptr, "Custom Paper Size"},
                      {"DLG_D010_MixedSizeSettings", nullptr, "Mixed Paper Sizes"},
                      {"DLG_D010_MixedSizeSettings_Second", nullptr, "Mixed Paper Sizes"}};
  for (const Row& row : rows) {
    if (row.jobType != nullptr) {
      ASSERT_EQ(data.SetOptionString("Copies", "2"), S_OK);
      ASSERT_EQ(data.SetOptionString("JobType", row.jobType), S_OK);
    }
    for (const WalkClose close : {WalkClose::Ok, WalkClose::Cancel}) {
      SCOPED_TRACE(std::string(row.dialog) + " closed with " + WalkCloseName(close));
      WalkLog log;
      SheetWalker walker(user, log);
      std::unique_ptr<Otpf::CDspDlg> dialog = Otpf::CDspCreator().CreateDialog(SheetInfo(), &data, true, row.dialog);
      ASSERT_NE(dialog, nullptr);
      std::string caption;
      user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
        caption = otprint::WindowTextUtf8(root);
        walker.WalkRoot(root, "\"" + caption + "\"", 1);
        // OK may refuse until the dialog has what it asks for.
        if (close == WalkClose::Ok) person.PressOk(root);
        if (!person.HasEnded(root)) person.PressCancel(root);
      });
      Otpf::RunControlDialogCommand(dialog.get(), &data, row.dialog, nullptr);
      user.DropDialogScenes();
      EXPECT_EQ(caption, row.caption);
      EXPECT_TRUE(log.failures.empty()) << WalkLines(log.failures);
    }
  }
  pal::SetMessageBoxPresenter(std::move(presenter));
  pal::SetScriptedUser(previous);
  CloseSampleSheet();
  EXPECT_TRUE(pal::WindowsDestroyedWhileSubclassed().empty());
  EXPECT_EQ(Otpf::CCtrlBase::LiveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(SamplePrinters, SheetWalkTest,
                         ::testing::Values(ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                                           ottest::kSamplePsDriver, ottest::kSampleSiteDriver));

}  // namespace
