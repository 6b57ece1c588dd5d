#pragma once
// Stand-in only: what the file dialogs showed, item-based and classic, in
// order, for tests; and how a chosen path is checked against the options
// both kinds share.

#include <string>
#include <utility>
#include <vector>

#include <wintypes.h>

namespace pal {

struct FileDialogShown {
  std::string kind;  // "item open", "item save", "classic open", "classic save"
  HWND owner = nullptr;
  WString title;
  WString folder;  // the folder it opened in
  WString fileName;
  WString defaultExtension;
  std::vector<std::pair<WString, WString>> filters;
  DWORD options = 0;  // FOS_* of an item dialog, OFN_* of a classic one
  WString chosen;     // the confirmed path; empty when cancelled
  WString okLabel;    // the OK button's text as the caller set it; empty: the system's own
};

std::vector<FileDialogShown> RecordedFileDialogs();
void ClearRecordedFileDialogs();

namespace detail {

void RecordFileDialog(FileDialogShown shown);

// The next file that the thread's scripted user picks that the dialog
// takes: relative to `folder`, the default extension added to a name
// without one, a missing file refused when the file must exist, a missing
// folder when the path must exist, a shell-namespace name ("::...") when
// `fileSystemOnly`. False when the person cancels (no scripted user, or no
// acceptable file left). `fileSystem` tells whether the pick is a
// file-system path.
bool PickFile(WStringView folder, WStringView defaultExtension, bool fileMustExist, bool pathMustExist,
              bool fileSystemOnly, WString& path, bool& fileSystem);

// The dialog objects of CLSID_FileOpenDialog and CLSID_FileSaveDialog, for
// CoCreateInstance: they come with the system and need no registration.
HRESULT CreateFileDialog(REFCLSID rclsid, REFIID riid, void** ppv);

}  // namespace detail

}  // namespace pal
