/*
 * Sets up a temporary folder whose link z leads to the host's root, so that the Z: paths made here
 * resolve through it.
 */
#include "tools/common/HostRoot.h"

#include <cstdlib>
#include <stdexcept>

#include "pal/base/utf.h"

namespace fs = std::filesystem;

namespace ottools {

HostRoot::HostRoot(const char* tool) {
  std::string pattern = (fs::temp_directory_path() / (std::string(tool) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a working folder");
  m_path = pattern;
  m_link = m_path / "z";
  fs::create_directory_symlink("/", m_link);
  setenv("OT_SYSROOT", m_path.c_str(), 1);
}

HostRoot::~HostRoot() {
  // With an error code, the removals report failure without throwing out of the destructor.
  std::error_code ec;
  // The drive link first, so that removing the folder cannot reach through it.
  fs::remove(m_link, ec);
  fs::remove_all(m_path, ec);
}

WString WindowsPathOf(const std::string& hostPath) {
  // Normalising works on the text alone: /home/x/../a.dxd becomes Z:\home\a.dxd, even if x is a
  // link.
  std::string absolute = fs::absolute(fs::path(hostPath)).lexically_normal().string();
  for (char& ch : absolute)
    if (ch == '/') ch = '\\';
  return W("Z:") + pal::utf::ToUtf16(absolute);
}

}  // namespace ottools
