// Which device font prints a TrueType font: the substitution table, the
// full selection's scores, and the glyph helpers' outlines and sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/engine/FontSubstitution.h"
#include <winspool.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

// Checks which device font is chosen for a TrueType font, and the list and outline helpers beside
// that choice. The small builders make the inputs in memory: a query from SubstTrueType, a name
// table from SubstTable and the pointer array from SubstDevices, and a case then compares the
// index it gets back with a position in its device list. Queries and pointer arrays refer into the
// objects that made them, so those objects must stay alive through the call. The fixture-based
// tests instead go through a sample printer's settings or the installed fonts.
FontNameRecord SubstDeviceFont(const char16_t* face, BYTE charSet, BYTE pitchFamily, WORD weight = 400,
                               WORD italic = 0) {
  // Zeroing the record also ends the name, because the copy below takes the characters without
  // their terminator. The face must therefore be shorter than the record's field.
  FontNameRecord font{};
  std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(font.face), face,
                                   std::char_traits<char16_t>::length(face));
  font.charSet = charSet;
  font.pitchAndFamily = pitchFamily;
  font.weight = weight;
  font.italic = italic;
  return font;
}

// A TrueType font's IFIMETRICS with its family name after it.
struct SubstTrueType {
  IFIMETRICS ifi{};
  char16_t family[40] = {};
  SubstTrueType(const char16_t* name, BYTE charSet, BYTE pitchFamily, USHORT weight = 400, USHORT selection = 0) {
    ifi.jWinCharSet = charSet;
    ifi.jWinPitchAndFamily = pitchFamily;
    ifi.usWinWeight = weight;
    ifi.fsSelection = selection;
    // The offset counts bytes from the start of the metrics, and it equals the member's offset
    // here only because ifi is the first member. Being an offset and not a pointer, it stays right
    // when a case copies the whole struct.
    ifi.dpwszFamilyName = offsetof(SubstTrueType, family);
    // The array starts as zeros, so a name of up to 39 characters keeps its terminator.
    std::char_traits<char16_t>::copy(family, name, std::char_traits<char16_t>::length(name));
  }
  // The result points at this object's metrics and must not outlive it. The face is passed apart
  // from the family name, as the query carries both.
  FontSubQuery Query(const char16_t* face, FLONG simulations = 0) const {
    return FontSubQuery{reinterpret_cast<const WCHAR*>(face), &ifi, simulations};
  }
};

// Each name is followed by a zero and the list by one more: Arial and Swiss give 5 + 1 + 5 + 1 + 1
// = 13 characters. An empty list gives a single zero, which is a table without pairs.
std::vector<WCHAR> SubstTable(std::initializer_list<const char16_t*> names) {
  std::vector<WCHAR> table;
  for (const char16_t* name : names) {
    for (const char16_t* c = name; *c != 0; ++c) table.push_back(*c);
    table.push_back(0);
  }
  table.push_back(0);
  return table;
}

struct SubstDevices {
  std::vector<FontNameRecord> fonts;
  std::vector<const FontNameRecord*> pointers;
  explicit SubstDevices(std::vector<FontNameRecord> list) : fonts(std::move(list)) {
    // The pointers lead into this object's own vector. A copy of the object would still point at
    // the first one's records, so the tests build each object in place and don't add fonts later.
    for (const FontNameRecord& font : fonts) pointers.push_back(&font);
  }
  DWORD Count() const { return static_cast<DWORD>(fonts.size()); }
};

TEST(FontSubstitutionTest, TableLookupIsExactAndStopsAtAnUnfinishedPair) {
  // Symbol stands last without a partner, to show that a name with no device face after it is not
  // a match.
  const std::vector<WCHAR> table = SubstTable({u"Arial", u"Swiss", u"Times New Roman", u"Roman", u"Symbol"});
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(FontSubLookup(table.data(), W("Arial")))), u"Swiss");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(FontSubLookup(table.data(), W("Times New Roman")))),
            u"Roman");
  // The comparison is case-sensitive: only the spelling in the table matches.
  EXPECT_EQ(FontSubLookup(table.data(), W("arial")), nullptr);
  EXPECT_EQ(FontSubLookup(table.data(), W("Symbol")), nullptr);
  EXPECT_EQ(FontSubLookup(table.data(), W("Wingdings")), nullptr);
  EXPECT_EQ(FontSubLookup(nullptr, W("Arial")), nullptr);
}

TEST(FontSubstitutionTest, TableAnswersWhenTheCharacterSetsAgree) {
  const std::vector<WCHAR> table = SubstTable({u"Arial", u"Swiss"});
  // The TrueType side stays Western in all the cases, so only the device font's character set
  // varies.
  const SubstTrueType arial(u"Arial", ANSI_CHARSET, FF_SWISS | VARIABLE_PITCH);
  struct Case {
    const char* name;
    BYTE swissSet;
    int found;
    DWORD index;
  };
  const Case cases[] = {
      {"Western device font", ANSI_CHARSET, kFontSubFound, 1},
      {"symbol set counts as Western", SYMBOL_CHARSET, kFontSubFound, 1},
      {"Shift-JIS device font", SHIFTJIS_CHARSET, kFontSubNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubstDevices devices({SubstDeviceFont(u"Courier", ANSI_CHARSET, FF_MODERN | FIXED_PITCH),
                          SubstDeviceFont(u"Swiss", c.swissSet, FF_SWISS | VARIABLE_PITCH)});
    // 99 is no position in the two-font list, so an index that was never written can't pass for an
    // answer.
    DWORD index = 99;
    EXPECT_EQ(FontSubFindDeviceFont(table.data(), arial.Query(u"Arial"), devices.Count(), devices.pointers.data(),
                                    &index),
              c.found);
    // The index is compared only after a hit; for the other answers the test asks nothing of it.
    if (c.found == kFontSubFound) {
      EXPECT_EQ(index, c.index);
    }
  }
  // When the only paired font has another class of character set, the full
  // selection runs: the Western Courier wins on its character set.
  SubstDevices devices({SubstDeviceFont(u"Courier", ANSI_CHARSET, FF_MODERN | FIXED_PITCH),
                        SubstDeviceFont(u"Swiss", SHIFTJIS_CHARSET, FF_SWISS | VARIABLE_PITCH)});
  DWORD index = 99;
  ASSERT_EQ(FontSubSelectDeviceFont(table.data(), kFaceRules15, arial.Query(u"Arial"), devices.Count(),
                                    devices.pointers.data(), &index),
            kFontSubFound);
  EXPECT_EQ(index, 0u);
}

// Each case sets up devices that differ in the one trait its name tells, so the chosen index shows
// that trait's effect on the score. Index 1 is expected wherever possible, since a tie goes to
// index 0 and would hide a missing score.
TEST(FontSubstitutionTest, SelectionScoresFacesPitchAndStyle) {
  struct Case {
    const char* name;
    std::vector<FontNameRecord> devices;
    SubstTrueType trueType;
    FLONG simulations;
    DWORD chosen;
  };
  const Case cases[] = {
      {"Times faces share group 10",
       {SubstDeviceFont(u"Courier", 0, FF_MODERN | FIXED_PITCH), SubstDeviceFont(u"Times", 0, FF_ROMAN | 2)},
       SubstTrueType(u"Times New Roman", 0, FF_ROMAN | VARIABLE_PITCH), 0, 1},
      {"a vertical face gains nothing toward a horizontal one",
       {SubstDeviceFont(u"平成明朝", 128, FF_ROMAN | FIXED_PITCH), SubstDeviceFont(u"@平成明朝", 128, FF_ROMAN | 1)},
       SubstTrueType(u"@ＭＳ 明朝", 128, FF_ROMAN | FIXED_PITCH), 0, 1},
      {"equal scores take the first",
       {SubstDeviceFont(u"Alpha", 0, FF_SWISS | 2), SubstDeviceFont(u"Beta", 0, FF_SWISS | 2)},
       SubstTrueType(u"Gamma", 0, FF_SWISS | VARIABLE_PITCH), 0, 0},
      {"pitch and family decide without a face rule",
       {SubstDeviceFont(u"Mono", 0, FF_MODERN | FIXED_PITCH), SubstDeviceFont(u"Sans", 0, FF_SWISS | 2)},
       SubstTrueType(u"Verdana", 0, FF_SWISS | VARIABLE_PITCH), 0, 1},
      {"a Swiss face of list M leans to a Modern device face",
       {SubstDeviceFont(u"Roman", 0, FF_ROMAN | 2), SubstDeviceFont(u"Modern", 0, FF_MODERN | 2)},
       SubstTrueType(u"Arial Narrow", 0, FF_SWISS | VARIABLE_PITCH), 0, 1},
      {"simulated italic takes the italic device font",
       {SubstDeviceFont(u"Sans", 0, FF_SWISS | 2), SubstDeviceFont(u"Sans", 0, FF_SWISS | 2, 400, 1)},
       SubstTrueType(u"Verdana", 0, FF_SWISS | VARIABLE_PITCH), FO_SIM_ITALIC, 1},
      {"the nearer weight wins",
       {SubstDeviceFont(u"Sans", 0, FF_SWISS | 2, 900), SubstDeviceFont(u"Sans", 0, FF_SWISS | 2, 700)},
       SubstTrueType(u"Verdana", 0, FF_SWISS | VARIABLE_PITCH, 700), 0, 1},
  };
  // A table without pairs leaves the lookup nothing to find, so the scores alone decide.
  const std::vector<WCHAR> empty = SubstTable({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubstDevices devices(c.devices);
    DWORD index = 99;
    // The family name doubles as the face asked for, so both names in the query agree.
    ASSERT_EQ(FontSubSelectDeviceFont(empty.data(), kFaceRules15, c.trueType.Query(c.trueType.family, c.simulations),
                                      devices.Count(), devices.pointers.data(), &index),
              kFontSubFound);
    EXPECT_EQ(index, c.chosen);
  }
  // A device font without a name fails the face rules.
  SubstDevices unnamed({SubstDeviceFont(u"", 0, FF_SWISS | 2)});
  const SubstTrueType verdana(u"Verdana", 0, FF_SWISS | VARIABLE_PITCH);
  DWORD index = 0;
  EXPECT_EQ(FontSubSelectDeviceFont(empty.data(), kFaceRules15, verdana.Query(u"Verdana"), 1,
                                    unnamed.pointers.data(), &index),
            kFontSubFailed);
}

class InstalledFacesTest : public ottest::MachineRootTest {};

// Gives each test an installed sample printer and a context in which only the printer handle is
// filled in, which is what loading the stored table is tested with.
class PrinterTableTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Fonts")), ERROR_SUCCESS);
    // Writing printer data needs administrative access to the printer, which a handle opened with
    // default rights may lack.
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(W("Fonts")), &m_context.printer, &administer));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the handle may still be
    // null here.
    if (m_context.printer != nullptr) ClosePrinter(m_context.printer);
  }
  // The size value is passed apart from the bytes, so that a case can make the two disagree. A
  // failed assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void SetTable(const std::vector<BYTE>& value, DWORD sizeValue) {
    ASSERT_EQ(SetPrinterDataW(m_context.printer, const_cast<LPWSTR>(W("FontSubTable")), REG_BINARY,
                              const_cast<BYTE*>(value.data()), static_cast<DWORD>(value.size())),
              ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataW(m_context.printer, const_cast<LPWSTR>(W("FontSubTableSize")), REG_DWORD,
                              reinterpret_cast<BYTE*>(&sizeValue), sizeof sizeValue),
              ERROR_SUCCESS);
  }
  EnginePdev m_context{};
};

// The stored table's bytes come from the printer's settings: an odd length
// (a last byte that is half a character) or a size value that disagrees
// with the table must not let a lookup read past the block.
TEST_F(PrinterTableTest, AnOddOrMisstatedLengthStaysInsideTheBlock) {
  std::vector<BYTE> arialSwiss;
  for (const char16_t* name : {u"Arial", u"Swiss"}) {
    for (const char16_t* c = name; *c != 0; ++c) {
      // Characters are stored low byte first, the order in which the table is read back as WCHAR.
      arialSwiss.push_back(static_cast<BYTE>(*c));
      arialSwiss.push_back(static_cast<BYTE>(*c >> 8));
    }
    arialSwiss.insert(arialSwiss.end(), {0, 0});
  }
  // This second zero ends the list and brings the value to 13 characters, or 26 bytes. The size
  // values tried with it below are therefore 26, 25, 24 and 29.
  arialSwiss.insert(arialSwiss.end(), {0, 0});
  struct Case {
    const char* why;
    std::vector<BYTE> value;
    DWORD sizeValue;
    bool arialFound;
  };
  // The nine-byte values hold four whole characters and the low byte of a fifth, so neither
  // contains a finished pair.
  const Case cases[] = {
      // "A" and half of "r": the first name runs to the end of the block.
      {"9 bytes, a face without its device face", {'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l'}, 9, false},
      {"9 bytes, a whole first name", {'X', 0, 0, 0, 'Y', 0, 'Z', 0, 'W'}, 9, false},
      {"a whole table", arialSwiss, static_cast<DWORD>(arialSwiss.size()), true},
      {"a size value one byte short: still whole characters", arialSwiss, static_cast<DWORD>(arialSwiss.size() - 1),
       true},
      {"a size value a character short: not read", arialSwiss, static_cast<DWORD>(arialSwiss.size() - 2), false},
      {"a size value larger than the table", arialSwiss, static_cast<DWORD>(arialSwiss.size() + 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_NO_FATAL_FAILURE(SetTable(c.value, c.sizeValue));
    HGLOBAL block = FontSubLoadTable(&m_context);
    // No block at all is a valid answer, but only for a case that doesn't expect Arial to be
    // found.
    if (block == nullptr) {
      EXPECT_FALSE(c.arialFound);
      continue;
    }
    const auto* table = static_cast<const WCHAR*>(block);
    // Courier is in none of the tables, so this lookup has to walk to the end of the list; it is
    // the one that would run past a block without its closing zeros.
    EXPECT_EQ(FontSubLookup(table, W("Courier")), nullptr);
    const WCHAR* arial = FontSubLookup(table, W("Arial"));
    EXPECT_EQ(arial != nullptr, c.arialFound);
    if (arial != nullptr) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(arial)), u"Swiss");
    }
    GlobalFree(block);
  }
}

TEST_F(InstalledFacesTest, EveryTrueTypeFaceIsListedOnceByItsFullName) {
  HGLOBAL block = FontSubEnumInstalledFonts();
  ASSERT_NE(block, nullptr);
  const auto* list = static_cast<const WCHAR*>(block);
  std::vector<std::u16string> names;
  // The step runs after the body, so names.back() is the name just read, and its length plus one
  // skips the name and its zero. The walk ends at the empty name that closes the list.
  for (const WCHAR* name = list; *name != 0; name += names.back().size() + 1)
    names.emplace_back(reinterpret_cast<const char16_t*>(name));
  // The names were copied into strings, so the block can go before the checks.
  GlobalFree(block);
  for (const char16_t* face : {u"Liberation Serif", u"Liberation Serif Bold Italic", u"DejaVu Sans Mono"})
    EXPECT_EQ(std::count(names.begin(), names.end(), face), 1) << std::string(face, face + 4);

  // The same builder serves for a plain list of names, as both forms end with a double zero.
  const std::vector<WCHAR> installed = SubstTable({u"Liberation Serif", u"DejaVu Sans"});
  EXPECT_TRUE(FontSubIsInstalledFace(installed.data(), reinterpret_cast<const WCHAR*>(u"DejaVu Sans")));
  // The start of a listed name is not enough; the whole name has to match.
  EXPECT_FALSE(FontSubIsInstalledFace(installed.data(), reinterpret_cast<const WCHAR*>(u"DejaVu")));
  // The empty name must not match the zero that closes the list.
  EXPECT_FALSE(FontSubIsInstalledFace(installed.data(), reinterpret_cast<const WCHAR*>(u"")));
  EXPECT_FALSE(FontSubIsInstalledFace(nullptr, reinterpret_cast<const WCHAR*>(u"Courier")));
}

TEST(FontSubstitutionTest, SevenGroupTableKeepsTheEvenJapaneseGroups) {
  ASSERT_EQ(FontSubGroupCount(kFaceRules7), 7u);
  ASSERT_EQ(FontSubGroupCount(kFaceRules15), 15u);
  // Groups and faces count from 0, so group 6 is the last of seven and group 7 below is the first
  // one past the end.
  EXPECT_EQ(std::u16string(FontSubGroupFace(kFaceRules7, 1, 1)), u"@平成明朝");
  EXPECT_EQ(std::u16string(FontSubGroupFace(kFaceRules7, 6, 5)), u"Times");
  EXPECT_EQ(FontSubGroupFace(kFaceRules7, 7, 0), nullptr);
}

TEST(FontSubstitutionTest, OutlinePiecesBecomeOperations) {
  POINTFIX first[] = {{0, 0}, {160, 0}, {160, 160}};
  POINTFIX curve[] = {{100, 200}, {50, 250}, {0, 160}};
  POINTFIX four[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  // The first piece gives a move and two lines from its three points. The second gives one curve
  // from three points and then closes the figure.
  const PATHDATA good[] = {{PD_BEGINSUBPATH, 3, first}, {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3, curve}};
  std::vector<BYTE> operations;
  std::vector<POINTFIX> points;
  ASSERT_EQ(GlyphOutlineFromPieces(good, 2, operations, points), 1);
  // Close (5) and end (6) carry no points, so the six operations go with 1 + 2 + 3 = 6 points.
  EXPECT_EQ(operations, (std::vector<BYTE>{1, 2, 2, 4, 5, 6}));
  EXPECT_EQ(points.size(), 6u);
  // A Bézier piece of four points is no whole number of curves.
  const PATHDATA bad[] = {{PD_BEZIERS, 4, four}};
  operations.clear();
  points.clear();
  EXPECT_EQ(GlyphOutlineFromPieces(bad, 1, operations, points), 0);
}

}  // namespace
