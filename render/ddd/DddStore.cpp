/*
 * Loads device-data files into memory and reads numbers, texts, header items and record positions
 * from the copies, each store keeping one read position. Opening a pair loads the first file,
 * takes version and level from its header, then opens the overlay beside it, which shares the
 * first store's cache of scratch buffers and string module. Lookups of items and records leave the
 * position at the bytes found and the caller reads on from there, so another lookup in between
 * loses the place. The device-data lock covers loading and the process-wide level but not the
 * reads.
 */
#include "render/ddd/DddStore.h"

#include <cstring>

#include <memoryapi.h>

#include "pf/common/LittleEndian.h"
#include "render/base/EngineLocks.h"
#include "render/base/EngineUtil.h"

namespace Otrender {
namespace {

// Guarded by the device-data lock.
DWORD g_processFormatLevel = 0;

// Module names are read as stored texts only: a name that refers to a
// module would send the resolver round in a circle.
WORD ReadTextAs(DddStore* store, WORD length, WCHAR** text, DWORD* bytes, bool references);
WORD GetItemTextAs(DddStore* store, WORD key, WORD index, WCHAR** text, bool references);

// Scope guard: the lock is left on each return path. Copying is ruled out because a second object
// would leave the lock twice.
class DeviceDataLock {
 public:
  DeviceDataLock() { LockEnter(kLockDeviceData); }
  ~DeviceDataLock() { LockLeave(kLockDeviceData); }
  DeviceDataLock(const DeviceDataLock&) = delete;
  DeviceDataLock& operator=(const DeviceDataLock&) = delete;
};

bool IsOpen(const DddStore* store) { return store != nullptr && store->open == 1 && store->copy != nullptr; }

// Subtracts instead of adding so that a huge count cannot wrap. With size 100 and position 90, a
// count of 0xFFFFFFF0 is compared with 10 and refused, while the sum would wrap round to 74.
bool Fits(const DddStore* store, DWORD count) {
  return store->position <= store->size && count <= store->size - store->position;
}

// The extension after the last "." compared without regard to case.
bool HasExtension(LPCWSTR path, const char* extension) {
  const WCHAR* dot = nullptr;
  for (const WCHAR* c = path; *c != 0; ++c)
    if (*c == u'.') dot = c;
  if (dot == nullptr) return false;
  const WCHAR* c = dot + 1;
  // `extension` must be given in capitals, since only the path's letters are raised. A path that
  // ends early fails here, as its zero equals no letter.
  for (; *extension != 0; ++c, ++extension) {
    WCHAR a = *c;
    if (a >= u'a' && a <= u'z') a = static_cast<WCHAR>(a - u'a' + u'A');
    if (a != static_cast<WCHAR>(*extension)) return false;
  }
  // Refuses an extension that merely begins with the wanted one, such as "dddx".
  return *c == 0;
}

// `length` leaves out the closing zero, which GPTR supplies by clearing the memory. The caller
// frees the copy with GlobalFree.
WCHAR* CopyWide(const WCHAR* text, size_t length) {
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

// A narrow text of at most `length` bytes (cut at its first zero) from the
// ANSI code page into new wide memory.
WCHAR* AnsiToWide(const char* text, DWORD length, DWORD* bytes) {
  const int narrow = static_cast<int>(strnlen(text, length));
  // MultiByteToWideChar treats a length of 0 as an error, so an empty text skips the call and
  // still yields a text of one zero character.
  int count = narrow == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, narrow, nullptr, 0);
  if (count < 0) count = 0;
  auto* wide = static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<size_t>(count) + 1) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, text, narrow, wide, count);
  if (bytes != nullptr) *bytes = static_cast<DWORD>(count) * 2 + 2;
  return wide;
}

// References to string modules count as usable until the first module fails to load.
DddCache* NewCache() {
  auto* cache = static_cast<DddCache*>(GlobalAlloc(GPTR, sizeof(DddCache)));
  if (cache != nullptr) cache->referencesUsable = 1;
  return cache;
}

void FreeCache(DddCache* cache) {
  for (DddScratch& slot : cache->scratch)
    if (slot.buffer != nullptr) GlobalFree(slot.buffer);
  if (cache->stringModule != nullptr) FreeLibrary(cache->stringModule);
  GlobalFree(cache);
}

// A module name of item 35 is a bare file name in the plug-in's folder:
// separators, drives and ".." are never followed.
bool IsBareModuleName(const WCHAR* name) {
  if (name == nullptr || name[0] == 0) return false;
  for (const WCHAR* c = name; *c != 0; ++c) {
    if (*c == u'\\' || *c == u'/' || *c == u':') return false;
    // Two dots in a row are refused anywhere, so "a..dll" fails too. At the last character c[1] is
    // the closing zero, so the look ahead stays inside the name.
    if (c[0] == u'.' && c[1] == u'.') return false;
  }
  return true;
}

// Element `index` of item 35, read from a copy of the store record so the
// caller's position stays where it was.
HMODULE LoadStringModule(const DddStore* store, WORD index) {
  // The copied record shares bytes and cache with the original and only has its own position, so
  // it must not be closed.
  DddStore copy = *store;
  WCHAR* name = nullptr;
  if (GetItemTextAs(&copy, kDddItemStringModules, index, &name, false) != kDddOk) return nullptr;
  HMODULE module = nullptr;
  WCHAR path[MAX_PATH] = {};
  if (IsBareModuleName(name) && UtilGetModuleDirectory(path, MAX_PATH)) {
    const size_t directory = std::char_traits<WCHAR>::length(path);
    const size_t length = std::char_traits<WCHAR>::length(name);
    // The name is joined straight onto the directory, which therefore has to end in a separator.
    // The strict comparison leaves room for the closing zero.
    if (directory + length < MAX_PATH) {
      std::memcpy(path + directory, name, (length + 1) * sizeof(WCHAR));
      // Only the string table is read: the module is mapped as data.
      module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
  }
  GlobalFree(name);
  return module;
}

// String `id` of a module into a new text; null when it has none.
WCHAR* LoadModuleString(DddStore* store, HMODULE module, WORD id, DWORD* bytes) {
  // ReadTextAs still holds a scratch slot with the raw bytes at this point, so resolving a
  // reference needs a second free one.
  BYTE* scratch = DddTakeScratch(store, kDddScratchMinimum);
  if (scratch == nullptr) return nullptr;
  auto* buffer = reinterpret_cast<WCHAR*>(scratch);
  // LoadStringW counts characters without the closing zero, so 0 means there is no such string and
  // the size in bytes is count * 2 + 2.
  const int count = LoadStringW(module, id, buffer, kDddScratchMinimum / sizeof(WCHAR));
  WCHAR* text = count > 0 ? CopyWide(buffer, static_cast<size_t>(count)) : nullptr;
  if (text != nullptr) *bytes = static_cast<DWORD>(count) * 2 + 2;
  DddGiveScratch(store, scratch);
  return text;
}

// The text a reference names, or null when it is no reference or cannot be
// resolved (then the bytes are a stored text).
WCHAR* ResolveReference(DddStore* store, const BYTE* raw, WORD length, DWORD* bytes) {
  // A reference ends in module number, string id (16 bits each) and a zero byte, after at least
  // one other byte. In a text of 8 bytes the module is at 3, the id at 5 and the zero at 7. A
  // stored text's own closing zero is inverted to 0xFF, so it does not pass this test.
  if (length <= 5 || raw[length - 1] != 0) return nullptr;
  const WORD module = Otpf::ReadLe16(raw + length - 5);
  const WORD id = Otpf::ReadLe16(raw + length - 3);
  if (module == 0 || id == 0) return nullptr;
  DddStore* base = store->base != nullptr ? store->base : store;
  DddCache* cache = store->cache;
  // Module 1 is element 0 of the base store's list. It is loaded once and kept in the cache for
  // both stores.
  if (module == 1) {
    if (cache->stringModule == nullptr) {
      cache->stringModule = LoadStringModule(base, 0);
      if (cache->stringModule == nullptr) {
        // One failure turns references off for all stores that share the cache; later texts are
        // then read as stored bytes without another attempt.
        cache->referencesUsable = 0;
        return nullptr;
      }
    }
    return LoadModuleString(store, cache->stringModule, id, bytes);
  }
  // Other numbers count from 1 in the store's own list, so module 3 is element 2. These modules
  // are loaded and released for each text.
  HMODULE other = LoadStringModule(store, static_cast<WORD>(module - 1));
  if (other == nullptr) return nullptr;
  WCHAR* text = LoadModuleString(store, other, id, bytes);
  FreeLibrary(other);
  return text;
}

}  // namespace

// Gives the level of the pair last opened with success, and 0 before the first. Closing a store
// does not reset it.
DWORD DddProcessFormatLevel() {
  DeviceDataLock lock;
  return g_processFormatLevel;
}

// Answers 1 with a view that the caller must unmap, or 0 with a null view and size 0. An empty
// file gives 0, because Windows cannot map a file without bytes.
int DddMapFile(LPCWSTR path, const void** view, DWORD* size) {
  *view = nullptr;
  *size = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD length = GetFileSize(file, nullptr);
  HANDLE mapping = length == INVALID_FILE_SIZE ? nullptr : CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // The handles may be closed early: the mapping keeps the file alive and the view keeps the
  // mapping alive until it is unmapped.
  CloseHandle(file);
  if (mapping == nullptr) return 0;
  *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (*view == nullptr) return 0;
  *size = length;
  return 1;
}

// `store` must be zeroed or closed, as its old members are overwritten without being freed. With a
// base the cache is borrowed, without one a new cache is made and owned. A failure closes the
// store again.
WORD DddOpenStore(LPCWSTR path, DddStore* store, DddStore* base) {
  if (path == nullptr || path[0] == 0 || store == nullptr) return kDddBad;
  store->base = base;
  if (base != nullptr) {
    store->cache = base->cache;
  } else {
    store->cache = NewCache();
    if (store->cache == nullptr) return kDddNoMemory;
    store->cacheOwner = 1;
  }
  WORD result = kDddOk;
  {
    DeviceDataLock lock;
    const void* view = nullptr;
    DWORD size = 0;
    if (!DddMapFile(path, &view, &size)) {
      result = kDddBad;
    } else {
      // The bytes are copied so that the view can be dropped at once; pointers into the copy hold
      // until the store is closed.
      store->copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
      if (store->copy == nullptr) {
        result = kDddNoMemory;
      } else {
        std::memcpy(store->copy, view, size);
        store->position = 0;
        store->open = 1;
        store->size = size;
        store->openMarker = store->copy;
      }
      UnmapViewOfFile(view);
    }
  }
  if (result != kDddOk) DddCloseStore(store);
  return result;
}

// Answers kDddOk only when there was a copy to free, so a second close gives kDddBad and frees
// nothing more.
WORD DddCloseStore(DddStore* store) {
  if (store == nullptr) return kDddBad;
  WORD result = kDddBad;
  if (store->copy != nullptr) {
    GlobalFree(store->copy);
    result = kDddOk;
  }
  store->copy = nullptr;
  store->openMarker = nullptr;
  store->open = 0;
  store->size = 0;
  store->position = 0;
  // An overlay merely drops its pointer. Once the first store has freed the cache, an overlay
  // still open must not read texts any more.
  if (store->base == nullptr && store->cache != nullptr && store->cacheOwner) FreeCache(store->cache);
  store->cache = nullptr;
  store->cacheOwner = 0;
  if (store->fileName != nullptr) GlobalFree(store->fileName);
  store->fileName = nullptr;
  return result;
}

// Opens both files or neither: when a later step fails, the stores opened so far are closed again.
WORD DddOpenDeviceData(LPCWSTR path, DddStore* store, DddStore* overlay) {
  if (path == nullptr || store == nullptr || overlay == nullptr) return kDddBad;
  if (!HasExtension(path, "DDD")) return kDddBad;
  if (DddOpenStore(path, store, nullptr) != kDddOk) return kDddBad;
  store->storeType = kDddStoreDeviceData;
  WORD result = DddLoadHeaderInfo(store);
  if (result != kDddOk) {
    DddCloseStore(store);
    return result;
  }
  // The header was read without moving the position. This sets it past the device entry and checks
  // nothing; should it lie past the end, Fits refuses the next read.
  store->position = kDddDeviceOffset + kDddDeviceSize;

  const size_t length = std::char_traits<WCHAR>::length(path);
  size_t dot = length;
  while (dot > 0 && path[dot - 1] != u'.') --dot;  // HasExtension found one
  // `dot` counts the characters up to and including the dot, so 4 more hold "cdd" and the zero.
  // For "C:\a.ddd" it is 5 and the new path has 8 characters.
  WCHAR* overlayPath = static_cast<WCHAR*>(GlobalAlloc(GPTR, (dot + 4) * sizeof(WCHAR)));
  if (overlayPath == nullptr) {
    DddCloseStore(store);
    return kDddNoMemory;
  }
  std::memcpy(overlayPath, path, dot * sizeof(WCHAR));
  std::memcpy(overlayPath + dot, u"cdd", 3 * sizeof(WCHAR));
  result = DddOpenStore(overlayPath, overlay, store);
  if (result == kDddOk) {
    overlay->storeType = kDddStoreDeviceData;
    result = DddLoadHeaderInfo(overlay);
  }
  if (result == kDddOk) {
    size_t slash = 0;
    for (size_t i = 0; overlayPath[i] != 0; ++i)
      if (overlayPath[i] == u'\\') slash = i + 1;
    const size_t nameLength = dot + 3 - slash;
    // Both stores get the overlay's file name without its folder, each as its own copy because
    // each close frees its own.
    store->fileName = CopyWide(overlayPath + slash, nameLength);
    overlay->fileName = CopyWide(overlayPath + slash, nameLength);
    if (store->fileName == nullptr || overlay->fileName == nullptr) result = kDddNoMemory;
  }
  GlobalFree(overlayPath);
  if (result != kDddOk) {
    DddCloseStore(overlay);
    DddCloseStore(store);
    return result;
  }
  // The level becomes visible only after both files are open. Loading has already released the
  // lock, so it is entered afresh here.
  DeviceDataLock lock;
  g_processFormatLevel = store->level;
  return kDddOk;
}

// Takes three numbers after the first colon: "V:4.21.300" gives major 4, minor 21, build 300 and
// thus 0x0415012C. A space after the colon fails, and `version` is written only on success.
int DddParseVersion(const char* text, DWORD length, DWORD* version) {
  const DWORD end = static_cast<DWORD>(strnlen(text, length));
  DWORD i = 0;
  while (i < end && text[i] != ':') ++i;
  if (i == end) return 0;
  ++i;
  auto digits = [&](DWORD* value, DWORD limit) {
    const DWORD start = i;
    *value = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
      *value = *value * 10 + static_cast<DWORD>(text[i] - '0');
      // Checked after each digit, so the value stays below 65536 * 10 and cannot overflow however
      // many digits follow. The limit itself is refused.
      if (*value >= limit) return false;
      ++i;
    }
    return i > start;
  };
  DWORD major = 0, minor = 0, build = 0;
  // The separators are any one character each.
  if (!digits(&major, 256) || i >= end) return 0;
  ++i;
  if (!digits(&minor, 256) || i >= end) return 0;
  ++i;
  // The build number may end the text, while major and minor must have a separator after them.
  if (!digits(&build, 65536)) return 0;
  *version = ((major << 8) + minor) * 65536 + build;
  return 1;
}

WORD DddLoadHeaderInfo(DddStore* store) {
  if (!IsOpen(store)) return kDddBad;
  // The reads below go straight to the copy without Fits, so this check has to cover them: the
  // version and level fields must end before kDddItemsOffset.
  if (store->size < kDddItemsOffset) return kDddBad;
  char version[kDddVersionSize] = {};
  std::memcpy(version, store->copy + kDddVersionOffset, kDddVersionSize);
  DWORD word = 0;
  if (!DddParseVersion(version, kDddVersionSize, &word)) return kDddBad;
  const BYTE* level = store->copy + kDddLevelOffset;
  store->version = word;
  // The level is stored with its highest byte first, unlike the numbers read by DddRead16 and
  // DddRead32: bytes 0, 0, 5, 0 give 1280.
  store->level = (DWORD{level[0]} << 24) | (DWORD{level[1]} << 16) | (DWORD{level[2]} << 8) | level[3];
  return kDddOk;
}

// The end of the copy is a valid position from which no byte can be read. A refused seek leaves
// the position alone.
WORD DddSeek(DddStore* store, DWORD position) {
  if (!IsOpen(store) || position > store->size) return kDddBad;
  store->position = position;
  return kDddOk;
}

// Reads all `count` bytes or none; on failure neither `out` nor the position changes. A count of 0
// is an error here.
WORD DddReadBytes(DddStore* store, void* out, DWORD count) {
  if (!IsOpen(store) || out == nullptr || count == 0 || !Fits(store, count)) return kDddBad;
  std::memcpy(out, store->copy + store->position, count);
  store->position += count;
  return kDddOk;
}

// Unlike DddReadBytes this accepts 0, which walks over items need for empty elements.
WORD DddSkip(DddStore* store, DWORD count) {
  if (!IsOpen(store) || !Fits(store, count)) return kDddBad;
  store->position += count;
  return kDddOk;
}

WORD DddRead8(DddStore* store, BYTE* out) { return DddReadBytes(store, out, 1); }

// Goes through a byte buffer because numbers are little-endian and may lie at odd offsets. `out`
// keeps its value on failure.
WORD DddRead16(DddStore* store, WORD* out) {
  BYTE bytes[2];
  if (DddReadBytes(store, bytes, 2) != kDddOk) return kDddBad;
  *out = Otpf::ReadLe16(bytes);
  return kDddOk;
}

WORD DddRead32(DddStore* store, DWORD* out) {
  BYTE bytes[4];
  if (DddReadBytes(store, bytes, 4) != kDddOk) return kDddBad;
  *out = Otpf::ReadLe32(bytes);
  return kDddOk;
}

// Hands out the first free slot, or null when all are busy or memory runs out. A buffer that is
// too small is replaced, and one used before still holds its old bytes. Each buffer must go back
// through DddGiveScratch.
BYTE* DddTakeScratch(DddStore* store, WORD bytes) {
  if (store == nullptr || store->cache == nullptr) return nullptr;
  for (DddScratch& slot : store->cache->scratch) {
    if (slot.busy) continue;
    if (slot.buffer != nullptr && slot.capacity < bytes) {
      GlobalFree(slot.buffer);
      slot.buffer = nullptr;
      slot.capacity = 0;
    }
    if (slot.buffer == nullptr) {
      const WORD capacity = bytes > kDddScratchMinimum ? bytes : kDddScratchMinimum;
      slot.buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, capacity));
      if (slot.buffer == nullptr) return nullptr;
      slot.capacity = capacity;
    }
    slot.busy = 1;
    return slot.buffer;
  }
  return nullptr;
}

// Only marks the slot as free; the memory stays for the next text.
void DddGiveScratch(DddStore* store, BYTE* buffer) {
  if (store == nullptr || store->cache == nullptr) return;
  for (DddScratch& slot : store->cache->scratch)
    if (slot.buffer == buffer) slot.busy = 0;
}

// The new text belongs to the caller, who frees it with GlobalFree.
WORD DddReadText(DddStore* store, WORD length, WCHAR** text, DWORD* bytes) {
  return ReadTextAs(store, length, text, bytes, true);
}

namespace {

WORD ReadTextAs(DddStore* store, WORD length, WCHAR** text, DWORD* bytes, bool references) {
  if (text == nullptr) return kDddBad;
  *text = nullptr;
  if (bytes != nullptr) *bytes = 0;
  if (!IsOpen(store)) return kDddBad;
  // An empty text is a success with a null pointer, so callers must check the pointer as well as
  // the result.
  if (length == 0) return kDddOk;
  if (!Fits(store, length)) return kDddBad;
  BYTE* raw = DddTakeScratch(store, length);
  if (raw == nullptr) return kDddNoMemory;
  // Moves the position past the text before it is decoded, so the next field can be read whichever
  // way the decoding goes.
  DddReadBytes(store, raw, length);
  DWORD size = 0;
  WCHAR* result = nullptr;
  // Must come before the bytes are inverted, as a reference is stored in plain form.
  if (references && store->cache->referencesUsable == 1) result = ResolveReference(store, raw, length, &size);
  if (result == nullptr) {
    // Stored texts hold each byte inverted: "A" (0x41) is 0xBE in the file. The change is made in
    // the scratch buffer, never in the store's copy.
    for (WORD i = 0; i < length; ++i) raw[i] = static_cast<BYTE>(~raw[i]);
    result = AnsiToWide(reinterpret_cast<const char*>(raw), length, &size);
  }
  DddGiveScratch(store, raw);
  if (result == nullptr) return kDddNoMemory;
  *text = result;
  if (bytes != nullptr) *bytes = size;
  return kDddOk;
}

}  // namespace

// Items lie end to end without an index, so each one before `key` has to be walked. Counts and
// sizes not fixed by the layout are read on the way. The position ends at the item's own count
// field when it has one, else at its first element.
const DddItemLayout* DddSeekItem(DddStore* store, WORD key) {
  if (key >= kDddItemEnd || DddSeek(store, kDddItemsOffset) != kDddOk) return nullptr;
  for (WORD item = 0; item < key; ++item) {
    const DddItemLayout& layout = kDddItemLayout[item];
    WORD count = layout.count;
    if (count == kDddFromFile && DddRead16(store, &count) != kDddOk) return nullptr;
    for (WORD element = 0; element < count; ++element) {
      WORD size = layout.size;
      if (size == kDddFromFile && DddRead16(store, &size) != kDddOk) return nullptr;
      if (DddSkip(store, size) != kDddOk) return nullptr;
    }
  }
  return &kDddItemLayout[key];
}

namespace {

// Positions the store at element `index` of an item (after its size field
// when the size comes from the file); answers the element's size.
WORD SeekItemElement(DddStore* store, WORD key, WORD index, WORD* size) {
  const DddItemLayout* layout = DddSeekItem(store, key);
  if (layout == nullptr) return kDddBad;
  WORD count = layout->count;
  if (count == kDddFromFile && DddRead16(store, &count) != kDddOk) return kDddBad;
  if (index >= count) return kDddBad;
  // The loop has no end condition of its own: it stops at `index`, which the check above has shown
  // to be below `count`.
  for (WORD element = 0;; ++element) {
    WORD elementSize = layout->size;
    if (elementSize == kDddFromFile && DddRead16(store, &elementSize) != kDddOk) return kDddBad;
    if (element == index) {
      *size = elementSize;
      return kDddOk;
    }
    if (DddSkip(store, elementSize) != kDddOk) return kDddBad;
  }
}

}  // namespace

WORD DddReadItem(DddStore* store, WORD key, WORD size, WORD index, void* out) {
  if (out == nullptr || size == 0) return kDddBad;
  WORD elementSize = 0;
  if (SeekItemElement(store, key, index, &elementSize) != kDddOk) return kDddBad;
  // A caller may read just the first bytes of an element but never more than it holds.
  if (size > elementSize) return kDddBad;
  return DddReadBytes(store, out, size);
}

// Unread high bytes stay 0, so the two bytes 0x34 0x12 give 0x1234. A failure also answers 0 and
// cannot be told from a stored 0.
DWORD DddGetItemValue(DddStore* store, WORD key, WORD size, WORD index) {
  BYTE bytes[4] = {};
  if (size > 4 || DddReadItem(store, key, size, index, bytes) != kDddOk) return 0;
  return Otpf::ReadLe32(bytes);
}

namespace {

WORD GetItemTextAs(DddStore* store, WORD key, WORD index, WCHAR** text, bool references) {
  if (text == nullptr) return kDddBad;
  *text = nullptr;
  const DddItemLayout* layout = DddSeekItem(store, key);
  if (layout == nullptr) return kDddBad;
  WORD count = layout->count;
  if (count == kDddFromFile && DddRead16(store, &count) != kDddOk) return kDddBad;
  if (index >= count) return kDddBad;
  WORD length = 0;
  // Each element's length is taken from the file whatever the layout says, so this suits only
  // items whose elements carry a size field.
  for (WORD element = 0; element < index; ++element)
    if (DddRead16(store, &length) != kDddOk || DddSkip(store, length) != kDddOk) return kDddBad;
  if (DddRead16(store, &length) != kDddOk) return kDddBad;
  const WORD result = ReadTextAs(store, length, text, nullptr, references);
  if (result == kDddOk && *text == nullptr) return kDddBad;  // an empty element is no text
  return result;
}

}  // namespace

WORD DddGetItemText(DddStore* store, WORD key, WORD index, WCHAR** text) {
  return GetItemTextAs(store, key, index, text, true);
}

// Null stands for any failure, an empty element included; otherwise the caller frees the text with
// GlobalFree.
WCHAR* DddGetString(DddStore* store, WORD key, WORD index) {
  WCHAR* text = nullptr;
  return DddGetItemText(store, key, index, &text) == kDddOk ? text : nullptr;
}

namespace {

// The offset of a type's record table, past its 4 unread bytes.
WORD SeekRecordTable(DddStore* store, WORD type) {
  // The row number is the type's place in kDddDirectoryOrder. One past the last row means that the
  // type has no table.
  DWORD row = kDddDirectoryRows;
  for (DWORD i = 0; i < kDddDirectoryRows; ++i)
    if (kDddDirectoryOrder[i] == type) row = i;
  if (row == kDddDirectoryRows) return kDddNotFound;
  DWORD items = 0;
  if (DddSeek(store, kDddItemsOffset) != kDddOk || DddRead32(store, &items) != kDddOk) return kDddBad;
  // The directory has no fixed place: it follows the items, whose total length is the 32-bit
  // number in front of them, and a fixed gap.
  const DWORD directory = kDddItemsOffset + 4 + items + kDddDirectoryGap;
  if (directory < items) return kDddBad;  // wrapped
  DWORD table = 0;
  // Three bytes come before the table offset in a directory row, so row 0 has its offset at
  // directory + 3.
  if (directory > store->size || DddSeek(store, directory) != kDddOk ||
      DddSkip(store, kDddDirectoryRowSize * row + 3) != kDddOk || DddRead32(store, &table) != kDddOk)
    return kDddBad;
  if (DddSeek(store, table) != kDddOk || DddSkip(store, 4) != kDddOk) return kDddBad;
  return kDddOk;
}

}  // namespace

// On success the position is at the table's first row, which DddLocateRecord relies on.
WORD DddCountRecords(DddStore* store, WORD type, WORD* count) {
  *count = 0;
  if (!IsOpen(store)) return kDddBad;
  const WORD result = SeekRecordTable(store, type);
  if (result != kDddOk) return result;
  return DddRead16(store, count);
}

// The record table is read from `store` alone, while a row may send the caller to either file. On
// success the holder's position is at the record's first byte; on failure `location` and `holder`
// are not written.
WORD DddLocateRecord(int mode, DddStore* store, DddStore* overlay, WORD type, DWORD key, BYTE* location,
                     DddStore** holder) {
  if (!IsOpen(store) || location == nullptr || holder == nullptr) return kDddBad;
  WORD count = 0;
  const WORD result = DddCountRecords(store, type, &count);
  if (result != kDddOk) return result;
  BYTE where = 0;
  WORD id = 0;
  DWORD offset = 0;
  if (mode == kDddLocateByIndex) {
    if (key == 0) return kDddBad;
    if (key > count) return kDddNotFound;
    // Indexes count from 1, so key 3 skips two rows. A row is read as location byte, 16-bit id and
    // 32-bit offset.
    if (DddSkip(store, kDddTableRowSize * (key - 1)) != kDddOk) return kDddBad;
    if (DddRead8(store, &where) != kDddOk || DddRead16(store, &id) != kDddOk || DddRead32(store, &offset) != kDddOk)
      return kDddBad;
  } else {
    bool found = false;
    for (WORD row = 0; row < count && !found; ++row) {
      if (DddRead8(store, &where) != kDddOk || DddRead16(store, &id) != kDddOk || DddRead32(store, &offset) != kDddOk)
        return kDddBad;
      // The id is compared with the whole 32-bit key, so a key above 65535 matches no row. The
      // first row with the id wins.
      found = id == key;
    }
    if (!found) return kDddNotFound;
  }
  // Any location other than kDddLocationBase means the overlay, which may be null as long as no
  // row found points there.
  DddStore* target = where == kDddLocationBase ? store : overlay;
  if (!IsOpen(target) || DddSeek(target, offset) != kDddOk) return kDddBad;
  *location = where;
  *holder = target;
  return kDddOk;
}

}  // namespace Otrender
