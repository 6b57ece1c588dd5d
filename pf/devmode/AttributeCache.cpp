/*
 * Keeps attribute strings and feature lists per loaded description, so that repeated layout work
 * need not search the description again. GetAttribute looks in the cache first, then searches the
 * description and stores what it finds. The other lookups only report a miss, and their callers
 * compute and store the result. All entries hang off the description's address under one lock, and
 * forgetting a description drops them together. That must happen when the description is freed,
 * since the strings are borrowed pointers and the address may be reused.
 */
#include "pf/devmode/AttributeCache.h"

#include <atomic>
#include <cstring>

#include "pf/description/DeviceDescription.h"

namespace Otpf {

namespace {

// A keyword's position here is its group number, which GroupOf returns and the slot arithmetic
// uses; kGroups follows the length of the list.
constexpr const char* kCachedKeywords[] = {
    "*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:", "*PPDKeywordMap:",
    "*InputType:",   "*Security:",    "*DataType:",      "*FeatureProperty:",
};
constexpr size_t kGroups = std::size(kCachedKeywords);

// Compares the whole text, case and colon included, so "*InputType:" gives 4 while "*InputType"
// gives -1, as does null.
int GroupOf(const char* keyword) {
  if (keyword == nullptr) return -1;
  for (int i = 0; i < static_cast<int>(kGroups); ++i)
    if (std::strcmp(keyword, kCachedKeywords[i]) == 0) return i;
  return -1;
}

// Set once the instance is made; a description freed before has nothing kept.
std::atomic<CAttributeCache_Singleton*> g_instance{nullptr};

}  // namespace

CAttributeCache_Singleton& CAttributeCache_Singleton::GetInstance() {
  // Left to the end of the process on purpose: descriptions held by static
  // objects are freed after every function-local static is gone.
  static CAttributeCache_Singleton* const instance = [] {
    auto* made = new CAttributeCache_Singleton;
    g_instance.store(made);
    return made;
  }();
  return *instance;
}

// Reads g_instance rather than calling GetInstance, so freeing a description never creates the
// cache just to find it empty.
void CAttributeCache_Singleton::ForgetDescription(CDeviceDescription_PlugIn* description) {
  if (CAttributeCache_Singleton* instance = g_instance.load()) instance->Forget(description);
}

bool CAttributeCache_Singleton::IsCachedKeyword(const char* keyword) { return GroupOf(keyword) >= 0; }

void CAttributeCache_Singleton::Store(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword,
                                      const char* value) {
  const int group = GroupOf(keyword);
  if (group < 0 || value == nullptr) return;
  // Each node owns a run of kGroups neighbouring slots: node 5 with "*InputType:" (group 4) lands
  // in slot 5 * 8 + 4 = 44. Lookup must use the same formula.
  const size_t slot = static_cast<size_t>(node) * kGroups + static_cast<size_t>(group);
  CCriticalSection2::CScope scope(m_lock);
  std::vector<const char*>& values = m_descriptions[description].values;
  // Growing fills the gap with nulls, which Lookup reports as not kept. Slot 44 grows the vector
  // to 52 entries, past the end of node 5's run at 47.
  if (slot >= values.size()) values.resize(slot + kGroups, nullptr);
  values[slot] = value;
}

const char* CAttributeCache_Singleton::Lookup(CDeviceDescription_PlugIn* description, DWORD node,
                                              const char* keyword) {
  const int group = GroupOf(keyword);
  if (group < 0) return nullptr;
  const size_t slot = static_cast<size_t>(node) * kGroups + static_cast<size_t>(group);
  CCriticalSection2::CScope scope(m_lock);
  const auto it = m_descriptions.find(description);
  // Uses find and a bounds check instead of operator[], so a miss neither adds an entry nor grows
  // the vector.
  if (it == m_descriptions.end() || slot >= it->second.values.size()) return nullptr;
  return it->second.values[slot];
}

void CAttributeCache_Singleton::Forget(CDeviceDescription_PlugIn* description) {
  CCriticalSection2::CScope scope(m_lock);
  m_descriptions.erase(description);
}

// The lock is taken separately by Lookup and Store, so two threads may both miss and both search;
// the later store simply overwrites the earlier. The caller must keep the description alive while
// it uses the returned pointer.
const char* CAttributeCache_Singleton::GetAttribute(CDeviceDescription_PlugIn* description, DWORD node,
                                                    const char* keyword) {
  if (description == nullptr || keyword == nullptr) return nullptr;
  if (const char* cached = Lookup(description, node, keyword)) return cached;
  const DxdNodeRef feature{nullptr, node};
  const char* value = nullptr;
  DWORD size = 0;
  if (description->GetKeywordValue(&feature, &value, &size, keyword, 0) != S_OK || value == nullptr) return nullptr;
  // Store ignores a keyword outside the list, so such a value is still returned but searched for
  // again next time.
  Store(description, node, keyword, value);
  return value;
}

// Copies the list out while the lock is held, so the caller's copy survives a later Forget. On a
// miss the caller's vector is left as it was.
bool CAttributeCache_Singleton::LookupScopeFeatures(CDeviceDescription_PlugIn* description, const ScopeKey& scope,
                                                    std::vector<DWORD>& features) {
  CCriticalSection2::CScope lock(m_lock);
  const auto it = m_descriptions.find(description);
  if (it == m_descriptions.end()) return false;
  const auto found = it->second.scopes.find(scope);
  if (found == it->second.scopes.end()) return false;
  features = found->second;
  return true;
}

void CAttributeCache_Singleton::StoreScopeFeatures(CDeviceDescription_PlugIn* description, const ScopeKey& scope,
                                                   const std::vector<DWORD>& features) {
  if (description == nullptr) return;
  CCriticalSection2::CScope lock(m_lock);
  m_descriptions[description].scopes[scope] = features;
}

bool CAttributeCache_Singleton::LookupTopLevelFeatures(CDeviceDescription_PlugIn* description,
                                                       std::vector<DWORD>& features) {
  CCriticalSection2::CScope lock(m_lock);
  const auto it = m_descriptions.find(description);
  // The flag tells a kept empty list, which is a hit, from a list that was never stored.
  if (it == m_descriptions.end() || !it->second.topLevelKept) return false;
  features = it->second.topLevel;
  return true;
}

void CAttributeCache_Singleton::StoreTopLevelFeatures(CDeviceDescription_PlugIn* description,
                                                      const std::vector<DWORD>& features) {
  if (description == nullptr) return;
  CCriticalSection2::CScope lock(m_lock);
  Entries& entries = m_descriptions[description];
  entries.topLevel = features;
  entries.topLevelKept = true;
}

// The shared pointer keeps the object alive for its holder even after the description is
// forgotten. Its type is erased, so the caller must cast to the type stored under that name.
std::shared_ptr<const void> CAttributeCache_Singleton::LookupKept(CDeviceDescription_PlugIn* description,
                                                               const std::string& name) {
  CCriticalSection2::CScope lock(m_lock);
  const auto it = m_descriptions.find(description);
  if (it == m_descriptions.end()) return nullptr;
  const auto kept = it->second.kept.find(name);
  return kept != it->second.kept.end() ? kept->second : nullptr;
}

void CAttributeCache_Singleton::StoreKept(CDeviceDescription_PlugIn* description, const std::string& name,
                                          std::shared_ptr<const void> value) {
  if (description == nullptr) return;
  CCriticalSection2::CScope lock(m_lock);
  m_descriptions[description].kept[name] = std::move(value);
}

}  // namespace Otpf
