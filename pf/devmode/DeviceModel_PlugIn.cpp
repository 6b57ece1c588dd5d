/*
 * Answers questions about a printer's features, options and device fonts from its parsed
 * description, and reads and writes the chosen option values through a settings store. Attribute
 * calls find a node in the description, read its text and, where that text refers to a string
 * resource, load the string; display names, bitmap references and page-size defaults are built as
 * new blocks. Such blocks go into one cache shared by the attribute methods, and answers are
 * pointers into that cache, the description, static data or sets of kept texts, so callers do not
 * free them. Option values bypass the cache because they change. The factory at the end makes one
 * model per container and, on later calls, just attaches the new private devmode.
 */
#include "pf/devmode/DeviceModel_PlugIn.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "pf/common/FeatureNames.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DDAttribute.h"
#include "pf/description/DXDAccess.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelContainer.h"

namespace Otpf {
namespace {

// Features and device fonts are looked up with a null start node, options under the node of their
// feature. The asterisk and colon are part of the keyword as the description is searched for it.
constexpr char kFeatureKeyword[] = "*Feature:";
constexpr char kOptionKeyword[] = "*Option:";
constexpr char kDeviceFontKeyword[] = "*DeviceFont:";
// A value counts as a resource reference when this text occurs anywhere in it, not just at its
// start.
constexpr char kStringReference[] = "RESDLL.StringRes.";
constexpr char kPageSize[] = "PageSize";
constexpr char kWatermarkList[] = "WaterMarkDefaultList";

// Seven letters and the terminator, 8 units of 2 bytes, make the 16 bytes asserted below.
// AnswerUnknown reports that size, so the terminator is counted.
constexpr WCHAR kUnknown[] = W("unknown");
static_assert(sizeof(kUnknown) == 16);
// Boolean answers hand out the address of one of these two bytes, so they need static storage.
constexpr BYTE kTrueByte = 1;
constexpr BYTE kFalseByte = 0;

// Page-size defaults in micrometres: A4, and the largest sheet the family
// feeds.
constexpr DWORD kA4Rectangle[] = {0, 0, 210000, 297000};
constexpr DWORD kA4Dimension[] = {210000, 297000};
// The two limits are arrays of one element so that they go through CachedPageSizeDefault as
// pointer and count, like the rectangle and the size above.
constexpr DWORD kMaxMediaHeight[] = {1116000};
constexpr DWORD kMaxMediaWidth[] = {840000};

const BYTE* AsBytes(const void* data) { return static_cast<const BYTE*>(data); }

// The fallback for display names that cannot be read. The type pointer may be null, the other two
// may not. The text is static, so nothing is cached or freed for it.
void AnswerUnknown(DWORD* type, const BYTE** data, DWORD* size) {
  if (type != nullptr) *type = kADT_UNICODE;
  *data = AsBytes(kUnknown);
  *size = sizeof(kUnknown);
}

// A copy of the text with its terminator in a new block.
ModelBlock NarrowBlock(const std::string& text, DWORD* size) {
  ModelBlock block(new BYTE[text.size() + 1]);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  *size = static_cast<DWORD>(text.size() + 1);
  return block;
}

// The size is in bytes, not characters: "A4" gives (2 + 1) * 2 = 6.
ModelBlock WideBlock(const WString& text, DWORD* size) {
  const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  ModelBlock block(new BYTE[bytes]);
  std::memcpy(block.get(), text.c_str(), bytes);
  *size = static_cast<DWORD>(bytes);
  return block;
}

}  // namespace

// The description is borrowed and has to outlive the model: it is used for lookups, and plain
// attribute texts are handed out as the pointers it returns.
CDeviceModel_PlugIn::CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, BYTE* privatePart, HANDLE printer,
                                         DWORD coreKind)
    : m_description(description) {
  // Checked before the description is given to the settings store and asked for its directory. A
  // constructor has no HRESULT to return, hence the exception.
  if (description == nullptr) throw std::invalid_argument("CDeviceModel_PlugIn");
  m_settings = std::make_unique<CPrinterDriverSettings>(description, printer, privatePart, coreKind);
  m_resources = CreateResourceHandler(description->GetDirectory());
}

// Drops the borrowed description without deleting it.
CDeviceModel_PlugIn::~CDeviceModel_PlugIn() { m_description = nullptr; }

// The common path of built answers: three names form the key, a hit is answered without calling
// read, and on a miss read fills a new block that moves into the cache. A failure is returned but
// not kept, so the next call tries again. The read callback gets non-null pointers for its three
// outputs even when the caller passes a null type; data and size have to be non-null.
template <class Read>
HRESULT CDeviceModel_PlugIn::CachedAnswer(const char* a, const char* b, const char* c, Read read, DWORD* type,
                                          const BYTE** data, DWORD* size) {
  std::string key;
  MakeCacheKey(key, a, b, c);
  if (FindCached(key, type, data, size)) return S_OK;
  ModelBlock block;
  DWORD blockType = 0;
  DWORD blockSize = 0;
  const HRESULT hr = read(&blockType, &block, &blockSize);
  if (SUCCEEDED(hr)) KeepAndAnswer(key, blockType, std::move(block), blockSize, type, data, size);
  return hr;
}

// --- Lists ---------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::PrepareFeatureKeys(std::vector<DxdNodeRef>& keys) {
  return m_description->FindNodes(nullptr, kFeatureKeyword, keys);
}

// Failures of the description become E_FAIL and success codes become S_OK, while EnumOptionsByKey
// returns the description's code unchanged. Null outputs differ too: E_INVALIDARG here, E_FAIL
// there.
HRESULT CDeviceModel_PlugIn::EnumFeatures(DxdValueArray* names, DWORD* count) {
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  return FAILED(m_description->GetValueArray(nullptr, names, count, kFeatureKeyword, false)) ? E_FAIL : S_OK;
}

HRESULT CDeviceModel_PlugIn::EnumOptionsByKey(const DxdNodeRef* key, DxdValueArray* names, DWORD* count) {
  if (names == nullptr || count == nullptr) return E_FAIL;
  return m_description->GetValueArray(key, names, count, kOptionKeyword, false);
}

HRESULT CDeviceModel_PlugIn::EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) {
  DxdNodeRef key;
  // The lookup has to give exactly S_OK. Another success code counts as not found, because the key
  // may then not be filled.
  if (feature == nullptr || m_description->FindNodeByValue(nullptr, &key, kFeatureKeyword, feature) != S_OK) {
    return E_FAIL;
  }
  return EnumOptionsByKey(&key, names, count);
}

HRESULT CDeviceModel_PlugIn::EnumDeviceFonts(DxdValueArray* names, DWORD* count) {
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  return FAILED(m_description->GetValueArray(nullptr, names, count, kDeviceFontKeyword, false)) ? E_FAIL : S_OK;
}

// --- Values --------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) {
  // Values go straight to the settings store and are not cached, so a read after SetBinaryValue or
  // SetOption asks the store again.
  return m_settings->GetFeatureTextW(feature, buffer, size);
}

HRESULT CDeviceModel_PlugIn::SetBinaryValue(const char* feature, const BYTE* data, DWORD size) {
  return m_settings->SetFeatureTextW(feature, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOption(const char* feature, const char** option) {
  return ReadOption(nullptr, 0, feature, option);
}

// The devmode has to be readable for devmodeSize bytes, since that many are copied. With a null
// devmode the size is ignored and 0 is passed on, which makes the call the same as GetOption.
HRESULT CDeviceModel_PlugIn::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                                  const char** option) {
  if (devmode == nullptr) return ReadOption(nullptr, 0, feature, option);
  // A read may fill the data area from a store first; the caller's devmode
  // is only read, so the store works on a copy.
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(devmode), reinterpret_cast<const BYTE*>(devmode) + devmodeSize);
  // The copy dies when this returns. The answer survives it because ReadOption hands out a text
  // kept in the model, not a pointer into the devmode.
  return ReadOption(reinterpret_cast<DEVMODEW*>(copy.data()), devmodeSize, feature, option);
}

// On success the text moves into a set held by the model and the caller gets a pointer to the kept
// string. Reading the same value again finds the equal text already there, so the set grows with
// the number of different texts, not with the number of reads. On failure the caller's pointer is
// left as it was.
HRESULT CDeviceModel_PlugIn::ReadOption(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                        const char** option) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  std::string text;
  const HRESULT hr = m_settings->GetFeatureTextFromDevmode(devmode, devmodeSize, feature, text);
  if (SUCCEEDED(hr)) *option = m_optionTexts.insert(std::move(text)).first->c_str();
  return hr;
}

// A null devmode with size 0 tells the settings store that the caller brings no devmode of its
// own.
HRESULT CDeviceModel_PlugIn::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

HRESULT CDeviceModel_PlugIn::SetOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize,
                                                const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (pair == nullptr) return E_INVALIDARG;
  const HRESULT hr = m_settings->SetFeatureTextInDevmode(devmode, devmodeSize, pair->pszFeature, pair->pszOption);
  // The result is optional and is set to 0 on success; on failure it keeps the caller's value.
  if (SUCCEEDED(hr) && result != nullptr) *result = 0;
  return hr;
}

// Writes the first pair and reports 1 in written. With three pairs and no conflict resolving, the
// other two are left alone and written tells the caller so.
HRESULT CDeviceModel_PlugIn::SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                 DWORD* result) {
  // This test comes first, so a count of 0 gives E_FAIL when conflicts are to be resolved and
  // E_INVALIDARG when they are not.
  if (resolveConflicts && count != 1) return E_FAIL;
  if (pairs == nullptr || count == 0) return E_INVALIDARG;
  const HRESULT hr = SetOptionInDevmode(devmode, devmodeSize, &pairs[0], result);
  if (SUCCEEDED(hr) && written != nullptr) *written = 1;
  return hr;
}

// The store reports just success or failure, so E_FAIL is the one error code that saving, like
// loading below, can return.
HRESULT CDeviceModel_PlugIn::SavePreservedValues(HANDLE printer, DWORD kind) {
  return m_settings->SaveScopes(printer, kind) ? S_OK : E_FAIL;
}

HRESULT CDeviceModel_PlugIn::LoadPreservedValues(HANDLE printer, DWORD kind) {
  return m_settings->LoadScopes(printer, kind) ? S_OK : E_FAIL;
}

// The settings store works on this block from here on. CreatePlugInModel relies on it to move a
// reused model to the private devmode of the current call.
void CDeviceModel_PlugIn::AttachPrivateDevmode(BYTE* privatePart) { m_settings->AttachPrivateDevmode(privatePart); }

DWORD CDeviceModel_PlugIn::GetFeatureStateInScope(DWORD scope, const char* feature) {
  return m_settings->GetFeatureState(scope, feature);
}

// --- Attribute dispatch ---------------------------------------------------

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeByKey(const DxdNodeRef* key, const char* attribute, DWORD* type,
                                                      const BYTE** data, DWORD* size) {
  // With these four checked once, the handlers below can write their outputs without testing them
  // again.
  if (attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  if (Is(attribute, kDisplayName)) return GetFeatureDisplayNameWide(key, type, data, size);
  // The bare name asks for a default with a fallback, see GetDefaultOption. The keyword
  // "*DefaultOption:" is not caught here; it goes to the plain lookup below and fails if the
  // feature has no such node.
  if (Is(attribute, "DefaultOption")) return GetDefaultOption(key, type, data, size);
  if (Is(attribute, "*Bitmap:") || Is(attribute, "*Bitmap2:")) {
    return GetFeatureBitmapReference(key, attribute, type, data, size);
  }
  // Other names are searched for exactly as given, so they have to be full keywords such as
  // "*InputType:".
  return ResolveResourceString(key, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                                 const BYTE** data, DWORD* size) {
  DxdNodeRef key;
  if (feature == nullptr || FindFeature(feature, &key) != S_OK) return E_FAIL;
  return GetFeatureAttributeByKey(&key, attribute, type, data, size);
}

// Two bare names are turned into keywords and get a type of their own: "ColorDevice" becomes
// "*ColorDevice:" and is answered as a boolean, "Product" becomes "*Product:" and is answered as
// bytes without the terminator. Other names are looked up as they stand and answered as text.
HRESULT CDeviceModel_PlugIn::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data,
                                                DWORD* size) {
  if (attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  std::string keyword;
  if (Is(attribute, "ColorDevice")) {
    MakeKeyword(keyword, attribute);
    return GetBoolAttribute(nullptr, keyword.c_str(), type, data, size);
  }
  if (Is(attribute, "Product")) {
    MakeKeyword(keyword, attribute);
    return GetTextAttribute(nullptr, keyword.c_str(), type, data, size);
  }
  return ResolveResourceString(nullptr, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeByKey(const DxdNodeRef* key, const char* option,
                                                     const char* attribute, DWORD* type, const BYTE** data,
                                                     DWORD* size) {
  if (option == nullptr || attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) {
    return E_FAIL;
  }
  // A null key gives an empty name, which matches neither of the special features below.
  const char* feature = FeatureName(key);
  // Tested before the display name, so watermark options do not take the display-name path with
  // its "unknown" fallback.
  if (Is(feature, kWatermarkList)) return GetWatermarkOptionAttribute(key, option, attribute, type, data, size);
  if (Is(attribute, kDisplayName)) return GetOptionDisplayName(key, option, type, data, size);
  // The special attributes depend on the feature. Outside PageSize they are bitmap references,
  // icons and register names; for PageSize they are built-in sizes, and which ones depends on
  // whether the option is CustomPageSize. A name from the wrong group falls through to the plain
  // lookup: "ImageableArea" of an ordinary page size is searched for in the option's node.
  if (!Is(feature, kPageSize)) {
    if (Is(attribute, "*Bitmap:") || Is(attribute, "*Bitmap2:") || Is(attribute, "*Icon:")) {
      return GetOptionBitmapReference(key, option, attribute, type, data, size);
    }
    if (Is(attribute, "*rcRegisterNameID:")) return GetRegisterDisplayName(key, option, type, data, size);
  } else if (Is(option, "CustomPageSize")) {
    if (Is(attribute, "ImageableArea")) return GetImageableArea(feature, option, type, data, size);
    if (Is(attribute, "PaperDimension")) return GetPaperDimension(feature, option, type, data, size);
  } else {
    // The built-in page-size answers return before FindOption, so they do not depend on the option
    // having a node in the description.
    if (Is(attribute, "HWMargins")) return GetHWMargins(feature, option, type, data, size);
    if (Is(attribute, "MaxMediaHeight")) return GetMaxMediaHeight(feature, option, type, data, size);
    if (Is(attribute, "MaxMediaWidth")) return GetMaxMediaWidth(feature, option, type, data, size);
  }
  DxdNodeRef optionNode;
  if (const HRESULT hr = FindOption(key, option, &optionNode); hr != S_OK) return hr;
  return ResolveResourceString(&optionNode, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                                DWORD* type, const BYTE** data, DWORD* size) {
  DxdNodeRef key;
  if (feature == nullptr || option == nullptr || attribute == nullptr || type == nullptr || data == nullptr ||
      size == nullptr || FindFeature(feature, &key) != S_OK) {
    return E_FAIL;
  }
  return GetOptionAttributeByKey(&key, option, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type,
                                                    const BYTE** data, DWORD* size) {
  if (font == nullptr || attribute == nullptr || type == nullptr || data == nullptr || size == nullptr) {
    return E_FAIL;
  }
  // A font's display name can fall back to "unknown". Its other attributes come from the font's
  // node, and a font without a node is an error.
  if (Is(attribute, kDisplayName)) return GetDeviceFontDisplayName(font, type, data, size);
  DxdNodeRef fontNode;
  if (const HRESULT hr = m_description->FindNodeByValue(nullptr, &fontNode, kDeviceFontKeyword, font); hr != S_OK) {
    return hr;
  }
  return ResolveResourceString(&fontNode, attribute, type, data, size);
}

// --- Attribute objects ----------------------------------------------------

HRESULT CDeviceModel_PlugIn::FillAttributeObject(const DxdNodeRef* node, const char* keyword, CDDAttribute& object) {
  // The object is attached to the node found on S_OK and left untouched otherwise. A null keyword
  // gives E_FAIL and an empty one E_INVALIDARG, as in the text lookups.
  if (keyword == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  DxdNodeRef found;
  const HRESULT hr = m_description->FindNode(node, &found, keyword, 0);
  if (hr == S_OK) object.Attach(m_description, &found);
  return hr;
}

HRESULT CDeviceModel_PlugIn::GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) {
  if (attribute == nullptr) return E_FAIL;
  return FillAttributeObject(nullptr, attribute, object);
}

HRESULT CDeviceModel_PlugIn::GetFeatureKeyAttributeObject(const DxdNodeRef* key, const char* attribute,
                                                          CDDAttribute& object) {
  if (attribute == nullptr) return E_FAIL;
  return FillAttributeObject(key, attribute, object);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeObject(const char* feature, const char* attribute,
                                                       CDDAttribute& object) {
  if (feature == nullptr || attribute == nullptr) return E_FAIL;
  DxdNodeRef key;
  // A success code other than S_OK also means that there is no node to use. It is turned into
  // E_FAIL, or a caller testing with SUCCEEDED would go on with an object that was not attached.
  if (const HRESULT hr = FindFeature(feature, &key); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return FillAttributeObject(&key, attribute, object);
}

HRESULT CDeviceModel_PlugIn::GetOptionKeyAttributeObject(const DxdNodeRef* key, const char* option,
                                                         const char* attribute, CDDAttribute& object) {
  if (option == nullptr || attribute == nullptr) return E_FAIL;
  DxdNodeRef optionNode;
  if (const HRESULT hr = FindOption(key, option, &optionNode); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return FillAttributeObject(&optionNode, attribute, object);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeObject(const char* feature, const char* option,
                                                      const char* attribute, CDDAttribute& object) {
  if (feature == nullptr || option == nullptr || attribute == nullptr) return E_FAIL;
  DxdNodeRef key;
  if (const HRESULT hr = FindFeature(feature, &key); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return GetOptionKeyAttributeObject(&key, option, attribute, object);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttributeObject(const char* font, const char* attribute,
                                                          CDDAttribute& object) {
  if (font == nullptr || attribute == nullptr) return E_FAIL;
  DxdNodeRef fontNode;
  const HRESULT hr = m_description->FindNodeByValue(nullptr, &fontNode, kDeviceFontKeyword, font);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return FillAttributeObject(&fontNode, attribute, object);
}

// --- Keyword texts --------------------------------------------------------

bool CDeviceModel_PlugIn::LoadResourceString(const std::string& value, WString& text) {
  // Three steps that all have to work, tested in this order: there is a resource handler, the
  // value yields a module list and a string number, and one of those modules gives the string. The
  // text is meant to be used only when this returns true.
  WString modules;
  UINT32 id = 0;
  return m_resources != nullptr && GetResourceDllName(value, modules, id) &&
         m_resources->LoadStringFromList(modules, id, text);
}

HRESULT CDeviceModel_PlugIn::ResolveResourceString(const DxdNodeRef* node, const char* keyword, DWORD* type,
                                                   const BYTE** data, DWORD* size) {
  // Most narrow answers pass through here. A plain value is answered with the description's own
  // pointer and no copy. A resource reference is loaded, converted and cached under the reference
  // text itself, so two nodes with the same reference share one entry. The type may be null here,
  // the other outputs may not.
  if (keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  DxdNodeRef found;
  if (const HRESULT hr = m_description->FindNode(node, &found, keyword, 0); FAILED(hr)) return hr;
  const char* value = nullptr;
  DWORD valueSize = 0;
  if (const HRESULT hr = m_description->GetValue(&found, &value, &valueSize); FAILED(hr)) return hr;
  if (type != nullptr) *type = kADT_ASCII;
  *data = AsBytes(value);
  *size = valueSize;
  // A node without a value is a success with null data; ReadBitmapReference tests for that. The
  // null test also has to come before strstr, which needs a string.
  if (value == nullptr || std::strstr(value, kStringReference) == nullptr) return S_OK;

  const std::string reference(value);
  // A hit overwrites the raw reference already put into the outputs, type included.
  if (FindCached(reference, type, data, size)) return S_OK;
  WString text;
  // The outputs still hold the raw reference at this point, so callers have to go by the return
  // code and not by the data.
  if (!LoadResourceString(reference, text)) return E_FAIL;
  DWORD blockSize = 0;
  // The size counts UTF-8 bytes and the terminator, not characters: a four-letter word with one
  // accented Latin letter takes 5 + 1 = 6 bytes. The type is reported as kADT_ASCII all the same.
  ModelBlock block = NarrowBlock(WideToUtf8(text), &blockSize);
  KeepAndAnswer(reference, kADT_ASCII, std::move(block), blockSize, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::ResolveResourceStringWide(const DxdNodeRef* node, const char* keyword, DWORD* type,
                                                       ModelBlock* data, DWORD* size) {
  // The wide counterpart of ResolveResourceString. It hands the caller a new block that the caller
  // owns and does no caching itself; the display-name and watermark methods get that from
  // CachedAnswer. The outputs are written at the very end, so a failed call leaves them alone and
  // the caller can try another keyword with the same variables.
  if (keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  DxdNodeRef found;
  if (const HRESULT hr = m_description->FindNode(node, &found, keyword, 0); FAILED(hr)) return hr;
  const char* value = nullptr;
  DWORD valueSize = 0;
  if (const HRESULT hr = m_description->GetValue(&found, &value, &valueSize); FAILED(hr)) return hr;
  // A missing value becomes an empty text here, a block with just the 2-byte terminator, where the
  // narrow lookup answers null data.
  const std::string raw = value != nullptr ? value : "";
  WString text;
  if (raw.find(kStringReference) == std::string::npos) {
    text = Utf8ToWide(raw);
  } else if (!LoadResourceString(raw, text)) {
    return E_FAIL;
  }
  if (type != nullptr) *type = kADT_UNICODE;
  *data = WideBlock(text, size);
  return S_OK;
}

// Looks the keyword up with a null start node, as for global attributes. This and the narrow
// lookups by node below pass no type pointer, since their text is kADT_ASCII.
HRESULT CDeviceModel_PlugIn::GetNodeText(const char* keyword, const BYTE** data, DWORD* size) {
  if (keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  return ResolveResourceString(nullptr, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetNodeTextWide(const DxdNodeRef* node, const char* keyword, ModelBlock* data,
                                             DWORD* size) {
  if (keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  return ResolveResourceStringWide(node, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetChildNodeText(const DxdNodeRef* node, const char* keyword, const BYTE** data,
                                              DWORD* size) {
  if (keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  return ResolveResourceString(node, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionNodeTextWide(const DxdNodeRef* key, const char* option, const char* keyword,
                                                   ModelBlock* data, DWORD* size) {
  if (option == nullptr || keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  DxdNodeRef optionNode;
  // Only a real S_OK leaves optionNode fit for use, so other codes end as failures here.
  if (const HRESULT hr = FindOption(key, option, &optionNode); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return ResolveResourceStringWide(&optionNode, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionNodeText(const DxdNodeRef* key, const char* option, const char* keyword,
                                               const BYTE** data, DWORD* size) {
  if (option == nullptr || keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  DxdNodeRef optionNode;
  if (const HRESULT hr = FindOption(key, option, &optionNode); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return ResolveResourceString(&optionNode, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureOptionNodeText(const char* feature, const char* option, const char* keyword,
                                                      const BYTE** data, DWORD* size) {
  if (feature == nullptr || option == nullptr || keyword == nullptr || data == nullptr || size == nullptr) {
    return E_FAIL;
  }
  DxdNodeRef key;
  // The feature is found first because option names are searched for under their feature;
  // GetOptionNodeText does the second step.
  if (const HRESULT hr = FindFeature(feature, &key); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return GetOptionNodeText(&key, option, keyword, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontNodeText(const char* font, const char* keyword, ModelBlock* data,
                                                   DWORD* size) {
  if (font == nullptr || keyword == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  DxdNodeRef fontNode;
  const HRESULT hr = m_description->FindNodeByValue(nullptr, &fontNode, kDeviceFontKeyword, font);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return ResolveResourceStringWide(&fontNode, keyword, nullptr, data, size);
}

// --- Boolean and byte-string attributes -------------------------------------

HRESULT CDeviceModel_PlugIn::GetBoolAttribute(const DxdNodeRef* node, const char* keyword, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  // The text goes into locals, because the caller gets a one-byte answer and not the string.
  const BYTE* text = nullptr;
  DWORD textSize = 0;
  const HRESULT hr = ResolveResourceString(node, keyword, nullptr, &text, &textSize);
  if (SUCCEEDED(hr) && data != nullptr && size != nullptr) {
    const char* word = reinterpret_cast<const char*>(text);
    // Anything other than these two spellings counts as true, so a value of "No" would be true as
    // well.
    const bool isFalse = Is(word, "FALSE") || Is(word, "False");
    *data = isFalse ? &kFalseByte : &kTrueByte;
    *size = 1;
    if (type != nullptr) *type = kADT_BOOL;
  }
  return hr;
}

// Reads the text as usual, then reports it as bytes: the type becomes kADT_BINARY and the
// terminator is taken off the size.
HRESULT CDeviceModel_PlugIn::GetTextAttribute(const DxdNodeRef* node, const char* keyword, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  const HRESULT hr = ResolveResourceString(node, keyword, type, data, size);
  if (SUCCEEDED(hr)) {
    // A resource string "ABC" has size 4 and is reported as 3. Without the test a size of 0 would
    // wrap round to 4294967295. Just the caller's number changes, so the cached entry keeps its
    // full size.
    if (*size > 0) --*size;
    if (type != nullptr) *type = kADT_BINARY;
  }
  return hr;
}

// --- Display names --------------------------------------------------------

HRESULT CDeviceModel_PlugIn::GetNameByNameId(const DxdNodeRef* key, DWORD* type, ModelBlock* data, DWORD* size) {
  // The resource name is tried first and the literal "*Name:" second. The second also serves when
  // the reference exists but its string cannot be loaded. A failed first try leaves the block
  // empty for the second.
  if (FAILED(GetNodeTextWide(key, "*rcNameID:", data, size)) && FAILED(GetNodeTextWide(key, "*Name:", data, size))) {
    return E_FAIL;
  }
  if (type != nullptr) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionNameByNameId(const DxdNodeRef* key, const char* option, DWORD* type,
                                                   ModelBlock* data, DWORD* size) {
  // The same order as GetNameByNameId, under the option's node. If the option itself is not found,
  // both tries fail.
  if (FAILED(GetOptionNodeTextWide(key, option, "*rcNameID:", data, size)) &&
      FAILED(GetOptionNodeTextWide(key, option, "*Name:", data, size))) {
    return E_FAIL;
  }
  if (type != nullptr) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetRegisterNameId(const DxdNodeRef* key, const char* option, DWORD* type,
                                               ModelBlock* data, DWORD* size) {
  // There is no second try with "*Name:", so an option without a register name fails here and
  // GetRegisterDisplayName answers "unknown".
  if (FAILED(GetOptionNodeTextWide(key, option, "*rcRegisterNameID:", data, size))) return E_FAIL;
  if (type != nullptr) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontName(const char* font, DWORD* type, ModelBlock* data, DWORD* size) {
  if (FAILED(GetDeviceFontNodeText(font, "*rcNameID:", data, size)) &&
      FAILED(GetDeviceFontNodeText(font, "*Name:", data, size))) {
    return E_FAIL;
  }
  if (type != nullptr) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetFeatureDisplayNameWide(const DxdNodeRef* key, DWORD* type, const BYTE** data,
                                                       DWORD* size) {
  // The name is built on the first request and then comes from the cache. "unknown" is put in
  // after CachedAnswer has failed, so it is not cached, and the caller sees S_OK either way.
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) { return GetNameByNameId(key, t, b, s); };
  if (FAILED(CachedAnswer(FeatureName(key), nullptr, kDisplayName, read, type, data, size))) {
    AnswerUnknown(type, data, size);
  }
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionDisplayName(const DxdNodeRef* key, const char* option, DWORD* type,
                                                  const BYTE** data, DWORD* size) {
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) { return GetOptionNameByNameId(key, option, t, b, s); };
  // Three stages: the name from the description, then the option's own text for integer features,
  // then "unknown". The later two are not put into the cache, so such options are looked up again
  // on each call.
  if (SUCCEEDED(CachedAnswer(FeatureName(key), option, kDisplayName, read, type, data, size))) return S_OK;
  DWORD inputTypeType = 0;
  const BYTE* inputType = nullptr;
  DWORD inputTypeSize = 0;
  // Options of a feature whose "*InputType:" is "Integer" are numbers and need no name in the
  // description. The option "25" is shown as "25", with a size of (2 + 1) * 2 = 6 bytes.
  if (option != nullptr &&
      SUCCEEDED(GetFeatureAttributeByKey(key, "*InputType:", &inputTypeType, &inputType, &inputTypeSize)) &&
      Is(reinterpret_cast<const char*>(inputType), "Integer")) {
    // Kept in the model because the caller gets a pointer that has to stay valid after this
    // returns.
    const WCHAR* text = InternWideText(option);
    if (type != nullptr) *type = kADT_UNICODE;
    *data = AsBytes(text);
    *size = static_cast<DWORD>((std::char_traits<WCHAR>::length(text) + 1) * sizeof(WCHAR));
    return S_OK;
  }
  AnswerUnknown(type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetRegisterDisplayName(const DxdNodeRef* key, const char* option, DWORD* type,
                                                    const BYTE** data, DWORD* size) {
  // The keyword is the last part of the key, which keeps this answer apart from the same option's
  // display name.
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) { return GetRegisterNameId(key, option, t, b, s); };
  if (FAILED(CachedAnswer(FeatureName(key), option, "*rcRegisterNameID:", read, type, data, size))) {
    AnswerUnknown(type, data, size);
  }
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontDisplayName(const char* font, DWORD* type, const BYTE** data,
                                                      DWORD* size) {
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) { return GetDeviceFontName(font, t, b, s); };
  if (FAILED(CachedAnswer(font, nullptr, kDisplayName, read, type, data, size))) AnswerUnknown(type, data, size);
  return S_OK;
}

// If "*DefaultOption:" cannot be read for any reason, the value of the "*Option:" node found under
// the feature stands in for it. The second lookup overwrites whatever the first left in the
// outputs.
HRESULT CDeviceModel_PlugIn::GetDefaultOption(const DxdNodeRef* key, DWORD* type, const BYTE** data, DWORD* size) {
  const HRESULT hr = ResolveResourceString(key, "*DefaultOption:", type, data, size);
  if (SUCCEEDED(hr)) return hr;
  return ResolveResourceString(key, kOptionKeyword, type, data, size);
}

// --- Page-size defaults ---------------------------------------------------

HRESULT CDeviceModel_PlugIn::CachedPageSizeDefault(const char* feature, const char* option, const char* attribute,
                                                   DWORD type, const DWORD* values, DWORD count, DWORD* typeOut,
                                                   const BYTE** data, DWORD* size) {
  // The cache takes ownership of its blocks, so the constant values are copied into a new one
  // instead of being handed over. The count is in DWORDs: a rectangle of 4 becomes 16 bytes, a
  // size of 2 becomes 8. Once the key is cached, the values passed in are no longer looked at.
  const auto make = [&](DWORD* t, ModelBlock* b, DWORD* s) {
    *s = count * sizeof(DWORD);
    b->reset(new BYTE[*s]);
    std::memcpy(b->get(), values, *s);
    *t = type;
    return S_OK;
  };
  return CachedAnswer(feature, option, attribute, make, typeOut, data, size);
}

HRESULT CDeviceModel_PlugIn::GetImageableArea(const char* feature, const char* option, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  // The rectangle runs from 0, 0 to 210000, 297000, so the whole 210 by 297 mm sheet counts as
  // imageable.
  return CachedPageSizeDefault(feature, option, "ImageableArea", kADT_RECT, kA4Rectangle, 4, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetPaperDimension(const char* feature, const char* option, DWORD* type,
                                               const BYTE** data, DWORD* size) {
  // Two DWORDs, width before height.
  return CachedPageSizeDefault(feature, option, "PaperDimension", kADT_SIZE, kA4Dimension, 2, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetHWMargins(const char* feature, const char* option, DWORD* type, const BYTE** data,
                                          DWORD* size) {
  return CachedPageSizeDefault(feature, option, "HWMargins", kADT_RECT, kA4Rectangle, 4, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaHeight(const char* feature, const char* option, DWORD* type,
                                               const BYTE** data, DWORD* size) {
  return CachedPageSizeDefault(feature, option, "MaxMediaHeight", kADT_DWORD, kMaxMediaHeight, 1, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaWidth(const char* feature, const char* option, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  return CachedPageSizeDefault(feature, option, "MaxMediaWidth", kADT_DWORD, kMaxMediaWidth, 1, type, data, size);
}

// --- Bitmap references ----------------------------------------------------

HRESULT CDeviceModel_PlugIn::ReadBitmapReference(const char* text, DWORD* type, ModelBlock* data, DWORD* size) {
  // Turns a three-part reference into "modules=rest". For "ResDll.Images.120" the dots are at 6
  // and 13, the feature is "ResDll", the option has 13 - 6 - 1 = 6 letters, "Images", and the rest
  // is "120". If that option's "*Name:" is "model.dll", the answer is "model.dll=120" with a size
  // of 14.
  if (text == nullptr || data == nullptr || size == nullptr) return E_FAIL;
  const std::string reference(text);
  const size_t first = reference.find('.');
  // Without a first dot npos is carried over, since npos + 1 would wrap to 0 and search from the
  // start. The one test below then covers both missing dots. Dots after the second stay in the
  // last part.
  const size_t second = first == std::string::npos ? first : reference.find('.', first + 1);
  if (second == std::string::npos) return E_FAIL;
  const std::string feature = reference.substr(0, first);
  const std::string option = reference.substr(first + 1, second - first - 1);
  const BYTE* modules = nullptr;
  DWORD modulesSize = 0;
  if (FAILED(GetFeatureOptionNodeText(feature.c_str(), option.c_str(), "*Name:", &modules, &modulesSize))) {
    return E_FAIL;
  }
  std::string answer(reinterpret_cast<const char*>(modules));
  answer += '=';
  answer += reference.substr(second + 1);
  *data = NarrowBlock(answer, size);
  if (type != nullptr) *type = kADT_ASCII;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::ReadFeatureBitmapReference(const DxdNodeRef* key, const char* attribute, DWORD* type,
                                                        ModelBlock* data, DWORD* size) {
  const BYTE* text = nullptr;
  DWORD textSize = 0;
  // The attribute's text is fetched first and then taken apart. This call may put a resource
  // string into the cache under its own key; the finished bitmap answer is cached separately by
  // the caller.
  if (const HRESULT hr = GetChildNodeText(key, attribute, &text, &textSize); FAILED(hr)) return hr;
  return ReadBitmapReference(reinterpret_cast<const char*>(text), type, data, size);
}

HRESULT CDeviceModel_PlugIn::ReadOptionBitmapReference(const DxdNodeRef* key, const char* option,
                                                       const char* attribute, DWORD* type, ModelBlock* data,
                                                       DWORD* size) {
  const BYTE* text = nullptr;
  DWORD textSize = 0;
  if (const HRESULT hr = GetOptionNodeText(key, option, attribute, &text, &textSize); FAILED(hr)) return hr;
  return ReadBitmapReference(reinterpret_cast<const char*>(text), type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureBitmapReference(const DxdNodeRef* key, const char* attribute, DWORD* type,
                                                       const BYTE** data, DWORD* size) {
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) { return ReadFeatureBitmapReference(key, attribute, t, b, s); };
  return CachedAnswer(FeatureName(key), nullptr, attribute, read, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionBitmapReference(const DxdNodeRef* key, const char* option,
                                                      const char* attribute, DWORD* type, const BYTE** data,
                                                      DWORD* size) {
  // Capturing by reference is fine because CachedAnswer runs the callback before it returns and
  // does not keep it.
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) {
    return ReadOptionBitmapReference(key, option, attribute, t, b, s);
  };
  return CachedAnswer(FeatureName(key), option, attribute, read, type, data, size);
}

// --- Watermark options ----------------------------------------------------

HRESULT CDeviceModel_PlugIn::GetWatermarkOptionAttribute(const DxdNodeRef* key, const char* option,
                                                         const char* attribute, DWORD* type, const BYTE** data,
                                                         DWORD* size) {
  // The option's node is looked up before the cache is asked, so an unknown watermark is an error
  // and not "unknown".
  DxdNodeRef optionNode;
  if (const HRESULT hr = FindOption(key, option, &optionNode); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  // These four are answered as wide text. "*Bitmap:" is the plain value here and is not taken
  // apart as a three-part reference, as it is for other features.
  const bool wide = Is(attribute, "*Name:") || Is(attribute, "*Text:") || Is(attribute, "*Bitmap:") ||
                    Is(attribute, "*FontFaceName:");
  // The remaining watermark attributes stay narrow and are reported as kADT_ASCII.
  if (!wide) return ResolveResourceString(&optionNode, attribute, type, data, size);
  const auto read = [&](DWORD* t, ModelBlock* b, DWORD* s) {
    return ResolveResourceStringWide(&optionNode, attribute, t, b, s);
  };
  return CachedAnswer(FeatureName(key), option, attribute, read, type, data, size);
}

// --- Helpers --------------------------------------------------------------

void CDeviceModel_PlugIn::MakeKeyword(std::string& keyword, const char* name) {
  // "ColorDevice" becomes "*ColorDevice:". A null name leaves the keyword empty, which the text
  // lookups refuse with E_INVALIDARG.
  keyword.clear();
  if (name == nullptr) return;
  keyword = "*";
  keyword += name;
  keyword += ':';
}

void CDeviceModel_PlugIn::MakeCacheKey(std::string& key, const char* a, const char* b, const char* c) {
  // The separator stands before, between and after the parts, so "AB" with "C" and "A" with "BC"
  // give different keys. A feature "InputBin" without an option and the attribute "*Bitmap:" give
  // "*%*InputBin*%**%**Bitmap:*%*". A null part and an empty one give the same key.
  static constexpr std::string_view kSeparator = "*%*";
  const std::string_view parts[] = {a != nullptr ? a : "", b != nullptr ? b : "", c != nullptr ? c : ""};
  // Starts with the leading separator; the loop adds one more per part. The example above needs 3
  // + (8 + 3) + (0 + 3) + (8 + 3) = 28 characters, reserved in one go.
  size_t length = kSeparator.size();
  for (const std::string_view part : parts) length += part.size() + kSeparator.size();
  key.clear();
  key.reserve(length);
  key += kSeparator;
  for (const std::string_view part : parts) {
    key += part;
    key += kSeparator;
  }
}

bool CDeviceModel_PlugIn::GetResourceDllName(const std::string& value, WString& modules, UINT32& id) {
  // The qualification is needed: inside the class the plain name finds this three-argument member
  // and hides the free function.
  return Otpf::GetResourceDllName(m_description, value, modules, id);
}

// Null is treated as an empty text, and equal texts share one entry.
const WCHAR* CDeviceModel_PlugIn::InternWideText(const char* text) {
  // A set's elements never move, so the pointers handed out stay valid.
  return m_internedTexts.insert(Utf8ToWide(text != nullptr ? text : "")).first->c_str();
}

// The outputs are written on a hit and left alone on a miss. ResolveResourceString and
// CachedAnswer both go on to work out the answer after a miss. The data pointer leads into the
// block the cache holds, so the caller must not free it.
bool CDeviceModel_PlugIn::FindCached(const std::string& key, DWORD* type, const BYTE** data, DWORD* size) const {
  DWORD cachedType = 0;
  const BYTE* cachedData = nullptr;
  DWORD cachedSize = 0;
  if (!m_cache.Find(key, &cachedType, &cachedData, &cachedSize)) return false;
  if (type != nullptr) *type = cachedType;
  *data = cachedData;
  *size = cachedSize;
  return true;
}

void CDeviceModel_PlugIn::KeepAndAnswer(const std::string& key, DWORD type, ModelBlock block, DWORD blockSize,
                                        DWORD* typeOut, const BYTE** data, DWORD* size) {
  // Taken before the move, which empties the block variable. The bytes themselves stay where they
  // are, so the pointer is good for as long as the cache keeps the entry. CachedAnswer and
  // ResolveResourceString come here after a miss on the same key.
  const BYTE* kept = block.get();
  m_cache.Insert(key, type, std::move(block), blockSize);
  if (typeOut != nullptr) *typeOut = type;
  *data = kept;
  *size = blockSize;
}

// Gives an empty string instead of null, so that the name can be compared and used in a cache key
// without a test.
const char* CDeviceModel_PlugIn::FeatureName(const DxdNodeRef* key) {
  const char* name = key != nullptr ? m_description->GetNodeValue(key) : nullptr;
  return name != nullptr ? name : "";
}

HRESULT CDeviceModel_PlugIn::FindFeature(const char* feature, DxdNodeRef* key) {
  return m_description->FindNodeByValue(nullptr, key, kFeatureKeyword, feature);
}

// The search starts at the feature's node, which keeps options of the same name in different
// features apart.
HRESULT CDeviceModel_PlugIn::FindOption(const DxdNodeRef* key, const char* option, DxdNodeRef* node) {
  return m_description->FindNodeByValue(key, node, kOptionKeyword, option);
}

// A model already in the container is reused with the description, printer and core kind it was
// made with; those arguments matter just for the first call. A null description then makes the
// constructor throw instead of giving an error code.
HRESULT CreatePlugInModel(CDeviceModelContainer& container, CDeviceDescription_PlugIn* description,
                          BYTE* privatePart, HANDLE printer, DWORD coreKind) {
  CDeviceModel* model = container.GetModel(kModelKindDescription);
  if (model == nullptr) {
    auto made = std::make_unique<CDeviceModel_PlugIn>(description, privatePart, printer, coreKind);
    // The plain pointer is taken before release empties the unique_ptr, because it is needed again
    // below.
    model = made.get();
    container.SetModel(kModelKindDescription, made.release());
  }
  // Needed for a reused model, whose settings store would otherwise go on using the private
  // devmode of an earlier call. For a new model it repeats what the constructor was given.
  model->AttachPrivateDevmode(privatePart);
  return S_OK;
}

}  // namespace Otpf
