/*
 * Locates a printer feature's stored value and reads or changes it directly in the devmode, or
 * reads it from printer data. LoadFeatureLayouts must run first: it fills the three layouts that
 * the getters and setters search by feature name, either from the cached tables or from the
 * description. Reads then try a customised lock, the private devmode, printer data, the public
 * devmode fields and last the core driver's own options. Writes check the lock first and reach
 * public fields, core options or the private devmode, but not printer data. The layouts, the
 * package bytes and the customised answer are kept in the object between calls, so package values
 * are as fresh as the last load.
 */
#include "pf/devmode/DMLiteAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include <prcomoem.h>
#include "pf/common/LittleEndian.h"
#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/description/AttributeCache.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/devmode/Preservation.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DeviceModel_public.h"

namespace Otpf {

namespace {

constexpr char kFeature[] = "*Feature:";
constexpr char kOption[] = "*Option:";
constexpr char kDefaultOptionKey[] = "*DefaultOption:";
constexpr char kCustomizedDefault[] = "*CustomizedDefault:";
constexpr char kGpdMap[] = "*GPDKeywordMap:";
constexpr char kPpdMap[] = "*PPDKeywordMap:";
constexpr char kDdmMap[] = "*DdmMap:";

// The feature attributes read from the description.
constexpr const char* kFeatureAttributes[] = {kDefaultOptionKey, kCustomizeFlag, kGpdMap, kPpdMap, kCustomizedDefault};
// The option attributes read from the description.
constexpr const char* kOptionAttributes[] = {kGpdMap, kDdmMap, kPpdMap};

// The printer data key that holds the driver settings package and also the older values, stored as
// one string per feature name.
constexpr WCHAR kDriverSettings[] = W("DriverSettings");

// The layout tables, and the masked package that the value store writes
// with each printer-data layout (none for the private devmode's).
struct LayoutTable {
  const WCHAR* cacheName;
  const WCHAR* packageSubKey;
  const WCHAR* packageName;
};
// Indexed by the four table numbers below, which also index m_packages. A new row needs a number
// here, a slot in m_packages and a read in LoadFeatureLayouts.
constexpr LayoutTable kLayoutTables[] = {
    {W("FeatureDataCache_Devmode"), nullptr, nullptr},
    {W("FeatureDataCache_PrinterData_Ex"), kDriverSettings, W("PackageData_DriverSettings_Ex")},
    {W("FeatureDataCache_UserDeviceOptions_Ex"), W("DriverSettings\\DeviceOptions"), W("PackageData_DeviceOptions_Ex")},
    {W("FeatureDataCache_UserDeviceCommunication_Ex"), W("DriverSettings\\DeviceCommunication"),
     W("PackageData_DeviceCommunication_Ex")},
};
// These numbers are positions in kLayoutTables and must change together with its rows.
constexpr int kDevmodeTable = 0;
constexpr int kPrinterDataTable = 1;
constexpr int kUserOptionsTable = 2;
constexpr int kUserCommunicationTable = 3;

// Where a feature goes when the tables cannot be used.
struct ScopeRule {
  const char* dataType;
  bool printerData;   // else the private devmode
  bool userDataOnly;  // only with the user's device settings
};
// A data type without a row here gets no place in the private devmode or printer data layouts.
// "PUBDM" is handled apart in AddDescriptionLayouts, because public fields are listed whether or
// not the tables are used.
constexpr ScopeRule kScopeRules[] = {
    {"OEMDM_MUST", false, false},
    {"PRINTERDATA", true, false},
    {"EXTERNAL_PRINTERDATA", true, true},
};


}  // namespace

CDMLiteAccess::CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* devmode,
                             BYTE* featureArea, IPrintCoreHelper* coreHelper, DWORD coreKind)
    : m_devmode(devmode),
      m_featureArea(featureArea),
      m_description(description),
      m_printer(printer),
      m_coreHelper(coreHelper),
      m_coreKind(coreKind) {}

CDMLiteAccess::~CDMLiteAccess() = default;

// Appends to the layout rather than replacing it, since three tables share the printer data
// layout. A failure part way leaves the entries added so far, so the caller has to clear the
// layout when this returns false.
bool CDMLiteAccess::ReadLayoutTable(int table, std::vector<FeatureLayoutEntry>& layout) {
  if (m_description == nullptr) return false;
  DWORD size = 0;
  // The description's stamp goes along so that a table written for another description is not
  // taken for this one.
  const std::unique_ptr<BYTE[]> data =
      ReadFeatureDataCache(m_printer, kLayoutTables[table].cacheName, &size, m_description->GetStamp());
  if (data == nullptr) return false;
  // A table is outside input, checked as the value store checks it: every
  // entry a feature of this description with a known type, the slots inside
  // the data and apart. One entry that fails makes the whole table unusable;
  // skipping it would move every later place.
  std::vector<FeatureSlotDescriptor> descriptors;
  DWORD dataSize = 0;
  if (!ParseCacheValue(data.get(), size, m_description, descriptors, &dataSize)) return false;
  // Set before the entries are checked. When one of them fails, LoadFeatureLayouts resets the
  // package, so this size does not outlive a rejected table.
  m_packages[table].dataSize = dataSize;
  layout.reserve(layout.size() + descriptors.size());
  for (const FeatureSlotDescriptor& descriptor : descriptors) {
    const char* name = m_description->GetValueAt(descriptor.featureNode);
    DxdNodeRef first;
    // Looking the name up again must lead back to the same node. If the description gives a name
    // twice, an entry for the second node is refused, because lookups by name elsewhere would find
    // the first one.
    if (name == nullptr || *name == '\0' || m_description->FindNodeByValue(nullptr, &first, kFeature, name) != S_OK ||
        first.index != descriptor.featureNode)
      return false;
    FeatureLayoutEntry entry;
    entry.key.index = descriptor.featureNode;
    entry.name = name;
    entry.size = descriptor.SlotSize();
    entry.offset = descriptor.offset;
    entry.slot = descriptor;
    // Entries of the private devmode table keep package -1, so ReadPackageOption turns them down.
    if (kLayoutTables[table].packageName != nullptr) entry.package = table;
    layout.push_back(std::move(entry));
  }
  return true;
}

namespace {

// What the layouts need of each feature of a description, in the
// description's order; the same for every access to it, so kept with it
// (its texts are the description's).
struct DescriptionFeature {
  FeatureLayoutEntry entry;
  // The empty text matches no scope rule and not "PUBDM", so a feature without "*OEMDataType:" is
  // placed in no layout.
  const char* dataType = "";
  bool coreFeature = false;
};
using DescriptionFeatures = std::vector<DescriptionFeature>;

// The slot the value store gives a feature, from its "*DataType:" (the
// leading type name), size, "*InputType:" and "*Security:"; an element
// size of 0 when the type is none the store knows.
FeatureSlotDescriptor DescribeSlot(DWORD node, const std::string& declared, DWORD size, const char* inputType,
                                   const char* security) {
  // Starts with an element size of 0, so returning it early tells the caller that the type is
  // unknown.
  FeatureSlotDescriptor slot;
  // Counts the leading capitals A to Z, so a declaration such as "CHAR(8)" is looked up as "CHAR".
  size_t letters = 0;
  while (letters < declared.size() && declared[letters] >= 'A' && declared[letters] <= 'Z') ++letters;
  const FeatureDataTypeInfo* type = FindFeatureDataType(std::string_view(declared).substr(0, letters));
  // The zero check must stay ahead of the remainder and the division. The size has to be a whole
  // number of elements: 8 bytes of a 4 byte type give a count of 2, while 6 bytes are refused. The
  // last test keeps the count inside the WORD that holds it.
  if (type == nullptr || type->elementSize == 0 || size % type->elementSize != 0 ||
      size / type->elementSize > 0xFFFF)
    return slot;
  slot.featureNode = node;
  slot.count = static_cast<WORD>(size / type->elementSize);
  slot.elementSize = type->elementSize;
  slot.typeByte = type->code;
  // The flags share a byte with the type code, so they are added by OR once the code is in place.
  if (inputType != nullptr && std::strcmp(inputType, "PickOne") == 0) slot.typeByte |= kSlotPickOne;
  if (security != nullptr && std::strcmp(security, "Encrypt") == 0) slot.typeByte |= kSlotEncrypted;
  return slot;
}

// Gives an empty list, not null, when the description has no features. The entries point at the
// description's texts and must not be used after it is gone.
std::shared_ptr<const DescriptionFeatures> ReadDescriptionFeatures(CDeviceDescription_PlugIn* description,
                                                                   const char* coreMap) {
  auto features = std::make_shared<DescriptionFeatures>();
  std::vector<DxdNodeRef> nodes;
  if (description->FindNodes(nullptr, kFeature, nodes) != S_OK) return features;
  features->reserve(nodes.size());
  for (const DxdNodeRef& node : nodes) {
    const char* name = nullptr;
    if (description->GetValue(&node, &name, nullptr) != S_OK || name == nullptr) continue;
    // A name given twice is one feature: its first node, as the value store
    // lays it out.
    DxdNodeRef first;
    if (description->FindNodeByValue(nullptr, &first, kFeature, name) != S_OK || first.index != node.index) continue;
    // The first value of each, as the description holds it (null: none).
    const char* const keywords[] = {"*OEMDataType:", coreMap, "*DataType:", "*DMOrder:", "*InputType:", "*Security:"};
    const char* values[std::size(keywords)] = {};
    // Fills the values in the order of the keywords. The names bound on the next line follow that
    // same order, so a keyword added or moved here must be added or moved there as well.
    description->GetFirstValues(&node, keywords, std::size(keywords), values);
    const auto [dataType, coreName, declared, order, inputType, security] = values;
    DescriptionFeature feature;
    if (dataType != nullptr) feature.dataType = dataType;
    // The core driver keeps the features mapped onto its own; the value
    // store leaves them out of its areas, and so must the places computed
    // here, or every later offset would differ from the stored ones.
    feature.coreFeature = coreName != nullptr;
    // A feature that declares no "*DataType:" counts as a DWORD, both for its size and for its
    // slot below.
    const DWORD size = GetDataTypeSize(declared != nullptr ? declared : "DWORD");
    // The offset stays 0 here. It depends on which features share the area and on their order,
    // which only LoadFeatureLayouts knows.
    feature.entry = FeatureLayoutEntry{order != nullptr ? order : "", name, node, size, 0};
    feature.entry.slot = DescribeSlot(node.index, declared != nullptr ? declared : "DWORD", size, inputType, security);
    features->push_back(feature);
  }
  // The list is kept in the cache after this call, so the spare capacity is given back.
  features->shrink_to_fit();
  return features;
}

}  // namespace

// With fresh tables only the public layout is filled here, as the other two are already complete.
// Otherwise all three come from the description, and core features are left out of the private and
// printer data ones.
void CDMLiteAccess::AddDescriptionLayouts(bool tablesFresh, bool withUserData) {
  // Kept apart per keyword map: one process may serve both cores.
  const std::string keptName = std::string("layout features ") + CoreMapKeyword();
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  // The cast is not checked at run time, so nothing but a DescriptionFeatures list may be stored
  // under this name.
  auto features = std::static_pointer_cast<const DescriptionFeatures>(cache.LookupKept(m_description, keptName));
  if (features == nullptr) {
    features = ReadDescriptionFeatures(m_description, CoreMapKeyword());
    cache.StoreKept(m_description, keptName, features);
  }
  for (const DescriptionFeature& feature : *features) {
    if (!tablesFresh && !feature.coreFeature) {
      for (const ScopeRule& rule : kScopeRules) {
        // "EXTERNAL_PRINTERDATA" features are passed over unless the caller asked for the user's
        // device settings, just as their two tables are then not read.
        if (std::strcmp(feature.dataType, rule.dataType) != 0 || (rule.userDataOnly && !withUserData)) continue;
        (rule.printerData ? m_printerDataLayout : m_devmodeLayout).push_back(feature.entry);
      }
    }
    // Not tied to the freshness of the tables or to the core mapping, so a public feature that
    // also maps onto the core is listed too.
    if (std::strcmp(feature.dataType, "PUBDM") == 0) m_publicLayout.push_back(feature.entry);
  }
}

// Can be called again to rebuild everything. Pointers from FindEntry and package bytes from an
// earlier load are no longer valid afterwards.
bool CDMLiteAccess::LoadFeatureLayouts(bool withUserData) {
  m_devmodeLayout.clear();
  m_printerDataLayout.clear();
  m_publicLayout.clear();
  // Without a description the layouts stay empty, and reads go straight on to the public fields
  // and the core helper.
  if (m_description == nullptr) return true;
  for (Package& package : m_packages) package = Package{};
  bool fresh = ReadLayoutTable(kDevmodeTable, m_devmodeLayout);
  // The read stands before "&& fresh" so that it runs even if an earlier table failed. The result
  // is true only when every table asked for was good.
  fresh = ReadLayoutTable(kPrinterDataTable, m_printerDataLayout) && fresh;
  if (withUserData) {
    fresh = ReadLayoutTable(kUserOptionsTable, m_printerDataLayout) && fresh;
    fresh = ReadLayoutTable(kUserCommunicationTable, m_printerDataLayout) && fresh;
  }
  if (!fresh) {
    // Tables that do not all match the description are not used at all,
    // nor the packages written with them.
    m_devmodeLayout.clear();
    m_printerDataLayout.clear();
    for (Package& package : m_packages) package = Package{};
  }
  AddDescriptionLayouts(fresh, withUserData);
  // Entries from a table have an empty order text and compare equal, so the stable sort keeps them
  // in table order. Entries from the description sort by "*DMOrder:" compared as text, not as a
  // number, and ties keep the description's order.
  std::stable_sort(m_devmodeLayout.begin(), m_devmodeLayout.end(),
                   [](const FeatureLayoutEntry& a, const FeatureLayoutEntry& b) {
                     return std::strcmp(a.order, b.order) < 0;
                   });
  // Places in the private devmode are packed in sorted order without gaps: sizes 4, 2 and 4 give
  // offsets 0, 4 and 6. This replaces the offset from the table in the entry, while its slot keeps
  // the old one until ReadSlotText overrides it on a copy.
  UINT32 offset = 0;
  for (FeatureLayoutEntry& entry : m_devmodeLayout) {
    entry.offset = offset;
    offset += entry.size;
  }
  return true;
}

// The first entry of that name wins. The pointer leads into the layout vector and holds until the
// next LoadFeatureLayouts.
const FeatureLayoutEntry* CDMLiteAccess::FindEntry(const std::vector<FeatureLayoutEntry>& layout,
                                                   const std::string& feature) {
  const auto it = std::find_if(layout.begin(), layout.end(),
                               [&feature](const FeatureLayoutEntry& entry) { return feature == entry.name; });
  return it != layout.end() ? &*it : nullptr;
}

// Both fields are 16 bits wide, so their sum fits the DWORD without overflow.
DWORD CDMLiteAccess::DevmodeBytes() const {
  return m_devmode != nullptr ? static_cast<DWORD>(m_devmode->dmSize) + m_devmode->dmDriverExtra : 0;
}

BYTE* CDMLiteAccess::ValueBytes(const FeatureLayoutEntry& entry) {
  if (m_devmode == nullptr || m_featureArea == nullptr || entry.size == 0) return nullptr;
  // The private devmode must lie in the driver extra, and the value inside
  // both the private devmode's Size and the devmode.
  const auto* begin = reinterpret_cast<const BYTE*>(m_devmode);
  const BYTE* extraBegin = begin + m_devmode->dmSize;
  const BYTE* end = begin + DevmodeBytes();
  // The range test comes before the subtraction, because a feature area past the end would give a
  // negative distance that turns huge as a size_t. The head must fit as well before its Size field
  // is read.
  if (m_featureArea < extraBegin || m_featureArea > end ||
      static_cast<size_t>(end - m_featureArea) < kPrivateDevmodeHeadSize)
    return nullptr;
  const DWORD privateSize = ReadPrivateDevmodeHead(m_featureArea).Size;
  // Size comes from the devmode itself, so it can only narrow the limit set by the devmode's real
  // end, never widen it.
  const size_t available = std::min<size_t>(privateSize, static_cast<size_t>(end - m_featureArea));
  // With a 32 byte head, an entry at offset 4 with size 2 ends at byte 38, so at least 38 bytes
  // must be available.
  const size_t valueEnd = static_cast<size_t>(kPrivateDevmodeHeadSize) + entry.offset + entry.size;
  if (valueEnd > available) return nullptr;
  return m_featureArea + kPrivateDevmodeHeadSize + entry.offset;
}

// S_OK with answered false means that the model accepted the feature but gave no text, in which
// case option is left alone.
HRESULT CDMLiteAccess::ReadPublicOption(const std::string& feature, std::string& option, bool& answered) {
  answered = false;
  if (m_devmode == nullptr) return E_FAIL;
  // The model reads whole DEVMODEW fields: it works on full-size copies, so
  // a short public part is never read past its dmSize, and a field that
  // lies beyond it (the copies' tails differ there) is not the devmode's.
  const size_t publicSize = std::min<size_t>(m_devmode->dmSize, sizeof(DEVMODEW));
  // One copy is filled with zeros and the other with ones, so a field outside the copied part
  // reads differently in the two.
  DEVMODEW copies[2];
  std::memset(&copies[0], 0x00, sizeof(DEVMODEW));
  std::memset(&copies[1], 0xFF, sizeof(DEVMODEW));
  std::string texts[2];
  HRESULT results[2] = {E_FAIL, E_FAIL};
  bool given[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(&copies[i], m_devmode, publicSize);
    CDeviceModel_public model(&copies[i]);
    const char* text = nullptr;
    results[i] = model.GetOptionFromDevmode(nullptr, 0, feature.c_str(), &text);
    given[i] = text != nullptr;
    // Copied into a string at once, since the model that gave the pointer ends with this pass of
    // the loop.
    if (given[i]) texts[i] = text;
  }
  if (results[0] != S_OK) return results[0];
  // If the public part stops before a field, the model sees zeros in one copy and all bits set in
  // the other. The differing answers become a failure, and GetOptionText goes on to the core
  // mapping.
  if (results[1] != S_OK || given[0] != given[1] || texts[0] != texts[1]) return E_FAIL;
  if (given[0]) {
    option = texts[0];
    answered = true;
  }
  return S_OK;
}

// The real devmode is changed only after both copies pass, so a failure leaves it as it was.
HRESULT CDMLiteAccess::WritePublicOption(const std::string& feature, const std::string& option) {
  if (m_devmode == nullptr) return E_FAIL;
  // Written on two full-size copies whose tails differ: a field that lies
  // beyond a short public part changes a tail, and is not the devmode's.
  const size_t publicSize = std::min<size_t>(m_devmode->dmSize, sizeof(DEVMODEW));
  const BYTE fills[2] = {0x00, 0xFF};
  DEVMODEW copies[2];
  HRESULT hr = E_FAIL;
  for (int i = 0; i < 2; ++i) {
    std::memset(&copies[i], fills[i], sizeof(DEVMODEW));
    std::memcpy(&copies[i], m_devmode, publicSize);
    CDeviceModel_public model(&copies[i]);
    const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
    DWORD result = 0;
    hr = model.SetOptionInDevmode(nullptr, 0, &pair, &result);
    if (FAILED(hr)) return hr;
    const auto* tail = reinterpret_cast<const BYTE*>(&copies[i]) + publicSize;
    // Two fills are needed because a write can equal one of them: a 0 written beyond the public
    // part goes unseen in the zero filled copy but shows up in the 0xFF one.
    for (size_t at = 0; at < sizeof(DEVMODEW) - publicSize; ++at)
      if (tail[at] != fills[i]) return E_FAIL;
  }
  // Only the public part goes back, so the driver extra that follows a short one is not
  // overwritten.
  std::memcpy(m_devmode, &copies[0], publicSize);
  return hr;
}

// Any core kind other than Unidrv uses the PPD map.
const char* CDMLiteAccess::CoreMapKeyword() const {
  return ResolveCoreKind(m_coreKind) == kCoreKindUnidrv ? kGpdMap : kPpdMap;
}

// When handled is true the answer is final, even if it is E_FAIL for a lock without a default.
// Callers must then return it and not read the stored value.
HRESULT CDMLiteAccess::GetLockedValue(const std::string& feature, std::string& value, bool& handled) {
  CCustomizeInfo info(nullptr, this);
  handled = info.IsLocked(feature);
  if (!handled) return E_FAIL;
  return info.GetCustomizedDefault(feature, value) ? S_OK : E_FAIL;
}

bool CDMLiteAccess::IsValueAllowed(const std::string& feature, const std::string& value) {
  if (!IsCustomized()) return true;
  CCustomizeInfo info(nullptr, this);
  if (!info.IsLocked(feature)) return true;
  std::string customized;
  // A locked feature without a customised default has nothing to compare with, so every change is
  // refused.
  if (!info.GetCustomizedDefault(feature, customized)) return false;
  if (feature == "InputBin") {
    // SetIntValue writes the tray's device number, not its option name.
    std::vector<std::string> map;
    // The device number is parsed and printed again, so both sides of the comparison have the same
    // decimal form. Without a "*DdmMap:" value the option name itself is compared.
    if (SUCCEEDED(GetOptionAttributeValues(feature, customized, kDdmMap, map)) && !map.empty())
      customized = IntToString(static_cast<INT32>(ParseNumberString(map.front())));
  }
  return value == customized;
}

// Does not look at the private devmode or printer data. When the model gives no text the result is
// still S_OK and value keeps what the caller put there, so callers should set it beforehand.
HRESULT CDMLiteAccess::GetIntValue(const std::string& feature, INT32& value) {
  if (IsCustomized()) {
    std::string locked;
    bool handled = false;
    const HRESULT hr = GetLockedValue(feature, locked, handled);
    if (handled) {
      if (SUCCEEDED(hr)) value = std::atoi(locked.c_str());
      return hr;
    }
  }
  std::string text;
  bool answered = false;
  if (ReadPublicOption(feature, text, answered) != S_OK) return E_FAIL;
  if (answered) value = std::atoi(text.c_str());
  return S_OK;
}

// Used for entries whose slot type is not known. The stored number is turned into an option name
// through the "*Value:" of each option.
HRESULT CDMLiteAccess::ReadDevmodeOption(const FeatureLayoutEntry& entry, std::string& option) {
  const BYTE* at = ValueBytes(entry);
  if (at == nullptr) return E_FAIL;
  UINT32 stored = 0;
  switch (entry.size) {
    case 1: stored = at[0]; break;
    case 2: stored = ReadLe16(at); break;
    case 4: stored = ReadLe32(at); break;
    default: break;
  }
  CDXDAccess access(m_description);
  DxdNodeRef featureNode;
  if (!access.FindNodeByValue(nullptr, kFeature, entry.name, &featureNode)) return E_FAIL;
  std::vector<std::string> options;
  if (!access.GetValues(&featureNode, kOption, options, false) || options.empty()) return E_FAIL;
  for (const std::string& name : options) {
    DxdNodeRef optionNode;
    std::string number;
    // An option without "*Value:" met before a match ends the search with a failure.
    if (!access.FindNodeByValue(&featureNode, kOption, name, &optionNode) ||
        !access.GetKeywordValue(&optionNode, "*Value:", 0, number))
      return E_FAIL;
    // Stored bytes 05 00 in a 2 byte slot read as 5, which picks the option whose "*Value:" is 5.
    if (static_cast<UINT32>(std::atoi(number.c_str())) == stored) {
      option = name;
      return S_OK;
    }
  }
  return E_FAIL;
}

// Asks the core for its option and translates that back to one of this feature's own. If option
// "Small" maps to "A5" and the core answers "A5", the result is "Small".
HRESULT CDMLiteAccess::ReadMappedCoreOption(const std::string& feature, std::string& option) {
  if (m_coreHelper == nullptr || m_devmode == nullptr) return E_FAIL;
  const char* map = CoreMapKeyword();
  std::vector<std::string> coreFeature;
  if (FAILED(GetFeatureAttributeValues(feature, map, coreFeature)) || coreFeature.empty()) return E_FAIL;
  PCSTR coreOption = nullptr;
  const HRESULT hr = m_coreHelper->GetOption(m_devmode, DevmodeBytes(), coreFeature.front().c_str(), &coreOption);
  if (FAILED(hr)) return hr;
  // From here on a success code only says that the core answered. The option text is set only when
  // one of the feature's options maps to the core's.
  if (coreOption == nullptr) return hr;
  std::vector<std::string> options;
  if (FAILED(EnumOptions(feature, options))) return hr;
  for (const std::string& name : options) {
    std::vector<std::string> value;
    if (SUCCEEDED(GetOptionAttributeValues(feature, name, map, value)) && !value.empty() &&
        value.front() == coreOption) {
      option = name;
      return S_OK;
    }
  }
  return hr;
}

HRESULT CDMLiteAccess::WriteMappedCoreOption(const std::string& feature, const std::string& option) {
  if (m_coreHelper == nullptr || m_devmode == nullptr) return E_FAIL;
  const char* map = CoreMapKeyword();
  std::vector<std::string> coreFeature;
  std::vector<std::string> coreOption;
  // Both the feature and the option need a mapping. If either is missing, the core is not called
  // and nothing changes.
  if (FAILED(GetFeatureAttributeValues(feature, map, coreFeature)) || coreFeature.empty() ||
      FAILED(GetOptionAttributeValues(feature, option, map, coreOption)) || coreOption.empty())
    return E_FAIL;
  const PRINT_FEATURE_OPTION pair{coreFeature.front().c_str(), coreOption.front().c_str()};
  DWORD written = 0;
  DWORD result = 0;
  // TRUE asks the core to resolve conflicts, so options other than this one may change in the
  // devmode too.
  return m_coreHelper->SetOptions(m_devmode, DevmodeBytes(), TRUE, &pair, 1, &written, &result);
}

HRESULT CDMLiteAccess::GetOptionText(const std::string& feature, std::string& option) {
  if (IsCustomized()) {
    std::string locked;
    bool handled = false;
    const HRESULT hr = GetLockedValue(feature, locked, handled);
    if (handled) {
      if (SUCCEEDED(hr)) option = locked;
      return hr;
    }
  }
  // A feature found in a layout is answered from that place or fails. It does not fall through to
  // the public fields or the core.
  if (const FeatureLayoutEntry* entry = FindEntry(m_devmodeLayout, feature)) {
    if (entry->slot.elementSize == 0) return ReadDevmodeOption(*entry, option);
    // Only the bounds check matters here. ReadSlotText takes the start of the value area and adds
    // the entry's offset itself.
    const BYTE* at = ValueBytes(*entry);
    if (at == nullptr) return E_FAIL;
    return ReadSlotText(*entry, m_featureArea + kPrivateDevmodeHeadSize, option) ? S_OK : E_FAIL;
  }
  if (const FeatureLayoutEntry* entry = FindEntry(m_printerDataLayout, feature)) {
    // The value store keeps these features in its package; a value string
    // of the feature's name is an older form, read when no package is.
    if (ReadPackageOption(*entry, option)) return S_OK;
    WString text;
    if (ReadPrinterDataString(m_printer, kDriverSettings, Utf8ToWide(feature).c_str(), text)) {
      option = WideToUtf8(text);
      return S_OK;
    }
    std::vector<std::string> values;
    // Asks ReadFeatureAttribute directly, so this is the description's plain default, or its first
    // option when it names none.
    if (SUCCEEDED(ReadFeatureAttribute(feature, kDefaultOptionKey, values)) && !values.empty()) {
      option = values.front();
      return S_OK;
    }
    return E_FAIL;
  }
  bool answered = false;
  std::string text;
  if (ReadPublicOption(feature, text, answered) == S_OK) {
    if (answered) option = text;
    return S_OK;
  }
  return ReadMappedCoreOption(feature, option);
}

bool CDMLiteAccess::ReadSlotText(const FeatureLayoutEntry& entry, const BYTE* area, std::string& option) {
  // Works on a copy, because the offset of the layout entry may differ from the one in its slot.
  FeatureSlotDescriptor slot = entry.slot;
  slot.offset = static_cast<WORD>(entry.offset);
  // The slot offset has 16 bits, so an entry at 65540 would wrap to 4 and read another feature's
  // bytes. Comparing it with the full offset catches that.
  if (slot.SlotSize() != entry.size || slot.offset != entry.offset) return false;
  const std::unique_ptr<CFeatureOnDevmode> value = CPreservation::MakeEntry(slot, m_description);
  return value->ReadValueText(area, option);
}

bool CDMLiteAccess::ReadPackageOption(const FeatureLayoutEntry& entry, std::string& option) {
  if (entry.package < 0 || entry.package >= static_cast<int>(std::size(m_packages)) || entry.slot.elementSize == 0)
    return false;
  Package& package = m_packages[entry.package];
  const LayoutTable& table = kLayoutTables[entry.package];
  if (!package.read) {
    package.read = true;
    std::vector<BYTE> stored;
    if (table.packageName != nullptr && package.dataSize != 0 &&
        ReadPrinterDataBinary(m_printer, table.packageSubKey, table.packageName, stored) &&
        stored.size() == package.dataSize) {
      CPreservation::MaskBytes(stored.data(), static_cast<DWORD>(stored.size()));
      package.bytes = std::move(stored);
    }
  }
  // Added in 64 bits, since an offset and size near the 32 bit limit would otherwise wrap to a
  // small sum and pass.
  if (package.bytes.empty() || uint64_t{entry.offset} + entry.size > package.bytes.size()) return false;
  return ReadSlotText(entry, package.bytes.data(), option);
}

HRESULT CDMLiteAccess::SetOptionText(const std::string& feature, const std::string& option) {
  if (!IsValueAllowed(feature, option)) return S_FALSE;
  const HRESULT hr = WritePublicOption(feature, option);
  // The core is tried only when the public write fails. Any success code ends the call here.
  if (SUCCEEDED(hr)) return hr;
  return WriteMappedCoreOption(feature, option);
}

HRESULT CDMLiteAccess::SetIntValue(const std::string& feature, INT32 value) {
  const std::string text = IntToString(value);
  if (!IsValueAllowed(feature, text)) return S_FALSE;
  // SetOptionText cannot reach the private devmode, so any result but S_OK leads on to the layout
  // below. If the feature has no entry there, that result is returned.
  const HRESULT hr = SetOptionText(feature, text);
  if (hr == S_OK) return S_OK;
  const FeatureLayoutEntry* entry = FindEntry(m_devmodeLayout, feature);
  if (entry == nullptr) return hr;
  if (entry->size != 1 && entry->size != 2 && entry->size != 4) return E_FAIL;
  BYTE* at = ValueBytes(*entry);
  if (at == nullptr) return E_FAIL;
  const auto bits = static_cast<UINT32>(value);
  // Stored lowest byte first, as ReadDevmodeOption reads it back: 260 in a 2 byte slot becomes 04
  // 01.
  for (UINT32 i = 0; i < entry->size; ++i) at[i] = static_cast<BYTE>(bits >> (8 * i));
  return S_OK;
}

HRESULT CDMLiteAccess::EnumOptions(const std::string& feature, std::vector<std::string>& options) {
  if (m_description == nullptr) return E_FAIL;
  CDXDAccess access(m_description);
  std::vector<std::string> found;
  if (feature == "PaperSize") {
    std::vector<DxdNodeRef> features;
    if (m_description->FindNodes(nullptr, kFeature, features) != S_OK) return E_FAIL;
    for (const DxdNodeRef& node : features) {
      std::string map;
      // The paper feature is found by its GPD mapping and not by its own name, so the description
      // may call it something else. The first match is used, and there is no fall back to the
      // public model.
      if (!access.GetKeywordValue(&node, kGpdMap, 0, map) || map != "PaperSize") continue;
      if (!access.GetValues(&node, kOption, found, false)) return E_FAIL;
      options = std::move(found);
      return S_OK;
    }
    return E_FAIL;
  }
  // The description lists the options of the features it places and of
  // those it maps onto the core (which it leaves out of its places).
  std::vector<std::string> coreName;
  const bool coreFeature = SUCCEEDED(ReadFeatureAttribute(feature, CoreMapKeyword(), coreName));
  // The layouts only decide whether the description may answer, and the options themselves come
  // from the feature's node. A core feature is in none of the places but passes the test in the
  // first round.
  for (const auto* layout : {&m_devmodeLayout, &m_printerDataLayout, &m_publicLayout}) {
    if (!coreFeature && FindEntry(*layout, feature) == nullptr) continue;
    DxdNodeRef node;
    if (!access.FindNodeByValue(nullptr, kFeature, feature, &node) || !access.GetValues(&node, kOption, found, false))
      return E_FAIL;
    options = std::move(found);
    return S_OK;
  }
  if (m_devmode == nullptr) return E_FAIL;
  // The zeroed full size copy lets the model read whole fields even when the public part is short.
  DEVMODEW copy{};
  std::memcpy(&copy, m_devmode, std::min<size_t>(m_devmode->dmSize, sizeof copy));
  CDeviceModel_public model(&copy);
  DxdValueArray names = nullptr;
  DWORD count = 0;
  if (model.EnumOptions(feature.c_str(), &names, &count) != S_OK) return E_FAIL;
  options.clear();
  // Stops at a null name as well as at the count. The names are copied while the model still
  // exists.
  for (DWORD i = 0; i < count && names != nullptr && names[i] != nullptr; ++i) options.emplace_back(names[i]);
  return S_OK;
}

HRESULT CDMLiteAccess::GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                                 std::vector<std::string>& values) {
  if (IsCustomized() && attribute == kDefaultOptionKey) {
    // A failed read adds nothing to values, so the ordinary default can still be read into the
    // same list.
    if (SUCCEEDED(ReadFeatureAttribute(feature, kCustomizedDefault, values))) return S_OK;
  }
  return ReadFeatureAttribute(feature, attribute, values);
}

HRESULT CDMLiteAccess::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                                const std::string& attribute, std::vector<std::string>& values) {
  if (m_description == nullptr || !IsOneOf(attribute, kOptionAttributes)) return E_FAIL;
  DxdNodeRef featureNode;
  if (m_description->FindNodeByValue(nullptr, &featureNode, kFeature, feature.c_str()) != S_OK) return E_FAIL;
  DxdNodeRef optionNode;
  HRESULT hr = m_description->FindNodeByValue(&featureNode, &optionNode, kOption, option.c_str());
  // A lookup can miss with a success code other than S_OK. It is turned into E_FAIL because
  // callers test with SUCCEEDED and then take the first value.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  const char* text = nullptr;
  hr = m_description->GetKeywordValue(&optionNode, &text, nullptr, attribute.c_str(), 0);
  if (hr != S_OK || text == nullptr) return FAILED(hr) ? hr : E_FAIL;
  values.emplace_back(text);
  return S_OK;
}

HRESULT CDMLiteAccess::GetGlobalAttributeText(const std::string& keyword, std::string& text) {
  if (keyword.empty()) return E_INVALIDARG;
  if (m_description == nullptr) return E_FAIL;
  const char* value = nullptr;
  const HRESULT hr = m_description->GetKeywordValue(nullptr, &value, nullptr, keyword.c_str(), 0);
  if (hr != S_OK || value == nullptr) return FAILED(hr) ? hr : E_FAIL;
  text = value;
  return S_OK;
}

DEVMODEW* CDMLiteAccess::GetDevmode() { return m_devmode; }

// The check is handed this object and the answer is stored only after it returns, so nothing it
// calls here may ask IsCustomized again.
bool CDMLiteAccess::IsCustomized() {
  if (m_customizedKnown == 0) {
    CDriverCustomizeInfo info(nullptr, this, m_printer);
    m_customized = info.IsCustomized() ? 1 : 0;
    m_customizedKnown = 1;
  }
  return m_customized != 0;
}

HRESULT CDMLiteAccess::ReadFeatureAttribute(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) {
  // On a driver that is not customised no feature counts as locked, whatever the description says.
  // This is answered before the description is needed.
  if (attribute == kCustomizeFlag && !IsCustomized()) {
    values.emplace_back("None");
    return S_OK;
  }
  if (!IsOneOf(attribute, kFeatureAttributes)) return E_FAIL;
  if (m_description == nullptr) return E_FAIL;
  DxdNodeRef node;
  HRESULT hr = m_description->FindNodeByValue(nullptr, &node, kFeature, feature.c_str());
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  const char* text = nullptr;
  hr = m_description->GetKeywordValue(&node, &text, nullptr, attribute.c_str(), 0);
  if (hr != S_OK || text == nullptr) {
    // A missing flag is a normal case and means not locked, so it gives "None" instead of an
    // error.
    if (attribute == kCustomizeFlag) {
      values.emplace_back("None");
      return S_OK;
    }
    if (attribute == kDefaultOptionKey) {
      text = nullptr;
      // A feature that names no default takes its first listed option, so this fails only when it
      // has no options either.
      hr = m_description->GetKeywordValue(&node, &text, nullptr, kOption, 0);
    }
    if (hr != S_OK || text == nullptr) return FAILED(hr) ? hr : E_FAIL;
  }
  values.emplace_back(text);
  return S_OK;
}

}  // namespace Otpf
