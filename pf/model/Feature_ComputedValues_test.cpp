/*
 * Checks features whose read value can differ from the stored option, using managers opened over
 * sample drivers. The tests store options with Set and read them back with Current; where a
 * feature also answers binary, attribute or devmode reads, those are held to the same rules. The
 * fixture closes the manager after each test, and a test that needs another driver or a changed
 * description opens one again in its own body. The conflict-message tests also look straight into
 * the user's registry, because that answer outlives the manager.
 */
#include "pf/model/Feature_ComputedValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include <wingdi.h>
#include "pal/base/machine.h"
#include "pal/kernel32/locale.h"
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterId.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/PaperInfo.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"

namespace Otpf {
namespace {

// String modules as a table.
class StringTable : public IResourceHandler {
 public:
  explicit StringTable(std::map<UINT, WString> strings) : m_strings(std::move(strings)) {}
  // There is no module behind the table, so a search for one gives null and text comes only from
  // the two load methods.
  HMODULE FindModule(const WString&, UINT, LPCWSTR) override { return nullptr; }
  void SetDirectory(const WString&) override {}
  // An id that is not in the table answers false and leaves the text as it was, so an empty table
  // acts as a module without strings.
  bool LoadString(CDeviceDescription_PlugIn*, UINT id, WString& text) override {
    const auto it = m_strings.find(id);
    if (it == m_strings.end()) return false;
    text = it->second;
    return true;
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override { return LoadString(nullptr, id, text); }

 private:
  std::map<UINT, WString> m_strings;
};

// Turns 184 digits back into the 92-byte record. The checks here do not stop the test: after a
// failed decode the caller still gets a font, zeroed or partly filled, and its own field checks
// run on it.
LOGFONTW FontOfText(const std::string& hex) {
  LOGFONTW font{};
  DWORD count = sizeof(font);
  EXPECT_EQ(HexToBytes(hex, reinterpret_cast<BYTE*>(&font), &count), S_OK);
  EXPECT_EQ(count, sizeof(font));
  return font;
}

class ComputedValues : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // Runs before the fixture's bases are destroyed, so the manager is closed while the test's
  // machine root object still exists.
  void TearDown() override { CloseManager(); }

  // Asks for the exact class. A feature made as the plain base class, or as a class derived from
  // the wanted one, fails the typeid check, which the cast alone would let through.
  template <class Feature>
  Feature& As(const char* name) {
    CFeature* feature = Mgr().FindFeature(name);
    EXPECT_NE(feature, nullptr) << name;
    EXPECT_EQ(typeid(*feature), typeid(Feature)) << name;
    return static_cast<Feature&>(*feature);
  }
};

TEST_F(ComputedValues, TheClassTableMakesEachClass) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  As<CFeature_LogFont>("wmLogfont");
  As<CFeature_WarningDisplaying>("WarningDisplaying");
  As<CFeature_FunctionSettings>("FunctionSettings");
  As<CFeature_SpecifyZoomValue>("SpecifyZoomValue");
  As<CFeature_IndependentScaling>("IndependentScaling");
  As<CFeature_MarginShiftPosition>("MarginShiftPosition");
}

TEST_F(ComputedValues, AFontNotSetIsTheDefaultFont) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  // The first read comes before any Set, so it shows what a font that was not set looks like.
  const std::string fresh = Current("wmLogfont");
  ASSERT_EQ(fresh.size(), 184u);
  const LOGFONTW font = FontOfText(fresh);
  EXPECT_EQ(font.lfHeight, 72);
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfQuality, 2);
  EXPECT_EQ(font.lfCharSet, 0);  // string 21090
  EXPECT_EQ(WString(font.lfFaceName), W("Arial"));  // string 50109
  // The comparison is between texts, so the digits' letter case and the bytes behind the face
  // name's end count as well as the fields.
  EXPECT_EQ(fresh, BytesToHex(reinterpret_cast<const BYTE*>(&font), sizeof(font)));

  // 184 "0" characters store the default's text; so does an empty text.
  Set("wmLogfont", std::string(184, '0'));
  EXPECT_EQ(Current("wmLogfont"), fresh);
  LOGFONTW stored{};
  // The size goes in as the buffer's length and comes back as the length written; it has to enter
  // as exactly 92.
  DWORD size = sizeof(stored);
  ASSERT_EQ(Mgr().GetBinaryValue("wmLogfont", reinterpret_cast<BYTE*>(&stored), &size), S_OK);
  EXPECT_EQ(size, 92u);
  EXPECT_EQ(std::memcmp(&stored, &font, sizeof(font)), 0);

  // "DefaultOption" is the record itself.
  DWORD type = 0;
  const BYTE* data = nullptr;
  ASSERT_EQ(Mgr().FindFeature("wmLogfont")->GetAttribute("DefaultOption", &type, &data, &size), S_OK);
  EXPECT_EQ(size, 92u);
  EXPECT_EQ(std::memcmp(data, &font, sizeof(font)), 0);
}

TEST_F(ComputedValues, FontRecordsAreExactlyOneLogfont) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  LOGFONTW mine{};
  mine.lfHeight = -24;
  mine.lfWeight = 700;
  mine.lfItalic = 1;
  // Eight characters are the seven letters of the name and its closing zero.
  std::memcpy(mine.lfFaceName, W("Courier"), 8 * sizeof(WCHAR));
  ASSERT_EQ(Mgr().SetBinaryValue("wmLogfont", reinterpret_cast<const BYTE*>(&mine), sizeof(mine)), S_OK);
  // One byte that is not zero is enough to make a record a font, so this one is kept as given, its
  // negative height included.
  EXPECT_EQ(Current("wmLogfont"), BytesToHex(reinterpret_cast<const BYTE*>(&mine), sizeof(mine)));

  // Another size is refused and copies nothing.
  std::vector<BYTE> buffer(200, 0xEE);
  // One byte too few is refused, and so is a larger buffer below: the size must equal 92, not
  // merely reach it.
  DWORD size = 91;
  EXPECT_EQ(Mgr().GetBinaryValue("wmLogfont", buffer.data(), &size), E_INVALIDARG);
  size = 200;
  EXPECT_EQ(Mgr().GetBinaryValue("wmLogfont", buffer.data(), &size), E_INVALIDARG);
  // The fill value shows that neither refused read wrote even part of a record.
  EXPECT_EQ(buffer, std::vector<BYTE>(200, 0xEE));
  EXPECT_EQ(Mgr().SetBinaryValue("wmLogfont", buffer.data(), 60), E_INVALIDARG);
  // The refused 60-byte write left the earlier font in place.
  EXPECT_EQ(Current("wmLogfont"), BytesToHex(reinterpret_cast<const BYTE*>(&mine), sizeof(mine)));

  // A record of zeros stores the default font.
  const std::vector<BYTE> zeros(92, 0);
  // 92 zero bytes are 184 "0" digits, the same "no font" as in text form, so the height reads 72
  // and not 0.
  ASSERT_EQ(Mgr().SetBinaryValue("wmLogfont", zeros.data(), 92), S_OK);
  EXPECT_EQ(FontOfText(Current("wmLogfont")).lfHeight, 72);
}

TEST_F(ComputedValues, TheDefaultFontTakesItsStringsOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  DxdNodeRef node;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", "wmLogfont"), S_OK);
  // A feature built by hand instead of the manager's own, so that its string source can be
  // replaced before the first read builds the default.
  CFeature_LogFont feature(&Mgr(), &Mgr().GetContainer(), "wmLogfont", node, 0);
  // A face name past 31 characters is cut there.
  feature.SetResourceHandler(std::make_unique<StringTable>(std::map<UINT, WString>{
      {CFeature_LogFont::kCharSetStringId, W("128")},
      {CFeature_LogFont::kFaceNameStringId, W("A Typeface Whose Name Runs Past The Field")}}));
  // A null answer is decoded as an empty text, which fails the size check in FontOfText instead of
  // crashing the test.
  const auto read = [&] {
    const char* text = nullptr;
    EXPECT_EQ(feature.GetOption(&text), S_OK);
    return FontOfText(text != nullptr ? text : "");
  };
  const LOGFONTW font = read();
  // The character set arrives as the decimal text "128" and is stored as a number.
  EXPECT_EQ(font.lfCharSet, 128);
  // The field holds 32 characters, one of them the closing zero; the text up to and including
  // "Past" is exactly 31 long.
  EXPECT_EQ(WString(font.lfFaceName), W("A Typeface Whose Name Runs Past"));
  // Built once: other strings later change nothing.
  feature.SetResourceHandler(std::make_unique<StringTable>(std::map<UINT, WString>{}));
  // The new table has no strings at all, so 128 can only come from the record built at the first
  // read.
  EXPECT_EQ(read().lfCharSet, 128);
}

TEST_F(ComputedValues, FinishingSummaryFromTheFinishingFeatures) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  // The state each row starts from. The two tray options are not in it, so "Interposer" stays
  // selected after the row that sets it; this does no harm, since a tray counts only while its
  // cover or separator is on.
  const std::map<std::string, std::string> off{
      {"OffsetStacking", "None"}, {"PunchHoleInMenu", "None"}, {"StapleInMenu", "Off"},  {"FoldingType", "Off"},
      {"ZFoldHalfSheet", "Off"},  {"AddFrontCover", "Off"},    {"AddBackCover", "Off"},  {"InsertSeparators", "False"},
      {"Stacker", "False"}};
  struct Row {
    std::map<std::string, std::string> set;
    const char* summary;
  };
  // The rows fix the precedence. Z-fold, punch and offset combine, and punch or offset hides a
  // staple; a staple wins over saddle stitching, the C-fold over the Z-fold, and the interposer
  // over the stacker.
  const Row rows[] = {
      {{}, "FS_Default"},
      {{{"OffsetStacking", "OffsetPerJob"}, {"PunchHoleInMenu", "2Hole"}, {"ZFoldHalfSheet", "On"}}, "FS_ZFold_Punch_Offset"},
      {{{"OffsetStacking", "OffsetPerJob"}, {"PunchHoleInMenu", "2Hole"}}, "FS_Punch_Offset"},
      {{{"OffsetStacking", "OffsetPerJob"}, {"ZFoldHalfSheet", "On"}, {"StapleInMenu", "Staple1"}}, "FS_ZFold_Offset"},
      {{{"OffsetStacking", "OffsetPerJob"}, {"StapleInMenu", "Staple1"}}, "FS_Offset"},
      {{{"PunchHoleInMenu", "2Hole"}, {"StapleInMenu", "Staple1"}}, "FS_Punch"},
      {{{"StapleInMenu", "Staple2"}, {"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_Staple"},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_SaddleStaple"},
      {{{"FoldingType", "BiFoldMutiple"}}, "FS_BiFold"},
      {{{"FoldingType", "ZTriFoldSingleOutside"}, {"ZFoldHalfSheet", "On"}}, "FS_CFold"},
      {{{"ZFoldHalfSheet", "On"}}, "FS_ZFold"},
      {{{"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}}, "FS_Interposer"},
      {{{"AddBackCover", "Off"}, {"BackCoverTray", "Interposer"}}, "FS_Default"},
      {{{"InsertSeparators", "True"}, {"SeparatorTray", "Interposer"}, {"Stacker", "True"}}, "FS_Interposer"},
      {{{"Stacker", "True"}}, "FS_HCStacker"},
  };
  for (const Row& row : rows) {
    // Without this reset, options of the previous row would stay on and change the summary. The
    // row's own options then follow in the map's key order, not in the order they are written
    // above.
    for (const auto& [feature, option] : off) Set(feature, option);
    for (const auto& [feature, option] : row.set) Set(feature, option);
    EXPECT_EQ(Current("FunctionSettings"), row.summary) << row.summary;
  }
  // The stored value is never read as the current one; a devmode read
  // answers it.
  for (const auto& [feature, option] : off) Set(feature, option);
  // A devmode separate from the manager's settings, with a private block to hold the stored
  // option.
  ottest::BuiltDevmode full =
      ottest::DevmodeBuilder().PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, Printer())).Build();
  const DWORD size = static_cast<DWORD>(full.bytes.size());
  ASSERT_EQ(Otpf::SetOptionInDevmode(Mgr(), full.Public(), size, "FunctionSettings", "FS_Staple"), S_OK);
  const char* stored = nullptr;
  ASSERT_EQ(Mgr().GetOptionFromDevmode(full.Public(), size, "FunctionSettings", &stored), S_OK);
  // The finishing features are all off here, so a computed answer would have been "FS_Default".
  EXPECT_STREQ(stored, "FS_Staple");
  Set("FunctionSettings", "FS_BiFold");
  // The Set just before is accepted, yet the current value still comes from the finishing
  // features.
  EXPECT_EQ(Current("FunctionSettings"), "FS_Default");
}

TEST_F(ComputedValues, ZoomFollowsThePapersWithoutTheApplicationsZoom) {
  for (const bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    ASSERT_NO_FATAL_FAILURE(OpenManager(postScript ? ottest::kSamplePsDriver : ottest::kSampleA3Driver, postScript));
    Set("SpecifyZoomValue", "80");
    Set("ApplicationZoom", "On");
    // With the application's zoom on, the stored 80 is answered unchanged.
    EXPECT_EQ(Current("SpecifyZoomValue"), "80");
    Set("ApplicationZoom", "Off");
    Set("PaperSize", "A4");
    for (const char* output : {"A5", "A4", "SameAsPaperSize", "Letter"}) {
      if (std::string(output) == "A5" && postScript) continue;
      Set("OutputPaperSize", output);
      // The expected number comes from the same fit computation, so this checks which papers are
      // passed to it. The fixed 100 further down pins one result: A4 onto itself.
      EXPECT_EQ(Current("SpecifyZoomValue"), std::to_string(CPaperInfo::ComputeFitZoom(&Mgr(), "A4", output)))
          << output;
    }
    Set("OutputPaperSize", "SameAsPaperSize");
    EXPECT_EQ(Current("SpecifyZoomValue"), "100");
    // A devmode read computes from the current settings too.
    const char* read = nullptr;
    ASSERT_EQ(Mgr().GetOptionFromDevmode(Devmode(), static_cast<DWORD>(m_devmode.size()), "SpecifyZoomValue", &read),
              S_OK);
    // The devmode read gives the fit zoom too, not the 80 stored earlier.
    EXPECT_STREQ(read, "100");
  }
}

TEST_F(ComputedValues, IndependentScalingIsOffUnlessThePreConfigurationShowsIt) {
  // The MultiOffice 4500's section does not show it.
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  Set("IndependentScaling", "On");
  // The stored "On" is hidden when read, not refused when set.
  EXPECT_EQ(Current("IndependentScaling"), "Off");
  // A driver without a section of its own takes "[DEFAULT]", which does.
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSamplePsDriver, true));
  EXPECT_EQ(Current("IndependentScaling"), "Off");
  Set("IndependentScaling", "On");
  EXPECT_EQ(Current("IndependentScaling"), "On");
}

// The site build with "MarginShiftPosition" fixed to "NoShift", written into
// its installed customisation before the description is read again.
TEST_F(ComputedValues, TheMarginShiftPositionIsSetAlthoughItIsFixed) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleSiteDriver, false));
  // The driver directory is a path of the emulated machine; it is mapped to a host path so that a
  // standard stream can open the file.
  const std::string path = pal::MapPath((pal::DriverDirectory() + W("\\otlp3200site.dxd")).c_str());
  std::ofstream(path, std::ios::app) << "\n*Feature: MarginShiftPosition\n{\n    *CustomizeFlag: NotChange\n"
                                        "    *CustomizedDefault: NoShift\n}\n"
                                     << "\n*Feature: MarginShiftAutoFit\n{\n    *CustomizeFlag: NotChange\n"
                                        "    *CustomizedDefault: Off\n}\n";
  // The description was read when the manager was opened, so the appended entries count only after
  // it is opened again.
  ASSERT_NO_FATAL_FAILURE(ReopenManager(false));
  // If the appended text had not been taken up, the Set below would succeed on an ordinary feature
  // and prove nothing.
  ASSERT_TRUE(Mgr().FindFeature("MarginShiftPosition")->GetCustomizeInfo().IsFixed());
  Set("MarginShiftPosition", "Portrait_Left");
  EXPECT_EQ(Current("MarginShiftPosition"), "Portrait_Left");
  // A plain feature fixed the same way keeps its option.
  DWORD result = 0;
  // S_FALSE marks a refusal that is no error: the option is not taken and "Off" stays.
  EXPECT_EQ(Mgr().FindFeature("MarginShiftAutoFit")->SetOption("On", &result), S_FALSE);
  EXPECT_EQ(Current("MarginShiftAutoFit"), "Off");
}

class WarningDisplayingTest : public ComputedValues {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
    // The identity is the name of the registry value that holds this printer's answer.
    ASSERT_TRUE(GetPrinterId(Printer(), &m_identity));
  }
  // Opens the key anew at each call, so it sees what the feature has just written; false means the
  // value is not there.
  bool Answer(const WString& name, WString& value) {
    return CCurrentUserRegAccess(WString(kDontShowAgainKey)).GetString(name.c_str(), value);
  }
  WString m_identity;
};

TEST_F(WarningDisplayingTest, TheAnswerLivesInTheUsersRegistry) {
  EXPECT_EQ(Current("WarningDisplaying"), "Show");  // the description's default
  EXPECT_TRUE(IsWarningDisplayShown(&Mgr()));
  WString keyPath;
  ASSERT_TRUE(GetPrinterUserKeyPath(Printer(), keyPath));
  // The printer's key has to exist before the Set, or the answer is not written, as the last test
  // shows.
  ASSERT_TRUE(CreatePrinterUserKey(Printer(), keyPath));

  Set("WarningDisplaying", "NotShow");
  WString value;
  ASSERT_TRUE(Answer(m_identity, value));
  // An answer is two values: the identity itself holds "no", and the identity with "IsInitialized"
  // appended holds "On".
  EXPECT_EQ(value, W("no"));
  ASSERT_TRUE(Answer(m_identity + W("IsInitialized"), value));
  EXPECT_EQ(value, W("On"));
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");
  EXPECT_FALSE(IsWarningDisplayShown(&Mgr()));

  // A manager of its own over the same printer reads the answer (not told
  // to reset every feature: a reset to "Show" is an answer too).
  ASSERT_NO_FATAL_FAILURE(ReopenManager(false, false));
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");
  const char* read = nullptr;
  ASSERT_EQ(Mgr().GetOptionFromDevmode(Devmode(), static_cast<DWORD>(m_devmode.size()), "WarningDisplaying", &read),
            S_OK);
  EXPECT_STREQ(read, "NotShow");

  // "Show" removes the answer; the mark of a set answer stays.
  Set("WarningDisplaying", "Show");
  EXPECT_FALSE(Answer(m_identity, value));
  ASSERT_TRUE(Answer(m_identity + W("IsInitialized"), value));
  EXPECT_EQ(value, W("On"));
  ASSERT_NO_FATAL_FAILURE(ReopenManager(false, false));
  EXPECT_EQ(Current("WarningDisplaying"), "Show");
  // The shell's own answer for the printer counts as well.
  ASSERT_TRUE(CCurrentUserRegAccess(WString(kDontShowAgainKey)).SetString(m_identity.c_str(), W("no")));
  // Written behind the open manager's back and still seen, so the read goes to the registry and
  // not to a remembered answer.
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");
}

TEST_F(WarningDisplayingTest, WithoutThePrintersKeyOnlyTheModelsHearIt) {
  // Unlike the test above, nothing has created the printer's key, so the option has no place in
  // the registry.
  Set("WarningDisplaying", "NotShow");
  WString value;
  EXPECT_FALSE(Answer(m_identity, value));
  EXPECT_FALSE(Answer(m_identity + W("IsInitialized"), value));
  // Never answered: the description's default.
  EXPECT_EQ(Current("WarningDisplaying"), "Show");
}

}  // namespace
}  // namespace Otpf
