/*
 * Serves the command line and the environment variables from one mutex-guarded record shared by
 * the whole process. A variable lookup tries the changes recorded there and falls back to a value
 * computed from the machine on each call. Both expansion calls run the same template with a
 * different lookup: the one taking a token goes straight to the machine's values and does not see
 * the process's changes. The command line is built from /proc on first use unless one was set
 * before, and its ANSI form is converted from it on demand.
 */
#include "pal/kernel32/environment.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

#include "pal/base/handle.h"
#include "pal/base/hostfile.h"
#include "pal/base/immortal.h"
#include "pal/base/machine.h"
#include "pal/base/path.h"
#include "pal/kernel32/sysinfo.h"
#include <windows.h>
#include "pal/base/utf.h"
#include <winbase.h>
#include <winnls.h>
#include "pal/base/wstring.h"

namespace {

// Makes names that differ only in case one map key, so setting "temp" replaces a change made as
// "TEMP".
struct NoCaseLess {
  bool operator()(const WString& a, const WString& b) const { return pal::path::CompareNoCase(a, b) < 0; }
};

struct ProcessEnvironment {
  std::mutex lock;
  // Changes made by the process: a value, or nullopt for a removed variable.
  std::map<WString, std::optional<WString>, NoCaseLess> changes;
  WString commandLine;
  // Converted on demand. Empty means not converted yet, so whatever changes commandLine must clear
  // this too.
  std::string commandLineA;
  bool commandLineSet = false;
};

ProcessEnvironment& Env() {
  static pal::detail::Immortal<ProcessEnvironment> env;
  return env.Get();
}

enum class Scope { System, User };

// The machine's variables. System variables exist for everyone; user
// variables only in a user's environment.
std::optional<WString> MachineVariable(const WString& name, Scope scope) {
  auto is = [&](const char16_t* candidate) { return pal::path::EqualNoCase(name, candidate); };
  const WString windows = pal::WindowsDirectory();
  if (is(u"SystemRoot") || is(u"windir")) return windows;
  if (is(u"SystemDrive")) return WString(u"C:");
  if (is(u"ComSpec")) return pal::SystemDirectory() + u"\\cmd.exe";
  if (is(u"OS")) return WString(u"Windows_NT");
  if (is(u"PROCESSOR_ARCHITECTURE")) return WString(u"AMD64");
  if (is(u"NUMBER_OF_PROCESSORS")) {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return FormatW(u"%ld", count > 0 ? count : 1L);
  }
  if (is(u"Path")) return pal::SystemDirectory() + u";" + windows;
  if (is(u"PATHEXT")) return WString(u".COM;.EXE;.BAT;.CMD");
  if (is(u"ProgramData") || is(u"ALLUSERSPROFILE")) return WString(u"C:\\ProgramData");
  if (is(u"ProgramFiles") || is(u"ProgramW6432")) return WString(u"C:\\Program Files");
  if (is(u"ProgramFiles(x86)")) return WString(u"C:\\Program Files (x86)");
  if (is(u"CommonProgramFiles")) return WString(u"C:\\Program Files\\Common Files");
  if (is(u"PUBLIC")) return WString(u"C:\\Users\\Public");
  if (is(u"COMPUTERNAME")) return pal::ComputerNetBiosName();
  // TEMP and TMP have a value in both scopes, so the system scope has to return here, before the
  // user's values below are reached.
  if (scope == Scope::System) {
    if (is(u"TEMP") || is(u"TMP")) return windows + u"\\Temp";
    return std::nullopt;
  }
  const WString profile = pal::UserProfileDirectory();
  if (is(u"TEMP") || is(u"TMP")) return pal::TempDirectory();
  if (is(u"USERPROFILE")) return profile;
  if (is(u"HOMEDRIVE")) return WString(u"C:");
  // HOMEDRIVE carries the drive, so it is dropped here: "C:\Users\me" gives "\Users\me". A path
  // without a drive is given whole.
  if (is(u"HOMEPATH")) return profile.size() > 2 && profile[1] == u':' ? profile.substr(2) : profile;
  if (is(u"APPDATA")) return profile + u"\\AppData\\Roaming";
  if (is(u"LOCALAPPDATA")) return profile + u"\\AppData\\Local";
  if (is(u"USERNAME")) return pal::CurrentUserName();
  if (is(u"USERDOMAIN")) return pal::ComputerNetBiosName();
  return std::nullopt;
}

std::optional<WString> ProcessVariable(const WString& name) {
  {
    auto& env = Env();
    std::lock_guard guard(env.lock);
    auto it = env.changes.find(name);
    // A hit may hold nullopt, and that is the answer: a removed variable must hide the machine's
    // value, not fall through to it.
    if (it != env.changes.end()) return it->second;
  }
  return MachineVariable(name, Scope::User);
}

// Inserted values are not scanned again, so a value that itself contains %NAME% keeps that text.
template <class Lookup>
WString Expand(WStringView source, Lookup&& lookup) {
  WString out;
  size_t pos = 0;
  while (pos < source.size()) {
    WCHAR c = source[pos];
    if (c != u'%') {
      out.push_back(c);
      ++pos;
      continue;
    }
    size_t close = source.find(u'%', pos + 1);
    if (close == WStringView::npos) {
      out.append(source.substr(pos));
      break;
    }
    WString name(source.substr(pos + 1, close - pos - 1));
    std::optional<WString> value;
    // An empty name is not looked up. In "%%windir%" the first round therefore emits one "%" and
    // moves to the second, which opens "%windir%".
    if (!name.empty()) value = lookup(name);
    if (value) {
      out += *value;
      pos = close + 1;
    } else {
      // The "%" stays; the closing one may open the next reference.
      out.append(source.substr(pos, close - pos));
      pos = close;
    }
  }
  return out;
}

// The host program and its arguments, quoted as Windows quotes them.
WString QuoteArgument(const WString& argument) {
  // An empty argument still needs quotes, or it would vanish when the line is split again.
  if (!argument.empty() && argument.find_first_of(u" \t\"") == WString::npos) return argument;
  WString out(u"\"");
  // Backslashes are held back until the next character shows whether they precede a quote. One
  // backslash before a quote becomes three (1 * 2 + 1), which splits back into a backslash and a
  // literal quote; before other characters the run is copied as it is.
  size_t backslashes = 0;
  for (WCHAR c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // These stand before the closing quote, so they are doubled; a single one would turn that quote
  // into a literal.
  out.append(backslashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

// Each argument in the host's file ends with a zero byte, so two zeros in a row mean an empty
// argument, which is kept as a quoted empty string. An unreadable file gives an empty line.
WString HostCommandLine() {
  std::string raw;
  if (!pal::ReadHostFile("/proc/self/cmdline", raw)) raw.clear();
  WString line;
  size_t start = 0;
  bool first = true;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    WString argument = pal::utf::ToUtf16(std::string_view(raw).substr(start, end - start));
    if (first) {
      // The program is named by its Windows path when it lies in the machine.
      WString windowsPath = pal::UnmapPath(argument.empty() ? std::string() : raw.substr(start, end - start));
      if (!windowsPath.empty()) argument = windowsPath;
    } else {
      line.push_back(u' ');
    }
    line += QuoteArgument(argument);
    first = false;
    start = end + 1;
  }
  return line;
}

// The caller must hold env.lock. The flag records that the line is known, because an empty string
// can be a valid line.
void EnsureCommandLine(ProcessEnvironment& env) {
  if (env.commandLineSet) return;
  env.commandLine = HostCommandLine();
  env.commandLineSet = true;
  env.commandLineA.clear();
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

std::vector<WString> SplitCommandLine(LPCWSTR line) {
  std::vector<WString> args;
  const WCHAR* p = line;
  // The program name: up to the next quote when quoted, else to a blank.
  WString program;
  if (*p == u'"') {
    ++p;
    while (*p && *p != u'"') program.push_back(*p++);
    if (*p == u'"') ++p;
  } else {
    while (*p && !IsBlank(*p)) program.push_back(*p++);
  }
  args.push_back(std::move(program));
  while (*p && IsBlank(*p)) ++p;
  while (*p) {
    WString argument;
    bool quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
      if (*p == u'\\') {
        size_t count = 0;
        while (*p == u'\\') {
          ++count;
          ++p;
        }
        if (*p == u'"') {
          argument.append(count / 2, u'\\');
          // With an odd count the quote is literal and consumed here: three backslashes and a
          // quote give one backslash and a quote. With an even count it is left at p, and the next
          // round lets it open or close a quoted part.
          if (count % 2) {
            argument.push_back(u'"');
            ++p;
          }
        } else {
          argument.append(count, u'\\');
        }
        continue;
      }
      if (*p == u'"') {
        // The doubled quote also ends the quoted part. In "a""b" the b is read outside quotes and
        // the last quote opens a part that the end of the line closes, giving a"b.
        if (quoted && p[1] == u'"') {
          argument.push_back(u'"');
          p += 2;
          quoted = false;
          continue;
        }
        quoted = !quoted;
        ++p;
        continue;
      }
      argument.push_back(*p++);
    }
    args.push_back(std::move(argument));
    while (*p && IsBlank(*p)) ++p;
  }
  return args;
}

bool ValidName(LPCWSTR name) {
  if (!name || !name[0]) return false;
  // "=C:" style names start with "="; no other "=" may appear.
  return WcsChr(name + 1, u'=') == nullptr;
}

}  // namespace

LPWSTR GetCommandLineW() {
  auto& env = Env();
  std::lock_guard guard(env.lock);
  EnsureCommandLine(env);
  return env.commandLine.data();
}

LPSTR GetCommandLineA() {
  auto& env = Env();
  std::lock_guard guard(env.lock);
  EnsureCommandLine(env);
  if (env.commandLineA.empty() && !env.commandLine.empty()) {
    int needed = WideCharToMultiByte(CP_ACP, 0, env.commandLine.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (needed > 0) {
      env.commandLineA.assign(static_cast<size_t>(needed), '\0');
      WideCharToMultiByte(CP_ACP, 0, env.commandLine.c_str(), -1, env.commandLineA.data(), needed, nullptr,
                          nullptr);
      env.commandLineA.resize(static_cast<size_t>(needed - 1));
    }
  }
  return env.commandLineA.data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<WString> args;
  if (!lpCmdLine || !lpCmdLine[0]) {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    args.emplace_back(path, length);
  } else {
    args = SplitCommandLine(lpCmdLine);
  }
  // The pointer array comes first, with one extra null entry, and the strings follow it. For "p"
  // and "a b" with 8-byte pointers that is 3 * 8 bytes plus (2 + 4) * 2, or 36 in all.
  size_t bytes = sizeof(LPWSTR) * (args.size() + 1);
  for (const auto& argument : args) bytes += (argument.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto** pointers = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + sizeof(LPWSTR) * (args.size() + 1));
  for (size_t i = 0; i < args.size(); ++i) {
    pointers[i] = text;
    std::copy(args[i].begin(), args[i].end(), text);
    text += args[i].size();
    *text++ = 0;
  }
  pointers[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return pointers;
}

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<WString> value = ProcessVariable(lpName);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  DWORD length = static_cast<DWORD>(value->size());
  if (!lpBuffer || nSize <= length) return length + 1;
  std::copy(value->begin(), value->end(), lpBuffer);
  lpBuffer[length] = 0;
  // An empty value reads as length 0 with success: clear the last error so
  // that callers can tell it from a missing one.
  if (length == 0) SetLastError(ERROR_SUCCESS);
  return length;
}

BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!ValidName(lpName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& env = Env();
  std::lock_guard guard(env.lock);
  // A removal is stored as an entry of its own; erasing the key would bring the machine's value
  // back.
  if (lpValue)
    env.changes[WString(lpName)] = WString(lpValue);
  else
    env.changes[WString(lpName)] = std::nullopt;
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // ProcessVariable takes the lock for each reference, so it must not be held here: std::mutex is
  // not recursive.
  WString expanded = Expand(lpSrc, ProcessVariable);
  DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  if (lpDst && nSize >= needed) {
    std::copy(expanded.begin(), expanded.end(), lpDst);
    lpDst[expanded.size()] = 0;
  }
  return needed;
}

BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize) {
  if (!lpSrc || !lpDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Scope scope = Scope::System;
  if (hToken) {
    DWORD length = 0;
    // Any token of the stand-in is the current user's.
    GetTokenInformation(hToken, TokenElevation, nullptr, 0, &length);
    // The query has no buffer and its result is ignored; a length still at 0 is taken to mean a
    // bad handle.
    if (length == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    scope = Scope::User;
  }
  WString expanded = Expand(lpSrc, [scope](const WString& name) { return MachineVariable(name, scope); });
  if (dwSize < expanded.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(expanded.begin(), expanded.end(), lpDest);
  lpDest[expanded.size()] = 0;
  return TRUE;
}

namespace pal {

// Clearing the ANSI copy makes the next GetCommandLineA convert the new line, and the flag keeps
// the host's line from replacing it.
void SetCommandLine(WStringView commandLine) {
  auto& env = Env();
  std::lock_guard guard(env.lock);
  env.commandLine.assign(commandLine);
  env.commandLineA.clear();
  env.commandLineSet = true;
}

void ResetEnvironment() {
  auto& env = Env();
  std::lock_guard guard(env.lock);
  env.changes.clear();
}

}  // namespace pal
