/*
 * Writes resource files and reads them in place. ResFileWriter collects resources in Add and lays
 * them out in Build: header, sorted entry table, name pool, then aligned data. ResFileView::Open
 * checks such bytes once, and its other methods then follow offsets without checking again, so
 * every view with content must come from Open. A view owns nothing; the bytes must outlive it.
 * Writer and reader share one order, ids before names, and the binary searches behind TypeRange
 * and Range depend on it.
 */
#include "pal/kernel32/resfile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace pal::res {
namespace {

// Only a to z are folded; other units pass unchanged, so names that differ in the case of any
// other letter are different keys.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - (u'a' - u'A')) : c; }

// Copies bytes instead of writing through a cast pointer, so the offset need not be aligned. The
// buffer must already reach offset + sizeof value.
template <class T>
void Put(std::vector<BYTE>& out, size_t offset, const T& value) {
  std::memcpy(out.data() + offset, &value, sizeof value);
}

// 68 becomes 72 for an alignment of 8 ((68 + 7) / 8 = 9, times 8), and 72 stays 72.
size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

ResKey ResKey::Name(WStringView value) {
  ResKey key;
  key.name.reserve(value.size());
  for (WCHAR c : value) key.name += Upper(c);
  return key;
}

std::optional<ResKey> ResKey::FromResourcePointer(LPCWSTR pointer) {
  // This test must come before the pointer is read as text: a value below 0x10000 is an id and no
  // address. Null lands here as id 0 and is refused.
  if (IS_INTRESOURCE(pointer)) {
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(pointer));
    if (id == 0) return std::nullopt;
    return Id(id);
  }
  WStringView text(pointer);
  if (text.empty()) return std::nullopt;
  // "#123" names the integer id 123.
  if (text.front() == u'#' && text.size() > 1) {
    DWORD value = 0;
    bool digits = true;
    for (WCHAR c : text.substr(1)) {
      // Stopping once the value is past 0xFFFF keeps the next step from overflowing: the largest
      // it can reach is 65535 * 10 + 9.
      if (c < u'0' || c > u'9' || value > 0xFFFF) {
        digits = false;
        break;
      }
      value = value * 10 + static_cast<DWORD>(c - u'0');
    }
    // Whatever is no id from 1 to 65535 falls through to a name with its # kept: "#0", "#65536"
    // and "#12a", the last as "#12A".
    if (digits && value >= 1 && value <= 0xFFFF) return Id(static_cast<WORD>(value));
  }
  return Name(text);
}

// Must agree with CompareUnits, which Open uses to check the order: Build sorts by this operator,
// and a difference would make its files count as unordered.
bool operator<(const ResKey& a, const ResKey& b) {
  if (a.IsId() != b.IsId()) return a.IsId();
  if (a.IsId()) return a.id < b.id;
  return a.name < b.name;
}

bool ResFileWriter::Add(const ResKey& type, const ResKey& name, WORD language, std::vector<BYTE> data) {
  // A linear search for each addition, so the cost of filling a writer grows with the square of
  // the count.
  for (const Item& item : m_items)
    if (item.type == type && item.name == name && item.language == language) return false;
  m_items.push_back(Item{type, name, language, std::move(data)});
  return true;
}

std::vector<BYTE> ResFileWriter::Build() const {
  std::vector<const Item*> sorted;
  sorted.reserve(m_items.size());
  for (const Item& item : m_items) sorted.push_back(&item);
  // Add refuses duplicates, so no two items compare equal and the result does not depend on the
  // order in which they were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Item* a, const Item* b) {
    if (!(a->type == b->type)) return a->type < b->type;
    if (!(a->name == b->name)) return a->name < b->name;
    return a->language < b->language;
  });

  // The name pool holds each distinct name once.
  std::vector<BYTE> pool;
  std::map<WString, DWORD> poolOffsets;
  // Gives the table field for a key and adds its name to the pool at first use. A name of 3 units
  // takes 2 + 6 = 8 bytes, so after it the next new name gets offset 8 and the field 0x80000008. A
  // type and a resource of the same name share one pool entry.
  auto fieldOf = [&](const ResKey& key) -> DWORD {
    if (key.IsId()) return key.id;
    auto [it, added] = poolOffsets.emplace(key.name, static_cast<DWORD>(pool.size()));
    if (added) {
      const auto count = static_cast<WORD>(key.name.size());
      pool.push_back(static_cast<BYTE>(count & 0xFF));
      pool.push_back(static_cast<BYTE>(count >> 8));
      for (WCHAR c : key.name) {
        pool.push_back(static_cast<BYTE>(c & 0xFF));
        pool.push_back(static_cast<BYTE>(c >> 8));
      }
    }
    return kNameFlag | it->second;
  };
  std::vector<ResFileEntry> entries;
  for (const Item* item : sorted) {
    ResFileEntry entry{};
    entry.type = fieldOf(item->type);
    entry.name = fieldOf(item->name);
    entry.language = item->language;
    entry.dataSize = static_cast<DWORD>(item->data.size());
    entries.push_back(entry);
  }

  ResFileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.headerSize = sizeof(ResFileHeader);
  header.entryCount = static_cast<DWORD>(entries.size());
  header.entryOffset = sizeof(ResFileHeader);
  header.namePoolOffset = header.entryOffset + header.entryCount * static_cast<DWORD>(sizeof(ResFileEntry));
  header.namePoolSize = static_cast<DWORD>(pool.size());
  // Data offsets can be set only now that the table and pool sizes are known. One entry and an
  // 8-byte pool end at 40 + 20 + 8 = 68, so the first data block starts at 72.
  size_t end = header.namePoolOffset + pool.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    end = AlignUp(end, kDataAlignment);
    entries[i].dataOffset = static_cast<DWORD>(end);
    end += entries[i].dataSize;
  }
  // No padding follows the last block; Open demands that this size equals the number of bytes
  // exactly.
  header.fileSize = static_cast<DWORD>(end);

  // Zero filling also supplies the gaps between data blocks.
  std::vector<BYTE> out(end, 0);
  Put(out, 0, header);
  for (size_t i = 0; i < entries.size(); ++i) {
    Put(out, header.entryOffset + i * sizeof(ResFileEntry), entries[i]);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!sorted[i]->data.empty())
      std::memcpy(out.data() + entries[i].dataOffset, sorted[i]->data.data(), sorted[i]->data.size());
  }
  if (!pool.empty()) std::memcpy(out.data() + header.namePoolOffset, pool.data(), pool.size());
  return out;
}

std::optional<ResFileView> ResFileView::Open(std::span<const BYTE> bytes) {
  ResFileHeader header{};
  // The size is checked before the header is copied, and the header before any offset in it is
  // used.
  if (bytes.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
      header.headerSize != sizeof header || header.fileSize != bytes.size() ||
      header.entryOffset < sizeof header || header.entryOffset > bytes.size())
    return std::nullopt;
  // 64-bit sums, since an entry count near 2^32 times 20 would wrap in 32 bits and pass the checks
  // below.
  const uint64_t tableEnd = uint64_t{header.entryOffset} + uint64_t{header.entryCount} * sizeof(ResFileEntry);
  const uint64_t poolEnd = uint64_t{header.namePoolOffset} + header.namePoolSize;
  if (tableEnd > bytes.size() || header.namePoolOffset < tableEnd || poolEnd > bytes.size()) return std::nullopt;

  ResFileView view;
  view.m_bytes = bytes;
  view.m_entryOffset = header.entryOffset;
  view.m_count = header.entryCount;

  // Names must lie inside the pool, data inside the file.
  auto validField = [&](DWORD field) {
    if (!(field & kNameFlag)) return field >= 1 && field <= 0xFFFF;
    const uint64_t offset = field & ~kNameFlag;
    if (offset + 2 > header.namePoolSize) return false;
    WORD count = 0;
    std::memcpy(&count, bytes.data() + header.namePoolOffset + offset, 2);
    return count != 0 && offset + 2 + uint64_t{count} * 2 <= header.namePoolSize;
  };
  for (size_t i = 0; i < view.m_count; ++i) {
    const ResFileEntry entry = view.Entry(i);
    if (!validField(entry.type) || !validField(entry.name)) return std::nullopt;
    // Data may not reach back into the pool or past the end. An empty resource may sit exactly at
    // the end of the file.
    if (uint64_t{entry.dataOffset} + entry.dataSize > bytes.size() || entry.dataOffset < poolEnd) return std::nullopt;
  }
  // Has to be set before the order check, since Compare reads names through it.
  view.m_namePool = bytes.subspan(header.namePoolOffset, header.namePoolSize);
  // Unsorted entries are no reason to refuse the file; the flag only tells callers that the binary
  // searches cannot be used.
  view.m_ordered = true;
  for (size_t i = 1; i < view.m_count && view.m_ordered; ++i) {
    const ResFileEntry a = view.Entry(i - 1);
    const ResFileEntry b = view.Entry(i);
    int order = view.Compare(a.type, b.type);
    if (order == 0) order = view.Compare(a.name, b.name);
    if (order == 0) order = a.language < b.language ? -1 : a.language > b.language ? 1 : 0;
    // Equal neighbours still count as ordered, as they do not break up a run.
    view.m_ordered = order <= 0;
  }
  return view;
}

const BYTE* ResFileView::EntryAddress(size_t index) const {
  return m_bytes.data() + m_entryOffset + index * sizeof(ResFileEntry);
}

std::optional<size_t> ResFileView::IndexOf(const void* address) const {
  const auto* byte = static_cast<const BYTE*>(address);
  const BYTE* first = m_bytes.data() + m_entryOffset;
  const BYTE* end = first + m_count * sizeof(ResFileEntry);
  // Addresses outside the table, such as a handle from another module, end here. Inside it only
  // multiples of 20 are entries: offset 40 is index 2, offset 50 is none.
  if (byte < first || byte >= end) return std::nullopt;
  const auto offset = static_cast<size_t>(byte - first);
  if (offset % sizeof(ResFileEntry) != 0) return std::nullopt;
  return offset / sizeof(ResFileEntry);
}

// Builds an owned copy of the name, exactly as the pool has it, without upper-casing it again.
ResKey ResFileView::KeyOf(DWORD field) const {
  if (!(field & kNameFlag)) return ResKey::Id(static_cast<WORD>(field));
  const size_t offset = field & ~kNameFlag;
  WORD count = 0;
  std::memcpy(&count, m_namePool.data() + offset, 2);
  ResKey key;
  key.name.resize(count);
  std::memcpy(key.name.data(), m_namePool.data() + offset + 2, size_t{count} * 2);
  return key;
}

bool ResFileView::Matches(DWORD field, const ResKey& key) const {
  // A name field has bit 31 set and so cannot equal a 16-bit id.
  if (key.IsId()) return field == key.id;
  if (!(field & kNameFlag)) return false;
  const size_t offset = field & ~kNameFlag;
  WORD count = 0;
  std::memcpy(&count, m_namePool.data() + offset, 2);
  // Units are compared exactly, so a key made by ResKey::Name finds only names stored upper-cased.
  return count == key.name.size() &&
         std::memcmp(m_namePool.data() + offset + 2, key.name.data(), size_t{count} * 2) == 0;
}

namespace {

// A type or name as the order compares it: an id, or a name's units (in the
// pool, unaligned, or in a key).
struct KeyUnits {
  WORD id = 0;
  const BYTE* units = nullptr;
  size_t count = 0;
};

int CompareUnits(const KeyUnits& a, const KeyUnits& b) {
  if ((a.id != 0) != (b.id != 0)) return a.id != 0 ? -1 : 1;
  if (a.id != 0) return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  // Units are compared as numbers, not with memcmp: on a little-endian machine 0x0100 is stored as
  // 00 01 and would wrongly come before 0x0041, stored as 41 00. When one name begins the other,
  // the shorter comes first.
  for (size_t i = 0; i < a.count && i < b.count; ++i) {
    WORD x = 0;
    WORD y = 0;
    std::memcpy(&x, a.units + 2 * i, 2);
    std::memcpy(&y, b.units + 2 * i, 2);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.count < b.count ? -1 : a.count > b.count ? 1 : 0;
}

KeyUnits UnitsOf(const ResKey& key) {
  if (key.IsId()) return KeyUnits{key.id, nullptr, 0};
  return KeyUnits{0, reinterpret_cast<const BYTE*>(key.name.data()), key.name.size()};
}

KeyUnits UnitsOf(std::span<const BYTE> pool, DWORD field) {
  if (!(field & kNameFlag)) return KeyUnits{static_cast<WORD>(field), nullptr, 0};
  const size_t offset = field & ~kNameFlag;
  WORD count = 0;
  std::memcpy(&count, pool.data() + offset, 2);
  return KeyUnits{0, pool.data() + offset + 2, count};
}

}  // namespace

int ResFileView::Compare(DWORD field, const ResKey& key) const {
  return CompareUnits(UnitsOf(m_namePool, field), UnitsOf(key));
}

int ResFileView::Compare(DWORD a, DWORD b) const {
  return CompareUnits(UnitsOf(m_namePool, a), UnitsOf(m_namePool, b));
}

// The run [first, last) of entries in [lo, hi) whose field orders equal to
// the key, by `field` of an entry.
template <typename Field>
std::pair<size_t, size_t> ResFileView::Run(size_t lo, size_t hi, Field field, const ResKey& key) const {
  // Returns the first position whose entry is not before the key, or with orEqual the first one
  // after it. The range must be sorted by the field.
  auto partition = [&](size_t from, size_t to, bool orEqual) {
    while (from < to) {
      const size_t mid = from + (to - from) / 2;
      const int order = Compare(field(Entry(mid)), key);
      if (order < 0 || (orEqual && order == 0)) from = mid + 1;
      else to = mid;
    }
    return from;
  };
  // For fields 3, 5, 5, 9 and key 5 the first search gives 1 and the second, starting there, gives
  // 3: the run [1, 3). A key that is absent gives an empty run.
  const size_t first = partition(lo, hi, false);
  return {first, partition(first, hi, true)};
}

std::pair<size_t, size_t> ResFileView::TypeRange(const ResKey& type) const {
  return Run(0, m_count, [](const ResFileEntry& e) { return e.type; }, type);
}

// Names are sorted only within one type, so the type's run has to be found first; for an absent
// type it is empty and so is the result.
std::pair<size_t, size_t> ResFileView::Range(const ResKey& type, const ResKey& name) const {
  const auto [first, last] = TypeRange(type);
  return Run(first, last, [](const ResFileEntry& e) { return e.name; }, name);
}

}  // namespace pal::res
