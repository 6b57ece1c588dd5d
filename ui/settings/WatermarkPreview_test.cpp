// The watermark preview: the printable area of both cores' papers, where
// the page sits in the control, the offsets a drag writes at several
// sizes of the preview, and the control itself over a table model: the
// page it paints, a paper without an extent, and the drag.

#include "ui/settings/WatermarkPreview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pal/gdi32/raster.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/manager/DataMgrImpl.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"
#include "ui/settings/WatermarkEditor.h"

namespace previewtest {

// A4 as the sample descriptions measure it, with the printable origin of
// 200/1200 inch on each side.
constexpr SIZE kA4{210000, 297000};
constexpr RECT kA4Printable{4233, 4233, 205767, 292767};

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The Unidrv papers lose their printable origin on every side; PostScript
// papers give their imageable area, measured up from the lower left corner.
class PreviewPaperTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void TearDown() override {
    CloseManager();
    ottest::MachineRootTest::TearDown();
  }
};

TEST_F(PreviewPaperTest, ThePrintableAreaOfBothCores) {
  struct Row {
    const WCHAR* driver;
    bool postScript;
    const char* paper;
    bool read;
    SIZE size;
    RECT printable;
  };
  const Row rows[] = {
      // The Unidrv sizes are the description's 1/1200 inch.
      {ottest::kSampleDriver, false, "A4", true, {209994, 296989}, {4233, 4233, 205761, 292756}},
      {ottest::kSampleDriver, false, "A3", true, {296989, 420010}, {4233, 4233, 292756, 415777}},
      {ottest::kSampleDriver, false, "Nonesuch", false, {}, {}},
      {ottest::kSampleDriver, false, "", false, {}, {}},
      {ottest::kSamplePsDriver, true, "A4", true, kA4, kA4Printable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.postScript ? "PostScript " : "Unidrv ") + row.paper);
    ASSERT_NO_FATAL_FAILURE(OpenManager(row.driver, row.postScript));
    Otpf::CDataMgr data;
    data.SetDeviceModelMgr(&Mgr());
    SIZE size{};
    RECT printable{};
    ASSERT_EQ(Otpf::GetPreviewPrintableArea(data, row.paper, size, printable), row.read);
    if (!row.read) continue;
    // A point's rounding apart.
    EXPECT_NEAR(size.cx, row.size.cx, 1);
    EXPECT_NEAR(size.cy, row.size.cy, 1);
    EXPECT_NEAR(printable.left, row.printable.left, 1) << Describe(printable);
    EXPECT_NEAR(printable.top, row.printable.top, 1) << Describe(printable);
    EXPECT_NEAR(printable.right, row.printable.right, 1) << Describe(printable);
    EXPECT_NEAR(printable.bottom, row.printable.bottom, 1) << Describe(printable);
  }
}

// A paper the description gives no extent draws no page: nothing is
// divided by its sides.
TEST(PreviewPaperDouble, APaperWithoutAnExtentHasNoPrintableArea) {
  ottest::FakeDeviceModelMgr manager;
  ottest::ControlsDataMgr data(&manager);
  manager.options["PDLKind"] = "RZL";
  const std::vector<std::vector<std::string>> dimensions = {{"0", "0"}, {"0", "297000"}, {"210000", "-1"}, {"210000"}};
  for (const std::vector<std::string>& dimension : dimensions) {
    manager.optionAttributes[{"PaperSize", "Odd", "PaperDimension"}] = dimension;
    SIZE size{};
    RECT printable{};
    EXPECT_FALSE(Otpf::GetPreviewPrintableArea(data, "Odd", size, printable)) << dimension.size();
  }
  manager.optionAttributes[{"PaperSize", "Odd", "PaperDimension"}] = {"100000", "100000"};
  manager.optionAttributes[{"PaperSize", "Odd", "*PrintableOrigin:"}] = {"(1200,600)"};
  SIZE size{};
  RECT printable{};
  ASSERT_TRUE(Otpf::GetPreviewPrintableArea(data, "Odd", size, printable));
  EXPECT_EQ(Describe(printable), "25400,12700,74600,87300");
}

TEST(PreviewLayout, ThePageSitsInTheControlByItsOrientation) {
  struct Row {
    const char* what;
    SIZE client;
    SIZE paper;
    RECT printable;
    bool landscape;
    bool laid;
    RECT page;
    SIZE pixels;
    RECT printablePixels;
    LONG marginX;
    LONG marginY;
  };
  const Row rows[] = {
      {"portrait", {200, 250}, kA4, kA4Printable, false, true, {15, 5, 184, 245}, {794, 1123}, {16, 16, 778, 1107}, 3,
       3},
      {"landscape", {200, 250}, kA4, kA4Printable, true, true, {5, 58, 195, 192}, {1123, 794}, {16, 16, 1107, 778}, 3,
       3},
      {"measured wide, shown portrait", {200, 250}, {297000, 210000}, {4233, 4233, 292767, 205767}, false, true,
       {15, 5, 184, 245}, {794, 1123}, {16, 16, 778, 1107}, 3, 3},
      {"a larger control", {400, 490}, kA4, kA4Printable, false, true, {30, 5, 369, 485}, {794, 1123},
       {16, 16, 778, 1107}, 7, 7},
      {"no width", {200, 250}, {0, 297000}, kA4Printable, false, false, {}, {}, {}, 0, 0},
      {"no length", {200, 250}, {210000, 0}, kA4Printable, true, false, {}, {}, {}, 0, 0},
      {"a control smaller than its border", {8, 8}, kA4, kA4Printable, false, false, {}, {}, {}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Otpf::PreviewPage page;
    ASSERT_EQ(Otpf::LayOutPreviewPage(row.client, row.paper, row.printable, row.landscape, 96, 96, page), row.laid);
    if (!row.laid) continue;
    EXPECT_EQ(Describe(page.page), Describe(row.page));
    EXPECT_EQ(page.pagePixels.cx, row.pixels.cx);
    EXPECT_EQ(page.pagePixels.cy, row.pixels.cy);
    EXPECT_EQ(Describe(page.printable), Describe(row.printablePixels));
    EXPECT_EQ(page.marginX, row.marginX);
    EXPECT_EQ(page.marginY, row.marginY);
  }
  Otpf::PreviewPage page;
  EXPECT_FALSE(Otpf::LayOutPreviewPage({200, 250}, kA4, kA4Printable, false, 0, 96, page));
}

// The offsets that put the watermark's centre under the cursor, by the
// column and row of its position, at two sizes of the same page in the
// control: the same cursor moves half as far on the larger one.
TEST(PreviewDrag, TheOffsetsFollowTheCursorByPosition) {
  struct Row {
    const char* what;
    POINT cursor;
    SIZE control;
    RECT margins;
    int position;
    double horizontal;
    double vertical;
  };
  const SIZE printable{762, 1091};
  const SIZE extent{100, 40};
  const Row rows[] = {
      {"centre, 20 right", {20, 0}, {169, 240}, {}, 4, 90.177, 0},
      {"centre, 20 right at twice the size", {20, 0}, {338, 480}, {}, 4, 45.089, 0},
      {"centre, 30 up", {0, 30}, {169, 240}, {}, 4, 0, 136.375},
      {"left top at the centre", {0, 0}, {169, 240}, {}, 0, 331, -525.5},
      {"right bottom at the centre", {0, 0}, {169, 240}, {}, 8, -331, 525.5},
      {"centre with margins", {0, 0}, {169, 240}, {10, 20, 30, 40}, 4, 20, -20},
      {"right top with margins", {0, 0}, {169, 240}, {10, 20, 30, 40}, 2, -301, -505.5},
      {"left bottom with margins", {0, 0}, {169, 240}, {10, 20, 30, 40}, 6, 321, 485.5},
      {"a position out of range counts as the centre", {20, 0}, {169, 240}, {}, 12, 90.177, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Otpf::PreviewOffsets offsets =
        Otpf::ComputePreviewOffsets(row.cursor, printable, row.control, extent, row.margins, row.position);
    EXPECT_NEAR(offsets.horizontal, row.horizontal, 0.001);
    EXPECT_NEAR(offsets.vertical, row.vertical, 0.001);
  }
}

TEST(PreviewDrag, OffsetsAreStoredInWholeMillimetresAndShownInTheUnits) {
  EXPECT_NEAR(Otpf::PreviewPixelsToMillimetres(90.177, 96), 23.859, 0.001);
  EXPECT_NEAR(Otpf::PreviewPixelsToMillimetres(9.0177, 9.6), 23.859, 0.001);  // a tenth of the page
  struct Rounding {
    double millimetres;
    LONG whole;
  };
  for (const Rounding& r : {Rounding{23.859, 24}, Rounding{2.5, 3}, Rounding{-2.5, -3}, Rounding{-2.4, -2},
                            Rounding{0.49, 0}})
    EXPECT_EQ(Otpf::PreviewRoundMillimetres(r.millimetres), r.whole) << r.millimetres;
  struct Shown {
    double millimetres;
    const char* units;
    const char* text;
  };
  for (const Shown& s : {Shown{23.859, "Millimeter", "24"}, Shown{23.859, "Inches", "0.9"}, Shown{23.859, "", "23.9"},
                         Shown{-36.08, "Millimeter", "-36"}, Shown{1234567890.0, "Millimeter", "123456789"}})
    EXPECT_EQ(Otpf::FormatPreviewOffset(s.millimetres, s.units), s.text) << s.millimetres << " " << s.units;
}

// The control over a table model: A4 with the sample's printable origin,
// no watermark record the painter can read (the drag then takes the centre
// position and no extent).
constexpr int kPreviewId = 7321;
constexpr COLORREF kPaperWhite = RGB(255, 255, 255);

class PreviewControlTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = W("PreviewTestPage");
    RegisterClassExW(&wc);
    m_page = CreateWindowExW(0, W("PreviewTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
    for (const int id : {Otpf::kEditorHorizontalItem, Otpf::kEditorVerticalItem})
      CreateWindowExW(0, W("Edit"), W(""), WS_CHILD | WS_VISIBLE, 250, id == Otpf::kEditorHorizontalItem ? 10 : 40, 60,
                      20, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    m_window = CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 200, 250, m_page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewId)), nullptr, nullptr);
    m_info.permission = true;
    m_manager.AddFeature("wmName", {});
    m_manager.options["wmName"] = "Mine";
    m_manager.options["wmPreviewPaperSize"] = "A4";
    m_manager.options["wmPreviewOrientation"] = "Portrait";
    m_manager.options["wmRepeatOnWholePage"] = "Off";
    m_manager.options["PDLKind"] = "RZL";
    m_manager.options["Units"] = "Millimeter";
    m_manager.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
    m_manager.optionAttributes[{"PaperSize", "A4", "*PrintableOrigin:"}] = {"(200,200)"};
    m_data.layout["BMP_D026_wmPreviewBitmap"] = ottest::LayoutItem{Otpf::LayoutType_Bitmap, "wmName", kPreviewId, 0, {}};
    Otpf::BitmapJustChosen() = false;
  }
  void TearDown() override {
    m_control.reset();
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  Otpf::CBitmapCtrl_WatermarkPreview& Make() {
    m_control = std::make_unique<Otpf::CBitmapCtrl_WatermarkPreview>(&m_info, &m_data, m_page,
                                                                       "BMP_D026_wmPreviewBitmap");
    m_control->Create(nullptr);
    m_control->Init();
    return *m_control;
  }
  // The picture a paint leaves; empty when it drew nothing.
  pal::Raster Painted() {
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pal::Raster raster;
    if (!pal::LastPaintRaster(m_window, raster)) raster = pal::Raster{};
    return raster;
  }
  void Mouse(UINT message, LONG x, LONG y) {
    SendMessageW(m_window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }
  std::string Text(int id) {
    WCHAR text[32] = {};
    GetDlgItemTextW(m_page, id, text, 32);
    return pal::utf::ToUtf8(text);
  }
  LONG Number(const char* feature) {
    const auto it = m_data.numbers.find(feature);
    return it != m_data.numbers.end() ? it->second : -99999;
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
  std::unique_ptr<Otpf::CBitmapCtrl_WatermarkPreview> m_control;
};

// The page of the preview paper, in portrait or landscape, with its shadow
// to the right and below; a paper without an extent paints nothing.
TEST_F(PreviewControlTest, ThePreviewPaintsThePaperItsSettingsName) {
  Otpf::CBitmapCtrl_WatermarkPreview& preview = Make();
  pal::Raster raster = Painted();
  ASSERT_EQ(raster.width, 200);
  EXPECT_EQ(Describe(preview.GetPage().page), "15,5,184,245");
  EXPECT_EQ(raster.At(20, 10), kPaperWhite);
  EXPECT_EQ(raster.At(183, 244), kPaperWhite);
  EXPECT_EQ(raster.At(186, 247), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(raster.At(5, 5), GetSysColor(COLOR_BTNFACE));

  m_manager.options["wmPreviewOrientation"] = "Landscape";
  raster = Painted();
  EXPECT_EQ(Describe(preview.GetPage().page), "5,58,195,192");
  EXPECT_EQ(raster.At(20, 10), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(raster.At(20, 60), kPaperWhite);

  m_manager.options["wmPreviewPaperSize"] = "Odd";
  m_manager.optionAttributes[{"PaperSize", "Odd", "PaperDimension"}] = {"0", "0"};
  EXPECT_EQ(Painted().width, 0) << "a paper without an extent draws nothing";
  EXPECT_FALSE(preview.PreparePage());
  // Nor does the mouse divide by it.
  Mouse(WM_LBUTTONDOWN, 100, 125);
  Mouse(WM_LBUTTONUP, 100, 125);
  EXPECT_EQ(Number("wmHorizontal"), -99999);
}

// A press puts the watermark's centre under the cursor and a move follows
// it: whole millimetres, stored in tenths, shown in the editor's boxes; the
// button's release asks for one refresh. A press outside the page, and any
// press while the watermark repeats over the page, change nothing.
TEST_F(PreviewControlTest, ADragWritesTheOffsetsWhereTheCursorIs) {
  Make();
  Painted();
  // The page's centre is (99, 125); 20 pixels of the control are 762 / 169
  // times as many of the page, 23.9 mm.
  Mouse(WM_LBUTTONDOWN, 119, 125);
  EXPECT_EQ(Number("wmHorizontal"), 240);
  EXPECT_EQ(Number("wmVertical"), 0);
  EXPECT_EQ(Text(Otpf::kEditorHorizontalItem), "24");
  EXPECT_EQ(GetCapture(), m_window);
  EXPECT_TRUE(m_control->IsDragging());
  // 30 up: 1091 / 240 times, 36.1 mm.
  Mouse(WM_MOUSEMOVE, 99, 95);
  EXPECT_EQ(Number("wmHorizontal"), 0);
  EXPECT_EQ(Number("wmVertical"), 360);
  EXPECT_EQ(Text(Otpf::kEditorVerticalItem), "36");
  MSG msg;
  while (PeekMessageW(&msg, m_page, Otpf::kMsgUpdate, Otpf::kMsgUpdate, PM_REMOVE)) {
  }
  Mouse(WM_LBUTTONUP, 99, 95);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(m_control->IsDragging());
  EXPECT_TRUE(PeekMessageW(&msg, m_page, Otpf::kMsgUpdate, Otpf::kMsgUpdate, PM_REMOVE));
  // Past the page's printable edge the watermark stays on it.
  Mouse(WM_LBUTTONDOWN, 99, 125);
  Mouse(WM_MOUSEMOVE, 400, 125);
  EXPECT_EQ(Number("wmHorizontal"), 980);  // the area's right edge, 82 pixels right
  Mouse(WM_LBUTTONUP, 400, 125);

  struct Row {
    const char* what;
    const char* repeat;
    bool justChosen;
    POINT press;
    bool move;  // a move inside the page follows with the button held
  };
  const Row rows[] = {
      {"a press outside the page", "Off", false, {5, 5}, true},
      {"a repeated watermark", "On", false, {119, 125}, true},
      {"the click that closed the bitmap dialog", "Off", true, {119, 125}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    m_data.numbers.erase("wmHorizontal");
    m_data.numbers.erase("wmVertical");
    m_manager.options["wmRepeatOnWholePage"] = row.repeat;
    Otpf::BitmapJustChosen() = row.justChosen;
    Mouse(WM_LBUTTONDOWN, row.press.x, row.press.y);
    if (row.move) Mouse(WM_MOUSEMOVE, 150, 150);
    EXPECT_EQ(Number("wmHorizontal"), -99999);
    EXPECT_EQ(Number("wmVertical"), -99999);
    EXPECT_FALSE(Otpf::BitmapJustChosen());
    Mouse(WM_LBUTTONUP, 150, 150);
  }
  // Only that one click is ignored.
  Mouse(WM_LBUTTONDOWN, 119, 125);
  EXPECT_EQ(Number("wmHorizontal"), 240);
  Mouse(WM_LBUTTONUP, 119, 125);
}

// The user's margins (tenths of a millimetre from the paper's edge) narrow
// the area the watermark may be dragged in, and shift the centre it is
// measured from.
TEST_F(PreviewControlTest, TheUsersMarginsNarrowTheArea) {
  Make();
  Painted();
  m_manager.options["SpecifyMargins"] = "On";
  m_manager.options["SpecifyMarginsPaperSize"] = "Off";
  m_data.numbers["Margins_Left"] = 200;  // 60 page pixels inside the printable edge, 13 of the control
  Mouse(WM_LBUTTONDOWN, 23, 125);
  EXPECT_EQ(Number("wmHorizontal"), -99999) << "a press in the margin";
  Mouse(WM_LBUTTONUP, 23, 125);
  // On the margin's edge: 68 pixels left of the centre, 306.6 of the page,
  // and the 60 of the margin.
  Mouse(WM_LBUTTONDOWN, 31, 125);
  EXPECT_EQ(Number("wmHorizontal"), -970);
  Mouse(WM_LBUTTONUP, 31, 125);
  m_manager.options["SpecifyMargins"] = "Off";
  m_data.numbers.erase("wmHorizontal");
  Mouse(WM_LBUTTONDOWN, 23, 125);
  EXPECT_EQ(Number("wmHorizontal"), -910) << "without margins";  // 76 pixels left: 342.7 of the page
  Mouse(WM_LBUTTONUP, 23, 125);
}

}  // namespace previewtest
