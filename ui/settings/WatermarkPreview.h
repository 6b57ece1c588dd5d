#pragma once
// The watermark's preview: a small sheet of the preview paper, with its
// shadow, on which the painter that prints the watermark draws it at screen
// resolution; the sheet is then shrunk into the picture control. In the
// watermark editor the user drags the watermark with the mouse, and the
// drag writes its offsets.
//
// The arithmetic (where the page sits in the control, what is printable,
// which offsets a cursor position gives) is kept in free functions so that
// it can be checked on its own.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/controls/BitmapCtrl.h"
#include "ui/drawing/Graphics.h"

namespace Otpf {

class CWatermarkPainter;

// A length in micrometres as screen pixels, rounded half up.
LONG PreviewMicronsToPixels(LONG microns, int pixelsPerInch);

// The printable rectangle of a paper in micrometres from its top-left
// corner, the paper portrait as the description measures it: for "PDLKind"
// "PS" the paper's "ImageableArea" (its bottom, top, right and left
// edges), otherwise the paper less its printable origin on each side. False
// when the paper's size, or a PostScript paper's area, cannot be read, or a
// side is 0.
bool GetPreviewPrintableArea(IDataMgr& dataMgr, const std::string& paper, SIZE& paperSize, RECT& printable);

// Where the page sits in the control, and its sizes in page pixels.
struct PreviewPage {
  // Control pixels: the page, and its non-printable margins scaled into it.
  RECT page{};
  LONG marginX = 0;
  LONG marginY = 0;
  // Page pixels (screen resolution times the page scale): the page and its
  // printable rectangle.
  SIZE pagePixels{};
  RECT printable{};
};

// Lays a paper (micrometres, as the description measures it) into a
// control of the client size with a border of 5 pixels: portrait takes the
// client's height, landscape its width. False, and nothing laid, for a
// paper or a control without an extent: the preview then draws nothing.
bool LayOutPreviewPage(SIZE client, SIZE paperMicrons, RECT printableMicrons, bool landscape, int dpiX, int dpiY,
                       PreviewPage& page);

// The offsets (page pixels) that put the watermark's centre at `cursor`,
// given in control pixels from the page's centre, X to the right and Y up.
// `printable` is the printable width and height in page pixels, `control`
// the page's size in the control, `extent` the watermark's, `margins` the
// user's margins (page pixels), `position` 0 to 8 (left top to right
// bottom, row by row).
struct PreviewOffsets {
  double horizontal = 0;
  double vertical = 0;
};
PreviewOffsets ComputePreviewOffsets(POINT cursor, SIZE printable, SIZE control, SIZE extent, const RECT& margins,
                                     int position);

// Page pixels as whole millimetres (halves away from zero), and the
// unrounded millimetres.
double PreviewPixelsToMillimetres(double pixels, double pixelsPerInch);
LONG PreviewRoundMillimetres(double millimetres);
// How an offset box shows unrounded millimetres in the unit "Units" holds.
std::string FormatPreviewOffset(double millimetres, const std::string& units);

class CBitmapCtrl_WatermarkPreview : public CBitmapCtrl {
 public:
  CBitmapCtrl_WatermarkPreview(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl_WatermarkPreview() override;

  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT OnMouseMessage(CMsgInfo* msg) override;
  LRESULT OnPaint(CMsgInfo* msg) override;

  bool PreparePage();
  void GetUserMargins(RECT& margins);
  void RenderDragImage();
  void DrawMarginsAndAnchor(CWatermarkPainter& painter);
  void ComposePicture();
  bool GetCursorInArea(POINT& cursor, bool press);
  void DragTo(POINT cursor, bool press);
  void FreePageBitmaps();

  bool IsEditorPreview() const { return !m_tabPreview; }
  bool IsDragging() const { return m_dragging; }
  const PreviewPage& GetPage() const { return m_page; }
  float GetPageScale() const { return m_pageScale; }

 private:
  // A memory context with its bitmap.
  struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    bool Make(HDC like, LONG width, LONG height);
    void Free();
  };
  std::string ReadOption(const std::string& feature);
  bool LoadRecord(CWatermarkPainter& painter);
  RECT AllowedArea() const;
  std::unique_ptr<CWatermarkPainter> MakePainter(CGraphics& graphics);

  GDIInfo m_screen;
  bool m_tabPreview = false;
  bool m_rebuild = true;
  std::string m_paperSize;
  std::string m_orientation;
  float m_pageScale = 1.0f;
  bool m_dragging = false;
  bool m_outside = false;
  HBRUSH m_white = nullptr;
  HBRUSH m_shadow = nullptr;
  Canvas m_display;
  Canvas m_backdrop;
  bool m_backdropTaken = false;
  PreviewPage m_page;
  RECT m_userMargins{};         // page pixels
  RECT m_userMarginsControl{};  // control pixels
  SIZE m_extent{};              // the watermark's, page pixels
  Canvas m_pageImage;
  Canvas m_shadowImage;
  Canvas m_paperImage;
  Canvas m_dragCanvas;
};

}  // namespace Otpf
