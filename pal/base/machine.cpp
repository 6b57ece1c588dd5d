#include "pal/base/machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "pal/base/hostfile.h"
#include "pal/base/immortal.h"
#include "pal/base/pathmap.h"
#include "pal/base/utf.h"
#include <winbase.h>
#include <winnls.h>

namespace pal {

namespace {

// Made once per root, after everything else, so a root that has it is
// complete even when two processes lay it out at the same time.
constexpr const char* kBookkeepingFolder = ".pal";

bool IsDirectory(const std::string& hostPath) {
  struct stat st{};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostName(const WString& name) { return utf::ToUtf8(WStringView(name)); }

// The user's own root, made on first use. It is taken only when it is a
// real directory of this user (not a link planted by someone else).
std::string DefaultRoot() {
  const std::string root = DefaultMachineRootPath();
  if (root.empty()) return {};
  const std::string parent = root.substr(0, root.rfind('/'));
  if (!MakeFolders(parent, 0700) || !MakeFolder(root, 0700)) return {};
  struct stat st{};
  if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  return root;
}

// The standard folders of a machine, below the drive C folder.
std::vector<WString> StandardFolders() {
  const WString profile = u"Users\\" + UserName();
  return {
      u"Windows",
      u"Windows\\System32",
      u"Windows\\System32\\spool\\drivers\\x64\\3",
      u"Windows\\Temp",
      u"ProgramData",
      u"Users\\Public",
      profile + u"\\AppData\\Local\\Temp",
      profile + u"\\AppData\\Roaming",
  };
}

// Lays out `root` unless it is marked complete (`trustMark`).
void EnsureLayout(const std::string& root, bool trustMark = true) {
  const std::string done = root + "/" + kBookkeepingFolder;
  if (trustMark && IsDirectory(done)) return;
  // The machine's folders are its owner's alone, whatever the umask: the
  // registry, the spooler's jobs and every user's files live below them,
  // as only their owner (and the system) reads them on Windows.
  if (!MakeFolders(root, 0700)) return;
  const std::string drive = root + "/c";
  for (const WString& folder : StandardFolders()) {
    WString relative = folder;
    for (WCHAR& c : relative)
      if (c == u'\\') c = u'/';
    if (!MakeFolders(drive + "/" + HostName(relative), 0700)) return;
  }
  MakeFolder(done, 0700);
}

// The root last found laid out. Every file call asks for the root, so the
// layout is looked at once per root rather than once per call. A root removed
// and made anew under the same name shows when a path finds no drive C
// folder (see ResolveHostPath): that lays it out again.
struct LayoutState {
  std::mutex lock;
  std::string root;
};

LayoutState& Layout() {
  static detail::Immortal<LayoutState> state;
  return state.Get();
}

void EnsureLayoutOnce(const std::string& root) {
  auto& state = Layout();
  std::lock_guard guard(state.lock);
  if (state.root == root) return;
  EnsureLayout(root);
  if (IsDirectory(root + "/" + kBookkeepingFolder)) state.root = root;
}

// Lays `root` out again, whatever its mark says: something else (the
// database) may have made the bookkeeping folder in a root made anew.
void RecheckLayout(const std::string& root) {
  auto& state = Layout();
  std::lock_guard guard(state.lock);
  state.root.clear();
  EnsureLayout(root, false);
  if (IsDirectory(root + "/" + kBookkeepingFolder)) state.root = root;
}

// Among the entries of `folder`, the first in byte order that names `name`
// without regard to case, so the answer does not depend on the order the host
// lists the folder in. (The exact spelling wins over this; callers look for it
// first.)
std::optional<std::string> ScanFolder(const std::string& folder, const WString& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (found && candidate >= *found) continue;
    if (path::EqualNoCase(utf::ToUtf16(candidate), name)) found = std::string(candidate);
  }
  ::closedir(dir);
  return found;
}

// A folder on the way to a file: the entry of `folder` that names `name`
// (the exact spelling first), and whether it is a folder or a link to one.
struct Step {
  std::string name;
  bool isFolder = false;
};

std::optional<Step> FindStep(const std::string& folder, const WString& name) {
  std::string exact = HostName(name);
  const std::string spelt = folder + "/" + exact;
  struct stat st{};
  if (::stat(spelt.c_str(), &st) == 0) return Step{std::move(exact), S_ISDIR(st.st_mode)};
  if (::lstat(spelt.c_str(), &st) == 0) return Step{std::move(exact), false};  // a link to nothing
  std::optional<std::string> found = ScanFolder(folder, name);
  if (!found) return std::nullopt;
  const bool isFolder = IsDirectory(folder + "/" + *found);
  return Step{std::move(*found), isFolder};
}

struct CurrentDirectoryState {
  std::mutex lock;
  std::optional<WString> path;
};

CurrentDirectoryState& CurrentState() {
  static detail::Immortal<CurrentDirectoryState> state;
  return state.Get();
}

std::string TrimTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The part of `hostPath` below `root` ("" when it is not below it).
std::optional<std::string> RelativeTo(const std::string& root, const std::string& hostPath) {
  if (hostPath == root) return std::string();
  if (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 && hostPath[root.size()] == '/')
    return hostPath.substr(root.size() + 1);
  return std::nullopt;
}

}  // namespace

std::string DefaultMachineRootPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // The XDG base-directory rules allow only an absolute path; a relative one is ignored.
  if (data != nullptr && data[0] == '/') return TrimTrailingSlashes(data) + "/otdriver/root";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return TrimTrailingSlashes(home) + "/.local/share/otdriver/root";
  return {};
}

std::string MachineRoot() {
  const char* env = std::getenv("OT_SYSROOT");
  std::string root = env && *env ? std::string(env) : DefaultRoot();
  if (root.empty()) return root;
  root = TrimTrailingSlashes(std::move(root));
  EnsureLayoutOnce(root);
  return root;
}

std::string MapPath(LPCWSTR windowsPath) {
  if (!windowsPath) return {};
  const detail::HostPath mapped = detail::ResolveHostPath(windowsPath);
  return mapped.error ? std::string() : mapped.host;
}

std::string MapPath(LPCSTR windowsPath) {
  if (!windowsPath) return {};
  const WString wide = detail::AnsiToWide(windowsPath);
  return MapPath(wide.c_str());
}

WString OutsideRootPath(const std::string& hostPath) {
  WString windows = u"Z:" + utf::ToUtf16(std::string_view(hostPath));
  std::replace(windows.begin(), windows.end(), u'/', u'\\');
  return windows;
}

WString UnmapPath(const std::string& hostPath) {
  const std::string root = MachineRoot();
  if (root.empty() || hostPath.empty()) return {};
  namespace fs = std::filesystem;
  const std::string lexicalRoot = TrimTrailingSlashes(fs::path(root).lexically_normal().string());
  std::optional<std::string> rest =
      RelativeTo(lexicalRoot, TrimTrailingSlashes(fs::path(hostPath).lexically_normal().string()));
  if (!rest) {
    // The same place reached through links (a root under a linked /tmp).
    std::error_code ec1;
    std::error_code ec2;
    const std::string realRoot = TrimTrailingSlashes(fs::weakly_canonical(root, ec1).string());
    const std::string realPath = TrimTrailingSlashes(fs::weakly_canonical(hostPath, ec2).string());
    if (ec1 || ec2) return {};
    rest = RelativeTo(realRoot, realPath);
    if (!rest) return {};
  }
  // The first component must be a drive folder.
  const size_t slash = rest->find('/');
  const std::string drive = rest->substr(0, slash);
  if (drive.size() != 1 || drive[0] < 'a' || drive[0] > 'z') return {};
  WString windows;
  windows += static_cast<WCHAR>(u'A' + (drive[0] - 'a'));
  windows += u":\\";
  if (slash != std::string::npos) {
    WString below = utf::ToUtf16(std::string_view(*rest).substr(slash + 1));
    for (WCHAR& c : below)
      if (c == u'/') c = u'\\';
    windows += below;
  }
  return windows;
}

WString UserName() {
  std::string name;
  // The reentrant form: callers ask from any thread, and getpwuid answers
  // in one static record for the process.
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd record{};
  passwd* entry = nullptr;
  int failed = 0;
  while ((failed = ::getpwuid_r(::geteuid(), &record, buffer.data(), buffer.size(), &entry)) == ERANGE &&
         buffer.size() < (size_t{1} << 20))
    buffer.resize(buffer.size() * 2);
  if (failed == 0 && entry != nullptr && entry->pw_name != nullptr) name = entry->pw_name;
  WString wide = utf::ToUtf16(std::string_view(name));
  // A host name with characters that a Windows folder name cannot hold.
  for (WCHAR& c : wide)
    if (!path::IsValidName(WStringView(&c, 1), false)) c = u'_';
  return wide.empty() ? WString(u"User") : wide;
}

WString WindowsDirectory() { return u"C:\\Windows"; }
WString SystemDirectory() { return u"C:\\Windows\\System32"; }
WString DriverDirectory() { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"; }
WString UserProfileDirectory() { return u"C:\\Users\\" + UserName(); }
WString TempDirectory() { return UserProfileDirectory() + u"\\AppData\\Local\\Temp"; }

namespace detail {

std::string DriveFolder(const std::string& root, WCHAR drive) {
  return root + "/" + static_cast<char>('a' + (drive - u'A'));
}

WString AnsiToWide(LPCSTR text) {
  if (!text || !*text) return {};
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (needed <= 0) return {};
  WString wide(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
  wide.resize(static_cast<size_t>(needed - 1));
  return wide;
}

WString CurrentDirectory() {
  auto& state = CurrentState();
  std::lock_guard guard(state.lock);
  if (!state.path) state.path = UserProfileDirectory();
  return *state.path;
}

void SetCurrentDirectoryPath(WString path) {
  auto& state = CurrentState();
  std::lock_guard guard(state.lock);
  state.path = std::move(path);
}

namespace {

timespec FromStatx(const statx_timestamp& t) {
  return timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
}

// lstat(2) of a resolved file into `result`, with the birth time where the
// host gives one in the same call. False (errno set) when it is not there.
bool LookAt(const std::string& hostPath, HostPath& result) {
  struct statx sx{};
  constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
  if (::statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &sx) == 0 &&
      (sx.stx_mask & STATX_BASIC_STATS) == STATX_BASIC_STATS) {
    StatFromStatx(sx, result.linkStat);
    result.linkStatx = sx;
    result.hasStatx = true;
    return result.statted = true;
  }
  if (errno == ENOENT || errno == ENOTDIR) return false;
  result.hasStatx = false;
  return result.statted = ::lstat(hostPath.c_str(), &result.linkStat) == 0;
}

}  // namespace

void StatFromStatx(const struct statx& sx, struct stat& st) {
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = static_cast<ino_t>(sx.stx_ino);
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
  st.st_atim = FromStatx(sx.stx_atime);
  st.st_mtim = FromStatx(sx.stx_mtime);
  st.st_ctim = FromStatx(sx.stx_ctime);
}

DWORD MissingError(const HostPath& path) {
  return path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

HostPath ResolveHostPath(WStringView windowsPath, unsigned flags) {
  HostPath result;
  // Most paths are full: they need no copy of the current directory.
  const bool absolute = windowsPath.size() > 2 && windowsPath[1] == u':' && path::IsSeparator(windowsPath[2]);
  if (!path::Resolve(windowsPath, absolute ? WString() : CurrentDirectory(), result.full)) {
    result.error = ERROR_PATH_NOT_FOUND;
    return result;
  }
  const path::FullPath& full = result.full;
  if (full.form == path::Form::Unc) {
    result.error = ERROR_BAD_NETPATH;
    return result;
  }
  if (full.form == path::Form::Device) {
    result.error = ERROR_FILE_NOT_FOUND;
    return result;
  }
  for (size_t i = 0; i < full.parts.size(); ++i) {
    const bool last = i + 1 == full.parts.size();
    if (!path::IsValidName(full.parts[i], last && (flags & kAllowWildcards))) {
      result.error = ERROR_INVALID_NAME;
      return result;
    }
  }
  const std::string root = MachineRoot();
  if (root.empty()) {
    result.error = ERROR_PATH_NOT_FOUND;
    return result;
  }

  const std::string drive = DriveFolder(root, full.drive);
  if (full.parts.empty()) {
    bool folderExists = IsDirectory(drive);
    if (!folderExists && full.drive == u'C') {
      RecheckLayout(root);
      folderExists = IsDirectory(drive);
    }
    result.isRoot = true;
    result.exists = result.parentExists = folderExists;
    result.host = result.parentHost = drive;
    return result;
  }
  result.name = full.parts.back();
  const bool wildcard = path::HasWildcard(result.name);

  // Most paths are spelt as the files are: one look at the whole path, or at
  // its folder, settles them. Only a miss needs the walk below, which matches
  // each component without regard to case.
  WString below;
  for (size_t i = 0; i + 1 < full.parts.size(); ++i) {
    below += u'/';
    below += full.parts[i];
  }
  std::string exactParent = drive + HostName(below);
  bool tryParent = wildcard;
  if (!wildcard) {
    std::string exact = exactParent + "/" + HostName(result.name);
    if (LookAt(exact, result)) {
      result.exists = result.parentExists = true;
      result.host = std::move(exact);
      result.parentHost = std::move(exactParent);
      return result;
    }
    tryParent = errno == ENOENT;
  }
  std::string host;
  bool folderExists = false;
  bool exactMissing = false;  // the final component's own spelling is not in the folder
  struct stat parentStat{};
  if (tryParent && ::stat(exactParent.c_str(), &parentStat) == 0 && S_ISDIR(parentStat.st_mode)) {
    host = std::move(exactParent);
    folderExists = true;
    exactMissing = !wildcard;
  } else {
    host = drive;
    folderExists = IsDirectory(host);
    if (!folderExists && full.drive == u'C') {
      // Drive C is part of the layout: the root may have been removed and
      // made anew since it was laid out.
      RecheckLayout(root);
      folderExists = IsDirectory(host);
    }
    for (size_t i = 0; i + 1 < full.parts.size(); ++i) {
      std::optional<Step> step = folderExists ? FindStep(host, full.parts[i]) : std::nullopt;
      host += '/';
      host += step ? step->name : HostName(full.parts[i]);
      folderExists = step && step->isFolder;
    }
  }
  result.parentExists = folderExists;
  result.parentHost = host;
  std::optional<std::string> entry;
  if (folderExists && !wildcard) {
    std::string exact = HostName(result.name);
    if (!exactMissing && LookAt(host + "/" + exact, result)) {
      entry = std::move(exact);
    } else {
      entry = ScanFolder(host, result.name);
      if (entry) LookAt(host + "/" + *entry, result);
    }
  }
  result.exists = entry.has_value();
  result.host = host;
  result.host += '/';
  result.host += entry ? *entry : HostName(result.name);
  return result;
}

bool StatFollowing(const HostPath& path, struct stat& st) {
  if (path.statted && !S_ISLNK(path.linkStat.st_mode)) {
    st = path.linkStat;
    return true;
  }
  return ::stat(path.host.c_str(), &st) == 0;
}

}  // namespace detail

}  // namespace pal
