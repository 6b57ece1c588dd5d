/*
 * Turns the device model's "PaperSize" attributes and current settings into micrometre areas and a
 * fit percentage. A snapshot made by Create holds one paper's size and margins, while the static
 * functions read the settings afresh from the manager on each call. For a zoom, the source side
 * takes the printable area or the paper less its margins, and the target side starts from the same
 * printable area, then applies the margin shift and finally the poster tiles. Failed reads travel
 * as false or as zero lengths, which ComputeFitZoom turns into 0.
 */
#include "pf/model/PaperInfo.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "pf/common/FeatureNames.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_PaperSizeCores.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// "SameAsPaperSize" as the current paper size (left as it is when that
// cannot be read).
std::string ResolvePaper(IDeviceModelMgr* manager, const std::string& option) {
  std::string current;
  if (option == kSameAsPaperSize && manager != nullptr && SUCCEEDED(manager->GetOptionString(kPaperSize, current)))
    return current;
  return option;
}

// The option's attribute values of "PaperSize" as numbers; false when fewer
// than `count` are given.
bool ReadNumbers(IDeviceModelMgr* manager, const std::string& option, const char* attribute, size_t count,
                 std::vector<LONG>& numbers) {
  std::vector<std::string> values;
  if (manager == nullptr || FAILED(manager->GetOptionAttributeValues(kPaperSize, option, attribute, values)) ||
      values.size() < count)
    return false;
  // Cleared only once the read has succeeded, so a failure leaves the caller's list alone. Values
  // beyond `count` are kept, and text that is not a number becomes 0.
  numbers.clear();
  for (const std::string& value : values) numbers.push_back(std::atoi(value.c_str()));
  return true;
}

// Indexes into the LONG[4] areas of this file, which are filled and read by these names alone.
enum : size_t { kTop, kBottom, kRight, kLeft };

// "ImageableArea" as (T, B, R, L).
bool ReadImageableArea(IDeviceModelMgr* manager, const std::string& option, LONG area[4]) {
  ImageableEdges edges;
  if (!ReadImageableEdges(manager, option, edges)) return false;
  area[kTop] = edges.top;
  area[kBottom] = edges.bottom;
  area[kRight] = edges.right;
  area[kLeft] = edges.left;
  return true;
}

// Decides which attributes hold the printable origin: these papers use those of "SpecifySize"
// instead of their own. A name shorter than four characters simply fails the prefix comparison.
bool IsCustomPaper(const std::string& option) {
  return option.compare(0, 4, "OTC_") == 0 || option.compare(0, 4, "OTL_") == 0 || option == "SpecifySize";
}

// An attribute of a "PaperSize" option as text.
bool ReadText(IDeviceModelMgr* manager, const std::string& option, const char* attribute, std::string& text) {
  std::vector<std::string> values;
  if (manager == nullptr || FAILED(manager->GetOptionAttributeValues(kPaperSize, option, attribute, values)) ||
      values.empty())
    return false;
  text = values.front();
  return true;
}

// Both axes convert with the same units: 120 at 1200 per inch gives 2540. It is called only after
// ReadText has succeeded, so the manager is not null here.
LONG ToMicrons(IDeviceModelMgr* manager, DWORD value) {
  return static_cast<LONG>(MasterUnitsToMicrons(value, ReadMasterUnits(manager)));
}

}  // namespace

bool ReadImageableEdges(IDeviceModelMgr* manager, const std::string& option, ImageableEdges& edges) {
  std::vector<LONG> numbers;
  if (!ReadNumbers(manager, option, "ImageableArea", 4, numbers)) return false;
  // Filled by position, so the order of the struct's members must stay that of the manager's list.
  edges = ImageableEdges{numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

CPaperInfo::CPaperInfo(IDeviceModelMgr* manager, std::string option)
    : m_manager(manager), m_option(std::move(option)) {}

std::unique_ptr<CPaperInfo> CPaperInfo::Create(IDeviceModelMgr* manager, const std::string& option) {
  std::unique_ptr<CPaperInfo> info(new (std::nothrow) CPaperInfo(manager, ResolvePaper(manager, option)));
  if (info != nullptr) info->Load();
  return info;
}

// The edges are coordinates measured from the lower left corner, so left and bottom are margins
// already, while right and top must be taken from the paper size. That is why the size is read
// first. For A4 with a top edge of 291000, the top margin is 297000 - 291000 = 6000.
void CPaperInfo::Load() {
  std::vector<LONG> size;
  if (!ReadNumbers(m_manager, m_option, "PaperDimension", 2, size)) return;
  m_paperWidth = size[0];
  m_paperHeight = size[1];
  LONG area[4] = {};
  if (!ReadImageableArea(m_manager, m_option, area)) return;
  m_imageableWidth = area[kRight] - area[kLeft];
  m_imageableHeight = area[kTop] - area[kBottom];
  m_leftMargin = area[kLeft];
  m_bottomMargin = area[kBottom];
  m_rightMargin = m_paperWidth - area[kRight];
  m_topMargin = m_paperHeight - area[kTop];
}

// A null manager or an unreadable feature answers false, just like another option, so callers fall
// through to their default branch.
bool CPaperInfo::IsCurrentOption(IDeviceModelMgr* manager, const std::string& feature, const std::string& option) {
  std::string current;
  return manager != nullptr && SUCCEEDED(manager->GetOptionString(feature, current)) && current == option;
}

// Both outputs are written together or not at all.
bool CPaperInfo::GetPrintableOrigin(IDeviceModelMgr* manager, const std::string& option, LONG& x, LONG& y) {
  std::string text;
  DWORD pair[2] = {};
  if (!ReadText(manager, ResolvePaper(manager, option), "*PrintableOrigin:", text) || !ParseUnitPair(text, pair))
    return false;
  x = ToMicrons(manager, pair[0]);
  y = ToMicrons(manager, pair[1]);
  return true;
}

bool CPaperInfo::GetCustomPrintableOrigin(IDeviceModelMgr* manager, const std::string& keyword, LONG& value) {
  std::string text;
  if (!ReadText(manager, "SpecifySize", keyword.c_str(), text)) return false;
  value = ToMicrons(manager, static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10)));
  return true;
}

bool CPaperInfo::GetPrintableArea(IDeviceModelMgr* manager, const std::string& option, const CPaperInfo& info,
                                  PaperArea& size) {
  // `info` should describe this same paper: the option picks the attributes here, but the size
  // comes from `info`.
  const std::string paper = ResolvePaper(manager, option);
  // Returns before "Margins" is looked at, so "None" does not widen a PostScript area.
  if (IsCurrentOption(manager, "PDLKind", "PS")) {
    LONG area[4] = {};
    if (!ReadImageableArea(manager, paper, area)) return false;
    size = {area[kRight] - area[kLeft], area[kTop] - area[kBottom]};
    return true;
  }
  LONG x = 0;
  LONG y = 0;
  if (IsCustomPaper(paper)) {
    // Each axis falls back to 0 by itself, so one missing origin does not discard the other.
    if (!GetCustomPrintableOrigin(manager, "*CustPrintableOriginX:", x)) x = 0;
    if (!GetCustomPrintableOrigin(manager, "*CustPrintableOriginY:", y)) y = 0;
  } else if (!GetPrintableOrigin(manager, paper, x, y)) {
    x = 0;
    y = 0;
  }
  // The origin is taken off both sides: an A4 width of 210000 with an origin of 2540 leaves
  // 204920.
  size = {info.m_paperWidth - 2 * x, info.m_paperHeight - 2 * y};
  if (IsCurrentOption(manager, "Margins", "None")) size = {info.m_paperWidth, info.m_paperHeight};
  return true;
}

bool CPaperInfo::GetPosterTiles(IDeviceModelMgr* manager, WORD& columns, WORD& rows) {
  std::string mode;
  if (manager == nullptr || FAILED(manager->GetOptionString("PosterMode", mode))) return false;
  const size_t x = mode.find('x');
  // Text without an "x", or with nothing after it such as "2x", is refused before the outputs are
  // touched.
  if (x == std::string::npos || x + 1 >= mode.size()) return false;
  columns = static_cast<WORD>(std::atoi(mode.substr(0, x).c_str()));
  rows = static_cast<WORD>(std::atoi(mode.c_str() + x + 1));
  return true;
}

bool CPaperInfo::GetSourceArea(IDeviceModelMgr* manager, const std::string& option, PaperArea& size) {
  const std::unique_ptr<CPaperInfo> info = Create(manager, option);
  if (info == nullptr) return false;
  PaperArea area;
  bool known = GetPrintableArea(manager, option, *info, area);
  // All four settings must hold; otherwise the printable area stands.
  if (IsCurrentOption(manager, "ImageableAreaSetting", "On") && IsCurrentOption(manager, "SpecifyMargins", "On") &&
      IsCurrentOption(manager, "PDLKind", "RZL") && IsCurrentOption(manager, "Margins", "Standard")) {
    area = {info->m_paperWidth - info->m_leftMargin - info->m_rightMargin,
            info->m_paperHeight - info->m_topMargin - info->m_bottomMargin};
    known = true;
  }
  // A PostScript paper without an imageable area has no content area.
  if (!known) return false;
  size = area;
  return true;
}

bool CPaperInfo::GetTargetArea(IDeviceModelMgr* manager, const std::string& option, PaperArea& size) {
  const std::unique_ptr<CPaperInfo> info = Create(manager, option);
  if (info == nullptr) return false;
  // The starting value matters when GetPrintableArea fails, since that leaves `area` untouched.
  // The imageable size is then 0 as well, and the zoom ends up 0.
  PaperArea area{info->m_imageableWidth, info->m_imageableHeight};
  GetPrintableArea(manager, option, *info, area);

  std::string position;
  // The first test is false for a null manager, which protects the direct uses of it that follow.
  if (IsCurrentOption(manager, "MarginShiftAutoFit", "On") && SUCCEEDED(manager->GetOptionString("MarginShiftPosition", position)) &&
      position != "NoShift" && !IsCurrentOption(manager, "PDLKind", "PS")) {
    LONG side = 0;
    Otpf::GetOptionInt(*manager, "MarginShiftSide1", side);
    // The side is in tenths of a millimetre: 70 becomes 7000 micrometres.
    const LONG shift = side * 100;
    // Each pair of names means one edge of the unrotated sheet, so "Landscape_Left" is handled as
    // the bottom edge.
    const auto is = [&](const char* a, const char* b) { return position == a || position == b; };
    // A shift applies only where the margin is narrower than it.
    if (is("Landscape_Left", "Portrait_Bottom")) {
      // The side is rebuilt from the full paper, not cut from the printable area: 297000 - 6000 -
      // 7000 = 284000 for a 7 mm shift on A4. The other side keeps its printable length.
      if (info->m_bottomMargin < shift) area.height = info->m_paperHeight - info->m_topMargin - shift;
    } else if (is("Landscape_Right", "Portrait_Top")) {
      if (info->m_topMargin < shift) area.height = info->m_paperHeight - info->m_bottomMargin - shift;
    } else if (is("Portrait_Left", "Landscape_Top")) {
      if (info->m_leftMargin < shift) area.width = info->m_paperWidth - info->m_rightMargin - shift;
    } else if (is("Portrait_Right", "Landscape_Bottom")) {
      if (info->m_rightMargin < shift) area.width = info->m_paperWidth - info->m_leftMargin - shift;
    }
  }

  WORD columns = 0;
  WORD rows = 0;
  // Comes after the shift so that every tile is counted at its shifted size.
  if (IsCurrentOption(manager, "PageLayout", "Poster") && GetPosterTiles(manager, columns, rows)) {
    // Two tiles in one column lie on their sides: 204920 x 291920 becomes 291920 x 409840.
    if (columns == 1 && rows == 2)
      area = {area.height, 2 * area.width};
    else
      area = {area.width * columns, area.height * rows};
  }
  size = area;
  return true;
}

LONG CPaperInfo::ComputeFitZoom(IDeviceModelMgr* manager, const std::string& from, const std::string& to) {
  PaperArea source;
  PaperArea target;
  if (!GetSourceArea(manager, from, source) || !GetTargetArea(manager, to, target)) return 0;
  if (source.width == 0 || source.height == 0) return 0;
  const auto zoom = [](LONG output, LONG content) {
    // Works in tenths of a percent, adds half a percent, and lets the integer division drop the
    // last digit: 1005 + 5 = 1010 gives 101. Float keeps the product from overflowing LONG on
    // large posters.
    return static_cast<LONG>(static_cast<float>(output) * 1000.0f / static_cast<float>(content) + 5.0f) / 10;
  };
  const LONG byWidth = zoom(target.width, source.width);
  const LONG byHeight = zoom(target.height, source.height);
  // The smaller zoom is the one at which both sides fit.
  return byWidth < byHeight ? byWidth : byHeight;
}

}  // namespace Otpf
