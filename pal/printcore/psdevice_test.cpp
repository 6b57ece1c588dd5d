// A PPD printer's device context on the PostScript core: the job it writes
// (a PostScript document the interpreter renders), the texts a
// configuration module injects during the document events, and the calls
// the device does not draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "pal/printcore/pscript_internal.h"
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/InjectionBlock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PostScriptRender.h"
#include "tests/support/SamplePrinter.h"

namespace {

namespace fs = std::filesystem;
using ottest::InjectionBlock;

constexpr char kPsModule[] = "psinject.dll";

// What the configuration module does when a page starts (the context and
// the page's number from 1).
std::function<void(HDC, int)>* g_psOnStartPage = nullptr;
int g_psPagesStarted = 0;

int PsDocumentEvent(HANDLE, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
  if (event == DOCUMENTEVENT_QUERYFILTER) return DOCUMENTEVENT_UNSUPPORTED;  // every event
  if (event == DOCUMENTEVENT_STARTPAGE && g_psOnStartPage != nullptr) (*g_psOnStartPage)(hdc, ++g_psPagesStarted);
  return DOCUMENTEVENT_SUCCESS;
}

std::string PsReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t PsCount(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A copy of the devmode the printer context prints with now; empty when
// the context has none.
std::vector<BYTE> PsDevmodeCopy(HDC dc) {
  pal::printcore::CoreDeviceInfo device;
  if (!pal::gdi::GetPrinterDcDevice(dc, device) || device.devmode == nullptr) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(device.devmode);
  return std::vector<BYTE>(bytes, bytes + device.devmodeSize);
}

int PsSend(HDC hdc, const std::vector<BYTE>& block, size_t size = pal::printcore::kInjectionBlockSize) {
  return ExtEscape(hdc, static_cast<int>(pal::printcore::kInjectionEscape), static_cast<int>(size),
                   reinterpret_cast<LPCSTR>(block.data()), 0, nullptr);
}

class PsDeviceTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override {
    g_psOnStartPage = nullptr;
    pal::UnregisterAllInProcessModules();
  }

  // A printer on the sample PPD (its colour line replaced when asked),
  // whose configuration module is the test's.
  void InstallPsPrinter(const char* colorLine = nullptr) {
    // Each printer of a test on a driver of its own.
    const std::string number = std::to_string(++m_installed);
    m_printer = W("PS Device ") + pal::utf::ToUtf16(number);
    const std::string package = m_root.Path() + "/package" + number;
    fs::create_directories(package);
    for (const char* name : {"render.dll", "ps.dxd", kPsModule}) std::ofstream(package + "/" + name) << name;
    std::string ppd = PsReadFile(ottest::SampleFamilyFolder() + "/otlp3200ps.ppd");
    if (colorLine != nullptr) {
      const size_t at = ppd.find("*ColorDevice: False");
      ASSERT_NE(at, std::string::npos);
      ppd.replace(at, std::strlen("*ColorDevice: False"), colorLine);
    }
    std::ofstream(package + "/device.ppd", std::ios::binary) << ppd;
    pal::PrinterSetup setup;
    setup.name = m_printer;
    setup.driver.name = m_printer + W(" Driver");
    setup.driver.sourceFolder = package;
    setup.driver.driverFile = W("render.dll");
    setup.driver.dataFile = W("ps.dxd");
    setup.driver.configFile = W("psinject.dll");
    setup.driver.dependentFiles = {W("device.ppd")};
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
    pal::RegisterInProcessModule(kPsModule, {pal::Export("DrvDocumentEvent", &PsDocumentEvent)});
    g_psPagesStarted = 0;
  }

  // A context with the printer's devmode, A4, changed by `change` and with
  // the core's `coreOptions` chosen.
  HDC OpenContext(const std::function<void(DEVMODEW&)>& change = {},
                  const std::vector<PRINT_FEATURE_OPTION>& coreOptions = {}) {
    ottest::ScopedPrinter printer(m_printer, PRINTER_ACCESS_USE);
    WString name = m_printer;
    const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
    if (size <= 0) return nullptr;
    std::vector<BYTE> devmode(static_cast<size_t>(size));
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (DocumentPropertiesW(nullptr, printer.Get(), name.data(), dm, nullptr, DM_OUT_BUFFER) != IDOK) return nullptr;
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmFields |= DM_PAPERSIZE;
    if (change) change(*dm);
    std::vector<BYTE> merged(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(merged.data()), dm,
                            DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
      return nullptr;
    if (!coreOptions.empty()) {
      ottest::Ref<IPrintCoreHelper> helper;
      DWORD written = 0, result = 0;
      if (pal::printcore::CreateCoreHelper(printer.Get(), reinterpret_cast<DEVMODEW*>(merged.data()),
                                           IID_IPrintCoreHelper, helper.out(), nullptr) != S_OK ||
          FAILED(helper.p->SetOptions(reinterpret_cast<DEVMODEW*>(merged.data()), static_cast<DWORD>(merged.size()),
                                      TRUE, coreOptions.data(), static_cast<DWORD>(coreOptions.size()), &written,
                                      &result)))
        return nullptr;
    }
    return CreateDCW(nullptr, m_printer.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(merged.data()));
  }

  std::vector<ottest::RenderedPage> Render(const std::string& job, int dpi) {
    std::vector<ottest::RenderedPage> pages;
    std::string error;
    EXPECT_TRUE(ottest::RenderPostScript(job, dpi, m_root.Path(), pages, error)) << error;
    return pages;
  }

  WString m_printer;
  int m_installed = 0;
};

// The darkest pixel (its red) of the page around a point.
int PsDarkestNear(const ottest::RenderedPage& page, int x, int y) {
  int darkest = 255;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) darkest = std::min<int>(darkest, page.At(x + dx, y + dy)[0]);
  return darkest;
}

TEST_F(PsDeviceTest, InjectedTextsLandAtTheirPointsOfThePageTheyWereSentFor) {
  InstallPsPrinter();
  std::vector<int> answers;
  std::function<void(HDC, int)> onStartPage = [&answers](HDC hdc, int page) {
    const std::string number = std::to_string(page);
    if (page == 1) {
      answers.push_back(PsSend(hdc, InjectionBlock(17, "/OTtestSetup 17 def % setup text")));
      // The refused blocks: of another size or version, a text past the
      // block's end, an unknown point.
      answers.push_back(
          PsSend(hdc, InjectionBlock(102, "% refused size"), pal::printcore::kInjectionBlockSize - 1));
      answers.push_back(PsSend(hdc, InjectionBlock(102, "% refused version", 0, 0, 0x20000)));
      answers.push_back(PsSend(hdc, InjectionBlock(102, std::string(65536, 'x'))));
      answers.push_back(PsSend(hdc, InjectionBlock(104, "% refused point")));
    } else {
      // The document setup has gone to the job.
      answers.push_back(PsSend(hdc, InjectionBlock(17, "% refused late setup")));
    }
    // In the device's pixels: a square at the printable area's corner.
    answers.push_back(
        PsSend(hdc, InjectionBlock(102, "% page setup text " + number + "\n0 0 300 300 rectfill", 0, page)));
    answers.push_back(PsSend(hdc, InjectionBlock(105, "% showpage text " + number + " first half ", 0, page)));
    answers.push_back(PsSend(hdc, InjectionBlock(105, "second half", 1, page)));
  };
  g_psOnStartPage = &onStartPage;
  HDC dc = OpenContext();
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), W("injected"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    // The page's mark: a bar across the middle.
    EXPECT_TRUE(PatBlt(dc, 0, 3000, 2000, 200, BLACKNESS));
    ASSERT_GT(EndPage(dc), 0);
  }
  // Escapes other than the injection's are not answered.
  DWORD query = pal::printcore::kInjectionEscape;
  EXPECT_EQ(ExtEscape(dc, 8 /* QUERYESCSUPPORT */, sizeof query, reinterpret_cast<LPCSTR>(&query), 0, nullptr), 0);
  EXPECT_EQ(ExtEscape(dc, 0x464D516A, 4, "data", 0, nullptr), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(answers, (std::vector<int>{1, -1, -1, -1, -1, 1, 1, 1, -1, 1, 1, 1}));

  const std::string jobFile = pal::JobFilePath(static_cast<DWORD>(job));
  const std::string ps = PsReadFile(jobFile);
  ASSERT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u) << ps.substr(0, 200);
  // The setup text, once, within the document setup.
  EXPECT_EQ(PsCount(ps, "/OTtestSetup 17 def % setup text\n"), 1u);
  EXPECT_LT(ps.find("%%BeginSetup"), ps.find("/OTtestSetup"));
  EXPECT_LT(ps.find("/OTtestSetup"), ps.find("%%EndSetup"));
  for (const char* refused : {"refused", "xxxxxxxx"}) EXPECT_EQ(ps.find(refused), std::string::npos) << refused;
  // Each page: its setup, the page-setup text, the mark, the showpage
  // text joined from its two blocks, showpage.
  size_t at = 0;
  for (const std::string number : {"1", "2"}) {
    SCOPED_TRACE("page " + number);
    const size_t page = ps.find("%%Page: " + number + " " + number + "\n", at);
    const size_t setupEnd = ps.find("%%EndPageSetup\n", page);
    const size_t pageSetup = ps.find("% page setup text " + number + "\n0 0 300 300 rectfill\n", page);
    const size_t mark = ps.find(" rf\n", page);
    const size_t showText = ps.find("% showpage text " + number + " first half second half\n", page);
    const size_t showpage = ps.find("showpage\n", page);
    ASSERT_NE(page, std::string::npos);
    EXPECT_LT(setupEnd, pageSetup);
    EXPECT_LT(pageSetup, mark);
    EXPECT_LT(mark, showText);
    EXPECT_LT(showText, showpage);
    EXPECT_NE(showpage, std::string::npos);
    at = showpage;
  }
  EXPECT_EQ(PsCount(ps, "% page setup text 1"), 1u);
  EXPECT_TRUE(ps.ends_with("%%Trailer\n%%Pages: 2\n%%EOF\n")) << ps.substr(ps.size() - 60);

  // The interpreter renders both pages: the injected square at the
  // printable area's corner (12 points in), the bar below it.
  const std::vector<ottest::RenderedPage> pages = Render(jobFile, 72);
  ASSERT_EQ(pages.size(), 2u);
  for (const ottest::RenderedPage& page : pages) {
    EXPECT_EQ(page.width, 595);
    EXPECT_EQ(page.height, 842);
    EXPECT_LT(page.At(20, 20)[0], 64);      // inside the square (12 + 36 points)
    EXPECT_GT(page.At(6, 6)[0], 192);       // the margin
    EXPECT_GT(page.At(60, 60)[0], 192);     // past the square
    EXPECT_LT(page.At(100, 12 + 372)[0], 64);  // the bar, 3000 to 3200 pixels down
  }
}

TEST_F(PsDeviceTest, PicturesAreGreyUnlessTheDeviceAndTheDevmodeAreColour) {
  struct Case {
    const char* what;
    const char* colorLine;
    bool colorDevmode;
    const char* space;
    bool red;
  };
  const Case cases[] = {
      {"a black-and-white PPD", nullptr, true, "/DeviceGray", false},
      {"a colour PPD, a black-and-white devmode", "*ColorDevice: True", false, "/DeviceGray", false},
      {"a colour PPD and devmode", "*ColorDevice: True", true, "/DeviceRGB", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallPsPrinter(c.colorLine);
    HDC dc = OpenContext([&c](DEVMODEW& dm) {
      dm.dmColor = c.colorDevmode ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
      dm.dmFields |= DM_COLOR;
    });
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.red ? 24 : 1);
    DOCINFOW info{sizeof(DOCINFOW), W("colours"), nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    // A red picture of 2 x 2 pixels, 32 bits, top-down, over an inch.
    const DWORD red[4] = {0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000};
    BITMAPINFO bitmap{};
    bitmap.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 600, 600, 600, 600, 0, 0, 2, 2, red, &bitmap, DIB_RGB_COLORS, SRCCOPY), 2);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    const std::string jobFile = pal::JobFilePath(static_cast<DWORD>(job));
    EXPECT_NE(PsReadFile(jobFile).find(std::string(c.space) + " setcolorspace"), std::string::npos);
    const std::vector<ottest::RenderedPage> pages = Render(jobFile, 72);
    ASSERT_EQ(pages.size(), 1u);
    // One and a half inches in from the paper's corner (the picture starts
    // an inch into the printable area, 12 points from the corner).
    const uint8_t* pixel = pages[0].At(12 + 72 + 36, 12 + 72 + 36);
    if (c.red) {
      EXPECT_GT(pixel[0], 200);
      EXPECT_LT(pixel[1], 60);
    } else {
      // Red's luminance: 30 percent.
      EXPECT_NEAR(pixel[0], 77, 6);
      EXPECT_EQ(pixel[0], pixel[1]);
      EXPECT_EQ(pixel[1], pixel[2]);
    }
  }
}

// The resolution is the PPD's option the devmode asks for (an application
// asks through dmPrintQuality), else the option the devmode's core part
// holds, "*DefaultResolution:" in a new devmode; the job's setup selects it.
TEST_F(PsDeviceTest, TheResolutionIsThePpdsOptionTheDevmodeAsksFor) {
  InstallPsPrinter();
  struct Case {
    SHORT asked;  // 0: the devmode as made
    int dpi;
    int physicalWidth;
  };
  for (const Case& c : {Case{0, 600, 4961}, Case{1200, 1200, 9921}, Case{300, 600, 4961}}) {
    SCOPED_TRACE(c.asked);
    HDC dc = OpenContext([&c](DEVMODEW& dm) {
      if (c.asked == 0) return;
      dm.dmPrintQuality = dm.dmYResolution = c.asked;
      dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    });
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physicalWidth);
    DOCINFOW info{sizeof(DOCINFOW), W("resolution"), nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    const std::string ps = PsReadFile(pal::JobFilePath(static_cast<DWORD>(job)));
    const std::string dpi = std::to_string(c.dpi);
    EXPECT_NE(ps.find("%%BeginFeature: *Resolution " + dpi + "dpi\n<</HWResolution[" + dpi + " " + dpi +
                      "]>>setpagedevice\n%%EndFeature\n"),
              std::string::npos);
    EXPECT_NE(ps.find("%%BeginFeature: *PageSize A4\n"), std::string::npos);
  }
}

// ResetDC between pages: the next page is on the new paper, which its own
// setup selects.
TEST_F(PsDeviceTest, APaperChangedBetweenPagesIsSelectedByThePagesSetup) {
  InstallPsPrinter();
  HDC dc = OpenContext();
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), W("two papers"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  std::vector<BYTE> letter = PsDevmodeCopy(dc);
  ASSERT_FALSE(letter.empty());
  reinterpret_cast<DEVMODEW*>(letter.data())->dmPaperSize = DMPAPER_LETTER;
  ASSERT_EQ(ResetDCW(dc, reinterpret_cast<DEVMODEW*>(letter.data())), dc);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 5100);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string jobFile = pal::JobFilePath(static_cast<DWORD>(job));
  const std::string ps = PsReadFile(jobFile);
  const size_t second = ps.find("%%Page: 2 2\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(ps.find("%%BeginFeature: *PageSize Letter\n", second), std::string::npos);
  EXPECT_EQ(ps.find("%%BeginFeature: *PageSize Letter\n"), ps.find("%%BeginFeature: *PageSize Letter\n", second));
  const std::vector<ottest::RenderedPage> pages = Render(jobFile, 72);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].height, 842);
  EXPECT_EQ(pages[1].height, 792);
}

// What the device does not draw fails with ERROR_NOT_SUPPORTED and leaves
// nothing in the job; what it draws is there.
TEST_F(PsDeviceTest, CallsTheDeviceDoesNotDrawFailAndLeaveTheJobClean) {
  InstallPsPrinter();
  HDC dc = OpenContext();
  ASSERT_NE(dc, nullptr);
  // Nothing is drawn outside a page.
  DOCINFOW info{sizeof(DOCINFOW), W("refusals"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS));
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO bitmap{};
  bitmap.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  VOID* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &bitmap, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previousBitmap = SelectObject(memory, section);
  struct Refused {
    const char* what;
    std::function<BOOL()> call;
  };
  const Refused refused[] = {
      {"an inverted rectangle", [dc] { return PatBlt(dc, 0, 0, 100, 100, DSTINVERT); }},
      {"a hatched rectangle",
       [dc, hatch] {
         HGDIOBJ previous = SelectObject(dc, hatch);
         const BOOL drawn = PatBlt(dc, 0, 0, 100, 100, PATCOPY);
         SelectObject(dc, previous);
         return drawn;
       }},
      {"a hatched ellipse",
       [dc, hatch] {
         HGDIOBJ previous = SelectObject(dc, hatch);
         const BOOL drawn = Ellipse(dc, 0, 0, 100, 100);
         SelectObject(dc, previous);
         return drawn;
       }},
      {"an inverted picture", [dc, memory] { return BitBlt(dc, 0, 0, 4, 4, memory, 0, 0, NOTSRCCOPY); }},
  };
  for (const Refused& r : refused) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(r.call()) << r.what;
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED) << r.what;
  }
  // Drawn: a copied picture, a rectangle with a wide pen, a line.
  EXPECT_TRUE(BitBlt(dc, 0, 0, 4, 4, memory, 0, 0, SRCCOPY));
  HPEN pen = CreatePen(PS_SOLID, 20, RGB(0, 0, 0));
  HGDIOBJ previousPen = SelectObject(dc, pen);
  EXPECT_TRUE(Rectangle(dc, 100, 100, 1000, 1000));
  SelectObject(dc, previousPen);
  EXPECT_TRUE(MoveToEx(dc, 0, 2000, nullptr));
  EXPECT_TRUE(LineTo(dc, 4000, 2000));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  SelectObject(memory, previousBitmap);
  DeleteObject(section);
  DeleteDC(memory);
  DeleteObject(pen);
  DeleteObject(hatch);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string jobFile = pal::JobFilePath(static_cast<DWORD>(job));
  const std::string ps = PsReadFile(jobFile);
  EXPECT_EQ(PsCount(ps, "image\n"), 1u);
  EXPECT_EQ(PsCount(ps, " setlinewidth "), 2u);
  const std::vector<ottest::RenderedPage> pages = Render(jobFile, 72);
  ASSERT_EQ(pages.size(), 1u);
  // The rectangle's frame and the line are there; nothing was inverted.
  EXPECT_LT(PsDarkestNear(pages[0], 12 + 12, 12 + 50), 64);  // left edge, 100 pixels in
  EXPECT_GT(pages[0].At(12 + 50, 12 + 50)[0], 192);          // inside, white brush
  EXPECT_LT(PsDarkestNear(pages[0], 12 + 200, 12 + 240), 128);  // the line, 2000 pixels down
}

TEST_F(PsDeviceTest, AnAbortedJobOrAFailedWriteLeavesNoPrintedJob) {
  InstallPsPrinter();
  HDC dc = OpenContext();
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), W("aborted"), nullptr, nullptr, 0};
  int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 100, 100, BLACKNESS));
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(pal::JobFilePath(static_cast<DWORD>(job)), "");
  // A disk that fills while a page goes out fails the page; the job is
  // aborted by its application.
  ASSERT_TRUE(pal::SetSpoolerFault(m_printer.c_str(), "WritePrinter", ERROR_DISK_FULL));
  job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 100, 100, BLACKNESS));
  SetLastError(ERROR_SUCCESS);
  EXPECT_LE(EndPage(dc), 0);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(pal::JobFilePath(static_cast<DWORD>(job)), "");
  EXPECT_TRUE(DeleteDC(dc));
}

// Several pages a sheet and booklets: each page reduced into its cell, in
// the order the sheet is read; a booklet's pages on their sides in folding
// order. Page n marks a bar n eighths of its printable width long at its
// printable area's top left, so a cell's ink tells its page.
TEST_F(PsDeviceTest, PagesLandInTheirCellsOfTheSheetAndABookletFolds) {
  InstallPsPrinter();
  struct Case {
    const char* perSheet;
    bool landscape;
    // Per sheet, the pages of its regions (halves top and bottom, or
    // quadrants top left, top right, bottom left, bottom right); 0 blank.
    std::vector<std::vector<int>> sheets;
  };
  const Case cases[] = {
      {"4", false, {{1, 2, 3, 4}, {5, 0, 0, 0}}},
      // Read turned a quarter to the right: the first page at the bottom
      // left, the second above it.
      {"4", true, {{2, 4, 1, 3}, {0, 0, 5, 0}}},
      // Portrait pages across the turned sheet, the first on its lower
      // half; five pages fold into two sheets, front and back.
      {"2", false, {{2, 1}, {4, 3}, {0, 5}}},
      {"Booklet", false, {{1, 0}, {0, 2}, {3, 0}, {5, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.perSheet) + (c.landscape ? " landscape" : " portrait"));
    std::vector<int> answers;
    std::function<void(HDC, int)> onStartPage = [&answers](HDC hdc, int page) {
      answers.push_back(PsSend(hdc, InjectionBlock(105, "% showpage text " + std::to_string(page), 0, page)));
    };
    g_psOnStartPage = &onStartPage;
    g_psPagesStarted = 0;
    const std::vector<PRINT_FEATURE_OPTION> options{{"%PagePerSheet", c.perSheet}};
    HDC dc = OpenContext(
        [&c](DEVMODEW& dm) {
          dm.dmOrientation = c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
          dm.dmFields |= DM_ORIENTATION;
        },
        options);
    ASSERT_NE(dc, nullptr) << GetLastError();
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    DOCINFOW info{sizeof(DOCINFOW), W("sheets"), nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    for (int page = 1; page <= 5; ++page) {
      ASSERT_GT(StartPage(dc), 0);
      EXPECT_TRUE(PatBlt(dc, 0, 0, page * width / 8, height / 10, BLACKNESS));
      ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(answers, std::vector<int>(5, 1));
    const std::string jobFile = pal::JobFilePath(static_cast<DWORD>(job));
    const std::string ps = PsReadFile(jobFile);
    // Each page's showpage text once; on a sheet of several pages in the
    // page's default space, after its marks' frame is left.
    for (int page = 1; page <= 5; ++page) {
      const std::string text = "% showpage text " + std::to_string(page) + "\n";
      EXPECT_EQ(PsCount(ps, text), 1u) << page;
      if (std::string(c.perSheet) != "Booklet") {
        EXPECT_NE(ps.find("end\ngrestore\n" + text), std::string::npos);
      }
    }
    EXPECT_NE(ps.find("%%Pages: " + std::to_string(c.sheets.size()) + "\n"), std::string::npos);

    const std::vector<ottest::RenderedPage> sheets = Render(jobFile, 36);
    ASSERT_EQ(sheets.size(), c.sheets.size());
    std::vector<std::vector<double>> ink;
    double unit = 0;  // one page's bar in a region
    for (size_t sheet = 0; sheet < sheets.size(); ++sheet) {
      std::vector<double>& regions = ink.emplace_back();
      if (c.sheets[sheet].size() == 4) {
        for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}})
          regions.push_back(sheets[sheet].InkShare(x, y, x + 0.5, y + 0.5));
      } else {
        regions = {sheets[sheet].InkShare(0, 0, 1, 0.5), sheets[sheet].InkShare(0, 0.5, 1, 1)};
      }
      for (size_t region = 0; region < regions.size(); ++region)
        if (c.sheets[sheet][region] == 1) unit = regions[region];
    }
    ASSERT_GT(unit, 0.001);
    for (size_t sheet = 0; sheet < ink.size(); ++sheet)
      for (size_t region = 0; region < ink[sheet].size(); ++region)
        EXPECT_NEAR(ink[sheet][region] / unit, c.sheets[sheet][region], 0.25)
            << "sheet " << sheet + 1 << " region " << region;
  }
  g_psOnStartPage = nullptr;
}

// Pages a sheet are the document's: a reset between pages that turns the
// pages (and asks for one page a sheet) begins a new sheet of four, which
// the next page of the same orientation shares.
TEST_F(PsDeviceTest, AResetThatTurnsThePagesBeginsANewSheetOfTheDocumentsLayout) {
  InstallPsPrinter();
  HDC dc = OpenContext({}, {{"%PagePerSheet", "4"}});
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), W("turned"), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  std::vector<BYTE> turned = PsDevmodeCopy(dc);
  ASSERT_FALSE(turned.empty());
  auto* dm = reinterpret_cast<DEVMODEW*>(turned.data());
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  {
    ottest::ScopedPrinter printer(m_printer, PRINTER_ACCESS_USE);
    ottest::Ref<IPrintCoreHelper> helper;
    ASSERT_EQ(pal::printcore::CreateCoreHelper(printer.Get(), dm, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
    const PRINT_FEATURE_OPTION pair{"%PagePerSheet", "1"};
    DWORD written = 0, result = 0;
    ASSERT_EQ(helper.p->SetOptions(dm, static_cast<DWORD>(turned.size()), TRUE, &pair, 1, &written, &result), S_OK);
  }
  ASSERT_EQ(ResetDCW(dc, dm), dc);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string ps = PsReadFile(pal::JobFilePath(static_cast<DWORD>(job)));
  EXPECT_EQ(PsCount(ps, "showpage\n"), 2u);
  EXPECT_NE(ps.find("%%Page: 2 2\n%%PageOrientation: Landscape\n"), std::string::npos);
  EXPECT_TRUE(ps.ends_with("%%Trailer\n%%Pages: 2\n%%EOF\n"));
  // Each page reduced into its cell: the first of the first sheet, the
  // first and second of the second.
  EXPECT_EQ(PsCount(ps, " concat\n0 0 595.2756 841.8898 rectclip\n"), 3u);
  EXPECT_NE(ps.find("[0.5 0 0 0.5 0 420.9449] concat\n"), std::string::npos);
  EXPECT_NE(ps.find("[0.5 0 0 0.5 0 0] concat\n"), std::string::npos);
  EXPECT_NE(ps.find("[0.5 0 0 0.5 0 420.9449] concat\n", ps.find("%%Page: 2 2\n")), std::string::npos);
}

}  // namespace
