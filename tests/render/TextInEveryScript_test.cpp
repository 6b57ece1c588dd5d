// A letter with lines in several scripts, printed as a new user prints it:
// on each sample printer, in the printer's default font and in a TrueType
// face, `otprint print` succeeds and every line leaves ink on the page. A
// character the font lacks prints as the glyph of a face that holds it; the
// job never fails for it.

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <winspool.h>

#include "pf/common/PrinterData.h"
#include "pf/ddm/FontSubTable.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PostScriptRender.h"
#include "tests/support/Program.h"
#include "tests/support/RzlPages.h"
#include "tests/support/SamplePrinter.h"

namespace {

namespace fs = std::filesystem;

// One line a script, an empty line between them, so that each line's ink
// stands apart from the next.
constexpr char kLetter[] =
    "Latin: Dear reader,\n\n"
    "Greek: \xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1\n\n"
    "Cyrillic: \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0\n\n"
    "\xe6\x9d\xb1\xe4\xba\xac\n\n"
    "\xf0\x9f\x98\x80\xf0\x9f\x8e\x89\n";
constexpr size_t kLines = 5;

// The bands of rows with ink, top to bottom, that blank rows separate.
// `dark(x, y)` says whether a pixel is ink.
template <typename Dark>
size_t InkBands(int width, int height, Dark dark) {
  size_t bands = 0;
  bool inBand = false;
  for (int y = 0; y < height; ++y) {
    bool ink = false;
    for (int x = 0; x < width && !ink; ++x) ink = dark(x, y);
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

// A picture's ink, true where a pixel is dark.
struct InkPicture {
  int width = 0, height = 0;
  std::vector<bool> ink;
  bool At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

// The share of ink in each cell of a grid of `columns` x `rows` laid over
// the ink's own box: the shape at a low resolution, whatever its size.
std::vector<double> Coarse(const InkPicture& picture, int top, int bottom, int columns, int rows) {
  int left = picture.width, right = -1, high = bottom, low = top - 1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y)) left = std::min(left, x), right = std::max(right, x), high = std::min(high, y),
                            low = std::max(low, y);
  std::vector<double> cells(static_cast<size_t>(columns) * rows, 0);
  if (right < left) return cells;
  std::vector<double> count(cells.size(), 0);
  for (int y = high; y <= low; ++y)
    for (int x = left; x <= right; ++x) {
      const size_t cell = static_cast<size_t>((y - high) * rows / (low - high + 1)) * columns +
                          static_cast<size_t>((x - left) * columns / (right - left + 1));
      cells[cell] += picture.At(x, y) ? 1 : 0;
      count[cell] += 1;
    }
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = count[i] > 0 ? cells[i] / count[i] : 0;
  return cells;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(a.size()), mb /= static_cast<double>(b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i)
    ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// A reference of a line drawn by FreeType alone, in a face fontconfig names
// for its characters, at 64 pixels an em.
InkPicture FreeTypeReference(const std::u32string& line) {
  InkPicture picture;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  for (const char32_t c : line) FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  int index = 0;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FT_Init_FreeType(&library) == 0) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
      FT_Set_Pixel_Sizes(face, 0, 64);
      picture.width = 80 * static_cast<int>(line.size()) + 20;
      picture.height = 100;
      picture.ink.assign(static_cast<size_t>(picture.width) * picture.height, false);
      int pen = 10;
      for (const char32_t c : line) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
          for (unsigned x = 0; x < bitmap.width; ++x) {
            const int px = pen + face->glyph->bitmap_left + static_cast<int>(x);
            const int py = 75 - face->glyph->bitmap_top + static_cast<int>(row);
            if (px >= 0 && px < picture.width && py >= 0 && py < picture.height &&
                bitmap.buffer[row * bitmap.pitch + x] >= 128)
              picture.ink[static_cast<size_t>(py) * picture.width + px] = true;
          }
        pen += static_cast<int>(face->glyph->advance.x >> 6);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  FcFini();  // what fontconfig kept for the lookup
  return picture;
}

// The points of a character's outline in a face file as a driver sends
// them: one a move or line, three a curve (a quadratic one as the cubic it
// equals); 0 when the face has no outline for it.
size_t OutlinePoints(const std::string& file, char32_t c) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return 0;
  size_t points = 0;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
    if (FT_Get_Char_Index(face, c) != 0 && FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Funcs count{};
      count.move_to = [](const FT_Vector*, void* n) { return ++*static_cast<size_t*>(n), 0; };
      count.line_to = [](const FT_Vector*, void* n) { return ++*static_cast<size_t*>(n), 0; };
      count.conic_to = [](const FT_Vector*, const FT_Vector*, void* n) { return *static_cast<size_t*>(n) += 3, 0; };
      count.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* n) {
        return *static_cast<size_t*>(n) += 3, 0;
      };
      FT_Outline_Decompose(&face->glyph->outline, &count, &points);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return points;
}

// What a job sends for its text: the glyphs it downloads, where it places
// them, and the codes of resident-font runs.
struct SentGlyph {
  size_t points = 0;  // an outline's points; 0 for a bitmap
  size_t rows = 0;    // a bitmap's rows; 0 for an outline
};
struct SentText {
  std::map<double, SentGlyph> downloaded;  // by glyph memory address
  std::vector<double> placed;              // the address of each placement, in order
  std::vector<int> deviceCodes;
  size_t downloads = 0;

  std::vector<size_t> PlacedPoints() const {
    std::vector<size_t> points;
    for (const double address : placed) {
      const auto glyph = downloaded.find(address);
      points.push_back(glyph == downloaded.end() ? 0 : glyph->second.points);
    }
    return points;
  }
};

SentText ReadSentText(const std::vector<otrzl::Item>& items) {
  SentText sent;
  for (const otrzl::Item& item : items) {
    if (item.kind != otrzl::Item::Kind::Operator) continue;
    const std::string code(item.code, 2);
    if (code == "DL" && !item.values.empty()) {
      SentGlyph& glyph = sent.downloaded[item.values[0].number];
      glyph = item.glyph.bitmap ? SentGlyph{0, item.glyph.rows.size()} : SentGlyph{item.glyph.points.size() / 2, 0};
      ++sent.downloads;
    }
    if (code == "DM" && item.values.size() >= 3) sent.placed.push_back(item.values[2].number);
    if (code == "DC" || code == "Dc" || code == "DD" || code == "Dd")
      for (size_t i = 5; i < item.values.size(); ++i)
        sent.deviceCodes.push_back(static_cast<int>(item.values[i].number));
  }
  return sent;
}

// Whether any face of the machine, as fontconfig knows them, holds the character.
bool MachineHolds(char32_t c) {
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcObjectSet* fields = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, fields);
  const bool holds = found != nullptr && found->nfont > 0;
  if (found != nullptr) FcFontSetDestroy(found);
  FcObjectSetDestroy(fields);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  FcFini();
  return holds;
}

class TextInEveryScript : public ottest::MachineRootTest {
 protected:
  ottest::ProgramResult Run(const std::string& args) {
    return ottest::RunOtprint(args, m_root.Path(), m_root.Path() + "/stderr.txt");
  }
  // Prints a text file to `job` on the printer, in `font` (empty: the
  // printer's default), and reads what the job sends for it.
  void PrintText(const std::string& printer, const std::string& text, const std::string& font, const std::string& job,
                 SentText& sent) {
    std::string args = "print --printer " + ottest::ShellQuote(printer) + " -o " + ottest::ShellQuote(job);
    if (!font.empty()) args += " --font " + ottest::ShellQuote(font);
    const ottest::ProgramResult printed = Run(args + " " + ottest::ShellQuote(text));
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::vector<otrzl::Item> items;
    std::string error;
    ASSERT_TRUE(ottest::ReadRzlItems(job, items, error)) << error;
    sent = ReadSentText(items);
  }
  std::string Letter() {
    const std::string path = m_root.Path() + "/letter.txt";
    std::ofstream(path, std::ios::binary) << kLetter;
    return path;
  }
};

TEST_F(TextInEveryScript, EveryLinePrintsInTheDefaultFontAndInATrueTypeFace) {
  const std::string letter = Letter();
  const char* const rzlPrinters[] = {"OT MultiOffice 4500", "OT MultiOffice 6500", "OT LaserOffice 3200",
                                     "OT LaserOffice 3200 Site"};
  // Portrait pages, so that the lines run across the sheet (the site build
  // prints landscape by default).
  for (const char* printer : rzlPrinters) {
    ASSERT_EQ(Run(std::string("install --model ") + ottest::ShellQuote(printer)).status, 0) << printer;
    ASSERT_EQ(Run(std::string("set --printer ") + ottest::ShellQuote(printer) + " Orientation=Portrait").status, 0)
        << printer;
  }
  for (const char* printer : rzlPrinters) {
    for (const char* font : {"", "DejaVu Sans"}) {
      SCOPED_TRACE(std::string(printer) + ", font \"" + font + "\"");
      const std::string job = m_root.Path() + "/job.prn";
      std::string args = "print --printer " + ottest::ShellQuote(printer) + " -o " + ottest::ShellQuote(job);
      if (*font != 0) args += " --font " + ottest::ShellQuote(font);
      const ottest::ProgramResult printed = Run(args + " " + ottest::ShellQuote(letter));
      ASSERT_EQ(printed.status, 0) << printed.err;
      std::vector<otrzl::Page> pages;
      std::string error;
      ASSERT_TRUE(ottest::RenderRzlPages(job, 100, pages, error)) << error;
      ASSERT_EQ(pages.size(), 1u);
      const otrzl::Page& page = pages[0];
      EXPECT_EQ(InkBands(static_cast<int>(page.width), static_cast<int>(page.height),
                         [&page](int x, int y) { return page.At(x, y, 0) < 128; }),
                kLines);
    }
  }
}

// What the job tells the device for a text of five scripts: every
// character is a glyph of its own shape, downloaded and placed, whether the
// font is the printer's (which holds none of them) or a TrueType face that
// lacks some (CJK); never the code of "?", and an emoji, two code units,
// is one glyph.
TEST_F(TextInEveryScript, EachCharacterIsSentAsItsOwnGlyph) {
  // Greek, Cyrillic, Japanese, Chinese and an emoji: 8 + 6 + 4 + 2 + 1
  // characters, of which 18 differ (λ twice; л and а twice).
  const std::string path = m_root.Path() + "/scripts.txt";
  std::ofstream(path, std::ios::binary) << "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac\n"
                                           "\xd0\xbc\xd0\xb0\xd0\xbb\xd0\xbb\xd0\xb0\xd1\x8f\n"
                                           "\xe3\x81\xb2\xe3\x82\x89\xe3\x81\x8c\xe3\x81\xaa\n"
                                           "\xe4\xb8\xad\xe6\x96\x87\n"
                                           "\xf0\x9f\x98\x80\n";
  const std::string printer = "OT MultiOffice 4500";
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(printer)).status, 0);
  for (const char* font : {"", "DejaVu Sans"}) {
    SCOPED_TRACE(std::string("font \"") + font + "\"");
    const std::string job = m_root.Path() + "/scripts.prn";
    SentText sent;
    ASSERT_NO_FATAL_FAILURE(PrintText(printer, path, font, job, sent));
    const std::vector<int>& deviceCodes = sent.deviceCodes;
    EXPECT_EQ(std::count(deviceCodes.begin(), deviceCodes.end(), 63), 0) << "a question mark was sent";
    // One placement a character, each of a glyph the job downloaded, one
    // shape for each different character.
    EXPECT_EQ(sent.placed.size() + deviceCodes.size(), 21u);
    std::set<double> shapes;
    for (const double address : sent.placed) {
      ASSERT_TRUE(sent.downloaded.count(address)) << address;
      shapes.insert(address);
    }
    EXPECT_EQ(shapes.size() + std::set<int>(deviceCodes.begin(), deviceCodes.end()).size(), 18u);
    // The CJK glyphs and the emoji are shapes of many points, not a box.
    for (size_t i = sent.placed.size() >= 7 ? sent.placed.size() - 7 : 0; i < sent.placed.size(); ++i) {
      const SentGlyph& glyph = sent.downloaded[sent.placed[i]];
      EXPECT_GT(glyph.points + glyph.rows, 16u) << "glyph " << i;
    }

    // The page, read by otrzl, shows each line shaped as FreeType draws it:
    // the Japanese and Chinese lines compared with a reference at a low
    // resolution (a grid of four cells a character by four), where a row
    // of boxes or question marks would not match.
    std::vector<otrzl::Page> pages;
    std::string error;
    ASSERT_TRUE(ottest::RenderRzlPages(job, 200, pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    InkPicture page;
    page.width = static_cast<int>(pages[0].width), page.height = static_cast<int>(pages[0].height);
    page.ink.resize(static_cast<size_t>(page.width) * page.height);
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        page.ink[static_cast<size_t>(y) * page.width + x] = pages[0].At(x, y, 0) < 128;
    std::vector<std::pair<int, int>> bands;  // rows with ink, top to bottom
    for (int y = 0; y < page.height; ++y) {
      bool ink = false;
      for (int x = 0; x < page.width && !ink; ++x) ink = page.At(x, y);
      if (ink && (bands.empty() || bands.back().second != y)) bands.emplace_back(y, y + 1);
      else if (ink) bands.back().second = y + 1;
    }
    ASSERT_GE(bands.size(), 5u);
    const std::pair<int, std::u32string> lines[] = {{2, U"\u3072\u3089\u304c\u306a"}, {3, U"\u4e2d\u6587"}};
    for (const auto& [band, text] : lines) {
      const InkPicture reference = FreeTypeReference(text);
      ASSERT_GT(reference.width, 0);
      const int columns = 4 * static_cast<int>(text.size());
      EXPECT_GT(Correlation(Coarse(page, bands[band].first, bands[band].second, columns, 4),
                            Coarse(reference, 0, reference.height, columns, 4)),
                0.6)
          << "line " << band;
    }
  }
}

TEST_F(TextInEveryScript, EveryLinePrintsOnThePostScriptPrinter) {
  const std::string letter = Letter();
  const std::string printer = "OT LaserOffice 3200 PS";
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(printer)).status, 0);
  for (const char* font : {"", "DejaVu Sans"}) {
    SCOPED_TRACE(std::string("font \"") + font + "\"");
    const std::string job = m_root.Path() + "/job.ps";
    std::string args = "print --printer " + ottest::ShellQuote(printer) + " -o " + ottest::ShellQuote(job);
    if (*font != 0) args += " --font " + ottest::ShellQuote(font);
    const ottest::ProgramResult printed = Run(args + " " + ottest::ShellQuote(letter));
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::string folder = m_root.Path() + "/rendered-" + (*font != 0 ? "face" : "default");
    fs::create_directories(folder);
    std::vector<ottest::RenderedPage> pages;
    std::string error;
    ASSERT_TRUE(ottest::RenderPostScript(job, 100, folder, pages, error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    const ottest::RenderedPage& page = pages[0];
    EXPECT_EQ(InkBands(page.width, page.height, [&page](int x, int y) { return page.At(x, y)[1] < 128; }), kLines);
  }
}

// A character the printer's font lacks is drawn first from a TrueType face
// that the printer's substitution table pairs with that font, then from a
// face of the machine that holds it: the glyphs sent are that face's
// outlines, read point by point.
TEST_F(TextInEveryScript, ACharacterTheResidentFontLacksComesFirstFromItsSubstitutionTableFace) {
  const std::string printer = "OT MultiOffice 4500";
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(printer)).status, 0);
  const WString printerName(printer.begin(), printer.end());
  const WString resident = u"Courier";  // the printer's first resident font, the default
  const std::string dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string dejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  const std::string liberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  const std::u32string greek = U"\u03A9\u03BC\u03AD\u03B3\u03B1";  // Ωμέγα
  // The faces tell apart by their outlines of these characters.
  for (const char32_t c : greek) {
    const size_t sans = OutlinePoints(dejaVuSans, c), serif = OutlinePoints(dejaVuSerif, c),
                 mono = OutlinePoints(liberationMono, c);
    ASSERT_TRUE(sans != 0 && serif != 0 && mono != 0 && sans != serif && serif != mono && sans != mono)
        << static_cast<uint32_t>(c);
  }
  struct Case {
    const char* what;
    std::optional<Otpf::FontSubPairs> table;  // none: the printer stores no table
    std::string drawnBy;
  };
  const Case cases[] = {
      {"no table", std::nullopt, dejaVuSans},
      {"Liberation Mono paired with the font", Otpf::FontSubPairs{{u"Liberation Mono", resident}}, liberationMono},
      {"DejaVu Serif paired with the font after a face the machine lacks",
       Otpf::FontSubPairs{{u"Courier New", resident}, {u"DejaVu Serif", resident}}, dejaVuSerif},
      {"DejaVu Serif paired with another font", Otpf::FontSubPairs{{u"DejaVu Serif", u"Arial"}}, dejaVuSans},
      {"only a face the machine lacks", Otpf::FontSubPairs{{u"Courier New", resident}}, dejaVuSans},
  };
  const std::string path = m_root.Path() + "/greek.txt";
  std::ofstream(path, std::ios::binary) << "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ottest::ScopedPrinter handle(printerName, PRINTER_ALL_ACCESS);
      if (c.table) {
        const std::vector<BYTE> bytes = Otpf::SerializeFontSubTable(*c.table);
        ASSERT_TRUE(Otpf::WritePrinterDataBinary(handle.Get(), nullptr, W("FontSubTable"), bytes));
        ASSERT_TRUE(Otpf::WritePrinterDataDword(handle.Get(), nullptr, W("FontSubTableSize"),
                                                static_cast<DWORD>(bytes.size())));
      } else {
        std::vector<BYTE> bytes;
        ASSERT_FALSE(Otpf::ReadPrinterDataBinary(handle.Get(), nullptr, W("FontSubTable"), bytes));
      }
    }
    SentText sent;
    ASSERT_NO_FATAL_FAILURE(PrintText(printer, path, "", m_root.Path() + "/greek.prn", sent));
    EXPECT_TRUE(sent.deviceCodes.empty());
    const std::vector<size_t> placedPoints = sent.PlacedPoints();
    ASSERT_EQ(placedPoints.size(), greek.size());
    for (size_t i = 0; i < greek.size(); ++i)
      EXPECT_EQ(placedPoints[i], OutlinePoints(c.drawnBy, greek[i])) << "character " << i;
  }
}

// A character no face of the machine holds prints in the printer's font as
// that font's own default character, the shape its description names for
// what it lacks: no glyph of another face, and never a question mark.
TEST_F(TextInEveryScript, ACharacterNoFaceHoldsPrintsAsTheResidentFontsOwnMissingShape) {
  const char32_t unassigned = 0x0378;
  if (MachineHolds(unassigned)) GTEST_SKIP() << "a face of this machine holds U+0378";
  const std::string printer = "OT MultiOffice 4500";
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(printer)).status, 0);
  const WString printerName(printer.begin(), printer.end());
  TEXTMETRICW metrics{};
  {
    HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    ASSERT_TRUE(GetTextMetricsW(hdc, &metrics));
    DeleteDC(hdc);
  }
  ASSERT_NE((metrics.tmPitchAndFamily & TMPF_DEVICE), 0) << "the default font is a resident one";
  EXPECT_NE(metrics.tmDefaultChar, u'?');
  const std::string path = m_root.Path() + "/unassigned.txt";
  std::ofstream(path, std::ios::binary) << "A\xcd\xb8"
                                           "B\n";
  SentText sent;
  ASSERT_NO_FATAL_FAILURE(PrintText(printer, path, "", m_root.Path() + "/unassigned.prn", sent));
  EXPECT_EQ(sent.downloads, 0u);
  EXPECT_EQ(sent.deviceCodes, (std::vector<int>{'A', metrics.tmDefaultChar, 'B'}));
}

// Two characters outside the basic plane that share their low surrogate
// (U+1EE00 and U+1F600, both in DejaVu Sans) are two glyphs of their own
// shapes, each downloaded once however often it is placed.
TEST_F(TextInEveryScript, CharactersSharingTheirLowSurrogateAreGlyphsOfTheirOwn) {
  const std::string dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const size_t math = OutlinePoints(dejaVuSans, 0x1EE00), emoji = OutlinePoints(dejaVuSans, 0x1F600);
  ASSERT_TRUE(math != 0 && emoji != 0 && math != emoji);
  const std::string printer = "OT MultiOffice 4500";
  ASSERT_EQ(Run("install --model " + ottest::ShellQuote(printer)).status, 0);
  const std::string path = m_root.Path() + "/astral.txt";
  std::ofstream(path, std::ios::binary) << "\xf0\x9e\xb8\x80\xf0\x9f\x98\x80\xf0\x9e\xb8\x80\xf0\x9f\x98\x80\n";
  SentText sent;
  ASSERT_NO_FATAL_FAILURE(PrintText(printer, path, "DejaVu Sans", m_root.Path() + "/astral.prn", sent));
  EXPECT_EQ(sent.downloads, 2u);
  EXPECT_EQ(sent.PlacedPoints(), (std::vector<size_t>{math, emoji, math, emoji}));
}

}  // namespace
