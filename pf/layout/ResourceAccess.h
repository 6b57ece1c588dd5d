#pragma once
// The resource modules of the process: each module file is loaded once, on
// first use, from the resource directory (the directory of the device
// description files) and kept until the framework is unloaded. Modules are
// mapped as data, never run. A module that fails to load is remembered as
// null, so it is not tried again in this process.
//
// One CResourceAccess exists per process; ResourceLock guards its creation,
// its directory, its map and the default module lists of the resource
// handler (ResourceHandler.h).

#include <map>

#include <windows.h>
#include "pf/devmode/CriticalSection2.h"

namespace Otpf {

// The process-wide lock of the resource modules.
CCriticalSection2& ResourceLock();

class CResourceAccess {
 public:
  // The one instance of the process, made on first use.
  static CResourceAccess* GetInstance();

  CResourceAccess() = default;
  // Frees every module that was loaded.
  virtual ~CResourceAccess();
  CResourceAccess(const CResourceAccess&) = delete;
  CResourceAccess& operator=(const CResourceAccess&) = delete;

  // The module of a file name, loaded on first use from the resource
  // directory; null when it cannot be loaded. Only plain file names are
  // loaded: a name with a folder, a drive or ".." gives null.
  HMODULE GetModule(const WString& name);

  void SetDirectory(const WString& directory);
  WString GetDirectory();

  // Whether a module list item is a plain file name.
  static bool IsPlainFileName(const WString& name);

 private:
  WString m_directory;
  std::map<WString, HMODULE> m_modules;  // names compared exactly
};

}  // namespace Otpf
