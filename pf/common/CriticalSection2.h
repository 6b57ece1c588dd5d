#pragma once
// The framework's critical section: guards the process-wide singletons and
// caches of the framework. Re-entrant for the thread that holds it.

#include <windows.h>

namespace Otpf {

class CCriticalSection2 {
 public:
  CCriticalSection2();
  virtual ~CCriticalSection2();
  CCriticalSection2(const CCriticalSection2&) = delete;
  CCriticalSection2& operator=(const CCriticalSection2&) = delete;

  void Enter();
  void Leave();

  // Holds the section for the life of the scope.
  class CScope {
   public:
    explicit CScope(CCriticalSection2& section) : m_section(section) { m_section.Enter(); }
    ~CScope() { m_section.Leave(); }
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

   private:
    CCriticalSection2& m_section;
  };

 private:
  CRITICAL_SECTION m_section;
};

}  // namespace Otpf
