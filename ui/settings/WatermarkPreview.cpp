/*
 * Draws a small picture of the page with its watermark and lets the user drag the watermark to a
 * new offset. A full paint lays the page out, draws the watermark on a bitmap in page pixels, and
 * shrinks that into an off-screen picture of the control, which is then copied to the window. The
 * same paint leaves a movable copy of the watermark and its extent behind; a drag reuses both
 * instead of drawing again. Three units meet here: microns for paper, page pixels at the screen's
 * resolution, and control pixels for what is shown.
 */
#include "ui/settings/WatermarkPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <vector>

#include "pal/base/utf.h"
#include "pf/ddm/Watermark.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PaperGeometry.h"
#include "pf/model/PaperInfo.h"
#include "ui/display/DspBasic.h"
#include "ui/drawing/WatermarkPainter.h"
#include "ui/settings/WatermarkEditor.h"

namespace Otpf {
namespace {

constexpr double kPreviewInchesPerMillimetre = 0.03937008;
// The empty space around the page in the control.
constexpr LONG kPreviewBorder = 5;
// How far the shadow falls: the editor's, the tab's.
constexpr LONG kPreviewEditorShadow = 5;
constexpr LONG kPreviewTabShadow = 3;
constexpr COLORREF kPreviewWhite = RGB(255, 255, 255);
constexpr COLORREF kPreviewMarkColor = RGB(255, 0, 255);
// The anchor marks' radius in page pixels at the page scale 1.
constexpr int kPreviewAnchorRadius = 15;
// The page scale when a full page does not fit in memory.
constexpr float kPreviewReducedScale = 0.1f;
constexpr const char* kPreviewTabName = "BMP_T014_wmPreviewBitmap";

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
LONG PreviewRoundHalfUp(double value) { return static_cast<LONG>(std::floor(value + 0.5)); }

// Swaps the two axes, which turns a portrait rectangle into its landscape counterpart and back.
RECT PreviewTransposed(const RECT& r) { return RECT{r.top, r.left, r.bottom, r.right}; }

bool PreviewIsCustomPaper(const std::string& paper) {
  return paper.rfind("OTC_", 0) == 0 || paper.rfind("OTL_", 0) == 0 || paper == "SpecifySize";
}

// One axis of the anchor marks, by the position's column or row (0 near,
// 1 middle, 2 far): the reference point on the page inside the printable
// edge and the user's margins, and the corresponding point of the box.
void PreviewAnchorAxis(int index, LONG printableEdge, LONG nearMargin, LONG farMargin, LONG pageLength, LONG boxNear,
                       LONG boxFar, LONG& reference, LONG& onBox) {
  switch (index) {
    case 0:
      reference = printableEdge + nearMargin + 1;
      onBox = boxNear + 1;
      break;
    case 1:
      reference = pageLength / 2 + nearMargin - farMargin;
      onBox = (boxNear + boxFar) / 2;
      break;
    default:
      reference = pageLength - printableEdge - farMargin - 1;
      onBox = boxFar - 1;
      break;
  }
}

}  // namespace

// For example, 210000 microns at 96 pixels per inch are 793.7 pixels, so 794.
LONG PreviewMicronsToPixels(LONG microns, int pixelsPerInch) {
  return PreviewRoundHalfUp(microns / 1000.0 * kPreviewInchesPerMillimetre * pixelsPerInch);
}

// Returns the paper's size and its printable rectangle, both in microns and in the orientation the
// paper is described in; LayOutPreviewPage does the turning. It fails for an empty paper name, for
// dimensions that are missing or not positive, and for a PS description with fewer than four
// edges. paperSize may already be written when it fails.
bool GetPreviewPrintableArea(IDataMgr& dataMgr, const std::string& paper, SIZE& paperSize, RECT& printable) {
  std::vector<std::string> values;
  long long width = 0;
  long long length = 0;
  if (paper.empty() || FAILED(dataMgr.GetOptionAttributeValues("PaperSize", paper, "PaperDimension", values)) ||
      !ParsePaperDimensionValues(values, width, length))
    return false;
  // A paper without an extent has nothing to show, and nothing to divide by.
  if (width <= 0 || length <= 0 || width > INT32_MAX || length > INT32_MAX) return false;
  // The range check above makes these narrowing casts lossless.
  paperSize = SIZE{static_cast<LONG>(width), static_cast<LONG>(length)};
  std::string language;
  if (SUCCEEDED(dataMgr.GetOptionString("PDLKind", language)) && language == "PS") {
    values.clear();
    if (FAILED(dataMgr.GetOptionAttributeValues("PaperSize", paper, "ImageableArea", values)) || values.size() < 4)
      return false;
    const auto edge = [&values](size_t i) { return static_cast<LONG>(std::strtol(values[i].c_str(), nullptr, 10)); };
    // The bottom, top, right and left edges.
    printable = RECT{edge(3), edge(1), edge(2), edge(0)};
    return true;
  }
  // Outside PS only an origin is known, and the same border is assumed on the opposite sides. A
  // sheet of 210000 by 297000 with the origin 4200, 4200 gives 4200, 4200, 205800, 292800. Without
  // an origin the whole sheet counts as printable.
  IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  LONG x = 0;
  LONG y = 0;
  if (PreviewIsCustomPaper(paper)) {
    if (!CPaperInfo::GetCustomPrintableOrigin(manager, "*CustPrintableOriginX:", x)) x = 0;
    if (!CPaperInfo::GetCustomPrintableOrigin(manager, "*CustPrintableOriginY:", y)) y = 0;
  } else if (!CPaperInfo::GetPrintableOrigin(manager, paper, x, y)) {
    x = 0;
    y = 0;
  }
  printable = RECT{x, y, paperSize.cx - x, paperSize.cy - y};
  return true;
}

// Fits the page into the client area and computes its size in page pixels. Both the paper and the
// printable rectangle are first brought to portrait, so the orientation option alone decides how
// the page lies. The result is built in a local and copied at the end, so a failure leaves the
// caller's page untouched.
bool LayOutPreviewPage(SIZE client, SIZE paperMicrons, RECT printableMicrons, bool landscape, int dpiX, int dpiY,
                       PreviewPage& page) {
  const LONG shortSide = std::min(paperMicrons.cx, paperMicrons.cy);
  const LONG longSide = std::max(paperMicrons.cx, paperMicrons.cy);
  if (shortSide <= 0 || dpiX <= 0 || dpiY <= 0) return false;
  RECT printable = paperMicrons.cx > paperMicrons.cy ? PreviewTransposed(printableMicrons) : printableMicrons;
  LONG width = 0;
  LONG height = 0;
  LONG left = 0;
  LONG top = 0;
  if (!landscape) {
    // The height is fixed and the width follows from the paper's proportions. A client of 120 by
    // 150 with a 210000 by 297000 sheet gives a height of 140, a width of 98 and a left edge of
    // 11. The product is taken in 64 bits because microns times pixels can exceed 32.
    height = client.cy - 2 * kPreviewBorder;
    width = static_cast<LONG>(int64_t{shortSide} * height / longSide);
    left = (client.cx - width) / 2;
    top = kPreviewBorder;
  } else {
    width = client.cx - 2 * kPreviewBorder;
    height = static_cast<LONG>(int64_t{shortSide} * width / longSide);
    left = kPreviewBorder;
    top = (client.cy - height) / 2;
  }
  if (width <= 0 || height <= 0) return false;
  PreviewPage laid;
  if (!landscape) {
    laid.pagePixels = SIZE{PreviewMicronsToPixels(shortSide, dpiX), PreviewMicronsToPixels(longSide, dpiY)};
  } else {
    laid.pagePixels = SIZE{PreviewMicronsToPixels(longSide, dpiX), PreviewMicronsToPixels(shortSide, dpiY)};
    printable = PreviewTransposed(printable);
  }
  if (laid.pagePixels.cx <= 0 || laid.pagePixels.cy <= 0) return false;
  laid.printable = RECT{PreviewMicronsToPixels(printable.left, dpiX), PreviewMicronsToPixels(printable.top, dpiY),
                        PreviewMicronsToPixels(printable.right, dpiX), PreviewMicronsToPixels(printable.bottom, dpiY)};
  laid.page = RECT{left, top, left + width, top + height};
  // The unprintable border in control pixels: 16 of 794 page pixels, shown 98 wide, become 2.
  laid.marginX = PreviewRoundHalfUp(laid.printable.left * static_cast<double>(width) / laid.pagePixels.cx);
  laid.marginY = PreviewRoundHalfUp(laid.printable.top * static_cast<double>(height) / laid.pagePixels.cy);
  page = laid;
  return true;
}

// Turns a cursor position into the watermark's offset from its anchor, in page pixels. The cursor
// is measured from the page centre with y pointing up, and stands for the centre of the watermark.
// The offset is zero where the watermark touches the margin of its column or row, or, in the
// middle ones, where the margins' difference puts it.
PreviewOffsets ComputePreviewOffsets(POINT cursor, SIZE printable, SIZE control, SIZE extent, const RECT& margins,
                                     int position) {
  PreviewOffsets out;
  if (control.cx <= 0 || control.cy <= 0) return out;
  // With 4000 printable pixels over 200 control pixels, a cursor at 30 becomes 600. For an extent
  // of 1000 and a left margin of 100, the near column then gives 600 + 2000 - 500 - 100 = 2000,
  // the middle one 500, and the far one, without a right margin, -900.
  const double x = cursor.x * static_cast<double>(printable.cx) / control.cx;
  const double y = cursor.y * static_cast<double>(printable.cy) / control.cy;
  const double halfWidth = printable.cx / 2.0;
  const double halfHeight = printable.cy / 2.0;
  const double w = extent.cx / 2.0;
  const double h = extent.cy / 2.0;
  // The nine positions run row by row, so position % 3 is the column and position / 3 the row. An
  // unknown position is treated as the centre, 4.
  if (position < 0 || position > 8) position = 4;
  switch (position % 3) {
    case 0: out.horizontal = x + halfWidth - w - margins.left; break;
    case 1: out.horizontal = x + margins.right - margins.left; break;
    default: out.horizontal = x + margins.right + w - halfWidth; break;
  }
  switch (position / 3) {
    case 0: out.vertical = y + margins.top + h - halfHeight; break;
    case 1: out.vertical = y + margins.top - margins.bottom; break;
    default: out.vertical = y + halfHeight - margins.bottom - h; break;
  }
  return out;
}

// A resolution of zero or less yields 0 instead of a division by it.
double PreviewPixelsToMillimetres(double pixels, double pixelsPerInch) {
  return pixelsPerInch > 0 ? pixels / (pixelsPerInch * kPreviewInchesPerMillimetre) : 0.0;
}

// Halves go away from zero here, so -2.5 gives -3, unlike PreviewRoundHalfUp.
LONG PreviewRoundMillimetres(double millimetres) { return static_cast<LONG>(std::lround(millimetres)); }

// 25.4 mm reads "1.0" in inches, "25" in millimetres and "25.4" for other units. The text is cut
// to nine characters.
std::string FormatPreviewOffset(double millimetres, const std::string& units) {
  char text[64];
  if (units == "Inches")
    std::snprintf(text, sizeof text, "%.1f", millimetres * kPreviewInchesPerMillimetre);
  else if (units == "Millimeter")
    std::snprintf(text, sizeof text, "%.0f", millimetres);
  else
    std::snprintf(text, sizeof text, "%.1f", millimetres);
  return std::string(text).substr(0, 9);
}

// The control ----------------------------------------------------------------------------------

bool CBitmapCtrl_WatermarkPreview::Canvas::Make(HDC like, LONG width, LONG height) {
  Free();
  if (width <= 0 || height <= 0) return false;
  dc = CreateCompatibleDC(like);
  // The bitmap is made to match the source DC, not the new one: a fresh memory DC holds a
  // monochrome bitmap, and one made to match it would be monochrome too.
  bitmap = dc != nullptr ? CreateCompatibleBitmap(like, width, height) : nullptr;
  if (bitmap == nullptr) {
    Free();
    return false;
  }
  old = SelectObject(dc, bitmap);
  return true;
}

void CBitmapCtrl_WatermarkPreview::Canvas::Free() {
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first. The
  // reset at the end makes a second call harmless.
  if (dc != nullptr && old != nullptr) SelectObject(dc, old);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  *this = Canvas{};
}

CBitmapCtrl_WatermarkPreview::CBitmapCtrl_WatermarkPreview(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                                           HWND parent, std::string name)
    : CBitmapCtrl(info, dataMgr, parent, std::move(name)) {
  m_tabPreview = m_name == kPreviewTabName;
  // PreparePage compares these with the current options to see whether the page bitmaps still fit.
  m_paperSize = ReadOption("wmPreviewPaperSize");
  m_orientation = ReadOption("wmPreviewOrientation");
}

CBitmapCtrl_WatermarkPreview::~CBitmapCtrl_WatermarkPreview() {
  // The window may outlive the wrapper: it stops calling it first.
  ReleaseBitmapSubclass();
  if (GetCapture() == m_window && m_window != nullptr) ReleaseCapture();
  FreePageBitmaps();
  if (m_white != nullptr) DeleteObject(m_white);
  if (m_shadow != nullptr) DeleteObject(m_shadow);
  m_display.Free();
  m_backdrop.Free();
}

// A failed read and a missing data manager both give an empty string. Tests against "On" then
// count as off, while a test for anything but "Off" counts as on.
std::string CBitmapCtrl_WatermarkPreview::ReadOption(const std::string& feature) {
  std::string value;
  if (m_dataMgr == nullptr || FAILED(m_dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

LRESULT CBitmapCtrl_WatermarkPreview::Init() {
  // The brushes are made only once, so a repeated Init does not leak them. The off-screen picture,
  // however, is made anew at the window's present size, and PreparePage refuses to work until it
  // exists.
  if (m_white == nullptr) m_white = CreateSolidBrush(kPreviewWhite);
  if (m_shadow == nullptr) m_shadow = CreateSolidBrush(GetSysColor(m_tabPreview ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
  if (m_window != nullptr) {
    RECT client{};
    GetClientRect(m_window, &client);
    if (HDC screen = GetDC(m_window)) {
      m_display.Make(screen, client.right - client.left, client.bottom - client.top);
      ReleaseDC(m_window, screen);
    }
  }
  return CBitmapCtrl::Init();
}

LRESULT CBitmapCtrl_WatermarkPreview::Update() {
  CheckChanges();
  if (m_info) m_info->ReadValue();
  SubclassWindow();
  ApplyState();
  // During a drag DragTo composes the picture and the mouse handler invalidates the window, so no
  // redraw is asked for here.
  if (!m_dragging && m_window != nullptr)
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  return 0;
}

void CBitmapCtrl_WatermarkPreview::FreePageBitmaps() {
  m_pageImage.Free();
  m_shadowImage.Free();
  m_paperImage.Free();
  m_dragCanvas.Free();
}

// Gives the user's margins in page pixels at scale 1, counted from the printable edge. They are
// zero unless SpecifyMargins is "On". An entry for the current paper goes before the general
// margins, unless SpecifyMarginsPaperSize is "Off".
void CBitmapCtrl_WatermarkPreview::GetUserMargins(RECT& margins) {
  margins = RECT{};
  if (ReadOption("SpecifyMargins") != "On") return;
  struct Entry {
    LONG left = 0, top = 0, right = 0, bottom = 0;
  };
  const auto readInt = [this](const std::string& feature) {
    LONG value = 0;
    if (FAILED(GetOptionInt(*m_dataMgr, feature, value))) value = 0;
    return value;
  };
  std::map<std::string, Entry> entries;
  std::vector<std::string> options;
  if (FAILED(GetOptionNameVector(*m_dataMgr, "MarginsEntryList", options, 0))) options.clear();
  // The first option has no entry of its own: three options lead to MarginsEntry1 and
  // MarginsEntry2. If two entries name the same paper, the later one counts.
  for (size_t i = 1; i < options.size(); ++i) {
    const std::string entry = "MarginsEntry" + std::to_string(i);
    const std::string paper = ReadOption(entry + "_PaperSize");
    if (paper.empty() || paper == "NotDefined") continue;
    entries[paper] = Entry{readInt(entry + "_Left"), readInt(entry + "_Top"), readInt(entry + "_Right"),
                           readInt(entry + "_Bottom")};
  }
  const Entry other{readInt("Margins_Left"), readInt("Margins_Top"), readInt("Margins_Right"),
                    readInt("Margins_Bottom")};
  Entry chosen = other;
  if (ReadOption("SpecifyMarginsPaperSize") != "Off") {
    const auto found = entries.find(ReadOption("wmPreviewPaperSize"));
    if (found != entries.end()) chosen = found->second;
  }
  // Tenths of a millimetre from the paper's edge, measured from the
  // printable edge here; a margin inside the unprintable border adds none.
  SIZE paper{};
  RECT printable{};
  if (!GetPreviewPrintableArea(*m_dataMgr, ReadOption("wmPreviewPaperSize"), paper, printable)) printable = RECT{};
  // Tenths of a millimetre times 100 are microns. A margin of 100 with an origin of 4200 leaves
  // 5800 microns, 22 pixels at 96 per inch; a margin of 30 would be negative and becomes 0.
  const auto pixels = [](LONG tenths, LONG origin, int dpi) {
    return std::max<LONG>(PreviewMicronsToPixels(tenths * 100 - origin, dpi), 0);
  };
  margins.left = pixels(chosen.left, printable.left, m_screen.m_dpiX);
  margins.right = pixels(chosen.right, printable.left, m_screen.m_dpiX);
  margins.top = pixels(chosen.top, printable.top, m_screen.m_dpiY);
  margins.bottom = pixels(chosen.bottom, printable.top, m_screen.m_dpiY);
}

// Readies everything a paint or a drag step draws on: the display gets its backdrop back, the
// margins are read again, and the bitmaps are rebuilt if needed and wiped. False means there is no
// page to draw on.
bool CBitmapCtrl_WatermarkPreview::PreparePage() {
  if (m_window == nullptr || m_display.dc == nullptr) return false;
  HDC screen = GetDC(m_window);
  if (screen == nullptr) return false;
  RECT client{};
  GetClientRect(m_window, &client);
  const LONG clientWidth = client.right - client.left;
  const LONG clientHeight = client.bottom - client.top;
  const std::string paper = ReadOption("wmPreviewPaperSize");
  const std::string orientation = ReadOption("wmPreviewOrientation");
  // The window's own pixels are copied once, before the first picture covers them. The flag is set
  // even if the copy fails, since a later try would pick up the preview itself as background.
  if (!m_backdropTaken) {
    m_backdropTaken = true;
    if (m_backdrop.Make(screen, clientWidth, clientHeight))
      BitBlt(m_backdrop.dc, 0, 0, clientWidth, clientHeight, screen, 0, 0, SRCCOPY);
  }
  if (m_backdrop.dc != nullptr) BitBlt(m_display.dc, 0, 0, clientWidth, clientHeight, m_backdrop.dc, 0, 0, SRCCOPY);
  // A watermark repeated over the whole page ignores the user's margins, and the bitmaps are
  // rebuilt on each call while that option is on.
  const bool repeated = ReadOption("wmRepeatOnWholePage") == "On";
  m_userMargins = RECT{};
  if (!repeated) GetUserMargins(m_userMargins);
  bool ready = true;
  if (m_rebuild || paper != m_paperSize || orientation != m_orientation || repeated) {
    FreePageBitmaps();
    m_paperSize = paper;
    m_orientation = orientation;
    // Stays set until all bitmaps exist, so a failed build is tried again on the next call.
    m_rebuild = true;
    SIZE paperMicrons{};
    RECT printable{};
    PreviewPage page;
    ready = GetPreviewPrintableArea(*m_dataMgr, paper, paperMicrons, printable) &&
            LayOutPreviewPage(SIZE{clientWidth, clientHeight}, paperMicrons, printable, orientation == "Landscape",
                              m_screen.m_dpiX, m_screen.m_dpiY, page);
    if (ready) {
      // A full page at the screen's resolution may be too large for one bitmap. The fallback takes
      // a tenth of each side: 794 by 1123 becomes 79 by 112. Only page pixels shrink; the page's
      // place in the control stays the same.
      m_pageScale = 1.0f;
      if (!m_pageImage.Make(screen, page.pagePixels.cx, page.pagePixels.cy)) {
        m_pageScale = kPreviewReducedScale;
        const auto reduce = [](LONG value) { return PreviewRoundHalfUp(value * kPreviewReducedScale); };
        page.pagePixels = SIZE{reduce(page.pagePixels.cx), reduce(page.pagePixels.cy)};
        page.printable = RECT{reduce(page.printable.left), reduce(page.printable.top), reduce(page.printable.right),
                              reduce(page.printable.bottom)};
        m_pageImage.Make(screen, page.pagePixels.cx, page.pagePixels.cy);
      }
      m_page = page;
      const LONG width = page.page.right - page.page.left;
      const LONG height = page.page.bottom - page.page.top;
      // The drag canvas is three pages wide and high. With its centre under the cursor it reaches
      // one and a half pages each way, so it covers the page wherever on it the cursor is.
      ready = m_pageImage.dc != nullptr && m_shadowImage.Make(screen, width, height) &&
              m_paperImage.Make(screen, width, height) && m_dragCanvas.Make(screen, 3 * width, 3 * height);
      if (ready) {
        const RECT canvas{0, 0, 3 * width, 3 * height};
        FillRect(m_dragCanvas.dc, &canvas, m_white);
        m_rebuild = false;
      } else {
        FreePageBitmaps();
      }
    }
  }
  if (ready) {
    // The margins were read afresh above, so the scale is applied only once. The second set holds
    // the same margins in control pixels, for testing the cursor.
    m_userMargins = RECT{PreviewRoundHalfUp(m_userMargins.left * m_pageScale),
                         PreviewRoundHalfUp(m_userMargins.top * m_pageScale),
                         PreviewRoundHalfUp(m_userMargins.right * m_pageScale),
                         PreviewRoundHalfUp(m_userMargins.bottom * m_pageScale)};
    const LONG width = m_page.page.right - m_page.page.left;
    const LONG height = m_page.page.bottom - m_page.page.top;
    const double sx = static_cast<double>(width) / m_page.pagePixels.cx;
    const double sy = static_cast<double>(height) / m_page.pagePixels.cy;
    m_userMarginsControl = RECT{PreviewRoundHalfUp(m_userMargins.left * sx), PreviewRoundHalfUp(m_userMargins.top * sy),
                                PreviewRoundHalfUp(m_userMargins.right * sx),
                                PreviewRoundHalfUp(m_userMargins.bottom * sy)};
    const RECT canvas{0, 0, 3 * width, 3 * height};
    const RECT image{0, 0, m_page.pagePixels.cx, m_page.pagePixels.cy};
    const RECT control{0, 0, width, height};
    // In a drag this canvas holds the watermark picture from the last full paint and must survive;
    // the other bitmaps can be wiped.
    if (!m_dragging) FillRect(m_dragCanvas.dc, &canvas, m_white);
    FillRect(m_pageImage.dc, &image, m_white);
    FillRect(m_shadowImage.dc, &control, m_shadow);
    FillRect(m_paperImage.dc, &control, m_white);
  }
  ReleaseDC(m_window, screen);
  return ready;
}

// The painter draws on the page bitmap, so PreparePage must have succeeded before. The font scale
// follows the page scale, which keeps text in proportion on a reduced page.
std::unique_ptr<CWatermarkPainter> CBitmapCtrl_WatermarkPreview::MakePainter(CGraphics& graphics) {
  auto painter = std::make_unique<CWatermarkPainter>(graphics, m_pageImage.dc, m_page.pagePixels.cx,
                                                     m_page.pagePixels.cy, m_page.printable, m_userMargins);
  painter->m_color = ReadOption("wmPreviewInColor") == "On";
  painter->m_fontScale = m_pageScale;
  return painter;
}

bool CBitmapCtrl_WatermarkPreview::LoadRecord(CWatermarkPainter& painter) {
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (manager == nullptr) return false;
  CWatermarkInfo info(*manager);
  return info.GetWatermark(painter.m_record);
}

// Fills the drag canvas, using the page bitmap as scratch space. The watermark is drawn at a third
// of its size and the page is then stretched to three times the preview's size, which cancels out:
// 300 page pixels become 100, and 100 * 294 / 794 is 37, the same as 300 * 98 / 794.
void CBitmapCtrl_WatermarkPreview::RenderDragImage() {
  const LONG width = m_page.page.right - m_page.page.left;
  const LONG height = m_page.page.bottom - m_page.page.top;
  bool drawn = false;
  {
    CPaintDC paint(m_pageImage.dc, m_dataMgr->GetDeviceModelMgr());
    CGraphics graphics(paint);
    const std::unique_ptr<CWatermarkPainter> painter = MakePainter(graphics);
    painter->m_zoom = 1.0f / 3.0f;
    drawn = LoadRecord(*painter) && painter->DrawDragImage();
  }
  if (!drawn) return;
  SetStretchBltMode(m_dragCanvas.dc, HALFTONE);
  StretchBlt(m_dragCanvas.dc, 0, 0, 3 * width, 3 * height, m_pageImage.dc, 0, 0, m_page.pagePixels.cx,
             m_page.pagePixels.cy, SRCCOPY);
  const RECT image{0, 0, m_page.pagePixels.cx, m_page.pagePixels.cy};
  // The small copy must go before the watermark proper is drawn on the same bitmap.
  FillRect(m_pageImage.dc, &image, m_white);
}

// Runs after the watermark is drawn, because the strips have to cover it. The frame and the marks
// come last so that the strips do not erase them; the tab's preview gets the strips only.
void CBitmapCtrl_WatermarkPreview::DrawMarginsAndAnchor(CWatermarkPainter& painter) {
  HDC dc = m_pageImage.dc;
  const LONG W = m_page.pagePixels.cx;
  const LONG H = m_page.pagePixels.cy;
  const LONG pL = m_page.printable.left;
  const LONG pT = m_page.printable.top;
  const RECT& m = m_userMargins;
  // No watermark shows in the user's margins.
  const RECT strips[] = {
      {pL, pT, pL + m.left, H - pT},
      {pL, pT, W - pL, pT + m.top},
      {W - pL - m.right, pT, W - pL, H - pT},
      {pL, H - pT - m.bottom, W - pL, H},
  };
  const LONG widths[] = {m.left, m.top, m.right, m.bottom};
  for (size_t i = 0; i < std::size(strips); ++i)
    if (widths[i] > 0) FillRect(dc, &strips[i], m_white);
  RECT placed{};
  if (m_tabPreview || !painter.GetPlacedRect(&placed)) return;
  HPEN pen = CreatePen(PS_DASH, 1, kPreviewMarkColor);
  HBRUSH fill = CreateSolidBrush(kPreviewMarkColor);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // With no brush the rectangle is an outline and the watermark stays visible inside it.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, placed.left, placed.top, placed.right, placed.bottom);
  const int position = painter.m_record.position;
  // The centre position has no anchor marks. Position 5, for example, is the far column in the
  // middle row.
  if (position != 4 && position >= 0 && position <= 8) {
    POINT reference{};
    POINT onBox{};
    PreviewAnchorAxis(position % 3, pL, m.left, m.right, W, placed.left, placed.right, reference.x, onBox.x);
    PreviewAnchorAxis(position / 3, pT, m.top, m.bottom, H, placed.top, placed.bottom, reference.y, onBox.y);
    // The radius is 15 at full scale and 2 at the reduced one.
    const LONG radius = PreviewRoundHalfUp(kPreviewAnchorRadius * m_pageScale);
    SelectObject(dc, fill);
    for (const POINT& at : {reference, onBox}) Ellipse(dc, at.x - radius, at.y - radius, at.x + radius, at.y + radius);
    MoveToEx(dc, reference.x, reference.y, nullptr);
    LineTo(dc, onBox.x, onBox.y);
  }
  // The pen and brush must be out of the DC before they can be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(fill);
  DeleteObject(pen);
}

// Stacks the layers from back to front on the backdrop PreparePage restored: shadow, paper,
// printable content, and the tab's frame. The paper hides the shadow but for a strip at the right
// and bottom.
void CBitmapCtrl_WatermarkPreview::ComposePicture() {
  const RECT& page = m_page.page;
  const LONG width = page.right - page.left;
  const LONG height = page.bottom - page.top;
  const LONG shadow = m_tabPreview ? kPreviewTabShadow : kPreviewEditorShadow;
  BitBlt(m_display.dc, page.left + shadow, page.top + shadow, width, height, m_shadowImage.dc, 0, 0, SRCCOPY);
  BitBlt(m_display.dc, page.left, page.top, width, height, m_paperImage.dc, 0, 0, SRCCOPY);
  const RECT& printable = m_page.printable;
  const LONG insideWidth = width - 2 * m_page.marginX;
  const LONG insideHeight = height - 2 * m_page.marginY;
  // Only the printable part of the page bitmap is shown, inside the border, which stays paper
  // white. A page 98 wide with a border of 2 leaves 94 for it.
  if (insideWidth > 0 && insideHeight > 0 && printable.right > printable.left && printable.bottom > printable.top) {
    SetStretchBltMode(m_display.dc, HALFTONE);
    StretchBlt(m_display.dc, page.left + m_page.marginX, page.top + m_page.marginY, insideWidth, insideHeight,
               m_pageImage.dc, printable.left, printable.top, printable.right - printable.left,
               printable.bottom - printable.top, SRCCOPY);
  }
  if (m_tabPreview) {
    // The tab's shadow is of the frame's colour.
    HBRUSH frame = m_shadow;
    // Four lines one pixel thick, lying just outside the page so that they cover none of it.
    const RECT sides[] = {{page.left - 1, page.top - 1, page.right + 1, page.top},
                          {page.left - 1, page.bottom, page.right + 1, page.bottom + 1},
                          {page.left - 1, page.top, page.left, page.bottom},
                          {page.right, page.top, page.right + 1, page.bottom}};
    for (const RECT& side : sides) FillRect(m_display.dc, &side, frame);
  }
}

LRESULT CBitmapCtrl_WatermarkPreview::OnPaint(CMsgInfo*) {
  if (m_window == nullptr) return 0;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_window, &paint);
  bool show = true;
  // In a drag m_display already holds the picture DragTo made, so it is only copied. Otherwise the
  // page is drawn anew; without a watermark name it stays blank.
  if (!m_dragging) {
    show = PreparePage();
    WString name;
    if (show && SUCCEEDED(GetOptionWide(*m_dataMgr, "wmName", name)) && !name.empty()) {
      // Has to come before the normal drawing, as it uses and then wipes the same page bitmap.
      RenderDragImage();
      CPaintDC context(m_pageImage.dc, m_dataMgr->GetDeviceModelMgr());
      CGraphics graphics(context);
      const std::unique_ptr<CWatermarkPainter> painter = MakePainter(graphics);
      if (LoadRecord(*painter)) {
        if (painter->m_record.type == 1)
          painter->DrawBitmapWatermark();
        else
          painter->DrawTextWatermark();
        RECT extent{};
        // Kept for DragTo, which needs the size in page pixels but does not draw the watermark
        // itself.
        m_extent = painter->GetWatermarkExtent(&extent) ? SIZE{extent.right - extent.left, extent.bottom - extent.top}
                                                        : SIZE{};
        DrawMarginsAndAnchor(*painter);
      }
    }
    if (show) ComposePicture();
  }
  if (show && dc != nullptr) {
    RECT client{};
    GetClientRect(m_window, &client);
    BitBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, m_display.dc, 0, 0, SRCCOPY);
  }
  // Must run even when nothing is shown: it pairs with BeginPaint, above.
  EndPaint(m_window, &paint);
  ApplyState();
  return 0;
}

// The part of the page, in client pixels, where the cursor may take the watermark: inside the
// printable border and the user's margins. Large margins can turn it inside out, which
// GetCursorInArea checks for.
RECT CBitmapCtrl_WatermarkPreview::AllowedArea() const {
  const RECT& page = m_page.page;
  return RECT{page.left + m_page.marginX + m_userMarginsControl.left, page.top + m_page.marginY + m_userMarginsControl.top,
              page.right - m_page.marginX - m_userMarginsControl.right,
              page.bottom - m_page.marginY - m_userMarginsControl.bottom};
}

// Makes the cursor relative to the allowed area. A press outside is refused and remembered in
// m_outside, so the moves that follow it are refused as well. Moves of a drag begun inside are
// held at the edge: with an area from 13 to 109, a cursor at 120 counts as 109 and gives 96.
bool CBitmapCtrl_WatermarkPreview::GetCursorInArea(POINT& cursor, bool press) {
  const RECT area = AllowedArea();
  // std::clamp needs its lower bound not above its upper one, so this check has to come first.
  if (area.right < area.left || area.bottom < area.top) return false;
  if (press) {
    m_outside = cursor.x < area.left || cursor.x > area.right || cursor.y < area.top || cursor.y > area.bottom;
    if (m_outside) return false;
  } else {
    cursor.x = std::clamp(cursor.x, area.left, area.right);
    cursor.y = std::clamp(cursor.y, area.top, area.bottom);
    if (m_outside) return false;
  }
  cursor.x -= area.left;
  cursor.y -= area.top;
  return true;
}

// One step of a drag: stores the new offset, shows it in the dialog's two boxes and composes the
// moved picture in m_display. If there is no page or the cursor is refused, the drag flag is
// cleared and the next paint is a full one.
void CBitmapCtrl_WatermarkPreview::DragTo(POINT point, bool press) {
  POINT inArea = point;
  if (!PreparePage() || !GetCursorInArea(inArea, press)) {
    m_dragging = false;
    return;
  }
  int position = 4;
  {
    CPaintDC context(m_pageImage.dc, m_dataMgr->GetDeviceModelMgr());
    CGraphics graphics(context);
    const std::unique_ptr<CWatermarkPainter> painter = MakePainter(graphics);
    if (LoadRecord(*painter)) position = painter->m_record.position;
  }
  const RECT area = AllowedArea();
  const RECT& page = m_page.page;
  const LONG width = page.right - page.left;
  const LONG height = page.bottom - page.top;
  // Adding the corner back gives client coordinates again, now held within the area. The next line
  // counts from the page centre and flips y, since ComputePreviewOffsets takes up as positive.
  const POINT at{area.left + inArea.x, area.top + inArea.y};
  const POINT fromCentre{at.x - (page.left + width / 2), (page.top + height / 2) - at.y};
  const RECT& printable = m_page.printable;
  const PreviewOffsets offsets =
      ComputePreviewOffsets(fromCentre, SIZE{printable.right - printable.left, printable.bottom - printable.top},
                            SIZE{width, height}, m_extent, m_userMargins, position);
  // Page pixels are screen pixels times the page scale.
  const double horizontal =
      PreviewPixelsToMillimetres(offsets.horizontal, m_screen.m_dpiX * static_cast<double>(m_pageScale));
  const double vertical =
      PreviewPixelsToMillimetres(offsets.vertical, m_screen.m_dpiY * static_cast<double>(m_pageScale));
  // The options get whole millimetres times ten, so 12.4 mm is stored as 120, while the text is
  // formatted from the unrounded value.
  SetOptionInt(*m_dataMgr, "wmHorizontal", 10 * PreviewRoundMillimetres(horizontal));
  SetOptionInt(*m_dataMgr, "wmVertical", 10 * PreviewRoundMillimetres(vertical));
  const std::string units = ReadOption("Units");
  const WString horizontalText = pal::utf::ToUtf16(FormatPreviewOffset(horizontal, units));
  const WString verticalText = pal::utf::ToUtf16(FormatPreviewOffset(vertical, units));
  SetDlgItemTextW(m_dialog, kEditorHorizontalItem, horizontalText.c_str());
  SetDlgItemTextW(m_dialog, kEditorVerticalItem, verticalText.c_str());
  // The picture follows the cursor without painting the watermark again:
  // the drag canvas holds it at the preview's size in its centre.
  const LONG shadow = m_tabPreview ? kPreviewTabShadow : kPreviewEditorShadow;
  BitBlt(m_display.dc, page.left + shadow, page.top + shadow, width, height, m_shadowImage.dc, 0, 0, SRCCOPY);
  BitBlt(m_display.dc, page.left, page.top, width, height, m_paperImage.dc, 0, 0, SRCCOPY);
  // Puts the canvas centre under the cursor. With a page width of 98 and the cursor at 60 the
  // canvas starts at -87; an area starting at 13 then copies from canvas column 100, and column
  // 147, the centre, lands on 60. Copying only the allowed area cuts the watermark off at the
  // margins.
  const LONG canvasLeft = at.x - 3 * width / 2;
  const LONG canvasTop = at.y - 3 * height / 2;
  if (area.right > area.left && area.bottom > area.top)
    BitBlt(m_display.dc, area.left, area.top, area.right - area.left, area.bottom - area.top, m_dragCanvas.dc,
           area.left - canvasLeft, area.top - canvasTop, SRCCOPY);
}

// Handles painting and dragging for the subclassed window. Other messages go on to the previous
// procedure, as do mouse messages for the tab's preview or while there is no watermark name.
LRESULT CBitmapCtrl_WatermarkPreview::OnMouseMessage(CMsgInfo* msg) {
  const UINT message = msg->GetMessage();
  if (message == WM_PAINT) return OnPaint(msg);
  const bool mouse = message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP;
  WString name;
  if (!mouse || m_tabPreview || FAILED(GetOptionWide(*m_dataMgr, "wmName", name)) || name.empty())
    return CallPreviousProc(msg);
  // The coordinates are signed: with the mouse captured, a point left of or above the window is
  // negative, and 0xFFF6 has to read as -10, not 65526.
  const POINT point{static_cast<SHORT>(LOWORD(msg->GetLParam())), static_cast<SHORT>(HIWORD(msg->GetLParam()))};
  const bool repeated = ReadOption("wmRepeatOnWholePage") == "On";
  // Comes before the checks below so that the capture is also released when they would end the
  // handling. The drag flag is cleared before the update is posted, so that Update is free to
  // redraw.
  if (message == WM_LBUTTONUP) {
    if (GetCapture() == m_window) ReleaseCapture();
    m_dragging = false;
    msg->PostUpdate();
    return 0;
  }
  // A watermark repeated over the whole page has no single place to drag, so the message is
  // swallowed.
  if (repeated) return 0;
  // The click that closed the bitmap file dialog is no drag.
  if (BitmapJustChosen()) {
    BitmapJustChosen() = false;
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    // The capture keeps moves and the release coming when the cursor leaves the control.
    SetCapture(m_window);
    // Must be set before DragTo: PreparePage would otherwise wipe the canvas that holds the
    // watermark picture.
    m_dragging = true;
    DragTo(point, true);
    InvalidateRect(m_window, nullptr, FALSE);
  } else if ((msg->GetWParam() & MK_LBUTTON) != 0) {
    m_dragging = true;
    DragTo(point, false);
    InvalidateRect(m_window, nullptr, FALSE);
  }
  return 0;
}

}  // namespace Otpf
