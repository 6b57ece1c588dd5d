#include "pal/base/handle.h"

#include <mutex>
#include <unordered_map>

#include "pal/base/immortal.h"
#include <winbase.h>

namespace pal::detail {

namespace {

constexpr ULONG_PTR kFirstHandle = 0x100;
constexpr ULONG_PTR kHandleStep = 4;

struct HandleTable {
  std::mutex lock;
  std::unordered_map<ULONG_PTR, std::shared_ptr<KernelObject>> objects;
  ULONG_PTR next = kFirstHandle;
};

HandleTable& Table() {
  static Immortal<HandleTable> table;
  return table.Get();
}

bool IsPseudoHandle(HANDLE handle) {
  const auto value = reinterpret_cast<LONG_PTR>(handle);
  return value == -1 || value == -2;  // GetCurrentProcess(), GetCurrentThread()
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  const ULONG_PTR value = table.next;
  table.next += kHandleStep;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle, KernelObject::Type type) {
  std::shared_ptr<KernelObject> last;
  auto& table = Table();
  {
    std::lock_guard guard(table.lock);
    const auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == table.objects.end() || it->second->ObjectType() != type) return false;
    last = std::move(it->second);
    table.objects.erase(it);
  }
  // The object's own clean-up (closing files, releasing share locks) runs
  // outside the table lock.
  last.reset();
  return true;
}

}  // namespace pal::detail

BOOL CloseHandle(HANDLE hObject) {
  using pal::detail::KernelObject;
  // Closing a pseudo handle has no effect and succeeds, as on Windows.
  if (pal::detail::IsPseudoHandle(hObject)) return TRUE;
  const auto object = pal::detail::LookupHandle(hObject);
  // A find handle is closed by FindClose only, a change notification by
  // FindCloseChangeNotification.
  if (!object || object->ObjectType() == KernelObject::Type::Find ||
      object->ObjectType() == KernelObject::Type::ChangeNotification ||
      !pal::detail::RemoveHandle(hObject, object->ObjectType())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
