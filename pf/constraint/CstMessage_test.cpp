// The constraint message base and the messages that the constraint actions
// show: how settings are named, which lines a message lists, its box and its
// answer; the consent box with its check box on an installed printer.

#include <gtest/gtest.h>

#include <memory>

#include <windows.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterId.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/MessageTestSupport.h"
#include "pf/description/PrinterUserKey.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otpf;

constexpr WCHAR kModules[] = W("otstr.dll");

// Texts that show their id and inserts, so a box shows which paragraphs it
// was built from.
const std::map<UINT, WString> kMessageTexts = {
    {4011, W("Refused")},         {4012, W("[refused %1=%2]")}, {4013, W("Consent")},
    {4014, W("[trigger %1=%2]")}, {4015, W("[then]")},          {4106, W("(%1=%2)")},
    {4127, W("Changed")},         {4128, W("[changed]")},       {4158, W("No solution")},
    {4159, W("[113]")},           {4160, W("Not installed")},   {4161, W("[115]")},
};

class CstMessageTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // The record of boxes lives outside the fixture, so it is cleared before and after each test;
    // otherwise the counts checked below would include boxes of an earlier test.
    msgtest::ResetBoxes();
    m_data.strings = kMessageTexts;
    m_data.featureNames = {
        {"Copies", W("Cop&ies (&C)")},  {"Duplex", W("2-sided printing\rEDT_X\rTwo sides")},
        {"Staple", W("Staple")},        {"Punch", W("&Punch")},
        {"Watermark", W("&Watermark")}, {"wmName", W("Watermark name")},
        {"HFDatePosition", W("Date position")}, {"HFFont", W("Font")},
        {"Secret", W("Passcode")},      {"Label", W("Tray %s is empty\nsecond line")},
        {"Blanks", W("   ")},           {"Trailing", W("Paper size  ")},
    };
    // Two entries serve other features: "Watermark"/"None" supplies the text of a "wmName" without
    // an option, and "HFUserIDToPrint"/"Off" that of an "HFDatePosition" without one. Removing
    // either breaks cases that never mention the entry.
    m_data.optionNames = {
        {{"Copies", "2"}, W("2")},
        {{"Duplex", "Long"}, W("Long edge (&L)\r\rBook")},
        {{"Duplex", "None"}, W("Off")},
        {{"Staple", "On"}, W("On")},
        {{"Staple", "Off"}, W("Off")},
        {{"Punch", "2Hole"}, W("2 holes")},
        {{"Watermark", "None"}, W("(None)")},
        {{"HFUserIDToPrint", "Off"}, W("Do not print")},
        {{"HFDatePosition", "TopLeft"}, W("Top left")},
        {{"Trailing", "A4"}, W("A4")},
        {{"Label", "x"}, W("X")},
    };
    // The current watermark name. GetSettingText shows this in place of the option it is given,
    // which is why "wmName" with "Any" reads CONFIDENTIAL.
    m_data.model.wideOptions = {{"wmName", W("CONFIDENTIAL")}};
    // "Secret" has a display name above, so it is this list alone that keeps it out of the
    // messages.
    m_data.macros = {{"@CM_NoConstraintMessageFeatures", {"Secret"}}};
  }
  void TearDown() override { msgtest::ResetBoxes(); }

  // Makes a new message for each call, so no case can lean on the one before. `answer`, when
  // given, receives the result of GetSettingText, which tells an unnamed setting from one whose
  // option text is empty.
  std::vector<WString> Texts(const std::string& feature, const std::string& option, bool* answer = nullptr) {
    CCstMessage message(&m_data, kModules, nullptr);
    std::vector<WString> texts;
    const bool named = message.GetSettingText(feature, option, texts);
    if (answer != nullptr) *answer = named;
    return texts;
  }

  msgtest::MessageDataMgr m_data;
};

TEST_F(CstMessageTest, SettingTextsAreNamesAndOptionsAsTheUserReadsThem) {
  struct Case {
    const char* feature;
    const char* option;
    std::vector<WString> texts;  // empty: the setting is not named
  };
  // "Cop&ies (&C)" loses first the bracketed suffix and then the inner mark. "Long edge
  // (&L)\r\rBook" is a default text, an empty key and the text for that key, so "Book" wins; the
  // feature name of "Duplex" has only the key EDT_X and keeps its first text. The "HFFont" options
  // have no entry in the tables and are shown as they are, converted from UTF-8, whereas "Staple"
  // with "Missing" gives an empty text.
  const Case cases[] = {
      {"Copies", "2", {W("Copies"), W("2")}},           // accelerator suffix and marks go
      {"Duplex", "Long", {W("2-sided printing"), W("Book")}},  // keyed alternatives: the empty key's
      {"Label", "x", {W("Tray"), W("X")}},               // cut at "%s", without trailing blanks
      {"Trailing", "A4", {W("Paper size"), W("A4")}},
      {"wmName", "", {W("Watermark name"), W("(None)")}},        // "None" of "Watermark"
      {"wmName", "Any", {W("Watermark name"), W("CONFIDENTIAL")}},  // the current name, not the option
      {"HFDatePosition", "", {W("Date position"), W("Do not print")}},
      {"HFDatePosition", "TopLeft", {W("Date position"), W("Top left")}},
      {"HFFont", "Arial", {W("Font"), W("Arial")}},
      {"HFFont", "\xE6\x98\x8E\xE6\x9C\x9D", {W("Font"), W("\u660E\u671D")}},
      {"Staple", "Missing", {W("Staple"), W("")}},  // an option without a text still names the feature
      {"Secret", "1234", {}},                       // listed by "@CM_NoConstraintMessageFeatures"
      {"Unknown", "x", {}},                         // no display name
  };
  for (const Case& c : cases) {
    bool named = false;
    const auto texts = Texts(c.feature, c.option, &named);
    EXPECT_EQ(named, !c.texts.empty()) << c.feature << "." << c.option;
    EXPECT_EQ(texts, c.texts) << c.feature << "." << c.option;
  }
  // The list of hidden features is the first macro asked for, with an empty second string.
  EXPECT_EQ(m_data.macroCalls.front(), std::make_pair(std::string("@CM_NoConstraintMessageFeatures"), std::string()));
}

TEST_F(CstMessageTest, FeatureNamesAndTheWatermarkRule) {
  WString name;
  CCstMessage plain(&m_data, kModules, nullptr);
  plain.GetFeatureName("Punch", name);
  EXPECT_EQ(name, W("Punch"));
  plain.GetFeatureName("wmName", name);
  EXPECT_EQ(name, W("Watermark name"));
  plain.GetFeatureName("Nothing", name);
  // `name` still held "Watermark name" before this call, so the empty result shows that an unknown
  // feature clears the output.
  EXPECT_EQ(name, W(""));
  // The consent and information messages name a watermark by its feature.
  CCstMessage_08_WithCheck consent(&m_data, kModules, nullptr);
  consent.GetFeatureName("wmName", name);
  EXPECT_EQ(name, W("Watermark"));
  CCstMessage_16 changed(&m_data, kModules, nullptr);
  changed.GetFeatureName("wmName", name);
  EXPECT_EQ(name, W("Watermark"));
  std::vector<WString> texts;
  // The different feature name reaches GetSettingText too, while the option text is still found as
  // for the base message.
  ASSERT_TRUE(changed.GetSettingText("wmName", "", texts));
  EXPECT_EQ(texts, (std::vector<WString>{W("Watermark"), W("(None)")}));
}

TEST_F(CstMessageTest, LengthLimits) {
  // Attributes are keyed by feature and keyword and hold a list of values. Of the two maximum
  // values the first, 12, is the one returned; "Open" has the keyword with an empty list, which
  // counts as having no maximum.
  m_data.model.attributes.features[{"Name", "*MinLength:"}] = {"4"};
  m_data.model.attributes.features[{"Name", "*MaxLength:"}] = {"12", "99"};
  m_data.model.attributes.features[{"Open", "*MaxLength:"}] = {};
  CCstMessage message(&m_data, kModules, nullptr);
  // The outputs start with marker texts, so the checks can tell an output that was written from
  // one left alone.
  WString minimum = W("?");
  WString maximum = W("kept");
  EXPECT_TRUE(message.GetLengthLimits("Name", minimum, maximum));
  EXPECT_EQ(minimum, W("4"));
  EXPECT_EQ(maximum, W("12"));
  maximum = W("kept");
  EXPECT_FALSE(message.GetLengthLimits("Open", minimum, maximum));
  // A failed call still sets the minimum, here to "0" because "Open" has none, but leaves the
  // maximum untouched. A caller must look at the result before it uses the maximum.
  EXPECT_EQ(minimum, W("0"));
  EXPECT_EQ(maximum, W("kept"));
  EXPECT_FALSE(message.GetLengthLimits("Unknown", minimum, maximum));
}

TEST_F(CstMessageTest, TheCreatorMakesOneMessagePerActionAndTwoWarningsByName) {
  CCstMessageCreator creator(&m_data, kModules, nullptr);
  struct Case {
    DWORD code;
    // The checks capture nothing, so each lambda converts to this plain function pointer.
    bool (*is)(CCstMessage*);
  };
  const Case cases[] = {
      {6, [](CCstMessage* m) { return dynamic_cast<CCstMessage_07*>(m) != nullptr; }},
      {4,
       [](CCstMessage* m) {
         auto* consent = dynamic_cast<CCstMessage_08*>(m);
         // The check-box class derives from CCstMessage_08, so the first cast accepts both; the
         // second one has to fail for the plain box to be proved.
         return consent != nullptr && dynamic_cast<CCstMessage_08_WithCheck*>(m) == nullptr &&
                consent->GetStyle() == 68;
       }},
      {3,
       [](CCstMessage* m) {
         auto* consent = dynamic_cast<CCstMessage_08_WithCheck*>(m);
         return consent != nullptr && consent->GetStyle() == 68;
       }},
      {2,
       [](CCstMessage* m) {
         auto* changed = dynamic_cast<CCstMessage_16*>(m);
         // The creator gives the information message no pairs of its own; the settings to list
         // arrive later with the call that shows it.
         return changed != nullptr && changed->GetPairs().empty();
       }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CCstMessage> message(creator.CreateForAction(c.code, "why text"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(c.is(message.get())) << c.code;
    EXPECT_EQ(message->GetDataMgr(), &m_data);
    EXPECT_EQ(message->GetStringModules(), kModules);
  }
  // Any other code: a message that shows nothing.
  const std::string cause = "Staple";
  const std::string option = "On";
  for (DWORD code : {0u, 1u, 5u, 7u, 8u, 9u, 10u, 99u}) {
    std::unique_ptr<CCstMessage> message(creator.CreateForAction(code, ""));
    ASSERT_NE(message, nullptr);
    // typeid compares the exact class; a dynamic_cast to the base would succeed for the derived
    // messages as well.
    EXPECT_EQ(typeid(*message), typeid(CCstMessage)) << code;
    EXPECT_TRUE(message->ShowForSetting("Copies", "2", {{&cause, &option}}));
    EXPECT_TRUE(message->ShowForList({{&cause, &option}}));
    // The base answers true to the two calls above, but Show gives 0, which is not the id of a
    // button. Code that compares with IDOK or IDYES therefore sees no answer.
    EXPECT_EQ(message->Show(), 0);
  }
  EXPECT_TRUE(msgtest::Boxes().empty());

  std::unique_ptr<CCstMessage> w113(creator.CreateByName("WARNING_113"));
  std::unique_ptr<CCstMessage> w115(creator.CreateByName("WARNING_115"));
  // The name differs from a known one in case alone and gets the silent base message, since the
  // comparison is exact.
  std::unique_ptr<CCstMessage> other(creator.CreateByName("warning_113"));
  EXPECT_NE(dynamic_cast<CCstMessage_113*>(w113.get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_115*>(w115.get()), nullptr);
  EXPECT_EQ(typeid(*other), typeid(CCstMessage));
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(w113->Show(), IDOK);
  EXPECT_EQ(w115->Show(), IDOK);
  EXPECT_EQ(other->Show(), 0);
  const auto boxes = msgtest::Boxes();
  // Three messages were shown but two boxes recorded: the base message opened none.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, W("No solution"));
  EXPECT_EQ(boxes[0].text, W("[113]"));
  EXPECT_EQ(boxes[0].type, 48u);
  EXPECT_EQ(boxes[1].caption, W("Not installed"));
  EXPECT_EQ(boxes[1].text, W("[115]"));
}

// Settings as the constraint actions hand them over.
struct HandedSettings {
  // Owns the strings that `list` points to. It must not grow or be reassigned once the list is
  // built, because moving the elements would leave the pointers dangling.
  std::vector<FeatureOptionPair> pairs;
  CstSettingList list;
  // The vector is copied complete before the loop takes addresses, so no later push_back can move
  // the pairs.
  HandedSettings(std::initializer_list<FeatureOptionPair> p) : pairs(p) {
    for (const auto& pair : pairs) list.push_back({&pair.feature, &pair.option});
  }
  HandedSettings(const HandedSettings&) = delete;  // the list points into the pairs
};

TEST_F(CstMessageTest, RefusedListsEachFeatureOnceAndAnswersTheButton) {
  // "Staple" comes twice with different options: the first, On, is listed and Off is dropped.
  // "Secret" is hidden and gives no line, so five causes end as three lines.
  const HandedSettings causes{{"Staple", "On"}, {"Punch", "2Hole"}, {"Staple", "Off"}, {"Copies", "2"}, {"Secret", "1"}};
  CCstMessage_07 message(&m_data, kModules, nullptr);
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_TRUE(message.ShowForSetting("Copies", "2", causes.list));
  auto boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, W("Refused"));
  // The trigger's own feature is listed too; an unnamed setting has no line.
  EXPECT_EQ(boxes[0].text, W("[refused Copies=2](Staple=On)(Punch=2 holes)(Copies=2)"));
  EXPECT_EQ(boxes[0].type, 48u);
  // A trigger that cannot be named: no box, false.
  EXPECT_FALSE(message.ShowForSetting("Secret", "1", causes.list));
  EXPECT_EQ(msgtest::Boxes().size(), 1u);
  // A failing box is no consent.
  CCstMessage_07 lost(&m_data, kModules, reinterpret_cast<HWND>(0x1234));
  // The made-up handle belongs to no window, which is what makes the box fail. Trigger and causes
  // are those that gave true above, so the false comes from the box.
  EXPECT_FALSE(lost.ShowForSetting("Copies", "2", causes.list));
}

TEST_F(CstMessageTest, ConsentLeavesTheTriggersFeatureOutAndAnswersYes) {
  // "Duplex" is the trigger's feature and is left out of the causes although its option, None,
  // differs from the trigger's Long. The refused message would have listed it.
  const HandedSettings causes{{"Duplex", "None"}, {"Copies", "2"}, {"Staple", "On"}};
  // The same rule drops "Duplex" from the solution, and the hidden "Secret" gives no line, so
  // Staple=Off and Punch=2 holes remain after "[then]".
  const HandedSettings solution{{"Duplex", "Long"}, {"Staple", "Off"}, {"Secret", "1"}, {"Punch", "2Hole"}};
  CCstMessage_08 message(&m_data, kModules, nullptr);
  // The question is put by ShowWithArgs. ShowForSetting returns true here without asking, so its
  // result must not be taken for the user's consent.
  EXPECT_TRUE(message.ShowForSetting("Duplex", "Long", causes.list)) << "the base's: nothing shown";
  EXPECT_TRUE(msgtest::Boxes().empty());

  pal::ScriptMessageBoxAnswer(IDYES);
  EXPECT_TRUE(message.ShowWithArgs("Duplex", "Long", causes.list, solution.list));
  pal::ScriptMessageBoxAnswer(IDNO);
  EXPECT_FALSE(message.ShowWithArgs("Duplex", "Long", causes.list, solution.list));
  const auto boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, W("Consent"));
  // The text of the plain box depends on the system: before Vista two line feeds follow the last
  // line, from Vista on there are none. The expected text is therefore put together at run time.
  const WString legacy = IsVistaOrGreater() ? W("") : W("\n\n");
  EXPECT_EQ(boxes[0].text,
            W("[trigger 2-sided printing=Book](Copies=2)(Staple=On)[then](Staple=Off)(Punch=2 holes)") + legacy);
  EXPECT_EQ(boxes[0].type, 68u);
  EXPECT_FALSE(boxes[0].withCheckBox);

  // Causes that name only the trigger's feature give no line.
  const HandedSettings own{{"Duplex", "None"}};
  pal::ScriptMessageBoxAnswer(IDYES);
  EXPECT_TRUE(message.ShowWithArgs("Duplex", "Long", own.list, own.list));
  // Both paragraphs stay when their lists come out empty; "[then]" follows the trigger's line
  // directly.
  EXPECT_EQ(msgtest::Boxes().back().text, W("[trigger 2-sided printing=Book][then]") + legacy);
  // An unnamed trigger: no box, false.
  EXPECT_FALSE(message.ShowWithArgs("Secret", "1", own.list, own.list));
  EXPECT_EQ(msgtest::Boxes().size(), 3u);
}

TEST_F(CstMessageTest, ChangedListsTheSettingsAndAnswersTrueWhateverTheButton) {
  // Copies=2 is the trigger itself and is skipped. Copies=3 is kept, but the tables have no text
  // for that option, so its line reads "(Copies=)" with nothing after the sign.
  const HandedSettings settings{{"Copies", "2"}, {"Copies", "3"}, {"Duplex", "Long"}, {"Staple", "On"}};
  CCstMessage_16 message(&m_data, kModules, nullptr);
  // ShowForSetting of this message informs and does not ask, so even Cancel gives true. Show and
  // ShowWithArgs, further down, return the button's id instead.
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_TRUE(message.ShowForSetting("Copies", "2", settings.list));
  ASSERT_EQ(msgtest::Boxes().size(), 1u);
  // Only the trigger itself has no line; the same feature with another
  // option does.
  EXPECT_EQ(msgtest::Boxes()[0].caption, W("Changed"));
  EXPECT_EQ(msgtest::Boxes()[0].text, W("[changed](Copies=)(2-sided printing=Book)(Staple=On)"));
  EXPECT_EQ(msgtest::Boxes()[0].type, 48u);

  // The own pairs (copied), and ShowWithArgs over them or over given ones.
  auto pairs = std::make_unique<CstPairList>(CstPairList{{"Staple", "On"}, {"Punch", "2Hole"}});
  CCstMessage_16 owning(&m_data, kModules, nullptr, *pairs);
  // The source goes away before the first Show, so a message that had kept a reference would fail
  // here.
  pairs.reset();
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(owning.Show(), IDOK);
  EXPECT_EQ(msgtest::Boxes().back().text, W("[changed](Staple=On)(Punch=2 holes)"));
  // The first id chooses the caption and the second the opening paragraph; the message's own pairs
  // still follow.
  EXPECT_EQ(owning.ShowWithArgs(4158, 4159), IDOK);
  EXPECT_EQ(msgtest::Boxes().back().caption, W("No solution"));
  EXPECT_EQ(msgtest::Boxes().back().text, W("[113](Staple=On)(Punch=2 holes)"));
  // Pairs given with the call take the place of the message's own for that box; Staple and Punch
  // are not listed.
  EXPECT_EQ(owning.ShowWithArgs(4127, 4128, {{"Copies", "2"}}), IDOK);
  EXPECT_EQ(msgtest::Boxes().back().text, W("[changed](Copies=2)"));
}

// The consent box with its check box, on an installed printer of the sample
// family: its identity names the remembered answer.
class ConsentBoxTest : public CstMessageTest {
 protected:
  void SetUp() override {
    CstMessageTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), static_cast<DWORD>(ERROR_SUCCESS));
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
    // The message reaches the printer through the model, so a test changes printers, or takes the
    // printer away, by replacing this one field.
    m_data.model.printer = m_printer->Get();
  }

  // One run of a consent message, as the constraint action makes it.
  bool Ask() {
    CCstMessageCreator creator(&m_data, kModules, nullptr);
    std::unique_ptr<CCstMessage> message(creator.CreateForAction(3, "why"));
    // ShowWithArgs with a cause list and a solution list is called through CCstMessage_08; the
    // object made for code 3 is of its check-box subclass.
    auto* consent = dynamic_cast<CCstMessage_08*>(message.get());
    EXPECT_NE(consent, nullptr);
    // EXPECT_NE records a failure but does not stop, so the null case is tested again and counts
    // as a refusal.
    return consent != nullptr && consent->ShowWithArgs("Duplex", "Long", m_causes.list, m_solution.list);
  }

  WString Identity() {
    WString identity;
    // An ASSERT macro cannot be used in a function that returns a value, so a failed lookup is
    // recorded and the test runs on.
    EXPECT_TRUE(GetPrinterId(m_printer->Get(), &identity));
    return identity;
  }

  const HandedSettings m_causes{{"Staple", "On"}};
  const HandedSettings m_solution{{"Staple", "Off"}};
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(ConsentBoxTest, TickedAndAcceptedItStopsAskingForThatPrinter) {
  pal::ScriptMessageBoxAnswer(IDYES, true);
  EXPECT_TRUE(Ask());
  auto boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].withCheckBox);
  // The remembered answer is stored under the printer's identity, which is what keeps the choice
  // of one printer from silencing another.
  EXPECT_EQ(boxes[0].registryValue, Identity());
  EXPECT_EQ(boxes[0].type, 68u);
  EXPECT_EQ(boxes[0].text.back(), u'\n');
  // Yes with the tick also sets "WarningDisplaying" to "NotShow" through the data manager, exactly
  // once.
  EXPECT_EQ(m_data.writes, (std::vector<std::pair<std::string, std::string>>{{"WarningDisplaying", "NotShow"}}));

  // A later run: nothing shown, and the remembered Yes is the consent (the
  // switch is said off once more).
  m_data.writes.clear();
  EXPECT_TRUE(Ask());
  EXPECT_EQ(msgtest::Boxes().size(), 1u);
  EXPECT_EQ(m_data.writes, (std::vector<std::pair<std::string, std::string>>{{"WarningDisplaying", "NotShow"}}));
  // Cleared so that the last check of this test sees nothing but the writes made for the second
  // printer.
  m_data.writes.clear();
  // Another printer is still asked.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Q")), static_cast<DWORD>(ERROR_SUCCESS));
  ottest::ScopedPrinter other(W("Q"));
  // This printer has an identity of its own with no stored answer, so the box opens again and No
  // is returned as a refusal.
  m_data.model.printer = other.Get();
  pal::ScriptMessageBoxAnswer(IDNO);
  EXPECT_FALSE(Ask());
  EXPECT_EQ(msgtest::Boxes().size(), 2u);
  EXPECT_TRUE(m_data.writes.empty());
}

TEST_F(ConsentBoxTest, AnswersWithoutTheTickChangeNothing) {
  pal::ScriptMessageBoxAnswer(IDYES);
  EXPECT_TRUE(Ask());
  pal::ScriptMessageBoxAnswer(IDNO);
  EXPECT_FALSE(Ask());
  // Cancelled with the tick: the shell remembers nothing.
  pal::ScriptMessageBoxAnswer(IDCANCEL, true);
  EXPECT_FALSE(Ask());
  // Three runs gave three boxes: neither the plain Yes nor the ticked Cancel suppressed the run
  // after it or the setting's write.
  EXPECT_EQ(msgtest::Boxes().size(), 3u);
  EXPECT_TRUE(m_data.writes.empty());
  CCurrentUserRegAccess dontShowAgain(kDontShowAgainKey);
  WString remembered;
  // Looks directly in the registry under the name the box was given; false means no answer was
  // stored for this printer.
  EXPECT_FALSE(dontShowAgain.GetString(Identity().c_str(), remembered));
}

TEST_F(ConsentBoxTest, WarningsLockedOnByTheCustomisationOfferNoCheckBox) {
  // The check box goes when two attributes meet: the flag "NotChange" and the default "Show".
  // Ticking it would set "WarningDisplaying" to "NotShow", against the locked value.
  m_data.model.attributes.features[{"WarningDisplaying", "*CustomizeFlag:"}] = {"NotChange"};
  m_data.model.attributes.features[{"WarningDisplaying", "DefaultOption"}] = {"Show"};
  // The script ticks the box, but the plain box has none to tick, so the Yes is accepted and no
  // setting is written.
  pal::ScriptMessageBoxAnswer(IDYES, true);
  EXPECT_TRUE(Ask());
  ASSERT_EQ(msgtest::Boxes().size(), 1u);
  EXPECT_FALSE(msgtest::Boxes()[0].withCheckBox);
  EXPECT_TRUE(m_data.writes.empty());
  // Locked to the other option, the box is offered.
  m_data.model.attributes.features[{"WarningDisplaying", "DefaultOption"}] = {"NotShow"};
  pal::ScriptMessageBoxAnswer(IDYES);
  EXPECT_TRUE(Ask());
  EXPECT_TRUE(msgtest::Boxes().back().withCheckBox);
}

TEST_F(ConsentBoxTest, APrinterWithoutAnIdentityGetsThePlainBox) {
  // Without a printer there is no identity to store an answer under. The message falls back to the
  // plain box with the same style, and Yes still counts as consent; the scripted tick has no
  // effect.
  m_data.model.printer = nullptr;
  pal::ScriptMessageBoxAnswer(IDYES, true);
  EXPECT_TRUE(Ask());
  ASSERT_EQ(msgtest::Boxes().size(), 1u);
  EXPECT_FALSE(msgtest::Boxes()[0].withCheckBox);
  EXPECT_EQ(msgtest::Boxes()[0].type, 68u);
  EXPECT_TRUE(m_data.writes.empty());
}

}  // namespace
