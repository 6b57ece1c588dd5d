/*
 * Runs the text and profile checks against a fake device model. The fixture's helpers write the
 * code page, the UTF-8 switch and the limits into the fake, and Passes then asks a newly built
 * checker. The free functions are driven by tables of cases. Two code pages are in play: Device
 * sets the one of the device, while pal::SetAnsiCodePage sets the one that the ANSI checks use, so
 * a test must set whichever its path reads.
 */
#include "pf/ddm/CheckStringCode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/TextHelpers.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

using Otpf::CCheckStringCode;

// The tests share the feature JobOwnerName_User. Device and Limit overwrite what an earlier call
// stored, so one test can step through several set-ups.
class CheckStringCodeTest : public ottest::MachineRootTest {
 protected:
  // The device speaks `codePage`; the job header is in UTF-8 when asked.
  void Device(UINT codePage, bool utf8 = false) {
    m_manager.options["pfsst_FeatureSet"] = "OT";
    // The code page is entered under option OT, the same option that the line above selects.
    m_manager.optionAttributes[{"pfsst_FeatureSet", "OT", "*CodePage:"}] = {std::to_string(codePage)};
    m_manager.options["pfsst_PJLUTF8"] = utf8 ? "On" : "Off";
  }
  void Limit(const char* keyword, std::vector<std::string> values) {
    // Assignment replaces the keyword's earlier values, so an empty list takes a limit away again.
    m_manager.attributes.features[{"JobOwnerName_User", keyword}] = std::move(values);
  }
  bool Passes(const WString& text, bool singleByteOnly = false) {
    // Limits are read in the constructor, so a checker kept from an earlier call would miss a
    // later Limit.
    return CCheckStringCode(&m_manager, "JobOwnerName_User").ToDeviceCodePage(text, singleByteOnly);
  }

  ottest::FakeDeviceModelMgr m_manager;
};

TEST_F(CheckStringCodeTest, LimitValuesAreHexBytesSeparatedByCommas) {
  struct Case {
    std::string value;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"20,7E", {0x20, 0x7E}},
      {"0x81,0x40, 9F ,FC", {0x81, 0x40, 0x9F, 0xFC}},
      {"120,", {0x20}},  // the low byte of a larger number
      {"zz,41", {0x41}},
      {"41 42,43", {0x41, 0x43}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // ParseLimitBytes appends, so each case needs an empty vector of its own.
    std::vector<BYTE> bytes;
    Otpf::ParseLimitBytes(c.value, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.value;
  }
  // Two values of one keyword must come out as a single list, in their order.
  Limit("*MinMaxSb:", {"20,7E", "A1,DF"});
  Limit("*InhibitCharsDb:", {"81,40"});
  m_manager.optionAttributes[{"JobOwnerName_User", "Opt", "*InhibitCharsSb:"}] = {"22"};
  const CCheckStringCode feature(&m_manager, "JobOwnerName_User");
  EXPECT_EQ(feature.SingleByteRanges(), (std::vector<BYTE>{0x20, 0x7E, 0xA1, 0xDF}));
  EXPECT_EQ(feature.InhibitedDoubleBytes(), (std::vector<BYTE>{0x81, 0x40}));
  const CCheckStringCode option(&m_manager, "JobOwnerName_User", "Opt");
  // The feature's *MinMaxSb: does not reach the option, which has no such entry itself.
  EXPECT_TRUE(option.SingleByteRanges().empty());
  EXPECT_EQ(option.InhibitedSingleBytes(), std::vector<BYTE>{0x22});
}

TEST_F(CheckStringCodeTest, SingleByteLimitsInCodePage1252) {
  Device(1252);
  Limit("*MinMaxSb:", {"20,7E"});
  Limit("*InhibitCharsSb:", {"22"});
  EXPECT_TRUE(Passes(W("abc")));
  EXPECT_TRUE(Passes(W("")));
  EXPECT_FALSE(Passes(W("a\"b"))) << "a forbidden byte";
  EXPECT_FALSE(Passes(W("caf\u00e9"))) << "0xE9 is outside the range";
  EXPECT_FALSE(Passes(W("\u65e5"))) << "not in the code page";
  // The second pair, E0 to FF, takes in 0xE9.
  Limit("*MinMaxSb:", {"20,7E,E0,FF"});
  EXPECT_TRUE(Passes(W("caf\u00e9")));
  // Without FF the E0 has no partner. The pair 20,7E still works, so "caf" passes and the last
  // character fails.
  Limit("*MinMaxSb:", {"20,7E,E0"});
  EXPECT_FALSE(Passes(W("caf\u00e9"))) << "an unpaired last byte matches nothing";
}

TEST_F(CheckStringCodeTest, DoubleByteLimitsInCodePage932) {
  Device(932);
  Limit("*MinMaxSb:", {"20,7E"});
  // The letter passes 20,7E; the pair 93 FA fails because there is no range it could match.
  EXPECT_FALSE(Passes(W("a\u65e5"))) << "no double-byte ranges";
  // Eight bytes make two ranges, 0x8140 to 0x9FFC and 0xE040 to 0xEFFC.
  Limit("*MinMaxDb:", {"81,40,9F,FC", "E0,40,EF,FC"});
  EXPECT_TRUE(Passes(W("a\u65e5")));  // 0x93FA
  EXPECT_FALSE(Passes(W("a\u65e5"), true)) << "single-byte only";
  EXPECT_TRUE(Passes(W("abc"), true));
  EXPECT_TRUE(Passes(W("\u3000")));  // 0x8140
  Limit("*InhibitCharsDb:", {"81,40"});
  EXPECT_FALSE(Passes(W("\u3000"))) << "a forbidden double-byte pair";
  // Three bytes are no multiple of four, so the whole list matches nothing, whereas a single-byte
  // list keeps its complete pairs.
  Limit("*MinMaxDb:", {"81,40,9F"});
  EXPECT_FALSE(Passes(W("a\u65e5"))) << "a range list of the wrong length";
  EXPECT_FALSE(Passes(W("\u00e9"))) << "no form in code page 932";
}

TEST_F(CheckStringCodeTest, WithoutLimitsEveryConvertibleTextPasses) {
  Device(1252);
  EXPECT_TRUE(Passes(W("anything \u00e9")));
  EXPECT_TRUE(Passes(W("")));
  Limit("*MinMaxDb:", {"81,40,9F,FC"});
  EXPECT_TRUE(Passes(W("abc"), true)) << "double-byte ranges alone do not limit a single-byte check";
  Device(1252, false);
  // The conversion to this code page fails, which refuses "abc". The empty text below still
  // passes, because it returns before any conversion.
  m_manager.optionAttributes[{"pfsst_FeatureSet", "OT", "*CodePage:"}] = {"12345"};
  EXPECT_FALSE(Passes(W("abc"))) << "a text the code page cannot convert is not known to pass";
  EXPECT_TRUE(Passes(W("")));
}

TEST_F(CheckStringCodeTest, Utf8JobHeaderChecksUnicodeUnits) {
  Device(1252, true);
  // The groups stand for the units 0x0020 to 0x007E and 0x3000 to 0x30FF, so 0x3042 passes and
  // 0x65E5 does not.
  Limit("*MinMaxUnicode:", {"00,20,00,7E", "30,00,30,FF"});
  EXPECT_TRUE(Passes(W("abc\u3042")));
  EXPECT_FALSE(Passes(W("abc\u65e5")));
  EXPECT_TRUE(Passes(W("")));
  Limit("*MinMaxUnicode:", {"00,20,00"});
  EXPECT_FALSE(Passes(W("abc"))) << "a range list of the wrong length";
  // With no Unicode ranges the unit test is skipped, and the single-byte limits decide over the
  // ANSI bytes.
  Limit("*MinMaxUnicode:", {});
  Limit("*MinMaxSb:", {"20,7E"});
  Limit("*InhibitCharsSb:", {"22"});
  EXPECT_TRUE(Passes(W("abc")));
  EXPECT_FALSE(Passes(W("a\"c")));
  EXPECT_FALSE(Passes(W("caf\u00e9"))) << "its ANSI byte 0xE9 is out of range";
  // On 932 the text becomes 61 93 FA: the first byte is tested and the pair is stepped over.
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  EXPECT_TRUE(Passes(W("a\u65e5"))) << "ANSI double-byte characters are not checked";
  // This flag bypasses the UTF-8 path, so the text is converted to the device's 1252, where the
  // character has no form.
  EXPECT_FALSE(Passes(W("a\u65e5"), true)) << "single-byte only checks in the device's code page";
}

TEST_F(CheckStringCodeTest, IccProfileResults) {
  m_manager.attributes.features[{"ICMProfile", "*MaxLength:"}] = {"200"};
  const std::string folder = pal::MapPath("C:\\");
  auto profile = [&](const char* name, const char* device, const char* space, const char* pcs, const char* signature,
                     size_t size = 132) {
    std::string bytes(size, '\0');
    // A tag that would not fit is left out. The 100-byte file still holds all four tags, which end
    // at byte 39, so its length alone makes it fail.
    auto put = [&bytes](size_t at, const char* tag) {
      if (at + 4 <= bytes.size()) bytes.replace(at, 4, tag, 4);
    };
    put(12, device);
    put(16, space);
    put(20, pcs);
    put(36, signature);
    // The stream is a temporary, so the file is written and closed before its path enters the
    // table.
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    return Otpf::Utf8ToWide(std::string("C:\\") + name);
  };
  struct Case {
    const char* what;
    WString path;
    bool valid;
    int result;
  } cases[] = {
      {"monitor acsp", profile("a.icc", "mntr", "RGB ", "XYZ ", "acsp"), true, Otpf::kIccValidAcsp},
      {"scanner nicc", profile("b.icc", "scnr", "RGB ", "Lab ", "nicc", 300), true, Otpf::kIccValidNicc},
      {"printer class", profile("c.icc", "prtr", "RGB ", "XYZ ", "acsp"), false, Otpf::kIccNotRgbDisplay},
      {"CMYK", profile("d.icc", "mntr", "CMYK", "XYZ ", "acsp"), false, Otpf::kIccNotRgbDisplay},
      {"other connection space", profile("e.icc", "mntr", "RGB ", "Luv ", "acsp"), false,
       Otpf::kIccBadConnectionSpace},
      {"other signature", profile("f.icc", "mntr", "RGB ", "XYZ ", "abcd"), false, Otpf::kIccUnknownSignature},
      {"100 bytes", profile("g.icc", "mntr", "RGB ", "XYZ ", "acsp", 100), false, Otpf::kIccTooShort},
      {"missing", W("C:\\missing.icc"), false, Otpf::kIccCannotOpen},
      {"empty path", W(""), false, Otpf::kIccBadPath},
      {"path too long", W("C:\\") + WString(200, u'x'), false, Otpf::kIccBadPath},
  };
  // The long path has 3 + 200 = 203 bytes against the limit of 200, so it is refused before any
  // file is opened.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting value 99 is no result code, so a match shows that the check wrote one.
    Otpf::IccProfileCheckRequest request{"ICMProfile", c.path, &m_manager, 99};
    EXPECT_EQ(Otpf::CheckIccProfileFile(request), c.valid);
    EXPECT_EQ(request.result, c.result);
  }
  // The file exists and passed as the first case, so the refusal comes from the feature having no
  // *MaxLength:.
  Otpf::IccProfileCheckRequest unlimited{"NoSuchFeature", W("C:\\a.icc"), &m_manager, 0};
  EXPECT_FALSE(Otpf::CheckIccProfileFile(unlimited));
  EXPECT_EQ(unlimited.result, Otpf::kIccBadPath);
}

// Valid rows expect code 0, which equals kAttrEmpty, because success leaves the starting value in
// place. The column after holds the text that remains in the buffer, cut or untouched.
TEST_F(CheckStringCodeTest, JobAttributeTextRules) {
  struct Case {
    UINT ansi;
    std::string text;
    DWORD flags;
    int minimum;
    int maximum;
    int valid;
    int code;
    std::string after;
  } cases[] = {
      {1252, "", 0, 0, 10, 0, Otpf::kAttrEmpty, ""},
      {1252, "abcdef", Otpf::kAttrLengthOnly, 0, 6, 1, 0, "abcdef"},
      {1252, "abcdefg", Otpf::kAttrLengthOnly, 0, 6, 0, Otpf::kAttrTooLong, "abcdefg"},
      {1252, "abcdefg", 0, 0, 6, 0, Otpf::kAttrTooLong, "abcdefg"},
      {1252, "abcdefg", Otpf::kAttrCutToMaximum, 0, 6, 1, 0, "abcdef"},
      {1252, "ab", 0, 3, 6, 0, Otpf::kAttrTooShort, "ab"},
      {1252, "abc", 0, 3, 6, 1, 0, "abc"},
      {1252, "   ", Otpf::kAttrRefuseBlank | 0x0001, 0, 6, 0, Otpf::kAttrBlank, "   "},
      {1252, "   ", Otpf::kAttrRefuseBlank, 0, 6, 1, 0, "   "},  // no low bit: blanks pass
      // On 1252 "é" (0xE9) is a character of its own: nothing is removed.
      {1252, "abcd\xe9\xe9", Otpf::kAttrCutToMaximum | Otpf::kAttrDropTrailingLead, 0, 5, 1, 0, "abcd\xe9"},
      // On 932 a character that starts at byte five loses its lead byte.
      {932, "abcd\x93\xfa", Otpf::kAttrCutToMaximum | Otpf::kAttrDropTrailingLead, 0, 5, 1, 0, "abcd"},
      {932, "\x93\xfa", Otpf::kAttrCutToMaximum | Otpf::kAttrDropTrailingLead, 0, 1, 0, 0, ""},
      {932, "\x81\x40\x81\x40", Otpf::kAttrRefuseBlank | 0x0001, 0, 10, 0, Otpf::kAttrBlank, "\x81\x40\x81\x40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.ansi));
    ASSERT_TRUE(pal::SetAnsiCodePage(c.ansi));
    // The check may cut in place, so it works on a copy and the table row stays intact for the
    // comparison.
    std::string buffer = c.text;
    int code = -1;
    EXPECT_EQ(Otpf::CheckJobAttributeText(buffer.data(), c.flags, c.minimum, c.maximum, &code), c.valid);
    EXPECT_EQ(code, c.code);
    // A cut writes a null but does not shrink the string, so the buffer is read as a C string up
    // to that null.
    EXPECT_EQ(std::string(buffer.c_str()), c.after);
  }
}

TEST_F(CheckStringCodeTest, WideJobAttributeTextIsCutAndWrittenBack) {
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  // On 932 this is four letters and two pairs, eight bytes. The cut at 5 splits the first pair,
  // and its lead byte goes as well, which leaves "abcd".
  WString text = W("abcd\u65e5\u672c");
  int code = -1;
  EXPECT_EQ(Otpf::CheckJobAttributeTextW(text, Otpf::kAttrCutToMaximum | Otpf::kAttrDropTrailingLead, 0, 5, &code),
            1);
  EXPECT_EQ(text, W("abcd"));
  WString foreign = W("\u00e9t\u00e9");
  // Ten bytes would be enough room, so the refusal comes from the conversion and not from the
  // length.
  EXPECT_EQ(Otpf::CheckJobAttributeTextW(foreign, 0, 0, 10, &code), 0);
  EXPECT_EQ(code, Otpf::kAttrBlank) << "no ANSI form";
  WString tooLong = W("abcdefg");
  EXPECT_EQ(Otpf::CheckJobAttributeTextW(tooLong, 0, 0, 5, &code), 0);
  EXPECT_EQ(code, Otpf::kAttrTooLong);
  // A refusal must leave the wide text whole, with no trace of the scratch copy.
  EXPECT_EQ(tooLong, W("abcdefg"));
}

TEST_F(CheckStringCodeTest, BlankTexts) {
  struct Case {
    UINT ansi;
    const char* text;
    DWORD flags;
    DWORD blank;
  } cases[] = {
      {1252, "", 0, 0},
      {1252, "   ", 0, 0x10000},
      {1252, " a ", 0, 0},
      {1252, "\xe9 ", 0, 0},  // "é" is no lead byte on 1252 and no blank
      {932, "\x81\x40 ", 0, 0x10000},
      {932, "\x81\x41", 0, 0},
      {932, " \x81", 0, 0},  // a lead byte at the end
      {932, "\x81\x40", Otpf::kAttrSingleByteBlanks, 0},
  };
  for (const Case& c : cases) {
    // Which bytes are lead bytes depends on the ANSI code page, so it is set before each call. In
    // the last row kAttrSingleByteBlanks makes 0x81 a character of its own, which is no blank.
    ASSERT_TRUE(pal::SetAnsiCodePage(c.ansi));
    EXPECT_EQ(Otpf::IsBlankMbcsText(c.text, c.flags), c.blank) << c.text << " / " << c.ansi;
  }
}

}  // namespace
