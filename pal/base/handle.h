#pragma once
// The process's handle table: a HANDLE is a number that names an object in
// this table, never a pointer, so a closed or made-up handle is recognised
// (ERROR_INVALID_HANDLE) instead of being followed. Numbers are multiples of
// four, as on Windows, and are never reused within a process.

#include <memory>

#include <wintypes.h>

namespace pal::detail {

class KernelObject {
 public:
  enum class Type { File, Find, Mutex, ChangeNotification, Other };

  explicit KernelObject(Type type) : m_type(type) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  Type ObjectType() const { return m_type; }

 private:
  Type m_type;
};

// Adds an object; the handle keeps it alive until closed.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle (null when the handle names none). The caller's
// reference keeps the object alive through a call even if another thread
// closes the handle meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, KernelObject::Type type) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object || object->ObjectType() != type) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// Removes a handle of the given type; false when it names no such object.
bool RemoveHandle(HANDLE handle, KernelObject::Type type);

// WaitForSingleObject on a change notification handle.
DWORD WaitForChangeNotification(HANDLE handle, DWORD milliseconds);

}  // namespace pal::detail
