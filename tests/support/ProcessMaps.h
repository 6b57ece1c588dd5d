#pragma once
// What the process has mapped, from /proc/self/maps: whether a shared
// library is still there after it was freed, and whether data lies in
// read-only memory.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace ottest {

// The permissions ("r--p", "rw-p", ...) of the mapping that holds the
// address; empty when none does.
inline std::string MappingPermissions(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range;
    std::string permissions;
    fields >> range >> permissions;
    const size_t dash = range.find('-');
    if (dash == std::string::npos) continue;
    const auto begin = static_cast<std::uintptr_t>(std::stoull(range.substr(0, dash), nullptr, 16));
    const auto end = static_cast<std::uintptr_t>(std::stoull(range.substr(dash + 1), nullptr, 16));
    if (at >= begin && at < end) return permissions;
  }
  return {};
}

// Whether a file whose name ends in `fileName` (e.g. "/libotrender.so") is
// mapped into the process.
inline bool FileIsMapped(const std::string& fileName) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.size() >= fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0)
      return true;
  return false;
}

}  // namespace ottest
