// The user's whole-job choices tried as a user tries them: on a fresh sample
// printer, `otprint set` of the options, `otprint print` of a small
// document, and the job read back as the device reads it (the operators,
// the PJL header and the job summary, and each sheet side drawn by otrzl).
// Each row says what the choice must change in the job.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SpecialPagesEncoder.h"
#include "tools/otrzl/RzlRead.h"
#include "tools/otrzl/RzlRender.h"

namespace {

namespace fs = std::filesystem;

// One sheet side of the job: a blank page (FE 17) or a drawn one, with the
// horizontal centre of its ink as a fraction of the side's width (-1
// without ink). The three-page document draws one bar a page, further
// right on each page, so the centre names the page.
struct Side {
  bool blank = false;
  double inkCentre = -1;
  // The ink's bounds in pixels and the side's size.
  uint32_t inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;
  uint32_t width = 0, height = 0;
  // The ink in the upper and the lower half of the side.
  size_t inkUpper = 0, inkLower = 0;
  // The page begin's (Ec) media code of the tray and paper code.
  int media = -1, paper = -1;
};

struct PrintedJob {
  std::vector<Side> sides;
  // The scale of each page's drawing units to points (Aa), and each
  // image's width in device pixels (Cq).
  std::vector<double> pageScales;
  std::vector<double> imageWidths;
  std::vector<std::string> saveNames;  // EE
  size_t storedDocumentEnds = 0;       // EF
  std::vector<std::string> ticket;   // the job ticket's lines ahead of the header
  std::vector<std::string> pjl;      // the header's lines
  std::vector<std::string> summary;  // the job summary's lines, without their prefix
  size_t sheetBreaks = 0;            // FC
  std::string file;                  // the job's file
};

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  return found;
}

// The pages in the order the job prints them: 1, 2 or 3 by the ink of the
// three-page document, 0 for a blank side.
std::vector<int> PageNumbers(const PrintedJob& job) {
  std::vector<int> pages;
  for (const Side& side : job.sides) {
    if (side.blank || side.inkCentre < 0) {
      pages.push_back(0);
      continue;
    }
    // The bars of the three pages lie at 10, 50 and 90 of 200 points.
    pages.push_back(side.inkCentre < 0.25 ? 1 : side.inkCentre < 0.45 ? 2 : 3);
  }
  return pages;
}

// Each side's media code and paper code, as its page begin gives them.
std::vector<int> MediaCodes(const PrintedJob& job) {
  std::vector<int> codes;
  for (const Side& side : job.sides) codes.push_back(side.media);
  return codes;
}
std::vector<int> PaperCodes(const PrintedJob& job) {
  std::vector<int> codes;
  for (const Side& side : job.sides) codes.push_back(side.paper);
  return codes;
}

// The summary's tray of each page record (INTRAY), -1 for a record without.
std::vector<int> SummaryTrays(const PrintedJob& job) {
  std::vector<int> trays;
  for (const std::string& page : WithPrefix(job.summary, "PAGEINFO=")) {
    const size_t at = page.find("INTRAY[");
    trays.push_back(at == std::string::npos ? -1 : std::stoi(page.substr(at + 7)));
  }
  return trays;
}

// Each side's page begin and summary line: the tray's media code, the
// paper's code and the summary's tray.
void ExpectTraysAndPapers(const PrintedJob& job, const std::vector<int>& media, const std::vector<int>& papers,
                          const std::vector<int>& trays) {
  EXPECT_EQ(MediaCodes(job), media);
  EXPECT_EQ(PaperCodes(job), papers);
  EXPECT_EQ(SummaryTrays(job), trays);
}

// The job is drawn at `dpi` throughout: the header says so, every page
// maps its drawing units to points at that resolution, and each image of
// the three-page document (200 points wide) carries that many pixels.
void ExpectResolution(const PrintedJob& job, int dpi) {
  EXPECT_TRUE(HasLine(job.pjl, "@PJL SET RESOLUTION=" + std::to_string(dpi)));
  EXPECT_EQ(job.pageScales.size(), job.sides.size());
  for (double scale : job.pageScales) EXPECT_NEAR(scale, 72.0 / dpi, 1e-5);
  EXPECT_FALSE(job.imageWidths.empty());
  for (double width : job.imageWidths) EXPECT_NEAR(width, 200.0 * dpi / 72, 1.0);
}

PrintedJob ReadPrintedJob(const std::string& bytes) {
  PrintedJob job;
  std::vector<otrzl::Item> items;
  std::string error;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_TRUE(otrzl::ReadAll(data, items, error)) << error;
  const std::string prefix = "@PJL COMMENT OTJOBINFO ";
  for (const otrzl::Item& item : items) {
    const std::string code = item.code;
    if (item.kind == otrzl::Item::Kind::Ticket) job.ticket.push_back(item.text);
    if (item.kind == otrzl::Item::Kind::Pjl) job.pjl.push_back(item.text);
    if (item.kind == otrzl::Item::Kind::Trailer) {
      const size_t at = item.text.find(prefix);
      if (at != std::string::npos) job.summary.push_back(item.text.substr(at + prefix.size()));
    }
    if (item.kind != otrzl::Item::Kind::Operator) continue;
    if (code == "Ec") {
      job.sides.push_back(Side{});
      if (item.values.size() > 2) {
        job.sides.back().media = static_cast<int>(item.values[1].number);
        job.sides.back().paper = static_cast<int>(item.values[2].number);
      }
    }
    if (code == "FE" && !item.values.empty() && item.values[0].number == 17 && !job.sides.empty())
      job.sides.back().blank = true;
    if (code == "FC") ++job.sheetBreaks;
    if (code == "EE") job.saveNames.push_back(item.text);
    if (code == "EF") ++job.storedDocumentEnds;
    if (code == "Aa" && !item.values.empty()) job.pageScales.push_back(item.values[0].number);
    // Cq: the place (two values) and the matrix (six), then the image's
    // width and height.
    if (code == "Cq" && item.values.size() > 8) job.imageWidths.push_back(item.values[8].number);
  }
  std::vector<otrzl::Page> pages;
  std::vector<std::string> warnings;
  otrzl::RenderOptions options;
  options.dpi = 20;
  EXPECT_TRUE(otrzl::Render(data, options,
                            [&pages](const otrzl::Page& page, int, std::string&) {
                              pages.push_back(page);
                              return true;
                            },
                            error, warnings))
      << error;
  EXPECT_EQ(pages.size(), job.sides.size());
  for (size_t i = 0; i < pages.size() && i < job.sides.size(); ++i) {
    const otrzl::Page& page = pages[i];
    Side& side = job.sides[i];
    side.width = page.width;
    side.height = page.height;
    side.inkLeft = page.width;
    side.inkTop = page.height;
    double sum = 0;
    size_t count = 0;
    for (uint32_t y = 0; y < page.height; ++y)
      for (uint32_t x = 0; x < page.width; ++x)
        if (page.At(x, y, 0) < 128) {
          sum += x;
          ++count;
          side.inkLeft = std::min(side.inkLeft, x);
          side.inkRight = std::max(side.inkRight, x + 1);
          side.inkTop = std::min(side.inkTop, y);
          side.inkBottom = std::max(side.inkBottom, y + 1);
          (y < page.height / 2 ? side.inkUpper : side.inkLower) += 1;
        }
    if (count != 0) side.inkCentre = sum / static_cast<double>(count) / page.width;
  }
  return job;
}

class UserChoicesJob : public ottest::MachineRootTest {
 protected:
  ottest::ProgramResult Run(const std::string& root, const std::string& args) {
    return ottest::RunOtprint(args, root, m_root.Path() + "/stderr.txt");
  }
  // A sample printer of its own, the options set, the documents printed.
  PrintedJob Print(const std::string& name, const std::vector<std::string>& printerOptions,
                   const std::vector<std::string>& options, const std::vector<std::string>& documents,
                   bool deviceCollates = true, const char* model = nullptr) {
    const std::string root = m_root.Path() + "/" + name;
    fs::create_directories(root);
    std::string install = deviceCollates ? "install" : "install --driver " + ottest::ShellQuote(NonCollatingPackage());
    if (model != nullptr) install += " --model " + ottest::ShellQuote(model);
    EXPECT_EQ(Run(root, install).status, 0);
    for (const std::string& option : printerOptions) {
      const ottest::ProgramResult set = Run(root, "set --scope printer " + ottest::ShellQuote(option));
      EXPECT_EQ(set.status, 0) << option << "\n" << set.out << set.err;
    }
    // The user's choices in one go, as one sheet's OK takes them: separator
    // sheets are refused without the pages they go before.
    if (!options.empty()) {
      std::string setArgs = "set";
      for (const std::string& option : options) setArgs += " " + ottest::ShellQuote(option);
      const ottest::ProgramResult set = Run(root, setArgs);
      EXPECT_EQ(set.status, 0) << setArgs << "\n" << set.out << set.err;
    }
    std::string args = "print -o " + ottest::ShellQuote(root + "/job.prn");
    for (const std::string& document : documents) args += " " + ottest::ShellQuote(document);
    const ottest::ProgramResult printed = Run(root, args);
    EXPECT_EQ(printed.status, 0) << printed.err;
    std::ifstream in(root + "/job.prn", std::ios::binary);
    PrintedJob job = ReadPrintedJob(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    job.file = root + "/job.prn";
    return job;
  }
  // A copy of the sample package whose device does not collate, so that
  // the driver makes collated copies itself.
  std::string NonCollatingPackage() {
    const fs::path package = fs::path(m_root.Path()) / "non-collating";
    if (fs::exists(package)) return package.string();
    fs::copy(ottest::BinaryDir() + "/sample-package", package);
    const fs::path file = package / "otfinish.dxdi";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t feature = text.find("*Feature: DeviceCollate\n");
    const size_t option = text.find("*DefaultOption: True", feature);
    EXPECT_NE(option, std::string::npos);
    if (option != std::string::npos) text.replace(option, 20, "*DefaultOption: False");
    std::ofstream(file, std::ios::binary) << text;
    return package.string();
  }
  // A square picture with a black frame; otprint centres it in the
  // printable area.
  std::string SquarePicture() const { return ottest::SourceDir() + "/testdata/otprint/transparent-16x16.png"; }
  std::string ThreePages() const { return ottest::SourceDir() + "/testdata/otprint/three-pages.pdf"; }
  // A text document whose second page has nothing on it.
  std::string EmptySecondPage() {
    const std::string path = m_root.Path() + "/empty-second.txt";
    std::ofstream(path) << "one\f\fthree\n";
    return path;
  }
};

struct ChoiceRow {
  const char* name;
  std::vector<std::string> printerOptions;
  std::vector<std::string> options;
  int documents;  // copies of the three-page document; 0: the text with an empty page; -N: N square pictures
  std::function<void(const PrintedJob&)> check;
  bool deviceCollates = true;
  const char* model = nullptr;  // the sample driver, by default the MultiOffice 4500
};

constexpr char kA3Model[] = "OT MultiOffice 6500";

// A front cover on yellow A4 printed outside, one A3 sheet inserted after
// page 2, and pages 2 and 3 two-sided, as the special-pages list stores them.
std::string SpecialPagesHex() {
  Otpf::SpecialPageEntry cover;
  cover.type = Otpf::kSpecialPageFrontCover;
  cover.printingOptions = 1;
  cover.paperSize = 9;
  cover.paperColor = 3;
  Otpf::SpecialPageEntry insert;
  insert.type = Otpf::kSpecialPageInsert;
  insert.paperSize = 8;
  insert.value1 = 1;
  insert.value2 = 2;
  Otpf::SpecialPageEntry range;
  range.type = Otpf::kSpecialPageException;
  range.paperSize = 9;
  range.duplex = 1;
  range.value1 = 2;
  range.value2 = 3;
  std::string hex;
  for (BYTE b : ottest::SpecialPagesEncoder().Add(cover).Add(insert).Add(range).Value()) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

TEST_F(UserChoicesJob, EachChoiceReachesThePrintedJob) {
  const std::vector<ChoiceRow> rows = {
      {"plain", {}, {"Duplex=None"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3}));
         EXPECT_TRUE(HasLine(job.summary, "PAGEORDER=1TON"));
         ExpectResolution(job, 600);
       }},
      // The header, the pages' geometry and their raster name one
      // resolution: the one the user chose.
      {"resolution 1200", {}, {"Duplex=None", "Resolution=DPI1200"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3}));
         ExpectResolution(job, 1200);
       }},
      {"reverse order", {}, {"Duplex=None", "PageOrder=BackToFront"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{3, 2, 1}));
         EXPECT_TRUE(HasLine(job.summary, "PAGEORDER=NTO1"));
       }},
      // Blank covers, each a sheet of its own from its tray: the bypass
      // tray (media code 5, tray 5 of the summary) and tray 2 (2, 2); the
      // pages between from the device's own choice (0, tray 0).
      {"front and back covers from their trays", {},
       {"Duplex=None", "CoverType=BlankCovers", "FrontCoverTray=Bypass", "AddBackCover=On", "BackCoverTray=Tray2"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{0, 1, 2, 3, 0}));
         EXPECT_EQ(MediaCodes(job), (std::vector<int>{5, 0, 0, 0, 2}));
         EXPECT_EQ(SummaryTrays(job), (std::vector<int>{5, 0, 0, 0, 2}));
         EXPECT_TRUE(HasLine(job.summary, "PHYSICALPAGES=5"));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=5"));
         EXPECT_TRUE(HasLine(job.summary, "JOBTYPE=PRINT"));
       }},
      // A printed cover: the first page itself from the bypass tray.
      {"printed front cover from the bypass tray", {},
       {"Duplex=None", "CoverType=PrintedCovers", "FrontCoverTray=Bypass"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3}));
         EXPECT_EQ(MediaCodes(job), (std::vector<int>{5, 0, 0}));
         EXPECT_EQ(SummaryTrays(job), (std::vector<int>{5, 0, 0}));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=3"));
       }},
      {"printed front cover on the 6500", {},
       {"Duplex=None", "CoverType=PrintedCovers", "FrontCoverTray=Bypass", "PaperSize=A4"}, -2,
       [](const PrintedJob& job) {
         ExpectTraysAndPapers(job, {5, 0}, {5, 5}, {5, 0});
       },
       true, kA3Model},
      {"a separator sheet after page 2", {},
       {"Duplex=None", "InsertSeparators=True", "SeparatorTray=Tray1", "SeparatorLocation01=3"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 0, 3}));
         EXPECT_TRUE(job.sides[2].blank);
         EXPECT_EQ(MediaCodes(job), (std::vector<int>{0, 0, 1, 0}));
         EXPECT_EQ(SummaryTrays(job), (std::vector<int>{0, 0, 1, 0}));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=4"));
       }},
      // Standard papers by their codes (A4 5, Letter 1) from the trays the
      // user chose, each tray by its media code and its summary number.
      {"A4 from tray 1", {}, {"Duplex=None", "PaperSize=A4", "InputBin=Tray1"}, -2,
       [](const PrintedJob& job) {
         ExpectTraysAndPapers(job, {1, 1}, {5, 5}, {1, 1});
         for (const std::string& page : WithPrefix(job.summary, "PAGEINFO="))
           EXPECT_EQ(page.find("SIZE[210.0X297.0]"), 9u) << page;
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=2"));
         EXPECT_TRUE(HasLine(job.summary, "JOBTYPE=PRINT"));
       }},
      {"Letter from tray 2", {}, {"Duplex=None", "PaperSize=Letter", "InputBin=Tray2"}, -1,
       [](const PrintedJob& job) {
         ExpectTraysAndPapers(job, {2}, {1}, {2});
         ASSERT_EQ(job.sides.size(), 1u);
         EXPECT_LT(job.sides[0].height * 10, job.sides[0].width * 13) << "the sheet of the Letter size";
       }},
      // Special pages go to the device as the ticket ahead of the header:
      // otrzl shows the ticket and reads the job behind it, as the device
      // would, and draws its pages.
      {"a front cover, an insert and a page range on the 6500", {},
       {"Duplex=None", "PaperSize=A4", "SpecialPagesSummary=" + SpecialPagesHex()}, 1,
       [](const PrintedJob& job) {
         ASSERT_FALSE(job.ticket.empty());
         EXPECT_EQ(job.ticket.front().rfind("<?xml ", 0), 0u) << job.ticket.front();
         EXPECT_EQ(job.ticket.back(), "</tpif>");
         EXPECT_EQ(job.pjl.front().rfind("\x1b%-12345X@PJL", 0), 0u) << job.pjl.front();
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3}));
         EXPECT_EQ(PaperCodes(job), (std::vector<int>{5, 5, 5}));
         const ottest::ProgramResult dumped =
             ottest::RunProgram(ottest::BinaryDir() + "/bin/otrzl dump " + ottest::ShellQuote(job.file),
                                job.file + ".err");
         EXPECT_EQ(dumped.status, 0) << dumped.err;
         for (const char* line : {"ticket  \"<?xml version=", "ticket  \"    <cover-front syntax=\\\"collection\\\">\"",
                                  "ticket  \"    <insert-sheet syntax=", "ticket  \"    <page-overrides syntax=",
                                  "ticket  \"</tpif>\"", "pjl     \"<ESC>%-12345X@PJL", " Ec 2 ", "trailer \""})
           EXPECT_NE(dumped.out.find(line), std::string::npos) << line << "\n" << dumped.out;
         const ottest::ProgramResult rendered = ottest::RunProgram(
             ottest::BinaryDir() + "/bin/otrzl render " + ottest::ShellQuote(job.file) + " -o " +
                 ottest::ShellQuote(job.file + "-%d.png") + " --dpi 10",
             job.file + ".err");
         EXPECT_EQ(rendered.status, 0) << rendered.err;
         EXPECT_NE(rendered.out.find("-3.png"), std::string::npos) << rendered.out;
       },
       true, kA3Model},
      {"A4 from tray 2 on the 6500", {}, {"Duplex=None", "PaperSize=A4", "InputBin=Tray2"}, -1,
       [](const PrintedJob& job) {
         ExpectTraysAndPapers(job, {2}, {5}, {2});
       },
       true, kA3Model},
      {"Letter from tray 1 on the 6500", {}, {"Duplex=None", "PaperSize=Letter", "InputBin=Tray1"}, -1,
       [](const PrintedJob& job) {
         ExpectTraysAndPapers(job, {1}, {1}, {1});
       },
       true, kA3Model},
      {"separators switched off keep their pages", {},
       {"Duplex=None", "InsertSeparators=False", "SeparatorLocation01=3"}, 1,
       [](const PrintedJob& job) { EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3})); }},
      {"skip blank pages", {}, {"Duplex=None", "SkipBlankPages=On"}, 0,
       [](const PrintedJob& job) {
         EXPECT_EQ(job.sides.size(), 2u);
         EXPECT_TRUE(HasLine(job.summary, "PHYSICALPAGES=2"));
       }},
      {"blank pages kept", {}, {"Duplex=None", "SkipBlankPages=Off"}, 0,
       [](const PrintedJob& job) { EXPECT_EQ(job.sides.size(), 3u); }},
      {"output tray", {"Finisher=AFinisher"}, {"OutputBin=FinisherTray"}, 1,
       [](const PrintedJob& job) { EXPECT_TRUE(HasLine(job.pjl, "@PJL SET OUTBIN=OUTBIN1")); }},
      {"another output tray", {}, {"OutputBin=TopTray"}, 1,
       [](const PrintedJob& job) { EXPECT_TRUE(HasLine(job.pjl, "@PJL SET OUTBIN=MAINTRAY2")); }},
      // Six pages in signatures of one sheet: pages 1 to 4 on the first
      // sheet's two sides, pages 5 and 6 alone on the second's.
      {"booklet of two signatures", {}, {"PageLayout=Booklet", "Divide=CustomSubsets", "SheetsPerSubsets=1"}, 2,
       [](const PrintedJob& job) {
         EXPECT_EQ(job.sides.size(), 4u);
         EXPECT_TRUE(HasLine(job.summary, "BOOKLETTYPE=TYPE[MANUALDIVIDE]:THRESHOLD[1]"));
       }},
      {"booklet of one signature", {}, {"PageLayout=Booklet", "Divide=NoSubsets"}, 2,
       [](const PrintedJob& job) {
         EXPECT_EQ(job.sides.size(), 4u);
         EXPECT_TRUE(HasLine(job.summary, "BOOKLETTYPE=TYPE[NONEDIVIDE]"));
       }},
      // Copies the device makes, collated: the job once, the summary
      // counting job copies; two-sided: three pages on two sheets a copy.
      {"copies by the device, two-sided", {}, {"Copies=3", "Duplex=DuplexLongEdge"}, 1,
       [](const PrintedJob& job) {
         EXPECT_TRUE(HasLine(job.pjl, "@PJL SET QTY=3"));
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3}));
         EXPECT_TRUE(HasLine(job.summary, "JOBCOPIES=3"));
         EXPECT_TRUE(HasLine(job.summary, "PAGECOPIES=1"));
         EXPECT_TRUE(HasLine(job.summary, "DUPLEXTYPE=DUPLEX"));
         for (const std::string& page : WithPrefix(job.summary, "PAGEINFO="))
           EXPECT_NE(page.find("DUPLEX[DUPLEX]"), std::string::npos) << page;
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=6"));
       }},
      {"copies by the device, one-sided", {}, {"Copies=3", "Duplex=None"}, 1,
       [](const PrintedJob& job) {
         EXPECT_TRUE(HasLine(job.summary, "DUPLEXTYPE=SIMPLEX"));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=9"));
       }},
      {"two copies of 2-up sheets", {}, {"Copies=2", "Duplex=None", "MultipleUp=2Up"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(job.sides.size(), 2u);
         EXPECT_TRUE(HasLine(job.summary, "NUP=2"));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=4"));
       }},
      // On a device that does not collate the driver makes the copies: the
      // document twice, the second copy on a sheet of its own.
      {"collated copies by the driver", {}, {"Copies=2", "Duplex=DuplexLongEdge"}, 1,
       [](const PrintedJob& job) {
         EXPECT_TRUE(HasLine(job.pjl, "@PJL SET QTY=1"));
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3, 1, 2, 3}));
         EXPECT_EQ(job.sheetBreaks, 1u);
         EXPECT_TRUE(HasLine(job.summary, "JOBCOPIES=1"));
         EXPECT_TRUE(HasLine(job.summary, "PAGECOPIES=1"));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=4"));
       },
       false},
      // The page where the application drew it: the picture centred in the
      // printable area is centred on the sheet, whose printable area is.
      {"a 1-up page", {}, {"Duplex=None"}, -1,
       [](const PrintedJob& job) {
         ASSERT_EQ(job.sides.size(), 1u);
         const Side& s = job.sides[0];
         EXPECT_LT(s.width, s.height) << "a portrait sheet";
         EXPECT_NEAR(static_cast<int>(s.inkLeft), static_cast<int>(s.width - s.inkRight), 2);
         EXPECT_NEAR(static_cast<int>(s.inkTop), static_cast<int>(s.height - s.inkBottom), 2);
       }},
      {"a landscape page", {}, {"Duplex=None", "Orientation=Landscape"}, -1,
       [](const PrintedJob& job) {
         ASSERT_EQ(job.sides.size(), 1u);
         const Side& s = job.sides[0];
         EXPECT_LT(s.width, s.height) << "the sheet of the paper's size, as it is fed";
         EXPECT_NEAR(static_cast<int>(s.inkLeft), static_cast<int>(s.width - s.inkRight), 2);
         EXPECT_NEAR(static_cast<int>(s.inkTop), static_cast<int>(s.height - s.inkBottom), 2);
       }},
      // Two pictures on one side: one in each half, both on the paper.
      {"2-up", {}, {"Duplex=None", "MultipleUp=2Up"}, -2,
       [](const PrintedJob& job) {
         ASSERT_EQ(job.sides.size(), 1u);
         const Side& s = job.sides[0];
         EXPECT_LT(s.width, s.height);
         EXPECT_GT(s.inkUpper, 0u);
         EXPECT_GT(s.inkLower, 0u);
         EXPECT_GT(s.inkTop, 0u);
         EXPECT_LT(s.inkBottom, s.height);
       }},
      // A form kept on the device: every page of it sent, in order, under
      // the form's name.
      // The summary says a form registration: its first page, no sheets,
      // no copy or layout lines.
      {"save mode", {}, {"Duplex=None", "FormName=LETTERS", "JobType=Form"}, 1,
       [](const PrintedJob& job) {
         EXPECT_EQ(job.saveNames, (std::vector<std::string>{"LETTERS"}));
         EXPECT_EQ(PageNumbers(job), (std::vector<int>{1, 2, 3}));
         EXPECT_EQ(job.storedDocumentEnds, 1u);
         EXPECT_TRUE(HasLine(job.summary, "JOBTYPE=FORMREGISTRATION"));
         EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=0"));
         EXPECT_TRUE(HasLine(job.summary, "PHYSICALPAGES=1"));
         EXPECT_EQ(SummaryTrays(job), (std::vector<int>{0}));
         EXPECT_TRUE(WithPrefix(job.summary, "JOBCOPIES=").empty());
         EXPECT_TRUE(WithPrefix(job.summary, "NUP=").empty());
         EXPECT_TRUE(WithPrefix(job.summary, "VERSION=").empty());
       }},
      // A booklet side carries two pages, one in each half of the sheet.
      {"booklet halves on the sheet", {}, {"PageLayout=Booklet"}, -4,
       [](const PrintedJob& job) {
         ASSERT_EQ(job.sides.size(), 2u);
         for (const Side& s : job.sides) {
           EXPECT_LT(s.width, s.height);
           EXPECT_GT(s.inkUpper, 0u);
           EXPECT_GT(s.inkLower, 0u);
         }
       }},
  };
  for (const ChoiceRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> documents;
    for (int i = 0; i < row.documents; ++i) documents.push_back(ThreePages());
    if (row.documents == 0) documents.push_back(EmptySecondPage());
    for (int i = 0; i > row.documents; --i) documents.push_back(SquarePicture());
    std::string folder = row.name;
    for (char& c : folder)
      if (c == ' ') c = '-';
    row.check(Print(folder, row.printerOptions, row.options, documents, row.deviceCollates, row.model));
  }
}

TEST_F(UserChoicesJob, EachPosterModePrintsItsGrid) {
  struct PosterRow {
    const char* option;
    size_t tiles;
  };
  const PosterRow rows[] = {{"1x2", 2}, {"1x3", 3}, {"1x4", 4}, {"2x2", 4}, {"3x3", 9}, {"4x4", 16}};
  for (const PosterRow& row : rows) {
    SCOPED_TRACE(row.option);
    const PrintedJob job =
        Print(std::string("poster-") + row.option, {}, {"PageLayout=Poster", std::string("PosterMode=") + row.option},
              {ThreePages()});
    EXPECT_EQ(job.sides.size(), 3 * row.tiles);
    EXPECT_TRUE(HasLine(job.summary, "POSTER=" + std::to_string(row.tiles)));
    // Each tile a sheet side of its own, as the header says: one-sided,
    // whatever two-sided printing the printer had, a sheet a tile.
    EXPECT_TRUE(HasLine(job.pjl, "@PJL SET DUPLEX=OFF"));
    EXPECT_TRUE(HasLine(job.summary, "DUPLEXTYPE=SIMPLEX"));
    EXPECT_TRUE(HasLine(job.summary, "ESTIMATEDSHEETS=" + std::to_string(3 * row.tiles)));
    EXPECT_EQ(PaperCodes(job), std::vector<int>(3 * row.tiles, 1)) << "Letter, the printer's paper";
  }
}

}  // namespace
