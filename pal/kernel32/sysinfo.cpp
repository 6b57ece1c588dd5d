/*
 * Answers who the user is and what the machine is called, from a small key=value file, and falls
 * back to names taken from the host when a key is absent or empty. A setter checks the name, then
 * reads the whole file, changes one key and replaces the file, all under one mutex. Getters read
 * the file again on each call, so no setting is cached in the process. The exported W and A
 * functions fetch the name and hand it to a template that runs the buffer-size protocol, and they
 * turn std::bad_alloc into ERROR_NOT_ENOUGH_MEMORY.
 */
#include "pal/kernel32/sysinfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "pal/base/ansitext.h"
#include "pal/base/errnomap.h"
#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include "pal/base/stagedfile.h"
#include "pal/base/utf.h"
#include <winbase.h>
#include "pal/ws2_32/ws2_32_host.h"

namespace {

// The identity settings of a machine root: "Name=value" lines, UTF-8.
constexpr char kSettingsFile[] = "/.pal/identity.ini";
constexpr char kUserNameKey[] = "UserName";
constexpr char kHostNameKey[] = "HostName";
constexpr char kPlainUserKey[] = "PlainUser";

// StoreSetting holds this across its read, change and replace, so two threads storing different
// keys cannot drop each other's change.
std::mutex g_settingsLock;

using Settings = std::map<std::string, std::string>;

// A file that cannot be opened gives an empty map, so a root without settings simply means
// defaults. Lines without "=" or with nothing before it are skipped, and the last line wins for a
// repeated key.
Settings ReadSettings(const std::string& path) {
  Settings settings;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the "\n"; a "\r" left on the value would make PlainUser read as "1\r",
    // which does not equal "1".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    // Splits at the first "=", so "A=b=c" gives the key A and the value "b=c".
    if (equals != std::string::npos && equals > 0) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

// Replaces the file in one step, so another process reads the old settings
// or the new ones, never half of them.
bool WriteSettings(const std::string& path, const Settings& settings) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!pal::MakeFolder(folder, 0700)) {
    pal::detail::SetLastErrorFromErrno();
    return false;
  }
  std::string text;
  // Rewrites the file from the map alone: keys come out sorted, and lines that ReadSettings
  // skipped are gone after a store.
  for (const auto& [key, value] : settings) text += key + '=' + value + '\n';
  DWORD error = 0;
  if (!pal::ReplaceFileContents(path, text.data(), text.size(), error, 0600)) {
    SetLastError(error);
    return false;
  }
  return true;
}

std::string SettingsPath() {
  const std::string root = pal::MachineRoot();
  return root.empty() ? std::string() : root + kSettingsFile;
}

// No machine root, no such key and an empty value all come back as an empty string, which callers
// take as the sign to use their default.
WString Setting(const char* key) {
  const std::string path = SettingsPath();
  if (path.empty()) return {};
  std::lock_guard guard(g_settingsLock);
  const Settings settings = ReadSettings(path);
  const auto it = settings.find(key);
  return it == settings.end() ? WString() : pal::utf::ToUtf16(std::string_view(it->second));
}

// The value goes into the file unescaped, so it must not hold a line break; the validators refuse
// those before a name gets here.
BOOL StoreSetting(const char* key, LPCWSTR value) {
  const std::string path = SettingsPath();
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::lock_guard guard(g_settingsLock);
  Settings settings = ReadSettings(path);
  if (value && *value)
    settings[key] = pal::utf::ToUtf8(value);
  else
    settings.erase(key);
  return WriteSettings(path, settings) ? TRUE : FALSE;
}

// Besides the refused characters, a name made only of dots and spaces fails: "..." is refused,
// "a.b" passes. An empty name fails too, so callers handle removal first.
bool IsValidUserName(WStringView name) {
  constexpr WStringView kRefused = u"\"/\\[]:;|=,+*?<>@";
  if (name.size() > UNLEN) return false;
  bool onlyDotsAndSpaces = true;
  for (WCHAR c : name) {
    if (c < 0x20 || kRefused.find(c) != WStringView::npos) return false;
    if (c != u'.' && c != u' ') onlyDotsAndSpaces = false;
  }
  return !onlyDotsAndSpaces;
}

// A DNS host name: labels of letters, digits and "-", 1 to 63 characters
// each, not starting or ending with "-"; at most 255 characters in all.
bool IsValidHostName(WStringView name) {
  if (name.size() > 255) return false;
  // Length of the current label. At 0 a "-" would start a label and a "." would close an empty
  // one, so both are refused there, as in "-a" and "a..b".
  size_t label = 0;
  WCHAR previous = u'.';
  for (WCHAR c : name) {
    const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (c == u'.') {
      if (label == 0 || previous == u'-') return false;
      label = 0;
    } else if (letterOrDigit || (c == u'-' && label > 0)) {
      if (++label > 63) return false;
    } else {
      return false;
    }
    previous = c;
  }
  // No dot follows the last label, so its end is checked here; this also refuses an empty name and
  // a trailing dot.
  return label > 0 && previous != u'-';
}

// Copies `text` with its terminator when `capacity` holds it; `needed` is the
// count with the terminator.
template <class Char>
bool CopyWithTerminator(const std::basic_string<Char>& text, Char* buffer, DWORD capacity) {
  if (!buffer || capacity < text.size() + 1) return false;
  std::char_traits<Char>::copy(buffer, text.data(), text.size());
  buffer[text.size()] = Char{};
  return true;
}

// Reports the count with the terminator on both outcomes: "mmuster" gives 8 whether it was copied
// or did not fit. A null buffer is a way to ask for the size.
template <class Char>
BOOL AnswerUserName(const std::basic_string<Char>& name, Char* buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (!CopyWithTerminator(name, buffer, *size)) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *size = needed;
  return TRUE;
}

template <class Char>
BOOL AnswerComputerName(const std::basic_string<Char>& name, Char* buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!CopyWithTerminator(name, buffer, *size)) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

}  // namespace

namespace pal {

BOOL SetUserNameSetting(LPCWSTR name) {
  if (name && *name && !IsValidUserName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StoreSetting(kUserNameKey, name);
}

BOOL SetHostNameSetting(LPCWSTR name) {
  if (name && *name && !IsValidHostName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StoreSetting(kHostNameKey, name);
}

BOOL SetPlainUserSetting(BOOL plain) { return StoreSetting(kPlainUserKey, plain ? u"1" : nullptr); }

bool CurrentUserIsAdministrator() { return Setting(kPlainUserKey) != u"1"; }

WString CurrentUserName() {
  WString name = Setting(kUserNameKey);
  return name.empty() ? UserName() : name;
}

// Never empty: the setting comes first, then the node name, then "localhost".
WString HostDnsName() {
  WString name = Setting(kHostNameKey);
  if (name.empty()) name = utf::ToUtf16(std::string_view(ws2host::HostNodeName()));
  return name.empty() ? WString(u"localhost") : name;
}

WString ComputerNetBiosName() {
  const WString host = HostDnsName();
  // Cuts at the first dot before limiting the length: "printhost-0123456789.example.com" becomes
  // "printhost-0123456789", then "printhost-01234". Without a dot, find returns npos and substr
  // keeps the whole name.
  WString name = host.substr(0, host.find(u'.')).substr(0, MAX_COMPUTERNAME_LENGTH);
  for (WCHAR& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - (u'a' - u'A'));
  return name;
}

}  // namespace pal

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  try {
    return AnswerUserName(pal::CurrentUserName(), lpBuffer, pcbBuffer);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  try {
    // Converts before the size check, so the size counts bytes of the code page. The temporary
    // wide string lives until the full expression ends, which keeps the view valid.
    return AnswerUserName(pal::ansi::FromWide(WStringView(pal::CurrentUserName())), lpBuffer, pcbBuffer);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  try {
    return AnswerComputerName(pal::ComputerNetBiosName(), lpBuffer, nSize);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  try {
    return AnswerComputerName(pal::ansi::FromWide(WStringView(pal::ComputerNetBiosName())), lpBuffer, nSize);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
