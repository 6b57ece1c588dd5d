/*
 * Presents fields of a DEVMODEW as features with text options, driven by one static table that
 * gives each feature its byte offset, size, kind, default and value names. Reads and writes look
 * the feature up there, then copy bytes between the devmode and text according to the kind. A null
 * devmode argument means the model's own, which is how GetOption and SetOption reach the same code
 * as the devmode variants. SaveNamedSetting and LoadNamedSetting run each feature through that
 * pair and store the texts under a printer key. Returned pointers lead either to static tables or
 * to strings the model keeps, so callers free nothing.
 */
#include "pf/model/DeviceModel_public.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"

namespace {

// Kinds of fields: a signed 16-bit number, a 32-bit number, the form name,
// a field whose values have names.
enum class FieldKind { Short, Long, Text, Named };

// One option name and the number the devmode field holds for it. The tables are searched from the
// front in both directions, so neither names nor values may repeat within one table.
struct NamedValue {
  const char* name;
  DWORD value;
};

// One row of the feature table. For Named rows the last three members describe the options; for
// the other kinds they are null and 0, so a loop over valueCount simply does not run.
struct PublicField {
  const char* feature;
  size_t offset;
  size_t size;  // bytes; the form name's characters count two each
  FieldKind kind;
  const char* defaultText;
  const NamedValue* values;
  DWORD valueCount;
  const char* const* names;  // the value names as a list, for EnumOptions
};

// The order here is the order in which options are enumerated, not numeric order: SubDev (3)
// stands before Download (2), and On (1) before Off (0).
constexpr NamedValue kColor[] = {{"Mono", 1}, {"Color", 2}};
constexpr NamedValue kTrueType[] = {{"Bitmap", 1}, {"SubDev", 3}, {"Download", 2}, {"DownloadOutline", 4}};
constexpr NamedValue kIcmMethod[] = {{"None", 1}, {"System", 2}, {"Driver", 3}, {"Device", 4}};
constexpr NamedValue kIcmIntent[] = {{"Saturate", 1}, {"Contrast", 2}, {"ColorIMetric", 3}, {"AbsColorIMetric", 4}};
constexpr NamedValue kOrientation[] = {{"Portrait", 1}, {"Landscape", 2}};
constexpr NamedValue kDuplex[] = {{"None", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}};
constexpr NamedValue kCollate[] = {{"On", 1}, {"Off", 0}};

// The same names again as plain pointer lists, since EnumOptions hands out an array of strings.
// Each list must match its value table above in length and order: the count reported to the caller
// is taken from the value table.
constexpr const char* kColorNames[] = {"Mono", "Color"};
constexpr const char* kTrueTypeNames[] = {"Bitmap", "SubDev", "Download", "DownloadOutline"};
constexpr const char* kIcmMethodNames[] = {"None", "System", "Driver", "Device"};
constexpr const char* kIcmIntentNames[] = {"Saturate", "Contrast", "ColorIMetric", "AbsColorIMetric"};
constexpr const char* kOrientationNames[] = {"Portrait", "Landscape"};
constexpr const char* kDuplexNames[] = {"None", "DuplexLongEdge", "DuplexShortEdge"};
constexpr const char* kCollateNames[] = {"On", "Off"};

// Fills the last three members of a row. The count comes from the values array, so adding a value
// there without adding its name to the list would let a caller read past the list's end.
#define OT_NAMED(values, names) values, static_cast<DWORD>(std::size(values)), names
#define OT_PLAIN nullptr, 0, nullptr

// The defaults are what the fields hold: A4 as paper 9, portrait 2100 by
// 2970 tenths of a millimetre, the automatic bin 7, plain paper as media
// type 1 (DMMEDIA_STANDARD; 0 is no media type at all).
constexpr PublicField kFields[] = {
    {"DMFields", offsetof(DEVMODEW, dmFields), 4, FieldKind::Long, "0", OT_PLAIN},
    {"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), 2, FieldKind::Short, "9", OT_PLAIN},
    {"PaperLength", offsetof(DEVMODEW, dmPaperLength), 2, FieldKind::Short, "2970", OT_PLAIN},
    {"PaperWidth", offsetof(DEVMODEW, dmPaperWidth), 2, FieldKind::Short, "2100", OT_PLAIN},
    {"dmFormName", offsetof(DEVMODEW, dmFormName), sizeof(WCHAR) * CCHFORMNAME, FieldKind::Text, "A4", OT_PLAIN},
    {"InputBin", offsetof(DEVMODEW, dmDefaultSource), 2, FieldKind::Short, "7", OT_PLAIN},
    {"AppZoomValue", offsetof(DEVMODEW, dmScale), 2, FieldKind::Short, "100", OT_PLAIN},
    {"Copies", offsetof(DEVMODEW, dmCopies), 2, FieldKind::Short, "1", OT_PLAIN},
    {"ColorMode", offsetof(DEVMODEW, dmColor), 2, FieldKind::Named, "Color", OT_NAMED(kColor, kColorNames)},
    {"TTOption", offsetof(DEVMODEW, dmTTOption), 2, FieldKind::Named, "SubDev", OT_NAMED(kTrueType, kTrueTypeNames)},
    {"ICMMethod", offsetof(DEVMODEW, dmICMMethod), 4, FieldKind::Named, "None", OT_NAMED(kIcmMethod, kIcmMethodNames)},
    {"ICMIntent", offsetof(DEVMODEW, dmICMIntent), 4, FieldKind::Named, "Contrast",
     OT_NAMED(kIcmIntent, kIcmIntentNames)},
    {"Orientation", offsetof(DEVMODEW, dmOrientation), 2, FieldKind::Named, "Portrait",
     OT_NAMED(kOrientation, kOrientationNames)},
    {"Duplex", offsetof(DEVMODEW, dmDuplex), 2, FieldKind::Named, "None", OT_NAMED(kDuplex, kDuplexNames)},
    {"Collate", offsetof(DEVMODEW, dmCollate), 2, FieldKind::Named, "On", OT_NAMED(kCollate, kCollateNames)},
    {"PaperType", offsetof(DEVMODEW, dmMediaType), 2, FieldKind::Short, "1", OT_PLAIN},  // the low 16 bits
    {"PrintQuality", offsetof(DEVMODEW, dmPrintQuality), 2, FieldKind::Short, "600", OT_PLAIN},
    {"YResolution", offsetof(DEVMODEW, dmYResolution), 2, FieldKind::Short, "600", OT_PLAIN},
};
#undef OT_NAMED
#undef OT_PLAIN

// The next checks tie the table to the public name list and pin the byte offsets. The offsets hold
// only with two-byte characters: the 32-character device name takes 64 bytes and four 16-bit
// members follow, which puts dmFields at 72.
static_assert(std::size(kFields) == kPublicFeatureNames.size());
static_assert(offsetof(DEVMODEW, dmFields) == 72 && offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80 && offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmScale) == 84 && offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmColor) == 92 && offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188 && offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmCollate) == 100 && offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmYResolution) == 96);

// Compares the names by content while compiling, row by row. EnumFeatures hands out the name list
// while lookups use the table, so a feature renamed in only one of them would be listed but not
// found.
constexpr bool NamesMatchTable() {
  for (size_t i = 0; i < std::size(kFields); ++i)
    if (std::string_view(kFields[i].feature) != kPublicFeatureNames[i]) return false;
  return true;
}
static_assert(NamesMatchTable(), "the table and the name list keep one order");

// Exact, case-sensitive search. Null and unknown names both give null, which each caller turns
// into its own error code; a found row is static and stays valid.
const PublicField* FindField(const char* feature) {
  if (feature == nullptr) return nullptr;
  for (const PublicField& field : kFields)
    if (std::strcmp(field.feature, feature) == 0) return &field;
  return nullptr;
}

// The name must not be null; both callers check that first. Case counts, so "off" does not find
// "Off".
const NamedValue* FindValue(const PublicField& field, const char* name) {
  for (DWORD i = 0; i < field.valueCount; ++i)
    if (std::strcmp(field.values[i].name, name) == 0) return &field.values[i];
  return nullptr;
}

}  // namespace

// Hands out the static name list itself, so the pointer outlives the model.
HRESULT CDeviceModel_public::EnumFeatures(Otpf::DxdValueArray* names, DWORD* count) {
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  *names = kPublicFeatureNames.data();
  *count = static_cast<DWORD>(kPublicFeatureNames.size());
  return S_OK;
}

HRESULT CDeviceModel_public::EnumOptions(const char* feature, Otpf::DxdValueArray* names, DWORD* count) {
  const PublicField* field = FindField(feature);
  // This comes before the argument check so that a feature without named values clears whichever
  // outputs were given and answers E_FAIL, even if one of them is null.
  if (field == nullptr || field->kind != FieldKind::Named) {
    if (names != nullptr) *names = nullptr;
    if (count != nullptr) *count = 0;
    return E_FAIL;
  }
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  *names = field->names;
  *count = field->valueCount;
  return S_OK;
}

HRESULT CDeviceModel_public::GetOption(const char* feature, const char** option) {
  return GetOptionFromDevmode(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_public::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD, const char* feature,
                                                  const char** option) {
  // An explicit devmode takes precedence; the attached one is only the fallback.
  if (devmode == nullptr) devmode = m_devmode;
  if (devmode == nullptr || option == nullptr) return E_INVALIDARG;
  const PublicField* field = FindField(feature);
  if (field == nullptr) return E_FAIL;
  const BYTE* at = reinterpret_cast<const BYTE*>(devmode) + field->offset;
  std::string text;
  switch (field->kind) {
    case FieldKind::Short: {
      SHORT value = 0;
      // Copied as bytes, so the read does not depend on the alignment of the caller's buffer. For
      // "PaperType" only the low half of a four-byte member is taken: 0x00050102 gives 0x0102,
      // read as "258".
      std::memcpy(&value, at, sizeof value);
      text = std::to_string(value);
      break;
    }
    case FieldKind::Long: {
      DWORD value = 0;
      std::memcpy(&value, at, sizeof value);
      // Shown as signed, so a field with all 32 bits set reads as "-1".
      text = std::to_string(static_cast<int32_t>(value));
      break;
    }
    case FieldKind::Text: {
      // The field need not be terminated: read no more than it holds.
      WCHAR name[CCHFORMNAME + 1] = {};
      std::memcpy(name, at, sizeof(WCHAR) * CCHFORMNAME);
      // With -1 as input length the count includes the terminator: "A4" gives 3, and the last
      // resize cuts the text back to 2. An unpaired surrogate makes the call return 0, which ends
      // in E_FAIL.
      const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, nullptr, 0, nullptr, nullptr);
      if (length <= 0) return E_FAIL;
      text.resize(static_cast<size_t>(length));
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, text.data(), length, nullptr, nullptr);
      text.resize(static_cast<size_t>(length - 1));
      break;
    }
    case FieldKind::Named: {
      DWORD value = 0;
      // Only the field's own bytes are copied into a zeroed DWORD, so a two-byte field compares
      // with its upper half zero and the neighbouring field cannot disturb the match.
      std::memcpy(&value, at, field->size);
      for (DWORD i = 0; i < field->valueCount; ++i)
        if (field->values[i].value == value) {
          *option = field->values[i].name;
          return S_OK;
        }
      // The option pointer is left untouched here, so a caller must set it to null beforehand to
      // tell this case from an answer.
      return S_OK;  // a value without a name: no answer
    }
  }
  // Only an empty form name gets here without text; a number has at least one digit.
  if (text.empty()) return S_OK;
  // One kept string per feature. Map entries do not move, so reading "Copies" leaves the pointer
  // returned earlier for "InputBin" valid.
  std::string& kept = m_readTexts[field->feature];
  kept = std::move(text);
  *option = kept.c_str();
  return S_OK;
}

HRESULT CDeviceModel_public::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

// Changes only the bytes of the named field. The dmFields mask is not adjusted along with it,
// being a feature of its own, "DMFields".
HRESULT CDeviceModel_public::SetOptionInDevmode(DEVMODEW* devmode, DWORD, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (devmode == nullptr) devmode = m_devmode;
  if (devmode == nullptr || pair == nullptr || pair->pszOption == nullptr) return E_INVALIDARG;
  const PublicField* field = FindField(pair->pszFeature);
  if (field == nullptr) return E_FAIL;
  BYTE* at = reinterpret_cast<BYTE*>(devmode) + field->offset;
  switch (field->kind) {
    case FieldKind::Short: {
      // The cast keeps the low 16 bits: "-3" is stored as 0xFFFD and reads back as -3, while
      // "40000" reads back as -25536.
      const SHORT value = static_cast<SHORT>(std::atoi(pair->pszOption));
      std::memcpy(at, &value, sizeof value);
      break;
    }
    case FieldKind::Long: {
      const DWORD value = static_cast<DWORD>(std::atoi(pair->pszOption));
      std::memcpy(at, &value, sizeof value);
      break;
    }
    case FieldKind::Text: {
      // Cut to the field's 31 characters and terminated; a surrogate pair is
      // not split.
      WString name = Otpf::Utf8ToWide(pair->pszOption);
      // The cut comes after the conversion because the limit counts 16-bit units, not UTF-8 bytes.
      // One unit less than the field leaves room for the terminator.
      Otpf::CutToWholeCharacters(name, CCHFORMNAME - 1);
      // The whole zeroed array is written, so nothing of a longer earlier name remains behind a
      // shorter new one.
      WCHAR field16[CCHFORMNAME] = {};
      std::copy(name.begin(), name.end(), field16);
      std::memcpy(at, field16, sizeof field16);
      break;
    }
    case FieldKind::Named: {
      const NamedValue* value = FindValue(*field, pair->pszOption);
      // Leaves before anything is copied, so the field keeps its old value.
      if (value == nullptr) return E_INVALIDARG;
      // The width must match the field: four bytes written to dmColor at 92 would also overwrite
      // dmDuplex at 94.
      if (field->size == 2) {
        const WORD word = static_cast<WORD>(value->value);
        std::memcpy(at, &word, sizeof word);
      } else {
        std::memcpy(at, &value->value, sizeof value->value);
      }
      break;
    }
  }
  if (result != nullptr) *result = 0;
  return S_OK;
}

HRESULT CDeviceModel_public::SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                 DWORD* result) {
  // Tested before the arguments, so a count of 0 with conflict resolution gives E_FAIL, not
  // E_INVALIDARG.
  if (resolveConflicts && count != 1) return E_FAIL;
  if (pairs == nullptr || count == 0) return E_INVALIDARG;
  // No result pointer is passed on, so both outputs are set here and only after success. The
  // written count of 1 tells the caller that later pairs were not applied.
  const HRESULT hr = SetOptionInDevmode(devmode, devmodeSize, &pairs[0], nullptr);
  if (FAILED(hr)) return hr;
  if (result != nullptr) *result = 0;
  if (written != nullptr) *written = 1;
  return hr;
}

// Keeps a wide copy for as long as the model lives and returns a pointer into it. A list is needed
// because its elements stay put as it grows; in a vector, short strings stored inside the object
// would move. Each call adds an entry, even for a repeated name. The size is in bytes with the
// terminator: "Copies" gives 7 * 2 = 14.
const BYTE* CDeviceModel_public::KeepDisplayName(const char* name, DWORD* size) {
  m_displayTexts.push_back(Otpf::Utf8ToWide(name));
  const WString& text = m_displayTexts.back();
  if (size != nullptr) *size = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  return reinterpret_cast<const BYTE*>(text.c_str());
}

// type and size may be null, data may not. On failure none of the outputs is changed.
HRESULT CDeviceModel_public::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                                 const BYTE** data, DWORD* size) {
  if (feature == nullptr || attribute == nullptr || data == nullptr) return E_INVALIDARG;
  const PublicField* field = FindField(feature);
  if (field == nullptr) return E_INVALIDARG;
  if (std::strcmp(attribute, "DisplayName") == 0) {
    *data = KeepDisplayName(field->feature, size);
    if (type != nullptr) *type = kADT_UNICODE;
    return S_OK;
  }
  // Static, since the caller gets a pointer to it. Both bytes count towards the reported size of
  // 2.
  static constexpr char kEmpty[2] = {};
  const char* text = nullptr;
  DWORD textSize = 0;
  if (std::strcmp(attribute, "DefaultOption") == 0) {
    text = field->defaultText;
    // Counts the terminator, so "2970" reports 5.
    textSize = static_cast<DWORD>(std::strlen(text) + 1);
  } else if (std::strcmp(attribute, "OpenGroupType") == 0) {
    text = kEmpty;
    textSize = sizeof kEmpty;
  } else {
    return E_FAIL;
  }
  *data = reinterpret_cast<const BYTE*>(text);
  if (type != nullptr) *type = kADT_ASCII;
  if (size != nullptr) *size = textSize;
  return S_OK;
}

// This model has no global attributes: each request fails and leaves the outputs alone.
HRESULT CDeviceModel_public::GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }

// Unlike GetFeatureAttribute, an unknown attribute here is E_INVALIDARG, not E_FAIL. The option
// must be one of the field's names before its display text is made, so no arbitrary caller text is
// kept.
HRESULT CDeviceModel_public::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                                DWORD* type, const BYTE** data, DWORD* size) {
  if (feature == nullptr || option == nullptr || attribute == nullptr || data == nullptr || option[0] == '\0' ||
      std::strcmp(attribute, "DisplayName") != 0)
    return E_INVALIDARG;
  const PublicField* field = FindField(feature);
  if (field == nullptr || field->kind != FieldKind::Named || FindValue(*field, option) == nullptr)
    return E_INVALIDARG;
  *data = KeepDisplayName(option, size);
  if (type != nullptr) *type = kADT_UNICODE;
  return S_OK;
}

// Saves from the model's own devmode, as the same texts GetOption gives, so that loading can pass
// them straight to SetOption.
HRESULT CDeviceModel_public::SaveNamedSetting(HANDLE printer, WString name) {
  if (printer == nullptr || name.empty()) return E_INVALIDARG;
  const WString key = Otpf::GetFavoriteKeyPath(name);
  for (const char* feature : kPublicFeatureNames) {
    // Reset for each feature: a read may succeed without setting it, and the previous feature's
    // text would then be saved under this name.
    const char* option = nullptr;
    if (GetOption(feature, &option) == S_OK && option != nullptr)
      Otpf::WritePrinterUserString(printer, key, Otpf::Utf8ToWide(feature), Otpf::Utf8ToWide(option));
  }
  return S_OK;
}

HRESULT CDeviceModel_public::LoadNamedSetting(HANDLE printer, WString name) {
  if (printer == nullptr || name.empty()) return E_INVALIDARG;
  const WString key = Otpf::GetFavoriteKeyPath(name);
  for (const char* feature : kPublicFeatureNames) {
    WString value;
    // A value that was not stored leaves its field as it is, so loading lays the saved values over
    // the current devmode.
    if (!Otpf::ReadPrinterUserString(printer, key, Otpf::Utf8ToWide(feature), value)) continue;
    const std::string option = Otpf::WideToUtf8(value);
    // The pair only points into the option string, which therefore has to live until SetOption
    // returns.
    const PRINT_FEATURE_OPTION pair{feature, option.c_str()};
    // A stored name the field does not know changes nothing, and the loop goes on with the next
    // feature.
    SetOption(&pair, nullptr);
  }
  return S_OK;
}
