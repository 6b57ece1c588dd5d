#pragma once
// Push buttons of tabs and dialogs. A button's feature is a pseudo-feature
// whose "*Action:" says what a click does: drop down a menu, open a dialog
// (or a nested sheet), reset the display's settings or all settings to
// their defaults; the feature "Help" shows the display's help. The Defaults,
// Cancel and Defaults-for-all buttons are subclassed so that an edit box
// that left its input check to a click on them gets the check back when
// the click is abandoned.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CButton : public CCtrlBase {
 public:
  CButton(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style, std::string owner)
      : CCtrlBase(info, dataMgr, parent, std::move(name), style), m_owner(std::move(owner)) {}
  ~CButton() override;

  LRESULT Init() override { return Update(); }
  LRESULT OnCommand(CMsgInfo* msg) override;
  void Refresh(int flags, bool forced) override;
  // The display text goes onto the button itself.
  int GetTitleId() const override { return m_ctrlId; }
  WString MakeDisplayText() override;
  // Button texts are never bold.
  void SetTitleFont() override {}
  int AdjustStateForDataType(int state) override;

  virtual const std::string& GetOwnerName() const { return m_owner; }
  virtual LRESULT OpenMenu(const std::string& menu);
  // A nested sheet when the button's "*Action:" names a start page (three
  // values), else a dialog; nothing without an action.
  LRESULT OpenDialog(const std::string& name) override;
  // "Defaults" of the button's display, with and without its external
  // data, and "DefaultAll" of the sheet; the commands' results.
  virtual INT64 RunDefault();
  virtual INT64 RunDefaultFuncID1646();
  virtual INT64 RunDefaultAll();
  // The help topic of the button's display, not of the button.
  virtual LRESULT ShowHelp();
  virtual HWND GetTextWnd() const { return m_window; }
  virtual void SubclassButton();
  // Puts the button's procedure from before SubclassButton back.
  void ReleaseButtonSubclass();
  virtual LRESULT ButtonWndProc(CMsgInfo* msg);

  INT32 GetPendingCommandId() const { return m_pendingCommandId; }

 protected:
  // Tracks the menu below a window and deletes it; 0 when no menu is made.
  LRESULT TrackMenuBelow(const std::string& menu, HWND window);

  std::string m_owner;
  WNDPROC m_previousProc = nullptr;
  INT32 m_pendingCommandId = 0;
};

// The button with an icon that opens its menu below a companion control.
class CButtonSummary : public CButton {
 public:
  CButtonSummary(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, std::string owner,
                 std::string companion)
      : CButton(info, dataMgr, parent, std::move(name), 0, std::move(owner)), m_companion(std::move(companion)) {}
  ~CButtonSummary() override = default;

  LRESULT Init() override;
  LRESULT OpenMenu(const std::string& menu) override;
  const std::string& GetCompanionName() const { return m_companion; }

 private:
  static constexpr UINT kSummaryIconId = 3045;
  std::string m_companion;
};

LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A button that always shows that it opens a window ("...").
class CButton_DOT : public CButton {
 public:
  CButton_DOT(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
              std::string owner)
      : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)) {}
  WString MakeDisplayText() override;
};

}  // namespace Otpf
