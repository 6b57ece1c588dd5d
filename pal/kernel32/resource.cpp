/*
 * Implements the resource functions over the file views that ModuleResources hands out. A find
 * call turns its two pointers into keys, picks an entry by type, name and language, and returns
 * the address of that entry as the handle. LoadResource and SizeofResource turn the handle back
 * into an index through EntryOf, which checks it against the given module. Data is not copied:
 * handles and data pointers lead into the module's own bytes and end with them. The functions that
 * can allocate turn std::bad_alloc into ERROR_NOT_ENOUGH_MEMORY, so it does not reach the caller.
 */
#include <resourceapi.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include <libloaderapi.h>
#include "pal/kernel32/locale.h"
#include "pal/kernel32/resfile.h"
#include <winbase.h>

namespace {

using pal::res::ResFileView;
using pal::res::ResKey;

// Languages tried for a resource asked in no particular language.
std::array<WORD, 5> PreferredLanguages() {
  // From the most specific to the most general: for a user language of 0x0407 the order is 0x0407,
  // 0x0007, 0x0000, 0x0400 and 0x0409. Repeated values do no harm, since the first match ends the
  // search.
  const LANGID ui = GetUserDefaultUILanguage();
  return {ui, MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
          MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
}

// The entry of a resource; `language` empty chooses by PreferredLanguages.
std::optional<size_t> Find(const ResFileView& view, const ResKey& type, const ResKey& name,
                           std::optional<WORD> language) {
  // The candidates are the entries of [first, last) of that type and name.
  size_t first = 0;
  size_t last = 0;
  size_t count = 0;
  // Decides which error a failed search reports: type unknown, or type known but without that
  // name.
  bool typeSeen = false;
  auto isCandidate = [&](size_t i) {
    const pal::res::ResFileEntry entry = view.Entry(i);
    return view.Matches(entry.type, type) && view.Matches(entry.name, name);
  };
  if (view.Ordered()) {
    std::tie(first, last) = view.Range(type, name);
    count = last - first;
    if (count == 0) {
      // A second lookup made only after a failure, to choose the error.
      const auto [typeFirst, typeLast] = view.TypeRange(type);
      typeSeen = typeFirst != typeLast;
    }
  } else {
    for (size_t i = 0; i < view.Count(); ++i) {
      const pal::res::ResFileEntry entry = view.Entry(i);
      if (!view.Matches(entry.type, type)) continue;
      typeSeen = true;
      if (!view.Matches(entry.name, name)) continue;
      // In an unsorted file [first, last) merely spans the matches. With matches at 2 and 5 it is
      // [2, 6) with a count of 2, and entries 3 and 4 are strangers.
      if (count++ == 0) first = i;
      last = i + 1;
    }
  }
  if (count == 0) {
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  // Checks each entry with isCandidate again because of the strangers an unsorted file can have in
  // the range.
  auto inLanguage = [&](WORD wanted) -> std::optional<size_t> {
    for (size_t i = first; i < last; ++i)
      if (view.Entry(i).language == wanted && isCandidate(i)) return i;
    return std::nullopt;
  };
  // A language asked for explicitly gets no substitute: it is found or the call fails.
  if (language) {
    if (auto found = inLanguage(*language)) return found;
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return std::nullopt;
  }
  // With one language there is nothing to choose, and the user's languages
  // (settings read from the registry) need not be asked.
  if (count == 1) return first;
  for (WORD wanted : PreferredLanguages())
    if (auto found = inLanguage(wanted)) return found;
  // None of the preferred languages is there: the first candidate is better than failing. In an
  // ordered file that is the one with the lowest language number.
  return first;
}

HRSRC FindIn(HMODULE module, LPCWSTR typePointer, LPCWSTR namePointer, std::optional<WORD> language) {
  const std::optional<ResKey> type = ResKey::FromResourcePointer(typePointer);
  const std::optional<ResKey> name = ResKey::FromResourcePointer(namePointer);
  if (!type || !name) {
    // When both are unusable, the type is the one reported.
    SetLastError(!type ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto view = pal::res::ModuleResources(module);
  // ModuleResources has set the last error itself.
  if (!view) return nullptr;
  const auto index = Find(*view, *type, *name, language);
  if (!index) return nullptr;
  // The cast only fits the handle type; the entry is not written through it.
  return reinterpret_cast<HRSRC>(const_cast<BYTE*>(view->EntryAddress(*index)));
}

// The entry behind a handle FindResourceW gave out for this module.
std::optional<std::pair<const ResFileView*, size_t>> EntryOf(HMODULE module, HRSRC info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  auto view = pal::res::ModuleResources(module);
  if (!view) return std::nullopt;
  // A handle from a different module fails here, as its address lies outside this module's table.
  const auto index = view->IndexOf(info);
  if (!index) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  return std::make_pair(view, *index);
}

// A resource's data from one look at the module's resources, as
// FindResourceW, LoadResource and SizeofResource give it one after the
// other; nothing (the last error set) when it is not found.
std::optional<std::span<const BYTE>> FindData(HMODULE module, LPCWSTR typePointer, LPCWSTR namePointer) {
  const std::optional<ResKey> type = ResKey::FromResourcePointer(typePointer);
  const std::optional<ResKey> name = ResKey::FromResourcePointer(namePointer);
  if (!type || !name) {
    SetLastError(!type ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  const auto view = pal::res::ModuleResources(module);
  if (!view) return std::nullopt;
  // No language is passed, so the choice follows PreferredLanguages.
  const auto index = Find(*view, *type, *name, std::nullopt);
  if (!index) return std::nullopt;
  return view->DataOf(view->Entry(*index));
}

}  // namespace

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  try {
    // FindResourceW takes the name before the type and FindResourceExW the type first; FindIn
    // expects the type first.
    return FindIn(hModule, lpType, lpName, std::nullopt);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  try {
    // Language 0 is neutral and means the usual choice among languages, not a search for entries
    // marked 0.
    return FindIn(hModule, lpType, lpName, wLanguage == 0 ? std::nullopt : std::optional<WORD>(wLanguage));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  try {
    const auto found = EntryOf(hModule, hResInfo);
    if (!found) return nullptr;
    const auto& [view, index] = *found;
    const std::span<const BYTE> data = view->DataOf(view->Entry(index));
    // The data of an empty resource still has an address: where it would be.
    return const_cast<BYTE*>(data.data());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// LoadResource already returned the address of the data, so there is nothing left to lock.
LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  try {
    const auto found = EntryOf(hModule, hResInfo);
    if (!found) return 0;
    // An empty resource also gives 0, so the result alone does not tell it from a failure.
    return found->first->Entry(found->second).dataSize;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL FreeResource(HGLOBAL hResData) {
  (void)hResData;
  // There is nothing to release, as the data belongs to the module; FALSE is this function's
  // result for success.
  return FALSE;
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Strings are kept in blocks of 16: block (id / 16) + 1 holds id at
  // position id % 16, each string a unit count followed by its units.
  const WORD id = LOWORD(uID);
  // Id 35 lies in block 35 / 16 + 1 = 3 at position 3. Only the low 16 bits of the id count.
  const WORD block = static_cast<WORD>((id >> 4) + 1);
  std::optional<std::span<const BYTE>> found;
  try {
    found = FindData(hInstance, RT_STRING, MAKEINTRESOURCEW(block));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  // Remembers that the block was found. If it was not, the last error is already set and must not
  // be replaced below.
  const bool info = found.has_value();
  const BYTE* data = found ? found->data() : nullptr;
  const auto size = found ? static_cast<DWORD>(found->size()) : 0;
  const WCHAR* text = nullptr;
  WORD length = 0;
  if (data != nullptr) {
    size_t offset = 0;
    // Strings have no index, so the ones before the wanted one are walked over; after the last
    // pass text and length describe the wanted string. Both the count and its units must fit in
    // the block, or the string counts as absent.
    for (unsigned position = 0; position <= (id & 15u); ++position) {
      if (offset + 2 > size) {
        data = nullptr;
        break;
      }
      std::memcpy(&length, data + offset, 2);
      offset += 2;
      if (offset + size_t{length} * 2 > size) {
        data = nullptr;
        break;
      }
      text = reinterpret_cast<const WCHAR*>(data + offset);
      offset += size_t{length} * 2;
    }
  }
  // A length of 0 marks an unused position, so an empty string is reported as not found.
  if (data == nullptr || length == 0) {
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    if (data != nullptr || info) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // With a size of 0 the buffer is taken as the place for a pointer, which receives the address of
  // the text inside the module. That text has no terminator, so the returned length is its only
  // bound.
  if (cchBufferMax == 0) {
    std::memcpy(lpBuffer, &text, sizeof text);
    return length;
  }
  // One unit is kept for the terminator: a string of 10 units in a buffer of 4 gives 3 units and
  // the zero, and the result is 3.
  const int copied = std::min<int>(length, cchBufferMax - 1);
  std::memcpy(lpBuffer, text, static_cast<size_t>(copied) * sizeof(WCHAR));
  lpBuffer[copied] = 0;
  return copied;
}
