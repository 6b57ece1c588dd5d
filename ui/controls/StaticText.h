#pragma once
// Texts of a page: labels and group boxes of the page itself, or texts that
// follow a feature: its value, the description of its current option, the
// name of the current unit or a title; each follows the feature's state like
// every control. A static control only follows the
// state and never gets a text.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CStaticText : public CCtrlBase {
 public:
  // `owner`: the tab or dialog whose layout lists the text.
  CStaticText(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, std::string owner)
      : CStaticText(info, dataMgr, dialog, std::move(name), std::move(owner), 0) {}
  // `style`: the description string appended to the display text, or 0.
  CStaticText(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, std::string owner, int style)
      : CCtrlBase(info, dataMgr, dialog, std::move(name), style), m_owner(std::move(owner)) {}
  ~CStaticText() override = default;

  LRESULT Init() override { return Update(); }
  LRESULT Update() override;
  // A text or group box that names no feature belongs to its page and is
  // shown as the page is; one that names a feature follows it.
  bool IsAvailable() override { return LayoutFeature().empty() || CCtrlBase::IsAvailable(); }
  // The display text goes into the text itself.
  int GetTitleId() const override { return m_ctrlId; }
  // A plain text keeps the dialog's font.
  void SetTitleFont() override {}

  virtual HWND GetTextWnd() const { return m_window; }
  const std::string& GetOwnerName() const { return m_owner; }

 private:
  std::string m_owner;
};

// The "*Description:" of the feature's current option.
class CStaticTextDescription : public CStaticText {
 public:
  using CStaticText::CStaticText;
  int CheckChanges() override;
  // The description as last read, not a text made from the value.
  WString MakeDisplayText() override { return GetDisplayText(); }
};

// The name of the current "Units", rewritten at every update.
class CStaticText_Units : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;
};

// A title in the bold title font.
class CStaticTextTitle : public CStaticText {
 public:
  CStaticTextTitle(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, std::string owner)
      : CStaticText(info, dataMgr, dialog, std::move(name), std::move(owner), 3) {}
  void SetTitleFont() override { CCtrlBase::SetTitleFont(); }
};

// The caption of a group box, in the bold title font.
class CStaticTextWithGroup : public CStaticText {
 public:
  using CStaticText::CStaticText;
  void SetTitleFont() override { CCtrlBase::SetTitleFont(); }
};

// An information text: a user without permission sees it as the feature's
// state says, not greyed.
class CStaticText_Info : public CStaticText {
 public:
  using CStaticText::CStaticText;
  int AdjustStateForDataType(int state) override { return state; }
};

class CStaticControl : public CCtrlBase {
 public:
  CStaticControl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CCtrlBase(info, dataMgr, dialog, std::move(name), 3) {}

  LRESULT Init() override { return Update(); }
  LRESULT Update() override;
  LRESULT OnContextMenu(CMsgInfo*) override { return 0; }

  virtual HWND GetTextWnd() const { return nullptr; }
};

}  // namespace Otpf
