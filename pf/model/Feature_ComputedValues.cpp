/*
 * Holds the features whose option value is computed at each read or kept outside the usual store:
 * a default font record, a per-user warning answer, a finishing summary and a fitted zoom. They
 * override the Raw calls, for the current option and for a DEVMODE, and fall back on the base
 * class when their own rule does not apply. Texts are returned as borrowed pointers to literals,
 * members or the base's storage. A pointer to a member buffer holds good only until the next read
 * refills it.
 */
#include "pf/model/Feature_ComputedValues.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wingdi.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterId.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "pf/model/PaperInfo.h"

namespace Otpf {

// The record is copied to and from LOGFONTW as plain bytes, so the sizes must match: five LONGs,
// eight single bytes and 32 characters of two bytes make 20 + 8 + 64 = 92.
static_assert(sizeof(LOGFONTW) == CFeature_LogFont::kRecordSize);

namespace {

bool AllZero(const BYTE* bytes, DWORD count) { return std::all_of(bytes, bytes + count, [](BYTE b) { return b == 0; }); }

// A font text of nothing but "0" characters (none at all included) names
// no font.
bool IsUnsetText(const char* text) {
  // "0000" and "" are unset, and "0048" is not, as one other character is enough. Null counts as
  // unset too, so the setters below accept it and store the default.
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text)
    if (*text != '0') return false;
  return true;
}

}  // namespace

// ---- CFeature_LogFont ---------------------------------------------------------------------

CFeature_LogFont::CFeature_LogFont(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                                   const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature_PlugIn(owner, container, name, node, needOptionUpdate),
      m_default(new BYTE[kRecordSize]()),
      m_defaultText(new char[kRecordSize * 2 + 1]()) {
  // Both buffers start zeroed and are filled at the first need, not here, so that another resource
  // handler can still be supplied after construction.
  CDeviceDescription_PlugIn* description = owner != nullptr ? owner->GetDescriptionAccess() : nullptr;
  if (description == nullptr) return;
  // A handler that cannot be made must not stop the feature from being made, so the exception ends
  // here and a null m_resources is checked at each use.
  try {
    m_resources = CreateResourceHandler(description->GetDirectory());
  } catch (const std::exception&) {
    m_resources.reset();  // the default font then goes without its strings
  }
}

CFeature_LogFont::~CFeature_LogFont() = default;

void CFeature_LogFont::SetResourceHandler(std::unique_ptr<IResourceHandler> handler) {
  // Takes ownership and drops the former handler. Call it before the default font is first needed:
  // after m_built is set the strings are not loaded again.
  m_resources = std::move(handler);
}

bool CFeature_LogFont::BuildDefaultLogFont() {
  if (m_built) return true;
  // Value-initialised, so fields not set here are zero, as is the unused tail of the face name,
  // and the hex text is the same at every build.
  LOGFONTW font{};
  font.lfHeight = 72;
  font.lfWeight = 400;
  font.lfQuality = 2;
  CDeviceDescription_PlugIn* description = Owner() != nullptr ? Owner()->GetDescriptionAccess() : nullptr;
  WString text;
  // The character set is stored as decimal text. Without the string, or with text that does not
  // start with a number, it is 0.
  if (m_resources != nullptr && m_resources->LoadString(description, kCharSetStringId, text))
    font.lfCharSet = static_cast<BYTE>(std::atoi(WideToUtf8(text).c_str()));
  text.clear();
  if (m_resources != nullptr && m_resources->LoadString(description, kFaceNameStringId, text)) {
    // At most 31 characters are copied, so a 40-character name is cut and the last element stays
    // the zero terminator.
    const size_t length = std::min<size_t>(text.size(), LF_FACESIZE - 1);
    std::copy_n(text.c_str(), length, font.lfFaceName);
  }
  std::memcpy(m_default.get(), &font, kRecordSize);
  // The same record is kept twice, as bytes for the binary calls and as hex text for the option
  // calls. Two digits a byte and the terminator make 185 characters, the full size of
  // m_defaultText.
  const std::string hex = BytesToHex(m_default.get(), kRecordSize);
  std::memcpy(m_defaultText.get(), hex.c_str(), hex.size() + 1);
  m_built = true;
  return true;
}

const char* CFeature_LogFont::DefaultText() {
  BuildDefaultLogFont();
  return m_defaultText.get();
}

HRESULT CFeature_LogFont::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  if (attribute == nullptr || std::strcmp(attribute, "DefaultOption") != 0)
    return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  // The default attribute is the binary record, not the hex text that the option calls return. The
  // type is left as the caller passed it.
  BuildDefaultLogFont();
  if (data != nullptr) *data = m_default.get();
  if (size != nullptr) *size = m_valueSize;
  return S_OK;
}

HRESULT CFeature_LogFont::DefaultIfUnset(HRESULT hr, const char** option) {
  // The text is looked at only after a successful read, as option need not point to anything valid
  // otherwise. A failed status passes through unchanged.
  if (hr >= 0 && option != nullptr && IsUnsetText(*option)) *option = DefaultText();
  return hr;
}

HRESULT CFeature_LogFont::GetOptionRaw(const char** option) {
  return DefaultIfUnset(CFeature_PlugIn::GetOptionRaw(option), option);
}

HRESULT CFeature_LogFont::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) {
  return DefaultIfUnset(CFeature_PlugIn::GetOptionFromDevmodeRaw(devmode, devmodeSize, option), option);
}

HRESULT CFeature_LogFont::SetOptionRaw(const char* option, DWORD* result) {
  // The default replaces an unset text before it is stored, so later readers of the store find a
  // real font.
  return CFeature_PlugIn::SetOptionRaw(IsUnsetText(option) ? DefaultText() : option, result);
}

HRESULT CFeature_LogFont::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                 DWORD* result) {
  // The first pair alone is examined; further pairs go to the base as they are.
  if (pairs == nullptr || count == 0 || !IsUnsetText(pairs[0].pszOption))
    return CFeature_PlugIn::SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, pairs, count, written,
                                                   result);
  // The caller's array is const, so the change is made in a copy. The copy holds pointers only:
  // the texts stay the caller's, and the default text belongs to this feature, so both outlive the
  // call.
  std::vector<PRINT_FEATURE_OPTION> copy(pairs, pairs + count);
  copy[0].pszOption = DefaultText();
  return CFeature_PlugIn::SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, copy.data(), count, written,
                                                 result);
}

HRESULT CFeature_LogFont::GetBinaryValueRaw(BYTE* buffer, DWORD* size) {
  // The size is an input here and must be exactly the record size, so that the zero test and the
  // copy below stay within the buffer.
  if (buffer == nullptr || size == nullptr || *size != kRecordSize) return E_INVALIDARG;
  const HRESULT hr = CFeature_PlugIn::GetBinaryValueRaw(buffer, size);
  // A record of nothing but zeros is the binary form of an unset text and is replaced in the
  // caller's buffer; the store itself is not changed by the read.
  if (hr >= 0 && AllZero(buffer, kRecordSize)) {
    BuildDefaultLogFont();
    std::memcpy(buffer, m_default.get(), kRecordSize);
  }
  return hr;
}

HRESULT CFeature_LogFont::SetBinaryValueRaw(const BYTE* data, DWORD size) {
  if (data == nullptr || size != kRecordSize) return E_INVALIDARG;
  if (AllZero(data, size)) {
    BuildDefaultLogFont();
    // Only the local pointer moves to the default record. The size still fits, as it was checked
    // against kRecordSize above.
    data = m_default.get();
  }
  return CFeature_PlugIn::SetBinaryValueRaw(data, size);
}

// ---- CFeature_WarningDisplaying -----------------------------------------------------------

namespace {

// Each printer has up to two values under the key. The one named by its identity is present when
// the warning is switched off; the one with this suffix is present once an answer has been
// recorded. Without the second, a missing first value could not be told from "never asked".
constexpr WCHAR kInitializedSuffix[] = W("IsInitialized");

bool PrinterIdOf(IDeviceModelMgr* owner, WString& identity) {
  // Without an owner or an identity there is no value name to use, and both callers then return
  // E_FAIL.
  return owner != nullptr && GetPrinterId(owner->GetPrinter(), &identity);
}

}  // namespace

HRESULT CFeature_WarningDisplaying::GetOptionRaw(const char** option) {
  if (option == nullptr) return E_INVALIDARG;
  WString identity;
  if (!PrinterIdOf(Owner(), identity)) return E_FAIL;
  CCurrentUserRegAccess answers{WString(kDontShowAgainKey)};
  WString value;
  if (answers.GetString((identity + kInitializedSuffix).c_str(), value)) {
    // Presence alone decides, and the text read is not looked at. After "NotShow" was set, the
    // identity's value exists and this gives "NotShow" again.
    m_read = answers.GetString(identity.c_str(), value) ? "NotShow" : "Show";
    DWORD result = 0;
    // The qualified call is needed: this class's own SetOptionRaw would write the answer back to
    // the registry just read.
    CFeature::SetOptionRaw(m_read.c_str(), &result);  // the models follow the registry
    *option = m_read.c_str();
    return S_OK;
  }
  // No answer has been recorded yet, so the default applies and nothing is written. If it cannot
  // be read, the caller's pointer is left alone and the status is still S_OK, so set the pointer
  // before the call.
  const BYTE* data = nullptr;
  DWORD type = 0;
  DWORD size = 0;
  if (GetAttribute("DefaultOption", &type, &data, &size) == S_OK && data != nullptr) {
    // The length is bounded by size, so data without a terminator is not read past its end. The
    // copy in m_read gives the caller a terminated text.
    m_read.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    *option = m_read.c_str();
  }
  return S_OK;
}

HRESULT CFeature_WarningDisplaying::GetOptionFromDevmodeRaw(const DEVMODEW*, DWORD, const char** option) {
  // The answer belongs to the user and the printer, not to a document, so the DEVMODE is not
  // consulted.
  return GetOptionRaw(option);
}

HRESULT CFeature_WarningDisplaying::SetOptionsInDevmodeRaw(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs,
                                                           DWORD count, DWORD*, DWORD* result) {
  if (pairs == nullptr || count == 0) return E_INVALIDARG;
  return SetOptionRaw(pairs[0].pszOption, result);
}

HRESULT CFeature_WarningDisplaying::SetOptionRaw(const char* option, DWORD* result) {
  if (option == nullptr) return E_INVALIDARG;
  WString identity;
  if (!PrinterIdOf(Owner(), identity)) return E_FAIL;
  WString keyPath;
  // The registry is written only when the printer's user key exists. Without it the option still
  // reaches the base call at the end.
  if (GetPrinterUserKeyPath(Owner()->GetPrinter(), keyPath) && CCurrentUserRegAccess(keyPath).KeyExists()) {
    CCurrentUserRegAccess answers{WString(kDontShowAgainKey)};
    // "Show" is recorded by the absence of the value, and any other option by its presence,
    // matching the test in GetOptionRaw.
    if (std::strcmp(option, "Show") == 0)
      answers.DeleteValue(identity.c_str());
    else
      answers.SetString(identity.c_str(), W("no"));
    const WString initialized = identity + kInitializedSuffix;
    WString value;
    // The marker is written last and only if it does not already read "On", which spares a write
    // on later changes.
    if (!answers.GetString(initialized.c_str(), value) || value != W("On")) answers.SetString(initialized.c_str(), W("On"));
  }
  return CFeature::SetOptionRaw(option, result);
}

// ---- CFeature_FunctionSettings ------------------------------------------------------------

namespace {

bool OptionIs(IDeviceModelMgr* owner, const char* feature, const char* option) {
  return IsFeatureOptionEqual(owner, feature, option);
}

// Readable and not the given option.
bool OptionIsNot(IDeviceModelMgr* owner, const char* feature, const char* option) {
  // Not the plain opposite of OptionIs: an unreadable option makes both false. A model without
  // "Stacker" is thereby not taken for one that uses it.
  std::string current;
  return owner != nullptr && SUCCEEDED(owner->GetOptionString(feature, current)) && current != option;
}

bool OptionIsOneOf(IDeviceModelMgr* owner, const char* feature, std::initializer_list<const char*> options) {
  // The option is read once and compared with the whole list. An unreadable option matches
  // nothing.
  std::string current;
  if (owner == nullptr || FAILED(owner->GetOptionString(feature, current))) return false;
  return std::any_of(options.begin(), options.end(), [&](const char* option) { return current == option; });
}

}  // namespace

const char* CFeature_FunctionSettings::ComputeSummary() {
  // The first match wins, so the order of the tests is the order of precedence. With punching and
  // Z-folding on but "OffsetStacking" at "None", the result is "FS_Punch" and the fold goes
  // unnamed. The results are literals, so callers may keep the pointer.
  IDeviceModelMgr* owner = Owner();
  const bool punching = OptionIsNot(owner, "PunchHoleInMenu", "None");
  const bool zFold = OptionIs(owner, "ZFoldHalfSheet", "On");
  // With offset stacking, punching and Z-folding are the only other functions named; a staple set
  // at the same time does not show.
  if (OptionIsNot(owner, "OffsetStacking", "None")) {
    if (punching) return zFold ? "FS_ZFold_Punch_Offset" : "FS_Punch_Offset";
    return zFold ? "FS_ZFold_Offset" : "FS_Offset";
  }
  if (punching) return "FS_Punch";
  if (OptionIsNot(owner, "StapleInMenu", "Off")) return "FS_Staple";
  if (OptionIs(owner, "FoldingType", "BiFoldAndStapleMultiple")) return "FS_SaddleStaple";
  if (OptionIsOneOf(owner, "FoldingType", {"BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple"}))
    return "FS_BiFold";
  if (OptionIsOneOf(owner, "FoldingType",
                    {"CTriFoldSingleInside", "CTriFoldSingleOutside", "ZTriFoldSingleInside", "ZTriFoldSingleOutside"}))
    return "FS_CFold";
  if (zFold) return "FS_ZFold";
  // The tray counts only together with its switch, since a tray option can still say "Interposer"
  // while its cover or separator is off.
  const bool interposer =
      (OptionIs(owner, "AddFrontCover", "On") && OptionIs(owner, "FrontCoverTray", "Interposer")) ||
      (OptionIs(owner, "AddBackCover", "On") && OptionIs(owner, "BackCoverTray", "Interposer")) ||
      (OptionIs(owner, "InsertSeparators", "True") && OptionIs(owner, "SeparatorTray", "Interposer"));
  if (interposer) return "FS_Interposer";
  if (OptionIsNot(owner, "Stacker", "False")) return "FS_HCStacker";
  return "FS_Default";
}

HRESULT CFeature_FunctionSettings::GetOptionRaw(const char** option) {
  // Nothing stored is read here: the summary is worked out from the other options at each call, so
  // it cannot go stale.
  if (option != nullptr) *option = ComputeSummary();
  return S_OK;
}

// ---- CFeature_SpecifyZoomValue ------------------------------------------------------------

HRESULT CFeature_SpecifyZoomValue::ComputeZoomValue(const char** option) {
  std::string paper;
  std::string output;
  IDeviceModelMgr* owner = Owner();
  // Both paper sizes are required. If either cannot be read, m_zoom and the caller's pointer stay
  // as they were.
  if (owner == nullptr || FAILED(owner->GetOptionString("PaperSize", paper)) ||
      FAILED(owner->GetOptionString("OutputPaperSize", output)))
    return E_FAIL;
  // The number becomes decimal text, so a zoom of 70 reads "70". It sits in the feature's own
  // buffer, and the next computation overwrites what an earlier caller was given.
  std::snprintf(m_zoom, sizeof(m_zoom), "%d", CPaperInfo::ComputeFitZoom(owner, paper, output));
  if (option != nullptr) *option = m_zoom;
  return S_OK;
}

HRESULT CFeature_SpecifyZoomValue::GetOptionRaw(const char** option) {
  // Only a readable "Off" leads to the computed zoom; with an unreadable "ApplicationZoom" the
  // stored value is returned.
  if (IsFeatureOptionEqual(Owner(), "ApplicationZoom", "Off")) return ComputeZoomValue(option);
  return CFeature_PlugIn::GetOptionRaw(option);
}

HRESULT CFeature_SpecifyZoomValue::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize,
                                                           const char** option) {
  // In this case the paper sizes come from the owner's current options, and the DEVMODE passed in
  // is not read.
  if (IsFeatureOptionEqual(Owner(), "ApplicationZoom", "Off")) return ComputeZoomValue(option);
  return CFeature_PlugIn::GetOptionFromDevmodeRaw(devmode, devmodeSize, option);
}

// ---- CFeature_IndependentScaling ----------------------------------------------------------

HRESULT CFeature_IndependentScaling::GetOptionRaw(const char** option) {
  // The null DEVMODE marks a read of the current option, so both entry points share one test of
  // the pre-configuration.
  return GetOptionFromDevmodeRaw(nullptr, 0, option);
}

HRESULT CFeature_IndependentScaling::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize,
                                                             const char** option) {
  const CPreConfigInfo preConfig(Owner() != nullptr ? Owner()->GetPrinter() : nullptr);
  // The stored option counts only while the pre-configuration shows the feature. Otherwise "Off"
  // is answered whatever is stored, and the store is not changed, so the old choice returns when
  // the feature is shown again.
  if (IsPreConfigDisplayShown(preConfig, GetName()))
    return devmode != nullptr ? CFeature_PlugIn::GetOptionFromDevmodeRaw(devmode, devmodeSize, option)
                              : CFeature_PlugIn::GetOptionRaw(option);
  if (option != nullptr) *option = "Off";
  return S_OK;
}

// ---- CFeature_MarginShiftPosition ---------------------------------------------------------

HRESULT CFeature_MarginShiftPosition::GetOption(const char** option) { return GetOptionRaw(option); }

HRESULT CFeature_MarginShiftPosition::SetOption(const char* option, DWORD* result) {
  // Reading and writing both go directly to the Raw calls, so any handling that the base class
  // wraps around them does not apply to this feature. Keep the two alike, or a value written one
  // way would be read back another.
  return SetOptionRaw(option, result);
}

}  // namespace Otpf
