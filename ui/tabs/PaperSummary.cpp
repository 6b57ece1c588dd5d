/*
 * Builds the paper summary as plain text, line by line, from the job's current options and from
 * what the device reports in its trays. BuildSummaryText first refreshes m_sharedNames, which
 * GetTrayPaperSizeText later reads, so the tray texts depend on that call having run. It then
 * calls the line builders in display order; a builder that returns false adds nothing. Tray lines
 * turn a tray name into a device tray number through the m_inputBin holder before they can ask for
 * the paper. UpdateStateDisplay writes the result into the window.
 */
#include "ui/tabs/PaperSummary.h"

#include <algorithm>
#include <list>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/DspInfo.h"
#include "ui/display/PaperDisplayText.h"
#include "ui/display/DisplayServices.h"
#include "ui/common/MixedSizePair.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

constexpr UINT kMixedSizeLabel = 3038;
constexpr UINT kTrayLabel = 3039;
constexpr UINT kFrontCoverLabel = 3040;
constexpr UINT kBackCoverLabel = 3041;
constexpr UINT kSeparatorsLabel = 3042;
constexpr UINT kTransparencySeparatorsLabel = 3043;
constexpr UINT kAutomaticTrayText = 3044;
constexpr WCHAR kLineBreak[] = u"\r\n";

bool IsAutoTray(const std::string& tray) { return tray == "Auto" || tray == "Auto_Type_Color"; }

// A cover or separator switch: "Off", or "False" where the description
// spells its switch as a truth value.
bool IsSwitchOff(const std::string& value) { return value == "Off" || value == "False"; }

// A failed read gives an empty option and read = false. BuildCoverLine and
// BuildTransparencySeparatorLine need the flag, because an empty string is neither "Off" nor
// "None" and would otherwise count as switched on.
std::string ReadOption(IDataMgr* dataMgr, const std::string& feature, bool& read) {
  std::string option;
  read = SUCCEEDED(dataMgr->GetOptionString(feature, option));
  if (!read) option.clear();
  return option;
}

std::string ReadOption(IDataMgr* dataMgr, const std::string& feature) {
  bool read = false;
  return ReadOption(dataMgr, feature, read);
}

}  // namespace

CEditBox_PaperSummary::CEditBox_PaperSummary(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                             std::string name)
    : CEditBox_Summary(info, dataMgr, parent, std::move(name)),
      m_inputBin(CDspInfo::Create(dataMgr, "InputBin", nullptr)) {}

// Defined here, where DspInfo.h is included, because destroying the unique_ptr needs the complete
// CDspInfo.
CEditBox_PaperSummary::~CEditBox_PaperSummary() = default;

// Text pieces -------------------------------------------------------------------------------------

WString CEditBox_PaperSummary::Variant(const WString& text) {
  WString out;
  GetOptionText(out, text);
  return out;
}

WString CEditBox_PaperSummary::Label(UINT number) {
  WString text;
  if (!m_dataMgr->LoadDescriptionString(number, text)) text.clear();
  return RemoveMnemonics(Variant(text));
}

WString CEditBox_PaperSummary::CurrentOptionText(const std::string& feature, std::string* option) {
  const std::string value = ReadOption(m_dataMgr, feature);
  if (option != nullptr) *option = value;
  WString text;
  if (!GetOptionDisplayNameString(*m_dataMgr, feature, value, text)) text.clear();
  return Variant(text);
}

// The bracket texts bring their own spacing, such as " (" and ")", so callers add no blank before
// the result.
WString CEditBox_PaperSummary::Bracketed(const WString& text) {
  WString left;
  WString right;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "Parentheses_Left", left)) left.clear();
  if (!GetFeatureDisplayNameString(*m_dataMgr, "Parentheses_Right", right)) right.clear();
  return left + text + right;
}

void CEditBox_PaperSummary::AppendTabSequenceNumber(const std::string& option, WString& text) {
  if (option != "Tab1" && option != "Tab2" && option != "Tab3" && option != "Tab4") return;
  LONG number = 0;
  // A number that cannot be read is left out rather than shown stale.
  if (FAILED(GetOptionInt(*m_dataMgr, "NumberInSequence", number))) return;
  text += Bracketed(Utf8ToWide(std::to_string(number)));
}

// The device's paper -------------------------------------------------------------------------------

bool CEditBox_PaperSummary::GetTrayPaperSizeText(const std::string& feature, WString& text) {
  text.clear();
  std::string value;
  if (FAILED(m_dataMgr->GetOptionString(feature, value))) return false;
  // rfind with start 0 matches the prefix only at the beginning. A value such as
  // "*Size:210000,297000" carries its own width and length, so no option name is looked up for it.
  if (value.rfind("*Size:", 0) == 0) {
    long width = 0;
    long length = 0;
    return ParseCustomPaperSize(value, width, length) && FormatCustomPaperSize(width, length, text, m_dataMgr);
  }
  // Sizes listed in m_sharedNames keep their full names, so that two trays with different papers
  // of the same short name can be told apart.
  return GetTraySizeOptionText("PaperSize", value, text, m_dataMgr, m_sharedNames);
}

bool CEditBox_PaperSummary::GetTrayPaperTypeText(const std::string& feature, WString& text) {
  text.clear();
  std::string value;
  if (FAILED(m_dataMgr->GetOptionString(feature, value)) || value.empty()) return false;
  bool displayName = false;
  if (!GetTrayTypeOptionText("PaperType", value, text, m_dataMgr, &displayName)) return false;
  if (displayName) AppendTabSequenceNumber(value, text);
  return true;
}

bool CEditBox_PaperSummary::GetTrayPaperColorText(const std::string& feature, WString& text) {
  return GetPaperColorDisplayText(feature, text, m_dataMgr);
}

// Finds the device's number for the tray by counting the visible InputBin options ahead of it,
// then joins what is reported under that number. With Auto, Tray1, Tray2, Bypass, Tray2 is at
// position 2, two options stand ahead of it, and PaperSize_Tray2 is read. The leading Auto makes
// up for counting from zero.
bool CEditBox_PaperSummary::GetTrayPaperInfo(const std::string& tray, WString& text) {
  text.clear();
  if (!IsBidiCommunicationEnabled(*m_dataMgr)) return false;
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*m_dataMgr, "InputBin", options, 0))) return false;
  UINT position = 0;
  bool found = false;
  bool autoTypeColor = false;
  for (const std::string& option : options) {
    // Tested before the skip below, so the loop runs to the end of the list even after the tray is
    // found; only the position stops.
    if (option == "Auto_Type_Color") autoTypeColor = true;
    if (found) continue;
    if (option == tray)
      found = true;
    else
      ++position;
  }
  if (!found || !m_inputBin) return false;
  // The holder is refreshed before each count, since constraints can have hidden or shown trays
  // since the last one.
  m_inputBin->UpdateAll("InputBin");
  DWORD number = m_inputBin->CountVisibleOptions(position);
  // Auto_Type_Color is a second automatic choice and no tray: Tray2 after Auto, Auto_Type_Color
  // and Tray1 counts 3 and becomes 2. The test for zero keeps the unsigned number from wrapping.
  if (autoTypeColor && number > 0) --number;
  number = MapTrayIndexForComposition(m_dataMgr, number);
  if (number > kLargestReportedTray) return false;
  const std::string n = std::to_string(number);
  WString part;
  if (GetTrayPaperSizeText("PaperSize_Tray" + n, part)) text = part;
  // A piece that isn't reported is skipped together with its comma: without a size the text starts
  // with the colour.
  if (GetTrayPaperColorText("PaperColor_Tray" + n, part)) text += (text.empty() ? W("") : W(", ")) + part;
  if (GetTrayPaperTypeText("PaperType_Tray" + n, part)) text += (text.empty() ? W("") : W(", ")) + part;
  return !text.empty();
}

// Lines -------------------------------------------------------------------------------------------

bool CEditBox_PaperSummary::BuildFeatureLine(const std::string& feature, WString& line) {
  const std::string tray = ReadOption(m_dataMgr, "InputBin");
  if (feature == "PaperColor" && !IsAutoTray(tray)) return false;
  if (feature == "PaperType") {
    // On a "Printer", Tray2 gets a type line and Bypass doesn't, as the tray line names its type.
    // On another device a fixed tray gets none.
    const bool printer = ReadOption(m_dataMgr, "pfsst_DeviceType") == "Printer";
    // Built for an automatic tray, and for any tray but the bypass tray of
    // a printer.
    if (!IsAutoTray(tray) && !printer) return false;
    if (tray == "Bypass" && printer) return false;
  }
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, name)) name.clear();
  std::string option;
  WString value = CurrentOptionText(feature, &option);
  if (feature == "PaperType") AppendTabSequenceNumber(option, value);
  // Accelerator marks are removed from the name alone: "Paper &Size" becomes "Paper Size", while
  // an "&" in the value stays.
  line = RemoveMnemonics(Variant(name)) + W(": ") + value;
  return true;
}

bool CEditBox_PaperSummary::BuildMixedSizeLine(WString& line) {
  if (!IsFeatureOptionEqual(*m_dataMgr, "EnableMixSizePrint", "True")) return false;
  // The line is shown even if the size has no pair, then with nothing after the colon. A4 has the
  // pair A3, so the line names A3.
  line = Label(kMixedSizeLabel) + W(": ");
  std::string pair;
  WString name;
  if (GetMixedSizePairPaper(ReadOption(m_dataMgr, "PaperSize"), pair) &&
      GetOptionDisplayNameString(*m_dataMgr, "PaperSize", pair, name))
    line += Variant(name);
  return true;
}

void CEditBox_PaperSummary::AppendTrayWithPaper(const std::string& tray, const WString& name, WString& line) {
  line += name;
  WString info;
  if (GetTrayPaperInfo(tray, info)) line += Bracketed(info);
}

void CEditBox_PaperSummary::AppendBypassPaperType(const std::string& typeFeature, WString& line) {
  std::string option;
  WString type = CurrentOptionText(typeFeature, &option);
  AppendTabSequenceNumber(option, type);
  line += W(", ") + type;
}

bool CEditBox_PaperSummary::BuildTrayLine(WString& line) {
  const std::string tray = ReadOption(m_dataMgr, "InputBin");
  if (IsAutoTray(tray)) return false;
  WString name;
  if (!GetOptionDisplayNameString(*m_dataMgr, "InputBin", tray, name)) name.clear();
  if (tray == "Bypass") {
    // No label here: the line starts with the tray's name, as in "Bypass tray, Thin (52-63 gsm)".
    line = name;
    AppendBypassPaperType(ReadOption(m_dataMgr, "PDLKind") == "PS" ? "PaperType" : "BypassPaperType", line);
    return true;
  }
  line = Label(kTrayLabel) + W(": ");
  AppendTrayWithPaper(tray, name, line);
  return true;
}

bool CEditBox_PaperSummary::BuildCoverLine(const std::string& switchFeature, const std::string& trayFeature,
                                           UINT label, WString& line) {
  bool read = false;
  const std::string on = ReadOption(m_dataMgr, switchFeature, read);
  if (!read || IsSwitchOff(on)) return false;
  line = Label(label) + W(": ");
  std::string tray;
  const WString name = CurrentOptionText(trayFeature, &tray);
  if (tray == "Bypass") {
    line += name;
    AppendBypassPaperType("BypassPaperType", line);
  } else if (tray == "Interposer") {
    line += name;
    std::string type;
    const WString typeText = CurrentOptionText("InterposerPaperType", &type);
    // The interposer's type is named for tab stock alone, and without a tab number.
    if (type == "TabStock") line += W(", ") + typeText;
  } else {
    AppendTrayWithPaper(tray, name, line);
  }
  return true;
}

bool CEditBox_PaperSummary::BuildTransparencySeparatorLine(WString& line) {
  // A model without transparency separators shows no line for them.
  bool read = false;
  const std::string separators = ReadOption(m_dataMgr, "SeparatorOptions", read);
  if (!read || separators == "None") return false;
  line = Label(kTransparencySeparatorsLabel) + W(": ");
  std::string tray;
  const WString name = CurrentOptionText("OHPPaperTray", &tray);
  if (tray == "Auto") {
    line += Label(kAutomaticTrayText);
  } else if (tray == "Bypass") {
    line += name;
    AppendBypassPaperType(ReadOption(m_dataMgr, "PDLKind") == "PS" ? "OHPPaperType" : "BypassPaperType", line);
  } else {
    AppendTrayWithPaper(tray, name, line);
  }
  return true;
}

WString CEditBox_PaperSummary::BuildSummaryText() {
  CollectSharedTrayPaperNames(m_sharedNames, m_dataMgr);
  WString text;
  BuildFeatureLine("PaperSize", text);
  if (ReadOption(m_dataMgr, "JobType") == "Fax") return text;
  // `line` must stay a reference. The builder call and `line` are arguments of the same call,
  // whose order of evaluation is unspecified; a copy could be taken before the builder has written
  // it.
  const auto append = [&text](bool built, const WString& line) {
    if (built) text += kLineBreak + line;
  };
  // Shared by the builders, which assign to it before they append, so no text of an earlier line
  // remains.
  WString line;
  append(BuildMixedSizeLine(line), line);
  append(BuildFeatureLine("PaperColor", line), line);
  append(BuildFeatureLine("PaperType", line), line);
  append(BuildTrayLine(line), line);
  append(BuildCoverLine("AddFrontCover", "FrontCoverTray", kFrontCoverLabel, line), line);
  append(BuildCoverLine("AddBackCover", "BackCoverTray", kBackCoverLabel, line), line);
  append(BuildCoverLine("InsertSeparators", "SeparatorTray", kSeparatorsLabel, line), line);
  append(BuildTransparencySeparatorLine(line), line);
  return text;
}

// The control ---------------------------------------------------------------------------------------

void CEditBox_PaperSummary::UpdateStateDisplay() {
  SetWindowTextWhenChanged(m_window, BuildSummaryText());
  ApplyState();
}

LRESULT CEditBox_PaperSummary::Update() {
  CEditBox_Summary::Update();
  UpdateStateDisplay();
  return 1;
}

void CEditBox_PaperSummary::GetMenuName(std::string& name) {
  // The name is set in both cases, so a caller's earlier value does not survive.
  name = m_name == "EDT_T003_PaperSummary"
             ? SummaryMenuName(m_dataMgr, m_dialog, "BTN_T003_SelectPaper", "MN_SelectPaper")
             : std::string();
}

}  // namespace Otpf
