#pragma once
// One storage scope of feature values. The scope lays out its features from
// the description (or takes the layout from the feature data cache in printer
// data), keeps one slot object per feature over a data area that its owner
// attaches, and saves and loads the values as text. Loading is lazy: a load
// only selects the store by mode and marks the values unread; each value is
// fetched from that store the first time it is read. Which store a mode
// means is decided by the subclasses (PreservationStores.h).
//
// Modes: 0 printer data, 1 the user's per-printer key, 2 a saved setting,
// 4 the document-property file, 6 printer data and the user's key together,
// 7 nothing, 8 description defaults, 9 leaves the loaded values as they are.
//
// A scope is used by one thread at a time and holds no lock. Feature names
// and value texts are UTF-8 inside the scope and UTF-16 in every store.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>
#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/devmode/FeatureOnDevmode.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

inline constexpr DWORD kLoadModePrinterData = 0;
inline constexpr DWORD kLoadModeUser = 1;
inline constexpr DWORD kLoadModeSavedSetting = 2;
inline constexpr DWORD kLoadModeDocPropFile = 4;
inline constexpr DWORD kLoadModePrinterDataAndUser = 6;
inline constexpr DWORD kLoadModeNothing = 7;
inline constexpr DWORD kLoadModeDefaults = 8;
inline constexpr DWORD kLoadModeKeep = 9;

// Feature data cache values of the scopes: head of 8 bytes, then the
// descriptors. Older layouts were kept as 32-byte records without a head.
inline constexpr DWORD kCacheHeadSize = 8;
inline constexpr DWORD kOldLayoutRecordSize = 32;

// The scope properties that the owner sets before each load and save.
inline constexpr WCHAR kPropSettingName[] = W("SettingName");
inline constexpr WCHAR kPropDocPropFileName[] = W("DocPropFileName");
inline constexpr WCHAR kPropPrinterPreference[] = W("PrinterPreference");

// Descriptors of a cache value or of an older layout record block, checked so
// that they can be trusted over a data area: each type code known, each
// element size the type's, each slot inside the data size (the end of the
// last slot), no two slots overlapping, and each node a top-level "*Feature:"
// of the description (not checked when `description` is null). False, with
// the list empty, when any of them fails.
bool ParseCacheValue(const BYTE* data, DWORD size, CDeviceDescription_PlugIn* description,
                     std::vector<FeatureSlotDescriptor>& descriptors, DWORD* dataSize);
bool CheckSlotDescriptors(const std::vector<FeatureSlotDescriptor>& descriptors, CDeviceDescription_PlugIn* description,
                          DWORD dataSize);
// True when a cached block is in the current form (32-bit 0, then 16-bit 1).
bool IsCurrentCacheForm(const BYTE* data, DWORD size);

// A document-property file path that the scopes may use: a local drive path
// inside the current user's temporary folder that names an existing regular
// file, reached through no link. Applications and documents supply it.
bool IsAllowedDocPropFilePath(const WString& path);

class CPreservation {
 public:
  // Entries of an older layout by feature name; looked up by any text
  // without making a string.
  using EntryMap = std::map<std::string, std::unique_ptr<CFeatureOnDevmode>, std::less<>>;
  // The scope's own entries, sorted by feature name, the names in the
  // description's pool. The set is fixed once the scope is open: a sorted
  // array is all the look-up needs.
  struct NamedEntry {
    const char* name;
    std::unique_ptr<CFeatureOnDevmode> entry;
  };
  using EntryList = std::vector<NamedEntry>;

  // The core kind chooses which keyword map marks the core driver's
  // features; kCoreKindNotGiven takes the process-wide kind.
  explicit CPreservation(DWORD coreKind) : m_coreKind(coreKind) {}
  virtual ~CPreservation();
  CPreservation(const CPreservation&) = delete;
  CPreservation& operator=(const CPreservation&) = delete;

  virtual void SetPrinter(HANDLE printer) {
    m_printer = printer;
    m_userKeyLooked = false;
  }
  // Binds the description (first call), takes the layout from the cache or
  // builds it (writing the cache value when asked) and makes the entries.
  // False only when the layout cannot be built.
  virtual bool Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword,
                    const char* featureType, const char* featureProperty, bool writeCache);
  virtual void AddFeatureEntries(const FeatureSlotDescriptor* descriptors, DWORD count);
  virtual void WriteKeywordCache(HANDLE printer, const FeatureSlotDescriptor* descriptors, DWORD count);
  // Entries over an older layout, for carrying values over: `names` are the
  // scrambled feature names of the old layout in its order, `block` an old
  // cache value in either form.
  virtual bool CreateFeatureEntries(CDeviceDescription_PlugIn* description, const std::vector<std::string>& names,
                                    const BYTE* block, DWORD size);
  virtual bool IsFeatureInScope(CDeviceDescription_PlugIn* description, const char* keyword, const char* featureType,
                                const char* featureProperty, std::vector<DWORD>& features);
  virtual bool DescribeFeature(DWORD featureNode, FeatureSlotDescriptor& descriptor);
  virtual bool ReadDataType(DWORD featureNode, FeatureSlotDescriptor& descriptor);
  virtual bool ReadInputType(DWORD featureNode, FeatureSlotDescriptor& descriptor);
  virtual bool ReadSecurity(DWORD featureNode, FeatureSlotDescriptor& descriptor);
  virtual bool ReadOptionCount(DWORD featureNode, FeatureSlotDescriptor& descriptor);
  virtual bool ReadDMOrder(DWORD featureNode, FeatureSlotDescriptor& descriptor);
  virtual const WCHAR* GetCacheValueName(const char* keyword, const char* featureType, const char* featureProperty);
  virtual const WCHAR* GetCacheValueNameEx(const char* keyword, const char* featureType, const char* featureProperty);
  virtual bool BuildLayout(CDeviceDescription_PlugIn* description, const char* keyword, const char* featureType,
                           const char* featureProperty, std::vector<FeatureSlotDescriptor>& descriptors);
  virtual void ChangeState(DWORD mode);
  virtual bool ReleaseEntries();
  virtual void ReleaseEntryMap();
  virtual DWORD GetDataSize() const { return m_dataSize; }
  virtual DWORD GetOldDataSize() const { return m_oldDataSize; }
  virtual bool AttachBuffer(BYTE* area, DWORD size);
  virtual HRESULT SetFeatureText(BYTE* area, const char* name, const char* text);
  virtual HRESULT GetFeatureText(BYTE* area, const char* name, std::string& text);
  virtual void SaveValues(HANDLE printer, DWORD mode);
  virtual void LoadValues(HANDLE printer, DWORD mode, DWORD eventKind);
  virtual void SetEventKind(DWORD kind) { m_eventKind = kind; }
  virtual DWORD GetEventKind() const { return m_eventKind; }
  virtual DWORD GetFeatureState(const char* name);
  virtual DWORD GetFetchMark() const { return m_fetchMark; }
  virtual void ApplyCarriedValues() {}
  virtual bool GetDataTypeName(DWORD featureNode, std::string& name, DWORD& count);
  virtual const char* GetCachedAttribute(DWORD featureNode, const char* keyword);
  virtual HRESULT WriteEntryText(BYTE* area, CFeatureOnDevmode* entry, const char* text);
  virtual void InvalidateEntries();
  virtual void SetEntriesState(DWORD state);
  virtual bool StoreValue(DWORD mode, const std::string& name, const std::string& text);
  virtual bool FetchValue(DWORD mode, const std::string& name, std::string& text);
  virtual bool FillDescriptor(const std::string& name, const FeatureSlotDescriptor& record,
                              FeatureSlotDescriptor& descriptor);

  // Store primitives: a subkey of the store's root, a value name and a text.
  virtual bool ReadDocPropValue(const WString& section, const WString& name, WString& text);
  virtual bool ReadDocPropFileValue(const WString& section, const WString& name, WString& text);
  virtual bool ReadUserString(const WString& subKey, const WString& name, WString& text);
  virtual bool ReadUserStringOrDefault(const WString& subKey, const WString& name, WString& text);
  virtual bool ReadPrinterDataString(const WString& subKey, const WString& name, WString& text);
  virtual bool ReadDefaultText(const WString& name, WString& text);
  virtual bool WriteDocPropFileValue(const WString& section, const WString& name, const WString& text);
  virtual bool WriteUserString(const WString& subKey, const WString& name, const WString& text);
  virtual bool WriteMaskedBinary(const WString& subKey, const WString& name, const BYTE* bytes, DWORD count);
  virtual bool ReadMaskedBinary(const WString& subKey, const WString& name, DWORD* count, BYTE* buffer);
  virtual bool WritePrinterDataString(const WString& subKey, const WString& name, const WString& text);
  // The fixed one-byte mask of the masked binary values (its own inverse).
  static void MaskBytes(BYTE* bytes, DWORD count);
  // The slot object of a descriptor: an option index for a PickOne
  // feature, the value itself for any other.
  static std::unique_ptr<CFeatureOnDevmode> MakeEntry(const FeatureSlotDescriptor& descriptor,
                                                      CDeviceDescription_PlugIn* description);

  virtual void SortEntries(std::vector<FeatureSlotDescriptor>& descriptors);
  // Places the slots one after the other from the running total, which ends
  // as the data size. A slot whose offset or end would not fit the 16-bit
  // offset field is left out.
  virtual void AssignOffsets(DWORD& total, std::vector<FeatureSlotDescriptor>& descriptors);
  virtual void ReadFeatureText(DWORD mode, const std::string& name, CFeatureOnDevmode* entry);
  // Writes the carried texts (name -> text, scrambled for encrypted
  // entries), or each feature's default, into the attached area; empties the
  // map.
  virtual void ApplyValueTexts(std::map<std::string, std::string>& texts);
  virtual bool DeleteStaleData() { return false; }

  CFeatureOnDevmode* FindEntry(std::string_view name) const;
  // The same for a name ending in a zero, compared without measuring it.
  CFeatureOnDevmode* FindEntry(const char* name) const;
  void SetProperty(const WString& name, const WString& value) { m_properties[name] = value; }
  bool GetProperty(const WString& name, WString& value) const;
  void RemoveProperty(const WString& name) { m_properties.erase(name); }

  // Texts of the entries over the older layout that read a value from the
  // old data (at least the old data size), scrambled for encrypted entries.
  void ReadOldValueTexts(const BYTE* oldData, DWORD size, std::map<std::string, std::string>& texts);

  const std::vector<FeatureSlotDescriptor>& GetLayout() const { return m_layout; }
  CDeviceDescription_PlugIn* GetDescription() const { return m_description; }
  HANDLE GetPrinter() const { return m_printer; }
  DWORD GetLoadMode() const { return m_loadMode; }
  DWORD GetCoreKind() const { return ResolveCoreKind(m_coreKind); }
  const EntryList& GetEntries() const { return m_entries; }

 protected:
  // The byte-array entries keep their hexadecimal text as it is in the file.
  bool IsArrayEntry(const WString& name) const;
  // The document-property file's path when it is set and allowed.
  bool GetDocPropFilePath(WString& path) const;
  // ReadPrinterUserString with the per-printer key path looked up once until
  // the printer is set or the entries are invalidated again: every entry's
  // fetch would otherwise read (or, without one, try to make) the printer's
  // identity anew.
  bool ReadUserKeyString(const WString& subKey, const WString& name, WString& text);

  DWORD m_loadMode = kLoadModeNothing;
  EntryList m_entries;
  EntryMap m_oldEntries;
  HANDLE m_printer = nullptr;
  CDeviceDescription_PlugIn* m_description = nullptr;
  DWORD m_fetchMark = kValueUnread;
  // Whether the value of the current fetch is a description default.
  bool m_defaultFetched = false;
  BYTE* m_area = nullptr;
  DWORD m_areaSize = 0;
  DWORD m_oldDataSize = 65536;
  DWORD m_dataSize = 65536;
  std::map<WString, WString> m_properties;
  DWORD m_eventKind = kLoadNone;
  DWORD m_coreKind;
  std::vector<FeatureSlotDescriptor> m_layout;
  bool m_userKeyLooked = false;
  WString m_userKeyPath;  // empty: the printer has none
};

}  // namespace Otpf
