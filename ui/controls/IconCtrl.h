#pragma once
// A feature shown as an icon drawn over a button face, with a tool tip that
// names the feature and its current value; the clickable kind makes the
// icon a button: hovering and pressing change the face, a click selects the
// next selectable option. Sizes and positions are pixels at 96 dpi, scaled
// to the dots per inch of the context drawn on.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CIconCtrl : public CCtrlBase {
 public:
  CIconCtrl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CCtrlBase(info, dataMgr, parent, std::move(name), 3) {}
  ~CIconCtrl() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT GetToolTipText(CMsgInfo* msg) override;
  bool UseToolTip() override { return m_usesToolTip; }

  virtual void SetIconId(UINT id) { m_iconId = id; }
  virtual void SetFaceIconId(UINT id) { m_faceIconId = id; }
  virtual LRESULT OnMouseMessage(CMsgInfo* msg);
  virtual void Redraw();
  virtual void SetToolTip(CToolTip* toolTip) { m_toolTip = toolTip; }
  virtual CToolTip* GetToolTip() const { return m_toolTip; }
  virtual void UpdateToolTipText();
  virtual POINT GetIconPos() { return POINT{0, 0}; }
  virtual POINT GetFacePos() { return POINT{0, 0}; }
  virtual SIZE GetFaceSize() { return SIZE{40, 40}; }
  virtual SIZE GetIconSize() { return SIZE{32, 32}; }
  virtual void DrawIconAt(HMODULE module, HDC dc, UINT id, POINT position, SIZE size);
  virtual POINT ScaleToDevice(HDC dc, POINT point);
  virtual SIZE ScaleToDevice(HDC dc, SIZE size);
  virtual LRESULT OnPaint(CMsgInfo* msg);
  virtual RECT GetRectInParent();
  virtual bool NeedsRedraw() { return true; }
  virtual LRESULT CallPreviousProc(CMsgInfo* msg);
  virtual void SubclassWindow();
  // Puts the icon's procedure from before SubclassWindow back.
  void ReleaseIconSubclass();
  // The owner of a plain icon control sets its ids itself.
  virtual void UpdateIcon() {}

  UINT GetIconId() const { return m_iconId; }
  UINT GetFaceIconId() const { return m_faceIconId; }
  const WString& GetToolTipTextBuffer() const { return m_toolTipText; }

 protected:
  // The display's refresh: posted to the dialog, whose messages the display
  // routes (the control's own window would swallow it).
  void PostDisplayUpdate();

  WNDPROC m_previousProc = nullptr;
  UINT m_iconId = 0;
  UINT m_faceIconId = 0;
  CToolTip* m_toolTip = nullptr;
  WString m_toolTipText;
  bool m_usesToolTip = true;
};

// The mouse states of a click icon.
enum ClickIconState : int { kClickNormal = 0, kClickHot = 1, kClickPressed = 2, kClickReleased = 3 };

class CClickIconCtrl : public CIconCtrl {
 public:
  CClickIconCtrl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int iconX, int iconY)
      : CIconCtrl(info, dataMgr, parent, std::move(name)), m_iconX(iconX), m_iconY(iconY) {}
  ~CClickIconCtrl() override = default;

  LRESULT Init() override;
  LRESULT OnMouseMessage(CMsgInfo* msg) override;
  POINT GetIconPos() override;
  void UpdateIcon() override;

  // Leaves the window class alone: double clicks are taken as presses in the
  // control's own procedure (the class is shared by every control of its kind).
  virtual void ClearDoubleClicks() {}
  virtual LRESULT OnSetCursor(CMsgInfo* msg);
  virtual LRESULT OnLButtonDown(CMsgInfo* msg);
  virtual LRESULT OnLButtonUp(CMsgInfo* msg);
  virtual LRESULT OnMouseMove(CMsgInfo* msg);
  virtual LRESULT OnMouseLeave(CMsgInfo* msg);
  virtual LRESULT OnAction(CMsgInfo* msg);
  virtual void TrackMouseLeave();
  virtual UINT GetOptionIconId();
  virtual void ChooseFaceIcon();
  virtual POINT AdjustPressedPos(POINT point);

  int GetIconX() const { return m_iconX; }
  int GetIconY() const { return m_iconY; }
  int GetMouseState() const { return m_mouseState; }

 private:
  void MoveTo(int state);

  int m_mouseState = kClickNormal;
  int m_iconX;
  int m_iconY;
};

LRESULT CALLBACK IconCtrlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Otpf
