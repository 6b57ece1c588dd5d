/*
 * Adapters for items that live in the public DEVMODEW fields or are worked out from the driver
 * version, the printer and the paper options. The field adapters take the caller's devmode or else
 * the manager's public one, through Target, and then read or write the field directly. The paper
 * adapters go through named options and translate between option names and paper numbers. The
 * struct version is built on another item, the driver version, so it works only while that one is
 * served. Several items accept a write and ignore it.
 */
#include "pf/ddm/DdmAdpt_Devmode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <list>
#include <string>

#include <winspool.h>

#include "pf/common/FeatureNames.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/DdmCodeTable.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr WORD kDeviceName = 0x1;
constexpr WORD kSpecVersion = 0x2;
constexpr WORD kDriverVersionField = 0x3;
constexpr WORD kFields = 0x6;
constexpr WORD kPaperLength = 0x9;
constexpr WORD kPaperWidth = 0xA;
constexpr WORD kQualityAndResolution = 0xE;
constexpr WORD kFormName = 0x13;
constexpr WORD kPrintQuality = 0x14;
constexpr WORD kYResolution = 0x15;
constexpr WORD kDriverVersion = 0x102;
constexpr WORD kModelName = 0x103;
constexpr WORD kPaperSizeItem = 0x8;
// Three ids for one and the same number. GetIds and GetValue both work from this array, so an id
// added here is listed and answered.
constexpr WORD kStructVersions[] = {0x101, 0x200C, 0x701};


// The fields these items read and write, where the platform puts them.
static_assert(offsetof(DEVMODEW, dmDeviceName) == 0 && offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66 && offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80 && offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);

constexpr size_t kNameCapacity = 32;  // characters of dmDeviceName and dmFormName
static_assert(sizeof(DEVMODEW::dmDeviceName) / sizeof(WCHAR) == kNameCapacity);
static_assert(sizeof(DEVMODEW::dmFormName) / sizeof(WCHAR) == kNameCapacity);

// The long output sizes that have no "PaperSize" option.
constexpr DdmOptionValue kLongOutputSizes[] = {{"LONG_A", 311}, {"LONG_B", 312}};

// Here the option slot holds a feature name and the value slot its item id. GetIds and
// PerfectBindingFeature share the table, so an id that is listed also has a feature.
constexpr DdmOptionValue kPerfectBindingFeatures[] = {
    {"FinishingSize", 0x7260}, {"BodyPaperSize", 0x725D}, {"CoverPaperSize", 0x7273}};

// The largest paper number CDdmAdpt_OutputPaperSizeForSWB passes on; anything above it is reported
// as a custom form.
constexpr LONG kMaxFixedPaperNumber = 9999;

WString NameOf(const WCHAR (&field)[kNameCapacity]) {
  // A name that fills all 32 characters has no terminator. The search stops at the end of the
  // field and then returns the full 32.
  return WString(field, std::find(field, field + kNameCapacity, WCHAR{0}));
}

// The paper number of a "PaperSize" option of the given name.
LONG PaperNumber(IDeviceModelMgr* manager, const std::string& option) {
  // There is no way to report a missing number here, so the value lists use PaperDdmMap, which can
  // tell and lets them leave the option out.
  return static_cast<LONG>(ParseNumberString(GetPaperSizeDmNumber(manager, option)));
}

// The first "*DdmMap:" of a "PaperSize" option ("0x" hexadecimal, else
// decimal); false when it has none or it is no number.
bool PaperDdmMap(IDeviceModelMgr* manager, const std::string& option, LONG* number) {
  return SUCCEEDED(GetOptionDdmMap(manager, kPaperSize, option, number));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const DEVMODEW* CDdmAdpt_DevmodeField::Target(const DEVMODEW* devmode) {
  // Null when there is neither a devmode nor a manager with a public one, so callers check the
  // result before using a field.
  if (devmode != nullptr) return devmode;
  return Manager() != nullptr ? Manager()->GetPublicDevmode() : nullptr;
}

// With a null devmode, a write through this pointer changes the manager's public devmode itself.
DEVMODEW* CDdmAdpt_DevmodeField::Target(DEVMODEW* devmode) {
  if (devmode != nullptr) return devmode;
  return Manager() != nullptr ? Manager()->GetPublicDevmode() : nullptr;
}

// 64 bytes are the 32 wide characters of the field.
CDdmAdpt_DeviceName::CDdmAdpt_DeviceName(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmText, 64, kDeviceName) {}

HRESULT CDdmAdpt_DeviceName::GetStringValueW(const DEVMODEW* devmode, DWORD, WORD id, WString& text) {
  const DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr) return E_FAIL;
  text = NameOf(target->dmDeviceName);
  return S_OK;
}

// The name is read-only, but a write reports success, so a caller cannot tell from the result that
// nothing changed. The spec version, both driver versions, the struct version and the model name
// behave the same way.
HRESULT CDdmAdpt_DeviceName::SetStringValueW(DEVMODEW*, DWORD, WORD, const WString&) { return S_OK; }

CDdmAdpt_SpecVersion::CDdmAdpt_SpecVersion(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmInteger, 4, kSpecVersion) {}

HRESULT CDdmAdpt_SpecVersion::GetValue(const DEVMODEW* devmode, DWORD, WORD id, LONG* value) {
  const DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr || value == nullptr) return E_FAIL;
  *value = target->dmSpecVersion;
  return S_OK;
}

HRESULT CDdmAdpt_SpecVersion::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_DMDriverVersion::CDdmAdpt_DMDriverVersion(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmInteger, 4, kDriverVersionField) {}

// Reads the version stored in the devmode, which may differ from the one CDdmAdpt_DriverVersion
// computes for this driver.
HRESULT CDdmAdpt_DMDriverVersion::GetValue(const DEVMODEW* devmode, DWORD, WORD id, LONG* value) {
  const DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr || value == nullptr) return E_FAIL;
  *value = target->dmDriverVersion;
  return S_OK;
}

HRESULT CDdmAdpt_DMDriverVersion::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_DMFields::CDdmAdpt_DMFields(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmInteger, 4, kFields) {}

// The flags keep their bit pattern, so a set top bit reads as a negative number. SetValue casts
// back and restores the same bits.
HRESULT CDdmAdpt_DMFields::GetValue(const DEVMODEW* devmode, DWORD, WORD id, LONG* value) {
  const DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr || value == nullptr) return E_FAIL;
  *value = static_cast<LONG>(target->dmFields);
  return S_OK;
}

HRESULT CDdmAdpt_DMFields::SetValue(DEVMODEW* devmode, DWORD, WORD id, LONG value) {
  DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr) return E_FAIL;
  // Replaces the whole set of flags. A caller that wants to add one has to read the value first
  // and write back the combination.
  target->dmFields = static_cast<DWORD>(value);
  return S_OK;
}

CDdmAdpt_FormName::CDdmAdpt_FormName(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmText, 64, kFormName) {}

HRESULT CDdmAdpt_FormName::GetStringValueW(const DEVMODEW* devmode, DWORD, WORD id, WString& text) {
  const DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr) return E_FAIL;
  text = NameOf(target->dmFormName);
  return S_OK;
}

HRESULT CDdmAdpt_FormName::SetStringValueW(DEVMODEW* devmode, DWORD, WORD id, const WString& text) {
  DEVMODEW* target = Target(devmode);
  // The name and its terminator must fit the field; a longer one is
  // refused whole rather than cut.
  if (id != Id() || target == nullptr || text.size() >= kNameCapacity) return E_FAIL;
  std::copy(text.begin(), text.end(), target->dmFormName);
  // The check above leaves at most 31 characters, so this index is inside the field. Characters
  // behind the terminator keep their old content.
  target->dmFormName[text.size()] = 0;
  return S_OK;
}

CDdmAdpt_PaperWidthLength::CDdmAdpt_PaperWidthLength(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmInteger, 4, kPaperWidth) {}

// One adapter serves two ids, so the single id given to the base is not enough, and the methods
// below compare with the constants instead of Id().
void CDdmAdpt_PaperWidthLength::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kPaperWidth);
  ids.push_back(kPaperLength);
}

// The signed field is read as an unsigned 16-bit number. A width of 40000 is stored as -25536 and
// comes back as 40000.
HRESULT CDdmAdpt_PaperWidthLength::GetValue(const DEVMODEW* devmode, DWORD, WORD id, LONG* value) {
  const DEVMODEW* target = Target(devmode);
  if ((id != kPaperWidth && id != kPaperLength) || target == nullptr || value == nullptr) return E_FAIL;
  *value = static_cast<WORD>(id == kPaperWidth ? target->dmPaperWidth : target->dmPaperLength);
  return S_OK;
}

// Only the low 16 bits are kept, so 70000 would be stored as 4464. The matching flag in dmFields
// is not set here; that is a separate item.
HRESULT CDdmAdpt_PaperWidthLength::SetValue(DEVMODEW* devmode, DWORD, WORD id, LONG value) {
  DEVMODEW* target = Target(devmode);
  if ((id != kPaperWidth && id != kPaperLength) || target == nullptr) return E_FAIL;
  (id == kPaperWidth ? target->dmPaperWidth : target->dmPaperLength) = static_cast<SHORT>(value & 0xFFFF);
  return S_OK;
}

CDdmAdpt_ResolutionPQYR::CDdmAdpt_ResolutionPQYR(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmPickOne, 4, kPrintQuality) {}

void CDdmAdpt_ResolutionPQYR::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kPrintQuality);
  ids.push_back(kYResolution);
}

// Unlike the paper sizes these fields keep their sign, because negative print qualities are
// predefined levels: DMRES_HIGH reads as -4.
HRESULT CDdmAdpt_ResolutionPQYR::GetValue(const DEVMODEW* devmode, DWORD, WORD id, LONG* value) {
  const DEVMODEW* target = Target(devmode);
  if ((id != kPrintQuality && id != kYResolution) || target == nullptr || value == nullptr) return E_FAIL;
  *value = id == kPrintQuality ? target->dmPrintQuality : target->dmYResolution;
  return S_OK;
}

HRESULT CDdmAdpt_ResolutionPQYR::SetValue(DEVMODEW* devmode, DWORD, WORD id, LONG value) {
  DEVMODEW* target = Target(devmode);
  if ((id != kPrintQuality && id != kYResolution) || target == nullptr) return E_FAIL;
  (id == kPrintQuality ? target->dmPrintQuality : target->dmYResolution) = static_cast<SHORT>(value & 0xFFFF);
  return S_OK;
}

CDdmAdpt_PrintQuality::CDdmAdpt_PrintQuality(IDeviceModelMgr* manager)
    : CDdmAdpt_DevmodeField(manager, kDdmPickOne, 4, kQualityAndResolution) {}

// Packs both fields into one number, the print quality in the upper half: 600 by 600 gives 600 *
// 65536 + 600 = 39322200.
HRESULT CDdmAdpt_PrintQuality::GetValue(const DEVMODEW* devmode, DWORD, WORD id, LONG* value) {
  const DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr || value == nullptr) return E_FAIL;
  // Two negative fields reach below the 32-bit range: the sum wraps.
  const long long packed = static_cast<long long>(target->dmPrintQuality) * 65536 + target->dmYResolution;
  *value = static_cast<LONG>(static_cast<UINT32>(packed));
  return S_OK;
}

HRESULT CDdmAdpt_PrintQuality::SetValue(DEVMODEW* devmode, DWORD, WORD id, LONG value) {
  DEVMODEW* target = Target(devmode);
  if (id != Id() || target == nullptr) return E_FAIL;
  // Takes the upper half alone: 39322200 gives 600. The lower half is ignored and dmYResolution
  // stays as it was; it is written through its own item, 0x15.
  target->dmPrintQuality = static_cast<SHORT>(value >> 16);
  return S_OK;
}

CDdmAdpt_DriverVersion::CDdmAdpt_DriverVersion(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kDriverVersion) {}

LONG CDdmAdpt_DriverVersion::Pack(const char* version) {
  const std::string text = version != nullptr ? version : "";
  UINT32 parts[3] = {0, 0, 0};
  size_t start = 0;
  for (UINT32& part : parts) {
    const size_t point = text.find('.', start);
    // A part without its point counts 0, as does one that is no number.
    if (point == std::string::npos) break;
    if (!ParseDecimalUInt(text.substr(start, point - start).c_str(), &part)) part = 0;
    start = point + 1;
  }
  return static_cast<LONG>(((parts[0] & 0xF) << 12) | ((parts[1] & 0x3F) << 6) | (parts[2] & 0x3F));
}

// The answer comes from a constant of the driver, so it is the same for every devmode and needs no
// manager.
HRESULT CDdmAdpt_DriverVersion::GetValue(const DEVMODEW*, DWORD, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  *value = Pack(kDriverVersionText);
  return S_OK;
}

HRESULT CDdmAdpt_DriverVersion::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_DMStructVersion::CDdmAdpt_DMStructVersion(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmInteger, 4) {}

void CDdmAdpt_DMStructVersion::GetIds(std::vector<WORD>& ids) {
  ids.insert(ids.end(), std::begin(kStructVersions), std::end(kStructVersions));
}

// Reads item 0x102 instead of packing the version itself, so the two cannot drift apart, and it
// fails when that item cannot be read. The result is limited to 16 bits whatever answered.
HRESULT CDdmAdpt_DMStructVersion::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  LONG version = 0;
  if (std::find(std::begin(kStructVersions), std::end(kStructVersions), id) == std::end(kStructVersions) ||
      value == nullptr || FAILED(ReadItem(devmode, size, kDriverVersion, &version))) {
    return E_FAIL;
  }
  *value = version & 0xFFFF;
  return S_OK;
}

HRESULT CDdmAdpt_DMStructVersion::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_ModelName::CDdmAdpt_ModelName(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmText, 64, kModelName) {}

HRESULT CDdmAdpt_ModelName::GetStringValueW(const DEVMODEW*, DWORD, WORD id, WString& text) {
  if (id != Id() || Manager() == nullptr) return E_FAIL;
  // The level and the structure asked for below belong together: level 2 fills a PRINTER_INFO_2W.
  CPrinterInfo info(Manager()->GetPrinter(), 2);
  if (!info.Load()) return E_FAIL;
  const PRINTER_INFO_2W* printer = info.As<PRINTER_INFO_2W>();
  if (printer == nullptr || printer->pDriverName == nullptr) return E_FAIL;
  // Copied because the pointer refers to data held by info, which is gone once the method returns.
  const WString name = printer->pDriverName;
  // A name of exactly 32 characters still passes. A longer one is refused whole, and text is then
  // left untouched.
  if (name.size() > kNameCapacity) return E_FAIL;
  text = name;
  return S_OK;
}

HRESULT CDdmAdpt_ModelName::SetStringValueW(DEVMODEW*, DWORD, WORD, const WString&) { return S_OK; }

CDdmAdpt_OutputPaperSize::CDdmAdpt_OutputPaperSize(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kOutputPaperSizeItem) {}

HRESULT CDdmAdpt_OutputPaperSize::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  std::string kind;
  std::string fit;
  // Outside "RZL" a page that is not fitted to a new size comes out on its own paper, whatever the
  // output size option says. If either option cannot be read, the output size option decides.
  if (SUCCEEDED(ReadOption(devmode, size, "PDLKind", kind)) && kind != "RZL" &&
      SUCCEEDED(ReadOption(devmode, size, kFitToNewPage, fit)) && fit == "Off") {
    *value = kOutputSameAsPaper;
    return S_OK;
  }
  std::string output;
  if (FAILED(ReadOption(devmode, size, kOutputPaperSize, output))) return E_FAIL;
  *value = output == kSameAsPaperSize ? kOutputSameAsPaper : PaperNumber(Manager(), output);
  return S_OK;
}

// Mirrors GetValue: each branch writes the options from which the read will later derive the same
// number. Choosing the same size as the paper needs a readable "PDLKind" to pick the right option,
// so it fails without one, where the read would carry on.
HRESULT CDdmAdpt_OutputPaperSize::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id() || Manager() == nullptr) return E_FAIL;
  if (value == kOutputSameAsPaper) {
    std::string kind;
    if (FAILED(ReadOption(devmode, size, "PDLKind", kind))) return E_FAIL;
    return kind != "RZL" ? WriteOption(devmode, size, kFitToNewPage, "Off")
                         : WriteOption(devmode, size, kOutputPaperSize, kSameAsPaperSize);
  }
  // Stays S_OK when no paper and no long size carries the number, so an unknown number changes
  // nothing and still reports success.
  HRESULT result = S_OK;
  std::list<std::string> papers;
  if (SUCCEEDED(Otpf::GetOptionNameList(*Manager(), kPaperSize, papers, 0))) {
    const auto paper = std::find_if(papers.begin(), papers.end(),
                                    [&](const std::string& option) { return PaperNumber(Manager(), option) == value; });
    if (paper != papers.end()) {
      // Switched on as well because, outside "RZL", GetValue would otherwise keep answering that
      // the output equals the paper. Its result is not looked at; the size written next decides
      // the outcome.
      WriteOption(devmode, size, kFitToNewPage, "On");
      result = WriteOption(devmode, size, kOutputPaperSize, paper->c_str());
    }
  }
  // 311 and 312 have no "PaperSize" option the search above could find. This runs even after a
  // match there, so for these numbers the long size is written last and stands.
  if (const DdmOptionValue* longSize = FindDdmValue(kLongOutputSizes, value)) {
    WriteOption(devmode, size, kFitToNewPage, "On");
    result = WriteOption(devmode, size, kOutputPaperSize, longSize->option);
  }
  return result;
}

bool CDdmAdpt_OutputPaperSize::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id() || Manager() == nullptr) return false;
  // Offered in any case, which is why the option of the same meaning is skipped below. If the
  // options cannot be listed, this one value is the whole answer.
  values.push_back(kOutputSameAsPaper);
  std::list<std::string> outputs;
  if (FAILED(Otpf::GetOptionNameList(*Manager(), kOutputPaperSize, outputs, 0))) return true;
  for (const std::string& output : outputs) {
    LONG number = 0;
    if (output != kSameAsPaperSize && PaperDdmMap(Manager(), output, &number)) values.push_back(number);
  }
  return true;
}

HRESULT CDdmAdpt_OutputPaperSizeForSWB::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  const HRESULT hr = CDdmAdpt_OutputPaperSize::GetValue(devmode, size, id, value);
  // A successful base read implies a non-null value, so it can be used here. 9999 passes unchanged
  // and 10000 becomes the custom form.
  if (SUCCEEDED(hr) && *value > kMaxFixedPaperNumber) *value = kOutputCustomForm;
  return hr;
}

// This variant is for reading: it inherits the id and the read but refuses writes and offers no
// list of values.
HRESULT CDdmAdpt_OutputPaperSizeForSWB::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return E_FAIL; }

bool CDdmAdpt_OutputPaperSizeForSWB::GetValueList(WORD, std::vector<LONG>&) { return false; }

CDdmAdpt_PaperSizeForSWB::CDdmAdpt_PaperSizeForSWB(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kPaperSizeItem) {}

HRESULT CDdmAdpt_PaperSizeForSWB::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr || Manager() == nullptr) return E_FAIL;
  *value = static_cast<LONG>(kUnmappedPaperNumber);
  std::string paper;
  std::vector<std::string> maps;
  // A custom size, an unreadable option or a paper without a number is not an error: the unmapped
  // number stored above is the answer.
  if (FAILED(ReadOption(devmode, size, kPaperSize, paper)) || paper == "SpecifySize" ||
      FAILED(Manager()->GetOptionAttributeValues(kPaperSize, paper, "*DdmMap:", maps)) || maps.empty()) {
    return S_OK;
  }
  const std::string& map = maps.front();
  UINT32 number = 0;
  // Needs at least one digit after the prefix: "0x10" is read as 16, while a bare "0x" is handed
  // to the decimal parser. Of several numbers the first one counts.
  const bool hex = map.size() >= 3 && map[0] == '0' && (map[1] == 'x' || map[1] == 'X');
  if (!(hex ? ParseHexUInt(map.c_str() + 2, &number) : ParseDecimalUInt(map.c_str(), &number))) return E_FAIL;
  *value = static_cast<LONG>(number);
  return S_OK;
}

CDdmAdpt_PaperSize_PerfectBinding::CDdmAdpt_PaperSize_PerfectBinding(IDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmPickOne, 4) {}

namespace {

// An id outside the table gives an empty name and not null, so the result can be passed on as a C
// string.
const char* PerfectBindingFeature(WORD id) {
  const DdmOptionValue* entry = FindDdmValue(kPerfectBindingFeatures, id);
  return entry != nullptr ? entry->option : "";
}

}  // namespace

void CDdmAdpt_PaperSize_PerfectBinding::GetIds(std::vector<WORD>& ids) {
  for (const DdmOptionValue& entry : kPerfectBindingFeatures) ids.push_back(static_cast<WORD>(entry.value));
}

HRESULT CDdmAdpt_PaperSize_PerfectBinding::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (value == nullptr || FAILED(ReadOption(devmode, size, PerfectBindingFeature(id), option))) return E_FAIL;
  *value = PaperNumber(Manager(), option);
  return S_OK;
}

// The first option whose paper number equals the value is written. A number without an option
// returns S_OK and changes nothing, while a failure to list the options is handed back unchanged.
HRESULT CDdmAdpt_PaperSize_PerfectBinding::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (Manager() == nullptr) return E_FAIL;
  const char* feature = PerfectBindingFeature(id);
  std::list<std::string> options;
  const HRESULT listed = Otpf::GetOptionNameList(*Manager(), feature, options, 0);
  if (FAILED(listed)) return listed;
  for (const std::string& option : options) {
    if (PaperNumber(Manager(), option) == value) return WriteOption(devmode, size, feature, option.c_str());
  }
  return S_OK;
}

// Returns true even when the options cannot be listed, so an empty list does not mean the id is
// unknown. Options without a usable number are left out.
bool CDdmAdpt_PaperSize_PerfectBinding::GetValueList(WORD id, std::vector<LONG>& values) {
  if (Manager() == nullptr) return false;
  std::list<std::string> options;
  if (SUCCEEDED(Otpf::GetOptionNameList(*Manager(), PerfectBindingFeature(id), options, 0))) {
    for (const std::string& option : options) {
      LONG number = 0;
      if (PaperDdmMap(Manager(), option, &number)) values.push_back(number);
    }
  }
  return true;
}

}  // namespace Otpf
