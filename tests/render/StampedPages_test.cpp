// Watermarks on printed pages, tried as a new user tries them: a fresh
// sample MultiOffice 4500, `otprint watermark select` or `otprint set`,
// `otprint print` of two blank pictures, and each page read back as the
// device reads it: the watermark's characters lie where it belongs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <png.h>
#include <windows.h>
#include <wingdi.h>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/kernel32/environment.h"
#include "pal/kernel32/locale.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/devmode/SwbInfo.h"
#include "testdata/sealwright/SwbFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/Watermarks.h"
#include "tools/otrzl/RzlRead.h"
#include "tools/otrzl/RzlRender.h"

namespace {

namespace fs = std::filesystem;

// The characters each page places (the printer's own font: the job names
// each character and its place, which the device draws), in device pixels.
struct PlacedPage {
  std::vector<std::pair<double, double>> glyphs;
  double width = 0, height = 0;  // the printable area the placing counts in
  // The text matrix (Db) the characters are placed with: their em square.
  double em[4] = {0, 0, 0, 0};
};

std::vector<PlacedPage> PlacedCharactersOf(const std::string& bytes) {
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<otrzl::Item> items;
  std::string error;
  EXPECT_TRUE(otrzl::ReadAll(data, items, error)) << error;
  std::vector<PlacedPage> pages;
  double em[4] = {0, 0, 0, 0};
  for (const otrzl::Item& item : items) {
    if (item.kind != otrzl::Item::Kind::Operator) continue;
    // Ec: a page of the paper its code names, or of its custom size in
    // millimetres; at 600 dpi, less the printable area's margins of 11.9
    // points a side.
    if (std::string(item.code) == "Ec" && item.values.size() >= 3) {
      double width = 0, length = 0;
      if (item.values.size() >= 5) {
        width = item.values[3].number;
        length = item.values[4].number;
      } else {
        EXPECT_TRUE(otrzl::PaperOfCode(static_cast<uint8_t>(item.values[2].number), width, length));
      }
      PlacedPage page;
      page.width = width / 25.4 * 600 - 2 * 11.9055 / 72 * 600;
      page.height = length / 25.4 * 600 - 2 * 11.9055 / 72 * 600;
      pages.push_back(page);
    }
    // The text matrix stays in force from page to page until it changes.
    if (std::string(item.code) == "Db" && item.values.size() >= 4)
      for (int i = 0; i < 4; ++i) em[i] = item.values[i].number;
    if (std::string(item.code) == "DC" && item.values.size() >= 2 && !pages.empty()) {
      pages.back().glyphs.emplace_back(item.values[0].number, item.values[1].number);
      std::copy(std::begin(em), std::end(em), std::begin(pages.back().em));
    }
  }
  return pages;
}

std::vector<PlacedPage> ReadPlacedCharacters(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return PlacedCharactersOf(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// A run of the printer font's characters as the job places it: its text
// and where it starts on the sheet, in points from the sheet's top left.
struct TextRun {
  std::string text;
  double x = 0, y = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::span<const uint8_t> BytesOf(const std::string& bytes) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The text runs of each page (DC, Dc, DD, Dd: position, advances, then the
// characters), placed through the page matrix (Aa) in force.
std::vector<std::vector<TextRun>> ReadTextRuns(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<otrzl::Item> items;
  std::string error;
  EXPECT_TRUE(otrzl::ReadAll(BytesOf(bytes), items, error)) << error;
  std::vector<std::vector<TextRun>> pages;
  double m[6] = {1, 0, 0, 1, 0, 0};
  for (const otrzl::Item& item : items) {
    if (item.kind != otrzl::Item::Kind::Operator) continue;
    const std::string code(item.code, 2);
    const auto& v = item.values;
    if (code == "Ec") pages.emplace_back();
    if (code == "Aa" && v.size() >= 6)
      for (int i = 0; i < 6; ++i) m[i] = v[i].number;
    if ((code == "DC" || code == "Dc" || code == "DD" || code == "Dd") && v.size() >= 5 && !pages.empty()) {
      const size_t count = v[2].number == 1 ? 4 : 4 + static_cast<size_t>(v[3].number);
      if (count >= v.size()) continue;
      TextRun run;
      for (size_t i = count + 1; i < v.size(); ++i) run.text += static_cast<char>(v[i].number);
      run.x = m[0] * v[0].number + m[2] * v[1].number + m[4];
      run.y = m[1] * v[0].number + m[3] * v[1].number + m[5];
      pages.back().push_back(run);
    }
  }
  return pages;
}

// Each page of the job as otrzl renders it.
std::vector<otrzl::Page> RenderPages(const std::string& path, int dpi) {
  const std::string bytes = ReadFile(path);
  std::vector<otrzl::Page> pages;
  std::string error;
  std::vector<std::string> warnings;
  EXPECT_TRUE(otrzl::Render(
      BytesOf(bytes), otrzl::RenderOptions{dpi},
      [&](const otrzl::Page& page, int, std::string&) {
        pages.push_back(page);
        return true;
      },
      error, warnings))
      << error;
  return pages;
}

// The bounds of the page's ink (pixels darker than white), in pixels.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

InkBox InkOf(const otrzl::Page& page, int fromY = 0, int toY = -1) {
  InkBox box;
  const int last = toY < 0 ? static_cast<int>(page.height) : toY;
  for (int y = fromY; y < last; ++y)
    for (int x = 0; x < static_cast<int>(page.width); ++x)
      if (page.At(x, y, 0) < 250 || page.At(x, y, 1) < 250 || page.At(x, y, 2) < 250) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// Today's date as the headers print it in the day-month-year order.
std::string TodayDayFirst() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

// A white picture of 64 x 64 pixels.
void WriteWhitePng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 64, 64, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(64 * 3, 255);
  for (int y = 0; y < 64; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

class StampedPages : public ottest::MachineRootTest {
 protected:
  void TearDown() override {
    pal::SetCommandLine(W(""));
    ottest::MachineRootTest::TearDown();
  }
  ottest::ProgramResult Run(const std::string& root, const std::string& args) {
    return ottest::RunOtprint(args, root, m_root.Path() + "/stderr.txt");
  }
  std::string PrinterRoot() {
    const std::string root = m_root.Path() + "/printer";
    if (!fs::exists(root)) {
      fs::create_directories(root);
      EXPECT_EQ(Run(root, "install").status, 0);
    }
    return root;
  }
  // The commands run on the test's printer (installed on first use), two
  // white pages printed into the job file, whose path is answered.
  std::string PrintTwoWhitePagesTo(const std::string& name, const std::vector<std::string>& commands) {
    const std::string root = PrinterRoot();
    for (const std::string& command : commands) {
      const ottest::ProgramResult done = Run(root, command);
      EXPECT_EQ(done.status, 0) << command << "\n" << done.out << done.err;
    }
    const std::string white = root + "/white.png";
    WriteWhitePng(white);
    const std::string job = root + "/" + name + ".prn";
    const ottest::ProgramResult printed =
        Run(root, "print " + ottest::ShellQuote(white) + " " + ottest::ShellQuote(white) + " -o " +
                      ottest::ShellQuote(job));
    EXPECT_EQ(printed.status, 0) << printed.err;
    return job;
  }
  // The same; the characters each page places.
  std::vector<PlacedPage> PrintTwoWhitePages(const std::string& name, const std::vector<std::string>& commands) {
    return ReadPlacedCharacters(PrintTwoWhitePagesTo(name, commands));
  }
  // The user's date order on the printer's machine.
  void SetUserDateOrder(const char16_t* order) {
    const ottest::ScopedEnv printersMachine("OT_SYSROOT", PrinterRoot());
    EXPECT_TRUE(pal::SetUserLocaleValue(LOCALE_IDATE, order));
  }
};

TEST_F(StampedPages, ChosenWatermarkPrintsOnEveryPage) {
  // Without a watermark the white pages place no character.
  const std::vector<PlacedPage> plain = PrintTwoWhitePages("plain", {});
  ASSERT_EQ(plain.size(), 2u);
  for (const PlacedPage& page : plain) EXPECT_TRUE(page.glyphs.empty());

  const std::string job = PrintTwoWhitePagesTo("confidential", {"watermark select Confidential"});
  const std::vector<PlacedPage> pages = ReadPlacedCharacters(job);
  ASSERT_EQ(pages.size(), 2u);
  // On the rendered sheets the ink lies around the characters' places only.
  constexpr int kDpi = 100;
  const std::vector<otrzl::Page> sheets = RenderPages(job, kDpi);
  ASSERT_EQ(sheets.size(), 2u);
  for (size_t p = 0; p < sheets.size(); ++p) {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& [x, y] : pages[p].glyphs)
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    // Device pixels from the printable corner (11.9 points in) to the
    // sheet's pixels; a character, turned up to the right, reaches at most
    // an em (72 points) on.
    const auto sheet = [](double device) { return (device + 11.9055 / 72 * 600) / 6; };
    const InkBox ink = InkOf(sheets[p]);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, sheet(left) - kDpi - 1);
    EXPECT_LE(ink.right, sheet(right) + kDpi + 1);
    EXPECT_GE(ink.top, sheet(top) - kDpi - 1);
    EXPECT_LE(ink.bottom, sheet(bottom) + 1);
  }
  for (const PlacedPage& page : pages) {
    // "CONFIDENTIAL" once, up to the right at 45 degrees, centred on the
    // printable area.
    ASSERT_EQ(page.glyphs.size(), 12u);
    double cx = 0, cy = 0;
    for (const auto& [x, y] : page.glyphs) cx += x / 12, cy += y / 12;
    EXPECT_NEAR(cx, page.width / 2, page.width * 0.05);
    EXPECT_NEAR(cy, page.height / 2, page.height * 0.05);
    const double dx = page.glyphs.back().first - page.glyphs.front().first;
    const double dy = page.glyphs.back().second - page.glyphs.front().second;
    EXPECT_GT(dx, 0);
    EXPECT_NEAR(-dy / dx, 1.0, 0.02);
    // Each character is turned with its line: its baseline (the em's first
    // column) runs up to the right, its upright (the second) up to the left.
    EXPECT_GT(page.em[0], 0);
    EXPECT_NEAR(-page.em[1] / page.em[0], 1.0, 0.02);
    EXPECT_NEAR(page.em[2], page.em[1], std::fabs(page.em[0]) * 0.02);
    EXPECT_NEAR(page.em[3], -page.em[0], std::fabs(page.em[0]) * 0.02);
  }

  // Repeated over the whole page: copy after copy, each moved by the
  // renderer's paper offset to its place.
  const std::vector<PlacedPage> tiled = PrintTwoWhitePages("tiled", {"set wmRepeatOnWholePage=On"});
  ASSERT_EQ(tiled.size(), 2u);
  for (const PlacedPage& page : tiled) {
    EXPECT_GT(page.glyphs.size(), 24u);
    EXPECT_EQ(page.glyphs.size() % 12, 0u);
  }
}

TEST_F(StampedPages, HeadersAndFootersPrintTheirItemsOnEveryPage) {
  SetUserDateOrder(u"1");
  const std::string before = TodayDayFirst();
  const std::string job = PrintTwoWhitePagesTo(
      "headers", {"set HFUserNameToPrint=On HFUserNamePosition=Bottom HFDateToPrint=On HFDatePosition=Bottom "
                  "HFPageNumberToPrint=On HFPageNumberPosition=RightBottom"});
  const std::string after = TodayDayFirst();
  const std::vector<std::vector<TextRun>> pages = ReadTextRuns(job);
  ASSERT_EQ(pages.size(), 2u);
  // Letter, less the printable area's margins of 11.9 points a side.
  constexpr double kMargin = 11.9055, kWidth = 612, kHeight = 792;
  for (size_t p = 0; p < pages.size(); ++p) {
    ASSERT_EQ(pages[p].size(), 2u) << "page " << p + 1;
    // The user name and the date joined at the bottom's centre, in the
    // user's day-first order.
    const TextRun& bottom = pages[p][0];
    const size_t joint = bottom.text.find(" : ");
    ASSERT_NE(joint, std::string::npos) << bottom.text;
    EXPECT_GT(joint, 0u) << "the user's name comes first";
    const std::string date = bottom.text.substr(joint + 3);
    EXPECT_TRUE(date == before || date == after) << date;
    EXPECT_GT(bottom.x, kWidth / 2 - 100);
    EXPECT_LT(bottom.x, kWidth / 2);
    // The page's own number at the bottom right.
    const TextRun& number = pages[p][1];
    EXPECT_EQ(number.text, "Page " + std::to_string(p + 1));
    EXPECT_GT(number.x, kWidth - kMargin - 60);
    EXPECT_LT(number.x, kWidth - kMargin);
    for (const TextRun& run : pages[p]) {
      EXPECT_GT(run.y, kHeight - kMargin - 40) << run.text;
      EXPECT_LT(run.y, kHeight - kMargin) << run.text;
    }
  }

  // On the rendered sheet the ink lies on the bottom line only: at the
  // centre and at the right.
  constexpr int kDpi = 100;
  for (const otrzl::Page& page : RenderPages(job, kDpi)) {
    const int band = static_cast<int>((kHeight - kMargin - 40) / 72 * kDpi);
    EXPECT_TRUE(InkOf(page, 0, band).Empty());
    const InkBox ink = InkOf(page, band);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LT(ink.left, static_cast<int>(page.width) / 2);
    EXPECT_GT(ink.right, static_cast<int>((kWidth - kMargin - 20) / 72 * kDpi));
    EXPECT_LE(ink.right, static_cast<int>((kWidth - kMargin) / 72 * kDpi) + 1);
  }
}

// A black bitmap file of 96 x 24 pixels at 3780 pixels a metre (96 dpi).
void WriteBlackBmp(const std::string& path) {
  constexpr int32_t kWidth = 96, kHeight = 24, kRow = kWidth * 3;
  std::vector<uint8_t> bytes(54 + size_t{kRow} * kHeight, 0);
  auto put = [&](size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put(2, static_cast<uint32_t>(bytes.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4), put(18, kWidth, 4), put(22, kHeight, 4), put(26, 1, 2), put(28, 24, 2);
  put(34, kRow * kHeight, 4), put(38, 3780, 4), put(42, 3780, 4);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

TEST_F(StampedPages, BitmapWatermarkPrintsAtItsSizeLighterByItsDensity) {
  // The user's bitmap on the printer's C: drive.
  const std::string root = PrinterRoot();
  WriteBlackBmp(root + "/c/logo.bmp");
  const std::string job = PrintTwoWhitePagesTo(
      "bitmap", {"watermark select Confidential",
                 "set wmType=Bitmap wmScale=100 wmDensity=50 " + ottest::ShellQuote("wmBitmap=C:\\logo.bmp")});
  constexpr int kDpi = 600;
  const std::vector<otrzl::Page> pages = RenderPages(job, kDpi);
  ASSERT_EQ(pages.size(), 2u);
  std::vector<InkBox> boxes;
  for (const otrzl::Page& page : pages) {
    const InkBox ink = InkOf(page);
    ASSERT_FALSE(ink.Empty());
    // One inch at 600 dpi, as the device counts it.
    EXPECT_EQ(ink.right - ink.left + 1, 599);
    EXPECT_NEAR(ink.bottom - ink.top + 1, 150, 1);
    // Black at half its density: a mid grey.
    const int x = (ink.left + ink.right) / 2, y = (ink.top + ink.bottom) / 2;
    EXPECT_NEAR(page.At(x, y, 0), 128, 2);
    boxes.push_back(ink);
  }
  EXPECT_EQ(boxes[0].left, boxes[1].left);

  // 10 mm to the right: 100 tenths of a millimetre of the paper's extent,
  // the printable width less the left margin (213.36 - 10.16 mm), over the
  // printable width of 4900 pixels.
  // Seen at 100 dpi, a sixth of the device's pixels.
  const std::string moved = PrintTwoWhitePagesTo("bitmap-moved", {"set wmHorizontal=100"});
  const std::vector<otrzl::Page> before = RenderPages(job, 100), after = RenderPages(moved, 100);
  ASSERT_EQ(after.size(), 2u);
  const InkBox from = InkOf(before[0]), to = InkOf(after[0]);
  EXPECT_NEAR(to.left - from.left, 100 * 4900 / 2032.0 / 6, 1.5);
  EXPECT_EQ(to.top, from.top);
}

TEST_F(StampedPages, TwoDocumentsOnOneDeviceContextBothCarryTheirHeadersAndFooters) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Stamped"), ottest::kSampleDriver), ERROR_SUCCESS);
  const ottest::ProgramResult set =
      Run(m_root.Path(), "set --printer Stamped HFPageNumberToPrint=On HFPageNumberPosition=RightBottom "
                         "HFDocNameToPrint=On HFDocNamePosition=LeftTop");
  ASSERT_EQ(set.status, 0) << set.out << set.err;
  HDC hdc = CreateDCW(nullptr, W("Stamped"), nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  std::vector<DWORD> jobs;
  for (const WCHAR* name : {W("first"), W("second")}) {
    DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    const int job = StartDocW(hdc, &info);
    ASSERT_GT(job, 0);
    jobs.push_back(static_cast<DWORD>(job));
    for (int page = 0; page < 2; ++page) {
      ASSERT_GT(StartPage(hdc), 0);
      ASSERT_TRUE(Rectangle(hdc, 1000, 1000, 1200, 1200));
      ASSERT_GT(EndPage(hdc), 0);
    }
    ASSERT_GT(EndDoc(hdc), 0);
  }
  DeleteDC(hdc);
  // Each document numbers its own pages and names itself at the top left.
  const char* const names[] = {"first", "second"};
  for (size_t d = 0; d < jobs.size(); ++d) {
    const std::vector<std::vector<TextRun>> pages = ReadTextRuns(pal::JobFilePath(jobs[d]));
    ASSERT_EQ(pages.size(), 2u) << names[d];
    for (size_t p = 0; p < pages.size(); ++p) {
      ASSERT_EQ(pages[p].size(), 2u) << names[d] << " page " << p + 1;
      EXPECT_EQ(pages[p][0].text, names[d]);
      EXPECT_LT(pages[p][0].y, 100);
      EXPECT_EQ(pages[p][1].text, "Page " + std::to_string(p + 1));
      EXPECT_GT(pages[p][1].y, 700);
    }
  }
}

// The job-data records of a job-information file: each record's kind and
// length, in the order the file holds them.
std::vector<std::pair<DWORD, DWORD>> JobDataRecords(const std::string& bytes) {
  const auto word = [&](size_t at) {
    DWORD value = 0;
    for (int i = 0; i < 4; ++i) value |= DWORD{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return value;
  };
  std::vector<std::pair<DWORD, DWORD>> records;
  if (bytes.size() < 16 || word(0) != 0xFFFFFFFE) return records;
  for (size_t at = 8 + size_t{word(4)}; at + 8 <= bytes.size();) {
    const DWORD kind = word(at);
    if (kind == 0xFFFFFFFF) break;
    records.emplace_back(kind, word(at + 4));
    at += 8 + ((size_t{word(at + 4)} + 3) & ~size_t{3});
  }
  return records;
}

// The job-information files waiting in the user's temporary folder.
std::vector<std::string> WaitingJobInfoFiles() {
  WString folder;
  std::vector<std::string> files;
  if (!Otpf::HasUserEnvironment(folder)) return files;
  const fs::path host(pal::MapPath(folder.c_str()));
  if (!fs::exists(host)) return files;
  for (const auto& entry : fs::directory_iterator(host))
    if (entry.path().extension() == ".fif") files.push_back(entry.path().string());
  return files;
}

// An application of 32 bits prints through the spooler's print host on a
// MultiOffice 4500 with security marking on and a watermark chosen. With
// the marking module installed for the driver the job prints stamped and
// each document's data carries the marking once; without it the user is
// told the document cannot print, and it does not start.
TEST_F(StampedPages, InThePrintHostAMarkedPrinterStampsOnlyWithTheMarkingModule) {
  constexpr WCHAR kPrintHost[] = W("\"C:\\Windows\\System32\\splwow64.exe\" 8");
  for (const bool module : {false, true}) {
    SCOPED_TRACE(module ? "with the marking module" : "without the marking module");
    const WString name = module ? W("Marked") : W("Unmarked");
    ASSERT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver), ERROR_SUCCESS);
    {
      ottest::ScopedPrinter printer(name, PRINTER_ACCESS_USE);
      otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
      std::string error;
      ASSERT_TRUE(session.Open(error) && session.OpenConstraints(error)) << error;
      std::vector<otprint::SettingChange> changes;
      ASSERT_TRUE(session.Choose({"Sealwright", "On"}, changes));
      otprint::WatermarkOutcome outcome;
      ASSERT_TRUE(otprint::RunWatermarkRequest(
          session.Facade(), {otprint::WatermarkVerb::Select, W("Confidential")}, outcome, error))
          << error;
      ASSERT_TRUE(session.Save(false, error)) << error;
    }
    if (module) {
      // As the module's installer and its dialog leave them: the module
      // for the driver, and the printer's marking settings.
      ASSERT_TRUE(ottest::InstallSwbFake());
      ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_1", "\"OT MultiOffice 4500\""));
      ottest::ScopedPrinter printer(name, PRINTER_ALL_ACCESS);
      Otpf::CSwbInfo marking(nullptr);
      marking.SetData(std::vector<BYTE>(16, 'S'));
      ASSERT_TRUE(marking.Save(printer.Get(), 1));
    }
    pal::SetCommandLine(kPrintHost);
    pal::ClearMessageBoxLog();
    HDC hdc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    std::vector<DWORD> jobs;
    std::vector<std::vector<std::pair<DWORD, DWORD>>> sent;
    for (const WCHAR* document : {W("first"), W("second")}) {
      DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
      const int job = StartDocW(hdc, &info);
      if (!module) {
        EXPECT_EQ(job, SP_ERROR);
        const std::vector<pal::MessageBoxRecord> boxes = pal::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(pal::utf::ToUtf8(boxes[0].caption), "Cannot print");
        EXPECT_TRUE(WaitingJobInfoFiles().empty());
        break;
      }
      ASSERT_GT(job, 0);
      jobs.push_back(static_cast<DWORD>(job));
      // The renderer reads the document's data from the job-information
      // file when the spooled job starts: each record once.
      const std::vector<std::string> files = WaitingJobInfoFiles();
      ASSERT_EQ(files.size(), 1u);
      sent.emplace_back();
      for (const auto& record : JobDataRecords(ReadFile(files[0])))
        if (record.first >= 0x2005 && record.first <= 0x2009) sent.back().push_back(record);
      const auto count = [&](DWORD kind) {
        return std::count_if(sent.back().begin(), sent.back().end(), [&](const auto& r) { return r.first == kind; });
      };
      for (const DWORD kind : {0x2005u, 0x2007u, 0x2008u, 0x2009u}) EXPECT_EQ(count(kind), 1) << std::hex << kind;
      EXPECT_LE(count(0x2006u), 1);
      // Pages with something on them: a blank page gets no stamp.
      for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(hdc), 0);
        ASSERT_TRUE(Rectangle(hdc, 1000, 1000, 1200, 1200));
        ASSERT_GT(EndPage(hdc), 0);
      }
      ASSERT_GT(EndDoc(hdc), 0);
      EXPECT_TRUE(WaitingJobInfoFiles().empty());
    }
    DeleteDC(hdc);
    pal::SetCommandLine(W(""));
    if (!module) continue;
    EXPECT_TRUE(pal::MessageBoxLog().empty());
    // The second document's marking and job-owner data are its own, not
    // added to the first's.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], sent[0]);
    // Both documents marked by the module, which hands each marked copy of
    // the job to the spooler after a line of its own; each is stamped:
    // "CONFIDENTIAL" on every page.
    ASSERT_EQ(jobs.size(), 2u);
    constexpr char kFirstCopy[] = "OTSWB-OUTPUT 1\n";
    std::vector<std::string> copies;
    for (DWORD id = jobs.front(); id < jobs.back() + 8; ++id) {
      const std::string bytes = ReadFile(pal::JobFilePath(id));
      if (bytes.rfind(kFirstCopy, 0) == 0) copies.push_back(bytes.substr(sizeof kFirstCopy - 1));
    }
    ASSERT_EQ(copies.size(), 2u);
    for (const std::string& copy : copies) {
      const std::vector<PlacedPage> pages = PlacedCharactersOf(copy);
      ASSERT_EQ(pages.size(), 2u);
      for (const PlacedPage& page : pages) EXPECT_EQ(page.glyphs.size(), 12u);
    }
  }
}

}  // namespace
