// The PostScript back end: every drawing is one text appended to the sink.

#include <cstdarg>
#include <cstdio>

#include "ui/drawing/XDriver.h"

namespace Otpf {

namespace {

// printf-style into the text; numbers are integers, so no locale reaches them.
void AppendPsFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf returns the length the whole text would have had, so the count is capped at the 1023
// characters the buffer can hold. A negative result, an encoding error, appends nothing.
void AppendPsFormat(std::string& out, const char* format, ...) {
  char piece[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n > 0) out.append(piece, std::min<size_t>(static_cast<size_t>(n), sizeof piece - 1));
}

// The 8 x 8 fill patterns of the hatch indexes, as hex rows.
constexpr const char* kPsHatchMasks[] = {"11 88 11 88 11 88 11 88", "AA 55 AA 55 AA 55 AA 55",
                                         "EE 77 EE 77 EE 77 EE 77"};
// Every bit set: used for a hatch index outside 0 to 2, such as 7 or -1.
constexpr const char* kPsFullMask = "FF FF FF FF FF FF FF FF";

// Encodes one ASCII85 group of n bytes, 1 to 4, as n + 1 characters. The bytes form a big-endian
// number padded with zeros: the single byte 1 becomes 0x01000000, whose first two base-85 digits
// are 0 and 27, written "!<". The short form 'z' is reserved for four real zero bytes; three zero
// bytes give "!!!!".
void PsAscii85Group(std::string& out, const BYTE* bytes, size_t n) {
  UINT32 value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | (i < n ? bytes[i] : 0);
  if (n == 4 && value == 0) {
    out += 'z';
    return;
  }
  char digits[5];
  // Division yields the lowest digit first, so the array is filled from its end.
  for (int i = 4; i >= 0; --i) {
    digits[i] = static_cast<char>(value % 85 + 33);
    value /= 85;
  }
  out.append(digits, n + 1);
}

}  // namespace

bool CXDriverPS::GetResolution(const DeviceBlock* device, INT32& x, INT32& y) {
  return DevmodeResolution(device, x, y);
}

// A solid brush sets an RGB colour, a hatched one a pattern in that colour. A brush of another
// kind writes nothing, which leaves the current colour in force.
void CXDriverPS::WriteColor(std::string& out, const BrushRecord& brush) {
  const int r = GetRValue(brush.color), g = GetGValue(brush.color), b = GetBValue(brush.color);
  if (brush.kind == 0) {
    out += "\r\n[/DeviceRGB] setcolorspace\r\n";
    AppendPsFormat(out, "%d 255 div %d 255 div %d 255 div setcolor\r\n", r, g, b);
  } else if (brush.kind == 1) {
    const char* mask = brush.hatchIndex >= 0 && brush.hatchIndex < 3 ? kPsHatchMasks[brush.hatchIndex] : kPsFullMask;
    AppendPsFormat(out,
                   "/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 "
                   "/PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< %s >} imagemask}\r\n>>matrix makepattern} def\r\n"
                   "[/Pattern /DeviceRGB] setcolorspace\r\n",
                   mask);
    // The pattern is uncoloured (PaintType 2), so setcolor takes the three components in front of
    // the pattern.
    AppendPsFormat(out, "%d 255 div %d 255 div %d 255 div specialpattern setcolor\r\n", r, g, b);
  }
}

void CXDriverPS::WritePath(std::string& out, const PathPoints& points) {
  out += "newpath\r\n";
  // Counts path pieces rather than points: a curve of three points is one piece. A line break
  // follows each twelfth to keep the lines short.
  size_t pieces = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    size_t last = i;
    switch (points[i].type & ~PT_CLOSEFIGURE) {
      case PT_MOVETO: AppendPsFormat(out, "%d %d %s ", points[i].x, points[i].y, "moveto"); break;
      case PT_LINETO: AppendPsFormat(out, "%d %d %s ", points[i].x, points[i].y, "lineto"); break;
      case PT_BEZIERTO:
        if (i + 2 < points.size()) {
          AppendPsFormat(out, "%d %d %d %d %d %d %s ", points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                         points[i + 2].x, points[i + 2].y, "curveto");
          last = i + 2;
        }
        break;
      default: break;
    }
    // The close bit belongs to the last point used, so for a curve it is tested on the end point.
    if ((points[last].type & PT_CLOSEFIGURE) != 0) out += "closepath\r\n";
    if (++pieces % 12 == 0) out += "\r\n";
    i = last;
  }
}

bool CXDriverPS::StrokePath(const DeviceBlock*, const PathPoints* points, const BrushRecord* penBrush,
                            const PenSpec* pen) {
  if (points == nullptr || points->empty()) return false;
  std::string text = "1 setlinejoin\r\n";
  // Without a brush or a pen, the colour or line width already in force in the interpreter
  // applies.
  if (penBrush != nullptr) WriteColor(text, *penBrush);
  if (pen != nullptr) {
    AppendPsFormat(text, "%d %s", pen->width, "setlinewidth");
    text += "\r\n";
  }
  WritePath(text, *points);
  text += "stroke\r\n";
  return AppendString(text);
}

bool CXDriverPS::StrokeAndFillPath(const DeviceBlock*, const PathPoints* points, const BrushRecord*, const PenSpec*,
                                   const BrushRecord* fill) {
  if (points == nullptr || points->empty()) return false;
  std::string text;
  WritePath(text, *points);
  // The path is built before initmatrix, so its points keep the positions the previous matrix gave
  // them, while a hatch pattern made by WriteColor uses the default matrix. The grestore then
  // brings back matrix, colour and path, since fill clears the path.
  text += "gsave\r\ninitmatrix\r\n";
  if (fill != nullptr) WriteColor(text, *fill);
  text += "fill\r\ngrestore\r\n";
  return AppendString(text);
}

bool CXDriverPS::FillPath(const DeviceBlock* device, const PathPoints* points, const BrushRecord* fill) {
  return StrokeAndFillPath(device, points, nullptr, nullptr, fill);
}

void CXDriverPS::WriteImageRows(std::string& out, const BITMAPINFOHEADER& header, const BYTE* pixels) {
  const size_t width = static_cast<size_t>(header.biWidth), height = static_cast<size_t>(header.biHeight);
  // Stored rows are padded to a multiple of four bytes: three pixels take 9 bytes in a stride of
  // 12. The padding is skipped, never encoded.
  const size_t rowBytes = 3 * width, stride = (rowBytes + 3) / 4 * 4;
  std::vector<BYTE> reversed(rowBytes);
  // Rows are stored bottom first, so counting down emits the top row first. The decrement inside
  // the test lets the unsigned index stop after row 0.
  for (size_t r = height; r-- > 0;) {
    const BYTE* row = pixels + r * stride;
    // Reversing the bytes turns blue, green, red into red, green, blue, but also mirrors the
    // pixels of the row.
    for (size_t i = 0; i < rowBytes; ++i) reversed[i] = row[rowBytes - 1 - i];
    for (size_t i = 0; i < rowBytes; i += 4)
      PsAscii85Group(out, reversed.data() + i, std::min<size_t>(4, rowBytes - i));
    // Each row ends its own ASCII85 data because loadimage opens a new decode filter for every
    // row.
    out += "~>";
  }
}

// Writes a program that reads the rows into an array of strings and then draws them with the image
// operator. For a rectangle 10, 20, 30, 60 it translates to 30 20 and scales by -20 40, so the
// image starts at the right edge and grows leftwards.
bool CXDriverPS::DrawBitmap(const DeviceBlock*, const RECT& rect, const ImageRef& image, DWORD) {
  // Heights and widths must be positive because WriteImageRows casts them to size_t; a top-down
  // bitmap, with its negative height, is refused here.
  if (image.header == nullptr || image.pixels == nullptr || image.header->biBitCount != 24 ||
      image.header->biWidth <= 0 || image.header->biHeight <= 0)
    return false;
  const int h = image.header->biHeight, w = image.header->biWidth;
  std::string text;
  AppendPsFormat(text,
                 "%%DrawWatermark\r\ngsave\r\n/wmstrarray %d array def\r\n/loadimage { 0 1 %d 1 sub { /imageline exch "
                 "def\r\nwmstrarray imageline\r\ncurrentfile /ASCII85Decode filter %d  string readstring pop put } for "
                 "} bind def\r\nloadimage\r\n",
                 h, h, 3 * w);
  // ASCII85 turns 4 bytes into 5 characters, so a row of 3 * w bytes needs about 15 * w / 4, plus
  // 8 for rounding and the end marker. A width of 4 reserves 23 per row.
  text.reserve(text.size() + static_cast<size_t>(h) * (static_cast<size_t>(w) * 15 / 4 + 8) + 1024);
  // The rows must come directly behind the loadimage call, which reads them from the current file.
  WriteImageRows(text, *image.header, image.pixels);
  text += "\r\n";
  // The image runs right to left (its rows were reversed): a negative x scale
  // turns it back.
  AppendPsFormat(text,
                 "/line 0 def /imagedata { line %d lt { wmstrarray line get line 1 add /line exch def } { () } ifelse "
                 "} bind def\r\n/DeviceRGB setcolorspace\r\n%d %d translate %d %d scale\r\n/imageHeight %d "
                 "def\r\n/imageWidth %d def\r\n/WMBmpDict 12 dict def\r\nWMBmpDict begin\r\n/ImageType 1 "
                 "def\r\n/Height imageHeight def\r\n/Width imageWidth def\r\n/ImageMatrix [Width 0 0 Height 0 0] "
                 "def\r\n/MultipleDataSources false def\r\n/DataSource { imagedata } cvx def\r\n/BitsPerComponent 8 "
                 "def\r\n/Decode [0 1 0 1 0 1] def\r\n/Interpolate false def\r\nend\r\nWMBmpDict image grestore\r\n",
                 h, rect.right, rect.top, -(rect.right - rect.left), rect.bottom - rect.top, h, w);
  return AppendString(text);
}

}  // namespace Otpf
