#pragma once
// The registry's keys and values in the machine's database (internal to
// otpal): the tree that the Reg* functions and the spooler's printer data
// share. Every function runs inside the caller's DbTxn and throws DbError on
// a database failure. Keys are named by their row id; 0 is no key.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pal/base/sysdb.h"
#include <wintypes.h>

namespace pal::reg {

constexpr int64_t kMachineRoot = 1;  // HKEY_LOCAL_MACHINE
constexpr int64_t kUserRoot = 2;     // HKEY_CURRENT_USER of the machine's owner (see SysDb::UserRoot)

using Path = std::vector<WString>;

// Splits a key path at "\"; empty components (a trailing or doubled "\") are
// skipped. False for a path that begins with "\".
bool SplitPath(WStringView path, Path& out);

bool KeyExists(SysDb& db, int64_t key);
int64_t FindChild(SysDb& db, int64_t parent, WStringView name);
// The key at path below start; 0 when a component is missing.
int64_t Resolve(SysDb& db, int64_t start, const Path& path);
int64_t Resolve(SysDb& db, int64_t start, std::span<const WStringView> path);
// SplitPath into views of the path.
bool SplitPathViews(WStringView path, std::vector<WStringView>& out);
// Opens or creates every component of path below start; *created tells
// whether the last one is new. The class goes to newly made keys.
int64_t CreatePath(SysDb& db, int64_t start, const Path& path, WStringView keyClass, bool* created);
int64_t CreatePath(SysDb& db, int64_t start, std::span<const WStringView> path, WStringView keyClass, bool* created);
int64_t ParentOf(SysDb& db, int64_t key);
int64_t SubkeyCount(SysDb& db, int64_t key);
// Removes the key with its subkeys and values.
void DeleteKey(SysDb& db, int64_t key);
// Removes the subkeys and values of the key, keeping the key.
void ClearKey(SysDb& db, int64_t key);
// Marks the key as written now.
void Touch(SysDb& db, int64_t key);

struct Value {
  WString name;
  DWORD type = 0;
  std::vector<BYTE> data;
};
// The value as kept by the database's cache (shared, never copied); null when
// the key has no such value.
std::shared_ptr<const Value> GetValue(SysDb& db, int64_t key, WStringView name);
// Replaces the value's type and data (its name keeps the case it was made with).
void SetValue(SysDb& db, int64_t key, WStringView name, DWORD type, const BYTE* data, size_t size);
bool DeleteValue(SysDb& db, int64_t key, WStringView name);
bool ValueAt(SysDb& db, int64_t key, DWORD index, Value* out);
std::vector<Value> Values(SysDb& db, int64_t key);

struct Subkey {
  WString name;
  WString keyClass;
  int64_t writeTime = 0;
};
bool SubkeyAt(SysDb& db, int64_t key, DWORD index, Subkey* out);
std::vector<WString> SubkeyNames(SysDb& db, int64_t key);

struct KeyInfo {
  WString keyClass;
  DWORD subkeys = 0;
  DWORD maxSubkeyLen = 0;  // characters
  DWORD maxClassLen = 0;   // characters
  DWORD values = 0;
  DWORD maxValueNameLen = 0;  // characters
  DWORD maxValueLen = 0;      // bytes
  int64_t writeTime = 0;
};
KeyInfo Info(SysDb& db, int64_t key);

}  // namespace pal::reg
