#pragma once
// Microsoft::WRL::ComPtr: one counted reference to a COM interface, released
// when the pointer goes or is reset.

#include <utility>

#include <unknwn.h>

namespace Microsoft::WRL {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* other) : m_ptr(other) {
    if (m_ptr != nullptr) m_ptr->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_ptr) {}
  ComPtr(ComPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_ptr, other.m_ptr);
    return *this;
  }

  T* Get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }
  // For an out parameter: the pointer must be empty.
  T** GetAddressOf() { return &m_ptr; }
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &m_ptr;
  }
  ULONG Reset() {
    T* old = std::exchange(m_ptr, nullptr);
    return old != nullptr ? old->Release() : 0;
  }
  // Takes over a reference without adding one.
  void Attach(T* other) {
    Reset();
    m_ptr = other;
  }
  T* Detach() { return std::exchange(m_ptr, nullptr); }
  HRESULT CopyTo(T** out) const {
    if (out == nullptr) return E_POINTER;
    *out = m_ptr;
    if (m_ptr != nullptr) m_ptr->AddRef();
    return S_OK;
  }

 private:
  T* m_ptr = nullptr;
};

}  // namespace Microsoft::WRL
