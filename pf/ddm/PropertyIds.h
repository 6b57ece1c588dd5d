#pragma once
// The ids of the device-data items that the rendering engine reads as its
// properties: the device model answers them first, the engine's own tables
// the rest. One name per id, for the ids the engine and page output read by
// name; the numbers are the device's and never change.

#include <windows.h>

namespace Otpf {

// The public devmode's fields.
inline constexpr WORD kPropFields = 6;
inline constexpr WORD kPropOrientation = 7;
inline constexpr WORD kPropPaperSize = 8;
inline constexpr WORD kPropPaperLength = 9;
inline constexpr WORD kPropPaperWidth = 10;
inline constexpr WORD kPropScale = 11;
inline constexpr WORD kPropCopies = 12;
inline constexpr WORD kPropDefaultSource = 13;
inline constexpr WORD kPropScreen = 14;
inline constexpr WORD kPropColor = 15;
inline constexpr WORD kPropDuplex = 16;
inline constexpr WORD kPropTrueTypeOption = 17;
inline constexpr WORD kPropCollate = 18;
inline constexpr WORD kPropFormName = 19;
inline constexpr WORD kPropResolutionX = 20;
inline constexpr WORD kPropResolutionY = 21;

// The driver's own settings.
inline constexpr WORD kPropModelName = 259;
inline constexpr WORD kPropOutputPaper = 262;
inline constexpr WORD kPropZoomPercent = 263;
inline constexpr WORD kPropImageOrder = 264;  // the N-up order
inline constexpr WORD kPropDriverTray = 265;
inline constexpr WORD kPropPaperType = 266;
inline constexpr WORD kPropBindingEdge = 267;
inline constexpr WORD kPropBindingMargin1 = 268;
inline constexpr WORD kPropBindingMargin2 = 269;
inline constexpr WORD kPropColorMode = 270;  // 1: monochrome
inline constexpr WORD kPropScreenBits = 271;
inline constexpr WORD kPropFontMode = 292;  // 0 substitution table then face rules, 1 glyphs, 2 table only
inline constexpr WORD kPropIcmMode = 293;
inline constexpr WORD kPropNupOrientation = 294;
inline constexpr WORD kPropPagesPerSheet = 295;
inline constexpr WORD kPropPosterLayout = 296;
inline constexpr WORD kPropPageText1 = 297;  // wide text; the page texts print only with both given
inline constexpr WORD kPropPageText2 = 299;  // wide text
inline constexpr WORD kPropLayoutKind = 321;  // 1 poster, 2 booklet
inline constexpr WORD kPropBookletBinding = 322;
inline constexpr WORD kPropSignatureSheets = 323;  // sheets per signature of a fixed size
inline constexpr WORD kPropGutter = 324;
inline constexpr WORD kPropStapleEdge = 326;  // a feed-code word
inline constexpr WORD kPropRasterMethod = 330;
inline constexpr WORD kPropBannerMode = 332;  // 1 or 2, without interposing by the PDL
inline constexpr WORD kPropBannerTray = 333;
inline constexpr WORD kPropJobKind = 334;  // one byte: 3 a mailbox job, 4 a delayed job
inline constexpr WORD kPropStoreInPrinter = 336;  // 1: the job is stored on the device, without a font stream
inline constexpr WORD kPropSaveName = 338;
inline constexpr WORD kPropRecallMode = 339;  // 1: recall the stored job named by kPropRecallName
inline constexpr WORD kPropRecallName = 340;
inline constexpr WORD kPropPunchEdge = 344;  // a feed-code word
inline constexpr WORD kPropOutlinePointSize = 346;  // outline glyphs above this size; 0 off 600 dpi
inline constexpr WORD kPropScreenByMode = 348;
inline constexpr WORD kPropImageResolution = 350;
inline constexpr WORD kPropPageItem1 = 351;  // the first of six page items, each on by kPropPageItem1On + k
inline constexpr WORD kPropTemporaryFile = 375;  // deleted at the job's end
inline constexpr WORD kPropFaxFacts = 381;  // one byte: 1 lets a direct-fax device make marking facts too
inline constexpr WORD kPropCellAlignment = 382;
inline constexpr WORD kPropNoMargins = 383;
inline constexpr WORD kPropScreenSelector = 386;  // 1: kPropScreen, else kPropScreenByMode
inline constexpr WORD kPropSpecifiedMargins = 387;
inline constexpr WORD kPropPdlBannerOn = 404;  // 1: the PDL interposes the banner
inline constexpr WORD kPropBackCoverOn = 405;  // 1: a back cover, interposed by the PDL
inline constexpr WORD kPropInsertOn = 406;  // 1: inserted sheets, interposed by the PDL
inline constexpr WORD kPropPdlBannerTray = 407;  // the banner's tray when the PDL interposes
inline constexpr WORD kPropBackCoverTray = 408;
inline constexpr WORD kPropInsertTray = 409;
inline constexpr WORD kPropMailboxText = 435;  // wide text
inline constexpr WORD kPropRotate180 = 437;
inline constexpr WORD kPropTray4FeedRule = 438;
inline constexpr WORD kPropSlipSheetCopy = 441;  // one byte: 0 empty slip sheets, else copies
inline constexpr WORD kPropPunchKind = 445;  // one byte
// One byte: 0 one booklet, 1 balanced signatures, 2 signatures of a fixed size.
inline constexpr WORD kPropBookletKind = 446;
inline constexpr WORD kPropDelayHour = 451;  // one byte, of a delayed job
inline constexpr WORD kPropDelayMinute = 452;  // one byte
inline constexpr WORD kPropBlackConversion = 454;  // one byte: 1 kind 1, 2 kind 2, 3 both
inline constexpr WORD kPropGrayHandling = 455;  // one byte: 1 kind 1, 2 kind 2, 3 both
inline constexpr WORD kPropTraySource = 457;
inline constexpr WORD kPropImageShift = 459;
inline constexpr WORD kPropImageShiftX = 460;
inline constexpr WORD kPropImageShiftY = 461;
inline constexpr WORD kPropBookletFinishing = 465;  // one byte: 2 folds and staples, where the finishing is combined
inline constexpr WORD kPropDashUnit = 467;  // the cosmetic dash unit
inline constexpr WORD kPropFullPage = 473;
inline constexpr WORD kPropCreepWeight = 480;
inline constexpr WORD kPropCreepMargin = 482;

// One-bit flags and their neighbours.
inline constexpr WORD kPropZoomOn = 1281;
inline constexpr WORD kPropFitToPaper = 1283;
inline constexpr WORD kPropPosterMarks = 1285;  // tile marks on a poster
inline constexpr WORD kPropPageTextOption1 = 1286;  // read with the header and footer texts
inline constexpr WORD kPropPageTextOption2 = 1287;
inline constexpr WORD kPropPageTextsFirst = 1288;  // set: the page texts are the first kind, else the second
inline constexpr WORD kPropNearGray = 1289;  // automatic colour allowed; an unavailable value counts as set
inline constexpr WORD kPropGutterOn = 1291;
inline constexpr WORD kPropCreepMarginOn = 1292;
inline constexpr WORD kPropRenderOption1 = 1293;
inline constexpr WORD kPropRenderOption2 = 1294;
inline constexpr WORD kPropPageItem1On = 1296;  // one byte each, the first of six
inline constexpr WORD kPropReduceImages = 1302;
inline constexpr WORD kPropIccProfile1On = 1303;
inline constexpr WORD kPropIccProfile2On = 1304;
inline constexpr WORD kPropIccProfile2IsProfile1 = 1305;
inline constexpr WORD kPropOutlineGray = 1307;  // outline glyphs of black text may be marked gray
inline constexpr WORD kPropReverseOrder = 1312;
inline constexpr WORD kPropSlipSheets = 1313;  // the kind in kPropSlipSheetCopy
inline constexpr WORD kPropTonerSave = 1320;
inline constexpr WORD kPropDocMonitorPrinter = 1321;  // the printer reports marked outputs to the document monitor
inline constexpr WORD kPropBookletFoldStaple = 1328;  // read as a number, where the finishing is not combined
inline constexpr WORD kPropMixedSizeFit = 1330;
inline constexpr WORD kPropCopyCountLocked = 1333;
inline constexpr WORD kPropSkipEmptyPages = 1334;
inline constexpr WORD kPropNoOutlineGlyphs = 1335;
inline constexpr WORD kPropSecurityModes = 1339;
inline constexpr WORD kPropPdlBannerPrinted = 1340;  // else the PDL's banner is blank
inline constexpr WORD kPropAddin = 1343;
inline constexpr WORD kPropPerPageDuplex = 1350;
inline constexpr WORD kPropPassThrough = 1358;
inline constexpr WORD kPropCreepOn = 1363;
inline constexpr WORD kPropSaveFolder = 1829;
inline constexpr WORD kPropIccProfile1Path = 1832;  // wide text
inline constexpr WORD kPropIccProfile2Path = 1833;  // wide text
inline constexpr WORD kPropInsertSheet1 = 1834;  // the first of 20 inserted sheet numbers
inline constexpr WORD kPropJoinColorBatch = 1862;  // deferred images join a batch whatever their size

inline constexpr WORD kPropDuplexOption = 4103;
inline constexpr WORD kPropColorLockOn = 4129;  // with kPropFewColorPrint 1 and automatic colour
inline constexpr WORD kPropBalancedSignatureSheets = 4364;  // sheets per signature of balanced signatures
inline constexpr WORD kPropUserName = 5121;  // wide text
inline constexpr WORD kPropColorLock = 5126;  // low byte the limit, bits 8-11 the kind
inline constexpr WORD kPropUserSource = 5127;  // a word: 1 or 4 kPropUserName, 5 or 6 kPropLoginName
inline constexpr WORD kPropLoginName = 5150;  // wide text
inline constexpr WORD kPropFewColorPrint = 5153;  // one byte
// One byte: 1 withholds the page colour-mode escape from the job's private
// gates (nothing else reads it).
inline constexpr WORD kPropNoPageColorMode = 5202;

inline constexpr WORD kPropDocMonitorJob = 8201;  // the job is followed by the document monitor
inline constexpr WORD kPropPdlVersion = 8205;
inline constexpr WORD kPropNoDriverCollation = 8206;  // read as a number; 0 lets the driver collate copies
inline constexpr WORD kPropSeparateZoomOn = 29243;
inline constexpr WORD kPropSeparateZoomX = 29244;
inline constexpr WORD kPropSeparateZoomY = 29245;
inline constexpr WORD kPropCropToClip = 29253;

}  // namespace Otpf
