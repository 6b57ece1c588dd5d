/*
 * Guards a printer's stored settings with a named mutex shared across the machine. Acquire creates
 * it on first use under the name from NameOf, waits in up to two stages and keeps the outcome in
 * m_error; Release, also called by the destructor, gives it up and closes it. Both must run on the
 * same thread, because a mutex belongs to the thread that took it.
 */
#include "pf/common/SettingsLock.h"

#include <synchapi.h>
#include <winspool.h>
#include "pf/common/PrinterInfo.h"
#include "pf/common/UserName.h"

namespace Otpf {

WString CSettingsLock::NameOf(HANDLE printer, SettingsScope scope) {
  CPrinterInfo info(printer, 4);
  if (!info.Load() || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr) return {};
  WString name = scope == SettingsScope::Printer ? W("Global\\OtDriverSettings.Printer.")
                                                 : W("Global\\OtDriverSettings.User.");
  if (scope == SettingsScope::User) {
    WString user;
    if (!GetCurrentUserName(user)) return {};
    name += user + W(".");
  }
  // A kernel object's name takes no backslash after its namespace; a
  // server's printer name has some.
  for (WCHAR ch : WStringView(info.As<PRINTER_INFO_4W>()->pPrinterName)) name += ch == u'\\' ? u'/' : ch;
  return name;
}

CSettingsLock::CSettingsLock(HANDLE printer, SettingsScope scope) : m_printer(printer), m_scope(scope) {}

CSettingsLock::~CSettingsLock() { Release(); }

bool CSettingsLock::Acquire(std::string& error, DWORD waitMs, const std::function<void()>& onWait) {
  if (m_held) return true;
  if (m_mutex == nullptr) {
    const WString name = NameOf(m_printer, m_scope);
    if (name.empty()) {
      m_error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_HANDLE;
      error = "the printer's name cannot be read";
      return false;
    }
    // FALSE asks for no ownership: a mutex of that name may already exist and is then merely
    // opened, so only the wait below decides who holds it.
    m_mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (m_mutex == nullptr) {
      m_error = GetLastError();
      error = "the lock of the printer's settings cannot be made";
      return false;
    }
  }
  DWORD result = WaitForSingleObject(m_mutex, waitMs > kNoticeAfterMs ? kNoticeAfterMs : waitMs);
  if (result == WAIT_TIMEOUT && waitMs > kNoticeAfterMs) {
    if (onWait) onWait();
    // INFINITE is passed on unchanged, since subtracting from it would make the wait finite. The
    // default 20000 ms splits into 1000 and 19000.
    result = WaitForSingleObject(m_mutex, waitMs == INFINITE ? INFINITE : waitMs - kNoticeAfterMs);
  }
  // An owner that died left the settings whole: its lock is simply had.
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    m_held = true;
    m_error = ERROR_SUCCESS;
    return true;
  }
  m_error = result == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError();
  if (result != WAIT_TIMEOUT) {
    error = "the lock of the printer's settings cannot be taken";
  } else {
    error = "another process is changing the same settings";
    if (waitMs >= 1000) error += " (waited " + std::to_string(waitMs / 1000) + " s)";
    error += "; try again when it is done";
  }
  return false;
}

void CSettingsLock::Release() {
  // Closing the handle does not end ownership, so the mutex is released first; otherwise others
  // could go on waiting while this thread lives.
  if (m_held) ReleaseMutex(m_mutex);
  m_held = false;
  if (m_mutex != nullptr) CloseHandle(m_mutex);
  m_mutex = nullptr;
}

}  // namespace Otpf
