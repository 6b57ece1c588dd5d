/*
 * Turns the output options into PJL variables and job attributes, with one Write for each header
 * step. A Write first returns for the job kinds, and in some steps the page description language,
 * that it does not serve; then it reads its options and picks the words. Plain one-to-one choices
 * come from the small tables at the top, and choices that hang on several options are spelled out
 * in code. The steps pass nothing to each other.
 */
#include "pf/jcl/JclOutput.h"

#include <algorithm>
#include <array>
#include <list>

#include "pf/jcl/JclFinishing.h"

namespace Otpf {

namespace {

// Bins written as they are named, with the normal page order.
constexpr const char* kPlainBins[] = {
    "MAINTRAY", "MAINTRAY2", "MAINTRAY3", "FOLDERTRAY", "BOOKLETTRAY", "OUTBIN1",   "OUTBIN2",
    "OUTBIN3",  "OUTBIN4",   "OUTBIN5",   "OUTBIN6",    "OUTBIN7",     "OUTBIN8",   "OUTBIN9",
    "OUTBIN10", "OUTBIN101", "OUTBIN104", "OUTBIN107",
};
// The size is deduced from the list, so a bin added or lost by accident stops the build; change
// the number together with the list. "SIDETRAY" is not in it because its page order depends on a
// second option.
static_assert(std::size(kPlainBins) == 18);

constexpr std::array<JclOptionWord, 4> kFaceWords{{
    {"FaceUp", "UP"}, {"FaceDown", "DOWN"}, {"FaceDownReverse", "DOWN_REVERSE"}, {"FaceUpReverse", "UP_REVERSE"},
}};

constexpr std::array<JclOptionWord, 2> kTabDirectionWords{{
    {"Others", "OFF"}, {"TabStock", "LEFT"},
}};

constexpr std::array<JclOptionWord, 3> kNupOrientationWords{{
    {"Auto", "AUTO"}, {"Portrait", "PORTRAIT"}, {"Landscape", "LANDSCAPE"},
}};
constexpr std::array<JclOptionWord, 2> kOrientationWords{{
    {"Portrait", "PORTRAIT"}, {"Landscape", "LANDSCAPE"},
}};

}  // namespace

void EmitOutputBin::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string bin;
  if (!ReadOption("PJLOutputBin", bin)) return;
  // The bin is a std::string, so the search compares characters and not pointers. A bin that is
  // neither in the list nor "SIDETRAY" writes neither OUTBIN nor PODR.
  if (std::find(std::begin(kPlainBins), std::end(kPlainBins), bin) != std::end(kPlainBins)) {
    WriteSetVariable(out, "OUTBIN", bin, false);
    WriteJobAttribute(out, "PODR", "NORMAL");
  } else if (bin == "SIDETRAY") {
    // The side tray stacks face up: back to front needs the inverse order.
    WriteSetVariable(out, "OUTBIN", "SIDETRAY", false);
    WriteJobAttribute(out, "PODR", IsOption("PageOrder", "BackToFront") ? "INVERSE" : "NORMAL");
  }
}

void EmitCopies::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || GetJobKind() == kJclJobForm) return;
  std::string copies;
  std::string collate;
  // Both options are read before anything is written.
  if (!ReadOption("Copies", copies) || !ReadOption("PJLCollate", collate)) return;
  // With 3 copies, "Off" writes COPIES 3 and QTY 1. Any other value writes COPIES 1, and QTY 3 if
  // "DeviceCollate" is "True" or QTY 1 if it is not.
  if (collate == "Off") {
    WriteSetVariable(out, "COPIES", copies, false);
    WriteSetVariable(out, "QTY", "1", false);
    return;
  }
  std::string device;
  if (!ReadOption("DeviceCollate", device)) return;
  WriteSetVariable(out, "COPIES", "1", false);
  WriteSetVariable(out, "QTY", device == "True" ? copies : std::string("1"), false);
}

// The SP_CNST option answers first when it is "True"; otherwise the paper type is looked up in the
// macro's list. A macro that cannot be evaluated counts as yes, a type missing from its list as
// no.
bool EmitOutputFace::IsCoilPunchPaperType() const {
  if (IsOption("SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "True")) return true;
  // The bypass tray has a paper type of its own, used here for PCL XL and RZL only; PostScript and
  // an unknown kind take "PaperType" whatever the tray.
  const bool bypass = (m_pdlKind == kJclPdlPclXl || m_pdlKind == kJclPdlRzl) && IsOption("InputBin", "Bypass");
  std::string type;
  ReadOption(bypass ? "BypassPaperType" : "PaperType", type);
  std::list<std::string> types;
  if (!EvaluateMacro("@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", types)) return true;
  return std::find(types.begin(), types.end(), type) != types.end();
}

void EmitOutputFace::WriteAutoFace(std::string& out) {
  std::string punch;
  const bool coil = ReadOption("PunchHoleInMenu", punch) && (punch == "CoilPunch" || punch == "CoilPunchTab");
  // FACE is written either way. The paper type is looked at only for the two coil punch options,
  // as the second test is skipped when the first fails.
  WriteJobAttribute(out, "FACE", coil && IsCoilPunchPaperType() ? "UP" : "OFF");
}

void EmitOutputFace::Write(std::string& out) {
  if (IsFaxOrFormJob()) return;
  std::string face;
  if (!ReadOption("OutputOption", face)) return;
  if (face == "Auto")
    WriteAutoFace(out);
  else if (const char* word = FindJclWord(kFaceWords, face))
    WriteJobAttribute(out, "FACE", word);
}

void EmitTabDirection::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  WriteOptionWord(out, "InterposerPaperType", "TABD", kTabDirectionWords);
}

// Perfect binding takes precedence: its branch returns without looking at the fit and mixed-size
// options, so at most one MSDA is written.
void EmitMixedSizeDirection::Write(std::string& out) {
  if (GetJobKind() == kJclJobForm || !IsOption("pfsst_MixSizeSettingPattern", "Second")) return;
  if (IsOption("EnablePerfectBinding", "True")) {
    std::string binding;
    if (!ReadOption("BindingPosition", binding)) return;
    if (binding == "LeftBind" || binding == "TopBind")
      WriteJobAttribute(out, "MSDA", "ROTSEFLAND");
    else if (binding == "RightBind")
      WriteJobAttribute(out, "MSDA", "ROTLEFPORT");
    return;
  }
  std::string fit;
  std::string mixed;
  std::string bind;
  if (!ReadOption("FitToOrientation", fit) || !ReadOption("EnableMixSizePrint", mixed) ||
      !ReadOption("BindPosition", bind))
    return;
  // Turning needs both "On" and "True"; without either the word is OFF. With both, "Pattern2"
  // gives ROTLEFPORT, and a pattern not named here writes nothing.
  if (fit != "On" || mixed != "True")
    WriteJobAttribute(out, "MSDA", "OFF");
  else if (bind == "Pattern1")
    WriteJobAttribute(out, "MSDA", "ROTSEFLAND");
  else if (bind == "Pattern2")
    WriteJobAttribute(out, "MSDA", "ROTLEFPORT");
}

void EmitBookletLayout::Write(std::string& out) {
  if (GetJobKind() == kJclJobForm) return;
  std::string layout;
  if (!ReadOption("PageLayout", layout)) return;
  // Other layouts switch all three attributes off explicitly instead of leaving them out.
  if (layout != "Booklet") {
    WriteJobAttribute(out, "DIND", "OFF");
    WriteJobAttribute(out, "DIBB", "OFF");
    WriteJobAttribute(out, "DIBK", "OFF");
    return;
  }
  // The orientation comes from a different option on each side, and only the "NupOrientation"
  // table has an "Auto" row.
  if (m_pdlKind != kJclPdlPostScript)
    WriteOptionWord(out, "NupOrientation", "DIND", kNupOrientationWords);
  else
    WriteOptionWord(out, "Orientation", "DIND", kOrientationWords);
  WriteOptionWord(out, "BindEdge", "DIBB", kJclBindEdgeWords);
  WriteOptionWord(out, "Divide", "DIBK", kJclDivideWords);
}

}  // namespace Otpf
