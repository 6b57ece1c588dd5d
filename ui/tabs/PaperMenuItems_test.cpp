// The paper menu's entries: the separator before the custom forms and the
// command ids around it, the custom size's item text, what a choice sets,
// the trays with the device's paper, and the check marks of the dialog
// items.

#include "ui/tabs/PaperMenuItems.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "ui/tabs/PaperSummaryTestSupport.h"

namespace {

// One paper size list and one set of names serve all the tests, which then change only what they
// are about, such as a form type, a hidden option or a reported tray.
class PaperMenuItemsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    // The indexes run from A4 at 0 to SpecifySize at 5. Only Form1 and Form2 get a form type other
    // than 0, so the separator belongs before Form1.
    m_data.Item("MI_PaperSize", Otpf::LayoutType_MenuItem, "PaperSize",
                {"A4", "Letter", "Folio", "Form1", "Form2", "SpecifySize"});
    for (const auto& [option, type] : std::vector<std::pair<std::string, LONG>>{
             {"A4", 0}, {"Letter", 0}, {"Folio", 0}, {"Form1", 1}, {"Form2", 2}, {"SpecifySize", 0}})
      m_data.SetFormType(option, type);
    for (const auto& [key, text] : std::vector<std::pair<std::string, const char16_t*>>{
             {"PaperSize.A4", u"A4"},
             {"PaperSize.Letter", u"Letter"},
             {"PaperSize.Folio", u"Folio"},
             {"PaperSize.Form1", u"Form 1"},
             {"PaperSize.Form2", u"Form 2"},
             {"PaperSize.SpecifySize", u"Custom (%s x %s mm)"},
             {"InputBin.Auto", u"Auto select"},
             {"InputBin.Tray1", u"Tray 1"},
             {"InputBin.Tray2", u"Tray 2"},
             {"InputBin.Bypass", u"Bypass tray"},
             {"PaperType.Plain", u"Plain (64-90 gsm)"},
             {"PaperColor.White", u"White"},
         })
      m_data.displayNames[key] = text;
    m_data.descriptionStrings[35089] = W("Long edge first");
    // The action names a dialog that does not exist, so choosing the custom size runs its action
    // without a real dialog coming up.
    m_manager.optionAttributes[{"PaperSize", "SpecifySize", "*Action:"}] = {"OpenDialog", "DLG_D999_NoSuchDialog"};
  }
  // Separators become "----", so a test can compare the whole menu, order included, as one list of
  // strings.
  std::vector<std::string> Texts(const Otpf::CMenuEntry& entry) {
    std::vector<std::string> texts;
    for (const auto& record : entry.GetItemRecords())
      texts.push_back((record.info.fType & MFT_SEPARATOR) != 0 ? "----" : pal::utf::ToUtf8(record.text));
    return texts;
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::PaperDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// A hidden standard size before the forms does not move the separator,
// and the first form's command selects the first form, not the size
// before the separator.
TEST_F(PaperMenuItemsTest, OneSeparatorBeforeTheCustomForms) {
  // Hiding Folio leaves Letter as the last standard size shown, so the search for the next option
  // has to step over a hidden one.
  m_data.handlerTable.optionCodes["PaperSize"] = {{"Folio", Otpf::CST_HIDE}};
  m_data.numbers["CustomPageWidth"] = 2100;
  m_data.numbers["CustomPageLength"] = 2970;
  // Starting at 10, the ids are A4 10, Letter 11, separator 12, Form 1 13, Form 2 14 and the
  // custom size 15; 16 is past the end.
  Otpf::CMenuItems_PaperSize entry(&m_info, &m_data, nullptr, "MI_PaperSize", 10);
  entry.Build();
  EXPECT_EQ(Texts(entry),
            (std::vector<std::string>{"A4", "Letter", "----", "Form 1", "Form 2", "Custom (210 x 297 mm)"}));
  EXPECT_EQ(entry.GetSeparatorId(), 12);
  EXPECT_EQ(entry.CommandToIndex(11), 1u);
  // 13 - 10 is 3, less one for the separator, so the form is at position 2 among the shown
  // options.
  EXPECT_EQ(entry.CommandToIndex(13), 2u);
  EXPECT_TRUE(entry.OnCommand(13));
  // Position 2 has to be turned into option 3, because Folio is hidden. Reading it as an option
  // index would select Folio.
  EXPECT_EQ(m_data.resolved, std::vector<std::string>{"PaperSize=Form1"});
  EXPECT_FALSE(entry.OnCommand(12));  // the separator
  EXPECT_FALSE(entry.OnCommand(16));
}

TEST_F(PaperMenuItemsTest, WithoutCustomFormsNoSeparator) {
  // With both forms at type 0 no standard size is followed by a custom form, so no id is set
  // aside.
  for (const char* form : {"Form1", "Form2"}) m_data.SetFormType(form, 0);
  Otpf::CMenuItems_PaperSize entry(&m_info, &m_data, nullptr, "MI_PaperSize", 1);
  entry.Build();
  EXPECT_EQ(entry.GetSeparatorId(), 0);
  EXPECT_EQ(Texts(entry).size(), 6u);
  // Without a separator the ids run straight on from 1: command 2 is position 1, Letter, and
  // command 4 is position 3, Form1.
  for (const auto& [command, option] : std::vector<std::pair<UINT, const char*>>{{2, "Letter"}, {4, "Form1"}}) {
    // The list grows with each choice, so it is emptied to compare one choice at a time.
    m_data.resolved.clear();
    EXPECT_TRUE(entry.OnCommand(command));
    EXPECT_EQ(m_data.resolved, std::vector<std::string>{std::string("PaperSize=") + option});
  }
}

TEST_F(PaperMenuItemsTest, TheCustomSizeOpensItsDialogAndSelectsNothing) {
  m_manager.options["PaperSize"] = "A4";
  Otpf::CMenuItems_PaperSize entry(&m_info, &m_data, nullptr, "MI_PaperSize", 1);
  entry.Build();
  // Six options and the separator make seven records. With ids from 1 the separator holds 4, so
  // the custom size is command 7.
  ASSERT_EQ(Texts(entry).size(), 7u);
  // The command counts as handled although no size is selected; the empty list and the unchanged
  // A4 below show that.
  EXPECT_TRUE(entry.OnCommand(7));
  EXPECT_TRUE(m_data.resolved.empty());
  EXPECT_EQ(m_manager.options["PaperSize"], "A4");
}

// The option's text comes from the description: only its two "%s" take
// the dimensions; any other text shows as it stands, and a long one is cut.
TEST_F(PaperMenuItemsTest, TheCustomSizeTextTakesOnlyItsTwoPlaceholders) {
  struct Case {
    std::u16string format;
    std::u16string shown;
  };
  // 300 characters are more than the 255 an item may show, so the cut falls before the
  // placeholders and neither dimension appears.
  const std::u16string longText(300, u'x');
  // Apart from the first and last, these texts lack exactly two "%s" or hold another "%" sequence,
  // and must come out unchanged.
  const Case cases[] = {
      {u"Custom (%s x %s mm)", u"Custom (0 x 297 mm)"},
      {u"Custom %n %s %s", u"Custom %n %s %s"},
      {u"Custom %s", u"Custom %s"},
      {u"Custom size", u"Custom size"},
      {longText + u"%s%s", std::u16string(255, u'x')},
  };
  // The missing width shows as 0, and the length of 2979 as 297, since the division drops the last
  // digit.
  m_data.numbers["CustomPageLength"] = 2979;  // the width cannot be read
  for (const Case& c : cases) {
    m_data.displayNames["PaperSize.SpecifySize"] = c.format;
    // The entry is built again for each format, because its records hold the texts as they were
    // made by Build. The custom size is the last option, so its record is at the back.
    Otpf::CMenuItems_PaperSize entry(&m_info, &m_data, nullptr, "MI_PaperSize", 1);
    entry.Build();
    EXPECT_EQ(entry.GetItemRecords().back().text, c.shown) << pal::utf::ToUtf8(c.format);
  }
}

TEST_F(PaperMenuItemsTest, TraysShowThePaperTheDeviceReports) {
  m_data.Item("MI_InputBin", Otpf::LayoutType_MenuItem, "InputBin", {"Auto", "Tray1", "Tray2", "Bypass"});
  // The expected text has the short "A4" and not this longer base name.
  m_data.SetBaseName("A4", u"A4 (210 x 297 mm)");
  // Tray 1 has all four settings and shows them in the order size, direction, type, color. Tray 2
  // has none, so its name stands without a dash.
  m_manager.options["PaperSize_Tray1"] = "A4";
  m_manager.options["PaperDirection_Tray1"] = "LEF";
  // The display name of this type is "Plain (64-90 gsm)", but the menu is expected to show it
  // without the weight.
  m_manager.options["PaperType_Tray1"] = "Plain";
  m_manager.options["PaperColor_Tray1"] = "White";
  m_manager.options["PaperSize_Tray3"] = "A4";  // the bypass tray's number: never read
  Otpf::CMenuItems_InputBin entry(&m_info, &m_data, nullptr, "MI_InputBin", 1);
  entry.Build();
  EXPECT_EQ(Texts(entry), (std::vector<std::string>{"Auto select", "Tray 1 - A4, Long edge first, Plain, White",
                                                    "Tray 2", "Bypass tray"}));
}

TEST_F(PaperMenuItemsTest, DialogItemsAreCheckedWhileWhatTheySetIsOn) {
  m_data.Item("MI_TransparencySeparators", Otpf::LayoutType_MenuItem, "TransparencySeparatorsSetup");
  m_data.Item("MI_MixedSizeSettings", Otpf::LayoutType_MenuItem, "MixedSizeSetup");
  m_data.Item("MI_SeparatorsCovers", Otpf::LayoutType_MenuItem, "SeparatorsCoversSetup");
  // Each case gives the settings and the exact state expected of the three items, so a flag other
  // than the check mark would fail too.
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    UINT transparency, mixed, covers;
  };
  const UINT C = MFS_CHECKED;
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{{"SeparatorOptions", "None"}, {"EnableMixSizePrint", "False"}, {"AddFrontCover", "Off"}}, 0, 0, 0},
      {{{"SeparatorOptions", "Blank"}, {"EnableMixSizePrint", "True"}, {"InsertSeparators", "On"}}, C, C, C},
      {{{"SeparatorOptions", "Printed"}, {"AddBackCover", "On"}}, C, 0, C},
      {{{"InsertSeparators", "True"}}, 0, 0, C},
      {{{"InsertSeparators", "False"}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // All five features are erased first, so a setting left from the case before cannot check an
    // item.
    for (const char* f : {"SeparatorOptions", "EnableMixSizePrint", "AddFrontCover", "AddBackCover", "InsertSeparators"})
      m_manager.options.erase(f);
    for (const auto& [feature, option] : c.settings) m_manager.options[feature] = option;
    // The three items are made anew for each case and asked for their state directly; no menu is
    // built.
    Otpf::CMenuAction_TransparencySeparators transparency(&m_info, &m_data, nullptr, "MI_TransparencySeparators", 1);
    Otpf::CMenuAction_MixedSizeSettings mixed(&m_info, &m_data, nullptr, "MI_MixedSizeSettings", 2);
    Otpf::CMenuAction_SeparatorsCovers covers(&m_info, &m_data, nullptr, "MI_SeparatorsCovers", 3);
    EXPECT_EQ(transparency.GetMenuState(), c.transparency);
    EXPECT_EQ(mixed.GetMenuState(), c.mixed);
    EXPECT_EQ(covers.GetMenuState(), c.covers);
  }
}

}  // namespace
