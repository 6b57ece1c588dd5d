/*
 * Checks the item adapters that turn devmode fields, version numbers and paper options into
 * numbered items. Two fixtures carry the tests. One registers the field and version adapters in a
 * list and reaches them through it by item id, over a public devmode it owns. The other fills the
 * model double with paper features and options, and its tests call each adapter directly. Calls
 * that pass a null devmode fall back to the public one, so a test changes the fixture's state and
 * reads again to see the effect.
 */
#include "pf/ddm/DdmAdpt_Devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmTestSupport.h"
#include "pf/devmode/PrivateDevmode.h"

namespace {

using namespace Otpf;

// The field and version adapters over a public devmode of the double.
struct FieldFixture {
  // The model keeps pointers to this object's own devmode and list, and the adapters hold a
  // pointer to its model, so a copied fixture would still refer to the original.
  FieldFixture() {
    // Clears the whole structure, so that fields not set below are zero and the byte comparisons
    // in the tests work on defined contents.
    std::memset(&devmode, 0, sizeof devmode);
    devmode.dmSpecVersion = 0x401;
    devmode.dmDriverVersion = 0x600;
    devmode.dmFields = 0x12345;
    devmode.dmPaperWidth = 2100;
    // A negative length shows the difference between signed and unsigned reading: -2 must come
    // back as 0xFFFE.
    devmode.dmPaperLength = -2;
    devmode.dmPrintQuality = 600;
    devmode.dmYResolution = 600;
    model.publicDevmode = &devmode;
    model.items = &list;
    list.Register(std::make_unique<CDdmAdpt_DMFields>(&model));
    list.Register(std::make_unique<CDdmAdpt_FormName>(&model));
    list.Register(std::make_unique<CDdmAdpt_ResolutionPQYR>(&model));
    list.Register(std::make_unique<CDdmAdpt_PrintQuality>(&model));
    list.Register(std::make_unique<CDdmAdpt_PaperWidthLength>(&model));
    list.Register(std::make_unique<CDdmAdpt_DriverVersion>(&model));
    list.Register(std::make_unique<CDdmAdpt_DMDriverVersion>(&model));
    list.Register(std::make_unique<CDdmAdpt_DMStructVersion>(&model));
    list.Register(std::make_unique<CDdmAdpt_ModelName>(&model));
    list.Register(std::make_unique<CDdmAdpt_DeviceName>(&model));
    list.Register(std::make_unique<CDdmAdpt_SpecVersion>(&model));
  }
  LONG Read(WORD id, const DEVMODEW* from = nullptr, HRESULT expected = S_OK) {
    // A value none of the tests expects, returned when the call leaves its output unwritten.
    LONG value = -12345;
    EXPECT_EQ(list.GetDdmValue(from, 0, id, &value), expected) << std::hex << id;
    return value;
  }
  std::string Text(WORD id, const DEVMODEW* from = nullptr, HRESULT expected = S_OK) {
    const WCHAR* text = nullptr;
    EXPECT_EQ(list.GetDdmStringCached(from, 0, id, &text), expected) << std::hex << id;
    return text != nullptr ? WideToUtf8(text) : "<none>";
  }
  DEVMODEW devmode;
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
};

TEST(DdmDevmodeTest, FieldsReadAsTheirWidthsSay) {
  FieldFixture f;
  EXPECT_EQ(f.Read(0x2), 0x401);
  EXPECT_EQ(f.Read(0x3), 0x600);
  EXPECT_EQ(f.Read(0x6), 0x12345);
  EXPECT_EQ(f.Read(0xA), 2100);
  EXPECT_EQ(f.Read(0x9), 0xFFFE) << "paper sizes read unsigned";
  EXPECT_EQ(f.Read(0x14), 600);
  f.devmode.dmYResolution = -3;
  EXPECT_EQ(f.Read(0x15), -3) << "resolutions read signed";
  f.devmode.dmYResolution = 600;
  EXPECT_EQ(f.Read(0xE), 600 * 65536 + 600);
  // The high half gives -32768 x 65536 = -2147483648, the lowest 32-bit value; adding -1 steps
  // below it and wraps to 2147483647.
  f.devmode.dmPrintQuality = -32768;
  f.devmode.dmYResolution = -1;
  EXPECT_EQ(f.Read(0xE), INT32_MAX) << "below the 32-bit range the sum wraps";
}

// Writes to a copy of the devmode and compares it byte by byte with its earlier state, so a write
// that is too wide or lands in a neighbouring field shows up.
TEST(DdmDevmodeTest, AWriteChangesItsFieldOnly) {
  struct WriteCase {
    WORD id;
    LONG value;
    size_t offset;  // of the field that changes
    size_t width;
  };
  // 0x12970 doesn't fit its 16-bit field and must be cut to 0x2970. The 0xE value carries 1200 in
  // its high half and 300 in its low half, of which only the 1200 may be stored.
  const WriteCase cases[] = {
      {0x6, 0x7F, offsetof(DEVMODEW, dmFields), 4},
      {0xA, 0x12970, offsetof(DEVMODEW, dmPaperWidth), 2},
      {0x9, 2970, offsetof(DEVMODEW, dmPaperLength), 2},
      {0x14, -4, offsetof(DEVMODEW, dmPrintQuality), 2},
      {0x15, 1200, offsetof(DEVMODEW, dmYResolution), 2},
      {0xE, 1200 * 65536 + 300, offsetof(DEVMODEW, dmPrintQuality), 2},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    // A new fixture for each case keeps one write from affecting the next.
    FieldFixture f;
    DEVMODEW given = f.devmode;
    const DEVMODEW before = given;
    ASSERT_EQ(f.list.SetDdmValue(&given, sizeof given, c.id, c.value), S_OK);
    const auto* was = reinterpret_cast<const BYTE*>(&before);
    const auto* now = reinterpret_cast<const BYTE*>(&given);
    for (size_t i = 0; i < sizeof given; ++i) {
      // Bytes inside the range from offset to offset + width may differ; the others must be
      // unchanged.
      if (i < c.offset || i >= c.offset + c.width) {
        ASSERT_EQ(was[i], now[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(std::memcmp(&f.devmode, &before, sizeof before), 0) << "the public devmode was not asked";
    LONG read = 0;
    ASSERT_EQ(f.list.GetDdmValue(&given, sizeof given, c.id, &read), S_OK);
    // Item 0xE doesn't read back what was written: dmYResolution keeps the fixture's 600, so the
    // sum is 1200 x 65536 + 600 instead of + 300.
    if (c.id == 0xE) {
      EXPECT_EQ(given.dmPrintQuality, 1200);
      EXPECT_EQ(given.dmYResolution, 600);
    } else if (c.id == 0x9 || c.id == 0xA) {
      EXPECT_EQ(read, c.value & 0xFFFF);
    } else {
      EXPECT_EQ(read, c.value);
    }
  }
}

TEST(DdmDevmodeTest, WithoutADevmodeTheFieldsFail) {
  FieldFixture f;
  // With a null argument and no public devmode there is nothing to work on, so both reads and
  // writes must fail.
  f.model.publicDevmode = nullptr;
  for (const WORD id : {0x2, 0x3, 0x6, 0x9, 0xA, 0xE, 0x14, 0x15}) f.Read(id, nullptr, E_FAIL);
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x6, 1), E_FAIL);
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x14, 1), E_FAIL);
  f.Text(0x1, nullptr, E_FAIL);
  f.Text(0x13, nullptr, E_FAIL);
  // The versions do not need one.
  EXPECT_EQ(f.Read(0x102), 0x6244);
}

TEST(DdmDevmodeTest, NamesReadAtMostTheirFieldAndFormNamesMustFit) {
  FieldFixture f;
  const WString full(32, u'N');  // no terminator in the field
  std::copy(full.begin(), full.end(), f.devmode.dmDeviceName);
  std::copy(full.begin(), full.end(), f.devmode.dmFormName);
  // 0x41 is the letter A, so a read running past the 32 characters of the form name would show it
  // at the end of the text.
  f.devmode.dmLogPixels = 0x41;  // what follows the form name
  EXPECT_EQ(f.Text(0x1), std::string(32, 'N'));
  EXPECT_EQ(f.Text(0x13), std::string(32, 'N'));

  ASSERT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x13, "Letter", 6), S_OK);
  EXPECT_EQ(f.Text(0x13), "Letter");
  // The write puts a terminator after the six letters and leaves the rest of the field alone, so
  // index 7 still holds the old N.
  EXPECT_EQ(f.devmode.dmFormName[6], 0);
  EXPECT_EQ(f.devmode.dmFormName[7], u'N');

  CDdmAdapter* form = f.list.Find(0x13);
  const DEVMODEW before = f.devmode;
  // 32 characters would fill the field and leave no room for the terminator, so the write is
  // refused before anything changes. 31 characters are the longest name that fits.
  EXPECT_EQ(form->SetStringValueW(nullptr, 0, 0x13, WString(32, u'L')), E_FAIL);
  EXPECT_EQ(std::memcmp(&before, &f.devmode, sizeof before), 0);
  EXPECT_EQ(form->SetStringValueW(nullptr, 0, 0x13, WString(31, u'L')), S_OK);
  EXPECT_EQ(f.Text(0x13), std::string(31, 'L'));
  EXPECT_EQ(f.devmode.dmLogPixels, 0x41);

  // The device name is read only: writes succeed without effect.
  EXPECT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x1, "Other", 5), S_OK);
  EXPECT_EQ(f.Text(0x1), std::string(32, 'N'));
}

TEST(DdmDevmodeTest, TheDriverVersionOnAllFourItems) {
  FieldFixture f;
  EXPECT_EQ(PackVersionString(kDriverVersionText), kPrivateDevmodeVersion) << "one version for the devmode and items";
  // 6.9.4 packs as 6 x 4096 + 9 x 64 + 4 = 0x6244; the fourth part, 1, is not included. That fits
  // in 16 bits, so the items giving only the low 16 bits read the same.
  for (const WORD id : {0x102, 0x101, 0x200C, 0x701}) EXPECT_EQ(f.Read(id), 0x6244) << std::hex << id;
  // Writes to these read-only items report success and change nothing, as the unchanged fields
  // below confirm.
  for (const WORD id : {0x2, 0x3, 0x102, 0x101}) EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, id, 7), S_OK);
  EXPECT_EQ(f.devmode.dmSpecVersion, 0x401);
  EXPECT_EQ(f.devmode.dmDriverVersion, 0x600);

  struct PackCase {
    const char* text;
    LONG packed;
  };
  // Parts too large for their bits keep the low bits only: 17 becomes 1 in four bits, 64 becomes 0
  // and 65 becomes 1 in six, giving 0x1001. An empty or non-numeric part counts 0 without shifting
  // the parts after it.
  const PackCase packs[] = {
      {"6.9.4.1", 0x6244}, {"6.9.4", 0x6240}, {"6.9", 0x6000}, {"", 0}, {"17.64.65.0", 0x1001},
      {"x.9.4.1", 0x0244}, {"6..4.", 0x6004},
  };
  for (const PackCase& c : packs) EXPECT_EQ(CDdmAdpt_DriverVersion::Pack(c.text), c.packed) << c.text;
}

// The fixture sets up no printer information, so the name can't be read, while a write still
// succeeds as on the other read-only items of the list.
TEST(DdmDevmodeTest, ModelNameNeedsThePrintersInformation) {
  FieldFixture f;
  f.Text(0x103, nullptr, E_FAIL);
  EXPECT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x103, "x", 1), S_OK);
}

// Paper sizes: A4 9, A3 8, Letter 1, "SpecifySize" without a number; one
// common form (20000) and one local form (10000).
struct PaperFixture {
  // AddFeature leaves the first option selected, so tests start with A4, fitting On and RZL. Form
  // numbers are the base plus the position in the list: "Shared" is second among the common forms
  // and reads 20001. The maps mix decimal and 0x notation, as both must parse.
  PaperFixture() {
    model.AddFeature("PaperSize", {"A4", "A3", "Letter", "SpecifySize", "Shared", "Mine"});
    model.selections[{"PaperSize", kPaperSizeFixedSizes}] = {"A4", "A3", "Letter", "SpecifySize"};
    model.selections[{"PaperSize", kPaperSizeCommonForms}] = {"Other", "Shared"};
    model.selections[{"PaperSize", kPaperSizeLocalForms}] = {"Mine"};
    model.optionAttributes[{"PaperSize", "A4", "*DdmMap:"}] = {"9"};
    model.optionAttributes[{"PaperSize", "A3", "*DdmMap:"}] = {"0x8"};
    model.optionAttributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"1"};
    model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A3", "Letter", "SpecifySize"});
    model.AddFeature("FitToNewPage", {"On", "Off"});
    model.AddFeature("PDLKind", {"RZL"});
    model.AddFeature("FinishingSize", {"A4", "A3", "Shared"});
    model.AddFeature("BodyPaperSize", {"A4"});
    model.AddFeature("CoverPaperSize", {"A3"});
  }
  LONG Read(CDdmAdapter& adapter, WORD id, HRESULT expected = S_OK) {
    LONG value = -12345;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, id, &value), expected) << std::hex << id;
    return value;
  }
  ddmtest::ItemModelDouble model;
};

TEST(DdmDevmodeTest, OutputPaperSizeReadsTheNumberOfItsPaper) {
  PaperFixture f;
  CDdmAdpt_OutputPaperSize output(&f.model);
  f.model.options["OutputPaperSize"] = "A3";
  EXPECT_EQ(f.Read(output, 0x106), 8);
  f.model.options["OutputPaperSize"] = "SameAsPaperSize";
  EXPECT_EQ(f.Read(output, 0x106), 267);
  // "Shared" is no option of OutputPaperSize here; its number comes from the PaperSize lists.
  f.model.options["OutputPaperSize"] = "Shared";
  EXPECT_EQ(f.Read(output, 0x106), 20001);
  // Not fitted to a new page: the paper's own size, except with RZL.
  f.model.options["FitToNewPage"] = "Off";
  EXPECT_EQ(f.Read(output, 0x106), 20001);
  f.model.options["PDLKind"] = "PCL";
  EXPECT_EQ(f.Read(output, 0x106), 267);
  // Without a PDLKind the Off setting is ignored too, and the output size is read as with RZL.
  f.model.options.erase("PDLKind");
  EXPECT_EQ(f.Read(output, 0x106), 20001);
  f.model.options.erase("OutputPaperSize");
  f.Read(output, 0x106, E_FAIL);

  CDdmAdpt_OutputPaperSizeForSWB marking(&f.model);
  f.model.options["OutputPaperSize"] = "Shared";
  // 20001 is above 9999 and becomes 262, while Letter's 1 passes through unchanged.
  EXPECT_EQ(f.Read(marking, 0x106), 262);
  f.model.options["OutputPaperSize"] = "Letter";
  EXPECT_EQ(f.Read(marking, 0x106), 1);
  EXPECT_EQ(marking.SetValue(nullptr, 0, 0x106, 1), E_FAIL);
}

TEST(DdmDevmodeTest, OutputPaperSizeWritesThePaperOrTheLongSizes) {
  PaperFixture f;
  CDdmAdpt_OutputPaperSize output(&f.model);
  f.model.options["FitToNewPage"] = "Off";
  // Choosing a paper also turns fitting On; left Off, a read outside RZL would still report 267.
  ASSERT_EQ(output.SetValue(nullptr, 0, 0x106, 8), S_OK);
  EXPECT_EQ(f.model.options["OutputPaperSize"], "A3");
  EXPECT_EQ(f.model.options["FitToNewPage"], "On");

  ASSERT_EQ(output.SetValue(nullptr, 0, 0x106, 311), S_OK);
  EXPECT_EQ(f.model.options["OutputPaperSize"], "LONG_A");
  // Set back to Off so that the On below can only come from the second write.
  f.model.options["FitToNewPage"] = "Off";
  ASSERT_EQ(output.SetValue(nullptr, 0, 0x106, 312), S_OK);
  EXPECT_EQ(f.model.options["OutputPaperSize"], "LONG_B");
  EXPECT_EQ(f.model.options["FitToNewPage"], "On");

  // The paper's own size: fitting off, or with RZL the output size.
  f.model.options["PDLKind"] = "PCL";
  ASSERT_EQ(output.SetValue(nullptr, 0, 0x106, 267), S_OK);
  EXPECT_EQ(f.model.options["FitToNewPage"], "Off");
  EXPECT_EQ(f.model.options["OutputPaperSize"], "LONG_B");
  f.model.options["PDLKind"] = "RZL";
  f.model.options["FitToNewPage"] = "On";
  ASSERT_EQ(output.SetValue(nullptr, 0, 0x106, 267), S_OK);
  EXPECT_EQ(f.model.options["OutputPaperSize"], "SameAsPaperSize");
  EXPECT_EQ(f.model.options["FitToNewPage"], "On");

  // A number of no paper changes nothing and succeeds.
  f.model.writes.clear();
  EXPECT_EQ(output.SetValue(nullptr, 0, 0x106, 77), S_OK);
  EXPECT_TRUE(f.model.writes.empty());
  f.model.options.erase("PDLKind");
  // 267 is stored in a different feature depending on PDLKind, so without that option the write
  // fails and nothing is written.
  EXPECT_EQ(output.SetValue(nullptr, 0, 0x106, 267), E_FAIL);
  EXPECT_TRUE(f.model.writes.empty());
  f.model.refused.insert("OutputPaperSize");
  EXPECT_EQ(output.SetValue(nullptr, 0, 0x106, 311), E_FAIL);

  std::vector<LONG> values;
  ASSERT_TRUE(output.GetValueList(0x106, values));
  // SpecifySize has no number in this fixture and is left out; the others keep the order of the
  // feature's options.
  EXPECT_EQ(values, (std::vector<LONG>{267, 8, 1}));
}

TEST(DdmDevmodeTest, SecurityMarkingPaperSizeReadsTheMapOfThePaper) {
  PaperFixture f;
  CDdmAdpt_PaperSizeForSWB paper(&f.model);
  f.model.options["PaperSize"] = "A3";
  EXPECT_EQ(f.Read(paper, 0x8), 8);
  f.model.options["PaperSize"] = "SpecifySize";
  f.model.optionAttributes[{"PaperSize", "SpecifySize", "*DdmMap:"}] = {"0x100"};
  EXPECT_EQ(f.Read(paper, 0x8), 256) << "the custom size keeps 256";
  f.model.options["PaperSize"] = "Mine";
  EXPECT_EQ(f.Read(paper, 0x8), 256) << "no map";
  f.model.optionAttributes[{"PaperSize", "Mine", "*DdmMap:"}] = {"0xZZ"};
  f.Read(paper, 0x8, E_FAIL);
  // A prefix without digits is an error like bad digits, unlike a missing map, which falls back to
  // 256.
  f.model.optionAttributes[{"PaperSize", "Mine", "*DdmMap:"}] = {"0x"};
  f.Read(paper, 0x8, E_FAIL);
  f.model.options.erase("PaperSize");
  EXPECT_EQ(f.Read(paper, 0x8), 256);
  // The class has no SetValue of its own; the inherited one refuses the write.
  EXPECT_EQ(paper.SetValue(nullptr, 0, 0x8, 9), E_FAIL);
}

TEST(DdmDevmodeTest, PerfectBindingSizesReadAndWriteThePaperNumbers) {
  PaperFixture f;
  CDdmAdpt_PaperSize_PerfectBinding binding(&f.model);
  EXPECT_EQ(f.Read(binding, 0x7260), 9);
  EXPECT_EQ(f.Read(binding, 0x7273), 8);
  ASSERT_EQ(binding.SetValue(nullptr, 0, 0x7260, 20001), S_OK);
  EXPECT_EQ(f.model.options["FinishingSize"], "Shared");
  // A paper number the feature has no option for succeeds without effect, whereas an option the
  // model refuses, below, gives E_FAIL.
  EXPECT_EQ(binding.SetValue(nullptr, 0, 0x7260, 1), S_OK) << "Letter is no finishing size";
  EXPECT_EQ(f.model.options["FinishingSize"], "Shared");
  f.model.refused.insert("FinishingSize");
  EXPECT_EQ(binding.SetValue(nullptr, 0, 0x7260, 9), E_FAIL);
  f.Read(binding, 0x7261, E_FAIL);
  EXPECT_EQ(binding.SetValue(nullptr, 0, 0x7261, 9), E_FAIL) << "an id of no feature";
  std::vector<LONG> values;
  ASSERT_TRUE(binding.GetValueList(0x7260, values));
  // "Shared" can be read and written as 20001 but is not listed; only the two fixed sizes appear.
  EXPECT_EQ(values, (std::vector<LONG>{9, 8}));
}

}  // namespace
