// The classic open and save dialogs. Nothing is drawn: a dialog records
// what it shows and takes the scripted user's pick.

#include <algorithm>
#include <string>
#include <vector>

#include "pal/base/module_internal.h"
#include "pal/shell32/filedialogs.h"
#include "pal/user32/scripteduser.h"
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

BOOL ChooseColorW(LPCHOOSECOLORW lpcc) {
  t_lastError = 0;
  if (lpcc == nullptr || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  pal::ScriptedUser* person = pal::GetScriptedUser();
  COLORREF chosen = 0;
  if (person == nullptr || !person->TakeColorChoice(chosen)) return FALSE;
  lpcc->rgbResult = chosen & 0x00FFFFFF;
  return TRUE;
}

BOOL ChooseFontW(LPCHOOSEFONTW lpcf) {
  t_lastError = 0;
  if (lpcf == nullptr || lpcf->lStructSize != sizeof(CHOOSEFONTW)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (lpcf->lpLogFont == nullptr) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  const bool limited = (lpcf->Flags & CF_LIMITSIZE) != 0;
  if (limited && lpcf->nSizeMax < lpcf->nSizeMin) {
    t_lastError = CFERR_MAXLESSTHANMIN;
    return FALSE;
  }
  pal::ScriptedUser* person = pal::GetScriptedUser();
  if (person == nullptr) return FALSE;
  pal::ScriptedUser::FontChoice font;
  // The dialog refuses a size outside its limits, or no face, and the
  // person tries the next pick.
  for (;;) {
    if (!person->TakeFontChoice(font)) return FALSE;
    const bool sized = font.points > 0 && (!limited || (font.points >= lpcf->nSizeMin && font.points <= lpcf->nSizeMax));
    if (sized && !font.face.empty() && font.face.size() < LF_FACESIZE) break;
  }
  // The height for the screen's 96 pixels per inch, as a character height.
  constexpr int kScreenPixelsPerInch = 96;
  LOGFONTW& record = *lpcf->lpLogFont;
  const LOGFONTW before = record;
  record = LOGFONTW{};
  record.lfHeight = -((font.points * kScreenPixelsPerInch + 36) / 72);
  record.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  record.lfItalic = font.italic ? 1 : 0;
  record.lfCharSet = before.lfCharSet;
  record.lfOutPrecision = 7;  // OUT_TT_ONLY_PRECIS
  std::copy(font.face.begin(), font.face.end(), record.lfFaceName);
  lpcf->iPointSize = font.points * 10;
  lpcf->nFontType = static_cast<WORD>(0x2000 | (font.bold ? 0x0100 : 0x0400) | (font.italic ? 0x0200 : 0));  // SCREEN_FONTTYPE, BOLD/REGULAR, ITALIC
  return TRUE;
}
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return RunDialog(lpofn, true); }
DWORD CommDlgExtendedError() { return t_lastError; }

namespace pal::detail {

std::vector<ModuleExport> Comdlg32Exports() {
  return {
      Export("GetOpenFileNameW", &GetOpenFileNameW),
      Export("GetSaveFileNameW", &GetSaveFileNameW),
      Export("CommDlgExtendedError", &CommDlgExtendedError),
      Export("ChooseColorW", &ChooseColorW),
      Export("ChooseFontW", &ChooseFontW),
  };
}

}  // namespace pal::detail
