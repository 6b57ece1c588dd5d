// The classic open and save dialogs. Nothing is drawn: a dialog records
// what it shows and takes the scripted user's pick.

#include <algorithm>
#include <string>
#include <vector>

#include "pal/base/module_internal.h"
#include "pal/shell32/filedialogs.h"
#include <commdlg.h>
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
