// The pictures `otprint print` reads and where it puts them on the page.

#include "tools/otprint/Print.h"

#include <gtest/gtest.h>

// libjpeg's header wants the standard types declared first.
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <winspool.h>
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otrzl/RzlDecode.h"
#include "tools/otrzl/RzlRender.h"

namespace {

std::string PrintFixture(const std::string& name) { return ottest::SourceDir() + "/testdata/" + name; }

// The first `bytes` of a fixture, written to a file of the test's own.
std::string CutPrintFixture(const std::string& name, size_t bytes, const std::string& folder) {
  std::ifstream in(PrintFixture(name), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string path = folder + "/cut-" + std::filesystem::path(name).filename().string();
  std::ofstream(path, std::ios::binary) << data.substr(0, std::min(bytes, data.size()));
  return path;
}

// The whole picture, `rowsAtATime` rows a read (all at once when 0), rows
// packed as the reads give them; `bits` is the last read's.
bool ReadWholePicture(const std::string& path, std::vector<BYTE>& pixels, int& bits, std::string& error,
                      uint32_t rowsAtATime = 0) {
  otprint::PictureStrips strips;
  if (!strips.Open(path, error)) return false;
  const uint32_t step = rowsAtATime == 0 ? strips.Height() : rowsAtATime;
  std::vector<BYTE> strip(size_t{strips.Width()} * 4 * step);
  pixels.clear();
  for (uint32_t at = 0; at < strips.Height();) {
    uint32_t read = 0;
    if (!strips.Read(strip.data(), step, read, bits, error)) return false;
    if (read == 0) return false;
    const size_t stride = bits == 32 ? size_t{strips.Width()} * 4 : (size_t{strips.Width()} * 3 + 3) & ~size_t{3};
    pixels.insert(pixels.end(), strip.begin(), strip.begin() + static_cast<ptrdiff_t>(stride * read));
    at += read;
  }
  return true;
}

// A small JPEG of its own: `components` 1 or 3, a different value in every
// sample.
std::string WriteSmallJpeg(const std::string& path, int width, int height, int components) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width * components));
  while (info.next_scanline < info.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 37 + info.next_scanline * 53);
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer), static_cast<long>(size));
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return path;
}

// A JPEG read in strips gives the whole decoder's pixels, blue first, each
// row padded to four bytes, gray spread to the three colours.
TEST(PrintPicture, AJpegReadInStripsIsTheWholeDecodersPicture) {
  ottest::ScopedMachineRoot root;
  for (const int components : {3, 1}) {
    SCOPED_TRACE(components);
    const std::string path = WriteSmallJpeg(root.Path() + "/small.jpg", 5, 7, components);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    otrzl::DecodedPicture whole;
    std::string error;
    ASSERT_TRUE(otrzl::DecodeJpeg(data, 100, whole, error, true)) << error;
    std::vector<BYTE> pixels;
    int bits = 0;
    ASSERT_TRUE(ReadWholePicture(path, pixels, bits, error, 2)) << error;
    EXPECT_EQ(bits, 24);
    ASSERT_EQ(pixels.size(), 16u * 7);
    for (size_t y = 0; y < 7; ++y)
      for (size_t x = 0; x < 5; ++x)
        for (size_t c = 0; c < 3; ++c) {
          const size_t from = (y * 5 + x) * static_cast<size_t>(components) + (components == 1 ? 0 : 2 - c);
          ASSERT_EQ(pixels[y * 16 + x * 3 + c], whole.pixels[from]) << x << "," << y << " colour " << c;
        }
  }
}

// A small PNG of its own, 5 x 7, a different value in every sample: of
// `colorType` at `depth` bits, with a transparent palette entry (`clear`),
// interlaced, or with the file gamma `gamma` (0: none).
struct SmallPng {
  const char* name;
  int colorType;
  int depth;
  bool clear = false;
  bool interlaced = false;
  double gamma = 0;
  bool chromaticities = false;  // sRGB's, as image editors write them
};

std::string WriteSmallPng(const std::string& path, const SmallPng& kind) {
  constexpr png_uint_32 kWidth = 5, kHeight = 7;
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kHeight, kind.depth, kind.colorType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
      palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9), static_cast<png_byte>(i * 5)};
    png_set_PLTE(png, info, palette, 16);
    if (kind.clear) {
      png_byte alphas[3] = {0, 128, 255};
      png_set_tRNS(png, info, alphas, 3, nullptr);
    }
  }
  if (kind.gamma > 0) png_set_gAMA(png, info, kind.gamma);
  if (kind.chromaticities) png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
  png_write_info(png, info);
  if (kind.depth == 16) png_set_swap(png);
  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::vector<png_byte>> rows(kHeight, std::vector<png_byte>(rowBytes));
  for (png_uint_32 y = 0; y < kHeight; ++y)
    for (size_t i = 0; i < rowBytes; ++i) {
      const size_t value = i * 37 + y * 53 + static_cast<size_t>(channels);
      // Palette indices stay below 16 (four bits each hold any).
      const bool byteIndex = kind.colorType == PNG_COLOR_TYPE_PALETTE && kind.depth == 8;
      rows[y][i] = static_cast<png_byte>(byteIndex ? value % 16 : value);
    }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

// Every kind of PNG read in strips of two rows gives the whole decoder's
// colours: a strip of opaque rows as 24-bit pixels, blue first, rows padded
// to four bytes; any other premultiplied. Those read row by row and those
// decoded whole alike.
TEST(PrintPicture, APngReadInStripsIsTheWholeDecodersPicture) {
  ottest::ScopedMachineRoot root;
  const SmallPng kinds[] = {
      {"colour", PNG_COLOR_TYPE_RGB, 8},
      {"colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"gray", PNG_COLOR_TYPE_GRAY, 8},
      {"gray and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"two-bit gray", PNG_COLOR_TYPE_GRAY, 2},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8},
      {"four-bit palette with clear entries", PNG_COLOR_TYPE_PALETTE, 4, true},
      {"sixteen-bit colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"interlaced", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"the sRGB gamma", PNG_COLOR_TYPE_RGB, 8, false, false, 1 / 2.2},
      {"a linear gamma", PNG_COLOR_TYPE_RGB, 8, false, false, 1.0},
      {"a linear gamma, colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 1.0},
      {"gamma 1/1.8, palette with clear entries", PNG_COLOR_TYPE_PALETTE, 4, true, false, 1 / 1.8},
      {"the sRGB gamma and chromaticities", PNG_COLOR_TYPE_RGB, 8, false, false, 1 / 2.2, true},
      {"chromaticities alone, gray and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 0, true},
  };
  for (const SmallPng& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string path = WriteSmallPng(root.Path() + "/small.png", kind);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    otrzl::DecodedPicture whole;
    std::string error;
    ASSERT_TRUE(otrzl::DecodePng(data, 100, whole, error, true)) << error;
    otprint::PictureStrips strips;
    ASSERT_TRUE(strips.Open(path, error)) << error;
    ASSERT_EQ(strips.Width(), 5u);
    ASSERT_EQ(strips.Height(), 7u);
    std::vector<BYTE> strip(5 * 4 * 2);
    for (uint32_t top = 0; top < 7;) {
      uint32_t read = 0;
      int bits = 0;
      ASSERT_TRUE(strips.Read(strip.data(), 2, read, bits, error)) << error;
      ASSERT_EQ(read, std::min(2u, 7 - top));
      bool opaque = true;
      for (size_t i = 0; i < size_t{read} * 5; ++i) opaque = opaque && whole.pixels[(top * 5 + i) * 4 + 3] == 255;
      ASSERT_EQ(bits, opaque ? 24 : 32) << "rows from " << top;
      for (uint32_t y = 0; y < read; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
          const uint8_t* want = &whole.pixels[((top + y) * 5 + x) * 4];
          const BYTE* got = &strip[opaque ? y * 16 + x * 3 : (y * 5 + x) * 4];
          const uint32_t alpha = opaque ? 255 : want[3];
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(got[c], (want[2 - c] * alpha + 127) / 255) << x << "," << top + y << " colour " << c;
          if (!opaque) {
            ASSERT_EQ(got[3], want[3]) << x << "," << top + y;
          }
        }
      top += read;
    }
  }
}

TEST(PrintPicture, ReadsPngAndJpegAndNamesWhatCannotBePrinted) {
  ottest::ScopedMachineRoot root;
  const std::string text = root.Path() + "/notes.txt";
  std::ofstream(text) << "not a picture";
  struct Case {
    std::string path;
    bool ok;
    uint32_t width, height;
    bool transparent;
    const char* error;  // part of the reason
  };
  const std::string jpeg = PrintFixture("rzl/images/direct-8x4.jpg");
  const size_t jpegSize = std::filesystem::file_size(jpeg);
  const Case cases[] = {
      {PrintFixture("rzl/images/direct-8x4.png"), true, 8, 4, false, ""},
      {jpeg, true, 8, 4, false, ""},
      {PrintFixture("otprint/transparent-16x16.png"), true, 16, 16, true, ""},
      {CutPrintFixture("rzl/images/direct-8x4.jpg", jpegSize - 40, root.Path()), false, 0, 0, false,
       "cannot be decoded: JPEG data"},
      {CutPrintFixture("rzl/images/direct-8x4.png", 60, root.Path()), false, 0, 0, false, "cannot be decoded: PNG"},
      {text, false, 0, 0, false, "is neither a PNG nor a JPEG image"},
      {root.Path() + "/missing.png", false, 0, 0, false, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<BYTE> pixels;
    int bits = 0;
    std::string error;
    ASSERT_EQ(ReadWholePicture(c.path, pixels, bits, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    otprint::PictureStrips strips;
    ASSERT_TRUE(strips.Open(c.path, error));
    EXPECT_EQ(strips.Width(), c.width);
    EXPECT_EQ(strips.Height(), c.height);
    EXPECT_EQ(bits, c.transparent ? 32 : 24);
  }
}

TEST(PrintPicture, TransparentPixelsArePremultiplied) {
  std::vector<BYTE> pixels;
  int bits = 0;
  std::string error;
  ASSERT_TRUE(ReadWholePicture(PrintFixture("otprint/transparent-16x16.png"), pixels, bits, error)) << error;
  ASSERT_EQ(bits, 32);
  auto pixel = [&pixels](int x, int y) {
    const BYTE* p = pixels.data() + (static_cast<size_t>(y) * 16 + static_cast<size_t>(x)) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0, 255}));      // the black frame
  EXPECT_EQ(pixel(6, 5), (std::vector<int>{0, 0, 0, 0}));        // the background: nothing
  EXPECT_EQ(pixel(10, 8), (std::vector<int>{100, 30, 15, 128}));  // the half-transparent disc, B G R
}

TEST(PrintPicture, FitsThePrintableAreaCentred) {
  struct Case {
    uint32_t width, height;
    int areaWidth, areaHeight;
    RECT expected;
  };
  const Case cases[] = {
      {100, 50, 200, 200, {0, 50, 200, 150}},
      {50, 100, 200, 200, {50, 0, 150, 200}},
      {300, 300, 200, 100, {50, 0, 150, 100}},
      {1, 100000, 100, 100, {49, 0, 50, 100}},  // never narrower than a pixel
  };
  for (const Case& c : cases) {
    const RECT r = otprint::FitPicture(c.width, c.height, c.areaWidth, c.areaHeight);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

}  // namespace

namespace {

TEST(PrintTextTest, Utf8IsDecodedAndOtherBytesAreRefusedWithTheirOffset) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    size_t offset;
    std::u16string text;
  };
  const Case cases[] = {
      {"ASCII", "ab\n", true, 0, u"ab\n"},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, 0, u"\u00E9\u20AC\U0001F600"},
      {"Latin-1", "caf\xE9 au lait", false, 3, u""},
      {"cut short", "ab\xE2\x82", false, 2, u""},
      {"overlong", "a\xC0\xAF", false, 1, u""},
      {"surrogate", "\xED\xA0\x80", false, 0, u""},
      {"past U+10FFFF", "xy\xF4\x90\x80\x80", false, 2, u""},
  };
  for (const Case& c : cases) {
    std::u16string text;
    size_t offset = 99;
    EXPECT_EQ(otprint::DecodeUtf8Text(c.bytes, text, offset), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(text, c.text) << c.name;
    } else {
      EXPECT_EQ(offset, c.offset) << c.name;
    }
  }
}

TEST(PrintTextTest, TextIsWrappedTabbedAndPaged) {
  // Ten characters fit a line.
  auto fits = [](const std::u16string& line) { return line.size() <= 10; };
  struct Case {
    const char* name;
    std::u16string text;
    int linesPerPage;
    std::vector<std::vector<std::u16string>> pages;
  };
  const Case cases[] = {
      {"words wrap at spaces", u"one two three four", 5, {{u"one two ", u"three four"}}},
      {"a long word breaks", u"abcdefghijklmn", 5, {{u"abcdefghij", u"klmn"}}},
      {"tabs reach the next eighth column", u"a\tb", 5, {{u"a       b"}}},
      {"empty lines stay", u"a\n\nb\n", 5, {{u"a", u"", u"b"}}},
      {"a form feed starts a page", u"a\fb", 5, {{u"a"}, {u"b"}}},
      {"a full page continues on the next", u"1\n2\n3", 2, {{u"1", u"2"}, {u"3"}}},
      {"carriage returns are dropped", u"a\r\nb", 5, {{u"a", u"b"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(otprint::LayoutText(c.text, c.linesPerPage, fits), c.pages) << c.name;
}

// A line without spaces costs what the same characters in words cost: the
// characters measured grow with the text, not with its square.
TEST(PrintTextTest, AnUnbrokenLineIsMeasuredInLinearTime) {
  size_t measured = 0;
  auto fits = [&measured](const std::u16string& line) {
    measured += line.size();
    return line.size() <= 10;
  };
  for (const bool words : {false, true}) {
    SCOPED_TRACE(words ? "in words" : "unbroken");
    std::u16string text;
    for (size_t i = 0; text.size() < 20000; ++i) text.push_back(words && i % 8 == 7 ? u' ' : u'x');
    measured = 0;
    const auto pages = otprint::LayoutText(text, 60, fits);
    size_t characters = 0;
    for (const auto& page : pages)
      for (const std::u16string& line : page) characters += line.size();
    EXPECT_EQ(characters, text.size());
    EXPECT_LE(measured, 20 * text.size());
  }
}

// Pages of the sample printer drawn into jobs of their own.
class PictureOnThePage : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Pictures")), ERROR_SUCCESS);
  }
  // The page `draw` makes (it starts and ends the page), as the printer
  // draws it at its own resolution.
  otrzl::Page Printed(const std::function<bool(HDC)>& draw) {
    // On A5: a smaller page to read back.
    std::vector<BYTE> devmode = ottest::PrinterDevmode(W("Pictures"));
    EXPECT_GE(devmode.size(), sizeof(DEVMODEW));
    if (devmode.size() < sizeof(DEVMODEW)) return {};
    auto* fields = reinterpret_cast<DEVMODEW*>(devmode.data());
    fields->dmPaperSize = DMPAPER_A5;
    fields->dmFields |= DM_PAPERSIZE;
    HDC hdc = CreateDCW(nullptr, W("Pictures"), nullptr, fields);
    EXPECT_NE(hdc, nullptr);
    if (hdc == nullptr) return {};
    DOCINFOW info{sizeof(DOCINFOW), W("picture"), nullptr, nullptr, 0};
    const int job = StartDocW(hdc, &info);
    EXPECT_GT(job, 0);
    EXPECT_TRUE(draw(hdc));
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    std::ifstream in(pal::JobFilePath(static_cast<DWORD>(job)), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<otrzl::Page> pages;
    std::string error;
    std::vector<std::string> warnings;
    otrzl::RenderOptions options;
    options.dpi = 600;
    EXPECT_TRUE(otrzl::Render(std::span<const uint8_t>(bytes), options,
                              [&pages](const otrzl::Page& page, int, std::string&) {
                                pages.push_back(page);
                                return true;
                              },
                              error, warnings))
        << error;
    EXPECT_EQ(pages.size(), 1u);
    return pages.empty() ? otrzl::Page{} : pages.front();
  }
  // The page drawn in pieces is the page drawn whole, pixel for pixel.
  static void ExpectSamePage(const otrzl::Page& pieces, const otrzl::Page& whole) {
    ASSERT_EQ(pieces.width, whole.width);
    ASSERT_EQ(pieces.height, whole.height);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < whole.rgb.size(); ++i)
      if (pieces.rgb[i] != whole.rgb[i] && differ++ == 0) first = i / 3;
    EXPECT_EQ(differ, 0u) << "first at device row " << first / whole.width << ", column " << first % whole.width
                          << ": " << int(pieces.rgb[first * 3]) << " " << int(pieces.rgb[first * 3 + 1]) << " "
                          << int(pieces.rgb[first * 3 + 2]) << " instead of " << int(whole.rgb[first * 3]) << " "
                          << int(whole.rgb[first * 3 + 1]) << " " << int(whole.rgb[first * 3 + 2]);
  }
};

// Strips of a few rows land every row where the whole picture drawn in one
// piece puts it, enlarged, reduced or near its own size, opaque or blended:
// the printed pages are the same, pixel for pixel. (Each row of the photo
// is of another colour, so a row one device row off shows; strips that were
// images of their own source rows, each stretched over its share of the
// place, put rows beside the seams one device row off.)
TEST_F(PictureOnThePage, StripsLandTheirRowsWhereTheWholePictureDoes) {
  const std::string photo = WriteSmallJpeg(m_root.Path() + "/rows.jpg", 41, 97, 3);
  const std::string transparent = PrintFixture("otprint/transparent-16x16.png");
  struct Case {
    const char* what;
    std::string path;
    int areaWidth, areaHeight;
    uint64_t stripBytes;
  };
  const Case cases[] = {
      {"enlarged to 283 rows", photo, 120, 300, 41 * 4 * 7},
      {"reduced to 60 rows", photo, 30, 60, 41 * 4 * 4},
      {"blended, enlarged", transparent, 120, 120, 16 * 4 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto print = [&](uint64_t stripBytes) {
      return Printed([&](HDC hdc) {
        std::string error;
        const bool printed = otprint::PrintPicturePage(hdc, c.path, c.areaWidth, c.areaHeight, error, stripBytes);
        EXPECT_TRUE(printed) << error;
        return printed;
      });
    };
    ExpectSamePage(print(c.stripBytes), print(UINT64_MAX));
  }
}

// A one-page PDF of `rows` device rows at 600 dpi by 600 columns, each row
// a stripe of another colour.
std::string WriteStripedPdf(const std::string& path, int rows) {
  constexpr double kRow = 72.0 / 600;
  std::string content;
  char line[96];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f rg 0 %.2f 72 %.2f re f\n", (i * 37 % 256) / 255.0,
                  (i * 101 % 256) / 255.0, (i * 59 % 256) / 255.0, (rows - i - 1) * kRow, kRow);
    content += line;
  }
  std::snprintf(line, sizeof line, "%.2f", rows * kRow);
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 ") + line + "] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

// A PDF page rendered in bands lands every row where the page rendered and
// drawn in one piece puts it: enlarged, reduced to about its printable area
// or to much less, the printed pages are the same, pixel for pixel. (Each
// row of the page is of another colour, so a row one device row off shows;
// bands each stretched over their share of the place put rows beside the
// seams one device row off.)
TEST_F(PictureOnThePage, PdfBandsLandTheirRowsWhereTheWholePageDoes) {
  const std::string pdf = WriteStripedPdf(m_root.Path() + "/rows.pdf", 842);
  struct Case {
    const char* what;
    int areaWidth, areaHeight;
    uint32_t bandRows;
  };
  const Case cases[] = {
      {"enlarged", 1300, 1850, 37},
      {"reduced a little", 580, 814, 50},
      {"reduced to 505 rows", 360, 505, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto print = [&](uint32_t bandRows) {
      return Printed([&](HDC hdc) {
        otprint::PrintOutcome outcome;
        std::string error;
        const bool printed = otprint::PrintPdfPages(hdc, pdf, c.areaWidth, c.areaHeight, outcome, error, bandRows);
        EXPECT_TRUE(printed) << error;
        EXPECT_EQ(outcome.pages, 1);
        return printed;
      });
    };
    // One band of the whole page, drawn as one strip (the page is small).
    ExpectSamePage(print(c.bandRows), print(UINT32_MAX));
  }
}

}  // namespace
