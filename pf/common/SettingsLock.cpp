#include "pf/common/SettingsLock.h"

#include <map>
#include <mutex>

#include <synchapi.h>
#include <winspool.h>
#include "pf/common/PrinterInfo.h"
#include "pf/common/ProcessState.h"
#include "pf/common/UserName.h"

namespace Otpf {

// The handles of the names this process holds or waits for, each closed by
// its last user: one handle of a name serves every lock of this process.
struct CSettingsLock::Shared {
  WString name;
  HANDLE mutex = nullptr;
  ~Shared() {
    if (mutex != nullptr) CloseHandle(mutex);
  }
};

namespace {

struct Table {
  std::mutex lock;
  std::map<WString, std::weak_ptr<CSettingsLock::Shared>> names;
};

CProcessWide<Table> g_names;  // used by locks released at exit

Table& Names() { return g_names.Get(); }

}  // namespace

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
  if (!m_shared) {
    const WString name = NameOf(m_printer, m_scope);
    if (name.empty()) {
      m_error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_HANDLE;
      error = "the printer's name cannot be read";
      return false;
    }
    Table& table = Names();
    std::lock_guard guard(table.lock);
    std::shared_ptr<Shared> shared = table.names[name].lock();
    if (!shared) {
      shared = std::make_shared<Shared>();
      shared->name = name;
      shared->mutex = CreateMutexW(nullptr, FALSE, name.c_str());
      if (shared->mutex == nullptr) {
        m_error = GetLastError();
        table.names.erase(name);
        error = "the lock of the printer's settings cannot be made";
        return false;
      }
      table.names[name] = shared;
    }
    m_shared = std::move(shared);
  }
  DWORD result = WaitForSingleObject(m_shared->mutex, waitMs > kNoticeAfterMs ? kNoticeAfterMs : waitMs);
  if (result == WAIT_TIMEOUT && waitMs > kNoticeAfterMs) {
    if (onWait) onWait();
    result = WaitForSingleObject(m_shared->mutex, waitMs == INFINITE ? INFINITE : waitMs - kNoticeAfterMs);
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
  if (m_held) ReleaseMutex(m_shared->mutex);
  m_held = false;
  if (!m_shared) return;
  Table& table = Names();
  std::lock_guard guard(table.lock);
  const WString name = m_shared->name;
  m_shared.reset();
  const auto it = table.names.find(name);
  if (it != table.names.end() && it->second.expired()) table.names.erase(it);
}

}  // namespace Otpf
