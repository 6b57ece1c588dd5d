/*
 * Works out which output tray the current finishing settings lead to and proposes it as a single
 * "OutputBin" change. Both searches first take a snapshot of the settings in a FinisherState and
 * pass it to SelectOutputBin, which tries a mail box job, then the output method, then the
 * finisher kind's own rule; the first that settles the tray ends the choice. The job type and the
 * A finisher's paper settings are not in the snapshot and are read when needed. FindSolutions
 * proposes any differing tray, while FindRequiredSolutions also runs the selection on a copy
 * without finishing and asks the constraints whether the current tray may stay.
 */
#include "pf/constraint/CstHandler_OutputBin.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

struct NamedCode {
  const char* option;
  BYTE code;
};

// This code has no row in the mail box or kind tables, so an unlisted finisher keeps the center
// tray there. It is still not 0, so the "Top" method treats it as a finisher being present.
constexpr BYTE kOtherFinisher = 15;

constexpr NamedCode kFinisherKinds[] = {
    {"None", 0},       {"Light", 1},           {"BFinisher", 2},      {"CFinisher", 3},
    {"DFinisher", 4},  {"CFinisherBooklet", 5}, {"DFinisherFold", 6}, {"SBFinisher", 7},
    {"AFinisher", 10}, {"C3Finisher", 16},
};

// Mail bin N has code N + 2, so "MailBin7" is 9. Codes 0, 13 and 14 have no row in kMethodBins
// because their tray depends on other settings.
constexpr NamedCode kOutputMethods[] = {
    {"None", 0},      {"LargeStack", 1}, {"FaceUp", 2},    {"MailBin1", 3},  {"MailBin2", 4},
    {"MailBin3", 5},  {"MailBin4", 6},   {"MailBin5", 7},  {"MailBin6", 8},  {"MailBin7", 9},
    {"MailBin8", 10}, {"MailBin9", 11},  {"MailBin10", 12}, {"FaceDown", 13}, {"Top", 14},
    {"HCStack", 18},
};

// Output methods that name their bin outright.
struct MethodBin {
  BYTE method;
  const char* bin;
};
constexpr MethodBin kMethodBins[] = {
    {1, "FinisherTray"}, {2, "SideTray"},  {3, "MainBin1"},  {4, "MainBin2"},  {5, "MainBin3"},
    {6, "MainBin4"},     {7, "MainBin5"},  {8, "MainBin6"},  {9, "MainBin7"},  {10, "MainBin8"},
    {11, "MainBin9"},    {12, "MainBin10"}, {18, "HCSTray"},
};

// Jobs kept in the device's mail box leave by the finisher's own tray.
struct KindBin {
  BYTE kind;
  const char* bin;
};
constexpr KindBin kMailBoxBins[] = {
    {2, "CenterTrayALT"}, {3, "CenterTrayALT"}, {5, "CenterTrayALT"},
    {7, "CenterTrayALT"}, {16, "CenterTrayALT"}, {10, "FinisherTray"},
};

constexpr char kCenterTray[] = "CenterTray";

// Matches the whole text exactly. An unreadable setting arrives as an empty string, matches no row
// and gives `other`.
BYTE CodeOf(const std::string& option, const NamedCode* first, const NamedCode* last, BYTE other) {
  const NamedCode* found = std::find_if(first, last, [&](const NamedCode& row) { return option == row.option; });
  return found != last ? found->code : other;
}

// Code 11 is left out because fold and staple goes to the booklet tray, not to the tray for
// stapled sets.
bool IsStapled(const FinisherState& s) { return s.stapleCode != 0 && s.stapleCode != 11; }
bool IsPosterFoldAndStaple(const FinisherState& s) { return s.pageLayout == 2 && s.foldAndStaple; }

// The rules of the stapling, folding finishers, after their kind's own rule.
void ApplyFinishingRule(const FinisherState& s, std::string& bin) {
  // The order sets the priority: a plain staple wins over any fold, so staple code 3 with fold
  // mode 2 gives FinisherTray, not FoldTray. When no test holds, the tray chosen by the kind's
  // rule stays.
  if (IsStapled(s)) {
    bin = "FinisherTray";
  } else if (s.stapleCode == 11 || IsPosterFoldAndStaple(s)) {
    bin = "BookletTray";
  } else if (s.foldMode == 2 || s.foldMode == 3) {
    bin = "FoldTray";
  } else if (s.foldMode == 4 || s.foldMode == 5) {
    bin = "BookletTray";
  } else if ((s.finisherKind == 4 || s.finisherKind == 6) && s.offsetStacking) {
    // Offset comes last, so it moves only sets that are neither stapled nor folded by the modes
    // above. The C kinds are left out because their own rule weighs offset only for punched or
    // certain folded sheets.
    bin = "FinisherTray";
  }
}

// What the finisher kind decides; the center tray's global test and the
// A-finisher's paper rule come from the decorator.
struct KindContext {
  // A reference to the caller's state, so a context must not outlive it.
  const FinisherState& state;
  bool centerTrayDefault;
  std::string sbFinisherType;
};

using KindRule = void (*)(const KindContext&, std::string&);

void NoFinisherRule(const KindContext& c, std::string& bin) {
  const FinisherState& s = c.state;
  // The stacker is tested first and hides the inner tray. Since only "False" turns it off, an
  // unreadable "Stacker" without a finisher gives HCSTopTray.
  if (s.stacker) {
    bin = s.perfectBinding == 1 ? "PerfectBindingTray" : "HCSTopTray";
  } else if (s.innerOutputTray) {
    bin = "CenterTrayLower";
  }
}

void LightRule(const KindContext& c, std::string& bin) {
  const FinisherState& s = c.state;
  // Offset needs the finisher only when no catch tray does it: offset with a catch tray leaves the
  // center tray, offset without one gives FinisherTray.
  if (!IsStapled(s) && (!s.offsetStacking || s.offsetCatchTray)) return;
  bin = "FinisherTray";
}

void BFinisherRule(const KindContext& c, std::string& bin) {
  const FinisherState& s = c.state;
  bin = "CenterTrayALT";
  if (IsStapled(s) || (s.offsetStacking && !s.offsetCatchTray)) bin = "FinisherTray";
}

void CFinisherRule(const KindContext& c, std::string& bin) {
  const FinisherState& s = c.state;
  bin = c.centerTrayDefault ? "CenterTrayALT" : "TopTray";
  // Punched sheets never keep CenterTrayALT, even where the center tray is the default: they go to
  // FinisherTray with offset and to TopTray without.
  const char* punched = s.offsetStacking ? "FinisherTray" : "TopTray";
  if (s.punchCode != 0) bin = punched;
  if (s.finisherKind == 16 && (s.foldMode == 6 || s.foldMode == 1)) bin = punched;
  // Must run last, so that a staple or fold replaces the tray chosen for punching.
  ApplyFinishingRule(s, bin);
}

void DFinisherRule(const KindContext& c, std::string& bin) {
  const FinisherState& s = c.state;
  // Returns before the finishing rule, so a bound job keeps this tray even when a staple is set.
  if (s.perfectBinding == 1) {
    bin = "PerfectBindingTray";
    return;
  }
  // The stacker's tray is used only if nothing here rules it out. With a stacker and punch code 2,
  // coil punching gives HCSTopTray and other punching gives TopTray.
  const bool top = !s.stacker || (s.punchCode != 0 && s.coilPunch != 1) || s.foldMode == 1 || s.interposer;
  bin = top ? "TopTray" : "HCSTopTray";
  ApplyFinishingRule(s, bin);
}

void SBFinisherRule(const KindContext& c, std::string& bin) {
  const FinisherState& s = c.state;
  bin = "CenterTrayALT";
  // Any staple code counts here, 11 included, so fold and staple also ends in FinisherTray; this
  // kind has no booklet tray rule.
  if (s.punchCode != 0 || s.stapleCode != 0 || IsPosterFoldAndStaple(s) || s.foldMode == 4 || s.foldMode == 5) {
    bin = "FinisherTray";
  } else if (s.offsetStacking && (c.sbFinisherType == "USEFOROFFSET" || !s.offsetCatchTray)) {
    bin = "FinisherTray";
  }
}

struct KindRuleRow {
  BYTE kind;
  KindRule rule;
};
// Kind 10 is missing because SelectOutputBin answers it before the table is searched. Each kind
// has one row, so at most one rule runs.
constexpr KindRuleRow kKindRules[] = {
    {0, NoFinisherRule}, {1, LightRule},     {2, BFinisherRule}, {3, CFinisherRule},  {5, CFinisherRule},
    {16, CFinisherRule}, {4, DFinisherRule}, {6, DFinisherRule}, {7, SBFinisherRule},
};

// The interposer feeds covers or separators when one of these pairs holds,
// checked in order.
struct SettingPair {
  const char* feature;
  const char* option;
};
struct InterposerUse {
  SettingPair first;
  SettingPair second;  // empty feature: no second condition
};
constexpr InterposerUse kInterposerUses[] = {
    {{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}},
    {{"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}},
    {{"InsertSeparators", "On"}, {"SeparatorTray", "Interposer"}},
    {{"Separators", "Tray8"}, {"", ""}},
    {{"SP_CNST_6868", "True"}, {"", ""}},
};

}  // namespace

std::string CCstHandler_OutputBin::Read(const char* feature) {
  std::string option;
  // Clearing on failure makes every unreadable setting look the same to the comparisons: equal to
  // no option, different from all.
  if (m_manager == nullptr || m_manager->GetOptionString(feature, option) != S_OK) option.clear();
  return option;
}

bool CCstHandler_OutputBin::IsInterposerInUse() {
  return std::any_of(std::begin(kInterposerUses), std::end(kInterposerUses), [this](const InterposerUse& use) {
    if (Read(use.first.feature) != use.first.option) return false;
    return use.second.feature[0] == '\0' || Read(use.second.feature) == use.second.option;
  });
}

void CCstHandler_OutputBin::ReadFinisherState(FinisherState& state) {
  // An unreadable setting holds no value: "unless" tests then hold.
  state.finisherKind = CodeOf(Read("Finisher"), std::begin(kFinisherKinds), std::end(kFinisherKinds), kOtherFinisher);
  state.stacker = Read("Stacker") != "False";
  state.outputMethod =
      CodeOf(Read("OutputMethod"), std::begin(kOutputMethods), std::end(kOutputMethods), kOtherOutputMethod);
  state.offsetCatchTray = Read("OffsetCatchTray") == "True";
  state.offsetStacking = Read("OffsetStacking") != "None";
  state.stapleCode = GetStaplePositionCode(m_manager);
  const std::string layout = Read("PageLayout");
  // Only "None" gives 0; any other text, an empty one included, counts as layout 1.
  state.pageLayout = layout == "None" ? 0 : layout == "Poster" ? 2 : 1;
  state.foldAndStaple = Read("BookletFinishing") == "FoldAndStaple";
  state.punchCode = GetPunchPositionCode(m_manager);
  state.foldMode = GetFoldModeCode(m_manager);
  state.innerOutputTray = Read("InnerOutputTray") == "True";
  state.interposer = IsInterposerInUse();
  const std::string punch = Read("PunchHoleInMenu");
  state.coilPunch = punch == "CoilPunch" || punch == "CoilPunchTab" ? 1 : 0;
  state.perfectBinding = Read("EnablePerfectBinding") == "True" ? 1 : 0;
}

std::string CCstHandler_OutputBin::SelectForAFinisher() {
  if (Read("SideOutputTray") == "False") return "FinisherTray";
  // The paper that leaves the device decides whether the side tray takes it.
  std::string paperFeature;
  // Other languages leave the feature name empty; if no option can be read under that name, the
  // answer is FinisherTray.
  const std::string language = Read("PDLKind");
  if (language == "PCL") {
    paperFeature = Read("FitToNewPage") == "On" ? "OutputPaperSize" : "PaperSize";
  } else if (language == "RZL") {
    // "SameAsPaperSize" is not a size to look up in the list, so the paper size is read in its
    // place.
    paperFeature = Read("OutputPaperSize") == "SameAsPaperSize" ? "PaperSize" : "OutputPaperSize";
  }
  std::vector<std::string> fitting;
  if (!EvaluateMacro("@CM_PaperSize_All_CanOutput_OutputBin_AFinisher", paperFeature, fitting)) return "FinisherTray";
  std::string paper;
  if (m_manager == nullptr || m_manager->GetOptionString(paperFeature, paper) != S_OK) return "FinisherTray";
  // With a list of A4 and Letter, A4 gives FinisherTray and A3 gives SideTray.
  return std::find(fitting.begin(), fitting.end(), paper) != fitting.end() ? "FinisherTray" : "SideTray";
}

std::string CCstHandler_OutputBin::SelectOutputBin(const FinisherState& state) {
  std::string bin = kCenterTray;
  // Tested before the output method, so a mail box job ignores "FaceUp".
  if (Read("JobType") == "SaveToMailBox") {
    for (const KindBin& row : kMailBoxBins)
      if (row.kind == state.finisherKind) bin = row.bin;
    return bin;
  }
  for (const MethodBin& row : kMethodBins)
    if (row.method == state.outputMethod) return row.bin;
  switch (state.outputMethod) {
    case 13:
      if (state.finisherKind == 0 && state.innerOutputTray) bin = "CenterTrayUpper";
      return bin;
    case 14:
      if (state.finisherKind != 0) bin = "TopTray";
      return bin;
    case 0: break;
    // Takes in kOtherOutputMethod: an unlisted or unreadable method keeps the center tray and
    // skips the finisher rules.
    default: return bin;
  }
  if (state.finisherKind == 10) return SelectForAFinisher();
  KindContext context{state, false, {}};
  if (state.finisherKind == 3 || state.finisherKind == 5 || state.finisherKind == 16)
    context.centerTrayDefault = IsCenterTrayDefaultOutBin(m_manager);
  if (state.finisherKind == 7 && m_manager != nullptr &&
      Otpf::GetGlobalAttributeString(*m_manager, "*SBFinisherType:", context.sbFinisherType) != S_OK)
    context.sbFinisherType.clear();
  for (const KindRuleRow& row : kKindRules)
    if (row.kind == state.finisherKind) row.rule(context, bin);
  return bin;
}

bool CCstHandler_OutputBin::FindSolutions(ULONG_PTR, DWORD, const std::string&, const std::string&,
                                          CFinalSolutionsInfo& solutions) {
  FinisherState state;
  ReadFinisherState(state);
  std::string current;
  // An empty current value differs from every tray, so here an unreadable "OutputBin" still gets a
  // proposal.
  if (m_manager == nullptr || m_manager->GetOptionString("OutputBin", current) != S_OK) current.clear();
  const std::string bin = SelectOutputBin(state);
  if (bin != current) solutions.SetSolution("OutputBin", bin);
  return true;
}

}  // namespace Otpf

namespace Otpf {

bool CCstHandler_OutputBin::IsAllowedNow(const std::string& bin) {
  CWhyCstInfo why;
  // The verdict is read from the why record, not from the return value. Passing true for `clear`
  // keeps the trial out of the overlay that later checks use.
  CheckSelection(0, 0, "OutputBin", bin, why, true);
  const DWORD code = why.GetActionCode();
  return code != CST_NOTALLOW && code != CST_DIMOUT && code != CST_HIDE;
}

bool CCstHandler_OutputBin::RequiresOutputBin(const FinisherState& state, const std::string& bin) {
  // The job type is not part of the state, so the plain copy below would give the same tray and
  // hide the need for it.
  if (Read("JobType") == "SaveToMailBox") return true;
  // The same device without stapling, punching, folding, offset, binding,
  // interposer or output method.
  FinisherState plain = state;
  // Finisher, stacker and tray equipment stay as they are. A stapled Light job gives FinisherTray,
  // its plain copy CenterTray, so the tray is required. The page layout can stay too, as a poster
  // counts only together with foldAndStaple.
  plain.outputMethod = 0;
  plain.offsetStacking = false;
  plain.stapleCode = 0;
  plain.foldAndStaple = false;
  plain.punchCode = 0;
  plain.foldMode = 0;
  plain.interposer = false;
  plain.coilPunch = 0;
  plain.perfectBinding = 0;
  return SelectOutputBin(plain) != bin;
}

bool CCstHandler_OutputBin::FindRequiredSolutions(CFinalSolutionsInfo& solutions) {
  FinisherState state;
  ReadFinisherState(state);
  // A device without an output-bin setting has nothing to settle.
  const std::string current = Read("OutputBin");
  if (current.empty()) return true;
  const std::string bin = SelectOutputBin(state);
  if (bin == current) return true;
  // Both tests must pass for the current tray to stay; a tray that the constraints refuse is
  // replaced even when no finishing asks for it.
  if (IsAllowedNow(current) && !RequiresOutputBin(state, bin)) return true;
  solutions.SetSolution("OutputBin", bin);
  return true;
}

}  // namespace Otpf
