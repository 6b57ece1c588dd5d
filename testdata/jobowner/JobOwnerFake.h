#pragma once
// Test support: puts the fake job-owner string module and printer resource
// module into a folder of the current machine root, makes a plug-in module
// of that folder the framework's own, and reads back what the fake recorded.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <windows.h>
#include "pf/common/PlugInModule.h"
#include "pf/common/TextHelpers.h"
#include "tests/support/MachineRoot.h"

namespace ottest {

// Copies a fake library of the build's module folder into the Windows
// folder (ending in "\") under the host file name `as`.
inline bool CopyFakeModule(const std::string& library, const WString& folder, const std::string& as) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string host = pal::MapPath(folder.c_str());
  fs::create_directories(host, ec);
  fs::copy_file(BinaryDir() + "/testdata/modules/" + library, host + "/" + as, fs::copy_options::overwrite_existing,
                ec);
  return !ec;
}

// A plug-in module "otui.dll" in `folder`, loaded and made the framework's
// own for the scope; the folder receives the job-owner module `library`
// as "otdh.dll" (none when empty).
class ScopedPlugInFolder {
 public:
  ScopedPlugInFolder(const WString& folder, const std::string& library = "libotdh.so") {
    if (!library.empty()) m_copied = CopyFakeModule(library, folder, "libotdh.so");
    m_name = Otpf::WideToUtf8(folder) + "otui.dll";
    pal::RegisterInProcessModule(m_name, {});
    const WString path = folder + W("otui.dll");
    m_module = LoadLibraryW(path.c_str());
    Otpf::SetPlugInModule(m_module);
  }
  ~ScopedPlugInFolder() {
    Otpf::SetPlugInModule(nullptr);
    if (m_module) FreeLibrary(m_module);
    pal::UnregisterInProcessModule(m_name);
  }
  ScopedPlugInFolder(const ScopedPlugInFolder&) = delete;
  ScopedPlugInFolder& operator=(const ScopedPlugInFolder&) = delete;

  bool Ready() const { return m_module != nullptr && m_copied; }

 private:
  std::string m_name;
  HMODULE m_module = nullptr;
  bool m_copied = true;
};

inline std::vector<std::string> JobOwnerFakeCalls() {
  std::ifstream in(pal::MachineRoot() + "/otdh-calls.log");
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

}  // namespace ottest
