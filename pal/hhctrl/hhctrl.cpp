// The built-in "hhctrl.ocx": HtmlHelpW shows no help window in the stand-in;
// each call is recorded. The display commands answer a window handle (the
// caller's, which stands for the help window), HH_CLOSE_ALL and the rest null.

#include "pal/base/callrecorder.h"
#include "pal/base/module_internal.h"
#include "pal/hhctrl/helprecorder.h"
#include <htmlhelp.h>

#include <algorithm>
#include <vector>

namespace {

using HelpCalls = pal::detail::CallRecorder<pal::HtmlHelpCall>;

bool IsDisplayCommand(UINT command) {
  return command == HH_DISPLAY_TOPIC || command == HH_DISPLAY_TOC || command == HH_DISPLAY_INDEX ||
         command == HH_DISPLAY_SEARCH || command == HH_HELP_CONTEXT;
}

// The help file of "file.chm::/topic.htm>window", compared as Windows
// compares file names.
WString HelpFileOf(const WString& text) {
  size_t end = text.find(u"::");
  end = std::min(end, text.find(u'>'));
  WString file = text.substr(0, end);
  for (WCHAR& c : file)
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
  return file;
}

// The window that stands for the help window of the file: the caller of the
// last display call of that file since the last HH_CLOSE_ALL.
HWND OpenHelpWindow(const WString& text) {
  const WString file = HelpFileOf(text);
  const std::vector<pal::HtmlHelpCall> calls = HelpCalls::Get().Calls();
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->command == HH_CLOSE_ALL) return nullptr;
    if (IsDisplayCommand(it->command) && !it->file.empty() && HelpFileOf(it->file) == file) return it->caller;
  }
  return nullptr;
}

}  // namespace

HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  if (uCommand == HH_GET_WIN_HANDLE) {
    const HWND open = pszFile != nullptr ? OpenHelpWindow(pszFile) : nullptr;
    HelpCalls::Get().Add({hwndCaller, pszFile != nullptr ? WString(pszFile) : WString(), uCommand, dwData});
    return open;
  }
  HelpCalls::Get().Add({hwndCaller, pszFile != nullptr ? WString(pszFile) : WString(), uCommand, dwData});
  switch (uCommand) {
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
    case HH_DISPLAY_SEARCH:
    case HH_HELP_CONTEXT:
      return pszFile != nullptr && *pszFile != 0 ? hwndCaller : nullptr;
    default:
      return nullptr;
  }
}

namespace pal {

std::vector<HtmlHelpCall> RecordedHtmlHelp() { return HelpCalls::Get().Calls(); }
void ClearRecordedHtmlHelp() { HelpCalls::Get().Clear(); }

namespace detail {

std::vector<ModuleExport> HhctrlExports() { return {Export("HtmlHelpW", &HtmlHelpW)}; }

}  // namespace detail
}  // namespace pal
