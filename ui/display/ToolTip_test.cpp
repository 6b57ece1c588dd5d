// The tool tip over the common controls' tool-tip window: its creation,
// tools by window with fixed and asked-for texts, and tools by number.

#include "ui/display/ToolTip.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include "tests/support/MachineRoot.h"

namespace {

// The owner answers TTN_GETDISPINFOW with the tool's window text.
LRESULT CALLBACK ToolTipOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    // A WM_NOTIFY parameter begins with an NMHDR, so reading hdr.code through this cast also works
    // for other notifications; the fields behind it may be used once the code has matched.
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code == TTN_GETDISPINFOW) {
      // The tool-tip control reads the text through the returned pointer after this procedure has
      // ended, so the buffer has to outlive the call. Each request overwrites the one before, and
      // a text is cut to 63 characters.
      static WCHAR text[64];
      // For a tool added by window, idFrom carries that window's handle; a tool added by number
      // would not fit this cast.
      GetWindowTextW(reinterpret_cast<HWND>(info->hdr.idFrom), text, 64);
      info->lpszText = text;
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class ToolTipTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    WNDCLASSW cls{};
    cls.lpfnWndProc = ToolTipOwnerProc;
    cls.lpszClassName = W("ToolTipTestOwner");
    // The class outlives a test. When a later test in the same process registers it again, the
    // call fails and the first registration keeps serving.
    RegisterClassW(&cls);
    m_owner = CreateWindowExW(0, W("ToolTipTestOwner"), W("owner"), WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    m_tool = CreateWindowExW(0, W("Button"), W("Apply"), WS_CHILD, 0, 0, 40, 10, m_owner, nullptr, nullptr, nullptr);
  }
  // Child windows go with the owner, so m_tool needs no call of its own.
  void TearDown() override { DestroyWindow(m_owner); }
  // A tool is found by the pair of owner window and id, the id being the window handle or, with a
  // null window, the number. For a callback tool the control asks ToolTipOwnerProc while it
  // answers.
  WString TextOf(Otpf::CToolTip& tip, HWND window, UINT_PTR id = 0) {
    WCHAR buffer[80] = {};
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = m_owner;
    info.uId = window != nullptr ? reinterpret_cast<UINT_PTR>(window) : id;
    info.lpszText = buffer;
    SendMessageW(tip.GetWnd(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    return buffer;
  }

  HWND m_owner = nullptr;
  HWND m_tool = nullptr;
};

TEST_F(ToolTipTest, CreatesAPopupThatKeepsAmpersandsAndShowsAlways) {
  Otpf::CToolTip tip;
  ASSERT_TRUE(tip.Create(m_owner, 256));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(tip.GetWnd(), GWL_STYLE));
  EXPECT_EQ(style & (WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP), WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP);
  EXPECT_EQ(GetWindow(tip.GetWnd(), GW_OWNER), m_owner);
  EXPECT_EQ(SendMessageW(tip.GetWnd(), TTM_GETMAXTIPWIDTH, 0, 0), 256);
  EXPECT_EQ(tip.GetToolInfoSize(), sizeof(TOOLINFOW));
  Otpf::CToolTip unlimited;
  ASSERT_TRUE(unlimited.Create(m_owner, -1));
  EXPECT_EQ(SendMessageW(unlimited.GetWnd(), TTM_GETMAXTIPWIDTH, 0, 0), -1);
}

TEST_F(ToolTipTest, ToolsByWindowTakeFixedOrAskedForTexts) {
  Otpf::CToolTip tip;
  ASSERT_TRUE(tip.Create(m_owner, 0));
  ASSERT_TRUE(tip.AddToolWndCallback(m_tool));
  EXPECT_EQ(TextOf(tip, m_tool), W("Apply"));
  SetWindowTextW(m_tool, W("&Apply now"));
  EXPECT_EQ(TextOf(tip, m_tool), W("&Apply now")) << "asked again at each showing";
  // The fixed text replaces the callback, so the owner's answer "&Apply now" no longer comes
  // through.
  tip.UpdateToolWndText(m_tool, W("Fixed"));
  EXPECT_EQ(TextOf(tip, m_tool), W("Fixed"));
  HWND other = CreateWindowExW(0, W("Static"), W(""), WS_CHILD, 0, 0, 5, 5, m_owner, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tip.AddToolWnd(other, W("Other")));
  EXPECT_EQ(TextOf(tip, other), W("Other"));
  // The count stays at two, m_tool and other: changing a text must not add a second tool.
  EXPECT_EQ(SendMessageW(tip.GetWnd(), TTM_GETTOOLCOUNT, 0, 0), 2);
}

TEST_F(ToolTipTest, ToolsByNumber) {
  Otpf::CToolTip tip;
  ASSERT_TRUE(tip.Create(m_owner, 0));
  ASSERT_TRUE(tip.AddToolRect(5, RECT{0, 0, 10, 10}, W("Corner")));
  tip.UpdateToolText(5, W("Moved"));
  tip.SetToolRect(5, RECT{20, 20, 30, 30});
  EXPECT_EQ(TextOf(tip, nullptr, 5), W("Moved"));
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = m_owner;
  info.uId = 5;
  ASSERT_TRUE(SendMessageW(tip.GetWnd(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(info.rect.left, 20);
  // Equality, not a mask test: TTF_IDISHWND must be absent, or the 5 would be taken for a window
  // handle.
  EXPECT_EQ(info.uFlags, TTF_SUBCLASS);
}

TEST_F(ToolTipTest, WithoutAWindowEveryOperationFails) {
  Otpf::CToolTip tip;
  EXPECT_FALSE(tip.AddToolWnd(m_tool, W("x")));
  EXPECT_FALSE(tip.AddToolWndCallback(m_tool));
  EXPECT_EQ(tip.GetWnd(), nullptr);
}

}  // namespace
