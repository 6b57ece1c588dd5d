// The built-in "hhctrl.ocx": HtmlHelpW shows no help window in the stand-in;
// each call is recorded. The display commands answer a window handle (the
// caller's, which stands for the help window), HH_CLOSE_ALL and the rest null.

#include <mutex>

#include "pal/base/immortal.h"
#include "pal/base/module_internal.h"
#include "pal/hhctrl/helprecorder.h"
#include <htmlhelp.h>

namespace {

struct HelpCalls {
  std::mutex lock;
  std::vector<pal::HtmlHelpCall> calls;
};

HelpCalls& Calls() {
  static pal::detail::Immortal<HelpCalls> calls;
  return calls.Get();
}

}  // namespace

HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  {
    HelpCalls& calls = Calls();
    std::lock_guard guard(calls.lock);
    calls.calls.push_back({hwndCaller, pszFile != nullptr ? WString(pszFile) : WString(), uCommand, dwData});
  }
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

std::vector<HtmlHelpCall> RecordedHtmlHelp() {
  HelpCalls& calls = Calls();
  std::lock_guard guard(calls.lock);
  return calls.calls;
}

void ClearRecordedHtmlHelp() {
  HelpCalls& calls = Calls();
  std::lock_guard guard(calls.lock);
  calls.calls.clear();
}

namespace detail {

std::vector<ModuleExport> HhctrlExports() { return {Export("HtmlHelpW", &HtmlHelpW)}; }

}  // namespace detail
}  // namespace pal
