// The saved-settings file of the sample MultiOffice 4500, written and read
// through the profile functions in the test's machine root.

#include "ui/settings/FavoriteFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/UICommandFavorite.h"

namespace {

namespace fs = std::filesystem;

// A Windows path for the functions under test; direct access to the file goes through Host, which
// maps it to the machine root.
constexpr WCHAR kFile[] = W("C:\\Data\\saved.qvm");

// Gives each test an open sample sheet, whose data manager describes the printer, and helpers that
// look at the file both as raw bytes and through the profile functions.
class FavoriteFileTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    // The base must be set up first, and Data can be used only after this call, since it reads
    // m_object.
    OpenSampleSheet();
    fs::create_directories(pal::MapPath(W("C:\\Data")));
  }
  void TearDown() override {
    // The sheet is closed before the base tears down what it was opened on.
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
  Otpf::IDataMgr* Data() { return &m_object->DataMgr(); }

  static std::string Host(const WCHAR* path = kFile) { return pal::MapPath(path); }
  static std::string Bytes(const WCHAR* path = kFile) {
    // Read as a binary stream, so the byte order mark that the profile functions would hide can be
    // checked.
    std::ifstream in(Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A file as the profile functions read it: ANSI text with CRLF lines.
  static void WriteText(const std::string& text, const WCHAR* path = kFile) {
    std::ofstream(Host(path), std::ios::binary | std::ios::trunc) << text;
  }
  static WString Get(const WCHAR* section, const WCHAR* key, const WCHAR* path = kFile) {
    WCHAR buffer[512] = {};
    const DWORD n = GetPrivateProfileStringW(section, key, W("<none>"), buffer, 512, path);
    return WString(buffer, n);
  }
  static WString SectionNames(const WCHAR* path = kFile) {
    WCHAR buffer[2048] = {};
    const DWORD n = GetPrivateProfileSectionNamesW(buffer, 2048, path);
    WString names(buffer, n);
    // Each name's closing zero becomes a bar, so the expected texts end in one: "Header|Sel
    // Comment|".
    for (WCHAR& c : names)
      if (c == 0) c = W('|');
    return names;
  }
  static Otpf::CFavoriteEntry Entry(const WString& name, const WString& comment,
                                    std::map<std::string, WString> values = {}) {
    Otpf::CFavoriteEntry entry;
    // The reader sets both names to the same text, so entries built here can be compared with what
    // is read back.
    entry.name = entry.keyName = name;
    entry.comment = comment;
    entry.values = std::move(values);
    return entry;
  }
  // A valid header of this printer followed by `rest`.
  static std::string Header(const std::string& rest) {
    // 00410062 is "Ab". DRVVersion and Lang hold no numbers because the reader does not look at
    // them. A rest that begins with a key still belongs to [Header]; one that begins with "["
    // opens a new section.
    return "[Header]\r\nModel Name=OT MultiOffice 4500\r\nDRVVersion=x\r\nLang=y\r\nSel Name=00410062\r\n" + rest;
  }
};

// Goes once through export, header check and import with the same file, then exports again to show
// that nothing of the first file remains.
TEST_F(FavoriteFileTest, WritesHexNamesCommentLinesAndSortedSectionsInUtf16) {
  Otpf::CFavoriteINIFileInfo info(kFile, Data());
  const WString name = W("Ab \u65e5\u672c");
  ASSERT_TRUE(Otpf::WriteFavoriteFile(
      info, Entry(name, W("A\r\nB\r\nC"), {{"TonerSave", W("On")}, {"Duplex", W("DuplexLongEdge")}, {"Copies", W("3")}})));
  EXPECT_EQ(Bytes().substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(SectionNames(), W("Header|Sel Comment|Copies|Duplex|TonerSave|"));
  EXPECT_EQ(Get(W("Header"), W("Model Name")), W("OT MultiOffice 4500"));
  // Four digits for each UTF-16 unit: 0041, 0062, 0020, 65e5, 672c. The characters outside ASCII
  // show that no code page is involved.
  EXPECT_EQ(Get(W("Header"), W("Sel Name")), W("00410062002065e5672c"));
  EXPECT_EQ(Get(W("Header"), W("CustomizeID")), W("<none>")) << "a plain driver writes no id";
  EXPECT_EQ(Get(W("Sel Comment"), W("String1")), W("0041"));
  EXPECT_EQ(Get(W("Sel Comment"), W("String3")), W("0043"));
  EXPECT_EQ(Get(W("Duplex"), W("Keyword")), W("DuplexLongEdge"));
  struct stat st {};
  ASSERT_EQ(::stat(Host().c_str(), &st), 0);
  // The owner-only descriptor given at creation shows on the host as mode 0600, and it must
  // survive the move onto the target.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its owner only";

  ASSERT_TRUE(Otpf::ReadFavoriteFileHeader(info)) << info.GetProblem();
  Otpf::CFavoriteEntry read;
  ASSERT_TRUE(Otpf::ReadFavoriteFile(info, read)) << info.GetProblem();
  EXPECT_EQ(read.name, name);
  EXPECT_EQ(read.keyName, name);
  EXPECT_EQ(read.comment, W("A\r\nB\r\nC"));
  EXPECT_EQ(read.values, (std::map<std::string, WString>{
                             {"Copies", W("3")}, {"Duplex", W("DuplexLongEdge")}, {"TonerSave", W("On")}}));

  // Written again: only the second file's content; an empty comment is an
  // empty String1.
  ASSERT_TRUE(Otpf::WriteFavoriteFile(info, Entry(W("x"), W(""))));
  EXPECT_EQ(SectionNames(), W("Header|Sel Comment|"));
  EXPECT_EQ(Get(W("Sel Comment"), W("String1")), W(""));
  // The entry still holds the first comment, so the empty result below proves that an empty
  // String1 replaces it and is not skipped.
  ASSERT_TRUE(Otpf::ReadFavoriteFile(info, read));
  EXPECT_EQ(read.comment, W(""));
  EXPECT_TRUE(fs::exists(Host())) << "and nothing beside it";
  EXPECT_FALSE(fs::exists(Host() + ".new"));
}

TEST_F(FavoriteFileTest, AFailedExportLeavesTheOldFile) {
  WriteText("old");
  // The staging file cannot be made where a folder of its name stands.
  fs::create_directories(Host() + ".new");
  Otpf::CFavoriteINIFileInfo info(kFile, Data());
  // The delete call does not remove a folder and CREATE_NEW fails on it, so the export ends before
  // the move, the only step that touches the target.
  EXPECT_FALSE(Otpf::WriteFavoriteFile(info, Entry(W("x"), W(""))));
  EXPECT_FALSE(info.GetProblem().empty());
  EXPECT_EQ(Bytes(), "old");
}

// The file has no UTF-16 mark, a second comment line that is empty and a second key in a feature
// section.
TEST_F(FavoriteFileTest, AnAnsiFileOfTheOlderKindImports) {
  WriteText(Header("[Sel Comment]\r\nString1=0068\r\nString2=\r\n[PaperSize]\r\nKeyword=A4\r\nOther=B5\r\n"));
  Otpf::CFavoriteINIFileInfo info(kFile, Data());
  ASSERT_TRUE(Otpf::ReadFavoriteFileHeader(info)) << info.GetProblem();
  Otpf::CFavoriteEntry read;
  read.values["Copies"] = W("2");  // kept: the file does not name it
  ASSERT_TRUE(Otpf::ReadFavoriteFile(info, read)) << info.GetProblem();
  EXPECT_EQ(read.keyName, W("Ab"));
  // The empty String2 adds only the line break before it.
  EXPECT_EQ(read.comment, W("h\r\n"));
  // "Other" is ignored, because only the first pair of a section is taken.
  EXPECT_EQ(read.values, (std::map<std::string, WString>{{"Copies", W("2")}, {"PaperSize", W("A4")}}));
}

// Each file is refused with a reason that names the file and the place.
TEST_F(FavoriteFileTest, RefusedFilesAreNamedWithTheirPlace) {
  // Begins with the true driver name and is 59 characters long, past the first buffer of 32. It
  // must be refused for its whole text, not accepted for a matching start.
  const std::string longDriver = "OT MultiOffice 4500" + std::string(40, 'x');
  // Each case names the step that has to refuse it. Those marked false have a header in order,
  // because the header check does not look at the setting's name or at the other sections.
  struct Case {
    const char* what;
    std::string text;
    bool headerRefused;  // else the reading is
    const char* place;
  } const cases[] = {
      {"another driver", "[Header]\r\nModel Name=OT LaserOffice 3200\r\nSel Name=0041\r\n", true, "\"Model Name\""},
      {"the driver's name in other case", "[Header]\r\nModel Name=OT MULTIOFFICE 4500\r\nSel Name=0041\r\n", true,
       "\"Model Name\""},
      {"a longer driver name", "[Header]\r\nModel Name=" + longDriver + "\r\nSel Name=0041\r\n", true, "\"Model Name\""},
      {"no driver name", "[Header]\r\nSel Name=0041\r\n", true, "\"Model Name\""},
      {"a customised driver's file", Header("CustomizeID=abc\r\n"), true, "\"CustomizeID\""},
      {"no name", "[Header]\r\nModel Name=OT MultiOffice 4500\r\n[Copies]\r\nKeyword=2\r\n", false, "\"Sel Name\""},
      {"a section without a value", Header("[Copies]\r\nno pair here\r\n"), false, "[Copies]"},
      {"an empty section", Header("[Copies]\r\n"), false, "[Copies]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(c.text);
    Otpf::CFavoriteINIFileInfo info(kFile, Data());
    Otpf::CFavoriteEntry read;
    const bool header = Otpf::ReadFavoriteFileHeader(info);
    EXPECT_EQ(header, !c.headerRefused);
    if (header) {
      // The reader is run only on an accepted header, so the problem text checked below is that of
      // the step which refused.
      EXPECT_FALSE(Otpf::ReadFavoriteFile(info, read));
    }
    EXPECT_NE(info.GetProblem().find("saved.qvm"), std::string::npos) << info.GetProblem();
    EXPECT_NE(info.GetProblem().find(c.place), std::string::npos) << info.GetProblem();
    // This holds for both kinds: the entry is filled only after the last section was read.
    EXPECT_TRUE(read.values.empty());
  }
}

TEST_F(FavoriteFileTest, OversizedFilesAndSectionFloodsAreRefusedWhole) {
  Otpf::CFavoriteINIFileInfo info(kFile, Data());
  // The value alone has as many bytes as a file may have, so the header text carries the file past
  // the limit.
  WriteText(Header("[Big]\r\nKeyword=" + std::string(Otpf::kMaxFavoriteFileBytes, 'a') + "\r\n"));
  EXPECT_FALSE(Otpf::ReadFavoriteFileHeader(info));
  EXPECT_NE(info.GetProblem().find("larger"), std::string::npos) << info.GetProblem();

  std::list<std::string> features;
  GetFeatureNameList(*Data(), features);
  std::string flood;
  // With Header this makes four sections more than the features, where two are allowed. The file
  // stays small, so the size check cannot be what refuses it.
  for (size_t i = 0; i < features.size() + 3; ++i) flood += "[F" + std::to_string(i) + "]\r\nKeyword=1\r\n";
  WriteText(Header(flood));
  ASSERT_TRUE(Otpf::ReadFavoriteFileHeader(info)) << info.GetProblem();
  Otpf::CFavoriteEntry read;
  EXPECT_FALSE(Otpf::ReadFavoriteFile(info, read));
  EXPECT_NE(info.GetProblem().find("more sections"), std::string::npos) << info.GetProblem();

  // Long names and values that outgrow the first buffers are read whole.
  const std::string value(5000, 'v');
  // The section name outgrows the first 2048 characters and is read with 4096; the line of 5008 is
  // read with 8192. No feature has this name, which the reader accepts, since it counts sections
  // but does not judge their names.
  WriteText(Header("[" + std::string(3000, 'S') + "]\r\nKeyword=" + value + "\r\n"));
  ASSERT_TRUE(Otpf::ReadFavoriteFile(info, read)) << info.GetProblem();
  EXPECT_EQ(read.values[std::string(3000, 'S')], Otpf::Utf8ToWide(value));
}

// A name longer than its key can hold was not written by this driver: the
// file is refused, not cut to a name the user never gave.
TEST_F(FavoriteFileTest, ANamePastTheLimitOfItsKeyIsRefused) {
  std::vector<std::string> limits;
  ASSERT_EQ(Data()->GetFeatureAttributeValues("FavoriteNameEdit", "*MaxLength:", limits), S_OK);
  // The limit is taken from the sample's description, so the test follows it if that changes.
  const size_t limit = std::stoul(limits.front());
  // Both sides of the edge are tried: the longest name that is allowed and one character more.
  for (const size_t length : {limit, limit + 1}) {
    const WString name(length, W('n'));
    // Replaces the eight digits of "Ab" in the valid header. The name with one character too many
    // does not fit the first buffer and is read again whole, so the refusal comes from the name
    // check and not from a cut value.
    WriteText(Header("").replace(Header("").find("00410062"), 8, Otpf::WideToUtf8(Otpf::WideToHex(name))));
    Otpf::CFavoriteINIFileInfo info(kFile, Data());
    Otpf::CFavoriteEntry read;
    EXPECT_EQ(Otpf::ReadFavoriteFile(info, read), length == limit) << length;
    if (length == limit) EXPECT_EQ(read.name, name);
    else EXPECT_NE(info.GetProblem().find("\"Sel Name\": the name cannot be kept"), std::string::npos);
  }
}

TEST_F(FavoriteFileTest, ForeignValuesAreNamedAndTakenOut) {
  Otpf::CUICmd_Favorite command(Data());
  Otpf::CFavoriteEntry entry = Entry(W("x"), W(""),
                                     {{"Duplex", W("DuplexLongEdge")},
                                      {"TonerSave", W("Sometimes")},
                                      {"SecurePrintPasscode", W("1234")},
                                      {"SpecifyURL", W("http://127.0.0.1/")},
                                      {"NoSuchFeature", W("1")}});
  // One value is in order and four are not. The function changes the entry in place, so the
  // expected map shows both what stays and what goes.
  const std::vector<std::string> refused = Otpf::RefuseForeignValues(Data(), command, entry);
  EXPECT_EQ(entry.values, (std::map<std::string, WString>{{"Duplex", W("DuplexLongEdge")}}));
  ASSERT_EQ(refused.size(), 4u);
  // The reasons are joined so that the check depends neither on their order nor on their wording,
  // only on each feature being named.
  const std::string all = refused[0] + refused[1] + refused[2] + refused[3];
  for (const char* named : {"\"TonerSave\"", "\"SecurePrintPasscode\"", "\"SpecifyURL\"", "\"NoSuchFeature\""})
    EXPECT_NE(all.find(named), std::string::npos) << named;
}

// Texts are held to their "*MaxLength:", byte values to their size.
TEST_F(FavoriteFileTest, TextsAndBytesLongerThanTheirFeatureAreTakenOut) {
  Otpf::CUICmd_Favorite command(Data());
  // The features are looked up in the saved list instead of being named here: the first text with
  // a limit, and the first byte value if there is one.
  std::string text;
  std::string bytes;
  for (const std::string& feature : command.GetSavedFeatureList()) {
    std::vector<std::string> values;
    if (text.empty() && SUCCEEDED(Data()->GetFeatureAttributeValues(feature, "*MaxLength:", values)) &&
        !values.empty() && !command.IsByteData(feature))
      text = feature;
    if (bytes.empty() && command.IsByteData(feature)) bytes = feature;
  }
  ASSERT_FALSE(text.empty()) << "the sample saves a text with a limit";
  std::vector<std::string> limits;
  Data()->GetFeatureAttributeValues(text, "*MaxLength:", limits);
  const size_t limit = std::stoul(limits.front());
  // A text of exactly the limit must stay; the next one, a single character longer, must go.
  Otpf::CFavoriteEntry fits = Entry(W("x"), W(""), {{text, WString(limit, W('a'))}});
  EXPECT_TRUE(Otpf::RefuseForeignValues(Data(), command, fits).empty());
  Otpf::CFavoriteEntry tooLong = Entry(W("x"), W(""), {{text, WString(limit + 1, W('a'))}});
  EXPECT_EQ(Otpf::RefuseForeignValues(Data(), command, tooLong).size(), 1u) << text;
  EXPECT_TRUE(tooLong.values.empty());
  // The rest needs a byte value, which the sample may not have.
  if (bytes.empty()) return;
  DWORD size = 0;
  // Called without a buffer to learn the size of the value.
  Data()->GetBinaryValue(bytes.c_str(), nullptr, &size);
  // One byte too many: the count of digits is even and the digits are valid, so only the length
  // can be at fault.
  Otpf::CFavoriteEntry tooMany = Entry(W("x"), W(""), {{bytes, WString(2 * size + 2, W('0'))}});
  EXPECT_EQ(Otpf::RefuseForeignValues(Data(), command, tooMany).size(), 1u) << bytes;
  // An even count of characters that are no digits, which is tested before the length.
  Otpf::CFavoriteEntry notHex = Entry(W("x"), W(""), {{bytes, W("zz")}});
  EXPECT_EQ(Otpf::RefuseForeignValues(Data(), command, notHex).size(), 1u) << bytes;
}

TEST_F(FavoriteFileTest, ParseProfileSectionSplitsAtTheFirstEqualsAndStopsAtALineWithout) {
  // The length is given because the text would otherwise end at its first zero. The 18 characters
  // are 17 written ones and the literal's own closing zero. A letter follows each inner \0, so the
  // escape takes in no further digit.
  const WString buffer(W("a=1\0b=x=y\0c\0d=4\0\0"), 18);
  Otpf::FavoriteFilePairs pairs;
  Otpf::ParseProfileSection(buffer.c_str(), buffer.size(), pairs);
  // The second "=" stays in the value of b, and the line "c" ends the list, so d is missing
  // although it is a valid pair.
  EXPECT_EQ(pairs, (Otpf::FavoriteFilePairs{{"a", W("1")}, {"b", W("x=y")}}));
}

}  // namespace
