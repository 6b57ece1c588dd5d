// The page-list box: its check with the five refusals, leaving the box and
// OK with a refused list, the OK button that waits for a needed list, and
// "Before" emptying the list of the add-inserts dialog.

#include "ui/specialpages/SPPageList.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

// Both page boxes have this id in the layout, so one edit window serves InsertPages and
// ExceptionPages alike.
constexpr int kPagesId = 1400;
constexpr int kOtherListId = 1401;

// Answers string lookups from a map in place of string modules, so that ShowPagesError has text to
// show. Kinds other than "String" and ids not in the map fail.
class PagesDataMgr : public ottest::ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  bool GetResourceDlls(const std::string &kind, WString &list) override {
    if (kind != "String") return false;
    list = W("strings.dll");
    return true;
  }
  bool LoadStringFromList(const WString &, UINT id, WString &text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  std::map<UINT, WString> strings;
};

// The box that gets the dialog's commands. Not owned: MakeBox points it at the newest box, and
// TearDown clears it, because the box itself dies with the test body.
Otpf::CCtrlBase *g_pages = nullptr;

// Commands with the box's control id go to OnCommand, which is how typing and focus loss in the
// edit window reach the box; while no box is set, everything falls to DefWindowProcW.
LRESULT CALLBACK PagesDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_pages != nullptr && message == WM_COMMAND && g_pages->IsCtrlId(LOWORD(wParam))) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    return g_pages->OnCommand(&msg);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs the page controls against a dialog with the page edit, a second edit to take the focus and
// an OK button. A typical test sets attributes and options, calls MakeBox, then Type and Leave or
// Validate, and compares the stored option, the window text and the logged messages.
class SPPageListTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PagesDialogProc;
    wc.lpszClassName = W("PagesTestDialog");
    // The result is ignored: this runs for each test, and the class only has to exist by the time
    // the window is created.
    RegisterClassExW(&wc);
    m_dialog = CreateWindowExW(0, W("PagesTestDialog"), W("Add inserts"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
    m_edit = Child(W("Edit"), kPagesId);
    m_other = Child(W("Edit"), kOtherListId);
    m_ok = Child(W("Button"), IDOK);
    m_info.permission = true;
    for (const char *feature :
         {"InsertPages", "ExceptionPages", "InsertOptions", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"})
      m_manager.features.push_back(feature);
    // Pages 1 to 999 in at most 40 characters. Tests that need other limits change these before
    // MakeBox, since the box reads its page limits when the feature is bound.
    for (const char *feature : {"InsertPages", "ExceptionPages"}) {
      m_manager.attributes.features[{feature, "*MinLength:"}] = {"0"};
      m_manager.attributes.features[{feature, "*MaxLength:"}] = {"40"};
      m_manager.attributes.features[{feature, "*MinValue:"}] = {"1"};
      m_manager.attributes.features[{feature, "*MaxValue:"}] = {"999"};
      m_data.displayNames[feature] = pal::utf::ToUtf16(feature);
    }
    // The ids are the pairs ShowPagesError picks; %1 takes the feature's display name, set above
    // to the feature name itself.
    m_data.strings[4051] = W("Page list");
    m_data.strings[4052] = W("%1 takes page numbers.");
    m_data.strings[4053] = W("Page range");
    m_data.strings[4054] = W("%1 has a range that ends before it starts.");
    m_data.strings[4055] = W("Open range");
    m_data.strings[4056] = W("%1 has a range open at both ends.");
    m_data.layout["EDT_D036_InsertPages"] =
        ottest::LayoutItem{Otpf::LayoutType_EditBox, "InsertPages", kPagesId, 0, {}};
    m_data.layout["EDT_D037_ExceptionPages"] =
        ottest::LayoutItem{Otpf::LayoutType_EditBox, "ExceptionPages", kPagesId, 0, {}};
    m_data.layout["BTN_D036_OK"] = ottest::LayoutItem{Otpf::LayoutType_PushButton, "InsertPages", IDOK, 0, {}};
    m_data.layout["BTN_D037_OK"] = ottest::LayoutItem{Otpf::LayoutType_PushButton, "ExceptionPages", IDOK, 0, {}};
    pal::ClearMessageBoxLog();
  }
  void TearDown() override {
    // Cleared first, so that messages sent by DestroyWindow do not reach a box that is already
    // gone.
    g_pages = nullptr;
    DestroyWindow(m_dialog);
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }
  HWND Child(LPCWSTR kind, int id) {
    return CreateWindowExW(0, kind, W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10 + 30 * (id % 10), 120, 24,
                           m_dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  std::unique_ptr<Otpf::CEditBox_Pages> MakeBox(const std::string &name) {
    auto box = std::make_unique<Otpf::CEditBox_Pages>(&m_info, &m_data, m_dialog, name);
    // Set before Create and Init, so that commands they cause already find the box. The caller has
    // to keep the returned box alive while messages are pumped.
    g_pages = box.get();
    box->Create(nullptr);
    box->Init();
    Pump();
    return box;
  }
  void Type(const std::string &text) {
    SetWindowTextW(m_edit, pal::utf::ToUtf16(text).c_str());
    Pump();
  }
  void Leave() {
    // The edit must hold the focus first, or moving to the other box would raise no focus loss.
    SetFocus(m_edit);
    SetFocus(m_other);
    Pump();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  std::string Text(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return pal::utf::ToUtf8(text);
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto &box : pal::MessageBoxLog())
      out.push_back(pal::utf::ToUtf8(box.caption) + ": " + pal::utf::ToUtf8(box.text));
    return out;
  }

  // m_data takes the address of m_manager, so it is declared after it and destroyed before it.
  ottest::FakeDeviceModelMgr m_manager;
  PagesDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_dialog = nullptr;
  HWND m_edit = nullptr;
  HWND m_other = nullptr;
  HWND m_ok = nullptr;
};

TEST_F(SPPageListTest, ValidatePagesAnswersEachRefusal) {
  struct Case {
    const char *text;
    int result;
  };
  // With limits 1 to 999, "0" and "99999" fall outside, and "123456789012" is a number no 32-bit
  // int holds. ", ," has neither digit nor hyphen; "-3 7-" lacks the comma that makes "-3, 7-" two
  // items.
  const Case cases[] = {
      {"", 0},      {"1-5, 8, 10-", 0}, {"-3, 7-", 0}, {"5 - 9", 0}, {"2, 5, 9", 0}, {"999", 0},
      {"1-3-5", 1}, {"1a", 1},          {", ,", 2},    {"0", 3},     {"99999", 3},   {"123456789012", 3},
      {"9-4", 4},   {"-3 7-", 5},       {"-", 5},      {"1--", 5},
  };
  auto box = MakeBox("EDT_D036_InsertPages");
  for (const Case &c : cases) EXPECT_EQ(box->ValidatePages(pal::utf::ToUtf16(c.text)), c.result) << c.text;
}

TEST_F(SPPageListTest, CharactersTheDeviceRefusesAnswerOne) {
  // Blanks, commas, hyphens and digits only.
  m_manager.attributes.features[{"InsertPages", "*MinMaxSb:"}] = {"20,20", "2C,2D", "30,39"};
  auto box = MakeBox("EDT_D036_InsertPages");
  // "abc" has no digit, so without the character check it would answer 2; the 1 shows that the
  // device's ranges are asked first.
  EXPECT_EQ(box->ValidatePages(W("abc")), 1);
  EXPECT_EQ(box->ValidatePages(W("2, 5")), 0);
}

TEST_F(SPPageListTest, WithoutAHighestPageTheRecordLimitHolds) {
  // Erased before the box is made, since SetFeature reads the limits. The highest page becomes
  // 65535; the lowest stays 1, so 0 is still refused.
  m_manager.attributes.features.erase({"ExceptionPages", "*MaxValue:"});
  auto box = MakeBox("EDT_D037_ExceptionPages");
  EXPECT_EQ(box->ValidatePages(W("65535")), 0);
  EXPECT_EQ(box->ValidatePages(W("65536")), 3);
  EXPECT_EQ(box->ValidatePages(W("0")), 3);
}

TEST_F(SPPageListTest, LeavingWritesAGoodListAndPutsTheStoredOneBackOtherwise) {
  m_manager.wideOptions["InsertPages"] = W("4");
  auto box = MakeBox("EDT_D036_InsertPages");
  Type("2, 5, 9");
  Leave();
  EXPECT_EQ(pal::utf::ToUtf8(m_manager.wideOptions["InsertPages"]), "2, 5, 9");
  EXPECT_TRUE(Boxes().empty());

  // One text for each message pair. Each refusal has to bring back "2, 5, 9", the list just
  // written, not the "4" from the start.
  const struct {
    const char *text;
    const char *message;
  } refused[] = {
      {"0", "Page list: InsertPages takes page numbers."},
      {"9-4", "Page range: InsertPages has a range that ends before it starts."},
      {"1--", "Open range: InsertPages has a range open at both ends."},
  };
  for (const auto &r : refused) {
    pal::ClearMessageBoxLog();
    Type(r.text);
    Leave();
    EXPECT_EQ(pal::utf::ToUtf8(m_manager.wideOptions["InsertPages"]), "2, 5, 9") << r.text;
    EXPECT_EQ(Text(m_edit), "2, 5, 9") << r.text;
    EXPECT_EQ(Boxes(), std::vector<std::string>{r.message}) << r.text;
    EXPECT_EQ(GetFocus(), m_edit) << r.text;
  }
}

TEST_F(SPPageListTest, OKRefusesABadListAndSkipsADisabledBox) {
  m_manager.wideOptions["ExceptionPages"] = W("3-7");
  auto box = MakeBox("EDT_D037_ExceptionPages");
  Type("7-3");
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(pal::utf::ToUtf8(m_manager.wideOptions["ExceptionPages"]), "3-7");
  EXPECT_EQ(Text(m_edit), "3-7");
  EXPECT_EQ(Boxes().size(), 1u);
  Type("3-7, 9");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(pal::utf::ToUtf8(m_manager.wideOptions["ExceptionPages"]), "3-7, 9");

  pal::ClearMessageBoxLog();
  // From here the feature is dimmed; Update carries that into the box's state, and "7-3", refused
  // above, passes unchecked.
  m_data.handlerTable.featureCodes["ExceptionPages"] = Otpf::CST_DIMOUT;
  box->Update();
  Type("7-3");
  EXPECT_TRUE(box->Validate());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SPPageListTest, TypingEnablesOKOnlyWithAListAndUndoesAnOverlongText) {
  m_manager.attributes.features[{"InsertPages", "*MaxLength:"}] = {"5"};
  auto box = MakeBox("EDT_D036_InsertPages");
  Type("2, 5");
  EXPECT_TRUE(IsWindowEnabled(m_ok));
  Type("");
  EXPECT_FALSE(IsWindowEnabled(m_ok));
  Type("12");
  // A paste past the box's own limit: the edit takes it, the box undoes it.
  SendMessageW(m_edit, EM_LIMITTEXT, 100, 0);
  // "12" plus the pasted ", 3, 4" makes 8 characters against a limit of 5. The caret goes behind
  // the 12, and TRUE in EM_REPLACESEL makes the paste undoable, which the box's EM_UNDO needs.
  SendMessageW(m_edit, EM_SETSEL, 2, 2);
  SendMessageW(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(W(", 3, 4")));
  Pump();
  EXPECT_EQ(Text(m_edit), "12") << "the overlong edit is undone";
}

TEST_F(SPPageListTest, BeforeEmptiesTheInsertsList) {
  m_manager.wideOptions["InsertPages"] = W("2, 5");
  m_manager.options["InsertOptions"] = "Before";
  m_manager.options["IsOpenAddInsertsDialog"] = "True";
  auto box = MakeBox("EDT_D036_InsertPages");
  box->ApplyState();
  EXPECT_EQ(Text(m_edit), "");
  EXPECT_EQ(pal::utf::ToUtf8(m_manager.wideOptions["InsertPages"]), "");
}

TEST_F(SPPageListTest, TheOKButtonWaitsForANeededList) {
  // The middle row is the exception: with "Before" no list is needed, so the empty box leaves OK
  // enabled.
  const struct {
    const char *button;
    const char *insertOption;
    const char *insertsOpen;
    const char *exceptionsOpen;
    bool enabledWhenEmpty;
  } cases[] = {
      {"BTN_D036_OK", "After", "True", "False", false},
      {"BTN_D036_OK", "Before", "True", "False", true},
      {"BTN_D037_OK", "After", "False", "True", false},
  };
  for (const auto &c : cases) {
    m_manager.options["InsertOptions"] = c.insertOption;
    m_manager.options["IsOpenAddInsertsDialog"] = c.insertsOpen;
    m_manager.options["IsOpenAddExceptionsDialog"] = c.exceptionsOpen;
    Otpf::CButton_AddSPPages ok(&m_info, &m_data, m_dialog, c.button, 0, "");
    ok.Create(nullptr);
    // No page box exists in this test; the button reads the edit window itself, so setting the
    // window text is enough.
    SetWindowTextW(m_edit, W(""));
    ok.ApplyState();
    EXPECT_EQ(IsWindowEnabled(m_ok) != FALSE, c.enabledWhenEmpty) << c.button << " " << c.insertOption;
    SetWindowTextW(m_edit, W("4"));
    ok.ApplyState();
    EXPECT_TRUE(IsWindowEnabled(m_ok)) << c.button << " " << c.insertOption;
  }
}

TEST_F(SPPageListTest, ThePlacementHandlerPassesTheStateOnWhileNothingIsEdited) {
  Otpf::CCstHandler_InsertOptions handler(&m_data.handlerTable, &m_info);
  m_data.handlerTable.featureCodes["InsertPages"] = Otpf::CST_NORMAL;
  m_data.handlerTable.featureCodes["InsertOptions"] = Otpf::CST_HIDE;
  // CST_NORMAL and CST_HIDE both have to come back unchanged; the handler's own answer would be
  // CST_DIMOUT for either feature.
  EXPECT_EQ(handler.GetFeatureState("InsertPages"), static_cast<DWORD>(Otpf::CST_NORMAL));
  EXPECT_EQ(handler.GetFeatureState("InsertOptions"), static_cast<DWORD>(Otpf::CST_HIDE));
}

}  // namespace
