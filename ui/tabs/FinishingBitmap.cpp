/*
 * Turns the current print settings into a layered preview picture and keeps that picture in step
 * with them. Update gathers the options into a record, compares it with the one in m_settings and
 * asks for a repaint when they differ. At painting, BuildPicture hands the stored record to the
 * layer rules and copies the chosen layers into m_layers, and DrawTransparent merges the composed
 * result with a tiled pattern. The record must therefore exist before BuildPicture or RunLayers
 * can do anything, and Update is what creates it. The tips are made in Create, registered in Init
 * and refreshed at the end of a completed Update.
 */
#include "ui/tabs/FinishingBitmap.h"

#include <new>
#include <string>

#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/DspInfo.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DisplayServices.h"
#include "ui/tabs/FinishingBitmapTT.h"

namespace Otpf {
namespace {

// FillBackground paints with this colour and DrawTransparent builds its mask from it, so both must
// use the same value or uncovered areas would show as solid colour.
constexpr COLORREF kTransparentMagenta = RGB(255, 0, 255);
// The tiled pattern that shows through the picture's transparent pixels.
constexpr UINT kBackgroundBitmap = 24257;

}  // namespace

// PDLKind is read once, here, and IsRzl compares this copy, so a later change of the option does
// not switch the layer rules. With no data manager or a failed read the name is empty and the
// control counts as not RZL.
CFinishingBitmap::CFinishingBitmap(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
    : CBitmapCtrl(info, dataMgr, parent, std::move(name)) {
  if (m_dataMgr == nullptr || FAILED(m_dataMgr->GetOptionString("PDLKind", m_pdlKind))) m_pdlKind.clear();
}

// Defined here because the header only forward-declares CFinishingBitmapTT, and destroying a
// unique_ptr needs the complete type.
CFinishingBitmap::~CFinishingBitmap() {
  m_settings.reset();
  m_tips.reset();
}

// Once m_info is set, a further call returns true at once and makes no tips. A control that turns
// out not to be available is hidden and reported as false.
bool CFinishingBitmap::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (std::unique_ptr<CDspInfo> info = CDspInfo::Create(m_dataMgr, LayoutFeature(), nullptr)) SetInfo(std::move(info));
  // Only the icons' cells carry tips, not the whole picture.
  if (toolTip != nullptr && !m_tips) m_tips = std::make_unique<CFinishingBitmapTT>(toolTip, m_dataMgr, this);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CFinishingBitmap::Init() {
  if (m_tips) m_tips->Init();
  return CBitmapCtrl::Init();
}

LRESULT CFinishingBitmap::SetClientEdge() {
  if (m_window == nullptr) return FALSE;
  // The new edge is added to the existing extended styles, which are kept.
  SetWindowLongPtrW(m_window, GWL_EXSTYLE, GetWindowLongPtrW(m_window, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  // Windows caches frame data, so a changed edge style takes effect only after a SetWindowPos with
  // SWP_FRAMECHANGED; the other flags keep size, position and stacking as they are.
  SetWindowPos(m_window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  return UpdateWindow(m_window);
}

// The first call fills m_settings itself, so the comparison below normally finds nothing new. On
// later calls a difference, such as Collate going from "On" to "Off" (collate 1 to 0), replaces
// the record and queues a repaint. Returns 0 when a record cannot be allocated, in which case the
// tips are not refreshed either.
LRESULT CFinishingBitmap::Update() {
  CheckChanges();
  if (!m_settings) {
    m_settings.reset(new (std::nothrow) FinishingPictureSettings());
    if (!m_settings) return 0;
    GatherSettings(m_settings.get());
  }
  SubclassWindow();
  ApplyState();
  std::unique_ptr<FinishingPictureSettings> now(new (std::nothrow) FinishingPictureSettings());
  if (!now) return 0;
  GatherSettings(now.get());
  if (!(*now == *m_settings)) {
    *m_settings = *now;
    if (m_window != nullptr)
      RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  }
  // Runs even when the record is unchanged, because tips show more than it holds: the watermark's
  // text, for instance, where the record notes only that there is one.
  if (m_tips) m_tips->Update(m_dialog, GetCtrlId());
  return 1;
}

// Needs a non-null m_dataMgr, and so does GatherSettings, which calls it for nearly every field.
bool CFinishingBitmap::Is(const char* feature, const char* option) {
  return IsFeatureOptionEqual(*m_dataMgr, feature, option);
}

// Reduces each option to a small code. The last branch of a chain takes whatever was not named
// before it, so an unlisted MultipleUp gives 32 and an unlisted Duplex gives 3. Every field is
// written on each call, which lets Update compare whole records; a new field must be filled here
// too, or its changes will not cause a repaint.
bool CFinishingBitmap::GatherSettings(FinishingPictureSettings* settings) {
  if (settings == nullptr) return false;
  FinishingPictureSettings& s = *settings;
  s.nupOrientation = Is("NupOrientation", "Auto") ? 0 : Is("NupOrientation", "Portrait") ? 1 : 2;
  s.orientation = Is("Orientation", "Portrait") ? 1 : 2;
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // The conditional binds more loosely than &&, so a missing manager gives 2, just like an
  // orientation other than portrait.
  s.effectiveOrientation = manager != nullptr && GetEffectiveOrientation(manager) == "Portrait" ? 1 : 2;
  s.collate = Is("Collate", "On") ? 1 : 0;
  s.duplex = Is("Duplex", "None") ? 1 : Is("Duplex", "DuplexLongEdge") ? 2 : 3;
  // Either option is enough to make the picture monochrome.
  const bool colour = !(Is("ColorSwitch", "Mono") || Is("OutputColor", "Gray"));
  s.monochrome = colour ? 0 : 1;
  s.ohpInsert = Is("OHPInsertEnabled", "On") ? 1 : 0;
  s.nup = Is("MultipleUp", "None")   ? 1
          : Is("MultipleUp", "2Up")  ? 2
          : Is("MultipleUp", "4Up")  ? 4
          : Is("MultipleUp", "8Up")  ? 8
          : Is("MultipleUp", "9Up")  ? 9
          : Is("MultipleUp", "16Up") ? 16
                                     : 32;
  // Two-up has codes 0 to 2 and the other page counts 3 to 6, so the same option differs by count:
  // "Converse_Horz" is 2 with "2Up" but 5 with "4Up".
  if (Is("MultipleUp", "2Up"))
    s.imageOrder = Is("ImageOrder", "Regular_Horz") ? 1 : Is("ImageOrder", "Converse_Horz") ? 2 : 0;
  else
    s.imageOrder = Is("ImageOrder", "Regular_Horz")    ? 3
                   : Is("ImageOrder", "Regular_Vert")  ? 4
                   : Is("ImageOrder", "Converse_Horz") ? 5
                                                       : 6;
  s.pageLayout = Is("PageLayout", "None") ? 0 : Is("PageLayout", "Poster") ? 1 : 2;
  // The first number goes into the high byte and the second into the low one, so "1x3" becomes
  // 0x0103.
  s.posterMode = Is("PosterMode", "1x2")   ? 0x0102
                 : Is("PosterMode", "1x3") ? 0x0103
                 : Is("PosterMode", "1x4") ? 0x0104
                 : Is("PosterMode", "2x2") ? 0x0202
                 : Is("PosterMode", "3x3") ? 0x0303
                                           : 0x0404;
  s.posterCropMarks = Is("PosterCropMarks", "Off") ? 0 : 1;
  WString watermark;
  s.watermark = SUCCEEDED(GetOptionWide(*m_dataMgr, "wmName", watermark)) && !watermark.empty() ? 1 : 0;
  s.stapleCode = manager != nullptr ? GetStaplePositionCode(manager) : 0;
  s.punchCode = manager != nullptr ? GetPunchPositionCode(manager) : 0;
  s.bindEdge = Is("BindEdge", "LeftTop") ? 0 : 1;
  s.divide = Is("Divide", "NoSubsets") ? 0 : Is("Divide", "AutoSubsets") ? 1 : 2;
  s.imageRotation = Is("ImageRotation", "Off")         ? 0
                    : Is("ImageRotation", "Landscape") ? 1
                    : Is("ImageRotation", "Portrait")  ? 2
                                                       : 3;
  s.ohpPrinted = Is("OHPInsertPrint", "Printed") ? 1 : 0;
  // Zero covers both no punching and two holes; the punch position is held separately in
  // punchCode.
  s.punchHoles = Is("PunchHoleInMenu", "3Hole") ? 2 : Is("PunchHoleInMenu", "4Hole") ? 1 : 0;
  s.foldAndStaple = Is("BookletFinishing", "FoldAndStaple") ? 1 : 0;
  s.bannerSheet = Is("BannerSheet", "None") ? 2 : Is("BannerSheet", "StartPage") ? 1 : 0;
  s.frontCover = Is("AddFrontCover", "On") ? 1 : 0;
  s.printOnFrontCover = Is("PrintOnFrontCover", "On") ? 1 : 0;
  s.backCover = Is("AddBackCover", "On") ? 1 : 0;
  // A description may spell this switch as a truth value: "False" is off too.
  s.separators = Is("InsertSeparators", "Off") || Is("InsertSeparators", "False") ? 0 : 1;
  s.formOverlay = Is("FormOverlay", "On") ? 1 : 0;
  s.mixedSize = Is("EnableMixSizePrint", "False") ? 0 : 1;
  s.foldCode = static_cast<UINT8>(manager != nullptr ? GetFoldModeCode(manager) : 0);
  s.zFoldBind = Is("ZFoldHalfSheetOrientation", "LeftBind") ? 0 : 1;
  s.foldSingleOutside = Is("FoldingType", "CTriFoldSingleOutside") || Is("FoldingType", "ZTriFoldSingleOutside") ||
                                Is("FoldingType", "BiFoldSingleOutside")
                            ? 1
                            : 0;
  static constexpr const char* kHeaderFooterItems[] = {"HFUserNameToPrint",   "HFUserIDToPrint", "HFDocNameToPrint",
                                                       "HFPageNumberToPrint", "HFDateToPrint",   "HFTimeToPrint"};
  s.headerFooter = 0;
  for (const char* item : kHeaderFooterItems)
    if (Is(item, "On")) s.headerFooter = 1;
  s.perfectBinding = Is("EnablePerfectBinding", "True") ? 1 : 0;
  s.bindingPosition = 0;
  s.coverPrinting = 0;
  // Both details stay 0 without perfect binding, so changing them then leaves the record equal and
  // causes no repaint.
  if (s.perfectBinding == 1) {
    s.bindingPosition = Is("BindingPosition", "TopBind") ? 1 : Is("BindingPosition", "RightBind") ? 2 : 0;
    s.coverPrinting = Is("CoverPaperPrintingOptions", "None")        ? 0
                      : Is("CoverPaperPrintingOptions", "FrontOnly") ? 1
                      : Is("CoverPaperPrintingOptions", "BackOnly")  ? 2
                                                                     : 3;
  }
  return true;
}

// Layers are copied even when Build reports failure, so whatever was chosen before the failure
// still reaches m_layers. New layers are appended; nothing is cleared here.
bool CFinishingBitmap::BuildPicture() {
  if (!m_settings) return false;
  CFinishingLayers rules(*m_settings, IsRzl());
  const bool built = rules.Build();
  for (const FinishingLayer& layer : rules.Layers())
    m_layers.push_back(std::make_unique<Layer>(Layer{layer.id, layer.x, layer.y, 1}));
  return built;
}

// Same route as BuildPicture, but through the rules' RunLayers instead of their Build.
bool CFinishingBitmap::RunLayers() {
  if (!m_settings) return false;
  CFinishingLayers rules(*m_settings, IsRzl());
  const bool ran = rules.RunLayers();
  for (const FinishingLayer& layer : rules.Layers())
    m_layers.push_back(std::make_unique<Layer>(Layer{layer.id, layer.x, layer.y, 1}));
  return ran;
}

namespace {

void NoteMissingLayer(UINT id) {
  const std::string text = "finishing preview: no bitmap " + std::to_string(id) + ", layer left out\n";
  OutputDebugStringA(text.c_str());
}

}  // namespace

// Notes the case where no module holds the bitmap; LoadLayerBitmap notes the one where a module
// was found but loading failed. Both pass the base class's result on unchanged.
HMODULE CFinishingBitmap::FindBitmapModule(UINT id) {
  HMODULE module = CBitmapCtrl::FindBitmapModule(id);
  if (module == nullptr) NoteMissingLayer(id);
  return module;
}

bool CFinishingBitmap::LoadLayerBitmap(HMODULE module, UINT id, LayerPicture& picture) {
  const bool loaded = CBitmapCtrl::LoadLayerBitmap(module, id, picture);
  if (!loaded) NoteMissingLayer(id);
  return loaded;
}

// Pixels that no layer covers keep this colour, and DrawTransparent later lets the pattern through
// there.
bool CFinishingBitmap::FillBackground(HDC target, LONG width, LONG height) {
  HBRUSH brush = CreateSolidBrush(kTransparentMagenta);
  if (brush == nullptr) return false;
  const RECT rect{0, 0, width, height};
  FillRect(target, &rect, brush);
  DeleteObject(brush);
  return true;
}

// Composes off screen and copies to the window once, at the end, so the early returns leave the
// window untouched. The picture's own DC is changed on the way: its magenta is turned black.
void CFinishingBitmap::DrawTransparent(HDC window, LONG width, LONG height, HDC picture, LONG pictureWidth,
                                       LONG pictureHeight) {
  if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return;
  BitmapCanvas canvas(window, width, height);
  if (!canvas.Made()) return;
  // The tiled background; without its bitmap the canvas stays as made.
  WString layout;
  HMODULE module = m_dataMgr->GetResourceDlls("Layout", layout)
                       ? m_dataMgr->FindModule(layout, kBackgroundBitmap, RT_BITMAP)
                       : nullptr;
  HBITMAP background = module != nullptr ? LoadBitmapResource(module, kBackgroundBitmap) : nullptr;
  if (background != nullptr) {
    if (HBRUSH pattern = CreatePatternBrush(background)) {
      const RECT all{0, 0, width, height};
      FillRect(canvas.dc, &all, pattern);
      DeleteObject(pattern);
    }
    DeleteObject(background);
  }
  // The mask: 1 where the picture is magenta.
  BitmapCanvas mask(picture, pictureWidth, pictureHeight, true);
  if (!mask.Made()) return;
  // When GDI copies colour to monochrome, source pixels equal to the source DC's background colour
  // become 1 and the others 0, so the colour is set on the picture and not on the mask.
  const COLORREF pictureBk = SetBkColor(picture, kTransparentMagenta);
  BitBlt(mask.dc, 0, 0, pictureWidth, pictureHeight, picture, 0, 0, SRCCOPY);
  SetBkColor(picture, pictureBk);
  // The picture's magenta turns black.
  const COLORREF oldText = SetTextColor(picture, RGB(255, 255, 255));
  // From monochrome to colour, 0 bits take the target's text colour and 1 bits its background
  // colour. With these two, magenta pixels are ANDed with black and the others with white, which
  // keeps them.
  const COLORREF oldBk = SetBkColor(picture, RGB(0, 0, 0));
  BitBlt(picture, 0, 0, pictureWidth, pictureHeight, mask.dc, 0, 0, SRCAND);
  SetTextColor(picture, oldText);
  SetBkColor(picture, oldBk);
  // The pattern survives only where the picture is transparent.
  const COLORREF canvasBk = SetBkColor(canvas.dc, RGB(255, 255, 255));
  // Colours are the reverse of the step above: the pattern is kept where the mask is 1 and
  // blackened where the picture is opaque.
  const COLORREF canvasText = SetTextColor(canvas.dc, RGB(0, 0, 0));
  StretchBlt(canvas.dc, 0, 0, width, height, mask.dc, 0, 0, pictureWidth, pictureHeight, SRCAND);
  SetBkColor(canvas.dc, canvasBk);
  SetTextColor(canvas.dc, canvasText);
  // ORing works only because each side is now black where the other must show; it has to follow
  // both AND steps.
  StretchBlt(canvas.dc, 0, 0, width, height, picture, 0, 0, pictureWidth, pictureHeight, SRCPAINT);
  BitBlt(window, 0, 0, width, height, canvas.dc, 0, 0, SRCCOPY);
}

}  // namespace Otpf
