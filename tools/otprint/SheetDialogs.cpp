/*
 * Walks the tabs of a sheet, presses what promises a window and records each dialog that opens.
 * OpenTabDialogs selects a tab, Page picks its buttons and menu items, and Open clicks one and
 * reads the result, going back to Page for the dialog's own buttons. The person's scenes must be
 * queued before the click that triggers them, and those that did not run are dropped before the
 * next click.
 */
#include "tools/otprint/SheetDialogs.h"

#include <string>
#include <vector>

#include "tools/otprint/SheetMenus.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

// A dialog opened from a dialog is followed this far below the sheet.
constexpr int kMaxDialogDepth = 2;

// A caption of only "..." does not count, as something must stand before the dots.
bool PromisesWindow(const std::string& caption) {
  return caption.size() > 3 && caption.compare(caption.size() - 3, 3, "...") == 0;
}

class DialogOpener {
 public:
  DialogOpener(pal::ScriptedUser& person, std::vector<DialogView>& dialogs) : m_person(person), m_dialogs(dialogs) {}

  // The buttons of one page (a tab, a dialog, a nested sheet's page).
  void Page(HWND page, const std::string& prefix, int depth) {
    std::vector<ControlView> controls = ListControls(page);
    ReadButtonMenus(page, controls);
    // Paired with the controls by index, so this walk must follow the same sibling order as
    // ListControls.
    std::vector<HWND> windows;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      windows.push_back(child);
    for (size_t i = 0; i < controls.size() && i < windows.size(); ++i) {
      const ControlView& control = controls[i];
      if (control.type != "push button" || !control.enabled || !control.shown) continue;
      // The caption as `--do` names the button.
      const std::string name = prefix + WithoutAccelerators(control.caption);
      if (control.opensMenu) {
        for (const MenuItemView& item : control.menu) {
          if (item.separator || item.submenu || !item.enabled || !PromisesWindow(item.text)) continue;
          const UINT id = item.id;
          bool chosen = false;
          // Queued ahead of the click in Open, which brings up the menu this scene answers. The id
          // is copied, while the result goes back through the local flag.
          m_person.OnMenu([id, &chosen](pal::ScriptedUser& user, HMENU menu) {
            chosen = user.ChooseMenuItem(menu, id).done;
          });
          Open(windows[i], name + "=" + item.text, depth);
          // An unplayed scene would answer some later menu and write to a flag that is gone by
          // then.
          if (!chosen) m_person.DropMenuScenes();
        }
      } else if (PromisesWindow(control.caption)) {
        Open(windows[i], name + "=click", depth);
      }
    }
  }

 private:
  // Depth counts the dialogs already open. From a tab it is 0, so the dialog is read and its
  // buttons are followed at depth 1; a dialog opened from there is read but goes no further, since
  // 1 + 1 is not below 2.
  void Open(HWND button, const std::string& opener, int depth) {
    bool played = false;
    m_person.OnDialog(WString(), [this, &played, &opener, depth](pal::ScriptedUser& user, HWND root) {
      played = true;
      DialogView view;
      ReadDialog(root, view);
      view.opener = opener;
      // Stored before its buttons are followed, so a dialog comes ahead of those opened from it.
      m_dialogs.push_back(std::move(view));
      if (depth + 1 < kMaxDialogDepth) {
        // The reading above may have left a nested sheet on another page.
        if (PropSheet_GetTabControl(root) != nullptr) {
          const std::vector<WString> titles = TabTitles(root);
          for (int t = 0; t < static_cast<int>(titles.size()); ++t)
            if (user.SelectTab(root, t))
              Page(PropSheet_GetCurrentPageHwnd(root), pal::utf::ToUtf8(WStringView(titles[t])) + "/", depth + 1);
        } else {
          Page(root, std::string(), depth + 1);
        }
      }
      user.PressCancel(root);
    });
    m_person.Click(button);
    // The scene holds references to this call's locals, so it must not outlive the call.
    if (!played) m_person.DropDialogScenes();
  }

  pal::ScriptedUser& m_person;
  std::vector<DialogView>& m_dialogs;
};

}  // namespace

void OpenTabDialogs(pal::ScriptedUser& person, HWND sheet, SheetView& view) {
  DialogOpener opener(person, view.dialogs);
  const std::vector<WString> titles = TabTitles(sheet);
  for (int t = 0; t < static_cast<int>(titles.size()); ++t) {
    if (!person.SelectTab(sheet, t)) continue;
    opener.Page(PropSheet_GetCurrentPageHwnd(sheet), pal::utf::ToUtf8(WStringView(titles[t])) + "/", 0);
  }
}

}  // namespace otprint
