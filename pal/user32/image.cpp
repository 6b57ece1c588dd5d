// Images of module resources: icons as handles that stand for them.

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "pal/base/immortal.h"
#include "pal/gdi32/raster.h"
#include <resourceapi.h>
#include <winbase.h>
#include <winuser.h>

namespace {

// The icon handles given out; shared ones by module and resource name.
class IconTable {
 public:
  static IconTable& Get() {
    static pal::detail::Immortal<IconTable> table;
    return table.Get();
  }
  // `resource` names a module's icon, or a system icon by its id.
  HICON Make(const void* resource, bool shared) {
    std::lock_guard guard(m_lock);
    if (shared) {
      if (auto found = m_shared.find(resource); found != m_shared.end()) return found->second;
    }
    HICON icon = reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x7C000000u) + 8 * m_next++);
    m_live.insert(icon);
    if (shared) m_shared.emplace(resource, icon);
    else m_own.insert(icon);
    return icon;
  }
  bool IsLive(HICON icon) {
    std::lock_guard guard(m_lock);
    return m_live.count(icon) != 0;
  }
  size_t OwnCount() {
    std::lock_guard guard(m_lock);
    return m_own.size();
  }
  bool Destroy(HICON icon) {
    std::lock_guard guard(m_lock);
    if (!m_live.count(icon)) return false;
    // A shared icon lives as long as its module; destroying it is a no-op.
    if (m_own.erase(icon)) m_live.erase(icon);
    return true;
  }

 private:
  friend class pal::detail::Immortal<IconTable>;
  IconTable() = default;
  std::mutex m_lock;
  std::map<const void*, HICON> m_shared;
  std::set<HICON> m_live;
  std::set<HICON> m_own;
  ULONG_PTR m_next = 1;
};

// The system's icons by id; each stands for itself in the table, out of
// the range of any resource handle.
constexpr WORD kSystemIcons[] = {32512, 32513, 32514, 32515, 32516, 32517, 32518};

const void* SystemIconKey(LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  for (const WORD& known : kSystemIcons)
    if (known == id) return &known;
  return nullptr;
}

}  // namespace

namespace pal::detail {

bool IsLiveIcon(HICON icon) { return icon != nullptr && IconTable::Get().IsLive(icon); }

}  // namespace pal::detail

namespace pal {

size_t LiveOwnIconCount() { return IconTable::Get().OwnCount(); }

}  // namespace pal

namespace {

HANDLE LoadModuleBitmap(HINSTANCE module, LPCWSTR name) {
  HRSRC resource = module != nullptr ? FindResourceW(module, name, RT_BITMAP) : nullptr;
  if (resource == nullptr) {
    if (module == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;  // else FindResourceW set the error
  }
  HGLOBAL data = LoadResource(module, resource);
  const DWORD size = SizeofResource(module, resource);
  const auto* bytes = static_cast<const BYTE*>(LockResource(data));
  HBITMAP bitmap = pal::gdi::BitmapFromPackedDib(bytes, size);
  if (bitmap == nullptr) SetLastError(ERROR_INVALID_DATA);
  else if (IS_INTRESOURCE(name)) pal::gdi::NoteBitmapLoaded(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)), bitmap);
  return bitmap;
}

// A bitmap file: the file header, then a packed DIB whose bits start where
// the file header says. Larger files than any bitmap the display takes are
// refused before they are read.
HANDLE LoadBitmapFile(LPCWSTR path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;  // CreateFileW set the error
  LARGE_INTEGER size{};
  constexpr LONGLONG kMostFileBytes = LONGLONG{1} << 30;
  std::vector<BYTE> data;
  bool read = GetFileSizeEx(file, &size) && size.QuadPart >= 14 + 40 && size.QuadPart <= kMostFileBytes;
  if (read) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) && got == data.size();
  }
  CloseHandle(file);
  if (!read || data[0] != 'B' || data[1] != 'M') {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const DWORD bitsAt = static_cast<DWORD>(data[10]) | static_cast<DWORD>(data[11]) << 8 |
                       static_cast<DWORD>(data[12]) << 16 | static_cast<DWORD>(data[13]) << 24;
  const DWORD infoSize = static_cast<DWORD>(data[14]) | static_cast<DWORD>(data[15]) << 8 |
                         static_cast<DWORD>(data[16]) << 16 | static_cast<DWORD>(data[17]) << 24;
  // The header with its colour table runs from byte 14 to the bits.
  if (infoSize < 40 || bitsAt < 14 + infoSize || bitsAt >= data.size()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HBITMAP bitmap = pal::gdi::BitmapFromPackedDib(data.data() + 14, data.size() - 14, bitsAt - 14);
  if (bitmap == nullptr) SetLastError(ERROR_INVALID_DATA);
  return bitmap;
}

}  // namespace

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int, int, UINT fuLoad) {
  if (type == IMAGE_BITMAP && name != nullptr && (fuLoad & LR_LOADFROMFILE) != 0) {
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return LoadBitmapFile(name);
  }
  if (type == IMAGE_BITMAP && name != nullptr) return LoadModuleBitmap(hInst, name);
  if (type != IMAGE_ICON || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (hInst == nullptr) {
    const void* key = SystemIconKey(name);
    if (key == nullptr) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return IconTable::Get().Make(key, (fuLoad & LR_SHARED) != 0);
  }
  HRSRC resource = FindResourceW(hInst, name, RT_GROUP_ICON);
  if (resource == nullptr) return nullptr;  // FindResourceW set the error
  return IconTable::Get().Make(resource, (fuLoad & LR_SHARED) != 0);
}

BOOL DestroyIcon(HICON hIcon) {
  if (!IconTable::Get().Destroy(hIcon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return static_cast<HICON>(LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}
