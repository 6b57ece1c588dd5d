// The mixed-size pictures: the picture table and the second pattern's grid
// against their rules, the bitmap each control chooses for the settings,
// and the parts the layered picture lays together.

#include "ui/tabs/MixBitmap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/MixedSizeTestSupport.h"

namespace mixbitmaptest {

using Otpf::MixLayer;
using Otpf::MixPictureRow;

// Keyed by picture code. A code listed twice would keep its later row, so the map alone does not
// show duplicates; at() throws for a code the table lacks, which fails the test.
std::map<UINT32, UINT32> PictureMap() {
  size_t count = 0;
  const MixPictureRow* rows = Otpf::MixPictureTable(count);
  std::map<UINT32, UINT32> map;
  for (size_t i = 0; i < count; ++i) map[rows[i].code] = rows[i].bitmapId;
  return map;
}

// Every picture code is one combination of its bit fields, each with its
// own id in row order; the orientation pictures close the table.
TEST(MixPictureTableTest, EveryCombinationHasItsOwnPictureInRowOrder) {
  size_t count = 0;
  const MixPictureRow* rows = Otpf::MixPictureTable(count);
  // An ASSERT, since the code below indexes rows up to 769 and must not run on a shorter table.
  ASSERT_EQ(count, 770u);
  std::set<UINT32> codes;
  for (size_t i = 0; i < 768; ++i) {
    SCOPED_TRACE(i);
    const UINT32 code = rows[i].code;
    // The ids run without a gap from 55800 in row 0 to 56567 in row 767, and the two orientation
    // rows go on from there.
    EXPECT_EQ(rows[i].bitmapId, 55800 + i);
    // Bit 1 is never set, bits 8-9 hold 0 to 2 and bits 10-11 hold 1 or 2. With the other seven
    // bits free, 128 * 3 * 2 = 768 codes are possible.
    EXPECT_EQ(code & 0x2u, 0u);
    EXPECT_NE((code >> 8) & 3, 3u);
    EXPECT_TRUE(((code >> 10) & 3) == 1 || ((code >> 10) & 3) == 2);
    EXPECT_LT(code, 4096u);
    codes.insert(code);
  }
  // As many different codes as are possible, so none is missing and none is doubled.
  EXPECT_EQ(codes.size(), 768u);
  EXPECT_EQ(rows[768].code, 4096u);
  EXPECT_EQ(rows[768].bitmapId, 56568u);
  EXPECT_EQ(rows[769].code, 4097u);
  EXPECT_EQ(rows[769].bitmapId, 56569u);
}

// Single codes whose ids show the order of the fields. From 55800 for code 1024, bit 0 adds 128
// (1025 gives 55928) and the value 2 in bits 8-9 adds 512 (1536 gives 56312). 2813 is 2048 + 512 +
// 253, the highest combination, and has the last id before the orientation pictures.
TEST(MixPictureTableTest, TellingRowsHaveTheirPictures) {
  const std::map<UINT32, UINT32> map = PictureMap();
  const std::pair<UINT32, UINT32> telling[] = {
      {1024, 55800}, {1032, 55801}, {1028, 55808}, {1056, 55804}, {1025, 55928}, {1152, 55816},
      {1280, 56056}, {1536, 56312}, {2048, 55864}, {2049, 55992}, {2813, 56567},
      // The Z-fold rows without staple and punch run in their own order.
      {1044, 55809}, {1068, 55810}, {1036, 55812}, {2060, 55872}, {2052, 55876}, {2092, 55878}, {2108, 55879},
      // Rotation runs 0, 2, 1, 3 through the blocks.
      {1088, 55832}, {1216, 55848},
  };
  for (const auto& [code, id] : telling) EXPECT_EQ(map.at(code), id) << code;
}

// Two papers, two orientations, two paired orientations, four rotations and three fits make 2 * 2
// * 2 * 4 * 3 = 96 codes. The id range has room for 64 pictures, so some codes must share one.
TEST(MixPictureTableTest, TheSecondGridHoldsEveryCombinationOnce) {
  size_t count = 0;
  const MixPictureRow* rows = Otpf::MixSecondPictureGrid(count);
  ASSERT_EQ(count, 96u);
  std::map<UINT32, UINT32> map;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_GE(rows[i].bitmapId, 27200u);
    EXPECT_LE(rows[i].bitmapId, 27263u);
    map[rows[i].code] = rows[i].bitmapId;
  }
  EXPECT_EQ(map.size(), 96u);
  // paper + orientation + paired orientation + rotation + fit.
  EXPECT_EQ(map.at(0x1 + 0x10 + 0x200 + 0x1000 + 0x20000), 27201u);
  // Differs from the code above in the paired orientation alone, 0x100 for 0x200, and has a
  // picture of its own.
  EXPECT_EQ(map.at(0x1 + 0x10 + 0x100 + 0x1000 + 0x20000), 27202u);
  EXPECT_EQ(map.at(0x1 + 0x10 + 0x200 + 0x1000 + 0x110000), 27200u);
  EXPECT_EQ(map.at(0x1 + 0x20 + 0x100 + 0x4000 + 0x110000), 27214u);
  EXPECT_EQ(map.at(0x1 + 0x20 + 0x200 + 0x8000 + 0x210000), 27241u);
  EXPECT_EQ(map.at(0x2 + 0x10 + 0x100 + 0x2000 + 0x110000), 27229u);
  EXPECT_EQ(map.at(0x2 + 0x10 + 0x200 + 0x4000 + 0x210000), 27262u);
  EXPECT_EQ(map.at(0x2 + 0x20 + 0x100 + 0x8000 + 0x210000), 27253u);
  EXPECT_EQ(map.at(0x2 + 0x20 + 0x200 + 0x8000 + 0x210000), 27254u);
  // The ends of the grid: row 0 has the lowest value of each field, and row 95 the id found above
  // for the highest code.
  EXPECT_EQ(rows[0].code, 0x1u + 0x10 + 0x100 + 0x1000 + 0x20000);
  EXPECT_EQ(rows[95].bitmapId, 27254u);
}

// The three tables of the layered picture by pair index.
TEST(MixPairTablesTest, EveryIndexHasARowAndPlacesIgnoreTheRotation) {
  const MixLayer* paired = Otpf::MixPairedPaperLayers();
  const MixLayer* big = Otpf::MixBigPaperLayers();
  const MixLayer* main = Otpf::MixMainPaperLayers();
  std::set<UINT32> pairedIds, bigIds, mainIds;
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Bit 4 is big paper and bit 7 Z-fold. At these 64 indices the big-paper table draws the
    // paired paper, so exactly one of the two tables has a picture at any index.
    const bool bigOnly = (i & 16) != 0 && (i & 128) == 0;
    EXPECT_EQ(paired[i].id == 0, bigOnly);
    EXPECT_EQ(big[i].id != 0, bigOnly);
    EXPECT_NE(main[i].id, 0u);
    if (paired[i].id != 0) pairedIds.insert(paired[i].id);
    if (big[i].id != 0) bigIds.insert(big[i].id);
    mainIds.insert(main[i].id);
    for (const MixLayer* table : {paired, big, main}) {
      // Clearing bits 0-1 gives the row with rotation 0, whose place the other three rotations
      // must share.
      EXPECT_EQ(table[i].x, table[i & ~3].x);
      EXPECT_EQ(table[i].y, table[i & ~3].y);
      EXPECT_EQ(table[i].kind, table[i].id != 0 ? 3u : 0u);
    }
  }
  // 16 pictures without Z-fold and 64 with it; 80 ids between 24040 and 24119 leave no gap.
  EXPECT_EQ(pairedIds.size(), 80u);
  EXPECT_EQ(*pairedIds.begin(), 24040u);
  EXPECT_EQ(*pairedIds.rbegin(), 24119u);
  // Four pairs times four orientation combinations fill 24124 to 24139.
  EXPECT_EQ(bigIds.size(), 16u);
  EXPECT_EQ(*bigIds.begin(), 24124u);
  EXPECT_EQ(*bigIds.rbegin(), 24139u);
  // Eight each for small, big landscape and big portrait papers: four pairs, rotated or not. The
  // big portrait ones lie among the paired papers' ids, hence the low bound of 24042.
  EXPECT_EQ(mainIds.size(), 24u);
  EXPECT_GE(*mainIds.begin(), 24042u);
  EXPECT_LE(*mainIds.rbegin(), 24155u);

  // The rows expected from the three tables at one index. Indices 4, 8, 16 and 128 set a single
  // flag, 32, 64 and 96 step through the pairs, and 255 sets every bit.
  struct Telling {
    int index;
    MixLayer paired, big, main;
  };
  constexpr MixLayer kNone{0, 0, 0, 0};
  const Telling telling[] = {
      {0, {24040, 80, 44, 3}, kNone, {24140, 35, 53, 3}},    {4, {24042, 75, 57, 3}, kNone, {24140, 35, 53, 3}},
      {8, {24043, 53, 67, 3}, kNone, {24140, 52, 31, 3}},    {16, kNone, {24124, 68, 26, 3}, {24043, 48, 63, 3}},
      {32, {24044, 80, 45, 3}, kNone, {24142, 38, 53, 3}},   {64, {24048, 83, 44, 3}, kNone, {24144, 38, 53, 3}},
      {96, {24052, 82, 45, 3}, kNone, {24146, 34, 55, 3}},   {128, {24056, 97, 87, 3}, kNone, {24140, 35, 53, 3}},
      {255, {24119, 87, 85, 3}, kNone, {24155, 55, 41, 3}},
  };
  auto same = [](const MixLayer& a, const MixLayer& b) {
    return a.id == b.id && a.x == b.x && a.y == b.y && a.kind == b.kind;
  };
  for (const Telling& t : telling) {
    SCOPED_TRACE(t.index);
    EXPECT_TRUE(same(paired[t.index], t.paired));
    EXPECT_TRUE(same(big[t.index], t.big));
    EXPECT_TRUE(same(main[t.index], t.main));
  }
}

// The controls over the data manager's double.
class MixBitmapTest : public ottest::ControlsTest {
 protected:
  // The windows and the layout entries carry the same ids, kId and kBoxId, which ties a layout
  // name to its window.
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    m_window = CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE, 20, 10, 160, 150, m_page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr);
    m_box = CreateWindowExW(0, W("Button"), W("Mixed"), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 200, 10, 100, 20,
                            m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxId)), nullptr, nullptr);
    m_data.layout["BMP_D010_MixBitmap"] = ottest::LayoutItem{Otpf::LayoutType_Bitmap, "EnableMixSizePrint", kId, 0, {}};
    m_data.layout["CHK_D010_EnableMixSizePrint"] =
        ottest::LayoutItem{Otpf::LayoutType_CheckBox, "EnableMixSizePrint", kBoxId, 0, {}};
    m_manager.AddFeature("EnableMixSizePrint", {"False", "True"});
    // A mixed A4 job, portrait in both orientations and without finishing, so a test sets just
    // what it changes.
    for (const auto& [feature, option] : std::map<std::string, std::string>{
             {"PunchHoleInMenu", "None"}, {"ZFoldHalfSheet", "Off"}, {"ZFoldHalfSheetOrientation", "LeftBind"},
             {"MixPageOrientation", "Portrait"}, {"Orientation", "Portrait"}, {"ImageRotation", "Off"},
             {"StapleInMenu", "Off"}, {"PaperSize", "A4"}, {"FitToOrientation", "Off"}, {"BindPosition", "Pattern1"},
             {"EnableMixSizePrint", "True"}, {"PDLKind", "RZL"}})
      Set(feature.c_str(), option.c_str());
  }
  void TearDown() override {
    // Destroys the child windows with the page, so m_window and m_box need no call of their own.
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  // Writes straight into the double's options; tests erase an entry there to make a setting
  // unreadable.
  void Set(const char* feature, const char* option) { m_manager.options[feature] = option; }
  // Changes the tick alone and leaves the EnableMixSizePrint setting as it was.
  void Check(bool on) { SendMessageW(m_box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

  static constexpr int kId = 1710;
  static constexpr int kBoxId = 1711;
  ottest::FakeDeviceModelMgr m_manager;
  // Takes the address of m_manager, so it stays declared after it: members are constructed in
  // order of declaration and destroyed in reverse.
  ottest::MixMacroDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
  HWND m_box = nullptr;
};

// One control serves the whole test, so each call shows that changed settings are picked up. A3
// moves the code from 1024 to 2048, and Staple2 adds 512 to 1024.
TEST_F(MixBitmapTest, TheTickedBoxShowsThePictureOfTheSettings) {
  Otpf::CBitmapCtrl_MixBitmap control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  EXPECT_EQ(control.GetPictureCount(), 770u);
  Check(true);
  EXPECT_EQ(control.GetBitmapId(), 55800u);  // code 1024
  Set("PaperSize", "A3");
  EXPECT_EQ(control.GetBitmapId(), 55864u);  // code 2048
  Set("PaperSize", "A4");
  Set("StapleInMenu", "Staple2");
  const UINT two = control.GetBitmapId();
  Set("StapleInMenu", "Staple4");
  EXPECT_EQ(control.GetBitmapId(), two);
  EXPECT_EQ(two, 56312u);  // code 1536
  // A paper without a code part shows the portrait picture in any orientation.
  Set("PaperSize", "Legal");
  Set("Orientation", "Landscape");
  EXPECT_EQ(control.GetBitmapId(), 56568u);
  // A setting that cannot be read keeps the value read before.
  Set("PaperSize", "A3");
  Set("StapleInMenu", "Off");
  Set("Orientation", "Portrait");
  // This read has to come before the erase: the control keeps the paper it read last, which would
  // otherwise be Legal.
  EXPECT_EQ(control.GetBitmapId(), 55864u);
  m_manager.options.erase("PaperSize");
  EXPECT_EQ(control.GetBitmapId(), 55864u);
}

// The tick of the box decides here and not the setting, which stays True throughout.
TEST_F(MixBitmapTest, AnUntickedOrMissingBoxShowsTheOrientation) {
  Otpf::CBitmapCtrl_MixBitmap control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  Check(false);
  EXPECT_EQ(control.GetBitmapId(), 56568u);
  Set("Orientation", "Landscape");
  EXPECT_EQ(control.GetBitmapId(), 56569u);
  m_manager.options.erase("Orientation");
  EXPECT_EQ(control.GetBitmapId(), 56569u);
  Set("Orientation", "Portrait");
  Check(true);
  DestroyWindow(m_box);
  // The box was ticked before it was destroyed, yet the orientation picture is shown: a missing
  // box counts as unticked.
  EXPECT_EQ(control.GetBitmapId(), 56568u);
}

// The box stays unticked in this test, as this control goes by the EnableMixSizePrint setting.
TEST_F(MixBitmapTest, TheSecondPatternPicksFromItsGrid) {
  Otpf::CBitmapCtrl_MixBitmap_Second control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  Set("MixPageOrientation", "Landscape");
  EXPECT_EQ(control.GetBitmapId(), 27201u);
  Set("BindPosition", "Pattern2");
  Set("FitToOrientation", "On");
  Set("ImageRotation", "All");
  EXPECT_EQ(control.GetBitmapId(), 27237u);
  Set("PaperSize", "Tabloid");
  Set("Orientation", "Landscape");
  Set("MixPageOrientation", "Portrait");
  // The id that the grid holds for 0x2 + 0x20 + 0x100 + 0x8000 + 0x210000.
  EXPECT_EQ(control.GetBitmapId(), 27253u);
  // Off, outside the lists, or a setting unread: the orientation.
  Set("EnableMixSizePrint", "False");
  // The orientation pictures follow the grid's highest id, 27263: 27264 is portrait and 27265
  // landscape.
  EXPECT_EQ(control.GetBitmapId(), 27265u);
  Set("Orientation", "Portrait");
  EXPECT_EQ(control.GetBitmapId(), 27264u);
  Set("EnableMixSizePrint", "True");
  Set("PaperSize", "Legal");
  EXPECT_EQ(control.GetBitmapId(), 27264u);
  Set("PaperSize", "A4");
  m_manager.options.erase("BindPosition");
  // Unlike CBitmapCtrl_MixBitmap, this control does not go on with the value it read before.
  EXPECT_EQ(control.GetBitmapId(), 27264u);
}

// Lists the layers in the order of the pushes, each as id@x,y and a space. A step with an empty
// row shows up as 0@0,0.
std::string Show(const Otpf::CBitmapCtrl& control) {
  std::string text;
  for (const auto& layer : control.GetLayers())
    text += std::to_string(layer->id) + "@" + std::to_string(layer->x) + "," + std::to_string(layer->y) + " ";
  return text;
}

TEST_F(MixBitmapTest, TheLayeredPictureLaysThePartsOfTheState) {
  Otpf::CBitmapCtrl_MixBitmap_RZL control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  // Creates the state; without it BuildPicture would return false and push nothing.
  control.Update();
  ASSERT_NE(control.GetPictureState(), nullptr);
  const Otpf::MixPictureState& state = *control.GetPictureState();
  EXPECT_EQ(state.zFold, 0);
  EXPECT_EQ(state.pair, 0);
  EXPECT_EQ(state.bigZFold, Otpf::kNoMixLayer);
  EXPECT_EQ(state.staple, 0);
  EXPECT_EQ(state.punch, 0);
  EXPECT_EQ(state.mixActive, 1);
  EXPECT_EQ(state.zFoldBinding, 0);
  // False although the picture is complete: without Z-fold the big Z-fold step has no index and
  // adds no layer.
  EXPECT_FALSE(control.BuildPicture());
  // Seven layers from eight steps. The three zeros are the big-paper, staple and punch rows, which
  // are empty for this job.
  EXPECT_EQ(Show(control), "24034@32,31 24040@80,44 24036@27,26 0@0,0 24140@35,53 0@0,0 0@0,0 ");
}

// With the fold on and neither staples nor holes, the steps look up keys. The first key is "lsp"
// for left binding, small paper and portrait, and its part differs from the table row in id and
// place.
TEST_F(MixBitmapTest, TheLayeredPictureTakesKeyedPartsForAPlainZFold) {
  Set("ZFoldHalfSheet", "On");
  Otpf::CBitmapCtrl_MixBitmap_RZL control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  control.Update();
  ASSERT_NE(control.GetPictureState(), nullptr);
  EXPECT_EQ(control.GetPictureState()->zFoldBinding, 1);
  control.BuildPicture();
  ASSERT_FALSE(control.GetLayers().empty());
  const auto& first = *control.GetLayers().front();
  EXPECT_EQ(first.id, 26178u);
  EXPECT_EQ(first.x, 63);
  EXPECT_EQ(first.y, 31);
  // Staples take the table rows again.
  control.ClearLayers();
  Set("StapleInMenu", "Staple2");
  control.Update();
  control.BuildPicture();
  // Row 4 of the Z-fold table: 4 for the fold and nothing added for a small portrait job.
  EXPECT_EQ(control.GetLayers().front()->id, 24038u);
}

// With mixing off the orientation picture is the single layer, and BuildPicture returns true
// before it reaches the other steps.
TEST_F(MixBitmapTest, TheLayeredPictureShowsTheOrientationWhenMixingIsOff) {
  Set("EnableMixSizePrint", "False");
  Set("Orientation", "Landscape");
  Otpf::CBitmapCtrl_MixBitmap_RZL control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  control.Update();
  EXPECT_TRUE(control.BuildPicture());
  EXPECT_EQ(Show(control), "56569@0,0 ");
  // A paper in neither list is no mixed job either.
  control.ClearLayers();
  Set("EnableMixSizePrint", "True");
  Set("Orientation", "Portrait");
  Set("PaperSize", "Legal");
  control.Update();
  // Legal has no row among the paper classes and so gets no pair index.
  EXPECT_EQ(control.GetPictureState()->pair, Otpf::kNoMixLayer);
  EXPECT_TRUE(control.BuildPicture());
  EXPECT_EQ(Show(control), "56568@0,0 ");
}

// Both keywords have code 2, so both builds use staple row 2 for an A4 portrait job.
TEST_F(MixBitmapTest, TheLayeredPictureGivesTwoAndFourStaplesOneLayer) {
  Otpf::CBitmapCtrl_MixBitmap_RZL control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  Set("StapleInMenu", "Staple2");
  control.Update();
  control.BuildPicture();
  const std::string two = Show(control);
  control.ClearLayers();
  Set("StapleInMenu", "Staple4");
  control.Update();
  control.BuildPicture();
  EXPECT_EQ(Show(control), two);
  // Rules out that the two pictures match merely because neither has a staple layer.
  EXPECT_NE(two.find("23805@29,42"), std::string::npos) << two;
}

TEST_F(MixBitmapTest, AnUnchangedStateDoesNotRedraw) {
  Otpf::CBitmapCtrl_MixBitmap_RZL control(&m_info, &m_data, m_page, "BMP_D010_MixBitmap");
  ASSERT_TRUE(control.Create(nullptr));
  control.Init();
  // Paints what is pending, so that an update region found later comes from Update.
  UpdateWindow(m_window);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(m_window, &dirty, FALSE));
  // ComputeState does not read Copies, so the fresh state equals the stored one.
  Set("Copies", "3");
  control.Update();
  EXPECT_FALSE(GetUpdateRect(m_window, &dirty, FALSE));
  // B5 has pair number 1, which moves the pair index from 0 to 32. The region stays pending
  // because the test dispatches no paint message before it looks.
  Set("PaperSize", "B5");
  control.Update();
  EXPECT_TRUE(GetUpdateRect(m_window, &dirty, FALSE));
}

}  // namespace mixbitmaptest
