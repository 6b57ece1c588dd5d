// Where a watermark's ink lands on the printed sheet, tried as a new user
// tries it: `otprint watermark select` and `otprint set` on a fresh sample
// printer, `otprint print` of a white picture, and the page rendered by an
// interpreter of its own (Ghostscript for the LaserOffice 3200 PS, otrzl
// for the MultiOffice 4500). Every predefined watermark and a bitmap, at
// 0, 45 and 90 degrees, one copy and repeated, framed and not: the ink's
// centre lies within a millimetre of the printable area's centre, the text
// lies inside its frame, and repeated copies do not run into each other.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PostScriptRender.h"
#include "tests/support/Program.h"
#include "tests/support/RzlPages.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 50;
constexpr double kPixelsPerMm = kDpi / 25.4;
const std::string kPostScript = "OT LaserOffice 3200 PS";
const std::string kRzl = "OT MultiOffice 4500";

// A rendered sheet: true where a pixel carries ink.
struct Sheet {
  int width = 0, height = 0;
  std::vector<bool> ink;
  bool At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
  size_t Count() const { return static_cast<size_t>(std::count(ink.begin(), ink.end(), true)); }
};

// Extents of the ink along a turned pair of axes (u along the watermark's
// baseline, v across it, in pixels), and the centre of that box on the sheet.
struct AxisBox {
  double uMin = 1e18, uMax = -1e18, vMin = 1e18, vMax = -1e18;
  double centreX = 0, centreY = 0;
  bool Empty() const { return uMax < uMin; }
};

AxisBox BoxAlong(const Sheet& sheet, int angle) {
  const double r = angle * 3.14159265358979 / 180, c = std::cos(r), s = std::sin(r);
  AxisBox box;
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      if (!sheet.At(x, y)) continue;
      // y grows downwards on the sheet; the watermark turns counter-clockwise.
      const double X = x + 0.5, Y = -(y + 0.5);
      const double u = X * c + Y * s, v = -X * s + Y * c;
      box.uMin = std::min(box.uMin, u), box.uMax = std::max(box.uMax, u);
      box.vMin = std::min(box.vMin, v), box.vMax = std::max(box.vMax, v);
    }
  const double u = (box.uMin + box.uMax) / 2, v = (box.vMin + box.vMax) / 2;
  box.centreX = u * c - v * s;
  box.centreY = -(u * s + v * c);
  return box;
}

// The smallest shift across (or down) the sheet, at least `from` pixels,
// that carries its ink onto ink as well as any shift does: the step of the
// repeated copies; 0 when there is none. Copies placed at fractions of a
// pixel render a pixel apart here and there, so ink within a pixel counts
// as met. A copy's own letters can repeat within it (the two e's of
// "Received"), carrying nearly all of the ink a shorter way; the step
// carries it all.
int Period(const Sheet& sheet, bool across, int from) {
  // Tried for every shift, over every inked pixel: plain bytes and indexes
  // rather than the sheet's bits, as the test program is not optimised.
  const int width = sheet.width, height = sheet.height;
  std::vector<unsigned char> near(sheet.ink.size(), 0);
  std::vector<int> inked;  // each inked pixel's index on the sheet
  std::vector<int> along;  // and its place along the shift
  int first = across ? width : height, last = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!sheet.At(x, y)) continue;
      for (int j = std::max(0, y - 1); j <= std::min(height - 1, y + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(width - 1, x + 1); ++i) near[j * width + i] = 1;
      inked.push_back(y * width + x);
      along.push_back(across ? x : y);
      first = std::min(first, along.back()), last = std::max(last, along.back());
    }
  const unsigned char* nearAt = near.data();
  const int* index = inked.data();
  const int* place = along.data();
  const size_t count = inked.size();
  std::vector<std::pair<int, double>> carried;  // shift, share of the ink missed
  for (int d = from; d < (last - first) * 3 / 4; ++d) {
    const int step = across ? d : d * width;
    long missed = 0, total = 0;
    for (size_t k = 0; k < count; ++k) {
      if (place[k] + d > last) continue;
      ++total;
      missed += nearAt[index[k] + step] ? 0 : 1;
    }
    if (total > 0 && missed * 20 <= total) carried.emplace_back(d, static_cast<double>(missed) / total);
  }
  double best = 1;
  for (const auto& [d, share] : carried) best = std::min(best, share);
  for (const auto& [d, share] : carried)
    if (share <= best + 0.01) return d;
  return 0;
}

void WriteWhitePicture(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 64;
  image.format = PNG_FORMAT_RGB;
  const std::vector<uint8_t> white(64 * 64 * 3, 0xFF);
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, white.data(), 0, nullptr));
}

bool ReadPng(const std::string& path, Sheet& sheet) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  sheet.width = static_cast<int>(image.width), sheet.height = static_cast<int>(image.height);
  sheet.ink.resize(static_cast<size_t>(sheet.width) * sheet.height);
  for (size_t i = 0; i < sheet.ink.size(); ++i)
    sheet.ink[i] = std::min({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}) < 230;
  return true;
}

struct Row {
  const char* name;  // what the row sets up
  std::vector<std::string> commands;
  int angle;
  bool repeated;
  const char* border;  // "Off", "Square", "Circle"; nullptr for a bitmap
  bool corner = false;  // placed at the printable area's lower right corner, not its centre
};

class WatermarkPlacement : public ottest::MachineRootTest {
 protected:
  ottest::ProgramResult Run(const std::string& args) {
    return ottest::RunOtprint(args, m_machine.empty() ? m_root.Path() : m_machine, m_root.Path() + "/stderr.txt");
  }

  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    m_white = m_root.Path() + "/white.png";
    WriteWhitePicture(m_white);
    PutLogo(m_root.Path());
  }

  // The logo where C:\Logos\wmlogo.bmp names it on the machine `root`.
  void PutLogo(const std::string& root) {
    const fs::path logo =
        fs::path(root) / fs::path(pal::MapPath("C:\\Logos\\wmlogo.bmp")).lexically_relative(m_root.Path());
    fs::create_directories(logo.parent_path());
    fs::copy_file(ottest::SourceDir() + "/samples/wmlogo.bmp", logo);
  }

  // The printable area's centre and its right and lower edges in
  // millimetres from the sheet's top-left corner, as `otprint describe`
  // reports the page a context prints on.
  void PrintableArea(const std::string& printer, double& x, double& y, double& right, double& bottom) {
    const ottest::ProgramResult described = Run("describe --printer " + ottest::ShellQuote(printer));
    ASSERT_EQ(described.status, 0) << described.err;
    std::istringstream lines(described.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("Printable", 0) != 0) continue;
      double w = 0, h = 0, left = 0, top = 0;
      const size_t size = line.find_first_of("0123456789");
      ASSERT_EQ(std::sscanf(line.c_str() + size, "%lf x %lf mm", &w, &h), 2) << line;
      const size_t margins = line.find('(');
      ASSERT_NE(margins, std::string::npos) << line;
      ASSERT_EQ(std::sscanf(line.c_str() + margins, "(%lf, %lf mm)", &left, &top), 2) << line;
      x = left + w / 2, y = top + h / 2, right = left + w, bottom = top + h;
      return;
    }
    FAIL() << "no printable area in: " << described.out;
  }

  // Prints the white picture on the printer with its current watermark and
  // renders the sheet.
  void PrintSheet(const std::string& printer, Sheet& sheet) {
    const bool postScript = printer == kPostScript;
    const std::string job = m_root.Path() + (postScript ? "/job.ps" : "/job.prn");
    const ottest::ProgramResult printed =
        Run("print --printer " + ottest::ShellQuote(printer) + " -o " + ottest::ShellQuote(job) + " " + m_white);
    ASSERT_EQ(printed.status, 0) << printed.err;
    if (postScript) {
      const std::string folder = m_root.Path() + "/rendered";
      fs::remove_all(folder);
      fs::create_directories(folder);
      std::vector<ottest::RenderedPage> pages;
      std::string error;
      ASSERT_TRUE(ottest::RenderPostScript(job, kDpi, folder, pages, error)) << error;
      ASSERT_EQ(pages.size(), 1u);
      const ottest::RenderedPage& page = pages[0];
      sheet.width = page.width, sheet.height = page.height;
      sheet.ink.resize(static_cast<size_t>(page.width) * page.height);
      for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
          sheet.ink[static_cast<size_t>(y) * page.width + x] = *std::min_element(page.At(x, y), page.At(x, y) + 3) < 230;
      return;
    }
    std::vector<otrzl::Page> pages;
    std::string error;
    ASSERT_TRUE(ottest::RenderRzlPages(job, kDpi, pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    const otrzl::Page& page = pages[0];
    sheet.width = static_cast<int>(page.width), sheet.height = static_cast<int>(page.height);
    sheet.ink.resize(static_cast<size_t>(sheet.width) * sheet.height);
    for (uint32_t y = 0; y < page.height; ++y)
      for (uint32_t x = 0; x < page.width; ++x)
        sheet.ink[size_t{y} * page.width + x] = std::min({page.At(x, y, 0), page.At(x, y, 1), page.At(x, y, 2)}) < 230;
  }

  void CheckPrinter(const std::string& printer);

  std::string m_white;
  std::string m_machine;  // the machine root the commands run on; empty: the test's own
};

// The table: every predefined watermark as shipped; the small framed one
// ("Received", 24 points) turned, framed and repeated; the logo as a bitmap.
std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"Confidential", {"watermark select Confidential"}, 45, false, "Off"},
      {"Draft", {"watermark select Draft"}, 45, false, "Off"},
      {"Copy", {"watermark select Copy"}, 0, false, "Off"},
      {"Received", {"watermark select Received"}, 0, false, "Square", true},
  };
  for (const bool repeated : {false, true})
    for (const int angle : {0, 45, 90})
      for (const char* border : {"Off", "Square", "Circle"}) {
        if (repeated && std::string(border) == "Circle" && angle != 45) continue;
        // As plain text: the shipped stamp prints the day's date, so the
        // sheet would differ from one day to the next, and a date whose
        // glyphs repeat within a copy's length passes for a shorter step.
        rows.push_back(Row{"Received turned",
                           {"watermark select Received", "set wmType=Text wmText=Received wmPosition=Center wmAngle=" +
                                                             std::to_string(angle) + " wmBorder=" + border +
                                                             " wmRepeatOnWholePage=" + (repeated ? "On" : "Off")},
                           angle, repeated, border});
      }
  for (const bool repeated : {false, true})
    rows.push_back(Row{"logo",
                       {"watermark select Confidential",
                        "set wmType=Bitmap " + ottest::ShellQuote("wmBitmap=C:\\Logos\\wmlogo.bmp") +
                            " wmScale=100 wmRepeatOnWholePage=" + (repeated ? "On" : "Off")},
                       0, repeated, nullptr});
  return rows;
}

void WatermarkPlacement::CheckPrinter(const std::string& printer) {
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(printer)).status, 0);
  double centreX = 0, centreY = 0, areaRight = 0, areaBottom = 0;
  ASSERT_NO_FATAL_FAILURE(PrintableArea(printer, centreX, centreY, areaRight, areaBottom));
  // One copy of each watermark, kept for the framed and repeated rows.
  std::map<std::string, Sheet> single;
  const std::string rowRoot = m_root.Path() + "/row";
  for (const Row& row : Rows()) {
    const std::string key = std::string(row.name) + "@" + std::to_string(row.angle) + "/" +
                            (row.border != nullptr ? row.border : "bitmap");
    SCOPED_TRACE(printer + ": " + key + (row.repeated ? ", repeated" : ", one copy"));
    // Each row on a fresh printer of its own. The first command (the
    // watermark's selection), which many rows share, is made once and its
    // machine copied (see PrepareRoot); the rest run on the copy.
    std::vector<std::string> lines;
    for (const std::string& command : row.commands) {
      // The printer goes after the command's name.
      const size_t verb = command.find(' ');
      lines.push_back(command.substr(0, verb) + " --printer " + ottest::ShellQuote(printer) + command.substr(verb));
    }
    m_machine.clear();
    fs::remove_all(rowRoot);
    const std::string prepared =
        ottest::PrepareRoot({"install --model " + ottest::ShellQuote(printer), lines.front()}, rowRoot,
                            m_root.Path() + "/stderr.txt");
    ASSERT_EQ(prepared, "");
    m_machine = rowRoot;
    PutLogo(rowRoot);
    for (size_t i = 1; i < lines.size(); ++i) {
      const ottest::ProgramResult ran = Run(lines[i]);
      ASSERT_EQ(ran.status, 0) << lines[i] << ": " << ran.err;
    }
    Sheet sheet;
    ASSERT_NO_FATAL_FAILURE(PrintSheet(printer, sheet));
    ASSERT_GT(sheet.Count(), 0u) << "no ink";
    if (!row.repeated) {
      // The ink's centre, along the watermark's own axes, on the printable
      // area's centre.
      const AxisBox box = BoxAlong(sheet, row.angle);
      if (row.corner) {
        // The frame's outer edge on the printable area's lower right corner.
        EXPECT_NEAR(box.uMax / kPixelsPerMm, areaRight, 1.0);
        EXPECT_NEAR(-box.vMin / kPixelsPerMm, areaBottom, 1.0);
        continue;
      }
      // Across the baseline within a millimetre; along it the text's box is
      // its advances, whose first and last letters' outer side bearings may
      // differ by a few hundredths of an em ("D" and "T" of "DRAFT"), which
      // the ink does not show: half a millimetre more. otrzl draws each
      // character of a printer font as a box four fifths of its advance
      // wide from its pen position, so that row of boxes ends short by a
      // fifth of the last advance: another millimetre there.
      const double r = row.angle * 3.14159265358979 / 180;
      const double dx = box.centreX / kPixelsPerMm - centreX, dy = box.centreY / kPixelsPerMm - centreY;
      const double along = printer == kRzl && row.border != nullptr ? 2.5 : 1.5;
      EXPECT_LE(std::abs(dx * std::cos(r) - dy * std::sin(r)), along) << "along the baseline: " << dx << ", " << dy;
      EXPECT_LE(std::abs(dx * std::sin(r) + dy * std::cos(r)), 1.0) << "across the baseline: " << dx << ", " << dy;
      // The preview's picture (the page at the screen's 96 dpi) shows it
      // where the sheet has it.
      if (printer == kPostScript) {
        const std::string picture = m_root.Path() + "/preview.png";
        const ottest::ProgramResult shown =
            Run("watermark --printer " + ottest::ShellQuote(printer) + " show --format png -o " + picture);
        ASSERT_EQ(shown.status, 0) << shown.err;
        Sheet preview;
        ASSERT_TRUE(ReadPng(picture, preview));
        const AxisBox seen = BoxAlong(preview, row.angle);
        ASSERT_FALSE(seen.Empty());
        EXPECT_NEAR(seen.centreX / (96 / 25.4), box.centreX / kPixelsPerMm, 1.0) << "the preview";
        EXPECT_NEAR(seen.centreY / (96 / 25.4), box.centreY / kPixelsPerMm, 1.0) << "the preview";
      }
      // Framed text lies inside its frame: the same text without a frame
      // stays within the frame's inner side.
      if (row.border != nullptr && std::string(row.border) != "Off" && single.count(std::string(row.name) + "@" + std::to_string(row.angle) + "/Off")) {
        const Sheet& text = single[std::string(row.name) + "@" + std::to_string(row.angle) + "/Off"];
        if (std::string(row.border) == "Square") {
          const AxisBox inner = BoxAlong(text, row.angle);
          EXPECT_GT(inner.uMin, box.uMin + 1);
          EXPECT_LT(inner.uMax, box.uMax - 1);
          EXPECT_GT(inner.vMin, box.vMin + 1);
          EXPECT_LT(inner.vMax, box.vMax - 1);
        } else {
          const double radius = (box.uMax - box.uMin) / 2;
          double farthest = 0;
          for (int y = 0; y < text.height; ++y)
            for (int x = 0; x < text.width; ++x)
              if (text.At(x, y))
                farthest = std::max(farthest, std::hypot(x + 0.5 - box.centreX, y + 0.5 - box.centreY));
          // A printer font's character boxes (otrzl's stand-in for its
          // glyphs) fill their cells, whose corners the circle's inner side
          // meets; glyphs stay clear of it.
          EXPECT_LT(farthest, printer == kRzl ? radius : radius - 1);
        }
      }
      single[key] = sheet;
      continue;
    }
    // Repeated copies: their step across and down the sheet is at least
    // one copy's ink, so that no copy runs into the next.
    const auto one = single.find(key);
    ASSERT_NE(one, single.end()) << "the table holds the one copy first";
    int left = one->second.width, top = one->second.height, right = -1, bottom = -1;
    for (int y = 0; y < one->second.height; ++y)
      for (int x = 0; x < one->second.width; ++x)
        if (one->second.At(x, y)) left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y),
                                 bottom = std::max(bottom, y + 1);
    // Copies that overlapped would still stand more than half a copy apart.
    const int stepX = Period(sheet, true, std::max(8, (right - left) / 2));
    const int stepY = Period(sheet, false, std::max(8, (bottom - top) / 2));
    ASSERT_GT(stepX, 0) << "no repeat across the sheet";
    ASSERT_GT(stepY, 0) << "no repeat down the sheet";
    // Within a millimetre and a half of the copy's own ink: the tiles are
    // as large as its box, which the ink fills to its edge, and a frame is
    // drawn across the box's edge, half its width outside.
    EXPECT_GE(stepX, right - left - 3);
    EXPECT_GE(stepY, bottom - top - 3);
    // And not far apart either: the tile is the copy's box, whose cell
    // holds the capitals with room above and below.
    EXPECT_LE(stepX, (right - left) * 2 + 4);
    EXPECT_LE(stepY, (bottom - top) * 2 + 4);
  }
}

// A watermark in a TrueType face the RZL printer has no font for goes as
// downloaded glyphs; each glyph turns with the text, so the turned line is
// no thicker across than its capitals are tall.
TEST_F(WatermarkPlacement, DownloadedGlyphsTurnWithTheWatermark) {
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(kRzl)).status, 0);
  double centreX = 0, centreY = 0, areaRight = 0, areaBottom = 0;
  ASSERT_NO_FATAL_FAILURE(PrintableArea(kRzl, centreX, centreY, areaRight, areaBottom));
  // A LOGFONTW of 72 points (the record keeps points), weight 400, "DejaVu Sans".
  std::vector<uint8_t> font(92, 0);
  font[0] = 72;
  font[16] = 400 & 0xFF, font[17] = 400 >> 8;
  const std::u16string face = u"DejaVu Sans";
  for (size_t i = 0; i < face.size(); ++i) font[28 + 2 * i] = static_cast<uint8_t>(face[i]);
  std::string hex;
  for (const uint8_t b : font) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  const std::string printer = " --printer " + ottest::ShellQuote(kRzl);
  ASSERT_EQ(Run("watermark" + printer + " select Confidential").status, 0);
  const ottest::ProgramResult set = Run("set" + printer + " TTOption=Download wmLogfont=" + hex);
  ASSERT_EQ(set.status, 0) << set.err;
  Sheet sheet;
  ASSERT_NO_FATAL_FAILURE(PrintSheet(kRzl, sheet));
  std::vector<otrzl::Item> items;
  std::string error;
  ASSERT_TRUE(ottest::ReadRzlItems(m_root.Path() + "/job.prn", items, error)) << error;
  EXPECT_GE(std::count_if(items.begin(), items.end(), [](const otrzl::Item& item) {
              return item.kind == otrzl::Item::Kind::Operator && std::string(item.code, 2) == "DL";
            }),
            9) << "CONFIDENTIAL's nine letters downloaded";
  const AxisBox box = BoxAlong(sheet, 45);
  ASSERT_FALSE(box.Empty());
  const double em = 72 / 72.0 * kDpi;  // pixels
  EXPECT_LT(box.vMax - box.vMin, 0.85 * em) << "glyphs standing upright on a turned line";
  EXPECT_GT(box.uMax - box.uMin, 6 * em);
  const double r = 45 * 3.14159265358979 / 180;
  const double dx = box.centreX / kPixelsPerMm - centreX, dy = box.centreY / kPixelsPerMm - centreY;
  EXPECT_LE(std::abs(dx * std::cos(r) - dy * std::sin(r)), 1.5) << dx << ", " << dy;
  EXPECT_LE(std::abs(dx * std::sin(r) + dy * std::cos(r)), 1.0) << dx << ", " << dy;
}

TEST_F(WatermarkPlacement, OnThePostScriptPrinterRenderedByGhostscript) { CheckPrinter(kPostScript); }

TEST_F(WatermarkPlacement, OnTheRzlPrinterRenderedByOtrzl) { CheckPrinter(kRzl); }

}  // namespace
