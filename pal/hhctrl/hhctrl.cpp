// The built-in "hhctrl.ocx": HtmlHelpW shows no help window in the stand-in;
// each call is recorded. The display commands answer a window handle (the
// caller's, which stands for the help window), HH_CLOSE_ALL and the rest null.

#include "pal/base/callrecorder.h"
#include "pal/base/module_internal.h"
#include "pal/hhctrl/helprecorder.h"
#include <htmlhelp.h>

namespace {

using HelpCalls = pal::detail::CallRecorder<pal::HtmlHelpCall>;

}  // namespace

HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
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
