// Where the stamps go: the layout of single and repeated copies, the
// user's offset, the colours, and bitmap files good and bad.

#include "ui/printtime/PageStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/gdi32/recorder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

using Otui::StampLayout;
using Otui::StampPlacement;
using Otui::StampPoint;
using Otui::StampSize;

// Options read from a devmode come from the same table as the current ones.
class StampModel : public ottest::FakeDeviceModelMgr {
 public:
  // The devmode and its size are ignored. The returned pointer refers to the string inside the
  // options map, so it holds only until a test changes that entry.
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
};

TEST(PageStampLayout, RepeatedTextFillsTheAreaRowByRow) {
  StampLayout layout;
  const uint32_t copies =
      Otui::ComputeStampLayout(StampPlacement{}, StampSize{4772, 6827}, StampSize{1000, 200}, 0, 0, 0, layout);
  EXPECT_EQ(layout.columns, 5);
  EXPECT_EQ(layout.rows, 35);
  EXPECT_EQ(copies, 175u);
  StampPoint p;
  // Copies are numbered along a row first. With 5 columns, index 6 is row 1, column 1, so the
  // origin moves by one step of 1000 across and one of 200 down.
  ASSERT_EQ(Otui::MapStampPoint(layout, StampPoint{0, 0}, 6, p), 0);
  EXPECT_FLOAT_EQ(p.x, 1000);
  EXPECT_FLOAT_EQ(p.y, 200);
  StampPoint untouched{-7, -7};
  // Indices run from 0 to 174, so 175 is the first one outside. The odd starting values show that
  // a refused call leaves the result alone.
  EXPECT_EQ(Otui::MapStampPoint(layout, StampPoint{0, 0}, 175, untouched), -1);
  EXPECT_FLOAT_EQ(untouched.x, -7);
}

TEST(PageStampLayout, EdgeCases) {
  struct Row {
    const char* name;
    StampSize area, object;
    SHORT angle;
    WORD position;
    uint32_t copies;
    WORD columns, rows;
    float tx, ty;
  };
  // Both are magnitudes for 45 degrees. The row at 135 degrees uses them too, with the signs
  // already worked into its expected values.
  const float c45 = std::cos(45 * 3.1415925f / 180), s45 = std::sin(45 * 3.1415925f / 180);
  // Single copies report 0 columns and 0 rows. Centred without rotation, tx is (4772 - 1000) / 2 =
  // 1886 and ty (6827 - 200) / 2 = 3313.5. Turned stamps are shifted until their bounding box
  // touches the left and top edges: at 45 degrees the text rises by 707.1, at 135 it also runs
  // 707.1 to the left and its height adds 141.4 to ty. In the last row the grid keeps its 3000 x
  // 2000 and only the returned number is held to 3 x 2 pixels.
  const Row rows[] = {
      {"single copy at the centre", {4772, 6827}, {1000, 200}, 0, 0x202, 1, 0, 0, 1886, 3313.5f},
      {"a box wider than the area", {800, 6827}, {1000, 200}, 0, 0, 35, 1, 35, 0, 0},
      {"an object without width", {4772, 6827}, {0, 200}, 0, 0, 1, 0, 0, 0, 0},
      {"an object without height", {4772, 6827}, {1000, 0}, 0, 0x101, 1, 0, 0, 0, 0},
      {"left top at 45 degrees", {4772, 6827}, {1000, 200}, 45, 0x101, 1, 0, 0, 0, 1000 * s45},
      {"left top at 135 degrees", {4772, 6827}, {1000, 200}, 135, 0x101, 1, 0, 0, 1000 * c45, 1000 * s45 + 200 * c45},
      // A tiny object on a tiny area: no more copies than pixels.
      {"copies capped by the area's pixels", {3, 2}, {0.001f, 0.001f}, 0, 0, 6, 3000, 2000, 0, 0},
  };
  for (const Row& row : rows) {
    StampLayout layout;
    EXPECT_EQ(Otui::ComputeStampLayout(StampPlacement{}, row.area, row.object, row.angle, 0, row.position, layout),
              row.copies)
        << row.name;
    EXPECT_EQ(layout.columns, row.columns) << row.name;
    EXPECT_EQ(layout.rows, row.rows) << row.name;
    EXPECT_NEAR(layout.tx, row.tx, 0.01) << row.name;
    EXPECT_NEAR(layout.ty, row.ty, 0.01) << row.name;
  }
  // The bounding box at 45 degrees: W cos 45 + H sin 45 wide; the centred
  // copy's left edge lies half of it left of the centre.
  StampLayout centred;
  // In numbers the box is 707.1 + 141.4 = 848.5 wide, which puts tx at 2386 - 424.3 = 1961.7.
  Otui::ComputeStampLayout(StampPlacement{}, StampSize{4772, 6827}, StampSize{1000, 200}, 45, 0, 0x202, centred);
  EXPECT_NEAR(centred.tx, 4772 / 2.0 - (1000 * c45 + 200 * s45) / 2, 0.01);
}

// The text turns about the middle of the circle while the circle stays where it is. A square of
// 300 turned by 30 degrees has a bounding box of 409.8 and its centre at 204.9, so an expected 150
// at every angle shows that the circle is laid out by its own rule.
TEST(PageStampLayout, CircleKeepsItsCentreAndInsetsByHalfThePen) {
  for (SHORT angle : {0, 30, 90, 200}) {
    StampLayout layout;
    Otui::ComputeStampLayout(StampPlacement{}, StampSize{1000, 1000}, StampSize{300, 300}, angle, Otui::kBorderCircle,
                             0x101, layout);
    StampPoint centre;
    Otui::MapStampPoint(layout, StampPoint{150, 150}, 0, centre);
    EXPECT_NEAR(centre.x, 150, 0.01) << angle;
    EXPECT_NEAR(centre.y, 150, 0.01) << angle;
    // Half of the 10 pixel pen is 5, so the rectangle runs from 5 to 295 and the stroke stays
    // inside the box of 300. Points 1 and 3 carry nothing for a circle and are not checked.
    const Otui::BorderShape shape =
        Otui::ComputeBorderShape(layout, Otui::kBorderCircle, 0, StampSize{300, 300}, 10);
    EXPECT_EQ(shape.points[0].x, 5);
    EXPECT_EQ(shape.points[0].y, 5);
    EXPECT_EQ(shape.points[2].x, 295);
    EXPECT_EQ(shape.points[2].y, 295);
  }
}

TEST(PageStampLayout, UserOffsetMovesOnlyWatermarks) {
  StampModel model;
  model.options = {{"PaperSize", "A4"}, {"Orientation", "Portrait"}, {"wmHorizontal", "100"}, {"wmVertical", "0"}};
  // Top, bottom, right, left as the manager lists them, micrometres.
  model.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"4000", "292000", "206000", "4000"};
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  const StampSize area{4772, 6827};
  StampPoint offset;
  ASSERT_TRUE(Otui::ComputeStampOffset(StampPlacement{&model, &devmode, 0}, area, offset));
  // Micrometres divided by 100 are tenths of a millimetre, the unit that wmHorizontal is set
  // against. The extent is the right edge less twice the left one, 1980, so 100 becomes 100 x 4772
  // / 1980 = 241.0 device pixels.
  const float ex = (206000 - 2 * 4000) / 100.0f;
  EXPECT_NEAR(offset.x, 100 * 4772 / ex, 0.01);
  EXPECT_FLOAT_EQ(offset.y, 0);
  // Vertical edges counted from the paper's bottom (A4, 4 mm margins) give
  // the extents of those counted from its top.
  model.options["wmVertical"] = "50";
  StampPoint fromTop, fromBottom;
  // A4 is 297000 high. Edges of 4000 and 293000 from the top are 293000 and 4000 from the bottom,
  // so both lists describe the same area. Its extent is 2850, and 50 becomes 50 x 6827 / 2850 =
  // 119.8 pixels.
  model.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"4000", "293000", "206000", "4000"};
  ASSERT_TRUE(Otui::ComputeStampOffset(StampPlacement{&model, &devmode, 0}, area, fromTop));
  model.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"293000", "4000", "206000", "4000"};
  ASSERT_TRUE(Otui::ComputeStampOffset(StampPlacement{&model, &devmode, 0}, area, fromBottom));
  EXPECT_NEAR(fromTop.y, 50 * 6827 / ((293000 - 2 * 4000) / 100.0f), 0.01);
  EXPECT_FLOAT_EQ(fromBottom.y, fromTop.y);
  model.options["wmVertical"] = "0";
  model.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"4000", "292000", "206000", "4000"};
  StampLayout watermark, item;
  Otui::ComputeStampLayout(StampPlacement{&model, &devmode, Otui::kStampWatermark}, area, StampSize{1000, 200}, 0, 0,
                           0x202, watermark);
  Otui::ComputeStampLayout(StampPlacement{&model, &devmode, Otui::kStampHeaderFooter}, area, StampSize{1000, 200}, 0,
                           0, 0x202, item);
  // The watermark lands at 1886 + 241.0 = 2127.0, while the header or footer item keeps the plain
  // centre although its model holds the same offset.
  EXPECT_NEAR(watermark.tx, 1886 + 100 * 4772 / ex, 0.01);
  EXPECT_FLOAT_EQ(item.tx, 1886);
  // An extent of 0 or less gives no offset.
  model.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"4000", "292000", "8000", "4000"};
  // The right edge of 8000 less 2 x 4000 is exactly 0, the largest extent that is refused;
  // dividing by it would give no usable offset.
  EXPECT_FALSE(Otui::ComputeStampOffset(StampPlacement{&model, &devmode, 0}, area, offset));
}

TEST(PageStampColour, DensityLightensTowardsWhite) {
  EXPECT_EQ(Otui::LightenColor(RGB(10, 100, 200), 100), RGB(10, 100, 200));
  EXPECT_EQ(Otui::LightenColor(RGB(10, 100, 200), 0), RGB(255, 255, 255));
  // Half of 255 is 127.5, and the expected 127 fixes that the fraction is cut, not rounded.
  EXPECT_EQ(Otui::LightenColor(RGB(0, 0, 0), 50), RGB(127, 127, 127));
}

// A bitmap file: the file header, the info (40) or core (12) header, the
// colour table and the rows.
std::vector<BYTE> Bmp(int headerSize, int width, int height, int bits, int colours, DWORD compression = 0) {
  // The same padding rule as in the loader, so a file built here is exactly as long as its header
  // promises, and cutting a single byte makes it short.
  const size_t stride = (static_cast<size_t>(bits) * width + 31) / 32 * 4;
  const size_t entry = headerSize == 12 ? 3 : 4;
  const size_t offBits = 14 + headerSize + colours * entry;
  std::vector<BYTE> file(offBits + stride * std::abs(height), 0);
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, static_cast<uint32_t>(offBits));
  put32(14, static_cast<uint32_t>(headerSize));
  // The core header has 16-bit sizes and no fields for compression, resolution or colour count, so
  // those arguments have no effect on its fields; colours still sizes the table.
  if (headerSize == 12) {
    put16(18, static_cast<uint16_t>(width));
    put16(20, static_cast<uint16_t>(height));
    put16(22, 1);
    put16(24, static_cast<uint16_t>(bits));
  } else {
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, static_cast<uint16_t>(bits));
    put32(30, compression);
    put32(38, 3780);
    put32(42, 3780);
    put32(46, static_cast<uint32_t>(colours));
  }
  // Colour 0 red, 1 green; every other black.
  const size_t table = 14 + headerSize;
  // Entries are stored blue, green, red, which puts red at byte 2 and green at byte 1 whether an
  // entry has three bytes or four.
  if (colours > 0) file[table + 2] = 255;
  if (colours > 1) file[table + entry + 1] = 255;
  // Pixels: the first of each row 0xFF bytes (white in 24 bits).
  for (int r = 0; r < std::abs(height); ++r) file[offBits + r * stride] = bits == 24 ? 0x40 : 0;
  return file;
}

TEST(PageStampBitmap, ReadsTheDepthsItDraws) {
  struct Row {
    const char* name;
    std::vector<BYTE> file;
    bool loads;
  };
  // 16 pixels at 24 bits make rows of 48 bytes, 768 in all; one byte fewer has to be enough for a
  // refusal.
  std::vector<BYTE> shortFile = Bmp(40, 16, 16, 24, 0);
  shortFile.resize(shortFile.size() - 1);
  std::vector<BYTE> notBm = Bmp(40, 4, 4, 8, 256);
  notBm[0] = 'X';
  // One entry more than the 16 that four bits can index.
  std::vector<BYTE> tooManyColours = Bmp(40, 4, 4, 4, 17);
  // A width of 9 leaves padding in the rows at each accepted depth, and the negative height covers
  // rows stored from the top.
  const Row rows[] = {
      {"1 bit", Bmp(40, 9, 3, 1, 2), true},
      {"4 bits", Bmp(40, 9, 3, 4, 16), true},
      {"8 bits", Bmp(40, 9, -3, 8, 256), true},
      {"24 bits", Bmp(40, 9, 3, 24, 0), true},
      {"core header", Bmp(12, 9, 3, 8, 256), true},
      {"16 bits", Bmp(40, 9, 3, 16, 0), false},
      {"compressed", Bmp(40, 9, 3, 8, 256, 1), false},
      {"more colours than the depth holds", tooManyColours, false},
      {"short bits", shortFile, false},
      {"not a bitmap", notBm, false},
      {"huge rows", Bmp(40, 1, 1, 24, 0), false},
  };
  for (const Row& row : rows) {
    std::vector<BYTE> file = row.file;
    // The width is patched in afterwards because a real file of that size is out of reach. One
    // such row takes 6442450944 bytes, above the loader's limit, so it is refused before anything
    // is allocated.
    if (std::string(row.name) == "huge rows") {
      const uint32_t width = 0x7FFFFFFF;
      std::memcpy(&file[18], &width, 4);
    }
    HGLOBAL block = Otui::LoadStampBitmapFromBytes(file.data(), file.size(), false, 100);
    EXPECT_EQ(block != nullptr, row.loads) << row.name;
    if (block != nullptr) GlobalFree(block);
  }
}

TEST(PageStampBitmap, DensityAndMonochromeReachTheTableAndThePixels) {
  // Only two of the 256 possible colours are stored, so the loader has to take the count from the
  // header to find the pixels.
  const std::vector<BYTE> eight = Bmp(40, 4, 2, 8, 2);
  HGLOBAL block = Otui::LoadStampBitmapFromBytes(eight.data(), eight.size(), true, 100);
  ASSERT_NE(block, nullptr);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  const auto* table = reinterpret_cast<const RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER));
  // Red greys to (255 x 85) >> 8.
  EXPECT_EQ(table[0].rgbRed, (255 * 85) >> 8);
  EXPECT_EQ(table[0].rgbBlue, table[0].rgbRed);
  GlobalUnlock(block);
  GlobalFree(block);
  const std::vector<BYTE> direct = Bmp(40, 4, 2, 24, 0);
  block = Otui::LoadStampBitmapFromBytes(direct.data(), direct.size(), false, 0);
  ASSERT_NE(block, nullptr);
  bytes = static_cast<const BYTE*>(GlobalLock(block));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
  EXPECT_EQ(header->biSizeImage, 2u * 12u);
  // A 24-bit picture has no table, so its pixels follow the header at once. Four pixels fill the
  // 12 bytes of a row without padding, and density 0 turns each of them white.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(bytes[sizeof(BITMAPINFOHEADER) + i], 255) << i;
  GlobalUnlock(block);
  GlobalFree(block);
}

class PageStampBitmapFile : public ottest::MachineRootTest {};

TEST_F(PageStampBitmapFile, EveryDepthAndHeaderPrintsAtItsScale) {
  // 96 pixels at 3780 a metre (the core header gives none: the same is
  // taken) are an inch: 599 pixels at 600 dpi at scale 100, 299 at 50.
  struct Row {
    int header, bits, colours, scale;
    LONG width;
  };
  const Row rows[] = {
      {40, 1, 2, 100, 599}, {40, 4, 16, 50, 299}, {40, 8, 256, 100, 599},
      {40, 24, 0, 50, 299}, {12, 8, 256, 50, 299}, {12, 24, 0, 100, 599},
  };
  Otui::PageStampInfo info{};
  // Left and top stay 0, so right and bottom are the width and height of the area.
  info.inPlace[2] = 4772;
  info.inPlace[3] = 6827;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.header) + " " + std::to_string(row.bits) + " " + std::to_string(row.scale));
    const std::vector<BYTE> file = Bmp(row.header, 96, 24, row.bits, row.colours);
    std::ofstream(pal::MapPath("C:\\mark.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    HDC hdc = CreateCompatibleDC(nullptr);
    ASSERT_NE(hdc, nullptr);
    // Left top, in place.
    EXPECT_TRUE(Otui::DrawStampBitmap(StampPlacement{}, hdc, info, 600, 0x101, W("C:\\mark.bmp"), false, row.scale,
                                      1, false, 100));
    // The arguments are copied before the device context is deleted. Without a recorded call the
    // vector stays empty, and the size check stops the test before it is indexed.
    std::vector<LONG_PTR> blit;
    for (const pal::GdiCall& call : pal::RecordedCalls(hdc))
      if (call.name == "StretchDIBits") blit = call.args;
    DeleteDC(hdc);
    ASSERT_GE(blit.size(), 9u);
    EXPECT_EQ(blit[0], 0);
    EXPECT_EQ(blit[1], 0);
    EXPECT_EQ(blit[2], row.width);
    // 24 rows are a quarter of 96 pixels, and the cut sizes agree with the integer division:
    // 149.98 gives 149 = 599 / 4, and 74.99 gives 74 = 299 / 4.
    EXPECT_EQ(blit[3], row.width / 4);
    EXPECT_EQ(blit[6], 96);
    EXPECT_EQ(blit[7], 24);
    EXPECT_EQ(static_cast<DWORD>(blit[8]), static_cast<DWORD>(SRCCOPY));
  }
}

}  // namespace
