#include "pf/devmode/PackageScopes.h"

#include <cstring>

#include <winspool.h>
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/FeatureDataCache.h"

namespace Otpf {

namespace {

constexpr WCHAR kDriverSettings[] = W("DriverSettings");
constexpr WCHAR kPackage[] = W("PackageData_DriverSettings_Ex");
constexpr WCHAR kKeywordCache[] = W("DriverSettingsFeatureKeywordCache_Ex");
constexpr WCHAR kLayoutCache[] = W("FeatureDataCache_PrinterData_Ex");
constexpr WCHAR kOldPackage[] = W("PackageData_DriverSettings");
constexpr WCHAR kOldKeywordCache[] = W("DriverSettingsFeatureKeywordCache");
constexpr WCHAR kOldLayoutCache[] = W("FeatureDataCache_PrinterData");

// A second handle on the printer with full access, closed with the object.
class CAdminPrinter {
 public:
  explicit CAdminPrinter(HANDLE printer) {
    CPrinterInfo info(printer, 4);
    if (!info.Load() || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr) return;
    WString name = info.As<PRINTER_INFO_4W>()->pPrinterName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &m_handle, &defaults)) m_handle = nullptr;
  }
  ~CAdminPrinter() {
    if (m_handle != nullptr) ClosePrinter(m_handle);
  }
  CAdminPrinter(const CAdminPrinter&) = delete;
  CAdminPrinter& operator=(const CAdminPrinter&) = delete;
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle = nullptr;
};

std::vector<BYTE> ReadRootBinary(HANDLE printer, LPCWSTR name) {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> data = ReadPrinterDataAlloc(printer, name, &size);
  return data != nullptr ? std::vector<BYTE>(data.get(), data.get() + size) : std::vector<BYTE>();
}

}  // namespace

bool CPreservation_PrinterData_PS::Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword,
                                        const char* featureType, const char* featureProperty, bool writeCache) {
  std::vector<std::string> oldNames;
  std::vector<BYTE> oldLayout;
  std::vector<BYTE> oldPackage;
  const bool carry = description != nullptr && !IsFeatureDataCacheIdCurrent(printer, description->GetStamp()) &&
                     IsFeatureDataCacheChecked(printer);
  SetPrinter(printer);
  if (carry) ReadOldValues(description, oldNames, oldLayout, oldPackage);
  if (!CPreservation::Open(description, printer, keyword, featureType, featureProperty, writeCache)) return false;
  if (carry && !oldNames.empty() &&
      CreateFeatureEntries(description, oldNames, oldLayout.data(), static_cast<DWORD>(oldLayout.size()))) {
    // A package is read only with the layout that wrote it: of its size.
    if (oldPackage.size() == GetOldDataSize())
      ReadOldValueTexts(oldPackage.data(), static_cast<DWORD>(oldPackage.size()), m_carried);
    // Encrypted values were kept beside the package, already scrambled.
    for (const auto& [name, entry] : m_oldEntries) {
      WString stored;
      if (entry->IsEncrypted() &&
          Otpf::ReadPrinterDataString(printer, kDriverSettings, Utf8ToWide(name).c_str(), stored)) {
        m_carried[name] = WideToUtf8(stored);
      }
    }
    ReleaseEntryMap();
  }
  DeleteStaleData();
  return true;
}

void CPreservation_PrinterData_PS::ReadOldValues(CDeviceDescription_PlugIn*, std::vector<std::string>& names,
                                                 std::vector<BYTE>& layout, std::vector<BYTE>& package) {
  HANDLE printer = GetPrinter();
  std::vector<WString> wide;
  LPCWSTR layoutName = kLayoutCache;
  LPCWSTR packageName = kPackage;
  if (!ReadPrinterDataMultiSz(printer, nullptr, kKeywordCache, wide)) {
    if (!ReadPrinterDataMultiSz(printer, nullptr, kOldKeywordCache, wide)) return;
    layoutName = kOldLayoutCache;
    packageName = kOldPackage;
  }
  for (const WString& name : wide) names.push_back(WideToUtf8(name));
  layout = ReadRootBinary(printer, layoutName);
  std::vector<BYTE> masked;
  if (ReadPrinterDataBinary(printer, kDriverSettings, packageName, masked)) {
    package.resize(masked.size());
    DWORD count = static_cast<DWORD>(masked.size());
    if (!ReadMaskedBinary(kDriverSettings, packageName, &count, package.data())) package.clear();
  }
}

bool CPreservation_PrinterData_PS::DeleteStaleData() {
  CAdminPrinter admin(GetPrinter());
  if (admin.Get() == nullptr) return false;
  bool any = DeletePrinterDataValue(admin.Get(), kDriverSettings, kOldPackage);
  any = DeletePrinterDataValue(admin.Get(), nullptr, kOldLayoutCache) || any;
  any = DeletePrinterDataValue(admin.Get(), nullptr, kOldKeywordCache) || any;
  return any;
}

void CPreservation_PrinterData_PS::WriteKeywordCache(HANDLE printer, const FeatureSlotDescriptor* descriptors,
                                                     DWORD count) {
  if (GetDescription() == nullptr) return;
  std::vector<WString> names;
  for (DWORD i = 0; i < count; ++i)
    names.push_back(Utf8ToWide(EncodeScrambledText(GetDescription()->GetValueAt(descriptors[i].featureNode))));
  WritePrinterDataMultiSz(printer, nullptr, kKeywordCache, names);
}

bool CPreservation_PrinterData_PS::ReadPackage() {
  if (m_area == nullptr || m_dataSize == 0) return false;
  DWORD count = m_dataSize;
  if (!ReadMaskedBinary(kDriverSettings, kPackage, &count, m_area)) return false;
  for (const auto& [name, entry] : m_entries) {
    if (!entry->IsEncrypted()) continue;
    WString stored;
    if (Otpf::ReadPrinterDataString(GetPrinter(), kDriverSettings, Utf8ToWide(name).c_str(), stored))
      entry->SetValueText(m_area, DecodeScrambledText(WideToUtf8(stored)).c_str());
  }
  return true;
}

bool CPreservation_PrinterData_PS::WritePackage() {
  if (m_area == nullptr || m_dataSize == 0) return false;
  std::vector<BYTE> copy(m_area, m_area + m_dataSize);
  for (const auto& [name, entry] : m_entries) {
    if (!entry->IsEncrypted()) continue;
    const char* text = nullptr;
    if (entry->GetValueText(m_area, &text) && text != nullptr) {
      Otpf::WritePrinterDataString(GetPrinter(), kDriverSettings, Utf8ToWide(name).c_str(),
                                   Utf8ToWide(EncodeScrambledText(text)));
    }
    std::memset(copy.data() + entry->GetOffset(), 0, entry->GetSize());
  }
  return WriteMaskedBinary(kDriverSettings, kPackage, copy.data(), m_dataSize);
}

HRESULT CPreservation_PrinterData_PS::GetFeatureText(BYTE* area, const char* name, std::string& text) {
  if (!m_packageLoaded && m_loadMode == kLoadModePrinterData && ReadPackage()) {
    m_packageLoaded = true;
    SetEntriesState(kValueLoaded);
  }
  return CPreservation::GetFeatureText(area, name, text);
}

HRESULT CPreservation_PrinterData_PS::SetFeatureText(BYTE* area, const char* name, const char* text) {
  if (!m_packageLoaded && m_loadMode == kLoadModePrinterData && ReadPackage()) {
    m_packageLoaded = true;
    SetEntriesState(kValueLoaded);
  }
  return CPreservation::SetFeatureText(area, name, text);
}

void CPreservation_PrinterData_PS::SaveValues(HANDLE printer, DWORD mode) {
  CPreservation::SaveValues(printer, mode);
  if (mode != kLoadModePrinterData) return;
  WritePackage();
  m_portal.WriteAccountInfo(printer);
}

void CPreservation_PrinterData_PS::LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) {
  if (mode == kLoadModePrinterData) m_portal.ReadAccountInfo(printer);
  CPreservation::LoadValues(printer, mode, eventKind);
}

void CPreservation_PrinterData_PS::ApplyCarriedValues() {
  if (m_carried.empty()) return;
  ApplyValueTexts(m_carried);
  WritePackage();
}

void CPreservation_PrinterData_PS::InvalidateEntries() {
  CPreservation::InvalidateEntries();
  m_packageLoaded = false;
}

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
    entry->SetState(accounting ? kValueUnread : state);
  }
}

bool CPreservation_PrinterData_PS::StoreValue(DWORD mode, const std::string& name, const std::string& text) {
  return mode == kLoadModePrinterData && m_portal.SetValue(Utf8ToWide(name), Utf8ToWide(text));
}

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

}  // namespace Otpf
