#pragma once
// The process-wide cache of the feature attributes that every preservation
// scope asks for every feature while it lays out its data: "*OEMDataType:",
// "*Featuretype:", the two keyword maps, "*InputType:", "*Security:",
// "*DataType:" and "*FeatureProperty:". Values point into the loaded
// description's string pool: a description drops its values when it is
// freed, so that one loaded later at the same address reads its own.
//
// Process-wide because layouts are built by every scope of every printer; the
// entries are keyed by description as well as node, since one process may
// serve drivers whose node numbers mean different features, and the two
// keyword maps are kept apart, since one process may serve both cores.

#include <map>
#include <tuple>

#include <windows.h>
#include "pf/devmode/CriticalSection2.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

class CAttributeCache_Singleton {
 public:
  // The instance, made on first use; never destroyed.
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
  // keyword) through the cache; null when the feature has none (absences
  // are not kept). The description is searched outside the lock.
  const char* GetAttribute(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword);

  // Drops every value of a description; the description's destructor
  // calls it.
  void Forget(CDeviceDescription_PlugIn* description);

  static bool IsCachedKeyword(const char* keyword);

 private:
  using Key = std::tuple<CDeviceDescription_PlugIn*, DWORD, int>;

  CCriticalSection2 m_lock;
  std::map<Key, const char*> m_values;
};

}  // namespace Otpf
