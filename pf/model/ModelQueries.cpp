/*
 * Translates between the manager's C-style interface, with its result codes, borrowed pointers and
 * byte blocks, and the strings, containers and numbers that callers use. The list queries share
 * AppendNames, which copies names out of the manager's arrays. The attribute queries share
 * AttributeValueText, which turns a typed block into text. No state is kept here, so each call
 * asks the manager again. Some functions accept S_OK alone while others accept any success code,
 * so check which one applies before changing a result code.
 */
#include "pf/model/ModelQueries.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/common/TimeOfDay.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {
namespace {

// Leading blanks, an optional sign and the digits that follow; 0 without
// digits, clamped to the 32-bit range.
LONG ParseDecimal(const char* text) {
  // strtoll stops at its own range for longer texts, so these still end up clamped. For example,
  // 3000000000 gives 2147483647 and 12x gives 12.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

// Copies of the names of a list that was read (`read` S_OK) appended to the
// vector or list; E_FAIL when it was not.
template <class Names>
HRESULT AppendNames(HRESULT read, const char* const* list, DWORD count, Names& names) {
  // A null list counts as empty when the count is 0 and as a failure otherwise. On failure names
  // stays as it was; on success new names follow those already there, and null entries are
  // dropped.
  if (read != S_OK || (count != 0 && list == nullptr)) return E_FAIL;
  // A vector that callers keep is not left with room grown by doubling.
  if constexpr (std::is_same_v<Names, std::vector<std::string>>) names.reserve(names.size() + count);
  for (DWORD i = 0; i < count; ++i)
    if (list[i] != nullptr) names.emplace_back(list[i]);
  return S_OK;
}

template <class Names>
HRESULT AppendFeatureNames(IQueryCore& manager, Names& names) {
  const char* const* list = nullptr;
  DWORD count = 0;
  const HRESULT read = manager.GetFeatureList(&list, &count);
  return AppendNames(read, list, count, names);
}

template <class Names>
HRESULT AppendOptionNames(IQueryCore& manager, const std::string& feature, Names& names, DWORD selection) {
  const char* const* list = nullptr;
  DWORD count = 0;
  const HRESULT read = manager.GetOptionList(feature.c_str(), &list, &count, selection);
  return AppendNames(read, list, count, names);
}

}  // namespace

// --- Options ----------------------------------------------------------------

HRESULT GetOptionWide(IQueryCore& manager, const std::string& feature, WString& option) {
  std::string text;
  if (manager.GetOptionString(feature, text) != S_OK) return E_FAIL;
  WString wide = Utf8ToWide(text);
  // An empty result from text that was not empty means the conversion failed. An option that
  // really is empty passes with S_OK, and on failure the caller's option keeps its old value.
  if (wide.empty() && !text.empty()) return E_FAIL;
  option = std::move(wide);
  return S_OK;
}

HRESULT GetOptionInt(IQueryCore& manager, const std::string& feature, LONG& number) {
  std::string text;
  if (manager.GetOptionString(feature, text) != S_OK) {
    // Unlike GetOptionWide, a failure overwrites the output. An option without digits also gives 0
    // but with S_OK, so the result code is what tells the two apart.
    number = 0;
    return E_FAIL;
  }
  number = ParseDecimal(text.c_str());
  return S_OK;
}

HRESULT SetOptionString(IDeviceModelMgr& manager, const std::string& feature, const std::string& option) {
  DWORD result = 0;
  // Folds every code but S_OK into E_FAIL; SetOptionWide and SetOptionInt hand on the manager's
  // own code.
  return manager.SetOption(feature.c_str(), option.c_str(), &result) == S_OK ? S_OK : E_FAIL;
}

HRESULT SetOptionWide(IQueryCore& manager, const std::string& feature, const WString& option) {
  const std::string text = WideToUtf8(option);
  // Stops a failed conversion from being stored as an empty option.
  if (text.empty() && !option.empty()) return E_FAIL;
  DWORD result = 0;
  return manager.SetOption(feature.c_str(), text.c_str(), &result);
}

HRESULT SetOptionInt(IQueryCore& manager, const std::string& feature, LONG number) {
  DWORD result = 0;
  return manager.SetOption(feature.c_str(), std::to_string(number).c_str(), &result);
}

HRESULT SetOptionPair(IQueryCore& manager, const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (pair == nullptr) return E_FAIL;
  return manager.SetOption(pair->pszFeature, pair->pszOption, result);
}

HRESULT SetOptionInDevmode(IDeviceModelMgr& manager, DEVMODEW* devmode, DWORD size, const char* feature,
                           const char* option) {
  const PRINT_FEATURE_OPTION pair{feature, option};
  DWORD written = 0;
  DWORD result = 0;
  // Sends a single pair and drops both output values, so the returned code is all the caller
  // learns.
  return manager.SetOptionsInDevmode(devmode, size, FALSE, &pair, 1, &written, &result);
}

// --- Lists and indexes ------------------------------------------------------

HRESULT GetFeatureNameVector(IQueryCore& manager, std::vector<std::string>& names) {
  return AppendFeatureNames(manager, names);
}

HRESULT GetFeatureNameList(IQueryCore& manager, std::list<std::string>& names) {
  return AppendFeatureNames(manager, names);
}

bool IsFeatureListed(IQueryCore& manager, const char* feature) {
  if (feature == nullptr) return false;
  const char* const* list = nullptr;
  DWORD count = 0;
  if (manager.GetFeatureList(&list, &count) != S_OK || list == nullptr) return false;
  // The comparison is exact, including case.
  return std::any_of(list, list + count,
                     [feature](const char* name) { return name != nullptr && std::strcmp(name, feature) == 0; });
}

HRESULT GetOptionNameVector(IQueryCore& manager, const std::string& feature, std::vector<std::string>& names,
                            DWORD selection) {
  return AppendOptionNames(manager, feature, names, selection);
}

HRESULT GetOptionNameList(IQueryCore& manager, const std::string& feature, std::list<std::string>& names,
                          DWORD selection) {
  return AppendOptionNames(manager, feature, names, selection);
}

// Answers the option's position, or the list's length when the name is not in it: with Off and On
// listed, On gives 1 and Auto gives 2. A null argument or an unread list gives 0, the same value
// as the first option.
DWORD GetOptionIndex(IQueryCore& manager, const char* feature, const char* option) {
  if (feature == nullptr || option == nullptr) return 0;
  const char* const* list = nullptr;
  DWORD count = 0;
  if (manager.GetOptionList(feature, &list, &count, 0) != S_OK || (count != 0 && list == nullptr)) return 0;
  for (DWORD i = 0; i < count; ++i)
    if (list[i] != nullptr && std::strcmp(list[i], option) == 0) return i;
  return count;
}

DWORD GetOptionIndexString(IQueryCore& manager, const std::string& feature, const std::string& option) {
  return GetOptionIndex(manager, feature.c_str(), option.c_str());
}

// --- Types and display names ------------------------------------------------

DWORD GetFeatureTypeString(IQueryCore& manager, const std::string& feature) {
  return manager.GetFeatureType(feature.c_str());
}

DWORD GetInputTypeString(IQueryCore& manager, const std::string& feature) {
  return manager.GetInputType(feature.c_str());
}

bool GetFeatureDisplayNameString(IQueryCore& manager, const std::string& feature, WString& text) {
  const WCHAR* name = nullptr;
  if (manager.GetFeatureDisplayName(feature.c_str(), &name) != S_OK || name == nullptr) return false;
  // The name belongs to the manager, so it is copied; when the answer is false, text is left
  // alone.
  text = name;
  return true;
}

bool GetOptionDisplayNameString(IQueryCore& manager, const std::string& feature, const std::string& option,
                                WString& text) {
  const WCHAR* name = nullptr;
  if (manager.GetOptionDisplayName(feature.c_str(), option.c_str(), &name) != S_OK || name == nullptr) return false;
  text = name;
  return true;
}

// --- Attributes -------------------------------------------------------------

std::string AttributeValueText(DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr) return {};
  switch (type) {
    case kADT_UNICODE: {
      const auto* text = reinterpret_cast<const WCHAR*>(data);
      // The size is in bytes and the text need not end in a zero, so the scan is bounded by whole
      // characters and stops at the first zero.
      size_t length = 0;
      while (length < size / sizeof(WCHAR) && text[length] != 0) ++length;
      return WideToUtf8(WString(text, length));
    }
    case kADT_BOOL:
    case kADT_INT:
    case kADT_LONG:
    case kADT_DWORD:
      if (size >= sizeof(DWORD)) {
        DWORD value = 0;
        // Copied out byte by byte because the block need not be aligned for a DWORD.
        std::memcpy(&value, data, sizeof(value));
        // The same four bytes read differently by type: all bits set give 4294967295 as a DWORD
        // and -1 as one of the other three. A boolean comes out as a number, not as a word.
        return type == kADT_DWORD ? std::to_string(value) : std::to_string(static_cast<LONG>(value));
      }
      return {};
    default: {
      const auto* text = reinterpret_cast<const char*>(data);
      // Bounded by size for a block without a closing zero; unknown types are read as narrow text
      // too.
      return std::string(text, strnlen(text, size));
    }
  }
}

HRESULT GetGlobalAttributeString(IDeviceModelMgr& manager, const std::string& attribute, std::string& text) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = manager.GetGlobalAttribute(attribute.c_str(), &type, &data, &size);
  if (hr != S_OK) return hr;
  // Text is the one type accepted here, so a numeric attribute is refused rather than formatted.
  if (type != kADT_ASCII || data == nullptr) return E_INVALIDARG;
  std::string value = AttributeValueText(type, data, size);
  manager.ResolveMacroText(value);
  // Assigned last, after the macros are resolved, so no failure path touches the caller's text.
  text = std::move(value);
  return S_OK;
}

HRESULT GetDeviceFontAttributeString(IQueryCore& manager, const std::string& font, const std::string& attribute,
                                     std::vector<std::string>& values) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = manager.GetDeviceFontAttribute(font.c_str(), attribute.c_str(), &type, &data, &size);
  if (hr != S_OK) return hr;
  // Any type is accepted, and null data adds an empty string. The value is appended without
  // resolving macros, unlike a global attribute.
  values.push_back(AttributeValueText(type, data, size));
  return S_OK;
}

// --- Snapshots --------------------------------------------------------------

std::unique_ptr<OptionSnapshot> CreateOptionSnapshot(IDeviceModelMgr& manager) {
  auto snapshot = std::make_unique<OptionSnapshot>();
  const char* const* names = nullptr;
  DWORD count = 0;
  if (manager.GetFeatureList(&names, &count) != S_OK || names == nullptr) return snapshot;
  for (DWORD i = 0; i < count; ++i) {
    std::string option;
    if (names[i] != nullptr && manager.GetOptionString(names[i], option) == S_OK)
      (*snapshot)[names[i]] = std::move(option);
  }
  return snapshot;
}

void RestoreOptionSnapshot(IDeviceModelMgr& manager, const OptionSnapshot& snapshot) {
  for (const auto& [name, option] : snapshot) {
    std::string current;
    // The current option is read just before each comparison, so a change caused by an earlier
    // write in this loop is noticed. Options that already match are not written again, and a
    // failed write does not stop the rest.
    if (manager.GetOptionString(name, current) != S_OK || current != option) SetOptionString(manager, name, option);
  }
}

// --- Job records and text checks --------------------------------------------

UINT GetDeviceCodePage(IDeviceModelMgr* manager) {
  if (manager) {
    std::string option;
    std::vector<std::string> values;
    UINT32 codePage = 0;
    // Each step needs the one before it: the chosen option, then its code page attribute, then a
    // first value that parses. If one fails, the system's ANSI code page is used.
    if (SUCCEEDED(manager->GetOptionString("pfsst_FeatureSet", option)) &&
        SUCCEEDED(manager->GetOptionAttributeValues("pfsst_FeatureSet", option, "*CodePage:", values)) &&
        !values.empty() && !values.front().empty() && ParseDecimalUInt(values.front().c_str(), &codePage))
      return codePage;
  }
  return GetACP();
}

bool IsPjlUtf8OfModel(IDeviceModelMgr* manager) {
  if (!manager) return false;
  std::string option;
  return SUCCEEDED(manager->GetOptionString("pfsst_PJLUTF8", option)) && option == "On";
}

// Reads digits from the very start of the option: 300x600 gives 300, while a leading blank or sign
// gives 0 with S_OK, where GetOptionInt would accept it.
HRESULT GetOptionLeadingDigits(IDeviceModelMgr* manager, const std::string& feature, INT32& value) {
  value = 0;
  std::string option;
  if (!manager || FAILED(manager->GetOptionString(feature, option))) return E_FAIL;
  INT64 number = 0;
  for (const char c : option) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    // Checking after each digit keeps the 64-bit number from overflowing however long the text is.
    // 2147483647 passes, while 2147483648 fails and leaves value at 0.
    if (number > 0x7FFFFFFF) return E_FAIL;
  }
  value = static_cast<INT32>(number);
  return S_OK;
}

bool IsTimeOfDayText(const std::string& text) {
  // Five digits are more than the latest time, 23:59, needs.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // The checks above leave one to five digits, at most 99999, so stoi can neither throw nor
  // overflow.
  const int value = std::stoi(text);
  return value <= TimeValue(23, 59) && TimeMinute(value) <= 59;
}

bool IsDescriptionKeyTrue(IDeviceModelMgr* manager, const std::string& name) {
  if (!manager) return false;
  std::string value;
  // The name is wrapped into the description's key form, so Duplex is looked up as *Duplex: with
  // its colon. The match is exact after macros are resolved: true in lower case does not count,
  // nor does an attribute that is not text.
  return GetGlobalAttributeString(*manager, "*" + name + ":", value) == S_OK && value == "True";
}

}  // namespace Otpf
