#pragma once
// The display that owns a dialog window and the control wrappers on it: it
// reads its template, title and help topic from the layout, makes one
// wrapper per control name of the layout and routes every message of its
// window to the control the message concerns. It also answers for all its
// controls together: validation, undo of pending edits, the refresh posted
// after a change, the tool tip and the hot-key table.

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>
#include "ui/display/ToolTip.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBase.h"

namespace Otpf {

// The framework's private messages.
inline constexpr UINT kMsgUpdate = WM_APP + 1;        // refresh every control from the model
inline constexpr UINT kMsgDeferredInit = WM_APP + 2;  // a document sheet's first page is on the screen
inline constexpr UINT kMsgPendingCheck = WM_APP + 3;  // an edit box hands its input check to a button
inline constexpr UINT kMsgHotKeys = WM_APP + 4;       // rebuild "HotKeyTable"

// One window message on its way from a dialog procedure to a control. Lives
// on the procedure's stack for that message only.
class CMsgInfo {
 public:
  CMsgInfo(UINT message, WPARAM wParam, LPARAM lParam, HWND window)
      : m_message(message), m_wParam(wParam), m_lParam(lParam), m_window(window) {}
  virtual ~CMsgInfo() = default;

  UINT GetMessage() const { return m_message; }
  WPARAM GetWParam() const { return m_wParam; }
  LPARAM GetLParam() const { return m_lParam; }
  HWND GetWnd() const { return m_window; }
  bool IsUpdatePosted() const { return m_updatePosted; }
  // Asks for one refresh of the display: WM_APP+1 is posted at most once per
  // message, however many changes the message made.
  void PostUpdate();
  // The window the message is about: a tool tip's tool, the help item, the
  // child under the cursor of a context menu, a control's own window.
  HWND GetTargetWnd() const;
  // The control id of the message: WM_DRAWITEM's, a notification's sender,
  // WM_COMMAND's; 0 for others.
  UINT GetCtrlId() const;

 private:
  UINT m_message;
  WPARAM m_wParam;
  LPARAM m_lParam;
  HWND m_window;
  bool m_updatePosted = false;
};

class CDspBasic : public CDspBase {
 public:
  CDspBasic(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDspBasic() override;

  virtual const std::string& SetInitialFocusName(const std::string& name);
  virtual HWND GetWnd() const { return m_window; }
  virtual UINT GetResourceId() const { return m_resourceId; }
  virtual const WString& GetTitle() const { return m_title; }
  virtual void* GetUserData() const { return m_userData; }
  virtual void SetUserData(void* data) { m_userData = data; }
  // Takes the control: kept when its Create succeeds, else deleted.
  virtual void AddCtrl(std::unique_ptr<CCtrlBase> control);
  // Binds the window: its DWLP_USER slot points back to the display.
  virtual void AttachWnd(HWND window);
  virtual INT_PTR OnMessage(CMsgInfo* msg);
  virtual INT_PTR OnUpdate(CMsgInfo* msg);
  virtual void SaveHotKeyTable();
  virtual INT_PTR OnInitDialog(CMsgInfo*) { return 0; }
  virtual INT_PTR OnNotify(CMsgInfo* msg);
  virtual INT_PTR OnDrawItem(CMsgInfo* msg);
  virtual INT_PTR OnCommand(CMsgInfo* msg);
  virtual INT_PTR OnHScroll(CMsgInfo* msg);
  virtual INT_PTR OnDateTimeChange(CMsgInfo* msg);
  virtual INT_PTR OnDeltaPos(CMsgInfo* msg);
  virtual INT_PTR OnClick(CMsgInfo* msg);
  virtual INT_PTR OnDblClick(CMsgInfo* msg);
  virtual INT_PTR OnItemChanged(CMsgInfo* msg);
  virtual INT_PTR OnKeyDown(CMsgInfo* msg);
  virtual INT_PTR OnGetToolTipText(CMsgInfo* msg);
  virtual INT_PTR OnCtlColorStatic(CMsgInfo* msg);
  // 0 when the focus went to the initial focus control, else 1 (the system
  // places it).
  virtual INT_PTR InitControls(CMsgInfo* msg);
  virtual INT_PTR OnDestroy(CMsgInfo* msg);
  virtual INT_PTR OnContextMenu(CMsgInfo* msg);
  virtual INT_PTR OnHelp(CMsgInfo* msg);
  virtual bool IsInputValid(CMsgInfo* msg);
  virtual bool Validate(CMsgInfo* msg) { return IsInputValid(msg); }
  virtual bool Cancel(CMsgInfo* msg);
  virtual CCtrlBase* FindCtrl(CMsgInfo* msg);
  virtual CCtrlBase* FindCtrlByTitle(CMsgInfo* msg);
  virtual void CreateControls();

  // "Units" back to its first default value.
  void ApplyUnits();
  // The layout attribute's module list and id; false, and nothing thrown,
  // for a name the description's layout does not know.
  bool GetLayoutResource(const std::string& name, const char* kind, WString& modules, UINT32& id);
  const std::vector<std::unique_ptr<CCtrlBase>>& Controls() const { return m_controls; }
  HWND GetToolTipWnd() const { return m_toolTip.GetWnd(); }

 protected:
  // Forwards to the found control; 0 without one.
  template <class Call>
  INT_PTR Forward(CMsgInfo* msg, Call call) {
    CCtrlBase* control = FindCtrl(msg);
    return control != nullptr ? static_cast<INT_PTR>(call(*control)) : 0;
  }

  UINT m_resourceId = 0;
  HWND m_window = nullptr;
  std::string m_helpTopic;
  WString m_title;
  // The dialog owns the tool tip window; it goes with the dialog.
  CToolTip m_toolTip;
  std::vector<std::unique_ptr<CCtrlBase>> m_controls;
  void* m_userData = nullptr;
  std::string m_initialFocus;
};

// The body of the displays' dialog procedures: at WM_INITDIALOG the
// display is `initial` (null: answered 0), which then binds the window;
// later the window's DWLP_USER slot names it. The message goes to it
// through a record on the stack; 0 without a display. A failure of the
// description's layout (a name it does not know) ends here: the message is
// answered with 0.
INT_PTR DispatchToDisplay(CDspBasic* initial, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Otpf
