/*
 * Finds dialog windows through the layout and reads, writes or enables them, with a few small
 * queries on the data manager beside that. LayoutItemWindow is the base of the functions that take
 * a control name, and its null result makes them do nothing or fall back to a default.
 */
#include "ui/controls/TabHelpers.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "pf/constraint/SettingQueries.h"

namespace Otpf {

HWND LayoutItemWindow(IDataMgr* dataMgr, HWND dialog, const std::string& name, const char* attribute) {
  if (dataMgr == nullptr || dialog == nullptr) return nullptr;
  WString modules;
  UINT32 id = 0;
  // An exception from the layout lookup counts as a name that does not resolve, the same as a
  // false result or id 0.
  try {
    if (!dataMgr->GetResource(name, attribute, modules, id) || id == 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return GetDlgItem(dialog, static_cast<int>(id));
}

void EnableWithTitle(IDataMgr* dataMgr, HWND dialog, const std::string& name, bool enable) {
  HWND box = LayoutItemWindow(dataMgr, dialog, name, "Resource");
  HWND title = LayoutItemWindow(dataMgr, dialog, name, "Title");
  if (box == nullptr || title == nullptr) return;
  EnableWindow(box, enable ? TRUE : FALSE);
  EnableWindow(title, enable ? TRUE : FALSE);
}

std::string SummaryMenuName(IDataMgr* dataMgr, HWND dialog, const std::string& button, const char* menu) {
  HWND window = LayoutItemWindow(dataMgr, dialog, button, "Resource");
  return window != nullptr && !IsWindowEnabled(window) ? std::string() : std::string(menu);
}

std::string AccountModeFeature(IDataMgr* dataMgr, const std::string& stem) {
  return stem + (IsCurrentOption(dataMgr, "AccountMode", "Administrator") ? "_Admin" : "_User");
}

void SetWindowTextWhenChanged(HWND window, const WString& text) {
  if (window == nullptr) return;
  // One extra character is for the terminator and one lets a longer text show. With the new text
  // "abc" and "abcd" in the window, the buffer of 5 reads "abcd" and the texts differ; a buffer of
  // 4 would read "abc" and skip the write.
  WString shown(text.size() + 2, u'\0');
  shown.resize(static_cast<size_t>(std::max(GetWindowTextW(window, shown.data(), static_cast<int>(shown.size())), 0)));
  if (shown != text) SetWindowTextW(window, text.c_str());
}

WString ShortWindowText(HWND window) {
  if (window == nullptr) return {};
  // The count passed includes the terminator, so 257 leaves room for 256 characters.
  WString text(257, u'\0');
  text.resize(static_cast<size_t>(std::max(GetWindowTextW(window, text.data(), 257), 0)));
  return text;
}

WString StringModulesOf(IDataMgr* dataMgr) {
  WString modules;
  if (dataMgr == nullptr || !dataMgr->GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

bool IsWhiteSpaceOnly(const WString& text) {
  for (WCHAR c : text)
    if (!std::iswspace(static_cast<wint_t>(c))) return false;
  return true;
}

LRESULT UpdateWholeList(CListBox& list) {
  // The qualified call runs the base class update even if the list's class overrides Update.
  const LRESULT result = list.CCtrlBase::Update();
  if (HWND window = list.GetWnd()) InvalidateRect(window, nullptr, TRUE);
  return result;
}

}  // namespace Otpf
