/*
 * Turns features of the device description into numbered items and translates between their option
 * names and numbers. The table of items is filled from the description at the first lookup or
 * listing, and queries by id go through Find. OptionNumber reads the number of one option for the
 * value list and for both directions of translation, so the three agree. Option names and ranges
 * are not kept here but asked of the manager at each call.
 */
#include "pf/ddm/DdmFeature.h"

#include <algorithm>
#include <list>

#include "pf/common/FeatureNames.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/description/DeviceDescription.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr char kDdmMap[] = "*DdmMap:";
constexpr char kFormId[] = "FormID";

// Items that the PostScript core serves itself.
constexpr WORD kExcludedUnderPs[] = {0x2012};

struct InputTypeWord {
  const char* word;
  LONG kind;
};
constexpr InputTypeWord kInputTypes[] = {
    {"PickOne", kDdmPickOne}, {"Integer", kDdmInteger}, {"Text", kDdmText}, {"Logfont", kDdmLogfont}};

// "0x" hexadecimal, else decimal, as the description writes numbers.
LONG ToNumber(const std::string& text) { return static_cast<LONG>(ParseNumberString(text)); }

// Gives null for a failed search and also for one that succeeds with node index 0, so callers see
// both as a missing keyword.
const char* ChildValue(CDeviceDescription_PlugIn* description, const DxdNodeRef& parent, const char* keyword) {
  DxdNodeRef found;
  if (description->FindNode(&parent, &found, keyword, 0) != S_OK || found.index == 0) return nullptr;
  return description->GetNodeValue(&found);
}

}  // namespace

// With a null manager the table stays empty, so Find gives null and the methods that use m_manager
// unchecked return before they reach it.
CDdmFeature::CDdmFeature(IDeviceModelMgr* manager) : m_manager(manager) {
  if (m_manager != nullptr) m_manager->GetOptionString("PDLKind", m_pdlKind);
}

CDdmFeature::~CDdmFeature() = default;

// An early return leaves the table empty, and an empty table is loaded again at the next Find or
// GetIds, so a description that becomes available later is still read.
void CDdmFeature::Load() {
  CDeviceDescription_PlugIn* description = m_manager != nullptr ? m_manager->GetDescriptionAccess() : nullptr;
  if (description == nullptr) return;
  std::vector<DxdNodeRef> features;
  if (description->FindNodes(nullptr, "*Feature:", features) != S_OK) return;
  const bool ps = m_pdlKind == "PS";
  for (const DxdNodeRef& node : features) {
    const char* map = ChildValue(description, node, kDdmMap);
    const char* name = description->GetNodeValue(&node);
    if (map == nullptr || name == nullptr) continue;
    const auto id = static_cast<WORD>(ParseNumberString(map));
    // A feature mapped to 0x2012 is dropped when PDLKind is exactly "PS" and is an ordinary item
    // otherwise.
    if (ps && std::find(std::begin(kExcludedUnderPs), std::end(kExcludedUnderPs), id) != std::end(kExcludedUnderPs)) {
      continue;
    }
    LONG kind = kDdmPickOne;
    if (const char* inputType = ChildValue(description, node, "*InputType:")) {
      const auto* word = std::find_if(std::begin(kInputTypes), std::end(kInputTypes),
                                      [&](const InputTypeWord& entry) { return std::string(entry.word) == inputType; });
      // An unknown input type drops the feature, while a missing one leaves it a PickOne item.
      if (word == std::end(kInputTypes)) continue;
      kind = word->kind;
    }
    const char* dataType = ChildValue(description, node, "*DataType:");
    const DWORD bytes = dataType != nullptr ? GetDataTypeSize(dataType) : 4;
    m_items.emplace(id, Item{name, kind, bytes});  // the first feature with the id keeps it
  }
}

// The pointer leads into m_items; it stays valid because entries are added but not erased or
// replaced.
const CDdmFeature::Item* CDdmFeature::Find(WORD id) {
  if (m_items.empty()) Load();
  const auto it = m_items.find(id);
  return it != m_items.end() ? &it->second : nullptr;
}

void CDdmFeature::GetIds(std::vector<WORD>& ids, LONG kindFilter) {
  if (m_items.empty()) Load();
  for (const auto& [id, item] : m_items) {
    if (kindFilter == kDdmKindPerId || item.kind == kindFilter) ids.push_back(id);
  }
}

// Only the first value of the attribute counts. On false *number keeps what it held, and callers
// must pass a non-null pointer.
bool CDdmFeature::OptionNumber(const std::string& feature, const std::string& option, LONG* number) {
  std::vector<std::string> values;
  const char* attribute = feature == kPaperSize ? kFormId : kDdmMap;
  if (FAILED(m_manager->GetOptionAttributeValues(feature, option, attribute, values)) || values.empty()) return false;
  *number = ToNumber(values.front());
  return true;
}

bool CDdmFeature::GetValueList(WORD id, std::vector<LONG>& values) {
  values.clear();
  const Item* item = Find(id);
  if (item == nullptr) return false;
  if (item->kind == kDdmPickOne) {
    std::list<std::string> options;
    if (FAILED(Otpf::GetOptionNameList(*m_manager, item->feature, options, 0))) return false;
    for (const std::string& option : options) {
      LONG number = 0;
      if (OptionNumber(item->feature, option, &number)) values.push_back(number);
    }
    // Also true with an empty list, when no option carries a number.
    return true;
  }
  if (item->kind == kDdmInteger) {
    std::vector<std::string> minimum;
    std::vector<std::string> maximum;
    INT32 low = 0;
    INT32 high = 0;
    // Both ends must be present and parse as decimal, otherwise the result is false and the list
    // stays empty. "25" and "400" give {25, 400}, the bounds and not the values between them.
    if (FAILED(m_manager->GetFeatureAttributeValues(item->feature, "*MinValue:", minimum)) || minimum.empty() ||
        FAILED(m_manager->GetFeatureAttributeValues(item->feature, "*MaxValue:", maximum)) || maximum.empty() ||
        !ParseDecimalInt(minimum.front().c_str(), &low) || !ParseDecimalInt(maximum.front().c_str(), &high)) {
      return false;
    }
    values = {low, high};
    return true;
  }
  return false;
}

bool CDdmFeature::GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) {
  const Item* item = Find(id);
  if (item == nullptr) return false;
  feature = item->feature;
  if (kind != nullptr) *kind = item->kind;
  if (bytes != nullptr) *bytes = item->bytes;
  return true;
}

bool CDdmFeature::NumberToOption(WORD id, LONG number, std::string& option) {
  const Item* item = Find(id);
  if (item == nullptr) return false;
  std::list<std::string> options;
  if (FAILED(Otpf::GetOptionNameList(*m_manager, item->feature, options, 0))) return false;
  for (const std::string& candidate : options) {
    LONG value = 0;
    if (OptionNumber(item->feature, candidate, &value) && value == number) {
      option = candidate;
      return true;
    }
  }
  return false;
}

bool CDdmFeature::OptionToNumber(WORD id, const std::string& option, LONG* number) {
  const Item* item = Find(id);
  // The null check belongs here because OptionNumber writes through the pointer unchecked.
  if (item == nullptr || item->kind != kDdmPickOne || number == nullptr) return false;
  return OptionNumber(item->feature, option, number);
}

}  // namespace Otpf
