#pragma once
// The root of every control wrapper: one control of a tab or dialog that the
// layout names, bound to one feature through a value holder. It turns the
// feature's constraint state into the look of the control and its title,
// makes the texts they show, and answers the display for tool tips, help,
// context menus, hot keys and the refresh cycle. Derived classes keep the
// operations in this order and add theirs behind them.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/display/DspInfo.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

class CMsgInfo;
class CToolTip;


class CCtrlBase {
 public:
  CCtrlBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style);
  virtual ~CCtrlBase();
  CCtrlBase(const CCtrlBase&) = delete;
  CCtrlBase& operator=(const CCtrlBase&) = delete;

  // False when the control is not available: it is then hidden and the
  // display drops it.
  virtual bool Create(CToolTip* toolTip);
  virtual void SetState(int state, HWND window);
  virtual void ApplyState();
  virtual void ApplyStateTo(HWND window);
  virtual bool IsCtrlId(int id);
  virtual bool IsCtrlWnd(HWND window);
  virtual bool IsTitleWnd(HWND window);
  virtual bool DefersValidation() { return false; }
  virtual bool Validate() { return true; }
  virtual bool ValidateOnApply() { return Validate(); }
  virtual LRESULT Cancel() { return 0; }
  virtual LRESULT Init() { return 0; }
  virtual LRESULT Update();
  virtual LRESULT OnCommand(CMsgInfo*) { return 0; }
  virtual LRESULT OnHScroll(CMsgInfo*) { return 0; }
  virtual LRESULT GetToolTipText(CMsgInfo* msg);
  virtual LRESULT OnDateTimeChange(CMsgInfo*) { return 0; }
  virtual LRESULT OnDeltaPos(CMsgInfo*) { return 0; }
  virtual LRESULT OnDrawItem(CMsgInfo*) { return 0; }
  virtual LRESULT OnCtlColorStatic(CMsgInfo*) { return 0; }
  virtual LRESULT OnClick(CMsgInfo*) { return 0; }
  virtual LRESULT OnDblClick(CMsgInfo*) { return 0; }
  virtual LRESULT OnItemChanged(CMsgInfo*) { return 0; }
  virtual LRESULT OnKeyDown(CMsgInfo*) { return 0; }
  virtual LRESULT OnContextMenu(CMsgInfo* msg);
  virtual LRESULT OnHelp(CMsgInfo* msg);
  virtual bool UseToolTip();
  virtual std::string GetHotKeyText();
  // Bits: 1 the feature, 2 its state, 4 its options changed.
  virtual int CheckChanges();
  virtual void UpdateValueDisplay() { SetText(); }
  virtual void UpdateStateDisplay() { ApplyState(); }
  virtual void Refresh(int flags, bool forced);
  virtual bool IsValueChanged();
  virtual bool IsTextFitting(HWND window);
  virtual bool HasInfo() const { return m_info != nullptr; }
  virtual void SetText();
  virtual bool GetAction(std::string& action);
  virtual bool HasOpenAction();
  virtual Otui::CSystemUIInfo* GetSystemUIInfo() const { return m_uiInfo; }
  virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
  virtual const std::string& GetName() const { return m_name; }
  virtual CDspInfo* GetInfo() const { return m_info.get(); }
  virtual void SetInfo(std::unique_ptr<CDspInfo> info);
  virtual HWND GetParentWnd() const { return m_dialog; }
  virtual HWND GetWnd() const { return m_window; }
  virtual HWND GetTitleWnd() const { return m_titleWnd; }
  virtual int GetCtrlId() const { return m_ctrlId; }
  virtual int GetTitleId() const { return m_titleId; }
  virtual std::string GetFeatureName() const;
  virtual int GetState() const;
  virtual WString GetValueText() const;
  virtual void SetStyle(int style) { m_style = style; }
  virtual int GetStyle() const { return m_style; }
  virtual void SetDisplayText(const WString& text) { m_displayText = text; }
  virtual const WString& GetDisplayText() const { return m_displayText; }
  virtual WString MakeDisplayText();
  virtual bool IsAvailable();
  // The variant of a keyed value text that belongs to this control.
  virtual void GetOptionText(WString& text, const WString& valueText);
  // Moves the window up and left by counts of an eighth of the dialog's
  // line height (horizontal counts in pixels).
  virtual void OffsetWindow(POINT counts, HWND window);
  virtual std::string GetHelpTopic();
  virtual LRESULT RunOptionAction(UINT index);
  virtual LRESULT OpenDialog(const std::string& name);
  virtual void SetTitleFont();
  virtual bool IsTitleBold();
  virtual bool HasPermission();
  virtual int AdjustStateForDataType(int state);
  virtual int GetEffectiveState();

  // The wrappers alive in the process, and the bold title font they share
  // (null when none is made); for the checks that nothing outlives them.
  static int LiveCount();
  static HFONT SharedTitleFont();

 protected:
  // The feature the layout binds the control to; empty when none (or the
  // layout does not know the name).
  std::string LayoutFeature();
  // The first value of a feature attribute; empty when none.
  std::string FirstAttribute(const std::string& feature, const char* attribute);

  Otui::CSystemUIInfo* m_uiInfo;
  IDataMgr* m_dataMgr;
  HWND m_dialog;
  HWND m_titleWnd = nullptr;
  int m_titleId = 0;
  HWND m_window = nullptr;
  int m_ctrlId = 0;
  std::string m_name;
  std::unique_ptr<CDspInfo> m_info;
  WString m_displayText;
  int m_style;
};

// Routes a window's messages to an object through the window property
// "OtpfSubClassInfo"; the object outlives the window's subclassing.
class CSubClassBase {
 public:
  CSubClassBase() = default;
  // The window goes back to the procedure it had, when the object goes first.
  virtual ~CSubClassBase() { Detach(); }
  CSubClassBase(const CSubClassBase&) = delete;
  CSubClassBase& operator=(const CSubClassBase&) = delete;

  void Attach(HWND window);
  // Puts the window's procedure from before Attach back, when it is still ours.
  void Detach();
  // The same for one of several windows that the object subclassed.
  void DetachFrom(HWND window);
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND GetWnd() const { return m_window; }
  WNDPROC GetPreviousProc() const { return m_previous; }

 private:
  HWND m_window = nullptr;
  WNDPROC m_previous = nullptr;
};

LRESULT CALLBACK SubClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes back a wrapper's own subclass of a window (the wrapper in
// GWLP_USERDATA, `ours` in GWLP_WNDPROC): the procedure from before goes
// back while ours is still the window's, the window stops naming the
// wrapper, and `previous` is reset. The wrapper's destructor calls it, and
// so does its procedure at WM_NCDESTROY when the window goes first: no
// window is destroyed subclassed, and no destructor touches a window that
// is gone.
void ReleaseCtrlSubclass(HWND window, const void* wrapper, WNDPROC ours, WNDPROC& previous);

// Where a control's context menu opens: at the cursor of WM_CONTEXTMENU's
// lParam, or at the control's upper left corner when the keyboard asked
// (lParam -1, no cursor position).
POINT CtrlContextMenuPoint(LPARAM lParam, HWND window);

// The layout's icon of an option the constraint engine marks.
inline constexpr UINT kLayoutStateIconId = 28709;

// An icon (RT_GROUP_ICON) of the first of the layout's resource modules that
// holds it, loaded as LoadImageW would (by default shared and of the default
// size); null when no module has it.
HANDLE LoadLayoutIcon(IDataMgr* dataMgr, UINT id, int width = 0, int height = 0,
                      UINT flags = LR_DEFAULTSIZE | LR_SHARED);

// The colours of a row of an owner-drawn list, the same in every list:
// grey text for a disabled row, the highlight colours for the selected one.
// Each gives the context's colour before it in `previous`.
void SetOwnerDrawnTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous);
void FillOwnerDrawnBackground(const DRAWITEMSTRUCT& item, COLORREF& previous);

// The text that "<feature>_CustomName" holds; false, and `text` untouched,
// when it cannot be read or is empty.
bool GetCustomOptionName(IDataMgr* dataMgr, const std::string& feature, WString& text);

// Opens a topic of the sheet's help file in the HTML Help viewer; nothing
// for an empty topic.
void OpenHelpTopic(Otui::CSystemUIInfo* info, const std::string& topic);

}  // namespace Otpf
