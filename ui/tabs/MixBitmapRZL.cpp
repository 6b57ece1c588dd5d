/*
 * Turns the mixed-size print settings into a list of bitmap layers and asks for a repaint when the
 * result changes. ComputeState maps the setting keywords to small codes and packs them into row
 * indices for the layer tables, three of which are generated at compile time from the bits of one
 * pair index. Update keeps the result in m_state and compares it with a fresh one. BuildPicture
 * then goes through its steps in a fixed order, taking a part by text key for a Z-folded job or
 * else the table row of the state. Update has to run first, as BuildPicture works from the stored
 * state.
 */
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "pf/constraint/SettingQueries.h"
#include "pf/layout/MixBitmapTable.h"
#include "ui/tabs/MixBitmap.h"
#include "ui/common/MixedSizePair.h"

namespace Otpf {
namespace {

// The codes of the option keywords that the state is computed from; a
// keyword not here keeps the setting's default. The papers beyond the ten
// of the pairs are listed so that they count as papers without a pair.
struct MixKeywordCode {
  const char* keyword;
  // Unique only within one setting: Portrait, Letter, On, Staple1 and 4Hole all have 1, so a code
  // means nothing without the setting it was read from.
  UINT16 code;
};
// One table can serve several settings because no keyword occurs twice in it. Staple4 shares code
// 2 with Staple2 and so gets the same picture.
constexpr MixKeywordCode kMixKeywordCodes[] = {
    {"Portrait", 1}, {"Landscape", 2},
    {"Letter", 1}, {"Tabloid", 3}, {"A3", 8}, {"A4", 9}, {"B4", 12}, {"B5", 13},
    {"8KAI", 257}, {"16KAI", 258}, {"8KAI_GCO", 282}, {"16KAI_GCO", 283},
    {"Kanban_S", 1001}, {"Kanban", 1002}, {"Kanban_L", 1003}, {"Tag", 1004}, {"Tag_L", 1005},
    {"A1", 1006}, {"A2", 1007}, {"A5", 1008}, {"A6", 1009}, {"B6", 1010}, {"DT_S_A3", 1011},
    {"SRA3", 1012}, {"S_A4", 1013}, {"A4_Cover", 1014}, {"4x6", 1015}, {"5x7", 1016},
    {"Statement", 1017}, {"Executive", 1018}, {"8x10", 1019}, {"846x124", 1020}, {"Folio", 1021},
    {"Legal", 1022}, {"Letter_Cover", 1023}, {"10x11", 1024}, {"11x15", 1025}, {"12x18", 1026},
    {"12x19", 1027}, {"126x192", 1028}, {"13x18", 1029}, {"13x19", 1030}, {"Postcard", 1031},
    {"Postcard_Double", 1032}, {"JEnv_Kaku2", 1033}, {"JEnv_Chou3", 1034}, {"JEnv_Chou3_YOU", 1035},
    {"Env_YOU2", 1036}, {"Env_YOU3", 1037}, {"Env_YOU4", 1038}, {"Env_C4", 1039}, {"Env_C5", 1040},
    {"Env_COM10", 1041}, {"Env_DL", 1042}, {"Env_MONARCH", 1043}, {"LONG", 1044}, {"LONG_A", 1045},
    {"LONG_Ax3", 1046}, {"LONG_Ax4", 1047}, {"LONG_B", 1048}, {"LONG_Bx3", 1049}, {"LONG_Bx4", 1050},
    {"LONG_PORT", 1051}, {"LONG_A_PORT", 1052}, {"LONG_B_PORT", 1053}, {"SpecifySize", 1054},
    {"JEnv_Kaku20", 1055}, {"JEnv_Kaku6", 1056}, {"JEnv_Chou4", 1057},
    {"On", 1}, {"Off", 0}, {"Staple1", 1}, {"Staple2", 2}, {"Staple4", 2},
    {"None", 0}, {"2Hole", 0}, {"3Hole", 2}, {"4Hole", 1},
};
// Kept apart because Portrait and Landscape have their numbers the other way round here. The
// values go straight into bits 0-1 of the pair index, where MixPairIndex::Rotated expects 1 for
// landscape and 2 for portrait.
constexpr MixKeywordCode kMixRotationCodes[] = {{"Off", 0}, {"Landscape", 1}, {"Portrait", 2}, {"All", 3}};

// The pair number and size class of a paper code.
struct MixPaperClass {
  UINT16 code;
  // From 0 to 3, since it has two bits in the pair index.
  INT16 pair;
  bool big;
};
// Each pair number joins big and small papers: 0 is A3 with A4, 1 B4 with B5, 2 Tabloid with
// Letter, 3 the 8KAI papers with the 16KAI ones.
constexpr MixPaperClass kMixPaperClasses[] = {
    {1, 2, false}, {3, 2, true}, {8, 0, true}, {9, 0, false}, {12, 1, true},
    {13, 1, false}, {257, 3, true}, {282, 3, true}, {258, 3, false}, {283, 3, false},
};

// The short names of the papers in the keys of the parts.
struct MixPaperKeyName {
  const char* paper;
  const char* key;
};
// The GCO papers share a key with the plain ones and so take the same keyed parts.
constexpr MixPaperKeyName kMixPaperKeyNames[] = {
    {"A3", "A3"}, {"A4", "A4"}, {"B4", "B4"}, {"B5", "B5"}, {"Tabloid", "L11"}, {"Letter", "LT"},
    {"8KAI", "8K"}, {"8KAI_GCO", "8K"}, {"16KAI", "16K"}, {"16KAI_GCO", "16K"},
};

// The row of a step with nothing to draw. It is still pushed, as a layer with id 0, so the step
// keeps its place in the list.
constexpr MixLayer kMixNoLayer{0, 0, 0, 0};
constexpr MixLayer kMixOrientationLayers[2] = {{56568, 0, 0, 3}, {56569, 0, 0, 3}};
// Row 4 * Z-fold + 2 * big + a, where a is set for small landscape and for big portrait jobs. A4
// portrait with Z-fold is row 4, id 24038.
constexpr MixLayer kMixZFoldLayers[8] = {
    {24034, 32, 31, 3}, {24035, 40, 19, 3}, {24036, 32, 31, 3}, {24037, 40, 19, 3},
    {24038, 32, 31, 3}, {24039, 40, 19, 3}, {24036, 32, 31, 3}, {24037, 40, 19, 3},
};
constexpr MixLayer kMixSecondZFoldLayers[8] = {
    {24036, 27, 26, 3}, {24037, 35, 14, 3}, {24120, 27, 26, 3}, {24121, 35, 14, 3},
    {24036, 27, 26, 3}, {24037, 35, 14, 3}, {24122, 27, 14, 3}, {24123, 23, 14, 3},
};
constexpr MixLayer kMixBigZFoldLayers[1] = {{24156, 52, 39, 3}};
// Row 6 * big + 3 * a + staple code, so rows 0, 3, 6 and 9 are the unstapled ones. A4 portrait
// with Staple2 is row 2, id 23805.
constexpr MixLayer kMixStapleLayers[12] = {
    kMixNoLayer, {23806, 29, 28, 3}, {23805, 29, 42, 3}, kMixNoLayer, {23806, 37, 16, 3}, {23807, 51, 16, 3},
    kMixNoLayer, {23806, 30, 29, 3}, {23805, 32, 42, 3}, kMixNoLayer, {23806, 38, 17, 3}, {23807, 51, 19, 3},
};
// Row 8 * big + 4 * a + hole number, which is 1 for 2Hole, 2 for 3Hole and 3 for 4Hole. A4
// landscape with 4Hole is row 7, id 23830.
constexpr MixLayer kMixPunchLayers[16] = {
    kMixNoLayer, {23823, 30, 53, 3}, {23827, 30, 36, 3}, {23825, 30, 36, 3},
    kMixNoLayer, {23828, 62, 17, 3}, {23832, 45, 17, 3}, {23830, 45, 17, 3},
    kMixNoLayer, {23823, 34, 53, 3}, {23827, 34, 36, 3}, {23825, 34, 36, 3},
    kMixNoLayer, {23828, 62, 21, 3}, {23832, 45, 21, 3}, {23830, 45, 21, 3},
};

// The pair index: bits 0-1 image rotation, 2 and 3 the orientation flags,
// 4 big paper, 5-6 pair number, 7 Z-fold.
struct MixPairIndex {
  // Must mirror the packing in ComputeState. Index 44 is 32 + 8 + 4: pair 1, small paper, both
  // orientation flags set, no rotation, no Z-fold.
  int rotation, c, b, big, pair, zFold;
  constexpr explicit MixPairIndex(int i)
      : rotation(i & 3), c((i >> 2) & 1), b((i >> 3) & 1), big((i >> 4) & 1), pair((i >> 5) & 3),
        zFold((i >> 7) & 1) {}
  // Whether the job is landscape: for a big paper the c flag, else b.
  constexpr bool Landscape() const { return big != 0 ? c != 0 : b != 0; }
  // Whether the rotation turns the pages of the job's orientation.
  constexpr bool Rotated() const {
    return rotation == 3 || (rotation == 1 && Landscape()) || (rotation == 2 && !Landscape());
  }
};

// The paired paper: 16 pictures of the small papers without Z-fold by pair
// and orientations, 64 with Z-fold by pair, size, orientations and half the
// rotation; a big paper without Z-fold shows its pair in the big-paper
// layer instead.
constexpr MixLayer MixPairedPaperRow(int i) {
  const MixPairIndex p(i);
  if (p.zFold == 0 && p.big != 0) return kMixNoLayer;
  if (p.zFold == 0) {
    // The four pictures of a pair are not in flag order, hence the lookup. Index 8 has b set and c
    // clear: variant 3 gives id 24043, placed at 80 - 27 = 53 and 44 + 23 = 67.
    constexpr int kVariant[2][2] = {{0, 2}, {3, 1}};  // [b][c]
    constexpr INT32 kX[4] = {80, 80, 83, 82};
    constexpr INT32 kY[4] = {44, 45, 44, 45};
    constexpr INT32 kDx[2][2] = {{0, -5}, {-27, -22}};
    constexpr INT32 kDy[2][2] = {{0, 13}, {23, 10}};
    return MixLayer{static_cast<UINT32>(24040 + 4 * p.pair + kVariant[p.b][p.c]), kX[p.pair] + kDx[p.b][p.c],
                    kY[p.pair] + kDy[p.b][p.c], 3};
  }
  // The shift drops the lowest rotation bit, so rotations 0 and 1 share a picture, as do 2 and 3.
  // Index 255 gives 24056 + 63 = 24119 at 97 - 6 - 2 - 2 = 87 and 87 - 2 = 85.
  return MixLayer{static_cast<UINT32>(24056 + ((i - 128) >> 1)), 97 - 2 * p.pair - 2 * p.b - 2 * p.c,
                  87 - 2 * p.big, 3};
}

// The paired big paper of a big job without Z-fold.
constexpr MixLayer MixBigPaperRow(int i) {
  const MixPairIndex p(i);
  if (p.zFold != 0 || p.big == 0) return kMixNoLayer;
  // Index 60 is pair 1, big, with b and c set: id 24124 + 4 + 2 + 1 = 24131 at 68 + 2 - 10 = 60
  // and 26 + 3 + 1 = 30.
  return MixLayer{static_cast<UINT32>(24124 + 4 * p.pair + 2 * p.b + p.c), 68 + 2 * p.pair - 10 * p.c,
                  26 + 3 * p.b + p.pair, 3};
}

// The job's own paper: small papers 24140 on, big landscape ones 24148 on
// (the next id when rotated); big portrait ones share the pictures of the
// paired papers.
constexpr MixLayer MixMainPaperRow(int i) {
  const MixPairIndex p(i);
  const int rotated = p.Rotated() ? 1 : 0;
  if (p.big == 0) {
    constexpr INT32 kX[4] = {35, 38, 38, 34};
    constexpr INT32 kY[4] = {53, 53, 53, 55};
    return MixLayer{static_cast<UINT32>(24140 + 2 * p.pair + rotated), kX[p.pair] + (p.b != 0 ? 17 : 0),
                    kY[p.pair] - (p.b != 0 ? 22 : 0), 3};
  }
  if (p.Landscape())
    return MixLayer{static_cast<UINT32>(24148 + 2 * p.pair + rotated), 52 + p.pair, 41, 3};
  // The order is reversed here, with the rotated picture first: index 16 gives 24043, and index
  // 18, which rotates portrait pages, gives 24042.
  return MixLayer{static_cast<UINT32>(24042 + 4 * p.pair + 1 - rotated), 48 + p.pair, 63, 3};
}

// Row is a template argument, so the compiler builds each table from its own function and a lookup
// at run time is plain indexing. The 256 indices cover the eight bits of MixPairIndex.
template <MixLayer (*Row)(int)>
constexpr std::array<MixLayer, 256> MakeMixPairTable() {
  std::array<MixLayer, 256> rows{};
  for (int i = 0; i < 256; ++i) rows[i] = Row(i);
  return rows;
}
constexpr std::array<MixLayer, 256> kMixPairedPaperLayers = MakeMixPairTable<&MixPairedPaperRow>();
constexpr std::array<MixLayer, 256> kMixBigPaperLayers = MakeMixPairTable<&MixBigPaperRow>();
constexpr std::array<MixLayer, 256> kMixMainPaperLayers = MakeMixPairTable<&MixMainPaperRow>();

// The code of a keyword; `fallback` for one the table lacks (an unreadable
// setting reads as the empty keyword, which no table holds).
template <size_t N>
UINT16 MixCodeOf(const MixKeywordCode (&table)[N], const std::string& keyword, UINT16 fallback, bool* found = nullptr) {
  for (const MixKeywordCode& row : table)
    if (keyword == row.keyword) {
      // Lets the caller tell a listed keyword of code 0 from a missing one when `fallback` is 0
      // too.
      if (found != nullptr) *found = true;
      return row.code;
    }
  if (found != nullptr) *found = false;
  return fallback;
}

template <size_t N>
UINT16 ReadMixCode(IDataMgr* dataMgr, const char* feature, const MixKeywordCode (&table)[N], UINT16 fallback) {
  return MixCodeOf(table, MixSetting(dataMgr, feature), fallback);
}

const char* MixOrientationLetter(const std::string& orientation) { return orientation == "Portrait" ? "p" : "l"; }

std::string MixPaperKey(const std::string& paper) {
  for (const MixPaperKeyName& row : kMixPaperKeyNames)
    if (paper == row.paper) return row.key;
  return std::string();
}

}  // namespace

// The pointers stay valid for the whole run, but they carry no length: the caller must keep the
// index within 0 to 255.
const MixLayer* MixPairedPaperLayers() { return kMixPairedPaperLayers.data(); }
const MixLayer* MixBigPaperLayers() { return kMixBigPaperLayers.data(); }
const MixLayer* MixMainPaperLayers() { return kMixMainPaperLayers.data(); }

CBitmapCtrl_MixBitmap_RZL::CBitmapCtrl_MixBitmap_RZL(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                                     std::string name)
    : CFinishingBitmap(info, dataMgr, parent, std::move(name)) {
  // Indexes the parts by key for PushKeyed. Of two parts with the same code the later one would
  // win.
  for (const MixBitmapPart& part : MixBitmapTable)
    m_keyed[part.code] = MixLayer{static_cast<UINT32>(part.bitmapId), part.x, part.y, static_cast<UINT32>(part.layer)};
}

CBitmapCtrl_MixBitmap_RZL::~CBitmapCtrl_MixBitmap_RZL() {
  m_state.reset();
  m_keyed.clear();
}

// Works out the state without storing it, so Update can compare. An A3 portrait job with portrait
// pages, no rotation and no finishing has a = 1, b = 0 and c = 0, which gives zFold 3, pair 16,
// staple 9 and punch 12.
MixPictureState CBitmapCtrl_MixBitmap_RZL::ComputeState() {
  const UINT16 orientation = ReadMixCode(m_dataMgr, "Orientation", kMixKeywordCodes, 1);
  const UINT16 paired = ReadMixCode(m_dataMgr, "MixPageOrientation", kMixKeywordCodes, 1);
  const UINT16 paper = ReadMixCode(m_dataMgr, "PaperSize", kMixKeywordCodes, 9);
  const UINT16 staple = ReadMixCode(m_dataMgr, "StapleInMenu", kMixKeywordCodes, 0);
  const UINT16 rotation = ReadMixCode(m_dataMgr, "ImageRotation", kMixRotationCodes, 0);
  const UINT16 zFold = ReadMixCode(m_dataMgr, "ZFoldHalfSheet", kMixKeywordCodes, 0);
  const std::string punchKeyword = MixSetting(m_dataMgr, "PunchHoleInMenu");
  bool punchKnown = false;
  const UINT16 punchCode = MixCodeOf(kMixKeywordCodes, punchKeyword, 0, &punchKnown);
  // The code alone cannot decide, as None and 2Hole both have 0 and a missing keyword falls back
  // to it.
  const bool punch = punchKnown && punchKeyword != "None";

  // These values stay for a paper without a pair: it gets no pair index, and the other indices use
  // the big-paper rows.
  INT16 pairNumber = -1;
  bool big = true;
  for (const MixPaperClass& row : kMixPaperClasses)
    if (row.code == paper) {
      pairNumber = row.pair;
      big = row.big;
      break;
    }
  // The job's own orientation goes to b for a small paper and to c for a big one, and the paired
  // orientation to the flag left over. MixPairIndex::Landscape depends on this.
  const int a = big ? (orientation == 1) : (orientation != 1);
  const int b = big ? (paired != 1) : (orientation != 1);
  const int c = big ? (orientation != 1) : (paired != 1);
  const int e = rotation >= 1 && rotation <= 3 ? rotation : 0;
  const int z = zFold != 0 ? 1 : 0;
  const int s = staple == 1 || staple == 2 ? staple : 0;
  const int h = !punch ? 0 : punchCode == 0 ? 1 : punchCode == 2 ? 2 : punchCode == 1 ? 3 : 0;
  const int bigBit = big ? 1 : 0;

  MixPictureState state;
  state.zFold = static_cast<INT16>(4 * z + 2 * bigBit + a);
  // At most 3 + 4 + 8 + 16 + 96 + 128 = 255, the last row of the pair tables. A4 landscape with
  // portrait pages and rotation All is 3 + 8 = 11.
  state.pair = pairNumber < 0 ? kNoMixLayer
                              : static_cast<INT16>(e + 4 * c + 8 * b + 16 * bigBit + 32 * pairNumber + 128 * z);
  state.bigZFold = z == 1 && big && c == 1 ? 0 : kNoMixLayer;
  state.staple = static_cast<INT16>(3 * a + 6 * bigBit + s);
  state.punch = static_cast<INT16>(h + 4 * a + 8 * bigBit);
  // A paper in neither list turns mixing off even when the option is on.
  const bool listed = IsPaperInMacroList(m_dataMgr, kSmallPaperMacro) || IsPaperInMacroList(m_dataMgr, kBigPaperMacro);
  state.mixActive = IsCurrentOption(m_dataMgr, "EnableMixSizePrint", "True") && listed ? 1 : 0;
  state.zFoldBinding = zFold == 0 ? 0 : IsCurrentOption(m_dataMgr, "ZFoldHalfSheetOrientation", "LeftBind") ? 1 : 2;
  return state;
}

// The first call fills m_state before the comparison, so settings that stay the same bring no
// redraw. A changed state is stored before the redraw is requested, because a picture built later
// reads it from m_state.
LRESULT CBitmapCtrl_MixBitmap_RZL::Update() {
  CheckChanges();
  if (!m_state) m_state = std::make_unique<MixPictureState>(ComputeState());
  SubclassWindow();
  ApplyState();
  const MixPictureState now = ComputeState();
  if (!(now == *m_state)) {
    *m_state = now;
    // Marks the window for painting and does not paint at once, as RDW_UPDATENOW is not given.
    if (m_window != nullptr)
      RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  }
  return 1;
}

void CBitmapCtrl_MixBitmap_RZL::Push(const MixLayer& layer) {
  m_layers.push_back(std::make_unique<Layer>(Layer{layer.id, layer.x, layer.y, layer.kind}));
}

// True when a layer was added, even an empty one with id 0; false when the index has no row.
bool CBitmapCtrl_MixBitmap_RZL::PushRow(const MixLayer* table, size_t count, INT16 index) {
  // An index outside the table draws nothing, as the index of no layer does.
  if (index == kNoMixLayer || index < 0 || static_cast<size_t>(index) >= count) return false;
  Push(table[index]);
  return true;
}

// A part found by key wins over the table row, even when the index is that of no layer.
bool CBitmapCtrl_MixBitmap_RZL::PushKeyed(const std::string& key, const MixLayer* table, size_t count, INT16 index) {
  const auto it = m_keyed.find(key);
  if (it == m_keyed.end()) return PushRow(table, count, index);
  Push(it->second);
  return true;
}

// Appends to m_layers and clears nothing, so the layers must be cleared before building again. Row
// indices come from the last Update while the key texts are read from the settings now, so Update
// must follow a change for the two to agree. False also means that some step added no layer, which
// is normal for a job without the big Z-fold layer.
bool CBitmapCtrl_MixBitmap_RZL::BuildPicture() {
  if (!m_state) return false;
  const MixPictureState& state = *m_state;
  const std::string orientation = MixSetting(m_dataMgr, "Orientation");
  if (state.mixActive == 0) {
    Push(kMixOrientationLayers[orientation == "Portrait" ? 0 : 1]);
    return true;
  }
  const std::string paper = MixSetting(m_dataMgr, "PaperSize");
  const std::string paired = MixSetting(m_dataMgr, "MixPageOrientation");
  const std::string rotation = MixSetting(m_dataMgr, "ImageRotation");
  const bool bigPaper = IsPaperInMacroList(m_dataMgr, kBigPaperMacro);
  const bool smallPaper = IsPaperInMacroList(m_dataMgr, kSmallPaperMacro);
  const std::string binding = state.zFoldBinding == 1 ? "l" : "r";
  const std::string letter = MixOrientationLetter(orientation);
  // The parts drawn for a plain Z-folded job: no staple and no holes.
  const bool keyed = state.zFoldBinding != 0 && IsCurrentOption(m_dataMgr, "StapleInMenu", "Off") &&
                     IsCurrentOption(m_dataMgr, "PunchHoleInMenu", "None");
  // The key of a step, or none when the step takes its table row.
  auto key = [&](const std::string& text) { return keyed ? text : std::string(); };

  // The &= does not short-circuit, so the later steps still run after one that added nothing.
  bool all = true;
  // Keys start with the binding letter: A4 portrait bound on the left gives "lsp", A3 portrait
  // "lpl".
  all &= PushKeyed(key(binding + (bigPaper ? letter + "l" : "s" + letter)), kMixZFoldLayers, 8, state.zFold);
  std::string pair;
  GetMixedSizePairPaper(paper, pair);
  const bool rotatedPair = rotation == paired || rotation == "All";
  // For A4 bound on the left, with A3 as the pair paper and both orientations portrait, the key is
  // "lA3pp", and "lA3ppr" when the rotation is Portrait or All.
  all &= PushKeyed(key(binding + MixPaperKey(pair) + letter + MixOrientationLetter(paired) + (rotatedPair ? "r" : "")),
                   kMixPairedPaperLayers.data(), kMixPairedPaperLayers.size(), state.pair);
  all &= PushKeyed(key(binding + (smallPaper ? letter + "u" : "b" + letter)), kMixSecondZFoldLayers, 8, state.zFold);
  all &= PushRow(kMixBigPaperLayers.data(), kMixBigPaperLayers.size(), state.pair);
  const bool rotatedMain = rotation == orientation || rotation == "All";
  all &= PushKeyed(key(binding + MixPaperKey(paper) + letter + (rotatedMain ? "r" : "")), kMixMainPaperLayers.data(),
                   kMixMainPaperLayers.size(), state.pair);
  // Unlike the other keys, this one is looked up even when the job has staples or holes. A3
  // landscape bound on the left asks for "ll" and falls back to row 0.
  if (bigPaper && state.zFoldBinding != 0)
    all &= PushKeyed(binding + letter, kMixBigZFoldLayers, 1, state.bigZFold);
  else
    all &= PushRow(kMixBigZFoldLayers, 1, state.bigZFold);
  all &= PushRow(kMixStapleLayers, 12, state.staple);
  all &= PushRow(kMixPunchLayers, 16, state.punch);
  return all;
}

}  // namespace Otpf
