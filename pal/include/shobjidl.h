#pragma once
// The shell's item-based file dialogs and shell items. The stand-in serves
// the file-open and file-save dialog classes in-process through
// CoCreateInstance; the person at the dialog is the thread's scripted user
// (pal/user32/scripteduser.h), who picks a queued file or cancels.

#include <objbase.h>
#include <unknwn.h>
#include <wintypes.h>

// {DC1C5A9C-E88A-4DDE-A5A1-60F82A20AEF7}
DEFINE_GUID(CLSID_FileOpenDialog, 0xdc1c5a9c, 0xe88a, 0x4dde, 0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7);
// {C0B4E2F3-BA21-4773-8DBA-335EC946EB8B}
DEFINE_GUID(CLSID_FileSaveDialog, 0xc0b4e2f3, 0xba21, 0x4773, 0x8d, 0xba, 0x33, 0x5e, 0xc9, 0x46, 0xeb, 0x8b);
// {43826D1E-E718-42EE-BC55-A1E261C37BFE}
DEFINE_GUID(IID_IShellItem, 0x43826d1e, 0xe718, 0x42ee, 0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe);
// {B4DB1657-70D7-485E-8E3E-6FCB5A5C1802}
DEFINE_GUID(IID_IModalWindow, 0xb4db1657, 0x70d7, 0x485e, 0x8e, 0x3e, 0x6f, 0xcb, 0x5a, 0x5c, 0x18, 0x02);
// {42F85136-DB7E-439C-85F1-E4075D135FC8}
DEFINE_GUID(IID_IFileDialog, 0x42f85136, 0xdb7e, 0x439c, 0x85, 0xf1, 0xe4, 0x07, 0x5d, 0x13, 0x5f, 0xc8);
// {D57C7288-D4AD-4768-BE02-9D969532D960}
DEFINE_GUID(IID_IFileOpenDialog, 0xd57c7288, 0xd4ad, 0x4768, 0xbe, 0x02, 0x9d, 0x96, 0x95, 0x32, 0xd9, 0x60);
// {84BCCD23-5FDE-4CDB-AEA4-AF64B83D78AB}
DEFINE_GUID(IID_IFileSaveDialog, 0x84bccd23, 0x5fde, 0x4cdb, 0xae, 0xa4, 0xaf, 0x64, 0xb8, 0x3d, 0x78, 0xab);



// How a shell item names itself.
enum SIGDN : int {
  SIGDN_NORMALDISPLAY = 0,
  SIGDN_PARENTRELATIVEPARSING = static_cast<int>(0x80018001),
  SIGDN_DESKTOPABSOLUTEPARSING = static_cast<int>(0x80028000),
  SIGDN_FILESYSPATH = static_cast<int>(0x80058000),
};

using SFGAOF = ULONG;
constexpr SFGAOF SFGAO_FOLDER = 0x20000000;
constexpr SFGAOF SFGAO_FILESYSTEM = 0x40000000;

// The stand-in's items bind to nothing: BindToHandler answers E_NOTIMPL.
struct IShellItem : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BindToHandler(void* pbc, REFGUID bhid, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParent(IShellItem** ppsi) = 0;
  // The name in a block of the task allocator (CoTaskMemFree). An item
  // outside the file system has no SIGDN_FILESYSPATH: E_INVALIDARG.
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF sfgaoMask, SFGAOF* psfgaoAttribs) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(IShellItem* psi, DWORD hint, int* piOrder) = 0;

 protected:
  ~IShellItem() = default;
};

// A file-system path (drive-letter or UNC) names a file-system item, which
// need not exist: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it does
// not. A shell namespace name ("::{guid}") names an item outside the file
// system. E_INVALIDARG for a null or empty name.
HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, void* pbc, REFIID riid, void** ppv);

struct COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;
};

// Options of the item dialogs.
using FILEOPENDIALOGOPTIONS = DWORD;
constexpr DWORD FOS_OVERWRITEPROMPT = 0x2;
constexpr DWORD FOS_STRICTFILETYPES = 0x4;
constexpr DWORD FOS_NOCHANGEDIR = 0x8;
constexpr DWORD FOS_PICKFOLDERS = 0x20;
constexpr DWORD FOS_FORCEFILESYSTEM = 0x40;
constexpr DWORD FOS_ALLNONSTORAGEITEMS = 0x80;
constexpr DWORD FOS_NOVALIDATE = 0x100;
constexpr DWORD FOS_ALLOWMULTISELECT = 0x200;
constexpr DWORD FOS_PATHMUSTEXIST = 0x800;
constexpr DWORD FOS_FILEMUSTEXIST = 0x1000;
constexpr DWORD FOS_CREATEPROMPT = 0x2000;
constexpr DWORD FOS_SHAREAWARE = 0x4000;
constexpr DWORD FOS_NOREADONLYRETURN = 0x8000;
constexpr DWORD FOS_NOTESTFILECREATE = 0x10000;
constexpr DWORD FOS_HIDEMRUPLACES = 0x20000;
constexpr DWORD FOS_HIDEPINNEDPLACES = 0x40000;
constexpr DWORD FOS_NODEREFERENCELINKS = 0x100000;
constexpr DWORD FOS_DONTADDTORECENT = 0x2000000;
constexpr DWORD FOS_FORCESHOWHIDDEN = 0x10000000;
constexpr DWORD FOS_DEFAULTNOMINIMODE = 0x20000000;

struct IModalWindow : IUnknown {
  // S_OK when the person confirmed a choice; HRESULT_FROM_WIN32(ERROR_CANCELLED)
  // when they cancelled.
  virtual HRESULT STDMETHODCALLTYPE Show(HWND hwndOwner) = 0;

 protected:
  ~IModalWindow() = default;
};

// Events, filters and property stores are not served: Advise, SetFilter
// and the save dialog's property calls answer E_NOTIMPL.
struct IFileDialog : IModalWindow {
  virtual HRESULT STDMETHODCALLTYPE SetFileTypes(UINT cFileTypes, const COMDLG_FILTERSPEC* rgFilterSpec) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT iFileType) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* piFileType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(void* pfde, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* pfos) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* psi) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* psi) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR pszTitle) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR pszText) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR pszLabel) = 0;
  // The confirmed item; E_UNEXPECTED before a confirmed Show.
  virtual HRESULT STDMETHODCALLTYPE GetResult(IShellItem** ppsi) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPlace(IShellItem* psi, int fdap) = 0;
  // Without its leading period; appended to a typed name that has no
  // extension.
  virtual HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR pszDefaultExtension) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(HRESULT hr) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearClientData() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFilter(void* pFilter) = 0;

 protected:
  ~IFileDialog() = default;
};

struct IFileOpenDialog : IFileDialog {
  virtual HRESULT STDMETHODCALLTYPE GetResults(void** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelectedItems(void** ppsai) = 0;

 protected:
  ~IFileOpenDialog() = default;
};

struct IFileSaveDialog : IFileDialog {
  virtual HRESULT STDMETHODCALLTYPE SetSaveAsItem(IShellItem* psi) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperties(void* pStore) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCollectedProperties(void* pList, BOOL fAppendDefault) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperties(void** ppStore) = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyProperties(IShellItem* psi, void* pStore, HWND hwnd, void* pSink) = 0;

 protected:
  ~IFileSaveDialog() = default;
};
