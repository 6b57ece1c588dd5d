// The handler's customised defaults, locks and first-use settings.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pf/common/LocaleHelpers.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/devmode/ModifyDevmode.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

// Offsets into the private devmode's head, for steps that get the private devmode as plain bytes
// and test or clear a single byte of it.
constexpr DWORD kFreshDefaultAt = offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault);
constexpr DWORD kLetterLocaleAt = offsetof(OEM_PRIVATE_DEVMODE_HEAD, LetterLocale);

// Features whose customised default a fresh default receives, and those
// whose locked default every merge re-applies.
constexpr const char* kFirstUseList[] = {"PaperSize", "PaperType", "Resolution", "Duplex",     "Collate",
                                         "Orientation", "ColorMode", "InputBin", "AppZoomValue", "TTOption",
                                         "Copies",    "ICMMethod", "ICMIntent"};
constexpr const char* kLockedList[] = {"InputBin", "ColorMode", "TTOption", "PaperType"};
// Walked after either list above when the core is PostScript. "Orientation" is also in the
// first-use list, so a first use hands it to the core twice, with the same value.
constexpr const char* kPostScriptList[] = {"MetafileSpool", "MirroringImage", "NegativeImage",   "Orientation",
                                           "OutputPSFormat", "OutputPSLevel", "PageOrder",       "MultipleUp",
                                           "PSErrorHandler", "TTDownloadFormat", "ImageOrder"};
// Printer settings rather than document settings: ApplyCustomizedDefaults walks this list and sets
// them through the manager, not through the core helper.
constexpr const char* kPostScriptPrinterList[] = {
    "AddEuro",       "SendCtrlDAfter",      "SendCtrlDBefore",      "ConvertGraphicsTrueGray",
    "InstalledMemory", "JobTimeOut",        "MaxFontSizeAsBitmap",  "MinFontSizeAsOutline",
    "OutputProtocol", "UsedPSMemory",       "ConvertTextTrueGray",  "WaitTimeOut"};

// One option name with the print quality it stands for. The names are compared with regard to
// case, so "DPI600" and "dpi600" belong to different cores' tables.
struct ResolutionRow {
  const char* option;
  INT32 dpi;  // 0: leave the print quality alone
};
constexpr ResolutionRow kPsResolutions[] = {{"DPI600", 600}, {"DPI1200", 1200}};
// "Auto" has a row of its own so that it counts as known: it succeeds without a write, whereas a
// name missing from the table makes the mapping fail.
constexpr ResolutionRow kUniResolutions[] = {
    {"dpi200", 200}, {"dpi300", 300}, {"dpi600", 600}, {"dpi1200", 1200}, {"Auto", 0}};

// The byte count the core is told: the public part plus the private data behind it. A null devmode
// counts as 0 bytes.
DWORD DevmodeBytes(const DEVMODEW* devmode) {
  return devmode != nullptr ? static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra : 0;
}

// Hands one feature and option pair to the core and lets it resolve conflicts with other settings
// (the TRUE). The count written and the detailed result are dropped; callers go by the HRESULT. A
// missing helper or devmode is an ordinary failure, so callers reach their fallback.
HRESULT SetCoreOption(IPrintCoreHelper* coreHelper, DEVMODEW* devmode, const std::string& feature,
                      const std::string& option) {
  if (coreHelper == nullptr || devmode == nullptr) return E_FAIL;
  const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
  DWORD written = 0;
  DWORD result = 0;
  return coreHelper->SetOptions(devmode, DevmodeBytes(devmode), TRUE, &pair, 1, &written, &result);
}

// A "*DdmMap:" number: "0x" for hexadecimal, else decimal.
bool ParseDdmNumber(const std::string& text, unsigned long& number) {
  if (text.empty()) return false;
  // The size test keeps a bare "0x" out of the hexadecimal branch; read as decimal it stops at the
  // "x" and is refused below.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  number = std::strtoul(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // The whole text must be a number: at least one digit read and nothing left over. "0x101" gives
  // 257 and "260" gives 260, but "12a" is refused.
  return end != nullptr && *end == '\0' && end != text.c_str() + (hex ? 2 : 0);
}

// Leaves `value` as it was when the read failed or found nothing. Callers rely on this: they put
// the fallback in `value` first and ignore the answer.
bool FirstValue(HRESULT hr, const std::vector<std::string>& values, std::string& value) {
  if (FAILED(hr) || values.empty()) return false;
  value = values.front();
  return true;
}

// The "*DdmMap:" number of an option of the feature.
bool ReadDdmNumber(CDMLiteAccess* liteAccess, const std::string& feature, const std::string& option,
                   unsigned long& number) {
  // The text is parsed only when an attribute was found, so `number` keeps the caller's value when
  // there is none.
  std::vector<std::string> values;
  std::string ddm;
  return FirstValue(liteAccess->GetOptionAttributeValues(feature, option, "*DdmMap:", values), values, ddm) &&
         ParseDdmNumber(ddm, number);
}

// The intent with its field bit, so that the next merge keeps it.
void SetIcmIntent(DEVMODEW& devmode) {
  devmode.dmICMIntent = 1;
  devmode.dmFields |= DM_ICMINTENT;
}

// The helper a step is handed lives for that call only; the handler's light
// access, which outlives it, lets go of it when the step ends.
class CLentHelper {
 public:
  // Accepts null, so a step can create the guard before it has tested the access.
  explicit CLentHelper(CDMLiteAccess* access) : m_access(access) {}
  ~CLentHelper() {
    if (m_access != nullptr) m_access->SetCoreHelper(nullptr);
  }
  // Not copyable: the end of a copy would take the helper away while the step still uses it.
  CLentHelper(const CLentHelper&) = delete;
  CLentHelper& operator=(const CLentHelper&) = delete;

 private:
  CDMLiteAccess* m_access;
};

}  // namespace

// Makes the light access on the first call and keeps it for later ones, so the feature layouts are
// loaded once per handler. When creation fails nothing is kept, and the next call tries again.
CDMLiteAccess* CDevmodeHandler::PointLiteAccess(DEVMODEW* devmode, BYTE* privateDevmode,
                                                IPrintCoreHelper* coreHelper) {
  CDeviceDescription_PlugIn* description = BindDescription();
  if (m_liteAccess == nullptr) {
    m_liteAccess = CreateLiteAccess(description, devmode, privateDevmode);
    if (m_liteAccess == nullptr) return nullptr;
    // Devmodes and helper are in place before the layouts load, so the load already finds the
    // access pointed at this request's data.
    m_liteAccess->SetDevmodes(devmode, privateDevmode);
    m_liteAccess->SetCoreHelper(coreHelper);
    m_liteAccess->LoadFeatureLayouts(true);
  }
  // A kept access still points at the devmodes of the previous request and has lost its helper, so
  // both are set anew on each call.
  m_liteAccess->SetDevmodes(devmode, privateDevmode);
  m_liteAccess->SetCoreHelper(coreHelper);
  return m_liteAccess.get();
}

// Sends one feature's customised default to the core under the core's own names. When the core
// refuses, the default may go into the plug-in's feature instead. A feature that is not customised
// for this pass counts as success.
bool CDevmodeHandler::ApplyCustomizedDefaultToCore(CDMLiteAccess* liteAccess, const std::string& name,
                                                   IPrintCoreHelper* coreHelper, bool firstUse,
                                                   bool postScriptList) {
  if (liteAccess == nullptr) return false;
  const bool postScript = GetCoreKind() == kCoreKindPostScript;
  // Under Unidrv the tray's customisation is looked up as "DefaultSource"; from here on `feature`
  // is the plug-in's name and `coreFeature` the core's.
  const std::string feature = !postScript && name == "InputBin" ? "DefaultSource" : name;
  if (!CCustomizeInfo::IsFeatureCustomized(feature, liteAccess, firstUse)) return true;
  std::string option;
  // Marked as customised but without a default to apply: reported as a failure, and neither the
  // core nor the plug-in's feature is touched.
  if (!CCustomizeInfo(nullptr, liteAccess).GetCustomizedDefault(feature, option)) return false;

  const std::string mapKeyword = postScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  std::vector<std::string> values;
  // Without a keyword map the plug-in's own names go to the core unchanged.
  std::string coreFeature = feature;
  FirstValue(liteAccess->GetFeatureAttributeValues(feature, mapKeyword, values), values, coreFeature);
  std::string coreOption = option;
  // Emptied because a reader may append: the feature's keyword would otherwise stay in front and
  // be taken for the option's.
  values.clear();
  FirstValue(liteAccess->GetOptionAttributeValues(feature, option, mapKeyword, values), values, coreOption);
  // Two PostScript features have fixed core names that override the keyword map. "MultipleUp" also
  // sends a number in place of a name: option "Up4" with "0x4" in its "*DdmMap:" becomes
  // "%PagePerSheet" = "4". Without a number the mapped name stays.
  if (postScript && feature == "MultipleUp") {
    coreFeature = "%PagePerSheet";
    unsigned long number = 0;
    if (ReadDdmNumber(liteAccess, feature, option, number)) coreOption = std::to_string(number);
  } else if (postScript && feature == "InputBin") {
    // Replaces just the feature's name; the option still comes from the keyword map, so "Tray2"
    // mapped to "Upper" is sent as "InputSlot" = "Upper".
    coreFeature = "InputSlot";
  }

  DEVMODEW* devmode = liteAccess->GetDevmode();
  if (SUCCEEDED(SetCoreOption(coreHelper, devmode, coreFeature, coreOption))) return true;

  std::string value = coreOption;
  unsigned long number = 0;
  // For a tray the fallback stores the device number: "DefaultSource" mapped to "InputBin", with
  // "260" for its option, is written as "260".
  if (coreFeature == "InputBin" && ReadDdmNumber(liteAccess, feature, coreOption, number))
    value = std::to_string(number);
  // The core refused: a paper type or tray it does not know is not forced
  // into the plug-in's own feature.
  if (feature == "PaperType" || coreFeature == "InputSlot" || postScriptList) return false;
  // The fallback writes under the plug-in's feature name, not the core's.
  return SUCCEEDED(liteAccess->SetOptionText(feature, value));
}

// Carries a customised resolution over to the numeric print quality and y-resolution. It reads the
// option now set in the devmode, not the customised default, so it has to run after the defaults
// have been applied.
bool CDevmodeHandler::MapResolutionToPrintQuality(CDMLiteAccess* liteAccess, bool firstUse) {
  if (liteAccess == nullptr) return false;
  const bool postScript = GetCoreKind() == kCoreKindPostScript;
  const std::string feature = postScript ? "Resolution" : "DriverResolution";
  if (!CCustomizeInfo::IsFeatureCustomized(feature, liteAccess, firstUse)) return true;
  std::string option;
  // With no readable resolution there is nothing to map, which counts as success.
  if (FAILED(liteAccess->GetOptionText(feature, option))) return true;
  const ResolutionRow* found = nullptr;
  if (postScript) {
    for (const ResolutionRow& row : kPsResolutions)
      if (option == row.option) found = &row;
  } else {
    for (const ResolutionRow& row : kUniResolutions)
      if (option == row.option) found = &row;
  }
  if (found == nullptr) return false;
  if (found->dpi == 0) return true;
  // Both values are attempted even when the first write fails, and success needs both.
  const bool quality = SUCCEEDED(liteAccess->SetIntValue("PrintQuality", found->dpi));
  const bool yResolution = SUCCEEDED(liteAccess->SetIntValue("YResolution", found->dpi));
  return quality && yResolution;
}

// Runs the lists and the mappings for one pass. The results are gathered with &=, which evaluates
// its right side whatever came before: one refused feature makes the answer false but does not
// keep the later ones from being applied.
bool CDevmodeHandler::ApplyCustomizationRules(CDMLiteAccess* liteAccess, IPrintCoreHelper* coreHelper,
                                              bool firstUse) {
  bool ok = true;
  if (firstUse) {
    for (const char* feature : kFirstUseList)
      ok &= ApplyCustomizedDefaultToCore(liteAccess, feature, coreHelper, true, false);
  } else {
    for (const char* feature : kLockedList)
      ok &= ApplyCustomizedDefaultToCore(liteAccess, feature, coreHelper, false, false);
  }
  if (GetCoreKind() == kCoreKindPostScript) {
    for (const char* feature : kPostScriptList)
      ok &= ApplyCustomizedDefaultToCore(liteAccess, feature, coreHelper, firstUse, true);
    ok &= MapResolutionToPrintQuality(liteAccess, firstUse);
    return ok;
  }
  ok &= MapResolutionToPrintQuality(liteAccess, firstUse);
  if (CCustomizeInfo::IsFeatureCustomized("TrueTypeFont", liteAccess, firstUse))
    ok &= CModifyDevmode(nullptr, liteAccess, kCoreKindUnidrv).SyncTrueTypeFontOption("TTOption");
  return ok;
}

// Second pass for the tray under Unidrv, for printers whose trays are chosen by the application.
// It goes by the customisation of "InputBin" itself, where the general rules look at
// "DefaultSource".
bool CDevmodeHandler::ApplyPaperTrayDefaults(DEVMODEW* devmode, CDMLiteAccess* liteAccess,
                                             IPrintCoreHelper* coreHelper, bool firstUse) {
  if (GetCoreKind() == kCoreKindPostScript) return true;
  if (liteAccess == nullptr) return false;
  std::string method;
  if (FAILED(liteAccess->GetOptionText("PaperTraySelectionMethod", method)) || method != "Application") return true;
  CCustomizeInfo info(nullptr, liteAccess);
  CCustomizeState state;
  // On first use a customised default is enough; on later merges the tray must be fixed, so a
  // user's own choice survives an unlocked default.
  const WORD needed = firstUse ? CCustomizeState::kCustomizedDefault : CCustomizeState::kFixedToDefault;
  if (!info.GetCustomizeState("InputBin", state) || (state.GetState() & needed) == 0) return true;
  std::string option;
  if (!info.GetCustomizedDefault("InputBin", option)) return true;
  // Just S_OK ends the step here; another success code also goes on to write the device number.
  if (SetCoreOption(coreHelper, devmode, "InputBin", option) == S_OK) return true;
  unsigned long number = 0;
  if (!ReadDdmNumber(liteAccess, "InputBin", option, number)) return false;
  // The number is stored as such: "0x101" in the "*DdmMap:" becomes 257.
  return SUCCEEDED(liteAccess->SetIntValue("InputBin", static_cast<INT32>(number)));
}

// Translates the pre-configured duplex into the core's option. No setting and "None" both leave
// the core's duplex alone and succeed; a value other than the two edges is E_FAIL.
// "DuplexLongEdge" is "DuplexNoTumble" for PostScript and "VERTICAL" for Unidrv.
HRESULT CDevmodeHandler::MapDuplexFromPreConfig(DEVMODEW* devmode, IPrintCoreHelper* coreHelper) {
  std::string duplex;
  if (!CPreConfigInfo(m_printer).GetDefaultValue("Duplex", duplex) || duplex == "None") return S_OK;
  const bool postScript = GetCoreKind() == kCoreKindPostScript;
  std::string coreOption;
  if (duplex == "DuplexLongEdge")
    coreOption = postScript ? "DuplexNoTumble" : "VERTICAL";
  else if (duplex == "DuplexShortEdge")
    coreOption = postScript ? "DuplexTumble" : "HORIZONTAL";
  else
    return E_FAIL;
  return SetCoreOption(coreHelper, devmode, "Duplex", coreOption);
}

// Works on the light access kept by PointLiteAccess and does nothing before that has made one. It
// chooses a font handling for "PCL" when neither the customisation nor the pre-configuration has a
// say.
void CDevmodeHandler::MapPdlFontSettings(DEVMODEW*, BYTE* privateDevmode) {
  CDMLiteAccess* liteAccess = m_liteAccess.get();
  std::string pdl;
  if (liteAccess == nullptr || FAILED(liteAccess->GetOptionText("PDLKind", pdl)) || pdl != "PCL") return;
  // Read from the private devmode itself, so this step must run before ApplyFirstUseSettings
  // clears the byte.
  const bool fresh = privateDevmode != nullptr && privateDevmode[kFreshDefaultAt] != 0;
  if (liteAccess->IsCustomized() && CCustomizeInfo::IsFeatureCustomized("TrueTypeFont", liteAccess, fresh)) return;
  const CPreConfigInfo preConfig(m_printer);
  std::string value;
  if (preConfig.GetDefaultValue("TrueTypeFont", value) || preConfig.GetEnforcedValue("TrueTypeFont", value)) return;
  liteAccess->SetOptionText("TTOption", IsCyrillicOrGreekCountry() ? "Bitmap" : "SubDev");
}

// The order matters: locale paper, duplex and fonts come first, so that the customised defaults
// can override them, and the field synchronisation comes last to see the final settings.
HRESULT CDevmodeHandler::ApplyFirstUseSettings(DEVMODEW* devmode, BYTE* privateDevmode,
                                               IPrintCoreHelper* coreHelper) {
  if (devmode == nullptr || privateDevmode == nullptr) return E_INVALIDARG;
  CDMLiteAccess* liteAccess = PointLiteAccess(devmode, privateDevmode, coreHelper);
  if (liteAccess == nullptr) return E_FAIL;
  const CLentHelper lent(liteAccess);
  const bool postScript = GetCoreKind() == kCoreKindPostScript;
  // Taken once at the start, because the same answer steers the paper, the customisation pass and
  // the tray pass.
  const bool fresh = privateDevmode[kFreshDefaultAt] != 0;
  if (fresh) {
    const std::string paper = privateDevmode[kLetterLocaleAt] != 0 ? "Letter" : "A4";
    std::string corePaper = paper;
    if (!postScript) {
      // A Unidrv core names its papers as its GPD does.
      std::vector<std::string> values;
      FirstValue(liteAccess->GetOptionAttributeValues("PaperSize", paper, "*GPDKeywordMap:", values), values,
                 corePaper);
    }
    // The answers of the core are not checked in this block: a refused paper or duplex leaves the
    // core's setting and the remaining steps still run.
    SetCoreOption(coreHelper, devmode, postScript ? "PageSize" : "PaperSize", corePaper);
    MapDuplexFromPreConfig(devmode, coreHelper);
    MapPdlFontSettings(devmode, privateDevmode);
    if (postScript)
      SetCoreOption(coreHelper, devmode, "%MetafileSpooling", "False");
    else
      SetIcmIntent(*devmode);
  }
  if (liteAccess->IsCustomized()) {
    // The customised values are to change without altering which fields the devmode declares as
    // set, so the field bits are put back afterwards.
    const DWORD fields = devmode->dmFields;
    ApplyCustomizationRules(liteAccess, coreHelper, fresh);
    if (!postScript) ApplyPaperTrayDefaults(devmode, liteAccess, coreHelper, fresh);
    devmode->dmFields = fields;
  }
  CModifyDevmode modify(nullptr, liteAccess, GetCoreKind());
  if (postScript) {
    modify.SyncCollateFields(coreHelper, m_printer);
  } else {
    modify.SyncIcmFields();
    modify.SyncZoomFields();
  }
  // Cleared at the end, which makes the first-use settings a one-time step. The early returns
  // above leave the byte set, so the next merge tries again.
  privateDevmode[kFreshDefaultAt] = 0;
  return S_OK;
}

// Re-applies the locked defaults alone, whatever the FreshDefault byte says. False also when there
// is no customisation to apply.
bool CDevmodeHandler::ApplyDriverCustomization(DEVMODEW* devmode, BYTE* privateDevmode,
                                               IPrintCoreHelper* coreHelper) {
  bool known = false;
  // Stops only when it is known that the driver is not customised; when that cannot be told, the
  // light access below decides.
  if (!CDriverCustomizeInfo(nullptr, nullptr, m_printer).IsCustomized(&known) && known) return false;
  CDMLiteAccess* liteAccess = PointLiteAccess(devmode, privateDevmode, coreHelper);
  const CLentHelper lent(liteAccess);
  if (liteAccess == nullptr || !liteAccess->IsCustomized()) return false;
  bool result = ApplyCustomizationRules(liteAccess, coreHelper, false);
  if (GetCoreKind() != kCoreKindPostScript) result = ApplyPaperTrayDefaults(devmode, liteAccess, coreHelper, false);
  return result;
}

// Goes through the manager and needs no devmode. Another core, no manager or no customisation
// means nothing to do and is success.
bool CDevmodeHandler::ApplyCustomizedDefaults(IDeviceModelMgr* manager) {
  if (GetCoreKind() != kCoreKindPostScript || manager == nullptr || !manager->GetCustomizeState()) return true;
  CCustomizeInfo info(manager);
  bool result = true;
  for (const char* feature : kPostScriptPrinterList) {
    // A lock without a customised default passes this test as well; it is then skipped below if no
    // default can be read.
    if (!info.HasCustomizedDefault(feature) && !info.IsLocked(feature)) continue;
    std::string option;
    if (!info.GetCustomizedDefault(feature, option)) continue;
    result = SUCCEEDED(Otpf::SetOptionString(*manager, feature, option));
  }
  return result;
}

}  // namespace Otpf
