// Printer data: values under the printer's keys, kept in the registry store
// below HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>, where
// Windows keeps them too. The rights are the printer handle's: reading needs
// a printer handle, writing and deleting PRINTER_ACCESS_ADMINISTER.

#include <algorithm>
#include <vector>

#include "pal/base/regstore.h"
#include "pal/winspool/spooler_internal.h"
#include <winreg.h>

using namespace pal::spl;
using pal::DbTxn;
using pal::SysDb;
namespace reg = pal::reg;

namespace {

// Answers the winspool calls on printer data by reading and changing one printer's part of the
// registry store. A call turns its HANDLE into a shared PrinterHandle, checks the arguments, opens
// a transaction on the handle's database and resolves the key name to a key id, where 0 means
// there is no such key. Reads collect their result inside the transaction and fill the caller's
// buffer after it has ended. Changes are made in a write transaction that a successful call ends
// with Commit. The calls without a key name pass the driver data key to their Ex forms.
WStringView ViewOf(LPCWSTR text) { return text ? WStringView(text) : WStringView(); }

// The handle for a printer-data call, or the error to answer.
DWORD HandleFor(HANDLE hPrinter, bool write, std::shared_ptr<PrinterHandle>& out) {
  // The shared pointer keeps the handle record alive for the whole call, even if another thread
  // closes the handle meanwhile.
  out = FindHandle(hPrinter);
  // A server handle names no printer, so there is no key to resolve. This test comes before the
  // access test, so a stale handle answers ERROR_INVALID_HANDLE even for a write.
  if (!out || out->server || out->deleted) return ERROR_INVALID_HANDLE;
  if (write && !(out->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The key keyName below the printer's key (the printer's key itself for an
// empty name); 0 when it is missing and not to be made.
int64_t DataKey(SysDb& db, const PrinterHandle& handle, WStringView keyName, bool create) {
  if (!create) {
    // One walk from the root, which the key cache keeps whole; drivers read
    // their printer data again and again, so the path is only looked at.
    static const std::vector<WStringView> printers = [] {
      // Split once, at the first use. The views point into kPrintersKey itself, so that text has
      // to live as long as this static.
      std::vector<WStringView> names;
      reg::SplitPathViews(kPrintersKey, names);
      return names;
    }();
    std::vector<WStringView> full;
    if (!reg::SplitPathViews(keyName, full)) return 0;
    // Makes room in front for the printers path and one more part, the printer's name. With a
    // printers path of five parts and keyName "A\B", six empty views go in: 0 to 4 take the path,
    // 5 the printer, and 6 and 7 hold "A" and "B".
    full.insert(full.begin(), printers.size() + 1, WStringView());
    std::copy(printers.begin(), printers.end(), full.begin());
    // Set as a single part and not split. The views in this vector borrow from the handle and from
    // keyName, so the vector must not outlive this call.
    full[printers.size()] = handle.printerName;
    return reg::Resolve(db, reg::kMachineRoot, std::span<const WStringView>(full));
  }
  reg::Path path;
  if (!reg::SplitPath(keyName, path)) return 0;
  // Only the creating case arrives here, so a missing printer key is made first and the rest of
  // the path is then created below it.
  const int64_t printerKey = PrinterKey(db, handle.printerName, create);
  if (!printerKey) return 0;
  return reg::CreatePath(db, printerKey, path, {}, nullptr);
}

// An empty name would make DataKey answer the printer's own key, so the calls that use this test
// cannot touch values there or delete that key. EnumPrinterKeyW does its own test because it does
// accept an empty name.
bool IsValidKeyName(LPCWSTR keyName) { return keyName && *keyName && *keyName != u'\\'; }

}  // namespace

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD nSize, LPDWORD pcbNeeded) {
  return GuardedStatus([&]() -> DWORD {
    std::shared_ptr<PrinterHandle> handle;
    if (const DWORD rc = HandleFor(hPrinter, false, handle); rc != ERROR_SUCCESS) return rc;
    if (!IsValidKeyName(pKeyName) || !pcbNeeded) return ERROR_INVALID_PARAMETER;
    // Only a null buffer with a nonzero size is refused; null with size 0 is the usual way to ask
    // for the size.
    if (!pData && nSize) return ERROR_INVALID_USER_BUFFER;
    std::shared_ptr<const reg::Value> value;
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      const int64_t key = DataKey(*handle->db, *handle, pKeyName, false);
      // A null value name is looked up as the empty name. The shared pointer keeps the value
      // usable after the transaction has ended.
      if (key) value = reg::GetValue(*handle->db, key, ViewOf(pValueName));
      if (!value) return ERROR_FILE_NOT_FOUND;
    }
    if (pType) *pType = value->type;
    const auto size = static_cast<DWORD>(value->data.size());
    *pcbNeeded = size;
    // Type and size are already stored here, so a caller can allocate and call again. For a value
    // of 4 bytes and nSize 0, *pcbNeeded becomes 4 and the answer is ERROR_MORE_DATA.
    if (nSize < size) return ERROR_MORE_DATA;
    // An empty value succeeds even with a null pData, which must not reach memcpy.
    if (size) std::memcpy(pData, value->data.data(), size);
    return ERROR_SUCCESS;
  });
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                        DWORD cbData) {
  return GuardedStatus([&]() -> DWORD {
    std::shared_ptr<PrinterHandle> handle;
    if (const DWORD rc = HandleFor(hPrinter, true, handle); rc != ERROR_SUCCESS) return rc;
    if (!IsValidKeyName(pKeyName) || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
    SysDb& db = *handle->db;
    DbTxn txn(db, DbTxn::Write);
    const int64_t key = DataKey(db, *handle, pKeyName, true);
    reg::SetValue(db, key, ViewOf(pValueName), Type, pData, cbData);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return GuardedStatus([&]() -> DWORD {
    std::shared_ptr<PrinterHandle> handle;
    if (const DWORD rc = HandleFor(hPrinter, true, handle); rc != ERROR_SUCCESS) return rc;
    if (!IsValidKeyName(pKeyName)) return ERROR_INVALID_PARAMETER;
    SysDb& db = *handle->db;
    {
      // Drivers delete values that are mostly gone already: a read answers
      // those without taking the database's write lock.
      DbTxn check(db, DbTxn::Read);
      const int64_t key = DataKey(db, *handle, pKeyName, false);
      if (!key || !reg::GetValue(db, key, ViewOf(pValueName))) return ERROR_FILE_NOT_FOUND;
    }
    DbTxn txn(db, DbTxn::Write);
    // Looked up again, because the key or value may have gone between the end of the read and the
    // start of this transaction.
    const int64_t key = DataKey(db, *handle, pKeyName, false);
    if (!key || !reg::DeleteValue(db, key, ViewOf(pValueName))) return ERROR_FILE_NOT_FOUND;
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

DWORD DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName) {
  return GuardedStatus([&]() -> DWORD {
    std::shared_ptr<PrinterHandle> handle;
    if (const DWORD rc = HandleFor(hPrinter, true, handle); rc != ERROR_SUCCESS) return rc;
    if (!IsValidKeyName(pKeyName)) return ERROR_INVALID_PARAMETER;
    SysDb& db = *handle->db;
    DbTxn txn(db, DbTxn::Write);
    const int64_t key = DataKey(db, *handle, pKeyName, false);
    if (!key) return ERROR_FILE_NOT_FOUND;
    // Has to be asked before DeleteKey, while the key still exists to lead to its parent.
    const int64_t parent = reg::ParentOf(db, key);
    reg::DeleteKey(db, key);
    if (parent) reg::Touch(db, parent);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

DWORD EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                         LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  return GuardedStatus([&]() -> DWORD {
    std::shared_ptr<PrinterHandle> handle;
    if (const DWORD rc = HandleFor(hPrinter, false, handle); rc != ERROR_SUCCESS) return rc;
    if (!IsValidKeyName(pKeyName) || !pcbEnumValues || !pnEnumValues) return ERROR_INVALID_PARAMETER;
    *pnEnumValues = 0;
    // Holds copies, so that packing runs without the read transaction open.
    std::vector<reg::Value> values;
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      const int64_t key = DataKey(*handle->db, *handle, pKeyName, false);
      if (!key) return ERROR_FILE_NOT_FOUND;
      values = reg::Values(*handle->db, key);
    }
    const BOOL ok = PackInto<PRINTER_ENUM_VALUESW>(
        values.size(),
        [&](Packer& p, PRINTER_ENUM_VALUESW& out, size_t i) {
          const reg::Value& v = values[i];
          out.pValueName = p.String(v.name);
          // Sizes are in bytes and the name's includes its terminator: a name of 6 characters
          // gives (6 + 1) * 2 = 14.
          out.cbValueName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
          out.dwType = v.type;
          out.pData = p.Bytes(v.data.data(), v.data.size());
          out.cbData = static_cast<DWORD>(v.data.size());
        },
        pEnumValues, cbEnumValues, pcbEnumValues, pnEnumValues, ERROR_MORE_DATA);
    return ok ? ERROR_SUCCESS : GetLastError();
  });
}

DWORD EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey, LPDWORD pcbSubkey) {
  return GuardedStatus([&]() -> DWORD {
    std::shared_ptr<PrinterHandle> handle;
    if (const DWORD rc = HandleFor(hPrinter, false, handle); rc != ERROR_SUCCESS) return rc;
    if (!pcbSubkey || (pKeyName && *pKeyName == u'\\')) return ERROR_INVALID_PARAMETER;
    if (!pSubkey && cbSubkey) return ERROR_INVALID_USER_BUFFER;
    std::vector<WString> names;
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      // A null or empty name lists the keys directly below the printer's key.
      const int64_t key = DataKey(*handle->db, *handle, ViewOf(pKeyName), false);
      if (!key) return ERROR_FILE_NOT_FOUND;
      names = reg::SubkeyNames(*handle->db, key);
    }
    WString multi;
    for (const WString& name : names) {
      multi += name;
      multi += u'\0';
    }
    // The closing terminator of the list. Names "A" and "BC" give A, 0, B, C, 0, 0, which is 6
    // units or 12 bytes; a key without subkeys gives one terminator, 2 bytes.
    multi += u'\0';
    const auto needed = static_cast<DWORD>(multi.size() * sizeof(WCHAR));
    *pcbSubkey = needed;
    if (cbSubkey < needed) return ERROR_MORE_DATA;
    // needed is at least 2, so a call that gets here has a nonzero cbSubkey and therefore, by the
    // test above, a buffer.
    std::memcpy(pSubkey, multi.data(), needed);
    return ERROR_SUCCESS;
  });
}

// The older calls have no key name and work on kDriverDataKey, the key that InstallRecords creates
// for a new printer. Rights, sizes and errors are those of the Ex forms.
DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  return GetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeletePrinterDataExW(hPrinter, kDriverDataKey, pValueName);
}
