/*
 * Keeps accounting settings as a map from feature name to text and converts them to and from two
 * printer-data values. SetValue and ReadAccountInfo fill the map; GetValue and WriteAccountInfo
 * read it. Two tables tie the feature names to a flag bit or to a list key, and writing, reading
 * and the name check walk the same tables, so a new row takes effect in all three.
 */
#include "pf/devmode/DevicePortal.h"

#include <string>
#include <vector>

#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"

namespace Otpf {

namespace {

constexpr WCHAR kAccountMode[] = W("AccountMode");
constexpr WCHAR kModeValue[] = W("OEMJobAccountMode");
constexpr WCHAR kInfoValue[] = W("OEMJobAccountInfo");
constexpr WCHAR kFlagsKey[] = W("Flags");

// One bit is stored per feature, so a text other than `set` is written as 0 and comes back as
// `clear`.
struct FlagFeature {
  const WCHAR* feature;
  DWORD bit;
  const WCHAR* set;
  const WCHAR* clear;
};

constexpr FlagFeature kFlagFeatures[] = {
    {W("SpecifyJobOwnerName_Admin"), 0x1, W("EnterName"), W("LoginName")},
    {W("AccountPopup_Admin"), 0x2, W("On"), W("Off")},
    {W("DisplayPreviousAccountSettings_Admin"), 0x4, W("True"), W("False")},
    {W("HideJobOwnerName_Admin"), 0x8, W("True"), W("False")},
    {W("HideAccountID_Admin"), 0x10, W("True"), W("False")},
};

struct EntryFeature {
  const WCHAR* feature;
  const WCHAR* key;
};

constexpr EntryFeature kEntryFeatures[] = {
    {W("JobOwnerName_Admin"), W("UserId")},
    {W("AccountID_Admin"), W("AccountId")},
    {W("JobOwnerNamePassword_Admin"), W("Password")},
    {W("BillingID_Admin"), W("ChargeUserId")},
    {W("BillingIDPassword_Admin"), W("ChargePassword")},
};

}  // namespace

bool CDevicePortal::IsAccountingName(const WString& name) {
  if (name == kAccountMode) return true;
  for (const FlagFeature& flag : kFlagFeatures)
    if (name == flag.feature) return true;
  for (const EntryFeature& entry : kEntryFeatures)
    if (name == entry.feature) return true;
  return false;
}

bool CDevicePortal::GetValue(const WString& name, WString& value) const {
  if (!IsAccountingName(name)) return false;
  const auto it = m_values.find(name);
  if (it == m_values.end()) return false;
  value = it->second;
  return true;
}

bool CDevicePortal::SetValue(const WString& name, const WString& value) {
  if (!IsAccountingName(name)) return false;
  m_values[name] = value;
  return true;
}

void CDevicePortal::WriteAccountInfo(HANDLE printer) {
  const auto mode = m_values.find(kAccountMode);
  const DWORD user = mode != m_values.end() && mode->second == W("User") ? 1 : 0;
  // The list is written after the mode has succeeded; a failure here leaves the stored list as it
  // was.
  if (!WritePrinterDataDword(printer, nullptr, kModeValue, user)) return;
  DWORD flags = 0;
  // An unset feature counts as off. "EnterName" (0x1) with HideAccountID_Admin "True" (0x10) gives
  // "Flags=17".
  for (const FlagFeature& flag : kFlagFeatures) {
    const auto it = m_values.find(flag.feature);
    if (it != m_values.end() && it->second == flag.set) flags |= flag.bit;
  }
  std::vector<WString> list = {WString(kFlagsKey) + W("=") + Utf8ToWide(std::to_string(flags))};
  for (const EntryFeature& entry : kEntryFeatures) {
    const auto it = m_values.find(entry.feature);
    if (it != m_values.end()) list.push_back(WString(entry.key) + W("=") + it->second);
  }
  WritePrinterDataMultiSz(printer, nullptr, kInfoValue, list);
}

// Merges into the map without clearing it: a feature that the stored values do not mention keeps
// the value it had before the call.
void CDevicePortal::ReadAccountInfo(HANDLE printer) {
  DWORD user = 0;
  if (ReadPrinterDataDword(printer, nullptr, kModeValue, user))
    m_values[kAccountMode] = user == 1 ? W("User") : W("Administrator");
  std::vector<WString> list;
  if (!ReadPrinterDataMultiSz(printer, nullptr, kInfoValue, list)) return;
  bool haveFlags = false;
  UINT32 flags = 0;
  for (const WString& item : list) {
    // The split is at the first equals sign, so a value may itself contain one: "Password=a=b"
    // yields "a=b".
    const size_t equals = item.find(u'=');
    if (equals == WString::npos) continue;
    const WString key = item.substr(0, equals);
    const WString value = item.substr(equals + 1);
    if (key == kFlagsKey) {
      UINT32 parsed = 0;
      if (ParseDecimalUInt(WideToUtf8(value).c_str(), &parsed)) {
        flags = parsed;
        haveFlags = true;
      }
      continue;
    }
    for (const EntryFeature& entry : kEntryFeatures)
      if (key == entry.key) m_values[entry.feature] = value;
  }
  // Without a readable "Flags" item the flag features stay untouched instead of all being turned
  // off.
  if (!haveFlags) return;
  for (const FlagFeature& flag : kFlagFeatures) m_values[flag.feature] = (flags & flag.bit) != 0 ? flag.set : flag.clear;
}

}  // namespace Otpf
