// Combo boxes: the list without hidden options, positions that count only
// the listed ones, a choice through the value holder with its action and
// the page's refresh, the owner-drawn items with their state icons, the
// dropped width and the tool-tip texts; the iconic variant's rows.

#include "ui/controls/ComboBox.h"

#include <gtest/gtest.h>

#include "tests/support/TextMeasure.h"

#include <algorithm>
#include <set>

#include "pal/base/utf.h"
#include "pal/gdi32/recorder.h"
#include "pal/user32/scripteduser.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/display/MenuTestSupport.h"

namespace {

// The ids tie the two child windows to the layout entry made in SetUp, and the tests put kComboId
// into the WM_COMMAND and WM_DRAWITEM messages they build.
constexpr int kComboId = 1401;
constexpr int kComboTitleId = 1402;
constexpr int kComboWidth = 142;  // a selection field of 120 pixels

// The wrapper that a page hands its messages to; the page posts its
// refresh to itself as a display does.
Otpf::CComboBox*& PageCombo() {
  // One slot for the whole program, handed out by reference so that Make can fill it and TearDown
  // can clear it. The window procedure has no other way to find the wrapper.
  static Otpf::CComboBox* combo = nullptr;
  return combo;
}

// Stands in for a real page by handing three messages to the wrapper under test and returning its
// results to the sender. With no wrapper set, as while the page itself is created, everything goes
// to DefWindowProcW.
LRESULT CALLBACK ComboPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Otpf::CComboBox* combo = PageCombo();
  if (combo != nullptr) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    if (message == WM_COMMAND) return combo->OnCommand(&msg);
    if (message == WM_DRAWITEM) return combo->OnDrawItem(&msg);
    if (message == Otpf::kMsgUpdate) return combo->Update();
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Records what a choice runs instead of opening dialogs.
template <class Base>
class RecordingCombo : public Base {
 public:
  using Base::Base;
  // The index is the option's place in the feature's full list, hidden options counted, not its
  // position in the combo box. With A4 hidden, choosing Letter at position 2 records 3.
  LRESULT RunOptionAction(UINT index) override {
    actions.push_back(index);
    return 0;
  }
  std::vector<UINT> actions;
};

// A data manager whose constraint handling may refuse a choice.
class ComboDataMgr : public ottest::MenuDataMgr {
 public:
  using MenuDataMgr::MenuDataMgr;
  // A refused option returns false before the base class is reached, so it lands in refused and
  // not in the resolved list that the tests compare.
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Otpf::ICstHandler* handler,
                               Otpf::CCstMessageCreator* creator) override {
    if (refuse.count(option) != 0) {
      refused.push_back(feature + "=" + option);
      return false;
    }
    // The qualified call goes straight to ControlsDataMgr, past whatever MenuDataMgr may do with
    // the same choice.
    return ControlsDataMgr::ExecuteConstraintAction(feature, option, handler, creator);
  }
  // Holds bare option names; the feature is not looked at when a choice is matched against it.
  std::set<std::string> refuse;
  std::vector<std::string> refused;
};

// Builds one page with a label, a four-option PaperSize feature and the layout entry that binds
// it. A test sets switches, ratings and the current option first, then calls Make, because the
// wrapper reads them as it is created and filled. Tests that loop over cases destroy the combo box
// window at the end of a case, so the next one finds the control id free.
class ComboBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSW wc{};
    wc.lpszClassName = W("ComboTestPage");
    wc.lpfnWndProc = ComboPageProc;
    RegisterClassW(&wc);
    m_page = CreateWindowExW(0, W("ComboTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    CreateWindowExW(0, W("Static"), W("&Paper size:"), WS_CHILD | WS_VISIBLE, 10, 10, 100, 16, m_page,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboTitleId)), nullptr, nullptr);
    // The earlier scripted user is kept so that TearDown can put it back; m_user dies with the
    // fixture and must not stay installed.
    m_previousUser = pal::SetScriptedUser(&m_user);
    // The order here fixes the option indices the tests expect: A3 is 0, A4 is 1, A5 is 2 and
    // Letter is 3.
    m_manager.AddFeature("PaperSize", {"A3", "A4", "A5", "Letter"});
    for (const char* option : {"A3", "A4", "A5", "Letter"})
      m_data.displayNames[std::string("PaperSize.") + option] = pal::utf::ToUtf16(option);
    m_data.displayNames["PaperSize"] = W("Paper size");
    m_manager.options["PaperSize"] = "A4";
    // Binds the key that Make passes to the feature and to both control ids. A key without such an
    // entry makes Create fail, as the last test shows.
    m_data.layout["CMB_T013_PaperSize"] = {Otpf::LayoutType_ComboBox, "PaperSize", kComboId, kComboTitleId, {}};
    m_info.permission = true;
  }
  void TearDown() override {
    // Cleared before the page is destroyed, since the test's wrapper is already gone by now and
    // the page's procedure must not call into it.
    PageCombo() = nullptr;
    pal::SetScriptedUser(m_previousUser);
    DestroyWindow(m_page);
    // Comes after DestroyWindow because a window class cannot be unregistered while a window of it
    // exists.
    UnregisterClassW(W("ComboTestPage"), nullptr);
    // Set just in tests that call LoadLayoutModule; in the others it is still null.
    if (m_module != nullptr) FreeLibrary(m_module);
    ottest::ControlsTest::TearDown();
  }
  // Creates the bare control without a wrapper, for tests that must act between the two steps.
  // m_window then names the newest control, and the helpers below work on that one.
  HWND MakeWindow(DWORD style) {
    m_window = CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | style, 10, 30,
                               kComboWidth, 24, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboId)),
                               nullptr, nullptr);
    return m_window;
  }
  // Goes through the steps in the order a page does: the window first, then the wrapper that looks
  // it up by key, then Create and Init. T lets the iconic variant share the same path.
  template <class T = RecordingCombo<Otpf::CComboBox>>
  std::unique_ptr<T> Make(DWORD style = 0, Otpf::CToolTip* tip = nullptr) {
    MakeWindow(style);
    auto combo = std::make_unique<T>(&m_info, &m_data, m_page, "CMB_T013_PaperSize");
    // Set before Create and Init so that messages the control sends its page while it is being
    // filled already reach this wrapper.
    PageCombo() = combo.get();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has a result.
    EXPECT_TRUE(combo->Create(tip));
    combo->Init();
    return combo;
  }
  // The option states the constraint engine gives (by option).
  void Rate(std::vector<std::pair<std::string, DWORD>> codes) {
    // Replaces the earlier ratings as a whole instead of adding to them. An existing list shows
    // the change at its next refresh, not at once.
    m_data.handlerTable.optionCodes["PaperSize"] = std::move(codes);
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    const LRESULT count = SendMessageW(m_window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // CB_GETLBTEXT takes no buffer size, so this helper is meant for texts shorter than 64
      // characters, terminator included.
      WCHAR text[64] = {};
      SendMessageW(m_window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back(pal::utf::ToUtf8(text));
    }
    return items;
  }
  // Gives CB_ERR, which is -1, when nothing is selected; the case tables use that value for no
  // selection.
  LRESULT Selection() const { return SendMessageW(m_window, CB_GETCURSEL, 0, 0); }
  // Delivers what was posted, above all the kMsgUpdate a choice leaves behind. Until this runs,
  // that refresh has not happened.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Sent, not posted, so the wrapper has finished with the notification when this returns. It also
  // lets a test raise a notification that the control would not raise for a change made by
  // message.
  void Notify(WORD code) {
    SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(kComboId, code), reinterpret_cast<LPARAM>(m_window));
  }
  void UseSwitches(const char* extension, const char* tip) {
    m_manager.options["pfsst_UseComboBoxExtension"] = extension;
    m_manager.options["pfsst_UseToolTip"] = tip;
  }
  void LoadLayoutModule() {
    // Loaded as a data file, the module gives its icons and other resources but none of its code
    // runs.
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
    m_data.resourceModule = m_module;
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Declared after m_manager, whose address it takes, so it is also destroyed first.
  ComboDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
  HMODULE m_module = nullptr;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

// Checks that the selection is a position among the listed options. With A5 current and A4 hidden,
// A5 moves from index 2 to position 1.
TEST_F(ComboBoxTest, HiddenOptionsAreNotListedAndPositionsCountTheListedOnes) {
  struct Case {
    const char* current;
    std::vector<std::pair<std::string, DWORD>> codes;
    std::vector<std::string> items;
    LRESULT selection;
  };
  const Case cases[] = {
      {"A4", {}, {"A3", "A4", "A5", "Letter"}, 1},
      {"A5", {{"A4", Otpf::CST_HIDE}}, {"A3", "A5", "Letter"}, 1},
      {"Letter", {{"A3", Otpf::CST_HIDE}, {"A5", Otpf::CST_HIDE}}, {"A4", "Letter"}, 1},
      // A current option that is not listed shows no selection.
      {"A4", {{"A4", Otpf::CST_HIDE}}, {"A3", "A5", "Letter"}, -1},
      // A disabled option stays on the list.
      {"A3", {{"A5", Otpf::CST_DIMOUT}}, {"A3", "A4", "A5", "Letter"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    m_manager.options["PaperSize"] = c.current;
    Rate(c.codes);
    auto combo = Make();
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(Selection(), c.selection);
    DestroyWindow(m_window);
  }
}

// Checks the way from a list position back to an option. With A3 hidden, position 1 is A5, whose
// index in the full list is 2, so A5 is written and action 2 runs.
TEST_F(ComboBoxTest, AChoiceWritesTheListedOptionRunsItsActionAndRefreshesThePage) {
  struct Case {
    const char* name;
    const char* current;
    std::vector<std::pair<std::string, DWORD>> codes;
    int position;  // the list's selection when the choice ends; -1 none
    std::vector<std::string> resolved;
    std::vector<UINT> actions;
    const char* after;
  };
  const Case cases[] = {
      {"the n-th listed option", "A3", {{"A4", Otpf::CST_HIDE}}, 2, {"PaperSize=Letter"}, {3}, "Letter"},
      {"the option after a hidden one", "Letter", {{"A3", Otpf::CST_HIDE}}, 1, {"PaperSize=A5"}, {2}, "A5"},
      {"the current option again", "A4", {}, 1, {}, {1}, "A4"},
      {"a disabled option", "A4", {{"A5", Otpf::CST_DIMOUT}}, 2, {"PaperSize=A5"}, {2}, "A5"},
      // Nothing chosen while the current option is hidden: no write, no action.
      {"no selection", "A4", {{"A4", Otpf::CST_HIDE}}, -1, {}, {}, "A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_manager.options["PaperSize"] = c.current;
    // The data manager lives through all cases, so its record is emptied for each; the actions
    // need no such step, as each case makes a new wrapper.
    m_data.resolved.clear();
    Rate(c.codes);
    auto combo = Make();
    // CB_SETCURSEL raises no notification, so the case sends CBN_SELENDOK itself. A position of -1
    // clears the selection.
    SendMessageW(m_window, CB_SETCURSEL, static_cast<WPARAM>(c.position), 0);
    Notify(CBN_SELENDOK);
    // Choosing the current option again writes nothing, yet its action still runs: the third case
    // expects no resolved entry but action 1.
    EXPECT_EQ(m_data.resolved, c.resolved);
    EXPECT_EQ(combo->actions, c.actions);
    EXPECT_EQ(m_manager.options["PaperSize"], c.after);
    // The page's refresh was asked for, whatever the choice did.
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue for Pump to deliver.
    EXPECT_TRUE(PeekMessageW(&msg, m_page, Otpf::kMsgUpdate, Otpf::kMsgUpdate, PM_NOREMOVE));
    // Empties the queue while this case's wrapper is alive, and keeps an old refresh from
    // satisfying the next case's check.
    Pump();
    DestroyWindow(m_window);
  }
}

// Follows a refused choice, an accepted one and a change made behind the control on the same combo
// box, so each step starts from the state the one before it left.
TEST_F(ComboBoxTest, APersonsRefusedChoiceIsPutBackAndCloseUpRefreshes) {
  m_data.refuse = {"Letter"};
  auto combo = Make();
  // Picked as a person picks: opened, chosen, closed.
  ASSERT_TRUE(m_user.Select(m_window, W("Letter")));
  Pump();
  EXPECT_EQ(m_data.refused, (std::vector<std::string>{"PaperSize=Letter"}));
  // The option's action depends on the choice being accepted, so a refusal must leave no trace
  // here.
  EXPECT_TRUE(combo->actions.empty());
  EXPECT_EQ(Selection(), 1);  // back on A4
  ASSERT_TRUE(m_user.Select(m_window, W("A5")));
  Pump();
  EXPECT_EQ(m_manager.options["PaperSize"], "A5");
  EXPECT_EQ(combo->actions, (std::vector<UINT>{2}));

  // The model changed behind the list: closing the list shows it, though
  // nothing was chosen.
  m_manager.options["PaperSize"] = "A3";
  // There is no Pump between this and the check below: closing the list brings it up to date
  // within the notification itself.
  Notify(CBN_CLOSEUP);
  EXPECT_EQ(Selection(), 0);
  Rate({{"A3", Otpf::CST_HIDE}});
  Notify(CBN_CLOSEUP);
  // Closing rebuilds the items as well as the selection. A3 is both current and hidden now, so it
  // leaves the list and the selection becomes -1.
  EXPECT_EQ(Items(), (std::vector<std::string>{"A4", "A5", "Letter"}));
  EXPECT_EQ(Selection(), -1);
  // Other notifications do nothing.
  Notify(CBN_SELCHANGE);
  Notify(CBN_SELENDCANCEL);
  // The single entry is the accepted A5; the refused Letter and the notifications sent since have
  // added nothing.
  EXPECT_EQ(m_data.resolved.size(), 1u);
}

TEST_F(ComboBoxTest, TheDroppedWidthFitsTheWidestItem) {
  // The field is 120 pixels wide, 100 beside the state icons of an
  // owner-drawn list; the texts are the most x's that fit and one more, in
  // the dialog's font as the context measures it.
  struct Case {
    const char* extension;
    DWORD style;
    const char* widest;
    bool clipped;
    int dropped;
  };
  // Grows the text while one more x would still fit, so the result plus one x is the shortest text
  // that is too wide.
  const auto most = [](LONG room) {
    std::string text;
    while (ottest::MeasureText(LOGFONTW{}, std::u16string(text.size() + 1, u'x')).cx <= room) text += 'x';
    return text;
  };
  const auto width = [](const std::string& text) {
    return ottest::MeasureText(LOGFONTW{}, std::u16string(text.size(), u'x')).cx;
  };
  // The four strings are named variables because the cases keep just their c_str pointers, which
  // must stay valid through the loop.
  const std::string fits20 = most(120);
  const std::string over20 = fits20 + "x";
  const std::string fits16 = most(100);
  const std::string over16 = fits16 + "x";
  // A clipped item widens the list to its text plus 17 and 4; an owner-drawn list adds the 20
  // pixels by which its text room falls short of 120. A fitting item gives the field's 120, and 0
  // stands for the extension being off.
  const Case cases[] = {
      {"On", 0, fits20.c_str(), false, 120},
      {"On", 0, over20.c_str(), true, width(over20) + 17 + 4},
      {"On", CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, fits16.c_str(), false, 120},
      {"On", CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, over16.c_str(), true, width(over16) + 17 + 20 + 4},
      {"Off", 0, over20.c_str(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widest);
    UseSwitches(c.extension, "Off");
    // Letter gets the measured text while the other three names stay short, so it is the widest
    // item in each case.
    m_data.displayNames["PaperSize.Letter"] = pal::utf::ToUtf16(c.widest);
    auto combo = Make(c.style);
    EXPECT_EQ(combo->IsWidestItemClipped(), c.clipped);
    EXPECT_EQ(combo->GetDroppedWidth(), c.dropped);
    // The list opens that wide (at least as wide as the control).
    Notify(CBN_DROPDOWN);
    // The control is 142 pixels wide, so the results 120 and 0 both open at 142, and just the
    // clipped cases open wider.
    EXPECT_EQ(SendMessageW(m_window, CB_GETDROPPEDWIDTH, 0, 0), std::max(c.dropped, kComboWidth));
    DestroyWindow(m_window);
  }
}

// Runs both switches against an item that fits and one that does not. When the extension finds the
// item clipped, its full text wins over the feature's name; with both switches off the control is
// not registered at all.
TEST_F(ComboBoxTest, TheToolTipShowsTheFullItemOrTheValueAsTheSwitchesSay) {
  const std::string longName(100, 'L');
  struct Case {
    const char* extension;
    const char* tip;
    const char* current;
    bool longItem;  // "Letter" does not fit the field
    bool registered;
    std::string text;
  };
  const Case cases[] = {
      // Clipped: the current item whole, past 80 characters too.
      {"On", "Off", "Letter", true, true, longName},
      {"On", "On", "A4", true, true, "A4"},
      // Fitting: the value text, without marks, when the switch says so.
      {"On", "On", "A4", false, true, "Paper size"},
      {"On", "Off", "A4", false, true, ""},
      // Without the extension nothing counts as clipped.
      {"Off", "On", "Letter", true, true, "Paper size"},
      {"Off", "Off", "A4", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + "/" + c.tip + "/" + c.current + (c.longItem ? " long" : ""));
    UseSwitches(c.extension, c.tip);
    m_manager.options["PaperSize"] = c.current;
    m_data.displayNames["PaperSize.Letter"] = c.longItem ? pal::utf::ToUtf16(longName) : W("Letter");
    // The mark is there to be removed: the cases expect the tip to read "Paper size".
    m_data.displayNames["PaperSize"] = W("&Paper size");
    Otpf::CToolTip tip;
    ASSERT_TRUE(tip.Create(m_page, 256));
    // Make is not used here because the wrapper must be asked UseToolTip between its construction
    // and Create, which decides whether Create receives the tip.
    MakeWindow(0);
    auto combo = std::make_unique<RecordingCombo<Otpf::CComboBox>>(&m_info, &m_data, m_page, "CMB_T013_PaperSize");
    EXPECT_EQ(combo->UseToolTip(), c.registered);
    ASSERT_TRUE(combo->Create(combo->UseToolTip() ? &tip : nullptr));
    combo->Init();
    EXPECT_EQ(combo->GetToolTip() != nullptr, c.registered);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = m_page;
    // With TTF_IDISHWND the tool is identified by the control's window handle in uId, so that
    // handle must match what Create registered.
    info.uFlags = TTF_IDISHWND;
    info.uId = reinterpret_cast<UINT_PTR>(m_window);
    std::vector<WCHAR> text(512, 0);
    info.lpszText = text.data();
    const LRESULT tools = SendMessageW(tip.GetWnd(), TTM_GETTOOLCOUNT, 0, 0);
    EXPECT_EQ(tools, c.registered ? 1 : 0);
    if (c.registered) {
      // For TTM_GETTEXTW the first parameter is the buffer's size in characters; 512 leaves ample
      // room for the 100-character name.
      SendMessageW(tip.GetWnd(), TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(pal::utf::ToUtf8(text.data()), c.text);
    }
    DestroyWindow(m_window);
    DestroyWindow(tip.GetWnd());
  }
}

// Draws the A5 row once for each rating and reads the recorded drawing calls. A dimmed option is
// told by its grey text and has no icon.
TEST_F(ComboBoxTest, OwnerDrawnItemsCarryTheirStateIconAndColours) {
  LoadLayoutModule();
  struct Case {
    DWORD code;       // the rating of "A5" (position 2)
    bool icon;
    bool grey;
  };
  const Case cases[] = {
      {Otpf::CST_NORMAL, false, false},   {Otpf::CST_SILENTCHANGE, false, false}, {Otpf::CST_CHANGE, true, false},
      {Otpf::CST_SELECTION, true, false}, {Otpf::CST_MARKED, true, false},        {Otpf::CST_NOTALLOW, true, false},
      {Otpf::CST_DIMOUT, false, true},
  };
  m_manager.options["WarningDisplaying"] = "Show";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Rate({{"A5", c.code}});
    auto combo = Make(CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    HDC dc = GetDC(m_window);
    // The fields run in the structure's order: control type, id, item 2, action, state, window,
    // context, rectangle and item data. The top edge of 40 is what the icon's position is checked
    // against.
    DRAWITEMSTRUCT item{ODT_COMBOBOX, kComboId, 2, ODA_DRAWENTIRE, 0, m_window, dc, RECT{0, 40, 120, 58}, 0};
    EXPECT_EQ(SendMessageW(m_page, WM_DRAWITEM, kComboId, reinterpret_cast<LPARAM>(&item)), 1);
    std::vector<std::string> names;
    const std::vector<pal::GdiCall> calls = pal::RecordedCalls(dc);
    for (const pal::GdiCall& call : calls) names.push_back(call.name);
    const size_t icons = static_cast<size_t>(std::count(names.begin(), names.end(), "DrawIconEx"));
    EXPECT_EQ(icons, c.icon ? 1u : 0u) << ::testing::PrintToString(names);
    if (c.icon) {
      const auto at = std::find_if(calls.begin(), calls.end(), [](const pal::GdiCall& x) { return x.name == "DrawIconEx"; });
      EXPECT_EQ(at->args[0], 1);   // left edge + 1
      EXPECT_EQ(at->args[1], 40);  // top edge
    }
    const auto text = std::find_if(calls.begin(), calls.end(), [](const pal::GdiCall& x) { return x.name == "DrawTextW"; });
    ASSERT_NE(text, calls.end());
    EXPECT_EQ(text->text, W("A5"));
    // Checked with and without an icon: the text keeps the icon's space free, so the names line
    // up. Small icons of 16 pixels put it at 20.
    EXPECT_EQ(text->rect.left, GetSystemMetrics(SM_CXSMICON) + 4);
    EXPECT_EQ(text->args[0], static_cast<LONG_PTR>(DT_VCENTER | DT_SINGLELINE));
    const auto colour = std::find_if(calls.begin(), calls.end(), [](const pal::GdiCall& x) { return x.name == "SetTextColor"; });
    if (c.grey) {
      ASSERT_NE(colour, calls.end());
      EXPECT_EQ(colour->args[0], static_cast<LONG_PTR>(GetSysColor(COLOR_GRAYTEXT)));
    }
    ReleaseDC(m_window, dc);
    DestroyWindow(m_window);
  }
}

// Goes through the draw requests the wrapper turns down, then the background colour by item state,
// and last the heights and rows of the opened list.
TEST_F(ComboBoxTest, OnlyWholeItemsAndSelectionChangesAreDrawn) {
  auto combo = Make(CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  HDC dc = GetDC(m_window);
  struct Case {
    UINT action;
    UINT itemID;
    UINT state;
    LRESULT drawn;
    COLORREF fill;
  };
  // A focus change and the item -1 are answered with 0 and draw nothing. Disabled is stronger than
  // selected: with both states set the fill is the button face, not the highlight.
  const Case cases[] = {
      {ODA_FOCUS, 0, 0, 0, 0},
      {ODA_DRAWENTIRE, static_cast<UINT>(-1), 0, 0, 0},
      {ODA_SELECT, 1, ODS_SELECTED, 1, GetSysColor(COLOR_HIGHLIGHT)},
      {ODA_DRAWENTIRE, 1, ODS_SELECTED | ODS_DISABLED, 1, GetSysColor(COLOR_BTNFACE)},
      {ODA_DRAWENTIRE, 1, 0, 1, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The cases share one context and its recording keeps growing, so each looks just at the calls
    // after this count.
    const size_t before = pal::RecordedCalls(dc).size();
    DRAWITEMSTRUCT item{ODT_COMBOBOX, kComboId, c.itemID, c.action, c.state, m_window, dc, RECT{0, 0, 120, 18}, 0};
    EXPECT_EQ(SendMessageW(m_page, WM_DRAWITEM, kComboId, reinterpret_cast<LPARAM>(&item)), c.drawn);
    const std::vector<pal::GdiCall> calls = pal::RecordedCalls(dc);
    if (c.drawn == 0) {
      EXPECT_EQ(calls.size(), before);
      continue;
    }
    const auto fill = std::find_if(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end(),
                                   [](const pal::GdiCall& x) { return x.name == "FillRect"; });
    ASSERT_NE(fill, calls.end());
    EXPECT_EQ(fill->args[1], static_cast<LONG_PTR>(c.fill));
  }
  // The colours are the context's own again afterwards.
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  ReleaseDC(m_window, dc);
  // The opened list's rows come to the wrapper too; the field and list
  // heights follow the dialog's text.
  HDC measure = GetDC(m_window);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(measure, &metrics));
  ReleaseDC(m_window, measure);
  EXPECT_EQ(SendMessageW(m_window, CB_GETITEMHEIGHT, 0, 0), metrics.tmHeight - 2);
  // An item of -1 asks for the height of the selection field instead of a list row.
  EXPECT_EQ(SendMessageW(m_window, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), metrics.tmHeight - 2);
  EXPECT_EQ(SendMessageW(m_window, CB_GETMINVISIBLE, 0, 0), 10);
  SendMessageW(m_window, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  // The dropped list is a window of its own, so its handle has to be fetched here. IsCtrlWnd must
  // accept it as well as the combo box.
  ASSERT_TRUE(GetComboBoxInfo(m_window, &info));
  std::vector<std::string> texts;
  for (const pal::GdiCall& call : pal::LastPaint(info.hwndList))
    if (call.name == "DrawTextW") texts.push_back(pal::utf::ToUtf8(call.text));
  EXPECT_EQ(texts, (std::vector<std::string>{"A3", "A4", "A5", "Letter"}));
  EXPECT_TRUE(combo->IsCtrlWnd(info.hwndList));
  EXPECT_TRUE(combo->IsCtrlWnd(m_window));
  EXPECT_FALSE(combo->IsCtrlWnd(m_page));
  SendMessageW(m_window, CB_SHOWDROPDOWN, FALSE, 0);
}

// The option icon needs both values of the "*Icon:" attribute, a module name and a number. A3 has
// both, A4 just one and A5 none, so A3 alone shows an icon.
TEST_F(ComboBoxTest, IconicRowsCarryTheOptionsIcon) {
  LoadLayoutModule();
  m_data.layout["CMB_T013_PaperSize"].kind = Otpf::LayoutType_IconicComboBox;
  m_manager.optionAttributes[{"PaperSize", "A3", "*Icon:"}] = {"otlay", "7018"};
  m_manager.optionAttributes[{"PaperSize", "A4", "*Icon:"}] = {"7018"};  // no second value
  Rate({{"A3", Otpf::CST_NOTALLOW}});
  auto combo = Make<RecordingCombo<Otpf::CIconicComboBox>>(CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  EXPECT_EQ(SendMessageW(m_window, CB_GETITEMHEIGHT, 0, 0), 26);
  // Every refresh redraws the whole control.
  UpdateWindow(m_window);
  // Makes sure nothing is waiting to be painted, so that the area found after Refresh comes from
  // Refresh.
  EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));
  combo->Refresh(0, true);
  EXPECT_TRUE(GetUpdateRect(m_window, nullptr, FALSE));

  struct Case {
    UINT position;
    bool stateIcon;
    bool optionIcon;
  };
  // Position 0 is A3, which has a state icon from its rating and an option icon from its
  // attribute; the other two rows have neither.
  for (const Case& c : {Case{0, true, true}, Case{1, false, false}, Case{2, false, false}}) {
    SCOPED_TRACE(c.position);
    HDC dc = GetDC(m_window);
    // The row is 26 pixels high and starts at 10, so the state icon is expected at 10 + 6 = 16 and
    // the option icon at 10 + 1 = 11.
    DRAWITEMSTRUCT item{ODT_COMBOBOX, kComboId, c.position, ODA_DRAWENTIRE, 0, m_window, dc, RECT{0, 10, 200, 36}, 0};
    EXPECT_EQ(SendMessageW(m_page, WM_DRAWITEM, kComboId, reinterpret_cast<LPARAM>(&item)), 1);
    const std::vector<pal::GdiCall> calls = pal::RecordedCalls(dc);
    const auto find = [&calls](const char* name) {
      return std::find_if(calls.begin(), calls.end(), [name](const pal::GdiCall& x) { return x.name == name; });
    };
    // The two icons are told apart by the call that draws them: DrawIconEx for the state, DrawIcon
    // for the option.
    EXPECT_EQ(find("DrawIconEx") != calls.end(), c.stateIcon);
    if (c.stateIcon) {
      EXPECT_EQ(find("DrawIconEx")->args[1], 16);  // 6 pixels lower
    }
    EXPECT_EQ(find("DrawIcon") != calls.end(), c.optionIcon);
    if (c.optionIcon) {
      EXPECT_EQ(find("DrawIcon")->args[0], 16);  // past the state icon
      EXPECT_EQ(find("DrawIcon")->args[1], 11);
    }
    ASSERT_NE(find("DrawTextW"), calls.end());
    // The same in all three rows, so names line up whether or not a row has icons.
    EXPECT_EQ(find("DrawTextW")->rect.left, 47);
    ReleaseDC(m_window, dc);
  }
}

// Either switch being On is enough for a tool tip, and an empty value counts as off.
TEST_F(ComboBoxTest, TheToolTipSwitchesDecideWhetherTheControlUsesOne) {
  struct Case {
    const char* extension;
    const char* tip;
    bool uses;
  };
  for (const Case& c : {Case{"On", "Off", true}, Case{"Off", "On", true}, Case{"Off", "Off", false},
                        Case{"", "", false}}) {
    UseSwitches(c.extension, c.tip);
    auto combo = Make();
    EXPECT_EQ(combo->UseToolTip(), c.uses) << c.extension << "/" << c.tip;
    DestroyWindow(m_window);
  }
  // A control the layout does not bind is not made, and registers nothing.
  MakeWindow(0);
  Otpf::CComboBox unbound(&m_info, &m_data, m_page, "CMB_T013_Nothing");
  Otpf::CToolTip tip;
  ASSERT_TRUE(tip.Create(m_page, 0));
  EXPECT_FALSE(unbound.Create(&tip));
  EXPECT_EQ(unbound.GetToolTip(), nullptr);
  // The tip exists and was offered to Create, so a count of 0 shows that the failure came before
  // anything was registered.
  EXPECT_EQ(SendMessageW(tip.GetWnd(), TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
