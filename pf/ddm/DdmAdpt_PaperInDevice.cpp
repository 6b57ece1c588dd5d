/*
 * Serves the items for the paper in each tray: size, direction, type, colour, width and length for
 * 20 slots, 120 ids in all. A table built at compile time turns an id into a slot and an
 * attribute, and these form the name of the tray feature whose option is read or written. A feeder
 * option may exchange the slot before that lookup, so code that needs a sibling item must start
 * from the caller's slot. Sizes take the longest path, through output sizes, registered forms and
 * free "*Size:" text, and writing a width or length refreshes a custom size.
 */
#include "pf/ddm/DdmAdpt_PaperInDevice.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <list>
#include <string>

#include "pf/common/FeatureNames.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

using enum TrayPaperAttribute;

// Bases of the slots 1 to 15 and 16 to 20, and the feature name before the
// tray number.
struct AttributeBases {
  TrayPaperAttribute attribute;
  WORD first;
  WORD second;
  const char* feature;
};

// The ids of one attribute are not contiguous: size slot 15 is 0x180F and slot 16 jumps to 0x184C.
constexpr AttributeBases kBases[] = {
    {kSize, 0x1801, 0x184C, "PaperSize_Tray"},     {kDirection, 0x1810, 0x185B, "PaperDirection_Tray"},
    {kType, 0x181F, 0x186A, "PaperType_Tray"},     {kWidth, 0x182E, 0x1879, "PaperWidth_Tray"},
    {kLength, 0x183D, 0x1888, "PaperLength_Tray"}, {kColor, 0x1897, 0x18A6, "PaperColor_Tray"},
};

constexpr const AttributeBases* BasesOf(TrayPaperAttribute attribute) {
  for (const AttributeBases& bases : kBases) {
    if (bases.attribute == attribute) return &bases;
  }
  return nullptr;
}

// Slots 1 to 15 count from the first base and 16 to 20 from the second, so size slot 17 is 0x184C
// + 1 = 0x184D. The 0 for an invalid slot or attribute is no item id, so a later lookup finds
// nothing.
constexpr WORD IdOf(TrayPaperAttribute attribute, int slot) {
  const AttributeBases* bases = BasesOf(attribute);
  if (bases == nullptr || slot < 1 || slot > kTraySlots) return 0;
  return static_cast<WORD>(slot <= 15 ? bases->first + (slot - 1) : bases->second + (slot - 16));
}

// The order of the attributes within one slot of the id list.
constexpr TrayPaperAttribute kListOrder[] = {kWidth, kLength, kSize, kDirection, kType, kColor};

// Fills the table slot by slot, starting 0x182E, 0x183D, 0x1801, so ids do not ascend and lookups
// must scan. Too small an item count would index past the array and stop compilation; too large a
// one leaves zero ids that the range check below rejects.
constexpr std::array<TrayPaperItem, kTrayPaperItemCount> MakeItems() {
  std::array<TrayPaperItem, kTrayPaperItemCount> items{};
  size_t at = 0;
  for (int slot = 1; slot <= kTraySlots; ++slot) {
    for (const TrayPaperAttribute attribute : kListOrder) {
      items[at++] = {IdOf(attribute, slot), static_cast<BYTE>(slot), attribute};
    }
  }
  return items;
}

constexpr std::array<TrayPaperItem, kTrayPaperItemCount> kItems = MakeItems();

constexpr bool ItemsAreDistinctAndInRange() {
  for (size_t i = 0; i < kItems.size(); ++i) {
    if (kItems[i].id < 0x1801 || kItems[i].id > 0x18AA) return false;
    for (size_t j = i + 1; j < kItems.size(); ++j) {
      if (kItems[i].id == kItems[j].id) return false;
    }
  }
  return true;
}
static_assert(ItemsAreDistinctAndInRange(), "each tray item has one id between 0x1801 and 0x18AA");
static_assert(IdOf(kSize, 11) == 0x180B && IdOf(kSize, 17) == 0x184D && IdOf(kColor, 20) == 0x18AA);

// The slot pairs that a feeder option exchanges.
struct FeederSwap {
  const char* option;
  // A pair works in both directions. The pair of zeros is filler and matches nothing, as slots
  // start at 1.
  int slots[2][2];
};

constexpr FeederSwap kFeederSwaps[] = {
    {"HCF2", {{17, 7}, {0, 0}}},
    {"HCF1A3", {{16, 7}, {0, 0}}},
    {"HCF2A3", {{18, 7}, {19, 11}}},
};

constexpr char kTrayComposition[] = "TrayComposition";
constexpr char kFourTrayHC[] = "4TrayHC";
constexpr char kFeederFeature[] = "HCFTray";
constexpr char kFeedDirection[] = "pfsst_FeedDirection";
constexpr char kPaperType[] = "PaperType";
constexpr char kBypassPaperType[] = "BypassPaperType";
constexpr char kPaperColor[] = "PaperColor";
constexpr char kUndefined[] = "*Undefined";
constexpr char kSizePrefix[] = "*Size:";
constexpr LONG kNoColor = 0;
// How far (tenths of a millimetre) a form's dimensions may be from the
// tray's to count as the same paper.
constexpr LONG kFormTolerance = 10;
constexpr size_t kPositionedForms = 20;
// The "*Size:" text of a custom size is at most this long.
constexpr size_t kSizeTextMax = 31;

// The tray composition hides trays 3 and 4 (with the tandem tray) or 5 and
// 6 (without it).
bool IsHiddenTray(int slot, bool fourTrayHC) {
  return fourTrayHC ? (slot == 3 || slot == 4) : (slot == 5 || slot == 6);
}

// Positions 0 to 4 and 5 to 19 use two separate code runs: position 7 gives kTrayFifthForm + 2.
// From 20 on a form has no code of its own and counts as a custom size.
LONG PositionCode(size_t position) {
  if (position < 5) return kTrayFirstForm + static_cast<LONG>(position);
  if (position < kPositionedForms) return kTrayFifthForm + static_cast<LONG>(position - 5);
  return kTrayCustomSize;
}

// The form position a code stands for; false for other codes.
bool CodePosition(LONG code, size_t* position) {
  // Reverses PositionCode, so the limits 5 and 20 must stay the same in both.
  if (code >= kTrayFirstForm && code < kTrayFirstForm + 5) {
    *position = static_cast<size_t>(code - kTrayFirstForm);
    return true;
  }
  if (code >= kTrayFifthForm && code < kTrayFifthForm + static_cast<LONG>(kPositionedForms - 5)) {
    *position = static_cast<size_t>(code - kTrayFifthForm) + 5;
    return true;
  }
  return false;
}

// A form's width or length in tenths of a millimetre.
LONG Tenths(DWORD micrometres) { return static_cast<LONG>(micrometres / 100); }

// Subtracts in 64 bits so that values far apart cannot overflow. The limit is inclusive: 2159
// matches 2169 but not 2170.
bool Near(LONG a, LONG b) { return std::llabs(static_cast<long long>(a) - b) <= kFormTolerance; }

}  // namespace

WORD TrayPaperItemId(TrayPaperAttribute attribute, int slot) { return IdOf(attribute, slot); }

bool FindTrayPaperItem(WORD id, TrayPaperItem& item) {
  const auto it = std::find_if(kItems.begin(), kItems.end(), [&](const TrayPaperItem& e) { return e.id == id; });
  if (it == kItems.end()) return false;
  item = *it;
  return true;
}

std::string TrayPaperFeature(TrayPaperAttribute attribute, int slot) {
  const AttributeBases* bases = BasesOf(attribute);
  int tray = 0;
  // Only slots 1 to 7 and 11 have a feature, slot 11 being tray 8, as in "PaperSize_Tray8". The
  // empty name for other slots lets callers answer neutrally instead of failing.
  if (slot >= 1 && slot <= 7) tray = slot;
  if (slot == 11) tray = 8;
  if (bases == nullptr || tray == 0) return {};
  return bases->feature + std::to_string(tray);
}

CDdmAdpt_PaperInDevice::CDdmAdpt_PaperInDevice(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmPickOne, 0) {}

void CDdmAdpt_PaperInDevice::GetIds(std::vector<WORD>& ids) {
  for (const TrayPaperItem& item : kItems) ids.push_back(item.id);
}

bool CDdmAdpt_PaperInDevice::GetValueList(WORD, std::vector<LONG>& values) {
  // Any id answers true with an emptied list, so these items publish no choices.
  values.clear();
  return true;
}

bool CDdmAdpt_PaperInDevice::LoadForms(std::vector<PaperFormRecord>& forms) {
  // Reading and writing a size both use positions in this list, so they must load it with the same
  // flags; otherwise a code that was read would name another form when written.
  CForm* front = CForm::Of(Manager());
  return front != nullptr && front->EnumForms(forms, CForm::kEnumCommon | CForm::kEnumLocal, false);
}

// Tells what the description offers, not what is selected: 0 without feeder options, 2 when "HCF2"
// or "HCF2A3" is listed, else 1. GetSize uses the level to decide which trays exist.
int CDdmAdpt_PaperInDevice::FeederLevel() {
  std::list<std::string> options;
  if (Manager() == nullptr || FAILED(Otpf::GetOptionNameList(*Manager(), kFeederFeature, options, 0)) ||
      options.empty()) {
    return 0;
  }
  const bool second = std::any_of(options.begin(), options.end(),
                                  [](const std::string& option) { return option == "HCF2" || option == "HCF2A3"; });
  return second ? 2 : 1;
}

// Goes by the feeder now selected and changes only the slot, not the attribute. With "HCF2", size
// id 0x184D (slot 17) becomes 0x1807 (slot 7) and the reverse. A second swap restores the id, so
// an id must be swapped exactly once on its way to a feature.
WORD CDdmAdpt_PaperInDevice::SwapForFeeder(const DEVMODEW* devmode, DWORD size, WORD id) {
  std::string feeder;
  TrayPaperItem item{};
  if (FAILED(ReadOption(devmode, size, kFeederFeature, feeder)) || !FindTrayPaperItem(id, item)) return id;
  for (const FeederSwap& swap : kFeederSwaps) {
    if (feeder != swap.option) continue;
    for (const auto& pair : swap.slots) {
      if (item.slot == pair[0]) return IdOf(item.attribute, pair[1]);
      if (item.slot == pair[1]) return IdOf(item.attribute, pair[0]);
    }
  }
  return id;
}

HRESULT CDdmAdpt_PaperInDevice::OptionMap(const char* feature, const std::string& option, LONG* number) {
  std::vector<std::string> maps;
  const HRESULT hr =
      Manager() != nullptr ? Manager()->GetOptionAttributeValues(feature, option, "*DdmMap:", maps) : E_FAIL;
  // Only the first "*DdmMap:" entry counts, and number is written on success alone.
  if (FAILED(hr)) return hr;
  if (maps.empty()) return E_FAIL;
  *number = static_cast<LONG>(ParseNumberString(maps.front()));
  return S_OK;
}

std::string CDdmAdpt_PaperInDevice::OptionOfMap(const char* feature, LONG value, const char* skip) {
  std::list<std::string> options;
  if (Manager() == nullptr || FAILED(Otpf::GetOptionNameList(*Manager(), feature, options, 0))) return {};
  // Options are tried in the description's order, so if two share a number the earlier one is
  // returned.
  for (const std::string& option : options) {
    LONG number = 0;
    if (skip != nullptr && option == skip) continue;
    if (SUCCEEDED(OptionMap(feature, option, &number)) && number == value) return option;
  }
  return {};
}

HRESULT CDdmAdpt_PaperInDevice::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (value == nullptr) return E_FAIL;
  std::string composition;
  const bool fourTrayHC =
      SUCCEEDED(ReadOption(devmode, size, kTrayComposition, composition)) && composition == kFourTrayHC;
  const int level = FeederLevel();
  // Must come before the lookup, as the feature name and the hidden-tray test both depend on the
  // resulting slot.
  if (level != 0) id = SwapForFeeder(devmode, size, id);
  TrayPaperItem item{};
  if (!FindTrayPaperItem(id, item)) return E_FAIL;
  const std::string feature = TrayPaperFeature(item.attribute, item.slot);
  // A slot without a feature, such as 12, answers 0 with success for each attribute.
  if (feature.empty()) {
    *value = 0;
    return S_OK;
  }
  switch (item.attribute) {
    case kSize:
      return GetSize(devmode, size, item, feature, fourTrayHC, level, value);
    case kDirection:
      return GetDirection(devmode, size, feature, value);
    case kType:
      return GetMapped(devmode, size, feature, kPaperType, kTrayUndefinedType, value);
    case kColor:
      return GetMapped(devmode, size, feature, kPaperColor, kNoColor, value);
    case kWidth:
    case kLength: {
      std::string option;
      const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
      if (SUCCEEDED(hr)) {
        // Stored in micrometres and answered in tenths of a millimetre: "215900" gives 2159.
        INT32 micrometres = 0;
        ParseDecimalInt(option.c_str(), &micrometres);
        *value = micrometres / 100;
      }
      // A hidden tray answers 0 even when a dimension is stored for it.
      if (IsHiddenTray(item.slot, fourTrayHC)) *value = 0;
      return hr;
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PaperInDevice::GetSize(const DEVMODEW* devmode, DWORD size, const TrayPaperItem& item,
                                        const std::string& feature, bool fourTrayHC, int level, LONG* value) {
  if (IsHiddenTray(item.slot, fourTrayHC)) {
    *value = kTrayUndefinedSize;
    return S_OK;
  }
  std::string option;
  std::list<std::string> outputs;
  if (FAILED(ReadOption(devmode, size, feature.c_str(), option)) ||
      FAILED(Otpf::GetOptionNameList(*Manager(), kOutputPaperSize, outputs, 0))) {
    return S_OK;
  }
  if (std::find(outputs.begin(), outputs.end(), option) != outputs.end()) {
    if (SUCCEEDED(OptionMap(kOutputPaperSize, option, value))) return S_OK;
    // A registered form: its place among the forms, common ones only.
    *value = kTrayCustomSize;
    std::vector<PaperFormRecord> forms;
    if (LoadForms(forms)) {
      // Local forms are passed over in the match but still counted in the position, because the
      // codes number the whole list. A common form at index 6 gives kTrayFifthForm + 1.
      const auto form = std::find_if(forms.begin(), forms.end(), [&](const PaperFormRecord& record) {
        return record.kind == kCommonFormKind && record.key == option;
      });
      if (form != forms.end()) *value = PositionCode(static_cast<size_t>(form - forms.begin()));
    }
    return S_OK;
  }
  if (option.starts_with(kSizePrefix)) {
    *value = kTrayCustomSize;
    return S_OK;
  }
  // The option names no known size, so the answer only tells an undefined tray from a missing one.
  // Slot 7 is missing at level 0 and undefined from level 1 on; slot 11 needs level 2.
  const int lastTray = level == 0 ? 6 : 7;
  const bool present = item.slot <= lastTray || (level == 2 && item.slot == 11);
  *value = present ? kTrayUndefinedSize : kTrayNoTray;
  return S_OK;
}

// The numbers change places with the feed direction: "SEF" is 1 under "FB" and 2 otherwise, and an
// unreadable direction counts as otherwise. SetDirection must keep the same pairing.
HRESULT CDdmAdpt_PaperInDevice::GetDirection(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                             LONG* value) {
  std::string direction;
  const bool fb = SUCCEEDED(ReadOption(devmode, size, kFeedDirection, direction)) && direction == "FB";
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
  if (FAILED(hr)) return hr;
  if (option == "SEF") {
    *value = fb ? 1 : 2;
  } else if (option == "LEF") {
    *value = fb ? 2 : 1;
  } else {
    *value = 0;
  }
  return hr;
}

// An empty or unlisted option gives the undefined value together with the result of the read. A
// listed option without a number returns the lookup's error and leaves value untouched.
HRESULT CDdmAdpt_PaperInDevice::GetMapped(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                          const char* list, LONG undefined, LONG* value) {
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
  if (SUCCEEDED(hr) && !option.empty()) {
    std::list<std::string> options;
    if (SUCCEEDED(Otpf::GetOptionNameList(*Manager(), list, options, 0)) &&
        std::find(options.begin(), options.end(), option) != options.end()) {
      LONG number = 0;
      const HRESULT mapped = OptionMap(list, option, &number);
      if (SUCCEEDED(mapped)) *value = number;
      return mapped;
    }
  }
  *value = undefined;
  return hr;
}

HRESULT CDdmAdpt_PaperInDevice::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  // Keeps the caller's slot for reaching sibling items: ReadItem and WriteItem swap again, so an
  // id that was already swapped would be exchanged back.
  TrayPaperItem caller{};
  if (!FindTrayPaperItem(id, caller)) return E_FAIL;
  if (FeederLevel() != 0) id = SwapForFeeder(devmode, size, id);
  TrayPaperItem item{};
  if (!FindTrayPaperItem(id, item)) return E_FAIL;
  const std::string feature = TrayPaperFeature(item.attribute, item.slot);
  // A write to a slot without a feature is accepted and dropped.
  if (feature.empty()) return S_OK;
  switch (item.attribute) {
    case kSize:
      return SetSize(devmode, size, caller.slot, feature, value);
    case kDirection:
      return SetDirection(devmode, size, feature, value);
    case kType: {
      if (value == kTrayUndefinedType) return WriteOption(devmode, size, feature.c_str(), kUndefined);
      // The general list is asked first and wins where both carry the number; the bypass list only
      // fills gaps.
      std::string option = OptionOfMap(kPaperType, value);
      if (option.empty()) option = OptionOfMap(kBypassPaperType, value);
      return option.empty() ? E_FAIL : WriteOption(devmode, size, feature.c_str(), option.c_str());
    }
    case kColor: {
      const std::string option = OptionOfMap(kPaperColor, value);
      return option.empty() ? E_FAIL : WriteOption(devmode, size, feature.c_str(), option.c_str());
    }
    case kWidth:
    case kLength: {
      // Widened before multiplying so that no LONG can overflow; 2159 is stored as "215900".
      const std::string micrometres = std::to_string(static_cast<long long>(value) * 100);
      const HRESULT hr = WriteOption(devmode, size, feature.c_str(), micrometres.c_str());
      // A custom size follows its dimensions: the size item, read and
      // written under the caller's id, is swapped as this one was.
      const WORD sizeId = IdOf(kSize, caller.slot);
      LONG current = 0;
      // The dimension must already be stored, since the custom branch of SetSize reads both
      // dimensions back. A size that does not read as custom is left alone. The result of the
      // refresh is dropped; the caller gets that of the dimension write.
      if (SUCCEEDED(hr) && SUCCEEDED(ReadItem(devmode, size, sizeId, &current)) && current == kTrayCustomSize) {
        WriteItem(devmode, size, sizeId, kTrayCustomSize);
      }
      return hr;
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PaperInDevice::SetSize(DEVMODEW* devmode, DWORD size, int callerSlot, const std::string& feature,
                                        LONG value) {
  // Accepted without a write, so a caller can write back the code that GetSize gives for a missing
  // tray.
  if (value == kTrayNoTray) return S_OK;
  if (value == kTrayUndefinedSize) return WriteOption(devmode, size, feature.c_str(), kUndefined);
  size_t position = 0;
  if (value == kTrayCustomSize) {
    // The dimensions under the caller's ids, which the reads swap the same
    // way as this write.
    LONG width = 0;
    LONG length = 0;
    HRESULT hr = ReadItem(devmode, size, IdOf(kWidth, callerSlot), &width);
    if (SUCCEEDED(hr)) hr = ReadItem(devmode, size, IdOf(kLength, callerSlot), &length);
    if (FAILED(hr)) return hr;
    std::vector<PaperFormRecord> forms;
    if (LoadForms(forms)) {
      for (const PaperFormRecord& form : forms) {
        const LONG formWidth = Tenths(form.width);
        const LONG formLength = Tenths(form.length);
        // Either orientation counts and the first matching form wins: 2794 by 2159 matches a form
        // of 215900 by 279400 micrometres, whose key is then stored instead of a "*Size:" text.
        if ((Near(formWidth, width) && Near(formLength, length)) || (Near(formWidth, length) && Near(formLength, width))) {
          return WriteOption(devmode, size, feature.c_str(), form.key.c_str());
        }
      }
    }
    // The shorter side goes first whatever the caller's order: 2794 and 2159 give
    // "*Size:215900,279400".
    std::string text = kSizePrefix + std::to_string(static_cast<long long>(std::min(width, length)) * 100) + "," +
                       std::to_string(static_cast<long long>(std::max(width, length)) * 100);
    if (text.size() > kSizeTextMax) text.resize(kSizeTextMax);
    return WriteOption(devmode, size, feature.c_str(), text.c_str());
  }
  if (CodePosition(value, &position)) {
    std::vector<PaperFormRecord> forms;
    // A code beyond the present forms changes nothing and still succeeds.
    if (!LoadForms(forms) || forms.size() <= position) return S_OK;
    return WriteOption(devmode, size, feature.c_str(), forms[position].key.c_str());
  }
  // The same-as-paper entry is skipped, so this search cannot give it to a tray.
  const std::string option = OptionOfMap(kOutputPaperSize, value, kSameAsPaperSize);
  return option.empty() ? E_FAIL : WriteOption(devmode, size, feature.c_str(), option.c_str());
}

HRESULT CDdmAdpt_PaperInDevice::SetDirection(DEVMODEW* devmode, DWORD size, const std::string& feature, LONG value) {
  std::string direction;
  const bool fb = SUCCEEDED(ReadOption(devmode, size, kFeedDirection, direction)) && direction == "FB";
  const char* option = kUndefined;
  // Under "FB" 1 stores "SEF", which GetDirection reads back as 1. Numbers other than 1 and 2
  // store "*Undefined", which reads back as 0.
  if (value == 1) option = fb ? "SEF" : "LEF";
  if (value == 2) option = fb ? "LEF" : "SEF";
  return WriteOption(devmode, size, feature.c_str(), option);
}

}  // namespace Otpf
