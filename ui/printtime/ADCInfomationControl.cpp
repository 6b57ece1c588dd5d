// The device-configuration query: settings, the module's session and the
// outcome. The rules that turn the module's answers into options are in
// ADCInfomationRules.cpp.

#include "ui/printtime/ADCInfomationControl.h"

#include <algorithm>
#include <cstring>

#include <winspool.h>
#include "pf/common/DriverInfo.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/common/Wipe.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otui {
namespace {

// The string of the "String" resource modules that holds the language id.
constexpr UINT kAdcLanguageIdString = 8308;
// The query's result texts in the description's strings.
constexpr UINT kQuerySucceededString = 30107;
constexpr UINT kQueryFailedString = 30108;

// These are switched on only after a query that ended with code 0, by ProcessResult and by
// QueryForAddress.
constexpr const char* kCapsChangedFlags[] = {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged",
                                             "CapsExtentChanged"};

// The module's name must be a bare file name: it is looked for in the
// driver's folder and nowhere else.
bool IsBareAdcModuleName(const std::string& name) {
  // "." and ".." contain no separator, so the search below would let them through. The colon is
  // searched for as well because "C:x.dll" names a drive without any slash.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

// Written as plain ranges so that the answer does not depend on the locale, and a negative char
// simply fails.
bool IsHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The dot admits an IPv4 tail. "%" is left out, so an address with a zone suffix is refused.
bool IsIPv6Character(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

}  // namespace

// The first colon decides which rules apply. "host:80" has just one, fails the minimum of two and
// is refused, which is how ports are kept out; "a::b" has two and passes. This tests characters
// and shape only and looks nothing up.
bool IsBareHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  if (host.find(':') != std::string::npos) {
    return std::count(host.begin(), host.end(), ':') >= 2 && host.find(":::") == std::string::npos &&
           std::all_of(host.begin(), host.end(), IsIPv6Character);
  }
  // A dot at the end is accepted, as in a fully qualified name; a leading dot or hyphen and an
  // empty label are not.
  if (host.front() == '.' || host.front() == '-' || host.find("..") != std::string::npos) return false;
  return std::all_of(host.begin(), host.end(), IsHostNameCharacter);
}

// Module binding ----------------------------------------------------------------------------------

bool CADCModule::SetPath(const std::string& path) {
  // An empty path is stored too, so a false answer also means that the former module is unbound.
  m_path = path;
  return !m_path.empty();
}

// Callers spell out the argument types because they form the entry point's signature: deduced from
// the arguments, a nullptr would become nullptr_t instead of a pointer parameter. `unusable` comes
// back for an empty path, a failed load or an absent entry point, so the caller cannot tell these
// apart.
template <class Result, class... Args>
Result CADCModule::Call(const char* entry, Result unusable, Args... args) {
  if (m_path.empty()) return unusable;
  // With this flag the module's own dependencies are looked for in its folder instead of the
  // application's. Windows defines the flag for full paths only.
  HMODULE module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return unusable;
  Result result = unusable;
  using Proc = Result(WINAPI*)(Args...);
  if (const auto proc = pal::ProcCast<Proc>(GetProcAddress(module, entry))) result = proc(args...);
  // From here on no pointer into the module's code or data may be used; only the plain result
  // leaves this function.
  FreeLibrary(module);
  return result;
}

void* CADCModule::OpenDevice(const std::string& addResoModule, const std::string& deviceModule) {
  return Call<void*, LPCSTR, LPCSTR, LPVOID>("OTZADC_OpenDevice", nullptr, addResoModule.c_str(),
                                             deviceModule.c_str(), nullptr);
}

LONG CADCModule::CloseDevice(void* handle) { return Call<LONG, void*>("OTZADC_CloseDevice", kAdcUnusable, handle); }

// The pointer is untyped and its meaning depends on the name: OpenSession passes a WORD for the
// language and the mode, a LONG for the timeout and the retries, and the characters themselves for
// texts.
LONG CADCModule::SetAttribute(void* handle, const char* name, const void* value) {
  return Call<LONG, void*, LPCSTR, const void*>("OTZADC_SetAttribute", kAdcUnusable, handle, name, value);
}

LONG CADCModule::SelectDevice(void* handle, HWND parent, const std::string& port, const std::string& driver,
                              const std::string& model) {
  return Call<LONG, void*, HWND, LPCSTR, LPCSTR, LPCSTR>("OTZADC_SelectDevice", kAdcUnusable, handle, parent,
                                                         port.c_str(), driver.c_str(), model.c_str());
}

LONG CADCModule::GetValueBoolean(void* handle, const char* key, WORD index, SHORT* value) {
  return Call<LONG, void*, LPCSTR, WORD, SHORT*>("OTZADC_GetValueBoolean", kAdcUnusable, handle, key, index, value);
}

LONG CADCModule::GetValueInteger(void* handle, const char* key, WORD index, LONG* value) {
  return Call<LONG, void*, LPCSTR, WORD, LONG*>("OTZADC_GetValueInteger", kAdcUnusable, handle, key, index, value);
}

LONG CADCModule::GetValueString(void* handle, const char* key, WORD index, char* value) {
  // If the module cannot be called nothing else writes to the buffer, so this makes the caller
  // find an empty text instead of leftover bytes.
  value[0] = '\0';
  const LONG code =
      Call<LONG, void*, LPCSTR, WORD, char*>("OTZADC_GetValueString", kAdcUnusable, handle, key, index, value);
  value[kAdcTextBytes - 1] = '\0';
  return code;
}

// `count` is left as it was when the module cannot be called, so callers set it beforehand.
LONG CADCModule::GetNumberOfInputTrayInfo(void* handle, LONG* count) {
  return Call<LONG, void*, LONG*>("OTZADC_GetNumberOfInputTrayInfo", kAdcUnusable, handle, count);
}

// No size is passed on, so `record` must have room for kAdcTrayRecordBytes.
LONG CADCModule::GetInputTrayInfo(void* handle, WORD index, BYTE* record) {
  return Call<LONG, void*, WORD, BYTE*>("OTZADC_GetInputTrayInfo", kAdcUnusable, handle, index, record);
}

LONG CADCModule::GetNumberOfInputTrayInfoEx(void* handle, LONG* count) {
  return Call<LONG, void*, LONG*>("OTZADC_GetNumberOfInputTrayInfoEx", kAdcUnusable, handle, count);
}

// The extended record is longer: `record` needs kAdcTrayRecordExBytes here, and a buffer for the
// plain one would be 12 bytes short.
LONG CADCModule::GetInputTrayInfoEx(void* handle, WORD index, BYTE* record) {
  return Call<LONG, void*, WORD, BYTE*>("OTZADC_GetInputTrayInfoEx", kAdcUnusable, handle, index, record);
}

// Query object ------------------------------------------------------------------------------------

CADCInfomationControl::CADCInfomationControl(HWND parent, Otpf::IDataMgr* dataMgr)
    : m_dataMgr(dataMgr), m_parent(parent) {}

// Execute wipes the community at its end; this covers one that was loaded in any other way.
CADCInfomationControl::~CADCInfomationControl() { Otpf::WipeText(m_community); }

bool CADCInfomationControl::ReadPrinterNames() {
  HANDLE printer = m_dataMgr->GetPrinter();
  if (printer == nullptr) return false;
  // The level has to match the structure read below: 2 goes with PRINTER_INFO_2W. The names point
  // into memory held by `info`, so they are converted while it exists, and to ANSI because the
  // module takes narrow strings.
  Otpf::CPrinterInfo info(printer, 2);
  if (!info.Load()) return false;
  const auto* record = info.As<PRINTER_INFO_2W>();
  if (record->pDriverName == nullptr || record->pPortName == nullptr) return false;
  m_driverName = Otpf::WideToAnsi(record->pDriverName);
  m_portName = Otpf::WideToAnsi(record->pPortName);
  return true;
}

// The driver's folder is that of its first dependent file; the module's
// name from the description is a bare file name in it.
bool CADCInfomationControl::ReadModulePath() {
  // Dropped first, so that an early return cannot leave the path of an earlier query behind;
  // OpenSession gives up on an empty path.
  m_module.SetPath(std::string());
  std::string name;
  if (FAILED(m_dataMgr->GetGlobalAttributeString("*DriverADCDLL:", name)) || !IsBareAdcModuleName(name)) return false;
  const Otpf::CDriverInfo3 driver(m_dataMgr->GetPrinter());
  const DRIVER_INFO_3W* info = driver.GetInfo();
  if (info == nullptr || info->pDependentFiles == nullptr || info->pDependentFiles[0] == 0) return false;
  // pDependentFiles is a list of strings, each with its own terminator, so reading it as one
  // string yields the first file. "C:\drv\a.dll" has its last slash at index 6 and is cut to 7
  // characters, "C:\drv\", ready for the name to be appended.
  std::string folder = Otpf::WideToAnsi(info->pDependentFiles);
  const size_t slash = folder.find_last_of("\\/");
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  // Staying below MAX_PATH leaves room for the terminator.
  if (folder.size() + name.size() >= MAX_PATH) return false;
  return m_module.SetPath(folder + name);
}

// The string modules, the printer's names and the module's path are required. The address, the
// language, the three keywords and the community are optional and end up empty or 0 when they
// cannot be read.
bool CADCInfomationControl::LoadSettings() {
  if (m_dataMgr == nullptr) return false;
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules) || modules.empty()) return false;
  if (FAILED(m_dataMgr->GetOptionString("NetworkAddress", m_address))) m_address.clear();
  WString text;
  m_langId = 0;
  if (m_dataMgr->LoadStringFromList(modules, kAdcLanguageIdString, text)) {
    DWORD value = 0;
    // Reads the leading digits and stops at the first other character: "1033 x" gives 1033. The
    // limit is tested after each digit, so the DWORD cannot overflow; "70000" passes 65535 at its
    // fifth digit and gives 0, for which OpenSession sends no language.
    for (const WCHAR c : text) {
      if (c < u'0' || c > u'9') break;
      value = value * 10 + (c - u'0');
      if (value > 0xFFFF) {
        value = 0;
        break;
      }
    }
    m_langId = static_cast<WORD>(value);
  }
  if (!ReadPrinterNames() || !ReadModulePath()) return false;
  for (const auto& [keyword, target] : {std::pair<const char*, std::string*>{"*AddResoDLL:", &m_addResoModule},
                                        {"*DeviceDLL:", &m_deviceModule},
                                        {"*SysObjectID:", &m_modelId}}) {
    // Clearing on failure keeps a value from an earlier query from being sent to the module.
    if (FAILED(m_dataMgr->GetGlobalAttributeString(keyword, *target))) target->clear();
  }
  std::string stored;
  // Declared after `stored`, so it is destroyed first and wipes the text while the string still
  // exists.
  const Otpf::CWipeOnExit wipeStored(stored);
  Otpf::WipeText(m_community);
  // The option is stored as UTF-8, while the module expects ANSI. The old value was wiped above,
  // so a failed read leaves an empty community.
  if (SUCCEEDED(m_dataMgr->GetOptionString("CommunityName", stored))) m_community = Otpf::Utf8ToAnsi(stored);
  return true;
}

// Attributes have to be set before SelectDevice, which connects with them. On success or
// reservation the session stays open for the caller to close; on any other code m_device is null
// again.
LONG CADCInfomationControl::OpenSession() {
  if (m_module.GetPath().empty()) return kAdcUnusable;
  m_device = m_module.OpenDevice(m_addResoModule, m_deviceModule);
  if (m_device == nullptr) return kAdcUnusable;
  const LONG timeout = 1;
  const LONG retries = 0;
  // Closes the session itself when an attribute is refused, so the callers below can simply return
  // the code. A reservation (8) counts as taken and the set-up goes on.
  const auto set = [this](const char* name, const void* value) {
    const LONG code = m_module.SetAttribute(m_device, name, value);
    if (!IsAdcTaken(code)) CloseSession();
    return code;
  };
  LONG code = kAdcSuccess;
  if (m_langId != 0 && !IsAdcTaken(code = set("_OTZADC_LangId", &m_langId))) return code;
  if (!IsAdcTaken(code = set("_OTZADC_Mode", &m_mode))) return code;
  // The full query sends no stored address.
  if ((m_mode == kAdcModeAddress || m_mode == kAdcModeQuick) && !m_address.empty() &&
      !IsAdcTaken(code = set("_OTZADC_EWSTryAddress", m_address.c_str())))
    return code;
  // The quick query alone limits the waiting, to a timeout of 1 and no retries.
  if (m_mode == kAdcModeQuick) {
    if (!IsAdcTaken(code = set("_OTZADC_RetrTimeout", &timeout))) return code;
    if (!IsAdcTaken(code = set("_OTZADC_RetrRetries", &retries))) return code;
  }
  if (!IsAdcTaken(code = set("_OTZADC_CommunityName", m_community.c_str()))) return code;
  code = m_module.SelectDevice(m_device, m_parent, m_portName, m_driverName, m_modelId);
  if (!IsAdcTaken(code)) CloseSession();
  return code;
}

// May be called repeatedly: the error paths close early and Execute closes once more at its end.
void CADCInfomationControl::CloseSession() {
  if (m_device == nullptr) return;
  m_module.CloseDevice(m_device);
  m_device = nullptr;
}

// The text is replaced even when the read fails, so an old value never passes for an answer. The
// buffer is wiped because the community is read through it too.
bool CADCInfomationControl::GetText(const char* key, std::string& text, WORD index) {
  char buffer[kAdcTextBytes];
  const LONG code = m_module.GetValueString(m_device, key, index, buffer);
  text = IsAdcTaken(code) ? std::string(buffer) : std::string();
  SecureZeroMemory(buffer, sizeof(buffer));
  return IsAdcTaken(code);
}

// The modes differ in what they accept: the address query needs code 0 exactly, while the full
// query also goes on after a reservation. Execute does not call this for the quick query.
bool CADCInfomationControl::SetAddress(LONG code) {
  if (m_mode == kAdcModeAddress && code != kAdcSuccess) return false;
  // A device that could not be used leaves the stored address and
  // community as they were.
  if (m_mode == kAdcModeFull && !IsAdcTaken(code)) return false;
  std::string address;
  if (!GetText("_OTZADC_NetworkAddress", address)) {
    CloseSession();
    return false;
  }
  if (m_mode == kAdcModeFull) {
    std::string community;
    const Otpf::CWipeOnExit wipe(community);
    // Both texts are read before either option is written, so a failure here leaves the stored
    // pair untouched.
    if (!GetText("_OTZADC_CommunityName", community)) {
      CloseSession();
      return false;
    }
    // Both sides are ANSI here. The option is written only on a difference, after conversion back
    // to UTF-8.
    if (community != m_community) {
      Otpf::WipeText(m_community);
      m_community = community;
      std::string stored = Otpf::AnsiToUtf8(m_community);
      const Otpf::CWipeOnExit wipeStored(stored);
      m_dataMgr->SetOptionString("CommunityName", stored);
    }
    m_dataMgr->SetOptionString("NetworkAddress", address);
  }
  m_address = address;
  return true;
}

// Runs settings, session, address, answers and clean-up in that order. `address` is written only
// when it may be handed out, so after a refusal the caller keeps its own text; the quick query
// skips the address step and hands back the address it used even if the open failed.
LONG CADCInfomationControl::Execute(DWORD mode, std::string& address) {
  // Kept as a WORD because OpenSession passes the address of this member to the module.
  m_mode = static_cast<WORD>(mode);
  LONG result = LoadSettings() ? OpenSession() : kAdcUnusable;
  bool handOut = true;
  if (mode != kAdcModeQuick && !SetAddress(result)) {
    handOut = false;
    // No address read is no success.
    if (result == kAdcSuccess) result = kAdcUnusable;
  }
  // Whatever the web-page button builds from the address must stay a
  // plain host: anything else is not handed out.
  if (handOut && mode == kAdcModeAddress && !IsBareHost(m_address)) {
    handOut = false;
    result = kAdcUnusable;
  }
  if (handOut) {
    address = m_address;
    // The answers need the session that is closed below, so this must come first. Only code 0
    // leads to a query: a reservation hands out the address and applies nothing.
    if (result == kAdcSuccess && mode != kAdcModeAddress && !Query()) result = kAdcUnusable;
  }
  CloseSession();
  Otpf::WipeText(m_community);
  return result;
}

// The null test can follow Execute because LoadSettings refuses a null manager and SetAddress then
// returns before using it.
void CADCInfomationControl::ProcessResult(std::string& address) {
  const LONG result = Execute(kAdcModeFull, address);
  if (m_dataMgr == nullptr) return;
  if (result == kAdcSuccess) {
    for (const char* flag : kCapsChangedFlags) m_dataMgr->SetOptionString(flag, "On");
  }
  // The switch and the text follow different tests. Code 8 turns the switch "On" but takes the
  // text of string 30108, as no answers were applied; code 0 gives "On" with 30107.
  const char* state = IsAdcTaken(result) ? "On" : "Off";
  const UINT message = result == kAdcSuccess ? kQuerySucceededString : kQueryFailedString;
  std::string bidi;
  if (SUCCEEDED(Otpf::GetTrayInfoCommandName(m_dataMgr, bidi))) m_dataMgr->SetOptionString(bidi, state);
  WString text;
  if (m_dataMgr->LoadDescriptionString(message, text)) SetOptionWide(*m_dataMgr, "ADCResult", text);
}

// LoadSettings takes its address and community from the options, so the given ones are stored
// there for the length of the query. An option that cannot be read is put back as an empty text.
LONG CADCInfomationControl::QueryForAddress(const std::string& address, const std::string& community) {
  if (m_dataMgr == nullptr) return kAdcUnusable;
  std::string storedAddress;
  std::string storedCommunity;
  const Otpf::CWipeOnExit wipeStored(storedCommunity);
  if (FAILED(m_dataMgr->GetOptionString("NetworkAddress", storedAddress))) storedAddress.clear();
  if (FAILED(m_dataMgr->GetOptionString("CommunityName", storedCommunity))) storedCommunity.clear();
  m_dataMgr->SetOptionString("NetworkAddress", address);
  {
    // Stored as UTF-8 because LoadSettings converts it back to ANSI. The inner block ends the life
    // of this copy, and so wipes it, before the query starts.
    std::string given = Otpf::AnsiToUtf8(community);
    const Otpf::CWipeOnExit wipeGiven(given);
    m_dataMgr->SetOptionString("CommunityName", given);
  }
  std::string used = address;
  const LONG result = Execute(kAdcModeQuick, used);
  // A reservation counts as a failure here: with code 8 the old address returns and no flag is
  // set.
  if (result != kAdcSuccess) {
    m_dataMgr->SetOptionString("NetworkAddress", storedAddress);
  } else {
    for (const char* flag : kCapsChangedFlags) m_dataMgr->SetOptionString(flag, "On");
  }
  m_dataMgr->SetOptionString("CommunityName", storedCommunity);
  return result;
}

// Applying the answers ----------------------------------------------------------------------------

// An answer that contradicts a lock of the site's customisation refuses
// the whole query.
bool CADCInfomationControl::IsLockRefused() {
  Otpf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr());
  for (const auto& [feature, option] : m_results) {
    // A locked feature is no obstacle in itself; the query is refused only when the answer differs
    // from the locked option.
    if (customize.IsLocked(feature) && !customize.IsLockedTo(feature, option)) return true;
  }
  return false;
}

bool CADCInfomationControl::ApplyMap(const ResultMap& map) {
  for (const auto& [feature, option] : map) m_dataMgr->SetOptionString(feature, option);
  return true;
}

// Runs after the answers are applied, so the search starts from the new options. The list is
// complete before the first pair is set, so setting one does not disturb the loop.
void CADCInfomationControl::ApplyFinalSolutions() {
  Otpf::CFinalSolutionsInfo solutions;
  m_dataMgr->SearchFinalSolutions(0, 0, "AllProp", "OPEN", solutions);
  for (const Otpf::FeatureOptionPair& pair : solutions.GetList()) m_dataMgr->SetOptionString(pair.feature, pair.option);
}

// Answers are first collected in m_results and applied only after the lock check, so a refusal
// leaves the model's options as they were. It needs the open session, since the rules ask the
// module as they go.
bool CADCInfomationControl::Query() {
  std::vector<std::string> features;
  if (FAILED(GetOptionNameVector(*m_dataMgr, "InstallableOptionList", features, 0))) features.clear();
  m_results.clear();
  std::string pattern;
  // An option that cannot be read leaves the pattern as it was.
  if (SUCCEEDED(m_dataMgr->GetOptionString("pfsst_ADCInputTrayPattern", pattern))) m_trayPatternB = pattern == "PatternB";
  m_trayCount = 0;
  m_trayCountResult = kAdcUnusable;
  // The extended count is asked first and the plain one only if that is refused. The two codes are
  // kept apart and show which count was taken: after an extended success m_trayCountResult stays
  // kAdcUnusable.
  m_trayCountExResult = m_module.GetNumberOfInputTrayInfoEx(m_device, &m_trayCount);
  if (!IsAdcTaken(m_trayCountExResult)) m_trayCountResult = m_module.GetNumberOfInputTrayInfo(m_device, &m_trayCount);
  MapInstallableOptions(features);
  MapDualColor();
  MapDensity();
  if (IsLockRefused()) {
    WString modules;
    // Only the message depends on the string modules; the refusal stands even if it cannot be
    // shown.
    if (m_dataMgr->GetResourceDlls("String", modules)) Otpf::CCstMessage_116(m_dataMgr, modules, m_parent).Show();
    // Emptied so that GetResults does not report options that were never applied.
    m_results.clear();
    return false;
  }
  ApplyMap(m_results);
  // The papers go into a map of their own and are worked out after the installable options are
  // set.
  ResultMap papers;
  if (MapTrayPapers(papers)) ApplyMap(papers);
  // The quick query stops before this step.
  if (m_mode == kAdcModeFull) ApplyFinalSolutions();
  return true;
}

}  // namespace Otui
