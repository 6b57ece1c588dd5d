/*
 * Exercises band compression end to end: choosing a method, coding the pixels in place and
 * updating the band's header. Tests build a TestBand, attach a work file or a loaded compressor
 * module where the route needs one, call into the Rcmp functions, and then compare return value,
 * header and pixels, since a result of 1 or 0 alone does not tell what became of the band.
 * Expected output comes from a second source: the line coder run by hand, libjpeg as decoder, or
 * the call record of a fake module. The fake keeps its switches between calls, so tests reset it
 * before relying on its state.
 */
#include "render/output/raster/RasterCompress.h"

#include <gtest/gtest.h>

// libjpeg's header wants the standard types declared first.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/filefaults.h"
#include "render/output/raster/RasterCoder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace Otrender {
namespace {

// A band with its own header, as the raster path builds them.
struct TestBand {
  // The body can use the pixel size because all members, pixels included, are constructed before
  // it runs. The band points at the header inside the same object, so a TestBand must stay where
  // it was built; a copy would still point at the first one's header.
  TestBand(uint8_t colorSpace, uint8_t bits, uint16_t width, uint16_t height, uint8_t wanted)
      : pixels(RowBytes(bits, width) * height) {
    header.colorSpace = colorSpace;
    header.width = width;
    header.height = height;
    header.dataBytes = static_cast<uint32_t>(pixels.size());
    band.sourcePresent = 1;
    band.bitsPerPixel = bits;
    band.width = width;
    band.height = height;
    band.header = &header;
    band.wantedMethod = wanted;
    band.ropKind = 2;
    band.ropValue = 0xCC;
  }
  // Rows are packed to whole bytes with no padding to four: 341 pixels of 24 bits take 1,023 bytes
  // and 256 pixels of 1 bit take 32. The size cases below depend on this.
  static size_t RowBytes(uint8_t bits, uint16_t width) { return (size_t{width} * bits + 7) / 8; }

  RzlImageHeader header;
  RasterBand band;
  std::vector<uint8_t> pixels;
};

// Gives a test a fresh work file tied to an engine double. Write faults are cleared both before
// and after, so a fault set by one test cannot reach the next.
class RasterCompressTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::ClearFileWriteFaults();
    WorkFileInit(m_work, 0, nullptr, &m_engine);
  }
  void TearDown() override {
    // The work file was initialised with a pointer to m_engine, so it goes first, while the
    // engine's records are still whole.
    WorkFileDelete(m_work);
    RcmpReleaseCompressor(m_engine.compressors);
    pal::ClearFileWriteFaults();
  }

  // The fake module installed where a description would name it.
  // Each variant gets its own name: a loaded library is never written over.
  WString InstallFake(const std::string& variant = "libOtCmpFake.so", const std::string& name = "OTMMR") {
    const std::string folder = pal::MapPath("C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ottest::BinaryDir() + "/testdata/modules/" + variant, folder + "/lib" + name + ".so",
                               std::filesystem::copy_options::overwrite_existing);
    // The caller gets the Windows path ending in .DLL, although the file on disk is lib<name>.so
    // in the mapped folder. The loader has to make that translation itself, so these tests cover
    // it too.
    return W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\") + WString(name.begin(), name.end()) +
           W(".DLL");
  }
  // The fake's switches and record, through its own test entry points.
  static void FakeSet(const CompressorApi& api, const char* key, long long value) {
    using Set = void (*)(const char*, long long);
    // GetProcAddress yields an untyped function pointer, so the cast has to match the fake's own
    // signature. Only a module that exports the test entry points can be passed here.
    reinterpret_cast<Set>(GetProcAddress(api.module, "otcmp_TestSet"))(key, value);
  }
  static std::string FakeCalls(const CompressorApi& api) {
    using Calls = int (*)(char*, int);
    // Asked twice: with no buffer the fake returns the size it needs, then it fills a buffer of
    // that size. The size counts the terminating null, which the last resize drops so that the
    // text compares equal to plain literals.
    const auto calls = reinterpret_cast<Calls>(GetProcAddress(api.module, "otcmp_TestCalls"));
    std::string text(static_cast<size_t>(calls(nullptr, 0)), '\0');
    calls(text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }

  ottest::OutputEngineDouble m_engine;
  WorkFile m_work;
};

// Walks the fallback rules. A wanted 8 or 4 can fall to another method, such as 7 for 1-bit bands,
// while 6 and 7 give up on other depths instead of falling back. The return value is 0 when a
// method was found and 1 when not, and in the second case the method itself also reads 1.
TEST_F(RasterCompressTest, TheMethodFollowsTheWantedOneTheBandAndItsSize) {
  struct Case {
    const char* name;
    uint8_t wanted, colorSpace, bits;
    uint16_t width, height;
    int32_t rop;
    uint8_t method;  // 1: none
  };
  // Sizes are picked so that one rule decides at a time. 341 x 24 bits is 1,023 bytes, one short
  // of the limit that 1,024 x 8 bits just meets. The 4-bit band is 128 bytes x 8 rows = 1,024,
  // large enough, so its refusal comes from the depth and not from the size.
  const Case cases[] = {
      {"1,023 bytes", 8, 4, 24, 341, 1, 0xCC, 1},       {"1,024 bytes", 8, 3, 8, 1024, 1, 0xCC, 8},
      {"indexed", 8, 11, 8, 64, 16, 0xCC, 8},           {"4-bit", 8, 11, 4, 256, 8, 0xCC, 1},
      {"1-bit falls to 7", 8, 10, 1, 256, 32, 0xCC, 7}, {"JPEG", 4, 4, 24, 64, 16, 0xCC, 4},
      {"JPEG gray palette", 4, 10, 8, 64, 16, 0xCC, 4}, {"JPEG not indexed RGB", 4, 11, 8, 64, 16, 0xCC, 8},
      {"ROP 0x88", 4, 4, 24, 64, 16, 0x88, 8},          {"JPEG 1-bit", 4, 10, 1, 256, 32, 0xCC, 7},
      {"6", 6, 11, 1, 256, 32, 0xCC, 6},                {"6 takes 1 bit only", 6, 3, 8, 64, 16, 0xCC, 1},
      {"7", 7, 10, 1, 256, 32, 0xCC, 7},                {"7 takes 1 bit only", 7, 4, 24, 64, 16, 0xCC, 1},
      {"none wanted", 1, 4, 24, 64, 16, 0xCC, 1},
  };
  for (const Case& c : cases) {
    TestBand test(c.colorSpace, c.bits, c.width, c.height, c.wanted);
    test.band.ropValue = c.rop;
    // Starts at 0, a value that no case expects, so a call that leaves the method unset fails the
    // comparison.
    uint8_t method = 0;
    EXPECT_EQ(RcmpChooseMethod(test.band, test.pixels.data(), method), c.method == 1 ? 1 : 0) << c.name;
    EXPECT_EQ(method, c.method) << c.name;
  }
  // At 192 bytes x 16 rows this band is large enough for method 8, so only the absent source can
  // turn it down. The second call passes no pixels at all and must be refused in the same way.
  TestBand absent(4, 24, 64, 16, 8);
  absent.band.sourcePresent = 0;
  uint8_t method = 0;
  EXPECT_EQ(RcmpChooseMethod(absent.band, absent.pixels.data(), method), 1);
  EXPECT_EQ(RcmpCompressBand(absent.band, nullptr), 1);
}

TEST_F(RasterCompressTest, TheOwnCoderReplacesTheBandOrLeavesIt) {
  // 200 pixels of 3 bytes make rows of 600 bytes, 7,200 for the 12 rows. The first 300 bytes of a
  // row are 0xFF and the rest 0x20, long runs that bring the whole band under 100 bytes.
  TestBand flat(kColorSpaceRgb, 24, 200, 12, kRasterMethodOwn);
  for (size_t i = 0; i < flat.pixels.size(); ++i) flat.pixels[i] = i % 600 < 300 ? 0xFF : 0x20;
  // Compression overwrites the band's pixels, so the source is kept for the reference run and for
  // the second route.
  const std::vector<uint8_t> original = flat.pixels;
  flat.band.workFile = &m_work;
  ASSERT_EQ(RcmpCompressBand(flat.band, flat.pixels.data()), 0);
  EXPECT_EQ(flat.header.compression, kRasterMethodOwn);
  ASSERT_LT(flat.header.dataBytes, 100u);
  // The same bytes as the coder gives line by line.
  auto coder = RcmpCoderCreate(200, 12, 24);
  // The coder carries state from line to line, so the lines go in from top to bottom and the
  // output is appended at used. RcmpCoderFinish takes the coder over and adds what is still
  // pending; without its bytes the reference would be too short.
  std::vector<uint8_t> expected(original.size());
  int32_t used = 0;
  for (int y = 0; y < 12; ++y)
    used += RcmpCoderEncodeLine(*coder, original.data() + y * 600, expected.data() + used, 7200 - used);
  used += RcmpCoderFinish(std::move(coder), expected.data() + used, 7200 - used);
  EXPECT_EQ(std::vector<uint8_t>(flat.pixels.begin(), flat.pixels.begin() + flat.header.dataBytes),
            std::vector<uint8_t>(expected.begin(), expected.begin() + used));
  EXPECT_EQ(m_work.file, INVALID_HANDLE_VALUE);  // the memory route needs no work file

  // Through the work file in pieces of two rows: the same code.
  std::vector<uint8_t> again = original;
  uint8_t method = 1;
  // Goes in as the size of the band and comes back as the size of the code, which is why the
  // comparison below reads only that many bytes.
  uint32_t bytes = static_cast<uint32_t>(again.size());
  ASSERT_EQ(RcmpOwnCoderThroughWorkFile(&m_work, kColorSpaceRgb, 200, 12, method, bytes, again.data()), kRcmpDone);
  EXPECT_EQ(method, kRasterMethodOwn);
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + bytes),
            std::vector<uint8_t>(expected.begin(), expected.begin() + used));

  // Noise does not shrink: left as it was. With the band's room set to the
  // code's exact size, the memory route takes it and the work file does not.
  std::mt19937 random(5);
  TestBand noise(kColorSpaceGray, 8, 64, 32, kRasterMethodOwn);
  for (uint8_t& byte : noise.pixels) byte = static_cast<uint8_t>(random());
  const std::vector<uint8_t> noisy = noise.pixels;
  noise.band.workFile = &m_work;
  // A refusal has to leave pixels, method and size untouched, because the caller then sends the
  // band as it stands: 64 x 32 = 2,048 bytes.
  EXPECT_EQ(RcmpCompressBand(noise.band, noise.pixels.data()), 1);
  EXPECT_EQ(noise.pixels, noisy);
  EXPECT_EQ(noise.header.compression, kRasterMethodNone);
  EXPECT_EQ(noise.header.dataBytes, 2048u);

  // Measures the code's exact length first. It must exceed 2,048, or the roomy buffer would be
  // smaller than the band's own rows.
  auto sizer = RcmpCoderCreate(64, 32, 8);
  std::vector<uint8_t> scratch(8192);
  int32_t exact = 0;
  for (int y = 0; y < 32; ++y) exact += RcmpCoderEncodeLine(*sizer, noisy.data() + y * 64, scratch.data() + exact, 8192);
  exact += RcmpCoderFinish(std::move(sizer), scratch.data() + exact, 8192);
  ASSERT_GT(exact, 2048);
  std::vector<uint8_t> roomy = noisy;
  roomy.resize(static_cast<size_t>(exact));
  uint32_t roomyBytes = static_cast<uint32_t>(exact);
  EXPECT_EQ(RcmpOwnCoder(&m_work, kColorSpaceGray, 64, 32, method, roomyBytes, roomy.data()), kRcmpDone);
  EXPECT_EQ(roomyBytes, static_cast<uint32_t>(exact));
  // The memory route has just written its code over the buffer and may have changed the byte
  // count, so both are set again. With equal room the work file route must answer kRcmpNotSmaller:
  // it asks for fewer bytes, where the memory route accepts as many.
  roomy = noisy;
  roomy.resize(static_cast<size_t>(exact));
  roomyBytes = static_cast<uint32_t>(exact);
  EXPECT_EQ(RcmpOwnCoderThroughWorkFile(&m_work, kColorSpaceGray, 64, 32, method, roomyBytes, roomy.data()),
            kRcmpNotSmaller);
  // A band shorter than its rows is refused unread.
  uint32_t shortBytes = 100;
  EXPECT_EQ(RcmpOwnCoder(&m_work, kColorSpaceGray, 64, 32, method, shortBytes, roomy.data()), kRcmpBadArguments);
}

// A JPEG band read back by libjpeg: its size, components and tables.
struct DecodedJpeg {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  bool progressive = true;
  std::vector<uint8_t> pixels;
  unsigned firstQuant[DCTSIZE2] = {};
};

DecodedJpeg DecodeBandJpeg(const uint8_t* data, size_t size) {
  DecodedJpeg out;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager must be in place before jpeg_create_decompress, which already reports
  // problems through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.components = info.output_components;
    out.progressive = info.progressive_mode != 0;
    // Copied out here because destroying info frees the tables. libjpeg keeps quantval in natural
    // order and not in zigzag order, the same order as in Quality83Table, so the two compare entry
    // by entry.
    for (int i = 0; i < DCTSIZE2 && info.quant_tbl_ptrs[0] != nullptr; ++i)
      out.firstQuant[i] = info.quant_tbl_ptrs[0]->quantval[i];
    out.pixels.resize(size_t{info.output_width} * info.output_height * info.output_components);
    // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out afresh
    // from it on each pass.
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out.pixels.data() + size_t{info.output_scanline} * info.output_width * info.output_components;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    out.ok = true;
  }
  jpeg_destroy_decompress(&info);
  return out;
}

// The luminance table of quality 83 with baseline limits, as libjpeg makes it.
std::vector<unsigned> Quality83Table() {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // The input colour space has to be set before jpeg_set_defaults, which derives the JPEG colour
  // space and the table slots from it. No image is written; jpeg_set_quality fills the tables in
  // memory, and they are copied before the destroy call frees them.
  info.in_color_space = JCS_RGB;
  info.input_components = 3;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 83, TRUE);
  std::vector<unsigned> table(info.quant_tbl_ptrs[0]->quantval, info.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
  jpeg_destroy_compress(&info);
  return table;
}

// Covers three outcomes: colour that shrinks, palette gray that shrinks, and gray that does not.
// In the last one the call returns 1 although it has changed the pixels and the colour space, so 1
// means not compressed rather than not touched.
TEST_F(RasterCompressTest, PhotographicBandsGoOutAsBaselineJpeg) {
  TestBand photo(kColorSpaceRgb, 24, 96, 48, kRasterMethodJpeg);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 96; ++x) {
      // The channels stay within a byte: up to 190, up to 235, and from 105 to 175. With no
      // wrap-around there are no hard edges, and the JPEG error stays small enough for the
      // tolerance below.
      uint8_t* p = &photo.pixels[(y * 96 + x) * 3];
      p[0] = static_cast<uint8_t>(x * 2);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>(128 + (x - y) / 2);
    }
  const std::vector<uint8_t> original = photo.pixels;
  photo.band.workFile = &m_work;
  ASSERT_EQ(RcmpCompressBand(photo.band, photo.pixels.data()), 0);
  EXPECT_EQ(photo.header.compression, kRasterMethodJpeg);
  EXPECT_EQ(photo.header.colorSpace, kColorSpaceJpeg);
  const DecodedJpeg decoded = DecodeBandJpeg(photo.pixels.data(), photo.header.dataBytes);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 96);
  EXPECT_EQ(decoded.height, 48);
  EXPECT_EQ(decoded.components, 3);
  EXPECT_FALSE(decoded.progressive);
  EXPECT_EQ(std::vector<unsigned>(decoded.firstQuant, decoded.firstQuant + DCTSIZE2), Quality83Table());
  // The band is blue first; the JPEG data red first, as a decoder gives it.
  int worst = 0;
  // The index swaps the first and third byte of a pixel: for i = 3, 4, 5 it reads original bytes
  // 5, 4, 3. JPEG is lossy, so the largest difference is bounded instead of expecting equal bytes.
  for (size_t i = 0; i < original.size(); ++i)
    worst = std::max(worst, std::abs(int{decoded.pixels[i]} - int{original[i - i % 3 + 2 - i % 3]}));
  EXPECT_LE(worst, 24);

  // A gray-palette band goes as gray JPEG with the device's inverted ink.
  TestBand gray(kColorSpaceGrayPalette, 8, 64, 32, kRasterMethodJpeg);
  std::vector<uint8_t> palette(256);
  // A falling palette makes index and gray value differ, so a coder that skipped the palette or
  // the inversion would be caught by the pixel check.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint8_t>(255 - i);
  gray.header.palette = palette.data();
  gray.header.paletteCount = 256;
  gray.header.paletteBytes = 256;
  gray.header.paletteEntrySize = 1;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) gray.pixels[y * 64 + x] = static_cast<uint8_t>(x * 3);
  gray.band.workFile = &m_work;
  ASSERT_EQ(RcmpCompressBand(gray.band, gray.pixels.data()), 0);
  EXPECT_EQ(gray.header.colorSpace, kColorSpaceJpeg);
  const DecodedJpeg grayDecoded = DecodeBandJpeg(gray.pixels.data(), gray.header.dataBytes);
  ASSERT_TRUE(grayDecoded.ok);
  EXPECT_EQ(grayDecoded.components, 1);
  // Index x*3 is gray 255 - x*3 through the palette, inverted back to x*3.
  EXPECT_NEAR(grayDecoded.pixels[32 * 64 / 2 + 10], 30, 6);

  // One row of black-and-white noise that JPEG cannot shrink goes out as
  // plain gray, its values kept.
  TestBand noise(kColorSpaceGrayPalette, 8, 1024, 1, kRasterMethodJpeg);
  noise.header.palette = palette.data();
  noise.header.paletteCount = 200;  // indices past the palette read as mid-gray
  noise.header.paletteBytes = 256;
  std::mt19937 random(3);
  for (uint8_t& byte : noise.pixels) byte = random() % 2 ? 0 : 199;
  // 250 lies past the 200 counted entries, though the palette memory does have a byte there.
  // Reading by paletteBytes instead of paletteCount would give 5 and not 0x80.
  noise.pixels[7] = 250;
  const std::vector<uint8_t> indices = noise.pixels;
  noise.band.workFile = &m_work;
  EXPECT_EQ(RcmpCompressBand(noise.band, noise.pixels.data()), 1);
  EXPECT_EQ(noise.header.colorSpace, kColorSpaceGray);
  EXPECT_EQ(noise.header.compression, kRasterMethodNone);
  // Index 0 becomes 255 and index 199 becomes 56: the palette values themselves, without the
  // inversion used for the JPEG data.
  for (size_t i = 0; i < indices.size(); ++i)
    ASSERT_EQ(noise.pixels[i], indices[i] < 200 ? palette[indices[i]] : 0x80) << i;
}

TEST_F(RasterCompressTest, AFailingWorkFileLeavesTheBandUncompressed) {
  TestBand photo(kColorSpaceRgb, 24, 128, 64, kRasterMethodJpeg);
  for (size_t i = 0; i < photo.pixels.size(); ++i) photo.pixels[i] = static_cast<uint8_t>(i * 7 / 3);
  const std::vector<uint8_t> original = photo.pixels;
  photo.band.workFile = &m_work;
  // Both are set before the call: the write fault, and Cancel as the scripted answer to a message
  // box. After the failure, pixels, method and colour space must all read as before, so nothing
  // half converted goes out.
  pal::SetFileWriteFault(10, ERROR_DISK_FULL);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(RcmpCompressBand(photo.band, photo.pixels.data()), 1);
  EXPECT_EQ(photo.pixels, original);
  EXPECT_EQ(photo.header.compression, kRasterMethodNone);
  EXPECT_EQ(photo.header.colorSpace, kColorSpaceRgb);
}

TEST_F(RasterCompressTest, TheOutsideModuleCompressesOneBitBands) {
  const WString path = InstallFake();
  std::unique_ptr<CompressorApi> api = RcmpLoadCompressor(path.c_str());
  ASSERT_TRUE(api);
  // Clears the switches and the record, so that the calls compared below are those of this band
  // alone.
  FakeSet(*api, "reset", 0);

  TestBand mono(kColorSpaceGrayPalette, 1, 256, 32, kRasterMethodOutside7);
  // The band has 32 bytes x 32 rows = 1,024 bytes, half 0x00 and half 0xFF. A run of 512 takes
  // three pairs (255 + 255 + 2), so the two halves give six pairs, or 12 bytes.
  for (size_t i = 0; i < mono.pixels.size(); ++i) mono.pixels[i] = i < 512 ? 0x00 : 0xFF;
  const std::vector<uint8_t> original = mono.pixels;
  mono.band.binding = api.get();
  ASSERT_EQ(RcmpCompressBand(mono.band, mono.pixels.data()), 0);
  EXPECT_EQ(mono.header.compression, kRasterMethodOutside7);
  EXPECT_EQ(mono.header.dataBytes, 12u);  // the fake's (count, value) pairs: 255, 255, 2 of 0x00, then of 0xFF
  EXPECT_EQ(FakeCalls(*api),
            "InitBitmap 1 256 32 32\nCompressBitmap 32\nGetBitmap\nFinishBitmap\nhandles 1\n");

  struct Case {
    const char* name;
    const char* key;
    long long value;
    int result;
    uint8_t method;
  };
  // The failCall values follow the order of the calls: 1 init, 2 compress, 3 copy, 4 finish. A
  // size equal to the band's is still accepted as compressed, while one byte more is not.
  const Case cases[] = {
      {"as large as the band", "forcedSize", 1024, 0, kRasterMethodOutside6},
      {"larger than the band", "forcedSize", 1025, 0, kRasterMethodNone},  // answered done, sent as it is
      {"init fails", "failCall", 1, 1, kRasterMethodNone},
      {"compress fails", "failCall", 2, 1, kRasterMethodNone},
      {"the copy fails", "failCall", 3, 1, kRasterMethodNone},
      {"finish fails", "failCall", 4, 1, kRasterMethodNone},
  };
  for (const Case& c : cases) {
    // The switches live in the loaded module and outlast a band, so without this a case would also
    // run under the previous one's setting.
    FakeSet(*api, "reset", 0);
    FakeSet(*api, c.key, c.value);
    TestBand band(kColorSpaceRgbPalette, 1, 256, 32, kRasterMethodOutside6);
    band.pixels = original;
    band.band.binding = api.get();
    EXPECT_EQ(RcmpCompressBand(band.band, band.pixels.data()), c.result) << c.name;
    EXPECT_EQ(band.header.compression, c.method) << c.name;
    // Holds for a failing finish too. That call comes after the copy, yet the band must still have
    // its old bytes.
    if (c.method == kRasterMethodNone) {
      EXPECT_EQ(band.pixels, original) << c.name;
      EXPECT_EQ(band.header.dataBytes, 1024u) << c.name;
    }
    const std::string calls = FakeCalls(*api);
    // rfind with position 0 is a prefix test. The record opens with 2 here and with 1 for the
    // first band, which asked for the other outside method.
    EXPECT_EQ(calls.rfind("InitBitmap 2 256 32 32\n", 0), 0u) << c.name;
    // Every started bitmap is finished; one that did not start is not.
    EXPECT_EQ(calls.find("FinishBitmap\n") != std::string::npos, std::string(c.name) != "init fails") << c.name;
  }
  // No binding: nothing happens to the band.
  TestBand unbound(kColorSpaceRgbPalette, 1, 256, 32, kRasterMethodOutside7);
  EXPECT_EQ(RcmpCompressBand(unbound.band, unbound.pixels.data()), 1);
  // The last case left a failing finish switched on; it is cleared before the module is released.
  FakeSet(*api, "reset", 0);
  CompressorSlots slots;
  slots.binding = std::move(api);
  // The binding owns the compressor, and glyphs and images are plain pointers to the same object.
  // A release has to clear them along with the owner, or they would point at freed memory.
  slots.glyphs = slots.images = slots.binding.get();
  RcmpReleaseCompressor(slots);
  EXPECT_FALSE(slots.binding);
  EXPECT_EQ(slots.glyphs, nullptr);
}

TEST_F(RasterCompressTest, TheJobBindsTheModuleByItsPdlVersion) {
  ottest::JobRecordsDouble<> records;
  ottest::DeviceRecordsDouble device;
  device.compressorPath = InstallFake();
  struct Case {
    uint32_t version;
    int32_t addIn;
    bool glyphs, images;
  };
  // The versions sit on both sides of two limits: glyphs are bound from 0x01010801 on and images
  // from 0x01010901 on. The last case repeats a version that binds both, now with the add-in
  // switch set, and expects neither.
  const Case cases[] = {{0x01010800, 0, false, false}, {0x01010801, 0, true, false}, {0x01010900, 0, true, false},
                        {0x01010901, 0, true, true},   {0x01020018, 0, true, true},  {0x01020018, 1, false, false}};
  for (const Case& c : cases) {
    records.pdlVersion = c.version;
    records.settings.addinSwitch = c.addIn;
    RcmpBindCompressor(records, device);
    EXPECT_EQ(records.compressors.glyphs != nullptr, c.glyphs) << std::hex << c.version;
    EXPECT_EQ(records.compressors.images != nullptr, c.images) << std::hex << c.version;
    if (c.glyphs && c.images) {
      EXPECT_EQ(records.compressors.glyphs, records.compressors.images);
    }
    // Empties the slots after each case, so a pointer from an earlier version cannot pass for one
    // bound by the next.
    RcmpReleaseCompressor(records.compressors);
  }
  // A module that is missing, lacks an entry point or makes no compressor
  // binds nothing, and the job goes on.
  records.pdlVersion = 0x01020018;
  device.compressorPath = W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\NONE.DLL");
  RcmpBindCompressor(records, device);
  EXPECT_EQ(records.compressors.images, nullptr);
  device.compressorPath.clear();
  RcmpBindCompressor(records, device);
  EXPECT_EQ(records.compressors.glyphs, nullptr);
  EXPECT_FALSE(RcmpLoadCompressor(InstallFake("libOtCmpFakeShort.so", "OTMMRS").c_str()));
  const WString path = InstallFake();
  std::unique_ptr<CompressorApi> probe = RcmpLoadCompressor(path.c_str());
  ASSERT_TRUE(probe);
  // The probe keeps the module loaded, and the switch is kept in the module, so the second load of
  // the same path meets it and fails.
  FakeSet(*probe, "failLoad", 1);
  EXPECT_FALSE(RcmpLoadCompressor(path.c_str()));
  FakeSet(*probe, "reset", 0);
  CompressorSlots slots;
  slots.binding = std::move(probe);
  RcmpReleaseCompressor(slots);
}

}  // namespace
}  // namespace Otrender
