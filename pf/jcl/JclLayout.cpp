/*
 * Writes the header steps for sheet layout and finishing: pages per sheet, offset stacking, set
 * numbering, booklet trim, square fold, feed direction, slip sheets, duplex and punching. Each
 * Write is a step of its own that checks the kind of job, reads driver options and adds job
 * attributes or PJL variables to the output. Fax and form jobs leave every step at once except
 * pages per sheet, which gives forms a fixed value. Feed direction, slip sheets, duplex and
 * punching are also left out of PostScript headers. The steps pass nothing to each other, though
 * several read the same options.
 */
#include "pf/jcl/JclLayout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <list>
#include <vector>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclFinishingPosition.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/PaperGeometry.h"

namespace Otpf {

namespace {

// The word carries the number of tiles and not their shape, so "1x4" and "2x2" both give "P4".
constexpr std::array<JclOptionWord, 6> kPosterWords{{
    {"1x2", "P2"}, {"1x3", "P3"}, {"1x4", "P4"}, {"2x2", "P4"}, {"3x3", "P9"}, {"4x4", "P16"},
}};
static_assert(kPosterWords.size() == 6);

constexpr std::array<JclOptionWord, 5> kStrengthWords{{
    {"Stronger", "LEVEL5"}, {"Strong", "LEVEL4"}, {"Normal", "LEVEL3"}, {"Weak", "LEVEL2"}, {"Weaker", "LEVEL1"},
}};

// Variants of one tray share the tray's plain word. A tray missing here yields no SLIPSHEETFEEDER
// line.
constexpr std::array<JclOptionWord, 15> kSlipSheetFeederWords{{
    {"Auto", "AUTO"},
    {"Tray1", "TRAY1"},
    {"Tray2", "TRAY2"},
    {"Tray3", "TRAY3"},
    {"Tray3HC", "TRAY3"},
    {"Tray4", "TRAY4"},
    {"Tray4HC", "TRAY4"},
    {"Tray6", "TRAY6"},
    {"Tray6A3", "TRAY6"},
    {"Tray6HCF2", "TRAY6"},
    {"Tray6A3HCF35", "TRAY6"},
    {"Tray6A3HCF31", "TRAY6"},
    {"Tray7", "TRAY7"},
    {"Tray7A3", "TRAY7"},
    {"Bypass", "SMH"},
}};

}  // namespace

void EmitPagesPerSheet::Write(std::string& out) {
  if (GetJobKind() == kJclJobForm) {
    WriteJobAttribute(out, "NLPP", "1");
    return;
  }
  // PostScript tiles posters itself.
  if ((m_pdlKind == kJclPdlPclXl || m_pdlKind == kJclPdlRzl) && IsOption("PageLayout", "Poster")) {
    std::string mode;
    if (ReadOption("PosterMode", mode))
      if (const char* word = FindJclWord(kPosterWords, mode)) WriteJobAttribute(out, "NLPP", word);
    // A poster ends here even when its mode is unreadable or has no word; it must not fall through
    // to the N-up count.
    return;
  }
  // The count comes from the job record, not from a driver option. The size test guards the copy,
  // and memcpy makes no demand on the alignment of the item's bytes. With no record or item, pages
  // stays 0 and is written as "1" below.
  INT16 pages = 0;
  if (m_record && m_record->IsItemPresent(kJobItemNup) && m_record->GetItemSize(kJobItemNup) == sizeof(pages))
    std::memcpy(&pages, m_record->GetItemData(kJobItemNup), sizeof(pages));
  if (pages < 2) {
    WriteJobAttribute(out, "NLPP", "1");
    return;
  }
  // 4 pages give "N4". The largest INT16 has five digits, so it fits behind the "N"; the view
  // takes its length from the end pointer and needs no terminator.
  char text[8] = "N";
  const auto [end, error] = std::to_chars(text + 1, text + sizeof(text), pages);
  if (error == std::errc()) WriteJobAttribute(out, "NLPP", std::string_view(text, static_cast<size_t>(end - text)));
}

// A macro that cannot be evaluated forbids nothing, while one that evaluates to an empty list
// forbids every option.
bool EmitOffsetStacking::IsAllowedBy(const char* macro, const std::string& option) const {
  std::list<std::string> options;
  if (!EvaluateMacro(macro, options)) return true;
  return std::find(options.begin(), options.end(), option) != options.end();
}

// Looks for a reason against offsetting, so an option that does not read never blocks it. Paper
// type, output size, booklet finishing, folding and the side tray are tested in turn. Paper from
// the bypass has its type in a feature of its own.
bool EmitOffsetStacking::IsOffsetPossible() const {
  std::string bin;
  std::string paperType;
  if (ReadOption("InputBin", bin) && ReadOption(bin == "Bypass" ? "BypassPaperType" : "PaperType", paperType) &&
      !IsAllowedBy("@CM_PaperType_CanOffset_OutputMethod", paperType))
    return false;
  std::string size;
  bool sized = ReadOption("OutputPaperSize", size);
  // "SameAsPaperSize" is no real size, so the input size is tested in its place. If that does not
  // read, the size test is skipped.
  if (sized && size == "SameAsPaperSize") sized = ReadOption("PaperSize", size);
  if (sized && !IsAllowedBy("@CM_PaperSize_CanOffset_OutputMethod", size)) return false;
  std::string option;
  if (ReadOption("BookletFinishing", option) && option != "Off") return false;
  if (ReadOption("FoldingType", option) && option != "Off") return false;
  return !IsOption("OutputBin", "SideTray");
}

void EmitOffsetStacking::Write(std::string& out) {
  if (IsFaxOrFormJob()) return;
  // Switches offsetting off explicitly, whatever "OffsetStacking" asks for.
  if (!IsOffsetPossible()) {
    WriteSetVariable(out, "JOBOFFSET", "OFF", false);
    WriteJobAttribute(out, "OCSN", "0");
    return;
  }
  std::string stacking;
  ReadOption("OffsetStacking", stacking);
  std::string count;
  // Offsetting by pages or copies also needs a count: "OffsetPerPage" with "PageOffset" at 10
  // writes JOBOFFSET "PAGES" and OCSN "10". Offsetting per set or per job has none, so those
  // branches write no OCSN.
  if (stacking == "OffsetPerPage") {
    WriteSetVariable(out, "JOBOFFSET", "PAGES", false);
    ReadOption("PageOffset", count);
    WriteJobAttribute(out, "OCSN", count);
  } else if (stacking == "OffsetPerCollate") {
    WriteSetVariable(out, "JOBOFFSET", "COPIES", false);
    ReadOption("CollateOffset", count);
    WriteJobAttribute(out, "OCSN", count);
  } else if (stacking == "None") {
    WriteSetVariable(out, "JOBOFFSET", "OFF", false);
    WriteJobAttribute(out, "OCSN", "0");
  } else if (stacking == "OffsetPerSet") {
    WriteSetVariable(out, "JOBOFFSET", "SET", false);
  } else if (stacking == "OffsetPerJob") {
    WriteSetVariable(out, "JOBOFFSET", "ON", false);
  }
}

void EmitStartNumber::Write(std::string& out) {
  if (IsFaxOrFormJob()) return;
  std::string number;
  if (ReadOption("NumberInSequence", number)) WriteJobAttribute(out, "MDOC", number);
}

long long EmitBookletTrim::GetTrimValue() const {
  std::string sizeFeature;
  std::string size;
  // Two reads in a chain: the value of "StandardPaperSize" is the name of the feature that holds
  // the size.
  if (!ReadOption("StandardPaperSize", sizeFeature) || !ReadOption(sizeFeature.c_str(), size)) return 0;
  std::vector<std::string> values;
  long long first = 0;
  long long second = 0;
  if (FAILED(m_manager->GetOptionAttributeValues("PaperSize", size, "PaperDimension", values)) ||
      !ParsePaperDimensionValues(values, first, second))
    return 0;
  LONG trimWidth = 0;
  if (!ReadInt("TrimWidth", trimWidth)) return 0;
  const long long longer = std::max(first, second);
  // Rounds the longer side to hundreds, halves it for the folded sheet and takes off the wanted
  // width. A side of 420000 gives 4200, then 2100; with "TrimWidth" 2050 the result is 50. The
  // result is negative when the wanted width exceeds the half.
  return ((longer + 50) / 100) / 2 - trimWidth;
}

void EmitBookletTrim::Write(std::string& out) {
  if (IsFaxOrFormJob()) return;
  std::string trim;
  if (!ReadOption("BookletTrim", trim)) return;
  if (trim == "Off") {
    WriteJobAttribute(out, "TRMR", "0");
    return;
  }
  const long long value = GetTrimValue();
  // GetTrimValue returns 0 on failure, so 0 and negative results write nothing; a written "0"
  // comes from the "Off" branch above.
  if (value > 0) WriteJobAttributeNumber(out, "TRMR", value);
}

void EmitSquareFold::Write(std::string& out) {
  if (IsFaxOrFormJob()) return;
  std::string fold;
  if (!ReadOption("SquareFold", fold)) return;
  if (fold == "Off") {
    WriteJobAttribute(out, "SQFD", "OFF");
    return;
  }
  // Any value but "Off" means folding, and the attribute then carries the strength, such as
  // "LEVEL3" for "Normal".
  WriteOptionWord(out, "Strength", "SQFD", kStrengthWords);
}

void EmitFeedDirection::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string feed;
  // The fallback counts as feeding across, so a portrait sheet gets "LEF" when the model gives no
  // direction.
  if (!ReadOption("pfsst_FeedDirection", feed)) feed = "LR";
  std::string orientation;
  if (!ReadOption("BypassFeedOrientation", orientation)) return;
  // A device that feeds across the sheet takes a portrait sheet long edge first.
  const bool across = feed == "LR" || feed == "RL";
  if (orientation == "Portrait")
    WriteSetVariable(out, "PAPERDIRECTION", across ? "LEF" : "SEF", false);
  else if (orientation == "Landscape")
    WriteSetVariable(out, "PAPERDIRECTION", across ? "SEF" : "LEF", false);
}

// The mode is written before the tray is looked up, so it stands without a feeder line when the
// tray does not read or has no word.
void EmitSlipSheet::WriteSlipSheet(std::string& out, const char* value) {
  WriteSetVariable(out, "SLIPSHEET", value, false);
  std::string tray;
  if (!ReadOption("OHPPaperTray", tray)) return;
  if (const char* word = FindJclWord(kSlipSheetFeederWords, tray))
    WriteSetVariable(out, "SLIPSHEETFEEDER", word, false);
}

void EmitSlipSheet::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  LONG copies = 1;
  // An unreadable count is treated as a single copy. Any other count than 1 turns slip sheets off
  // before the options are looked at.
  if (!ReadInt("Copies", copies)) copies = 1;
  if (copies != 1) {
    WriteSetVariable(out, "SLIPSHEET", "OFF", false);
    return;
  }
  std::string option;
  // RZL spreads the choice over a switch and a print option, PCL XL holds it in one. Both end in
  // the same words, "BLANK" for an empty sheet and "COPY" for a printed one.
  if (m_pdlKind == kJclPdlRzl) {
    if (!ReadOption("OHPInsertEnabled", option)) return;
    if (option == "Off") {
      WriteSetVariable(out, "SLIPSHEET", "OFF", false);
    } else if (option == "On") {
      std::string print;
      ReadOption("OHPInsertPrint", print);
      if (print == "Blank")
        WriteSlipSheet(out, "BLANK");
      else if (print == "Printed")
        WriteSlipSheet(out, "COPY");
    }
  } else if (m_pdlKind == kJclPdlPclXl) {
    if (!ReadOption("SeparatorOptions", option)) return;
    if (option == "None")
      WriteSetVariable(out, "SLIPSHEET", "OFF", false);
    else if (option == "Blank")
      WriteSlipSheet(out, "BLANK");
    else if (option == "Printed")
      WriteSlipSheet(out, "COPY");
  }
}

void EmitDuplex::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  if (GetJobKind() == kJclJobMailBox) {
    WriteSetVariable(out, "DUPLEX", "OFF", false);
    WriteSetVariable(out, "BINDING", "LONGEDGE", false);
    return;
  }
  // Tested ahead of "Duplex", since a booklet needs both sides and a short-edge turn whatever that
  // option holds.
  if (IsOption("PageLayout", "Booklet")) {
    WriteSetVariable(out, "DUPLEX", "ON", false);
    WriteSetVariable(out, "BINDING", "SHORTEDGE", false);
    return;
  }
  std::string duplex;
  if (!ReadOption("Duplex", duplex)) return;
  if (duplex == "None") {
    WriteSetVariable(out, "DUPLEX", "OFF", false);
    WriteSetVariable(out, "BINDING", "LONGEDGE", false);
    return;
  }
  // The edge is settled before anything is written, so an unknown duplex value leaves out both
  // variables. Long edge with mixed sizes becomes "LONGEDGEADJ".
  std::string binding;
  if (duplex == "DuplexLongEdge")
    binding = "LONGEDGE";
  else if (duplex == "DuplexShortEdge")
    binding = "SHORTEDGE";
  else
    return;
  // Mixed sizes: the device adjusts the binding edge sheet by sheet.
  if (IsOption("EnableMixSizePrint", "True")) binding += "ADJ";
  WriteSetVariable(out, "DUPLEX", "ON", false);
  WriteSetVariable(out, "BINDING", binding, false);
}

void EmitPunchLocation::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string word;
  // Unlike the PUNCHEX comment of PostScript headers, this passes the word "NONE" on to the
  // device.
  if (CFinishingPositionText(m_manager).GetPunchLocation(word)) WriteSetVariable(out, "PUNCH", word, false);
}

void EmitPunchHoles::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || IsFaxOrFormJob()) return;
  std::string word;
  if (CFinishingPositionText(m_manager).GetPunchHoles(word)) WriteJobAttribute(out, "PNHN", word);
}

}  // namespace Otpf
