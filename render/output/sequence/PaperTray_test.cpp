#include "render/output/sequence/PaperTray.h"

#include <gtest/gtest.h>

#include "render/output/sequence/SeqTables.h"
#include "tests/support/DeviceRecordsDouble.h"
#include "tests/support/JobRecordsDouble.h"
#include "tests/support/PropertiesDouble.h"

namespace {

using namespace Otrender;

// The roles the paper and tray answers read, each a double of its own.
struct PaperDoubles {
  ottest::PropertiesDouble<> props;
  ottest::JobRecordsDouble<> records;
  ottest::DeviceRecordsDouble device;
  PaperRoles Roles() { return {props, records, device}; }
};

TEST(PaperTray, FormUnits) {
  EXPECT_EQ(SeqFormToUnits(156672), 2159);
  EXPECT_EQ(SeqFormToUnits(202752), 2794);
  PaperDoubles doubles;
  doubles.props.properties[7] = 2;
  doubles.device.logicalForm = SeqForm{1, 156672, 202752, 0, 0, 156672, 202752, true, false};
  PaperGeometry g;
  int32_t orientation = -1, custom = -1;
  EXPECT_EQ(SeqGetLogicalPaper(doubles.Roles(), g, orientation, custom), 0);
  EXPECT_EQ(g.width, 2794);  // the sheet lies crosswise
  EXPECT_EQ(g.height, 2159);
  EXPECT_EQ(orientation, 1);
  EXPECT_EQ(custom, 0);
  doubles.props.properties[7] = 3;
  EXPECT_EQ(SeqGetLogicalPaper(doubles.Roles(), g, orientation, custom), -1);
}

// The job's specified margins replace the computed ones only with the
// imageable-area override, and only while they leave the page some room.
TEST(PaperTray, SpecifiedMarginsReplaceComputedOnes) {
  PaperDoubles plain;
  plain.props.properties[7] = 1;
  PaperGeometry computed;
  int32_t orientation = 0, custom = 0;
  ASSERT_EQ(SeqGetLogicalPaper(plain.Roles(), computed, orientation, custom), 0);
  ASSERT_GT(computed.leftMargin, 0);
  const int16_t w = computed.width, h = computed.height;
  const struct {
    uint32_t override387;
    bool have;
    int16_t margins[4];
    bool replaced;
  } cases[] = {
      {1, true, {50, 60, 70, 80}, true},
      {0, true, {50, 60, 70, 80}, false},
      {1, false, {50, 60, 70, 80}, false},
      {1, true, {static_cast<int16_t>(w - 10), 10, 0, 0}, false},  // no width left
      {1, true, {static_cast<int16_t>(w - 11), 10, 0, 0}, true},
      {1, true, {0, 0, static_cast<int16_t>(h - 5), 5}, false},  // no height left
  };
  for (const auto& c : cases) {
    PaperDoubles doubles;
    doubles.props.properties[7] = 1;
    doubles.props.properties[387] = c.override387;
    doubles.device.haveSpecifiedMargins = c.have;
    std::copy(std::begin(c.margins), std::end(c.margins), doubles.device.specifiedMargins);
    PaperGeometry g;
    ASSERT_EQ(SeqGetLogicalPaper(doubles.Roles(), g, orientation, custom), 0);
    const int16_t got[4] = {g.leftMargin, g.rightMargin, g.topMargin, g.bottomMargin};
    const int16_t* want = c.replaced ? c.margins : nullptr;
    const int16_t kept[4] = {computed.leftMargin, computed.rightMargin, computed.topMargin, computed.bottomMargin};
    if (want == nullptr) want = kept;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << "case " << (&c - cases) << " margin " << i;
    EXPECT_EQ(g.leftOffset, computed.leftOffset) << "the offsets stay the form's";
  }
}

// Without margins the logical custom paper keeps its offsets; the physical
// paper loses them whatever its id.
TEST(PaperTray, NoMargins) {
  PaperDoubles doubles;
  doubles.props.properties[7] = 1;
  doubles.records.settings.noMargins = 1;
  doubles.device.logicalForm.paperId = kCustomPaperId;
  doubles.props.properties[262] = kCustomPaperId;
  PaperGeometry logical, physical;
  int32_t orientation = 0, custom = 0;
  ASSERT_EQ(SeqGetLogicalPaper(doubles.Roles(), logical, orientation, custom), 0);
  ASSERT_EQ(SeqGetPhysicalPaper(doubles.Roles(), physical), 0);
  EXPECT_GT(logical.leftOffset, 0);
  EXPECT_EQ(physical.leftOffset, 0);
  EXPECT_EQ(physical.printableWidth, physical.width);
}

TEST(PaperTray, DefaultScreen) {
  struct Case {
    uint32_t p386, p14, p348;
    uint16_t screen;
  };
  const Case cases[] = {{1, 0, 100, 200}, {1, 85, 100, 85}, {0, 85, 0, 200}, {0, 85, 100, 100}};
  for (const Case& c : cases) {
    ottest::PropertiesDouble<> props;
    props.properties = {{386, c.p386}, {14, c.p14}, {348, c.p348}};
    EXPECT_EQ(SeqGetDefaultScreen(&props), c.screen);
  }
  EXPECT_EQ(SeqGetDefaultScreen(nullptr), 200);
}

// Feed word 0x0606 with paper 9 feeds along direction 2: a portrait page is
// sent transposed, a landscape page is not; 2-up exchanges the answers.
TEST(PaperTray, ImageRotationRule) {
  ottest::DeviceRecordsDouble device;
  struct Case {
    uint16_t word;
    uint16_t paper;
    int32_t orientation;
    uint16_t pages;
    int transposed;
  };
  const Case cases[] = {
      {0x0606, 9, 0, 1, 1}, {0x0606, 9, 1, 1, 0}, {0x0606, 9, 0, 2, 0}, {0x0606, 9, 1, 2, 1},
      {0x0606, 8, 0, 1, 0}, {0x0101, 9, 1, 1, 1}, {0x0303, 9, 1, 8, 1},
  };
  for (const Case& c : cases) {
    SeqRotationInputs in;
    in.feedWord[0] = c.word;
    in.paperId = c.paper;
    in.pageOrientation = c.orientation;
    in.pagesPerSide = c.pages;
    EXPECT_EQ(SeqImageRotationRule(device, in), c.transposed) << std::hex << c.word << std::dec << " " << c.paper;
  }
  // Left open by the words: the tray's feed code decides; tray 4 asks property 438.
  SeqTrayRecord record;
  record.isTray = true;
  record.kind = 5;
  record.entries = 1;
  record.paperIds[0] = 9;
  record.feedCodes[0] = 3;
  device.trays[4] = record;
  SeqRotationInputs in;
  in.paperId = 9;
  in.tray = 4;
  in.pageOrientation = 1;
  EXPECT_EQ(SeqImageRotationRule(device, in), 1);
  in.property438 = 1;
  EXPECT_EQ(SeqImageRotationRule(device, in), 0);
  in.tray = 5;  // no record: no transposition
  EXPECT_EQ(SeqImageRotationRule(device, in), 0);
}

// A printed front cover on a two-sided job: sides 0 and 1 from the cover
// tray; with a separate first sheet only side 0.
TEST(PaperTray, CoverTrays) {
  for (bool separate : {false, true}) {
    PaperDoubles doubles;
    doubles.props.properties = {{457, 2}, {265, 3}};
    doubles.records.settings.sides = 2;
    doubles.records.settings.frontCoverMode = 1;
    doubles.records.settings.coverTray = 6;
    if (separate) doubles.device.oneSidedTrays.insert(6);
    uint16_t trays[3] = {};
    for (uint16_t side = 0; side < 3; ++side) {
      doubles.records.state.sideCounter = side;
      ASSERT_EQ(SeqGetInputTray(doubles.Roles(), trays[side]), 0);
    }
    EXPECT_EQ(trays[0], 6) << separate;
    EXPECT_EQ(trays[1], separate ? 3 : 6) << separate;
    EXPECT_EQ(trays[2], 3) << separate;
    EXPECT_EQ(doubles.records.settings.separateFirstSheet, separate ? 1 : 0);
    EXPECT_EQ(doubles.records.settings.frontCoverMode, 0);
  }
}

TEST(PaperTray, PaperAndMediaCodes) {
  PaperGeometry a4;
  a4.width = 2100;
  a4.height = 2970;
  uint8_t code = 0;
  int32_t size[2] = {};
  EXPECT_EQ(SeqGetPaperCode(a4, nullptr, code, size), 0);
  EXPECT_EQ(code, 'Q');
  EXPECT_EQ(size[0], 2100);
  SeqPaperRecord record;
  record.code = 'Q';
  record.size1[0] = 1;
  EXPECT_EQ(SeqGetPaperCode(a4, &record, code, size), 0);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(size[0], 0);
  record.code = 9;
  EXPECT_EQ(SeqGetPaperCode(a4, &record, code, size), -1);
  record.size1[0] = 0;
  EXPECT_EQ(SeqGetPaperCode(a4, &record, code, size), 0);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(size[1], 0);
  // A tray record that cannot be read gives media code 0; the page tray is kept.
  PaperDoubles doubles;
  uint8_t media = 0xAA;
  EXPECT_EQ(SeqGetTrayMediaCode(doubles.records, doubles.device, 3, media), -1);
  EXPECT_EQ(media, 0);
  EXPECT_EQ(doubles.records.state.pageTray, 3);
  SeqTrayRecord tray;
  tray.isTray = true;
  tray.media = 0x21;
  doubles.device.trays[3] = tray;
  EXPECT_EQ(SeqGetTrayMediaCode(doubles.records, doubles.device, 3, media), 0);
  EXPECT_EQ(media, 0x21);
}

}  // namespace
