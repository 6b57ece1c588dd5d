// The LaserOffice 3200 PS printed on as a new user does: `otprint print`
// makes a PostScript job on the PostScript core, which the interpreter
// renders page by page: a photo centred in the printable area, in grey on
// this black-and-white device; text where its lines are; each page of a
// PDF; an aborted job leaves none. A landscape page, asked by an
// application's devmode or by the user's setting, is turned on the sheet.
// The chosen watermark follows the pages: turned, mirrored, on sheets of
// several pages and on a booklet's sides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PostScriptRender.h"
#include "tests/support/Program.h"
#include "tools/otrzl/RzlRender.h"
#include <windows.h>
#include <winspool.h>

namespace {

namespace fs = std::filesystem;

constexpr char kPsPrinterArg[] = "--printer \"OT LaserOffice 3200 PS\"";
constexpr int kPsDpi = 50;

class PostScriptPrint : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\"").status, 0);
    ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg + " PaperSize=A4").status, 0);
  }

  ottest::ProgramResult Run(const std::string& args) {
    return ottest::RunOtprint(args, m_root.Path(), m_root.Path() + "/stderr.txt");
  }

  // A white picture dark over its left `fifths` fifths: its ink names it.
  std::string Bars(const std::string& name, int fifths) {
    otrzl::Page picture;
    picture.width = picture.height = 40;
    picture.rgb.assign(size_t{40} * 40 * 3, 255);
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 8u * fifths; ++x)
        for (int c = 0; c < 3; ++c) picture.rgb[(size_t{y} * 40 + x) * 3 + c] = 0;
    const std::string path = m_root.Path() + "/" + name;
    std::string error;
    EXPECT_TRUE(otrzl::WritePng(picture, path, error)) << error;
    return path;
  }

  // A pure red picture, written as a PNG.
  std::string Photo(const std::string& name, uint32_t width, uint32_t height) {
    otrzl::Page picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(size_t{width} * height * 3, 0);
    for (size_t at = 0; at < picture.rgb.size(); at += 3) picture.rgb[at] = 255;
    const std::string path = m_root.Path() + "/" + name;
    std::string error;
    EXPECT_TRUE(otrzl::WritePng(picture, path, error)) << error;
    return path;
  }

  std::vector<ottest::RenderedPage> Printed(const std::string& files, const std::string& job) {
    const ottest::ProgramResult printed =
        Run(std::string("print ") + kPsPrinterArg + " " + files + " -o " + ottest::ShellQuote(job));
    EXPECT_EQ(printed.status, 0) << printed.err;
    std::vector<ottest::RenderedPage> pages;
    std::string error;
    const std::string folder = m_root.Path() + "/rendered";
    fs::create_directories(folder);
    EXPECT_TRUE(ottest::RenderPostScript(job, kPsDpi, folder, pages, error)) << error;
    return pages;
  }

  static size_t SpooledFiles() {
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pal::SpoolFolderPath(), ec)) count += entry.is_regular_file();
    return count;
  }
};

// Which of the pictures made by Bars each cell holds, in the order given:
// its ink in units of the least inked cell's, picture 1's.
struct Cell {
  size_t sheet;
  double left, top, right, bottom;
};
std::vector<int> PicturesIn(const std::vector<ottest::RenderedPage>& sheets, const std::vector<Cell>& cells) {
  std::vector<double> inks;
  for (const Cell& c : cells)
    inks.push_back(c.sheet < sheets.size() ? sheets[c.sheet].InkShare(c.left, c.top, c.right, c.bottom) : 0.0);
  const double unit = *std::min_element(inks.begin(), inks.end());
  std::vector<int> pictures;
  for (double ink : inks) pictures.push_back(unit > 0 ? static_cast<int>(ink / unit + 0.5) : 0);
  return pictures;
}

// The first and last rows of a column darker than mid grey; -1 without.
std::pair<int, int> PsInkRows(const ottest::RenderedPage& page, int x) {
  int first = -1, last = -1;
  for (int y = 0; y < page.height; ++y)
    if (page.At(x, y)[1] < 128) {
      if (first < 0) first = y;
      last = y;
    }
  return {first, last};
}

TEST_F(PostScriptPrint, PhotoTextAndPdfPagesPrintAsTheInterpreterRendersThem) {
  const std::string photo = Photo("photo.png", 400, 300);
  const std::string notes = m_root.Path() + "/notes.txt";
  std::ofstream(notes) << "The first line of the notes\nThe second line\n"
                          "The third line, a little longer than the rest\n";
  const std::string pdf = ottest::SourceDir() + "/testdata/otprint/three-pages.pdf";
  const std::string job = m_root.Path() + "/job.ps";
  const std::vector<ottest::RenderedPage> pages = Printed(
      ottest::ShellQuote(photo) + " " + ottest::ShellQuote(notes) + " " + ottest::ShellQuote(pdf), job);
  ASSERT_EQ(pages.size(), 5u);
  for (const ottest::RenderedPage& page : pages) {
    // A4 at 50 dpi.
    EXPECT_EQ(page.width, 413);
    EXPECT_EQ(page.height, 585);
  }
  // The photo: the printable area's width (12 points in on each side),
  // 3570 of its 6816 rows at 600 dpi, centred: rows 1723 to 5293 of the
  // sheet, 143.6 to 441.1 at 50 dpi. Pure red in grey: 30 percent.
  const ottest::RenderedPage& photoPage = pages[0];
  const auto [top, bottom] = PsInkRows(photoPage, photoPage.width / 2);
  EXPECT_NEAR(top, 144, 2);
  EXPECT_NEAR(bottom, 440, 2);
  const uint8_t* middle = photoPage.At(photoPage.width / 2, photoPage.height / 2);
  EXPECT_NEAR(middle[0], 77, 6);
  EXPECT_EQ(middle[0], middle[1]);
  EXPECT_EQ(middle[1], middle[2]);
  EXPECT_GT(photoPage.At(4, photoPage.height / 2)[0], 250);   // the left margin
  EXPECT_LT(photoPage.At(12, photoPage.height / 2)[0], 128);  // the photo's left edge
  EXPECT_LT(photoPage.At(400, photoPage.height / 2)[0], 128); // its right edge
  EXPECT_GT(photoPage.At(409, photoPage.height / 2)[0], 250);

  // The text: ink along its three lines at the top of the printable area,
  // none below them.
  const ottest::RenderedPage& textPage = pages[1];
  EXPECT_GT(textPage.InkShare(0.02, 0.015, 0.4, 0.1), 0.01);
  EXPECT_EQ(textPage.InkShare(0.02, 0.2, 0.98, 0.98), 0.0);
  EXPECT_EQ(textPage.InkShare(0.75, 0.0, 1.0, 0.2), 0.0);  // the third line ends before the right side

  // Each PDF page a picture across the printable width: its bar moves 40
  // of the page's 200 points to the right on each page.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("PDF page " + std::to_string(k + 1));
    const ottest::RenderedPage& page = pages[2 + static_cast<size_t>(k)];
    const double barCentre = (100 + (25 + 40 * k) / 200.0 * 4761) / 12.0;
    EXPECT_LT(page.At(static_cast<int>(barCentre), page.height / 2)[0], 64);
    EXPECT_GT(page.At(static_cast<int>(barCentre + 40 / 200.0 * 4761 / 12.0), page.height / 2)[0], 192);
  }
}

// An application asks for landscape in its devmode: the page it draws on
// is the sheet turned a quarter, its top along the sheet's left edge.
TEST_F(PostScriptPrint, ALandscapePageIsTurnedOnTheSheet) {
  WString name = W("OT LaserOffice 3200 PS");
  std::vector<BYTE> devmode;
  {
    ottest::ScopedPrinter printer(name, PRINTER_ACCESS_USE);
    const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<BYTE> asked(static_cast<size_t>(size));
    auto* dm = reinterpret_cast<DEVMODEW*>(asked.data());
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), dm, nullptr, DM_OUT_BUFFER), IDOK);
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    devmode.resize(static_cast<size_t>(size));
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                  dm, DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
  }
  HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  ASSERT_NE(dc, nullptr);
  const int width = GetDeviceCaps(dc, HORZRES);
  const int height = GetDeviceCaps(dc, VERTRES);
  EXPECT_GT(width, height);
  DOCINFOW info{sizeof(DOCINFOW), W("landscape"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  // The printable area's top half black: a picture of one black and one
  // white row.
  const DWORD rows[2] = {0x00000000, 0x00FFFFFF};
  BITMAPINFO bitmap{};
  bitmap.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, width, height, 0, 0, 1, 2, rows, &bitmap, DIB_RGB_COLORS, SRCCOPY), 2);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  std::vector<ottest::RenderedPage> pages;
  std::string error;
  ASSERT_TRUE(ottest::RenderPostScript(pal::JobFilePath(static_cast<DWORD>(job)), kPsDpi, m_root.Path(), pages, error))
      << error;
  ASSERT_EQ(pages.size(), 1u);
  const ottest::RenderedPage& page = pages[0];
  EXPECT_LT(page.width, page.height);  // the sheet goes through the printer as it is
  EXPECT_GT(page.InkShare(0.05, 0.05, 0.45, 0.95), 0.95);
  EXPECT_EQ(page.InkShare(0.55, 0.0, 1.0, 1.0), 0.0);
  // Within the printable area's margins of 12 points (8 pixels).
  EXPECT_EQ(page.InkShare(0.0, 0.0, 0.015, 1.0), 0.0);
  EXPECT_EQ(page.InkShare(0.0, 0.0, 1.0, 0.01), 0.0);
  EXPECT_EQ(page.InkShare(0.0, 0.99, 1.0, 1.0), 0.0);
}

// The user turns the page with the driver's own setting: the photo, its
// top half black, fills the landscape page's printable height and lies
// across the sheet with its top along the sheet's left edge.
TEST_F(PostScriptPrint, TheUsersLandscapeSettingTurnsThePage) {
  otrzl::Page picture;
  picture.width = 400;
  picture.height = 300;
  picture.rgb.assign(size_t{400} * 300 * 3, 255);
  std::fill(picture.rgb.begin(), picture.rgb.begin() + picture.rgb.size() / 2, 0);
  const std::string photo = m_root.Path() + "/half.png";
  std::string error;
  ASSERT_TRUE(otrzl::WritePng(picture, photo, error)) << error;
  // The photo's top half black: landscape turns the page's top to the
  // sheet's left edge, rotated landscape to its right edge.
  for (const bool rotated : {false, true}) {
    SCOPED_TRACE(rotated);
    const ottest::ProgramResult set =
        Run(std::string("set ") + kPsPrinterArg + (rotated ? " Orientation=RotatedLandscape" : " Orientation=Landscape"));
    ASSERT_EQ(set.status, 0) << set.err;
    const std::vector<ottest::RenderedPage> pages = Printed(ottest::ShellQuote(photo), m_root.Path() + "/turned.ps");
    ASSERT_EQ(pages.size(), 1u);
    const ottest::RenderedPage& page = pages[0];
    EXPECT_EQ(page.width, 413);  // the A4 sheet goes through as it is
    EXPECT_EQ(page.height, 585);
    // The page's printable height (571 points) is the photo's: 761 points
    // wide, centred along the sheet's 842, rows 28 to 557 at 50 dpi;
    // portrait it would span rows 144 to 440 only.
    const auto [top, bottom] = PsInkRows(page, rotated ? page.width * 3 / 4 : page.width / 4);
    EXPECT_NEAR(top, 28, 2);
    EXPECT_NEAR(bottom, 557, 2);
    EXPECT_GT(page.InkShare(rotated ? 0.53 : 0.03, 0.06, rotated ? 0.97 : 0.47, 0.94), 0.95);
    EXPECT_EQ(page.InkShare(rotated ? 0.0 : 0.52, 0.0, rotated ? 0.48 : 1.0, 1.0), 0.0);
  }
}

// The pages a sheet and the booklet a person chooses reach the PostScript
// core, which lays out the sheets: four pictures, each named by its ink, in
// reading order. Portrait pages two a sheet lie across it, read with the
// sheet turned a quarter to the right: the lower half first. A booklet's
// sheet holds the pages as it folds: the first on the front's upper half,
// the last below it; the second on the back's lower half, the third above.
TEST_F(PostScriptPrint, ThePersonsPagesASheetAndBookletPrintInReadingOrder) {
  std::vector<std::string> pictures;
  for (int k = 1; k <= 4; ++k) pictures.push_back(ottest::ShellQuote(Bars("bars" + std::to_string(k) + ".png", k)));
  struct Layout {
    const char* settings;
    int count;  // pictures printed
    size_t sheetSides;
    std::vector<Cell> readingOrder;
  };
  const Layout layouts[] = {
      {"MultipleUp=2Up", 2, 1, {{0, 0, 0.5, 1, 1}, {0, 0, 0, 1, 0.5}}},
      {"MultipleUp=4Up", 4, 1,
       {{0, 0, 0, 0.5, 0.5}, {0, 0.5, 0, 1, 0.5}, {0, 0, 0.5, 0.5, 1}, {0, 0.5, 0.5, 1, 1}}},
      {"MultipleUp=None PageLayout=Booklet", 4, 2,
       {{0, 0, 0, 1, 0.5}, {1, 0, 0.5, 1, 1}, {1, 0, 0, 1, 0.5}, {0, 0, 0.5, 1, 1}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.settings);
    ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg + " " + layout.settings).status, 0);
    std::string files;
    for (int k = 0; k < layout.count; ++k) files += " " + pictures[static_cast<size_t>(k)];
    const std::vector<ottest::RenderedPage> sheets = Printed(files, m_root.Path() + "/layout.ps");
    ASSERT_EQ(sheets.size(), layout.sheetSides);
    std::vector<int> expected;
    for (int k = 1; k <= layout.count; ++k) expected.push_back(k);
    EXPECT_EQ(PicturesIn(sheets, layout.readingOrder), expected);
  }
}

TEST_F(PostScriptPrint, AnAbortedJobLeavesNoJob) {
  const std::string photo = Photo("photo.png", 40, 30);
  const std::string broken = m_root.Path() + "/broken.png";
  {
    std::ifstream in(photo, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(broken, std::ios::binary) << bytes.substr(0, 60);
  }
  const size_t spooled = SpooledFiles();
  const std::string job = m_root.Path() + "/aborted.ps";
  const ottest::ProgramResult printed = Run(std::string("print ") + kPsPrinterArg + " " + ottest::ShellQuote(photo) +
                                            " " + ottest::ShellQuote(broken) + " -o " + ottest::ShellQuote(job));
  EXPECT_EQ(printed.status, 1);
  EXPECT_NE(printed.err.find("the job was aborted"), std::string::npos) << printed.err;
  EXPECT_FALSE(fs::exists(job));
  EXPECT_EQ(SpooledFiles(), spooled);
}

// A white picture, written as a PNG.
std::string WhitePage(const std::string& path) {
  otrzl::Page picture;
  picture.width = 200;
  picture.height = 280;
  picture.rgb.assign(size_t{picture.width} * picture.height * 3, 255);
  std::string error;
  EXPECT_TRUE(otrzl::WritePng(picture, path, error)) << error;
  return path;
}

// The box of a page's pixels darker than mid grey, pixels from its top left.
struct SheetInk {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
SheetInk SheetInkOf(const ottest::RenderedPage& page) {
  SheetInk box;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y)[1] < 128)
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  return box;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The chosen watermark on the PostScript core: defined once in the
// document setup, called on each page, drawn across the sheet's middle up
// to the right; images turned half a turn turn it with them; mirrored
// images mirror it, up to the left; repeated over a 2-up sheet it covers
// the sheet, drawn in place on each page; on a 4-up landscape sheet and on
// a booklet's sides each page carries its own, turned and reduced with it.
TEST_F(PostScriptPrint, TheChosenWatermarkIsDefinedOnceAndDrawnOnEveryPage) {
  ASSERT_EQ(Run(std::string("watermark ") + kPsPrinterArg + " select Confidential").status, 0);
  const std::string blank = ottest::ShellQuote(WhitePage(m_root.Path() + "/a.png")) + " " +
                            ottest::ShellQuote(WhitePage(m_root.Path() + "/b.png"));
  const std::string job = m_root.Path() + "/watermark.ps";
  const std::vector<ottest::RenderedPage> pages = Printed(blank, job);
  ASSERT_EQ(pages.size(), 2u);
  std::ifstream in(job, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t defined = text.find("globaldict /DrawWatermark {");
  ASSERT_NE(defined, std::string::npos);
  EXPECT_LT(defined, text.find("%%EndSetup"));
  EXPECT_EQ(Occurrences(text, "/DrawWatermark"), 1u);
  EXPECT_EQ(Occurrences(text, "\nDrawWatermark\r\n"), 2u);
  for (const ottest::RenderedPage& page : pages) {
    EXPECT_GT(page.InkShare(0.5, 0.15, 0.9, 0.5), 0.005);
    EXPECT_GT(page.InkShare(0.1, 0.5, 0.5, 0.85), 0.005);
    EXPECT_EQ(page.InkShare(0.05, 0.05, 0.35, 0.35), 0.0);
    EXPECT_EQ(page.InkShare(0.65, 0.65, 0.95, 0.95), 0.0);
  }
  // The watermark code draws in a printer context of its own, without a
  // document; the trace says so and names no auxiliary job.
  const ottest::ProgramResult traced =
      Run(std::string("print --verbose ") + kPsPrinterArg + " " + blank + " -o " + ottest::ShellQuote(job));
  EXPECT_EQ(traced.status, 0) << traced.err;
  EXPECT_NE(traced.out.find("\n  driver's printer context: document event CREATEDCPRE\n"), std::string::npos)
      << traced.out;
  EXPECT_EQ(traced.out.find("auxiliary job"), std::string::npos) << traced.out;

  // Images turned half a turn on every page: the watermark turns with them
  // about the sheet's centre, its ink where the unturned one's lies
  // reflected through the centre (which is not where it lies itself).
  const SheetInk plain = SheetInkOf(pages[0]);
  ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg + " ImageRotation=All").status, 0);
  const std::vector<ottest::RenderedPage> turned =
      Printed(ottest::ShellQuote(m_root.Path() + "/a.png"), m_root.Path() + "/turned.ps");
  ASSERT_EQ(turned.size(), 1u);
  const SheetInk halfTurn = SheetInkOf(turned[0]);
  const int width = turned[0].width, height = turned[0].height;
  EXPECT_NEAR(halfTurn.left, width - plain.right, 1);
  EXPECT_NEAR(halfTurn.right, width - plain.left, 1);
  EXPECT_NEAR(halfTurn.top, height - plain.bottom, 1);
  EXPECT_NEAR(halfTurn.bottom, height - plain.top, 1);
  EXPECT_GT(std::abs(plain.left - (width - plain.right)) + std::abs(plain.top - (height - plain.bottom)), 4);

  ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg + " ImageRotation=Off MirroringImage=True").status, 0);
  const std::vector<ottest::RenderedPage> mirrored = Printed(blank, m_root.Path() + "/mirrored.ps");
  ASSERT_EQ(mirrored.size(), 2u);
  for (const ottest::RenderedPage& page : mirrored) {
    EXPECT_GT(page.InkShare(0.1, 0.15, 0.5, 0.5), 0.005);
    EXPECT_GT(page.InkShare(0.5, 0.5, 0.9, 0.85), 0.005);
    EXPECT_EQ(page.InkShare(0.65, 0.05, 0.95, 0.35), 0.0);
    EXPECT_EQ(page.InkShare(0.05, 0.65, 0.35, 0.95), 0.0);
  }

  // Repeated over a 2-up sheet: the sheet's frame turned with its pages
  // lying across it, the copies over all of it.
  ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg + " MirroringImage=False MultipleUp=2Up wmRepeatOnWholePage=On")
                .status,
            0);
  const std::string sheetJob = m_root.Path() + "/sheet.ps";
  const std::vector<ottest::RenderedPage> sheets = Printed(blank, sheetJob);
  ASSERT_EQ(sheets.size(), 1u);
  std::ifstream sheetIn(sheetJob, std::ios::binary);
  const std::string sheetText((std::istreambuf_iterator<char>(sheetIn)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Occurrences(sheetText, "/DrawWatermark"), 0u);
  EXPECT_EQ(Occurrences(sheetText, "initclip\r\ninitmatrix\r\n90 rotate \r\n"), 2u);
  for (const ottest::RenderedPage& page : sheets)
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}})
      EXPECT_GT(page.InkShare(x, y, x + 0.5, y + 0.5), 0.02) << x << " " << y;

  // Four landscape pages a sheet, the sheet read turned a quarter to the
  // right: the first page on its lower left quarter, the second above it,
  // each with its own watermark across it from its lower left corner up to
  // its upper right, which on the sheet runs from the quarter's lower right
  // up to its upper left.
  ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg + " MultipleUp=4Up Orientation=Landscape wmRepeatOnWholePage=Off")
                .status,
            0);
  const std::vector<ottest::RenderedPage> fourUp = Printed(blank, m_root.Path() + "/four.ps");
  ASSERT_EQ(fourUp.size(), 1u);
  EXPECT_EQ(fourUp[0].InkShare(0.5, 0, 1, 1), 0.0);
  for (const double top : {0.5, 0.0}) {
    SCOPED_TRACE(top);
    EXPECT_GT(fourUp[0].InkShare(0.02, top + 0.02, 0.25, top + 0.25), 0.005);
    EXPECT_GT(fourUp[0].InkShare(0.25, top + 0.25, 0.48, top + 0.48), 0.005);
    EXPECT_EQ(fourUp[0].InkShare(0.3, top + 0.02, 0.48, top + 0.2), 0.0);
    EXPECT_EQ(fourUp[0].InkShare(0.02, top + 0.3, 0.2, top + 0.48), 0.0);
  }

  // A booklet, whose sheet is the booklet paper (Letter) rather than the
  // pages' A4: two pages a side, the first on the front's upper half, the
  // second on the back's lower half, each reduced with the watermark placed
  // on its page in the sheet's frame.
  ASSERT_EQ(Run(std::string("set ") + kPsPrinterArg +
                " MultipleUp=None Orientation=Portrait BookletLayout=On BookletOutputPaperSize=Letter")
                .status,
            0);
  const std::string bookletJob = m_root.Path() + "/booklet.ps";
  const std::vector<ottest::RenderedPage> booklet = Printed(blank, bookletJob);
  ASSERT_EQ(booklet.size(), 2u);
  std::ifstream bookletIn(bookletJob, std::ios::binary);
  const std::string bookletText((std::istreambuf_iterator<char>(bookletIn)), std::istreambuf_iterator<char>());
  // The sheet's frame: its printable corner (12 points in, 100 pixels)
  // taken back, then the page's drawing.
  EXPECT_EQ(Occurrences(bookletText, " rectclip\r\n-100 -100 translate\r\n0 0 translate \r\nDrawWatermark\r\n"), 2u);
  // The portrait pages lie across the sheet, their tops at its left edge:
  // each watermark runs from its half's lower right up to its upper left.
  for (const auto& [sheet, top] : std::vector<std::pair<size_t, double>>{{0, 0.0}, {1, 0.5}}) {
    SCOPED_TRACE(sheet);
    const ottest::RenderedPage& side = booklet[sheet];
    EXPECT_EQ(side.InkShare(0, 0.5 - top, 1, 1 - top), 0.0);  // the blank page's half
    EXPECT_GT(side.InkShare(0.02, top + 0.02, 0.5, top + 0.25), 0.005);
    EXPECT_GT(side.InkShare(0.5, top + 0.25, 0.98, top + 0.48), 0.005);
    EXPECT_EQ(side.InkShare(0.7, top + 0.02, 0.98, top + 0.2), 0.0);
    EXPECT_EQ(side.InkShare(0.02, top + 0.3, 0.3, top + 0.48), 0.0);
  }
}

}  // namespace
