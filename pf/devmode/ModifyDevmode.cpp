/*
 * Copies settings between the two places that hold them, using a fixed rule for each setting. Two
 * entry points run the rules in a set order, one for applying and one for opening a sheet, and
 * choose them by core kind. The rules mostly read and write by feature name through four
 * accessors, which use the device model manager if there is one and the light access otherwise. No
 * setting is cached in the object, so a rule sees what earlier rules wrote, and the order of the
 * calls matters.
 */
#include "pf/devmode/ModifyDevmode.h"

#include <cstring>
#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

// The print-time services' cache of the collate capability.
constexpr WCHAR kCollateCapabilityKey[] = W("DriverSettings\\Capabilities\\DC_COLLATE_LOCALMACHINE");

}  // namespace

// Keeps the bare pointers, so both objects must outlive this one. Either may be null; with both
// null the four accessors answer E_FAIL.
CModifyDevmode::CModifyDevmode(IDeviceModelMgr* manager, CDMLiteAccess* liteAccess, DWORD coreKind)
    : m_manager(manager), m_liteAccess(liteAccess), m_coreKind(coreKind) {}

CModifyDevmode::~CModifyDevmode() = default;

// The light access is not a fallback for a failed manager call: once a manager is present, its
// answer is final. The other accessors choose in the same way.
HRESULT CModifyDevmode::GetOptionText(const std::string& feature, std::string& text) {
  if (m_manager != nullptr) return m_manager->GetOptionString(feature, text);
  if (m_liteAccess != nullptr) return m_liteAccess->GetOptionText(feature, text);
  return E_FAIL;
}

HRESULT CModifyDevmode::GetOptionInt(const std::string& feature, LONG& number) {
  if (m_manager != nullptr) return Otpf::GetOptionInt(*m_manager, feature, number);
  if (m_liteAccess != nullptr) {
    INT32 value = 0;
    // Goes through a local because the types differ, and copies on success only, so a failed read
    // leaves the caller's number alone.
    const HRESULT hr = m_liteAccess->GetIntValue(feature, value);
    if (SUCCEEDED(hr)) number = value;
    return hr;
  }
  return E_FAIL;
}

HRESULT CModifyDevmode::SetOptionText(const std::string& feature, const std::string& text) {
  if (m_manager != nullptr) return Otpf::SetOptionString(*m_manager, feature, text);
  if (m_liteAccess != nullptr) return m_liteAccess->SetOptionText(feature, text);
  return E_FAIL;
}

HRESULT CModifyDevmode::SetOptionInt(const std::string& feature, LONG number) {
  if (m_manager != nullptr) return Otpf::SetOptionInt(*m_manager, feature, number);
  if (m_liteAccess != nullptr) return m_liteAccess->SetIntValue(feature, number);
  return E_FAIL;
}

// The results are combined with &=, which does not short-circuit, so a failing rule does not stop
// those after it. The paper size comes after the ICM and zoom rules because it may save and
// rewrite "DMFields", and has to pick up the bits they changed.
bool CModifyDevmode::SyncPublicDevmodeFromFeatures() {
  bool ok = true;
  if (m_coreKind == kCoreKindPostScript) {
    // With no core helper and no printer, the rule reads "MetafileSpool" and skips the cached
    // capability.
    ok &= SyncCollateFields(nullptr, nullptr);
    ok &= ReapplyPaperSize();
    ok &= SyncPagesPerSheetToCore();
    return ok;
  }
  ok &= SyncTrueTypeFontOption("TTOption");
  ok &= SyncPaperSourceFields("DefaultSource");
  ok &= SyncIcmFields();
  ok &= SyncColorToDevmode();
  ok &= SyncZoomFields();
  ok &= SyncPaperSizeFields();
  return ok;
}

// The paper size step runs before the custom size is copied because it may select another
// "PaperSize", and the copy depends on which one is selected. As in the other direction, a failed
// rule does not stop the next.
bool CModifyDevmode::SyncFeaturesFromPublicDevmode() {
  bool ok = true;
  if (m_coreKind != kCoreKindPostScript) {
    ok &= SyncTrueTypeFontOption("TrueTypeFont");
    ok &= SyncPaperSourceFields("InputBin");
    ok &= SyncColorFromDevmode();
  }
  ok &= PaperSizeStep();
  ok &= SyncCustomPaperSize();
  ok &= ReapplyPaperSize();
  return ok;
}

bool CModifyDevmode::PaperSizeStep() {
  if (m_manager == nullptr) return false;
  LONG paper = 0;
  if (FAILED(GetOptionInt("dmPaperSize", paper))) return false;
  WORD recorded = 0;
  DWORD flag = 0;
  m_manager->GetCallerInfo(&recorded, &flag);
  // Acts only when the recorded paper number differs from the current one and the caller's flag is
  // set. With "dmPaperSize" 1 and a recorded 9, the option for 9 is looked up and selected.
  // Finding no option, or failing to write it, still counts as success.
  if (recorded != paper && flag != 0) {
    const std::string option = FindPaperSizeOption(recorded);
    if (!option.empty()) SetOptionText("PaperSize", option);
  }
  return true;
}

bool CModifyDevmode::IsPclBitmapCountry() {
  std::string pdl;
  return SUCCEEDED(GetOptionText("PDLKind", pdl)) && pdl == "PCL" && IsCyrillicOrGreekCountry();
}

// Keeps "TTOption" and "TrueTypeFont" consistent, changing the one named as target to suit the
// other.
bool CModifyDevmode::SyncTrueTypeFontOption(const std::string& target) {
  if (target != "TTOption" && target != "TrueTypeFont") return false;
  // Must come before the reads below, so that the fonts' setting is derived from the forced
  // "Bitmap". With "SubDev" and "UsePrinterFont" held, the target then becomes "UseTrueTypeFont".
  if (target == "TrueTypeFont" && IsPclBitmapCountry()) SetOptionText("TTOption", "Bitmap");
  std::string ttOption;
  std::string trueType;
  if (FAILED(GetOptionText("TTOption", ttOption)) || FAILED(GetOptionText("TrueTypeFont", trueType))) return false;
  const bool pclBitmapCountry = IsPclBitmapCountry();
  // The "TrueTypeFont" that goes with the handling held.
  const char* const forTTOption = ttOption != "SubDev"          ? "UseTrueTypeFont"
                                  : trueType == "UsePrinterFont" ? "UsePrinterFont"
                                                                 : "UseTrueTypeFontReplacePrinterFont";
  std::string value;
  if (target == "TTOption") {
    // A handling that agrees with the fonts' setting is the one chosen: the
    // fonts' setting names two handlings ("Download" and its outline and
    // bitmap forms all download), so deriving it back would lose the choice.
    if (!pclBitmapCountry && trueType == forTTOption) return true;
    // Reached when the two disagree or the country forces bitmaps. "Download" held with
    // "UseTrueTypeFontReplacePrinterFont" disagrees, since "Download" goes with "UseTrueTypeFont",
    // so the handling is derived anew.
    value = TTOptionForTrueTypeFont(trueType, pclBitmapCountry);
    if (value == ttOption) return true;
  } else {
    value = forTTOption;
    if (value == trueType) return true;
  }
  return SUCCEEDED(SetOptionText(target, value));
}

bool CModifyDevmode::SyncPaperSourceFields(const std::string& target) {
  std::string method;
  if (FAILED(GetOptionText("PaperTraySelectionMethod", method))) return false;
  if (method != "Application") return true;
  // The source is whichever of the two is not the target; a name other than "InputBin" is paired
  // with "InputBin".
  const std::string other = target == "InputBin" ? "DefaultSource" : "InputBin";
  std::string current;
  std::string source;
  if (FAILED(GetOptionText(target, current)) || FAILED(GetOptionText(other, source))) return false;
  if (current == source) return true;
  // "FormSource" is never copied into "InputBin"; leaving the tray as it is counts as success.
  if (target == "InputBin" && source == "FormSource") return true;
  return SUCCEEDED(SetOptionText(target, source));
}

bool CModifyDevmode::SyncIcmFields() {
  std::string icm;
  // The value read is not used. The read checks that the feature exists, and without it nothing is
  // written.
  if (FAILED(GetOptionText("ICMMethod", icm))) return false;
  std::string pdl;
  std::string graphics;
  std::string adjustment;
  std::string value = "None";
  // Both reads must succeed for the exception to apply, so an unreadable language or graphics mode
  // counts as not being this case and "System" remains possible.
  const bool rzlGeneral = SUCCEEDED(GetOptionText("PDLKind", pdl)) && pdl == "RZL" &&
                          SUCCEEDED(GetOptionText("GraphicsMode", graphics)) && graphics == "General";
  if (!rzlGeneral && SUCCEEDED(GetOptionText("ImageAdjustmentMode", adjustment)) && adjustment == "ICMAdjustment")
    value = "System";
  // Both writes are made before their results are combined, so the field bit is added even if the
  // method could not be written.
  const bool set = SUCCEEDED(SetOptionText("ICMMethod", value));
  const bool fields = ChangeDmFields(DM_ICMMETHOD, true);
  return set && fields;
}

// Reads, changes and writes back the whole mask, leaving the other bits alone. With "DMFields" 1,
// adding DM_SCALE (0x10) gives 0x11, and removing it gives 1 again. The casts keep the bit
// operations unsigned, while the accessors carry a LONG.
bool CModifyDevmode::ChangeDmFields(DWORD bits, bool add) {
  LONG fields = 0;
  if (FAILED(GetOptionInt("DMFields", fields))) return false;
  const DWORD changed = add ? (static_cast<DWORD>(fields) | bits) : (static_cast<DWORD>(fields) & ~bits);
  return SUCCEEDED(SetOptionInt("DMFields", static_cast<LONG>(changed)));
}

// Derives "ColorMode" from the plug-in's colour settings. An output colour that cannot be read
// counts as gray for the decision but is not written.
bool CModifyDevmode::SyncColorToDevmode() {
  std::string output;
  if (FAILED(GetOptionText("OutputColor", output))) output = "Gray";
  std::string limit;
  if (SUCCEEDED(GetOptionText("LimitColorMode", limit)) && limit == "On" && output != "Gray") {
    // The limit changes the stored output colour too, not just the mode. If that fails the rule
    // stops, so "ColorMode" is not written from a colour the limit forbids.
    if (FAILED(SetOptionText("OutputColor", "Gray"))) return false;
    output = "Gray";
  }
  std::string appColor;
  std::string mode;
  if (SUCCEEDED(GetOptionText("ApplicationSpecifyDmColor", appColor)) && appColor == "On") {
    mode = output == "Gray" ? "Mono" : "Color";
  } else {
    std::string halftone;
    // Without the application's colour, gray output alone does not mean "Mono": halftone printing
    // must be "Off" too. Gray with halftone "On" gives "Color".
    if (FAILED(GetOptionText("HalftonePrint", halftone))) return false;
    mode = output == "Gray" && halftone == "Off" ? "Mono" : "Color";
  }
  return SUCCEEDED(SetOptionText("ColorMode", mode));
}

bool CModifyDevmode::IsSetByPrintTicket() {
  std::string value;
  if (FAILED(GetOptionText("IsSetByPrintTicket", value))) value = "False";
  return value == "True";
}

// Lets the devmode's colour reach the plug-in's "OutputColor" when the settings allow it, and
// otherwise runs the opposite direction through SyncColorToDevmode().
bool CModifyDevmode::SyncColorFromDevmode() {
  std::string appColor;
  if (FAILED(GetOptionText("ApplicationSpecifyDmColor", appColor))) return SyncColorToDevmode();
  std::string limit;
  if (SUCCEEDED(GetOptionText("LimitColorMode", limit)) && limit == "On") {
    // The application's colour is switched off first, so that SyncColorToDevmode() takes its
    // halftone branch and does not follow the application's choice.
    if (FAILED(SetOptionText("ApplicationSpecifyDmColor", "Off"))) return false;
    return SyncColorToDevmode();
  }
  std::string output;
  std::string whenGray;
  LONG fields = 0;
  GetOptionText("OutputColor", output);
  const bool haveFields = SUCCEEDED(GetOptionInt("DMFields", fields));
  GetOptionText("AppSpecifiedColorWhenOutputColorGray", whenGray);
  // The devmode's colour counts only if DM_COLOR marks it as set. While the output is gray, the
  // application's colour and its permission for gray output must both be "On" as well.
  const bool readDmColor = haveFields && (static_cast<DWORD>(fields) & DM_COLOR) != 0 &&
                           ((appColor == "On" && whenGray == "On") || output != "Gray");
  // With the application's colour off the plug-in's settings win, unless a print ticket set the
  // devmode and its colour field is usable.
  if (appColor == "Off" && !(IsSetByPrintTicket() && readDmColor)) return SyncColorToDevmode();
  if (!readDmColor) return true;
  std::string mode;
  if (FAILED(GetOptionText("ColorMode", mode))) return true;
  if (mode == "Mono") return SUCCEEDED(SetOptionText("OutputColor", "Gray"));
  std::string colorSwitch;
  // Leaving gray needs a "ColorSwitch" of "Color" and leads to "Auto", not to "Color". In other
  // cases the output colour stays as it is, which is a success.
  if (mode == "Color" && output == "Gray" && SUCCEEDED(GetOptionText("ColorSwitch", colorSwitch)) &&
      colorSwitch == "Color")
    return SUCCEEDED(SetOptionText("OutputColor", "Auto"));
  return true;
}

bool CModifyDevmode::SyncZoomFields() {
  std::string zoom;
  if (FAILED(GetOptionText("ApplyZoomToApplication", zoom))) return false;
  return ChangeDmFields(DM_SCALE, zoom == "On");
}

bool CModifyDevmode::SyncCollateFields(IPrintCoreHelper* coreHelper, HANDLE printer) {
  std::string collate;
  if (FAILED(GetOptionText("Collate", collate))) return false;
  // With collating off, DM_COLLATE is left as it stands, not removed.
  if (collate == "Off") return true;
  std::string spooling;
  if (coreHelper != nullptr) {
    DEVMODEW* devmode = m_liteAccess != nullptr ? m_liteAccess->GetDevmode() : nullptr;
    PCSTR option = nullptr;
    // The size passed covers the public part and the driver's private data behind it. A failed
    // read here is no error: spooling just does not count as "True", and the cached capability may
    // still decide.
    if (devmode != nullptr &&
        SUCCEEDED(coreHelper->GetOption(devmode, devmode->dmSize + devmode->dmDriverExtra, "%MetafileSpooling",
                                        &option)) &&
        option != nullptr)
      spooling = option;
  } else if (FAILED(GetOptionText("MetafileSpool", spooling))) {
    return false;
  }
  if (spooling == "True") return true;
  DWORD cached = 0;
  if (printer != nullptr && ReadPrinterDataDword(printer, kCollateCapabilityKey, W("Result"), cached) && cached != 0)
    return true;
  // Neither spooling nor a cached capability supports collating, so the devmode stops announcing
  // the field.
  return ChangeDmFields(DM_COLLATE, false);
}

bool CModifyDevmode::SyncPagesPerSheetToCore() {
  // The booklet is chosen as the page layout or as booklet printing.
  std::string layout;
  std::string booklet;
  std::string option = "1";
  // A failed read of either setting just means no booklet by that route. A booklet wins over the
  // number, and "MultipleUp" is then not read.
  if ((SUCCEEDED(GetOptionText("PageLayout", layout)) && layout == "Booklet") ||
      (SUCCEEDED(GetOptionText("BookletLayout", booklet)) && booklet == "On")) {
    option = "Booklet";
  } else {
    std::string perSheet;
    if (FAILED(GetOptionText("MultipleUp", perSheet))) return false;
    std::vector<std::string> values;
    const HRESULT read = m_manager != nullptr
                             ? m_manager->GetOptionAttributeValues("MultipleUp", perSheet, "*DdmMap:", values)
                             : m_liteAccess != nullptr
                                   ? m_liteAccess->GetOptionAttributeValues("MultipleUp", perSheet, "*DdmMap:", values)
                                   : E_FAIL;
    if (FAILED(read) || values.empty()) return false;
    // Parsing and formatting again hands the core a plain decimal number whatever the form of the
    // attribute's text.
    option = std::to_string(ParseNumberString(values.front()));
  }
  return SUCCEEDED(SetOptionText("%PagePerSheet", option));
}

bool CModifyDevmode::SyncPaperSizeFields() {
  std::string paper;
  if (FAILED(GetOptionText("PaperSize", paper))) return false;
  std::string handling;
  LONG fields = 0;
  bool keep = false;
  if (SUCCEEDED(GetOptionText("ChangePaperInfoHandling", handling)) && handling == "On" &&
      SUCCEEDED(GetOptionInt("DMFields", fields))) {
    // The mask is taken before "PaperSize" is written and put back afterwards, so the result does
    // not depend on what that write does to "DMFields". A mask of 1 becomes 1 | 4 | 8 = 13, with
    // the length and width bits set.
    fields = static_cast<LONG>(static_cast<DWORD>(fields) | DM_PAPERLENGTH | DM_PAPERWIDTH);
    keep = true;
  }
  bool ok = SUCCEEDED(SetOptionText("PaperSize", paper));
  if (keep) ok &= SUCCEEDED(SetOptionInt("DMFields", fields));
  return ok;
}

// Writes the option back unchanged; what counts is the write itself, not a new value.
bool CModifyDevmode::ReapplyPaperSize() {
  std::string paper;
  return SUCCEEDED(GetOptionText("PaperSize", paper)) && SUCCEEDED(SetOptionText("PaperSize", paper));
}

// Answers true in every case, also when the paper is not "SpecifySize" or a write fails. Both
// sizes are read before either is written, so an unreadable one leaves the custom page untouched.
bool CModifyDevmode::SyncCustomPaperSize() {
  std::string paper;
  LONG length = 0;
  LONG width = 0;
  if (SUCCEEDED(GetOptionText("PaperSize", paper)) && paper == "SpecifySize" &&
      SUCCEEDED(GetOptionInt("PaperLength", length)) && SUCCEEDED(GetOptionInt("PaperWidth", width))) {
    SetOptionInt("CustomPageWidth", width);
    SetOptionInt("CustomPageLength", length);
  }
  return true;
}

// The paper number alone may be shared by several options, so the size decides between them; the
// first option that matches both is returned.
std::string CModifyDevmode::FindPaperSizeOption(WORD paperIndex) {
  if (m_manager == nullptr) return {};
  LONG length = 0;
  LONG width = 0;
  if (FAILED(GetOptionInt("PaperLength", length)) || FAILED(GetOptionInt("PaperWidth", width))) return {};
  std::vector<std::string> options;
  if (FAILED(Otpf::GetOptionNameVector(*m_manager, "PaperSize", options, 0))) return {};
  for (const std::string& option : options) {
    std::vector<std::string> ids;
    UINT32 id = 0;
    if (FAILED(m_manager->GetOptionAttributeValues("PaperSize", option, "FormID", ids)) || ids.empty() ||
        !ParseDecimalUInt(ids.front().c_str(), &id) || id != paperIndex)
      continue;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The attribute must hold two LONGs before it is copied. The copy uses memcpy because a byte
    // pointer promises no alignment.
    if (m_manager->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
        data == nullptr || size < 2 * sizeof(LONG))
      continue;
    LONG dimension[2] = {};
    std::memcpy(dimension, data, sizeof(dimension));
    // Width comes first in the attribute. Dividing by 100 turns its thousandths of a millimetre
    // into the tenths of the public fields, dropping the remainder: 210000 / 100 = 2100.
    if (dimension[0] / 100 == width && dimension[1] / 100 == length) return option;
  }
  return {};
}

}  // namespace Otpf
