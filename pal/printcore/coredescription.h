#pragma once
// Internal to otpal: a core driver's own description (a GPD for Unidrv, a PPD
// for the PostScript core) as the stand-in core answers from it: features
// with their options, defaults, paper geometry in micrometres, the option
// combinations its constraints forbid, and the PostScript core's
// pseudo-features.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <prcomoem.h>
#include <wintypes.h>

namespace pal::printcore {

enum class CoreKind { Unidrv, PostScript };

// A rectangle in micrometres, as the attributes give it.
struct CoreRect {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct CoreOption {
  std::string keyword;
  std::string displayName;  // UTF-8; the keyword when the description names none
  std::string nameId;       // "*rcNameID:" as written (GPD), empty without one
  bool hasDimension = false;
  LONG width = 0;  // micrometres
  LONG length = 0;
  bool hasArea = false;
  CoreRect area;  // imageable area; PostScript: measured from the lower left corner
  LONG dpiX = 0;  // "*DPI:" of a resolution; 0 without
  LONG dpiY = 0;
  enum class Colour { Unsaid, Yes, No } color = Colour::Unsaid;  // "*Color?:" of a colour mode
  // PostScript: the code that selects the option in a job, as the PPD
  // gives it (the custom page size's expects its five parameters first).
  std::string invocation = {};
};

// How a feature holds its current setting: one of its options, or a value
// the core keeps apart (the PostScript core's "%PSMemory" and
// "%CustomPageSize").
enum class FeatureValue { Option, MemoryKilobytes, CustomPageSize };

struct CoreFeature {
  std::string keyword;
  std::string displayName;
  std::string nameId;
  std::string groupName;  // "InstallableOptions" for device options
  FeatureValue value = FeatureValue::Option;
  std::vector<CoreOption> options;
  size_t defaultOption = 0;
};

// One selection a constraint forbids: all members together.
struct CoreMember {
  size_t feature = 0;
  // kAnyOn stands for every option but "None", "False" and "Off" (a PPD
  // constraint that names no choice).
  size_t option = 0;
};
inline constexpr size_t kAnyOn = static_cast<size_t>(-1);
using CoreCombination = std::vector<CoreMember>;

// The PostScript core's custom page size: width, height, offsets (points)
// and feed direction ("ShortEdge", "LongEdge", "ShortEdgeFlip",
// "LongEdgeFlip").
struct CustomPageSize {
  DWORD width = 0;
  DWORD height = 0;
  DWORD widthOffset = 0;
  DWORD heightOffset = 0;
  DWORD feedDirection = 0;  // index into kFeedDirections
};
inline constexpr const char* kFeedDirections[] = {"ShortEdge", "LongEdge", "ShortEdgeFlip", "LongEdgeFlip"};

class CCoreDescription {
 public:
  explicit CCoreDescription(CoreKind kind) : m_kind(kind) {}
  virtual ~CCoreDescription() = default;
  CCoreDescription(const CCoreDescription&) = delete;
  CCoreDescription& operator=(const CCoreDescription&) = delete;

  CoreKind Kind() const { return m_kind; }
  const std::vector<CoreFeature>& Features() const { return m_features; }
  const std::vector<CoreCombination>& Forbidden() const { return m_forbidden; }

  // Index of the feature or option; -1 when there is none. Exact comparison.
  long FindFeature(std::string_view keyword) const;
  long FindOption(size_t feature, std::string_view keyword) const;

  // Changes with any feature or option name, so that a devmode made for
  // another description is not read as this one's.
  DWORD Checksum() const;

  // Whether the combination holds under the selection (one option index per
  // feature).
  bool Holds(const CoreCombination& combination, const std::vector<size_t>& selection) const;
  // Whether any forbidden combination holds. The PPD's description asks the
  // CUPS library instead.
  virtual bool HasConflicts(const std::vector<size_t>& selection) const;

  // PostScript core: the custom page size's limits (attribute
  // "ParamCustomPageSize", micrometres), the hardware margins and the
  // default "%PSMemory" and custom size; with hasCustomSize false there is
  // no custom size.
  bool hasCustomSize = false;
  CUSTOMSIZEPARAM customParams[CUSTOMPARAM_MAX] = {};
  CoreRect hwMargins;
  DWORD defaultMemoryKilobytes = 0;
  CustomPageSize defaultCustomSize;
  DWORD languageLevel = 0;
  // PostScript core: "*ColorDevice:", and "*DefaultResolution:" in dots per
  // inch (0 when the PPD gives none).
  bool colorDevice = false;
  LONG defaultDpiX = 0;
  LONG defaultDpiY = 0;
  // PostScript core: the page size the custom size asks, as the library
  // computes it ("PaperDimension" and "ImageableArea" of "CustomPageSize").
  virtual bool CustomPageGeometry(const CustomPageSize& size, CoreOption& out) const;

  // Unidrv: "*MasterUnits:".
  LONG masterUnitsX = 1200;
  LONG masterUnitsY = 1200;

 protected:
  std::vector<CoreFeature> m_features;
  std::vector<CoreCombination> m_forbidden;

 private:
  CoreKind m_kind;
};

// The readers give the description, or null with a message that names the
// file and, for a syntax fault, its line.
std::unique_ptr<CCoreDescription> ReadGpdFile(const std::string& hostPath, std::string& error);
// The bytes of a description file; false with the message when it cannot be
// read.
bool ReadCoreFileText(const std::string& hostPath, std::string& text, std::string& error);
std::unique_ptr<CCoreDescription> ReadGpdText(std::string_view text, const std::string& name, std::string& error);
std::unique_ptr<CCoreDescription> ReadPpdFile(const std::string& hostPath, std::string& error);

// Micrometres of a length in points (1/72 inch), rounded.
LONG PointsToMicrons(double points);

// The dots per inch of a PPD resolution keyword ("600dpi", "600x1200dpi");
// false for another text.
bool ParseResolution(std::string_view keyword, LONG& dpiX, LONG& dpiY);

}  // namespace pal::printcore

// The one function of the PPD reader module (printcore/ppd/ppdreader.cpp),
// which ReadPpdFile looks up by this name when it loads the module: the
// description, or false with the message that names the file and, for a
// syntax fault, its line.
extern "C" __attribute__((visibility("default"))) bool OtReadPpdFile(
    const std::string& hostPath, std::unique_ptr<pal::printcore::CCoreDescription>& description, std::string& error);
