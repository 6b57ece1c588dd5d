#include "pal/kernel32/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "pal/base/ansitext.h"
#include "pal/base/errnomap.h"
#include "pal/base/hostfile.h"
#include "pal/base/immortal.h"
#include "pal/base/machine.h"
#include "pal/base/path.h"
#include "pal/base/pathmap.h"
#include "pal/base/stagedfile.h"
#include <winbase.h>
#include <winnls.h>

namespace {

// The file as text lines ---------------------------------------------------------------------

enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

struct IniText {
  Encoding encoding = Encoding::Ansi;
  std::vector<WString> lines;  // without their line ends
  bool crlf = true;            // line ends a write uses
};

WString Decode(const std::string& bytes, Encoding& encoding) {
  auto convert = [](UINT codePage, const char* data, size_t size) {
    if (size == 0) return WString();
    const int count = static_cast<int>(size);
    const int needed = MultiByteToWideChar(codePage, 0, data, count, nullptr, 0);
    WString out(static_cast<size_t>(needed > 0 ? needed : 0), u'\0');
    if (needed > 0) MultiByteToWideChar(codePage, 0, data, count, out.data(), needed);
    return out;
  };
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    encoding = byte(0) == 0xFF ? Encoding::Utf16Le : Encoding::Utf16Be;
    const bool little = encoding == Encoding::Utf16Le;
    WString out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += static_cast<WCHAR>(little ? (byte(i) | byte(i + 1) << 8) : (byte(i) << 8 | byte(i + 1)));
    return out;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    encoding = Encoding::Utf8;
    return convert(CP_UTF8, bytes.data() + 3, bytes.size() - 3);
  }
  encoding = Encoding::Ansi;
  return convert(CP_ACP, bytes.data(), bytes.size());
}

std::string Encode(const WString& text, Encoding encoding) {
  std::string out;
  switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
      const bool little = encoding == Encoding::Utf16Le;
      out += little ? "\xFF\xFE" : "\xFE\xFF";
      for (WCHAR c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        out += little ? low : high;
        out += little ? high : low;
      }
      return out;
    }
    case Encoding::Utf8: {
      out = "\xEF\xBB\xBF";
      const int needed =
          WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
      if (needed <= 0) return out;
      const size_t start = out.size();
      out.resize(start + static_cast<size_t>(needed));
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data() + start, needed,
                          nullptr, nullptr);
      return out;
    }
    case Encoding::Ansi:
      break;
  }
  return pal::ansi::FromWide(WStringView(text));
}

// The file's bytes; nullopt (and the last error) when it cannot be opened.
// What cannot be read after the open (a folder) reads as no bytes. `opened`
// gets the file's stat, taken before its bytes are read.
std::optional<std::string> ReadBytes(const std::string& hostPath, struct stat* opened = nullptr) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::string bytes;
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  if (opened) {
    *opened = {};
    if (statted) *opened = st;
  }
  if (statted && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char block[16384];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

IniText SplitLines(const std::string& bytes) {
  IniText ini;
  const WString text = Decode(bytes, ini.encoding);
  ini.crlf = text.find(u'\n') == WString::npos || text.find(u"\r\n") != WString::npos;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == WString::npos) end = text.size();
    WString line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return ini;
}

// Reads the file; nullopt (and the last error) when it cannot be read.
std::optional<IniText> ReadIni(const std::string& hostPath) {
  std::optional<std::string> bytes = ReadBytes(hostPath);
  if (!bytes) return std::nullopt;
  return SplitLines(*bytes);
}

bool FolderExists(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return false;
  struct stat st {};
  return ::stat(hostPath.substr(0, slash == 0 ? 1 : slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the file in one step, so a reader sees the old text or the new.
bool WriteIni(const std::string& hostPath, const IniText& ini) {
  if (!FolderExists(hostPath)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  WString text;
  const WStringView newline = ini.crlf ? u"\r\n" : u"\n";
  for (const auto& line : ini.lines) {
    text += line;
    text += newline;
  }
  const std::string bytes = Encode(text, ini.encoding);
  // The new text keeps the rights of the file it replaces: a file made
  // readable by its owner only stays so after every write. A new file is
  // its owner's alone, as a profile's files are.
  struct stat previous {};
  const unsigned mode =
      ::stat(hostPath.c_str(), &previous) == 0 && S_ISREG(previous.st_mode) ? previous.st_mode & 07777 : 0600;
  pal::StagedFile staged(hostPath, mode);
  if (!staged.Write(bytes.data(), bytes.size()) || !staged.Commit()) {
    SetLastError(staged.Error() == ERROR_DISK_FULL ? ERROR_WRITE_FAULT : staged.Error());
    return false;
  }
  return true;
}

// The structure of the lines ----------------------------------------------------------------

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

WString Trim(WStringView text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return WString(text.substr(begin, end - begin));
}

struct Entry {
  size_t line = 0;
  WString key;
  WString value;  // as written, blanks around it removed
  bool hasValue = false;
};

struct Section {
  WString name;
  size_t header = 0;   // line of "[name]"
  size_t lastLine = 0;  // last line that is not blank (the header when nothing follows)
  std::vector<Entry> entries;
};

// Lines before the first section belong to none and are kept as they are;
// comment lines start with ";".
std::vector<Section> Parse(const IniText& ini) {
  std::vector<Section> sections;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    const WString line = Trim(ini.lines[i]);
    if (line.empty()) continue;
    if (line[0] == u'[') {
      const size_t close = line.find(u']');
      Section section;
      section.name = Trim(WStringView(line).substr(1, close == WString::npos ? WString::npos : close - 1));
      section.header = section.lastLine = i;
      sections.push_back(std::move(section));
      continue;
    }
    if (sections.empty()) continue;
    sections.back().lastLine = i;
    if (line[0] == u';') continue;
    Entry entry;
    entry.line = i;
    const size_t equals = line.find(u'=');
    entry.key = Trim(WStringView(line).substr(0, equals));
    if (equals != WString::npos) {
      entry.value = Trim(WStringView(line).substr(equals + 1));
      entry.hasValue = true;
    }
    sections.back().entries.push_back(std::move(entry));
  }
  return sections;
}

template <class Sections>
auto FindSection(Sections& sections, WStringView name) -> decltype(&sections.front()) {
  const WString wanted = Trim(name);
  for (auto& section : sections)
    if (pal::path::EqualNoCase(section.name, wanted)) return &section;
  return nullptr;
}

template <class SectionT>
auto FindEntry(SectionT& section, WStringView key) -> decltype(&section.entries.front()) {
  const WString wanted = Trim(key);
  for (auto& entry : section.entries)
    if (pal::path::EqualNoCase(entry.key, wanted)) return &entry;
  return nullptr;
}

// A value as the reading functions give it: one pair of matching quotes
// around it is removed.
WString Unquoted(const WString& value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// File names ---------------------------------------------------------------------------------------

bool IsFullPath(WStringView name) {
  const bool drive = name.size() >= 3 && ((name[0] | 0x20) >= u'a' && (name[0] | 0x20) <= u'z') &&
                     name[1] == u':' && pal::path::IsSeparator(name[2]);
  const bool unc = name.size() >= 2 && pal::path::IsSeparator(name[0]) && pal::path::IsSeparator(name[1]);
  return drive || unc;
}

// The host file of an INI name, with what resolving it saw of the file;
// `host` empty (and the last error) when it has none.
pal::detail::HostPath ResolveIni(LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  const WString windowsPath =
      IsFullPath(fileName) ? WString(fileName) : pal::WindowsDirectory() + u"\\" + WString(fileName);
  pal::detail::HostPath resolved = pal::detail::ResolveHostPath(windowsPath);
  if (resolved.error) resolved.host.clear();
  if (resolved.host.empty()) SetLastError(ERROR_PATH_NOT_FOUND);
  return resolved;
}

std::string IniHostPath(LPCWSTR fileName) { return ResolveIni(fileName).host; }

// One lock for every INI file of the process: a write reads, changes and
// replaces the whole file.
std::mutex& IniLock() {
  static std::mutex lock;
  return lock;
}

// Holds, for the life of the object, an exclusive lock that every process of
// the machine root takes before it reads, changes and replaces one INI file,
// so that two writers cannot both start from the old text and lose a key. The
// lock lives on a file of the root's bookkeeping folder named by the file's
// host path; an OFD lock is dropped by the kernel when its holder dies. When
// no lock file can be made the write goes on with the process lock alone.
class FileWriteLock {
 public:
  explicit FileWriteLock(const std::string& hostPath) {
    const std::string root = pal::MachineRoot();
    if (root.empty()) return;
    const std::string folder = root + "/.pal/locks";
    pal::MakeFolders(folder, 0700);
    char name[40];
    std::snprintf(name, sizeof name, "/ini-%016zx", std::hash<std::string>{}(hostPath));
    m_fd = ::open((folder + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int result;
    do {
      result = ::fcntl(m_fd, F_OFD_SETLKW, &lock);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~FileWriteLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the description drops its lock
  }
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

 private:
  int m_fd = -1;
};

// Buffers ------------------------------------------------------------------------------------------------

// Copies one value, cut to size - 1 characters when it does not fit.
template <class Char>
DWORD CopyValue(const std::basic_string<Char>& value, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (value.size() < size) {
    std::char_traits<Char>::copy(buffer, value.data(), value.size());
    buffer[value.size()] = Char{};
    return static_cast<DWORD>(value.size());
  }
  std::char_traits<Char>::copy(buffer, value.data(), size - 1);
  buffer[size - 1] = Char{};
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// Copies zero-terminated items ended by a second zero; a list that does not
// fit is cut to size - 2 characters and still ends with two zeros.
template <class Char>
DWORD CopyList(const std::vector<std::basic_string<Char>>& items, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::basic_string<Char> joined;
  for (const auto& item : items) {
    joined += item;
    joined += Char{};
  }
  if (joined.size() + 1 <= size) {
    std::char_traits<Char>::copy(buffer, joined.data(), joined.size());
    buffer[joined.size()] = Char{};
    if (joined.empty() && size > 1) buffer[1] = Char{};
    return static_cast<DWORD>(joined.size());
  }
  SetLastError(ERROR_MORE_DATA);
  if (size < 2) {
    buffer[0] = Char{};
    return 0;
  }
  std::char_traits<Char>::copy(buffer, joined.data(), size - 2);
  buffer[size - 2] = Char{};
  buffer[size - 1] = Char{};
  return size - 2;
}

// Reading ------------------------------------------------------------------------------------------------

struct Lookup {
  bool fileRead = false;
  std::vector<Section> sections;
};

// What tells one state of a file from another without reading it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileStamp Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
  bool operator==(const FileStamp& other) const {
    const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed);
  }
};

// A file whose last change is this much older than the moment it was read
// has a stamp that every later change moves: file times come from a clock
// with coarse steps (two seconds on some file systems), so a change within
// the same step as the last one could leave the stamp as it was.
constexpr time_t kSettledSeconds = 2;

bool Settled(const struct stat& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const time_t latest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
  return now.tv_sec - latest > kSettledSeconds;
}

// The files read last, with their bytes and what they parse to: a file read
// again with the same bytes is not decoded and parsed again (the drivers read
// the same configuration file for every devmode they handle), and one whose
// stamp is that of the settled file read before is not even read again.
// Under the INI lock.
struct ParsedFile {
  std::string bytes;
  std::shared_ptr<const Lookup> lookup;
  FileStamp stamp;
  bool settled = false;
};
constexpr size_t kMaxParsedFiles = 16;

std::map<std::string, ParsedFile>& ParsedFiles() {
  static pal::detail::Immortal<std::map<std::string, ParsedFile>> files;
  return files.Get();
}

std::shared_ptr<const Lookup> Load(LPCWSTR fileName) {
  static const auto unread = std::make_shared<const Lookup>();
  const pal::detail::HostPath resolved = ResolveIni(fileName);
  const std::string& host = resolved.host;
  if (host.empty()) return unread;
  std::lock_guard guard(IniLock());
  auto& files = ParsedFiles();
  const auto kept = files.find(host);
  struct stat st {};
  if (kept != files.end() && kept->second.settled && resolved.exists && pal::detail::StatFollowing(resolved, st) &&
      S_ISREG(st.st_mode) && FileStamp::Of(st) == kept->second.stamp)
    return kept->second.lookup;
  struct stat opened {};
  std::optional<std::string> bytes = ReadBytes(host, &opened);
  if (!bytes) return unread;
  const bool settled = S_ISREG(opened.st_mode) && Settled(opened);
  if (kept != files.end() && kept->second.bytes == *bytes) {
    kept->second.stamp = FileStamp::Of(opened);
    kept->second.settled = settled;
    return kept->second.lookup;
  }
  auto lookup = std::make_shared<Lookup>();
  lookup->sections = Parse(SplitLines(*bytes));
  lookup->fileRead = true;
  if (files.size() >= kMaxParsedFiles && kept == files.end()) files.clear();
  files[host] = ParsedFile{std::move(*bytes), lookup, FileStamp::Of(opened), settled};
  return lookup;
}

std::vector<WString> SectionNames(const Lookup& lookup) {
  std::vector<WString> names;
  for (const auto& section : lookup.sections) names.push_back(section.name);
  return names;
}

std::vector<WString> SectionLines(const Lookup& lookup, LPCWSTR appName) {
  std::vector<WString> lines;
  if (const Section* section = appName ? FindSection(lookup.sections, appName) : nullptr) {
    for (const auto& entry : section->entries)
      lines.push_back(entry.hasValue ? entry.key + u"=" + entry.value : entry.key);
  }
  return lines;
}

std::optional<WString> ValueOf(const Lookup& lookup, LPCWSTR appName, LPCWSTR keyName) {
  const Section* section = FindSection(lookup.sections, appName);
  const Entry* entry = section ? FindEntry(*section, keyName) : nullptr;
  if (!entry) return std::nullopt;
  return Unquoted(entry->value);
}

// Writing ------------------------------------------------------------------------------------------------

// Applies one change to the file under the lock: set (value), delete a key
// (no value) or delete a section (no key).
BOOL ChangeIni(LPCWSTR appName, LPCWSTR keyName, const std::optional<WString>& value, LPCWSTR fileName) {
  const std::string host = IniHostPath(fileName);
  if (host.empty()) return FALSE;
  std::lock_guard guard(IniLock());
  const FileWriteLock fileLock(host);
  IniText ini;
  if (auto read = ReadIni(host)) {
    ini = std::move(*read);
  } else if (!value) {
    return TRUE;  // nothing to delete
  }
  std::vector<Section> sections = Parse(ini);
  Section* section = FindSection(sections, appName);
  if (!keyName) {
    if (!section) return TRUE;
    size_t end = ini.lines.size();
    for (const auto& other : sections)
      if (other.header > section->header) {
        end = other.header;
        break;
      }
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(section->header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
  } else if (!value) {
    Entry* entry = section ? FindEntry(*section, keyName) : nullptr;
    if (!entry) return TRUE;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(entry->line));
  } else if (!section) {
    ini.lines.push_back(u"[" + Trim(appName) + u"]");
    ini.lines.push_back(Trim(keyName) + u"=" + *value);
  } else if (Entry* entry = FindEntry(*section, keyName)) {
    ini.lines[entry->line] = entry->key + u"=" + *value;
  } else {
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(section->lastLine + 1),
                     Trim(keyName) + u"=" + *value);
  }
  return WriteIni(host, ini) ? TRUE : FALSE;
}

template <class Fn>
auto Guarded(Fn&& fn, decltype(fn()) failure) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

// The default of a look-up: "" for none, its trailing blanks removed.
WString DefaultValue(LPCWSTR text) {
  WString value = text ? WString(text) : WString();
  while (!value.empty() && IsBlank(value.back())) value.pop_back();
  return value;
}

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  return Guarded(
      [&]() -> DWORD {
        if (!lpReturnedString || nSize == 0) return 0;
        const std::shared_ptr<const Lookup> held = Load(lpFileName);
        const Lookup& lookup = *held;
        const DWORD readError = lookup.fileRead ? ERROR_SUCCESS : GetLastError();
        if (!lpAppName || !lpKeyName) {
          std::vector<WString> items;
          if (!lpAppName) {
            items = SectionNames(lookup);
          } else if (const Section* section = FindSection(lookup.sections, lpAppName)) {
            for (const auto& entry : section->entries) items.push_back(entry.key);
          }
          WString fallback = DefaultValue(lpDefault);
          // A section without keys answers the default, as Windows does.
          if (lpAppName && items.empty() && !fallback.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return CopyValue(fallback, lpReturnedString, nSize);
          }
          SetLastError(readError);
          return CopyList(items, lpReturnedString, nSize);
        }
        if (auto value = ValueOf(lookup, lpAppName, lpKeyName)) {
          SetLastError(ERROR_SUCCESS);
          return CopyValue(*value, lpReturnedString, nSize);
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return CopyValue(DefaultValue(lpDefault), lpReturnedString, nSize);
      },
      DWORD{0});
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  return Guarded(
      [&]() -> DWORD {
        if (!lpReturnedString || nSize == 0) return 0;
        const std::shared_ptr<const Lookup> held = Load(lpFileName);
        const Lookup& lookup = *held;
        return CopyList(SectionLines(lookup, lpAppName), lpReturnedString, nSize);
      },
      DWORD{0});
}

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return Guarded(
      [&]() -> DWORD {
        if (!lpReturnedString || nSize == 0) return 0;
        const WString appName = pal::ansi::ToWide(lpAppName);
        const WString fileName = pal::ansi::ToWide(lpFileName);
        const std::shared_ptr<const Lookup> held = Load(lpFileName ? fileName.c_str() : nullptr);
        const Lookup& lookup = *held;
        std::vector<std::string> lines;
        for (const auto& line : SectionLines(lookup, lpAppName ? appName.c_str() : nullptr))
          lines.push_back(pal::ansi::FromWide(WStringView(line)));
        return CopyList(lines, lpReturnedString, nSize);
      },
      DWORD{0});
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  return Guarded(
      [&]() -> UINT {
        const auto fallback = static_cast<UINT>(nDefault);
        if (!lpAppName || !lpKeyName) return fallback;
        const std::shared_ptr<const Lookup> held = Load(lpFileName);
        const Lookup& lookup = *held;
        const auto value = ValueOf(lookup, lpAppName, lpKeyName);
        if (!value || value->empty()) return fallback;
        size_t pos = 0;
        while (pos < value->size() && IsBlank((*value)[pos])) ++pos;
        bool negative = false;
        if (pos < value->size() && ((*value)[pos] == u'-' || (*value)[pos] == u'+')) negative = (*value)[pos++] == u'-';
        // The prefixes Windows' own number reader takes: 0x, 0o and 0b.
        UINT base = 10;
        if (pos + 1 < value->size() && (*value)[pos] == u'0') {
          const WCHAR prefix = static_cast<WCHAR>((*value)[pos + 1] | 0x20);
          base = prefix == u'x' ? 16 : prefix == u'o' ? 8 : prefix == u'b' ? 2 : 10;
          if (base != 10) pos += 2;
        }
        UINT result = 0;
        for (; pos < value->size(); ++pos) {
          const int digit = HexDigit((*value)[pos]);
          if (digit < 0 || static_cast<UINT>(digit) >= base) break;
          result = result * base + static_cast<UINT>(digit);
        }
        return negative ? 0u - result : result;
      },
      static_cast<UINT>(nDefault));
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) {
    // All three null only asks to flush a cache, which this stand-in does not keep.
    if (!lpKeyName && !lpString) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded(
      [&]() -> BOOL {
        const std::optional<WString> value = lpKeyName && lpString ? std::optional<WString>(lpString) : std::nullopt;
        return ChangeIni(lpAppName, lpKeyName, value, lpFileName);
      },
      BOOL{FALSE});
}

BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                              LPCWSTR szFile) {
  return Guarded(
      [&]() -> BOOL {
        if (!lpszSection || !lpszKey || (!lpStruct && uSizeStruct)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        const std::shared_ptr<const Lookup> held = Load(szFile);
        const Lookup& lookup = *held;
        const auto value = ValueOf(lookup, lpszSection, lpszKey);
        if (!value) {
          SetLastError(ERROR_FILE_NOT_FOUND);
          return FALSE;
        }
        if (value->size() != 2 * (static_cast<size_t>(uSizeStruct) + 1)) {
          SetLastError(ERROR_INVALID_DATA);
          return FALSE;
        }
        std::vector<BYTE> bytes(uSizeStruct + 1);
        BYTE sum = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
          const int high = HexDigit((*value)[2 * i]);
          const int low = HexDigit((*value)[2 * i + 1]);
          if (high < 0 || low < 0) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
          }
          bytes[i] = static_cast<BYTE>(high << 4 | low);
          if (i < uSizeStruct) sum = static_cast<BYTE>(sum + bytes[i]);
        }
        if (bytes[uSizeStruct] != sum) {
          SetLastError(ERROR_INVALID_DATA);
          return FALSE;
        }
        if (uSizeStruct) std::memcpy(lpStruct, bytes.data(), uSizeStruct);
        return TRUE;
      },
      BOOL{FALSE});
}

BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                LPCWSTR szFile) {
  if (!lpszSection || !lpszKey) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded(
      [&]() -> BOOL {
        if (!lpStruct) return ChangeIni(lpszSection, lpszKey, std::nullopt, szFile);
        constexpr char kHex[] = "0123456789ABCDEF";
        WString text;
        BYTE sum = 0;
        const auto* bytes = static_cast<const BYTE*>(lpStruct);
        for (UINT i = 0; i <= uSizeStruct; ++i) {
          const BYTE b = i < uSizeStruct ? bytes[i] : sum;
          if (i < uSizeStruct) sum = static_cast<BYTE>(sum + b);
          text += static_cast<WCHAR>(kHex[b >> 4]);
          text += static_cast<WCHAR>(kHex[b & 0xF]);
        }
        return ChangeIni(lpszSection, lpszKey, text, szFile);
      },
      BOOL{FALSE});
}
