#pragma once
// An object that is its thread's current one of its kind while it lives:
// made, it becomes the current one; gone, the one it hid is current again.
// The inner of two nested ones is the current one.

namespace Otpf {

template <class T>
class CThreadScope {
 public:
  CThreadScope(const CThreadScope&) = delete;
  CThreadScope& operator=(const CThreadScope&) = delete;

  // The thread's innermost live one; null when there is none.
  static T* Current() { return static_cast<T*>(s_current); }

 protected:
  CThreadScope() : m_outer(s_current) { s_current = this; }
  ~CThreadScope() { s_current = m_outer; }

 private:
  // Initial-exec: a plug-in module that carries the framework gets its
  // thread-locals in the static TLS block when loaded, not in blocks that
  // the C library allocates on first use, which the leak checker cannot
  // always size and then scans wild at exit.
  [[gnu::tls_model("initial-exec")]] static inline thread_local CThreadScope* s_current = nullptr;
  CThreadScope* m_outer;
};

}  // namespace Otpf
