/*
 * Turns the device's form and paper records, the engine properties and the job settings into
 * answers about paper geometry, tray, device codes and image transposition. The functions keep
 * nothing between calls; what lasts is in the job settings and page state reached through the
 * roles. SeqGetInputTray writes to those settings as well as reading them, so it depends on being
 * called in side order, starting at side 0. SeqDecideImageRotation gathers its inputs from layout,
 * settings and properties, then leaves the decision to SeqImageRotationRule, which may fall back
 * on the tray's feed code.
 */
#include "render/output/sequence/PaperTray.h"

#include <algorithm>

#include "pf/ddm/PropertyIds.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/sequence/SeqTables.h"

namespace Otrender {

namespace {

using Otpf::kPropDefaultSource;
using Otpf::kPropDriverTray;
using Otpf::kPropOrientation;
using Otpf::kPropOutputPaper;
using Otpf::kPropScreen;
using Otpf::kPropScreenByMode;
using Otpf::kPropScreenSelector;
using Otpf::kPropSpecifiedMargins;
using Otpf::kPropTray4FeedRule;
using Otpf::kPropTraySource;

constexpr uint32_t kUnavailable = 0xFFFFFFFFu;

// An unavailable property reads as 0 here, so callers cannot tell it from a stored 0. Code that
// needs the difference calls PropNumber itself.
int32_t PropValue(EngineProperties& engine, uint16_t id, uint32_t size = 4) {
  const uint32_t v = engine.PropNumber(id, size);
  return v == kUnavailable ? 0 : static_cast<int32_t>(v);
}

// An odd remainder goes to the left and top: width 2100 with printable width 2001 leaves 99,
// giving leftOffset 50.
void CentreOffsets(PaperGeometry& g) {
  g.leftOffset = static_cast<int16_t>((g.width - g.printableWidth + 1) / 2);
  g.topOffset = static_cast<int16_t>((g.height - g.printableHeight + 1) / 2);
  g.reserved1 = g.reserved2 = 0;
}

template <size_t N>
bool Listed(const uint16_t (&list)[N], uint16_t value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

}  // namespace

// The roles hold references, so passing PaperRoles by value still lets a function change the job's
// own settings and state. The engine must outlive them.
PaperRoles::PaperRoles(OutputEngine& engine) : properties(engine), records(engine), device(engine) {}

// Adding 9216, half the divisor, rounds non-negative lengths to the nearest unit: 110 gives (27940
// + 9216) / 18432 = 2. The product is formed in 64 bits because 254 times a large form length
// would overflow 32.
int16_t SeqFormToUnits(int32_t value) {
  return static_cast<int16_t>((static_cast<int64_t>(value) * 254 + 9216) / 18432);
}

// Without a form it returns -1 and writes nothing. With an orientation property other than 1 or 2
// it also returns -1, but out and customPaper are filled and only orientation keeps the caller's
// value.
int SeqGetLogicalPaper(PaperRoles roles, PaperGeometry& out, int32_t& orientation, int32_t& customPaper) {
  SeqForm form;
  if (!roles.device.LogicalForm(form)) return -1;
  PaperGeometry g;
  g.paperId = form.paperId;
  g.width = SeqFormToUnits(form.width);
  g.height = SeqFormToUnits(form.height);
  g.printableWidth = SeqFormToUnits(form.imageRight - form.imageLeft);
  g.printableHeight = SeqFormToUnits(form.imageBottom - form.imageTop);
  // The swap has to come before CentreOffsets, which derives the offsets from the final width and
  // height.
  if (form.turned) {
    std::swap(g.width, g.height);
    std::swap(g.printableWidth, g.printableHeight);
  }
  CentreOffsets(g);
  g.twoSided = 1;
  customPaper = form.customMarker ? 1 : 0;
  int rc = 0;
  const int32_t property7 = PropValue(roles.properties, kPropOrientation);
  if (property7 == 1) orientation = 0;
  else if (property7 == 2) orientation = 1;
  else rc = -1;
  if (roles.records.Settings().noMargins && g.paperId != kCustomPaperId) {
    g.leftOffset = g.topOffset = 0;
    g.printableWidth = g.width;
    g.printableHeight = g.height;
  }
  // The right and bottom margins are what remains, so margins and printable area add up to the
  // full size even when the centring was uneven.
  g.leftMargin = g.leftOffset;
  g.rightMargin = static_cast<int16_t>(g.width - g.leftOffset - g.printableWidth);
  g.topMargin = g.topOffset;
  g.bottomMargin = static_cast<int16_t>(g.height - g.topOffset - g.printableHeight);
  // The job's own margins stand where the imageable area is overridden,
  // unless they leave the page no room.
  int16_t specified[4] = {};
  // The comparison is strict: on a width of 2100, margins 2090 and 10 are refused and 2089 and 10
  // accepted. Only the margins change; offsets and printable size stay as computed.
  if (PropValue(roles.properties, kPropSpecifiedMargins) == 1 && roles.device.SpecifiedMargins(specified) &&
      specified[0] + specified[1] < g.width && specified[2] + specified[3] < g.height) {
    g.leftMargin = specified[0];
    g.rightMargin = specified[1];
    g.topMargin = specified[2];
    g.bottomMargin = specified[3];
  }
  out = g;
  return rc;
}

int SeqGetPhysicalPaper(PaperRoles roles, PaperGeometry& out) {
  SeqForm paper;
  if (!roles.device.PhysicalPaper(paper)) return -1;
  // Starting from the caller's geometry keeps its twoSided value when the device has no paper
  // record.
  PaperGeometry g = out;
  g.paperId = static_cast<uint16_t>(PropValue(roles.properties, kPropOutputPaper));
  g.width = SeqFormToUnits(paper.width);
  g.height = SeqFormToUnits(paper.height);
  g.printableWidth = SeqFormToUnits(paper.imageRight - paper.imageLeft);
  g.printableHeight = SeqFormToUnits(paper.imageBottom - paper.imageTop);
  CentreOffsets(g);
  SeqPaperRecord record;
  if (roles.device.PaperRecord(record)) {
    // Duplex 0 rules out two-sided printing, 2 allows it only within the record's size limits,
    // bounds included, and other values allow it.
    if (record.duplex == 0) g.twoSided = 0;
    else if (record.duplex == 2)
      g.twoSided = g.width >= record.minWidth && g.width <= record.maxWidth && g.height >= record.minHeight &&
                           g.height <= record.maxHeight
                       ? 1
                       : 0;
    else g.twoSided = 1;
  }
  if (roles.records.Settings().noMargins) {
    g.leftOffset = g.topOffset = 0;
    g.printableWidth = g.width;
    g.printableHeight = g.height;
  }
  g.leftMargin = g.rightMargin = g.leftOffset;
  g.topMargin = g.bottomMargin = g.topOffset;
  out = g;
  return 0;
}

int SeqGetInputTray(PaperRoles roles, uint16_t& tray) {
  JobSettings& settings = roles.records.Settings();
  const PageState& state = roles.records.State();
  const uint32_t source = roles.properties.PropNumber(kPropTraySource, 1);
  const int32_t publicSource = PropValue(roles.properties, kPropDefaultSource, 2);
  const int32_t driverTray = PropValue(roles.properties, kPropDriverTray, 2);
  bool publicUsed = false;
  int32_t chosen = 0;
  // Unless the source is 2, the public source wins, with 15 handing over to the driver's tray.
  // With source 2 the driver's tray wins, with 258 handing over to the public source.
  if (source != 2) {
    chosen = publicSource;
    publicUsed = chosen != 15;
    if (chosen == 15) chosen = driverTray;
  } else {
    chosen = driverTray;
    if (chosen == 258) {
      chosen = publicSource;
      publicUsed = true;
    }
  }
  // A tray taken from the public source cancels a printed cover, so this must run before the cover
  // steps below.
  if (publicUsed && settings.frontCoverMode == 1) settings.frontCoverMode = 0;
  tray = static_cast<uint16_t>(chosen);
  // Side 0 fixes firstPageTray, which later sides of booklet and N-up jobs reuse.
  if (state.sideCounter == 0) {
    settings.firstPageTray = tray;
    if (settings.frontCoverMode == 1 && !roles.device.CheckBypassPaperType(settings.coverTray))
      settings.separateFirstSheet = 1;
  }
  if (settings.bookletMode || settings.pagesPerSide > 1) {
    tray = settings.firstPageTray;
    return 0;
  }
  // Clearing frontCoverMode ends the cover for later calls. One-sided jobs clear it at side 0;
  // two-sided jobs clear it at the first side not fed from the cover tray.
  if (settings.frontCoverMode == 1) {
    if (state.sideCounter == 0) {
      tray = settings.coverTray;
      if (settings.sides < 2) settings.frontCoverMode = 0;
    } else if (state.sideCounter == 1 && settings.sides >= 2 && !settings.separateFirstSheet) {
      tray = settings.coverTray;
    } else {
      settings.frontCoverMode = 0;
    }
  }
  return 0;
}

// Bit 16 is reported present without asking the device.
int SeqHasCapability(DeviceRecords& engine, uint32_t bit, bool& present) {
  present = bit == 16 || engine.QueryCapSupport(bit);
  return 0;
}

int SeqGetPaperCode(const PaperGeometry& geometry, const SeqPaperRecord* record, uint8_t& code, int32_t size[2]) {
  code = kCustomPaperCode;
  size[0] = geometry.width;
  size[1] = geometry.height;
  if (record == nullptr || record->code == 0) return 0;
  code = record->code;
  // When the record's two sizes differ, only the custom code is accepted; 2100 by 2970 then
  // becomes code 5. A size of 0 accompanies a code other than the custom one, except on the -1
  // return, where the geometry's size remains.
  const bool differ = record->size1[0] != record->size2[0] || record->size1[1] != record->size2[1];
  if (differ) {
    if (code != kCustomPaperCode) return -1;
    if (geometry.width == 2100 && geometry.height == 2970) {
      code = 5;
      size[0] = size[1] = 0;
    }
    return 0;
  }
  if (code != kCustomPaperCode) size[0] = size[1] = 0;
  return 0;
}

int SeqGetPaperSize(DeviceRecords& engine, const PaperGeometry& geometry, uint8_t& code, float size[2]) {
  SeqPaperRecord record;
  const bool have = engine.PaperRecord(record);
  int32_t tenths[2] = {};
  const int rc = SeqGetPaperCode(geometry, have ? &record : nullptr, code, tenths);
  size[0] = static_cast<float>(tenths[0]) / 10.0f;
  size[1] = static_cast<float>(tenths[1]) / 10.0f;
  return rc;
}

int SeqGetTrayMediaCode(JobRecords& records, DeviceRecords& device, uint16_t tray, uint8_t& media) {
  // Set before the lookup, so the page state names this tray even when -1 is returned.
  records.State().pageTray = static_cast<int16_t>(tray);
  SeqTrayRecord record;
  if (!device.TrayRecord(tray, record) || !record.isTray) {
    media = 0;
    return -1;
  }
  media = record.media;
  return 0;
}

uint16_t SeqGetDefaultScreen(EngineProperties* engine) {
  if (engine == nullptr) return kDefaultScreen;
  const uint16_t id = engine->PropNumber(kPropScreenSelector, 4) == 1 ? kPropScreen : kPropScreenByMode;
  const uint32_t v = engine->PropNumber(id, 2);
  // The unavailable mark is tested at 32 bits, since narrowing first would turn it into 0xFFFF, an
  // ordinary screen number.
  return v == 0 || v == kUnavailable ? kDefaultScreen : static_cast<uint16_t>(v);
}

int SeqGetTrayFeedCode(DeviceRecords& engine, uint16_t tray, uint16_t paperId) {
  SeqTrayRecord record;
  if (tray == 0 || !engine.TrayRecord(tray, record) || (record.kind != 5 && record.kind != 6)) return 0;
  // The scan stops at 16 entries whatever count the record gives. A paper not listed yields the
  // tray number itself.
  for (uint8_t i = 0; i < record.entries && i < 16; ++i)
    if (record.paperIds[i] == paperId) return record.feedCodes[i];
  return tray;
}

int SeqImageRotationRule(DeviceRecords& engine, const SeqRotationInputs& in) {
  int direction = 0;
  // The first word that gives a direction wins. A by-paper word whose paper is in neither list
  // leaves the matter open for the next word, then for the tray.
  for (uint16_t word : in.feedWord) {
    if (direction != 0) break;
    for (const FeedWord& f : kFeedWords)
      if (f.word == word) direction = f.direction;
    if (word == kFeedWordByPaper) {
      if (Listed(kFeedAlongPapers, in.paperId)) direction = 2;
      else if (Listed(kFeedAcrossPapers, in.paperId)) direction = 1;
    }
  }
  if (direction == 0) {
    const int code = SeqGetTrayFeedCode(engine, in.tray, in.paperId);
    if (code == 1) direction = 1;
    else if (code == 2) direction = 2;
    else if (code == 3) direction = in.tray == 4 && in.property438 != 1 ? 1 : 2;
    else return 0;
  }
  // Directions are 1 and 2, so 3 - pageDirection exchanges them. Landscape 8-up with word 0x0303:
  // the page goes from 2 to 1, the feed is 2, they differ, and the result is 1.
  int pageDirection = in.pageOrientation == 0 ? 1 : 2;
  if (in.pagesPerSide == 2 || in.pagesPerSide == 8) pageDirection = 3 - pageDirection;
  return direction != pageDirection ? 1 : 0;
}

int SeqDecideImageRotation(PaperRoles roles) {
  const PageLayout& layout = roles.records.Layout();
  const JobSettings& settings = roles.records.Settings();
  SeqRotationInputs in;
  in.pageOrientation = layout.pageOrientation;
  // With per-page paper the physical id is only a marker, so the logical page's paper is matched
  // against the feed lists.
  in.paperId = layout.physical.paperId == kPerPagePaperId ? layout.logical.paperId : layout.physical.paperId;
  in.tray = layout.tray;
  in.property438 = static_cast<uint8_t>(roles.properties.PropNumber(kPropTray4FeedRule, 1));
  // A booklet counts as two pages per side whatever the layout holds, which exchanges the page
  // direction.
  in.pagesPerSide = settings.bookletMode ? 2 : layout.pagesPerSide;
  in.feedWord[0] = settings.feedWord[0];
  in.feedWord[1] = settings.feedWord[1];
  return SeqImageRotationRule(roles.device, in);
}

}  // namespace Otrender
