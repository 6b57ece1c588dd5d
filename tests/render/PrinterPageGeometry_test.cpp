// A printer device context answers GetDeviceCaps as the engine computed the
// page, and `otprint describe` shows that page, for the sample models as an
// application and a new user reach them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "pal/gdi32/devicecontext.h"
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otrzl/RzlRender.h"
#include <windows.h>
#include <winspool.h>

namespace {

class PrinterPageGeometry : public ottest::MachineRootTest {
 protected:
  // A device context as an application makes it from the user's settings,
  // with the paper (and the orientation) changed.
  static HDC OpenPageContext(const WString& printerName, SHORT paper, SHORT orientation = 0) {
    ottest::ScopedPrinter printer(printerName, PRINTER_ACCESS_USE);
    WString name = printerName;
    const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
    if (size <= 0) return nullptr;
    std::vector<BYTE> devmode(static_cast<size_t>(size));
    std::vector<BYTE> merged(static_cast<size_t>(size));
    auto* settings = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (DocumentPropertiesW(nullptr, printer.Get(), name.data(), settings, nullptr, DM_OUT_BUFFER) != IDOK)
      return nullptr;
    settings->dmPaperSize = paper;
    settings->dmFields |= DM_PAPERSIZE;
    if (orientation != 0) {
      settings->dmOrientation = orientation;
      settings->dmFields |= DM_ORIENTATION;
    }
    auto* result = reinterpret_cast<DEVMODEW*>(merged.data());
    if (DocumentPropertiesW(nullptr, printer.Get(), name.data(), result, settings, DM_IN_BUFFER | DM_OUT_BUFFER) !=
        IDOK)
      return nullptr;
    return CreateDCW(nullptr, printerName.c_str(), nullptr, result);
  }

  std::string Otprint(const std::string& args) {
    const ottest::ProgramResult result = ottest::RunOtprint(args, m_root.Path(), m_root.Path() + "/stderr.txt");
    EXPECT_EQ(result.status, 0) << args << "\n" << result.err;
    return result.out;
  }
};

// The engine's page on the Unidrv models; the PPD's page (its paper and
// imageable area, 12 points all round, at its resolution, turned for
// landscape) on the LaserOffice 3200 PS, whose context the PostScript core
// serves.
TEST_F(PrinterPageGeometry, DeviceCapsAnswerTheEnginesPage) {
  struct Case {
    const char* name;
    const WCHAR* driver;
    SHORT paper;
    SHORT orientation;
    int physical[2];
    int printable[2];
    int sizeMm[2];
    int offset;
    int bits;
    int colors;
  };
  const Case cases[] = {
      {"A3", ottest::kSampleA3Driver, DMPAPER_A3, 0, {7016, 9921}, {6817, 9723}, {289, 412}, 99, 24, 16},
      {"A4 black and white", ottest::kSampleMonoDriver, DMPAPER_A4, 0, {4961, 7016}, {4762, 6817}, {202, 289}, 99, 1,
       2},
      {"PostScript A4", ottest::kSamplePsDriver, DMPAPER_A4, DMORIENT_PORTRAIT, {4961, 7016}, {4761, 6816},
       {202, 289}, 100, 1, 2},
      {"PostScript A4 landscape", ottest::kSamplePsDriver, DMPAPER_A4, DMORIENT_LANDSCAPE, {7016, 4961},
       {6816, 4761}, {289, 202}, 100, 1, 2},
      {"PostScript Letter", ottest::kSamplePsDriver, DMPAPER_LETTER, DMORIENT_PORTRAIT, {5100, 6600}, {4900, 6400},
       {207, 271}, 100, 1, 2},
      {"PostScript Letter landscape", ottest::kSamplePsDriver, DMPAPER_LETTER, DMORIENT_LANDSCAPE, {6600, 5100},
       {6400, 4900}, {271, 207}, 100, 1, 2},
  };
  int printer = 0;
  const WCHAR* installed = nullptr;
  WString name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.driver != installed) {
      name = W("G") + WString(1, static_cast<WCHAR>(u'0' + printer++));
      ASSERT_EQ(ottest::InstallSamplePrinter(name, c.driver), ERROR_SUCCESS);
      installed = c.driver;
    }
    HDC dc = OpenPageContext(name, c.paper, c.orientation);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), 2);  // raster printer
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physical[0]);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physical[1]);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.printable[0]);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.printable[1]);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.sizeMm[0]);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.sizeMm[1]);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.offset);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.offset);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.colors);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
  }
}

// An application that asks for landscape in its devmode gets a landscape
// page: the engine's page, what GDI answers, and the page in the job.
TEST_F(PrinterPageGeometry, AnApplicationsLandscapeReachesThePage) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("L"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  HDC dc = OpenPageContext(W("L"), DMPAPER_A4, DMORIENT_LANDSCAPE);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 7016);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 4961);
  DOCINFOW info{sizeof(DOCINFOW), W("landscape"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  // A bar along the top of the page.
  HGDIOBJ previous = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(PatBlt(dc, 0, 0, GetDeviceCaps(dc, HORZRES), 200, PATCOPY));
  SelectObject(dc, previous);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));

  std::ifstream in(pal::JobFilePath(static_cast<DWORD>(job)), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<otrzl::Page> pages;
  std::string error;
  std::vector<std::string> warnings;
  otrzl::RenderOptions options;
  options.dpi = 30;
  ASSERT_TRUE(otrzl::Render(std::span<const uint8_t>(bytes.data(), bytes.size()), options,
                            [&pages](const otrzl::Page& page, int, std::string&) {
                              pages.push_back(page);
                              return true;
                            },
                            error, warnings))
      << error;
  ASSERT_EQ(pages.size(), 1u);
  // The sheet is A4 as it goes through the printer; the page is turned on
  // it: the bar along the top of the landscape page runs down a long edge
  // of the sheet, from end to end.
  const otrzl::Page& page = pages[0];
  EXPECT_LT(page.width, page.height);
  auto inkAt = [&page](double fx, double fy) {
    return page.At(static_cast<uint32_t>(fx * page.width), static_cast<uint32_t>(fy * page.height), 0) < 128;
  };
  const bool alongLeft = inkAt(0.04, 0.1) && inkAt(0.04, 0.5) && inkAt(0.04, 0.9);
  const bool alongRight = inkAt(0.96, 0.1) && inkAt(0.96, 0.5) && inkAt(0.96, 0.9);
  EXPECT_TRUE(alongLeft || alongRight);
  EXPECT_FALSE(inkAt(0.5, 0.04));
}

// `otprint describe` shows the LaserOffice 3200 PS's page as its context
// answers it.
TEST_F(PrinterPageGeometry, DescribeShowsAPostScriptPrintersPage) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("PS"), ottest::kSamplePsDriver), ERROR_SUCCESS);
  Otprint("set --printer PS PaperSize=A4");
  const std::string shown = Otprint("describe --printer PS");
  EXPECT_NE(shown.find("Page         A4, 210.0 x 297.0 mm, 4961 x 7016 pixels at 600 x 600 dpi, 1 bit per pixel\n"),
            std::string::npos)
      << shown.substr(0, 800);
  EXPECT_NE(shown.find("Printable    201.5 x 288.5 mm, 4761 x 6816 pixels, offset 100, 100 pixels (4.2, 4.2 mm)\n"),
            std::string::npos);
}

TEST_F(PrinterPageGeometry, DescribeShowsThePageOfYourSettings) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("A3"), ottest::kSampleA3Driver), ERROR_SUCCESS);
  Otprint("set --printer A3 PaperSize=A3");
  std::string shown = Otprint("describe --printer A3");
  EXPECT_NE(shown.find("Page         A3, 297.0 x 420.0 mm, 7016 x 9921 pixels at 600 x 600 dpi, 24 bits per pixel\n"),
            std::string::npos)
      << shown.substr(0, 800);
  EXPECT_NE(shown.find("Printable    288.6 x 411.6 mm, 6817 x 9723 pixels, offset 99, 99 pixels (4.2, 4.2 mm)\n"),
            std::string::npos);
  Otprint("set --printer A3 Orientation=Landscape");
  shown = Otprint("describe --json --printer A3");
  EXPECT_NE(shown.find("\"page\": {\"paper\": \"A3\", \"dpi\": [600, 600], \"paperMm\": [420.0, 297.0], "
                       "\"paperPixels\": [9921, 7016], \"printableMm\": [411.6, 288.6], \"printablePixels\": "
                       "[9723, 6817], \"offsetPixels\": [99, 99], \"bitsPerPixel\": 24}"),
            std::string::npos)
      << shown.substr(0, 800);
  Otprint("set --printer A3 Orientation=Portrait PaperSize=SpecifySize CustomPageWidth=1005 CustomPageLength=1480");
  shown = Otprint("describe --printer A3");
  EXPECT_NE(shown.find("Page         custom size, 100.5 x 148.0 mm, 2374 x 3496 pixels"), std::string::npos)
      << shown.substr(0, 800);
}

}  // namespace
