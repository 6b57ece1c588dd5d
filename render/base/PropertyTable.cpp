/*
 * Turns one hand-written list of ids into what property readers need: a table that says where an
 * id's value lies and of what type it is, and the default images those offsets point into. The
 * compiler expands the listed spans into entries and assigns the offsets; the images are filled at
 * first use, from the same seeds. For the device and job blocks the filling code takes the offsets
 * back out of the finished table, so an entry and its default value cannot drift apart. Static
 * assertions tie the devmode offsets to DEVMODEW and to the size of the image.
 */
#include "render/base/PropertyTable.h"

#include <cstddef>
#include <cstring>

namespace Otrender {
namespace {

// What the table says of one id besides its range: its types, its place in
// the default devmode (group 0; the blocks of groups 1 and 2 are laid out
// below) and its built-in default in the colour and the monochrome images.
struct PropSeed {
  WORD id;
  // How the value is stored, which fixes the width of a number in the image.
  BYTE type;
  // The type readers see where it differs from the stored one; 0 means that it does not differ.
  BYTE reported;
  WORD offset;  // group 0 only
  WORD size;    // texts and records
  // PutNumber writes as many low bytes of this as the type is wide.
  DWORD color;
  DWORD mono;
  // A null text leaves its field zero, which reads as an empty string.
  const char16_t* text = nullptr;
  const char16_t* monoText = nullptr;
};

// Also copied into the 32-character device name of DEVMODEW, so it has to stay shorter than that
// to keep a terminator there.
constexpr char16_t kModelName[] = u"OT RZL Printer";
// Room for 260 UTF-16 units with the terminator. The job layout multiplies this by the number of
// texts, so a job text of another size would put the number slots in the wrong place.
constexpr WORD kTextBytes = 520;  // texts of the device and job settings blocks
// A zero word of the default devmode that no listed field covers: the
// place of the private ids that no reader gives a default of their own.
constexpr WORD kSpareOffset = 1600;

// clang-format off
constexpr PropSeed kSeeds[] = {
    // The public devmode (values: the DEVMODEW image below).
    {1, 6, 0, 0, 64, 0, 0}, {2, 3, 0, 64, 0, 0, 0}, {3, 3, 0, 66, 0, 0, 0}, {4, 3, 0, 68, 0, 0, 0},
    {5, 3, 0, 70, 0, 0, 0}, {6, 5, 0, 72, 0, 0, 0}, {7, 2, 0, 76, 0, 0, 0}, {8, 2, 0, 78, 0, 0, 0},
    {9, 2, 0, 80, 0, 0, 0}, {10, 2, 0, 82, 0, 0, 0}, {11, 2, 0, 84, 0, 0, 0}, {12, 2, 0, 86, 0, 0, 0},
    {13, 2, 0, 88, 0, 0, 0}, {14, 5, 0, 90, 0, 0, 0}, {15, 2, 0, 92, 0, 0, 0}, {16, 2, 0, 94, 0, 0, 0},
    {17, 2, 0, 98, 0, 0, 0}, {18, 2, 0, 100, 0, 0, 0}, {19, 6, 0, 102, 64, 0, 0}, {20, 2, 0, 90, 0, 0, 0},
    {21, 2, 0, 96, 0, 0, 0}, {22, 5, 0, 188, 0, 0, 0}, {23, 5, 0, 192, 0, 0, 0}, {24, 5, 0, 196, 0, 0, 0},
    {25, 5, 0, 200, 0, 0, 0},
    // The private devmode.
    {259, 6, 0, 224, 64, 0, 0, kModelName, kModelName},
    {260, 5, 0, 288, 0, 0x13A0084E, 0x13A0084E},
    {261, 5, 0, 292, 0, 0x20086940, 0x20080940},
    {262, 3, 0, 296, 0, 267, 267}, {263, 3, 0, 298, 0, 100, 100}, {264, 8, 3, 300, 0, 1, 1},
    {265, 3, 0, 302, 0, 7, 7}, {266, 3, 0, 304, 0, 1, 1}, {267, 8, 3, 308, 0, 0, 0}, {268, 3, 0, 310, 0, 0, 0},
    {269, 3, 0, 312, 0, 0, 0}, {270, 8, 3, 316, 0, 0, 1}, {271, 3, 0, 318, 0, 264, 1}, {273, 5, 0, 324, 0, 0, 0},
    {274, 2, 0, 328, 0, 0, 0}, {275, 2, 0, 330, 0, 0, 0}, {276, 2, 0, 332, 0, 0, 0}, {277, 2, 0, 334, 0, 0, 0},
    {278, 2, 0, 336, 0, 0, 0}, {279, 2, 0, 338, 0, 0, 0}, {280, 2, 0, 340, 0, 0, 0}, {281, 2, 0, 342, 0, 0, 0},
    {282, 2, 0, 344, 0, 0, 0}, {283, 2, 0, 346, 0, 0, 0}, {284, 2, 0, 348, 0, 0, 0}, {285, 2, 0, 350, 0, 0, 0},
    {286, 8, 3, 372, 0, 0, 0}, {287, 8, 3, 373, 0, 1, 1}, {288, 8, 3, 374, 0, 3, 3}, {291, 8, 3, 375, 0, 0, 0},
    {292, 8, 3, 376, 0, 2, 2}, {293, 8, 3, 377, 0, 2, 2}, {294, 8, 3, 378, 0, 0, 0}, {295, 8, 3, 379, 0, 1, 1},
    {296, 3, 0, 380, 0, 514, 514}, {297, 6, 0, 382, 66, 0, 0}, {298, 6, 0, 608, 64, 0, 0},
    {299, 6, 0, 448, 64, 0, 0},
    {304, 9, 0, 588, 92, 0, 0}, {306, 10, 0, 588, 0, 0, 0}, {319, 10, 0, 592, 0, 0, 0},
    {309, 10, 0, 596, 0, 0, 0}, {311, 10, 0, 596, 0, 0, 0}, {310, 10, 0, 600, 0, 0, 0},
    {307, 10, 0, 604, 0, 0, 0},
    {321, 8, 3, 681, 0, 0, 0}, {322, 8, 3, 682, 0, 0, 0}, {323, 8, 3, 683, 0, 5, 5}, {324, 3, 0, 684, 0, 0, 0},
    {326, 3, 0, 688, 0, 0, 0}, {330, 8, 3, 742, 0, 1, 1}, {332, 8, 3, 744, 0, 0, 0}, {333, 3, 0, 746, 0, 1, 1},
    {334, 8, 3, 748, 0, 0, 0}, {336, 8, 3, 750, 0, 0, 0}, {338, 6, 0, 752, 18, 0, 0}, {339, 8, 3, 770, 0, 0, 0},
    {340, 6, 0, 772, 22, 0, 0}, {344, 3, 0, 794, 0, 0, 0}, {346, 8, 0, 797, 0, 11, 11},
    {348, 3, 0, 798, 0, 150, 150}, {350, 3, 0, 802, 0, 200, 300}, {351, 3, 0, 804, 0, 257, 257},
    {352, 3, 0, 806, 0, 257, 257}, {353, 3, 0, 808, 0, 257, 257}, {354, 3, 0, 810, 0, 257, 257},
    {355, 3, 0, 812, 0, 257, 257}, {356, 3, 0, 814, 0, 257, 257},
    {357, 9, 0, 816, 92, 0, 0}, {359, 10, 0, 816, 0, 0, 0}, {372, 10, 0, 820, 0, 0, 0},
    {362, 10, 0, 824, 0, 0, 0}, {364, 10, 0, 824, 0, 0, 0}, {363, 10, 0, 828, 0, 0, 0},
    {360, 10, 0, 832, 0, 0, 0},
    {375, 6, 0, 1188, 260, 0, 0}, {379, 8, 3, 1448, 0, 0, 0}, {381, 8, 3, 1452, 0, 0, 0},
    {382, 8, 3, 1453, 0, 0, 0}, {383, 8, 3, 1454, 0, 0, 0}, {384, 3, 0, 1456, 0, 9008, 9008},
    {385, 3, 0, 1458, 0, 95, 95}, {386, 8, 3, 1460, 0, 0, 0}, {387, 8, 3, 1461, 0, 0, 0}, {388, 3, 0, 306, 0, 0, 0},
    {392, 5, 0, kSpareOffset, 0, 0, 0}, {393, 5, 0, kSpareOffset, 0, 0, 0}, {394, 5, 0, kSpareOffset, 0, 0, 0},
    {395, 5, 0, kSpareOffset, 0, 0, 0}, {396, 5, 0, kSpareOffset, 0, 0, 0}, {397, 5, 0, kSpareOffset, 0, 0, 0},
    {398, 5, 0, kSpareOffset, 0, 0, 0}, {399, 5, 0, kSpareOffset, 0, 0, 0}, {400, 5, 0, kSpareOffset, 0, 0, 0},
    {401, 5, 0, kSpareOffset, 0, 0, 0}, {402, 5, 0, kSpareOffset, 0, 0, 0}, {403, 5, 0, kSpareOffset, 0, 0, 0},
    {404, 8, 3, 912, 0, 0, 0}, {405, 8, 3, 913, 0, 0, 0}, {406, 8, 3, 914, 0, 0, 0}, {407, 3, 0, 916, 0, 1, 1},
    {408, 3, 0, 918, 0, 1, 1}, {409, 3, 0, 920, 0, 1, 1}, {435, 6, 0, 1462, 20, 0, 0},
    {437, 8, 0, 1482, 0, 0, 0}, {438, 8, 0, 1483, 0, 1, 1}, {441, 8, 0, 1486, 0, 0, 0}, {445, 8, 0, 1490, 0, 0, 0},
    {446, 8, 0, 1491, 0, 0, 0}, {451, 8, 0, 1500, 0, 0, 0}, {452, 8, 0, 1501, 0, 0, 0}, {454, 8, 0, 1506, 0, 0, 0},
    {455, 8, 0, 1507, 0, 3, 0}, {457, 8, 0, 1505, 0, 0, 0}, {459, 8, 0, 1509, 0, 0, 0}, {460, 2, 0, 1510, 0, 0, 0},
    {461, 2, 0, 1512, 0, 0, 0}, {462, 5, 0, 1516, 0, 0, 0}, {464, 8, 0, 1532, 0, 0, 0}, {465, 8, 0, 1540, 0, 0, 0},
    {467, 8, 0, 1549, 0, 0, 0}, {473, 8, 0, 1578, 0, 0, 0}, {480, 8, 0, 1595, 0, 0, 0}, {481, 3, 0, 1596, 0, 0, 0},
    {482, 3, 0, 1598, 0, 0, 0},
    // Flag ids whose readers take them at another width.
    {1284, 1, 5, 0, 0, 0, 0}, {1296, 1, 8, 0, 0, 0, 0}, {1297, 1, 8, 0, 0, 0, 0}, {1298, 1, 8, 0, 0, 0, 0},
    {1299, 1, 8, 0, 0, 0, 0}, {1300, 1, 8, 0, 0, 0, 0}, {1301, 1, 8, 0, 0, 0, 0}, {1302, 1, 8, 0, 0, 0, 0},
    {1322, 1, 3, 0, 0, 0, 0}, {1332, 1, 3, 0, 0, 0, 0},
    // The device settings.
    {1800, 3, 0, 0, 0, 0, 0}, {1804, 3, 0, 0, 0, 0, 0}, {1805, 6, 0, 0, kTextBytes, 0, 0},
    {1806, 6, 0, 0, kTextBytes, 0, 0}, {1807, 3, 0, 0, 0, 0, 0}, {1808, 3, 0, 0, 0, 0, 0}, {1809, 3, 0, 0, 0, 0, 0},
    {1820, 6, 0, 0, kTextBytes, 0, 0}, {1821, 6, 0, 0, kTextBytes, 0, 0}, {1822, 6, 0, 0, kTextBytes, 0, 0},
    {1823, 6, 0, 0, kTextBytes, 0, 0},
    {1829, 6, 0, 0, kTextBytes, 0, 0, u"C:\\Orvane Tesselin\\form", u"C:\\Orvane Tesselin\\form"},
    {1832, 6, 0, 0, kTextBytes, 0, 0}, {1833, 6, 0, 0, kTextBytes, 0, 0}, {1858, 6, 0, 0, kTextBytes, 0, 0},
    {1862, 8, 0, 0, 0, 0, 0},
    {1869, 5, 0, 0, 0, 0, 0}, {1870, 5, 0, 0, 0, 0, 0}, {1871, 5, 0, 0, 0, 0, 0}, {1872, 5, 0, 0, 0, 0, 0},
    {1873, 5, 0, 0, 0, 0, 0}, {1874, 5, 0, 0, 0, 0, 0}, {1875, 5, 0, 0, 0, 0, 0}, {1879, 5, 0, 0, 0, 0, 0},
    // The job settings.
    {4370, 3, 0, 0, 0, 0, 0}, {4371, 3, 0, 0, 0, 0, 0},
    {5121, 6, 0, 0, kTextBytes, 0, 0, u"", u"UnknownUser"}, {5126, 3, 0, 0, 0, 516, 516},
    {5127, 3, 0, 0, 0, 0, 0}, {5141, 6, 0, 0, kTextBytes, 0, 0}, {5142, 3, 0, 0, 0, 0, 0},
    {5143, 6, 0, 0, kTextBytes, 0, 0}, {5144, 3, 0, 0, 0, 0, 0}, {5145, 3, 0, 0, 0, 0, 0},
    {5150, 6, 0, 0, kTextBytes, 0, 0, u"", u"UnknownUser"}, {5153, 8, 0, 0, 0, 1, 1}, {5163, 8, 0, 0, 0, 1, 1},
    {5164, 8, 0, 0, 0, 0, 0}, {5165, 8, 0, 0, 0, 0, 0}, {5178, 3, 0, 0, 0, 0, 0}, {5202, 8, 0, 0, 0, 0, 0},
    {8201, 1, 0, 0, 0, 1, 1}, {8205, 5, 0, 0, 0, 0x01020008, 0x01010904}, {8206, 1, 0, 0, 0, 0, 0},
    // Texts of the job settings that the device model serves as texts.
    {5159, 6, 0, 0, kTextBytes, 0, 0}, {5160, 6, 0, 0, kTextBytes, 0, 0}, {5161, 6, 0, 0, kTextBytes, 0, 0},
    {5162, 6, 0, 0, kTextBytes, 0, 0}, {5175, 6, 0, 0, kTextBytes, 0, 0}, {5181, 6, 0, 0, kTextBytes, 0, 0},
    {5182, 6, 0, 0, kTextBytes, 0, 0}, {5185, 6, 0, 0, kTextBytes, 0, 0}, {5929, 6, 0, 0, kTextBytes, 0, 0},
    {5930, 6, 0, 0, kTextBytes, 0, 0}, {5931, 6, 0, 0, kTextBytes, 0, 0}, {5932, 6, 0, 0, kTextBytes, 0, 0},
    {5933, 6, 0, 0, kTextBytes, 0, 0}, {5934, 6, 0, 0, kTextBytes, 0, 0}, {5935, 6, 0, 0, kTextBytes, 0, 0},
    {5936, 6, 0, 0, kTextBytes, 0, 0}, {5937, 6, 0, 0, kTextBytes, 0, 0}, {5938, 6, 0, 0, kTextBytes, 0, 0},
    {5939, 6, 0, 0, kTextBytes, 0, 0}, {5940, 6, 0, 0, kTextBytes, 0, 0}, {5941, 6, 0, 0, kTextBytes, 0, 0},
    {5942, 6, 0, 0, kTextBytes, 0, 0}, {5943, 6, 0, 0, kTextBytes, 0, 0}, {5944, 6, 0, 0, kTextBytes, 0, 0},
    {5945, 6, 0, 0, kTextBytes, 0, 0}, {5946, 6, 0, 0, kTextBytes, 0, 0}, {5947, 6, 0, 0, kTextBytes, 0, 0},
    {5948, 6, 0, 0, kTextBytes, 0, 0}, {8209, 6, 0, 0, kTextBytes, 0, 0}, {8213, 6, 0, 0, kTextBytes, 0, 0},
};
// clang-format on

constexpr const PropSeed* FindSeed(WORD id) {
  for (const PropSeed& seed : kSeeds)
    if (seed.id == id) return &seed;
  // BuildTable takes null to mean a plain word. The static assertions below dereference the result
  // instead, so removing a seed they name stops the build.
  return nullptr;
}

// Both ends are included.
struct Span {
  WORD low;
  WORD high;
};
// A lookup picks the range by low and high, while the spans name the ids inside it that really get
// an entry. Id 289 is within 257 to 303 but in neither span, so a lookup ends there with nothing.
struct RangeSpec {
  BYTE group;
  WORD low;
  WORD high;
  const Span* spans;
  size_t spanCount;
};

constexpr Span kPriv1[] = {{257, 288}, {291, 303}};
constexpr Span kPriv2[] = {{304, 336}, {338, 346}, {348, 351}};
constexpr Span kPriv3[] = {{352, 377}, {379, 399}};
constexpr Span kPriv4[] = {{400, 414}, {435, 447}};
constexpr Span kPriv5[] = {{448, 483}};
constexpr Span kPrivFlags[] = {{1281, 1376}};
constexpr Span kDevice[] = {{1793, 1880}};
constexpr Span kDeviceFlags[] = {{2305, 2560}};
constexpr Span kJob1[] = {{4097, 4160}, {4353, 4371}};
constexpr Span kJobFlags[] = {{4609, 4640}};
constexpr Span kJob2[] = {{5121, 5121}, {5123, 5123}, {5126, 5127}, {5129, 5132}, {5134, 5138}, {5141, 5150},
                          {5152, 5153}, {5155, 5157}, {5159, 5209}};
constexpr Span kJob3[] = {{5633, 5654}, {5889, 5948}, {6145, 6324}, {6401, 6420}, {8201, 8215}};
constexpr Span kPublic[] = {{1, 25}};

// The array is taken by reference, so the span count comes from its type and cannot disagree with
// the list.
template <size_t N>
constexpr RangeSpec Spec(BYTE group, WORD low, WORD high, const Span (&spans)[N]) {
  return RangeSpec{group, low, high, spans, N};
}
// The bounds do not overlap, and DefOf depends on that: it gives up once the matching range has no
// entry. Within a group the order also decides the offsets of texts and job numbers, since
// BuildTable hands them out as it walks.
constexpr RangeSpec kRangeSpecs[kPropRangeCount] = {
    Spec(0, 257, 303, kPriv1),         Spec(0, 304, 351, kPriv2),   Spec(0, 352, 399, kPriv3),
    Spec(0, 400, 447, kPriv4),         Spec(0, 448, 483, kPriv5),   Spec(0, 1281, 1376, kPrivFlags),
    Spec(1, 1793, 1887, kDevice),      Spec(1, 2305, 2560, kDeviceFlags), Spec(2, 4097, 4371, kJob1),
    Spec(2, 4609, 4640, kJobFlags),    Spec(2, 5121, 5215, kJob2),  Spec(2, 5633, 8216, kJob3),
    Spec(0, 1, 25, kPublic),
};

// Layout of the device settings block: a 4-byte slot per id from 1793, then
// the texts. Of the job settings block: the three flag words, the texts,
// then a 4-byte slot per number id in table order.
constexpr WORD kDeviceTextBase = (1880 - 1793 + 1) * 4;
// Three 4-byte words at the start of the block, which is why the texts begin at 12.
constexpr WORD kJobFlagWords[] = {0, 4, 8};
constexpr WORD kJobTextBase = 12;
// The number slots follow the texts, so their start must be known before the table is built;
// counting the seeds gives it. A counted text also has to lie in a listed span, or an unused gap
// is left before the numbers.
constexpr WORD CountJobTexts() {
  WORD count = 0;
  for (const PropSeed& seed : kSeeds)
    if (seed.id >= 4097 && seed.type == kPropText) ++count;
  return count;
}
constexpr WORD kJobTextCount = CountJobTexts();
// With 34 texts this is 12 + 34 * 520 = 17692. Offsets are 16 bits wide, so the whole block has to
// stay below 65536 bytes.
constexpr WORD kJobNumberBase = kJobTextBase + kJobTextCount * kTextBytes;

// The device-settings word of a device flag id.
constexpr WORD DeviceFlagWordId(WORD id) {
  // A word carries 32 flags. Ids 2305 to 2336 give 0 and land in 1869, ids 2497 to 2528 give 6 and
  // land in 1875; the eighth word, from 2529 on, is not the next id but 1879.
  const WORD word = static_cast<WORD>((id - 2305) / 32);
  return word < 7 ? static_cast<WORD>(1869 + word) : WORD{1879};
}
// These are the offsets of ids 260, 261 and 462, so a flag and the number id of its word are two
// views of the same bytes.
constexpr WORD PrivateFlagWordOffset(WORD id) { return id <= 1312 ? 288 : id <= 1344 ? 292 : 1516; }
// Ids up to 4128 share the first word, 4129 to 4160 the second, and the flags from 4609 on the
// third.
constexpr WORD JobFlagWordOffset(WORD id) { return id <= 4128 ? kJobFlagWords[0] : id <= 4160 ? kJobFlagWords[1] : kJobFlagWords[2]; }

// Room for 1158 ids and 13 closing entries. An overrun would index past the array during constant
// evaluation, which the compiler rejects.
constexpr size_t kMaxDefs = 1400;
// One flat list serves all ranges; `start` holds the index at which a range's entries begin, and
// the two sizes later become the sizes of the default blocks.
struct BuiltTable {
  std::array<PropDef, kMaxDefs> defs{};
  std::array<size_t, kPropRangeCount> start{};
  size_t count = 0;
  WORD deviceBlockSize = 0;
  WORD jobBlockSize = 0;
};

// Walks the ranges in order and gives each listed id one entry. Flags go to their shared word,
// device numbers to a slot computed from the id, texts and job numbers to wherever a running
// cursor stands; devmode ids that are not flags keep the offset of their seed.
constexpr BuiltTable BuildTable() {
  BuiltTable table;
  // The cursors live across ranges because a group has several of them: the job block is spread
  // over four, and restarting would place two ids on the same bytes.
  WORD deviceText = kDeviceTextBase;
  WORD jobText = kJobTextBase;
  WORD jobNumber = kJobNumberBase;
  for (size_t r = 0; r < kPropRangeCount; ++r) {
    const RangeSpec& spec = kRangeSpecs[r];
    table.start[r] = table.count;
    for (size_t s = 0; s < spec.spanCount; ++s) {
      for (WORD id = spec.spans[s].low; id <= spec.spans[s].high; ++id) {
        const PropSeed* seed = FindSeed(id);
        // An id without a seed becomes a two-byte word at the spare offset, where the devmode
        // image holds zero. Flags and the ids of the other two groups get their own place below.
        PropDef def{id, kPropWord, 0, kSpareOffset, 0};
        if (seed != nullptr) def = PropDef{id, seed->type, seed->reported, seed->offset, seed->size};
        // A flag keeps the seed's reported type but not its stored type or offset: 1284 is still
        // seen as 5, and is located in the word at 288.
        if (PropIsFlag(id)) {
          def.type = kPropNumber;
          def.offset = spec.group == kGroupDevmode   ? PrivateFlagWordOffset(id)
                       : spec.group == kGroupDevice ? static_cast<WORD>((DeviceFlagWordId(id) - 1793) * 4)
                                                    : JobFlagWordOffset(id);
        } else if (spec.group == kGroupDevice) {
          // Device texts are packed behind the number slots, the first one, 1805, at 352. The slot
          // that its id would have had, at 48, stays unused.
          if (def.type == kPropText) {
            def.offset = deviceText;
            deviceText = static_cast<WORD>(deviceText + def.size);
          } else {
            // Id 1800, for example, gets (1800 - 1793) * 4 = 28.
            def.offset = static_cast<WORD>((id - 1793) * 4);
          }
        } else if (spec.group == kGroupJob) {
          if (def.type == kPropText) {
            def.offset = jobText;
            jobText = static_cast<WORD>(jobText + def.size);
          } else {
            // Unlike device numbers, job numbers take slots in table order, so listing a new id
            // moves the ones after it.
            def.offset = jobNumber;
            jobNumber = static_cast<WORD>(jobNumber + 4);
          }
        }
        table.defs[table.count++] = def;
      }
    }
    // A walk over the range stops at id 0; without this entry it would run on into the next range.
    table.defs[table.count++] = PropDef{0, 0, 0, 0, 0};
  }
  // Where a cursor stopped is the size of its block: with ten texts the device block has 352 + 10
  // * 520 = 5552 bytes.
  table.deviceBlockSize = deviceText;
  table.jobBlockSize = jobNumber;
  return table;
}

// Has to be a compile-time constant: its block sizes serve as template arguments, and the ranges
// keep pointers into it.
constexpr BuiltTable kBuilt = BuildTable();
static_assert(kBuilt.count < kMaxDefs);

// Every seed of the default devmode lies inside it, and no two listed
// fields overlap unless they are a record and its own number fields.
constexpr bool SeedsFitTheDevmode() {
  for (const PropSeed& seed : kSeeds) {
    // Ids above 483 are placed by BuildTable, so the offset in their seed says nothing about the
    // devmode.
    if (seed.id > 483 || seed.offset == kSpareOffset) continue;
    const DWORD width = seed.type == kPropText || seed.type == kPropRecord ? seed.size : PropTypeWidth(seed.type);
    if (seed.offset + width > kDefaultDevmodeSize) return false;
    // Keeps the four zero bytes from 1600 on free of listed fields. Id 482 takes two bytes at 1598
    // and ends exactly at 1600, which still passes.
    if (seed.offset <= kSpareOffset + 3 && seed.offset + width > kSpareOffset) return false;
  }
  return true;
}
static_assert(SeedsFitTheDevmode());
static_assert(kJobTextBase + kJobTextCount * kTextBytes == kJobNumberBase);

// The public ids sit where DEVMODEW keeps their fields, and the flag words
// are the private ids that name them.
static_assert(FindSeed(2)->offset == offsetof(DEVMODEW, dmSpecVersion) &&
              FindSeed(6)->offset == offsetof(DEVMODEW, dmFields) &&
              FindSeed(7)->offset == offsetof(DEVMODEW, dmOrientation) &&
              FindSeed(13)->offset == offsetof(DEVMODEW, dmDefaultSource) &&
              FindSeed(15)->offset == offsetof(DEVMODEW, dmColor) &&
              FindSeed(16)->offset == offsetof(DEVMODEW, dmDuplex) &&
              FindSeed(17)->offset == offsetof(DEVMODEW, dmTTOption) &&
              FindSeed(18)->offset == offsetof(DEVMODEW, dmCollate) &&
              FindSeed(19)->offset == offsetof(DEVMODEW, dmFormName) &&
              FindSeed(20)->offset == offsetof(DEVMODEW, dmPrintQuality) &&
              FindSeed(21)->offset == offsetof(DEVMODEW, dmYResolution) &&
              FindSeed(22)->offset == offsetof(DEVMODEW, dmICMMethod) &&
              FindSeed(25)->offset == offsetof(DEVMODEW, dmDitherType));
static_assert(FindSeed(260)->offset == PrivateFlagWordOffset(1281) &&
              FindSeed(261)->offset == PrivateFlagWordOffset(1313) &&
              FindSeed(462)->offset == PrivateFlagWordOffset(1345));
// DEVMODEW takes 220 bytes and four more come before id 259, so the name starts at 224 and its 64
// bytes end where the first flag word begins, at 288.
static_assert(FindSeed(259)->offset == sizeof(DEVMODEW) + 4 && FindSeed(260)->offset == 224 + 64);

constexpr std::array<PropRange, kPropRangeCount> MakeRanges() {
  std::array<PropRange, kPropRangeCount> ranges{};
  for (size_t r = 0; r < kPropRangeCount; ++r)
    ranges[r] = PropRange{kRangeSpecs[r].group, kRangeSpecs[r].low, kRangeSpecs[r].high, &kBuilt.defs[kBuilt.start[r]]};
  return ranges;
}

// Copies the low bytes of the value, which relies on a little-endian machine: 264 for id 271 is
// 0x0108 and goes in as 08 01. The byte copy works at an unaligned offset too.
void PutNumber(BYTE* block, WORD offset, WORD type, DWORD value) {
  std::memcpy(block + offset, &value, PropTypeWidth(type));
}

void PutText(BYTE* block, WORD offset, WORD size, const char16_t* text) {
  if (text == nullptr) return;
  size_t length = 0;
  while (text[length] != 0) ++length;
  // A text that does not fit together with its terminator is left out whole, not cut.
  if ((length + 1) * 2 > size) return;
  // The terminator is not copied but comes from the zeroed block, so this has to run on fresh
  // memory.
  std::memcpy(block + offset, text, length * 2);
}

// The offset that the table gives an id of the group.
const PropDef* DefOf(WORD id) {
  for (const PropRange& range : kPropIdTable) {
    if (id < range.low || id > range.high) continue;
    for (const PropDef* def = range.defs; def->id != 0; ++def)
      if (def->id == id) return def;
    // The id is within the bounds of this range but in no span, and no later range can hold it.
    return nullptr;
  }
  return nullptr;
}

DefaultDevmode MakeDefaultDevmode(bool monochrome) {
  // Zeroing supplies the terminators of the texts, the spare word at 1600 and the records, none of
  // which a later step writes.
  DefaultDevmode image{};
  DEVMODEW& dm = image.pub;
  for (size_t i = 0; kModelName[i] != 0; ++i) dm.dmDeviceName[i] = kModelName[i];
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x5230;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = kDefaultDevmodePrivateSize;
  dm.dmFields = 0x0781FF13;
  dm.dmOrientation = 1;
  dm.dmPaperSize = 9;
  dm.dmPaperLength = 2970;
  dm.dmPaperWidth = 2100;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = 15;
  // A positive print quality is a number of dots per inch; dmYResolution below gets the same one.
  dm.dmPrintQuality = monochrome ? 600 : 300;
  dm.dmColor = monochrome ? 1 : 2;
  dm.dmDuplex = 1;
  dm.dmYResolution = monochrome ? 600 : 300;
  dm.dmTTOption = 3;
  dm.dmCollate = 1;
  dm.dmFormName[0] = u'A';
  dm.dmFormName[1] = u'4';
  dm.dmICMMethod = 1;
  dm.dmICMIntent = 1;
  dm.dmMediaType = 1;
  dm.dmDitherType = 0;
  // Seed offsets count from the start of the whole image, not from its private part.
  auto* bytes = reinterpret_cast<BYTE*>(&image);
  for (const PropSeed& seed : kSeeds) {
    // The public ids are set above and their seeds hold zeros, so writing them here would wipe
    // those fields.
    if (seed.id < 257 || seed.id > 483 || seed.offset == kSpareOffset) continue;
    if (seed.type == kPropText)
      PutText(bytes, seed.offset, seed.size, monochrome ? seed.monoText : seed.text);
    else if (seed.type != kPropRecord && seed.type != kPropField)
      PutNumber(bytes, seed.offset, seed.type, monochrome ? seed.mono : seed.color);
  }
  return image;
}

// The settings block of a group, from the seeds of its ids.
template <size_t Size>
std::array<BYTE, Size> MakeBlock(WORD low, WORD high, bool monochrome) {
  std::array<BYTE, Size> block{};
  for (const PropSeed& seed : kSeeds) {
    if (seed.id < low || seed.id > high) continue;
    // The seeds of the device and job groups carry offset 0; the real place exists only in the
    // finished table.
    const PropDef* def = DefOf(seed.id);
    if (def == nullptr) continue;
    // A number narrower than its 4-byte slot leaves the rest zero: 5153 writes a single byte of 1,
    // and the whole slot also reads as 1.
    if (seed.type == kPropText)
      PutText(block.data(), def->offset, def->size, monochrome ? seed.monoText : seed.text);
    else
      PutNumber(block.data(), def->offset, seed.type, monochrome ? seed.mono : seed.color);
  }
  return block;
}

}  // namespace

constexpr std::array<PropRange, kPropRangeCount> kPropIdTableData = MakeRanges();
// Initialised from a compile-time constant, so it is ready before code that runs during the
// start-up of other files could look an id up.
const std::array<PropRange, kPropRangeCount> kPropIdTable = kPropIdTableData;

// Names the condition under which an id can be read; testing the condition is left to the reader.
// The id sets do not overlap, so the order of the checks is free. For example 277 and 282 fall
// under kIcmMode, while 278 to 281 between them fall under kIcmModeNotMono.
PropRule PropRuleOf(WORD id) {
  if ((id >= 273 && id <= 277) || (id >= 282 && id <= 288) || id == 1303 || id == 1304 || id == 1832 || id == 1833)
    return PropRule::kIcmMode;
  if ((id >= 278 && id <= 281) || id == 291) return PropRule::kIcmModeNotMono;
  if ((id >= 392 && id <= 400) || id == 1317) return PropRule::kNotMono;
  if (id == 454 || id == 1308 || id == 1311 || id == 1318) return PropRule::kMono;
  if (id == 1307) return PropRule::kScreenEightBit;
  return PropRule::kAlways;
}

// Both images are built at the first call, whichever is asked for, and live until the program
// ends; the language makes that initialisation thread-safe. Callers share them, so they get a
// constant reference.
const DefaultDevmode& PropDefaultDevmode(bool monochrome) {
  static const DefaultDevmode color = MakeDefaultDevmode(false);
  static const DefaultDevmode mono = MakeDefaultDevmode(true);
  return monochrome ? mono : color;
}

const BYTE* PropValueBlock(BYTE group, bool monochrome) {
  // One device block serves both colour kinds, since the device seeds hold equal values for the
  // two; a seed that differed would need a second block here.
  static const auto device = MakeBlock<kBuilt.deviceBlockSize>(1793, 2560, false);
  // Job defaults do differ by colour kind, for example 0x01020008 against 0x01010904 for id 8205.
  static const auto jobColor = MakeBlock<kBuilt.jobBlockSize>(4097, 8216, false);
  static const auto jobMono = MakeBlock<kBuilt.jobBlockSize>(4097, 8216, true);
  switch (group) {
    case kGroupDevmode: return reinterpret_cast<const BYTE*>(&PropDefaultDevmode(monochrome));
    case kGroupDevice: return device.data();
    case kGroupJob: return monochrome ? jobMono.data() : jobColor.data();
    default: return nullptr;
  }
}

}  // namespace Otrender
