/*
 * Turns print settings into pictures along three separate routes. The image type preview packs
 * option codes into an integer key and looks up a bitmap id under it. The density indicator keeps
 * an off-screen bitmap as large as its window: Init creates it and measures the cells, Update
 * fills them and invalidates the window, and OnPaint only copies, so nothing shows before Init has
 * run. The image-settings preview copies a bitmap's colour table, recolours ranges of it with a
 * fixed-point matrix and converts the unchanged pixels through the new table.
 */
#include "ui/tabs/GraphicsPreviews.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pf/model/DataQueries.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace graphicspreview {

// A failed read clears whatever the call may have left behind, and an empty string matches none of
// the option names the callers compare with.
std::string Read(IDataMgr* dataMgr, const char* feature) {
  std::string value;
  if (FAILED(dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

// A failed read counts as 0, the neutral value: density 0 fills a row up to Standard, and
// lightness, contrast or saturation 0 changes no colour.
LONG ReadInt(IDataMgr* dataMgr, const std::string& feature) {
  LONG value = 0;
  if (FAILED(GetOptionInt(*dataMgr, feature, value))) value = 0;
  return value;
}

struct OptionCode {
  const char* option;
  int code;
};
// The codes are fields of one key and share no bits where they are combined: 0 to 4 for the
// quality, multiples of 8 for the image type or colour correction, 128 for colour, 256 to 768 for
// the adjustments. Photo at HighSpeed in colour is 8 | 128 | 1 = 137.
constexpr OptionCode kOptionCodes[] = {
    {"Gray", 0},          {"Auto", 128},          {"Standard", 0},           {"Photo", 8},
    {"Presentation", 16}, {"Web", 24},            {"CAD", 32},               {"POP", 40},
    {"Recommended", 0},   {"ICMAdjustment", 256}, {"CMSAdjustment", 512},    {"HighSpeed", 1},
    {"HighResolution", 2}, {"HighQuality", 3},    {"HalfSpeed", 4},          {"General", 0},
    {"Expert", 64},       {"Perceptual", 0},      {"Saturation", 8},         {"RelativeColorimetric", 16},
    {"AbsoluteColorimetric", 24}, {"ComplementaryColorConversion", 768}};

// Three pictures per base: qualities 0 and 1, 2, then 3 and 4.
struct PictureRow {
  int base;
  UINT ps[3];
  UINT other[3];
};
// Each base is a key with quality 0: 0 for grey output, 128 to 168 for the image types, 192 to 216
// for the colour corrections of the expert mode. Bases lie at least 8 apart, so adding a quality
// of up to 4 never reaches the next row.
constexpr PictureRow kPictureRows[] = {
    {0, {59029, 59030, 59031}, {59029, 59030, 59031}},     {128, {59026, 59027, 59028}, {59063, 59065, 59064}},
    {136, {59032, 59033, 59034}, {59066, 59068, 59067}},   {144, {59035, 59036, 59037}, {59072, 59074, 59073}},
    {152, {59038, 59039, 59040}, {59078, 59080, 59079}},   {160, {59041, 59042, 59043}, {59075, 59077, 59076}},
    {168, {59044, 59045, 59046}, {59069, 59071, 59070}},   {192, {59038, 59039, 59040}, {59078, 59080, 59079}},
    {200, {59047, 59048, 59049}, {59047, 59048, 59049}},   {208, {59032, 59033, 59034}, {59066, 59068, 59067}},
    {216, {59050, 59051, 59052}, {59050, 59051, 59052}}};
// The adjustment modes: one picture whatever the quality.
constexpr std::pair<int, UINT> kAdjustmentPictures[] = {{384, 59054}, {640, 59053}, {896, 59055}};

// The placeholders of the density cells, row by row from M3 to P3.
constexpr const char* kCellRows[] = {"Low", "Mid", "High"};
constexpr const char* kCellColumns[] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};

struct TargetShades {
  const char* target;
  const char* features[3];
  COLORREF shades[3];
};
// COLORREF keeps blue in the high byte and red in the low one, so 0xFFFF00 is cyan. Features and
// shades follow the order of kCellRows, because Update uses one row number for both, and yellow
// has to stay at index 2 for TargetOf.
constexpr TargetShades kTargets[] = {
    {"Cyan", {"LowDensity_Cyan", "MiddleDensity_Cyan", "HighDensity_Cyan"}, {0xF9F9A4, 0xFFFF00, 0xCDCD30}},
    {"Magenta", {"LowDensity_Magenta", "MiddleDensity_Magenta", "HighDensity_Magenta"}, {0xF9A4F9, 0xFF00FF, 0xCD1ECD}},
    {"Yellow", {"LowDensity_Yellow", "MiddleDensity_Yellow", "HighDensity_Yellow"}, {0xA4F9F9, 0x00FFFF, 0x30CDCD}},
    {"Black", {"LowDensity_Black", "MiddleDensity_Black", "HighDensity_Black"}, {0x787878, 0x464646, 0x000000}}};

// Any target colour the table does not name is yellow.
const TargetShades& TargetOf(const std::string& target) {
  for (const TargetShades& row : kTargets)
    if (target == row.target) return row;
  return kTargets[2];
}

struct ElementRow {
  const char* lightness;
  const char* contrast;
  const char* saturation;
  WORD first;
  WORD last;
};
// Indexed by the enum Element, so the order has to match it. The last three ranges do not overlap
// and together cover the 2 to 127 of the first; entries 0, 1 and 128 to 255 keep their colours.
constexpr ElementRow kElements[] = {{"LightnessAll", "ContrastAll", "SaturationAll", 2, 127},
                                    {"LightnessImage", "ContrastImage", "SaturationImage", 2, 97},
                                    {"LightnessText", "ContrastText", "SaturationText", 98, 113},
                                    {"LightnessGraph", "ContrastGraph", "SaturationGraph", 114, 127}};

constexpr size_t kPaletteEntries = 256;
constexpr size_t kPaletteBytes = kPaletteEntries * sizeof(RGBQUAD);

// The cast cuts toward zero: 0.65 becomes 42598, from 42598.4.
INT32 ToFixed(double value) { return static_cast<INT32>(value * 65536.0); }

}  // namespace graphicspreview
}  // namespace

// The image type preview ---------------------------------------------------------------------------

CBitmapCtrl_ImageTypePreview::CBitmapCtrl_ImageTypePreview(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                                           std::string name)
    : CBitmapCtrl(info, dataMgr, parent, std::move(name)) {
  InitOptionTable();
  InitBitmapTable();
}

CBitmapCtrl_ImageTypePreview::~CBitmapCtrl_ImageTypePreview() = default;

void CBitmapCtrl_ImageTypePreview::InitOptionTable() {
  for (const graphicspreview::OptionCode& row : graphicspreview::kOptionCodes) m_codes[row.option] = row.code;
}

// The page language is read once, here, so the choice between the two picture columns holds for
// the object's life. Each row is spread over five keys, base 136 filling 136 to 140, which leaves
// GetBitmapId a single exact lookup.
void CBitmapCtrl_ImageTypePreview::InitBitmapTable() {
  const bool postScript = graphicspreview::Read(m_dataMgr, "PDLKind") == "PS";
  for (const graphicspreview::PictureRow& row : graphicspreview::kPictureRows) {
    const UINT* pictures = postScript ? row.ps : row.other;
    // Qualities 0 and 1 share the first picture, 3 and 4 the third.
    for (int quality = 0; quality <= 4; ++quality)
      m_pictures[row.base + quality] = pictures[quality <= 1 ? 0 : quality == 2 ? 1 : 2];
  }
  for (const auto& [key, picture] : graphicspreview::kAdjustmentPictures) m_pictures[key] = picture;
}

bool CBitmapCtrl_ImageTypePreview::NeedsRedraw(int, bool) { return true; }

int CBitmapCtrl_ImageTypePreview::CodeOf(const char* feature) {
  const std::string option = graphicspreview::Read(m_dataMgr, feature);
  const auto it = m_codes.find(option);
  return it != m_codes.end() ? it->second : 0;
}

// The order of the tests is the precedence: grey output ignores everything but the quality, and
// the expert mode puts the colour correction in place of the image type. 192 is 128 for colour
// plus 64 for expert. Saturation at HalfSpeed gives 8 | 192 | 4 = 204, the third picture of base
// 200.
int CBitmapCtrl_ImageTypePreview::ComputeKeyPS() {
  const int quality = CodeOf("ImageQuality");
  if (CodeOf("OutputColor") == 0) return quality;
  if (CodeOf("GraphicsMode") != 0) return CodeOf("RGBColorCorrection") | 192 | quality;
  return CodeOf("ImageType") | 128 | quality;
}

// An adjustment mode with a non-zero code outranks the image type, and the quality is then left
// out because kAdjustmentPictures has one key per mode: CMSAdjustment gives 512 | 128 = 640.
// GraphicsMode and RGBColorCorrection play no part here.
int CBitmapCtrl_ImageTypePreview::ComputeKeyRZL() {
  const int quality = CodeOf("ImageQuality");
  if (CodeOf("OutputColor") == 0) return quality;
  if (const int adjustment = CodeOf("ImageAdjustmentMode"); adjustment != 0) return adjustment | 0x80;
  return CodeOf("ImageType") | 0x80 | quality;
}

UINT CBitmapCtrl_ImageTypePreview::GetBitmapId() {
  const std::string language = graphicspreview::Read(m_dataMgr, "PDLKind");
  int key = 0;
  if (language == "PS") key = ComputeKeyPS();
  else if (language == "RZL" || language == "PCL") key = ComputeKeyRZL();
  else return 0;
  const auto it = m_pictures.find(key);
  return it != m_pictures.end() ? it->second : 0;
}

// The density indicator ----------------------------------------------------------------------------

CBitmapCtrl_Indicator::~CBitmapCtrl_Indicator() { ReleaseMemory(); }

// A bitmap cannot be deleted while a device context holds it, so the original one is selected back
// first. Resetting the handles makes a second call harmless.
void CBitmapCtrl_Indicator::ReleaseMemory() {
  if (m_memoryDc != nullptr) {
    if (m_memoryOld != nullptr) SelectObject(m_memoryDc, m_memoryOld);
    DeleteDC(m_memoryDc);
  }
  if (m_memoryBitmap != nullptr) DeleteObject(m_memoryBitmap);
  m_memoryDc = nullptr;
  m_memoryBitmap = nullptr;
  m_memoryOld = nullptr;
}

// The body runs once; later calls return 1 without creating another bitmap or measuring again.
// Without a window there is no bitmap and the cells stay empty, yet the object still counts as
// initialised.
LRESULT CBitmapCtrl_Indicator::Init() {
  if (m_initialised) return 1;
  RECT client{};
  if (m_window != nullptr) GetClientRect(m_window, &client);
  if (HDC dc = m_window != nullptr ? GetDC(m_window) : nullptr) {
    m_memoryDc = CreateCompatibleDC(dc);
    // Made from the window's context, not the memory one: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would be monochrome too.
    m_memoryBitmap = m_memoryDc != nullptr ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    if (m_memoryBitmap != nullptr) m_memoryOld = SelectObject(m_memoryDc, m_memoryBitmap);
    ReleaseDC(m_window, dc);
  }
  if (m_memoryDc != nullptr && m_memoryBitmap != nullptr) FillCell(client, RGB(255, 255, 255));
  size_t index = 0;
  for (const char* row : graphicspreview::kCellRows) {
    for (const char* column : graphicspreview::kCellColumns) {
      // The index advances even for a missing placeholder, so later cells keep their position at
      // row * 7 + column.
      RECT& cell = m_cells[index++];
      cell = RECT{};
      // A placeholder the dialog lacks leaves its cell empty: it is not drawn.
      HWND place = LayoutItemWindow(m_dataMgr, m_dialog, std::string("BMP_D023_") + row + "_" + column, "Resource");
      if (place == nullptr || m_window == nullptr) continue;
      // GetWindowRect answers in screen coordinates; the mapping turns both corners into the
      // indicator's own, which the memory bitmap shares.
      GetWindowRect(place, &cell);
      MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&cell), 2);
    }
  }
  m_initialised = true;
  return CBitmapCtrl::Init();
}

LRESULT CBitmapCtrl_Indicator::Update() {
  CheckChanges();
  const std::string target = graphicspreview::Read(m_dataMgr, "TargetColor");
  const graphicspreview::TargetShades& shades = graphicspreview::TargetOf(target);
  for (int row = 0; row < kRows; ++row) {
    const LONG density = graphicspreview::ReadInt(m_dataMgr, shades.features[row]);
    for (int column = 0; column < kColumns; ++column) {
      const RECT& cell = m_cells[static_cast<size_t>(row * kColumns + column)];
      if (cell.right <= cell.left || cell.bottom <= cell.top) continue;
      // Unfilled cells are painted white rather than skipped, which erases what a higher density
      // drew before. Density 1 fills columns 0 to 4, M3 to P1.
      FillCell(cell, IsCellFilled(column, density) ? shades.shades[row] : RGB(255, 255, 255));
    }
  }
  SubclassWindow();
  ApplyState();
  // This only marks the window for painting; the new contents reach the screen when OnPaint
  // handles the WM_PAINT that follows.
  if (m_window != nullptr) RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE);
  return 1;
}

// BeginPaint and EndPaint run even without a memory context, because they validate the window;
// otherwise Windows would keep sending WM_PAINT. The bitmap and the client area share an origin,
// so one rectangle serves as source and destination.
LRESULT CBitmapCtrl_Indicator::OnPaint(CMsgInfo*) {
  if (m_window == nullptr) return 1;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_window, &paint);
  if (dc != nullptr && m_memoryDc != nullptr)
    BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, m_memoryDc, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
  EndPaint(m_window, &paint);
  return 1;
}

// Rectangle leaves out the right and bottom edges: a cell from 10 to 26 has its outline at 10 and
// 25. The old pen and brush go back before the new ones are deleted, since they must not be
// selected at that point.
void CBitmapCtrl_Indicator::FillCell(const RECT& rect, COLORREF color) {
  if (m_memoryDc == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldPen = SelectObject(m_memoryDc, pen);
  HGDIOBJ oldBrush = SelectObject(m_memoryDc, brush);
  Rectangle(m_memoryDc, rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(m_memoryDc, oldBrush);
  SelectObject(m_memoryDc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// The image-settings preview -----------------------------------------------------------------------

CBitmapCtrl_ImageSettingsPreview::~CBitmapCtrl_ImageSettingsPreview() = default;

bool CBitmapCtrl_ImageSettingsPreview::NeedsRedraw(int, bool) { return true; }

HBITMAP CBitmapCtrl_ImageSettingsPreview::LoadBitmapResource(HMODULE module, UINT id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), RT_BITMAP);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
  if (data == nullptr || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header{};
  std::memcpy(&header, data, sizeof header);
  // A biClrUsed of 0 means the full table of the bit depth, which is 256 entries at 8 bits.
  const bool palette256 = header.biClrUsed == 256 || (header.biClrUsed == 0 && header.biBitCount == 8);
  if (!palette256) return CBitmapCtrl::LoadBitmapResource(module, id);
  // The header is as long as it says, the colour table follows it and the
  // pixels the table: a resource shorter than all three shows nothing.
  const uint64_t tableEnd = static_cast<uint64_t>(header.biSize) + graphicspreview::kPaletteBytes;
  // A negative height marks a top-down picture and is valid, so the magnitude is used, widened
  // first so that even the lowest LONG has one.
  const auto height = static_cast<uint64_t>(std::llabs(static_cast<long long>(header.biHeight)));
  // DIB rows are padded to four bytes: 5 pixels at 8 bits are 40 bits, rounded up to two 32-bit
  // words, or 8 bytes.
  const uint64_t stride =
      header.biWidth > 0 ? ((static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4 : 0;
  // tableEnd is compared with size before the subtraction, which is unsigned and would otherwise
  // wrap to a huge value.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || height == 0 || tableEnd > size ||
      stride * height > size - tableEnd)
    return nullptr;
  // Resource memory is not for writing, so AdjustPalette gets a copy of the header and table. The
  // pixels do not change and are used in place.
  std::vector<BYTE> buffer(data, data + tableEnd);
  AdjustPalette(reinterpret_cast<RGBQUAD*>(buffer.data() + header.biSize));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(buffer.data());
  HPALETTE palette = CreatePaletteFromDib(info);
  HBITMAP picture = CreateAdjustedBitmap(m_window, info, data + tableEnd, palette);
  // The palette only serves the conversion.
  if (palette != nullptr) DeleteObject(palette);
  return picture;
}

// Either one set of values covers the whole range or three cover its parts, so no entry is
// transformed twice. A mode other than All, an unreadable one included, means per element.
void CBitmapCtrl_ImageSettingsPreview::AdjustPalette(RGBQUAD* table) {
  if (graphicspreview::Read(m_dataMgr, "ElementSettingsMode") == "All") {
    ApplyElementSettings(table, LoadElementSettings(kElementAll));
    return;
  }
  for (Element element : {kElementImage, kElementText, kElementGraphics})
    ApplyElementSettings(table, LoadElementSettings(element));
}

CBitmapCtrl_ImageSettingsPreview::ElementSettings CBitmapCtrl_ImageSettingsPreview::LoadElementSettings(
    Element element) {
  const graphicspreview::ElementRow& row = graphicspreview::kElements[element];
  ElementSettings settings;
  settings.first = row.first;
  settings.last = row.last;
  settings.lightness = static_cast<SHORT>(graphicspreview::ReadInt(m_dataMgr, row.lightness));
  settings.contrast = static_cast<SHORT>(graphicspreview::ReadInt(m_dataMgr, row.contrast));
  // Monochrome output greys the entries later with nearly equal channel weights, unlike the
  // matrix's luminance weights, so a saturation left in would still shift the grey level.
  settings.saturation = IsMonochrome() ? 0 : static_cast<SHORT>(graphicspreview::ReadInt(m_dataMgr, row.saturation));
  return settings;
}

bool CBitmapCtrl_ImageSettingsPreview::IsMonochrome() {
  return graphicspreview::Read(m_dataMgr, "ColorSwitch") == "Mono" ||
         graphicspreview::Read(m_dataMgr, "OutputColor") == "Gray";
}

// Returns false, with the table untouched, for a null table, a reversed range or one that passes
// entry 255. Both ends are inclusive: 2 to 127 is 126 entries. Settings of 0 skip the matrix but
// not the greying, which monochrome output needs in any case.
bool CBitmapCtrl_ImageSettingsPreview::ApplyElementSettings(RGBQUAD* table, const ElementSettings& settings) {
  if (table == nullptr || settings.last < settings.first || settings.last >= graphicspreview::kPaletteEntries)
    return false;
  RGBQUAD* entries = table + settings.first;
  const int count = settings.last - settings.first + 1;
  if (settings.lightness != 0 || settings.saturation != 0 || settings.contrast != 0)
    TransformPalette(BuildColorMatrix(settings.lightness, settings.saturation, settings.contrast), entries, count);
  if (IsMonochrome()) {
    for (int i = 0; i < count; ++i) {
      RGBQUAD& entry = entries[i];
      if (entry.rgbRed == entry.rgbGreen && entry.rgbGreen == entry.rgbBlue) continue;
      // The weights 85, 86 and 85 add up to 256, which the shift divides out: red 200, green 50,
      // blue 50 gives 25550 >> 8 = 99. An entry that is already grey would come out the same,
      // hence the skip above.
      const auto grey = static_cast<BYTE>(((entry.rgbBlue + entry.rgbRed) * 85 + entry.rgbGreen * 86) >> 8);
      entry.rgbRed = entry.rgbGreen = entry.rgbBlue = grey;
    }
  }
  return true;
}

CBitmapCtrl_ImageSettingsPreview::ColorMatrix CBitmapCtrl_ImageSettingsPreview::BuildColorMatrix(int lightness,
                                                                                                int saturation,
                                                                                                int contrast) {
  const double l = std::clamp(lightness, -100, 100);
  const double s = std::clamp(saturation, -100, 100);
  const double c = std::clamp(contrast, -100, 100);
  const double g = 1.0 + 0.003 * c;
  const double m = s >= 0 ? 1.0 + 0.01 * s : 1.0 + 0.005 * s;
  // The second term pins white: 255 * g + (1 - g) * 255 is 255 at any contrast, so contrast moves
  // the dark end. At -100 g is 0.7 and black rises to 76.5. Lightness shifts all levels by up to
  // 50 either way.
  const double offset = 0.5 * l + (1.0 - g) * 255.0;
  const double coefficients[3][3] = {{0.7 * m + 0.3 * g, 0.59 * (g - m), 0.11 * (g - m)},
                                     {0.3 * (g - m), 0.41 * m + 0.59 * g, 0.11 * (g - m)},
                                     {0.3 * (g - m), 0.59 * (g - m), 0.89 * m + 0.11 * g}};
  ColorMatrix matrix;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      matrix.c[row][column] = graphicspreview::ToFixed(coefficients[row][column]);
    matrix.offset[row] = graphicspreview::ToFixed(offset);
  }
  return matrix;
}

void CBitmapCtrl_ImageSettingsPreview::TransformPalette(const ColorMatrix& matrix, RGBQUAD* entries, int count) {
  if (entries == nullptr) return;
  for (int i = 0; i < count; ++i) {
    RGBQUAD& entry = entries[i];
    const int64_t in[3] = {entry.rgbRed * 257, entry.rgbGreen * 257, entry.rgbBlue * 257};
    BYTE out[3]{};
    for (int row = 0; row < 3; ++row) {
      int64_t sum = 0;
      for (int column = 0; column < 3; ++column) sum += static_cast<int64_t>(matrix.c[row][column] >> 2) * in[column];
      // The coefficient keeps 14 fraction bits after its shift and the factor 257 adds about 8 to
      // the input, so >> 22 returns the sum to the scale of 0 to 255. At lightness 100 a red of
      // 200 gives 50 + 200 = 250; 250 would give 300, which is clamped to 255 where a plain cast
      // would wrap to 44.
      const int64_t value = static_cast<int64_t>(matrix.offset[row] >> 16) + (sum >> 22);
      out[row] = static_cast<BYTE>(std::clamp<int64_t>(value, 0, 255));
    }
    entry.rgbRed = out[0];
    entry.rgbGreen = out[1];
    entry.rgbBlue = out[2];
  }
}

// Null means no usable table: none at all, as above 8 bits with biClrUsed 0, or more than 256
// entries. The caller deletes the palette.
HPALETTE CBitmapCtrl_ImageSettingsPreview::CreatePaletteFromDib(const BITMAPINFO* info) {
  if (info == nullptr) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const DWORD count = header.biClrUsed != 0 ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
  if (count == 0 || count > graphicspreview::kPaletteEntries) return nullptr;
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + header.biSize);
  // LOGPALETTE already contains one entry, hence count - 1.
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  // RGBQUAD stores blue first and PALETTEENTRY red first, so the fields are copied by name and not
  // as a block.
  for (DWORD i = 0; i < count; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  return CreatePalette(palette);
}

// The caller owns the returned bitmap. Null reports a failure, and the contexts obtained up to
// that point are released on each path.
HBITMAP CBitmapCtrl_ImageSettingsPreview::CreateAdjustedBitmap(HWND window, const BITMAPINFO* info, const void* bits,
                                                               HPALETTE palette) {
  if (info == nullptr || bits == nullptr) return nullptr;
  HDC screen = GetDC(window);
  if (screen == nullptr) return nullptr;
  HDC memory = CreateCompatibleDC(screen);
  if (memory == nullptr) {
    ReleaseDC(window, screen);
    return nullptr;
  }
  HPALETTE oldPalette = palette != nullptr ? SelectPalette(memory, palette, FALSE) : nullptr;
  if (palette != nullptr) RealizePalette(memory);
  const LONG width = info->bmiHeader.biWidth;
  const LONG height = std::abs(info->bmiHeader.biHeight);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldBitmap = bitmap != nullptr ? SelectObject(memory, bitmap) : nullptr;
  // SetDIBits returns the number of rows it set, so a short count is a failure. DIB_RGB_COLORS
  // makes it take the table behind the header as colours, which is how the recoloured entries
  // reach the pixels. Clearing oldBitmap keeps the clean-up below from restoring it twice.
  if (bitmap != nullptr &&
      SetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits, info, DIB_RGB_COLORS) != height) {
    SelectObject(memory, oldBitmap);
    oldBitmap = nullptr;
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  if (oldBitmap != nullptr) SelectObject(memory, oldBitmap);
  if (oldPalette != nullptr) SelectPalette(memory, oldPalette, FALSE);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return bitmap;
}

// The gauges ---------------------------------------------------------------------------------------

CBitmapCtrl_Lightness::~CBitmapCtrl_Lightness() = default;

// The picture's width passed in is ignored, and without a window the result is 0.
LONG CBitmapCtrl_Lightness::ScaleX(LONG) {
  RECT client{};
  if (m_window != nullptr) GetClientRect(m_window, &client);
  return client.right - client.left;
}

}  // namespace Otpf
