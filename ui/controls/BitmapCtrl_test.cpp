// Picture controls: the bitmap a feature's option names, stretched to the
// screen's dpi and growing its window; layers composed through their
// magenta; the clickable kinds' clicks and double clicks.

#include "ui/controls/BitmapCtrl.h"

#include <gtest/gtest.h>

#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/raster.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"

namespace bitmaptest {

// The layout items and the child window from MakeWindow carry the same id, which ties a control
// made by layout name to its window.
constexpr int kPictureId = 1600;
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// "Layout" and "String" modules, which FindModule answers with the test's module.
class PictureDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  // Each module list asked for is this one resource library, so bitmap ids such as 3101 are looked
  // up there.
  bool GetResourceDlls(const std::string&, WString& list) override {
    list = W("otdlgtest.dll");
    return true;
  }
};

// An action picture that notes the dialogs it opens.
class NotingActionBitmap : public Otpf::CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  // Returning at once keeps the click test from running a real modal dialog, which would wait for
  // a user.
  LRESULT OpenDialog(const std::string& name) override {
    opened.push_back(name);
    return 0;
  }
  std::vector<std::string> opened;
};

class BitmapCtrlTest : public ottest::ControlsTest {
 protected:
  // The page has to exist before MakeWindow can hang a child on it. The library is loaded as a
  // data file, so only its resources are used and none of its code runs.
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = W("BitmapTestPage");
    RegisterClassExW(&wc);
    m_page = CreateWindowExW(0, W("BitmapTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    m_info.permission = true;
    m_manager.AddFeature("Pic", {"One", "Two", "Three", "Four"});
    m_data.layout["BMP_T003_Pic"] = ottest::LayoutItem{Otpf::LayoutType_Bitmap, "Pic", kPictureId, 0, {}};
    m_data.layout["BMP_T003_Click"] = ottest::LayoutItem{Otpf::LayoutType_ClickBitmap, "Pic", kPictureId, 0, {}};
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    m_data.resourceModule = m_module;
  }
  // The dpi goes back to 96 because the tests that raise it would otherwise leave it raised for
  // later ones. Destroying the page also destroys its child window, and the data manager drops the
  // module handle before the library is freed.
  void TearDown() override {
    pal::SetDisplayDpi(96, 96);
    DestroyWindow(m_page);
    m_data.resourceModule = nullptr;
    if (m_module != nullptr) FreeLibrary(m_module);
    ottest::ControlsTest::TearDown();
  }
  // Call this before Make, so that the control finds a window when it is created. The size given
  // here is what the tests compare with the picture's size to see whether the window grew.
  HWND MakeWindow(int width, int height) {
    m_window = CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, width, height, m_page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPictureId)), nullptr, nullptr);
    return m_window;
  }
  // Create has to come before Init, as in the dialogs' own use: the first binds the control to its
  // window and the second fills it. The name defaults to the plain picture; the clickable kinds
  // pass "BMP_T003_Click".
  template <class Control>
  std::unique_ptr<Control> Make(const char* name = "BMP_T003_Pic") {
    auto control = std::make_unique<Control>(&m_info, &m_data, m_page, name);
    control->Create(nullptr);
    control->Init();
    return control;
  }
  SIZE WindowSize() {
    RECT rect{};
    GetWindowRect(m_window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }
  // Returns what the last paint left behind and draws nothing itself, so call Paint first.
  pal::Raster Painted() {
    pal::Raster raster;
    pal::LastPaintRaster(m_window, raster);
    return raster;
  }
  // RDW_UPDATENOW has the window painted before the call returns, so the raster can be read
  // straight afterwards.
  void Paint() { RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
  // Counting also removes the messages. Tests therefore call it once before a click, to drop what
  // creating the control may have posted, and once after it.
  int PostedUpdates() {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, m_page, Otpf::kMsgUpdate, Otpf::kMsgUpdate, PM_REMOVE)) ++count;
    return count;
  }

  // Declared before m_data, which is constructed with its address; the reverse order of
  // destruction then keeps the pointer valid to the end.
  ottest::FakeDeviceModelMgr m_manager;
  PictureDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
  HMODULE m_module = nullptr;
};

TEST_F(BitmapCtrlTest, TheIdIsTheSecondOfExactlyTwoValues) {
  struct Row {
    std::vector<std::string> values;
    UINT id;
  };
  // Just the first row has exactly two values. A lone number, a third value and a missing
  // attribute each give id 0.
  const Row rows[] = {{{"BITMAP", "3101"}, 3101}, {{"3101"}, 0}, {{"BITMAP", "3101", "x"}, 0}, {{}, 0}};
  MakeWindow(40, 20);
  auto control = Make<Otpf::CBitmapCtrl>();
  for (const Row& row : rows) {
    // The empty row takes the attribute away altogether instead of storing an empty list.
    if (row.values.empty()) m_manager.optionAttributes.erase({"Pic", "One", "*Bitmap:"});
    else m_manager.optionAttributes[{"Pic", "One", "*Bitmap:"}] = row.values;
    EXPECT_EQ(control->GetBitmapId(), row.id) << row.values.size() << " values";
  }
  // Without options the feature's own attribute counts.
  m_manager.AddFeature("Logo", {});
  m_manager.attributes.features[{"Logo", "*Bitmap:"}] = {"BITMAP", "3102"};
  m_data.layout["BMP_T003_Logo"] = ottest::LayoutItem{Otpf::LayoutType_Bitmap, "Logo", kPictureId, 0, {}};
  auto logo = Make<Otpf::CBitmapCtrl>("BMP_T003_Logo");
  EXPECT_EQ(logo->GetBitmapId(), 3102u);
}

TEST_F(BitmapCtrlTest, OnePictureIsStretchedToTheDpiAndGrowsItsWindow) {
  // 120 dpi is 1.25 times 96, so the 100 x 50 picture becomes 125 x 62.5, and the height is
  // rounded up to 63.
  pal::SetDisplayDpi(120, 120);
  m_manager.optionAttributes[{"Pic", "One", "*Bitmap:"}] = {"BITMAP", "3101"};  // 100 x 50
  MakeWindow(40, 20);
  auto control = Make<Otpf::CBitmapCtrl>();
  Paint();
  EXPECT_EQ(control->GetMinWidth(), 125);
  EXPECT_EQ(control->GetMinHeight(), 63);
  EXPECT_EQ(WindowSize().cx, 125);
  EXPECT_EQ(WindowSize().cy, 63);
  Paint();  // the grown window shows the whole picture
  EXPECT_EQ(pal::LastPaintBitmaps(m_window), std::vector<UINT>{3101});
  const pal::Raster raster = Painted();
  ASSERT_EQ(raster.width, 125);
  // Row 60 lies below the unscaled picture's 50 rows, so blue here proves the height was
  // stretched: 60 * 50 / 63 = 47.
  EXPECT_EQ(raster.At(10, 60), kBlue);
  EXPECT_EQ(raster.At(61, 10), kBlue);                          // 61 * 100 / 125 = 48: blue
  EXPECT_EQ(raster.At(64, 10), GetSysColor(COLOR_BTNFACE));     // 51: magenta shows the background
  // The last pixel maps to the picture's last one, column 99 and row 49, which is magenta as well.
  EXPECT_EQ(raster.At(124, 62), GetSysColor(COLOR_BTNFACE));
}

// Growing works in one direction: a 40 x 30 picture in a 200 x 100 window leaves the window as it
// is and is still drawn.
TEST_F(BitmapCtrlTest, AWindowLargerThanItsPictureIsNeverShrunk) {
  m_manager.optionAttributes[{"Pic", "One", "*Bitmap:"}] = {"BITMAP", "3102"};  // 40 x 30
  MakeWindow(200, 100);
  auto control = Make<Otpf::CBitmapCtrl>();
  Paint();
  EXPECT_EQ(WindowSize().cx, 200);
  EXPECT_EQ(WindowSize().cy, 100);
  EXPECT_EQ(Painted().At(5, 20), kGreen);
}

// Covers two ways to have no picture: a well-formed value whose id 3199 has no bitmap, and a
// single value, which yields id 0.
TEST_F(BitmapCtrlTest, ABitmapNoModuleHoldsShowsNothingAndKeepsTheSize) {
  for (const std::vector<std::string>& values :
       {std::vector<std::string>{"BITMAP", "3199"}, std::vector<std::string>{"3101"}}) {
    m_manager.optionAttributes[{"Pic", "One", "*Bitmap:"}] = values;
    MakeWindow(40, 20);
    auto control = Make<Otpf::CBitmapCtrl>();
    Paint();
    EXPECT_EQ(WindowSize().cx, 40);
    EXPECT_EQ(WindowSize().cy, 20);
    EXPECT_EQ(control->GetMinWidth(), 0);
    // The control goes before its window, and the window before the next round, so the next
    // control cannot find a leftover child with the same id.
    control.reset();
    DestroyWindow(m_window);
  }
}

class MixedBitmapTest : public BitmapCtrlTest {
 protected:
  void SetUp() override {
    BitmapCtrlTest::SetUp();
    m_manager.attributes.features[{"Pic", "*ImageMixed:"}] = {"True"};
    // The hidden options are the layers.
    m_data.handlerTable.optionCodes["Pic"] = {{"One", Otpf::CST_HIDE}, {"Three", Otpf::CST_HIDE}};
    m_manager.optionAttributes[{"Pic", "One", "*Bitmap:"}] = {"BITMAP", "3101"};
    // "Two" names a bitmap too but is not hidden, so it must not become a layer; the tests expect
    // two layers, not three.
    m_manager.optionAttributes[{"Pic", "Two", "*Bitmap:"}] = {"BITMAP", "3101"};
    m_manager.optionAttributes[{"Pic", "Three", "*Bitmap:"}] = {"BITMAP", "3102"};
    // The 40 x 30 layer of "Three" thus covers columns 30 to 69 and rows 40 to 69.
    m_manager.optionAttributes[{"Pic", "Three", "*XOffset:"}] = {"30"};
    m_manager.optionAttributes[{"Pic", "Three", "*YOffset:"}] = {"40"};
  }
};

TEST_F(MixedBitmapTest, LayersShowWhatLiesBelowThroughTheirMagentaAndAreClipped) {
  pal::SetDisplayDpi(120, 120);  // layers are not scaled
  MakeWindow(100, 60);
  auto control = Make<Otpf::CBitmapCtrl>();
  Paint();
  ASSERT_EQ(control->GetLayers().size(), 2u);
  EXPECT_EQ(pal::LastPaintBitmaps(m_window), (std::vector<UINT>{3101, 3102}));
  EXPECT_EQ(WindowSize().cx, 100);
  EXPECT_EQ(WindowSize().cy, 60);
  const pal::Raster raster = Painted();
  ASSERT_EQ(raster.width, 100);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Probe {
    LONG x, y;
    COLORREF colour;
  };
  // The first layer is 100 x 50 with blue in columns 0 to 49. The second starts at 30,40, so probe
  // 35,45 is its row 5, still magenta, and 35,57 is its row 17, green. Row 52 is below the first
  // layer, which leaves the background. The window ends at row 59, which cuts the second layer at
  // its row 19.
  const Probe probes[] = {
      {10, 10, kBlue},  // the first layer
      {75, 10, face},   // its magenta: the background
      {35, 45, kBlue},  // the second layer's magenta over the first layer
      {35, 52, face},   // ... over nothing
      {35, 57, kGreen}, // the second layer's own colour
      {69, 59, kGreen}, // its last visible pixel; the rest is clipped
      {75, 57, face},
  };
  for (const Probe& probe : probes) EXPECT_EQ(raster.At(probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
}

TEST_F(MixedBitmapTest, ABackgroundMadeForAnotherSizeIsNotReused) {
  MakeWindow(100, 60);
  auto control = Make<Otpf::CBitmapCtrl>();
  Paint();
  // FALSE asks for no repaint, so the new size is first drawn by the Paint below. The probe at
  // 150,80 lies outside the old 100 x 60 area and would miss the background if the old one were
  // reused.
  MoveWindow(m_window, 10, 10, 160, 90, FALSE);
  Paint();
  const pal::Raster raster = Painted();
  ASSERT_EQ(raster.width, 160);
  EXPECT_EQ(raster.At(150, 80), GetSysColor(COLOR_BTNFACE));
}

TEST_F(BitmapCtrlTest, ASelectOptionPictureStepsToTheNextSelectableOption) {
  m_data.handlerTable.optionCodes["Pic"] = {{"Two", Otpf::CST_HIDE}};
  MakeWindow(40, 20);
  auto control = Make<Otpf::CSelectOptionBitmap>("BMP_T003_Click");
  PostedUpdates();
  SendMessageW(m_window, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(m_manager.options["Pic"], "Three") << "the hidden option is skipped";
  EXPECT_TRUE(control->IsClicked());
  EXPECT_EQ(PostedUpdates(), 1);
  control->Update();
  EXPECT_FALSE(control->IsClicked()) << "the redraw clears the flag";
}

TEST_F(BitmapCtrlTest, ASelectOptionPictureWithoutAnotherChoiceChangesNothing) {
  // With the other three options hidden, the search for a next option comes back to "One", so no
  // flag is set and no update is posted.
  m_data.handlerTable.optionCodes["Pic"] = {{"Two", Otpf::CST_HIDE}, {"Three", Otpf::CST_HIDE}, {"Four", Otpf::CST_HIDE}};
  MakeWindow(40, 20);
  auto control = Make<Otpf::CSelectOptionBitmap>("BMP_T003_Click");
  PostedUpdates();
  m_data.resolved.clear();
  SendMessageW(m_window, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(m_manager.options["Pic"], "One");
  EXPECT_FALSE(control->IsClicked());
  EXPECT_EQ(PostedUpdates(), 0);
}

TEST_F(BitmapCtrlTest, ADoubleClickArrivesAsTwoClicksAndTheClassKeepsItsStyle) {
  MakeWindow(40, 20);
  // A class style is shared by all windows of the class, so a control that dropped CS_DBLCLKS to
  // get plain clicks would change other static controls too.
  const ULONG_PTR style = GetClassLongPtrW(m_window, GCL_STYLE);
  auto control = Make<Otpf::CSelectOptionBitmap>("BMP_T003_Click");
  EXPECT_EQ(GetClassLongPtrW(m_window, GCL_STYLE), style);
  // What a window of a CS_DBLCLKS class gets for a double click.
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMessageW(m_window, message, 0, 0);
  // No option is hidden here, so the first press goes from "One" to "Two" and the double click on
  // to "Three". A double click that was ignored would stop at "Two".
  EXPECT_EQ(m_manager.options["Pic"], "Three");
}

TEST_F(BitmapCtrlTest, AnActionPictureOpensItsDialogOnlyForOpenDialog) {
  MakeWindow(40, 20);
  m_manager.attributes.features[{"Pic", "*Action:"}] = {"OpenDialog", "DLG_D016_Booklet"};
  auto control = Make<NotingActionBitmap>("BMP_T003_Click");
  PostedUpdates();
  EXPECT_EQ(SendMessageW(m_window, WM_LBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(control->opened, std::vector<std::string>{"DLG_D016_Booklet"});
  EXPECT_EQ(PostedUpdates(), 1);
  // An action other than "OpenDialog" opens nothing, so the list keeps its one entry, yet the
  // click still posts its update.
  m_manager.attributes.features[{"Pic", "*Action:"}] = {"OpenMenu", "MN_T003_Paper"};
  SendMessageW(m_window, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(control->opened.size(), 1u);
  EXPECT_EQ(PostedUpdates(), 1);
}

TEST_F(BitmapCtrlTest, AMessageForAWindowNeverSubclassedIsAnError) {
  // Built directly because Make would call Create and Init. Without them the control has taken
  // over no window, and a mouse message has no earlier procedure to go to.
  auto control = std::make_unique<Otpf::CBitmapCtrl>(&m_info, &m_data, m_page, "BMP_T003_Pic");
  Otpf::CMsgInfo msg(WM_MOUSEMOVE, 0, 0, m_page);
  EXPECT_EQ(control->OnMouseMessage(&msg), E_FAIL);
}

}  // namespace bitmaptest
