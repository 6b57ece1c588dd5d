/*
 * Runs the adapters for output paper size, tray and memory, page layout, orientation, mailbox,
 * passwords, tray polling and custom forms through reads, writes and value lists. Most tests build
 * a PaperListFixture: it fills a model double with features, registers the adapters in a list and
 * points the model back at that list, so an adapter can ask for another item such as the model id.
 * Tests then set options in the double, call the list by item number and compare the result, the
 * options and the log of writes. The fixed-answer adapter is called directly on a double, and the
 * custom form adapters run over a sample printer manager opened first.
 */
#include "pf/ddm/DdmAdpt_Paper.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmAdpt_Job.h"
#include "pf/ddm/DdmTestSupport.h"
#include "pf/model/Form.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"

namespace {

using namespace Otpf;

// The adapters of this family over a manager double, with the model id
// item served as the manager serves it.
struct PaperListFixture {
  // The model id text decides which tray adapter is registered and what the model id item answers,
  // so a test for another model group has to pass it here; changing the attribute later would
  // leave the tray adapter as it was.
  explicit PaperListFixture(const char* modelId = "0x7E1") {
    // Tests that set no option count on the first one listed being current: 0x148 reads 1, the
    // number of Portrait, before anything is assigned. Reordering these lists changes default
    // results as well as positions and value lists.
    model.AddFeature("PDLKind", {"RZL"});
    model.AddFeature("PaperSize", {"A4", "A3", "Letter", "Custom"});
    model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3", "Letter", "Postcard"});
    model.AddFeature("FitToNewPage", {"Off", "On"});
    model.AddFeature("BookletFitToNewPage", {"Off", "On"});
    model.AddFeature("BookletOutputPaperSize", {"A4", "A3", "Tabloid"});
    model.AddFeature("TrayComposition", {"1Tray", "2Tray", "4Tray", "4TrayHC"});
    model.AddFeature("InstalledMemory", {"256MB", "512MB"});
    model.AddFeature("PageLayout", {"None", "Booklet", "Poster"});
    model.AddFeature("BookletLayout", {"Off", "On"});
    model.AddFeature("MixPageOrientation", {"Portrait", "Landscape"});
    model.AddFeature("MailboxNumber", {""});
    model.AddFeature("pfsst_FeatureSet", {"OT", "VLD", "WZ"});
    model.AddFeature("GetTrayInfomation", {"Off", "On"});
    model.AddFeature("BiDirectionalCommunication", {"Off", "On"});
    // Custom stays without a number. Letter is given in hex, so the lookups have to take both
    // notations.
    for (const auto& [option, map] : std::map<std::string, std::string>{{"A4", "9"}, {"A3", "8"}, {"Letter", "0x1"}}) {
      model.optionAttributes[{"PaperSize", option, "*DdmMap:"}] = {map};
    }
    // The output sizes carry numbers of their own, the booklet's too.
    model.optionAttributes[{"OutputPaperSize", "A4", "*DdmMap:"}] = {"9"};
    model.optionAttributes[{"OutputPaperSize", "A3", "*DdmMap:"}] = {"8"};
    // Postcard has a number as an output size but no PaperSize namesake, and Letter is the
    // reverse. This keeps the two lookups apart: with Letter selected the item reads 1 through
    // PaperSize, while writing 1 finds no output size.
    model.optionAttributes[{"OutputPaperSize", "Postcard", "*DdmMap:"}] = {"43"};
    model.optionAttributes[{"BookletOutputPaperSize", "A4", "*DdmMap:"}] = {"9"};
    model.optionAttributes[{"BookletOutputPaperSize", "A3", "*DdmMap:"}] = {"0x8"};
    model.attributes.globals["*ModelID:"] = modelId;
    // Lets the adapters reach other items through the model; without it the ones that depend on
    // the model id could not read it.
    model.items = &list;
    list.Register(std::make_unique<CDdmAdpt_ModelID>(&model));
    list.Register(std::make_unique<CDdmAdpt_OutputPaperSize_PS>(&model));
    list.Register(std::make_unique<CDdmAdpt_MemorySelect>(&model));
    list.Register(std::make_unique<CDdmAdpt_PageComposeType>(&model));
    list.Register(std::make_unique<CDdmAdpt_MixPageOrientation>(&model));
    list.Register(std::make_unique<CDdmAdpt_QuillcaseNo>(&model));
    list.Register(std::make_unique<CDdmAdpt_PasswordWithEncrypting>(&model));
    list.Register(std::make_unique<CDdmAdpt_ConfigEnableBidi>(&model));
    // The low four bits are cleared before the group is looked up: 0x7B5 becomes 0x7B0, which is
    // served, and the default 0x7E1 becomes 0x7E0, which is not. Both adapters answer 0x1105, so
    // just one of them is registered.
    if (CDdmAdpt_TrayModuleSelect_Kisyu::ServesGroup(static_cast<WORD>(ParseNumberString(modelId) & 0xFFF0))) {
      list.Register(std::make_unique<CDdmAdpt_TrayModuleSelect_Kisyu>(&model));
    } else {
      list.Register(std::make_unique<CDdmAdpt_TrayModuleSelect>(&model));
    }
  }
  // Checks the result code itself, so callers may ignore the return value when they expect a
  // failure. The odd start value shows up in a comparison if a successful read leaves the value
  // unset.
  LONG Read(WORD id, HRESULT expected = S_OK) {
    LONG value = -12345;
    EXPECT_EQ(list.GetDdmValue(nullptr, 0, id, &value), expected) << std::hex << id;
    return value;
  }
  std::vector<LONG> List(WORD id, bool expected = true) {
    std::vector<LONG> values;
    EXPECT_EQ(list.GetDdmValueList(id, values), expected) << std::hex << id;
    return values;
  }
  std::string Text(WORD id, HRESULT expected = S_OK) {
    const WCHAR* text = nullptr;
    EXPECT_EQ(list.GetDdmStringCached(nullptr, 0, id, &text), expected) << std::hex << id;
    return text != nullptr ? WideToUtf8(text) : "<none>";
  }
  // Declared before the list, so it is destroyed after it: the adapters owned by the list hold a
  // pointer to this model.
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
};

using Options = std::map<std::string, std::string>;
using Values = std::vector<LONG>;

// The booklet switch is looked at first, then the fit-to-page switch. With neither giving a size
// the item reads 267, same as the paper; a fit-to-page size whose name has no PaperSize number
// reads 256. Each case uses a fresh fixture so no option carries over.
TEST(OutputPaperSizePsTest, Reads) {
  struct Case {
    Options options;
    LONG value;
  };
  const Case cases[] = {
      {{}, 267},
      {{{"FitToNewPage", "On"}, {"OutputPaperSize", "A3"}}, 8},
      {{{"FitToNewPage", "On"}, {"OutputPaperSize", "Letter"}}, 1},
      // A namesake without a map.
      {{{"FitToNewPage", "On"}, {"OutputPaperSize", "Postcard"}}, 256},
      {{{"FitToNewPage", "On"}, {"OutputPaperSize", "SameAsPaperSize"}}, 256},
      {{{"BookletFitToNewPage", "On"}, {"BookletOutputPaperSize", "A3"}}, 8},
      {{{"BookletFitToNewPage", "On"}, {"BookletOutputPaperSize", "A3"}, {"FitToNewPage", "On"}, {"OutputPaperSize", "A4"}}, 8},
      // A booklet size without a map falls back to the fit-to-page path.
      {{{"BookletFitToNewPage", "On"}, {"BookletOutputPaperSize", "Tabloid"}}, 267},
      {{{"BookletFitToNewPage", "On"}, {"BookletOutputPaperSize", "Tabloid"}, {"FitToNewPage", "On"}, {"OutputPaperSize", "A4"}}, 9},
  };
  for (const Case& c : cases) {
    PaperListFixture f;
    // Assigning to the options directly does not enter the write log, so later checks of the log
    // see just what the adapters wrote.
    for (const auto& [feature, option] : c.options) f.model.options[feature] = option;
    EXPECT_EQ(f.Read(0x106), c.value) << testing::PrintToString(c.options);
  }
  PaperListFixture f;
  f.model.options.clear();  // nothing readable: still the same size
  EXPECT_EQ(f.Read(0x106), 267);
  // Output sizes in their own order, numbered through their PaperSize namesakes: SameAsPaperSize
  // and Postcard have none and drop out, which leaves A4, A3 and Letter.
  EXPECT_EQ(f.List(0x106), (Values{9, 8, 1}));
}

// Writing goes the other way round from reading: the number is searched among the size options of
// the feature in charge, the booklet's if its switch is on. The whole write log is compared, so
// the order counts too: the fit-to-page switch goes on before its size is set.
TEST(OutputPaperSizePsTest, Writes) {
  struct Case {
    Options options;
    LONG value;
    HRESULT result;
    std::vector<std::string> writes;
  };
  // In the first case both switches are on and just the booklet's is turned off; the fit-to-page
  // switch stays as it was.
  const Case cases[] = {
      // The same size: only the switch that is on goes off.
      {{{"BookletFitToNewPage", "On"}, {"FitToNewPage", "On"}}, 267, S_OK, {"BookletFitToNewPage=Off"}},
      {{{"FitToNewPage", "On"}}, 267, S_OK, {"FitToNewPage=Off"}},
      // Sizes by the options' own numbers.
      {{}, 43, S_OK, {"FitToNewPage=On", "OutputPaperSize=Postcard"}},
      {{}, 8, S_OK, {"FitToNewPage=On", "OutputPaperSize=A3"}},
      {{{"BookletFitToNewPage", "On"}}, 8, S_OK, {"BookletOutputPaperSize=A3"}},
      // No option has the number: nothing written, and the result is the
      // last option's lookup (the booklet's last size has no number).
      {{{"BookletFitToNewPage", "On"}}, 43, E_FAIL, {}},
      {{}, 1, S_OK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    PaperListFixture f;
    for (const auto& [feature, option] : c.options) f.model.options[feature] = option;
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x106, c.value), c.result);
    EXPECT_EQ(f.model.writes, c.writes);
  }
  // The last option has a number that does not match: no error.
  PaperListFixture mapped;
  // With Tabloid numbered 24, the lookup of the last option succeeds although 24 is not 43. S_OK
  // from this item is therefore no proof that a size was written.
  mapped.model.optionAttributes[{"BookletOutputPaperSize", "Tabloid", "*DdmMap:"}] = {"24"};
  mapped.model.options["BookletFitToNewPage"] = "On";
  EXPECT_EQ(mapped.list.SetDdmValue(nullptr, 0, 0x106, 43), S_OK);
  EXPECT_TRUE(mapped.model.writes.empty());
  // The booklet switch must be readable.
  PaperListFixture unreadable;
  // The switch is read before anything is written, so the failure leaves the model as it was, even
  // for 267.
  unreadable.model.options.erase("BookletFitToNewPage");
  EXPECT_EQ(unreadable.list.SetDdmValue(nullptr, 0, 0x106, 267), E_FAIL);
  EXPECT_TRUE(unreadable.model.writes.empty());
}

// Tray module and memory: the option's position. A position outside the
// list writes nothing.
TEST(OptionIndexTest, PositionsInTheOptionList) {
  // The default model id selects the plain tray adapter, where 4TrayHC is position 3 of four. The
  // four-tray adapter would read 2 or 1 for the same option.
  PaperListFixture f;
  f.model.options["TrayComposition"] = "4TrayHC";
  f.model.options["InstalledMemory"] = "512MB";
  EXPECT_EQ(f.Read(0x1105), 3);
  EXPECT_EQ(f.Read(0x1103), 1);
  EXPECT_EQ(f.List(0x1105), (Values{0, 1, 2, 3}));
  EXPECT_EQ(f.List(0x1103), (Values{0, 1}));
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1105, 1), S_OK);
  EXPECT_EQ(f.model.options["TrayComposition"], "2Tray");
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1103, 0), S_OK);
  EXPECT_EQ(f.model.options["InstalledMemory"], "256MB");
  // The successful writes above are in the log; without clearing it the check for no writes would
  // fail.
  f.model.writes.clear();
  // Memory has two options, so 2 is the first position past the end; -1 covers the lower bound.
  for (const LONG outside : {-1, 2, 4}) EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1103, outside), E_FAIL) << outside;
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1105, 4), E_FAIL);
  EXPECT_TRUE(f.model.writes.empty());

  // An option missing from its own list, and an unreadable one.
  f.model.options["TrayComposition"] = "3Tray";
  // On these failures the value comes back as 0 and not as the start value set in Read.
  EXPECT_EQ(f.Read(0x1105, E_FAIL), 0);
  f.model.options.erase("InstalledMemory");
  EXPECT_EQ(f.Read(0x1103, E_FAIL), 0);
  // The option list is kept apart from the current option. Without a list there is nothing to take
  // positions from, so both the value list and the write fail.
  f.model.optionLists.erase("InstalledMemory");
  EXPECT_TRUE(f.List(0x1103, false).empty());
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1103, 0), E_FAIL);
}

// Here the value is not a position. 2 stands for 4TrayHC where the group offers it; other
// compositions, 1Tray included, read 1. In a group with one composition, 4TrayHC reads 1 as well
// and writing 2 stores 4Tray, still with S_OK.
TEST(TrayModuleKisyuTest, TwoCompositionsUnlessTheGroupHasOne) {
  struct Case {
    const char* modelId;
    const char* composition;
    LONG value;
    Values list;
    const char* afterWritingTwo;
  };
  const Case cases[] = {
      {"0x7B5", "4TrayHC", 2, {1, 2}, "4TrayHC"}, {"0x7B5", "4Tray", 1, {1, 2}, "4TrayHC"},
      {"2000", "1Tray", 1, {1, 2}, "4TrayHC"},  // 0x7D0 in decimal
      {"0x7C3", "4TrayHC", 1, {1}, "4Tray"},    {"2144", "4TrayHC", 1, {1}, "4Tray"},  // 0x860
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelId);
    PaperListFixture f(c.modelId);
    // Stops the test if the fixture chose the plain adapter; the checks below would then be
    // judging the wrong class.
    ASSERT_NE(dynamic_cast<CDdmAdpt_TrayModuleSelect_Kisyu*>(f.list.Find(0x1105)), nullptr);
    f.model.options["TrayComposition"] = c.composition;
    EXPECT_EQ(f.Read(0x1105), c.value);
    EXPECT_EQ(f.List(0x1105), c.list);
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1105, 2), S_OK);
    EXPECT_EQ(f.model.options["TrayComposition"], c.afterWritingTwo);
    // Every other value is the four-tray composition.
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1105, 7), S_OK);
    EXPECT_EQ(f.model.options["TrayComposition"], "4Tray");
  }
  // Groups that are not served; 0x7E0 is the group of the fixture's default model, which the
  // position test relies on.
  EXPECT_FALSE(CDdmAdpt_TrayModuleSelect_Kisyu::ServesGroup(0x7E0));
  EXPECT_FALSE(CDdmAdpt_TrayModuleSelect_Kisyu::ServesGroup(0x800));
}

TEST(PageComposeTypeTest, LayoutAndBookletSwitch) {
  PaperListFixture f;
  // Normal is not in the feature's option list but still reads 0, so reading goes by the option's
  // name and not by the list.
  for (const auto& [layout, value] : std::map<std::string, LONG>{{"None", 0}, {"Poster", 1}, {"Booklet", 2}, {"Normal", 0}}) {
    f.model.options["PageLayout"] = layout;
    EXPECT_EQ(f.Read(0x141), value) << layout;
  }
  f.model.options.erase("PageLayout");
  f.Read(0x141, E_FAIL);

  // Writing sets two features: the booklet switch, on for 2 and off otherwise, and the layout. An
  // unlisted number such as 9 gives None. The refused poster leaves the booklet switch On, so the
  // language is checked before the first write.
  const ddmtest::WriteCase writes[] = {
      {{}, 0x141, 2, S_OK, "BookletLayout", "On", true},
      {{{"BookletLayout", "On"}}, 0x141, 1, S_OK, "BookletLayout", "Off", true},
      {{{"BookletLayout", "On"}, {"PageLayout", "Booklet"}}, 0x141, 0, S_OK, "PageLayout", "None", true},
      {{{"PageLayout", "Booklet"}}, 0x141, 9, S_OK, "PageLayout", "None", true},
      {{}, 0x141, 1, S_OK, "PageLayout", "Poster", true},
      // No poster on the PostScript core, nor without a readable language.
      {{{"PDLKind", "PS"}, {"BookletLayout", "On"}}, 0x141, 1, E_FAIL, "BookletLayout", "On", false},
      {{{"PDLKind", "PS"}}, 0x141, 2, S_OK, "PageLayout", "Booklet", true},
  };
  ddmtest::CheckWrites<PaperListFixture>(writes);
  PaperListFixture written;
  ASSERT_EQ(written.list.SetDdmValue(nullptr, 0, 0x141, 2), S_OK);
  // The switch is written before the layout.
  EXPECT_EQ(written.model.writes, (std::vector<std::string>{"BookletLayout=On", "PageLayout=Booklet"}));
  // The result is the layout's write.
  written.model.refused = {"PageLayout"};
  EXPECT_EQ(written.list.SetDdmValue(nullptr, 0, 0x141, 0), E_FAIL);
  // A refused booklet switch does not stop the layout's write or change the result.
  written.model.refused = {"BookletLayout"};
  EXPECT_EQ(written.list.SetDdmValue(nullptr, 0, 0x141, 0), S_OK);

  // Poster, number 1, is offered for RZL alone, and it comes last, after the booklet.
  for (const auto& [kind, list] : std::map<std::string, Values>{{"RZL", {0, 2, 1}}, {"PCL", {0, 2}}, {"PS", {0, 2}}}) {
    PaperListFixture k;
    k.model.options["PDLKind"] = kind;
    EXPECT_EQ(k.List(0x141), list) << kind;
  }
  PaperListFixture noKind;
  // An unreadable language is treated like one without poster, in the list and in the write alike.
  noKind.model.options.erase("PDLKind");
  EXPECT_EQ(noKind.List(0x141), (Values{0, 2}));
  EXPECT_EQ(noKind.list.SetDdmValue(nullptr, 0, 0x141, 1), E_FAIL);
  EXPECT_TRUE(noKind.model.writes.empty());
}

// Portrait is 1 on each model tried; landscape is 0 for 0x812 and 0x7B0 and 2 for 0x7E1 and
// 0x1234. The value list puts landscape first.
TEST(MixPageOrientationTest, LandscapeByModelGroup) {
  struct Case {
    const char* modelId;
    LONG landscape;
  };
  for (const Case& c : {Case{"0x812", 0}, Case{"0x7B0", 0}, Case{"0x7E1", 2}, Case{"0x1234", 2}}) {
    SCOPED_TRACE(c.modelId);
    PaperListFixture f(c.modelId);
    EXPECT_EQ(f.Read(0x148), 1);
    f.model.options["MixPageOrientation"] = "Landscape";
    EXPECT_EQ(f.Read(0x148), c.landscape);
    EXPECT_EQ(f.List(0x148), (Values{c.landscape, 1}));
    // Portrait is written first so that the landscape write that follows has something to change.
    ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x148, 1), S_OK);
    EXPECT_EQ(f.model.options["MixPageOrientation"], "Portrait");
    ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x148, c.landscape), S_OK);
    EXPECT_EQ(f.model.options["MixPageOrientation"], "Landscape");
    // The other model kind's landscape number is portrait here.
    ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x148, 2 - c.landscape), S_OK);
    EXPECT_EQ(f.model.options["MixPageOrientation"], "Portrait");
    f.model.options.erase("MixPageOrientation");
    f.Read(0x148, E_FAIL);
  }
}

TEST(MailboxNumberTest, TextOfTheFeature) {
  PaperListFixture f;
  f.model.options["MailboxNumber"] = "12";
  EXPECT_EQ(f.Text(0x1B3), "12");
  DWORD storageClass = 9;
  // The size does not follow the current text: "12" with a terminator would be 3.
  EXPECT_EQ(f.list.GetDdmValueKind(0x1B3, &storageClass), 5u);
  EXPECT_EQ(storageClass, kDdmStoredText);
  ASSERT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x1B3, "345", 3), S_OK);
  EXPECT_EQ(f.model.options["MailboxNumber"], "345");
  // Wide text reaches the feature as UTF-8.
  CDdmAdapter* adapter = f.list.Find(0x1B3);
  ASSERT_NE(adapter, nullptr);
  ASSERT_EQ(adapter->SetStringValueW(nullptr, 0, 0x1B3, u"\u00e47"), S_OK);
  // The literal is split because a hex escape takes in as many hex digits as follow it; joined,
  // the 7 would become part of the escape.
  EXPECT_EQ(f.model.options["MailboxNumber"], "\xc3\xa4" "7");
  EXPECT_EQ(f.Text(0x1B3), "\xc3\xa4" "7");
  // A text item has no list of values to choose from.
  EXPECT_TRUE(f.List(0x1B3, false).empty());
  f.model.options.erase("MailboxNumber");
  f.Text(0x1B3, E_FAIL);
}

// The size reported is "*MaxLength:" plus one for the terminator: 12 gives 13, and 26 bytes as
// wide text. The passwords set at the start serve to show that reads do not reveal them and that
// an empty write keeps them.
TEST(PasswordWithEncryptingTest, WriteOnlyPlainTexts) {
  PaperListFixture f;
  f.model.attributes.features[{"MailboxPassword", "*MaxLength:"}] = {"12"};
  f.model.attributes.features[{"BillingIDPassword_Popup", "*MaxLength:"}] = {"8"};
  f.model.options["MailboxPassword"] = "old";
  f.model.options["BillingIDPassword_Popup"] = "older";
  DWORD storageClass = 9;
  EXPECT_EQ(f.list.GetDdmValueKind(0x7201, &storageClass), 13u);
  EXPECT_EQ(storageClass, kDdmStoredText);
  EXPECT_EQ(f.list.GetDdmValueKind(0x7208, nullptr), 9u);
  // No "*MaxLength:": size 0.
  EXPECT_EQ(f.list.GetDdmValueKind(0x7202, &storageClass), 0u);
  CDdmAdapter* adapter = f.list.Find(0x7201);
  ASSERT_NE(adapter, nullptr);
  // Filled beforehand, so the empty name afterwards shows that the adapter cleared it.
  std::string feature = "x";
  LONG kind = -1;
  DWORD bytes = 0;
  ASSERT_TRUE(adapter->GetValueInfo(0x7201, feature, &kind, &bytes));
  EXPECT_EQ(feature, "");
  EXPECT_EQ(kind, kDdmText);
  EXPECT_EQ(bytes, 26u);
  ASSERT_TRUE(adapter->GetValueInfo(0x7205, feature, &kind, &bytes));
  EXPECT_EQ(bytes, 0u);

  // Never read back.
  EXPECT_EQ(f.Text(0x7201), "");
  EXPECT_EQ(f.Text(0x7208), "");
  // An empty text keeps the password; any other is written as it stands.
  ASSERT_EQ(adapter->SetStringValueW(nullptr, 0, 0x7201, u""), S_OK);
  EXPECT_EQ(f.model.options["MailboxPassword"], "old");
  EXPECT_TRUE(f.model.writes.empty());
  ASSERT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x7208, "pa55", 4), S_OK);
  EXPECT_EQ(f.model.options["BillingIDPassword_Popup"], "pa55");
  ASSERT_EQ(adapter->SetStringValueW(nullptr, 0, 0x7201, u"s\u00e9cret"), S_OK);
  EXPECT_EQ(f.model.options["MailboxPassword"], "s\xc3\xa9" "cret");
  // A text longer than "*MaxLength:" allows is refused by the item list.
  EXPECT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x7208, "123456789abc", 12), E_FAIL);
  EXPECT_EQ(f.model.options["BillingIDPassword_Popup"], "pa55");
  EXPECT_EQ(CDdmAdpt_PasswordWithEncrypting::FeatureOf(0x7203), std::string("JobOwnerNamePassword_Admin"));
  // An id past the last password gives null, which callers have to check before using the name.
  EXPECT_EQ(CDdmAdpt_PasswordWithEncrypting::FeatureOf(0x7209), nullptr);
}

// WZ uses BiDirectionalCommunication and the others GetTrayInfomation. With the feature set
// unreadable a write still goes to GetTrayInfomation, but a read fails.
TEST(ConfigEnableBidiTest, TheSwitchOfTheFeatureSet) {
  struct Case {
    const char* featureSet;  // null: unreadable
    const char* feature;
  };
  for (const Case& c : {Case{"VLD", "GetTrayInfomation"}, Case{"OT", "GetTrayInfomation"},
                        Case{"WZ", "BiDirectionalCommunication"}, Case{nullptr, "GetTrayInfomation"}}) {
    SCOPED_TRACE(c.featureSet != nullptr ? c.featureSet : "(unreadable)");
    PaperListFixture f;
    if (c.featureSet != nullptr) {
      f.model.options["pfsst_FeatureSet"] = c.featureSet;
    } else {
      f.model.options.erase("pfsst_FeatureSet");
    }
    ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x144F, 1), S_OK);
    EXPECT_EQ(f.model.writes, std::vector<std::string>{std::string(c.feature) + "=On"});
    if (c.featureSet != nullptr) {
      EXPECT_EQ(f.Read(0x144F), 1);
    } else {
      f.Read(0x144F, E_FAIL);
    }
    ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x144F, 0), S_OK);
    EXPECT_EQ(f.model.options[c.feature], "Off");
    f.model.writes.clear();
    // Just 0 and 1 are accepted; other numbers are refused and not turned into On.
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x144F, 2), E_FAIL);
    EXPECT_TRUE(f.model.writes.empty());
    EXPECT_EQ(f.List(0x144F), (Values{0, 1}));
  }
  // The switch that belongs to the other feature sets is On here; reading 0 shows that WZ does not
  // look at it.
  PaperListFixture f;
  f.model.options["pfsst_FeatureSet"] = "WZ";
  f.model.options["GetTrayInfomation"] = "On";
  EXPECT_EQ(f.Read(0x144F), 0);
}

// This adapter answers six items with fixed numbers and accepts writes without storing them. It
// offers an item just as long as the matching feature has no "*DdmMap:" of its own.
TEST(RequisiteFeaturesTest, ItemsTheDescriptionLeavesOut) {
  ddmtest::ItemModelDouble model;
  CDdmAdpt_RequisiteFeatures adapter(&model);
  std::vector<WORD> ids;
  adapter.GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x10F, 0x526, 0x10E, 0x8, 0x17F, 0x54B}));
  EXPECT_TRUE(adapter.HasIds());
  const std::map<WORD, LONG> answers = {{0x8, 9}, {0x10E, 1}, {0x10F, 1}, {0x17F, 0}, {0x526, 0}, {0x54B, 0}};
  for (const auto& [id, answer] : answers) {
    LONG value = -1;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, id, &value), S_OK);
    EXPECT_EQ(value, answer) << std::hex << id;
    std::vector<LONG> values;
    EXPECT_TRUE(adapter.GetValueList(id, values));
    EXPECT_EQ(values, Values{answer});
    EXPECT_EQ(adapter.SetValue(nullptr, 0, id, 77), S_OK);
  }
  LONG untouched = -1;
  // An id it does not serve also gives S_OK, with the value untouched and an empty list, so a
  // caller has to set the value beforehand or go by GetIds.
  EXPECT_EQ(adapter.GetValue(nullptr, 0, 0x9, &untouched), S_OK);
  EXPECT_EQ(untouched, -1);
  std::vector<LONG> none;
  EXPECT_TRUE(adapter.GetValueList(0x9, none));
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(model.writes.empty());

  // A feature with "*DdmMap:" leaves its item to the description.
  model.attributes.features[{"PaperSize", "*DdmMap:"}] = {"0x8"};
  model.attributes.features[{"Margins", "*DdmMap:"}] = {"0x17F"};
  // The ids are added to the vector, so it has to be emptied before each new query.
  ids.clear();
  adapter.GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x10F, 0x526, 0x10E, 0x54B}));
  // The number "1" is none of the item ids: for these features the presence of the attribute is
  // enough to drop the item.
  for (const char* feature : {"ImageQuality", "PrintAsGray", "OutputColor", "BarcodeMode"}) {
    model.attributes.features[{feature, "*DdmMap:"}] = {"1"};
  }
  ids.clear();
  adapter.GetIds(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(adapter.HasIds());
}

// Custom forms through the forms front over a sample printer: the
// spooler's custom forms, then the user's own, in tenths of a millimetre.
class CustomFormItemsTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // googletest runs this even after an ASSERT has ended the test body, so the manager is closed on
  // failures too.
  void TearDown() override {
    CloseManager();
  }
  void AddSpoolerForm(const WString& name, LONG width, LONG length) {
    // FORM_INFO_1W takes a pointer to writable text, so the constant name is copied; the copy has
    // to live until AddFormW returns.
    WString copy = name;
    FORM_INFO_1W info{};
    info.Flags = FORM_USER;
    info.pName = copy.data();
    info.Size = {width, length};
    // The printable area is the full sheet. Sizes are in thousandths of a millimetre, the unit of
    // the spooler's form calls.
    info.ImageableArea = {0, 0, width, length};
    ASSERT_TRUE(AddFormW(Printer(), 1, reinterpret_cast<BYTE*>(&info)));
  }
  void AddLocalForm(const WString& name, DWORD width, DWORD length) {
    PaperFormRecord record;
    record.kind = kLocalFormKind;
    record.name = name;
    record.width = width;
    record.length = length;
    ASSERT_TRUE(CForm::Of(&Mgr())->AddForm(record));
  }
  LONG Size(WORD id) {
    LONG value = -1;
    EXPECT_EQ(m_sizes->GetValue(nullptr, 0, id, &value), S_OK) << std::hex << id;
    return value;
  }
  std::string Name(WORD id) {
    WString name = u"?";
    EXPECT_EQ(m_names->GetStringValueW(nullptr, 0, id, name), S_OK) << std::hex << id;
    return WideToUtf8(name);
  }
  // To be called after OpenManager, since both adapters are given the address of the open manager.
  void MakeAdapters() {
    m_sizes = std::make_unique<CDdmAdpt_CustomPaperSize>(&Mgr());
    m_names = std::make_unique<CDdmAdpt_CustomPaperName>(&Mgr());
  }

  std::unique_ptr<CDdmAdpt_CustomPaperSize> m_sizes;
  std::unique_ptr<CDdmAdpt_CustomPaperName> m_names;
};

TEST_F(CustomFormItemsTest, ItemsFollowTheFormsList) {
  // An ASSERT inside a helper returns from the helper alone; this wrapper makes its failure end
  // the test as well.
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  MakeAdapters();
  // No custom form yet: every item reads 0 or an empty name.
  EXPECT_EQ(Size(0x1701), 0);
  EXPECT_EQ(Size(0x1728), 0);
  EXPECT_EQ(Name(0x1729), "");

  ASSERT_NO_FATAL_FAILURE(AddSpoolerForm(u"Shop label", 100049, 150000));
  // The form above went straight to the spooler, and the items have already been read once, so the
  // forms front is told to load again. The local forms below are added through the front itself.
  CForm::Of(&Mgr())->Reload();
  ASSERT_NO_FATAL_FAILURE(AddLocalForm(u"Ticket \u00e9t\u00e9", 80000, 200099));
  ASSERT_NO_FATAL_FAILURE(AddLocalForm(u"Card", 55000, 85000));
  std::vector<PaperFormRecord> forms;
  ASSERT_TRUE(CForm::Of(&Mgr())->EnumForms(forms, CForm::kEnumCommon | CForm::kEnumLocal, false));
  // Has to stop the test on a mismatch, because the checks below count on three forms in known
  // positions.
  ASSERT_EQ(forms.size(), 3u);

  // Positions as the front lists them; widths from 0x1701, lengths from
  // 0x1715, names from 0x1729; micrometres cut to tenths of a millimetre.
  for (size_t n = 0; n < forms.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Size(static_cast<WORD>(0x1701 + n)), static_cast<LONG>(forms[n].width / 100));
    EXPECT_EQ(Size(static_cast<WORD>(0x1715 + n)), static_cast<LONG>(forms[n].length / 100));
    EXPECT_EQ(Name(static_cast<WORD>(0x1729 + n)), WideToUtf8(forms[n].name));
  }
  EXPECT_EQ(Name(0x1729), "Shop label");
  // 100049 divided by 100 is 1000, with the rest dropped and not rounded.
  EXPECT_EQ(Size(0x1701), 1000);
  // The local store keeps its own order.
  EXPECT_EQ(Name(0x172A), "Card");
  // Lengths start at 0x1715, so 0x1716 is the second form, Card: 85000 gives 850. The next is
  // Ticket, whose 200099 is cut to 2000.
  EXPECT_EQ(Size(0x1716), 850);
  EXPECT_EQ(Size(0x1717), 2000);
  EXPECT_EQ(Name(0x172B), "Ticket \xc3\xa9t\xc3\xa9");
  // Fewer forms than items: the rest read 0 and empty names, up to the
  // twentieth form's width (0x1714) and length (0x1728).
  for (const WORD id : {0x1704, 0x1714, 0x1718, 0x1728}) EXPECT_EQ(Size(id), 0) << std::hex << id;
  EXPECT_EQ(Name(0x172C), "");
  EXPECT_EQ(Name(0x173C), "");

  // Outside the ranges; writes change nothing.
  LONG value = 0;
  // 0x1729 is the first name item and directly follows the last length; the size adapter has to
  // refuse it. The other ids tested here also lie one step outside a range.
  EXPECT_EQ(m_sizes->GetValue(nullptr, 0, 0x1729, &value), E_FAIL);
  EXPECT_EQ(m_sizes->GetValue(nullptr, 0, 0x1700, &value), E_FAIL);
  WString name;
  EXPECT_EQ(m_names->GetStringValueW(nullptr, 0, 0x173D, name), E_FAIL);
  EXPECT_EQ(m_names->GetStringValueW(nullptr, 0, 0x1728, name), E_FAIL);
  // The writes report S_OK so a caller that stores all items does not fail on these, yet the
  // values below stay those of the form.
  EXPECT_EQ(m_sizes->SetValue(nullptr, 0, 0x1701, 5), S_OK);
  EXPECT_EQ(m_names->SetStringValueW(nullptr, 0, 0x1729, u"Renamed"), S_OK);
  EXPECT_EQ(Size(0x1701), 1000);
  EXPECT_EQ(Name(0x1729), "Shop label");
  std::vector<WORD> ids;
  m_sizes->GetIds(ids);
  // Twenty widths, 0x1701 to 0x1714, followed by twenty lengths, 0x1715 to 0x1728.
  ASSERT_EQ(ids.size(), 40u);
  EXPECT_EQ(ids.front(), 0x1701);
  EXPECT_EQ(ids.back(), 0x1728);
  ids.clear();
  m_names->GetIds(ids);
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.back(), 0x173C);
  EXPECT_EQ(m_names->GetValueKind(0x1729, nullptr), 32u);
}

}  // namespace
