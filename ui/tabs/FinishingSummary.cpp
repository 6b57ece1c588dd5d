/*
 * Turns the current print settings into the lines of text in the summary box. BuildSummaryText
 * asks the line builders in a fixed order, and each reads its feature from the data manager, looks
 * up display names and reports whether its line belongs in the text. Staple and punch share
 * BuildPositionLine, while folding and Z-fold compose a title and a name themselves. The builders
 * keep no state between calls, so a changed setting shows up as soon as Update or
 * UpdateStateDisplay runs again.
 */
#include "ui/tabs/FinishingSummary.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DisplayServices.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The feature whose display name heads a folding type's line; any other
// type names its own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kFoldingTitles = {{
    {"BiFoldSingleInside", "BiFoldSingleTitle"},
    {"BiFoldSingleOutside", "BiFoldSingleTitle"},
    // Spelled so in the description.
    {"BiFoldMutiple", "BiFoldMultipleTitle"},
    {"BiFoldAndStapleMultiple", "BiFoldMultipleTitle"},
    {"CTriFoldSingleInside", "CTriFoldSingleTitle"},
    {"CTriFoldSingleOutside", "CTriFoldSingleTitle"},
    {"ZTriFoldSingleInside", "ZTriFoldSingleTitle"},
    {"ZTriFoldSingleOutside", "ZTriFoldSingleTitle"},
}};

// The comparison is exact and the first match wins. BiFoldSingleInside gives BiFoldSingleTitle,
// while a type without an entry, such as LetterFold, comes back unchanged and is then looked up as
// a feature of that name.
std::string FoldingTitleFeature(const std::string& type) {
  for (const auto& [option, title] : kFoldingTitles)
    if (type == option) return std::string(title);
  return type;
}

// A failed read counts as switched off. The option is filled by the read itself, so callers should
// use it only after a true result.
bool ReadSetOption(IDataMgr* dataMgr, const std::string& feature, const char* off, std::string& option) {
  return SUCCEEDED(dataMgr->GetOptionString(feature, option)) && option != off;
}

}  // namespace

// Turns the out parameter of GetOptionText into a return value, so that the builders can use it
// inside an expression.
WString CEditBox_FinishingSummary::Variant(const WString& text) {
  WString out;
  GetOptionText(out, text);
  return out;
}

// For StapleInMenu at Staple1 with 1Staple at TopLeft, the line becomes "1 staple:", CR LF, "Top
// left". A name that can't be found is left empty and the line still counts as shown; only an
// unset feature gives false.
bool CEditBox_FinishingSummary::BuildPositionLine(const std::string& feature, const char* none,
                                                  const std::string& positionFeature, WString& line) {
  std::string option;
  if (!ReadSetOption(m_dataMgr, feature, none, option)) return false;
  WString name;
  if (!GetOptionDisplayNameString(*m_dataMgr, feature, option, name)) name.clear();
  line = Variant(name);
  // The position needs the exact option "False" here; with another value the line ends after the
  // name, without the colon.
  if (!IsFeatureOptionEqual(*m_dataMgr, "EnableMixSizePrint", "False")) return true;
  std::string position;
  WString text;
  if (FAILED(m_dataMgr->GetOptionString(positionFeature, position)) ||
      !GetOptionDisplayNameString(*m_dataMgr, positionFeature, position, text))
    text.clear();
  // Separators become line breaks and the mnemonic marks go, so "Left\nedge" takes two lines of
  // the box and "&Top left" reads "Top left".
  line += W(":\r\n") + RemoveMnemonics(ReplaceSeparatorsWithNewlines(Variant(text)));
  return true;
}

// The option is read here just to pick the position feature: Staple1 takes 1Staple, any other
// value 2Staple. "Off" also passes through this choice and is turned away by BuildPositionLine.
bool CEditBox_FinishingSummary::BuildStapleLine(WString& line) {
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString("StapleInMenu", option))) return false;
  return BuildPositionLine("StapleInMenu", "Off", option == "Staple1" ? "1Staple" : "2Staple", line);
}

// Punch holes have no position feature of their own here: they take the one for two staples, so
// both lines name the same edge.
bool CEditBox_FinishingSummary::BuildPunchLine(WString& line) {
  return BuildPositionLine("PunchHoleInMenu", "None", "2Staple", line);
}

// The title is the display name of a feature, the rest that of the chosen option: BiFoldMutiple
// gives "Bi-fold" from BiFoldMultipleTitle, then ": " and the option's own text.
bool CEditBox_FinishingSummary::BuildFoldingLine(WString& line) {
  std::string type;
  if (!ReadSetOption(m_dataMgr, "FoldingType", "Off", type)) return false;
  WString title;
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, FoldingTitleFeature(type), title)) title.clear();
  if (!GetOptionDisplayNameString(*m_dataMgr, "FoldingType", type, name)) name.clear();
  line = Variant(title) + W(": ") + RemoveMnemonics(Variant(name));
  return true;
}

// Unlike the staple line, this one starts with the feature's display name, not the option's, and
// puts the orientation on the same line.
bool CEditBox_FinishingSummary::BuildZFoldLine(WString& line) {
  std::string option;
  if (!ReadSetOption(m_dataMgr, "ZFoldHalfSheet", "Off", option)) return false;
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "ZFoldHalfSheet", name)) name.clear();
  line = RemoveMnemonics(Variant(name));
  if (!IsFeatureOptionEqual(*m_dataMgr, "EnableMixSizePrint", "False")) return true;
  std::string orientation;
  WString text;
  if (FAILED(m_dataMgr->GetOptionString("ZFoldHalfSheetOrientation", orientation)) ||
      !GetOptionDisplayNameString(*m_dataMgr, "ZFoldHalfSheetOrientation", orientation, text))
    text.clear();
  line += W(": ") + RemoveMnemonics(Variant(text));
  return true;
}

// No value of Collate counts as off, so this returns true even when the read fails, and the name
// is then empty.
bool CEditBox_FinishingSummary::BuildCollateLine(WString& line) {
  std::string option;
  WString name;
  if (FAILED(m_dataMgr->GetOptionString("Collate", option)) ||
      !GetOptionDisplayNameString(*m_dataMgr, "Collate", option, name))
    name.clear();
  line = Variant(name);
  return true;
}

WString CEditBox_FinishingSummary::BuildSummaryText() {
  WString text;
  std::string jobType;
  // A fax job ends here with an empty text, whatever its finishing options say. A job type that
  // can't be read is treated as not a fax.
  if (SUCCEEDED(m_dataMgr->GetOptionString("JobType", jobType)) && jobType == "Fax") return text;
  // The line break goes in front of a line and only when text is already there, so skipped
  // builders leave no blank lines between the others.
  const auto append = [&text](bool built, const WString& line) {
    if (!built) return;
    if (!text.empty()) text += W("\r\n");
    text += line;
  };
  // One buffer serves all the builders. It is passed to append by reference, so append sees what
  // the builder just wrote, and each builder assigns it before adding to it, so nothing of the
  // previous line remains.
  WString line;
  append(BuildStapleLine(line), line);
  append(BuildPunchLine(line), line);
  append(BuildFoldingLine(line), line);
  append(BuildZFoldLine(line), line);
  append(BuildCollateLine(line), line);
  return text;
}

void CEditBox_FinishingSummary::UpdateStateDisplay() {
  SetWindowTextWhenChanged(m_window, BuildSummaryText());
  ApplyState();
}

LRESULT CEditBox_FinishingSummary::Update() {
  CEditBox_Summary::Update();
  UpdateStateDisplay();
  return 1;
}

void CEditBox_FinishingSummary::GetMenuName(std::string& name) {
  name = SummaryMenuName(m_dataMgr, m_dialog, "BTN_T003_SelectFinishing", "MN_SelectFinishing");
}

}  // namespace Otpf
