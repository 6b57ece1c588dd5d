#pragma once
// Values read from the description and worked out once (attribute texts,
// numbers), kept by key for the life of the device model that owns the
// cache.

#include <map>
#include <memory>
#include <string>

#include <windows.h>

namespace Otpf {

class CDataCache {
 public:
  CDataCache() = default;
  virtual ~CDataCache();
  CDataCache(const CDataCache&) = delete;
  CDataCache& operator=(const CDataCache&) = delete;

  // True with the entry's type, data and size when the key is present.
  virtual bool Find(const std::string& key, DWORD* type, const BYTE** data, DWORD* size) const;
  // Stores the block under the key, replacing an earlier entry; the cache
  // owns the block. A null block stores nothing.
  virtual void Insert(const std::string& key, DWORD type, std::unique_ptr<BYTE[]> data, DWORD size);

 private:
  struct Entry {
    DWORD type = 0;
    std::unique_ptr<BYTE[]> data;
    DWORD size = 0;
  };
  std::map<std::string, Entry> m_entries;
};

}  // namespace Otpf
