/*
 * Adapters that translate between numeric item ids and the text options of printer features. A
 * read takes the option's text through ReadOption and turns it into a number or string by table
 * lookup or parsing; a write runs the other way and ends in WriteOption. The stamp and object
 * adjustment adapters work on other items instead of a feature, and the model id and few-colour
 * adapters answer from the description or the manager's settings. The classes add no fields of
 * their own. Where several ids share one feature, writing one of them can change what the other
 * reads.
 */
#include "pf/ddm/DdmAdpt_Job.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/common/TimeOfDay.h"
#include "pf/common/Wipe.h"
#include "pf/ddm/DdmCodeTable.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// Ids of the items handled here. Those marked as description items are not listed by these
// adapters' GetIds; they are reached by reading or writing them as items in their own right.
constexpr WORD kJobType = 0x14E;
constexpr WORD kFormJob = 0x150;
constexpr WORD kNupOrder = 0x108;
constexpr WORD kDelayedHour = 0x1C3;
constexpr WORD kDelayedMinute = 0x1C4;
constexpr WORD kIpv4Address = 0x2011;
constexpr WORD kIpv6Address = 0x2015;
constexpr WORD kModelId = 0x1411;
constexpr WORD kDefaultFontSize = 0x181;
constexpr WORD kHeaderFontSize = 0x167;
constexpr WORD kStampNameList = 0x12A;
constexpr WORD kStampNames = 0x129;  // a description item
constexpr WORD kStampColor = 0x12D;
constexpr WORD kStampColorItem = 0x73F;  // a description item
constexpr WORD kAdjustObject = 0x111;
constexpr WORD kAdjustPerObject = 0x522;  // a description item
constexpr WORD kFewColorPrint = 0x1421;
constexpr WORD kFewColorCode = 0x1406;

constexpr LONG kFewColorCodeValue = 516;

constexpr char kJobTypeFeature[] = "JobType";

// Value 0 has two rows, "NormalPrint" and "Form". Keep "Form" behind "NormalPrint": writing 0 has
// to select the normal job.
constexpr DdmOptionValue kJobTypes[] = {
    {"NormalPrint", 0}, {"SecurePrint", 1}, {"SamplePrint", 2}, {"SaveToMailBox", 3},
    {"DelayedPrint", 4}, {"Fax", 5}, {"Form", 0},
};
// Holds the same seven options as kJobTypes, so both items know the same texts and fail on the
// same unknown ones.
constexpr DdmOptionValue kFormJobs[] = {
    {"Form", 1}, {"NormalPrint", 0}, {"SecurePrint", 0}, {"SamplePrint", 0},
    {"DelayedPrint", 0}, {"SaveToMailBox", 0}, {"Fax", 0},
};

// "ImageOrder" per N-up value; 0 and 1 (no N-up, and the orders of more
// than two pages per sheet) write the first order.
constexpr const char* kImageOrders[] = {"Regular_Horz", "Regular_Horz", "Converse_Horz", "Regular_Horz",
                                        "Regular_Vert", "Converse_Horz", "Converse_Vert"};
// The orders of two pages per sheet: 3 to 5, any other 6.
constexpr DdmOptionValue kTwoUpOrders[] = {{"Regular_Horz", 3}, {"Regular_Vert", 4}, {"Converse_Horz", 5}};
// "Converse_Vert" has no row above and reads as this value. It is also that order's index in
// kImageOrders, so under "2Up" a written 6 reads back as 6.
constexpr LONG kTwoUpOtherOrder = 6;

// The number in each row is an item id, not an option value: FeatureOf searches by it and GetIds
// lists it.
constexpr DdmOptionValue kPasswords[] = {
    {"MailboxPassword", 0x742},
    {"SecurePrintPasscode", 0x1427},
    {"JobOwnerNamePassword_Admin", 0x1428},
    {"JobOwnerNamePassword_User", 0x1429},
    {"JobOwnerNamePassword_Popup", 0x1437},
    {"BillingIDPassword_Admin", 0x143D},
    {"BillingIDPassword_User", 0x143E},
    {"BillingIDPassword_Popup", 0x1441},
};

// The object adjustment groups: each a bit and the three items that set it.
struct AdjustGroup {
  // ORed into the result once if at least one of the group's items is nonzero.
  LONG bit;
  std::array<WORD, 3> items;
};
// One row per kind of object. The items of a row lie four apart, as in 0x113, 0x117 and 0x11B, and
// no item belongs to two groups.
constexpr AdjustGroup kPerObjectGroups[] = {
    {1, {0x113, 0x117, 0x11B}},
    {2, {0x114, 0x118, 0x11C}},
    {4, {0x115, 0x119, 0x11D}},
};
// Used instead of the three rows above when adjustments are not kept per object. Its bit value 7
// is 1 | 2 | 4, so a single nonzero item reports all three kinds.
constexpr AdjustGroup kAllObjectsGroup{7, {0x112, 0x116, 0x11A}};

bool IsJobTypeId(WORD id) { return id == kJobType || id == kFormJob; }

}  // namespace

// ---------------------------------------------------------------------------------------------

CDdmAdpt_PrintType::CDdmAdpt_PrintType(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmPickOne, 4) {}

void CDdmAdpt_PrintType::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kJobType);
  ids.push_back(kFormJob);
}

// Both ids read the same option and differ in the table that translates it: "Form" gives 0 for the
// job type and 1 for the form item. An option outside the table fails and leaves *value alone.
HRESULT CDdmAdpt_PrintType::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (!IsJobTypeId(id) || value == nullptr || FAILED(ReadOption(devmode, size, kJobTypeFeature, option))) {
    return E_FAIL;
  }
  // The two spans have one type because both tables have seven rows. If a row is added to one
  // table alone, this conditional expression no longer compiles.
  const DdmOptionValue* entry = FindDdmOption(id == kJobType ? std::span(kJobTypes) : std::span(kFormJobs), option);
  if (entry == nullptr) return E_FAIL;
  *value = entry->value;
  return S_OK;
}

HRESULT CDdmAdpt_PrintType::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const char* option = nullptr;
  if (id == kJobType) {
    // "Form" stands for 0 too, but is set only through the form item.
    const DdmOptionValue* entry = FindDdmValue(kJobTypes, value);
    if (entry == nullptr) return E_FAIL;
    option = entry->option;
  } else if (id == kFormJob) {
    // Clearing the form item names no job to take its place, so the option stays: with "Form"
    // selected, writing 0 succeeds and "Form" remains.
    if (value == 0) return S_OK;
    if (value != 1) return E_FAIL;
    option = "Form";
  } else {
    return E_FAIL;
  }
  WriteOption(devmode, size, kJobTypeFeature, option);
  return S_OK;
}

bool CDdmAdpt_PrintType::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id == kJobType) {
    Append(values, {0, 1, 2, 3, 4});
    if (IsOptionAvailable(kJobTypeFeature, "Fax")) values.push_back(5);
  } else if (id == kFormJob) {
    Append(values, {0, 1});
  }
  return true;
}

CDdmAdpt_NupType::CDdmAdpt_NupType(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmPickOne, 4) {}

// Lists the item or nothing, depending on the manager's current settings. Without a manager or a
// readable "PDLKind" the item does not exist; for "PS" the "OSType" must match as well.
void CDdmAdpt_NupType::GetIds(std::vector<WORD>& ids) {
  std::string kind;
  if (Manager() == nullptr || Manager()->GetOptionString("PDLKind", kind) != S_OK) return;
  if (kind == "PS") {
    std::string system;
    if (Manager()->GetOptionString("OSType", system) != S_OK || system != "WindowsVista") return;
  }
  ids.push_back(kNupOrder);
}

// The value depends on two options. "None" gives 0 whatever the order is, "2Up" uses 3 to 6, and
// any other page count gives 2 for "Converse_Horz" and 1 for the rest.
HRESULT CDdmAdpt_NupType::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string nup;
  std::string order;
  if (id != kNupOrder || value == nullptr || FAILED(ReadOption(devmode, size, "MultipleUp", nup)) ||
      FAILED(ReadOption(devmode, size, "ImageOrder", order))) {
    return E_FAIL;
  }
  if (nup == "None") {
    *value = 0;
  } else if (nup == "2Up") {
    const DdmOptionValue* entry = FindDdmOption(kTwoUpOrders, order);
    *value = entry != nullptr ? entry->value : kTwoUpOtherOrder;
  } else {
    *value = order == "Converse_Horz" ? 2 : 1;
  }
  return S_OK;
}

HRESULT CDdmAdpt_NupType::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  // The range check guards the array index below; valid values are 0 to 6.
  if (id != kNupOrder || value < 0 || value >= static_cast<LONG>(std::size(kImageOrders))) return E_FAIL;
  // "MultipleUp" is neither checked nor changed, so a value can read back differently: 5 written
  // under "4Up" stores "Converse_Horz", which then reads as 2.
  WriteOption(devmode, size, "ImageOrder", kImageOrders[value]);
  return S_OK;
}

bool CDdmAdpt_NupType::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != kNupOrder) return false;
  Append(values, {0, 1, 2, 3, 4, 5, 6});
  return true;
}

CDdmAdpt_DelayedPrintTime::CDdmAdpt_DelayedPrintTime(IDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmInteger, 4) {}

void CDdmAdpt_DelayedPrintTime::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kDelayedHour);
  ids.push_back(kDelayedMinute);
}

namespace {

// The option's number ("0x" hexadecimal, else decimal; no digits read 0);
// false past the signed 32-bit range, negative numbers included.
bool ReadTimeNumber(const std::string& option, LONG* number) {
  return ToItemValue(ParseNumberString(option), number);
}

}  // namespace

// Splits the one stored number: "0x0D1E" is 13 * 256 + 30 and reads as hour 13 or minute 30.
HRESULT CDdmAdpt_DelayedPrintTime::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  LONG number = 0;
  if (value == nullptr || FAILED(ReadOption(devmode, size, "DelayedPrintTime", option)) ||
      !ReadTimeNumber(option, &number)) {
    return E_FAIL;
  }
  if (id == kDelayedHour) *value = TimeHour(number);
  if (id == kDelayedMinute) *value = TimeMinute(number);
  return S_OK;
}

// Hour and minute share one number, so the old value is read first and the other half is carried
// over. If the old text is not a usable number, the write fails and the option stays.
HRESULT CDdmAdpt_DelayedPrintTime::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string option;
  LONG number = 0;
  if (FAILED(ReadOption(devmode, size, "DelayedPrintTime", option)) || !ReadTimeNumber(option, &number)) {
    return E_FAIL;
  }
  const int old = static_cast<int>(number);
  int updated = old;
  // The mask keeps the hour within its byte: 0x1FF becomes 255. With 0x0D1E stored, hour 8 gives 8
  // * 256 + 30 = 2078.
  if (id == kDelayedHour) updated = TimeValue(static_cast<int>(value) & 0xFF, TimeMinute(old));
  if (id == kDelayedMinute) updated = TimeValue(TimeHour(old), static_cast<int>(value));
  return WriteOption(devmode, size, "DelayedPrintTime", std::to_string(updated).c_str());
}

// The 84 bytes are room for 42 wide characters.
CDdmAdpt_NetworkAddress::CDdmAdpt_NetworkAddress(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmText, 84) {}

void CDdmAdpt_NetworkAddress::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kIpv4Address);
  ids.push_back(kIpv6Address);
}

HRESULT CDdmAdpt_NetworkAddress::GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) {
  if (id != kIpv4Address && id != kIpv6Address) return E_FAIL;
  std::string address;
  if (FAILED(ReadOption(devmode, size, "NetworkAddress", address))) return E_FAIL;
  // A colon occurs in every IPv6 address and in no dotted IPv4 address, so it decides the family.
  const bool ipv6 = address.find(':') != std::string::npos;
  // The item of the other family reads as an empty text with success, not as an error.
  if (ipv6 != (id == kIpv6Address)) address.clear();
  text = Utf8ToWide(address);
  return S_OK;
}

HRESULT CDdmAdpt_NetworkAddress::SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) {
  if (id != kIpv4Address && id != kIpv6Address) return E_FAIL;
  // One of the two items normally reads empty. If both are read and written back, storing that
  // empty text would erase the address the other item holds.
  if (text.empty()) return S_OK;
  return WriteOption(devmode, size, "NetworkAddress", WideToUtf8(text).c_str());
}

// Kind and size are not fixed here, since they are worked out for each id in GetValueInfo.
CDdmAdpt_Password::CDdmAdpt_Password(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmKindPerId, 0) {}

const char* CDdmAdpt_Password::FeatureOf(WORD id) {
  const DdmOptionValue* entry = FindDdmValue(kPasswords, id);
  return entry != nullptr ? entry->option : nullptr;
}

void CDdmAdpt_Password::GetIds(std::vector<WORD>& ids) {
  for (const DdmOptionValue& entry : kPasswords) ids.push_back(static_cast<WORD>(entry.value));
}

// Reports text for every id and leaves the feature name empty. An id outside the table, or a
// feature without a usable "*MaxLength:", gets the size 0 and still returns true.
bool CDdmAdpt_Password::GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) {
  feature.clear();
  if (kind != nullptr) *kind = kDdmText;
  if (bytes == nullptr) return true;
  // The Base64 length of "*MaxLength:" bytes, with its terminator.
  *bytes = 0;
  const char* name = FeatureOf(id);
  std::vector<std::string> values;
  UINT32 length = 0;
  // Base64 turns each started group of 3 bytes into 4 characters: a maximum of 8 gives 3 groups,
  // 12 characters and a terminator, so 13 wide characters or 26 bytes. The limit of 0xFFFF keeps
  // the arithmetic far from overflow.
  if (name != nullptr && Manager() != nullptr &&
      SUCCEEDED(Manager()->GetFeatureAttributeValues(name, "*MaxLength:", values)) && !values.empty() &&
      ParseDecimalUInt(values.front().c_str(), &length) && length <= 0xFFFF) {
    *bytes = 2 * (4 * ((length + 2) / 3) + 1);
  }
  return true;
}

// Gives the size in characters, terminator included, by halving the byte count of GetValueInfo.
DWORD CDdmAdpt_Password::GetValueKind(WORD id, DWORD* storageClass) {
  if (storageClass != nullptr) *storageClass = kDdmStoredText;
  std::string feature;
  DWORD bytes = 0;
  GetValueInfo(id, feature, nullptr, &bytes);
  return bytes / 2;
}

HRESULT CDdmAdpt_Password::GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) {
  const char* feature = FeatureOf(id);
  std::string plain;
  // Declared after the string it wipes, so it is destroyed first, while that string still exists.
  // This covers the early return too.
  const CWipeOnExit wipe(plain);
  if (feature == nullptr || FAILED(ReadOption(devmode, size, feature, plain))) return E_FAIL;
  text = Utf8ToWide(EncodeScrambledText(plain));
  return S_OK;
}

// The caller passes the scrambled form, and the feature receives the plain text. Both narrow
// strings are wiped on every way out.
HRESULT CDdmAdpt_Password::SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) {
  const char* feature = FeatureOf(id);
  if (feature == nullptr) return E_FAIL;
  std::string scrambled = WideToUtf8(text);
  const CWipeOnExit wipeScrambled(scrambled);
  std::string plain = DecodeScrambledText(scrambled);
  const CWipeOnExit wipePlain(plain);
  // Only the empty text scrambles to nothing: anything else that gives
  // nothing back did not unscramble.
  if (plain.empty() && !scrambled.empty()) return E_FAIL;
  return WriteOption(devmode, size, feature, plain.c_str());
}

CDdmAdpt_ModelID::CDdmAdpt_ModelID(IDeviceModelMgr* manager) : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kModelId) {}

// The devmode plays no part: the id comes from a global attribute of the description, and text
// such as "0x7C5" is accepted as hexadecimal.
HRESULT CDdmAdpt_ModelID::GetValue(const DEVMODEW*, DWORD, WORD id, LONG* value) {
  std::string text;
  if (id != Id() || value == nullptr || Manager() == nullptr ||
      FAILED(Otpf::GetGlobalAttributeString(*Manager(), "*ModelID:", text))) {
    return E_FAIL;
  }
  *value = static_cast<LONG>(ParseNumberString(text));
  return S_OK;
}

// Accepts the write and changes nothing, so a caller that sets every item does not fail on this
// one.
HRESULT CDdmAdpt_ModelID::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_DefaultFontSize::CDdmAdpt_DefaultFontSize(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kDefaultFontSize) {}

HRESULT CDdmAdpt_DefaultFontSize::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  std::string option;
  if (FAILED(ReadOption(devmode, size, "FontSetupNotAppFontSize", option))) return S_OK;
  // Scales before cutting, and cuts towards zero: "9.99" becomes 99 and "-2.55" becomes -25.
  const double tenths = std::trunc(std::strtod(option.c_str(), nullptr) * 10);
  // Converting a double outside the range of LONG is undefined behaviour, so infinities, NaN and
  // too large numbers must be refused before the cast. "214748365" already fails, as its tenths
  // exceed INT32_MAX.
  if (!std::isfinite(tenths) || tenths < INT32_MIN || tenths > INT32_MAX) return E_FAIL;
  *value = static_cast<LONG>(tenths);
  return S_OK;
}

HRESULT CDdmAdpt_DefaultFontSize::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  char text[32];
  // Dividing by 10.0 keeps the tenth that an integer division would lose: 95 is written as "9.5"
  // and -5 as "-0.5".
  std::snprintf(text, sizeof text, "%.1f", value / 10.0);
  return WriteOption(devmode, size, "FontSetupNotAppFontSize", text);
}

CDdmAdpt_HeaderLFHeight::CDdmAdpt_HeaderLFHeight(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kHeaderFontSize) {}

HRESULT CDdmAdpt_HeaderLFHeight::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "HFFontSize", option))) return E_FAIL;
  // Scale 1 keeps whole points, unlike the tenths of the default font size. A number too large for
  // LONG fails.
  return ParseScaledDecimal(option, 1, value) ? S_OK : E_FAIL;
}

HRESULT CDdmAdpt_HeaderLFHeight::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  return WriteOption(devmode, size, "HFFontSize", std::to_string(value).c_str());
}

CDdmAdpt_StampNameList::CDdmAdpt_StampNameList(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmText, 64, kStampNameList) {}

// Asks the item list for 0x129 instead of reading a feature, so whichever adapter serves that item
// supplies the text.
HRESULT CDdmAdpt_StampNameList::GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) {
  if (id != Id() || Manager() == nullptr) return E_FAIL;
  const WCHAR* names = nullptr;
  const HRESULT hr = Manager()->GetDeviceDataItems().GetDdmStringCached(devmode, size, kStampNames, &names);
  // A failed read leaves the text as it was.
  if (FAILED(hr)) return hr;
  // Success with a null pointer still counts as a failure, because the assignment below needs a
  // real string.
  if (names == nullptr) return E_FAIL;
  text = names;
  return hr;
}

HRESULT CDdmAdpt_StampNameList::SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) {
  if (id != Id() || Manager() == nullptr) return E_FAIL;
  const std::string narrow = WideToAnsi(text);
  // The length passed excludes the terminator. Length limits are left to the adapter behind 0x129.
  return Manager()->GetDeviceDataItems().SetDdmStringA(devmode, size, kStampNames, narrow.c_str(),
                                                       static_cast<DWORD>(narrow.size()));
}

CDdmAdpt_StampColor::CDdmAdpt_StampColor(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kStampColor) {}

HRESULT CDdmAdpt_StampColor::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  return id == Id() ? ReadItem(devmode, size, kStampColorItem, value) : E_FAIL;
}

HRESULT CDdmAdpt_StampColor::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  return id == Id() ? WriteItem(devmode, size, kStampColorItem, value) : E_FAIL;
}

CDdmAdpt_AdjustObject::CDdmAdpt_AdjustObject(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kAdjustObject) {}

// Item 0x522 chooses between the three groups per object and the one for all objects. *value is
// assigned after the last group, so a failure halfway leaves it untouched. With 0x522 at 1 and
// items 0x113 and 0x119 set, the result is 1 | 4 = 5.
HRESULT CDdmAdpt_AdjustObject::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  LONG perObject = 0;
  if (id != Id() || value == nullptr || FAILED(ReadItem(devmode, size, kAdjustPerObject, &perObject))) return E_FAIL;
  // Both arms name the span type with a run-time length, because the choice is between three
  // groups and one.
  const std::span<const AdjustGroup> groups =
      perObject == 1 ? std::span<const AdjustGroup>(kPerObjectGroups) : std::span<const AdjustGroup>(&kAllObjectsGroup, 1);
  LONG kinds = 0;
  for (const AdjustGroup& group : groups) {
    for (const WORD item : group.items) {
      LONG adjusted = 0;
      if (FAILED(ReadItem(devmode, size, item, &adjusted))) return E_FAIL;
      if (adjusted != 0) {
        kinds |= group.bit;
        // One nonzero item settles the group. The items after it are not read, so they cannot make
        // the call fail.
        break;
      }
    }
  }
  *value = kinds;
  return S_OK;
}

// The value is computed from other items, so a write succeeds without touching them.
HRESULT CDdmAdpt_AdjustObject::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

bool CDdmAdpt_AdjustObject::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, {0, 1, 2});
  return true;
}

CDdmAdpt_FewColorPrint::CDdmAdpt_FewColorPrint(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmPickOne, 4) {}

void CDdmAdpt_FewColorPrint::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kFewColorPrint);
  ids.push_back(kFewColorCode);
}

HRESULT CDdmAdpt_FewColorPrint::GetValue(const DEVMODEW*, DWORD, WORD id, LONG* value) {
  if (value == nullptr || Manager() == nullptr) return E_FAIL;
  if (id == kFewColorCode) {
    *value = kFewColorCodeValue;
    return S_OK;
  }
  // The manager's current settings, whatever devmode is asked about.
  std::string kind;
  // An unreadable "PDLKind" is not an error: it counts as a kind other than "PCL" and gives 1.
  if (FAILED(Manager()->GetOptionString("PDLKind", kind))) kind.clear();
  *value = kind == "PCL" ? 0 : 1;
  return S_OK;
}

// Neither item can be changed from here; a write reports success and has no effect.
HRESULT CDdmAdpt_FewColorPrint::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

}  // namespace Otpf
