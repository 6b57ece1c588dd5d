// Static texts: the plain text, the option description, the unit name, the
// bold titles, the information text and the static control, each following
// the model and rewriting its text only when something changed.

#include "ui/controls/StaticText.h"

#include <gtest/gtest.h>

#include <functional>

#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace {

constexpr int kTextId = 2100;
constexpr int kOtherId = 2101;

// Two static windows on one page serve all the tests: the controls under test write to the first,
// and the second shows whether a write went astray. The model holds a feature for the text itself
// and the separate "Units" feature that the unit name is read from.
class StaticTextTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // The starting text doubles as a marker: a test that still reads "keep" knows that no control
    // has written to the window.
    m_page.Add(W("Static"), 0, kTextId, W("keep"));
    m_page.Add(W("Static"), 0, kOtherId, W("other"));
    m_info.permission = true;
    m_manager.AddFeature("Staple", {"None", "Corner", "TwoLeft", "TwoTop"});
    m_data.displayNames["Staple"] = W("&Staple");
    // "Furlong" is an option of the model without a row in the unit name table, so it leads to the
    // empty text.
    m_manager.AddFeature("Units", {"Millimeter", "Inches", "Point", "Furlong"});
    // String 3 is the suffix of the titles, whose constructor passes 3 as the style; texts opened
    // with style 0 get none.
    m_data.descriptionStrings[3] = W(":");
    m_data.descriptionStrings[13093] = W("mm");
    m_data.descriptionStrings[13094] = W("in");
    m_data.descriptionStrings[35235] = W("pt");
    Bind("TXT_T021_Staple", "Staple");
  }
  // Rebinding a name affects controls opened afterwards through it. An id of 0, or one the page
  // does not have, gives a text without a window.
  void Bind(const std::string& name, const std::string& feature, int id = kTextId) {
    m_data.layout[name] = {Otpf::LayoutType_StaticText, feature, static_cast<UINT32>(id), 0, ""};
  }
  template <class T>
  std::unique_ptr<T> Open(const std::string& name = "TXT_T021_Staple") {
    // Create comes before Init, because Init is already the first update and writes the text and
    // state to the window.
    auto text = std::make_unique<T>(&m_info, &m_data, m_page.Get(), name, "TAB_T021_Finishing");
    text->Create(nullptr);
    text->Init();
    return text;
  }
  std::string Text(int id = kTextId) const { return m_page.Text(id); }
  // Hiding is expected to disable the window as well, so a window that is hidden but still enabled
  // gets a look of its own and fails a comparison with "hidden".
  std::string Look(int id = kTextId) const {
    HWND window = m_page.Item(id);
    if (!IsWindowVisible(window)) return IsWindowEnabled(window) ? "hidden but enabled" : "hidden";
    return IsWindowEnabled(window) ? "enabled" : "disabled";
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Declared after the manager it points to, so that it is destroyed first.
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
};

TEST_F(StaticTextTest, APlainTextShowsTheFeatureAndIsRewrittenOnlyOnAChange) {
  auto text = Open<Otpf::CStaticText>();
  EXPECT_EQ(Text(), "&Staple");
  EXPECT_EQ(text->GetOwnerName(), "TAB_T021_Finishing");
  EXPECT_EQ(text->GetTextWnd(), m_page.Item(kTextId));
  // The text is changed behind the control's back. An update that finds no change must leave it,
  // which shows that SetText did not run.
  SetDlgItemTextW(m_page.Get(), kTextId, W("tampered"));
  EXPECT_EQ(text->Update(), 1);
  EXPECT_EQ(Text(), "tampered") << "no change bit, no new text";
  // A new feature state counts as a change too, so this update writes the display text again and
  // greys the window in the same pass.
  m_data.handlerTable.featureCodes["Staple"] = Otpf::CST_DIMOUT;
  text->Update();
  EXPECT_EQ(Text(), "&Staple");
  EXPECT_EQ(Look(), "disabled");
  EXPECT_EQ(Text(kOtherId), "other");
}

// A label or group box of the page names no feature: it is shown with its
// own text, greyed only when the page is; one naming a feature the printer
// lacks is hidden.
TEST_F(StaticTextTest, ATextWithoutAFeatureIsThePagesAndOneWithAMissingFeatureHides) {
  // An empty feature name makes IsAvailable true without asking the base class, so the label stays
  // visible although nothing in the model backs it.
  Bind("TXT_T021_Label", "");
  auto label = Open<Otpf::CStaticText>("TXT_T021_Label");
  EXPECT_EQ(Text(), "keep");
  EXPECT_EQ(Look(), "enabled");
  // The frame gets the second window, so that the label and the frame can be checked side by side
  // without overwriting each other's state.
  m_data.layout["GRP_T021_Frame"] = {Otpf::LayoutType_StaticTextWithGroup, "", kOtherId, 0, ""};
  auto frame = Open<Otpf::CStaticTextWithGroup>("GRP_T021_Frame");
  EXPECT_TRUE(frame->IsAvailable());
  EXPECT_EQ(Look(kOtherId), "enabled");
  m_info.permission = false;
  label->Update();
  EXPECT_EQ(Look(), "disabled");
  EXPECT_EQ(Text(), "keep");

  m_info.permission = true;
  // The same window is now bound to a feature the model lacks. IsAvailable then falls through to
  // the base class, and applying the state hides the window.
  Bind("TXT_T021_Missing", "NoSuchFeature");
  auto missing = Open<Otpf::CStaticText>("TXT_T021_Missing");
  EXPECT_FALSE(missing->IsAvailable());
  EXPECT_EQ(Look(), "hidden");
}

TEST_F(StaticTextTest, ADescriptionFollowsTheCurrentOptionWithChangeBitsOnlyForANewText) {
  const char* const twoStaples = "Zwei Klammern, l\xC3\xA4ngs";  // UTF-8
  m_manager.optionAttributes[{"Staple", "Corner", "*Description:"}] = {"One staple in the corner"};
  m_manager.optionAttributes[{"Staple", "TwoLeft", "*Description:"}] = {twoStaples};
  // Two options share one description, so that a change bit can be traced to the text and not to
  // the option.
  m_manager.optionAttributes[{"Staple", "TwoTop", "*Description:"}] = {twoStaples};
  m_manager.options["Staple"] = "Corner";
  auto text = Open<Otpf::CStaticTextDescription>();
  EXPECT_EQ(Text(), "One staple in the corner");
  struct Step {
    const char* option;
    int bits;
    std::string shown;
  };
  // Opening the control has already read "Corner", so the first step reports 0. "TwoLeft" brings a
  // new text and reports 1, "TwoTop" repeats it and reports 0, and "None" reports 1 once for the
  // cleared text and 0 when read again.
  const Step steps[] = {
      {"Corner", 0, "One staple in the corner"},
      {"TwoLeft", 1, twoStaples},
      {"TwoTop", 0, twoStaples},  // another option, the same text
      {"None", 1, ""},            // no description clears the text
      {"None", 0, ""},
  };
  for (const Step& step : steps) {
    m_manager.options["Staple"] = step.option;
    EXPECT_EQ(text->CheckChanges(), step.bits) << step.option;
    // Called directly, even after a 0, to show that the stored display text is right at each step
    // and not just when a bit is set.
    text->SetText();
    EXPECT_EQ(Text(), step.shown) << step.option;
  }
  // A current option that cannot be read keeps the text and reports nothing.
  m_manager.options["Staple"] = "TwoLeft";
  text->Update();
  // With the option gone, CheckChanges returns before it reaches the description, so the stored
  // text is not replaced by an empty one.
  m_manager.options.erase("Staple");
  EXPECT_EQ(text->CheckChanges(), 0);
  EXPECT_EQ(Text(), twoStaples);
}

TEST_F(StaticTextTest, AUnitsTextNamesTheCurrentUnitsAtEveryUpdate) {
  auto text = Open<Otpf::CStaticText_Units>();
  // "Furlong" follows a known unit on purpose: the empty text has to replace "in" and not leave
  // the old name standing, and "Point" must then appear again.
  const std::pair<const char*, const char*> steps[] = {
      {"Point", "pt"}, {"Millimeter", "mm"}, {"Inches", "in"}, {"Furlong", ""}, {"Point", "pt"}};
  for (const auto& [units, shown] : steps) {
    m_manager.options["Units"] = units;
    EXPECT_EQ(text->Update(), 1);
    EXPECT_EQ(Text(), shown) << units << ": the text's own feature did not change";
  }
  // A failed read skips the table search and still writes, so "pt" from the last step gives way to
  // an empty text.
  m_manager.options.erase("Units");
  text->Update();
  EXPECT_EQ(Text(), "") << "units that cannot be read";
}

TEST_F(StaticTextTest, TitlesAreBoldUnlessTheDescriptionSaysOtherwise) {
  LOGFONTW normal{};
  normal.lfHeight = -12;
  normal.lfWeight = FW_NORMAL;
  HFONT font = CreateFontIndirectW(&normal);
  // Asks the window for its current font and reads the weight back from the font object, so the
  // check covers what is really set on the window.
  const auto weight = [this] {
    LOGFONTW read{};
    auto shown = reinterpret_cast<HFONT>(SendMessageW(m_page.Item(kTextId), WM_GETFONT, 0, 0));
    GetObjectW(shown, sizeof(read), &read);
    return read.lfWeight;
  };
  struct Case {
    const char* what;
    // A function and not a finished control, because the window's font and the global attribute
    // must be in place before the control is created.
    std::function<std::unique_ptr<Otpf::CStaticText>()> open;
    const char* nonBold;  // "*SetTitleFont_NonBold:"; null: not given
    LONG weight;
    std::string text;
  };
  // The title ends in ":" because its style is 3. The group caption is bold as well but is opened
  // with style 0, so its text stays "&Staple".
  const Case cases[] = {
      {"title", [this] { return Open<Otpf::CStaticTextTitle>(); }, nullptr, FW_BOLD, "&Staple:"},
      {"group caption", [this] { return Open<Otpf::CStaticTextWithGroup>(); }, nullptr, FW_BOLD, "&Staple"},
      {"plain text", [this] { return Open<Otpf::CStaticText>(); }, nullptr, FW_NORMAL, "&Staple"},
      {"title, not bold", [this] { return Open<Otpf::CStaticTextTitle>(); }, "True", FW_NORMAL, "&Staple:"},
      {"title, bold asked", [this] { return Open<Otpf::CStaticTextTitle>(); }, "False", FW_BOLD, "&Staple:"},
  };
  for (const Case& c : cases) {
    if (c.nonBold != nullptr)
      m_manager.attributes.globals["*SetTitleFont_NonBold:"] = c.nonBold;
    else
      m_manager.attributes.globals.erase("*SetTitleFont_NonBold:");
    // Each case starts from the normal font again; otherwise the bold font of an earlier case
    // could pass for the result of this one.
    SendMessageW(m_page.Item(kTextId), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    auto text = c.open();
    EXPECT_EQ(weight(), c.weight) << c.what;
    EXPECT_EQ(Text(), c.text) << c.what;
  }
  // A window does not take ownership of a font set with WM_SETFONT, so the test deletes it itself,
  // after the last case has used it.
  DeleteObject(font);
}

TEST_F(StaticTextTest, AStaticControlFollowsTheStateAndNeverGetsAText) {
  const std::pair<DWORD, const char*> cases[] = {
      {Otpf::CST_NORMAL, "enabled"}, {Otpf::CST_DIMOUT, "disabled"}, {Otpf::CST_HIDE, "hidden"}};
  // A new control per state code shows that the first update in Init already applies the state,
  // whatever look the previous case left on the window.
  for (const auto& [code, look] : cases) {
    m_data.handlerTable.featureCodes["Staple"] = code;
    Otpf::CStaticControl control(&m_info, &m_data, m_page.Get(), "TXT_T021_Staple");
    control.Create(nullptr);
    EXPECT_EQ(control.Init(), 1);
    EXPECT_EQ(Look(), look) << code;
    EXPECT_EQ(Text(), "keep") << code;
    EXPECT_EQ(control.GetTextWnd(), nullptr);
    Otpf::CMsgInfo menu(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_page.Item(kTextId)), 0, m_page.Get());
    EXPECT_EQ(control.OnContextMenu(&menu), 0);
  }
  // A change of state between refreshes shows at the next.
  m_data.handlerTable.featureCodes["Staple"] = Otpf::CST_NORMAL;
  Otpf::CStaticControl control(&m_info, &m_data, m_page.Get(), "TXT_T021_Staple");
  control.Create(nullptr);
  control.Init();
  m_data.handlerTable.featureCodes["Staple"] = Otpf::CST_HIDE;
  control.Update();
  EXPECT_EQ(Look(), "hidden");
}

TEST_F(StaticTextTest, AnInformationTextKeepsItsStateForAUserWithoutPermission) {
  m_info.permission = false;
  auto plain = Open<Otpf::CStaticText>();
  EXPECT_EQ(Look(), "disabled") << "a document setting the user may not change";
  // Opened on the window that the plain text has just greyed, so "enabled" shows that the
  // information text set the state itself.
  auto info = Open<Otpf::CStaticText_Info>();
  EXPECT_EQ(Look(), "enabled");
  m_data.handlerTable.featureCodes["Staple"] = Otpf::CST_HIDE;
  info->Update();
  EXPECT_EQ(Look(), "hidden") << "the feature's own state still counts";
}

TEST_F(StaticTextTest, ATextWithoutAWindowWritesNothingElsewhere) {
  // The page has no window 2199, so neither the plain text nor the units text has anything to
  // write to.
  Bind("TXT_T021_Gone", "Staple", 2199);
  auto text = Open<Otpf::CStaticText>("TXT_T021_Gone");
  auto units = Open<Otpf::CStaticText_Units>("TXT_T021_Gone");
  Bind("TXT_T021_NoId", "Staple", 0);
  m_manager.options["Units"] = "Point";
  // Here the units can be read and id 0 is the case in question: Update must skip the write, or
  // the name "pt" could land in another window.
  auto noId = Open<Otpf::CStaticText_Units>("TXT_T021_NoId");
  EXPECT_EQ(Text(), "keep");
  EXPECT_EQ(Text(kOtherId), "other");
}

}  // namespace
