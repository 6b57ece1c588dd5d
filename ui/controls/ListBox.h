#pragma once
// A list box bound to one feature: the options that are not hidden, in
// their order, the current one selected; a choice goes through the
// constraint engine. An owner-drawn list marks each row with a small icon
// of how the constraint engine rates its option; an iconic list shows each
// option's own large icon instead.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CListBox : public CCtrlBase {
 public:
  CListBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CCtrlBase(info, dataMgr, parent, std::move(name), 3) {}
  ~CListBox() override;

  LRESULT Init() override { return Update(); }
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT OnDrawItem(CMsgInfo* msg) override;
  void UpdateStateDisplay() override;
  // Refills the list when the value or the option states changed.
  void Refresh(int flags, bool forced) override;

  virtual LRESULT OnSelChange(CMsgInfo* msg);
  virtual void SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous);
  virtual void FillItemBackground(const DRAWITEMSTRUCT& item, COLORREF& previous);
  virtual void DrawStateIcon(const DRAWITEMSTRUCT& item);
  virtual void DrawItemText(const DRAWITEMSTRUCT& item);
  // The item height of an owner-drawn list: the font's height less 3, at
  // the context's dots per inch.
  virtual void SetItemHeight(HDC dc);

 protected:
  // The option a row stands for: rows count the listed options only.
  UINT OptionOfItem(const DRAWITEMSTRUCT& item) const;
  // Sets the height of the list's rows (index -1 and 0).
  void SetRowHeight(int height);
  // The row's option text, on a transparent background, from `left`.
  void DrawOptionText(const DRAWITEMSTRUCT& item, LONG left);

 private:
  HICON m_warningIcon = nullptr;
  HICON m_layoutStateIcon = nullptr;
};

// Rows as tall as a large icon: the option's own icon ("*Icon:", second
// value) or the list's default one, then the option's text. The sizes are
// pixels at 96 dpi, scaled to the context.
class CIconicListBox : public CListBox {
 public:
  struct Metrics {
    UINT32 defaultIcon;
    UINT16 iconSize;
    UINT16 rowHeight;
    UINT16 textLeft;
    UINT16 iconLeft;
  };

  CIconicListBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, const Metrics& metrics)
      : CListBox(info, dataMgr, parent, std::move(name)), m_metrics(metrics) {}

  // The option's icon takes the place of the state icon.
  void DrawStateIcon(const DRAWITEMSTRUCT& item) override { DrawItemIcon(item); }
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  void SetItemHeight(HDC dc) override;

  void DrawItemIcon(const DRAWITEMSTRUCT& item);
  const Metrics& GetMetrics() const { return m_metrics; }

 private:
  UINT IconOfOption(UINT option);

  Metrics m_metrics;
};

// The two-colour hue and the image type of the image settings; the name
// tables give their icons and row metrics.
class CListBox_DualColorHue : public CIconicListBox {
 public:
  using CIconicListBox::CIconicListBox;
};

class CListBox_ImageType : public CIconicListBox {
 public:
  using CIconicListBox::CIconicListBox;
};

}  // namespace Otpf
