/*
 * Points OT_SYSROOT at a fresh temporary directory for one test, writes registry keys through the
 * current system database, and looks up the source and build trees.
 */
#include "tests/support/MachineRoot.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <objbase.h>
#include "pal/base/regstore.h"
#include "pal/base/sysdb.h"

namespace ottest {

ScopedMachineRoot::ScopedMachineRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "otroot-XXXXXX").string();
  // mkdtemp replaces the X's in pattern in place, so m_path can only be taken afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a machine root");
  m_path = pattern;
  m_sysroot.emplace("OT_SYSROOT", m_path);
}

ScopedMachineRoot::~ScopedMachineRoot() {
  // The plug-in modules the test's printers loaded go with its machine.
  CoFreeUnusedLibraries();
  // Reset by hand because members are destroyed after this body, when the directory would already
  // be gone.
  m_sysroot.reset();
  std::error_code ec;
  // With ec, a failed removal is ignored instead of throwing from the destructor.
  std::filesystem::remove_all(m_path, ec);
}

bool PlantUserKey(const std::u16string& path) {
  std::shared_ptr<pal::SysDb> db = pal::SysDb::Current();
  if (db == nullptr) return false;
  pal::reg::Path parts;
  if (!pal::reg::SplitPath(path, parts)) return false;
  pal::DbTxn txn(*db, pal::DbTxn::Write);
  bool created = false;
  pal::reg::CreatePath(*db, pal::reg::kUserRoot, parts, W(""), &created);
  txn.Commit();
  return true;
}

std::string SourceDir() {
  if (const char* dir = std::getenv("OT_SOURCE_DIR")) return dir;
  return OT_DEFAULT_SOURCE_DIR;
}

std::string BinaryDir() {
  if (const char* dir = std::getenv("OT_BINARY_DIR")) return dir;
  return OT_DEFAULT_BINARY_DIR;
}

}  // namespace ottest
