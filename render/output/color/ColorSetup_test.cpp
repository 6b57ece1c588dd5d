/*
 * Tests how a colour set-up is built from a job's numbered properties and how pixels, bands and
 * images then pass through it. The main fixture holds an engine double whose property map stands
 * for the job: a test edits the map, builds the set-up, converts a colour and compares the result
 * code, the bytes and the recorded step mask. Some properties act without a rebuild, so several
 * tests change them between two conversions. A derived fixture adds a profile on disk and scripted
 * message boxes, whose answers have to be queued before the call that shows the box.
 */
#include "render/output/color/ColorSetup.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "render/output/color/ColorDetect.h"
#include "render/output/raster/RasterBlit.h"
#include "render/output/sequence/SeqRecords.h"
#include "tests/support/IccProfileWriter.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace Otrender {
namespace {

constexpr uint32_t kSetupPageOpen = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen;

// The first seven settings every set-up reads, here "colour, nothing asked".
std::map<uint16_t, uint32_t> SetupBaseProperties(uint32_t colorMode) {
  // Keys outside this map are absent, and a test that needs them adds them itself. 270 carries the
  // colour mode, 1 for monochrome and 2 for colour.
  return {{270, colorMode}, {1314, 0}, {273, 0}, {286, 0}, {1326, 0}, {1327, 0}, {291, 0}, {454, 0}, {455, 0}};
}

// The set-up is held by a plain pointer, so it is released before a rebuild and again at teardown,
// which also covers a test stopped by a failed ASSERT.
class ColorSetupJob : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    engine.properties = SetupBaseProperties(2);
    engine.state.flags = kSetupPageOpen;
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
  }
  void TearDown() override { ClrRelease(&setup); }
  int MakeSetup() {
    ClrRelease(&setup);
    return ClrSetupJob(&setup, engine, nullptr);
  }
  // One brush colour (red, green, blue) of object kind 2.
  std::pair<int, std::array<int, 3>> Brush(BYTE r, BYTE g, BYTE b) {
    // Pixels lie in memory as blue, green, red, so the arguments are swapped on the way in and
    // swapped back in the answer.
    const BYTE in[3] = {b, g, r};
    BYTE out[3] = {};
    const int rc = ClrConvertPixels(setup, &content, engine, in, out, 1, 1, 1, 1);
    // Result 2 means ink: one byte for the pixel, shown in the first slot with -1 in the two
    // unused ones. Other results are read back as red, green, blue.
    return {rc, rc == 2 ? std::array<int, 3>{out[0], -1, -1} : std::array<int, 3>{out[2], out[1], out[0]}};
  }
  ottest::OutputEngineDouble engine;
  ColorSetup* setup = nullptr;
  int32_t content = kContentUntested;
  ImageBatchState batchState;
};

TEST_F(ColorSetupJob, BlackConversionInMonochrome) {
  engine.properties = SetupBaseProperties(1);
  engine.properties[454] = 2;
  ASSERT_EQ(MakeSetup(), 0);
  // Red turns black while white stays white, so areas without colour do not fill with ink.
  EXPECT_EQ(Brush(255, 0, 0), (std::pair<int, std::array<int, 3>>{1, {0, 0, 0}}));
  EXPECT_EQ(Brush(255, 255, 255), (std::pair<int, std::array<int, 3>>{1, {255, 255, 255}}));
  EXPECT_EQ(setup->stepMask[1], kStepBlack);
  // Black conversion for kind 1 only leaves kind 2 alone.
  engine.properties[454] = 1;
  // No rebuild stands between the two conversions, so the new value has to be read at conversion
  // time.
  EXPECT_EQ(Brush(255, 0, 0), (std::pair<int, std::array<int, 3>>{1, {255, 0, 0}}));
}

TEST_F(ColorSetupJob, GrayHandlingSendsGraysAsInk) {
  engine.properties[455] = 2;
  ASSERT_EQ(MakeSetup(), 0);
  // Ink is the complement of light: 255 - 128 = 127, black gives 255 and white gives 0.
  EXPECT_EQ(Brush(128, 128, 128), (std::pair<int, std::array<int, 3>>{2, {127, -1, -1}}));
  EXPECT_EQ(Brush(0, 0, 0), (std::pair<int, std::array<int, 3>>{2, {255, -1, -1}}));
  EXPECT_EQ(Brush(255, 255, 255), (std::pair<int, std::array<int, 3>>{2, {0, -1, -1}}));
  // Red is no gray, so under the same setting it remains a three-byte colour.
  EXPECT_EQ(Brush(255, 0, 0), (std::pair<int, std::array<int, 3>>{1, {255, 0, 0}}));
  // Value 1 names kind 1, and monochrome jobs have no gray handling.
  engine.properties[455] = 1;
  EXPECT_EQ(Brush(128, 128, 128).first, 1);
  engine.properties[455] = 3;
  engine.properties[270] = 1;
  EXPECT_EQ(Brush(128, 128, 128).first, 1);
  // Unreadable gray handling or black conversion fails the conversion.
  engine.properties.erase(455);
  EXPECT_EQ(Brush(1, 2, 3).first, -1);
}

TEST_F(ColorSetupJob, GrayToneOfTheKindShapesTheGray) {
  // insert leaves existing keys as they are, so it adds 276, 280 and 284 here; the keys of the
  // base map get their values from the assignments below.
  engine.properties.insert({{1314, 1}, {273, 2}, {276, 40}, {280, 0}, {284, 0}, {1327, 1}, {455, 2}});
  engine.properties[1314] = 1;
  engine.properties[273] = 2;
  engine.properties[1327] = 1;
  engine.properties[455] = 2;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, kClrMatrixKind2 | kClrToneKind2);
  // 100 + 20 (brightness 40) = 120 of light, 135 of ink.
  EXPECT_EQ(Brush(100, 100, 100), (std::pair<int, std::array<int, 3>>{2, {135, -1, -1}}));
  EXPECT_EQ(setup->stepMask[1], kStepGray | kStepTone);
  // A colour takes the kind's matrix.
  EXPECT_EQ(Brush(200, 10, 10).second[0], 220);
  // Red came out as 200 + 20 = 220 through the matrix alone, where the gray took the gray and tone
  // steps.
  EXPECT_EQ(setup->stepMask[1], kStepMatrix);
}

TEST_F(ColorSetupJob, StandardModelByIndices) {
  engine.properties[286] = 1;
  // Both values are zero-based positions: 2 picks the third white point, 9300, and 3 the fourth
  // gamma, 22, which stands for 2.2.
  engine.properties[287] = 2;
  engine.properties[288] = 3;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, kClrStandardModel);
  EXPECT_EQ(setup->settings.whitePoint, 9300);
  EXPECT_EQ(setup->settings.gammaKind, 22);
  ASSERT_NE(setup->standard, nullptr);
  IccProfileModel expected;
  // The reference is built straight from 9300 and 22, so a wrong index mapping shows up as a
  // different matrix or curve.
  ASSERT_EQ(IccBuildStandardModel(&expected, 9300, 22), 0);
  EXPECT_EQ(0, memcmp(setup->standard->matrix, expected.matrix, sizeof expected.matrix));
  EXPECT_EQ(0, memcmp(setup->standard->curves, expected.curves, sizeof expected.curves));
  EXPECT_EQ(setup->standard->whiteCellOn, 1);
  // Index 4 is accepted and builds nothing; index 6 is not accepted.
  engine.properties[287] = 4;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, kClrStandardModel);
  // The flag is up although no model exists, so code that sees the flag still has to test the
  // pointer.
  EXPECT_EQ(setup->standard, nullptr);
  engine.properties[287] = 6;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, 0);
}

TEST_F(ColorSetupJob, SettingsReadOrFlagsNothing) {
  // A property that cannot be read does not fail the set-up; it ends with no flag raised.
  engine.properties.erase(291);
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, 0);
  engine.properties[291] = 1;
  engine.settings.dualColor = 4;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, kClrDualColor);
  ASSERT_NE(setup->dual, nullptr);
  // The setting counts from one and the variant from zero, so 4 becomes 3.
  EXPECT_EQ(setup->dual->variant, 3);
  // Page colour mode 1 drops the two-colour choice although dualColor is still 4; with 291 still
  // 1, the engine flag is what remains.
  engine.state.pageColorMode = 1;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, kClrEngine);
  // Common adjustments serve all three kinds with one matrix.
  engine.state.pageColorMode = 0;
  engine.settings.dualColor = 0;
  // These three keys are not in the base map, so insert is enough; 273 and 1326 are there already
  // and need an assignment.
  engine.properties.insert({{274, 0}, {278, 50}, {282, 0}});
  engine.properties[273] = 4;
  engine.properties[1326] = 1;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->flags, kClrMatrixCommon | kClrToneCommon | kClrEngine);
  EXPECT_EQ(setup->matrix[0], setup->matrix[2]);
  EXPECT_EQ(setup->tone[0], setup->tone[1]);
}

TEST_F(ColorSetupJob, PlanWithStampAndTrust) {
  engine.properties[455] = 2;
  ASSERT_EQ(MakeSetup(), 0);
  const BYTE gray[3] = {50, 50, 50};
  BYTE out[3];
  // A trusted colour answer skips the look at the pixels.
  content = kContentColor;
  // The last argument says whether the stored content answer is believed: with 1 the gray pixel
  // goes out as colour, with 0 it is examined and becomes ink.
  EXPECT_EQ(ClrConvertPixels(setup, &content, engine, gray, out, 1, 1, 1, 1), 1);
  EXPECT_EQ(ClrConvertPixels(setup, &content, engine, gray, out, 1, 1, 1, 0), 2);
  // A stamp takes no step but the two-colour table.
  engine.stampDrawing = true;
  EXPECT_EQ(ClrConvertPixels(setup, &content, engine, gray, out, 1, 1, 1, 0), 1);
  EXPECT_EQ(setup->stepMask[1], 0);
  // A 2 instead of 1 in the argument before the last is refused with -1.
  EXPECT_EQ(ClrConvertPixels(setup, &content, engine, gray, out, 1, 1, 2, 0), -1);
}

TEST_F(ColorSetupJob, BandsAndTheirLimits) {
  ASSERT_EQ(MakeSetup(), 0);
  // The buffer really holds 70000 pixels of three bytes, so the refusal below comes from the limit
  // and not from a short buffer.
  std::vector<BYTE> row(size_t{70000} * 3);
  EXPECT_EQ(ClrConvertBand(engine, setup, &content, row.data(), row.data(), 70000, 1, nullptr, nullptr, 0, 4, 24, 0),
            kClrTooLarge);
  // The other dimension is held to a limit too: the sizes here are 1 and 70000.
  EXPECT_EQ(ClrRunSteps(engine, ColorRequest{}, row.data(), row.data(), 1, 70000), kClrTooLarge);
  // Monochrome images come out as ink; a palette converts in place of the pixels.
  engine.properties[270] = 1;
  ASSERT_EQ(ClrPrepareImage(setup, &batchState, engine, 2, 1, 24, kRopKindRop3, 0xCC), 0);
  // One red and one white pixel, in blue, green, red order.
  BYTE band[6] = {0, 0, 255, 255, 255, 255};
  EXPECT_EQ(ClrConvertBand(engine, setup, &content, band, band, 2, 1, nullptr, nullptr, 0, 4, 24, 0), 2);
  // Red weighs about 0.299 in the light value, and 0.299 x 255 is 76, so its ink is 179. Ink is
  // packed one byte a pixel, which puts white's 0 in band[1].
  EXPECT_EQ(band[0], 255 - 76);
  EXPECT_EQ(band[1], 0);
  engine.properties[270] = 2;
  ASSERT_EQ(ClrPrepareImage(setup, &batchState, engine, 2, 1, 8, kRopKindRop3, 0xCC), 0);
  BYTE palette[6] = {0, 0, 0, 255, 255, 255};
  // 0x40 is 01000000, so at one bit a pixel the first pixel takes palette entry 0 and the second
  // takes entry 1.
  BYTE pixels[1] = {0x40};
  EXPECT_EQ(ClrConvertBand(engine, setup, &content, pixels, pixels, 2, 1, palette, palette, 2, 11, 1, 0), 1);
  // With the last argument 1 the palette comes back as ink, one byte per entry: black becomes 255
  // and white 0.
  EXPECT_EQ(ClrConvertBand(engine, setup, &content, pixels, pixels, 2, 1, palette, palette, 2, 11, 1, 1), 2);
  EXPECT_EQ(palette[0], 255);
  EXPECT_EQ(palette[1], 0);
  // Two palette entries are announced without a palette here, and the next call asks for a depth
  // of 32; both fail.
  EXPECT_EQ(ClrConvertBand(engine, setup, &content, pixels, pixels, 2, 1, nullptr, nullptr, 2, 11, 1, 0), -1);
  EXPECT_EQ(ClrConvertBand(engine, setup, &content, pixels, pixels, 2, 1, nullptr, nullptr, 0, 4, 32, 0), -1);
}

TEST(ColorBatches, ClassifyBySizeDepthAndOperation) {
  ottest::OutputEngineDouble engine;
  // One state runs through the whole table, so the rows depend on their order. 30 x 20 matches
  // neither side of 100 x 50 and starts a batch; 30 x 70 then matches by width, and 31 x 20 by the
  // batch's first height, 20.
  ImageBatchState batch;
  struct Step {
    uint32_t w, h, bits;
    int ropKind;
    uint32_t rop;
    int answer;
  } steps[] = {
      {100, 50, 24, kRopKindRop3, 0xCC, kBatchNew},  {100, 50, 24, kRopKindRop3, 0xCC, kBatchSame},
      {100, 50, 24, kRopKindRop3, 0xCC, kBatchSame}, {30, 20, 24, kRopKindRop3, 0xCC, kBatchNew},
      {30, 70, 24, kRopKindRop3, 0xCC, kBatchSame},  // the same width forgets the height
      {30, 90, 24, kRopKindRop3, 0xCC, kBatchSame},  {31, 20, 24, kRopKindRop3, 0xCC, kBatchSame},  // first height
      {32, 21, 24, kRopKindRop3, 0xCC, kBatchNew},   {32, 21, 32, kRopKindRop3, 0xCC, kBatchNew},
      {32, 21, 8, kRopKindRop3, 0xCC, kBatchNone},   {32, 21, 24, kRopKindRop3, 0x66, kBatchNone},
      {32, 21, 24, kRopKindRop4, 0xCC, kBatchNone},  {32, 21, 24, kRopKindRop3, 0xCC, kBatchNew},
  };
  int n = 0;
  for (const Step& s : steps)
    EXPECT_EQ(ClrClassifyImage(engine, &batch, s.w, s.h, s.bits, s.ropKind, s.rop), s.answer) << "step " << n++;
  // With 1862 set, 5 x 5 counts as the same batch though neither side matches the image before it.
  engine.properties[1862] = 1;
  EXPECT_EQ(ClrClassifyImage(engine, &batch, 5, 5, 24, kRopKindRop3, 0xCC), kBatchSame);
  EXPECT_EQ(ClrClassifyImage(engine, nullptr, 5, 5, 24, kRopKindRop3, 0xCC), -1);
}

class ColorProfileWarning : public ColorSetupJob {
 protected:
  void SetUp() override {
    // The base set-up assigns the whole property map, so it has to run before the profile keys are
    // added.
    ColorSetupJob::SetUp();
    ASSERT_TRUE(CreateDirectoryW(W("C:\\profiles"), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(ottest::IccProfileWriter::MatrixProfile().WriteTo(W("C:\\profiles\\good.icc")));
    engine.properties.insert({{286, 2}, {287, 0}, {1303, 1}, {1304, 0}, {1305, 0}});
    // 286 is in the base map, so the insert above left it at 0 and this assignment is what sets
    // it.
    engine.properties[286] = 2;
  }
};

TEST_F(ColorProfileWarning, MissingProfileAsksAndCancelFailsTheJob) {
  engine.strings[1832] = W("C:\\profiles\\absent.icc");
  // The answer is queued first because the box opens inside the set-up call.
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MakeSetup(), kClrProfile1Unusable);
  EXPECT_EQ(setup, nullptr);
  auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONINFORMATION));
  EXPECT_NE(boxes[0].text.find(W("ICC")), WString::npos);

  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(MakeSetup(), 0);
  ASSERT_NE(setup, nullptr);
  // OK accepts a job without the profile: the set-up exists, icc1 is null and colours pass
  // unchanged.
  EXPECT_EQ(setup->icc1, nullptr);
  engine.properties[455] = 0;
  EXPECT_EQ(Brush(10, 200, 30), (std::pair<int, std::array<int, 3>>{1, {10, 200, 30}}));
  EXPECT_EQ(setup->stepMask[1], 0);
}

TEST_F(ColorProfileWarning, UsableProfileTakesTheIccStep) {
  engine.strings[1832] = W("C:\\profiles\\good.icc");
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  ASSERT_NE(setup->icc1, nullptr);
  // White survives because the loader scales the profile's columns to its white point and adapts
  // that point to the sRGB white.
  EXPECT_EQ(Brush(255, 255, 255).second, (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(setup->stepMask[1], kStepIcc1);
  // Profile 2 as the profile-1 file serves images; the header says "before the engine".
  engine.properties[1304] = 1;
  engine.properties[1305] = 1;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->icc2, setup->icc1);
  EXPECT_EQ(ClrPrepareImage(setup, &batchState, engine, 4, 4, 24, kRopKindRop3, 0xCC), 0);
  EXPECT_EQ(setup->imageMask, kImageIccBefore);
  // With profile 1 off, profile 2 "as profile 1" has nothing to use.
  engine.properties[1303] = 0;
  ASSERT_EQ(MakeSetup(), 0);
  EXPECT_EQ(setup->icc2, nullptr);
  // Having no profile to use is no failure: the image is prepared with an empty mask.
  EXPECT_EQ(ClrPrepareImage(setup, &batchState, engine, 4, 4, 24, kRopKindRop3, 0xCC), 0);
  EXPECT_EQ(setup->imageMask, 0);
}

TEST_F(ColorProfileWarning, PathThatDoesNotConvertIsUnusable) {
  // A character the ANSI code page lacks would name another file.
  engine.strings[1832] = W("C:\\profiles\\good\u4E00.icc");
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(MakeSetup(), 0);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_EQ(setup->icc1, nullptr);
  std::string ansi;
  EXPECT_TRUE(ClrProfilePathAnsi(W("C:\\profiles\\good.icc"), ansi));
  EXPECT_EQ(ansi, "C:\\profiles\\good.icc");
  // 300 characters exceed MAX_PATH, so this path is refused although each character converts.
  EXPECT_FALSE(ClrProfilePathAnsi(WString(300, u'a').c_str(), ansi));
}

TEST_F(ColorProfileWarning, WarningTextFromTheStringModuleNamesTheFile) {
  std::filesystem::create_directories(m_root.Path() + "/c/res");
  // The machine root keeps drive C: in its c directory, so this copy is the file that the C:\\res
  // path below opens.
  std::filesystem::copy_file(ottest::BinaryDir() + "/sample-package/otstr.dll", m_root.Path() + "/c/res/otstr.dll");
  // Loaded as data, the module gives access to its resources and none of its code runs.
  HMODULE strings = LoadLibraryExW(W("C:\\res\\otstr.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(strings, nullptr);
  ColorSettings settings;
  settings.path[0] = W("C:\\profiles\\absent.icc");
  settings.path[1] = W("second.icc");
  pal::ScriptMessageBoxAnswer(IDOK);
  // OK gives 0 and Cancel gives back the code passed in; that code also selects which of the two
  // paths the text names.
  EXPECT_EQ(ClrWarnIccUnusable(strings, settings, kClrProfile1Unusable), 0);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(ClrWarnIccUnusable(strings, settings, kClrProfile2Unusable), kClrProfile2Unusable);
  const auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, W("Colour profile"));
  // The text shows the file name without its directory.
  EXPECT_EQ(boxes[0].text, W("The ICC profile absent.icc cannot be used.\nPrinting continues without colour correction."));
  EXPECT_NE(boxes[1].text.find(W("second.icc")), WString::npos);
  FreeLibrary(strings);
  // A format that asks for more than the file name is not trusted with one argument.
  EXPECT_TRUE(ClrWarnFormatUsable(W("The profile %1 (100%%) %n")));
  EXPECT_TRUE(ClrWarnFormatUsable(W("%1!s! is unusable")));
  EXPECT_FALSE(ClrWarnFormatUsable(W("%1 and %2")));
  // %10 means insert ten, not insert one followed by a zero.
  EXPECT_FALSE(ClrWarnFormatUsable(W("%10")));
}

}  // namespace
}  // namespace Otrender
