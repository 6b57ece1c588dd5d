// The classic open and save dialogs. Nothing is drawn: a dialog records
// what it shows and takes the scripted user's pick.

#include <algorithm>
#include <string>
#include <vector>

#include "pal/base/module_internal.h"
#include "pal/shell32/filedialogs.h"
#include <commdlg.h>
#include <winuser.h>
#include <winbase.h>

namespace {

thread_local DWORD t_lastError = 0;

WString Text(LPCWSTR text) { return text != nullptr ? WString(text) : WString(); }

// Pairs of description and pattern up to the empty string that ends the list.
std::vector<std::pair<WString, WString>> ReadFilters(LPCWSTR filter) {
  std::vector<std::pair<WString, WString>> filters;
  if (filter == nullptr) return filters;
  for (LPCWSTR at = filter; *at != 0;) {
    WString description(at);
    at += description.size() + 1;
    WString pattern(at);
    const bool last = pattern.empty();
    at += pattern.size() + 1;
    filters.emplace_back(std::move(description), std::move(pattern));
    if (last) break;
  }
  return filters;
}

bool Copy(const WString& text, LPWSTR buffer, DWORD size) {
  if (text.size() + 1 > size) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return true;
}

// An explorer dialog with a hook: the explorer window with its OK button,
// the hook's child window below it, WM_INITDIALOG (lParam the block) and
// CDN_INITDONE to the hook, as Windows sends them before the person acts.
// The OK button's text as the hook left it is what the dialog showed.
WString RunHook(LPOPENFILENAMEW ofn) {
  HWND explorer = CreateWindowExW(0, u"#32770", ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : u"Open", WS_POPUP,
                                  0, 0, 400, 300, ofn->hwndOwner, nullptr, nullptr, nullptr);
  if (explorer == nullptr) return {};
  HWND ok = CreateWindowExW(0, u"Button", u"&Open", WS_CHILD | WS_VISIBLE, 300, 260, 80, 24, explorer,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"#32770", u"", WS_CHILD, 0, 0, 400, 40, explorer, nullptr, nullptr, nullptr);
  WString label;
  if (ok != nullptr && child != nullptr) {
    ofn->lpfnHook(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    OFNOTIFYW notice{};
    notice.hdr.hwndFrom = explorer;
    notice.hdr.code = CDN_INITDONE;
    notice.lpOFN = ofn;
    ofn->lpfnHook(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    WCHAR text[260] = {};
    GetWindowTextW(ok, text, 260);
    label = text;
  }
  DestroyWindow(explorer);
  return label;
}

BOOL RunDialog(LPOPENFILENAMEW ofn, bool save) {
  t_lastError = 0;
  if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  pal::FileDialogShown shown;
  shown.kind = save ? "classic save" : "classic open";
  shown.owner = ofn->hwndOwner;
  shown.title = Text(ofn->lpstrTitle);
  shown.folder = Text(ofn->lpstrInitialDir);
  shown.fileName = WString(ofn->lpstrFile, std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, u'\0'));
  shown.defaultExtension = Text(ofn->lpstrDefExt);
  shown.filters = ReadFilters(ofn->lpstrFilter);
  shown.options = ofn->Flags;
  if ((ofn->Flags & (OFN_ENABLEHOOK | OFN_EXPLORER)) == (OFN_ENABLEHOOK | OFN_EXPLORER) && ofn->lpfnHook != nullptr) {
    shown.okLabel = RunHook(ofn);
    // The system's own text is no label the caller set.
    if (shown.okLabel == u"&Open") shown.okLabel.clear();
  }
  WString path;
  bool fileSystem = true;
  const bool picked = pal::detail::PickFile(shown.folder, shown.defaultExtension,
                                            (ofn->Flags & OFN_FILEMUSTEXIST) != 0,
                                            (ofn->Flags & OFN_PATHMUSTEXIST) != 0, true, path, fileSystem);
  if (!picked) {
    pal::detail::RecordFileDialog(std::move(shown));
    return FALSE;
  }
  const size_t nameAt = path.find_last_of(u'\\') + 1;
  const WString name = path.substr(nameAt);
  if (!Copy(path, ofn->lpstrFile, ofn->nMaxFile)) {
    // The characters needed, in the buffer's first two bytes.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(path.size() + 1);
    t_lastError = FNERR_BUFFERTOOSMALL;
    pal::detail::RecordFileDialog(std::move(shown));
    return FALSE;
  }
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0 && !Copy(name, ofn->lpstrFileTitle, ofn->nMaxFileTitle))
    ofn->lpstrFileTitle[0] = 0;
  const size_t dot = name.find_last_of(u'.');
  ofn->nFileOffset = static_cast<WORD>(nameAt);
  ofn->nFileExtension = static_cast<WORD>(dot == WString::npos ? path.size() : nameAt + dot + 1);
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryW(path.substr(0, nameAt).c_str());
  shown.chosen = path;
  pal::detail::RecordFileDialog(std::move(shown));
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return RunDialog(lpofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return RunDialog(lpofn, true); }
DWORD CommDlgExtendedError() { return t_lastError; }

namespace pal::detail {

std::vector<ModuleExport> Comdlg32Exports() {
  return {
      Export("GetOpenFileNameW", &GetOpenFileNameW),
      Export("GetSaveFileNameW", &GetSaveFileNameW),
      Export("CommDlgExtendedError", &CommDlgExtendedError),
  };
}

}  // namespace pal::detail
