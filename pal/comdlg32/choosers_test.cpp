// The colour and font dialogs of the stand-in, answered by the scripted
// user, and the mouse capture with the scripted drag that the watermark
// preview relies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/user32/scripteduser.h"
#include <commdlg.h>
#include <windows.h>

namespace chooserstest {

// Checks the colour and font choosers and the mouse capture against picks and drags that a
// scripted user supplies. The fixture installs its own user before a test and puts the earlier one
// back afterwards, so queued picks do not leak between tests. The chooser tests queue picks, call
// the dialog, then read back the caller's block and CommDlgExtendedError. The drag test has a
// window procedure log mouse messages in a global list, which it then reads by position.
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = pal::SetScriptedUser(&m_user); }
  void TearDown() override { pal::SetScriptedUser(m_previous); }

  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previous = nullptr;
};

TEST_F(ChooserTest, TheColourDialogTakesTheQueuedColourOrCancels) {
  COLORREF custom[16] = {};
  CHOOSECOLORW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.rgbResult = RGB(1, 2, 3);
  chooser.lpCustColors = custom;
  chooser.Flags = CC_RGBINIT;
  m_user.ChooseColor(RGB(0xFF, 0x80, 0x00));
  ASSERT_TRUE(ChooseColorW(&chooser));
  EXPECT_EQ(chooser.rgbResult, RGB(0xFF, 0x80, 0x00));
  // None queued: the person cancels and nothing changes.
  EXPECT_FALSE(ChooseColorW(&chooser));
  // A cancel returns FALSE just as a failure does; the zero error is what tells the two apart.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(chooser.rgbResult, RGB(0xFF, 0x80, 0x00));
  // A size other than sizeof(CHOOSECOLORW) is refused before the scripted user is asked for a
  // colour.
  chooser.lStructSize = 60;
  EXPECT_FALSE(ChooseColorW(&chooser));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(ChooserTest, TheFontDialogTakesAFontWithinItsSizes) {
  LOGFONTW font{};
  font.lfCharSet = 1;
  CHOOSEFONTW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.lpLogFont = &font;
  chooser.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_TTONLY;
  chooser.nSizeMin = 8;
  chooser.nSizeMax = 300;
  // The first pick is too small and is refused; the second is taken.
  m_user.ChooseFont({W("Arial"), 4, false, false});
  m_user.ChooseFont({W("Arial"), 72, true, true});
  ASSERT_TRUE(ChooseFontW(&chooser));
  EXPECT_EQ(font.lfHeight, -96);  // 72 points at 96 pixels per inch
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfItalic, 1);
  // The dialog rebuilds the record from zero and carries the character set over, so the value set
  // above must survive.
  EXPECT_EQ(font.lfCharSet, 1);
  EXPECT_EQ(WString(font.lfFaceName), W("Arial"));
  // In tenths of a point: 72 * 10.
  EXPECT_EQ(chooser.iPointSize, 720);
  // The first call used up both picks, the refused one included, so this one is a cancel.
  EXPECT_FALSE(ChooseFontW(&chooser));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  struct Row {
    const char* what;
    DWORD size;
    bool withFont;
    INT least;
    INT most;
    DWORD error;
  };
  // Each row breaks one rule and keeps the others, so the error can come from that check alone.
  const Row rows[] = {{"wrong size", 100, true, 8, 300, CDERR_STRUCTSIZE},
                      {"no font record", sizeof(CHOOSEFONTW), false, 8, 300, CDERR_INITIALIZATION},
                      {"limits reversed", sizeof(CHOOSEFONTW), true, 300, 8, CFERR_MAXLESSTHANMIN}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    m_user.ChooseFont({W("Arial"), 20, false, false});
    // The copy brings CF_LIMITSIZE along, without which reversed limits would not be checked.
    CHOOSEFONTW wrong = chooser;
    wrong.lStructSize = row.size;
    wrong.lpLogFont = row.withFont ? &font : nullptr;
    wrong.nSizeMin = row.least;
    wrong.nSizeMax = row.most;
    EXPECT_FALSE(ChooseFontW(&wrong));
    EXPECT_EQ(CommDlgExtendedError(), row.error);
    // The refused call returned before taking a pick, so the queued one is dropped rather than
    // left for the next row.
    m_user.DropChooserChoices();
  }
}

// A window that captures the mouse on the press hears the moves and the
// release in its client coordinates, with the button held while it moves.
struct Heard {
  UINT message;
  WPARAM keys;
  int x;
  int y;
};
std::vector<Heard> g_heard;

LRESULT CALLBACK CapturingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_CAPTURECHANGED) {
    // The cast to SHORT keeps positions left of or above the client area negative: 0xFFFB becomes
    // -5. Logging comes before the capture calls, so a release is listed ahead of the
    // WM_CAPTURECHANGED that ReleaseCapture causes.
    g_heard.push_back({message, wParam, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    if (message == WM_LBUTTONDOWN) SetCapture(window);
    if (message == WM_LBUTTONUP) ReleaseCapture();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ChooserTest, ADragGoesToTheCapturingWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &CapturingProc;
  wc.lpszClassName = W("OtCapturingTest");
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, W("OtCapturingTest"), W(""), WS_POPUP | WS_VISIBLE, 10, 10, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_heard.clear();
  ASSERT_TRUE(m_user.Drag(window, POINT{100, 100}, POINT{150, 80}));
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_GE(g_heard.size(), 4u);
  EXPECT_EQ(g_heard[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(g_heard[1].x, 100);
  // Read from the end, because the log closes with move, release and capture change however many
  // moves came before.
  const Heard& lastMove = g_heard[g_heard.size() - 3];
  EXPECT_EQ(lastMove.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(lastMove.keys & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(lastMove.x, 150);
  EXPECT_EQ(lastMove.y, 80);
  EXPECT_EQ(g_heard[g_heard.size() - 2].message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(g_heard.back().message, static_cast<UINT>(WM_CAPTURECHANGED));
  // A capture taken by another window tells the first.
  HWND other = CreateWindowExW(0, W("OtCapturingTest"), W(""), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  g_heard.clear();
  SetCapture(window);
  // The first SetCapture displaces nobody; this one returns the old holder and sends it the one
  // message expected below.
  EXPECT_EQ(SetCapture(other), window);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
  DestroyWindow(other);
  DestroyWindow(window);
}

}  // namespace chooserstest
