#pragma once
// Header steps chosen by rule tables of the marking engine ("pfsst_ImagerType"):
// the halftone screens (TSCR, GSCR, ISCR), the colour processing and
// under-colour removal (TCPR ... IUCR), and the resolution, bit depth and
// raster and quality modes. Each step turns the job's settings into a
// condition of bit masks; the first row whose every mask shares a bit with
// the condition's mask of the same field wins.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// Accepts every value of a field.
constexpr uint16_t kJclRuleAny = 0xFF;

// Screen rules; the condition has the layout of a row.
struct ScreenRuleRow {
  uint16_t a, c, q, t, s, g, h;  // adjustment, colour, quality, image type, screen, guarantee, halftone
  int32_t tscr, gscr, iscr;      // 0: no line
};
using ScreenCondition = ScreenRuleRow;

struct ColorProcessingRuleRow {
  uint16_t a, c, q, t, g;
  int32_t tcpr, gcpr, icpr;  // 0: no line
  int32_t tucr, gucr, iucr;  // 0: no line
};
using ColorProcessingCondition = ColorProcessingRuleRow;

struct ResolutionRuleRow {
  uint16_t q, c, h, g;
  int32_t resolution;    // dots per inch; 0: no line
  int32_t bitsPerPixel;  // 0: no line
  int32_t rasterMode;    // 1 RASTER, 2 KMVFAST, 4 KMVQUALITY; other: no line
  int32_t qualityMode;   // 1 STANDARD, 2 HIGHQUALITY; other: no line
};
using ResolutionCondition = ResolutionRuleRow;

// The colour-processing search always covers this many rows.
constexpr int kColorProcessingRuleRows = 30;

// The tables themselves are in JclRuleTables.h.
// The tables of an imager type; empty for one without a table.
std::span<const ScreenRuleRow> GetScreenRules(const std::string& imagerType);
std::span<const ColorProcessingRuleRow> GetColorProcessingRules(const std::string& imagerType);
std::span<const ResolutionRuleRow> GetResolutionRules(const std::string& imagerType);

// The index of the first row that meets the condition, or -1 (also for a
// count below 1).
int FindScreenRule(const ScreenRuleRow* rows, int count, const ScreenCondition& condition);
int FindColorProcessingRule(const ColorProcessingRuleRow* rows, const ColorProcessingCondition& condition);
int FindResolutionRule(const ResolutionRuleRow* rows, int count, const ResolutionCondition& condition);

// The screen steps' condition mask of an option; 0 for one the rules do
// not name.
uint16_t ColorMask(const std::string& outputColor);
uint16_t QualityMask(const std::string& imageQuality);
uint16_t ImageTypeMask(const std::string& imageType);
uint16_t OnOffMask(const std::string& option);  // "On" 0x1, "Off" 0x2

// The base of the three rule steps.
class CJclRuleEmitter : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  // PCL XL or RZL, no fax, no form.
  bool IsRuleJob() const { return m_pdlKind != kJclPdlPostScript && !IsFaxOrFormJob(); }
  // The colour-adjustment mask by the PDL kind, from the options or their
  // defaults.
  uint16_t AdjustmentMask() const;
  // The option or its default through `mask`; 0 when neither reads.
  uint16_t DefaultedMask(const char* feature, uint16_t (*mask)(const std::string&)) const;
  // A number line of a rule row: nothing for 0.
  void WriteRuleNumber(std::string& out, const char* token, int32_t number, bool variable = false);
};

// TSCR, GSCR, ISCR step.
class EmitScreen : public CJclRuleEmitter {
 public:
  using CJclRuleEmitter::CJclRuleEmitter;

  // Writes the first matching row's screens, skipping a 0.
  bool ApplyScreenRules(std::string& out, const ScreenRuleRow* rows, int count, const ScreenCondition& condition);

 protected:
  void Write(std::string& out) override;
};

// TCPR, GCPR, ICPR, TUCR, GUCR, IUCR step.
class EmitColorProcessing : public CJclRuleEmitter {
 public:
  using CJclRuleEmitter::CJclRuleEmitter;

  // Searches exactly kColorProcessingRuleRows rows.
  bool ApplyColorProcessingRules(std::string& out, const ColorProcessingRuleRow* rows,
                                 const ColorProcessingCondition& condition);

 protected:
  void Write(std::string& out) override;
};

// RESOLUTION, BITSPERPIXEL, IMAGEADAPT, DRDM, DDQM step.
class EmitResolution : public CJclRuleEmitter {
 public:
  using CJclRuleEmitter::CJclRuleEmitter;

  bool ApplyResolutionRules(std::string& out, const ResolutionRuleRow* rows, int count,
                            const ResolutionCondition& condition);

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
