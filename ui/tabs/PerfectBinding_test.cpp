// Perfect binding on the sample MultiOffice 6500: the settings sheet opened
// from the tab's button with the scripted user on its pages, the cut-method
// handler, the duplex warning's test, the cut-method pictures and the
// summary's rows.

#include "ui/tabs/PerfectBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include "pal/kernel32/locale.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DisplayServices.h"
#include "ui/shell/Services.h"
#include "ui/tabs/PerfectBindingViews.h"
#include "ui/controls/TabHelpers.h"
#include "ui/tabs/TabsTestSupport.h"

namespace {

constexpr char kSettingsSheet[] = "DLG_D090_PerfectBindingSettings";
// Controls of the body-finishing page (the sample's layout module).
constexpr int kFinishingSizeBox = 6313;
constexpr int kLengthBox = 6315;
constexpr int kWidthBox = 6318;
constexpr int kCutMethodBox = 6324;

class PerfectBindingTest : public ottest::SampleDialogTest {
 protected:
  // The country is set before the sheet opens, because the defaults are taken from it, and binding
  // is switched on last, once there is a data manager to store it in.
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    // The papers' defaults follow the user's country: A4 and millimetres.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"49"));
    OpenSampleSheet(ottest::kSampleA3Driver);
    ASSERT_EQ(Data().SetOptionString("EnablePerfectBinding", "True"), S_OK);
  }
  // A failed assertion leaves only this helper, not the test that called it, so the feature's name
  // is added to the message to show which setting was refused.
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature;
  }
  // Starts from -1, so a setting that cannot be read does not pass for one of the lengths the
  // tests expect.
  LONG Number(const char* feature) {
    LONG value = -1;
    GetOptionInt(Data(), feature, value);
    return value;
  }
  // Opens the settings sheet as the tab's button does; the scene acts on
  // the body-finishing page, where the sheet opens.
  INT64
  OpenSettings(const std::function<void(pal::ScriptedUser&, HWND)>& scene) {
    std::unique_ptr<Otpf::CDspDlg> sheet = Otpf::CDspCreator().CreateDialog(SheetInfo(), &Data(), true, kSettingsSheet);
    EXPECT_NE(sheet, nullptr);
    if (sheet == nullptr) return 0;
    // The scene is registered before the command runs, because the sheet has to be operated and
    // closed while RunButtonDialogCommand is still busy. Its result is the button that ended the
    // sheet, such as IDOK, and the 0 returned for a missing sheet is not IDOK.
    m_user.OnDialog(WString(), scene);
    return Otpf::RunButtonDialogCommand(sheet.get(), &Data(), "PerfectBindingSetup");
  }
  // Pressing Tab takes the focus out of the field, and that is the moment when
  // CSpinEditBox_FinishingSize::OnKillFocus compares the text with the stored number.
  static void TypeAndLeave(pal::ScriptedUser& user, HWND root, int box, const WCHAR* text) {
    HWND edit = user.Find(root, box);
    ASSERT_NE(edit, nullptr);
    user.Type(edit, text);
    user.PressTab(edit);
  }
};

// One unusable paper resets the whole tab, so the other settings are moved off their defaults
// first and must all be back afterwards.
TEST_F(PerfectBindingTest, ASizeNoLongerOfferedResetsTheTabBeforeThePageShows) {
  Set("FinishingSize", "B4");  // a paper, but no finishing size
  Set("BodyPaperSize", "B5");
  Set("CutMethod", "CutMinThreeEdges");
  Set("EnableFinishingSizeShift", "True");
  // Starts from another paper than the body, so that the value expected at the end proves that the
  // page wrote its own record.
  Set("CenterPaperSize", "FinishingSize");
  std::string shownFinishing;
  OpenSettings([&](pal::ScriptedUser& user, HWND root) {
    // Read inside the scene, while the page is open: the field must already show the reset size,
    // not the stored "B4".
    shownFinishing = pal::utf::ToUtf8(TextOf(user.Find(root, kFinishingSizeBox)));
    user.PressOk(root);
  });
  EXPECT_EQ(Option("FinishingSize"), "A4");
  EXPECT_EQ(Option("BodyPaperSize"), "A4");
  EXPECT_EQ(Option("CutMethod"), "Auto");
  EXPECT_EQ(Option("EnableFinishingSizeShift"), "False");
  EXPECT_EQ(Option("CenterPaperSize"), "BodyPaperSize");
  EXPECT_EQ(shownFinishing, "A4");
}

// Covers a swap, two equal sides and a pair that is already in order. Only the first may change
// what is stored.
TEST_F(PerfectBindingTest, OkStoresTheLongerSideAsTheLength) {
  struct Case {
    LONG length, width;
    LONG storedLength, storedWidth;
  };
  for (const Case& c : {Case{2100, 2970, 2970, 2100}, Case{2500, 2500, 2500, 2500}, Case{2970, 2100, 2970, 2100}}) {
    SCOPED_TRACE(c.length);
    // The numbers need a custom size, as a fixed paper would write its own length and width over
    // them.
    Set("FinishingSize", "SpecifySize");
    ASSERT_EQ(SetOptionInt(Data(), "FinishingSizeLength", c.length), S_OK);
    ASSERT_EQ(SetOptionInt(Data(), "FinishingSizeWidth", c.width), S_OK);
    // IDOK shows that the page accepted the apply, so the numbers below are those left by a
    // completed OK.
    EXPECT_EQ(OpenSettings([](pal::ScriptedUser& user, HWND root) { user.PressOk(root); }), IDOK);
    EXPECT_EQ(Number("FinishingSizeLength"), c.storedLength);
    EXPECT_EQ(Number("FinishingSizeWidth"), c.storedWidth);
  }
}

TEST_F(PerfectBindingTest, ALengthOtherThanTheSizesMakesTheSizeTheUsersOwn) {
  Set("FinishingSize", "A4");
  // The width shows the size's: typing the same text again keeps the paper.
  WString shown;
  OpenSettings([&](pal::ScriptedUser& user, HWND root) {
    shown = TextOf(user.Find(root, kWidthBox));
    // The added blanks must be trimmed before the comparison. Without that, the same number would
    // count as a new one and turn A4 into a custom size.
    TypeAndLeave(user, root, kWidthBox, (W(" ") + shown + W(" ")).c_str());
    user.PressOk(root);
  });
  EXPECT_EQ(Option("FinishingSize"), "A4");
  // An A4 sheet is 210 mm wide, which is 2100 tenths.
  EXPECT_EQ(Number("FinishingSizeWidth"), 2100);
  // Another number makes it the user's own size.
  const WString other = Option("PerfectBindingUnits") == "Inches" ? W("8.31") : W("211.0");
  // 8.31 inches are about 2110.7 tenths and 211.0 mm are 2110, so the typed text differs from A4's
  // width in either unit.
  OpenSettings([&](pal::ScriptedUser& user, HWND root) {
    TypeAndLeave(user, root, kWidthBox, other.c_str());
    user.PressOk(root);
  });
  EXPECT_EQ(Option("FinishingSize"), "SpecifySize");
  EXPECT_EQ(Option("CenterPaperSize"), "FinishingSize");
  // Tests only that the number moved, because the stored value depends on the unit in which it was
  // typed.
  EXPECT_NE(Number("FinishingSizeWidth"), 2100);
}

// Looks at both directions in one opening: the custom numbers must survive until the page shows
// them, and choosing a fixed paper must then replace them.
TEST_F(PerfectBindingTest, AFixedSizeRewritesBothFieldsAndTheUsersOwnKeepsThem) {
  Set("FinishingSize", "SpecifySize");
  ASSERT_EQ(SetOptionInt(Data(), "FinishingSizeLength", 2500), S_OK);
  ASSERT_EQ(SetOptionInt(Data(), "FinishingSizeWidth", 1900), S_OK);
  std::string length;
  std::string width;
  OpenSettings([&](pal::ScriptedUser& user, HWND root) {
    // The user's own size shows the typed numbers.
    length = pal::utf::ToUtf8(TextOf(user.Find(root, kLengthBox)));
    // Both texts are taken before the selection below, which rewrites the two fields.
    width = pal::utf::ToUtf8(TextOf(user.Find(root, kWidthBox)));
    user.Select(user.Find(root, kFinishingSizeBox), W("A5"));
    user.PressOk(root);
  });
  // The fields' unit follows "PerfectBindingUnits".
  const bool inches = Option("PerfectBindingUnits") == "Inches";
  // 2500 tenths are 250 mm or 9.84 inches, and the 1900 of the width are 190 mm or 7.48 inches.
  EXPECT_EQ(length, inches ? "9.84" : "250.0");
  EXPECT_EQ(width, inches ? "7.48" : "190.0");
  EXPECT_EQ(Option("FinishingSize"), "A5");
  EXPECT_EQ(Option("CenterPaperSize"), "FinishingSize");
  // A5 measures 210 by 148 mm, so the longer side is stored as 2100 and the shorter as 1480.
  EXPECT_EQ(Number("FinishingSizeLength"), 2100);
  EXPECT_EQ(Number("FinishingSizeWidth"), 1480);
}

TEST_F(PerfectBindingTest, OkWithAMarkedSizeExplainsAndKeepsThePageOpen) {
  // The sheet opens with a finishing size smaller than the body paper, so that nothing is reset on
  // opening and the conflict arises only from the choice made in the scene.
  Set("BodyPaperSize", "B5");
  Set("FinishingSize", "A5");
  bool stayed = false;
  OpenSettings([&](pal::ScriptedUser& user, HWND root) {
    // A4 is larger than the B5 body, and this is the choice that the constraints mark.
    user.Select(user.Find(root, kFinishingSizeBox), W("A4"));
    user.PressOk(root);
    // Asked before Cancel, which is needed to close the sheet and let OpenSettings return, and
    // which would make the answer meaningless.
    stayed = !user.HasEnded(root);
    user.PressCancel(root);
  });
  EXPECT_TRUE(stayed);
  // Must stop the test when it fails, because the next line takes the last entry and an empty log
  // has none.
  ASSERT_FALSE(pal::MessageBoxLog().empty());
  EXPECT_EQ(pal::MessageBoxLog().back().type, 48u);  // OK, exclamation icon
  EXPECT_EQ(Captions().back(), "Binding paper not possible");
}

// The shifts get values off their defaults once, and the two openings build on each other: the
// first must leave them alone so that the second has something to reset.
TEST_F(PerfectBindingTest, AnotherCutMethodResetsTheShiftsWithoutAQuestion) {
  Set("CutMethod", "FACE");
  Set("EnableFinishingSizeShift", "True");
  Set("FinishingSizeShift_HeadTail", "15");
  Set("CoverPositionShift_Horizontal", "-5");
  // The current cut method again changes nothing.
  OpenSettings([](pal::ScriptedUser& user, HWND root) {
    // This is the display name of "FACE", the option already stored, so IsCutMethodChange answers
    // false.
    user.Select(user.Find(root, kCutMethodBox), W("Fore edge to the finishing size"));
    user.PressOk(root);
  });
  EXPECT_EQ(Option("EnableFinishingSizeShift"), "True");
  EXPECT_EQ(Option("FinishingSizeShift_HeadTail"), "15");
  OpenSettings([](pal::ScriptedUser& user, HWND root) {
    user.Select(user.Find(root, kCutMethodBox), W("No trimming"));
    user.PressOk(root);
  });
  EXPECT_EQ(Option("CutMethod"), "OFF");
  EXPECT_EQ(Option("EnableFinishingSizeShift"), "False");
  EXPECT_EQ(Option("FinishingSizeShift_HeadTail"), "0");
  EXPECT_EQ(Option("CoverPositionShift_Horizontal"), "0");
  // The log covers both openings, so neither the repeated choice nor the real change may have
  // shown a message.
  EXPECT_TRUE(pal::MessageBoxLog().empty());
}

// Calls the handler directly, without a dialog. FindSolutions only fills the object it is given,
// so "FACE" stays the stored cut method and every later call is compared with it.
TEST_F(PerfectBindingTest, TheCutMethodHandlerAddsTheShiftDefaultsToAChangesSolution) {
  Set("CutMethod", "FACE");
  Otpf::CCstHandler_CutMethod handler(Data().GetConstraintHandler(), &Data());
  Otpf::CFinalSolutionsInfo change;
  ASSERT_TRUE(handler.FindSolutions(0, 0, "CutMethod", "OFF", change));
  EXPECT_TRUE(change.Contains("EnableFinishingSizeShift", "False"));
  EXPECT_TRUE(change.Contains("CoverPositionShift_Horizontal", "0"));
  // A new object, as the defaults added by the first search would otherwise still be in it and
  // fail the test below.
  Otpf::CFinalSolutionsInfo same;
  ASSERT_TRUE(handler.FindSolutions(0, 0, "CutMethod", "FACE", same));
  EXPECT_FALSE(same.Contains("EnableFinishingSizeShift", "False"));
  Otpf::CWhyCstInfo why;
  handler.CheckSelectionAndReset(0, 0, "CutMethod", "OFF", why);
  EXPECT_EQ(why.GetActionCode(), static_cast<DWORD>(Otpf::CST_SILENTCHANGE));
  Otpf::CWhyCstInfo again;
  // The stored option again: the handler must pass on the wrapped answer and leave the code of the
  // record as it was.
  handler.CheckSelectionAndReset(0, 0, "CutMethod", "FACE", again);
  EXPECT_EQ(again.GetActionCode(), static_cast<DWORD>(Otpf::CST_NORMAL));
}

TEST(PerfectBindingDuplexConflict, OnlyTheSelectionChangeOfExactlyTheThreeCauses) {
  struct Case {
    DWORD code;
    std::vector<std::pair<const char*, const char*>> causes;
    bool conflict;
  };
  // The first row is the conflict itself. The others each vary one thing: the order, the action
  // code, an extra cause, a missing cause and another language.
  const Case cases[] = {
      {3, {{"PDLKind", "RZL"}, {"Duplex", "None"}, {"DuplexOption", "True"}}, true},
      {3, {{"DuplexOption", "True"}, {"PDLKind", "RZL"}, {"Duplex", "None"}}, true},
      {2, {{"PDLKind", "RZL"}, {"Duplex", "None"}, {"DuplexOption", "True"}}, false},
      {3, {{"PDLKind", "RZL"}, {"Duplex", "None"}, {"DuplexOption", "True"}, {"Staple", "On"}}, false},
      {3, {{"PDLKind", "RZL"}, {"Duplex", "None"}}, false},
      {3, {{"PDLKind", "PS"}, {"Duplex", "None"}, {"DuplexOption", "True"}}, false},
  };
  for (const Case& c : cases) {
    Otpf::CWhyCstInfo why;
    // The code is set on the record itself as well as on each cause, because the function under
    // test reads the record's.
    why.SetActionCode(c.code);
    for (const auto& [feature, option] : c.causes) why.AddCause(feature, option, c.code);
    EXPECT_EQ(Otpf::IsPerfectBindingDuplexConflict(why), c.conflict) << c.code << " " << c.causes.size();
  }
}

// A constraint engine that finds the conflict it is given.
class GivenConflict : public Otpf::CCstHandler_Override {
 public:
  using Otpf::CCstHandler_Override::CCstHandler_Override;
  // Leaves the wrapped handler out and reports a conflict every time, so the handler around it
  // works on exactly the code and causes that the test has set.
  bool CheckSelectionAndReset(ULONG_PTR, DWORD, const std::string&, const std::string&, Otpf::CWhyCstInfo& why) override {
    why.SetActionCode(code);
    for (const auto& [feature, option] : causes) why.AddCause(feature, option, code);
    return true;
  }
  DWORD code = 0;
  std::vector<std::pair<const char*, const char*>> causes;
};

// Switching binding on against exactly the duplex conflict asks message 118;
// any other conflict keeps the engine's own question.
TEST_F(PerfectBindingTest, TheDuplexConflictAsksItsOwnQuestion) {
  GivenConflict engine(Data().GetConstraintHandler());
  Otpf::CCstHandler_EnablePerfectBinding handler(&engine);
  // The order differs from that of kDuplexConflict on purpose, since the causes may arrive in any
  // order.
  engine.causes = {{"Duplex", "None"}, {"PDLKind", "RZL"}, {"DuplexOption", "True"}};
  // The causes stay the same in both rounds and only the action code changes, so the code alone
  // decides about the text.
  for (const DWORD code : {DWORD{3}, DWORD{2}}) {
    engine.code = code;
    Otpf::CWhyCstInfo why;
    handler.CheckSelectionAndReset(0, 0, "EnablePerfectBinding", "True", why);
    EXPECT_EQ(why.GetText() == "WARNING_118", code == 3) << code;
  }
  Otpf::CCstMessageCreator_EnablePerfectBinding creator(&Data(), Otpf::StringModulesOf(&Data()), nullptr);
  // The creator hands over a new object, which the smart pointer deletes. The window may be null
  // here because the message is created but never shown.
  std::unique_ptr<Otpf::CCstMessage> asked(creator.CreateForAction(3, "WARNING_118"));
  EXPECT_NE(dynamic_cast<Otpf::CCstMessage_118*>(asked.get()), nullptr);
  std::unique_ptr<Otpf::CCstMessage> other(creator.CreateForAction(3, "WARNING_08"));
  // A null result from the base class passes too, since a dynamic_cast of null is null. What
  // counts is that message 118 is kept for its own name.
  EXPECT_EQ(dynamic_cast<Otpf::CCstMessage_118*>(other.get()), nullptr);
}

// Takes entries from each row of the table, then goes one past the end in each direction, where
// the picture without a cut has to come back.
TEST(PerfectBindingPictures, ThePictureOfEachEdgeAndCut) {
  EXPECT_EQ(Otpf::CBitmapCtrl_CutMethod::GetCutMethodBitmapId(0, 0), 28469u);
  EXPECT_EQ(Otpf::CBitmapCtrl_CutMethod::GetCutMethodBitmapId(0, 2), 28481u);
  EXPECT_EQ(Otpf::CBitmapCtrl_CutMethod::GetCutMethodBitmapId(1, 0), 28482u);
  EXPECT_EQ(Otpf::CBitmapCtrl_CutMethod::GetCutMethodBitmapId(2, 1), 28486u);
  EXPECT_EQ(Otpf::CBitmapCtrl_CutMethod::GetCutMethodBitmapId(3, 1), 28469u);
  EXPECT_EQ(Otpf::CBitmapCtrl_CutMethod::GetCutMethodBitmapId(1, 3), 28469u);
}

TEST_F(PerfectBindingTest, AnAutomaticCutShowsTheTrimTheSizesNeed) {
  // The picture control is used without a window, because GetBitmapId reads nothing but the data
  // manager.
  Otpf::CBitmapCtrl_CutMethod picture(SheetInfo(), &Data(), nullptr, "BMP_C008_CutMethodBitmap");
  Set("CutMethod", "Auto");
  Set("BindingPosition", "LeftBind");
  Set("BodyPaperSize", "A4");
  Set("FinishingSize", "A4");
  EXPECT_EQ(picture.GetBitmapId(), 28469u);  // equal sizes: no cut
  Set("FinishingSize", "A5");
  EXPECT_EQ(picture.GetBitmapId(), 28481u);  // smaller on both sides
  Set("BindingPosition", "TopBind");
  // A cut chosen by name is used as it stands: the papers are still A4 and A5, which gave three
  // edges under "Auto", yet the picture is now the fore-edge one of the top row.
  Set("CutMethod", "CutMinForeEdge");
  EXPECT_EQ(picture.GetBitmapId(), 28483u);
}

TEST_F(PerfectBindingTest, SummaryLengthsFollowTheUnits) {
  struct Case {
    const char* units;
    const char* tenths;
    const char* text;
  };
  // The sign is kept in both units, and inches are rounded to two decimals: 15 tenths are 0.059
  // inches and read 0.06, 100 tenths are 0.394 and read 0.39.
  for (const Case& c :
       {Case{"Inches", "-15", "-0.06 in"}, Case{"Millimeter", "-15", "-1.5 mm"}, Case{"Millimeter", "2970", "297.0 mm"},
        Case{"Inches", "100", "0.39 in"}, Case{"Inches", "2970", "11.69 in"}}) {
    SCOPED_TRACE(std::string(c.units) + " " + c.tenths);
    Set("PerfectBindingUnits", c.units);
    EXPECT_EQ(pal::utf::ToUtf8(Otpf::FormatPerfectBindingLength(&Data(), c.tenths)), c.text);
  }
}

TEST_F(PerfectBindingTest, SummaryRowsNameTheirSettingAndIndentByRank) {
  Otpf::CListBox_PB_Summary list(SheetInfo(), &Data(), nullptr, "LST_C010_PerfectBindingSettingSummary");
  list.Create(nullptr);
  ASSERT_NE(list.GetInfo(), nullptr);
  list.Init();
  Set("PerfectBindingUnits", "Millimeter");
  Set("FinishingSize", "A5");
  // Only the width is written. No length field is open to follow the A5 size, so the length row
  // below still shows the 297.0 mm stored before.
  ASSERT_EQ(SetOptionInt(Data(), "FinishingSizeWidth", 1480), S_OK);
  std::vector<std::string> rows;
  std::vector<int> indents;
  for (UINT i = 0; i < 5; ++i) {
    rows.push_back(pal::utf::ToUtf8(list.GetRowText(i)));
    indents.push_back(list.AddRankIndent(i, 1));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Perfect binding: On", "Body paper size: A4", "Finishing size: A5",
                                            "Width: 148.0 mm", "Length: 297.0 mm"}));
  const int icon = GetSystemMetrics(SM_CXSMICON);
  // With x at 1, a row without indent stays at 1, rank 1 gives 1 + icon + 1 and rank 2 gives 1 + 2
  // * icon + 1.
  EXPECT_EQ(indents, (std::vector<int>{1, icon + 2, icon + 2, 2 * icon + 2, 2 * icon + 2}));
}

// A facade over the sample's model whose summary rows all carry one rank.
class RankDataMgr : public Otpf::CDataMgr {
 public:
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    // Only the rank is answered here. Other attributes still come from the sample's model, so the
    // list can be created as usual.
    if (attribute != "*Rank:") return Otpf::CDataMgr::GetOptionAttributeValues(feature, option, attribute, values);
    // A null rank plays the part of an attribute that cannot be read, which must leave the row
    // where it is.
    if (rank == nullptr) return E_FAIL;
    values.assign(1, rank);
    return S_OK;
  }
  const char* rank = nullptr;
};

TEST_F(PerfectBindingTest, OnlyRanksOneAndTwoIndentARow) {
  RankDataMgr data;
  // The facade borrows the fixture's model and constraint handler, so both must outlive it. They
  // do, as the fixture lives until the test is over.
  data.SetDeviceModelMgr(Data().GetDeviceModelMgr());
  data.SetConstraintHandler(Data().GetConstraintHandler());
  Otpf::CListBox_PB_Summary list(SheetInfo(), &data, nullptr, "LST_C010_PerfectBindingSettingSummary");
  list.Create(nullptr);
  ASSERT_NE(list.GetInfo(), nullptr);
  const int icon = GetSystemMetrics(SM_CXSMICON);
  struct Case {
    const char* rank;
    int x;
  };
  // The last case has a trailing blank and must not count as rank 2, since the text is compared as
  // a whole.
  for (const Case& c : {Case{nullptr, 5}, Case{"0", 5}, Case{"1", 5 + icon + 1}, Case{"2", 5 + 2 * icon + 1},
                        Case{"3", 5}, Case{"2 ", 5}}) {
    SCOPED_TRACE(c.rank != nullptr ? c.rank : "none");
    data.rank = c.rank;
    // Any valid row would do, because the facade gives the same rank to all of them.
    EXPECT_EQ(list.AddRankIndent(1, 5), c.x);
  }
}

// The sample's language is always "RZL": a facade over its model answers
// another one, and the size of the special-pages list.
class LanguageDataMgr : public Otpf::CDataMgr {
 public:
  using Otpf::CDataMgr::GetOptionString;
  // Overriding this overload hides the base class's others of the same name, which is why the
  // using declaration above brings them back.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") return Otpf::CDataMgr::GetOptionString(feature, option);
    option = language;
    return S_OK;
  }
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    // Accepts only the question for the size, with a null buffer, so a tab that tried to read the
    // list itself would get a failure and no size.
    if (std::string(feature) != "SpecialPagesSummary" || buffer != nullptr || size == nullptr) return E_FAIL;
    *size = summarySize;
    // A list with content reports its size together with a failure, so the tab has to go by the
    // size and not by the result.
    return summarySize > 0 ? E_FAIL : S_OK;
  }
  std::string language;
  DWORD summarySize = 0;
};

// The tab re-checks the special pages once, on its first activation.
TEST_F(PerfectBindingTest, OnlyTheFirstActivationEvaluatesTheSpecialPages) {
  // Both callbacks count into the same variable, so 2 means one refresh and one evaluation, and 4
  // would mean that the second activation had repeated them.
  int evaluations = 0;
  Otpf::DisplayServices services = Otpf::GetDisplayServices();
  services.refreshSpecialPages = [&](Otpf::IDataMgr&, Otui::CSystemUIInfo*) { ++evaluations; };
  services.evaluateSpecialPages = [&](Otpf::IDataMgr&, Otui::CSystemUIInfo*) { ++evaluations; };
  Otpf::SetDisplayServices(services);
  struct Case {
    const char* language;
    DWORD summarySize;
    int evaluations;
  };
  // The first two cases each miss one condition, the language or the list. Only the last meets
  // both.
  for (const Case& c : {Case{"RZL", 40, 0}, Case{"PS", 0, 0}, Case{"PS", 40, 2}}) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.summarySize));
    evaluations = 0;
    LanguageDataMgr data;
    data.SetDeviceModelMgr(Data().GetDeviceModelMgr());
    data.SetConstraintHandler(Data().GetConstraintHandler());
    data.language = c.language;
    data.summarySize = c.summarySize;
    // A new tab for each case, because the flag that stops a second check belongs to the tab
    // object.
    Otpf::CTabPerfectBinding tab(SheetInfo(), &data, "TAB_T018_PerfectBinding", true);
    tab.OnSetActive(nullptr);
    tab.OnSetActive(nullptr);
    // The activation is remembered in the cases without any evaluation as well.
    EXPECT_TRUE(tab.WasActivated());
    EXPECT_EQ(evaluations, c.evaluations);
  }
  // The services are shared beyond this test, and the callbacks hold a reference to the local
  // counter, so they must be removed before it goes out of scope.
  Otpf::SetDisplayServices({});
}

}  // namespace
