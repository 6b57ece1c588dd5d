#pragma once
// The resource modules of one resource directory (the directory of a
// driver's device description files): each module file is loaded once, on
// first use, and kept until the framework is unloaded. Modules are mapped
// as data, never run. A module that fails to load is remembered as null, so
// it is not tried again in this process.
//
// A process may serve printers of several drivers, so there is one
// CResourceAccess per directory, never one for the process: each driver
// gets its own modules. ResourceLock guards the set of them, their maps and
// the default module lists kept beside each description (ResourceHandler.h).

#include <map>

#include <windows.h>
#include "pf/common/CriticalSection2.h"

namespace Otpf {

// The lock of the resource modules of the process.
CCriticalSection2& ResourceLock();

class CResourceAccess {
 public:
  // The modules of a directory, made on first use. The directory is taken
  // as given, with or without its closing backslash.
  static CResourceAccess* GetInstance(const WString& directory);

  explicit CResourceAccess(WString directory);
  // Frees every module that was loaded.
  virtual ~CResourceAccess();
  CResourceAccess(const CResourceAccess&) = delete;
  CResourceAccess& operator=(const CResourceAccess&) = delete;

  // The module of a file name, loaded on first use from the directory; null
  // when it cannot be loaded. Only plain file names are loaded (a name with
  // a folder, a drive or ".." gives null), and never from an empty
  // directory: that would make a path at the drive root.
  HMODULE GetModule(const WString& name);

  const WString& GetDirectory() const { return m_directory; }

  // Whether a module list item is a plain file name.
  static bool IsPlainFileName(const WString& name);

  // Frees the modules of every directory, as unloading the framework does.
  // Only for a process that switches machines (tests between machine
  // roots): no handler may be alive, since each points at its directory's
  // object.
  static void FreeAll();

 private:
  const WString m_directory;  // without its closing backslash
  std::map<WString, HMODULE> m_modules;  // names compared exactly
};

}  // namespace Otpf
