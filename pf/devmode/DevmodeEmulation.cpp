/*
 * Builds a table of devmode rules from built-in defaults and the lines of a profile section, then
 * applies it to devmode values and field bits. Loading reads the section, reuses the last parsed
 * table when the text is the same, and otherwise fills the entries one field at a time from
 * kFieldRules. Each entry holds merge and default settings plus items that pair a device value
 * with a Windows value. MapDmeValue searches those items, and the functions that rewrite a devmode
 * or its field bits build on it. The kept table is shared under a lock, while callers receive
 * copies of their own.
 */
#include "pf/devmode/DevmodeEmulation.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "pf/common/OtFile.h"
#include "pf/common/ProcessState.h"
#include "pf/common/TextHelpers.h"

namespace Otpf {
namespace {

constexpr WCHAR kSectionName[] = W("DME,1");

struct NamedValue {
  const char* name;
  DWORD value;
};

struct ValuePair {
  DWORD deviceValue;
  DWORD windowsValue;
};

constexpr std::array<NamedValue, 18> kFieldBits = {{
    {"ORIENTATION", 0x1},       {"PAPERSIZE", 0x2},        {"PAPERLENGTH", 0x4},   {"PAPERWIDTH", 0x8},
    {"SCALE", 0x10},            {"COPIES", 0x100},         {"DEFAULTSOURCE", 0x200}, {"PRINTQUALITY", 0x400},
    {"COLOR", 0x800},           {"DUPLEX", 0x1000},        {"YRESOLUTION", 0x2000}, {"TTOPTION", 0x4000},
    {"COLLATE", 0x8000},        {"FORMNAME", 0x10000},     {"ICMMETHOD", 0x800000}, {"ICMINTENT", 0x1000000},
    {"MEDIATYPE", 0x2000000},   {"DITHERTYPE", 0x4000000},
}};

constexpr std::array<NamedValue, 2> kCollateValues = {{{"COLLATE_TRUE", 1}, {"COLLATE_FALSE", 0}}};

constexpr std::array<NamedValue, 20> kBinValues = {{
    {"AUTO", 7},
    {"TRAY1", 1},
    {"TRAY2", 3},
    {"TRAY3", 2},
    {"TRAY4", 257},
    {"PRINTER", 259},
    {"MANUAL", 4},
    {"MANUAL_CONFIRM", 260},
    {"LARGECAPACITY", 11},
    {"LARGECAPACITY2", 268},
    {"TRAY3_LARGE", 261},
    {"TRAY4_LARGE", 262},
    {"INTERPORSER", 264},
    {"TRAY2-1", 265},
    {"TRAY2-2", 266},
    {"TRAY2-3", 267},
    {"TRAY1_LCASSETTE", 269},
    {"TRAY2_LCASSETTE", 270},
    {"TRAY1_LARGE", 272},
    {"TRAY2_LARGE", 271},
}};

constexpr std::array<NamedValue, 9> kMediaValues = {{
    {"PAPER_NORMAL", 513},
    {"PAPER_THICK", 514},
    {"PAPER_SUPERTHICK", 515},
    {"PAPER_OHP", 516},
    {"PAPER_DEFINE1", 526},
    {"PAPER_DEFINE2", 527},
    {"PAPER_DEFINE3", 528},
    {"PAPER_DEFINE4", 529},
    {"PAPER_DEFINE5", 530},
}};

// Replaces the one-to-one bin items when "bin.WindowsValue" is 1. Several Windows values may lead
// to one device value, as 14, 8 and 9 do to 1. Windows value 11 stands in two rows, {4, 11} and
// {11, 11}; MapDmeValue prefers the row whose values differ and gives 4.
constexpr std::array<ValuePair, 26> kBinWindowsPairs = {{
    {7, 7},     {1, 14},    {1, 8},     {1, 9},     {3, 3},     {2, 2},     {257, 257}, {259, 259}, {4, 4},
    {4, 5},     {4, 6},     {4, 11},    {4, 10},    {260, 260}, {11, 11},   {268, 268}, {261, 261}, {262, 262},
    {264, 264}, {265, 265}, {266, 266}, {267, 267}, {269, 269}, {270, 270}, {272, 272}, {271, 271},
}};

// Windows value 2 stands for both 515 and 516; the lookup takes the earlier row, so 2 maps to 515.
constexpr std::array<ValuePair, 9> kMediaWindowsPairs = {{
    {513, 1}, {514, 3}, {515, 2}, {516, 2}, {526, 13}, {527, 14}, {528, 15}, {529, 16}, {530, 17},
}};

// Which keys a field accepts.
enum KeyMask : BYTE {
  kKeyMerge = 1,
  kKeyMode = 2,
  kKeyDefault = 4,
  kKeyWindowsValue = 8,
};

// How a field's value names change its items.
enum class ValueNames : BYTE {
  kSetWindowsValue,  // the name's item takes the line's number as its Windows value
  kRemap,            // the item with the line's Windows value takes the name's device value
};

// The built-in state of one field and what its lines may change. A number of -1 marks a setting
// the field does not have, and `keys` holds the KeyMask bits that ReadKeys will accept.
struct FieldRule {
  const char* name;
  WORD fieldId;
  BYTE keys;
  SHORT merge;
  SHORT defaultValue;
  SHORT mode;
  SHORT windowsValue;
  const NamedValue* values;
  size_t valueCount;
  ValueNames valueNames;
  const ValuePair* windowsPairs;
  size_t windowsPairCount;
};

// Rows are indexed by DmeFieldIndex, so their order must match that enum.
constexpr std::array<FieldRule, kDmeFieldCount> kFieldRules = {{
    {"fields", 6, 0, -1, -1, -1, -1, kFieldBits.data(), kFieldBits.size(), ValueNames::kSetWindowsValue, nullptr, 0},
    {"collate", 18, kKeyMerge | kKeyDefault, 1, 0, -1, -1, kCollateValues.data(), kCollateValues.size(),
     ValueNames::kSetWindowsValue, nullptr, 0},
    {"resolution", 14, kKeyMerge | kKeyMode | kKeyDefault, 1, 0, 0, -1, nullptr, 0, ValueNames::kSetWindowsValue,
     nullptr, 0},
    {"bin", 13, kKeyMerge | kKeyDefault | kKeyWindowsValue, 1, 0, -1, 0, kBinValues.data(), kBinValues.size(),
     ValueNames::kRemap, kBinWindowsPairs.data(), kBinWindowsPairs.size()},
    {"media", 24, kKeyMerge | kKeyDefault | kKeyWindowsValue, 0, 0, -1, 0, kMediaValues.data(), kMediaValues.size(),
     ValueNames::kRemap, kMediaWindowsPairs.data(), kMediaWindowsPairs.size()},
    {"color", 15, kKeyMode, -1, -1, 0, -1, nullptr, 0, ValueNames::kSetWindowsValue, nullptr, 0},
}};
// Pins three rows to their index, so that moving one of them breaks the build rather than the
// mapping.
static_assert(kFieldRules[kDmeCollate].fieldId == 18 && kFieldRules[kDmeBin].fieldId == 13 &&
              kFieldRules[kDmeMedia].fieldId == 24);

constexpr size_t kMaxItems = 0xFFFF;

// Items are built here so that `differs` agrees with the two values; MapDmeValue and
// GetDmeRemappedBins rely on the flag instead of comparing again.
DmeItem MakeItem(DWORD deviceValue, DWORD windowsValue) {
  return DmeItem{deviceValue, windowsValue, static_cast<BYTE>(deviceValue != windowsValue ? 1 : 0)};
}

// The section's lines, narrowed; a line that does not convert is dropped.
std::vector<std::string> SplitLines(const WCHAR* lines, size_t length) {
  // Text after the last zero within `length` is not taken as a line, since a line is added when
  // its terminator is met.
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (lines[i] != 0) continue;
    if (i == start) break;  // the empty string that ends the list
    result.push_back(WideToUtf8(WString(lines + start, i - start)));
    start = i + 1;
  }
  return result;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Decimal digits, or "0x"/"0X" and hexadecimal digits; nothing else.
bool ParseDmeNumber(const std::string& text, DWORD* value) {
  if (text.empty()) return false;
  return ParseNumberUInt(text.c_str(), value);
}

// The number of every line that starts with "<field>.<name>=", in section
// order; lines whose number does not parse are left out.
std::vector<DWORD> FindValues(const std::vector<std::string>& lines, const char* field, const char* name) {
  // The equals sign belongs to the prefix, which keeps "bin.TRAY2" from also matching a
  // "bin.TRAY2-1=" line. A space before the sign prevents a match.
  const std::string prefix = std::string(field) + "." + name + "=";
  std::vector<DWORD> values;
  for (const std::string& line : lines) {
    DWORD value = 0;
    if (StartsWithNoCase(line, prefix) && ParseDmeNumber(line.substr(prefix.size()), &value)) values.push_back(value);
  }
  return values;
}

// When a key is repeated the last line that parses wins; without one, `value` is left unchanged.
bool FindLastValue(const std::vector<std::string>& lines, const char* field, const char* name, DWORD* value) {
  const std::vector<DWORD> values = FindValues(lines, field, name);
  if (values.empty()) return false;
  *value = values.back();
  return true;
}

// Overwrites the built-in settings that the rule allows and the section names. A key the field
// does not accept, such as "color.merge", is ignored and does not mark the entry as configured.
void ReadKeys(const std::vector<std::string>& lines, const FieldRule& rule, DmeFieldEntry& entry) {
  struct Key {
    KeyMask mask;
    const char* name;
    SHORT DmeFieldEntry::*member;
  };
  static constexpr Key kKeys[] = {
      {kKeyMerge, "merge", &DmeFieldEntry::merge},
      {kKeyMode, "mode", &DmeFieldEntry::mode},
      {kKeyDefault, "default", &DmeFieldEntry::defaultValue},
      {kKeyWindowsValue, "WindowsValue", &DmeFieldEntry::windowsValue},
  };
  for (const Key& key : kKeys) {
    DWORD value = 0;
    if ((rule.keys & key.mask) == 0 || !FindLastValue(lines, rule.name, key.name, &value)) continue;
    // Keeps the low 16 bits as a signed number: 65535 becomes -1 and 0x10001 becomes 1.
    entry.*key.member = static_cast<SHORT>(static_cast<WORD>(value));
    entry.configured = true;
  }
}

// Applies the lines that carry value names to the items already in the entry, so the item list
// must have been chosen before. Names are taken in the order of the rule's table, not in the order
// of the lines.
void ReadValueNames(const std::vector<std::string>& lines, const FieldRule& rule, DmeFieldEntry& entry) {
  for (size_t v = 0; v < rule.valueCount; ++v) {
    const NamedValue& named = rule.values[v];
    if (rule.valueNames == ValueNames::kSetWindowsValue) {
      DWORD windowsValue = 0;
      if (!FindLastValue(lines, rule.name, named.name, &windowsValue)) continue;
      entry.configured = true;
      // The device value finds the item and the line's number becomes its Windows value:
      // "fields.DUPLEX=1" turns {0x1000, 0} into {0x1000, 1}, which ApplyDevmodeEmulation reads as
      // an order to clear the bit.
      for (DmeItem& item : entry.items) {
        if (item.deviceValue != named.value) continue;
        item = MakeItem(item.deviceValue, windowsValue);
        break;
      }
      continue;
    }
    // Here the line's number finds the item and the name supplies the device value: "bin.TRAY2=1"
    // turns {1, 1} into {3, 1}, so Windows value 1 now gives 3. Each matching line counts, not
    // just the last, because one bin may serve several Windows values. If two names claim the same
    // number, the later one in the table replaces the earlier.
    for (DWORD windowsValue : FindValues(lines, rule.name, named.name)) {
      entry.configured = true;
      bool found = false;
      for (DmeItem& item : entry.items) {
        if (item.windowsValue != windowsValue) continue;
        item = MakeItem(named.value, windowsValue);
        found = true;
        break;
      }
      // A Windows value not yet listed gets a new item until the list is full; replacing an
      // existing item still works then.
      if (!found && entry.items.size() < kMaxItems) entry.items.push_back(MakeItem(named.value, windowsValue));
    }
  }
}

// Resets an entry to its built-in state. Outside "fields" each item maps a value to itself, so an
// unchanged table alters nothing when values are looked up.
void InitEntry(WORD index, const FieldRule& rule, DmeFieldEntry& entry) {
  entry.fieldId = rule.fieldId;
  entry.configured = false;
  entry.merge = rule.merge;
  entry.defaultValue = rule.defaultValue;
  entry.mode = rule.mode;
  entry.windowsValue = rule.windowsValue;
  entry.items.clear();
  for (size_t v = 0; v < rule.valueCount; ++v) {
    const DWORD value = rule.values[v].value;
    // "fields" items start with Windows value 0, which leaves the bit alone.
    entry.items.push_back(MakeItem(value, index == kDmeFields ? 0 : value));
  }
}

}  // namespace

// The deleter of DevmodeEmulationConfigPtr ends here, so allocation and deletion both happen in
// this source file. Null is accepted.
void FreeDevmodeEmulationConfig(DevmodeEmulationConfig* table) { delete table; }

// The order within the loop matters: the keys are read first because "WindowsValue" decides which
// item list is used, and the value names come last because they edit that list. Null `lines` give
// the built-in rules.
DevmodeEmulationConfigPtr ParseDevmodeEmulationSection(const WCHAR* lines, size_t length) {
  try {
    DevmodeEmulationConfigPtr table(new DevmodeEmulationConfig);
    const std::vector<std::string> section = lines != nullptr ? SplitLines(lines, length) : std::vector<std::string>{};
    for (WORD f = 0; f < kDmeFieldCount; ++f) {
      const FieldRule& rule = kFieldRules[f];
      DmeFieldEntry& entry = table->fields[f];
      InitEntry(f, rule, entry);
      ReadKeys(section, rule, entry);
      // Exactly 1 selects the Windows pairs; another number leaves the one-to-one items in place.
      if (entry.windowsValue == 1 && rule.windowsPairs != nullptr) {
        entry.items.clear();
        for (size_t p = 0; p < rule.windowsPairCount; ++p)
          entry.items.push_back(MakeItem(rule.windowsPairs[p].deviceValue, rule.windowsPairs[p].windowsValue));
      }
      ReadValueNames(section, rule, entry);
    }
    DWORD formdb = 0;
    // Only the low byte is kept, so 256 is stored as 0.
    if (FindLastValue(section, "formdb", "mode", &formdb)) table->formdbMode = static_cast<BYTE>(formdb);
    return table;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

// The section last parsed and its table: every devmode request of a process
// loads the rules of the same file again, and a table follows from the
// section's text alone.
struct KeptSection {
  std::mutex lock;
  WString text;
  std::unique_ptr<DevmodeEmulationConfig> table;
};
CProcessWide<KeptSection> g_kept;

// Returns a table the caller owns, either a copy of the kept one or a newly parsed one. Parsing
// runs outside the lock, so two threads may parse the same text at once; both results are equal
// and the later one is kept.
DevmodeEmulationConfigPtr ParseKeptSection(const WCHAR* lines, size_t length) {
  KeptSection& kept = g_kept.Get();
  const WStringView text(lines, length);
  {
    std::lock_guard guard(kept.lock);
    // The null check matters for an empty section: before the first parse the kept text is empty
    // too and would match.
    if (kept.table != nullptr && kept.text == text)
      return DevmodeEmulationConfigPtr(new DevmodeEmulationConfig(*kept.table));
  }
  DevmodeEmulationConfigPtr table = ParseDevmodeEmulationSection(lines, length);
  if (table == nullptr) return nullptr;
  // The copy is made before the kept state is touched, so running out of memory here leaves the
  // old text and table together.
  auto copy = std::make_unique<DevmodeEmulationConfig>(*table);
  std::lock_guard guard(kept.lock);
  // Assigning the text can fail for lack of memory, moving the pointer cannot; in this order the
  // text and the table stay a matching pair.
  kept.text.assign(text);
  kept.table = std::move(copy);
  return table;
}

}  // namespace

// A file without the section still yields a table, with the built-in rules and `present` 0. Null
// is returned for a path or file that cannot be used, or when memory runs out.
DevmodeEmulationConfigPtr LoadDevmodeEmulationConfig(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  WIN32_FIND_DATAW found{};
  if (!GetFileFindData(path, &found)) return nullptr;
  try {
    // Every line of the section fits twice the file's size.
    const size_t size = static_cast<size_t>(found.nFileSizeLow) * 2 + 2;
    std::vector<WCHAR> buffer(size, 0);
    // The count returned leaves out the final zero of the list but includes the zero after each
    // line, which SplitLines needs.
    const DWORD copied = GetPrivateProfileSectionW(kSectionName, buffer.data(), static_cast<DWORD>(size), path);
    DevmodeEmulationConfigPtr table = ParseKeptSection(buffer.data(), copied);
    if (table == nullptr) return nullptr;
    // An empty section lists nothing: its presence comes from the names.
    bool present = copied > 0;
    if (!present) {
      std::vector<WCHAR> names(size, 0);
      const DWORD length = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(size), path);
      size_t start = 0;
      for (size_t i = 0; i < length && !present; ++i) {
        if (names[i] != 0) continue;
        const std::string name = WideToUtf8(WString(names.data() + start, i - start));
        // The length check rejects longer names that begin alike, such as "DME,10".
        present = name.size() == 5 && StartsWithNoCase(name, "DME,1");
        start = i + 1;
      }
    }
    // Set on the caller's copy after the cache was filled. Files with equal section text can
    // differ in this flag, so it must not be kept with the table.
    table->present = present ? 1 : 0;
    return table;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// With the Windows bin pairs, 11 meets {4, 11} first and returns 4. A value without an item, say
// 500, returns the default if that is nonzero and otherwise 500 itself. A negative default is
// sign-extended, so -1 becomes 0xFFFFFFFF.
DWORD MapDmeValue(const DmeFieldEntry& entry, DWORD windowsValue) {
  const DmeItem* first = nullptr;
  for (const DmeItem& item : entry.items) {
    if (item.windowsValue != windowsValue) continue;
    if (item.differs == 1) return item.deviceValue;
    if (first == nullptr) first = &item;
  }
  if (first != nullptr) return first->deviceValue;
  if (entry.defaultValue != 0) return static_cast<DWORD>(static_cast<LONG>(entry.defaultValue));
  return windowsValue;
}

// "fields" and "color" are refused because they have no merge setting. On false, `merge` is not
// written.
bool GetDmeMergeValue(const DevmodeEmulationConfig* table, WORD fieldIndex, SHORT* merge) {
  if (table == nullptr || merge == nullptr || fieldIndex < kDmeCollate || fieldIndex > kDmeMedia) return false;
  *merge = table->fields[fieldIndex].merge;
  return true;
}

bool MapDmeDevmodeValues(const DevmodeEmulationConfig* table, DEVMODEW* devmode) {
  if (table == nullptr || devmode == nullptr) return false;
  // The structure must reach the end of dmMediaType, the furthest member written below; otherwise
  // the write would land outside what the caller's dmSize declares. Nothing is changed in that
  // case.
  if (devmode->dmSize < offsetof(DEVMODEW, dmMediaType) + sizeof devmode->dmMediaType) return false;
  // The signed 16-bit members are widened with their sign, so -1 is looked up as 0xFFFFFFFF and,
  // when no rule applies, becomes -1 again on the way back.
  devmode->dmCollate = static_cast<SHORT>(
      MapDmeValue(table->fields[kDmeCollate], static_cast<DWORD>(static_cast<LONG>(devmode->dmCollate))));
  devmode->dmDefaultSource = static_cast<SHORT>(
      MapDmeValue(table->fields[kDmeBin], static_cast<DWORD>(static_cast<LONG>(devmode->dmDefaultSource))));
  devmode->dmMediaType = MapDmeValue(table->fields[kDmeMedia], devmode->dmMediaType);
  return true;
}

// Later steps override earlier ones: first the "fields" items, then the collate merge, then the
// merges of resolution, bin and media. With the built-in media merge of 0, "fields.MEDIATYPE=2"
// sets the bit and the last step clears it again.
bool ApplyDevmodeEmulation(const DevmodeEmulationConfig* table, DWORD fields, LONG collate, DWORD* result) {
  if (table == nullptr || result == nullptr) return false;
  for (const DmeItem& item : table->fields[kDmeFields].items) {
    // 1 clears the bit, 2 sets it, and other numbers, including the initial 0, leave it as the
    // caller passed it.
    if (item.windowsValue == 1) fields &= ~item.deviceValue;
    else if (item.windowsValue == 2) fields |= item.deviceValue;
  }
  const DmeFieldEntry& collateEntry = table->fields[kDmeCollate];
  const DWORD mapped = MapDmeValue(collateEntry, static_cast<DWORD>(collate));
  switch (collateEntry.merge) {
    case 2: fields = mapped == 0 ? fields | DM_COLLATE : fields & ~DM_COLLATE; break;
    case 1: fields |= DM_COLLATE; break;
    case 0: fields &= ~DM_COLLATE; break;
    // Another merge value, such as the -1 that "collate.merge=65535" yields, keeps the bit as the
    // "fields" items left it.
    default: break;
  }
  const std::pair<WORD, DWORD> merged[] = {
      {kDmeResolution, DM_PRINTQUALITY | DM_YRESOLUTION},
      {kDmeBin, DM_DEFAULTSOURCE},
      {kDmeMedia, DM_MEDIATYPE},
  };
  // Unlike collate, these fields have no neutral setting: a merge of 1 sets the bits and any other
  // number clears them.
  for (const auto& [index, bits] : merged) fields = table->fields[index].merge == 1 ? fields | bits : fields & ~bits;
  *result = fields;
  return true;
}

// The built-in one-to-one bins give an empty list. With "bin.WindowsValue=1" and no value names,
// seven pairs result: device value 1 with 14, 8 and 9, and 4 with 5, 6, 11 and 10.
std::vector<std::pair<DWORD, DWORD>> GetDmeRemappedBins(const DevmodeEmulationConfig* table) {
  std::vector<std::pair<DWORD, DWORD>> pairs;
  if (table == nullptr) return pairs;
  for (const DmeItem& item : table->fields[kDmeBin].items)
    if (item.differs == 1) pairs.emplace_back(item.deviceValue, item.windowsValue);
  return pairs;
}

}  // namespace Otpf
