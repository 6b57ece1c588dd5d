#pragma once
// Drop-down lists bound to one feature. The list shows the feature's
// options that are not hidden, each marked in an owner-drawn list with a
// small icon of how the constraint engine rates it; a choice goes through
// the value holder with constraint resolution, runs the option's action and
// asks the page to refresh. Two switches of the description widen the
// opened list to its widest item and give the control a tool tip.
//
// Positions in the list count only the listed options; the value holder
// turns them into option indexes and back.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

// What the owner-drawn lists share: a row's height for the context's font
// ((text height - 2) at its dpi, 0 without a context), the width of a text
// in the font of the control's dialog, and an icon's size limited to the row
// (one pixel less from Windows Vista on).
int OwnerDrawnRowHeight(HDC hdc);
int MeasureDialogText(HWND window, HWND dialog, const WString& text);
void ClampIconToRowHeight(HWND window, int& width, int& height);

class CComboBox : public CCtrlBase {
 public:
  CComboBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CCtrlBase(info, dataMgr, parent, std::move(name), 3) {}
  ~CComboBox() override;

  bool Create(CToolTip* toolTip) override;
  // The control's window and its drop-down list's.
  bool IsCtrlWnd(HWND window) override;
  LRESULT Init() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT OnDrawItem(CMsgInfo* msg) override;
  bool UseToolTip() override;
  void Refresh(int flags, bool forced) override;

  virtual LRESULT OnSelChange(CMsgInfo* msg);
  virtual void SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous);
  virtual void FillItemBackground(const DRAWITEMSTRUCT& item, COLORREF& previous);
  virtual void DrawItemImage(DRAWITEMSTRUCT& item);
  virtual void DrawStateIcon(const DRAWITEMSTRUCT& item);
  virtual void DrawItemIcon(DRAWITEMSTRUCT& item) { (void)item; }
  virtual void DrawItemText(const DRAWITEMSTRUCT& item);
  virtual void SetUpMetrics();
  virtual void AdjustStateIconRect(DRAWITEMSTRUCT& item) { (void)item; }
  virtual void AdvanceIconSpace(DRAWITEMSTRUCT& item) { ++item.rcItem.left; }
  virtual void SetTextOrigin(RECT& rect, HDC hdc);
  virtual int GetItemHeight(HDC hdc);
  virtual int GetTextIndent();
  virtual int GetTextRowHeight(HDC hdc);
  virtual void AttachToolTip(CToolTip* toolTip);
  virtual CToolTip* GetToolTip() const { return m_toolTip; }
  virtual void UpdateToolTipText();
  virtual void GetFullItemText(WString& text);
  virtual HICON LoadSystemIcon(LPCWSTR id, int width, int height);
  virtual void ClampIconSize(int& width, int& height);
  virtual LRESULT OnDropDown();
  virtual void ComputeDroppedWidth(int largest);
  virtual int MeasureText(const WString& text);

  int GetDroppedWidth() const { return m_droppedWidth; }
  bool IsWidestItemClipped() const { return m_widestClipped; }

 protected:
  // The option an item of the list stands for; the option count for none.
  UINT OptionOfItem(const DRAWITEMSTRUCT& item) const;
  // The text the list shows for an option.
  WString ItemText(UINT option);
  // A layout icon (RT_GROUP_ICON) at the size asked; null when no "Layout"
  // module holds it. `shared` as LoadImageW's LR_SHARED.
  HICON LoadLayoutGroupIcon(UINT id, int width, int height, bool shared);
  // True when the switch feature reads "On".
  bool SwitchIsOn(const char* feature);
  // For a list that measures its rows itself.
  void SetDroppedWidth(int width, bool widestClipped) {
    m_droppedWidth = width;
    m_widestClipped = widestClipped;
  }

 private:
  // The cached icon of an option state, made on first use at the size.
  HICON StateIcon(int state, int width, int height);

  int m_droppedWidth = 0;
  bool m_widestClipped = false;
  HICON m_warningIcon = nullptr;
  HICON m_informationIcon = nullptr;
  HICON m_layoutStateIcon = nullptr;
  CToolTip* m_toolTip = nullptr;
  WString m_toolTipText;
};

// Taller rows that carry the option's own icon ("*Icon:") besides the
// state icon.
class CIconicComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;

  void Refresh(int flags, bool forced) override;
  void DrawItemImage(DRAWITEMSTRUCT& item) override;
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  void AdjustStateIconRect(DRAWITEMSTRUCT& item) override;
  void AdvanceIconSpace(DRAWITEMSTRUCT& item) override;
  void SetTextOrigin(RECT& rect, HDC hdc) override;
  int GetItemHeight(HDC hdc) override;
};

}  // namespace Otpf
