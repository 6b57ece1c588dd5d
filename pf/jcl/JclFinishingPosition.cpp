/*
 * Turns the finishing settings into the words for punch holes, the punch edge and the staple
 * position. The three Get methods with a bool result clear the output, read the menu option first,
 * and report success by whether a word was left. Mixed-size jobs take their position from the
 * paper size, the fitting pattern and the orientation; other jobs look up the one-staple or
 * two-staple feature in a table. Settings are read through the manager at each question and
 * nothing is cached, so an answer follows the current options.
 */
#include "pf/jcl/JclFinishingPosition.h"

#include <array>

#include "pf/common/TextHelpers.h"
#include "pf/jcl/JclEmitter.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

// None has no row, so GetPunchHoles answers false for it, whereas GetPunchLocation answers NONE.
constexpr std::array<JclOptionWord, 5> kHoleWords{{
    {"2Hole", "TWO"}, {"3Hole", "THREE"}, {"4Hole", "FOUR"}, {"CoilPunch", "COIL"}, {"CoilPunchTab", "COIL"},
}};
// The punch edge follows the two-staple position.
constexpr std::array<JclOptionWord, 4> kPunchEdgeWords{{
    {"P_L_L_T", "LEFT"}, {"P_T_L_R", "TOP"}, {"P_B_L_L", "BOTTOM"}, {"P_R_L_B", "RIGHT"},
}};
constexpr std::array<JclOptionWord, 4> kStaple2Words{{
    {"P_L_L_T", "LEFTDUAL"}, {"P_T_L_R", "TOPDUAL"}, {"P_B_L_L", "BOTTOMDUAL"}, {"P_R_L_B", "RIGHTDUAL"},
}};
constexpr std::array<JclOptionWord, 4> kStaple4Words{{
    {"P_L_L_T", "LEFTQUAD"}, {"P_T_L_R", "TOPQUAD"}, {"P_B_L_L", "BOTTOMQUAD"}, {"P_R_L_B", "RIGHTQUAD"},
}};
// P_TL_L_TL is left out because its word depends on the sheet; GetStaple1Location handles it
// before looking here.
constexpr std::array<JclOptionWord, 4> kStaple1Words{{
    {"P_TL_L_TR", "TOPLEFT"}, {"P_BL_L_TL", "BOTTOMLEFT"}, {"P_TR_L_BR", "TOPRIGHT"}, {"P_BR_L_BL", "BOTTOMRIGHT"},
}};
// With mixed sizes, one of these puts punch holes on the left edge and, outside the fitted Second
// pattern, pairs or fours of staples too.
constexpr const char* kLargeMixSizes[] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
// N-up layouts that turn the sheet against the page.
constexpr const char* kTurningNup[] = {"2Up", "6Up", "8Up", "32Up"};

// An option without a row leaves `out` as it was, so the caller must have cleared it for a miss to
// show as empty.
template <size_t N>
void SetWord(std::string& out, const std::array<JclOptionWord, N>& table, const std::string& option) {
  if (const char* word = FindJclWord(table, option)) out = word;
}

}  // namespace

// A null manager counts as a failed read, which lets every query run without one. The option is
// cleared first so that a failure leaves no older value behind.
bool CFinishingPositionText::Read(const char* feature, std::string& option) const {
  option.clear();
  return m_manager && SUCCEEDED(m_manager->GetOptionString(feature, option));
}

bool CFinishingPositionText::Is(const char* feature, const char* option) const {
  std::string current;
  return Read(feature, current) && current == option;
}

bool CFinishingPositionText::IsSecondPatternFitted() const {
  return Is("pfsst_MixSizeSettingPattern", "Second") && Is("FitToOrientation", "On");
}

bool CFinishingPositionText::IsMixSizePrint() const { return Is("EnableMixSizePrint", "True"); }

bool CFinishingPositionText::IsLargeMixPair() const {
  std::string size;
  return Read("MixPageSize_RM", size) && IsOneOf(size, kLargeMixSizes);
}

// Starts from the page and flips for a turning N-up layout: Portrait with 2Up gives false,
// Landscape with 32Up gives true. An unreadable orientation counts as portrait before the flip.
bool CFinishingPositionText::IsSheetPortrait() const {
  std::string option;
  bool portrait = !Read("Orientation", option) || option == "Portrait";
  if (Read("MultipleUp", option) && IsOneOf(option, kTurningNup)) portrait = !portrait;
  return portrait;
}

bool CFinishingPositionText::GetPunchHoles(std::string& out) const {
  out.clear();
  std::string option;
  if (Read("PunchHoleInMenu", option)) SetWord(out, kHoleWords, option);
  return !out.empty();
}

bool CFinishingPositionText::GetPunchLocation(std::string& out) const {
  out.clear();
  std::string option;
  if (!Read("PunchHoleInMenu", option)) return false;
  if (option == "None") {
    out = "NONE";
    return true;
  }
  std::string size;
  // Without a readable size the mixed rules are skipped and the edge comes from 2Staple below.
  if (IsMixSizePrint() && Read("MixPageSize_RM", size)) {
    // The large pair is tested before the pattern, so A3 punches LEFT even when the Second pattern
    // is fitted.
    if (IsOneOf(size, kLargeMixSizes)) {
      out = "LEFT";
      return true;
    }
    if (IsSecondPatternFitted()) {
      out = "TOP";
      return true;
    }
    std::string orientation;
    if (Read("Orientation", orientation)) {
      out = orientation == "Portrait" ? "TOP" : "BOTTOM";
      return true;
    }
  }
  // Also reached by a mixed-size job with neither a large pair, a fitted pattern nor a readable
  // orientation.
  if (Read("2Staple", option)) SetWord(out, kPunchEdgeWords, option);
  return !out.empty();
}

bool CFinishingPositionText::GetStapleLocation(std::string& out) const {
  out.clear();
  std::string option;
  if (!Read("StapleInMenu", option)) return false;
  // Off is settled before the mixed-size settings are read, so they cannot turn it into a
  // position.
  if (option == "Off") {
    out = "NONE";
    return true;
  }
  // Mixed-size jobs do not consult 1Staple or 2Staple, even when those are set.
  if (IsMixSizePrint()) {
    // The fitted pattern comes before the staple count and handles whatever option is left,
    // Staple4 included.
    if (IsSecondPatternFitted())
      GetMixPatternStapleLocation(out, option);
    else if (option == "Staple1")
      GetMixStaple1Location(out);
    else if (option == "Staple2")
      GetMixStaple2Location(out);
    else if (option == "Staple4")
      GetMixStaple4Location(out);
  } else if (option == "Staple1") {
    GetStaple1Location(out);
  } else if (option == "Staple2") {
    GetStaple2Location(out);
  } else if (option == "Staple4") {
    GetStaple4Location(out);
  }
  return !out.empty();
}

void CFinishingPositionText::GetMixStaple1Location(std::string& out) const {
  std::string orientation;
  if (Read("Orientation", orientation)) out = orientation == "Portrait" ? "TOPLEFT" : "BOTTOMLEFT";
}

// A large pair needs no orientation. Otherwise an unreadable one leaves `out` empty, which makes
// GetStapleLocation answer false.
void CFinishingPositionText::GetMixStaple2Location(std::string& out) const {
  std::string orientation;
  if (IsLargeMixPair())
    out = "LEFTDUAL";
  else if (Read("Orientation", orientation))
    out = orientation == "Portrait" ? "TOPDUAL" : "BOTTOMDUAL";
}

void CFinishingPositionText::GetMixStaple4Location(std::string& out) const {
  std::string orientation;
  if (IsLargeMixPair())
    out = "LEFTQUAD";
  else if (Read("Orientation", orientation))
    out = orientation == "Portrait" ? "TOPQUAD" : "BOTTOMQUAD";
}

// For P_TL_L_TL, Portrait alone gives TOPLEFT, but Portrait with 2Up turns the sheet and gives
// BOTTOMLEFT. The other corners come from the table without regard to orientation.
void CFinishingPositionText::GetStaple1Location(std::string& out) const {
  std::string option;
  if (!Read("1Staple", option)) return;
  // The same corner in both orientations: where it lands depends on the sheet.
  if (option == "P_TL_L_TL")
    out = IsSheetPortrait() ? "TOPLEFT" : "BOTTOMLEFT";
  else
    SetWord(out, kStaple1Words, option);
}

void CFinishingPositionText::GetStaple2Location(std::string& out) const {
  std::string option;
  if (Read("2Staple", option)) SetWord(out, kStaple2Words, option);
}

void CFinishingPositionText::GetStaple4Location(std::string& out) const {
  // Four staples are placed along the edge that the two-staple feature names.
  std::string option;
  if (Read("2Staple", option)) SetWord(out, kStaple4Words, option);
}

// The bind position matters for one staple only; otherwise the size alone decides. Whatever is not
// Staple1 gets a DUAL word: Staple4 with Tabloid gives LEFTDUAL. An unreadable BindPosition is
// treated like any option other than Pattern1.
void CFinishingPositionText::GetMixPatternStapleLocation(std::string& out, const std::string& stapleOption) const {
  const bool pattern1 = Is("BindPosition", "Pattern1");
  const bool large = IsLargeMixPair();
  const bool one = stapleOption == "Staple1";
  if (pattern1)
    out = large ? (one ? "TOPLEFT" : "LEFTDUAL") : (one ? "TOPRIGHT" : "TOPDUAL");
  else
    out = large ? (one ? "BOTTOMLEFT" : "LEFTDUAL") : (one ? "TOPLEFT" : "TOPDUAL");
}

}  // namespace Otpf
