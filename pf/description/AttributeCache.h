#pragma once
// The process-wide cache of the feature attributes that every preservation
// scope asks for every feature while it lays out its data: "*OEMDataType:",
// "*Featuretype:", the two keyword maps, "*InputType:", "*Security:",
// "*DataType:" and "*FeatureProperty:". Values point into the loaded
// description's string pool; a description that goes away takes its entries
// with it (its destructor calls ForgetDescription), so a later description at
// the same address never meets them.
//
// Process-wide because layouts are built by every scope of every printer; the
// entries are kept per description, since one process may serve drivers whose
// node numbers mean different features, and the two keyword maps are kept
// apart, since one process may serve both cores. Beside the values it keeps
// the features each scope found in a description, which every scope of every
// later device model of the process asks for again.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <windows.h>
#include "pf/common/CriticalSection2.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

class CAttributeCache_Singleton {
 public:
  // The instance, made on first use; never destroyed, so a description
  // freed during the process's exit can still forget its entries.
  static CAttributeCache_Singleton& GetInstance();

  CAttributeCache_Singleton() = default;
  virtual ~CAttributeCache_Singleton() = default;
  CAttributeCache_Singleton(const CAttributeCache_Singleton&) = delete;
  CAttributeCache_Singleton& operator=(const CAttributeCache_Singleton&) = delete;

  // Keeps the value of a cached keyword; other keywords are not kept.
  virtual void Store(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword, const char* value);
  // The kept value, or null.
  virtual const char* Lookup(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword);
  // The attribute's value (the first child of the feature node with the
  // keyword) through the cache; null when the feature has none. The first
  // question on a node reads all its cached attributes in one walk over its
  // children and keeps them, absences included; the description is searched
  // outside the lock.
  const char* GetAttribute(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword);
  // Every cached attribute of a node at once, in the order of the groups
  // below (null: absent), read and kept as GetAttribute does.
  static constexpr size_t kGroups = 8;
  enum Group : size_t {
    kOEMDataType, kFeaturetype, kGPDKeywordMap, kPPDKeywordMap, kInputType, kSecurity, kDataType, kFeatureProperty
  };
  void GetAttributes(CDeviceDescription_PlugIn* description, DWORD node, const char* (&values)[kGroups]);
  // Drops everything kept for a description.
  void Forget(CDeviceDescription_PlugIn* description);
  // Forget on the instance when one was made; what a freed description calls.
  static void ForgetDescription(CDeviceDescription_PlugIn* description);
  static bool IsCachedKeyword(const char* keyword);

  // What selects a scope's features: the scope keyword, the "*Featuretype:"
  // and "*FeatureProperty:" filters (as the caller encodes them) and the
  // core's keyword map.
  using ScopeKey = std::tuple<std::string, std::string, std::string, std::string>;
  // The feature nodes kept for the scope; false when none were kept.
  bool LookupScopeFeatures(CDeviceDescription_PlugIn* description, const ScopeKey& scope,
                           std::vector<DWORD>& features);
  void StoreScopeFeatures(CDeviceDescription_PlugIn* description, const ScopeKey& scope,
                          const std::vector<DWORD>& features);
  // The same for the description's top-level features (the first node of
  // each name), which every scope walks.
  bool LookupTopLevelFeatures(CDeviceDescription_PlugIn* description, std::vector<DWORD>& features);
  void StoreTopLevelFeatures(CDeviceDescription_PlugIn* description, const std::vector<DWORD>& features);

  // What another reader of the description keeps under a name of its own:
  // built from the description alone, dropped with its other entries. Null
  // when nothing is kept under the name.
  std::shared_ptr<const void> LookupKept(CDeviceDescription_PlugIn* description, const std::string& name);
  void StoreKept(CDeviceDescription_PlugIn* description, const std::string& name, std::shared_ptr<const void> value);

 private:
  struct NodeAttributes {
    const char* values[kGroups] = {};  // null: absent or not kept
    bool complete = false;             // every attribute read, absences too
  };
  struct Entries {
    // Indexed by node.
    std::vector<NodeAttributes> nodes;
    std::map<ScopeKey, std::vector<DWORD>> scopes;
    bool topLevelKept = false;
    std::vector<DWORD> topLevel;
    std::map<std::string, std::shared_ptr<const void>> kept;
  };

  CCriticalSection2 m_lock;
  std::unordered_map<CDeviceDescription_PlugIn*, Entries> m_descriptions;
};

}  // namespace Otpf
