#pragma once
// The Basic tab's own controls: the job type that sample print refuses with
// one copy, the Details button of the job type, the copies box that keeps
// sample print at two copies or more, the zoom box and its check box; and
// the mailbox boxes of the store-in-mailbox dialog.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/IconCtrl.h"

namespace Otpf {

// The Details button of the job type: the dialog of the current job type,
// which falls back to normal printing when cancelled without its input
// while the job type is a configured default.
class CButton_JobType : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  LRESULT OpenDialog(const std::string& name) override;
};

// Sample print needs two copies at least: chosen with one copy it is
// refused with its own message.
class CComboBox_JobType : public CComboBox {
 public:
  using CComboBox::CComboBox;
  LRESULT OnSelChange(CMsgInfo* msg) override;
};

// The copies box: under sample print neither the spin nor a typed "1"
// takes it below two.
class CSpinEditBox_Copies : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  LRESULT OnDeltaPos(CMsgInfo* msg) override;
  bool IsValueInvalid(WString& text) override;
  void ShowValueError() override;

  // The box holds exactly "1" while the job type is sample print.
  bool IsSamplePrintWithOneCopy();

 private:
  void ShowSamplePrintRefusal();
};

// The copies box of the Tamsel layout, whose text sits in the middle of a
// taller box; the box's typed text is taken only when it is left.
class CSpinEditBox_Copies_Tamsel : public CSpinEditBox_Copies {
 public:
  using CSpinEditBox_Copies::CSpinEditBox_Copies;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnEditUpdate(CMsgInfo*) override { return 1; }
};

// The booklet choices that cannot be had are not offered: none while the
// poster and booklet button, the page layout or its booklet option cannot
// be chosen; the folded ones while booklet finishing or its fold cannot.
class CCstHandler_Booklet : public CCstHandler_Override {
 public:
  CCstHandler_Booklet(ICstHandler* wrapped, IDataMgr* dataMgr) : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                           CCstOptionsInfo& states) override;
  void HideUnavailableOptions(CCstOptionsInfo& states);

 private:
  IDataMgr* m_dataMgr;
};

// The booklet list and the booklet icon: the value holder of "Booklet"
// asks its option states through a booklet handler.
class CComboBox_Booklet : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
  ~CComboBox_Booklet() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_Booklet> m_handler;
};

class CClickIconCtrl_Booklet : public CClickIconCtrl {
 public:
  using CClickIconCtrl::CClickIconCtrl;
  ~CClickIconCtrl_Booklet() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_Booklet> m_handler;
};

// The colour hues: their icons sit 13 pixels in and 3 up (at 96 dpi), the
// texts where the other iconic lists put theirs.
class CIconicComboBox_DualColorHue : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  void AdvanceIconSpace(DRAWITEMSTRUCT& item) override;
};

// The zoom: typed only where the application's zoom is not used, and
// checked only while "ApplicationZoom" is "On".
class CEditBox_ApplicationZoom : public CEditBox_Value {
 public:
  CEditBox_ApplicationZoom(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CEditBox_Value(info, dataMgr, parent, std::move(name), 1) {}
  void Refresh(int flags, bool forced) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool Validate() override;
  bool IsValueInvalid(WString& text) override;

 private:
  // "ApplicationZoom" is "Off" and the text would not pass the check: the
  // text is taken without a message but never written.
  bool IsUncheckedText(const WString& text);
};

// Ticking "ApplicationZoom" starts the zoom again at 100 with the focus on
// the zoom box.
class CCheckBox_ApplicationZoom : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

// The mailbox number: digits only, a stored 0 shown as an empty box.
class CEditBox_MailBoxNumber : public CEditBox_Value {
 public:
  CEditBox_MailBoxNumber(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CEditBox_Value(info, dataMgr, parent, std::move(name), 1) {}
  void SetTextCaretEnd(const WString& text) override;
  bool IsValueInvalid(WString& text) override;
};

// The mailbox password: a refusal names the passcode minimum. A mailbox
// without a password is the box left empty, which always passes.
class CEditBox_MailboxPassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool IsLengthValid(const WString& text) override { return text.empty() || CEditBoxSBCS::IsLengthValid(text); }
  void ShowValueError() override;
};

}  // namespace Otpf
