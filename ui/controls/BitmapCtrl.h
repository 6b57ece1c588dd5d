#pragma once
// A feature's state as a picture in a static control: the bitmap that
// "*Bitmap:" of the current option (or of the feature) names, stretched to
// the screen's dpi, or, for a feature whose "*ImageMixed:" is "True", the
// bitmaps of its hidden options laid over each other at their "*XOffset:"
// and "*YOffset:". Magenta is transparent in every bitmap. The picture is
// composed off-screen and copied in one step, so that layers never flicker.
// The clickable kinds swallow clicks, step to the next selectable option or
// run the feature's "*Action:".

#include <list>
#include <memory>
#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CMsgInfo;

// A memory context with a bitmap of the size in it (like the context given,
// or monochrome), released in the order they were made.
struct BitmapCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BitmapCanvas(HDC like, LONG width, LONG height, bool mono = false);
  ~BitmapCanvas();
  bool Made() const { return dc != nullptr && bitmap != nullptr; }
  BitmapCanvas(const BitmapCanvas&) = delete;
  BitmapCanvas& operator=(const BitmapCanvas&) = delete;
};

class CBitmapCtrl : public CCtrlBase {
 public:
  struct Layer {
    UINT32 id = 0;
    INT32 x = 0;  // pixels at 96 dpi
    INT32 y = 0;
    UINT32 shown = 1;
  };
  // One layer's bitmap while a paint draws it: the picture with its magenta
  // made white, and the inverse mask (black where it was magenta).
  struct LayerPicture {
    HDC imageDc = nullptr;
    HBITMAP image = nullptr;
    HGDIOBJ imageOld = nullptr;
    HDC inverseDc = nullptr;
    HBITMAP inverse = nullptr;
    HGDIOBJ inverseOld = nullptr;
    LONG width = 0;
    LONG height = 0;
  };

  CBitmapCtrl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl() override;

  LRESULT Init() override;
  LRESULT Update() override;

  virtual void MoveTo(const RECT& rect);
  virtual LRESULT OnMouseMessage(CMsgInfo* msg);
  virtual LRESULT OnPaint(CMsgInfo* msg);
  virtual RECT GetRectInParent();
  virtual void Redraw();
  virtual bool NeedsRedraw(int changes, bool reread);
  virtual bool LoadLayerBitmap(HMODULE module, UINT id, LayerPicture& picture);
  virtual void FreeLayerBitmap(LayerPicture& picture);
  virtual void SubclassWindow();
  // Puts the picture's procedure from before SubclassWindow back.
  void ReleaseBitmapSubclass();
  virtual LRESULT CallPreviousProc(CMsgInfo* msg);
  virtual void PaintLayers(const std::list<std::unique_ptr<Layer>>& layers);
  virtual void AddLayer(UINT id, int x, int y);
  virtual void DrawLayers(HDC target, const std::list<std::unique_ptr<Layer>>& layers);
  virtual HBITMAP LoadBitmapResource(HMODULE module, UINT id);
  virtual void OnInit() {}
  virtual UINT GetBitmapId();
  virtual bool BuildPicture();
  virtual bool FillBackground(HDC target, LONG width, LONG height);
  virtual HMODULE FindBitmapModule(UINT id);
  virtual void ClearLayers();
  virtual bool IsImageMixed();
  virtual bool GetCanvasSize(LONG& width, LONG& height);
  virtual LONG ScaleX(LONG value);
  virtual LONG ScaleY(LONG value);
  virtual bool GetBitmapSize(RECT& rect);
  virtual void Present(HDC target, LONG targetWidth, LONG targetHeight, HDC canvas, LONG canvasWidth,
                       LONG canvasHeight);

  const std::list<std::unique_ptr<Layer>>& GetLayers() const { return m_layers; }
  LONG GetMinWidth() const { return m_minWidth; }
  LONG GetMinHeight() const { return m_minHeight; }

 protected:
  // "*Bitmap:" of the current option, or of the feature when it has none.
  bool ReadBitmapAttribute(std::vector<std::string>& values);
  void DropBackground();

  std::list<std::unique_ptr<Layer>> m_layers;
  double m_scaleX = 1.0;
  double m_scaleY = 1.0;
  HDC m_backgroundDc = nullptr;
  HBITMAP m_background = nullptr;
  HGDIOBJ m_backgroundOld = nullptr;
  // What the background was made for: the window's size and the dpi.
  SIZE m_backgroundFor{};
  int m_backgroundDpi = 0;
  WNDPROC m_previousProc = nullptr;
  LONG m_minWidth = 0;
  LONG m_minHeight = 0;
};

class CClickBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  LRESULT Init() override;
  LRESULT OnMouseMessage(CMsgInfo* msg) override;
  virtual LRESULT OnSetCursor(CMsgInfo* msg);
  virtual bool OnAction(CMsgInfo* msg);
};

class CSelectOptionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
  void Redraw() override;
  bool NeedsRedraw(int changes, bool reread) override;
  bool OnAction(CMsgInfo* msg) override;
  bool IsClicked() const { return m_clicked; }

 private:
  bool m_clicked = false;
};

class CActionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
  bool OnAction(CMsgInfo* msg) override;
};

LRESULT CALLBACK BitmapSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The decimal number a text starts with (0 when none), as the description's
// ids and offsets are written.
INT32 BitmapLeadingNumber(const std::string& text);

}  // namespace Otpf
