/*
 * Turns the paper type, tray and margin options into job attributes for the jobs that are not
 * PostScript. Each Write returns early for PostScript and for jobs it does not serve, reads its
 * option and looks the word up, and an option without a word leaves the attribute out. The bypass
 * and main paper types share one table through FindPaperTypeWord; the separator and input trays
 * share another through FindTray. No step hands anything to the next.
 */
#include "pf/jcl/JclPaper.h"

#include <array>

namespace Otpf {

namespace {

// Searched row by row; the first equal option gives the word.
constexpr std::array<JclOptionWord, 91> kPaperTypeWords{{
    {"None", "OFF"},
    {"Bond", "HIGHQUALITY"},
    {"BondBackside", "HIGHQUALITYREV"},
    {"FineThick2", "FINETHICK2"},
    {"Plain", "NORMAL"},
    {"PlainS1", "NORMALS1"},
    {"PlainBackside", "USED"},
    {"PlainBacksideS1", "USEDS1"},
    {"Recycled", "RECYCLE"},
    {"RecycledS1", "RECYCLES1"},
    {"RecycledBackside", "RECYCLEREV"},
    {"Thin", "THIN"},
    {"Thick1", "THICK"},
    {"Thick1Backside", "THICKSIDE2"},
    {"Thick1S1", "THICKS1"},
    {"Thick1A", "THICK1A"},
    {"Thick1ABackside", "THICK1AREV"},
    {"Thick1B", "THICK1B"},
    {"Thick1BBackside", "THICK1BREV"},
    {"Thick1C", "THICK1C"},
    {"Thick1CBackside", "THICK1CREV"},
    {"Thick1S", "THICK1S"},
    {"Thick1SBackside", "THICK1SREV"},
    {"Thick2", "SUPERTHICK"},
    {"Thick2Backside", "SUPERTHICKSIDE2"},
    {"Thick2S1", "SUPERTHICKS1"},
    {"Thick2A", "THICK2A"},
    {"Thick2ABackside", "THICK2AREV"},
    {"Thick2B", "THICK2B"},
    {"Thick2BBackside", "THICK2BREV"},
    {"Thick2C", "THICK2C"},
    {"Thick2CBackside", "THICK2CREV"},
    {"Thick2D", "THICK2D"},
    {"Thick2DBackside", "THICK2DREV"},
    {"Thick2S", "THICK2S"},
    {"Thick2SBackside", "THICK2SREV"},
    {"Thick3", "THICK3"},
    {"Thick3Backside", "THICK3REV"},
    {"Thick4", "THICK4"},
    {"Thick4Backside", "THICK4REV"},
    {"Thick_F", "THICK1FINISHER"},
    {"Thick_FA", "THICK1FINISHERA"},
    {"Thick_FB", "THICK1FINISHERB"},
    {"Thick_FC", "THICK1FINISHERC"},
    {"Thick_FS", "THICK1FINISHERS"},
    {"OHP", "TRANSPARENCY"},
    {"Punched", "PREPUNCHED"},
    {"PunchedThick1", "PREPUNCHEDTHICK1"},
    {"PunchedThick2", "PREPUNCHEDTHICK2"},
    {"PunchedThick3", "PREPUNCHEDTHICK3"},
    {"PunchedThick4", "PREPUNCHEDTHICK4"},
    {"LetterHead", "LETTERHEAD"},
    {"PrePrinted", "PREPRINTED"},
    {"Label", "LABELPAPER"},
    {"Label1", "LABELPAPER1"},
    {"Label2", "LABELPAPER2"},
    {"Label3", "LABELPAPER3"},
    {"Tab1", "TABTHICK1"},
    {"Tab2", "TABTHICK2"},
    {"Tab3", "TABTHICK3"},
    {"Tab4", "TABTHICK4"},
    {"Coated", "COATEDPAPER"},
    {"CoatedBackside", "COATEDPAPERREV"},
    {"Coated1", "COATEDPAPER"},
    {"Coated1Backside", "COATEDPAPERREV"},
    {"Coated1A", "COATEDPAPERA"},
    {"Coated1B", "COATEDPAPERB"},
    {"Coated2", "COATEDPAPER2"},
    {"Coated2Backside", "COATEDPAPER2REV"},
    {"Coated3", "COATEDPAPER3"},
    {"Coated3Backside", "COATEDPAPER3REV"},
    {"Coated_F", "COATING1FINISHER"},
    {"TackFilm", "TACKFILM"},
    {"Envelope", "ENVELOPE"},
    {"EnvelopeBackside", "ENVELOPEREV"},
    {"Hagaki", "POSTCARD"},
    {"HagakiBackside", "POSTCARDREV"},
    {"Glossy", "EXLUSTERPAPER"},
    {"GlossyBackside", "EXLUSTERPAPERREV"},
    {"Custom_PaperType01", "USER1"},
    {"Custom_PaperType02", "USER2"},
    {"Custom_PaperType03", "USER3"},
    {"Custom_PaperType04", "USER4"},
    {"Custom_PaperType05", "USER5"},
    {"Thin_PrePrinted", "PREPRINTEDTHIN"},
    {"Thick1_PrePrinted", "PREPRINTEDTHICK1"},
    {"Thick2_PrePrinted", "PREPRINTEDTHICK2"},
    {"PlainS1_PrePrinted", "PREPRINTEDS1"},
    {"Thick1S1_PrePrinted", "PREPRINTEDTHICK1S1"},
    {"Thick2S1_PrePrinted", "PREPRINTEDTHICK2S1"},
    {"Other", "OTHER"},
}};
// A string_view, so that comparing it with a row's const char* compares the characters.
constexpr std::string_view kEnvelopeBackside = "EnvelopeBackside";
// FindPaperTypeWord filters on this exact spelling. If the row were renamed, the filter would
// match nothing and the backside word would slip through, so exactly one row must carry the name.
static_assert([] {
  int rows = 0;
  for (const JclOptionWord& row : kPaperTypeWords) rows += kEnvelopeBackside == row.option;
  return rows == 1;
}());

// A tray option and its words as separator tray (SPRT) and input tray
// (INPT); null where the step writes nothing.
struct TrayWords {
  // The option is the search key and must not be null; only the two words may be.
  const char* option;
  const char* separator;
  const char* input;
};
// Several options can stand for one tray: "Tray3" and "Tray3HC" both give INTRAY3. "Tray5" and
// "Tray8" can hold separators but have no input word. The array size must match the rows, because
// a spare row would have a null option that FindTray cannot compare.
constexpr std::array<TrayWords, 16> kTrayWords{{
    {"NoSeparators", "NONE", nullptr},
    {"Tray1", "INTRAY1", "INTRAY1"},
    {"Tray2", "INTRAY2", "INTRAY2"},
    {"Tray3", "INTRAY3", "INTRAY3"},
    {"Tray3HC", "INTRAY3", "INTRAY3"},
    {"Tray4", "INTRAY4", "INTRAY4"},
    {"Tray4HC", "INTRAY4", "INTRAY4"},
    {"Tray5", "INTRAY5", nullptr},
    {"Tray6", "INTRAY6", "INTRAY6"},
    {"Tray6A3", "INTRAY6", "INTRAY6"},
    {"Tray6HCF2", "INTRAY6", "INTRAY6"},
    {"Tray6A3HCF35", "INTRAY6", "INTRAY6"},
    {"Tray6A3HCF31", "INTRAY6", "INTRAY6"},
    {"Tray7", "INTRAY7", "INTRAY7"},
    {"Tray7A3", "INTRAY7", "INTRAY7"},
    {"Tray8", "INTRAY8", nullptr},
}};

// Returns a row of the static table, which stays valid, or null for an unknown option. A row that
// is found can still have a null word, so callers test both.
const TrayWords* FindTray(std::string_view option) {
  for (const TrayWords& row : kTrayWords)
    if (option == row.option) return &row;
  return nullptr;
}

// A null word marks an option that is listed but has no word for this attribute.
constexpr std::array<JclOptionWord, 7> kSubstituteTrayWords{{
    {"Printer", "AUTO"},
    {"Display", "OFF"},
    {"BypassTray", "SMH"},
    {"Nearest", "NEAR2"},
    {"EqualNearest", nullptr},
    {"Larger", nullptr},
    {"EqualLarger", "BIG1"},
}};

}  // namespace

// The bypass step passes true and the main paper step false. Null means there is no word, and both
// callers then write nothing.
const char* FindPaperTypeWord(std::string_view option, bool withEnvelopeBackside) {
  // "EnvelopeBackside" gives ENVELOPEREV with true and null with false; "Envelope" gives ENVELOPE
  // either way.
  if (!withEnvelopeBackside && option == kEnvelopeBackside) return nullptr;
  return FindJclWord(kPaperTypeWords, option);
}

void EmitTRCH::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string bin;
  // Every bin other than "Auto" gives OFF. EmitINPT is the other half: it is silent for "Auto" and
  // names the tray otherwise.
  if (ReadOption("InputBin", bin)) WriteJobAttribute(out, "TRCH", bin == "Auto" ? "ON" : "OFF");
}

void EmitSPSE::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string shift;
  // A tab shift feeds from the bypass tray.
  if (ReadOption("TabMarginShift", shift) && shift != "NoShift") {
    // The same word that "BypassTray" has in the substitute table. The return keeps
    // "SubstituteTray" from writing a second SPSE.
    WriteJobAttribute(out, "SPSE", "SMH");
    return;
  }
  // Reached with "NoShift" and also when the tab shift cannot be read. "Nearest", for example,
  // gives NEAR2.
  WriteOptionWord(out, "SubstituteTray", "SPSE", kSubstituteTrayWords);
}

void EmitMSIP::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string type;
  if (!ReadOption("BypassPaperType", type)) return;
  if (const char* word = FindPaperTypeWord(type, true)) WriteJobAttribute(out, "MSIP", word);
}

void EmitAPSP::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  // A mailbox job gets OFF whatever its paper type is, so this test has to come before the option
  // is read. OFF is also the word for the paper type "None".
  if (GetJobKind() == kJclJobMailBox) {
    WriteJobAttribute(out, "APSP", "OFF");
    return;
  }
  std::string type;
  if (!ReadOption("PaperType", type)) return;
  if (const char* word = FindPaperTypeWord(type, false)) WriteJobAttribute(out, "APSP", word);
}

// Skips form jobs by their kind alone and does not call IsFaxOrFormJob as the other steps here do.
void EmitIEXT::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || GetJobKind() == kJclJobForm) return;
  std::string option;
  // Once "Margins" can be read it decides alone: a value other than the two named writes nothing,
  // and the tab shift is not consulted.
  if (ReadOption("Margins", option)) {
    if (option == "Standard")
      WriteJobAttribute(out, "IEXT", "STANDARD");
    else if (option == "None")
      WriteJobAttribute(out, "IEXT", "EXTEND");
    return;
  }
  // The fallback when "Margins" cannot be read: "NoShift" gives STANDARD, any other shift EXTEND.
  if (ReadOption("TabMarginShift", option)) WriteJobAttribute(out, "IEXT", option == "NoShift" ? "STANDARD" : "EXTEND");
}

void EmitSPRT::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string tray;
  if (!ReadOption("Separators", tray)) return;
  const TrayWords* row = FindTray(tray);
  // "NoSeparators" has a row of its own, so it writes NONE instead of leaving SPRT out.
  if (row && row->separator) WriteJobAttribute(out, "SPRT", row->separator);
}

void EmitINPT::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  // The tray is named only when the device type is "Printer"; for other types INPT is left out.
  if (!IsOption("pfsst_DeviceType", "Printer")) return;
  // With the paper type "None" no input tray is named, even if the user's bin has a word.
  if (IsOption("PaperType", "None")) return;
  std::string bin;
  if (!ReadOption("InputBin", bin) || bin == "Auto") return;
  const TrayWords* row = FindTray(bin);
  // "Tray5" and "Tray8" have rows but no input word, and a bin such as "Bypass" has no row at all;
  // INPT is left out for both.
  if (row && row->input) WriteJobAttribute(out, "INPT", row->input);
}

}  // namespace Otpf
