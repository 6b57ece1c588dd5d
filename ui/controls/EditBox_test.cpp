// Edit boxes: integer and decimal checks with their messages, unit display,
// spin steps, the device texts' limits, the hand-over of the check to a
// pressed Cancel button, and the summary box that never keeps the focus.

#include "ui/controls/EditBox.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <winnls.h>
#include "pal/base/utf.h"
#include "pal/gdi32/recorder.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/Button.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"

namespace edittest {


// Drives edit-box wrappers against real windows: a page with an edit, a title and a second edit,
// over fake settings and resources. A test first fills in a feature, its limits and a layout
// entry, then calls Make, which builds the wrapper and points g_routed at it so that PageProc
// forwards notifications to it. Text is then typed or set, the focus is moved away or a method is
// called directly, and the test compares three things: the stored value, the text in the box and
// the recorded message boxes. The order matters, because the box reads its feature and layout
// while it is being made.
constexpr int kEditId = 1300;
constexpr int kTitleId = 1301;
constexpr int kSpinId = 1302;
constexpr int kOtherId = 1303;

// The literals in the tests are UTF-8 bytes while windows and settings hold UTF-16, so comparisons
// pass through these two.
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(text); }
WString Wide(const std::string& text) { return pal::utf::ToUtf16(text); }

// Strings of the "String" modules come from a table.
class EditDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  // The name is only a token: LoadStringFromList ignores the list and looks in the table, so no
  // such library has to exist.
  bool GetResourceDlls(const std::string& kind, WString& list) override {
    if (kind != "String") return false;
    list = W("strings.dll");
    return true;
  }
  // An id that is not in the table answers false and leaves the caller's text untouched.
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  std::map<UINT, WString> strings;
};

// The page hands its controls' notifications to the wrapper under test, as
// a display does.
Otpf::CCtrlBase* g_routed = nullptr;

// With no wrapper routed the page behaves like a plain window, which is what is wanted while a box
// is being built and after it is gone. What the wrapper answers becomes the answer to the control
// that sent the message.
LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_routed != nullptr) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    switch (message) {
      case WM_COMMAND:
        // The low word of wParam is the control's id. The other edit also reports its focus
        // changes here, and they must not reach the box under test.
        if (!g_routed->IsCtrlId(LOWORD(wParam))) return 0;
        return g_routed->OnCommand(&msg);
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!g_routed->IsCtrlId(static_cast<int>(header->idFrom))) return 0;
        // A nonzero answer to UDN_DELTAPOS stops the up-down control from moving its own position,
        // so the wrapper's result has to be passed back.
        if (header->code == UDN_DELTAPOS) return g_routed->OnDeltaPos(&msg);
        return 0;
      }
      case WM_CTLCOLORSTATIC:
        // A zero brush means the wrapper has no colour of its own for this control; the message
        // then falls through to the default handling instead of answering with no brush.
        if (const LRESULT brush = g_routed->OnCtlColorStatic(&msg)) return brush;
        break;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Holds the page and the fake managers for one test. Boxes live in the test bodies, so they are
// gone before TearDown runs, while the windows may outlive them.
class EditBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PageProc;
    wc.lpszClassName = W("EditTestPage");
    // The result is not checked: the class is not unregistered here, so a later test in the same
    // process can find the name already taken and use it.
    RegisterClassExW(&wc);
    // Page and children are visible from the start, since a hidden box does not take the focus
    // back and the refusal checks depend on that.
    m_page = CreateWindowExW(0, W("EditTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    // The order of creation is the tab order. The title is no tab stop, so the next stop after the
    // edit is m_other, where the summary test expects the focus to land.
    m_edit = Child(W("Edit"), kEditId, WS_TABSTOP);
    m_title = Child(W("Static"), kTitleId, 0);
    m_other = Child(W("Edit"), kOtherId, WS_TABSTOP);
    // Captions and texts have separate ids; Boxes joins them again. In the texts %1 becomes the
    // feature's display name, %2 the lower and %3 the upper limit, as in "Copies takes 1 to 999."
    m_data.strings[4030] = W("Input error");
    m_data.strings[4031] = W("%1 takes %2 to %3.");
    m_data.strings[4024] = W("Text error");
    m_data.strings[4025] = W("%1 takes %2 to %3 characters.");
    // The same caption as 4024, so a test can tell the two length messages apart only by their
    // text: the one in 4017 carries a fourth value in brackets.
    m_data.strings[4016] = W("Text error");
    m_data.strings[4174] = W("Character error");
    m_data.strings[4175] = W("%1 takes only the device's characters.");
    m_data.strings[4017] = W("%1 takes %2 to %3 (%4).");
    m_data.strings[4172] = W("UTF-8 error");
    m_data.strings[4173] = W("%1 takes %2 to %3 in UTF-8.");
    m_data.descriptionStrings[3] = W(":");
    m_info.permission = true;
    // The log is shared by the whole process, and messages left by an earlier test would upset the
    // counts.
    pal::ClearMessageBoxLog();
  }
  void TearDown() override {
    // The box is already deleted at this point. Destroying the page can still send messages to
    // PageProc, which must not pass them to a dead wrapper.
    g_routed = nullptr;
    // Takes the child windows along. In the test that has closed the page itself the handle is
    // null and the call does nothing.
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  // For a child window the menu argument carries the control id. The last digit of the id also
  // sets the row: 1300 lies at y = 10, 1301 at 40 and 1303 at 100, so the controls do not overlap.
  HWND Child(LPCWSTR kind, int id, DWORD style) {
    return CreateWindowExW(0, kind, W(""), WS_CHILD | WS_VISIBLE | style, 10, 10 + 30 * (id % 10), 120, 24, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // A number feature with its limits and current value.
  void NumberFeature(const std::string& feature, const char* minimum, const char* maximum, LONG value) {
    // A repeated call lists the name once more but overwrites limits and value; loops rely on that
    // to start each case from the same stored number.
    m_manager.features.push_back(feature);
    m_manager.attributes.features[{feature, "*MinValue:"}] = {minimum};
    m_manager.attributes.features[{feature, "*MaxValue:"}] = {maximum};
    m_data.numbers[feature] = value;
    m_data.displayNames[feature] = Wide(feature);
  }
  void TextFeature(const std::string& feature, const char* minLength, const char* maxLength, const char* value) {
    // The text lives in wideOptions, which is also where the tests look for the committed text.
    m_manager.features.push_back(feature);
    m_manager.attributes.features[{feature, "*MinLength:"}] = {minLength};
    m_manager.attributes.features[{feature, "*MaxLength:"}] = {maxLength};
    m_manager.wideOptions[feature] = Wide(value);
    m_data.displayNames[feature] = Wide(feature);
  }
  // The entry ties a wrapper's name to the one edit of the page. Spin boxes need a spin id as
  // well, so their tests write the layout entry themselves.
  void Bind(const std::string& name, int kind, const std::string& feature, UINT32 title = kTitleId) {
    m_data.layout[name] = ottest::LayoutItem{kind, feature, kEditId, title, {}};
  }
  // Extra arguments follow the name into the constructor, such as places, scale and unit
  // conversion for a decimal box.
  template <class T, class... Args>
  std::unique_ptr<T> Make(const std::string& name, Args... args) {
    // In a loop the box of the previous pass is already deleted, so the old pointer must go before
    // the new box touches any window.
    g_routed = nullptr;
    auto box = std::make_unique<T>(&m_info, &m_data, m_page, name, args...);
    // Set once the object is complete but before Create and Init, so that notifications they raise
    // already reach the box and its overrides.
    g_routed = box.get();
    box->Create(nullptr);
    box->Init();
    Pump();
    return box;
  }
  // Reads at most 255 characters, enough for the texts here; a window that gives no text yields an
  // empty string.
  std::string Text(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return Narrow(text);
  }
  // Setting the window text is not held to the edit's typing limit, so a test can place a text in
  // the box that a person could not type, such as ten characters where eight are allowed.
  void SetEditText(const std::string& text) { SetWindowTextW(m_edit, Wide(text).c_str()); }
  // Leaves the box towards the other edit: the box hears EN_KILLFOCUS.
  void Leave() {
    // The edit takes the focus first, so that the next call really takes it away. SetFocus sends
    // the notification at once; Pump then delivers whatever the check has posted.
    SetFocus(m_edit);
    SetFocus(m_other);
    Pump();
  }
  // Empties the queue without waiting. Keys are not translated into characters, which is why the
  // tests that type send WM_CHAR themselves.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Lists what was shown since the log was last cleared, each as "caption: text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& box : pal::MessageBoxLog()) out.push_back(Narrow(box.caption) + ": " + Narrow(box.text));
    return out;
  }

  // Must stay above m_data, which takes its address: members are built in this order and destroyed
  // in reverse.
  ottest::FakeDeviceModelMgr m_manager;
  EditDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_edit = nullptr;
  HWND m_title = nullptr;
  HWND m_other = nullptr;
};

TEST_F(EditBoxTest, AnIntegerBoxTakesNumbersWithinItsRange) {
  struct Case {
    const char* typed;
    bool accepted;
    LONG stored;  // when accepted
    const char* shown;
  };
  // 1 and 999 are the ends of the range and both belong to it. "007" is accepted and rewritten as
  // 7. The refused rows expect the stored 5 both in the settings and back in the box.
  const Case cases[] = {
      {"007", true, 7, "7"},  {"999", true, 999, "999"}, {"1", true, 1, "1"},   {"-", false, 5, "5"},
      {"-0", false, 5, "5"},  {"1000", false, 5, "5"},   {"0", false, 5, "5"},  {"", false, 5, "5"},
      {"12a", false, 5, "5"}, {"4294967301", false, 5, "5"},  // 2^32 + 5 would wrap to 5 in 32 bits
  };
  for (const Case& c : cases) {
    NumberFeature("Copies", "1", "999", 5);
    Bind("EDT_T001_Copies", Otpf::LayoutType_EditBox, "Copies");
    auto box = Make<Otpf::CEditBox_Value>("EDT_T001_Copies");
    pal::ClearMessageBoxLog();
    EXPECT_EQ(Text(m_edit), "5");
    SetEditText(c.typed);
    Leave();
    EXPECT_EQ(m_data.numbers["Copies"], c.stored) << c.typed;
    EXPECT_EQ(Text(m_edit), c.shown) << c.typed;
    if (c.accepted) {
      EXPECT_TRUE(Boxes().empty()) << c.typed;
    } else {
      // An assertion rather than an expectation, because the next line indexes the list.
      ASSERT_EQ(Boxes().size(), 1u) << c.typed;
      EXPECT_EQ(Boxes()[0], "Input error: Copies takes 1 to 999.") << c.typed;
      EXPECT_EQ(GetFocus(), m_edit) << "the focus goes back to the box: " << c.typed;
    }
  }
}

TEST_F(EditBoxTest, ValidateChecksOnlyABoxThePersonCanReach) {
  NumberFeature("Copies", "1", "999", 5);
  Bind("EDT_T001_Copies", Otpf::LayoutType_EditBox, "Copies");
  auto box = Make<Otpf::CEditBox_Value>("EDT_T001_Copies");
  SetEditText("1000");
  pal::ClearMessageBoxLog();
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Text(m_edit), "5");
  EXPECT_EQ(GetFocus(), m_edit);

  // A stale text in a hidden or disabled box never blocks OK.
  for (DWORD code : {Otpf::CST_HIDE, Otpf::CST_DIMOUT}) {
    // The state comes from the handler table and takes effect in the box only through Update.
    m_data.handlerTable.featureCodes["Copies"] = code;
    box->Update();
    // The focus goes away before the bad number goes in, so Validate is the first to meet it. If
    // Validate refused, the focus would return to the edit and the last check of the loop would
    // see that.
    SetFocus(m_other);
    SetEditText("1000");
    pal::ClearMessageBoxLog();
    EXPECT_TRUE(box->Validate()) << code;
    EXPECT_TRUE(Boxes().empty()) << code;
    EXPECT_EQ(GetFocus(), m_other) << code;
  }

  // Reachable again, the box checks again. Typing alone stores nothing in a number box, as its
  // OnEditUpdate just answers 1, so the 42 arrives in the settings through Validate.
  m_data.handlerTable.featureCodes["Copies"] = Otpf::CST_NORMAL;
  box->Update();
  SetEditText("42");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(m_data.numbers["Copies"], 42);
}

TEST_F(EditBoxTest, ThePagesAcceleratorsCannotLeaveAnInvalidNumber) {
  struct Case {
    const char* typed;
    WPARAM key;  // with Alt
    LRESULT result;
    size_t boxes;
    bool focusKept;
    LONG stored;
  };
  // The table "bc" makes Alt+B and Alt+C the page's keys. A result of 1 means the box swallowed
  // the key, 0 that it goes on. Alt+Q is not in the table, so the bad 1000 stays unchecked and the
  // stored 5 is kept.
  const Case cases[] = {
      {"1000", 'B', 1, 1, true, 5},  // the number is refused and keeps the focus
      {"42", 'B', 0, 0, false, 42},  // the page's accelerator acts on a good number
      {"1000", 'Q', 0, 0, false, 5},  // not an accelerator of the page
  };
  for (const Case& c : cases) {
    NumberFeature("Copies", "1", "999", 5);
    m_manager.options["HotKeyTable"] = "bc";
    Bind("EDT_T001_Copies", Otpf::LayoutType_EditBox, "Copies");
    auto box = Make<Otpf::CEditBox_Value>("EDT_T001_Copies");
    SetEditText(c.typed);
    // The key is sent straight to the edit while the focus is elsewhere, so a focus found on the
    // edit afterwards was taken by the box itself. The log is cleared after this move because an
    // edit that still had the focus checks its text on losing it.
    SetFocus(m_other);
    pal::ClearMessageBoxLog();
    EXPECT_EQ(SendMessageW(m_edit, WM_SYSKEYDOWN, c.key, 0), c.result) << c.typed;
    Pump();
    EXPECT_EQ(Boxes().size(), c.boxes) << c.typed;
    EXPECT_EQ(GetFocus(), c.focusKept ? m_edit : m_other) << c.typed;
    EXPECT_EQ(m_data.numbers["Copies"], c.stored) << c.typed;
  }
}

TEST_F(EditBoxTest, CancelShowsTheStoredNumberAndStopsTheCheck) {
  NumberFeature("Copies", "1", "999", 5);
  Bind("EDT_T001_Copies", Otpf::LayoutType_EditBox, "Copies");
  auto box = Make<Otpf::CEditBox_Value>("EDT_T001_Copies");
  SetEditText("1000");
  // Puts the stored 5 back without a look at the typed 1000, and marks the box as cancelled.
  box->Cancel();
  EXPECT_EQ(Text(m_edit), "5");
  SetEditText("1000");
  pal::ClearMessageBoxLog();
  Leave();
  EXPECT_TRUE(Boxes().empty()) << "a cancelled sheet checks nothing while it closes";
  // Init ends the cancelled state; the same 1000 that passed silently a moment ago now brings the
  // message.
  box->Init();
  SetEditText("1000");
  Leave();
  EXPECT_EQ(Boxes().size(), 1u);
}

// A decimal spin box over a length in tenths of a millimetre: scale 10,
// one place.
class DecimalBoxTest : public EditBoxTest {
 protected:
  std::unique_ptr<Otpf::CSpinEditBox_Decimal> MakeWidth(const char* units, const char* separator,
                                                         LONG value = 2159) {
    // The limits are tenths of a millimetre: 100.0 to 488.0 mm. With 254 tenths to the inch that
    // is 3.94 to 19.21 in.
    NumberFeature("PaperWidth", "1000", "4880", value);
    m_manager.options["Units"] = units;
    m_manager.wideOptions["DecimalComma"] = Wide(separator);
    m_data.layout["SPN_T001_Width"] =
        ottest::LayoutItem{Otpf::LayoutType_SpinEditBox, "PaperWidth", kEditId, kTitleId, {}, kSpinId};
    // The spin window is made before the box, so that it exists when Create and Init run. A test
    // that calls this again destroys the old spin first, or two children would share one id.
    m_spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 130, 10, 16, 24, m_page,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSpinId)), nullptr, nullptr);
    return Make<Otpf::CSpinEditBox_Decimal>("SPN_T001_Width", 1, 10, true);
  }
  HWND m_spin = nullptr;
};

TEST_F(DecimalBoxTest, ShowsAndTakesLengthsInTheChosenUnits) {
  struct Case {
    const char* units;
    const char* separator;
    LONG model;
    const char* shown;
    const char* typed;
    // 0 marks a text that must be refused; it cannot be a real result, as the smallest length is
    // 1000.
    LONG stored;
  };
  // 2159 / 254 = 8.50 in, 2540 tenths are 10 in or 720 pt, and 288 pt are 4 in, thus 1016. 11.69
  // in gives 2969.26, stored as 2969. The box is made with one place, which millimetres use;
  // inches show two and points none, so 300.5 pt is refused.
  const Case cases[] = {
      {"Inches", ".", 2159, "8.50", "8.5", 2159},
      {"Inches", ",", 2159, "8,50", "8,5", 2159},
      {"Millimeter", ".", 2159, "215.9", "210", 2100},
      {"Point", ".", 2540, "720", "300.5", 0},  // points show no places
      {"Point", ".", 2540, "720", "288", 1016},
      {"Inches", ".", 2159, "8.50", "11.69", 2969},
      // The text left as the box showed it keeps the stored length: read
      // back, 11.69 in would be 296.9 mm.
      {"Inches", ".", 2970, "11.69", "11.69", 2970},
  };
  for (const Case& c : cases) {
    auto box = MakeWidth(c.units, c.separator, c.model);
    EXPECT_EQ(Text(m_edit), c.shown) << c.units << " " << c.model;
    pal::ClearMessageBoxLog();
    SetEditText(c.typed);
    Leave();
    if (c.stored != 0) {
      EXPECT_EQ(m_data.numbers["PaperWidth"], c.stored) << c.units << " " << c.typed;
      EXPECT_TRUE(Boxes().empty()) << c.typed;
    } else {
      EXPECT_EQ(m_data.numbers["PaperWidth"], c.model) << c.typed;
      EXPECT_EQ(Boxes().size(), 1u) << c.typed;
    }
    // The next pass makes its own spin under the same id and lists the feature again.
    DestroyWindow(m_spin);
    m_data.numbers.clear();
    m_manager.features.clear();
  }
}

TEST_F(DecimalBoxTest, RefusesMalformedDecimalTexts) {
  // In turn: two separators, none before the first digit, the wrong separator, three places where
  // inches take two, a lone sign, nothing, a stray letter, a number too large for 32 bits, and a
  // well-formed length above the maximum of 19,21.
  for (const char* typed : {"8,5,0", ",5", "8.5", "8,555", "-", "", "1,2a", "99999999999,5", "48,9"}) {
    auto box = MakeWidth("Inches", ",");
    pal::ClearMessageBoxLog();
    SetEditText(typed);
    Leave();
    EXPECT_EQ(m_data.numbers["PaperWidth"], 2159) << typed;
    ASSERT_EQ(Boxes().size(), 1u) << typed;
    // The limits appear in the shown unit and with the chosen separator: 1000 / 254 = 3.937
    // becomes 3,94.
    EXPECT_EQ(Boxes()[0], "Input error: PaperWidth takes 3,94 to 19,21.") << typed;
    EXPECT_EQ(Text(m_edit), "8,50") << typed;
    DestroyWindow(m_spin);
    m_manager.features.clear();
  }
}

TEST_F(DecimalBoxTest, TheSpinStepsByTheLastShownDigit) {
  struct Case {
    const char* units;
    int delta;
    LONG start;
    LONG stored;
  };
  // The step is added in the shown unit and the sum converted back: 8.51 in x 254 = 2161.54 gives
  // 2162, 8.49 in gives 2156.46 and so 2156. 487.8 mm + 0.5 mm would be 488.3 and stops at 488.0.
  // 719 pt x 2540 / 720 = 2536.47 gives 2536.
  const Case cases[] = {
      {"Inches", 1, 2159, 2162},     // 8.50 in + 0.01 in
      {"Inches", -1, 2159, 2156},    // 8.49 in
      {"Millimeter", 1, 2159, 2160},  // + 0.1 mm
      {"Millimeter", 5, 4878, 4880},  // never past the maximum
      {"Point", -1, 2540, 2536},      // 719 pt
  };
  for (const Case& c : cases) {
    auto box = MakeWidth(c.units, ".", c.start);
    // The step counts only while the box or its spin has the focus.
    SetFocus(m_edit);
    NMUPDOWN change{};
    change.hdr.hwndFrom = m_spin;
    change.hdr.idFrom = kSpinId;
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = c.delta;
    Otpf::CMsgInfo msg(WM_NOTIFY, kSpinId, reinterpret_cast<LPARAM>(&change), m_page);
    // The notification is built by hand and given to the wrapper directly. 1 says that the wrapper
    // has made the change itself.
    EXPECT_EQ(box->OnDeltaPos(&msg), 1);
    EXPECT_EQ(m_data.numbers["PaperWidth"], c.stored) << c.units << " " << c.delta;
    // Without the focus on the box or its spin the step is not taken.
    SetFocus(m_other);
    EXPECT_EQ(box->OnDeltaPos(&msg), 0);
    DestroyWindow(m_spin);
    m_manager.features.clear();
  }
}

TEST_F(DecimalBoxTest, TheTitleShowsTheRangeWithOnlyItsExpectedPlaceholders) {
  struct Case {
    const char* rangeName;  // the display name of "InputRange"
    const char* title;
  };
  // The range needs three %s, for minimum, maximum and unit. With another number of placeholders
  // or another kind, formatting would not match its arguments, so the range is dropped and the %s
  // of the title becomes empty.
  const Case cases[] = {
      {"(%s - %s %s)", "PaperWidth (3.94 - 19.21 in):"},
      {"(%s - %s %s %s)", "PaperWidth :"},  // one placeholder too many: no range
      {"(%s - %n %s)", "PaperWidth :"},
      {"(%s - %s)", "PaperWidth :"},
  };
  for (const Case& c : cases) {
    m_data.displayNames["InputRange"] = Wide(c.rangeName);
    m_data.displayNames["Units_Inches"] = W("in");
    // Gives the title a place for the range, which the fixture's plain ":" does not have.
    m_data.descriptionStrings[3] = W(" %s:");
    auto box = MakeWidth("Inches", ".");
    EXPECT_EQ(Text(m_title), c.title) << c.rangeName;
    DestroyWindow(m_spin);
    m_manager.features.clear();
  }
  // A title whose own text holds another specifier is shown as it stands.
  m_data.displayNames["InputRange"] = W("(%s - %s %s)");
  // The range name is good again here, so the %d in the title is the only reason left for not
  // filling anything in.
  m_data.descriptionStrings[3] = W(" %s %d:");
  auto box = MakeWidth("Inches", ".");
  EXPECT_EQ(Text(m_title), "PaperWidth %s %d:");
}

TEST_F(EditBoxTest, AnIntegerSpinBoxStepsStripsSeparatorsAndUndoesOverlongInput) {
  NumberFeature("Copies", "1", "999", 5);
  m_data.layout["SPN_T001_Copies"] =
      ottest::LayoutItem{Otpf::LayoutType_SpinEditBox, "Copies", kEditId, kTitleId, {}, kSpinId};
  HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 130, 10, 16, 24, m_page,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSpinId)), nullptr, nullptr);
  auto box = Make<Otpf::CSpinEditBox>("SPN_T001_Copies");
  EXPECT_TRUE(box->IsCtrlId(kSpinId));
  EXPECT_TRUE(box->IsCtrlWnd(spin));
  int low = 0;
  int high = 0;
  // The up-down control itself holds the feature's limits.
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 999);

  // Typed thousands separators go.
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 0, -1);
  // Sent one at a time, so that the box sees an update after each character, the comma included.
  // The selection made before lets the first one replace the 5.
  for (WCHAR c : WString(W("1,2"))) SendMessageW(m_edit, WM_CHAR, c, 1);
  EXPECT_EQ(Text(m_edit), "12");
  // A pasted text longer than the limit is undone at once.
  SendMessageW(m_edit, EM_SETSEL, 2, 2);
  SendMessageW(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(W("3456")));
  EXPECT_EQ(Text(m_edit), "12");
  // The undo buffer is emptied as well, so a later undo cannot bring the refused paste back.
  EXPECT_FALSE(SendMessageW(m_edit, EM_CANUNDO, 0, 0));

  struct Step {
    const char* text;
    int delta;
    LONG stored;
  };
  // An invalid text steps from the stored number.
  const Step steps[] = {{"12", 1, 13}, {"998", 5, 999}, {"2", -5, 1}, {"abc", 1, 2}};
  // The steps build on each other. 998 + 5 stops at 999 and 2 - 5 at 1; "abc" is no number, so the
  // last step starts from that stored 1 and reaches 2. Another order of rows would change the last
  // result.
  for (const Step& s : steps) {
    SetEditText(s.text);
    NMUPDOWN change{};
    change.hdr.code = UDN_DELTAPOS;
    change.hdr.idFrom = kSpinId;
    change.iDelta = s.delta;
    Otpf::CMsgInfo msg(WM_NOTIFY, kSpinId, reinterpret_cast<LPARAM>(&change), m_page);
    EXPECT_EQ(box->OnDeltaPos(&msg), 1);
    EXPECT_EQ(m_data.numbers["Copies"], s.stored) << s.text;
  }
  box.reset();
  DestroyWindow(spin);
}

TEST_F(EditBoxTest, LeavingTowardsAPressedCancelDefersTheCheckToTheButton) {
  NumberFeature("Copies", "1", "999", 5);
  Bind("EDT_T001_Copies", Otpf::LayoutType_EditBox, "Copies");
  HWND cancel = CreateWindowExW(0, W("Button"), W("Cancel"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 200, 80, 24,
                                m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
  m_manager.features.push_back("Cancel");
  m_manager.features.push_back("IsDefultCancelBtnDown");  // the flag the press keeps
  m_data.layout["BTN_T001_Cancel"] = ottest::LayoutItem{Otpf::LayoutType_PushButton, "Cancel", IDCANCEL, 0, {}};
  Otpf::CButton button(&m_info, &m_data, m_page, "BTN_T001_Cancel", 0, "TAB_T001");
  button.Create(nullptr);
  button.Init();
  auto box = Make<Otpf::CEditBox_Value>("EDT_T001_Copies");

  SetFocus(m_edit);
  SetEditText("1000");
  pal::ClearMessageBoxLog();
  // The press takes the focus: the box checks nothing and tells the button.
  SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SetFocus(cancel);
  Pump();
  EXPECT_TRUE(Boxes().empty());
  // The button remembers the id of the box whose check is still owed.
  EXPECT_EQ(button.GetPendingCommandId(), kEditId);
  // Released outside: the click is abandoned and the box checks now.
  SendMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(-20, -20));
  Pump();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Input error: Copies takes 1 to 999.");
  EXPECT_EQ(m_data.numbers["Copies"], 5);
  box.reset();
}

// A page closed before its wrappers are deleted: the edit leaves on its own
// procedure, and the wrapper deleted afterwards touches no window.
TEST_F(EditBoxTest, AnEditWhoseWindowGoesFirstLeavesOnItsOwnProcedure) {
  TextFeature("JobName", "1", "8", "Report");
  Bind("EDT_T001_JobName", Otpf::LayoutType_EditBox, "JobName");
  auto box = Make<Otpf::CEditBox>("EDT_T001_JobName");
  // Without the subclass in place the rest of the test would prove nothing.
  ASSERT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_edit, GWLP_WNDPROC)), &Otpf::EditSubclassProc);
  pal::ClearWindowsDestroyedWhileSubclassed();
  DestroyWindow(m_page);
  // Keeps TearDown from destroying the page a second time.
  m_page = nullptr;
  EXPECT_TRUE(pal::WindowsDestroyedWhileSubclassed().empty());
  g_routed = nullptr;
  // Deletes the wrapper while its edit no longer exists; nothing is compared afterwards, the point
  // is that the destructor copes.
  box.reset();
}

TEST_F(EditBoxTest, ATextBoxCommitsWithinItsLengthAndUndoesBeyond) {
  TextFeature("JobName", "1", "8", "Report");
  Bind("EDT_T001_JobName", Otpf::LayoutType_EditBox, "JobName");
  auto box = Make<Otpf::CEditBox>("EDT_T001_JobName");
  EXPECT_EQ(Text(m_edit), "Report");
  // The edit's own typing limit comes from the feature's maximum length.
  EXPECT_EQ(SendMessageW(m_edit, EM_GETLIMITTEXT, 0, 0), 8);
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 6, 6);
  SendMessageW(m_edit, WM_CHAR, u'2', 1);
  Leave();
  EXPECT_EQ(Narrow(m_manager.wideOptions["JobName"]), "Report2");
  // Pasted past the limit: the paste is undone without a message.
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 7, 7);
  // "Report2-long" would have 12 characters where 8 are allowed. The paste is undone as a whole,
  // not cut down to "Report2-".
  SendMessageW(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(W("-long")));
  pal::ClearMessageBoxLog();
  Leave();
  EXPECT_EQ(Text(m_edit), "Report2");
  EXPECT_EQ(Narrow(m_manager.wideOptions["JobName"]), "Report2");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EditBoxTest, TheLengthLimitNeverLeavesHalfACharacter) {
  TextFeature("JobName", "1", "8", "Report2");
  Bind("EDT_T001_JobName", Otpf::LayoutType_EditBox, "JobName");
  auto box = Make<Otpf::CEditBox>("EDT_T001_JobName");
  // One unit is left for a character of two: the box takes none of it.
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 7, 7);
  // The character needs two UTF-16 units, and 7 + 2 = 9 exceeds the limit of 8.
  SendMessageW(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(W("\U0001F600")));
  Leave();
  EXPECT_EQ(Text(m_edit), "Report2");
  // Compared in UTF-16, so that a stray half of the pair would show.
  EXPECT_EQ(m_manager.wideOptions["JobName"], WString(W("Report2")));
}

// Typed, a character of two units arrives one half at a time: the box keeps
// it whole, and one whose second half the limit refuses goes whole.
TEST_F(EditBoxTest, ACharacterTypedInTwoHalvesIsKeptWholeOrNotAtAll) {
  TextFeature("JobName", "1", "5", "ab");
  Bind("EDT_T001_JobName", Otpf::LayoutType_EditBox, "JobName");
  auto box = Make<Otpf::CEditBox>("EDT_T001_JobName");
  SetFocus(m_edit);
  SendMessageW(m_edit, EM_SETSEL, 0, -1);
  // Six units against a limit of 5: two characters take four, the first half of the third still
  // fits and its second half does not. The half left over has to go, which leaves four units.
  for (WCHAR unit : WString(W("\U0001F600\U0001F601\U0001F602"))) SendMessageW(m_edit, WM_CHAR, unit, 1);
  Leave();
  EXPECT_EQ(m_manager.wideOptions["JobName"], WString(W("\U0001F600\U0001F601")));
  EXPECT_EQ(Text(m_edit), "\xF0\x9F\x98\x80\xF0\x9F\x98\x81");
}

TEST_F(EditBoxTest, DeviceTextsKeepTheirLimitsInTheDeviceCodePage) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  // The limits count bytes: "Tanaka" has 6, "Tanaka-san" 10 and so too many, and the two kanji
  // have 2 each in code page 932, 4 together. The empty text falls below the minimum of 1.
  const Case cases[] = {{"Tanaka", true}, {"", false}, {"Tanaka-san", false}, {"\xE7\x94\xB0\xE4\xB8\xAD", true}};
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  for (const Case& c : cases) {
    TextFeature("UserName", "1", "8", "Sato");
    Bind("EDT_T001_User", Otpf::LayoutType_EditBox, "UserName");
    auto box = Make<Otpf::CEditBoxMBCS>("EDT_T001_User");
    // Init has taken the stored text as the last accepted one, which is what a refusal puts back
    // into the box.
    EXPECT_EQ(Narrow(box->GetSavedText()), "Sato");
    pal::ClearMessageBoxLog();
    SetEditText(c.typed);
    Leave();
    EXPECT_EQ(Narrow(m_manager.wideOptions["UserName"]), c.accepted ? c.typed : "Sato") << c.typed;
    EXPECT_EQ(Boxes().size(), c.accepted ? 0u : 1u) << c.typed;
    if (!c.accepted) {
      EXPECT_EQ(Text(m_edit), "Sato");
      EXPECT_EQ(Boxes()[0], "Text error: UserName takes 1 to 8 (4).");
    }
  }
}

TEST_F(EditBoxTest, TheMultiByteBoxCutsAtWholeCharacters) {
  struct Case {
    UINT codePage;
    bool utf8;
    const char* text;
    const char* cut;
  };
  // The limit is 4. Three kana are 6 bytes, so two remain; "ab" and a kana make exactly 4, so only
  // the "c" goes. With UTF-8 on, "a", a pair and "b" make 4 units.
  const Case cases[] = {
      {932, false, "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", "\xE3\x81\x82\xE3\x81\x84"},  // 2 bytes each in 932
      {932, false, "ab\xE3\x81\x82" "c", "ab\xE3\x81\x82"},
      {932, false, "abc\xE3\x81\x82", "abc"},  // the lead byte would be alone
      {1252, false, "abcdef", "abcd"},
      {1252, true, "a\xF0\x9F\x98\x80" "bc", "a\xF0\x9F\x98\x80" "b"},  // counted in UTF-16 units
      {1252, true, "abc\xF0\x9F\x98\x80", "abc"},                      // never half a pair
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pal::SetAnsiCodePage(c.codePage));
    m_manager.options["pfsst_PJLUTF8"] = c.utf8 ? "On" : "Off";
    TextFeature("UserName", "1", "4", "");
    Bind("EDT_T001_User", Otpf::LayoutType_EditBox, "UserName");
    auto box = Make<Otpf::CEditBoxMBCS>("EDT_T001_User");
    WString text = Wide(c.text);
    // Called directly on a local text, so neither the edit nor its limit takes part.
    box->TruncateToLimit(text);
    EXPECT_EQ(Narrow(text), c.cut) << c.codePage << " " << c.text;
  }
}

// The device takes the text in its code page: three kana are six bytes
// there, one more than the limit, though three characters are fewer.
TEST_F(EditBoxTest, TheMultiByteBoxCountsTheBytesOfTheDevicesCodePage) {
  struct Case {
    bool utf8;
    const char* typed;
    const char* kept;
  };
  // The second row is 2 + 2 + 1 = 5 bytes and just fits. In the last row the printer language
  // takes UTF-8, so the same three kana count as 3 characters.
  const Case cases[] = {
      {false, "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", "ab"},  // 6 bytes in 932
      {false, "\xE3\x81\x82\xE3\x81\x84" "c", "\xE3\x81\x82\xE3\x81\x84" "c"},  // 5 bytes
      {true, "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(pal::SetAnsiCodePage(932));
    pal::ClearMessageBoxLog();
    m_manager.options["pfsst_PJLUTF8"] = c.utf8 ? "On" : "Off";
    TextFeature("UserName", "1", "5", "ab");
    Bind("EDT_T001_User", Otpf::LayoutType_EditBox, "UserName");
    auto box = Make<Otpf::CEditBoxMBCS>("EDT_T001_User");
    SetEditText(c.typed);
    Leave();
    EXPECT_EQ(Narrow(m_manager.wideOptions["UserName"]), c.kept);
    // "ab" is the text stored at the start; kept unchanged, it also marks the case that must show
    // a message.
    EXPECT_EQ(Boxes().size(), std::string(c.kept) == "ab" ? 1u : 0u);
  }
}

TEST_F(EditBoxTest, TheSingleByteBoxRefusesDoubleByteCharacters) {
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  TextFeature("Account", "1", "8", "A1");
  m_manager.attributes.features[{"Account", "*MinMaxSb:"}] = {"20,7E"};
  Bind("EDT_T001_Account", Otpf::LayoutType_EditBox, "Account");
  auto box = Make<Otpf::CEditBoxSBCS>("EDT_T001_Account");
  // The check can be asked directly, without touching the edit; the kana fails because it takes
  // two bytes in code page 932.
  EXPECT_TRUE(box->CheckCharacters(W("B2")));
  EXPECT_FALSE(box->CheckCharacters(Wide("\xE3\x81\x82")));
  SetEditText("\xE3\x81\x82");
  Leave();
  EXPECT_EQ(Narrow(m_manager.wideOptions["Account"]), "A1");
  // The message names the characters, not a length the text keeps.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Character error: Account takes only the device's characters.");
  // Too long a text of the right characters gets the length message.
  SetEditText("ABCDEFGHI");
  Leave();
  EXPECT_EQ(Narrow(m_manager.wideOptions["Account"]), "A1");
  // The log was not cleared in between, so the length message is the second entry.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], "Text error: Account takes 1 to 8 characters.");
}

TEST_F(EditBoxTest, ASummaryBoxPassesTheFocusOnAndHasNoContextMenu) {
  TextFeature("PaperSummary", "0", "200", "A4");
  Bind("EDT_T001_Summary", Otpf::LayoutType_EditBox, "PaperSummary");
  auto box = Make<Otpf::CEditBox_Summary>("EDT_T001_Summary");
  SetFocus(m_edit);
  Pump();
  EXPECT_EQ(GetFocus(), m_other);
  for (UINT message : {WM_CONTEXTMENU, WM_RBUTTONDOWN, WM_RBUTTONUP})
    EXPECT_EQ(SendMessageW(m_edit, message, 0, 0), 1) << message;
  // Other messages still reach the edit.
  EXPECT_EQ(SendMessageW(m_edit, EM_GETLIMITTEXT, 0, 0), 200);
  // Read-only, it is painted in the colours of a normal edit field.
  SendMessageW(m_edit, EM_SETREADONLY, TRUE, 0);
  // Forces a repaint at once and returns the colour recorded with the first drawing call of that
  // name, or CLR_INVALID when there was none, so a missing call cannot pass for a match.
  const auto painted = [this](const char* name) {
    InvalidateRect(m_edit, nullptr, TRUE);
    UpdateWindow(m_edit);
    for (const pal::GdiCall& call : pal::LastPaint(m_edit))
      if (call.name == name) return static_cast<COLORREF>(call.args[1]);
    return COLORREF(CLR_INVALID);
  };
  EXPECT_EQ(painted("FillRect"), GetSysColor(COLOR_WINDOW));
  // Its tab shown again initialises it again: the edit still answers once
  // (subclassed twice over, its procedures would call each other forever).
  box->Init();
  box->Init();
  EXPECT_EQ(SendMessageW(m_edit, WM_CONTEXTMENU, 0, 0), 1);
  EXPECT_EQ(SendMessageW(m_edit, EM_GETLIMITTEXT, 0, 0), 200);
  // The edit window stays, so the wrapper has to give it its former procedure back; the context
  // menu message is then answered with 0 again.
  box.reset();
  // With the wrapper gone the edit is an edit again, read-only in the
  // dialog's face.
  EXPECT_EQ(SendMessageW(m_edit, WM_CONTEXTMENU, 0, 0), 0);
  EXPECT_EQ(Text(m_edit), "A4");
  // From here the page answers the colour question by default instead of asking the deleted box,
  // and the read-only edit is painted in the dialog's colour.
  g_routed = nullptr;
  EXPECT_EQ(painted("FillRect"), GetSysColor(COLOR_BTNFACE));
}

}  // namespace edittest
