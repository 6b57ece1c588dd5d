#include "pal/base/regstore.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pal::reg {

namespace {

template <class Out>
bool Split(WStringView path, Out& out) {
  out.clear();
  if (!path.empty() && path.front() == u'\\') return false;
  out.reserve(std::count(path.begin(), path.end(), u'\\') + 1);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == WStringView::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

}  // namespace

bool SplitPath(WStringView path, Path& out) { return Split(path, out); }

bool SplitPathViews(WStringView path, std::vector<WStringView>& out) { return Split(path, out); }

namespace {

// Kept under no parent (no key has parent 0) and a name no folded name has
// (an odd length): whether the key exists.
const std::string kExistsName(1, '\x7e');

// A value as kept by the database's record cache, found or missing.
struct KeptValue {
  bool found = false;
  Value value;
};

std::string ValueRecordName(int64_t key, const std::string& fold) {
  std::string name = "value ";
  name.append(reinterpret_cast<const char*>(&key), sizeof key);
  return name + fold;
}

// Kept when every value of the key is kept: a name not kept is missing.
std::string AllValuesRecordName(int64_t key) { return "values " + std::to_string(key); }

// A driver reads most values of a key it reads one of: a key this small is
// read whole at the first read of one of its values.
constexpr size_t kWholeKeyValues = 64;
constexpr size_t kWholeKeyBytes = 64 * 1024;

// Reads and keeps every value of the key; false (nothing kept) when the key
// is too large to be read whole.
bool KeepWholeKey(SysDb& db, int64_t key) {
  std::vector<std::pair<std::string, std::shared_ptr<KeptValue>>> values;
  size_t bytes = 0;
  {
    DbStmt st(db, "SELECT name, fold, type, data FROM reg_value WHERE key = ?1 LIMIT ?2");
    st.Bind(1, key).Bind(2, static_cast<int64_t>(kWholeKeyValues + 1));
    while (st.Step()) {
      auto value = std::make_shared<KeptValue>();
      value->found = true;
      value->value.name = st.WStr(0);
      value->value.type = static_cast<DWORD>(st.Int(2));
      value->value.data = st.Blob(3);
      bytes += value->value.data.size();
      if (values.size() == kWholeKeyValues || bytes > kWholeKeyBytes) return false;
      const std::vector<BYTE> fold = st.Blob(1);
      values.emplace_back(ValueRecordName(key, std::string(fold.begin(), fold.end())), std::move(value));
    }
  }
  // The mark first: should keeping the values forget what was kept (the
  // bound), the mark goes with it, and no value is taken for missing.
  db.KeepRecord(AllValuesRecordName(key), std::make_shared<const bool>(true));
  for (auto& [name, value] : values) db.KeepRecord(name, std::move(value));
  return true;
}

}  // namespace

bool KeyExists(SysDb& db, int64_t key) {
  // Handles name their key by id: every call on a handle asks this.
  if (const auto kept = db.CachedKey(-key, kExistsName)) return *kept != 0;
  DbStmt st(db, "SELECT 1 FROM reg_key WHERE id = ?1");
  const bool exists = st.Bind(1, key).Step();
  db.KeepKey(-key, kExistsName, exists ? key : 0);
  return exists;
}

int64_t FindChild(SysDb& db, int64_t parent, WStringView name) {
  const std::string fold = FoldName(name);
  if (const auto kept = db.CachedKey(parent, fold)) return *kept;
  DbStmt st(db, "SELECT id FROM reg_key WHERE parent = ?1 AND fold = ?2");
  st.Bind(1, parent).BindBlob(2, fold.data(), fold.size());
  const int64_t key = st.Step() ? st.Int(0) : 0;
  db.KeepKey(parent, fold, key);
  return key;
}

namespace {

template <class Names>
int64_t ResolveNames(SysDb& db, int64_t start, const Names& path) {
  // Deleting a key deletes its subtree, so below a missing start no child is
  // found: only the start itself needs looking up.
  if (path.empty()) return KeyExists(db, start) ? start : 0;
  if (path.size() == 1) return FindChild(db, start, path.front());
  // The whole path is kept as one entry beside its components: each
  // component's folded form after its length (a name may hold a "\"), and
  // one leading byte for an odd length, which no folded name has.
  std::string whole(1, '\x7f');
  size_t length = 1;
  for (const auto& name : path) length += sizeof(uint32_t) + name.size() * 2;
  whole.reserve(length);
  for (const auto& name : path) {
    const auto size = static_cast<uint32_t>(name.size() * 2);
    whole.append(reinterpret_cast<const char*>(&size), sizeof size);
    AppendFold(whole, name);
  }
  if (const auto kept = db.CachedKey(start, whole)) return *kept;
  int64_t key = start;
  for (const auto& name : path) {
    key = FindChild(db, key, name);
    if (!key) break;
  }
  db.KeepKey(start, whole, key);
  return key;
}

}  // namespace

int64_t Resolve(SysDb& db, int64_t start, const Path& path) { return ResolveNames(db, start, path); }

int64_t Resolve(SysDb& db, int64_t start, std::span<const WStringView> path) { return ResolveNames(db, start, path); }

namespace {

template <class Names>
int64_t CreateNames(SysDb& db, int64_t start, const Names& path, WStringView keyClass, bool* created) {
  int64_t key = start;
  bool isNew = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const int64_t child = FindChild(db, key, path[i]);
    if (child) {
      key = child;
      isNew = false;
      continue;
    }
    const int64_t now = NowFileTime();
    DbStmt st(db, "INSERT INTO reg_key(parent, name, fold, class, mtime) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.Bind(1, key).Bind(2, WStringView(path[i])).BindFold(3, path[i]);
    st.Bind(4, i + 1 == path.size() ? keyClass : WStringView()).Bind(5, now).Run();
    Touch(db, key);
    key = db.LastInsertId();
    isNew = true;
  }
  if (created) *created = isNew;
  return key;
}

}  // namespace

int64_t CreatePath(SysDb& db, int64_t start, const Path& path, WStringView keyClass, bool* created) {
  return CreateNames(db, start, path, keyClass, created);
}

int64_t CreatePath(SysDb& db, int64_t start, std::span<const WStringView> path, WStringView keyClass,
                   bool* created) {
  return CreateNames(db, start, path, keyClass, created);
}

int64_t ParentOf(SysDb& db, int64_t key) {
  DbStmt st(db, "SELECT parent FROM reg_key WHERE id = ?1");
  return st.Bind(1, key).Step() && !st.IsNull(0) ? st.Int(0) : 0;
}

int64_t SubkeyCount(SysDb& db, int64_t key) {
  DbStmt st(db, "SELECT count(*) FROM reg_key WHERE parent = ?1");
  return st.Bind(1, key).Step() ? st.Int(0) : 0;
}

void DeleteKey(SysDb& db, int64_t key) {
  // Values and deeper keys go with their keys (ON DELETE CASCADE); the
  // subtree is removed explicitly as well so that no depth limit of the
  // cascade can leave orphans.
  DbStmt st(db,
            "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM reg_key k JOIN sub ON k.parent = sub.id) "
            "DELETE FROM reg_key WHERE id IN sub");
  st.Bind(1, key).Run();
}

void ClearKey(SysDb& db, int64_t key) {
  std::vector<int64_t> children;
  {
    DbStmt st(db, "SELECT id FROM reg_key WHERE parent = ?1");
    st.Bind(1, key);
    while (st.Step()) children.push_back(st.Int(0));
  }
  for (int64_t child : children) DeleteKey(db, child);
  DbStmt st(db, "DELETE FROM reg_value WHERE key = ?1");
  st.Bind(1, key).Run();
  Touch(db, key);
}

void Touch(SysDb& db, int64_t key) {
  DbStmt st(db, "UPDATE reg_key SET mtime = ?2 WHERE id = ?1");
  st.Bind(1, key).Bind(2, NowFileTime()).Run();
}

std::shared_ptr<const Value> GetValue(SysDb& db, int64_t key, WStringView name) {
  // Drivers read the same few values again and again.
  const std::string fold = FoldName(name);
  const std::string kept = ValueRecordName(key, fold);
  // The value inside its kept record, which the answer keeps alive.
  const auto shared = [](std::shared_ptr<const KeptValue> record) -> std::shared_ptr<const Value> {
    if (!record->found) return nullptr;
    const Value* value = &record->value;
    return std::shared_ptr<const Value>(std::move(record), value);
  };
  const auto fromKept = [&]() -> std::optional<std::shared_ptr<const Value>> {
    if (const auto record = db.CachedRecord(kept)) return shared(std::static_pointer_cast<const KeptValue>(record));
    if (db.CachedRecord(AllValuesRecordName(key))) return nullptr;
    return std::nullopt;
  };
  if (auto found = fromKept()) return *found;
  if (KeepWholeKey(db, key)) {
    if (auto found = fromKept()) return *found;
  }
  auto value = std::make_shared<KeptValue>();
  DbStmt st(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 AND fold = ?2");
  st.Bind(1, key).BindBlob(2, fold.data(), fold.size());
  if (st.Step()) {
    value->found = true;
    value->value.name = st.WStr(0);
    value->value.type = static_cast<DWORD>(st.Int(1));
    value->value.data = st.Blob(2);
  }
  db.KeepRecord(kept, value);
  return shared(std::move(value));
}

void SetValue(SysDb& db, int64_t key, WStringView name, DWORD type, const BYTE* data, size_t size) {
  {
    DbStmt st(db, "UPDATE reg_value SET type = ?3, data = ?4 WHERE key = ?1 AND fold = ?2");
    st.Bind(1, key).BindFold(2, name).Bind(3, type).BindBlob(4, data, size).Run();
  }
  if (db.Changes() == 0) {
    DbStmt st(db, "INSERT INTO reg_value(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.Bind(1, key).Bind(2, name).BindFold(3, name).Bind(4, type).BindBlob(5, data, size).Run();
  }
  Touch(db, key);
}

bool DeleteValue(SysDb& db, int64_t key, WStringView name) {
  {
    DbStmt st(db, "DELETE FROM reg_value WHERE key = ?1 AND fold = ?2");
    st.Bind(1, key).BindFold(2, name).Run();
  }
  if (db.Changes() == 0) return false;
  Touch(db, key);
  return true;
}

bool ValueAt(SysDb& db, int64_t key, DWORD index, Value* out) {
  DbStmt st(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  st.Bind(1, key).Bind(2, index);
  if (!st.Step()) return false;
  out->name = st.WStr(0);
  out->type = static_cast<DWORD>(st.Int(1));
  out->data = st.Blob(2);
  return true;
}

std::vector<Value> Values(SysDb& db, int64_t key) {
  std::vector<Value> out;
  DbStmt st(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY id");
  st.Bind(1, key);
  while (st.Step()) out.push_back(Value{st.WStr(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)});
  return out;
}

bool SubkeyAt(SysDb& db, int64_t key, DWORD index, Subkey* out) {
  DbStmt st(db, "SELECT name, class, mtime FROM reg_key WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  st.Bind(1, key).Bind(2, index);
  if (!st.Step()) return false;
  out->name = st.WStr(0);
  out->keyClass = st.WStr(1);
  out->writeTime = st.Int(2);
  return true;
}

std::vector<WString> SubkeyNames(SysDb& db, int64_t key) {
  std::vector<WString> out;
  DbStmt st(db, "SELECT name FROM reg_key WHERE parent = ?1 ORDER BY fold");
  st.Bind(1, key);
  while (st.Step()) out.push_back(st.WStr(0));
  return out;
}

KeyInfo Info(SysDb& db, int64_t key) {
  KeyInfo info;
  {
    DbStmt st(db, "SELECT class, mtime FROM reg_key WHERE id = ?1");
    if (st.Bind(1, key).Step()) {
      info.keyClass = st.WStr(0);
      info.writeTime = st.Int(1);
    }
  }
  {
    DbStmt st(db,
              "SELECT count(*), coalesce(max(length(name)), 0) / 2, coalesce(max(length(class)), 0) / 2 "
              "FROM reg_key WHERE parent = ?1");
    if (st.Bind(1, key).Step()) {
      info.subkeys = static_cast<DWORD>(st.Int(0));
      info.maxSubkeyLen = static_cast<DWORD>(st.Int(1));
      info.maxClassLen = static_cast<DWORD>(st.Int(2));
    }
  }
  {
    DbStmt st(db,
              "SELECT count(*), coalesce(max(length(name)), 0) / 2, coalesce(max(length(data)), 0) "
              "FROM reg_value WHERE key = ?1");
    if (st.Bind(1, key).Step()) {
      info.values = static_cast<DWORD>(st.Int(0));
      info.maxValueNameLen = static_cast<DWORD>(st.Int(1));
      info.maxValueLen = static_cast<DWORD>(st.Int(2));
    }
  }
  return info;
}

}  // namespace pal::reg
