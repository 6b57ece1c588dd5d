#include "pf/common/PrinterId.h"

#include <rpc.h>
#include <synchapi.h>
#include "pf/common/DriverInfo.h"
#include "pf/common/PrinterData.h"

namespace Otpf {

namespace {

// A new UUID in its string form; empty when none can be made.
WString NewUuidText() {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return WString();
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&uuid, &text) != RPC_S_OK || text == nullptr) return WString();
  WString result;
  try {
    result = reinterpret_cast<const WCHAR*>(text);
  } catch (const std::exception&) {
    result.clear();
  }
  RpcStringFreeW(&text);
  return result;
}

// Identities are made under one mutex of the machine: two processes that
// find none at once would otherwise each store their own, and the first
// would have handed out one that is no longer kept.
constexpr WCHAR kIdentityMutex[] = W("Global\\OtPrinterIdentity");
constexpr DWORD kIdentityWait = 10000;

class CIdentityLock {
 public:
  CIdentityLock() : m_mutex(CreateMutexW(nullptr, FALSE, kIdentityMutex)) {
    if (m_mutex == nullptr) return;
    const DWORD waited = WaitForSingleObject(m_mutex, kIdentityWait);
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~CIdentityLock() {
    if (m_held) ReleaseMutex(m_mutex);
    if (m_mutex != nullptr) CloseHandle(m_mutex);
  }
  CIdentityLock(const CIdentityLock&) = delete;
  CIdentityLock& operator=(const CIdentityLock&) = delete;
  bool IsHeld() const { return m_held; }

 private:
  HANDLE m_mutex;
  bool m_held = false;
};

}  // namespace

bool WritePrinterId(HANDLE printer, const WString& identity) {
  return WritePrinterDataString(printer, nullptr, kPrinterIdValue, identity);
}

bool GetPrinterId(HANDLE printer, WString* identity) {
  try {
    WString stored;
    if (ReadPrinterDataString(printer, nullptr, kPrinterIdValue, stored)) {
      if (identity != nullptr) *identity = stored;
      return true;
    }
    // Checked again and made under the lock, so that the check and the
    // write go together.
    const CIdentityLock lock;
    if (!lock.IsHeld()) return false;
    if (ReadPrinterDataString(printer, nullptr, kPrinterIdValue, stored)) {
      if (identity != nullptr) *identity = stored;
      return true;
    }
    const WString uuid = NewUuidText();
    if (uuid.empty()) return false;
    const WString made = GetPrinterDriverName(printer) + W(":") + uuid;
    // Without the right to change printer data the identity is not stored,
    // and so not given: an identity that is not kept would change each time.
    if (!WritePrinterId(printer, made)) return false;
    if (identity != nullptr) *identity = made;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Otpf
