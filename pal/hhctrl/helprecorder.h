#pragma once
// Stand-in only: what HtmlHelpW was asked, in order, for tests.

#include <vector>

#include <wintypes.h>

namespace pal {

struct HtmlHelpCall {
  HWND caller = nullptr;
  WString file;  // "help.chm::/topic.htm>window" as given
  UINT command = 0;
  DWORD_PTR data = 0;
};

std::vector<HtmlHelpCall> RecordedHtmlHelp();
void ClearRecordedHtmlHelp();

}  // namespace pal
