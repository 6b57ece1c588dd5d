#pragma once
// Stand-in only: what ShellExecuteW was asked, in order, for tests.

#include <vector>

#include <wintypes.h>

namespace pal {

struct ShellExecuteCall {
  HWND owner = nullptr;
  WString verb;  // empty for the default verb
  WString file;
  WString parameters;
  WString directory;
  INT show = 0;
  INT_PTR answer = 0;
};

// The calls of the process since the last clear.
std::vector<ShellExecuteCall> RecordedShellExecutes();
void ClearRecordedShellExecutes();

}  // namespace pal
