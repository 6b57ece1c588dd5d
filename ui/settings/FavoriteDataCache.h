#pragma once
// The edit-settings dialog's working list of the printer's saved settings:
// one entry per setting of the store, in its order, and the imported ones
// not yet saved; the index of the entry the dialog shows; and the
// saved-settings command through which every value of a stored setting is
// read afresh from the store.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/settings/FavoriteEntry.h"

namespace Otpf {

class CFavoriteDataCache {
 public:
  explicit CFavoriteDataCache(IDataMgr* dataMgr);
  virtual ~CFavoriteDataCache() = default;
  CFavoriteDataCache(const CFavoriteDataCache&) = delete;
  CFavoriteDataCache& operator=(const CFavoriteDataCache&) = delete;

  void Load();
  void CollectKeys(std::vector<WString>& keys) const;
  // Takes the entry; one whose key name is already listed becomes current.
  void AddEntry(std::unique_ptr<CFavoriteEntry> entry);
  // Every value the current entry holds.
  bool GetValues(std::map<std::string, WString>& values);
  // The first entry with that key name; 0 when none has it.
  INT32 IndexOf(const WString& name) const;
  bool Contains(const WString& name) const;
  // Removes the entry at the current index (and its stored setting, when it
  // came from the store); a built-in setting stays.
  bool DeleteCurrent();
  // One value of the current entry; `isDefault` comes back false when the
  // setting holds the value itself.
  bool GetWide(const std::string& feature, WString& value, bool& isDefault);
  bool GetText(const std::string& feature, std::string& value, bool& isDefault);
  bool GetInt(const std::string& feature, UINT32& value, bool& isDefault);
  bool IsExternalFeature(const std::string& feature);

  std::vector<std::unique_ptr<CFavoriteEntry>>& Entries() { return m_entries; }
  INT32 GetCurrentIndex() const { return m_current; }
  void SetCurrentIndex(INT32 index) { m_current = index; }
  CFavoriteEntry* Current();
  CUICmd_Favorite& Command() { return m_command; }

 private:
  // The name the store knows the entry by: the name it was stored under.
  static const WString& StoreName(const CFavoriteEntry& entry) { return entry.name; }

  IDataMgr* m_dataMgr;
  std::vector<std::unique_ptr<CFavoriteEntry>> m_entries;
  INT32 m_current = 0;
  CUICmd_Favorite m_command;
};

}  // namespace Otpf
