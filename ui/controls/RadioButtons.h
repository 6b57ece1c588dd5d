#pragma once
// A group of radio buttons that chooses one option of one feature: the
// layout item of the group names its frame and title, its children are the
// buttons, button i standing for option i of the feature. A click selects
// the option of the checked button; the model's value checks the button of
// the selected option.

#include <string>
#include <vector>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CRadioButtons : public CCtrlBase {
 public:
  struct Button {
    HWND window = nullptr;  // null when the dialog has no such control
    int ctrlId = 0;
    std::string helpTopic;
  };

  CRadioButtons(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CRadioButtons(info, dataMgr, dialog, std::move(name), 3) {}
  ~CRadioButtons() override;

  bool Create(CToolTip* toolTip) override;
  void ApplyState() override;
  bool IsCtrlId(int id) override;
  bool IsCtrlWnd(HWND window) override;
  LRESULT Init() override { return Update(); }
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT GetToolTipText(CMsgInfo* msg) override;
  LRESULT OnHelp(CMsgInfo* msg) override;
  LRESULT OnContextMenu(CMsgInfo* msg) override;
  void UpdateValueDisplay() override;
  void UpdateStateDisplay() override;
  // The topic of the button that a help request is about, else the group's.
  std::string GetHelpTopic() override;

  virtual void SetButtonTexts();

  const std::vector<Button>& GetButtons() const { return m_buttons; }

 protected:
  CRadioButtons(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style)
      : CCtrlBase(info, dataMgr, dialog, std::move(name), style) {}

  // The layout names of the buttons, in layout order; empty when none.
  std::vector<std::string> ButtonNames();
  int ButtonCtrlId(const std::string& button);
  // Hides and disables every button of the layout; for a button the dialog
  // lacks, the group's frame and title instead.
  void HideButtons();
  // The button whose window is `window`; null when none.
  const Button* FindButton(HWND window) const;

  std::vector<Button> m_buttons;

 private:
  // The window a help request or context menu is about, while it is handled.
  HWND m_helpWindow = nullptr;
};

class CRadioButtons_withGroupBox : public CRadioButtons {
 public:
  CRadioButtons_withGroupBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CRadioButtons(info, dataMgr, dialog, std::move(name), 0) {}
};

// A group whose buttons stand for the options of a feature that the
// dialog switches (on, off), with behaviour of its own in derived groups.
class CRadioButtons_Option : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
};

// The selector of a unit feature (millimetres, inches, points): whenever its
// page opens, the units return to the feature's default.
class CRadioButtons_Units : public CRadioButtons {
 public:
  CRadioButtons_Units(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CRadioButtons(info, dataMgr, dialog, std::move(name)) {}

  bool Create(CToolTip* toolTip) override;
  void Refresh(int flags, bool forced) override;
};

// The position among the shown options of option `index`, for the value
// holder's selection by list position; -1 when the option is not shown (or
// there is none).
int ShownPositionOfOption(const CDspInfo* info, UINT index);

}  // namespace Otpf
