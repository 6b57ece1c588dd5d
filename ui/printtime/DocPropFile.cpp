/*
 * Creates temporary files, records them in the registry with their owner window, and later deletes
 * those whose owner has gone. CreateTempFile makes the file and has RegisterFile store a value
 * named after its path. RemoveStaleFiles and IsRegistered read the records back through
 * LoadEntries, which also drops records of missing files. The methods share the key in m_key, set
 * at construction; while it is empty nothing is recorded or found. RemoveStaleFiles deletes a path
 * only after IsHandOffPath accepts it.
 */
#include "ui/printtime/DocPropFile.h"

#include <exception>
#include <vector>

#include <winreg.h>
#include <winuser.h>
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DocPropFile.h"

namespace Otui {
namespace {

constexpr WCHAR kHandOffPrefix[] = W("ot");
// A record is two little-endian 64-bit numbers: the window handle in bytes 0 to 7, the instance
// handle in bytes 8 to 15. RegisterFile and LoadEntries must agree on this layout.
constexpr DWORD kEntryBytes = 16;
constexpr DWORD kMostValueName = MAX_PATH;

bool HandOffFileExists(const WString& path, FILETIME* lastWrite = nullptr) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  if (lastWrite != nullptr) *lastWrite = found.ftLastWriteTime;
  return true;
}

WString LeafName(const WString& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == WString::npos ? path : path.substr(slash + 1);
}

// A file that may be deleted as a hand-off file: in the temporary folder,
// reached through no link, of the hand-off name form.
bool IsHandOffPath(const WString& path) {
  return IsDocPropFileName(LeafName(path)) && Otpf::IsUsableDocPropFilePath(path);
}

// GetParent also yields the owner of an owned popup, so the climb passes through dialogs to the
// outermost window. A null window comes back as null.
HWND TopLevelWindow(HWND window) {
  // Parents form a chain the window system keeps acyclic; the bound only
  // guards against a damaged one.
  for (int depth = 0; depth < 256; ++depth) {
    HWND parent = GetParent(window);
    if (parent == nullptr) break;
    window = parent;
  }
  return window;
}

}  // namespace

bool IsDocPropFileName(const WString& fileName) {
  // Seven to ten characters; this also keeps the fixed indexes below in range. In ot1.TMP
  // digitsEnd is 7 - 4 = 3, so the loop tests index 2 and the extension starts at 3.
  if (fileName.size() < 2 + 1 + 4 || fileName.size() > 2 + 4 + 4) return false;
  auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
  if (lower(fileName[0]) != kHandOffPrefix[0] || lower(fileName[1]) != kHandOffPrefix[1]) return false;
  const size_t digitsEnd = fileName.size() - 4;
  for (size_t i = 2; i < digitsEnd; ++i) {
    const WCHAR c = lower(fileName[i]);
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return lower(fileName[digitsEnd]) == u'.' && lower(fileName[digitsEnd + 1]) == u't' &&
         lower(fileName[digitsEnd + 2]) == u'm' && lower(fileName[digitsEnd + 3]) == u'p';
}

CDocPropFile::CDocPropFile(HANDLE printer) {
  try {
    Otpf::GetUserRegistryBaseKey(m_key, printer);
    m_key += W("\\TempFile");
  } catch (const std::exception&) {
    // No description, no key: nothing is made, recorded or removed.
    m_key.clear();
  }
}

WString CDocPropFile::CreateTempFile(HWND owner) {
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return {};
  WCHAR path[MAX_PATH] = {};
  // The number 0 makes the system pick an unused name and create the empty file, which reserves
  // that name.
  if (GetTempFileNameW(folder, kHandOffPrefix, 0, path) == 0) return {};
  const WString made(path);
  // RemoveStaleFiles finds files through their records, so one that could not be recorded is
  // deleted at once.
  if (!RegisterFile(made, owner)) {
    DeleteFileW(made.c_str());
    return {};
  }
  return made;
}

bool CDocPropFile::RegisterFile(const WString& path, HWND owner) {
  if (m_key.empty()) return false;
  HWND window = TopLevelWindow(owner);
  const ULONG_PTR instance = static_cast<ULONG_PTR>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  BYTE value[kEntryBytes] = {};
  const auto handle = reinterpret_cast<ULONG_PTR>(window);
  for (int i = 0; i < 8; ++i) {
    value[i] = static_cast<BYTE>(handle >> (8 * i));
    value[8 + i] = static_cast<BYTE>(instance >> (8 * i));
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool written = RegSetValueExW(key, path.c_str(), 0, REG_BINARY, value, sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

bool CDocPropFile::UnregisterFile(const WString& path) {
  if (m_key.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  const bool deleted = RegDeleteValueW(key, path.c_str()) == ERROR_SUCCESS;
  RegCloseKey(key);
  return deleted;
}

bool CDocPropFile::LoadEntries(std::map<WString, DocPropFileEntry>& entries) {
  entries.clear();
  if (m_key.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Names are collected before any is handled, because deleting a value during the enumeration
  // would shift the indexes and skip entries.
  std::vector<WString> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kMostValueName + 1] = {};
    DWORD units = kMostValueName + 1;
    const LSTATUS status = RegEnumValueW(key, index, name, &units, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;  // a name too long for any path is no file of ours
    names.emplace_back(name, units);
  }
  for (const WString& name : names) {
    if (!HandOffFileExists(name)) {
      UnregisterFile(name);
      continue;
    }
    BYTE value[kEntryBytes] = {};
    DWORD type = 0;
    DWORD size = sizeof value;
    // A value of another length is passed over and its record stays; a longer one already fails in
    // the query with ERROR_MORE_DATA.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, value, &size) != ERROR_SUCCESS || size != kEntryBytes)
      continue;
    DocPropFileEntry entry;
    ULONG_PTR window = 0;
    // Starts at the top byte so that each shift moves the earlier bytes up: stored bytes 34 12
    // followed by zeros give 0x1234.
    for (int i = 7; i >= 0; --i) {
      window = window << 8 | value[i];
      entry.instance = entry.instance << 8 | value[8 + i];
    }
    entry.window = reinterpret_cast<HWND>(window);
    entries.emplace(name, entry);
  }
  RegCloseKey(key);
  return !entries.empty();
}

bool CDocPropFile::IsRegistered(const WString& path) {
  if (!IsHandOffPath(path)) return false;
  std::map<WString, DocPropFileEntry> entries;
  return LoadEntries(entries) && entries.count(path) != 0;
}

void CDocPropFile::RemoveStaleFiles() {
  std::map<WString, DocPropFileEntry> entries;
  if (!LoadEntries(entries)) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  for (const auto& [path, entry] : entries) {
    // A record may come from anyone who can write the user's registry: only
    // a hand-off file of the temporary folder is ever deleted.
    if (!IsHandOffPath(path)) {
      UnregisterFile(path);
      continue;
    }
    // Window handles are reused, so a live handle alone proves nothing; the instance must match
    // the recorded one too.
    const bool ownerGone = !IsWindow(entry.window) ||
                           static_cast<ULONG_PTR>(GetWindowLongPtrW(entry.window, GWLP_HINSTANCE)) != entry.instance;
    if (!ownerGone) continue;
    FILETIME lastWrite{};
    if (!HandOffFileExists(path, &lastWrite)) continue;
    const DWORD written = lastWrite.dwHighDateTime;
    // The first test keeps files dated after the clock and stops the unsigned subtraction from
    // wrapping. One step is about 429.5 seconds, so 1000 are about 4.97 days: with a clock word of
    // 5000, a file at 4000 stays and one at 3999 goes.
    if (now.dwHighDateTime < written || now.dwHighDateTime - written <= kStaleHighWordSteps) continue;
    DeleteFileW(path.c_str());
    UnregisterFile(path);
  }
}

}  // namespace Otui
