#include "pf/description/DXDSingleton.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fileapi.h>
#include <synchapi.h>
#include "pf/common/CriticalSection2.h"
#include "pf/common/OtFile.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DxdFileInfo.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTree.h"
#include "pf/description/MyHash.h"
#include "pf/description/PreConfigInfo.h"

namespace Otpf {

namespace {

// Guards the creation of the singleton, loading, and the destruction of the
// descriptions. Made before the singleton, so it outlives it.
CCriticalSection2& DescriptionSingletonLock() {
  static CCriticalSection2 lock;
  return lock;
}

// Deletes the generated pre-configuration source once it was read, also
// when reading it failed.
class CGeneratedSource {
 public:
  explicit CGeneratedSource(WString path) : m_path(std::move(path)) {}
  ~CGeneratedSource() { DeleteFileW(m_path.c_str()); }
  CGeneratedSource(const CGeneratedSource&) = delete;
  CGeneratedSource& operator=(const CGeneratedSource&) = delete;
  const WString& GetPath() const { return m_path; }

 private:
  WString m_path;
};

std::string DepthError() {
  return "the description nests its blocks deeper than " + std::to_string(kMaxDescriptionDepth) + " levels";
}

WString FileNameOf(const WString& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == WString::npos ? WString() : path.substr(slash + 1);
}

// The stamp of one file: its name, attributes, last-write time and size;
// 0 for a missing file. Each file is looked up by its own name: listing its
// folder would look at every other file of the driver folder as well.
DWORD StampOfFile(const WString& path) {
  CMyHash inner(0);
  WIN32_FIND_DATAW data{};
  if (!path.empty() && GetFileFindData(path.c_str(), &data)) {
    inner.AddWideString(FileNameOf(path).c_str());
    inner.AddDword(data.dwFileAttributes);
    inner.AddDword(data.ftLastWriteTime.dwLowDateTime);
    inner.AddDword(data.nFileSizeLow);
  }
  return inner.GetValue();
}

// No description comes near this; a larger cache file is damaged (or not
// ours) and is rebuilt rather than read into memory.
constexpr LONGLONG kMaxCacheSize = 128LL << 20;

// Reads the cache of one location: the image when it is valid and carries
// the stamp, else null. The file is read whole, in one read straight into
// one buffer, which the image validates (every byte of it) and keeps.
std::unique_ptr<DxdImage> ReadCache(const WString& path, DWORD stamp) {
  if (path.empty()) return nullptr;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(file, CloseHandle);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= DxdImage::kHeaderSize || size.QuadPart > kMaxCacheSize)
    return nullptr;
  const auto length = static_cast<DWORD>(size.QuadPart);
  auto bytes = std::make_unique_for_overwrite<BYTE[]>(length);
  DWORD got = 0;
  if (!ReadFile(file, bytes.get(), length, &got, nullptr) || got != length) return nullptr;
  // Validated and used where it was read: no second copy.
  auto image = std::make_unique<DxdImage>(std::move(bytes), length);
  // A cache nested deeper than a description may be is not used: the load
  // from the sources then gives the error.
  if (image->IsEmpty() || image->m_header->stamp != stamp || image->GetDepth() > kMaxDescriptionDepth) return nullptr;
  return image;
}

bool WriteCacheFile(const DxdImage& image, const WString& path) {
  // Another process may read the cache meanwhile: it sees the old file or
  // the new one, never part of one.
  return WriteFileReplacing(path, W("DXC"), [&image](COtFile& file) { return image.Write(file); });
}

// What changes a file's stamp: its name, attributes, last-write time and size.
constexpr DWORD kStampChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The folder of a full path; empty when it has none.
WString FolderOf(const WString& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == WString::npos ? WString() : path.substr(0, slash);
}

}  // namespace

// The stamp of a list of files, with a change notification on each folder
// that holds one of them: armed before the files were looked at, so any
// change made since (while they were looked at included) signals it.
class CWatchedStamps {
 public:
  CWatchedStamps() = default;
  ~CWatchedStamps() {
    for (auto& entry : m_entries) Close(entry.second);
  }
  CWatchedStamps(const CWatchedStamps&) = delete;
  CWatchedStamps& operator=(const CWatchedStamps&) = delete;

  DWORD Get(const std::vector<WString>& paths, const std::function<DWORD()>& compute) {
    if (const auto it = m_entries.find(paths); it != m_entries.end()) {
      if (Unchanged(it->second)) return it->second.stamp;
      Close(it->second);
      m_entries.erase(it);
    }
    Entry entry;
    const bool watched = Watch(paths, entry.handles);
    entry.stamp = compute();
    if (!watched) {
      Close(entry);
      return entry.stamp;
    }
    // A process serves a few drivers; one that meets many starts over.
    if (m_entries.size() >= kMaxEntries) {
      for (auto& kept : m_entries) Close(kept.second);
      m_entries.clear();
    }
    const DWORD stamp = entry.stamp;
    m_entries.emplace(paths, std::move(entry));
    return stamp;
  }

 private:
  struct Entry {
    std::vector<HANDLE> handles;
    DWORD stamp = 0;
  };
  static constexpr size_t kMaxEntries = 16;

  static bool Watch(const std::vector<WString>& paths, std::vector<HANDLE>& handles) {
    std::vector<WString> folders;
    for (const WString& path : paths) {
      if (path.empty()) continue;
      const WString folder = FolderOf(path);
      if (folder.empty()) return false;
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const WString& folder : folders) {
      const HANDLE handle = FindFirstChangeNotificationW(folder.c_str(), FALSE, kStampChanges);
      if (handle == INVALID_HANDLE_VALUE) return false;
      handles.push_back(handle);
    }
    return !handles.empty();
  }
  static bool Unchanged(const Entry& entry) {
    for (const HANDLE handle : entry.handles)
      if (WaitForSingleObject(handle, 0) != WAIT_TIMEOUT) return false;
    return true;
  }
  static void Close(Entry& entry) {
    for (const HANDLE handle : entry.handles) FindCloseChangeNotification(handle);
    entry.handles.clear();
  }

  std::map<std::vector<WString>, Entry> m_entries;
};

CDXDSingleton* CDXDSingleton::GetInstance() {
  CCriticalSection2::CScope lock(DescriptionSingletonLock());
  static CDXDSingleton instance;
  return &instance;
}

CDXDSingleton::CDXDSingleton() : m_stamps(std::make_unique<CWatchedStamps>()) {}

CDXDSingleton::~CDXDSingleton() {
  CCriticalSection2::CScope lock(DescriptionSingletonLock());
  m_descriptions.clear();
  m_stamps.reset();
}

DWORD CDXDSingleton::ComputeStamp(const CDxdFileInfo& files, const WString& preConfigPath) {
  CMyHash outer(0);
  for (DWORD i = 0; i < files.GetCount(); ++i) outer.AddDword(StampOfFile(files.GetFileName(i)));
  outer.AddDword(StampOfFile(preConfigPath));
  // A source may include any other file of the driver; a change there must
  // make the cache stale as well. (The pre-configuration file is counted
  // above already.)
  for (const WString& file : files.GetOtherFiles()) {
    if (file != preConfigPath) outer.AddDword(StampOfFile(file));
  }
  return outer.GetValue();
}

DWORD CDXDSingleton::CurrentStamp(const CDxdFileInfo& files, const WString& preConfigPath) {
  std::vector<WString> paths;
  for (DWORD i = 0; i < files.GetCount(); ++i) paths.push_back(files.GetFileName(i));
  paths.push_back(preConfigPath);
  for (const WString& file : files.GetOtherFiles()) paths.push_back(file);
  return m_stamps->Get(paths, [&] { return ComputeStamp(files, preConfigPath); });
}

CDeviceDescription_PlugIn* CDXDSingleton::GetDescription(HANDLE printer) {
  CCriticalSection2::CScope lock(DescriptionSingletonLock());
  m_printer = printer;
  // A printer whose description was loaded in this process is answered from
  // memory: no driver record, no folder, no stamp. A new process sees
  // changed files.
  if (const auto known = m_byPrinter.find(printer); known != m_byPrinter.end()) return known->second;
  CDeviceDescription_PlugIn* description = Find(printer);
  // The handles of a long-lived process come and go; the answers kept for
  // them are bounded (they only spare the look-up above).
  if (m_byPrinter.size() >= kMaxRememberedPrinters) m_byPrinter.clear();
  m_byPrinter.emplace(printer, description);
  return description;
}

CDeviceDescription_PlugIn* CDXDSingleton::Find(HANDLE printer) {
  const CDxdFileInfo files(printer);
  const WString preConfig = files.FindDependentFile(W(".cfg"));
  Key key{files.GetDirectory(), files.GetDriverName(), CurrentStamp(files, preConfig)};
  if (auto it = m_descriptions.find(key); it != m_descriptions.end()) return it->second.get();
  std::unique_ptr<CDeviceDescription_PlugIn> description = Load(files, preConfig, std::get<2>(key));
  CDeviceDescription_PlugIn* result = description.get();
  m_descriptions.emplace(std::move(key), std::move(description));
  return result;
}

std::unique_ptr<CDeviceDescription_PlugIn> CDXDSingleton::Load() {
  CCriticalSection2::CScope lock(DescriptionSingletonLock());
  const CDxdFileInfo files(m_printer);
  const WString preConfig = files.FindDependentFile(W(".cfg"));
  return Load(files, preConfig, ComputeStamp(files, preConfig));
}

std::unique_ptr<CDeviceDescription_PlugIn> CDXDSingleton::Load(const CDxdFileInfo& files, const WString& preConfig,
                                                             DWORD stamp) {
  std::unique_ptr<DxdImage> image;
  for (DWORD location = 0; location < files.GetCacheLocationCount() && image == nullptr; ++location) {
    image = ReadCache(files.GetCachePath(location), stamp);
  }
  if (image == nullptr) {
    // Without sources the first path is empty and the parser reports it.
    CDxdTree tree(files.GetFileName(0));
    for (DWORD i = 1; i < files.GetCount(); ++i) tree.AddFile(files.GetFileName(i));
    CPreConfigInfo preConfigInfo(m_printer, preConfig);
    WString generated;
    if (preConfigInfo.CreateDxdFile(generated)) {
      const CGeneratedSource source(generated);
      tree.AddFile(source.GetPath());
    } else if (const std::string text = preConfigInfo.CreateDxdText(); !text.empty()) {
      // The temporary folder cannot take the text (a machine root that is
      // read-only): it is read where it is, as the description would
      // otherwise lose the administrator's locks and defaults.
      tree.AddText(text, preConfig + W(".dxd"));
    }
    image = std::make_unique<DxdImage>(tree);
    // Refused before its cache is written, so that the next process meets
    // the same error instead of a cache it cannot use.
    if (image->GetDepth() > kMaxDescriptionDepth) throw std::invalid_argument(DepthError());
    WriteCache(*image, stamp);  // a cache that cannot be written costs the next process a parse
  }

  auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(image));
  description->SetDirectoryOfFile(files.GetFileName(0));
  description->SetStamp(stamp);
  return description;
}

bool CDXDSingleton::WriteCache(DxdImage& image, DWORD stamp) {
  const CDxdFileInfo files(m_printer);
  image.m_header->stamp = stamp;
  std::memcpy(image.m_header->magic, "CDXD", sizeof image.m_header->magic);
  for (DWORD location = 0; location < files.GetCacheLocationCount(); ++location) {
    const WString path = files.GetCachePath(location);
    if (path.empty()) continue;
    if (WriteCacheFile(image, path)) return true;
  }
  return false;
}

void GetUserRegistryBaseKey(WString& key, HANDLE printer) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
  CDXDAccess access(description);
  std::string subKey;
  if (access.GetKeywordValue(nullptr, "*RegSubKey:", 0, subKey)) {
    key = W("Software\\") + Utf8ToWide(subKey);
  } else {
    key = W("Software\\Undefined\\Print Driver Data");
  }
}

}  // namespace Otpf
