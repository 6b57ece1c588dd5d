/*
 * Brings a display's settings into a consistent state when it opens, and holds the read and write
 * helpers its checks share. Open loads stored values and device answers into the data manager, in
 * application mode then settles the features that mirror the public devmode, and only after that
 * runs the "OPEN" rules and the checks. The steps hand nothing to each other directly: they read
 * and set features of the data manager, so their order matters. Messages 113 and 114 are shown at
 * once, while message 16 is queued in m_children.
 */
#include "ui/display/DspBase.h"

#include <algorithm>
#include <utility>

#include <winnls.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterInfo.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/devmode/ModifyDevmode.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"
#include "pf/model/PaperInfo.h"
#include "pf/model/PreConfigQueries.h"
#include "ui/display/DisplayServices.h"

namespace Otpf {
namespace {

constexpr int kModeApplication = 3;

// The features that mirror the public devmode, put back to the
// application's values in its own document properties.
constexpr const char* kStringFeatures[] = {"PaperSize", "PaperType",    "Resolution", "Duplex",
                                           "Collate",   "Orientation",  "ColorMode",  "InputBin",
                                           "AppZoomValue", "TTOption", "ICMMethod",  "ICMIntent"};

// The queued message 16: shown, OK only, once the page is on the screen.
class CDeferredMessage16 : public CDspChild {
 public:
  explicit CDeferredMessage16(std::unique_ptr<CCstMessage_16> message) : m_message(std::move(message)) {}
  int Show() override { return m_message->Show(); }

 private:
  std::unique_ptr<CCstMessage_16> m_message;
};

WString StringModules(IDataMgr* dataMgr) {
  WString modules;
  dataMgr->GetResourceDlls("String", modules);
  return modules;
}

}  // namespace

// `dataMgr` must not be null, as the methods use it unchecked. `info` may be null: Open then does
// nothing, and RunOpenActions stops after the "AllProp" pairs.
CDspBase::CDspBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : m_info(info), m_dataMgr(dataMgr), m_name(std::move(name)), m_permission(permission) {}

CDspBase::~CDspBase() { DeleteChildren(); }

void CDspBase::DeleteChildren() { m_children.clear(); }

// Only the exact text "Off" turns tool tips off; an option that stays empty leaves them on.
bool CDspBase::UseToolTip() {
  std::string option;
  m_dataMgr->GetOptionString("pfsst_UseToolTip", option);
  return option != "Off";
}

// Clears first, so what the caller's string held before cannot pass for an answer when the result
// is ignored.
bool CDspBase::Read(const std::string& feature, std::string& option) {
  option.clear();
  return SUCCEEDED(m_dataMgr->GetOptionString(feature, option));
}

// False also when the feature cannot be read, so `!ReadIs(x, "On")` means "not known to be On",
// not "Off".
bool CDspBase::ReadIs(const std::string& feature, const char* option) {
  std::string value;
  return Read(feature, value) && value == option;
}

void CDspBase::Set(const std::string& feature, const std::string& option) {
  m_dataMgr->SetOptionString(feature, option);
}

// Without a listed default the feature keeps its current option.
void CDspBase::SetToFirstDefault(const std::string& feature) {
  std::vector<std::string> defaults;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) || defaults.empty()) return;
  Set(feature, defaults.front());
}

void CDspBase::ApplyPairs(const CFinalSolutionsInfo& solutions) {
  for (const FeatureOptionPair& pair : solutions.GetList()) Set(pair.feature, pair.option);
}

HANDLE CDspBase::Printer() { return m_dataMgr->GetPrinter(); }

void CDspBase::Open(bool once, HWND window) {
  // With `once`, a data manager whose save flag is set keeps its values; without it the whole
  // sequence runs again and loads over them.
  if (once && m_dataMgr->GetSaveFlag()) return;
  if (m_info == nullptr) return;
  m_info->window = window;
  const int mode = m_info->GetUIMode(window);
  HANDLE printer = Printer();
  const DeviceSettingServices services = GetDeviceSettingServices();
  if (services.removeStaleDocPropFiles) services.removeStaleDocPropFiles(printer);

  m_dataMgr->LoadPreservedValues(printer, static_cast<DWORD>(mode), true, 0);
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (manager != nullptr && manager->GetSwbInfo() != nullptr) manager->GetSwbInfo()->Load(printer, static_cast<DWORD>(mode));

  if (IsBidiCommunicationEnabled(*m_dataMgr) && services.createConfigurationQuery) {
    // Only brings the device's answers into the model; its result is not used.
    if (std::unique_ptr<CADCInfomationControl> query = services.createConfigurationQuery(m_parentWnd, *m_dataMgr)) {
      std::string result;
      query->Execute(3, result);
    }
  }
  if (manager != nullptr) {
    if (CForm* forms = CForm::Of(manager)) forms->Reload();
  }
  if (mode == kModeApplication) {
    if (manager != nullptr) {
      std::string pdl;
      // The last argument is 1 only for a "PS" language that could be read; a failed read gives 0,
      // like the other languages.
      CModifyDevmode devmode(manager, nullptr, Read("PDLKind", pdl) && pdl == "PS" ? 1 : 0);
      devmode.SyncPublicDevmodeFromFeatures();
    }
    ApplyStringFeatures();
  }
  RunOpenActions();
  CheckHeaderFooterLimit();
  ApplyDecimalSeparator();
}

void CDspBase::ApplyDecimalSeparator() {
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0);
  if (length <= 0) return;
  WString separator(static_cast<size_t>(length), 0);
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator.data(), length) <= 0) return;
  // The length counts the terminating null, 2 for ".", so the null is cut off before the size
  // test. A separator of more than one unit leaves "DecimalComma" as it was.
  separator.resize(static_cast<size_t>(length - 1));
  if (separator.size() != 1) return;
  const std::string narrow = pal::utf::ToUtf8(WStringView(separator));
  if (narrow.empty() || IsDBCSLeadByte(static_cast<BYTE>(narrow[0]))) return;
  SetOptionWide(*m_dataMgr, "DecimalComma", separator);
}

void CDspBase::RunOpenActions() {
  CFinalSolutionsInfo solutions;
  m_dataMgr->SearchFinalSolutions(0, 0, "AllProp", "OPEN", solutions);
  ApplyPairs(solutions);
  // Sheets of other kinds get only the "AllProp" pairs; everything below is for the document
  // sheet.
  if (m_info == nullptr || m_info->sheetKind != Otui::kSheetKindDocument) return;

  CheckJobTypeOnOpen();
  if (m_info->window != nullptr) PostMessageW(m_info->window, WM_APP + 2, 0, 0);
  CheckEcoOutputSizeOnOpen();
  CheckPaperSourceOnOpen();

  // Into the same record: a "DocProp" pair replaces the option of an
  // "AllProp" pair of the same feature.
  const bool found = m_dataMgr->SearchFinalSolutions(0, 0, "DocProp", "OPEN", solutions);
  // The pairs are applied unless the search failed and also marked the record as having no
  // solution. In that case none is applied, and the code below looks for a printer property as the
  // cause.
  if (found || !solutions.HasNoSolution()) {
    ApplyPairs(solutions);
  } else {
    bool due = false;
    IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
    CCustomizeInfo locked(manager);
    // Only locked features count here, and the first hit is enough. When none hits, the "DocProp"
    // opening itself is asked about; if that gives nothing either, no message appears and the
    // remaining checks still run.
    for (const FeatureOptionPair& pair : solutions.GetList()) {
      if (!locked.IsLocked(pair.feature)) continue;
      std::string value;
      Read(pair.feature, value);
      if (ChangesPrinterProperty(pair.feature, value)) {
        due = true;
        break;
      }
    }
    if (!due) due = ChangesPrinterProperty("DocProp", "OPEN");
    if (due) {
      CCstMessage_114 message(m_dataMgr, StringModules(m_dataMgr), m_parentWnd);
      message.Show();
      // Dialogs and nested sheets made later for this sheet come without
      // permission.
      m_info->permission = false;
      // Leaves out the passcode, margin and poster checks; Open still goes on with the header and
      // footer limit and the decimal separator.
      return;
    }
  }
  CheckSecurePasscodeOnOpen();
  CheckMarginsOnOpen();
  if (const DisplayServices display = GetDisplayServices(); display.checkPoster)
    display.checkPoster(*m_dataMgr, "DocProp", "OPEN");
}

// Sets no feature itself: it asks why `option` would be refused and looks for a printer property
// in the answer, first among the causes and, if none is there, among the switch values.
bool CDspBase::ChangesPrinterProperty(const std::string& feature, const std::string& option) {
  CWhyCstInfo why;
  m_dataMgr->CheckSelectionWithSwitchMap(0, 0, feature, option, why);
  std::vector<std::string> names;
  for (const WhyCstEntry& cause : why.GetCauses()) names.push_back(cause.name);
  if (HasPrinterPropertyFeature(names)) return true;
  names.clear();
  for (const WhyCstEntry& entry : why.GetSwitchValues()) names.push_back(entry.name);
  return HasPrinterPropertyFeature(names);
}

bool CDspBase::HasPrinterPropertyFeature(const std::vector<std::string>& features) {
  for (const std::string& feature : features) {
    std::vector<std::string> type;
    if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "*Featuretype:", type)) || type.empty() ||
        type.front() != "PRINTER_PROPERTY")
      continue;
    // These do not count although their type is PRINTER_PROPERTY; the loop goes on, so a later
    // feature in the list can still give true.
    if (feature.rfind("pfsst_", 0) == 0 || feature == "PDLKind") continue;
    return true;
  }
  return false;
}

void CDspBase::ApplyStringFeatures() {
  bool message113 = false;
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  for (const char* feature : kStringFeatures) {
    std::string current;
    if (!Read(feature, current)) continue;
    std::string fallback;
    if (!ResolveDefaultOption(feature, fallback) || current == fallback) continue;
    CWhyCstInfo why;
    m_dataMgr->CheckSelectionAndReset(0, 0, feature, current, why);
    // Action code 0 lets the current option stand. With any other code the feature goes back to
    // its default.
    if (why.GetActionCode() == 0) continue;
    // Set before the solutions are applied, so a pair for the same feature has the last word over
    // the default.
    Set(feature, fallback);
    CFinalSolutionsInfo solutions;
    if (m_dataMgr->SearchFinalSolutions(0, 0, feature, current, solutions))
      ApplyPairs(solutions);
    else if (manager != nullptr && manager->GetCustomizeState() && solutions.HasNoSolution())
      message113 = true;
  }
  // The flag gathers the failures of the whole loop, so the user sees one message however many
  // features had no solution.
  if (message113) {
    CCstMessage_113 message(m_dataMgr, StringModules(m_dataMgr), m_parentWnd);
    message.Show();
  }
}

// Takes the customized default if there is one, else the option in the printer's own devmode, else
// the first "DefaultOption" when the printer has no devmode. The chosen source is final: if it
// fails, the next is not tried, and ApplyStringFeatures then leaves the feature alone.
bool CDspBase::ResolveDefaultOption(const std::string& feature, std::string& option) {
  CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr());
  if (customize.HasCustomizedDefault(feature)) return customize.GetCustomizedDefault(feature, option);
  CPrinterInfo info(Printer(), 2);
  const PRINTER_INFO_2W* record = info.Load() ? info.As<PRINTER_INFO_2W>() : nullptr;
  if (record == nullptr || record->pDevMode == nullptr) {
    std::vector<std::string> defaults;
    // A failed look-up sets nothing.
    if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) || defaults.empty())
      return false;
    option = defaults.front();
    return true;
  }
  const DEVMODEW* devmode = record->pDevMode;
  const char* found = nullptr;
  // The size covers the public part and the driver's private data behind it: dmSize 220 with
  // dmDriverExtra 1000 makes 1220 bytes.
  if (FAILED(m_dataMgr->GetOptionFromDevmode(devmode, static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra,
                                             feature.c_str(), &found)) ||
      found == nullptr)
    return false;
  option = found;
  return true;
}

void CDspBase::CheckJobTypeOnOpen() {
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // A job type locked by the customization is left alone, so no change is offered for it.
  if (manager != nullptr && manager->GetCustomizeState() && CCustomizeInfo(manager).IsLocked("JobType")) return;
  const WString modules = StringModules(m_dataMgr);
  if (!IsSamplePrintWithOneCopy() && !IsJobTypeWithoutUserId()) return;
  // "JobType" is not changed here; the pair goes to the message, which is queued with it.
  CstPairList changes;
  changes.push_back(FeatureOptionPair{"JobType", "NormalPrint"});
  m_children.push_back(std::make_unique<CDeferredMessage16>(
      std::make_unique<CCstMessage_16>(m_dataMgr, modules, m_parentWnd, changes)));
}

bool CDspBase::IsSamplePrintWithOneCopy() {
  return ReadIs("PDLKind", "RZL") && ReadIs("JobType", "SamplePrint") && ReadIs("Copies", "1");
}

bool CDspBase::IsJobTypeWithoutUserId() {
  CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr());
  CPreConfigInfo preConfig(Printer());
  // When either job is locked, is the current customized default, or is the current default or
  // enforced value of the preconfiguration, the missing user ID is not reported. The loops test
  // both jobs, whichever is current.
  for (const char* job : {"SamplePrint", "SecurePrint"})
    if (customize.IsLockedTo("JobType", job)) return false;
  for (const char* job : {"SamplePrint", "SecurePrint"})
    if (customize.IsCurrentCustomizedDefault("JobType", job)) return false;
  for (const char* job : {"SamplePrint", "SecurePrint"})
    if (IsPreConfigDefaultCurrent(preConfig, "JobType", job, m_dataMgr) ||
        IsPreConfigEnforcedCurrent(preConfig, "JobType", job, m_dataMgr))
      return false;
  std::string job;
  std::string user;
  Read("SecurePrintUserID", user);
  return ReadIs("PDLKind", "RZL") && Read("JobType", job) && (job == "SamplePrint" || job == "SecurePrint") &&
         user.empty();
}

void CDspBase::CheckSecurePasscodeOnOpen() {
  if (!ReadIs("JobType", "SecurePrint")) return;
  WString passcode;
  GetOptionWide(*m_dataMgr, "SecurePrintPasscode", passcode);
  // With a minimum of 4, a passcode of 3 characters falls through to the reset; with a minimum of
  // 0 even an empty one passes.
  if (static_cast<int>(passcode.size()) >= GetMinPasscodeDigits(*m_dataMgr)) return;
  std::string enforced;
  // An enforced job type is kept whatever the passcode, even if the enforced value is another job.
  if (CPreConfigInfo(Printer()).GetEnforcedValue("JobType", enforced)) return;
  Set("JobType", "NormalPrint");
}

void CDspBase::CheckMarginsOnOpen() {
  std::string pdl;
  Read("PDLKind", pdl);
  // A language that cannot be read counts as not "PS" here and the check goes on;
  // CheckPaperSourceOnOpen returns in that case.
  if (pdl == "PS") return;
  const DisplayServices display = GetDisplayServices();
  if (!display.createMargins) return;
  std::unique_ptr<CMargins> margins = display.createMargins(*m_dataMgr);
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (!margins || manager == nullptr) return;
  for (int entry = 1; entry <= 6; ++entry) {
    std::string paper;
    if (!margins->GetPaperSize(paper, entry) || paper == "NotDefined") continue;
    LONG left = 0, top = 0, right = 0, bottom = 0;
    if (!margins->GetMargins(entry, left, top, right, bottom)) continue;
    const std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(manager, paper);
    if (!info) continue;
    // The paper in hundredths of its unit, rounded: margins that fill it
    // leave nothing to print on.
    const LONG width = (info->GetPaperWidth() + 50) / 100;
    const LONG height = (info->GetPaperHeight() + 50) / 100;
    // Equality counts as full: a width of 210000 becomes 2100, and margins of 1050 + 1050 leave 0.
    // One direction is enough to reset all four margins of the entry.
    if (width <= left + right || height <= top + bottom) margins->SetDefaultMargins(entry);
  }
}

void CDspBase::CheckPaperSourceOnOpen() {
  std::string pdl;
  if (!Read("PDLKind", pdl) || pdl == "PS") return;
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // Applies only when the sheet was opened as document properties; for other load events the input
  // bin stays.
  if (manager == nullptr || manager->GetEventKind() != kLoadDocumentProperties) return;
  if (!ReadIs("PaperTraySelectionMethod", "Application") || !ReadIs("DefaultSource", "FormSource")) return;
  Set("InputBin", "Auto");
}

void CDspBase::CheckEcoOutputSizeOnOpen() {
  std::string output;
  if (!ReadIs("PDLKind", "RZL") || !ReadIs("Sapwellor", "On") || !Read("OutputPaperSize", output)) return;
  std::vector<std::string> allowed;
  // Without a list from the macro nothing can be judged, so both settings stay as they are.
  if (!m_dataMgr->EvaluateMacro("@CM_OutputPaperSize_CanSelectPaperSize", "OutputPaperSize", allowed)) return;
  if (std::find(allowed.begin(), allowed.end(), output) == allowed.end()) {
    SetToFirstDefault("OutputPaperSize");
    Set("Sapwellor", "Off");
    return;
  }
  // The output then follows the paper, so "PaperSize" is tested instead. The sense turns round:
  // above, an option missing from the list is reset; below, one found in the list is.
  if (output != "SameAsPaperSize") return;
  allowed.clear();
  std::string paper;
  if (m_dataMgr->EvaluateMacro("@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType", "PaperSize", allowed) &&
      Read("PaperSize", paper) && std::find(allowed.begin(), allowed.end(), paper) != allowed.end())
    SetToFirstDefault("PaperSize");
}

void CDspBase::CheckHeaderFooterLimit() {
  std::string pdl;
  Read("PDLKind", pdl);
  if (pdl == "PS") return;
  bool fullAccess = false;
  CPrinterInfo info(Printer(), 1);
  // The access test needs the printer's name to open it a second time. If the record or the name
  // cannot be had, fullAccess stays false, the same as a refused open.
  if (info.Load() && info.As<PRINTER_INFO_1W>()->pName != nullptr) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    if (OpenPrinterW(info.As<PRINTER_INFO_1W>()->pName, &full, &defaults) && full != nullptr) {
      // Only the success of the open matters, so the handle is closed at once.
      ClosePrinter(full);
      fullAccess = true;
    }
  }
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  const bool application = manager != nullptr && manager->GetEventKind() == kLoadDocumentProperties;
  // With document properties the access does not matter; for other load events, a user with full
  // access is passed over. "IsEnableChangeHF" is only ever set to "True" here, and otherwise keeps
  // its value.
  if ((application || !fullAccess) && ReadIs("HeaderFooterLimit", "On")) Set("IsEnableChangeHF", "True");
}

}  // namespace Otpf
