#pragma once
// Process-wide tables of the stand-in outlive every static destructor: a
// product object torn down at exit may still close a handle or free a block.

#include <new>
#include <utility>

namespace pal::detail {

template <class T>
class Immortal {
 public:
  template <class... Args>
  explicit Immortal(Args&&... args) {
    ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
  }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  // Never destroys the object: that is the point.
  ~Immortal() = default;

  T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace pal::detail
