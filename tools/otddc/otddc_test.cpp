/*
 * Parses device-data sources, writes them out as a base file with its overlay, and reads the pair
 * back through the record functions to check what each statement became. Other tests run the same
 * path over the sample models, the installed sample printer and the otddc program itself. The last
 * part skips the file system: it builds stores over byte arrays, so that thousands of damaged
 * copies can be tried quickly. Throughout, the base store is set up before the overlay and closed
 * after it, and each record read is released by the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <winspool.h>
#include "pal/base/machine.h"
#include "render/ddd/DddRecord.h"
#include "render/plugin/ModuleState.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otddc/DddDump.h"
#include "tools/otddc/DddSource.h"

namespace {

using namespace Otrender;
namespace fs = std::filesystem;

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// vector rather than an error, so callers check the size before relying on the content.
std::vector<uint8_t> ReadOtddcBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

fs::path SamplePackageFile(const char* name) { return fs::path(ottest::BinaryDir()) / "sample-package" / name; }

TEST(OtddcSourceTest, MistakesAreNamedWithTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"title \"x\"\nbogus 1\n", "2: \"bogus\" is no statement"},
      {"sizes 1 2 3 4\n", "1: a word is missing"},
      {"sizes 1 2 3 4 70000\n", "1: 70000 is too large"},
      {"paper 9 \"A4 1 1 1\n", "1: a text without its closing quote"},
      {"record 18 1\nblock 0g\nend\n", "2: \"0g\" is no hexadecimal byte"},
      {"record 18 1\nu8 1\n", "2: a record without its end"},
      {"sizes 1 1 1 1 1\nlevel 512\n", "2: the level comes before the records"},
      {"option 13 1 \"On\"\n", "1: a word is missing"},
      {"feature 5 1 \"F\"\n", "1: features are of type 3 or 4"},
      {"text ref 0 5 \"x\"\n", "1: \"text\" is no statement"},
      {"paper 9 ref 0 5 \"x\" 1 1 1\n", "1: a reference names a module and a string from 1"},
      {"paper 262 \"Custom\" 1 1 1 code 81 duplex 2\n", "1: duplex 2 needs the two-sided sizes D"},
      {"tray 1 \"Tray 1\" papers 9 feeds 2 1\n", "1: more feed codes than papers"},
      {"tray 1 \"Tray 1\" media 70000\n", "1: 70000 is too large"},
      {"version \"Ver:1.2.3 and a great deal more\"\n", "1: the version text is longer than 24 bytes"},
      {"font 1 \"A\" \"B\" layout\ncodes 32 33 default 0 break 0\nwidths 1\nid \"1\"\nend\n",
       "5: the font has 1 widths for 2 codes"},
      {"font 1 \"A\" \"B\" layout\nmetric tall 3\nend\n", "2: \"tall\" is no font metric"},
      {"font 1 \"A\" \"B\" layout\nid \"12g\"\nend\n", "2: a font id is hexadecimal digits"},
      {"font 1 \"A\" \"B\" layout\nend\n", "2: the font has no id"},
      {"font 1 \"A\" \"B\" layout\nid \"1\"\n", "2: a record without its end"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.source);
    Otrender::DddWriter writer;
    std::string error;
    EXPECT_FALSE(ottools::ParseDddSource(in, writer, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

// The fixture supplies the machine root in which the C: paths of these tests exist. Tests without
// files of that kind use plain TEST instead.
class OtddcTest : public ottest::MachineRootTest {};

TEST_F(OtddcTest, CompiledSourcesReadBack) {
  // The statements cover the cases told apart below: a paper with and without its own two-sided
  // sizes, a tray and a paper type, a feature with two options, a font sent to the overlay, and a
  // record written field by field.
  std::istringstream in(
      "level 1280\nmodule \"otstr.dll\"\nsizes 1 2100 2970 2016 2886\npaper 9 \"A4\" 1 1 1 code 5\n"
      "sizes 2 900 1480 2970 12000\nsizes 3 1480 2100 2970 4200\npaper 262 \"Custom\" 2 2 2 3 code 81 duplex 2\n"
      "tray 3 \"Tray 2\" media 2 papers 9 262 feeds 2 1 duplex 0\npapertype 4 \"Transparency\" duplex 0\n"
      "feature 3 4200 \"TonerSave\" 1 2\noption 13 1 \"Off\" bool 0\noption 13 2 \"On\" bool 1\n"
      "font 1 \"Courier\" \"Courier\" data 0102 cdd\n"
      "record 18 7\nblock 0a0b\nend\n");
  Otrender::DddWriter writer;
  std::string error;
  ASSERT_TRUE(ottools::ParseDddSource(in, writer, error)) << error;
  fs::create_directories(pal::MapPath(W("C:\\Model")));
  // The writer takes a host path without an extension, while the open below uses the Windows path
  // of the same place, so both must name the folder C:\Model and the stem m.
  writer.WriteFiles(pal::MapPath(W("C:\\Model")) + "/m");
  DddStore ddd{}, cdd{};
  ASSERT_EQ(DddOpenDeviceData(W("C:\\Model\\m.ddd"), &ddd, &cdd), kDddOk);
  DddRecord* paper = nullptr;
  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 10, 9, &paper), kDddOk);
  const WORD* first = nullptr;
  const WORD* second = nullptr;
  // The one sizes record 1 serves as A, C and B of this paper. Its first pair is 2100 by 2970 and
  // its second 2016 by 2886, so first[0] is the full width and second[1] the smaller height.
  ASSERT_EQ(DddGetPaperRecords(paper, &first, &second), kDddOk);
  EXPECT_EQ(first[0], 2100);
  EXPECT_EQ(second[1], 2886);
  // The paper code after the name; both sides print unless it says.
  EXPECT_EQ(paper->fields[1].number, 5u);
  // The source line for paper 9 has no duplex word, so the 1 here is the default and not a value
  // that was copied.
  EXPECT_EQ(paper->fields[7].number, 1u);
  DddFreeRecord(&paper, -1);
  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 10, 262, &paper), kDddOk);
  EXPECT_EQ(paper->fields[1].number, 81u);
  EXPECT_EQ(paper->fields[7].number, 2u);
  // Paper 262 lists the sizes 2 2 2 3, giving four pairs. The last one comes from sizes 3, whose
  // words are 1480 2100 2970 4200: first[0] is 1480 and second[1] is 4200.
  ASSERT_EQ(paper->pairCount, 4);
  EXPECT_EQ(paper->pairs[3].first[0], 1480);
  EXPECT_EQ(paper->pairs[3].second[1], 4200);
  DddFreeRecord(&paper, -1);
  // The tray by its number, as the tray table's item finds it.
  const DWORD trayTwo = 3;
  WORD trayType = 0;
  void* found = nullptr;
  // The lookup goes by item key and tray number, not by record type, so the type comes back as a
  // result. It must be checked as 5 before the fields are read as those of a tray.
  ASSERT_EQ(DddGetValue(TRUE, &ddd, &cdd, 0x8002, &trayTwo, &trayType, &found), kDddOk);
  auto* tray = static_cast<DddRecord*>(found);
  EXPECT_EQ(trayType, 5);
  EXPECT_EQ(WString(tray->fields[0].text), W("Tray 2"));
  EXPECT_EQ(tray->fields[2].number, 2u);
  // Papers and feed codes are two parallel lists: paper 9 has feed code 2 and paper 262 has feed
  // code 1. Checking the second paper and the first feed code shows that both kept the source
  // order.
  ASSERT_EQ(tray->fields[3].count, 2);
  EXPECT_EQ(tray->fields[3].elements[1].numbers[0], 262u);
  ASSERT_EQ(tray->fields[4].count, 2);
  EXPECT_EQ(tray->fields[4].elements[0].numbers[0], 2u);
  EXPECT_EQ(tray->fields[5].number, 0u);
  DddFreeRecord(&tray, -1);
  // A paper type by its number, as the paper types' item finds it.
  const DWORD transparency = 4;
  // Paper types share the field layout of trays, which is why the same variables and indexes serve
  // again. This one names no papers, so its list must be present with a count of 0.
  ASSERT_EQ(DddGetValue(TRUE, &ddd, &cdd, 0x8003, &transparency, &trayType, &found), kDddOk);
  tray = static_cast<DddRecord*>(found);
  EXPECT_EQ(trayType, 6);
  EXPECT_EQ(WString(tray->fields[0].text), W("Transparency"));
  EXPECT_EQ(tray->fields[3].count, 0);
  EXPECT_EQ(tray->fields[5].number, 0u);
  DddFreeRecord(&tray, -1);
  // The feature lists the options 1 and 2, and the value 1 must give "On", which is record 2. Were
  // the value taken for a record id, the lookup would return "Off" instead, so this tells an index
  // counted from 0 from an id.
  const DWORD on = 1;
  WORD type = 0;
  void* option = nullptr;
  ASSERT_EQ(DddGetValue(TRUE, &ddd, &cdd, 4200, &on, &type, &option), kDddOk);
  auto* record = static_cast<DddRecord*>(option);
  EXPECT_EQ(WString(record->fields[kDddOptionName].text), W("On"));
  DddFreeRecord(&record, -1);
  DddRecord* font = nullptr;
  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 11, 1, &font), kDddOk);
  // The trailing cdd word on the font line must have moved the record to the overlay, yet the
  // search finds it through the same call as the base records.
  EXPECT_NE(font->location, kDddLocationBase);
  EXPECT_EQ(font->fields[kDddFontData].dataSize, 2u);
  DddFreeRecord(&font, -1);
  DddCloseStore(&cdd);
  DddCloseStore(&ddd);
}

// The sample models' resident fonts: each type-11 record's font data is laid
// out as the engine's font table reads it, the fixed fields at their
// offsets and the texts and tables through offsets counted from byte 6.
TEST_F(OtddcTest, SampleFontDataIsLaidOutForTheFontTable) {
  std::ifstream source(fs::path(ottest::SourceDir()) / "samples" / "ddd" / "otmf4500.ddds");
  Otrender::DddWriter writer;
  std::string error;
  ASSERT_TRUE(ottools::ParseDddSource(source, writer, error)) << error;
  fs::create_directories(pal::MapPath(W("C:\\Fonts")));
  writer.WriteFiles(pal::MapPath(W("C:\\Fonts")) + "/m");
  DddStore ddd{}, cdd{};
  ASSERT_EQ(DddOpenDeviceData(W("C:\\Fonts\\m.ddd"), &ddd, &cdd), kDddOk);
  struct Expected {
    WORD id;
    const char* face;
    const char* fontId;
    WORD widthOfA;  // 0: a fixed pitch without a width table
    WORD maximum;
  };
  for (const Expected& e : {Expected{1, "Courier", "0001", 0, 600}, Expected{2, "Arial", "0002", 667, 1015},
                            Expected{3, "Times New Roman", "0003", 722, 1000}}) {
    SCOPED_TRACE(e.face);
    DddRecord* font = nullptr;
    ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 11, e.id, &font), kDddOk);
    const DddField& field = font->fields[kDddFontData];
    // The bytes are copied out first because field refers into the record, which is freed on the
    // next line.
    const std::vector<uint8_t> data(field.data, field.data + field.dataSize);
    DddFreeRecord(&font, -1);
    // The highest fixed field read below starts at 79 and takes four bytes, so this one check
    // covers all the fixed offsets. Tables reached through an offset need checks of their own.
    ASSERT_GE(data.size(), 87u);
    // Numbers are stored low byte first at offsets that need not be aligned, so they are put
    // together byte by byte: 9B 02 reads as 0x029B, or 667.
    auto u16 = [&data](size_t at) { return static_cast<WORD>(data[at] | data[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<DWORD>(u16(at) | u16(at + 2) << 16); };
    // Follows the offset stored at the given field. The 6 is added because stored offsets count
    // from byte 6 of the data, while the vector counts from 0.
    auto text = [&](size_t field) {
      const size_t at = u32(field) + 6;
      EXPECT_LT(at, data.size());
      return std::string(reinterpret_cast<const char*>(data.data() + at));
    };
    EXPECT_EQ(text(45), e.face);
    EXPECT_EQ(text(79), e.fontId);
    EXPECT_EQ(u16(23), 400);     // weight
    EXPECT_EQ(data[25], 0);      // ANSI
    EXPECT_EQ(data[35], 32);     // first code
    EXPECT_EQ(data[36], 255);    // last code
    EXPECT_EQ(u16(33), e.maximum);
    // The descender (B - A + 1000) and the line gap (C - B) are a font's.
    EXPECT_GT(u16(16) + 1000, u16(14));
    // Equality is allowed here, since a font may have a line gap of 0.
    EXPECT_GE(u16(18), u16(16));
    const size_t metrics = u32(59) + 6;
    ASSERT_LE(metrics + 52, data.size());
    EXPECT_GT(data[metrics + 14] | data[metrics + 15] << 8, 0);  // capital height
    if (e.widthOfA == 0) {
      // An offset of 0 stands for a missing table, so it must be tested before 6 is added and the
      // result used as a position.
      EXPECT_EQ(u32(63), 0u);
    } else {
      const size_t widths = u32(63) + 6;
      // The codes 32 to 255 make 224 widths of two bytes each, or 448 bytes. The letter A is code
      // 65, so its width is entry 33, at byte 66 of the table.
      ASSERT_LE(widths + 2 * 224, data.size());
      EXPECT_EQ(u16(widths + 2 * ('A' - 32)), e.widthOfA);
    }
  }
  DddCloseStore(&cdd);
  DddCloseStore(&ddd);
}

// The installed sample printer's device data, dumped as a new user would:
// papers, fonts and options with their texts from the string module.
TEST_F(OtddcTest, TheInstalledSampleDumpsWithItsTexts) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Dump")), ERROR_SUCCESS);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(W("Dump")), &printer, nullptr));
  DWORD needed = 0;
  // This first call has no buffer and is expected to fail; it only fills in the size that the
  // second call needs.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed));
  ClosePrinter(printer);
  // The strings of the structure lie in the same buffer, so info must stay alive and unchanged as
  // long as driver is used.
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  WString ddd;
  // The dependent files are strings laid end to end, closed by an empty one. Each step passes the
  // text and its terminating zero.
  for (const WCHAR* file = driver->pDependentFiles; *file != 0; file += WString(file).size() + 1)
    if (WString(file).ends_with(W(".ddd"))) ddd = file;
  ASSERT_FALSE(ddd.empty()) << "the sample driver lists its device data";
  HMODULE plugin = LoadLibraryW(driver->pDriverPath);
  ASSERT_NE(plugin, nullptr);
  // The engine looks for string modules beside the attached module, so the dump can resolve its
  // texts only between this call and the detach. The detach comes before FreeLibrary, so that no
  // freed module stays attached.
  AttachModule(plugin);
  std::ostringstream out;
  std::string error;
  const bool dumped = ottools::DumpDeviceData(ddd.c_str(), out, error);
  AttachModule(nullptr);
  FreeLibrary(plugin);
  ASSERT_TRUE(dumped) << error;
  const std::string text = out.str();
  for (const char* expected :
       {"device \"OT MultiOffice 4500\"", "module 1 \"otstr.dll\"", "paper 10 9: \"A4 (210 x 297 mm)\"",
        "sizes 2100x2970/2016x2886", "paper 10 262: \"Custom size\"", "font 11 1: \"Courier\"",
        "font 11 3 cdd: \"Times New Roman\"", "option 14 4: \"Bypass tray\"", "feature 4 263: \"Tray &selection\"",
        "option 13 3: \"A4\"", "string \"A4\"", "bool 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(OtddcTest, TheProgramCompilesAndDumps) {
  const fs::path work = fs::path(m_root.Path()) / "work";
  fs::create_directories(work);
  const std::string errors = (work / "err.txt").string();
  const std::string program = ottest::ShellQuote((fs::path(ottest::BinaryDir()) / "bin" / "otddc").string());
  const std::string source = ottest::ShellQuote((fs::path(ottest::SourceDir()) / "samples" / "ddd" / "otlp3200.ddds").string());
  const std::string model = ottest::ShellQuote((work / "model.ddd").string());
  ottest::ProgramResult compiled = ottest::RunProgram(program + " compile " + source + " -o " + model, errors);
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_TRUE(fs::exists(work / "model.cdd"));
  ottest::ProgramResult dumped = ottest::RunProgram(program + " dump " + model, errors);
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  // No string module beside it: references show their stored fillers.
  EXPECT_NE(dumped.out.find("paper 10 9: \"A4\""), std::string::npos) << dumped.out;
  ottest::ProgramResult wrong =
      ottest::RunProgram(program + " compile " + source + " -o " + ottest::ShellQuote((work / "m.txt").string()), errors);
  // The output name is checked before the source is opened, and a wrong extension counts as a
  // usage error, status 2. The missing overlay below is a failure of the work itself, status 1.
  EXPECT_EQ(wrong.status, 2);
  fs::remove(work / "model.cdd");
  ottest::ProgramResult alone = ottest::RunProgram(program + " dump " + model, errors);
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.err.find("overlay"), std::string::npos) << alone.err;
}

// A store over bytes in memory, as DddOpenStore would leave it.
bool OtddcStoreOver(const std::vector<uint8_t>& bytes, DddStore* store, DddStore* base) {
  *store = DddStore{};
  store->base = base;
  if (base != nullptr) {
    // An overlay borrows the cache of its base and does not become its owner, so the base has to
    // be built first and closed last.
    store->cache = base->cache;
  } else {
    store->cache = static_cast<DddCache*>(GlobalAlloc(GPTR, sizeof(DddCache)));
    store->cache->referencesUsable = 0;  // no module in this test's process
    store->cacheOwner = 1;
  }
  // An empty input still gets one byte, so that copy is a real pointer, while size keeps the true
  // length of 0.
  store->copy = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes.empty() ? 1 : bytes.size()));
  std::memcpy(store->copy, bytes.data(), bytes.size());
  store->size = static_cast<DWORD>(bytes.size());
  store->open = 1;
  store->openMarker = store->copy;
  store->storeType = kDddStoreDeviceData;
  // On false the store still holds its copy and, for a base, its cache, so callers close it
  // whether or not the header was accepted.
  return DddLoadHeaderInfo(store) == kDddOk;
}

// Every record of every type read and freed; the count of those that read.
int OtddcReadAll(DddStore* ddd, DddStore* cdd) {
  int read = 0;
  for (WORD type : kDddDirectoryOrder) {
    WORD count = 0;
    if (DddCountRecords(ddd, type, &count) != kDddOk) continue;
    // Record indexes start at 1. The cap of 200 matters for damaged headers, where a changed count
    // could be as high as 65535 and would be walked on each of thousands of passes.
    for (WORD index = 1; index <= count && index <= 200; ++index) {
      DddRecord* record = nullptr;
      const WORD result = DddReadRecordByIndex(TRUE, ddd, cdd, type, index, &record);
      EXPECT_TRUE(result == kDddOk || result == kDddBad || result == kDddNotFound) << result;
      if (result == kDddOk) {
        ++read;
        DddFreeRecord(&record, -1);
      } else {
        // A failed read must leave the pointer null, since the loop frees nothing in that case and
        // a partly built record would leak.
        EXPECT_EQ(record, nullptr);
      }
    }
  }
  for (WORD key = 0; key < kDddItemEnd; ++key) {
    WCHAR* text = nullptr;
    if (DddGetItemText(ddd, key, 0, &text) == kDddOk) GlobalFree(text);
  }
  return read;
}

// Damaged copies of the sample device data: every prefix and every single
// changed byte reads a record or fails it, never outside the copy (the
// sanitiser builds watch the reads).
TEST(OtddcDamageTest, PrefixesAndChangedBytesOfTheSample) {
  // The smallest model: every byte of it costs a full read.
  const std::vector<uint8_t> ddd = ReadOtddcBytes(SamplePackageFile("otlp3200.ddd"));
  const std::vector<uint8_t> cdd = ReadOtddcBytes(SamplePackageFile("otlp3200.cdd"));
  ASSERT_GT(ddd.size(), 234u);
  ASSERT_GT(cdd.size(), 234u);
  DddStore base{}, overlay{};
  ASSERT_TRUE(OtddcStoreOver(ddd, &base, nullptr));
  ASSERT_TRUE(OtddcStoreOver(cdd, &overlay, &base));
  const int whole = OtddcReadAll(&base, &overlay);
  // This shows that the in-memory stores really reach the records; without it, the damage loop
  // could pass by failing at every header. The number follows the sample and changes when its
  // records do.
  EXPECT_EQ(whole, 30);  // every record of the undamaged pair
  DddCloseStore(&overlay);
  DddCloseStore(&base);

  for (int which = 0; which < 2; ++which) {
    const std::vector<uint8_t>& original = which == 0 ? ddd : cdd;
    // The same counter is the length of the prefix and the index of the changed byte. At the full
    // size the prefix is the whole file, but there is no byte left to change, so that half is
    // skipped.
    for (size_t cut = 0; cut <= original.size(); ++cut) {
      for (int change = 0; change < 2; ++change) {
        std::vector<uint8_t> damaged = original;
        if (change == 0) {
          damaged.resize(cut);
        } else {
          if (cut == original.size()) continue;
          // The mask is not zero, so the byte differs from the original whatever its value was.
          damaged[cut] = static_cast<uint8_t>(damaged[cut] ^ 0xA5);
        }
        // Both stores are built anew for each case, the partner from its undamaged bytes, because
        // the closes at the end of the loop release them.
        const bool header = which == 0 ? OtddcStoreOver(damaged, &base, nullptr) : OtddcStoreOver(ddd, &base, nullptr);
        const bool overlayHeader =
            which == 1 ? OtddcStoreOver(damaged, &overlay, &base) : OtddcStoreOver(cdd, &overlay, &base);
        // Records are read only when both headers loaded; a rejected header is a valid outcome,
        // and the stores are closed either way.
        if (header && overlayHeader) OtddcReadAll(&base, &overlay);
        DddCloseStore(&overlay);
        DddCloseStore(&base);
      }
    }
  }
}

}  // namespace
