// The rules of the device-configuration query: the module's answers become
// option names of the installable-option features, and the paper of each
// tray becomes the tray-paper features. A value the module does not answer
// skips only the rule (or the part of it) that asked for it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataMgr.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/ADCInfomationControl.h"

namespace Otui {
namespace {

// Turns device answers into option names. MapInstallableOptions passes each feature name to
// MapRule, which tries the two lookup tables first and then the dedicated Map methods; results
// collect in m_results, keyed by feature. Answers come through GetBooleanText and GetInteger,
// while m_dataMgr supplies the model's option lists, defaults and attributes that answers are
// matched against. MapTrayPapers fills a separate map from binary tray records and looks up
// "TrayComposition" in m_results first, so tray composition should be mapped before it runs.
struct AdcBooleanRule {
  const char* feature;
  const char* key;
};
constexpr AdcBooleanRule kAdcBooleanRules[] = {
    {"HardDisk", "HardDisk"},
    {"RamDisk", "RamDisk"},
    {"DuplexOption", "DuplexModule"},
    {"SeparatorsCoversTray", "FinisherInterposer"},
    {"SideOutputTray", "OutTraySide"},
    {"BookletTray", "FinisherBooklet"},
    {"TriFoldOutputTray", "FinisherFolder"},
    {"TrimmerSquareFold", "TrimmerSquareFold"},
    {"CoilPunch", "GBCPuncher"},
    {"InnerOutputTray", "OutTrayCenter2"},
    {"MailboxTray", "OutTrayMailBox"},
    {"FaxModule", "FAXUnit"},
    {"Stacker", "OutTrayHCS"},
    {"PerfectBinder", "PerfectBinder"},
};

// Returns string literals, so the pointer stays valid after the rules' lambdas return.
const char* AdcTrueWhen(bool condition) { return condition ? "True" : "False"; }

// An integer rule: the option for the answer, or null for no entry.
struct AdcIntegerRule {
  const char* feature;
  const char* key;
  const char* (*option)(LONG value);
};
// The lambdas capture nothing, which lets them convert to the plain function pointer and keeps the
// table constexpr. Each threshold belongs to its key: for "FAXMaxSpeedDial" an answer of 999 gives
// "True" and 998 gives "False".
constexpr AdcIntegerRule kAdcIntegerRules[] = {
    {"EnvelopeTraySetting", "EnvelopeTraySetting", [](LONG v) { return AdcTrueWhen(v == 1); }},
    {"EnvelopeFuser", "UseEnvelopeAsPaperType", [](LONG v) { return AdcTrueWhen(v == 1); }},
    {"SmallSizeFeederSetting", "SmallTraySetting", [](LONG v) { return AdcTrueWhen(v == 1); }},
    {"FaxKit2", "FAXType", [](LONG v) { return AdcTrueWhen(v == 2); }},
    {"PhonebookExpansion", "FAXMaxSpeedDial", [](LONG v) { return AdcTrueWhen(v > 998); }},
    {"CancelGlossLimitation", "PrintLimitedOffCoating1", [](LONG v) { return AdcTrueWhen(v != 0); }},
    {"SpeedModeSetting", "SpeedModeSetting", [](LONG v) { return AdcTrueWhen(v != 0); }},
    {"UseSpecialPaper", "LongSizePrintDetection", [](LONG v) { return AdcTrueWhen(v == 1); }},
    {"RegionalPaperSetting", "PaperSizeGroupSetting",
     [](LONG v) -> const char* {
       // The answer counts from 1 and the array from 0, so 2 selects "Inch". Outside 1 to 5 the
       // null result makes MapRule leave the feature without an entry.
       constexpr const char* kGroups[] = {"Mm", "Inch", "Legal13", "Kai", "Legal"};
       return v >= 1 && v <= 5 ? kGroups[v - 1] : nullptr;
     }},
    {"SwitchPaperSize", "PaperSize8KSetting", [](LONG v) { return v == 1 ? "Taiwan" : "GCO"; }},
    {"SelectAccountingID", "UserPromptSetting",
     [](LONG v) {
       // Here the answer counts from 0, and a value outside 0 to 2 becomes "Both" instead of being
       // dropped.
       constexpr const char* kPrompts[] = {"None", "UserID", "AccountID"};
       return v >= 0 && v <= 2 ? kPrompts[v] : "Both";
     }},
};

// Key comes first here, unlike the rule tables above, so initializers must not be copied between
// them unchanged.
struct AdcDensityRow {
  const char* key;
  const char* feature;
};
constexpr AdcDensityRow kAdcDensityRows[] = {
    {"DiffusionValueOfInitialLightK", "Config_DiffusionValue_BlackLow"},
    {"DiffusionValueOfInitialLightC", "Config_DiffusionValue_CyanLow"},
    {"DiffusionValueOfInitialLightM", "Config_DiffusionValue_MagentaLow"},
    {"DiffusionValueOfInitialNormalK", "Config_DiffusionValue_BlackMid"},
    {"DiffusionValueOfInitialNormalC", "Config_DiffusionValue_CyanMid"},
    {"DiffusionValueOfInitialNormalM", "Config_DiffusionValue_MagentaMid"},
    {"DiffusionValueOfInitialDarkK", "Config_DiffusionValue_BlackHigh"},
    {"DiffusionValueOfInitialDarkC", "Config_DiffusionValue_CyanHigh"},
    {"DiffusionValueOfInitialDarkM", "Config_DiffusionValue_MagentaHigh"},
};

// The decimal fields of the answers: 3 characters with the terminator for
// the passcode length and densities, 4 for the booklet maximum.
constexpr LONG kAdcSmallMin = -9;
// Two characters remain beside the terminator, so 99 and -9 fit while 100 and -10 do not.
constexpr LONG kAdcSmallMax = 99;
constexpr LONG kAdcBookletMin = -99;
constexpr LONG kAdcBookletMax = 999;

// keysA is asked when m_trayPatternB is false and keysB when it is true. Either key of keysB is
// enough to select the row, and null marks an unused slot.
struct AdcHcfRow {
  const char* keysA[1];
  const char* keysB[2];
  const char* option;
};
// Row order is priority: MapHcfTray stops at the first row that is on, so reordering changes the
// result for a device that reports several.
constexpr AdcHcfRow kAdcHcfRows[] = {
    {{"InTrayHCF"}, {"InTrayExistHCF", nullptr}, "HCF1"},
    {{"InTrayHCF2"}, {"InTrayExistHCF2", nullptr}, "HCF2"},
    {{"InTrayHCFA3"}, {"InTrayExistHCFA3", nullptr}, "HCF1A3"},
    {{"InTrayHCFA3_2"}, {"InTrayExistHCFPF35", "InTrayExistHCFPF32"}, "HCF2A3"},
    {{"InTrayHCF3_1"}, {"InTrayExistHCFPF31", nullptr}, "HCF1A3_31"},
};

// Maps a finisher type number to its option; several types may share one option, as 6 and 8 do.
struct AdcFinisherRow {
  LONG type;
  const char* option;
};
// Type 5 is left out because its option also depends on the folder answer; MapFinisher handles it,
// and types found in neither place become "None".
constexpr AdcFinisherRow kAdcFinisherRows[] = {{2, "BFinisher"},  {4, "CFinisher"},  {6, "AFinisher"},
                                         {7, "SBFinisher"}, {8, "AFinisher"}, {9, "C3Finisher"}};

// The text is compared exactly and with case, after FindPaperColor has cut off a custom name in
// brackets.
struct AdcColorRow {
  const char* text;
  const char* option;
};
constexpr AdcColorRow kAdcColorTable[] = {
    {"white", "White"},   {"blue", "Blue"},         {"yellow", "Yellow"},     {"green", "Green"},
    {"pink", "Pink"},     {"transparent", "Clear"}, {"ivory", "Ivory"},       {"gray", "Gray"},
    {"buff", "Buff"},     {"goldenrod", "Goldenrod"}, {"red", "Red"},         {"orange", "Orange"},
    {"custom1", "Custom01"}, {"custom2", "Custom02"}, {"custom3", "Custom03"}, {"custom4", "Custom04"},
    {"custom5", "Custom05"}, {"other", "Other"},     {"xxxxx", "Auto"},
};

// Tray records: declared feed and cross-feed dimensions, medium type and
// colour texts, and in the extended record the medium size code.
constexpr size_t kAdcFeedOffset = 8;
// Both dimensions are 4-byte little-endian fields, so feed takes bytes 8 to 11 and cross-feed
// bytes 12 to 15.
constexpr size_t kAdcCrossFeedOffset = 12;
constexpr size_t kAdcMediumTypeOffset = 424;
constexpr size_t kAdcMediumColorOffset = 488;
// The text fields lie back to back: 424 + 64 = 488 starts the colour, and 488 + 64 = 552 starts
// the size code. A change to this length must keep the three offsets in step.
constexpr size_t kAdcMediumTextBytes = 64;
constexpr size_t kAdcSizeCodeOffset = 552;
// The tray that the numbering passes over.
constexpr LONG kAdcSkippedTrayIndex = 4;
// Outside input bounds the walks: indexes are 16-bit.
constexpr LONG kAdcMaxIndexes = 0x10000;

// Builds the value byte by byte, lowest byte first, so neither the record's alignment nor the host
// byte order matters. Bytes 10 27 00 00 in hex give 10000. The caller must ensure that four bytes
// exist at the offset.
LONG ReadRecordLong(const BYTE* record, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
  return static_cast<LONG>(value);
}

// The length is bounded by the field, so a text that fills all 64 bytes without a terminator does
// not run into the next field.
std::string ReadRecordText(const BYTE* record, size_t offset) {
  const char* text = reinterpret_cast<const char*>(record + offset);
  return std::string(text, strnlen(text, kAdcMediumTextBytes));
}

// A decimal text of digits only.
bool ParseAdcDecimal(const std::string& text, DWORD& value) {
  // Nine digits at most give 999999999, which fits both DWORD and LONG, so the loop needs no
  // overflow check and ParseAdcSigned can negate the result.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    // On this exit value holds the digits read so far, so callers must use it only after a true
    // result.
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<DWORD>(c - '0');
  }
  return true;
}

// Accepts one leading minus, so "-12" gives -12. A lone "-" fails because the rest is empty, and
// "+5" fails because plus is not a digit. The output is left untouched on failure.
bool ParseAdcSigned(const std::string& text, LONG& value) {
  const bool negative = !text.empty() && text[0] == '-';
  DWORD magnitude = 0;
  if (!ParseAdcDecimal(negative ? text.substr(1) : text, magnitude)) return false;
  value = negative ? -static_cast<LONG>(magnitude) : static_cast<LONG>(magnitude);
  return true;
}

// "major.minor.revision" of "*Pellin_ROMLimit:" as one number; 0 when
// unreadable.
DWORD ReadRomLimit(const std::string& text) {
  // Longer texts count as unreadable, which callers see as 0.
  if (text.size() > 31) return 0;
  DWORD parts[3] = {0, 0, 0};
  size_t at = 0;
  // Missing trailing parts stay 0: "1.2" moves the position past the end after two rounds and
  // reads as 1.2.0. A trailing dot, as in "1.", still leaves an empty part to parse and returns 0.
  // Text after a third dot is not looked at.
  for (int i = 0; i < 3 && at <= text.size(); ++i) {
    const size_t dot = std::min(text.find('.', at), text.size());
    if (!ParseAdcDecimal(text.substr(at, dot - at), parts[i])) return 0;
    at = dot + 1;
  }
  // Must pack the parts the way MapRomVersion packs the device version, or the two cannot be
  // compared. "1.2.3" gives 65536 + 512 + 3 = 66051.
  return (parts[0] << 16) | (parts[1] << 8) | parts[2];
}

bool StartsWithPrefix(const std::string& text, const char* prefix, bool anyCase) {
  const size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char a = text[i];
    char b = prefix[i];
    if (anyCase) {
      // The cast to unsigned char is needed because tolower is undefined for negative char values,
      // which device text outside ASCII can produce.
      a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
      b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
    }
    if (a != b) return false;
  }
  return true;
}

// "name(custom name)": the custom name, and the text cut before "(".
std::string SplitCustomName(std::string& text) {
  // The first "(" and the last ")" delimit the name, so brackets inside it survive:
  // "custom1(a(b))" yields "a(b)" and leaves "custom1". Without a closing bracket, as when the
  // field is cut short, the name runs to the end of the text.
  const size_t open = text.find('(');
  if (open == std::string::npos) return std::string();
  const size_t close = text.rfind(')');
  std::string name =
      close != std::string::npos && close > open ? text.substr(open + 1, close - open - 1) : text.substr(open + 1);
  // The name has to be copied out before this cut, since the cut removes it from the text.
  text.resize(open);
  return name;
}

}  // namespace

// Answers --------------------------------------------------------------------------------------------

std::string CADCInfomationControl::GetBooleanText(const char* key, WORD index) {
  // The result has three states: "True", "False", and empty for no answer. Comparing with "True"
  // therefore treats no answer as off, while comparing with "False" demands a real answer.
  SHORT value = 0;
  if (!IsAdcTaken(m_module.GetValueBoolean(m_device, key, index, &value))) return std::string();
  return AdcTrueWhen(value != 0);
}

// Leaves value unchanged when there is no answer, so a caller's initial value survives.
bool CADCInfomationControl::GetInteger(const char* key, LONG& value, WORD index) {
  LONG answer = 0;
  if (!IsAdcTaken(m_module.GetValueInteger(m_device, key, index, &answer))) return false;
  value = answer;
  return true;
}

// The description ---------------------------------------------------------------------------------

std::set<std::string> CADCInfomationControl::HiddenOptions(const std::string& feature) {
  std::set<std::string> hidden;
  Otpf::CCstOptionsInfo states;
  if (m_dataMgr->CollectOptionStates(0, 0, feature, states)) {
    for (const Otpf::CstOptionEntry& entry : states.GetList())
      if (entry.code == Otpf::CST_HIDE) hidden.insert(entry.option);
  }
  return hidden;
}

// An option is offered when the model lists it and no constraint hides it at the moment. A failed
// listing counts as not offered.
bool CADCInfomationControl::IsOffered(const std::string& feature, const std::string& option) {
  std::list<std::string> names;
  if (FAILED(GetOptionNameList(*m_dataMgr, feature, names, 0))) return false;
  return std::find(names.begin(), names.end(), option) != names.end() && HiddenOptions(feature).count(option) == 0;
}

// Returns empty when the model gives no default. Callers differ here: MapDualColor then writes
// nothing, while MapCreepSize and MapTrayComposition store the empty text.
std::string CADCInfomationControl::FeatureDefault(const std::string& feature) {
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", values)) || values.empty()) return {};
  return values.front();
}

// Returns the first option whose first "*PellinName:" value equals the device's text exactly,
// including case. Options without that attribute are passed over, and hidden ones are not
// excluded.
std::string CADCInfomationControl::FindOptionByDeviceName(const std::string& feature, const std::string& name) {
  std::vector<std::string> options;
  if (FAILED(GetOptionNameVector(*m_dataMgr, feature, options, 0))) return {};
  for (const std::string& option : options) {
    std::vector<std::string> values;
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, option, "*PellinName:", values)) && !values.empty() &&
        values.front() == name)
      return option;
  }
  return {};
}

void CADCInfomationControl::SetCustomName(const std::string& option, const std::string& name) {
  // The device sends the name in its own code page, so it is converted to wide text with that code
  // page before it is stored.
  const UINT codePage = Otpf::GetDeviceCodePage(m_dataMgr->GetDeviceModelMgr());
  SetOptionWide(*m_dataMgr, option + "_CustomName", Otpf::MultiByteToWide(name, codePage));
}

void CADCInfomationControl::PutDecimal(const std::string& feature, LONG value, LONG minimum, LONG maximum) {
  // A value outside the limits is dropped, not clamped, so the feature keeps whatever entry it
  // already had.
  if (value < minimum || value > maximum) return;
  m_results[feature] = std::to_string(value);
}

// Installable options -----------------------------------------------------------------------------

void CADCInfomationControl::MapInstallableOptions(const std::vector<std::string>& features) {
  for (const std::string& feature : features) MapRule(feature);
}

// Tables are searched first and a match returns at once, even without an answer, so a feature
// listed there never reaches the chain below. Names that match nothing are ignored.
void CADCInfomationControl::MapRule(const std::string& feature) {
  for (const AdcBooleanRule& rule : kAdcBooleanRules) {
    if (feature != rule.feature) continue;
    const std::string text = GetBooleanText(rule.key);
    if (!text.empty()) m_results[feature] = text;
    return;
  }
  for (const AdcIntegerRule& rule : kAdcIntegerRules) {
    if (feature != rule.feature) continue;
    LONG value = 0;
    if (!GetInteger(rule.key, value)) return;
    // A null option means the rule has no name for this answer, and no entry is written.
    if (const char* option = rule.option(value)) m_results[feature] = option;
    return;
  }
  if (feature == "MinDigitPasscode") {
    LONG value = 0;
    if (GetInteger("MinPasswordLength", value)) PutDecimal(feature, value, kAdcSmallMin, kAdcSmallMax);
  } else if (feature.rfind("PermissionMailbox", 0) == 0) {
    MapMailboxPermission(feature);
  } else if (feature == "ROMVersion") {
    MapRomVersion();
  } else if (feature == "InstalledMemory") {
    MapInstalledMemory();
  } else if (feature == "TrayComposition") {
    MapTrayComposition();
  } else if (feature == "HCFTray") {
    MapHcfTray();
  } else if (feature == "OffsetCatchTray") {
    MapOffsetCatchTray();
  } else if (feature == "C3FinTopTray_Offset") {
    MapC3FinisherTopTray();
  } else if (feature == "Finisher") {
    MapFinisher();
  } else if (feature == "HolePunchingSettings") {
    MapHolePunching();
  } else if (feature == "MaxBookletNumber") {
    MapMaxBooklet();
  } else if (feature == "NormalPaperCreepSize") {
    MapCreepSize(feature, "TrimmingShiftValueStationaryPaper");
  } else if (feature == "ThickPaperCreepSize") {
    MapCreepSize(feature, "TrimmingShiftValueThickPaper");
  }
}

// "PermissionMailbox1" to "PermissionMailbox10": a bin reserved for one
// user is no bin for everybody.
void CADCInfomationControl::MapMailboxPermission(const std::string& feature) {
  const std::string number = feature.substr(std::strlen("PermissionMailbox"));
  DWORD bin = 0;
  // Refusing a leading zero keeps one spelling per bin, so "PermissionMailbox01" is ignored. The
  // range check also keeps the shift below within the mask.
  if (number.empty() || number[0] == '0' || !ParseAdcDecimal(number, bin) || bin < 1 || bin > 10) return;
  LONG value = 0;
  if (!GetInteger("MonopolyMailboxBin", value)) return;
  // Bin n uses bit n - 1, and a set bit means reserved. For "PermissionMailbox3" the mask is 4, so
  // an answer of 4 gives "False" and an answer of 3 gives "True".
  m_results[feature] = AdcTrueWhen((static_cast<DWORD>(value) & (1u << (bin - 1))) == 0);
}

void CADCInfomationControl::MapRomVersion() {
  LONG major = 0, minor = 0, revision = 0;
  // All three parts are required; a version with one part unknown could fall below the wrong
  // limit.
  if (!GetInteger("PrinterRomVersionMajor", major) || !GetInteger("PrinterRomVersionMinor", minor) ||
      !GetInteger("PrinterRomVersionRevision", revision))
    return;
  const DWORD version = (static_cast<DWORD>(major) << 16) | (static_cast<DWORD>(minor) << 8) |
                        static_cast<DWORD>(revision);
  if (version == 0) return;
  std::vector<std::string> options;
  if (FAILED(GetOptionNameVector(*m_dataMgr, "ROMVersion", options, 0)) || options.empty()) return;
  // Each limit is an exclusive upper bound, and the first one above the version wins, so the model
  // must list options by rising limit. With limits 1.2.0 and 1.3.0, version 1.2.3 takes the second
  // option. The last option is left out of the loop because it needs no limit.
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    std::vector<std::string> values;
    if (FAILED(m_dataMgr->GetOptionAttributeValues("ROMVersion", options[i], "*Pellin_ROMLimit:", values)) ||
        values.empty())
      return;
    const DWORD limit = ReadRomLimit(values.front());
    // An unreadable limit ends the search without an entry, since skipping it could pick a later
    // option wrongly.
    if (limit == 0) return;
    if (version < limit) {
      m_results["ROMVersion"] = options[i];
      return;
    }
  }
  // Reached when the version is at or above every limit, or when the model has just one option.
  m_results["ROMVersion"] = options.back();
}

void CADCInfomationControl::MapInstalledMemory() {
  LONG size = 0;
  if (!GetInteger("MemorySizeInMByte", size)) return;
  std::vector<std::string> options;
  if (FAILED(GetOptionNameVector(*m_dataMgr, "InstalledMemory", options, 0))) return;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    DWORD mapped = 0;
    // The first "*DdmMap:" value must equal the reported megabytes exactly; there is no rounding
    // to the nearest size. Without a match the feature gets no entry.
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues("InstalledMemory", option, "*DdmMap:", values)) &&
        !values.empty() && ParseAdcDecimal(values.front(), mapped) && static_cast<LONG>(mapped) == size) {
      m_results["InstalledMemory"] = option;
      return;
    }
  }
}

void CADCInfomationControl::MapTrayComposition() {
  const std::string feature = "TrayComposition";
  std::string choice;
  // In this pattern each expansion has its own key. The tests run from the largest build down,
  // because a larger one may also report the smaller units.
  if (!m_trayPatternB) {
    const auto on = [this](const char* key) { return GetBooleanText(key) == "True"; };
    const bool ex1 = on("InTrayEx1");
    const bool ex2 = on("InTrayEx2");
    const bool ex2Hcf = on("InTrayEx2HCF");
    const bool ex3 = on("InTrayEx3");
    const bool ex3Hcf = on("InTrayEx3HCF");
    LONG trays = 0;
    if (ex2Hcf || ex3Hcf)
      choice = "4TrayHC";
    else if (ex3)
      choice = "4Tray";
    else if (ex2)
      choice = IsOffered(feature, "3Tray") ? "3Tray" : "4Tray";
    else if (ex1)
      choice = "2Tray";
    else if (GetInteger("NumberOfInputTray", trays) && trays == 2 && IsOffered(feature, "1Tray"))
      choice = "1Tray";
    else
      choice = FeatureDefault(feature);
    // This branch returns without the final check for offered options; just "3Tray" and "1Tray"
    // were checked above. The default stored here may be empty.
    m_results[feature] = choice;
    return;
  }
  // m_trayCount is used only if one of the two count queries was answered; otherwise choice stays
  // empty and the default applies.
  if (IsAdcTaken(m_trayCountExResult) || IsAdcTaken(m_trayCountResult)) {
    const auto any = [this](std::initializer_list<const char*> keys) {
      return std::any_of(keys.begin(), keys.end(), [this](const char* key) { return GetBooleanText(key) == "True"; });
    };
    LONG hcf = 0;
    // The keys are grouped by how many trays they take out of the count. The group worth two is
    // tested first, so it wins if both groups report.
    if (any({"InTrayExistHCF2", "InTrayExistHCFPF35", "InTrayExistHCFPF32"}))
      hcf = 2;
    else if (any({"InTrayExistHCF", "InTrayExistHCFA3", "InTrayExistHCFPF31"}))
      hcf = 1;
    // What remains after the subtraction is one more than the number in the option name. A count
    // of 6 with "InTrayExistHCF2" leaves 4 and gives "3Tray"; other remainders fall to the
    // default.
    switch (m_trayCount - hcf) {
      case 2: choice = "1Tray"; break;
      case 3: choice = "2Tray"; break;
      case 4: choice = "3Tray"; break;
      case 5: choice = any({"InTrayExistTTM"}) ? "4TrayHC" : "4Tray"; break;
      default: break;
    }
  }
  // A choice the model lacks or currently hides is replaced by the default.
  if (!choice.empty() && !IsOffered(feature, choice)) choice.clear();
  if (choice.empty()) choice = FeatureDefault(feature);
  m_results[feature] = choice;
}

void CADCInfomationControl::MapHcfTray() {
  for (const AdcHcfRow& row : kAdcHcfRows) {
    bool on = false;
    if (m_trayPatternB) {
      for (const char* key : row.keysB)
        if (key != nullptr && GetBooleanText(key) == "True") on = true;
    } else {
      on = GetBooleanText(row.keysA[0]) == "True";
    }
    if (on) {
      m_results["HCFTray"] = row.option;
      return;
    }
  }
  // Unlike the table rules this one always writes an entry, so a device that answers none of the
  // keys also gets "None".
  m_results["HCFTray"] = "None";
}

void CADCInfomationControl::MapOffsetCatchTray() {
  // The finisher must be reported as absent: an unanswered "Finisher" is empty, not "False", and
  // makes the result "False".
  m_results["OffsetCatchTray"] = AdcTrueWhen(GetBooleanText("OffsetCatch") == "True" && GetBooleanText("Finisher") == "False");
}

void CADCInfomationControl::MapC3FinisherTopTray() {
  std::string entry = "False";
  LONG type = 0;
  LONG trays = 0;
  if (GetInteger("FinisherType", type) && type == 9 && GetInteger("NumberOfOutputTray", trays)) {
    // The cap keeps the index within WORD; without it a huge answer would wrap round and repeat
    // indexes. Zero or negative counts skip the loop and leave "False".
    for (LONG i = 0; i < std::min(trays, kAdcMaxIndexes); ++i) {
      std::string name;
      // Trays without a name or with another name are passed over. The first exact match decides
      // the result, even when its offset answer is "False" or absent.
      if (!GetText("OutputTrayName", name, static_cast<WORD>(i)) || name != "Right Top Tray") continue;
      entry = AdcTrueWhen(GetBooleanText("OutputOffsetStacking", static_cast<WORD>(i)) == "True");
      break;
    }
  }
  m_results["C3FinTopTray_Offset"] = entry;
}

void CADCInfomationControl::MapFinisher() {
  LONG type = 0;
  if (!GetInteger("FinisherType", type)) return;
  std::vector<std::string> options;
  std::string fold;
  // The folder is asked about only when the model has "DFinisherFold"; otherwise fold stays empty
  // and type 5 becomes "DFinisher".
  if (SUCCEEDED(GetOptionNameVector(*m_dataMgr, "Finisher", options, 0)) &&
      std::find(options.begin(), options.end(), "DFinisherFold") != options.end())
    fold = GetBooleanText("FinisherFolder");
  std::string entry = "None";
  if (type == 5) entry = fold == "True" ? "DFinisherFold" : "DFinisher";
  for (const AdcFinisherRow& row : kAdcFinisherRows)
    if (row.type == type) entry = row.option;
  m_results["Finisher"] = entry;
  // Writes a second feature from the same answer. The boolean table fills "TriFoldOutputTray" from
  // the same key, so the order of the two rules does not matter.
  if (!fold.empty()) m_results["TriFoldOutputTray"] = fold;
}

void CADCInfomationControl::MapHolePunching() {
  const auto on = [this](const char* key) { return GetBooleanText(key) == "True"; };
  const bool h2 = on("FinisherPunchHole2");
  const bool h3 = on("FinisherPunchHole3");
  const bool h4 = on("FinisherPunchHole4");
  const bool h24 = on("FinisherPunchHole2_4");
  const bool h23 = on("FinisherPunchHole2_3");
  const char* entry = "None";
  // Combined keys and pairs come before single counts, or a two-hole answer would hide a pair.
  // With 2, 3 and 4 all reported separately, the 2 and 3 pair is tested first and gives
  // "2_3_Holes".
  if (h24)
    entry = "2_4_Holes";
  else if (h23 || (h2 && h3))
    entry = "2_3_Holes";
  else if (h2 && h4)
    entry = "2_4_Holes";
  else if (h2)
    entry = "2_Holes";
  else if (h3 && h4)
    entry = "3_4Holes";
  else if (h3)
    entry = "3_Holes";
  else if (h4)
    entry = "4_Holes";
  m_results["HolePunchingSettings"] = entry;
}

void CADCInfomationControl::MapMaxBooklet() {
  LONG value = 0;
  if (!GetInteger("FinisherBookletImpression", value)) return;
  std::vector<std::string> maximum;
  LONG limit = 0;
  // The model's maximum caps the answer: 30 with a maximum of 25 gives "MaxBookletNum_25". Without
  // a readable maximum the answer is used as it is, subject to the range check below.
  if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues("MaxBookletNumber", "*MaxValue:", maximum)) &&
      !maximum.empty() && ParseAdcSigned(maximum.front(), limit))
    value = std::min(value, limit);
  if (value < kAdcBookletMin || value > kAdcBookletMax) return;
  m_results["MaxBookletNumber"] = "MaxBookletNum_" + std::to_string(value);
}

void CADCInfomationControl::MapCreepSize(const std::string& feature, const char* key) {
  std::string trimmer;
  LONG value = 0;
  // The trimmer state is read from the data manager, not from m_results, so a value mapped in this
  // pass does not count until it has been stored there. Short-circuiting means the device is asked
  // only when the trimmer is on.
  if (SUCCEEDED(m_dataMgr->GetOptionString("TrimmerSquareFold", trimmer)) && trimmer == "True" &&
      GetInteger(key, value))
    m_results[feature] = std::to_string(value);
  else
    m_results[feature] = FeatureDefault(feature);
}

void CADCInfomationControl::MapDualColor() {
  LONG value = 0;
  if (GetInteger("PrintLimitedColorSetting", value)) {
    // Only the bit worth 2 matters: answers 2 and 3 give "On", while 0, 1 and 4 give "Off".
    m_results["DualColorPrint"] = (value & 2) != 0 ? "On" : "Off";
    return;
  }
  const std::string fallback = FeatureDefault("DualColorPrint");
  if (!fallback.empty()) m_results["DualColorPrint"] = fallback;
}

void CADCInfomationControl::MapDensity() {
  for (const AdcDensityRow& row : kAdcDensityRows) {
    LONG value = 0;
    if (!GetInteger(row.key, value)) continue;
    // -1 is replaced by 0 before the range check; being inside the range, it would otherwise be
    // stored as "-1".
    PutDecimal(row.feature, value == -1 ? 0 : value, kAdcSmallMin, kAdcSmallMax);
  }
}

// Tray papers -------------------------------------------------------------------------------------

void CADCInfomationControl::ClearCustomNames() {
  // SetCustomName writes only when a tray reports a custom name, so without this reset names from
  // an earlier query would remain. The loop covers "01" to "05" for colours and paper types alike.
  for (int i = 1; i <= 5; ++i) {
    const std::string number = "0" + std::to_string(i);
    m_dataMgr->SetOptionString("Custom" + number + "_CustomName", std::string());
    m_dataMgr->SetOptionString("Custom_PaperType" + number + "_CustomName", std::string());
  }
}

// All or nothing for the papers: a failed tray read empties the map and returns false. The custom
// names are already cleared by then, and those set for earlier trays stay set.
bool CADCInfomationControl::MapTrayPapers(ResultMap& papers) {
  ClearCustomNames();
  std::string composition;
  // The composition mapped by this query takes precedence; the stored option is used when there is
  // no entry or an empty one.
  const auto listed = m_results.find("TrayComposition");
  if (listed != m_results.end() && !listed->second.empty())
    composition = listed->second;
  else if (FAILED(m_dataMgr->GetOptionString("TrayComposition", composition)))
    composition.clear();
  const bool fourTrayHc = composition == "4TrayHC";
  const bool extended = IsAdcTaken(m_trayCountExResult);
  if (!extended && !IsAdcTaken(m_trayCountResult)) return false;
  for (LONG i = 0; i < std::min(m_trayCount, kAdcMaxIndexes); ++i) {
    if (i == kAdcSkippedTrayIndex) continue;
    // Sized for the extended record and zeroed for every tray, so bytes a call leaves unwritten
    // read as 0 instead of carrying over from the previous tray.
    BYTE record[kAdcTrayRecordExBytes] = {};
    const WORD index = static_cast<WORD>(i);
    const LONG code = extended ? m_module.GetInputTrayInfoEx(m_device, index, record)
                               : m_module.GetInputTrayInfo(m_device, index, record);
    if (!IsAdcTaken(code)) {
      papers.clear();
      return false;
    }
    const LONG feed = ReadRecordLong(record, kAdcFeedOffset);
    const LONG crossFeed = ReadRecordLong(record, kAdcCrossFeedOffset);
    // The basic record has no size code, and 0 makes FindPaperSize match by dimensions.
    const LONG sizeCode = extended ? ReadRecordLong(record, kAdcSizeCodeOffset) : 0;
    const std::string size = FindPaperSize(feed, crossFeed, sizeCode);
    std::string direction = feed < crossFeed ? "LEF" : "SEF";
    // An unlisted size that is nearly square is fixed to "SEF", so a small measuring difference
    // cannot turn it. Feed 100000 and cross-feed 100800 would otherwise give "LEF". The
    // subtraction is done in long long to avoid overflow.
    if (size.rfind("*Size:", 0) == 0 && std::llabs(static_cast<long long>(crossFeed) - feed) <= 1000) direction = "SEF";
    const std::string type = FindPaperType(ReadRecordText(record, kAdcMediumTypeOffset));
    const std::string color = FindPaperColor(ReadRecordText(record, kAdcMediumColorOffset));
    // Indexes 0 to 3 become trays 1 to 4, and index 5 becomes tray 7, since index 4 is skipped.
    // With "4TrayHC", indexes 2 and 3 become trays 5 and 6 instead of 3 and 4.
    LONG tray = i < kAdcSkippedTrayIndex ? i + 1 : i + 2;
    if (fourTrayHc && (i == 2 || i == 3)) tray = i + 3;
    const std::string n = std::to_string(tray);
    papers["PaperSize_Tray" + n] = size;
    papers["PaperDirection_Tray" + n] = direction;
    papers["PaperType_Tray" + n] = type;
    papers["PaperColor_Tray" + n] = color;
    papers["PaperWidth_Tray" + n] = std::to_string(feed);
    papers["PaperLength_Tray" + n] = std::to_string(crossFeed);
  }
  return true;
}

// Tries to match a listed, visible option and otherwise returns the measured sides as text. A size
// code of 0 selects matching by dimensions, a positive one matching by code alone, and a negative
// one matches nothing and leads straight to the "*Size:" text.
std::string CADCInfomationControl::FindPaperSize(LONG feed, LONG crossFeed, LONG sizeCode) {
  constexpr const char* kUndefined = "*Undefined";
  if (feed < 1 || crossFeed < 1) return kUndefined;
  std::vector<std::string> options;
  if (FAILED(GetOptionNameVector(*m_dataMgr, "PaperSize", options, 0))) return kUndefined;
  // Sorting the sides makes the match independent of how the paper lies; direction is worked out
  // separately in MapTrayPapers.
  const LONG shortSide = std::min(feed, crossFeed);
  const LONG longSide = std::max(feed, crossFeed);
  const std::set<std::string> hidden = HiddenOptions("PaperSize");
  // The tolerance of 1000 is inclusive on both sides. Widening first matters because a model value
  // may be negative, and the difference could then exceed a 32-bit LONG.
  const auto within = [](LONG a, LONG b) { return static_cast<long long>(a) - b >= -1000 && static_cast<long long>(a) - b <= 1000; };
  for (const std::string& option : options) {
    if (option == "SpecifySize" || sizeCode < 0) continue;
    std::vector<std::string> values;
    bool fits = false;
    if (sizeCode == 0) {
      LONG width = 0, height = 0;
      // The first model value is compared with the short side and the second with the long side,
      // so the model has to list them in that order.
      fits = SUCCEEDED(m_dataMgr->GetOptionAttributeValues("PaperSize", option, "PaperDimension", values)) &&
             values.size() >= 2 && ParseAdcSigned(values[0], width) && ParseAdcSigned(values[1], height) &&
             within(shortSide, width) && within(longSide, height);
    } else {
      LONG code = 0;
      fits = SUCCEEDED(m_dataMgr->GetOptionAttributeValues("PaperSize", option, "*pfvMediumSize:", values)) &&
             !values.empty() && ParseAdcSigned(values.front(), code) && code == sizeCode;
    }
    // A hidden match does not end the search, so a later visible option of the same size can still
    // be chosen.
    if (fits && hidden.count(option) == 0) return option;
  }
  char text[40];
  // MapTrayPapers recognises this result by its "*Size:" prefix, so both places must change
  // together. Two sides of at most 10 digits need 28 characters with the terminator, which fits
  // the buffer.
  std::snprintf(text, sizeof(text), "*Size:%ld,%ld", static_cast<long>(shortSide), static_cast<long>(longSide));
  return text;
}

std::string CADCInfomationControl::FindPaperType(const std::string& text) {
  std::string name = text;
  std::string custom;
  // Case is ignored for this prefix only; the lookup that follows still compares exactly. Other
  // names keep their brackets, which may be part of the paper's real name.
  if (StartsWithPrefix(name, "customPaper", true)) custom = SplitCustomName(name);
  const std::string option = FindOptionByDeviceName("PaperType", name);
  if (option.empty()) return "*Undefined";
  // The custom name is stored under the option found, so this has to follow the lookup.
  if (!custom.empty()) SetCustomName(option, custom);
  return option;
}

std::string CADCInfomationControl::FindPaperColor(const std::string& text) {
  std::string name = text;
  std::string custom;
  if (StartsWithPrefix(name, "custom", false)) custom = SplitCustomName(name);
  for (const AdcColorRow& row : kAdcColorTable) {
    if (name != row.text) continue;
    // For "custom1(Logo)" the row gives "Custom01", and "Logo" is stored as "Custom01_CustomName".
    if (!custom.empty()) SetCustomName(row.option, custom);
    return row.option;
  }
  // Colours outside the table are looked up by the device names in the model.
  const std::string option = FindOptionByDeviceName("PaperColor", name);
  return option.empty() ? "*Undefined" : option;
}

}  // namespace Otui
