#pragma once
// The lock that a change of a printer's stored settings holds from its read
// to its save: one per printer and scope on the machine (the printer's
// default settings, or one user's own), so that two processes changing
// different settings of one devmode at once do not write back each other's
// old values. It is a named mutex, which the system frees when its holder
// dies; each write of the store is whole, so a holder killed mid-save leaves
// the old or the new settings.
//
// A thread that holds the lock may take it again through another lock of
// the same name (the printer's stored default, written while a session of
// the printer's defaults holds it): a mutex belongs to its owning thread
// through every handle. The process's other threads wait for it as other
// processes do.

#include <functional>
#include <string>

#include <windows.h>

namespace Otpf {

enum class SettingsScope {
  Printer,  // the printer's default settings and printer data
  User,     // the calling user's own settings of the printer
};

class CSettingsLock {
 public:
  // How long a change waits for another one by default, and after how long
  // the waiter is told.
  static constexpr DWORD kDefaultWaitMs = 20000;
  static constexpr DWORD kNoticeAfterMs = 1000;

  CSettingsLock(HANDLE printer, SettingsScope scope);
  ~CSettingsLock();
  CSettingsLock(const CSettingsLock&) = delete;
  CSettingsLock& operator=(const CSettingsLock&) = delete;

  // Takes the lock, waiting at most `waitMs`; `onWait` is called once when
  // the wait lasts longer than kNoticeAfterMs. False with the reason when
  // another process held it all that time, or the printer's name cannot be
  // read (then Win32Error() tells why).
  bool Acquire(std::string& error, DWORD waitMs = kDefaultWaitMs, const std::function<void()>& onWait = {});
  void Release();
  bool Held() const { return m_held; }
  DWORD Win32Error() const { return m_error; }

  // The mutex name of a printer's lock in a scope ("" when the printer's
  // name cannot be read).
  static WString NameOf(HANDLE printer, SettingsScope scope);

 private:
  HANDLE m_printer;
  SettingsScope m_scope;
  HANDLE m_mutex = nullptr;  // the name's mutex, while a lock is wanted
  bool m_held = false;
  DWORD m_error = ERROR_SUCCESS;
};

}  // namespace Otpf
