#pragma once
// The open and save file dialogs of the user interface: the shell's
// item-based dialogs from Windows 6.0 on, the classic common dialogs
// before. A caller fills one object on the stack, shows it once and gets
// the chosen file as its folder (ending with a backslash) and its name.
// The dialogs never move the process's current directory: the folder of
// the last choice is kept in the object instead.

#include <string>
#include <utility>
#include <vector>

#include <commdlg.h>
#include <shobjidl.h>
#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otpf {

using FileFilters = std::vector<std::pair<WString, WString>>;  // description, pattern

// The classic dialog's parameter block with the buffers it points into.
struct OpenFileNameBuffers {
  static constexpr size_t kChars = 260;
  OPENFILENAMEW ofn{};
  WCHAR file[kChars] = {};
  WCHAR fileTitle[kChars] = {};
  WCHAR title[kChars] = {};
  WCHAR folder[kChars] = {};
  // Sized from the filters: every description and pattern with its null,
  // and the final null.
  std::vector<WCHAR> filter;

  // What both classic dialogs are given: the owner, flags (the process's
  // current folder never moves), title, start folder and filters.
  void Fill(HWND owner, DWORD flags, const WString& titleText, const WString& startFolder, const FileFilters& filters);
};

class CCommOpenFileDlg {
 public:
  CCommOpenFileDlg(HWND owner, IDataMgr* dataMgr, bool createFolders = false)
      : m_owner(owner), m_dataMgr(dataMgr), m_createFolders(createFolders) {}
  virtual ~CCommOpenFileDlg() = default;
  CCommOpenFileDlg(const CCommOpenFileDlg&) = delete;
  CCommOpenFileDlg& operator=(const CCommOpenFileDlg&) = delete;

  virtual void SetTitle(const WString& title) { m_title = title; }
  virtual void SetFolder(const WString& path) { m_folder = path; }
  virtual void SetFlags(DWORD flags) { m_flags = flags; }
  virtual void AddFilter(const WString& description, const WString& pattern) {
    m_filters.emplace_back(description, pattern);
  }
  // True with both outputs filled when the user chose a file; false, and
  // both untouched, otherwise.
  virtual bool Show(WString& folder, WString& fileName);
  // True when the path names a directory; otherwise it is replaced by the
  // current directory, or, when the missing folders are to be made and one
  // cannot be, by the user's documents folder.
  virtual bool PrepareFolder(WString& path);
  virtual bool ShowClassic(WString& folder, WString& fileName);
  virtual bool ShowItemDialog(WString& folder, WString& fileName);
  virtual void FillOpenFileName(OpenFileNameBuffers& buffers);
  // False, with the dialog released, when no folder item can be made.
  virtual bool ConfigureItemDialog(IFileOpenDialog* dialog);

  const WString& GetFolder() const { return m_folder; }
  DWORD GetFlags() const { return m_flags; }

 protected:
  HWND m_owner;
  IDataMgr* m_dataMgr;
  WString m_title;
  WString m_folder;
  FileFilters m_filters;
  DWORD m_flags = 0;
  bool m_createFolders;
};

class CCommSaveFileDlg {
 public:
  CCommSaveFileDlg(HWND owner, IDataMgr* dataMgr) : m_owner(owner), m_dataMgr(dataMgr) {}
  virtual ~CCommSaveFileDlg() = default;
  CCommSaveFileDlg(const CCommSaveFileDlg&) = delete;
  CCommSaveFileDlg& operator=(const CCommSaveFileDlg&) = delete;

  virtual void SetTitle(const WString& title) { m_title = title; }
  virtual void SetFileName(const WString& name) { m_fileName = name; }
  virtual void SetFolder(const WString& path) { m_folder = path; }
  virtual void SetFlags(DWORD flags) { m_flags = flags; }
  virtual void AddFilter(const WString& description, const WString& pattern) {
    m_filters.emplace_back(description, pattern);
  }
  virtual void SetDefaultExtension(const WString& extension) { m_defaultExtension = extension; }
  virtual bool Show(WString& folder, WString& fileName);
  // Makes the missing folders; a folder that cannot be made is replaced by
  // the user's documents folder. Always true.
  virtual bool PrepareFolder(WString& path);
  virtual bool ShowClassic(WString& folder, WString& fileName);
  virtual bool ShowItemDialog(WString& folder, WString& fileName);

  const WString& GetFolder() const { return m_folder; }

 protected:
  HWND m_owner;
  IDataMgr* m_dataMgr;
  WString m_title;
  WString m_fileName;
  WString m_folder;
  WString m_defaultExtension;
  FileFilters m_filters;
  DWORD m_flags = 0;
};

// The item dialog's options for a classic dialog's flags: only the flags
// that mean the same in both sets carry over; the dialog always asks for
// file-system items and leaves the current directory alone.
FILEOPENDIALOGOPTIONS ItemDialogOptions(DWORD classicFlags);

// The folder and the file name with exactly one separator between them.
WString JoinFolderAndName(const WString& folder, const WString& name);

}  // namespace Otpf
