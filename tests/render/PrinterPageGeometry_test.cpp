// A printer device context answers GetDeviceCaps as the engine computed the
// page, and `otprint describe` shows that page, for the sample models as an
// application and a new user reach them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/gdi32/devicecontext.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include <windows.h>
#include <winspool.h>

namespace {

class PrinterPageGeometry : public ottest::MachineRootTest {
 protected:
  // A device context as an application makes it from the user's settings,
  // with the paper changed.
  static HDC OpenPageContext(const WString& printerName, SHORT paper) {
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

TEST_F(PrinterPageGeometry, DeviceCapsAnswerTheEnginesPage) {
  struct Case {
    const char* name;
    const WCHAR* driver;
    SHORT paper;
    int physical[2];
    int printable[2];
    int sizeMm[2];
    int bits;
    int colors;
  };
  const Case cases[] = {
      {"A3", ottest::kSampleA3Driver, DMPAPER_A3, {7016, 9921}, {6817, 9723}, {289, 412}, 24, 16},
      {"A4 black and white", ottest::kSampleMonoDriver, DMPAPER_A4, {4961, 7016}, {4762, 6817},
       {202, 289}, 1, 2},
  };
  int printer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WString name = W("G") + WString(1, static_cast<WCHAR>(u'0' + printer++));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, c.driver), ERROR_SUCCESS);
    HDC dc = OpenPageContext(name, c.paper);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), 2);  // raster printer
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physical[0]);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physical[1]);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.printable[0]);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.printable[1]);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.sizeMm[0]);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.sizeMm[1]);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 99);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 99);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.colors);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
  }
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
