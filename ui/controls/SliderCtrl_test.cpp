// Sliders and time pickers: page keys without constraint resolution, the
// thumb with it, the frequency of the page and the ticks, and the time of
// day as hour × 256 + minute.

#include "ui/controls/SliderCtrl.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/TimeCtrl.h"
#include "ui/display/DspBasic.h"

namespace slidertest {

// A trackbar or time picker sits on a bare page whose window procedure passes notifications to the
// wrapper under test. A test first creates the control window, then gives the feature its limits
// and number, and last calls Make, because Create and Init read all of these. Keys and the
// scripted user then act on the real window, and the stored numbers show what was written; the
// resolved list shows which writes went through constraint resolution.
constexpr int kSliderId = 1400;
constexpr int kSliderTitleId = 1401;

// A plain window procedure cannot see the fixture, so the wrapper is reached through this global.
// While it is null, messages take the default handling.
Otpf::CCtrlBase* g_sliderRouted = nullptr;

// Hands the scroll and date-time notifications to the wrapper, as a display does.
LRESULT CALLBACK SliderPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_sliderRouted != nullptr) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    if (message == WM_HSCROLL) return g_sliderRouted->OnHScroll(&msg);
    // The code is looked at first because WM_NOTIFY brings other notifications as well, and those
    // stay with the default procedure.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == DTN_DATETIMECHANGE)
      return g_sliderRouted->OnDateTimeChange(&msg);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class SliderTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SliderPageProc;
    wc.lpszClassName = W("SliderTestPage");
    // The class remains registered after the first test; later calls fail harmlessly and the
    // windows use the class that is already there.
    RegisterClassExW(&wc);
    m_page = CreateWindowExW(0, W("SliderTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, m_page,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSliderTitleId)), nullptr, nullptr);
    m_info.permission = true;
  }
  void TearDown() override {
    // The test body has destroyed its wrapper by now, so the pointer is cleared before
    // DestroyWindow sends further messages to the page.
    g_sliderRouted = nullptr;
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  HWND Control(LPCWSTR kind) {
    return CreateWindowExW(0, kind, W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 40, 200, 24, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSliderId)), nullptr, nullptr);
  }
  // The limits are attributes in text form, whereas the current value is a number held by the data
  // manager.
  void Number(const std::string& feature, const char* minimum, const char* maximum, LONG value) {
    m_manager.features.push_back(feature);
    m_manager.attributes.features[{feature, "*MinValue:"}] = {minimum};
    m_manager.attributes.features[{feature, "*MaxValue:"}] = {maximum};
    m_data.numbers[feature] = value;
    m_data.displayNames[feature] = pal::utf::ToUtf16(feature);
  }
  template <class T>
  std::unique_ptr<T> Make(const std::string& name, const std::string& feature, INT32 kind) {
    m_data.layout[name] = ottest::LayoutItem{kind, feature, kSliderId, kSliderTitleId, {}};
    auto control = std::make_unique<T>(&m_info, &m_data, m_page, name);
    // Set before Create and Init, so that notifications sent while the control is being filled
    // already reach the wrapper.
    g_sliderRouted = control.get();
    control->Create(nullptr);
    control->Init();
    return control;
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(window, message, wParam, lParam);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
};

TEST_F(SliderTest, PageKeysStepByTheFrequencyWithinTheLimitsWithoutResolution) {
  HWND trackbar = Control(TRACKBAR_CLASSW);
  Number("Zoom", "25", "400", 100);
  m_manager.attributes.features[{"Zoom", "*Frequency:"}] = {"10"};
  auto slider = Make<Otpf::CSliderCtrl>("SLD_T002_Zoom", "Zoom", Otpf::LayoutType_Slider);
  EXPECT_EQ(slider->GetFrequency(), 10);
  EXPECT_EQ(Send(trackbar, TBM_GETRANGEMIN), 25);
  EXPECT_EQ(Send(trackbar, TBM_GETRANGEMAX), 400);
  EXPECT_EQ(Send(trackbar, TBM_GETPAGESIZE), 10);
  EXPECT_EQ(Send(trackbar, TBM_GETPOS), 100);

  struct Step {
    UINT key;
    LONG value;
  };
  // Page down raises the value and page up lowers it: 100, 110, 120 and back to 110.
  const Step steps[] = {{VK_NEXT, 110}, {VK_NEXT, 120}, {VK_PRIOR, 110}};
  for (const Step& step : steps) {
    // The trackbar answers the key by sending WM_HSCROLL to its parent within this call, so no
    // message loop is needed before the checks.
    Send(trackbar, WM_KEYDOWN, step.key);
    EXPECT_EQ(m_data.numbers["Zoom"], step.value);
    EXPECT_EQ(Send(trackbar, TBM_GETPOS), step.value);
  }
  EXPECT_TRUE(m_data.resolved.empty()) << "page keys write without constraint resolution";

  // Never past a limit.
  m_data.numbers["Zoom"] = 395;
  // The number was changed behind the wrapper's back; without this update the step would start
  // from the old 110.
  slider->Update();
  Send(trackbar, WM_KEYDOWN, VK_NEXT);
  // 395 plus 10 would be 405, which is cut to the maximum.
  EXPECT_EQ(m_data.numbers["Zoom"], 400);
  m_data.numbers["Zoom"] = 30;
  slider->Update();
  Send(trackbar, WM_KEYDOWN, VK_PRIOR);
  // 30 less 10 would be 20, which is raised to the minimum.
  EXPECT_EQ(m_data.numbers["Zoom"], 25);
  EXPECT_TRUE(m_data.resolved.empty());
}

TEST_F(SliderTest, TheThumbSetsTheValueWithResolution) {
  HWND trackbar = Control(TRACKBAR_CLASSW);
  Number("Zoom", "25", "400", 100);
  auto slider = Make<Otpf::CSliderCtrl>("SLD_T002_Zoom", "Zoom", Otpf::LayoutType_Slider);
  EXPECT_EQ(slider->GetFrequency(), 1) << "without \"*Frequency:\" the step is 1";
  EXPECT_EQ(Send(trackbar, TBM_GETPAGESIZE), 1);
  // Setting the position by message does not notify the parent, so the scroll message is built by
  // hand below. The wrapper reads the position from the window, which is why it must be set there
  // first.
  Send(trackbar, TBM_SETPOS, TRUE, 150);
  Otpf::CMsgInfo drag(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 150), reinterpret_cast<LPARAM>(trackbar), m_page);
  EXPECT_EQ(slider->OnHScroll(&drag), 1);
  EXPECT_TRUE(drag.IsUpdatePosted());
  EXPECT_EQ(m_data.resolved, std::vector<std::string>{"Zoom=150"});
  // The same position again changes nothing.
  Otpf::CMsgInfo end(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar), m_page);
  EXPECT_EQ(slider->OnHScroll(&end), 0);
  // Line steps are taken at their TB_ENDTRACK, not themselves.
  Otpf::CMsgInfo line(WM_HSCROLL, MAKEWPARAM(TB_LINEDOWN, 0), reinterpret_cast<LPARAM>(trackbar), m_page);
  EXPECT_EQ(slider->OnHScroll(&line), 0);
  pal::ScriptedUser user;
  // This drag goes through the page's procedure, unlike the messages above that were handed to the
  // wrapper directly.
  ASSERT_TRUE(user.SetTrackbar(trackbar, 153));
  EXPECT_EQ(m_data.numbers["Zoom"], 153);
  EXPECT_EQ(m_data.resolved.back(), "Zoom=153");
}

TEST_F(SliderTest, TheZoomSliderTakesItsNeighboursAlong) {
  Control(TRACKBAR_CLASSW);
  std::vector<HWND> neighbours;
  // The neighbours must exist before Make, as the first display of the state already has to reach
  // them.
  for (int id = 10533; id <= 10537; ++id)
    neighbours.push_back(CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_page,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr));
  Number("AppZoom", "25", "400", 100);
  m_data.handlerTable.featureCodes["AppZoom"] = Otpf::CST_DIMOUT;
  auto slider = Make<Otpf::CSliderCtrl_AppZoomValue>("SLD_T002_AppZoom", "AppZoom", Otpf::LayoutType_Slider);
  for (HWND neighbour : neighbours) EXPECT_FALSE(IsWindowEnabled(neighbour));
  m_data.handlerTable.featureCodes["AppZoom"] = Otpf::CST_HIDE;
  // The changed code has no effect on the windows until the wrapper reads it again.
  slider->Update();
  for (HWND neighbour : neighbours) EXPECT_FALSE(IsWindowVisible(neighbour));
}

TEST_F(SliderTest, ATimePickerShowsAndStoresHoursAndMinutes) {
  HWND picker = Control(DATETIMEPICK_CLASSW);
  // The maximum is the last minute of the day: 23 × 256 + 59 = 5947.
  Number("StartTime", "0", "5947", 3850);  // 15 × 256 + 10
  auto time = Make<Otpf::CTimeCtrl>("CLI_T002_Start", "StartTime", Otpf::LayoutType_DateTime);
  WCHAR text[32] = {};
  GetWindowTextW(picker, text, 32);
  EXPECT_EQ(WString(text), W(" 15 : 10"));
  SYSTEMTIME shown{};
  Send(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown.wHour, 15);
  EXPECT_EQ(shown.wMinute, 10);

  pal::ScriptedUser user;
  ASSERT_TRUE(user.SetTime(picker, 7, 5));
  EXPECT_EQ(m_data.numbers["StartTime"], 1797);  // 7 × 256 + 5
  EXPECT_TRUE(m_data.resolved.empty()) << "the time is written without resolution";

  // Messages of the picker's own child window belong to the picker.
  HWND child = GetWindow(picker, GW_CHILD);
  // Stops here if the picker has no child, since the next check would otherwise ask about a null
  // window.
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(time->IsCtrlWnd(child));
  EXPECT_TRUE(time->IsCtrlWnd(picker));
  EXPECT_FALSE(time->IsCtrlWnd(nullptr));
  EXPECT_EQ(Otpf::TimeValue(23, 59), 5947);
}

}  // namespace slidertest
