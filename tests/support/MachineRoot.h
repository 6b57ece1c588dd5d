#pragma once
// A fresh machine root for one test: made under the host's temporary folder,
// named by OT_SYSROOT for the test's life, removed afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace ottest {

class ScopedMachineRoot {
 public:
  ScopedMachineRoot();
  ~ScopedMachineRoot();
  ScopedMachineRoot(const ScopedMachineRoot&) = delete;
  ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::optional<ScopedEnv> m_sysroot;
};

// Fixture base: every test gets its own machine root.
class MachineRootTest : public ::testing::Test {
 protected:
  ScopedMachineRoot m_root;
};

// Makes the key `path` below HKEY_CURRENT_USER straight in the machine
// root's registry, past the checks of the registry calls: a key name longer
// than Windows allows, as a registry kept before names were limited may
// hold one. False when it cannot be made. (The path is a WString; the
// header leaves out the Win32 types, whose W() macro some tests' own names
// would meet.)
bool PlantUserKey(const std::u16string& path);

// The source tree (for samples/ and testdata/) and the build tree, as ctest
// passes them; falls back to the compiled-in paths.
std::string SourceDir();
std::string BinaryDir();

}  // namespace ottest
