// The folding, trimmer and transparency dialogs' own rules: which folding
// titles are dimmed, the silent lowering of a PostScript booklet's subsets
// when the folding staples them, the trim width shown as the finished
// booklet's width, and the texts of its range and size.

#include "ui/tabs/FinishingDialogs.h"

#include <gtest/gtest.h>

#include "pal/user32/scripteduser.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/CstActionCode.h"
#include "ui/settings/CustomFormSize.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/TabsTestSupport.h"

namespace {

// Checks the folding constraint handler, the trim width holder with its two texts, the trimming
// check box and the dialogs' open flags against settings kept in plain maps. A test writes options
// to m_manager and numbers to m_data, lets the code under test work on m_data, and reads the
// outcome back from the same maps. The trimming fixtures build on each other: one prepares an A3
// booklet, the next adds a page for the texts. The check box fixture installs a scripted user,
// which it has to put back on leaving.
class FinishingDialogsTest : public ottest::ControlsTest {
 protected:
  // Adds or overwrites the given options and leaves the others alone, so settings pile up within a
  // test. It cannot take an option away; a test that needs one missing erases it from
  // m_manager.options.
  void Set(const std::vector<std::pair<const char*, const char*>>& settings) {
    for (const auto& [feature, option] : settings) m_manager.options[feature] = option;
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Built from the address of m_manager, so it has to stay declared after it: members are
  // constructed in this order and destroyed in the reverse one.
  ottest::ControlsDataMgr m_data{&m_manager};
};

TEST_F(FinishingDialogsTest, AFoldingTitleIsDimmedOnlyWhenBothItsOptionsAre) {
  Otpf::CCstHandler_FoldingType handler(&m_data.handlerTable, &m_data);
  // The feature gets a code that no title is expected to return, so the last check can tell the
  // two kinds of answer apart.
  m_data.handlerTable.featureCodes["FoldingType"] = Otpf::CST_HIDE;
  struct Case {
    std::vector<std::pair<std::string, DWORD>> codes;
    DWORD title;
  };
  // One dimmed option is not enough, whether the other has CST_NOTALLOW, has no code, or the
  // second dimmed one belongs to another title as CTriFoldSingleInside does here.
  const Case cases[] = {
      {{{"BiFoldSingleInside", Otpf::CST_DIMOUT}, {"BiFoldSingleOutside", Otpf::CST_DIMOUT}}, Otpf::CST_DIMOUT},
      {{{"BiFoldSingleInside", Otpf::CST_DIMOUT}, {"BiFoldSingleOutside", Otpf::CST_NOTALLOW}}, 0},
      {{{"BiFoldSingleInside", Otpf::CST_DIMOUT}}, 0},
      {{{"BiFoldSingleOutside", Otpf::CST_DIMOUT}, {"CTriFoldSingleInside", Otpf::CST_DIMOUT}}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    // The list is replaced as a whole, so no code of the previous case stays behind.
    m_data.handlerTable.optionCodes["FoldingType"] = c.codes;
    EXPECT_EQ(handler.GetFeatureState("BiFoldSingleTitle"), c.title);
  }
  m_data.handlerTable.optionCodes["FoldingType"] = {{"ZTriFoldSingleInside", Otpf::CST_DIMOUT},
                                                    {"ZTriFoldSingleOutside", Otpf::CST_DIMOUT}};
  EXPECT_EQ(handler.GetFeatureState("ZTriFoldSingleTitle"), static_cast<DWORD>(Otpf::CST_DIMOUT));
  // The dimmed pair now in force belongs to ZTriFoldSingle, so another title must stay at 0.
  EXPECT_EQ(handler.GetFeatureState("BiFoldMultipleTitle"), 0u);
  EXPECT_EQ(handler.GetFeatureState("FoldingType"), static_cast<DWORD>(Otpf::CST_HIDE)) << "asked of the wrapped";
}

TEST_F(FinishingDialogsTest, StapledFoldingLowersAPostScriptBookletsSubsetsSilently) {
  Otpf::CCstHandler_FoldingType handler(&m_data.handlerTable, &m_data);
  // With these options and 20 sheets a subset, the limit of Max_15 is exceeded. The later calls
  // change the sheets, the PDL kind and the limit one at a time.
  Set({{"PDLKind", "PS"}, {"PageLayout", "Booklet"}, {"Divide", "CustomSubsets"}, {"MaxBookletNumber", "Max_15"}});
  m_data.numbers["SheetsPerSubsets"] = 20;
  // Puts the same choice to the handler both ways, since the action code it reports and the
  // solution it offers have to agree. Both calls must succeed even where nothing is lowered. A
  // failed ASSERT leaves only this lambda, and the test goes on after the call.
  const auto check = [&](DWORD code, bool lowered) {
    Otpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "FoldingType", "BiFoldAndStapleMultiple", why));
    EXPECT_EQ(why.GetActionCode(), code);
    Otpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.FindSolutions(0, 0, "FoldingType", "BiFoldAndStapleMultiple", solutions));
    EXPECT_EQ(solutions.Contains("SheetsPerSubsets", "15"), lowered);
  };
  check(Otpf::CST_SILENTCHANGE, true);
  // The 20 sheets are still set here, yet this option does not count as over the limit.
  EXPECT_FALSE(handler.IsSubsetOverLimit("FoldingType", "BiFoldMutiple"));
  // Exactly at the limit is still allowed: 15 against Max_15 changes nothing.
  m_data.numbers["SheetsPerSubsets"] = 15;
  check(0, false);
  // Back above the limit, so that the PDL kind is the only reason left for not lowering.
  m_data.numbers["SheetsPerSubsets"] = 20;
  Set({{"PDLKind", "RZL"}});
  check(0, false);
  Set({{"PDLKind", "PS"}});
  // Without the option there is no limit to compare the 20 sheets with.
  m_manager.options.erase("MaxBookletNumber");
  check(0, false);
}

TEST(TrimTextTest, InchesAndNumberedInserts) {
  // 205.0 mm are 8.0709 inches, so 807 hundredths. The negative case mirrors it; rounding down
  // would give -808 there.
  EXPECT_EQ(Otpf::TenthMmToHundredthInch(2050), 807);
  EXPECT_EQ(Otpf::TenthMmToHundredthInch(-2050), -807);
  EXPECT_EQ(Otpf::TenthMmToHundredthInch(0), 0);
  // Only two values are given, so %3 stays as written, while %% becomes a single percent sign.
  EXPECT_EQ(Otpf::SubstituteNumberedInserts(W("Trim %1 %2 (%3, 100%%)"), {W("5.0"), W("mm")}),
            W("Trim 5.0 mm (%3, 100%)"));
  // The number picks the value, not the order in the text, and %s is no numbered insert and stays.
  EXPECT_EQ(Otpf::SubstituteNumberedInserts(W("%2%1 %s"), {W("a"), W("b")}), W("ba %s"));
}

// A trim holder with the feature's limits as "*MinValue:" 0 and
// "*MaxValue:" 100 give them.
class TrimHolder : public Otpf::CDspInfo_TrimWidth {
 public:
  using CDspInfo_TrimWidth::CDspInfo_TrimWidth;
  // Sets the inherited members directly, so the holder can be used without a control. The limits
  // are trims in tenths of a millimetre: 100 is 10 mm.
  void Bind() {
    m_feature = "TrimWidth";
    m_minValue = 0;
    m_maxValue = 100;
  }
};

class TrimWidthTest : public FinishingDialogsTest {
 protected:
  void SetUp() override {
    FinishingDialogsTest::SetUp();
    Reset();
  }
  // Also called between the passes of a loop, to put back an option that the pass before erased.
  void Reset() {
    // A3 measured while trimming is on: a long edge of 4200.
    Set({{"BookletTrim", "On"}, {"StandardPaperSize", "BookletOutputPaperSize"}, {"BookletOutputPaperSize", "A3"}});
    // The dimensions are thousandths of a millimetre: 420000 is 420 mm, read as 4200 tenths.
    m_manager.optionAttributes[{"PaperSize", "A3", "PaperDimension"}] = {"297000", "420000"};
    m_data.numbers["TrimWidth"] = 50;
    m_holder.Bind();
  }
  TrimHolder m_holder{&m_data};
};

TEST_F(TrimWidthTest, TheFinishedWidthIsHalfTheLongEdgeLessTheTrim) {
  LONG edge = 0;
  ASSERT_TRUE(Otpf::ReadBookletLongEdge(m_data, edge));
  EXPECT_EQ(edge, 4200);
  // Half of 4200 is 2100, less the trim of 50 gives 2050.
  EXPECT_EQ(Otpf::GetBookletTrimWidth(50, &m_data), 2050);
  // The result tells whether the number changed, which is why the same call returns false two
  // lines on.
  EXPECT_TRUE(m_holder.ReadValue());
  EXPECT_EQ(m_holder.GetNumber(), 2050);
  EXPECT_FALSE(m_holder.ReadValue());
  // The limits trade places, because a larger trim makes a narrower booklet: trim 100 gives the
  // minimum 2100 - 100 = 2000, trim 0 the maximum 2100.
  EXPECT_EQ(m_holder.GetMinValue(), 2000);
  EXPECT_EQ(m_holder.GetMaxValue(), 2100);
  // Writing turns the finished width back into a trim: 2100 - 2000 = 100.
  m_holder.SetNumberRaw(2000);
  EXPECT_TRUE(m_holder.WriteValue());
  EXPECT_EQ(m_data.numbers["TrimWidth"], 100);
  EXPECT_FALSE(m_holder.WriteValue()) << "written already";

  // Trimming off: the long edge stored when the dialog last closed.
  Set({{"BookletTrim", "Off"}});
  // The A3 options are still set but do not count now: 2970 / 2 = 1485, less 100 is 1385.
  m_data.numbers["TrimWidthLongEdgeSize"] = 2970;
  EXPECT_EQ(Otpf::GetBookletTrimWidth(100, &m_data), 1385);
}

// Without a long edge the stored trim width is kept: writing half of
// nothing less the finished width would store a nonsense trim.
TEST_F(TrimWidthTest, AnUnreadableLongEdgeWritesNothing) {
  // The long edge needs each of these three options, so each is erased in turn from an otherwise
  // complete set.
  for (const char* missing : {"BookletTrim", "StandardPaperSize", "BookletOutputPaperSize"}) {
    SCOPED_TRACE(missing);
    Reset();
    m_manager.options.erase(missing);
    // Zero stands for no width; the trim is not simply taken from an edge of 0, which would give
    // -50.
    EXPECT_EQ(Otpf::GetBookletTrimWidth(50, &m_data), 0);
    m_holder.SetNumberRaw(2000);
    EXPECT_FALSE(m_holder.WriteValue());
    EXPECT_EQ(m_data.numbers["TrimWidth"], 50);
  }
  m_manager.optionAttributes.clear();
  m_holder.SetNumberRaw(2000);
  EXPECT_FALSE(m_holder.WriteValue()) << "a paper without a size";
  // With trimming off the edge would come from TrimWidthLongEdgeSize, which this test never sets.
  Set({{"BookletTrim", "Off"}});
  EXPECT_FALSE(m_holder.WriteValue()) << "no stored edge";
  EXPECT_EQ(m_data.numbers["TrimWidth"], 50);
}

// The range and size texts on a page of their own.
class TrimTextsTest : public TrimWidthTest {
 protected:
  void SetUp() override {
    TrimWidthTest::SetUp();
    m_page.Add(W("Static"), 0, kRangeId);
    m_page.Add(W("Static"), 0, kSizeId);
    m_manager.AddFeature("TrimWidth", {});
    m_manager.AddFeature("TrimmingSize", {});
    // The texts are given m_data and not m_holder, so the limits set by Bind do not reach them and
    // have to be attributes of the feature.
    m_manager.attributes.features[{"TrimWidth", "*MinValue:"}] = {"0"};
    m_manager.attributes.features[{"TrimWidth", "*MaxValue:"}] = {"100"};
    // The entry ties the control's name to its feature and to the id of the static made above;
    // name and id must match those used by Range and Size.
    m_data.layout["TXT_D059_DisplayTrimWidth"] = {Otpf::LayoutType_StaticText, "TrimWidth", kRangeId, 0, ""};
    m_data.layout["TXT_D014_TrimmingSize"] = {Otpf::LayoutType_StaticText, "TrimmingSize", kSizeId, 0, ""};
    m_data.displayNames["InputRange"] = W("(%s to %s %s)");
    m_data.displayNames["Units_Millimeter"] = W("mm");
    m_data.displayNames["Units_Inches"] = W("in.");
    m_data.displayNames["TrimmingSize"] = W("Trimmed: %1 %2 (%3)");
  }
  // Makes a new text object for each call, so that settings changed in between take effect. The
  // text the object reports must also be the one shown on the page.
  std::string Range() {
    Otpf::CStaticText_DisplayTrimWidth text(nullptr, &m_data, m_page.Get(), "TXT_D059_DisplayTrimWidth", "DLG");
    EXPECT_TRUE(text.Create(nullptr));
    text.Update();
    EXPECT_EQ(pal::utf::ToUtf8(text.GetRangeText()), m_page.Text(kRangeId));
    return m_page.Text(kRangeId);
  }
  std::string Size() {
    Otpf::CStaticText_TrimmingSize text(nullptr, &m_data, m_page.Get(), "TXT_D014_TrimmingSize", "DLG");
    EXPECT_TRUE(text.Create(nullptr));
    text.Update();
    return m_page.Text(kSizeId);
  }

  static constexpr int kRangeId = 4100;
  static constexpr int kSizeId = 4101;
  ottest::ControlPage m_page;
};

TEST_F(TrimTextsTest, TheRangeIsThatOfTheFinishedWidth) {
  EXPECT_EQ(Range(), "(200.0 to 210.0 mm)");
  // Set in the wide and the narrow map alike, and later erased from both, so that the inch case
  // starts with the decimal point again.
  m_manager.wideOptions["DecimalComma"] = W(",");
  m_manager.options["DecimalComma"] = ",";
  EXPECT_EQ(Range(), "(200,0 to 210,0 mm)");
  m_manager.wideOptions.erase("DecimalComma");
  m_manager.options.erase("DecimalComma");
  Set({{"Units", "Inches"}});
  // 2000 and 2100 tenths of a millimetre are 7.87 and 8.27 inches.
  EXPECT_EQ(Range(), "(7.87 to 8.27 in.)");
}

TEST_F(TrimTextsTest, TheSizeFillsOnlyTheValueAndTheUnit) {
  // This text shows the trim itself, 50 tenths as 5.0 mm, and not the finished width that the
  // range speaks of.
  EXPECT_EQ(Size(), "Trimmed: 5.0 mm (%3)");
  Set({{"Units", "Inches"}});
  // 2050 lies far above the limit of 100 and is still shown as it is: 807 hundredths of an inch,
  // written 8.07.
  m_data.numbers["TrimWidth"] = 2050;
  EXPECT_EQ(Size(), "Trimmed: 8.07 in. (%3)");
}

// A person ticks the trimming on: a PostScript booklet on a paper the
// trimmer does not take goes out on the largest one it does; any other
// paper or language leaves the booklet's paper alone.
class TrimCheckBoxTest : public FinishingDialogsTest {
 protected:
  void SetUp() override {
    FinishingDialogsTest::SetUp();
    m_page.Add(W("Button"), BS_AUTOCHECKBOX, kBoxId, W("Trim"));
    // Kept so that TearDown can put back whatever user was set before; m_user goes away with the
    // fixture.
    m_previousUser = pal::SetScriptedUser(&m_user);
    m_info.permission = true;
    m_manager.AddFeature("BookletTrim", {"Off", "On"});
    m_manager.AddFeature("BookletOutputPaperSize", {"A4", "A3", "Tabloid"});
    m_data.layout["CHK_D059_BookletTrim"] = {Otpf::LayoutType_CheckBox, "BookletTrim", kBoxId, 0, ""};
  }
  void TearDown() override {
    // If an ASSERT ends the test early, the page still points at a box that has left its scope, so
    // the pointer is cleared before anything else is taken down.
    m_page.control = nullptr;
    pal::SetScriptedUser(m_previousUser);
    FinishingDialogsTest::TearDown();
  }

  static constexpr int kBoxId = 4102;
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

TEST_F(TrimCheckBoxTest, TrimmingAPostScriptBookletOnAnUntrimmablePaperMovesItToTheLargest) {
  // The expected paper depends on the country setting of the machine running the test, so it is
  // asked for and not fixed.
  const std::string largest = Otpf::IsLetterPaperCountry() ? "Tabloid" : "A3";
  struct Case {
    const char* pdl;
    const char* paper;
    std::string booklet;  // after ticking the box
  };
  // The first row is the only one that moves the booklet. The next two have a paper that may be
  // trimmed, and the last repeats Legal with another PDL kind.
  const Case cases[] = {
      {"PS", "Legal", largest},
      {"PS", "A4", "A4"},
      {"PS", "Tabloid", "A4"},
      {"RZL", "Legal", "A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.paper);
    // Sets the booklet's paper anew as well, since the first case leaves it on the largest one.
    Set({{"BookletTrim", "Off"}, {"PDLKind", c.pdl}, {"PaperSize", c.paper}, {"BookletOutputPaperSize", "A4"}});
    Otpf::CCheckBox_TrimWidth box(&m_info, &m_data, m_page.Get(), "CHK_D059_BookletTrim");
    ASSERT_TRUE(box.Create(nullptr));
    box.Init();
    m_page.control = &box;
    ASSERT_TRUE(m_user.Click(m_page.Item(kBoxId)));
    EXPECT_EQ(m_manager.options["BookletTrim"], "On");
    EXPECT_EQ(m_manager.options["BookletOutputPaperSize"], c.booklet);
    // Unticking leaves the booklet's paper as it is.
    ASSERT_TRUE(m_user.Click(m_page.Item(kBoxId)));
    EXPECT_EQ(m_manager.options["BookletTrim"], "Off");
    EXPECT_EQ(m_manager.options["BookletOutputPaperSize"], c.booklet);
    // The box ends with this pass, so the page must let go of it first.
    m_page.control = nullptr;
  }
}

}  // namespace

namespace {

class FinishingDialogOpenFlagTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
  }
};

// Each dialog marks itself open when it initialises, before its controls
// are made, and unmarks itself when the object goes, not when the window
// does. The windows here are made from the covers and separators
// template, which serves any of them.
TEST_F(FinishingDialogOpenFlagTest, EveryFlagReadsTrueFromTheOpeningUntilTheDialogGoes) {
  WString modules;
  UINT32 id = 0;
  // Yields the list of modules and the dialog id; FindModule then picks the module that holds a
  // dialog template of that id.
  ASSERT_TRUE(Data().GetResource("DLG_D008_SeparatorsCovers", "Resource", modules, id));
  HMODULE module = Data().FindModule(modules, id, RT_DIALOG);
  ASSERT_NE(module, nullptr);
  struct Case {
    const char* dialog;
    const char* flag;
  };
  // Several dialogs share a flag, so every pass must leave its flag at False or the first check of
  // a later one fails.
  for (const Case& c :
       {Case{"DLG_D008_SeparatorsCovers", "IsOpenSeparatorsCoversDialog"},
        Case{"DLG_D009_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
        Case{"DLG_D060_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
        Case{"DLG_D014_Folding", "IsOpenFoldingDialog"}, Case{"DLG_D014_FoldingWithTrimmer", "IsOpenFoldingDialog"},
        Case{"DLG_D016_BookletCreation", "IsOpenBookletCreationDialog"},
        Case{"DLG_D025_BookletFinishing", "IsOpenBookletCreationDialog"},
        Case{"DLG_D059_TrimmerSquareFold", "IsOpenTrimmerSquareFoldDialog"}}) {
    SCOPED_TRACE(c.dialog);
    std::unique_ptr<Otpf::CDspDlg> dialog = Otpf::CDspCreator().CreateDialog(SheetInfo(), &Data(), true, c.dialog);
    ASSERT_NE(dynamic_cast<Otpf::CDspDlgMarkedOpen*>(dialog.get()), nullptr);
    EXPECT_EQ(Option(c.flag), "False");
    // The object travels as the init parameter. CreateDialogParamW sends WM_INITDIALOG before it
    // returns, so the flag can be read straight away without a message loop.
    HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, Otpf::DspDlgProc,
                                     reinterpret_cast<LPARAM>(dialog.get()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Option(c.flag), "True");
    // The window goes first, because its procedure was handed a pointer to the dialog object.
    DestroyWindow(window);
    EXPECT_EQ(Option(c.flag), "True") << "the object is still there";
    dialog.reset();
    EXPECT_EQ(Option(c.flag), "False");
  }
}

}  // namespace
