#include "pf/devmode/PrinterDriverSettings.h"

#include <cstddef>
#include <cstring>

#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/PackageScopes.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrivateDevmode.h"

namespace Otpf {

namespace {

constexpr WCHAR kCacheIdValue[] = W("FeatureDataCache_ID");
constexpr WCHAR kCacheCheckValue[] = W("FeatureDataCache_ID_Check");

// Scopes whose packages take the values carried over from an older
// description once the new stamp is written.
constexpr DWORD kCarryingScopes[] = {kScopePrinterData, kScopeDeviceOptions, kScopeDeviceCommunication};

std::unique_ptr<CPreservation> MakeScope(DWORD index, DWORD coreKind) {
  switch (index) {
    case kScopeDevmode:
      return std::make_unique<CPreservation_Devmode>(coreKind);
    case kScopePrinterData:
      return std::make_unique<CPreservation_PrinterData_PS>(coreKind);
    case kScopeDocProperty:
      return std::make_unique<CPreservation_UserInfo_DocProp>(coreKind);
    case kScopePrinterProperty:
    case kScopePopup:
      return std::make_unique<CPreservation_UserInfo_UserOnly>(coreKind);
    case kScopeNonDevmode:
      return std::make_unique<CPreservation_NonDev>(coreKind);
    case kScopeTemporary:
      return std::make_unique<CPreservation_Temp>(coreKind);
    case kScopeDeviceOptions:
      return std::make_unique<CPreservation_UserDriverSettings>(true, coreKind);
    default:
      return std::make_unique<CPreservation_UserDriverSettings>(false, coreKind);
  }
}

// A situation value of one scope as a property of others: set when the
// feature has a text, removed otherwise (a stale name or path from an
// earlier devmode must not name a store).
void PassProperty(CPreservation& from, const char* feature, const WCHAR* property,
                  std::initializer_list<CPreservation*> to) {
  std::string text;
  const bool has = SUCCEEDED(from.GetFeatureText(nullptr, feature, text)) && !text.empty();
  for (CPreservation* scope : to) {
    if (has) {
      scope->SetProperty(property, Utf8ToWide(text));
    } else {
      scope->RemoveProperty(property);
    }
  }
}

}  // namespace

// Data areas -------------------------------------------------------------------------------------------

void CPreservingMemory::Release() {
  if (m_owned) delete[] m_data;
  m_data = nullptr;
  m_size = 0;
  m_owned = false;
}

void CPreservingMemory::Allocate(DWORD size) {
  Release();
  if (size == 0) return;
  m_data = new BYTE[size]();
  m_size = size;
  m_owned = true;
}

void CPreservingMemory::Borrow(BYTE* data, DWORD size) {
  Release();
  m_data = data;
  m_size = data != nullptr ? size : 0;
}

// Settings ---------------------------------------------------------------------------------------------

CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                               BYTE* privateDevmode, DWORD coreKind)
    : m_coreKind(coreKind) {
  for (DWORD i = 0; i < kScopeCount; ++i) m_scopes[i] = MakeScope(i, coreKind);
  if (description != nullptr) InitCacheStamp(description, printer);
  AttachPrivateDevmode(privateDevmode);
}

CPrinterDriverSettings::~CPrinterDriverSettings() {
  for (std::unique_ptr<CPreservation>& scope : m_scopes) {
    scope->ReleaseEntries();
    scope.reset();
  }
}

void CPrinterDriverSettings::InitCacheStamp(CDeviceDescription_PlugIn* description, HANDLE printer) {
  const DWORD stamp = description->GetStamp();
  bool current = false;
  {
    // Every scope asks for the stamps, and the user's scopes for the
    // printer's key, as they open: one look-up serves them all.
    const CFeatureDataCacheIdSnapshot stamps(printer);
    const CPrinterUserKeySnapshot userKey(printer);
    for (DWORD i = 0; i < kScopeCount; ++i) {
      const PreservationScopeInfo& info = kPreservationScopes[i];
      // A scope whose layout cannot be built stays empty; the others work.
      m_scopes[i]->Open(description, printer, info.keyword, info.featureType, info.featureProperty, true);
      if (i == kScopeDevmode) continue;
      m_blocks[i].Allocate(m_scopes[i]->GetDataSize());
      m_scopes[i]->AttachBuffer(m_blocks[i].Get(), m_blocks[i].Size());
    }
    current = IsFeatureDataCacheIdCurrent(printer, stamp);
  }
  if (!current) {
    // The check value first: a carry-over is repeated only while the two
    // agree, so a write cut between them is not taken for a finished one.
    WritePrinterDataDword(printer, nullptr, kCacheCheckValue, stamp);
    current = WritePrinterDataDword(printer, nullptr, kCacheIdValue, stamp);
  }
  if (!current) return;
  for (DWORD index : kCarryingScopes) m_scopes[index]->ApplyCarriedValues();
}

void CPrinterDriverSettings::AttachPrivateDevmode(BYTE* privateDevmode) {
  if (privateDevmode == nullptr) return;
  CPreservation& scope = *m_scopes[kScopeDevmode];
  SecureSecrets(privateDevmode, kPrivateDevmodeHeadSize + scope.GetDataSize());
  m_blocks[kScopeDevmode].Borrow(privateDevmode + kPrivateDevmodeHeadSize, scope.GetDataSize());
  scope.AttachBuffer(m_blocks[kScopeDevmode].Get(), m_blocks[kScopeDevmode].Size());
}

bool CPrinterDriverSettings::GetPrivateDataArea(DEVMODEW* devmode, DWORD devmodeSize, DWORD scopeIndex, BYTE** area) {
  if (area == nullptr) return false;
  *area = nullptr;
  if (devmode == nullptr || scopeIndex != kScopeDevmode) return true;
  const UINT64 dataSize = m_scopes[kScopeDevmode]->GetDataSize();
  if (dataSize + kPrivateDevmodeHeadSize >= devmodeSize) return false;
  BYTE* block = FindOemPrivateDevmode(devmode, devmodeSize, GetCoreKind());
  if (block == nullptr) return false;
  // The lookup keeps the head inside the devmode; the data area must fit
  // both the devmode's own extent and the block's stated size.
  WORD publicSize = 0;
  WORD extra = 0;
  const BYTE* base = reinterpret_cast<const BYTE*>(devmode);
  std::memcpy(&publicSize, base + offsetof(DEVMODEW, dmSize), sizeof publicSize);
  std::memcpy(&extra, base + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  const UINT64 start = static_cast<UINT64>(block - base);
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(block);
  if (start + kPrivateDevmodeHeadSize + dataSize > static_cast<UINT64>(publicSize) + extra) return false;
  if (kPrivateDevmodeHeadSize + dataSize > head.Size) return false;
  SecureSecrets(block, head.Size);
  *area = block + kPrivateDevmodeHeadSize;
  return true;
}

void CPrinterDriverSettings::SecureSecrets(BYTE* privateDevmode, DWORD size) {
  // A devmode of an older build is read once as it is, then kept scrambled.
  if (auto* scope = dynamic_cast<CPreservation_Devmode*>(m_scopes[kScopeDevmode].get()))
    scope->SecureSecrets(privateDevmode, size);
}

HRESULT CPrinterDriverSettings::GetFeatureTextFromDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                                          std::string& text) {
  HRESULT result = E_FAIL;
  for (DWORD i = 0; i < kScopeCount; ++i) {
    BYTE* area = nullptr;
    if (!GetPrivateDataArea(devmode, devmodeSize, i, &area)) continue;
    result = m_scopes[i]->GetFeatureText(area, feature, text);
    if (result == S_OK) return S_OK;
  }
  return FAILED(result) ? result : E_FAIL;
}

HRESULT CPrinterDriverSettings::SetFeatureTextInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                                        const char* text) {
  HRESULT result = E_FAIL;
  for (DWORD i = 0; i < kScopeCount; ++i) {
    BYTE* area = nullptr;
    if (!GetPrivateDataArea(devmode, devmodeSize, i, &area)) continue;
    result = m_scopes[i]->SetFeatureText(area, feature, text);
    if (result == S_OK) return S_OK;
  }
  return FAILED(result) ? result : E_FAIL;
}

HRESULT CPrinterDriverSettings::GetFeatureTextW(const char* feature, BYTE* buffer, DWORD* size) {
  std::string text;
  if (GetFeatureTextFromDevmode(nullptr, 0, feature, text) != S_OK) return E_FAIL;
  return HexToBytes(text, buffer, size);
}

HRESULT CPrinterDriverSettings::SetFeatureTextW(const char* feature, const BYTE* data, DWORD size) {
  if (data == nullptr && size != 0) return E_INVALIDARG;
  return SetFeatureTextInDevmode(nullptr, 0, feature, BytesToHex(data, size).c_str());
}

void CPrinterDriverSettings::PassSituation(bool withPreference) {
  CPreservation& devmode = *m_scopes[kScopeDevmode];
  CPreservation& nonDevmode = *m_scopes[kScopeNonDevmode];
  PassProperty(*m_scopes[kScopeTemporary], "SettingName", kPropSettingName, {&devmode, &nonDevmode});
  PassProperty(devmode, "DocPropFileName", kPropDocPropFileName, {&nonDevmode});
  if (withPreference) PassProperty(devmode, "PrinterPreference", kPropPrinterPreference, {&nonDevmode});
}

bool CPrinterDriverSettings::SaveScopes(HANDLE printer, DWORD eventKind) {
  PassSituation(false);
  const ScopeModeRow& modes = SaveModesOf(eventKind);
  for (DWORD i = 0; i < kScopeCount; ++i) {
    if (i >= kScopeDeviceOptions) m_scopes[i]->SetEventKind(eventKind);
    m_scopes[i]->SaveValues(printer, modes[i]);
  }
  // The devmode's secrets go where the document's own values go.
  if (auto* scope = dynamic_cast<CPreservation_Devmode*>(m_scopes[kScopeDevmode].get()))
    return scope->HoldSecretsAside(modes[kScopeDocProperty]);
  return true;
}

bool CPrinterDriverSettings::LoadScopes(HANDLE printer, DWORD eventKind) {
  PassSituation(true);
  const ScopeModeRow& modes = LoadModesOf(eventKind);
  // The secrets held aside are read from where a sheet's situation (the
  // events up to the document properties) loads the document's own values
  // from; work without a sheet (a job's, the final solutions') keeps the
  // situation it was opened in, the user's key first by default.
  auto* devmode = dynamic_cast<CPreservation_Devmode*>(m_scopes[kScopeDevmode].get());
  if (devmode != nullptr && eventKind <= kLoadDocumentProperties &&
      (modes[kScopeDocProperty] == kLoadModePrinterData || modes[kScopeDocProperty] == kLoadModeUser))
    devmode->SetAsideMode(modes[kScopeDocProperty]);
  for (DWORD i = 0; i < kScopeCount; ++i) {
    if (i >= kScopeDeviceOptions) m_scopes[i]->SetEventKind(eventKind);
    m_scopes[i]->LoadValues(printer, modes[i], eventKind);
  }
  return true;
}

DWORD CPrinterDriverSettings::GetFeatureState(DWORD scopeIndex, const char* feature) {
  if (scopeIndex >= kScopeCount) return kValueUnread;
  return m_scopes[scopeIndex]->GetFeatureState(feature);
}

DWORD CPrinterDriverSettings::FindScopeOf(const char* feature) const {
  if (feature == nullptr) return kScopeCount;
  for (DWORD i = 0; i < kScopeCount; ++i)
    if (m_scopes[i]->FindEntry(feature) != nullptr) return i;
  return kScopeCount;
}

}  // namespace Otpf
