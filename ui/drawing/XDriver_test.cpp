// The back ends' texts and bytes per operation, as a printer reads them.

#include "ui/drawing/XDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Otpf::BrushRecord;
using Otpf::PathPoint;
using Otpf::PathPoints;
using Otpf::PenSpec;

// Takes the length from the buffer, so the text needs no terminating zero.
std::string SinkAsText(const Otpf::CXSpooler& sink) {
  return std::string(reinterpret_cast<const char*>(sink.GetBuffer()->data), sink.GetBuffer()->length);
}

std::vector<BYTE> SinkAsBytes(const Otpf::CXSpooler& sink) {
  return std::vector<BYTE>(sink.GetBuffer()->data, sink.GetBuffer()->data + sink.GetBuffer()->length);
}

// The last point carries both the line-to type and the close bit, so the PostScript and PCL cases
// using it cover the masking of the type as well as the closing of the figure.
const PathPoints kClosedTriangle = {{10, 20, PT_MOVETO}, {30, 20, PT_LINETO}, {20, 40, PT_LINETO | PT_CLOSEFIGURE}};

// Compares the complete text of each operation, so a changed space, line break or order of
// operators fails the test.
TEST(XDriverPSTest, TextsPerOperation) {
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  // Index 7 has no mask of its own, so the expected pattern is the one with all bits set.
  const BrushRecord hatch7{1, RGB(0, 128, 255), 7};
  const PenSpec pen{0, 3};
  struct Row {
    const char* name;
    std::function<bool(Otpf::CXDriverPS&)> draw;
    const char* text;
  } rows[] = {
      {"stroke of a closed triangle",
       [&](Otpf::CXDriverPS& d) { return d.StrokePath(nullptr, &kClosedTriangle, &red, &pen); },
       "1 setlinejoin\r\n\r\n[/DeviceRGB] setcolorspace\r\n255 255 div 0 255 div 0 255 div setcolor\r\n"
       "3 setlinewidth\r\nnewpath\r\n10 20 moveto 30 20 lineto 20 40 lineto closepath\r\nstroke\r\n"},
      {"fill with hatch index 7", [&](Otpf::CXDriverPS& d) { return d.FillPath(nullptr, &kClosedTriangle, &hatch7); },
       "newpath\r\n10 20 moveto 30 20 lineto 20 40 lineto closepath\r\ngsave\r\ninitmatrix\r\n"
       "/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 /PaintProc{ pop 8 "
       "8 true [ 1 0 0 1 0 0] {< FF FF FF FF FF FF FF FF >} imagemask}\r\n>>matrix makepattern} def\r\n"
       "[/Pattern /DeviceRGB] setcolorspace\r\n0 255 div 128 255 div 255 255 div specialpattern setcolor\r\n"
       "fill\r\ngrestore\r\n"},
      {"a Bezier curve",
       [&](Otpf::CXDriverPS& d) {
         // One move-to and three Bezier points must come out as two pieces: a moveto and a single
         // curveto with six numbers.
         static const PathPoints curve = {{0, 0, PT_MOVETO}, {1, 2, PT_BEZIERTO}, {3, 4, PT_BEZIERTO},
                                          {5, 6, PT_BEZIERTO}};
         // With neither brush nor pen, the expected text has no colour and no line width.
         return d.StrokePath(nullptr, &curve, nullptr, nullptr);
       },
       "1 setlinejoin\r\nnewpath\r\n0 0 moveto 1 2 3 4 5 6 curveto stroke\r\n"},
  };
  // Each row gets a new sink and driver, so the comparison sees the output of one operation only.
  for (const Row& row : rows) {
    Otpf::CXSpooler sink;
    Otpf::CXDriverPS driver;
    driver.AttachSpooler(&sink);
    ASSERT_TRUE(row.draw(driver)) << row.name;
    EXPECT_EQ(SinkAsText(sink), row.text) << row.name;
  }
}

TEST(XDriverPSTest, HatchMasksByIndex) {
  const char* masks[] = {"11 88 11 88 11 88 11 88", "AA 55 AA 55 AA 55 AA 55", "EE 77 EE 77 EE 77 EE 77",
                         "FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF"};
  // 3 and -1 lie just outside the valid range at either end; both must select the full mask.
  const INT32 indexes[] = {0, 1, 2, 3, -1};
  for (size_t i = 0; i < std::size(indexes); ++i) {
    std::string text;
    Otpf::CXDriverPS::WriteColor(text, BrushRecord{1, 0, indexes[i]});
    EXPECT_NE(text.find(std::string("{< ") + masks[i] + " >}"), std::string::npos) << indexes[i];
  }
  // Kind 2 is neither solid nor hatched, so no text may be written, although its hatch index 0 is
  // valid.
  std::string other;
  Otpf::CXDriverPS::WriteColor(other, BrushRecord{2, 0, 0});
  EXPECT_EQ(other, "");
}

// The move-to and the lines to 1 through 11 make twelve pieces, so the break comes after "11 11
// lineto" and the line to 12 starts the next row of text.
TEST(XDriverPSTest, ALineBreakFollowsEveryTwelfthPiece) {
  PathPoints points = {{0, 0, PT_MOVETO}};
  for (int i = 1; i < 13; ++i) points.push_back(PathPoint{i, i, PT_LINETO});
  points.push_back(PathPoint{0, 0, 0x10});  // a type that draws nothing still counts
  std::string text;
  Otpf::CXDriverPS::WritePath(text, points);
  EXPECT_EQ(text,
            "newpath\r\n0 0 moveto 1 1 lineto 2 2 lineto 3 3 lineto 4 4 lineto 5 5 lineto 6 6 lineto 7 7 lineto "
            "8 8 lineto 9 9 lineto 10 10 lineto 11 11 lineto \r\n12 12 lineto ");
}

// A 24-bit image block: header and bottom-up rows of 4-byte multiples.
struct RowImage {
  // Value-initialised, so header fields the constructor does not set, such as the compression, are
  // zero.
  BITMAPINFOHEADER header{};
  std::vector<BYTE> rows;
  // The rows are always sized for three bytes per pixel, whatever bits says: a width of 1 gives 4
  // bytes per row. The bits value goes into the header alone, which lets a test present a depth
  // the driver refuses.
  RowImage(INT32 w, INT32 h, WORD bits, BYTE fill) {
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = bits;
    rows.assign(static_cast<size_t>((3 * w + 3) / 4 * 4) * h, fill);
  }
  // The result points into this object, so the image must outlive it and its rows must not be
  // resized meanwhile.
  Otpf::ImageRef Ref() const { return Otpf::ImageRef{&header, rows.data()}; }
};

// Twelve zero bytes are three full zero groups, hence "zzz". The second row is encoded from 9 down
// to 1, in groups 9 8 7 6, then 5 4 3 2, then 1, whose two characters are "!<".
TEST(XDriverPSTest, ImageRowsAsAscii85RightToLeft) {
  struct Row {
    const char* name;
    INT32 width;
    std::vector<BYTE> row;  // one stored row
    const char* text;
  } rows[] = {
      {"four black pixels", 4, std::vector<BYTE>(12, 0), "zzz~>"},
      // 9 bytes: two groups of four and one of one (two characters); the
      // alignment bytes behind them are not part of the image.
      {"three pixels", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE}, "#m^b?\"U\"o/!<~>"},
  };
  for (const Row& row : rows) {
    RowImage image(row.width, 1, 24, 0);
    // Replaces the filled row by the exact stored bytes, padding included; the header keeps the
    // width and the height of 1.
    image.rows = row.row;
    std::string text;
    Otpf::CXDriverPS::WriteImageRows(text, image.header, image.rows.data());
    EXPECT_EQ(text, row.text) << row.name;
  }
}

TEST(XDriverPSTest, TheImageProgramTakesTheTopRowFirst) {
  RowImage image(1, 2, 24, 0);
  // One pixel per row is 3 bytes and one byte of padding.
  image.rows = {0, 0, 0, 0, 255, 255, 255, 0};  // bottom row black, top row white
  Otpf::CXSpooler sink;
  Otpf::CXDriverPS driver;
  driver.AttachSpooler(&sink);
  ASSERT_TRUE(driver.DrawBitmap(nullptr, RECT{10, 20, 30, 60}, image.Ref(), SRCCOPY));
  const std::string text = SinkAsText(sink);
  // rfind with position 0 can match only at the start, so this tests the prefix. The format's
  // doubled percent sign comes out as one.
  EXPECT_EQ(text.rfind("%DrawWatermark\r\ngsave\r\n/wmstrarray 2 array def\r\n", 0), 0u);
  // The white top row, FF FF FF, gives "s8W*" and comes first. The black row has only three zero
  // bytes, so it gives "!!!!" and not 'z'.
  EXPECT_NE(text.find("readstring pop put } for } bind def\r\nloadimage\r\ns8W*~>!!!!~>\r\n"), std::string::npos);
  // The x origin is the right edge, 30, and the x scale is the negated width, 10 - 30 = -20.
  EXPECT_NE(text.find("30 20 translate -20 40 scale\r\n/imageHeight 2 def\r\n/imageWidth 1 def\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("WMBmpDict image grestore\r\n"), std::string::npos);
}

// Bad input must return false and leave the sink untouched; the resolution needs a devmode.
TEST(XDriverPSTest, RefusesWhatItCannotDraw) {
  Otpf::CXSpooler sink;
  Otpf::CXDriverPS driver;
  driver.AttachSpooler(&sink);
  const PathPoints empty;
  RowImage eightBits(2, 2, 8, 0);
  EXPECT_FALSE(driver.DrawBitmap(nullptr, RECT{0, 0, 2, 2}, eightBits.Ref(), SRCCOPY));
  EXPECT_FALSE(driver.StrokePath(nullptr, &empty, nullptr, nullptr));
  EXPECT_FALSE(driver.FillPath(nullptr, nullptr, nullptr));
  // Checked after all three refusals, so it covers output from each of them.
  EXPECT_EQ(sink.GetBuffer()->length, 0u);
  INT32 x = 0, y = 0;
  EXPECT_FALSE(driver.GetResolution(nullptr, x, y));
  DEVMODEW devmode{};
  // The one print quality value is expected on both axes.
  devmode.dmPrintQuality = 600;
  Otpf::DeviceBlock device{nullptr, &devmode, nullptr};
  ASSERT_TRUE(driver.GetResolution(&device, x, y));
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, 600);
}

// Compares whole byte streams, assembled from the parts that the operations have in common and the
// pen and brush bytes that differ.
TEST(XDriverPCLTest, BytesPerOperation) {
  const BrushRecord blue{0, RGB(0, 0, 255), -1};
  const PenSpec pen{0, 5};
  const std::vector<BYTE> head = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
  // From the start of the path to its painting. The close byte 0x84 follows the third point
  // because that point carries the close bit, and 0x86 ends the stream.
  const std::vector<BYTE> triangle = {0x85, 0xD3, 10, 0, 20, 0, 0xF8, 0x4C, 0x6B, 0xD3, 30, 0, 20, 0, 0xF8, 0x45, 0x9B,
                                      0xD3, 20, 0, 40, 0, 0xF8, 0x45, 0x9B, 0x84, 0x86};
  // Concatenates the parts in order, so a row can mix named sequences with literal bytes.
  auto join = [](std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Row {
    const char* name;
    std::function<bool(Otpf::CXDriverPCL&)> draw;
    std::vector<BYTE> bytes;
  } rows[] = {
      {"a fill strokes 2 units wide in the fill colour",
       [&](Otpf::CXDriverPCL& d) { return d.FillPath(nullptr, &kClosedTriangle, &blue); },
       join({head, {0xC1, 2, 0, 0xF8, 0x4B, 0x7A, 0xC8, 0xC0, 0x03, 0, 0, 255, 0xF8, 0x0B, 0x79},
             {0xC8, 0xC0, 0x03, 0, 0, 255, 0xF8, 0x0B, 0x63}, triangle})},
      {"a stroke paints with no brush",
       [&](Otpf::CXDriverPCL& d) { return d.StrokePath(nullptr, &kClosedTriangle, &blue, &pen); },
       join({head, {0xC1, 5, 0, 0xF8, 0x4B, 0x7A, 0xC8, 0xC0, 0x03, 0, 0, 255, 0xF8, 0x0B, 0x79},
             {0xC0, 0x00, 0xF8, 0x04, 0x63}, triangle})},
      {"no colour at all: a null pen",
       [&](Otpf::CXDriverPCL& d) { return d.StrokePath(nullptr, &kClosedTriangle, nullptr, nullptr); },
       join({head, {0xC1, 2, 0, 0xF8, 0x4B, 0x7A, 0xC0, 0x00, 0xF8, 0x05, 0x79}, {0xC0, 0x00, 0xF8, 0x04, 0x63},
             triangle})},
      {"a Bezier and coordinates beyond 16 bits kept at the edge",
       [&](Otpf::CXDriverPCL& d) {
         // Expected after clamping, low byte first: -40000 becomes -32768 (00 80), 40000 and 32768
         // become 32767 (FF 7F), and -1 stays FF FF.
         static const PathPoints curve = {{-40000, 40000, PT_MOVETO}, {1, 2, PT_BEZIERTO}, {3, 4, PT_BEZIERTO},
                                          {32768, -1, PT_BEZIERTO}};
         return d.StrokePath(nullptr, &curve, nullptr, nullptr);
       },
       join({head, {0xC1, 2, 0, 0xF8, 0x4B, 0x7A, 0xC0, 0x00, 0xF8, 0x05, 0x79}, {0xC0, 0x00, 0xF8, 0x04, 0x63},
             {0x85, 0xD3, 0x00, 0x80, 0xFF, 0x7F, 0xF8, 0x4C, 0x6B, 0xD3, 1, 0, 2, 0, 0xF8, 0x51, 0xD3, 3, 0, 4, 0,
              0xF8, 0x52, 0xD3, 0xFF, 0x7F, 0xFF, 0xFF, 0xF8, 0x45, 0x93, 0x86}})},
  };
  for (const Row& row : rows) {
    Otpf::CXSpooler sink;
    Otpf::CXDriverPCL driver;
    driver.AttachSpooler(&sink);
    ASSERT_TRUE(row.draw(driver)) << row.name;
    EXPECT_EQ(SinkAsBytes(sink), row.bytes) << row.name;
  }
  // An image is refused for PCL even when its header and rows are valid, and no bytes may be left
  // behind.
  Otpf::CXSpooler sink;
  Otpf::CXDriverPCL driver;
  driver.AttachSpooler(&sink);
  RowImage image(1, 1, 24, 0);
  EXPECT_FALSE(driver.DrawBitmap(nullptr, RECT{0, 0, 1, 1}, image.Ref(), SRCCOPY));
  EXPECT_EQ(sink.GetBuffer()->length, 0u);
}

}  // namespace
