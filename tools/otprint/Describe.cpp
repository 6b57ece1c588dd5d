/*
 * Gathers what a printer's description, its settings and its driver say about its features into a
 * DescriptionInfo, and writes that as an aligned text table or as JSON. CollectFeatures comes
 * first, since the passes for current options match their names against the features it listed and
 * take the remaining names for the print core's own. The printer's pass runs before the user's,
 * which picks up the core features left for it in coreFeatures. The plug-in and page passes fill
 * parts of their own, in any order. The writers only read the result and go by its flags, such as
 * current and present, to leave out what was not filled in.
 */
#include "tools/otprint/Describe.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/gdi32/devicecontext.h"
#include "pal/printcore/printcore.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/ModelQueries.h"

namespace otprint {

std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }

namespace {

// The call's result is not looked at: a keyword that is not found leaves the empty string, so
// callers cannot tell it from an empty value. Where that matters they ask HasKeyword.
std::string KeywordValue(Otpf::CDXDAccess& access, const Otpf::DxdNodeRef* node, const char* keyword) {
  std::string value;
  access.GetKeywordValue(node, keyword, 0, value);
  return value;
}

// Looks for the node instead of its value, so that CollectFeatures can tell a keyword that is
// absent from one that is there without text.
bool HasKeyword(Otpf::CDXDAccess& access, const Otpf::DxdNodeRef* node, const char* keyword) {
  Otpf::DxdNodeRef found;
  return access.FindNode(node, keyword, 0, &found);
}

std::string Hex(DWORD value) {
  // The text takes 11 bytes: "0x", eight digits and the terminating null.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Features that only the driver reads: the resource modules and the
// plug-ins' switches.
bool IsInternal(const std::string& feature) { return feature == "RESDLL" || feature.rfind("pfsst_", 0) == 0; }

// The pre-configuration's marks, from the constraint arrays it adds:
// "PreConfig_<feature>_enforced_<option>" fixes an option,
// "PreConfig_<feature>_display_<1|0>" greys a feature out or hides it.
struct PreConfigMarks {
  // Pairs of feature and option in the order of the arrays. CollectFeatures applies them in turn,
  // so the last pair for a feature wins.
  std::vector<std::pair<std::string, std::string>> enforced;
  // Pairs of feature and the word after the mode, kept as text: "1" greys out, "0" hides, and
  // another word does neither.
  std::vector<std::pair<std::string, std::string>> display;
};

// Splits each name at its mode word. "PreConfig_Duplex_enforced_None" loses the prefix,
// "_enforced_" is found at 6 in "Duplex_enforced_None", and the pair {"Duplex", "None"} goes to
// enforced. A name with neither mode word adds nothing.
PreConfigMarks ReadPreConfigMarks(Otpf::CDXDAccess& access) {
  PreConfigMarks marks;
  constexpr char kPrefix[] = "PreConfig_";
  std::vector<std::string> names;
  access.GetValues(nullptr, "*ForcedConstraintsArray:", names, false);
  for (const std::string& name : names) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the name.
    if (name.rfind(kPrefix, 0) != 0) continue;
    // sizeof counts the terminating null too, hence the one less: ten characters are dropped.
    const std::string rest = name.substr(sizeof kPrefix - 1);
    for (auto [mode, list] : {std::pair{"_enforced_", &marks.enforced}, std::pair{"_display_", &marks.display}}) {
      const size_t at = rest.find(mode);
      if (at != std::string::npos) list->emplace_back(rest.substr(0, at), rest.substr(at + std::string(mode).size()));
    }
  }
  return marks;
}

// UTF-8 code points with their widths; a broken sequence counts one column
// a byte.
size_t CodePointWidth(char32_t c) {
  // Settles Latin text before the tables are looked at. The null character takes no column, as in
  // DisplayWidth's own ASCII branch.
  if (c < 0x300) return c != 0 ? 1 : 0;
  // Combining marks, zero-width characters with the direction marks, and variation selectors are
  // drawn with their neighbours and take no column.
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) return 0;
  struct Range {
    char32_t first;
    char32_t last;
  };
  // Scripts and symbols that a terminal draws two columns wide, both ends of a range included.
  // U+4E2D lies in 0x4E00 to 0x9FFF and counts two; the halfwidth katakana from U+FF61 lie just
  // past 0xFF60 and count one.
  constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},  {0x3400, 0x4DBF},
                             {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},  {0xF900, 0xFAFF},
                             {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},  {0x1F300, 0x1F64F},
                             {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  for (const Range& range : kWide)
    if (c >= range.first && c <= range.last) return 2;
  return 1;
}

// Writes one object on one line. Keys that apply to some features only are left out elsewhere
// instead of being written empty, so a reader has to test for them.
void WriteFeatureJson(std::ostream& out, const FeatureInfo& feature) {
  out << "    {\"name\": " << JsonString(feature.name) << ", \"displayName\": " << JsonString(feature.displayName)
      << ", \"inputType\": " << JsonString(feature.inputType) << ", \"default\": " << JsonString(feature.defaultOption);
  // The limits stay strings, as the description gives them; they are not parsed as numbers on the
  // way.
  if (feature.inputType == "Integer") {
    out << ", \"min\": " << JsonString(feature.minValue) << ", \"max\": " << JsonString(feature.maxValue);
  }
  if (!feature.lockedTo.empty()) {
    out << ", \"lockedTo\": " << JsonString(feature.lockedTo) << ", \"lockedBy\": " << JsonString(feature.lockedBy);
  }
  if (feature.greyedOut) out << ", \"greyedOut\": true";
  if (feature.hidden) out << ", \"hidden\": true";
  // "current" and "allowed" come as a pair, and only for a feature the user's model serves. An
  // empty "allowed" list therefore differs from a missing one.
  if (feature.modelled) {
    out << ", \"current\": {\"printerDefault\": " << JsonString(feature.printerOption)
        << ", \"user\": " << JsonString(feature.userOption) << "}, \"allowed\": [";
    for (size_t o = 0; o < feature.allowed.size(); ++o) out << (o == 0 ? "" : ", ") << JsonString(feature.allowed[o]);
    out << "]";
  }
  if (!feature.constraint.empty()) out << ", \"constraint\": " << JsonString(feature.constraint);
  out << ", \"options\": [";
  for (size_t o = 0; o < feature.options.size(); ++o) {
    out << (o == 0 ? "" : ", ") << "{\"name\": " << JsonString(feature.options[o].name)
        << ", \"displayName\": " << JsonString(feature.options[o].displayName);
    if (!feature.options[o].constraint.empty()) out << ", \"constraint\": " << JsonString(feature.options[o].constraint);
    out << "}";
  }
  out << "]}";
}

// Ends without a comma or line break after the bracket, because only WriteJson knows whether
// another key follows. An empty list still gives valid JSON.
void WriteFeatureListJson(std::ostream& out, const char* key, const std::vector<FeatureInfo>& features) {
  out << "  \"" << key << "\": [";
  for (size_t f = 0; f < features.size(); ++f) {
    out << (f == 0 ? "\n" : ",\n");
    WriteFeatureJson(out, features[f]);
  }
  out << "\n  ]";
}

}  // namespace

// Steps through the bytes a code point at a time and adds up the columns. Text that is not well
// formed must not stop it, so a byte that cannot start a sequence, or a sequence cut off by the
// end, is counted and stepped over singly.
size_t DisplayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      width += lead != 0;
      ++i;
      continue;
    }
    // The top bits of the lead byte give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. Other values, such as a continuation byte without a lead, give 0.
    const size_t length = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      ++width;
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // C3 A9 the lead leaves 3, and (3 << 6) | 0x29 is U+00E9, one column.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    width += CodePointWidth(c);
    i += length;
  }
  return width;
}

// The description is asked for its directory here, so it must not be null. The resource modules
// are looked for in that directory.
CDisplayNames::CDisplayNames(Otpf::CDeviceDescription_PlugIn* description, std::vector<std::string>& problems)
    : m_description(description),
      m_access(description),
      m_resources(description->GetDirectory()),
      m_problems(problems) {}

// Returns an empty text when no module of the list has the string, which sends Of to its fallback.
// `user` is the feature or option named in the message and plays no part in the lookup.
WString CDisplayNames::String(const WString& modules, UINT32 id, const std::string& user) {
  WString text;
  if (m_resources.LoadStringFromList(modules, id, text)) return text;
  // One cause, one message: where a module of the list is missing, that explains the missing
  // string, and the string itself is not reported.
  if (!ReportMissing(modules)) {
    m_problems.push_back(user + ": string " + std::to_string(id) + " is not in " + Narrow(modules));
  }
  return {};
}

// Returns whether a module of the list is missing now, and adds a message only the first time each
// is met. A missing module used by a hundred options is thus reported once.
bool CDisplayNames::ReportMissing(const WString& modules) {
  bool missing = false;
  for (const WString& module : Otpf::SplitModuleList(modules)) {
    if (module.empty() || m_resources.FindModule(module, 0, nullptr) != nullptr) continue;
    // Set before the check for earlier reports, so that a module already reported still counts as
    // missing and keeps String from adding its own message.
    missing = true;
    if (std::find(m_reported.begin(), m_reported.end(), module) != m_reported.end()) continue;
    m_reported.push_back(module);
    m_problems.push_back("the module " + Narrow(module) + " is missing in " + Narrow(m_description->GetDirectory()));
  }
  return missing;
}

// A name as the description's own lists show it: the text no control keys
// (a name may hold other texts for the controls that name them).
std::string CDisplayNames::Of(const Otpf::DxdNodeRef& node) {
  std::string reference;
  WString modules;
  UINT32 id = 0;
  // The resource string comes first and the plain "*Name:" text second. A reference that cannot be
  // resolved, or a string that turns out empty, falls through to the second.
  if (m_access.GetKeywordValue(&node, "*rcNameID:", 0, reference) &&
      Otpf::GetResourceDllName(m_description, reference, modules, id)) {
    // The node's own name serves only the message String may add.
    std::string name;
    m_access.GetValue(&node, name);
    const WString text = String(modules, id, name);
    if (!text.empty()) return Narrow(Otpf::RemoveMnemonics(Otpf::SelectKeyedText("", text)));
  }
  return Narrow(Otpf::RemoveMnemonics(
      Otpf::SelectKeyedText("", Otpf::Utf8ToWide(KeywordValue(m_access, &node, "*Name:")))));
}

// Appends to the lists of info, one record per feature with its options, default and locks.
// Current values are not read here. Problems with names are collected and do not stop the pass.
void CollectFeatures(Otpf::CDeviceDescription_PlugIn* description, DescriptionInfo& info,
                     std::vector<std::string>& problems) {
  Otpf::CDXDAccess access(description);
  CDisplayNames names(description, problems);
  // Read once up front: the marks belong to the description as a whole and are matched to the
  // features by name below.
  const PreConfigMarks marks = ReadPreConfigMarks(access);
  std::vector<Otpf::DxdNodeRef> nodes;
  access.EnumNodes(nullptr, "*Feature:", nodes);
  // A feature's record is large: the list grows once.
  info.features.reserve(info.features.size() + nodes.size());
  for (const Otpf::DxdNodeRef& node : nodes) {
    if (node.index == 0) continue;
    FeatureInfo feature;
    access.GetValue(&node, feature.name);
    feature.displayName = names.Of(node);
    feature.inputType = KeywordValue(access, &node, "*InputType:");
    // The writers branch on this word, so it must not stay empty: a feature with an action is an
    // "Action", and the rest count as a choice from their options.
    if (feature.inputType.empty()) feature.inputType = HasKeyword(access, &node, "*Action:") ? "Action" : "PickOne";
    feature.minValue = KeywordValue(access, &node, "*MinValue:");
    feature.maxValue = KeywordValue(access, &node, "*MaxValue:");
    std::vector<Otpf::DxdNodeRef> options;
    access.EnumNodes(&node, "*Option:", options);
    for (const Otpf::DxdNodeRef& option : options) {
      OptionInfo optionInfo;
      access.GetValue(&option, optionInfo.name);
      optionInfo.displayName = names.Of(option);
      feature.options.push_back(std::move(optionInfo));
    }
    feature.defaultOption = KeywordValue(access, &node, "*DefaultOption:");
    // Tests for the keyword, not for an empty value: only a feature that has no default keyword
    // takes its first option. With the options A4 and Letter and no keyword the default is A4.
    if (!HasKeyword(access, &node, "*DefaultOption:") && !feature.options.empty()) {
      feature.defaultOption = feature.options.front().name;
    }
    Otpf::CCustomizeState customize;
    customize.ParseCustomizeFlag(KeywordValue(access, &node, "*CustomizeFlag:"));
    if ((customize.GetState() & Otpf::CCustomizeState::kFixedToDefault) != 0) {
      // Held at the customised default where the customisation gives one.
      feature.lockedTo = HasKeyword(access, &node, "*CustomizedDefault:")
                             ? KeywordValue(access, &node, "*CustomizedDefault:")
                             : feature.defaultOption;
      feature.lockedBy = "customisation";
    }
    // Runs after the customisation, so a pre-configured option replaces its lock. The value and
    // its origin are set together, or the writers would name the wrong source.
    for (const auto& [name, option] : marks.enforced) {
      if (name != feature.name) continue;
      feature.lockedTo = option;
      feature.lockedBy = "pre-configuration";
    }
    // Each matching mark sets both flags, so the last one decides and a feature is not greyed out
    // and hidden at once.
    for (const auto& [name, word] : marks.display) {
      if (name != feature.name) continue;
      feature.greyedOut = word == "1";
      feature.hidden = word == "0";
    }
    (IsInternal(feature.name) ? info.internalFeatures : info.features).push_back(std::move(feature));
  }
}

namespace {

// A current value in a text column: long ones (binary settings shown as hex)
// cut to `width` display columns, the cut marked.
std::string Shortened(const std::string& text, size_t width) {
  // No text is wider than its bytes; plain ASCII (the hex of binary
  // settings) takes a column a byte.
  if (text.size() <= width) return text;
  // The first test leaves out null bytes, which take no column, and, where char is signed, bytes
  // from 0x80 up; the second catches those where it is unsigned. Sixty hex digits at width 24
  // become 21 and "...", 24 columns.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; }))
    return text.substr(0, width >= 3 ? width - 3 : 0) + "...";
  // More bytes than columns can still fit: ten CJK characters are 30 bytes but 20 columns, and
  // stay whole at width 24.
  if (DisplayWidth(text) <= width) return text;
  std::string cut;
  for (size_t i = 0; i < text.size();) {
    // Takes the continuation bytes along with their lead, so the cut does not fall inside a
    // character.
    size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    const std::string longer = cut + text.substr(i, next - i);
    // Three columns are kept for the dots. At width 24 ten double-width characters fit, 20 + 3,
    // and the eleventh would make 25; the result is then 23 columns, which the padding evens out.
    if (DisplayWidth(longer) + 3 > width) break;
    cut = longer;
    i = next;
  }
  return cut + "...";
}

// The limit for the printer's and the user's column. Without it one long binary value would push
// the choices far to the right in every row.
constexpr size_t kCurrentWidth = 24;

}  // namespace

// Only the first value of the attribute decides, and it must be exactly "Encrypt".
bool IsSecretFeature(Otpf::IDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> values;
  return manager.GetFeatureAttributeValues(feature, "*Security:", values) == S_OK && !values.empty() &&
         values.front() == "Encrypt";
}

// An empty value stays empty, so it can still be seen that nothing is set, and the manager is not
// asked for it. Both option passes store this result in the record, so printerOption and
// userOption hold the marker in place of a secret.
std::string ShownValue(Otpf::IDeviceModelMgr& manager, const std::string& feature, std::string value) {
  if (value.empty() || !IsSecretFeature(manager, feature)) return value;
  return kSecretShown;
}

namespace {

// Copies the names into strings of its own, so callers do not depend on the manager's array. A
// failed call gives an empty list, as if the model served no features.
std::vector<std::string> ListedFeatures(Otpf::IDeviceModelMgr& manager) {
  const char* const* names = nullptr;
  DWORD count = 0;
  std::vector<std::string> listed;
  if (manager.GetFeatureList(&names, &count) == S_OK && names != nullptr) listed.assign(names, names + count);
  return listed;
}

// Names to look up by hash: a description may hold thousands of features,
// and each pass looks every one up in the other's list.
using NameSet = std::unordered_set<std::string_view>;

// The set holds views into the strings of `names`: that vector must outlive the set and stay
// unchanged.
NameSet NamesOf(const std::vector<std::string>& names) { return NameSet(names.begin(), names.end()); }

// The views point into the names in features and internalFeatures, so neither list may grow or
// shrink while the set is in use. coreFeatures is not viewed, which lets the callers rebuild it
// meanwhile.
NameSet DescribedNames(const DescriptionInfo& info) {
  NameSet described;
  described.reserve(info.features.size() + info.internalFeatures.size());
  for (const std::vector<FeatureInfo>* list : {&info.features, &info.internalFeatures})
    for (const FeatureInfo& feature : *list) described.insert(feature.name);
  return described;
}

}  // namespace

// Fills in the printer's option alone and leaves `modelled` unset, so the writers show nothing of
// it until AddUserOptions has found the feature in the user's list as well.
void AddPrinterDefaultOptions(Otpf::IDeviceModelMgr& printerDefault, DescriptionInfo& info) {
  const std::vector<std::string> listed = ListedFeatures(printerDefault);
  const NameSet listedNames = NamesOf(listed);
  auto read = [&](FeatureInfo& feature) {
    printerDefault.GetOptionString(feature.name, feature.printerOption);
    feature.printerOption = ShownValue(printerDefault, feature.name, std::move(feature.printerOption));
  };
  for (std::vector<FeatureInfo>* list : {&info.features, &info.internalFeatures})
    for (FeatureInfo& feature : *list)
      if (listedNames.contains(feature.name)) read(feature);
  // The core's own features wait here, with their printer options alone,
  // for the user's list.
  const NameSet described = DescribedNames(info);
  // Starts the list anew, so calling this again does not double the core features.
  info.coreFeatures.clear();
  for (const std::string& name : listed) {
    if (described.contains(name)) continue;
    FeatureInfo feature;
    feature.name = name;
    read(feature);
    info.coreFeatures.push_back(std::move(feature));
  }
}

// The user's list decides what is shown as current: a core feature that only the printer's list
// has is dropped here. Without the printer's pass before it, the core features come out with an
// empty printer option.
void AddUserOptions(Otpf::IDeviceModelMgr& user, DescriptionInfo& info) {
  const std::vector<std::string> listed = ListedFeatures(user);
  const NameSet listedNames = NamesOf(listed);
  auto fill = [&](FeatureInfo& feature) {
    if (!listedNames.contains(feature.name)) {
      // Not served: nothing current is shown of it.
      feature.printerOption.clear();
      return false;
    }
    // From here on the writers show the current values and the allowed options, where an unserved
    // feature shows all its options.
    feature.modelled = true;
    user.GetOptionString(feature.name, feature.userOption);
    feature.userOption = ShownValue(user, feature.name, std::move(feature.userOption));
    Otpf::GetOptionNameVector(user, feature.name, feature.allowed, 0);
    return true;
  };
  for (std::vector<FeatureInfo>* list : {&info.features, &info.internalFeatures})
    for (FeatureInfo& feature : *list) fill(feature);
  // The rest of the list are the core's own features.
  const NameSet described = DescribedNames(info);
  // The printer's records are moved aside as a lookup while the list is rebuilt in the user's
  // order. A moved-from vector has no promised content, hence the clear that follows.
  std::vector<FeatureInfo> printerDefault = std::move(info.coreFeatures);
  info.coreFeatures.clear();
  // Keys and pointers both refer into printerDefault, which must not change in size while the map
  // is used.
  std::unordered_map<std::string_view, FeatureInfo*> printerDefaultByName;
  for (FeatureInfo& read : printerDefault) printerDefaultByName.emplace(read.name, &read);
  for (const std::string& name : listed) {
    if (described.contains(name)) continue;
    FeatureInfo feature;
    feature.name = name;
    WString display;
    if (Otpf::GetFeatureDisplayNameString(user, name, display))
      feature.displayName = Narrow(Otpf::SelectKeyedText("", display));
    // The description has no record for these features, so the input type is set here; the text
    // table then lists their options as choices.
    feature.inputType = "PickOne";
    std::vector<std::string> values;
    if (user.GetFeatureAttributeValues(name, "DefaultOption", values) == S_OK && !values.empty())
      feature.defaultOption = values.front();
    // Moves out the option text only. The record's name has to stay, as the map's key is a view of
    // it.
    if (const auto read = printerDefaultByName.find(name); read != printerDefaultByName.end())
      feature.printerOption = std::move(read->second->printerOption);
    // Must come before the next loop, which builds the options from the allowed names filled in
    // here. The name is from the user's list, so it is found.
    fill(feature);
    // The options are just those allowed now, so the text table has no "not allowed now" count for
    // a core feature.
    for (const std::string& option : feature.allowed) feature.options.push_back({option, {}, {}});
    info.coreFeatures.push_back(std::move(feature));
  }
  info.current = true;
}

// The order matters: run last, the printer's pass would throw away the user's core features and
// leave records with only a name and a printer option.
void AddCurrentOptions(Otpf::IDeviceModelMgr& printerDefault, Otpf::IDeviceModelMgr& user, DescriptionInfo& info) {
  AddPrinterDefaultOptions(printerDefault, info);
  AddUserOptions(user, info);
}

// Takes the lists back to what CollectFeatures read, so that the settings can be filled in again
// without parsing the description. Defaults, locks and display names stay, since they do not
// depend on current settings.
void ClearCurrentSettings(DescriptionInfo& info) {
  for (std::vector<FeatureInfo>* list : {&info.features, &info.internalFeatures}) {
    for (FeatureInfo& feature : *list) {
      feature.modelled = false;
      feature.printerOption.clear();
      feature.userOption.clear();
      feature.allowed.clear();
      feature.constraint.clear();
      for (OptionInfo& option : feature.options) option.constraint.clear();
    }
  }
  // These records come from the models and not from the description, so nothing of them is worth
  // keeping.
  info.coreFeatures.clear();
  info.current = false;
  info.constraintsShown = false;
}

void AddRenderPlugIn(HANDLE printer, DescriptionInfo& info) {
  pal::printcore::RenderPlugInInfo plugIn;
  // Reset first, so that an early return leaves no details of a plug-in read before.
  info.renderPlugIn = RenderPlugInShown{};
  if (!pal::printcore::DescribeRenderPlugIn(printer, plugIn)) return;
  RenderPlugInShown& shown = info.renderPlugIn;
  // Set before the error is looked at: a plug-in that is there but fails is still shown, with its
  // module and the error, while signature, version and size keep their initial values.
  shown.present = true;
  shown.module = Narrow(plugIn.module);
  shown.error = plugIn.error;
  if (!shown.error.empty()) return;
  // The signature's four characters, first byte most significant.
  for (int shift = 24; shift >= 0; shift -= 8) {
    // 0x41424344 gives "ABCD". A byte that is not printable ASCII becomes '?', so the text has
    // four characters whatever the value.
    const char c = static_cast<char>((plugIn.signature >> shift) & 0xFF);
    shown.signature += c >= 0x20 && c < 0x7F ? c : '?';
  }
  // "a.b.c.d" packed as 4, 4, 8 and 16 bits.
  const DWORD v = plugIn.version;
  shown.version = std::to_string(v >> 28) + "." + std::to_string((v >> 24) & 0xF) + "." +
                  std::to_string((v >> 16) & 0xFF) + "." + std::to_string(v & 0xFFFF);
  shown.devmodeSize = plugIn.devmodeSize;
}

// Asks the driver for the printer's settings, opens a device context with them and reads the
// page's measures from it. When a step fails, the page stays as reset and is not shown.
void AddPageGeometry(HANDLE printer, const WString& printerName, DescriptionInfo& info) {
  info.page = PageShown{};
  // A copy, because DocumentPropertiesW takes the name through a pointer that is not const.
  WString name = printerName;
  // Without a mode the call only returns the bytes its settings need. Drivers append private data
  // to DEVMODEW, so sizeof alone would be too small for the second call.
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  // The cast keeps the comparison signed. A failure is negative, and against an unsigned size it
  // would pass as a huge number.
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return;
  std::vector<BYTE> devmode(static_cast<size_t>(size));
  // Points into `devmode`, which must live on until the paper's name has been read at the end.
  auto* settings = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (DocumentPropertiesW(nullptr, printer, name.data(), settings, nullptr, DM_OUT_BUFFER) != IDOK) return;
  // Opened with the same settings the paper's name is taken from, so that name and measures
  // describe the same page.
  HDC dc = CreateDCW(nullptr, printerName.c_str(), nullptr, settings);
  if (dc == nullptr) return;
  PageShown& page = info.page;
  page.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  page.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  page.paperPixels[0] = GetDeviceCaps(dc, PHYSICALWIDTH);
  page.paperPixels[1] = GetDeviceCaps(dc, PHYSICALHEIGHT);
  page.printablePixels[0] = GetDeviceCaps(dc, HORZRES);
  page.printablePixels[1] = GetDeviceCaps(dc, VERTRES);
  page.offsetPixels[0] = GetDeviceCaps(dc, PHYSICALOFFSETX);
  page.offsetPixels[1] = GetDeviceCaps(dc, PHYSICALOFFSETY);
  page.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
  // The context has given all its figures by now; what follows reads the settings, which do not
  // depend on it.
  DeleteDC(dc);
  // A driver without a rendering plug-in tells GDI nothing.
  page.present = page.dpiX > 0 && page.dpiY > 0 && page.paperPixels[0] > 0;
  // A custom size keeps the form name it had before.
  if ((settings->dmFields & DM_PAPERSIZE) != 0 && settings->dmPaperSize == DMPAPER_USER)
    page.paper = "custom size";
  else if ((settings->dmFields & DM_FORMNAME) != 0)
    page.paper = Narrow(WString(settings->dmFormName, WcsNLen(settings->dmFormName, CCHFORMNAME)));
}

namespace {

// Pixels at a resolution in millimetres, one decimal.
std::string Millimetres(int pixels, int dpi) {
  char text[32];
  // There are 25.4 mm to the inch: 4960 pixels at 600 dpi are 209.97 mm, shown as "210.0". A
  // resolution of zero gives "0.0" and no division. WriteJson uses the text unquoted, so it has to
  // remain a plain number.
  std::snprintf(text, sizeof text, "%.1f", dpi > 0 ? pixels * 25.4 / dpi : 0.0);
  return text;
}

}  // namespace

// Works in two passes over the features: the first builds and measures all cells, the second
// prints them, because no row can be padded before the widest entry is known.
void WriteText(std::ostream& out, const DescriptionInfo& info) {
  out << "Printer      " << info.printer << "\n";
  out << "Driver       " << info.driver << "\n";
  out << "Model        " << info.model;
  if (!info.modelId.empty()) out << " (model id " << info.modelId << ")";
  out << "\n";
  out << "Description  " << info.directory << " (stamp " << Hex(info.stamp) << ")\n";
  out << "Files        " << info.hostDirectory << "\n";
  const RenderPlugInShown& plugIn = info.renderPlugIn;
  if (plugIn.present && plugIn.error.empty())
    out << "Rendering    " << plugIn.module << " (signature " << plugIn.signature << ", version " << plugIn.version
        << ", devmode part " << plugIn.devmodeSize << " bytes)\n";
  else if (plugIn.present)
    out << "Rendering    " << plugIn.module << ": " << plugIn.error << "\n";
  const PageShown& page = info.page;
  if (page.present) {
    out << "Page         " << (page.paper.empty() ? "" : page.paper + ", ")
        << Millimetres(page.paperPixels[0], page.dpiX) << " x " << Millimetres(page.paperPixels[1], page.dpiY)
        << " mm, " << page.paperPixels[0] << " x " << page.paperPixels[1] << " pixels at " << page.dpiX << " x "
        << page.dpiY << " dpi, " << page.bitsPerPixel << (page.bitsPerPixel == 1 ? " bit" : " bits")
        << " per pixel\n";
    out << "Printable    " << Millimetres(page.printablePixels[0], page.dpiX) << " x "
        << Millimetres(page.printablePixels[1], page.dpiY) << " mm, " << page.printablePixels[0] << " x "
        << page.printablePixels[1] << " pixels, offset " << page.offsetPixels[0] << ", " << page.offsetPixels[1]
        << " pixels (" << Millimetres(page.offsetPixels[0], page.dpiX) << ", "
        << Millimetres(page.offsetPixels[1], page.dpiY) << " mm)\n";
  }
  out << "\n";
  // The columns are as wide as their longest entry, counted in display
  // columns, so names in any script line up. Each cell is measured once.
  struct Cell {
    std::string text;
    size_t width = 0;
  };
  // The width is taken first, since the text is moved into the cell afterwards.
  auto cell = [](std::string text) {
    const size_t width = DisplayWidth(text);
    return Cell{std::move(text), width};
  };
  struct Row {
    Cell name, displayName, defaultOption, printer, user;
  };
  // A dash marks a default that is empty or a feature that is not modelled. A modelled feature
  // whose current value is empty shows a blank instead, so the two can be told apart.
  auto rowOf = [&](const FeatureInfo& feature) {
    return Row{cell(feature.name), cell(feature.displayName),
               cell(feature.defaultOption.empty() ? "-" : feature.defaultOption),
               cell(feature.modelled ? Shortened(feature.printerOption, kCurrentWidth) : "-"),
               cell(feature.modelled ? Shortened(feature.userOption, kCurrentWidth) : "-")};
  };
  std::vector<Row> rows;
  rows.reserve(info.features.size() + info.coreFeatures.size());
  // The least widths, which keep the columns apart when the entries are short or there are none.
  size_t nameWidth = 4;
  size_t displayWidth = 12;
  size_t defaultWidth = 7;
  size_t printerWidth = 7;
  size_t userWidth = 4;
  for (const std::vector<FeatureInfo>* list : {&info.features, &info.coreFeatures}) {
    for (const FeatureInfo& feature : *list) {
      rows.push_back(rowOf(feature));
      const Row& row = rows.back();
      nameWidth = std::max(nameWidth, row.name.width);
      displayWidth = std::max(displayWidth, row.displayName.width);
      // (The "-" of an empty or unmodelled value is narrower than any
      // column; a value is measured as shown.)
      defaultWidth = std::max(defaultWidth, row.defaultOption.width);
      printerWidth = std::max(printerWidth, feature.modelled ? row.printer.width
                                                             : DisplayWidth(Shortened(feature.printerOption, kCurrentWidth)));
      userWidth = std::max(userWidth, feature.modelled ? row.user.width
                                                       : DisplayWidth(Shortened(feature.userOption, kCurrentWidth)));
    }
  }
  // Counts display columns, where a stream's field width would count bytes: a name of two CJK
  // characters has 6 bytes but 4 columns and gets 8 spaces in a column of 12. An entry that is
  // wide enough gets none.
  auto pad = [](const Cell& cell, size_t width) {
    return cell.width >= width ? cell.text : cell.text + std::string(width - cell.width, ' ');
  };
  // The rows are taken in the order they were built, so `line` must be called once for each
  // feature, first for features and then for coreFeatures. Another order would print the values of
  // one feature beside the choices of another.
  size_t next = 0;
  auto line = [&](const FeatureInfo& feature) {
    const Row& row = rows[next++];
    out << "  " << pad(row.name, nameWidth) << "  " << pad(row.displayName, displayWidth) << "  "
        << pad(row.defaultOption, defaultWidth) << "  ";
    if (info.current) out << pad(row.printer, printerWidth) << "  " << pad(row.user, userWidth) << "  ";
    if (feature.inputType == "Integer") {
      out << "integer " << feature.minValue << " to " << feature.maxValue;
    } else if (feature.inputType == "Text") {
      out << "text";
    } else if (feature.inputType == "Action") {
      out << "action";
    } else if (feature.modelled) {
      // What the restrictions allow now.
      for (size_t i = 0; i < feature.allowed.size(); ++i) {
        out << (i == 0 ? "" : ", ") << feature.allowed[i];
        // The allowed list holds bare names; the constraint to show beside one sits in the option
        // record of the same name.
        for (const OptionInfo& option : feature.options) {
          if (option.name == feature.allowed[i] && !option.constraint.empty()) out << " (" << option.constraint << ")";
        }
      }
      // Counts the described options that are missing from the allowed list: with five options and
      // three of them allowed the row ends in "[2 not allowed now]".
      size_t restricted = 0;
      for (const OptionInfo& option : feature.options)
        restricted += std::find(feature.allowed.begin(), feature.allowed.end(), option.name) == feature.allowed.end();
      if (restricted != 0) out << "  [" << restricted << " not allowed now]";
    } else {
      for (size_t i = 0; i < feature.options.size(); ++i) {
        out << (i == 0 ? "" : ", ") << feature.options[i].name;
        if (!feature.options[i].constraint.empty()) out << " (" << feature.options[i].constraint << ")";
      }
    }
    if (!feature.lockedTo.empty()) out << "  [locked to " << feature.lockedTo << " by the " << feature.lockedBy << "]";
    if (feature.greyedOut) out << "  [greyed out]";
    if (feature.hidden) out << "  [hidden]";
    if (!feature.constraint.empty()) out << "  [" << feature.constraint << "]";
    out << "\n";
  };
  // internalFeatures are neither counted nor listed in the text; WriteJson does write them.
  out << info.features.size() << " features (name, display name, default, "
      << (info.current ? "printer's current, user's current, choices allowed now" : "choices")
      << "; locks and greyed-out marked):\n";
  if (info.constraintsShown) {
    out << "  (constraints of the printer's current settings: an option marked \"not allowed\", \"DIMOUT\" or\n"
           "   \"HIDE\", a feature [DIMOUT] or [HIDE], as the property sheets show them)\n";
  }
  for (const FeatureInfo& feature : info.features) line(feature);
  if (!info.coreFeatures.empty()) {
    out << "\n" << info.coreFeatures.size() << " features of the print core:\n";
    for (const FeatureInfo& feature : info.coreFeatures) line(feature);
  }
  WriteLayoutText(out, info.layout);
}

// Hands the pending bytes to the file; with none pending it succeeds without a write. overflow and
// sync both go through it and turn its result into the answer the stream expects.
bool CFileOutputBuffer::Pass() {
  const auto size = static_cast<size_t>(pptr() - pbase());
  const bool passed = size == 0 || std::fwrite(pbase(), 1, size, m_file) == size;
  // The buffer is emptied even after a failed write, so those bytes are not tried again. The size
  // is right only while m_buffer is an array; for a pointer sizeof would give the pointer's own
  // size.
  setp(m_buffer, m_buffer + sizeof m_buffer);
  return passed;
}

// Called when a character finds no room. Once Pass has emptied the buffer it fits at the front. An
// end-of-file argument means there is nothing to store, and the answer must then differ from eof,
// which would signal failure.
CFileOutputBuffer::int_type CFileOutputBuffer::overflow(int_type c) {
  if (!Pass()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// Empties both layers in order, this buffer into the file's and then the file's own. The -1 is
// what makes a flush of the stream set its bad bit.
int CFileOutputBuffer::sync() { return Pass() && std::fflush(m_file) == 0 ? 0 : -1; }

// Commas follow one rule: up to "features", which is always written, each part ends with its own
// comma; the optional parts after it put the comma in front. A new key has to follow the side it
// is added on.
void WriteJson(std::ostream& out, const DescriptionInfo& info) {
  out << "{\n";
  out << "  \"printer\": " << JsonString(info.printer) << ",\n";
  out << "  \"driver\": " << JsonString(info.driver) << ",\n";
  out << "  \"model\": " << JsonString(info.model) << ",\n";
  out << "  \"modelId\": " << JsonString(info.modelId) << ",\n";
  out << "  \"directory\": " << JsonString(info.directory) << ",\n";
  out << "  \"hostDirectory\": " << JsonString(info.hostDirectory) << ",\n";
  // Written as a decimal number, as JSON has no hexadecimal ones; the text form shows the same
  // stamp in hex.
  out << "  \"stamp\": " << info.stamp << ",\n";
  if (info.renderPlugIn.present) {
    const RenderPlugInShown& plugIn = info.renderPlugIn;
    out << "  \"renderPlugIn\": {\"module\": " << JsonString(plugIn.module);
    // A reader finds either the plug-in's details or its "error", not both.
    if (plugIn.error.empty())
      out << ", \"signature\": " << JsonString(plugIn.signature) << ", \"version\": " << JsonString(plugIn.version)
          << ", \"devmodeSize\": " << plugIn.devmodeSize;
    else
      out << ", \"error\": " << JsonString(plugIn.error);
    out << "},\n";
  }
  if (info.page.present) {
    const PageShown& page = info.page;
    out << "  \"page\": {\"paper\": " << JsonString(page.paper) << ", \"dpi\": [" << page.dpiX << ", " << page.dpiY
        << "], \"paperMm\": [" << Millimetres(page.paperPixels[0], page.dpiX) << ", "
        << Millimetres(page.paperPixels[1], page.dpiY) << "], \"paperPixels\": [" << page.paperPixels[0] << ", "
        << page.paperPixels[1] << "], \"printableMm\": [" << Millimetres(page.printablePixels[0], page.dpiX) << ", "
        << Millimetres(page.printablePixels[1], page.dpiY) << "], \"printablePixels\": [" << page.printablePixels[0]
        << ", " << page.printablePixels[1] << "], \"offsetPixels\": [" << page.offsetPixels[0] << ", "
        << page.offsetPixels[1] << "], \"bitsPerPixel\": " << page.bitsPerPixel << "},\n";
  }
  WriteFeatureListJson(out, "features", info.features);
  out << ",\n";
  WriteFeatureListJson(out, "internalFeatures", info.internalFeatures);
  // Goes by the flag and not by the list, so an empty "coreFeatures" says that the current
  // settings were read and held none, while a missing key says they were not read.
  if (info.current) {
    out << ",\n";
    WriteFeatureListJson(out, "coreFeatures", info.coreFeatures);
  }
  if (!info.layout.empty()) {
    out << ",\n";
    WriteLayoutJson(out, info.layout, 2);
  }
  out << "\n}\n";
}

}  // namespace otprint
