// The finishing preview: the layers its rules choose for the settings
// (bitmap and place), the settings record read from the features, the
// picture's updates, its hiding, and its pixels over the background.

#include "ui/tabs/FinishingBitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/gdi32/raster.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/ToolTip.h"
#include "ui/tabs/FinishingBitmapTT.h"
#include <debugapi.h>

namespace finishingbitmaptest {

using Otpf::FinishingLayer;
using Otpf::FinishingPictureSettings;
using Layers = std::vector<FinishingLayer>;

// Simplex, one page a sheet, portrait, black and white, nothing finished.
FinishingPictureSettings Plain() {
  // Fields not set here keep what the record's own declaration gives them. Each case takes a fresh
  // record from this function and changes only the fields it is about, so a value altered here
  // shifts the expected layers of nearly every test below.
  FinishingPictureSettings s;
  s.orientation = 1;
  s.effectiveOrientation = 1;
  s.duplex = 1;
  s.monochrome = 1;
  s.nup = 1;
  s.imageOrder = 3;
  // The mode packs two counts, one in each byte: the poster cases below use 0x0103 for 1x3 and
  // 0x0202 for 2x2. It adds no layer to the plain sheet, as the first case of the table shows.
  s.posterMode = 0x0404;
  s.posterCropMarks = 1;
  s.bindEdge = 0;
  s.bannerSheet = 2;
  s.zFoldBind = 1;
  return s;
}

// Returns the layers even when the rules report failure, so a test can look at what was gathered
// up to that point. The result of the rules goes to the optional flag; callers that only want the
// layers leave it null.
Layers Build(const FinishingPictureSettings& s, bool rzl = false, bool* built = nullptr) {
  Otpf::CFinishingLayers rules(s, rzl);
  const bool ok = rules.Build();
  if (built != nullptr) *built = ok;
  return rules.Layers();
}

// Text for failure messages, since a layer has no printed form here: the sheet of the first case
// reads "23301@95,15 ".
std::string Show(const Layers& layers) {
  std::string text;
  for (const FinishingLayer& l : layers)
    text += std::to_string(l.id) + "@" + std::to_string(l.x) + "," + std::to_string(l.y) + " ";
  return text;
}

// The icon of portrait orientation, at the first place of the icon column. The landscape cases
// expect 24161 at the same place.
constexpr FinishingLayer kOrientationIcon{24157, 2, 0};
// The second place of the column, 32 below the first. With collate set, 24166 stands there
// instead.
constexpr FinishingLayer kUncollatedIcon{24165, 2, 32};

// Whole lists are compared, so a layer in the wrong order, at the wrong position or too many fails
// a case just as a missing one does.
TEST(FinishingLayersTest, TheEdgeCasesOfTheRulesGiveTheirLayers) {
  struct Case {
    const char* name;
    FinishingPictureSettings settings;
    bool rzl;
    Layers layers;
  };
  std::vector<Case> cases;
  {
    cases.push_back({"simplex 1-up portrait",
                     Plain(),
                     false,
                     {{23301, 95, 15}, {23303, 104, 24}, kOrientationIcon, kUncollatedIcon}});
  }
  {
    // Two changes against the plain sheet: colour adds 23427 at the page's own position 104,24,
    // and collate swaps the icon at 2,32 without moving it.
    FinishingPictureSettings s = Plain();
    s.monochrome = 0;
    s.collate = 1;
    cases.push_back({"colour output marks the page",
                     s,
                     false,
                     {{23301, 95, 15}, {23303, 104, 24}, {23427, 104, 24}, kOrientationIcon, {24166, 2, 32}}});
  }
  {
    // 2-up on landscape paper stands upright; the back side starts at 5.
    FinishingPictureSettings s = Plain();
    s.orientation = 2;
    s.effectiveOrientation = 1;
    s.duplex = 3;
    s.nup = 2;
    // The order has to be set here: with order 0 a 2-up sheet loses its page images, as a later
    // test shows. Order 1 keeps them, here as 23315 at 104,24.
    s.imageOrder = 1;
    cases.push_back(
        {"short-edge duplex landscape 2-up",
         s,
         false,
         {{23301, 95, 15}, {23315, 104, 24}, {23607, 87, 88}, {23800, 87, 104}, {24161, 2, 0}, kUncollatedIcon}});
  }
  {
    // The same with the staple on the far side of the back: D 1.
    FinishingPictureSettings s = Plain();
    s.orientation = 2;
    s.effectiveOrientation = 1;
    s.duplex = 3;
    s.nup = 2;
    s.imageOrder = 1;
    // Only the staple differs from the case before. The two back layers move from y 88 and 104 up
    // to 23 and 15 under other ids, and 23813 is added at 111,108.
    s.stapleCode = 7;
    cases.push_back({"short-edge duplex with the staple on the far side",
                     s,
                     false,
                     {{23301, 95, 15},
                      {23315, 104, 24},
                      {23611, 87, 23},
                      {23801, 87, 15},
                      {23813, 111, 108},
                      {24161, 2, 0},
                      kUncollatedIcon}});
  }
  {
    // One record serves both cases and only the language flag differs. With it, two stacks are
    // expected, the one at 135,42 listed before the one at 100,13; without it, the divide setting
    // adds nothing and a single 23842 remains.
    FinishingPictureSettings s = Plain();
    s.pageLayout = 2;
    s.divide = 1;
    s.nup = 4;
    cases.push_back({"RZL booklet with subsets, 4-up",
                     s,
                     true,
                     {{23846, 135, 42},
                      {23862, 135, 42},
                      {23846, 100, 13},
                      {23862, 100, 13},
                      {23894, 100, 13},
                      kOrientationIcon,
                      kUncollatedIcon}});
    cases.push_back(
        {"the same booklet in another language", s, false, {{23842, 100, 13}, kOrientationIcon, kUncollatedIcon}});
  }
  {
    FinishingPictureSettings s = Plain();
    s.pageLayout = 1;
    s.posterMode = 0x0103;
    cases.push_back({"poster 1x3: the strip, no crop marks",
                     s,
                     false,
                     {{23301, 95, 15}, {23303, 104, 24}, {24022, 93, 14}, kOrientationIcon, kUncollatedIcon}});
    // The record can be reused because the case above holds its own copy. Crop marks are switched
    // on in both cases, yet only 2x2 expects their layer, 24027; here 23992 also replaces the
    // sheet and page layers that 1x3 keeps.
    s.posterMode = 0x0202;
    cases.push_back({"poster 2x2: the sheets and their crop marks",
                     s,
                     false,
                     {{23992, 93, 14}, {24027, 94, 15}, kOrientationIcon, kUncollatedIcon}});
  }
  {
    FinishingPictureSettings s = Plain();
    s.perfectBinding = 1;
    s.bindingPosition = 1;
    s.coverPrinting = 1;
    // The booklet layout is set as well, but the expected list has the binding's layer alone and
    // no booklet layer such as 23842.
    s.pageLayout = 2;
    s.nup = 4;
    cases.push_back({"perfect binding at the top, front cover printed",
                     s,
                     false,
                     {{28702, 83, 27}, kOrientationIcon, kUncollatedIcon}});
  }
  {
    // The cover icon lands at 2,64 because nothing else claims the third place. In the next case
    // 24242 has that place, so icons fill the places in turn and have no fixed ones.
    FinishingPictureSettings s = Plain();
    s.frontCover = 1;
    cases.push_back({"a blank front cover alone: covers row 4",
                     s,
                     false,
                     {{23301, 95, 15}, {23303, 104, 24}, kOrientationIcon, kUncollatedIcon, {24177, 2, 64}}});
  }
  {
    // Six icons show how the places run: down x 2 at y 0, 32, 64 and 96, then on to a second
    // column at x 36, starting again at y 0.
    FinishingPictureSettings s = Plain();
    s.ohpInsert = 1;
    s.ohpPrinted = 1;
    s.separators = 1;
    s.backCover = 1;
    s.frontCover = 1;
    s.printOnFrontCover = 1;
    s.bannerSheet = 1;
    s.headerFooter = 1;
    s.formOverlay = 1;
    s.watermark = 1;
    s.mixedSize = 1;
    s.punchCode = 5;
    s.punchHoles = 2;
    s.foldCode = 5;
    cases.push_back({"every icon",
                     s,
                     false,
                     {{23301, 95, 15},
                      {23303, 104, 24},
                      {23826, 98, 25},
                      kOrientationIcon,
                      kUncollatedIcon,
                      {24242, 2, 64},
                      {24173, 2, 96},
                      {24245, 36, 0},
                      {24255, 36, 32}}});
  }
  // The checks do not stop the loop, so one wrong case does not hide the others; the trace puts
  // the case's name in each failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool built = false;
    const Layers layers = Build(c.settings, c.rzl, &built);
    EXPECT_TRUE(built);
    EXPECT_EQ(layers, c.layers) << Show(layers);
  }
}

// An "ImageOrder" other than a horizontal one on 2-up RZL booklet pages
// fails the booklet: no status icon is drawn after it.
TEST(FinishingLayersTest, AFailedMainGroupDrawsNoStatusIcon) {
  // The flag starts as true, the opposite of what is expected, so the check proves that it was
  // written.
  FinishingPictureSettings s = Plain();
  s.pageLayout = 2;
  s.nup = 2;
  s.imageOrder = 0;
  bool built = true;
  const Layers layers = Build(s, true, &built);
  EXPECT_FALSE(built);
  // 24157 is the lowest id among the status icons expected in these tests, and booklet layers lie
  // below it. The bound would not serve for perfect binding, whose layers start at 28415 here.
  for (const FinishingLayer& layer : layers) EXPECT_LT(layer.id, 24157u) << Show(layers);
  // The same order on a plain 2-up sheet only loses the page images.
  s.pageLayout = 0;
  // The sheet 23301 and both icons remain and only the page layer is gone, so here the rules
  // report success where the booklet reported failure.
  EXPECT_EQ(Build(s, true, &built), (Layers{{23301, 95, 15}, kOrientationIcon, kUncollatedIcon}));
  EXPECT_TRUE(built);
}

TEST(FinishingLayersTest, AnyOtherPageLayoutIsABookletAndPerfectBindingHidesIt) {
  FinishingPictureSettings s = Plain();
  s.pageLayout = 2;
  s.imageRotation = 3;
  const Layers booklet = Build(s);
  // Stops the test on an empty list, since taking the front of an empty vector is undefined.
  ASSERT_FALSE(booklet.empty());
  EXPECT_EQ(booklet.front(), (FinishingLayer{23842, 100, 13}));
  EXPECT_EQ(booklet[1], (FinishingLayer{23850, 104, 22}));  // rotated pages have a picture
  // The rest of the record still asks for the booklet, so the changed first layer comes from the
  // binding alone.
  s.perfectBinding = 1;
  EXPECT_EQ(Build(s).front(), (FinishingLayer{28415, 95, 15}));
}

// The control over the data manager's double.
class FinishingBitmapTest : public ottest::ControlsTest {
 protected:
  // The base fixture is set up first. The picture is a child window whose id, kId, is also the id
  // in both layout items, which is how a control name leads to this window.
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    m_window = CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE, 20, 10, 220, 130, m_page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr);
    // Orientation is the one feature added to the model; the others exist only as option values.
    // The second layout item names a feature that is never added, which the hiding test relies on.
    m_manager.AddFeature("Orientation", {"Portrait", "Landscape"});
    m_data.layout["BMP_T016_FinishingBitmap"] = ottest::LayoutItem{Otpf::LayoutType_Bitmap, "Orientation", kId, 0, {}};
    m_data.layout["BMP_T016_Missing"] = ottest::LayoutItem{Otpf::LayoutType_Bitmap, "NoSuchFeature", kId, 0, {}};
    Set("Orientation", "Portrait");
    Set("Duplex", "None");
    Set("MultipleUp", "None");
    Set("PageLayout", "None");
    Set("ColorSwitch", "Mono");
    Set("Collate", "On");
  }
  // Destroying the page destroys the picture window too, as it is a child of the page.
  void TearDown() override {
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  // Writes straight into the double's option table and tells no control, so a test has to call
  // GatherSettings or Update to see the change.
  void Set(const char* feature, const char* option) { m_manager.options[feature] = option; }

  static constexpr int kId = 1700;
  ottest::FakeDeviceModelMgr m_manager;
  // Declared after the manager whose address it is given, so it is also destroyed before it.
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
};

TEST_F(FinishingBitmapTest, TheRecordFollowsTheFeaturesAndMissingOnesReadAsOtherOptions) {
  Otpf::CFinishingBitmap control(&m_info, &m_data, m_page, "BMP_T016_FinishingBitmap");
  EXPECT_FALSE(control.GatherSettings(nullptr));
  FinishingPictureSettings s;
  ASSERT_TRUE(control.GatherSettings(&s));
  EXPECT_EQ(s.orientation, 1);
  EXPECT_EQ(s.duplex, 1);
  EXPECT_EQ(s.nup, 1);
  EXPECT_EQ(s.monochrome, 1);
  EXPECT_EQ(s.collate, 1u);
  // A feature that is not held has a value of its own, which need not be zero or "off": 6 for the
  // order, and 1 for the separators below, the same as "True".
  EXPECT_EQ(s.imageOrder, 6);      // "ImageOrder" not held
  EXPECT_EQ(s.nupOrientation, 2);  // "NupOrientation" not held
  EXPECT_EQ(s.bannerSheet, 0);
  EXPECT_EQ(s.separators, 1);  // "InsertSeparators" not held
  // The separators' switch spelt as a truth value: "False" is off.
  Set("InsertSeparators", "False");
  ASSERT_TRUE(control.GatherSettings(&s));
  EXPECT_EQ(s.separators, 0);
  Set("InsertSeparators", "True");
  ASSERT_TRUE(control.GatherSettings(&s));
  EXPECT_EQ(s.separators, 1);
  EXPECT_EQ(s.perfectBinding, 0u);
  Set("MultipleUp", "2Up");
  Set("ImageOrder", "Regular_Vert");
  Set("Duplex", "DuplexTumble");
  // One header or footer item is enough: the date alone turns the headerFooter field to 1.
  Set("HFDateToPrint", "On");
  Set("EnablePerfectBinding", "True");
  Set("BindingPosition", "RightBind");
  Set("CoverPaperPrintingOptions", "Both");
  ASSERT_TRUE(control.GatherSettings(&s));
  EXPECT_EQ(s.nup, 2);
  EXPECT_EQ(s.imageOrder, 0);
  EXPECT_EQ(s.duplex, 3);
  EXPECT_EQ(s.headerFooter, 1u);
  EXPECT_EQ(s.bindingPosition, 2);
  EXPECT_EQ(s.coverPrinting, 3);
}

TEST_F(FinishingBitmapTest, AControlWhoseFeatureTheModelLacksIsHidden) {
  Otpf::CFinishingBitmap control(&m_info, &m_data, m_page, "BMP_T016_Missing");
  EXPECT_FALSE(control.Create(nullptr));
  // The window was created visible inside a visible page, so its being hidden now is the work of
  // the failed Create.
  EXPECT_FALSE(IsWindowVisible(m_window));
}

TEST_F(FinishingBitmapTest, AnUnchangedUpdateDoesNotRedrawButMovesTheTips) {
  Otpf::CToolTip tip;
  ASSERT_TRUE(tip.Create(m_page, 0));
  m_data.displayNames["Orientation"] = W("Orientation");
  m_data.displayNames["Orientation.Portrait"] = W("Portrait");
  m_data.displayNames["Collate"] = W("Collate");
  m_data.displayNames["Collate.On"] = W("On");
  m_data.descriptionStrings[26300] = W(": ");
  Set("ImageRotation", "Off");
  Otpf::CFinishingBitmap control(&m_info, &m_data, m_page, "BMP_T016_FinishingBitmap");
  ASSERT_TRUE(control.Create(&tip));
  ASSERT_NE(control.GetTipManager(), nullptr);
  control.Init();
  // Paints whatever is still pending, so that an update region found later can only come from the
  // steps after this one.
  UpdateWindow(m_window);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(m_window, &dirty, FALSE));
  // The picture moves; nothing it shows changes.
  MoveWindow(m_window, 60, 40, 220, 130, FALSE);
  EXPECT_EQ(control.Update(), 1);
  EXPECT_FALSE(GetUpdateRect(m_window, &dirty, FALSE));
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = m_page;
  // The tool tip finds a tool by the window and the id together. This is the second tool, the one
  // over the collate icon.
  info.uId = Otpf::CFinishingBitmapTT::kFirstTool + 1;
  ASSERT_TRUE(SendMessageW(tip.GetWnd(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
  // The rectangle is in the page's coordinates: the picture's new corner 60,40 plus the icon's
  // place 2,32 gives 62,72, and the icon's size of 32 gives 94,104.
  EXPECT_EQ(info.rect.left, 62);
  EXPECT_EQ(info.rect.top, 72);
  EXPECT_EQ(info.rect.right, 94);
  EXPECT_EQ(info.rect.bottom, 104);
  // A setting the picture does not show still redraws it.
  Set("Divide", "AutoSubsets");
  // Setting the option invalidates nothing by itself; the redraw is asked for when Update reads
  // the settings again.
  control.Update();
  EXPECT_TRUE(GetUpdateRect(m_window, &dirty, FALSE));
}

// The picture's own pixels over the layout module's background 24257.
class FinishingPictureTest : public FinishingBitmapTest {
 protected:
  // Names the test module as the resource list for whatever it is asked, so the control looks for
  // its bitmaps there.
  class LayoutDataMgr : public ottest::ControlsDataMgr {
   public:
    using ControlsDataMgr::ControlsDataMgr;
    bool GetResourceDlls(const std::string&, WString& list) override {
      list = W("otdlgtest.dll");
      return true;
    }
  };
  void SetUp() override {
    FinishingBitmapTest::SetUp();
    // Loaded as a data file, the module offers its resources and none of its code runs. A failed
    // load leaves null, which the test asserts against and TearDown allows for.
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    m_layoutData.resourceModule = m_module;
    // Taken over after the base SetUp, which is what fills the layout.
    m_layoutData.layout = m_data.layout;
  }
  void TearDown() override {
    if (m_module != nullptr) FreeLibrary(m_module);
    FinishingBitmapTest::TearDown();
  }
  // A layer no module holds, then bitmap 23301: green with a magenta top half.
  class OneLayer : public Otpf::CFinishingBitmap {
   public:
    using CFinishingBitmap::CFinishingBitmap;
    // Puts two fixed layers in place of the rules. The one that cannot be loaded comes first, so
    // the test also shows that a failure does not stop the layers after it.
    bool BuildPicture() override {
      m_layers.push_back(std::make_unique<Layer>(Layer{23999, 60, 20, 1}));
      m_layers.push_back(std::make_unique<Layer>(Layer{23301, 10, 20, 1}));
      return true;
    }
  };
  LayoutDataMgr m_layoutData{&m_manager};
  HMODULE m_module = nullptr;
};

TEST_F(FinishingPictureTest, ALayersMagentaShowsTheBackgroundPattern) {
  ASSERT_NE(m_module, nullptr);
  // Drops earlier notes, so the message searched for at the end must come from this control.
  pal::ClearDebugOutput();
  OneLayer control(&m_info, &m_layoutData, m_page, "BMP_T016_FinishingBitmap");
  control.Create(nullptr);
  control.Init();
  // Paints before the call returns; the raster read next is that of the last paint.
  RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pal::Raster raster;
  ASSERT_TRUE(pal::LastPaintRaster(m_window, raster));
  RECT client{};
  GetClientRect(m_window, &client);
  ASSERT_EQ(raster.width, client.right);
  constexpr COLORREF kYellow = RGB(255, 255, 0);
  constexpr COLORREF kCyan = RGB(0, 255, 255);
  constexpr COLORREF kGreen = RGB(0, 160, 0);
  // Outside the layer: the checker from the picture's origin.
  EXPECT_EQ(raster.At(0, 0), kYellow);
  EXPECT_EQ(raster.At(1, 0), kCyan);
  EXPECT_EQ(raster.At(100, 100), kYellow);
  // The layer's magenta top half shows the checker, its green half itself.
  EXPECT_EQ(raster.At(20, 24), kYellow);
  EXPECT_EQ(raster.At(21, 24), kCyan);
  EXPECT_EQ(raster.At(20, 44), kGreen);
  // The list holds 23301 alone: a layer without a bitmap is not placed at all.
  EXPECT_EQ(pal::LastPaintPlacements(m_window), (std::vector<pal::PlacedBitmap>{{23301, 10, 20}}));
  // The missing layer is noted and left out.
  bool noted = false;
  for (const WString& line : pal::DebugOutput()) noted = noted || line.find(u"no bitmap 23999") != WString::npos;
  EXPECT_TRUE(noted);
}

}  // namespace finishingbitmaptest
