#pragma once
// Stand-in only: host files. A descriptor closed with its owner, and reading
// a whole file into memory in one go, sized by the file (a stream read grows
// its buffer by doubling and copies it each time).

#include <string>
#include <vector>

#include <wintypes.h>

namespace pal {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// The whole file; false (with errno set) when it cannot be opened or read.
// A file that grows while it is read is read to its end.
bool ReadHostFile(const std::string& path, std::string& bytes);
bool ReadHostFile(const std::string& path, std::vector<BYTE>& bytes);

}  // namespace pal
