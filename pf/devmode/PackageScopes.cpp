/*
 * Keeps printer feature values as one masked binary block per scope in printer data, with
 * encrypted values stored beside it as scrambled strings; device options and communication also
 * have a copy under the user's key. Open reads what an earlier description left behind before the
 * base class replaces the caches, and turns it into name and text pairs that ApplyCarriedValues
 * later writes back in the new layout. Blocks are read lazily: LoadValues re-arms the read, and
 * the first get or set of a feature pulls the block into the shared m_area. SaveValues runs the
 * base save first and then writes the block from that area.
 */
#include "pf/devmode/PackageScopes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <string_view>

#include <winspool.h>
#include "pf/common/LittleEndian.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/description/ModelId.h"
#include "pf/description/PrinterUserKey.h"

namespace Otpf {

namespace {

// Subkey of printer data that holds the package and its secret strings; the keyword and layout
// caches sit at the root instead.
constexpr WCHAR kDriverSettings[] = W("DriverSettings");
constexpr WCHAR kPackage[] = W("PackageData_DriverSettings_Ex");
constexpr WCHAR kKeywordCache[] = W("DriverSettingsFeatureKeywordCache_Ex");
constexpr WCHAR kLayoutCache[] = W("FeatureDataCache_PrinterData_Ex");
// Names of the older form. They are read as a fallback when the newer keyword list is missing, and
// are deleted at the end of a successful Open.
constexpr WCHAR kOldPackage[] = W("PackageData_DriverSettings");
constexpr WCHAR kOldKeywordCache[] = W("DriverSettingsFeatureKeywordCache");
constexpr WCHAR kOldLayoutCache[] = W("FeatureDataCache_PrinterData");

// Deletes an older form's values: its package (under `subKey`) and its two
// caches at the root. They are looked for through the scope's own handle, so
// that a second handle with full access is opened only when there is
// something to delete. True when one was deleted.
bool DeleteOldFormValues(HANDLE printer, LPCWSTR subKey, LPCWSTR package, LPCWSTR layoutCache,
                         LPCWSTR keywordCache) {
  const std::pair<LPCWSTR, LPCWSTR> values[] = {{subKey, package}, {nullptr, layoutCache}, {nullptr, keywordCache}};
  const bool present = std::any_of(std::begin(values), std::end(values), [&](const auto& value) {
    DWORD type = REG_NONE;
    DWORD needed = 0;
    const DWORD rc =
        GetPrinterDataExW(printer, PrinterDataKeyPath(value.first).c_str(), value.second, &type, nullptr, 0, &needed);
    // With a null buffer, an existing value that has data answers ERROR_MORE_DATA, so that code
    // counts as present just like ERROR_SUCCESS.
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
  });
  if (!present) return false;
  const COwnedPrinter admin = ReopenPrinter(printer, PRINTER_ALL_ACCESS);
  if (!admin) return false;
  bool any = false;
  // The delete call stands left of the || on purpose: the other way round, the first success would
  // short-circuit the remaining deletions.
  for (const auto& [key, name] : values) any = DeletePrinterDataValue(admin.Get(), key, name) || any;
  return any;
}

// A missing value comes back as an empty vector, so callers cannot tell it from a stored value of
// zero bytes.
std::vector<BYTE> ReadRootBinary(HANDLE printer, LPCWSTR name) {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> data = ReadPrinterDataAlloc(printer, name, &size);
  return data != nullptr ? std::vector<BYTE>(data.get(), data.get() + size) : std::vector<BYTE>();
}

// Secrets kept as string values beside a package in printer data.
std::function<bool(const std::string&, WString&)> PrinterDataSecrets(HANDLE printer, LPCWSTR subKey) {
  // The lambda keeps the raw subKey pointer, not a copy of the string. The string must outlive the
  // returned function; callers here pass constants or the buffer of m_subKey.
  return [printer, subKey](const std::string& name, WString& scrambled) {
    return Otpf::ReadPrinterDataString(printer, subKey, Utf8ToWide(name).c_str(), scrambled);
  };
}

}  // namespace

// Package scopes -----------------------------------------------------------------------------------------

std::vector<BYTE> CPackageScope::MakePackage(const SecretWriter& write) {
  // An empty result means there is nothing valid to write, and the callers then leave the stored
  // package as it is.
  if (m_area == nullptr || m_dataSize == 0 || m_areaSize < m_dataSize) return {};
  std::vector<BYTE> copy(m_area, m_area + m_dataSize);
  for (const auto& [name, entry] : m_entries) {
    if (!entry->IsEncrypted()) continue;
    std::string text;
    if (entry->ReadValueText(m_area, text)) write(name, Utf8ToWide(EncodeScrambledText(text)));
    // The bytes are cleared in the copy, not in m_area, so the package carries no encrypted value
    // while the values in memory stay usable. This happens even when the text could not be read.
    std::memset(copy.data() + entry->GetOffset(), 0, entry->GetSize());
  }
  return copy;
}

// Counterpart of MakePackage. It must run after the package has been copied into m_area, because
// the encrypted fields in a package are zeros and a later copy would wipe what is filled in here.
// An entry without a stored string keeps what the area holds.
void CPackageScope::FillSecrets(const SecretReader& read) {
  for (const auto& [name, entry] : m_entries) {
    if (!entry->IsEncrypted()) continue;
    WString stored;
    if (read(name, stored)) entry->SetValueText(m_area, DecodeScrambledText(WideToUtf8(stored)).c_str());
  }
}

// Rebuilds the old entries from the old names and layout, then uses them to turn the old bytes
// into texts by name. Text survives a change of offsets and sizes, which the raw package would
// not. Empty names, or a layout that yields no entries, carry nothing over.
void CPackageScope::CollectOldValues(CDeviceDescription_PlugIn* description, const std::vector<std::string>& names,
                                     const std::vector<BYTE>& layout, const std::vector<BYTE>& package,
                                     const SecretReader& read, std::map<std::string, std::string>& carried) {
  if (names.empty() ||
      !CreateFeatureEntries(description, names, layout.data(), static_cast<DWORD>(layout.size()))) {
    return;
  }
  // A package is read only with the layout that wrote it: of its size.
  if (package.size() == GetOldDataSize())
    ReadOldValueTexts(package.data(), static_cast<DWORD>(package.size()), carried);
  // Encrypted values were kept beside the package, already scrambled.
  for (const auto& [name, entry] : m_oldEntries) {
    // Runs after the package has been read, so a stored secret replaces whatever text the zeroed
    // field may have produced under the same name. The text goes into the map still scrambled.
    WString stored;
    if (entry->IsEncrypted() && read(name, stored)) carried[name] = WideToUtf8(stored);
  }
  ReleaseEntryMap();
}

// Driver settings -----------------------------------------------------------------------------------------

bool CPreservation_PrinterData_PS::Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword,
                                        const char* featureType, const char* featureProperty, bool writeCache) {
  std::vector<std::string> oldNames;
  std::vector<BYTE> oldLayout;
  std::vector<BYTE> oldPackage;
  // Worked out before the base Open, which brings the caches up to date with the new description;
  // afterwards the difference in stamps could no longer be seen.
  const bool carry = description != nullptr && !IsFeatureDataCacheIdCurrent(printer, description->GetStamp()) &&
                     IsFeatureDataCacheChecked(printer);
  // ReadOldValues takes its handle from GetPrinter, so the printer has to be set before that call.
  SetPrinter(printer);
  if (carry) ReadOldValues(description, oldNames, oldLayout, oldPackage);
  if (!CPreservation::Open(description, printer, keyword, featureType, featureProperty, writeCache)) return false;
  if (carry) CollectOldValues(description, oldNames, oldLayout, oldPackage, PrinterDataSecrets(printer, kDriverSettings),
                              m_carried);
  // Comes last because the older form may be the very source of the carried values; by now they
  // have been read into memory.
  DeleteStaleData();
  return true;
}

void CPreservation_PrinterData_PS::ReadOldValues(CDeviceDescription_PlugIn*, std::vector<std::string>& names,
                                                 std::vector<BYTE>& layout, std::vector<BYTE>& package) {
  HANDLE printer = GetPrinter();
  std::vector<WString> wide;
  LPCWSTR layoutName = kLayoutCache;
  LPCWSTR packageName = kPackage;
  // The keyword list decides the form: whichever list is found also fixes the names of the layout
  // and package, so the three are not mixed between forms. With neither list the outputs stay
  // empty and CollectOldValues returns at once.
  if (!ReadPrinterDataMultiSz(printer, nullptr, kKeywordCache, wide)) {
    if (!ReadPrinterDataMultiSz(printer, nullptr, kOldKeywordCache, wide)) return;
    layoutName = kOldLayoutCache;
    packageName = kOldPackage;
  }
  for (const WString& name : wide) names.push_back(WideToUtf8(name));
  layout = ReadRootBinary(printer, layoutName);
  std::vector<BYTE> masked;
  // This first read serves to learn the size. ReadMaskedBinary then fills a buffer of that size,
  // and a failure leaves the package empty, so that its size does not match a real layout.
  if (ReadPrinterDataBinary(printer, kDriverSettings, packageName, masked)) {
    package.resize(masked.size());
    DWORD count = static_cast<DWORD>(masked.size());
    if (!ReadMaskedBinary(kDriverSettings, packageName, &count, package.data())) package.clear();
  }
}

bool CPreservation_PrinterData_PS::DeleteStaleData() {
  return DeleteOldFormValues(GetPrinter(), kDriverSettings, kOldPackage, kOldLayoutCache, kOldKeywordCache);
}

void CPreservation_PrinterData_PS::WriteKeywordCache(HANDLE printer, const FeatureSlotDescriptor* descriptors,
                                                     DWORD count) {
  // Without a description the names cannot be looked up, and the stored list is left untouched.
  if (GetDescription() == nullptr) return;
  std::vector<WString> names;
  // One read of the key for the whole list.
  const ScrambleKey key = GetScrambleKey();
  for (DWORD i = 0; i < count; ++i)
    names.push_back(Utf8ToWide(EncodeScrambledText(GetDescription()->GetValueAt(descriptors[i].featureNode), key)));
  WritePrinterDataMultiSz(printer, nullptr, kKeywordCache, names);
}

bool CPreservation_PrinterData_PS::ReadPackage() {
  if (m_area == nullptr || m_dataSize == 0) return false;
  DWORD count = m_dataSize;
  if (!ReadMaskedBinary(kDriverSettings, kPackage, &count, m_area)) return false;
  // Secrets follow the package read, which has just overwritten their fields in m_area with zeros.
  FillSecrets(PrinterDataSecrets(GetPrinter(), kDriverSettings));
  return true;
}

// Reads the package at most once per load. m_packageTried is set before the attempt, so a missing
// package does not cost another printer data read on each feature access; LoadValues and
// InvalidateEntries clear it again.
void CPreservation_PrinterData_PS::EnsurePackage() {
  if (m_packageLoaded || m_packageTried || m_loadMode != kLoadModePrinterData) return;
  m_packageTried = true;
  if (!ReadPackage()) return;
  m_packageLoaded = true;
  SetEntriesState(kValueLoaded);
}

bool CPreservation_PrinterData_PS::WritePackage() {
  // MakePackage calls the lambda for encrypted entries, so their strings are written under the
  // subkey before the package itself is.
  const std::vector<BYTE> copy = MakePackage([this](const std::string& name, const WString& scrambled) {
    return Otpf::WritePrinterDataString(GetPrinter(), kDriverSettings, Utf8ToWide(name).c_str(), scrambled);
  });
  if (copy.empty()) return false;
  return WriteMaskedBinary(kDriverSettings, kPackage, copy.data(), static_cast<DWORD>(copy.size()));
}

HRESULT CPreservation_PrinterData_PS::GetFeatureText(BYTE* area, const char* name, std::string& text) {
  EnsurePackage();
  return CPreservation::GetFeatureText(area, name, text);
}

HRESULT CPreservation_PrinterData_PS::SetFeatureText(BYTE* area, const char* name, const char* text) {
  // Needed before a set as well as a get: reading the package replaces the whole of m_area, so a
  // read that came later would discard the value just set.
  EnsurePackage();
  return CPreservation::SetFeatureText(area, name, text);
}

void CPreservation_PrinterData_PS::SaveValues(HANDLE printer, DWORD mode) {
  CPreservation::SaveValues(printer, mode);
  // In other modes the base save is all that happens; neither the package nor the account info in
  // printer data is touched.
  if (mode != kLoadModePrinterData) return;
  WritePackage();
  m_portal.WriteAccountInfo(printer);
}

void CPreservation_PrinterData_PS::LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) {
  // Allows one new attempt to read the package after this load.
  m_packageTried = false;
  // The portal is filled before the base load, since FetchValue asks the portal ahead of the other
  // sources.
  if (mode == kLoadModePrinterData) m_portal.ReadAccountInfo(printer);
  CPreservation::LoadValues(printer, mode, eventKind);
}

// Puts the texts collected by Open into the entries of the new layout and stores the result at
// once, so the package in printer data matches the new caches.
void CPreservation_PrinterData_PS::ApplyCarriedValues() {
  if (m_carried.empty()) return;
  ApplyValueTexts(m_carried);
  WritePackage();
}

void CPreservation_PrinterData_PS::InvalidateEntries() {
  CPreservation::InvalidateEntries();
  m_packageLoaded = false;
  m_packageTried = false;
}

// True when the default option of the PDLKind feature is exactly "PS", compared with case. A
// missing description, feature or default counts as not PostScript.
bool CPreservation_PrinterData_PS::IsPostScriptPdl() {
  CDeviceDescription_PlugIn* description = GetDescription();
  if (description == nullptr) return false;
  DxdNodeRef feature;
  if (description->FindNodeByValue(nullptr, &feature, "*Feature:", "PDLKind") != S_OK) return false;
  const char* value = nullptr;
  DWORD size = 0;
  return description->GetKeywordValue(&feature, &value, &size, "*DefaultOption:", 0) == S_OK && value != nullptr &&
         std::strcmp(value, "PS") == 0;
}

void CPreservation_PrinterData_PS::SetEntriesState(DWORD state) {
  // Under a PostScript page language the accounting values come through the
  // portal, not the package.
  const bool postScript = IsPostScriptPdl();
  for (auto& [name, entry] : m_entries) {
    const bool accounting = postScript && CDevicePortal::IsAccountingName(Utf8ToWide(name));
    // Accounting entries get kValueUnread whatever state was passed. When EnsurePackage passes
    // kValueLoaded, for example, they still do not count as loaded from the package.
    entry->SetState(accounting ? kValueUnread : state);
  }
}

bool CPreservation_PrinterData_PS::StoreValue(DWORD mode, const std::string& name, const std::string& text) {
  return mode == kLoadModePrinterData && m_portal.SetValue(Utf8ToWide(name), Utf8ToWide(text));
}

// Sources are tried in order and the first hit wins: the portal, then the string under
// DriverSettings, then the default text. In defaults mode the middle step is skipped. On failure
// the caller's text is not changed.
bool CPreservation_PrinterData_PS::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  if (mode != kLoadModePrinterData && mode != kLoadModeDefaults) return false;
  const WString wide = Utf8ToWide(name);
  WString value;
  if (m_portal.GetValue(wide, value) ||
      (mode == kLoadModePrinterData &&
       Otpf::ReadPrinterDataString(GetPrinter(), kDriverSettings, wide.c_str(), value)) ||
      ReadDefaultText(wide, value)) {
    text = WideToUtf8(value);
    return true;
  }
  return false;
}

// Device options and device communication ----------------------------------------------------------------

struct CPreservation_UserDriverSettings::Names {
  // In printer data this subkey holds the package while the two caches lie at the root; in the
  // user's copy all three lie under it.
  LPCWSTR subKey;
  LPCWSTR package;
  LPCWSTR keywordCache;
  LPCWSTR layoutCache;
  LPCWSTR oldPackage;
  LPCWSTR oldKeywordCache;
  LPCWSTR oldLayoutCache;
};

namespace {

// Initialised by position. Every field has the same type, so the compiler will not notice two
// swapped names; keep the order of the struct, with the keyword cache before the layout cache.
constexpr CPreservation_UserDriverSettings::Names kDeviceOptionNames{
    W("DriverSettings\\DeviceOptions"),         W("PackageData_DeviceOptions_Ex"),
    W("DeviceOptionsFeatureKeywordCache_Ex"),   W("FeatureDataCache_UserDeviceOptions_Ex"),
    W("PackageData_DeviceOptions"),             W("DeviceOptionsFeatureKeywordCache"),
    W("FeatureDataCache_UserDeviceOptions")};
constexpr CPreservation_UserDriverSettings::Names kDeviceCommunicationNames{
    W("DriverSettings\\DeviceCommunication"),       W("PackageData_DeviceCommunication_Ex"),
    W("DeviceCommunicationFeatureKeywordCache_Ex"), W("FeatureDataCache_UserDeviceCommunication_Ex"),
    W("PackageData_DeviceCommunication"),           W("DeviceCommunicationFeatureKeywordCache"),
    W("FeatureDataCache_UserDeviceCommunication")};

// Its first four bytes are the description's stamp in little-endian order. It exists at the root
// of printer data and again under the user's subkey, so the two copies can be out of date
// independently.
constexpr WCHAR kCacheId[] = W("FeatureDataCache_ID");
// Time of the last save, kept with both copies. LoadValues compares the two byte for byte to
// decide whether the user's copy may be used.
constexpr WCHAR kUpdateTime[] = W("UpdateTime");
// The structure is stored as raw bytes and checked by size when read back, so its size is part of
// the stored format.
static_assert(sizeof(SYSTEMTIME) == 16);

// Older drivers kept the tray settings under other tray numbers on these
// models.
constexpr std::string_view kTrayPrefixes[] = {"PaperColor_Tray", "PaperDirection_Tray", "PaperLength_Tray",
                                              "PaperSize_Tray",  "PaperType_Tray",      "PaperWidth_Tray"};
constexpr WORD kRenumberedTrayModels[] = {1968, 1984, 2000, 2048, 2064, 2080, 2096, 2144};

std::vector<BYTE> ReadUserBinary(HANDLE printer, const WString& subKey, LPCWSTR name) {
  std::vector<BYTE> bytes;
  // Clears on failure, so that an empty result reliably stands for a value that could not be read.
  if (!ReadPrinterUserBinary(printer, subKey, name, bytes)) bytes.clear();
  return bytes;
}

}  // namespace

// m_subKey is set through ValueNames, which reads m_deviceOptions. Members are initialised in the
// order of their declaration, so m_deviceOptions must stay declared before m_subKey.
CPreservation_UserDriverSettings::CPreservation_UserDriverSettings(bool deviceOptions, DWORD coreKind)
    : CPackageScope(coreKind), m_deviceOptions(deviceOptions), m_subKey(ValueNames().subKey) {}

const CPreservation_UserDriverSettings::Names& CPreservation_UserDriverSettings::ValueNames() const {
  return m_deviceOptions ? kDeviceOptionNames : kDeviceCommunicationNames;
}

bool CPreservation_UserDriverSettings::Open(CDeviceDescription_PlugIn* description, HANDLE printer,
                                            const char* keyword, const char* featureType,
                                            const char* featureProperty, bool writeCache) {
  SetPrinter(printer);
  const DWORD stamp = description != nullptr ? description->GetStamp() : 0;
  // Read before the new layout replaces the cache value.
  std::vector<std::string> names;
  std::vector<std::string> userNames;
  std::vector<BYTE> layout;
  std::vector<BYTE> userLayout;
  std::vector<BYTE> package;
  std::vector<BYTE> userPackage;
  bool olderForm = false;
  // Printer data and the user's copy are judged separately, each by its own stamp, so either can
  // be carried over without the other.
  const bool carry = description != nullptr && !IsFeatureDataCacheIdCurrent(printer, stamp) &&
                     IsFeatureDataCacheChecked(printer);
  if (carry && ReadOldLayout(false, names, layout, olderForm)) package = ReadOldPackage(false, olderForm);
  bool userOlderForm = false;
  // Despite its name, ReadCacheId answers whether the user has a stamp that differs from this one.
  const bool userCarry = description != nullptr && ReadCacheId(printer, stamp);
  if (userCarry && ReadOldLayout(true, userNames, userLayout, userOlderForm))
    userPackage = ReadOldPackage(true, userOlderForm);

  if (!CPreservation::Open(description, printer, keyword, featureType, featureProperty, writeCache)) return false;
  const Names& n = ValueNames();
  if (carry) CollectOldValues(description, names, layout, package, PrinterDataSecrets(printer, n.subKey), m_carried);
  if (userCarry) {
    CollectOldValues(description, userNames, userLayout, userPackage,
                     [this](const std::string& name, WString& scrambled) {
                       return ReadPrinterUserString(GetPrinter(), m_subKey, Utf8ToWide(name), scrambled);
                     },
                     m_carriedUser);
    // The user's stamp goes only when the carried values are written: until
    // then the next construction carries them over again.
    m_userCarryPending = true;
  }
  DeleteStaleData();
  return true;
}

bool CPreservation_UserDriverSettings::ReadCacheId(HANDLE printer, DWORD stamp) {
  const std::vector<BYTE> id = ReadUserBinary(printer, m_subKey, kCacheId);
  // A user without a stamp has nothing to carry, so a missing value gives false. A value of 2
  // bytes gives true, as does a 4-byte value with another stamp; 4 bytes equal to the stamp give
  // false.
  return !id.empty() && (id.size() < 4 || ReadLe32(id.data()) != stamp);
}

bool CPreservation_UserDriverSettings::ReadOldLayout(bool user, std::vector<std::string>& names,
                                                     std::vector<BYTE>& layout, bool& olderForm) {
  const Names& n = ValueNames();
  HANDLE printer = GetPrinter();
  std::vector<WString> wide;
  auto readNames = [&](LPCWSTR name) {
    return user ? ReadPrinterUserMultiString(printer, m_subKey, name, wide)
                : ReadPrinterDataMultiSz(printer, nullptr, name, wide);
  };
  olderForm = false;
  // The newer list is preferred, and olderForm tells the caller which package name belongs to the
  // layout returned. A missing layout still returns true, with an empty vector.
  if (!readNames(n.keywordCache)) {
    if (!readNames(n.oldKeywordCache)) return false;
    olderForm = true;
  }
  names.clear();
  for (const WString& name : wide) names.push_back(WideToUtf8(name));
  const LPCWSTR layoutName = olderForm ? n.oldLayoutCache : n.layoutCache;
  layout = user ? ReadUserBinary(printer, m_subKey, layoutName) : ReadRootBinary(printer, layoutName);
  return true;
}

std::vector<BYTE> CPreservation_UserDriverSettings::ReadOldPackage(bool user, bool olderForm) {
  const Names& n = ValueNames();
  const LPCWSTR name = olderForm ? n.oldPackage : n.package;
  std::vector<BYTE> package;
  if (user) {
    package = ReadUserBinary(GetPrinter(), m_subKey, name);
  } else if (!ReadPrinterDataBinary(GetPrinter(), n.subKey, name, package)) {
    package.clear();
  }
  // The same call masks before a write and unmasks after a read, so MaskBytes has to remain its
  // own inverse.
  MaskBytes(package.data(), static_cast<DWORD>(package.size()));
  return package;
}

void CPreservation_UserDriverSettings::DeleteUserValues(const std::vector<LPCWSTR>& names) {
  for (LPCWSTR name : names) DeletePrinterUserValue(GetPrinter(), m_subKey, name);
}

// Covers printer data alone; the user's older values are removed in ApplyCarriedValues.
bool CPreservation_UserDriverSettings::DeleteStaleData() {
  const Names& n = ValueNames();
  return DeleteOldFormValues(GetPrinter(), n.subKey, n.oldPackage, n.oldLayoutCache, n.oldKeywordCache);
}

void CPreservation_UserDriverSettings::WriteKeywordCache(HANDLE printer, const FeatureSlotDescriptor* descriptors,
                                                         DWORD count) {
  // As in the driver settings scope, no description means the stored list stays as it is.
  if (GetDescription() == nullptr) return;
  std::vector<WString> names;
  // One read of the key for the whole list.
  const ScrambleKey key = GetScrambleKey();
  for (DWORD i = 0; i < count; ++i)
    names.push_back(Utf8ToWide(EncodeScrambledText(GetDescription()->GetValueAt(descriptors[i].featureNode), key)));
  WritePrinterDataMultiSz(printer, nullptr, ValueNames().keywordCache, names);
}

// Packages ---------------------------------------------------------------------------------------------

bool CPreservation_UserDriverSettings::ReadPackage(bool user) {
  if (m_area == nullptr || m_dataSize == 0) return false;
  HANDLE printer = GetPrinter();
  // The package goes through a temporary buffer, so a missing or mismatched one leaves m_area
  // unchanged.
  std::vector<BYTE> stored;
  if (user) {
    stored = ReadUserBinary(printer, m_subKey, ValueNames().package);
  } else if (!ReadPrinterDataBinary(printer, m_subKey.c_str(), ValueNames().package, stored)) {
    return false;
  }
  // Rejects a package written under a layout of another size. It also catches a missing user copy,
  // which arrives here as an empty vector while m_dataSize is not zero.
  if (stored.size() != m_dataSize) return false;
  MaskBytes(stored.data(), m_dataSize);
  std::memcpy(m_area, stored.data(), m_dataSize);
  if (user) {
    FillSecrets([this, printer](const std::string& name, WString& scrambled) {
      return ReadPrinterUserString(printer, m_subKey, Utf8ToWide(name), scrambled);
    });
  } else {
    FillSecrets(PrinterDataSecrets(printer, m_subKey.c_str()));
  }
  return true;
}

bool CPreservation_UserDriverSettings::WritePrinterDataPackage() {
  // The package is handed over unmasked because WriteMaskedBinary does the masking;
  // WriteUserPackage has to call MaskBytes itself.
  std::vector<BYTE> package = MakePackage([this](const std::string& name, const WString& scrambled) {
    return Otpf::WritePrinterDataString(GetPrinter(), m_subKey.c_str(), Utf8ToWide(name).c_str(), scrambled);
  });
  return !package.empty() &&
         WriteMaskedBinary(m_subKey, ValueNames().package, package.data(), static_cast<DWORD>(package.size()));
}

bool CPreservation_UserDriverSettings::WriteUserPackage() {
  HANDLE printer = GetPrinter();
  std::vector<BYTE> package = MakePackage([this, printer](const std::string& name, const WString& scrambled) {
    return WritePrinterUserString(printer, m_subKey, Utf8ToWide(name), scrambled);
  });
  if (package.empty()) return false;
  MaskBytes(package.data(), static_cast<DWORD>(package.size()));
  const Names& n = ValueNames();
  if (!WritePrinterUserBinaryEx(printer, m_subKey, n.package, package.data(), static_cast<DWORD>(package.size())))
    return false;
  // The user's copy is read with the layout of the description that wrote it.
  if (GetDescription() != nullptr && ReadCacheIdDiffers(printer)) {
    // Copies the stamp, names and layout from printer data beside the user's package, so a later
    // Open can decode it after the description has changed. Once the copied stamp equals the
    // description's, further saves skip this step.
    const std::vector<BYTE> id = ReadRootBinary(printer, kCacheId);
    if (id.size() >= 4) WritePrinterUserBinaryEx(printer, m_subKey, kCacheId, id.data(), 4);
    std::vector<WString> names;
    if (ReadPrinterDataMultiSz(printer, nullptr, n.keywordCache, names))
      WritePrinterUserMultiString(printer, m_subKey, n.keywordCache, names);
    const std::vector<BYTE> layout = ReadRootBinary(printer, n.layoutCache);
    if (!layout.empty())
      WritePrinterUserBinaryEx(printer, m_subKey, n.layoutCache, layout.data(), static_cast<DWORD>(layout.size()));
  }
  return true;
}

bool CPreservation_UserDriverSettings::ReadCacheIdDiffers(HANDLE printer) {
  const std::vector<BYTE> id = ReadUserBinary(printer, m_subKey, kCacheId);
  // Unlike ReadCacheId, a missing or short stamp counts as different here, because then the caches
  // still have to be copied.
  return id.size() < 4 || ReadLe32(id.data()) != GetDescription()->GetStamp();
}

// Printer data is written for these four event kinds, and no longer once a write through this
// handle has failed in the combined mode.
bool CPreservation_UserDriverSettings::MayWritePrinterData() const {
  const DWORD kind = GetEventKind();
  return m_printerDataWritable && (kind == kLoadPrinterProperties || kind == kLoadPrinterInitialization ||
                                   kind == kLoadUpgrade || kind == kLoadDeviceQuery);
}

void CPreservation_UserDriverSettings::WritePackage(DWORD mode) {
  switch (mode) {
    case kLoadModePrinterData:
      if (MayWritePrinterData()) WritePrinterDataPackage();
      break;
    case kLoadModePrinterDataAndUser:
      // A printer-data copy that cannot be written stays as it is until the
      // scope is saved through another handle; the user's copy still is.
      if (MayWritePrinterData() && !WritePrinterDataPackage()) m_printerDataWritable = false;
      WriteUserPackage();
      break;
    case kLoadModeUser:
      WriteUserPackage();
      break;
    default:
      break;
  }
}

// Stamps both copies so that LoadValues can tell which is newer. If printer data may not be
// written, its existing time is reused: with 10:00 in printer data, a user saving at 10:05 also
// stores 10:00 and the copies match. When printer data alone is saved at 11:00, the times differ
// and the user's copy is passed over.
void CPreservation_UserDriverSettings::WriteUpdateTime(DWORD mode) {
  HANDLE printer = GetPrinter();
  SYSTEMTIME time{};
  if (MayWritePrinterData()) {
    GetSystemTime(&time);
    WritePrinterDataBinaryFrom(printer, m_subKey.c_str(), kUpdateTime, reinterpret_cast<const BYTE*>(&time),
                               sizeof(time));
  } else {
    // Without a readable time in printer data there is nothing to match, and the user's time is
    // left alone.
    std::vector<BYTE> stored;
    if (!ReadPrinterDataBinary(printer, m_subKey.c_str(), kUpdateTime, stored) || stored.size() != sizeof(time))
      return;
    std::memcpy(&time, stored.data(), sizeof(time));
  }
  if (mode == kLoadModePrinterDataAndUser)
    WritePrinterUserBinaryEx(printer, m_subKey, kUpdateTime, reinterpret_cast<const BYTE*>(&time), sizeof(time));
}

void CPreservation_UserDriverSettings::EnsurePackage() {
  if (m_packageLoaded || m_packageTried) return;
  // The other modes have no package to read, so they do not use up the attempt.
  m_packageTried = m_loadMode == kLoadModePrinterData || m_loadMode == kLoadModePrinterDataAndUser;
  bool read = false;
  if (m_loadMode == kLoadModePrinterData) {
    read = ReadPackage(false);
  } else if (m_loadMode == kLoadModePrinterDataAndUser) {
    // The user's copy comes first if its time matches; if it is stale, missing or of the wrong
    // size, the printer data package is read instead.
    read = (m_userCopyCurrent && ReadPackage(true)) || ReadPackage(false);
  }
  if (!read) return;
  m_packageLoaded = true;
  SetEntriesState(kValueLoaded);
}

HRESULT CPreservation_UserDriverSettings::GetFeatureText(BYTE* area, const char* name, std::string& text) {
  EnsurePackage();
  return CPreservation::GetFeatureText(area, name, text);
}

HRESULT CPreservation_UserDriverSettings::SetFeatureText(BYTE* area, const char* name, const char* text) {
  // As in the driver settings scope, the package must be in m_area before a value is set, or the
  // later read would overwrite it.
  EnsurePackage();
  return CPreservation::SetFeatureText(area, name, text);
}

void CPreservation_UserDriverSettings::SaveValues(HANDLE printer, DWORD mode) {
  // Another handle may have more access, so writing is tried again. The comparison has to precede
  // the base save, which receives the new handle.
  if (printer != GetPrinter()) m_printerDataWritable = true;
  CPreservation::SaveValues(printer, mode);
  // Precedes WriteUpdateTime because a failed write clears m_printerDataWritable, and that decides
  // whether a new time is taken or the stored one reused.
  WritePackage(mode);
  if ((mode == kLoadModePrinterData || mode == kLoadModePrinterDataAndUser) && !m_entries.empty())
    WriteUpdateTime(mode);
}

void CPreservation_UserDriverSettings::LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) {
  m_packageTried = false;
  CPreservation::LoadValues(printer, mode, eventKind);
  const std::vector<BYTE> user = ReadUserBinary(printer, m_subKey, kUpdateTime);
  std::vector<BYTE> stored;
  const bool inPrinterData = ReadPrinterDataBinary(printer, m_subKey.c_str(), kUpdateTime, stored);
  // The user's copy counts as current when it has a time and printer data has none, or when both
  // times are identical. No user time means not current.
  m_userCopyCurrent = !user.empty() && (!inPrinterData || user == stored);
}

// Both sets of values pass through the same m_area, so the order matters: the printer data values
// are applied and written first, and the user's values go on top afterwards. Reversed, one user's
// settings would end up in the package shared through printer data.
void CPreservation_UserDriverSettings::ApplyCarriedValues() {
  if (!m_carried.empty()) {
    ApplyValueTexts(m_carried);
    WritePrinterDataPackage();
  }
  if (m_userCarryPending) {
    const Names& n = ValueNames();
    // Deleting the stamp before WriteUserPackage makes ReadCacheIdDiffers answer true, so the
    // current stamp, names and layout are copied along with the new package.
    DeleteUserValues({n.oldPackage, n.oldKeywordCache, n.oldLayoutCache, kCacheId});
    m_userCarryPending = false;
  }
  if (!m_carriedUser.empty()) {
    ApplyValueTexts(m_carriedUser);
    WriteUserPackage();
  }
}

void CPreservation_UserDriverSettings::InvalidateEntries() {
  // Both flags are cleared, so the next feature access reads the package into the area again.
  CPreservation::InvalidateEntries();
  m_packageLoaded = false;
  m_packageTried = false;
}

// Reports success without storing anything, because SaveValues writes the values together as a
// package.
bool CPreservation_UserDriverSettings::StoreValue(DWORD, const std::string&, const std::string&) { return true; }

// Fetching by feature ------------------------------------------------------------------------------------

std::string CPreservation_UserDriverSettings::RenumberTray(const std::string& name) {
  // Maps a tray setting name to the number used by the listed models in DriverSettings. A name
  // comes back unchanged if it has no tray prefix, the model is not listed, the number cannot be
  // parsed or the tray composition is unknown.
  const bool tray = std::any_of(std::begin(kTrayPrefixes), std::end(kTrayPrefixes),
                                [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
  if (!tray) return name;
  const WORD model = GetModelId(GetDescription());
  if (std::find(std::begin(kRenumberedTrayModels), std::end(kRenumberedTrayModels), model) ==
      std::end(kRenumberedTrayModels)) {
    return name;
  }
  const size_t digit = name.find_first_of("0123456789");
  if (digit == std::string::npos) return name;
  UINT32 number = 0;
  // Everything from the first digit on must be a number: "PaperSize_Tray3" gives 3, while
  // "PaperSize_Tray3_X" is returned as it is.
  if (name.find_first_not_of("0123456789", digit) != std::string::npos ||
      !ParseDecimalUInt(name.c_str() + digit, &number)) {
    return name;
  }
  std::string composition;
  // This leads back into RenumberTray through FetchFromPrinterData, but "TrayComposition" has no
  // tray prefix and returns there at once, so the recursion ends.
  if (!FetchValue(kLoadModePrinterDataAndUser, "TrayComposition", composition)) return name;
  // Held in 64 bits so that adding to the largest 32-bit tray number cannot wrap to zero.
  UINT64 renumbered = number;
  if (number == 0) {
    renumbered = 1;
  } else if (composition == "4TrayHC") {
    // With this composition trays 1 and 2 keep their numbers and "PaperSize_Tray3" becomes
    // "PaperSize_Tray5".
    if (number >= 3) renumbered = number == 3 ? 5 : static_cast<UINT64>(number) + (number == 4 ? 2 : 1);
  } else if (number >= 5) {
    // With other compositions trays 1 to 4 stay, and "PaperSize_Tray5" becomes "PaperSize_Tray6".
    renumbered = static_cast<UINT64>(number) + 1;
  }
  return name.substr(0, digit) + std::to_string(renumbered);
}

bool CPreservation_UserDriverSettings::FetchFromPrinterData(const std::string& name, WString& text) {
  HANDLE printer = GetPrinter();
  // An empty string counts as missing, so the search goes on to the DriverSettings key, where the
  // renumbered tray name applies, and last to the default text under the original name.
  if (Otpf::ReadPrinterDataString(printer, m_subKey.c_str(), Utf8ToWide(name).c_str(), text) && !text.empty())
    return true;
  if (Otpf::ReadPrinterDataString(printer, kDriverSettings, Utf8ToWide(RenumberTray(name)).c_str(), text) &&
      !text.empty()) {
    return true;
  }
  return ReadDefaultText(Utf8ToWide(name), text);
}

bool CPreservation_UserDriverSettings::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  WString value;
  switch (mode) {
    case kLoadModePrinterData:
      if (!FetchFromPrinterData(name, value)) return false;
      break;
    case kLoadModePrinterDataAndUser: {
      // Read even when the user's value may win, because the choice below depends on whether this
      // lookup found something. A default text counts as found, so a user value that is not
      // current loses even to a default.
      const bool fromPrinterData = FetchFromPrinterData(name, value);
      WString user;
      if (ReadUserKeyString(m_subKey, Utf8ToWide(name), user) &&
          (m_userCopyCurrent || !fromPrinterData)) {
        value = user;
        // The value now comes from the user's key, so a default that the lookup before it may have
        // fetched no longer applies.
        m_defaultFetched = false;
      } else if (!fromPrinterData) {
        return false;
      }
      break;
    }
    case kLoadModeDefaults:
      if (!ReadDefaultText(Utf8ToWide(name), value)) return false;
      break;
    default:
      return false;
  }
  text = WideToUtf8(value);
  return true;
}

}  // namespace Otpf
