/*
 * Keeps a job's output in a temporary file and records that file in the registry, so that a later
 * run can delete what a crash left behind. WorkFileCreate names, opens and records the file, reads
 * and writes follow its tracked position and size, and WorkFileDelete removes file and record.
 * TempRegPurge walks the records and deletes files that nobody holds open. The records depend on a
 * process-wide base key, so TempRegTakeBaseKey must succeed before they work; without it files are
 * still created but not recorded. The last part creates folder paths one level at a time.
 */
#include "render/output/rzl/WorkFile.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "render/output/rzl/Messages.h"
#include "render/output/rzl/OutputEngine.h"

namespace Otrender {
namespace {

constexpr UINT kAskStyles = MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND;

// Going through the 64-bit form keeps offsets of 2 GB and more from being taken as negative.
bool SetPointer(HANDLE file, uint32_t position) {
  LARGE_INTEGER at{};
  at.QuadPart = position;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

// Overwrites the handle without closing it, so an open file must go through WorkFileDelete
// instead. The purge runs only on request, since it walks all the records.
int WorkFileInit(WorkFile& work, int purge, HMODULE module, EngineHost* engine) {
  if (purge) TempRegPurge();
  work.file = INVALID_HANDLE_VALUE;
  work.fileName[0] = 0;
  work.size = 0;
  work.position = 0;
  work.open = 0;
  work.messageModule = module;
  work.engine = engine;
  return 0;
}

int WorkFileCreate(WorkFile& work) {
  // A previous file, including one whose write was cancelled, is closed and deleted first;
  // otherwise its handle and name would be lost.
  if (work.file != INVALID_HANDLE_VALUE || work.fileName[0]) WorkFileDelete(work);
  if (!work.engine || !work.engine->FileMakeTempName(work.fileName)) {
    work.fileName[0] = 0;
    return -1;
  }
  // The share mode of 0 matters beyond this process: while the file is open, the probe in
  // TempRegPurge fails with a sharing error and leaves the file alone.
  work.file = CreateFileW(work.fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (work.file == INVALID_HANDLE_VALUE) {
    work.fileName[0] = 0;
    return -1;
  }
  TempRegAddFile(work.fileName);  // without it only the clean-up after a crash is lost
  work.size = 0;
  work.position = 0;
  work.open = 1;
  return 0;
}

int WorkFileDelete(WorkFile& work) {
  bool ok = true;
  // The handle must be closed before the deletion, because it was opened without delete sharing
  // and DeleteFileW would fail.
  if (work.file != INVALID_HANDLE_VALUE) ok = CloseHandle(work.file) != FALSE;
  work.file = INVALID_HANDLE_VALUE;
  if (work.fileName[0]) {
    // The record goes only once the file is gone. If the deletion fails, the record stays and a
    // later purge can try again.
    if (DeleteFileW(work.fileName))
      TempRegRemoveFile(work.fileName);
    else
      ok = false;
  }
  // Module and engine are carried over, so the same object can be passed to WorkFileCreate again.
  WorkFileInit(work, 0, work.messageModule, work.engine);
  return ok ? 0 : -1;
}

// Flushes nothing; it is the check that the operations below make first. The open flag drops to 0
// when the user cancels a failed write, and from then on they all return -1 until a new file is
// created.
int WorkFileFlushPending(const WorkFile& work) { return work.open && work.file != INVALID_HANDLE_VALUE ? 0 : -1; }

int64_t WorkFileWrite(WorkFile& work, const void* bytes, uint32_t n) {
  if (WorkFileFlushPending(work) != 0 || (n && !bytes)) return -1;
  const auto* in = static_cast<const BYTE*>(bytes);
  uint32_t total = 0;
  while (total < n) {
    DWORD done = 0;
    const BOOL ok = WriteFile(work.file, in + total, n - total, &done, nullptr);
    done = std::min<DWORD>(done, n - total);
    work.position += done;
    // Writing over earlier bytes after a seek leaves the size alone; only writing past the end
    // raises it.
    work.size = std::max(work.size, work.position);
    total += done;
    if (ok) continue;
    // Only what was not written is retried, at the position it belongs to.
    if (WorkFileAskRetry(&work) != IDOK) {
      work.open = 0;
      return -1;
    }
    if (!SetPointer(work.file, work.position)) return -1;
  }
  return total;
}

int64_t WorkFileRead(WorkFile& work, void* buffer, uint32_t n) {
  if (WorkFileFlushPending(work) != 0 || (n && !buffer)) return -1;
  // A read reaching past the end is refused whole, not shortened. The sum is taken in 64 bits
  // because position plus n could wrap in 32 bits and look small.
  if (uint64_t{work.position} + n > work.size) return -1;
  DWORD done = 0;
  if (!ReadFile(work.file, buffer, n, &done, nullptr)) return -1;
  work.position += done;
  return done;
}

int64_t WorkFileSeek(WorkFile& work, uint32_t offset) {
  if (WorkFileFlushPending(work) != 0 || offset > work.size) return -1;
  if (!SetPointer(work.file, offset)) return -1;
  work.position = offset;
  return offset;
}

int64_t WorkFileSeekEnd(WorkFile& work) {
  if (WorkFileFlushPending(work) != 0) return -1;
  LARGE_INTEGER zero{};
  LARGE_INTEGER end{};
  // The end comes from the file itself rather than from the size field, and one beyond 32 bits is
  // refused because position could not hold it.
  if (!SetFilePointerEx(work.file, zero, &end, FILE_END) || end.QuadPart > 0xFFFFFFFFll) return -1;
  work.position = static_cast<uint32_t>(end.QuadPart);
  return work.position;
}

int64_t WorkFileSize(const WorkFile& work) { return WorkFileFlushPending(work) == 0 ? int64_t{work.size} : -1; }

int WorkFileAskRetry(const WorkFile* work) {
  if (!work) return IDCANCEL;
  // The message names the drive of the work file, so C: gives C. A name without a drive letter,
  // such as a network path, shows a space.
  WCHAR drive = u' ';
  if (work->fileName[0] && work->fileName[1] == u':') {
    drive = work->fileName[0];
    if (drive >= u'a' && drive <= u'z') drive = static_cast<WCHAR>(drive - u'a' + u'A');
  }
  const WString caption = LoadMessage(work->messageModule, 4123, 255);
  WString text = LoadMessage(work->messageModule, 4124, 255);
  if (const size_t at = text.find(W("%c")); at != WString::npos) text.replace(at, 2, 1, drive);
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), kAskStyles);
}

// Temporary-file records --------------------------------------------------------------------

namespace {

// The base key is shared by every device context of the process, as the
// records are: this lock is the engine's lock 2 for it.
std::mutex g_baseKeyLock;
// Empty until TempRegTakeBaseKey succeeds; while it is empty, adding, removing and purging records
// return -1.
WString g_baseKey;

WString RecordsKey() {
  std::lock_guard<std::mutex> guard(g_baseKeyLock);
  return g_baseKey.empty() ? WString() : g_baseKey + W("TempFile");
}

// A backslash separates levels in a registry key name, so a whole path can be one subkey only with
// slashes: C:\TEMP\OTP1.TMP is stored as C:/TEMP/OTP1.TMP. TempRegPurge turns them back.
WString RecordName(LPCWSTR path) {
  WString name = path;
  TempRegEncodePath(name.data());
  return name;
}

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

WString Upper(WString text) {
  CharUpperW(text.data());
  return text;
}

bool IsHex(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// The folders FileMakeTempName tries, as full paths without a trailing separator.
std::vector<WString> TempFolders() {
  std::vector<WString> folders;
  WCHAR buffer[MAX_PATH + 1];
  auto add = [&](DWORD n) {
    // Zero means failure, and a larger count is the size the call would have needed, in which case
    // the buffer does not hold the path.
    if (n == 0 || n > MAX_PATH) return;
    WString folder(buffer, n);
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    folders.push_back(Upper(folder));
  };
  add(GetTempPathW(MAX_PATH + 1, buffer));
  add(GetWindowsDirectoryW(buffer, MAX_PATH + 1));
  add(GetSystemDirectoryW(buffer, MAX_PATH + 1));
  add(GetCurrentDirectoryW(MAX_PATH + 1, buffer));
  return folders;
}

}  // namespace

int TempRegTakeBaseKey(EngineHost& engine) {
  WString key;
  if (engine.UtilGetRegistryBaseKey(key) != 0 || key.empty()) return -1;
  std::lock_guard<std::mutex> guard(g_baseKeyLock);
  g_baseKey = key;
  return 0;
}

void TempRegEncodePath(WCHAR* path) {
  for (; path && *path; ++path)
    if (*path == u'\\') *path = u'/';
}

// Decides what TempRegPurge may delete, since a registry record alone is no proof that the path is
// a work file. Both the name pattern and the folder must match, compared in upper case. Only
// backslashes count as separators here, so an encoded record name has to be converted back first.
bool TempRegIsTempFileName(LPCWSTR path) {
  if (!path) return false;
  const WString full = Upper(path);
  if (full == W("C:\\OTRZL.TMP")) return true;
  const size_t slash = full.find_last_of(W("\\"));
  if (slash == WString::npos) return false;
  const WString folder = full.substr(0, slash);
  const WString name = full.substr(slash + 1);
  // GetTempFileNameW: the prefix, one to four hexadecimal digits, ".TMP".
  if (name.size() < 8 || name.size() > 11 || name.compare(0, 3, W("OTP")) != 0 ||
      name.compare(name.size() - 4, 4, W(".TMP")) != 0)
    return false;
  // Covers the characters between prefix and extension: in OTP1A.TMP, nine long, these are
  // positions 3 and 4.
  for (size_t i = 3; i + 4 < name.size(); ++i)
    if (!IsHex(name[i])) return false;
  const std::vector<WString> folders = TempFolders();
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

int TempRegAddFile(LPCWSTR path) {
  const WString records = RecordsKey();
  if (records.empty() || !path || !*path) return -1;
  const WString subkey = records + W("\\") + RecordName(path);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return -1;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  const WString stamp(text, text + std::char_traits<char>::length(text));
  // The key's name is the record and the purge reads nothing else, so a failure to store this time
  // stamp is ignored.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(stamp.c_str()),
                 static_cast<DWORD>((stamp.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return 0;
}

int TempRegRemoveFile(LPCWSTR path) {
  const WString records = RecordsKey();
  if (records.empty() || !path) return -1;
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, (records + W("\\") + RecordName(path)).c_str()) == ERROR_SUCCESS ? 0
                                                                                                          : -1;
}

// Handles each record in one of three ways: a foreign name loses only its record, a work file that
// can be opened is deleted with its record, and one that cannot be opened or deleted is kept.
// Returns -1 when there are no records to open or the registry fails midway.
int TempRegPurge() {
  const WString records = RecordsKey();
  HKEY key = nullptr;
  if (records.empty() || RegOpenKeyExW(HKEY_LOCAL_MACHINE, records.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return -1;
  int result = 0;
  DWORD index = 0;
  for (;;) {
    WCHAR name[512];
    DWORD length = 512;
    const LSTATUS rc = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    WString path(name, length);
    for (WCHAR& c : path)
      if (c == u'/') c = u'\\';
    bool drop = false;
    if (!TempRegIsTempFileName(path.c_str())) {
      drop = true;  // not a work file's name: nothing of it is deleted
    } else {
      // Opening with no sharing succeeds only if nobody else has the file open, which separates
      // leftovers from files of running jobs.
      const HANDLE probe = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                       nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        drop = DeleteFileW(path.c_str()) != FALSE;
      } else {
        // A file still in use keeps its record for a later purge; a missing one loses it.
        const DWORD error = GetLastError();
        drop = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
      }
    }
    if (!drop) {
      ++index;
      continue;
    }
    if (RegDeleteKeyW(key, name) != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    // Deleting a subkey shifts the numbering, so the enumeration starts over. Kept records are
    // tested again, but each restart has one record fewer, so the loop ends.
    index = 0;
  }
  RegCloseKey(key);
  return result;
}

// Folders --------------------------------------------------------------------------------------

namespace {

// The yen sign is included because Japanese systems show it in place of the backslash.
bool IsPathSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; }

}  // namespace

// Returns 0 if the folder was created or already exists. Otherwise the user is warned, and the
// answer decides between -1 for OK and -2 for any other reply.
int FileMakeDirectory(HMODULE module, LPCWSTR folder) {
  if (CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  return ShowMessage(module, 4112, 4111, 255, MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND) == IDOK ? -1 : -2;
}

// Lists the folders to create, parents first, because CreateDirectoryW makes one level per call.
// C:\a\b gives C:\a and C:\a\b. A part named exactly .. empties the list and returns false, so not
// even the folders before it are created.
bool FileDirectorySteps(LPCWSTR path, std::vector<WString>& steps) {
  steps.clear();
  const WString text = path ? path : W("");
  const size_t n = text.size();
  // The copy names every folder with backslashes, whichever separator the
  // settings value used.
  WString copy;
  size_t part = 0;
  const bool unc = n > 1 && IsPathSeparator(text[0]) && IsPathSeparator(text[1]);
  int silent = unc ? 2 : 0;  // the separators after the server and the share
  for (size_t i = 0; i < n; ++i) {
    const WCHAR c = text[i];
    if (!IsPathSeparator(c)) {
      copy.push_back(c);
      continue;
    }
    const WString name = text.substr(part, i - part);
    part = i + 1;
    if (name == W("..")) {
      steps.clear();
      return false;
    }
    // Skips what cannot be created: the root, the drive, and the server and share of a network
    // path. For \\srv\share\x\y the separators after srv and share use up the count of two, so
    // \\srv\share\x is the first step. The countdown comes last so that the two leading separators
    // do not use it up.
    const bool creates = !(i == 0 || (unc && i == 1) || (i == 2 && text[1] == u':') || (i > 1 && silent-- > 0));
    if (creates) steps.push_back(copy);
    copy.push_back(u'\\');
  }
  // The last part has no separator after it, so the loop has not checked it.
  if (text.substr(part) == W("..")) {
    steps.clear();
    return false;
  }
  // With a trailing separator the last folder was already added inside the loop.
  if (n && !IsPathSeparator(text[n - 1])) steps.push_back(copy);
  return true;
}

int FileMakeDirectoryPath(HMODULE module, LPCWSTR path) {
  if (!path || !*path) return 0;
  std::vector<WString> steps;
  if (!FileDirectorySteps(path, steps)) return -2;  // a climbing path names a folder the user did not choose
  // Stops at the first folder that fails and passes its code on; folders made before it remain.
  for (const WString& folder : steps)
    if (const int rc = FileMakeDirectory(module, folder.c_str()); rc != 0) return rc;
  return 0;
}

}  // namespace Otrender
