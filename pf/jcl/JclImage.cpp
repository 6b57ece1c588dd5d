/*
 * Turns image quality and colour options into PJL variables and job attributes. Each step first
 * rules out the page languages and job kinds it does not serve, then reads its option and
 * translates it, often through a word table. An option the table does not list writes no line, so
 * the device keeps its own setting; IREC and SBKP instead turn every readable option but "On" into
 * OFF. The colour balance and paper colour steps write several lines whose order matters.
 */
#include "pf/jcl/JclImage.h"

#include <array>
#include <string_view>

#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

// In these tables the option name stands on the left and the PJL word on the right.
constexpr std::array<JclOptionWord, 2> kOnOffWords = {{{"On", "ON"}, {"Off", "OFF"}}};

// "OutputColor" options that print in colour.
constexpr std::array<const char*, 7> kColorOutputs = {"Auto",          "DualColorRed",  "DualColorGreen",
                                                      "DualColorBlue", "DualColorCyan", "DualColorMagenta",
                                                      "DualColorYellow"};

constexpr std::array<JclOptionWord, 3> kTransparencyWords = {
    {{"Standard", "NORMAL"}, {"ROP", "ROP"}, {"Automatic", "BOTH"}}};

constexpr std::array<JclOptionWord, 4> kGrayGuaranteeWords = {
    {{"Off", "OFF"}, {"TextOnly", "TEXT"}, {"GraphicOnly", "GRAPHICS"}, {"TextGraphic", "TEXTGRAPHICS"}}};

constexpr std::array<JclOptionWord, 5> kTonerSaveWords = {
    {{"On", "ON"}, {"Off", "OFF"}, {"Light", "MODE1"}, {"Lighter", "MODE2"}, {"Lightest", "MODE3"}}};

// One adjustment: the attribute written and the feature its number is read from. Rows are written
// in table order, and the black ones must stay last because EmitColorBalance treats everything
// from kFirstBlackRow on as black.
struct ColorBalanceRow {
  const char* token;
  const char* feature;
};
constexpr std::array<ColorBalanceRow, 12> kColorBalanceRows = {{
    {"AJCH", "HighDensity_Cyan"},
    {"AJCM", "MiddleDensity_Cyan"},
    {"AJCL", "LowDensity_Cyan"},
    {"AJMH", "HighDensity_Magenta"},
    {"AJMM", "MiddleDensity_Magenta"},
    {"AJML", "LowDensity_Magenta"},
    {"AJYH", "HighDensity_Yellow"},
    {"AJYM", "MiddleDensity_Yellow"},
    {"AJYL", "LowDensity_Yellow"},
    {"AJKH", "HighDensity_Black"},
    {"AJKM", "MiddleDensity_Black"},
    {"AJKL", "LowDensity_Black"},
}};
// The first black row: a mono job starts there, a fax job reads from there.
constexpr size_t kFirstBlackRow = 9;
// Stops the build if rows are added or moved without adjusting the index.
static_assert(std::string_view(kColorBalanceRows[kFirstBlackRow].token) == "AJKH");

// Names mostly pass unchanged; the custom colours lose their zero ("Custom03" becomes "Custom3")
// and "Auto" becomes "Unspecified".
constexpr std::array<JclOptionWord, 19> kPaperColorWords = {{
    {"White", "White"},       {"Blue", "Blue"},         {"Yellow", "Yellow"},     {"Green", "Green"},
    {"Pink", "Pink"},         {"Clear", "Clear"},       {"Ivory", "Ivory"},       {"Gray", "Gray"},
    {"Buff", "Buff"},         {"Goldenrod", "Goldenrod"}, {"Red", "Red"},         {"Orange", "Orange"},
    {"Other", "Other"},       {"Custom01", "Custom1"},  {"Custom02", "Custom2"},  {"Custom03", "Custom3"},
    {"Custom04", "Custom4"},  {"Custom05", "Custom5"},  {"Auto", "Unspecified"},
}};

}  // namespace

// Without a model manager a feature counts as disabled.
bool CJclRasterEmitter::IsEnabled(const char* feature) const {
  return m_manager && m_manager->IsFeatureEnabled(feature);
}

// `variable` chooses between a SET variable and a job attribute for the same word.
void CJclRasterEmitter::WriteOnOff(std::string& out, const char* feature, const char* token, bool variable) {
  std::string option;
  if (!ReadOption(feature, option)) return;
  const char* word = FindJclWord(kOnOffWords, option);
  if (!word) return;
  if (variable)
    WriteSetVariable(out, token, word, false);
  else
    WriteJobAttribute(out, token, word);
}

// Unlike WriteOnOff, this also asks whether the feature is enabled: an "On" that is disabled goes
// out as OFF instead of being left out. Options other than "On" and "Off" write nothing.
void CJclRasterEmitter::WriteEnabledOnOff(std::string& out, const char* feature, const char* token, bool variable) {
  std::string option;
  if (!ReadOption(feature, option)) return;
  const char* word = nullptr;
  if (option == "Off")
    word = "OFF";
  else if (option == "On")
    word = IsEnabled(feature) ? "ON" : "OFF";
  if (!word) return;
  if (variable)
    WriteSetVariable(out, token, word, false);
  else
    WriteJobAttribute(out, token, word);
}

void EmitRENDERMODE::Write(std::string& out) {
  if (GetJobKind() == kJclJobFax) return;
  std::string option;
  // A model without the option is treated as a grey one. An option that reads but is neither a
  // listed colour nor "Gray" writes no line.
  if (!ReadOption("OutputColor", option)) {
    WriteSetVariable(out, "RENDERMODE", "GRAYSCALE", false);
    return;
  }
  for (const char* color : kColorOutputs) {
    if (option == color) {
      WriteSetVariable(out, "RENDERMODE", "COLOR", false);
      return;
    }
  }
  if (option == "Gray") WriteSetVariable(out, "RENDERMODE", "GRAYSCALE", false);
}

void EmitRET::Write(std::string& out) {
  if (IsRasterPrintJob()) WriteEnabledOnOff(out, "ImageEnhancement", "RET", true);
}

void EmitIREC::Write(std::string& out) {
  std::string option;
  if (!IsRasterPrintJob() || !ReadOption("BitmapSmoothing", option)) return;
  // Any readable option other than an enabled "On" gives OFF, where WriteEnabledOnOff would skip
  // an unknown word.
  WriteJobAttribute(out, "IREC", option == "On" && IsEnabled("BitmapSmoothing") ? "ON" : "OFF");
}

void EmitTRAP::Write(std::string& out) {
  if (IsRasterPrintJob()) WriteOnOff(out, "Trapping", "TRAP");
}

void EmitDSHP::Write(std::string& out) {
  if (IsRasterPrintJob()) WriteOnOff(out, "MTFCorrection", "DSHP");
}

void EmitTGRT::Write(std::string& out) {
  if (IsRasterPrintJob()) WriteOnOff(out, "TextSmoothing", "TGRT");
}

void EmitGGRT::Write(std::string& out) {
  if (IsRasterPrintJob()) WriteOnOff(out, "LineSmoothing", "GGRT");
}

void EmitAOTB::Write(std::string& out) {
  if (m_pdlKind == kJclPdlRzl && !IsFaxOrFormJob()) WriteOnOff(out, "BarcodeMode", "AOTB");
}

void EmitPBLK::Write(std::string& out) {
  if (IsRasterPrintJob()) WriteEnabledOnOff(out, "PrintAsGray", "PBLK");
}

// Starts from the GrayGuaranteed option and lets other settings force it to "Off" before the word
// is looked up. With "TextOnly" and colour output, a "Harrow" imager gets TEXT, while a "KMVLED"
// one at "HighQuality" gets OFF.
void EmitGRGU::Write(std::string& out) {
  if (!IsRasterPrintJob()) return;
  std::string value;
  if (!ReadOption("GrayGuaranteed", value)) return;
  std::string imager;
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  // Other imagers get no GRGU line, not even OFF.
  if (imager != "Harrow" && imager != "HarrowV2" && imager != "PINTLE" && imager != "KMVLED") return;
  std::string option;
  // For this imager the quality decides: "Standard" gives way only when GuaranteePrint is "Off",
  // "HighQuality" always does, and other qualities keep the value.
  if (imager == "KMVLED" && ReadOption("ImageQuality", option)) {
    if (option == "Standard") {
      if (IsOption("GuaranteePrint", "Off")) value = "Off";
    } else if (option == "HighQuality") {
      value = "Off";
    }
  }
  // Applies to all four imagers and comes last, so grey output overrides whatever was chosen
  // above.
  if (IsOption("OutputColor", "Gray")) value = "Off";
  if (const char* word = FindJclWord(kGrayGuaranteeWords, value)) WriteJobAttribute(out, "GRGU", word);
}

void EmitFSCM::Write(std::string& out) {
  // Fax jobs do get this line, unlike ECONOMODE below, which leaves out both fax and form jobs.
  if (m_pdlKind == kJclPdlPostScript || GetJobKind() == kJclJobForm) return;
  WriteOptionWord(out, "TransparentProcessing", "FSCM", kTransparencyWords);
}

void EmitTonerSave::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string option;
  if (!ReadOption("TonerSave", option)) return;
  if (const char* word = FindJclWord(kTonerSaveWords, option)) WriteSetVariable(out, "ECONOMODE", word, false);
}

// Settings from -3 to 3 are written as 0 to 6, so 0 goes out as 3. A mono job writes the three
// black rows only. A fax job that is not mono writes all twelve, but its colour rows are not read
// and go out as 3.
void EmitColorBalance::Write(std::string& out) {
  const int kind = GetJobKind();
  if (m_pdlKind == kJclPdlPostScript || kind == kJclJobForm) return;
  const size_t first = IsOption("ColorSwitch", "Mono") ? kFirstBlackRow : 0;
  if (!IsOption("AdjustColorBalance", "On")) return;
  for (size_t row = first; row < kColorBalanceRows.size(); ++row) {
    LONG value = 0;
    if (kind != kJclJobFax || row >= kFirstBlackRow) ReadInt(kColorBalanceRows[row].feature, value);
    // A stored number may lie anywhere in 32 bits: the sum is taken wide.
    const long long shifted = static_cast<long long>(value) + 3;
    // A number out of range ends the list at its row; the rows written before it stay in the
    // header.
    if (shifted < 0 || shifted > 6) return;
    WriteJobAttributeNumber(out, kColorBalanceRows[row].token, shifted);
  }
}

void EmitSkipBlankPages::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || GetJobKind() == kJclJobForm) return;
  std::string option;
  // A feature that cannot be read writes no line.
  if (ReadOption("SkipBlankPages", option)) WriteJobAttribute(out, "SBKP", option == "On" ? "ON" : "OFF");
}

void EmitPaperColor::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string option;
  if (!ReadOption("PaperColor", option)) return;
  const char* word = FindJclWord(kPaperColorWords, option);
  if (!word) return;
  // The three lines stand or fall together.
  std::string block;
  // The writers append to the local block and the chain stops at the first failure, so `out` never
  // gets a TSLbegin without its TSLend.
  if (WriteComment(block, "TSLbegin") &&
      WriteLine(block, "COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"", word, "\";") &&
      WriteComment(block, "TSLend"))
    out += block;
}

}  // namespace Otpf
