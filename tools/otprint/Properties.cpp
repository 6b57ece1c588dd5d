#include "tools/otprint/Properties.h"

#include <compstui.h>
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"

namespace otprint {
namespace {

// The thread's scripted user for the length of one sheet.
class ScopedUser {
 public:
  ScopedUser() : m_previous(pal::SetScriptedUser(&m_user)) {}
  ~ScopedUser() { pal::SetScriptedUser(m_previous); }
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;
  pal::ScriptedUser& User() { return m_user; }

 private:
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previous;
};

// The printers folder's window, which owns the sheet (its caption tells a
// Printing Defaults sheet from the preferences).
class OwnerWindow {
 public:
  OwnerWindow()
      : m_window(CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr)) {}
  ~OwnerWindow() {
    if (m_window != nullptr) DestroyWindow(m_window);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND Get() const { return m_window; }

 private:
  HWND m_window;
};

}  // namespace

bool ParsePropertiesScope(const std::string& text, PropertiesScope& scope) {
  if (text == "user")
    scope = PropertiesScope::User;
  else if (text == "defaults")
    scope = PropertiesScope::Defaults;
  else if (text == "printer")
    scope = PropertiesScope::Printer;
  else
    return false;
  return true;
}

bool ShowProperties(HANDLE printer, PropertiesScope scope, SheetView& view, std::string& error) {
  view = SheetView{};
  view.name = scope == PropertiesScope::Printer ? "DEVPROP" : "DOCPROP";
  ScopedUser user;
  bool seen = false;
  user.User().OnDialog(WString(), [&view, &seen](pal::ScriptedUser& person, HWND root) {
    seen = true;
    ReadSheet(root, view);
    person.PressCancel(root);
  });
  OwnerWindow owner;
  LONG answer = 0;
  switch (scope) {
    case PropertiesScope::User:
      answer = pal::printcore::ShowDocumentSheet(owner.Get(), printer,
                                                 pal::printcore::DocumentSheetCaller::UserPreferences, nullptr, nullptr);
      break;
    case PropertiesScope::Defaults:
      answer = pal::printcore::ShowDocumentSheet(owner.Get(), printer,
                                                 pal::printcore::DocumentSheetCaller::PrintingDefaults, nullptr, nullptr);
      break;
    case PropertiesScope::Printer:
      answer = pal::printcore::ShowDeviceSheet(owner.Get(), printer);
      break;
  }
  if (answer == ERR_CPSUI_NO_PROPSHEETPAGE) {
    error = "the driver shows no property pages for this printer";
    return false;
  }
  if (answer < CPSUI_CANCEL || !seen) {
    error = "the property sheet could not be shown";
    return false;
  }
  return true;
}

}  // namespace otprint
