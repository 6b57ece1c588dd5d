// Edit combo boxes: the list without hidden options and the value in the
// field, the field's subclass with the page's hot keys, when a focus loss
// checks the value, the notifications, and the saved-setting names with
// their limits in device bytes.

#include "ui/controls/EditComboBox.h"

#include <gtest/gtest.h>

#include <set>

#include <winnls.h>
#include "pal/base/utf.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"

namespace editcombotest {

constexpr int kComboId = 1401;
constexpr int kOtherId = 1500;

std::string Narrow(const WString& text) { return pal::utf::ToUtf8(text); }
WString Wide(const std::string& text) { return pal::utf::ToUtf16(text); }

// The page procedure is a plain function, so it reaches the current test's objects through these
// globals. A test clears the combo pointer once its control is destroyed.
Otpf::CCtrlBase* g_routedCombo = nullptr;
Otpf::IDataMgr* g_comboPageData = nullptr;
std::string g_comboPageTable;

LRESULT CALLBACK EditComboPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The page answers the hot-key request by storing its table in an option, not through the return
  // value.
  if (message == Otpf::kMsgHotKeys && g_comboPageData != nullptr) {
    g_comboPageData->SetOptionString("HotKeyTable", g_comboPageTable);
    return 0;
  }
  // Commands of the other edit and the buttons fail the id test and go to the default procedure,
  // so only the combo's notifications are routed.
  if (g_routedCombo != nullptr && message == WM_COMMAND && g_routedCombo->IsCtrlId(LOWORD(wParam))) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    return g_routedCombo->OnCommand(&msg);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Records the calls that the notifications make; its value is valid or
// not as the test says.
template <class Base>
class RecordingEditCombo : public Base {
 public:
  using Base::Base;
  // Stands in for the check of the typed value, so a test can switch between a valid and an
  // invalid field without changing the text.
  bool ValidateOnApply() override { return valid; }
  LRESULT OnEditChange(Otpf::CMsgInfo*) override {
    calls.push_back("EditChange");
    return 1;
  }
  LRESULT OnKillFocus(Otpf::CMsgInfo*) override {
    calls.push_back("KillFocus");
    return 1;
  }
  // Recorded before the base runs, so an edit that the base causes by writing the field comes
  // after its "Update" in the list.
  LRESULT Update() override {
    calls.push_back("Update");
    return Base::Update();
  }
  LRESULT OnSelChange(Otpf::CMsgInfo* msg) override {
    calls.push_back("SelChange");
    return Base::OnSelChange(msg);
  }
  LRESULT RunOptionAction(UINT) override { return 0; }
  bool valid = true;
  std::vector<std::string> calls;
};

// A saved-setting name of 1 to 20 characters unless the test says others.
class LimitedFavorite : public RecordingEditCombo<Otpf::CEditComboBox_Favorite> {
 public:
  using RecordingEditCombo::RecordingEditCombo;
  // The limits are read from fields at each call, so a test can change them after the control has
  // been made.
  int GetMaxLength() override { return maxLength; }
  int GetMinLength() override { return minLength; }
  int maxLength = 20;
  int minLength = 1;
};

using EditCombo = RecordingEditCombo<Otpf::CEditComboBox>;

// Builds a page with a second edit, the buttons that are left out of the focus check, and two
// layout entries that share one combo id. Because of that shared id, tests that loop destroy each
// combo box before they make the next.
class EditComboBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // Byte lengths of names depend on this code page. Some tests switch it to 932, so it is set
    // here and put back in TearDown.
    ASSERT_TRUE(pal::SetAnsiCodePage(1252));
    WNDCLASSW wc{};
    wc.lpszClassName = W("EditComboTestPage");
    wc.lpfnWndProc = EditComboPageProc;
    RegisterClassW(&wc);
    m_page = CreateWindowExW(0, W("EditComboTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300,
                             nullptr, nullptr, nullptr, nullptr);
    // Serves as a neutral place for the focus and as an edit whose procedure is never replaced.
    m_other = Child(W("Edit"), kOtherId, 200);
    for (int id : {IDCANCEL, 3110, 3033}) Child(W("Button"), id, 230);
    g_comboPageData = &m_data;
    g_comboPageTable.clear();
    // The flags the keys keep, as the description declares them.
    for (const char* flag : {"IsDefultCancelBtnDown", "IsHelpHotKeyDown", "HotKeyTable"})
      m_manager.features.push_back(flag);
    const std::vector<std::string> sizes = {"8", "9", "10", "11", "12"};
    m_manager.AddFeature("FontSize", sizes);
    // The items are read back as display names, so each size gets one equal to its option name.
    for (const std::string& size : sizes) m_data.displayNames["FontSize." + size] = Wide(size);
    m_data.displayNames["FontSize"] = W("Font size");
    m_manager.attributes.features[{"FontSize", "*MaxLength:"}] = {"4"};
    // The starting value is the fourth size, so the selection is entry 3 while nothing is hidden.
    m_manager.wideOptions["FontSize"] = W("11");
    m_data.layout["CMB_D054_FontSize"] = {Otpf::LayoutType_EditComboBox, "FontSize", kComboId, 0, {}};
    m_manager.features.push_back("SettingName");
    m_manager.attributes.features[{"SettingName", "*MaxLength:"}] = {"20"};
    m_manager.wideOptions["SettingName"] = W("Office");
    m_data.layout["CMB_D018_SaveSettingName"] = {Otpf::LayoutType_EditComboBox, "SettingName", kComboId, 0, {}};
    m_info.permission = true;
  }
  void TearDown() override {
    // Both pointers are cleared first, because destroying the page sends messages to its procedure
    // while the test's objects are being taken down.
    g_routedCombo = nullptr;
    g_comboPageData = nullptr;
    DestroyWindow(m_page);
    // A class can only be unregistered once its windows are gone, so this follows DestroyWindow,
    // which also takes the children along.
    UnregisterClassW(W("EditComboTestPage"), nullptr);
    pal::SetAnsiCodePage(1252);
    ottest::ControlsTest::TearDown();
  }
  HWND Child(LPCWSTR kind, int id, int y) {
    return CreateWindowExW(0, kind, W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, y, 120, 24, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // A drop-down combo box with the edit field it makes itself, or a
  // drop-down list, which has none.
  void MakeWindow(bool withField = true) {
    m_combo = CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE | (withField ? CBS_DROPDOWN : CBS_DROPDOWNLIST),
                              10, 30, 140, 24, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboId)), nullptr,
                              nullptr);
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the structure's size is filled in.
    info.cbSize = sizeof(info);
    // The field is found through the system here, not through the control's own search, so tests
    // can compare the two.
    m_field = GetComboBoxInfo(m_combo, &info) ? info.hwndItem : nullptr;
  }
  template <class T = EditCombo>
  std::unique_ptr<T> Make(const std::string& name = "CMB_D054_FontSize", bool withField = true) {
    MakeWindow(withField);
    // Nothing is routed while the new control is being built; it starts to receive notifications
    // just before Init.
    g_routedCombo = nullptr;
    auto combo = std::make_unique<T>(&m_info, &m_data, m_page, name);
    EXPECT_TRUE(combo->Create(nullptr));
    g_routedCombo = combo.get();
    combo->Init();
    // Init shows the value and so may record calls itself. Dropping them leaves the list with what
    // the test causes.
    combo->calls.clear();
    return combo;
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    // Reads the window's own entries, so the result shows what the user would see and not what the
    // control believes it added.
    const LRESULT count = SendMessageW(m_combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[64] = {};
      SendMessageW(m_combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back(Narrow(text));
    }
    return items;
  }
  std::string Text(HWND window) const {
    WCHAR text[128] = {};
    // Goes past GetEditText, so that method can be checked against an independent reading.
    GetWindowTextW(window, text, 128);
    return Narrow(text);
  }
  void Notify(WORD code) {
    // Sent through the page, as the system does it, so the id test of the page procedure is part
    // of the route. SendMessageW returns after the handlers have run, so the calls can be compared
    // at once.
    SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(kComboId, code), reinterpret_cast<LPARAM>(m_combo));
  }
  Otpf::CMsgInfo KillFocus() const {
    // Only builds the message; the focus does not move, and a test places it with SetFocus
    // beforehand.
    return Otpf::CMsgInfo(WM_COMMAND, MAKEWPARAM(kComboId, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(m_combo), m_page);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_combo = nullptr;
  HWND m_field = nullptr;
  HWND m_other = nullptr;
};

TEST_F(EditComboBoxTest, TheListSkipsHiddenOptionsAndTheFieldShowsTheValue) {
  struct Case {
    std::set<std::string> hidden;
    const char* value;
    std::vector<std::string> items;
    // -1 is what CB_GETCURSEL returns when no entry is selected.
    LRESULT selection;
    const char* field;
  };
  const Case cases[] = {
      {{}, "11", {"8", "9", "10", "11", "12"}, 3, "11"},
      {{"8", "9"}, "11", {"10", "11", "12"}, 1, "11"},  // two hidden options before it: two places up
      {{"9", "12"}, "12", {"8", "10", "11"}, -1, "12"},  // a hidden current option selects no neighbour
      {{}, "10.5", {"8", "9", "10", "11", "12"}, -1, "10.5"},  // a free value that no option holds
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, DWORD>> codes;
    for (const std::string& option : c.hidden) codes.emplace_back(option, Otpf::CST_HIDE);
    // The hidden options and the value have to be in place before Make, which fills the list.
    m_data.handlerTable.optionCodes["FontSize"] = codes;
    m_manager.wideOptions["FontSize"] = Wide(c.value);
    auto combo = Make();
    EXPECT_EQ(Items(), c.items) << c.value;
    EXPECT_EQ(SendMessageW(m_combo, CB_GETCURSEL, 0, 0), c.selection) << c.value;
    EXPECT_EQ(Text(m_field), c.field) << c.value;
    EXPECT_EQ(Narrow(combo->GetEditText()), c.field) << c.value;
    // The caret stands behind the text, nothing selected.
    DWORD start = 0, end = 0;
    SendMessageW(m_field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Equal start and end mean a bare caret: 2 and 2 for "11", 4 and 4 for "10.5".
    EXPECT_EQ(start, Wide(c.field).size()) << c.value;
    EXPECT_EQ(end, Wide(c.field).size()) << c.value;
    // The control goes before its window, because its destructor gives the procedure back to a
    // field that must still exist.
    combo.reset();
    g_routedCombo = nullptr;
    DestroyWindow(m_combo);
  }
}

TEST_F(EditComboBoxTest, TheFieldIsSubclassedOnceAndGivenBackWithTheControl) {
  // Taken from the other edit, because the combo's own field is already hooked when Make returns.
  const auto original = GetWindowLongPtrW(m_other, GWLP_WNDPROC);  // an edit's own procedure
  auto combo = Make();
  EXPECT_EQ(combo->GetEditWnd(), m_field);
  EXPECT_EQ(GetWindowLongPtrW(m_field, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Otpf::EditComboSubclassProc));
  // Repeated updates must leave the first hook alone. A second one would make the wrapper its own
  // predecessor, and the typed character below would never reach the field.
  combo->Update();
  combo->Update();
  // Typing still reaches the field.
  SendMessageW(m_field, WM_CHAR, 'x', 1);
  EXPECT_EQ(Text(m_field), "11x");
  combo.reset();
  g_routedCombo = nullptr;
  EXPECT_EQ(GetWindowLongPtrW(m_field, GWLP_WNDPROC), original);
  // The user data is cleared along with the procedure, so no pointer to the destroyed control
  // stays behind in the window.
  EXPECT_EQ(GetWindowLongPtrW(m_field, GWLP_USERDATA), 0);
  SendMessageW(m_field, WM_SYSKEYDOWN, 'B', 0);  // no wrapper is reached any more
  SendMessageW(m_field, WM_CHAR, 'y', 1);
  EXPECT_EQ(Text(m_field), "11xy");
}

TEST_F(EditComboBoxTest, AComboBoxWithoutAFieldIsNeverSubclassed) {
  // A drop-down list has no child edit, so the search finds nothing and reading the text falls
  // back to the combo box itself.
  auto combo = Make("CMB_D054_FontSize", false);
  EXPECT_EQ(combo->GetEditWnd(), nullptr);
  combo->Update();
  EXPECT_EQ(combo->GetEditWnd(), nullptr);
  // The combo box keeps the text itself.
  EXPECT_EQ(Narrow(combo->GetEditText()), "11");
}

TEST_F(EditComboBoxTest, ThePagesAcceleratorsReachThePageOnlyFromAValidValue) {
  struct Case {
    UINT message;
    WPARAM key;
    // Whether the typed value passes the check when the key arrives.
    bool valid;
    LRESULT result;
    // True when the key is refused and the focus is brought into the field; false when it stays on
    // the other edit.
    bool focusKept;
  };
  const Case cases[] = {
      {WM_SYSKEYDOWN, 'B', false, 1, true},
      {WM_SYSKEYDOWN, 'B', true, 0, false},
      {WM_SYSKEYDOWN, '1', false, 1, true},
      {WM_SYSKEYDOWN, 'Q', false, 0, false},  // not an accelerator of the page
      {WM_KEYDOWN, VK_F1, false, 1, false},
  };
  // The page offers these keys when asked. The table holds lower-case letters while the key
  // message carries 'B', so the comparison must not depend on case.
  g_comboPageTable = "ab1";
  auto combo = Make();
  for (const Case& c : cases) {
    combo->valid = c.valid;
    // Each case starts with the focus outside the field, so a refused accelerator shows as a move
    // into it. For 'B' with an invalid value the answer is 1 and the field has the focus; with a
    // valid one it is 0 and the focus stays.
    SetFocus(m_other);
    EXPECT_EQ(SendMessageW(m_field, c.message, c.key, 0), c.result) << c.key << " " << c.valid;
    EXPECT_EQ(GetFocus(), c.focusKept ? m_field : m_other) << c.key << " " << c.valid;
  }
  // 'D' is not in the page's table, yet pressing it sets this flag and releasing it clears the
  // flag again.
  SendMessageW(m_field, WM_SYSKEYDOWN, 'D', 0);
  EXPECT_EQ(m_manager.options["IsDefultCancelBtnDown"], "True");
  SendMessageW(m_field, WM_SYSKEYUP, 'D', 0);
  EXPECT_EQ(m_manager.options["IsDefultCancelBtnDown"], "False");
}

TEST_F(EditComboBoxTest, LeavingForCancelOrDefaultsOrAfterCancelDoesNotCheck) {
  struct Case {
    int focusId;  // 0: the other edit
    bool cancelled;
    bool restoring;
    bool check;
  };
  const Case cases[] = {
      {0, false, false, true},          {IDCANCEL, false, false, false}, {3110, false, false, false},
      {3033, false, false, false},      {0, true, false, false},         {0, false, true, false},
  };
  // The flags that a subclass sets around putting its text back.
  struct Restoring : EditCombo {
    using EditCombo::EditCombo;
    // SetFlag is protected, so a derived class is needed to set the bit from a test.
    void SetRestoring(bool on) { SetFlag(kFlagRestoring, on); }
  };
  for (const Case& c : cases) {
    auto combo = Make<Restoring>();
    if (c.cancelled) combo->Cancel();
    combo->SetRestoring(c.restoring);
    // ShouldValidate asks the system where the focus is, so the focus must really be on the target
    // before the message is judged.
    SetFocus(c.focusId == 0 ? m_other : GetDlgItem(m_page, c.focusId));
    Otpf::CMsgInfo msg = KillFocus();
    EXPECT_EQ(combo->ShouldValidate(&msg), c.check) << c.focusId << " " << c.cancelled << " " << c.restoring;
    combo.reset();
    g_routedCombo = nullptr;
    DestroyWindow(m_combo);
  }
  auto combo = Make();
  // Without a message there is nothing to check.
  EXPECT_FALSE(combo->ShouldValidate(nullptr));
  Otpf::CMsgInfo other(WM_COMMAND, MAKEWPARAM(kComboId, CBN_EDITUPDATE), 0, m_page);
  combo->Cancel();
  EXPECT_TRUE(combo->ShouldValidate(&other));  // only a focus loss is spared
  // Init wipes the cancelled mark, so a focus loss of the same control is checked again below.
  combo->Init();
  EXPECT_EQ(combo->GetFlags(), 0);
  SetFocus(m_other);
  Otpf::CMsgInfo msg = KillFocus();
  EXPECT_TRUE(combo->ShouldValidate(&msg));
}

TEST_F(EditComboBoxTest, NotificationsReachTheirHandlers) {
  struct Case {
    std::vector<WORD> codes;
    std::vector<std::string> calls;
  };
  // One keystroke gives CBN_EDITUPDATE and then CBN_EDITCHANGE. Only the first is handled, as
  // otherwise each edit would be reported twice.
  const Case plain[] = {
      {{CBN_KILLFOCUS}, {"KillFocus"}},
      {{CBN_EDITUPDATE}, {"EditChange"}},
      {{CBN_EDITCHANGE}, {}},
      // Showing the value writes the field, which reports it as an edit.
      {{CBN_CLOSEUP}, {"Update", "EditChange"}},
  };
  for (const Case& c : plain) {
    // A new control for each case keeps the calls and the flags of one case out of the next.
    auto combo = Make();
    for (WORD code : c.codes) Notify(code);
    EXPECT_EQ(combo->calls, c.calls) << c.codes[0];
    combo.reset();
    g_routedCombo = nullptr;
    DestroyWindow(m_combo);
  }
  // A saved-setting name: a closed list that ended with a choice shows it,
  // one without a choice takes the typed name.
  const Case favorite[] = {
      {{CBN_SELENDOK, CBN_CLOSEUP}, {"SelChange", "Update", "EditChange"}},
      {{CBN_SELENDCANCEL, CBN_CLOSEUP}, {"EditChange"}},
      {{CBN_SELENDOK, CBN_EDITUPDATE, CBN_CLOSEUP}, {"SelChange", "EditChange", "EditChange"}},
      {{CBN_SELENDOK, CBN_CLOSEUP, CBN_CLOSEUP}, {"SelChange", "Update", "EditChange", "EditChange"}},
      {{CBN_KILLFOCUS}, {"KillFocus"}},
  };
  // In the case with two closes, the first finds the choice and updates, which writes the field
  // and reports an edit. It also uses the choice up, so the second close goes straight to the edit
  // handler.
  for (const Case& c : favorite) {
    auto combo = Make<LimitedFavorite>("CMB_D018_SaveSettingName");
    for (WORD code : c.codes) Notify(code);
    EXPECT_EQ(combo->calls, c.calls) << c.codes[0] << " " << c.codes.size();
    combo.reset();
    g_routedCombo = nullptr;
    DestroyWindow(m_combo);
  }
}

TEST_F(EditComboBoxTest, SavedSettingNamesKeepTheirLimitsInDeviceBytes) {
  const std::string twentyAscii = "Weekly report A4 2up";
  // Seven characters, five kana and eight digits. The literal is split before the digits because a
  // hex escape would otherwise swallow them.
  const std::string mixed = "Report " "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A" "12345678";
  // The kana take two bytes each in code page 932: 7 + 10 + 8 = 25, over the limit of 20 although
  // the character count just meets it.
  ASSERT_EQ(Wide(mixed).size(), 20u);  // 25 bytes in code page 932
  struct Case {
    UINT codePage;
    bool utf8;
    std::string name;
    bool refuseDigits;
    bool accepted;
  };
  const Case cases[] = {
      {932, false, twentyAscii, false, true},
      {932, false, twentyAscii + "!", false, false},
      {932, false, mixed, false, false},  // 20 characters, but 25 bytes
      {932, true, mixed, false, true},    // UTF-8 counts characters
      {932, false, "", false, false},     // below the minimum
      {932, false, "2024", true, false},
      {932, false, "2024", false, true},
      {932, false, "2024a", true, true},
      {932, false, "\xF0\x9F\x98\x80", false, false},  // no form in the device's code page
      {932, false, "Tab\there", false, false},         // outside the feature's bytes
      {1252, false, "Caf\xC3\xA9", false, true},
  };
  // These byte ranges decide two cases: a tab is 09, below 20, while the accented letter is E9 in
  // code page 1252 and falls in the second range.
  m_manager.attributes.features[{"SettingName", "*MinMaxSb:"}] = {"20,7E", "A0,FF"};
  for (const Case& c : cases) {
    // The code page, the job language and the ranges are set before SetupNameCheck, which builds
    // the character check from the device's data.
    ASSERT_TRUE(pal::SetAnsiCodePage(c.codePage));
    m_manager.options["pfsst_PJLUTF8"] = c.utf8 ? "On" : "Off";
    auto combo = Make<LimitedFavorite>("CMB_D018_SaveSettingName");
    combo->SetupNameCheck("SettingName");
    EXPECT_EQ(combo->IsNameAcceptable(Wide(c.name), c.refuseDigits), c.accepted)
        << c.codePage << " " << c.utf8 << " " << c.name;
    combo.reset();
    g_routedCombo = nullptr;
    DestroyWindow(m_combo);
  }
}

TEST_F(EditComboBoxTest, ALongNameIsCutAtWholeCharacters) {
  struct Case {
    UINT codePage;
    bool utf8;
    int maximum;
    const char* name;
    // The kana rows count bytes: with a maximum of 6, two letters and two kana fit exactly. The
    // UTF-8 rows count UTF-16 units, so a letter and a surrogate pair fill 3, and with 2 the whole
    // pair has to go.
    const char* cut;
  };
  const Case cases[] = {
      {932, false, 6, "ab\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", "ab\xE3\x81\x82\xE3\x81\x84"},
      {932, false, 5, "ab\xE3\x81\x82\xE3\x81\x84", "ab\xE3\x81\x82"},  // never half a character
      {1252, false, 4, "abcdef", "abcd"},
      {1252, true, 3, "a\xF0\x9F\x98\x80" "bc", "a\xF0\x9F\x98\x80"},
      {1252, true, 2, "a\xF0\x9F\x98\x80" "bc", "a"},  // never half a pair
      {1252, false, 8, "short", "short"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pal::SetAnsiCodePage(c.codePage));
    m_manager.options["pfsst_PJLUTF8"] = c.utf8 ? "On" : "Off";
    auto combo = Make<LimitedFavorite>("CMB_D018_SaveSettingName");
    // Changed after Make, which works because TruncateName asks for the maximum at each call.
    // Cutting does not use the character check, so SetupNameCheck is not needed here.
    combo->maxLength = c.maximum;
    WString name = Wide(c.name);
    combo->TruncateName(name);
    EXPECT_EQ(Narrow(name), c.cut) << c.codePage << " " << c.name;
    combo.reset();
    g_routedCombo = nullptr;
    DestroyWindow(m_combo);
  }
}

}  // namespace editcombotest
