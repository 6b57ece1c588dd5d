// The Reg* functions over the registry store. A key handle remembers its key
// (by row id, so a handle to a deleted key answers ERROR_KEY_DELETED), the
// path it was opened by, and the access it was granted, which every call
// checks as Windows does. Handle values are never reused.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "pal/base/ansitext.h"
#include "pal/base/immortal.h"
#include "pal/base/regstore.h"
#include <shlwapi.h>
#include "pal/base/sysdb.h"
#include <debugapi.h>
#include <winbase.h>
#include <winreg.h>
#include "pal/base/wstring.h"

namespace {

using pal::DbTxn;
using pal::SysDb;
namespace reg = pal::reg;

// One open key as the handle table holds it. The table hands records out as pointers to const, so
// what a handle points at and may do is fixed once OpenOrCreate has filled it in. The record owns
// a share of its SysDb, so the store stays alive as long as the handle or a call using it does.
struct KeyHandle {
  std::shared_ptr<SysDb> db;
  // A non-zero id is checked directly by KeyOf; 0 makes KeyOf walk path from hive again on each
  // call.
  int64_t id = 0;  // 0: found by path from the hive root (HKEY_CLASSES_ROOT)
  int64_t hive = 0;
  // Kept even when id is set, because Redirect needs the full path to decide whether an open
  // relative to this handle falls under Software.
  WString path;  // from the hive root, its names joined by "\"
  // Rights after GrantedAccess has mapped them, so later checks can test specific key rights
  // without considering the generic ones.
  REGSAM access = 0;
};

using KeyRef = std::shared_ptr<const KeyHandle>;

// The process-wide map from handle values to key records. Each method takes m_lock for its own map
// access and releases it on return, so no database work happens under this lock.
class HandleTable {
 public:
  // Values step by 4 from 0x1000, so the first handle is 0x1004 and the next 0x1008. The counter
  // is not wound back by Remove, which is why a stale handle fails to resolve instead of reaching
  // some newer key.
  HKEY Add(KeyRef key) {
    std::lock_guard lock(m_lock);
    m_next += 4;
    m_handles.emplace(m_next, std::move(key));
    return reinterpret_cast<HKEY>(m_next);
  }

  // Returns a shared reference, not a pointer into the map: another thread may close the handle
  // while a call is running, and the record then lives until that call drops its reference.
  KeyRef Find(HKEY handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_handles.end() ? nullptr : it->second;
  }

  // False means the value was not in the table, which is how RegCloseKey detects a second close of
  // the same handle.
  bool Remove(HKEY handle) {
    std::lock_guard lock(m_lock);
    return m_handles.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
  }

 private:
  std::mutex m_lock;
  std::unordered_map<uintptr_t, KeyRef> m_handles;
  uintptr_t m_next = 0x1000;
};

// The one table, built on first use; initialisation of a local static is thread-safe, so the first
// callers may race here.
HandleTable& Handles() {
  static pal::detail::Immortal<HandleTable> table;
  return table.Get();
}

bool SameName(WStringView a, WStringView b) { return pal::FoldName(a) == pal::FoldName(b); }

// Maps generic rights onto key rights; the view bits are not rights.
REGSAM GrantedAccess(REGSAM desired) {
  // The generic bits and the WOW64 view bits are stripped first, then the specific rights are
  // added back. For example, GENERIC_READ | KEY_WOW64_32KEY leaves nothing at this step and
  // becomes KEY_READ below. Specific rights that were asked for directly pass through unchanged.
  REGSAM access = desired & ~(KEY_WOW64_RES | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                              MAXIMUM_ALLOWED);
  if (desired & GENERIC_READ) access |= KEY_READ;
  if (desired & GENERIC_WRITE) access |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) access |= KEY_EXECUTE;
  // MAXIMUM_ALLOWED is granted as full access, so a handle from RegOpenKeyW with a subkey name
  // passes the later rights checks.
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) access |= KEY_ALL_ACCESS;
  return access;
}

// The key a handle names for one call: the handle table's record, shared,
// or for a predefined key a record made for the call.
class KeyLookup {
 public:
  // Valid once Lookup has returned ERROR_SUCCESS. A table record wins when there is one; otherwise
  // the record built inside this object is used. References obtained here, and views into the
  // path, last no longer than the KeyLookup itself.
  const KeyHandle& operator*() const { return m_held ? *m_held : m_predefined; }
  const KeyHandle* operator->() const { return &**this; }

 private:
  friend LSTATUS Lookup(HKEY handle, KeyLookup& out);
  KeyRef m_held;
  KeyHandle m_predefined;
};

// The handle's key; the predefined keys are made afresh on the current
// machine root.
LSTATUS Lookup(HKEY handle, KeyLookup& out) {
  // The predefined keys are recognised before the table is consulted, since they have no entry
  // there.
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if (handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER || handle == HKEY_CLASSES_ROOT) {
    KeyHandle& key = out.m_predefined;
    key.db = SysDb::Current();
    key.access = KEY_ALL_ACCESS;
    // HKEY_CLASSES_ROOT shares the machine hive with HKEY_LOCAL_MACHINE, so Redirect applies to it
    // as well; HKEY_CURRENT_USER has a root of its own, which Redirect leaves alone.
    key.hive = handle == HKEY_CURRENT_USER ? key.db->UserRoot() : reg::kMachineRoot;
    if (handle == HKEY_CLASSES_ROOT) {
      key.path = W("Software\\Classes");
      // No row id is fixed for this key: KeyOf resolves Software\Classes on each call, so it
      // follows whichever row currently has that path.
      key.id = 0;
    } else {
      key.id = key.hive;
    }
    return ERROR_SUCCESS;
  }
  if ((value >> 32) == 0xFFFFFFFFu) return ERROR_INVALID_HANDLE;  // other predefined keys are not kept
  out.m_held = Handles().Find(handle);
  return out.m_held ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Predefined handles are 32-bit constants sign-extended to 64 bits: HKEY_LOCAL_MACHINE is
// 0xFFFFFFFF80000002, so its upper half is all ones. Table handles count up from 0x1004 and have
// an upper half of zero.
bool IsPredefined(HKEY handle) { return (reinterpret_cast<uintptr_t>(handle) >> 32) == 0xFFFFFFFFu; }

// The key's row, 0 when it has been deleted.
int64_t KeyOf(SysDb& db, const KeyHandle& key) {
  // Must run inside the caller's transaction, so that the row found here is still the one the
  // caller goes on to read or change.
  if (key.id) return reg::KeyExists(db, key.id) ? key.id : 0;
  std::vector<WStringView> names;
  reg::SplitPathViews(key.path, names);
  return reg::Resolve(db, key.hive, names);
}

// Appends names to a path joined by "\".
template <class Names>
void AppendNames(WString& path, const Names& names) {
  // The separator goes in only when something precedes the name, so an empty path gains no leading
  // "\". Appending Vendor and App to "Software" gives "Software\Vendor\App".
  for (const auto& name : names) {
    if (!path.empty()) path += u'\\';
    path.append(name);
  }
}

// Turns exceptions into status codes, because the Reg* functions report failure by return value.
// Calls may be nested: an inner Guarded has already turned its failure into a code, which the
// outer one passes on. The handlers run from specific to general; std::bad_alloc derives from
// std::exception and would be reported as ERROR_GEN_FAILURE if the order were swapped.
template <class F>
LSTATUS Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const pal::DbError& e) {
    return static_cast<LSTATUS>(e.Win32Code());
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception& error) {
    pal::OutputCaughtException("advapi32: a registry call", error);
    return ERROR_GEN_FAILURE;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A null name becomes an empty one, so both reach the store alike; for value names that is the
// key's default value.
WStringView ViewOf(LPCWSTR text) { return text ? WStringView(text) : WStringView(); }

// A 32-bit view's open of HKLM\Software\... lands in HKLM\Software\WOW6432Node,
// as WOW64 redirects it. Answers the full path from the hive root when the
// path is redirected (views of the base's path, of sub and of a constant),
// else nothing.
bool Redirect(const KeyHandle& base, std::span<const WStringView> sub, REGSAM sam, std::vector<WStringView>& full) {
  // The 64-bit flag wins when both view flags are set, and keys outside the machine hive are not
  // redirected.
  if (!(sam & KEY_WOW64_32KEY) || (sam & KEY_WOW64_64KEY) || base.hive != reg::kMachineRoot) return false;
  // The test is made on the joined path, not on sub alone, so it also catches a handle already
  // opened at Software. With that base and sub "Vendor", full becomes Software, WOW6432Node,
  // Vendor. The views point into base.path and the caller's subkey text, so both must outlive
  // full.
  reg::SplitPathViews(base.path, full);
  full.insert(full.end(), sub.begin(), sub.end());
  if (full.empty() || !SameName(full[0], W("Software"))) return false;
  // A path that already names WOW6432Node is left as it is; otherwise opening relative to a
  // redirected handle would insert the node a second time.
  if (full.size() >= 2 && SameName(full[1], W("WOW6432Node"))) return false;
  full.insert(full.begin() + 1, WStringView(W("WOW6432Node")));
  return true;
}

// Windows' limits: a key's name holds at most 255 characters, a value's name
// at most 16,383. A longer name is refused, never stored: a key the listing
// (a 256-character buffer) cannot name would hide behind its siblings.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// Applies to each name separately, not to the whole path, so a deep path may be far longer than
// 255 characters. An empty path passes.
bool KeyNamesWithinLimit(std::span<const WStringView> path) {
  return std::all_of(path.begin(), path.end(), [](WStringView name) { return name.size() <= kMaxKeyNameChars; });
}

// The common body of the create and open functions. It looks up the base, works out the target
// path, then finds or creates the row in one transaction, and registers a handle last. The output
// handle is cleared at the start, so a failure after that leaves it null.
LSTATUS OpenOrCreate(HKEY hKey, WStringView subKey, REGSAM samDesired, bool create, WStringView keyClass,
                     PHKEY phkResult, LPDWORD disposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Guarded([&]() -> LSTATUS {
    KeyLookup base;
    if (const LSTATUS rc = Lookup(hKey, base); rc != ERROR_SUCCESS) return rc;
    std::vector<WStringView> sub;
    if (!reg::SplitPathViews(subKey, sub)) return ERROR_BAD_PATHNAME;
    // Checked for opens too, so an overlong name answers ERROR_INVALID_PARAMETER there and not
    // ERROR_FILE_NOT_FOUND.
    if (!KeyNamesWithinLimit(sub)) return ERROR_INVALID_PARAMETER;
    auto result = std::make_shared<KeyHandle>();
    result->db = base->db;
    result->hive = base->hive;
    // The rights come from what this call asks for, not from the base handle, so a child handle
    // may hold more rights than its parent.
    result->access = GrantedAccess(samDesired);
    std::vector<WStringView> full;
    const bool redirected = Redirect(*base, sub, samDesired, full);
    if (redirected) {
      AppendNames(result->path, full);
    } else {
      result->path.reserve(base->path.size() + subKey.size() + 1);
      result->path = base->path;
      AppendNames(result->path, sub);
    }
    SysDb& db = *base->db;
    // A plain open takes a read transaction; a create takes a write one from the start, because it
    // cannot know before the lookup whether it will have to add rows.
    DbTxn txn(db, create ? DbTxn::Write : DbTxn::Read);
    // The base must still exist even when the path is redirected and the walk will not start from
    // it.
    const int64_t baseId = KeyOf(db, *base);
    if (!baseId) return ERROR_KEY_DELETED;
    // A redirected path is complete from the hive root, so the walk starts there. Starting at
    // baseId would apply the base's own names twice.
    const int64_t start = redirected ? base->hive : baseId;
    const std::vector<WStringView>& walk = redirected ? full : sub;
    // With an empty subkey and no redirection there is nothing to walk, and the new handle refers
    // to the base key itself.
    int64_t id = reg::Resolve(db, start, walk);
    bool created = false;
    if (!id) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // The right to create subkeys is needed just when something is missing; a create call that
      // finds an existing key succeeds without it.
      if (!(base->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      id = reg::CreatePath(db, start, walk, keyClass, &created);
    }
    // The handle is registered after the commit, so a commit that throws leaves no handle to a key
    // that was not stored.
    txn.Commit();
    result->id = id;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = Handles().Add(std::move(result));
    return ERROR_SUCCESS;
  });
}

// Copies a name and its zero into a counted character buffer; the count
// becomes the name's length. ERROR_MORE_DATA (count unchanged) when short.
template <class Char>
LSTATUS CopyName(const std::basic_string<Char>& name, Char* buffer, LPDWORD count) {
  // The count includes room for the terminator, hence >= and not >. A 3-character name needs a
  // count of at least 4, and a successful copy sets the count to 3.
  if (name.size() >= *count) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(Char));
  buffer[name.size()] = 0;
  *count = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The size protocol of value data: no buffer answers the size; a short buffer
// answers ERROR_MORE_DATA and the size.
LSTATUS CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size) {
  // Nothing to report to. QueryValue and the RegEnumValue functions have already refused a buffer
  // that comes without a size.
  if (!size) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(data.size());
  if (!buffer) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // The buffer is left untouched here, so the caller can allocate the reported size and call
  // again. With 10 bytes stored and *size at 4, nothing is copied and *size becomes 10.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (needed) std::memcpy(buffer, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// String data of a value as the A functions give it: in the ANSI code page.
std::vector<BYTE> AnsiData(const reg::Value& value) {
  // Data that is not text is returned byte for byte; converting REG_BINARY or REG_DWORD data would
  // corrupt it.
  if (!IsStringType(value.type)) return value.data;
  // Stored text is UTF-16, two bytes to a unit, and an odd last byte is dropped: 7 bytes give 3
  // units. The whole length is converted, so terminators and the inner zeros of a REG_MULTI_SZ are
  // part of the input. It is copied out with memcpy because a byte vector should not be read as
  // char16_t.
  WString wide(value.data.size() / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), value.data.data(), wide.size() * 2);
  const std::string narrow = pal::ansi::FromWide(wide);
  return std::vector<BYTE>(narrow.begin(), narrow.end());
}

// The shared body of the W and A queries. The checks run in a fixed order: parameters, handle,
// rights, deleted key, missing value. The first that fails decides the error.
LSTATUS QueryValue(HKEY hKey, WStringView name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size,
                   bool ansi) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // Declared outside the block so that the transaction ends before the conversion and the copy
    // into the caller's buffer; the shared pointer keeps the value alive after that.
    std::shared_ptr<const reg::Value> value;
    {
      DbTxn txn(*key->db, DbTxn::Read);
      const int64_t id = KeyOf(*key->db, *key);
      if (!id) return ERROR_KEY_DELETED;
      value = reg::GetValue(*key->db, id, name);
      if (!value) return ERROR_FILE_NOT_FOUND;
    }
    // Set before the copy, so a caller whose buffer is too short still learns the type along with
    // the size.
    if (type) *type = value->type;
    return ansi ? CopyData(AnsiData(*value), data, size) : CopyData(value->data, data, size);
  });
}

LSTATUS SetValue(HKEY hKey, WStringView name, DWORD type, const BYTE* data, DWORD size) {
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    // Null data with a size of zero is accepted and stores an empty value; null data with a
    // non-zero size has nothing to read from.
    if (!data && size) return ERROR_NOACCESS;
    DbTxn txn(*key->db, DbTxn::Write);
    // The key is looked up inside the write transaction, so it cannot be found here and then be
    // deleted before the value is written.
    const int64_t id = KeyOf(*key->db, *key);
    if (!id) return ERROR_KEY_DELETED;
    reg::SetValue(*key->db, id, name, type, data, size);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS DeleteValue(HKEY hKey, WStringView name) {
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    DbTxn txn(*key->db, DbTxn::Write);
    const int64_t id = KeyOf(*key->db, *key);
    if (!id) return ERROR_KEY_DELETED;
    // A missing value returns before Commit, as there is no change to keep.
    if (!reg::DeleteValue(*key->db, id, name)) return ERROR_FILE_NOT_FOUND;
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

// The key at hKey\subKey, for deleting: its row, or an error.
LSTATUS TargetOf(SysDb& db, const KeyHandle& base, WStringView subKey, int64_t& target) {
  std::vector<WStringView> sub;
  if (!reg::SplitPathViews(subKey, sub)) return ERROR_BAD_PATHNAME;
  const int64_t baseId = KeyOf(db, base);
  if (!baseId) return ERROR_KEY_DELETED;
  // An empty subkey means the base key itself. The walk starts at the base's row and applies no
  // WOW64 redirection, so a 32-bit key is reached through a handle to it or by its WOW6432Node
  // path.
  target = sub.empty() ? baseId : reg::Resolve(db, baseId, sub);
  return target ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Deletes one key that has no subkeys; DeleteTree is the one that takes a whole branch.
LSTATUS DeleteKey(HKEY hKey, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    KeyLookup base;
    if (const LSTATUS rc = Lookup(hKey, base); rc != ERROR_SUCCESS) return rc;
    SysDb& db = *base->db;
    DbTxn txn(db, DbTxn::Write);
    int64_t target = 0;
    if (const LSTATUS rc = TargetOf(db, *base, subKey, target); rc != ERROR_SUCCESS) return rc;
    const bool self = *subKey == 0;
    // The handle's DELETE right matters when the key is deleting itself through an empty name. A
    // predefined key cannot be removed this way, whatever its rights.
    if (self && (IsPredefined(hKey) || !(base->access & DELETE))) return ERROR_ACCESS_DENIED;
    // Read before the deletion, while the target's row still exists to give its parent. A target
    // without a parent is a hive root and is refused, as is a key that still has subkeys.
    const int64_t parent = reg::ParentOf(db, target);
    if (!parent || reg::SubkeyCount(db, target) > 0) return ERROR_ACCESS_DENIED;
    reg::DeleteKey(db, target);
    reg::Touch(db, parent);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

// Deletes hKey\subKey with everything below it, or with an empty subKey what
// lies below hKey.
LSTATUS DeleteTree(HKEY hKey, LPCWSTR subKey, bool checkAccess) {
  return Guarded([&]() -> LSTATUS {
    KeyLookup base;
    if (const LSTATUS rc = Lookup(hKey, base); rc != ERROR_SUCCESS) return rc;
    // All three rights are required together, hence the comparison with the full mask: a handle
    // with KEY_READ alone holds two of them and is refused.
    constexpr REGSAM kNeeded = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    if (checkAccess && (base->access & kNeeded) != kNeeded) return ERROR_ACCESS_DENIED;
    SysDb& db = *base->db;
    DbTxn txn(db, DbTxn::Write);
    int64_t target = 0;
    if (const LSTATUS rc = TargetOf(db, *base, ViewOf(subKey), target); rc != ERROR_SUCCESS) return rc;
    // The base key survives here and only its contents go, so no parent is needed and a predefined
    // key is allowed.
    if (!subKey || !*subKey) {
      reg::ClearKey(db, target);
    } else {
      // As in DeleteKey, the parent is fetched while the target's row still exists, and the
      // deletion and the parent's touch are committed together.
      const int64_t parent = reg::ParentOf(db, target);
      if (!parent) return ERROR_ACCESS_DENIED;
      reg::DeleteKey(db, target);
      reg::Touch(db, parent);
    }
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

FILETIME ToFileTime(int64_t ticks) {
  // Splits the 64-bit tick count into the two halves of a FILETIME, low half first: 0x100000002
  // gives low 2 and high 1. The unsigned cast keeps the shift from spreading a sign bit.
  const auto value = static_cast<uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Each call is a transaction of its own and no cursor is kept between calls. A caller that deletes
// keys while counting the index upwards may therefore skip some; enumerating from the highest
// index down avoids that.
LSTATUS EnumKey(HKEY hKey, DWORD index, reg::Subkey& out) {
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    DbTxn txn(*key->db, DbTxn::Read);
    const int64_t id = KeyOf(*key->db, *key);
    if (!id) return ERROR_KEY_DELETED;
    return reg::SubkeyAt(*key->db, id, index, &out) ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
  });
}

// Like EnumKey for values, but it needs KEY_QUERY_VALUE, the same right as reading a value by
// name.
LSTATUS EnumValue(HKEY hKey, DWORD index, reg::Value& out) {
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    DbTxn txn(*key->db, DbTxn::Read);
    const int64_t id = KeyOf(*key->db, *key);
    if (!id) return ERROR_KEY_DELETED;
    return reg::ValueAt(*key->db, id, index, &out) ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
  });
}

// The key's summary; with ansi the lengths are those of the ANSI forms.
LSTATUS QueryInfo(HKEY hKey, reg::KeyInfo& info, bool ansi) {
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    SysDb& db = *key->db;
    DbTxn txn(db, DbTxn::Read);
    const int64_t id = KeyOf(db, *key);
    if (!id) return ERROR_KEY_DELETED;
    info = reg::Info(db, id);
    if (ansi) {
      // The ANSI lengths cannot be derived from the wide maxima, since one UTF-16 unit may take
      // more than one byte in a multi-byte code page. Each name and each value is converted and
      // measured, so this form costs a pass over the whole key. The name lengths leave out the
      // terminator.
      info.maxSubkeyLen = info.maxValueNameLen = info.maxValueLen = 0;
      for (const WString& name : reg::SubkeyNames(db, id))
        info.maxSubkeyLen = std::max(info.maxSubkeyLen, static_cast<DWORD>(pal::ansi::FromWide(name).size()));
      for (const reg::Value& value : reg::Values(db, id)) {
        info.maxValueNameLen =
            std::max(info.maxValueNameLen, static_cast<DWORD>(pal::ansi::FromWide(value.name).size()));
        info.maxValueLen = std::max(info.maxValueLen, static_cast<DWORD>(AnsiData(value).size()));
      }
    }
    return ERROR_SUCCESS;
  });
}

template <class Char>
LSTATUS FillInfo(const reg::KeyInfo& info, const std::basic_string<Char>& keyClass, Char* lpClass,
                 LPDWORD lpcchClass, LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                 LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                 LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  // The class comes first because it is the one output that can fail: a short class buffer returns
  // before any of the counts below are written. A count without a buffer asks for the length
  // alone.
  if (lpClass && lpcchClass) {
    if (const LSTATUS rc = CopyName(keyClass, lpClass, lpcchClass); rc != ERROR_SUCCESS) return rc;
  } else if (lpcchClass) {
    *lpcchClass = static_cast<DWORD>(keyClass.size());
  }
  if (lpcSubKeys) *lpcSubKeys = info.subkeys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubkeyLen;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = info.maxClassLen;
  if (lpcValues) *lpcValues = info.values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLen;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLen;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(info.writeTime);
  return ERROR_SUCCESS;
}

WString WideOf(LPCSTR text) { return pal::ansi::ToWide(text); }

// The default value of hKey\subKey as a string (an unset default reads as "").
LSTATUS QueryDefault(HKEY hKey, LPCWSTR subKey, std::vector<BYTE>& data) {
  // Either the caller's own handle or one opened here; opened records which, so that the caller's
  // handle is not closed at the end.
  HKEY key = hKey;
  bool opened = false;
  if (subKey && *subKey) {
    // The subkey is opened with the query right itself, so hKey need not hold KEY_QUERY_VALUE
    // unless it is the key being read.
    const LSTATUS rc = RegOpenKeyExW(hKey, subKey, 0, KEY_QUERY_VALUE, &key);
    if (rc != ERROR_SUCCESS) return rc;
    opened = true;
  }
  DWORD type = 0;
  DWORD size = 0;
  // The first call fetches type and size with no buffer, the second the data. Another thread may
  // change the value in between, so the second call's status and size are the ones that count.
  LSTATUS rc = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      rc = ERROR_INVALID_DATA;
    } else {
      data.resize(size);
      rc = RegQueryValueExW(key, nullptr, nullptr, &type, data.data(), &size);
      data.resize(size);
    }
  } else if (rc == ERROR_FILE_NOT_FOUND) {
    // Two zero bytes are one UTF-16 terminator, so an unset default reports a size of 2 and not 0.
    data.assign(2, 0);
    rc = ERROR_SUCCESS;
  }
  if (opened) RegCloseKey(key);
  return rc;
}

LSTATUS CopyDefault(const std::vector<BYTE>& data, void* buffer, PLONG size) {
  if (!size) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // LONG sizes are signed; a negative one counts as no room, so a buffer passed with it gets
  // ERROR_MORE_DATA and the needed size if there is data.
  DWORD cb = *size < 0 ? 0 : static_cast<DWORD>(*size);
  const LSTATUS rc = CopyData(data, static_cast<LPBYTE>(buffer), &cb);
  *size = static_cast<LONG>(cb);
  return rc;
}

}  // namespace

// An empty subkey is accepted and gives a new handle to hKey's own key; a null one is refused. The
// unnamed parameters have no effect.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return OpenOrCreate(hKey, lpSubKey, samDesired, true, ViewOf(lpClass), phkResult, lpdwDisposition);
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return OpenOrCreate(hKey, WideOf(lpSubKey), samDesired, true, WideOf(lpClass), phkResult, lpdwDisposition);
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // With an empty name the caller ends up with one handle under two variables, so closing either
  // closes both. A predefined key skips this branch and gets a real table handle.
  if (phkResult && (!lpSubKey || !*lpSubKey) && !IsPredefined(hKey)) {
    // An empty name hands back the same handle.
    KeyLookup key;
    const LSTATUS rc = Guarded([&] { return Lookup(hKey, key); });
    *phkResult = rc == ERROR_SUCCESS ? hKey : nullptr;
    return rc;
  }
  return OpenOrCreate(hKey, ViewOf(lpSubKey), KEY_ALL_ACCESS, true, {}, phkResult, nullptr);
}

// A null or empty subkey reopens the same key under a new handle with the rights asked for, which
// must be closed separately.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return OpenOrCreate(hKey, ViewOf(lpSubKey), samDesired, false, {}, phkResult, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return OpenOrCreate(hKey, WideOf(lpSubKey), samDesired, false, {}, phkResult, nullptr);
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // Unlike RegCreateKeyW, this returns a predefined key as itself too, so no table entry is made
  // for it.
  if (phkResult && (!lpSubKey || !*lpSubKey)) {
    KeyLookup key;
    const LSTATUS rc = Guarded([&] { return Lookup(hKey, key); });
    *phkResult = rc == ERROR_SUCCESS ? hKey : nullptr;
    return rc;
  }
  return OpenOrCreate(hKey, ViewOf(lpSubKey), MAXIMUM_ALLOWED, false, {}, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Predefined keys hold no table entry, so closing one succeeds, however often it is done.
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  return Handles().Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY hKey) {
  // Every write is committed when its call returns; only the handle is checked.
  return Guarded([&]() -> LSTATUS {
    KeyLookup key;
    if (const LSTATUS rc = Lookup(hKey, key); rc != ERROR_SUCCESS) return rc;
    DbTxn txn(*key->db, DbTxn::Read);
    return KeyOf(*key->db, *key) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  return QueryValue(hKey, ViewOf(lpValueName), lpReserved, lpType, lpData, lpcbData, false);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  const WString name = WideOf(lpValueName);
  return QueryValue(hKey, name, lpReserved, lpType, lpData, lpcbData, true);
}

LSTATUS RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
  std::vector<BYTE> data;
  const LSTATUS rc = Guarded([&] { return QueryDefault(hKey, lpSubKey, data); });
  return rc == ERROR_SUCCESS ? CopyDefault(data, lpData, lpcbData) : rc;
}

LSTATUS RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  std::vector<BYTE> data;
  const WString sub = WideOf(lpSubKey);
  LSTATUS rc = Guarded([&] { return QueryDefault(hKey, sub.c_str(), data); });
  if (rc != ERROR_SUCCESS) return rc;
  rc = Guarded([&]() -> LSTATUS {
    // QueryDefault lets only string types through, so labelling the data REG_SZ is enough to make
    // AnsiData convert it. The size reported afterwards is that of the ANSI text.
    reg::Value value{WString(), REG_SZ, std::move(data)};
    data = AnsiData(value);
    return ERROR_SUCCESS;
  });
  return rc == ERROR_SUCCESS ? CopyDefault(data, lpData, lpcbData) : rc;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return SetValue(hKey, ViewOf(lpValueName), dwType, lpData, cbData);
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return Guarded([&]() -> LSTATUS {
    const WString name = WideOf(lpValueName);
    // Null data goes on unconverted so that SetValue can apply its own check on null data with a
    // size.
    if (!IsStringType(dwType) || !lpData) return SetValue(hKey, name, dwType, lpData, cbData);
    // The byte count is passed along because string data need not end at its first zero: a
    // REG_MULTI_SZ has zeros between its strings. The stored size is then that of the wide text,
    // two bytes to a unit.
    const WString wide = pal::ansi::ToWide(reinterpret_cast<const char*>(lpData), cbData);
    return SetValue(hKey, name, dwType, reinterpret_cast<const BYTE*>(wide.data()),
                    static_cast<DWORD>(wide.size() * 2));
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) { return DeleteValue(hKey, ViewOf(lpValueName)); }

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return Guarded([&] { return DeleteValue(hKey, WideOf(lpValueName)); });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteKey(hKey, lpSubKey); }

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  // Tested before the conversion, because c_str() does not return null and DeleteKey's own null
  // check could no longer catch it.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    const WString sub = WideOf(lpSubKey);
    return DeleteKey(hKey, sub.c_str());
  });
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteTree(hKey, lpSubKey, true); }

LSTATUS RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&] {
    const WString sub = WideOf(lpSubKey);
    return DeleteTree(hKey, lpSubKey ? sub.c_str() : nullptr, true);
  });
}

LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey) {
  // It opens the subkey with full rights itself: the handle's rights do not matter.
  if (!pszSubKey || !*pszSubKey) return ERROR_INVALID_PARAMETER;
  // False skips the rights check in DeleteTree. The empty name was refused above, so this call
  // removes the named key itself and does not just clear hKey.
  return DeleteTree(hKey, pszSubKey, false);
}

LSTATUS SHDeleteKeyA(HKEY hKey, LPCSTR pszSubKey) {
  if (!pszSubKey || !*pszSubKey) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    const WString sub = WideOf(pszSubKey);
    return SHDeleteKeyW(hKey, sub.c_str());
  });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  // The name buffer and its count are mandatory here, unlike the class and the write time, which
  // are optional.
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  reg::Subkey subkey;
  if (const LSTATUS rc = EnumKey(hKey, dwIndex, subkey); rc != ERROR_SUCCESS) return rc;
  if (const LSTATUS rc = CopyName(subkey.name, lpName, lpcchName); rc != ERROR_SUCCESS) return rc;
  if (lpClass) {
    if (const LSTATUS rc = CopyName(subkey.keyClass, lpClass, lpcchClass); rc != ERROR_SUCCESS) return rc;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(subkey.writeTime);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    reg::Subkey subkey;
    if (const LSTATUS rc = EnumKey(hKey, dwIndex, subkey); rc != ERROR_SUCCESS) return rc;
    // Converted before it is measured, so the caller's count is compared with bytes in the ANSI
    // code page and not with UTF-16 units.
    if (const LSTATUS rc = CopyName(pal::ansi::FromWide(subkey.name), lpName, lpcchName); rc != ERROR_SUCCESS)
      return rc;
    if (lpClass) {
      if (const LSTATUS rc = CopyName(pal::ansi::FromWide(subkey.keyClass), lpClass, lpcchClass);
          rc != ERROR_SUCCESS)
        return rc;
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(subkey.writeTime);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  reg::Value value;
  if (const LSTATUS rc = EnumValue(hKey, dwIndex, value); rc != ERROR_SUCCESS) return rc;
  if (const LSTATUS rc = CopyName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS) return rc;
  // The name and type are already delivered when CopyData finds the data buffer too short, so
  // ERROR_MORE_DATA can come with both filled in. A null lpData with a size pointer asks for the
  // size alone.
  if (lpType) *lpType = value.type;
  return CopyData(value.data, lpData, lpcbData);
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    reg::Value value;
    if (const LSTATUS rc = EnumValue(hKey, dwIndex, value); rc != ERROR_SUCCESS) return rc;
    if (const LSTATUS rc = CopyName(pal::ansi::FromWide(value.name), lpValueName, lpcchValueName);
        rc != ERROR_SUCCESS)
      return rc;
    if (lpType) *lpType = value.type;
    // The size reported for string data is that of its ANSI form, matching what RegQueryValueExA
    // returns for the same value.
    return CopyData(AnsiData(value), lpData, lpcbData);
  });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime) {
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  reg::KeyInfo info;
  if (const LSTATUS rc = QueryInfo(hKey, info, false); rc != ERROR_SUCCESS) return rc;
  return FillInfo(info, info.keyClass, lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen,
                  lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime) {
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    reg::KeyInfo info;
    if (const LSTATUS rc = QueryInfo(hKey, info, true); rc != ERROR_SUCCESS) return rc;
    // Converted here because FillInfo takes its character type from the class string and the
    // buffer, which must agree.
    const std::string keyClass = pal::ansi::FromWide(info.keyClass);
    return FillInfo(info, keyClass, lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues,
                    lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
  });
}
