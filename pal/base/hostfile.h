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

// Makes a new file for writing (read and write with O_RDWR in `flags`) and
// answers its descriptor, or -1 with errno set: only a name that nothing
// holds yet is taken (a planted file or link there fails with EEXIST, never
// receiving a byte). The owner's bits of `mode` hold whatever the umask; the
// umask may only take away what others were to be given.
int CreateNewFile(const std::string& path, unsigned mode, int flags = 0);

// Makes a folder with `mode` as CreateNewFile gives a file its mode; an
// existing one is taken as it is. False (errno set) when it cannot be made.
bool MakeFolder(const std::string& path, unsigned mode);
// MakeFolder for each missing folder of an absolute path.
bool MakeFolders(const std::string& path, unsigned mode);

// The whole file; false (with errno set) when it cannot be opened or read.
// A file that grows while it is read is read to its end.
bool ReadHostFile(const std::string& path, std::string& bytes);
bool ReadHostFile(const std::string& path, std::vector<BYTE>& bytes);

}  // namespace pal
