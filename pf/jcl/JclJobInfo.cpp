/*
 * Builds the job description that a PostScript header carries as comments. Write runs the steps in
 * a fixed order, and each step reads driver options through the emitter base, turns them into the
 * device's words and hands key and value to WriteJobInfoLine. A step that cannot read what it
 * needs leaves out its own key and the block goes on. The orientation key has the longest path:
 * NupClass feeds SheetOrientation, which feeds OrientationWord, whose result WriteOrientation
 * writes. The steps share no state beyond the output string and the option manager, but the job
 * type has to be read first because it decides which later keys are written.
 */
#include "pf/jcl/JclJobInfo.h"

#include <array>

#include "pf/common/TextHelpers.h"
#include "pf/jcl/JclFinishingPosition.h"

namespace Otpf {

namespace {

// Marks an orientation that could not be worked out. It stays inside this code: Rotated passes it
// through unchanged and WriteOrientation drops it.
constexpr const char* kUnknown = "UNKNOWN";

// "None" has no entry here; WriteNup turns a layout that is not found into "1".
constexpr std::array<JclOptionWord, 5> kNupWords = {
    {{"2Up", "2"}, {"4Up", "4"}, {"6Up", "6"}, {"9Up", "9"}, {"16Up", "16"}}};
// The six dual-colour choices share one word, so the second colour itself is not told. A readable
// value missing here becomes "UNICOLOR" in WriteColorMode.
constexpr std::array<JclOptionWord, 8> kColorModeWords = {{{"Auto", "COLOR"},
                                                           {"Gray", "GRAYSCALE"},
                                                           {"DualColorRed", "BICOLOR"},
                                                           {"DualColorGreen", "BICOLOR"},
                                                           {"DualColorBlue", "BICOLOR"},
                                                           {"DualColorCyan", "BICOLOR"},
                                                           {"DualColorMagenta", "BICOLOR"},
                                                           {"DualColorYellow", "BICOLOR"}}};
// Layouts with several rows and columns, where pages can run along rows or down columns in either
// direction; they use the four-word order table below, while "2Up" has its own with two.
constexpr const char* kLargerNup[] = {"4Up", "6Up", "8Up", "9Up", "16Up", "32Up"};
constexpr std::array<JclOptionWord, 2> kTwoUpOrderWords = {
    {{"Converse_Horz", "LEFTTOUP"}, {"Regular_Horz", "RIGHTTODOWN"}}};
constexpr std::array<JclOptionWord, 4> kLargerNupOrderWords = {{{"Regular_Horz", "RIGHTTHENDOWN"},
                                                                {"Regular_Vert", "DOWNTHENRIGHT"},
                                                                {"Converse_Horz", "LEFTTHENDOWN"},
                                                                {"Converse_Vert", "DOWNTHENLEFT"}}};
// Square grids (1, 4, 9 and 16 pages) leave the sheet in the orientation of its pages. A layout
// not listed here, such as 2 or 6 pages, is taken to turn the sheet.
constexpr const char* kKeptSheetNup[] = {"None", "4Up", "9Up", "16Up"};
// The option names the edge as seen on the page, the word names it on the portrait sheet.
// Landscape edges are therefore a quarter turn away: top becomes "LEFT", left "BOTTOM", bottom
// "RIGHT" and right "TOP".
constexpr std::array<JclOptionWord, 9> kBindMarginWords = {{{"NoShift", "OFF"},
                                                            {"Portrait_Left", "LEFT"},
                                                            {"Landscape_Top", "LEFT"},
                                                            {"Portrait_Right", "RIGHT"},
                                                            {"Landscape_Bottom", "RIGHT"},
                                                            {"Landscape_Right", "TOP"},
                                                            {"Portrait_Top", "TOP"},
                                                            {"Landscape_Left", "BOTTOM"},
                                                            {"Portrait_Bottom", "BOTTOM"}}};

// The value turned by a quarter: an image rotated with the page.
std::string Rotated(const std::string& word) {
  // The words swap in pairs, so turning twice gives the first word back. Any other word, the
  // unknown marker included, comes back as it was.
  if (word == "PORTRAIT") return "ROTATEDPORTRAIT";
  if (word == "ROTATEDPORTRAIT") return "PORTRAIT";
  if (word == "LANDSCAPE") return "ROTATEDLANDSCAPE";
  if (word == "ROTATEDLANDSCAPE") return "LANDSCAPE";
  return word;
}

}  // namespace

// Key "NUP" with value "4" becomes the comment text "OTJOBINFO NUP=4". The result is that of
// WriteComment; the steps below ignore it, so a refused line drops out without stopping the block.
bool EmitJobInfoComment::WriteJobInfoLine(std::string& out, std::string_view key, std::string_view value) {
  std::string text = "OTJOBINFO ";
  text.append(key).append("=").append(value);
  return WriteComment(out, text);
}

// The VERSION line goes out ahead of BEGIN, so it stands outside the BEGIN/END pair. Other
// page-description languages get no block at all.
void EmitJobInfoComment::Write(std::string& out) {
  if (m_pdlKind != kJclPdlPostScript) return;
  WriteJobInfoLine(out, "VERSION", "1.5.0");
  WriteComment(out, "OTJOBINFO BEGIN");
  WritePdlType(out);
  // Writes JOBTYPE and also yields the flag for both tests below. Fax and form jobs lose copies,
  // duplex, booklet, staple and punch, but keep colour mode and N-up.
  const bool skip = WriteJobType(out);
  if (!skip) {
    WriteCopies(out);
    WriteDuplexType(out);
  }
  WriteColorMode(out);
  WriteNup(out);
  if (!skip) {
    WriteBookletType(out);
    WriteStaple(out);
    WritePunch(out);
  }
  // With any other value the block goes straight to its END line.
  if (IsOption("pfsst_PJLJobInfoCommentExtention", "On")) {
    WriteNupOrder(out);
    WriteStaplePosition(out);
    WriteSaddleStaple(out);
    WritePunchPosition(out);
    WriteOrientation(out);
    WriteMixedSizeType(out);
    WriteBindMargin(out);
  }
  WriteComment(out, "OTJOBINFO END");
}

void EmitJobInfoComment::WritePdlType(std::string& out) {
  std::string level;
  if (ReadOption("OutputPSLevel", level)) WriteJobInfoLine(out, "PDLTYPE", "PDL[POSTSCRIPT]:VERSION[" + level + "]");
}

// When "JobType" does not read, no line is written and the job counts as a printed one, so the
// sheet keys still follow. Any value but "Fax" and "Form" is "PRINT".
bool EmitJobInfoComment::WriteJobType(std::string& out) {
  std::string option;
  if (!ReadOption("JobType", option)) return false;
  const char* word = option == "Fax" ? "DIRECTFAX" : option == "Form" ? "FORMREGISTRATION" : "PRINT";
  WriteJobInfoLine(out, "JOBTYPE", word);
  return option == "Fax" || option == "Form";
}

// Splits one copy count into whole-job and per-page repeats. For 3 copies: uncollated gives
// JOBCOPIES=1 and PAGECOPIES=3, collated by the device gives 3 and 1, and collated without the
// device gives 1 and 1. All three options must read, or neither key is written.
void EmitJobInfoComment::WriteCopies(std::string& out) {
  std::string copies, collate, deviceCollate;
  if (!ReadOption("Copies", copies) || !ReadOption("Collate", collate) || !ReadOption("DeviceCollate", deviceCollate))
    return;
  std::string jobCopies = "1";
  std::string pageCopies = "1";
  if (collate == "Off")
    pageCopies = copies;
  else if (deviceCollate == "True")
    jobCopies = copies;
  WriteJobInfoLine(out, "JOBCOPIES", jobCopies);
  WriteJobInfoLine(out, "PAGECOPIES", pageCopies);
}

// A booklet is folded across the short edge, so it is "TUMBLE" whatever "Duplex" says. Otherwise
// any value but "None" and "DuplexLongEdge" also ends as "TUMBLE".
void EmitJobInfoComment::WriteDuplexType(std::string& out) {
  if (IsOption("BookletLayout", "On")) {
    WriteJobInfoLine(out, "DUPLEXTYPE", "TUMBLE");
    return;
  }
  std::string duplex;
  if (!ReadOption("Duplex", duplex)) return;
  WriteJobInfoLine(out, "DUPLEXTYPE",
                   duplex == "None" ? "SIMPLEX" : duplex == "DuplexLongEdge" ? "DUPLEX" : "TUMBLE");
}

void EmitJobInfoComment::WriteColorMode(std::string& out) {
  std::string color;
  if (!ReadOption("OutputColor", color)) return;
  const char* word = FindJclWord(kColorModeWords, color);
  WriteJobInfoLine(out, "COLORMODE", word ? word : "UNICOLOR");
}

void EmitJobInfoComment::WriteNup(std::string& out) {
  std::string nup;
  if (!ReadOption("MultipleUp", nup)) return;
  const char* word = FindJclWord(kNupWords, nup);
  WriteJobInfoLine(out, "NUP", word ? word : "1");
}

void EmitJobInfoComment::WriteBookletType(std::string& out) {
  std::string layout;
  if (!ReadOption("PageLayout", layout)) return;
  if (layout != "Booklet") {
    WriteJobInfoLine(out, "BOOKLETTYPE", "TYPE[NOBOOKLET]");
    return;
  }
  std::string divide;
  // Without a readable "Divide" a booklet gets no BOOKLETTYPE line, not even the plain type.
  if (!ReadOption("Divide", divide)) return;
  std::string value;
  std::string option;
  if (divide == "AutoSubsets") {
    value = "TYPE[AUTODIVIDE]";
    if (ReadOption("MaxBookletNumber", option)) {
      // The number follows the last underscore: a value ending in "_15" adds ":THRESHOLD[15]". The
      // npos test matters because npos + 1 wraps to 0 and would put the whole option text into the
      // threshold.
      const size_t underscore = option.rfind('_');
      if (underscore != std::string::npos) value += ":THRESHOLD[" + option.substr(underscore + 1) + "]";
    }
  } else if (divide == "CustomSubsets") {
    value = "TYPE[MANUALDIVIDE]";
    if (ReadOption("SheetsPerSubsets", option)) value += ":THRESHOLD[" + option + "]";
  } else {
    value = "TYPE[NONEDIVIDE]";
  }
  WriteJobInfoLine(out, "BOOKLETTYPE", value);
}

void EmitJobInfoComment::WriteStaple(std::string& out) {
  std::string staple;
  if (ReadOption("StapleInMenu", staple)) WriteJobInfoLine(out, "STAPLE", staple == "Off" ? "OFF" : "ON");
}

void EmitJobInfoComment::WritePunch(std::string& out) {
  std::string punch;
  if (ReadOption("PunchHoleInMenu", punch)) WriteJobInfoLine(out, "PUNCH", punch == "None" ? "OFF" : "ON");
}

// A poster spreads one page over several sheets, so it has no page order. If "ImageOrder" does not
// read, the defaults equal the "Regular_Horz" entries. If it reads but has no word for the layout,
// such as "Regular_Vert" with "2Up", no line is written and the default is not used.
void EmitJobInfoComment::WriteNupOrder(std::string& out) {
  std::string nup;
  if (IsOption("PageLayout", "Poster") || !ReadOption("MultipleUp", nup)) return;
  const char* word = nullptr;
  std::string order;
  if (ReadOption("ImageOrder", order)) {
    if (nup == "2Up")
      word = FindJclWord(kTwoUpOrderWords, order);
    else if (IsOneOf(nup, kLargerNup))
      word = FindJclWord(kLargerNupOrderWords, order);
  } else if (nup == "2Up") {
    word = "RIGHTTODOWN";
  } else if (IsOneOf(nup, kLargerNup)) {
    word = "RIGHTTHENDOWN";
  }
  if (word) WriteJobInfoLine(out, "NUPEX", word);
}

// A failed lookup and the word "NONE" both leave the key out.
void EmitJobInfoComment::WriteStaplePosition(std::string& out) {
  std::string word;
  if (CFinishingPositionText(m_manager).GetStapleLocation(word) && word != "NONE")
    WriteJobInfoLine(out, "STAPLEEX", word);
}

void EmitJobInfoComment::WriteSaddleStaple(std::string& out) {
  std::string folding;
  if (ReadOption("FoldingType", folding))
    WriteJobInfoLine(out, "SADDLESTAPLE", folding == "BiFoldAndStapleMultiple" ? "ON" : "OFF");
}

// Holes and location make up one value, so both must be known before the line is written.
void EmitJobInfoComment::WritePunchPosition(std::string& out) {
  const CFinishingPositionText position(m_manager);
  std::string holes, location;
  if (!position.GetPunchHoles(holes) || !position.GetPunchLocation(location) || location == "NONE") return;
  WriteJobInfoLine(out, "PUNCHEX", "HOLES[" + holes + "]:LOCATION[" + location + "]");
}

// Class 0 keeps a failed read apart from a real layout, which lets SheetOrientation refuse to
// answer.
int EmitJobInfoComment::NupClass() const {
  std::string nup;
  if (!ReadOption("MultipleUp", nup)) return 0;
  return IsOneOf(nup, kKeptSheetNup) ? 1 : 2;
}

bool EmitJobInfoComment::SheetOrientation(std::string& orientation) const {
  std::string option;
  const int nupClass = NupClass();
  if (!ReadOption("Orientation", option) || nupClass == 0) return false;
  // Portrait pages 4-up (class 1) stay on a portrait sheet; portrait pages 2-up (class 2) need a
  // landscape one, and landscape pages 2-up a portrait one. Every other combination is reported as
  // "Landscape".
  const bool portrait = (option == "Portrait" && nupClass == 1) || (option == "Landscape" && nupClass == 2);
  orientation = portrait ? "Portrait" : "Landscape";
  return true;
}

// Chooses the word from the booklet, single-page or N-up case, then applies image rotation. In a
// booklet the fold turns the sheet and the binding edge picks which way: portrait pages 2-up give
// a "Landscape" base, and "LeftTop" makes that "ROTATEDPORTRAIT". A booklet with an unreadable
// base or edge returns unknown at once, before rotation.
std::string EmitJobInfoComment::OrientationWord() const {
  std::string word = kUnknown;
  std::string orientation;
  const bool singleUp = IsOption("MultipleUp", "None");
  if (IsOption("BookletLayout", "On")) {
    std::string base;
    const bool known = singleUp ? ReadOption("Orientation", base) : SheetOrientation(base);
    std::string edge;
    if (!known || !ReadOption("BindEdge", edge)) return word;
    if (edge == "LeftTop") {
      if (base == "Portrait") word = "LANDSCAPE";
      if (base == "Landscape") word = "ROTATEDPORTRAIT";
    } else if (edge == "RightBottom") {
      if (base == "Portrait") word = "ROTATEDLANDSCAPE";
      if (base == "Landscape") word = "PORTRAIT";
    }
  } else if (singleUp) {
    if (ReadOption("Orientation", orientation)) {
      if (orientation == "Portrait") word = "PORTRAIT";
      if (orientation == "Landscape") word = "LANDSCAPE";
    }
  } else if (SheetOrientation(orientation)) {
    word = orientation == "Portrait" ? "PORTRAIT" : "LANDSCAPE";
  }
  // The page orientation is read again here, replacing any sheet orientation left in the variable,
  // because "ImageRotation" is matched against the page. Portrait pages 2-up with rotation
  // "Portrait" go from "LANDSCAPE" to "ROTATEDLANDSCAPE".
  std::string rotation;
  if (ReadOption("Orientation", orientation) && ReadOption("ImageRotation", rotation) &&
      (rotation == "All" || ((orientation == "Portrait" || orientation == "Landscape") && rotation == orientation)))
    word = Rotated(word);
  return word;
}

void EmitJobInfoComment::WriteOrientation(std::string& out) {
  const std::string word = OrientationWord();
  if (word != kUnknown) WriteJobInfoLine(out, "ORIENTATION", word);
}

// Writes a line in every case, "NONE" when mixed sizes are not enabled. "TYPE2" needs both the
// second setting pattern and "FitToOrientation"; one alone gives "TYPE1".
void EmitJobInfoComment::WriteMixedSizeType(std::string& out) {
  const char* word = "NONE";
  if (IsOption("EnableMixSizePrint", "True"))
    word = IsOption("pfsst_MixSizeSettingPattern", "Second") && IsOption("FitToOrientation", "On") ? "TYPE2" : "TYPE1";
  WriteJobInfoLine(out, "MIXEDSIZETYPE", word);
}

void EmitJobInfoComment::WriteBindMargin(std::string& out) {
  std::string position;
  if (!ReadOption("MarginShiftPosition", position)) return;
  const char* word = FindJclWord(kBindMarginWords, position);
  std::string layout;
  // Must follow the table lookup, as it overrides the word found there, even for a position the
  // table lacks. If the layout does not read, the table's word stands.
  if (ReadOption("PageLayout", layout) && (layout == "Poster" || layout == "Booklet")) word = "OFF";
  if (word) WriteJobInfoLine(out, "BINDMARGIN", word);
}

}  // namespace Otpf
