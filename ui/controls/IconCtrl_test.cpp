// Icon controls and list boxes: the click icon's hover and press states as
// a person's mouse makes them, where the icons are drawn at 144 dpi, the
// tool tip, the window class left alone; the list box's listed options, the
// choice by list position and the rows it draws, plain and iconic.

#include "ui/controls/IconCtrl.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/recorder.h"
#include "pal/user32/scripteduser.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/ListBox.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"

namespace icontest {

constexpr int kIconId = 1500;
constexpr int kListId = 1501;

// "Layout" and "String" modules, which FindModule answers with the test's module.
class IconDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  bool GetResourceDlls(const std::string&, WString& list) override {
    list = W("otdlgtest.dll");
    return true;
  }
};

Otpf::CCtrlBase* g_iconRouted = nullptr;

// The icons of the window's last paint: x, y, width and height of each.
std::vector<std::vector<int>> DrawnIcons(HWND window) {
  std::vector<std::vector<int>> drawn;
  for (const pal::GdiCall& call : pal::LastPaint(window))
    if (call.name == "DrawIconEx")
      drawn.push_back({int(call.args[0]), int(call.args[1]), int(call.args[3]), int(call.args[4])});
  return drawn;
}

LRESULT CALLBACK IconPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_iconRouted != nullptr && message == WM_COMMAND && g_iconRouted->IsCtrlId(LOWORD(wParam))) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    return g_iconRouted->OnCommand(&msg);
  }
  if (g_iconRouted != nullptr && message == WM_DRAWITEM && g_iconRouted->IsCtrlId(static_cast<int>(wParam))) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    return g_iconRouted->OnDrawItem(&msg);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class IconCtrlTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = IconPageProc;
    wc.lpszClassName = W("IconTestPage");
    RegisterClassExW(&wc);
    m_page = CreateWindowExW(0, W("IconTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    m_icon = CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE | SS_NOTIFY, 20, 20, 40, 40, m_page,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIconId)), nullptr, nullptr);
    m_info.permission = true;
    m_data.descriptionStrings[3] = W(": ");
    // Staple: three options, the hidden one skipped by a click.
    m_manager.AddFeature("Staple", {"None", "Left", "Dual", "Saddle"});
    for (const char* option : {"None", "Left", "Dual", "Saddle"})
      m_data.displayNames[std::string("Staple.") + option] = pal::utf::ToUtf16(option);
    m_data.displayNames["Staple"] = W("&Staple");
    m_manager.optionAttributes[{"Staple", "Left", "*Icon:"}] = {"ICON", "3045"};
    m_manager.optionAttributes[{"Staple", "Dual", "*Icon:"}] = {"ICON", "7018"};
    m_manager.optionAttributes[{"Staple", "Saddle", "*Icon:"}] = {"7018"};  // one value: no symbol
    m_data.handlerTable.optionCodes["Staple"] = {{"Dual", Otpf::CST_HIDE}};
    m_data.layout["CLI_T003_Staple"] = ottest::LayoutItem{Otpf::LayoutType_ClickIcon, "Staple", kIconId, 0, {}};
    m_data.layout["ICO_T003_Staple"] = ottest::LayoutItem{Otpf::LayoutType_Icon, "Staple", kIconId, 0, {}};
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    m_data.resourceModule = m_module;
    m_previousUser = pal::SetScriptedUser(&m_user);
  }
  void TearDown() override {
    g_iconRouted = nullptr;
    pal::SetScriptedUser(m_previousUser);
    pal::MoveMouseTo(nullptr);
    pal::SetDisplayDpi(96, 96);
    DestroyWindow(m_page);
    m_data.resourceModule = nullptr;
    if (m_module != nullptr) FreeLibrary(m_module);
    ottest::ControlsTest::TearDown();
  }
  std::unique_ptr<Otpf::CClickIconCtrl> MakeClickIcon(Otpf::CToolTip* toolTip = nullptr) {
    auto icon = std::make_unique<Otpf::CClickIconCtrl>(&m_info, &m_data, m_page, "CLI_T003_Staple", 8, 8);
    g_iconRouted = icon.get();
    icon->Create(toolTip);
    icon->Init();
    return icon;
  }
  std::string Current() { return m_manager.options["Staple"]; }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  ottest::FakeDeviceModelMgr m_manager;
  IconDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_icon = nullptr;
  HMODULE m_module = nullptr;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

TEST_F(IconCtrlTest, TheClickIconFollowsTheMouse) {
  ASSERT_NE(m_module, nullptr);
  auto icon = MakeClickIcon();
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickNormal);
  EXPECT_EQ(icon->GetFaceIconId(), 28300u);
  EXPECT_EQ(icon->GetIconId(), 0u) << "\"None\" has no \"*Icon:\"";

  // Hovering: hot face and the hand cursor.
  SetCursor(nullptr);
  ASSERT_TRUE(m_user.MoveMouse(m_icon));
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickHot);
  EXPECT_EQ(icon->GetFaceIconId(), 28302u);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

  // A click selects the next selectable option and keeps the pressed face.
  ASSERT_TRUE(m_user.Click(m_icon));
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickReleased);
  EXPECT_EQ(icon->GetFaceIconId(), 28301u);
  EXPECT_EQ(Current(), "Left");
  EXPECT_EQ(m_data.resolved.back(), "Staple=Left");
  Pump();  // the posted refresh reaches the display's window and the icon shows the new option
  icon->Update();
  EXPECT_EQ(icon->GetIconId(), 3045u);
  // The next move makes it hot again; the hidden option is skipped.
  ASSERT_TRUE(m_user.MoveMouse(m_icon));
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickHot);
  ASSERT_TRUE(m_user.Click(m_icon));
  EXPECT_EQ(Current(), "Saddle");
  icon->Update();
  EXPECT_EQ(icon->GetIconId(), 0u) << "an \"*Icon:\" of one value gives no symbol";

  // Leaving resets the state.
  ASSERT_TRUE(m_user.MoveMouse(nullptr));
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickNormal);
  EXPECT_EQ(icon->GetFaceIconId(), 28300u);

  // A button-up without its button-down does nothing.
  const size_t choices = m_data.resolved.size();
  SendMessageW(m_icon, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(m_data.resolved.size(), choices);
  // Pressed, dragged off and let go outside: no click.
  ASSERT_TRUE(m_user.PressAndDragOff(m_icon));
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickNormal);
  EXPECT_EQ(m_data.resolved.size(), choices);
}

TEST_F(IconCtrlTest, DoubleClicksArePressesAndTheClassKeepsThem) {
  const ULONG_PTR classStyle = GetClassLongPtrW(m_icon, GCL_STYLE);
  ASSERT_TRUE(classStyle & CS_DBLCLKS);
  auto icon = MakeClickIcon();
  EXPECT_EQ(GetClassLongPtrW(m_icon, GCL_STYLE), classStyle) << "every static of the process shares the class";
  SendMessageW(m_icon, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageW(m_icon, WM_LBUTTONUP, 0, 0);
  SendMessageW(m_icon, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(icon->GetMouseState(), Otpf::kClickPressed);
  SendMessageW(m_icon, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(m_data.resolved, (std::vector<std::string>{"Staple=Left", "Staple=Saddle"}));
  // The class longs answer and change for the whole class.
  EXPECT_EQ(SetClassLongPtrW(m_icon, GCL_STYLE, static_cast<LONG_PTR>(classStyle & ~CS_DBLCLKS)), classStyle);
  HWND other = CreateWindowExW(0, W("Static"), W(""), WS_CHILD, 0, 0, 5, 5, m_page, nullptr, nullptr, nullptr);
  EXPECT_FALSE(GetClassLongPtrW(other, GCL_STYLE) & CS_DBLCLKS);
  SetClassLongPtrW(m_icon, GCL_STYLE, static_cast<LONG_PTR>(classStyle));
  EXPECT_EQ(GetClassLongPtrW(other, GCL_STYLE), classStyle);
  EXPECT_EQ(GetClassLongPtrW(other, 12345), 0u);
}

TEST_F(IconCtrlTest, IconsAreDrawnScaledToTheContext) {
  ASSERT_NE(m_module, nullptr);
  pal::SetDisplayDpi(144, 144);
  m_manager.options["Staple"] = "Left";  // symbol 3045
  auto icon = MakeClickIcon();
  icon->SetFaceIconId(7018);  // a face the test module holds
  struct Case {
    bool pressed;
    std::vector<std::vector<int>> drawn;  // x, y, cx, cy per icon, face first
  };
  const Case cases[] = {
      {false, {{0, 0, 60, 60}, {12, 12, 48, 48}}},
      {true, {{0, 0, 60, 60}, {14, 14, 48, 48}}},  // (9, 9) at 144 dpi rounds to 14
  };
  for (const Case& c : cases) {
    if (c.pressed) {
      SendMessageW(m_icon, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      icon->SetFaceIconId(7018);
    }
    SendMessageW(m_icon, WM_PAINT, 0, 0);
    EXPECT_EQ(DrawnIcons(m_icon), c.drawn) << (c.pressed ? "pressed" : "normal");
  }
  // A plain icon control whose ids were never set paints nothing.
  icon.reset();
  Otpf::CIconCtrl plain(&m_info, &m_data, m_page, "ICO_T003_Staple");
  plain.Create(nullptr);
  plain.Init();
  SendMessageW(m_icon, WM_PAINT, 0, 0);
  EXPECT_TRUE(DrawnIcons(m_icon).empty());
  // With its ids set it draws both at its own places.
  plain.SetIconId(3045);
  plain.SetFaceIconId(7018);
  SendMessageW(m_icon, WM_PAINT, 0, 0);
  const std::vector<std::vector<int>> drawn = DrawnIcons(m_icon);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1][0], 0);
  EXPECT_EQ(drawn[1][2], 48);
}

TEST_F(IconCtrlTest, TheToolTipNamesTheFeatureAndItsValue) {
  Otpf::CToolTip toolTip;
  ASSERT_TRUE(toolTip.Create(m_page, 0));
  m_manager.options["Staple"] = "Left";
  auto icon = MakeClickIcon(&toolTip);
  EXPECT_EQ(pal::utf::ToUtf8(icon->GetToolTipTextBuffer()), "Staple: Left");
  NMTTDISPINFOW info{};
  Otpf::CMsgInfo msg(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), m_page);
  EXPECT_EQ(icon->GetToolTipText(&msg), 0);
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_EQ(WString(info.lpszText), W("Staple: Left"));
}

TEST_F(IconCtrlTest, TheMouseLeaveNoticeComesOnceAndOnlyWhenAskedFor) {
  HWND other = CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE, 100, 100, 20, 20, m_page, nullptr,
                               nullptr, nullptr);
  const auto leaves = [this] {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, m_icon, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE)) ++count;
    return count;
  };
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_icon, 0};
  pal::MoveMouseTo(m_icon);
  ASSERT_TRUE(TrackMouseEvent(&track));
  TRACKMOUSEEVENT query{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.hwndTrack, m_icon);
  EXPECT_EQ(leaves(), 0);
  pal::MoveMouseTo(other);
  EXPECT_EQ(leaves(), 1);
  pal::MoveMouseTo(nullptr);
  EXPECT_EQ(leaves(), 0) << "one notice per request";
  // Asked while the mouse is elsewhere: at once.
  ASSERT_TRUE(TrackMouseEvent(&track));
  EXPECT_EQ(leaves(), 1);
  // Cancelled: none.
  pal::MoveMouseTo(m_icon);
  ASSERT_TRUE(TrackMouseEvent(&track));
  TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, m_icon, 0};
  ASSERT_TRUE(TrackMouseEvent(&cancel));
  pal::MoveMouseTo(nullptr);
  EXPECT_EQ(leaves(), 0);
  TRACKMOUSEEVENT bad{0, TME_LEAVE, m_icon, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
}

TEST_F(IconCtrlTest, AListBoxListsTheShownOptionsAndChoosesByPosition) {
  HWND list = CreateWindowExW(0, W("ListBox"), W(""), WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED, 100,
                              20, 120, 80, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr,
                              nullptr);
  m_data.layout["LST_T003_Staple"] = ottest::LayoutItem{Otpf::LayoutType_ListBox, "Staple", kListId, 0, {}};
  pal::SetDisplayDpi(144, 144);
  Otpf::CListBox box(&m_info, &m_data, m_page, "LST_T003_Staple");
  g_iconRouted = &box;
  box.Create(nullptr);
  box.Init();
  std::vector<std::string> items;
  for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
    WCHAR text[32] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(pal::utf::ToUtf8(text));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"None", "Left", "Saddle"})) << "the hidden option is not listed";
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  HDC dc = GetDC(list);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  ReleaseDC(list, dc);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), MulDiv(metrics.tmHeight - 3, 144, 96));

  // Position 2 is the third listed option, "Saddle" (option 3).
  ASSERT_TRUE(m_user.Select(list, 2));
  EXPECT_EQ(Current(), "Saddle");
  Pump();
  box.Update();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  // A current option the list leaves out selects nothing, not "Saddle"
  // beside it.
  m_manager.options["Staple"] = "Dual";
  box.Update();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  g_iconRouted = nullptr;
}

// What the list's last paint drew in each row: its text and where, the
// icons and the fill.
struct ListRow {
  std::string text;
  LONG textLeft = 0;
  std::vector<std::vector<int>> icons;  // x, y, width, height
  COLORREF fill = CLR_INVALID;
};
std::vector<ListRow> PaintedRows(HWND list) {
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<ListRow> rows(1);
  for (const pal::GdiCall& call : pal::LastPaint(list)) {
    if (call.name == "FillRect") rows.back().fill = static_cast<COLORREF>(call.args[1]);
    if (call.name == "DrawIconEx")
      rows.back().icons.push_back({int(call.args[0]), int(call.args[1]), int(call.args[3]), int(call.args[4])});
    if (call.name == "DrawTextW") {
      rows.back().text = pal::utf::ToUtf8(call.text);
      rows.back().textLeft = call.rect.left;
      rows.emplace_back();
    }
  }
  rows.pop_back();
  return rows;
}

TEST_F(IconCtrlTest, AListBoxDrawsEachListedOptionWithItsStateIcon) {
  ASSERT_NE(m_module, nullptr);
  HWND list = CreateWindowExW(0, W("ListBox"), W(""),
                              WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 100, 20, 120,
                              120, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
  m_data.layout["LST_T003_Staple"] = ottest::LayoutItem{Otpf::LayoutType_ListBox, "Staple", kListId, 0, {}};
  // Left is refused, Saddle marked, Dual hidden; None is current.
  m_data.handlerTable.optionCodes["Staple"] = {
      {"Dual", Otpf::CST_HIDE}, {"Left", Otpf::CST_NOTALLOW}, {"Saddle", Otpf::CST_MARKED}};
  m_manager.options["WarningDisplaying"] = "Show";
  Otpf::CListBox box(&m_info, &m_data, m_page, "LST_T003_Staple");
  g_iconRouted = &box;
  box.Create(nullptr);
  box.Init();
  const int small = GetSystemMetrics(SM_CXSMICON);
  const std::vector<ListRow> rows = PaintedRows(list);
  ASSERT_EQ(rows.size(), 3u);
  const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  struct Expected {
    const char* text;
    bool icon;
    COLORREF fill;
  };
  const Expected expected[] = {{"None", false, GetSysColor(COLOR_HIGHLIGHT)},
                               {"Left", true, RGB(255, 255, 255)},
                               {"Saddle", true, RGB(255, 255, 255)}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(rows[i].text, expected[i].text) << "the row's option counts the listed ones only";
    EXPECT_EQ(rows[i].textLeft, small + 1);
    EXPECT_EQ(rows[i].fill, expected[i].fill);
    ASSERT_EQ(rows[i].icons.size(), expected[i].icon ? 1u : 0u);
    if (expected[i].icon) {
      EXPECT_EQ(rows[i].icons[0], (std::vector<int>{1, height * static_cast<int>(i), small, small}));
    }
  }
  // A dimmed option is drawn as any other: the list draws no grey rows.
  m_data.handlerTable.optionCodes["Staple"] = {{"Dual", Otpf::CST_HIDE}, {"Left", Otpf::CST_DIMOUT}};
  box.Update();
  HDC dc = GetDC(list);
  DRAWITEMSTRUCT item{ODT_LISTBOX, kListId, 1, ODA_DRAWENTIRE, 0, list, dc, RECT{0, 0, 120, 16}, 0};
  EXPECT_EQ(SendMessageW(m_page, WM_DRAWITEM, kListId, reinterpret_cast<LPARAM>(&item)), 1);
  for (const pal::GdiCall& call : pal::RecordedCalls(dc)) {
    if (call.name == "SetTextColor") {
      EXPECT_NE(call.args[0], static_cast<LONG_PTR>(GetSysColor(COLOR_GRAYTEXT)));
    }
  }
  // Focus changes and rows past the list are not drawn.
  for (const auto& [action, id] : {std::pair<UINT, UINT>{ODA_FOCUS, 0}, {ODA_DRAWENTIRE, static_cast<UINT>(-1)}}) {
    DRAWITEMSTRUCT other{ODT_LISTBOX, kListId, id, action, 0, list, dc, RECT{0, 0, 120, 16}, 0};
    EXPECT_EQ(SendMessageW(m_page, WM_DRAWITEM, kListId, reinterpret_cast<LPARAM>(&other)), 0);
  }
  ReleaseDC(list, dc);
}

TEST_F(IconCtrlTest, AnIconicListShowsEachOptionsIconAtTheScreensDpi) {
  ASSERT_NE(m_module, nullptr);
  HWND list = CreateWindowExW(0, W("ListBox"), W(""),
                              WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 100, 20, 160,
                              200, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
  m_data.layout["LST_T017_Staple"] = ottest::LayoutItem{Otpf::LayoutType_ListBox, "Staple", kListId, 0, {}};
  m_data.handlerTable.optionCodes["Staple"] = {{"Dual", Otpf::CST_HIDE}, {"Left", Otpf::CST_NOTALLOW}};
  pal::SetDisplayDpi(144, 144);
  // Rows take the option's icon, or the list's own (7018) when the option
  // names none; the refused option shows no warning.
  Otpf::CIconicListBox box(&m_info, &m_data, m_page, "LST_T017_Staple", {7018, 36, 38, 57, 18});
  g_iconRouted = &box;
  box.Create(nullptr);
  box.Init();
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 57);
  const std::vector<ListRow> rows = PaintedRows(list);
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(rows[i].textLeft, 86);  // 57 at 144 dpi, rounded
    ASSERT_EQ(rows[i].icons.size(), 1u);
    EXPECT_EQ(rows[i].icons[0], (std::vector<int>{27, 57 * static_cast<int>(i), 54, 54}));
  }
  EXPECT_EQ(rows[0].text, "None");
  EXPECT_EQ(rows[2].text, "Saddle");
  // An icon no module holds draws no icon, the text still.
  Otpf::CListBox_ImageType imageType(&m_info, &m_data, m_page, "LST_T017_Staple", {22142, 36, 38, 57, 18});
  g_iconRouted = &imageType;
  imageType.Create(nullptr);
  imageType.Init();
  const std::vector<ListRow> missing = PaintedRows(list);
  ASSERT_EQ(missing.size(), 3u);
  EXPECT_TRUE(missing[0].icons.empty()) << "no module holds the image-type list's default icon";
  EXPECT_EQ(missing[1].icons.size(), 1u) << "Left names its own icon";
  EXPECT_EQ(missing[0].text, "None");
  // Past the hidden "Dual", whose icon a module holds, the row is Saddle's in
  // icon and text: an "*Icon:" of one value takes the list's default.
  EXPECT_EQ(missing[2].text, "Saddle");
  EXPECT_TRUE(missing[2].icons.empty()) << "Saddle's one-value \"*Icon:\" draws the default icon";
}

}  // namespace icontest
