#pragma once
// Stand-in only (no Windows counterpart): the file of a resource module.
//
// On Windows a resource module is a PE image whose resource section holds
// the resources by type, name and language. Here a resource module is a
// plain file in this format, written at build time by the resource compiler
// (tools/otrc) and mapped as data by LoadLibraryExW; FindResourceW and its
// neighbours read it in place (pal/include/resourceapi.h).
//
// Layout (little-endian throughout):
//   header (40 bytes), see ResFileHeader
//   entry table: entryCount entries of 20 bytes, sorted by type, name and
//                language (ids before names, names by their units)
//   name pool: each name a 16-bit unit count and that many UTF-16 units,
//              upper-cased as the resource compiler writes them
//   data blocks, each starting on an 8-byte boundary of the file
// A type or name field below 0x10000 is an integer id; with bit 31 set its
// low 31 bits are the offset of a name in the pool.

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include <wintypes.h>

namespace pal::res {

static_assert(std::endian::native == std::endian::little, "resource files are read in place");

inline constexpr char kMagic[8] = {'O', 'T', 'R', 'E', 'S', '\x1a', '\0', '\0'};
inline constexpr DWORD kVersion = 1;
inline constexpr DWORD kNameFlag = 0x80000000u;
inline constexpr size_t kDataAlignment = 8;

struct ResFileHeader {
  char magic[8];
  DWORD version;          // kVersion
  DWORD headerSize;       // 40
  DWORD entryCount;
  DWORD entryOffset;      // = header size
  DWORD namePoolOffset;   // = entry offset + entry count * 20
  DWORD namePoolSize;     // bytes
  DWORD fileSize;         // the whole file
  DWORD reserved;         // 0
};
static_assert(sizeof(ResFileHeader) == 40);
static_assert(offsetof(ResFileHeader, version) == 8 && offsetof(ResFileHeader, entryCount) == 16);
static_assert(offsetof(ResFileHeader, namePoolOffset) == 24 && offsetof(ResFileHeader, fileSize) == 32);

struct ResFileEntry {
  DWORD type;  // id, or kNameFlag | pool offset
  DWORD name;  // id, or kNameFlag | pool offset
  WORD language;
  WORD reserved;  // 0
  DWORD dataOffset;
  DWORD dataSize;
};
static_assert(sizeof(ResFileEntry) == 20);
static_assert(offsetof(ResFileEntry, language) == 8 && offsetof(ResFileEntry, dataOffset) == 12);

// A resource type or name: an integer id (1 to 65535) or a name.
struct ResKey {
  WORD id = 0;
  WString name;  // used when id is 0

  static ResKey Id(WORD value) { return ResKey{value, {}}; }
  // Names are kept upper-cased: Windows compares them without regard to case.
  static ResKey Name(WStringView value);
  // A key as FindResourceW takes it: MAKEINTRESOURCE(id), "#123" for an id,
  // or a name. Empty when the pointer is null or the name is empty.
  static std::optional<ResKey> FromResourcePointer(LPCWSTR pointer);

  bool IsId() const { return id != 0; }
  friend bool operator==(const ResKey&, const ResKey&) = default;
  // Ids sort before names.
  friend bool operator<(const ResKey& a, const ResKey& b);
};

// Builds a resource file.
class ResFileWriter {
 public:
  // False when a resource of that type, name and language is already there.
  bool Add(const ResKey& type, const ResKey& name, WORD language, std::vector<BYTE> data);
  size_t Count() const { return m_items.size(); }
  std::vector<BYTE> Build() const;

 private:
  struct Item {
    ResKey type;
    ResKey name;
    WORD language;
    std::vector<BYTE> data;
  };
  std::vector<Item> m_items;
};

// A resource file read in place. Every offset is checked when the file is
// opened, so a corrupt file is refused instead of being read out of bounds.
class ResFileView {
 public:
  // Empty when the bytes are no valid resource file.
  static std::optional<ResFileView> Open(std::span<const BYTE> bytes);

  size_t Count() const { return m_count; }
  // Copied out of the file, whose bytes need not be aligned.
  ResFileEntry Entry(size_t index) const {
    ResFileEntry entry;
    std::memcpy(&entry, m_bytes.data() + m_entryOffset + index * sizeof entry, sizeof entry);
    return entry;
  }
  // Where the entry lies in the file: the handle FindResourceW gives out.
  const BYTE* EntryAddress(size_t index) const;
  // The index of the entry whose first byte is at `address`; empty for any
  // other address.
  std::optional<size_t> IndexOf(const void* address) const;
  ResKey TypeOf(const ResFileEntry& entry) const { return KeyOf(entry.type); }
  ResKey NameOf(const ResFileEntry& entry) const { return KeyOf(entry.name); }
  std::span<const BYTE> DataOf(const ResFileEntry& entry) const {
    return m_bytes.subspan(entry.dataOffset, entry.dataSize);
  }
  bool Matches(DWORD field, const ResKey& key) const;

  // True when the entries are in the order the writer gives them (by type,
  // name and language); then the entries of a type, and of a type and name,
  // are each one run, [first, last), found by a binary search.
  bool Ordered() const { return m_ordered; }
  std::pair<size_t, size_t> TypeRange(const ResKey& type) const;
  std::pair<size_t, size_t> Range(const ResKey& type, const ResKey& name) const;

 private:
  ResKey KeyOf(DWORD field) const;
  // A field against a key (or another field), in the file's order: ids by
  // number before names by their units. <0, 0, >0.
  int Compare(DWORD field, const ResKey& key) const;
  int Compare(DWORD a, DWORD b) const;
  template <typename Field>
  std::pair<size_t, size_t> Run(size_t lo, size_t hi, Field field, const ResKey& key) const;

  std::span<const BYTE> m_bytes;
  std::span<const BYTE> m_namePool;
  size_t m_entryOffset = 0;
  size_t m_count = 0;
  bool m_ordered = false;  // entries by type, name and language
};

// The resources of a loaded module (null: the program's), read at their
// first use and kept while the module stays loaded, as its bytes are. Null
// with the last error set: ERROR_INVALID_HANDLE when the handle names no
// loaded module, ERROR_RESOURCE_DATA_NOT_FOUND when it has no resources.
const ResFileView* ModuleResources(HMODULE module);

}  // namespace pal::res
