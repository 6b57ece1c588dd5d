/*
 * Checks the window functions through the public API: the parent and owner tree, destruction,
 * window text, window longs, class registration, the active window and child hit-testing. The
 * fixture's helper creates windows and remembers them, and its teardown destroys those still
 * there, so a test may destroy windows itself or stop at a failed assertion. Window classes, the
 * message box log and the subclass records outlive a single test, so tests clean or clear what
 * they rely on. Where a test sets the last error to 0 before a call, the code read afterwards must
 * come from that call.
 */
#include <gtest/gtest.h>

#include <thread>

#include <windows.h>

namespace {

HINSTANCE FakeInstance(ULONG_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Parents come before their children in the list, and destroying one takes the others along,
    // so later handles may already be dead. Skipping them relies on handles not being reused: a
    // stale one must not name a newer window.
    for (HWND hwnd : m_made)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  // The id travels in the menu parameter, which CreateWindowExW takes as the control id for a
  // WS_CHILD window. A failed creation answers null and is not recorded, so tests of failures can
  // use this helper too.
  HWND Make(LPCWSTR className, LPCWSTR text, DWORD style, HWND parent, LONG_PTR id = 0,
            HINSTANCE instance = nullptr) {
    HWND hwnd = CreateWindowExW(0, className, text, style, 0, 0, 100, 50, parent, reinterpret_cast<HMENU>(id),
                                instance, nullptr);
    if (hwnd) m_made.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> m_made;
};

TEST_F(WindowTest, ParentsOwnersAndTheDesktop) {
  HWND desktop = GetDesktopWindow();
  ASSERT_TRUE(IsWindow(desktop));
  HWND top = Make(W("#32770"), W("Sheet"), WS_POPUP, nullptr);
  ASSERT_NE(top, nullptr);
  HWND child = Make(W("Button"), W("OK"), WS_CHILD | WS_VISIBLE, top, 1);
  HWND grandChild = Make(W("Static"), W("x"), WS_CHILD, child, 7);
  // WS_POPUP turns the handle given into an owner instead of a parent. An owner must be top-level,
  // so the search climbs from grandChild over child to top.
  HWND owned = Make(W("#32770"), W("Box"), WS_POPUP, grandChild);

  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(grandChild), child);
  // A top-level window is owned by the top-level window of the one given.
  EXPECT_EQ(GetParent(owned), top);
  // GetParent answers a child's parent but a popup's owner; GW_OWNER shows that this link is
  // ownership.
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetAncestor(grandChild, GA_ROOT), top);
  // The same window gave null from GetParent, since it has no owner; GA_PARENT follows the real
  // tree up to the desktop.
  EXPECT_EQ(GetAncestor(top, GA_PARENT), desktop);
  EXPECT_TRUE(IsChild(top, grandChild));
  EXPECT_FALSE(IsChild(top, owned));
  EXPECT_EQ(GetDlgItem(top, 1), child);
  EXPECT_EQ(GetDlgCtrlID(grandChild), 7);

  // A child needs a parent.
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, W("Button"), W(""), WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowTest, DestroyTakesChildrenAndOwnedWindowsAlong) {
  HWND top = Make(W("#32770"), W("Sheet"), WS_POPUP, nullptr);
  HWND child = Make(W("Button"), W("OK"), WS_CHILD, top, 1);
  HWND owned = Make(W("#32770"), W("Box"), WS_POPUP, top);
  // An unrelated window, to show that destruction stops at the children and owned windows of top.
  HWND other = Make(W("#32770"), W("Other"), WS_POPUP, nullptr);
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_TRUE(IsWindow(other));
  // Handles are not reused: the old one stays invalid.
  HWND fresh = Make(W("#32770"), W("New"), WS_POPUP, nullptr);
  EXPECT_NE(fresh, top);
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
}

TEST_F(WindowTest, OnlyTheCreatingThreadDestroys) {
  HWND top = Make(W("#32770"), W("Sheet"), WS_POPUP, nullptr);
  BOOL destroyed = TRUE;
  DWORD error = 0;
  // The last error is kept per thread, so it has to be read inside the thread that made the
  // failing call. Joining before the checks makes both results visible here.
  std::thread([&] {
    destroyed = DestroyWindow(top);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(top));
}

TEST_F(WindowTest, TextIsCutToTheBuffer) {
  HWND top = Make(W("#32770"), W("Printing Defaults"), WS_POPUP, nullptr);
  // Room for 7 characters and the terminator: the 17 characters of the title are cut to "Printin",
  // and the count returned leaves out the terminator.
  WCHAR buffer[8];
  EXPECT_EQ(GetWindowTextLengthW(top), 17);
  EXPECT_EQ(GetWindowTextW(top, buffer, 8), 7);
  EXPECT_EQ(WString(buffer), W("Printin"));
  ASSERT_TRUE(SetWindowTextW(top, W("New")));
  EXPECT_EQ(GetWindowTextW(top, buffer, 8), 3);
  EXPECT_EQ(WString(buffer), W("New"));
  HWND bogus = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7777770));
  // A non-zero first character, so the check below proves that the failed call emptied the buffer.
  buffer[0] = u'x';
  SetLastError(0);
  EXPECT_EQ(GetWindowTextW(bogus, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, WindowLongs) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpszClassName = W("OtTestWindow");
  // Two pointer-sized slots per window, at byte offsets 0 and sizeof(LONG_PTR).
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  wc.hInstance = FakeInstance(0x400000);
  ASSERT_NE(RegisterClassExW(&wc), 0);
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  HWND top = Make(W("OtTestWindow"), W("T"), WS_POPUP | WS_VISIBLE, nullptr, 0, FakeInstance(0x400000));
  ASSERT_NE(top, nullptr);
  HWND child = Make(W("Edit"), W(""), WS_CHILD | WS_TABSTOP, top, 1005, FakeInstance(0x500000));
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HINSTANCE), 0x500000);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1005);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE)), WS_CHILD | WS_TABSTOP);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));

  // A successful set answers the previous value and leaves the last error.
  SetLastError(1234);
  // The 0 is the true previous value, yet a failure answers 0 as well. The untouched 1234 is what
  // tells the two apart.
  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_USERDATA, 43), 42);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 43);
  EXPECT_EQ(SetWindowLongPtrW(top, sizeof(LONG_PTR), 99), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, sizeof(LONG_PTR)), 99);

  SetLastError(0);
  // The offset just past the two slots is the first one out of range.
  EXPECT_EQ(GetWindowLongPtrW(top, 2 * sizeof(LONG_PTR)), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(child, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(top, name, 32), 12);
  EXPECT_EQ(WString(name), W("OtTestWindow"));
  // A class with windows cannot go.
  EXPECT_FALSE(UnregisterClassW(W("OtTestWindow"), FakeInstance(0x400000)));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  // Takes the Edit child along and frees the class of its last window, so that unregistering can
  // succeed.
  DestroyWindow(top);
  EXPECT_TRUE(UnregisterClassW(W("OtTestWindow"), FakeInstance(0x400000)));
}

// Serves as a procedure address that differs from the class's own.
LRESULT CALLBACK WindowTestSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A subclass left on a window when it goes is noted; one taken back is not.
TEST_F(WindowTest, AWindowDestroyedWhileSubclassedIsNoted) {
  // Earlier tests may have left records, and the count below must cover this test's windows alone.
  pal::ClearWindowsDestroyedWhileSubclassed();
  HWND page = Make(W("#32770"), W("Page"), WS_POPUP, nullptr);
  HWND left = Make(W("Button"), W("Left"), WS_CHILD, page, 41);
  HWND restored = Make(W("Button"), W("Restored"), WS_CHILD, page, 42);
  HWND plain = Make(W("Edit"), W(""), WS_CHILD, page, 43);
  ASSERT_NE(plain, nullptr);
  SetWindowLongPtrW(left, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowTestSubclassProc));
  const LONG_PTR previous =
      SetWindowLongPtrW(restored, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowTestSubclassProc));
  SetWindowLongPtrW(restored, GWLP_WNDPROC, previous);
  // The buttons go as children of the page, so the record has to be made for windows destroyed
  // indirectly too.
  DestroyWindow(page);
  const auto records = pal::WindowsDestroyedWhileSubclassed();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].window, left);
  EXPECT_EQ(records[0].className, WString(W("Button")));
  EXPECT_EQ(records[0].id, 41);
  pal::ClearWindowsDestroyedWhileSubclassed();
  EXPECT_TRUE(pal::WindowsDestroyedWhileSubclassed().empty());
}

TEST_F(WindowTest, UnknownClassFails) {
  SetLastError(0);
  EXPECT_EQ(Make(W("NoSuchClass"), W(""), WS_POPUP, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

// The first check needs a thread without an active window, so a test that activates one must also
// destroy it.
TEST_F(WindowTest, TheActiveWindowIsTheThreadsAndEndsWithTheWindow) {
  EXPECT_EQ(GetActiveWindow(), nullptr);
  HWND top = Make(W("#32770"), W("Sheet"), WS_POPUP, nullptr);
  EXPECT_EQ(SetActiveWindow(top), nullptr);
  EXPECT_EQ(GetActiveWindow(), top);
  // A message box shown with the active window as owner records it.
  EXPECT_EQ(MessageBoxW(GetActiveWindow(), W("text"), W("caption"), MB_OKCANCEL | MB_ICONINFORMATION), IDOK);
  const auto log = pal::MessageBoxLog();
  // Guards back() against an empty log; the last entry is the one read because earlier tests may
  // have added others.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().owner, top);
  EXPECT_EQ(log.back().type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
  HWND other = nullptr;
  std::thread([&] { other = GetActiveWindow(); }).join();
  EXPECT_EQ(other, nullptr);
  SetLastError(0);
  // Null is also the answer when no window was active before, so the last error marks the failure,
  // and the active window stays as it was.
  EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x123450))), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetActiveWindow(), top);
  DestroyWindow(top);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

}  // namespace

namespace {

// Points are in client coordinates, so the parent's screen position of 50,50 plays no part.
TEST(ChildWindowFromPointTest, FindsTheTopmostShownChildUnderAClientPoint) {
  HWND parent = CreateWindowExW(0, W("Static"), W("p"), WS_POPUP, 50, 50, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const auto child = [parent](int x, int y, DWORD style) {
    return CreateWindowExW(0, W("Static"), W(""), WS_CHILD | style, x, y, 40, 20, parent, nullptr, nullptr, nullptr);
  };
  // A new child goes below its older siblings, as in a dialog's z-order.
  HWND top = child(10, 10, WS_VISIBLE);
  // Covers x 20 to 59 and y 15 to 34, while its older sibling covers 10 to 49 and 10 to 29. Point
  // 25,20 lies in both and goes to the older one; 55,32 lies in this one alone.
  HWND below = child(20, 15, WS_VISIBLE);
  HWND hidden = child(100, 10, 0);
  HWND disabled = child(100, 50, WS_VISIBLE | WS_DISABLED);
  struct Case {
    POINT point;
    UINT flags;
    HWND found;
  };
  // A point inside the parent but on no child that counts answers the parent itself; one outside
  // answers null. The client area is 200 wide, so x 199 is the last inside and 200 is out.
  const Case cases[] = {
      {{12, 12}, CWP_ALL, top},
      {{25, 20}, CWP_ALL, top},
      {{55, 32}, CWP_ALL, below},
      {{105, 15}, CWP_ALL, hidden},
      {{105, 15}, CWP_SKIPINVISIBLE, parent},
      {{105, 55}, CWP_SKIPDISABLED, parent},
      {{105, 55}, CWP_SKIPINVISIBLE, disabled},
      {{150, 90}, CWP_ALL, parent},
      {{-1, 5}, CWP_ALL, nullptr},
      {{200, 5}, CWP_ALL, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChildWindowFromPointEx(parent, c.point, c.flags), c.found) << c.point.x << "," << c.point.y;
  EXPECT_EQ(ChildWindowFromPointEx(nullptr, POINT{1, 1}, CWP_ALL), nullptr);
  // No fixture cleans up here; the four children go with the parent.
  DestroyWindow(parent);
}

}  // namespace
