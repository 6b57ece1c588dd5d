#pragma once
// CPmcCriticalSection: the library's lock, a re-entrant critical section that
// lives as long as its owner; CPmcLock holds one for a scope.

#include <windows.h>

class CPmcCriticalSection {
 public:
  CPmcCriticalSection();
  ~CPmcCriticalSection();
  CPmcCriticalSection(const CPmcCriticalSection&) = delete;
  CPmcCriticalSection& operator=(const CPmcCriticalSection&) = delete;

  void enter();
  void leave();

 private:
  CRITICAL_SECTION m_section;
};

class CPmcLock {
 public:
  explicit CPmcLock(CPmcCriticalSection& section) : m_section(section) { m_section.enter(); }
  ~CPmcLock() { m_section.leave(); }
  CPmcLock(const CPmcLock&) = delete;
  CPmcLock& operator=(const CPmcLock&) = delete;

 private:
  CPmcCriticalSection& m_section;
};
