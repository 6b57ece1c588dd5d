#pragma once
// Stand-in only: reading a whole host file into memory in one go, sized by
// the file (a stream read grows its buffer by doubling and copies it each
// time).

#include <string>
#include <vector>

#include <wintypes.h>

namespace pal {

// The whole file; false (with errno set) when it cannot be opened or read.
// A file that grows while it is read is read to its end.
bool ReadHostFile(const std::string& path, std::string& bytes);
bool ReadHostFile(const std::string& path, std::vector<BYTE>& bytes);

}  // namespace pal
