/*
 * Answers, for each of the two core drivers, how large a paper is, which area of it can be
 * printed, which spooler form it stands for and how a custom size enters the devmode. The
 * PostScript class asks the core model under the core's own names and takes its numbers as
 * micrometres. The Unidrv class reads texts from the description and scales them by master units,
 * which it keeps after the first read. Both fill areas as left, top, right, bottom with top and
 * bottom counted up from the lower edge, so top is the larger number. The code that works out an
 * area or applies margins needs the record's width and length, or the custom size members, filled
 * beforehand.
 */
#include "pf/model/Feature_PaperSizeCores.h"

#include <cstring>

#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

constexpr DWORD kDefaultMasterUnits = 1200;
// Fewer master units per inch than this are not a resolution the
// conversion can serve (it divides by a hundredth of them).
constexpr DWORD kMinMasterUnits = 100;
// Micrometres per unit of the PostScript custom size.
constexpr LONG kMicronsPerMillimetre = 1000;

// ASCII is read as UTF-8 up to its terminator whatever the size says; any other type is taken as
// UTF-16 of size bytes.
WString WideAnswer(DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr) return {};
  if (type == kADT_ASCII) return Utf8ToWide(reinterpret_cast<const char*>(data));
  WString text(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
  // The size may count the terminator; left in, it would become part of the name and lengthen it
  // by one character.
  const size_t end = text.find(u'\0');
  if (end != WString::npos) text.resize(end);
  return text;
}

}  // namespace

// Each search starts behind the mark before it, so the marks must come in this order. The two
// texts are written only when all three marks are found.
bool SplitUnitPair(const std::string& text, std::string& first, std::string& second) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  first = text.substr(open + 1, comma - open - 1);
  second = text.substr(comma + 1, close - comma - 1);
  return true;
}

// Both numbers must parse even for a caller that uses only the first: "(abc,1)" fails as a whole
// and leaves the pair as it was.
bool ParseUnitPair(const std::string& text, DWORD pair[2]) {
  std::string firstText;
  std::string secondText;
  UINT32 first = 0;
  UINT32 second = 0;
  if (!SplitUnitPair(text, firstText, secondText) || !ParseDecimalUInt(firstText.c_str(), &first) ||
      !ParseDecimalUInt(secondText.c_str(), &second))
    return false;
  pair[0] = first;
  pair[1] = second;
  return true;
}

DWORD ReadMasterUnits(IDeviceModelMgr* manager) {
  std::string text;
  DWORD pair[2] = {};
  if (manager != nullptr && SUCCEEDED(Otpf::GetGlobalAttributeString(*manager, "*MasterUnits:", text)) &&
      ParseUnitPair(text, pair) && pair[0] >= kMinMasterUnits)
    return pair[0];
  return kDefaultMasterUnits;
}

DWORD MasterUnitsToMicrons(DWORD value, DWORD masterUnits) {
  // 25400 micrometres to the inch, in 64 bits: dividing the units by 100
  // first is wrong for any that are not a multiple of 100.
  if (masterUnits == 0) return 0;
  // Multiplying first keeps the precision: 9921 units at 1200 to the inch give 251993400 / 1200 =
  // 209994. From 169094 units on, the product no longer fits in 32 bits.
  const uint64_t microns = static_cast<uint64_t>(value) * 25400 / masterUnits;
  // Without the limit the cast would keep the low 32 bits and turn a huge length into a small one.
  return microns > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(microns);
}

// PostScript core -------------------------------------------------------------------------

// The core's attribute of the option under the core's names.
HRESULT CFeature_PaperSize_PS::CoreAttribute(const char* option, const char* attribute, DWORD* type,
                                             const BYTE** data, DWORD* size) {
  // The feature and option names are both translated before the core is asked. The callers in this
  // class copy the answered bytes at once and free nothing.
  CDeviceModel* core = Model(kModelKindCore);
  if (core == nullptr || option == nullptr) return E_FAIL;
  std::string coreOption;
  MapOptionAlias(option, coreOption);
  return core->GetOptionAttribute(GetCoreKeyword().c_str(), coreOption.c_str(), attribute, type, data, size);
}

HRESULT CFeature_PaperSize_PS::GetOptionDimension(const char* option, LONG size[2]) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD bytes = 0;
  if (CoreAttribute(option, "PaperDimension", &type, &data, &bytes) != S_OK || data == nullptr ||
      bytes < 2 * sizeof(LONG))
    return E_FAIL;
  // Copied as bytes, since a BYTE pointer promises no alignment for LONG.
  std::memcpy(size, data, 2 * sizeof(LONG));
  return S_OK;
}

// The core's display name serves as the form name, for example "B4 (JIS)" for the option "B4".
bool CFeature_PaperSize_PS::GetOptionFormName(const char* option, WString& name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (CoreAttribute(option, "DisplayName", &type, &data, &size) != S_OK || data == nullptr) return false;
  name = WideAnswer(type, data, size);
  return true;
}

// The count itself means "not found", so a caller must compare with it before using the index.
DWORD CFeature_PaperSize_PS::FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) {
  WString name;
  if (forms == nullptr || !GetOptionFormName(option, name)) return count;
  // The comparison ignores case, steps over forms without a name and stops at the first match.
  for (DWORD i = 0; i < count; ++i)
    if (forms[i].pName != nullptr && lstrcmpiW(forms[i].pName, name.c_str()) == 0) return i;
  return count;
}

bool CFeature_PaperSize_PS::LoadOptionArea(PaperFormRecord& record) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (CoreAttribute(record.key.c_str(), "ImageableArea", &type, &data, &size) != S_OK || data == nullptr ||
      size < 4 * sizeof(LONG))
    return false;
  LONG area[4] = {};
  std::memcpy(area, data, sizeof area);
  record.left = static_cast<DWORD>(area[0]);
  record.top = static_cast<DWORD>(area[1]);
  record.right = static_cast<DWORD>(area[2]);
  record.bottom = static_cast<DWORD>(area[3]);
  return true;
}

HRESULT CFeature_PaperSize_PS::SetCustomSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width,
                                                      DWORD length, DWORD* result) {
  CDeviceModel* core = Model(kModelKindCore);
  if (core == nullptr) return E_FAIL;
  // The core expects points in a text: 210000 by 297000 micrometres become "595 842 0 0
  // ShortEdge".
  const std::string size = std::to_string(ToPoints(static_cast<LONG>(width), kMicronsPerMillimetre, true)) + " " +
                           std::to_string(ToPoints(static_cast<LONG>(length), kMicronsPerMillimetre, true)) +
                           " 0 0 ShortEdge";
  // The choice of the custom page and its measures go to the core in one call. The second pair
  // points into the string above, which must live until the call returns.
  const PRINT_FEATURE_OPTION pairs[2] = {{"PageSize", "CustomPageSize"}, {"%CustomPageSize", size.c_str()}};
  DWORD written = 0;
  return core->SetOptionsInDevmode(devmode, devmodeSize, TRUE, pairs, 2, &written, result);
}

// Asks through the virtual GetOptionAttribute instead of CoreAttribute, so a derived class can
// supply other margins.
bool CFeature_PaperSize_PS::ReadHardwareMargins(LONG margins[4]) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (GetOptionAttribute("SpecifySize", "HWMargins", &type, &data, &size) != S_OK || data == nullptr ||
      size < 4 * sizeof(LONG))
    return false;
  std::memcpy(margins, data, 4 * sizeof(LONG));
  return true;
}

// Each margin bounds its own edge: (left, length - top, width - right,
// bottom) in the record's convention.
void CFeature_PaperSize_PS::MarginArea(const LONG margins[4], LONG width, LONG length, DWORD area[4]) {
  // Margins 1000, 2000, 3000, 4000 on a sheet of 100000 by 200000 give the area 1000, 198000,
  // 97000, 4000.
  area[0] = static_cast<DWORD>(margins[0]);
  area[1] = static_cast<DWORD>(length - margins[1]);
  area[2] = static_cast<DWORD>(width - margins[2]);
  area[3] = static_cast<DWORD>(margins[3]);
}

// The area member changes only after the margins were read, so a failure keeps the previous area.
bool CFeature_PaperSize_PS::ComputeCustomSizeArea() {
  LONG margins[4] = {};
  if (!ReadHardwareMargins(margins)) return false;
  MarginArea(margins, m_customWidth, m_customLength, m_customArea);
  return true;
}

bool CFeature_PaperSize_PS::ComputeCustomFormArea(PaperFormRecord& record) {
  LONG margins[4] = {};
  if (!ReadHardwareMargins(margins)) return false;
  DWORD area[4] = {};
  MarginArea(margins, static_cast<LONG>(record.width), static_cast<LONG>(record.length), area);
  record.left = area[0];
  record.top = area[1];
  record.right = area[2];
  record.bottom = area[3];
  return true;
}

DWORD CFeature_PaperSize_PS::GetCustomSizeDmNumber() { return kPsCustomSizeNumber; }

// Unidrv ----------------------------------------------------------------------------------

DWORD CFeature_PaperSize_Uni::GetMasterUnits() {
  // Zero marks "not read yet". ReadMasterUnits returns at least 100, so one read is enough, and a
  // later change of the attribute does not reach this object.
  if (m_masterUnits != 0) return m_masterUnits;
  m_masterUnits = ReadMasterUnits(Owner());
  return m_masterUnits;
}

DWORD CFeature_PaperSize_Uni::FromMasterUnits(DWORD value) { return MasterUnitsToMicrons(value, GetMasterUnits()); }

// The description's attribute of an option of this feature, as text.
bool CFeature_PaperSize_Uni::ReadText(const char* option, const char* attribute, std::string& text) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The qualified call passes by all overrides of GetOptionAttribute, so what a derived class
  // answers there does not change what is read here.
  if (CFeature_PlugIn::GetOptionAttribute(option, attribute, &type, &data, &size) != S_OK || data == nullptr)
    return false;
  text = type == kADT_UNICODE ? WideToUtf8(WideAnswer(type, data, size)) : reinterpret_cast<const char*>(data);
  return true;
}

// With 1200 units to the inch, "(9921,14031)" becomes 209994 and 296989 micrometres.
bool CFeature_PaperSize_Uni::ReadPair(const char* option, const char* attribute, DWORD pair[2]) {
  std::string text;
  if (!ReadText(option, attribute, text) || !ParseUnitPair(text, pair)) return false;
  pair[0] = FromMasterUnits(pair[0]);
  pair[1] = FromMasterUnits(pair[1]);
  return true;
}

HRESULT CFeature_PaperSize_Uni::GetOptionDimension(const char* option, LONG size[2]) {
  DWORD pair[2] = {};
  // The size is touched only after the read succeeded, so an unknown option fails even with a null
  // size.
  if (!ReadPair(option, "*PageDimensions:", pair)) return E_FAIL;
  size[0] = static_cast<LONG>(pair[0]);
  size[1] = static_cast<LONG>(pair[1]);
  return S_OK;
}

bool CFeature_PaperSize_Uni::GetOptionFormName(const char* option, WString& name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (CFeature_PlugIn::GetOptionAttribute(option, "*rcRegisterNameID:", &type, &data, &size) != S_OK ||
      data == nullptr)
    return false;
  name = WideAnswer(type, data, size);
  return true;
}

// Keeps a missing attribute apart from a value of 0, which GetCustomSizeAttribute does not.
bool CFeature_PaperSize_Uni::ReadCustomSizeAttribute(const char* attribute, DWORD& value) {
  std::string text;
  UINT32 number = 0;
  if (!ReadText("SpecifySize", attribute, text) || !ParseDecimalUInt(text.c_str(), &number)) return false;
  value = FromMasterUnits(number);
  return true;
}

DWORD CFeature_PaperSize_Uni::GetCustomSizeAttribute(const char* attribute) {
  DWORD value = 0;
  return ReadCustomSizeAttribute(attribute, value) ? value : 0;
}

DWORD CFeature_PaperSize_Uni::GetCustPrintableOriginX() { return GetCustomSizeAttribute("*CustPrintableOriginX:"); }
DWORD CFeature_PaperSize_Uni::GetCustPrintableOriginY() { return GetCustomSizeAttribute("*CustPrintableOriginY:"); }
DWORD CFeature_PaperSize_Uni::GetMaxPrintableWidth() { return GetCustomSizeAttribute("*MaxPrintableWidth:"); }

// The origin's margin on both sides, widened where the sheet is wider than
// the device prints.
void CFeature_PaperSize_Uni::OriginArea(DWORD x, DWORD y, DWORD maxWidth, DWORD width, DWORD length,
                                        DWORD area[4]) {
  // A sheet 216000 wide with origin 4000 leaves 208000, more than a limit of 203200, so the origin
  // moves in to (216000 - 203200) / 2 = 6400. The arithmetic is unsigned and relies on a width of
  // at least twice the origin.
  if (width - 2 * x > maxWidth) x = (width - maxWidth) / 2;
  area[0] = x;
  area[1] = length - y;
  area[2] = width - x;
  area[3] = y;
}

bool CFeature_PaperSize_Uni::ComputeCustomSizeArea() {
  DWORD x = 0;
  DWORD y = 0;
  DWORD maxWidth = 0;
  // Read directly instead of through the three getters, which would turn a missing attribute into
  // 0; here it has to fail.
  if (!ReadCustomSizeAttribute("*CustPrintableOriginX:", x) || !ReadCustomSizeAttribute("*CustPrintableOriginY:", y) ||
      !ReadCustomSizeAttribute("*MaxPrintableWidth:", maxWidth))
    return false;
  OriginArea(x, y, maxWidth, static_cast<DWORD>(m_customWidth), static_cast<DWORD>(m_customLength), m_customArea);
  return true;
}

bool CFeature_PaperSize_Uni::ComputeCustomFormArea(PaperFormRecord& record) {
  DWORD area[4] = {};
  // Uses the overridable getters, so a derived class's origin and width limit count for custom
  // forms.
  OriginArea(GetCustPrintableOriginX(), GetCustPrintableOriginY(), GetMaxPrintableWidth(), record.width,
             record.length, area);
  record.left = area[0];
  record.top = area[1];
  record.right = area[2];
  record.bottom = area[3];
  return true;
}

bool CFeature_PaperSize_Uni::LoadOptionArea(PaperFormRecord& record) {
  DWORD origin[2] = {};
  DWORD extent[2] = {};
  if (!ReadPair(record.key.c_str(), "*PrintableOrigin:", origin) ||
      !ReadPair(record.key.c_str(), "*PrintableArea:", extent))
    return false;
  // The origin is the lower left corner: origin (4233, 4233) and extent (201527, 288522) give left
  // 4233, top 292755, right 205760, bottom 4233.
  record.left = origin[0];
  record.top = origin[1] + extent[1];
  record.right = origin[0] + extent[0];
  record.bottom = origin[1];
  return true;
}

bool CFeature_PaperSize_Uni::ApplyNoMargins(PaperFormRecord& record) {
  std::string margins;
  if (Owner() == nullptr || FAILED(Owner()->GetOptionString("Margins", margins))) return false;
  // "None" opens the area to the whole sheet. Any other choice leaves the record alone and still
  // succeeds; only an unreadable option fails.
  if (margins == "None") {
    record.left = 0;
    record.top = record.length;
    record.right = record.width;
    record.bottom = 0;
  }
  return true;
}

bool CFeature_PaperSize_Uni::ApplySpecifiedMargins(PaperFormRecord& record) {
  std::string specified;
  if (Owner() == nullptr || FAILED(Owner()->GetOptionString("SpecifyMargins", specified))) return false;
  if (specified != "On") return true;
  const std::string entry = GetMarginsEntryName(record);
  // The results of the four reads are not tested, so a margin that cannot be read counts as 0.
  LONG left = 0;
  LONG right = 0;
  LONG top = 0;
  LONG bottom = 0;
  Otpf::GetOptionInt(*Owner(), entry + "_Left", left);
  Otpf::GetOptionInt(*Owner(), entry + "_Right", right);
  Otpf::GetOptionInt(*Owner(), entry + "_Top", top);
  Otpf::GetOptionInt(*Owner(), entry + "_Bottom", bottom);
  // The options hold tenths of a millimetre, hence the factor 100. A top margin of 7 on a length
  // of 296989 gives 296289, as top counts up from the lower edge.
  record.left = static_cast<DWORD>(left * 100);
  record.top = record.length - static_cast<DWORD>(top * 100);
  record.right = record.width - static_cast<DWORD>(right * 100);
  record.bottom = static_cast<DWORD>(bottom * 100);
  return true;
}

std::string CFeature_PaperSize_Uni::GetMarginsEntryName(const PaperFormRecord& record) {
  std::string perPaper;
  if (Owner() == nullptr || FAILED(Owner()->GetOptionString("SpecifyMarginsPaperSize", perPaper)) ||
      perPaper != "On")
    return "Margins";
  // The first entry with the record's paper wins, and the first number without a readable option
  // ends the search, so entries behind a gap in the numbering are not reached.
  for (int i = 1; i <= 99; ++i) {
    const std::string entry = "MarginsEntry" + std::to_string(i);
    std::string paper;
    if (FAILED(Owner()->GetOptionString(entry + "_PaperSize", paper))) break;
    if (paper == record.key) return entry;
  }
  return "Margins";
}

HRESULT CFeature_PaperSize_Uni::GetOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD devmodeSize,
                                                         const char** option) {
  const HRESULT hr = CFeature_PaperSize::GetOptionFromDevmodeBase(devmode, devmodeSize, option);
  if (FAILED(hr)) return hr;
  // The user size number alone decides here and replaces whatever option the base class found; a
  // failure of the base class has already been returned.
  if (GetDevmodePaperSize(devmode, devmodeSize) == kUniCustomSizeNumber && option != nullptr)
    *option = "SpecifySize";
  return hr;
}

HRESULT CFeature_PaperSize_Uni::SetCustomSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width,
                                                       DWORD length, DWORD* result) {
  return SetUserSizeInDevmode(devmode, devmodeSize, width, length, result);
}

DWORD CFeature_PaperSize_Uni::GetCustomSizeDmNumber() { return GetUserSizeDmNumber(); }

}  // namespace Otpf
