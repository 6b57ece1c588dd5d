// The colour engine through its fake modules (testdata/colorengine): bound
// by name, handed one batch of a page's deferred images, released.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "render/output/color/ColorDetect.h"
#include "render/output/color/ColorSetup.h"
#include "render/output/raster/RasterBlit.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace Otrender {
namespace {

// Copies the fakes into the machine root under C:\zie: the interface
// module under its own name, the engine as otzie.dll.
void CopyEngineModules(const std::string& root, const std::string& interfaceFile) {
  const std::string from = ottest::BinaryDir() + "/testdata/modules/";
  std::filesystem::create_directories(root + "/c/zie");
  // Overwriting is needed because one test can bind more than once, and the engine file is then
  // already in place.
  for (const std::string& file : {interfaceFile, std::string("libotzie.so")})
    std::filesystem::copy_file(from + file, root + "/c/zie/" + file, std::filesystem::copy_options::overwrite_existing);
}

// The double whose deferred images are converted by the colour set-up when
// they are flushed, as the engine does.
class ColorEngineDouble : public ottest::OutputEngineDouble {
 public:
  int RasFlushPendingImages(int flag) override {
    ++flushes;
    // The flag goes on as the batch argument, so a flush with 0 converts without the engine.
    const int rc = Otrender::ClrConvertPendingImages(setup, &list, *this, &content, flag);
    // The count is taken before the list is emptied; afterwards it would no longer tell how many
    // images the flush had covered.
    flushedImages.push_back(list.count);
    flushResults.push_back(rc);
    RasDropAllPendingImages(list);
    // The conversion's own code is kept in flushResults, since the caller learns success or -1 and
    // nothing finer.
    return rc == 0 ? 0 : -1;
  }
  ColorSetup* setup = nullptr;
  PendingImageList list;
  int32_t content = kContentUntested;
  int flushes = 0;
  std::vector<int32_t> flushedImages;
  std::vector<int> flushResults;
};

class ColorEngineBatch : public ottest::MachineRootTest {
 protected:
  void SetUp() override { Bind("otzieif"); }
  void TearDown() override {
    // The setup goes first and takes the engine with it; the images still waiting are then dropped
    // unconverted.
    ClrRelease(&engine.setup);
    RasDropAllPendingImages(engine.list);
  }
  void Bind(const std::string& interfaceName, const WString& engineName = W("otzie")) {
    // SetUp has already bound one setup, and ClrSetupJob overwrites the pointer without freeing
    // what it held, so the old one is released here.
    ClrRelease(&engine.setup);
    CopyEngineModules(m_root.Path(), "lib" + interfaceName + ".so");
    // The seven numbers ClrReadSettings asks for first. 291 at 1 requests the engine, and the
    // zeros leave out matrix, tone and profiles, so a changed pixel is the engine's doing.
    engine.properties = {{270, 2}, {1314, 0}, {273, 0}, {286, 0}, {1326, 0}, {1327, 0}, {291, 1}};
    engine.device.colorModulePaths = {{4, W("C:\\zie\\") + WString(interfaceName.begin(), interfaceName.end()) + W(".dll")},
                               {1, W("C:\\zie\\") + engineName + W(".dll")}};
    ASSERT_EQ(ClrSetupJob(&engine.setup, engine, nullptr), 0);
    // The module stays loaded even when an entry point is missing, so this holds for the short
    // interface too.
    ASSERT_NE(engine.setup->engineModule, nullptr);
    Fake("reset", 0);
  }
  void Fake(const char* key, long long value) {
    // Looked up on each call because Bind may have replaced the module. A failed ASSERT leaves
    // this helper, not the test that called it.
    auto set = reinterpret_cast<void (*)(const char*, long long)>(GetProcAddress(engine.setup->engineModule, "ZieFake_TestSet"));
    ASSERT_NE(set, nullptr);
    set(key, value);
  }
  std::string Calls(int path = 0) {
    auto calls =
        reinterpret_cast<int (*)(char*, int, int)>(GetProcAddress(engine.setup->engineModule, "ZieFake_TestCalls"));
    // An ASSERT needs a function returning void, so a missing export shows up as a text that
    // matches no expectation.
    if (!calls) return "?";
    char text[512];
    calls(text, sizeof text, path);
    return text;
  }
  // Prepares an image as the raster path does and, when the batch takes it, defers it.
  void Draw(uint16_t width, uint16_t height, BYTE value) {
    // A flush happens inside this call, before the new image is queued, so it covers the images
    // drawn earlier.
    ASSERT_EQ(ClrPrepareImage(engine.setup, &engine.list.batch, engine, width, height, 24, kRopKindRop3, 0xCC), 0);
    // Without the batch bit there is no engine to wait for, and the image is not deferred.
    if (!(engine.setup->imageMask & kImageEngineBatch)) return;
    RzlImageHeader header;
    header.width = width;
    header.height = height;
    header.colorSpace = 4;
    // Exactly three bytes a pixel; an image with fewer would be passed over by the conversion.
    header.dataBytes = uint32_t(width) * height * 3;
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, header.dataBytes);
    ASSERT_NE(data, nullptr);
    BYTE* locked = static_cast<BYTE*>(GlobalLock(data));
    std::memset(locked, value, header.dataBytes);
    CLIPOBJ clip{};
    clip.iDComplexity = DC_TRIVIAL;
    ASSERT_EQ(RasQueueImage(engine.list, &clip, RECTL{0, 0, width, height}, header, &data, &locked), 0);
  }
  BYTE FirstByte(const PendingImage* node) {
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(node->data));
    const BYTE b = bytes[0];
    // The byte is copied out first, as the pointer must not be used after the unlock.
    GlobalUnlock(node->data);
    return b;
  }
  ColorEngineDouble engine;
};

TEST_F(ColorEngineBatch, ThreeSameSizeImagesFormOneBatchAndAFourthFlushesThem) {
  EXPECT_NE(engine.setup->engine, 0u);
  EXPECT_EQ(Calls(1), "C:\\zie\\otzie.dll");
  Draw(40, 20, 10);
  Draw(40, 20, 20);
  Draw(40, 20, 30);
  EXPECT_EQ(engine.list.count, 3);
  ASSERT_EQ(engine.flushedImages, (std::vector<int32_t>{0}));  // the first image opened the batch
  // 12x7 shares neither side with 40x20, so it opens a new batch: the three waiting images are
  // flushed and this one starts the next list.
  Draw(12, 7, 40);
  ASSERT_EQ(engine.flushedImages, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(engine.flushResults.back(), 0);
  EXPECT_EQ(Calls(), "begin:1 param:40x20 param:40x20 param:40x20 end convert:40x20 convert:40x20 "
                     "convert:40x20 delete ");
  EXPECT_EQ(engine.list.count, 1);
}

TEST_F(ColorEngineBatch, ConvertedImagesCarryTheEnginesTransform) {
  Draw(4, 2, 10);
  Draw(4, 2, 20);
  ASSERT_EQ(ClrConvertPendingImages(engine.setup, &engine.list, engine, &engine.content, 1), 0);
  // The fake inverts: 255 - 10 = 245 and 255 - 20 = 235.
  EXPECT_EQ(FirstByte(engine.list.first), 245);
  EXPECT_EQ(FirstByte(engine.list.last), 235);
  // Without the batch flag the engine is left out.
  Fake("reset", 0);
  // A second engine run would turn 245 back into 10, so the unchanged byte shows that it was left
  // out.
  ASSERT_EQ(ClrConvertPendingImages(engine.setup, &engine.list, engine, &engine.content, 0), 0);
  EXPECT_EQ(FirstByte(engine.list.first), 245);
  EXPECT_EQ(Calls(), "");
}

TEST_F(ColorEngineBatch, EngineAnswersAndFailures) {
  struct Case {
    const char* name;
    const char* key;
    int value;
    int result;
    BYTE first;
    const char* calls;
  } cases[] = {
      {"needs no conversion", "endAnswer", 1, 0, 10, "begin:1 param:4x2 param:4x2 end delete "},
      {"end fails", "endAnswer", 2, kClrEngineFailed, 10, "begin:1 param:4x2 param:4x2 end delete "},
      {"second image refused", "failParam", 2, kClrEngineFailed, 10, "begin:1 param:4x2 param:4x2 delete "},
      {"conversion fails", "failConvert", 1, kClrEngineFailed, 10, "begin:1 param:4x2 param:4x2 end convert:4x2 delete "},
      {"begin fails", "failBegin", 1, kClrEngineFailed, 10, "begin:1 "},
  };
  for (const Case& c : cases) {
    RasDropAllPendingImages(engine.list);
    Draw(4, 2, 10);
    Draw(4, 2, 20);
    // Reset after the draws, so that the call list holds the conversion alone.
    Fake("reset", 0);
    Fake(c.key, c.value);
    engine.setup->imageMask |= kImageEngineBatch;
    EXPECT_EQ(ClrConvertPendingImages(engine.setup, &engine.list, engine, &engine.content, 1), c.result) << c.name;
    EXPECT_EQ(FirstByte(engine.list.first), c.first) << c.name;
    EXPECT_EQ(Calls(), c.calls) << c.name;
  }
}

TEST_F(ColorEngineBatch, ReleaseEndsTheEngine) {
  Fake("reset", 0);
  // The address is fetched now because the setup that holds the module is gone after the release.
  auto calls = reinterpret_cast<int (*)(char*, int, int)>(GetProcAddress(engine.setup->engineModule, "ZieFake_TestCalls"));
  // Keep the module loaded past the release to read what it saw.
  HMODULE keep = LoadLibraryW(W("C:\\zie\\otzieif.dll"));
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(ClrRelease(&engine.setup), 0);
  EXPECT_EQ(engine.setup, nullptr);
  char text[128];
  calls(text, sizeof text, 0);
  // The parameters go before the engine handle, in the order UnbindEngine calls them.
  EXPECT_STREQ(text, "delete free ");
  FreeLibrary(keep);
}

TEST_F(ColorEngineBatch, MissingEntryPointOrEngineLeavesNoHandleAndNoError) {
  Bind("otzieifshort");
  EXPECT_EQ(engine.setup->engine, 0u);
  // With the handle at 0 the image is prepared without being classified, so it gets no batch bit.
  Draw(4, 2, 10);
  EXPECT_EQ(engine.list.count, 0);  // nothing waits for an engine that is not there
  Bind("otzieif", W("absent"));
  EXPECT_EQ(engine.setup->engine, 0u);
  // The interface was complete and was asked for the engine by path; it answered with no handle,
  // and the set-up still succeeded.
  EXPECT_EQ(Calls(1), "C:\\zie\\absent.dll");
  engine.device.colorModulePaths.clear();
  ClrRelease(&engine.setup);
  ASSERT_EQ(ClrSetupJob(&engine.setup, engine, nullptr), 0);
  EXPECT_EQ(engine.setup->engineModule, nullptr);
}

}  // namespace
}  // namespace Otrender
