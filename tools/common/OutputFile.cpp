/*
 * Vets the paths a user names for input and output, then writes results to a file or, for the name
 * "-", to standard output. Both writers run the output check themselves before touching a named
 * file, and replace it through the pal helpers. Refusals come back as text, where an empty string
 * means the path is acceptable; the bool functions put theirs in the error argument.
 */
#include "tools/common/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pal/base/hostfile.h"
#include "pal/base/stagedfile.h"
#include "tools/common/ErrorText.h"

namespace ottools {

namespace {

// What a file that is not a regular one is; null for a regular file.
const char* NotRegularText(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return nullptr;
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO";
  if (S_ISSOCK(st.st_mode)) return "is a socket";
  // Reached only with a status from lstat, since stat reports the link's target.
  if (S_ISLNK(st.st_mode)) return "is a link";
  return "is not a regular file";
}

}  // namespace

std::string InputRefusal(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file is accepted as input.
  if (::stat(path.c_str(), &st) != 0) return path + " cannot be read: " + std::strerror(errno);
  const char* what = NotRegularText(st);
  return what == nullptr ? std::string() : path + " " + what + "; only a regular file can be printed";
}

std::string OutputRefusal(const std::string& path) {
  struct stat st {};
  // lstat sees the link itself, so an output name that is a link is refused even when its target
  // is the user's own file.
  if (::lstat(path.c_str(), &st) != 0) return {};  // a new file (or a folder that the write finds missing)
  const char* what = NotRegularText(st);
  if (what == nullptr && st.st_uid != ::geteuid()) what = "belongs to another user";
  if (what == nullptr) return {};
  return path + " " + what + "; give the name of a new file or of a file of yours to replace";
}

bool PrepareOutputFolder(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "no folder was given";
    return false;
  }
  std::string full = folder;
  if (full.front() != '/') {
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) {
      error = folder + " cannot be made: " + std::strerror(errno);
      return false;
    }
    // The path is made absolute for the folder calls, while messages keep the name as the user
    // gave it.
    full = std::string(here) + "/" + full;
  }
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  if (!pal::MakeFolders(full, 0700)) {
    error = folder + " cannot be made: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Checked after the making, because the folder may have existed before. Trailing slashes had to
  // go first: with "out/" lstat would follow a link named out and miss it.
  if (::lstat(full.c_str(), &st) != 0) {
    error = folder + " cannot be read: " + std::strerror(errno);
    return false;
  }
  // The first match wins. Mode 0777 is refused, but 1777 passes when the user owns the folder,
  // because the sticky bit stops others from removing or renaming files that aren't theirs.
  const char* what = nullptr;
  if (S_ISLNK(st.st_mode))
    what = "is a link";
  else if (!S_ISDIR(st.st_mode))
    what = "is not a folder";
  else if (st.st_uid != ::geteuid())
    what = "belongs to another user";
  else if ((st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0)
    what = "can be written by every user";
  if (what == nullptr) return true;
  error = folder + " " + what + "; give the name of a new folder or of a folder of yours that others cannot write";
  return false;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, bool ownerOnly, std::string& error) {
  if (path == "-") {
    // The flush matters: a full disk or closed pipe may only show when the buffered bytes go out.
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0) return true;
    error = std::string("cannot write the standard output: ") + std::strerror(errno);
    return false;
  }
  error = OutputRefusal(path);
  if (!error.empty()) return false;
  DWORD failure = 0;
  if (pal::ReplaceFileContents(path, data, size, failure, ownerOnly ? 0600 : 0644)) return true;
  error = "cannot write " + path + " (" + Win32ErrorText(failure) + ")";
  return false;
}

bool CopyOutputFile(const std::string& path, const std::string& source, bool ownerOnly, std::string& error) {
  if (path == "-") {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) {
      error = "cannot read " + source + ": " + std::strerror(errno);
      return false;
    }
    std::vector<char> buffer(1 << 16);
    bool copied = true;
    // A count of zero means either end of file or a read error, so ferror tells them apart below,
    // before the stream is closed.
    for (size_t n = 0; copied && (n = std::fread(buffer.data(), 1, buffer.size(), in)) != 0;)
      copied = std::fwrite(buffer.data(), 1, n, stdout) == n;
    const bool read = std::ferror(in) == 0;
    std::fclose(in);
    if (!read) {
      error = "cannot read " + source;
      return false;
    }
    if (copied && std::fflush(stdout) == 0) return true;
    error = std::string("cannot write the standard output: ") + std::strerror(errno);
    return false;
  }
  error = OutputRefusal(path);
  if (!error.empty()) return false;
  pal::StagedFile staged(path, ownerOnly ? 0600 : 0644);
  // Commit runs only after the whole copy has succeeded.
  if (staged.CopyFrom(source) && staged.Commit()) return true;
  error = "cannot write " + path + " (" + Win32ErrorText(staged.Error()) + ")";
  return false;
}

}  // namespace ottools
