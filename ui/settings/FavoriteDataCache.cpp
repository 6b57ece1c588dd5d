/*
 * Loads the store's saved settings into a list and answers value reads for the entry at the
 * current index. The constructor fills the list and picks the starting index; later, a deletion or
 * an added entry whose name is already listed moves it. Searches of the list go by the current
 * name, while calls to the store use the name an entry was stored under, so an uncommitted rename
 * does not break reads. The text and integer reads are conversions laid over the wide one.
 */
#include "ui/settings/FavoriteDataCache.h"

#include <utility>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"

namespace Otpf {
namespace {

constexpr char kListFeature[] = "FavoriteDefaultList";
constexpr char kChangedFeature[] = "IsFavoriteChanged";
constexpr char kCurrentNameFeature[] = "FavoriteCurrentSelName";

}  // namespace

CFavoriteDataCache::CFavoriteDataCache(IDataMgr* dataMgr) : m_dataMgr(dataMgr), m_command(dataMgr) {
  Load();
  // The setting last applied and not changed since is the one shown first.
  std::string changed;
  WString current;
  // Just the exact text "False" counts as unchanged. After "True", an empty text or a failed read
  // the index stays 0, as it does for a name that is not in the list.
  if (SUCCEEDED(m_dataMgr->GetOptionString(kChangedFeature, changed)) && changed == "False" &&
      SUCCEEDED(GetOptionWide(*m_dataMgr, kCurrentNameFeature, current)))
    m_current = IndexOf(current);
}

// Appends without emptying the list, so a second call would list the stored settings again.
void CFavoriteDataCache::Load() {
  CUICmd_Favorite::NameList names;
  m_command.ReadOrderedList(names);
  for (const WString& name : names) {
    auto entry = std::make_unique<CFavoriteEntry>();
    entry->name = entry->keyName = name;
    m_command.ReadComment(name, entry->comment);
    entry->fromStore = true;
    m_entries.push_back(std::move(entry));
  }
}

void CFavoriteDataCache::CollectKeys(std::vector<WString>& keys) const {
  for (const auto& entry : m_entries) keys.push_back(entry->keyName);
}

void CFavoriteDataCache::AddEntry(std::unique_ptr<CFavoriteEntry> entry) {
  if (entry == nullptr) return;
  // Tested before the push, since afterwards the new entry would find itself. The size at this
  // point is the index it is about to get: 5 in a list of five.
  if (Contains(entry->keyName)) m_current = static_cast<INT32>(m_entries.size());
  m_entries.push_back(std::move(entry));
}

// The index is set from outside without a range check, so it is checked here; an empty list gives
// null.
CFavoriteEntry* CFavoriteDataCache::Current() {
  if (m_current < 0 || static_cast<size_t>(m_current) >= m_entries.size()) return nullptr;
  return m_entries[static_cast<size_t>(m_current)].get();
}

bool CFavoriteDataCache::GetValues(std::map<std::string, WString>& values) {
  const CFavoriteEntry* entry = Current();
  if (entry == nullptr) return false;
  // A stored entry that the store no longer has falls back to its own map, which loading leaves
  // empty.
  if (!entry->fromStore || !m_command.HasEntry(StoreName(*entry))) {
    values = entry->values;
    return true;
  }
  std::vector<std::string> features;
  m_command.CollectStoredFeatures(StoreName(*entry), features);
  for (const std::string& feature : features) {
    WString value;
    bool isDefault = true;
    if (!m_command.ReadValue(StoreName(*entry), feature, value, isDefault)) return false;
    values[feature] = value;
  }
  return true;
}

INT32 CFavoriteDataCache::IndexOf(const WString& name) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->keyName == name) return static_cast<INT32>(i);
  return 0;
}

bool CFavoriteDataCache::Contains(const WString& name) const {
  for (const auto& entry : m_entries)
    if (entry->keyName == name) return true;
  return false;
}

bool CFavoriteDataCache::DeleteCurrent() {
  const CFavoriteEntry* entry = Current();
  if (entry == nullptr) return false;
  // Only the entry shown goes, and the store is touched only for an entry
  // that came from it: an imported copy under a stored name leaves the
  // stored setting alone.
  const bool stored = entry->fromStore;
  // Copied, because the erase below destroys the entry this name belongs to.
  const WString storeName = StoreName(*entry);
  if (stored && m_command.IsInList(storeName)) return true;
  m_entries.erase(m_entries.begin() + m_current);
  WString fallback;
  std::vector<std::string> defaults;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(kListFeature, "DefaultOption", defaults)) && !defaults.empty())
    GetOptionDisplayNameString(*m_dataMgr, kListFeature, defaults.front(), fallback);
  bool result = true;
  if (stored && m_command.HasEntry(storeName)) {
    result = m_command.RemoveEntry(storeName);
    WString current;
    if (SUCCEEDED(GetOptionWide(*m_dataMgr, kCurrentNameFeature, current)) && !current.empty() && current == storeName)
      SetOptionWide(*m_dataMgr, kCurrentNameFeature, fallback);
  }
  // With no default setting to fall back on, the name is empty and the search normally ends at
  // index 0.
  m_current = IndexOf(fallback);
  return result;
}

bool CFavoriteDataCache::IsExternalFeature(const std::string& feature) {
  std::vector<std::string> values;
  return SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, "*OEMDataType:", values)) && !values.empty() &&
         values.front() == "EXTERNAL";
}

bool CFavoriteDataCache::GetWide(const std::string& feature, WString& value, bool& isDefault) {
  const CFavoriteEntry* entry = Current();
  if (entry == nullptr) return false;
  // A stored entry is asked for by the name it was stored under, so a
  // rename not yet committed still shows its values.
  if (entry->fromStore && m_command.ReadValue(StoreName(*entry), feature, value, isDefault)) return true;
  if (IsExternalFeature(feature)) {
    value.clear();
    GetOptionWide(*m_dataMgr, feature, value);
    isDefault = m_command.IsDefaultValue(feature, value);
    return true;
  }
  const auto own = entry->values.find(feature);
  // A stored entry gets the default even if its own map has the feature; that map counts for
  // imported entries only.
  if (entry->fromStore || own == entry->values.end()) {
    isDefault = true;
    value = Utf8ToWide(m_command.GetDefaultValue(feature));
    return true;
  }
  value = own->second;
  isDefault = false;
  return true;
}

bool CFavoriteDataCache::GetText(const std::string& feature, std::string& value, bool& isDefault) {
  WString wide;
  if (!GetWide(feature, wide, isDefault)) return false;
  value = WideToUtf8(wide);
  return true;
}

bool CFavoriteDataCache::GetInt(const std::string& feature, UINT32& value, bool& isDefault) {
  std::string text;
  if (!GetText(feature, text, isDefault)) return false;
  // Hexadecimal and negative texts are accepted: "0x10" gives 16 and "-1" wraps to 4294967295.
  value = ParseNumberString(text);
  return true;
}

}  // namespace Otpf
