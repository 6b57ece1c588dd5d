/*
 * Checks the message queue through real windows: the order of creation and destruction messages,
 * posting and filtering, sends between threads, and how subclassing, properties, focus and
 * visibility behave. The windows of the fixture's class share a procedure that logs each message
 * into a log of the running thread, and the tests compare that log with the expected sequence.
 * Destroying such a window posts a quit message, so a test that destroys one has to take WM_QUIT
 * off the queue before it ends. MulDiv's rounding is checked separately at the end.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

// Records the messages its windows get; the class is registered once.
std::vector<UINT>& QueueLog() {
  // One log per thread: what a worker's window hears goes to the worker's log, so a test on the
  // main thread sees just its own windows' messages.
  thread_local std::vector<UINT> log;
  return log;
}

LRESULT CALLBACK QueueRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  QueueLog().push_back(msg);
  if (msg == WM_USER) {
    // Asks back the window named in lParam while its thread waits for this answer.
    LRESULT back = lParam ? SendMessageW(reinterpret_cast<HWND>(lParam), WM_USER + 1, wParam, 0) : 0;
    // With wParam 4 and a window to ask back, the answer is 4 * 10 plus the 4 + 1 that window
    // gives, 45 in all. The sum shows that both sends were answered.
    return static_cast<LRESULT>(wParam) * 10 + back;
  }
  if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam) + 1;
  // Destroying a window ends its thread's message loop with exit code 7. The worker thread below
  // relies on this to finish.
  if (msg == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class QueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpszClassName = W("QueueTestWindow");
    wc.lpfnWndProc = QueueRecordingProc;
    RegisterClassW(&wc);
  }
  static void TearDownTestSuite() { UnregisterClassW(W("QueueTestWindow"), nullptr); }
  static HWND MakeWindow() {
    return CreateWindowExW(0, W("QueueTestWindow"), W("q"), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  }
  // The log outlives a test on the same thread, so it is emptied before each one.
  void SetUp() override { QueueLog().clear(); }
};

TEST_F(QueueTest, CreationAndDestructionMessagesComeInWindowsOrder) {
  HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(QueueLog(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  QueueLog().clear();
  DestroyWindow(hwnd);
  EXPECT_EQ(QueueLog(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  // WM_DESTROY posted the quit message, which GetMessageW answers with 0.
  MSG msg{};
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(QueueTest, PostedMessagesWaitForTheLoopAndFilterByWindowAndRange) {
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  QueueLog().clear();
  ASSERT_TRUE(PostMessageW(a, WM_USER + 5, 1, 0));
  ASSERT_TRUE(PostMessageW(b, WM_USER + 6, 2, 0));
  ASSERT_TRUE(PostMessageW(nullptr, WM_APP, 3, 0));
  EXPECT_TRUE(QueueLog().empty());
  MSG msg{};
  // The filter reaches past the message for the first window, which was posted earlier and must
  // stay queued for the GetMessageW below.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 6u);
  // PM_NOREMOVE leaves the thread message in the queue; it is taken later by the second
  // GetMessageW, with a null window.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, a);
  DispatchMessageW(&msg);
  EXPECT_EQ(QueueLog(), std::vector<UINT>{WM_USER + 5});
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  SetLastError(0);
  DestroyWindow(b);
  EXPECT_FALSE(PostMessageW(b, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(a);
  // Both destroyed windows posted a quit message. Draining the queue keeps it from reaching the
  // next test on this thread.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(QueueTest, ASendToAnotherThreadWaitsForItsLoopAndServesSendsBack) {
  HWND own = MakeWindow();
  std::promise<HWND> made;
  std::promise<void> go;
  std::thread worker([&] {
    HWND hwnd = MakeWindow();
    made.set_value(hwnd);
    // Holds the worker away from its queue until the main thread has posted, so the post really
    // meets a thread that has not looked for messages yet.
    go.get_future().wait();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  HWND theirs = made.get_future().get();
  // Making the window made its thread's queue: a message posted before that
  // thread ever looks at its queue waits there.
  EXPECT_TRUE(PostMessageW(theirs, WM_USER + 1, 0, 0));
  go.set_value();
  // Drops the creation messages of this thread's window, so the log shows nothing but the question
  // asked back during the send.
  QueueLog().clear();
  // The worker's window asks this thread back while this thread waits.
  EXPECT_EQ(SendMessageW(theirs, WM_USER, 4, reinterpret_cast<LPARAM>(own)), 40 + 5);
  EXPECT_EQ(QueueLog(), std::vector<UINT>{WM_USER + 1});
  EXPECT_FALSE(InSendMessage());
  // Default handling of WM_CLOSE destroys the window, WM_DESTROY posts the quit message, and the
  // worker's GetMessageW then returns 0. Without this the join would wait forever.
  PostMessageW(theirs, WM_CLOSE, 0, 0);
  worker.join();
  EXPECT_FALSE(IsWindow(theirs));
  // A window that is gone answers nothing; the send comes back at once.
  EXPECT_EQ(SendMessageW(theirs, WM_USER, 1, 0), 0);
  DestroyWindow(own);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(QueueTest, SubclassingPropsFocusEnableAndShow) {
  HWND hwnd = MakeWindow();
  HWND edit = CreateWindowExW(0, W("Edit"), W("abc"), WS_CHILD | WS_VISIBLE, 0, 0, 50, 10, hwnd,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  // The replacement procedure has to be a lambda without captures to convert to a plain function
  // pointer, so what it needs is kept in statics.
  static WNDPROC original = nullptr;
  static std::vector<UINT> seen;
  seen.clear();
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back(m);
        if (m == WM_GETTEXTLENGTH) return 99;
        return CallWindowProcW(original, w, m, wp, lp);
      })));
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(GetWindowTextLengthW(edit), 99);
  WCHAR text[8] = {};
  EXPECT_EQ(GetWindowTextW(edit, text, 8), 3);
  EXPECT_EQ(WString(text), W("abc"));

  EXPECT_TRUE(SetPropW(hwnd, W("Owner"), reinterpret_cast<HANDLE>(42)));
  // Property names are matched without regard to case: set as "Owner", read as "OWNER" and removed
  // as "owner".
  EXPECT_EQ(GetPropW(hwnd, W("OWNER")), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(RemovePropW(hwnd, W("owner")), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(GetPropW(hwnd, W("Owner")), nullptr);

  QueueLog().clear();
  seen.clear();
  SetFocus(hwnd);
  EXPECT_EQ(SetFocus(edit), hwnd);
  EXPECT_EQ(GetFocus(), edit);
  // The window that loses the focus hears it first; the edit tells its parent.
  EXPECT_EQ(QueueLog(), (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS, WM_COMMAND}));
  EXPECT_EQ(seen, std::vector<UINT>{WM_SETFOCUS});
  // Disabling the focus window takes the focus away; the answer is the old state.
  EXPECT_FALSE(EnableWindow(edit, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(edit, FALSE));
  EXPECT_TRUE(EnableWindow(edit, TRUE));
  // ShowWindow answers whether the window was visible before the call, so hiding gives true and
  // showing it again gives false.
  EXPECT_TRUE(ShowWindow(edit, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(edit));
  EXPECT_FALSE(ShowWindow(edit, SW_SHOW));
  DestroyWindow(hwnd);
  EXPECT_FALSE(IsWindow(edit));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(MulDivTest, RoundsAndRefusesWhatDoesNotFit) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // Halves round away from zero: 7 * 6 / 4 is 10.5 and gives 11, and -7 gives -11. A zero divisor
  // or a result too big for an int gives -1, while 0x7FFFFFFF * 2 / 2 fits because the product is
  // kept in more than 32 bits.
  for (const Case& c : {Case{7, 6, 4, 11}, Case{-7, 6, 4, -11}, Case{150, 13, 8, 244}, Case{5, 1, 2, 3},
                        Case{1, 1, 0, -1}, Case{0x7FFFFFFF, 2, 1, -1}, Case{0x7FFFFFFF, 2, 2, 0x7FFFFFFF}}) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected) << c.number << "*" << c.numerator << "/"
                                                                        << c.denominator;
  }
}

}  // namespace
