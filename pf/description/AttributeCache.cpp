/*
 * Answers questions about a description's feature attributes from memory, going to the description
 * only when nothing usable is kept. One lock guards a map from description pointer to its entries:
 * per-node attribute slots, feature lists and named objects. GetAttribute tries the slot first and
 * otherwise has GetAttributes read the whole node, with the lock released during the read, and
 * mark the slot complete. Entries are keyed by address, so ForgetDescription has to run before
 * that address can be reused for another description.
 */
#include "pf/description/AttributeCache.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>

#include "pf/common/ProcessState.h"
#include "pf/description/DeviceDescription.h"

namespace Otpf {

namespace {

// The position in this table is the group number: GroupOf returns it, NodeAttributes::values is
// indexed by it, and the Group enum in the header names it. A reordering has to be made in the
// table, the switch in GroupOf and the enum together.
constexpr const char* kCachedKeywords[] = {
    "*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:", "*PPDKeywordMap:",
    "*InputType:",   "*Security:",    "*DataType:",      "*FeatureProperty:",
};
constexpr size_t kKeywordCount = std::size(kCachedKeywords);

// Asked for every attribute of every feature: the letter after the star
// picks the one or two candidates that are compared.
int GroupOf(const char* keyword) {
  if (keyword == nullptr || keyword[0] != '*') return -1;
  int first = -1;
  int second = -1;
  switch (keyword[1]) {
    case 'O': first = 0; break;
    // Two keywords share this letter. "*FeatureProperty:" fails the comparison with entry 1 and
    // then matches entry 7; any other "*F" keyword fails both and gives -1.
    case 'F': first = 1; second = 7; break;
    case 'G': first = 2; break;
    case 'P': first = 3; break;
    case 'I': first = 4; break;
    case 'S': first = 5; break;
    case 'D': first = 6; break;
    default: return -1;
  }
  if (std::strcmp(keyword, kCachedKeywords[first]) == 0) return first;
  if (second >= 0 && std::strcmp(keyword, kCachedKeywords[second]) == 0) return second;
  return -1;
}

// Not a function-local static: descriptions held by static objects are
// freed after every one of those is gone. A description freed while there
// is none has nothing kept.
CProcessWide<CAttributeCache_Singleton> g_instance;

}  // namespace

CAttributeCache_Singleton& CAttributeCache_Singleton::GetInstance() {
  return g_instance.Get();
}

void CAttributeCache_Singleton::ForgetDescription(CDeviceDescription_PlugIn* description) {
  if (CAttributeCache_Singleton* instance = g_instance.Find()) instance->Forget(description);
}

bool CAttributeCache_Singleton::IsCachedKeyword(const char* keyword) { return GroupOf(keyword) >= 0; }

void CAttributeCache_Singleton::Store(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword,
                                      const char* value) {
  const int group = GroupOf(keyword);
  // A null value is dropped, so a null slot keeps its one meaning of absent or not yet read.
  if (group < 0 || value == nullptr) return;
  CCriticalSection2::CScope scope(m_lock);
  std::vector<NodeAttributes>& nodes = m_descriptions[description].nodes;
  // Storing node 5 in an empty vector makes six slots. Slots 0 to 4 start with null values and
  // complete false, so they still count as unread.
  if (node >= nodes.size()) nodes.resize(static_cast<size_t>(node) + 1);
  nodes[node].values[group] = value;
}

const char* CAttributeCache_Singleton::Lookup(CDeviceDescription_PlugIn* description, DWORD node,
                                              const char* keyword) {
  const int group = GroupOf(keyword);
  if (group < 0) return nullptr;
  CCriticalSection2::CScope scope(m_lock);
  const auto it = m_descriptions.find(description);
  if (it == m_descriptions.end() || node >= it->second.nodes.size()) return nullptr;
  // Null here does not tell a known absence from a node never read; GetAttribute makes that
  // distinction through the complete flag. The pointer refers to the description's string pool,
  // not to the cache, so it stays usable after the lock is released but not after the description
  // is freed.
  return it->second.nodes[node].values[group];
}

void CAttributeCache_Singleton::Forget(CDeviceDescription_PlugIn* description) {
  CCriticalSection2::CScope scope(m_lock);
  // Kept objects are released here with the lock held, so one whose last reference is in the cache
  // is destroyed inside the lock.
  m_descriptions.erase(description);
}

const char* CAttributeCache_Singleton::GetAttribute(CDeviceDescription_PlugIn* description, DWORD node,
                                                    const char* keyword) {
  if (description == nullptr || keyword == nullptr) return nullptr;
  const DxdNodeRef feature{nullptr, node};
  const int group = GroupOf(keyword);
  // Keywords outside the table are looked up in the description on every call and leave nothing in
  // the cache.
  if (group < 0) {
    const char* value = nullptr;
    DWORD size = 0;
    return description->GetKeywordValue(&feature, &value, &size, keyword, 0) == S_OK ? value : nullptr;
  }
  {
    CCriticalSection2::CScope scope(m_lock);
    const auto it = m_descriptions.find(description);
    if (it != m_descriptions.end() && node < it->second.nodes.size()) {
      const NodeAttributes& kept = it->second.nodes[node];
      // A complete slot answers even with null, since the absence is known. If only Store has
      // filled the slot, say with "*Security:", that keyword is answered here, while "*DataType:"
      // falls through to a full read.
      if (kept.complete || kept.values[group] != nullptr) return kept.values[group];
    }
  }
  const char* values[kGroups] = {};
  GetAttributes(description, node, values);
  return values[group];
}

void CAttributeCache_Singleton::GetAttributes(CDeviceDescription_PlugIn* description, DWORD node,
                                              const char* (&values)[kGroups]) {
  static_assert(kKeywordCount == kGroups);
  // The two entries whose enum order differs most easily from the table are pinned by their
  // letter; the other positions are not checked at compile time.
  static_assert(kCachedKeywords[kFeatureProperty][1] == 'F' && kCachedKeywords[kDataType][1] == 'D');
  std::fill(std::begin(values), std::end(values), nullptr);
  if (description == nullptr) return;
  {
    CCriticalSection2::CScope scope(m_lock);
    const auto it = m_descriptions.find(description);
    if (it != m_descriptions.end() && node < it->second.nodes.size() && it->second.nodes[node].complete) {
      std::copy(std::begin(it->second.nodes[node].values), std::end(it->second.nodes[node].values), values);
      return;
    }
  }
  const DxdNodeRef feature{nullptr, node};
  // The lock is not held here, so two threads may read the same node at once; each then writes its
  // own result and the later one stays.
  description->GetFirstValues(&feature, kCachedKeywords, kGroups, values);
  CCriticalSection2::CScope scope(m_lock);
  // The entry is looked up afresh, because other threads may have changed the map or grown the
  // vector while the lock was released.
  std::vector<NodeAttributes>& nodes = m_descriptions[description].nodes;
  if (node >= nodes.size()) nodes.resize(static_cast<size_t>(node) + 1);
  NodeAttributes& kept = nodes[node];
  std::copy(std::begin(values), std::end(values), std::begin(kept.values));
  // Set under the same lock as the copy, so no reader finds the flag on a half-filled slot. The
  // copy replaces all eight values, including any that Store put there earlier.
  kept.complete = true;
}

bool CAttributeCache_Singleton::LookupScopeFeatures(CDeviceDescription_PlugIn* description, const ScopeKey& scope,
                                                    std::vector<DWORD>& features) {
  CCriticalSection2::CScope lock(m_lock);
  const auto it = m_descriptions.find(description);
  if (it == m_descriptions.end()) return false;
  const auto found = it->second.scopes.find(scope);
  if (found == it->second.scopes.end()) return false;
  // The list is copied out under the lock, so later changes to the cache do not reach the caller.
  // An empty kept list still returns true; on false, the caller's vector is left untouched.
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
  // An entry may exist only because attributes or scopes were kept, so the flag, not an empty
  // list, tells whether the top-level features were stored.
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

std::shared_ptr<const void> CAttributeCache_Singleton::LookupKept(CDeviceDescription_PlugIn* description,
                                                               const std::string& name) {
  CCriticalSection2::CScope lock(m_lock);
  const auto it = m_descriptions.find(description);
  if (it == m_descriptions.end()) return nullptr;
  const auto kept = it->second.kept.find(name);
  // The caller shares ownership, so the object outlives a Forget for as long as the caller holds
  // it. The type is erased: the reader has to cast back to the type stored under that name.
  return kept != it->second.kept.end() ? kept->second : nullptr;
}

void CAttributeCache_Singleton::StoreKept(CDeviceDescription_PlugIn* description, const std::string& name,
                                          std::shared_ptr<const void> value) {
  if (description == nullptr) return;
  CCriticalSection2::CScope lock(m_lock);
  // A second store under the same name replaces the first; holders of the earlier object keep it.
  m_descriptions[description].kept[name] = std::move(value);
}

}  // namespace Otpf
