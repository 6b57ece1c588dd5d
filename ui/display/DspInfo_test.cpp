// Value holders: the kind a feature's description asks for, the mapping
// of action codes to states, reading and writing per kind, and the list
// positions of a selection.

#include "ui/display/DspInfo.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "ui/controls/ControlsTestSupport.h"

namespace {

// Tests script the two fakes below, bind a holder to a feature and then check the holder's answers
// and what reached the fakes. A feature needs its options and attributes in place before it is
// bound, because the holder reads them while binding.
class DspInfoTest : public ottest::ControlsTest {
 protected:
  // Each display text is the key behind an ampersand, so "Copy" shows as "&Copy". A check can
  // thereby tell a key from a text.
  void AddSelect(const std::string& feature, const std::vector<std::string>& options) {
    m_manager.AddFeature(feature, options);
    for (const std::string& option : options)
      m_dataMgr.displayNames[feature + "." + option] = pal::utf::ToUtf16("&" + option);
  }
  // Create picks the kind but leaves the holder unbound, so SetFeature has to follow before
  // options or limits can be read. The null model means these holders work through the data
  // manager alone.
  std::unique_ptr<Otpf::CDspInfo> Bound(const std::string& feature) {
    auto info = Otpf::CDspInfo::Create(&m_dataMgr, feature, nullptr);
    info->SetFeature(feature);
    return info;
  }

  // Must stay declared ahead of m_dataMgr, whose initializer takes its address: members are built
  // in declaration order and destroyed in reverse.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_dataMgr{&m_manager};
};

// Options alone give a selection, and options with a maximum length an editable one. A maximum
// value gives a number, a maximum length without options a text, and a feature with none of these
// the plain holder.
TEST_F(DspInfoTest, TheKindFollowsTheFeaturesDescription) {
  AddSelect("Duplex", {"Off", "On"});
  AddSelect("StampText", {"Draft", "Copy"});
  m_manager.attributes.features[{"StampText", "*MaxLength:"}] = {"32"};
  m_manager.features.push_back("Copies");
  m_manager.attributes.features[{"Copies", "*MaxValue:"}] = {"999"};
  m_manager.features.push_back("UserName");
  m_manager.attributes.features[{"UserName", "*MaxLength:"}] = {"20"};
  struct Case {
    const char* feature;
    // A reference, because std::type_info cannot be copied; the objects that typeid names live
    // until the program ends.
    const std::type_info& kind;
  };
  const Case cases[] = {
      {"Duplex", typeid(Otpf::CDspInfo_Select)},   {"StampText", typeid(Otpf::CDspInfo_SelectText)},
      {"Copies", typeid(Otpf::CDspInfo_Value)},    {"UserName", typeid(Otpf::CDspInfo_Text)},
      {"TitleOnly", typeid(Otpf::CDspInfo)},
  };
  for (const Case& c : cases) {
    auto info = Otpf::CDspInfo::Create(&m_dataMgr, c.feature, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type, since CDspInfo has virtual
    // methods. The match is exact, so a CDspInfo_SelectText would not pass for its base
    // CDspInfo_Select.
    EXPECT_EQ(typeid(*info), c.kind) << c.feature;
  }
}

TEST_F(DspInfoTest, ActionCodesGiveTheFeaturesState) {
  struct Case {
    DWORD code;
    int before;
    int state;
  };
  // Codes 0 and 7 reset the state to normal, while 8, 9 and 10 give checked, disabled and hidden.
  // Codes 1, 6 and 11 set no feature state, so the earlier one comes back: code 1 over state 7
  // stays 7.
  const Case cases[] = {{0, 7, 0}, {7, 8, 0}, {8, 0, 6}, {9, 0, 7}, {10, 0, 8}, {1, 7, 7}, {6, 8, 8}, {11, 6, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(Otpf::FeatureStateForAction(c.code, c.before), c.state) << "code " << c.code;
}

TEST_F(DspInfoTest, ActionCodesGiveTheOptionStatesWithWarningsAndTheAdministratorsLock) {
  struct Case {
    bool listed;
    DWORD code;
    bool warnings;
    bool locked;
    int state;  // from a record in state 4
  };
  // With warnings off, codes 2 and 3 both fall to the silent change, state 1, but code 4 still
  // gives 3. The lock matters for hiding: code 10 gives 8, yet a locked option keeps its 4. Codes
  // 8 and 12 also leave the record's state alone.
  const Case cases[] = {
      {false, 0, true, false, 0}, {true, 1, true, false, 1},  {true, 2, true, false, 2},  {true, 2, false, false, 1},
      {true, 3, true, false, 3},  {true, 3, false, false, 1}, {true, 4, false, false, 3}, {true, 5, true, false, 4},
      {true, 6, true, false, 5},  {true, 7, true, false, 0},  {true, 9, true, false, 7},  {true, 10, true, false, 8},
      {true, 10, true, true, 4},  {true, 8, true, false, 4},  {true, 12, true, false, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Otpf::OptionStateForAction(c.listed, c.code, 4, c.warnings, c.locked), c.state)
        << "code " << c.code << " warnings " << c.warnings << " locked " << c.locked;
}

TEST_F(DspInfoTest, OptionStatesComeFromTheModelWithWarningsAndTheLock) {
  AddSelect("Staple", {"None", "Left", "Right", "Dual"});
  m_manager.options["WarningDisplaying"] = "Hide";
  // The lock takes both attributes together: this flag on the feature, and the default option
  // naming which option it protects. Right and Dual share code 10 below, so the lock alone
  // explains their different states.
  m_manager.attributes.features[{"Staple", "*CustomizeFlag:"}] = {"NotChange"};
  m_manager.attributes.features[{"Staple", "DefaultOption"}] = {"Dual"};
  m_dataMgr.handlerTable.optionCodes["Staple"] = {{"Left", 2}, {"Right", 10}, {"Dual", 10}};
  auto info = Bound("Staple");
  EXPECT_TRUE(info->UpdateOptionStates());
  EXPECT_EQ(info->GetOptionState(0), 0);
  EXPECT_EQ(info->GetOptionState(1), 1) << "a change warning while warnings are off";
  EXPECT_EQ(info->GetOptionState(2), 8);
  EXPECT_EQ(info->GetOptionState(3), 0) << "the option the administrator locked stays shown";
  // The warning setting is read again on each update, so Left moves from 1 to 2 although its code
  // stays 2. The third update finds the same states and reports no change.
  m_manager.options["WarningDisplaying"] = "Show";
  EXPECT_TRUE(info->UpdateOptionStates());
  EXPECT_EQ(info->GetOptionState(1), 2);
  EXPECT_FALSE(info->UpdateOptionStates());
}

TEST_F(DspInfoTest, NumberLimitsTakeTheLongerText) {
  m_manager.features.push_back("Offset");
  m_manager.attributes.features[{"Offset", "*MaxValue:"}] = {"500"};
  m_manager.attributes.features[{"Offset", "*MinValue:"}] = {"-1000"};
  auto info = Bound("Offset");
  EXPECT_EQ(info->GetMaxValue(), 500);
  EXPECT_EQ(info->GetMinValue(), -1000);
  // The length limit comes from the limits' own texts: "500" has three characters and "-1000" five
  // with its sign, so five must fit in the box.
  EXPECT_EQ(info->GetMaxLength(), 5);
  EXPECT_EQ(info->GetMinLength(), 1);
}

TEST_F(DspInfoTest, TextLimitsReadDigitsUpToTheFirstOther) {
  m_manager.features.push_back("UserName");
  m_manager.attributes.features[{"UserName", "*MaxLength:"}] = {"20chars"};
  // A value that starts with no digit reads as 0, which here means no minimum length.
  m_manager.attributes.features[{"UserName", "*MinLength:"}] = {"x"};
  auto info = Bound("UserName");
  EXPECT_EQ(info->GetMaxLength(), 20);
  EXPECT_EQ(info->GetMinLength(), 0);
}

TEST_F(DspInfoTest, AnUnchangedFeatureKeepsItsOptionsWhenTheModelSaysSo) {
  AddSelect("Tray", {"Auto", "Tray1"});
  auto info = Bound("Tray");
  ASSERT_EQ(info->GetOptionCount(), 2u);
  // The model's list grows after binding, but setting the same feature again reloads it just when
  // NeedOptionUpdate holds 1. With 0 the holder keeps its two old options and reports no change.
  m_manager.optionLists["Tray"] = {"Auto", "Tray1", "Tray2"};
  m_manager.typedAttributes[{"Tray", "NeedOptionUpdate"}] = {0, {0}};
  EXPECT_FALSE(info->SetFeature("Tray"));
  EXPECT_EQ(info->GetOptionCount(), 2u);
  m_manager.typedAttributes[{"Tray", "NeedOptionUpdate"}] = {0, {1}};
  EXPECT_TRUE(info->SetFeature("Tray"));
  EXPECT_EQ(info->GetOptionCount(), 3u);
}

TEST_F(DspInfoTest, ListPositionsCountOnlyTheShownOptions) {
  AddSelect("Paper", {"A4", "A5", "Letter", "Legal"});
  // Hiding A4 and Letter leaves A5 at list position 0 and Legal at position 1, so position 1 maps
  // to option index 3.
  m_dataMgr.handlerTable.optionCodes["Paper"] = {{"A4", 10}, {"Letter", 10}};
  auto info = Bound("Paper");
  info->UpdateOptionStates();
  EXPECT_EQ(info->VisibleToIndex(1), 3u);
  // The argument is a number of leading options, not a position. Of the first three only A5 is
  // shown, which gives 1; a count beyond the list, such as 10, stops at its end and gives 2.
  EXPECT_EQ(info->CountVisibleOptions(3), 1u);
  EXPECT_EQ(info->CountVisibleOptions(10), 2u);
  info->ReadValue();
  ASSERT_EQ(info->GetSelIndex(), 0u);
  EXPECT_TRUE(info->SelectByCtrlIndex(nullptr, 1));
  // A choice made in the list goes through constraint resolution, which the fake records as
  // "feature=option".
  EXPECT_EQ(m_dataMgr.resolved, (std::vector<std::string>{"Paper=Legal"}));
  // No choice, or a position past the shown options, writes nothing: it
  // never stands for the first option.
  for (int position : {-1, 2, 7}) EXPECT_FALSE(info->SelectByCtrlIndex(nullptr, position)) << position;
  EXPECT_EQ(m_dataMgr.resolved.size(), 1u);
  EXPECT_EQ(info->GetSelIndex(), 3u);
}

TEST_F(DspInfoTest, StepsToTheNextSelectableOptionAroundTheList) {
  AddSelect("Color", {"Auto", "Mono", "Color", "TwoColor"});
  // These codes become states: Color is not allowed (5), TwoColor is marked (4), and both are
  // skipped. From Mono at index 1 the search passes 2 and 3, wraps round and stops at Auto, index
  // 0.
  m_dataMgr.handlerTable.optionCodes["Color"] = {{"Color", 6}, {"TwoColor", 5}, {"Auto", 3}};
  auto info = Bound("Color");
  info->UpdateOptionStates();
  info->SetSelIndex(1);
  EXPECT_EQ(info->NextSelectableOption(), 0u);
  m_dataMgr.handlerTable.optionCodes["Color"] = {{"Color", 6}, {"TwoColor", 5}, {"Auto", 9}};
  info->UpdateOptionStates();
  // With Auto disabled as well, the search comes full circle and returns the current option, so a
  // caller gets a usable index even when there is nowhere to go.
  EXPECT_EQ(info->NextSelectableOption(), 1u);
}

TEST_F(DspInfoTest, ReadsAndWritesPerKind) {
  AddSelect("Duplex", {"Off", "On"});
  m_manager.options["Duplex"] = "On";
  auto select = Bound("Duplex");
  EXPECT_TRUE(select->ReadValue());
  EXPECT_EQ(select->GetSelIndex(), 1u);
  // The return value tells whether the holder changed, not whether the read worked, so a second
  // read of the same value gives false. WriteValue likewise gives false when the model already
  // holds the option.
  EXPECT_FALSE(select->ReadValue());
  EXPECT_FALSE(select->WriteValue());
  select->SetSelIndex(0);
  EXPECT_TRUE(select->WriteValue());
  EXPECT_EQ(m_manager.options["Duplex"], "Off");

  m_manager.features.push_back("Copies");
  m_manager.attributes.features[{"Copies", "*MaxValue:"}] = {"999"};
  m_dataMgr.numbers["Copies"] = 3;
  auto number = Bound("Copies");
  EXPECT_TRUE(number->ReadValue());
  EXPECT_EQ(number->GetNumber(), 3);
  EXPECT_FALSE(number->SetNumber(nullptr, 3));
  EXPECT_TRUE(number->SetNumber(nullptr, 5));
  EXPECT_EQ(m_dataMgr.resolved.back(), "Copies=5");
  // SetNumberRaw changes the holder alone and the model learns of it at WriteValue, whereas
  // SetNumber above resolves constraints at once.
  number->SetNumberRaw(7);
  EXPECT_TRUE(number->WriteValue());
  EXPECT_EQ(m_dataMgr.numbers["Copies"], 7);
  EXPECT_FALSE(number->WriteValue());

  AddSelect("StampText", {"Draft", "Copy"});
  m_manager.attributes.features[{"StampText", "*MaxLength:"}] = {"32"};
  // The stored wide text is matched against the options' display texts, ampersand included, which
  // finds index 1.
  m_manager.wideOptions["StampText"] = W("&Copy");
  auto editable = Bound("StampText");
  EXPECT_TRUE(editable->ReadValue());
  EXPECT_EQ(editable->GetSelIndex(), 1u);
  m_manager.wideOptions["StampText"] = W("Secret");
  EXPECT_TRUE(editable->ReadValue());
  EXPECT_EQ(editable->GetSelIndex(), editable->GetOptionCount()) << "a text no option has selects none";
  editable->SetText(W("Final"));
  EXPECT_TRUE(editable->WriteValue());
  EXPECT_EQ(m_manager.wideOptions["StampText"], W("Final"));
}

TEST_F(DspInfoTest, AFeatureChangeReadsTheDisplayNameAndResetsTheState) {
  m_manager.features.push_back("Title");
  m_dataMgr.displayNames["Title"] = W("Output");
  m_dataMgr.handlerTable.featureCodes["Title"] = 9;
  auto info = Bound("Title");
  EXPECT_EQ(info->GetValueText(), W("Output"));
  EXPECT_TRUE(info->UpdateState());
  EXPECT_EQ(info->GetState(), 7);
  EXPECT_FALSE(info->UpdateState());
  // "Other" has no display name and no code, so anything left over from "Title" would show up in
  // the two checks below.
  EXPECT_TRUE(info->SetFeature("Other"));
  EXPECT_EQ(info->GetState(), 0);
  EXPECT_TRUE(info->GetValueText().empty());
}

}  // namespace

namespace {

// The no-change holder: the entry ahead of the options stands for the
// feature's flag; choosing it raises the flag and keeps the feature, an
// option lowers it; a custom size's text carries the special pages' size.
TEST_F(DspInfoTest, TheNoChangeEntryStandsForTheFlag) {
  // The flag is a feature of its own with Off and On. The entry shifts the real options by one:
  // None is index 1, OneSided 2 and DuplexLongEdge 3.
  AddSelect("ExceptionDuplex", {"None", "OneSided", "DuplexLongEdge"});
  AddSelect("ExceptionDuplexNoChange", {"Off", "On"});
  m_manager.options["ExceptionDuplex"] = "OneSided";
  m_manager.options["ExceptionDuplexNoChange"] = "On";
  m_dataMgr.descriptionStrings[Otpf::kNoChangeEntryString] = W("Keep each");
  Otpf::CDspInfo_NoChange info(&m_dataMgr, nullptr);
  ASSERT_TRUE(info.SetFeature("ExceptionDuplex"));
  EXPECT_EQ(info.GetNoChangeFeatureName(), "ExceptionDuplexNoChange");
  ASSERT_EQ(info.GetOptionCount(), 4u);
  EXPECT_EQ(info.GetOptionKey(0), "NoChange");
  EXPECT_EQ(info.GetOptionText(0), W("Keep each"));
  EXPECT_EQ(info.GetOptionKey(1), "None");
  // The same feature again keeps the entry in front.
  EXPECT_FALSE(info.SetFeature("ExceptionDuplex"));
  EXPECT_EQ(info.GetOptionKey(0), "NoChange");

  // Index 2 is where the stored OneSided stands, so the move to 0 shows that a raised flag
  // outranks the feature's own value.
  info.SetSelIndex(2);
  EXPECT_TRUE(info.ReadValue());
  EXPECT_EQ(info.GetSelIndex(), 0u);
  EXPECT_FALSE(info.ReadValue());
  // The entry written while the flag is up writes nothing.
  m_dataMgr.writes.clear();
  EXPECT_FALSE(info.WriteValue());
  EXPECT_TRUE(m_dataMgr.writes.empty());

  // An option lowers the flag and is chosen through the engine.
  EXPECT_TRUE(info.SelectByCtrlIndex(nullptr, 3));
  EXPECT_EQ(m_manager.options["ExceptionDuplexNoChange"], "Off");
  EXPECT_EQ(m_manager.options["ExceptionDuplex"], "DuplexLongEdge");
  // Choosing an option has already moved the holder's index to 3, so reading back finds nothing
  // new.
  EXPECT_FALSE(info.ReadValue());
  EXPECT_EQ(info.GetSelIndex(), 3u);
  // The entry raises it and keeps the option.
  EXPECT_TRUE(info.SelectByCtrlIndex(nullptr, 0));
  // Choosing the entry raises the flag but does not bring the holder up to date: the next
  // ReadValue still reports a change, and only after it does the same choice count as none.
  EXPECT_EQ(m_manager.options["ExceptionDuplexNoChange"], "On");
  EXPECT_EQ(m_manager.options["ExceptionDuplex"], "DuplexLongEdge");
  // Chosen again once read, it is no change.
  EXPECT_TRUE(info.ReadValue());
  EXPECT_FALSE(info.SelectByCtrlIndex(nullptr, 0));

  // Written with an option chosen, the flag goes down.
  info.SetSelIndex(1);
  // WriteValue handles both features: index 1 lowers the flag and stores None, while index 0 below
  // raises the flag again.
  EXPECT_TRUE(info.WriteValue());
  EXPECT_EQ(m_manager.options["ExceptionDuplexNoChange"], "Off");
  EXPECT_EQ(m_manager.options["ExceptionDuplex"], "None");
  info.SetSelIndex(0);
  EXPECT_TRUE(info.WriteValue());
  EXPECT_EQ(m_manager.options["ExceptionDuplexNoChange"], "On");
}

TEST_F(DspInfoTest, SpecialPagePaperShowsItsCustomSize) {
  AddSelect("SPPaperSize", {"A4", "SpecifySize"});
  m_dataMgr.displayNames["SPPaperSize.SpecifySize"] = W("Custom (%s x %s mm)");
  m_dataMgr.numbers["SPCustomPageWidth"] = 2100;
  // Sizes are stored at ten times the millimetres shown and the remainder is cut, not rounded:
  // 2975 shows as 297.
  m_dataMgr.numbers["SPCustomPageLength"] = 2975;
  // A different width under the ordinary paper's feature; a holder that read it by mistake would
  // show 100 instead of 210.
  m_dataMgr.numbers["CustomPageWidth"] = 1000;
  Otpf::CDspInfo_SPPaper paper(&m_dataMgr, nullptr);
  paper.SetFeature("SPPaperSize");
  EXPECT_EQ(paper.GetOptionText(1), W("Custom (210 x 297 mm)"));
  EXPECT_EQ(paper.GetOptionText(0), W("&A4"));
  Otpf::CDspInfo_NoChange kept(&m_dataMgr, nullptr);
  kept.SetFeature("SPPaperSize");
  // Index 2 here, because the entry ahead of the options pushes SpecifySize one place down from 1.
  EXPECT_EQ(kept.GetOptionText(2), W("Custom (210 x 297 mm)"));
}

}  // namespace
