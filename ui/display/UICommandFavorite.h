#pragma once
// The user's saved settings of one printer: the list under the per-printer
// user key, subkey "Favorite". The built-in entries come from the options of
// "FavoriteDefaultList" (named by their display texts; "Previous" stores
// values like a user's entry); the user's entries hold a "Comment" and one
// value per stored feature. Every entry keeps its position in "Order".
//
// Entry subkeys are named by the entry's name with each UTF-16 unit as four
// hex digits, so any name is a valid key name. Each operation reads the
// registry afresh: two sheets of one user and printer share the list.
//
// Password-type settings are never stored in a saved setting, and a stored
// one is ignored.

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include "ui/display/UICommandDefault.h"

namespace Otpf {

class CFinalSolutionsInfo;

// The value of a feature in some saved setting; false when it has none.
using FavoriteValueReader = std::function<bool(const std::string& feature, WString& value)>;

class CUICmd_Favorite : public CUICmd_DefaultBase {
 public:
  using NameList = std::vector<WString>;

  // Finds the list of the data manager's printer, creates it on first use
  // or brings an older driver version's list up to date.
  explicit CUICmd_Favorite(IDataMgr* dataMgr);
  // 0: a list is never executed as a command.
  INT64 Execute() override { return 0; }
  // "Booklet" is always kept.
  bool IsPersistent(const std::string& feature) override;

  virtual bool HasEntry(const WString& name);
  // The entries by "Order", ties by name. Entries are never dropped here: a
  // broken numbering is written anew, 0 to n-1, after every entry was read.
  virtual bool ReadOrderedList(NameList& names);
  virtual size_t GetCount();
  // Saved settings whose keys the registry's listing cannot name: left out
  // of every list, so they are told, never hidden.
  DWORD CountUnreadable();
  // The most saved settings of the user's that the save dialog lets him
  // make: the options of "SettingNameSelect" but its last under the
  // PostScript core, of "SelectFavoriteName" otherwise; 0 when unknown.
  size_t GetMostUserEntries();
  // The stored saved settings that are not the driver's.
  size_t CountUserEntries();
  // A built-in entry.
  virtual bool IsInList(const WString& name);
  virtual void ReadDefaultList(NameList& names);
  virtual WString GetPreviousName();
  virtual bool HasComment(const WString& name);
  // The user's entries (those with a comment), in order.
  virtual void CollectMatching(NameList& names);
  // Numbers the entries as `names` orders them; false unless `names` holds
  // exactly the list's entries.
  virtual bool ReorderEntries(const NameList& names);
  virtual bool AddEntry(const WString& name);
  // Closes the gap; built-in entries are refused.
  virtual bool RemoveEntry(const WString& name);
  // Refused onto an existing name and from a built-in entry.
  virtual bool RenameEntry(const WString& oldName, const WString& newName);
  virtual bool ClearEntryValues(const WString& name);
  virtual bool WritePaperSize(const WString& name, const std::string& feature, const WString& value);
  // A value equal to the feature's default is deleted instead.
  virtual bool WriteValue(const WString& name, const std::string& feature, const WString& value);
  // The value as it is, also one equal to the default: the PostScript
  // core's saved settings hold every value, and a value they lack loads as
  // the description's default, which need not be the one shown.
  bool WriteValueWhole(const WString& name, const std::string& feature, const WString& value);
  // The entry's value, else (false) the feature's default with
  // `isDefault` set.
  virtual bool ReadValue(const WString& name, const std::string& feature, WString& value, bool& isDefault);
  virtual bool WriteComment(const WString& name, const WString& comment);
  virtual bool ReadComment(const WString& name, WString& comment);
  virtual bool DisplayNameToOption(const WString& displayName, std::string& option);
  // The features a saved setting may store, kept with the description.
  virtual const std::vector<std::string>& GetSavedFeatureList();
  virtual bool CollectStoredFeatures(const WString& name, std::vector<std::string>& features);
  virtual bool IsDefaultValue(const std::string& feature, const WString& value);
  // Byte data as two hex digits per byte; else the first "DefaultOption".
  virtual std::string GetDefaultValue(const std::string& feature);
  virtual bool ExcludeHeaderFooter(FeatureList& features);
  // While the user may change header and footer ("IsEnableChangeHF"), adds
  // their print and position features that the list lacks.
  virtual void AddHeaderFooterFeatures(std::vector<std::string>& features);
  // While the user may change header and footer, keeps the current header
  // and footer where the saved setting would change them.
  virtual void AddHeaderFooterSolutions(const FavoriteValueReader& reader, CFinalSolutionsInfo& solutions,
                                        std::vector<std::string>& changed, bool& hasChanged);
  // The features a saved setting read through `reader` gives up when it
  // takes the resolved values of `solutions`: the header and footer ones
  // kept as the user has them (their pairs join the solutions).
  virtual void MatchSolutions(const FavoriteValueReader& reader, CFinalSolutionsInfo& solutions,
                              std::vector<std::string>& features);
  // The printer's "Favorite" key below HKEY_CURRENT_USER; empty when the
  // printer has no identity and none can be stored.
  virtual WString GetFavoriteKeyPath(HANDLE printer);
  virtual bool CreateList(const WString& keyPath);
  virtual bool UpgradeList(const WString& keyPath);
  virtual void CollectFeatures(std::vector<std::string>& features);
  // The zoom that fits the entry's paper size on its output size.
  virtual bool ReadZoomValue(const WString& name, WString& value, bool& isDefault);

  const WString& GetListKeyPath() const { return m_keyPath; }
  // Settings that are secrets: never saved, never read back.
  bool IsPasswordFeature(const std::string& feature);

 private:
  WString EntryPath(const WString& name) const;
  // Entries that take values: a user's entry or "Previous".
  bool IsWritableEntry(const WString& name);
  bool FavoriteOptionValue(const WString& name, const std::string& attribute, WString& value);

  WString m_keyPath;
  std::vector<std::string> m_savedFeatures;
};

}  // namespace Otpf
