#pragma once
// Draws one watermark on a page through the drawing layer: text and time
// stamps as filled outlines with an optional circular or square frame,
// rotated by the record's angle; bitmaps unrotated at their physical size
// times the record's scale. Either kind sits at one of nine anchor
// positions with an offset, or is repeated over the whole page.
//
// Layout is done in layout units, pixels at the screen resolution read when
// the painter is made; the last step of every placement scales them to the
// drawing context's resolution, so a screen and a printer get the same page.

#include <memory>

#include <windows.h>
#include "pf/ddm/Watermark.h"
#include "ui/drawing/Graphics.h"

namespace Otpf {

class CWatermarkPainter {
 public:
  // The most pixels the tiles of a repeated bitmap take together.
  static constexpr double kTilePixelBudget = 13791008;

  CWatermarkPainter(CGraphics& graphics, HDC measuringDc, INT32 pageWidth, INT32 pageHeight, const RECT& area,
                    const RECT& insets);
  virtual ~CWatermarkPainter();
  CWatermarkPainter(const CWatermarkPainter&) = delete;
  CWatermarkPainter& operator=(const CWatermarkPainter&) = delete;

  // Types 0 (text) and 2 (time stamp).
  bool DrawTextWatermark();
  // Any other type.
  bool DrawBitmapWatermark();
  // {0, 0, width, height} of what would be drawn, in layout units.
  bool GetWatermarkExtent(RECT* out);
  // The page rectangle of a watermark placed with an offset.
  bool GetPlacedRect(RECT* out);
  // The copy the preview moves while the user drags the watermark: a grey
  // shadow and a blue outline, only when the zoom is not 1.0.
  bool DrawDragImage();

  WatermarkRecord m_record{};
  bool m_color = true;
  bool m_transparent = false;
  float m_zoom = 1.0f;
  float m_fontScale = 1.0f;

  // The steps, public for their own tests.
  LOGFONTW GetDeviceLogFont() const;
  SIZE MeasureText() const;
  float GetBorderWidth() const;
  SIZE MeasureBox() const;
  SIZE GetRotatedBounds(INT32 w, INT32 h) const;
  struct Anchor {
    float x;
    float y;
  };
  Anchor ComputeAnchor(INT32 w, INT32 h) const;
  bool SetPlacement(POINT origin, float x, float y, INT32 angle);
  COLORREF GetEffectiveColor() const;
  // The bitmap file's physical size at the layout resolution, times the scale.
  SIZE GetBitmapSize(const CBitmap& bitmap) const;
  // The scale factor that keeps `tiles` copies of a bitmap of the given
  // pixels within the budget.
  double TileReduction(INT32 pixelWidth, INT32 pixelHeight, size_t tiles) const;
  // The reduction as drawn: small enough that the rounded sides keep within
  // the budget as well.
  double TileScale(INT32 pixelWidth, INT32 pixelHeight, size_t tiles) const;
  std::vector<POINT> BuildTileGrid(INT32 w, INT32 h) const;

 private:
  struct TextBox;  // the frame and text paths of one box
  std::unique_ptr<CBrush> MakeBrush() const;
  bool BuildTextBox(INT32 W, INT32 H, bool tiled, TextBox& box);
  bool FillTextBox(const TextBox& box, const CBrush& brush);
  bool DrawTextBox(INT32 W, INT32 H);
  bool DrawTextTiled(INT32 W, INT32 H);
  bool DrawBitmapTiled(CBitmap& bitmap, INT32 w, INT32 h);
  bool DrawOutlinedTextBox(INT32 W, INT32 H);
  SIZE AnchorBox(SIZE box) const;

  CGraphics& m_graphics;
  HDC m_measuringDc;
  INT32 m_pageWidth;
  INT32 m_pageHeight;
  RECT m_area;
  RECT m_insets;
  std::unique_ptr<GDIInfo> m_layout;
};

}  // namespace Otpf
