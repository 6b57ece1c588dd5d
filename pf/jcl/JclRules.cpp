/*
 * Turns a job's settings into header lines by searching rule tables. Each of the three Write
 * methods first leaves unless the job is a rule job, treats barcode jobs with fixed values, and
 * otherwise fills a condition with one option bit per field. The imager type picks the table, the
 * first row sharing a bit in every field is found, and its numbers are written, with 0 meaning no
 * line. An option that the mask lists do not name becomes 0, which no row accepts, so the step
 * then writes nothing. The steps differ in how they fill gaps in the settings, so their conditions
 * are not interchangeable.
 */
#include "pf/jcl/JclRules.h"

#include <string_view>

#include "pf/jcl/JclRuleTables.h"

namespace Otpf {

namespace {

struct OptionMask {
  const char* option;
  uint16_t mask;
};

// Compares whole strings with case, so "auto" is not "Auto". N is deduced from the array, which
// keeps the scan within each list.
template <size_t N>
uint16_t FindMask(const OptionMask (&table)[N], std::string_view option) {
  for (const OptionMask& row : table)
    if (option == row.option) return row.mask;
  // 0 shares no bit with any mask, not even 0xFF, so an unknown option rules out every row.
  return 0;
}

// The six dual colours share one bit because the rules do not tell them apart.
constexpr OptionMask kColorMasks[] = {
    {"Auto", 0x1},          {"Gray", 0x2},          {"DualColorRed", 0x4},     {"DualColorGreen", 0x4},
    {"DualColorBlue", 0x4}, {"DualColorCyan", 0x4}, {"DualColorMagenta", 0x4}, {"DualColorYellow", 0x4},
};
constexpr OptionMask kQualityMasks[] = {
    {"Standard", 0x1}, {"HighQuality", 0x2}, {"HighResolution", 0x4}, {"HalfSpeed", 0x8}};
// No row names 0x40, so "Off" fits only rows whose image type is 0xFF; Auto colour with adjustment
// 0x1 has none of these.
constexpr OptionMask kImageTypeMasks[] = {{"Standard", 0x1}, {"Photo", 0x2}, {"Presentation", 0x4}, {"Web", 0x8},
                                          {"CAD", 0x10},     {"POP", 0x20},  {"Off", 0x40}};
constexpr OptionMask kOnOffMasks[] = {{"On", 0x1}, {"Off", 0x2}};
constexpr OptionMask kScreenMasks[] = {{"Auto", 0x1}, {"Fineness", 0x2}, {"Standard", 0x4}, {"Gradation", 0x8}};
// "Recommended" counts only where the adjustment mode stands alone (PCL XL).
constexpr OptionMask kAdjustmentMasks[] = {
    {"Recommended", 0x1}, {"ICMAdjustment", 0x2}, {"CMSAdjustment", 0x4}, {"ComplementaryColorConversion", 0x8}};
// The constants from here on repeat bits of the lists above and must change together with them.
constexpr uint16_t kGeneralAdjustment = 0x1;
constexpr uint16_t kColorGray = 0x2;
constexpr uint16_t kScreenAuto = 0x1;
constexpr uint16_t kScreenFineness = 0x2;
constexpr uint16_t kQualityHigh = 0x2;
constexpr uint16_t kQualityHighResolution = 0x4;
constexpr uint16_t kGuaranteeOn = 0x1;
constexpr uint16_t kGuaranteeOff = 0x2;

// One common bit is enough: 0xB against HalfSpeed (0x8) meets, 0xB against HighResolution (0x4)
// does not.
bool Meets(uint16_t row, uint16_t condition) { return (row & condition) != 0; }

// Every field has to meet. Only the masks are read, so the number members of a condition can stay
// 0.
bool Meets(const ScreenRuleRow& row, const ScreenCondition& c) {
  return Meets(row.a, c.a) && Meets(row.c, c.c) && Meets(row.q, c.q) && Meets(row.t, c.t) && Meets(row.s, c.s) &&
         Meets(row.g, c.g) && Meets(row.h, c.h);
}

bool Meets(const ColorProcessingRuleRow& row, const ColorProcessingCondition& c) {
  return Meets(row.a, c.a) && Meets(row.c, c.c) && Meets(row.q, c.q) && Meets(row.t, c.t) && Meets(row.g, c.g);
}

bool Meets(const ResolutionRuleRow& row, const ResolutionCondition& c) {
  return Meets(row.q, c.q) && Meets(row.c, c.c) && Meets(row.h, c.h) && Meets(row.g, c.g);
}

// Rows and condition have one type, so overload resolution picks the matching Meets. Rows must
// hold at least count entries; a count of 0 or less skips the loop and gives -1.
template <class Row>
int FindRule(const Row* rows, int count, const Row& condition) {
  if (!rows) return -1;
  for (int i = 0; i < count; ++i)
    if (Meets(rows[i], condition)) return i;
  return -1;
}

// A null result tells the caller to leave the line out.
const char* RasterModeWord(int32_t mode) {
  switch (mode) {
    case 1: return "RASTER";
    case 2: return "KMVFAST";
    case 4: return "KMVQUALITY";
    default: return nullptr;
  }
}

// 0, as in the Harrow, KMV and Mono tables, falls to the default and writes no DDQM.
const char* QualityModeWord(int32_t mode) {
  switch (mode) {
    case 1: return "STANDARD";
    case 2: return "HIGHQUALITY";
    default: return nullptr;
  }
}

}  // namespace

uint16_t ColorMask(const std::string& outputColor) { return FindMask(kColorMasks, outputColor); }
uint16_t QualityMask(const std::string& imageQuality) { return FindMask(kQualityMasks, imageQuality); }
uint16_t ImageTypeMask(const std::string& imageType) { return FindMask(kImageTypeMasks, imageType); }
uint16_t OnOffMask(const std::string& option) { return FindMask(kOnOffMasks, option); }

// The span points into a constant table and stays valid. KMVLED shares the Harrow screens here,
// yet shares its resolution table with KMVLaser.
std::span<const ScreenRuleRow> GetScreenRules(const std::string& imagerType) {
  if (imagerType == "Harrow" || imagerType == "KMVLED") return ScreenRules_Harrow;
  if (imagerType == "KMVLaser") return ScreenRules_KMVLaser;
  if (imagerType == "PINTLE") return ScreenRules_PINTLE;
  if (imagerType == "Mono") return ScreenRules_Mono;
  if (imagerType == "HarrowV2") return ScreenRules_HarrowV2;
  return {};
}

// Mono has no colour table, so the empty span makes that step write nothing.
std::span<const ColorProcessingRuleRow> GetColorProcessingRules(const std::string& imagerType) {
  if (imagerType == "Harrow" || imagerType == "HarrowV2" || imagerType == "KMVLED" || imagerType == "KMVLaser")
    return ColorProcessingRules_Standard;
  if (imagerType == "PINTLE") return ColorProcessingRules_PINTLE;
  return {};
}

std::span<const ResolutionRuleRow> GetResolutionRules(const std::string& imagerType) {
  if (imagerType == "Harrow") return ResolutionRules_Harrow;
  if (imagerType == "KMVLED" || imagerType == "KMVLaser") return ResolutionRules_KMV;
  if (imagerType == "PINTLE") return ResolutionRules_PINTLE;
  if (imagerType == "HarrowV2") return ResolutionRules_HarrowV2;
  if (imagerType == "Mono") return ResolutionRules_Mono;
  return {};
}

int FindScreenRule(const ScreenRuleRow* rows, int count, const ScreenCondition& condition) {
  return FindRule(rows, count, condition);
}

// Rows must point to at least kColorProcessingRuleRows entries, since no length is passed to check
// against.
int FindColorProcessingRule(const ColorProcessingRuleRow* rows, const ColorProcessingCondition& condition) {
  return FindRule(rows, kColorProcessingRuleRows, condition);
}

int FindResolutionRule(const ResolutionRuleRow* rows, int count, const ResolutionCondition& condition) {
  return FindRule(rows, count, condition);
}

// The mask function comes in as a pointer, so one body serves colour, quality, image type and
// on/off options.
uint16_t CJclRuleEmitter::DefaultedMask(const char* feature, uint16_t (*mask)(const std::string&)) const {
  std::string option;
  return GetOptionOrDefault(feature, option) ? mask(option) : 0;
}

// PCL XL looks the adjustment mode up directly. RZL goes through GraphicsMode first: General gives
// 0x1 without reading the adjustment mode, and Expert reads it. Any other kind or mode gives 0.
uint16_t CJclRuleEmitter::AdjustmentMask() const {
  std::string option;
  if (m_pdlKind == kJclPdlPclXl)
    return GetOptionOrDefault("ImageAdjustmentMode", option) ? FindMask(kAdjustmentMasks, option) : 0;
  if (m_pdlKind != kJclPdlRzl || !GetOptionOrDefault("GraphicsMode", option)) return 0;
  if (option == "General") return kGeneralAdjustment;
  if (option != "Expert" || !GetOptionOrDefault("ImageAdjustmentMode", option)) return 0;
  // The expert's own adjustments only: "Recommended" belongs to "General".
  const uint16_t mask = FindMask(kAdjustmentMasks, option);
  // Expert with "CMSAdjustment" gives 0x4; Expert with "Recommended" would give 0x1 and gives 0
  // instead, so it meets no row.
  return mask == kGeneralAdjustment ? 0 : mask;
}

// The flag selects the form of the line: the resolution step passes true for its two numbers, the
// screen and colour steps keep the job attribute.
void CJclRuleEmitter::WriteRuleNumber(std::string& out, const char* token, int32_t number, bool variable) {
  if (number == 0) return;
  if (!variable) {
    WriteJobAttributeNumber(out, token, number);
    return;
  }
  WriteSetVariable(out, token, std::to_string(number), false);
}

// True means that a row was found, even if its numbers were all 0 and no line was written. False
// leaves out untouched.
bool EmitScreen::ApplyScreenRules(std::string& out, const ScreenRuleRow* rows, int count,
                                  const ScreenCondition& condition) {
  const int found = FindScreenRule(rows, count, condition);
  if (found < 0) return false;
  const ScreenRuleRow& row = rows[found];
  WriteRuleNumber(out, "TSCR", row.tscr);
  WriteRuleNumber(out, "GSCR", row.gscr);
  WriteRuleNumber(out, "ISCR", row.iscr);
  return true;
}

void EmitScreen::Write(std::string& out) {
  if (!IsRuleJob()) return;
  // Barcode jobs get fixed screens before any condition is built, so neither the imager type nor
  // the tables matter for them.
  if (IsOption("BarcodeMode", "On")) {
    WriteJobAttribute(out, "TSCR", "12");
    WriteJobAttribute(out, "GSCR", "12");
    WriteJobAttribute(out, "ISCR", "12");
    return;
  }
  // Zeroed, so a field that is not set below, such as s when no screen reads, meets no row.
  ScreenCondition condition{};
  condition.a = AdjustmentMask();
  std::string option;
  // Nothing at all counts as gray here.
  condition.c = GetOptionOrDefault("OutputColor", option) ? ColorMask(option) : kColorGray;
  condition.q = DefaultedMask("ImageQuality", QualityMask);
  condition.t = DefaultedMask("ImageType", ImageTypeMask);
  // Sapwellor changes only an Auto screen, from 0x1 to 0x2. On Harrow, a gray Standard job with
  // adjustment 0x1 and guarantee Off then moves from row 1 (screen 5) to row 2 (screen 3).
  if (GetOptionOrDefault("Screen", option)) {
    condition.s = FindMask(kScreenMasks, option);
    std::string sapwellor;
    if (GetOptionOrDefault("Sapwellor", sapwellor) && sapwellor == "On" && condition.s == kScreenAuto)
      condition.s = kScreenFineness;
  }
  // In the shared table the rows that take HighQuality ask for guarantee Off. Setting it here lets
  // such a job find its row whatever GuaranteePrint says, or if it does not read.
  if (condition.q == kQualityHigh || condition.q == kQualityHighResolution)
    condition.g = kGuaranteeOff;
  else
    condition.g = DefaultedMask("GuaranteePrint", OnOffMask);
  condition.h = DefaultedMask("HalftonePrint", OnOffMask);

  std::string imager;
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  const std::span<const ScreenRuleRow> rules = GetScreenRules(imager);
  if (!rules.empty()) ApplyScreenRules(out, rules.data(), static_cast<int>(rules.size()), condition);
}

// No row count is taken, so rows must satisfy the fixed length of FindColorProcessingRule.
bool EmitColorProcessing::ApplyColorProcessingRules(std::string& out, const ColorProcessingRuleRow* rows,
                                                    const ColorProcessingCondition& condition) {
  const int found = FindColorProcessingRule(rows, condition);
  if (found < 0) return false;
  const ColorProcessingRuleRow& row = rows[found];
  WriteRuleNumber(out, "TCPR", row.tcpr);
  WriteRuleNumber(out, "GCPR", row.gcpr);
  WriteRuleNumber(out, "ICPR", row.icpr);
  WriteRuleNumber(out, "TUCR", row.tucr);
  WriteRuleNumber(out, "GUCR", row.gucr);
  WriteRuleNumber(out, "IUCR", row.iucr);
  return true;
}

void EmitColorProcessing::Write(std::string& out) {
  if (!IsRuleJob()) return;
  std::string option;
  // Barcodes get colour lines only if OutputColor reads and is not Gray. The return applies either
  // way, so the tables are never consulted for them.
  if (IsOption("BarcodeMode", "On")) {
    if (ReadOption("OutputColor", option) && option != "Gray") {
      WriteJobAttribute(out, "TCPR", "14");
      WriteJobAttribute(out, "GCPR", "14");
      WriteJobAttribute(out, "ICPR", "14");
    }
    return;
  }
  ColorProcessingCondition condition{};
  condition.a = AdjustmentMask();
  // Unlike in the screen step, a colour that does not read gives 0 here rather than gray. Neither
  // meets a colour row.
  condition.c = DefaultedMask("OutputColor", ColorMask);
  condition.q = DefaultedMask("ImageQuality", QualityMask);
  condition.t = DefaultedMask("ImageType", ImageTypeMask);
  // Taken as set, without the override that the screen step applies for high quality.
  condition.g = DefaultedMask("GuaranteePrint", OnOffMask);

  std::string imager;
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  const std::span<const ColorProcessingRuleRow> rules = GetColorProcessingRules(imager);
  if (!rules.empty()) ApplyColorProcessingRules(out, rules.data(), condition);
}

// Example on Harrow: Auto colour, Standard quality, halftone Off and guarantee On meet row 2,
// which writes RESOLUTION 600, BITSPERPIXEL 1, IMAGEADAPT OFF and DRDM RASTER, with no DDQM.
// HighQuality gives IMAGEADAPT ON even if the guarantee is On, because quality is tested first.
bool EmitResolution::ApplyResolutionRules(std::string& out, const ResolutionRuleRow* rows, int count,
                                          const ResolutionCondition& condition) {
  const int found = FindResolutionRule(rows, count, condition);
  if (found < 0) return false;
  const ResolutionRuleRow& row = rows[found];
  WriteRuleNumber(out, "RESOLUTION", row.resolution, true);
  WriteRuleNumber(out, "BITSPERPIXEL", row.bitsPerPixel, true);
  // Image adaptation follows the job, not the row.
  if (condition.q == kQualityHigh)
    WriteSetVariable(out, "IMAGEADAPT", "ON", false);
  else if (condition.g == kGuaranteeOn)
    WriteSetVariable(out, "IMAGEADAPT", "OFF", false);
  else if (condition.g == kGuaranteeOff)
    WriteSetVariable(out, "IMAGEADAPT", "ON", false);
  if (const char* word = RasterModeWord(row.rasterMode)) WriteJobAttribute(out, "DRDM", word);
  if (const char* word = QualityModeWord(row.qualityMode)) WriteJobAttribute(out, "DDQM", word);
  return true;
}

void EmitResolution::Write(std::string& out) {
  if (!IsRuleJob()) return;
  std::string imager;
  // Read before the barcode branch, which needs it for DDQM; a barcode job without an imager type
  // therefore writes nothing in this step.
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  if (IsOption("BarcodeMode", "On")) {
    WriteSetVariable(out, "RESOLUTION", "600", false);
    WriteSetVariable(out, "BITSPERPIXEL", "1", false);
    WriteSetVariable(out, "IMAGEADAPT", "ON", false);
    WriteJobAttribute(out, "DRDM", "RASTER");
    // Only these two imagers have quality modes in their resolution tables, so the others get no
    // DDQM here either.
    if (imager == "PINTLE" || imager == "HarrowV2") WriteJobAttribute(out, "DDQM", "STANDARD");
    return;
  }
  ResolutionCondition condition{};
  std::string option;
  // This step uses ReadOption throughout, not GetOptionOrDefault. A colour that does not read
  // counts as gray, while quality, guarantee and halftone stay 0 and then meet no row.
  condition.c = ReadOption("OutputColor", option) ? ColorMask(option) : kColorGray;
  if (ReadOption("ImageQuality", option)) condition.q = QualityMask(option);
  if (ReadOption("GuaranteePrint", option)) condition.g = OnOffMask(option);
  if (ReadOption("HalftonePrint", option)) condition.h = OnOffMask(option);
  const std::span<const ResolutionRuleRow> rules = GetResolutionRules(imager);
  if (!rules.empty()) ApplyResolutionRules(out, rules.data(), static_cast<int>(rules.size()), condition);
}

}  // namespace Otpf
