/*
 * Wraps Win32 file, spooler and profile calls and builds the driver-path helpers on them. Text
 * results come from CopyText or a zero-filled block, so they end in a zero without one being
 * written. The list functions walk double-zero-terminated text by stepping over an entry and its
 * zero until an empty entry. A raw side job runs from SpoolOpenRawJob through SpoolWrite to the
 * caller's end-page, end-document and close calls. No state is kept between calls.
 */
#include "render/base/DriverFiles.h"

#include <cstring>
#include <string>

#include <winspool.h>
#include "pf/common/TextHelpers.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PrinterReaders.h"

namespace Otrender {
namespace {

size_t Length(const WCHAR* text) { return std::char_traits<WCHAR>::length(text); }

// GPTR zero-fills the block, so the one extra character is the terminator. The length may stop
// short of the text's end, which is how UtilDirectoryBeforeDll copies just the folder part of a
// path.
WCHAR* CopyText(const WCHAR* text, size_t length) {
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

// Folds ASCII letters only, so comparisons do not depend on the locale; accented letters match
// only themselves.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  // Testing for the end of the text first keeps a text shorter than the prefix from being read
  // past its zero. An empty prefix matches.
  for (; *prefix != 0; ++text, ++prefix)
    if (*text == 0 || Upper(*text) != Upper(*prefix)) return false;
  return true;
}

// The folders FileMakeTempName tries, in order.
using FolderReader = UINT (*)(WCHAR*, UINT);
// Swaps the arguments: GetTempPathW and GetCurrentDirectoryW take the size first, while the
// Windows and system folder calls already fit FolderReader.
UINT TempFolder(WCHAR* out, UINT count) { return GetTempPathW(count, out); }
UINT CurrentFolder(WCHAR* out, UINT count) { return GetCurrentDirectoryW(count, out); }
constexpr FolderReader kTempFolders[] = {TempFolder, GetWindowsDirectoryW, GetSystemDirectoryW, CurrentFolder};

}  // namespace

HANDLE FileOpen(LPCWSTR path, DWORD flags) {
  if (path == nullptr) return INVALID_HANDLE_VALUE;
  const DWORD access = (flags & kFileReadOnly) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // OPEN_ALWAYS creates a missing file even when kFileReadOnly is given, so a successful open does
  // not prove that the file existed.
  const DWORD disposition = (flags & kFileCreateAlways) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL FileRead(HANDLE file, void* buffer, DWORD count, DWORD* done) {
  if (done != nullptr) *done = 0;
  if (file == INVALID_HANDLE_VALUE || done == nullptr || (buffer == nullptr && count != 0)) return FALSE;
  if (count == 0) return TRUE;
  // Reaching the end of the file is no failure: asking for 4 bytes of a 3-byte file returns TRUE
  // with *done 3, so callers must look at the count.
  if (!ReadFile(file, buffer, count, done, nullptr)) {
    *done = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL FileWrite(HANDLE file, const void* buffer, DWORD count, DWORD* done) {
  if (done != nullptr) *done = 0;
  if (file == INVALID_HANDLE_VALUE || done == nullptr || (buffer == nullptr && count != 0)) return FALSE;
  if (count == 0) return TRUE;
  if (!WriteFile(file, buffer, count, done, nullptr)) {
    *done = 0;
    return FALSE;
  }
  return TRUE;
}

DWORD FileSeekEnd(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return 0xFFFFFFFF;
  // A failed seek gives the same 0xFFFFFFFF as the invalid handle, so callers have one value to
  // test.
  return SetFilePointer(file, 0, nullptr, FILE_END);
}

BOOL FileMakeTempName(WCHAR out[MAX_PATH]) {
  if (out == nullptr) return FALSE;
  out[0] = 0;
  for (FolderReader reader : kTempFolders) {
    WCHAR folder[MAX_PATH] = {};
    const UINT length = reader(folder, MAX_PATH);
    // These calls return the needed size when the buffer is too small, so a length of MAX_PATH or
    // more means the folder text was not delivered.
    if (length == 0 || length >= MAX_PATH) continue;
    // The number 0 makes GetTempFileNameW pick an unused name and create the file at once, which
    // reserves it. It fails for a folder that does not exist, and the loop then tries the next
    // one.
    if (GetTempFileNameW(folder, W("OTP"), 0, out) != 0) return TRUE;
    out[0] = 0;
  }
  return FALSE;
}

HANDLE SpoolOpenRawJob(HANDLE printer, DWORD, LPCWSTR documentName, DWORD) {
  DWORD needed = 0;
  // This sizing call is meant to fail with ERROR_INSUFFICIENT_BUFFER and leave the byte count in
  // needed; a different outcome means the printer cannot be read.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  auto* info = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  // Without memory the side job fails: the device context's own handle is
  // never handed out in its place.
  if (info == nullptr) return nullptr;
  WCHAR name[256] = {};
  bool named = false;
  if (GetPrinterW(printer, 1, info, needed, &needed)) {
    const WCHAR* printerName = reinterpret_cast<const PRINTER_INFO_1W*>(info)->pName;
    // The name is copied out because pName points into info, which is freed before the open. At
    // most 255 characters fit with the terminator; a longer name is refused, not cut, since a cut
    // name could mean another printer.
    if (printerName != nullptr && Length(printerName) < 256) {
      std::memcpy(name, printerName, (Length(printerName) + 1) * sizeof(WCHAR));
      named = true;
    }
  }
  GlobalFree(info);
  HANDLE side = nullptr;
  if (!named || !OpenPrinterW(name, &side, nullptr)) return nullptr;
  WCHAR document[264] = {};
  if (documentName != nullptr) {
    // A title is only a label, so it is cut at 263 characters; the zeroed 264th stays as
    // terminator. A null title leaves an empty one.
    const size_t length = Length(documentName) < 263 ? Length(documentName) : 263;
    std::memcpy(document, documentName, length * sizeof(WCHAR));
  }
  DOC_INFO_1W doc{};
  doc.pDocName = document;
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<WCHAR*>(W("RAW"));
  if (StartDocPrinterW(side, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
    ClosePrinter(side);
    return nullptr;
  }
  // From here a failure has to end the document as well as close the handle, in that order.
  if (!StartPagePrinter(side)) {
    EndDocPrinter(side);
    ClosePrinter(side);
    return nullptr;
  }
  return side;
}

BOOL SpoolWrite(HANDLE printer, const void* data, DWORD length, DWORD* written) {
  if (written != nullptr) *written = 0;
  if (length == 0) return TRUE;
  if (data == nullptr) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  DWORD total = 0;
  // The strict comparison leaves 1 to kSpoolPiece bytes for the final call: 2,500,000 bytes go as
  // two full pieces and 500,000, and exactly 1,000,000 skip the loop.
  while (length - total > kSpoolPiece) {
    DWORD piece = 0;
    if (!WritePrinter(printer, const_cast<BYTE*>(bytes + total), kSpoolPiece, &piece) || piece != kSpoolPiece)
      return FALSE;
    total += piece;
  }
  DWORD last = 0;
  // A short last piece still returns TRUE; the caller sees it in *written.
  if (!WritePrinter(printer, const_cast<BYTE*>(bytes + total), length - total, &last)) return FALSE;
  if (written != nullptr) *written = total + last;
  return TRUE;
}

DWORD GetFileSizeByName(LPCWSTR path) {
  if (path == nullptr) return 0;
  // The open fails, and the size reads as 0, while a handle from FileOpen is still open on the
  // file, because that handle shares nothing.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

WCHAR* CfgReadSection(LPCWSTR path, LPCWSTR section) {
  const DWORD size = GetFileSizeByName(path);
  if (size == 0 || section == nullptr) return nullptr;
  // The file's byte count bounds the section's character count, since a character takes at least
  // one byte in the file.
  auto* buffer = static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<size_t>(size) + 1) * sizeof(WCHAR)));
  if (buffer == nullptr) return nullptr;
  const DWORD copied = GetPrivateProfileSectionW(section, buffer, size + 1, path);
  if (copied == 0 || buffer[0] == 0) {
    GlobalFree(buffer);
    return nullptr;
  }
  return buffer;
}

int FindMultiSzEntryByPrefix(int start, BOOL last, LPCWSTR list, LPCWSTR key, WCHAR** rest) {
  if (list == nullptr || key == nullptr || rest == nullptr) return 0;
  const size_t keyLength = Length(key);
  int found = 0;
  const WCHAR* foundEntry = nullptr;
  int number = 1;
  for (const WCHAR* entry = list; *entry != 0; entry += Length(entry) + 1, ++number) {
    // Skipped entries are still counted, so a caller can pass the returned number plus one as the
    // next start.
    if (number < start) continue;
    // Strictly longer means that "KEY=" with no value is passed over, so a found entry has a
    // non-empty rest.
    if (Length(entry) > keyLength && StartsWithNoCase(entry, key)) {
      found = number;
      foundEntry = entry;
      if (!last) break;
    }
  }
  if (found == 0) return 0;
  const WCHAR* after = foundEntry + keyLength;
  *rest = CopyText(after, Length(after));
  // A failed copy also reports 0, with *rest null. When no entry matched, *rest was left
  // untouched.
  return *rest != nullptr ? found : 0;
}

BOOL ParseDmeNumber(LPCWSTR text, DWORD* value) {
  if (text == nullptr || value == nullptr || text[0] == 0) return FALSE;
  std::string narrow;
  for (const WCHAR* c = text; *c != 0; ++c) {
    // Without this test the narrowing cast could turn a foreign character into a digit: U+0131
    // would become 0x31, which is "1".
    if (*c > 0x7F) return FALSE;
    narrow.push_back(static_cast<char>(*c));
  }
  UINT32 parsed = 0;
  if (!Otpf::ParseNumberUInt(narrow.c_str(), &parsed)) return FALSE;
  *value = parsed;
  return TRUE;
}

const WCHAR* FindFileByExtension(LPCWSTR files, LPCWSTR extension) {
  if (files == nullptr || extension == nullptr) return nullptr;
  for (const WCHAR* file = files; *file != 0; file += Length(file) + 1) {
    const WCHAR* dot = nullptr;
    for (const WCHAR* c = file; *c != 0; ++c)
      if (*c == u'.') dot = c;
    // Equal lengths plus a matching prefix make a whole match, so ".cfgx" is not taken for ".cfg".
    // The result points into the list and lives only as long as it does.
    if (dot != nullptr && Length(dot) == Length(extension) && StartsWithNoCase(dot, extension)) return file;
  }
  return nullptr;
}

WCHAR* UtilFindDependentFile(HANDLE printer, LPCWSTR extension) {
  BYTE* info = PrnGetDriverInfo(printer, 3);
  if (info == nullptr) return nullptr;
  const WCHAR* found = FindFileByExtension(reinterpret_cast<const DRIVER_INFO_3W*>(info)->pDependentFiles, extension);
  // The copy must come before the free, because found points into info.
  WCHAR* copy = found != nullptr ? CopyText(found, Length(found)) : nullptr;
  GlobalFree(info);
  return copy;
}

WCHAR* UtilDirectoryBeforeDll(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  const size_t length = Length(path);
  size_t dll = length;
  // dll == length stands for "not found" and also stops the search at the first hit. For
  // "C:\A.DLL\b\c.dll" dll becomes 4, the walk back stops at 3, and the result is "C:\".
  for (size_t i = 0; i + 4 <= length && dll == length; ++i)
    if (StartsWithNoCase(path + i, W(".DLL"))) dll = i;
  if (dll == length) return nullptr;
  size_t slash = dll;
  while (slash > 0 && path[slash - 1] != u'\\') --slash;
  return slash > 0 ? CopyText(path, slash) : nullptr;
}

WCHAR* UtilGetDriverDirectory(HANDLE printer) {
  BYTE* info = PrnGetDriverInfo(printer, 2);
  if (info == nullptr) return nullptr;
  WCHAR* directory = UtilDirectoryBeforeDll(reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDriverPath);
  GlobalFree(info);
  return directory;
}

WCHAR* UtilGetRmModulePath(EnginePdev* context, HANDLE printer, int which) {
  WCHAR* name = nullptr;
  if (UtilGetRmModuleName(context, which, &name) != 0 || name == nullptr) return nullptr;
  WCHAR* path = nullptr;
  bool bare = name[0] != 0;
  // A separator, a colon or ".." would let the name lead out of the driver folder, so such a name
  // gets no path.
  for (const WCHAR* c = name; *c != 0; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':' || (c[0] == u'.' && c[1] == u'.')) bare = false;
  WCHAR* directory = bare ? UtilGetDriverDirectory(printer) : nullptr;
  if (directory != nullptr) {
    const size_t folder = Length(directory);
    const size_t length = Length(name);
    // The strict limit keeps room for the terminator within MAX_PATH. No separator is added, as
    // the directory already ends in a backslash.
    if (folder + length < MAX_PATH) {
      path = static_cast<WCHAR*>(GlobalAlloc(GPTR, (folder + length + 1) * sizeof(WCHAR)));
      if (path != nullptr) {
        std::memcpy(path, directory, folder * sizeof(WCHAR));
        std::memcpy(path + folder, name, length * sizeof(WCHAR));
      }
    }
    GlobalFree(directory);
  }
  GlobalFree(name);
  return path;
}

}  // namespace Otrender
