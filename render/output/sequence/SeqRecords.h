#pragma once
// The records of the engine context that job and page sequencing read and
// write: the paper geometry, the page layout, the page state and the job
// settings. The engine context owns them; page output reaches them through
// `OutputEngine`.

#include <cstdint>

namespace Otrender {

// Sizes in 1/254 inch.
struct PaperGeometry {
  uint16_t paperId = 0;  // 256 custom size, 267 per-page paper
  int16_t width = 0;
  int16_t height = 0;
  int16_t printableWidth = 0;
  int16_t printableHeight = 0;
  int16_t leftOffset = 0;
  int16_t topOffset = 0;
  int16_t reserved1 = 0;
  int16_t reserved2 = 0;
  int16_t leftMargin = 0;
  int16_t rightMargin = 0;
  int16_t topMargin = 0;
  int16_t bottomMargin = 0;
  uint8_t reserved3[2] = {};
  int32_t twoSided = 0;
};
static_assert(sizeof(PaperGeometry) == 32);

// The state flags of the page state.
constexpr uint32_t kSeqOutputOpen = 0x1;
constexpr uint32_t kSeqJobBegun = 0x2;
constexpr uint32_t kSeqPageOpen = 0x4;
constexpr uint32_t kSeqPageStarted = 0x8;
constexpr uint32_t kSeqPaperChanged = 0x40;
constexpr uint32_t kSeqHasContent = 0x80;
constexpr uint32_t kSeqAborted = 0x8000;

struct PageState {
  uint32_t flags = 0;
  uint32_t storeFlags = 0;
  int32_t pageColorMode = 0;
  int32_t colorModeValue = 0;
  int32_t sheetNumber = 0;
  uint16_t sideCounter = 0;
  uint16_t printedPages = 0;
  uint16_t cellsUsed = 0;
  uint16_t sideOfSheet = 0;
  uint16_t firstStoredPage = 0;
  uint16_t storedPages = 0;
  int32_t stampFlag = 0;
  int32_t paperOffsetFlag = 0;
  uint32_t traceClock = 0;
  int32_t stampModeFlag = 0;
  int32_t imageTransposition = 0;
  int32_t customPaper = 0;
  int32_t colorSetByEscape = 0;
  int32_t escapeColorMode = -1;  // the application's page colour mode by escape, -1 without one
  int16_t pageSheetKind = 0;
  int16_t pageTray = 0;
  int32_t pageBeginKind = 0;
  int32_t orientationCode = 0;
  int32_t duplexState = 0;  // 0 not yet sent, 1 simplex, 2 long edge, 3 short edge
  uint16_t physicalPage = 0;
  int32_t noCount = 0;
  int32_t counterValid = 0;
  int32_t jobOrientationCode = 0;  // reported in the job summary
};

struct PageLayout {
  PaperGeometry logical;
  int32_t pageOrientation = 0;  // 0 portrait, 1 landscape
  PaperGeometry physical;
  uint8_t rotate180 = 0;  // 0 none, 1 landscape pages, 2 portrait pages, 3 every page
  int32_t duplexKind = 0;  // 0 simplex, 1 short edge, 2 long edge
  int32_t bindingEdge = 0;  // 1 left, 2 right, 3 bottom, 4 top
  uint16_t bindingMargin[2] = {};
  int32_t zoomOn = 0;
  uint16_t zoomPercent = 100;
  int32_t separateZoomOn = 0;
  uint16_t scaleX = 10000;  // hundredths of a percent
  uint16_t scaleY = 10000;
  int32_t fitToPaper = 0;
  uint16_t tray = 0;
  int32_t nupOrder = 0;
  uint16_t pagesPerSide = 1;
  int32_t sheetRotated = 0;
  uint16_t columns = 1;
  uint16_t rows = 1;
  int32_t layoutOrientation = 0;
  int32_t sheetOrientation = 0;
  uint16_t resolutionX = 600;
  uint16_t resolutionY = 600;
  int32_t creepOn = 0;  // booklets only, as the gutter and the creep margin
  int32_t bookletImposition = 0;
  int32_t gutterOn = 0;
  int32_t creepMarginOn = 0;
  uint16_t gutter = 0;  // 1/254 inch
  int32_t binding = 0;  // booklets: 1 binds on the left, 2 on the right
  uint16_t creepSize = 0;  // 1/100 mm, by the paper's weight
  uint16_t creepMargin = 0;  // 1/254 inch
  uint16_t posterColumns = 1;
  uint16_t posterRows = 1;
  int32_t cellAlignment = 0;
  int32_t imageableOverride = 0;
  int32_t imageableAreaOn = 0;
  int32_t imageShift = 0;
  int16_t shiftX = 0;
  int16_t shiftY = 0;
  int32_t quarterTurn = 0;  // booklet halves: 1 turns 90 degrees, 2 turns 270
};

// Print modes by the job type of the document information.
inline constexpr int32_t kPrintModeNormal = 0;
inline constexpr int32_t kPrintModeSecure = 1;
inline constexpr int32_t kPrintModeSample = 2;
inline constexpr int32_t kPrintModeMailbox = 3;
inline constexpr int32_t kPrintModeDelayed = 5;

// The job settings: filled at every start of document by the job options
// from the device context's properties and features, and read by page output
// and the job summary. Each role has one field; the comments name where the
// options take it from (the properties by their names in pf/ddm/PropertyIds.h).
struct JobSettings {
  uint32_t pdlVersion = 0x01010501;
  uint16_t headerDeferred = 0;  // fold-and-staple booklet, save mode or the security-marking route
  int32_t bookletFoldStaple = 0;  // combined booklet finishing
  int32_t separateFirstSheet = 0;  // set by the tray choice
  int32_t saveMode = 0;  // kPropStoreInPrinter is 1
  int32_t printMode = 0;  // 3 saves the job to a mailbox
  int32_t recallMode = 0;  // kPropRecallMode is 1 with a name in kPropRecallName
  int32_t frontCoverMode = 0;  // 0 none, 1 printed cover, 2 blank cover
  uint16_t coverTray = 0;
  int32_t storeWholeDocument = 0;  // collation by the driver, reverse order, security route or add-in; save mode
  int32_t colorMode = 1;  // 0 automatic per page, 1 monochrome, 2 colour
  uint16_t sides = 1;
  uint16_t pagesPerSide = 1;
  int32_t skipEmptyPages = 0;  // kPropSkipEmptyPages
  int32_t posterMode = 0;
  int32_t posterMarks = 0;
  int32_t bookletMode = 0;
  int32_t bookletFaceUp = 0;  // set by page output at the first booklet page
  int32_t perPageTray = 0;  // one page a side, no booklet
  int32_t perPagePaper = 0;  // kPropOutputPaper is 267
  int32_t perPageDuplex = 0;
  uint16_t firstPageTray = 0;  // set by the tray choice
  int32_t backCover = 0;  // interposer A
  uint16_t backCoverTray = 0;
  int32_t insertedSheets = 0;  // interposer B: its tray and 20 sheet numbers
  uint16_t insertTray = 0;
  uint16_t insertAt[20] = {};  // sheet numbers (1-based); 0 unused
  int32_t reverseOrder = 0;
  int32_t driverCollation = 0;
  int32_t renderOption[2] = {-1, -1};
  int32_t noMargins = 0;
  int32_t transposeImages = 0;
  uint16_t feedWord[2] = {};

  // Pages kept aside: the booklet kind (0 one booklet, 1 balanced
  // signatures, 2 signatures of a fixed size) and its sheets per signature,
  // and the colour detection a recorded page starts with (the colour lock:
  // flag, limit, kind).
  int32_t bookletKind = 0;
  uint16_t sheetsPerSignature = 0;
  int32_t colorDetect = 0;
  uint8_t colorDetectLimit = 0;
  uint8_t colorDetectMode = 0;
  uint16_t posterColumns = 1;  // the poster grid
  uint16_t posterRows = 1;  // tile counts A and B of kPropPosterLayout

  // The rest of what the job options condense, read by the job summary, the
  // job header and the escapes.
  uint16_t osMajor = 0;
  uint16_t osMinor = 0;
  int32_t nearGray = 0;  // kPropNearGray set
  int32_t pageTexts[2] = {};  // kPropPageText1 and 2 with and without kPropPageTextsFirst
  int32_t pageTextOptions[2] = {};  // kPropPageTextOption1 and 2
  int32_t pageItemsOn = 0;
  int32_t bookletPageItems = 0;
  int16_t pageItems[6] = {-1, -1, -1, -1, -1, -1};
  uint16_t stapleEdge = 0;  // the staple edge's feed-code word
  uint16_t punchEdge = 0;  // the punch edge's feed-code word
  int32_t specifiedMargins = 0;  // kPropSpecifiedMargins is 1
  uint16_t copies = 1;
  int32_t watermarkOption = 0;  // kPropSecurityModes with the job flag
  int32_t summarySwitch = 1;  // the job summary closes the job
  int32_t collate = 0;
  int32_t tonerSave = 0;  // kPropTonerSave set
  int32_t slipSheetMode = 0;  // 0 none, 1 empty, 2 copy
  int32_t jobFlag = 0;  // set by the job's start, read by the options
  int32_t addinSwitch = 0;  // kPropAddin
  int32_t emphasisPrint = 0;
  int32_t cropToClip = 0;  // kPropCropToClip set
  int32_t dualColor = 0;
  int32_t dualColorSaturation = 0;
  int32_t dualColorExtended = 0;
  uint16_t transparencyMethod = 0;
  int32_t stapleInMenu = 0;
  int32_t punchInMenu = 0;
  int32_t biFoldAndStaple = 0;
  uint16_t stapleCode = 0;  // the comment's orientation and staple code
  uint8_t punchKind = 0;  // kPropPunchKind
  uint16_t punchCode = 0;  // the mixed-size and punch position code
  int32_t mixedSizeType = 0;
  int32_t commentExtension = 0;

  // The stamp layer: header and footer content of stamp mode A and B.
  int32_t stampModeA = 0;
  int32_t stampModeB = 0;
  // The application's page colour (escapes): its kind 0 to 6, whether the
  // page begin carries it as an operator, and its colour flag.
  int32_t pageColorKind = 0;
  int32_t pageColorOperator = 0;
  int32_t pageColorFlag = 0;
};

}  // namespace Otrender
