#include "tools/otprint/Settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <winspool.h>
#include "pf/common/LoadEvent.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/description/DXDAccess.h"
#include "pf/devmode/FeatureOnDevmode.h"
#include "pf/devmode/ModifyDevmode.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/devmode/SettleOnSave.h"
#include "pf/manager/FeatureStore.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/FeatureClasses.h"
#include "pf/model/ModelQueries.h"
#include "tools/common/ErrorText.h"
#include "ui/tabs/AddressDialogs.h"
#include "ui/tabs/BookletCreation.h"
#include "ui/tabs/FinishingDialogs.h"
#include "ui/tabs/JobTypeInput.h"
#include "ui/tabs/SeparatorsCovers.h"

namespace otprint {
namespace {

// A name or value as an error line quotes it: a long one is cut at a
// whole character, with its length, so that the line stays readable.
std::string Quoted(const std::string& text) {
  constexpr size_t kShown = 64;
  if (text.size() <= kShown) return "\"" + VisibleText(text) + "\"";
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + VisibleText(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

// A whole decimal number that fits a LONG.
bool ParseNumber(const std::string& text, long long& number) {
  if (text.empty() || text.size() > 12) return false;
  size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (at == text.size()) return false;
  for (size_t i = at; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  errno = 0;
  number = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0 && number >= LONG_MIN && number <= LONG_MAX;
}

// A number the feature's attribute gives; false when it gives none.
bool Bound(Otpf::IDeviceModelMgr& manager, const std::string& feature, const char* attribute, long long& limit) {
  std::vector<std::string> values;
  return manager.GetFeatureAttributeValues(feature, attribute, values) == S_OK && !values.empty() &&
         ParseNumber(values.front(), limit);
}

// A text's length as the device takes it, as the device-text boxes count
// it: UTF-16 units when the printer language takes UTF-8, else bytes of the
// device's code page. The text is UTF-8; false when a character has no form
// in the code page.
struct TextLength {
  long long length = 0;
  const char* unit = "UTF-16 units";
};

bool DeviceLength(Otpf::IDeviceModelMgr& manager, const std::string& text, TextLength& counted) {
  size_t length = 0;
  if (!Otpf::DeviceTextLength(&manager, Otpf::Utf8ToWide(text), length)) return false;
  counted.length = static_cast<long long>(length);
  if (!Otpf::IsPjlUtf8OfModel(&manager)) counted.unit = "bytes of the device's code page";
  return true;
}

// n for a feature of "*DataType:" BYTE(n) with n above 1: a binary value,
// written and shown as hexadecimal; 0 for any other feature.
DWORD ByteDataSize(Otpf::IDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> values;
  if (manager.GetFeatureAttributeValues(feature, "*DataType:", values) != S_OK || values.empty()) return 0;
  const std::string& dataType = values.front();
  const size_t open = dataType.find('(');
  const Otpf::FeatureDataTypeInfo* info = Otpf::FindFeatureDataType(dataType.substr(0, open));
  if (info == nullptr || info->code != Otpf::kDataByte || open == std::string::npos) return 0;
  const size_t close = dataType.find(')', open);
  UINT32 count = 0;
  if (close == std::string::npos ||
      !Otpf::ParseDecimalUInt(dataType.substr(open + 1, close - open - 1).c_str(), &count) || count < 2)
    return 0;
  return count;
}

// The bytes of a hexadecimal text, two digits a byte; false for anything
// else.
bool HexBytes(const std::string& text, std::vector<BYTE>& bytes) {
  if (text.size() % 2 != 0) return false;
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  bytes.assign(text.size() / 2, 0);
  DWORD count = static_cast<DWORD>(bytes.size());
  return text.empty() || (Otpf::HexToBytes(text, bytes.data(), &count) == S_OK && count == bytes.size());
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Whether the description lists the option under the feature, whatever
// its restrictions allow now.
bool IsDescribedOption(Otpf::IDeviceModelMgr& manager, const std::string& feature, const std::string& option) {
  Otpf::CDeviceDescription_PlugIn* description = manager.GetDescriptionAccess();
  if (description == nullptr) return false;
  Otpf::CDXDAccess access(description);
  Otpf::DxdNodeRef node;
  std::vector<std::string> options;
  return access.FindNodeByValue(nullptr, "*Feature:", feature, &node) &&
         access.GetValues(&node, "*Option:", options, false) &&
         std::find(options.begin(), options.end(), option) != options.end();
}

// The printer's devmode stored at a level (8: the printer's default, 9: the
// user's own); empty when there is none or it cannot be read.
std::vector<BYTE> StoredDevmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  // Levels 8 and 9 have the same layout: one devmode pointer.
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
  if (devmode == nullptr || devmode->dmSize > sizeof(DEVMODEW)) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  if (bytes + size > info.data() + info.size()) return {};
  return std::vector<BYTE>(bytes, bytes + size);
}

}  // namespace

std::string VisibleText(const std::string& text, LineBreaks lineBreaks) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' && lineBreaks == LineBreaks::Kept) {
      shown += c;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      shown += '\\';
      if (c == '\\') {
        shown += '\\';
        continue;
      }
      shown += 'x';
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
      continue;
    }
    shown += c;
  }
  return shown;
}

bool ParseAssignments(const std::vector<std::string>& words, std::vector<Assignment>& pairs, std::string& error) {
  pairs.clear();
  for (const std::string& word : words) {
    // Every stored text is UTF-8: bytes that are not would be kept as
    // replacement characters, a value nobody gave.
    if (!Otpf::IsWellFormedUtf8(word)) {
      error = Quoted(word) + " is not UTF-8 text";
      return false;
    }
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
      error = Quoted(word) + " is not FEATURE=OPTION";
      return false;
    }
    Assignment pair{word.substr(0, equals), word.substr(equals + 1)};
    if (pair.first.empty()) {
      error = Quoted(word) + " names no feature";
      return false;
    }
    for (const Assignment& earlier : pairs) {
      if (earlier.first == pair.first) {
        error = "the feature " + Quoted(pair.first) + " is given twice";
        return false;
      }
    }
    pairs.push_back(std::move(pair));
  }
  if (pairs.empty()) {
    error = "no FEATURE=OPTION given";
    return false;
  }
  return true;
}

CSettingsSession::CSettingsSession(HANDLE printer, SettingsScope scope, Otpf::DeviceModelMgrFactory factory)
    : m_printer(printer), m_scope(scope), m_lock(printer, scope), m_model(std::move(factory)) {}

bool CSettingsSession::Lock(std::string& error, const std::function<void()>& onWait, DWORD waitMs) {
  return m_lock.Acquire(error, waitMs, onWait);
}

CSettingsSession::~CSettingsSession() = default;

bool CSettingsSession::ReadDevmode(std::string& error) {
  std::vector<BYTE> input = StoredDevmode(m_printer, m_scope == SettingsScope::User ? 9 : 8);
  // Without a stored devmode of its own the printer's default devmode is the
  // core's defaults; the user's falls back on the printer's. Either is merged,
  // so a new printer's first devmode gets its first-use settings.
  if (input.empty() && m_scope == SettingsScope::User) input = StoredDevmode(m_printer, 8);
  if (input.empty()) {
    input.assign(sizeof(DEVMODEW), 0);
    auto* bare = reinterpret_cast<DEVMODEW*>(input.data());
    bare->dmSize = sizeof(DEVMODEW);
    bare->dmSpecVersion = DM_SPECVERSION;
  }
  const LONG size = DocumentPropertiesW(nullptr, m_printer, nullptr, nullptr, nullptr, 0);
  if (size <= static_cast<LONG>(sizeof(DEVMODEW))) {
    error = "the print core gives no devmode for the printer";
    return false;
  }
  m_devmode.assign(static_cast<size_t>(size), 0);
  auto* in = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data());
  if (DocumentPropertiesW(nullptr, m_printer, nullptr, reinterpret_cast<DEVMODEW*>(m_devmode.data()), in,
                          in != nullptr ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER) != IDOK) {
    error = "the print core cannot make the printer's devmode";
    return false;
  }
  return true;
}

bool CSettingsSession::Open(std::string& error) {
  return ReadDevmode(error) && OpenModel(true, error);
}

bool CSettingsSession::MergeDevmode(const std::vector<BYTE>& devmode, std::string& error) {
  if (devmode.size() < sizeof(DEVMODEW)) {
    error = "the print core made no devmode of the ticket";
    return false;
  }
  const LONG size = DocumentPropertiesW(nullptr, m_printer, nullptr, nullptr, nullptr, 0);
  if (size <= static_cast<LONG>(sizeof(DEVMODEW))) {
    error = "the print core gives no devmode for the printer";
    return false;
  }
  std::vector<BYTE> input = devmode;
  m_devmode.assign(static_cast<size_t>(size), 0);
  if (DocumentPropertiesW(nullptr, m_printer, nullptr, reinterpret_cast<DEVMODEW*>(m_devmode.data()),
                          reinterpret_cast<DEVMODEW*>(input.data()), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
    error = "the print core cannot merge the ticket's devmode";
    return false;
  }
  return true;
}

bool CSettingsSession::OpenGivenDevmode(const std::vector<BYTE>& devmode, std::string& error) {
  // What the given devmode changed is what it says otherwise than the
  // scope's stored devmode, which the print core made it from, each read
  // without the stores.
  if (!ReadDevmode(error) || !OpenModel(false, error)) return false;
  const std::vector<Assignment> before = CurrentOptions();
  if (!MergeDevmode(devmode, error)) return false;
  // The model may write into the devmode it opens on: the second open starts
  // from the merged bytes again, without asking the core a second time.
  const std::vector<BYTE> merged = m_devmode;
  if (!OpenModel(false, error)) return false;
  const std::vector<Assignment> given = CurrentOptions();
  // The stores give the rest, as when a sheet opens on the devmode; they
  // must not undo a change of a value they also keep.
  m_devmode = merged;
  if (!OpenModel(true, error)) return false;
  for (size_t i = 0; i < before.size() && i < given.size(); ++i) {
    const auto& [feature, option] = given[i];
    if (before[i].first != feature || before[i].second == option) continue;
    if (FAILED(m_facade.SetOptionString(feature, option))) {
      error = "the driver refuses " + feature + "=" + option;
      return false;
    }
  }
  return true;
}

bool CSettingsSession::OpenModel(bool loadPreserved, std::string& error) {
  auto* devmode = reinterpret_cast<DEVMODEW*>(m_devmode.data());
  m_openedPublic.assign(m_devmode.begin(), m_devmode.begin() + std::min<size_t>(sizeof(DEVMODEW), m_devmode.size()));
  BYTE* privatePart = Otpf::FindOemPrivateDevmode(devmode, m_devmode.size(), Otpf::GetPrinterCoreKind(m_printer));
  if (privatePart == nullptr) {
    error = "the printer's devmode holds no settings of the driver";
    return false;
  }
  std::string why;
  if (FAILED(m_model.Open(m_printer, devmode, devmode, privatePart, &why))) {
    error = "the device model cannot be set up: " + why;
    return false;
  }
  m_facade.SetDeviceModelMgr(m_model.Manager());
  if (!loadPreserved) return true;
  if (m_scope == SettingsScope::User) {
    m_facade.LoadPreservedValues(m_printer, Otpf::kLoadPrintingPreferences, false, 0);
  } else {
    m_facade.LoadPreservedValues(m_printer, Otpf::kLoadPrinterProperties, false, 0);
    m_facade.LoadPreservedValues(m_printer, Otpf::kLoadPrintingDefaults, false, 0);
  }
  return true;
}

std::vector<Assignment> CSettingsSession::CurrentOptions() const {
  std::vector<Assignment> current;
  const char* const* names = nullptr;
  DWORD count = 0;
  if (Manager().GetFeatureList(&names, &count) != S_OK || names == nullptr) return current;
  for (DWORD i = 0; i < count; ++i) {
    std::string option;
    Manager().GetOptionString(names[i], option);
    current.emplace_back(names[i], option);
  }
  return current;
}

std::string CSettingsSession::Check(const Assignment& pair) const {
  const auto& [feature, option] = pair;
  Otpf::IDeviceModelMgr& manager = Manager();
  if (!Otpf::IsFeatureListed(manager, feature.c_str())) return "the printer has no feature " + Quoted(feature);
  // A value only a store keeps must have a store in this scope: the
  // devmode written back keeps the devmode's own.
  // Features with a class of their own compute their values or keep them
  // elsewhere (the conflict messages' switch in the user's registry).
  const DWORD store = Otpf::HasFeatureClass(feature.c_str()) ? Otpf::kScopeCount
                                                             : Otpf::StoreScopeOfFeature(manager, feature, m_printer);
  if (store < Otpf::kScopeCount && store != Otpf::kScopeDevmode) {
    const bool kept = m_scope == SettingsScope::User
                          ? Otpf::SaveEventKeepsScope(Otpf::kLoadPrintingPreferences, store)
                          : Otpf::SaveEventKeepsScope(Otpf::kLoadPrintingDefaults, store) ||
                                Otpf::SaveEventKeepsScope(Otpf::kLoadPrinterProperties, store);
    if (!kept && store == Otpf::kScopeTemporary)
      return Quoted(feature) + " is a setting of one job only: no store keeps it, so it cannot be set here";
    if (!kept && m_scope == SettingsScope::User && Otpf::SaveEventKeepsScope(Otpf::kLoadPrinterProperties, store))
      return Quoted(feature) + " is kept with the printer's settings: only --scope printer changes it";
    if (!kept) return Quoted(feature) + " is kept by no store of " +
                      (m_scope == SettingsScope::User ? "your settings" : "the printer's default settings");
  }
  if (Otpf::GetFeatureTypeString(manager, feature) == kFeatureTypePrinterProperty && m_scope != SettingsScope::Printer)
    return Quoted(feature) + " is a property of the printer: only --scope printer changes it";
  if (const DWORD size = ByteDataSize(manager, feature); size != 0) {
    std::vector<BYTE> bytes;
    if (!HexBytes(option, bytes))
      return Quoted(feature) + " takes bytes in hexadecimal, two digits each (as describe --json shows them)";
    if (bytes.size() > size)
      return Quoted(feature) + " takes at most " + std::to_string(size) + " bytes, not " +
             std::to_string(bytes.size());
    return {};
  }
  switch (Otpf::GetInputTypeString(manager, feature)) {
    case kInputTypePickOne: {
      std::vector<std::string> options;
      Otpf::GetOptionNameVector(manager, feature, options, 0);
      if (std::find(options.begin(), options.end(), option) != options.end()) return {};
      // An option of the description that a restriction leaves out now.
      if (IsDescribedOption(manager, feature, option))
        return Quoted(option) + " is not allowed now for " + Quoted(feature) +
               (options.empty() ? std::string(" (no option is allowed now)")
                                : " (allowed now: " + Joined(options) + ")");
      if (options.empty()) return Quoted(feature) + " offers no option now";
      return Quoted(option) + " is not an option of " + Quoted(feature) + " (its options: " + Joined(options) + ")";
    }
    case kInputTypeInteger: {
      long long number = 0;
      if (!ParseNumber(option, number)) return Quoted(feature) + " takes a whole number, not " + Quoted(option);
      long long limit = 0;
      if (Bound(manager, feature, "*MinValue:", limit) && number < limit)
        return Quoted(feature) + " takes a number from " + std::to_string(limit) + ", not " + option;
      if (Bound(manager, feature, "*MaxValue:", limit) && number > limit)
        return Quoted(feature) + " takes a number up to " + std::to_string(limit) + ", not " + option;
      return {};
    }
    case kInputTypeText: {
      if (option.find('\0') != std::string::npos) return Quoted(feature) + " takes no zero character";
      TextLength counted;
      if (!DeviceLength(manager, option, counted))
        return Quoted(feature) + " takes only characters the device's code page holds";
      long long limit = 0;
      if (Bound(manager, feature, "*MinLength:", limit) && counted.length < limit)
        return Quoted(feature) + " takes a text of at least " + std::to_string(limit) + " " + counted.unit;
      if (Bound(manager, feature, "*MaxLength:", limit) && counted.length > limit)
        return Quoted(feature) + " takes a text of at most " + std::to_string(limit) + " " + counted.unit +
               ", not " + std::to_string(counted.length);
      // The delayed print's time picker offers the times of one day only.
      if (feature == "DelayedPrintTime" && !Otpf::IsTimeOfDayText(option))
        return Quoted(feature) + " takes a time of day as hour x 256 + minute (0 for 0:00 to 5947 for 23:59), not " +
               Quoted(option);
      return {};
    }
    default:
      return Quoted(feature) + " is not a setting that can be chosen";
  }
}

bool CSettingsSession::Apply(const std::vector<Assignment>& pairs, std::string& error) {
  std::string problems;
  for (const Assignment& pair : pairs) {
    const std::string problem = Check(pair);
    if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + problem;
  }
  if (!problems.empty()) {
    error = problems;
    return false;
  }
  bool printerProperties = false;
  for (const auto& [feature, option] : pairs) {
    if (FAILED(m_facade.SetOptionString(feature, option))) {
      error = "the driver refuses " + feature + "=" + option;
      return false;
    }
    printerProperties = printerProperties || NeedsPrinterProperties(feature);
  }
  return Save(printerProperties, error);
}

bool CSettingsSession::NeedsPrinterProperties(const std::string& feature) const {
  if (Otpf::GetFeatureTypeString(Manager(), feature) == kFeatureTypePrinterProperty) return true;
  // The printer's own data (a "PRINTERDATA" feature) is saved with the
  // printer's properties only.
  const DWORD store = Otpf::StoreScopeOfFeature(Manager(), feature, m_printer);
  return m_scope == SettingsScope::Printer && Otpf::SaveEventKeepsScope(Otpf::kLoadPrinterProperties, store) &&
         !Otpf::SaveEventKeepsScope(Otpf::kLoadPrintingDefaults, store);
}

bool CSettingsSession::OpenConstraints(std::string& error) {
  Otpf::CDeviceDescription_PlugIn* description = Manager().GetDescriptionAccess();
  m_constraints = Otpf::CCstHandler::Create(description, &Manager());
  if (!m_constraints) {
    error = "the printer's description gives no constraint handler";
    return false;
  }
  m_layout.Initialize(description, &Manager());
  m_resources = std::make_unique<Otpf::CResourceHandler>(description->GetDirectory());
  m_facade.SetLayoutHandler(&m_layout);
  m_facade.SetResourceHandler(m_resources.get());
  m_facade.SetConstraintHandler(m_constraints.get());
  return true;
}

std::string CSettingsSession::CheckChoice(const Assignment& pair) {
  std::string problem = Check(pair);
  if (problem.empty() || m_constraints == nullptr) return problem;
  Otpf::CWhyCstInfo why;
  m_constraints->CheckSelectionAndReset(0, 0, pair.first, pair.second, why);
  return why.GetActionCode() == Otpf::CST_NOTALLOW ? std::string() : problem;
}

bool CSettingsSession::Choose(const Assignment& pair, std::vector<SettingChange>& changes) {
  changes.clear();
  m_settled = false;
  const std::vector<Assignment> before = CurrentOptions();
  bool made = false;
  if (const DWORD size = ByteDataSize(Manager(), pair.first); size != 0) {
    // A binary value has no options for the constraints to weigh: its
    // bytes are stored as given, zeros behind them.
    std::vector<BYTE> bytes;
    made = HexBytes(pair.second, bytes) && bytes.size() <= size;
    if (made) {
      bytes.resize(size, 0);
      made = SUCCEEDED(m_facade.SetBinaryValue(pair.first.c_str(), bytes.data(), size));
    }
  } else if (std::string current; Otpf::GetInputTypeString(Manager(), pair.first) == kInputTypePickOne &&
                                  SUCCEEDED(m_facade.GetOptionString(pair.first, current)) && current == pair.second) {
    // The option a list shows already, picked again, changes nothing on a
    // sheet: nothing is weighed or written here either, so nothing that
    // writing records (the output form's check value) differs.
    made = true;
  } else if (!Otpf::RefuseSamplePrintWithOneCopy(m_facade, nullptr, pair.first, pair.second) &&
             !Otpf::RefuseAddress(m_facade, nullptr, pair.first, Otpf::Utf8ToWide(pair.second))) {
    // (The job type's controls refuse sample print with one copy, and the
    // address boxes an address of another kind, before the constraints
    // weigh the choice, with their messages.)
    made = m_constraints != nullptr &&
           m_facade.ExecuteConstraintActionWithMessages(pair.first, pair.second, m_constraints.get(), nullptr);
    // The booklet dialogs keep a folded subset within the device's limit,
    // whichever came first, the count or the finishing.
    if (made) Otpf::KeepBookletSubsetWithinLimit(m_facade, nullptr, pair.first);
  }
  // What the trimmer dialog's OK writes beside trimming, the same choice
  // made here writes, also when it was the option already.
  if (made && pair.first == "BookletTrim") Otpf::KeepBookletLongEdge(m_facade);
  const std::vector<Assignment> after = CurrentOptions();
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].first == after[i].first && before[i].second != after[i].second)
      changes.push_back({after[i].first, before[i].second, after[i].second});
  }
  return made;
}

bool CSettingsSession::Settle(std::vector<SettingChange>& changes, std::string& error) {
  changes.clear();
  // The job type's input first, as the sheet's tabs ask for it before OK.
  if (!Otpf::TellMissingJobTypeInput(m_facade, nullptr, nullptr)) {
    error = "the job type needs the input the message names";
    return false;
  }
  // Separator sheets go before the pages given with them, as the
  // separators dialog's OK asks.
  if (!Otpf::TellMissingSeparatorPages(m_facade, nullptr)) {
    error = "separator sheets need the pages they go before (SeparatorLocation01 ...)";
    return false;
  }
  return SettleOutputs(changes, error);
}

namespace {

DWORD CoreKindOf(HANDLE printer) { return Otpf::ResolveCoreKind(Otpf::GetPrinterCoreKind(printer)); }

// The line that tells why a save did not happen; true when it did. (The
// output bin's messages went to the message boxes already.)
bool ExplainSaveResult(Otpf::SaveResult result, std::string& error) {
  switch (result) {
    case Otpf::SaveResult::Saved:
      return true;
    case Otpf::SaveResult::OutputBinConflict:
      error = "the finishing chosen needs an output tray that cannot be settled";
      return false;
    case Otpf::SaveResult::OutputBinNotSet:
      error = "the output tray the finishing needs cannot be set";
      return false;
    case Otpf::SaveResult::NotStored:
      break;
  }
  error = "the settings cannot be stored";
  return false;
}

}  // namespace

bool CSettingsSession::SettleOutputs(std::vector<SettingChange>& changes, std::string& error) {
  changes.clear();
  const std::vector<Assignment> before = CurrentOptions();
  // The sheet's own step, so that the bin, the words that follow it and the
  // public fields (the form the paper size names) come out as on OK.
  if (!ExplainSaveResult(Otpf::SettleBeforeSave(m_facade, nullptr, CoreKindOf(m_printer)), error)) return false;
  const std::vector<Assignment> after = CurrentOptions();
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i].first == after[i].first && before[i].second != after[i].second)
      changes.push_back({after[i].first, before[i].second, after[i].second});
  m_settled = true;
  return true;
}

bool CSettingsSession::Save(bool printerProperties, std::string& error) {
  // As the sheet's OK: a user's save stands for the printing preferences,
  // the printer's for its printing defaults, and for its properties too
  // when one of them changed. Values given whole (a ticket's devmode, an
  // application's) are stored as given: only a person's choices are asked
  // for the job type's input, the rest settles as on OK, unless Settle did
  // since the last choice.
  Otpf::SaveOnOkRequest request;
  request.printer = m_printer;
  request.coreKind = CoreKindOf(m_printer);
  request.settled = m_settled;
  if (m_scope == SettingsScope::User)
    request.events = {Otpf::kLoadPrintingPreferences};
  else if (printerProperties)
    request.events = {Otpf::kLoadPrintingDefaults, Otpf::kLoadPrinterProperties};
  else
    request.events = {Otpf::kLoadPrintingDefaults};
  const Otpf::SaveResult result = Otpf::SaveOnOk(m_facade, request);
  // Settled now, whether or not the stores took it.
  if (result == Otpf::SaveResult::Saved || result == Otpf::SaveResult::NotStored) m_settled = true;
  return ExplainSaveResult(result, error) && WriteDevmode(error);
}

namespace {

// The public fields the print core keeps in step with its options, each
// group with its field bits; the paper's fields go together.
struct FieldRange {
  size_t offset;
  size_t size;
};
struct CoreOwnedFields {
  FieldRange ranges[4];  // unused ones have size 0
  DWORD bits;
};
constexpr CoreOwnedFields kCoreOwnedFields[] = {
    {{{offsetof(DEVMODEW, dmOrientation), sizeof(SHORT)}}, DM_ORIENTATION},
    {{{offsetof(DEVMODEW, dmPaperSize), sizeof(SHORT)},
      {offsetof(DEVMODEW, dmPaperLength), sizeof(SHORT)},
      {offsetof(DEVMODEW, dmPaperWidth), sizeof(SHORT)},
      {offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName)}},
     DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME},
    {{{offsetof(DEVMODEW, dmDuplex), sizeof(SHORT)}}, DM_DUPLEX},
    {{{offsetof(DEVMODEW, dmCollate), sizeof(SHORT)}}, DM_COLLATE},
    {{{offsetof(DEVMODEW, dmColor), sizeof(SHORT)}}, DM_COLOR},
    {{{offsetof(DEVMODEW, dmPrintQuality), sizeof(SHORT)}, {offsetof(DEVMODEW, dmYResolution), sizeof(SHORT)}},
     DM_PRINTQUALITY | DM_YRESOLUTION},
};

}  // namespace

void CSettingsSession::TakeCorePublicFields(const DEVMODEW& core) {
  // On a sheet the core and the driver share one devmode. Here the core
  // keeps its own: each field it owns comes from there, unless the driver's
  // own settings changed it in ours since the model was opened.
  if (m_openedPublic.size() < sizeof(DEVMODEW) || m_devmode.size() < sizeof(DEVMODEW)) return;
  BYTE* ours = m_devmode.data();
  const BYTE* opened = m_openedPublic.data();
  const auto* theirs = reinterpret_cast<const BYTE*>(&core);
  auto* devmode = reinterpret_cast<DEVMODEW*>(ours);
  const DWORD openedFields = reinterpret_cast<const DEVMODEW*>(opened)->dmFields;
  for (const CoreOwnedFields& group : kCoreOwnedFields) {
    bool changedHere = ((devmode->dmFields ^ openedFields) & group.bits) != 0;
    for (const FieldRange& range : group.ranges)
      changedHere = changedHere || std::memcmp(ours + range.offset, opened + range.offset, range.size) != 0;
    if (changedHere) continue;
    for (const FieldRange& range : group.ranges) std::memcpy(ours + range.offset, theirs + range.offset, range.size);
    devmode->dmFields = (devmode->dmFields & ~group.bits) | (core.dmFields & group.bits);
  }
}

bool CSettingsSession::WriteDevmode(std::string& error) {
  // The core keeps its options in the helper's own devmode: its part goes
  // into ours, between the public part and the private devmode.
  auto* devmode = reinterpret_cast<DEVMODEW*>(m_devmode.data());
  const BYTE* privatePart =
      Otpf::FindOemPrivateDevmode(devmode, m_devmode.size(), Otpf::GetPrinterCoreKind(m_printer));
  DWORD coreSize = 0;
  const DEVMODEW* core = m_model.CoreDevmode(&coreSize);
  if (privatePart == nullptr || core == nullptr || coreSize != m_devmode.size()) {
    error = "the print core's settings cannot be written with the driver's";
    return false;
  }
  const size_t from = devmode->dmSize;
  const auto to = static_cast<size_t>(privatePart - m_devmode.data());
  std::memcpy(m_devmode.data() + from, reinterpret_cast<const BYTE*>(core) + from, to - from);
  TakeCorePublicFields(*core);
  BOOL written = FALSE;
  if (m_scope == SettingsScope::User) {
    PRINTER_INFO_9W info{devmode};
    written = SetPrinterW(m_printer, 9, reinterpret_cast<LPBYTE>(&info), 0);
  } else {
    PRINTER_INFO_8W info{devmode};
    written = SetPrinterW(m_printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  if (!written) {
    const DWORD failure = GetLastError();
    const std::string store = ottools::StoreErrorText(failure);
    if (failure == ERROR_ACCESS_DENIED)
      error = "changing the printer's default devmode needs the right to administer the printer";
    else
      error = "the devmode cannot be written back: " + (store.empty() ? ottools::Win32ErrorText(failure) : store);
    return false;
  }
  return true;
}

}  // namespace otprint
