#pragma once
// The finishing preview: a picture of the job as it will come out (the
// paper, the page images in their N-up order, the back side, posters,
// booklets, perfect binding, staples, punch holes) with a column of small
// status icons. It is composed at every paint from "Layout" module bitmaps
// laid over each other at fixed places, magenta transparent; which bitmaps
// is decided from a record of the current settings by the layer rules
// below, each of which looks one row up in a fixed table.

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/BitmapCtrl.h"

namespace Otpf {

class CFinishingBitmapTT;
class CToolTip;

// The settings the layer rules read, in the order they are gathered.
struct FinishingPictureSettings {
  UINT16 nupOrientation = 0;
  UINT16 orientation = 0;
  UINT16 effectiveOrientation = 0;
  UINT32 collate = 0;
  UINT16 duplex = 0;
  UINT16 monochrome = 0;
  UINT32 ohpInsert = 0;
  UINT16 nup = 0;
  UINT16 imageOrder = 0;
  UINT16 pageLayout = 0;
  UINT16 posterMode = 0;
  UINT32 posterCropMarks = 0;
  UINT8 watermark = 0;
  UINT16 stapleCode = 0;
  UINT16 punchCode = 0;
  UINT16 bindEdge = 0;
  UINT8 divide = 0;
  UINT8 imageRotation = 0;
  UINT8 ohpPrinted = 0;
  UINT8 punchHoles = 0;
  UINT32 foldAndStaple = 0;
  UINT8 bannerSheet = 0;
  UINT16 frontCover = 0;
  UINT32 printOnFrontCover = 0;
  UINT16 backCover = 0;
  UINT16 separators = 0;
  UINT8 formOverlay = 0;
  UINT32 mixedSize = 0;
  UINT8 foldCode = 0;
  UINT8 zFoldBind = 0;
  UINT8 foldSingleOutside = 0;
  UINT32 headerFooter = 0;
  UINT32 perfectBinding = 0;
  UINT8 bindingPosition = 0;
  UINT8 coverPrinting = 0;

  bool operator==(const FinishingPictureSettings&) const = default;
};

// A layer the rules chose: a bitmap number and its place in the picture.
struct FinishingLayer {
  UINT32 id = 0;
  INT32 x = 0;
  INT32 y = 0;
  bool operator==(const FinishingLayer&) const = default;
};

// The layer rules over one settings record. `rzl` switches on the booklet
// pictures of the RZL language (subset copies and N-up booklet pages).
class CFinishingLayers {
 public:
  CFinishingLayers(const FinishingPictureSettings& settings, bool rzl) : m_s(settings), m_rzl(rzl) {}

  // The main group, then the six status icons; false when the main group
  // or the fold icon failed (no icon is drawn after a failed main group).
  bool Build();

  bool RunLayers();
  bool RunPosterLayers();
  bool RunBookletLayers();
  bool AddPerfectBindingLayer();
  bool AddOrientationIcon();
  bool AddCollateIcon();
  bool AddCoversIcon();
  bool AddOverlayIcon();
  bool AddMixedSizeIcon();
  bool AddFoldIcon();

  const std::vector<FinishingLayer>& Layers() const { return m_layers; }

 private:
  bool AddPaperLayer();
  bool AddPagesLayer();
  bool AddColourMarkLayer();
  bool AddOtherNupOrderLayer();
  bool AddDuplexLayer(bool colour);
  bool AddDuplexEdgeLayer();
  bool AddStapleLayer();
  bool AddPunchLayer();
  bool AddSubsetSheetLayer();
  bool AddSubsetPagesLayer(bool colour);
  bool AddSubsetFoldStapleLayer();
  bool AddBookletSheetLayer();
  bool AddBookletPagesLayer(bool colour);
  bool AddBookletNupPagesLayer();
  bool AddBookletFoldStapleLayer();
  // Moves the layers added since `count` by the subset offset of (S, B).
  bool MoveBySubsetOffset(size_t count);

  void Add(UINT32 id, INT32 x, INT32 y) { m_layers.push_back(FinishingLayer{id, x, y}); }

  FinishingPictureSettings m_s;
  bool m_rzl;
  std::vector<FinishingLayer> m_layers;
};

class CFinishingBitmap : public CBitmapCtrl {
 public:
  CFinishingBitmap(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CFinishingBitmap() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT Init() override;
  LRESULT Update() override;
  virtual LRESULT SetClientEdge();
  bool BuildPicture() override;
  bool FillBackground(HDC target, LONG width, LONG height) override;
  bool IsImageMixed() override { return true; }
  // The composed picture over the tiled background bitmap 24257.
  virtual void DrawTransparent(HDC window, LONG width, LONG height, HDC picture, LONG pictureWidth, LONG pictureHeight);
  void Present(HDC target, LONG targetWidth, LONG targetHeight, HDC canvas, LONG canvasWidth,
               LONG canvasHeight) override {
    DrawTransparent(target, targetWidth, targetHeight, canvas, canvasWidth, canvasHeight);
  }

  // A layer whose bitmap cannot be had is left out and noted in the debug
  // output; the rest of the picture is drawn.
  bool LoadLayerBitmap(HMODULE module, UINT id, LayerPicture& picture) override;
  HMODULE FindBitmapModule(UINT id) override;

  // False only without a record.
  bool GatherSettings(FinishingPictureSettings* settings);
  bool RunLayers();

  const FinishingPictureSettings* GetSettings() const { return m_settings.get(); }
  CFinishingBitmapTT* GetTipManager() const { return m_tips.get(); }
  bool IsRzl() const { return m_pdlKind == "RZL"; }

 protected:
  void OnInit() override { SetClientEdge(); }
  bool Is(const char* feature, const char* option);

  std::unique_ptr<FinishingPictureSettings> m_settings;
  std::unique_ptr<CFinishingBitmapTT> m_tips;
  std::string m_pdlKind;
};

}  // namespace Otpf
