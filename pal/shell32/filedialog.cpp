// The shell's item-based file dialogs and shell items. Nothing is drawn: a
// dialog records what it shows and takes the scripted user's pick.

#include <atomic>
#include <string>
#include <vector>

#include "pal/base/callrecorder.h"
#include "pal/base/module_internal.h"
#include "pal/base/path.h"
#include "pal/shell32/filedialogs.h"
#include "pal/user32/scripteduser.h"
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winbase.h>

namespace {

using Shown = pal::detail::CallRecorder<pal::FileDialogShown>;

// The name needs something after the two colons, so "::" alone does not count.
bool IsNamespaceName(WStringView name) { return name.size() > 2 && name[0] == u':' && name[1] == u':'; }

// Accepts a drive path with a separator, such as "C:\a", or one starting with two separators.
// "C:a" and "\a" are refused because they depend on the current directory or drive.
bool IsFullFileSystemPath(WStringView path) {
  return (path.size() >= 3 && path[1] == u':' && pal::path::IsSeparator(path[2])) ||
         (path.size() >= 2 && pal::path::IsSeparator(path[0]) && pal::path::IsSeparator(path[1]));
}

// The caller owns the block and frees it with CoTaskMemFree. Empty text still yields a block
// holding just the terminator, so null means that allocation failed.
LPWSTR TaskCopy(const WString& text) {
  auto* block = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (block == nullptr) return nullptr;
  std::copy(text.begin(), text.end(), block);
  block[text.size()] = 0;
  return block;
}

WString CurrentDirectory() {
  WCHAR buffer[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small;
  // both cases end as an empty string.
  return length > 0 && length <= MAX_PATH ? WString(buffer, length) : WString();
}

// One shell item: a file-system path, or a name of the shell namespace.
class ShellItem final : public IShellItem {
 public:
  // The reference count starts at 1, so whoever creates an item owns that reference and must
  // release it or pass it on.
  ShellItem(WString name, bool fileSystem) : m_name(std::move(name)), m_fileSystem(fileSystem) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItem) {
      *ppv = static_cast<IShellItem*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because m_refs no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE BindToHandler(void*, REFGUID, REFIID, void** ppv) override {
    if (ppv != nullptr) *ppv = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetParent(IShellItem** ppsi) override {
    if (ppsi == nullptr) return E_POINTER;
    *ppsi = nullptr;
    // Cuts at the last separator: "C:\dir\a.txt" gives "C:\dir". A name that ends in a separator,
    // such as "C:\", has no parent here, and neither does a namespace name.
    const size_t cut = m_name.find_last_of(u"\\/");
    if (!m_fileSystem || cut == WString::npos || cut + 1 >= m_name.size()) return E_FAIL;
    WString parent = m_name.substr(0, cut);
    // "C:\a.txt" is cut to "C:", which would mean the drive's current directory, so the separator
    // is put back to name the root.
    if (parent.size() == 2 && parent[1] == u':') parent += u'\\';
    *ppsi = new ShellItem(std::move(parent), true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) override {
    if (ppszName == nullptr) return E_POINTER;
    *ppszName = nullptr;
    WString text;
    switch (sigdnName) {
      case SIGDN_FILESYSPATH:
        // A namespace name has no path on disk, so this form is refused, while the absolute
        // parsing form works for both kinds of item.
        if (!m_fileSystem) return E_INVALIDARG;
        text = m_name;
        break;
      case SIGDN_DESKTOPABSOLUTEPARSING: text = m_name; break;
      case SIGDN_NORMALDISPLAY:
      case SIGDN_PARENTRELATIVEPARSING: {
        const size_t cut = m_name.find_last_of(u"\\/");
        // Takes the part after the last separator, so "C:\dir\a.txt" gives "a.txt". If nothing
        // follows the separator, as in "C:\", the whole name is used and the text is not left
        // empty.
        text = cut == WString::npos || cut + 1 >= m_name.size() ? m_name : m_name.substr(cut + 1);
        break;
      }
      default: return E_INVALIDARG;
    }
    *ppszName = TaskCopy(text);
    return *ppszName != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) override {
    if (psfgaoAttribs == nullptr) return E_POINTER;
    SFGAOF attributes = 0;
    if (m_fileSystem) {
      attributes |= SFGAO_FILESYSTEM;
      // The disk is queried on each call, so the folder bit follows the present state. A path that
      // has since vanished still reports SFGAO_FILESYSTEM.
      const DWORD found = GetFileAttributesW(m_name.c_str());
      if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY)) attributes |= SFGAO_FOLDER;
    }
    *psfgaoAttribs = attributes & sfgaoMask;
    // S_OK means that every requested bit is set. Asking a plain file for SFGAO_FILESYSTEM and
    // SFGAO_FOLDER returns the first bit alone, with S_FALSE.
    return *psfgaoAttribs == sfgaoMask ? S_OK : S_FALSE;
  }
  // Compares the full parsing names without regard to case and ignores the hint flags. Different
  // names are a success too, reported as S_FALSE, so callers must not test with SUCCEEDED alone.
  HRESULT STDMETHODCALLTYPE Compare(IShellItem* psi, DWORD, int* piOrder) override {
    if (psi == nullptr || piOrder == nullptr) return E_INVALIDARG;
    LPWSTR other = nullptr;
    if (FAILED(psi->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &other))) return E_FAIL;
    *piOrder = pal::path::CompareNoCase(m_name, other);
    CoTaskMemFree(other);
    return *piOrder == 0 ? S_OK : S_FALSE;
  }

  const WString& Name() const { return m_name; }

 private:
  // Private, so that an item can be destroyed only by its own Release and never lives on the
  // stack.
  ~ShellItem() = default;
  std::atomic<ULONG> m_refs{1};
  WString m_name;
  bool m_fileSystem;
};

// The state and calls that both item dialogs share.
template <class Interface>
class ItemDialog : public Interface {
 public:
  ItemDialog(const char* kind, FILEOPENDIALOGOPTIONS options, REFIID own) : m_own(own), m_options(options) {
    m_shown.kind = kind;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    // m_own is the one identifier that differs between the dialogs: an open dialog answers to
    // IID_IFileOpenDialog but refuses IID_IFileSaveDialog.
    if (riid == IID_IUnknown || riid == IID_IModalWindow || riid == IID_IFileDialog || riid == m_own) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // Runs the dialog at once, without waiting: PickFile supplies the choice, and the settings
  // gathered in m_shown are recorded with the outcome. A cancelled dialog is recorded as well,
  // with no result item. Settings must be made before this call to appear in the record.
  HRESULT STDMETHODCALLTYPE Show(HWND hwndOwner) override {
    // A dialog can be shown once; even after a cancel, a second call fails and records nothing.
    if (m_done) return E_UNEXPECTED;
    m_done = true;
    m_shown.owner = hwndOwner;
    m_shown.options = m_options;
    WString path;
    bool fileSystem = true;
    const bool picked = pal::detail::PickFile(
        m_shown.folder, m_shown.defaultExtension, (m_options & FOS_FILEMUSTEXIST) != 0,
        (m_options & FOS_PATHMUSTEXIST) != 0, (m_options & FOS_FORCEFILESYSTEM) != 0, path, fileSystem);
    if (picked) {
      // The dialog keeps the item's initial reference until its destructor releases it.
      m_result = new ShellItem(path, fileSystem);
      m_shown.chosen = path;
    }
    pal::detail::RecordFileDialog(m_shown);
    return picked ? S_OK : HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT cFileTypes, const COMDLG_FILTERSPEC* rgFilterSpec) override {
    if (rgFilterSpec == nullptr || cFileTypes == 0) return E_INVALIDARG;
    if (!m_shown.filters.empty()) return E_UNEXPECTED;  // once only
    for (UINT i = 0; i < cFileTypes; ++i) {
      const COMDLG_FILTERSPEC& filter = rgFilterSpec[i];
      if (filter.pszName == nullptr || filter.pszSpec == nullptr) return E_INVALIDARG;
      m_shown.filters.emplace_back(filter.pszName, filter.pszSpec);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT iFileType) override {
    m_typeIndex = iFileType;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* piFileType) override {
    if (piFileType == nullptr) return E_POINTER;
    *piFileType = m_typeIndex;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  // Replaces the whole set, including the defaults from the constructor. To add one flag, a caller
  // reads GetOptions first and combines the values.
  HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) override {
    m_options = fos;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* pfos) override {
    if (pfos == nullptr) return E_POINTER;
    *pfos = m_options;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* psi) override {
    if (psi == nullptr) return E_INVALIDARG;
    // The default applies only while no folder is set, so it cannot displace an earlier SetFolder,
    // whereas a later SetFolder overwrites it.
    if (m_shown.folder.empty()) return FolderOf(psi, m_shown.folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* psi) override {
    if (psi == nullptr) return E_INVALIDARG;
    return FolderOf(psi, m_shown.folder);
  }
  // Builds a new item on each call, and the caller owns it. With no folder set, the result is null
  // and E_FAIL.
  HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** ppsi) override {
    if (ppsi == nullptr) return E_POINTER;
    *ppsi = m_shown.folder.empty() ? nullptr : new ShellItem(m_shown.folder, true);
    return *ppsi != nullptr ? S_OK : E_FAIL;
  }
  // Shares GetResult's rule, so there is no selection until Show has ended with a pick.
  HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** ppsi) override { return GetResult(ppsi); }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR pszName) override {
    m_shown.fileName = pszName != nullptr ? WString(pszName) : WString();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* pszName) override {
    if (pszName == nullptr) return E_POINTER;
    *pszName = TaskCopy(m_shown.fileName);
    return *pszName != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR pszTitle) override {
    m_shown.title = pszTitle != nullptr ? WString(pszTitle) : WString();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR pszText) override {
    m_shown.okLabel = pszText != nullptr ? WString(pszText) : WString();
    return S_OK;
  }
  // Accepted so that callers carry on, but the label is not kept in the record.
  HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem** ppsi) override {
    if (ppsi == nullptr) return E_POINTER;
    *ppsi = m_result;
    if (m_result == nullptr) return E_UNEXPECTED;
    // The caller gets a reference of its own, so the item may outlive the dialog.
    m_result->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddPlace(IShellItem*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR pszDefaultExtension) override {
    m_shown.defaultExtension = pszDefaultExtension != nullptr ? WString(pszDefaultExtension) : WString();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ClearClientData() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFilter(void*) override { return E_NOTIMPL; }

 protected:
  // Virtual because Release deletes through this base class while the object is an OpenDialog or
  // SaveDialog.
  virtual ~ItemDialog() {
    if (m_result != nullptr) m_result->Release();
  }

 private:
  // Works through the interface alone, so any IShellItem will do. The folder is left as it was if
  // the item cannot give its name; otherwise the name is copied and the block freed.
  static HRESULT FolderOf(IShellItem* item, WString& folder) {
    LPWSTR path = nullptr;
    const HRESULT hr = item->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &path);
    if (FAILED(hr)) return hr;
    folder = path;
    CoTaskMemFree(path);
    return S_OK;
  }

  std::atomic<ULONG> m_refs{1};
  const GUID m_own;
  FILEOPENDIALOGOPTIONS m_options;
  // File types are numbered from 1, so a new dialog starts on the first filter.
  UINT m_typeIndex = 1;
  bool m_done = false;
  IShellItem* m_result = nullptr;
  pal::FileDialogShown m_shown;
};

class OpenDialog final : public ItemDialog<IFileOpenDialog> {
 public:
  // Both must-exist flags are on by default, so Show skips picks that name a missing file unless
  // SetOptions removes the flag.
  OpenDialog()
      : ItemDialog("item open", FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR, IID_IFileOpenDialog) {}
  HRESULT STDMETHODCALLTYPE GetResults(void** ppenum) override {
    if (ppenum != nullptr) *ppenum = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSelectedItems(void** ppsai) override {
    if (ppsai != nullptr) *ppsai = nullptr;
    return E_NOTIMPL;
  }
};

class SaveDialog final : public ItemDialog<IFileSaveDialog> {
 public:
  // Without FOS_FILEMUSTEXIST a new file name is accepted, but its folder must already exist.
  SaveDialog()
      : ItemDialog("item save", FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR,
                   IID_IFileSaveDialog) {}
  HRESULT STDMETHODCALLTYPE SetSaveAsItem(IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProperties(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCollectedProperties(void*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetProperties(void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ApplyProperties(IShellItem*, void*, HWND, void*) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, void*, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pszPath == nullptr || pszPath[0] == 0) return E_INVALIDARG;
  const WStringView name(pszPath);
  ShellItem* item = nullptr;
  // Namespace names are taken as given, with no lookup; a file-system path must be complete and
  // exist at the time of the call.
  if (IsNamespaceName(name)) {
    item = new ShellItem(WString(name), false);
  } else {
    if (!IsFullFileSystemPath(name)) return E_INVALIDARG;
    if (GetFileAttributesW(pszPath) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    item = new ShellItem(WString(name), true);
  }
  // QueryInterface adds the caller's reference and Release drops the one from creation. If the
  // interface is refused, that Release destroys the item.
  const HRESULT hr = item->QueryInterface(riid, ppv);
  item->Release();
  return hr;
}

namespace pal {

std::vector<FileDialogShown> RecordedFileDialogs() { return Shown::Get().Calls(); }
void ClearRecordedFileDialogs() { Shown::Get().Clear(); }

namespace detail {

void RecordFileDialog(FileDialogShown shown) { Shown::Get().Add(std::move(shown)); }

// Takes scripted choices in order until one is acceptable. A rejected choice is used up, much as a
// user would try again after an error message. Returns false when there is no scripted user or the
// choices run out, which Show reports as a cancel; path and fileSystem are then left untouched.
bool PickFile(WStringView folder, WStringView defaultExtension, bool fileMustExist, bool pathMustExist,
              bool fileSystemOnly, WString& path, bool& fileSystem) {
  ScriptedUser* user = GetScriptedUser();
  if (user == nullptr) return false;
  // Relative choices resolve against the dialog's folder if that is a full path; an empty folder
  // or a namespace name falls back to the current directory.
  const WString base = folder.empty() || !IsFullFileSystemPath(folder) ? CurrentDirectory() : WString(folder);
  WString choice;
  while (user->TakeFileChoice(choice)) {
    if (IsNamespaceName(choice)) {
      if (fileSystemOnly) continue;
      path = choice;
      fileSystem = false;
      return true;
    }
    pal::path::FullPath full;
    // A file needs a last name component, so a bare root is skipped, as is a choice ending in a
    // separator, which can only mean a folder.
    if (!pal::path::Resolve(choice, base, full) || full.parts.empty() || full.trailingSeparator) continue;
    WString& name = full.parts.back();
    if (!pal::path::IsValidName(name, false)) continue;
    // Since name refers into full, the change reaches the formatted path and the existence checks
    // below. With extension "txt", "report" becomes "report.txt", while "report.v2" already has a
    // dot and stays.
    if (!defaultExtension.empty() && name.find(u'.') == WString::npos) name += u"." + WString(defaultExtension);
    WString text = pal::path::Format(full);
    // Keeps the trailing separator, so the parent of "C:\a.txt" is the root "C:\" and not "C:".
    const WString parent = text.substr(0, text.find_last_of(u'\\') + 1);
    const DWORD parentAttributes = GetFileAttributesW(parent.c_str());
    if (pathMustExist && (parentAttributes == INVALID_FILE_ATTRIBUTES || !(parentAttributes & FILE_ATTRIBUTE_DIRECTORY)))
      continue;
    const DWORD attributes = GetFileAttributesW(text.c_str());
    // An existing directory is never a valid pick, not even when the file need not exist.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (fileMustExist && attributes == INVALID_FILE_ATTRIBUTES) continue;
    path = std::move(text);
    fileSystem = true;
    return true;
  }
  return false;
}

HRESULT CreateFileDialog(REFCLSID rclsid, REFIID riid, void** ppv) {
  IFileDialog* dialog = nullptr;
  if (rclsid == CLSID_FileOpenDialog) {
    dialog = new OpenDialog;
  } else if (rclsid == CLSID_FileSaveDialog) {
    dialog = new SaveDialog;
  } else {
    return REGDB_E_CLASSNOTREG;
  }
  // The same handover as for items: the caller's reference is added before the creation reference
  // is dropped, so a failed query destroys the dialog. An unknown class has already returned
  // without writing ppv.
  const HRESULT hr = dialog->QueryInterface(riid, ppv);
  dialog->Release();
  return hr;
}

std::vector<ModuleExport> Shell32Exports() {
  return {
      Export("SHCreateItemFromParsingName", &SHCreateItemFromParsingName),
      Export("SHCreateDirectoryExW", &SHCreateDirectoryExW),
      Export("SHGetFolderPathW", &SHGetFolderPathW),
  };
}

}  // namespace detail

}  // namespace pal
