/*
 * Picks the picture that previews the current page layout. The constructor fills two maps from
 * short letter codes to bitmap ids; GetBitmapId reads PageLayout, has one of the Make functions
 * spell the current options as such a code, and looks it up. The Fill and Make functions must
 * therefore agree on the letters and their positions. Booklets of two, four, six or eight pages
 * per side skip the maps and calculate their id from option indices.
 */
#include "ui/controls/NupBookletBitmap.h"

#include <iterator>

#include "ui/display/DisplayServices.h"

namespace Otpf {
namespace {

// The pages-per-sheet letter of a layout code, the first id of its codes
// and how many there are of each orientation.
struct NupPages {
  const char* option;
  // One character per page count keeps layout codes at six characters, so 16 and 32 pages take 'A'
  // and 'C'.
  char letter;
  int first;
  // Page orders times outline choices times two rotations: 4 * 2 * 2 = 16, for two pages 2 * 2 * 2
  // = 8, for a single page 2.
  int perOrientation;
};
constexpr NupPages kNupPages[] = {
    {"None", '1', 0, 2},   {"2Up", '2', 4, 8},    {"4Up", '4', 20, 16},   {"6Up", '6', 52, 16},
    {"8Up", '8', 84, 16},  {"9Up", '9', 116, 16}, {"16Up", 'A', 148, 16}, {"32Up", 'C', 180, 16},
};
constexpr int kLayoutFirstId = 40300;
// The last group starts at 180 and holds 2 * 16 ids, so one colour mode takes 212.
constexpr int kLayoutPerColour = 212;

// The page-order letters of more than two pages, by rank.
struct NupOrder {
  const char* option;
  char letter;
};
constexpr NupOrder kNupOrders[] = {
    {"Regular_Horz", 'N'}, {"Regular_Vert", 'C'}, {"Converse_Horz", 'R'}, {"Converse_Vert", 'Q'}};

constexpr int kBookletFirstId = 40028;
constexpr UINT kBookletFoldId = 40284;
constexpr UINT kBookletFoldAndStapleId = 40285;

struct PosterMode {
  const char* option;  // null: any other value
  const char* digits;
  int first;
  bool cropMarks;  // whether codes with crop marks exist
};
// A mode takes four ids with crop marks and two without, 20 in all for one orientation.
constexpr PosterMode kPosterModes[] = {
    {"2x2", "2", 0, true},    {"3x3", "3", 4, true},     {nullptr, "4", 8, true},
    {"1x2", "12", 12, true},  {"1x3", "13", 16, false},  {"1x4", "14", 18, false},
};
constexpr int kPosterFirstId = 21000;

// The booklet N-up table's indices of one setting.
struct NupIndex {
  const char* option;
  int index;
};
constexpr NupIndex kBookletUps[] = {{"2Up", 0}, {"4Up", 1}, {"6Up", 2}, {"8Up", 3}};
constexpr NupIndex kBookletOrders[] = {
    {"Regular_Horz", 0}, {"Regular_Vert", 1}, {"Converse_Horz", 2}, {"Converse_Vert", 3}};
constexpr NupIndex kBookletOrientations[] = {{"Portrait", 0}, {"Landscape", 1}};
constexpr NupIndex kBookletFinishings[] = {{"Off", 0}, {"FoldAndStaple", 1}, {"Fold", 2}};
constexpr NupIndex kBookletOutlines[] = {{"Off", 0}, {"On", 1}};

void FillLayoutCodes(std::map<std::string, INT32>& map) {
  for (int m = 0; m < 2; ++m) {
    for (const NupPages& pages : kNupPages) {
      const int orders = pages.letter == '1' ? 1 : pages.letter == '2' ? 2 : 4;
      const int outlines = pages.letter == '1' ? 1 : 2;
      for (int o = 0; o < 2; ++o)
        for (int k = 0; k < orders; ++k)
          for (int b = 0; b < outlines; ++b)
            for (int r = 0; r < 2; ++r) {
              const char order = pages.letter == '2' ? (k == 0 ? 'N' : 'R') : kNupOrders[k].letter;
              const std::string code{m ? 'M' : 'C', pages.letter, o ? 'L' : 'P', order, b ? 'B' : 'N',
                                     r ? 'R' : 'N'};
              // "M4LRBN" is 40300 + 212 + 20 + 16 + 4 * 2 + 2 * 1 + 0 = 40558.
              map[code] = kLayoutFirstId + kLayoutPerColour * m + pages.first + pages.perOrientation * o + 4 * k +
                          2 * b + r;
            }
    }
  }
}

void FillBookletCodes(std::map<std::string, INT32>& map) {
  // The number itself is the id's offset, one bit per setting. The letters do not follow the bit
  // order: orientation is bit 64 but stands after finishing, bit 32. "MBPLCNN" has bit 128 alone
  // and gives 40156.
  for (int bits = 0; bits < 256; ++bits) {
    const auto bit = [bits](int value) { return (bits & value) != 0; };
    std::string code{bit(128) ? 'M' : 'C', bit(32) ? 'H' : 'B', bit(64) ? 'L' : 'P', bit(16) ? 'R' : 'L',
                     bit(8) ? 'S' : 'C',   bit(4) ? 'H' : 'N',  bit(2) ? 'R' : 'N'};
    if (bit(1)) code += 'B';
    map[code] = kBookletFirstId + bits;
  }
}

void FillPosterCodes(std::map<std::string, INT32>& map) {
  for (int m = 0; m < 2; ++m)
    for (int o = 0; o < 2; ++o)
      for (const PosterMode& mode : kPosterModes)
        for (int c = 0; c < (mode.cropMarks ? 2 : 1); ++c)
          for (int r = 0; r < 2; ++r) {
            const std::string code = std::string(m ? "MB" : "CP") + (o ? "L" : "P") + mode.digits + (c ? "C" : "N") +
                                     (r ? "R" : "N");
            // "MBL3CR" is 21000 + 40 + 20 + 4 + 2 + 1 = 21067.
            map[code] = kPosterFirstId + 40 * m + 20 * o + mode.first + 2 * c + r;
          }
}

}  // namespace

CBitmapCtrl_NupBooklet::CBitmapCtrl_NupBooklet(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                               std::string name)
    : CBitmapCtrl(info, dataMgr, parent, std::move(name)) {
  FillLayoutCodes(m_layoutPictures);
  // Booklet codes can share the map with layout codes because they have seven or eight characters,
  // not six.
  FillBookletCodes(m_layoutPictures);
  FillPosterCodes(m_posterPictures);
}

bool CBitmapCtrl_NupBooklet::Is(const char* feature, const char* option) {
  return IsFeatureOptionEqual(*m_dataMgr, feature, option);
}

// Rotation applies to "All" or when ImageRotation names the current orientation. An option that
// cannot be read counts as not rotated.
bool CBitmapCtrl_NupBooklet::IsRotated() {
  std::string rotation;
  std::string orientation;
  if (FAILED(m_dataMgr->GetOptionString("ImageRotation", rotation))) return false;
  if (rotation == "All") return true;
  return SUCCEEDED(m_dataMgr->GetOptionString("Orientation", orientation)) && rotation == orientation;
}

std::string CBitmapCtrl_NupBooklet::MakeLayoutCode() {
  std::string code(1, Is("OutputColor", "Auto") ? 'C' : 'M');
  // The table's options differ, so at most one letter is added. A value outside the table adds
  // none, and the shortened code matches no map entry.
  for (const NupPages& pages : kNupPages)
    if (Is("MultipleUp", pages.option)) code += pages.letter;
  code += Is("Orientation", "Portrait") ? 'P' : 'L';
  const bool single = Is("MultipleUp", "None");
  char order = 'N';
  // A single page has codes for order 'N' without outlines alone, so ImageOrder and DrawOutlines
  // are ignored for it.
  if (single) order = 'N';
  else if (Is("MultipleUp", "2Up")) order = Is("ImageOrder", "Converse_Horz") ? 'R' : 'N';
  else
    for (const NupOrder& each : kNupOrders)
      if (Is("ImageOrder", each.option)) order = each.letter;
  code += order;
  code += !single && Is("DrawOutlines", "On") ? 'B' : 'N';
  code += IsRotated() ? 'R' : 'N';
  return code;
}

std::string CBitmapCtrl_NupBooklet::MakeBookletCode() {
  std::string code(1, Is("OutputColor", "Auto") ? 'C' : 'M');
  code += Is("BookletFinishing", "Off") ? 'B' : 'H';
  code += Is("Orientation", "Portrait") ? 'P' : 'L';
  code += Is("BindEdge", "LeftTop") ? 'L' : 'R';
  code += Is("Divide", "NoSubsets") ? 'C' : 'S';
  code += Is("BookletFinishing", "FoldAndStaple") ? 'H' : 'N';
  code += IsRotated() ? 'R' : 'N';
  if (Is("DrawOutlines", "On")) code += 'B';
  return code;
}

std::string CBitmapCtrl_NupBooklet::MakePosterCode() {
  std::string code = Is("OutputColor", "Auto") ? "CP" : "MB";
  code += Is("Orientation", "Portrait") ? 'P' : 'L';
  // The entry without an option name is the default and is skipped in the search below.
  const PosterMode* mode = &kPosterModes[2];  // any other value
  for (const PosterMode& each : kPosterModes)
    if (each.option != nullptr && Is("PosterMode", each.option)) mode = &each;
  code += mode->digits;
  code += Is("PosterCropMarks", "On") ? 'C' : 'N';
  code += IsRotated() ? 'R' : 'N';
  return code;
}

UINT CBitmapCtrl_NupBooklet::GetBookletNupId() {
  const auto index = [this](const char* feature, const auto& table) {
    for (const NupIndex& each : table)
      if (Is(feature, each.option)) return each.index;
    // A value missing from the table counts as the first setting.
    return 0;
  };
  const int u = index("MultipleUp", kBookletUps);
  const int g = index("ImageOrder", kBookletOrders);
  // Two orientations, three finishings and two outline choices give 0 to 11, so each page order
  // takes 12 ids.
  const int rest = 6 * index("Orientation", kBookletOrientations) + 2 * index("BookletFinishing", kBookletFinishings) +
                   index("DrawOutlines", kBookletOutlines);
  if (u == 0) {
    if (g == 0) return static_cast<UINT>(14000 + rest);
    if (g == 2) return static_cast<UINT>(14012 + rest);
    return 0;  // two pages in columns: no picture
  }
  // Four orders of 12 make 48 ids per page count. 4Up, Regular_Vert, Landscape, FoldAndStaple with
  // outlines is 14024 + 0 + 12 + 9 = 14045.
  return static_cast<UINT>(14024 + 48 * (u - 1) + 12 * g + rest);
}

UINT CBitmapCtrl_NupBooklet::GetBitmapId() {
  std::string layout;
  if (FAILED(m_dataMgr->GetOptionString("PageLayout", layout))) layout.clear();
  if (layout == "None") {
    // With the booklet dialog open and its layout off, a fold still gets its own picture; other
    // finishings go on to the plain layout code.
    if (Is("IsOpenBookletCreationDialog", "True") && Is("BookletLayout", "Off")) {
      if (Is("BookletFinishing", "Fold")) return kBookletFoldId;
      if (Is("BookletFinishing", "FoldAndStaple")) return kBookletFoldAndStapleId;
    }
    // Indexing the map with an unknown code adds it with id 0, so 0 is returned rather than an
    // error.
    return static_cast<UINT>(m_layoutPictures[MakeLayoutCode()]);
  }
  if (layout == "Booklet") {
    for (const char* up : {"2Up", "4Up", "6Up", "8Up"})
      if (Is("MultipleUp", up)) return GetBookletNupId();
    return static_cast<UINT>(m_layoutPictures[MakeBookletCode()]);
  }
  // Any other PageLayout value ends here, including one that could not be read and was cleared
  // above.
  return static_cast<UINT>(m_posterPictures[MakePosterCode()]);
}

}  // namespace Otpf
