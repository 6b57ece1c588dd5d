// ShellExecuteW starts nothing in the stand-in: the call is recorded and
// answered as Windows answers for the file named.

#include "pal/base/callrecorder.h"
#include "pal/shell32/shellrecorder.h"
#include <shellapi.h>
#include <winbase.h>

namespace {

using ShellCalls = pal::detail::CallRecorder<pal::ShellExecuteCall>;

WString Text(LPCWSTR text) { return text != nullptr ? WString(text) : WString(); }

}  // namespace

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd) {
  pal::ShellExecuteCall call{hwnd, Text(lpOperation), Text(lpFile), Text(lpParameters), Text(lpDirectory), nShowCmd, 0};
  const DWORD attributes = lpFile != nullptr ? GetFileAttributesW(lpFile) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    call.answer = SE_ERR_FNF;
    SetLastError(ERROR_FILE_NOT_FOUND);
  } else {
    // What Windows answers on success: a value above 32 that is no handle.
    call.answer = 42;
  }
  const INT_PTR answer = call.answer;
  ShellCalls::Get().Add(std::move(call));
  return reinterpret_cast<HINSTANCE>(answer);
}

namespace pal {

std::vector<ShellExecuteCall> RecordedShellExecutes() { return ShellCalls::Get().Calls(); }
void ClearRecordedShellExecutes() { ShellCalls::Get().Clear(); }

}  // namespace pal
