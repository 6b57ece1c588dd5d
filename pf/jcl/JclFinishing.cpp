/*
 * Writes the job header lines for finishing and booklets, one Write for each line, from the
 * options currently chosen. Each Write first asks IsFinishingJob and leaves the text untouched
 * when the answer is no; BKSG, BKLT and BKDN then ask the shared booklet gate. After that a step
 * turns options into device words through a table, a branch or CFinishingPositionText. The Write
 * methods here set no members, so a step depends on the settings and not on what another step
 * wrote.
 */
#include "pf/jcl/JclFinishing.h"

#include <array>

#include "pf/jcl/JclFinishingPosition.h"

namespace Otpf {

namespace {

// Two options share BIFOLDMULTIOUTSIDE; the staple of BiFoldAndStapleMultiple shows in the STAPLE
// line instead, which becomes SADDLE.
constexpr std::array<JclOptionWord, 9> kFoldWords{{
    {"Off", "OFF"},
    {"BiFoldSingleInside", "BIFOLDINSIDE"},
    {"BiFoldSingleOutside", "BIFOLDOUTSIDE"},
    {"BiFoldMutiple", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldAndStapleMultiple", "BIFOLDMULTIOUTSIDE"},
    {"CTriFoldSingleInside", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingleOutside", "LETTERCFOLDOUTSIDE"},
    {"ZTriFoldSingleInside", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingleOutside", "LETTERZFOLDOUTSIDE"},
}};

// A finishing feature and the option it has when that finishing is off (also
// what an unreadable one counts as).
struct FinishingOff {
  const char* feature;
  const char* off;
};
// The resting option differs by feature: PunchHoleInMenu rests at None, so comparing it with Off
// would turn FINISH on for an unpunched job.
constexpr FinishingOff kFinishingOff[] = {
    {"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}, {"FoldingType", "Off"}, {"ZFoldHalfSheet", "Off"},
};

// The device's subset field holds two digits.
constexpr LONG kMaxSheetsPerSubset = 99;

}  // namespace

bool CJclFinishingEmitter::IsBookletGateOpen() const {
  std::string option;
  if (ReadOption("PageLayout", option) && option != "Booklet") return false;
  return !(ReadOption("BookletFinishing", option) && option == "Off");
}

void EmitFINISH::Write(std::string& out) {
  if (!IsFinishingJob()) return;
  std::string finisher;
  // An unreadable Finisher gives no line, while a readable None gives NONE.
  if (!ReadOption("Finisher", finisher)) return;
  bool used = false;
  if (finisher != "None") {
    for (const FinishingOff& row : kFinishingOff) {
      std::string option;
      if (ReadOption(row.feature, option) && option != row.off) used = true;
    }
  }
  WriteSetVariable(out, "FINISH", used ? "ON" : "NONE", false);
}

void EmitSTAPLE::Write(std::string& out) {
  if (!IsFinishingJob()) return;
  // Tested before the position, so a folded and stapled booklet gets SADDLE whatever StapleInMenu
  // says.
  if (IsOption("FoldingType", "BiFoldAndStapleMultiple")) {
    WriteSetVariable(out, "STAPLE", "SADDLE", false);
    return;
  }
  std::string word;
  if (CFinishingPositionText(m_manager).GetStapleLocation(word)) WriteSetVariable(out, "STAPLE", word, false);
}

void EmitFOLD::Write(std::string& out) {
  if (!IsFinishingJob()) return;
  std::string zfold;
  std::string orientation;
  // Both features must be readable; On with an orientation other than the two below falls through
  // to FoldingType.
  if (ReadOption("ZFoldHalfSheet", zfold) && ReadOption("ZFoldHalfSheetOrientation", orientation) &&
      zfold == "On") {
    if (orientation == "LeftBind") {
      WriteJobAttribute(out, "FOLD", "ZFOLDLEFT");
      return;
    }
    if (orientation == "RightBind") {
      WriteJobAttribute(out, "FOLD", "ZFOLDRIGHT");
      return;
    }
  }
  WriteOptionWord(out, "FoldingType", "FOLD", kFoldWords);
}

void EmitBKSG::Write(std::string& out) {
  if (!IsFinishingJob() || !IsBookletGateOpen()) return;
  WriteOptionWord(out, "BindEdge", "BKSG", kJclBindEdgeWords);
}

void EmitBKLT::Write(std::string& out) {
  if (!IsFinishingJob()) return;
  // A closed gate is reported here as OFF, where BKSG and BKDN write nothing.
  if (!IsBookletGateOpen()) {
    WriteJobAttribute(out, "BKLT", "OFF");
    return;
  }
  WriteOptionWord(out, "Divide", "BKLT", kJclDivideWords);
}

void EmitBKDN::Write(std::string& out) {
  if (!IsFinishingJob() || !IsBookletGateOpen()) return;
  std::string divide;
  if (!ReadOption("Divide", divide)) return;
  if (divide == "AutoSubsets") {
    // The option names its count after its last underscore ("Max_15").
    std::string maximum;
    if (!ReadOption("MaxBookletNumber", maximum)) return;
    const size_t underscore = maximum.rfind('_');
    if (underscore != std::string::npos) WriteJobAttribute(out, "BKDN", maximum.substr(underscore + 1));
  } else if (divide == "CustomSubsets") {
    LONG sheets = 0;
    // A count out of range is dropped, not clamped: 0 and 99 are written, 100 gives no line.
    if (ReadInt("SheetsPerSubsets", sheets) && sheets >= 0 && sheets <= kMaxSheetsPerSubset)
      WriteJobAttributeNumber(out, "BKDN", sheets);
  }
}

void EmitBKTP::Write(std::string& out) {
  if (!IsFinishingJob()) return;
  std::string option;
  // An unreadable PageLayout or Divide lets the step go on, but FoldingType must be readable and
  // name one of the two multiple folds.
  if (ReadOption("PageLayout", option) && option != "Booklet") return;
  if (ReadOption("Divide", option) && option != "AutoSubsets") return;
  if (!ReadOption("FoldingType", option) || (option != "BiFoldMutiple" && option != "BiFoldAndStapleMultiple"))
    return;
  // The count is optional: a null pointer means no line, so this test has to come before the
  // dereference.
  if (!m_subsetCount) return;
  WriteJobAttributeNumber(out, "BKTP", *m_subsetCount);
}

}  // namespace Otpf
