/*
 * Runs the Open and Save file dialogs and hands back the chosen folder and name separately. Show
 * takes the COM item dialog on Vista or later and the classic common dialog before that. Both
 * routes first pass a copy of m_folder through PrepareFolder, which may create the folder or put
 * another in its place. The caller's strings and m_folder are written after a choice has been made
 * and split, so a cancelled or failed dialog leaves them as they were, and a successful one starts
 * the next dialog in its folder. The item dialogs need COM to be initialised on the calling
 * thread.
 */
#include "ui/controls/CommFileDlg.h"

#include <algorithm>
#include <initializer_list>

#include <objbase.h>
#include <shlobj.h>
#include "pf/common/ProcessEnvironment.h"
#include "pf/model/SharedFolders.h"
#include "ui/display/DspDlg.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace commfile {

// Classic flags whose item-dialog option has the same meaning (and, as it
// happens, the same value); every other classic bit means something else
// there or nothing at all.
struct FlagMapping {
  DWORD classic;
  FILEOPENDIALOGOPTIONS item;
};
constexpr FlagMapping kFileDialogFlagMap[] = {
    {OFN_OVERWRITEPROMPT, FOS_OVERWRITEPROMPT},   {OFN_NOCHANGEDIR, FOS_NOCHANGEDIR},
    {OFN_NOVALIDATE, FOS_NOVALIDATE},             {OFN_ALLOWMULTISELECT, FOS_ALLOWMULTISELECT},
    {OFN_PATHMUSTEXIST, FOS_PATHMUSTEXIST},       {OFN_FILEMUSTEXIST, FOS_FILEMUSTEXIST},
    {OFN_CREATEPROMPT, FOS_CREATEPROMPT},         {OFN_SHAREAWARE, FOS_SHAREAWARE},
    {OFN_NOREADONLYRETURN, FOS_NOREADONLYRETURN}, {OFN_NOTESTFILECREATE, FOS_NOTESTFILECREATE},
    {OFN_NODEREFERENCELINKS, FOS_NODEREFERENCELINKS}, {OFN_DONTADDTORECENT, FOS_DONTADDTORECENT},
    {OFN_FORCESHOWHIDDEN, FOS_FORCESHOWHIDDEN},
};

bool IsDirectory(const WString& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The failure value has every bit set, so without the first test a missing path would pass as a
  // directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

WString CurrentDirectory() {
  // Asked without a buffer, the call returns the size with the terminator; the second call returns
  // the length without it. For C:\Temp that is 8, then 7. A second result not below the first
  // means the directory changed to a longer one in between, and the text becomes empty.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  WString text(needed, u'\0');
  const DWORD length = GetCurrentDirectoryW(needed, text.data());
  text.resize(length < needed ? length : 0);
  return text;
}

bool IsSlash(WCHAR c) { return c == u'\\' || c == u'/'; }

// Makes each missing folder of the path, parents first; false at the first
// that cannot be made.
bool MakeFolders(const WString& path) {
  if (path.empty()) return false;  // no folder can have that name
  // Runs one step past the last character so that the final folder is handled without a trailing
  // slash. C:\a\b gives the prefixes C:, which is skipped, then C:\a and C:\a\b.
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size() && !IsSlash(path[at])) continue;
    const WString prefix = path.substr(0, at);
    // Nothing to make for the empty start of a rooted or UNC path, or a drive.
    if (prefix.empty() || IsSlash(prefix.back()) || (prefix.size() == 2 && prefix[1] == u':')) continue;
    if (IsDirectory(prefix)) continue;
    // The second look covers a folder that someone else made between the check above and this
    // call.
    if (!CreateDirectoryW(prefix.c_str(), nullptr) && !IsDirectory(prefix)) return false;
  }
  return true;
}

void UseDocumentsFolder(WString& path) {
  WString documents;
  GetMyDocumentsFolder(documents);
  path = documents;
}

// A chosen path as its folder (drive and directory, with the trailing
// backslash) and its name with extension; false for a path without a name.
bool SplitChosenPath(const WString& path, WString& folder, WString& name) {
  const size_t cut = path.find_last_of(u"\\/:");
  const WString tail = cut == WString::npos ? path : path.substr(cut + 1);
  if (tail.empty()) return false;
  folder = cut == WString::npos ? WString() : path.substr(0, cut + 1);
  name = tail;
  return true;
}

// A relative start folder below the current directory, with every run of
// separators made one backslash; the current directory when that is no
// directory.
WString ResolveRelativeFolder(const WString& folder) {
  const WString current = CurrentDirectory();
  const WString combined = current + u"\\" + (folder == u"/" ? WString(u"\\") : folder);
  WString collapsed;
  for (WCHAR c : combined) {
    if (IsSlash(c)) {
      if (!collapsed.empty() && collapsed.back() == u'\\') continue;
      c = u'\\';
    }
    collapsed += c;
  }
  return IsDirectory(collapsed) ? collapsed : current;
}

using CreateItemFn = HRESULT (*)(LPCWSTR, void*, REFIID, void**);

// A shell item for each folder in turn until one can be made; null when
// the shell cannot be loaded or no item is made.
IShellItem* MakeFolderItem(std::initializer_list<WString> folders) {
  HMODULE shell = nullptr;
  {
    CModuleActCtxScope context;
    shell = LoadLibraryExW(W("Shell32.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (shell == nullptr) return nullptr;
  IShellItem* item = nullptr;
  const auto create = reinterpret_cast<CreateItemFn>(GetProcAddress(shell, "SHCreateItemFromParsingName"));
  if (create != nullptr) {
    // The first folder the shell accepts wins and empty ones are passed over. The caller owns the
    // returned item and must release it.
    for (const WString& folder : folders) {
      if (!folder.empty() &&
          SUCCEEDED(create(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item))) &&
          item != nullptr)
        break;
      item = nullptr;
    }
  }
  FreeLibrary(shell);
  return item;
}

std::vector<COMDLG_FILTERSPEC> FilterSpecs(const FileFilters& filters) {
  std::vector<COMDLG_FILTERSPEC> specs;
  specs.reserve(filters.size());
  // The specs hold pointers into the filter strings, so the loop must bind by reference, and the
  // filters must outlive the result unchanged.
  for (const auto& [description, pattern] : filters) specs.push_back({description.c_str(), pattern.c_str()});
  return specs;
}

// Copies as much of the text as fits with its terminator.
void CopyText(const WString& text, WCHAR* buffer, size_t size) {
  // The size must be at least 1, since size - 1 would wrap at zero. A size of 4 keeps three
  // characters and the terminator.
  const size_t count = std::min(text.size(), size - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
}

// Builds the double-null-terminated list the classic dialogs expect: description, null, pattern,
// null for each filter, then the closing nulls.
std::vector<WCHAR> FilterText(const FileFilters& filters) {
  std::vector<WCHAR> text;
  for (const auto& [description, pattern] : filters) {
    text.insert(text.end(), description.begin(), description.end());
    text.push_back(0);
    text.insert(text.end(), pattern.begin(), pattern.end());
    text.push_back(0);
  }
  text.push_back(0);
  text.push_back(0);  // an empty list still ends in two nulls
  return text;
}

// The confirmed item's file-system path split into folder and name; false
// for an item outside the file system.
bool TakeResult(IFileDialog* dialog, WString& folder, WString& name) {
  IShellItem* item = nullptr;
  if (FAILED(dialog->GetResult(&item)) || item == nullptr) return false;
  LPWSTR path = nullptr;
  bool taken = false;
  // An item outside the file system has no such path, so the call fails and taken stays false. The
  // returned text belongs to the caller and is freed with CoTaskMemFree.
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
    taken = SplitChosenPath(path, folder, name);
    CoTaskMemFree(path);
  }
  item->Release();
  return taken;
}

template <class Fn>
Fn BindCommonDialog(HMODULE module, const char* name) {
  return module != nullptr ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

using FileNameFn = BOOL (*)(LPOPENFILENAMEW);
using ExtendedErrorFn = DWORD (*)();

// Runs a classic dialog inside the plug-in's activation context.
BOOL RunClassic(const char* entry, OPENFILENAMEW& ofn, bool fetchError) {
  // Declared first so that the context covers loading the library and the whole time the dialog is
  // open, and ends after the library is released.
  CModuleActCtxScope context;
  HMODULE module = LoadLibraryW(W("Comdlg32.dll"));
  const auto show = BindCommonDialog<FileNameFn>(module, entry);
  BOOL chosen = show != nullptr ? show(&ofn) : FALSE;
  if (!chosen && fetchError) {
    const auto error = BindCommonDialog<ExtendedErrorFn>(module, "CommDlgExtendedError");
    if (error != nullptr) error();  // fetched to clear it; the dialog reports nothing
  }
  if (module != nullptr) FreeLibrary(module);
  return chosen;
}

}  // namespace commfile
}  // namespace


FILEOPENDIALOGOPTIONS ItemDialogOptions(DWORD classicFlags) {
  // These two are set whatever the caller asks for. The first keeps the choice to items with a
  // file-system path, which TakeResult needs.
  FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  for (const commfile::FlagMapping& row : commfile::kFileDialogFlagMap)
    if (classicFlags & row.classic) options |= row.item;
  return options;
}

// Open ----------------------------------------------------------------------

bool CCommOpenFileDlg::Show(WString& folder, WString& fileName) {
  return IsVistaOrGreater() ? ShowItemDialog(folder, fileName) : ShowClassic(folder, fileName);
}

// True means just that the path was already a directory. On false it may have been created, or
// replaced by the documents folder or the current directory, so callers go on with the path and
// not with the result.
bool CCommOpenFileDlg::PrepareFolder(WString& path) {
  if (commfile::IsDirectory(path)) return true;
  if (!m_createFolders) {
    path = commfile::CurrentDirectory();
    return false;
  }
  if (!commfile::MakeFolders(path)) commfile::UseDocumentsFolder(path);
  return false;
}

// The structure points into this object's own buffers, so the object must stay where it is until
// the dialog has returned and its results have been read.
void OpenFileNameBuffers::Fill(HWND owner, DWORD flags, const WString& titleText, const WString& startFolder,
                               const FileFilters& filters) {
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = owner;
  ofn.lpstrFile = file;
  ofn.nMaxFile = kChars;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = kChars;
  ofn.Flags = flags | OFN_NOCHANGEDIR;
  commfile::CopyText(titleText, title, kChars);
  ofn.lpstrTitle = title;
  commfile::CopyText(startFolder, folder, kChars);
  ofn.lpstrInitialDir = folder;
  // Kept as a member because the structure holds just a pointer to the text.
  filter = commfile::FilterText(filters);
  ofn.lpstrFilter = filter.data();
  // Filters are counted from 1; 0 would mean the custom filter.
  ofn.nFilterIndex = 1;
}

void CCommOpenFileDlg::FillOpenFileName(OpenFileNameBuffers& buffers) {
  // A copy, so that a substituted start folder does not overwrite the remembered one before a
  // choice is made.
  WString folder = m_folder;
  PrepareFolder(folder);
  buffers.Fill(m_owner, m_flags, m_title, folder, m_filters);
}

bool CCommOpenFileDlg::ShowClassic(WString& folder, WString& fileName) {
  OpenFileNameBuffers buffers;
  FillOpenFileName(buffers);
  if (!commfile::RunClassic("GetOpenFileNameW", buffers.ofn, false)) return false;
  const WString path(buffers.file);
  // nFileOffset is where the name starts: 8 in C:\docs\a.txt, which gives the folder C:\docs\.
  // When several files are picked in an Explorer-style dialog, the buffer's first string is just
  // C:\docs, of length 7, so the offset 8 lies past it and the result is refused.
  if (buffers.ofn.nFileOffset == 0 || buffers.ofn.nFileOffset > path.size() || buffers.fileTitle[0] == 0) return false;
  folder = path.substr(0, buffers.ofn.nFileOffset);
  fileName = buffers.fileTitle;
  m_folder = folder;
  return true;
}

bool CCommOpenFileDlg::ConfigureItemDialog(IFileOpenDialog* dialog) {
  if (!m_filters.empty()) {
    const std::vector<COMDLG_FILTERSPEC> specs = commfile::FilterSpecs(m_filters);
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  }
  WString folder = m_folder;
  PrepareFolder(folder);
  // A path without a colon has no drive and is taken as relative to the current directory, because
  // the shell item needs a full path.
  if (folder.find(u':') == WString::npos) folder = commfile::ResolveRelativeFolder(folder);
  IShellItem* item = commfile::MakeFolderItem({folder, commfile::CurrentDirectory()});
  if (item == nullptr) {
    // On failure the dialog is released here, so the caller must not touch it again; on success it
    // still belongs to the caller.
    dialog->Release();
    return false;
  }
  if (SUCCEEDED(dialog->SetFolder(item))) {
    dialog->SetTitle(m_title.c_str());
    dialog->SetOptions(ItemDialogOptions(m_flags));
  }
  item->Release();
  return true;
}

bool CCommOpenFileDlg::ShowItemDialog(WString& folder, WString& fileName) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog))) ||
      dialog == nullptr)
    return false;
  if (!ConfigureItemDialog(dialog)) return false;
  WString chosenFolder;
  WString chosenName;
  // Cancelling comes back from Show as a failure code, so TakeResult runs just after a confirmed
  // choice.
  const bool chosen = SUCCEEDED(dialog->Show(m_owner)) && commfile::TakeResult(dialog, chosenFolder, chosenName);
  dialog->Release();
  if (!chosen) return false;
  folder = chosenFolder;
  fileName = chosenName;
  m_folder = chosenFolder;
  return true;
}

// Save ----------------------------------------------------------------------

bool CCommSaveFileDlg::Show(WString& folder, WString& fileName) {
  return IsVistaOrGreater() ? ShowItemDialog(folder, fileName) : ShowClassic(folder, fileName);
}

// Unlike the Open dialog, this one creates a missing folder without asking a setting, and falls
// back to the documents folder. The result is true in either case.
bool CCommSaveFileDlg::PrepareFolder(WString& path) {
  if (commfile::IsDirectory(path)) return true;
  if (!commfile::MakeFolders(path)) commfile::UseDocumentsFolder(path);
  return true;
}

bool CCommSaveFileDlg::ShowClassic(WString& folder, WString& fileName) {
  OpenFileNameBuffers buffers;
  WString start = m_folder;
  PrepareFolder(start);
  buffers.Fill(m_owner, m_flags, m_title, start, m_filters);
  // The file buffer serves both ways: it carries the suggested name in and the chosen path out. A
  // name that is too long is cut to fit.
  commfile::CopyText(m_fileName, buffers.file, OpenFileNameBuffers::kChars);
  OPENFILENAMEW& ofn = buffers.ofn;
  // Points into the member string, which stays unchanged while the dialog is open. Left unset when
  // empty, so that no extension is added.
  if (!m_defaultExtension.empty()) ofn.lpstrDefExt = m_defaultExtension.c_str();
  if (!commfile::RunClassic("GetSaveFileNameW", ofn, true)) return false;
  const WString path(buffers.file);
  if (ofn.nFileOffset == 0 || ofn.nFileOffset > path.size() || buffers.fileTitle[0] == 0) return false;
  folder = path.substr(0, ofn.nFileOffset);
  fileName = buffers.fileTitle;
  m_folder = folder;
  return true;
}

bool CCommSaveFileDlg::ShowItemDialog(WString& folder, WString& fileName) {
  IFileSaveDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                              reinterpret_cast<void**>(&dialog))) ||
      dialog == nullptr)
    return false;
  if (!m_filters.empty()) {
    const std::vector<COMDLG_FILTERSPEC> specs = commfile::FilterSpecs(m_filters);
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  }
  if (!m_defaultExtension.empty()) dialog->SetDefaultExtension(m_defaultExtension.c_str());
  WString start = m_folder;
  PrepareFolder(start);
  // There is no second folder to fall back on here: if the shell cannot make an item for the
  // prepared folder, the dialog is not shown.
  IShellItem* item = commfile::MakeFolderItem({start});
  if (item == nullptr) {
    dialog->Release();
    return false;
  }
  dialog->SetFolder(item);
  item->Release();
  dialog->SetTitle(m_title.c_str());
  if (!m_fileName.empty()) dialog->SetFileName(m_fileName.c_str());
  FILEOPENDIALOGOPTIONS options = 0;
  // SetOptions replaces the whole set, so the dialog's own defaults are read first and kept.
  if (SUCCEEDED(dialog->GetOptions(&options))) dialog->SetOptions(options | FOS_FORCEFILESYSTEM);
  WString chosenFolder;
  WString chosenName;
  const bool chosen = SUCCEEDED(dialog->Show(m_owner)) && commfile::TakeResult(dialog, chosenFolder, chosenName);
  dialog->Release();
  if (!chosen) return false;
  folder = chosenFolder;
  fileName = chosenName;
  m_folder = chosenFolder;
  return true;
}

WString JoinFolderAndName(const WString& folder, const WString& name) {
  const size_t folderEnd = folder.find_last_not_of(u"\\/");
  const size_t nameStart = name.find_first_not_of(u"\\/");
  const WString head = folderEnd == WString::npos ? WString() : folder.substr(0, folderEnd + 1);
  const WString tail = nameStart == WString::npos ? WString() : name.substr(nameStart);
  if (head.empty()) return tail;
  return head + u"\\" + tail;
}

}  // namespace Otpf
