/*
 * Turns the dependent file list of a printer's driver into an ordered list of description sources
 * and derives the cache paths from it. The constructor does all the reading of driver information
 * and fills the members once. The const methods then filter or combine those copies, so a driver
 * changed later shows only in a new object.
 */
#include "pf/description/DxdFileInfo.h"

#include <memory>
#include <stdexcept>

#include "pf/common/DriverInfo.h"

namespace Otpf {

namespace {

// Extensions of the description sources, in the order of the merge passes.
constexpr LPCWSTR kSourcePasses[][2] = {
    {W(".dxdb"), W(".dxd")},
    {W(".dxdt"), nullptr},
    {W(".dxds"), nullptr},
};

// Dependent files that the driver writes itself: its cache and its stored
// default devmode. They change without the description changing.
constexpr LPCWSTR kWrittenByDriver[] = {W(".dxdc"), W(".dxdm")};

constexpr DWORD kTempPathBuffer = 8192;

WString LastPathPart(const WString& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == WString::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDxdFileInfo::CDxdFileInfo(HANDLE printer) {
  try {
    const CDriverInfo3 info(printer);
    const DRIVER_INFO_3W* driver = info.GetInfo();
    if (driver == nullptr) return;
    if (driver->pName != nullptr) m_driverName = driver->pName;
    // The list is a run of zero-terminated strings closed by an empty one. Each step is the length
    // plus the terminator: for a, bc it advances 2, then 3, and stops on the closing zero.
    for (LPCWSTR file = driver->pDependentFiles; file != nullptr && *file != 0; file += WString(file).size() + 1) {
      m_dependentFiles.emplace_back(file);
    }
    // Later passes reopen and override what earlier ones define.
    for (const auto& pass : kSourcePasses) {
      // The pass counts before the file order does: a.dxds, b.dxd, c.dxdt, d.dxdb become b.dxd,
      // d.dxdb, c.dxdt, a.dxds. The two extensions of the first pass share one walk, so neither
      // outranks the other.
      for (const WString& file : m_dependentFiles) {
        for (LPCWSTR extension : pass) {
          if (extension != nullptr && HasFileExtension(file, extension)) {
            m_files.push_back(file);
            break;
          }
        }
      }
    }
    if (!m_files.empty()) {
      const size_t slash = m_files[0].find_last_of(u'\\');
      if (slash != WString::npos) m_directory = m_files[0].substr(0, slash + 1);
    }
  } catch (const std::exception&) {
    throw std::invalid_argument("CDxdFileInfo");
  }
}

CDxdFileInfo::~CDxdFileInfo() = default;

WString CDxdFileInfo::GetFileName(DWORD i) const { return i < m_files.size() ? m_files[i] : WString(); }

WString CDxdFileInfo::FindDependentFile(const WString& extension) const {
  for (const WString& file : m_dependentFiles) {
    if (HasFileExtension(file, extension)) return file;
  }
  return WString();
}

std::vector<WString> CDxdFileInfo::GetOtherFiles() const {
  std::vector<WString> others;
  for (const WString& file : m_dependentFiles) {
    bool skip = false;
    for (const WString& source : m_files) skip = skip || source == file;
    for (LPCWSTR extension : kWrittenByDriver) skip = skip || HasFileExtension(file, extension);
    if (!skip) others.push_back(file);
  }
  return others;
}

WString CDxdFileInfo::GetCacheFileName() const {
  try {
    for (const WString& file : m_dependentFiles) {
      // The entry must hold a path: a bare name without a backslash is passed over and the search
      // goes on.
      if (HasFileExtension(file, W(".dxdc")) && file.find(u'\\') != WString::npos) return LastPathPart(file);
    }
    return m_driverName + W(".dxdc");
  } catch (const std::exception&) {
    throw std::invalid_argument("getCacheFileName");
  }
}

WString CDxdFileInfo::GetCachePath(DWORD location) const {
  WString directory;
  if (location == 0) {
    directory = m_directory;
  } else if (location == 1) {
    auto buffer = std::make_unique<WCHAR[]>(kTempPathBuffer);
    const DWORD length = GetTempPathW(kTempPathBuffer, buffer.get());
    // The call returns 0 on failure and the needed size when the buffer is too small. Either
    // leaves the directory empty, and so the result.
    if (length != 0 && length < kTempPathBuffer) directory.assign(buffer.get(), length);
  }
  if (directory.empty()) return WString();
  if (directory.back() != u'\\') directory += u'\\';
  return directory + GetCacheFileName();
}

}  // namespace Otpf
