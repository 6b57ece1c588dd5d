/*
 * Answers a device model's questions by passing them to the core driver's helper, and with E_FAIL
 * when there is no helper. Reads and single writes share m_devmode: once one is attached both work
 * on it, otherwise on the core's current setting. Saving and loading a named setting walk the same
 * list of savable names, which is the core's list less the public names and installable options.
 * The two cores differ in their attributes: Unidrv's model can tell only the installable group,
 * the PostScript one asks its helper.
 */
#include "pf/model/DeviceModel_GpdPpd.h"

#include <algorithm>
#include <cstring>

#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DeviceModel_public.h"

namespace Otpf {

CDeviceModel_GpdPpd::~CDeviceModel_GpdPpd() { m_helper = nullptr; }

HRESULT CDeviceModel_GpdPpd::EnumFeatures(DxdValueArray* names, DWORD* count) {
  if (m_helper == nullptr) return E_FAIL;
  // The helper wants a non-const pointer, so the list travels through a local and is copied back
  // after the call, failed or not. Null names reach the helper as null.
  PCSTR* list = names != nullptr ? const_cast<PCSTR*>(*names) : nullptr;
  const HRESULT hr = m_helper->EnumFeatures(names != nullptr ? &list : nullptr, count);
  if (names != nullptr) *names = list;
  return hr;
}

HRESULT CDeviceModel_GpdPpd::EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) {
  if (m_helper == nullptr) return E_FAIL;
  PCSTR* list = names != nullptr ? const_cast<PCSTR*>(*names) : nullptr;
  const HRESULT hr = m_helper->EnumOptions(feature, names != nullptr ? &list : nullptr, count);
  if (names != nullptr) *names = list;
  return hr;
}

HRESULT CDeviceModel_GpdPpd::GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) {
  if (m_helper == nullptr) return E_FAIL;
  PCWSTR font = nullptr;
  const HRESULT hr = m_helper->GetFontSubstitution(trueTypeFont, &font);
  // On a failure, or when the core hands back no font, deviceFont keeps the caller's text.
  if (SUCCEEDED(hr) && font != nullptr) deviceFont = font;
  return hr;
}

HRESULT CDeviceModel_GpdPpd::GetOption(const char* feature, const char** option) {
  return GetOptionFromDevmode(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_GpdPpd::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                                  const char** option) {
  if (m_helper == nullptr) return E_FAIL;
  // No devmode given: the one the model reads from, else the core's current.
  if (devmode == nullptr && m_devmode != nullptr) {
    devmode = m_devmode;
    // The size changes together with the pointer, since it must cover the public part and the
    // driver's part behind it: dmSize 220 with dmDriverExtra 1000 gives 1220.
    devmodeSize = static_cast<DWORD>(m_devmode->dmSize) + m_devmode->dmDriverExtra;
  }
  return m_helper->GetOption(devmode, devmodeSize, feature, option);
}

HRESULT CDeviceModel_GpdPpd::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  if (m_helper == nullptr) return E_FAIL;
  return m_helper->SetFontSubstitution(trueTypeFont, deviceFont);
}

HRESULT CDeviceModel_GpdPpd::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (m_helper == nullptr) return E_FAIL;
  DWORD written = 0;
  // Without an attached devmode, null and size 0 go to the helper, so the write lands in the
  // core's current setting, where GetOption reads.
  const DWORD size = m_devmode != nullptr ? static_cast<DWORD>(m_devmode->dmSize) + m_devmode->dmDriverExtra : 0;
  return m_helper->SetOptions(m_devmode, size, TRUE, pair, 1, &written, result);
}

HRESULT CDeviceModel_GpdPpd::SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                 DWORD* result) {
  if (m_helper == nullptr) return E_FAIL;
  // Unlike in a read, a null devmode is not replaced by m_devmode; it goes to the helper as it is.
  return m_helper->SetOptions(devmode, devmodeSize, resolveConflicts, pairs, count, written, result);
}

bool CDeviceModel_GpdPpd::GetSavableFeatureNames(std::vector<std::string>& names) {
  names.clear();
  DxdValueArray list = nullptr;
  DWORD count = 0;
  // A null list passes only with a count of 0, giving an empty vector and true; with another count
  // the assign below would read through null.
  if (FAILED(EnumFeatures(&list, &count)) || (list == nullptr && count != 0)) return false;
  names.assign(list, list + count);
  for (const char* publicName : kPublicFeatureNames) {
    const auto it = std::find(names.begin(), names.end(), publicName);
    if (it != names.end()) names.erase(it);
  }
  // GetFeatureAttribute is virtual, so each core's own answer decides. A feature whose group
  // cannot be told is kept.
  std::erase_if(names, [this](const std::string& name) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (GetFeatureAttribute(name.c_str(), "OpenGroupType", &type, &data, &size) != S_OK || data == nullptr)
      return false;
    // A narrow text whose size counts its terminator; read no further.
    static constexpr char kInstallable[] = "InstallableOptions";
    // The size is compared first, so memcmp stays inside the data: the text is 18 characters and a
    // terminator, 19 bytes, and InstallableOptionsExtra with its 24 does not match.
    return size == sizeof kInstallable && std::memcmp(data, kInstallable, sizeof kInstallable) == 0;
  });
  return true;
}

HRESULT CDeviceModel_GpdPpd::SaveNamedSetting(HANDLE printer, WString name) {
  if (printer == nullptr || name.empty()) return E_INVALIDARG;
  std::vector<std::string> features;
  if (!GetSavableFeatureNames(features)) return E_FAIL;
  const WString key = GetFavoriteKeyPath(name);
  for (const std::string& feature : features) {
    const char* option = nullptr;
    // A feature whose option cannot be read is left out; the others are still saved.
    if (GetOption(feature.c_str(), &option) == S_OK && option != nullptr)
      WritePrinterUserString(printer, key, Utf8ToWide(feature), Utf8ToWide(option));
  }
  return S_OK;
}

HRESULT CDeviceModel_GpdPpd::LoadNamedSetting(HANDLE printer, WString name) {
  if (printer == nullptr || name.empty()) return E_INVALIDARG;
  std::vector<std::string> features;
  if (!GetSavableFeatureNames(features)) return E_FAIL;
  const WString key = GetFavoriteKeyPath(name);
  for (const std::string& feature : features) {
    WString value;
    // A feature without a stored value keeps its present option.
    if (!ReadPrinterUserString(printer, key, Utf8ToWide(feature), value)) continue;
    const std::string option = WideToUtf8(value);
    const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
    // Features are set one at a time in the core's order with conflicts resolved, so a later one
    // can move an option that an earlier one set.
    SetOption(&pair, nullptr);
  }
  return S_OK;
}

const WCHAR* CDeviceModel_GpdPpd::KeepWideText(const char* text) {
  // The first call only measures, and the length -1 makes it count the terminator: "%PSMemory"
  // needs 10 units, cut back to 9 below. Malformed UTF-8 gives 0 and so null.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  WString wide(static_cast<size_t>(length), u'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), length) != length) return nullptr;
  wide.resize(static_cast<size_t>(length - 1));
  // A list never moves its elements, so pointers handed out earlier stay valid as texts are added.
  m_wideTexts.push_back(std::move(wide));
  return m_wideTexts.back().c_str();
}

HRESULT CDeviceModel_Gpd::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  // Unidrv answers no attributes through its helper; only whether a feature
  // is one of the printer's installable options, which its UI helper tells
  // by the feature's type. It is answered as the PostScript core groups
  // them, so that both cores' printer properties read alike.
  static constexpr char kInstallable[] = "InstallableOptions";
  if (feature == nullptr || attribute == nullptr || type == nullptr || data == nullptr || size == nullptr ||
      std::strcmp(attribute, "OpenGroupType") != 0 || Helper() == nullptr)
    return E_FAIL;
  IPrintCoreUI2* ui = nullptr;
  // QueryInterface adds a reference; the Release below gives it back before the answer is judged,
  // so no path keeps it.
  if (FAILED(Helper()->QueryInterface(IID_IPrintCoreUI2, reinterpret_cast<void**>(&ui))) || ui == nullptr)
    return E_FAIL;
  // Zero-filled and offered with one byte less than its size, so strcmp finds a terminator even if
  // all 31 bytes are filled.
  char text[32] = {};
  DWORD textType = 0;
  DWORD needed = 0;
  const HRESULT hr =
      ui->GetFeatureAttribute(nullptr, 0, feature, "FeatureType", &textType, reinterpret_cast<PBYTE>(text),
                              sizeof text - 1, &needed);
  ui->Release();
  // The outputs are written only past this check; the data then points to the static text, which
  // outlives the call.
  if (FAILED(hr) || textType != kADT_ASCII || std::strcmp(text, "PRINTER_PROPERTY") != 0) return E_FAIL;
  *type = kADT_ASCII;
  *data = reinterpret_cast<const BYTE*>(kInstallable);
  *size = sizeof kInstallable;
  return S_OK;
}
HRESULT CDeviceModel_Gpd::GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel_Gpd::GetOptionAttribute(const char*, const char*, const char*, DWORD*, const BYTE**, DWORD*) {
  return E_FAIL;
}

// The '%' is looked for in the feature, while name, the feature or one of its options, is the text
// returned. Only data is set; type and size keep the caller's values.
bool CDeviceModel_Ppd::PseudoDisplayName(const char* feature, const char* name, const char* attribute,
                                         const BYTE** data) {
  if (feature == nullptr || feature[0] != '%' || name == nullptr || attribute == nullptr || data == nullptr ||
      std::strcmp(attribute, "DisplayName") != 0)
    return false;
  const WCHAR* text = KeepWideText(name);
  if (text == nullptr) return false;  // the core is asked instead
  *data = reinterpret_cast<const BYTE*>(text);
  return true;
}

HRESULT CDeviceModel_Ppd::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  // Checked before the pseudo-feature, so without a helper even a name the model could answer
  // itself fails.
  if (m_psHelper == nullptr) return E_FAIL;
  if (PseudoDisplayName(feature, feature, attribute, data)) return S_OK;
  PBYTE bytes = data != nullptr ? const_cast<PBYTE>(*data) : nullptr;
  const HRESULT hr = m_psHelper->GetFeatureAttribute(feature, attribute, type, data != nullptr ? &bytes : nullptr, size);
  if (data != nullptr) *data = bytes;
  return hr;
}

HRESULT CDeviceModel_Ppd::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  if (m_psHelper == nullptr) return E_FAIL;
  PBYTE bytes = data != nullptr ? const_cast<PBYTE>(*data) : nullptr;
  const HRESULT hr = m_psHelper->GetGlobalAttribute(attribute, type, data != nullptr ? &bytes : nullptr, size);
  if (data != nullptr) *data = bytes;
  return hr;
}

HRESULT CDeviceModel_Ppd::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                             DWORD* type, const BYTE** data, DWORD* size) {
  if (m_psHelper == nullptr) return E_FAIL;
  // The feature decides, the option supplies the text: "%PagePerSheet" with "Booklet" answers
  // "Booklet".
  if (PseudoDisplayName(feature, option, attribute, data)) return S_OK;
  PBYTE bytes = data != nullptr ? const_cast<PBYTE>(*data) : nullptr;
  const HRESULT hr =
      m_psHelper->GetOptionAttribute(feature, option, attribute, type, data != nullptr ? &bytes : nullptr, size);
  if (data != nullptr) *data = bytes;
  return hr;
}

}  // namespace Otpf
