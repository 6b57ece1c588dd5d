/*
 * Keeps typed byte blocks in a map by key and lends out pointers to them, good until the key is
 * inserted again or the cache is destroyed.
 */
#include "pf/description/DataCache.h"

namespace Otpf {

CDataCache::~CDataCache() = default;

bool CDataCache::Find(const std::string& key, DWORD* type, const BYTE** data, DWORD* size) const {
  const auto it = m_entries.find(key);
  if (it == m_entries.end()) return false;
  if (type != nullptr) *type = it->second.type;
  if (data != nullptr) *data = it->second.data.get();
  if (size != nullptr) *size = it->second.size;
  return true;
}

void CDataCache::Insert(const std::string& key, DWORD type, std::unique_ptr<BYTE[]> data, DWORD size) {
  // An earlier entry under the key survives a null block.
  if (data == nullptr) return;
  m_entries.insert_or_assign(key, Entry{type, std::move(data), size});
}

}  // namespace Otpf
