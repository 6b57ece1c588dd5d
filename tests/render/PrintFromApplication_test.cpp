// `otprint print` tried as a new user tries it: after `otprint install`,
// pictures print as one job through the rendering plug-in into the
// spooler's job file, which -o copies; `otrzl` draws the pages back; a
// transparent background is left out whether the plug-in masks it or GDI
// blends it; a picture cut short names itself and leaves no job.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otrzl/RzlRead.h"
#include "tools/otrzl/RzlRender.h"
#include <windows.h>
#include <winspool.h>

namespace {

namespace fs = std::filesystem;

std::string ReadPrintAppFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 64x48 photo: a dark red left half and a blue right half.
std::string WritePrintAppPhoto(const std::string& path) {
  constexpr int kWidth = 64, kHeight = 48;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(kWidth * 3);
  for (int x = 0; x < kWidth; ++x) {
    const bool left = x < kWidth / 2;
    row[x * 3] = left ? 160 : 0;
    row[x * 3 + 1] = 0;
    row[x * 3 + 2] = left ? 0 : 200;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer), static_cast<long>(size));
  jpeg_destroy_compress(&info);
  free(buffer);
  return path;
}

std::vector<otrzl::Page> RenderPrintAppJob(const std::string& job) {
  std::vector<otrzl::Page> pages;
  std::string error;
  std::vector<std::string> warnings;
  const auto* bytes = reinterpret_cast<const uint8_t*>(job.data());
  otrzl::RenderOptions options;
  options.dpi = 50;
  EXPECT_TRUE(otrzl::Render(std::span<const uint8_t>(bytes, job.size()), options,
                            [&pages](const otrzl::Page& page, int, std::string&) {
                              pages.push_back(page);
                              return true;
                            },
                            error, warnings))
      << error;
  return pages;
}

size_t CountPrintApp(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

bool IsWhiteAt(const otrzl::Page& page, double fx, double fy) {
  const uint32_t x = static_cast<uint32_t>(fx * page.width), y = static_cast<uint32_t>(fy * page.height);
  return page.At(x, y, 0) > 240 && page.At(x, y, 1) > 240 && page.At(x, y, 2) > 240;
}

class PrintFromApplication : public ottest::MachineRootTest {
 protected:
  void SetUp() override { Otprint("install"); }

  ottest::ProgramResult Run(const std::string& args) {
    return ottest::RunOtprint(args, m_root.Path(), m_root.Path() + "/stderr.txt");
  }
  std::string Otprint(const std::string& args) {
    const ottest::ProgramResult result = Run(args);
    EXPECT_EQ(result.status, 0) << args << "\n" << result.err;
    return result.out;
  }
  std::string Host(const std::string& name) const { return m_root.Path() + "/" + name; }
  static std::string Quote(const std::string& path) { return ottest::ShellQuote(path); }

  // The spooler's file of the job otprint reported.
  static std::string JobFileOf(const std::string& out) {
    unsigned job = 0;
    const size_t at = out.find("as job ");
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "as job %u", &job) != 1) return {};
    return pal::JobFilePath(job);
  }
};

TEST_F(PrintFromApplication, PhotosPrintAsOneJobThatTheJobFileHolds) {
  const std::string photo = WritePrintAppPhoto(Host("photo.jpg"));
  const std::string out = Otprint("print " + Quote(photo) + " -o " + Quote(Host("job.prn")));
  const std::string job = ReadPrintAppFile(Host("job.prn"));
  const std::string spooled = JobFileOf(out);
  ASSERT_FALSE(spooled.empty()) << out;
  EXPECT_EQ(job, ReadPrintAppFile(spooled));
  struct stat info {};
  ASSERT_EQ(stat(Host("job.prn").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The PJL header, the page, the exit sequence, the job summary, the end.
  EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u);
  const size_t summary = job.find("@PJL COMMENT OTJOBINFO");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_NE(job.rfind("\x1B%-12345X", summary), 0u);
  EXPECT_EQ(CountPrintApp(job.substr(summary), "PAGEINFO="), 1u);
  EXPECT_NE(job.find("@PJL EOJ", summary), std::string::npos);

  // The photo fills the printable width, centred: paper above and below it.
  const std::vector<otrzl::Page> pages = RenderPrintAppJob(job);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(IsWhiteAt(pages[0], 0.5, 0.1));
  EXPECT_FALSE(IsWhiteAt(pages[0], 0.3, 0.5));
  EXPECT_FALSE(IsWhiteAt(pages[0], 0.7, 0.5));
  EXPECT_TRUE(IsWhiteAt(pages[0], 0.5, 0.9));

  // Two pictures: two pages, two page lines in the summary.
  const std::string png = ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png";
  Otprint("print " + Quote(photo) + " " + Quote(png) + " -o " + Quote(Host("two.prn")));
  const std::string two = ReadPrintAppFile(Host("two.prn"));
  const size_t twoSummary = two.find("@PJL COMMENT OTJOBINFO");
  ASSERT_NE(twoSummary, std::string::npos);
  EXPECT_EQ(CountPrintApp(two.substr(twoSummary), "PAGEINFO="), 2u);
  EXPECT_EQ(RenderPrintAppJob(two).size(), 2u);
}

// A copy of the sample package whose descriptions offer the transparency
// methods, installed as a printer of its own.
void AddTransparencyFeature(const fs::path& package) {
  for (const auto& entry : fs::directory_iterator(package)) {
    if (entry.path().extension() != ".dxd") continue;
    std::ofstream out(entry.path(), std::ios::app);
    out << "\n*Feature: TransparentProcessMethod\n{\n    *Name: \"Transparency\"\n    *InputType: PickOne\n"
        << "    *Featuretype: DOC_PROPERTY\n    *OEMDataType: OEMDM_MUST\n    *DataType: BYTE\n    *DMOrder: 990\n"
        << "    *DefaultOption: Type4\n";
    for (const char* option : {"Type1", "Type2", "Type3", "Type4"})
      out << "    *Option: " << option << "\n    {\n        *Name: \"" << option << "\"\n    }\n";
    out << "}\n";
  }
}

TEST_F(PrintFromApplication, ATransparentBackgroundIsLeftOutByThePlugInOrByGdi) {
  const fs::path package = Host("package");
  fs::copy(ottest::BinaryDir() + "/sample-package", package);
  AddTransparencyFeature(package);
  Otprint("install --driver " + Quote(package.string()) + " --name Transparency --default");
  const std::string picture = ottest::SourceDir() + "/testdata/otprint/transparent-16x16.png";
  for (const char* method : {"Type4", "Type2"}) {
    SCOPED_TRACE(method);
    Otprint(std::string("set TransparentProcessMethod=") + method);
    const std::string file = Host(std::string("transparent-") + method + ".prn");
    Otprint("print " + Quote(picture) + " -o " + Quote(file));
    const std::vector<otrzl::Page> pages = RenderPrintAppJob(ReadPrintAppFile(file));
    ASSERT_EQ(pages.size(), 1u);
    // The picture is square on a portrait page: its frame is black, its
    // transparent background paper-white.
    // (Points are taken inside the picture's pixels, clear of their edges,
    // so the page's margins do not move them onto another pixel.)
    const otrzl::Page& page = pages[0];
    const double side = static_cast<double>(page.width) / page.height;  // the picture's height on the page
    const double top = 0.5 - side / 2;
    EXPECT_LT(page.At(page.width / 2, static_cast<uint32_t>((top + side * 1.6 / 16) * page.height), 0), 64);
    EXPECT_TRUE(IsWhiteAt(page, 5.5 / 16, top + side * 4.5 / 16));
  }
}

// The text operators of a job file, page by page: their codes and first values.
struct PrintAppTextOp {
  std::string code;
  std::vector<double> values;
};
std::vector<std::vector<PrintAppTextOp>> PrintAppTextOps(const std::string& job) {
  std::vector<otrzl::Item> items;
  std::string error;
  EXPECT_TRUE(otrzl::ReadAll(std::vector<uint8_t>(job.begin(), job.end()), items, error)) << error;
  std::vector<std::vector<PrintAppTextOp>> pages;
  for (const otrzl::Item& item : items) {
    if (item.kind != otrzl::Item::Kind::Operator) continue;
    const std::string code(item.code, 2);
    if (code == "Ec") pages.emplace_back();
    if (code[0] != 'D' || pages.empty()) continue;
    PrintAppTextOp op{code, {}};
    for (const auto& value : item.values) op.values.push_back(value.number);
    pages.back().push_back(op);
  }
  return pages;
}

// A text file of two pages printed as a new user would: in a resident font
// by name, in a TrueType face that a resident face stands for, and in one
// that none does. The package's model keeps a megabyte of glyph memory, so
// glyphs are downloaded once and placed by address on every later page.
TEST_F(PrintFromApplication, TextPrintsInResidentFontsOrAsGlyphsDownloadedOnce) {
  const fs::path package = Host("package");
  fs::copy(ottest::BinaryDir() + "/sample-package", package);
  std::ofstream(package / "otmf4500.dxd", std::ios::app) << "\n*RMFontStream: 1048576\n";
  Otprint("install --driver " + Quote(package.string()) + " --name Text --default");
  std::ofstream(Host("notes.txt"), std::ios::binary) << "Hello world\nSecond line\fPage two: Hello\n";

  enum class Expect { Resident, Substituted, Downloaded };
  struct Case {
    const char* face;
    Expect expect;
    double fontWord;  // DA's value; 0 where no resident font is used
  };
  // Courier is the resident font of record 1; Liberation Serif stands for
  // Times New Roman, record 3, in the font records; DejaVu Sans Mono for none.
  const Case cases[] = {{"Courier", Expect::Resident, 1},
                        {"Liberation Serif", Expect::Substituted, 3},
                        {"DejaVu Sans Mono", Expect::Downloaded, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const std::string file = Host(std::string(c.face) + ".prn");
    Otprint("print " + Quote(Host("notes.txt")) + " --font " + Quote(c.face) + " -o " + Quote(file));
    const auto pages = PrintAppTextOps(ReadPrintAppFile(file));
    ASSERT_EQ(pages.size(), 2u);
    std::vector<std::string> runs, glyphOps;
    std::vector<double> words;
    std::vector<double> downloaded;  // addresses / 64
    for (size_t page = 0; page < pages.size(); ++page)
      for (const PrintAppTextOp& op : pages[page]) {
        if (op.code == "DA") words.push_back(op.values.at(0));
        if (op.code == "DC" || op.code == "DD") runs.push_back(op.code);
        if (op.code == "DL" || op.code == "DH" || op.code == "DE") glyphOps.push_back(op.code);
        if (op.code == "DL") {
          EXPECT_EQ(std::count(downloaded.begin(), downloaded.end(), op.values.at(0)), 0)
              << "address " << op.values.at(0) << " downloaded twice";
          downloaded.push_back(op.values.at(0));
        }
        if (op.code == "DM") {
          EXPECT_NE(std::find(downloaded.begin(), downloaded.end(), op.values.at(2)), downloaded.end())
              << "placed from " << op.values.at(2) << " before any download there";
        }
      }
    if (c.expect == Expect::Downloaded) {
      EXPECT_TRUE(words.empty() && runs.empty());
      ASSERT_FALSE(downloaded.empty());
      EXPECT_EQ(std::count(glyphOps.begin(), glyphOps.end(), "DL"), static_cast<long>(glyphOps.size()));
      // "Hello" of the second page is placed from the first page's downloads.
      size_t placedFromPageOne = 0;
      for (const PrintAppTextOp& op : pages[1])
        if (op.code == "DM" && std::find(downloaded.begin(), downloaded.end(), op.values.at(2)) != downloaded.end())
          ++placedFromPageOne;
      EXPECT_GE(placedFromPageOne, 5u);
    } else {
      ASSERT_FALSE(words.empty());
      EXPECT_EQ(words.front(), c.fontWord);
      EXPECT_EQ(runs.size(), 3u);  // one run a line
      EXPECT_TRUE(glyphOps.empty());
      EXPECT_EQ(std::count(runs.begin(), runs.end(), c.expect == Expect::Resident ? "DC" : "DD"), 3);
    }
  }

  // The glyphs drawn back from the job show where the text was laid out: ink
  // at the top left, where the first line starts, paper below the second.
  const std::vector<otrzl::Page> drawn = RenderPrintAppJob(ReadPrintAppFile(Host("DejaVu Sans Mono.prn")));
  ASSERT_EQ(drawn.size(), 2u);
  bool ink = false;
  for (uint32_t y = 0; y < drawn[0].height / 20 && !ink; ++y)
    for (uint32_t x = 0; x < drawn[0].width / 4 && !ink; ++x) ink = drawn[0].At(x, y, 0) < 128;
  EXPECT_TRUE(ink);
  EXPECT_TRUE(IsWhiteAt(drawn[0], 0.1, 0.5));

  // A Latin-1 file is refused with its name and the offset of its first
  // foreign byte, and leaves no job file.
  std::ofstream(Host("latin1.txt"), std::ios::binary) << "caf\xE9 au lait\n";
  const ottest::ProgramResult latin = Run("print " + Quote(Host("latin1.txt")) + " -o " + Quote(Host("latin1.prn")));
  EXPECT_NE(latin.status, 0);
  EXPECT_NE(latin.err.find(Host("latin1.txt") + " is not UTF-8 text: byte offset 3"), std::string::npos) << latin.err;
  EXPECT_FALSE(fs::exists(Host("latin1.prn")));

  // describe --fonts names the resident fonts and the installed faces.
  const std::string fonts = Otprint("describe --fonts");
  for (const char* line : {"device font: Courier\n", "device font: Times New Roman\n",
                           "TrueType face: Liberation Serif\n", "TrueType face: DejaVu Sans Mono\n"})
    EXPECT_NE(fonts.find(line), std::string::npos) << line << fonts;
}

// The user's TrueType handling reaches the printer: with substitution the
// face prints in the resident font that stands for it; with any of the
// download choices each glyph goes to the printer as itself.
TEST_F(PrintFromApplication, TheUsersTrueTypeHandlingDecidesBetweenResidentFontsAndGlyphs) {
  const fs::path package = Host("package");
  fs::copy(ottest::BinaryDir() + "/sample-package", package);
  std::ofstream(package / "otmf4500.dxd", std::ios::app) << "\n*RMFontStream: 1048576\n";
  Otprint("install --driver " + Quote(package.string()) + " --name Text --default");
  std::ofstream(Host("serif.txt"), std::ios::binary) << "Hello world\n";

  struct Case {
    const char* handling;
    bool substituted;
  };
  const Case cases[] = {{"Download", false}, {"SubDev", true}, {"DownloadOutline", false}, {"Bitmap", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handling);
    const std::string chosen = Otprint(std::string("set TTOption=") + c.handling);
    // The other half of the handling follows the choice, and says so.
    if (c.substituted) {
      EXPECT_NE(chosen.find("TrueTypeFont: UseTrueTypeFont -> UseTrueTypeFontReplacePrinterFont"), std::string::npos)
          << chosen;
    } else if (std::string(c.handling) == "Download") {
      EXPECT_NE(chosen.find("TrueTypeFont: UseTrueTypeFontReplacePrinterFont -> UseTrueTypeFont"), std::string::npos)
          << chosen;
    }
    const std::string file = Host(std::string(c.handling) + ".prn");
    Otprint("print " + Quote(Host("serif.txt")) + " --font \"Liberation Serif\" -o " + Quote(file));
    const auto pages = PrintAppTextOps(ReadPrintAppFile(file));
    ASSERT_EQ(pages.size(), 1u);
    size_t residentRuns = 0, glyphs = 0;
    for (const PrintAppTextOp& op : pages[0]) {
      if (op.code == "DA" || op.code == "DD" || op.code == "DC") ++residentRuns;
      if (op.code == "DL" || op.code == "DH" || op.code == "DE") ++glyphs;
    }
    if (c.substituted) {
      EXPECT_GT(residentRuns, 0u);
      EXPECT_EQ(glyphs, 0u);
    } else {
      EXPECT_EQ(residentRuns, 0u);
      EXPECT_GE(glyphs, 7u);  // "Hello world" has seven letters of its own
    }
  }
}

// The administrator takes a face's substitute away on the Advanced
// Configuration tab: the table the renderer reads loses the row, and the
// face then prints as its own glyphs instead of runs of the resident font.
TEST_F(PrintFromApplication, AFaceWithoutASubstituteOnTheSheetPrintsAsGlyphs) {
  const fs::path package = Host("package");
  fs::copy(ottest::BinaryDir() + "/sample-package", package);
  std::ofstream(package / "otmf4500.dxd", std::ios::app) << "\n*RMFontStream: 1048576\n";
  Otprint("install --driver " + Quote(package.string()) + " --name Text --default");
  std::ofstream(Host("serif.txt"), std::ios::binary) << "Hello world\n";
  auto printed = [this](const std::string& name) {
    const std::string file = Host(name + ".prn");
    Otprint("print " + Quote(Host("serif.txt")) + " --font \"Liberation Serif\" -o " + Quote(file));
    const auto pages = PrintAppTextOps(ReadPrintAppFile(file));
    EXPECT_EQ(pages.size(), 1u);
    std::pair<size_t, size_t> counts;  // resident runs, glyph operators
    for (const PrintAppTextOp& op : pages.empty() ? std::vector<PrintAppTextOp>() : pages[0]) {
      if (op.code == "DC" || op.code == "DD") ++counts.first;
      if (op.code == "DL" || op.code == "DH" || op.code == "DE") ++counts.second;
    }
    return counts;
  };
  const auto [runsBefore, glyphsBefore] = printed("substituted");
  EXPECT_GT(runsBefore, 0u);
  EXPECT_EQ(glyphsBefore, 0u);

  const ottest::ProgramResult chosen =
      Run("properties --scope printer --do \"Advanced Configuration/Text Advanced Configuration/"
          "Font Substitution Table/Liberation Serif=Do not substitute;ok\"");
  ASSERT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  const auto [runs, glyphs] = printed("own-glyphs");
  EXPECT_EQ(runs, 0u);
  EXPECT_GE(glyphs, 7u);  // "Hello world" has seven letters of its own
}

TEST_F(PrintFromApplication, APictureCutShortIsNamedAndLeavesNoJob) {
  const std::string photo = ReadPrintAppFile(WritePrintAppPhoto(Host("photo.jpg")));
  const std::string cut = Host("cut.jpg");
  std::ofstream(cut, std::ios::binary) << photo.substr(0, photo.size() / 2);
  const ottest::ProgramResult result = Run("print " + Quote(Host("photo.jpg")) + " " + Quote(cut) + " -o " +
                                           Quote(Host("cut.prn")));
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find(cut), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(Host("cut.prn")));
  ottest::ScopedPrinter printer(ottest::kSampleDriver, PRINTER_ACCESS_USE);
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> jobs(4096);
  ASSERT_TRUE(EnumJobsW(printer.Get(), 0, 16, 1, jobs.data(), static_cast<DWORD>(jobs.size()), &needed, &returned));
  EXPECT_EQ(returned, 0u);
}

}  // namespace

// Each way a print can fail tells the user the cause in words, names the
// file, and leaves no job: a Win32 number alone says nothing. A FIFO is
// refused before anything reads it, so the print never waits for a writer.
TEST_F(PrintFromApplication, EachFailureNamesItsCause) {
  struct Cause {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> make;
    const char* words;
  };
  const Cause causes[] = {
      {"a missing file", "missing.txt", [](const std::string&) {}, "cannot be read: No such file or directory"},
      {"a FIFO", "pipe.txt", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "is a FIFO; only a regular file can be printed"},
      {"a folder", "folder.png", [](const std::string& path) { fs::create_directory(path); },
       "is a folder; only a regular file can be printed"},
      {"text that is not UTF-8", "latin1.txt",
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << "caf\xE9\n"; },
       "is not UTF-8 text: byte offset 3"},
      {"a picture of another kind", "drawing.gif",
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << "GIF89a"; },
       "is neither a PNG nor a JPEG image"},
      {"a picture cut short", "cut.png",
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n"; },
       "cannot be decoded"},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.name);
    const std::string path = Host(cause.file);
    cause.make(path);
    const std::string job = Host(std::string(cause.file) + ".prn");
    const ottest::ProgramResult printed = Run("print " + Quote(path) + " -o " + Quote(job));
    EXPECT_EQ(printed.status, 1);
    EXPECT_NE(printed.err.find(path), std::string::npos) << printed.err;
    EXPECT_NE(printed.err.find(cause.words), std::string::npos) << printed.err;
    EXPECT_FALSE(fs::exists(job));
  }
}
