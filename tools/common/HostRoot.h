#pragma once
// A machine root for one run of a front end, in which drive Z: is the
// host's file system: the framework and the engine read Windows paths
// inside a machine root, so /home/x/a.dxd is read as Z:\home\x\a.dxd.

#include <filesystem>
#include <string>

#include <windows.h>

namespace ottools {

// Made under the host's temporary folder and named by OT_SYSROOT for the
// object's life; throws std::runtime_error when it cannot be made.
class HostRoot {
 public:
  explicit HostRoot(const char* tool);
  ~HostRoot();
  HostRoot(const HostRoot&) = delete;
  HostRoot& operator=(const HostRoot&) = delete;

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_link;
};

// "/home/x/a.dxd" -> "Z:\home\x\a.dxd" (relative paths from the current
// folder).
WString WindowsPathOf(const std::string& hostPath);

}  // namespace ottools
