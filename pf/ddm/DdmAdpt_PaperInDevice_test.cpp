/*
 * Checks how the tray paper items are read and written, with an in-memory device model in place of
 * a real device. One table holds the expected behaviour: each row changes a few options of a fresh
 * fixture, sends one read or write through the adapter list, and compares the result with the
 * value returned or the options written. The fixture registers an adapter whose forms come from a
 * vector the test can replace, so form lookups need no real forms source. The remaining tests
 * cover the order of the ids, the separation of a given devmode from the current settings, and
 * adapters made by the item catalogue, where an item defined by the description takes precedence.
 */
#include "pf/ddm/DdmAdpt_PaperInDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otpf;
using Strings = std::vector<std::string>;

// Item ids as the device numbers them, written out here rather than taken
// from the adapter's table.
WORD Id(WORD first, WORD second, int slot) {
  // Slots 1 to 15 count up from the first base and slots 16 to 20 from the second, so size slot 15
  // is 0x1801 + 14 = 0x180F and size slot 17 is 0x184C + 1 = 0x184D. The slot is not range
  // checked: direction slot 0 would give 0x180F, which is the size of slot 15.
  return static_cast<WORD>(slot <= 15 ? first + slot - 1 : second + slot - 16);
}
WORD SizeId(int slot) { return Id(0x1801, 0x184C, slot); }
WORD DirectionId(int slot) { return Id(0x1810, 0x185B, slot); }
WORD TypeId(int slot) { return Id(0x181F, 0x186A, slot); }
WORD WidthId(int slot) { return Id(0x182E, 0x1879, slot); }
WORD LengthId(int slot) { return Id(0x183D, 0x1888, slot); }
// The two colour ranges join: slot 15 is 0x18A5 and slot 16 is 0x18A6. Slot 20 is 0x18AA, the
// highest id of the table, which is why a case below uses 0x18AB as the first id above it.
WORD ColorId(int slot) { return Id(0x1897, 0x18A6, slot); }

// Width and length are in micrometres, the unit of the tray width and length options, so 210000 is
// 210 mm. The items themselves count in tenths of a millimetre.
PaperFormRecord Form(DWORD kind, const std::string& key, DWORD width, DWORD length) {
  PaperFormRecord form;
  form.kind = kind;
  form.key = key;
  form.width = width;
  form.length = length;
  return form;
}

// Twenty-five forms of sizes that match no tray below, common ones except
// position 12, which is a local form.
std::vector<PaperFormRecord> ManyForms() {
  std::vector<PaperFormRecord> forms;
  // The position in this list decides the size code, so the order matters. Positions 0 to 4 are
  // 262 to 266 and positions 5 to 19 are 287 to 301; position 7 is therefore 287 + 2 = 289.
  // Positions 20 to 24 are there to go past the twentieth form, where a read gives 275.
  for (DWORD i = 0; i < 25; ++i) {
    // The local form shows that reading and writing differ. Writing 294 selects position 5 + (294
    // - 287) = 12 and stores "OTL_12", but reading a tray set to "OTL_12" gives 275 and not 294.
    const bool local = i == 12;
    forms.push_back(Form(local ? kLocalFormKind : kCommonFormKind, (local ? "OTL_" : "OTC_") + std::to_string(i),
                         100000 + i * 1000, 150000 + i * 1000));
  }
  return forms;
}

// The same with a landscape 297 x 210 mm form at position 9 and a
// 210.5 x 297 mm one after it (both within 1 mm of 210 x 297.5 mm).
std::vector<PaperFormRecord> FormsWithA4() {
  std::vector<PaperFormRecord> forms = ManyForms();
  // Stored landscape so that a match needs the sides compared smaller with smaller. It also comes
  // before the closer form: a tray of 211000 x 297000 is 1000 off this one and 500 off the next,
  // and "OTC_9" is still expected, so the first form within the limit wins, not the nearest. At
  // 211600 the differences are 1600 and 1100, both over 1000, and a "*Size:" text is written
  // instead.
  forms[9] = Form(kCommonFormKind, "OTC_9", 297000, 210000);
  forms[10] = Form(kCommonFormKind, "OTC_10", 210500, 297000);
  return forms;
}

// Short enough that a valid form code can point past the end. Code 264 is position 2 and stores
// "OTC_2"; code 266 is position 4, which does not exist here, and the write returns S_OK without
// storing anything.
std::vector<PaperFormRecord> FewForms() {
  return {Form(kCommonFormKind, "OTC_0", 100000, 150000), Form(kLocalFormKind, "OTL_1", 110000, 160000),
          Form(kCommonFormKind, "OTC_2", 120000, 170000)};
}

// The adapter with the forms list of the fixture.
class FormsDouble : public CDdmAdpt_PaperInDevice {
 public:
  FormsDouble(IDeviceModelMgr* manager, const std::vector<PaperFormRecord>* forms)
      : CDdmAdpt_PaperInDevice(manager), m_forms(forms) {}
  // Counts the calls of LoadForms over the adapter's whole life and is never reset, so a test can
  // show that a lookup did not need the forms.
  int loads = 0;

 protected:
  bool LoadForms(std::vector<PaperFormRecord>& forms) override {
    ++loads;
    // Appends to what the caller passes in and does not clear it first. The vector is read again
    // at each call, so forms changed by the test after the adapter was made are seen.
    forms.insert(forms.end(), m_forms->begin(), m_forms->end());
    return true;
  }

 private:
  // Not owned. It points at the fixture's vector, which has to stay at the same address and be
  // alive whenever the forms are loaded; assigning new contents to that vector is fine.
  const std::vector<PaperFormRecord>* m_forms;
};

// A device with four trays, the tray features of slots 1 to 8 filled, and
// no high-capacity feeder.
struct TrayFixture {
  TrayFixture() {
    model.items = &list;
    auto adapter = std::make_unique<FormsDouble>(&model, &forms);
    // The raw pointer has to be taken before the move below, because the unique_ptr is empty
    // afterwards. It lets tests call the adapter directly and read its load counter while the list
    // holds it.
    paper = adapter.get();
    list.Register(std::move(adapter));
    model.AddFeature("TrayComposition", {"4Tray", "1Tray", "2Tray", "3Tray", "4TrayHC"});
    // Names with a map read as that number. The "OTC_" names have no map and are resolved by their
    // position among the forms, while "Banner" has neither a map nor a form and reads 275. A name
    // outside this list, such as "Roll", reads 273 when the tray is present and 0 when it is
    // absent.
    model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3", "Letter", "OTC_2", "OTC_4", "OTC_5", "OTC_7",
                                         "OTC_19", "OTC_20", "OTC_22",
                                         "OTL_12", "Banner"});
    // This option is skipped when a written size code is looked up: writing 77 must fail with
    // E_FAIL rather than store "SameAsPaperSize" in a tray.
    Map("OutputPaperSize", "SameAsPaperSize", "77");
    // The map is given in hexadecimal here and in decimal for the next sizes, so both notations
    // have to be parsed; a tray holding "A4" reads 9.
    Map("OutputPaperSize", "A4", "0x9");
    Map("OutputPaperSize", "A3", "8");
    Map("OutputPaperSize", "Letter", "1");
    // "NoMap" is listed but gets no map, which is a different case from a type outside the list:
    // reading "NoMap" fails with E_FAIL, while an unlisted type succeeds with 28.
    model.AddFeature("PaperType", {"Plain", "Recycled", "Thick1", "NoMap"});
    Map("PaperType", "Plain", "0");
    Map("PaperType", "Recycled", "1");
    Map("PaperType", "Thick1", "2");
    // Only writes fall back to this list. Writing 40 stores "Film", yet reading a tray set to
    // "Film" gives 28, because reads look in "PaperType" alone. "Recycled" has 1 there and 5 here,
    // so a read of 1 shows which list was used.
    model.AddFeature("BypassPaperType", {"Plain", "Recycled", "Film"});
    Map("BypassPaperType", "Plain", "0");
    Map("BypassPaperType", "Recycled", "5");
    Map("BypassPaperType", "Film", "40");
    model.AddFeature("PaperColor", {"White", "Blue", "Pink"});
    Map("PaperColor", "White", "1");
    Map("PaperColor", "Blue", "2");
    Map("PaperColor", "Pink", "3");
    for (int tray = 1; tray <= 8; ++tray) {
      const std::string n = std::to_string(tray);
      model.options["PaperSize_Tray" + n] = "A4";
      // The number for a direction depends on "pfsst_FeedDirection", which the fixture leaves
      // unset. With "FB", SEF is 1 and LEF is 2; with another value or none they change places, so
      // this default reads 2. A direction that is neither reads 0, and writing an unknown number
      // such as 7 stores "*Undefined".
      model.options["PaperDirection_Tray" + n] = "SEF";
      model.options["PaperType_Tray" + n] = "Plain";
      // Items carry a hundredth of the option's number: 210000 reads 2100, and writing 1480 stores
      // 148000. A width or length write also rewrites the tray's size when that is a "*Size:"
      // text, but leaves a named size alone.
      model.options["PaperWidth_Tray" + n] = "210000";
      model.options["PaperLength_Tray" + n] = "297000";
      model.options["PaperColor_Tray" + n] = "White";
    }
  }
  void Map(const std::string& feature, const std::string& option, const std::string& map) {
    // Replaces the option's map with a single entry, so a second call for the same option
    // overrides the first.
    model.optionAttributes[{feature, option, "*DdmMap:"}] = {map};
  }

  // Declared before the list so that it is destroyed after it; the registered adapter was
  // constructed with a pointer to this model.
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
  std::vector<PaperFormRecord> forms = ManyForms();
  FormsDouble* paper = nullptr;
};

// A value no case expects from a successful lookup. If it is still there after a read, the adapter
// did not touch the output, which the result alone does not tell: a failed size read leaves it and
// returns S_OK, a failed direction read leaves it with E_FAIL, and a failed type read sets 28 with
// E_FAIL.
constexpr LONG kUnread = -12345;

enum class FormsList { kMany, kWithA4, kFew };

// One read or write of an item: the options that differ from the fixture's
// (an empty option text removes the feature), the "HCFTray" options (none:
// no list), then the expected result and value (reads) or the writes made
// ("feature=option", in order).
struct TrayCase {
  const char* what;
  std::map<std::string, std::string> options;
  Strings feeders;
  FormsList formsList;
  bool write;
  WORD id;
  LONG value;  // written, or expected after a read
  HRESULT result;
  // Compared whole and in order, so an empty list asserts that nothing was stored. A write can be
  // accepted and store nothing, as for slot 9, which has no feature, or for size code 0.
  Strings writes;
};

// The list offered sets the feeder level and the selected option sets the swap. "HCF2" exchanges
// slots 7 and 17; "HCF2A3" exchanges 7 with 18 and 11 with 19; "HCF1A3" exchanges 7 with 16. After
// an exchange slot 7 stands for a slot without features, so it reads 0 and its writes store
// nothing.
const Strings kHcf2 = {"None", "HCF1", "HCF2"};
const Strings kHcf2A3 = {"None", "HCF1", "HCF2A3"};
// Without a second feeder tray on offer the level is 1, so an unknown size in slot 7 still reads
// 273, but in slot 11 it reads 0 because tray 8 counts as absent.
const Strings kHcf1 = {"None", "HCF1"};
const Strings kHcf1A3 = {"None", "HCF1A3"};
constexpr auto M = FormsList::kMany;
// This names a forms list; the "A4" in the quoted strings of the table is a paper size option.
constexpr auto A4 = FormsList::kWithA4;
constexpr auto F = FormsList::kFew;

// Rows that give no "TrayComposition" run on the fixture's four-tray setting, where trays 5 and 6
// are hidden; "4TrayHC" hides 3 and 4 instead. A hidden tray reads size 273 and width or length 0
// whatever its options hold, but hiding applies to reads only: a write to tray 3 under "4TrayHC"
// is still stored.
const TrayCase kTrayCases[] = {
    // The tray composition hides trays 3 and 4 or 5 and 6.
    {"4TrayHC: tray 3 undefined", {{"TrayComposition", "4TrayHC"}}, {}, M, false, SizeId(3), 273, S_OK, {}},
    {"4TrayHC: tray 3 width 0", {{"TrayComposition", "4TrayHC"}}, {}, M, false, WidthId(3), 0, S_OK, {}},
    {"4TrayHC: tray 4 length 0", {{"TrayComposition", "4TrayHC"}}, {}, M, false, LengthId(4), 0, S_OK, {}},
    {"4TrayHC: tray 5 read", {{"TrayComposition", "4TrayHC"}, {"PaperSize_Tray5", "A3"}}, {}, M, false, SizeId(5), 8,
     S_OK, {}},
    {"4TrayHC: tray 6 width read", {{"TrayComposition", "4TrayHC"}}, {}, M, false, WidthId(6), 2100, S_OK, {}},
    {"4Tray: tray 3 read", {}, {}, M, false, SizeId(3), 9, S_OK, {}},
    {"4Tray: tray 5 undefined", {{"PaperSize_Tray5", "A3"}}, {}, M, false, SizeId(5), 273, S_OK, {}},
    {"4Tray: tray 6 length 0", {}, {}, M, false, LengthId(6), 0, S_OK, {}},
    {"4TrayHC does not change writes", {{"TrayComposition", "4TrayHC"}}, {}, M, true, SizeId(3), 8, S_OK,
     {"PaperSize_Tray3=A3"}},
    // The feeder swaps.
    {"HCF2: slot 17 reads tray 7", {{"HCFTray", "HCF2"}, {"PaperSize_Tray7", "Letter"}}, kHcf2, M, false, SizeId(17),
     1, S_OK, {}},
    {"HCF2: slot 7 reads slot 17", {{"HCFTray", "HCF2"}}, kHcf2, M, false, SizeId(7), 0, S_OK, {}},
    {"HCF2: slot 17 width", {{"HCFTray", "HCF2"}, {"PaperWidth_Tray7", "148000"}}, kHcf2, M, false, WidthId(17), 1480,
     S_OK, {}},
    {"HCF2: slot 17 colour", {{"HCFTray", "HCF2"}, {"PaperColor_Tray7", "Pink"}}, kHcf2, M, false, ColorId(17), 3,
     S_OK, {}},
    {"HCF1A3: slot 16 reads tray 7", {{"HCFTray", "HCF1A3"}, {"PaperType_Tray7", "Thick1"}}, kHcf1A3, M, false,
     TypeId(16), 2, S_OK, {}},
    {"HCF2A3: slot 19 reads tray 8", {{"HCFTray", "HCF2A3"}, {"PaperSize_Tray8", "Letter"}}, kHcf2A3, M, false,
     SizeId(19), 1, S_OK, {}},
    {"HCF2A3: slot 18 reads tray 7", {{"HCFTray", "HCF2A3"}, {"PaperDirection_Tray7", "LEF"}}, kHcf2A3, M, false,
     DirectionId(18), 1, S_OK, {}},
    {"HCF2A3: slot 11 reads slot 19", {{"HCFTray", "HCF2A3"}}, kHcf2A3, M, false, SizeId(11), 0, S_OK, {}},
    {"level 2: tray 8 present", {{"HCFTray", "HCF2A3"}, {"PaperSize_Tray8", "Roll"}}, kHcf2A3, M, false, SizeId(19),
     273, S_OK, {}},
    {"level 2: slot 8 absent", {{"HCFTray", "HCF2A3"}}, kHcf2A3, M, false, SizeId(8), 0, S_OK, {}},
    {"level 2: slot 10 absent", {{"HCFTray", "HCF2A3"}}, kHcf2A3, M, false, WidthId(10), 0, S_OK, {}},
    {"level 1: tray 8 absent", {{"HCFTray", "None"}, {"PaperSize_Tray8", "Roll"}}, kHcf1, M, false, SizeId(11), 0,
     S_OK, {}},
    {"level 1: tray 7 present", {{"HCFTray", "None"}, {"PaperSize_Tray7", "Roll"}}, kHcf1, M, false, SizeId(7), 273,
     S_OK, {}},
    {"level 0: tray 7 absent", {{"PaperSize_Tray7", "Roll"}}, {}, M, false, SizeId(7), 0, S_OK, {}},
    {"level 0: tray 1 present", {{"PaperSize_Tray1", "*Undefined"}}, {}, M, false, SizeId(1), 273, S_OK, {}},
    {"level 0: no swap even with an option", {{"HCFTray", "HCF2"}, {"PaperSize_Tray7", "A3"}}, {}, M, false,
     SizeId(7), 8, S_OK, {}},
    {"HCF2: slot 17 writes tray 7", {{"HCFTray", "HCF2"}}, kHcf2, M, true, SizeId(17), 8, S_OK,
     {"PaperSize_Tray7=A3"}},
    {"HCF2: slot 7 writes nothing", {{"HCFTray", "HCF2"}}, kHcf2, M, true, SizeId(7), 8, S_OK, {}},
    {"HCF2A3: slot 19 writes tray 8", {{"HCFTray", "HCF2A3"}}, kHcf2A3, M, true, ColorId(19), 2, S_OK,
     {"PaperColor_Tray8=Blue"}},
    {"HCF1A3: slot 16 writes tray 7", {{"HCFTray", "HCF1A3"}}, kHcf1A3, M, true, TypeId(16), 1, S_OK,
     {"PaperType_Tray7=Recycled"}},
    {"slot 11 without a feeder is tray 8", {}, {}, M, true, SizeId(11), 1, S_OK, {"PaperSize_Tray8=Letter"}},
    {"slot 9 has no feature", {}, {}, M, true, WidthId(9), 100, S_OK, {}},
    // Form positions.
    {"form 7 reads 289", {{"PaperSize_Tray1", "OTC_7"}}, {}, M, false, SizeId(1), 289, S_OK, {}},
    {"form 2 reads 264", {{"PaperSize_Tray1", "OTC_2"}}, {}, M, false, SizeId(1), 264, S_OK, {}},
    {"form 4 reads 266", {{"PaperSize_Tray1", "OTC_4"}}, {}, M, false, SizeId(1), 266, S_OK, {}},
    {"form 5 reads 287", {{"PaperSize_Tray1", "OTC_5"}}, {}, M, false, SizeId(1), 287, S_OK, {}},
    {"form 19 reads 301", {{"PaperSize_Tray1", "OTC_19"}}, {}, M, false, SizeId(1), 301, S_OK, {}},
    {"form 20 reads 275", {{"PaperSize_Tray1", "OTC_20"}}, {}, M, false, SizeId(1), 275, S_OK, {}},
    {"form 22 reads 275", {{"PaperSize_Tray1", "OTC_22"}}, {}, M, false, SizeId(1), 275, S_OK, {}},
    {"a local form reads 275", {{"PaperSize_Tray1", "OTL_12"}}, {}, M, false, SizeId(1), 275, S_OK, {}},
    {"an unmapped output size reads 275", {{"PaperSize_Tray1", "Banner"}}, {}, M, false, SizeId(1), 275, S_OK, {}},
    {"write 289", {}, {}, M, true, SizeId(1), 289, S_OK, {"PaperSize_Tray1=OTC_7"}},
    {"write 262", {}, {}, M, true, SizeId(1), 262, S_OK, {"PaperSize_Tray1=OTC_0"}},
    {"write 266", {}, {}, M, true, SizeId(1), 266, S_OK, {"PaperSize_Tray1=OTC_4"}},
    {"write 287", {}, {}, M, true, SizeId(1), 287, S_OK, {"PaperSize_Tray1=OTC_5"}},
    {"write 294, a local form", {}, {}, M, true, SizeId(1), 294, S_OK, {"PaperSize_Tray1=OTL_12"}},
    {"write 301", {}, {}, M, true, SizeId(1), 301, S_OK, {"PaperSize_Tray1=OTC_19"}},
    {"write 266 with three forms", {}, {}, F, true, SizeId(1), 266, S_OK, {}},
    {"write 264 with three forms", {}, {}, F, true, SizeId(1), 264, S_OK, {"PaperSize_Tray1=OTC_2"}},
    // Custom sizes.
    {"*Size: reads 275", {{"PaperSize_Tray2", "*Size:210000,297000"}}, {}, M, false, SizeId(2), 275, S_OK, {}},
    {"its width reads the feature", {{"PaperSize_Tray2", "*Size:210000,297000"}, {"PaperWidth_Tray2", "148000"}}, {},
     M, false, WidthId(2), 1480, S_OK, {}},
    {"275 picks a form within 1 mm",
     {{"PaperWidth_Tray2", "210000"}, {"PaperLength_Tray2", "297500"}},
     {},
     A4,
     true,
     SizeId(2),
     275,
     S_OK,
     {"PaperSize_Tray2=OTC_9"}},
    {"275 without a form",
     {{"PaperWidth_Tray2", "210000"}, {"PaperLength_Tray2", "297500"}},
     {},
     M,
     true,
     SizeId(2),
     275,
     S_OK,
     {"PaperSize_Tray2=*Size:210000,297500"}},
    {"275 writes the smaller first",
     {{"PaperWidth_Tray2", "297500"}, {"PaperLength_Tray2", "210000"}},
     {},
     M,
     true,
     SizeId(2),
     275,
     S_OK,
     {"PaperSize_Tray2=*Size:210000,297500"}},
    {"275 exactly 1 mm off",
     {{"PaperWidth_Tray2", "211000"}, {"PaperLength_Tray2", "297000"}},
     {},
     A4,
     true,
     SizeId(2),
     275,
     S_OK,
     {"PaperSize_Tray2=OTC_9"}},
    {"275 just outside 1 mm",
     {{"PaperWidth_Tray2", "211600"}, {"PaperLength_Tray2", "297000"}},
     {},
     A4,
     true,
     SizeId(2),
     275,
     S_OK,
     {"PaperSize_Tray2=*Size:211600,297000"}},
    {"a width write rewrites the size",
     {{"PaperSize_Tray2", "*Size:210000,297000"}},
     {},
     M,
     true,
     WidthId(2),
     1480,
     S_OK,
     {"PaperWidth_Tray2=148000", "PaperSize_Tray2=*Size:148000,297000"}},
    {"a length write can pick a form",
     {{"PaperSize_Tray2", "*Size:210000,250000"}},
     {},
     A4,
     true,
     LengthId(2),
     2970,
     S_OK,
     {"PaperLength_Tray2=297000", "PaperSize_Tray2=OTC_9"}},
    {"a width write keeps a named size", {}, {}, M, true, WidthId(2), 1480, S_OK, {"PaperWidth_Tray2=148000"}},
    {"a swapped width write rewrites its own tray",
     {{"HCFTray", "HCF2"}, {"PaperSize_Tray7", "*Size:100000,200000"}, {"PaperLength_Tray7", "200000"}},
     kHcf2,
     M,
     true,
     WidthId(17),
     1200,
     S_OK,
     {"PaperWidth_Tray7=120000", "PaperSize_Tray7=*Size:120000,200000"}},
    // Other size codes.
    {"write 273", {}, {}, M, true, SizeId(4), 273, S_OK, {"PaperSize_Tray4=*Undefined"}},
    {"write 0", {}, {}, M, true, SizeId(4), 0, S_OK, {}},
    {"write a map", {}, {}, M, true, SizeId(4), 9, S_OK, {"PaperSize_Tray4=A4"}},
    {"the same-as-paper map is no size", {}, {}, M, true, SizeId(4), 77, E_FAIL, {}},
    {"an unmapped code", {}, {}, M, true, SizeId(4), 4242, E_FAIL, {}},
    {"a failed size read", {{"PaperSize_Tray1", ""}}, {}, M, false, SizeId(1), kUnread, S_OK, {}},
    // Feed direction.
    {"FB: LEF reads 2", {{"pfsst_FeedDirection", "FB"}, {"PaperDirection_Tray1", "LEF"}}, {}, M, false,
     DirectionId(1), 2, S_OK, {}},
    {"FB: SEF reads 1", {{"pfsst_FeedDirection", "FB"}}, {}, M, false, DirectionId(1), 1, S_OK, {}},
    {"no FB: LEF reads 1", {{"pfsst_FeedDirection", "Normal"}, {"PaperDirection_Tray1", "LEF"}}, {}, M, false,
     DirectionId(1), 1, S_OK, {}},
    {"unreadable switch: SEF reads 2", {}, {}, M, false, DirectionId(1), 2, S_OK, {}},
    {"another direction reads 0", {{"PaperDirection_Tray1", "*Undefined"}}, {}, M, false, DirectionId(1), 0, S_OK, {}},
    {"a failed direction read", {{"PaperDirection_Tray1", ""}}, {}, M, false, DirectionId(1), kUnread, E_FAIL, {}},
    {"FB: write 2", {{"pfsst_FeedDirection", "FB"}}, {}, M, true, DirectionId(1), 2, S_OK,
     {"PaperDirection_Tray1=LEF"}},
    {"no FB: write 2", {}, {}, M, true, DirectionId(1), 2, S_OK, {"PaperDirection_Tray1=SEF"}},
    {"no FB: write 1", {}, {}, M, true, DirectionId(1), 1, S_OK, {"PaperDirection_Tray1=LEF"}},
    {"write another direction", {}, {}, M, true, DirectionId(1), 7, S_OK, {"PaperDirection_Tray1=*Undefined"}},
    // Paper type and colour.
    {"a type reads its map", {{"PaperType_Tray1", "Recycled"}}, {}, M, false, TypeId(1), 1, S_OK, {}},
    {"a type without a map", {{"PaperType_Tray1", "NoMap"}}, {}, M, false, TypeId(1), kUnread, E_FAIL, {}},
    {"a type outside the list", {{"PaperType_Tray1", "Film"}}, {}, M, false, TypeId(1), 28, S_OK, {}},
    {"an empty type", {{"PaperType_Tray1", "*"}}, {}, M, false, TypeId(1), 28, S_OK, {}},
    {"a failed type read", {{"PaperType_Tray1", ""}}, {}, M, false, TypeId(1), 28, E_FAIL, {}},
    {"write type 28", {}, {}, M, true, TypeId(1), 28, S_OK, {"PaperType_Tray1=*Undefined"}},
    {"write a type", {}, {}, M, true, TypeId(1), 2, S_OK, {"PaperType_Tray1=Thick1"}},
    {"write a bypass type", {}, {}, M, true, TypeId(1), 40, S_OK, {"PaperType_Tray1=Film"}},
    {"write an unmapped type", {}, {}, M, true, TypeId(1), 99, E_FAIL, {}},
    {"a colour reads its map", {{"PaperColor_Tray3", "Blue"}}, {}, M, false, ColorId(3), 2, S_OK, {}},
    {"a colour outside the list", {{"PaperColor_Tray3", "Gold"}}, {}, M, false, ColorId(3), 0, S_OK, {}},
    {"write a colour", {}, {}, M, true, ColorId(3), 3, S_OK, {"PaperColor_Tray3=Pink"}},
    {"write an unmapped colour", {}, {}, M, true, ColorId(3), 9, E_FAIL, {}},
    // Ids outside the table.
    {"below the table", {}, {}, M, false, 0x1800, kUnread, E_FAIL, {}},
    {"above the table", {}, {}, M, true, 0x18AB, 1, E_FAIL, {}},
};

TEST(DdmPaperInDeviceTest, TrayItemsReadAndWriteAsTheTraysAre) {
  for (const TrayCase& c : kTrayCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, because options and recorded writes would otherwise carry over into
    // the next one.
    TrayFixture f;
    // Replacing the contents after the adapter was registered works because the adapter keeps a
    // pointer to this vector, not a copy.
    f.forms = c.formsList == FormsList::kWithA4 ? FormsWithA4() : c.formsList == FormsList::kFew ? FewForms()
                                                                                                 : ManyForms();
    for (const auto& [feature, option] : c.options) {
      if (option.empty()) {
        f.model.options.erase(feature);
      } else {
        // An empty text already means that the feature is removed, so "*" stands for a feature
        // that is present with an empty option. The two differ: an empty paper type reads 28 with
        // S_OK, a removed one gives 28 with E_FAIL.
        f.model.options[feature] = option == "*" ? "" : option;
      }
    }
    // With no feeders the list is left out altogether, which is level 0: no swap takes place even
    // if the row selects an "HCFTray" option.
    if (!c.feeders.empty()) f.model.optionLists["HCFTray"] = c.feeders;
    if (c.write) {
      // Goes through the list rather than the adapter, so finding the adapter by id is tested too.
      // A null devmode stands for the current settings.
      EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, c.id, c.value), c.result);
      EXPECT_EQ(f.model.writes, c.writes);
    } else {
      LONG value = kUnread;
      EXPECT_EQ(f.list.GetDdmValue(nullptr, 0, c.id, &value), c.result);
      EXPECT_EQ(value, c.value);
      EXPECT_TRUE(f.model.writes.empty());
    }
  }
}

TEST(DdmPaperInDeviceTest, IdsSlotBySlot) {
  TrayFixture f;
  std::vector<WORD> ids;
  f.paper->GetIds(ids);
  std::vector<WORD> expected;
  for (int slot = 1; slot <= 20; ++slot) {
    for (WORD id : {WidthId(slot), LengthId(slot), SizeId(slot), DirectionId(slot), TypeId(slot), ColorId(slot)}) {
      expected.push_back(id);
    }
  }
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(ids.size(), 120u);
  EXPECT_EQ(ids.front(), 0x182E);
  // Fifteen slots of six items come first, so index 90 is the width of slot 16.
  EXPECT_EQ(ids[90], 0x1879) << "slot 16 starts the second bases";
  EXPECT_EQ(ids.back(), 0x18AA);
  EXPECT_EQ(TrayPaperFeature(TrayPaperAttribute::kSize, 11), "PaperSize_Tray8");
  EXPECT_EQ(TrayPaperFeature(TrayPaperAttribute::kLength, 7), "PaperLength_Tray7");
  // Slot 8 has no feature of its own, although the device has "PaperColor_Tray8": that tray is
  // reached through slot 11.
  EXPECT_EQ(TrayPaperFeature(TrayPaperAttribute::kColor, 8), "");

  // Filled beforehand to show that the adapter empties the list and does not just leave it as it
  // was.
  std::vector<LONG> values{1, 2};
  EXPECT_TRUE(f.paper->GetValueList(0x1801, values));
  EXPECT_TRUE(values.empty());
  DWORD storage = 9;
  EXPECT_EQ(f.paper->GetValueKind(0x1801, &storage), 4u);
  EXPECT_EQ(storage, kDdmStoredNumber);
}

TEST(DdmPaperInDeviceTest, ReadsAndWritesGoToTheDevmodeGiven) {
  TrayFixture f;
  DEVMODEW image{};
  ASSERT_EQ(f.list.SetDdmValue(&image, sizeof image, WidthId(1), 1000), S_OK);
  LONG value = 0;
  EXPECT_EQ(f.list.GetDdmValue(&image, sizeof image, WidthId(1), &value), S_OK);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(f.list.GetDdmValue(nullptr, 0, WidthId(1), &value), S_OK);
  EXPECT_EQ(value, 2100) << "the current settings are untouched";
  // Reading a size known by its map never opens the forms.
  EXPECT_EQ(f.list.GetDdmValue(nullptr, 0, SizeId(1), &value), S_OK);
  // The count also covers the width write above: the tray holds a named size, so no form had to be
  // matched.
  EXPECT_EQ(f.paper->loads, 0);
}

class DdmPaperInDeviceCatalogueTest : public ottest::MachineRootTest {};

// Every "PDLKind" makes the tray items, and an item the description
// defines itself serves before them.
TEST_F(DdmPaperInDeviceCatalogueTest, MadeAlwaysAndTheDescriptionWins) {
  for (const char* pdlKind : {"PS", "PCL", "RZL", ""}) {
    SCOPED_TRACE(pdlKind);
    ddmtest::ItemModelDouble model;
    // For the empty text the option is not set at all, which tests a device that does not state
    // its "PDLKind".
    if (*pdlKind != '\0') model.options["PDLKind"] = pdlKind;
    CDdmItems items(&model);
    items.CreateAdapters();
    std::vector<WORD> ids;
    items.Adapters().GetDdmIds(ids);
    for (int slot = 1; slot <= 20; ++slot) {
      // Exactly one, so a second adapter claiming the same tray item would fail here as well as
      // none.
      EXPECT_EQ(std::count(ids.begin(), ids.end(), SizeId(slot)), 1) << slot;
      EXPECT_EQ(std::count(ids.begin(), ids.end(), ColorId(slot)), 1) << slot;
    }
  }

  // The feature claims 0x1801, the size of slot 1, and its default option maps to 33, a number the
  // built-in adapter would not give for this tray. It has to stay alive as long as the model,
  // which receives only a plain pointer to it.
  auto description = ddmtest::LoadDescriptionText(R"(
*Feature: TrayOneSize
{
    *DdmMap: 0x1801
    *DefaultOption: Big
    *Option: Big
    {
        *DdmMap: 33
    }
}
)");
  ddmtest::ItemModelDouble model;
  model.UseDescription(description.get());
  model.options["PaperWidth_Tray1"] = "100000";
  CDdmItems items(&model);
  // The model is linked to the adapters, and the description is attached, before the adapters are
  // created.
  model.items = &items.Adapters();
  items.CreateAdapters();
  LONG value = 0;
  EXPECT_EQ(items.Adapters().GetDdmValue(nullptr, 0, 0x1801, &value), S_OK);
  EXPECT_EQ(value, 33);
  std::vector<WORD> ids;
  items.Adapters().GetDdmIds(ids);
  // Listing ids does not remove duplicates; precedence is settled only when a value is looked up.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1801), 2) << "both claims are listed";
  EXPECT_EQ(items.Adapters().GetDdmValue(nullptr, 0, 0x182E, &value), S_OK);
  EXPECT_EQ(value, 1000) << "the built-in adapter serves the other items of the tray";
}

}  // namespace
