#pragma once
// The description files of one printer's driver: which dependent files are
// description sources and in which order they are merged, where the cache
// file lives, and what the source stamp covers.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class CDxdFileInfo {
 public:
  // Reads the driver's dependent files (driver information level 3). A
  // printer whose driver information cannot be read gives an empty set.
  // Throws std::invalid_argument("CDxdFileInfo") on any other error.
  explicit CDxdFileInfo(HANDLE printer);
  virtual ~CDxdFileInfo();

  virtual DWORD GetCount() const { return static_cast<DWORD>(m_files.size()); }
  // Path of source i; empty when i is not below the count.
  virtual WString GetFileName(DWORD i) const;
  virtual DWORD GetCacheLocationCount() const { return 2; }
  // Cache path of location 0 (the description directory) or 1 (the user's
  // temporary directory). Empty when the location has no directory: a cache
  // is never put anywhere else.
  virtual WString GetCachePath(DWORD location) const;
  // File name of the cache: that of the first ".dxdc" dependent file, else
  // the driver name followed by ".dxdc". Throws
  // std::invalid_argument("getCacheFileName") on error.
  WString GetCacheFileName() const;

  // The source 0 directory through its last backslash; empty without files.
  const WString& GetDirectory() const { return m_directory; }
  const WString& GetDriverName() const { return m_driverName; }
  // The first dependent file with the extension (".cfg"); empty when none.
  WString FindDependentFile(const WString& extension) const;
  // The dependent files that are neither sources nor files the driver writes
  // itself (the cache, the stored default devmode), in the spooler's order:
  // the files a source may include.
  std::vector<WString> GetOtherFiles() const;

 private:
  WString m_driverName;
  std::vector<WString> m_dependentFiles;
  std::vector<WString> m_files;
  WString m_directory;
};

}  // namespace Otpf
