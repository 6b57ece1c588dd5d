/*
 * Keeps named printer features as typed slots in one attached data area and moves their values in
 * and out as text. Open takes the slot descriptors from a cached value that passes the checks, or
 * else builds them from the description, and adds them as entries sorted by name. The area must be
 * attached after that, since its size is checked against the total found by Open. Loading only
 * marks entries unread; the first read of an entry then fetches its text into the area. Values of
 * an older layout are carried over separately, as texts matched by feature name.
 */
#include "pf/devmode/Preservation.h"

#include "pf/devmode/DocPropFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "pf/common/LittleEndian.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/OtFile.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/common/Wipe.h"
#include "pf/description/AttributeCache.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/PrinterDriverSettings.h"

namespace Otpf {

namespace {

constexpr char kFeatureKeyword[] = "*Feature:";

// Ties a scope to the names of its cached descriptor value. The filter tells apart scopes that
// share a keyword, and a null older name means the scope has none.
struct CacheName {
  const char* keyword;
  const char* filter;  // "*Featuretype:" or "*FeatureProperty:" filter; null: none
  const WCHAR* current;
  const WCHAR* older;
};

constexpr CacheName kCacheNames[] = {
    {"OEMDM_MUST", nullptr, W("FeatureDataCache_Devmode"), nullptr},
    {"PRINTERDATA", nullptr, W("FeatureDataCache_PrinterData_Ex"), W("FeatureDataCache_PrinterData")},
    {"OEMDM", nullptr, W("FeatureDataCache_NonDev"), nullptr},
    {"TEMPORARY", nullptr, W("FeatureDataCache_Temp"), nullptr},
    {"EXTERNAL", "DOC_PROPERTY", W("FeatureDataCache_UserInfoDocProp"), nullptr},
    {"EXTERNAL", "PRINTER_PROPERTY", W("FeatureDataCache_UserInfoPrnProp"), nullptr},
    {"EXTERNAL", "POPUP", W("FeatureDataCache_UserInfoPopUp"), nullptr},
    {"EXTERNAL_PRINTERDATA", "DEVICE_OPTIONS", W("FeatureDataCache_UserDeviceOptions_Ex"),
     W("FeatureDataCache_UserDeviceOptions")},
    {"EXTERNAL_PRINTERDATA", "DEVICE_COMMUNICATION", W("FeatureDataCache_UserDeviceCommunication_Ex"),
     W("FeatureDataCache_UserDeviceCommunication")},
};

// Finds the row of a scope, or null when it has none, in which case Open neither reads nor writes
// a cached value. EXTERNAL with POPUP gives FeatureDataCache_UserInfoPopUp, while EXTERNAL without
// a feature type matches no row.
const CacheName* FindCacheName(const char* keyword, const char* featureType, const char* featureProperty) {
  if (keyword == nullptr) return nullptr;
  const std::string_view scope(keyword);
  // The keyword decides which argument counts: PRINTERDATA, for example, ignores both the type and
  // the property.
  const char* filter = scope == "EXTERNAL" ? featureType : scope == "EXTERNAL_PRINTERDATA" ? featureProperty : nullptr;
  for (const CacheName& name : kCacheNames) {
    if (scope != name.keyword) continue;
    // Both filters must be null or both given, so the strcmp below never sees a null pointer.
    if ((name.filter == nullptr) != (filter == nullptr)) continue;
    if (name.filter == nullptr || std::strcmp(name.filter, filter) == 0) return &name;
  }
  return nullptr;
}

// Fixed mask of the masked binary values; the same for writer and reader.
constexpr BYTE kBinaryMask = 0xA5;

// Whether a feature with these cached attributes belongs to the scope. The
// core driver holds the features mapped onto its own, except for the
// temporary scope.
bool IsInScope(const char* const* attributes, size_t coreGroup, const char* keyword, const char* featureType,
               const char* featureProperty) {
  using Cache = CAttributeCache_Singleton;
  const char* scope = attributes[Cache::kOEMDataType];
  if (scope == nullptr || std::strcmp(scope, keyword) != 0) return false;
  // A given property decides alone; the feature type is looked at only when no property is asked
  // for.
  if (featureProperty != nullptr) {
    // A feature that names no property counts as DEVICE_OPTIONS, just as one without a type counts
    // as DOC_PROPERTY below.
    const char* property = attributes[Cache::kFeatureProperty];
    if (std::strcmp(property != nullptr ? property : "DEVICE_OPTIONS", featureProperty) != 0) return false;
  } else if (featureType != nullptr) {
    const char* type = attributes[Cache::kFeaturetype];
    if (std::strcmp(type != nullptr ? type : "DOC_PROPERTY", featureType) != 0) return false;
  }
  return std::strcmp(keyword, "TEMPORARY") == 0 || attributes[coreGroup] == nullptr;
}

// Builds the key under which a scope's feature list is cached. POPUP becomes "=POPUP" and null an
// empty text. The core map keyword is part of the key because it decides which features are left
// out.
CAttributeCache_Singleton::ScopeKey ScopeKeyOf(const char* keyword, const char* featureType,
                                               const char* featureProperty, const char* coreMap) {
  // A filter given as an empty text is not the same as none.
  const auto filter = [](const char* text) { return text != nullptr ? std::string("=") + text : std::string(); };
  return {keyword, filter(featureType), filter(featureProperty), coreMap};
}

// Looks the node's own name up from the top and requires the search to lead back to the same node,
// so a second node of the same name fails.
bool IsTopLevelFeature(CDeviceDescription_PlugIn* description, DWORD node) {
  const char* name = description->GetValueAt(node);
  if (name == nullptr || *name == '\0') return false;
  DxdNodeRef found;
  return description->FindNodeByValue(nullptr, &found, kFeatureKeyword, name) == S_OK && found.index == node;
}

// The top-level features of the description: of each non-empty name, its
// first "*Feature:" node, in description order. Exactly the nodes for which
// IsTopLevelFeature holds.
bool FindTopLevelFeatures(CDeviceDescription_PlugIn* description, std::vector<DWORD>& nodes) {
  nodes.clear();
  std::vector<DxdNodeRef> all;
  // A failed search is reported instead of giving an empty list; CheckSlotDescriptors then tests
  // its nodes one by one.
  if (description->FindNodes(nullptr, kFeatureKeyword, all) != S_OK) return false;
  // A name given twice is one feature: its first node.
  std::unordered_set<std::string_view> seen;
  seen.reserve(all.size());
  nodes.reserve(all.size());
  for (const DxdNodeRef& node : all) {
    const char* name = description->GetValueAt(node.index);
    if (name != nullptr && *name != '\0' && seen.insert(name).second) nodes.push_back(node.index);
  }
  return true;
}

// Descriptors of an older layout: 32-byte records of which the type code,
// the element size, count and offset and the two flag bytes are used.
std::vector<FeatureSlotDescriptor> ParseOldRecords(const BYTE* data, DWORD size, bool& ok) {
  std::vector<FeatureSlotDescriptor> records;
  ok = true;
  // A tail shorter than a record is ignored: 70 bytes give two records and leave 6 bytes unread.
  for (DWORD at = 0; at + kOldLayoutRecordSize <= size; at += kOldLayoutRecordSize) {
    const BYTE* record = data + at;
    const DWORD elementSize = ReadLe32(record + 16);
    const DWORD count = ReadLe32(record + 20);
    const DWORD offset = ReadLe32(record + 24);
    // The descriptor holds the element size in one byte and the count and offset in 16 bits each.
    // Larger numbers would be cut off and point to another slot, so the whole block is refused.
    if (elementSize > 0xFF || count > 0xFFFF || offset > 0xFFFF) {
      ok = false;
      return {};
    }
    FeatureSlotDescriptor d;
    d.typeByte = static_cast<BYTE>(record[12] & kSlotTypeMask);
    // The masked type code could pass for a different valid type, so a code above the mask marks
    // the block as bad even though parsing goes on.
    if (record[12] > kSlotTypeMask) ok = false;
    // The two flag bytes become bits above the type code in typeByte; MakeEntry later chooses the
    // entry class by the first of them.
    if (record[28] != 0) d.typeByte |= kSlotPickOne;
    if (record[29] != 0) d.typeByte |= kSlotEncrypted;
    d.elementSize = static_cast<BYTE>(elementSize);
    d.count = static_cast<WORD>(count);
    d.offset = static_cast<WORD>(offset);
    records.push_back(d);
  }
  return records;
}

}  // namespace

// Cache values -----------------------------------------------------------------------------------------

bool IsCurrentCacheForm(const BYTE* data, DWORD size) {
  // The current form starts with the bytes 00 00 00 00 01 00. The size test comes first so that a
  // short value is not read past its end.
  return data != nullptr && size >= 6 && ReadLe32(data) == 0 && ReadLe16(data + 4) == 1;
}

// Accepts descriptors only when every slot has a known type with its proper element size, ends
// within dataSize and overlaps no other. With a description, the feature nodes must also be
// distinct top-level features.
bool CheckSlotDescriptors(const std::vector<FeatureSlotDescriptor>& descriptors, CDeviceDescription_PlugIn* description,
                          DWORD dataSize) {
  std::vector<std::pair<DWORD, DWORD>> spans;
  spans.reserve(descriptors.size());
  for (const FeatureSlotDescriptor& d : descriptors) {
    // This has to come before the next test, which uses the type code as a table index.
    if (d.DataType() >= kFeatureDataTypeCount) return false;
    if (d.elementSize != kFeatureDataTypes[d.DataType()].elementSize) return false;
    if (d.End() > dataSize) return false;
    // A slot of size zero covers no bytes and so cannot overlap; it is left out of the spans.
    if (d.SlotSize() > 0) spans.emplace_back(d.offset, d.End());
  }
  // Once sorted by start, comparing neighbours is enough: 0-4 and 4-8 pass because the end is
  // exclusive, while 0-4 and 3-6 fail.
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return false;
  // Callers pass null when the nodes come from another description and only the slots can be
  // judged, as CreateFeatureEntries does.
  if (description == nullptr) return true;
  // One slot per feature, each a top-level feature. The description's
  // top-level features are found once and kept with it.
  std::vector<DWORD> nodes;
  nodes.reserve(descriptors.size());
  for (const FeatureSlotDescriptor& d : descriptors) nodes.push_back(d.featureNode);
  std::sort(nodes.begin(), nodes.end());
  if (std::adjacent_find(nodes.begin(), nodes.end()) != nodes.end()) return false;
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  std::vector<DWORD> topLevel;
  // The list is kept in the process-wide cache. If it cannot be built, nothing is stored and each
  // node is looked up by name instead.
  if (!cache.LookupTopLevelFeatures(description, topLevel)) {
    if (!FindTopLevelFeatures(description, topLevel)) {
      return std::all_of(nodes.begin(), nodes.end(), [&](DWORD node) { return IsTopLevelFeature(description, node); });
    }
    cache.StoreTopLevelFeatures(description, topLevel);
  }
  // In description order, which is node order.
  if (!std::is_sorted(topLevel.begin(), topLevel.end())) std::sort(topLevel.begin(), topLevel.end());
  return std::all_of(nodes.begin(), nodes.end(),
                     [&](DWORD node) { return std::binary_search(topLevel.begin(), topLevel.end(), node); });
}

// Turns a cached value into descriptors. On failure the list is empty and dataSize is left
// untouched, so the caller can build the layout instead.
bool ParseCacheValue(const BYTE* data, DWORD size, CDeviceDescription_PlugIn* description,
                     std::vector<FeatureSlotDescriptor>& descriptors, DWORD* dataSize) {
  descriptors.clear();
  if (data == nullptr) return false;
  // Byte 6 gives the length of the header, where the records begin. A value too short to have that
  // byte gets its own size, at most 6, which the next test refuses.
  const DWORD head = size >= 7 ? data[6] : size;
  if (!IsCurrentCacheForm(data, size) || head < 7 || head > size) return false;
  for (DWORD at = head; at + FeatureSlotDescriptor::kBytes <= size; at += FeatureSlotDescriptor::kBytes)
    descriptors.push_back(FeatureSlotDescriptor::FromBytes(data + at));
  // AssignOffsets places slots in rising order, so the last record's end is the size of the whole
  // area. An earlier record that reaches beyond it fails the check below.
  const DWORD total = descriptors.empty() ? 0 : descriptors.back().End();
  if (!CheckSlotDescriptors(descriptors, description, total)) {
    descriptors.clear();
    return false;
  }
  if (dataSize != nullptr) *dataSize = total;
  return true;
}

// Document-property file ---------------------------------------------------------------------------------

bool IsAllowedDocPropFilePath(const WString& path) {
  // Scopes only read and write a file the driver made before: never create one.
  return IsUsableDocPropFilePath(path) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Scope ------------------------------------------------------------------------------------------------

CPreservation::~CPreservation() { ReleaseEntries(); }

// The pick-one bit comes from the *InputType: attribute for built layouts and from a flag byte for
// records of the older layout.
std::unique_ptr<CFeatureOnDevmode> CPreservation::MakeEntry(const FeatureSlotDescriptor& descriptor,
                                                            CDeviceDescription_PlugIn* description) {
  if ((descriptor.typeByte & kSlotPickOne) != 0)
    return std::make_unique<CFeatureOnDevmode_pickOne>(descriptor, description);
  return std::make_unique<CFeatureOnDevmode_any>(descriptor, description);
}

// Adds the features of one scope to this object. Repeated calls are possible: entries already held
// stay, and names met again are skipped.
bool CPreservation::Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword,
                         const char* featureType, const char* featureProperty, bool writeCache) {
  if (description == nullptr) return false;
  // The first call binds the description and starts the data size at zero. The binding lasts until
  // ReleaseEntries, and until then later calls work on the description bound first.
  if (m_description == nullptr) {
    m_description = description;
    m_dataSize = 0;
  }
  SetPrinter(printer);
  const WCHAR* cacheName = GetCacheValueNameEx(keyword, featureType, featureProperty);

  std::vector<FeatureSlotDescriptor> descriptors;
  bool fresh = true;
  if (cacheName != nullptr) {
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> cached =
        ReadFeatureDataCache(printer, cacheName, &size, m_description->GetStamp());
    DWORD dataSize = 0;
    // A value that cannot be trusted over the data area is built anew.
    if (cached != nullptr && ParseCacheValue(cached.get(), size, m_description, descriptors, &dataSize)) {
      m_dataSize = dataSize;
      fresh = false;
    }
  }
  if (fresh) {
    // New slots are placed after the bytes already counted in m_dataSize: with 12 bytes in use, a
    // 4-byte slot gets offset 12 and the size becomes 16.
    if (!BuildLayout(m_description, keyword, featureType, featureProperty, descriptors)) return false;
    if (writeCache && cacheName != nullptr) {
      std::vector<BYTE> bytes(descriptors.size() * FeatureSlotDescriptor::kBytes);
      for (size_t i = 0; i < descriptors.size(); ++i)
        descriptors[i].ToBytes(bytes.data() + i * FeatureSlotDescriptor::kBytes);
      WriteFeatureDataCache(printer, cacheName, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
  }
  AddFeatureEntries(descriptors.data(), static_cast<DWORD>(descriptors.size()));
  // Runs only for a layout that was just built; descriptors taken from the cached value do not
  // pass through here.
  if (fresh) WriteKeywordCache(printer, descriptors.data(), static_cast<DWORD>(descriptors.size()));
  return true;
}

// Makes entries for names not held yet. m_entries is kept in name order for the binary search of
// FindEntry, while m_layout keeps the order of the descriptors. The entries hold the name pointers
// of the description, not copies, so those texts must stay valid as long as the entries do.
void CPreservation::AddFeatureEntries(const FeatureSlotDescriptor* descriptors, DWORD count) {
  const auto byName = [](const NamedEntry& a, const NamedEntry& b) { return std::strcmp(a.name, b.name) < 0; };
  // The first descriptor of a name makes its entry; a name already held or
  // met again later in the list is skipped.
  std::vector<std::pair<const char*, DWORD>> named;
  named.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    const char* name = m_description->GetValueAt(descriptors[i].featureNode);
    if (name == nullptr || *name == '\0' || FindEntry(name) != nullptr) continue;
    named.emplace_back(name, i);
  }
  // The sort must be stable, so that among equal names the earliest descriptor comes first and is
  // the one taken. For B, A, B the order becomes A(1), B(0), B(2): descriptors 0 and 1 are taken
  // and 2 is dropped.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
  std::vector<bool> taken(count, false);
  for (size_t k = 0; k < named.size(); ++k)
    if (k == 0 || std::strcmp(named[k - 1].first, named[k].first) != 0) taken[named[k].second] = true;
  // Marks where the entries held before end and the new ones begin. Both runs are sorted by name,
  // which the merge at the end needs.
  const size_t held = m_entries.size();
  m_entries.reserve(held + named.size());
  m_layout.reserve(m_layout.size() + named.size());
  for (const auto& [name, i] : named) {
    if (!taken[i]) continue;
    m_entries.push_back({name, MakeEntry(descriptors[i], m_description)});
  }
  for (DWORD i = 0; i < count; ++i)
    if (taken[i]) m_layout.push_back(descriptors[i]);
  // The new entries are already in name order.
  std::inplace_merge(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(held), m_entries.end(), byName);
}

void CPreservation::WriteKeywordCache(HANDLE, const FeatureSlotDescriptor*, DWORD) {}

// Makes entries for data written under an earlier layout, so that ReadOldValueTexts can read it.
// The block may have the current or the older record form, and names[i] belongs to record i. Open
// must have bound a description first: without one no name is found and the map stays empty,
// though the call still succeeds.
bool CPreservation::CreateFeatureEntries(CDeviceDescription_PlugIn* description,
                                         const std::vector<std::string>& names, const BYTE* block, DWORD size) {
  if (description == nullptr || block == nullptr) return false;
  std::vector<FeatureSlotDescriptor> records;
  if (IsCurrentCacheForm(block, size)) {
    const DWORD head = size >= 7 ? block[6] : size;
    if (head < 7 || head > size) return false;
    for (DWORD at = head; at + FeatureSlotDescriptor::kBytes <= size; at += FeatureSlotDescriptor::kBytes)
      records.push_back(FeatureSlotDescriptor::FromBytes(block + at));
  } else {
    bool ok = true;
    records = ParseOldRecords(block, size, ok);
    if (!ok) return false;
  }
  // Names and records are paired by position alone, so a differing count would give values to the
  // wrong features.
  if (records.size() != names.size()) return false;
  const DWORD oldSize = records.empty() ? 0 : records.back().End();
  // The old nodes mean nothing to this description: only the slots are
  // checked here, the names are looked up below.
  if (!CheckSlotDescriptors(records, nullptr, oldSize)) return false;
  // ReadOldValueTexts compares the data it is given with this size. It is set, and the old map
  // cleared, only after all checks, so a refused block leaves the earlier state as it was.
  m_oldDataSize = oldSize;
  ReleaseEntryMap();
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string name = DecodeScrambledText(names[i]);
    FeatureSlotDescriptor descriptor;
    // Names that decode to nothing, repeat an earlier one or are unknown to the present
    // description are skipped; the other records still get their entries.
    if (name.empty() || m_oldEntries.count(name) != 0 || !FillDescriptor(name, records[i], descriptor)) continue;
    m_oldEntries.emplace(name, MakeEntry(descriptor, description));
  }
  return true;
}

// Joins two sources: type, element size, count and offset stay those of the old record, because
// they describe the old data, while the node and the child positions come from the present
// description.
bool CPreservation::FillDescriptor(const std::string& name, const FeatureSlotDescriptor& record,
                                   FeatureSlotDescriptor& descriptor) {
  if (m_description == nullptr) return false;
  DxdNodeRef feature;
  if (m_description->FindNodeByValue(nullptr, &feature, kFeatureKeyword, name.c_str()) != S_OK) return false;
  FeatureSlotDescriptor positions;
  positions.featureNode = feature.index;
  // The result is not needed: a feature without options keeps the initial position, and its old
  // value can still be read.
  ReadOptionCount(feature.index, positions);
  ReadDMOrder(feature.index, positions);
  descriptor = record;
  descriptor.featureNode = feature.index;
  descriptor.defaultPos = positions.defaultPos;
  descriptor.orderPos = positions.orderPos;
  return true;
}

// Collects the old values as text by feature name. Data shorter than the old layout is not
// touched, since its last slots would lie beyond the end.
void CPreservation::ReadOldValueTexts(const BYTE* oldData, DWORD size, std::map<std::string, std::string>& texts) {
  if (oldData == nullptr || size < m_oldDataSize) return;
  for (const auto& [name, entry] : m_oldEntries) {
    std::string text;
    // A value that cannot be read gets no text, and ApplyValueTexts then falls back to the
    // default.
    if (!entry->ReadValueText(oldData, text)) continue;
    // Encrypted values are scrambled again, so the map does not hold them as plain text between
    // the two steps.
    texts[name] = entry->IsEncrypted() ? EncodeScrambledText(text) : std::move(text);
  }
}

// Writes the carried texts, or the default where a name has none, into the attached area, then
// empties the map. The state of the entries is not changed here.
void CPreservation::ApplyValueTexts(std::map<std::string, std::string>& texts) {
  for (const auto& [name, entry] : m_entries) {
    std::string text;
    const auto it = texts.find(name);
    if (it != texts.end()) {
      text = entry->IsEncrypted() ? DecodeScrambledText(it->second) : it->second;
    } else {
      // A default is plain text: only carried texts are scrambled.
      WString wide;
      // A feature with neither a carried text nor a default keeps the bytes that its slot already
      // has.
      if (!ReadDefaultText(Utf8ToWide(name), wide)) continue;
      text = WideToUtf8(wide);
    }
    WriteEntryText(nullptr, entry.get(), text.c_str());
  }
  texts.clear();
}

// Layout -----------------------------------------------------------------------------------------------

const char* CPreservation::GetCachedAttribute(DWORD featureNode, const char* keyword) {
  // Keywords known to the attribute cache are answered from it; others are read from the
  // description, with null when the feature lacks them.
  if (CAttributeCache_Singleton::IsCachedKeyword(keyword))
    return CAttributeCache_Singleton::GetInstance().GetAttribute(m_description, featureNode, keyword);
  const DxdNodeRef feature{nullptr, featureNode};
  const char* value = nullptr;
  DWORD size = 0;
  if (m_description == nullptr ||
      m_description->GetKeywordValue(&feature, &value, &size, keyword, 0) != S_OK) {
    return nullptr;
  }
  return value;
}

// Collects the feature nodes of a scope in description order. False means that no search was
// possible; a scope without features gives true and an empty list.
bool CPreservation::IsFeatureInScope(CDeviceDescription_PlugIn* description, const char* keyword,
                                     const char* featureType, const char* featureProperty,
                                     std::vector<DWORD>& features) {
  features.clear();
  if (description == nullptr || keyword == nullptr) return false;
  const bool unidrv = GetCoreKind() == kCoreKindUnidrv;
  const char* coreMap = unidrv ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
  // A description never changes: its scopes' features are found once per
  // process, not by every scope of every device model.
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  // Only the bound description uses the cache; for any other the features are searched anew and
  // nothing is stored.
  const bool kept = description == m_description;
  if (kept && cache.LookupScopeFeatures(description, ScopeKeyOf(keyword, featureType, featureProperty, coreMap),
                                        features)) {
    return true;
  }
  std::vector<DWORD> nodes;
  if (!kept || !cache.LookupTopLevelFeatures(description, nodes)) {
    if (!FindTopLevelFeatures(description, nodes)) return false;
    if (kept) cache.StoreTopLevelFeatures(description, nodes);
  }
  // One walk sorts the features into this scope and, when the description
  // is kept, into every scope of the settings too: each feature's
  // attributes are read once, not once per scope.
  const size_t coreGroup = unidrv ? CAttributeCache_Singleton::kGPDKeywordMap : CAttributeCache_Singleton::kPPDKeywordMap;
  const size_t others = kept ? kPreservationScopes.size() : 0;
  std::vector<std::vector<DWORD>> found(others);
  for (const DWORD node : nodes) {
    const char* attributes[CAttributeCache_Singleton::kGroups];
    if (m_description != nullptr) {
      cache.GetAttributes(m_description, node, attributes);
    } else {
      // With all attributes null, no feature matches a scope, so the result is an empty list and
      // not a failure.
      std::fill(std::begin(attributes), std::end(attributes), nullptr);
    }
    if (IsInScope(attributes, coreGroup, keyword, featureType, featureProperty)) features.push_back(node);
    for (size_t i = 0; i < others; ++i) {
      const PreservationScopeInfo& scope = kPreservationScopes[i];
      if (IsInScope(attributes, coreGroup, scope.keyword, scope.featureType, scope.featureProperty))
        found[i].push_back(node);
    }
  }
  for (size_t i = 0; i < others; ++i) {
    const PreservationScopeInfo& scope = kPreservationScopes[i];
    cache.StoreScopeFeatures(description, ScopeKeyOf(scope.keyword, scope.featureType, scope.featureProperty, coreMap),
                             found[i]);
  }
  // The scope asked for is stored on its own as well, since it need not be one of
  // kPreservationScopes.
  if (kept) cache.StoreScopeFeatures(description, ScopeKeyOf(keyword, featureType, featureProperty, coreMap), features);
  return true;
}

// A feature without *DataType: counts as one DWORD. Otherwise the first item is the type name and
// the second the element count.
bool CPreservation::GetDataTypeName(DWORD featureNode, std::string& name, DWORD& count) {
  name = "DWORD";
  count = 1;
  const char* value = GetCachedAttribute(featureNode, "*DataType:");
  if (value == nullptr) return true;
  std::vector<std::string> items;
  m_description->SplitList(value, items);
  name = items.empty() ? std::string() : items[0];
  UINT32 given = 0;
  // The count is taken only if it consists of digits and can be parsed: "12" gives 12, while "12x"
  // or a missing item leaves it at 1.
  if (items.size() > 1 && !items[1].empty() &&
      std::all_of(items[1].begin(), items[1].end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      ParseDecimalUInt(items[1].c_str(), &given)) {
    count = given;
  }
  return true;
}

// An unknown type name gives false, and DescribeFeature then fails, so the feature gets no slot.
bool CPreservation::ReadDataType(DWORD featureNode, FeatureSlotDescriptor& descriptor) {
  std::string name;
  DWORD count = 1;
  GetDataTypeName(featureNode, name, count);
  const FeatureDataTypeInfo* type = FindFeatureDataType(name);
  if (type == nullptr) return false;
  descriptor.typeByte = type->code;
  descriptor.elementSize = type->elementSize;
  descriptor.count = static_cast<WORD>(count);
  return true;
}

bool CPreservation::ReadInputType(DWORD featureNode, FeatureSlotDescriptor& descriptor) {
  const char* value = GetCachedAttribute(featureNode, "*InputType:");
  if (value != nullptr && std::strcmp(value, "PickOne") == 0) descriptor.typeByte |= kSlotPickOne;
  return true;
}

bool CPreservation::ReadSecurity(DWORD featureNode, FeatureSlotDescriptor& descriptor) {
  const char* value = GetCachedAttribute(featureNode, "*Security:");
  if (value != nullptr && std::strcmp(value, "Encrypt") == 0) descriptor.typeByte |= kSlotEncrypted;
  return true;
}

// Stores the position among the feature's children of its *DefaultOption: node or, failing that,
// of an *Option: node. With the first child at node 40 and the match at 43, defaultPos is 3. A
// feature with neither fails and gets no slot when a layout is built.
bool CPreservation::ReadOptionCount(DWORD featureNode, FeatureSlotDescriptor& descriptor) {
  const DxdNodeRef feature{nullptr, featureNode};
  DxdNodeRef found;
  if (m_description->FindNode(&feature, &found, "*DefaultOption:", 0) != S_OK &&
      m_description->FindNode(&feature, &found, "*Option:", 0) != S_OK) {
    return false;
  }
  descriptor.defaultPos = static_cast<BYTE>(found.index - m_description->GetFirstChildIndex(&feature));
  return true;
}

// A feature without a *DMOrder: node gets position 0; that is no failure.
bool CPreservation::ReadDMOrder(DWORD featureNode, FeatureSlotDescriptor& descriptor) {
  const DxdNodeRef feature{nullptr, featureNode};
  DxdNodeRef found;
  descriptor.orderPos = 0;
  if (m_description->FindNode(&feature, &found, "*DMOrder:", 0) == S_OK)
    descriptor.orderPos = static_cast<BYTE>(found.index - m_description->GetFirstChildIndex(&feature));
  return true;
}

bool CPreservation::DescribeFeature(DWORD featureNode, FeatureSlotDescriptor& descriptor) {
  descriptor = FeatureSlotDescriptor{};
  descriptor.featureNode = featureNode;
  // The data type must be read first, because it assigns the whole type byte, while the input type
  // and security steps only add their flag bits to it.
  return ReadDataType(featureNode, descriptor) && ReadInputType(featureNode, descriptor) &&
         ReadSecurity(featureNode, descriptor) && ReadOptionCount(featureNode, descriptor) &&
         ReadDMOrder(featureNode, descriptor);
}

// Gives the earlier name of the cached value, which is null for scopes such as OEMDM;
// GetCacheValueNameEx gives the name that Open uses.
const WCHAR* CPreservation::GetCacheValueName(const char* keyword, const char* featureType,
                                              const char* featureProperty) {
  const CacheName* name = FindCacheName(keyword, featureType, featureProperty);
  return name != nullptr ? name->older : nullptr;
}

const WCHAR* CPreservation::GetCacheValueNameEx(const char* keyword, const char* featureType,
                                                const char* featureProperty) {
  const CacheName* name = FindCacheName(keyword, featureType, featureProperty);
  return name != nullptr ? name->current : nullptr;
}

bool CPreservation::BuildLayout(CDeviceDescription_PlugIn* description, const char* keyword,
                                const char* featureType, const char* featureProperty,
                                std::vector<FeatureSlotDescriptor>& descriptors) {
  descriptors.clear();
  // The descriptors come from the description alone: described once per
  // description and scope, then only ordered and placed by each scope.
  using Described = std::vector<FeatureSlotDescriptor>;
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  const bool kept = description != nullptr && keyword != nullptr && description == m_description;
  std::string keptName;
  std::shared_ptr<const Described> described;
  if (kept) {
    const auto key = ScopeKeyOf(keyword, featureType, featureProperty,
                                GetCoreKind() == kCoreKindUnidrv ? "*GPDKeywordMap:" : "*PPDKeywordMap:");
    keptName = "described " + std::get<0>(key) + "|" + std::get<1>(key) + "|" + std::get<2>(key) + "|" + std::get<3>(key);
    described = std::static_pointer_cast<const Described>(cache.LookupKept(description, keptName));
  }
  if (described != nullptr) {
    descriptors = *described;
  } else {
    std::vector<DWORD> features;
    if (!IsFeatureInScope(description, keyword, featureType, featureProperty, features)) return false;
    for (DWORD node : features) {
      FeatureSlotDescriptor descriptor;
      // A feature that cannot be described is left out, and the rest of the scope is still laid
      // out.
      if (DescribeFeature(node, descriptor)) descriptors.push_back(descriptor);
    }
    // Stored before sorting and placing, because the order and offsets depend on this object and
    // on its m_dataSize, while the descriptions can be shared.
    if (kept) cache.StoreKept(description, keptName, std::make_shared<const Described>(descriptors));
  }
  SortEntries(descriptors);
  AssignOffsets(m_dataSize, descriptors);
  return true;
}

void CPreservation::SortEntries(std::vector<FeatureSlotDescriptor>&) {}

// Places the slots one after another from total on, which grows along. From 0, sizes 4, 2 and 6
// get offsets 0, 4 and 6, and the total becomes 12. A slot that does not fit is dropped, but a
// smaller later one may still be placed: at 65530 a size of 8 is skipped and a size of 4 fits.
void CPreservation::AssignOffsets(DWORD& total, std::vector<FeatureSlotDescriptor>& descriptors) {
  std::vector<FeatureSlotDescriptor> placed;
  placed.reserve(descriptors.size());
  for (FeatureSlotDescriptor& descriptor : descriptors) {
    // The offset field has 16 bits: a slot beyond it would overlap others.
    if (total + descriptor.SlotSize() > 0xFFFF) continue;
    descriptor.offset = static_cast<WORD>(total);
    total += descriptor.SlotSize();
    placed.push_back(descriptor);
  }
  descriptors = std::move(placed);
}

// Entries ----------------------------------------------------------------------------------------------

CFeatureOnDevmode* CPreservation::FindEntry(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, [](const NamedEntry& entry, const char* wanted) {
    return std::strcmp(entry.name, wanted) < 0;
  });
  return it != m_entries.end() && std::strcmp(it->name, name) == 0 ? it->entry.get() : nullptr;
}

// Searches the same list, which was sorted with strcmp. That works because string_view also
// compares chars as unsigned bytes, so both orders agree.
CFeatureOnDevmode* CPreservation::FindEntry(std::string_view name) const {
  const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                   [](const NamedEntry& entry, std::string_view wanted) { return entry.name < wanted; });
  return it != m_entries.end() && it->name == name ? it->entry.get() : nullptr;
}

bool CPreservation::GetProperty(const WString& name, WString& value) const {
  const auto it = m_properties.find(name);
  if (it == m_properties.end()) return false;
  value = it->second;
  return true;
}

void CPreservation::ReleaseEntryMap() { m_oldEntries.clear(); }

// Drops the entries and unbinds the description, so the next Open starts again with a data size of
// zero. Returns whether a description was bound.
bool CPreservation::ReleaseEntries() {
  m_entries.clear();
  m_layout.clear();
  const bool bound = m_description != nullptr;
  m_description = nullptr;
  ReleaseEntryMap();
  return bound;
}

// Holds the pointer without copying, so the area must outlive its use here. The size is compared
// with the layout only at this point, so all scopes should be opened before. A refused area leaves
// the earlier one attached.
bool CPreservation::AttachBuffer(BYTE* area, DWORD size) {
  if (area == nullptr || size < m_dataSize) return false;
  m_area = area;
  m_areaSize = size;
  return true;
}

// A given area goes first, and null means the attached one. The entry's state is left alone;
// callers set it according to where the text came from.
HRESULT CPreservation::WriteEntryText(BYTE* area, CFeatureOnDevmode* entry, const char* text) {
  BYTE* target = area != nullptr ? area : m_area;
  if (entry == nullptr || text == nullptr || target == nullptr) return E_FAIL;
  return entry->SetValueText(target, text) ? S_OK : E_FAIL;
}

HRESULT CPreservation::SetFeatureText(BYTE* area, const char* name, const char* text) {
  if (name == nullptr) return E_FAIL;
  CFeatureOnDevmode* entry = FindEntry(name);
  const HRESULT hr = WriteEntryText(area, entry, text);
  // An entry marked as set is no longer unread, so GetFeatureText does not fetch a stored value
  // over the new one.
  if (SUCCEEDED(hr)) entry->SetState(kValueSet);
  return hr;
}

HRESULT CPreservation::GetFeatureText(BYTE* area, const char* name, std::string& text) {
  if (name == nullptr) return E_FAIL;
  const BYTE* source = area != nullptr ? area : m_area;
  if (source == nullptr) return E_FAIL;
  CFeatureOnDevmode* entry = FindEntry(name);
  if (entry == nullptr) return E_FAIL;
  // Only an unread entry goes to the store. If nothing is found, it stays unread: the text then
  // comes from the bytes already in the slot, and the next call tries again.
  if (entry->GetState() == kValueUnread) ReadFeatureText(m_loadMode, name, entry);
  return entry->ReadValueText(source, text) ? S_OK : E_FAIL;
}

// An unknown name gives the same answer as an entry not yet read.
DWORD CPreservation::GetFeatureState(const char* name) {
  CFeatureOnDevmode* entry = name != nullptr ? FindEntry(name) : nullptr;
  return entry != nullptr ? entry->GetState() : kValueUnread;
}

// Makes the next read of each entry fetch again and the user key path be looked up anew. The bytes
// in the area stay until then.
void CPreservation::InvalidateEntries() {
  m_userKeyLooked = false;
  SetEntriesState(kValueUnread);
}

void CPreservation::SetEntriesState(DWORD state) {
  for (auto& [name, entry] : m_entries) entry->SetState(state);
}

// Fetches one value and writes it into the attached area. The entry changes state only if both
// steps succeed, so after a failure a later read tries again.
void CPreservation::ReadFeatureText(DWORD mode, const std::string& name, CFeatureOnDevmode* entry) {
  std::string text;
  // Declared after the text, so it is destroyed first and can still wipe it on every way out,
  // including the early return.
  const CWipeOnExit wipeText(text);
  // ReadDefaultText may set this during the fetch. It is cleared beforehand so that a default of
  // an earlier entry does not keep this value from being unscrambled.
  m_defaultFetched = false;
  if (!FetchValue(mode, name, text)) return;
  if (m_fetchMark != kValueFromDefault) m_fetchMark = kValueLoaded;
  // Stores keep secrets scrambled; a description default is plain text.
  std::string plain;
  const CWipeOnExit wipePlain(plain);
  const bool scrambled = entry->IsEncrypted() && !m_defaultFetched;
  if (scrambled) plain = DecodeScrambledText(text);
  if (SUCCEEDED(WriteEntryText(nullptr, entry, (scrambled ? plain : text).c_str()))) entry->SetState(m_fetchMark);
}

// Hands each readable value to StoreValue. Entries still unread are fetched first, under the held
// load mode and not the mode given here, which applies only to storing. One failed read or store
// does not stop the others.
void CPreservation::SaveValues(HANDLE printer, DWORD mode) {
  SetPrinter(printer);
  for (const auto& [name, entry] : m_entries) {
    std::string text;
    const CWipeOnExit wipe(text);
    if (FAILED(GetFeatureText(nullptr, name, text))) continue;
    if (entry->IsEncrypted())
      StoreValue(mode, name, EncodeScrambledText(text));
    else
      StoreValue(mode, name, text);
  }
}

// Reads no values itself: it sets the printer and mode, and GetFeatureText fetches later. An
// upgrade drops what was read even if the mode stays the same, which ChangeState alone would not
// do.
void CPreservation::LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) {
  if (eventKind == kLoadUpgrade) {
    InvalidateEntries();
    m_fetchMark = kValueUnread;
  }
  SetPrinter(printer);
  ChangeState(mode);
}

void CPreservation::ChangeState(DWORD mode) {
  if (mode == kLoadModeKeep) return;
  // Staying in the same mode keeps the values already read, except for the saved setting, which is
  // read again each time.
  if (mode != m_loadMode || mode == kLoadModeSavedSetting) InvalidateEntries();
  m_loadMode = mode;
}

bool CPreservation::StoreValue(DWORD, const std::string&, const std::string&) { return false; }

// Finds nothing, so ReadFeatureText leaves the entry unread and its bytes in the area unchanged.
bool CPreservation::FetchValue(DWORD, const std::string&, std::string&) { return false; }

// Store primitives -------------------------------------------------------------------------------------

bool CPreservation::ReadPrinterDataString(const WString& subKey, const WString& name, WString& text) {
  // The qualifier is needed to reach the namespace function, because the plain name would find
  // this member.
  if (Otpf::ReadPrinterDataString(m_printer, subKey.c_str(), name.c_str(), text)) return true;
  return ReadDefaultText(name, text);
}

// The key path is looked up once and kept. A failed lookup is kept too, as an empty path, so
// further reads fail at once until InvalidateEntries or a write allows a new try.
bool CPreservation::ReadUserKeyString(const WString& subKey, const WString& name, WString& text) {
  if (!m_userKeyLooked) {
    if (!GetPrinterUserKeyPath(m_printer, m_userKeyPath)) m_userKeyPath.clear();
    m_userKeyLooked = true;
  }
  return !m_userKeyPath.empty() && ReadUserStringAt(m_userKeyPath, subKey, name, text);
}

// Asks the user's key first, then the printer data and finally the description's default, which
// ReadPrinterDataString adds.
bool CPreservation::ReadUserString(const WString& subKey, const WString& name, WString& text) {
  if (ReadUserKeyString(subKey, name, text)) return true;
  return ReadPrinterDataString(subKey, name, text);
}

// Unlike ReadUserString, this passes over the printer data and goes straight from the user's key
// to the default.
bool CPreservation::ReadUserStringOrDefault(const WString& subKey, const WString& name, WString& text) {
  if (ReadUserKeyString(subKey, name, text)) return true;
  return ReadDefaultText(name, text);
}

// Besides the text, this leaves two marks for ReadFeatureText: the value came from the default,
// and it must not be unscrambled. Without an entry or a default, the text and marks stay as they
// were.
bool CPreservation::ReadDefaultText(const WString& name, WString& text) {
  CFeatureOnDevmode* entry = FindEntry(WideToUtf8(name));
  std::string value;
  if (entry == nullptr || !entry->GetDefaultText(value)) return false;
  text = Utf8ToWide(value);
  m_fetchMark = kValueFromDefault;
  m_defaultFetched = true;
  return true;
}

bool CPreservation::IsArrayEntry(const WString& name) const {
  const CFeatureOnDevmode* entry = FindEntry(WideToUtf8(name));
  return entry != nullptr && entry->IsArray();
}

// True only if the property names a usable file that already exists; otherwise reads go to the
// user's strings and writes fail.
bool CPreservation::GetDocPropFilePath(WString& path) const {
  return GetProperty(kPropDocPropFileName, path) && !path.empty() && IsAllowedDocPropFilePath(path);
}

bool CPreservation::ReadDocPropValue(const WString& section, const WString& name, WString& text) {
  return ReadDocPropFileValue(section, name, text);
}

bool CPreservation::ReadDocPropFileValue(const WString& section, const WString& name, WString& text) {
  WString path;
  if (!GetDocPropFilePath(path)) return ReadUserString(section, name, text);
  // The size in bytes is at least the number of characters, so it is enough as a buffer length. An
  // empty file still gets 9 characters, and "NoData" with its terminator needs 7.
  const DWORD fileSize = GetFileSizeOfPath(path.c_str());
  // Room for the whole file, and at least for the answer "NoData".
  std::vector<WCHAR> buffer(std::max<DWORD>(fileSize, 8) + 1, 0);
  // The key in the file is the feature name in hex. A missing section or key gives "NoData", which
  // sends the read on to the user's strings.
  const DWORD length = GetPrivateProfileStringW(section.c_str(), WideToHex(name).c_str(), W("NoData"),
                                                buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  const WString value(buffer.data(), length);
  if (fileSize == 0 || value == W("NoData")) return ReadUserString(section, name, text);
  // Array values stand in the file as they are, others in hex. WriteDocPropFileValue makes the
  // same choice, and the two must stay in step.
  text = IsArrayEntry(name) ? value : HexToWide(value);
  return true;
}

// Has no other place to write to: without an allowed file it returns false and stores nothing.
bool CPreservation::WriteDocPropFileValue(const WString& section, const WString& name, const WString& text) {
  WString path;
  if (!GetDocPropFilePath(path)) return false;
  const WString value = IsArrayEntry(name) ? text : WideToHex(text);
  return WritePrivateProfileStringW(section.c_str(), WideToHex(name).c_str(), value.c_str(), path.c_str()) != FALSE;
}

bool CPreservation::WriteUserString(const WString& subKey, const WString& name, const WString& text) {
  // A write may make the printer's identity that a read found missing.
  if (m_userKeyPath.empty()) m_userKeyLooked = false;
  return WritePrinterUserString(m_printer, subKey, name, text);
}

bool CPreservation::WritePrinterDataString(const WString& subKey, const WString& name, const WString& text) {
  return Otpf::WritePrinterDataString(m_printer, subKey.c_str(), name.c_str(), text);
}

// XOR with the same mask undoes itself, so one method serves both ways: 0x01 becomes 0xA4, and
// 0xA4 becomes 0x01 again.
void CPreservation::MaskBytes(BYTE* bytes, DWORD count) {
  for (DWORD i = 0; i < count; ++i) bytes[i] ^= kBinaryMask;
}

// Masks a copy, so the caller's bytes stay readable. An empty value is refused and not stored.
bool CPreservation::WriteMaskedBinary(const WString& subKey, const WString& name, const BYTE* bytes, DWORD count) {
  if (bytes == nullptr || count == 0) return false;
  std::vector<BYTE> masked(bytes, bytes + count);
  MaskBytes(masked.data(), count);
  return WritePrinterDataBinaryFrom(m_printer, subKey.c_str(), name.c_str(), masked.data(), count);
}

// Here count is the exact size expected and is not changed. The buffer must have room for that
// many bytes and is written only when the stored value has just that size.
bool CPreservation::ReadMaskedBinary(const WString& subKey, const WString& name, DWORD* count, BYTE* buffer) {
  if (count == nullptr || buffer == nullptr || *count == 0) return false;
  std::vector<BYTE> stored;
  if (!ReadPrinterDataBinary(m_printer, subKey.c_str(), name.c_str(), stored)) return false;
  if (stored.empty() || stored.size() != *count) return false;
  std::memcpy(buffer, stored.data(), *count);
  MaskBytes(buffer, *count);
  return true;
}

}  // namespace Otpf
