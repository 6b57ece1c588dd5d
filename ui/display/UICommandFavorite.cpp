/*
 * Keeps a printer's named saved settings under the current user's registry key and decides which
 * features they may hold. Constructing the command finds the key, creates or upgrades the list and
 * derives the saved features that later calls filter by. An entry is a subkey with an order
 * number, perhaps a comment, and one text value per feature; built-in entries other than
 * "Previous" take their values from the device description instead. Value writes first ask
 * IsWritableEntry, and a value equal to the default is normally left out, so that a missing value
 * reads back as the default.
 */
#include "ui/display/UICommandFavorite.h"

#include <algorithm>
#include <array>
#include <list>
#include <stdexcept>
#include <tuple>

#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/PaperInfo.h"

namespace Otpf {
namespace {

// UpgradeList compares this text with the one stored in the list. Changing it makes the next
// command on an existing list run the upgrade, which deletes user entries that have no comment.
constexpr WCHAR kDriverVersion[] = W("6.9.4.1");
constexpr WCHAR kDriverVersionValue[] = W("DriverVersion");
constexpr WCHAR kOrderValue[] = W("Order");
constexpr WCHAR kCommentValue[] = W("Comment");
constexpr char kListFeature[] = "FavoriteDefaultList";

struct HeaderFooterPair {
  const char* print;
  const char* position;
};
// These twelve features and the five font features below make up the 17 header and footer
// features.
constexpr std::array<HeaderFooterPair, 6> kHeaderFooterPairs = {{
    {"HFUserNameToPrint", "HFUserNamePosition"},
    {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},
    {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},
    {"HFTimeToPrint", "HFTimePosition"},
}};
constexpr std::array<const char*, 5> kHeaderFooterFonts = {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic",
                                                           "HFFontColor"};
// Names the description string that stands in for HFFont when the sheet's current font is empty.
constexpr UINT kDefaultHeaderFooterFont = 20540;

// The number is stored as decimal text. Writing it also brings a new entry's key into being, which
// AddEntry and CreateList depend on.
bool WriteOrder(const WString& entryPath, size_t order) {
  return CCurrentUserRegAccess(entryPath).SetString(kOrderValue, Utf8ToWide(IntToString(static_cast<INT32>(order))));
}

}  // namespace

// Without a printer key the path stays empty: no list is made and lookups find no entry, but the
// saved features are still derived.
CUICmd_Favorite::CUICmd_Favorite(IDataMgr* dataMgr) : CUICmd_DefaultBase(dataMgr, 1) {
  m_keyPath = GetFavoriteKeyPath(m_dataMgr->GetPrinter());
  if (!m_keyPath.empty()) {
    if (CCurrentUserRegAccess(m_keyPath).KeyExists()) {
      UpgradeList(m_keyPath);
    } else {
      CreateList(m_keyPath);
    }
  }
  // Filled on first use for this description and taken from there afterwards. The fill runs inside
  // the constructor, so virtual calls in CollectFeatures reach this class's overrides and not
  // those of a class derived from it.
  GetDerivedNameList(m_dataMgr, "SavedFeatures", m_savedFeatures,
                     [this](std::vector<std::string>& features) { CollectFeatures(features); });
}

bool CUICmd_Favorite::IsPersistent(const std::string& feature) {
  return feature == "Booklet" || CUICmd_DefaultBase::IsPersistent(feature);
}

// Password features are refused by WriteValue and WriteValueWhole, answered with their default by
// ReadValue and dropped from the saved features. The prefixes cover names that continue after the
// underscore; any other feature is judged by its attributes in the description.
bool CUICmd_Favorite::IsPasswordFeature(const std::string& feature) {
  if (feature == "SecurePrintPasscode" || feature == "MailboxPassword" ||
      feature.starts_with("JobOwnerNamePassword_") || feature.starts_with("BillingIDPassword_"))
    return true;
  return HasValue(feature, "*Security:", "Encrypt") || HasValue(feature, "*InputType:", "Password");
}

WString CUICmd_Favorite::GetFavoriteKeyPath(HANDLE printer) {
  WString path;
  if (printer == nullptr || !GetPrinterUserKeyPath(printer, path)) return {};
  return path + W("\\Favorite");
}

// The name is stored in hex because a backslash in it would otherwise open another key level. Each
// character takes four digits, so a name of three characters gives a key of twelve.
WString CUICmd_Favorite::EntryPath(const WString& name) const { return m_keyPath + W("\\") + WideToHex(name); }

bool CUICmd_Favorite::HasEntry(const WString& name) {
  return !m_keyPath.empty() && !name.empty() && CCurrentUserRegAccess(EntryPath(name)).KeyExists();
}

// Counts all subkeys, including those that ReadOrderedList passes over as not belonging to the
// list.
size_t CUICmd_Favorite::GetCount() {
  std::vector<WString> keys;
  CCurrentUserRegAccess(m_keyPath).EnumSubKeys(keys);
  return keys.size();
}

DWORD CUICmd_Favorite::CountUnreadable() {
  std::vector<WString> keys;
  DWORD unreadable = 0;
  if (m_keyPath.empty() || !CCurrentUserRegAccess(m_keyPath).EnumSubKeys(keys, unreadable)) return 0;
  return unreadable;
}

// How many user entries the description provides for. In the PostScript case one option is not
// counted, so 11 options give 10; a list that cannot be read gives 0.
size_t CUICmd_Favorite::GetMostUserEntries() {
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  const bool postScript = manager != nullptr && manager->GetPsCoreHelper() != nullptr;
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*m_dataMgr, postScript ? "SettingNameSelect" : "SelectFavoriteName", options, 0)))
    return 0;
  if (postScript) return options.empty() ? 0 : options.size() - 1;
  return options.size();
}

// Built-in entries share the list with the user's, so they are sorted out by name. Reading the
// list may renumber it on the way.
size_t CUICmd_Favorite::CountUserEntries() {
  NameList names;
  ReadOrderedList(names);
  return static_cast<size_t>(
      std::count_if(names.begin(), names.end(), [this](const WString& name) { return !IsInList(name); }));
}

// Sorts the entries by number and then by name, and repairs gaps and duplicates in the registry as
// it goes, so a call that looks like a plain read can write.
bool CUICmd_Favorite::ReadOrderedList(NameList& names) {
  names.clear();
  if (m_keyPath.empty()) return false;
  std::vector<WString> keys;
  if (!CCurrentUserRegAccess(m_keyPath).EnumSubKeys(keys)) return false;
  // `order` has 64 bits so that the 2^32 given to an entry without a number fits and lies beyond
  // the 32-bit numbers that WriteOrder stores.
  struct Entry {
    UINT64 order;
    WString name;
    bool numbered;
  };
  std::vector<Entry> entries;
  for (const WString& key : keys) {
    WString name = HexToWide(key);
    // A key that does not decode completely, four digits to a character, is somebody else's subkey
    // and is neither listed nor renumbered.
    if (name.empty() || key.size() != name.size() * 4) continue;  // not a key of this list
    WString text;
    const bool numbered = CCurrentUserRegAccess(m_keyPath + W("\\") + key).GetString(kOrderValue, text);
    // An entry without a number goes last, after every numbered one.
    const UINT64 order = numbered ? ParseNumberString(WideToUtf8(text)) : (UINT64{1} << 32);
    entries.push_back({order, std::move(name), numbered});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return std::tie(a.order, a.name) < std::tie(b.order, b.name); });
  // Two sheets adding at once can give two entries one number: every entry
  // keeps its place, and the list is numbered afresh once all are read.
  bool renumbered = true;
  // Stored numbers 0, 2, 2 become 0, 1, 2: the second entry is rewritten and the third already
  // matches its place. After one failed write no more are tried, but the names are still collected
  // and the result stays true.
  for (size_t i = 0; i < entries.size(); ++i) {
    names.push_back(entries[i].name);
    if (renumbered && (!entries[i].numbered || entries[i].order != i))
      renumbered = WriteOrder(EntryPath(entries[i].name), i);
  }
  return true;
}

// Yields display texts and not option names, since entries are stored under the text the user
// sees. A customized device offers just "Standard" and "Previous"; options without a text are
// skipped.
void CUICmd_Favorite::ReadDefaultList(NameList& names) {
  names.clear();
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*m_dataMgr, kListFeature, options, 0))) return;
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  const bool customized = manager != nullptr && manager->GetCustomizeState();
  for (const std::string& option : options) {
    if (customized && option != "Standard" && option != "Previous") continue;
    WString text;
    if (GetOptionDisplayNameString(*m_dataMgr, kListFeature, option, text)) names.push_back(text);
  }
}

bool CUICmd_Favorite::IsInList(const WString& name) {
  NameList builtIns;
  ReadDefaultList(builtIns);
  return std::find(builtIns.begin(), builtIns.end(), name) != builtIns.end();
}

// "Previous" is the one built-in entry whose values live in the registry, so the methods below
// compare names with this text to treat it like a user entry.
WString CUICmd_Favorite::GetPreviousName() {
  WString text;
  GetOptionDisplayNameString(*m_dataMgr, kListFeature, "Previous", text);
  return text;
}

bool CUICmd_Favorite::HasComment(const WString& name) {
  WString comment;
  return HasEntry(name) && CCurrentUserRegAccess(EntryPath(name)).GetString(kCommentValue, comment);
}

void CUICmd_Favorite::CollectMatching(NameList& names) {
  NameList ordered;
  ReadOrderedList(ordered);
  names.clear();
  for (const WString& name : ordered)
    if (HasComment(name)) names.push_back(name);
}

// `names` must be the present entries in a new order. Count and membership are checked before the
// first number is written, so a refused list leaves the order as it was.
bool CUICmd_Favorite::ReorderEntries(const NameList& names) {
  NameList current;
  ReadOrderedList(current);
  if (current.size() != names.size()) return false;
  for (const WString& name : names)
    if (std::find(current.begin(), current.end(), name) == current.end()) return false;
  for (size_t i = 0; i < names.size(); ++i)
    if (!WriteOrder(EntryPath(names[i]), i)) return false;
  return true;
}

bool CUICmd_Favorite::AddEntry(const WString& name) {
  if (m_keyPath.empty() || name.empty() || HasEntry(name)) return false;
  // Numbers start at 0, so the count is the next free one: with three entries, 0 to 2, the new
  // entry gets 3. No upper limit is applied here.
  return WriteOrder(EntryPath(name), GetCount());
}

bool CUICmd_Favorite::RemoveEntry(const WString& name) {
  if (IsInList(name)) return false;
  // This read also closes gaps in the numbering, which the step below needs when it lowers each
  // later entry by one.
  NameList ordered;
  ReadOrderedList(ordered);
  const auto it = std::find(ordered.begin(), ordered.end(), name);
  if (it == ordered.end()) return false;
  if (!CCurrentUserRegAccess(m_keyPath).DeleteKey(WideToHex(name).c_str())) return false;
  // Removing number 1 of 0, 1, 2, 3 turns 2 into 1 and 3 into 2.
  for (auto next = it + 1; next != ordered.end(); ++next) {
    CCurrentUserRegAccess entry(EntryPath(*next));
    WString text;
    if (!entry.GetString(kOrderValue, text)) return false;
    const UINT32 order = ParseNumberString(WideToUtf8(text));
    // An entry behind the removed one cannot properly have number 0; treating that as a failure
    // keeps the unsigned subtraction from wrapping round.
    if (order == 0 || !WriteOrder(EntryPath(*next), order - 1)) return false;
  }
  return true;
}

// Copies all values to a new key and deletes the old one last, so a failed copy leaves the old
// entry in place. The order number is copied along, and the entry keeps its position.
bool CUICmd_Favorite::RenameEntry(const WString& oldName, const WString& newName) {
  if (!HasEntry(oldName) || IsInList(oldName) || newName.empty() || HasEntry(newName)) return false;
  CCurrentUserRegAccess from(EntryPath(oldName));
  CCurrentUserRegAccess to(EntryPath(newName));
  std::vector<WString> valueNames;
  if (!from.EnumValueNames(valueNames)) return false;
  for (const WString& valueName : valueNames) {
    WString text;
    if (!from.GetString(valueName.c_str(), text) || !to.SetString(valueName.c_str(), text)) return false;
  }
  return CCurrentUserRegAccess(m_keyPath).DeleteKey(WideToHex(oldName).c_str());
}

// Values may be written to user entries and to "Previous"; those of the other built-ins come from
// the description.
bool CUICmd_Favorite::IsWritableEntry(const WString& name) {
  return HasEntry(name) && (!IsInList(name) || name == GetPreviousName());
}

bool CUICmd_Favorite::ClearEntryValues(const WString& name) {
  if (!IsWritableEntry(name)) return false;
  std::vector<std::string> features;
  CollectStoredFeatures(name, features);
  CCurrentUserRegAccess entry(EntryPath(name));
  bool all = true;
  // The delete stands first in the condition so that it still runs for the remaining features
  // after one has failed.
  for (const std::string& feature : features) all = entry.DeleteValue(Utf8ToWide(feature).c_str()) && all;
  return all;
}

bool CUICmd_Favorite::WriteValue(const WString& name, const std::string& feature, const WString& value) {
  if (!IsWritableEntry(name) || IsPasswordFeature(feature)) return false;
  CCurrentUserRegAccess entry(EntryPath(name));
  const WString valueName = Utf8ToWide(feature);
  // A default is expressed by having no value at all. The result of the delete is ignored because
  // there may have been nothing to remove.
  if (IsDefaultValue(feature, value)) {
    entry.DeleteValue(valueName.c_str());
    return true;
  }
  return entry.SetString(valueName.c_str(), value);
}

// Unlike WriteValue, this stores a value even when it equals the default, so that ReadValue later
// reports it as not default.
bool CUICmd_Favorite::WriteValueWhole(const WString& name, const std::string& feature, const WString& value) {
  if (!IsWritableEntry(name) || IsPasswordFeature(feature)) return false;
  return CCurrentUserRegAccess(EntryPath(name)).SetString(Utf8ToWide(feature).c_str(), value);
}

// Stores the paper under its feature and again as the selected form name. The form type is taken
// from the sheet's current state, not from the caller, so the sheet must already show the paper
// being saved.
bool CUICmd_Favorite::WritePaperSize(const WString& name, const std::string& feature, const WString& value) {
  if (!IsWritableEntry(name)) return false;
  CCurrentUserRegAccess entry(EntryPath(name));
  if (!entry.SetString(Utf8ToWide(feature).c_str(), value) || !entry.SetString(W("SelectedFormName"), value))
    return false;
  std::string formType;
  m_dataMgr->GetOptionString("SelectedFormType", formType);
  return entry.SetString(W("SelectedFormType"), Utf8ToWide(formType));
}

// Looks the entry up by its display text and takes the first value of the attribute. Callers pass
// the attribute's full spelling, such as "*PaperSize:".
bool CUICmd_Favorite::FavoriteOptionValue(const WString& name, const std::string& attribute, WString& value) {
  std::string option;
  std::vector<std::string> values;
  if (!DisplayNameToOption(name, option) ||
      FAILED(m_dataMgr->GetOptionAttributeValues(kListFeature, option, attribute, values)) || values.empty())
    return false;
  value = Utf8ToWide(values.front());
  return true;
}

// False with an existing entry means that nothing was saved, and `value` then holds the feature's
// default. For an unknown entry it is also false, but `value` and `isDefault` are left untouched.
bool CUICmd_Favorite::ReadValue(const WString& name, const std::string& feature, WString& value, bool& isDefault) {
  if (!HasEntry(name)) return false;
  isDefault = true;
  bool result = false;
  if (IsPasswordFeature(feature)) {
    // A secret found in a saved setting was never meant to be there.
  } else if (!IsInList(name) || name == GetPreviousName()) {
    if (CCurrentUserRegAccess(EntryPath(name)).GetString(Utf8ToWide(feature).c_str(), value)) {
      isDefault = false;
      result = true;
    }
  } else if (feature == "SpecifyZoomValue") {
    // For a built-in entry the zoom is worked out from its two paper sizes rather than read from
    // an attribute.
    result = ReadZoomValue(name, value, isDefault);
  } else if (FavoriteOptionValue(name, "*" + feature + ":", value)) {
    isDefault = false;
    result = true;
  }
  if (isDefault) value = Utf8ToWide(GetDefaultValue(feature));
  return result;
}

// Reads both sizes through ReadValue, which does not lead back here for those features. If both
// are defaults or they are equal there is no zoom to set, and the caller falls back to the default
// value.
bool CUICmd_Favorite::ReadZoomValue(const WString& name, WString& value, bool& isDefault) {
  WString paper;
  WString output;
  bool paperDefault = true;
  bool outputDefault = true;
  ReadValue(name, "PaperSize", paper, paperDefault);
  ReadValue(name, "OutputPaperSize", output, outputDefault);
  if ((paperDefault && outputDefault) || paper == output) return false;
  const LONG zoom = CPaperInfo::ComputeFitZoom(m_dataMgr->GetDeviceModelMgr(), WideToUtf8(paper), WideToUtf8(output));
  value = Utf8ToWide(IntToString(zoom));
  isDefault = false;
  return true;
}

// "Previous" is refused here although its values can be written: IsInList counts it as built-in,
// and ReadComment takes such comments from the description.
bool CUICmd_Favorite::WriteComment(const WString& name, const WString& comment) {
  if (!HasEntry(name) || IsInList(name)) return false;
  return CCurrentUserRegAccess(EntryPath(name)).SetString(kCommentValue, comment);
}

bool CUICmd_Favorite::ReadComment(const WString& name, WString& comment) {
  if (!HasEntry(name)) return false;
  if (IsInList(name)) return FavoriteOptionValue(name, "*Comment:", comment);
  return CCurrentUserRegAccess(EntryPath(name)).GetString(kCommentValue, comment);
}

// Compares with the display texts of all options, including those ReadDefaultList hides on a
// customized device. The first match wins.
bool CUICmd_Favorite::DisplayNameToOption(const WString& displayName, std::string& option) {
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*m_dataMgr, kListFeature, options, 0))) return false;
  for (const std::string& candidate : options) {
    WString text;
    if (GetOptionDisplayNameString(*m_dataMgr, kListFeature, candidate, text) && text == displayName) {
      option = candidate;
      return true;
    }
  }
  return false;
}

const std::vector<std::string>& CUICmd_Favorite::GetSavedFeatureList() { return m_savedFeatures; }

bool CUICmd_Favorite::CollectStoredFeatures(const WString& name, std::vector<std::string>& features) {
  if (!HasEntry(name)) return false;
  features.clear();
  const std::vector<std::string>& saved = GetSavedFeatureList();
  // For entries in the registry the result follows the order of the stored values; for the other
  // built-ins, further down, that of the saved features. Stored values whose names are not saved
  // features are passed over.
  if (!IsInList(name) || name == GetPreviousName()) {
    std::vector<WString> valueNames;
    CCurrentUserRegAccess(EntryPath(name)).EnumValueNames(valueNames);
    for (const WString& valueName : valueNames) {
      const std::string feature = WideToUtf8(valueName);
      if (std::find(saved.begin(), saved.end(), feature) != saved.end()) features.push_back(feature);
    }
    return true;
  }
  for (const std::string& feature : saved) {
    WString value;
    if (FavoriteOptionValue(name, "*" + feature + ":", value)) features.push_back(feature);
  }
  return true;
}

std::string CUICmd_Favorite::GetDefaultValue(const std::string& feature) {
  if (IsByteData(feature)) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    DWORD held = 0;
    // Called without a buffer, GetBinaryValue serves to learn how many bytes the value holds.
    if (FAILED(m_dataMgr->GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size)) ||
        data == nullptr || FAILED(m_dataMgr->GetBinaryValue(feature.c_str(), nullptr, &held)))
      return {};
    // The description may list more bytes than the feature holds: 12 listed and 8 held gives the
    // hex of the first 8, which is comparable with a saved value.
    return BytesToHex(data, std::min(size, held));
  }
  std::string value;
  return FirstValue(feature, "DefaultOption", value) ? value : std::string();
}

bool CUICmd_Favorite::IsDefaultValue(const std::string& feature, const WString& value) {
  // A comparison of texts, not of numbers: "01" is not the default when the default is "1".
  return value == Utf8ToWide(GetDefaultValue(feature));
}

bool CUICmd_Favorite::ExcludeHeaderFooter(FeatureList& features) {
  ExcludeHeaderFooterFeatures(features);
  return true;
}

// Adds the twelve print and position features while the user may change them, which is the same
// condition under which ExcludeHeaderFooterFeatures takes them out. The font features are not
// added.
void CUICmd_Favorite::AddHeaderFooterFeatures(std::vector<std::string>& features) {
  std::string enabled;
  if (FAILED(m_dataMgr->GetOptionString("IsEnableChangeHF", enabled)) || enabled != "True") return;
  for (const HeaderFooterPair& pair : kHeaderFooterPairs)
    for (const char* feature : {pair.print, pair.position})
      if (std::find(features.begin(), features.end(), feature) == features.end()) features.push_back(feature);
}

void CUICmd_Favorite::MatchSolutions(const FavoriteValueReader& reader, CFinalSolutionsInfo& solutions,
                                     std::vector<std::string>& features) {
  bool changed = false;
  AddHeaderFooterSolutions(reader, solutions, features, changed);
}

// Compares a saved setting with the sheet and notes the header and footer features that differ in
// `changed`. Features the reader does not supply are skipped. `hasChanged` is set with each
// solution and is not cleared here.
void CUICmd_Favorite::AddHeaderFooterSolutions(const FavoriteValueReader& reader, CFinalSolutionsInfo& solutions,
                                               std::vector<std::string>& changed, bool& hasChanged) {
  std::string enabled;
  if (FAILED(m_dataMgr->GetOptionString("IsEnableChangeHF", enabled)) || enabled != "True") return;
  const auto current = [this](const std::string& feature) {
    WString value;
    GetOptionWide(*m_dataMgr, feature, value);
    return value;
  };
  const auto add = [&](const std::string& feature, const WString& value) {
    solutions.SetSolution(feature, WideToUtf8(value));
    hasChanged = true;
  };
  for (const HeaderFooterPair& pair : kHeaderFooterPairs) {
    WString print;
    if (!reader(pair.print, print)) continue;
    WString position;
    const bool hasPosition = reader(pair.position, position);
    const WString currentPosition = current(pair.position);
    if (print != current(pair.print)) {
      // When the printed item itself differs, its position is solved to the empty text, whatever
      // position was saved.
      add(pair.position, WString());
      changed.push_back(pair.print);
      if (hasPosition) changed.push_back(pair.position);
    } else if (hasPosition && position != currentPosition) {
      // The solution takes the sheet's current position, not the saved one; the saved value merely
      // shows that there is a difference.
      add(pair.position, currentPosition);
      changed.push_back(pair.print);
      changed.push_back(pair.position);
    } else if (!hasPosition && currentPosition != Utf8ToWide(GetDefaultValue(pair.position))) {
      // A missing position stands for the default, so a current position that differs from the
      // default counts as a change. Only the print feature is noted, since no position was saved.
      add(pair.position, currentPosition);
      changed.push_back(pair.print);
    }
  }
  for (const char* feature : kHeaderFooterFonts) {
    WString saved;
    if (!reader(feature, saved)) continue;
    WString now = current(feature);
    // An empty current font means the description's default font. Loading its name first keeps a
    // saved setting that names this font from being counted as different.
    if (now.empty() && std::string(feature) == "HFFont") m_dataMgr->LoadDescriptionString(kDefaultHeaderFooterFont, now);
    if (saved != now) {
      add(feature, now);
      changed.push_back(feature);
    }
  }
}

bool CUICmd_Favorite::CreateList(const WString& keyPath) {
  CCurrentUserRegAccess list(keyPath);
  if (list.KeyExists()) return false;
  // The per-printer key is made as every write below it makes it, with the
  // printer's attributes.
  const WString printerKey = keyPath.substr(0, keyPath.rfind(W('\\')));
  CreatePrinterUserKey(m_dataMgr->GetPrinter(), printerKey);
  if (!list.SetString(kDriverVersionValue, kDriverVersion)) return false;
  NameList builtIns;
  ReadDefaultList(builtIns);
  for (size_t i = 0; i < builtIns.size(); ++i)
    if (!WriteOrder(keyPath + W("\\") + WideToHex(builtIns[i]), i)) return false;
  return true;
}

// `keyPath` must be the command's own path, because ReadOrderedList, HasComment and ReorderEntries
// work on `m_keyPath`.
bool CUICmd_Favorite::UpgradeList(const WString& keyPath) {
  CCurrentUserRegAccess list(keyPath);
  if (!list.KeyExists()) return false;
  WString version;
  if (list.GetString(kDriverVersionValue, version) && version == kDriverVersion) return true;
  NameList names;
  ReadOrderedList(names);
  NameList builtIns;
  ReadDefaultList(builtIns);
  const auto isBuiltIn = [&](const WString& name) {
    return std::find(builtIns.begin(), builtIns.end(), name) != builtIns.end();
  };
  NameList kept;
  for (const WString& name : names) {
    // User entries survive the upgrade only with a comment; built-ins stay either way.
    if (HasComment(name) || isBuiltIn(name)) {
      kept.push_back(name);
    } else if (!list.DeleteKey(WideToHex(name).c_str())) {
      return false;
    }
  }
  ReorderEntries(kept);
  // Built-ins that are new to the list go behind the kept entries: with four kept and two missing
  // they get 4 and 5.
  size_t next = kept.size();
  for (const WString& builtIn : builtIns) {
    if (std::find(kept.begin(), kept.end(), builtIn) != kept.end()) continue;
    if (!WriteOrder(keyPath + W("\\") + WideToHex(builtIn), next++)) return false;
  }
  // The version is written last, so an upgrade that stopped early is run again by the next
  // command.
  return list.SetString(kDriverVersionValue, kDriverVersion);
}

// Starts from every feature of the description and narrows the list step by step, in place. The
// order of the features stays that of the description.
void CUICmd_Favorite::CollectFeatures(std::vector<std::string>& features) {
  features.clear();
  std::list<std::string> names;
  GetFeatureNameList(*m_dataMgr, names);
  features.assign(names.begin(), names.end());
  ExcludeInvocationFeatures(features);
  KeepResettable(features);
  FilterBySheetKind(features);
  ExcludeExternalData(features);
  KeepMapped(features);
  std::string pdl;
  // WarningDisplaying is added after the filters because they may have removed it; on "RZL" it
  // belongs in the list regardless.
  if (SUCCEEDED(m_dataMgr->GetOptionString("PDLKind", pdl)) && pdl == "RZL" &&
      std::find(features.begin(), features.end(), "WarningDisplaying") == features.end())
    features.push_back("WarningDisplaying");
  // The security marking and every secret stay out of saved settings.
  std::erase(features, "Sealwright");
  std::erase_if(features, [this](const std::string& feature) { return IsPasswordFeature(feature); });
}

}  // namespace Otpf
