#include "tools/common/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pal/base/stagedfile.h"
#include "tools/common/ErrorText.h"

namespace ottools {

std::string OutputRefusal(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};  // a new file (or a folder that the write finds missing)
  const char* what = nullptr;
  if (S_ISDIR(st.st_mode)) {
    what = "is a folder";
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    what = "is a device";
  } else if (S_ISFIFO(st.st_mode)) {
    what = "is a FIFO";
  } else if (S_ISSOCK(st.st_mode)) {
    what = "is a socket";
  } else if (S_ISLNK(st.st_mode)) {
    what = "is a link";
  } else if (!S_ISREG(st.st_mode)) {
    what = "is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    what = "belongs to another user";
  } else {
    return {};
  }
  return path + " " + what + "; give the name of a new file or of a file of yours to replace";
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, bool ownerOnly, std::string& error) {
  if (path == "-") {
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

}  // namespace ottools
