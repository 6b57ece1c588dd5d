#include "pf/devmode/AttributeCache.h"

#include <cstring>

#include "pf/description/DeviceDescription.h"

namespace Otpf {

namespace {

constexpr const char* kCachedKeywords[] = {
    "*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:", "*PPDKeywordMap:",
    "*InputType:",   "*Security:",    "*DataType:",      "*FeatureProperty:",
};

int GroupOf(const char* keyword) {
  if (keyword == nullptr) return -1;
  for (int i = 0; i < static_cast<int>(std::size(kCachedKeywords)); ++i)
    if (std::strcmp(keyword, kCachedKeywords[i]) == 0) return i;
  return -1;
}

}  // namespace

CAttributeCache_Singleton& CAttributeCache_Singleton::GetInstance() {
  // Never destroyed: descriptions that outlive other statics still call
  // Forget when they are freed at exit.
  static auto* const instance = new CAttributeCache_Singleton();
  return *instance;
}

bool CAttributeCache_Singleton::IsCachedKeyword(const char* keyword) { return GroupOf(keyword) >= 0; }

void CAttributeCache_Singleton::Store(CDeviceDescription_PlugIn* description, DWORD node, const char* keyword,
                                      const char* value) {
  const int group = GroupOf(keyword);
  if (group < 0 || value == nullptr) return;
  CCriticalSection2::CScope scope(m_lock);
  m_values[Key{description, node, group}] = value;
}

const char* CAttributeCache_Singleton::Lookup(CDeviceDescription_PlugIn* description, DWORD node,
                                              const char* keyword) {
  const int group = GroupOf(keyword);
  if (group < 0) return nullptr;
  CCriticalSection2::CScope scope(m_lock);
  const auto it = m_values.find(Key{description, node, group});
  return it == m_values.end() ? nullptr : it->second;
}

void CAttributeCache_Singleton::Forget(CDeviceDescription_PlugIn* description) {
  CCriticalSection2::CScope scope(m_lock);
  std::erase_if(m_values, [description](const auto& entry) { return std::get<0>(entry.first) == description; });
}

const char* CAttributeCache_Singleton::GetAttribute(CDeviceDescription_PlugIn* description, DWORD node,
                                                    const char* keyword) {
  if (description == nullptr || keyword == nullptr) return nullptr;
  if (const char* cached = Lookup(description, node, keyword)) return cached;
  const DxdNodeRef feature{nullptr, node};
  const char* value = nullptr;
  DWORD size = 0;
  if (description->GetKeywordValue(&feature, &value, &size, keyword, 0) != S_OK || value == nullptr) return nullptr;
  Store(description, node, keyword, value);
  return value;
}

}  // namespace Otpf
