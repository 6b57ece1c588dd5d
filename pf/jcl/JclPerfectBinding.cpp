/*
 * Turns the perfect-binding options of a job into header attributes. Write first fills the job's
 * members through LoadPerfectBindingJob and appends nothing unless that succeeds. The trim, cover
 * and shift writers then work from those members and read further options as they go. After the
 * load, an option that does not read costs only its own attribute or group, so the rest of the
 * book is still described.
 */
#include "pf/jcl/JclPerfectBinding.h"

#include <algorithm>
#include <climits>
#include <list>

#include "pf/jcl/JclPaper.h"

namespace Otpf {

namespace {

constexpr std::array<JclOptionWord, 3> kBindingWords{{
    {"LeftBind", "LEFT"}, {"TopBind", "TOP"}, {"RightBind", "RIGHT"},
}};

constexpr std::array<JclOptionWord, 2> kCutWords{{
    {"CutMinForeEdge", "FACE"}, {"CutMinThreeEdges", "FULLBLEED"},
}};

constexpr std::array<JclOptionWord, 4> kCoverPrintingWords{{
    {"None", "OFF"}, {"FrontOnly", "OUTSIDE"}, {"BackOnly", "INSIDE"}, {"Both", "BOTH"},
}};

// The declared size has to follow the rows: too many rows do not compile, while a size that is too
// large leaves empty rows at the end.
constexpr std::array<JclOptionWord, 19> kCoverColorWords{{
    {"White", "WHITE"},       {"Blue", "BLUE"},         {"Yellow", "YELLOW"},   {"Green", "GREEN"},
    {"Pink", "PINK"},         {"Clear", "CLEAR"},       {"Ivory", "IVORY"},     {"Gray", "GRAY"},
    {"Buff", "BUFF"},         {"Goldenrod", "GOLDENROD"}, {"Red", "RED"},       {"Orange", "ORANGE"},
    {"Custom01", "CUSTOM1"},  {"Custom02", "CUSTOM2"},  {"Custom03", "CUSTOM3"}, {"Custom04", "CUSTOM4"},
    {"Custom05", "CUSTOM5"},  {"Other", "OTHER"},       {"Auto", "UNSPECIFIED"},
}};
static_assert(kCoverColorWords.size() == 19);

constexpr std::array<JclOptionWord, 16> kCoverTrayWords{{
    {"Auto", "AUTO"},
    {"Tray1", "INTRAY1"},
    {"Tray2", "INTRAY2"},
    {"Tray3", "INTRAY3"},
    {"Tray3HC", "INTRAY3"},
    {"Tray4", "INTRAY4"},
    {"Tray4HC", "INTRAY4"},
    {"Bypass", "INTRAY5"},
    {"Tray6", "INTRAY6"},
    {"Tray6A3", "INTRAY6"},
    {"Tray6HCF2", "INTRAY6"},
    {"Tray6A3HCF35", "INTRAY6"},
    {"Tray6A3HCF31", "INTRAY6"},
    {"Tray7", "INTRAY7"},
    {"Tray7A3", "INTRAY7"},
    {"PerfectBindingTray", "INTRAY9"},
}};

bool InInt32(long long value) { return value >= INT_MIN && value <= INT_MAX; }

}  // namespace

// A failed read or an unresolved macro returns false with kind already set to "FORMALSIZE", so
// callers must go by the result and not by kind. An empty macro list counts as resolved and gives
// "CUSTOM".
bool PerfectBindingJob::ClassifyFixedPaperSize(const char* sizeFeature, const char* macro, std::string& kind) const {
  kind = "FORMALSIZE";
  std::string size;
  if (!ReadOption(sizeFeature, size)) return false;
  std::list<std::string> sizes;
  if (!EvaluateMacro(macro, sizes)) return false;
  kind = std::find(sizes.begin(), sizes.end(), size) != sizes.end() ? "FORMALSIZE" : "CUSTOM";
  return true;
}

// The chain stops at the first failure and leaves the members after it untouched, so a false
// result means a partly filled job that must not be written.
bool PerfectBindingJob::LoadPerfectBindingJob() {
  return ClassifyFixedPaperSize("FinishingSize", "@CM_PaperSize_Fixed_PerfectBinding_FinishingPaper",
                                m_finishingKind) &&
         ClassifyFixedPaperSize("BodyPaperSize", "@CM_PaperSize_Fixed_PerfectBinding_BodyPaper", m_bodyKind) &&
         ClassifyFixedPaperSize("CoverPaperSize", "@CM_PaperSize_Fixed_PerfectBinding_CoverPaper", m_coverKind) &&
         GetPaperDimension(m_manager, "FinishingSize", m_finishingSize) &&
         GetPaperDimension(m_manager, "BodyPaperSize", m_bodySize) &&
         GetPaperDimension(m_manager, "CoverPaperSize", m_coverSize) && ReadOption("CutMethod", m_cutMethod) &&
         ReadOption("BindingPosition", m_bindingPosition);
}

// The allowance is half of what the automatic cut takes off the short side: body 2180 and
// finishing 2100 give (2180 - 2100) / 2 = 40, and an odd difference is rounded toward zero. Any
// other cut method gives 0.
bool PerfectBindingJob::GetImagePositionShift(std::array<long long, 4>& shifts) const {
  // Sizes and shifts come from any application's devmode: the sums are made
  // in 64 bits and a result the device field cannot hold leaves the group out.
  const long long allowance =
      m_cutMethod == "Auto" ? (static_cast<long long>(m_bodySize.shortSide) - m_finishingSize.shortSide) / 2 : 0;
  // When the shift option is not "True" both stay 0 and the method goes on, so the trim allowance
  // alone still moves the image.
  LONG height = 0;
  LONG width = 0;
  if (IsOption("EnableImagePositionShift", "True") &&
      (!ReadInt("ImagePositionShift_Height", height) || !ReadInt("ImagePositionShift_Width", width)))
    return false;
  long long x = 0;
  long long y = 0;
  // Width 7, height 5 and allowance 40 give x = 47 for "RightBind" and x = -33 for "LeftBind",
  // both with y = 5. The last branch swaps the axes: x = -(5 + 40) = -45 and y = 7.
  if (m_bindingPosition == "RightBind") {
    x = static_cast<long long>(width) + allowance;
    y = height;
  } else if (m_bindingPosition == "LeftBind") {
    x = static_cast<long long>(width) - allowance;
    y = height;
  } else {
    x = -(static_cast<long long>(height) + allowance);
    y = width;
  }
  // x goes out with both signs, so both have to fit: -2147483648 is refused although it is in
  // range itself, since its opposite is not.
  shifts = {x, -x, y, y};
  return std::all_of(shifts.begin(), shifts.end(), InInt32);
}

// A fixed cut takes its word from the table. The automatic cut derives the mode from the body and
// finishing sizes, and PBTC is left out when GetTrimMode fails.
void EmitPerfectBinding::WriteTrim(std::string& out) {
  if (m_cutMethod != "Auto") {
    const char* word = FindJclWord(kCutWords, m_cutMethod);
    WriteJobAttribute(out, "PBTC", word ? word : "");
    return;
  }
  std::string mode;
  if (GetTrimMode(m_bodySize, m_finishingSize, mode)) WriteJobAttribute(out, "PBTC", mode);
}

void EmitPerfectBinding::WriteCover(std::string& out) {
  WriteOptionWord(out, "CoverPaperPrintingOptions", "PBCI", kCoverPrintingWords);
  WriteJobAttribute(out, "PBCP", m_coverKind);
  // The cover's short side is its height across the spread.
  WriteJobAttributeNumber(out, "PBCH", m_coverSize.shortSide);
  WriteJobAttributeNumber(out, "PBCW", m_coverSize.longSide);
  std::string option;
  if (ReadOption("CoverPaperType", option))
    if (const char* word = FindPaperTypeWord(option, false)) WriteJobAttribute(out, "PBCQ", word);
  WriteOptionWord(out, "CoverPaperColor", "PBCC", kCoverColorWords);
  if (ReadOption("CoverPaperTray", option)) {
    const char* word = FindJclWord(kCoverTrayWords, option);
    WriteJobAttribute(out, "PBCT", word ? word : "");
  }
}

void EmitPerfectBinding::WriteShifts(std::string& out) {
  const bool right = m_bindingPosition == "RightBind";
  std::string head;
  std::string tail;
  if (IsOption("EnableFinishingSizeShift", "True") && ReadOption("FinishingSizeShift_HeadTail", head) &&
      ReadOption("FinishingSizeShift_Fore", tail)) {
    WriteJobAttribute(out, "PBAH", head);
    WriteJobAttribute(out, "PBAW", tail);
  }
  std::array<long long, 4> image{};
  if (GetImagePositionShift(image)) {
    WriteJobAttributeNumber(out, "ISXO", image[0]);
    WriteJobAttributeNumber(out, "ISXT", image[1]);
    WriteJobAttributeNumber(out, "ISYO", image[2]);
    WriteJobAttributeNumber(out, "ISYT", image[3]);
  }
  if (IsOption("EnableTrimAngleShift_HeadTail", "True") && ReadOption("TrimAngleShift_Head", head) &&
      ReadOption("TrimAngleShift_Tail", tail)) {
    // Bound on the right, the book's head and tail change places.
    WriteJobAttribute(out, "PBAT", right ? tail : head);
    WriteJobAttribute(out, "PBAB", right ? head : tail);
  }
  // The fore-edge angle and the trim position change sign for a book bound on the right: a setting
  // of 3 goes out as -3.
  const long long sign = right ? -1 : 1;
  LONG number = 0;
  if (IsOption("EnableTrimAngleShift_Fore", "True") && ReadInt("TrimAngleShift_Fore", number))
    WriteJobAttributeNumber(out, "PBAF", sign * number);
  if (IsOption("EnableTrimPositionShift", "True") && ReadInt("TrimPositionShift_HeadTail", number))
    WriteJobAttributeNumber(out, "PBAV", sign * number);
  LONG vertical = 0;
  LONG horizontal = 0;
  if (IsOption("EnableCoverPositionShift", "True") && ReadInt("CoverPositionShift_Vertical", vertical) &&
      ReadInt("CoverPositionShift_Horizontal", horizontal)) {
    const long long v = vertical;
    const long long h = horizontal;
    // With v = 3 and h = 5, "LeftBind" gives PBAX 5 and PBAY -3, "TopBind" gives -3 and -5, and
    // the last branch gives -5 and 3. Right is left with both signs turned; top swaps the axes.
    if (m_bindingPosition == "LeftBind") {
      WriteJobAttributeNumber(out, "PBAX", h);
      WriteJobAttributeNumber(out, "PBAY", -v);
    } else if (m_bindingPosition == "TopBind") {
      WriteJobAttributeNumber(out, "PBAX", -v);
      WriteJobAttributeNumber(out, "PBAY", -h);
    } else {
      WriteJobAttributeNumber(out, "PBAX", -h);
      WriteJobAttributeNumber(out, "PBAY", v);
    }
  }
}

void EmitPerfectBinding::Write(std::string& out) {
  // The load has to come before the writers below, which use the members it fills; placed last in
  // the test, it runs only for jobs that want binding.
  if (IsFaxOrFormJob() || !IsOption("EnablePerfectBinding", "True") || !LoadPerfectBindingJob()) return;
  const char* binding = FindJclWord(kBindingWords, m_bindingPosition);
  WriteJobAttribute(out, "PBRE", binding ? binding : "");
  WriteTrim(out);
  WriteJobAttribute(out, "PBBP", m_bodyKind);
  WriteJobAttributeNumber(out, "PBBW", m_bodySize.shortSide);
  WriteJobAttributeNumber(out, "PBBH", m_bodySize.longSide);
  WriteJobAttribute(out, "PBTP", m_finishingKind);
  WriteJobAttributeNumber(out, "PBTW", m_finishingSize.shortSide);
  WriteJobAttributeNumber(out, "PBTH", m_finishingSize.longSide);
  WriteCover(out);
  WriteShifts(out);
}

}  // namespace Otpf
